// What a test run keeps at the nodes: the value distributions per class
// (written with the tested model and read back by the kernel), the
// apply output's confidence, the error sums of a regression test, and the
// counts saved and restored around a pass. Expected values come from
// tests/scoring/tree_node_statistics.py.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QRXDTreeDistribution.h"
#include "QRXDTreeMatrix.h"
#include "QRXDataInput.h"
#include "QRXMatrixDataCursor.h"
#include "QRXTreeScoringKernel.h"
#include "TreeBuildRun.h"
#include "TreeClassifierGlobal.h"
#include "TreeNode.h"
#include "data/test_memory_tables.h"
#include "test_trace_env.h"
#include "tree_kernel_support.h"
#include "tree_test_input.h"

namespace {

// The twelve records of the hand-grown tree (x < 6.5: n; else blue: n,
// else y) and a record without x.
const std::vector<std::vector<std::string>>& nstRows = treeTwelveRecords();
const std::vector<std::string> nstNoX = {"", "red", "y"};

std::vector<int32_t> nstBins(const QRXDTreeDistribution* d) {
  std::vector<int32_t> out;
  for (int32_t i = 0; d != nullptr && i < d->binCount(); ++i) out.push_back(d->bin(i));
  return out;
}

using Bins = std::vector<int32_t>;

class TreeNodeStatisticsTest : public TreeGrowingTest {
 protected:
  // Grows the tree of the rows (target named target, continuous when
  // numeric) with the distributions kept or not.
  short grow(const std::vector<std::vector<std::string>>& rows, bool distributions, bool numericTarget = false) {
    freshGlobal(false);
    // A regression tree goes on splitting records of one target value
    // while their mean differs from the parent's: one level only.
    if (numericTarget) global->maxDepth = 2;
    params = std::make_unique<TreeRunParameters>(
        matrixTable("train",
                    {{"x", QRX_FT_CONTINUOUS},
                     {"colour", QRX_FT_CATEGORICAL},
                     {"class", numericTarget ? QRX_FT_CONTINUOUS : QRX_FT_CATEGORICAL}},
                    rows)
            .release(),
        std::vector<std::string>{"x", "colour"}, "class", QRX_UM_TRAINING);
    params->setProduceDistributions(distributions ? 1 : 0);
    global->parameters = params.get();
    return qrxTreeBuildRun(*global, classifier);
  }
  // The global's test input becomes a table of the rows; the table lives
  // in other.
  void testOver(const std::vector<std::vector<std::string>>& rows, bool numericTarget = false) {
    other = matrixTable("test",
                        {{"x", QRX_FT_CONTINUOUS},
                         {"colour", QRX_FT_CATEGORICAL},
                         {"class", numericTarget ? QRX_FT_CONTINUOUS : QRX_FT_CATEGORICAL}},
                        rows);
    treeTestInputOver(*global, *other);
  }
  std::unique_ptr<QRXMatrixDataCursor> other;
};

}  // namespace

