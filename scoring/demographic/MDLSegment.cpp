/*
 * Holds the statistics of one segment, one object per field in three active and three
 * supplementary lists, and measures how well records and whole segments agree with them. For
 * scoring, a record's values are read once into an MDLRecordValues, each field yields a similar
 * part s and a dissimilar part d, and the weighted sums become F and V. Terms of discrete values
 * can be worked out beforehand, so that scoring by matrix becomes a table lookup. Homogeneity and
 * quality reference use the same kind of terms with the segment compared against itself. Fields
 * are matched by position throughout, so all lists must keep the model's field order.
 */
#include "MDLSegment.h"

#include <cstring>
#include <limits>

#include "MDL.h"
#include "MDLSimilarityMatrix.h"
#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXNumericField.h"

namespace {

template <class T>
double at(const std::vector<T>& v, size_t i, T fallback) {
  // A list shorter than the fields gives the fallback instead of a read past its end.
  return i < v.size() ? v[i] : fallback;
}

// Adds one field's terms to F and V.
inline void accumulate(double s, double d, double w, double alpha, double& v, double& f) {
  // Only half of V is summed here; scoreValues doubles it at the end. With s = 0.75, d = 0.25,
  // weight 2 and alpha 0.5, f grows by 1.5 and v by (0.75 - 0.5) * 2 = 0.5.
  f += s * w;
  v += (s - (s + d) * alpha) * w;
}

}  // namespace

// --- construction ------------------------------------------------------------------------

MDLSegment::MDLSegment(short& status, const std::vector<QRXNumericField*>& numeric,
                       const std::vector<QRXNumericField*>& discretized, const std::vector<QRXField*>& categorical,
                       const std::vector<QRXNumericField*>& suppNumeric,
                       const std::vector<QRXNumericField*>& suppDiscretized,
                       const std::vector<QRXField*>& suppCategorical, const std::vector<double>& numericUnits,
                       const std::vector<double>& discretizedUnits, MDL* owner)
    : model(owner) {
  status = 0;
  const int weighted = model->isValueWeighted();
  // Gives null when the model is not value weighted or has no entry for the field; the flag passed
  // along with the weights then says so too.
  auto weightOf = [&](const std::vector<MDLValueWeights*>& list, size_t i) -> MDLValueWeights* {
    return weighted && i < list.size() ? list[i] : nullptr;
  };
  for (size_t i = 0; i < categorical.size(); ++i) {
    MDLValueWeights* w = weightOf(model->getCategoricalWeights(), i);
    mvCategorical.emplace_back(
        std::unique_ptr<MDLCategoricalStats>(new MDLCategoricalStats(status, model, w, w != nullptr)));
  }
  for (size_t i = 0; i < discretized.size(); ++i) {
    MDLValueWeights* w = weightOf(model->getDiscretizedWeights(), i);
    mvDiscretized.emplace_back(std::unique_ptr<MDLDiscretizedStats>(new MDLDiscretizedStats(
        status, model, w, discretized[i], at(discretizedUnits, i, -1.0), w != nullptr)));
  }
  auto newNumeric = [&](const QRXNumericField* field, MDLValueWeights* w,
                        double unit) -> std::unique_ptr<MDLNumericStats> {
    // The bucket layout is taken from the field's own statistics in one of three ways: a fixed
    // empty layout when there are none, the explicit limits when the field has them, otherwise a
    // layout of one common width.
    const QRXContinuousStatistics* c = field != nullptr ? field->getContStatistics() : nullptr;
    if (c == nullptr) {
      return std::unique_ptr<MDLNumericStats>(
          new MDLNumericStats(status, model, 10, 0.0, 0.0, 0.0, 0.0, 0.0, w, unit, w != nullptr));
    }
    if (c->getBucketLimits() != nullptr) {
      return std::unique_ptr<MDLNumericStats>(new MDLNumericStats(status, model, *c->getBucketLimits(),
                                                                  c->getBucketWidthUnit(), c->getMin(),
                                                                  c->getMax(), w, unit, w != nullptr));
    }
    double lower = 0.0;
    double upper = 0.0;
    // The common width is measured on bucket 1: limits 10 and 15 give a width of 5.
    c->getBucketLimits(1, lower, upper);
    return std::unique_ptr<MDLNumericStats>(
        new MDLNumericStats(status, model, c->getNumberOfBuckets(), upper - lower, c->getLowestLimit(),
                            c->getHighestLimit(), c->getMin(), c->getMax(), w, unit, w != nullptr));
  };
  for (size_t i = 0; i < numeric.size(); ++i) {
    mvNumeric.emplace_back(newNumeric(numeric[i], weightOf(model->getNumericWeights(), i),
                                      at(numericUnits, i, -1.0)));
  }
  for (QRXField* field : suppCategorical) {
    (void)field;
    mvSuppCategorical.emplace_back(
        std::unique_ptr<MDLCategoricalStats>(new MDLCategoricalStats(status, model, nullptr, 0)));
  }
  for (QRXNumericField* field : suppDiscretized) {
    mvSuppDiscretized.emplace_back(std::unique_ptr<MDLDiscretizedStats>(
        new MDLDiscretizedStats(status, model, nullptr, field, -10.0, 0)));
  }
  // Supplementary fields get no value weights, and scoring and the measures below do not loop over
  // them.
  for (QRXNumericField* field : suppNumeric) mvSuppNumeric.emplace_back(newNumeric(field, nullptr, -10.0));
  // Homogeneities start at -1.0, which no computed ratio of the non-negative sums yields, so it
  // marks a field not yet computed.
  mvCategoricalHomogeneity.reset(new QRXArray<double>(-1.0, static_cast<int32_t>(categorical.size())));
  mvDiscretizedHomogeneity.reset(new QRXArray<double>(-1.0, static_cast<int32_t>(discretized.size())));
  mvNumericHomogeneity.reset(new QRXArray<double>(-1.0, static_cast<int32_t>(numeric.size())));
  status = 0;
}

