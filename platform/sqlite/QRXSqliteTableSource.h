// QRXSqliteTableSource: the table source over an SQLite database file. The
// records of a table are read with one SELECT of the requested columns,
// which the document names as plain names and this source writes as
// delimited identifiers; the document's where clause becomes the statement's
// condition.
//
// The where clause is text from the document, so it runs with no more
// authority than the caller's: on its own read-only connection to the file
// the caller named (opened with the caller's rights), in a statement that
// must be the only one, under an authorizer that allows nothing but reading
// and calling built-in functions (no ATTACH, no PRAGMA, no writes, no
// extension loading), in defensive mode; a quoted name that names no column
// is an error, never a text constant.
//
// Ownership: the record sources answered belong to the caller; each holds
// its own connection while it is open.
//
// Thread safety: one thread at a time per record source; the table source
// itself holds only the file name.
#ifndef QRX_SQLITE_TABLE_SOURCE_H
#define QRX_SQLITE_TABLE_SOURCE_H

#include <string>

#include "QRXTableSource.h"

class QRXSqliteTableSource : public QRXTableSource {
 public:
  explicit QRXSqliteTableSource(std::string databaseFile) : mvFile(std::move(databaseFile)) {}

  // The statement is checked (prepared) here, so a wrong table, column or
  // condition is reported at once with error 2633.
  QRXDataSourceInput* open(const QRXString& sourceName, const QRXString& schema,
                           const QRXString& table, const QRXString& selection,
                           const std::vector<QRXTableColumn>& columns) override;

  // The statement open runs.
  static std::string selectStatement(const QRXString& schema, const QRXString& table,
                                     const QRXString& selection,
                                     const std::vector<QRXTableColumn>& columns);

 private:
  std::string mvFile;
};

#endif
