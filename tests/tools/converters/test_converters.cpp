// The V6 converter programs: their command lines and exit codes as
// processes, the main routine's statuses and out-of-memory path in this
// process, and each program's output imported and used in qrxsql.
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXConverterMain.h"
#include "QRXMsg.h"
#include "QRXRegressionConvertV6.h"
#include "tools_test_support.h"

extern char** environ;

namespace {

struct ConvRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string convProgram(const std::string& name) {
  return toolsBuildDir() + "/tools/converters/" + name;
}

std::string convV6Fixture(const char* name) { return std::string(qrxTestDataDir()) + "/v6/" + name; }

class ConvertersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    char dir[] = "/tmp/qrxconvXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    mvDir = dir;
  }
  void TearDown() override {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    std::error_code ignored;
    std::filesystem::remove_all(mvDir, ignored);
  }

  std::string file(const std::string& name) const { return mvDir + "/" + name; }

  // Runs program with args in the test's folder; the kernel's messages go
  // to the file "messages.log" there unless extraEnv names another.
  ConvRun run(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& extraEnv = {}) {
    const pid_t pid = start(program, args, extraEnv);
    ConvRun result;
    if (pid <= 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = toolsReadFile(file("stdout"));
    result.err = toolsReadFile(file("stderr"));
    return result;
  }

  // The same without waiting for the program: its process id, or 0.
  pid_t start(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& extraEnv = {}) {
    const std::string outFile = file("stdout"), errFile = file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> own = {"QRX_MX_ERRORFILE=" + file("messages.log"), "LANG=C.UTF-8"};
    own.insert(own.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "QRX_", 4) != 0 && std::strncmp(*e, "LANG=", 5) != 0) env.push_back(*e);
    }
    for (const std::string& e : own) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
  }

  // The script run by qrxsql over an empty database, its files named from
  // the test's folder; standard output, and "" when the run failed.
  std::string sql(const std::string& script) {
    const std::string path = file("script.sql");
    std::ofstream(path, std::ios::binary) << script;
    const ConvRun r = run(toolsBuildDir() + "/hosts/sqlite/qrxsql", {"-list", ":memory:", path},
                          {"QRX_MX_FILE_DIR=" + mvDir + "/"});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("", r.err);
    return r.exitCode == 0 ? r.out : std::string();
  }

  std::string mvDir;
};

// --- the command line ------------------------------------------------------------------

TEST_F(ConvertersTest, wrongArgumentCountsPrintThePartsLinesAndExitWithTwo) {
  struct Program {
    const char* name;
    const char* firstLine;
    bool usageOnStdout;
  };
  const Program programs[] = {
      {"qrxNeuClaConvert", "convert Neural Classification model: wrong number of arguments\n", false},
      {"qrxNeuCluConvert", "convert Neural Cluster model: wrong number of arguments\n", false},
      {"qrxNeuPreConvert", "convert Neural Prediction model: wrong number of arguments\n", false},
      {"qrxRegConvert", "", true},
      {"qrxDemoCluConvert", "", false},
      {"qrxRBFConvert", "", false},
      {"qrxAssocConvert", "", false},
      {"qrxTreeClassConvert", "", false},
  };
  const std::vector<std::vector<std::string>> argumentLists = {
      {}, {file("in.res")}, {file("in.res"), file("out.pmml"), file("third")}};
  for (const Program& p : programs) {
    const std::string program = convProgram(p.name);
    const std::string usage = "Usage: " + program + " InputFile OutputFile\n";
    for (const auto& args : argumentLists) {
      SCOPED_TRACE(std::string(p.name) + " with " + std::to_string(args.size()) + " arguments");
      const ConvRun r = run(program, args);
      EXPECT_EQ(2, r.exitCode);
      EXPECT_EQ(p.usageOnStdout ? usage : std::string(), r.out);
      EXPECT_EQ(p.usageOnStdout ? std::string() : p.firstLine + usage, r.err);
      EXPECT_FALSE(std::filesystem::exists(file("out.pmml")));
    }
  }
}

