/*
 * Turns records into the value and valid arrays a tree walk reads, and prepares the tree for that
 * walk. For scoring, adoptTree checks the read tree, ties features to fields, compiles the
 * predicates of another producer's tree and lays out the compact form. scoreRecord then converts
 * one record and hands the arrays to the root. prepareWalk sizes the shared buffers and must run
 * before a record is converted. convertRecord answers common fields quickly, partly from memos
 * that convertField fills. The remaining methods settle misclassification costs and turn nodes
 * without a usable split into leaves.
 */
#include "TreeClassifierBase.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QRXDClassificationResult.h"
#include "QRXDOMDocument.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXDTreeMatrix.h"
#include "QRXCategoricalField.h"
#include "QRXDataInput.h"
#include "QRXEnvironment.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXString.h"
#include "QRXTreeKernelTexts.h"
#include "QRXTreeTexts.h"
#include "TreeClassifierGlobal.h"
#include "TreePredicates.h"
#include "TreeSplitTest.h"

namespace {

constexpr rlim_t kFileModeOpenFiles = 2048;

// A number's text of six significant digits is refused by the feature's
// test only when it reads back below the normal range; such a number is
// thus no valid value.
constexpr double kSmallestValidMagnitude = 2.225075e-308;

// Covers the space and the control characters from tab to carriage return, whatever the locale.
bool asciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// strcmp's answer for the short texts categories mostly are, without a call.
inline bool sameText(const char* a, const char* b) {
  while (*a == *b) {
    if (*a == '\0') return true;
    ++a;
    ++b;
  }
  return false;
}

// Raises the soft limit as far as the hard limit allows: a hard limit of 1024 gives 1024, one of
// 4096 gives 2048. A failure is ignored and the run goes on with the limit it has.
void raiseOpenFileLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kFileModeOpenFiles) return;
  rlim_t wanted = kFileModeOpenFiles;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) wanted = limit.rlim_max;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// The read tree as TreeNode::adoptRead adopts it: a node whose first child
// is missing becomes a leaf.
bool copiedAsLeaf(const QRXDTreeNodeCl* node) { return node->numChildren() <= 0 || node->child(0) == nullptr; }

// Whether every sum of class counts that one walk can add up fits a count.
// The nodes a walk stops at lie in disjoint subtrees, so a subtree adds at
// most (least) its own node's counts or its children's together. The same
// walk counts what the adoption makes room for.
bool walkTotalsFit(const QRXDTreeNodeCl* root, TreeNode::ReadShape& shape) {
  const size_t classes = root->classCount() > 0 ? static_cast<size_t>(root->classCount()) : 0;
  struct Frame {
    const QRXDTreeNodeCl* node;
    int32_t next;
    bool reached;  // a walk may end here or below
  };
  // An explicit stack, so that a deep tree does not use up the call stack.
  std::vector<Frame> stack;
  // Per open frame, the most and then the least per class, in one list: a
  // pair of lists per node would cost two allocations a node.
  std::vector<int64_t> bounds;
  shape = TreeNode::ReadShape();
  const auto open = [&](const QRXDTreeNodeCl* node, bool reached) {
    const bool ends = copiedAsLeaf(node) || node->pruned();
    if (reached && ends) ++shape.ends;
    ++shape.nodes;
    // The node is not yet pushed, so the stack size is its depth. The root needs 2 bytes, a child
    // of the root 4.
    shape.idBytes += 2 * stack.size() + 2;  // the id of 2 * depth + 1 characters and its terminator
    stack.push_back({node, 0, reached && !ends});
    bounds.resize(2 * classes * stack.size());
    std::fill(bounds.end() - static_cast<std::ptrdiff_t>(2 * classes), bounds.end(), 0);
  };
  open(root, true);
  while (!stack.empty()) {
    // Opening a child may reallocate the stack, so f must not be used after that call.
    Frame& f = stack.back();
    const bool leaf = copiedAsLeaf(f.node);
    if (!leaf && f.next < f.node->numChildren()) {
      // A walk can go on into the first two children alone. Further children count towards the
      // bounds and the node total, but not towards the ends.
      const bool reached = f.reached && f.next < 2;
      const QRXDTreeNodeCl* child = f.node->child(f.next++);
      if (child != nullptr) open(child, reached);
      continue;
    }
    int64_t* most = bounds.data() + 2 * classes * (stack.size() - 1);
    int64_t* least = most + classes;
    const int32_t* own = f.node->modelClassCounts();
    for (size_t c = 0; c < classes && own != nullptr; ++c) {
      const int64_t n = own[c];
      // A leaf's bounds are its own counts. An inner node with count 5 whose children reach at
      // most 3 and 4 gets 7 as its most, and as its least the smaller of its own count and the
      // children's least sum.
      if (leaf) most[c] = least[c] = n;
      most[c] = std::max(most[c], n);
      least[c] = std::min(least[c], n);
      if (most[c] > INT32_MAX || least[c] < INT32_MIN) return false;
    }
    stack.pop_back();
    if (stack.empty()) break;
    // The popped frame's bounds are still in the list here and can be added to the parent's. They
    // are cut off after the loop, which also keeps the list in step with the stack.
    int64_t* parentMost = bounds.data() + 2 * classes * (stack.size() - 1);
    int64_t* parentLeast = parentMost + classes;
    for (size_t c = 0; c < classes; ++c) {
      parentMost[c] += most[c];
      parentLeast[c] += least[c];
    }
    bounds.resize(2 * classes * stack.size());
  }
  return true;
}

