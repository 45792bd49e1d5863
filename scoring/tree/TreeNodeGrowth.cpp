// What a build does with its nodes besides the split search: the stopping
// rules, the creation of children, the pruning by description cost with the
// post-build marks, and the clean-up after growing (collapse, complemented
// sets, exposed tests).
#include <algorithm>
#include <cmath>
#include <vector>

#include "QRXDTreeArray.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXDTreeMatrix.h"
#include "QRXMsg.h"
#include "QRXTreeKernelTexts.h"
#include "SplitEvaluator.h"
#include "TreeClassifierGlobal.h"
#include "TreeNode.h"
#include "TreeSplitTest.h"

namespace {

// The cost of a node that holds all the records of its parent.
constexpr double kImpossibleCost = 2147483648.0;
// This fixed charge is handed to account() for each child, so a split into two children reports 8
// bytes whatever the pointer size.
constexpr int64_t kChildSlotBytes = 4;

// The constant part of a split's description cost. Mode 3 pays the natural log of 3, about 1.0986,
// and modes without a case pay nothing.
double modeCode(int32_t mode) {
  switch (mode) {
    case 0: return 1.0;
    case 1: return 2.0;
    case 3: return std::log(3.0);
    default: return 0.0;
  }
}

// Outside these modes splitCodeCost returns 0, so a split is free and pruning weighs only the
// costs of the nodes below it.
bool codedMode(int32_t mode) { return mode == 0 || mode == 1 || mode == 3; }

}  // namespace

// --- stopping rules and children ---------------------------------------------------

TreeNode* TreeNode::canSplit() {
  const TreeClassifierGlobal& g = *mvGlobalT;
  // The label is set before any test because the purity check reads it, and it stays valid when
  // the node ends as a leaf.
  mvLabel = bestPrediction();
  // The zero-count test also protects the divisions below. With maxDepth 5 a node at depth 4 is no
  // longer split. A node as large as its parent is refused because the split above it separated
  // nothing.
  bool ok = !g.splittingOff && mvRecordCount >= g.minRecordsToSplit && mvRecordCount != 0 &&
            mvDepth + 1 != g.maxDepth && (mvParent == nullptr || mvRecordCount != mvParent->recordCount());
  if (ok && g.classification) {
    const int32_t predicted = static_cast<int32_t>(mvLabel);
    // With 80 of 100 records in the predicted class the share is 0.8, so growth goes on only if
    // maxPurity is above 0.8. A label outside the class range counts as share 0.
    const double share = predicted >= 0 && predicted < mvClassCount
                             ? static_cast<double>(mvClassCounts[predicted]) / mvRecordCount
                             : 0.0;
    ok = share < g.maxPurity && entropy(mvRecordCount, mvClassCounts) != 0.0;
  } else if (ok && mvParent != nullptr && mvParent->recordCount() != 0) {
    // Regression stops when the node's mean equals its parent's exactly: sum 20 over 10 records
    // against 60 over 30 is 2.0 both times. A root has no parent and skips this test.
    ok = mvSum / mvRecordCount != mvParent->sum() / mvParent->recordCount();
  }
  if (ok) return this;
  makeLeaf();
  return nullptr;
}

// Returns -3 when the node is not to be split, which splitLeavesAtDepth treats as a normal
// outcome. Existing children are deleted first, so calling it again replaces them.
short TreeNode::createChildren() {
  if (canSplit() == nullptr || mvSplitTest == nullptr) return -3;
  deleteChildrenT();
  const int32_t n = 2;
  mvNumChildren = n;
  // Both arrays hold the same child pointers and must stay in step; code that reorders one has to
  // reorder the other, as complementSets does.
  mvChildrenT = newChildSlotsT(n);
  mvChildren = newChildSlots(n);
  mvGlobalT->account(kChildSlotBytes * n);
  for (int32_t i = 0; i < n; ++i) {
    TreeNode* child = new TreeNode(mvClassCount, mvClassFeature, mvGlobalT);
    child->mvParentT = this;
    child->mvParent = this;
    // The child's index serves as its first label until canSplit replaces it with a real
    // prediction.
    child->mvLabel = static_cast<float>(i);
    child->mvDepth = mvDepth + 1;
    mvChildrenT[i] = child;
    mvChildren[i] = child;
  }
  return 0;
}