MDLSegment::MDLSegment(short& status, const std::vector<const QRXContinuousStatistics*>& numeric,
                       const std::vector<const QRXDiscreteStatistics*>& discretized,
                       const std::vector<const QRXDiscreteStatistics*>& categorical,
                       const std::vector<const QRXContinuousStatistics*>& suppNumeric,
                       const std::vector<const QRXDiscreteStatistics*>& suppDiscretized,
                       const std::vector<const QRXDiscreteStatistics*>& suppCategorical,
                       const std::vector<QRXNumericField*>& discretizedFields,
                       const std::vector<QRXNumericField*>& suppDiscretizedFields,
                       const std::vector<double>& numericUnits, const std::vector<double>& discretizedUnits,
                       MDL* owner)
    : model(owner) {
  status = 0;
  // Unlike the constructor above, this one starts from statistics that already hold counts, such
  // as those buildGlobalSegment collects from the fields.
  const int weighted = model->isValueWeighted();
  auto weightOf = [&](const std::vector<MDLValueWeights*>& list, size_t i) -> MDLValueWeights* {
    return weighted && i < list.size() ? list[i] : nullptr;
  };
  // Used in place of null statistics, so that a field without any still gets an object and the
  // fields after it keep their positions.
  const QRXDiscreteStatistics emptyDiscrete;
  const QRXContinuousStatistics emptyContinuous;
  for (size_t i = 0; i < categorical.size(); ++i) {
    MDLValueWeights* w = weightOf(model->getCategoricalWeights(), i);
    const QRXDiscreteStatistics& c = categorical[i] != nullptr ? *categorical[i] : emptyDiscrete;
    mvCategorical.emplace_back(
        std::unique_ptr<MDLCategoricalStats>(new MDLCategoricalStats(status, model, w, c, w != nullptr)));
  }
  for (size_t i = 0; i < discretized.size(); ++i) {
    MDLValueWeights* w = weightOf(model->getDiscretizedWeights(), i);
    const QRXDiscreteStatistics& c = discretized[i] != nullptr ? *discretized[i] : emptyDiscrete;
    // The field list may be shorter than the statistics list; the statistics object then gets no
    // field.
    QRXNumericField* field = i < discretizedFields.size() ? discretizedFields[i] : nullptr;
    mvDiscretized.emplace_back(std::unique_ptr<MDLDiscretizedStats>(
        new MDLDiscretizedStats(status, model, w, c, field, at(discretizedUnits, i, -1.0), w != nullptr)));
  }
  for (size_t i = 0; i < numeric.size(); ++i) {
    MDLValueWeights* w = weightOf(model->getNumericWeights(), i);
    const QRXContinuousStatistics& c = numeric[i] != nullptr ? *numeric[i] : emptyContinuous;
    // The last argument is the field's position among the model's numeric fields. Supplementary
    // fields below have no such position and pass -1.
    mvNumeric.emplace_back(std::unique_ptr<MDLNumericStats>(new MDLNumericStats(
        status, model, w, c, at(numericUnits, i, -1.0), w != nullptr, static_cast<int32_t>(i))));
  }
  for (const QRXDiscreteStatistics* c : suppCategorical) {
    mvSuppCategorical.emplace_back(std::unique_ptr<MDLCategoricalStats>(
        new MDLCategoricalStats(status, model, nullptr, c != nullptr ? *c : emptyDiscrete, 0)));
  }
  for (size_t i = 0; i < suppDiscretized.size(); ++i) {
    const QRXDiscreteStatistics* c = suppDiscretized[i];
    QRXNumericField* field = i < suppDiscretizedFields.size() ? suppDiscretizedFields[i] : nullptr;
    mvSuppDiscretized.emplace_back(std::unique_ptr<MDLDiscretizedStats>(
        new MDLDiscretizedStats(status, model, nullptr, c != nullptr ? *c : emptyDiscrete, field, -10.0, 0)));
  }
  for (const QRXContinuousStatistics* c : suppNumeric) {
    mvSuppNumeric.emplace_back(std::unique_ptr<MDLNumericStats>(
        new MDLNumericStats(status, model, nullptr, c != nullptr ? *c : emptyContinuous, -10.0, 0, -1)));
  }
  mvCategoricalHomogeneity.reset(new QRXArray<double>(-1.0, static_cast<int32_t>(categorical.size())));
  mvDiscretizedHomogeneity.reset(new QRXArray<double>(-1.0, static_cast<int32_t>(discretized.size())));
  mvNumericHomogeneity.reset(new QRXArray<double>(-1.0, static_cast<int32_t>(numeric.size())));
  status = 0;
}

