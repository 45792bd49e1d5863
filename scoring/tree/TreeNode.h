// TreeNode: the node of the trees the tree classifiers build and apply.
//
// It extends the decision-tree node by a second child array of TreeNode
// pointers, a split test of this system's own (TreeSplitTest), the split
// evaluator of a build and the global state. A tree read from PMML is read
// into TreeNodes and adopted once: each node's read children become its
// TreeNode children, and test conditions become split tests. At
// adoption each node also gets what the walk needs ready: its node id text
// ("1", "1.2", ...), a kept record where walks end and, in a tree of another
// producer, the handle of its compiled predicate; a tree of this system, and
// one of another producer whose every node tests one value, is also laid
// out in TreeBlocks, which its walk reads instead of the nodes (another
// producer's nodes whose predicate is no such test are decided there by
// their predicates); that walk keeps the visit and record counts beside its blocks until
// settleCounts adds them into the nodes. A large tree's rows write class
// and confidence from a decision its leaf keeps (TreeBlockDecisions)
// rather than replaying a kept text.
//
// The scoring walk (score, descend) gathers the class record counts of the
// node or nodes a record reaches, decides the class of least expected
// misclassification cost and writes node id, class, confidence and
// per-class confidences, or the predicted value, into the scoring result.
// A record that stops at one node alone writes what that node's last record
// wrote into the same result record (its serial), kept in the node's
// TreeKept. It allocates nothing: its scratch lives in the TreeWalk the
// classifier prepared at open.
//
// Ownership: a node owns its children and its split test; the classifier
// owns the root, the layout and the kept records. The global is not owned.
//
// Thread safety: one thread at a time; a walk changes the record and visit
// counts of the nodes it passes, or those its layout keeps for them (the
// opened model's scoring lock).
#ifndef QRX_TREE_NODE_H
#define QRX_TREE_NODE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QRXDTreeNode.h"
#include "qrxexport.h"

class FeatureDOMList;
class QRXDTreeHashTable;
class QRXDTreeFeature;
class QRXDTreeSet;
class QRXScoringResult;
class SPRINTSplitEvaluator;
class TreeClassifierGlobal;
class TreeNode;
class TreePredicates;
class TreeSplitTest;

// The prediction of the last record a kernel scored.
struct TreeLastPrediction {
  std::string label;        // classification: the predicted class
  double confidence = -1.0;
};

// The compact walk of a tree: its nodes in blocks of one 64-byte line,
// each block the top three levels of a subtree (a node in slot 0, its
// children in 1 and 2, theirs in 3 to 6), so that a walk through a deep tree
// reads one line per three levels and none of the nodes. The blocks below a
// block's bottom row lie side by side, in the order of the bottom row's
// child places that have one (bit e of exits: child e % 2 of slot 3 + e / 2;
// bits 8 + 3e to 10 + 3e: how many places before e have a block).
// A slot's word holds its kind in the low bits and above them a test's
// feature index or a stopping slot's kept record; its value is the
// threshold, the codes 0..31 as bits, the start of a wide code set, or a
// stopping slot's prediction (float bits for the floats).
struct alignas(64) TreeBlock {
  enum Kind : uint32_t {
    kAbsent,       // no node: an empty child place
    kStop,         // a leaf, a leaf mark, or children without a split test
    kBelow,        // a continuous test: the value is below the threshold
    kInCodes,      // a set test whose codes all lie in 0..31: a bit each
    kInWideCodes,  // a set test of larger codes, in TreeLayout::wideCodes
    kInSet,        // a set test with larger codes: the node's split test decides
    kNever,        // a test on any other feature kind never holds
    kPredicate     // another producer's node its predicates decide (TreeNode::stepByPredicate)
  };
  static constexpr int32_t kSlots = 7;
  static constexpr uint32_t kKindBits = 3;
  static constexpr uint32_t kNoKept = (1u << (32 - kKindBits)) - 1;
  uint32_t word[kSlots] = {};
  uint32_t value[kSlots] = {};
  uint32_t below = 0;
  uint32_t exits = 0;
};
static_assert(sizeof(TreeBlock) == 64, "a block is one cache line");