// Grows one level: it descends to the leaves at the given depth, splits them and appends the new
// children to next in child order. Leaves above that depth are finished and skipped; one below it
// yields -2, which is passed up to the caller.
short TreeNode::splitLeavesAtDepth(int32_t depth, std::vector<TreeNode*>& next) {
  if (!isLeaf()) {
    for (int32_t i = 0; i < mvNumChildren; ++i) {
      TreeNode* child = childT(i);
      if (child == nullptr) continue;
      if (child->splitLeavesAtDepth(depth, next) < 0) {
        // A leaf deeper than the level: reported once, by its parent.
        if (child->isLeaf()) QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgSplitLevel);
        return -2;
      }
    }
    return 0;
  }
  if (mvDepth < depth) return 0;
  if (mvDepth > depth) return -2;
  const short status = createChildren();
  if (status != 0) return status == -3 ? 0 : status;
  for (int32_t i = 0; i < mvNumChildren; ++i) next.push_back(mvChildrenT[i]);
  return 0;
}

void TreeNode::collectLeaves(std::vector<TreeNode*>& leaves) {
  if (isLeaf()) {
    leaves.push_back(this);
    return;
  }
  for (int32_t i = 0; i < mvNumChildren; ++i)
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->collectLeaves(leaves);
}

// Removes splits that separated nothing. If a node has 50 records and one child also has 50, the
// children are deleted and the node becomes a leaf with a fresh prediction. The return is needed
// because the child array is gone by then.
void TreeNode::collapse() {
  for (int32_t i = 0; !isLeaf() && i < mvNumChildren; ++i) {
    TreeNode* child = mvChildrenT[i];
    if (child == nullptr) continue;
    if (child->recordCount() == mvRecordCount) {
      deleteChildrenT();
      makeLeaf();
      mvLabel = bestPrediction();
      return;
    }
    child->collapse();
  }
}

void TreeNode::complementSets() {
  if (isLeaf()) return;
  if (mvSplitTest != nullptr && mvSplitTest->ftrType() == Categorical && mvSplitTest->set() != nullptr &&
      mvNumChildren == 2) {
    const auto* feature = dynamic_cast<const QRXDTreeCategFtr*>(mvSplitTest->feature());
    const QRXDTreeSet* set = mvSplitTest->set();
    const int32_t k = set->actSize();
    const int32_t v = feature != nullptr ? feature->size() : 0;
    // Keeps the smaller side of the category set. With 10 categories and 7 in the set, the 3
    // others replace it; with 5 and 5 the set stays.
    if (v - k < k) {
      QRXDTreeSet complement;
      for (int32_t c = 0; c < v; ++c)
        if (!set->present(c)) complement.insert(c);
      setSplitTest(new TreeSplitTest(mvSplitTest->feature(), &complement, mvSplitTest->gain()));
      // The complement reverses the answer of the test, so the children trade places and each
      // record still reaches the same subtree.
      std::swap(mvChildrenT[0], mvChildrenT[1]);
      std::swap(mvChildren[0], mvChildren[1]);
    }
  }
  for (int32_t i = 0; i < mvNumChildren; ++i)
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->complementSets();
}

void TreeNode::exposeTests() {
  if (isLeaf() || mvSplitTest == nullptr) return;
  // The base's slot shares the split test; the node still owns it.
  if (mvTest != mvSplitTest) {
    delete mvTest;
    mvTest = mvSplitTest;
  }
  for (int32_t i = 0; i < mvNumChildren; ++i)
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->exposeTests();
}

// --- counts ------------------------------------------------------------------------

short TreeNode::classesByCount(std::vector<int32_t>& order) const {
  order.clear();
  if (mvClassCount <= 0 || mvClassCounts == nullptr) {
    QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, treekernel::msgNoClasses, "1");
    return -2;
  }
  for (int32_t i = 0; i < mvClassCount; ++i) order.push_back(i);
  // The stable sort leaves tied classes in index order: counts 3, 7, 7 give the order 1, 2, 0.
  std::stable_sort(order.begin(), order.end(),
                   [this](int32_t a, int32_t b) { return mvClassCounts[a] > mvClassCounts[b]; });
  return 0;
}

void TreeNode::addCounts(int32_t* to, const int32_t* from, int32_t n) {
  for (int32_t i = 0; i < n; ++i) to[i] += from[i];
}

void TreeNode::subtractCounts(int32_t* from, const int32_t* what, int32_t n) {
  for (int32_t i = 0; i < n; ++i) from[i] -= what[i];
}

