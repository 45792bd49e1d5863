#include "TreeNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <sstream>

#include "QRXDTreeFeature.h"
#include "QRXDTreeMatrix.h"
#include "QRXCategoricalField.h"
#include "QRXDClassificationResult.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXOutputCursor.h"
#include "QRXNumberText.h"
#include "QRXResultTexts.h"
#include "QRXScoringResult.h"
#include "QRXTrace.h"
#include "QRXTreeKernelTexts.h"
#include "TreeClassifierGlobal.h"
#include "SplitEvaluator.h"
#include "TreePredicates.h"
#include "TreeSplitTest.h"

namespace {

// 32-bit-era sizes: the memory account keeps the figures the limits were
// chosen for.
constexpr int64_t kNodeBytesPerClass = 5;
constexpr int64_t kNodeBytes = 136;
constexpr int64_t kChildSlotBytes = 4;

constexpr float kNoPrediction = FLT_MAX;  // 3.4028235e38
constexpr double kCostBound = 2147483647.0;

// The class of least expected misclassification cost for the counts; of
// equal costs the preferred class when it is one of them, else the first.
int32_t leastCostClass(const int32_t* counts, int32_t n, const QRXDTreeMatrix* costs,
                       int32_t preferred = -1) {
  double best = kCostBound;
  int32_t chosen = 0;
  double preferredCost = kCostBound;
  for (int32_t i = 0; i < n; ++i) {
    double e = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      if (j != i) e += counts[j] * (costs != nullptr ? costs->val(j, i) : 1.0);
    }
    if (e < best) {
      best = e;
      chosen = i;
    }
    if (i == preferred) preferredCost = e;
  }
  return preferred >= 0 && preferredCost == best ? preferred : chosen;
}

// The class a record's one stopping node names (its score), where another
// producer wrote it: that producer's tie-break. -1 for this system's trees,
// for totals of several nodes and for a score that is no class.
int32_t namedClass(const TreeWalk& walk, int32_t classCount) {
  if (!walk.otherProducer || walk.merged) return -1;
  const float p = walk.p;
  if (!(p >= 0.0f && p < static_cast<float>(classCount))) return -1;
  const int32_t index = static_cast<int32_t>(p);
  return static_cast<float>(index) == p ? index : -1;
}

bool tracingAll() {
  QRXTrace& trace = QRXTrace::getInstance();
  return trace.getTraceLevel() > QRXTRC_MOST && trace.isComponentActive(QRX_KERNEL);
}

void traceLine(std::ostringstream& line) { QRXTrace::getInstance().trace(line, QRX_KERNEL, QRXTRC_ALL); }

// Counters wrap instead of overflowing: scoring counts every record.
inline void bump(int32_t& n) { n = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u); }

// The text of class i, "" outside the class texts.
const char* className(const TreeWalk& walk, int32_t i) {
  return walk.classTexts != nullptr && i >= 0 && i < static_cast<int32_t>(walk.classTexts->size())
             ? (*walk.classTexts)[i]
             : "";
}

}  // namespace

TreeNode::TreeNode(int32_t classCount, int32_t classFeature, TreeClassifierGlobal* global)
    : QRXDTreeNodeCl(classCount, classFeature, global), mvChildrenT(nullptr), mvSplitTest(nullptr),
      mvPredicateHandle(-1), mvParentT(nullptr), mvGlobalT(global), mvSubtreeCost(0.0f), mvCreated(true),
      mvEvaluator(nullptr), mvGain(0.0) {
  if (mvGlobalT != nullptr) mvGlobalT->account(kNodeBytesPerClass * mvClassCount + kNodeBytes);
}

TreeNode::TreeNode(Read, int32_t classCount, int32_t classFeature, TreeClassifierGlobal* global)
    : QRXDTreeNodeCl(classCount, classFeature, global), mvChildrenT(nullptr), mvSplitTest(nullptr),
      mvPredicateHandle(-1), mvParentT(nullptr), mvGlobalT(global), mvSubtreeCost(0.0f), mvCreated(false),
      mvEvaluator(nullptr), mvGain(0.0) {}

QRXDTreeNodeCl* TreeNode::newChild() {
  TreeNode* node = new TreeNode(Read(), mvClassCount, mvClassFeature, mvGlobalT);
  node->mvDepth = mvDepth + 1;
  node->mvParent = this;
  return node;
}

TreeNode::~TreeNode() {
  const bool trace = tracingAll();
  if (trace) {
    std::ostringstream line;
    line << treekernel::trcNodeBegin << static_cast<const void*>(this);
    traceLine(line);
  }
  if (mvCreated && mvGlobalT != nullptr) mvGlobalT->account(-(kNodeBytesPerClass * mvClassCount + kNodeBytes));
  deleteChildrenT();
  if (mvTest == static_cast<QRXDTreeTestCondition*>(mvSplitTest)) mvTest = nullptr;
  delete mvSplitTest;
  mvSplitTest = nullptr;
  delete mvEvaluator;
  mvEvaluator = nullptr;
  setTest(nullptr);
  mvNumChildren = 0;
  if (mvDistributionBytes != 0) dropDistributions();
  if (trace) {
    std::ostringstream line;
    line << treekernel::trcNodeEnd << static_cast<const void*>(this);
    traceLine(line);
  }
}

