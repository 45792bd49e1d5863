// The SQLite host of the entry points: registers the rows of a registration
// table (QRXUdfEntry.h) on a connection and calls the entry points through
// QRXUdfCall.
//
// - Scalar functions and procedures become SQL functions of the row's SQL
//   name (a procedure returns NULL). A call site keeps one QRXUdfCall per run
//   of its statement (each run of a trigger's program is one too): the first
//   row's call is the first call, the run's end (the statement's last row,
//   reset or finalize) the final call. The run is kept with the statement
//   itself, so the connection's trace callback stays the application's.
// - Table functions become table-valued (eponymous virtual) tables whose
//   arguments are hidden columns: the first scan makes the first call, each
//   scan the open call, each row a fetch until SQLSTATE "02000", a re-scan
//   or the cursor's end the close call, and the cursor's end the final call.
// - Inputs longer than their declared capacity are refused with SQLSTATE
//   22001, numbers out of range with 22003, non-numbers with 22018.
// - An error SQLSTATE fails the statement with "SQLSTATE xxxxx: message".
//   A warning keeps the result; its "SQLSTATE 01xxx: message" is kept for
//   the connection and read with qrxSqliteTakeWarnings or the SQL function
//   qrx_last_sqlstate() (which clears them).
// - Large-object locator arguments are registered in the locator registry
//   for the call and released after it; locator results are read back.
// - The database information carries the process's user name as
//   authorization id and code page 1208.
//
// Thread safety: a connection's state is used under SQLite's connection
// mutex; the map from connections to state takes its own lock.
#ifndef QRX_SQLITE_HOST_H
#define QRX_SQLITE_HOST_H

#include <cstdint>
#include <string>
#include <vector>

#include "QRXUdfEntry.h"

struct sqlite3;
struct sqlite3_stmt;

// Registers the tables of qrxdall, qrxrec and qrxx, qrx_last_sqlstate(),
// and REC2XML with qrx_rec2xml (QRXSqliteRec2Xml.cpp);
// SQLITE_OK or an error code with *error set (sqlite3_malloc'ed, the caller
// frees it).
int qrxSqliteRegisterAll(sqlite3* db, char** error);
// Registers further rows on a connection where qrxSqliteRegisterAll ran. The
// rows must outlive the connection.
int qrxSqliteRegister(sqlite3* db, const QRXUdfEntry* entries, int32_t count, char** error);
int qrxSqliteRegisterRec2Xml(sqlite3* db, char** error);
// The SQL with every REC2XML call over plain columns turned into a call of
// qrx_rec2xml that names them; anything else unchanged.
std::string qrxSqliteNameRec2XmlColumns(const std::string& sql);
// The warnings since the last call, oldest first.
std::vector<std::string> qrxSqliteTakeWarnings(sqlite3* db);

// A program's connection and statement, closed and finalised however its
// run ends (also when its own rows find no memory): only a statement's end
// gives its functions their final calls, which free what they kept for it.
// The statement is declared after the connection, so it ends first.
struct QRXSqliteConnection {
  sqlite3* db = nullptr;
  QRXSqliteConnection() = default;
  QRXSqliteConnection(const QRXSqliteConnection&) = delete;
  QRXSqliteConnection& operator=(const QRXSqliteConnection&) = delete;
  ~QRXSqliteConnection();
};
struct QRXSqliteStatement {
  sqlite3_stmt* stmt = nullptr;
  QRXSqliteStatement() = default;
  QRXSqliteStatement(const QRXSqliteStatement&) = delete;
  QRXSqliteStatement& operator=(const QRXSqliteStatement&) = delete;
  ~QRXSqliteStatement();
};

#endif
