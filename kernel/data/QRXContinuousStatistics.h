// QRXContinuousStatistics: the summary of one numeric field. Record counts
// (all and valid), minimum, maximum, sums and squares sums (hence mean and
// variance) and a histogram with equal-width buckets between a lowest and a
// highest limit, or with explicit limits.
//
// Histogram buckets are numbered 0 .. n + 1 in every public operation:
// bucket 0 holds values below the lowest limit, 1 .. n the histogram proper,
// n + 1 values at or above the highest limit. Up to 42 buckets, and every
// histogram with explicit limits, are stored in plain arrays; from 43 buckets
// on, and for width-only declarations, only buckets that receive values are
// stored, through a bucket index keyed by bucket number.
//
// A declaration relative to the data (standard deviations, range, nice
// limits) is counted in a second pass (update2/complete2), after
// makeAbsoluteLimits has turned it into absolute limits; an absolute one is
// counted during the first pass already (update/complete).
//
// Counts and weights are 64-bit, so they cannot wrap; bucket numbers are
// 32-bit and are held at the 32-bit limits with warnings 2126 and 2127.
//
// Ownership: the object owns its arrays and index; the getters return them
// for reading (null when absent or empty); the set... operations that take an
// array take ownership of it. getBucketLimitsAsString hands out a new[] text.
// Copies are deep.
//
// Thread safety: one thread at a time; no lock is held. Messages go through
// the calling thread's message instance.
#ifndef QRX_CONTINUOUS_STATISTICS_H
#define QRX_CONTINUOUS_STATISTICS_H

#include <cstdint>
#include <ostream>

#include "QRXArray.h"
#include "QRXNumericFieldTypes.h"
#include "qrxexport.h"

class QRXHashTable;

class QRX_EXPORT QRXContinuousStatistics {
 public:
  // Ten buckets, nothing declared, nothing counted.
  QRXContinuousStatistics();
  // Declared by n buckets and/or a width between two limits (see init).
  QRXContinuousStatistics(int32_t n, double width, double lowest, double highest, QRX_WidthUnit unit);
  // Declared by explicit limits l0 < l1 < ... < ln (copied).
  QRXContinuousStatistics(const QRXArray<double>* limits, QRX_WidthUnit unit);
  // Statistics given from outside (a stored result, a statistics buffer).
  // status is 0, or the negative status of the first check that failed
  // (messages 2109 and one of 2051, 2052, 2053, 2103, 2168, 2169); the object
  // is valid either way. The arrays are copied.
  QRXContinuousStatistics(short& status, double min, double max, double sum,
                          const QRXArray<double>* sums, double squaresSum,
                          const QRXArray<double>* squaresSums, double lowest, double highest,
                          const QRXArray<double>* limits, const QRXArray<int64_t>* frequencies,
                          int64_t totalFrequency, const char* fieldName, int64_t validValues,
                          int complete);
  QRXContinuousStatistics(const QRXContinuousStatistics& other);
  QRXContinuousStatistics& operator=(const QRXContinuousStatistics& other);
  ~QRXContinuousStatistics();
  // Deletes the bucket index, the bucket arrays and the limits.
  void cleanup();

  // --- counting (weights are record counts, normally 1) --------------------
  // First pass: counts, sums, extremes; the histogram too when the
  // declaration is absolute. A weight <= 0 changes nothing.
  void update(double value, int valid, int64_t weight);
  // Takes back one record counted by update (weight 1). The extremes stay.
  void updateRemove(double value, int valid);
  // Second pass: counts the histogram. squaresSum > 0 replaces the value's
  // own square contribution (used when whole buckets are placed).
  void update2(double value, int valid, int64_t weight, double squaresSum);
  // End of the first pass: mean and variance; complete when the histogram
  // was counted in this pass.
  void complete();
  // End of the second pass: 1 when the histogram is final, 0 when the limits
  // changed while counting and one more pass is needed.
  int complete2();

