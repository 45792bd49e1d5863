#include "TreeNode.h"

#include <cfloat>
#include <cstring>
#include <sstream>

#include "QRXDTreeFeature.h"
#include "QRXDTreeMatrix.h"
#include "QRXCategoricalField.h"
#include "QRXDClassificationResult.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXOutputCursor.h"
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

// The class of least expected misclassification cost for the counts; the
// first of equal costs.
int32_t leastCostClass(const int32_t* counts, int32_t n, const QRXDTreeMatrix* costs) {
  double best = kCostBound;
  int32_t chosen = 0;
  for (int32_t i = 0; i < n; ++i) {
    double e = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      if (j != i) e += counts[j] * (costs != nullptr ? costs->val(j, i) : 1.0);
    }
    if (e < best) {
      best = e;
      chosen = i;
    }
  }
  return chosen;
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
    : QRXDTreeNodeCl(classCount, classFeature, global), mvChildrenT(nullptr), mvParentT(nullptr),
      mvSubtreeCost(0.0f), mvGlobalT(global), mvSplitTest(nullptr), mvEvaluator(nullptr), mvGain(0.0),
      mvPredicateHandle(-1), mvCreated(true) {
  if (mvGlobalT != nullptr) mvGlobalT->account(kNodeBytesPerClass * mvClassCount + kNodeBytes);
}

TreeNode::TreeNode(const QRXDTreeNodeCl& from, TreeClassifierGlobal* global)
    : QRXDTreeNodeCl(0, from.classFeature(), global), mvChildrenT(nullptr), mvParentT(nullptr),
      mvSubtreeCost(0.0f), mvGlobalT(global), mvSplitTest(nullptr), mvEvaluator(nullptr), mvGain(0.0),
      mvPredicateHandle(-1), mvCreated(false) {
  // The base made count arrays of its own; the read node's are taken over.
  delete[] mvClassCounts;
  delete[] mvModelClassCounts;
  delete[] mvClassFlags;
  mvNumChildren = from.numChildren();
  mvParent = from.parent();
  mvClassCounts = from.classCounts();
  mvModelClassCounts = from.modelClassCounts();
  mvClassFlags = from.classFlags();
  mvLabel = from.label();
  mvDepth = from.depth();
  mvRecordCount = from.recordCount();
  mvSum = from.sum();
  mvSumSquares = from.sumSquares();
  mvHidden = from.hidden();
  mvPredicate = from.predicate();
  mvTest = from.test();
  mvClassCount = from.classCount();
  mvPruned = from.pruned();
  mvDistributions = from.distributions();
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
  if (trace) {
    std::ostringstream line;
    line << treekernel::trcNodeEnd << static_cast<const void*>(this);
    traceLine(line);
  }
}

void TreeNode::copyChildren(QRXDTreeNodeCl& read) {
  const int32_t n = read.numChildren();
  if (n <= 0 || read.child(0) == nullptr) {
    mvNumChildren = 0;
    return;
  }
  mvNumChildren = n;
  mvChildrenT = new TreeNode*[n]();
  mvChildren = new QRXDTreeNodeCl*[n]();
  for (int32_t i = 0; i < n; ++i) {
    QRXDTreeNodeCl* child = read.child(i);
    if (child == nullptr) continue;
    TreeNode* copy = new TreeNode(*child, mvGlobalT);
    copy->mvParentT = this;
    copy->mvParent = this;
    copy->copyChildren(*child);
    child->setBorrowed(true);
    delete child;
    mvChildren[i] = copy;
    mvChildrenT[i] = copy;
  }
}

void TreeNode::adoptTests() {
  if (mvTest != nullptr && !isLeaf()) {
    mvSplitTest = new TreeSplitTest(*mvTest);
    setTest(nullptr);
  }
  for (int32_t i = 0; i < mvNumChildren && mvChildrenT != nullptr; ++i) {
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->adoptTests();
  }
}

void TreeNode::assignIds(const std::string& id) {
  mvId = id;
  for (int32_t i = 0; i < mvNumChildren && mvChildrenT != nullptr; ++i) {
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->assignIds(id + (i == 0 ? ".1" : ".2"));
  }
}

void TreeNode::compilePredicates(TreePredicates& predicates, FeatureDOMList* list,
                                 const QRXDOMDocument& document) {
  if (mvPredicate != nullptr) mvPredicateHandle = predicates.compile(mvPredicate, list, document);
  for (int32_t i = 0; i < mvNumChildren && mvChildrenT != nullptr; ++i) {
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->compilePredicates(predicates, list, document);
  }
}

