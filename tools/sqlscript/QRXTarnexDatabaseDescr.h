// The connection descriptor of the script generator: the parameters of one
// database connection (data source name, user id, password) and, in its
// call-level-interface form, the open connection with its handles, its
// counted connects and its transactions.
//
// Connections are opened with autocommit off and isolation level read
// uncommitted; work persists through commit or the commit of the last
// DbTerminate. Operations return int 1 for success and 0 for failure, after
// the failure was reported (the driver's diagnostic as message 2303, or a
// message of its own).
//
// The password reaches only the connect call: it is never traced, shown or
// written, and it is wiped from memory when the descriptor lets it go.
// Settings holding a password are read only from a file that no one but its
// owner can read or write (createFromFile); a settings stream of unknown
// origin may not hold one.
//
// Ownership: every text field is owned; accessors return the descriptor's
// own texts. Thread safety: one thread at a time.
#ifndef QRX_TARNEX_DATABASE_DESCR_H
#define QRX_TARNEX_DATABASE_DESCR_H

#include <iosfwd>
#include <string>

#include "QRXCli.h"

// The database a connection reaches, from the product name it reports.
// PostgreSQL and SQLite keep the tools' catalog in the views SYSVIEWS.COLUMNS
// and SYSVIEWS.DATATYPES (names upper-case) and know no "FOR FETCH ONLY";
// PostgreSQL folds unquoted names to lower case, and an SQLite file names
// the objects of schema S as S_name.
enum class QRXDbHost { TARNEX, POSTGRES, SQLITE };

QRXDbHost qrxDbHostOf(const char* productName);
// A name as the host folds an unquoted one: upper-case on the two hosts,
// unchanged on Tarnex.
std::string qrxDbHostFold(QRXDbHost host, const char* name);
// A table (schema may be empty) or a column as a delimited identifier of
// the host.
std::string qrxDbHostTable(QRXDbHost host, const char* schema, const char* table);
std::string qrxDbHostColumn(QRXDbHost host, const char* name);
// A fixed catalog text (no literals) with its SYSVIEWS views named as the
// host names them.
std::string qrxDbHostCatalog(QRXDbHost host, const char* text);

class QRXTarnexDatabaseDescr {
 public:
  QRXTarnexDatabaseDescr();
  // Reads "dbname" NAME ["userid" ID] "end-of-database-setting"; status -2
  // (message 2001 from the tokenizer) when a required keyword is missing,
  // and -2 (message 2309) for a password, which a stream may not hold.
  QRXTarnexDatabaseDescr(short& status, std::istream& in);
  QRXTarnexDatabaseDescr(const QRXTarnexDatabaseDescr& other);
  QRXTarnexDatabaseDescr& operator=(const QRXTarnexDatabaseDescr& other);
  virtual ~QRXTarnexDatabaseDescr();

  virtual int DbConnect() = 0;
  virtual int DbTerminate() = 0;

  const char* getDbServer() const { return mvDbName; }
  const char* getDbUid() const { return mvUid; }
  // Takes over uid (a new[] text, may be null).
  void setDbUid(char* uid);
  const char* getHashKey() const { return mvHashKey; }
  // "DBNAME UID", upper-cased; none without a user id.
  void buildHashKey();
  const char* getDbProdName() const { return mvProdName; }
  const char* getDbProdRelease() const { return mvProdRelease; }
  // Known once connected. With the call-level interface's test filter on,
  // the tests' PostgreSQL server with a Tarnex catalog stands in for Tarnex.
  QRXDbHost getDbHost() const {
    return QRXCli::fetchOnlyFilter() ? QRXDbHost::TARNEX : qrxDbHostOf(mvProdName);
  }
  short getConnectCount() const { return mvConnectCount; }
  int getConnectionFlag() const { return mvConnectionFlag; }