  // --- declaring the histogram -------------------------------------------
  void init(int32_t n, double width, double lowest, double highest, QRX_WidthUnit unit);
  void init(const QRXArray<double>* limits, QRX_WidthUnit unit);
  // The update... operations redeclare the histogram and drop its counts.
  // 0, or the status of error 2103 when lowest >= highest.
  short updateLimits(double lowest, double highest);
  short updateBucketLimits(const QRXArray<double>* limits);
  short updateBucketWidth(double width);
  short updateNumberOfHistoBuckets(int32_t n);
  // Turns a relative or nice declaration into absolute limits (needs mean,
  // variance, minimum and maximum); afterwards the width unit is 0 whenever
  // the width is positive.
  void makeAbsoluteLimits();
  // Drops the bucket counts (they were made under other limits).
  void reset();
  // Back to the declared state with zero counts.
  void resetAll();

  // --- reading ----------------------------------------------------------
  double getMin() const { return mvMin; }
  double getMax() const { return mvMax; }
  double getLowestLimit() const { return mvLowestLimit; }
  double getHighestLimit() const { return mvHighestLimit; }
  int32_t getNumberOfBuckets() const { return mvNumberOfBuckets; }
  int32_t getNumberOfHistoBuckets() const { return mvNumberOfBuckets; }
  double getBucketWidth() const { return mvBucketWidth; }
  QRX_WidthUnit getBucketWidthUnit() const { return mvWidthUnit; }
  int64_t getTotalFrequency() const { return mvTotalFrequency; }
  int64_t getNbValidValues() const { return mvValidValues; }
  double getValuesSum() const { return mvValuesSum; }
  double getSquaresSum() const { return mvSquaresSum; }
  int isComplete() const { return mvComplete; }
  int basicStatisticsComputed() const { return mvBasicStatisticsComputed; }
  // The flag: the histogram is counted during the first pass.
  int freqInFirstPass() const { return mvFreqInFirstPass; }
  // Whether the current declaration can be counted in the first pass (only
  // absolute declarations can).
  int computeFreqInFirstPass() const;

  // Null when absent or empty. Arrays are indexed by bucket slot, which is
  // the bucket number itself unless the storage is sparse.
  const QRXArray<int64_t>* getFrequencies() const;
  const QRXArray<double>* getBucketLimits() const;
  const QRXArray<double>* getValuesSums() const;
  const QRXArray<double>* getSquaresSums() const;

  // Count of bucket k (0 .. n + 1); 0 for a bucket that holds nothing.
  int64_t getFrequency(int32_t k) const;
  // Count of the bucket that holds the value.
  int64_t getFrequency(double value) const;
  // k = the public number of the value's bucket; answers 1.
  int getHistoBucket(double value, int32_t& k) const;
  double getValuesSum(int32_t k) const;
  double getSquaresSum(int32_t k) const;
  // The limits of bucket k (0 .. n + 1) and 1; 0 outside. The outer buckets
  // reach to the minimum and the maximum (empty when nothing lies outside).
  int getBucketLimits(int32_t k, double& lower, double& upper) const;
  // As getBucketLimits; the text "[lower, upper)" with six decimals is a
  // new[] array the caller deletes (null on failure).
  int getBucketLimitsAsString(int32_t k, char*& text) const;
  // Sum of all bucket counts; cached once the statistics are complete, the
  // cache being dropped by every change of the counts.
  int64_t getSumOfFrequencies(int recompute) const;
  double getMean() const;
  double getVariance() const;

  // --- setters -----------------------------------------------------------
  void setTotalFrequency(int64_t totalFrequency) { mvTotalFrequency = totalFrequency; }
  void setFreqInFirstPass(int flag) { mvFreqInFirstPass = flag; }
  void setConvType(QRX_NUM_FIELD_TYPE convType) { mvConvType = convType; }
  // Replace a bucket array, taking ownership of the new one.
  void setFrequencies(QRXArray<int64_t>* frequencies);
  void setSums(QRXArray<double>* sums);
  void setSquareSums(QRXArray<double>* squaresSums);

