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

// Opens the stored PMML through the scoring road (function, one task with
// spec) and scores each record text; an error gives "error <status>".
inline std::vector<std::string> scoreThroughTheScoringCore(const std::string& pmml,
                                                           QRX_MiningFunction function,
                                                           const std::vector<std::string>& rows,
                                                           const char* spec = nullptr) {
  std::vector<std::string> out;
  char sqlState[8] = "";
  char message[80] = "";
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  QRXContextObject context(sqlState, message);
  EXPECT_EQ(0, context.initErrorAndTrace("DM_applyClusModel", 1208, nullptr));
  short rc = 0;
  QRXHeadedModel stored(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("1208"),
                        reinterpret_cast<const unsigned char*>(pmml.data()),
                        static_cast<int32_t>(pmml.size()), 1);
  EXPECT_EQ(0, rc) << stored.getErrorMsg().c_str();
  if (rc != 0) return out;
  short status = -9;
  QRXOpenedModel* opened = qrxModelOpen(status, &context, stored, function, nullptr);
  EXPECT_NE(nullptr, opened) << message;
  if (opened == nullptr) {
    out.push_back(std::string("open ") + message);
    return out;
  }
  opened->incrementUseCount();
  QRXXMLScoringTask* task = new QRXXMLScoringTask(status, opened, spec);
  EXPECT_EQ(0, status);
  for (const std::string& row : rows) {
    std::string text = row;
    char* result = nullptr;
    const short s = qrxModelFetch(&context, task, &text[0], &result);
    out.push_back(s < 0 ? "error " + std::to_string(s)
                        : std::string(result != nullptr ? result : ""));
  }
  delete task;
  return out;
}

#endif
