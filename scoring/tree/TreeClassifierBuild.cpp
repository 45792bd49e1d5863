// The build and test steps of the tree classifier: preparing the lists,
// growing and finishing the tree, pruning, and applying a tree to a whole
// data input with its test statistics and apply output.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXDClassificationResult.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXOutputCursor.h"
#include "QRXStatisticsMethods.h"
#include "QRXTreeKernelTexts.h"
#include "TreeBuildStatus.h"
#include "TreeClassifierBase.h"
#include "TreeClassifierGlobal.h"
#include "TreeSplitTest.h"

// Every feature up to and including the target gets a slot, while mvInputCount leaves the target
// out. With mvClassFeature 4 there are five slots: 0 to 3 are the inputs and 4 is the target,
// which testTree converts along with them to learn the actual class or value.
void TreeClassifierBase::prepareRunInputs() {
  const TreeClassifierGlobal& g = *mvTreeGlobal;
  const int32_t count = mvClassFeature + 1;
  mvInputCount = mvClassFeature;
  mvInputs.assign(static_cast<size_t>(count > 0 ? count : 0), Input());
  for (int32_t i = 0; i < count; ++i) {
    Input& in = mvInputs[static_cast<size_t>(i)];
    in.feature = feature(i);
    if (in.feature == nullptr) continue;
    // A field list shorter than the feature list leaves the remaining slots with a null field.
    if (g.fields != nullptr && i < g.fields->numberOfElements()) in.field = (*g.fields)[i];
    if (in.feature->isCategorical()) in.dictionary = static_cast<QRXDTreeCategFtr*>(in.feature)->dictionary();
    if (in.feature->type() == Continuous || in.feature->type() == Regression)
      in.number = dynamic_cast<const QRXNumericField*>(in.field);
  }
  // A fresh Input has memo -1, so no conversion slot refers to mvMemos during a run. Kept outcomes
  // hold only while the tree does nothing but score.
  mvMemos.clear();
  mvText.assign(treekernel::maxValueLength + 1, '\0');
}

// Runs the steps in a fixed order: the lists come first, because the class count is read from the
// class dictionary after setupLists, and the cost matrix comes last.
short TreeClassifierBase::prepareBuild() {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  if (g.addNewClasses) return 0;
  const float fraction = g.sampling ? g.sampleFraction : 1.0f;
  short status = treebuild::statusPhase(treekernel::phasePrepare);
  if (status < 0) return status;
  status = setupLists(fraction);
  // The input is closed before the status is tested, so a failed setup does not leave it open.
  if (g.dataInput != nullptr) g.dataInput->close();
  if (status < 0) return status;
  if (g.classification) {
    const QRXDTreeHashTable* classes = classDictionary();
    mvClassCount = classes != nullptr ? classes->size() : 0;
  } else {
    // Regression runs with a class count of 1.
    mvClassCount = 1;
  }
  g.classCount = mvClassCount;
  return readCostMatrix();
}

// A failed growth does not return at once: the pools are still released and the partial tree is
// collapsed and made ready for walks before the status goes back to the caller.
short TreeClassifierBase::buildTree() {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  g.buildPhase = QRX_TBP_GROWING;
  short status = treebuild::statusPhase(treekernel::phaseGrow);
  if (status < 0) return status;
  auto* root = new TreeNode(mvClassCount, mvClassFeature, mvTreeGlobal);
  // The base class may point to the same tree. Its pointer is cleared before the delete, so it
  // does not dangle when setRoot runs.
  if (mvTreeRoot != nullptr && mvRoot == mvTreeRoot) mvRoot = nullptr;
  delete mvTreeRoot;
  mvTreeRoot = root;
  setRoot(root);
  status = markRootClasses();
  // The label is set before growth, so a root that stays the only leaf already has its prediction.
  root->setLabel(root->bestPrediction());
  // A build without input features keeps the root as its only leaf.
  if (status >= 0 && mvClassFeature > 0) status = growTree();
  // Growth is over and its list entries go in one step. This also starts a new pool generation, so
  // entries given back later under the old one are ignored.
  g.freeEntryPools();
  root->collapse();
  root->complementSets();
  root->exposeTests();
  prepareWalk();
  g.buildPhase = QRX_TBP_GROWN;
  return status < 0 ? status : 0;
}

