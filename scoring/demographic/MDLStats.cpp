/*
 * Counts the records of a segment field by field and splits them, for a given value, into a
 * similar part s and a dissimilar part d. Discrete kinds sum frequencies along the value's matrix
 * row, while the numeric kind sums bucket densities times a similarity looked up over each bucket.
 * In most forms d is a running weighted total minus s, so the totals must cover the same records
 * as the sums. Adding or removing a record therefore updates the kernel statistics first and then
 * the totals, and, for numeric fields, the cached density and frequency of the bucket.
 */
#include "MDLStats.h"

#include <cmath>
#include <memory>

#include "MDL.h"
#include "MDLSimilarity.h"
#include "MDLSimilarityMatrix.h"
#include "MDLValueWeights.h"
#include "QRXField.h"
#include "QRXNumericField.h"

namespace {

// ln w for a positive weight; 0 otherwise.
inline double logWeight(double w) { return w > 0.0 ? std::log(w) : 0.0; }
// sqrt(ln w) where both exist; 0 otherwise (a weight below 1 carries no
// information and must not make a NaN).
inline double rootLogWeight(double w) {
  const double l = logWeight(w);
  return l > 0.0 ? std::sqrt(l) : 0.0;
}

// A statistics object without a frequency array reads as zero for every index, so the sums below
// need no null check of their own.
inline double frequencyOf(const QRXArray<int64_t>* f, int32_t i) {
  return f != nullptr ? static_cast<double>((*f)[i]) : 0.0;
}

// The terms of discrete value v against frequencies f (n entries) through
// the matrix row of v (or the identity without a matrix). mode 0 unweighted
// (d from total), 1 probability weights (d from weightedTotal), 2
// information weights (d from mismatchTotal).
short discreteTerms(int32_t v, int32_t n, const QRXArray<int64_t>* f, const MDLSimilarityMatrix* m,
                    const MDLValueWeights* weights, double total, double weightedTotal, double mismatchTotal,
                    double& s, double& d) {
  s = 0.0;
  d = 0.0;
  if (v < 0) return 1;
  // forEachInRow does not check its row, so a value beyond the matrix has to be turned away here;
  // s and d are already 0.0 by then.
  if (m != nullptr && v >= m->size()) return 1;
  if (weights == nullptr) {
    if (m != nullptr) {
      // Frequencies 6, 3 and 1 against a row of 1.0, 0.5 and 0.0 give s = 6 + 1.5 = 7.5, and with
      // a total of 10 d becomes 2.5.
      m->forEachInRow(v, n, [&](int32_t i, double e) { s += frequencyOf(f, i) * e; });
    } else {
      s = frequencyOf(f, v);
    }
    d = total - s;
    return 0;
  }
  if (!weights->usesLog()) {
    if (m != nullptr) {
      // Each frequency is weighted by its own value i, not by v, which matches how the weighted
      // total was summed; only then is the difference below the weighted count of dissimilar
      // records.
      m->forEachInRow(v, n, [&](int32_t i, double e) { s += frequencyOf(f, i) * weights->w(i) * e; });
    } else {
      s = frequencyOf(f, v) * weights->w(v);
    }
    d = weightedTotal - s;
    return 0;
  }
  double mismatch = 0.0;
  if (m != nullptr) {
    m->forEachInRow(v, n, [&](int32_t i, double e) {
      const double fi = frequencyOf(f, i);
      // Information weights use one factor, a, for the similar part and another, b, for the
      // mismatch part. The two sums are kept apart because d cannot be had by taking s from a
      // common total.
      if (fi > 0.0) {
        s += fi * e * weights->a(i);
        mismatch += fi * e * weights->b(i);
      }
    });
  } else {
    const double fv = frequencyOf(f, v);
    s = fv * weights->a(v);
    mismatch = fv * weights->b(v);
  }
  // The mismatch total holds b times frequency over the values; taking off the share that is
  // similar to v leaves the dissimilar share.
  d = mismatchTotal - mismatch;
  return 0;
}

// The form from 8.1 on: the weights are in the matrix.
short discreteTermsByMatrix(int32_t v, int32_t n, const QRXArray<int64_t>* f, const MDLSimilarityMatrix* m,
                            double weightedTotal, double& s, double& d) {
  s = 0.0;
  d = 0.0;
  if (v < 0) return 1;
  if (m != nullptr && v >= m->size()) return 1;
  if (m != nullptr) {
    double sum = 0.0;
    m->forEachInRow(v, n, [&](int32_t j, double e) { sum += frequencyOf(f, j) * e; });
    s = sum;
  } else {
    // No matrix means the identity: only records holding v itself are similar.
    s = frequencyOf(f, v);
  }
  d = weightedTotal - s;
  return 0;
}

// Weighted totals over frequencies f of indexes 0 .. last.
void discreteTotals(const QRXArray<int64_t>* f, int32_t last, const MDLValueWeights* weights,
                    double& weightedTotal, double& mismatchTotal) {
  weightedTotal = 0.0;
  mismatchTotal = 0.0;
  // The bound is inclusive, so callers pass the last index and not a count; a last of -1 runs no
  // step and leaves both totals at 0.0.
  for (int32_t i = 0; i <= last; ++i) {
    const double fi = frequencyOf(f, i);
    if (weights == nullptr) {
      weightedTotal += fi;
    } else if (weights->usesLog()) {
      mismatchTotal += weights->b(i) * fi;
      // A weight of zero or less has no logarithm and would put an infinity or a NaN in the total,
      // so its frequency is left out here while it still enters the mismatch total.
      if (weights->w(i) > 0.0) weightedTotal += std::log(weights->w(i)) * fi;
    } else {
      weightedTotal += fi * weights->w(i);
    }
  }
}

}  // namespace

