// Growing trees: the stopping rules, the split search of a level, dividing
// the attribute lists in memory and on file, pruning, and test runs.
#include <sys/resource.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QRXDClassificationResult.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeMatrix.h"
#include "QRXDataInput.h"
#include "QRXMatrixDataCursor.h"
#include "SplitEvaluator.h"
#include "TreeBuildRun.h"
#include "TreeClassifierGlobal.h"
#include "TreeNode.h"
#include "TreeSplitTest.h"
#include "data/test_memory_tables.h"
#include "test_trace_env.h"
#include "test_tree_growth_rule.h"
#include "tree_kernel_support.h"
#include "tree_test_input.h"

namespace {

using BuildColumn = MatrixColumn;

// A record source over the rows (texts), one field per column.
QRXMatrixDataCursor* buildSource(const std::vector<BuildColumn>& columns,
                                 const std::vector<std::vector<std::string>>& rows) {
  return matrixTable("train", columns, rows).release();
}

// The twelve records of the hand-grown tree: x, colour, class.
const std::vector<std::vector<std::string>>& cvBuildTwelve = treeTwelveRecords();

std::vector<int32_t> buildCounts(const TreeNode* node) {
  return std::vector<int32_t>(node->classCounts(), node->classCounts() + node->classCount());
}

class TreeGrowthBuildTest : public TreeGrowingTest {
 protected:
  // Grows a tree from the rows with a fresh global; its status.
  short grow(const std::vector<std::vector<std::string>>& rows, bool inFile, bool pruning = false) {
    freshGlobal(pruning);
    QRXMatrixDataCursor* source = buildSource(
        {{"x", QRX_FT_CONTINUOUS}, {"colour", QRX_FT_CATEGORICAL}, {"class", QRX_FT_CATEGORICAL}}, rows);
    params = std::make_unique<TreeRunParameters>(source, std::vector<std::string>{"x", "colour"}, "class",
                                                 QRX_UM_TRAINING);
    global->parameters = params.get();
    global->fileMode = inFile ? 1 : 0;
    return qrxTreeBuildRun(*global, classifier);
  }
};

}  // namespace

// By hand, with the gini criterion (value -(l*g_l + r*g_r)/n, larger wins),
// classes n = 0 and y = 1 (first seen), colours red 0, green 1, blue 2:
// root (8 n, 4 y): the best threshold of x is 6.5: left 6 n (g 0), right
//   4 y 2 n (g 4/9): -(6*4/9)/12 = -0.2222; 7.5 gives -0.343, 5.5 -0.286;
//   the colour sets {blue} -0.333, {green, blue} and {red, blue} -0.4167.
// left (6 n): pure, a leaf.
// right (7..12: y y n y y n): x's best is 11.5 (-0.267); the colour set
//   {blue} leaves both sides pure (value 0) and wins.
//   {blue}: 9 and 12, 2 n, a leaf; the rest: 4 y, a leaf.
TEST_F(TreeGrowthBuildTest, twelveRecordsGrowTheHandGrownTreeInMemoryAndOnFile) {
  for (bool inFile : {false, true}) {
    SCOPED_TRACE(inFile ? "file mode" : "memory mode");
    ASSERT_EQ(0, grow(cvBuildTwelve, inFile)) << lastNumber();
    EXPECT_EQ(!inFile, classifier->inMemory());
    const TreeNode* root = classifier->treeRoot();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(12, root->recordCount());
    EXPECT_EQ(std::vector<int32_t>({8, 4}), buildCounts(root));
    EXPECT_EQ(0.0f, root->label());
    ASSERT_NE(nullptr, root->splitTest());
    EXPECT_EQ(0, root->splitTest()->ftrNum());
    EXPECT_EQ(6.5f, root->splitTest()->threshold());
    EXPECT_NEAR(-2.0 / 9.0, root->splitTest()->gain(), 1e-12);

    const TreeNode* left = root->childT(0);
    const TreeNode* right = root->childT(1);
    ASSERT_TRUE(left != nullptr && right != nullptr);
    EXPECT_TRUE(left->isLeaf());
    EXPECT_EQ(6, left->recordCount());
    EXPECT_EQ(std::vector<int32_t>({6, 0}), buildCounts(left));
    EXPECT_EQ(0.0f, left->label());

    EXPECT_EQ(6, right->recordCount());
    EXPECT_EQ(std::vector<int32_t>({2, 4}), buildCounts(right));
    EXPECT_EQ(1.0f, right->label());
    ASSERT_NE(nullptr, right->splitTest());
    EXPECT_EQ(1, right->splitTest()->ftrNum());
    ASSERT_NE(nullptr, right->splitTest()->set());
    EXPECT_EQ(1, right->splitTest()->set()->actSize());
    EXPECT_EQ(2, (*right->splitTest()->set())[0]) << "blue";

    const TreeNode* blue = right->childT(0);
    const TreeNode* rest = right->childT(1);
    ASSERT_TRUE(blue != nullptr && rest != nullptr);
    EXPECT_TRUE(blue->isLeaf());
    EXPECT_TRUE(rest->isLeaf());
    EXPECT_EQ(std::vector<int32_t>({2, 0}), buildCounts(blue));
    EXPECT_EQ(0.0f, blue->label());
    EXPECT_EQ(std::vector<int32_t>({0, 4}), buildCounts(rest));
    EXPECT_EQ(1.0f, rest->label());
    EXPECT_FALSE(root->leafMarked() || right->leafMarked());
    EXPECT_EQ(QRX_TBP_PRUNED, global->buildPhase);
    classifier.reset();
  }
  for (const std::string& n : te.dir.files()) EXPECT_NE(0u, n.find("SLIQ")) << n;
}
TEST_F(TreeGrowthBuildTest, stoppingRulesNeedFiveMixedRecords) {
  TreeClassifierGlobal g;
  g.classification = true;
  g.classCount = 2;
  for (const auto& c : {std::make_pair(4, false), std::make_pair(5, true)}) {
    TreeNode node(2, 1, &g);
    for (int i = 0; i < c.first; ++i) node.addRecord(static_cast<float>(i % 2));
    EXPECT_EQ(c.second, node.canSplit() != nullptr) << c.first << " records";
  }
  TreeNode pure(2, 1, &g);
  for (int i = 0; i < 8; ++i) pure.addRecord(1.0f);
  EXPECT_EQ(nullptr, pure.canSplit());
  EXPECT_EQ(1.0f, pure.label());
  g.splittingOff = 1;
  TreeNode off(2, 1, &g);
  for (int i = 0; i < 8; ++i) off.addRecord(static_cast<float>(i % 2));
  EXPECT_EQ(nullptr, off.canSplit());
}

