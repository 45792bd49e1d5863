// Shared helpers of the term, predicate, record filter and mapping tests:
// the message fixture (every report recorded in order), small in-memory
// tables as record sources, and lists built from literals.
#ifndef QRX_TEST_TERM_SUPPORT_H
#define QRX_TEST_TERM_SUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXBuffer.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMatrix.h"
#include "QRXMatrixDataCursor.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "test_statistics_support.h"

class TermTest : public StatsTest {
 protected:
  void SetUp() override {
    StatsTest::SetUp();
    QRXBuffer::clearAuxBuffer();
  }

  struct Column {
    const char* name;
    QRX_FieldType type;
  };

  // A record source over the rows (null or blank cells are missing values)
  // whose fields test the validity of each value.
  static std::unique_ptr<QRXMatrixDataCursor> table(
      const char* name, std::initializer_list<Column> columns,
      const std::vector<std::vector<const char*>>& rows) {
    QRXArray<QRXString> names(QRXString(), 2);
    QRXArray<QRX_FieldType> types(QRX_FT_UNKNOWN, 2);
    for (const Column& c : columns) {
      names.addAsLast(QRXString(c.name));
      types.addAsLast(c.type);
    }
    int32_t rc = 0;
    QRXMatrix<char*> m(rc, static_cast<int32_t>(rows.size()), static_cast<int32_t>(columns.size()),
                       nullptr, 0);
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        const char* cell = rows[r][c];
        m.setValue(static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1),
                   cell != nullptr ? qrxNewStr(cell) : nullptr);
      }
    }
    short status = 0;
    std::unique_ptr<QRXMatrixDataCursor> source(
        new QRXMatrixDataCursor(status, QRXString(name), &names, &types, m, QRX_CT_PLAIN));
    EXPECT_EQ(0, status);
    source->allValuesAreValid(0);
    return source;
  }

  static QRXField* field(const QRXDataInput& source, const char* name) {
    QRXField* f = nullptr;
    EXPECT_EQ(1, source.getField(name, f)) << name;
    return f;
  }

  // The arguments of the last message, as texts ("" for an absent one).
  static std::vector<std::string> lastArgs() {
    return {str(QRXMsg::getLastMessageArg1()), str(QRXMsg::getLastMessageArg2()),
            str(QRXMsg::getLastMessageArg3())};
  }
};

inline QRXArray<QRXField*> fieldsOf(std::initializer_list<QRXField*> fields) {
  QRXArray<QRXField*> a(nullptr, 2);
  for (QRXField* f : fields) a.addAsLast(f);
  return a;
}

inline QRXArray<QRXString> namesOf(std::initializer_list<const char*> names) {
  QRXArray<QRXString> a(QRXString(), 2);
  for (const char* n : names) a.addAsLast(QRXString(n));
  return a;
}

#endif
