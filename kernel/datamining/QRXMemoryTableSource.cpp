/*
 * Serves tables held in memory as record sources. addTable stores a table under its schema and
 * name; open looks it up, maps the requested columns to positions, and copies just those texts
 * into a cursor. The cursor then steps through its rows and loads each text into the field of the
 * same index. That pairing rests on open building fields and rows in the same column order.
 */
#include "QRXMemoryTableSource.h"

#include <memory>
#include <unordered_map>

#include "QRXCategoricalField.h"
#include "QRXMatrixDataCursor.h"
#include "QRXMiningParamsTexts.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"

namespace {

// Copies by length rather than up to the first zero character.
std::string text(const QRXString& s) { return std::string(s.c_str(), s.length()); }

// The rows of the requested columns, one field per column.
class MemoryTableCursor : public QRXMemoryDataCursor {
 public:
  MemoryTableCursor(const QRXString& name, std::vector<std::unique_ptr<QRXField>> fields,
                    std::vector<QRXMemoryTableSource::Row> rows)
      : mvFields(std::move(fields)), mvRows(std::move(rows)) {
    if (name.length() > 0) setName(name.c_str());
    // Reads mvFields, not the parameter, which is empty after the move. The lists receive plain
    // pointers; mvFields keeps the ownership.
    for (const auto& f : mvFields) {
      addTypedField(f.get());
      mvAllFields->addAsLast(f.get());
    }
  }

  int32_t getInputSize() override { return static_cast<int32_t>(mvRows.size()); }

 protected:
  int64_t recordCount() const override { return static_cast<int64_t>(mvRows.size()); }

  int getNextRecord2() override {
    const int64_t position = nextPosition();
    // A negative position means that no record is left; 0 tells the caller so.
    if (position < 0) return 0;
    const QRXMemoryTableSource::Row& row = mvRows[static_cast<size_t>(position)];
    for (size_t c = 0; c < mvFields.size(); ++c) {
      QRXField* f = mvFields[c].get();
      const std::optional<std::string>& value = row[c];
      // The casts below are valid because open creates only categorical and numeric fields.
      if (f->isCategorical()) {
        auto* cat = static_cast<QRXCategoricalField*>(f);
        if (value)
          cat->setValueN(value->c_str(), static_cast<int32_t>(value->size()), 1);
        else
          cat->setValue(nullptr);
      } else {
        auto* num = static_cast<QRXNumericField*>(f);
        if (value)
          num->setStringValue(value->c_str(), 1, 0);
        else
          num->setRealValue(0.0, 0);
      }
    }
    return 1;
  }

 private:
  std::vector<std::unique_ptr<QRXField>> mvFields;
  std::vector<QRXMemoryTableSource::Row> mvRows;
};

}  // namespace

void QRXMemoryTableSource::addTable(const std::string& schema, const std::string& table,
                                    std::vector<std::string> columns, std::vector<Row> rows) {
  // Assigning through the key replaces an earlier table of that name as a whole, columns and rows
  // together.
  mvTables[{schema, table}] = Table{std::move(columns), std::move(rows)};
}

QRXDataSourceInput* QRXMemoryTableSource::open(const QRXString& sourceName, const QRXString& schema,
                                               const QRXString& table, const QRXString& selection,
                                               const std::vector<QRXTableColumn>& columns,
                                               int32_t seconds) {
  // Recorded before any lookup, so a failed open also counts and leaves its selection and time
  // bound behind.
  ++mvOpened;
  mvLastSelection = text(selection);
  mvSecondsAsked.push_back(seconds);
  const QRXString where = qrxDelimitedTableName(schema, table);
  const auto found = mvTables.find({text(schema), text(table)});
  if (found == mvTables.end()) {
    qrxmp::raise(2633, where.c_str(), "no such table");
    return nullptr;
  }
  const Table& t = found->second;
  // The first column of each name.
  std::unordered_map<std::string, size_t> byName;
  // Runs backwards so that the lowest position is written last and wins. For columns A, B, A the
  // entry for A is first 2, then 0. The test and decrement in one step keep the unsigned index
  // from wrapping below zero.
  for (size_t p = t.columns.size(); p-- > 0;) byName[t.columns[p]] = p;
  std::vector<size_t> positions;
  std::vector<std::unique_ptr<QRXField>> fields;
  for (const QRXTableColumn& c : columns) {
    const auto named = byName.find(text(c.name));
    if (named == byName.end()) {
      const std::string why = "no such column: " + text(qrxDelimitedIdentifier(c.name));
      qrxmp::raise(2633, where.c_str(), why.c_str());
      return nullptr;
    }
    // positions and fields grow together, one entry per requested column, so a column asked for
    // twice gets two fields.
    positions.push_back(named->second);
    if (c.type == QRX_FT_CATEGORICAL)
      fields.push_back(std::make_unique<QRXCategoricalField>(c.name.c_str(), 20, QRX_FT_CATEGORICAL));
    else
      fields.push_back(std::make_unique<QRXNumericField>(c.name.c_str(), 20, QRX_FT_NUMERIC));
  }
  std::vector<Row> rows;
  for (const Row& r : t.rows) {
    Row picked;
    // A row shorter than its table's column list reads as null in the absent columns: with
    // positions 2 and 0, a row of two texts gives null and then its first text.
    for (size_t p : positions) picked.push_back(p < r.size() ? r[p] : std::nullopt);
    rows.push_back(std::move(picked));
  }
  return new MemoryTableCursor(sourceName, std::move(fields), std::move(rows));
}
