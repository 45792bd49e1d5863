// QRXUProcess: routines run at normal exit and chains of handlers run when a
// signal arrives.
//
// The first handler registered for a signal installs the process's own
// handler for it, keeping the handler in force before. When the signal
// arrives, the own handler puts that previous handler back (or the default
// action), runs the chain from the last registered handler to the first and
// raises the signal again, so that the previous handler or the default action
// ends the process. A chain holds at most 10 handlers.
//
// Handlers run in signal context: they must do only async-signal-safe work
// (unlink prepared paths, write with write(2)).
//
// Thread safety: registration is guarded by a process-wide lock; chains only
// grow, and a handler is fully stored before the chain counts it, so a
// signal arriving during a registration sees a consistent chain.
#ifndef QRX_UPROCESS_H
#define QRX_UPROCESS_H

#include <csignal>
#include <cstdint>

#include "qrxexport.h"

class QRX_EXPORT QRXUProcess {
 public:
  typedef void (*SignalHandler)(int);
  typedef void (*Routine)();

  static constexpr int cvMaxSignal = 64;
  static constexpr int cvMaxHandlers = 10;

  QRXUProcess() = delete;

  // Adds routine to the run-time's exit list. 0, or -2 when refused.
  static short atNormalExit(Routine routine);
  // Adds a handler to the signal's chain. 0, or -2 when the chain is full,
  // the signal number is not valid or the own handler cannot be installed.
  static short atSignal(int signal, SignalHandler handler);
  static short atSignal(int signal, Routine routine);
  // atSignal for each fatal signal: illegal instruction, floating-point
  // error, segment violation, termination request, abort. 1 when all
  // succeeded, else the first failure's status.
  static short atEndSignal(SignalHandler handler);
  static short atEndSignal(Routine routine);
  // The routine runs at normal exit and when a fatal signal ends the process.
  static short atTheEnd(Routine routine);

  // Raises the signal in the calling thread; 1, or -2 when refused.
  static short sync_raise(int signal);

  // Installs the action's handler (the previous action into old when
  // given). 0, 1 for a null action, -2 when refused.
  static short sigaction(int signal, const struct sigaction* action,
                         struct sigaction* old);
  static void sigemptyset(sigset_t* set);
  // The handler with an empty mask and no flags.
  static void defSignalStruct(struct sigaction* action, SignalHandler handler);
};

#endif
