// QRXDBLobHandler: the large object of one row of a model table (a table
// with a key column naming the model and a data column holding it).
//
// It reads the data column of the row with a key into memory or a file, and
// writes a buffer or a file into it, inserting the row or replacing it.
// Every operation checks the table and its two columns against the catalog
// first (QRXTarnexTableDescrCS), counts itself in on the connection with
// DbConnect and out with DbTerminate, and speaks to the database only
// through the call-level interface. Names are used exactly as given: a
// table name may be qualified ("SCHEMA.TABLE", split at the first period),
// and every name goes into a statement as a delimited identifier; the key is
// always a bound parameter.
//
// Large objects move in pieces of 512 bytes. A read whose driver reports no
// total length grows its buffer as the pieces come.
//
// A write that fails rolls the connection back before it counts itself out,
// so that a replaced model stays as it was when the new one cannot be
// inserted. Requires: a connection that the caller holds open carries no
// uncommitted work of the caller's that must survive a failed write.
//
// Operations return a status: 0 success, negative after the failure was
// reported through the message singleton (messages 2355 to 2360, the
// driver's diagnostics as 2303).
//
// Ownership: the connection is not owned (a QRXTarnexDatabaseDescrCS in
// use). A buffer from readLOBIntoBuffer belongs to the caller (delete[] of
// its data). Thread safety: one thread at a time per connection.
#ifndef QRX_DB_LOB_HANDLER_H
#define QRX_DB_LOB_HANDLER_H

#include "QRXCli.h"
#include "QRXDMemData.h"
#include "QRXString.h"

class QRXTarnexDatabaseDescr;
class QRXTarnexDatabaseDescrCS;
class QRXTarnexTableDescr;
enum QRX_ResultType : int32_t;

class QRXDBLobHandler {
 public:
  // Bytes of one piece of a large object.
  static const int cvPieceSize = 512;

  explicit QRXDBLobHandler(QRXTarnexDatabaseDescr* connection);
  QRXDBLobHandler(const QRXDBLobHandler&) = default;
  QRXDBLobHandler& operator=(const QRXDBLobHandler&) = default;
  ~QRXDBLobHandler() {}

  // The data column of the row into a new buffer of length + 1 bytes, the
  // last one 0 (length without it, buffer id empty). A failure before the
  // first piece leaves out unchanged; once allocated, the buffer stands in
  // out, also when a later piece fails. structType: read the column's XML
  // data ("..XMLDATA()").
  short readLOBIntoBuffer(QRXString tableName, QRXString lobColumn, QRXString idColumn,
                          QRXString id, QRXDMemData* out, int structType);
  // The data column of the row into the file, created or overwritten.
  short readLOBIntoFile(QRXString tableName, QRXString lobColumn, QRXString idColumn,
                        QRXString id, QRXString fileName, int structType);
  // Stores the bytes as the row's large object: inserts a missing row;
  // replaces an existing one when overwrite is set, else leaves it (0). The
  // result types 1, 4, 5 and 10 need the data column's distinct type.
  short writeLOBFromBuffer(QRXString tableName, QRXString lobColumn, QRXString idColumn,
                           QRXString id, int overwrite, const QRXDMemData* data,
                           QRX_ResultType type);
  short writeLOBFromFile(QRXString tableName, QRXString lobColumn, QRXString idColumn,
                         QRXString id, int overwrite, QRXString fileName, QRX_ResultType type);

 private:
  QRXDBLobHandler() : mvConnection(nullptr) {}

  // Creates the table descriptor (always; the caller destroys it) and checks
  // the table, the two columns and the data column's type.
  short checkTable(const QRXString& tableName, const QRXString& lobColumn,
                   const QRXString& idColumn, QRX_ResultType type, QRXTarnexTableDescr*& out);
  // 1 when both columns are among the count names (slots of 129 bytes).
  int checkColumns(const char* names, int count, const QRXString& lobColumn,
                   const QRXString& idColumn, const QRXString& tableName);
  short checkLobExistence(QRXTarnexTableDescr* descr, SQLHSTMT stmt, const QRXString& tableName,
                          const QRXString& idColumn, const QRXString& id, int& exists);
  short deleteLob(QRXTarnexTableDescr* descr, SQLHSTMT stmt, const QRXString& tableName,
                  const QRXString& idColumn, const QRXString& id);
  short insertLobFromBuffer(QRXTarnexTableDescr* descr, SQLHSTMT stmt, const QRXString& tableName,
                            const QRXString& lobColumn, const QRXString& idColumn,
                            const QRXString& id, const QRXDMemData* data);
  short insertLobFromFile(QRXTarnexTableDescr* descr, SQLHSTMT stmt, const QRXString& tableName,
                          const QRXString& lobColumn, const QRXString& idColumn,
                          const QRXString& id, const QRXString& fileName);

  short write(const QRXString& tableName, const QRXString& lobColumn, const QRXString& idColumn,
              const QRXString& id, int overwrite, const QRXDMemData* data,
              const QRXString* fileName, QRX_ResultType type);
  // Connects, checks the table and prepares the read of the key's object,
  // the key bound. On failure everything is released and the status is
  // negative; otherwise releaseRead ends the read.
  short prepareRead(const QRXString& tableName, const QRXString& lobColumn,
                    const QRXString& idColumn, const QRXString& id, int structType,
                    QRXTarnexTableDescr*& descr, SQLHSTMT& stmt);
  // Frees the descriptor and the statement, ends the connection; returns status.
  short releaseRead(QRXTarnexTableDescr* descr, SQLHSTMT stmt, short status);
  // The statement's diagnostic; never 0 or more, as the call has failed.
  short failure(SQLHSTMT stmt, const char* what, SQLRETURN rc);
  QRXTarnexDatabaseDescrCS* cli() const;

  QRXTarnexDatabaseDescr* mvConnection;
};

#endif
