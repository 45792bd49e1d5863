// The model's smaller operations: status and trace, convergence, the global
// segment, quality references, homogeneity and the segment-pair tables.
#include <cmath>
#include <cstdio>

#include "MDL.h"
#include "MDLSegment.h"
#include "MDLSimilarityMatrix.h"
#include "MDLTexts.h"
#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXNumericField.h"
#include "QRXTrace.h"

void MDL::writeStatus(const char* text1, const char* text2) const {
  // Without a message object the call does nothing, so status can be written from code that runs
  // before messaging is set up.
  if (!QRXMsg::instanceExists()) return;
  QRXMsg::getInstance().iwriteStatus(mvStatusMessage, mvStatusValue, mvStatusDouble, mvStatusMessage2,
                                     mvStatusDouble2, mvLastMessage, text1, text2);
}

// Writes one trace line per segment and field, taking the homogeneities stored in the segments by
// the last computeHomogeneity. A field whose homogeneity was not computed shows the start value
// -1.0 set by the segment constructor.
void MDL::traceHomogeneity() const {
  QRXTrace& t = QRXTrace::getInstance();
  // Checked before the loops so that no text is formatted when the trace would not be written.
  if (t.getTraceLevel() < QRXTRC_BASIC || !t.isComponentActive(QRX_KERNEL)) return;
  for (int32_t s = 0; s < mvSegmentCount; ++s) {
    const MDLSegment* segment = getSegment(s);
    if (segment == nullptr) continue;
    // Sixteen characters hold any 32-bit integer: sign, ten digits and the terminator need twelve.
    char index[16];
    std::snprintf(index, sizeof index, "%d", static_cast<int>(s));
    auto one = [&](const QRXField* field, int32_t group, int32_t i) {
      char value[64];
      std::snprintf(value, sizeof value, "%lf", segment->getFieldHomogeneity(group, i));
      QRXMsg::trace(QRX_KERNEL, 1, QRX_DEM_MSG_HOMOGENEITY, field->getName(), index, value);
    };
    for (size_t i = 0; i < mvCategorical.size(); ++i) one(mvCategorical[i], MDL_CATEGORICAL, static_cast<int32_t>(i));
    for (size_t i = 0; i < mvDiscretized.size(); ++i) one(mvDiscretized[i], MDL_DISCRETIZED, static_cast<int32_t>(i));
    for (size_t i = 0; i < mvNumeric.size(); ++i) one(mvNumeric[i], MDL_NUMERIC, static_cast<int32_t>(i));
  }
}

// Compares mvHomRatio with the ratio of the preceding pass, so computeHomogeneity has to run
// before each call. Every path stores the current ratio for the next comparison; calling twice
// within one pass would compare a ratio with itself.
int MDL::hasConverged() {
  const double current = mvHomRatio;
  if (mvPasses <= 1) {
    mvPreviousHomogeneity = current;
    return 0;
  }
  // A current homogeneity of 0 gives no improvement to divide by: the
  // passes go on until the ratio moves.
  if (current == 0.0) {
    mvPreviousHomogeneity = current;
    return 0;
  }
  // The gain is relative to the current ratio: from 0.60 to 0.63 it is 0.03 / 0.63, about 0.048,
  // which converges under a threshold of 0.05 but not under 0.04. A falling ratio gives a negative
  // value and so also counts as converged for any threshold from 0 up.
  const double improvement = (current - mvPreviousHomogeneity) / current;
  mvPreviousHomogeneity = current;
  return improvement < mvConvergenceThreshold ? 1 : 0;
}