void TreeNode::adoptRead(const ReadShape& shape, const std::vector<int32_t>& handles, std::vector<TreeKept>& kept,
                         bool& compact, std::vector<TreeNodeFacts>& facts) {
  // One walk in pre-order, child 0 first: the order the handles were
  // compiled in and the kept records lie in. A node has its TreeNode
  // children once its slot array is made, so that running out of memory
  // part-way leaves a tree whose nodes each free their children: through
  // those slots, or as the read tree's. Walked with a stack of its own, as
  // a long chain of children is deep.
  mvIdTexts.reset(new char[shape.idBytes]);
  kept.assign(shape.ends, TreeKept());
  compact = true;
  facts.clear();
  facts.reserve(shape.nodes);
  struct Pending {
    TreeNode* node;
    const char* parentId;  // null for the root
    uint32_t parentLength;
    char last;     // '1' or '2'
    bool reached;  // a walk may end here or below (children 0 and 1 of nodes where none ends)
    uint32_t parentFacts;  // the parent's facts, kNone for the root
    int32_t index;         // the node's child slot
  };
  char* at = mvIdTexts.get();
  char* const idEnd = at + shape.idBytes;
  size_t nextKept = 0;
  size_t next = 0;
  std::vector<Pending> todo{{this, nullptr, 0, '1', true, TreeNodeFacts::kNone, 0}};
  while (!todo.empty()) {
    const Pending p = todo.back();
    todo.pop_back();
    TreeNode* node = p.node;
    const uint32_t own = static_cast<uint32_t>(facts.size());
    facts.emplace_back();
    if (p.parentFacts != TreeNodeFacts::kNone && p.index < 2) facts[p.parentFacts].child[p.index] = own;
    const int32_t n = node->mvNumChildren;
    if (n <= 0 || node->child(0) == nullptr) {
      node->deleteChildren();
    } else {
      TreeNode** children = node->newChildSlotsT(n);
      for (int32_t i = 0; i < n; ++i) children[i] = static_cast<TreeNode*>(node->mvChildren[i]);
      node->mvChildrenT = children;
    }
    // Test conditions of inner nodes become split tests.
    if (node->mvTest != nullptr && !node->isLeaf()) {
      node->mvSplitTest = new TreeSplitTest(*node->mvTest);
      node->setTest(nullptr);
    }
    // The node id: its parent's and ".1" for the first child, ".2" for the second.
    uint32_t length = p.parentId == nullptr ? 1 : p.parentLength + 2;
    if (at + length + 1 > idEnd) {
      length = 0;  // a shape short of the tree: no id rather than a text past the block
    } else {
      if (p.parentId == nullptr) {
        at[0] = '1';
      } else {
        std::memcpy(at, p.parentId, p.parentLength);
        at[p.parentLength] = '.';
        at[p.parentLength + 1] = p.last;
      }
      at[length] = '\0';
      node->mvId = at;
      at += length + 1;
    }
    const char* id = node->mvId;
    // The compiled predicates, own and last; the elements went with the document.
    if (next + 2 <= handles.size()) {
      node->mvPredicateHandle = handles[next];
      node->mvLastPredicateHandle = handles[next + 1];
      next += 2;
    }
    node->mvPredicate = TreeElement();
    node->mvLastPredicate = TreeElement();
    const bool ends = node->isLeaf() || node->mvPruned;
    if (p.reached && ends && nextKept < kept.size()) node->mvKept = &kept[nextKept++];
    // The predicate walk counts a rest node that is a leaf and keeps the
    // record at its chain's first node: no slot does both.
    if (node->mvRest && ends) compact = false;
    node->noteFacts(facts[own], kept.data());
    for (int32_t i = node->mvNumChildren; i-- > 0 && node->mvChildrenT != nullptr;) {
      TreeNode* child = node->mvChildrenT[i];
      if (child == nullptr) continue;
      child->mvParentT = node;
      todo.push_back({child, id, length, i == 0 ? '1' : '2', p.reached && !ends && i < 2, own, i});
    }
  }
}

void TreeNode::noteFacts(TreeNodeFacts& facts, const TreeKept* kept) const {
  facts.node = const_cast<TreeNode*>(this);
  facts.test = mvSplitTest;
  facts.kept = kept != nullptr && mvKept != nullptr ? static_cast<uint32_t>(mvKept - kept) : TreeBlock::kNoKept;
  facts.label = mvLabel;
  facts.predicate = mvPredicateHandle;
  facts.lastPredicate = mvLastPredicateHandle;
  facts.ends = isLeaf() || mvPruned;
  facts.rest = mvRest;
}

void TreeNode::deleteChildrenT() {
  if (mvChildrenT == nullptr) {
    // A read node not adopted yet: its children are still the read tree's.
    if (mvChildren != nullptr && !mvBorrowed) {
      deleteChildren();
      return;
    }
    // A leaf.
    freeChildSlots();
    return;
  }
  const bool trace = tracingAll();
  if (trace) {
    std::ostringstream line;
    line << treekernel::trcDeleteBegin << mvNumChildren;
    traceLine(line);
  }
  for (int32_t i = 0; i < mvNumChildren; ++i) {
    if (trace) {
      std::ostringstream line;
      line << treekernel::trcDeleteChild << i << "]: " << static_cast<const void*>(mvChildrenT[i]);
      traceLine(line);
    }
    delete mvChildrenT[i];
    mvChildrenT[i] = nullptr;
    if (mvChildren != nullptr) {
      if (trace) {
        std::ostringstream line;
        line << treekernel::trcNullChild << i << "]: " << static_cast<const void*>(mvChildren[i]);
        traceLine(line);
      }
      mvChildren[i] = nullptr;
    }
  }
  freeChildSlotsT();
  freeChildSlots();
  if (mvCreated && mvGlobalT != nullptr) mvGlobalT->account(-kChildSlotBytes * mvNumChildren);
  mvNumChildren = 0;
  if (trace) {
    std::ostringstream line;
    line << treekernel::trcDeleteEnd;
    traceLine(line);
  }
}

TreeNode** TreeNode::newChildSlotsT(int32_t n) { return qrxNewChildSlots(mvSlotsT, n); }

void TreeNode::freeChildSlotsT() { qrxFreeChildSlots(mvChildrenT, mvSlotsT); }

void TreeNode::setSplitTest(TreeSplitTest* test) {
  if (test == mvSplitTest) return;
  if (mvTest == static_cast<QRXDTreeTestCondition*>(mvSplitTest)) mvTest = nullptr;
  delete mvSplitTest;
  mvSplitTest = test;
}

int TreeNode::childByTest(const float* values, const int32_t* valid) const {
  if (mvSplitTest == nullptr) return 3;
  const int32_t f = mvSplitTest->ftrNum();
  if (valid != nullptr && valid[f] == 0) return 2;
  return mvSplitTest->holds(values[f]) ? 0 : 1;
}

int TreeNode::childByPredicate(const float* values, const int32_t* valid,
                               const TreePredicates& predicates) const {
  if (valid == nullptr || mvPredicateHandle < 0) return 3;
  switch (predicates.evaluate(mvPredicateHandle, values, valid)) {
    case TreePredicates::kTrue: return 0;
    case TreePredicates::kFalse: return 1;
    default: return 2;
  }
}