// Every program answers --help and -h with its usage (exit 0) and an
// option it does not know with its usage and its usage exit code.
TEST_F(ConvertersTest, programsAnswerHelpAndRefuseUnknownOptions) {
  struct Program {
    std::string path;
    int usageExit;
    const char* usageStart;
  };
  const std::string b = toolsBuildDir();
  std::vector<Program> programs = {
      {b + "/hosts/sqlite/qrxsql", 2, "usage: qrxsql "},
      {b + "/frontends/tarnex/qrxudfsetup", 2, "usage: qrxudfsetup "},
      {b + "/tools/qrxdemo/qrxdemo", 1, "Usage: "},
      {b + "/tools/qrxkernelcheck/qrxkernelcheck", 1, ""},
      {b + "/frontends/oracle/qrxorasetup", 2, "usage: qrxorasetup "},
  };
  for (const char* name : {"qrxNeuClaConvert", "qrxRegConvert", "qrxTreeClassConvert", "qrxAssocConvert"})
    programs.push_back({convProgram(name), 2, "Usage: "});
  if (std::filesystem::exists(b + "/hosts/postgres/qrxpgsetup"))
    programs.push_back({b + "/hosts/postgres/qrxpgsetup", 2, "usage: qrxpgsetup "});
  for (const Program& p : programs) {
    SCOPED_TRACE(p.path);
    for (const char* help : {"--help", "-h"}) {
      const ConvRun r = run(p.path, {help});
      EXPECT_EQ(0, r.exitCode) << help;
      EXPECT_EQ(0u, r.out.find(p.usageStart)) << r.out;
      EXPECT_NE(std::string::npos, r.out.find("sage: ")) << r.out;
    }
    const ConvRun r = run(p.path, {"--no-such-option", file("a"), file("b")});
    EXPECT_EQ(p.usageExit, r.exitCode);
    EXPECT_NE(std::string::npos, (r.out + r.err).find("sage: ")) << r.out << r.err;
    EXPECT_EQ(std::string::npos, (r.out + r.err).find("CREATE")) << r.out << r.err;
  }
  // The other systems' help form is no database name.
  const ConvRun sql = run(b + "/hosts/sqlite/qrxsql", {"/?"});
  EXPECT_EQ(0, sql.exitCode);
  EXPECT_EQ(0u, sql.out.find("usage: qrxsql "));
  // qrxmkSQL: /H, -h, --help and /? give the usage; an argument too many
  // in an option's form is an option it does not know (6047, exit 3).
  for (const char* help : {"/H", "-h", "--help", "/?"}) {
    const ConvRun r = run(b + "/tools/sqlscript/qrxmkSQL", {help});
    EXPECT_EQ(0, r.exitCode) << help;
    EXPECT_NE(std::string::npos, r.out.find("qrxmkSQL")) << help << r.out;
  }
  const ConvRun mk = run(b + "/tools/sqlscript/qrxmkSQL", {"/X", file("in.pmml"), file("out.sql")});
  EXPECT_EQ(3, mk.exitCode);
  const std::string log = toolsReadFile(file("messages.log"));
  EXPECT_NE(std::string::npos, log.find("E 6047")) << log;
  EXPECT_EQ(std::string::npos, log.find("6015")) << log;
  // qrxdemo takes code page numbers only.
  std::ofstream(file("t.txt")) << "abc\n";
  const ConvRun demo = run(b + "/tools/qrxdemo/qrxdemo", {file("t.txt"), "ISO-8859-1"});
  EXPECT_EQ(2, demo.exitCode);
  EXPECT_NE(std::string::npos, demo.err.find("ISO-8859-1")) << demo.err;
  EXPECT_EQ(0, run(b + "/tools/qrxdemo/qrxdemo", {file("t.txt"), "1208"}).exitCode);
}

