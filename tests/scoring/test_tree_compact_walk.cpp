// The walk of an adopted own tree over its compact form: where records
// stop, what they write, the counts of every node they pass, and the cases
// that keep the node walk (another producer's tree) or that the compact form
// must carry over from the nodes (chains of children, leaf marks, a fixed
// class, a replayed result). Expected values worked out from the counts.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SPRINTClassifier.h"
#include "TreeClassifierGlobal.h"
#include "tree_kernel_support.h"

namespace {

std::string cwCounts(int no, int yes) {
  return "<ScoreDistribution value=\"no\" recordCount=\"" + std::to_string(no) +
         "\"/><ScoreDistribution value=\"yes\" recordCount=\"" + std::to_string(yes) + "\"/>";
}

const std::vector<TreeField> cwFields = {
    {"x", false, {}}, {"c", true, {"low", "mid", "high"}}, {"risk", true, {"no", "yes"}}};

// 1 (60, 40) splits on x < 5; 1.1 (40, 10) on c in {low, high} into
// 1.1.1 (30, 0) and 1.1.2 (10, 10); 1.2 (20, 30) is a leaf.
std::string cwTwoLevels() {
  return "<Node score=\"no\"><True/>" + cwCounts(60, 40) +
         "<Node score=\"no\"><SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/>" + cwCounts(40, 10) +
         "<Node score=\"no\"><CompoundPredicate booleanOperator=\"or\">"
         "<SimplePredicate field=\"c\" operator=\"equal\" value=\"low\"/>"
         "<SimplePredicate field=\"c\" operator=\"equal\" value=\"high\"/></CompoundPredicate>" +
         cwCounts(30, 0) + "</Node><Node score=\"no\"><True/>" + cwCounts(10, 10) +
         "</Node></Node><Node score=\"yes\"><True/>" + cwCounts(20, 30) + "</Node></Node>";
}

// Another producer's root (35, 65) with three children: 1.1 (10, 0) for
// x < 10, 1.2 (20, 10) for c equal to low, 1.3 (5, 55) for c not low.
std::string cwChain() {
  return "<Node score=\"yes\"><True/>" + cwCounts(35, 65) +
         "<Node score=\"no\"><SimplePredicate field=\"x\" operator=\"lessThan\" value=\"10\"/>" + cwCounts(10, 0) +
         "</Node><Node score=\"no\"><SimplePredicate field=\"c\" operator=\"equal\" value=\"low\"/>" +
         cwCounts(20, 10) +
         "</Node><Node score=\"yes\"><SimplePredicate field=\"c\" operator=\"notEqual\" value=\"low\"/>" +
         cwCounts(5, 55) + "</Node></Node>";
}

// The node of that id ("1", "1.2", ...) below root, or null.
TreeNode* cwNode(TreeNode* root, const std::string& id) {
  std::vector<TreeNode*> todo{root};
  while (!todo.empty()) {
    TreeNode* n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    if (n->id() == id) return n;
    todo.push_back(n->childT(0));
    todo.push_back(n->childT(1));
  }
  return nullptr;
}

struct CwRecord {
  std::vector<std::pair<const char*, const char*>> values;
  const char* expected;
};

}  // namespace

class TreeCompactWalkTest : public TreeKernelTest {
 protected:
  std::string scoreInto(QRXScoringKernel& kernel, QRXClaScoringResult& result,
                        const std::vector<std::pair<const char*, const char*>>& values) {
    record(kernel, values);
    EXPECT_EQ(0, kernel.score(&result));
    return text(result);
  }
  static SPRINTClassifier* classifier(QRXTreeClaScoringKernel& kernel) { return kernel.model().classifier; }
  // Once the counts are settled: the records that passed each node (by id),
  // its visit and its record count.
  static void expectPassed(QRXTreeClaScoringKernel& kernel,
                           const std::vector<std::pair<const char*, int32_t>>& passed) {
    classifier(kernel)->settleCounts();
    TreeNode* root = classifier(kernel)->treeRoot();
    for (const auto& e : passed) {
      TreeNode* node = cwNode(root, e.first);
      ASSERT_NE(nullptr, node) << e.first;
      EXPECT_EQ(e.second, node->visitCount()) << e.first;
      EXPECT_EQ(e.second, node->recordCount()) << e.first << ": the model's count starts at 0";
    }
  }
};

