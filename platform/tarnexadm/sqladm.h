// The TARNEX administrative interface, as the database tools call it: the
// message text of an SQL communication area, reading and changing database
// configuration values, and reading database-manager configuration values.
//
// Each call answers through the communication area; its sqlcode is 0 on
// success, 100 when a value is not set, negative on failure, with the
// database's text in sqlerrmc. The calls go to a backend (QRXAdm.h): by
// default one that asks the database named by the alias over the
// call-level interface, in tests a fake.
//
// Thread safety: one thread at a time (the tools are single-threaded).
#ifndef QRX_SQLADM_H
#define QRX_SQLADM_H

#include <cstdint>

struct sqlca {
  char sqlcaid[8];
  int32_t sqlcabc;
  int32_t sqlcode;
  int16_t sqlerrml;
  char sqlerrmc[70];
  char sqlerrp[8];
  int32_t sqlerrd[6];
  char sqlwarn[11];
  char sqlstate[5];
};

// One configuration item: its token and where its value is read into or
// taken from (a 16-bit or 32-bit unsigned number, by the token).
struct sqlfupd {
  uint16_t token;
  char* ptr;
};

// Database configuration items.
const uint16_t SQLF_DBTN_LOGFILSIZ = 92;        // 32-bit unsigned
const uint16_t SQLF_DBTN_APP_CTL_HEAP_SZ = 500;  // 16-bit unsigned
const uint16_t SQLF_DBTN_APPLHEAPSZ = 51;       // 16-bit unsigned
// Database-manager configuration item.
const uint16_t SQLF_KTN_UDF_MEM_SZ = 69;  // 16-bit unsigned

// Reads count items of the database configuration of dbAlias.
int32_t sqlfxdb(const char* dbAlias, uint16_t count, sqlfupd* items, sqlca* ca);
// Changes count items of the database configuration of dbAlias.
int32_t sqlfudb(const char* dbAlias, uint16_t count, sqlfupd* items, sqlca* ca);
// Reads count items of the database-manager configuration.
int32_t sqlfxsys(uint16_t count, sqlfupd* items, sqlca* ca);
// The message text of ca in buffer (size bytes with the terminating NUL),
// lines broken at lineWidth (0: not broken), from the message file
// msgFile. The text's length, or a negative value when there is none.
int32_t sqlaintp_api(char* buffer, int16_t size, int16_t lineWidth, const char* msgFile,
                     const sqlca* ca);

#endif