// --- shared by the discrete kinds -------------------------------------------------------

MDLDiscreteStats::MDLDiscreteStats(MDL* owner, const MDLValueWeights* w, int use, bool sum)
    : weights(w), useWeights(use), totalIsSum(sum), model(owner) {}

MDLDiscreteStats::MDLDiscreteStats(MDL* owner, const MDLValueWeights* w, int use, bool sum,
                                   const QRXDiscreteStatistics& statistics)
    : QRXDiscreteStatistics(statistics), weights(w), useWeights(use), totalIsSum(sum), model(owner) {}

short MDLDiscreteStats::valueTermsByMatrix(int32_t v, int32_t n, const MDLSimilarityMatrix* matrix, double& s,
                                           double& d) const {
  return discreteTermsByMatrix(v, n, getFrequencies(), matrix, weightedTotal, s, d);
}

short MDLDiscreteStats::recordTermsByMatrix(const QRXField* field, double& s, double& d,
                                            const MDLSimilarityMatrix* matrix) const {
  s = 0.0;
  d = 0.0;
  int32_t v = -1;
  if (field == nullptr || field->getIndexValue(v) != 1 || v < 0) return 1;
  // A readable value against statistics without frequencies is a valid comparison with nothing:
  // status 0 with both terms 0.0, unlike the status 1 of an unreadable value.
  if (getFrequencies() == nullptr) return 0;
  return valueTermsByMatrix(v, getNumberOfBuckets(), matrix, s, d);
}