// The predicates of the nodes the copy will have, in the order
// TreeNode::adoptRead hands them out: a node's own and last, then its
// children's.
void compileRead(const QRXDTreeNodeCl* node, TreePredicates& predicates, FeatureDOMList* list,
                 const QRXDOMDocument& document, std::vector<int32_t>& handles) {
  // Every visited node adds two handles, with -1 for an absent predicate, so that the positions
  // stay in step with the adoption. A missing child adds none.
  handles.push_back(node->predicate() ? predicates.compile(node->predicate(), list, document) : -1);
  handles.push_back(node->lastPredicate() ? predicates.compile(node->lastPredicate(), list, document) : -1);
  if (copiedAsLeaf(node)) return;
  for (int32_t i = 0; i < node->numChildren(); ++i) {
    if (node->child(i) != nullptr) compileRead(node->child(i), predicates, list, document, handles);
  }
}

bool isTarget(const QRXDTreeFeature* f) {
  return f != nullptr && (f->type() == Classification || f->type() == Regression);
}

}  // namespace

// Settings come first, because the record count and the file mode decided below build on them. The
// memory estimate then chooses between memory and file mode.
TreeClassifierBase::TreeClassifierBase(short& status, TreeClassifierGlobal* global)
    : QRXDTreeClassifier(global), mvTreeGlobal(global), mvTreeRoot(nullptr), mvInputCount(0) {
  status = 0;
  status = global->scoringMode ? setScoringDefaults() : readSettings();
  if (status < 0) return;
  if (!global->scoringMode) prepareRunInputs();
  if (!global->scoringMode && global->dataInput != nullptr)
    global->recordCount = global->dataInput->getInputSize();
  // A negative input size means the count is not known: 50000 records are assumed and the build
  // goes to file mode.
  if (global->recordCount < 0) {
    global->recordCount = 50000;
    global->fileMode = 1;
  }
  const int32_t n = global->scoringMode ? global->featureCount : mvClassFeature;
  // Computed in double so that large inputs cannot overflow an integer. Ten features and 50000
  // records need (10 + 2) * 12 * 50000 = 7200000.
  const double needed = (static_cast<double>(n) + 2.0) * 12.0 * global->recordCount;
  const double available = static_cast<double>(global->memoryLimit) - global->memoryInUse;
  if (needed > available) {
    if (global->fileModeAllowed || global->fileModeRequested) {
      global->fileMode = 1;
    } else {
      global->reportMemoryShort();
    }
  }
  if (global->fileMode) raiseOpenFileLimit();
}

TreeClassifierBase::~TreeClassifierBase() {
  // The adopted tree is the base's root too: deleted here, once. A read tree
  // that was never adopted (its open failed) is the base's to delete.
  if (mvTreeRoot != nullptr && mvRoot == mvTreeRoot) mvRoot = nullptr;
  delete mvTreeRoot;
  mvTreeRoot = nullptr;
}

