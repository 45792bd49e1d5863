/*
 * Checks how a failed assertion reaches the installed handler and what the diagnostic trace
 * helpers write. In the handler tests a scope object installs a handler, the test raises an
 * assertion by hand, and the outcome is read from gSeen, from the message state or from the ending
 * of the process. The helper tests pass a string stream and mostly compare its whole text, so a
 * change of wording or spacing there breaks them. errno is an input of several helpers and is
 * therefore cleared before they run.
 */
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXAssert.h"
#include "QRXMsg.h"
#include "test_child_process.h"
#include "test_msg_support.h"

namespace {

// Keeps copies in std::string, so the checks don't depend on the handler's pointers staying valid
// after the call. The counter tells one call from none or several.
struct SeenAssertion {
  std::string expression, file;
  int line = 0;
  int calls = 0;
} gSeen;

void recordingHandler(const char* expression, const char* file, int line) {
  gSeen.expression = expression;
  gSeen.file = file;
  gSeen.line = line;
  ++gSeen.calls;
}

// Installs a handler for one test and puts the old one back.
class ScopedAssertHandler {
 public:
  // The setter returns the handler it replaces, so one call both installs h and saves the old one.
  // Nested scopes unwind in reverse order and restore step by step.
  explicit ScopedAssertHandler(QRXAssertHandler h) : mvOld(qrxSetAssertHandler(h)) {}
  ~ScopedAssertHandler() { qrxSetAssertHandler(mvOld); }
  ScopedAssertHandler(const ScopedAssertHandler&) = delete;
  ScopedAssertHandler& operator=(const ScopedAssertHandler&) = delete;

