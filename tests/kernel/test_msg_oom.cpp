/*
 * Checks how the message service behaves when memory runs out: both new-handlers are first called
 * directly, then a child process provokes a real allocation failure under an address-space limit.
 * One report must reach stderr and the log, and later failures must only throw. The installed
 * new-handler is process-wide state, so the test that swaps it puts the old one back.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "test_msg_support.h"

namespace {

const char* const kLine = "S 1003: Memory allocation error occurred.";

// Used only for its address. Had an allocation failed while it was installed, operator new would
// call it and retry without end, since it frees nothing and returns.
void noteHandler() {}

TEST_F(MsgTest, outOfMemoryReportsOnceThenOnlyThrows) {
  const std::string name = file("messages.log");
  ASSERT_EQ(0, start(name.c_str()));
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(QRXMsg::newHandler(), QRXMemoryException);
  EXPECT_THROW(QRXMsg::newHandlerExtended(), QRXMemoryException);
  EXPECT_EQ(std::string(kLine) + "\n", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ(1003, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(-3, QRXMsg::worstExceptionCode());
  EXPECT_EQ(QRX_DACC, QRXMsg::getLastComponent());
  // The direct line, then the record of the report.
  const std::vector<std::string> lines = readLines(name);
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(kLine, lines[0]);
  EXPECT_EQ(kLine, lines[2]);
}

TEST_F(MsgTest, outOfMemoryWithoutInstanceOnlyThrows) {
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(QRXMsg::newHandlerExtended(), QRXMemoryException);
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
}

TEST_F(MsgTest, newHandlerIsRestoredWhenTheInstanceEnds) {
  std::new_handler before = std::set_new_handler(&noteHandler);
  ASSERT_EQ(0, start());
  QRXMsg::getInstance().setNewHandler();
  QRXMsg::getInstance().setNewHandler();  // the first previous handler is kept
  EXPECT_EQ(&QRXMsg::newHandler, std::get_new_handler());
  QRXMsg::exit();
  EXPECT_EQ(&noteHandler, std::get_new_handler());
  std::set_new_handler(before);
}

// In the child: stderr to errName, two exhaustions, exit 0 when both threw
// the kernel's exception.
void exhaustTwice(const std::string& messages, const std::string& errName) {
  const int fd = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(10);
  struct rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) == 0) {
    // 8 GiB as soft limit, far below the 1 TiB (1 << 40) requested later, so new fails whatever
    // memory the machine has.
    limit.rlim_cur = static_cast<rlim_t>(8) << 30;
    ::setrlimit(RLIMIT_AS, &limit);
  }
  UConverter* conv = QRXString::createConverter("UTF-8");
  QRXMsg::init(QRX_CALL_PROGRAM, "oom", QRXCallId(), nullptr, messages.c_str(), nullptr, nullptr,
               conv, nullptr);
  QRXString::deleteConverter(conv);
  QRXMsg::getInstance().setNewHandler();
  // volatile keeps the compiler from treating the size as a constant and dropping the allocation.
  volatile size_t huge = static_cast<size_t>(1) << 40;
  int caught = 0;
  for (int round = 0; round < 2; ++round) {
    try {
      char* p = new char[huge];
      p[0] = 1;
      delete[] p;
    } catch (const QRXMemoryException&) {
      ++caught;
    } catch (...) {
    }
  }
  // _exit skips stdio's own flush, so buffered output is written here first.
  std::fflush(nullptr);
  ::_exit(caught == 2 ? 0 : 11);
}

TEST_F(MsgTest, realExhaustionInAChildProcess) {
#ifdef QRX_SANITIZED
  GTEST_SKIP() << "the sanitizer's allocator reports exhaustion itself";
#endif
  const std::string messages = file("messages.log");
  const std::string errName = file("stderr.txt");
  // The empty pattern accepts any stderr; the child redirected its own to errName, which is
  // compared below.
  EXPECT_EXIT(exhaustTwice(messages, errName), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(std::string(kLine) + "\n", readFile(errName));
  const std::vector<std::string> lines = readLines(messages);
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(kLine, lines[0]);
  EXPECT_EQ(kLine, lines[2]);
}

}  // namespace