// The counts of the walks that ended at a slot, less one for each walk a
// missing value started below it: a node's visit and record counts grow by
// the sum of these over its subtree (TreeNode::settleCounts). A stopping
// slot keeps the walks that counted records in TreeLayout::visits.
struct TreePending {
  uint32_t visits = 0;
  uint32_t records = 0;
};

// What a block's stopping slots keep beside it, at the block's index: a
// block has four at most, as nothing below a stopping slot lies in its
// block (kEndOfSlot: which of the four a slot's is). A walk entering a block
// asks for them with the block itself.
constexpr uint32_t kEndOfSlot[TreeBlock::kSlots] = {0, 0, 2, 0, 1, 2, 3};

// The walks that ended at each stopping slot counting records.
struct alignas(16) TreeBlockVisits {
  uint32_t slot[4] = {};
};

// A large tree's class decisions, a word per stopping slot: the class
// chosen and the confidence text's significant digits and exponent (no
// digits: the node has no counts, no confidence is written); 0: not decided
// since the decisions were last voided. A large tree's kept texts would not
// stay in a core's cache between the rows that read them; its rows write
// the class and confidence anew from the decision, and two blocks'
// decisions share a line.
struct alignas(32) TreeBlockDecisions {
  static constexpr int kExponentShift = 54;  // the digits below, at most 16 of them
  static constexpr int kChosenShift = 58;    // the exponent + 15 below, the class + 1 above
  static constexpr int32_t kMaxChosen = 62;
  uint64_t slot[4] = {};
};

// The class element of a class and the confidence's start tag behind it,
// for the decisions of a large tree (length 0: not made yet).
struct TreeClassText {
  static constexpr uint32_t kCapacity = 60;
  uint32_t element = 0;  // the class element's length; the start tag follows
  char text[kCapacity] = {};
};

// The compact form of a tree (TreeNode::layOut). A slot's position is
// block * TreeBlock::kSlots + slot.
struct TreeKept;

// A node as layOut reads it, noted by the walk that adopts the tree (or by
// layOut itself): the nodes of a large tree lie far apart, and a walk over
// them costs a miss a node, so they are read once.
struct TreeNodeFacts {
  static constexpr uint32_t kNone = UINT32_MAX;
  TreeNode* node = nullptr;
  const TreeSplitTest* test = nullptr;
  uint32_t child[2] = {kNone, kNone};  // the facts of children 0 and 1
  uint32_t kept = 0;                   // the kept record's index, TreeBlock::kNoKept for none
  float label = 0.0f;
  int32_t predicate = -1;
  int32_t lastPredicate = -1;
  bool ends = false;  // a leaf or a leaf mark
  bool rest = false;
};

struct TreeLayout {
  std::vector<TreeBlock> blocks;       // the root's block first, every block before those below it
  std::vector<TreeNode*> nodes;        // per position, null where none
  // The code sets of kInWideCodes: each its number of words, then the
  // words, 64 codes a word.
  std::vector<uint64_t> wideCodes;
  std::vector<TreePending> pending;    // per position, but what visits counts
  TreeKept* kept = nullptr;            // the kept records of the stopping slots, or null
  std::vector<TreeBlockVisits> visits;        // per block
  std::vector<TreeBlockDecisions> decisions;  // per block, where they decide
  std::vector<uint64_t> endBlocks;            // a bit per block: it has a stopping slot
  std::vector<TreeClassText> classTexts;  // per class, where they decide
  bool unsettled = false;              // pending counts the nodes lack
  // Another producer's tree: a missing value keeps the record at the node
  // that tests it instead of walking both children.
  bool missingStops = false;
  // Another producer's tree, per position: where a record that goes no
  // further from it stays, the first node of its chain of children (the
  // position itself, but for the rest nodes of a chain).
  std::vector<uint32_t> heads;
  // A large tree: a record that asks for its class and confidence alone is
  // decided from its slot's decision, not replayed from its kept text.
  bool endsDecide = false;
  // The blocks outgrow a core's first cache: a walk entering a block asks
  // for the blocks below it while its tests run.
  bool fetchesBelow = false;
  bool decisionsVoid = false;  // none made holds: they are cleared before the next is read
  int32_t endsFixed = -1;      // the fixed class the decisions were made with
};