MDLSegment::~MDLSegment() {}

// --- scoring ----------------------------------------------------------------------------------

void MDLRecordValues::read(const MDL& model, const std::vector<QRXNumericField*>& numericFields,
                           const std::vector<QRXNumericField*>& discretizedFields,
                           const std::vector<QRXField*>& categoricalFields) {
  // Resizing to the same size leaves the storage alone, so a record object that is reused, as
  // mvRecord is, allocates only on its first read or when fields are added.
  const size_t nc = categoricalFields.size();
  const size_t nd = discretizedFields.size();
  const size_t nn = numericFields.size();
  categorical.resize(nc);
  categoricalMatrix.resize(nc);
  categoricalWeight.resize(nc);
  discretized.resize(nd);
  discretizedMatrix.resize(nd);
  discretizedWeight.resize(nd);
  numeric.resize(nn);
  numericRead.resize(nn);
  numericTable.resize(nn);
  numericAsIs.resize(nn);
  numericWeight.resize(nn);
  for (size_t i = 0; i < nc; ++i) {
    const int32_t k = static_cast<int32_t>(i);
    int32_t v = -1;
    const QRXField* field = categoricalFields[i];
    // An index is taken only when the read reports 1 and the index is not negative. Anything else
    // becomes -1, which scoreValues skips, so a missing value adds neither similarity nor
    // dissimilarity.
    categorical[i] = field != nullptr && field->getIndexValue(v) == 1 && v >= 0 ? v : -1;
    categoricalMatrix[i] = model.categoricalMatrixOf(k);
    categoricalWeight[i] = model.fieldWeight(MDL_CATEGORICAL, k);
  }
  for (size_t i = 0; i < nd; ++i) {
    const int32_t k = static_cast<int32_t>(i);
    int32_t v = -1;
    const QRXNumericField* field = discretizedFields[i];
    discretized[i] = field != nullptr && field->getIndexValue(v) == 1 && v >= 0 ? v : -1;
    discretizedMatrix[i] = model.discretizedMatrix(k);
    discretizedWeight[i] = model.fieldWeight(MDL_DISCRETIZED, k);
  }
  // Categorical fields come first, then discretized ones. prepareValueTerms lays out its tables in
  // the same order, and changing one without the other would pair values with the terms of another
  // field.
  discrete.resize(nc + nd);
  discreteWeight.resize(nc + nd);
  for (size_t i = 0; i < nc; ++i) {
    discrete[i] = categorical[i];
    discreteWeight[i] = categoricalWeight[i];
  }
  for (size_t i = 0; i < nd; ++i) {
    discrete[nc + i] = discretized[i];
    discreteWeight[nc + i] = discretizedWeight[i];
  }
  for (size_t i = 0; i < nn; ++i) {
    const int32_t k = static_cast<int32_t>(i);
    double x = 0.0;
    const QRXNumericField* field = numericFields[i];
    // An unreadable value leaves 0.0 in numeric, which looks like a real value, so numericRead has
    // to be checked first.
    numericRead[i] = field != nullptr && field->getRealValue(x) != 0 ? 1 : 0;
    numeric[i] = x;
    numericTable[i] = model.numericTable(k);
    // Decides in scoreValues whether the outer buckets take part in the comparison.
    numericAsIs[i] = model.numericOutlierTreatment(k) == QRX_OT_AS_IS ? 1 : 0;
    numericWeight[i] = model.fieldWeight(MDL_NUMERIC, k);
  }
}

