// The template of MDLSegment that walks a segment's values against another
// segment's statistics; included by MDLSegment.h only.
#ifndef MDL_SEGMENT_TERMS_H
#define MDL_SEGMENT_TERMS_H

#include "MDL.h"

// The segment itself supplies how often each value occurs, while the other segment supplies the
// terms, so swapping the two changes the result. Any group other than categorical or discretised
// takes the numeric path at the end.
template <class Fn>
bool MDLSegment::valueTermsAgainst(const MDLSegment& against, int byMatrix, int32_t group, int32_t i, Fn fn) const {
  double s = 0.0;
  double d = 0.0;
  const size_t k = static_cast<size_t>(i);
  if (group == MDL_CATEGORICAL) {
    const MDLCategoricalStats& own = *mvCategorical[k];
    const MDLCategoricalStats& st = *against.mvCategorical[k];
    // This is tested before the first call of fn, so a false answer means that fn never ran.
    if (own.getFrequencies() == nullptr || st.getFrequencies() == nullptr) return false;
    const int32_t count = own.getNumberOfBuckets();
    const int32_t n = st.getNumberOfBuckets();
    for (int32_t j = 0; j < count; ++j) {
      const double f = static_cast<double>(own.getFrequency(j));
      if (!(f > 0.0)) continue;
      // The index j comes from this segment but n counts the other's buckets. With 4 buckets here
      // and 3 there, j = 3 is still asked with n = 3.
      const short rc = byMatrix ? st.valueTermsByMatrix(j, n, model->categoricalMatrixOf(i), s, d)
                                : st.valueTerms(j, n, s, d, i);
      if (rc == 0) fn(f, s, d);
    }
    return true;
  }
  if (group == MDL_DISCRETIZED) {
    const MDLDiscretizedStats& own = *mvDiscretized[k];
    const MDLDiscretizedStats& st = *against.mvDiscretized[k];
    if (own.getFrequencies() == nullptr || st.getFrequencies() == nullptr) return false;
    const int32_t count = own.getNumberOfBuckets();
    const int32_t n = st.getNumberOfBuckets();
    const MDLSimilarityMatrix* m = model->discretizedMatrix(i);
    for (int32_t j = 0; j < count; ++j) {
      const double f = static_cast<double>(own.getFrequency(j));
      if (!(f > 0.0)) continue;
      const short rc = byMatrix ? st.valueTermsByMatrix(j, n, m, s, d) : st.valueTerms(j, s, d, m);
      if (rc == 0) fn(f, s, d);
    }
    return true;
  }
  const MDLNumericStats& own = *mvNumeric[k];
  const MDLNumericStats& st = *against.mvNumeric[k];
  int32_t lo = 0;
  int32_t hi = 0;
  // Each segment gets its own range, because their bucket counts may differ.
  model->bucketRange(i, own.getNumberOfBuckets(), lo, hi);
  int32_t otherLo = 0;
  int32_t otherHi = 0;
  model->bucketRange(i, st.getNumberOfBuckets(), otherLo, otherHi);
  for (int32_t j = lo; j <= hi; ++j) {
    const double fj = static_cast<double>(own.getFrequency(j));
    if (!(fj > 0.0)) continue;
    // The mean stands for the bucket: a sum of 30 over 4 records gives x = 7.5. The test above
    // keeps the divisor positive.
    const double x = own.getValuesSum(j) / fj;
    const short rc = byMatrix ? st.valueTermsInRange(x, otherLo, otherHi, model->numericTable(i), s, d)
                              : st.valueTerms(x, s, d, i);
    if (rc == 0) fn(fj, s, d);
  }
  // True is also the answer when no bucket held a record.
  return true;
}

#endif