TEST_F(TreeCompactWalkTest, missingValuesMergeAtDepthAndEveryNodePassedIsCounted) {
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cwFields, cwTwoLevels())));
  ASSERT_NE(nullptr, classifier(kernel)->walk().layout) << "an own tree walks its compact form";
  QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  const CwRecord records[] = {
      {{{"x", "3"}, {"c", "low"}}, "<NodeId>1.1.1</NodeId><ClassId>no</ClassId><Confidence>1</Confidence>"},
      // 10 against 10: the earlier class.
      {{{"x", "3"}, {"c", "mid"}}, "<NodeId>1.1.2</NodeId><ClassId>no</ClassId><Confidence>0.5</Confidence>"},
      {{{"x", "7"}}, "<NodeId>1.2</NodeId><ClassId>yes</ClassId><Confidence>0.6</Confidence>"},
      // c missing below the root: 1.1.1 + 1.1.2 = (40, 10), staying at 1.1.
      {{{"x", "3"}}, "<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>0.8</Confidence>"},
      // x missing: 1.1.1 + 1.2 = (50, 30).
      {{{"c", "low"}}, "<NodeId>1</NodeId><ClassId>no</ClassId><Confidence>0.625</Confidence>"},
      // both missing: every leaf, (60, 40).
      {{}, "<NodeId>1</NodeId><ClassId>no</ClassId><Confidence>0.6</Confidence>"},
      {{{"x", "3"}, {"c", "high"}}, "<NodeId>1.1.1</NodeId><ClassId>no</ClassId><Confidence>1</Confidence>"},
      // On the threshold: the second child.
      {{{"x", "5"}, {"c", "low"}}, "<NodeId>1.2</NodeId><ClassId>yes</ClassId><Confidence>0.6</Confidence>"},
  };
  int n = 0;
  for (const CwRecord& r : records) EXPECT_EQ(r.expected, scoreInto(kernel, result, r.values)) << "record " << n++;

  // Passed by the records above: 1 all 8; 1.1 records 1, 2, 4, 5, 6, 7;
  // 1.1.1 records 1, 4, 5, 6, 7; 1.1.2 records 2, 4, 6; 1.2 records 3, 5, 6, 8.
  expectPassed(kernel, {{"1", 8}, {"1.1", 6}, {"1.1.1", 5}, {"1.1.2", 3}, {"1.2", 4}});
}

// More than two children are read as a chain of two-way nodes: 1.1, then
// the rest 1.2 with its children 1.2.1 and 1.2.2.
TEST_F(TreeCompactWalkTest, aChainOfChildrenWalksAsItsNodes) {
  const std::string nodes = "<Node score=\"no\"><True/>" + cwCounts(60, 40) +
                            "<Node score=\"no\"><SimplePredicate field=\"x\" operator=\"lessThan\" value=\"2\"/>" +
                            cwCounts(30, 0) +
                            "</Node><Node score=\"no\"><SimplePredicate field=\"x\" operator=\"lessThan\" "
                            "value=\"5\"/>" +
                            cwCounts(10, 10) + "</Node><Node score=\"yes\"><True/>" + cwCounts(20, 30) +
                            "</Node></Node>";
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cwFields, nodes)));
  QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  const CwRecord records[] = {
      {{{"x", "1"}}, "<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>1</Confidence>"},
      {{{"x", "3"}}, "<NodeId>1.2.1</NodeId><ClassId>no</ClassId><Confidence>0.5</Confidence>"},
      {{{"x", "9"}}, "<NodeId>1.2.2</NodeId><ClassId>yes</ClassId><Confidence>0.6</Confidence>"},
      // Missing at the root and again in the chain: all three, (60, 40).
      {{}, "<NodeId>1</NodeId><ClassId>no</ClassId><Confidence>0.6</Confidence>"},
  };
  int n = 0;
  for (const CwRecord& r : records) EXPECT_EQ(r.expected, scoreInto(kernel, result, r.values)) << "record " << n++;
  classifier(kernel)->settleCounts();
  TreeNode* root = classifier(kernel)->treeRoot();
  EXPECT_EQ(4, root->visitCount());
  EXPECT_EQ(2, cwNode(root, "1.1")->visitCount());
  EXPECT_EQ(3, cwNode(root, "1.2")->visitCount());
  EXPECT_EQ(2, cwNode(root, "1.2.2")->visitCount());
}

// A record replayed from what its leaf kept has the class and confidence of
// the leaf as its last prediction, as one decided anew.
TEST_F(TreeCompactWalkTest, aReplayedRecordKeepsItsLeafsPrediction) {
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cwFields, cwTwoLevels())));
  QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  // The confidence kept for the last prediction is single precision.
  const double high = static_cast<float>(30.0 / 50.0);
  const double merged = static_cast<float>(40.0 / 50.0);
  const struct {
    std::vector<std::pair<const char*, const char*>> values;
    const char* label;
    double confidence;
  } steps[] = {
      {{{"x", "7"}}, "yes", high},
      {{{"x", "7"}}, "yes", high},
      {{{"x", "3"}}, "no", merged},  // c missing: 1.1.1 + 1.1.2 = (40, 10)
      {{{"x", "3"}, {"c", "low"}}, "no", 1.0},
      {{{"x", "3"}, {"c", "low"}}, "no", 1.0},
      {{{"x", "7"}, {"c", "low"}}, "yes", high},
  };
  int n = 0;
  for (const auto& step : steps) {
    record(kernel, step.values);
    ASSERT_EQ(0, kernel.score(&result));
    EXPECT_EQ(step.label, kernel.model().last.label) << "step " << n;
    EXPECT_EQ(step.confidence, kernel.model().last.confidence) << "step " << n;
    ++n;
  }
}