void TreeNode::countPassing(const TreeWalk& walk) {
  if (walk.countFlag) {
    if (mvGlobalT->hasClassField) {
      if (mvGlobalT->classification) {
        if (walk.actualClass >= 0 && walk.actualClass < mvClassCount) bump(mvClassCounts[walk.actualClass]);
      } else {
        bump(mvClassCounts[0]);
      }
    }
    bump(mvRecordCount);
  }
  bump(mvCounter);
  if (walk.weight > 0 && mvDistributions != nullptr && mvGlobalT->withDistributions) {
    for (int32_t k = 0; k < walk.weight; ++k) addToDistributions(walk.values, walk.valid, walk.actualClass);
  }
}

int TreeNode::stepByPredicate(const TreeWalk& walk) const {
  const int index = childByPredicate(walk.values, walk.valid, *walk.predicates);
  if (index == 0) return 0;
  if (index != 1) return -1;
  const TreeNode* next = childT(1);
  if (next == nullptr) return -1;
  // A last child without predicate takes what the others leave.
  if (next->mvRest || mvLastPredicateHandle < 0) return 1;
  return walk.predicates->evaluate(mvLastPredicateHandle, walk.values, walk.valid) == TreePredicates::kTrue ? 1
                                                                                                         : -1;
}

TreeNode* TreeNode::childTaking(TreeWalk& walk) {
  // The children in document order: child 0 of this node and of each rest
  // node after it, then the last rest node's child 1. The first whose
  // predicate holds takes the record; an undetermined one, or none that
  // holds, leaves it here.
  TreeNode* at = this;
  while (true) {
    const int k = at->stepByPredicate(walk);
    if (k < 0) return nullptr;
    TreeNode* next = at->childT(k);
    if (k == 0 || !next->mvRest) return next;
    // A rest node is passed on the way to the children it stands for.
    next->countPassing(walk);
    if (next->isLeaf() || next->mvPruned) return nullptr;
    at = next;
  }
}

void TreeNode::makeLeaf() {
  setSplitTest(nullptr);
  setTest(nullptr);
  mvNumChildren = 0;
}

void TreeNode::addRecord(float target) {
  bump(mvRecordCount);
  if (mvGlobalT->classification) {
    const int32_t c = static_cast<int32_t>(target);
    if (c >= 0 && c < mvClassCount) {
      ++mvClassCounts[c];
      ++mvModelClassCounts[c];
      mvClassFlags[c] = 1;
    }
  } else {
    ++mvClassCounts[0];
    ++mvModelClassCounts[0];
    mvSum += target;
    mvSumSquares += static_cast<double>(target) * target;
  }
}

float TreeNode::bestPrediction() const {
  if (!mvGlobalT->classification) return mvRecordCount > 0 ? static_cast<float>(mvSum / mvRecordCount) : 0.0f;
  return static_cast<float>(leastCostClass(mvClassCounts, mvClassCount, mvGlobalT->costMatrix));
}

TreeNode* TreeNode::childFor(const float* values) const {
  if (isLeaf() || mvSplitTest == nullptr) return nullptr;
  return mvSplitTest->holds(values[mvSplitTest->ftrNum()]) ? childT(0) : childT(1);
}

int32_t TreeNode::splitFeature() const { return mvSplitTest != nullptr ? mvSplitTest->ftrNum() : -1; }

const int32_t* TreeNode::stopCounts() const {
  return mvGlobalT->useMode == QRX_UM_TRAINING ? mvClassCounts : mvModelClassCounts;
}

void TreeNode::stop(TreeWalk& walk) const {
  const int32_t* counts = stopCounts();
  for (int32_t i = 0; i < mvClassCount; ++i) walk.totals[i] += counts[i];
  walk.p = walk.p == kNoPrediction ? mvLabel : (walk.p + mvLabel) * 0.5f;
}

