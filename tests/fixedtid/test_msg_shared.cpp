// With the fixed thread id every thread shares one message instance; these
// threads hammer it at once.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "QRXMutex.h"
#include "QRXString.h"

namespace {

short startShared() {
  UConverter* conv = QRXString::createConverter("UTF-8");
  const short rc = QRXMsg::init(QRX_CALL_ORACLE, "shared", QRXCallId(), nullptr, "NONE", nullptr,
                                nullptr, conv, nullptr);
  // The converter belongs to this function and is deleted whatever init answers.
  QRXString::deleteConverter(conv);
  return rc;
}

bool wellFormed(const std::string& text) {
  // "E 1nn: An exception occurred. (tN-M)" of one report, never a mixture.
  if (text.size() < 8 || text.compare(0, 3, "E 1") != 0) return false;
  // For "E 103: An exception occurred. (t3-17)" the number is "103" and its last digit gives "t3",
  // which must appear again in the argument. This works because thread t reports 100 + t and t
  // stays a single digit.
  const std::string number = text.substr(2, 3);
  const std::string thread = std::string("t") + number.back();
  return text.find(": An exception occurred. (" + thread + "-") == 5 && text.back() == ')';
}

TEST(SharedMessageInstanceConcurrent, threadsShareOneGuardedInstance) {
  QRXMutex::setFixedThreadID();
  ASSERT_EQ(0, startShared());
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &bad] {
      QRXString::setDefaultConverter("UTF-8");
      if (!QRXMsg::instanceExists()) ++bad;
      for (int i = 0; i < 300; ++i) {
        const std::string arg = "t" + std::to_string(t) + "-" + std::to_string(i);
        QRXMsg::exception(-2, QRX_KERNEL, 100 + t, arg.c_str());
        // The instance is shared, so this may well be another thread's report. The check therefore
        // asks only that number and argument belong together, not that they are this thread's own.
        const QRXString last = QRXMsg::getLastMessage();
        if (!wellFormed(std::string(last.c_str(), last.length()))) ++bad;
        QRXMsg::updateStatusProgress(i / 300.0);
        QRXMsg::getMessage(200 + t, "x", arg.c_str());
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(0, bad.load());
  const int32_t last = QRXMsg::getLastMessageNumber();
  // Which thread reported last is open, but the number must be 100 + t with t from 0 to 7. The 200
  // + t texts fetched by getMessage must not count as reports.
  EXPECT_GE(last, 100);
  EXPECT_LE(last, 107);

  // Another thread's exit ends the shared instance for everyone.
  std::thread([] { QRXMsg::exit(); }).join();
  EXPECT_EQ(0, QRXMsg::instanceExists());
}

TEST(SharedMessageInstanceConcurrent, renewalAndExitWhileOthersReport) {
  QRXMutex::setFixedThreadID();
  std::atomic<bool> stop{false};
  std::vector<std::thread> reporters;
  for (int t = 0; t < 4; ++t) {
    reporters.emplace_back([&stop] {
      // The results go unchecked because the instance may be gone between any two of these calls;
      // the test is that the calls get through.
      while (!stop.load()) {
        QRXMsg::exception(1, QRX_KERNEL, 150, "w");
        QRXMsg::getFullMessage(151, -2, "a");
        QRXMsg::incrementStatusProgress(0.01);
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(0, startShared());
    // This start meets the instance of the start before it, while the reporters are still using
    // it. Two exits follow, so that none is left after the last round.
    ASSERT_EQ(0, startShared());
    QRXMsg::exit();
    QRXMsg::exit();
  }
  stop = true;
  for (std::thread& th : reporters) th.join();
  EXPECT_EQ(0, QRXMsg::instanceExists());
}

}  // namespace