short MDLDiscreteStats::countRecord(int32_t v, bool read, double sign) {
  const bool adding = sign > 0.0;
  // An unreadable value reaches the kernel statistics with a valid count of 0 and one record, and
  // the weighted totals stay as they are.
  if (!read) {
    if (adding) {
      update(0, 0, 1);
    } else {
      updateRemove(0, 0, 1);
    }
    return 1;
  }
  if (adding) {
    update(v, 1, 1);
  } else {
    updateRemove(v, 1, 1);
  }
  // The kernel statistics have taken the record by now, but a negative index has no weight to look
  // up, so the totals are left alone and the caller gets status 1.
  if (v < 0) return 1;
  const MDLValueWeights* w = activeWeights();
  if (w == nullptr) {
    // The sum is read after the update above, so it already includes or excludes this record:
    // going from 10 to 11 records gives 11.0. The other kind moves its own total by sign instead.
    weightedTotal = totalIsSum ? static_cast<double>(getSumOfFrequencies()) : weightedTotal + sign;
  } else if (w->usesLog()) {
    // These steps mirror discreteTotals for a single record. The two must change together, or
    // totals kept record by record drift away from totals computed from copied statistics.
    mismatchTotal += sign * w->b(v);
    if (w->w(v) > 0.0) weightedTotal += sign * std::log(w->w(v));
  } else {
    weightedTotal += sign * w->w(v);
  }
  return 0;
}

// --- categorical ------------------------------------------------------------------------

MDLCategoricalStats::MDLCategoricalStats(short& status, MDL* owner, const MDLValueWeights* w, int use)
    : MDLDiscreteStats(owner, w, use, true) {
  status = 0;
}

MDLCategoricalStats::MDLCategoricalStats(short& status, MDL* owner, const MDLValueWeights* w,
                                         const QRXDiscreteStatistics& statistics, int use)
    : MDLDiscreteStats(owner, w, use, true, statistics) {
  // Copied statistics arrive with their frequencies already counted, so the totals have to be
  // derived from them before any term is asked for.
  computeTotals();
  status = 0;
}

void MDLCategoricalStats::computeTotals() {
  const MDLValueWeights* w = activeWeights();
  if (w == nullptr) {
    weightedTotal = static_cast<double>(getSumOfFrequencies());
    mismatchTotal = 0.0;
    return;
  }
  discreteTotals(getFrequencies(), getNumberOfBuckets() - 1, w, weightedTotal, mismatchTotal);
}

short MDLCategoricalStats::valueTerms(int32_t v, int32_t n, double& s, double& d, int32_t k) const {
  // Without a model, or when it gives no matrix for k, the pointer is null and discreteTerms falls
  // back to exact matches.
  const MDLSimilarityMatrix* m = model != nullptr ? model->categoricalMatrix(k) : nullptr;
  return discreteTerms(v, n, getFrequencies(), m, activeWeights(), static_cast<double>(getSumOfFrequencies()),
                       weightedTotal, mismatchTotal, s, d);
}

short MDLCategoricalStats::recordTerms(const QRXField* field, double& s, double& d, int32_t k) const {
  s = 0.0;
  d = 0.0;
  int32_t v = -1;
  if (field == nullptr || field->getIndexValue(v) != 1 || v < 0) return 1;
  if (getFrequencies() == nullptr) return 0;
  return valueTerms(v, getNumberOfBuckets(), s, d, k);
}

short MDLCategoricalStats::addRecord(const QRXField* field) {
  int32_t v = -1;
  const bool read = field != nullptr && field->getIndexValue(v) == 1;
  return countRecord(v, read, 1.0);
}

short MDLCategoricalStats::removeRecord(const QRXField* field) {
  int32_t v = -1;
  const bool read = field != nullptr && field->getIndexValue(v) == 1;
  return countRecord(v, read, -1.0);
}

// --- discretised ------------------------------------------------------------------------

MDLDiscretizedStats::MDLDiscretizedStats(short& status, MDL* owner, const MDLValueWeights* w,
                                         const QRXNumericField* field, double unit, int use)
    : MDLDiscreteStats(owner, w, use, false),
      distanceUnit(unit),
      cycleLength(field != nullptr ? field->getCycleLength() : 0.0) {
  status = 0;
}

MDLDiscretizedStats::MDLDiscretizedStats(short& status, MDL* owner, const MDLValueWeights* w,
                                         const QRXDiscreteStatistics& statistics, const QRXNumericField* field,
                                         double unit, int use)
    : MDLDiscreteStats(owner, w, use, false, statistics),
      distanceUnit(unit),
      cycleLength(field != nullptr ? field->getCycleLength() : 0.0) {
  computeTotals(field);
  status = 0;
}

