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
  return i < v.size() ? v[i] : fallback;
}

// Adds one field's terms to F and V.
inline void accumulate(double s, double d, double w, double alpha, double& v, double& f) {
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
  auto weightOf = [&](const std::vector<MDLValueWeights*>& list, size_t i) -> MDLValueWeights* {
    return weighted && i < list.size() ? list[i] : nullptr;
  };
  for (size_t i = 0; i < categorical.size(); ++i) {
    MDLValueWeights* w = weightOf(model->getCategoricalWeights(), i);
    mvCategorical.emplace_back(new MDLCategoricalStats(status, model, w, w != nullptr));
  }
  for (size_t i = 0; i < discretized.size(); ++i) {
    MDLValueWeights* w = weightOf(model->getDiscretizedWeights(), i);
    mvDiscretized.emplace_back(new MDLDiscretizedStats(status, model, w, discretized[i],
                                                       at(discretizedUnits, i, -1.0), w != nullptr));
  }
  auto newNumeric = [&](const QRXNumericField* field, MDLValueWeights* w, double unit) {
    const QRXContinuousStatistics* c = field != nullptr ? field->getContStatistics() : nullptr;
    if (c == nullptr) {
      return new MDLNumericStats(status, model, 10, 0.0, 0.0, 0.0, 0.0, 0.0, w, unit, w != nullptr);
    }
    if (c->getBucketLimits() != nullptr) {
      return new MDLNumericStats(status, model, *c->getBucketLimits(), c->getBucketWidthUnit(), c->getMin(),
                                 c->getMax(), w, unit, w != nullptr);
    }
    double lower = 0.0;
    double upper = 0.0;
    c->getBucketLimits(1, lower, upper);
    return new MDLNumericStats(status, model, c->getNumberOfBuckets(), upper - lower, c->getLowestLimit(),
                               c->getHighestLimit(), c->getMin(), c->getMax(), w, unit, w != nullptr);
  };
  for (size_t i = 0; i < numeric.size(); ++i) {
    mvNumeric.emplace_back(newNumeric(numeric[i], weightOf(model->getNumericWeights(), i),
                                      at(numericUnits, i, -1.0)));
  }
  for (QRXField* field : suppCategorical) {
    (void)field;
    mvSuppCategorical.emplace_back(new MDLCategoricalStats(status, model, nullptr, 0));
  }
  for (QRXNumericField* field : suppDiscretized) {
    mvSuppDiscretized.emplace_back(new MDLDiscretizedStats(status, model, nullptr, field, -10.0, 0));
  }
  for (QRXNumericField* field : suppNumeric) mvSuppNumeric.emplace_back(newNumeric(field, nullptr, -10.0));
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
  const int weighted = model->isValueWeighted();
  auto weightOf = [&](const std::vector<MDLValueWeights*>& list, size_t i) -> MDLValueWeights* {
    return weighted && i < list.size() ? list[i] : nullptr;
  };
  const QRXDiscreteStatistics emptyDiscrete;
  const QRXContinuousStatistics emptyContinuous;
  for (size_t i = 0; i < categorical.size(); ++i) {
    MDLValueWeights* w = weightOf(model->getCategoricalWeights(), i);
    const QRXDiscreteStatistics& c = categorical[i] != nullptr ? *categorical[i] : emptyDiscrete;
    mvCategorical.emplace_back(new MDLCategoricalStats(status, model, w, c, w != nullptr));
  }
  for (size_t i = 0; i < discretized.size(); ++i) {
    MDLValueWeights* w = weightOf(model->getDiscretizedWeights(), i);
    const QRXDiscreteStatistics& c = discretized[i] != nullptr ? *discretized[i] : emptyDiscrete;
    QRXNumericField* field = i < discretizedFields.size() ? discretizedFields[i] : nullptr;
    mvDiscretized.emplace_back(
        new MDLDiscretizedStats(status, model, w, c, field, at(discretizedUnits, i, -1.0), w != nullptr));
  }
  for (size_t i = 0; i < numeric.size(); ++i) {
    MDLValueWeights* w = weightOf(model->getNumericWeights(), i);
    const QRXContinuousStatistics& c = numeric[i] != nullptr ? *numeric[i] : emptyContinuous;
    mvNumeric.emplace_back(new MDLNumericStats(status, model, w, c, at(numericUnits, i, -1.0), w != nullptr,
                                               static_cast<int32_t>(i)));
  }
  for (const QRXDiscreteStatistics* c : suppCategorical) {
    mvSuppCategorical.emplace_back(
        new MDLCategoricalStats(status, model, nullptr, c != nullptr ? *c : emptyDiscrete, 0));
  }
  for (size_t i = 0; i < suppDiscretized.size(); ++i) {
    const QRXDiscreteStatistics* c = suppDiscretized[i];
    QRXNumericField* field = i < suppDiscretizedFields.size() ? suppDiscretizedFields[i] : nullptr;
    mvSuppDiscretized.emplace_back(
        new MDLDiscretizedStats(status, model, nullptr, c != nullptr ? *c : emptyDiscrete, field, -10.0, 0));
  }
  for (const QRXContinuousStatistics* c : suppNumeric) {
    mvSuppNumeric.emplace_back(
        new MDLNumericStats(status, model, nullptr, c != nullptr ? *c : emptyContinuous, -10.0, 0, -1));
  }
  mvCategoricalHomogeneity.reset(new QRXArray<double>(-1.0, static_cast<int32_t>(categorical.size())));
  mvDiscretizedHomogeneity.reset(new QRXArray<double>(-1.0, static_cast<int32_t>(discretized.size())));
  mvNumericHomogeneity.reset(new QRXArray<double>(-1.0, static_cast<int32_t>(numeric.size())));
  status = 0;
}

