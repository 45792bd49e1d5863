/*
 * Checks the examination a model passes before import: its type must suit the import function, its
 * PMML version must be supported, and a test open must succeed. The fixture hands the context two
 * buffers, and a refusal shows up in three places: the return value -2, the last message number in
 * QRXMsg and the state 38M01 in sqlState. The last test calls qrxHasCategoricalPredictor directly
 * on small parsed documents.
 */
#include <cstring>
#include <string>

#include "QRXContextObject.h"
#include "QRXDOMDocument.h"
#include "QRXModelCheck.h"
#include "QRXScoringTypes.h"
#include "scoring_test_support.h"

using namespace qrxscoring;

namespace {

class ModelCheckTest : public ScoringTest {
 protected:
  void SetUp() override {
    // Message instances that still exist are closed one by one first, so the context set up below
    // does not meet the messages of an earlier test.
    ScoringTest::SetUp();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    ASSERT_EQ(0, context.initErrorAndTrace("DM_import", 1208, nullptr));
  }
  // Both buffers stand before the context that receives them, so they are initialised before it
  // and outlive it.
  char sqlState[8] = "";
  char message[80] = "";
  QRXContextObject context{sqlState, message};
};

}  // namespace

TEST_F(ModelCheckTest, typeMustFitTheImportFunction) {
  struct Case {
    QRX_MiningFunction function;
    int32_t type;
    short status;
    int32_t message;  // 0: none raised
  };
  // Type 5 gets the same message under classification as under any function, so being importable
  // matters before the fit. Type 10 fails on the fit itself.
  const Case cases[] = {
      {QRX_MF_ANY, 5, -2, kMsgTypeNotImportable},
      {QRX_MF_ANY, 11, -2, kMsgNoKernel},
      {QRX_MF_ANY, 1, 0, 0},  // association: no test open
      {QRX_MF_ANY, 4, 0, 0},
      {QRX_MF_CLUSTERING, 4, -2, kMsgNotClustering},
      {QRX_MF_CLASSIFICATION, 5, -2, kMsgTypeNotImportable},
      {QRX_MF_CLASSIFICATION, 10, -2, kMsgNotClassification},
      {QRX_MF_PREDICTION, 37, 0, 0},
      {QRX_MF_PREDICTION, 17, -2, kMsgNotPrediction},
      {QRX_MF_ASSOCIATION, 4, -2, kMsgNotAssociation},
  };
  for (const Case& c : cases) {
    FakeModel model(c.type, 1);
    // Clears the message and the state, so what an earlier case left cannot satisfy the checks of
    // this one.
    QRXMsg::resetMessage();
    sqlState[0] = '\0';
    const int before = FakeKernel::alive.load();
    EXPECT_EQ(c.status, qrxCheckModel(context, model, c.function))
        << "function " << c.function << " type " << c.type;
    EXPECT_EQ(before, FakeKernel::alive.load()) << "the test open leaves nothing behind";
    if (c.message != 0) {
      EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber()) << "type " << c.type;
      EXPECT_STREQ("38M01", sqlState);
    }
  }
}

TEST_F(ModelCheckTest, oldPMMLVersionIsRefusedWithTwoDecimals) {
  FakeModel model(4, 1);
  model.version = 1.0;
  EXPECT_EQ(-2, qrxCheckModel(context, model, QRX_MF_ANY));
  EXPECT_EQ(kMsgPMMLVersion, QRXMsg::getLastMessageNumber());
  EXPECT_STREQ("1.00", QRXMsg::getLastMessageArg1().c_str());
  QRXMsg::ignorePreviousError();  // a new call
  FakeModel silent(4, 1);
  silent.version = 0;  // taken as 5.0
  EXPECT_EQ(0, qrxCheckModel(context, silent, QRX_MF_ANY));
}

TEST_F(ModelCheckTest, failingTestOpenIsTheResult) {
  // The status is a static of the fake kernel, so it reaches the kernel that qrxCheckModel opens
  // on its own.
  FakeKernel::openStatus = -2;
  FakeModel model(4, 1);
  EXPECT_EQ(-2, qrxCheckModel(context, model, QRX_MF_CLASSIFICATION));
}

TEST_F(ModelCheckTest, categoricalPredictorNeedsOptypeAndNotNumeric) {
  struct Case {
    const char* dataField;
    int expected;
  };
  // The answer is 1 when the DataField of y is categorical and not marked numeric. In the last
  // case the categorical field is z, which is not the predicted one.
  const Case cases[] = {
      {"<DataField name=\"y\" optype=\"categorical\"/>", 1},
      {"<DataField name=\"y\" optype=\"categorical\" x-isNumeric=\"1\"/>", 0},
      {"<DataField name=\"y\" optype=\"continuous\"/>", 0},
      {"<DataField name=\"y\"/>", 0},
      {"<DataField name=\"z\" optype=\"categorical\"/>", 0},
  };
  for (const Case& c : cases) {
    // The first predicted MiningField has no name and x has no usage type, so the search must pass
    // over both to reach y.
    const std::string pmml =
        std::string("<PMML><DataDictionary>") + c.dataField +
        "</DataDictionary><TreeModel><MiningSchema>"
        "<MiningField usageType=\"predicted\"/>"
        "<MiningField name=\"x\"/><MiningField name=\"y\" usageType=\"predicted\"/>"
        "</MiningSchema></TreeModel></PMML>";
    QRXDOMDocument document;
    QRXLangContext lang;
    QRXDMemData text(reinterpret_cast<const unsigned char*>(pmml.data()),
                     static_cast<uint32_t>(pmml.size()), "pmml");
    ASSERT_EQ(0, QRXDOMDocument::parseDocument(text, 0, &lang, document));
    QRXDOMDocument::DOMElement* model = document.getUniqueElementByTagName(QRXString("TreeModel"));
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(c.expected, qrxHasCategoricalPredictor(&document, model)) << c.dataField;
  }
}
