#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "QRXMutex.h"

namespace {

// True when another thread can take the resource right now.
bool freeForOthers(QRXMutexResource& res) {
  std::atomic<bool> got{false};
  std::thread t([&] {
    if (qrx_mtx_lock(res.getResource()) == 0) {
      // a recursive lock: only succeeds at once when nobody holds it
      got = true;
      qrx_mtx_unlock(res.getResource());
    }
  });
  // Give the probe a moment; a held lock keeps it waiting.
  for (int i = 0; i < 50 && !got; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const bool result = got;
  if (!result) {
    // Let the probe finish after we release; the caller releases shortly.
    t.detach();
  } else {
    t.join();
  }
  return result;
}

TEST(Mutex, nestedLocksReleaseAtTheOuterEnd) {
  QRXMutexResource res;
  {
    QRXMutex outer(res);
    EXPECT_EQ(res.getThreadId(), QRXMutex::getOSThreadID());
    {
      QRXMutex inner(res);  // re-entry by the owner takes nothing
      EXPECT_EQ(res.getThreadId(), QRXMutex::getOSThreadID());
    }
    EXPECT_EQ(res.getThreadId(), QRXMutex::getOSThreadID()) << "inner lock released the resource";
  }
  EXPECT_EQ(res.getThreadId(), -1);
  EXPECT_TRUE(freeForOthers(res));
}

TEST(MutexConcurrent, deferredLockTakesOnceAndBlocksOthers) {
  QRXMutexResource res;
  std::atomic<int> stage{0};
  QRXMutex m(res, 0);
  EXPECT_EQ(res.getThreadId(), -1);
  EXPECT_EQ(m.lock(), 0);
  EXPECT_EQ(m.lock(), 0);
  std::thread other([&] {
    stage = 1;
    QRXMutex waits(res);
    stage = 2;
  });
  while (stage.load() != 1) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(stage.load(), 1);
  EXPECT_EQ(m.unlock(), 0);  // one unlock frees it: it was held once
  other.join();
  EXPECT_EQ(stage.load(), 2);
  EXPECT_EQ(m.unlock(), 0);
}

TEST(Mutex, handlesAreCreatedOnFirstUse) {
  qrx_mtx_t h = nullptr;
  EXPECT_EQ(qrx_mtx_lock(&h), 0);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(qrx_mtx_unlock(&h), 0);
  EXPECT_EQ(qrx_mtx_destroy(&h), 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(qrx_mtx_unlock(&h), 0);  // nothing to leave
  { QRXMutex global; }
  EXPECT_EQ(qrx_mtx_lock(nullptr), 0);
  EXPECT_EQ(qrx_mtx_unlock(nullptr), 0);
}

TEST(MutexConcurrent, threadIdsAreRealAndDistinct) {
  const int32_t mine = QRXMutex::getCurrentThreadID();
  int32_t theirs = mine;
  std::thread t([&] { theirs = QRXMutex::getCurrentThreadID(); });
  t.join();
  EXPECT_GT(mine, 0);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(getUDFThreadID(), mine);
}

TEST(Timer, measuresElapsedWallClock) {
  QRXTimer t;
  t.reset();
  EXPECT_LT(t.getElapsedTime(), 0.05);
  EXPECT_GE(t.getElapsedTime(), 0.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(t.getElapsedTime(), 0.015);
  EXPECT_GT(QRXTimer::getSystemTime(), 1.7e9);
}

}  // namespace
