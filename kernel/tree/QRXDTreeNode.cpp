/*
 * Builds a two-way decision tree from the node elements of a PMML document and computes totals
 * over it. readTreeXML reads a node's own part and then its children; the predicate of a first
 * child is stored on its parent, and a node with more than two children becomes a chain of two-way
 * nodes. The class counts of the nodes added for such a chain come from subtraction, so child 0
 * must be read before its sibling. A node owns its children, test and distributions unless it is
 * marked as borrowed. Totals and deletion use explicit stacks, because the chains can be long.
 */
#include "QRXDTreeNode.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "QRXDOMDocument.h"
#include "QRXDTreeDOM.h"
#include "QRXDTreeDistribution.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDTreeHashTable.h"
#include "QRXMsg.h"
#include "QRXTrace.h"
#include "QRXTreeTexts.h"

namespace {

// Asked before a trace line is put together, so that no text is built when tracing is off.
bool tracingAll() {
  QRXTrace& trace = QRXTrace::getInstance();
  return trace.getTraceLevel() >= QRXTRC_ALL && trace.isComponentActive(QRX_KERNEL);
}

void traceLine(std::ostringstream& line) {
  QRXTrace::getInstance().trace(line, QRX_KERNEL, QRXTRC_ALL);
}

}  // namespace

// The child count starts at 2 although there is no slot array yet. A null mvChildren is what marks
// a node without children, so test the array before trusting the count.
QRXDTreeNodeCl::QRXDTreeNodeCl(int32_t classCount, int32_t classFeature, QRXDTreeGlobal* global)
    : mvNumChildren(2), mvBorrowed(false), mvPruned(false), mvHidden(false), mvChildren(nullptr),
      mvModelClassCounts(nullptr), mvPredicate(), mvLastPredicate(), mvClassCounts(nullptr), mvClassFlags(nullptr),
      mvLabel(0.0f), mvDepth(0), mvRecordCount(0), mvClassCount(classCount > 0 ? classCount : 0),
      mvClassFeature(classFeature), mvCounter(0), mvTest(nullptr), mvParent(nullptr), mvGlobal(global),
      mvSumSquares(0.0), mvSum(0.0), mvDistributions(nullptr) {
  // At least one class, so that the arrays exist even for a class count of 0. For 3 classes the
  // block has 2 * 3 words of counts plus (3 + 3) / 4 = 1 word for the three mark bytes, 7 in all,
  // and the marks start at word 6.
  const size_t n = mvClassCount > 0 ? static_cast<size_t>(mvClassCount) : 1;
  // The counts, the model's counts and the marks in one block: a large tree
  // has tens of thousands of nodes.
  const size_t words = 2 * n + (n + sizeof(int32_t) - 1) / sizeof(int32_t);
  // A small block lives inside the node; the destructor compares mvClassCounts with mvInlineCounts
  // to know whether there is a heap block to free.
  int32_t* block = words <= kInlineCountWords ? mvInlineCounts : new int32_t[words]();
  mvClassCounts = block;
  mvModelClassCounts = block + n;
  mvClassFlags = reinterpret_cast<unsigned char*>(block + 2 * n);
}

QRXDTreeNodeCl::~QRXDTreeNodeCl() {
  // Read once, so that the begin and end lines come in pairs even if the trace level changes in
  // between.
  const bool trace = tracingAll();
  if (trace) {
    std::ostringstream line;
    line << "QRXDTreeNodeCl::~QRXDTreeNodeCl() begin : " << static_cast<const void*>(this);
    traceLine(line);
  }
  if (!mvBorrowed) {
    deleteChildren();
    delete mvTest;
    mvTest = nullptr;
    mvNumChildren = 0;
    deleteDistr();
    if (mvClassCounts != mvInlineCounts) delete[] mvClassCounts;  // with the model's counts and the marks
  } else {
    // The children and everything else went to the new owner; the slot
    // array is this node's alone.
    freeChildSlots();
  }
  if (trace) {
    std::ostringstream line;
    line << "QRXDTreeNodeCl::~QRXDTreeNodeCl() end   : " << static_cast<const void*>(this);
    traceLine(line);
  }
}