// Has the tree read into TreeNode objects, which the cast in adoptTree depends on.
QRXDTreeNodeCl* TreeClassifierBase::newRoot() {
  return new TreeNode(TreeNode::Read(), mvClassCount, mvClassFeature, mvTreeGlobal);
}

// One record and no features yet make the constructor's memory estimate (0 + 2) * 12 * 1 = 24. The
// feature count is set again in adoptTree, once the tree is known.
short TreeClassifierBase::setScoringDefaults() {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  g.withDistributions = 0;
  g.useMode = QRX_UM_SCORING;
  g.addNewClasses = false;
  g.hasClassField = false;
  g.classField = nullptr;
  g.recordCount = 1;
  g.fileMode = 0;
  g.featureCount = mvInputCount;
  return 0;
}

// Makes a read tree ready for scoring; a negative status means it cannot be scored. The order
// matters: the count check comes before adoption, the predicates before the document is dropped,
// and prepareWalk before the layout.
short TreeClassifierBase::adoptTree(QRXDOMDocument& document) {
  QRXDTreeNodeCl* read = mvRoot;
  if (read == nullptr) return -2;
  TreeNode::ReadShape shape;
  if (!walkTotalsFit(read, shape)) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgReadTreeFailed);

  // The input features: every feature before the target.
  const int32_t count = mvFeatures != nullptr ? mvFeatures->actSize() : 0;
  // Five features with the target last give four inputs; without a target all five are inputs.
  mvInputCount = count > 0 && isTarget(feature(count - 1)) ? count - 1 : count;
  mvTreeGlobal->featureCount = mvInputCount;
  mvInputs.assign(mvInputCount, Input());
  std::vector<const QRXField*> fields(mvInputCount, nullptr);
  for (int32_t i = 0; i < mvInputCount; ++i) {
    Input& in = mvInputs[i];
    in.feature = feature(i);
    // The feature's factor serves as its index into the input fields. An index outside the array
    // leaves the input without a field, and its value then counts as missing.
    const int32_t k = static_cast<int32_t>(in.feature->factor());
    if (mvInputFields != nullptr && k >= 0 && k < mvInputFields->numberOfElements())
      in.field = (*mvInputFields)[k];
    if (in.field != nullptr && in.field->getName() != nullptr &&
        in.feature->name().asQRXString() != in.field->getName()) {
      in.field = nullptr;  // not the field the feature was made from
    }
    if (in.feature->isCategorical()) in.dictionary = static_cast<QRXDTreeCategFtr*>(in.feature)->dictionary();
    // Set only when the field's class fits the feature's type. These two pointers decide which
    // quick path convertRecord may take.
    if (in.feature->type() == Continuous) in.number = dynamic_cast<const QRXNumericField*>(in.field);
    if (in.feature->type() == Categorical) in.categorical = dynamic_cast<QRXCategoricalField*>(in.field);
    fields[i] = in.field;
  }
  int32_t memos = 0;
  for (Input& in : mvInputs) {
    if (in.categorical == nullptr) continue;
    // Each categorical input gets its own block of kSlots memos, so the blocks start at 0, kSlots,
    // 2 * kSlots and so on.
    in.memo = memos;
    memos += Memo::kSlots;
  }
  mvMemos.assign(static_cast<size_t>(memos), Memo());

  // The predicates are compiled from the read tree, so that the document
  // is gone before the nodes are adopted.
  std::vector<int32_t> handles;
  if (mvOtherProducer) {
    mvPredicates.reset(new TreePredicates(mvPmmlVersion, mvFeatures, fields));
    compileRead(read, *mvPredicates, mvFeatureDOMList, document, handles);
    mvPredicates->finish(mvFeatureDOMList);
    if (mvPredicates->refused()) return -2;
  }
  document = QRXDOMDocument();

  // The tree was read into TreeNodes (newRoot): it is the walk's tree.
  TreeNode* root = dynamic_cast<TreeNode*>(read);
  if (root == nullptr) return -2;
  mvTreeRoot = root;
  bool compact = true;
  std::vector<TreeNodeFacts> facts;
  root->adoptRead(shape, handles, mvKept, compact, facts);

  // Must come before layOut, because it empties the layout and detaches it from the walk.
  prepareWalk();
  // A tree of another producer is walked in its compact form too, its
  // nodes that are no test decided there by their predicates.
  if (!mvOtherProducer || compact) {
    root->layOut(mvLayout, facts, mvKept.data(), mvOtherProducer ? mvPredicates.get() : nullptr);
    mvWalk.layout = &mvLayout;
  }
  return 0;
}