// What the last record that stopped at a node alone wrote into its result
// record (serial) with the distribution flag and the fixed class (-1 none)
// of then, with the class decision it was written with: a record that
// stops there alone under the same serial, flag and fixed class writes the
// same again. The kept records of a tree lie in one array in walk order,
// each two adjacent cache lines.
struct alignas(64) TreeKept {
  static constexpr uint32_t kCapacity = 100;  // longer texts are written anew
  uint64_t serial = 0;
  int32_t distributions = 0;
  int32_t fixed = -1;
  int32_t chosen = 0;
  float confidence = 0.0f;  // the one kept for the last prediction
  uint32_t length = 0;
  char text[kCapacity] = {};
};
static_assert(sizeof(TreeKept) == 128, "a kept record is two cache lines");

// Everything one walk reads and the scratch it writes; prepared once.
struct TreeWalk {
  const float* values = nullptr;        // the feature vector
  const int32_t* valid = nullptr;       // its valid flags, or null
  int32_t* totals = nullptr;            // one per class
  float p = 0.0f;
  bool otherProducer = false;
  const TreePredicates* predicates = nullptr;
  bool countFlag = true;
  int32_t actualClass = -1;             // with test statistics
  const std::vector<const char*>* classTexts = nullptr;  // index order
  bool merged = false;  // the counts of more than one node were added
  // How often the record counts in the distributions of the nodes it
  // reaches: a missing split value halves it for each branch.
  int32_t weight = 1;
  float actualValue = 0.0f;  // a regression test run: the record's target
  // The compact form of the tree whose root is layout->nodes[0], or null.
  TreeLayout* layout = nullptr;
};

class QRX_EXPORT TreeNode : public QRXDTreeNodeCl {
 public:
  TreeNode(int32_t classCount, int32_t classFeature, TreeClassifierGlobal* global);
  // A node of a tree read from PMML (TreeClassifierBase::newRoot and
  // newChild), which the memory account does not count: it was not grown.
  struct Read {};
  TreeNode(Read, int32_t classCount, int32_t classFeature, TreeClassifierGlobal* global);
  ~TreeNode() override;

  // What adoptRead makes room for, counted over the read tree before it:
  // the bytes of all node ids (a node at depth d has an id of 2d + 1
  // characters and its terminator) and the nodes where a walk ends (a leaf
  // or a leaf mark, reached from the root through children 0 and 1 of nodes
  // where none ends).
  struct ReadShape {
    size_t nodes = 0;
    size_t idBytes = 0;
    size_t ends = 0;
  };
  // The tree read below this node, the root, becomes its tree of TreeNodes
  // in place, in one walk: each node's read children become its TreeNode
  // children (a node whose first child is missing becomes a leaf), test
  // conditions of inner nodes become split tests, each node gets its id
  // ("1" for the root, a child's its parent's and ".1" for the first child,
  // ".2" for the second; the root holds their texts), its compiled
  // predicates from handles (own and last per node in pre-order; none: no
  // predicates, as for a tree of this system; the PMML elements are
  // dropped) and, where a walk ends, a kept record of kept, which is made
  // for them in walk order. compact: false when a rest node is a leaf or
  // leaf mark (another producer's tree then has no compact form, see
  // layOut); facts: every node's for layOut, this node's first. Requires:
  // shape counted over this tree; kept does not change while the tree lives.
  void adoptRead(const ReadShape& shape, const std::vector<int32_t>& handles, std::vector<TreeKept>& kept,
                 bool& compact, std::vector<TreeNodeFacts>& facts);
  void deleteChildrenT();

  // 2 when the split feature is missing, 0 when the test holds, else 1.
  virtual int childByTest(const float* values, const int32_t* valid) const;
  // The compiled predicate of child 0: true 0, false 1, undetermined 2; 3
  // (no child) without valid flags or predicate.
  virtual int childByPredicate(const float* values, const int32_t* valid,
                               const TreePredicates& predicates) const;
  // Another producer's tree: the child whose predicate is the first in
  // document order to hold, passing (and counting) the rest nodes of a
  // chain; null when the record stays here: a predicate before it is
  // undetermined, or none holds.
  TreeNode* childTaking(TreeWalk& walk);
  // One step of that: 0 child 0 takes the record, 1 it goes on to child 1
  // (a rest node, or a last child whose predicate holds or that has none),
  // -1 it stays at the chain's first node.
  int stepByPredicate(const TreeWalk& walk) const;
  virtual void makeLeaf();

