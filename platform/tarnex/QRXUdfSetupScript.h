// The set-up script of a registration table: the CREATE FUNCTION and CREATE
// PROCEDURE statements that declare its entry points to the TARNEX database,
// one statement per row, each ended by ";" and a blank line.
//
// Thread safety: a pure function of its arguments.
#ifndef QRX_UDF_SETUP_SCRIPT_H
#define QRX_UDF_SETUP_SCRIPT_H

#include <cstdint>
#include <string>

#include "QRXUdfCall.h"
#include "QRXUdfEntry.h"

// A parameter's type as the script declares it ("VARCHAR(128)", "BLOB(52428800)
// AS LOCATOR"; a document is its CLOB).
QRX_PLATFORM_EXPORT std::string qrxUdfSqlType(const QRXUdfParam& param);

// schema: the SQL schema of the functions ("QRXMX"), written by
// qrxUdfSchemaName (empty script when it is refused); library: the name of
// the shared library in the external names ("qrxdall").
QRX_PLATFORM_EXPORT std::string qrxUdfSetupScript(const QRXUdfEntry* entries, int32_t count,
                                                  const char* schema, const char* library);

// The schema name as the script writes it into sql: an ordinary identifier
// (a letter, then letters, digits and "_") as it is, to be folded as the
// database folds it; any other name as a delimited identifier, in double
// quotes with each quote doubled. False for a name that cannot be one:
// empty, longer than 128 bytes, or holding a control character.
QRX_PLATFORM_EXPORT bool qrxUdfSchemaName(const char* schema, std::string& sql);

#endif
