// The field statistics of one segment of a demographic model: value
// frequencies of a categorical field (MDLCategoricalStats), interval
// frequencies of a discretised numeric field (MDLDiscretizedStats) and the
// histogram of a numeric field (MDLNumericStats), each with the field's
// value weighting and the weighted totals the similarity terms need; the
// numeric ones also with the width and density of every bucket.
//
// The term functions compare one value with the statistics: s, the
// (weighted) number of the segment's records similar to it, and d, the
// number not similar. The plain forms serve models before 8.1, the forms
// ...ByMatrix and ...InRange models from 8.1 on. They read only what the
// statistics and the model already hold: nothing is allocated. A value
// index outside the field's matrix is not counted (status 1).
//
// Ownership: the model and the weighting are the model's, not owned.
//
// Thread safety: one thread at a time.
#ifndef MDL_STATS_H
#define MDL_STATS_H

#include <cstdint>
#include <memory>
#include <vector>

#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "qrxexport.h"

class MDL;
class MDLSimilarityMatrix;
class MDLValueWeights;
class QRXField;
class QRXNumericField;

// What the categorical and the discretised statistics share: the value
// weighting, the weighted totals, the 8.1 terms and counting a record.
class QRX_EXPORT MDLDiscreteStats : public QRXDiscreteStatistics {
 public:
  short valueTermsByMatrix(int32_t v, int32_t n, const MDLSimilarityMatrix* matrix, double& s, double& d) const;
  short recordTermsByMatrix(const QRXField* field, double& s, double& d, const MDLSimilarityMatrix* matrix) const;

  double getWeightedTotal() const { return weightedTotal; }
  double getMismatchTotal() const { return mismatchTotal; }
  const MDLValueWeights* getWeights() const { return weights; }
  int usesWeights() const { return useWeights; }
  void addTotals(double weighted, double mismatch) {
    weightedTotal += weighted;
    mismatchTotal += mismatch;
  }

 protected:
  // totalIsSum: without weights the total is the sum of the frequencies
  // (categorical), else it moves by one a record (discretised).
  MDLDiscreteStats(MDL* model, const MDLValueWeights* weights, int useWeights, bool totalIsSum);
  MDLDiscreteStats(MDL* model, const MDLValueWeights* weights, int useWeights, bool totalIsSum,
                   const QRXDiscreteStatistics& statistics);
  // Adds (sign 1) or removes (sign -1) a record of value v; read false for
  // a value that could not be read. 1 when the value is not counted.
  short countRecord(int32_t v, bool read, double sign);
  const MDLValueWeights* activeWeights() const { return useWeights ? weights : nullptr; }

  const MDLValueWeights* weights;
  int32_t useWeights;
  bool totalIsSum;
  double weightedTotal = 0.0;
  double mismatchTotal = 0.0;
  MDL* model;
};

class QRX_EXPORT MDLCategoricalStats : public MDLDiscreteStats {
 public:
  MDLCategoricalStats(short& status, MDL* model, const MDLValueWeights* weights, int useWeights);
  MDLCategoricalStats(short& status, MDL* model, const MDLValueWeights* weights,
                      const QRXDiscreteStatistics& statistics, int useWeights);

  // Before 8.1: field k's matrix when the model marks one present.
  short valueTerms(int32_t v, int32_t n, double& s, double& d, int32_t k) const;
  short recordTerms(const QRXField* field, double& s, double& d, int32_t k) const;
  short addRecord(const QRXField* field);
  short removeRecord(const QRXField* field);

 private:
  void computeTotals();
};

class QRX_EXPORT MDLDiscretizedStats : public MDLDiscreteStats {
 public:
  MDLDiscretizedStats(short& status, MDL* model, const MDLValueWeights* weights, const QRXNumericField* field,
                      double distanceUnit, int useWeights);
  MDLDiscretizedStats(short& status, MDL* model, const MDLValueWeights* weights,
                      const QRXDiscreteStatistics& statistics, const QRXNumericField* field, double distanceUnit,
                      int useWeights);

