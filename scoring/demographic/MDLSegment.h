// MDLSegment: one segment (cluster) of a demographic model: the statistics
// of its records over every field of the model (active and supplementary,
// in the order of the model's field groups), the Condorcet value V and the
// similarity sum F of the record last scored against it, its homogeneity,
// and the ranked list of its best records (MDLValueIndex).
//
// Ownership: the segment owns its statistics and its best-record list; the
// model and the fields are the model's.
//
// Thread safety: one thread at a time.
#ifndef MDL_SEGMENT_H
#define MDL_SEGMENT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "MDLRecordValues.h"
#include "MDLStats.h"
#include "QRXArray.h"
#include "qrxexport.h"

class MDL;
class QRXContinuousStatistics;
class QRXDiscreteStatistics;
class QRXField;
class QRXNumericField;

// Up to five records ranked by descending key between a head (key +inf,
// slot 0) and a tail (key -inf, slot 6), linked through slot numbers.
class QRX_EXPORT MDLValueIndex {
 public:
  struct Entry {
    double key = 0.0;
    std::vector<char*> texts;  // owned copies; null for an invalid value
    std::vector<int32_t> textValid;
    QRXArray<double> discretized{0.0, 4};
    std::vector<int32_t> discretizedValid;
    QRXArray<double> numeric{0.0, 4};
    std::vector<int32_t> numericValid;
    int32_t previous = -1;
    int32_t next = -1;
  };
  static constexpr int32_t kCapacity = 5;

  MDLValueIndex();
  ~MDLValueIndex();
  MDLValueIndex(const MDLValueIndex&) = delete;
  MDLValueIndex& operator=(const MDLValueIndex&) = delete;

  // Keeps the record when its key ranks among the five highest.
  void insert(double key, const std::vector<QRXField*>& categorical,
              const std::vector<QRXNumericField*>& discretized, const std::vector<QRXNumericField*>& numeric);
  int32_t count() const { return mvCount; }
  // The slot after the given one (the head is slot 0); -1 after the tail.
  int32_t nextSlot(int32_t slot) const { return mvEntries[slot].next; }
  const Entry& entry(int32_t slot) const { return mvEntries[slot]; }

 private:
  void fill(Entry& e, double key, const std::vector<QRXField*>& categorical,
            const std::vector<QRXNumericField*>& discretized, const std::vector<QRXNumericField*>& numeric);
  static void freeTexts(Entry& e);
  void unlink(int32_t slot);
  void linkBefore(int32_t slot, int32_t before);

  int32_t mvCount = 0;
  Entry mvEntries[7];
};

class QRX_EXPORT MDLSegment {
 public:
  // Empty statistics for every field of the model.
  MDLSegment(short& status, const std::vector<QRXNumericField*>& numeric,
             const std::vector<QRXNumericField*>& discretized, const std::vector<QRXField*>& categorical,
             const std::vector<QRXNumericField*>& suppNumeric, const std::vector<QRXNumericField*>& suppDiscretized,
             const std::vector<QRXField*>& suppCategorical, const std::vector<double>& numericUnits,
             const std::vector<double>& discretizedUnits, MDL* model);
  // Copies of a cluster's statistics, per field in the order of the groups.
  MDLSegment(short& status, const std::vector<const QRXContinuousStatistics*>& numeric,
             const std::vector<const QRXDiscreteStatistics*>& discretized,
             const std::vector<const QRXDiscreteStatistics*>& categorical,
             const std::vector<const QRXContinuousStatistics*>& suppNumeric,
             const std::vector<const QRXDiscreteStatistics*>& suppDiscretized,
             const std::vector<const QRXDiscreteStatistics*>& suppCategorical,
             const std::vector<QRXNumericField*>& discretizedFields,
             const std::vector<QRXNumericField*>& suppDiscretizedFields, const std::vector<double>& numericUnits,
             const std::vector<double>& discretizedUnits, MDL* model);
  ~MDLSegment();
  MDLSegment(const MDLSegment&) = delete;
  MDLSegment& operator=(const MDLSegment&) = delete;

  // V and F of the record in the model's fields against this segment, in
  // the form before 8.1 and from 8.1 on; 1 when no field was counted.
  short score(const std::vector<QRXNumericField*>& numeric, const std::vector<QRXNumericField*>& discretized,
              const std::vector<QRXField*>& categorical, double& v, double& f);
  short scoreByMatrix(const std::vector<QRXNumericField*>& numeric,
                      const std::vector<QRXNumericField*>& discretized, const std::vector<QRXField*>& categorical,
                      double& v, double& f);
  // The same over values already read, in the 8.1 form when byMatrix.
  short scoreValues(const MDLRecordValues& record, int byMatrix, double& v, double& f);
  // Keeps, for the 8.1 form, the terms of every value of every discrete
  // field through the matrices of record; scoreValues then reads them.
  // Changing the statistics (training) drops them.
  void prepareValueTerms(const MDLRecordValues& record);

  // Quality reference and homogeneity (both forms).
  double qualityReference(double& numerator, double& denominator) const;
  double qualityReferenceByMatrix(double& numerator, double& denominator) const;
  double computeHomogeneity(double& numerator, double& denominator);
  double computeHomogeneityByMatrix(double& numerator, double& denominator);

