// Exit routines, signal chains and the removal of registered files. Each
// case runs in a child process: registrations cannot be undone.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXUFile.h"
#include "QRXUProcess.h"
#include "test_child_process.h"
#include "test_trace_env.h"

namespace {

// Compared with everything the child wrote to descriptor 2, so the newline counts and other output
// there fails the test.
const char kDebugNote[] = "QRX_DEBUG is set, no tmp-file removed\n";

// Where the handlers of a child write what they did.
int gTraceFd = -1;

// write may be called from a signal handler, and it bypasses stdio buffers, so the text survives
// _exit or death by a signal.
void note(const char* text) {
  const ssize_t ignored = ::write(gTraceFd, text, std::strlen(text));
  (void)ignored;
}

void handlerOne(int) { note("1"); }
// Takes no signal number; atSignal accepts this form as well as the handler form.
void routineTwo() { note("2"); }
// Leaves "?" in the trace if the signal number is not passed on.
void handlerThree(int signal) { note(signal == SIGUSR1 ? "3" : "?"); }
// _exit skips the exit routines, and status 7 proves that this handler was reached.
void previousHandler(int) {
  note("P");
  ::_exit(7);
}
void ignoreSignal(int) {}

class RemovalTest : public ::testing::Test {
 protected:
  // Even an empty inherited value would keep the files, so the variable must be absent.
  void SetUp() override { env.unset("QRX_DEBUG"); }
  std::string file(const std::string& name) const { return dir.path() + name; }
  // Makes the file and registers it with the given registration.
  std::string registered(const std::string& name, short (*registration)(const char*)) {
    const std::string path = file(name);
    writeFile(path, "x");
    // This runs in the child, where a failed expectation would not reach the parent's results; the
    // exit status carries the failure instead.
    if (registration(path.c_str()) != 0) std::exit(90);
    return path;
  }