  // One training record with the target's value (class index or value).
  void addRecord(float target);
  // Least-cost class of the current-pass counts, or the regression mean.
  float bestPrediction() const;
  // The child the split test sends values to; null for a leaf.
  TreeNode* childFor(const float* values) const;
  int32_t splitFeature() const;

  // --- split candidates of a build -------------------------------------------
  // Larger is better; the rejected value (the negative largest float) for
  // a candidate with an empty side. Counts: per class, or in regression the
  // record count in entry 0 with the target sums and sums of squares.
  double splitValue(const int32_t* left, const int32_t* right, double leftSum, double rightSum,
                    double leftSquares, double rightSquares) const;
  // 0 for no records, or for a total equal to the parent's record count.
  double entropy(int32_t total, const int32_t* counts) const;
  // The candidate becomes the node's split when it beats the current one
  // (by value, then by the lower feature number); the evaluator keeps its
  // left side. True when it did.
  virtual bool recordNumericSplit(QRXDTreeFeature* feature, float threshold, const int32_t* left,
                                  const int32_t* right, double leftSum, double rightSum,
                                  double leftSquares, double rightSquares);
  virtual bool recordSetSplit(QRXDTreeFeature* feature, const QRXDTreeSet* set, const int32_t* left,
                              const int32_t* right, double leftSum, double rightSum,
                              double leftSquares, double rightSquares);
  // When the set's value beats bestValue: best becomes a copy of it (the
  // old one deleted) and true.
  bool keepBestSet(QRXDTreeFeature* feature, const QRXDTreeSet* set, const int32_t* left,
                   const int32_t* right, QRXDTreeSet*& best, double& bestValue, double leftSum,
                   double rightSum, double leftSquares, double rightSquares) const;
  // Searches the category sets of a categorical feature (category counts
  // matrix[category][class]) and offers the best: all sets holding the last
  // category below the exhaustive limit, else greedily. left and right are
  // scratch of one count per class (left zero, right the node's counts);
  // sums and squares [0] left, [1] right, and the category sums, only in
  // regression (else null).
  void searchCategoricalSplit(QRXDTreeFeature* feature, int32_t** matrix, int32_t* left, int32_t* right,
                              double* sums, double* squares, const double* categorySums,
                              const double* categorySquares);

  // Both child arrays with new nodes (prediction i, depth + 1) when the
  // node passes its stopping rules and has a split test; -3 otherwise.
  virtual short createChildren();
  // The stopping rules: this node when it may be split; otherwise it
  // becomes a leaf and null is returned. Sets the node's prediction.
  TreeNode* canSplit();

  // --- pruning --------------------------------------------------------------------
  // Category counts: per feature, the number of categorical splits on it.
  double leafError() const;
  double leafErrorUnderParent() const;
  double leafCode() const;
  double leafCost() const { return leafError() + leafCode(); }
  double splitCost(const int32_t* categoryCounts) const;
  double splitCodeCost(const int32_t* categoryCounts) const;
  double childrenCost(const int32_t* categoryCounts) const;
  double subtreeCost(const int32_t* categoryCounts);
  double costWithoutFirstChild(const int32_t* categoryCounts) const;
  double costWithoutSecondChild(const int32_t* categoryCounts) const;
  float subtreeCostOrLeaf(const int32_t* categoryCounts);
  float pruneWithLeafOption(const int32_t* categoryCounts);
  float pruneChildrenOnly(const int32_t* categoryCounts);
  void applyPruneMarks();
  void markSmallNodes();
  void markDeepNodes();
  void markPureNodes();
  // Per feature the distinct value sets of the categorical splits.
  void collectCategoryValues(std::vector<std::vector<const QRXDTreeSet*>>& sets) const;
  float storedSubtreeCost() const { return mvSubtreeCost; }
  // The leaf mark: the walk stops here, the subtree stays in the model.
  bool leafMarked() const { return mvPruned; }
  void setLeafMark(bool on) { mvPruned = on; }
  bool pruneMarked() const { return mvHidden; }
  void setPruneMark(bool on) { mvHidden = on; }