// Reads the fields' current values into a record of its own, which allocates on each call;
// scoreRecord shares one record among all segments instead. The kept terms are not used on this
// path, as they hold matrix terms only.
short MDLSegment::score(const std::vector<QRXNumericField*>& numeric,
                        const std::vector<QRXNumericField*>& discretized, const std::vector<QRXField*>& categorical,
                        double& v, double& f) {
  MDLRecordValues record;
  record.read(*model, numeric, discretized, categorical);
  return scoreValues(record, 0, v, f);
}

// Like score, but comparing by matrix; it uses the kept terms when prepareValueTerms has been run
// for this segment.
short MDLSegment::scoreByMatrix(const std::vector<QRXNumericField*>& numeric,
                                const std::vector<QRXNumericField*>& discretized,
                                const std::vector<QRXField*>& categorical, double& v, double& f) {
  MDLRecordValues record;
  record.read(*model, numeric, discretized, categorical);
  return scoreValues(record, 1, v, f);
}

// Works out s and d for every value of every discrete field, so that scoreValues can look them up.
// The first pass lays out the table, the second fills it. Only the matrices are taken from the
// record, not its values, so any record that has been read for this model will do.
void MDLSegment::prepareValueTerms(const MDLRecordValues& record) {
  // Off until the table is complete: if an allocation throws midway, scoreValues goes on computing
  // directly instead of reading a partial table.
  mvTermsReady = false;
  const size_t nc = mvCategorical.size();
  const size_t fields = nc + mvDiscretized.size();
  auto statsOf = [&](size_t i) -> const MDLDiscreteStats& {
    if (i < nc) return *mvCategorical[i];
    return *mvDiscretized[i - nc];
  };
  auto matrixOf = [&](size_t i) -> const MDLSimilarityMatrix* {
    if (i < nc) return i < record.categoricalMatrix.size() ? record.categoricalMatrix[i] : nullptr;
    return i - nc < record.discretizedMatrix.size() ? record.discretizedMatrix[i - nc] : nullptr;
  };
  mvTermsStart.assign(fields, 0);
  // A count of -1 marks a field without frequencies, which differs from 0, a field with
  // frequencies but no values. scoreValues treats the two differently.
  mvTermsCount.assign(fields, -1);
  size_t total = 0;
  for (size_t i = 0; i < fields; ++i) {
    const MDLDiscreteStats& st = statsOf(i);
    const MDLSimilarityMatrix* m = matrixOf(i);
    // Starts count values, not doubles. Fields with 3 and 2 values start at 0 and 3, the total is
    // 5 and the table has 10 doubles; value 1 of the second field is at 2 * (3 + 1) = 8.
    mvTermsStart[i] = total;
    if (st.getFrequencies() == nullptr) continue;
    // With a matrix the table covers every value the matrix knows, not just those with a bucket in
    // this segment.
    mvTermsCount[i] = m != nullptr ? m->size() : st.getNumberOfBuckets();
    total += static_cast<size_t>(mvTermsCount[i]);
  }
  mvTerms.assign(2 * total, 0.0);
  for (size_t i = 0; i < fields; ++i) {
    const MDLDiscreteStats& st = statsOf(i);
    for (int32_t v = 0; v < mvTermsCount[i]; ++v) {
      double* t = &mvTerms[2 * (mvTermsStart[i] + static_cast<size_t>(v))];
      st.valueTermsByMatrix(v, st.getNumberOfBuckets(), matrixOf(i), t[0], t[1]);
    }
  }
  mvTermsReady = true;
}

