// The registration table of qrxdall: one row per exported entry point, with
// its SQL name, symbol, argument and result kinds, capacities, scratchpad,
// final call and table columns (QRXUdfEntry.h). Hosts register the entry
// points from it; nothing else declares them.
//
// Thread safety: the table is constant.
#ifndef QRX_ENTRY_TABLE_H
#define QRX_ENTRY_TABLE_H

#include <cstdint>

#include "QRXUdfEntry.h"
#include "qrxexport.h"

extern "C" {
// The rows, *count of them; owned by the library.
QRX_EXPORT const QRXUdfEntry* qrxdallEntryTable(int32_t* count);
}

#endif
