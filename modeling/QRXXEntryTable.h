// The registration table of qrxx, the modeling library: one row per
// exported entry point (QRXUdfEntry.h), from which every host registers the
// modeling functions and the set-up scripts are written. Besides its
// arguments, a row of a modeling function says which document class it
// builds and which operation it calls (QRXModelingFrame.h).
//
// Entry points of qrxx may share their names with entry points of qrxdall
// (udf_clasGetTarget, udf_getRegTarget): hosts call them only through the
// function pointers of each library's table.
//
// Thread safety: the tables are constant once made (at their first call).
#ifndef QRX_XENTRY_TABLE_H
#define QRX_XENTRY_TABLE_H

#include <cstdint>

#include "QRXUdfEntry.h"
#include "qrxexport.h"

// An older exported name and the current entry point it leads to.
struct QRXXOldName {
  const char* oldSymbol;
  const char* currentSymbol;
  QRXUdfFunction function;
};

extern "C" {
// The rows, *count of them; owned by the library.
QRX_EXPORT const QRXUdfEntry* qrxxEntryTable(int32_t* count);
// The older names, *count of them.
QRX_EXPORT const QRXXOldName* qrxxOldEntryNames(int32_t* count);
}

#endif