namespace {

constexpr uint32_t kKindMask = (1u << TreeBlock::kKindBits) - 1;
constexpr uint32_t kBottom = 3;  // the first slot of a block's bottom row

uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

float bitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

inline uint32_t kindOf(uint32_t word) { return word & kKindMask; }

// Bits 8 + 3e up: how many of the exits before e have a block.
inline uint32_t exitOffset(uint32_t exits, uint32_t e) { return (exits >> (8 + 3 * e)) & 7u; }

// The position of child k of the slot, or false for an empty place.
inline bool childPosition(const TreeBlock* blocks, uint32_t& block, uint32_t& slot, uint32_t k) {
  const TreeBlock& b = blocks[block];
  if (slot < kBottom) {
    const uint32_t c = 2 * slot + 1 + k;
    if (kindOf(b.word[c]) == TreeBlock::kAbsent) return false;
    slot = c;
    return true;
  }
  const uint32_t e = 2 * (slot - kBottom) + k;
  if (((b.exits >> e) & 1u) == 0) return false;
  block = b.below + exitOffset(b.exits, e);
  slot = 0;
  return true;
}

// The kept record of a slot's word: a stopping slot's, when there are kept
// records; else null.
inline TreeKept* keptOf(TreeKept* kept, uint32_t word) {
  const uint32_t index = word >> TreeBlock::kKindBits;
  return kindOf(word) == TreeBlock::kStop && index != TreeBlock::kNoKept && kept != nullptr ? kept + index
                                                                                          : nullptr;
}

inline uint32_t& visitsAt(TreeLayout& layout, uint32_t at) {
  return layout.visits[at / TreeBlock::kSlots].slot[kEndOfSlot[at % TreeBlock::kSlots]];
}

inline uint64_t& decisionAt(TreeLayout& layout, uint32_t at) {
  return layout.decisions[at / TreeBlock::kSlots].slot[kEndOfSlot[at % TreeBlock::kSlots]];
}

// Whether a value's code (truncated towards zero) is in a code set of
// TreeLayout::wideCodes.
inline bool inWideCodes(float value, const uint64_t* set) {
  if (!(std::fabs(value) < 2147483648.0f)) return false;
  const int32_t code = static_cast<int32_t>(value);
  if (code < 0) return false;
  const uint64_t w = static_cast<uint32_t>(code) / 64;
  return w < set[0] && ((set[1 + w] >> (code % 64)) & 1u) != 0;
}

inline bool hasEnds(const TreeLayout& layout, uint32_t block) {
  return ((layout.endBlocks[block >> 6] >> (block & 63)) & 1u) != 0;
}

// A walk entering a block asks for what its stopping slots keep together
// with the block, where it has any: in a large tree they lie far from the
// block before, and are read and counted as soon as the walk stops. A small
// tree's rows also replay kept texts: both lines of those of its bottom
// blocks are asked for while the block's tests run. Inlined where it is
// called: the compiler takes a function of prefetches alone for one without
// effects and drops its calls.
__attribute__((always_inline)) inline void prefetchEnds(const TreeLayout& layout, const TreeBlock* blocks,
                                                        uint32_t block) {
  if (!hasEnds(layout, block)) return;
  __builtin_prefetch(&layout.visits[block], 1);
  if (layout.endsDecide) {
    __builtin_prefetch(&layout.decisions[block], 0);
    return;
  }
  if (layout.kept == nullptr) return;
  const TreeBlock& b = blocks[block];
  if (b.exits != 0) return;
  for (uint32_t s = 0; s < TreeBlock::kSlots; ++s) {
    const char* record = reinterpret_cast<const char*>(keptOf(layout.kept, b.word[s]));
    if (record == nullptr) continue;
    __builtin_prefetch(record, 0);
    __builtin_prefetch(record + 64, 0);
  }
}

// A large tree's walk entering a block asks for the blocks below it, side
// by side, the one it goes on to among them.
__attribute__((always_inline)) inline void prefetchBelow(const TreeLayout& layout, const TreeBlock* blocks,
                                                         uint32_t block) {
  const TreeBlock& b = blocks[block];
  const uint32_t exits = b.exits & 0xFFu;
  if (!layout.fetchesBelow || exits == 0) return;
  // As many as the last exit's offset and one (no population count
  // instruction on every machine), each asked for by one instruction.
  const TreeBlock* below = blocks + b.below;
  switch (exitOffset(b.exits, 31u - static_cast<uint32_t>(__builtin_clz(exits)))) {
    case 7: __builtin_prefetch(below + 7, 0); [[fallthrough]];
    case 6: __builtin_prefetch(below + 6, 0); [[fallthrough]];
    case 5: __builtin_prefetch(below + 5, 0); [[fallthrough]];
    case 4: __builtin_prefetch(below + 4, 0); [[fallthrough]];
    case 3: __builtin_prefetch(below + 3, 0); [[fallthrough]];
    case 2: __builtin_prefetch(below + 2, 0); [[fallthrough]];
    case 1: __builtin_prefetch(below + 1, 0); [[fallthrough]];
    default: __builtin_prefetch(below, 0);
  }
}

// What a walk entering a block asks for ahead.
__attribute__((always_inline)) inline void prefetchEntered(const TreeLayout& layout, const TreeBlock* blocks,
                                                           uint32_t block) {
  prefetchBelow(layout, blocks, block);
  prefetchEnds(layout, blocks, block);
}

// Before a decision is read, those voided since are cleared.
inline void clearVoided(TreeLayout& layout) {
  if (!layout.decisionsVoid) return;
  std::fill(layout.decisions.begin(), layout.decisions.end(), TreeBlockDecisions());
  layout.decisionsVoid = false;
}

constexpr uint64_t kDigitsMask = (uint64_t{1} << TreeBlockDecisions::kExponentShift) - 1;
constexpr uint64_t kShareMask = (uint64_t{1} << TreeBlockDecisions::kChosenShift) - 1;  // digits and exponent

// No counts, no confidence: digits and exponent all 0 bits, as no share's
// are (a share of 0 has the exponent of 10^0).
inline bool hasShare(uint64_t decision) { return (decision & kShareMask) != 0; }

inline int32_t exponentOf(uint64_t decision) {
  return static_cast<int32_t>((decision >> TreeBlockDecisions::kExponentShift) & 15u) - 15;
}

inline int32_t chosenOf(uint64_t decision) {
  return static_cast<int32_t>(decision >> TreeBlockDecisions::kChosenShift) - 1;
}

inline void addPending(TreePending& to, const TreePending& from) {
  to.visits += from.visits;
  to.records += from.records;
}

constexpr char kConfidenceStart[] = "<" QRX_SR_CONFIDENCE ">";
constexpr uint32_t kConfidenceStartLength = sizeof kConfidenceStart - 1;

// Keeps the class decision of a large tree's slot, chosen with chosenCount
// of total records (chosenCount below 0: no counts), where its texts can be
// written from it; else the slot is decided anew each time.
void decide(TreeLayout& layout, uint64_t& decision, int32_t chosen, const char* label, int32_t chosenCount,
            int64_t total) {
  if (chosen < 0 || static_cast<size_t>(chosen) >= layout.classTexts.size() ||
      chosen > TreeBlockDecisions::kMaxChosen)
    return;
  TreeClassText& t = layout.classTexts[static_cast<size_t>(chosen)];
  if (t.element == 0) {
    const uint32_t n =
        QRXClaScoringResult::predClassElement(label, t.text, TreeClassText::kCapacity - kConfidenceStartLength);
    if (n == 0) return;
    std::memcpy(t.text + n, kConfidenceStart, kConfidenceStartLength);
    t.element = n;
  }
  uint64_t share = 0;  // no counts (hasShare)
  if (chosenCount >= 0) {
    uint64_t n = 0;
    int32_t x = 0;
    if (qrxRealDigits(static_cast<double>(chosenCount) / static_cast<double>(total), QRXScoringResult::kRealPrecision,
                      &n, &x) == 0 ||
        x < -15 || x > 0)
      return;
    share = n | (static_cast<uint64_t>(x + 15) << TreeBlockDecisions::kExponentShift);
  }
  decision = share | (static_cast<uint64_t>(chosen + 1) << TreeBlockDecisions::kChosenShift);
}

// Appends the class and confidence elements of a decision to the empty
// result record, as setPredClass and setConfidence write them; 1 when they
// do not fit (nothing is appended then).
short writeDecision(const TreeLayout& layout, uint64_t decision, QRXClaScoringResult* cla) {
  const TreeClassText& t = layout.classTexts[static_cast<size_t>(chosenOf(decision))];
  if (!hasShare(decision)) return cla->appendWritten(t.text, t.element);
  static const char close[] = "</" QRX_SR_CONFIDENCE ">";
  constexpr uint32_t kClose = sizeof close - 1;
  char text[TreeClassText::kCapacity + kRealDigitsRoom + kClose];
  uint32_t n = t.element + kConfidenceStartLength;
  std::memcpy(text, t.text, n);
  n += static_cast<uint32_t>(
      qrxDigitsToText(decision & kDigitsMask, QRXScoringResult::kRealPrecision, exponentOf(decision), text + n));
  std::memcpy(text + n, close, kClose);
  n += kClose;
  return cla->appendWritten(text, n);
}

// The confidence of a decision from its digits, 0 where it has none.
double shareOf(uint64_t decision) {
  if (!hasShare(decision)) return 0.0;
  // digits * 10^(x - 15), x - 15 from -30 to -15, by powers of ten that
  // doubles hold exactly
  static constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  double v = static_cast<double>(decision & kDigitsMask);
  int32_t k = QRXScoringResult::kRealPrecision - 1 - exponentOf(decision);
  for (; k > 22; k -= 22) v /= kExactPow10[22];
  return v / kExactPow10[k];
}

}  // namespace

