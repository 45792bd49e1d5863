// Training of an RBF model: the initial passes, the main loop, the data
// passes and the split passes (see QRXRBFPredictor.h).
#include <cfloat>
#include <cmath>

#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXRBFDataPrep.h"
#include "QRXRBFModel.h"
#include "QRXRBFPredictor.h"
#include "QRXRBFRegion.h"
#include "QRXRBFTexts.h"
#include "QRXSampleFilter.h"
#include "QRXString.h"

using namespace qrxrbf;

namespace {

QRXString decimal(int64_t v) { return QRXString::fromInt(static_cast<int32_t>(v)); }

void traceRBF(const QRXRBFModel& model, int32_t number, const char* a1) {
  // The model's threshold decides whether training's own trace lines go out.
  if (model.getTraceThreshold() < 0) return;
  QRXMsg::trace(QRX_KERNEL, 1, number, a1);
}

}  // namespace

// --- predictor ----------------------------------------------------------------------------

QRXRBFPredictor::QRXRBFPredictor(QRXRBFModel* model, int32_t maxCenters) : QRXRBFPredictor(model) {
  // The list only points to regions that hang in the tree. It can outgrow maxCenters, because a
  // split pass adds two centers per split leaf and the limit is tested between passes; the doubled
  // size leaves room for that.
  mvCenters = new QRXArray<QRXRBFRegion*>(nullptr, maxCenters > 0 ? 2 * maxCenters : 2);
  mvRoot = QRXRegionTreeNode::make(1, new QRXRBFRegion(1, 0, model));
  mvRootRegion = mvRoot->getRegion();
  mvCenters->addAsLast(mvRootRegion);
  mvRegionCounter = 1;
  mvConstantRegions = 0;
  mvFirstSplit = 1;
}

// The last center moves into the gap, so the order changes: with five centers, dropping index 1
// puts center 4 there and leaves four. A region's center index must match its position in the
// list, so the moved region is told its new one. A region already dropped has -1 and is left
// alone.
void QRXRBFPredictor::dropCenter(QRXRBFRegion* region) {
  const int32_t at = region->getCenterIndex();
  if (at < 0 || at >= mvCenters->size()) return;
  const int32_t last = mvCenters->size() - 1;
  QRXRBFRegion* moved = (*mvCenters)[last];
  if (at != last) {
    mvCenters->replaceAtPosition(at, moved);
    moved->setCenterIndex(at);
  }
  mvCenters->removeAtPosition(last);
  region->setCenterIndex(-1);
}

void QRXRBFPredictor::prepareRegions() {
  for (QRXRegionTreeNode* n = mvRoot; n != nullptr; n = n->next(QRXRegionTreeNode::kPreorder)) {
    n->getRegion()->prepareForScoring();
  }
}

void QRXRBFPredictor::resetErrorStats() {
  for (QRXRegionTreeNode* n = mvRoot; n != nullptr; n = n->next(QRXRegionTreeNode::kPreorder)) {
    if (QRXRBFErrorStats* e = n->getRegion()->getErrors()) e->reset();
  }
}

// Measures the test error as a percentage of four standard deviations of the target. A mean
// squared error of 4 with variance 16 gives sqrt(0.25) * 25 = 12.5, which is compared with the
// goal and stored in the model as 0.125. Without test records, or without variance, the goal
// counts as not reached.
int QRXRBFPredictor::errorGoalReached() const {
  const QRXRBFErrorStats* e = mvRootRegion->getErrors();
  const double variance = mvRootRegion->getTargetVariance();
  if (e == nullptr || e->getTestCount() <= 0 || !(variance > 0)) return 0;
  const double q = std::sqrt(e->getTestSquaresSum() / static_cast<double>(e->getTestCount()) / variance) * 25;
  mvModel->setRelativeError(q * 0.01);
  return q <= mvModel->getErrorGoal() ? 1 : 0;
}

