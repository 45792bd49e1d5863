// QRXSqliteTableSource: the table source over an SQLite database file. The
// records of a table are read with one SELECT of the requested columns,
// which the document names as plain names and this source writes as
// delimited identifiers; the document's where clause becomes the statement's
// condition.
//
// The where clause is text from the document, so it runs with no more
// authority than the caller's: on a read-only connection to the file the
// caller named (opened with the caller's rights), in a statement that must
// be the only one, as one complete expression, under an authorizer that
// allows nothing but reading and calling the listed functions of a filter
// (comparison, arithmetic, string and date functions), in defensive mode; a
// quoted name that names no column is an error, never a text constant.
//
// Every read is bounded: the time SQLite spends on one pass over the
// records (or on counting them) by the document's execution time in seconds
// or else QRX_MX_TABLE_READ_SECONDS; the length of one value by
// QRX_MX_TABLE_MAX_VALUE; the memory SQLite takes while it reads, and while
// it parses the statement (a long where clause), by QRX_MX_TABLE_MAX_MEMORY;
// the temporary files of the connection by
// QRX_MX_TABLE_MAX_TEMP (bytes). While it reads, the calling thread's
// message service is asked now and then for a cancel request. A read that
// goes past a bound or is cancelled ends with its own message.
//
// Ownership: the record sources answered belong to the caller. Every source
// of one table source shares one read connection, which stays open while
// the table source or one of its record sources lives; an idle record source
// holds no statement.
//
// Thread safety: one thread at a time per record source; reads of record
// sources that share a connection take turns.
#ifndef QRX_SQLITE_TABLE_SOURCE_H
#define QRX_SQLITE_TABLE_SOURCE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "QRXMsg.h"
#include "QRXTableSource.h"

class QRXSqliteReadConnection;

class QRXSqliteTableSource : public QRXTableSource {
 public:
  // Asked while a read runs; a cancel request ends the read with error 2768.
  using CancelCheck = std::function<QRXCancelState()>;

  explicit QRXSqliteTableSource(std::string databaseFile);
  ~QRXSqliteTableSource() override;

  // The statement is checked (prepared) here, so a wrong table, column or
  // condition is reported at once with error 2633.
  QRXDataSourceInput* open(const QRXString& sourceName, const QRXString& schema,
                           const QRXString& table, const QRXString& selection,
                           const std::vector<QRXTableColumn>& columns, int32_t seconds) override;
  using QRXTableSource::open;

  // Replaces the default check (the host's cancel of the calling statement,
  // then the calling thread's message service, whose current status is
  // written again) for the connection opened next.
  void setCancelCheck(CancelCheck check);

  // The statement open runs.
  static std::string selectStatement(const QRXString& schema, const QRXString& table,
                                     const QRXString& selection,
                                     const std::vector<QRXTableColumn>& columns);

  // 1 when the where clause is one complete expression: brackets balanced
  // and never closing more than it opened, no string, quoted name or
  // comment left open (a line comment ends with the clause).
  static int isOneExpression(const std::string& clause);

 private:
  std::string mvFile;
  CancelCheck mvCancelCheck;
  std::mutex mvLock;
  std::shared_ptr<QRXSqliteReadConnection> mvConnection;
};

#endif
