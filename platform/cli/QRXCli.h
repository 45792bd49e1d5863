// QRXCli: the TARNEX call-level interface (SQL/CLI) as the tools call it,
// over unixODBC.
//
// The tools make every CLI call through QRXCli. It forwards to a backend: by
// default the real driver manager (unixODBC and the driver behind the data
// source), in tests a scripted fake (QRXCliFake.h). On the way it supplies
// what ODBC lacks of the TARNEX interface:
// - the large-object SQL types BLOB (-98), CLOB (-99) and DBCLOB (-350) are
//   given to the backend as LONGVARBINARY and LONGVARCHAR;
// - the column attribute "distinct type" (1250) is answered with an empty
//   text;
// - BindFileToCol and BindFileToParam are carried out here: a fetched column
//   is read with GetData into its file, a parameter is sent from its file
//   with ParamData and PutData;
// - an environment gets ODBC version 3 behaviour when it is allocated.
// A statement filter, switched on only by tests, drops a trailing
// "FOR FETCH ONLY" (which the SQLite and PostgreSQL drivers refuse) from
// every statement text before the backend sees it.
//
// This header is the one place that includes <sql.h> and <sqlext.h>;
// handles are SQLHANDLE and length indicators SQLLEN.
//
// Connection texts and passwords are passed to the backend only; nothing here
// keeps, traces or shows them.
//
// Thread safety: the backend and the filter switch are process-wide and set
// while no other thread makes CLI calls (tests, at start). The file bindings
// are kept per statement handle under a lock of their own; a handle is used
// by one thread at a time, as the CLI requires.
#ifndef QRX_CLI_H
#define QRX_CLI_H

#include <sql.h>
#include <sqlext.h>

// TARNEX types and options that ODBC does not define.
const SQLSMALLINT QRX_SQL_BLOB = -98;
const SQLSMALLINT QRX_SQL_CLOB = -99;
const SQLSMALLINT QRX_SQL_DBCLOB = -350;
const SQLUSMALLINT QRX_SQL_DESC_DISTINCT_TYPE = 1250;
const SQLUINTEGER QRX_SQL_FILE_READ = 2;
const SQLUINTEGER QRX_SQL_FILE_CREATE = 8;
const SQLUINTEGER QRX_SQL_FILE_OVERWRITE = 16;
const SQLUINTEGER QRX_SQL_FILE_APPEND = 32;

// The calls a backend serves, with ODBC's arguments.
class QRXCliBackend {
 public:
  virtual ~QRXCliBackend() {}
  virtual SQLRETURN AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) = 0;
  virtual SQLRETURN FreeHandle(SQLSMALLINT type, SQLHANDLE handle) = 0;
  virtual SQLRETURN SetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value,
                               SQLINTEGER length) = 0;
  virtual SQLRETURN Connect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid,
                            SQLSMALLINT uidLength, SQLCHAR* pwd, SQLSMALLINT pwdLength) = 0;
  // A backend that serves no connection texts refuses them.
  virtual SQLRETURN DriverConnect(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                  SQLSMALLINT*, SQLUSMALLINT) {
    return SQL_ERROR;
  }
  virtual SQLRETURN Disconnect(SQLHDBC dbc) = 0;
  virtual SQLRETURN SetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                                   SQLINTEGER length) = 0;
  virtual SQLRETURN GetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value,
                            SQLSMALLINT bufferLength, SQLSMALLINT* length) = 0;
  virtual SQLRETURN EndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) = 0;
  virtual SQLRETURN ExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) = 0;
  virtual SQLRETURN Prepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) = 0;
  virtual SQLRETURN Execute(SQLHSTMT stmt) = 0;
  virtual SQLRETURN BindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                            SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) = 0;
  virtual SQLRETURN BindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT ioType,
                                  SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                  SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                                  SQLLEN* indicator) = 0;
  virtual SQLRETURN Fetch(SQLHSTMT stmt) = 0;
  virtual SQLRETURN GetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                            SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) = 0;
  virtual SQLRETURN ParamData(SQLHSTMT stmt, SQLPOINTER* token) = 0;
  virtual SQLRETURN PutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) = 0;
  virtual SQLRETURN FreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) = 0;
  virtual SQLRETURN RowCount(SQLHSTMT stmt, SQLLEN* count) = 0;
  virtual SQLRETURN NumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) = 0;
  virtual SQLRETURN DescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name,
                                SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                                SQLSMALLINT* sqlType, SQLULEN* columnSize, SQLSMALLINT* digits,
                                SQLSMALLINT* nullable) = 0;
  virtual SQLRETURN ColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                                 SQLPOINTER text, SQLSMALLINT bufferLength, SQLSMALLINT* length,
                                 SQLLEN* number) = 0;
  virtual SQLRETURN GetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                               SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* text,
                               SQLSMALLINT bufferLength, SQLSMALLINT* textLength) = 0;
};