// Rows: 0 all records, 1 class n, 2 class y; entries x (10 bins over the
// training minimum 1 and maximum 12), colour (red, green, blue), class.
// The record without x counts at the root (no x) and, with its weight 1
// on the first branch and 0 on the second, at the left leaf only.
TEST_F(TreeNodeStatisticsTest, testRunCountsEachNodesRecordsPerClassIntoItsDistributions) {
  ASSERT_EQ(0, grow(nstRows, true)) << lastNumber();
  std::vector<std::vector<std::string>> rows = nstRows;
  rows.push_back(nstNoX);
  testOver(rows);
  ASSERT_EQ(0, qrxTreeTestRun(*classifier, 0)) << lastNumber();

  struct Case {
    std::initializer_list<int> path;
    int row;
    Bins x, colour, cls;
  };
  const Case cases[] = {
      {{}, 0, {2, 1, 1, 1, 1, 1, 1, 1, 1, 2}, {5, 4, 4}, {8, 5}},
      {{}, 1, {2, 1, 1, 1, 1, 0, 0, 1, 0, 1}, {2, 2, 4}, {8, 0}},
      {{}, 2, {0, 0, 0, 0, 0, 1, 1, 0, 1, 1}, {3, 2, 0}, {0, 5}},
      {{0}, 0, {2, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {3, 2, 2}, {6, 1}},
      {{0}, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0}, {0, 1}},
      {{1}, 0, {0, 0, 0, 0, 0, 1, 1, 1, 1, 2}, {2, 2, 2}, {2, 4}},
      {{1, 0}, 1, {0, 0, 0, 0, 0, 0, 0, 1, 0, 1}, {0, 0, 2}, {2, 0}},
      {{1, 1}, 2, {0, 0, 0, 0, 0, 1, 1, 0, 1, 1}, {2, 2, 0}, {0, 4}},
      {{1, 1}, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    const TreeNode* node = at(c.path);
    ASSERT_NE(nullptr, node);
    SCOPED_TRACE("node " + node->id() + " row " + std::to_string(c.row));
    QRXDTreeDistribution*** d = node->distributions();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(c.x, nstBins(d[c.row][0]));
    EXPECT_EQ(c.colour, nstBins(d[c.row][1]));
    EXPECT_EQ(c.cls, nstBins(d[c.row][2]));
  }
  const auto* x = dynamic_cast<const QRXDTreeContDistribution*>(at({})->distributions()[2][0]);
  ASSERT_NE(nullptr, x);
  EXPECT_EQ(7.0f, x->mmin());
  EXPECT_EQ(11.0f, x->mmax());
  EXPECT_EQ(9.0f, x->avg()) << "7, 8, 10, 11";
}

// The tested model carries the distributions: ModelStats with a Partition
// per class and the UnivariateStats of every field, a Partition per node;
// the kernel reads the written model back and scores with its counts.
TEST_F(TreeNodeStatisticsTest, testedModelIsWrittenWithItsDistributionsAndReadBack) {
  ASSERT_EQ(0, grow(nstRows, true)) << lastNumber();
  ASSERT_EQ(0, qrxTreeTestRun(*classifier, 0)) << lastNumber();
  std::ostringstream out;
  ASSERT_EQ(0, qrxTreeWritePMML(*global, classifier, "tested", out)) << lastNumber();
  const std::string pmml = out.str();
  for (const char* piece : {
           "<ModelStats>",
           "<Partition name=\"n\" size=\"8\">",
           "<Partition name=\"y\" size=\"4\">",
           "<UnivariateStats field=\"colour\">\n<Counts totalFreq=\"12\"/>\n<DiscrStats>\n"
           "<Array type=\"int\" n=\"3\"> 4 4 4</Array>",
           "<Array type=\"int\" n=\"10\"> 2 1 1 1 1 1 1 1 1 2</Array>",
           "<Partition name=\"1.2.2\" size=\"4\">",
       }) {
    EXPECT_NE(std::string::npos, pmml.find(piece)) << piece << "\n" << pmml;
  }

  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, pmml)) << lastNumber();
  record(kernel, {{"colour", "red"}});
  QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  ASSERT_EQ(0, kernel.score(&result));
  EXPECT_EQ("<NodeId>1</NodeId><ClassId>n</ClassId><Confidence>0.6</Confidence>", text(result))
      << "x missing: (6, 0) and (0, 4) at the root";
}

