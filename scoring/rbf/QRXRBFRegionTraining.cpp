// What a region does while it is trained: its statistics, its shape, its
// quality figures and its conversion into a result region.
#include <cmath>
#include <memory>

#include "QRXDPredictionResult.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXRBFModel.h"
#include "QRXRBFRegion.h"
#include "QRXRBFTexts.h"
#include "QRXString.h"

using namespace qrxrbf;

namespace {

QRXString real3(double v) { return QRXString::fromRealNLSDecimal(v, QRXString::getDefaultLocale(), 3); }

// sqrt(sum / count), 0 without records.
double rootMean(double sum, double count) { return count > 0 && sum > 0 ? std::sqrt(sum / count) : 0.0; }

QRXArray<double>* newFilled(int32_t n) {
  QRXArray<double>* a = new QRXArray<double>(0.0, n);
  for (int32_t i = 0; i < n; ++i) a->addAsLast(0.0);
  return a;
}

}  // namespace

// Without a model, or in application mode, both pointers stay null; the training methods test for
// that before they read any figures.
void QRXRBFRegion::createStatistics() {
  if (mvModel == nullptr || mvModel->getMode() == QRXRBFModel::kApplication) return;
  mvStats.reset(new QRXRBFRegionStats(mvModel));
  mvErrors.reset(new QRXRBFErrorStats(mvModel));
}

QRXRBFRegion::QRXRBFRegion(const QRXRBFRegion& parent, int side, int32_t id, int32_t centerIndex, QRXRBFModel* model)
    : QRXRBFRegion(Bare(), id, centerIndex, model) {
  const int32_t n = model->getNbDimensions();
  mvDirection = newFilled(n);
  mvCenter = newFilled(n);
  mvDistanceUnits = newFilled(n);
  // Uses the target variance that computeShape or setTargetVariance left in the parent. The
  // child's own stays 0 until one of them runs on it.
  const double s = std::sqrt(parent.getTargetVariance());
  const double sign = side == 1 ? 1.0 : -1.0;
  for (int32_t d = 0; d < n; ++d) {
    // Covariance over the target's standard deviation is in the field's own scale. With direction
    // 2 and target variance 4 the shift is 0.6 * 2 / 2 = 0.6, so a parent center of 5 gives 5.6 on
    // side 1 and 4.4 on side 2. A target variance of 0 leaves both children on the parent's
    // center.
    const double shift = s > 0 ? 0.6 * parent.getDirection()[d] / s : 0.0;
    (*mvCenter)[d] = parent.getCenter()[d] + sign * shift;
    (*mvDistanceUnits)[d] = parent.getDistanceUnits()[d];
  }
  createStatistics();
}

QRXRBFRegion::QRXRBFRegion(const QRXRBFRegion& parent, int32_t id, int32_t centerIndex, QRXRBFModel* model)
    : QRXRBFRegion(Bare(), id, centerIndex, model) {
  const int32_t a = parent.getDirection().size();
  const int32_t b = parent.getCenter().size();
  const int32_t c = parent.getDistanceUnits().size();
  if (a != b || b != c) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgVectorLengths, QRXString::fromInt(a).c_str(),
                      QRXString::fromInt(b).c_str(), QRXString::fromInt(c).c_str());
  }
  // Only the vectors are taken over: weight, constant flag and target variance start at their
  // defaults, and the statistics start anew.
  mvDirection = new QRXArray<double>(parent.getDirection());
  mvCenter = new QRXArray<double>(parent.getCenter());
  mvDistanceUnits = new QRXArray<double>(parent.getDistanceUnits());
  createStatistics();
}

// Goes through the dimensions in the model's order: continuous fields first, then discrete numeric
// ones, then a block of dimensions for each categorical field. Does nothing when no statistics
// were made.
void QRXRBFRegion::computeShape() {
  if (!mvStats) return;
  const QRXRBFRegionStats& s = *mvStats;
  const QRXRBFModel& m = *mvModel;
  QRXArray<double>& center = *mvCenter;
  QRXArray<double>& unit = *mvDistanceUnits;
  QRXArray<double>& direction = *mvDirection;
  const int32_t nc = m.getNbContinuous();
  for (int32_t i = 0; i < nc; ++i) {
    // A field without values in this region keeps its center and unit, and a direction of 0 takes
    // it out of the decision in side.
    if (s.getFieldCount(i) <= 0) {
      direction[i] = 0;
      continue;
    }
    center[i] = s.getFieldMean(i);
    const double v = s.getFieldVariance(i);
    // A variance of 0, as when all values are equal, must not become the unit, because distance
    // divides by it; the earlier unit stays.
    if (v > 0) unit[i] = v;
    direction[i] = s.covariance(i);
  }
  for (int32_t j = 0; j < m.getNbDiscreteNumeric(); ++j) {
    const int32_t d = nc + j;
    if (s.getDiscreteCount(j) <= 0) {
      direction[d] = 0;
      continue;
    }
    center[d] = s.getDiscreteMean(j);
    const double v = s.getDiscreteVariance(j);
    if (v > 0) unit[d] = v;
    direction[d] = s.covariance(d);
  }
  for (int32_t f = 0; f < m.getNbCategorical(); ++f) {
    if (s.getCategoryCount(f) < 1) continue;
    for (int32_t k = 0; k < m.getNbCategories(f); ++k) {
      const int32_t d = m.getFirstDimension(f) + k;
      // The center of a category is its share, in line with the coding in side and distance, where
      // an observed category counts as 1.
      center[d] = s.categoryShare(f, k);
      const double v = s.categoryVariance(f, k);
      if (v > 0) unit[d] = v;
      direction[d] = s.covariance(d);
    }
  }
  // Children made from this region scale their shift by this value.
  mvTargetVariance = s.getTargetVariance();
}

