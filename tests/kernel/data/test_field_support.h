// Shared helpers of the field tests: the statistics fixture (message file
// with the reports raised), lists built from literals, and a stand-in term
// for computed fields.
#ifndef QRX_TEST_FIELD_SUPPORT_H
#define QRX_TEST_FIELD_SUPPORT_H

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXArray.h"
#include "QRXField.h"
#include "QRXFieldDescr.h"
#include "test_statistics_support.h"

using FieldTest = StatsTest;

// A list of texts that points at the literals (the field copies them).
inline QRXArray<char*> textsOf(std::initializer_list<const char*> texts) {
  QRXArray<char*> a(nullptr, 2);
  for (const char* t : texts) a.addAsLast(const_cast<char*>(t));
  return a;
}

// Takes over a new array of new texts.
inline std::vector<std::string> takeTexts(QRXArray<char*>* texts) {
  std::vector<std::string> out;
  if (texts == nullptr) return out;
  for (int32_t i = 0; i < texts->size(); ++i) {
    out.push_back((*texts)[i] != nullptr ? (*texts)[i] : "<null>");
    delete[] (*texts)[i];
  }
  delete texts;
  return out;
}

// The texts a field lends through visitStringValues.
inline std::vector<std::string> visitedTexts(const QRXField& field) {
  std::vector<std::string> out;
  field.visitStringValues([](void* list, const char* text) { static_cast<std::vector<std::string>*>(list)->push_back(text); },
                          &out);
  return out;
}

// A term stand-in: answers a fixed value and validity, and the fields it
// was given as arguments (all referenced, none owned).
class FakeTerm : public QRXFieldDescr {
 public:
  explicit FakeTerm(std::vector<QRXField*> fields = {}) : mvFields(std::move(fields)) {}
  int eval(double& value, QRX_ComputationState state) override {
    lastState = state;
    value = real;
    return valid;
  }
  int eval(char*& value, QRX_ComputationState state) override {
    lastState = state;
    value = const_cast<char*>(text);
    return valid;
  }
  QRXArray<QRXField*>* getAllFields() const override { return list(mvFields); }
  QRXArray<QRXField*>* getReferencedFields() const override {
    return list(referenced.empty() ? mvFields : referenced);
  }
  const char* getType() const override { return type; }

  double real = 0.0;
  const char* text = nullptr;
  int valid = 1;
  const char* type = nullptr;
  std::vector<QRXField*> referenced;
  QRX_ComputationState lastState = QRX_CS_OPEN;

 private:
  static QRXArray<QRXField*>* list(const std::vector<QRXField*>& fields) {
    if (fields.empty()) return nullptr;
    QRXArray<QRXField*>* a = new QRXArray<QRXField*>(nullptr, 2);
    for (QRXField* f : fields) a->addAsLast(f);
    return a;
  }
  std::vector<QRXField*> mvFields;
};

#endif