 private:
  QRXAssertHandler mvOld;
};

class AssertTest : public MsgTest {};

TEST_F(AssertTest, firstInstalledHandlerReplacesNone) {
  // The result names the step that failed: 1 means a handler was already installed, 2 means the
  // second call did not hand back recordingHandler.
  const int status = runInChild([] {
    if (qrxSetAssertHandler(recordingHandler) != nullptr) return 1;
    return qrxSetAssertHandler(nullptr) == recordingHandler ? 0 : 2;
  });
  EXPECT_TRUE(exitedWith(status, 0)) << WEXITSTATUS(status);
}

TEST_F(AssertTest, installedHandlerGetsTheAssertionAndTheCallReturns) {
  ScopedAssertHandler handler(recordingHandler);
  // gSeen outlives the tests, so without this reset the exact count of 1 below would include
  // earlier calls.
  gSeen = SeenAssertion();
  qrxCatchAssertException("x > 0", "f.cpp", 3);
  EXPECT_EQ(1, gSeen.calls);
  EXPECT_EQ("x > 0", gSeen.expression);
  EXPECT_EQ("f.cpp", gSeen.file);
  EXPECT_EQ(3, gSeen.line);
  // The record is left in a fresh temporary file.
  const std::vector<std::string> files = te.dir.files();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(0u, files[0].find("qrxAssertion")) << files[0];
  EXPECT_EQ("Assert failed: x > 0, file f.cpp, line 3\n", readFile(file(files[0])));
}

TEST_F(AssertTest, messageServiceHandlerReports2184) {
  ScopedAssertHandler handler(QRXMsg_AssertHandler);
  qrxCatchAssertException("p != 0", "g.cpp", 42);  // no instance: nothing
  // The same assertion is raised before and after the start; only the second can leave the message
  // that is checked below.
  ASSERT_EQ(0, start());
  qrxCatchAssertException("p != 0", "g.cpp", 42);
  EXPECT_EQ(2184, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(QRX_SEV_ERROR, QRXMsg::worstExceptionCode());
  EXPECT_EQ(QRX_DACC, QRXMsg::getLastComponent());
  // The message orders its arguments as file, line, expression, while the handler receives
  // expression, file, line.
  EXPECT_EQ("g.cpp", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ("42", str(QRXMsg::getLastMessageArg2()));
  EXPECT_EQ("p != 0", str(QRXMsg::getLastMessageArg3()));
}

TEST_F(AssertTest, withoutHandlerTheProcessEnds) {
  ScopedAssertHandler handler(nullptr);
  // EXPECT_DEATH runs the call in a child process and matches the child's error output as a
  // regular expression, so the test program itself goes on.
  EXPECT_DEATH(qrxCatchAssertException("x", "f", 3), "QRX Assertion failed: x, file f, line 3");
}

TEST_F(AssertTest, errnoCheckWritesOnlyWhenSet) {
  std::ostringstream out;
  errno = 0;
  qrxTraceErrnoCheck("label", out);
  EXPECT_EQ("", out.str());
  EXPECT_EQ(0, errno);
  // The first call wrote nothing, so the stream may be compared whole after this second one. The
  // helper also sets errno back to 0, which keeps one error from being reported twice.
  errno = ENOENT;
  qrxTraceErrnoCheck("label", out);
  EXPECT_EQ("label errno=2 No such file or directory\n", out.str());
  EXPECT_EQ(0, errno);
}

TEST_F(AssertTest, environmentVariablesAreShownWithTheirValue) {
  te.env.set("QRX_T_EMPTY", "");
  te.env.set("QRX_T_SET", "v a");
  // An unset variable is shown as NULL without quotes, which keeps it apart from one that is set
  // but empty, shown as ''.
  te.env.unset("QRX_T_UNSET");
  std::ostringstream out;
  for (const char* name : {"QRX_T_EMPTY", "QRX_T_SET", "QRX_T_UNSET"}) qrxTraceShowEnvVar(name, out);
  EXPECT_EQ("QRX_T_EMPTY = ''\nQRX_T_SET = 'v a'\nQRX_T_UNSET = NULL\n", out.str());
}

TEST_F(AssertTest, tryWriteReportsAndDeletesTheFile) {
  // A count of 0 still succeeds. The third path lies in a folder that does not exist, so the open
  // fails and gives two report lines, the errno line first.
  struct Case {
    std::string path;
    int32_t count;
    int rc;
    std::string report;
  } cases[] = {
      {file("empty"), 0, 0, "successfully wrote 0 bytes to temporary file '" + file("empty") + "'\n"},
      {file("some"), 10000, 0,
       "successfully wrote 10000 bytes to temporary file '" + file("some") + "'\n"},
      {file("missing/x"), 10, -1,
       "tryWrite:open errno=2 No such file or directory\ncould not open temporary file '" +
           file("missing/x") + "'\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    errno = 0;
    EXPECT_EQ(c.rc, qrxTraceTryWrite(c.path.c_str(), c.count, out)) << c.path;
    EXPECT_EQ(c.report, out.str());
    EXPECT_FALSE(fileExists(c.path));
  }
}

TEST_F(AssertTest, commandsRunWithoutAShellAndTheirOutputIsCopied) {
  std::ostringstream out;
  errno = 0;
  // The command is split at blanks into "echo", "hello", "world;" and "ls". echo joins its
  // arguments with single blanks, so the three blanks survive only in the header line.
  qrxTraceSystemCall("echo hello   world; ls", out);
  // No shell: the semicolon is just part of an argument.
  EXPECT_EQ("shellCmd: 'echo hello   world; ls' rc=0\nhello world; ls\nEOF\n", out.str());

  std::ostringstream missing;
  qrxTraceSystemCall("qrx-no-such-program", missing);
  EXPECT_EQ("shellCmd: 'qrx-no-such-program' rc=-1\nsystem(.) errno=2 No such file or directory\nEOF\n",
            missing.str());
}

TEST_F(AssertTest, environmentCheckCoversVariablesWritingAndTheEnvironment) {
  te.env.set("QRX_BIN_DIR", "/opt/qrx/bin");
  te.env.unset("CLASSPATH");
  std::ostringstream out;
  errno = 0;
  qrxEnvChecks(out);
  const std::string report = out.str();
  // These are substring searches, so order is not checked. The entry that starts with a newline
  // and has no blanks around "=" can only match the output of env, which shows that child
  // processes inherit the changed variable.
  for (const char* expected :
       {"HOSTNAME = ", "QRX_BIN_DIR = '/opt/qrx/bin'\n", "CLASSPATH = NULL\n", "TEMP = ",
        "successfully wrote 10000 bytes to temporary file '", "shellCmd: 'env' rc=0\n",
        "\nQRX_BIN_DIR=/opt/qrx/bin\n", "EOF\n"})
    EXPECT_NE(std::string::npos, report.find(expected)) << expected << " missing in\n" << report;
  EXPECT_TRUE(te.dir.files().empty());
}

}  // namespace