void QRXRBFPredictor::reportRegionQuality() const {
  const double variance = mvRootRegion->getTargetVariance();
  for (QRXRegionTreeNode* n = mvRoot->first(QRXRegionTreeNode::kPostorder); n != nullptr;
       n = n->next(QRXRegionTreeNode::kPostorder)) {
    if (n->isLeaf() && n != mvRoot) n->getRegion()->reportQuality(variance);
  }
  mvRootRegion->reportQuality(variance);
  const QRXRBFErrorStats* e = mvRootRegion->getErrors();
  double relative = 0;
  if (e != nullptr && e->getTestCount() > 0 && variance > 0) {
    relative = std::sqrt(e->getTestSquaresSum() / static_cast<double>(e->getTestCount())) * 100 / (4 * std::sqrt(variance));
  }
  QRXMsg::updateStatusMessage(kStatusRelativeError,
                              QRXString::fromRealNLSDecimal(relative, QRXString::getDefaultLocale(), 3).c_str());
}

// Visits the open leaves in postorder and prunes, closes or splits them by what the preceding
// dataPass gathered. The pass number a is at most 0 in the initial passes, which have no test
// records to judge by and split without asking maySplit, and positive in the main loop. Only a
// root that is too small stays open.
short QRXRBFPredictor::splitPass(int32_t a, int& nothingSplit) {
  nothingSplit = 1;
  const QRXRBFModel& m = *mvModel;
  const int32_t minSize = m.getMinRegionSize();
  const int32_t p = m.getTestShareP();
  const int32_t q = m.getTestShareQ();
  // The share of test records a region needs; no rule without a positive P.
  const double share = p > 0 && q >= 0 ? static_cast<double>(q) / (5.0 * p) : -1.0;
  QRXRegionTreeNode* node = mvRoot->first(QRXRegionTreeNode::kPostorder);
  while (node != nullptr) {
    QRXRegionTreeNode* following = node->next(QRXRegionTreeNode::kPostorder);
    QRXRBFRegion* region = node->getRegion();
    if (!node->isLeaf() || !region->isOpen() || region->getErrors() == nullptr) {
      node = following;
      continue;
    }
    const int64_t n = region->getErrors()->getTrainCount();
    // With P and Q both 1 the share is 0.2, so 100 training records call for at least 20 test
    // records.
    const int64_t tests = region->getErrors()->getTestCount();
    const int tooFew = minSize > n;
    // A region without training records has no share of test records.
    const int tooFewTests =
        a > 0 && (tests == 0 || (share >= 0 && (n <= 0 || share > static_cast<double>(tests) / static_cast<double>(n))));
    // A leaf that is too small takes its sibling with it, and the parent becomes a leaf again. The
    // parent was closed when it was split but kept its place among the centers, so it takes over
    // the records of both halves and is not split again.
    if ((tooFew || tooFewTests) && node != mvRoot) {
      if (tooFew) {
        QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgTooFewRecords, decimal(region->getID()).c_str(),
                          decimal(n).c_str());
      }
      if (tooFewTests) {
        QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgTooFewTestRecords, decimal(region->getID()).c_str());
      }
      QRXRegionTreeNode* parent = node->getParent();
      // Pruning here would undo the very first split and leave the root alone, so training ends
      // with an error instead.
      if (parent == mvRoot) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgParentIsRoot);
      for (int32_t position = 0; position < 2; ++position) {
        QRXRegionTreeNode* child = parent->getChild(position);
        if (child == nullptr) continue;
        for (QRXRegionTreeNode* c = child->first(QRXRegionTreeNode::kPostorder); c != nullptr;) {
          QRXRegionTreeNode* nextInChild = c == child ? nullptr : c->next(QRXRegionTreeNode::kPostorder);
          // mvCenters has to lose its pointer before the node is deleted, or it would refer to a
          // region no longer in the tree. Constant regions have left the list already and carry
          // -1.
          if (c->getRegion()->getCenterIndex() >= 0) dropCenter(c->getRegion());
          c = nextInChild;
        }
        delete child;  // clears the parent's slot
      }
      // The node in following may be part of what was just deleted, so the walk goes on from the
      // parent.
      node = parent->next(QRXRegionTreeNode::kPostorder);
      continue;
    }
    if (tooFew || tooFewTests) {
      // A root too small stays as it is.
      node = following;
      continue;
    }

    region->computeShape();
    // At the first split the root is the only node, so its shape was computed just above. Its
    // variance and units become the scale for later steps and must be positive; the negated
    // comparisons also catch NaN.
    if (mvFirstSplit) {
      if (!(mvRootRegion->getTargetVariance() > 0)) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgRootVariance);
      const QRXArray<double>& units = mvRootRegion->getDistanceUnits();
      for (int32_t d = 0; d < units.size(); ++d) {
        if (!(units[d] > 0)) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgRootUnit);
      }
      mvFirstSplit = 0;
    }
    // With a single target value there is nothing to fit. The weight becomes the mean target of
    // the leaf's records, and leaving the list of centers keeps fitWeights from overwriting it;
    // fitWeights also skips the records that land here.
    if (region->getTargetVariance() == 0) {
      const QRXRBFRegionStats* s = region->getStats();
      const double count = s != nullptr ? s->getTargetCount() : 0;
      region->setConstant(1);
      region->setWeight(count > 0 ? s->getTargetSum() / count : 0.0);
      mvConstantRegions = 1;
      dropCenter(region);
      QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgConstantRegion, decimal(region->getID()).c_str());
      region->setOpen(0);
    } else if (minSize >= 0 && n < 2 * static_cast<int64_t>(minSize)) {
      // Two children of the minimum size need twice as many records: with a minimum of 5, a leaf
      // of 9 is closed and one of 10 may still be split.
      QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgTooFewRecords, decimal(region->getID()).c_str(),
                        decimal(n).c_str());
      region->setOpen(0);
    } else if (a < 1 || region->maySplit(mvRootRegion->getTargetVariance())) {
      // From a = 0 on, each child is told its side, 1 or 2, and the region's units must be
      // positive. Earlier passes make the children without a side and skip the check.
      if (a >= 0) {
        const QRXArray<double>& units = region->getDistanceUnits();
        for (int32_t d = 0; d < units.size(); ++d) {
          if (!(units[d] > 0)) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgRootUnit);
        }
      }
      for (int side = 1; side <= 2; ++side) {
        const int32_t id = nextRegionID();
        const int32_t centerIndex = mvCenters->size();
        QRXRegionTreeNode* child = QRXRegionTreeNode::make(
            id, a < 0 ? new QRXRBFRegion(*region, id, centerIndex, mvModel)
                      : new QRXRBFRegion(*region, side, id, centerIndex, mvModel));
        node->addChild(side - 1, child);
        mvCenters->addAsLast(child->getRegion());
      }
      nothingSplit = 0;
      region->setOpen(0);
    } else {
      region->setOpen(0);
    }
    node = following;
  }
  QRXMsg::updateStatusMessage(kStatusCenters, decimal(mvCenters->size()).c_str());
  return 0;
}

