// Shared helpers of the record buffer, sample filter and sort filter tests:
// a record source of rows with one numeric field "x" and one categorical
// field "c" (over the filter tests' memory source), and a reader that
// collects what a source delivers.
#ifndef QRX_TEST_RECORD_BUFFER_SUPPORT_H
#define QRX_TEST_RECORD_BUFFER_SUPPORT_H

#include <optional>
#include <string>
#include <vector>

#include "test_lookaside_source.h"

struct TestRow {
  std::optional<double> x;  // none: missing
  const char* c;            // null: missing
};

class RowSource : public MemorySource {
 public:
  // announced < -1 announces the true number of rows.
  explicit RowSource(const std::vector<TestRow>& rows, int32_t announced = -2)
      : MemorySource(columnsOf(rows), announced) {}

  // Records 1 .. n with x = the record's number and c = "r<number>".
  static std::vector<TestRow> numbered(int n) {
    std::vector<TestRow> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({static_cast<double>(i), "r"});
    return rows;
  }

  QRXNumericField* x() const { return numeric("x"); }
  QRXCategoricalField* c() const { return categorical("c"); }
  // Rows loaded since construction.
  int reads() const { return loads; }

 private:
  static std::vector<Column> columnsOf(const std::vector<TestRow>& rows) {
    Column x{"x", QRX_FT_CONTINUOUS, {}};
    Column c{"c", QRX_FT_CATEGORICAL, {}};
    for (const TestRow& row : rows) {
      x.values.push_back(row.x ? std::to_string(*row.x) : "");
      c.values.push_back(row.c != nullptr ? row.c : "");
    }
    return {x, c};
  }
};

// The x values of every record the source delivers until it answers 0.
inline std::vector<double> readAllX(QRXDataInput& in, QRXNumericField* x) {
  std::vector<double> values;
  while (in.getNextRecord() == 1) values.push_back(x->getRealValue());
  return values;
}

inline std::vector<double> reals(std::initializer_list<double> values) { return values; }

#endif