namespace {

// Appends a code set to wideCodes: its word count, then its words; where it starts.
uint32_t addWideCodes(std::vector<uint64_t>& wideCodes, const uint64_t* words, size_t n) {
  const uint32_t at = static_cast<uint32_t>(wideCodes.size());
  wideCodes.push_back(n);
  wideCodes.insert(wideCodes.end(), words, words + n);
  return at;
}

}  // namespace

void TreeNode::layOut(TreeLayout& layout, TreeKept* kept, const TreePredicates* predicates) {
  std::vector<TreeNodeFacts> facts;
  std::vector<std::pair<const TreeNode*, uint32_t>> todo{{this, TreeNodeFacts::kNone}};  // and 2 * parent + slot
  while (!todo.empty()) {
    const auto [node, from] = todo.back();
    todo.pop_back();
    const uint32_t own = static_cast<uint32_t>(facts.size());
    facts.emplace_back();
    if (from != TreeNodeFacts::kNone) facts[from / 2].child[from % 2] = own;
    node->noteFacts(facts[own], kept);
    for (int32_t k = 0; k < 2; ++k) {
      if (node->childT(k) != nullptr) todo.push_back({node->childT(k), 2 * own + static_cast<uint32_t>(k)});
    }
  }
  layOut(layout, facts, kept, predicates);
}

void TreeNode::layOut(TreeLayout& layout, const std::vector<TreeNodeFacts>& facts, TreeKept* kept,
                      const TreePredicates* predicates) {
  constexpr uint32_t kNone = TreeNodeFacts::kNone;
  layout = TreeLayout();
  layout.kept = kept;
  layout.missingStops = predicates != nullptr;
  constexpr int32_t kSlots = TreeBlock::kSlots;
  size_t keptCount = 0;
  std::vector<uint8_t> restAt;  // another producer's tree, per position: a rest node lies there
  // Breadth first: filling a block appends the blocks below it side by side.
  std::vector<uint32_t> roots;
  if (!facts.empty()) roots.push_back(0);
  for (size_t b = 0; b < roots.size(); ++b) {
    uint32_t in[kSlots] = {roots[b], kNone, kNone, kNone, kNone, kNone, kNone};
    bool swapped[kSlots] = {};  // the test holds for child 1
    TreeBlock block;
    layout.nodes.resize((b + 1) * kSlots, nullptr);
    if (predicates != nullptr) restAt.resize((b + 1) * kSlots, 0);
    for (int32_t s = 0; s < kSlots; ++s) {
      if (in[s] == kNone) continue;
      const TreeNodeFacts& node = facts[in[s]];
      layout.nodes[b * kSlots + static_cast<size_t>(s)] = node.node;
      if (predicates != nullptr) restAt[b * kSlots + static_cast<size_t>(s)] = node.rest;
      const TreeSplitTest* test = predicates == nullptr ? node.test : nullptr;
      if (node.ends || (predicates == nullptr && test == nullptr)) {
        const uint32_t index = kept != nullptr ? node.kept : TreeBlock::kNoKept;
        block.word[s] = TreeBlock::kStop | (index << TreeBlock::kKindBits);
        if (index != TreeBlock::kNoKept) keptCount = std::max(keptCount, size_t{index} + 1);
        block.value[s] = floatBits(node.label);
        in[s] = kNone;  // nothing below it is walked
        continue;
      }
      // Another producer's node is decided by its predicate's test where it
      // is one, else by its predicates.
      TreePredicates::Test other;
      const bool byPredicate = predicates != nullptr && predicates->asTest(node.predicate, other) &&
                               predicates->complements(other, node.lastPredicate);
      uint32_t kind = TreeBlock::kNever;
      int32_t feature = 0;
      if (predicates != nullptr && !byPredicate) {
        kind = TreeBlock::kPredicate;
      } else if (byPredicate) {
        swapped[s] = other.negated;
        feature = other.feature;
        if (!other.codes) {
          kind = TreeBlock::kBelow;
          block.value[s] = floatBits(other.threshold);
        } else if (other.bits.size() <= 1 && (other.bits.empty() || other.bits[0] >> 32 == 0)) {
          kind = TreeBlock::kInCodes;
          block.value[s] = other.bits.empty() ? 0u : static_cast<uint32_t>(other.bits[0]);
        } else {
          kind = TreeBlock::kInWideCodes;
          block.value[s] = addWideCodes(layout.wideCodes, other.bits.data(), other.bits.size());
        }
      } else {
        feature = test->ftrNum();
        uint64_t codes = 0;
        if (test->kind() == Continuous) {
          kind = TreeBlock::kBelow;
          block.value[s] = floatBits(test->threshold());
        } else if (test->kind() == Categorical && !test->codesAsBits(codes)) {
          kind = TreeBlock::kInSet;
        } else if (test->kind() == Categorical && codes >> 32 == 0) {
          kind = TreeBlock::kInCodes;
          block.value[s] = static_cast<uint32_t>(codes);
        } else if (test->kind() == Categorical) {
          kind = TreeBlock::kInWideCodes;
          block.value[s] = addWideCodes(layout.wideCodes, &codes, 1);
        }
      }
      block.word[s] = kind | (static_cast<uint32_t>(feature) << TreeBlock::kKindBits);
      if (s < static_cast<int32_t>(kBottom)) {
        in[2 * s + 1] = node.child[swapped[s] ? 1 : 0];
        in[2 * s + 2] = node.child[swapped[s] ? 0 : 1];
      }
    }
    // The empty places stay kAbsent; the bottom row's children root blocks.
    block.below = static_cast<uint32_t>(roots.size());
    uint32_t placed = 0;
    for (uint32_t e = 0; e < 8; ++e) {
      const uint32_t parent = in[kBottom + e / 2];
      const uint32_t k = e % 2;
      const uint32_t child = parent != kNone ? facts[parent].child[swapped[kBottom + e / 2] ? 1 - k : k] : kNone;
      if (child == kNone) continue;
      block.exits |= (1u << e) | (placed << (8 + 3 * e));
      ++placed;
      roots.push_back(child);
    }
    layout.blocks.push_back(block);
  }
  if (predicates != nullptr) {
    // Positions lie after their parent's: each child's chain head is known
    // when it is reached.
    layout.heads.assign(layout.nodes.size(), 0);
    for (uint32_t at = 0; at < layout.nodes.size(); ++at) {
      if (layout.nodes[at] == nullptr) continue;
      for (uint32_t k = 0; k < 2; ++k) {
        uint32_t cb = at / TreeBlock::kSlots;
        uint32_t cs = at % TreeBlock::kSlots;
        if (!childPosition(layout.blocks.data(), cb, cs, k)) continue;
        const uint32_t child = cb * TreeBlock::kSlots + cs;
        layout.heads[child] = restAt[child] ? layout.heads[at] : child;
      }
    }
  }
  layout.pending.assign(layout.nodes.size(), TreePending());
  layout.visits.assign(layout.blocks.size(), TreeBlockVisits());
  layout.endBlocks.assign((layout.blocks.size() + 63) / 64, 0);
  for (size_t b = 0; b < layout.blocks.size(); ++b) {
    for (uint32_t word : layout.blocks[b].word) {
      if (kindOf(word) == TreeBlock::kStop) layout.endBlocks[b / 64] |= uint64_t{1} << (b % 64);
    }
  }
  layout.endsDecide = keptCount > kKeptInCache;
  layout.fetchesBelow = layout.blocks.size() > kBlocksInCache;
  if (layout.endsDecide) {
    layout.decisions.assign(layout.blocks.size(), TreeBlockDecisions());
    layout.classTexts.assign(mvClassCount > 0 ? static_cast<size_t>(mvClassCount) : 0, TreeClassText());
  }
}