// --- engine -------------------------------------------------------------------------------

int QRXRBFEngine::getTargetValue(const QRXField* field, double& value) const {
  // A return of 0 means that the record has no usable target; the callers then skip it and do not
  // use value.
  if (field == nullptr) return 0;
  const QRX_FieldType type = field->getFieldType();
  if (type != QRX_FT_CATEGORICAL && type != QRX_FT_BINARY) {
    return mvModel->getNumericValue(dynamic_cast<const QRXNumericField*>(field), value);
  }
  if (!field->isValidValue()) return 0;
  const int32_t k = field->getIndexValue();
  if (k < 0) return 0;
  // A categorical target becomes 1 or 0. With a predicted category count of 1, index 0 gives 1 and
  // index 2 gives 0, which agrees with the target range 0 to 1 set in initTraining.
  value = k < mvModel->getPredictedCategoryCount() ? 1.0 : 0.0;
  return 1;
}

short QRXRBFEngine::rewindInput() {
  QRXDataInput* input = mvModel->getDataInput();
  const short status = input != nullptr ? input->rewind() : static_cast<short>(QRX_SEV_ERROR);
  if (status < 0) QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgRewind, QRXString::fromInt(status).c_str());
  return status;
}

short QRXRBFEngine::initTraining() {
  QRXRBFModel& m = *mvModel;
  m.setPhase(kPhaseInitial);
  m.setPass(0);
  m.resetProgress();
  if (QRXNumericField* target = m.getPredictedNumericField()) {
    int64_t count = 0;
    double mean = 0, variance = 0, lowest = 0, highest = 0;
    if (target->numericStats(count, mean, variance, lowest, highest)) {
      m.setTargetRange(lowest, highest);
      // The centers' weights fit what the target's mean leaves.
      m.setMeanPredictedValue(mean);
    }
  } else {
    m.setTargetRange(0, 1);
  }

  delete mvPredictor;
  mvPredictor = new QRXRBFPredictor(mvModel, m.getMaxCenters());
  if (m.wantsQuantiles()) {
    mvPredictor->setQuantilePercentages(m.getGivenQuantiles());
    mvPredictor->setGivenPercentages(m.getGivenQuantiles());
    mvPredictor->parseQuantileSpec();
  }

  m.setPass(1);
  const int32_t first = m.getFirstPass();
  // With a first pass of 2 the loop runs once, for i = 0; with 4 it runs for -2, -1 and 0, traced
  // as passes 1, 2 and 3. Below 2 it does not run, and the check on the number of centers ends
  // training.
  for (int32_t i = 2 - first; i <= 0; ++i) {
    traceRBF(m, kMsgPass, decimal(i + first - 1).c_str());
    short status = dataPass(i);
    if (status < 0) return status;
    // From the second pass on, records come through the sample filter, which is what gives the
    // getAll calls in train their effect.
    if (i == 2 - first && m.getSampleInput() != nullptr) m.setDataInput(m.getSampleInput());
    int nothingSplit = 1;
    status = mvPredictor->splitPass(i, nothingSplit);
    if (status < 0) return status;
  }
  if (mvPredictor->getCenters().size() <= 1) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgTooFewCenters);
  m.setDefaultDistanceUnits(&mvPredictor->getRootRegion()->getDistanceUnits());
  return 0;
}