  TempDir dir;
  ScopedEnv env;
};

TEST_F(RemovalTest, normalExitRemovesEveryRegisteredFile) {
  std::vector<std::string> paths;
  // All three kinds of registration are honoured at normal exit.
  const int status = runInChild([&] {
    registered("normal", QRXUFile::atNormalExitRemove);
    registered("atexit", QRXUFile::atexitRemove);
    registered("end", QRXUFile::atTheEndRemove);
    // More than the first array holds.
    for (int i = 0; i < 250; ++i) registered("many" + std::to_string(i), QRXUFile::atexitRemove);
    return 0;
  });
  EXPECT_TRUE(exitedWith(status, 0));
  EXPECT_TRUE(dir.files().empty()) << dir.files().size() << " files left";
}

TEST_F(RemovalTest, fatalSignalRemovesOnlyTheFilesRegisteredForTheEnd) {
  for (int signal : {SIGTERM, SIGABRT, SIGSEGV, SIGFPE, SIGILL}) {
    const int status = runInChild([&] {
      registered("normal", QRXUFile::atNormalExitRemove);
      registered("end", QRXUFile::atTheEndRemove);
      ::raise(signal);
      // Reached only if the signal did not end the child, which the parent then sees as status 0.
      return 0;
    });
    // A sanitizer's own handler, put back by ours, may end the child itself.
    EXPECT_FALSE(exitedWith(status, 0)) << "signal " << signal;
    EXPECT_TRUE(killedBy(status, signal) || WIFEXITED(status)) << "signal " << signal;
    // Registered for normal exit only, so it outlives the signal. It is unlinked below so that the
    // next round sees only what its own child made.
    EXPECT_TRUE(fileExists(file("normal"))) << "signal " << signal;
    EXPECT_FALSE(fileExists(file("end"))) << "signal " << signal;
    ::unlink(file("normal").c_str());
  }
}

TEST_F(RemovalTest, debugVariableKeepsTheFilesAndSaysSoOncePerRoutine) {
  const std::string err = file("stderr.txt");
  // The empty value shows that being set is what counts. It is set in the child, so the parent's
  // environment is untouched.
  int status = runInChild([&] {
    ::setenv("QRX_DEBUG", "", 1);
    redirectTo(2, err);
    registered("normal", QRXUFile::atNormalExitRemove);
    registered("end", QRXUFile::atTheEndRemove);
    return 0;
  });
  EXPECT_TRUE(exitedWith(status, 0));
  EXPECT_TRUE(fileExists(file("normal")));
  EXPECT_TRUE(fileExists(file("end")));
  // Two registrations for different occasions mean two routines, and each writes the note once.
  EXPECT_EQ(std::string(kDebugNote) + kDebugNote, readFile(err));

  status = runInChild([&] {
    ::setenv("QRX_DEBUG", "1", 1);
    redirectTo(2, err);
    // Registers the file left by the first child; with one routine, the signal must produce
    // exactly one note.
    QRXUFile::atTheEndRemove(file("end").c_str());
    ::raise(SIGTERM);
    return 0;
  });
  EXPECT_TRUE(killedBy(status, SIGTERM));
  EXPECT_TRUE(fileExists(file("end")));
  EXPECT_EQ(kDebugNote, readFile(err));
}

TEST_F(RemovalTest, registrationOfNoPathRegistersNothing) {
  // The registration's result becomes the exit status, so 1 is the answer to a null path.
  const int status = runInChild([] { return QRXUFile::atTheEndRemove(nullptr); });
  EXPECT_TRUE(exitedWith(status, 1));
}

TEST_F(RemovalTest, fileThatCannotBeRemovedIsPassedOver) {
  const int status = runInChild([&] {
    registered("first", QRXUFile::atexitRemove);
    // Placed between two real files, so giving up at the failure would leave one behind whichever
    // end removal starts from.
    QRXUFile::atexitRemove(file("never-made").c_str());
    registered("last", QRXUFile::atexitRemove);
    return 0;
  });
  EXPECT_TRUE(exitedWith(status, 0));
  EXPECT_TRUE(dir.files().empty());
}

class SignalChainTest : public RemovalTest {
 protected:
  std::string trace() const { return readFile(file("trace")); }
  // Called in the child, so the parent's gTraceFd stays -1; the parent reads the trace by name
  // once the child has ended.
  void openTrace() { gTraceFd = ::open(file("trace").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); }
};

TEST_F(SignalChainTest, chainRunsLastFirstThenThePreviousHandler) {
  const int status = runInChild([&] {
    openTrace();
    struct sigaction previous;
    QRXUProcess::defSignalStruct(&previous, previousHandler);
    // Installed before the first atSignal, so the chain finds it as the handler to call after its
    // own.
    if (QRXUProcess::sigaction(SIGUSR1, &previous, nullptr) != 0) return 91;
    if (QRXUProcess::atSignal(SIGUSR1, handlerOne) != 0) return 92;
    if (QRXUProcess::atSignal(SIGUSR1, routineTwo) != 0) return 93;
    if (QRXUProcess::atSignal(SIGUSR1, handlerThree) != 0) return 94;
    // Runs the chain as 3, 2, 1, then P, which exits with 7. Status 95 would mean the raise
    // returned, and 91 to 94 name the setup step that failed.
    QRXUProcess::sync_raise(SIGUSR1);
    return 95;
  });
  EXPECT_TRUE(exitedWith(status, 7)) << status;
  EXPECT_EQ("321P", trace());
}

TEST_F(SignalChainTest, withoutAPreviousHandlerTheDefaultActionEndsTheProcess) {
  const int status = runInChild([&] {
    openTrace();
    QRXUProcess::atSignal(SIGTERM, handlerOne);
    QRXUProcess::sync_raise(SIGTERM);
    return 0;
  });
  EXPECT_TRUE(killedBy(status, SIGTERM));
  // The chain's own handler still runs before the default action kills the process.
  EXPECT_EQ("1", trace());
}

TEST_F(SignalChainTest, theEleventhHandlerForOneSignalIsRefused) {
  const int status = runInChild([] {
    // The same handler registered again takes another place in the chain. A refusal that comes too
    // early exits with 10 + i, so 13 means the fourth registration failed.
    for (int i = 0; i < QRXUProcess::cvMaxHandlers; ++i)
      if (QRXUProcess::atSignal(SIGUSR2, ignoreSignal) != 0) return 10 + i;
    if (QRXUProcess::atSignal(SIGUSR2, ignoreSignal) != -2) return 30;
    // Other signals have chains of their own.
    return QRXUProcess::atSignal(SIGUSR1, ignoreSignal) == 0 ? 0 : 31;
  });
  EXPECT_TRUE(exitedWith(status, 0)) << WEXITSTATUS(status);
}

TEST_F(SignalChainTest, everyFatalSignalGetsTheRoutine) {
  const int status = runInChild([&] {
    openTrace();
    // Success is 1 here, unlike atSignal, which answers 0.
    if (QRXUProcess::atTheEnd(routineTwo) != 1) return 40;
    // Signal 0 and the number just past cvMaxSignal are both refused with -2.
    if (QRXUProcess::atSignal(0, ignoreSignal) != -2) return 41;
    if (QRXUProcess::atSignal(QRXUProcess::cvMaxSignal + 1, ignoreSignal) != -2) return 42;
    return 0;
  });
  // The routine ran once, at normal exit.
  EXPECT_TRUE(exitedWith(status, 0)) << WEXITSTATUS(status);
  EXPECT_EQ("2", trace());
}

// Runs in the test process itself, not in a child, so it installs no handler and raises no signal.
TEST(SignalForms, smallSignalActionForm) {
  EXPECT_EQ(1, QRXUProcess::sigaction(SIGUSR1, nullptr, nullptr));
  // Left uninitialised, so the checks of the handler and flags depend on defSignalStruct filling
  // them in.
  struct sigaction action;
  QRXUProcess::defSignalStruct(&action, ignoreSignal);
  EXPECT_EQ(ignoreSignal, action.sa_handler);
  EXPECT_EQ(0, action.sa_flags);
  sigset_t set;
  QRXUProcess::sigemptyset(&set);
  EXPECT_EQ(0, sigismember(&set, SIGUSR1));
  EXPECT_EQ(-2, QRXUProcess::sync_raise(-1));
}

}  // namespace
