// A real stored model through the scoring road: opened, recognised again by
// its header, and checked for import.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "QRXContextObject.h"
#include "QRXDResult.h"
#include "QRXHeadedModel.h"
#include "QRXHeadedModelSource.h"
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

namespace {

std::string sample(const char* name) {
  std::ifstream in(std::string(qrxTestDataDir()) + "/../../samples/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What one import says: the statuses of its steps and its last message.
struct ImportOutcome {
  short stored = 0;
  short checked = 0;
  int32_t message = 0;
  std::string args;
  std::string sqlState;
  std::string text;  // the host's message buffer
  bool rode = false;  // the check's open was offered the facts pass's parse
};

ImportOutcome importChecked(const std::string& pmml, QRX_MiningFunction function, bool along) {
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  char sqlState[8] = "";
  char message[80] = "";
  QRXContextObject context(sqlState, message);
  ImportOutcome out;
  if (context.initErrorAndTrace("DM_impClasModel", 1208, nullptr) != 0) return out;
  short rc = 0;
  QRXHeadedModel model(rc, QRX_CALL_UDF, QRXString("DM_impClasModel"), QRXLocale(), QRXString("1208"),
                       reinterpret_cast<const unsigned char*>(pmml.data()), static_cast<int32_t>(pmml.size()),
                       QRXString("UTF-8"), 1);
  if (rc < 0) return out;
  if (along) qrxCheckAlongFacts(model);
  QRXDMemData bytes;
  out.stored = model.getHeadedModelInBuffer(bytes);
  if (out.stored >= 0) {
    // The check as qrxCheckModel makes it for this model, with the parse
    // (if any) seen on its way.
    struct Source : QRXHeadedModelSource {
      explicit Source(QRXHeadedModel& m) : QRXHeadedModelSource(m), ahead(m.takeParsedAhead()) {}
      std::shared_ptr<QRXParsedAhead> takeParsedAhead() override { return std::move(ahead); }
      std::shared_ptr<QRXParsedAhead> ahead;
    } source(model);
    const bool made = source.ahead != nullptr;
    out.checked = qrxCheckModel(context, source, function);
    out.rode = made && !source.ahead;
  }
  out.message = QRXMsg::getLastMessageNumber();
  out.args = std::string(QRXMsg::getLastMessageArg1().c_str()) + "|" + QRXMsg::getLastMessageArg2().c_str() +
             "|" + QRXMsg::getLastMessageArg3().c_str() + "|" + QRXMsg::getLastMessageArg4().c_str();
  out.sqlState = sqlState;
  out.text = message;
  return out;
}

// The real kernels, not the fakes of ScoringTest.
class ImportRidingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    QRXTrace::exit();
  }
  void TearDown() override {
    QRXModelCache::destroyModelCache();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    QRXTrace::exit();
  }
};

}  // namespace

// The import's check may open the model from the document parse its facts
// pass made in the same scan: it accepts and refuses what the check's own
// parse does, with the same messages. A document with an entity
// declaration, nested too deep or cut short fails in the facts pass first,
// before a reference to the entity is expanded.
TEST_F(ImportRidingTest, checkRidingTheFactsPassAnswersAsItsOwnParse) {
  const std::string tree = kTreePMML;
  const std::string withEntity =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE PMML [<!ENTITY who \"x\">]>" +
      tree.substr(tree.find("<PMML"));
  std::string deep = tree;
  std::string nest;
  for (int i = 0; i < 1001; ++i) nest += "<Extension>";
  deep.insert(deep.find("<Header"), nest);
  const struct {
    const char* name;
    std::string pmml;
    QRX_MiningFunction function;
    bool rides;  // the open takes the parse
  } cases[] = {
      {"tree", tree, QRX_MF_CLASSIFICATION, true},
      {"regression", sample("spend_regression.pmml"), QRX_MF_PREDICTION, true},
      {"sample tree", sample("risk_tree.pmml"), QRX_MF_CLASSIFICATION, true},
      {"entity declaration", withEntity, QRX_MF_CLASSIFICATION, false},
      {"nested too deep", deep, QRX_MF_CLASSIFICATION, false},
      {"cut short", tree.substr(0, tree.size() - 12), QRX_MF_CLASSIFICATION, false},
  };
  for (const auto& c : cases) {
    const ImportOutcome own = importChecked(c.pmml, c.function, false);
    const ImportOutcome along = importChecked(c.pmml, c.function, true);
    EXPECT_EQ(own.stored, along.stored) << c.name;
    EXPECT_EQ(own.checked, along.checked) << c.name;
    EXPECT_EQ(own.message, along.message) << c.name;
    EXPECT_EQ(own.args, along.args) << c.name;
    EXPECT_EQ(own.sqlState, along.sqlState) << c.name;
    EXPECT_EQ(c.rides, along.rode) << c.name;
  }
  for (const bool along : {false, true}) {
    const ImportOutcome entity = importChecked(withEntity, QRX_MF_CLASSIFICATION, along);
    EXPECT_EQ(-2, entity.stored) << along;
    EXPECT_EQ(1830, entity.message) << along;
  }
  for (const auto& c : {cases[0], cases[1]}) {
    const ImportOutcome good = importChecked(c.pmml, c.function, true);
    EXPECT_EQ(0, good.stored) << c.name;
    EXPECT_EQ(0, good.checked) << c.name;
  }
}