void MDLDiscretizedStats::computeTotals(const QRXNumericField* field) {
  const MDLValueWeights* w = activeWeights();
  if (w != nullptr) {
    discreteTotals(getFrequencies(), getNumberOfBuckets() - 1, w, weightedTotal, mismatchTotal);
    return;
  }
  // If there is no field or no value array, last stays -1 and the unweighted total is 0.0. The
  // returned array belongs to this function and is freed with the pointer.
  int32_t last = -1;
  if (field != nullptr) {
    std::unique_ptr<QRXArray<double>> values(field->getAllRealValues());
    last = values != nullptr ? values->size() : -1;
  }
  discreteTotals(getFrequencies(), last, nullptr, weightedTotal, mismatchTotal);
}

short MDLDiscretizedStats::valueTerms(int32_t v, double& s, double& d, const MDLSimilarityMatrix* matrix) const {
  return discreteTerms(v, getNumberOfBuckets(), getFrequencies(), matrix, activeWeights(),
                       static_cast<double>(getSumOfFrequencies()), weightedTotal, mismatchTotal, s, d);
}

short MDLDiscretizedStats::recordTerms(const QRXField* field, double& s, double& d,
                                       const MDLSimilarityMatrix* matrix) const {
  s = 0.0;
  d = 0.0;
  int32_t v = -1;
  if (field == nullptr || field->getIndexValue(v) != 1 || v < 0) return 1;
  return valueTerms(v, s, d, matrix);
}

short MDLDiscretizedStats::addRecord(const QRXField* field) {
  double x = 0.0;
  // Whether the record counts as read is decided by the real value; the index is asked for only
  // after that succeeds, and an unread value goes on as -1.
  const bool read = field != nullptr && field->getRealValue(x) == 1;
  return countRecord(read ? field->getIndexValue() : -1, read, 1.0);
}

short MDLDiscretizedStats::removeRecord(const QRXField* field) {
  double x = 0.0;
  const bool read = field != nullptr && field->getRealValue(x) == 1;
  return countRecord(read ? field->getIndexValue() : -1, read, -1.0);
}

// --- numeric ------------------------------------------------------------------------------

MDLNumericStats::MDLNumericStats(short& status, MDL* owner, int32_t buckets, double width, double lowest,
                                 double highest, double minimum, double maximum, const MDLValueWeights* w,
                                 double unit, int use)
    : statistics(buckets, width, lowest, highest, QRX_WU_ABSOLUTE),
      weights(w),
      useWeights(use),
      distanceUnit(unit),
      model(owner) {
  // The observed extremes span the outer buckets before anything is counted.
  statistics.set(nullptr, 0, 0, minimum, maximum, 0.0, 0.0, nullptr, nullptr, nullptr);
  // Equal extremes mark the whole field as one-valued. holdsOnly still checks the counted values,
  // since a segment may be empty.
  mvOneValued = minimum == maximum;
  buildWidths();
  status = 0;
}

MDLNumericStats::MDLNumericStats(short& status, MDL* owner, const QRXArray<double>& limits, QRX_WidthUnit unit,
                                 double minimum, double maximum, const MDLValueWeights* w, double distance,
                                 int use)
    : statistics(&limits, unit),
      weights(w),
      useWeights(use),
      distanceUnit(distance),
      model(owner) {
  // The extremes have to be set before buildWidths, which copies the bucket limits once; limits
  // that moved later would not reach the cached widths.
  statistics.set(nullptr, 0, 0, minimum, maximum, 0.0, 0.0, nullptr, nullptr, nullptr);
  mvOneValued = minimum == maximum;
  buildWidths();
  status = 0;
}