TEST_F(TreeNodeStatisticsTest, testRunWritesTheConfidenceIntoTheApplyOutput) {
  ASSERT_EQ(0, grow(nstRows, false)) << lastNumber();
  std::vector<std::vector<std::string>> rows = {nstRows[0], nstRows[6], nstNoX, {"", "blue", "n"}};
  testOver(rows);
  auto* sink = new RecordingSink("applied");
  global->outputCursor = sink;  // the global owns it
  global->confidenceFieldName = qrxNewStr("conf");
  ASSERT_EQ(0, classifier->testTree(0)) << lastNumber();
  EXPECT_EQ(1, global->confidenceOutput);
  EXPECT_EQ((std::vector<std::string>{"class", "conf"}), sink->names);
  ASSERT_EQ(4u, sink->rows.size());
  const char* expected[][2] = {{"n", "1"}, {"y", "1"}, {"n", "0.6"}, {"n", "1"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(expected[i][0], sink->rows[i][0]) << i;
    EXPECT_DOUBLE_EQ(std::stod(expected[i][1]), std::stod(sink->rows[i][1])) << i;
  }
}

// The tree of y = 10 for x < 4.5 and 20 otherwise, tested on records
// whose errors are 2, -3, 0, 5 and, x missing (both leaves, 15), -1.
TEST_F(TreeNodeStatisticsTest, regressionTestRunSumsTheErrorsAndTheirSquares) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 20; ++i)
    rows.push_back({std::to_string(i % 10), i % 2 ? "red" : "blue", i % 10 < 5 ? "10" : "20"});
  ASSERT_EQ(0, grow(rows, false, true)) << lastNumber();
  ASSERT_TRUE(global->regression);
  ASSERT_EQ(2, classifier->treeRoot()->countLeaves());
  testOver({{"1", "red", "12"}, {"7", "blue", "17"}, {"3", "blue", "10"}, {"9", "red", "25"}, {"", "red", "14"}},
           true);
  ASSERT_EQ(0, classifier->testTree(0)) << lastNumber();
  EXPECT_DOUBLE_EQ(3.0, global->errorSum);
  EXPECT_DOUBLE_EQ(39.0, global->squaredErrorSum);
  // A second run counts its own records only.
  testOver({{"1", "red", "11"}}, true);
  ASSERT_EQ(0, classifier->testTree(0)) << lastNumber();
  EXPECT_DOUBLE_EQ(1.0, global->errorSum);
  EXPECT_DOUBLE_EQ(1.0, global->squaredErrorSum);
}

TEST_F(TreeNodeStatisticsTest, countsAndDistributionsSurviveASaveAndLoad) {
  ASSERT_EQ(0, grow(nstRows, true)) << lastNumber();
  ASSERT_EQ(0, qrxTreeTestRun(*classifier, 0)) << lastNumber();
  TreeNode* root = classifier->treeRoot();

  // Counts: 5 nodes of 2 + 2 entries, in pre-order.
  std::vector<int32_t> counts(20, -1);
  int32_t position = 0;
  root->saveCounts(counts.data(), position);
  EXPECT_EQ(20, position);
  EXPECT_EQ((std::vector<int32_t>{12, root->visitCount(), 8, 4}), std::vector<int32_t>(counts.begin(), counts.begin() + 4));
  EXPECT_EQ((std::vector<int32_t>{4, at({1, 1})->visitCount(), 0, 4}), std::vector<int32_t>(counts.begin() + 16, counts.end()));
  root->setRecordCount(99);
  at({1, 1})->classCounts()[1] = 7;
  position = 0;
  root->restoreCounts(counts.data(), position);
  EXPECT_EQ(12, root->recordCount());
  EXPECT_EQ(4, at({1, 1})->classCounts()[1]);

  // Distributions: per node 3 rows of x (count, 10 bins), colour (3),
  // class (2) in the count array; sum, maximum, minimum of x once a row.
  std::vector<int32_t> ints(5 * 3 * 16, -1);
  std::vector<double> sums(15), maxima(15), minima(15);
  int32_t ci = 0, si = 0, xi = 0, ni = 0;
  root->saveDistributions(ints.data(), sums.data(), maxima.data(), minima.data(), ci, si, xi, ni);
  EXPECT_EQ(240, ci);
  EXPECT_EQ(15, si);
  EXPECT_EQ(78.0, sums[0]) << "1 + ... + 12";
  EXPECT_EQ((std::vector<int32_t>{12, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 4, 4, 4, 8, 4}),
            std::vector<int32_t>(ints.begin(), ints.begin() + 16));
  ASSERT_TRUE(root->createDistributions(*classifier->features()));
  EXPECT_EQ(Bins(3, 0), nstBins(root->distributions()[0][1])) << "new distributions are empty";
  ci = si = xi = ni = 0;
  root->loadDistributions(ints.data(), sums.data(), maxima.data(), minima.data(), ci, si, xi, ni);
  EXPECT_EQ(240, ci);
  EXPECT_EQ((Bins{4, 4, 4}), nstBins(root->distributions()[0][1]));
  EXPECT_EQ((Bins{0, 0, 2}), nstBins(at({1, 0})->distributions()[0][1]));
  EXPECT_EQ(12.0f, dynamic_cast<const QRXDTreeContDistribution*>(root->distributions()[0][0])->mmax());

  root->setPruneMark(true);
  at({1, 0})->setPruneMark(true);
  root->clearPruneMarks();
  EXPECT_FALSE(root->pruneMarked() || at({1, 0})->pruneMarked());
}

