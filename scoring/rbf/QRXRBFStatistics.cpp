/*
 * Accumulates, record by record, what a region needs to know about its target, inputs and
 * prediction errors, and derives means, variances, shares and covariances from the sums on
 * request. The region statistics read the inputs from the model's current record, so a record must
 * be in place before the add calls and stay there until they are done. Numeric inputs take one
 * dimension each, continuous before discrete, and a categorical input takes one dimension per
 * category. The error statistics keep training and test records apart: plain sums for the first,
 * field statistics and histograms for the second.
 */
#include "QRXRBFStatistics.h"

#include <cfloat>
#include <cmath>

#include "QRXField.h"
#include "QRXNumericField.h"
#include "QRXRBFModel.h"

// The factors 1/n of covariance and variances cancel, so centred sums are enough. For x = 1, 3 and
// y = 2, 6: m = (10 - 8) * (40 - 32) = 16, the root is 4, and (20 - 4 * 8 / 2) / 4 = 1.
double qrxPearsonCorrelation(double n, double sumX, double sumX2, double sumY, double sumY2, double sumXY) {
  if (n <= 0) return 0;
  const double m = (sumX2 - sumX * sumX / n) * (sumY2 - sumY * sumY / n);
  // Rounding can push a nearly constant variable's term below zero; the square root would then be
  // NaN.
  if (m < 0) return 0;
  const double root = std::sqrt(m);
  if (root == 0) return 0;
  return (sumXY - sumX * sumY / n) / root;
}

namespace {

// A field's statistics with absolute limits and no counts, or fresh ones.
QRXContinuousStatistics emptyCopyOf(const QRXNumericField* field) {
  const QRXContinuousStatistics* s = field != nullptr ? field->getContStatistics() : nullptr;
  if (s == nullptr) return QRXContinuousStatistics();
  // Limits and counts are changed on a copy, so the field's own statistics stay as they are.
  QRXContinuousStatistics copy(*s);
  copy.makeAbsoluteLimits();
  copy.resetAll();
  return copy;
}

int isDiscreteTarget(QRX_FieldType t) { return t != QRX_FT_CONTINUOUS; }

}  // namespace

// --- region statistics ---------------------------------------------------------------------

QRXRBFRegionStats::QRXRBFRegionStats(QRXRBFModel* model) : mvModel(model) {
  const QRXRBFModel& m = *model;
  const QRXField* target = m.getPredictedField();
  if (target != nullptr) mvTargetType = target->getFieldType();
  // In application mode neither distribution is created, and addTargetValue then keeps only the
  // sums and the count.
  if (m.getMode() != QRXRBFModel::kApplication && target != nullptr) {
    if (isDiscreteTarget(mvTargetType)) {
      mvTargetDiscrete.reset(new QRXDiscreteStatistics());
    } else {
      mvTargetContinuous.reset(new QRXContinuousStatistics(emptyCopyOf(m.getPredictedNumericField())));
    }
  }
  for (int32_t i = 0; i < m.getNbContinuous(); ++i) {
    mvContinuous.push_back(emptyCopyOf((*m.getContinuousFields())[i]));
  }
  mvDiscrete.resize(static_cast<size_t>(m.getNbDiscreteNumeric()));
  mvCategorical.resize(static_cast<size_t>(m.getNbCategorical()));
  if (const QRXArray<QRXNumericField*>* s = m.getSuppContinuousFields()) {
    for (int32_t i = 0; i < s->size(); ++i) mvSuppContinuous.push_back(emptyCopyOf((*s)[i]));
  }
  if (const QRXArray<QRXNumericField*>* s = m.getSuppDiscreteNumericFields()) {
    mvSuppDiscrete.resize(static_cast<size_t>(s->size()));
  }
  if (const QRXArray<QRXField*>* s = m.getSuppCategoricalFields()) {
    mvSuppCategorical.resize(static_cast<size_t>(s->size()));
  }
  // One sum per dimension, not per field: a categorical input needs a slot for each of its
  // categories.
  mvProducts.assign(static_cast<size_t>(m.getNbDimensions() > 0 ? m.getNbDimensions() : 0), 0.0);
}

