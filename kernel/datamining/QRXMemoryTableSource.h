// QRXMemoryTableSource: a table source over tables held in memory, for
// tests and for hosts without a database. Tables are found by schema and
// table name exactly; a row holds one text per column of the table, a null
// text being an SQL null. Numbers are read in neutral notation. The
// selection is not applied: the last one asked for is kept for inspection,
// and so are the time bounds asked for.
//
// Ownership: the source keeps copies of the tables; each record source it
// answers holds its own copy of the rows it reads.
//
// Thread safety: one thread at a time.
#ifndef QRX_MEMORY_TABLE_SOURCE_H
#define QRX_MEMORY_TABLE_SOURCE_H

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QRXTableSource.h"
#include "qrxexport.h"

class QRX_EXPORT QRXMemoryTableSource : public QRXTableSource {
 public:
  using Row = std::vector<std::optional<std::string>>;

  // Adds or replaces the table.
  void addTable(const std::string& schema, const std::string& table,
                std::vector<std::string> columns, std::vector<Row> rows);

  // Unknown tables and columns give error 2633.
  QRXDataSourceInput* open(const QRXString& sourceName, const QRXString& schema,
                           const QRXString& table, const QRXString& selection,
                           const std::vector<QRXTableColumn>& columns, int32_t seconds) override;
  using QRXTableSource::open;

  const std::string& lastSelection() const { return mvLastSelection; }
  // The time bound of each open, in order.
  const std::vector<int32_t>& secondsAsked() const { return mvSecondsAsked; }
  // How often open was asked for.
  int opened() const { return mvOpened; }

 private:
  struct Table {
    std::vector<std::string> columns;
    std::vector<Row> rows;
  };
  std::map<std::pair<std::string, std::string>, Table> mvTables;
  std::string mvLastSelection;
  std::vector<int32_t> mvSecondsAsked;
  int mvOpened = 0;
};

#endif