short QRXRBFEngine::train() {
  QRXRBFModel& m = *mvModel;
  if (mvPredictor == nullptr) return QRX_SEV_ERROR;
  m.setPhase(kPhaseMain);
  if (m.wantsQuantiles()) mvPredictedValues.clear();
  QRXInSampleFilter* sample = m.getSampleInput();
  auto getAll = [sample](int flag) {
    if (sample != nullptr) sample->getAll(flag);
  };
  const int32_t first = m.getFirstPass();
  // With last pass 12 and first pass 2, b is 11, and i runs through 1, 3, 5, 7, 9 and 11 at most,
  // where 12 >= 11 stops it. It grows by 2 because a round reads the data twice, to fit the
  // weights and to predict.
  const int32_t b = m.getMaxPass() - first + 1;
  const double variance = mvPredictor->getRootRegion()->getTargetVariance();
  short status = 0;
  int32_t i = 1;
  for (;;) {
    status = fitWeights();
    if (status < 0) return status;
    m.setPass(m.getPass() + 1);
    QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgPass, decimal(i + first).c_str());
    traceRBF(m, kMsgPass, decimal(i + first).c_str());

    // Weights are fitted on training records alone, but the errors need the test records too. The
    // filter is switched back before the status is tested, so a failed pass does not leave it
    // open.
    getAll(1);
    status = dataPass(i + 1);
    m.setPass(m.getPass() + 1);
    getAll(0);
    if (status < 0) return status;

    // The stop rules come before splitPass, so that training does not end with new centers whose
    // weights were never fitted.
    int stop = 0;
    if (i + 1 >= b) {
      QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgStopPasses, decimal(i + 1).c_str());
      stop = 1;
    }
    if (m.getMaxCenters() >= 0 && mvPredictor->getCenters().size() >= m.getMaxCenters()) {
      QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgStopCenters, decimal(mvPredictor->getCenters().size()).c_str());
      stop = 1;
    }
    if (mvPredictor->errorGoalReached()) {
      QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgStopGoal);
      stop = 1;
    }
    if (mvPredictor->getRootRegion()->isOverfitted(16 * variance)) {
      QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgStopOverfit);
      stop = 1;
    }
    mvPredictor->reportRegionQuality();
    if (stop) break;

    int nothingSplit = 1;
    status = mvPredictor->splitPass(i + 1, nothingSplit);
    if (status < 0) return status;
    if (!nothingSplit) {
      i += 2;
      if (i > b) break;
      continue;
    }
    // Even without a split, splitPass may have pruned leaves or made regions constant, so a last
    // fit and a last pass bring weights and errors up to date.
    getAll(0);
    status = fitWeights();
    if (status < 0) return status;
    getAll(1);
    status = dataPass(i + 3);
    getAll(0);
    break;
  }
  if (!m.wantsQuantiles()) return status;
  getAll(1);
  const short tested = testPass();
  getAll(0);
  return tested;
}