void QRXDTreeNodeCl::deleteChildren() {
  const bool trace = tracingAll();
  if (trace) {
    std::ostringstream line;
    line << "QRXDTreeNodeCl::deleteChildren() begin _numChildren: " << mvNumChildren;
    traceLine(line);
  }
  // A node with many children is a long chain of two-way nodes: the
  // subtree is taken apart with a work list, so that deleting it never
  // nests one destructor in another.
  std::vector<QRXDTreeNodeCl*> pending;
  if (mvChildren != nullptr) {
    for (int32_t i = 0; i < mvNumChildren; ++i) {
      if (mvChildren[i] == nullptr) continue;
      if (trace) {
        std::ostringstream line;
        line << "QRXDTreeNodeCl::deleteChildren() delete _children[" << i
             << "]: " << static_cast<const void*>(mvChildren[i]);
        traceLine(line);
      }
      pending.push_back(mvChildren[i]);
    }
    // The child pointers are in the work list by now, so the slots can go before the nodes do.
    freeChildSlots();
  }
  mvNumChildren = 0;
  while (!pending.empty()) {
    QRXDTreeNodeCl* node = pending.back();
    pending.pop_back();
    // A borrowed node's children belong to another owner.
    if (!node->mvBorrowed && node->mvChildren != nullptr) {
      for (int32_t i = 0; i < node->mvNumChildren; ++i) {
        if (node->mvChildren[i] != nullptr) pending.push_back(node->mvChildren[i]);
      }
      // Emptied before the delete below: the destructor calls deleteChildren itself and must find
      // no children left to take apart.
      node->freeChildSlots();
      node->mvNumChildren = 0;
    }
    delete node;
  }
  if (trace) {
    std::ostringstream line;
    line << "QRXDTreeNodeCl::deleteChildren() end   _numChildren: " << mvNumChildren;
    traceLine(line);
  }
}

void QRXDTreeNodeCl::deleteSolution() {
  delete mvTest;
  mvTest = nullptr;
  mvNumChildren = 0;
}

// The table has up to mvClassCount + 1 rows of up to mvClassFeature + 1 entries and may be partly
// filled. A null row ends it; a null entry ends it too, once the row it stands in has been freed.
// Whoever builds the table must fill it in order without gaps, because entries behind a gap are
// not freed.
void QRXDTreeNodeCl::deleteDistr() {
  if (mvDistributions == nullptr) return;
  bool ended = false;
  for (int32_t row = 0; row <= mvClassCount && !ended && mvDistributions[row] != nullptr; ++row) {
    for (int32_t f = 0; f <= mvClassFeature; ++f) {
      if (mvDistributions[row][f] == nullptr) {
        ended = true;
        break;
      }
      delete mvDistributions[row][f];
    }
    delete[] mvDistributions[row];
  }
  delete[] mvDistributions;
  mvDistributions = nullptr;
}

void QRXDTreeNodeCl::setDistributions(QRXDTreeDistribution*** table) {
  // The node takes over the table, so being handed the one it already holds must not free it.
  if (table == mvDistributions) return;
  deleteDistr();
  mvDistributions = table;
}

void QRXDTreeNodeCl::setTest(QRXDTreeTestCondition* test) {
  // The old test belongs to the node and is deleted here; the same pointer is left alone, as in
  // setDistributions.
  if (test == mvTest) return;
  delete mvTest;
  mvTest = test;
}

void QRXDTreeNodeCl::makeChildren() {
  // The old subtree goes first, while mvNumChildren still matches its slots.
  deleteChildren();
  mvChildren = newChildSlots(2);
  mvNumChildren = 2;
}

QRXDTreeNodeCl** QRXDTreeNodeCl::newChildSlots(int32_t n) { return qrxNewChildSlots(mvSlots, n); }

void QRXDTreeNodeCl::freeChildSlots() { qrxFreeChildSlots(mvChildren, mvSlots); }