  // --- after growing ------------------------------------------------------------
  // A child holding all of this node's records makes the node a leaf.
  void collapse();
  // A set test holding more than half of the dictionary becomes its
  // complement with the children swapped.
  void complementSets();
  // The split tests become the base's test conditions (for writing).
  void exposeTests();
  // Splits the leaves at depth d, appending their children; -2 (8420 by
  // the parent) for a leaf deeper than d.
  short splitLeavesAtDepth(int32_t depth, std::vector<TreeNode*>& next);
  void collectLeaves(std::vector<TreeNode*>& leaves);
  // Class indices by descending current-pass count; -2 (8621) without classes.
  short classesByCount(std::vector<int32_t>& order) const;
  static void addCounts(int32_t* to, const int32_t* from, int32_t n);
  static void subtractCounts(int32_t* from, const int32_t* what, int32_t n);
  // Gains of the inner nodes from the model's counts, and their sums per
  // split feature.
  short computeGains();
  void accumulateGains(double* perFeature) const;

  // --- node statistics -------------------------------------------------------------
  // c + 1 rows (all records, then one per class) of one distribution per
  // feature, the class feature last, here and below: categories counted
  // by dictionary index, numbers in 10 bins between the feature's minimum
  // and maximum. False when the memory warning stopped the creation (this
  // node is then left without distributions).
  bool createDistributions(const QRXDTreeFeatureList& features);
  // Counts the record (values with their valid flags, which may be null)
  // in row 0 and in the row of its class: the actual class with test
  // statistics, else the node's prediction, which then also takes the
  // class feature's entry. Values whose flag is 0 are not counted.
  void addToDistributions(const float* values, const int32_t* valid, int32_t recordClass);
  // Every distribution of the subtree in pre-order, through the
  // distributions' save and load (four arrays and their positions).
  void saveDistributions(int32_t* counts, double* sums, double* maxima, double* minima, int32_t& countPos,
                         int32_t& sumPos, int32_t& maxPos, int32_t& minPos) const;
  void loadDistributions(const int32_t* counts, const double* sums, const double* maxima,
                         const double* minima, int32_t& countPos, int32_t& sumPos, int32_t& maxPos,
                         int32_t& minPos);
  // Per node in pre-order: record count, visit count, then the class
  // counts of the current pass; position advances by c + 2 a node.
  void saveCounts(int32_t* counts, int32_t& position) const;
  void restoreCounts(const int32_t* counts, int32_t& position);
  void clearPruneMarks();

  SPRINTSplitEvaluator* evaluator() const { return mvEvaluator; }
  // Takes over the evaluator (the old one is deleted).
  void setEvaluator(SPRINTSplitEvaluator* evaluator);
  TreeClassifierGlobal* treeGlobal() const { return mvGlobalT; }
  double gain() const { return mvGain; }

  // The scoring walk from this node (the root); the result may be null.
  short score(TreeWalk& walk, TreeLastPrediction* last, int scoreDistributions,
              QRXScoringResult* result);
  // One step of the walk; the node it stops at.
  TreeNode* descend(TreeWalk& walk);
  // The compact form of the tree below this node (the root), for
  // TreeWalk::layout; kept: the records of adoptRead, or null;
  // predicates: those of another producer's tree that adoptRead found
  // compact, or null for an own tree. Another producer's compact walk gives
  // the predicate walk's results, counts and messages: a node decided by one
  // test of one feature (TreePredicates::asTest) whose last child's
  // predicate is True, absent or the test's complement is a test there; any
  // other is decided by its predicates (kPredicate). Requires: the tree does
  // not change afterwards, nor kept while layout lives.
  void layOut(TreeLayout& layout, TreeKept* kept, const TreePredicates* predicates = nullptr);
  // The same from the facts of the tree's nodes as adoptRead notes them,
  // the root's first: no node is read.
  void layOut(TreeLayout& layout, const std::vector<TreeNodeFacts>& facts, TreeKept* kept,
              const TreePredicates* predicates);
  // Trees with more kept records than this decide from their decisions.
  static constexpr size_t kKeptInCache = 1024;
  // Trees with more blocks than this ask for the blocks below ahead.
  static constexpr size_t kBlocksInCache = 256;
  // Adds the counts the compact walks kept in layout to the visit and record
  // counts of the nodes they passed; until then the nodes lack them.
  static void settleCounts(TreeLayout& layout);

