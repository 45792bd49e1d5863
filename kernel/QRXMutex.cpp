/*
 * Maps lock handles to recursive pthread mutexes, made on demand, and adds owner tracking on top.
 * A QRXMutex compares the calling thread with the owner noted in its QRXMutexResource; only if
 * they differ does it lock through the handle and note itself as owner. It writes the owner only
 * while holding the mutex, so a thread can find its own id there only if it holds the lock. The
 * global lock has no resource and relies on the mutex being recursive.
 */
#include "QRXMutex.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <new>

namespace {

// Recursive, because the lock layer is re-entrant for its owner thread.
pthread_mutex_t* newRecursiveMutex() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_t* m = new pthread_mutex_t;
  pthread_mutex_init(m, &attr);
  pthread_mutexattr_destroy(&attr);
  return m;
}

// The global handle and its statically allocated lock; never destroyed, so
// that exit-time users still find it.
pthread_mutex_t gGlobalMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
qrx_mtx_t gGlobalHandle = &gGlobalMutex;

pthread_mutex_t* mutexOf(qrx_mtx_t* handle) {
  if (handle == nullptr || handle == &gGlobalHandle) return &gGlobalMutex;
  // The acquire load pairs with the release store below: a thread that sees the pointer also sees
  // the initialized mutex, and needs no global lock.
  qrx_mtx_t current = __atomic_load_n(handle, __ATOMIC_ACQUIRE);
  if (current == nullptr) {
    // Released also when making the mutex runs out of memory, which would
    // otherwise leave every other thread waiting for good.
    struct GlobalLock {
      GlobalLock() { pthread_mutex_lock(&gGlobalMutex); }
      ~GlobalLock() { pthread_mutex_unlock(&gGlobalMutex); }
    } lock;
    // Read again under the global lock, since another thread may have made the mutex meanwhile;
    // otherwise two threads could lock different mutexes.
    current = *handle;
    if (current == nullptr) {
      current = newRecursiveMutex();
      __atomic_store_n(handle, current, __ATOMIC_RELEASE);
    }
  }
  return static_cast<pthread_mutex_t*>(current);
}

}  // namespace

int qrx_mtx_init(qrx_mtx_t* handle) {
  mutexOf(handle);
  return 0;
}

int qrx_mtx_lock(qrx_mtx_t* handle) { return pthread_mutex_lock(mutexOf(handle)) == 0 ? 0 : -2; }

int qrx_mtx_unlock(qrx_mtx_t* handle) {
  if (handle == nullptr || handle == &gGlobalHandle) {
    pthread_mutex_unlock(&gGlobalMutex);
    return 0;
  }
  // Does not use mutexOf, which would create a mutex just to unlock it.
  qrx_mtx_t current = __atomic_load_n(handle, __ATOMIC_ACQUIRE);
  if (current != nullptr) pthread_mutex_unlock(static_cast<pthread_mutex_t*>(current));
  return 0;
}

// The handle is read without a lock, so no other thread may still be using it.
int qrx_mtx_destroy(qrx_mtx_t* handle) {
  if (handle == nullptr || handle == &gGlobalHandle) return 0;
  qrx_mtx_t current = *handle;
  if (current != nullptr) {
    pthread_mutex_t* m = static_cast<pthread_mutex_t*>(current);
    pthread_mutex_destroy(m);
    delete m;
    *handle = nullptr;
  }
  return 0;
}

// --- QRXMutexResource ---------------------------------------------------------

// Without memory for the mutex now, it is made by the first lock.
QRXMutexResource::QRXMutexResource() : mvHandle(nullptr), mvOwner(-1), mvLasting(false) {
  try {
    qrx_mtx_init(&mvHandle);
  } catch (const std::bad_alloc&) {
  }
}

QRXMutexResource::QRXMutexResource(pthread_mutex_t* lasting) noexcept
    : mvHandle(lasting), mvOwner(-1), mvLasting(true) {}

QRXMutexResource::~QRXMutexResource() {
  if (!mvLasting) qrx_mtx_destroy(&mvHandle);
}

QRXMutexResource& QRXMutexResource::operator=(const QRXMutexResource& other) {
  if (this != &other) {
    mvHandle = other.mvHandle;
    mvOwner.store(other.mvOwner.load());
    mvLasting = other.mvLasting;
  }
  return *this;
}

// --- QRXMutex -----------------------------------------------------------------

std::atomic<int32_t> QRXMutex::cvFixedThreadID{0};

QRXMutex::QRXMutex() : mvResource(nullptr), mvHeld(0) { lock(); }

QRXMutex::QRXMutex(QRXMutexResource& res) : mvResource(&res), mvHeld(0) { lock(); }

QRXMutex::QRXMutex(QRXMutexResource& res, int lockNow) : mvResource(&res), mvHeld(0) {
  if (lockNow == 1) lock();
}

QRXMutex::~QRXMutex() { unlock(); }

short QRXMutex::lock() {
  if (mvHeld) return 0;
  if (mvResource != nullptr) {
    // The real id is needed here: with the fixed id 42 every thread would pass for the owner and
    // skip the lock.
    const int32_t self = getOSThreadID();
    // Re-entry by the owner: the outer QRXMutex keeps and releases the lock.
    if (mvResource->getThreadId() == self) return 0;
    if (qrx_mtx_lock(mvResource->getResource()) != 0) return -2;
    mvResource->setThreadId(self);
  } else {
    if (qrx_mtx_lock(nullptr) != 0) return -2;
  }
  mvHeld = 1;
  return 0;
}

short QRXMutex::unlock() {
  // Only the object that took the lock releases it. If an outer QRXMutex holds it, an inner one on
  // that thread has mvHeld 0, and its destructor changes nothing.
  if (!mvHeld) return 0;
  if (mvResource != nullptr) {
    // Cleared before unlocking; afterwards it could erase the id just stored by the next owner.
    mvResource->setThreadId(-1);
    qrx_mtx_unlock(mvResource->getResource());
  } else {
    qrx_mtx_unlock(nullptr);
  }
  mvHeld = 0;
  return 0;
}

int32_t QRXMutex::getOSThreadID() {
  static thread_local int32_t tid = static_cast<int32_t>(syscall(SYS_gettid));
  return tid;
}

int32_t QRXMutex::getCurrentThreadID() {
  return cvFixedThreadID.load(std::memory_order_relaxed) == 1 ? 42 : getOSThreadID();
}

void QRXMutex::setFixedThreadID() { cvFixedThreadID.store(1); }

extern "C" int32_t getUDFThreadID() { return QRXMutex::getCurrentThreadID(); }

// --- QRXTimer -----------------------------------------------------------------

double QRXTimer::getSystemTime() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // Integer division drops the part below a millisecond: 123999999 ns counts as 0.123 s.
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec / 1000000) * 0.001;
}
