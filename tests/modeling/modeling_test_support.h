// Helpers of the modeling library tests: the call areas of a row of qrxx's
// table, set and read by input and result, and a fixture with a private
// error log and a message instance that outlives each call, so the last
// message's number and texts can be read after it.
#ifndef QRX_MODELING_TEST_SUPPORT_H
#define QRX_MODELING_TEST_SUPPORT_H

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "QRXDMError.h"
#include "QRXMsg.h"
#include "QRXUdfCall.h"
#include "QRXXEntryTable.h"
#include "model_test_support.h"

inline const QRXUdfEntry& modelingEntry(const char* symbol) {
  int32_t n = 0;
  const QRXUdfEntry* rows = qrxxEntryTable(&n);
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(rows[i].symbol, symbol) == 0) return rows[i];
  throw std::runtime_error(std::string("no row for ") + symbol);
}

// One call site of a modeling function.
class ModelingCall {
 public:
  explicit ModelingCall(const QRXUdfEntry& entry) : mvCall(entry) {
    mvCall.setDbinfo("TESTDB", "TESTER", 1208, 1208);
  }
  explicit ModelingCall(const char* symbol) : ModelingCall(modelingEntry(symbol)) {}

  ModelingCall& text(int32_t input, const std::string& s) {
    EXPECT_TRUE(mvCall.setText(input, s.data(), s.size()));
    return *this;
  }
  ModelingCall& integer(int32_t input, int64_t v) {
    EXPECT_TRUE(mvCall.setInteger(input, v));
    return *this;
  }
  ModelingCall& real(int32_t input, double v) {
    mvCall.setDouble(input, v);
    return *this;
  }
  ModelingCall& null(int32_t input) {
    mvCall.setNull(input);
    return *this;
  }
  ModelingCall& run() {
    mvCall.call();
    return *this;
  }

  QRXUdfCall& areas() { return mvCall; }
  bool isNull() const { return mvCall.isNull(0); }
  std::string out() const { return mvCall.text(0); }
  int64_t integerOut() const { return mvCall.integer(0); }
  double realOut() const { return mvCall.real(0); }
  std::string state() const { return mvCall.sqlState(); }
  std::string message() const { return mvCall.message(); }
  // The message number the message area starts with ("E 1103: ..."), 0
  // without one.
  int32_t messageNumber() const {
    const char* m = mvCall.message();
    return (m[0] != '\0' && m[1] == ' ') ? std::atoi(m + 2) : 0;
  }

 private:
  QRXUdfCall mvCall;
};

// The last message's texts on this thread.
inline std::string lastArg(int k) {
  switch (k) {
    case 1: return QRXMsg::getLastMessageArg1().c_str();
    case 2: return QRXMsg::getLastMessageArg2().c_str();
    case 3: return QRXMsg::getLastMessageArg3().c_str();
    default: return std::string();
  }
}

class ModelingTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    short rc = 0;
    mvHolder.reset(new QRXDMError(rc, QRX_CALL_UDF, QRXString("holder"),
                                  QRXString::getDefaultLocale(), QRXString("1208"), QRXCallId()));
    mvHolder->init();
  }
  void TearDown() override {
    mvHolder.reset();
    ModelTest::TearDown();
  }

  std::unique_ptr<QRXDMError> mvHolder;
};

#endif