// Adds up the terms of all fields the record has a value for and returns 0, or 1 with v and f at 0
// when no field counted. The results are also stored in the segment and overwritten by the next
// call. Weights come from the record, so it must have been read for the same model.
short MDLSegment::scoreValues(const MDLRecordValues& record, int byMatrix, double& v, double& f) {
  const double alpha = model->getAlpha();
  // Summed in locals: v and f may alias what the loops read.
  double sv = 0.0;
  double sf = 0.0;
  bool counted = false;
  double s = 0.0;
  double d = 0.0;
  // From 8.1 on with the terms kept: one row over the discrete fields.
  const bool kept = byMatrix && mvTermsReady && record.categorical.size() == mvCategorical.size() &&
                    record.discretized.size() == mvDiscretized.size() &&
                    record.discrete.size() == mvTermsCount.size();
  // When the terms are kept, this one loop covers both discrete groups, and the two separate loops
  // below are given a length of 0 so that no field counts twice.
  const size_t fields = kept ? record.discrete.size() : 0;
  for (size_t j = 0; j < fields; ++j) {
    const int32_t x = record.discrete[j];
    if (x < 0) continue;
    const int32_t n = mvTermsCount[j];
    // A count of -1 fails this test for any valid index and goes to the next branch. A value at or
    // beyond a real count was not tabulated and is computed on the spot in the last branch.
    if (x < n) {
      const double* t = &mvTerms[2 * (mvTermsStart[j] + static_cast<size_t>(x))];
      s = t[0];
      d = t[1];
    } else if (n < 0) {
      // No frequencies: counted with nothing.
      s = 0.0;
      d = 0.0;
    } else {
      const MDLDiscreteStats& st = j < mvCategorical.size()
                                       ? static_cast<const MDLDiscreteStats&>(*mvCategorical[j])
                                       : *mvDiscretized[j - mvCategorical.size()];
      const MDLSimilarityMatrix* m = j < mvCategorical.size() ? record.categoricalMatrix[j]
                                                              : record.discretizedMatrix[j - mvCategorical.size()];
      if (st.valueTermsByMatrix(x, st.getNumberOfBuckets(), m, s, d) != 0) continue;
    }
    counted = true;
    accumulate(s, d, record.discreteWeight[j], alpha, sv, sf);
  }
  // The shorter of the two lists sets the bound, so a record with fewer fields than the segment is
  // compared on those it has.
  const size_t nc = kept ? 0
                         : record.categorical.size() < mvCategorical.size() ? record.categorical.size()
                                                                            : mvCategorical.size();
  for (size_t i = 0; i < nc; ++i) {
    const int32_t k = static_cast<int32_t>(i);
    const int32_t x = record.categorical[i];
    if (x < 0) continue;
    const MDLCategoricalStats& st = *mvCategorical[i];
    s = 0.0;
    d = 0.0;
    // A field without frequencies still counts with s and d at 0: the sums stay the same, but the
    // record is not reported as unscorable.
    if (st.getFrequencies() != nullptr) {
      const short rc = byMatrix ? st.valueTermsByMatrix(x, st.getNumberOfBuckets(), record.categoricalMatrix[i], s, d)
                                : st.valueTerms(x, st.getNumberOfBuckets(), s, d, k);
      if (rc != 0) continue;
    }
    counted = true;
    accumulate(s, d, record.categoricalWeight[i], alpha, sv, sf);
  }
  const size_t nd = kept ? 0
                         : record.discretized.size() < mvDiscretized.size() ? record.discretized.size()
                                                                            : mvDiscretized.size();
  for (size_t i = 0; i < nd; ++i) {
    const int32_t x = record.discretized[i];
    if (x < 0) continue;
    const MDLDiscretizedStats& st = *mvDiscretized[i];
    s = 0.0;
    d = 0.0;
    if (!byMatrix) {
      // Without the matrix form the discretized statistics still receive the field's matrix, and a
      // nonzero return leaves the field out.
      if (st.valueTerms(x, s, d, record.discretizedMatrix[i]) != 0) continue;
    } else if (st.getFrequencies() != nullptr &&
               st.valueTermsByMatrix(x, st.getNumberOfBuckets(), record.discretizedMatrix[i], s, d) != 0) {
      continue;
    }
    counted = true;
    accumulate(s, d, record.discretizedWeight[i], alpha, sv, sf);
  }
  const size_t nn = record.numeric.size() < mvNumeric.size() ? record.numeric.size() : mvNumeric.size();
  for (size_t i = 0; i < nn; ++i) {
    const int32_t k = static_cast<int32_t>(i);
    if (!record.numericRead[i]) continue;
    const MDLNumericStats& st = *mvNumeric[i];
    short rc = 0;
    if (byMatrix) {
      // Outliers as is compare buckets 0 .. n + 1, otherwise 1 .. n.
      const int32_t lo = record.numericAsIs[i] ? 0 : 1;
      // keptBuckets includes the two outer buckets. With 10 inner buckets it is 12, so hi is 11
      // for lo = 0 and 10 for lo = 1.
      const int32_t hi = st.keptBuckets() - 1 - lo;
      rc = st.valueTermsInRange(record.numeric[i], lo, hi, record.numericTable[i], s, d);
    } else {
      rc = st.valueTerms(record.numeric[i], s, d, k);
    }
    // After a failed call s and d may still hold the preceding field's terms, so they must not be
    // added.
    if (rc != 0) continue;
    counted = true;
    accumulate(s, d, record.numericWeight[i], alpha, sv, sf);
  }
  // Completes V, of which accumulate summed only half. With s = 3, d = 1, weight 1 and alpha 0.5,
  // sv is 1, V is 2 and 2F - V is 4, so the score in scoreRecord is 3 / 4.
  v = sv * 2.0;
  f = sf;
  condorcetValue = v;
  similaritySum = f;
  return counted ? 0 : 1;
}