// Pruning the hand-grown tree (cost mode 2: first the leaf-or-subtree pass
// with mode code 1, then children only). With pi = 1 and unit costs:
// right: leaf 2 errors + 1 = 3; subtree 1 + 1 (pure leaves) + 1 + split
//   cost 1 (ln 1 raised to 1) = 4: the leaf wins, leaf mark.
// root: leaf 4 errors + 1 = 5; subtree 1 (left) + 3 (right) + 1 + 1 = 6:
//   the leaf wins, leaf mark.
TEST_F(TreeGrowthBuildTest, pruningMarksLeavesByCostAndPiZeroPrunesNothing) {
  ASSERT_EQ(0, grow(cvBuildTwelve, false, true));
  EXPECT_TRUE(classifier->treeRoot()->leafMarked());
  EXPECT_TRUE(classifier->treeRoot()->childT(1)->leafMarked());
  EXPECT_FALSE(classifier->treeRoot()->childT(0)->leafMarked());
  EXPECT_EQ(3, global->pruningCostMode) << "mode 2 ends in mode 3";
  EXPECT_EQ(3, global->leafCount);
  EXPECT_EQ(2, global->nodeCount);

  classifier.reset();
  global = std::make_unique<TreeClassifierGlobal>();
  global->tempDirectory = QRXString(te.dir.path().c_str());
  global->pruningFactor = 0.0;
  global->markMinRecords = 100;  // would mark every inner node
  params = std::make_unique<TreeRunParameters>(
      buildSource({{"x", QRX_FT_CONTINUOUS}, {"colour", QRX_FT_CATEGORICAL}, {"class", QRX_FT_CATEGORICAL}},
                  cvBuildTwelve),
      std::vector<std::string>{"x", "colour"}, "class", QRX_UM_TRAINING);
  global->parameters = params.get();
  ASSERT_EQ(0, qrxTreeBuildRun(*global, classifier));
  EXPECT_FALSE(classifier->treeRoot()->leafMarked());
  EXPECT_FALSE(classifier->treeRoot()->childT(1)->leafMarked());
  EXPECT_EQ(2, global->pruningCostMode) << "no pass ran";
}

TEST_F(TreeGrowthBuildTest, buildFailuresAreReported) {
  std::vector<std::vector<std::string>> one = cvBuildTwelve;
  for (auto& row : one) row[2] = "n";
  EXPECT_EQ(-2, grow(one, false));
  EXPECT_EQ(8452, lastNumber());
  EXPECT_EQ("n", arg(1));
  EXPECT_EQ("2", arg(2));

  // Without the thread's message instance the build counts as cancelled.
  QRXMsg::resetMessage();
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  EXPECT_EQ(-2, grow(cvBuildTwelve, false));
}