// Builds one segment over all records from the statistics held by the fields themselves. The six
// lists follow the order of the model's field lists, because the segment finds weights, units and
// matrices by position.
short MDL::buildGlobalSegment() {
  std::vector<const QRXContinuousStatistics*> numeric;
  std::vector<const QRXDiscreteStatistics*> discretized;
  std::vector<const QRXDiscreteStatistics*> categorical;
  std::vector<const QRXContinuousStatistics*> suppNumeric;
  std::vector<const QRXDiscreteStatistics*> suppDiscretized;
  std::vector<const QRXDiscreteStatistics*> suppCategorical;
  for (QRXNumericField* f : mvNumeric) numeric.push_back(f->getContStatistics());
  for (QRXNumericField* f : mvDiscretized) discretized.push_back(f->getDiscrStatistics());
  for (QRXField* f : mvCategorical) categorical.push_back(f->getDiscrStatistics());
  for (QRXNumericField* f : mvSuppNumeric) suppNumeric.push_back(f->getContStatistics());
  for (QRXNumericField* f : mvSuppDiscretized) suppDiscretized.push_back(f->getDiscrStatistics());
  for (QRXField* f : mvSuppCategorical) suppCategorical.push_back(f->getDiscrStatistics());
  short status = 0;
  delete mvGlobalSegment;
  // Cleared before the new segment is made, so that an exception in its constructor cannot leave a
  // pointer to the deleted one.
  mvGlobalSegment = nullptr;
  mvGlobalSegment = new MDLSegment(status, numeric, discretized, categorical, suppNumeric, suppDiscretized,
                                   suppCategorical, mvDiscretized, mvSuppDiscretized, mvNumericUnits,
                                   mvDiscretizedUnits, this);
  // The record count comes from the first field of the first non-empty group: categorical, then
  // discretized, then numeric. If that field has no statistics, -1 remains and the record counts
  // are left as they were; no later field is tried.
  int64_t population = -1;
  if (!categorical.empty()) {
    population = categorical[0] != nullptr ? categorical[0]->getTotalFrequency() : -1;
  } else if (!discretized.empty()) {
    population = discretized[0] != nullptr ? discretized[0]->getTotalFrequency() : -1;
  } else if (!numeric.empty()) {
    population = numeric[0] != nullptr ? numeric[0]->getTotalFrequency() : -1;
  }
  if (population >= 0) {
    // Totals are 64-bit but the counts 32-bit: 3,000,000,000 records are stored as 2,147,483,647
    // instead of wrapping to a negative number.
    const int32_t e = population > INT32_MAX ? INT32_MAX : static_cast<int32_t>(population);
    mvGlobalSegment->setRecordCount(e);
    mvTotalRecords = e;
  }
  return 0;
}

// Stores per segment the ratio that scoreRecord divides a score by to get a quality. A missing
// segment keeps 0.0, which scoreRecord takes as no reference and then reports no quality.
void MDL::computeReferenceValues() {
  mvReferenceValues.assign(static_cast<size_t>(mvSegmentCount), 0.0);
  for (int32_t i = 0; i < mvSegmentCount; ++i) {
    double numerator = 0.0;
    double denominator = 0.0;
    const MDLSegment* s = getSegment(i);
    if (s == nullptr) continue;
    mvReferenceValues[static_cast<size_t>(i)] =
        byMatrix() ? s->qualityReferenceByMatrix(numerator, denominator) : s->qualityReference(numerator, denominator);
  }
}

// Works out the homogeneity directly from statistics, as alike record pairs over all record pairs,
// summed over the fields. Matrices, units and bucket ranges are looked up by list position, so
// null entries must stay in place rather than be removed. No field weights enter here.
short MDL::statisticsHomogeneity(const std::vector<const QRXDiscreteStatistics*>& categorical,
                                 const std::vector<const QRXDiscreteStatistics*>& discretized,
                                 const std::vector<const QRXContinuousStatistics*>& numeric, double& numerator,
                                 double& denominator, double& ratio) const {
  numerator = 0.0;
  denominator = 0.0;
  for (const QRXDiscreteStatistics* s : categorical) {
    if (s == nullptr) continue;
    for (int32_t j = 0; j < s->getNumberOfBuckets(); ++j) {
      const double f = static_cast<double>(s->getFrequency(j));
      // Two records are alike only in the same category: frequencies 6 and 4 give 36 + 16 = 52
      // alike pairs out of 10 * 10 = 100, or 0.52.
      numerator += f * f;
    }
    const double n = static_cast<double>(s->getSumOfFrequencies());
    denominator += n * n;
  }
  for (size_t k = 0; k < discretized.size(); ++k) {
    const QRXDiscreteStatistics* s = discretized[k];
    if (s == nullptr) continue;
    const MDLSimilarityMatrix* m = discretizedMatrix(static_cast<int32_t>(k));
    const int32_t n = s->getNumberOfBuckets();
    for (int32_t i = 0; i < n; ++i) {
      const double fi = static_cast<double>(s->getFrequency(i));
      for (int32_t j = 0; j < n; ++j) {
        const double ff = fi * static_cast<double>(s->getFrequency(j));
        // Each pair of buckets counts by its matrix similarity; without a matrix only equal
        // buckets are alike, as for categories.
        numerator += ff * (m != nullptr ? m->at(i, j) : (i == j ? 1.0 : 0.0));
        denominator += ff;
      }
    }
  }
  for (size_t k = 0; k < numeric.size(); ++k) {
    const QRXContinuousStatistics* s = numeric[k];
    if (s == nullptr) continue;
    const double u = k < mvNumericUnits.size() ? mvNumericUnits[k] : mvUnitDefault;
    int32_t lo = 0;
    int32_t hi = 0;
    bucketRange(static_cast<int32_t>(k), s->getNumberOfBuckets(), lo, hi);
    for (int32_t i = lo; i <= hi; ++i) {
      const double fi = static_cast<double>(s->getFrequency(i));
      // An empty bucket has no mean, and dividing by its frequency would spoil both sums.
      if (!(fi > 0.0)) continue;
      const double mi = s->getValuesSum(i) / fi;
      for (int32_t j = lo; j <= hi; ++j) {
        const double fj = static_cast<double>(s->getFrequency(j));
        if (!(fj > 0.0)) continue;
        const double mj = s->getValuesSum(j) / fj;
        // Without a unit only equal means are alike.
        double similarity = mi == mj ? 1.0 : 0.0;
        if (u > 0.0) {
          // Similarity falls off as a bell curve over the distance of the bucket means, measured
          // in units. Means one unit apart give an exponent of -0.5 * 1.1774 * 1.1774 = -0.693 and
          // a similarity of 0.5; two units apart give 0.0625.
          const double z = (mi - mj) / u * 1.1774100225;
          const double exponent = -0.5 * z * z;
          similarity = exponent < -307.0 ? 0.0 : std::exp(exponent);
        }
        numerator += fi * fj * similarity;
        denominator += fi * fj;
      }
    }
  }
  ratio = denominator != 0.0 ? numerator / denominator : 0.0;
  return 0;
}