// The set-up programs write what they are given as names and paths so that
// it stays a name: qrxudfsetup delimits a schema that is no ordinary
// identifier and refuses one that cannot be an identifier; qrxorasetup
// refuses a library path with a control character and warns of one that is
// not a file on this machine, whose script it still writes.
TEST_F(ConvertersTest, setUpProgramsKeepNamesNames) {
  const std::string b = toolsBuildDir();
  const ConvRun odd = run(b + "/frontends/tarnex/qrxudfsetup", {"x\"; DROP TABLE t; --"});
  EXPECT_EQ(0, odd.exitCode) << odd.err;
  EXPECT_EQ(0u, odd.out.find("CREATE FUNCTION \"x\"\"; DROP TABLE t; --\".")) << odd.out.substr(0, 200);
  EXPECT_EQ(std::string::npos, odd.out.find("CREATE FUNCTION x\""));
  for (const std::string& schema : {std::string("a\n-- b"), std::string()}) {
    const ConvRun r = run(b + "/frontends/tarnex/qrxudfsetup", {schema});
    EXPECT_EQ(2, r.exitCode) << schema;
    EXPECT_EQ("", r.out) << schema;
    EXPECT_NE(std::string::npos, r.err.find("usage: qrxudfsetup")) << r.err;
  }

  const std::string lib = file("libqrxoall.so");
  std::ofstream(lib) << "x";
  const struct {
    std::string all, ox;
    int exitCode;
    bool warned, written;
  } cases[] = {
      {lib, lib, 0, false, true},
      {lib, file("missing/libqrxox.so"), 0, true, true},
      {file("nothing.so"), lib, 0, true, true},
      {lib, "/lib\n-- x", 2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.all + " " + c.ox);
    const std::string script = file("ora.sql");
    std::filesystem::remove(script);
    const ConvRun r = run(b + "/frontends/oracle/qrxorasetup", {c.all, c.ox, script});
    EXPECT_EQ(c.exitCode, r.exitCode) << r.err;
    EXPECT_EQ(c.warned, r.err.find("warning") != std::string::npos) << r.err;
    EXPECT_EQ(c.written, std::filesystem::exists(script));
    if (c.written) {
      EXPECT_NE(std::string::npos, toolsReadFile(script).find("LIBRARY qrxmx.qrxox AS '" + c.ox + "'"));
    }
  }
}

// The position in a statistics read failure stands apart from the text.
TEST_F(ConvertersTest, statisticsReadFailureKeepsItsBlank) {
  EXPECT_EQ(0, QRXMsg::initForScoringConverter());
  EXPECT_STREQ("The statistics buffer cannot be read at /data/x.res.",
               QRXMsg::getMessage(2038, QRXString(""), "/data/x.res").c_str());
  QRXMsg::exit();
}

TEST_F(ConvertersTest, regressionProgramSaysWhichFileFailed) {
  const std::string program = convProgram("qrxRegConvert");
  const std::string fixture = convV6Fixture("linreg.res");
  struct Case {
    std::string input, output;
    const char* line;
  };
  const Case cases[] = {
      {file("missing.res"), file("out.pmml"), qrxconv::kSourceNotOpened},
      {fixture, file("no/such/folder/out.pmml"), qrxconv::kTargetNotCreated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ConvRun r = run(program, {c.input, c.output});
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.line, r.err);
    EXPECT_FALSE(std::filesystem::exists(file("out.pmml")));
  }
  EXPECT_EQ("Error while opening source file.\n", std::string(qrxconv::kSourceNotOpened));
  EXPECT_EQ("Error while creating target file.\n", std::string(qrxconv::kTargetNotCreated));
  // The reasons stay in the kernel's message file.
  const std::string messages = toolsReadFile(file("messages.log"));
  EXPECT_NE(std::string::npos, messages.find("missing.res")) << messages;
}

TEST_F(ConvertersTest, otherProgramsPrintNothingOfTheirOwnOnFailure) {
  for (const char* name : {"qrxNeuClaConvert", "qrxNeuCluConvert", "qrxNeuPreConvert",
                           "qrxDemoCluConvert", "qrxRBFConvert", "qrxAssocConvert",
                           "qrxTreeClassConvert"}) {
    SCOPED_TRACE(name);
    const ConvRun r = run(convProgram(name), {file("missing.res"), file("out.pmml")});
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_FALSE(std::filesystem::exists(file("out.pmml")));
  }
}