// A fixed class set between two records of one result record changes what
// the second writes: nothing kept from the first is replayed.
TEST_F(TreeCompactWalkTest, aFixedClassSetBetweenRecordsIsWrittenAnew) {
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cwFields, cwTwoLevels())));
  QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  const std::vector<std::pair<const char*, const char*>> low = {{"x", "3"}, {"c", "low"}};
  const std::string decided = "<NodeId>1.1.1</NodeId><ClassId>no</ClassId><Confidence>1</Confidence>";
  EXPECT_EQ(decided, scoreInto(kernel, result, low));
  TreeClassifierGlobal& global = *kernel.model().global;
  global.fixedClass = 1;
  global.fixedClassName = "yes";
  // The fixed class with its count: 0 of 30.
  EXPECT_EQ("<NodeId>1.1.1</NodeId><ClassId>yes</ClassId><Confidence>0</Confidence>",
            scoreInto(kernel, result, low));
  EXPECT_EQ("yes", kernel.model().last.label);
  global.fixedClass = 0;
  EXPECT_EQ(decided, scoreInto(kernel, result, low));
  EXPECT_EQ("no", kernel.model().last.label);
}

// A leaf mark stops the walk at an inner node with that node's counts; the
// children below it are not passed, also when the node's split value is
// missing.
TEST_F(TreeCompactWalkTest, aLeafMarkStopsTheCompactWalk) {
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cwFields, cwTwoLevels())));
  SPRINTClassifier* tree = classifier(kernel);
  TreeNode* root = tree->treeRoot();
  cwNode(root, "1.1")->setLeafMark(true);
  TreeLayout layout;
  root->layOut(layout, nullptr);
  TreeWalk& walk = tree->walk();
  walk.layout = &layout;
  QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  const CwRecord records[] = {
      {{{"x", "3"}, {"c", "low"}}, "<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>0.8</Confidence>"},
      {{{"x", "3"}}, "<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>0.8</Confidence>"},
      // x missing: 1.1 (40, 10) + 1.2 (20, 30).
      {{{"c", "mid"}}, "<NodeId>1</NodeId><ClassId>no</ClassId><Confidence>0.6</Confidence>"},
  };
  int n = 0;
  for (const CwRecord& r : records) EXPECT_EQ(r.expected, scoreInto(kernel, result, r.values)) << "record " << n++;
  TreeNode::settleCounts(layout);
  EXPECT_EQ(3, cwNode(root, "1.1")->visitCount());
  EXPECT_EQ(0, cwNode(root, "1.1.1")->visitCount());
  EXPECT_EQ(0, cwNode(root, "1.1.2")->visitCount());
  EXPECT_EQ(1, cwNode(root, "1.2")->visitCount());
  walk.layout = nullptr;
}

// Another producer's tree whose nodes each test one value walks its compact
// form, stopping where a value is missing, and counts the nodes it passes
// as the predicate walk does.
TEST_F(TreeCompactWalkTest, anotherProducersTreeWalksItsCompactFormWhereItCan) {
  const std::string nodes = "<Node score=\"yes\"><True/>" + cwCounts(35, 65) +
                            "<Node score=\"no\"><SimplePredicate field=\"x\" operator=\"lessThan\" value=\"30\"/>" +
                            cwCounts(30, 10) + "</Node><Node score=\"yes\"><True/>" + cwCounts(5, 55) +
                            "</Node></Node>";
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", false, cwFields, nodes)));
  EXPECT_NE(nullptr, classifier(kernel)->walk().layout);
  QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  const CwRecord records[] = {
      {{{"x", "2"}}, "<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>0.75</Confidence>"},
      {{{"x", "2"}}, "<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>0.75</Confidence>"},
      // Undetermined: the walk stops at the root with its counts.
      {{}, "<NodeId>1</NodeId><ClassId>yes</ClassId><Confidence>0.65</Confidence>"},
      {{{"x", "40"}}, "<NodeId>1.2</NodeId><ClassId>yes</ClassId><Confidence>0.9166666666666666</Confidence>"},
  };
  int n = 0;
  for (const CwRecord& r : records) EXPECT_EQ(r.expected, scoreInto(kernel, result, r.values)) << "record " << n++;
  classifier(kernel)->settleCounts();
  TreeNode* root = classifier(kernel)->treeRoot();
  EXPECT_EQ(4, root->visitCount());
  EXPECT_EQ(2, cwNode(root, "1.1")->visitCount());
  EXPECT_EQ(1, cwNode(root, "1.2")->visitCount());
}

