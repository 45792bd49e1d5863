// The allocation-failure injector (qrx_alloc_fail.h). The allocator's entry
// points forward to the next definition (the C library's, or the
// sanitizer's in an instrumented build), found with dlsym; while dlsym itself
// allocates, a small static arena serves it.
#include "qrx_alloc_fail.h"

#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#define QRX_AF_API __attribute__((visibility("default")))

namespace {

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);
using MemalignFn = void* (*)(size_t, size_t);
using UsableFn = size_t (*)(void*);
using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);

struct Real {
  MallocFn malloc;
  CallocFn calloc;
  ReallocFn realloc;
  FreeFn free;
  MemalignFn memalign;
  UsableFn usable;
  MmapFn mmap;
};
Real gReal;
std::atomic<int> gResolve{0};  // 0 not yet, 1 under way, 2 done

constexpr size_t kArenaSize = 1 << 20;
constexpr size_t kHeader = 16;
alignas(64) char gArena[kArenaSize];
std::atomic<size_t> gArenaUsed{0};

std::atomic<bool> gArmed{false};
std::atomic<int64_t> gCount{0};
std::atomic<int64_t> gNth{0};
std::atomic<int> gFired{0};
std::atomic<bool> gMapsOnly{false};  // qrxAllocFailArmMaps
bool gShowStack = false;  // QRX_ALLOCFAIL_STACK: where the failed allocation was

// QRX_ALLOCFAIL_WITHIN=LIB:HOST. Only the thread that armed counts, and only
// allocations made for LIB's code: walking the stack outward, a frame of LIB
// comes before any frame of HOST (the host's own allocations, also those it
// makes for LIB's calls into it, are left alone: it is not under test).
constexpr size_t kNameSize = 128;
char gWithin[kNameSize];
char gHost[kNameSize];
std::atomic<bool> gFiltered{false};
std::atomic<pthread_t> gThread{};
// The walk's own allocations pass.
__attribute__((tls_model("initial-exec"))) thread_local bool tWalking = false;

bool endsWith(const char* path, const char* name) {
  const size_t p = std::strlen(path), n = std::strlen(name);
  return n > 0 && p >= n && std::strcmp(path + p - n, name) == 0 && (p == n || path[p - n - 1] == '/');
}

// Walks outward until a frame of LIB or of HOST decides (most of the host's
// allocations are decided a few frames in).
struct Walk {
  int decided = 0;  // 1 LIB's, -1 not
};
_Unwind_Reason_Code walkStep(struct _Unwind_Context* context, void* arg) {
  Walk& walk = *static_cast<Walk*>(arg);
  // The loader's object lookup, not dladdr: that searches the symbols too.
  dl_find_object found;
  void* pc = reinterpret_cast<void*>(_Unwind_GetIP(context));
  if (pc != nullptr && _dl_find_object(pc, &found) == 0 && found.dlfo_link_map != nullptr) {
    const char* name = found.dlfo_link_map->l_name;
    if (endsWith(name, gWithin)) walk.decided = 1;
    else if (endsWith(name, gHost)) walk.decided = -1;
  }
  return walk.decided != 0 ? _URC_END_OF_STACK : _URC_NO_REASON;
}

// True when the current allocation is one the filter counts.
bool counted() {
  if (!gFiltered.load(std::memory_order_relaxed)) return true;
  if (tWalking || !pthread_equal(pthread_self(), gThread.load(std::memory_order_relaxed))) return false;
  tWalking = true;
  Walk walk;
  _Unwind_Backtrace(walkStep, &walk);
  tWalking = false;
  return walk.decided == 1;
}

// Never freed: only dlsym's few allocations come here.
void* arenaAlloc(size_t n, size_t align) {
  if (align < kHeader) align = kHeader;
  size_t at = gArenaUsed.load(std::memory_order_relaxed);
  for (;;) {
    const size_t start = (at + kHeader + align - 1) / align * align;
    const size_t end = start + n;
    if (end > kArenaSize) return nullptr;
    if (gArenaUsed.compare_exchange_weak(at, end, std::memory_order_relaxed)) {
      std::memcpy(gArena + start - kHeader, &n, sizeof n);
      return gArena + start;
    }
  }
}
bool inArena(const void* p) {
  const char* c = static_cast<const char*>(p);
  return c >= gArena && c < gArena + kArenaSize;
}
size_t arenaSize(const void* p) {
  size_t n;
  std::memcpy(&n, static_cast<const char*>(p) - kHeader, sizeof n);
  return n;
}

