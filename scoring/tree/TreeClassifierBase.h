// TreeClassifierBase: the tree classifier the SPRINT classifier family is
// built on. It extends the decision-tree classifier by a tree of TreeNode
// objects and by what applying that tree needs: scoring one record for the
// scoring kernels, the record conversion that turns the record's fields
// into the feature vector the nodes test, and the cost normalisation.
//
// Precompute at open: adoptTree takes the tree read into TreeNodes and
// prepares the walk once: the record field of each input feature, the
// class texts in index order, node ids, the compiled predicates of a tree
// of another producer and the vector, flags and class totals every record
// reuses, and for a tree of this system (or of another producer whose nodes
// each test one value) its compact form (TreeLayout), which
// the walk reads instead of the nodes. Scoring a record then reads the
// fields and walks the tree without allocating. The compact walk keeps the
// visit and record counts of the nodes it passes beside its blocks:
// settleCounts adds them into the nodes (before a build or test run
// prepares its walk, too).
//
// Ownership: the classifier owns its root and the prepared walk; the global
// is the kernel's (or the build's) and outlives the classifier.
//
// Statuses: 0 success, 1 a record to skip, -2 a failure reported through
// the message service (component Kernel).
//
// Thread safety: one thread at a time (the opened model's scoring lock).
#ifndef QRX_TREE_CLASSIFIER_BASE_H
#define QRX_TREE_CLASSIFIER_BASE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "QRXDTreeClassifier.h"
#include "TreeNode.h"
#include "qrxexport.h"

class QRXCategoricalField;
class QRXDOMDocument;
class QRXField;
class QRXNumericField;
class QRXScoringResult;
class TreeClassifierGlobal;
class TreePredicates;

class QRX_EXPORT TreeClassifierBase : public QRXDTreeClassifier {
 public:
  // Scoring mode takes the scoring defaults; otherwise the record count
  // comes from the global's data input. A negative status: the object may
  // only be destroyed.
  TreeClassifierBase(short& status, TreeClassifierGlobal* global);
  ~TreeClassifierBase() override;

  // Scores the record the active fields hold into result; the walk's
  // status, or 1 when the record cannot be converted. Requires: adoptTree.
  virtual short scoreRecord(TreeLastPrediction* last, int scoreDistributions, QRXScoringResult* result);
  // Finishes every node from the root.
  virtual void finishTree();
  // A node with children and a split test has its children finished; any
  // other node loses its children and becomes a leaf.
  virtual void finishNode(TreeNode* node);
  virtual short growTree() = 0;
  virtual short setupLists(float fraction) = 0;
  // Sets the root's class-present mark of every class.
  virtual short markRootClasses();

  short setScoringDefaults();
  // The first count features of the record into values and valid (may be
  // null); 0, or 1 when the record is to be skipped.
  short convertRecord(float* values, int32_t count, bool active, int32_t* valid);
  // -1 for a regression tree or a label the class dictionary lacks.
  int32_t classIndex(const char* label) const;
  // Multiplies every cost by the reciprocal of the geometric mean of the
  // positive off-diagonal costs.
  void normaliseCosts();
  // Costs from the global's cost table (actual class, predicted class,
  // cost per record; costs of unknown or equal classes are passed over),
  // else from class skew when QRX_SKEWED_DATA is set: with root counts r,
  // the cost of predicting class i for an actual class j > i grows by
  // r_i / r_j. Nothing for regression. 0, or the table's negative status.
  short readCostSettings();
  // Turns the read tree into TreeNodes and prepares the walk; document is
  // the one the tree was read from, emptied once the predicates are
  // compiled. 0, or -2 without a read tree.
  short adoptTree(QRXDOMDocument& document);

