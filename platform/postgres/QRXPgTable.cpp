// The extension serves qrxdall's and qrxrec's registration tables.
#include "QRXPgHost.h"
#include "QRXPgRows.h"

const QRXUdfEntry* qrxPgEntries(int32_t* count) { return qrxPgAllRows(count); }