// Three children of another producer: the chain's rest node 1.2 is a test
// of its own in the compact form, and a record whose value it misses stays
// at the root, the rest node counted as the predicate walk counts it.
TEST_F(TreeCompactWalkTest, anotherProducersChainOfChildrenWalksItsCompactForm) {
  const std::string nodes = cwChain();
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", false, cwFields, nodes)));
  const TreeLayout* layout = classifier(kernel)->walk().layout;
  ASSERT_NE(nullptr, layout);
  // The root tests x, its second place (slot 2) is the rest node testing c.
  EXPECT_EQ(uint32_t{TreeBlock::kBelow}, layout->blocks[0].word[0] & 7u);
  EXPECT_EQ(uint32_t{TreeBlock::kInCodes}, layout->blocks[0].word[2] & 7u);
  EXPECT_EQ(0u, layout->heads[2]);
  QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  const CwRecord records[] = {
      {{{"x", "20"}, {"c", "mid"}}, "<NodeId>1.2.2</NodeId><ClassId>yes</ClassId><Confidence>0.9166666666666666</Confidence>"},
      {{{"x", "20"}, {"c", "low"}}, "<NodeId>1.2.1</NodeId><ClassId>no</ClassId><Confidence>0.6666666666666666</Confidence>"},
      // c missing at the rest node: the root's counts, not the rest's (25, 65).
      {{{"x", "20"}}, "<NodeId>1</NodeId><ClassId>yes</ClassId><Confidence>0.65</Confidence>"},
      {{}, "<NodeId>1</NodeId><ClassId>yes</ClassId><Confidence>0.65</Confidence>"},
      {{{"x", "5"}}, "<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>1</Confidence>"},
  };
  int n = 0;
  for (const CwRecord& r : records) EXPECT_EQ(r.expected, scoreInto(kernel, result, r.values)) << "record " << n++;
  expectPassed(kernel, {{"1", 5}, {"1.1", 1}, {"1.2", 3}, {"1.2.1", 1}, {"1.2.2", 1}});
}

// A regression tree walks its compact form too: a single leaf's value, or
// the running average of the leaves a missing value reaches.
TEST_F(TreeCompactWalkTest, regressionLeavesGiveTheirValues) {
  const std::vector<TreeField> fields = {{"x", false, {}}, {"c", true, {"low", "mid"}}, {"target", false, {}}};
  const std::string nodes =
      "<Node score=\"4\"><True/>"
      "<Node score=\"2\"><SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/>"
      "<Node score=\"1.5\"><SimplePredicate field=\"c\" operator=\"equal\" value=\"low\"/></Node>"
      "<Node score=\"2.5\"><True/></Node></Node>"
      "<Node score=\"6\"><True/></Node></Node>";
  QRXTreeRegScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, fields, nodes, "regression")));
  ASSERT_NE(nullptr, kernel.model().classifier->walk().layout);
  const CwRecord records[] = {
      {{{"x", "1"}, {"c", "low"}}, "<predVal>1.5</predVal>"},
      {{{"x", "1"}, {"c", "mid"}}, "<predVal>2.5</predVal>"},
      {{{"x", "9"}}, "<predVal>6</predVal>"},
      {{{"x", "1"}}, "<predVal>2</predVal>"},         // (1.5 + 2.5) / 2
      {{}, "<predVal>4</predVal>"},                   // ((1.5 + 2.5) / 2 + 6) / 2
      {{{"c", "low"}}, "<predVal>3.75</predVal>"},    // (1.5 + 6) / 2
  };
  int n = 0;
  for (const CwRecord& r : records) {
    record(kernel, r.values);
    QRXRegScoringResult result(nullptr, nullptr, 0);
    EXPECT_EQ(0, kernel.score(&result));
    EXPECT_EQ(r.expected, text(result)) << "record " << n++;
  }
}

