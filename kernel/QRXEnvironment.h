// The process environment, read, changed and listed under one lock: the
// environment mutex. Whoever reads, sets or removes a variable, or walks
// the entries, does it through these functions, so that no read meets an
// entry being replaced or freed (getenv's pointer is not kept: a read is a
// copy).
//
// Thread safety: all functions may be called from any thread.
#ifndef QRX_ENVIRONMENT_H
#define QRX_ENVIRONMENT_H

#include <string>

#include "qrxexport.h"

class QRXMutexResource;

// The environment mutex; created on first use, never destroyed. It is taken
// last: nothing else is locked while it is held.
QRX_EXPORT QRXMutexResource& qrxEnvironmentMutexResource();

// A copy of name's value: true when name is set, false (value emptied)
// when not.
QRX_EXPORT bool qrxGetEnvironment(const char* name, std::string& value);
// Several variables under one hold of the lock: found[i] and values[i] are
// what qrxGetEnvironment answers for names[i].
QRX_EXPORT void qrxGetEnvironments(const char* const* names, int count, std::string* values,
                                   bool* found);
// Whether name is set.
QRX_EXPORT bool qrxEnvironmentIsSet(const char* name);

// Sets name to value, or removes it when value is null. 0, or -1 when the
// environment refuses (errno set).
QRX_EXPORT int qrxSetEnvironment(const char* name, const char* value);

// Every entry ("NAME=value") that begins with prefix, each followed by a
// line feed, in the order of the environment.
QRX_EXPORT std::string qrxEnvironmentEntries(const char* prefix);

#endif
