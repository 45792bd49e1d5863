// Shared pieces of the regression tests: a fixture with the thread's message
// instance, PMML documents of regression models built from a few parts, and
// setting the values of a model's fields as a feeder would.
#ifndef QRX_REGRESSION_TEST_SUPPORT_H
#define QRX_REGRESSION_TEST_SUPPORT_H

#include <string>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXRegressionModel.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "message_instance_test.h"
#include "test_trace_env.h"

class RegressionTest : public MessageInstanceTest {
 protected:
  static short load(QRXRegressionModel& model, const std::string& text) {
    QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()),
                     static_cast<uint32_t>(text.size()), "test");
    QRXLangContext context;
    return model.loadPMML(&data, &context);
  }

  // Sends the kernel's trace at level to a file; read with traceText.
  void traceTo(const char* level) {
    te.env.set("QRX_TRACEFILE", te.file("trace.log"));
    te.env.set("QRX_TRACELEVEL", level);
    QRXTrace::exit();
    QRXTrace::getInstance().setFlush(1);
  }
  std::string traceText() { return readFile(te.file("trace.log")); }

};

// A document with the dictionary x, z (continuous), c (categorical a, b)
// and the target y; app is the Application name ("" for none).
inline std::string regressionPMML(const std::string& version, const std::string& modelAttributes,
                                  const std::string& body, const std::string& app = "",
                                  const std::string& extension = "",
                                  const std::string& target = "continuous") {
  std::string header = "<Header copyright=\"c\">";
  if (!app.empty()) header += "<Application name=\"" + app + "\" version=\"1\"/>";
  header += "</Header>";
  const std::string targetValues =
      target == "continuous" ? "" : "<Value value=\"A\"/><Value value=\"B\"/><Value value=\"C\"/>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"" + version + "\">" + header +
         "<DataDictionary numberOfFields=\"4\">"
         "<DataField name=\"x\" optype=\"continuous\"/>"
         "<DataField name=\"z\" optype=\"continuous\" x-significance=\"0.25\"/>"
         "<DataField name=\"c\" optype=\"categorical\"><Value value=\"a\"/><Value value=\"b\"/>"
         "</DataField><DataField name=\"y\" optype=\"" +
         target + "\">" + targetValues +
         "</DataField></DataDictionary>"
         "<RegressionModel " +
         modelAttributes +
         "><MiningSchema><MiningField name=\"x\"/><MiningField name=\"z\"/>"
         "<MiningField name=\"c\"/><MiningField name=\"y\" usageType=\"predicted\"/>"
         "</MiningSchema>" +
         body + "</RegressionModel>" + extension + "</PMML>";
}

inline const char* kRegression21 = "functionName=\"regression\" targetFieldName=\"y\"";
inline const char* kRegression20 = "modelType=\"linearRegression\" targetFieldName=\"y\"";

// Sets a field as the record feeder does: a value, or missing for null.
inline void setNumber(QRXField* field, const double* value) {
  ASSERT_NE(nullptr, field);
  field->allValuesAreValid(0);
  auto* n = static_cast<QRXNumericField*>(field);
  if (value != nullptr)
    n->setValue(*value);
  else
    n->setRealValue(0.0, 0);
}

inline void setNumber(QRXField* field, double value) { setNumber(field, &value); }

inline void setText(QRXField* field, const char* text) {
  ASSERT_NE(nullptr, field);
  field->allValuesAreValid(0);
  static_cast<QRXCategoricalField*>(field)->setValue(text);
}

#endif