 protected:
  // The settings of a stream; a password only when passwordAllowed.
  void readSettings(short& status, std::istream& in, bool passwordAllowed);
  // Takes over a scrambled password (QRXUNLS::encodeNLS) and unscrambles
  // it; false when it cannot be unscrambled.
  bool takeScrambledPassword(const char* scrambled);
  void copyFrom(const QRXTarnexDatabaseDescr& other);
  void release();

  int mvConnectionFlag = 0;
  char* mvDbName = nullptr;
  char* mvProdName = nullptr;     // 18 characters
  char* mvProdRelease = nullptr;  // vv.rr.mmmm
  short mvConnectCount = 0;
  char* mvUid = nullptr;
  char* mvPassword = nullptr;
  char* mvHashKey = nullptr;
};

class QRXTarnexDatabaseDescrCS : public QRXTarnexDatabaseDescr {
 public:
  QRXTarnexDatabaseDescrCS();
  // The database name alone; usage count 1.
  QRXTarnexDatabaseDescrCS(short& status, int flag, const char* dbName);
  // Each non-empty text is taken, the password unscrambled; usage count 1.
  // Status -2 (message 2309) when the password cannot be unscrambled.
  QRXTarnexDatabaseDescrCS(short& status, int flag, const char* dbName, const char* uid,
                           const char* scrambledPassword);
  // The settings of a stream (no password); usage count 0.
  QRXTarnexDatabaseDescrCS(short& status, std::istream& in);
  QRXTarnexDatabaseDescrCS(const QRXTarnexDatabaseDescrCS& other);
  QRXTarnexDatabaseDescrCS& operator=(const QRXTarnexDatabaseDescrCS& other);
  ~QRXTarnexDatabaseDescrCS() override;

  // A descriptor from a settings stream, with the process's user as user id
  // when the stream named none; usage count 1. 0, or -2 when the settings
  // cannot be read or the user is unknown (message 222).
  static short create(std::istream& in, QRXTarnexDatabaseDescrCS*& out);
  // The same from a settings file, which may hold a password only when it is
  // a regular file of the process's user that no one else can read or write
  // (else -2, message 2309). A missing file gives -2 and message 2310.
  static short createFromFile(const char* path, QRXTarnexDatabaseDescrCS*& out);
  // Lowers the usage count and clears the reference; 0.
  static short drop(QRXTarnexDatabaseDescrCS*& descr);

  int DbConnect() override;
  int DbTerminate() override;

  int commit(int force);
  int rollback();
  // Runs a new[] statement text; frees it on success.
  int executeStmt(char* statement);
  int setDbProdRelease();

  short getSqlErrorMsg(SQLHANDLE handle, SQLSMALLINT handleType, char* sqlState);
  short getSqlErrorMsg(SQLHANDLE handle, SQLSMALLINT handleType);
  short getSqlErrorMsg(SQLHANDLE handle);
  short getSqlErrorMsg(SQLHANDLE handle, char* sqlState);

  // A new descriptor with this one's parameters (the password included),
  // not connected, usage count 1: a connection of its own for the caller.
  QRXTarnexDatabaseDescrCS* newUnconnectedCopy() const;

  SQLHDBC getHdbc() const { return mvHdbc; }
  SQLHENV getHenv() const { return mvHenv; }
  void incrementUsage() { ++mvUsageCount; }
  void decrementUsage() { --mvUsageCount; }
  int isInUse() const { return mvUsageCount > 0 ? 1 : 0; }
  short getUsageCount() const { return mvUsageCount; }

 private:
  static short createFrom(std::istream& in, bool passwordAllowed, QRXTarnexDatabaseDescrCS*& out);
  void freeHandles();

  SQLHENV mvHenv = SQL_NULL_HANDLE;
  SQLHDBC mvHdbc = SQL_NULL_HANDLE;
  short mvUsageCount = 0;
  int mvState = 0;  // 0 connected and sound, 2 failed or not connected
};

#endif
