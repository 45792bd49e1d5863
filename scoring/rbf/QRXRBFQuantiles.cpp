// Quantile regions of an RBF model, the test and application passes over a
// finished model, and the tree as the regions of a prediction result.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "QRXDPredictionResult.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXRBFDataPrep.h"
#include "QRXRBFModel.h"
#include "QRXRBFPredictor.h"
#include "QRXRBFRegion.h"
#include "QRXRBFStatistics.h"
#include "QRXRBFTexts.h"
#include "QRXSampleFilter.h"
#include "QRXSortFilter.h"
#include "QRXString.h"

using namespace qrxrbf;

// --- quantiles ----------------------------------------------------------------------------

void QRXRBFPredictor::parseQuantileSpec() {
  if (!mvModel->wantsQuantiles() || mvModel->getQuantileSpec().length() == 0) return;
  std::string text = mvModel->getQuantileSpec().c_str();
  std::replace(text.begin(), text.end(), ';', ' ');
  mvQuantilePercentages.clear();
  const QRXString spaced(text.c_str());
  QRXString::WordIterator words(spaced);
  while (words.hasNext()) {
    const QRXString word = words.next();
    int ok = 0;
    const double v = word.asRealC(ok);
    if (ok) mvQuantilePercentages.push_back(v);
  }
}

short QRXRBFPredictor::createQuantileRegions(std::vector<double>* predictedValues) {
  if (mvModel->getMode() == QRXRBFModel::kBuild && predictedValues != nullptr) {
    std::vector<double>& values = *predictedValues;
    std::sort(values.begin(), values.end());
    mvQuantileBoundaries.clear();
    const int32_t n = static_cast<int32_t>(values.size());
    for (double p : mvQuantilePercentages) {
      mvQuantileBoundaries.push_back(n > 0 ? values[static_cast<size_t>(QRXSortFilter::getQuantIndex(n, p))] : 0.0);
    }
  }
  for (QRXRBFRegion* r : mvQuantileRegions) delete r;
  mvQuantileRegions.clear();
  for (size_t i = 0; i <= mvQuantileBoundaries.size(); ++i) {
    mvQuantileRegions.push_back(new QRXRBFRegion(nextRegionID(), -1, mvModel));
  }
  return 0;
}

QRXRBFRegion* QRXRBFPredictor::findQuantileRegion(double value, int32_t& index) const {
  const int32_t m = static_cast<int32_t>(mvQuantileBoundaries.size());
  index = m;
  for (int32_t i = 0; i < m; ++i) {
    if (value <= mvQuantileBoundaries[static_cast<size_t>(i)]) {
      index = i;
      break;
    }
  }
  if (mvModel->getMode() == QRXRBFModel::kApplication || mvQuantileRegions.empty()) return nullptr;
  const size_t at = static_cast<size_t>(index) < mvQuantileRegions.size() ? static_cast<size_t>(index)
                                                                          : mvQuantileRegions.size() - 1;
  return mvQuantileRegions[at];
}