namespace {

// The node and its subtree as text: counts, prediction and split.
std::string buildShape(const TreeNode* node) {
  std::string s = "(" + std::to_string(node->recordCount()) + " [";
  for (int32_t c : buildCounts(node)) s += std::to_string(c) + " ";
  s += "] " + std::to_string(static_cast<int>(node->label()));
  if (const TreeSplitTest* t = node->splitTest()) {
    s += " f" + std::to_string(t->ftrNum());
    if (t->set() != nullptr) {
      s += " in";
      for (int32_t i = 0; i < t->set()->actSize(); ++i) s += " " + std::to_string((*t->set())[i]);
    } else {
      s += " < " + std::to_string(t->threshold());
    }
  }
  for (int32_t i = 0; i < node->numChildren(); ++i)
    if (node->childT(i) != nullptr) s += " " + buildShape(node->childT(i));
  return s + ")";
}

// An input whose size is not known beforehand.
class BuildUnsizedCursor : public QRXMatrixDataCursor {
 public:
  using QRXMatrixDataCursor::QRXMatrixDataCursor;
  int32_t getInputSize() override { return -1; }
};

}  // namespace

TEST_F(TreeGrowthBuildTest, fileModeGrowsTheSameTreeAsMemoryMode) {
  const auto rows = treeGrowthRuleRows(3000, 7);
  ASSERT_EQ(0, grow(rows, false));
  const std::string inMemory = buildShape(classifier->treeRoot());
  ASSERT_EQ(0, grow(rows, true));
  EXPECT_EQ(inMemory, buildShape(classifier->treeRoot()));
  EXPECT_GT(classifier->treeRoot()->countNodes(), 1);
  classifier.reset();
  for (const std::string& n : te.dir.files()) EXPECT_NE(0u, n.find("SLIQ")) << n;
}

TEST_F(TreeGrowthBuildTest, testRunOverTheTrainingRecordsHasNoError) {
  const auto rows = treeGrowthRuleRows(2000, 3);
  ASSERT_EQ(0, grow(rows, false));
  ASSERT_EQ(0, classifier->testTree(0));
  ASSERT_NE(nullptr, global->testResult);
  EXPECT_EQ(0.0, global->errorRate);
  int64_t counted = 0;
  for (int32_t i = 0; i < global->testResult->getNbOfLabels(); ++i)
    for (int32_t j = 0; j < global->testResult->getNbOfLabels(); ++j)
      counted += (*global->testResult->getPredictionRow(i))[j];
  EXPECT_EQ(2000, counted);

  // Records without a class are skipped; none left gives 8451.
  std::vector<std::vector<std::string>> blank = rows;
  for (auto& row : blank) row[2] = "";
  std::unique_ptr<QRXMatrixDataCursor> other(buildSource(
      {{"x", QRX_FT_CONTINUOUS}, {"colour", QRX_FT_CATEGORICAL}, {"class", QRX_FT_CATEGORICAL}}, blank));
  treeTestInputOver(*global, *other);
  EXPECT_EQ(-2, classifier->testTree(0));
  EXPECT_EQ(8451, lastNumber());
}

TEST_F(TreeGrowthBuildTest, skewedDataWeighsTheCostsByTheClassCounts) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 125; ++i) rows.push_back({std::to_string(i), "red", i < 100 ? "a" : "b"});
  te.env.set("QRX_SKEWED_DATA", "1");
  ASSERT_EQ(0, grow(rows, false));
  ASSERT_NE(nullptr, global->costMatrix);
  // 100 / 25 = 4 on the cost of predicting class 0 for class 1; the
  // normalisation then scales both by the same factor.
  EXPECT_DOUBLE_EQ(4.0, global->costMatrix->val(1, 0) / global->costMatrix->val(0, 1));
  EXPECT_DOUBLE_EQ(1.0, global->costMatrix->val(1, 0) * global->costMatrix->val(0, 1));
}