// Takes over node and deletes the child it replaces. Without a slot array, or with i out of range,
// nothing happens and node stays with the caller. The depth is set on node alone; nodes below it
// keep theirs.
void QRXDTreeNodeCl::setChild(int32_t i, QRXDTreeNodeCl* node) {
  if (mvChildren == nullptr || i < 0 || i >= mvNumChildren) return;
  delete mvChildren[i];
  mvChildren[i] = node;
  if (node != nullptr) {
    node->mvParent = this;
    node->mvDepth = mvDepth + 1;
  }
}

// The new node knows its parent, but the parent does not hold it until the caller puts it into a
// slot. It gets the same class count, which setGrpCountsForDummyNode relies on when it subtracts
// the arrays of parent and sibling.
QRXDTreeNodeCl* QRXDTreeNodeCl::newChild() {
  QRXDTreeNodeCl* node = new QRXDTreeNodeCl(mvClassCount, mvClassFeature, mvGlobal);
  node->mvDepth = mvDepth + 1;
  node->mvParent = this;
  return node;
}

namespace {

// The value of a subtree: a leaf gives leafValue, an inner node inner plus
// the values of its children present, added in child order. Walked with an
// explicit stack, so that a long chain of two-way nodes does not nest calls.
template <class T, class IsLeaf, class LeafValue>
T foldSubtree(const QRXDTreeNodeCl* root, IsLeaf isLeaf, LeafValue leafValue, T inner) {
  if (isLeaf(root)) return leafValue(root);
  struct Frame {
    const QRXDTreeNodeCl* node;
    int32_t next;
    T sum;
  };
  // One frame for each inner node on the path from the root, with the next child to look at and
  // the sum so far.
  std::vector<Frame> stack;
  stack.push_back(Frame{root, 0, inner});
  while (true) {
    Frame& top = stack.back();
    const QRXDTreeNodeCl* c = nullptr;
    while (c == nullptr && top.next < top.node->numChildren()) c = top.node->child(top.next++);
    if (c != nullptr) {
      if (isLeaf(c)) {
        top.sum += leafValue(c);
      } else {
        // The push may move the frames in memory, so top must not be used after it; the loop
        // fetches it again.
        stack.push_back(Frame{c, 0, inner});
      }
      continue;
    }
    const T value = top.sum;
    stack.pop_back();
    if (stack.empty()) return value;
    // A finished subtree is added to its parent as one value, as a recursive call would return it;
    // adding its leaves to one running total instead could round floats differently.
    stack.back().sum += value;
  }
}

bool withoutChildArray(const QRXDTreeNodeCl* n) { return !n->hasChildArray(); }

// A node with a slot array but a child count of 0 is a leaf here as well, which is the state
// deleteSolution leaves; withoutChildArray looks at the array alone.
bool isLeafNode(const QRXDTreeNodeCl* n) { return !n->hasChildArray() || n->numChildren() == 0; }

}  // namespace

// A root with one leaf and one inner child that has two leaves gives 1 + (1 + 1) = 3.
int32_t QRXDTreeNodeCl::countLeaves() const {
  return foldSubtree<int32_t>(
      this, withoutChildArray, [](const QRXDTreeNodeCl*) { return int32_t{1}; }, 0);
}

// Leaves add 0, so this is the number of inner nodes: 2 for a root with one leaf and one inner
// child that has two leaves, and 0 for a lone leaf.
int32_t QRXDTreeNodeCl::countNodes() const {
  return foldSubtree<int32_t>(
      this, withoutChildArray, [](const QRXDTreeNodeCl*) { return int32_t{0}; }, 1);
}

