// An allocation-failure injector for tests: once armed, the nth allocation
// (malloc, calloc, realloc, the aligned forms, operator new, an anonymous
// mmap) from the arming point fails as if memory were exhausted; every other
// allocation succeeds.
// Armed with nth 0 it only counts, which gives the number of points a sweep
// over the same work has to try.
//
// It replaces the allocator's entry points, so it is either preloaded
// (LD_PRELOAD=libqrxallocfail.so, armed by the environment or through these
// functions found with dlsym) or linked into a test executable
// (qrxallocfail_linked). Environment, read when the library starts:
//   QRX_ALLOCFAIL_NTH=N     arm at start: the Nth allocation fails (0: count)
//   QRX_ALLOCFAIL_REPORT=F  at exit, write "COUNT FIRED" to the file F
//   QRX_ALLOCFAIL_STACK=1   the failed allocation writes its stack to
//                           standard error
//   QRX_ALLOCFAIL_WITHIN=LIB:HOST
//                           not armed at start: qrxAllocFailArmThread arms
//                           with QRX_ALLOCFAIL_NTH for the calling thread
//                           and LIB's own allocations only, as a library
//                           under test in a host that is not (a Java
//                           virtual machine) needs
//
// Thread safety: the counter is shared by every thread of the process (but
// for qrxAllocFailArmThread's filter).
#ifndef QRX_ALLOC_FAIL_H
#define QRX_ALLOC_FAIL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// nth >= 1: the nth allocation from now fails; 0: allocations are counted.
void qrxAllocFailArm(int64_t nth);
// As qrxAllocFailArm, counting anonymous mappings only.
void qrxAllocFailArmMaps(int64_t nth);
// With QRX_ALLOCFAIL_WITHIN: arms for this thread and LIB (see above);
// otherwise nothing.
void qrxAllocFailArmThread(void);
// Stops counting and failing; returns the allocations counted since arming.
int64_t qrxAllocFailDisarm(void);
// 1 when the armed allocation has failed since the last arming.
int qrxAllocFailFired(void);

#ifdef __cplusplus
}

#include <new>

// Runs work with its nth allocation from now failing, catching the
// std::bad_alloc it lets out; whether that allocation was made (and failed).
template <class Work>
bool qrxAllocFailRun(int64_t nth, Work&& work) {
  qrxAllocFailArm(nth);
  try {
    work();
  } catch (const std::bad_alloc&) {
  }
  const bool fired = qrxAllocFailFired() != 0;
  qrxAllocFailDisarm();
  return fired;
}

// Runs work with its first, second, ... allocation failing until a run
// reaches no armed allocation (it ran whole); how many runs failed one.
template <class Work>
int64_t qrxAllocFailEachInTurn(Work&& work) {
  int64_t failures = 0;
  while (qrxAllocFailRun(failures + 1, work)) ++failures;
  return failures;
}
#endif

#endif
