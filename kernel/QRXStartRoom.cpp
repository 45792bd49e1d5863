#include "QRXStartRoom.h"

#include <unicode/uclean.h>

#include <cstdlib>

#include "QRXMsg.h"

namespace {

// Plain pointers: nothing to destroy when a thread ends.
thread_local void* tRoom = nullptr;
thread_local bool tWorking = false;

// The Unicode library's allocation functions. What it allocated before they
// were handed over is freed by them too: they are the C library's.
void* U_CALLCONV unicodeAllocate(const void*, size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr && QRXStartRoom::spend()) p = std::malloc(size);
  return p;
}
// A realloc that fails leaves the block as it was, so it is tried again with
// the same one (which the compiler cannot know).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
void* U_CALLCONV unicodeReallocate(const void*, void* mem, size_t size) {
  void* p = std::realloc(mem, size);
  if (p == nullptr && QRXStartRoom::spend()) p = std::realloc(mem, size);
  return p;
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
void U_CALLCONV unicodeFree(const void*, void* mem) { std::free(mem); }

bool handUnicodeAllocation() noexcept {
  UErrorCode err = U_ZERO_ERROR;
  u_setMemoryFunctions(nullptr, &unicodeAllocate, &unicodeReallocate, &unicodeFree, &err);
  return U_SUCCESS(err);
}

}  // namespace

QRXStartRoom::QRXStartRoom(size_t bytes) : mvOuter(tWorking) {
  static const bool handed = handUnicodeAllocation();
  (void)handed;
  if (mvOuter) return;
  tRoom = std::malloc(bytes);
  if (tRoom == nullptr) QRXMsg::newHandlerExtended();
  tWorking = true;
}

QRXStartRoom::~QRXStartRoom() {
  if (mvOuter) return;
  tWorking = false;
  std::free(tRoom);
  tRoom = nullptr;
}

bool QRXStartRoom::spend() noexcept {
  if (!tWorking || tRoom == nullptr) return false;
  std::free(tRoom);
  tRoom = nullptr;
  return true;
}