  // --- build and test runs --------------------------------------------------------
  // The sampling fraction, status phase 8630, setupLists, the class count
  // and the cost matrix. Nothing while new classes are added.
  short prepareBuild();
  // A new root, its classes and lists (slot 7), growth, then collapse,
  // complemented sets and exposed tests. A failed growth is returned.
  short buildTree();
  // Leaf and node counts, then the pruning pass of the cost mode.
  short pruneTree();
  // Status phase 8633, pruning and the post-build marks.
  short finishBuild();
  // Applies the tree to every record of the data input: test statistics,
  // the error rate and, with an output cursor, the apply output. -2 with
  // 8451 when no record could be used.
  virtual short testTree(int countFlag);
  // The output field list (fields to copy, predicted field, confidence
  // field) for the global's output cursor, which is opened.
  short openApplyOutput();
  // When the global keeps distributions: every node's, for the next run to
  // fill (the memory warning may leave some nodes without). 0.
  short createDistributions();
  // Warning 8455 when the rules would exceed the limit.
  void checkRuleSize(int64_t limit);
  // The importance of each input feature from the gains of its splits.
  short fieldImportance();

  TreeNode* treeRoot() const { return mvTreeRoot; }
  TreeClassifierGlobal* treeGlobal() const { return mvTreeGlobal; }
  // The prepared walk (for the benchmark's raw walk).
  TreeWalk& walk() { return mvWalk; }
  // The counts the compact walks kept go into the nodes they passed.
  void settleCounts();
  const std::vector<const char*>& classTexts() const { return mvClassTexts; }
  int32_t inputCount() const { return mvInputCount; }

 protected:
  // The tree is read into TreeNodes, which adoptTree takes as they are.
  QRXDTreeNodeCl* newRoot() override;

  TreeClassifierGlobal* mvTreeGlobal;
  TreeNode* mvTreeRoot;

 private:
  // The inputs of a build or test run: every feature with its field of the
  // global's field list, the target included.
  void prepareRunInputs();
  // The vector, flags, totals and class texts every walk reuses.
  void prepareWalk();
  short readCostTable();

  // How the record field of one input feature is read.
  struct Input {
    QRXField* field = nullptr;
    QRXDTreeFeature* feature = nullptr;
    QRXDTreeHashTable* dictionary = nullptr;
    // The field as a number field when its value is tested without text.
    const QRXNumericField* number = nullptr;
    // A text field of a categorical feature: its first conversion slot in
    // mvMemos, or -1.
    QRXCategoricalField* categorical = nullptr;
    int32_t memo = -1;
  };
  // The conversion of one categorical text. Texts repeat from record to
  // record and, while the tree only scores, one text always converts the
  // same way: a slot chosen by the field's value index keeps the outcome.
  struct Memo {
    static constexpr int32_t kSlots = 64;
    static constexpr size_t kLongest = 47;  // longer texts are converted each time
    bool filled = false;
    bool accepted = false;  // false: the feature refuses the text, a missing value
    int32_t valid = 0;
    float value = 0.0f;
    char text[kLongest + 1] = {};
  };
  // The general conversion of feature i, for what convertRecord's quick
  // steps did not take; 0, or 1 when the record is to be skipped.
  short convertField(int32_t i, float* values, int32_t* valid);
  // Step 4 of the conversion for a categorical text in mvText (length n).
  void convertCategory(const Input& in, int32_t i, size_t n, float* values, int32_t* valid);
  // The slot for the current text of in's field, or null when not kept.
  Memo* memoFor(const Input& in, const int32_t* valid);

  std::vector<Input> mvInputs;
  int32_t mvInputCount;
  std::vector<const char*> mvClassTexts;
  std::unique_ptr<TreePredicates> mvPredicates;
  std::vector<float> mvValues;
  std::vector<int32_t> mvValid;
  std::vector<int32_t> mvTotals;
  std::vector<char> mvText;  // the value text, cut to its longest length
  std::vector<Memo> mvMemos;
  TreeLayout mvLayout;            // the compact form of an adopted tree, where it has one
  std::vector<TreeKept> mvKept;   // what the nodes where walks end last wrote
  TreeWalk mvWalk;
};

#endif