  short valueTerms(int32_t v, double& s, double& d, const MDLSimilarityMatrix* matrix) const;
  short recordTerms(const QRXField* field, double& s, double& d, const MDLSimilarityMatrix* matrix) const;
  short addRecord(const QRXField* field);
  short removeRecord(const QRXField* field);

  double getDistanceUnit() const { return distanceUnit; }
  double getCycleLength() const { return cycleLength; }

 private:
  void computeTotals(const QRXNumericField* field);

  double distanceUnit;
  double cycleLength;
};

// The histogram statistics; the four bucket readers forward to the kernel
// statistics.
class QRX_EXPORT MDLNumericStats {
 public:
  MDLNumericStats(short& status, MDL* model, int32_t buckets, double width, double lowest, double highest,
                  double minimum, double maximum, const MDLValueWeights* weights, double distanceUnit,
                  int useWeights);
  MDLNumericStats(short& status, MDL* model, const QRXArray<double>& limits, QRX_WidthUnit unit, double minimum,
                  double maximum, const MDLValueWeights* weights, double distanceUnit, int useWeights);
  // fieldIndex selects the bucket range of the totals; -1 all buckets.
  MDLNumericStats(short& status, MDL* model, const MDLValueWeights* weights,
                  const QRXContinuousStatistics& statistics, double distanceUnit, int useWeights,
                  int32_t fieldIndex);
  ~MDLNumericStats();
  MDLNumericStats(const MDLNumericStats&) = delete;
  MDLNumericStats& operator=(const MDLNumericStats&) = delete;

  int32_t getNumberOfBuckets() const;
  // Buckets 0 .. n + 1 as kept for the terms (n + 2 once built).
  int32_t keptBuckets() const { return static_cast<int32_t>(mvFrequency.size()); }
  int64_t getFrequency(int32_t bucket) const;
  double getValuesSum(int32_t bucket) const;
  int getBucketLimits(int32_t bucket, double& lower, double& upper) const;

  short valueTerms(double x, double& s, double& d, int32_t k) const;
  short valueTermsInRange(double x, int32_t lo, int32_t hi, const double* table, double& s, double& d) const;
  short recordTerms(const QRXField* field, double& s, double& d, int32_t k) const;
  short recordTermsInRange(const QRXField* field, double& s, double& d, int32_t lo, int32_t hi,
                           const double* table) const;
  short addRecord(const QRXField* field);
  short removeRecord(const QRXField* field);

  const QRXContinuousStatistics& getStatistics() const { return statistics; }
  QRXContinuousStatistics& getStatistics() { return statistics; }
  double getWeightedTotal() const { return weightedTotal; }
  double getMismatchTotal() const { return mismatchTotal; }
  double getDensity(int32_t bucket) const { return (*densities)[bucket]; }
  double getWidth(int32_t bucket) const { return (*widths)[bucket]; }
  double getInverseWidth(int32_t bucket) const { return (*inverseWidths)[bucket]; }
  double getDistanceUnit() const { return distanceUnit; }
  int usesWeights() const { return useWeights; }
  // Adds another segment's totals and densities (merging).
  void addFrom(const MDLNumericStats& other);

 private:
  void buildWidths();
  // Whether every value counted is x: its records are all similar to x.
  bool holdsOnly(double x) const;
  void computeTotals(int32_t lo, int32_t hi);
  void countValue(int32_t r, double sign);

  QRXContinuousStatistics statistics;
  const MDLValueWeights* weights;
  int32_t useWeights;
  double distanceUnit;
  double weightedTotal = 0.0;
  double mismatchTotal = 0.0;
  // Members, so that a constructor that fails frees them.
  std::unique_ptr<QRXArray<double>> widths;
  std::unique_ptr<QRXArray<double>> inverseWidths;
  std::unique_ptr<QRXArray<double>> densities;
  MDL* model;
  // Per bucket 0 .. n + 1, kept with the counts: frequency and limits, read
  // by the terms of every record.
  std::vector<double> mvFrequency;
  std::vector<double> mvLower;
  std::vector<double> mvUpper;
  // Lower limits ascend and no bucket ends below its start.
  bool mvAscending = false;
  // The field's population holds one value (its extremes are equal).
  bool mvOneValued = false;
};

#endif