MDLNumericStats::MDLNumericStats(short& status, MDL* owner, const MDLValueWeights* w,
                                 const QRXContinuousStatistics& copied, double unit, int use, int32_t fieldIndex)
    : statistics(copied),
      weights(w),
      useWeights(use),
      distanceUnit(unit),
      model(owner) {
  buildWidths();
  const int32_t n = statistics.getNumberOfBuckets();
  int32_t lo = 0;
  int32_t hi = n + 1;
  // The default range covers every bucket including the outer ones. For a known field the model
  // may narrow it, by the same call valueTerms makes, so that total and sums run over the same
  // buckets.
  if (fieldIndex >= 0 && model != nullptr) model->bucketRange(fieldIndex, n, lo, hi);
  computeTotals(lo, hi);
  // Whether the field holds one value is the population's to say.
  const std::vector<QRXNumericField*>* fields = model != nullptr ? &model->getNumericFields() : nullptr;
  if (fields != nullptr && fieldIndex >= 0 && static_cast<size_t>(fieldIndex) < fields->size()) {
    const QRXNumericField* field = (*fields)[static_cast<size_t>(fieldIndex)];
    const QRXContinuousStatistics* population = field != nullptr ? field->getContStatistics() : nullptr;
    // The count is tested first because the extremes of a population without valid values say
    // nothing about the field.
    mvOneValued = population != nullptr && population->getNbValidValues() > 0 &&
                  population->getMin() == population->getMax();
  }
  status = 0;
}

MDLNumericStats::~MDLNumericStats() {}

int32_t MDLNumericStats::getNumberOfBuckets() const { return statistics.getNumberOfBuckets(); }
int64_t MDLNumericStats::getFrequency(int32_t bucket) const { return statistics.getFrequency(bucket); }
double MDLNumericStats::getValuesSum(int32_t bucket) const { return statistics.getValuesSum(bucket); }
int MDLNumericStats::getBucketLimits(int32_t bucket, double& lower, double& upper) const {
  return statistics.getBucketLimits(bucket, lower, upper);
}

void MDLNumericStats::buildWidths() {
  const int32_t n = statistics.getNumberOfBuckets();
  // There are n inner buckets, 1 to n, plus outer buckets 0 and n + 1 for values beyond the
  // limits, so every cached array needs n + 2 entries.
  const int32_t slots = n + 2;
  widths.reset(new QRXArray<double>(0.0, slots));
  inverseWidths.reset(new QRXArray<double>(0.0, slots));
  densities.reset(new QRXArray<double>(0.0, slots));
  mvFrequency.assign(static_cast<size_t>(slots), 0.0);
  mvLower.assign(static_cast<size_t>(slots), 0.0);
  mvUpper.assign(static_cast<size_t>(slots), 0.0);
  for (int32_t k = 0; k < slots; ++k) {
    double lower = 0.0;
    double upper = 0.0;
    statistics.getBucketLimits(k, lower, upper);
    double width = upper - lower;
    // The negated test also catches a NaN. A width of 0 then gives an inverse and a density of 0
    // instead of a division by zero; a bucket from 10 to 14 with 20 records gets width 4, inverse
    // 0.25 and density 5.
    if (!(width > 0.0)) width = 0.0;
    const double f = static_cast<double>(statistics.getFrequency(k));
    widths->addAsLast(width);
    inverseWidths->addAsLast(width > 0.0 ? 1.0 / width : 0.0);
    densities->addAsLast(width > 0.0 ? f / width : 0.0);
    mvFrequency[static_cast<size_t>(k)] = f;
    mvLower[static_cast<size_t>(k)] = lower;
    mvUpper[static_cast<size_t>(k)] = upper;
  }
  mvAscending = true;
  for (size_t k = 0; k < mvLower.size(); ++k) {
    // Written as negated comparisons so that a NaN limit also clears the flag. valueTermsInRange
    // may stop early only while the flag holds, as a later bucket could otherwise still lie near
    // the value.
    if (!(mvUpper[k] >= mvLower[k]) || (k > 0 && !(mvLower[k] >= mvLower[k - 1]))) mvAscending = false;
  }
}