float QRXDTreeNodeCl::nodeMisses() const {
  if (mvGlobal->classification) {
    // The label is a class index kept as a float. For an index outside the classes no record
    // counts as right, so the node misses its whole record count.
    const int32_t c = static_cast<int32_t>(mvLabel);
    const int32_t right = c >= 0 && c < mvClassCount ? mvClassCounts[c] : 0;
    return static_cast<float>(mvRecordCount - right);
  }
  // The squared error around the label, expanded so that the records themselves are not needed.
  // Values 1 and 3 with label 2 have sum 4 and sum of squares 10: 2 * 2 * 2 + 10 - 2 * 2 * 4 = 2.
  return static_cast<float>(mvLabel * mvLabel * mvRecordCount + mvSumSquares - 2 * mvLabel * mvSum);
}

float QRXDTreeNodeCl::misses() const {
  return foldSubtree<float>(
      this, isLeafNode, [](const QRXDTreeNodeCl* n) { return n->nodeMisses(); }, 0.0f);
}

// The sum of value minus label over the records of the leaves; a leaf whose label is the mean of
// its values adds 0, up to rounding.
float QRXDTreeNodeCl::diff() const {
  return foldSubtree<float>(
      this, isLeafNode,
      [](const QRXDTreeNodeCl* n) { return static_cast<float>(n->sum() - n->recordCount() * n->label()); },
      0.0f);
}

float QRXDTreeNodeCl::diffSq() const {
  return foldSubtree<float>(
      this, isLeafNode,
      [](const QRXDTreeNodeCl* n) {
        // Equals the squared error when the label is the mean: values 1 and 3 with label 2 give 10
        // - 2 * 2 * 2 = 2. Rounding, or a label that is not the mean, can push it below zero,
        // hence the cut at 0.
        const double d = n->sumSquares() - n->recordCount() * static_cast<double>(n->label()) * n->label();
        return d < 0 ? 0.0f : static_cast<float>(d);
      },
      0.0f);
}

// flags needs mvClassFeature + 1 entries. Entries are set but not cleared, so the caller clears
// them first or collects over several trees.
void QRXDTreeNodeCl::markActiveField(bool* flags) const {
  std::vector<const QRXDTreeNodeCl*> pending(1, this);
  while (!pending.empty()) {
    const QRXDTreeNodeCl* n = pending.back();
    pending.pop_back();
    // A pruned node hides its whole subtree, so features tested only below it stay unmarked.
    if (n->mvPruned || n->mvChildren == nullptr || n->mvNumChildren == 0) continue;
    if (n->mvTest != nullptr) {
      const int32_t f = n->mvTest->ftrNum();
      if (f >= 0 && f <= mvClassFeature) flags[f] = true;
    }
    for (int32_t i = n->mvNumChildren - 1; i >= 0; --i) {
      if (n->mvChildren[i] != nullptr) pending.push_back(n->mvChildren[i]);
    }
  }
}

// Null for a regression tree, without a feature list, or when the feature at mvClassFeature is not
// categorical; callers have to cope with that.
QRXDTreeHashTable* QRXDTreeNodeCl::classDictionary(const QRXDTreeFeatureList* features) const {
  if (features == nullptr || !mvGlobal->classification) return nullptr;
  const QRXDTreeCategFtr* cls = dynamic_cast<const QRXDTreeCategFtr*>((*features)[mvClassFeature]);
  return cls != nullptr ? cls->dictionary() : nullptr;
}

namespace {

// A record count as strtol reads its text: from the units at once when
// they are up to nine ASCII digits, as most counts are.
int32_t countOf(const QRXDOMDocument& document, const XMLCh* units) {
  // Nine digits reach 999999999 at most, so n cannot overflow 32 bits.
  if (units != nullptr) {
    const size_t first = units[0] == u'-' ? 1 : 0;
    size_t i = first;
    int32_t n = 0;
    while (i - first < 9 && units[i] >= u'0' && units[i] <= u'9') n = 10 * n + (units[i++] - u'0');
    // The text must end right after the digits. "-12" gives -12 here, while "12.5", a lone "-" or
    // a tenth digit falls through to strtol.
    if (units[i] == 0 && i > first) return first == 1 ? -n : n;
  }
  const AttributeText text(document, units);
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// A class value outside the node's count arrays is skipped with a warning.
bool classIndexUsable(int32_t index, int32_t classCount, const char* value) {
  if (index >= 0 && index < classCount) return true;
  QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, tree::msgUnknownClassValue, value);
  return false;
}

}  // namespace

