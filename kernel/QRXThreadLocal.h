// QRXThreadLocal<T, Tag>: an object of each thread, made on its first use
// and destroyed when the thread ends.
//
// A thread_local of a class type has the C library register its destructor
// when a thread first touches it, and the C library ends the process when it
// cannot allocate for that registration. Here the thread keeps only a
// pointer; the object is made with new (out of memory throws as any
// allocation does, and the next use tries again) and a thread-specific key
// destroys it. Tag tells apart two uses of the same type.
//
// Thread safety: each thread reaches its own object only.
#ifndef QRX_THREAD_LOCAL_H
#define QRX_THREAD_LOCAL_H

#include <pthread.h>

#include <memory>
#include <new>

template <class T, class Tag = T>
class QRXThreadLocal {
 public:
  static T& get() {
    T* mine = cvMine;
    return mine != nullptr ? *mine : make();
  }

 private:
  static T& make() {
    static const pthread_key_t key = makeKey();
    std::unique_ptr<T> made(new T());
    if (pthread_setspecific(key, made.get()) != 0) throw std::bad_alloc();
    cvMine = made.release();
    return *cvMine;
  }
  static pthread_key_t makeKey() {
    pthread_key_t key;
    if (pthread_key_create(&key, [](void* p) { delete static_cast<T*>(p); }) != 0)
      throw std::bad_alloc();
    return key;
  }

  static thread_local T* cvMine;
};

template <class T, class Tag>
thread_local T* QRXThreadLocal<T, Tag>::cvMine = nullptr;

#endif