// Does nothing while the walk has no compact form.
void TreeClassifierBase::settleCounts() {
  if (mvWalk.layout != nullptr) TreeNode::settleCounts(*mvWalk.layout);
}

void TreeClassifierBase::prepareWalk() {
  // Counts are settled first, since the layout they are settled from is thrown away at the end of
  // this method.
  settleCounts();
  mvClassTexts.assign(mvClassCount > 0 ? mvClassCount : 0, "");
  const QRXDTreeHashTable* classes = classDictionary();
  for (int32_t i = 0; classes != nullptr && i < mvClassCount; ++i) {
    const char* text = classes->lookup(i);
    mvClassTexts[i] = text != nullptr ? text : "";
  }
  // At least one slot more than the inputs, which leaves room for a target: four inputs give a
  // width of five.
  const size_t width = mvInputs.size() > static_cast<size_t>(mvInputCount) ? mvInputs.size()
                                                                           : static_cast<size_t>(mvInputCount) + 1;
  mvValues.assign(width, 0.0f);
  mvValid.assign(width, 0);
  mvTotals.assign(mvClassCount > 0 ? mvClassCount : 1, 0);
  mvText.assign(treekernel::maxValueLength + 1, '\0');
  // The walk holds raw pointers into these vectors, so code that resizes one of them must set its
  // pointer again.
  mvWalk.values = mvValues.data();
  mvWalk.valid = mvValid.data();
  mvWalk.totals = mvTotals.data();
  mvWalk.otherProducer = mvOtherProducer != 0;
  mvWalk.predicates = mvPredicates.get();
  mvWalk.countFlag = true;
  mvWalk.classTexts = &mvClassTexts;
  // A tree built or tested here may change under the walk: no compact form.
  mvWalk.layout = nullptr;
  mvLayout = TreeLayout();
}

// Returns -2 without a tree, and passes on a nonzero answer of the conversion without walking the
// tree.
short TreeClassifierBase::scoreRecord(TreeLastPrediction* last, int scoreDistributions,
                                      QRXScoringResult* result) {
  if (mvTreeRoot == nullptr) return -2;
  TreeClassifierGlobal& g = *mvTreeGlobal;
  // A fixed class is dropped for a regression tree, and below for a label the tree does not know.
  // The flag is cleared in the global, so it stays off for later records too.
  if (!g.classification) g.fixedClass = 0;
  if (g.fixedClass) {
    const int32_t index = classIndex(g.fixedClassName.c_str());
    if (index < 0) {
      g.fixedClass = 0;
    } else {
      g.fixedClassIndex = index;
    }
  }
  const short rc = convertRecord(mvValues.data(), mvInputCount, true, mvValid.data());
  if (rc != 0) return rc;
  return mvTreeRoot->score(mvWalk, last, scoreDistributions, result);
}

// Expects the text of length n in mvText and valid[i] already set to 1, since the flag is only
// ever cleared here.
void TreeClassifierBase::convertCategory(const Input& in, int32_t i, size_t n, float* values,
                                         int32_t* valid) {
  char* text = mvText.data();
  // A last byte of 0x80 or more belongs to a character outside ASCII, so the trimming is left to
  // QRXString. Otherwise a byte loop is enough: "ab" followed by two blanks goes from 4 to 2.
  if (n > 0 && static_cast<unsigned char>(text[n - 1]) >= 0x80) {
    QRXString s(text);
    s.stripTrailingBlanks();
    n = s.length() < n ? s.length() : n;
  } else {
    while (n > 0 && asciiBlank(text[n - 1])) --n;
  }
  text[n] = '\0';
  const TreeClassifierGlobal& g = *mvTreeGlobal;
  const bool target = in.feature->type() == Classification;
  // An input's dictionary may take new texts in training alone; the target's is not held to
  // lookups in any mode.
  const bool lookupOnly = g.useMode != QRX_UM_TRAINING && !target;
  const int32_t index = in.dictionary != nullptr ? in.dictionary->convert(text, lookupOnly) : 0;
  // An index at or past the class count is a label the tree has no class for. It is added to the
  // test result unless predictions for it are already there.
  if (target && index >= mvClassCount && g.addNewClasses) {
    QRXDClassificationResult* r = g.testResult;
    if (r != nullptr && r->getPredictions(text) == nullptr) r->addLabel(text);
  } else if (in.dictionary != nullptr && index > in.dictionary->size()) {
    // Even when unknown categories are kept, the missing category is marked as not valid here.
    if (!g.keepUnknownCategories || std::strcmp(text, treekernel::missingCategory) == 0) {
      if (valid != nullptr) valid[i] = 0;
    }
  }
  if (valid == nullptr || valid[i] != 0) values[i] = static_cast<float>(index);
}

