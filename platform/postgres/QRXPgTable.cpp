// The extension serves qrxdall's registration table.
#include "QRXEntryTable.h"
#include "QRXPgHost.h"

const QRXUdfEntry* qrxPgEntries(int32_t* count) { return qrxdallEntryTable(count); }
