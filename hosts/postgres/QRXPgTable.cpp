// The extension serves qrxdall's and qrxrec's registration tables (table
// 0) and qrxx's (table 1).
#include "QRXXEntryTable.h"
#include "QRXPgHost.h"
#include "QRXPgRows.h"

const QRXUdfEntry* qrxPgEntries(int32_t table, int32_t* count) {
  if (table == 0) return qrxPgAllRows(count);
  if (table == 1) return qrxxEntryTable(count);
  *count = 0;
  return nullptr;
}