namespace {

// A complete tree of depth 4 on x over [0, 16): inner nodes split at the
// middle of their range, leaf i (left to right, x in [i, i + 1)) has the
// counts (i + 1, 16 - i). Its leaves lie below the root's block, so a walk
// and a missing value's walks cross from block to block.
std::string cwDepthFour(double lo, double hi, int depth, const std::string& predicate) {
  if (depth == 4) {
    const int leaf = static_cast<int>(lo);
    return "<Node score=\"no\">" + predicate + cwCounts(leaf + 1, 16 - leaf) + "</Node>";
  }
  const double mid = (lo + hi) / 2;
  const int first = static_cast<int>(lo);
  const int width = static_cast<int>(hi - lo);
  int no = 0, yes = 0;
  for (int i = first; i < first + width; ++i) {
    no += i + 1;
    yes += 16 - i;
  }
  char threshold[32];
  std::snprintf(threshold, sizeof threshold, "%g", mid);
  return "<Node score=\"no\">" + predicate + cwCounts(no, yes) +
         cwDepthFour(lo, mid, depth + 1,
                     std::string("<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"") + threshold +
                         "\"/>") +
         cwDepthFour(mid, hi, depth + 1, "<True/>") + "</Node>";
}

// Every node of the tree below root with its id.
void cwAllNodes(TreeNode* node, std::vector<TreeNode*>& out) {
  if (node == nullptr) return;
  out.push_back(node);
  cwAllNodes(node->childT(0), out);
  cwAllNodes(node->childT(1), out);
}

}  // namespace

// Walks that leave the root's block: the leaf a record reaches, a missing
// value merging every leaf, and the counts of every node once they are
// settled (none before: the walk keeps them beside its blocks).
TEST_F(TreeCompactWalkTest, walksAcrossBlocksCountEveryNodeTheyPass) {
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cwFields, cwDepthFour(0, 16, 0, "<True/>"))));
  SPRINTClassifier* tree = classifier(kernel);
  ASSERT_NE(nullptr, tree->walk().layout);
  EXPECT_LT(1u, tree->walk().layout->blocks.size());
  QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  const CwRecord records[] = {
      // Leaf 0: (1, 16).
      {{{"x", "0.5"}}, "<NodeId>1.1.1.1.1</NodeId><ClassId>yes</ClassId><Confidence>0.9411764705882353</Confidence>"},
      {{{"x", "0.5"}}, "<NodeId>1.1.1.1.1</NodeId><ClassId>yes</ClassId><Confidence>0.9411764705882353</Confidence>"},
      // Leaf 15: (16, 1).
      {{{"x", "15"}}, "<NodeId>1.2.2.2.2</NodeId><ClassId>no</ClassId><Confidence>0.9411764705882353</Confidence>"},
      // Leaf 6: (7, 10).
      {{{"x", "6.5"}}, "<NodeId>1.1.2.2.1</NodeId><ClassId>yes</ClassId><Confidence>0.5882352941176471</Confidence>"},
      // Every leaf: (136, 136), the earlier class.
      {{}, "<NodeId>1</NodeId><ClassId>no</ClassId><Confidence>0.5</Confidence>"},
  };
  int n = 0;
  for (const CwRecord& r : records) EXPECT_EQ(r.expected, scoreInto(kernel, result, r.values)) << "record " << n++;

  std::vector<TreeNode*> nodes;
  cwAllNodes(tree->treeRoot(), nodes);
  ASSERT_EQ(31u, nodes.size());
  for (TreeNode* node : nodes) EXPECT_EQ(0, node->visitCount()) << node->id() << " before the counts are settled";
  tree->settleCounts();
  // The missing value passes every node once; the others add their paths.
  const std::vector<std::pair<std::string, int32_t>> passed = {
      {"1", 5},         {"1.1", 4},       {"1.1.1", 3},     {"1.1.1.1", 3}, {"1.1.1.1.1", 3},
      {"1.2", 2},       {"1.2.2", 2},     {"1.2.2.2", 2},   {"1.2.2.2.2", 2}, {"1.1.2", 2},
      {"1.1.2.2", 2},   {"1.1.2.2.1", 2}, {"1.1.2.2.2", 1}, {"1.2.1", 1},   {"1.1.1.2", 1}};
  for (TreeNode* node : nodes) {
    int32_t expected = 1;
    for (const auto& p : passed) {
      if (p.first == node->id()) expected = p.second;
    }
    EXPECT_EQ(expected, node->visitCount()) << node->id();
    EXPECT_EQ(expected, node->recordCount()) << node->id();
  }
  // Settled once: settling again adds nothing.
  tree->settleCounts();
  EXPECT_EQ(5, tree->treeRoot()->visitCount());
}