short QRXDTreeNodeCl::setGrpCountsUsingScoreOnly(const char* score,
                                                 QRXDTreeHashTable* classDictionary) {
  // A class the score does not name must read 0, so the arrays are cleared before the one entry is
  // set.
  for (int32_t c = 0; c < mvClassCount; ++c) {
    mvClassCounts[c] = 0;
    mvModelClassCounts[c] = 0;
    mvClassFlags[c] = 1;
  }
  // A lookup, so nothing is added; readOwnPart has already converted the score, so with a
  // dictionary it is found. Its index can still lie beyond the class count if the conversion added
  // it.
  const int32_t index = classDictionary != nullptr ? classDictionary->lookup(score) : -1;
  if (classIndexUsable(index, mvClassCount, score)) mvModelClassCounts[index] = 1;
  return 0;
}

// For a node that stands for the remaining children of a chain. Its parent link must be set and
// child 0 of that parent fully read before the call.
short QRXDTreeNodeCl::setGrpCountsForDummyNode() {
  if (mvParent == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgDummyNoParent);
  const QRXDTreeNodeCl* sibling = mvParent->child(0);
  if (sibling == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgDummyNoSibling);
  for (int32_t c = 0; c < mvClassCount; ++c) {
    mvClassCounts[c] = 0;
    // What child 0 does not take is left for this node: parent counts 10, 6, 4 and child counts 3,
    // 6, 0 leave 7, 0, 4. Further down a chain the parent is itself such a remainder, so the
    // subtraction goes on from there.
    mvModelClassCounts[c] = mvParent->mvModelClassCounts[c] - sibling->mvModelClassCounts[c];
    mvClassFlags[c] = 1;
  }
  return 0;
}

short QRXDTreeNodeCl::setGrpCountsUsingScoreDistribution(const TreeElement& first,
                                                         QRXDTreeHashTable* classDictionary,
                                                         const QRXDOMDocument& document) {
  if (!first.isElement()) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgScoreDistrNotElement);
  }
  const char* countName = mvGlobal->hasCostMatrix ? tree::attrXRecordCount : tree::attrRecordCount;
  // Classes without an entry in the distribution keep these zeros.
  for (int32_t c = 0; c < mvClassCount; ++c) {
    mvClassCounts[c] = 0;
    mvModelClassCounts[c] = 0;
    mvClassFlags[c] = 1;
  }
  for (TreeElement e = first; e; e = e.nextSameName()) {
    const AttributeText value(document, e.attribute(tree::attrValue));
    const int32_t index = classDictionary != nullptr ? classDictionary->lookup(value.c_str()) : -1;
    // An unknown class value costs its own entry and a warning, not the whole node.
    if (!classIndexUsable(index, mvClassCount, value.c_str())) continue;
    // Assigned, not added: if a class value occurs twice, the later entry counts.
    mvModelClassCounts[index] = countOf(document, e.attribute(countName));
  }
  return 0;
}

