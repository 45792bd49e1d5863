// Shared pieces of the tests that grow a tree and run it over records:
// the twelve records of the hand-grown tree, a table made the test input
// of a classifier's global, and a fixture holding what a growth needs.
#ifndef QRX_TREE_TEST_INPUT_H
#define QRX_TREE_TEST_INPUT_H

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXField.h"
#include "QRXMatrixDataCursor.h"
#include "TreeBuildRun.h"
#include "TreeClassifierGlobal.h"
#include "TreeNode.h"
#include "test_trace_env.h"
#include "tree_kernel_support.h"

// x, colour, class: x < 6.5 is n (records 1 to 6); else blue is n (9, 12),
// else y (7, 8, 10, 11).
inline const std::vector<std::vector<std::string>>& treeTwelveRecords() {
  static const std::vector<std::vector<std::string>> rows = {
      {"1", "red", "n"},  {"2", "green", "n"}, {"3", "blue", "n"},  {"4", "red", "n"},
      {"5", "green", "n"}, {"6", "blue", "n"}, {"7", "red", "y"},   {"8", "green", "y"},
      {"9", "blue", "n"}, {"10", "red", "y"},  {"11", "green", "y"}, {"12", "blue", "n"}};
  return rows;
}

// The table's fields x, colour and class become the global's fields and
// the table its input; the caller keeps the table alive.
inline void treeTestInputOver(TreeClassifierGlobal& global, QRXMatrixDataCursor& table) {
  auto* fields = new QRXArray<QRXField*>(nullptr, 3);
  for (const char* name : {"x", "colour", "class"}) {
    QRXField* f = nullptr;
    table.getField(name, f);
    fields->addAsLast(f);
  }
  delete global.fields;
  global.fields = fields;
  global.dataInput = &table;
}

// The run parameters, global and classifier of a growth, released in the
// order the classifier's nodes need (they account to the global).
class TreeGrowingTest : public TreeKernelTest {
 protected:
  void TearDown() override {
    classifier.reset();
    global.reset();
    params.reset();
    TreeKernelTest::TearDown();
  }
  // A new global (without a classifier) writing its files in the test's
  // directory.
  void freshGlobal(bool pruning) {
    classifier.reset();
    global = std::make_unique<TreeClassifierGlobal>();
    global->tempDirectory = QRXString(te.dir.path().c_str());
    global->pruning = pruning ? 1 : 0;
  }
  // The node reached by the child indexes from the root, or null.
  TreeNode* at(std::initializer_list<int> path) const {
    TreeNode* n = classifier->treeRoot();
    for (int i : path) n = n != nullptr ? n->childT(i) : nullptr;
    return n;
  }

  TraceEnvironment te;
  std::unique_ptr<TreeRunParameters> params;
  std::unique_ptr<TreeClassifierGlobal> global;
  std::unique_ptr<SPRINTClassifier> classifier;
};

#endif