void TreeNode::deleteChildrenT() {
  if (mvChildrenT == nullptr) {
    // A leaf; a slot array of the read tree may still be there.
    delete[] mvChildren;
    mvChildren = nullptr;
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
  delete[] mvChildrenT;
  mvChildrenT = nullptr;
  delete[] mvChildren;
  mvChildren = nullptr;
  if (mvCreated && mvGlobalT != nullptr) mvGlobalT->account(-kChildSlotBytes * mvNumChildren);
  mvNumChildren = 0;
  if (trace) {
    std::ostringstream line;
    line << treekernel::trcDeleteEnd;
    traceLine(line);
  }
}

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

void TreeNode::keepResultsIn(std::vector<TreeKept>& kept) {
  std::vector<TreeNode*> ends;
  std::vector<TreeNode*> todo{this};
  while (!todo.empty()) {
    TreeNode* node = todo.back();
    todo.pop_back();
    if (node->isLeaf() || node->mvPruned) {
      ends.push_back(node);
      continue;
    }
    for (int32_t i = 1; i >= 0; --i) {
      if (node->childT(i) != nullptr) todo.push_back(node->childT(i));
    }
  }
  kept.assign(ends.size(), TreeKept());
  for (size_t i = 0; i < ends.size(); ++i) ends[i]->mvKept = &kept[i];
}

void TreeNode::layOutSteps(std::vector<TreeStep>& steps, const TreeKept* kept) {
  // Room for every node, a pad beside each single child and one before the
  // first pair: the array must not move while the pairs are placed.
  size_t nodes = 0;
  std::vector<TreeNode*> todo{this};
  while (!todo.empty()) {
    TreeNode* node = todo.back();
    todo.pop_back();
    ++nodes;
    for (int32_t i = 0; i < 2; ++i) {
      if (node->childT(i) != nullptr) todo.push_back(node->childT(i));
    }
  }
  steps.clear();
  steps.reserve(2 * nodes + 2);
  steps.emplace_back();
  // The pairs of children start on a 64-byte line.
  const bool lineAtOne = reinterpret_cast<uintptr_t>(steps.data() + 1) % 64 == 0;
  if (!lineAtOne) steps.emplace_back();

  std::vector<std::pair<TreeNode*, int32_t>> open{{this, 0}};
  while (!open.empty()) {
    TreeNode* node = open.back().first;
    const int32_t at = open.back().second;
    open.pop_back();
    TreeStep step;
    step.node = node;
    const TreeSplitTest* test = node->mvSplitTest;
    TreeNode* first = node->childT(0);
    TreeNode* second = node->childT(1);
    step.label = node->mvLabel;
    if (kept != nullptr && node->mvKept != nullptr) step.kept = static_cast<int32_t>(node->mvKept - kept);
    if (!node->isLeaf() && !node->mvPruned && test != nullptr) {
      step.kept = -1;
      step.feature = test->ftrNum();
      if (test->kind() == Continuous) {
        step.kind = TreeStep::kBelow;
        step.threshold = test->threshold();
      } else if (test->kind() == Categorical) {
        step.kind = test->codesAsBits(step.codes) ? TreeStep::kInCodes : TreeStep::kInSet;
      } else {
        step.kind = TreeStep::kNever;
      }
      if (first != nullptr || second != nullptr) {
        const int32_t pair = static_cast<int32_t>(steps.size());
        steps.resize(steps.size() + 2);
        // The first child's subtree is laid out first: pushed last.
        if (second != nullptr) {
          step.second = pair + 1;
          open.emplace_back(second, pair + 1);
        }
        if (first != nullptr) {
          step.first = pair;
          open.emplace_back(first, pair);
        }
      }
    }
    steps[static_cast<size_t>(at)] = step;
  }
}

inline bool TreeNode::walksSteps(const TreeWalk& walk) const {
  return walk.steps != nullptr && walk.steps[0].node == this && walk.valid != nullptr && !walk.otherProducer &&
         !(walk.countFlag && mvGlobalT->hasClassField);
}

int32_t TreeNode::walkSteps(TreeWalk& walk, int32_t at, bool gather) {
  const TreeStep* steps = walk.steps;
  const float* values = walk.values;
  const int32_t* valid = walk.valid;
  const bool counting = walk.countFlag;
  while (true) {
    const TreeStep& step = steps[at];
    TreeNode* node = step.node;
    if (counting) bump(node->mvRecordCount);
    bump(node->mvCounter);
    const TreeStep::Kind kind = step.kind;
    if (kind == TreeStep::kStop) break;
    const int32_t f = step.feature;
    if (valid[f] == 0) {
      // The split feature is missing: both children are walked and their
      // counts added; the record stays at this node.
      if (step.first < 0 && step.second < 0) break;
      if (!gather) {
        for (int32_t i = 0; i < mvClassCount; ++i) walk.totals[i] = 0;
      }
      walk.merged = true;
      if (step.first >= 0) walkSteps(walk, step.first, true);
      if (step.second >= 0) walkSteps(walk, step.second, true);
      return at;
    }
    // Tested in the order the tests are common in, without a jump table.
    const float v = values[f];
    bool holds;
    if (kind == TreeStep::kBelow) {
      holds = v < step.threshold;  // false for NaN
    } else if (kind == TreeStep::kInCodes) {
      holds = TreeSplitTest::inCodes(v, step.codes);
    } else {
      holds = kind == TreeStep::kInSet && node->mvSplitTest->holds(v);
    }
    const int32_t next = holds ? step.first : step.second;
    if (next < 0) break;
    at = next;
  }
  if (gather) steps[at].node->stop(walk);
  return at;
}

TreeNode* TreeNode::descend(TreeWalk& walk) {
  if (walksSteps(walk)) return walk.steps[walkSteps(walk, 0, true)].node;
  TreeNode* node = this;
  while (true) {
    if (walk.countFlag) {
      if (node->mvGlobalT->hasClassField) {
        if (node->mvGlobalT->classification) {
          if (walk.actualClass >= 0 && walk.actualClass < node->mvClassCount)
            bump(node->mvClassCounts[walk.actualClass]);
        } else {
          bump(node->mvClassCounts[0]);
        }
      }
      bump(node->mvRecordCount);
    }
    bump(node->mvCounter);
    if (node->mvChildrenT == nullptr || node->mvNumChildren == 0 || node->mvPruned) break;
    const int index = walk.otherProducer ? node->childByPredicate(walk.values, walk.valid, *walk.predicates)
                                         : node->childByTest(walk.values, walk.valid);
    if (index == 0 || index == 1) {
      TreeNode* child = node->childT(index);
      if (child == nullptr) break;
      node = child;
      continue;
    }
    if (index == 2 && !walk.otherProducer) {
      // The split feature is missing: both children are walked and their
      // counts added; the record stays at this node.
      TreeNode* first = node->childT(0);
      TreeNode* second = node->childT(1);
      if (first == nullptr && second == nullptr) break;
      walk.merged = true;
      if (first != nullptr) first->descend(walk);
      if (second != nullptr) second->descend(walk);
      return node;
    }
    // Another producer's undetermined predicate, or no child choice at all:
    // the walk stops here.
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
  QRXClaScoringResult* cla = classification && scoring && result != nullptr ? result->castCla() : nullptr;
  const bool askClass = cla != nullptr && cla->wantClassId();

  // Where the record stays: a step of the compact walk, or a node.
  const TreeStep* at = nullptr;
  TreeNode* reached = nullptr;
  if (walksSteps(walk)) {
    at = &walk.steps[walkSteps(walk, 0, false)];
  } else {
    for (int32_t i = 0; i < mvClassCount; ++i) walk.totals[i] = 0;
    reached = descend(walk);
  }

  // A record that stopped at one node alone writes what the node's last
  // record wrote into the same result record: node id, class and
  // confidences follow from the node's counts. Not while the walk counts
  // classes into the nodes.
  TreeKept* kept = nullptr;
  bool replayed = false;
  const int32_t fixed = global.fixedClass ? global.fixedClassIndex : -1;
  if (cla != nullptr && !walk.merged && cla->getLength() == 0 &&
      !(walk.countFlag && global.hasClassField)) {
    if (at == nullptr) {
      kept = reached->mvKept;
    } else if (at->kind == TreeStep::kStop) {
      kept = at->kept >= 0 && walk.kept != nullptr ? walk.kept + at->kept : nullptr;
    } else {
      kept = at->node->mvKept;
    }
    replayed = kept != nullptr && kept->serial == cla->getSerial() &&
               kept->distributions == scoreDistributions && kept->fixed == fixed &&
               cla->appendWritten(kept->text, kept->length) == 0;
  }

  // A record that stops at one node alone is decided by that node's counts
  // as they are; only a walk down both branches of a missing value adds
  // counts into the totals. A replayed decision needs neither.
  const int32_t* counts = walk.totals;
  if (at != nullptr) {
    if (!replayed) reached = at->node;
    if (!walk.merged) {
      walk.p = at->kind == TreeStep::kStop ? at->label : at->node->mvLabel;
      if (classification && !replayed) {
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
    notWritten |= cla->setNodeID(reached->mvId.c_str());

  double confidence = 0.0;
  if (classification) {
    int32_t chosen = 0;
    if (replayed) {
      chosen = kept->chosen;
      confidence = kept->confidence;
    } else {
      int64_t total = 0;
      for (int32_t i = 0; i < mvClassCount; ++i) total += counts[i];
      if (!global.fixedClass || askClass) chosen = leastCostClass(counts, mvClassCount, global.costMatrix);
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
      }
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
  return 0;
}
