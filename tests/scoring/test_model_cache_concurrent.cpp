// Many threads opening, scoring and releasing models through one small
// cache: run by CI under ThreadSanitizer too.
#include <thread>
#include <vector>

#include "scoring_test_support.h"

TEST_F(ScoringTest, ModelCacheConcurrentOpenScoreClose) {
  te.env.set("QRX_MX_MAX_OPEN_MODELS", "2");
  const int kThreads = 8;
  const int kCycles = 10000;
  const int kModels = 5;
  FakeKernel::scored = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kCycles / kThreads; ++i) {
        const int id = (t + i) % kModels;
        const auto header = makeHeader(id);
        QRXModelCache* cache = QRXModelCache::getModelCache();
        QRXOpenedModel* model = cache->reserveOpenedModel(header.data());
        if (model == nullptr) {
          FakeModel stored(4, id);
          short status = 0;
          model = new QRXOpenedModel(status, QRX_MF_ANY, stored, nullptr);
          if (status < 0) {
            delete model;
            continue;
          }
          model->incrementUseCount();
          cache->addCacheElement(model, "m", "", "", 0, 1);  // a refused copy serves this use only
        }
        model->lock();
        model->scoreRecord(nullptr);
        model->unlock();
        model->decrementUseCount();
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(kCycles, FakeKernel::scored.load());
  int32_t n = 0;
  delete[] QRXModelCache::getModelCache()->getCacheIds(n, 0);
  EXPECT_LE(n, 2);
  QRXModelCache::destroyModelCache();
  EXPECT_EQ(0, FakeKernel::alive.load()) << "every model is freed at the end";
}

// The scoring lock is re-entrant for its owner, ignores an unlock by a
// thread that does not hold it, and excludes the others: a count kept under
// it by many threads loses no step.
TEST_F(ScoringTest, ScoringLockConcurrentReentersAndExcludes) {
  QRXOpenedModel* model = open(4, 1);
  const int kThreads = 8;
  const int kRounds = 2000;
  int inside = 0;  // guarded by the scoring lock
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([model, &inside] {
      for (int i = 0; i < kRounds; ++i) {
        model->unlock();  // not held by this thread: nothing happens
        model->lock();
        model->lock();
        ++inside;
        model->unlock();
        ++inside;  // still held once
        model->unlock();
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(2 * kThreads * kRounds, inside);
  delete model;  // neither used nor cached: its creator's
}