// The memory warning stops the creation: the node where it fires keeps no
// distributions, nor do the nodes after it, and the account holds only
// what is still made. Once given, the warning stops nothing more.
TEST_F(TreeNodeStatisticsTest, memoryWarningStopsCreatingDistributions) {
  ASSERT_EQ(0, grow(nstRows, true)) << lastNumber();
  const int64_t before = global->memoryInUse;
  // Per node 4 * 3 for the row table and 3 rows of 4 * 2 + 4: 48.
  global->memoryLimit = static_cast<int32_t>(before + 48 + 12);
  global->memoryWarningGiven = 0;
  QRXMsg::resetMessage();
  EXPECT_FALSE(classifier->treeRoot()->createDistributions(*classifier->features()));
  EXPECT_EQ(8601, lastNumber());
  EXPECT_NE(nullptr, at({})->distributions());
  EXPECT_EQ(nullptr, at({0})->distributions()) << "the warning fired at the first child's first row";
  EXPECT_EQ(nullptr, at({1})->distributions());
  EXPECT_EQ(before + 48, global->memoryInUse);

  ASSERT_TRUE(classifier->treeRoot()->createDistributions(*classifier->features()));
  EXPECT_EQ(before + 5 * 48, global->memoryInUse);
  ASSERT_TRUE(classifier->treeRoot()->createDistributions(*classifier->features()));
  EXPECT_EQ(before + 5 * 48, global->memoryInUse) << "replaced, not added";
  classifier.reset();
  EXPECT_EQ(0, global->memoryInUse) << "the nodes and their distributions are gone";
}

// A cost table gives both matrices the cost of each row (actual,
// predicted): rows of an unknown class or of one class twice are passed
// over; a cost other than 1 makes the costs not uniform.
TEST_F(TreeNodeStatisticsTest, costTableGivesTheCostsOfItsRows) {
  struct Case {
    std::vector<std::vector<std::string>> rows;
    double ny, yn;
    bool notUniform;
  };
  const Case cases[] = {
      {{{"n", "y", "5"}, {"x", "n", "3"}, {"n", "n", "9"}, {"y", "n", "1"}}, 5.0, 1.0, true},
      {{{"y", "n", "1"}}, 1.0, 1.0, false},
      {{{"y ", "n", "2.5"}}, 1.0, 2.5, true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, grow(nstRows, false)) << lastNumber();
    global->weightByCost = false;
    global->hasCostMatrix = false;
    std::unique_ptr<QRXMatrixDataCursor> table = matrixTable(
        "costs", {{"actual", QRX_FT_CATEGORICAL}, {"predicted", QRX_FT_CATEGORICAL}, {"cost", QRX_FT_CONTINUOUS}},
        c.rows);
    global->costTable = table.get();
    ASSERT_EQ(0, classifier->readCostSettings()) << lastNumber();
    global->costTable = nullptr;
    ASSERT_TRUE(global->costMatrix != nullptr && global->modelCostMatrix != nullptr);
    EXPECT_EQ(c.ny, global->costMatrix->val(0, 1));
    EXPECT_EQ(c.yn, global->costMatrix->val(1, 0));
    EXPECT_EQ(c.ny, global->modelCostMatrix->val(0, 1));
    EXPECT_EQ(0.0, global->costMatrix->val(0, 0));
    EXPECT_TRUE(global->hasCostMatrix);
    EXPECT_EQ(c.notUniform, global->weightByCost);
  }
}