bool MDLNumericStats::holdsOnly(double x) const {
  // A field of one value has a histogram of no width, or of a width made
  // up for it: its similarity masses say nothing about the value itself,
  // which every record holds.
  return mvOneValued && statistics.getNbValidValues() > 0 && statistics.getMin() == statistics.getMax() &&
         x == statistics.getMin();
}

// Both bounds are inclusive and must lie within 0 to n + 1. The range matters because valueTerms
// takes its weighted sums from these totals: a bucket counted in one but not the other would shift
// d.
void MDLNumericStats::computeTotals(int32_t lo, int32_t hi) {
  const MDLValueWeights* w = useWeights ? weights : nullptr;
  weightedTotal = 0.0;
  mismatchTotal = 0.0;
  for (int32_t i = lo; i <= hi; ++i) {
    const double f = static_cast<double>(statistics.getFrequency(i));
    if (w == nullptr) {
      weightedTotal += f;
    } else if (w->usesLog()) {
      mismatchTotal += f * w->b(i);
      if (w->w(i) > 0.0) weightedTotal += f * std::log(w->w(i));
    } else {
      weightedTotal += f * w->w(i);
    }
  }
}

short MDLNumericStats::valueTerms(double x, double& s, double& d, int32_t k) const {
  s = 0.0;
  d = 0.0;
  const double* table = model != nullptr ? model->numericTable(k) : nullptr;
  // Without a table there is nothing to compare with, so both terms stay 0.0 and the status is
  // still 0. A table also implies a model, which is why the calls below use it unchecked.
  if (table == nullptr) return 0;
  const int32_t n = statistics.getNumberOfBuckets();
  int32_t lo = 0;
  int32_t hi = n + 1;
  model->bucketRange(k, n, lo, hi);
  const bool point = holdsOnly(x);
  if (point) {
    // One value is no outlier: every bucket holds it, the outer ones too.
    lo = 0;
    hi = n + 1;
  }
  const MDLValueWeights* w = useWeights ? weights : nullptr;
  double mismatch = 0.0;
  for (int32_t i = lo; i <= hi; ++i) {
    const size_t b = static_cast<size_t>(i);
    if (!(mvFrequency[b] > 0.0)) continue;
    // The interval similarity times the density gives the similar records of the bucket: 2.0 at
    // density 5 is 10 records. For a one-valued field the whole frequency counts instead, since a
    // bucket without width has density 0.
    const double mass = point ? mvFrequency[b]
                              : qrxDemIntervalSimilarity(x, mvLower[b], mvUpper[b], table) * densities->array()[i];
    if (w == nullptr) {
      s += mass;
    } else if (w->usesLog()) {
      s += w->a(i) * mass;
      mismatch += w->b(i) * mass;
    } else {
      s += w->w(i) * mass;
    }
  }
  if (w == nullptr) {
    double all = 0.0;
    // The unweighted total is summed afresh over all buckets, outer ones included, even when the
    // similarity sum ran over a narrower range.
    for (int32_t i = 0; i <= n + 1; ++i) all += mvFrequency[static_cast<size_t>(i)];
    d = all - s;
    // Outliers treated as missing are not dissimilar records either, so the outer buckets come off
    // d: with 13 records in all, 3 of them outer, and s 6, d goes from 7 to 4.
    if (!point && model->numericOutlierTreatment(k) == QRX_OT_AS_MISSING) {
      d -= mvFrequency[0] + mvFrequency[static_cast<size_t>(n) + 1];
    }
    if (d < 0.0) {
      s = all;
      d = 0.0;
    }
  } else if (w->usesLog()) {
    d = mismatchTotal - mismatch;
    if (d < 0.0) {
      s = mismatchTotal;
      d = 0.0;
    }
  } else {
    d = weightedTotal - s;
    if (d < 0.0) {
      s = weightedTotal;
      d = 0.0;
    }
  }
  return 0;
}