// A failed conversion leaves an existing output as it was (also when the
// input is the output itself); a successful one replaces it whole and keeps
// its permission bits. No temporary file stays behind.
TEST_F(ConvertersTest, failedConversionsKeepTheOldOutputFile) {
  const struct {
    const char* program;
    const char* fixture;
  } programs[] = {{"qrxNeuClaConvert", "neural_class.res"}, {"qrxNeuCluConvert", "neural_cluster.res"},
                  {"qrxNeuPreConvert", "neural_predict.res"}, {"qrxRegConvert", "linreg.res"},
                  {"qrxDemoCluConvert", "demo_clusters.res"}, {"qrxRBFConvert", "rbf_predict.res"},
                  {"qrxAssocConvert", "assoc_rules.res"}, {"qrxTreeClassConvert", "tree_class.res"}};
  const std::string old = "<PMML>the model that was there</PMML>\n";
  const std::string out = file("out.pmml");
  auto onlyTheOutputIsThere = [&] {
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(mvDir)) {
      const std::string name = e.path().filename().string();
      if (name != "stdout" && name != "stderr" && name != "messages.log") {
        ++entries;
        EXPECT_EQ("out.pmml", name);
      }
    }
    return entries == 1;
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.program);
    std::ofstream(out, std::ios::binary | std::ios::trunc) << old;
    ASSERT_EQ(0, chmod(out.c_str(), 0640));
    for (const std::string& input : {file("missing.res"), out}) {
      SCOPED_TRACE(input);
      const ConvRun r = run(convProgram(p.program), {input, out});
      EXPECT_EQ(2, r.exitCode);
      EXPECT_EQ(old, toolsReadFile(out));
      EXPECT_TRUE(onlyTheOutputIsThere());
    }
    const ConvRun r = run(convProgram(p.program), {convV6Fixture(p.fixture), out});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, toolsReadFile(out).find("<PMML"));
    EXPECT_EQ(std::string::npos, toolsReadFile(out).find("was there"));
    struct stat st;
    ASSERT_EQ(0, stat(out.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_TRUE(onlyTheOutputIsThere());
  }
}

// A program ended by a termination request in the middle of its conversion
// leaves nothing beside its output. The input is a pipe that nobody writes,
// so each program waits in its conversion, its temporary files made (the
// association converter writes its own beside the program's), until the
// request comes.
TEST_F(ConvertersTest, terminatedConversionsLeaveNoTemporaryFiles) {
  const struct {
    const char* program;
    int temporaries;
  } programs[] = {{"qrxNeuClaConvert", 1}, {"qrxNeuCluConvert", 1}, {"qrxNeuPreConvert", 1},
                  {"qrxRegConvert", 1},    {"qrxDemoCluConvert", 1}, {"qrxRBFConvert", 1},
                  {"qrxAssocConvert", 2},  {"qrxTreeClassConvert", 1}};
  const std::string input = file("in.res"), out = file("out.pmml");
  const std::string old = "<PMML>the model that was there</PMML>\n";
  auto temporaries = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(mvDir))
      if (e.path().filename().string().rfind("out.pmml.", 0) == 0) ++n;
    return n;
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.program);
    std::ofstream(out, std::ios::binary | std::ios::trunc) << old;
    ASSERT_EQ(0, mkfifo(input.c_str(), 0600));
    const pid_t pid = start(convProgram(p.program), {input, out});
    ASSERT_GT(pid, 0);
    for (int waited = 0; temporaries() < p.temporaries && waited < 2000; ++waited) usleep(5000);
    EXPECT_EQ(p.temporaries, temporaries());
    ASSERT_EQ(0, kill(pid, SIGTERM));
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(0, temporaries());
    EXPECT_EQ(old, toolsReadFile(out));
    ASSERT_EQ(0, unlink(input.c_str()));
  }
}

// V6 files that convert, but into documents the import of their kind
// refuses: a neuron fed by a neuron that does not exist, a cluster center
// without a value per input, a field without a name defined twice, a tree
// of a type the classification import does not take. The program exits 2
// with the import's message, and the output stays as it was.
TEST_F(ConvertersTest, outputsTheImportRefusesAreNoConversion) {
  const struct {
    const char* program;
    const char* fixture;
    int line;  // from 1
    const char* replacement;
    const char* message;
  } cases[] = {
      {"qrxNeuClaConvert", "neural_class.res", 9, "2 -1 -2", "E 4479"},
      {"qrxNeuPreConvert", "neural_predict.res", 9, "1 -1", "E 4479"},
      {"qrxNeuCluConvert", "neural_cluster.res", 14, "0", "E 4475"},
      {"qrxRegConvert", "linreg.res", 22, "LINR 2 name of variable,array,string,6", "E 2552"},
      {"qrxTreeClassConvert", "tree_class.res", 21, "mode -1", "E 8909"},
  };
  const std::string old = "<PMML>kept</PMML>\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    std::istringstream lines(toolsReadFile(convV6Fixture(c.fixture)));
    std::string broken, line;
    for (int n = 1; std::getline(lines, line); ++n) broken += (n == c.line ? std::string(c.replacement) : line) + "\n";
    std::ofstream(file("broken.res"), std::ios::binary | std::ios::trunc) << broken;
    std::ofstream(file("out.pmml"), std::ios::binary | std::ios::trunc) << old;
    std::filesystem::remove(file("messages.log"));
    const ConvRun r = run(convProgram(c.program), {file("broken.res"), file("out.pmml")});
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ(old, toolsReadFile(file("out.pmml")));
    EXPECT_NE(std::string::npos, toolsReadFile(file("messages.log")).find(c.message));
  }
}