void QRXRBFRegionStats::addTargetValue(double y) {
  if (mvTargetContinuous) {
    mvTargetContinuous->update(y, 1, 1);
  } else if (mvTargetDiscrete) {
    const QRXField* target = mvModel->getPredictedField();
    // A discrete target is counted by the index of the field's current value, not by y, so the
    // target field must still hold the record that y came from.
    mvTargetDiscrete->update(target != nullptr ? target->getIndexValue() : -1, 1, 1);
  }
  mvSumY += y;
  mvSumY2 += y * y;
  mvCountY += 1;
}

void QRXRBFRegionStats::addInputs() {
  const QRXRBFModel& m = *mvModel;
  const int32_t nc = m.getNbContinuous();
  const int32_t nd = m.getNbDiscreteNumeric();
  for (int32_t i = 0; i < nc; ++i) {
    if (m.isMissing(i)) {
      // A missing value is passed with a valid count of 0 and a total count of 1; DBL_MAX is only
      // a placeholder. The discrete and categorical branches follow the same pattern.
      mvContinuous[static_cast<size_t>(i)].update(DBL_MAX, 0, 1);
    } else {
      mvContinuous[static_cast<size_t>(i)].update(m.continuousValue(i), 1, 1);
    }
  }
  for (int32_t j = 0; j < nd; ++j) {
    // Missing flags are indexed by dimension, and the discrete numeric inputs start after the nc
    // continuous ones.
    if (m.isMissing(nc + j)) {
      mvDiscrete[static_cast<size_t>(j)].update(0, 0, 1);
    } else {
      mvDiscrete[static_cast<size_t>(j)].update((*m.getDiscreteNumericFields())[j]->getIndexValue(), 1, 1);
    }
  }
  for (int32_t k = 0; k < m.getNbCategorical(); ++k) {
    const int32_t c = m.category(k);
    mvCategorical[static_cast<size_t>(k)].update(c, c >= 0 ? 1 : 0, 1);
  }
}

void QRXRBFRegionStats::addInputsWithTarget(double y) {
  addInputs();
  const QRXRBFModel& m = *mvModel;
  const int32_t nc = m.getNbContinuous();
  const int32_t numeric = nc + m.getNbDiscreteNumeric();
  for (int32_t d = 0; d < numeric; ++d) {
    // A missing value adds no product. This matches covariance, which divides by the field's own
    // count rather than by the number of records.
    if (!m.isMissing(d)) mvProducts[static_cast<size_t>(d)] += m.numericValues()[d] * y;
  }
  for (int32_t k = 0; k < m.getNbCategorical(); ++k) {
    const int32_t c = m.category(k);
    // A category acts as a 0/1 variable, so its product with y is y itself for the category
    // present and 0 for the others. With first dimension 5 and category 2, y goes to slot 7.
    if (c >= 0) mvProducts[static_cast<size_t>(m.getFirstDimension(k) + c)] += y;
  }
}

void QRXRBFRegionStats::addSupplementary() {
  const QRXRBFModel& m = *mvModel;
  if (const QRXArray<QRXNumericField*>* s = m.getSuppContinuousFields()) {
    // The vectors were sized in the constructor; the second bound keeps the index inside them if
    // the model's group has grown since.
    for (int32_t i = 0; i < s->size() && static_cast<size_t>(i) < mvSuppContinuous.size(); ++i) {
      const QRXNumericField* f = (*s)[i];
      double v = 0;
      const int valid = m.getNumericValue(f, v);
      mvSuppContinuous[static_cast<size_t>(i)].update(valid ? v : DBL_MAX, valid, 1);
    }
  }
  if (const QRXArray<QRXNumericField*>* s = m.getSuppDiscreteNumericFields()) {
    for (int32_t i = 0; i < s->size() && static_cast<size_t>(i) < mvSuppDiscrete.size(); ++i) {
      const QRXNumericField* f = (*s)[i];
      const int valid = f->isValidValue();
      mvSuppDiscrete[static_cast<size_t>(i)].update(valid ? f->getIndexValue() : 0, valid, 1);
    }
  }
  if (const QRXArray<QRXField*>* s = m.getSuppCategoricalFields()) {
    for (int32_t i = 0; i < s->size() && static_cast<size_t>(i) < mvSuppCategorical.size(); ++i) {
      const QRXField* f = (*s)[i];
      const int valid = f->isValidValue();
      mvSuppCategorical[static_cast<size_t>(i)].update(valid ? f->getIndexValue() : -1, valid, 1);
    }
  }
}

