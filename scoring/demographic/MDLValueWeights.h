// MDLValueWeights: the value weighting of one field of a demographic model,
// computed once from the field's statistics over the whole population: per
// value, interval or histogram bucket the probability weight w and, for the
// information types (1 "info", 3 "compInfo"), the match weight a and the
// mismatch weight b. Zero frequencies, zero terms and probabilities of 0 or
// 1 give weights of 0.
//
// Ownership: the model owns the weightings; field statistics only point at
// them.
//
// Thread safety: read-only once built.
#ifndef MDL_VALUE_WEIGHTS_H
#define MDL_VALUE_WEIGHTS_H

#include <cstdint>
#include <memory>

#include "QRXArray.h"
#include "QRXDClusteringResult.h"
#include "qrxexport.h"

class MDL;
class MDLSimilarityMatrix;
class QRXContinuousStatistics;
class QRXDiscreteStatistics;
class QRXNumericField;

class QRX_EXPORT MDLValueWeights {
 public:
  // Categorical field k.
  MDLValueWeights(MDL* model, const QRXDiscreteStatistics& population, QRX_WeightingType type, int32_t fieldIndex);
  // Discretised field with its unit and matrix.
  MDLValueWeights(MDL* model, double unit, const QRXDiscreteStatistics& population, QRXNumericField* field,
                  QRX_WeightingType type, const MDLSimilarityMatrix* matrix);
  // Numeric field k over buckets lo .. n + offset.
  MDLValueWeights(MDL* model, double unit, const QRXContinuousStatistics& population, QRX_WeightingType type,
                  int32_t fieldIndex, int32_t lo, int32_t offset);
  ~MDLValueWeights();
  MDLValueWeights(const MDLValueWeights&) = delete;
  MDLValueWeights& operator=(const MDLValueWeights&) = delete;

  QRX_WeightingType getType() const { return mvType; }
  // 1 for the information types, which use a and b.
  int usesLog() const { return mvType == QRX_WT_INFO || mvType == QRX_WT_COMP_INFO ? 1 : 0; }
  int32_t getValueCount() const { return mvValueCount; }
  // 0.0 beyond the arrays.
  double w(int32_t i) const { return mvProbability != nullptr ? (*mvProbability)[i] : 0.0; }
  double a(int32_t i) const { return mvMatch != nullptr ? (*mvMatch)[i] : 0.0; }
  double b(int32_t i) const { return mvMismatch != nullptr ? (*mvMismatch)[i] : 0.0; }
  void getLogWeights(int32_t i, double& a, double& b) const;
  const QRXArray<double>& getProbabilityWeights() const { return *mvProbability; }
  void freeArrays();

 private:
  // a_i and b_i from the terms of value i against the population.
  void setLogWeights(int32_t i, double s, double d);
  void makeArrays(int32_t room);

  std::unique_ptr<QRXArray<double>> mvProbability;
  std::unique_ptr<QRXArray<double>> mvMatch;
  std::unique_ptr<QRXArray<double>> mvMismatch;
  int32_t mvValueCount = 0;
  QRX_WeightingType mvType;
  [[maybe_unused]] MDL* mvModel;  // kept by the constructors, not read yet
};

#endif
