// The registration table of the Oracle procedures of qrxoall: SQL name, C
// symbol, SQL arguments and result. The set-up script is written from it and
// the test runtime calls the procedures through it; the C argument list
// follows from a row: the context, then per argument its value (large
// objects as OCILobLocator*, VARCHAR2 as char*, NUMBER as OCINumber*), an
// int length for VARCHAR2 and its short indicator (short* for IN OUT), then
// the result's short* indicator and, for a VARCHAR2 result, its int* length.
//
// Thread safety: the table is constant.
#ifndef QRX_ORACLE_ENTRIES_H
#define QRX_ORACLE_ENTRIES_H

#include <cstdint>
#include <string>
#include <vector>

#include "qrxexport.h"

enum class QRXOraType : uint8_t { NONE, BLOB, CLOB, VARCHAR2, NUMBER };

struct QRXOraParam {
  const char* name;
  QRXOraType type;
  bool inOut = false;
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

// One library of Oracle procedures: its name in the schema qrxmx, its file
// on the server and its table.
struct QRXOraLibrary {
  const char* name;
  std::string path;
  const QRXOraEntry* rows;
  int32_t count;
};

// The set-up script: each library in the schema qrxmx with one declaration
// per row, and qrxmx.DM_initialize, which gives the calling user the
// logoff trigger that frees the session's memory.
QRX_EXPORT std::string qrxOracleSetupScript(const std::vector<QRXOraLibrary>& libraries);

#endif