// Set tests by the codes they hold: all below 32 in the block's word, below
// 64 in the wide sets, larger ones through the node's split test, or in
// wide sets of more words for another producer's tree up to code 4095;
// beyond, its predicate decides.
TEST_F(TreeCompactWalkTest, setTestsOfEveryCodeRangeSendTheirCategoriesLeft) {
  std::vector<std::string> values;
  for (int i = 0; i < 4100; ++i) values.push_back("v" + std::to_string(i));
  const std::vector<TreeField> fields = {{"c", true, values}, {"risk", true, {"no", "yes"}}};
  struct Case {
    bool own;
    std::vector<const char*> set;
    uint32_t kind;
    std::vector<std::pair<const char*, const char*>> expected;  // category, class
  };
  const Case cases[] = {
      {true, {"v1", "v20"}, TreeBlock::kInCodes, {{"v1", "no"}, {"v20", "no"}, {"v2", "yes"}, {"v35", "yes"}}},
      {true, {"v1", "v35"}, TreeBlock::kInWideCodes,
       {{"v1", "no"}, {"v35", "no"}, {"v2", "yes"}, {"v36", "yes"}, {"v67", "yes"}}},
      {true, {"v1", "v35", "v65"}, TreeBlock::kInSet,
       {{"v1", "no"}, {"v35", "no"}, {"v65", "no"}, {"v2", "yes"}, {"v66", "yes"}}},
      {false, {"v1", "v20"}, TreeBlock::kInCodes, {{"v1", "no"}, {"v20", "no"}, {"v2", "yes"}, {"v35", "yes"}}},
      {false, {"v1", "v35"}, TreeBlock::kInWideCodes,
       {{"v1", "no"}, {"v35", "no"}, {"v2", "yes"}, {"v67", "yes"}}},
      {false, {"v1", "v35", "v65"}, TreeBlock::kInWideCodes,
       {{"v1", "no"}, {"v35", "no"}, {"v65", "no"}, {"v2", "yes"}, {"v64", "yes"}, {"v66", "yes"}}},
      {false, {"v69"}, TreeBlock::kInWideCodes, {{"v69", "no"}, {"v5", "yes"}, {"v68", "yes"}}},
      {false, {"v3", "v4095"}, TreeBlock::kInWideCodes,
       {{"v3", "no"}, {"v4095", "no"}, {"v4094", "yes"}, {"v4096", "yes"}}},
      {false, {"v3", "v4096"}, TreeBlock::kPredicate,
       {{"v3", "no"}, {"v4096", "no"}, {"v4095", "yes"}, {"v4097", "yes"}}},
  };
  for (const Case& c : cases) {
    std::string predicate = "<CompoundPredicate booleanOperator=\"or\">";
    for (const char* v : c.set)
      predicate += std::string("<SimplePredicate field=\"c\" operator=\"equal\" value=\"") + v + "\"/>";
    predicate += "</CompoundPredicate>";
    const std::string nodes = "<Node score=\"no\"><True/>" + cwCounts(30, 30) + "<Node score=\"no\">" + predicate +
                              cwCounts(20, 10) + "</Node><Node score=\"yes\"><True/>" + cwCounts(10, 20) +
                              "</Node></Node>";
    QRXTreeClaScoringKernel kernel;
    ASSERT_EQ(0, open(kernel, treeModel("2.0", c.own, fields, nodes)));
    const TreeLayout* layout = classifier(kernel)->walk().layout;
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ(c.kind, layout->blocks[0].word[0] & 7u) << c.set.size() << " values, own " << c.own;
    QRXClaScoringResult result("<ClassId/>", nullptr, 0);
    result.indexAllClasses(kernel.getClassLabels());
    for (const auto& e : c.expected) {
      // Either leaf holds two thirds of its records in its class.
      EXPECT_EQ(std::string("<ClassId>") + e.second + "</ClassId><Confidence>0.6666666666666666</Confidence>",
                scoreInto(kernel, result, {{"c", e.first}}))
          << e.first << " with " << c.set.size() << " values";
    }
  }
}

namespace {

// A complete tree on x over [lo, hi), split at the middle down to leaves of
// width 1; leaf i has the counts (i % 5, i % 7), inner nodes their sums.
std::string cwWide(int lo, int hi, const std::string& predicate, int& no, int& yes) {
  if (hi - lo == 1) {
    no = lo % 5;
    yes = lo % 7;
    return "<Node score=\"no\">" + predicate + cwCounts(no, yes) + "</Node>";
  }
  const int mid = (lo + hi) / 2;
  int leftNo = 0, leftYes = 0, rightNo = 0, rightYes = 0;
  const std::string left = cwWide(
      lo, mid, "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"" + std::to_string(mid) + "\"/>", leftNo,
      leftYes);
  const std::string right = cwWide(mid, hi, "<True/>", rightNo, rightYes);
  no = leftNo + rightNo;
  yes = leftYes + rightYes;
  return "<Node score=\"no\">" + predicate + cwCounts(no, yes) + left + right + "</Node>";
}

// What leaf i of cwWide writes: the larger count's class (the earlier on a
// tie) and its share as printf writes it at 16 digits; no confidence
// without counts.
std::string cwWideText(int i, int fixed = -1) {
  const int counts[2] = {i % 5, i % 7};
  const int chosen = fixed >= 0 ? fixed : counts[1] > counts[0] ? 1 : 0;
  std::string text = std::string("<ClassId>") + (chosen == 1 ? "yes" : "no") + "</ClassId>";
  if (counts[0] + counts[1] == 0) return text;
  char share[40];
  std::snprintf(share, sizeof share, "%.16g", static_cast<double>(counts[chosen]) / (counts[0] + counts[1]));
  return text + "<Confidence>" + share + "</Confidence>";
}

// The id of leaf i of a cwWide tree of 2^depth leaves: 1 left, 2 right per level.
std::string cwWideId(int i, int depth) {
  std::string id = "1";
  for (int level = depth - 1; level >= 0; --level) id += (i >> level) & 1 ? ".2" : ".1";
  return id;
}

}  // namespace