// Works on the model class counts, not the training counts in mvClassCounts. Leaves and pruned
// nodes end the descent and keep the mvGain they had.
short TreeNode::computeGains() {
  if (isLeaf() || mvPruned || mvNumChildren < 2 || childT(0) == nullptr || childT(1) == nullptr) return 0;
  const int32_t* N = mvModelClassCounts;
  const int32_t* L = childT(0)->modelClassCounts();
  const int32_t* R = childT(1)->modelClassCounts();
  double n = 0, l = 0, r = 0;
  for (int32_t j = 0; j < mvClassCount; ++j) {
    n += N[j];
    l += L[j];
    r += R[j];
  }
  double a = 0, b = 0, q = 0;
  for (int32_t j = 0; j < mvClassCount; ++j) {
    if (n > 0) a += (N[j] / n) * (N[j] / n);
    if (r > 0) b += (R[j] / r) * (R[j] / r);
    if (l > 0) q += (L[j] / l) * (L[j] / l);
  }
  const double d = n > 0 ? b * r / n + q * l / n : 0.0;
  // Compares the sum of squared class shares in the node (a) with the record-weighted sum in its
  // children (d). Counts 5,5 split into 5,0 and 0,5 give a = 0.5, d = 1 and a gain of 10 * (1 -
  // 0.5) = 5.
  mvGain = d > 0 ? n * (1.0 - a / d) : 0.0;
  for (int32_t i = 0; i < mvNumChildren; ++i) {
    const short s = mvChildrenT[i] != nullptr ? mvChildrenT[i]->computeGains() : 0;
    if (s < 0) return s;
  }
  return 0;
}

// Adds to what perFeature already holds, so the caller sets the start values and provides a slot
// for each feature number used. Run computeGains first, as mvGain is read here.
void TreeNode::accumulateGains(double* perFeature) const {
  if (isLeaf() || mvPruned || mvSplitTest == nullptr) return;
  perFeature[mvSplitTest->ftrNum()] += mvGain;
  for (int32_t i = 0; i < mvNumChildren; ++i)
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->accumulateGains(perFeature);
}

// --- pruning -----------------------------------------------------------------------

double TreeNode::leafError() const { return errorUnder(mvLabel); }

// The error the node would have with its parent's label, which is the label applyPruneMarks gives
// to a hidden child.
double TreeNode::leafErrorUnderParent() const {
  return mvParentT != nullptr ? errorUnder(mvParentT->label()) : 0.0;
}

double TreeNode::errorUnder(float prediction) const {
  const TreeClassifierGlobal& g = *mvGlobalT;
  double e = 0.0;
  if (g.classification) {
    const int32_t p = static_cast<int32_t>(prediction);
    for (int32_t i = 0; i < mvClassCount; ++i) {
      if (i == p || mvClassCounts[i] == 0) continue;
      const double cost = g.costMatrix != nullptr && p >= 0 && p < mvClassCount ? g.costMatrix->val(i, p) : 1.0;
      // Class counts 6, 3, 1 with prediction 0 and no cost matrix give an error of 3 + 1 = 4. With
      // a matrix, the row is the actual class and the column the predicted one.
      e += mvClassCounts[i] * cost;
    }
  } else {
    const double p = prediction;
    // The squared error expanded, so no pass over the records is needed. Values 1 and 3 with
    // prediction 2 give 2*4 + 10 - 2*2*4 = 2.
    e = mvRecordCount * p * p + mvSumSquares - 2.0 * p * mvSum;
  }
  // A larger factor shrinks errors against the code costs and so favours pruning. At zero or
  // below, errors are scaled up until they outweigh the code costs.
  return g.pruningFactor > 0 ? e / g.pruningFactor : e * 2147483648.0;
}

double TreeNode::leafCode() const {
  const int32_t mode = mvGlobalT->pruningCostMode;
  // Agrees with modeCode for modes 0 and 1, but mode 3 charges only the split.
  return mode == 0 ? 1.0 : mode == 1 ? 2.0 : 0.0;
}

double TreeNode::splitCost(const int32_t* categoryCounts) const {
  return mvSplitTest != nullptr ? mvSplitTest->cost(categoryCounts, *mvGlobalT) : 0.0;
}

double TreeNode::splitCodeCost(const int32_t* categoryCounts) const {
  const int32_t mode = mvGlobalT->pruningCostMode;
  return codedMode(mode) ? modeCode(mode) + splitCost(categoryCounts) : 0.0;
}

