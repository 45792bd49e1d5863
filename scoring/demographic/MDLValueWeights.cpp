/*
 * Turns the population statistics of one field into weights per value or bucket, all of it during
 * construction. The constructors size the arrays with makeArrays and obtain two terms s and d per
 * value from a statistics object, from which p = s / (s + d). The probability weight is 1 / p, or
 * total over frequency for a categorical field; for the information types setLogWeights adds the
 * negative logarithms of p and 1 - p.
 */
#include "MDLValueWeights.h"

#include <cmath>

#include "MDLStats.h"
#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"

// mvType must be set before this runs, because usesLog reads it. For the other types the two log
// arrays stay null, and a and b read as 0.0.
void MDLValueWeights::makeArrays(int32_t room) {
  mvProbability.reset(new QRXArray<double>(0.0, room));
  if (usesLog()) {
    mvMatch.reset(new QRXArray<double>(0.0, room));
    mvMismatch.reset(new QRXArray<double>(0.0, room));
  }
}

// With s = 1 and d = 3, p is 0.25, so a is -ln 0.25 = 1.386 and b is -ln 0.75 = 0.288. The guards
// keep a logarithm of 0 from being taken.
void MDLValueWeights::setLogWeights(int32_t i, double s, double d) {
  const double total = s + d;
  const double p = total != 0.0 ? s / total : 0.0;
  mvMatch->replaceAtPosition(i, p > 0.0 ? -std::log(p) : 0.0);
  mvMismatch->replaceAtPosition(i, p < 1.0 ? -std::log(1.0 - p) : 0.0);
}

MDLValueWeights::MDLValueWeights(MDL* model, const QRXDiscreteStatistics& population, QRX_WeightingType type,
                                 int32_t fieldIndex)
    : mvType(type), mvModel(model) {
  try {
    const double total = static_cast<double>(population.getSumOfFrequencies());
    mvValueCount = population.getNumberOfBuckets();
    makeArrays(mvValueCount);
    short status = 0;
    const MDLCategoricalStats plain(status, model, nullptr, population, 0);
    for (int32_t i = 0; i < mvValueCount; ++i) {
      const double f = static_cast<double>(population.getFrequency(i));
      // Rare values weigh more: with a total of 100, a frequency of 20 gives 5.0 and one of 50
      // gives 2.0.
      mvProbability->replaceAtPosition(i, f != 0.0 ? total / f : 0.0);
    }
    if (usesLog()) {
      for (int32_t i = 0; i < mvValueCount; ++i) {
        double s = 0.0;
        double d = 0.0;
        plain.valueTerms(i, mvValueCount, s, d, fieldIndex);
        setLogWeights(i, s, d);
      }
    }
  } catch (...) {
    freeArrays();
    throw;
  }
}

MDLValueWeights::MDLValueWeights(MDL* model, double unit, const QRXDiscreteStatistics& population,
                                 QRXNumericField* field, QRX_WeightingType type, const MDLSimilarityMatrix* matrix)
    : mvType(type), mvModel(model) {
  try {
    mvValueCount = population.getNumberOfBuckets();
    makeArrays(mvValueCount);
    short status = 0;
    const MDLDiscretizedStats plain(status, model, nullptr, population, field, unit, 0);
    for (int32_t i = 0; i < mvValueCount; ++i) {
      double s = 0.0;
      double d = 0.0;
      plain.valueTerms(i, s, d, matrix);
      mvProbability->replaceAtPosition(i, s != 0.0 ? (s + d) / s : 0.0);
      if (usesLog()) setLogWeights(i, s, d);
    }
  } catch (...) {
    freeArrays();
    throw;
  }
}

MDLValueWeights::MDLValueWeights(MDL* model, double unit, const QRXContinuousStatistics& population,
                                 QRX_WeightingType type, int32_t fieldIndex, int32_t lo, int32_t offset)
    : mvType(type), mvModel(model) {
  try {
    const int32_t n = population.getNumberOfBuckets();
    mvValueCount = n;
    makeArrays(n + 2);
    // Every bucket has a slot; those outside lo .. n + offset keep 0.
    for (int32_t i = 0; i < n + 2; ++i) {
      mvProbability->addAsLast(0.0);
      if (usesLog()) {
        mvMatch->addAsLast(0.0);
        mvMismatch->addAsLast(0.0);
      }
    }
    short status = 0;
    const MDLNumericStats plain(status, model, nullptr, population, unit, 0, fieldIndex);
    // The arrays have n + 2 slots although mvValueCount stays n, so the range asked for is cut to
    // 0 .. n + 1.
    for (int32_t i = lo < 0 ? 0 : lo; i <= n + offset && i < n + 2; ++i) {
      const double f = static_cast<double>(population.getFrequency(i));
      if (!(f > 0.0)) continue;
      // The mean of a bucket stands for its records: a sum of 30 over 4 records gives x = 7.5.
      const double x = population.getValuesSum(i) / f;
      double s = 0.0;
      double d = 0.0;
      plain.valueTerms(x, s, d, fieldIndex);
      mvProbability->replaceAtPosition(i, s != 0.0 ? (s + d) / s : 0.0);
      if (usesLog()) setLogWeights(i, s, d);
    }
  } catch (...) {
    freeArrays();
    throw;
  }
}

MDLValueWeights::~MDLValueWeights() { freeArrays(); }

void MDLValueWeights::getLogWeights(int32_t i, double& a, double& b) const {
  // The parameters a and b hide the methods of the same names, hence this->.
  a = this->a(i);
  b = this->b(i);
}

// Afterwards w, a and b give 0.0, but getProbabilityWeights dereferences its pointer and must no
// longer be called.
void MDLValueWeights::freeArrays() {
  mvProbability.reset();
  mvMatch.reset();
  mvMismatch.reset();
}