TEST_F(TreeGrowthBuildTest, unknownRecordCountMeansFileModeWithOpenFiles) {
  QRXArray<QRXString> names(QRXString(), 3);
  QRXArray<QRX_FieldType> types(QRX_FT_UNKNOWN, 3);
  for (const BuildColumn& c : std::vector<BuildColumn>{{"x", QRX_FT_CONTINUOUS}, {"colour", QRX_FT_CATEGORICAL},
                                                        {"class", QRX_FT_CATEGORICAL}}) {
    names.addAsLast(QRXString(c.name));
    types.addAsLast(c.type);
  }
  int32_t rc = 0;
  QRXMatrix<char*> m(rc, 12, 3, nullptr, 0);
  for (int32_t r = 0; r < 12; ++r)
    for (int32_t c = 0; c < 3; ++c) m.setValue(r + 1, c + 1, qrxNewStr(cvBuildTwelve[r][c].c_str()));
  short status = 0;
  auto* source = new BuildUnsizedCursor(status, QRXString("unsized"), &names, &types, m, QRX_CT_PLAIN);
  ASSERT_EQ(0, status);
  freshGlobal(false);
  params = std::make_unique<TreeRunParameters>(source, std::vector<std::string>{"x", "colour"}, "class",
                                               QRX_UM_TRAINING);
  global->parameters = params.get();
  classifier = std::make_unique<SPRINTClassifier>(status, global.get());
  ASSERT_EQ(0, status);
  EXPECT_EQ(50000, global->recordCount);
  EXPECT_EQ(1, global->fileMode);
  EXPECT_FALSE(classifier->inMemory());
  struct rlimit limit;
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
  const rlim_t wanted = limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 2048 ? limit.rlim_max : 2048;
  EXPECT_GE(limit.rlim_cur, wanted);
  ASSERT_EQ(0, classifier->prepareBuild());
  EXPECT_EQ(12, global->recordCount) << "the records read";
  ASSERT_EQ(0, classifier->buildTree());
  EXPECT_EQ(12, classifier->treeRoot()->recordCount());
  EXPECT_EQ(6.5f, classifier->treeRoot()->splitTest()->threshold());
}

TEST_F(TreeGrowthBuildTest, ConcurrentSampledBuildsGrowTheTreesTheyGrowAlone) {
  const auto rows = treeGrowthRuleRows(1500, 11);
  // One build with half of the records drawn; its tree, or "" on failure.
  auto sampledShape = [&rows](const std::string& dir) {
    TreeClassifierGlobal g;
    g.tempDirectory = QRXString(dir.c_str());
    g.sampling = 1;
    g.sampleFraction = 0.5f;
    TreeRunParameters p(buildSource({{"x", QRX_FT_CONTINUOUS}, {"colour", QRX_FT_CATEGORICAL},
                                     {"class", QRX_FT_CATEGORICAL}},
                                    rows),
                        {"x", "colour"}, "class", QRX_UM_TRAINING);
    g.parameters = &p;
    std::unique_ptr<SPRINTClassifier> c;
    if (qrxTreeBuildRun(g, c) != 0) return std::string();
    return buildShape(c->treeRoot());
  };
  const std::string alone = sampledShape(te.dir.path());
  ASSERT_FALSE(alone.empty());
  EXPECT_EQ(alone, sampledShape(te.dir.path())) << "a second build draws the same records";
  std::string shapes[2];
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      UConverter* conv = QRXString::createConverter("UTF-8");
      QRXMsg::init(QRX_CALL_PROGRAM, "test", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv, nullptr);
      QRXString::deleteConverter(conv);
      shapes[t] = sampledShape(te.dir.path());
      while (QRXMsg::instanceExists()) QRXMsg::exit();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(alone, shapes[0]);
  EXPECT_EQ(alone, shapes[1]);
  EXPECT_NE(0, alone.compare(0, 6, "(1500 ")) << "half of the records, not all: " << alone.substr(0, 20);
}

// Regression: y is 10 below x = 5 and 20 from there on. The best threshold
// leaves no error on either side: 4.5, with the means 10 and 20.
TEST_F(TreeGrowthBuildTest, regressionTreeSplitsWhereTheTargetJumps) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 20; ++i)
    rows.push_back({std::to_string(i % 10), i % 2 ? "red" : "blue", i % 10 < 5 ? "10" : "20"});
  freshGlobal(false);
  params = std::make_unique<TreeRunParameters>(
      buildSource({{"x", QRX_FT_CONTINUOUS}, {"colour", QRX_FT_CATEGORICAL}, {"y", QRX_FT_CONTINUOUS}}, rows),
      std::vector<std::string>{"x", "colour"}, "y", QRX_UM_TRAINING);
  global->parameters = params.get();
  ASSERT_EQ(0, qrxTreeBuildRun(*global, classifier)) << lastNumber();
  EXPECT_TRUE(global->regression);
  const TreeNode* root = classifier->treeRoot();
  EXPECT_EQ(15.0f, root->label());
  ASSERT_NE(nullptr, root->splitTest());
  EXPECT_EQ(0, root->splitTest()->ftrNum());
  EXPECT_EQ(4.5f, root->splitTest()->threshold());
  EXPECT_DOUBLE_EQ(0.0, root->splitTest()->gain());
  ASSERT_TRUE(root->childT(0) != nullptr && root->childT(1) != nullptr);
  EXPECT_EQ(10, root->childT(0)->recordCount());
  EXPECT_EQ(10.0f, root->childT(0)->label());
  EXPECT_DOUBLE_EQ(100.0, root->childT(0)->sum());
  EXPECT_EQ(20.0f, root->childT(1)->label());
  EXPECT_DOUBLE_EQ(4000.0, root->childT(1)->sumSquares());
}