void QRXRBFPredictor::removeEmptyQuantileRegions() {
  for (size_t i = 0; i < mvQuantileRegions.size();) {
    const QRXRBFErrorStats* e = mvQuantileRegions[i]->getErrors();
    if (e != nullptr && e->getTrainCount() > 0 && e->getTestCount() > 0) {
      ++i;
      continue;
    }
    delete mvQuantileRegions[i];
    mvQuantileRegions.erase(mvQuantileRegions.begin() + static_cast<std::ptrdiff_t>(i));
    // Its own boundary and percentage go with it; the last region takes the
    // one before it.
    if (!mvQuantileBoundaries.empty()) {
      const size_t at = i < mvQuantileBoundaries.size() ? i : mvQuantileBoundaries.size() - 1;
      mvQuantileBoundaries.erase(mvQuantileBoundaries.begin() + static_cast<std::ptrdiff_t>(at));
      if (at < mvQuantilePercentages.size()) {
        mvQuantilePercentages.erase(mvQuantilePercentages.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
  }
}

short QRXRBFPredictor::saveRegions(QRXDPredictionResult* result) const {
  const double variance = mvRootRegion->getTargetVariance();
  for (QRXRegionTreeNode* n = mvRoot->first(QRXRegionTreeNode::kPostorder); n != nullptr;
       n = n->next(QRXRegionTreeNode::kPostorder)) {
    const int32_t parent = n->getParent() != nullptr ? n->getParent()->getRegion()->getID() : -1;
    const short status = n->getRegion()->toResultRegion(result, n->isLeaf() ? 1 : 0, parent, variance);
    if (status < 0) return status;
  }
  const size_t m = mvQuantilePercentages.size();
  for (size_t i = 0; i < mvQuantileRegions.size(); ++i) {
    const double lower = i == 0 || i - 1 >= m ? 0.0 : mvQuantilePercentages[i - 1];
    const double upper = i >= m ? 100.0 : mvQuantilePercentages[i];
    const short status = mvQuantileRegions[i]->toResultRegion(result, -4, -1, variance, lower, upper);
    if (status < 0) return status;
  }
  return 0;
}

// --- passes over a finished model ---------------------------------------------------------

namespace {

int isNumericType(const QRXField* f) {
  const QRX_FieldType t = f->getFieldType();
  return t == QRX_FT_CONTINUOUS || t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC;
}

}  // namespace

void QRXRBFEngine::traceCorrelation(const Pearson& s) {
  mvCorrelation = qrxPearsonCorrelation(s.n, s.x, s.x2, s.y, s.y2, s.xy);
  const QRXString text = QRXString::fromRealNLSDecimal(mvCorrelation, QRXString::getDefaultLocale(), 3);
  if (mvModel->getTraceThreshold() >= 0) QRXMsg::trace(QRX_KERNEL, 1, kMsgCorrelation, text.c_str());
}

short QRXRBFEngine::testPass() {
  QRXRBFModel& m = *mvModel;
  if (mvPredictor == nullptr) return QRX_SEV_ERROR;
  m.setPhase(kPhaseTest);
  m.setPass(1);
  m.resetProgress();
  m.reportStatus();
  if (m.getMode() == QRXRBFModel::kBuild && m.getSampleInput() != nullptr) m.setDataInput(m.getSampleInput());
  const short rewound = rewindInput();
  if (rewound < 0) return rewound;
  if (m.wantsQuantiles()) mvPredictor->createQuantileRegions(&mvPredictedValues);
  mvPredictor->prepareRegions();

  const double mean = m.getMeanPredictedValue();
  QRXInSampleFilter* sample = m.getSampleInput();
  const int sampled = sample != nullptr && m.getDataInput() == sample;
  const QRXField* target = m.getPredictedField();
  const int numeric = target != nullptr && isNumericType(target);
  Pearson sums;
  QRXRBFRecordReader reader(mvModel);
  while (reader.next()) {
    m.reportProgress();
    int made = 0;
    double smallest = 0;
    const double p = mvPredictor->predict(made, smallest);
    if (!made) continue;
    int32_t index = 0;
    QRXRBFRegion* q = m.wantsQuantiles() ? mvPredictor->findQuantileRegion(p + mean, index) : nullptr;
    const int training = sampled ? sample->recordIsInSample() : 1;
    double y = 0;
    if (!getTargetValue(target, y)) continue;
    if (q != nullptr) {
      q->getErrors()->add(p, y - mean, training);
      if (training) {
        q->getStats()->addTargetValue(y);
        q->getErrors()->errorHistogram().update(p - (y - mean), 1, 1);
        q->getStats()->addInputs();
        q->getStats()->addSupplementary();
        continue;
      }
    } else if (training) {
      continue;
    }
    if (numeric) sums.add(y, p + mean);
  }
  const int end = m.checkInput(m.getDataInput());
  if (end != 1) return static_cast<short>(end);
  if (m.getMode() == QRXRBFModel::kBuild && m.wantsQuantiles()) mvPredictor->removeEmptyQuantileRegions();
  if (numeric) traceCorrelation(sums);
  return 0;
}

short QRXRBFEngine::applyPass() {
  QRXRBFModel& m = *mvModel;
  if (mvPredictor == nullptr) return QRX_SEV_ERROR;
  const int testing = m.getMode() == QRXRBFModel::kTest;
  m.setPhase(testing ? kPhaseApplyTest : kPhaseApply);
  m.setPass(1);
  m.resetProgress();
  m.reportStatus();
  mvPredictor->prepareRegions();

  const double mean = m.getMeanPredictedValue();
  QRXRBFRegion* root = mvPredictor->getRootRegion();
  const QRXField* target = m.getPredictedField();
  const int numeric = target != nullptr && isNumericType(target);
  Pearson sums;
  int64_t records = 0;
  QRXRBFRecordReader reader(mvModel);
  while (reader.next()) {
    ++records;
    m.reportProgress();
    int made = 0;
    double smallest = 0;
    const double p = mvPredictor->predict(made, smallest);
    if (!made) continue;
    QRXRBFRegion* leaf = mvPredictor->getRoot()->findLeaf();
    double y = 0;
    const int hasTarget = testing && getTargetValue(target, y);
    if (hasTarget && leaf->getErrors() != nullptr) {
      const double e = p - (y - mean);
      leaf->getErrors()->errorHistogram().update(e, 1, 1);
      leaf->getStats()->addTargetValue(y);
      leaf->getErrors()->add(p, y - mean, 0);
      if (leaf != root) {
        root->getErrors()->add(p, y - mean, 0);
        root->getErrors()->errorHistogram().update(e, 1, 1);
      }
      if (numeric) sums.add(y, p + mean);
    }
    if (m.wantsQuantiles()) {
      int32_t index = 0;
      QRXRBFRegion* q = mvPredictor->findQuantileRegion(p + mean, index);
      if (hasTarget && q != nullptr) {
        q->getErrors()->add(p, y - mean, 0);
        q->getErrors()->errorHistogram().update(p - (y - mean), 1, 1);
        q->getStats()->addTargetValue(y);
      }
    }
  }
  const int end = m.checkInput(m.getDataInput());
  if (end != 1) return static_cast<short>(end);
  if (records == 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgNoRecords);
  if (testing && numeric) traceCorrelation(sums);
  return 0;
}