  // Training.
  short addRecord(const std::vector<QRXNumericField*>& numeric, const std::vector<QRXNumericField*>& discretized,
                  const std::vector<QRXField*>& categorical, const std::vector<QRXNumericField*>& suppNumeric,
                  const std::vector<QRXNumericField*>& suppDiscretized,
                  const std::vector<QRXField*>& suppCategorical);
  short removeRecord(const std::vector<QRXNumericField*>& numeric, const std::vector<QRXNumericField*>& discretized,
                     const std::vector<QRXField*>& categorical, const std::vector<QRXNumericField*>& suppNumeric,
                     const std::vector<QRXNumericField*>& suppDiscretized,
                     const std::vector<QRXField*>& suppCategorical);
  short merge(const MDLSegment& other);
  short resetScores();
  const MDLCategoricalStats* findCategoricalStats(const QRXField* field) const;
  const MDLDiscretizedStats* findDiscretizedStats(const QRXField* field) const;
  const MDLNumericStats* findNumericStats(const QRXField* field) const;
  // New copies of the kernel statistics: continuous (numeric, then
  // supplementary numeric) and discrete (discretised, categorical, then the
  // supplementary ones); the caller owns them.
  void copyStatistics(std::vector<QRXContinuousStatistics*>& continuous,
                      std::vector<QRXDiscreteStatistics*>& discrete) const;

  const std::vector<std::unique_ptr<MDLNumericStats>>& getNumericStats() const { return mvNumeric; }
  const std::vector<std::unique_ptr<MDLDiscretizedStats>>& getDiscretizedStats() const { return mvDiscretized; }
  const std::vector<std::unique_ptr<MDLCategoricalStats>>& getCategoricalStats() const { return mvCategorical; }
  const std::vector<std::unique_ptr<MDLNumericStats>>& getSuppNumericStats() const { return mvSuppNumeric; }
  const std::vector<std::unique_ptr<MDLDiscretizedStats>>& getSuppDiscretizedStats() const {
    return mvSuppDiscretized;
  }
  const std::vector<std::unique_ptr<MDLCategoricalStats>>& getSuppCategoricalStats() const {
    return mvSuppCategorical;
  }

  int32_t getRecordCount() const { return recordCount; }
  void setRecordCount(int32_t n) { recordCount = n; }
  int32_t getSecondCount() const { return secondCount; }
  double getCondorcetValue() const { return condorcetValue; }
  double getSimilaritySum() const { return similaritySum; }
  double getHomogeneity() const { return homogeneity; }
  double getHomogeneityNumerator() const { return homogeneityNumerator; }
  double getHomogeneityDenominator() const { return homogeneityDenominator; }
  // The field homogeneity (group 0 categorical, 1 discretised, 2 numeric);
  // -1.0 for one not computed.
  double getFieldHomogeneity(int32_t group, int32_t i) const;
  MDLValueIndex& getBestRecords() { return bestRecords; }
  const MDLValueIndex& getBestRecords() const { return bestRecords; }

  // fn(f_j, s_j, d_j) for every value j of field i of the group that this
  // segment holds (f_j > 0; numeric values are bucket means), its terms taken
  // against the statistics of segment against (by the form); false for a
  // discrete field without frequencies.
  template <class Fn>
  bool valueTermsAgainst(const MDLSegment& against, int byMatrix, int32_t group, int32_t i, Fn fn) const;

 private:
  double reference(int byMatrix, double& numerator, double& denominator) const;
  double homogeneityOf(int byMatrix, double& numerator, double& denominator);
  int32_t fieldCount(int32_t group) const;

  // The kept terms: s and d of value v of discrete field i (categorical
  // fields first) at mvTerms[2 * (mvTermsStart[i] + v)]; mvTermsCount[i]
  // values, -1 for a field without frequencies.
  std::vector<double> mvTerms;
  std::vector<size_t> mvTermsStart;
  std::vector<int32_t> mvTermsCount;
  bool mvTermsReady = false;

  int32_t recordCount = 0;
  int32_t secondCount = 0;
  double condorcetValue = 0.0;
  double similaritySum = 0.0;
  double homogeneityNumerator = 0.0;
  double homogeneityDenominator = 0.0;
  double homogeneity = 0.0;
  MDL* model;
  std::vector<std::unique_ptr<MDLDiscretizedStats>> mvDiscretized;
  std::vector<std::unique_ptr<MDLCategoricalStats>> mvCategorical;
  std::vector<std::unique_ptr<MDLNumericStats>> mvNumeric;
  std::vector<std::unique_ptr<MDLDiscretizedStats>> mvSuppDiscretized;
  std::vector<std::unique_ptr<MDLCategoricalStats>> mvSuppCategorical;
  std::vector<std::unique_ptr<MDLNumericStats>> mvSuppNumeric;
  std::unique_ptr<QRXArray<double>> mvCategoricalHomogeneity;
  std::unique_ptr<QRXArray<double>> mvDiscretizedHomogeneity;
  std::unique_ptr<QRXArray<double>> mvNumericHomogeneity;
  MDLValueIndex bestRecords;
};

#include "MDLSegmentTerms.h"

#endif
