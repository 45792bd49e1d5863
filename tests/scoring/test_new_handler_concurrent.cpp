// Guards taken and dropped on many threads at once while other threads
// allocate: run by CI under ThreadSanitizer too.
#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "QRXNewHandler.h"
#include "scoring_test_support.h"

namespace {

// Never called: it only marks the handler that was there before the guards.
void nhcHostHandler() {}

}  // namespace

TEST(NewHandlerConcurrent, guardsOnManyThreadsNeverRestoreEachOthersHandler) {
  std::new_handler before = std::set_new_handler(&nhcHostHandler);
  const int kGuardThreads = 6;
  const int kAllocThreads = 2;
  const int kCycles = 20000;
  std::atomic<bool> holderReady{false};
  std::atomic<bool> cyclersDone{false};
  std::atomic<int> wrongInGuard{0};
  std::atomic<int> wrongOutside{0};
  std::atomic<int> wrongForHolder{0};

  // One guard lives through all the others' cycles: no one may restore
  // the host's handler under it.
  std::thread holder([&] {
    QRXNewHandler guard;
    holderReady = true;
    while (!cyclersDone) {
      if (std::get_new_handler() != &QRXNewHandler::baseNewHandler) ++wrongForHolder;
      std::this_thread::yield();
    }
  });
  while (!holderReady) std::this_thread::yield();

  std::vector<std::thread> threads;
  for (int t = 0; t < kGuardThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCycles; ++i) {
        QRXNewHandler guard;
        if (std::get_new_handler() != &QRXNewHandler::baseNewHandler) ++wrongInGuard;
        std::unique_ptr<char[]> block(new char[16 + i % 64]);
        block[0] = 'x';
        std::this_thread::yield();
        if (std::get_new_handler() != &QRXNewHandler::baseNewHandler) ++wrongInGuard;
      }
    });
  }
  for (int t = 0; t < kAllocThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCycles; ++i) {
        std::vector<int> v(static_cast<size_t>(1 + i % 32));
        v.back() = i;
        std::new_handler h = std::get_new_handler();
        if (h != &QRXNewHandler::baseNewHandler && h != &nhcHostHandler) ++wrongOutside;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(&QRXNewHandler::baseNewHandler, std::get_new_handler()) << "the holder's guard still lives";
  cyclersDone = true;
  holder.join();

  EXPECT_EQ(0, wrongInGuard.load());
  EXPECT_EQ(0, wrongForHolder.load());
  EXPECT_EQ(0, wrongOutside.load());
  EXPECT_EQ(&nhcHostHandler, std::get_new_handler()) << "the last guard puts back the host's handler";

  // Without a long holder the count falls to 0 and rises again many times.
  threads.clear();
  for (int t = 0; t < kGuardThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCycles; ++i) {
        QRXNewHandler guard;
        if (std::get_new_handler() != &QRXNewHandler::baseNewHandler) ++wrongInGuard;
        // Let the others' guards begin and end inside this one.
        std::this_thread::yield();
        if (std::get_new_handler() != &QRXNewHandler::baseNewHandler) ++wrongInGuard;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(0, wrongInGuard.load());
  EXPECT_EQ(&nhcHostHandler, std::get_new_handler());
  std::set_new_handler(before);
}
