// A real stored model through the scoring road: opened, recognised again by
// its header, and checked for import.
#include <cstring>
#include <string>

#include "QRXContextObject.h"
#include "QRXDResult.h"
#include "QRXHeadedModel.h"
#include "QRXModelCheck.h"
#include "QRXModelOpen.h"
#include "scoring_test_support.h"

namespace {

const char* kTreePMML =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<PMML version=\"2.0\"><Header copyright=\"x\"/>"
    "<DataDictionary numberOfFields=\"2\">"
    "<DataField name=\"x\" optype=\"continuous\"/>"
    "<DataField name=\"y\" optype=\"categorical\"><Value value=\"a\"/><Value value=\"b\"/></DataField>"
    "</DataDictionary>"
    "<TreeModel modelName=\"t\" functionName=\"classification\"><MiningSchema>"
    "<MiningField name=\"x\"/><MiningField name=\"y\" usageType=\"predicted\"/></MiningSchema>"
    "<Node score=\"a\"><True/></Node></TreeModel></PMML>";

}  // namespace

TEST_F(ScoringTest, storedModelOpensAndIsFoundAgainByItsHeader) {
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  char sqlState[8] = "";
  char message[80] = "";
  QRXContextObject context(sqlState, message);
  ASSERT_EQ(0, context.initErrorAndTrace("DM_impClasFile", 1208, nullptr));
  short rc = 0;
  QRXHeadedModel stored(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("1208"),
                        reinterpret_cast<const unsigned char*>(kTreePMML),
                        static_cast<int32_t>(std::strlen(kTreePMML)), 1);
  ASSERT_EQ(0, rc) << stored.getErrorMsg().c_str();
  QRX_ResultType type;
  ASSERT_EQ(0, stored.getType(type));

  short status = -9;
  QRXOpenedModel* opened = qrxModelOpen(status, &context, stored, QRX_MF_CLASSIFICATION, nullptr);
  ASSERT_NE(nullptr, opened) << message;
  EXPECT_EQ(0, status);
  EXPECT_EQ(static_cast<int32_t>(type), opened->getModelType());
  EXPECT_EQ(stored.getHeaderLength(), opened->getHeaderLength());
  QRXDMemData whole;
  ASSERT_EQ(0, stored.getHeadedModelInBuffer(whole));
  EXPECT_EQ(1, opened->compareHeader(reinterpret_cast<const signed char*>(whole.data)));
  delete opened;

  EXPECT_EQ(0, qrxCheckModel(context, stored, QRX_MF_CLASSIFICATION));
  EXPECT_EQ(-2, qrxCheckModel(context, stored, QRX_MF_CLUSTERING));
}