short MDLNumericStats::valueTermsInRange(double x, int32_t lo, int32_t hi, const double* table, double& s,
                                         double& d) const {
  s = 0.0;
  d = 0.0;
  if (table == nullptr) return 0;
  if (lo < 0) lo = 0;
  // The loops below index the cached vectors directly, so the caller's range is cut to the buckets
  // that exist; a range that ends up empty gives s = 0.0.
  if (hi > keptBuckets() - 1) hi = keptBuckets() - 1;
  const bool point = holdsOnly(x);
  if (point) {
    lo = 0;
    hi = keptBuckets() - 1;
  }
  const MDLValueWeights* w = useWeights ? weights : nullptr;
  int32_t r = 0;
  double wr = 0.0;
  if (w != nullptr) {
    statistics.getHistoBucket(x, r);
    // A pair of buckets is weighted by the geometric mean of its two weights, and this is the
    // factor of the bucket holding x: weights 4 and 9 give 2 * 3 = 6. For information weights the
    // logarithms take the place of the weights.
    wr = w->usesLog() ? rootLogWeight(w->w(r)) : std::sqrt(w->w(r));
  }
  // Summed in a local: s may alias what the loop reads.
  double sum = 0.0;
  const double* dens = densities->array();
  // Adjacent buckets share a limit: the lookup at a bucket's upper limit is
  // the one at the next bucket's lower limit.
  const double scale = table[QRX_DEM_TABLE_SCALE];
  double lastLimit = 0.0;
  double lastLookup = 0.0;
  // Needed because lastLimit starts at 0.0, which a first bucket could truly have as its lower
  // limit; without the flag it would reuse a lookup that was never made.
  bool haveLast = false;
  if (w == nullptr && point) {
    for (int32_t i = lo; i <= hi; ++i) {
      sum += mvFrequency[static_cast<size_t>(i)];
    }
  } else if (w == nullptr) {
    // An empty bucket has density 0 and adds nothing: it is not skipped,
    // so that its limits still serve the next bucket.
    for (int32_t i = lo; i <= hi; ++i) {
      const size_t b = static_cast<size_t>(i);
      // Limits are turned into signed distances from x in table units: a lower limit of 14 with x
      // 10 and scale 0.5 gives 2.0, and limits below x come out negative.
      const double zLower = (mvLower[b] - x) * scale;
      // Past 3.5 every later limit looks up the whole mass: nothing more
      // to add once the limits ascend.
      if (zLower > 3.5 && mvAscending) break;
      const double lower = haveLast && mvLower[b] == lastLimit ? lastLookup : qrxDemTableLookup(zLower, table);
      lastLimit = mvUpper[b];
      lastLookup = qrxDemTableLookup((lastLimit - x) * scale, table);
      haveLast = true;
      // The difference of the two lookups is the similarity mass across the bucket, and the
      // density turns it into records; a difference of 2.0 at density 5 adds 10.
      sum += (lastLookup - lower) * dens[i];
    }
  }
  for (int32_t i = lo; w != nullptr && i <= hi; ++i) {
    const size_t b = static_cast<size_t>(i);
    // Skipping an empty bucket leaves lastLimit at an earlier bucket's end. The comparison below
    // then makes a fresh lookup unless the limits really are equal, so a gap cannot bring in a
    // wrong value.
    if (!(mvFrequency[b] > 0.0)) continue;
    const double lower = haveLast && mvLower[b] == lastLimit ? lastLookup
                                                             : qrxDemTableLookup((mvLower[b] - x) * scale, table);
    lastLimit = mvUpper[b];
    lastLookup = qrxDemTableLookup((lastLimit - x) * scale, table);
    haveLast = true;
    const double mass = point ? mvFrequency[b] : (lastLookup - lower) * dens[i];
    if (w->usesLog()) {
      if (w->w(i) > 0.0 && w->w(r) > 0.0) sum += mass * rootLogWeight(w->w(i)) * wr;
    } else {
      sum += mass * std::sqrt(w->w(i)) * wr;
    }
  }
  s = sum;
  d = weightedTotal - s;
  // The similar part can come out above the total, for instance through rounding. Capping it keeps
  // d from going negative and s + d equal to the total: s 10.2 against 10 becomes s 10 and d 0.
  if (d < 0.0) {
    s = weightedTotal;
    d = 0.0;
  }
  return 0;
}