void TreeNode::settleCounts(TreeLayout& layout) {
  if (!layout.unsettled) return;
  constexpr uint32_t kSlots = TreeBlock::kSlots;
  // Blocks lie before the blocks below them: backwards, every block's
  // subtree sums are there when its parent's bottom row needs them.
  std::vector<TreePending> roots(layout.blocks.size());
  for (size_t b = layout.blocks.size(); b-- > 0;) {
    const TreeBlock& block = layout.blocks[b];
    TreePending sum[kSlots];
    for (uint32_t s = kSlots; s-- > 0;) {
      const size_t at = b * kSlots + s;
      TreePending t = layout.pending[at];
      layout.pending[at] = TreePending();
      if (kindOf(block.word[s]) == TreeBlock::kStop) {
        uint32_t& visits = visitsAt(layout, static_cast<uint32_t>(at));
        t.visits += visits;
        t.records += visits;
        visits = 0;
      }
      for (uint32_t k = 0; k < 2; ++k) {
        uint32_t cb = static_cast<uint32_t>(b);
        uint32_t cs = s;
        if (childPosition(layout.blocks.data(), cb, cs, k)) addPending(t, s >= kBottom ? roots[cb] : sum[cs]);
      }
      sum[s] = t;
      TreeNode* node = layout.nodes[at];
      if (node == nullptr) continue;
      node->mvCounter = static_cast<int32_t>(static_cast<uint32_t>(node->mvCounter) + t.visits);
      node->mvRecordCount = static_cast<int32_t>(static_cast<uint32_t>(node->mvRecordCount) + t.records);
    }
    roots[b] = sum[0];
  }
  layout.unsettled = false;
}

inline bool TreeNode::walksSteps(const TreeWalk& walk) const {
  return walk.layout != nullptr && walk.layout->nodes[0] == this && walk.valid != nullptr &&
         walk.otherProducer == walk.layout->missingStops &&
         !(walk.countFlag && mvGlobalT->hasClassField);
}

