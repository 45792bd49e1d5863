/*
 * Tests the kernel check program in its two modes: finding a product marker in a file and logging
 * its fields, and writing a report about the system. The marker tests write a small file, run
 * QRXFileChecker over it and compare the log; the report tests run QRXSystemInfo and pick sections
 * out of its lines. Both fixtures work in a temporary folder, which also serves as the search path
 * when a report is written. Code that exits the process or lowers its limits runs in a child
 * process.
 */
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXKernelCheck.h"
#include "QRXSystemInfo.h"
#include "test_child_process.h"
#include "test_trace_env.h"

namespace {

// Shared by the marker and the report tests; check() runs one complete scan, and logLine() builds
// the line that a scan of the same file should log.
class KernelCheckTest : public ::testing::Test {
 protected:
  // Adds no separator, so dir.path() has to end in a slash; otherwise the level command would be
  // written beside the folder on the search path, not into it.
  std::string file(const std::string& name) const { return dir.path() + name; }
  // Checks a file holding data; returns what the log received.
  std::string check(const std::string& data) {
    // The same two names serve every call, so the old log is removed before the scan and cannot
    // pass for the new result.
    writeFile(file("checked"), data);
    ::unlink(file("log").c_str());
    QRXFileChecker(file("checked").c_str(), file("log").c_str()).parseFile();
    return readFile(file("log"));
  }
  std::string logLine(const std::string& product, const std::string& version,
                      const std::string& level, const std::string& date) const {
    return file("checked") + ":\t\tproduct=" + product + ", version=" + version + ", level=" + level +
           ", date=" + date + "\n";
  }

