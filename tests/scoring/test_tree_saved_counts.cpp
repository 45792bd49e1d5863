// The counts a grown tree saves and restores around a pass: per node the
// record count and the visit count in their own places. A test run without
// the count flag visits the nodes and leaves their record counts alone, so
// the two differ at every node here.
#include <memory>
#include <string>
#include <vector>

#include "QRXDataInput.h"
#include "QRXMatrixDataCursor.h"
#include "TreeBuildRun.h"
#include "TreeClassifierGlobal.h"
#include "TreeNode.h"
#include "data/test_memory_tables.h"
#include "test_trace_env.h"
#include "tree_kernel_support.h"
#include "tree_test_input.h"

namespace {

const std::vector<MatrixColumn> tscColumns = {
    {"x", QRX_FT_CONTINUOUS}, {"colour", QRX_FT_CATEGORICAL}, {"class", QRX_FT_CATEGORICAL}};

class TreeSavedCountsTest : public TreeGrowingTest {
 protected:
  short grow() {
    freshGlobal(false);
    params = std::make_unique<TreeRunParameters>(matrixTable("train", tscColumns, treeTwelveRecords()).release(),
                                                 std::vector<std::string>{"x", "colour"}, "class",
                                                 QRX_UM_TRAINING);
    global->parameters = params.get();
    return qrxTreeBuildRun(*global, classifier);
  }
  // The global's test input becomes a table of the rows.
  void testOver(const std::vector<std::vector<std::string>>& rows) {
    tested = matrixTable("test", tscColumns, rows);
    treeTestInputOver(*global, *tested);
  }
  std::unique_ptr<QRXMatrixDataCursor> tested;
};

}  // namespace

TEST_F(TreeSavedCountsTest, recordCountAndVisitCountKeepTheirPlaces) {
  ASSERT_EQ(0, grow()) << lastNumber();
  // Three records walked without the count flag: x 2 (left leaf), x 8 green
  // (right, not blue), x 9 blue (right, blue). Visits only.
  testOver({{"2", "red", "n"}, {"8", "green", "y"}, {"9", "blue", "n"}});
  ASSERT_EQ(0, classifier->testTree(0)) << lastNumber();

  // Pre-order: root, left leaf, right, right's blue leaf, right's other leaf;
  // per node: record count, visit count, class counts n and y.
  const std::vector<int32_t> expected = {12, 3, 8, 4,  //
                                         6,  1, 6, 0,  //
                                         6,  2, 2, 4,  //
                                         2,  1, 2, 0,  //
                                         4,  1, 0, 4};
  std::vector<int32_t> counts(expected.size() + 1, -1);
  int32_t position = 0;
  classifier->treeRoot()->saveCounts(counts.data(), position);
  EXPECT_EQ(20, position);
  EXPECT_EQ(expected, std::vector<int32_t>(counts.begin(), counts.begin() + 20));
  EXPECT_EQ(-1, counts[20]) << "nothing written beyond the tree";

  // Restored from other figures: each lands where it belongs.
  const std::vector<int32_t> other = {31, 17, 20, 11,  //
                                      21, 13, 19, 2,   //
                                      10, 4,  1,  9,   //
                                      5,  3,  5,  0,   //
                                      7,  2,  0,  7};
  position = 0;
  classifier->treeRoot()->restoreCounts(other.data(), position);
  EXPECT_EQ(20, position);
  struct Node {
    std::initializer_list<int> path;
    int32_t records, visits, n, y;
  };
  const Node nodes[] = {{{}, 31, 17, 20, 11}, {{0}, 21, 13, 19, 2}, {{1}, 10, 4, 1, 9},
                        {{1, 0}, 5, 3, 5, 0}, {{1, 1}, 7, 2, 0, 7}};
  for (const Node& n : nodes) {
    const TreeNode* node = at(n.path);
    ASSERT_NE(nullptr, node);
    SCOPED_TRACE("node " + node->id());
    EXPECT_EQ(n.records, node->recordCount());
    EXPECT_EQ(n.visits, node->visitCount());
    EXPECT_EQ(n.n, node->classCounts()[0]);
    EXPECT_EQ(n.y, node->classCounts()[1]);
  }
}
