// Finding rows of qrxdall's registration table by symbol.
#ifndef QRX_TEST_ENTRY_SUPPORT_H
#define QRX_TEST_ENTRY_SUPPORT_H

#include <cstring>
#include <stdexcept>
#include <string>

#include "QRXEntryTable.h"

// Scans the table row by row for an exact symbol match and throws when there is none, so callers
// get a reference without a null check.
inline const QRXUdfEntry& dallEntry(const char* symbol) {
  int32_t n = 0;
  const QRXUdfEntry* rows = qrxdallEntryTable(&n);
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(rows[i].symbol, symbol) == 0) return rows[i];
  throw std::runtime_error(std::string("no row for ") + symbol);
}

#endif