TreeClassifierBase::Memo* TreeClassifierBase::memoFor(const Input& in, const int32_t* valid) {
  // Training may add texts to the dictionary, and a caller without valid
  // flags gets values the flags would have held back.
  if (in.memo < 0 || valid == nullptr || mvTreeGlobal->useMode != QRX_UM_SCORING) return nullptr;
  const int32_t index = in.categorical->getIndexValue();
  if (index < 0) return nullptr;
  // Indices that differ by a multiple of kSlots share a memo. The stored text tells them apart,
  // and the later one replaces the earlier.
  return &mvMemos[static_cast<size_t>(in.memo + index % Memo::kSlots)];
}

// Fills values and flags for count fields and returns 1 as soon as a field makes the record
// unusable. Both arrays need room for count entries; the flags may be null.
short TreeClassifierBase::convertRecord(float* values, int32_t count, bool active, int32_t* valid) {
  if (!active) return 0;
  const int32_t known = static_cast<int32_t>(mvInputs.size());
  // Held in locals: the stores into the vector and flags may alias members.
  const Input* const inputs = mvInputs.data();
  const Memo* const memos = valid != nullptr && mvTreeGlobal->useMode == QRX_UM_SCORING ? mvMemos.data() : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    // What most fields bring, decided without the general steps: a valid
    // number, or a category whose conversion is kept.
    if (i < known) {
      const Input& in = inputs[i];
      if (in.number != nullptr) {
        if (in.number->isValidValue()) {
          const double x = in.number->getRealValue();
          // A number too close to zero, or a NaN, fails this test and goes on to convertField,
          // which treats it as missing.
          if (std::fabs(x) >= kSmallestValidMagnitude || x == 0.0) {
            if (valid != nullptr) valid[i] = 1;
            values[i] = static_cast<float>(x);
            continue;
          }
        }
      } else if (memos != nullptr && in.memo >= 0 && in.categorical->isValidValue()) {
        const char* t = in.categorical->getStringValue();
        const int32_t index = t != nullptr ? in.categorical->getIndexValue() : -1;
        if (index >= 0) {
          // The index is not negative here, so this picks the same slot as memoFor.
          const Memo& memo = memos[static_cast<size_t>(in.memo) + static_cast<uint32_t>(index) % Memo::kSlots];
          // A memo of a refused text gives no answer here; convertField uses it to go straight to
          // the missing value steps.
          if (memo.filled && memo.accepted && sameText(memo.text, t)) {
            valid[i] = memo.valid;
            if (memo.valid) values[i] = memo.value;
            continue;
          }
        }
      }
    }
    if (convertField(i, values, valid) != 0) return 1;
  }
  return 0;
}