// A tree with more leaves than their kept texts leave room for in a core's
// cache decides each leaf's class once and writes class and confidence from
// that decision; a fixed class decides anew, results with more elements are
// written as in any tree, and the walks' counts reach the nodes.
TEST_F(TreeCompactWalkTest, aLargeTreesLeavesWriteTheirDecisionAgain) {
  constexpr int kDepth = 11;
  int no = 0, yes = 0;
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cwFields, cwWide(0, 1 << kDepth, "<True/>", no, yes))));
  SPRINTClassifier* tree = classifier(kernel);
  ASSERT_NE(nullptr, tree->walk().layout);
  ASSERT_TRUE(tree->walk().layout->endsDecide);
  QRXClaScoringResult result("<ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  // Leaf 0 has no counts, 1 a tie, 34 (4, 6), 1000 (0, 6), 2047 (2, 3).
  const int leaves[] = {0, 1, 1000, 2047, 34, 1, 0, 1000, 34};
  int visits34 = 0;
  for (int round = 0; round < 2; ++round) {
    for (int leaf : leaves) {
      const std::string x = std::to_string(leaf) + ".5";
      EXPECT_EQ(cwWideText(leaf), scoreInto(kernel, result, {{"x", x.c_str()}})) << "leaf " << leaf;
      if (leaf == 34) ++visits34;
    }
  }
  EXPECT_EQ(static_cast<double>(static_cast<float>(0.6)), kernel.model().last.confidence);
  // Each leaf reached was decided once, in this generation.
  const TreeLayout& layout = *tree->walk().layout;
  size_t decided = 0;
  for (const TreeBlockDecisions& block : layout.decisions) {
    for (uint64_t decision : block.slot) decided += decision != 0 ? 1 : 0;
  }
  EXPECT_EQ(5u, decided);

  // A fixed class between records of the same leaf.
  TreeClassifierGlobal& global = *kernel.model().global;
  global.fixedClass = 1;
  global.fixedClassName = "no";
  EXPECT_EQ(cwWideText(34, 0), scoreInto(kernel, result, {{"x", "34.5"}}));
  EXPECT_EQ(cwWideText(34, 0), scoreInto(kernel, result, {{"x", "34.5"}}));
  EXPECT_EQ("no", kernel.model().last.label);
  // A chosen class without records: a confidence of 0, written again.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(cwWideText(1000, 0), scoreInto(kernel, result, {{"x", "1000.5"}}));
  EXPECT_EQ(0.0, kernel.model().last.confidence);
  global.fixedClass = 0;
  EXPECT_EQ(cwWideText(34), scoreInto(kernel, result, {{"x", "34.5"}}));
  EXPECT_EQ("yes", kernel.model().last.label);
  visits34 += 3;

  // A node id is written too, from the node's kept record.
  QRXClaScoringResult withId("<NodeId/><ClassId/>", nullptr, 0);
  withId.indexAllClasses(kernel.getClassLabels());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ("<NodeId>" + cwWideId(34, kDepth) + "</NodeId>" + cwWideText(34),
              scoreInto(kernel, withId, {{"x", "34.5"}}));
  }
  visits34 += 2;

  tree->settleCounts();
  TreeNode* leaf34 = cwNode(tree->treeRoot(), cwWideId(34, kDepth));
  ASSERT_NE(nullptr, leaf34);
  EXPECT_EQ(visits34, leaf34->visitCount());
  EXPECT_EQ(visits34, leaf34->recordCount());
  EXPECT_EQ(2 * 9 + 7, tree->treeRoot()->visitCount());
}

namespace {

// A complete tree on x over [lo, hi) down to leaves of width 1 over classes
// k0..k69; leaf i holds 3 records of class i % 70 and 1 of the next, inner
// nodes their sums (added into counts).
std::string cwManyClasses(int lo, int hi, const std::string& predicate, std::vector<int>& counts) {
  std::vector<int> own(70, 0);
  std::string children;
  if (hi - lo == 1) {
    own[static_cast<size_t>(lo % 70)] += 3;
    own[static_cast<size_t>((lo + 1) % 70)] += 1;
  } else {
    const int mid = (lo + hi) / 2;
    children = cwManyClasses(
                   lo, mid, "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"" + std::to_string(mid) + "\"/>",
                   own) +
               cwManyClasses(mid, hi, "<True/>", own);
  }
  std::string node = "<Node score=\"k" + std::to_string(lo % 70) + "\">" + predicate;
  for (size_t k = 0; k < own.size(); ++k) {
    node += "<ScoreDistribution value=\"k" + std::to_string(k) + "\" recordCount=\"" + std::to_string(own[k]) + "\"/>";
    counts[k] += own[k];
  }
  return node + children + "</Node>";
}

}  // namespace

