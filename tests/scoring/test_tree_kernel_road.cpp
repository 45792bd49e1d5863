// A stored tree model through the whole scoring road: opened by
// qrxModelOpen, scored by qrxModelFetch from record text, and the result
// text read back by the getters.
#include <cstring>
#include <string>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelOpen.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTask.h"
#include "tree_kernel_support.h"

namespace {

// Root split on age < 30; leaves 30/10 and 5/55 of the classes no / yes.
const std::string cvRootSplit =
    "<Node score=\"yes\" recordCount=\"100\"><True/>"
    "<ScoreDistribution value=\"no\" recordCount=\"35\"/><ScoreDistribution value=\"yes\" recordCount=\"65\"/>"
    "<Node score=\"no\" recordCount=\"40\"><SimplePredicate field=\"age\" operator=\"lessThan\" value=\"30\"/>"
    "<ScoreDistribution value=\"no\" recordCount=\"30\"/><ScoreDistribution value=\"yes\" recordCount=\"10\"/></Node>"
    "<Node score=\"yes\" recordCount=\"60\"><True/>"
    "<ScoreDistribution value=\"no\" recordCount=\"5\"/><ScoreDistribution value=\"yes\" recordCount=\"55\"/></Node>"
    "</Node>";

// Holds the objects of one scoring call. A test first calls openTask, which fills `stored` and
// `task`, and then fetch, as often as it likes.
class TreeRoadTest : public TreeKernelTest {
 protected:
  void SetUp() override {
    TreeKernelTest::SetUp();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    // The context receives the two character buffers, and the checks below print `message` when a
    // call fails.
    context = new QRXContextObject(sqlState, message);
    ASSERT_EQ(0, context->initErrorAndTrace("DM_applyClasModel", 1208, nullptr));
  }
  void TearDown() override {
    // The task goes first because it was built on the opened model, and the model cache is
    // destroyed only after task and context. Both pointers may still be null here if the set-up
    // stopped early, and deleting null does nothing.
    delete task;
    delete context;
    QRXModelCache::destroyModelCache();
    TreeKernelTest::TearDown();
  }
  // Stores the model, opens it and makes a task that writes the requested result elements.
  void openTask(const std::string& pmml, const char* resultSpec,
                QRX_MiningFunction function = QRX_MF_CLASSIFICATION) {
    short rc = 0;
    stored = std::unique_ptr<QRXHeadedModel>(new QRXHeadedModel(
        rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("1208"),
        reinterpret_cast<const unsigned char*>(pmml.data()), static_cast<int32_t>(pmml.size()), 1));
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(0, rc) << stored->getErrorMsg().c_str();
    // Starts at a value other than 0, so the check below fails if the call never sets a status.
    short status = -9;
    QRXOpenedModel* opened = qrxModelOpen(status, context, *stored, function, nullptr);
    ASSERT_NE(nullptr, opened) << message;
    ASSERT_EQ(0, status);
    // The use is counted before the task gets the model.
    opened->incrementUseCount();
    task = new QRXXMLScoringTask(status, opened, resultSpec);
    ASSERT_EQ(0, status) << message;
  }
  // A row without a value of some input field is a warning of the feeder.
  std::string fetch(const char* row, short expected = 0) {
    // The fetch takes a writable pointer, so it works on a copy of the row and not on the constant
    // text.
    std::string copy(row);
    char* result = nullptr;
    EXPECT_EQ(expected, qrxModelFetch(context, task, &copy[0], &result)) << message;
    // The result is copied into a string, and a null result becomes an empty one, so the caller
    // sees a plain mismatch.
    return result != nullptr ? result : "";
  }

  char sqlState[8] = "";
  char message[80] = "";
  QRXContextObject* context = nullptr;
  std::unique_ptr<QRXHeadedModel> stored;
  QRXXMLScoringTask* task = nullptr;
};

}  // namespace

TEST_F(TreeRoadTest, missingSplitFieldGathersBothLeavesAndTheGettersReadTheResult) {
  const std::vector<TreeField> fields = {{"age", false, {}}, {"risk", true, {"no", "yes"}}};
  openTask(treeModel("2.0", true, fields, cvRootSplit), "<NodeId/><ClassId/>");
  // The row names no age, so the feeder warns with 1 and both leaves count: no 30 + 5 = 35, yes 10
  // + 55 = 65. The class is yes with 65 / 100 = 0.65, and the node is the root, where the paths
  // part.
  const std::string text = fetch("<row><column name=\"other\">1</column></row>", 1);
  EXPECT_EQ("<NodeId>1</NodeId><ClassId>yes</ClassId><Confidence>0.65</Confidence>", text);

  // The reader works on writable text, so it gets a copy that lives as long as the reader does.
  std::string copy = text;
  QRXClaScoringResult reader(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
  QRXString label;
  EXPECT_EQ(0, reader.getPredClass(label));
  EXPECT_STREQ("yes", label.c_str());
  double confidence = 0;
  EXPECT_EQ(0, reader.getConfidence(confidence));
  EXPECT_DOUBLE_EQ(0.65, confidence);
  QRXString node;
  EXPECT_EQ(0, reader.getNodeID(node));
  EXPECT_STREQ("1", node.c_str());
}

TEST_F(TreeRoadTest, recordsGoDownTheSplitAndValuesOnTheThresholdGoRight) {
  const std::vector<TreeField> fields = {{"age", false, {}}, {"risk", true, {"no", "yes"}}};
  openTask(treeModel("2.0", true, fields, cvRootSplit), "<NodeId/><ClassId/>");
  // The split is a strict "less than": 29.999 goes left with 30 / 40 = 0.75, while 30 itself goes
  // right with 55 / 60. The third value shows that a negative number with an exponent is read as a
  // number.
  struct Case {
    const char* age;
    const char* expected;
  } cases[] = {
      {"29.999", "<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>0.75</Confidence>"},
      {"30", "<NodeId>1.2</NodeId><ClassId>yes</ClassId><Confidence>0.9166666666666666</Confidence>"},
      {"-1e9", "<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>0.75</Confidence>"},
  };
  for (const Case& c : cases) {
    const std::string row = std::string("<row><column name=\"age\">") + c.age + "</column></row>";
    EXPECT_EQ(c.expected, fetch(row.c_str())) << c.age;
  }
}

TEST_F(TreeRoadTest, regressionTreeScoresItsPredictedValue) {
  const std::vector<TreeField> fields = {{"x", false, {}}, {"target", false, {}}};
  // Only the scores of the leaves are used. Without x both count, (1.5 + 8) / 2 = 4.75, and the
  // root's own 4 plays no part; x = -2 is below 0 and reaches 1.5 alone.
  const std::string nodes =
      "<Node score=\"4\"><True/>"
      "<Node score=\"1.5\"><SimplePredicate field=\"x\" operator=\"lessThan\" value=\"0\"/></Node>"
      "<Node score=\"8\"><True/></Node></Node>";
  openTask(treeModel("2.0", true, fields, nodes, "regression"), nullptr, QRX_MF_PREDICTION);
  EXPECT_EQ("<predVal>4.75</predVal>", fetch("<row><column name=\"y\">1</column></row>", 1));
  EXPECT_EQ("<predVal>1.5</predVal>", fetch("<row><column name=\"x\">-2</column></row>"));
}
