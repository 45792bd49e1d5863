// QRXKeptBlocks: blocks of one size kept for the process's next user
// instead of going back to the C library, whose large blocks cost more to
// get again than the work they serve. Any thread takes and gives back a
// block without a lock; closed at exit, it keeps nothing more.
#ifndef QRX_KEPT_BLOCKS_H
#define QRX_KEPT_BLOCKS_H

#include <atomic>
#include <cstddef>

template <size_t N>
class QRXKeptBlocks {
 public:
  // A kept block, or null when none is kept.
  void* take() {
    for (std::atomic<void*>& kept : mvKept) {
      if (kept.load(std::memory_order_relaxed) == nullptr) continue;
      if (void* block = kept.exchange(nullptr, std::memory_order_acquire)) return block;
    }
    return nullptr;
  }
  // True when block is kept; false (the caller frees it) when every place
  // is taken or the blocks are closed.
  bool keep(void* block) {
    if (mvClosed.load(std::memory_order_relaxed)) return false;
    for (std::atomic<void*>& kept : mvKept) {
      void* empty = nullptr;
      if (kept.compare_exchange_strong(empty, block, std::memory_order_release, std::memory_order_relaxed))
        return true;
    }
    return false;
  }
  // Keeps nothing from now on and hands each kept block to release.
  template <class Release>
  void close(Release release) {
    mvClosed.store(true);
    for (std::atomic<void*>& kept : mvKept) {
      if (void* block = kept.exchange(nullptr)) release(block);
    }
  }

 private:
  std::atomic<void*> mvKept[N] = {};
  std::atomic<bool> mvClosed{false};
};

#endif