// The leaf and node counts are stored before any pruning, and also when the factor then ends the
// method early.
short TreeClassifierBase::pruneTree() {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  if (mvTreeRoot == nullptr) return 0;
  g.leafCount = mvTreeRoot->countLeaves();
  g.nodeCount = mvTreeRoot->countNodes();
  std::vector<std::vector<const QRXDTreeSet*>> sets;
  mvTreeRoot->collectCategoryValues(sets);
  std::vector<int32_t> counts(static_cast<size_t>(mvClassFeature + 1), 0);
  // Each feature's entry is the number of category sets collected for it. Features without
  // collected sets keep 0.
  for (size_t f = 0; f < sets.size() && f < counts.size(); ++f) counts[f] = static_cast<int32_t>(sets[f].size());
  if (!(g.pruningFactor > 0)) return 0;
  switch (g.pruningCostMode) {
    case 0:
      mvTreeRoot->subtreeCostOrLeaf(counts.data());
      break;
    case 1:
      mvTreeRoot->pruneWithLeafOption(counts.data());
      mvTreeRoot->applyPruneMarks();
      break;
    // Mode 2 makes two passes, each under its own global mode: the first runs as mode 0, the
    // second as mode 3. The mode stays at 3 afterwards, for which this switch has no pass of its
    // own.
    case 2:
      g.pruningCostMode = 0;
      mvTreeRoot->subtreeCostOrLeaf(counts.data());
      g.pruningCostMode = 3;
      mvTreeRoot->pruneChildrenOnly(counts.data());
      mvTreeRoot->applyPruneMarks();
      break;
    default:
      break;
  }
  return 0;
}

// Pruning depends on the pruning flag, the marks on the pruning factor, so a tree can be marked
// without being pruned. The marks come second so that they are set on the tree pruning has left.
short TreeClassifierBase::finishBuild() {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  g.buildPhase = QRX_TBP_PRUNING;
  const short status = treebuild::statusPhase(treekernel::phasePrune);
  if (status < 0) return status;
  if (g.pruning) pruneTree();
  if (g.pruningFactor > 0 && mvTreeRoot != nullptr) {
    mvTreeRoot->markSmallNodes();
    mvTreeRoot->markDeepNodes();
    mvTreeRoot->markPureNodes();
  }
  g.buildPhase = QRX_TBP_PRUNED;
  return 0;
}

short TreeClassifierBase::openApplyOutput() {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  if (g.outputCursor == nullptr) return 0;
  // The old list goes before the predicted and confidence fields it points to are deleted and made
  // anew.
  delete g.outputFields;
  g.outputFields = new QRXArray<QRXField*>(nullptr, 4);
  for (int32_t i = 0; g.fieldsToCopy != nullptr && i < g.fieldsToCopy->numberOfElements(); ++i)
    g.outputFields->addAsLast((*g.fieldsToCopy)[i]);
  // The name is the one given for the predicted field, else the name of the class field, else the
  // default.
  std::string name = g.predictedFieldName != nullptr ? g.predictedFieldName : "";
  if (name.empty()) {
    name = g.hasClassField && g.classField != nullptr && g.classField->getName() != nullptr
               ? g.classField->getName()
               : g.defaultPredictedFieldName.c_str();
  }
  delete g.predictedField;
  delete g.confidenceField;
  // A new confidence field is made only for classification with a confidence name. Without this
  // null, the global's destructor would delete the old one a second time.
  g.confidenceField = nullptr;
  if (g.classification) {
    const QRXDTreeHashTable* classes = classDictionary();
    const int32_t width = classes != nullptr ? classes->maxSize() : 1;
    g.predictedField = new QRXCategoricalField(name.c_str(), width > 0 ? width : 1, QRX_FT_CATEGORICAL);
  } else {
    g.predictedField = new QRXNumericField(name.c_str(), 32, QRX_FT_NUMERIC);
  }
  g.outputFields->addAsLast(g.predictedField);
  if (g.classification && g.confidenceFieldName != nullptr) {
    g.confidenceField = new QRXNumericField(g.confidenceFieldName, 10, QRX_FT_CONTINUOUS);
    g.outputFields->addAsLast(g.confidenceField);
    g.confidenceOutput = 1;
  } else if (g.classification) {
    g.confidenceOutput = 0;
  }
  // The cursor is opened only after it has accepted the field list as its record layout.
  short status = g.outputCursor->initRecord(g.outputFields);
  if (status >= 0) status = g.outputCursor->open(0);
  return status;
}

