// QRXTableSource: where the mining-parameter readers get record sources
// over database tables. The kernel has no database access of its own; a
// host installs one table source for the process (the SQLite one in
// hosts/sqlite/, an in-memory one for tests), and every MiningData,
// NameMapping, CategoryMap and CategoryTable of a document is read through
// it.
//
// A table source answers a new record source whose name is the source name
// and whose fields are the requested columns in their order, each named
// after its column and of the type asked for (categorical, numeric, or
// unknown: then the source settles it; both sources here make it numeric).
// Table, schema and column names are plain names from the document, never
// SQL text: a source that speaks SQL writes them as delimited identifiers
// (qrxDelimitedIdentifier). The selection is the document's own where
// clause; a source applies it with no more authority than its caller has
// (the SQLite source runs it on a read-only connection that allows nothing
// but reading, one statement only).
//
// Ownership: the installer keeps the table source and keeps it alive while
// parameters are read; record sources answered belong to the caller.
//
// Thread safety: install before parameters are read; reading the installed
// source is safe from any thread, and the sources here may be used by one
// thread at a time.
#ifndef QRX_TABLE_SOURCE_H
#define QRX_TABLE_SOURCE_H

#include <cstdint>
#include <vector>

#include "QRXFieldTypes.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXDataSourceInput;

struct QRXTableColumn {
  QRXString name;
  QRX_FieldType type;  // categorical (0), numeric (4) or unknown (3)
};

class QRX_EXPORT QRXTableSource {
 public:
  QRXTableSource() = default;
  QRXTableSource(const QRXTableSource&) = delete;
  QRXTableSource& operator=(const QRXTableSource&) = delete;
  virtual ~QRXTableSource();

  // A new record source, or null after the failure was reported. schema
  // and selection may be empty. seconds bounds the time one read of the
  // records may take (the document's execution time); 0 leaves the bound to
  // the source.
  virtual QRXDataSourceInput* open(const QRXString& sourceName, const QRXString& schema,
                                   const QRXString& table, const QRXString& selection,
                                   const std::vector<QRXTableColumn>& columns,
                                   int32_t seconds) = 0;
  QRXDataSourceInput* open(const QRXString& sourceName, const QRXString& schema,
                           const QRXString& table, const QRXString& selection,
                           const std::vector<QRXTableColumn>& columns) {
    return open(sourceName, schema, table, selection, columns, 0);
  }

  // The process's table source; null removes it.
  static void install(QRXTableSource* source);
  static QRXTableSource* installed();
};

// The installed source's open; without one, error 2632 and null.
QRX_EXPORT QRXDataSourceInput* qrxOpenTableSource(const QRXString& sourceName,
                                                  const QRXString& schema, const QRXString& table,
                                                  const QRXString& selection,
                                                  const std::vector<QRXTableColumn>& columns,
                                                  int32_t seconds = 0);

// A name as an SQL delimited identifier: in double quotes, each double
// quote doubled.
QRX_EXPORT QRXString qrxDelimitedIdentifier(const QRXString& name);

// "schema"."table", or "table" for an empty schema.
QRX_EXPORT QRXString qrxDelimitedTableName(const QRXString& schema, const QRXString& table);

#endif
