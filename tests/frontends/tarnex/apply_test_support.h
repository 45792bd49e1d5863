// Shared pieces of the apply and cache function tests: stored models made
// from small PMML texts, a regression kernel whose answer the test knows
// (1 + 2x over the record's field "x"), and a fixture that plugs it in and
// leaves no cache behind.
#ifndef QRX_APPLY_TEST_SUPPORT_H
#define QRX_APPLY_TEST_SUPPORT_H

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "QRXApply.h"
#include "QRXHeadedModel.h"
#include "QRXKernelFactory.h"
#include "QRXModelCache.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXScoringKernel.h"
#include "QRXScoringResult.h"
#include "QRXTrace.h"
#include "QRXUdfCall.h"
#include "test_entry_support.h"
#include "test_trace_env.h"

// A linear regression PMML over "x"; name is the model's name.
inline std::string linearPmml(const std::string& name = "lin") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<PMML version=\"2.1\"><Header copyright=\"test\"/>"
         "<DataDictionary numberOfFields=\"2\"><DataField name=\"x\" optype=\"continuous\"/>"
         "<DataField name=\"y\" optype=\"continuous\"/></DataDictionary>"
         "<RegressionModel modelName=\"" +
         name +
         "\" functionName=\"regression\" modelType=\"linearRegression\" targetFieldName=\"y\">"
         "<MiningSchema><MiningField name=\"x\"/><MiningField name=\"y\" usageType=\"predicted\"/>"
         "</MiningSchema><RegressionTable intercept=\"1\">"
         "<NumericPredictor name=\"x\" exponent=\"1\" coefficient=\"2\"/></RegressionTable>"
         "</RegressionModel></PMML>";
}

// The stored model (header and compressed PMML) of a PMML text.
inline std::string storedModel(const std::string& pmml) {
  const bool started = !QRXMsg::instanceExists();
  if (started) {
    UConverter* conv = QRXString::createConverter("UTF-8");
    QRXMsg::init(QRX_CALL_UDF, "test", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv,
                 nullptr);
    QRXString::deleteConverter(conv);
  }
  std::string out;
  {
    short rc = 0;
    QRXHeadedModel model(rc, QRX_CALL_UDF, QRXString("test"), QRXString::getDefaultLocale(),
                         QRXString("1208"), reinterpret_cast<const unsigned char*>(pmml.data()),
                         static_cast<int32_t>(pmml.size()), 1);
    QRXDMemData data;
    if (rc >= 0 && model.getHeadedModelInBuffer(data) >= 0)
      out.assign(reinterpret_cast<const char*>(data.data), data.length);
  }
  if (started) QRXMsg::exit();
  return out;
}

inline std::string record(double x) {
  return "<row><column name=\"x\">" + std::to_string(x) + "</column></row>";
}

// predVal = 1 + 2x; counts its opens and lives.
class LinearKernel : public QRXScoringKernel {
 public:
  LinearKernel() {
    built = 1;
    ++alive;
  }
  ~LinearKernel() override {
    delete field;
    --alive;
  }
  short open(QRXDMemData, QRXLangContext*) override {
    ++opens;
    field = new QRXNumericField("x", 8, QRX_FT_CONTINUOUS);
    activeFields = new QRXArray<QRXField*>(nullptr, 2);
    activeFields->addAsLast(field);
    return 0;
  }
  short score(QRXScoringResult* result) override {
    result->resetText();
    double x = 0;
    if (!field->getRealValue(x)) return 0;
    return result->castReg()->setPredVal(1 + 2 * x);
  }
  short close() override { return 0; }
  static QRXScoringKernel* make() { return new LinearKernel; }

  QRXNumericField* field = nullptr;
  static std::atomic<int> alive;
  static std::atomic<int> opens;
};

class ApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    te.env.unset("QRX_MX_MAX_OPEN_MODELS");
    te.env.unset("QRXMX_CACHE");
    te.env.set("QRX_MX_FILE_DIR", te.dir.path());
    QRXTrace::exit();
    saved = QRXKernelFactory::setCreator(QRX_KK_POLREG, &LinearKernel::make);
    LinearKernel::opens = 0;
  }
  void TearDown() override {
    QRXModelCache::destroyModelCache();
    QRXKernelFactory::setCreator(QRX_KK_POLREG, saved);
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    QRXTrace::exit();
    EXPECT_EQ(0, LinearKernel::alive.load()) << "an opened model was not freed";
  }
  // The database functions' error object reads the QRX_MX_ names.
  void traceAll() {
    for (const char* prefix : {"QRX_", "QRX_MX_"}) {
      te.env.set(std::string(prefix) + "TRACEFILE", te.file("trace.log"));
      te.env.set(std::string(prefix) + "TRACELEVEL", "ALL");
    }
    QRXTrace::exit();
    QRXTrace::getInstance().setFlush(1);
  }
  // Ends the trace first: a later start-up of the error object may have
  // switched its flushing off.
  int traceCount(const std::string& text) {
    QRXTrace::exit();
    int n = 0;
    for (const std::string& line : readLines(te.file("trace.log")))
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }
  // One row through a statement's call site: the call type its position
  // gives, the model and record set (null pointers: NULL).
  void row(QRXUdfCall& call, const std::string* model, const std::string* rec) {
    if (model != nullptr)
      call.setText(0, model->data(), model->size());
    else
      call.setNull(0);
    if (rec != nullptr)
      call.setText(1, rec->data(), rec->size());
    else
      call.setNull(1);
    call.call(call.nextScalarCall());
  }
  static double predVal(const QRXUdfCall& call) {
    const std::string text = call.text(0);
    int n = 0;
    const char* v = qrxXmlFindContent(text.c_str(), static_cast<int>(text.size()), "predVal", &n);
    return v != nullptr ? std::stod(std::string(v, static_cast<size_t>(n))) : -1e300;
  }

  TraceEnvironment te;
  QRXKernelCreator saved = nullptr;
};

#endif
