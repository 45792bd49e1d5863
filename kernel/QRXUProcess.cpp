/*
 * Keeps a fixed array of callbacks per signal number, which one shared handler runs before raising
 * the signal again, and passes exit routines to std::atexit. Registrations for signals meet in
 * addToChain, which takes the lock; ownHandler reads the chain without it, because the interrupted
 * thread might be holding it. What orders the two is count, stored with release after the slot is
 * filled and loaded with acquire.
 */
#include "QRXUProcess.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "QRXMutex.h"

namespace {

const short kFailed = -2;

// One signal's chain. Each slot holds either a handler taking the signal or
// a routine without argument.
struct SignalChain {
  struct sigaction previous;
  volatile sig_atomic_t installed;
  volatile sig_atomic_t inHandler;
  QRXUProcess::SignalHandler handlers[QRXUProcess::cvMaxHandlers];
  QRXUProcess::Routine routines[QRXUProcess::cvMaxHandlers];
  std::atomic<int> count;
};

// Zero-initialised static storage: usable in signal context without any
// construction having run.
SignalChain gChains[QRXUProcess::cvMaxSignal + 1];

static_assert(std::atomic<int>::is_always_lock_free, "chain counts are read in signal context");

QRXMutexResource& chainLock() {
  // Allocated on first use and never deleted, so the lock still exists while static objects are
  // being destroyed.
  static QRXMutexResource* resource = new QRXMutexResource;
  return *resource;
}

void ownHandler(int signal) {
  const int savedErrno = errno;
  SignalChain& chain = gChains[signal];
  // The previous action has to be back before the raise below, or that raise would lead here again
  // and rerun the chain. installed is still 0 if the signal arrives between the sigaction call in
  // addToChain and the assignment after it; the default action is then used.
  if (chain.installed != 0) {
    ::sigaction(signal, &chain.previous, nullptr);
  } else {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, nullptr);
  }
  chain.inHandler = 1;
  for (int i = chain.count.load(std::memory_order_acquire); i > 0; --i) {
    if (chain.handlers[i - 1] != nullptr)
      chain.handlers[i - 1](signal);
    else if (chain.routines[i - 1] != nullptr)
      chain.routines[i - 1]();
  }
  chain.inHandler = 0;
  // Delivered once this handler returns, to the handler put back above.
  ::raise(signal);
  errno = savedErrno;
}

short addToChain(int signal, QRXUProcess::SignalHandler handler, QRXUProcess::Routine routine) {
  if (signal < 1 || signal > QRXUProcess::cvMaxSignal) return kFailed;
  QRXMutex lock(chainLock());
  SignalChain& chain = gChains[signal];
  const int count = chain.count.load(std::memory_order_relaxed);
  if (count >= QRXUProcess::cvMaxHandlers) return kFailed;
  if (chain.installed == 0) {
    struct sigaction own;
    QRXUProcess::defSignalStruct(&own, ownHandler);
    if (::sigaction(signal, &own, &chain.previous) != 0) return kFailed;
    chain.installed = 1;
  }
  chain.handlers[count] = handler;
  chain.routines[count] = routine;
  chain.count.store(count + 1, std::memory_order_release);
  return 0;
}

// The fatal signals whose chains run when they end the process. The Windows
// console break has no POSIX counterpart and gets no handler.
const int kFatalSignals[] = {SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGABRT};

template <class H>
short addToEveryFatalChain(H handler) {
  // The first failure ends the loop, but signals before it keep the handler: a full SIGSEGV chain
  // returns -2 with SIGILL and SIGFPE already extended.
  for (int s : kFatalSignals) {
    const short rc = QRXUProcess::atSignal(s, handler);
    if (rc != 0) return rc;
  }
  return 1;
}

}  // namespace

short QRXUProcess::atNormalExit(Routine routine) {
  return std::atexit(routine) == 0 ? 0 : kFailed;
}

short QRXUProcess::atSignal(int signal, SignalHandler handler) {
  return addToChain(signal, handler, nullptr);
}

short QRXUProcess::atSignal(int signal, Routine routine) {
  return addToChain(signal, nullptr, routine);
}

short QRXUProcess::atEndSignal(SignalHandler handler) { return addToEveryFatalChain(handler); }
short QRXUProcess::atEndSignal(Routine routine) { return addToEveryFatalChain(routine); }

// Success is 1, passed on from atEndSignal, not 0. If the signal part fails, the routine stays on
// the exit list.
short QRXUProcess::atTheEnd(Routine routine) {
  const short rc = atNormalExit(routine);
  if (rc != 0) return rc;
  return atEndSignal(routine);
}

short QRXUProcess::sync_raise(int signal) { return ::raise(signal) == 0 ? 1 : kFailed; }

short QRXUProcess::sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  if (action == nullptr) return 1;
  return ::sigaction(signal, action, old) == 0 ? 0 : kFailed;
}

void QRXUProcess::sigemptyset(sigset_t* set) { ::sigemptyset(set); }

void QRXUProcess::defSignalStruct(struct sigaction* action, SignalHandler handler) {
  *action = {};
  action->sa_handler = handler;
  ::sigemptyset(&action->sa_mask);
  // Without SA_NODEFER a signal stays blocked while its handler runs; ownHandler relies on this so
  // that the signal it raises waits until it has returned.
  action->sa_flags = 0;
}