// Turns the predicate of child element k into the test of this node, the parent. Accepted are one
// "lessThan" on a continuous feature, or one or more "equal" on the same categorical feature, the
// latter joined by "or". The old test is replaced only after the new one has passed the checks.
short QRXDTreeNodeCl::updateTest(const TreeElement& k, QRXDTreeFeatureList* features,
                                 const QRXDOMDocument& document) {
  const char* predicateName = mvGlobal->pmmlVersion == 1 ? tree::tagPredicate : tree::tagSimplePredicate;
  // A lone predicate stands directly under k; several stand inside the compound element, which
  // then becomes the place to search.
  TreeElement scope = k;
  if (const TreeElement holder = k.firstChildNamed(tree::tagCompoundPredicate)) {
    const QRXString op = holder.attributeText(document, tree::attrBooleanOperator);
    if (op != "or") {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgCompoundNotOr, op.c_str(),
                               tree::tagCompoundPredicate);
    }
    scope = holder;
  }
  const TreeElement p = scope.firstChildNamed(predicateName);
  if (!p) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgNoPredicate);
  const QRXString field = p.attributeText(document, tree::attrField);
  int32_t position = -1;
  if (findFeature(features, IString(field), position) != 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgFeatureNotFound, field.c_str(), "2");
  }
  QRXDTreeFeature* feature = (*features)[position];
  if (feature->type() == Continuous) {
    // A continuous split has a single threshold, so a second predicate could not be kept in the
    // test.
    if (p.nextSameName()) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgSeveralNumPredicates,
                               field.c_str(), predicateName);
    }
    const QRXString op = p.attributeText(document, tree::attrOperator);
    if (op != "lessThan") {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgNotLessThan, field.c_str(), op.c_str());
    }
    const QRXString value = p.attributeText(document, tree::attrValue);
    int ok = 0;
    const double threshold = value.asRealC(ok);
    if (ok != 1) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgThresholdNotNumber, field.c_str(),
                               value.c_str());
    }
    setTest(new QRXDTreeTestCondition(feature, static_cast<float>(threshold)));
    return 0;
  }
  // For other feature types the call succeeds and leaves the test as it was.
  if (feature->type() != Categorical) return 0;
  QRXDTreeHashTable* dictionary = static_cast<QRXDTreeCategFtr*>(feature)->dictionary();
  QRXDTreeSet values;
  // Collects the values into one set: color equal red or color equal blue becomes a single test on
  // color with two indices.
  for (TreeElement e = p; e; e = e.nextSameName()) {
    const QRXString thisField = e.attributeText(document, tree::attrField);
    if (thisField != field) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgSplitFieldsDiffer, field.c_str(),
                               thisField.c_str());
    }
    const QRXString op = e.attributeText(document, tree::attrOperator);
    if (op != "equal") {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgNotEqual, field.c_str(), op.c_str());
    }
    const QRXString value = e.attributeText(document, tree::attrValue);
    // Adds values the dictionary does not know yet. Those added before a later predicate fails
    // stay there, as texts are not removed.
    values.insert(dictionary->convert(value.c_str(), false));
  }
  setTest(new QRXDTreeTestCondition(feature, &values));
  return 0;
}

namespace {

// The predicate element of node element k in another producer's tree, or
// null.
TreeElement otherPredicate(const TreeElement& k, int32_t pmmlVersion) {
  // The search goes by this order, not by document order, so a compound predicate wins over a
  // simple one beside it.
  const char* names[] = {tree::tagCompoundPredicate, pmmlVersion == 1 ? tree::tagPredicate : tree::tagSimplePredicate,
                         tree::tagSimpleSetPredicate, tree::tagTrue, tree::tagFalse};
  for (const char* name : names) {
    if (const TreeElement found = k.firstChildNamed(name)) return found;
  }
  return TreeElement();
}

}  // namespace

short QRXDTreeNodeCl::updateTestNonBralto(const TreeElement& k, QRXDTreeFeatureList*) {
  // Keeps the predicate element itself instead of building a test condition, so mvTest stays
  // untouched and operators are not checked here.
  mvPredicate = otherPredicate(k, mvGlobal->pmmlVersion);
  return mvPredicate ? 0 : QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgNoPredicate);
}