double QRXRBFRegionStats::getTargetVariance() const {
  // One value has no spread; an empty region none either.
  if (mvCountY < 2) return 0;
  const double v = (mvSumY2 - mvSumY * (mvSumY / mvCountY)) / (mvCountY - 1);
  // Rounding can leave a tiny negative difference for equal values, which becomes 0. For targets 1
  // and 3 the result is (10 - 4 * 2) / 1 = 2.
  return v > 0 ? v : 0.0;
}

// Frequency k belongs to entry k of the field's value list. For a cyclic field, values more than
// half a cycle from the most frequent one are moved by a whole cycle, so that neighbours across
// the wrap stay neighbours. With cycle 24, three times 23 and twice 3: the anchor is 23, 3 counts
// as 27, and n = 5, sum = 123, squares = 3045.
void QRXRBFRegionStats::discreteSums(int32_t j, double& n, double& sum, double& squares) const {
  n = sum = squares = 0;
  const QRXDiscreteStatistics& s = mvDiscrete[static_cast<size_t>(j)];
  const QRXNumericField* f = (*mvModel->getDiscreteNumericFields())[j];
  std::unique_ptr<QRXArray<double>> values(f->getAllRealValues());
  if (values == nullptr) return;
  const int32_t cycle = mvModel->getCycleLength(j);
  double anchor = 0;
  if (cycle > 0) {
    // Starting at -1 lets the first value become the anchor even with frequency 0; on a tie the
    // earlier value stays.
    int64_t best = -1;
    for (int32_t k = 0; k < values->size(); ++k) {
      if (s.getFrequency(k) > best) {
        best = s.getFrequency(k);
        anchor = (*values)[k];
      }
    }
  }
  for (int32_t k = 0; k < values->size(); ++k) {
    const double c = static_cast<double>(s.getFrequency(k));
    if (c == 0) continue;
    double v = (*values)[k];
    if (cycle > 0) {
      if (v - anchor > cycle / 2.0) {
        v -= cycle;
      } else if (anchor - v > cycle / 2.0) {
        v += cycle;
      }
    }
    n += c;
    sum += c * v;
    squares += c * v * v;
  }
}

double QRXRBFRegionStats::getDiscreteMean(int32_t j) const {
  double n = 0, sum = 0, squares = 0;
  discreteSums(j, n, sum, squares);
  if (n <= 0) return 0;
  double mean = sum / n;
  const int32_t cycle = mvModel->getCycleLength(j);
  // The shifted values can put the mean outside the cycle, so it is brought back by one cycle. In
  // the example of discreteSums 123 / 5 = 24.6 becomes 0.6 when the cycle begins at 0.
  if (cycle > 0) {
    const double begin = std::trunc((*mvModel->getDiscreteNumericFields())[j]->getCycleBegin());
    if (mean < begin) {
      mean += cycle;
    } else if (mean > begin + cycle) {
      mean -= cycle;
    }
  }
  return mean;
}

double QRXRBFRegionStats::getDiscreteVariance(int32_t j) const {
  double n = 0, sum = 0, squares = 0;
  discreteSums(j, n, sum, squares);
  if (n < 2) return 0;
  // Uses the shifted values without bringing them back, since a shift of the whole set does not
  // change the spread. The same example gives (3045 - 3025.8) / 4 = 4.8, although 3 and 23 look
  // far apart.
  const double v = (squares - sum * sum / n) / (n - 1);
  return v > 0 ? v : 0.0;
}