short TreeClassifierBase::convertField(int32_t i, float* values, int32_t* valid) {
  const TreeClassifierGlobal& g = *mvTreeGlobal;
  // Stands in for positions past the known inputs: with no field and no feature, they are handled
  // as missing continuous values.
  static const Input none;
  const Input& in = i < static_cast<int32_t>(mvInputs.size()) ? mvInputs[i] : none;
  const QRXField* f = in.field;
  const QRXFTRTYPE type = in.feature != nullptr ? in.feature->type() : Continuous;
  // A valid value of a number field reaches here only when it is too small
  // to be kept (convertRecord took the others): it counts as missing.
  if (f != nullptr && in.number == nullptr && f->isValidValue()) {
    const char* t = f->getStringValue();
    Memo* memo = t != nullptr ? memoFor(in, valid) : nullptr;
    if (memo != nullptr && memo->filled && std::strcmp(memo->text, t) == 0) {
      // A text known to be refused falls through to the missing value steps without being tested
      // again.
      if (memo->accepted) {
        valid[i] = memo->valid;
        if (memo->valid) values[i] = memo->value;
        return 0;
      }
    } else if (t != nullptr) {
      size_t n = std::strlen(t);
      // Longer texts are cut to what mvText can hold with its terminator.
      if (n > static_cast<size_t>(treekernel::maxValueLength)) n = treekernel::maxValueLength;
      std::memcpy(mvText.data(), t, n);
      mvText[n] = '\0';
      const bool accepted = in.feature->valid(mvText.data());
      if (accepted) {
        if (valid != nullptr) valid[i] = 1;
        if (type == Continuous || type == Regression) {
          values[i] = static_cast<float>(f->getRealValue());
        } else {
          convertCategory(in, i, n, values, valid);
        }
      }
      // A cut text is not kept, because t[n] is then not its end. n is still the length before
      // blanks were trimmed, so the memo holds the field's own text, which is what later lookups
      // compare.
      if (memo != nullptr && n <= Memo::kLongest && t[n] == '\0') {
        memo->filled = true;
        memo->accepted = accepted;
        memo->valid = accepted ? valid[i] : 0;
        memo->value = memo->valid ? values[i] : 0.0f;
        std::memcpy(memo->text, t, n + 1);
      }
      if (accepted) return 0;
    }
  }
  // From here on the value counts as missing.
  if (valid != nullptr) valid[i] = 0;
  switch (type) {
    case Classification:
    case Regression:
      // A record without a target value cannot be used, so the caller gets 1.
      return 1;
    case Categorical: {
      const size_t n = std::strlen(treekernel::missingCategory);
      std::memcpy(mvText.data(), treekernel::missingCategory, n + 1);
      // The flag is set before the conversion, which clears it again when the missing category is
      // not a usable one.
      if (valid != nullptr) valid[i] = 1;
      convertCategory(in, i, n, values, valid);
      break;
    }
    default:
      values[i] = 0.0f;
      // Outside training, or once a build phase is set, a missing number stays 0 and not valid.
      // Otherwise the environment decides: reject the whole record, leave the value not valid, or
      // by default take 0 as a valid value.
      if (g.useMode != QRX_UM_TRAINING || g.buildPhase != QRX_TBP_NONE) break;
      if (qrxEnvironmentIsSet(treekernel::envMissValXRow)) return 1;
      if (qrxEnvironmentIsSet(treekernel::envMissValXCol)) break;
      if (valid != nullptr) valid[i] = 1;
      break;
  }
  return 0;
}

int32_t TreeClassifierBase::classIndex(const char* label) const {
  if (!mvTreeGlobal->classification || label == nullptr) return -1;
  const QRXDTreeHashTable* classes = classDictionary();
  const int32_t index = classes != nullptr ? classes->lookup(label) : -1;
  // The dictionary can hold labels beyond the tree's classes, so the index is checked against the
  // class count. The answer is -1 for those, and in regression.
  return index >= 0 && index < mvClassCount ? index : -1;
}

// Scales the matrix so that the geometric mean of its positive costs off the diagonal becomes 1.
// Costs of 2 and 8 give p = 16 and m = 2, so the factor is 1 / 4 and they become 0.5 and 2.
void TreeClassifierBase::normaliseCosts() {
  QRXDTreeMatrix* costs = mvTreeGlobal->costMatrix;
  if (costs == nullptr) return;
  const int32_t n = costs->rows() < costs->columns() ? costs->rows() : costs->columns();
  double p = 1.0;
  int32_t m = 0;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t k = 0; k < n; ++k) {
      if (j != k && costs->val(j, k) > 0) {
        ++m;
        p *= costs->val(j, k);
      }
    }
  }
  // Without a positive cost off the diagonal there is no mean to scale by, and the matrix stays as
  // it is.
  if (!(p > 0) || m == 0) return;
  const double f = 1.0 / std::pow(p, 1.0 / m);
  if (f == 1.0) return;
  for (int32_t j = 0; j < costs->rows(); ++j) {
    for (int32_t k = 0; k < costs->columns(); ++k) costs->val(j, k) *= f;
  }
}