// The hand-grown tree's gains, n * (1 - A / (B * r / n + Q * l / n)):
// root (8, 4) into (6, 0) and (2, 4): A = 5/9, B = 5/9, Q = 1:
//   12 * (1 - (5/9) / (7/9)) = 24/7;
// right (2, 4) into (2, 0) and (0, 4): A = 5/9, B = Q = 1: 6 * 4/9 = 8/3.
// Importance: x 24/7 / (24/7 + 8/3) = 0.5625, colour 0.4375.
// Rule size: 3 colours * (2 inner nodes + 3 leaves) * (2 classes + 1) = 45.
TEST_F(TreeGrowthBuildTest, fieldImportanceAndRuleSizeOfTheHandGrownTree) {
  ASSERT_EQ(0, grow(cvBuildTwelve, false));
  ASSERT_EQ(0, classifier->fieldImportance());
  const double* importance = classifier->importance();
  ASSERT_NE(nullptr, importance);
  EXPECT_NEAR(0.5625, importance[0], 1e-12);
  EXPECT_NEAR(0.4375, importance[1], 1e-12);
  EXPECT_EQ(-1.0, importance[2]) << "end mark";
  EXPECT_NEAR(24.0 / 7.0, classifier->treeRoot()->gain(), 1e-12);

  QRXMsg::resetMessage();
  classifier->checkRuleSize(45);
  EXPECT_NE(8455, lastNumber());
  classifier->checkRuleSize(44);
  EXPECT_EQ(8455, lastNumber());
  EXPECT_EQ("45", arg(1));
  EXPECT_EQ("44", arg(2));
}

TEST_F(TreeGrowthBuildTest, testRunWritesTheApplyOutput) {
  ASSERT_EQ(0, grow(cvBuildTwelve, false));
  auto* sink = new RecordingSink("applied");
  global->outputCursor = sink;  // the global owns it
  global->fieldsToCopy = new QRXArray<QRXField*>(nullptr, 1);
  global->fieldsToCopy->addAsLast((*global->fields)[1]);
  ASSERT_EQ(0, classifier->testTree(0));
  EXPECT_EQ((std::vector<std::string>{"colour", "class"}), sink->names);
  ASSERT_EQ(12u, sink->rows.size());
  for (size_t i = 0; i < 12; ++i)
    EXPECT_EQ((std::vector<std::string>{cvBuildTwelve[i][1], cvBuildTwelve[i][2]}), sink->rows[i]) << i;
  EXPECT_EQ(QRX_ST_CLOSED, sink->getState());
  EXPECT_EQ(0, global->confidenceOutput) << "no confidence field named";
}

TEST_F(TreeGrowthBuildTest, missingNumbersOfTheTrainingDataFollowTheSwitches) {
  std::vector<std::vector<std::string>> rows = cvBuildTwelve;
  rows[6][0] = "";  // x of a "y" record
  ASSERT_EQ(0, grow(rows, false));
  EXPECT_EQ(12, classifier->treeRoot()->recordCount()) << "a missing number is grown as 0";
  ASSERT_NE(nullptr, classifier->treeRoot()->childT(0));
  EXPECT_EQ(12, classifier->treeRoot()->childT(0)->recordCount() + classifier->treeRoot()->childT(1)->recordCount())
      << "the record reaches a child";
  te.env.set("QRX_MISS_VAL_X_COL", "1");
  ASSERT_EQ(0, grow(rows, false));
  EXPECT_EQ(12, classifier->treeRoot()->recordCount()) << "counted as missing, the record is kept";
  te.env.unset("QRX_MISS_VAL_X_COL");
  te.env.set("QRX_MISS_VAL_X_ROW", "1");
  ASSERT_EQ(0, grow(rows, false));
  EXPECT_EQ(11, classifier->treeRoot()->recordCount()) << "the record is left out";
  ASSERT_EQ(0, grow(rows, true));
  EXPECT_EQ(11, classifier->treeRoot()->recordCount()) << "left out in file mode too";
}