int64_t QRXRBFRegionStats::getDiscreteCount(int32_t j) const {
  return mvDiscrete[static_cast<size_t>(j)].getSumOfFrequencies();
}

int64_t QRXRBFRegionStats::getCategoryCount(int32_t m) const {
  return mvCategorical[static_cast<size_t>(m)].getSumOfFrequencies();
}

double QRXRBFRegionStats::categoryShare(int32_t m, int32_t k) const {
  const int64_t total = getCategoryCount(m);
  if (total <= 0) return 0;
  return static_cast<double>(mvCategorical[static_cast<size_t>(m)].getFrequency(k)) / static_cast<double>(total);
}

double QRXRBFRegionStats::categoryVariance(int32_t m, int32_t k) const {
  const double p = categoryShare(m, k);
  // Variance of the 0/1 variable "has category k", without the n - 1 correction: a share of 0.25
  // gives 0.1875.
  return p * (1 - p);
}

// Mean of the products minus the product of the means, divided by the count and not by count - 1.
// It needs the records added through both addInputsWithTarget and addTargetValue: the first
// supplies the products, the second the target mean. For x = 1, 3 and y = 2, 6 the result is 20 /
// 2 - 2 * 4 = 2.
double QRXRBFRegionStats::covariance(int32_t d) const {
  const QRXRBFModel& m = *mvModel;
  const int32_t nc = m.getNbContinuous();
  const int32_t numeric = nc + m.getNbDiscreteNumeric();
  double count = 0;
  double mean = 0;
  if (d < nc) {
    count = static_cast<double>(getFieldCount(d));
    mean = getFieldMean(d);
  } else if (d < numeric) {
    count = static_cast<double>(getDiscreteCount(d - nc));
    mean = getDiscreteMean(d - nc);
  } else {
    // Finds the last categorical field whose first dimension is not above d. With first dimensions
    // 5 and 8, d = 9 is category 1 of the second field, and its mean is that category's share.
    int32_t field = 0;
    while (field + 1 < m.getNbCategorical() && m.getFirstDimension(field + 1) <= d) ++field;
    count = static_cast<double>(getCategoryCount(field));
    mean = categoryShare(field, d - m.getFirstDimension(field));
  }
  if (count <= 0) return 0;
  const double targetMean = mvCountY > 0 ? mvSumY / mvCountY : 0.0;
  return mvProducts[static_cast<size_t>(d)] / count - mean * targetMean;
}

void QRXRBFRegionStats::loadFrom(const QRXArray<QRXContinuousStatistics*>* continuous,
                                 const QRXArray<QRXDiscreteStatistics*>* discrete) {
  // One running position spans several groups, so the arrays must list the fields in exactly the
  // order of the calls below. A null entry keeps the statistics already there but still advances
  // the position; otherwise all later fields would take their neighbour's data. Target sums and
  // products are not loaded.
  int32_t at = 0;
  auto takeContinuous = [&](std::vector<QRXContinuousStatistics>& into) {
    for (QRXContinuousStatistics& s : into) {
      const QRXContinuousStatistics* from = continuous != nullptr ? (*continuous)[at] : nullptr;
      if (from != nullptr) s = *from;
      ++at;
    }
  };
  takeContinuous(mvContinuous);
  takeContinuous(mvSuppContinuous);
  // The discrete array is counted from its own beginning.
  at = 0;
  auto takeDiscrete = [&](std::vector<QRXDiscreteStatistics>& into) {
    for (QRXDiscreteStatistics& s : into) {
      const QRXDiscreteStatistics* from = discrete != nullptr ? (*discrete)[at] : nullptr;
      if (from != nullptr) s = *from;
      ++at;
    }
  };
  takeDiscrete(mvDiscrete);
  takeDiscrete(mvCategorical);
  takeDiscrete(mvSuppDiscrete);
  takeDiscrete(mvSuppCategorical);
}

// --- error statistics ----------------------------------------------------------------------