// --- quality measures --------------------------------------------------------------------

int32_t MDLSegment::fieldCount(int32_t group) const {
  switch (group) {
    case MDL_CATEGORICAL:
      return static_cast<int32_t>(mvCategorical.size());
    case MDL_DISCRETIZED:
      return static_cast<int32_t>(mvDiscretized.size());
    // Every group other than the first two is taken as numeric.
    default:
      return static_cast<int32_t>(mvNumeric.size());
  }
}

// Finds for each field the value that agrees best with the segment and divides the weighted sums
// of those best terms. This is the score level of a record made of the best values, by which
// scoreRecord scales real scores.
double MDLSegment::reference(int byMatrix, double& numerator, double& denominator) const {
  numerator = 0.0;
  denominator = 0.0;
  for (int32_t group = MDL_CATEGORICAL; group <= MDL_NUMERIC; ++group) {
    for (int32_t i = 0; i < fieldCount(group); ++i) {
      double best = 0.0;
      double num = 0.0;
      double den = 0.0;
      valueTermsAgainst(*this, byMatrix, group, i, [&](double f, double s, double d) {
        const double top = f * s;
        const double bottom = f * (s + d);
        // The frequency cancels out of the ratio but stays in the sums. A value with f = 6, s = 6,
        // d = 4 has 36 / 60 = 0.6 and beats one with f = 4, s = 4, d = 6 at 0.4, so 36 and 60 are
        // kept. Of equal ratios the first stays, and a field with no ratio above 0 adds nothing.
        if (bottom != 0.0 && top / bottom > best) {
          best = top / bottom;
          num = top;
          den = bottom;
        }
      });
      const double w = model->fieldWeight(static_cast<MDLFieldGroup>(group), i);
      numerator += num * w;
      denominator += den * w;
    }
  }
  return denominator != 0.0 ? numerator / denominator : 0.0;
}