class QRXCli {
 public:
  QRXCli() = delete;

  // The backend that serves the calls from now on (not owned); null gives
  // back the driver manager. Requires: no handle of the previous backend is
  // still in use.
  static void setBackend(QRXCliBackend* backend);
  static QRXCliBackend& backend();
  // Tests only: drop a trailing "FOR FETCH ONLY" from statement texts.
  static void setFetchOnlyFilter(bool on);
  static bool fetchOnlyFilter();
  // The statement text as the backend gets it (the filter applied).
  static void filterStatement(const char* text, SQLINTEGER length, char*& filtered,
                              SQLINTEGER& filteredLength);

  static SQLRETURN AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output);
  static SQLRETURN FreeHandle(SQLSMALLINT type, SQLHANDLE handle);
  static SQLRETURN Connect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid,
                           SQLSMALLINT uidLength, SQLCHAR* pwd, SQLSMALLINT pwdLength);
  static SQLRETURN DriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength,
                                 SQLCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                                 SQLUSMALLINT completion);
  static SQLRETURN Disconnect(SQLHDBC dbc);
  static SQLRETURN SetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                                  SQLINTEGER length);
  static SQLRETURN GetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value,
                           SQLSMALLINT bufferLength, SQLSMALLINT* length);
  static SQLRETURN EndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion);
  static SQLRETURN ExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length);
  static SQLRETURN Prepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length);
  static SQLRETURN Execute(SQLHSTMT stmt);
  static SQLRETURN BindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                           SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator);
  static SQLRETURN BindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT ioType,
                                 SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                 SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                                 SQLLEN* indicator);
  static SQLRETURN Fetch(SQLHSTMT stmt);
  static SQLRETURN GetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                           SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator);
  static SQLRETURN ParamData(SQLHSTMT stmt, SQLPOINTER* token);
  static SQLRETURN PutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length);
  static SQLRETURN FreeStmt(SQLHSTMT stmt, SQLUSMALLINT option);
  static SQLRETURN RowCount(SQLHSTMT stmt, SQLLEN* count);
  static SQLRETURN NumResultCols(SQLHSTMT stmt, SQLSMALLINT* count);
  static SQLRETURN DescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name,
                               SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                               SQLSMALLINT* sqlType, SQLULEN* columnSize, SQLSMALLINT* digits,
                               SQLSMALLINT* nullable);
  static SQLRETURN ColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                                SQLPOINTER text, SQLSMALLINT bufferLength, SQLSMALLINT* length,
                                SQLLEN* number);
  static SQLRETURN GetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                              SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* text,
                              SQLSMALLINT bufferLength, SQLSMALLINT* textLength);

  // The column's data goes into the file named by fileName (length
  // *fileNameLength, or NUL-terminated for SQL_NTS) on every successful
  // Fetch, created, overwritten or appended to by *fileOptions; *stringLength
  // gets the name's length and *indicator the bytes written (SQL_NULL_DATA
  // for NULL). The pointers are read at fetch time.
  static SQLRETURN BindFileToCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* fileName,
                                 SQLSMALLINT* fileNameLength, SQLUINTEGER* fileOptions,
                                 SQLSMALLINT maxFileNameLength, SQLLEN* stringLength,
                                 SQLLEN* indicator);
  // The parameter's value is read from the file (option QRX_SQL_FILE_READ)
  // at execution; *indicator SQL_NULL_DATA sends NULL.
  static SQLRETURN BindFileToParam(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT sqlType,
                                   SQLCHAR* fileName, SQLSMALLINT* fileNameLength,
                                   SQLUINTEGER* fileOptions, SQLSMALLINT maxFileNameLength,
                                   SQLLEN* indicator);

  // Whether a failed Connect with the diagnostic state (5 characters) failed
  // before any driver tried a login: a condition of the driver manager
  // itself (class IM, such as IM002 for a data source it does not know).
  // Any other state is the login's own answer, and trying the same user
  // again would only be a second failed login.
  static bool failedBeforeLogin(const SQLCHAR* state);
};

#endif