  TempDir dir;
  ScopedEnv env;
};

TEST_F(KernelCheckTest, markerIsFoundAtEveryOffset) {
  // Six offsets shift the three-byte start mark through different alignments, with junk after the
  // end mark as well.
  for (size_t offset = 0; offset < 6; ++offset) {
    const std::string junk(offset, 'j');
    EXPECT_EQ(logLine("P", "1.0", "L1", "2003"), check(junk + "#@!P,1.0,L1,2003!@#" + junk))
        << "offset " << offset;
  }
  // The length is given because the text begins with a zero byte, at which a plain C string would
  // end.
  std::string binary("\0\x01#@!", 5);
  EXPECT_EQ(logLine("P", "1.0", "L1", "2003"), check(binary + "P,1.0,L1,2003!@#\xff"));
}

TEST_F(KernelCheckTest, markersOfTheWrongLengthArePassedOver) {
  // Six characters and 113 more make 119, the longest content accepted; one more letter makes 120,
  // which is refused.
  const std::string content119 = "P,1,L," + std::string(113, 'd');
  const std::string content120 = content119 + "d";
  struct Case {
    std::string data;
    // Content of 10 to 119 characters is logged. "a,b,c,def" has 9, so the scan goes on to the
    // next marker, whereas after a valid marker it stops. Absent fields are logged empty, and a
    // fifth field is dropped.
    std::string log;
  } cases[] = {
      {"#@!a,b,c,def!@# #@!Q,2,L2,2004!@#", logLine("Q", "2", "L2", "2004")},
      {"#@!" + content120 + "!@#" + "#@!Q,2,L2,2004!@#", logLine("Q", "2", "L2", "2004")},
      {"#@!" + content119 + "!@#", logLine("P", "1", "L", std::string(113, 'd'))},
      {"#@!abcdefghij!@#", logLine("abcdefghij", "", "", "")},
      {"#@!P,1.0,L1,2003,extra!@#", logLine("P", "1.0", "L1", "2003")},
      {"#@!P,1,L1,2003!@# #@!Q,2,L2,2004!@#", logLine("P", "1", "L1", "2003")},
      {"no marker at all, just text", ""},
      {"#@!P,1.0,L1,2003 without an end", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.log, check(c.data)) << c.data;
}

TEST_F(KernelCheckTest, extractionResults) {
  const std::string log = file("log");
  const std::string missingLog = file("missing/log");
  // extractVersionString is called directly here, with content that begins just behind the start
  // mark. It returns 0 when logged, -1 without an end mark, -2 for a wrong length and -3 when the
  // log cannot be opened.
  QRXFileChecker checker("checked", log.c_str());
  struct Case {
    std::string content;
    int rc;
  } cases[] = {
      {"P,1.0,L1,2003!@#", 0},   {"P,1.0,L1,2003", -1}, {"123456789!@#", -2},
      {"1234567890!@#", 0},      {std::string(120, 'x') + "!@#", -2},
  };
  for (const Case& c : cases) {
    const char* start = c.content.c_str();
    EXPECT_EQ(c.rc, checker.extractVersionString(start, start + c.content.size())) << c.content;
  }
  // The folder "missing" does not exist, so the log cannot be created even though the content is
  // valid.
  QRXFileChecker noLog("checked", missingLog.c_str());
  const std::string content = "P,1.0,L1,2003!@#";
  testing::internal::CaptureStderr();
  EXPECT_EQ(-3, noLog.extractVersionString(content.c_str(), content.c_str() + content.size()));
  EXPECT_EQ("Error opening logfile: " + missingLog + "\n", testing::internal::GetCapturedStderr());
}

TEST_F(KernelCheckTest, missingFileIsNamedOnStandardError) {
  testing::internal::CaptureStderr();
  QRXFileChecker(file("missing").c_str(), file("log").c_str()).parseFile();
  EXPECT_EQ("Could not open file: " + file("missing") + "\n", testing::internal::GetCapturedStderr());
  // Without an input file not even an empty log may be left behind.
  EXPECT_FALSE(fileExists(file("log")));
}

TEST_F(KernelCheckTest, wrongArgumentCountShowsTheUsageAndExitsWith1) {
  const std::string usage =
      "Error: Wrong number of parameters\nUsage: qrxkernelcheck <file to check> <file of the "
      "logfile>\n\n";
  // Three is the only accepted count, so the cases lie on both sides of it; argv holds four
  // arguments throughout, enough for the largest count.
  for (int argc : {1, 2, 4}) {
    char* argv[] = {const_cast<char*>("qrxkernelcheck"), const_cast<char*>("a"),
                    const_cast<char*>("b"), const_cast<char*>("c"), nullptr};
    // The entry function ends the process on a wrong count, which would end the test run too.
    // Should it return instead, the child gives 0 and the check for status 1 fails.
    const int status = runInChild([&] {
      redirectTo(1, file("stdout"));
      qrxKernelCheckMain(argc, argv);
      return 0;
    });
    EXPECT_TRUE(exitedWith(status, 1)) << argc;
    EXPECT_EQ(usage, readFile(file("stdout"))) << argc;
  }
}

TEST_F(KernelCheckTest, entryChecksAFileOrWritesTheReport) {
  writeFile(file("checked"), "xx#@!P,1.0,L1,2003!@#");
  const std::string checked = file("checked");
  const std::string log = file("log");
  char* argv[] = {const_cast<char*>("qrxkernelcheck"), const_cast<char*>(checked.c_str()),
                  const_cast<char*>(log.c_str()), nullptr};
  EXPECT_EQ(0, qrxKernelCheckMain(3, argv));
  EXPECT_EQ(logLine("P", "1.0", "L1", "2003"), readFile(log));

  // Keeps a level command installed on the machine from being run for the report.
  env.set("PATH", dir.path());
  const std::string report = file("report");
  // A hyphen in place of the file to check selects the system report, written to the second
  // argument.
  char* reportArgv[] = {const_cast<char*>("qrxkernelcheck"), const_cast<char*>("-"),
                        const_cast<char*>(report.c_str()), nullptr};
  EXPECT_EQ(0, qrxKernelCheckMain(3, reportArgv));
  // at() throws on an empty report, which fails the test instead of reading past the end.
  EXPECT_EQ("OS Information:", readLines(report).at(0));
}

// Adds helpers that produce a report under a controlled search path and find the expected values
// independently of QRXSystemInfo.
class SystemReportTest : public KernelCheckTest {
 protected:
  // The report's lines, with a level command made from script (none when
  // empty) as the only program on the search path.
  std::vector<std::string> report(const std::string& script) {
    env.set("PATH", dir.path());
    if (!script.empty()) {
      // The shell is named by its full path, and the scripts need only its built-in commands,
      // because the search path holds nothing else. A script stays in the folder for later calls,
      // so a case without one must come first.
      writeFile(file(QRXSystemInfo::cvLevelCommand), "#!/bin/sh\n" + script + "\n");
      ::chmod(file(QRXSystemInfo::cvLevelCommand).c_str(), 0755);
    }
    QRXSystemInfo(file("report").c_str()).writeAllInfo();
    return readLines(file("report"));
  }
  // The folder of the C library this process mapped, from its memory map.
  static std::string cLibraryDir() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
      // The columns before the path contain no slash, so the first one starts the path;
      // "/usr/lib/libc.so.6" gives "/usr/lib".
      const size_t path = line.find('/');
      if (path == std::string::npos || line.find("/libc.so.6", path) == std::string::npos) continue;
      const std::string file = line.substr(path);
      return file.substr(0, file.find_last_of('/'));
    }
    return std::string();
  }
  static std::string userName() {
    // The effective user counts; one without a password entry is expected under its number.
    const passwd* pw = ::getpwuid(::geteuid());
    return pw != nullptr ? pw->pw_name : std::to_string(::geteuid());
  }
  // The lines from the heading on, up to and including the next ".".
  static std::vector<std::string> section(const std::vector<std::string>& lines,
                                          const std::string& heading) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : lines) {
      if (l == heading) in = true;
      if (!in) continue;
      out.push_back(l);
      // The "." is stored before the loop ends. A missing heading gives an empty result, and a
      // section without its own "." runs on into the next one.
      if (l == ".") break;
    }
    return out;
  }
};