short TreeClassifierBase::readCostTable() {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  QRXDataInput& table = *g.costTable;
  short status = table.open();
  if (status < 0) return status;
  std::unique_ptr<QRXArray<QRXField*>> fields(table.getFields());
  // The actual class, the predicted class, then the cost.
  if (fields == nullptr || fields->numberOfElements() < 3) return 0;
  auto labelOf = [](const QRXField* f) {
    std::string text = f != nullptr && f->isValidValue() && f->getStringValue() != nullptr ? f->getStringValue() : "";
    // For a text of blanks alone the search gives npos, and npos + 1 is 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  while (table.getNextRecord()) {
    const int32_t actual = classIndex(labelOf((*fields)[0]).c_str());
    const int32_t predicted = classIndex(labelOf((*fields)[1]).c_str());
    double cost = 0.0;
    const auto* costField = dynamic_cast<const QRXNumericField*>((*fields)[2]);
    if (costField == nullptr || !costField->getRealValue(cost)) continue;
    // Rows with an unknown label are skipped, as are rows on the diagonal, so a correct prediction
    // keeps the cost it had.
    if (actual < 0 || predicted < 0 || actual == predicted) continue;
    // If a pair of classes appears in several rows, the last one counts.
    if (g.costMatrix != nullptr) g.costMatrix->val(actual, predicted) = cost;
    if (g.modelCostMatrix != nullptr) g.modelCostMatrix->val(actual, predicted) = cost;
    if (cost != 1.0) g.weightByCost = true;
  }
  // The loop also ends when reading fails, so the state is checked before the matrix is declared
  // present.
  if (table.getState() == QRX_ST_ERROR) return -2;
  g.hasCostMatrix = true;
  return 0;
}

short TreeClassifierBase::readCostSettings() {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  if (!g.classification) return 0;
  // A cost table takes precedence; the skewed data setting is looked at only without one.
  if (g.costTable != nullptr) return readCostTable();
  if (!qrxEnvironmentIsSet(treekernel::envSkewedData)) return 0;
  QRXDTreeMatrix* first = g.costMatrix;
  QRXDTreeMatrix* second = g.modelCostMatrix;
  // The class counts of the root are needed below, so without a root or its counts nothing is
  // changed.
  const int32_t* r = mvTreeRoot != nullptr ? mvTreeRoot->classCounts() : nullptr;
  if (first == nullptr || second == nullptr || r == nullptr) return 0;
  g.hasCostMatrix = true;
  g.weightByCost = true;
  const int32_t n = mvClassCount < first->rows() ? mvClassCount : first->rows();
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      // A class without records at the root is skipped, as its count is the divisor.
      if (r[j] <= 0) continue;
      // Divided in double: root counts of 90 and 10 give 9, and 10 and 90 give about 0.11 where
      // integer division would give 0.
      const double d = static_cast<double>(r[i]) / r[j];
      first->val(j, i) *= d;
      second->val(j, i) = d * first->val(j, i);
    }
  }
  return 0;
}

void TreeClassifierBase::finishTree() {
  if (mvTreeRoot != nullptr) finishNode(mvTreeRoot);
}

// Keeps a node as an inner node only if it has at least two children, is not marked a leaf and has
// a split test. Any other node loses its whole subtree and becomes a leaf.
void TreeClassifierBase::finishNode(TreeNode* node) {
  if (node == nullptr) return;
  if (node->numChildren() > 1 && !node->isLeaf() && node->splitTest() != nullptr) {
    for (int32_t i = 0; i < node->numChildren(); ++i) finishNode(node->childT(i));
    return;
  }
  node->deleteChildrenT();
  node->makeLeaf();
}

// Marks every class of the root. A missing root or missing flags leave nothing to mark, and the
// status is still 0.
short TreeClassifierBase::markRootClasses() {
  if (mvTreeRoot == nullptr) return 0;
  unsigned char* marks = mvTreeRoot->classFlags();
  for (int32_t i = 0; marks != nullptr && i < mvTreeRoot->classCount(); ++i) marks[i] = 1;
  return 0;
}
