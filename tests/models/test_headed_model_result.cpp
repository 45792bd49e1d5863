/*
 * Builds a headed model straight from a result object and checks what ends up in the model's
 * buffers. TreeResult writes a one-element tree model into the stream it is given, or returns -2
 * before writing anything, and the model's constructor passes that outcome on through rc. The
 * first test then reads the header, the PMML text and the cost rate; the second checks the return
 * code and the message id.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "QRXDResult.h"
#include "QRXHeadedModel.h"
#include "QRXModelTexts.h"
#include "QRXUXMLostream.h"
#include "model_test_support.h"

namespace {

// A result that writes a small tree model, or fails to.
class TreeResult : public QRXDResult {
 public:
  explicit TreeResult(bool fails) : QRXDResult(QRX_RT_TREE_CLASSIF), mvFails(fails) {
    // The name has 11 characters, the length that the first test reads from the header at offset
    // 32.
    updateName("from result");
  }
  short loadResults(const QRXDMemData&, const QRXLangContext*) override { return 0; }
  short saveResults(QRXUXMLostream& out) override {
    if (mvFails) return -2;
    out.startElem("PMML");
    out.writeAttr("version", "2.0", 0);
    out.startElem("TreeModel");
    out.writeAttr("modelName", "inside", 0);
    out.writeAttr("x-costRate", 0.125);
    out.closeElemEmpty("TreeModel");
    out.endElem("PMML");
    return 0;
  }

 private:
  bool mvFails;
};

class HeadedModelResultTest : public ModelTest {};

TEST_F(HeadedModelResultTest, resultWritesTheStoredModel) {
  TreeResult result(false);
  // Starts nonzero so that a constructor that never sets rc fails the assertion below.
  short rc = 1;
  QRXHeadedModel m(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("UTF-8"), result);
  ASSERT_EQ(rc, 0) << m.getErrorMsg().c_str();
  QRXDMemData buf;
  ASSERT_EQ(m.getHeadedModelInBuffer(buf), 0);
  // The header carries the result's type and name.
  EXPECT_EQ(qrxGetBE16(buf.data + 8), 4);
  EXPECT_EQ(qrxGetBE16(buf.data + 32), 11);
  QRXDMemData text;
  ASSERT_EQ(m.getPMMLInBuffer(text), 0);
  const std::string pmml(reinterpret_cast<const char*>(text.data), text.length);
  EXPECT_EQ(pmml.find('\n'), std::string::npos) << pmml;
  EXPECT_NE(pmml.find("<TreeModel modelName=\"inside\" x-costRate=\"0.125\"/>"), std::string::npos)
      << pmml;
  double rate = 0;
  int na = 1;
  EXPECT_EQ(m.getCostRate(rate, na), 0);
  EXPECT_EQ(rate, 0.125);
}

TEST_F(HeadedModelResultTest, resultThatCannotWriteGives2023) {
  TreeResult result(true);
  short rc = 0;
  QRXHeadedModel m(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("UTF-8"), result);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(m.getErrorMsgId(), qrxm::kMsgResultNotWritten);
}

}  // namespace