namespace {

QRXContinuousStatistics errorHistogramOf(const QRXRBFModel* model) {
  const QRXNumericField* e = model != nullptr ? model->getErrorField() : nullptr;
  const QRXContinuousStatistics* s = e != nullptr ? e->getContStatistics() : nullptr;
  // The negated comparison rejects equal limits as well as NaN ones; default statistics are used
  // instead.
  if (s == nullptr || !(s->getLowestLimit() < s->getHighestLimit())) return QRXContinuousStatistics();
  return QRXContinuousStatistics(s->getNumberOfBuckets(), 0, s->getLowestLimit(), s->getHighestLimit(), QRX_WU_ABSOLUTE);
}

// Serves both the predicted and the actual histogram, so the two share the same limits and can be
// compared.
QRXContinuousStatistics targetHistogramOf(const QRXRBFModel* model) {
  const double low = model->getLowestTarget();
  const double high = model->getHighestTarget();
  if (!(low < high)) return QRXContinuousStatistics();
  return QRXContinuousStatistics(100, 0, low, high, QRX_WU_ABSOLUTE);
}

}  // namespace

QRXRBFErrorStats::QRXRBFErrorStats(QRXRBFModel* model)
    : mvErrorHistogram(errorHistogramOf(model)),
      mvPredicted(targetHistogramOf(model)),
      mvActual(targetHistogramOf(model)) {
  mvTestErrorField = new QRXNumericField("", 0, QRX_FT_CONTINUOUS);
  // Needed here, not only between passes: it gives the test error field the statistics that add
  // and testErrors dereference.
  reset();
}

QRXRBFErrorStats::~QRXRBFErrorStats() { delete mvTestErrorField; }

void QRXRBFErrorStats::reset() {
  mvTrainCount = 0;
  mvTrainSum = mvTrainSquares = mvTrainRelative = mvTrainRelativeSquares = mvTrainAbsolute = 0;
  mvTestCount = 0;
  mvTestAbsolute = 0;
  mvPredictedTimesActual = 0;
  mvErrorHistogram.resetAll();
  mvPredicted.resetAll();
  mvActual.resetAll();
  mvTestErrorField->setContStatistics(QRXContinuousStatistics());
}

// A training record returns early and leaves the test side untouched. The error histogram is not
// filled here; callers reach it through errorHistogram.
void QRXRBFErrorStats::add(double p, double a, int training) {
  const double e = p - a;
  if (training) {
    // An actual value of 0 would divide by zero, so the size of the prediction stands in for the
    // relative error: p = 3 gives 0.5 for a = 2, but 3 for a = 0.
    const double r = a == 0 ? std::fabs(p) : std::fabs(e / a);
    ++mvTrainCount;
    mvTrainSum += e;
    mvTrainSquares += e * e;
    mvTrainRelative += r;
    mvTrainRelativeSquares += r * r;
    mvTrainAbsolute += std::fabs(e);
    return;
  }
  mvTestErrorField->setValue(e);
  mvTestErrorField->getContStatistics()->update(e, 1, 1);
  mvPredicted.update(p, 1, 1);
  mvActual.update(a, 1, 1);
  ++mvTestCount;
  mvTestAbsolute += std::fabs(e);
  mvPredictedTimesActual += p * a;
}

const QRXContinuousStatistics& QRXRBFErrorStats::testErrors() const { return *mvTestErrorField->getContStatistics(); }

double QRXRBFErrorStats::getTestSquaresSum() const { return testErrors().getSquaresSum(); }

double QRXRBFErrorStats::getVariance(int training) const {
  if (!training) return testErrors().getVariance();
  if (mvTrainCount <= 0) return 0;
  const double n = static_cast<double>(mvTrainCount);
  // Mean square minus squared mean, over n: errors 1 and 3 give 10 / 2 - 16 / 4 = 1. Records added
  // by countTraining raise n without touching the sums, so they weigh in as errors of 0.
  return mvTrainSquares / n - (mvTrainSum * mvTrainSum) / (n * n);
}
