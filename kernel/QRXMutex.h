// Locks, thread ids and a wall-clock timer.
//
// Three layers: lock handles created on first use (qrx_mtx_*), a named
// resource that records the thread owning it (QRXMutexResource), and a scoped
// lock over such a resource that does nothing when the calling thread already
// owns it (QRXMutex). Every process-wide state of the system is guarded this
// way. The thread id doubles as the key of per-thread state; a process-wide
// switch (setFixedThreadID) makes every thread report id 42 so that they share
// that state, while lock ownership keeps using the real OS thread id.
//
// Thread safety: all functions may be called from any thread. A QRXMutex
// object itself belongs to the thread that created it.
#ifndef QRX_MUTEX_H
#define QRX_MUTEX_H

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "qrxexport.h"

// A lock handle: null until its lock is created. A null handle pointer
// means the process's global handle.
typedef void* qrx_mtx_t;

QRX_EXPORT int qrx_mtx_init(qrx_mtx_t* handle);
QRX_EXPORT int qrx_mtx_lock(qrx_mtx_t* handle);
QRX_EXPORT int qrx_mtx_unlock(qrx_mtx_t* handle);
QRX_EXPORT int qrx_mtx_destroy(qrx_mtx_t* handle);

class QRX_EXPORT QRXMutexResource {
 public:
  QRXMutexResource();
  // Over a mutex in static storage that lasts as long as the process: made
  // and taken without the heap, and left alone by the destructor.
  explicit QRXMutexResource(pthread_mutex_t* lasting) noexcept;
  ~QRXMutexResource();
  QRXMutexResource(const QRXMutexResource&) = delete;
  // Copies handle and owner, as the lock layer expects of a plain resource.
  QRXMutexResource& operator=(const QRXMutexResource& other);

  qrx_mtx_t* getResource() { return &mvHandle; }
  int32_t getThreadId() const { return mvOwner.load(std::memory_order_acquire); }
  void setThreadId(int32_t tid) { mvOwner.store(tid, std::memory_order_release); }

 private:
  qrx_mtx_t mvHandle;
  std::atomic<int32_t> mvOwner;  // -1 while no QRXMutex holds it
  bool mvLasting;                // the handle is a lasting mutex
};

// The lock of process-wide state that exit actions (its own or another
// library's) or the library's loading reach: in static storage, never
// destroyed, and neither made nor taken with the heap, so that memory
// running out there cannot fail it. One lock per Tag, in the library that
// instantiates it.
template <class Tag>
QRXMutexResource& qrxLastingMutexResource() noexcept {
  static pthread_mutex_t mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
  alignas(QRXMutexResource) static unsigned char storage[sizeof(QRXMutexResource)];
  static QRXMutexResource* resource = new (storage) QRXMutexResource(&mutex);
  return *resource;
}

class QRX_EXPORT QRXMutex {
 public:
  QRXMutex();                                 // global lock, taken at once
  explicit QRXMutex(QRXMutexResource& res);   // taken at once
  QRXMutex(QRXMutexResource& res, int lockNow);
  ~QRXMutex();
  QRXMutex(const QRXMutex&) = delete;
  QRXMutex& operator=(const QRXMutex&) = delete;

  // 0, or -2 when taking the lock failed.
  short lock();
  short unlock();

  // 42 for every thread once setFixedThreadID was called, else the OS id.
  static int32_t getCurrentThreadID();
  // The operating system's id of the calling thread, whatever the switch.
  static int32_t getOSThreadID();
  // Irreversible: from now on every thread reports id 42.
  static void setFixedThreadID();

  static std::atomic<int32_t> cvFixedThreadID;

 private:
  QRXMutexResource* mvResource;  // null: the global lock
  int mvHeld;
};

extern "C" QRX_EXPORT int32_t getUDFThreadID();

// Wall-clock timer with millisecond resolution.
class QRX_EXPORT QRXTimer {
 public:
  QRXTimer() : mvStart(getSystemTime()) {}
  void reset() { mvStart = getSystemTime(); }
  double getElapsedTime() const { return getSystemTime() - mvStart; }
  // Seconds since 1 January 1970, in steps of a millisecond.
  static double getSystemTime();

 private:
  double mvStart;
};

#endif
