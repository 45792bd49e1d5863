// The rows the extension serves: qrxdall's registration table, then
// qrxrec's. The script writer and the module take them from here, so both
// see the same rows in the same order.
#ifndef QRX_PG_ROWS_H
#define QRX_PG_ROWS_H

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "QRXEntryTable.h"
#include "qrxrec.h"

// Null with *count -1 when memory ran out gathering them (a module's first
// call): the next call gathers them again.
inline const QRXUdfEntry* qrxPgAllRows(int32_t* count) noexcept {
  try {
    static const std::vector<QRXUdfEntry>* rows = [] {
      std::unique_ptr<std::vector<QRXUdfEntry>> all(new std::vector<QRXUdfEntry>);
      int32_t n = 0;
      const QRXUdfEntry* dall = qrxdallEntryTable(&n);
      all->insert(all->end(), dall, dall + n);
      const QRXUdfEntry* rec = qrxrecEntryTable(&n);
      all->insert(all->end(), rec, rec + n);
      return all.release();
    }();
    *count = static_cast<int32_t>(rows->size());
    return rows->data();
  } catch (const std::bad_alloc&) {
    *count = -1;
    return nullptr;
  }
}

#endif