short TreeClassifierBase::testTree(int countFlag) {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  if (mvTreeRoot == nullptr || g.dataInput == nullptr) return -2;
  prepareRunInputs();
  prepareWalk();
  markActiveFields();
  // An input still open from an earlier step is closed first, so that the filter opens it itself.
  if (g.dataInput->getState() != QRX_ST_CLOSED) g.dataInput->close();
  if (g.outputCursor != nullptr) openApplyOutput();
  auto filter = std::make_unique<QRXInStatisticsFilter>(g.dataInput);
  short status = filter->open();
  if (status < 0) return 0;

  status = treebuild::statusPhase(treekernel::phaseTest);
  if (status >= 0) status = createTestResult();
  // The error sums, like the test result, are the run's own.
  g.errorSum = 0.0;
  g.squaredErrorSum = 0.0;
  if (status >= 0 && g.fixedClass) {
    const int32_t index = classIndex(g.fixedClassName.c_str());
    g.fixedClassIndex = index;
    // A fixed class the dictionary does not know switches the option off for the run, so index -1
    // is not used as a class.
    if (index < 0) g.fixedClass = 0;
  }
  const int32_t count = mvClassFeature + 1;
  // Progress is reported about a hundred times: 5000 records give a step of 50. Below 100 records
  // the division yields 0 and the step becomes 1, which also keeps the modulo below from dividing
  // by zero.
  const int32_t step = g.recordCount / 100 > 0 ? g.recordCount / 100 : 1;
  int32_t counted = 0;
  int32_t seen = 0;
  mvWalk.countFlag = countFlag != 0;
  while (status >= 0 && filter->getNextRecord() == 1) {
    // Skipped records count as seen, so progress follows the input and not the usable records. The
    // status is assigned inside the condition, so a negative one leaves the loop and is kept.
    if (++seen % step == 0 && g.recordCount > 0 &&
        (status = treebuild::progress(static_cast<double>(seen) / g.recordCount)) < 0)
      break;
    const short converted = convertRecord(mvValues.data(), count, true, mvValid.data());
    if (converted == -2) {
      status = -2;
      break;
    }
    // A record to skip is neither walked nor counted. If all are skipped, the run ends with the
    // message for no usable record.
    if (converted != 0) continue;
    ++counted;
    // The target sits behind the inputs in the value vector. For classification it is the class
    // index stored as a float; for regression the class is -1 and the value itself is used.
    mvWalk.actualClass = g.classification ? static_cast<int32_t>(mvValues[static_cast<size_t>(mvClassFeature)]) : -1;
    mvWalk.actualValue = g.classification ? 0.0f : mvValues[static_cast<size_t>(mvClassFeature)];
    const short walked = mvTreeRoot->score(mvWalk, nullptr, 0, nullptr);
    // Only a negative status is kept; it ends the loop at its next test.
    if (walked < 0) status = walked;
  }
  if (status >= 0) status = treebuild::progress(1.0);
  if (status >= 0) status = filter->rewind();
  // The fields as the written model describes them: numbers continuous,
  // categories with the texts of their dictionaries in index order.
  for (int32_t i = 0; g.fields != nullptr && i < g.fields->numberOfElements() && i <= mvClassFeature; ++i) {
    QRXField* f = (*g.fields)[i];
    if (f == nullptr) continue;
    const QRX_FieldType type = f->getFieldType();
    if (auto* nf = dynamic_cast<QRXNumericField*>(f)) {
      if (type == QRX_FT_CONTINUOUS || type == QRX_FT_DISCRETE_NUMERIC || type == QRX_FT_NUMERIC)
        nf->forceContinuous();
    } else if (auto* cf = dynamic_cast<QRXCategoricalField*>(f)) {
      const auto* categorical = dynamic_cast<const QRXDTreeCategFtr*>(feature(i));
      if ((type == QRX_FT_CATEGORICAL || type == QRX_FT_BINARY) && categorical != nullptr) {
        const QRXDTreeHashTable* dictionary = categorical->dictionary();
        // The text at position k must belong to dictionary index k. An index without a text still
        // takes a place, so that later texts do not shift.
        QRXArray<char*> texts(nullptr, dictionary->size());
        for (int32_t k = 0; k < dictionary->size(); ++k)
          texts.addAsLast(const_cast<char*>(dictionary->lookup(k) != nullptr ? dictionary->lookup(k) : ""));
        cf->setValueRange(&texts, nullptr, nullptr);
      }
    }
  }
  filter->close();
  filter.reset();
  // The cursor is closed after a failed run too, and a failure to close it replaces the run's own
  // status.
  if (g.outputCursor != nullptr) {
    const short closed = g.outputCursor->close();
    if (closed < 0) return closed;
  }
  if (counted == 0 && status >= 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgNoTestRecord);
  if (status >= 0) status = calculateErrorRate();
  return status;
}