TEST_F(SystemReportTest, sectionsHaveTheirHeadingsAndEnds) {
  const std::vector<std::string> lines = report("");
  struct Heading {
    const char* title;
    // Given separately because it is not always the title's length: the Tarnex title has 19
    // characters but 16 hyphens.
    size_t hyphens;
  } headings[] = {{"OS Information:", 15},
                  {"Hardware Information:", 21},
                  {"Tarnex Information:", 16},
                  {"Miscellaneous Information:", 26}};
  for (const Heading& h : headings) {
    const std::vector<std::string> s = section(lines, h.title);
    // Guards the fixed indexes below, since a missing section comes back empty.
    ASSERT_GE(s.size(), 3u) << h.title;
    EXPECT_EQ(std::string(h.hyphens, '-'), s[1]) << h.title;
    EXPECT_EQ(".", s.back()) << h.title;
  }
  EXPECT_EQ(0u, section(lines, "OS Information:")[2].find("Linux "));
  const std::vector<std::string> hardware = section(lines, "Hardware Information:");
  // Joins the lines into one text, so the labels may stand in any order.
  const std::string hw = testing::PrintToString(hardware);
  for (const char* label : {"Number of Processors: ", "Processor Type: ", "Page size: ",
                            "Physical memory: ", "Physical memory free: ", "Virtual memory: ",
                            "Virtual memory free: "})
    EXPECT_NE(std::string::npos, hw.find(label)) << label;
  std::vector<std::string> misc = section(lines, "Miscellaneous Information:");
  ASSERT_EQ(5u, misc.size());
  const std::string label = "System Directory: ";
  ASSERT_EQ(0u, misc[2].find(label));
  // The loader may name the folder through a link (/lib for /usr/lib).
  EXPECT_TRUE(std::filesystem::equivalent(misc[2].substr(label.size()), cLibraryDir())) << misc[2];
  // The folder was compared as a file system object, not as text; with its line gone the other
  // four can be compared exactly.
  misc.erase(misc.begin() + 2);
  EXPECT_EQ((std::vector<std::string>{"Miscellaneous Information:", std::string(26, '-'),
                                      "User Name: " + userName(), "."}),
            misc);
}

