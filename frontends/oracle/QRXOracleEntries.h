// The registration table of the Oracle procedures of qrxoall: SQL name, C
// symbol, SQL arguments and result. The set-up script is written from it and
// the test runtime calls the procedures through it; the C argument list
// follows from a row: the context, the arguments (large objects as
// OCILobLocator*, VARCHAR2 as char*, NUMBER as OCINumber*), one short
// indicator per argument, an int length per VARCHAR2 argument, then the
// result's short* indicator and, for a VARCHAR2 result, its int* length.
//
// Thread safety: the table is constant.
#ifndef QRX_ORACLE_ENTRIES_H
#define QRX_ORACLE_ENTRIES_H

#include <cstdint>
#include <string>

#include "qrxexport.h"

enum class QRXOraType : uint8_t { NONE, BLOB, CLOB, VARCHAR2, NUMBER };

struct QRXOraParam {
  const char* name;
  QRXOraType type;
};

struct QRXOraEntry {
  const char* sqlName;
  const char* symbol;
  void (*function)();
  const QRXOraParam* args;
  int32_t argCount;
  QRXOraType result;  // NONE: a procedure
};

QRX_EXPORT const QRXOraEntry* qrxoallEntryTable(int32_t* count);

// The set-up script: the library at libraryPath in the schema qrxmx, one
// declaration per row, and qrxmx.DM_initialize, which gives the calling
// user the logoff trigger that frees the session's memory.
QRX_EXPORT std::string qrxOracleSetupScript(const QRXOraEntry* rows, int32_t count,
                                            const std::string& libraryPath);

#endif