// False while the next definitions are being looked up.
bool resolved() {
  if (gResolve.load(std::memory_order_acquire) == 2) return true;
  int expected = 0;
  if (!gResolve.compare_exchange_strong(expected, 1)) return gResolve.load() == 2;
  gReal.malloc = reinterpret_cast<MallocFn>(dlsym(RTLD_NEXT, "malloc"));
  gReal.calloc = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
  gReal.realloc = reinterpret_cast<ReallocFn>(dlsym(RTLD_NEXT, "realloc"));
  gReal.free = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
  gReal.memalign = reinterpret_cast<MemalignFn>(dlsym(RTLD_NEXT, "memalign"));
  gReal.usable = reinterpret_cast<UsableFn>(dlsym(RTLD_NEXT, "malloc_usable_size"));
  gReal.mmap = reinterpret_cast<MmapFn>(dlsym(RTLD_NEXT, "mmap"));
  gResolve.store(2, std::memory_order_release);
  return true;
}

// True for the one allocation that is to fail; map is true for an
// anonymous mapping.
inline bool injected(bool map = false) {
  if (!gArmed.load(std::memory_order_relaxed) || (!map && gMapsOnly.load(std::memory_order_relaxed)) ||
      !counted())
    return false;
  const int64_t n = gCount.fetch_add(1, std::memory_order_relaxed) + 1;
  if (n != gNth.load(std::memory_order_relaxed)) return false;
  gFired.store(1, std::memory_order_relaxed);
  if (gShowStack) {
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
  }
  return true;
}

void* allocate(size_t n) {
  if (injected()) {
    errno = ENOMEM;
    return nullptr;
  }
  if (!resolved()) return arenaAlloc(n, kHeader);
  return gReal.malloc(n);
}

void* allocateAligned(size_t align, size_t n) {
  if (injected()) {
    errno = ENOMEM;
    return nullptr;
  }
  if (!resolved()) return arenaAlloc(n, align);
  return gReal.memalign(align, n);
}

void release(void* p) {
  if (p == nullptr || inArena(p)) return;
  if (resolved()) gReal.free(p);
}

// The loop of the standard operator new: the new-handler may free memory
// and ask for another try, or throw.
void* newLoop(size_t n, size_t align) {
  if (n == 0) n = 1;
  for (;;) {
    void* p = align > 0 ? allocateAligned(align, n) : allocate(n);
    if (p != nullptr) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* newNoThrow(size_t n, size_t align) noexcept {
  try {
    return newLoop(n, align);
  } catch (...) {
    return nullptr;
  }
}

// An exception that ends the process shows where it was thrown from (a
// PostgreSQL backend writes it to the server's log).
[[noreturn]] void terminateWithStack() {
  void* frames[64];
  const int n = backtrace(frames, 64);
  static const char kHead[] = "qrxallocfail: terminate called from\n";
  if (write(2, kHead, sizeof kHead - 1) < 0) {
  }
  backtrace_symbols_fd(frames, n, 2);
  std::abort();
}

void armFromEnvironment() __attribute__((constructor));
void armFromEnvironment() {
  void* warm[2];
  backtrace(warm, 2);  // loads what backtrace needs now
  std::set_terminate(terminateWithStack);
  gShowStack = std::getenv("QRX_ALLOCFAIL_STACK") != nullptr;
  const char* within = std::getenv("QRX_ALLOCFAIL_WITHIN");
  const char* colon = within != nullptr ? std::strchr(within, ':') : nullptr;
  if (colon != nullptr && colon - within < static_cast<long>(kNameSize) &&
      std::strlen(colon + 1) < kNameSize) {
    // Armed by the program, on its thread (qrxAllocFailArmThread).
    std::memcpy(gWithin, within, static_cast<size_t>(colon - within));
    std::strcpy(gHost, colon + 1);
    return;
  }
  const char* nth = std::getenv("QRX_ALLOCFAIL_NTH");
  if (nth != nullptr && *nth != '\0') qrxAllocFailArm(std::strtoll(nth, nullptr, 10));
}

// Written with plain system calls: the process may be short of memory.
void reportAtExit() __attribute__((destructor));
void reportAtExit() {
  const char* path = std::getenv("QRX_ALLOCFAIL_REPORT");
  const int fired = qrxAllocFailFired();
  const long long count = static_cast<long long>(qrxAllocFailDisarm());
  if (path == nullptr || *path == '\0') return;
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%lld %d\n", count, fired);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, line, static_cast<size_t>(n)) < 0) {
  }
  close(fd);
}

}  // namespace

