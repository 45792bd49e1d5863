/*
 * Checks how errors are reported and models opened in whichever variant the tests are built for:
 * kOracleVariant and kHasKernels pick the expected values, so the same source serves each build.
 * Each context is set up with initErrorAndTrace before anything is reported or opened through it.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "QRXContextObject.h"
#include "QRXModelOpen.h"
#include "QRXMsg.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTypes.h"
#include "QRXString.h"

using namespace qrxscoring;

namespace {

class VariantReporting : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    ::setenv("QRX_MX_ERRORFILE", "NONE", 1);
  }
  // A loop, because one test alone initialises four contexts and more than one message instance
  // may be left.
  void TearDown() override {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }
};

}  // namespace

TEST_F(VariantReporting, codesAndTextLengthAreTheVariants) {
  struct Case {
    short severity;
    int32_t number;
    const char* tarnex;
    const char* oracle;
  };
  const Case cases[] = {{QRX_SEV_WARNING, 8917, "01HM0", "20102"},
                        {QRX_SEV_ERROR, 3100, "38M00", "20100"},
                        {QRX_SEV_ERROR, 8901, "38M01", "20101"}};
  // Longer than either variant's limit of 69 or 255 characters, so the text has to be cut.
  const std::string longText(600, 'y');
  for (const Case& c : cases) {
    char sqlState[kExternalCodeLength + 2];
    char message[kMessageTextLength + 2];
    QRXContextObject context(sqlState, message);
    ASSERT_EQ(0, context.initErrorAndTrace("test", 1208, nullptr));
    context.generateSqlQrxException(c.number, c.severity, longText.c_str(), longText.c_str());
    EXPECT_STREQ(kOracleVariant ? c.oracle : c.tarnex, sqlState) << c.number;
  }
  char message[kMessageTextLength + 2];
  // The filler is not zero, so the buffer holds no terminator until the call writes one.
  std::memset(message, '#', sizeof message);
  QRXContextObject context(nullptr, message);
  ASSERT_EQ(0, context.initErrorAndTrace("test", 1208, nullptr));
  context.generateSqlQrxException(kMsgPMMLVersion, QRX_SEV_ERROR, longText.c_str(), nullptr);
  EXPECT_EQ(static_cast<size_t>(kMessageTextLength), std::strlen(context.getMessageText()));
  EXPECT_EQ(kOracleVariant ? 255 : 69, kMessageTextLength);
  EXPECT_EQ(kOracleVariant ? QRX_CALL_ORACLE : QRX_CALL_UDF, kCallType);
}

TEST_F(VariantReporting, onlyKernelBuildsOpenModels) {
  // The type is given with success but both model getters fail, so a build with kernels ends the
  // open with -2.
  class NoModel : public QRXModelSource {
   public:
    short getType(int32_t& t) override {
      t = 4;
      return 0;
    }
    int32_t getHeaderLength() override { return -1; }
    short getHeadedModelInBuffer(QRXDMemData&) override { return -2; }
    short getPMMLUTF16BEInBuffer(QRXDMemData&) override { return -2; }
  } model;
  QRXContextObject context(nullptr, nullptr);
  ASSERT_EQ(0, context.initErrorAndTrace("test", 1208, nullptr));
  // Neither 0 nor -2, so the open has to write the status itself.
  short status = 7;
  EXPECT_EQ(nullptr, qrxModelOpen(status, &context, model, QRX_MF_ANY, nullptr));
  EXPECT_EQ(kHasKernels ? -2 : 0, status);
  if (!kHasKernels) {
    // Without kernels the open gives null and status 0, and a fetch with that null model also
    // succeeds.
    EXPECT_EQ(0, qrxModelFetch(&context, nullptr, nullptr, nullptr));
  }
}