// --- the main routine in this process ------------------------------------------------

short convStatus = 0;
short convReturnStatus(const char*, const char*) { return convStatus; }

// What operator new does when an allocation fails: the installed handler
// runs (and throws), or std::bad_alloc without one.
short convRunOutOfMemory(const char*, const char*) {
  const std::new_handler handler = std::get_new_handler();
  if (handler == nullptr) throw std::bad_alloc();
  handler();
  return 0;
}

#if !defined(QRX_SANITIZED)
// A real allocation that cannot be served (the sanitizers abort instead).
short convAllocateTooMuch(const char*, const char*) {
  volatile size_t size = static_cast<size_t>(PTRDIFF_MAX) / 2;
  char* p = new char[size];
  p[0] = 1;
  delete[] p;
  return 0;
}
#endif

void convSentinelHandler() { throw std::bad_alloc(); }

int convMain(QRXConversion conversion, int installNewHandler) {
  const QRXConverterProgram program = {conversion, nullptr, 0, installNewHandler, 0};
  char name[] = "qrxTestConvert", in[] = "in.res", out[] = "out.pmml";
  char* argv[] = {name, in, out, nullptr};
  return qrxConverterMain(3, argv, program);
}

TEST_F(ConvertersTest, statusesBecomeExitCodes) {
  const struct {
    short status;
    int exitCode;
  } cases[] = {{0, 0}, {1, 0}, {-1, 2}, {-2, 2}, {-3, 2}, {2, 2}};
  for (const auto& c : cases) {
    convStatus = c.status;
    EXPECT_EQ(c.exitCode, convMain(convReturnStatus, 1)) << c.status;
    EXPECT_EQ(0, QRXMsg::instanceExists()) << "the error object ends with the run";
  }
}

TEST_F(ConvertersTest, outOfMemoryInTheConversionExitsWithTwoAfterMessage1003) {
  std::vector<QRXConversion> conversions = {convRunOutOfMemory};
#if !defined(QRX_SANITIZED)
  conversions.push_back(convAllocateTooMuch);
#endif
  const std::new_handler before = std::set_new_handler(convSentinelHandler);
  for (QRXConversion conversion : conversions) {
    // With the converters' handler, and without one (qrxNeuPreConvert).
    for (int install : {1, 0}) {
      SCOPED_TRACE(install);
      ::testing::internal::CaptureStderr();
      const int code = convMain(conversion, install);
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(2, code);
      EXPECT_NE(std::string::npos, err.find("S 1003")) << err;
      EXPECT_EQ(convSentinelHandler, std::get_new_handler()) << "the previous handler is back";
      EXPECT_EQ(0, QRXMsg::instanceExists());
    }
  }
  std::set_new_handler(before);
}

TEST_F(ConvertersTest, handlerWithoutMessageInstanceThrowsTheKernelsException) {
  ASSERT_EQ(0, QRXMsg::instanceExists());
  EXPECT_THROW(qrxConverterNewHandler(), QRXMemoryException);
}

// --- conversions used in SQL ---------------------------------------------------------

TEST_F(ConvertersTest, regressionResultScoresInSql) {
  const ConvRun r = run(convProgram("qrxRegConvert"), {convV6Fixture("linreg.res"), file("reg.pmml")});
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ("", r.out + r.err);
  // y = 4 + 1.5 a + 2 a^2 + 0.25 b^2 - (colour = blue); b itself has the
  // coefficient 0 and red 0.
  const std::string out = sql(
      "CREATE TABLE m (model BLOB);\n"
      "INSERT INTO m VALUES (DM_impRegFile('reg.pmml'));\n"
      "CREATE TABLE p (id INTEGER, rec VARCHAR(300));\n"
      "INSERT INTO p VALUES (1, '<row><column name=\"a\">1</column><column name=\"b\">2</column>"
      "<column name=\"colour\">red</column></row>');\n"
      "INSERT INTO p VALUES (2, '<row><column name=\"a\">2</column><column name=\"b\">0</column>"
      "<column name=\"colour\">blue</column></row>');\n"
      "INSERT INTO p VALUES (3, '<row><column name=\"a\">0.5</column><column name=\"b\">-2</column>"
      "<column name=\"colour\">red</column></row>');\n"
      "SELECT p.id, CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, p.rec)) * 1000) AS INTEGER)"
      " FROM p, m ORDER BY p.id;\n");
  // 4 + 1.5 + 2 + 1 = 8.5; 4 + 3 + 8 - 1 = 14; 4 + 0.75 + 0.5 + 1 = 6.25.
  EXPECT_EQ("1|8500\n2|14000\n3|6250\n", out);
}