extern "C" {

QRX_AF_API void qrxAllocFailArm(int64_t nth) {
  gArmed.store(false);
  gFiltered.store(false);
  gMapsOnly.store(false);
  gCount.store(0);
  gFired.store(0);
  gNth.store(nth > 0 ? nth : 0);
  gArmed.store(true);
}

QRX_AF_API void qrxAllocFailArmThread(void) {
  if (gWithin[0] == '\0') return;
  const char* nth = std::getenv("QRX_ALLOCFAIL_NTH");
  qrxAllocFailArm(nth != nullptr ? std::strtoll(nth, nullptr, 10) : 0);
  gArmed.store(false);
  gThread.store(pthread_self());
  gFiltered.store(true);
  gArmed.store(true);
}

QRX_AF_API void qrxAllocFailArmMaps(int64_t nth) {
  qrxAllocFailArm(nth);
  gArmed.store(false);
  gMapsOnly.store(true);
  gArmed.store(true);
}

QRX_AF_API int64_t qrxAllocFailDisarm(void) {
  gArmed.store(false);
  return gCount.load();
}

QRX_AF_API int qrxAllocFailFired(void) { return gFired.load(); }

QRX_AF_API void* malloc(size_t n) { return allocate(n); }

QRX_AF_API void free(void* p) { release(p); }

QRX_AF_API void* calloc(size_t count, size_t size) {
  size_t n;
  if (__builtin_mul_overflow(count, size, &n)) {
    errno = ENOMEM;
    return nullptr;
  }
  if (injected()) {
    errno = ENOMEM;
    return nullptr;
  }
  if (!resolved()) return arenaAlloc(n, kHeader);  // static storage is zeroed
  return gReal.calloc(count, size);
}

QRX_AF_API void* realloc(void* p, size_t n) {
  if (p == nullptr) return allocate(n);
  if (inArena(p)) {
    void* q = allocate(n);
    if (q != nullptr) std::memcpy(q, p, arenaSize(p) < n ? arenaSize(p) : n);
    return q;
  }
  if (n > 0 && injected()) {
    errno = ENOMEM;
    return nullptr;
  }
  resolved();
  return gReal.realloc(p, n);
}

QRX_AF_API void* memalign(size_t align, size_t n) { return allocateAligned(align, n); }

QRX_AF_API void* aligned_alloc(size_t align, size_t n) { return allocateAligned(align, n); }

QRX_AF_API int posix_memalign(void** out, size_t align, size_t n) {
  if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
  void* p = allocateAligned(align, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

QRX_AF_API void* valloc(size_t n) { return allocateAligned(static_cast<size_t>(getpagesize()), n); }

QRX_AF_API void* pvalloc(size_t n) {
  const size_t page = static_cast<size_t>(getpagesize());
  return allocateAligned(page, (n + page - 1) / page * page);
}

// Anonymous mappings are memory as the heap's is; a mapping of a file is not
// counted.
QRX_AF_API void* mmap(void* at, size_t n, int protection, int flags, int fd, off_t offset) {
  if ((flags & MAP_ANONYMOUS) != 0 && injected(true)) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  if (gResolve.load(std::memory_order_acquire) != 2 && !resolved())
    return reinterpret_cast<void*>(syscall(SYS_mmap, at, n, protection, flags, fd, offset));
  return gReal.mmap(at, n, protection, flags, fd, offset);
}

QRX_AF_API void* mmap64(void* at, size_t n, int protection, int flags, int fd, off_t offset) {
  return mmap(at, n, protection, flags, fd, offset);
}

QRX_AF_API size_t malloc_usable_size(void* p) {
  if (p == nullptr) return 0;
  if (inArena(p)) return arenaSize(p);
  resolved();
  return gReal.usable(p);
}

}  // extern "C"

QRX_AF_API void* operator new(size_t n) { return newLoop(n, 0); }
QRX_AF_API void* operator new[](size_t n) { return newLoop(n, 0); }
QRX_AF_API void* operator new(size_t n, const std::nothrow_t&) noexcept { return newNoThrow(n, 0); }
QRX_AF_API void* operator new[](size_t n, const std::nothrow_t&) noexcept { return newNoThrow(n, 0); }
QRX_AF_API void* operator new(size_t n, std::align_val_t a) {
  return newLoop(n, static_cast<size_t>(a));
}
QRX_AF_API void* operator new[](size_t n, std::align_val_t a) {
  return newLoop(n, static_cast<size_t>(a));
}
QRX_AF_API void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return newNoThrow(n, static_cast<size_t>(a));
}
QRX_AF_API void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return newNoThrow(n, static_cast<size_t>(a));
}
QRX_AF_API void operator delete(void* p) noexcept { release(p); }
QRX_AF_API void operator delete[](void* p) noexcept { release(p); }
QRX_AF_API void operator delete(void* p, size_t) noexcept { release(p); }
QRX_AF_API void operator delete[](void* p, size_t) noexcept { release(p); }
QRX_AF_API void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
QRX_AF_API void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
QRX_AF_API void operator delete(void* p, std::align_val_t) noexcept { release(p); }
QRX_AF_API void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
QRX_AF_API void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
QRX_AF_API void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
QRX_AF_API void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release(p);
}
QRX_AF_API void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release(p);
}