void QRXRBFRegion::reportQuality(double rootVariance) const {
  if (!mvErrors) return;
  const QRXRBFErrorStats& e = *mvErrors;
  if (e.getTestCount() <= 0 || e.getTrainCount() <= 0) return;
  const double trainRmse = rootMean(e.getTrainSquaresSum(), static_cast<double>(e.getTrainCount()));
  const double testRmse = rootMean(e.getTestSquaresSum(), static_cast<double>(e.getTestCount()));
  // Four standard deviations of the root's target stand for 100 percent. With a root variance of 4
  // the scale is 8, and an error of 1 is reported as 12.5. Without a positive variance the
  // relative figures are 0.
  const double scale = rootVariance > 0 ? 4 * std::sqrt(rootVariance) : 0.0;
  const double trainRelative = scale > 0 ? trainRmse * 100 / scale : 0.0;
  const double testRelative = scale > 0 ? testRmse * 100 / scale : 0.0;
  const QRXString trainCount = QRXString::fromInt(static_cast<int32_t>(e.getTrainCount()));
  const QRXString testCount = QRXString::fromInt(static_cast<int32_t>(e.getTestCount()));
  // The region with ID 1 is reported as the root, with its absolute errors next to the relative
  // ones; the others get their ID and the relative ones only.
  if (mvID == 1) {
    QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgRootQuality, trainCount.c_str(), real3(trainRmse).c_str(),
                      real3(trainRelative).c_str(), testCount.c_str(), real3(testRmse).c_str(),
                      real3(testRelative).c_str());
  } else {
    QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgRegionQuality, QRXString::fromInt(mvID).c_str(),
                      trainCount.c_str(), real3(trainRelative).c_str(), testCount.c_str(),
                      real3(testRelative).c_str());
  }
}

int QRXRBFRegion::isOverfitted(double x) const {
  if (!mvErrors) return 0;
  const QRXRBFErrorStats& e = *mvErrors;
  // With the root variance as x, both figures are the relative error of reportQuality as a
  // fraction, so the limit of 0.1 means ten percentage points. For x = 4, a training error of 1
  // gives 0.125 and a test error of 2 gives 0.25; the gap of 0.125 counts as overfitted.
  const double testDivisor = static_cast<double>(e.getTestCount()) * x;
  const double trainDivisor = static_cast<double>(e.getTrainCount()) * x;
  // A zero divisor gives 0: without test records the answer is 0, and without training records the
  // test error alone is held against the limit.
  const double test = testDivisor != 0 ? 0.25 * std::sqrt(e.getTestSquaresSum() / testDivisor) : 0.0;
  const double train = trainDivisor != 0 ? 0.25 * std::sqrt(e.getTrainSquaresSum() / trainDivisor) : 0.0;
  return test - train > 0.1 ? 1 : 0;
}

int QRXRBFRegion::maySplit(double rootVariance) const {
  if (!mvErrors) return 0;
  int refused = 0;
  const QRXRBFErrorStats& e = *mvErrors;
  // Without test records nothing tells that the goal is reached.
  if (rootVariance != 0 && e.getTestCount() > 0) {
    // The same percentage as in reportQuality, since 25 is 100 / 4. A squared error sum of 100
    // over 25 test records with root variance 4 gives sqrt(100 * 0.25 / 25) * 25 = 25. Reaching
    // the goal exactly is enough to refuse the split.
    const double q = std::sqrt(e.getTestSquaresSum() * (1 / rootVariance) / static_cast<double>(e.getTestCount())) * 25;
    if (q <= mvModel->getErrorGoal()) {
      QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgRegionGoal, QRXString::fromInt(mvID).c_str(), real3(q).c_str());
      refused = 1;
    }
  }
  // Checked even when the goal was reached, so one call can issue both messages.
  if (isOverfitted(rootVariance)) {
    QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, kMsgRegionOverfit, QRXString::fromInt(mvID).c_str());
    refused = 1;
  }
  return refused ? 0 : 1;
}