TEST_F(ConvertersTest, treeResultClassifiesInSql) {
  const ConvRun r =
      run(convProgram("qrxTreeClassConvert"), {convV6Fixture("tree_class.res"), file("tree.pmml")});
  ASSERT_EQ(0, r.exitCode) << r.err;
  // Root: age < 30.5 (the V6 "<=" split becomes lessThan) to the node of
  // 40 (red: leaf 2/23 high, else leaf 8/7 low); else the node of 60 (green,
  // blue, white: leaf 42/3 low, else leaf 5/10 high).
  const std::string out = sql(
      "CREATE TABLE m (model BLOB);\n"
      "INSERT INTO m VALUES (DM_impClasFile('tree.pmml'));\n"
      "CREATE TABLE p (id INTEGER, age VARCHAR(10), colour VARCHAR(10));\n"
      "INSERT INTO p VALUES (1, '25', 'red');\n"
      "INSERT INTO p VALUES (2, '25', 'green');\n"
      "INSERT INTO p VALUES (3, '40', 'blue');\n"
      "INSERT INTO p VALUES (4, '40', 'red');\n"
      "INSERT INTO p VALUES (5, '30.5', 'white');\n"
      "SELECT id, DM_getPredClass(r), CAST(ROUND(DM_getConfidence(r) * 1000) AS INTEGER) FROM"
      " (SELECT p.id AS id, DM_applyClasModel(m.model, '<row><column name=\"age\">' || p.age ||"
      " '</column><column name=\"colour\">' || p.colour || '</column></row>') AS r FROM p, m)"
      " ORDER BY id;\n");
  // 23/25, 8/15, 42/45, 10/15, 42/45.
  EXPECT_EQ("1|high|920\n2|low|533\n3|low|933\n4|high|667\n5|low|933\n", out);
}

TEST_F(ConvertersTest, demographicResultClustersInSql) {
  const ConvRun r =
      run(convProgram("qrxDemoCluConvert"), {convV6Fixture("demo_clusters.res"), file("demo.pmml")});
  ASSERT_EQ(0, r.exitCode) << r.err;
  // The shoppers 1 to 3 of tests/sql/apply_v6_demographic.sql, with the
  // cluster and score (times 10^6) that tests/scoring/demographic_terms.py
  // works out for this file.
  const std::string out = sql(
      "CREATE TABLE m (model BLOB);\n"
      "INSERT INTO m VALUES (DM_impClusFile('demo.pmml'));\n"
      "CREATE TABLE p (id INTEGER, rec VARCHAR(300));\n"
      "INSERT INTO p VALUES (1, '<row><column name=\"colour\">blue</column><column name=\"size\">2"
      "</column><column name=\"age\">30</column></row>');\n"
      "INSERT INTO p VALUES (2, '<row><column name=\"colour\">red</column><column name=\"size\">1"
      "</column><column name=\"age\">20</column></row>');\n"
      "INSERT INTO p VALUES (3, '<row><column name=\"colour\">green</column><column name=\"size\">4"
      "</column><column name=\"age\">55</column></row>');\n"
      "SELECT p.id, DM_getClusterID(DM_applyClusModel(m.model, p.rec)),"
      " CAST(ROUND(DM_getClusScore(DM_applyClusModel(m.model, p.rec)) * 1000000) AS INTEGER)"
      " FROM p, m ORDER BY p.id;\n");
  EXPECT_EQ("1|1|482717\n2|1|810869\n3|2|526639\n", out);
}