// Sums numerators and denominators over the segments before dividing, so large segments weigh
// more: 52/100 and 8/10 give 60/110 = 0.545, not the mean of the two ratios. In modes outside 1 to
// 3 all three results are 0. Each segment also keeps its own field values, which traceHomogeneity
// reads.
short MDL::computeHomogeneity(double& numerator, double& denominator, double& ratio) {
  numerator = 0.0;
  denominator = 0.0;
  ratio = 0.0;
  if (mvMode >= 1 && mvMode <= 3) {
    for (int32_t i = 0; i < mvSegmentCount; ++i) {
      MDLSegment* s = getSegment(i);
      if (s == nullptr) continue;
      double n = 0.0;
      double d = 0.0;
      if (byMatrix()) {
        s->computeHomogeneityByMatrix(n, d);
      } else {
        s->computeHomogeneity(n, d);
      }
      numerator += n;
      denominator += d;
    }
    ratio = denominator != 0.0 ? numerator / denominator : 0.0;
  }
  // Kept for hasConverged, which works on the stored ratio.
  mvHomNumerator = numerator;
  mvHomDenominator = denominator;
  mvHomRatio = ratio;
  return 0;
}

// Compares two segments value by value and returns their score f / (2f - V), where V is twice the
// alpha-corrected sum. With s = 6, d = 2, weight 1 and alpha 0.5, half is 2, V is 4, fMinusV is 2
// and the score is 6 / 8 = 0.75.
double MDL::segmentPairTerms(const MDLSegment& a, const MDLSegment& b, double& sums, double& fMinusV) const {
  double f = 0.0;
  double half = 0.0;
  // Indexed by the group constant, so the order here has to match the order of the MDLFieldGroup
  // values.
  const int32_t counts[3] = {static_cast<int32_t>(mvCategorical.size()), static_cast<int32_t>(mvDiscretized.size()),
                             static_cast<int32_t>(mvNumeric.size())};
  for (int32_t group = MDL_CATEGORICAL; group <= MDL_NUMERIC; ++group) {
    for (int32_t i = 0; i < counts[group]; ++i) {
      double s = 0.0;
      double d = 0.0;
      a.valueTermsAgainst(b, byMatrix(), group, i, [&](double fj, double sj, double dj) {
        s += fj * sj;
        d += fj * dj;
      });
      const double w = fieldWeight(static_cast<MDLFieldGroup>(group), i);
      f += s * w;
      half += (s - (s + d) * mvAlpha) * w;
    }
  }
  sums = f;
  fMinusV = f - 2.0 * half;
  const double denominator = 2.0 * f - 2.0 * half;
  return denominator != 0.0 ? f / denominator : 0.0;
}

// Replaces both tables, so pointers to the old ones become invalid. Only j <= i is computed,
// diagonal included, because the packed matrix serves (i, j) and (j, i) from one element.
short MDL::buildSegmentPairTables() {
  mvPairCondorcet.reset(new MDLPackedMatrix(mvSegmentCount));
  mvPairScores.reset(new MDLPackedMatrix(mvSegmentCount));
  for (int32_t i = 0; i < mvSegmentCount; ++i) {
    for (int32_t j = 0; j <= i; ++j) {
      double sums = 0.0;
      double fMinusV = 0.0;
      const double score = segmentPairTerms(*getSegment(i), *getSegment(j), sums, fMinusV);
      // sums - fMinusV gives back V: 6 - 2 = 4 in the example of segmentPairTerms.
      mvPairCondorcet->set(i, j, sums - fMinusV);
      mvPairScores->set(i, j, score);
    }
  }
  return 0;
}