MDLSegment::~MDLSegment() {}

// --- scoring ----------------------------------------------------------------------------------

short MDLSegment::score(const std::vector<QRXNumericField*>& numeric,
                        const std::vector<QRXNumericField*>& discretized, const std::vector<QRXField*>& categorical,
                        double& v, double& f) {
  const double alpha = model->getAlpha();
  v = 0.0;
  f = 0.0;
  bool counted = false;
  double s = 0.0;
  double d = 0.0;
  const size_t nc = categorical.size() < mvCategorical.size() ? categorical.size() : mvCategorical.size();
  for (size_t i = 0; i < nc; ++i) {
    if (mvCategorical[i]->recordTerms(categorical[i], s, d, static_cast<int32_t>(i)) != 0) continue;
    counted = true;
    accumulate(s, d, model->fieldWeight(MDL_CATEGORICAL, static_cast<int32_t>(i)), alpha, v, f);
  }
  const size_t nd = discretized.size() < mvDiscretized.size() ? discretized.size() : mvDiscretized.size();
  for (size_t i = 0; i < nd; ++i) {
    const int32_t k = static_cast<int32_t>(i);
    if (mvDiscretized[i]->recordTerms(discretized[i], s, d, model->discretizedMatrix(k)) != 0) continue;
    counted = true;
    accumulate(s, d, model->fieldWeight(MDL_DISCRETIZED, k), alpha, v, f);
  }
  const size_t nn = numeric.size() < mvNumeric.size() ? numeric.size() : mvNumeric.size();
  for (size_t i = 0; i < nn; ++i) {
    const int32_t k = static_cast<int32_t>(i);
    if (mvNumeric[i]->recordTerms(numeric[i], s, d, k) != 0) continue;
    counted = true;
    accumulate(s, d, model->fieldWeight(MDL_NUMERIC, k), alpha, v, f);
  }
  v *= 2.0;
  condorcetValue = v;
  similaritySum = f;
  return counted ? 0 : 1;
}

short MDLSegment::scoreByMatrix(const std::vector<QRXNumericField*>& numeric,
                                const std::vector<QRXNumericField*>& discretized,
                                const std::vector<QRXField*>& categorical, double& v, double& f) {
  const double alpha = model->getAlpha();
  v = 0.0;
  f = 0.0;
  bool counted = false;
  double s = 0.0;
  double d = 0.0;
  const size_t nc = categorical.size() < mvCategorical.size() ? categorical.size() : mvCategorical.size();
  for (size_t i = 0; i < nc; ++i) {
    const int32_t k = static_cast<int32_t>(i);
    if (mvCategorical[i]->recordTermsByMatrix(categorical[i], s, d, model->categoricalMatrixOf(k)) != 0) continue;
    counted = true;
    accumulate(s, d, model->fieldWeight(MDL_CATEGORICAL, k), alpha, v, f);
  }
  const size_t nd = discretized.size() < mvDiscretized.size() ? discretized.size() : mvDiscretized.size();
  for (size_t i = 0; i < nd; ++i) {
    const int32_t k = static_cast<int32_t>(i);
    if (mvDiscretized[i]->recordTermsByMatrix(discretized[i], s, d, model->discretizedMatrix(k)) != 0) continue;
    counted = true;
    accumulate(s, d, model->fieldWeight(MDL_DISCRETIZED, k), alpha, v, f);
  }
  const size_t nn = numeric.size() < mvNumeric.size() ? numeric.size() : mvNumeric.size();
  for (size_t i = 0; i < nn; ++i) {
    const int32_t k = static_cast<int32_t>(i);
    int32_t lo = 0;
    int32_t hi = 0;
    model->bucketRange(k, mvNumeric[i]->getNumberOfBuckets(), lo, hi);
    if (mvNumeric[i]->recordTermsInRange(numeric[i], s, d, lo, hi, model->numericTable(k)) != 0) continue;
    counted = true;
    accumulate(s, d, model->fieldWeight(MDL_NUMERIC, k), alpha, v, f);
  }
  v *= 2.0;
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
    default:
      return static_cast<int32_t>(mvNumeric.size());
  }
}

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

double MDLSegment::homogeneityOf(int byMatrix, double& numerator, double& denominator) {
  numerator = 0.0;
  denominator = 0.0;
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
        continue;
      }
      const double w = model->fieldWeight(static_cast<MDLFieldGroup>(group), i);
      num *= w;
      den *= w;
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

double MDLSegment::getFieldHomogeneity(int32_t group, int32_t i) const {
  const QRXArray<double>* list = group == MDL_CATEGORICAL   ? mvCategoricalHomogeneity.get()
                                 : group == MDL_DISCRETIZED ? mvDiscretizedHomogeneity.get()
                                                            : mvNumericHomogeneity.get();
  return list != nullptr ? (*list)[i] : -1.0;
}
