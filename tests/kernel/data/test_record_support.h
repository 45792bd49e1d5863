// Shared helpers of the record text, feeder and record source tests: the
// message fixture (every report recorded in order), fields made by name, and
// short readers of a field's current value.
#ifndef QRX_TEST_RECORD_SUPPORT_H
#define QRX_TEST_RECORD_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXArray.h"
#include "QRXCategoricalField.h"
#include "QRXField.h"
#include "QRXNumericField.h"
#include "test_statistics_support.h"

using RecordTest = StatsTest;

// Fields owned by the test, listed in the order they were made.
class TestFields {
 public:
  QRXNumericField* numeric(const char* name, const char* alias = nullptr) {
    auto* f = new QRXNumericField(name, 12, QRX_FT_NUMERIC);
    return keep(f, alias);
  }
  QRXCategoricalField* categorical(const char* name, const char* alias = nullptr) {
    auto* f = new QRXCategoricalField(name, 10, QRX_FT_CATEGORICAL);
    return keep(f, alias);
  }
  QRXArray<QRXField*>& list() { return mvList; }

 private:
  template <class F>
  F* keep(F* f, const char* alias) {
    f->allValuesAreValid(0);
    if (alias != nullptr) f->setAlias(alias);
    mvOwned.emplace_back(f);
    mvList.addAsLast(f);
    return f;
  }
  std::vector<std::unique_ptr<QRXField>> mvOwned;
  QRXArray<QRXField*> mvList{nullptr, 2};
};

// "<missing>" for an invalid value, else the value's text.
inline std::string valueOf(const QRXField* f) {
  if (!f->isValidValue()) return "<missing>";
  const char* t = f->getStringValue();
  return t != nullptr ? t : "<null>";
}

inline std::string realOf(const QRXNumericField* f) {
  if (!f->isValidValue()) return "<missing>";
  return std::to_string(f->getRealValue());
}

#endif