// Reads the costs stored in the children, so prunePass must have run on them first. subtreeCost
// instead computes them anew by recursion.
double TreeNode::childrenCost(const int32_t* categoryCounts) const {
  double sum = 0.0;
  for (int32_t i = 0; i < mvNumChildren && mvChildrenT != nullptr; ++i)
    if (mvChildrenT[i] != nullptr) sum += mvChildrenT[i]->mvSubtreeCost;
  return sum + splitCodeCost(categoryCounts);
}

// Not const because the recursion through subtreeCostOrLeaf may set mvPruned on nodes below.
double TreeNode::subtreeCost(const int32_t* categoryCounts) {
  double sum = 0.0;
  for (int32_t i = 0; i < mvNumChildren && mvChildrenT != nullptr; ++i)
    if (mvChildrenT[i] != nullptr) sum += mvChildrenT[i]->subtreeCostOrLeaf(categoryCounts);
  return sum + splitCodeCost(categoryCounts);
}

// The first child is priced as a leaf carrying this node's label, while the second keeps its
// stored subtree cost.
double TreeNode::costWithoutFirstChild(const int32_t* categoryCounts) const {
  const TreeNode* first = childT(0);
  const TreeNode* second = childT(1);
  return splitCodeCost(categoryCounts) + (first != nullptr ? first->leafErrorUnderParent() : 0.0) +
         (second != nullptr ? second->mvSubtreeCost : 0.0);
}

double TreeNode::costWithoutSecondChild(const int32_t* categoryCounts) const {
  const TreeNode* first = childT(0);
  const TreeNode* second = childT(1);
  return splitCodeCost(categoryCounts) + (second != nullptr ? second->leafErrorUnderParent() : 0.0) +
         (first != nullptr ? first->mvSubtreeCost : 0.0);
}

float TreeNode::subtreeCostOrLeaf(const int32_t* categoryCounts) {
  if (mvRecordCount == 0) return 0.0f;
  // The huge cost makes the parent's split lose against the parent as a leaf, since such a split
  // separated nothing.
  if (mvParentT != nullptr && mvParentT->recordCount() == mvRecordCount) return static_cast<float>(kImpossibleCost);
  bool leaf = isLeaf() || mvPruned;
  if (!leaf) {
    leaf = true;
    for (int32_t i = 0; i < mvNumChildren; ++i) leaf = leaf && mvChildrenT[i] == nullptr;
  }
  if (leaf) return static_cast<float>(leafCost());
  const float s = static_cast<float>(subtreeCost(categoryCounts));
  const float l = static_cast<float>(leafCost());
  // A tie goes to the leaf, so a subtree survives only if it is strictly cheaper.
  if (l <= s) {
    mvPruned = true;
    return l;
  }
  return s;
}

float TreeNode::pruneWithLeafOption(const int32_t* categoryCounts) { return prunePass(categoryCounts, true); }

float TreeNode::pruneChildrenOnly(const int32_t* categoryCounts) { return prunePass(categoryCounts, false); }

// Works bottom-up: children store their cost in mvSubtreeCost, then the node compares keeping both
// subtrees (F), cutting the first child (A) or the second (B), and with the leaf option becoming a
// leaf (L). With F=10, A=9, B=12 and L=9.5, A wins and the first child is marked hidden.
float TreeNode::prunePass(const int32_t* categoryCounts, bool leafOption) {
  if (mvRecordCount == 0) return mvSubtreeCost = 0.0f;
  if (mvParentT != nullptr && mvParentT->recordCount() == mvRecordCount)
    return mvSubtreeCost = static_cast<float>(kImpossibleCost);
  if (!isLeaf() && !mvPruned) {
    bool visited = false;
    for (int32_t i = 0; i < mvNumChildren; ++i) {
      TreeNode* child = mvChildrenT[i];
      // With the leaf option a child marked for pruning is not visited.
      if (child == nullptr || (leafOption && child->mvHidden)) continue;
      child->prunePass(categoryCounts, leafOption);
      visited = true;
    }
    if (visited) {
      const float F = static_cast<float>(childrenCost(categoryCounts));
      const float A = static_cast<float>(costWithoutFirstChild(categoryCounts));
      const float B = static_cast<float>(costWithoutSecondChild(categoryCounts));
      float least = std::min(F, std::min(A, B));
      if (leafOption) {
        // Keeping the subtree wins ties; a leaf not dearer than the best
        // option replaces the subtree.
        if (F <= A && F <= B) least = F;
        const float L = static_cast<float>(leafCost());
        if (!(least < L)) {
          mvPruned = true;
          return mvSubtreeCost = L;
        }
        if (least == F) return mvSubtreeCost = F;
      }
      // The exact comparison works because least is a copy of one of the three values. Without the
      // leaf option a tie between F and A reaches this point and cuts the first child, whereas
      // with it F has already won.
      if (A == least) {
        if (childT(0) != nullptr) childT(0)->mvHidden = true;
        return mvSubtreeCost = A;
      }
      if (B == least) {
        if (childT(1) != nullptr) childT(1)->mvHidden = true;
        return mvSubtreeCost = B;
      }
      return mvSubtreeCost = F;
    }
  }
  // Reached by leaves, by nodes already pruned and by nodes with no child visited; mvPruned is not
  // changed here.
  return mvSubtreeCost = static_cast<float>(leafCost());
}

