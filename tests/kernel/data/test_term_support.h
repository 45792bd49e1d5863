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
#include "test_memory_tables.h"
#include "test_statistics_support.h"

class TermTest : public StatsTest {
 protected:
  void SetUp() override {
    StatsTest::SetUp();
    QRXBuffer::clearAuxBuffer();
  }

  using Column = MatrixColumn;

  // A record source over the rows (null or blank cells are missing values)
  // whose fields test the validity of each value.
  static std::unique_ptr<QRXMatrixDataCursor> table(
      const char* name, std::initializer_list<Column> columns,
      const std::vector<std::vector<const char*>>& rows) {
    std::vector<std::vector<std::string>> texts;
    for (const std::vector<const char*>& row : rows) {
      texts.emplace_back();
      for (const char* cell : row) texts.back().push_back(cell != nullptr ? cell : "");
    }
    return matrixTable(name, std::vector<Column>(columns), texts);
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
