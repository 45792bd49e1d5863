// Shared pieces of the neural scoring tests: a fixture with the thread's
// message instance, opening a kernel on PMML text, setting a field's value
// as a feeder would, and scoring PMML through the whole scoring road.
#ifndef QRX_NEURAL_TEST_SUPPORT_H
#define QRX_NEURAL_TEST_SUPPORT_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelOpen.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTask.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "message_instance_test.h"
#include "scoring_core_road.h"
#include "test_trace_env.h"

class NeuralTest : public MessageInstanceTest {
 protected:
  // pmml as the opened model hands it over (the text's own encoding here).
  template <class Kernel>
  static short openOn(Kernel& kernel, const std::string& pmml) {
    QRXDMemData data(reinterpret_cast<const unsigned char*>(pmml.data()),
                     static_cast<uint32_t>(pmml.size()), "test");
    QRXLangContext context;
    return kernel.open(data, &context);
  }

};

// The field of that name among the kernel's active fields.
inline QRXField* fieldOf(const QRXArray<QRXField*>* fields, const char* name) {
  if (fields == nullptr) return nullptr;
  for (int32_t i = 0; i < fields->size(); ++i) {
    QRXField* f = (*fields)[i];
    if (f != nullptr && f->getName() != nullptr && std::string(f->getName()) == name) return f;
  }
  return nullptr;
}

// Sets a field as the record feeder does: a number, or missing for null.
inline void setNumberValue(QRXField* field, const double* value) {
  ASSERT_NE(nullptr, field);
  field->allValuesAreValid(0);
  auto* n = static_cast<QRXNumericField*>(field);
  if (value != nullptr)
    n->setValue(*value);
  else
    n->setRealValue(0.0, 0);
}

inline void setTextValue(QRXField* field, const char* text) {
  ASSERT_NE(nullptr, field);
  field->allValuesAreValid(0);
  auto* c = static_cast<QRXCategoricalField*>(field);
  if (text != nullptr) {
    c->setValue(text);
  } else {
    c->setValue("");
    c->setValidity(0);
  }
}

#endif