// A large tree keeps the decisions of its first 63 classes; a leaf of a
// later class is decided anew for every record, with the same texts.
TEST_F(TreeCompactWalkTest, aLargeTreesLaterClassesAreDecidedEachTime) {
  std::vector<std::string> classes;
  for (int k = 0; k < 70; ++k) classes.push_back("k" + std::to_string(k));
  const std::vector<TreeField> fields = {{"x", false, {}}, {"risk", true, classes}};
  QRXTreeClaScoringKernel kernel;
  std::vector<int> counts(70, 0);
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, fields, cwManyClasses(0, 2048, "<True/>", counts))));
  SPRINTClassifier* tree = classifier(kernel);
  ASSERT_NE(nullptr, tree->walk().layout);
  ASSERT_TRUE(tree->walk().layout->endsDecide);
  QRXClaScoringResult result("<ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  for (int round = 0; round < 2; ++round) {
    for (int leaf : {62, 63, 69, 132, 0}) {
      const std::string x = std::to_string(leaf) + ".5";
      EXPECT_EQ("<ClassId>k" + std::to_string(leaf % 70) + "</ClassId><Confidence>0.75</Confidence>",
                scoreInto(kernel, result, {{"x", x.c_str()}}))
          << "leaf " << leaf << ", round " << round;
    }
  }
  const TreeLayout& layout = *tree->walk().layout;
  size_t decided = 0;
  for (const TreeBlockDecisions& block : layout.decisions) {
    for (uint64_t decision : block.slot) decided += decision != 0 ? 1 : 0;
  }
  EXPECT_EQ(3u, decided) << "leaves 62, 132 and 0";
}

// The compact form made at open from what the adoption noted of each node is
// the one laid out by walking the adopted nodes: own trees with set tests
// and across blocks, another producer's chain of children, and a large
// tree that decides from its leaves.
TEST_F(TreeCompactWalkTest, theCompactFormOfTheAdoptionIsTheOneOfTheNodes) {
  const std::string chain = cwChain();
  std::vector<std::string> classes;
  for (int k = 0; k < 70; ++k) classes.push_back("k" + std::to_string(k));
  std::vector<int> counts(70, 0);
  const std::string large = cwManyClasses(0, 2048, "<True/>", counts);
  struct Case {
    const char* name;
    bool own;
    std::vector<TreeField> fields;
    std::string nodes;
  };
  const Case cases[] = {
      {"own, two levels", true, cwFields, cwTwoLevels()},
      {"own, across blocks", true, cwFields, cwDepthFour(0, 16, 0, "<True/>")},
      {"other producer, two levels", false, cwFields, cwTwoLevels()},
      {"other producer, chain", false, cwFields, chain},
      {"own, large", true, {{"x", false, {}}, {"risk", true, classes}}, large},
  };
  for (const Case& c : cases) {
    QRXTreeClaScoringKernel kernel;
    ASSERT_EQ(0, open(kernel, treeModel("2.0", c.own, c.fields, c.nodes))) << c.name;
    SPRINTClassifier* tree = classifier(kernel);
    ASSERT_NE(nullptr, tree->walk().layout) << c.name;
    const TreeLayout& opened = *tree->walk().layout;
    TreeLayout walked;
    tree->treeRoot()->layOut(walked, opened.kept, c.own ? nullptr : tree->walk().predicates);
    ASSERT_EQ(walked.blocks.size(), opened.blocks.size()) << c.name;
    for (size_t b = 0; b < walked.blocks.size(); ++b) {
      EXPECT_EQ(0, std::memcmp(&walked.blocks[b], &opened.blocks[b], sizeof(TreeBlock))) << c.name << ", block " << b;
    }
    EXPECT_EQ(walked.nodes, opened.nodes) << c.name;
    EXPECT_EQ(walked.wideCodes, opened.wideCodes) << c.name;
    EXPECT_EQ(walked.heads, opened.heads) << c.name;
    EXPECT_EQ(walked.endBlocks, opened.endBlocks) << c.name;
    EXPECT_EQ(walked.pending.size(), opened.pending.size()) << c.name;
    EXPECT_EQ(walked.visits.size(), opened.visits.size()) << c.name;
    EXPECT_EQ(walked.decisions.size(), opened.decisions.size()) << c.name;
    EXPECT_EQ(walked.classTexts.size(), opened.classTexts.size()) << c.name;
    EXPECT_EQ(walked.missingStops, opened.missingStops) << c.name;
    EXPECT_EQ(walked.endsDecide, opened.endsDecide) << c.name;
    EXPECT_EQ(walked.fetchesBelow, opened.fetchesBelow) << c.name;
  }
}
