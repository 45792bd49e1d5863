/*
 * Gathers counts, extremes, sums and a histogram of numeric values. When the bucket limits are
 * known beforehand, update fills the histogram too and complete ends the work. Otherwise a first
 * pass of update and complete gives minimum, maximum, mean and variance; the first update2 turns
 * the relative or nice limits into absolute ones and counts in a second pass, which complete2 ends
 * or asks to be repeated. Bucket 0 lies below the limits and bucket n + 1 above them. Slots are
 * bucket numbers in the dense form and go through a hash index in the sparse one.
 */
#include "QRXContinuousStatistics.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "QRXHashTable.h"
#include "QRXNumberText.h"
#include "QRXStatisticsMessages.h"
#include "QRXString.h"

namespace {

// Bucket quotients below the smallest normal float count as 0; quotients are
// held within the float range before they are turned into bucket numbers.
constexpr double kFloatMin = 1.1754943508222875e-38;
constexpr double kFloatMax = 3.4028234663852886e+38;
constexpr double kInt32Low = -2147483648.0;
constexpr double kInt32High = 2147483648.0;

// Histograms with more buckets than this are stored sparse.
constexpr int32_t kMaxDenseBuckets = 42;
// The sparse index grows by doubling; a fine histogram must not reserve
// memory for buckets that never receive a value.
constexpr int32_t kMaxInitialIndexSlots = 8192;
constexpr double kIndexLoadFactor = 0.6;

// Saturates instead of wrapping, so that sums of bucket numbers computed in 64 bits stay ordered
// when they leave the 32-bit range.
int32_t clampInt32(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// Truncation toward zero held within the 32-bit range (NaN gives 0), so that
// no conversion of an extreme quotient is undefined.
int32_t truncInt32(double v) {
  if (!(v == v)) return 0;
  if (v <= kInt32Low) return std::numeric_limits<int32_t>::min();
  if (v >= kInt32High) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

int hasElements(const QRXArray<double>* a) { return a != nullptr && a->size() > 0; }

using qrxstat::countText;
using qrxstat::realText;
using qrxstat::report;

// Given continuous statistics are introduced by message 2109.
short raiseGiven(const char* fieldName, int32_t number, const char* a1,
                 const char* a2 = nullptr) {
  return qrxstat::reportGiven(2109, fieldName, number, a1, a2);
}

// A slot past the end extends the array and starts from its initial value. The slot must not be
// negative, as it would be written before the array; updateBucketStats and set2 drop negative
// slots before calling.
template <class T>
void addAt(QRXArray<T>& a, int32_t slot, T delta) {
  if (slot < a.size()) {
    a.array()[slot] += delta;
  } else {
    a.replaceAtPosition(slot, a.initValue() + delta);
  }
}

template <class T>
T* copyOf(const T* p) {
  return p == nullptr ? nullptr : new T(*p);
}

// Standard deviation of a variance that may have been given from outside.
double standardDeviation(double variance) { return variance > 0 ? std::sqrt(variance) : 0.0; }

// A nice step for a raw width: base^p times the first multiplier whose
// threshold the fraction of the logarithm lies below (else the last one).
struct NiceSteps {
  double base;
  double logScale;  // 1 / log10(base)
  const double* thresholds;
  const double* multipliers;
  int count;
  double last;
};

// Requires raw > 0. With the number steps, 30 has logarithm 1.477, so the power is 10 and the
// fraction 0.477 lies below log10(3.7499): the step is 25. For 80 no threshold is left and the
// last multiplier gives 100. floor keeps the fraction positive for widths below 1, so 0.03 gives
// 0.025.
double niceStep(double raw, const NiceSteps& steps) {
  const double e = std::log10(raw) * steps.logScale;
  const double p = std::floor(e);
  const double f = e - p;
  double m = steps.last;
  for (int i = 0; i < steps.count; ++i) {
    if (f < std::log10(steps.thresholds[i]) * steps.logScale) {
      m = steps.multipliers[i];
      break;
    }
  }
  return std::pow(steps.base, p) * m;
}

// Numbers: 1, 2, 2.5, 5 or 10 times a power of 10.
const double kNumberThresholds[] = {1.4999, 2.4999, 3.7499, 7.4999};
const double kNumberMultipliers[] = {1, 2, 2.5, 5};
const NiceSteps kNumberSteps = {10, 1, kNumberThresholds, kNumberMultipliers, 4, 10};

// Seconds: 1, 2, 3, 5, 10, 15, 20 or 30 seconds, minutes, hours, ...
const double kTimeThresholds[] = {1.4999, 2.9999, 3.9999, 7.4999, 12.4999, 17.4999, 24.9999};
const double kTimeMultipliers[] = {1, 2, 3, 5, 10, 15, 20};
const NiceSteps kTimeSteps = {60, 0.5623818557528479, kTimeThresholds, kTimeMultipliers, 7, 30};

// Years: 1, 2, 3, 5 or 10 times a power of 10.
const double kYearThresholds[] = {1.4999, 2.9999, 3.9999, 7.4999};
const double kYearMultipliers[] = {1, 2, 3, 5};
const NiceSteps kYearSteps = {10, 1, kYearThresholds, kYearMultipliers, 4, 10};

// Day number of the first day of a month, through the date conversion of
// the number text functions; 0 when the year cannot be written.
int monthStart(int64_t year, int32_t month, double& day) {
  if (year < std::numeric_limits<int32_t>::min() || year > std::numeric_limits<int32_t>::max()) {
    return 0;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-01", static_cast<int>(year), static_cast<int>(month));
  int status = 0;
  day = QRXString(text).asDateC(status);
  return status;
}

// Calendar limits from first on, each next one given by next (0 when it
// cannot be made), up to the first limit not below highest. Null when a
// limit cannot be made.
template <class Next>
QRXArray<double>* limitsUpTo(double first, double highest, double capacity, Next next) {
  std::unique_ptr<QRXArray<double>> limits(new QRXArray<double>(0.0, truncInt32(capacity)));
  double limit = first;
  for (;;) {
    limits->addAsLast(limit);
    if (!(limit < highest)) return limits.release();
    if (!next(limit)) return nullptr;
  }
}

// Averages of the Gregorian calendar: 365.2425 / 12 = 30.436875. They choose steps and estimate
// capacities; the limits themselves come from real month starts.
constexpr double kDaysPerMonth = 30.436875;
constexpr double kDaysPerYear = 365.2425;
constexpr double kDaysPerSecond = 1.1574074074074073e-05;

}  // namespace

// --- construction ----------------------------------------------------------

QRXContinuousStatistics::QRXContinuousStatistics() {}

QRXContinuousStatistics::QRXContinuousStatistics(int32_t n, double width, double lowest,
                                                 double highest, QRX_WidthUnit unit)
    : mvNumberOfBuckets(0), mvWidthUnit(unit) {
  init(n, width, lowest, highest, unit);
}

QRXContinuousStatistics::QRXContinuousStatistics(const QRXArray<double>* limits,
                                                 QRX_WidthUnit unit)
    : mvWidthUnit(unit) {
  init(limits, unit);
}

// Takes over statistics computed elsewhere. The checks come before anything is stored, and a
// negative status tells the caller that the object was not filled as asked. Limits, bucket count
// and width must be in place before set2, which works out from them where each count belongs.
QRXContinuousStatistics::QRXContinuousStatistics(
    short& status, double min, double max, double sum, const QRXArray<double>* sums,
    double squaresSum, const QRXArray<double>* squaresSums, double lowest, double highest,
    const QRXArray<double>* limits, const QRXArray<int64_t>* frequencies, int64_t totalFrequency,
    const char* fieldName, int64_t validValues, int complete) {
  status = 0;
  if (totalFrequency < 0) {
    status = raiseGiven(fieldName, 2051, countText(totalFrequency).c_str());
    return;
  }
  // For complete statistics the counts themselves give the number of valid values, and the
  // argument is overridden.
  if (complete && frequencies != nullptr) {
    qrxstat::CountSum counted = 0;
    for (int32_t i = 0; i < frequencies->size(); ++i) counted += (*frequencies)[i];
    // Counts past the largest count are refused by set2 below.
    validValues = qrxstat::fitsCount(counted) ? static_cast<int64_t>(counted) : 0;
  } else {
    // Complete statistics without counts are checked too: the number of
    // valid values is taken as given then.
    if (validValues < 0) {
      status = raiseGiven(fieldName, 2168, countText(validValues).c_str());
      return;
    }
    if (totalFrequency < validValues) {
      status = raiseGiven(fieldName, 2169, countText(validValues).c_str(),
                          countText(totalFrequency).c_str());
      return;
    }
  }
  if (!hasElements(limits) && lowest >= highest) {
    status = raiseGiven(fieldName, 2103, realText(lowest).c_str(), realText(highest).c_str());
    return;
  }
  if (min > max) {
    status = raiseGiven(fieldName, 2053, realText(min).c_str(), realText(max).c_str());
    return;
  }
  storeGivenValues(totalFrequency, validValues, min, max, sum, squaresSum);
  mvLowestLimit = lowest;
  mvHighestLimit = highest;
  computeMeanAndVariance();
  if (frequencies == nullptr) return;
  if (hasElements(limits)) {
    mvBucketLimits = new QRXArray<double>(*limits);
    mvNumberOfBuckets = limits->size() - 1;
  } else {
    // Without explicit limits the counts include the two outer buckets, so 12 counts mean 10
    // buckets. An empty array gives -2, which ends the work below without a histogram.
    mvNumberOfBuckets = frequencies->size() - 2;
  }
  if (mvNumberOfBuckets == -2) return;
  mvBucketWidth = mvNumberOfBuckets > 0 ? (highest - lowest) / mvNumberOfBuckets : 0.0;
  status = set2(fieldName, frequencies, sums, squaresSums);
  if (status >= 0) mvComplete = complete;
}

QRXContinuousStatistics::QRXContinuousStatistics(const QRXContinuousStatistics& other) {
  copyFrom(other);
}

QRXContinuousStatistics& QRXContinuousStatistics::operator=(const QRXContinuousStatistics& other) {
  if (this != &other) copyFrom(other);
  return *this;
}

QRXContinuousStatistics::~QRXContinuousStatistics() { cleanup(); }

void QRXContinuousStatistics::cleanup() {
  deleteStorage();
  delete mvBucketLimits;
  mvBucketLimits = nullptr;
}

void QRXContinuousStatistics::copyFrom(const QRXContinuousStatistics& other) {
  // Copies first: an allocation failure leaves this object as it was.
  std::unique_ptr<QRXHashTable> index(copyOf(other.mvBucketIndex));
  std::unique_ptr<QRXArray<int64_t>> frequencies(copyOf(other.mvFrequencies));
  std::unique_ptr<QRXArray<double>> sums(copyOf(other.mvBucketSums));
  std::unique_ptr<QRXArray<double>> squaresSums(copyOf(other.mvBucketSquaresSums));
  std::unique_ptr<QRXArray<double>> limits(copyOf(other.mvBucketLimits));
  // Nothing can throw from here on: the old arrays go, the copies are handed over, and plain
  // members follow. The cached sum of frequencies is assigned after cleanup, which sets it to -1.
  cleanup();
  mvBucketIndex = index.release();
  mvFrequencies = frequencies.release();
  mvBucketSums = sums.release();
  mvBucketSquaresSums = squaresSums.release();
  mvBucketLimits = limits.release();
  mvComplete = other.mvComplete;
  mvMax = other.mvMax;
  mvMin = other.mvMin;
  mvMean = other.mvMean;
  mvFreqInFirstPass = other.mvFreqInFirstPass;
  mvBasicStatisticsComputed = other.mvBasicStatisticsComputed;
  mvRecountNeeded = other.mvRecountNeeded;
  mvBucketNumberOffset = other.mvBucketNumberOffset;
  mvLowestLimit = other.mvLowestLimit;
  mvHighestLimit = other.mvHighestLimit;
  mvValuesSum = other.mvValuesSum;
  mvSquaresSum = other.mvSquaresSum;
  mvVariance = other.mvVariance;
  mvBucketWidth = other.mvBucketWidth;
  mvNumberOfBuckets = other.mvNumberOfBuckets;
  mvWidthUnit = other.mvWidthUnit;
  mvTotalFrequency = other.mvTotalFrequency;
  mvSecondPassFrequency = other.mvSecondPassFrequency;
  mvSumOfFrequencies = other.mvSumOfFrequencies;
  mvValidValues = other.mvValidValues;
  mvConvType = other.mvConvType;
}

// --- storage ---------------------------------------------------------------

int QRXContinuousStatistics::hasLimits() const { return hasElements(mvBucketLimits); }

// Drops the histogram's contents but keeps its limits and the basic statistics. The sum of
// frequencies becomes -1, which getSumOfFrequencies reads as not yet computed.
void QRXContinuousStatistics::deleteStorage() {
  delete mvBucketIndex;
  delete mvFrequencies;
  delete mvBucketSums;
  delete mvBucketSquaresSums;
  mvBucketIndex = nullptr;
  mvFrequencies = nullptr;
  mvBucketSums = nullptr;
  mvBucketSquaresSums = nullptr;
  mvSumOfFrequencies = -1;
}

// Chooses between the two storage forms. Ten buckets get 12 dense slots, the outer two included.
// Explicit limits are dense whatever their number, because findBucketNumber already gives
// consecutive numbers.
void QRXContinuousStatistics::createStorage(int withSums, int withSquaresSums) {
  delete mvBucketIndex;  // slots of an index without counts mean nothing
  mvBucketIndex = nullptr;
  const int32_t n = mvNumberOfBuckets;
  int32_t capacity = 2;
  if (hasLimits() || (n > 0 && n <= kMaxDenseBuckets)) {
    capacity = n + 2;
    mvBucketNumberOffset = 1;  // slot k is bucket k
  } else {
    // With a width alone the number of buckets is still unknown, and 84 slots are a start. 100
    // buckets give 200 slots, 5000 give the maximum of 8192. The arrays start with a capacity of 2
    // and grow as the index hands out slots.
    int64_t slots = n <= 0 ? 2 * kMaxDenseBuckets : 2 * static_cast<int64_t>(n);
    if (slots > kMaxInitialIndexSlots) slots = kMaxInitialIndexSlots;
    mvBucketIndex = new QRXHashTable("", static_cast<int32_t>(slots), kIndexLoadFactor);
  }
  if (mvFrequencies == nullptr) mvFrequencies = new QRXArray<int64_t>(0, capacity);
  if (withSums && mvBucketSums == nullptr) mvBucketSums = new QRXArray<double>(0.0, capacity);
  if (withSquaresSums && mvBucketSquaresSums == nullptr) {
    mvBucketSquaresSums = new QRXArray<double>(0.0, capacity);
  }
}

// Turns a bucket number into a compact slot, adding the number to the index when it is new.
// Reading goes through getBucketIndex, which looks up without adding, so a query leaves the index
// as it is.
int32_t QRXContinuousStatistics::createBucketIndex(double value) {
  return mvBucketIndex->convert(static_cast<double>(internalBucketNumber(value, 0)));
}

int32_t QRXContinuousStatistics::getBucketIndex(double value) const {
  const int32_t number = internalBucketNumber(value, 0);
  if (mvBucketIndex == nullptr) return number;
  return mvBucketIndex->lookup(static_cast<double>(number));
}

// Maps the public bucket number k to a slot. In the sparse form bucket 1 has the internal number
// mvBucketNumberOffset: with an offset of -2, bucket 3 is number 0. A number outside 32 bits gives
// -1, like a bucket that has none.
int32_t QRXContinuousStatistics::getIndexOfBucketNumber(int32_t k) const {
  if (mvBucketIndex == nullptr) return k;
  const int64_t number = static_cast<int64_t>(mvBucketNumberOffset) + k - 1;
  if (number != clampInt32(number)) return -1;
  return mvBucketIndex->lookup(static_cast<double>(number));
}

// Adds one weighted value to its bucket, creating missing arrays on the way; given statistics may
// have brought counts without sums. A weight of -1 from updateRemove subtracts.
void QRXContinuousStatistics::updateBucketStats(double value, int64_t weight, double squaresSum) {
  if (mvFrequencies == nullptr) createStorage(1, 1);
  if (mvBucketSums == nullptr) mvBucketSums = new QRXArray<double>(0.0, mvFrequencies->size());
  if (mvBucketSquaresSums == nullptr) {
    mvBucketSquaresSums = new QRXArray<double>(0.0, mvFrequencies->size());
  }
  const int32_t slot =
      mvBucketIndex != nullptr ? createBucketIndex(value) : internalBucketNumber(value, 0);
  if (slot < 0) return;
  const double w = static_cast<double>(weight);
  addAt(*mvFrequencies, slot, weight);
  addAt(*mvBucketSums, slot, w * value);
  // In a merge, value is a bucket's mean, and the squares sum passed along is more exact than
  // weight times the square of that mean. A value of 0 means none was given.
  addAt(*mvBucketSquaresSums, slot,
        squaresSum > 0 && weight > 0 ? squaresSum : value * (w * value));
  mvSumOfFrequencies = -1;
}

// --- bucket numbers ----------------------------------------------------------

int32_t QRXContinuousStatistics::internalBucketNumber(double value, int absolute) const {
  const double width = mvBucketWidth;
  if ((mvNumberOfBuckets == 0 || absolute) && width > 0) {
    const double inverse = 1.0 / width;
    double q = value * inverse;
    if (std::fabs(q) < kFloatMin) q = 0;
    if (q > kFloatMax) q = kFloatMax;
    if (q < -kFloatMax) q = -kFloatMax;
    if (q <= kInt32Low) {
      report(QRX_SEV_WARNING, 2126, realText(q).c_str(), realText(value).c_str(),
            realText(width).c_str());
      return std::numeric_limits<int32_t>::min();
    }
    // 2147483648 itself has no 32-bit bucket number either.
    if (q >= kInt32High) {
      report(QRX_SEV_WARNING, 2127, realText(q).c_str(), realText(value).c_str(),
            realText(width).c_str());
      return std::numeric_limits<int32_t>::max();
    }
    if (q >= 0) return truncInt32(q);
    // floor for negative quotients, corrected against the rounding of q
    const int64_t below = static_cast<int64_t>(truncInt32(q)) - 1;
    const double rest = (value - static_cast<double>(below) * width) * inverse;
    return clampInt32(below + truncInt32(rest));
  }
  if (hasLimits()) return findBucketNumber(value, 0, mvBucketLimits->size() - 1);
  if (!(width > 0)) return -1;
  const int64_t offset = mvBucketNumberOffset;
  // Buckets include their lower limit and exclude the upper one. With limits 0 to 100, ten buckets
  // and offset 1, the value 35 gives 4, -1 gives 0, and 100 itself already gives 11.
  if (value < mvLowestLimit) return clampInt32(offset - 1);
  if (value >= mvHighestLimit) return clampInt32(offset + mvNumberOfBuckets);
  double q = (value - mvLowestLimit) / width;
  if (std::fabs(q) < kFloatMin) q = 0;
  return clampInt32(offset + truncInt32(q));
}

// Gives the number of limits not above the value, which is its bucket number. For limits 0, 10, 20
// the value 15 gives 2, -1 gives 0, and 20 gives 3, the bucket above. The search stops at the last
// limit without having compared it, hence the final test.
int32_t QRXContinuousStatistics::findBucketNumber(double value, int32_t from, int32_t to) const {
  const QRXArray<double>& limits = *mvBucketLimits;
  while (from < to) {
    const int32_t mid = from + (to - from) / 2;
    if (value >= limits[mid]) {
      from = mid + 1;
    } else {
      to = mid;
    }
  }
  return value < limits[from] ? from : from + 1;
}

// --- counting ----------------------------------------------------------------

void QRXContinuousStatistics::update(double value, int valid, int64_t weight) {
  if (weight <= 0) return;
  mvTotalFrequency += weight;
  if (!valid) return;
  const double w = static_cast<double>(weight);
  if (mvValidValues == 0) {
    mvMin = mvMax = value;
    mvValuesSum = w * value;
    mvSquaresSum = w * value * value;
  } else {
    if (value < mvMin) mvMin = value;
    if (value > mvMax) mvMax = value;
    mvValuesSum += w * value;
    mvSquaresSum += value * (w * value);
  }
  mvValidValues += weight;
  // Without buckets known from the start, the counting is left to update2.
  if (mvFreqInFirstPass) updateBucketStats(value, weight, 0);
}

// Takes back one occurrence, of weight 1 whatever the weight of the call that added it.
void QRXContinuousStatistics::updateRemove(double value, int valid) {
  mvTotalFrequency -= 1;
  if (!valid) return;
  // The valid count goes back too: mean and variance stay right after an
  // undo, and valid values never exceed the total. The extremes cannot be
  // taken back.
  mvValidValues -= 1;
  mvValuesSum -= value;
  mvSquaresSum -= value * value;
  if (mvFreqInFirstPass) updateBucketStats(value, -1, 0);
}

void QRXContinuousStatistics::update2(double value, int valid, int64_t weight, double squaresSum) {
  if (mvComplete || weight <= 0) return;
  // The limits must be absolute before the first value is counted, since the first pass's mean,
  // spread and extremes decide them. Invalid values do count in the second-pass frequency, which
  // complete2 compares with the total.
  if (mvSecondPassFrequency == 0) makeAbsoluteLimits();
  mvSecondPassFrequency += weight;
  if (valid) updateBucketStats(value, weight, squaresSum);
}

// Uses the sample variance with n - 1: for 1, 2 and 3 the sum is 6, the squares sum 14 and the
// mean 2, which gives (14 - 12) / 2 = 1. Fewer than two values have variance 0.
void QRXContinuousStatistics::computeMeanAndVariance() {
  const double valid = static_cast<double>(mvValidValues);
  mvMean = mvValidValues > 0 ? mvValuesSum / valid : 0.0;
  mvVariance = mvValidValues < 2 ? 0.0 : (mvSquaresSum - mvValuesSum * mvMean) / (valid - 1);
  // Rounding, or sums given from outside, can make it negative.
  if (!(mvVariance > 0)) mvVariance = 0;
  mvBasicStatisticsComputed = 1;
}

// Does its work once; the flag set by computeMeanAndVariance stops later calls until resetAll
// clears it. Without first-pass counting it leaves the statistics incomplete, and a second pass
// must follow.
void QRXContinuousStatistics::complete() {
  if (mvBasicStatisticsComputed) return;
  computeMeanAndVariance();
  if (!mvFreqInFirstPass) return;
  mvComplete = 1;
  if (mvNumberOfBuckets == 0 && !hasLimits() && mvBucketWidth > 0) {
    // Width-only: buckets on multiples of the width, covering the data.
    const int32_t first = internalBucketNumber(mvMin, 1);
    const int64_t last = internalBucketNumber(mvMax, 1);
    mvBucketNumberOffset = first;
    mvLowestLimit = first * mvBucketWidth;
    mvNumberOfBuckets = clampInt32(last + 1 - first);
    mvHighestLimit = mvLowestLimit + mvNumberOfBuckets * mvBucketWidth;
  }
}

// Answers 1 when the statistics are finished and 0 when the caller must run another second pass.
int QRXContinuousStatistics::complete2() {
  if (mvComplete) return 1;
  if (mvRecountNeeded) {
    // The counts of this pass may mix old and new limits: the next pass
    // counts from scratch instead of adding to them.
    mvRecountNeeded = 0;
    deleteStorage();
    mvSecondPassFrequency = 0;
    return 0;
  }
  // Nothing was counted in the second pass, so update2 has not made the limits absolute yet.
  if (mvSecondPassFrequency == 0) makeAbsoluteLimits();
  // The two passes may have seen different numbers of records; both frequencies take the larger
  // one, so a total never falls below what was counted.
  if (mvTotalFrequency != mvSecondPassFrequency) {
    if (mvTotalFrequency < mvSecondPassFrequency) {
      mvTotalFrequency = mvSecondPassFrequency;
    } else {
      mvSecondPassFrequency = mvTotalFrequency;
    }
  }
  mvComplete = 1;
  return 1;
}

// --- declaring ---------------------------------------------------------------

int QRXContinuousStatistics::computeFreqInFirstPass() const {
  if (mvWidthUnit != QRX_WU_ABSOLUTE) return 0;
  if (hasLimits() || (mvNumberOfBuckets > 0 && mvLowestLimit < mvHighestLimit)) return 1;
  return mvBucketWidth > 0 ? 1 : 0;
}

// Settles number, width and range from what is given. An unordered range counts as none and
// becomes 0 to 0. When width and number are both given, they are taken as they are.
void QRXContinuousStatistics::init(int32_t n, double width, double lowest, double highest,
                                   QRX_WidthUnit unit) {
  if (lowest < highest) {
    mvLowestLimit = lowest;
    mvHighestLimit = highest;
  } else {
    mvLowestLimit = mvHighestLimit = 0;
  }
  const int ordered = mvLowestLimit < mvHighestLimit;
  if (width > 0 && n > 0) {
    mvBucketWidth = width;
    mvNumberOfBuckets = n;
  } else if (width > 0) {
    mvBucketWidth = width;
    if (ordered) {
      // Rounds the number up and moves the highest limit to match: for 0 to 10 and width 3, three
      // buckets end at 9, so a fourth is added and the range ends at 12.
      int64_t count = truncInt32((mvHighestLimit - mvLowestLimit) / width);
      if (mvLowestLimit + count * width < mvHighestLimit) ++count;
      mvNumberOfBuckets = clampInt32(count);
      mvHighestLimit = mvLowestLimit + mvNumberOfBuckets * width;
    } else {
      mvNumberOfBuckets = 0;
    }
  } else if (n > 0) {
    mvNumberOfBuckets = n;
    // For a unit other than absolute the range is in multiples of something not yet known, so the
    // width stays 0 and makeAbsoluteLimits works it out later.
    mvBucketWidth = ordered && unit == QRX_WU_ABSOLUTE ? (mvHighestLimit - mvLowestLimit) / n : 0.0;
  } else {
    mvNumberOfBuckets = 10;
    mvBucketWidth = ordered ? (mvHighestLimit - mvLowestLimit) * 0.1 : 0.0;
  }
  mvFreqInFirstPass = computeFreqInFirstPass();
}

void QRXContinuousStatistics::init(const QRXArray<double>* limits, QRX_WidthUnit /*unit*/) {
  if (hasElements(limits)) {
    // The copy is made before the old limits are deleted, so a failed allocation leaves them in
    // place.
    QRXArray<double>* copy = new QRXArray<double>(*limits);
    delete mvBucketLimits;
    mvBucketLimits = copy;
    mvNumberOfBuckets = limits->size() - 1;
    mvLowestLimit = (*limits)[0];
    mvHighestLimit = limits->back();
  } else {
    mvNumberOfBuckets = 10;
  }
  mvFreqInFirstPass = computeFreqInFirstPass();
}

short QRXContinuousStatistics::updateLimits(double lowest, double highest) {
  if (lowest >= highest) {
    return report(QRX_SEV_ERROR, 2103, realText(lowest).c_str(), realText(highest).c_str());
  }
  // Unchanged limits return before reset, so that counts already gathered are not thrown away.
  if (lowest == mvLowestLimit && highest == mvHighestLimit) return 0;
  init(mvNumberOfBuckets, mvBucketWidth, lowest, highest, QRX_WU_ABSOLUTE);
  reset();
  return 0;
}

short QRXContinuousStatistics::updateBucketLimits(const QRXArray<double>* limits) {
  init(limits, QRX_WU_ABSOLUTE);
  reset();
  return 0;
}

short QRXContinuousStatistics::updateBucketWidth(double width) {
  if (width > 0 && width != mvBucketWidth) {
    // Passing 0 as the number makes init derive it from the width and the range.
    init(0, width, mvLowestLimit, mvHighestLimit, QRX_WU_ABSOLUTE);
    reset();
  }
  return 0;
}

short QRXContinuousStatistics::updateNumberOfHistoBuckets(int32_t n) {
  if (n > 0 && n != mvNumberOfBuckets) {
    // Passing 0 as the width makes init derive it: 20 buckets over 0 to 100 are 5 wide.
    init(n, 0, mvLowestLimit, mvHighestLimit, QRX_WU_ABSOLUTE);
    reset();
  }
  return 0;
}

// Forgets the histogram and keeps the basic statistics. When counts existed, they were made with
// other limits, and the recount flag makes complete2 ask for another pass. When makeAbsoluteLimits
// calls this before any value is counted, there is no storage and no extra pass is asked for.
void QRXContinuousStatistics::reset() {
  mvSecondPassFrequency = 0;
  if (mvFrequencies != nullptr || mvBucketIndex != nullptr) mvRecountNeeded = 1;
  deleteStorage();
  mvComplete = 0;
}

// Clears the basic statistics as well, but not the declared limits, so the object can gather new
// data into the same buckets.
void QRXContinuousStatistics::resetAll() {
  reset();
  mvTotalFrequency = 0;
  mvValidValues = 0;
  mvBasicStatisticsComputed = 0;
  mvMin = mvMax = mvMean = 0;
  mvValuesSum = mvSquaresSum = 0;
  mvVariance = 0;
  mvSumOfFrequencies = -1;
  mvFreqInFirstPass = computeFreqInFirstPass();
}

// --- reading -----------------------------------------------------------------

const QRXArray<int64_t>* QRXContinuousStatistics::getFrequencies() const {
  return mvFrequencies != nullptr && mvFrequencies->size() > 0 ? mvFrequencies : nullptr;
}
const QRXArray<double>* QRXContinuousStatistics::getBucketLimits() const {
  return hasLimits() ? mvBucketLimits : nullptr;
}
const QRXArray<double>* QRXContinuousStatistics::getValuesSums() const {
  return hasElements(mvBucketSums) ? mvBucketSums : nullptr;
}
const QRXArray<double>* QRXContinuousStatistics::getSquaresSums() const {
  return hasElements(mvBucketSquaresSums) ? mvBucketSquaresSums : nullptr;
}

int64_t QRXContinuousStatistics::getFrequency(int32_t k) const {
  if (mvFrequencies == nullptr) return 0;
  return mvFrequencies->get(getIndexOfBucketNumber(k));
}

int64_t QRXContinuousStatistics::getFrequency(double value) const {
  if (mvFrequencies == nullptr) return 0;
  return mvFrequencies->get(getBucketIndex(value));
}

// The reverse of getIndexOfBucketNumber: the offset is taken out again, so the result runs from 0
// for values below the limits to n + 1 for those above, in both storage forms.
int QRXContinuousStatistics::getHistoBucket(double value, int32_t& k) const {
  k = clampInt32(static_cast<int64_t>(internalBucketNumber(value, 0)) - mvBucketNumberOffset + 1);
  return 1;
}

double QRXContinuousStatistics::getValuesSum(int32_t k) const {
  return mvBucketSums == nullptr ? 0.0 : mvBucketSums->get(getIndexOfBucketNumber(k));
}

double QRXContinuousStatistics::getSquaresSum(int32_t k) const {
  return mvBucketSquaresSums == nullptr ? 0.0
                                        : mvBucketSquaresSums->get(getIndexOfBucketNumber(k));
}

// The outer buckets reach as far as the data: with a lowest limit of 0 and a minimum of -5, bucket
// 0 runs from -5 to 0. When no data lies beyond the limits, both ends are the limit itself.
// Returns 0 and leaves the arguments alone for a k outside 0 to n + 1.
int QRXContinuousStatistics::getBucketLimits(int32_t k, double& lower, double& upper) const {
  const int64_t n = mvNumberOfBuckets;
  if (k < 0 || k > n + 1) return 0;
  double first = mvLowestLimit;
  double last = mvHighestLimit;
  if (hasLimits()) {
    first = (*mvBucketLimits)[0];
    last = mvBucketLimits->back();
  }
  if (k == 0) {
    lower = first < mvMin ? first : mvMin;
    upper = first;
  } else if (k == n + 1) {
    lower = last;
    upper = mvMax < last ? last : mvMax;
  } else if (hasLimits()) {
    lower = (*mvBucketLimits)[k - 1];
    upper = (*mvBucketLimits)[k];
  } else {
    lower = mvLowestLimit + (k - 1) * mvBucketWidth;
    upper = lower + mvBucketWidth;
  }
  return 1;
}

int QRXContinuousStatistics::getBucketLimitsAsString(int32_t k, char*& text) const {
  text = nullptr;
  double lower = 0, upper = 0;
  if (!getBucketLimits(k, lower, upper)) return 0;
  const std::string s = std::string("[") + realText(lower).c_str() + ", " + realText(upper).c_str() + ")";
  // The caller owns the text and frees it with delete[]. std::string::copy writes no NUL, so it is
  // added by hand.
  text = new char[s.size() + 1];
  s.copy(text, s.size());
  text[s.size()] = '\0';
  return 1;
}

int64_t QRXContinuousStatistics::getSumOfFrequencies(int recompute) const {
  if (!recompute && mvSumOfFrequencies >= 0) return mvSumOfFrequencies;
  int64_t sum = 0;
  if (mvFrequencies != nullptr) {
    for (int32_t i = 0; i < mvFrequencies->size(); ++i) sum += (*mvFrequencies)[i];
  }
  // Cached just for complete statistics; before that the counts can still grow and the next call
  // must add them up afresh.
  if (mvComplete) mvSumOfFrequencies = sum;
  return sum;
}

// Before complete has run, the mean comes from the running sums, so it can be read at any moment
// of the first pass. getVariance does the same.
double QRXContinuousStatistics::getMean() const {
  if (mvBasicStatisticsComputed) return mvMean;
  return mvValidValues > 0 ? mvValuesSum / static_cast<double>(mvValidValues) : mvMean;
}

double QRXContinuousStatistics::getVariance() const {
  if (mvBasicStatisticsComputed) return mvVariance;
  if (mvValidValues <= 1) return 0;
  const double valid = static_cast<double>(mvValidValues);
  const double v = (mvSquaresSum - mvValuesSum * (mvValuesSum / valid)) / (valid - 1);
  return v > 0 ? v : 0.0;
}

// --- setters -----------------------------------------------------------------

void QRXContinuousStatistics::setFrequencies(QRXArray<int64_t>* frequencies) {
  if (frequencies != mvFrequencies) delete mvFrequencies;
  mvFrequencies = frequencies;
  mvSumOfFrequencies = -1;
}

void QRXContinuousStatistics::setSums(QRXArray<double>* sums) {
  if (sums != mvBucketSums) delete mvBucketSums;
  mvBucketSums = sums;
}

void QRXContinuousStatistics::setSquareSums(QRXArray<double>* squaresSums) {
  if (squaresSums != mvBucketSquaresSums) delete mvBucketSquaresSums;
  mvBucketSquaresSums = squaresSums;
}

// --- given statistics ----------------------------------------------------------

void QRXContinuousStatistics::storeGivenValues(int64_t totalFrequency, int64_t validValues,
                                               double min, double max, double sum,
                                               double squaresSum) {
  mvTotalFrequency = totalFrequency;
  mvValidValues = validValues;
  mvMin = min;
  mvMax = max;
  mvValuesSum = sum;
  mvSquaresSum = squaresSum;
}

// Replaces the data but keeps the declared buckets, which set2 needs to place the counts. resetAll
// must come first: it clears the flag that would otherwise make complete return without computing
// the mean and variance.
short QRXContinuousStatistics::set(const char* fieldName, int64_t totalFrequency,
                                   int64_t validValues, double min, double max, double sum,
                                   double squaresSum, const QRXArray<int64_t>* frequencies,
                                   const QRXArray<double>* sums,
                                   const QRXArray<double>* squaresSums) {
  (void)fieldName;  // the counts are checked without naming the field
  resetAll();
  storeGivenValues(totalFrequency, validValues, min, max, sum, squaresSum);
  if (frequencies != nullptr) {
    const short status = set2(nullptr, frequencies, sums, squaresSums);
    if (status < 0) return status;
  }
  complete();
  return 0;
}

// Replaces the histogram by given counts, the first for the values below the limits and the last
// for those above. sums and squaresSums are read at the same positions as the counts, so they need
// an element wherever a count is positive. An error leaves no histogram behind.
short QRXContinuousStatistics::set2(const char* fieldName, const QRXArray<int64_t>* frequencies,
                                    const QRXArray<double>* sums,
                                    const QRXArray<double>* squaresSums) {
  deleteStorage();
  if (frequencies == nullptr) return 0;
  const int32_t n = mvNumberOfBuckets;
  const int limited = hasLimits();
  const int32_t nLimits = limited ? mvBucketLimits->size() : 0;
  int32_t capacity = 2;
  if (limited || n <= kMaxDenseBuckets) {
    capacity = n + 2 > 2 ? n + 2 : 2;
    mvBucketNumberOffset = 1;  // slot k is bucket k
  } else {
    const int64_t slots = 2 * static_cast<int64_t>(n);
    mvBucketIndex = new QRXHashTable(
        "", static_cast<int32_t>(slots > kMaxInitialIndexSlots ? kMaxInitialIndexSlots : slots),
        kIndexLoadFactor);
    mvBucketNumberOffset = internalBucketNumber(mvMin, 1);
  }
  mvFrequencies = new QRXArray<int64_t>(0, capacity);
  if (sums != nullptr) mvBucketSums = new QRXArray<double>(0.0, capacity);
  if (squaresSums != nullptr) mvBucketSquaresSums = new QRXArray<double>(0.0, capacity);

  // Each count goes to the bucket that holds its bucket's midpoint, which is
  // right in either storage form.
  const QRXArray<double>* l = mvBucketLimits;
  // The first midpoint lies half a width below the lowest limit, in bucket 0. For explicit limits
  // 0, 10, 30 the midpoints are -5, 5, 20 and 40: an outer bucket has no width of its own and
  // borrows that of its neighbour.
  double mid = mvLowestLimit - mvBucketWidth / 2;
  double step = 0;
  if (nLimits >= 2) {
    step = (*l)[1] - (*l)[0];
    mid = (*l)[0] - step / 2;
  } else if (nLimits == 1) {
    step = 1;
    mid = (*l)[0] - 0.5;
  }
  const int64_t buckets = static_cast<int64_t>(n) + 2;
  const int32_t given = frequencies->size();
  // Counts beyond the n + 2 buckets are ignored, and missing ones leave their buckets at 0.
  const int32_t end = buckets < given ? static_cast<int32_t>(buckets) : given;
  // Counts that pass the largest count together exceed any total: refused
  // before they are added up in the slots. The placing below reports a
  // negative count; the counts before it are what it would add up.
  qrxstat::CountSum exact = 0;
  for (int32_t i = 0; i < end && (*frequencies)[i] >= 0; ++i) exact += (*frequencies)[i];
  if (exact > qrxstat::kMaxCount) {
    const short status =
        raiseGiven(fieldName, 2052, countText(exact).c_str(), countText(mvTotalFrequency).c_str());
    deleteStorage();
    return status;
  }
  int64_t total = 0;
  for (int32_t i = 0; i < end; ++i) {
    const int64_t c = (*frequencies)[i];
    if (c < 0) {
      const short status = raiseGiven(fieldName, 2051, countText(c).c_str());
      deleteStorage();
      return status;
    }
    if (c > 0) {
      const int32_t slot =
          mvBucketIndex != nullptr ? createBucketIndex(mid) : internalBucketNumber(mid, 0);
      if (slot >= 0) {
        addAt(*mvFrequencies, slot, c);
        if (mvBucketSums != nullptr) addAt(*mvBucketSums, slot, (*sums)[i]);
        if (mvBucketSquaresSums != nullptr) addAt(*mvBucketSquaresSums, slot, (*squaresSums)[i]);
      }
      total += c;
    }
    if (nLimits == 0) {
      mid += mvBucketWidth;
    } else {
      if (i + 1 < nLimits) step = (*l)[i + 1] - (*l)[i];
      mid = (*l)[i] + step / 2;
    }
  }
  if (total <= 0) return 0;
  // A caller that gave no number of valid values gets the sum of the counts.
  if (mvValidValues == 0) mvValidValues = total;
  if (mvTotalFrequency < total) {
    const short status =
        raiseGiven(fieldName, 2052, countText(total).c_str(), countText(mvTotalFrequency).c_str());
    deleteStorage();
    return status;
  }
  return 0;
}

// --- merging -----------------------------------------------------------------

short QRXContinuousStatistics::mergeWith(const QRXContinuousStatistics& other, int secondPass,
                                         const char* /*name*/, const char* /*otherName*/) {
  if (other.mvValidValues == 0) {
    if (secondPass) {
      mvSecondPassFrequency += other.mvSecondPassFrequency;
    } else {
      mvTotalFrequency += other.mvTotalFrequency;
    }
    return 0;
  }
  if (mvValidValues == 0) {
    const int64_t total = mvTotalFrequency;
    const int64_t second = mvSecondPassFrequency;
    copyFrom(other);
    if (secondPass) {
      mvSecondPassFrequency = second + other.mvSecondPassFrequency;
    } else {
      mvTotalFrequency = total + other.mvTotalFrequency;
    }
    return 0;
  }
  if (!secondPass) {
    // A merged first pass is complete just when both sides were; otherwise the histogram is left
    // to a second pass and the basic statistics are all that is merged.
    mvComplete = mvComplete && other.mvComplete;
    mvValuesSum += other.mvValuesSum;
    mvSquaresSum += other.mvSquaresSum;
    mvTotalFrequency += other.mvTotalFrequency;
    mvValidValues += other.mvValidValues;
    computeMeanAndVariance();
    if (other.mvMin < mvMin) mvMin = other.mvMin;
    if (other.mvMax > mvMax) mvMax = other.mvMax;
    if (!mvComplete) return 0;
    // Widen the equal-width histogram to cover other's. Explicit limits
    // decide the buckets themselves and are kept.
    const double width = mvBucketWidth;
    if (width > 0 && !hasLimits()) {
      int moved = 0;
      // Half a width of tolerance keeps rounding differences between two equal limits from adding
      // a bucket.
      if (mvLowestLimit - width / 2 > other.mvLowestLimit) {
        if (mvBucketIndex == nullptr && mvFrequencies != nullptr) {
          // Dense slots are bucket numbers, so empty slots go in front to keep old counts with
          // their values: for limits 20 and 0 and width 10, two are inserted, and bucket 1 becomes
          // bucket 3. The 0.1 makes up for a quotient just below a whole number. Slots at the
          // upper end appear when addAt first needs them.
          const int32_t k = truncInt32((mvLowestLimit - other.mvLowestLimit) / width + 0.1);
          for (int32_t i = 0; i < k; ++i) {
            mvFrequencies->addAtPosition(0, 0);
            if (mvBucketSums != nullptr) mvBucketSums->addAtPosition(0, 0.0);
            if (mvBucketSquaresSums != nullptr) mvBucketSquaresSums->addAtPosition(0, 0.0);
          }
        }
        mvLowestLimit = other.mvLowestLimit;
        moved = 1;
      }
      if (mvHighestLimit + width / 2 < other.mvHighestLimit) {
        mvHighestLimit = other.mvHighestLimit;
        moved = 1;
      }
      if (moved) {
        mvNumberOfBuckets = truncInt32((mvHighestLimit - mvLowestLimit) / width + 0.5);
        if (mvBucketIndex != nullptr) mvBucketNumberOffset = internalBucketNumber(mvMin, 1);
      }
    }
  }
  if (mvComplete && other.mvComplete) {
    int first = 1;
    const int32_t otherBuckets = other.mvNumberOfBuckets;
    // Counted in 64 bits, because the bucket number plus one can pass the 32-bit range.
    for (int64_t k = 0; k <= static_cast<int64_t>(otherBuckets) + 1; ++k) {
      const int32_t bucket = static_cast<int32_t>(k);
      const int64_t c = other.getFrequency(bucket);
      if (c <= 0) continue;
      double value = 0;
      if (other.getValuesSums() != nullptr) {
        // A whole bucket of other is entered as one weighted value, its mean: four values with sum
        // 50 go in as 12.5 with weight 4. This keeps the merged sum exact, which the midpoint used
        // without sums does not. Either value decides alone which bucket here receives the count.
        value = other.getValuesSum(bucket) / static_cast<double>(c);
      } else {
        double lower = 0, upper = 0;
        other.getBucketLimits(bucket, lower, upper);
        value = (lower + upper) / 2;
      }
      if (first) {
        if (mvSecondPassFrequency == 0) makeAbsoluteLimits();
        first = 0;
      }
      mvSecondPassFrequency += c;
      updateBucketStats(value, c, other.getSquaresSum(bucket));
    }
    mvComplete = 1;
    if (secondPass) {
      // In a second pass the valid values follow from the merged counts, so mean and variance are
      // computed again with that number.
      mvValidValues = getSumOfFrequencies(1);
      computeMeanAndVariance();
    }
  }
  return 0;
}

// --- absolute and nice limits ------------------------------------------------

void QRXContinuousStatistics::makeAbsoluteLimits() {
  const QRX_WidthUnit unit = mvWidthUnit;
  const double mean = getMean();
  const double sd = standardDeviation(getVariance());
  const double range = mvMax - mvMin;
  const int bySd = unit == QRX_WU_STDDEV || unit == QRX_WU_NICE_STDDEV;
  const int byRange = unit == QRX_WU_RANGE || unit == QRX_WU_NICE_RANGE;
  if (mvBucketWidth > 0) {
    if (unit == QRX_WU_ABSOLUTE) return;
    double width = mvBucketWidth;
    if (bySd) width *= sd;
    if (byRange) width *= range;
    if (!(width > 0)) width = 1;
    mvBucketWidth = width;
    // Buckets anchored at the mean, covering minimum to maximum.
    int64_t below = truncInt32((mean - mvMin) / width);
    if (mean - below * width > mvMin) ++below;
    const int64_t above = static_cast<int64_t>(truncInt32((mvMax - mean) / width)) + 1;
    mvLowestLimit = mean - below * width;
    mvNumberOfBuckets = clampInt32(below + above);
    mvHighestLimit = mean + above * width;
  } else if (hasLimits()) {
    if (bySd || byRange) {
      const double scale = bySd ? sd : range;
      for (int32_t i = 0; i < mvBucketLimits->size(); ++i) {
        double& limit = mvBucketLimits->array()[i];
        // The declared limits are multiples around the mean: with mean 10 and standard deviation
        // 4, a limit of -1 becomes 6.
        limit = mean + scale * limit;
      }
      // The limits are absolute now; a later call must not scale them again.
      mvWidthUnit = QRX_WU_ABSOLUTE;
    }
    mvLowestLimit = (*mvBucketLimits)[0];
    mvHighestLimit = mvBucketLimits->back();
  } else if (mvNumberOfBuckets > 0) {
    if (unit == QRX_WU_ABSOLUTE && mvHighestLimit > mvLowestLimit) return;
    if (bySd || byRange) {
      // All values are equal, so there is no spread to scale by; one bucket of width 1 starting at
      // the value holds them.
      if (mvMin == mvMax) {
        mvLowestLimit = mvMin;
        mvNumberOfBuckets = 1;
        mvBucketWidth = 1;
        mvHighestLimit = mvMin + 1;
      } else {
        const double scale = bySd ? sd : range;
        mvLowestLimit = mean + mvLowestLimit * scale;
        mvHighestLimit = mean + mvHighestLimit * scale;
      }
    }
    if (mvHighestLimit <= mvLowestLimit) {
      // Just above the maximum, whatever its sign.
      mvLowestLimit = mvMin;
      // The upper limit is exclusive, and the maximum itself would fall into the bucket above; a
      // maximum of 100 gives a limit of 100.00001.
      mvHighestLimit = mvMax > 0 ? mvMax * 1.0000001 : (mvMax == 0 ? 1e-7 : mvMax * 0.9999999);
    }
    mvBucketWidth = (mvHighestLimit - mvLowestLimit) / mvNumberOfBuckets;
  }
  if (!(mvBucketWidth > 0)) return;
  if (unit == QRX_WU_NICE_ABSOLUTE || unit == QRX_WU_NICE_STDDEV || unit == QRX_WU_NICE_RANGE) {
    switch (mvConvType) {
      case QRX_NFT_NUMBER:
        makeNiceBuckets();
        break;
      case QRX_NFT_DATE:
        makeNiceBucketsForDate();
        break;
      case QRX_NFT_TIME:
        makeNiceBucketsForTime();
        break;
      case QRX_NFT_TIMESTAMP:
        makeNiceBucketsForTimestamp();
        break;
    }
  }
  // Set after the nice rounding, because niceStart still reads the nice unit. From now on a
  // further call finds absolute limits and does not scale them again.
  mvWidthUnit = QRX_WU_ABSOLUTE;
}

// Prepares the nice rounding and gives the raw width to be rounded; 0 tells the caller that there
// is nothing to round. For units in standard deviations or ranges, limits reaching beyond the data
// are first cut to it, so that rounding does not spend buckets on empty space.
int QRXContinuousStatistics::niceStart(int testVariance, double& rawWidth) {
  if (testVariance && standardDeviation(getVariance()) == 0) return 0;
  if (mvBucketWidth == 0) return 0;
  if (mvWidthUnit == QRX_WU_NICE_STDDEV || mvWidthUnit == QRX_WU_NICE_RANGE) {
    // Timestamps come here without the variance test, so equal values can get this far: the bucket
    // of width 1 is moved to start at the whole day.
    if (mvMin == mvMax && mvNumberOfBuckets == 1) {
      mvLowestLimit = std::floor(mvMin);
      mvHighestLimit = mvLowestLimit + 1;
      return 0;
    }
    const double lowest = mvLowestLimit < mvMin ? mvMin : mvLowestLimit;
    const double highest = mvHighestLimit > mvMax ? mvMax : mvHighestLimit;
    // Limits declared wholly outside the data keep their absolute form.
    if (!(highest > lowest)) return 0;
    mvLowestLimit = lowest;
    mvHighestLimit = highest;
  }
  if (mvNumberOfBuckets <= 0) return 0;
  rawWidth = (mvHighestLimit - mvLowestLimit) / mvNumberOfBuckets;
  return rawWidth > 0 && std::isfinite(rawWidth) ? 1 : 0;
}

// Puts the lowest limit on a multiple of the width counted from the anchor, at or below the old
// one. A lowest limit of 23 with width 7 and anchor 1 becomes 22. The highest limit must still be
// the old one here, as it is the target of the steps.
void QRXContinuousStatistics::setNiceWidth(double width, double anchor) {
  mvBucketWidth = width;
  mvLowestLimit = std::floor((mvLowestLimit - anchor) / width) * width + anchor;
  stepHighestLimit();
}

// Moves up from the lowest limit in whole widths until the old highest limit is reached: from 0
// with width 25 and target 90, four buckets end at 100.
void QRXContinuousStatistics::stepHighestLimit() {
  const double target = mvHighestLimit;
  double highest = mvLowestLimit;
  int32_t n = 0;
  while (highest < target && n < std::numeric_limits<int32_t>::max()) {
    const double next = highest + mvBucketWidth;
    if (next == highest) break;  // the width is below the resolution of the limits
    highest = next;
    ++n;
  }
  mvHighestLimit = highest;
  mvNumberOfBuckets = n;
}

// For limits 10 to 310 and ten buckets the raw width 30 becomes 25; the range grows to 0 to 325
// and has 13 buckets. The number asked for is thus a guide, not kept exactly.
void QRXContinuousStatistics::makeNiceBuckets() {
  double w = 0;
  if (!niceStart(1, w)) return;
  setNiceWidth(niceStep(w, kNumberSteps), 0);
  reset();
}

void QRXContinuousStatistics::makeNiceBucketsForTime() {
  double w = 0;
  if (!niceStart(1, w)) return;
  // The values are seconds: a raw width of 100 becomes 120, two minutes.
  setNiceWidth(niceStep(w, kTimeSteps), 0);
  reset();
}

// The raw width in days selects the kind of step: up to a week 1, 2, 3 or 5 days, then one or two
// weeks, then months, then years. Months and years differ in length and therefore get explicit
// limits; when these cannot be made, the method returns before reset.
void QRXContinuousStatistics::makeNiceBucketsForDate() {
  double w = 0;
  if (!niceStart(1, w)) return;
  if (w < 7) {
    setNiceWidth(w < 1.4999 ? 1 : w < 2.9999 ? 2 : w < 3.9999 ? 3 : 5, 0);
  } else if (w < kDaysPerMonth) {
    setNiceWidth(w / 7 < 1.4999 ? 7 : 14, 1);  // weeks start on days 1, 8, 15, ...
  } else if (w < kDaysPerYear) {
    if (!makeMonthLimits(w)) return;
  } else {
    if (!makeYearLimits(w)) return;
  }
  reset();
}

int QRXContinuousStatistics::makeMonthLimits(double rawWidth) {
  const double v = rawWidth * 0.03285488408386209;  // in average months
  // Each possible step divides 12, so the limits fall on the same months every year.
  const int32_t step = v < 1.4999 ? 1 : v < 2.9999 ? 2 : v < 4.4999 ? 3 : 6;
  int32_t year = 0, month = 0, day = 0;
  if (!qrxDateToYMD(std::floor(mvLowestLimit), year, month, day)) return 0;
  int64_t y = year;
  // Goes back to the first month of its group: May with a step of 3 gives April, and April with a
  // step of 2 gives March.
  int32_t m = (month - 1) / step * step + 1;
  double first = 0;
  if (!monthStart(y, m, first)) return 0;
  const double capacity = std::ceil((mvHighestLimit - mvLowestLimit) / (step * kDaysPerMonth));
  return adoptLimits(limitsUpTo(first, mvHighestLimit, capacity,
                                [&](double& limit) {
                                  m += step;
                                  // One subtraction is enough, since a step is at most 6 months.
                                  if (m > 12) {
                                    m -= 12;
                                    ++y;
                                  }
                                  return monthStart(y, m, limit);
                                }),
                     step * kDaysPerMonth);
}

int QRXContinuousStatistics::makeYearLimits(double rawWidth) {
  // The step follows the decimal logarithm of the raw width in years, so
  // that a raw width of a few years gives steps of a few years.
  double years = niceStep(rawWidth / kDaysPerYear, kYearSteps);
  if (years < 1) years = 1;
  const int64_t step = truncInt32(years);
  int32_t year = 0, month = 0, day = 0;
  if (!qrxDateToYMD(std::floor(mvLowestLimit), year, month, day)) return 0;
  // Goes back to a multiple of the step: 2023 with a step of 2 starts at 2022. floor on a real
  // quotient also rounds down for negative years, where integer division would round up.
  int64_t x = static_cast<int64_t>(std::floor(year / static_cast<double>(step))) * step;
  double first = 0;
  if (!monthStart(x, 1, first)) return 0;
  const double capacity = std::ceil((mvHighestLimit - mvLowestLimit) / (step * kDaysPerYear));
  return adoptLimits(limitsUpTo(first, mvHighestLimit, capacity,
                                [&](double& limit) {
                                  x += step;
                                  return monthStart(x, 1, limit);
                                }),
                     static_cast<double>(step) * kDaysPerYear);
}

// Takes ownership of the limits. The width is a nominal average kept for information, as the
// buckets differ in length; with explicit limits present and at least one bucket, values are
// placed by search. Null changes nothing and gives 0.
int QRXContinuousStatistics::adoptLimits(QRXArray<double>* limits, double nominalWidth) {
  if (limits == nullptr) return 0;
  delete mvBucketLimits;
  mvBucketLimits = limits;
  mvBucketWidth = nominalWidth;
  mvNumberOfBuckets = limits->size() - 1;
  mvLowestLimit = (*limits)[0];
  mvHighestLimit = limits->back();
  return 1;
}

void QRXContinuousStatistics::makeNiceBucketsForTimestamp() {
  double w = 0;
  if (!niceStart(0, w)) return;
  // Timestamps are days with the time as fraction, so a raw width of a day or more is handled like
  // dates.
  if (w >= 1) {
    makeNiceBucketsForDate();
    return;
  }
  // Clock times within the day of the lowest limit.
  const double day = std::trunc(std::floor(mvLowestLimit));
  // The rounding is done in seconds: 0.07 days are 6048 seconds and become 7200, two hours.
  const double seconds = niceStep(w * 86400, kTimeSteps);
  mvLowestLimit =
      std::floor((mvLowestLimit - day) * 86400 / seconds) * seconds * kDaysPerSecond + day;
  mvBucketWidth = seconds * kDaysPerSecond;
  stepHighestLimit();
  reset();
}

// --- printing ----------------------------------------------------------------

std::ostream& operator<<(std::ostream& os, const QRXContinuousStatistics& s) {
  const double variance = s.getVariance();
  os << "Total frequency:    " << s.getTotalFrequency() << '\n'
     << "Sum of frequencies: " << s.getSumOfFrequencies(0) << '\n'
     << "Nb of valid values: " << s.getNbValidValues() << '\n'
     << "Mean value:         " << s.getMean() << '\n'
     << "Values sum:         " << s.getValuesSum() << '\n'
     << "Minimum value:      " << s.getMin() << '\n'
     << "Maximum value:      " << s.getMax() << '\n'
     << "Lowest limit:       " << s.getLowestLimit() << '\n'
     << "Highest limit:      " << s.getHighestLimit() << '\n'
     << "Variance:           " << variance << '\n'
     << "Standard deviation: " << standardDeviation(variance) << '\n'
     << "Squares sum:        " << s.getSquaresSum() << '\n'
     << "Basic statistics:   " << (s.basicStatisticsComputed() ? 1 : 0) << '\n'
     << "Complete:           " << (s.isComplete() ? 1 : 0) << '\n'
     << "Number of buckets: " << s.getNumberOfBuckets() << '\n'
     << "Bucket width:      " << s.getBucketWidth() << '\n';
  // Includes both outer buckets, from 0 to n + 1, and is held in 64 bits because n + 1 can pass
  // the 32-bit range.
  const int64_t last = static_cast<int64_t>(s.getNumberOfBuckets()) + 1;
  for (int64_t k = 0; k <= last; ++k) {
    const int32_t bucket = static_cast<int32_t>(k);
    double lower = 0, upper = 0;
    s.getBucketLimits(bucket, lower, upper);
    os << k << ' ' << lower << ' ' << upper << ' ' << s.getFrequency(bucket) << ' '
       << s.getValuesSum(bucket) << ' ' << s.getSquaresSum(bucket) << '\n';
  }
  return os;
}
