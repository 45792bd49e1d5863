// Message numbers of the script generator's database layer.
#ifndef QRX_SQL_SCRIPT_MESSAGES_H
#define QRX_SQL_SCRIPT_MESSAGES_H

#include <cstdint>

namespace qrxsql {

const int32_t kMsgUserUnknown = 222;                // (reason)
const int32_t kMsgTrace = 2099;                     // (text)
const int32_t kMsgDiagnostic = 2303;                // (SQLSTATE, text)
const int32_t kMsgTableMissing = 2305;              // (schema, table)
const int32_t kMsgColumnTypeUnknown = 2307;         // (column, type name)
const int32_t kMsgColumnMissing = 2308;             // (schema, table, column)
const int32_t kMsgSettingsPassword = 2309;          // ()
const int32_t kMsgSettingsFile = 2310;              // (path)
const int32_t kMsgColumnTypeRefused = 2322;         // (column, type name, kind)
const int32_t kMsgInsertTooFewColumns = 2323;       // (schema, table)
const int32_t kMsgInsertColumnMissing = 2325;       // (column, schema, table)
const int32_t kMsgInsertColumnNotNull = 2326;       // (column, schema, table)
const int32_t kMsgDiagnosticInvalidHandle = 2800;   // ()
const int32_t kMsgNoDiagnostic = 2801;              // ()
const int32_t kMsgDiagnosticFailed = 2802;          // ()

}  // namespace qrxsql

#endif
