// Shared helpers of tests that feed a component rows held in memory and look
// at what it writes: a record source over rows of texts and an output cursor
// that keeps the texts of every record it is given.
#ifndef QRX_TEST_MEMORY_TABLES_H
#define QRX_TEST_MEMORY_TABLES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXField.h"
#include "QRXMatrix.h"
#include "QRXMatrixDataCursor.h"
#include "QRXOutputCursor.h"
#include "QRXString.h"

struct MatrixColumn {
  const char* name;
  QRX_FieldType type;
};

// A record source over the rows, one field per column; an empty cell is a
// missing value, and the fields test the validity of each value.
inline std::unique_ptr<QRXMatrixDataCursor> matrixTable(const char* name,
                                                        const std::vector<MatrixColumn>& columns,
                                                        const std::vector<std::vector<std::string>>& rows) {
  QRXArray<QRXString> names(QRXString(), 2);
  QRXArray<QRX_FieldType> types(QRX_FT_UNKNOWN, 2);
  for (const MatrixColumn& c : columns) {
    names.addAsLast(QRXString(c.name));
    types.addAsLast(c.type);
  }
  int32_t rc = 0;
  QRXMatrix<char*> m(rc, static_cast<int32_t>(rows.size()), static_cast<int32_t>(columns.size()), nullptr, 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      m.setValue(static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1),
                 rows[r][c].empty() ? nullptr : qrxNewStr(rows[r][c].c_str()));
    }
  }
  short status = 0;
  std::unique_ptr<QRXMatrixDataCursor> source(
      new QRXMatrixDataCursor(status, QRXString(name), &names, &types, m, QRX_CT_PLAIN));
  EXPECT_EQ(0, status);
  source->allValuesAreValid(0);
  return source;
}

// An output cursor that keeps, per record, the texts of its fields ("" for
// a missing value), and the field names it was given.
class RecordingSink : public QRXOutputCursor {
 public:
  explicit RecordingSink(const char* name = "recorded output") : QRXOutputCursor(name, nullptr) {}
  short open2(int32_t n) override {
    ++opened;
    announced = n;
    mvState = QRX_ST_OPEN;
    return 0;
  }
  short putRecord2() override {
    if (mvState != QRX_ST_OPEN || failWrites) return -2;
    std::vector<std::string> row;
    for (int32_t i = 0; i < mvFields->size(); ++i) {
      const QRXField* f = (*mvFields)[i];
      row.push_back(f->isValidValue() && f->getStringValue() != nullptr ? f->getStringValue() : "");
    }
    rows.push_back(row);
    return 0;
  }
  short close2() override {
    mvState = QRX_ST_CLOSED;
    return 0;
  }
  short initRecord(const QRXArray<QRXField*>* fields) override {
    setFieldList(fields);
    names.clear();
    for (int32_t i = 0; fields != nullptr && i < fields->size(); ++i) names.push_back((*fields)[i]->getName());
    return 0;
  }
  QRX_State getState() const override { return mvState; }
  int opened = 0;
  int32_t announced = -1;
  bool failWrites = false;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
};

#endif  // QRX_TEST_MEMORY_TABLES_H
