// A record source over columns held in memory, for the filter tests. It
// announces a chosen number of records (which need not be the truth) and
// counts the records it loaded, so a test can tell whether a pass read it.
#ifndef QRX_TEST_LOOKASIDE_SOURCE_H
#define QRX_TEST_LOOKASIDE_SOURCE_H

#include <memory>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXDataInput.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"

struct Column {
  std::string name;
  QRX_FieldType type;
  // Texts of a categorical column, numbers of a numeric one ("" missing).
  std::vector<std::string> values;
};

inline std::vector<std::string> numbersFrom(int first, int count) {
  std::vector<std::string> v;
  for (int i = 0; i < count; ++i) v.push_back(std::to_string(first + i));
  return v;
}

class MemorySource : public QRXDataSourceInput {
 public:
  // announced < -1 announces the true number of rows.
  explicit MemorySource(std::vector<Column> columns, int32_t announced = -2)
      : QRXDataSourceInput("memory"), mvColumns(std::move(columns)) {
    mvRows = mvColumns.empty() ? 0 : static_cast<int32_t>(mvColumns[0].values.size());
    mvAnnounced = announced < -1 ? mvRows : announced;
    for (const Column& c : mvColumns) {
      if (c.type == QRX_FT_CATEGORICAL || c.type == QRX_FT_BINARY) {
        auto* f = new QRXCategoricalField(c.name.c_str(), 20, c.type);
        mvCategoricalFields->addAsLast(f);
        mvFields.emplace_back(f);
      } else {
        auto* f = new QRXNumericField(c.name.c_str(), 12, c.type);
        mvNumericFields->addAsLast(f);
        mvFields.emplace_back(f);
      }
      mvAllFields->addAsLast(mvFields.back().get());
    }
  }

  int32_t getInputSize() override { return mvAnnounced; }

  QRXNumericField* numeric(const char* name) const {
    QRXNumericField* f = nullptr;
    getNumericField(name, f);
    return f;
  }
  QRXCategoricalField* categorical(const char* name) const {
    QRXCategoricalField* f = nullptr;
    getDiscreteNonNumericField(name, f);
    return f;
  }

  int loads = 0;  // records loaded into the fields since construction

 protected:
  short open2() override {
    mvPosition = 0;
    mvState = QRX_ST_OPEN;
    return 0;
  }
  int skipRecord2(int32_t n) override {
    mvPosition += n;
    if (mvPosition <= mvRows) return 1;
    mvPosition = mvRows;
    mvState = QRX_ST_END;
    return 0;
  }
  int getNextRecord2() override {
    if (mvPosition >= mvRows) {
      mvState = QRX_ST_END;
      return 0;
    }
    for (size_t i = 0; i < mvColumns.size(); ++i) {
      const std::string& v = mvColumns[i].values[static_cast<size_t>(mvPosition)];
      if (auto* c = dynamic_cast<QRXCategoricalField*>(mvFields[i].get())) {
        c->setValue(v.c_str());
      } else {
        static_cast<QRXNumericField*>(mvFields[i].get())
            ->setValueAndValidate(v.empty() ? QRX_MISSING_REAL : std::stod(v));
      }
    }
    ++mvPosition;
    ++loads;
    return 1;
  }
  short rewind2() override {
    mvPosition = 0;
    mvState = QRX_ST_OPEN;
    return 0;
  }
  void close2() override {}

 private:
  std::vector<Column> mvColumns;
  std::vector<std::unique_ptr<QRXField>> mvFields;
  int32_t mvRows = 0;
  int32_t mvAnnounced = 0;
  int32_t mvPosition = 0;
};

#endif