template <bool kOther>
int32_t TreeNode::walkSteps(TreeWalk& walk, uint32_t block, uint32_t slot, bool gather) {
  TreeLayout& layout = *walk.layout;
  const TreeBlock* blocks = layout.blocks.data();
  const float* values = walk.values;
  const int32_t* valid = walk.valid;
  const uint32_t records = walk.countFlag ? 1u : 0u;
  while (true) {
    const TreeBlock& b = blocks[block];
    const uint32_t word = b.word[slot];
    const uint32_t kind = kindOf(word);
    if (kind == TreeBlock::kStop) break;
    if (kOther && kind == TreeBlock::kPredicate) {
      const int k = layout.nodes[block * TreeBlock::kSlots + slot]->stepByPredicate(walk);
      if (k < 0 || !childPosition(blocks, block, slot, static_cast<uint32_t>(k))) break;
      if (slot == 0) prefetchEntered(layout, blocks, block);
      continue;
    }
    const uint32_t f = word >> TreeBlock::kKindBits;
    if (valid[f] == 0) {
      // Another producer's test is undetermined: the record stays.
      if (kOther) break;
      // The split feature is missing: both children are walked and their
      // counts added; the record stays at this node, which the walks below
      // it do not pass.
      uint32_t first[2] = {block, slot};
      uint32_t second[2] = {block, slot};
      const bool hasFirst = childPosition(blocks, first[0], first[1], 0);
      const bool hasSecond = childPosition(blocks, second[0], second[1], 1);
      if (!hasFirst && !hasSecond) break;
      if (!gather) {
        for (int32_t i = 0; i < mvClassCount; ++i) walk.totals[i] = 0;
      }
      walk.merged = true;
      // This walk ends here; each walk below starts under this node.
      const uint32_t at = block * TreeBlock::kSlots + slot;
      const uint32_t net = 1u - (hasFirst ? 1u : 0u) - (hasSecond ? 1u : 0u);
      layout.pending[at].visits += net;
      layout.pending[at].records += records * net;
      if (hasFirst) walkSteps<false>(walk, first[0], first[1], true);
      if (hasSecond) walkSteps<false>(walk, second[0], second[1], true);
      return static_cast<int32_t>(at);
    }
    // Tested in the order the tests are common in, without a jump table.
    const float v = values[f];
    bool holds;
    if (kind == TreeBlock::kBelow) {
      holds = v < bitsFloat(b.value[slot]);  // false for NaN
    } else if (kind == TreeBlock::kInCodes) {
      holds = TreeSplitTest::inCodes(v, b.value[slot]);
    } else if (kind == TreeBlock::kInWideCodes) {
      holds = inWideCodes(v, layout.wideCodes.data() + b.value[slot]);
    } else {
      holds = kind == TreeBlock::kInSet &&
              layout.nodes[block * TreeBlock::kSlots + slot]->mvSplitTest->holds(v);
    }
    if (!childPosition(blocks, block, slot, static_cast<uint32_t>(!holds))) break;
    // Slot 0 is reached only by entering a block below.
    if (slot == 0) prefetchEntered(layout, blocks, block);
  }
  const uint32_t at = block * TreeBlock::kSlots + slot;
  const bool stops = kindOf(blocks[block].word[slot]) == TreeBlock::kStop;
  if (stops && records != 0) {
    visitsAt(layout, at) += 1;
  } else {
    layout.pending[at].visits += 1;
    layout.pending[at].records += records;
  }
  layout.unsettled = true;
  // A record another producer's node does not send on stays at the first
  // node of its chain; the rest nodes it passed are counted all the same.
  const uint32_t reached = kOther && !stops ? layout.heads[at] : at;
  if (gather) layout.nodes[reached]->stop(walk);
  return static_cast<int32_t>(reached);
}

TreeNode* TreeNode::descend(TreeWalk& walk) {
  if (walksSteps(walk)) {
    const int32_t at = walk.layout->missingStops ? walkSteps<true>(walk, 0, 0, true) : walkSteps<false>(walk, 0, 0, true);
    return walk.layout->nodes[static_cast<size_t>(at)];
  }
  TreeNode* node = this;
  while (true) {
    node->countPassing(walk);
    if (node->mvChildrenT == nullptr || node->mvNumChildren == 0 || node->mvPruned) break;
    if (walk.otherProducer) {
      TreeNode* child = node->childTaking(walk);
      if (child == nullptr) break;
      node = child;
      continue;
    }
    const int index = node->childByTest(walk.values, walk.valid);
    if (index == 0 || index == 1) {
      TreeNode* child = node->childT(index);
      if (child == nullptr) break;
      node = child;
      continue;
    }
    if (index == 2) {
      // The split feature is missing: both children are walked and their
      // counts added; the record stays at this node.
      TreeNode* first = node->childT(0);
      TreeNode* second = node->childT(1);
      if (first == nullptr && second == nullptr) break;
      walk.merged = true;
      const int32_t weight = walk.weight;
      walk.weight = weight >= 2 ? weight / 2 : weight;
      if (first != nullptr) first->descend(walk);
      walk.weight = weight >= 2 ? weight / 2 : 0;
      if (second != nullptr) second->descend(walk);
      walk.weight = weight;
      return node;
    }
    // No child choice at all: the walk stops here.
    break;
  }
  node->stop(walk);
  return node;
}