TEST_F(ConvertersTest, associationRulesReadBackThroughTheModelReader) {
  const ConvRun r =
      run(convProgram("qrxAssocConvert"), {convV6Fixture("assoc_rules.res"), file("rules.pmml")});
  ASSERT_EQ(0, r.exitCode) << r.err;
  // 200 transactions: items in the order they appear (bread 0, milk 1,
  // butter 2), itemsets 0 to 4 with 100, 80, 60, 40 and 30 transactions.
  // milk => bread: body itemset 1, 60 of 200, confidence 0.75, lift 0.75 /
  // 0.5; butter => bread: body itemset 3, 30 of 200.
  const std::string out = sql(
      "CREATE TABLE m (model BLOB);\n"
      "INSERT INTO m VALUES (DM_impRuleFile('rules.pmml'));\n"
      "SELECT DM_noRules(model) FROM m;\n"
      "SELECT r.ruleid, r.headvalue, r.bodyid, r.rulelength, r.bodytext,"
      " CAST(ROUND(r.support * 1000) AS INTEGER), CAST(ROUND(r.confidence * 1000) AS INTEGER),"
      " CAST(ROUND(r.lift * 1000) AS INTEGER) FROM m, DM_getRules(m.model) r ORDER BY r.ruleid;\n"
      "SELECT b.itemsetid, b.itemvalue FROM m, DM_getRuleBodies(m.model) b"
      " ORDER BY b.itemsetid, b.itemvalue;\n");
  EXPECT_EQ(
      "2\n"
      "0|bread|1|2|[milk]|300|750|1500\n"
      "1|bread|3|2|[butter]|150|750|1500\n"
      "0|bread\n1|milk\n2|bread\n2|milk\n3|butter\n4|bread\n4|butter\n",
      out);
}

// tests/data/v6/neural_class.res and neural_predict.res: "age" (10, 50, 50,
// 90: inputs normalized through 10 -> 0, 50 -> 0.5, 90 -> 1, so a = (age -
// 10) / 80) and "colour" (red, blue: one input, 1 for the second category
// blue) feed networks without a hidden layer.
TEST_F(ConvertersTest, neuralClassificationAndPredictionScoreInSql) {
  const ConvRun c =
      run(convProgram("qrxNeuClaConvert"), {convV6Fixture("neural_class.res"), file("risk.pmml")});
  ASSERT_EQ(0, c.exitCode) << c.err;
  const ConvRun p =
      run(convProgram("qrxNeuPreConvert"), {convV6Fixture("neural_predict.res"), file("value.pmml")});
  ASSERT_EQ(0, p.exitCode) << p.err;
  const std::string out = sql(
      "CREATE TABLE m (name VARCHAR(10), model BLOB);\n"
      "INSERT INTO m VALUES ('risk', DM_impClasFile('risk.pmml'));\n"
      "INSERT INTO m VALUES ('value', DM_impRegFile('value.pmml'));\n"
      "CREATE TABLE p (id INTEGER, age VARCHAR(10), colour VARCHAR(10));\n"
      "INSERT INTO p VALUES (1, '18', 'red');\n"
      "INSERT INTO p VALUES (2, '82', 'red');\n"
      "INSERT INTO p VALUES (3, '34', 'blue');\n"
      "INSERT INTO p VALUES (4, '26', 'blue');\n"
      "INSERT INTO p VALUES (5, '50', 'red');\n"
      "INSERT INTO p VALUES (6, '10', 'blue');\n"
      "INSERT INTO p VALUES (7, '90', 'red');\n"
      "INSERT INTO p VALUES (8, '30', 'blue');\n"
      "CREATE TABLE r (id INTEGER, rec VARCHAR(300));\n"
      "INSERT INTO r SELECT id, '<row><column name=\"age\">' || age || '</column>"
      "<column name=\"colour\">' || colour || '</column></row>' FROM p;\n"
      "SELECT r.id, DM_getPredClass(DM_applyClasModel(m.model, r.rec)) FROM r, m"
      " WHERE m.name = 'risk' AND r.id <= 4 ORDER BY r.id;\n"
      "SELECT r.id, CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, r.rec)) * 1000) AS INTEGER)"
      " FROM r, m WHERE m.name = 'value' AND r.id >= 5 ORDER BY r.id;\n");
  // Classification: output "high" = logistic(4a + 2 blue - 3), "low" =
  // logistic(-4a - 2 blue + 3): high wins when 4a + 2 blue > 3, that is for
  // 82 red (3.6) and 34 blue (3.2), not for 18 red (0.4) or 26 blue (2.8).
  // Prediction: y = logistic(2a - blue) mapped back through 7.5 -> 0, 10 ->
  // 0.1, 20 -> 0.5, 30 -> 0.9, 32.5 -> 1 (the target's 10, 20, 30 with the
  // ends extended), which is 7.5 + 25 y throughout: 7.5 + 25 logistic(1) =
  // 25.776, 7.5 + 25 logistic(-1) = 14.224, 7.5 + 25 logistic(2) = 29.520,
  // 7.5 + 25 logistic(-0.5) = 16.939.
  EXPECT_EQ(
      "1|low\n2|high\n3|high\n4|low\n"
      "5|25776\n6|14224\n7|29520\n8|16939\n",
      out);
}