  // --- given statistics and merging ----------------------------------------
  // Replaces everything counted by the given values and bucket counts
  // (given by bucket 0 .. n + 1 under the current declaration). 0, or a
  // negative status from the bucket counts.
  short set(const char* fieldName, int64_t totalFrequency, int64_t validValues, double min,
            double max, double sum, double squaresSum, const QRXArray<int64_t>* frequencies,
            const QRXArray<double>* sums, const QRXArray<double>* squaresSums);
  // Places given bucket counts (by bucket 0 .. n + 1) into fresh storage.
  // 0, or the status of error 2051 (a negative count) or 2052 (counts above
  // the total frequency); after an error no bucket counts remain. A field
  // name adds message 2109 before the error.
  short set2(const char* fieldName, const QRXArray<int64_t>* frequencies,
             const QRXArray<double>* sums, const QRXArray<double>* squaresSums);
  // Adds other's counts: its first-pass counts and sums (secondPass 0) or
  // its second-pass counts (1); complete histograms are merged bucket by
  // bucket. The names are not used. Answers 0.
  short mergeWith(const QRXContinuousStatistics& other, int secondPass, const char* name,
                  const char* otherName);

 protected:
  // The bucket number of the value. absolute: by multiples of the width
  // from 0, as for width-only declarations.
  int32_t internalBucketNumber(double value, int absolute) const;
  // The number of explicit limits from .. to that are <= value, plus from.
  int32_t findBucketNumber(double value, int32_t from, int32_t to) const;
  // The slot of the value's bucket, adding the bucket to the index.
  int32_t createBucketIndex(double value);
  // The slot of the value's bucket, or -1 when the index does not know it.
  int32_t getBucketIndex(double value) const;
  // The slot of public bucket k (k itself without an index), or -1.
  int32_t getIndexOfBucketNumber(int32_t k) const;
  // Counts one value into its bucket, creating the storage first.
  void updateBucketStats(double value, int64_t weight, double squaresSum);

  void makeNiceBuckets();
  void makeNiceBucketsForTime();
  void makeNiceBucketsForDate();
  void makeNiceBucketsForTimestamp();

 private:
  int hasLimits() const;
  int isSparse() const { return mvBucketIndex != nullptr; }
  void createStorage(int withSums, int withSquaresSums);
  void deleteStorage();
  void copyFrom(const QRXContinuousStatistics& other);
  void computeMeanAndVariance();
  void storeGivenValues(int64_t totalFrequency, int64_t validValues, double min, double max,
                        double sum, double squaresSum);
  // The common start of the nice rules: 0 when the rule has nothing to do.
  int niceStart(int testVariance, double& rawWidth);
  // Equal buckets of the width from the lowest limit rounded down to
  // anchor + a multiple of the width, stepped up to the highest limit.
  void setNiceWidth(double width, double anchor);
  // Equal widths from the lowest limit up to the highest one (by repeated
  // addition; n follows).
  void stepHighestLimit();
  // Explicit limits on month or year starts; 0 when a date is out of range.
  int makeMonthLimits(double rawWidth);
  int makeYearLimits(double rawWidth);
  // Takes the limits (null: 0, nothing changes) with a nominal width.
  int adoptLimits(QRXArray<double>* limits, double nominalWidth);

  int mvComplete = 0;
  QRXHashTable* mvBucketIndex = nullptr;
  QRXArray<int64_t>* mvFrequencies = nullptr;
  double mvMax = 0;
  double mvMin = 0;
  double mvMean = 0;
  int mvFreqInFirstPass = 0;
  int mvBasicStatisticsComputed = 0;
  int mvRecountNeeded = 0;
  int32_t mvBucketNumberOffset = 1;  // bucket number of histogram bucket 1
  double mvLowestLimit = 0;
  double mvHighestLimit = 0;
  double mvValuesSum = 0;
  QRXArray<double>* mvBucketSums = nullptr;
  double mvSquaresSum = 0;
  QRXArray<double>* mvBucketSquaresSums = nullptr;
  double mvVariance = 0;
  double mvBucketWidth = 0;
  int32_t mvNumberOfBuckets = 10;
  QRXArray<double>* mvBucketLimits = nullptr;
  QRX_WidthUnit mvWidthUnit = QRX_WU_ABSOLUTE;
  int64_t mvTotalFrequency = 0;
  int64_t mvSecondPassFrequency = 0;
  mutable int64_t mvSumOfFrequencies = -1;  // -1: not computed
  int64_t mvValidValues = 0;
  QRX_NUM_FIELD_TYPE mvConvType = QRX_NFT_NUMBER;
};

// The statistics one per line, then one line per bucket: number, lower and
// upper limit, count, sum and squares sum.
QRX_EXPORT std::ostream& operator<<(std::ostream& os, const QRXContinuousStatistics& s);

#endif
