// Failed internal assertions, and diagnostics of the process's environment
// for installations that do not work.
//
// qrxCatchAssertException leaves a record of the assertion in a fresh
// temporary file ("qrxAssertion..."), then hands it to the installed
// assertion handler; a library host installs QRXMsg_AssertHandler, which
// turns it into message 2184, and the call returns so that an internal check
// never ends a database server. Without a handler the assertion is written
// to standard error and the process ends (abort).
//
// The diagnostics write into the stream they are given and report every
// failure there, never through the message service.
//
// Thread safety: the handler is process-wide and set once at start-up; the
// diagnostics use only their arguments, the environment and temporary files.
#ifndef QRX_ASSERT_H
#define QRX_ASSERT_H

#include <cstdint>
#include <iosfwd>

#include "qrxexport.h"

typedef void (*QRXAssertHandler)(const char* expression, const char* file, int line);

// Installs handler (null uninstalls) and returns the one installed before.
QRX_EXPORT QRXAssertHandler qrxSetAssertHandler(QRXAssertHandler handler);
// Handles a failed assertion; returns only when a handler is installed.
QRX_EXPORT void qrxCatchAssertException(const char* expression, const char* file, int line);
// Message 2184 (file, line, expression) at severity -2 when the calling
// thread has a message instance; otherwise nothing.
QRX_EXPORT void QRXMsg_AssertHandler(const char* expression, const char* file, int line);

// Flushes the C and C++ standard output and error streams.
QRX_EXPORT void qrxFlushAllStreams();
// When errno is not 0: "<label> errno=<n> <text>" and a line end; errno
// becomes 0. Otherwise nothing.
QRX_EXPORT void qrxTraceErrnoCheck(const char* label, std::ostream& out);
// "<name> = '<value>'" or "<name> = NULL", and a line end.
QRX_EXPORT void qrxTraceShowEnvVar(const char* name, std::ostream& out);
// Writes count bytes to path, reports it and deletes the file; 0, or -1 when
// the file could not be written.
QRX_EXPORT int qrxTraceTryWrite(const char* path, int32_t count, std::ostream& out);
// Runs the command (words separated by blanks; no shell is involved) and
// copies its standard output into out.
QRX_EXPORT void qrxTraceSystemCall(const char* command, std::ostream& out);
// The full environment check.
QRX_EXPORT void qrxEnvChecks(std::ostream& out);

#endif