short TreeClassifierBase::createDistributions() {
  if (mvTreeGlobal->withDistributions && mvTreeRoot != nullptr && features() != nullptr)
    mvTreeRoot->createDistributions(*features());
  return 0;
}

// The estimate multiplies the values of all categorical inputs by the node and leaf counts and by
// the classes plus one. With 15 values, 7 nodes, 4 leaves and 2 classes it is 15 * 11 * 3 = 495,
// so a limit of 495 passes and 494 warns.
void TreeClassifierBase::checkRuleSize(int64_t limit) {
  if (mvTreeRoot == nullptr) return;
  int64_t categories = 0;
  for (int32_t i = 0; i < mvClassFeature; ++i) {
    const auto* f = dynamic_cast<const QRXDTreeCategFtr*>(feature(i));
    if (f != nullptr && f->type() == Categorical) categories += f->size();
  }
  const int64_t r = categories * (mvTreeRoot->countNodes() + mvTreeRoot->countLeaves()) * (mvClassCount + 1);
  if (limit < r) {
    const std::string rs = std::to_string(r);
    const std::string ls = std::to_string(limit);
    QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, treekernel::msgRuleSize, rs.c_str(), ls.c_str());
  }
}

// Gains become shares that add up to 1: gains of 3, 1 and 0 give 0.75, 0.25 and 0. If the gains
// cannot be computed or are all zero, the sum is 0, the division is skipped and the shares stay 0.
short TreeClassifierBase::fieldImportance() {
  const int32_t n = mvClassFeature;
  auto* importance = new double[static_cast<size_t>(n) + 1]();
  importance[n] = -1.0;  // end mark
  if (mvTreeRoot != nullptr && mvTreeRoot->computeGains() >= 0) mvTreeRoot->accumulateGains(importance);
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += importance[i];
  for (int32_t i = 0; i < n && sum != 0.0; ++i) importance[i] /= sum;
  // The array is handed over here and not freed by this method.
  setImportance(importance);
  return 0;
}
