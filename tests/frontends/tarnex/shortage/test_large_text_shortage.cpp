// A model text of 1 MB or more in UTF-16 has pages of its own, mapped
// rather than taken from the heap. Every such map of an import and of an
// open, made to fail in turn, is exhaustion as a failed new[] there is: the
// kernel's 1003, then the model's 1802 with the bytes asked for under
// SQLSTATE 38M01 and a NULL result; the same call gives its result
// afterwards.
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "QRXUdfCall.h"
#include "qrx_alloc_fail.h"
#include "test_entry_support.h"

namespace {

// A linear regression whose text, with a comment of 600,000 characters,
// is 1.2 MB and more in UTF-16.
std::string largeRegressionText() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\"><Header copyright=\"test\"/><!--" +
         std::string(600000, 'c') +
         "--><DataDictionary numberOfFields=\"2\"><DataField name=\"x\" optype=\"continuous\"/>"
         "<DataField name=\"y\" optype=\"continuous\"/></DataDictionary>"
         "<RegressionModel modelName=\"big\" functionName=\"regression\" modelType=\"linearRegression\" "
         "targetFieldName=\"y\"><MiningSchema><MiningField name=\"x\"/><MiningField name=\"y\" "
         "usageType=\"predicted\"/></MiningSchema><RegressionTable intercept=\"1\"><NumericPredictor "
         "name=\"x\" exponent=\"1\" coefficient=\"2\"/></RegressionTable></RegressionModel></PMML>";
}

struct LargeTextCalls {
  QRXUdfCall import{dallEntry("udf_impRegressModelF")};
  QRXUdfCall open{dallEntry("udf_openRegressModelF")};
  QRXUdfCall close{dallEntry("udf_closeModelF")};
  const std::string text = largeRegressionText();
  std::string model;

  LargeTextCalls() {
    for (QRXUdfCall* c : {&import, &open, &close}) c->setDbinfo("DB", "ALICE", 1208, 1208);
  }
  void callImport() {
    import.setText(0, text.data(), text.size());
    import.call();
  }
  void callOpen() {
    open.setText(0, model.data(), model.size());
    open.setText(1, "b1", 2);
    open.setInteger(2, 1);
    open.call();
  }
};

// Calls work with its nth anonymous map made to fail, for n = 1, 2, ...
// until none fails; returns how many did. A failed call reports the
// exhaustion of bytes and the same call succeeds afterwards.
template <typename Work, typename Check>
int64_t failEveryMap(QRXUdfCall& call, size_t bytes, Work work, Check check) {
  const std::string expected = "E 1802: Memory for the model cannot be allocated (" + std::to_string(bytes) + " bytes).";
  int64_t failed = 0;
  for (int64_t nth = 1;; ++nth) {
    testing::internal::CaptureStderr();
    qrxAllocFailArmMaps(nth);
    work();
    const bool fired = qrxAllocFailFired() != 0;
    qrxAllocFailDisarm();
    const std::string written = testing::internal::GetCapturedStderr();
    if (!fired) {
      EXPECT_STREQ(call.sqlState(), "00000") << call.message();
      check();
      return failed;
    }
    ++failed;
    EXPECT_STREQ(call.sqlState(), "38M01") << "map " << nth;
    EXPECT_EQ(call.message(), expected) << "map " << nth;
    EXPECT_NE(written.find("S 1003: "), std::string::npos) << "map " << nth << ": " << written;
    EXPECT_TRUE(call.isNull(0)) << "map " << nth;
    work();
    EXPECT_STREQ(call.sqlState(), "00000") << "again after map " << nth << ": " << call.message();
    check();
  }
}

TEST(LargeTextShortage, aFailedMapOfALargeModelTextEndsInTheOutOfMemoryErrorAndTheCallWorksAgain) {
  LargeTextCalls calls;
  // The import's room is for the text and a terminating unit, with one to
  // spare; the open decompresses the stored text of as many units.
  const size_t units = calls.text.size();
  const int64_t importMaps = failEveryMap(calls.import, 2 * (units + 2), [&] { calls.callImport(); }, [&] {
    ASSERT_FALSE(calls.import.isNull(0));
    calls.model = calls.import.text(0);
  });
  EXPECT_GT(importMaps, 0);
  ASSERT_FALSE(calls.model.empty());
  const int64_t openMaps = failEveryMap(calls.open, 2 * units, [&] { calls.callOpen(); }, [&] {
    ASSERT_FALSE(calls.open.isNull(0));
    calls.close.setInteger(0, calls.open.integer(0));
    calls.close.call();
    EXPECT_EQ(calls.close.integer(0), 1);
  });
  EXPECT_GT(openMaps, 0);
}

}  // namespace