TEST_F(SystemReportTest, virtualMemoryIsTheAddressSpaceLimitAndWhatIsUnmapped) {
  // Kbytes of a line "label<number>Kbytes"; -1 when it is missing.
  auto kbytes = [](const std::vector<std::string>& lines, const std::string& label) -> long long {
    // The label includes its colon and blank, so "Virtual memory: " does not match the line for
    // free memory. The size test leaves at least one character for the number before the six of
    // "Kbytes".
    for (const std::string& l : lines)
      if (l.compare(0, label.size(), label) == 0 && l.size() > label.size() + 6 &&
          l.compare(l.size() - 6, 6, "Kbytes") == 0)
        return std::stoll(l.substr(label.size(), l.size() - label.size() - 6));
    return -1;
  };
  struct rlimit own;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_AS, &own));
  if (own.rlim_cur == RLIM_INFINITY) {
    // No limit: the 47-bit user space of x86-64 less its top page.
    const std::vector<std::string> lines = report("");
    // 2^47 bytes less 4096, divided by 1024, is 2^37 - 4 = 137438953468.
    EXPECT_EQ(137438953468LL, kbytes(lines, "Virtual memory: "));
    const long long free = kbytes(lines, "Virtual memory free: ");
    EXPECT_GT(free, 0);
    EXPECT_LT(free, 137438953468LL);
  }
  // With a limit 1 GiB above what the process maps: the limit, and at most
  // that 1 GiB free.
  const int status = runInChild([&] {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    // The first field of statm is the total mapped size in pages.
    statm >> pages;
    const unsigned long long mapped = pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
    // Only the soft limit changes, and only in the child, so the tests that follow keep their
    // address space.
    struct rlimit limit = {mapped + (1ULL << 30), own.rlim_max};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 2;
    ::unlink(file("report").c_str());
    const std::vector<std::string> lines = report("");
    // Each failing step has its own status, which the parent prints. A missing line reads as -1
    // and fails here or in the next check.
    if (kbytes(lines, "Virtual memory: ") != static_cast<long long>(limit.rlim_cur / 1024)) return 3;
    const long long free = kbytes(lines, "Virtual memory free: ");
    // 2^20 Kbytes are the 1 GiB left above what was mapped.
    return free > 0 && free <= (1LL << 20) ? 0 : 4;
  });
  EXPECT_TRUE(exitedWith(status, 0)) << status;
}

TEST_F(SystemReportTest, levelCommandOutputOrItsAbsence) {
  // Missing, and present but failing: the same two lines.
  for (const char* script : {"", "exit 3"}) {
    ::unlink(file("report").c_str());
    const std::vector<std::string> tarnex = section(report(script), "Tarnex Information:");
    // Heading, hyphens, two lines of message and the closing "." make five.
    ASSERT_EQ(5u, tarnex.size()) << script;
    EXPECT_NE(std::string::npos, tarnex[2].find("not available")) << script;
    EXPECT_EQ(".", tarnex[4]);
  }
  ::unlink(file("report").c_str());
  const std::vector<std::string> lines = report("echo level 9.1");
  const std::vector<std::string> tarnex = section(lines, "Tarnex Information:");
  ASSERT_GE(tarnex.size(), 4u);
  EXPECT_EQ("level 9.1", tarnex[2]);
  // With command output no "." closes this section, so section() has run on and the next heading
  // follows directly.
  EXPECT_EQ("Miscellaneous Information:", tarnex[3]);
}

TEST_F(SystemReportTest, reportThatCannotBeOpenedIsNamedOnStandardError) {
  testing::internal::CaptureStderr();
  QRXSystemInfo(file("missing/report").c_str()).writeAllInfo();
  // The same wording as when the checker cannot open its log.
  EXPECT_EQ("Error opening logfile: " + file("missing/report") + "\n",
            testing::internal::GetCapturedStderr());
}

}  // namespace
