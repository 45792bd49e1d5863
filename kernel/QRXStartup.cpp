// The kernel library's process-wide state, created by static initialisation
// in one fixed order. The library has no start-up routine of its own.
//
// C++ runs the initialisers of one translation unit in the order of their
// definitions and destroys the objects in the reverse order, so the
// definitions below are the start-up order and, read upwards, the exit
// order. A later subsystem adds its process-wide objects at its numbered
// place in this list, not in a file of its own (the order across files is
// unspecified).
//
// The locks are reached through functions that create them on first use and
// never destroy them, and the trace singleton and the message map are made
// again when they are needed after their clean-up: an exit action of another
// library (or one further up this list) may still report or trace.
#include "QRXCodePage.h"
#include "QRXDDiscretization.h"
#include "QRXDStatisticalTests.h"
#include "QRXFunction.h"
#include "QRXMsg.h"
#include "QRXPredicate.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "QRXVersionMarker.h"
#include "XkitInitializer.h"

#include <unicode/locid.h>

#include <new>

namespace {
// What the library makes while it loads cannot report running out of memory
// (an exception would end the process in the middle of dlopen): an object
// that could not be made stays null and is made on its first use.
template <class T>
T* qrxMadeOrNull(T* (*make)()) noexcept {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
}  // namespace

// 1. The XML parser terminator's exit action lives beside the DOM wrapper
//    (QRXDOMDocument.cpp), whose initialisation flag and lock it shares.

// 2. The one out-of-memory exception that the new-handler throws copies of.
QRXMemoryException QRXMsg::cvMemoryException;

// 3. The message instance map; freed by the clean-up of step 5.
QRXMsg::InstanceMap* QRXMsg::cvInstances = qrxMadeOrNull(&QRXMsg::createInstanceMap);

// 4. The message map lock.
QRXMutexResource& QRXMsg::cvMsgMapResource = QRXMsg::msgMapResource();

// 5. At exit: every remaining message instance, then the map.
QRXMsg::MsgMapSingletonCleanup QRXMsg::cvCleanup;

// 6. and 7. The registry of real-valued built-in functions: the name
//    dictionary (100 slots, load factor 0.6) and the array of the functions
//    (two null entries to start with).
template <>
QRXHashTable* QRXFunction<double>::cvHashTable =
    qrxMadeOrNull(&QRXFunction<double>::createHashTable);
template <>
QRXArray<QRXFunction<double>*>* QRXFunction<double>::cvExtend =
    qrxMadeOrNull(&QRXFunction<double>::createExtend);

// 8. and 9. The same for the text-valued built-in functions.
template <>
QRXHashTable* QRXFunction<char*>::cvHashTable = qrxMadeOrNull(&QRXFunction<char*>::createHashTable);
template <>
QRXArray<QRXFunction<char*>*>* QRXFunction<char*>::cvExtend =
    qrxMadeOrNull(&QRXFunction<char*>::createExtend);

//    At exit: both function registries with their functions. A look-up after
//    it builds the registry again.
template <>
QRXFunction<double>::RegistryCleanup QRXFunction<double>::cvCleanup{};
template <>
QRXFunction<char*>::RegistryCleanup QRXFunction<char*>::cvCleanup{};

// 10. and 11. The registry of predicates: the name dictionary (10 slots,
//     load factor 0.6) and the array of the predicates.
QRXHashTable* QRXPredicate::cvHashTable = qrxMadeOrNull(&QRXPredicate::createHashTable);
QRXArray<QRXPredicate*>* QRXPredicate::cvExtend = qrxMadeOrNull(&QRXPredicate::createExtend);

// 12. and 13. The same for the registered discretisations.
QRXHashTable* QRXDDiscretization::cvHashTable = qrxMadeOrNull(&QRXDDiscretization::createHashTable);
QRXArray<QRXDDiscretization*>* QRXDDiscretization::cvExtend =
    qrxMadeOrNull(&QRXDDiscretization::createExtend);

//     At exit: both registries with what they hold. A look-up after it
//     builds the registry again.
QRXPredicate::RegistryCleanup QRXPredicate::cvCleanup{};
QRXDDiscretization::RegistryCleanup QRXDDiscretization::cvCleanup{};

// 14. The square root of the smallest normalised double, for the F-test of
//     the mining results; a constant, so no initialiser runs for it.
const double QRXDFTestResult::cvSqrtMinNormal = 0x1p-511;

// 15. The SAX-side XML parser initialiser; at exit it terminates the parser
//     library once.
qrxAutoPtr<XkitInitializer> XkitInitializer::cvInit;

// 16. and 17. The options table and its values are made by the first
//     options call (QRXOption.cpp, under its own lock) and freed at exit.

// 18. to 20. The string class's per-thread converter and locale registries
//     are created on first use and never destroyed; at exit this clean-up
//     closes their converters and deletes their locales. A string operation
//     after it opens a converter again.
QRXString::SingletonCleanup QRXString::cvCleanup;

// 21. At exit: the trace singleton (its file is flushed and closed).
QRXTrace::SingletonCleanup QRXTrace::cvCleanup;

// 22. The trace lock.
QRXMutexResource& QRXTrace::cvTraceMutexResource = QRXTrace::traceMutexResource();

// 23. to 26. The version marker and the notice text, twice each: constants
//     that keep both texts in the library, where qrxkernelcheck finds the
//     marker.
QRX_DEFINE_VERSION_MARKER();

// 27. The Unicode library's default locale, made while the library loads:
//     the library cannot recover when memory runs out at its first making
//     (it waits on its own lock for good).
namespace {
bool makeDefaultLocale() noexcept {
  try {
    qrxDefaultLocale();
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // made at its first use
  }
}
const bool cvDefaultLocaleMade = makeDefaultLocale();
}  // namespace
