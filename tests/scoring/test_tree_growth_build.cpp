// Growing trees: the stopping rules, the split search of a level, dividing
// the attribute lists in memory and on file, pruning, and test runs.
#include <memory>
#include <string>
#include <vector>

#include "QRXDTreeFeature.h"
#include "QRXDataInput.h"
#include "QRXMatrix.h"
#include "QRXMatrixDataCursor.h"
#include "SplitEvaluator.h"
#include "TreeBuildRun.h"
#include "TreeClassifierGlobal.h"
#include "TreeNode.h"
#include "TreeSplitTest.h"
#include "test_trace_env.h"
#include "tree_kernel_support.h"

namespace {

struct BuildColumn {
  const char* name;
  QRX_FieldType type;
};

// A record source over the rows (texts), one field per column.
QRXMatrixDataCursor* buildSource(const std::vector<BuildColumn>& columns,
                                 const std::vector<std::vector<std::string>>& rows) {
  QRXArray<QRXString> names(QRXString(), 2);
  QRXArray<QRX_FieldType> types(QRX_FT_UNKNOWN, 2);
  for (const BuildColumn& c : columns) {
    names.addAsLast(QRXString(c.name));
    types.addAsLast(c.type);
  }
  int32_t rc = 0;
  QRXMatrix<char*> m(rc, static_cast<int32_t>(rows.size()), static_cast<int32_t>(columns.size()), nullptr, 0);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      m.setValue(static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1), qrxNewStr(rows[r][c].c_str()));
  short status = 0;
  auto* source = new QRXMatrixDataCursor(status, QRXString("train"), &names, &types, m, QRX_CT_PLAIN);
  EXPECT_EQ(0, status);
  return source;
}

// The twelve records of the hand-grown tree: x, colour, class.
const std::vector<std::vector<std::string>> cvBuildTwelve = {
    {"1", "red", "n"},  {"2", "green", "n"}, {"3", "blue", "n"},  {"4", "red", "n"},
    {"5", "green", "n"}, {"6", "blue", "n"}, {"7", "red", "y"},   {"8", "green", "y"},
    {"9", "blue", "n"}, {"10", "red", "y"},  {"11", "green", "y"}, {"12", "blue", "n"}};

std::vector<int32_t> buildCounts(const TreeNode* node) {
  return std::vector<int32_t>(node->classCounts(), node->classCounts() + node->classCount());
}

class TreeGrowthBuildTest : public TreeKernelTest {
 protected:
  void TearDown() override {
    classifier.reset();
    global.reset();
    params.reset();
    TreeKernelTest::TearDown();
  }
  // Grows a tree from the rows with a fresh global; its status.
  short grow(const std::vector<std::vector<std::string>>& rows, bool inFile, bool pruning = false) {
    classifier.reset();
    global = std::make_unique<TreeClassifierGlobal>();
    global->tempDirectory = QRXString(te.dir.path().c_str());
    global->pruning = pruning ? 1 : 0;
    params = std::make_unique<TreeRunParameters>(
        buildSource({{"x", QRX_FT_CONTINUOUS}, {"colour", QRX_FT_CATEGORICAL}, {"class", QRX_FT_CATEGORICAL}},
                    rows),
        std::vector<std::string>{"x", "colour"}, "class", QRX_UM_TRAINING);
    global->parameters = params.get();
    global->fileMode = inFile ? 1 : 0;
    return qrxTreeBuildRun(*global, classifier);
  }

  TraceEnvironment te;
  std::unique_ptr<TreeRunParameters> params;
  std::unique_ptr<TreeClassifierGlobal> global;
  std::unique_ptr<SPRINTClassifier> classifier;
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