short QRXRBFEngine::dataPass(int32_t a) {
  QRXRBFModel& m = *mvModel;
  const int predicting = a > 0;
  if (a != 2 - m.getFirstPass()) {
    const short status = rewindInput();
    if (status < 0) return status;
  }
  if (predicting) {
    if (m.wantsQuantiles()) mvPredictedValues.clear();
    mvPredictor->resetErrorStats();
    mvPredictor->prepareRegions();
  }
  m.setStatusMessage(predicting ? kStatusPassPredicting : kStatusPass);
  QRXMsg::updateStatusMessage(predicting ? kStatusPassPredicting : kStatusPass);
  m.countTotalRecords();
  m.resetProgress();
  m.setPass(m.getPass() + 1);
  m.reportStatus();

  QRXRBFRegion* root = mvPredictor->getRootRegion();
  const double mean = m.getMeanPredictedValue();
  QRXRBFRecordReader reader(mvModel);
  QRXInSampleFilter* sample = m.getSampleInput();
  // Only the filter can tell test records apart; with another input every record counts as a
  // training record.
  const int sampled = sample != nullptr && m.getDataInput() == sample;
  while (reader.next()) {
    m.reportProgress();
    double y = 0;
    if (!getTargetValue(m.getPredictedField(), y)) continue;
    m.markMissingInputs();
    QRXRBFRegion* leaf = mvPredictor->getRoot()->findLeaf();
    int training = 1;
    if (predicting) {
      training = sampled ? sample->recordIsInSample() : 1;
      int made = 0;
      double smallest = 0;
      const double p = mvPredictor->predict(made, smallest);
      // Both p and the target are taken less the mean. With mean 30, y = 34 and p = 3 the error is
      // 3 - 4 = -1, and the value kept for the quantiles is 33.
      if (made) {
        leaf->getErrors()->add(p, y - mean, training);
        if (leaf != root) root->getErrors()->add(p, y - mean, training);
        if (training) {
          root->getErrors()->errorHistogram().update(p - (y - mean), 1, 1);
          if (leaf != root) leaf->getErrors()->errorHistogram().update(p - (y - mean), 1, 1);
          if (m.wantsQuantiles()) mvPredictedValues.push_back(p + mean);
        }
      }
    } else {
      leaf->getErrors()->countTraining();
    }
    // Closed leaves are not split again and need no more statistics. Test records stay out, so
    // that they do not shape the regions whose errors they measure.
    if (leaf->isOpen() && training) {
      leaf->getStats()->addTargetValue(y);
      leaf->getStats()->addInputsWithTarget(y);
      leaf->getStats()->addSupplementary();
    }
  }
  const int end = m.checkInput(m.getDataInput());
  return end == 1 ? 0 : static_cast<short>(end);
}