// tests/data/v6/neural_cluster.res: the clustering section of the
// demographic fixture (clusters A and B) with a 1 x 2 map over the inputs
// age, size, blue, green, red; unit 1 (0.1, 0.1, 0, 0, 1) is young, small
// and red, unit 2 (0.9, 0.9, 1, 0, 0) old, large and blue.
TEST_F(ConvertersTest, neuralClusteringAssignsTheNearestUnitInSql) {
  const ConvRun r =
      run(convProgram("qrxNeuCluConvert"), {convV6Fixture("neural_cluster.res"), file("seg.pmml")});
  ASSERT_EQ(0, r.exitCode) << r.err;
  // Age normalized through 15 -> 0, 39.8 -> 0.5, 65 -> 1, size through 1 ->
  // 0, 2.5 -> 0.5, 4 -> 1, squared distances to units 1 and 2: 20, 1, red
  // (0.10, 0, 0, 0, 1) 0.01 and 3.45; 60, 4, blue (0.90, 1, 1, 0, 0) 3.45
  // and 0.01; 55, 4, green (0.80, 1, 0, 1, 0) 3.30 and 2.02; 18, 2, red
  // (0.06, 0.33, 0, 0, 1) 0.06 and 3.03.
  const std::string out = sql(
      "CREATE TABLE m (model BLOB);\n"
      "INSERT INTO m VALUES (DM_impClusFile('seg.pmml'));\n"
      "CREATE TABLE p (id INTEGER, rec VARCHAR(300));\n"
      "INSERT INTO p VALUES (1, '<row><column name=\"age\">20</column><column name=\"size\">1"
      "</column><column name=\"colour\">red</column></row>');\n"
      "INSERT INTO p VALUES (2, '<row><column name=\"age\">60</column><column name=\"size\">4"
      "</column><column name=\"colour\">blue</column></row>');\n"
      "INSERT INTO p VALUES (3, '<row><column name=\"age\">55</column><column name=\"size\">4"
      "</column><column name=\"colour\">green</column></row>');\n"
      "INSERT INTO p VALUES (4, '<row><column name=\"age\">18</column><column name=\"size\">2"
      "</column><column name=\"colour\">red</column></row>');\n"
      "SELECT p.id, DM_getClusterID(DM_applyClusModel(m.model, p.rec)) FROM p, m ORDER BY p.id;\n");
  EXPECT_EQ("1|1\n2|2\n3|2\n4|1\n", out);
}

// tests/data/v6/rbf_predict.res: one input x, the root region alone as the
// one center (20, distance unit 100, weight 3), mean predicted value 50.
TEST_F(ConvertersTest, rbfPredictionScoresInSql) {
  const ConvRun r =
      run(convProgram("qrxRBFConvert"), {convV6Fixture("rbf_predict.res"), file("rbf.pmml")});
  ASSERT_EQ(0, r.exitCode) << r.err;
  const std::string out = sql(
      "CREATE TABLE m (model BLOB);\n"
      "INSERT INTO m VALUES (DM_impRegFile('rbf.pmml'));\n"
      "CREATE TABLE p (id INTEGER, x VARCHAR(10));\n"
      "INSERT INTO p VALUES (1, '20');\n"
      "INSERT INTO p VALUES (2, '30');\n"
      "INSERT INTO p VALUES (3, '40');\n"
      "INSERT INTO p VALUES (4, '0');\n"
      "SELECT p.id, CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model,"
      " '<row><column name=\"x\">' || p.x || '</column></row>')) * 1000) AS INTEGER)"
      " FROM p, m ORDER BY p.id;\n");
  // 50 + 3 exp(-(x - 20)^2 / 100 / 1): 53, 50 + 3 exp(-1) = 51.104,
  // 50 + 3 exp(-4) = 50.055 on both sides.
  EXPECT_EQ("1|53000\n2|51104\n3|50055\n4|50055\n", out);
}

}  // namespace