double MDLSegment::qualityReference(double& numerator, double& denominator) const {
  return reference(0, numerator, denominator);
}

double MDLSegment::qualityReferenceByMatrix(double& numerator, double& denominator) const {
  return reference(1, numerator, denominator);
}

// Sums the terms of all values where reference keeps only the best one: the two values in the
// example there give (36 + 16) / (60 + 40) = 0.52. Results are stored per field and for the
// segment as a whole, replacing those of the preceding call.
double MDLSegment::homogeneityOf(int byMatrix, double& numerator, double& denominator) {
  numerator = 0.0;
  denominator = 0.0;
  // Indexed by group, so the order must follow the group constants.
  QRXArray<double>* lists[3] = {mvCategoricalHomogeneity.get(), mvDiscretizedHomogeneity.get(),
                                mvNumericHomogeneity.get()};
  for (int32_t group = MDL_CATEGORICAL; group <= MDL_NUMERIC; ++group) {
    for (int32_t i = 0; i < fieldCount(group); ++i) {
      double num = 0.0;
      double den = 0.0;
      if (!valueTermsAgainst(*this, byMatrix, group, i, [&](double f, double s, double d) {
            num += f * s;
            den += f * (s + d);
          })) {
        // A field without terms keeps the homogeneity it had, -1.0 if none was ever computed, and
        // stays out of the segment's sums.
        continue;
      }
      const double w = model->fieldWeight(static_cast<MDLFieldGroup>(group), i);
      num *= w;
      den *= w;
      // The weight cancels out of the field's own ratio and matters only in the sums below. A
      // denominator of 0, from missing pairs or a weight of 0, is recorded as 1.0.
      lists[group]->replaceAtPosition(i, den > 0.0 ? num / den : 1.0);
      numerator += num;
      denominator += den;
    }
  }
  homogeneityNumerator = numerator;
  homogeneityDenominator = denominator;
  homogeneity = denominator != 0.0 ? numerator / denominator : 0.0;
  return homogeneity;
}

double MDLSegment::computeHomogeneity(double& numerator, double& denominator) {
  return homogeneityOf(0, numerator, denominator);
}

double MDLSegment::computeHomogeneityByMatrix(double& numerator, double& denominator) {
  return homogeneityOf(1, numerator, denominator);
}

// Returns what the last homogeneity run stored, or -1.0 before any run. The position i is not
// checked here and has to be below the number of fields in the group.
double MDLSegment::getFieldHomogeneity(int32_t group, int32_t i) const {
  const QRXArray<double>* list = group == MDL_CATEGORICAL   ? mvCategoricalHomogeneity.get()
                                 : group == MDL_DISCRETIZED ? mvDiscretizedHomogeneity.get()
                                                            : mvNumericHomogeneity.get();
  return list != nullptr ? (*list)[i] : -1.0;
}