// Reads score, class counts and, on request, the parent's test, but no children. dummy marks a
// node without an element of its own: n is then the element whose children it continues, and the
// counts come from subtraction.
short QRXDTreeNodeCl::readOwnPart(const TreeElement& n, QRXDTreeFeatureList* features,
                                  bool readParentTest, bool dummy, bool otherProducer,
                                  const QRXDOMDocument& document, int& scoreDistributions) {
  const AttributeText score(document, n.attribute(tree::attrScore));
  if (score.empty()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgEmptyScore);
  QRXDTreeHashTable* dictionary = classDictionary(features);
  if (mvGlobal->classification) {
    // The score becomes its dictionary index, added if new; nodeMisses turns the label back into
    // that index.
    mvLabel = dictionary != nullptr ? static_cast<float>(dictionary->convert(score.c_str(), false)) : 0.0f;
  } else {
    int ok = 0;
    mvLabel = static_cast<float>(score.asRealC(ok));
  }
  mvRecordCount = 0;
  short rc = 0;
  if (!mvGlobal->classification) {
    mvSum = 0.0;
    mvSumSquares = 0.0;
  } else if (dummy) {
    rc = setGrpCountsForDummyNode();
  } else {
    if (const TreeElement distribution = n.firstChildNamed(tree::tagScoreDistribution)) {
      rc = setGrpCountsUsingScoreDistribution(distribution, dictionary, document);
    } else {
      // One classification node without a distribution is enough to clear the flag for the caller;
      // nothing here sets it again.
      scoreDistributions = 0;
      rc = setGrpCountsUsingScoreOnly(score.c_str(), dictionary);
    }
  }
  // n holds the predicate that leads into this node, while the test belongs to the node above, so
  // the parent is updated.
  if (rc >= 0 && readParentTest && mvParent != nullptr) {
    rc = otherProducer ? mvParent->updateTestNonBralto(n, features)
                       : mvParent->updateTest(n, features, document);
  }
  return rc;
}

// An element with children A, B, C, D becomes this node with A and a rest node, the rest with B
// and a second rest, and that one with C and D: three two-way nodes for four children. On an error
// the nodes built so far stay attached to this node and are freed with it.
short QRXDTreeNodeCl::readTreeXML(const TreeElement& n, const TreeElement& firstChild,
                                  QRXDTreeFeatureList* features, bool readParentTest, bool dummy,
                                  bool otherProducer, const QRXDOMDocument& document,
                                  int& scoreDistributions) {
  short rc = readOwnPart(n, features, readParentTest, dummy, otherProducer, document, scoreDistributions);
  if (rc < 0) return rc;
  // The children; more than two make a chain of nodes that each stand for
  // the rest, read in a loop so that a long list of children does not nest
  // calls.
  QRXDTreeNodeCl* node = this;
  TreeElement first = firstChild;
  while (true) {
    // No child elements make a leaf; a subtree from an earlier read is dropped.
    if (!first) {
      node->deleteChildren();
      return 0;
    }
    const TreeElement second = first.nextSameName();
    // Can fail in the first round alone, since a further round starts only when the next child has
    // a sibling after it.
    if (!second) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgSingleChild);
    node->makeChildren();
    // Stored in its slot before it is read, so that the tree owns it if reading fails, and so that
    // the rest node finds it as child 0.
    node->mvChildren[0] = node->newChild();
    // Reading the first child also sets the test of node, from that child's predicate. The calls
    // nest as deep as the document does, not with the number of siblings.
    rc = node->mvChildren[0]->readTreeXML(first, first.firstChildSameName(), features, true, false,
                                          otherProducer, document, scoreDistributions);
    if (rc < 0) return rc;
    QRXDTreeNodeCl* rest = node->newChild();
    node->mvChildren[1] = rest;
    if (!second.nextSameName()) {
      // The last child takes a record by its own predicate too (one
      // without predicate takes what the others leave, as it always did).
      if (otherProducer) node->mvLastPredicate = otherPredicate(second, mvGlobal->pmmlVersion);
      // With two children left the second needs no rest node. It must not set the parent's test,
      // which already came from the first child.
      return rest->readTreeXML(second, second.firstChildSameName(), features, false, false, otherProducer,
                               document, scoreDistributions);
    }
    // The rest takes this node's score and the counts not in child 0.
    rest->mvRest = true;
    // n is passed again for its score; the true argument selects the subtraction of counts, which
    // needs child 0 from above.
    rc = rest->readOwnPart(n, features, false, true, otherProducer, document, scoreDistributions);
    if (rc < 0) return rc;
    // The rest node takes the next child as its own child 0, so that child's predicate becomes the
    // test of the rest node.
    node = rest;
    first = second;
  }
}