short TreeNode::score(TreeWalk& walk, TreeLastPrediction* last, int scoreDistributions,
                      QRXScoringResult* result) {
  TreeClassifierGlobal& global = *mvGlobalT;
  const bool scoring = global.useMode == QRX_UM_SCORING;
  const bool classification = global.classification;
  walk.p = kNoPrediction;
  walk.merged = false;
  walk.weight = 1;
  QRXClaScoringResult* cla = classification && scoring && result != nullptr ? result->castCla() : nullptr;
  const bool askClass = cla != nullptr && cla->wantClassId();

  // Where the record stays: a slot of the compact walk (its position,
  // word and value), or a node.
  int32_t at = -1;
  uint32_t atWord = 0;
  uint32_t atValue = 0;
  TreeNode* reached = nullptr;
  if (walksSteps(walk)) {
    at = walk.layout->missingStops ? walkSteps<true>(walk, 0, 0, false) : walkSteps<false>(walk, 0, 0, false);
    const TreeBlock& block = walk.layout->blocks[static_cast<uint32_t>(at) / TreeBlock::kSlots];
    atWord = block.word[static_cast<uint32_t>(at) % TreeBlock::kSlots];
    atValue = block.value[static_cast<uint32_t>(at) % TreeBlock::kSlots];
  } else {
    for (int32_t i = 0; i < mvClassCount; ++i) walk.totals[i] = 0;
    reached = descend(walk);
  }

  // A record that stopped at one node alone writes what the node's last
  // record wrote into the same result record: node id, class and
  // confidences follow from the node's counts. Not while the walk counts
  // classes into the nodes. In a large tree a record that asks for class
  // and confidence alone takes its slot's class decision instead.
  TreeKept* kept = nullptr;
  uint64_t* decision = nullptr;  // the slot's, where it decides
  bool replayed = false;
  bool decided = false;  // by the slot's decision
  const int32_t fixed = global.fixedClass ? global.fixedClassIndex : -1;
  const bool countsClasses = walk.countFlag && global.hasClassField;
  if (walk.layout != nullptr && walk.layout->endsDecide && classification) {
    TreeLayout& layout = *walk.layout;
    // The decisions follow from the fixed class and the nodes' counts.
    if (countsClasses || fixed != layout.endsFixed) {
      layout.decisionsVoid = true;
      layout.endsFixed = fixed;
    }
    if (at >= 0 && kindOf(atWord) == TreeBlock::kStop && askClass && scoreDistributions == 1 && !walk.merged &&
        cla->getLength() == 0 && !cla->wantNodeId() && !cla->wantsClassConfidences() && !countsClasses) {
      clearVoided(layout);
      decision = &decisionAt(layout, static_cast<uint32_t>(at));
      decided = *decision != 0 && writeDecision(layout, *decision, cla) == 0;
    }
  }
  if (cla != nullptr && decision == nullptr && !walk.merged && cla->getLength() == 0 && !countsClasses) {
    if (at < 0) {
      kept = reached->mvKept;
    } else if (kindOf(atWord) == TreeBlock::kStop) {
      kept = keptOf(walk.layout->kept, atWord);
    } else {
      kept = walk.layout->nodes[static_cast<size_t>(at)]->mvKept;
    }
    replayed = kept != nullptr && kept->serial == cla->getSerial() &&
               kept->distributions == scoreDistributions && kept->fixed == fixed &&
               cla->appendWritten(kept->text, kept->length) == 0;
  }

  // A record that stops at one node alone is decided by that node's counts
  // as they are; only a walk down both branches of a missing value adds
  // counts into the totals. A replayed decision needs neither.
  const int32_t* counts = walk.totals;
  if (at >= 0) {
    // A replayed or decided record at a stopping slot reads no node.
    if (!replayed && !decided) reached = walk.layout->nodes[static_cast<size_t>(at)];
    if (!walk.merged) {
      walk.p = kindOf(atWord) == TreeBlock::kStop ? bitsFloat(atValue)
                                                  : walk.layout->nodes[static_cast<size_t>(at)]->mvLabel;
      if (classification && !replayed && !decided) {
        const int32_t* own = reached->stopCounts();
        if (reached->mvClassCount == mvClassCount && (own != nullptr || mvClassCount == 0)) {
          counts = own;
        } else {
          for (int32_t i = 0; i < mvClassCount; ++i) walk.totals[i] = 0;
          walk.p = kNoPrediction;
          reached->stop(walk);
        }
      }
    }
  }
  short notWritten = 0;  // 1 when an element did not fit

  if (cla != nullptr && cla->wantNodeId() && !replayed)
    notWritten |= cla->setNodeID(reached->mvId);

  double confidence = 0.0;
  if (classification) {
    int32_t chosen = 0;
    if (replayed) {
      chosen = kept->chosen;
      confidence = kept->confidence;
    } else if (decided) {
      chosen = chosenOf(*decision);
      confidence = static_cast<float>(shareOf(*decision));
    } else {
      int64_t total = 0;
      for (int32_t i = 0; i < mvClassCount; ++i) total += counts[i];
      if (!global.fixedClass || askClass)
        chosen = leastCostClass(counts, mvClassCount, global.costMatrix, namedClass(walk, mvClassCount));
      if (global.fixedClass) chosen = global.fixedClassIndex;
      const int32_t chosenCount = chosen >= 0 && chosen < mvClassCount ? counts[chosen] : 0;
      const char* label = className(walk, chosen);
      if (askClass) notWritten |= cla->setPredClass(label);
      if (cla != nullptr && scoreDistributions == 1) {
        if (askClass && total > 0) {
          const double c = static_cast<double>(chosenCount) / static_cast<double>(total);
          notWritten |= cla->setConfidence(c);
          confidence = static_cast<float>(c);
        }
        for (int32_t i = 0; i < mvClassCount; ++i) {
          if (!cla->wantClassConfidence(i)) continue;
          const float c =
              total > 0 ? static_cast<float>(static_cast<double>(counts[i]) / static_cast<double>(total)) : 0.0f;
          notWritten |= cla->setConfidence(className(walk, i), c);
        }
      } else if (cla == nullptr && global.confidenceOutput && global.outputCursor != nullptr && total > 0) {
        // The apply output of a test run carries the same confidence.
        confidence = static_cast<float>(static_cast<double>(chosenCount) / static_cast<double>(total));
      }
      if (decision != nullptr) decide(*walk.layout, *decision, chosen, label, total > 0 ? chosenCount : -1, total);
      if (kept != nullptr && notWritten == 0 && cla->getLength() <= TreeKept::kCapacity) {
        kept->serial = cla->getSerial();
        kept->distributions = scoreDistributions;
        kept->fixed = fixed;
        kept->chosen = chosen;
        kept->confidence = static_cast<float>(confidence);
        kept->length = cla->getLength();
        std::memcpy(kept->text, cla->getResult(), kept->length);
      }
    }
    walk.p = static_cast<float>(chosen);
    const char* label = className(walk, chosen);
    // A test run counts (actual, predicted).
    if (global.hasClassField && global.testResult != nullptr && walk.actualClass >= 0 &&
        walk.actualClass < mvClassCount)
      global.testResult->updatePrediction(walk.actualClass, chosen);
    if (last != nullptr) {
      last->label.assign(label);
      last->confidence = confidence;
    }
    if (global.outputCursor != nullptr && global.predictedField != nullptr) {
      if (auto* predicted = dynamic_cast<QRXCategoricalField*>(global.predictedField)) predicted->setValue(label);
      if (global.confidenceOutput && global.confidenceField != nullptr) global.confidenceField->setValue(confidence);
    }
  } else {
    if (last != nullptr && result != nullptr) {
      QRXRegScoringResult* reg = result->castReg();
      if (reg != nullptr) reg->setPredVal(static_cast<double>(walk.p));
    }
    if (global.outputCursor != nullptr && global.predictedField != nullptr) {
      if (auto* predicted = dynamic_cast<QRXNumericField*>(global.predictedField))
        predicted->setValue(static_cast<double>(walk.p));
    }
  }
  if (global.outputCursor != nullptr && global.predictedField != nullptr && global.outputCursor->putRecord() < 0)
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgApplyWrite);
  if (!classification && global.hasClassField) {
    const double error = static_cast<double>(walk.actualValue) - static_cast<double>(walk.p);
    global.errorSum += error;
    global.squaredErrorSum += error * error;
  }
  return 0;
}
