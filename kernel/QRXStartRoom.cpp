#include "QRXStartRoom.h"

#include <unicode/uclean.h>

#include <atomic>
#include <cstdlib>

#include "QRXMsg.h"

namespace {

constexpr size_t kRoom = 512 * 1024;  // the XML library's start takes about 380 KB
std::atomic<void*> gRoom{nullptr};
std::atomic<bool> gStarting{false};
std::new_handler gOuterNewHandler = nullptr;

// Never destroyed: a start made by another library's exit action still
// finds it.
QRXMutexResource& startMutexResource() {
  static QRXMutexResource* resource = new QRXMutexResource;
  return *resource;
}

void startNewHandler() {
  if (QRXStartRoom::spend()) return;  // operator new tries again
  if (gOuterNewHandler != nullptr) gOuterNewHandler();
  throw std::bad_alloc();
}

// The Unicode library's allocation functions. What it allocated before they
// were handed over is freed by them too: they are the C library's.
void* U_CALLCONV unicodeAllocate(const void*, size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr && QRXStartRoom::spend()) p = std::malloc(size);
  return p;
}
void* U_CALLCONV unicodeReallocate(const void*, void* mem, size_t size) {
  void* p = std::realloc(mem, size);  // a failed one leaves mem as it was
  if (p == nullptr && QRXStartRoom::spend()) p = std::realloc(mem, size);
  return p;
}
void U_CALLCONV unicodeFree(const void*, void* mem) { std::free(mem); }

bool handUnicodeAllocation() noexcept {
  UErrorCode err = U_ZERO_ERROR;
  u_setMemoryFunctions(nullptr, &unicodeAllocate, &unicodeReallocate, &unicodeFree, &err);
  return U_SUCCESS(err);
}

}  // namespace

QRXStartRoom::QRXStartRoom() : mvLock(startMutexResource()), mvOuterNewHandler(nullptr) {
  static const bool handed = handUnicodeAllocation();
  (void)handed;
  gRoom.store(std::malloc(kRoom));
  if (gRoom.load() == nullptr) QRXMsg::newHandlerExtended();
  mvOuterNewHandler = std::set_new_handler(&startNewHandler);
  gOuterNewHandler = mvOuterNewHandler;
  gStarting.store(true);
}

QRXStartRoom::~QRXStartRoom() {
  gStarting.store(false);
  std::set_new_handler(mvOuterNewHandler);
  std::free(gRoom.exchange(nullptr));
}

bool QRXStartRoom::spend() noexcept {
  if (!gStarting.load(std::memory_order_relaxed)) return false;
  void* room = gRoom.exchange(nullptr);
  std::free(room);
  return room != nullptr;
}
