// The in-process store behind the large-object locators.
//
// A host registers the large-object arguments of a call here and passes the
// locator numbers; the routines of sqludf.h read, create, extend and free
// the objects. Tests inject the failure codes that the database's routines
// can return: an injected code is returned by every call of that routine
// until it is cleared, and the routine does nothing else.
//
// Locator numbers start at 1 and are never reused within a process.
//
// Thread safety: every operation takes the registry's mutex.
#ifndef QRX_LOCATOR_REGISTRY_H
#define QRX_LOCATOR_REGISTRY_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "sqludf.h"

namespace qrxlocators {

enum Routine : int32_t { LENGTH = 0, SUBSTR = 1, CREATE = 2, APPEND = 3, FREE = 4 };

// Codes of the routines (beyond those a test injects).
constexpr int32_t kUnknownLocator = -2;
constexpr int32_t kBadArgument = -3;

// A new locator over a copy of the bytes.
SQLUDF_EXPORT sqludf_locator registerObject(int32_t type, const void* bytes, size_t length);
// A new locator over the caller's bytes, which must stay valid and unchanged
// until it is released (an append copies them first).
SQLUDF_EXPORT sqludf_locator registerView(int32_t type, const void* bytes, size_t length);
// The object's bytes into out; false for an unknown locator.
SQLUDF_EXPORT bool readObject(sqludf_locator locator, std::string& out);
// The object's type (SQLUDF_LOCATOR_BLOB or _CLOB); 0 for an unknown locator.
SQLUDF_EXPORT int32_t typeOf(sqludf_locator locator);
// Drops the object (no effect for an unknown locator).
SQLUDF_EXPORT void release(sqludf_locator locator);
// Number of objects alive, for leak checks.
SQLUDF_EXPORT size_t liveObjects();

// code 0 clears the routine's fault.
SQLUDF_EXPORT void injectFault(Routine routine, int32_t code);
SQLUDF_EXPORT void clearFaults();

}  // namespace qrxlocators

#endif