short MDLNumericStats::recordTerms(const QRXField* field, double& s, double& d, int32_t k) const {
  s = 0.0;
  d = 0.0;
  double x = 0.0;
  // A field that gives no real value is reported as status 1 with zero terms, which sets it apart
  // from a value that is merely unlike the segment.
  if (field == nullptr || field->getRealValue(x) == 0) return 1;
  return valueTerms(x, s, d, k);
}

short MDLNumericStats::recordTermsInRange(const QRXField* field, double& s, double& d, int32_t lo, int32_t hi,
                                          const double* table) const {
  s = 0.0;
  d = 0.0;
  double x = 0.0;
  if (field == nullptr || field->getRealValue(x) == 0) return 1;
  return valueTermsInRange(x, lo, hi, table, s, d);
}

// Expects the kernel statistics to have been updated already, since the cached frequency is read
// back from them and not moved by sign.
void MDLNumericStats::countValue(int32_t r, double sign) {
  const MDLValueWeights* w = useWeights ? weights : nullptr;
  if (w == nullptr) {
    weightedTotal += sign;
  } else if (w->usesLog()) {
    mismatchTotal += sign * w->b(r);
    if (w->w(r) > 0.0) weightedTotal += sign * std::log(w->w(r));
  } else {
    weightedTotal += sign * w->w(r);
  }
  if (r >= 0 && r < densities->size()) {
    // One record changes the density by one inverse width: at width 4 a density of 5 becomes 5.25
    // on adding and 4.75 on removing. A bucket without width has inverse 0 and stays at 0.
    densities->array()[r] += sign * (*inverseWidths)[r];
    mvFrequency[static_cast<size_t>(r)] = static_cast<double>(statistics.getFrequency(r));
    // An emptied bucket has no density left over from the sums.
    if (mvFrequency[static_cast<size_t>(r)] == 0.0) densities->array()[r] = 0.0;
  }
}

short MDLNumericStats::addRecord(const QRXField* field) {
  double x = 0.0;
  if (field == nullptr || field->getRealValue(x) == 0) {
    statistics.update(x, 0, 1);
    return 1;
  }
  statistics.update(x, 1, 1);
  int32_t r = -1;
  // The bucket is looked up by the same statistics that counted the value, so the totals and the
  // density change for the bucket whose frequency has just moved.
  statistics.getHistoBucket(x, r);
  countValue(r, 1.0);
  return 0;
}

short MDLNumericStats::removeRecord(const QRXField* field) {
  double x = 0.0;
  if (field == nullptr || field->getRealValue(x) == 0) {
    statistics.updateRemove(x, 0);
    return 1;
  }
  // Removal keeps the order of addRecord, statistics first. Otherwise countValue would read the
  // old frequency and miss that the bucket has just become empty.
  statistics.updateRemove(x, 1);
  int32_t r = -1;
  statistics.getHistoBucket(x, r);
  countValue(r, -1.0);
  return 0;
}

void MDLNumericStats::addFrom(const MDLNumericStats& other) {
  if (useWeights) {
    weightedTotal += other.weightedTotal;
    mismatchTotal += other.mismatchTotal;
  }
  const int32_t n = densities->size() > other.densities->size() ? densities->size() : other.densities->size();
  for (int32_t i = 0; i < n && i < densities->size(); ++i) densities->array()[i] += (*other.densities)[i];
  // The frequencies are read back from this object's own statistics, which nothing here merges.
  // The caller has to merge those first, or the cache keeps the counts from before the merge.
  for (int32_t i = 0; i < densities->size(); ++i) {
    mvFrequency[static_cast<size_t>(i)] = static_cast<double>(statistics.getFrequency(i));
  }
}