// Turns the hidden marks of prunePass into pruned nodes. The child takes this node's label because
// its cost was computed under that label.
void TreeNode::applyPruneMarks() {
  if (isLeaf() || mvPruned) return;
  for (int32_t i = 0; i < mvNumChildren; ++i) {
    TreeNode* child = mvChildrenT[i];
    if (child == nullptr) continue;
    if (child->mvHidden) {
      child->mvHidden = false;
      child->mvLabel = mvLabel;
      child->mvPruned = true;
    } else {
      child->applyPruneMarks();
    }
  }
}

void TreeNode::markSmallNodes() {
  if (isLeaf() || mvPruned) return;
  // The limit is exclusive: with markMinRecords 20, a node of 19 records is marked and one of 20
  // is not. Marking ends the descent, so nodes below stay untouched.
  if (mvRecordCount < mvGlobalT->markMinRecords) {
    mvPruned = true;
    return;
  }
  for (int32_t i = 0; i < mvNumChildren; ++i)
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->markSmallNodes();
}

void TreeNode::markDeepNodes() {
  if (isLeaf() || mvPruned) return;
  // Equality is enough when the walk starts at or above the limit, because depth grows by one per
  // level. Started below it, the walk marks nothing.
  if (mvDepth == mvGlobalT->markMaxDepth) {
    mvPruned = true;
    return;
  }
  for (int32_t i = 0; i < mvNumChildren; ++i)
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->markDeepNodes();
}

void TreeNode::markPureNodes() {
  if (isLeaf() || mvPruned || !mvGlobalT->classification) return;
  const int32_t p = static_cast<int32_t>(mvLabel);
  const double predicted = p >= 0 && p < mvClassCount ? mvClassCounts[p] : 0.0;
  // With 100 records and a limit of 0.95, the predicted class needs at least 95. Multiplying
  // instead of dividing also lets a node without records through, where 0 <= 0 marks it.
  if (static_cast<double>(mvRecordCount) * mvGlobalT->markPurityLimit <= predicted) {
    mvPruned = true;
    return;
  }
  for (int32_t i = 0; i < mvNumChildren; ++i)
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->markPureNodes();
}

// Gathers the distinct category sets by feature number, including those under pruned nodes. The
// result holds the pointers from the split tests, not copies, so collect after complementSets,
// which installs new tests.
void TreeNode::collectCategoryValues(std::vector<std::vector<const QRXDTreeSet*>>& sets) const {
  if (isLeaf()) return;
  if (mvSplitTest != nullptr && mvSplitTest->ftrType() == Categorical && mvSplitTest->set() != nullptr) {
    const int32_t f = mvSplitTest->ftrNum();
    if (f >= 0) {
      if (static_cast<size_t>(f) >= sets.size()) sets.resize(static_cast<size_t>(f) + 1);
      std::vector<const QRXDTreeSet*>& known = sets[static_cast<size_t>(f)];
      const QRXDTreeSet* set = mvSplitTest->set();
      bool seen = false;
      // The comparison goes through the set's own operator, not pointer identity, so two nodes
      // with equal sets add one entry.
      for (const QRXDTreeSet* s : known) seen = seen || (*s == set);
      if (!seen) known.push_back(set);
    }
  }
  for (int32_t i = 0; i < mvNumChildren; ++i)
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->collectCategoryValues(sets);
}