  TreeNode* childT(int32_t i) const {
    return mvChildrenT != nullptr && i >= 0 && i < mvNumChildren ? mvChildrenT[i] : nullptr;
  }
  TreeNode* parentT() const { return mvParentT; }
  const TreeSplitTest* splitTest() const { return mvSplitTest; }
  void setSplitTest(TreeSplitTest* test);
  std::string id() const { return mvId; }
  int32_t visitCount() const { return mvCounter; }
  bool isLeaf() const { return mvChildrenT == nullptr || mvNumChildren == 0; }

 protected:
  QRXDTreeNodeCl* newChild() override;
  // Shared by both recordings: the candidate's value, or the rejected value
  // when it cannot win.
  double candidateValue(QRXDTreeFeature* feature, const int32_t* left, const int32_t* right,
                        double leftSum, double rightSum, double leftSquares, double rightSquares) const;
  void keepSplit(TreeSplitTest* test, const int32_t* left, double leftSum, double leftSquares);
  // The error of predicting prediction for this node's records, by the
  // pruning factor.
  double errorUnder(float prediction) const;
  float prunePass(const int32_t* categoryCounts, bool leafOption);
  // The side's record count: the sum of its class counts (entry 0 in
  // regression).
  int32_t sideCount(const int32_t* counts) const;

  // The counts of a walk passing this node: record (and with test
  // statistics class) count, visit count and distributions.
  void countPassing(const TreeWalk& walk);
  // Adds this node's counts to the totals and its prediction to p.
  void stop(TreeWalk& walk) const;
  // The counts stop adds.
  const int32_t* stopCounts() const;
  // As newChildSlots and freeChildSlots, for mvChildrenT.
  TreeNode** newChildSlotsT(int32_t n);
  void freeChildSlotsT();
  // This node's facts but for its children's (kept: the kept records, or null).
  void noteFacts(TreeNodeFacts& facts, const TreeKept* kept) const;
  // Whether walk.layout is this tree's compact form and the walk may use it:
  // a layout of the tree's producer, valid flags, no class counted into the
  // nodes.
  bool walksSteps(const TreeWalk& walk) const;
  // The walk over walk.layout from the slot of block and slot; the position
  // where the record stays. gather: the counts of the node where it stops
  // are added to the totals, as descend does; otherwise only a missing
  // value's walks down both branches add theirs (into totals it empties
  // first), and the caller reads a single stopping node's counts itself.
  // kOther: another producer's layout (missingStops).
  template <bool kOther>
  int32_t walkSteps(TreeWalk& walk, uint32_t block, uint32_t slot, bool gather);

  // What the adoption, the layout and a walk through the nodes read first.
  TreeNode** mvChildrenT;
  TreeNode* mvSlotsT[2] = {};  // a two-way node's: mvChildrenT points here, but for more children
  TreeSplitTest* mvSplitTest;
  // What the last record that stopped here alone wrote; null where no
  // walk ends or before the tree is adopted.
  TreeKept* mvKept = nullptr;
  const char* mvId = "";
  int32_t mvPredicateHandle;
  int32_t mvLastPredicateHandle = -1;  // of lastPredicate
  TreeNode* mvParentT;
  TreeClassifierGlobal* mvGlobalT;
  float mvSubtreeCost;
  bool mvCreated;  // made by this system (counted in the memory account)
  SPRINTSplitEvaluator* mvEvaluator;
  double mvGain;
  std::unique_ptr<char[]> mvIdTexts;  // the root's: the ids of its tree
  int64_t mvDistributionBytes = 0;  // what this node's distributions put on the account

 private:
  // Deletes the distributions this node made and takes them off the account.
  void dropDistributions();
};

#endif