short QRXRBFRegion::toResultRegion(QRXDPredictionResult* result, int kind, int32_t parentID, double rootVariance,
                                   double lowerLabel, double upperLabel) const {
  // These lists only point at statistics that the region still owns. Their order is inputs,
  // supplementary fields, target; the error histogram comes last among the continuous ones.
  QRXArray<QRXContinuousStatistics*> continuous(nullptr, 2);
  QRXArray<QRXDiscreteStatistics*> discrete(nullptr, 2);
  if (mvStats) {
    const QRXRBFRegionStats& s = *mvStats;
    for (const QRXContinuousStatistics& c : s.continuousInputs()) continuous.addAsLast(const_cast<QRXContinuousStatistics*>(&c));
    for (const QRXContinuousStatistics& c : s.supplementaryContinuous()) continuous.addAsLast(const_cast<QRXContinuousStatistics*>(&c));
    if (s.targetContinuous() != nullptr) continuous.addAsLast(const_cast<QRXContinuousStatistics*>(s.targetContinuous()));
    if (mvErrors) continuous.addAsLast(const_cast<QRXContinuousStatistics*>(&mvErrors->errorHistogram()));
    for (const QRXDiscreteStatistics& d : s.discreteNumericInputs()) discrete.addAsLast(const_cast<QRXDiscreteStatistics*>(&d));
    for (const QRXDiscreteStatistics& d : s.categoricalInputs()) discrete.addAsLast(const_cast<QRXDiscreteStatistics*>(&d));
    for (const QRXDiscreteStatistics& d : s.supplementaryDiscrete()) discrete.addAsLast(const_cast<QRXDiscreteStatistics*>(&d));
    for (const QRXDiscreteStatistics& d : s.supplementaryCategorical()) discrete.addAsLast(const_cast<QRXDiscreteStatistics*>(&d));
    if (s.targetDiscrete() != nullptr) discrete.addAsLast(const_cast<QRXDiscreteStatistics*>(s.targetDiscrete()));
  }

  QRXString name;
  QRXString parentName;
  QRX_RegionType type;
  double weight = 0;
  // A quantile region is named after its label range, cut to whole numbers, so 0 and 25 give
  // "0-25". It has no vectors, and its weight stays 0.
  if (kind == -4) {
    name = QRXString::fromInt(static_cast<int32_t>(lowerLabel)) + "-" + QRXString::fromInt(static_cast<int32_t>(upperLabel));
    parentName = QRXString("-4");
    type = QRX_RGT_QUANTILE;
  } else {
    name = QRXString::fromInt(mvID);
    // A negative parent ID is written as 0.
    parentName = QRXString::fromInt(parentID < 0 ? 0 : parentID);
    // A center index of 0 or more marks a center region; a leaf without one is a constant region.
    const int isCenter = mvCenterIndex >= 0;
    if (kind == 1) {
      type = isCenter ? QRX_RGT_LEAF : QRX_RGT_CONSTANT;
    } else {
      type = isCenter ? QRX_RGT_BRANCH1 : QRX_RGT_BRANCH;
    }
    // An inner node without a center has no part in the prediction and is written with weight 0.
    weight = isCenter || type == QRX_RGT_CONSTANT ? mvWeight : 0.0;
  }
  short status = 0;
  const int withVectors = type != QRX_RGT_QUANTILE;
  QRXDRegion* region = new QRXDRegion(status, name.c_str(), result, &continuous, &discrete,
                                      withVectors ? mvCenter : nullptr, withVectors ? mvDirection : nullptr,
                                      withVectors ? mvDistanceUnits : nullptr, parentName.c_str(), weight, type);
  // On failure the new region is freed here and the caller gets the status; the error figures are
  // not set.
  if (status < 0) {
    delete region;
    return status;
  }
  // The value -1 stands for a figure that was not computed, as for inner nodes or when there are
  // no valid test errors.
  double rmse = -1, average = -1, maximum = -1, normalized = -1;
  if (mvErrors && (type == QRX_RGT_CONSTANT || type == QRX_RGT_LEAF || type == QRX_RGT_QUANTILE)) {
    const QRXRBFErrorStats& e = *mvErrors;
    if (e.actualHistogram().getNbValidValues() > 0 && e.testErrors().getNbValidValues() > 0 && rootVariance > 0) {
      const double n = static_cast<double>(e.getTestCount());
      rmse = rootMean(e.getTestSquaresSum(), n);
      average = n > 0 ? e.getTestAbsoluteSum() / n : 0.0;
      // The errors are signed, so the largest one may lie at either end: a minimum of -5 and a
      // maximum of 3 give 5.
      maximum = std::fmax(std::fabs(e.testErrors().getMin()), std::fabs(e.testErrors().getMax()));
      normalized = rmse * 100 / (4 * std::sqrt(rootVariance));
    }
  }
  region->setRootMeanSquaredError(rmse);
  region->setAvgError(average);
  region->setMaxError(maximum);
  region->setNormalizedError(normalized);
  return 0;
}
