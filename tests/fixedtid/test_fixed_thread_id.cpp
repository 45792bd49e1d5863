// The fixed thread id cannot be switched off: these tests run in their own
// process.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "QRXMutex.h"
#include "QRXString.h"

namespace {

TEST(FixedThreadIdConcurrent, everyThreadReports42ButLocksStillExclude) {
  // Read before setFixedThreadID, because afterwards getCurrentThreadID answers 42 and only
  // getOSThreadID still gives this value.
  const int32_t realId = QRXMutex::getCurrentThreadID();
  ASSERT_NE(realId, 42);
  QRXMutex::setFixedThreadID();
  EXPECT_EQ(QRXMutex::getCurrentThreadID(), 42);
  EXPECT_EQ(getUDFThreadID(), 42);
  EXPECT_EQ(QRXMutex::getOSThreadID(), realId);

  QRXMutexResource res;
  std::atomic<int> stage{0};
  // A plain int is enough: it is written before stage becomes 1 and read only after join.
  int32_t otherId = 0;
  {
    QRXMutex held(res);
    std::thread other([&] {
      otherId = QRXMutex::getCurrentThreadID();
      stage = 1;
      QRXMutex waits(res);  // must block until the first thread lets go
      stage = 2;
    });
    while (stage.load() != 1) std::this_thread::yield();
    // Stage 1 is set just before the lock is tried, so the pause lets the other thread reach it. A
    // lock that told owners apart by the id 42 would let it through to stage 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stage.load(), 1) << "a second thread got past a held lock";
    // Without this unlock, join would wait for a thread that is itself waiting for res.
    held.unlock();
    other.join();
  }
  EXPECT_EQ(otherId, 42);
  EXPECT_EQ(stage.load(), 2);
}

TEST(FixedThreadIdConcurrent, threadsShareOneDefaultConverter) {
  QRXMutex::setFixedThreadID();
  ASSERT_EQ(QRXString::setDefaultConverter(1252), 0);
  UConverter* mine = QRXString::getDefaultConverter();
  UConverter* theirs = nullptr;
  std::thread t([&] { theirs = QRXString::getDefaultConverter(); });
  t.join();
  EXPECT_EQ(mine, theirs);

  // Concurrent conversions through the shared converter stay correct.
  std::atomic<int> bad{0};
  std::thread workers[4];
  for (auto& w : workers) {
    w = std::thread([&] {
      for (int i = 0; i < 200; ++i) {
        QRXString s("\xE4pfel und Birnen");  // cp1252 a-umlaut
        // In code page 1252 the byte E4 is one character, so the length is 5 + 1 + 3 + 1 + 6 = 16;
        // words count from 1.
        if (s.ulength() != 16 || s.word(3) != "Birnen") ++bad;
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(bad.load(), 0);
  // Every thread shares this converter, so 1252 would otherwise stay in force for whatever runs
  // next in the process.
  ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0);
}

}  // namespace
