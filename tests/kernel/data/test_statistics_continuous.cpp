/*
 * Exercises the continuous statistics class with small value sets whose bucket counts can be
 * worked out by hand. Buckets 1 to n are half-open intervals, bucket 0 takes values below the
 * lowest limit and bucket n + 1 takes values from the highest limit on. Histograms declared in
 * absolute units are filled by update and finished by complete; relative ones need a second run
 * through update2 and complete2, once the first run has supplied centre and spread. Tests that
 * expect messages run on a fixture whose raised() list keeps growing within a test, so later
 * checks repeat the earlier codes.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXContinuousStatistics.h"
#include "test_statistics_support.h"

namespace {

using S = QRXContinuousStatistics;

void updateAll(S& s, std::initializer_list<double> values) {
  for (double v : values) s.update(v, 1, 1);
}

// The marker texts separate two failures: on a refused bucket the pointer must still be null,
// otherwise a buffer was handed out that nobody would free.
std::string limitsText(const S& s, int32_t k) {
  char* text = nullptr;
  if (!s.getBucketLimitsAsString(k, text)) return text == nullptr ? "<none>" : "<leak>";
  // The caller owns the returned text, an array allocation. The string result is built before this
  // owner goes out of scope, so the buffer is still alive when it is copied.
  std::unique_ptr<char[]> owned(text);
  return text;
}

// --- equal widths, bucket numbering --------------------------------------------

TEST(ContinuousStatistics, tenBucketsFromZeroToTenPutOuterValuesInOuterBuckets) {
  // The arguments are bucket count, width, lowest and highest limit. A width of 0 is derived from
  // the rest: (10 - 0) / 10 = 1.
  S s(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  ASSERT_EQ(1, s.freqInFirstPass());
  EXPECT_DOUBLE_EQ(1.0, s.getBucketWidth());
  // -1 goes to bucket 0, 0 and 0.5 to bucket 1, 4 to bucket 5, 9.999 to bucket 10. Both values of
  // exactly 10 go to bucket 11, because upper limits are exclusive.
  updateAll(s, {-1, 0, 0.5, 9.999, 10, 10, 4});
  s.complete();
  EXPECT_EQ(1, s.isComplete());

  const int64_t expected[12] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2};
  for (int32_t k = 0; k < 12; ++k) EXPECT_EQ(expected[k], s.getFrequency(k)) << "bucket " << k;
  // With argument 1 the sum includes the outer buckets: 1 + 2 + 1 + 1 + 2 = 7.
  EXPECT_EQ(7, s.getSumOfFrequencies(1));
  // The argument type picks the overload: the double 10.0 looks up the bucket that holds the value
  // 10, which is bucket 11, while an integer 10 would mean bucket number 10.
  EXPECT_EQ(2, s.getFrequency(10.0));
  EXPECT_EQ(1, s.getFrequency(-1.0));

  // Starts at a number no bucket has, so the checks below prove that the call wrote it.
  int32_t k = -5;
  EXPECT_EQ(1, s.getHistoBucket(10.0, k));
  EXPECT_EQ(11, k);
  EXPECT_EQ(1, s.getHistoBucket(-1.0, k));
  EXPECT_EQ(0, k);

  double lower = 0, upper = 0;
  ASSERT_EQ(1, s.getBucketLimits(11, lower, upper));
  EXPECT_EQ(10.0, lower);  // nothing lies above 10: an empty outer bucket
  EXPECT_EQ(10.0, upper);
  // An outer bucket has a declared limit on one side and the observed extreme on the other, here
  // the minimum -1.
  ASSERT_EQ(1, s.getBucketLimits(0, lower, upper));
  EXPECT_EQ(-1.0, lower);
  EXPECT_EQ(0.0, upper);
  // Valid bucket numbers run from 0 to n + 1 = 11; one step past either end is refused with 0.
  EXPECT_EQ(0, s.getBucketLimits(12, lower, upper));
  EXPECT_EQ(0, s.getBucketLimits(-1, lower, upper));

  // Bucket sums follow the counts.
  EXPECT_DOUBLE_EQ(20.0, s.getValuesSum(11));
  EXPECT_DOUBLE_EQ(200.0, s.getSquaresSum(11));
  EXPECT_DOUBLE_EQ(0.5, s.getValuesSum(1));
}

TEST(ContinuousStatistics, bucketLimitTexts) {
  S s(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  updateAll(s, {0.25, 3});
  EXPECT_EQ("[0.000000, 1.000000)", limitsText(s, 1));
  EXPECT_EQ("[9.000000, 10.000000)", limitsText(s, 10));
  EXPECT_EQ("[0.000000, 0.000000)", limitsText(s, 0));   // minimum 0.25 is above the lowest limit
  // The maximum 3 is below the highest limit, so the upper outer bucket shrinks to an empty
  // interval at 10, just as bucket 0 does at 0.
  EXPECT_EQ("[10.000000, 10.000000)", limitsText(s, 11));
  EXPECT_EQ("<none>", limitsText(s, 12));
}

// In fixed notation 1e300 has 301 digits before the point, so a buffer sized for ordinary numbers
// would cut the text. The closing bracket shows that the end was reached.
TEST(ContinuousStatistics, limitTextOfAHugeLimitIsWhole) {
  S s(2, 0, -1e300, 1e300, QRX_WU_ABSOLUTE);
  const std::string text = limitsText(s, 2);
  EXPECT_EQ(0u, text.find("[0.000000, 1"));
  EXPECT_GT(text.size(), 300u);
  EXPECT_EQ(")", text.substr(text.size() - 1));
}

// Up to 42 buckets the arrays are indexed by bucket; from 43 on only used
// buckets have a slot, handed out in order of the first value.
struct StorageCase {
  int32_t n;
  int sparse;
};

class StorageTest : public ::testing::TestWithParam<StorageCase> {};

TEST_P(StorageTest, denseUpTo42BucketsSparseFrom43) {
  const StorageCase c = GetParam();
  S s(c.n, 0, 0, c.n, QRX_WU_ABSOLUTE);  // width 1
  // With width 1 from 0, the values 40.5 and 40.25 share bucket 41, 2.5 goes to bucket 3 and -3 to
  // bucket 0. Bucket 41 comes first on purpose, so slot order and bucket order differ in the
  // sparse case.
  updateAll(s, {40.5, 2.5, 40.25, -3});
  const QRXArray<int64_t>* f = s.getFrequencies();
  ASSERT_NE(nullptr, f);
  if (c.sparse) {
    ASSERT_EQ(3, f->size());
    EXPECT_EQ(2, (*f)[0]);  // bucket 41 came first
    EXPECT_EQ(1, (*f)[1]);  // bucket 3
    EXPECT_EQ(1, (*f)[2]);  // bucket 0
  } else {
    // The dense array reaches the highest bucket used so far, not n + 2 = 44 entries; code that
    // reads it directly must check its size.
    EXPECT_EQ(42, f->size());  // up to slot 41
    EXPECT_EQ(2, (*f)[41]);
  }
  EXPECT_EQ(2, s.getFrequency(41));
  EXPECT_EQ(1, s.getFrequency(3));
  EXPECT_EQ(1, s.getFrequency(0));
  // Bucket 20 has a zero slot in the dense case and no slot in the sparse one; both must read as
  // 0.
  EXPECT_EQ(0, s.getFrequency(20));  // received nothing
  EXPECT_DOUBLE_EQ(80.75, s.getValuesSum(41));
  // A copy has to keep bucket numbers tied to slots: in the sparse case bucket 41 sits in slot 0,
  // so copying the counts alone would not be enough.
  S copy(s);
  EXPECT_EQ(2, copy.getFrequency(41));
  EXPECT_EQ(0, copy.getFrequency(20));
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageTest,
                         ::testing::Values(StorageCase{42, 0}, StorageCase{43, 1}));

// --- width only -----------------------------------------------------------------

TEST(ContinuousStatistics, widthOnlyBucketsLieOnMultiplesOfTheWidth) {
  // With only a width declared, the number of buckets and both limits stay open until complete
  // derives them from the values seen.
  S s(0, 5, 0, 0, QRX_WU_ABSOLUTE);
  EXPECT_EQ(0, s.getNumberOfBuckets());
  ASSERT_EQ(1, s.freqInFirstPass());
  updateAll(s, {3, 12, 27});
  s.complete();
  ASSERT_EQ(1, s.isComplete());
  // The values fall into [0, 5), [10, 15) and [25, 30). The limits are the outer edges of these, 0
  // and 30, which gives 30 / 5 = 6 buckets with counts in 1, 3 and 6.
  EXPECT_EQ(0.0, s.getLowestLimit());
  EXPECT_EQ(6, s.getNumberOfBuckets());
  EXPECT_EQ(30.0, s.getHighestLimit());
  const int64_t expected[8] = {0, 1, 0, 1, 0, 0, 1, 0};
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(expected[k], s.getFrequency(k)) << "bucket " << k;
  double lower = 0, upper = 0;
  ASSERT_EQ(1, s.getBucketLimits(3, lower, upper));
  EXPECT_EQ(10.0, lower);
  EXPECT_EQ(15.0, upper);
  EXPECT_EQ(3, s.getFrequencies()->size());  // sparse: one slot per used bucket
}

TEST(ContinuousStatistics, widthOnlyBucketsOfNegativeValuesRoundDown) {
  S s(0, 5, 0, 0, QRX_WU_ABSOLUTE);
  // Bucket numbers are rounded down, not towards zero: -10.000001 / 5 gives -3 and so [-15, -10),
  // and -0.5 / 5 gives -1. Truncation would put -0.5 together with 4.9.
  updateAll(s, {-5, -0.5, -10.000001, 4.9});
  s.complete();
  EXPECT_EQ(-15.0, s.getLowestLimit());
  EXPECT_EQ(4, s.getNumberOfBuckets());
  const int64_t expected[6] = {0, 1, 0, 2, 1, 0};  // [-15,-10) [-10,-5) [-5,0) [0,5)
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(expected[k], s.getFrequency(k)) << "bucket " << k;
}

class StatsMessages : public StatsTest {};

TEST_F(StatsMessages, widthOnlyValuesBeyondThe32BitBucketNumbersWarnAndStayCounted) {
  S s(0, 5, 0, 0, QRX_WU_ABSOLUTE);
  // The quotient of value and width is exactly -2147483648. It is already reported, although a
  // 32-bit integer could hold it; the message arguments show the quotient, the value and the
  // width.
  const double far = -2147483648.0 * 5;
  s.update(far, 1, 1);
  EXPECT_EQ((Reports{"W 2126"}), raised());
  EXPECT_EQ("-2147483648.000000", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ("-10737418240.000000", str(QRXMsg::getLastMessageArg2()));
  EXPECT_EQ("5.000000", str(QRXMsg::getLastMessageArg3()));
  s.update(1e300, 1, 1);
  EXPECT_EQ((Reports{"W 2126", "W 2127"}), raised());
  s.update(2147483648.0 * 5, 1, 1);  // its bucket number does not fit either
  EXPECT_EQ(3u, raised().size());
  s.complete();
  // The span between the outermost values needs more buckets than a 32-bit number can hold, so the
  // count stops at the largest one. The out-of-range values are still counted, as the sum of 3
  // shows.
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), s.getNumberOfBuckets());
  EXPECT_EQ(1, s.getFrequency(1));  // the lowest bucket number
  EXPECT_EQ(3, s.getSumOfFrequencies(0));
}

// --- counting rules --------------------------------------------------------------

struct UpdateCase {
  double value;
  int valid;
  int64_t weight;
  int64_t total, validCount;
  double sum;
};

class UpdateTest : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateTest, weightsAndValidity) {
  const UpdateCase c = GetParam();
  S s(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  s.update(c.value, c.valid, c.weight);
  EXPECT_EQ(c.total, s.getTotalFrequency());
  EXPECT_EQ(c.validCount, s.getNbValidValues());
  EXPECT_DOUBLE_EQ(c.sum, s.getValuesSum());
  // Compared with the valid count, outer buckets included, so an invalid record that slipped into
  // a bucket would show up here.
  EXPECT_EQ(c.validCount, s.getSumOfFrequencies(1));
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateTest,
                         ::testing::Values(UpdateCase{4, 1, 0, 0, 0, 0},    // weight 0: nothing
                                           UpdateCase{4, 1, -3, 0, 0, 0},   // negative: nothing
                                           UpdateCase{4, 0, 2, 2, 0, 0},    // invalid: total only
                                           UpdateCase{4, 1, 3, 3, 3, 12}));

TEST(ContinuousStatistics, countsBeyond32BitsDoNotWrap) {
  S s(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  // One weight already exceeds the signed 32-bit range, and the sum of two, 6000000000, exceeds
  // the unsigned one as well.
  const int64_t big = 3000000000LL;
  s.update(1.5, 1, big);
  s.update(1.5, 1, big);
  EXPECT_EQ(2 * big, s.getTotalFrequency());
  EXPECT_EQ(2 * big, s.getFrequency(2));
  s.complete();
  EXPECT_DOUBLE_EQ(1.5, s.getMean());
}

TEST(ContinuousStatistics, varianceIsNeverNegative) {
  // The sample variance divides by n - 1, which is 0 for a single value; the result must be 0
  // here, both before and after complete.
  S one(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  one.update(3, 1, 1);
  EXPECT_EQ(0.0, one.getVariance());
  one.complete();
  EXPECT_EQ(0.0, one.getVariance());
  EXPECT_EQ(3.0, one.getMean());

  S same(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  // 0.1 has no exact binary form, so the accumulated sums carry rounding errors and their
  // difference can fall slightly below zero. The check asks for not negative rather than exactly
  // 0.
  for (int i = 0; i < 1000; ++i) same.update(0.1, 1, 1);
  EXPECT_GE(same.getVariance(), 0.0);
  same.complete();
  EXPECT_GE(same.getVariance(), 0.0);

  S data(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  updateAll(data, {2, 4, 4, 4, 5, 5, 7, 9});
  // The mean is 40 / 8 = 5 and the squared deviations add up to 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16 =
  // 32, divided by n - 1 = 7.
  EXPECT_DOUBLE_EQ(32.0 / 7, data.getVariance());
  data.complete();
  EXPECT_DOUBLE_EQ(5.0, data.getMean());
  EXPECT_DOUBLE_EQ(32.0 / 7, data.getVariance());
}

TEST(ContinuousStatistics, updateRemoveTakesBackTheRecordButNotTheExtremes) {
  S s(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  updateAll(s, {3, 5});
  s.update(2, 0, 1);
  // Takes the valid 5 out again: the total drops from 3 to 2, the sum from 8 to 3, the squares sum
  // from 34 to 9, and bucket 6 is empty.
  s.updateRemove(5, 1);
  EXPECT_EQ(2, s.getTotalFrequency());
  EXPECT_EQ(1, s.getNbValidValues());
  EXPECT_DOUBLE_EQ(3.0, s.getValuesSum());
  EXPECT_DOUBLE_EQ(9.0, s.getSquaresSum());
  EXPECT_EQ(0, s.getFrequency(6));
  EXPECT_DOUBLE_EQ(0.0, s.getValuesSum(6));
  EXPECT_DOUBLE_EQ(0.0, s.getSquaresSum(6));
  EXPECT_EQ(1, s.getFrequency(4));
  EXPECT_DOUBLE_EQ(3.0, s.getMean());
  // The maximum stays at 5 although that value is gone; the next largest value cannot be recovered
  // from the sums. After a removal the extremes are bounds, not necessarily values still counted.
  EXPECT_EQ(5.0, s.getMax());
  // Removing an invalid record lowers the total and leaves the valid count alone.
  s.updateRemove(2, 0);
  EXPECT_EQ(1, s.getTotalFrequency());
  EXPECT_EQ(1, s.getNbValidValues());
}

TEST(ContinuousStatistics, cachedSumFollowsLaterCounts) {
  S s(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  updateAll(s, {1, 2});
  s.complete();
  // Reading the sum after complete fills the cache; the update that follows must invalidate it, or
  // the next read would still give 2.
  EXPECT_EQ(2, s.getSumOfFrequencies(0));
  s.update(3, 1, 1);
  EXPECT_EQ(3, s.getSumOfFrequencies(0));
}

// --- explicit limits ---------------------------------------------------------------

TEST(ContinuousStatistics, explicitLimitsFindBucketsByBisection) {
  // Four limits make three buckets. Values equal to a limit belong to the bucket above it: 1 goes
  // to [1, 5), 5 to [5, 10) and 10 to the upper outer bucket.
  const QRXArray<double> limits = arrayOf<double>({0, 1, 5, 10});
  S s(&limits, QRX_WU_ABSOLUTE);
  EXPECT_EQ(3, s.getNumberOfBuckets());
  ASSERT_EQ(1, s.freqInFirstPass());
  updateAll(s, {-1, 0, 0.999, 1, 4.9, 5, 9.9, 10, 11});
  const int64_t expected[5] = {1, 2, 2, 2, 2};
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(expected[k], s.getFrequency(k)) << "bucket " << k;
  double lower = 0, upper = 0;
  ASSERT_EQ(1, s.getBucketLimits(2, lower, upper));
  EXPECT_EQ(1.0, lower);
  EXPECT_EQ(5.0, upper);
  ASSERT_EQ(1, s.getBucketLimits(4, lower, upper));
  EXPECT_EQ(10.0, lower);
  EXPECT_EQ(11.0, upper);
  ASSERT_NE(nullptr, s.getBucketLimits());
  EXPECT_EQ(4, s.getBucketLimits()->size());
}

TEST(ContinuousStatistics, relativeExplicitLimitsAreScaledOnce) {
  const QRXArray<double> limits = arrayOf<double>({-1, 0, 1});
  S s(&limits, QRX_WU_STDDEV);
  // Limits given in standard deviations have no position until mean and deviation are known, so
  // nothing can be counted in the first pass.
  EXPECT_EQ(0, s.freqInFirstPass());
  updateAll(s, {8, 12});  // mean 10, standard deviation 2.83
  s.complete();
  const double sd = std::sqrt(8.0);
  s.makeAbsoluteLimits();
  s.makeAbsoluteLimits();  // a second pass or a merge runs it again
  // The factors -1, 0 and 1 become about 7.17, 10 and 12.83. Scaling the already absolute limits
  // again would move them far away from these.
  EXPECT_DOUBLE_EQ(10 - sd, s.getLowestLimit());
  EXPECT_DOUBLE_EQ(10 + sd, s.getHighestLimit());
  EXPECT_DOUBLE_EQ(10.0, (*s.getBucketLimits())[1]);
}

// --- two passes ---------------------------------------------------------------------

TEST(ContinuousStatistics, relativeDeclarationIsCountedInTheSecondPass) {
  S s(4, 0, -2, 2, QRX_WU_STDDEV);
  EXPECT_EQ(0, s.freqInFirstPass());
  const std::vector<double> values = {2, 4, 4, 4, 5, 5, 7, 9};
  for (double v : values) s.update(v, 1, 1);
  s.update(0, 0, 1);
  s.complete();
  EXPECT_EQ(0, s.isComplete());
  // No count array exists between the passes, so callers must expect null here.
  EXPECT_EQ(nullptr, s.getFrequencies());
  for (double v : values) s.update2(v, 1, 1, 0);
  s.update2(0, 0, 1, 0);
  EXPECT_EQ(1, s.complete2());
  // The deviation is about 2.14, so the buckets start at 0.72, 2.86, 5 and 7.14 and end at 9.28.
  const double sd = std::sqrt(32.0 / 7);
  EXPECT_DOUBLE_EQ(5 - 2 * sd, s.getLowestLimit());
  EXPECT_DOUBLE_EQ(5 + 2 * sd, s.getHighestLimit());
  EXPECT_EQ(QRX_WU_ABSOLUTE, s.getBucketWidthUnit());
  EXPECT_EQ(8, s.getSumOfFrequencies(1));
  // The total is still 9, eight valid records and one invalid: update2 fills buckets without
  // counting the records a second time.
  EXPECT_EQ(9, s.getTotalFrequency());
  EXPECT_EQ(1, s.getFrequency(1));  // 2
  // The value 5 lies on the limit shared by buckets 2 and 3, where rounding may put it on either
  // side; only their sum is certain.
  EXPECT_EQ(6, s.getFrequency(2) + s.getFrequency(3));
  EXPECT_EQ(1, s.getFrequency(4));  // 9
}

TEST(ContinuousStatistics, completeTwoWithoutValuesStillMakesTheLimitsAbsolute) {
  S s(2, 0, -1, 1, QRX_WU_RANGE);
  updateAll(s, {0, 10});
  s.complete();
  EXPECT_EQ(1, s.complete2());
  // The values 0 and 10 have centre 5 and range 10, so -1 and 1 become 5 - 10 and 5 + 10, and two
  // buckets share the span of 20.
  EXPECT_DOUBLE_EQ(-5.0, s.getLowestLimit());
  EXPECT_DOUBLE_EQ(15.0, s.getHighestLimit());
  EXPECT_DOUBLE_EQ(10.0, s.getBucketWidth());
  EXPECT_EQ(QRX_WU_ABSOLUTE, s.getBucketWidthUnit());
}

TEST(ContinuousStatistics, changedLimitsNeedOneMorePassThatCountsOnce) {
  S s(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  const std::vector<double> values = {1, 2, 3, 7};
  for (double v : values) s.update(v, 1, 1);
  s.complete();
  ASSERT_EQ(1, s.isComplete());
  // Moving the limits discards the counts and the completed state; the records have to be read
  // again through update2.
  ASSERT_EQ(0, s.updateLimits(0, 20));
  EXPECT_EQ(0, s.isComplete());
  EXPECT_EQ(0, s.getFrequency(1));
  for (double v : values) s.update2(v, 1, 1, 0);
  EXPECT_EQ(0, s.complete2());
  for (double v : values) s.update2(v, 1, 1, 0);
  EXPECT_EQ(1, s.complete2());
  // Two passes were read after the change, yet the sum is 4 and not 8: their counts are not added
  // together.
  EXPECT_EQ(4, s.getSumOfFrequencies(1));
  // The bucket width of 1 survived the change of limits: 1 lies in [1, 2), bucket 2, and 7 in [7,
  // 8), bucket 8. Ten buckets of width 2 would hold two values in bucket 2.
  EXPECT_EQ(1, s.getFrequency(2));
  EXPECT_EQ(1, s.getFrequency(8));
}

TEST_F(StatsMessages, redeclaringTheHistogram) {
  S s(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  // A refused change leaves the declaration as it was: the width of 0.5 further down still comes
  // from 10 / 20.
  EXPECT_EQ(-2, s.updateLimits(5, 5));
  EXPECT_EQ((Reports{"E 2103"}), raised());
  EXPECT_EQ("5.000000", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ(0, s.updateNumberOfHistoBuckets(20));
  EXPECT_EQ(20, s.getNumberOfBuckets());
  EXPECT_DOUBLE_EQ(0.5, s.getBucketWidth());
  EXPECT_EQ(0, s.updateBucketWidth(2.5));
  EXPECT_EQ(4, s.getNumberOfBuckets());
  EXPECT_DOUBLE_EQ(10.0, s.getHighestLimit());
  const QRXArray<double> limits = arrayOf<double>({1, 2});
  EXPECT_EQ(0, s.updateBucketLimits(&limits));
  EXPECT_EQ(1, s.getNumberOfBuckets());
  EXPECT_EQ(1.0, s.getLowestLimit());
  EXPECT_EQ(2.0, s.getHighestLimit());
  EXPECT_EQ(1u, raised().size());
}

// --- given statistics -----------------------------------------------------------------

struct GivenCase {
  const char* label;
  double min, max, lowest, highest;
  std::vector<int64_t> counts;  // empty: no frequencies
  int64_t total, valid;
  int complete;
  // Codes in the order they are raised: the one for the named field first, then the actual error.
  // The two arguments below belong to the last message.
  Reports reports;
  const char* arg1;
  const char* arg2;
};

// The fixture already brings the test base class, so the parameter comes in through the interface;
// TestWithParam would add a second test base.
class GivenTest : public StatsTest, public ::testing::WithParamInterface<GivenCase> {};

TEST_P(GivenTest, checksAndReports) {
  const GivenCase& c = GetParam();
  QRXArray<int64_t> counts(0, 2);
  for (int64_t v : c.counts) counts.addAsLast(v);
  // Neither 0 nor -2, so the status check proves that the constructor set it.
  short status = 99;
  // The fixed 10 and 30 are the sums of the values and of their squares. An empty count list is
  // passed as null, which means that no frequencies are given.
  S s(status, c.min, c.max, 10, nullptr, 30, nullptr, c.lowest, c.highest, nullptr,
      c.counts.empty() ? nullptr : &counts, c.total, "AGE", c.valid, c.complete);
  EXPECT_EQ(c.reports, raised());
  EXPECT_EQ(c.reports.empty() ? 0 : -2, status);
  if (!c.reports.empty()) {
    EXPECT_EQ(c.arg1, str(QRXMsg::getLastMessageArg1()));
    EXPECT_EQ(c.arg2, str(QRXMsg::getLastMessageArg2()));
    EXPECT_EQ(nullptr, s.getFrequencies());
  }
}

// Six counts describe four buckets plus the two outer ones. A valid count of 0 passes when counts
// are given. In the case with a negative after two largest counts, the excess is reported with the
// sum reached before the -1, 2 * 9223372036854775807, instead of the negative count.
INSTANTIATE_TEST_SUITE_P(
    Cases, GivenTest,
    ::testing::Values(
        GivenCase{"negativeTotal", 0, 4, 0, 4, {}, -1, 0, 0, {"E 2109", "E 2051"}, "-1", ""},
        GivenCase{"negativeValid", 0, 4, 0, 4, {}, 5, -2, 0, {"E 2109", "E 2168"}, "-2", ""},
        GivenCase{"validAboveTotal", 0, 4, 0, 4, {}, 5, 6, 0, {"E 2109", "E 2169"}, "6", "5"},
        GivenCase{"completeWithoutCountsIsChecked", 0, 4, 0, 4, {}, 5, 6, 1,
                  {"E 2109", "E 2169"}, "6", "5"},
        GivenCase{"limitsReversed", 0, 4, 4, 1, {}, 5, 5, 0, {"E 2109", "E 2103"},
                  "4.000000", "1.000000"},
        GivenCase{"minAboveMax", 5, 4, 0, 4, {}, 5, 5, 0, {"E 2109", "E 2053"}, "5.000000",
                  "4.000000"},
        GivenCase{"countsAboveTotal", 0, 4, 0, 4, {1, 2, 1, 2, 0, 0}, 5, 0, 1,
                  {"E 2109", "E 2052"}, "6", "5"},
        GivenCase{"negativeCount", 0, 4, 0, 4, {1, -2, 1, 2, 0, 0}, 5, 0, 0,
                  {"E 2109", "E 2051"}, "-2", ""},
        GivenCase{"countsEqualTotal", 0, 4, 0, 4, {1, 2, 1, 1, 0, 0}, 5, 0, 1, {}, "", ""},
        // Sums past the largest count are exact, not wrapped, also where a
        // negative count follows them.
        GivenCase{"countsPastTheLargestCount", 0, 4, 0, 4, {INT64_MAX, 0, 1, 0, 0, 0}, INT64_MAX,
                  0, 1, {"E 2109", "E 2052"}, "9223372036854775808", "9223372036854775807"},
        GivenCase{"countsPastTheLargestCountBeforeANegative", 0, 4, 0, 4,
                  {INT64_MAX, INT64_MAX, -1, 0, 0, 0}, INT64_MAX, 0, 0, {"E 2109", "E 2052"},
                  "18446744073709551614", "9223372036854775807"},
        GivenCase{"countsUpToTheLargestCount", 0, 4, 0, 4, {INT64_MAX - 1, 0, 1, 0, 0, 0},
                  INT64_MAX, 0, 1, {}, "", ""},
        GivenCase{"noFrequencies", 0, 4, 0, 4, {}, 5, 5, 1, {}, "", ""}),
    [](const ::testing::TestParamInfo<GivenCase>& i) { return std::string(i.param.label); });

TEST_F(StatsMessages, givenStatisticsWithoutNameRaiseOnlyTheError) {
  short status = 0;
  S s(status, 0, 4, 10, nullptr, 30, nullptr, 0, 4, nullptr, nullptr, 5, nullptr, 6, 0);
  EXPECT_EQ(-2, status);
  EXPECT_EQ((Reports{"E 2169"}), raised());
}

TEST(ContinuousStatistics, givenCountsLandInTheirBuckets) {
  // Buckets 0..5 of 4 buckets of width 1 from 0.
  const QRXArray<int64_t> counts = arrayOf<int64_t>({1, 2, 0, 3, 1, 1});
  const QRXArray<double> sums = arrayOf<double>({-1, 1, 0, 7.5, 3.5, 9});
  short status = 9;
  S s(status, -1, 9, 19, &sums, 100, nullptr, 0, 4, nullptr, &counts, 10, "X", 0, 1);
  ASSERT_EQ(0, status);
  EXPECT_EQ(1, s.isComplete());
  EXPECT_EQ(4, s.getNumberOfBuckets());
  EXPECT_EQ(1.0, s.getBucketWidth());
  // The constructor received 0 valid values; the counts take precedence: 1 + 2 + 0 + 3 + 1 + 1 = 8
  // of the 10 records.
  EXPECT_EQ(8, s.getNbValidValues());  // the sum of the counts
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(counts[k], s.getFrequency(k)) << "bucket " << k;
  EXPECT_DOUBLE_EQ(7.5, s.getValuesSum(3));
  EXPECT_EQ(nullptr, s.getSquaresSums());
  // The mean uses the overall value sum handed in, 19, and not the sums per bucket.
  EXPECT_DOUBLE_EQ(19.0 / 8, s.getMean());
}

TEST(ContinuousStatistics, givenCountsOfASparseHistogramAndOfExplicitLimits) {
  std::vector<int64_t> many(52, 0);  // 50 buckets of width 2 from 100
  many[0] = 1;
  many[7] = 4;
  many[51] = 2;
  QRXArray<int64_t> counts(0, 2);
  for (int64_t v : many) counts.addAsLast(v);
  short status = 9;
  S sparse(status, 99, 250, 0, nullptr, 0, nullptr, 100, 200, nullptr, &counts, 7, nullptr, 7, 1);
  ASSERT_EQ(0, status);
  // Fifty buckets are above the dense limit, so just the three non-zero counts get a slot.
  EXPECT_EQ(3, sparse.getFrequencies()->size());
  EXPECT_EQ(1, sparse.getFrequency(0));
  EXPECT_EQ(4, sparse.getFrequency(7));
  EXPECT_EQ(2, sparse.getFrequency(51));
  EXPECT_EQ(0, sparse.getFrequency(8));

  const QRXArray<double> limits = arrayOf<double>({0, 1, 5});
  const QRXArray<int64_t> byLimits = arrayOf<int64_t>({1, 2, 3, 4});
  // Both plain limits are 0 because the limit array decides: three limits give two buckets and,
  // with the outer ones, four counts.
  S limited(status, -1, 9, 0, nullptr, 0, nullptr, 0, 0, &limits, &byLimits, 10, nullptr, 0, 1);
  ASSERT_EQ(0, status);
  EXPECT_EQ(2, limited.getNumberOfBuckets());
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(byLimits[k], limited.getFrequency(k));
}

TEST(ContinuousStatistics, givenNegativeVarianceIsZero) {
  short status = 9;
  // Sums that cannot come from real data: squares sum below sum * mean.
  S s(status, 1, 3, 20, nullptr, 1, nullptr, 0, 4, nullptr, nullptr, 10, nullptr, 10, 0);
  ASSERT_EQ(0, status);
  // The formula gives 1 - 20 * 2 = -39 before division. The result is held at 0, which also keeps
  // the printed standard deviation from being the root of a negative number.
  EXPECT_EQ(0.0, s.getVariance());
  std::ostringstream out;
  out << s;
  EXPECT_NE(std::string::npos, out.str().find("Standard deviation: 0\n"));
}

TEST(ContinuousStatistics, setReplacesTheCounts) {
  S s(4, 0, 0, 4, QRX_WU_ABSOLUTE);
  updateAll(s, {1, 1, 1});
  const QRXArray<int64_t> counts = arrayOf<int64_t>({0, 1, 1, 0, 0, 0});
  // The three values counted before must vanish: bucket 2 goes from 3 to 1. The variance follows
  // from the new sums: (2.5 - 2 * 2 / 2) / 1 = 0.5.
  ASSERT_EQ(0, s.set("X", 2, 0, 0.5, 1.5, 2, 2.5, &counts, nullptr, nullptr));
  EXPECT_EQ(2, s.getTotalFrequency());
  EXPECT_EQ(2, s.getNbValidValues());
  EXPECT_EQ(1, s.getFrequency(1));
  EXPECT_EQ(1, s.getFrequency(2));
  EXPECT_EQ(1, s.isComplete());
  EXPECT_DOUBLE_EQ(1.0, s.getMean());
  EXPECT_DOUBLE_EQ(0.5, s.getVariance());
}

TEST_F(StatsMessages, setTwoLeavesNoCountsAfterAnError) {
  S s(4, 0, 0, 4, QRX_WU_ABSOLUTE);
  updateAll(s, {1});
  const QRXArray<int64_t> bad = arrayOf<int64_t>({0, 1, -1});
  EXPECT_EQ(-2, s.set2("X", &bad, nullptr, nullptr));
  EXPECT_EQ((Reports{"E 2109", "E 2051"}), raised());
  // The count from before the failed call is gone too; an error does not restore the earlier
  // histogram.
  EXPECT_EQ(nullptr, s.getFrequencies());
  EXPECT_EQ(0, s.getFrequency(2));
  EXPECT_EQ(-2, s.set("X", 1, 1, 0, 1, 1, 1, &bad, nullptr, nullptr));
  EXPECT_EQ(3u, raised().size());  // set names no field
}

// --- merging ------------------------------------------------------------------------

TEST(ContinuousStatistics, mergingWithoutValuesAddsOnlyRecordCounts) {
  S a(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  updateAll(a, {1, 2});
  a.complete();
  S empty(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  empty.update(3, 0, 4);
  EXPECT_EQ(0, a.mergeWith(empty, 0, "F", "F"));
  EXPECT_EQ(6, a.getTotalFrequency());
  EXPECT_EQ(2, a.getNbValidValues());
  EXPECT_EQ(2, a.getSumOfFrequencies(1));

  S b(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  b.update(3, 0, 1);
  // The record totals still add up: one invalid record of its own plus the 6 that a holds after
  // the merge above.
  EXPECT_EQ(0, b.mergeWith(a, 0, "F", "F"));  // b had no values: a copy of a
  EXPECT_EQ(7, b.getTotalFrequency());
  EXPECT_EQ(2, b.getNbValidValues());
  EXPECT_EQ(1, b.getFrequency(2));
}

TEST(ContinuousStatistics, mergingCompleteHistogramsAddsBucketByBucketAndWidens) {
  S a(10, 0, 0, 10, QRX_WU_ABSOLUTE);
  updateAll(a, {1.5, 2.5, 9.5});
  a.complete();
  S b(10, 0, -4, 6, QRX_WU_ABSOLUTE);
  updateAll(b, {-3.5, 1.5, 1.25});
  b.complete();
  // Both histograms have width 1 and limits a whole number of widths apart, so buckets line up.
  // The union runs from -4 to 10, which makes 14 buckets, and the old bucket 2 of a becomes bucket
  // 6.
  ASSERT_EQ(0, a.mergeWith(b, 0, "F", "F"));
  EXPECT_EQ(1, a.isComplete());
  EXPECT_EQ(-4.0, a.getLowestLimit());
  EXPECT_EQ(14, a.getNumberOfBuckets());
  EXPECT_EQ(6, a.getTotalFrequency());
  EXPECT_EQ(6, a.getNbValidValues());
  EXPECT_EQ(6, a.getSumOfFrequencies(1));
  EXPECT_EQ(-3.5, a.getMin());
  EXPECT_EQ(1, a.getFrequency(1));   // [-4, -3)
  EXPECT_EQ(3, a.getFrequency(6));   // [1, 2): one own, two merged
  EXPECT_EQ(1, a.getFrequency(14));  // [9, 10)
  EXPECT_DOUBLE_EQ(1.5 + 1.5 + 1.25, a.getValuesSum(6));
  EXPECT_DOUBLE_EQ((1.5 + 2.5 + 9.5 - 3.5 + 1.5 + 1.25) / 6, a.getMean());
}

// --- copies and printing -----------------------------------------------------------

TEST(ContinuousStatistics, copiesAreDeep) {
  const QRXArray<double> limits = arrayOf<double>({0, 1, 2});
  S a(&limits, QRX_WU_ABSOLUTE);
  updateAll(a, {0.5, 1.5});
  S b(a);
  S c;
  c = a;
  // The source is changed and then emptied; a shared count or limit array would show in b or c.
  a.update(0.5, 1, 5);
  a.resetAll();
  EXPECT_EQ(1, b.getFrequency(1));
  EXPECT_EQ(1, c.getFrequency(2));
  EXPECT_EQ(3, c.getBucketLimits()->size());
  EXPECT_EQ(0, a.getTotalFrequency());
  EXPECT_EQ(0, a.getFrequency(1));
  const S& same = c;
  // Self-assignment: an operator that released its arrays before copying would lose the counts.
  c = same;
  EXPECT_EQ(1, c.getFrequency(2));
}

TEST(ContinuousStatistics, printerListsTotalsAndEveryBucket) {
  S s(2, 0, 0, 2, QRX_WU_ABSOLUTE);
  updateAll(s, {0.5, 1.5, 1.5});
  s.update(0, 0, 1);
  s.complete();
  std::ostringstream out;
  out << s;
  const std::string text = out.str();
  // Bucket lines hold number, lower and upper limit, count, sum and squares sum: bucket 2 has 1.5
  // twice, so 2, 3 and 4.5. Lines are searched one by one, so their order is not checked.
  for (const char* line :
       {"Total frequency:    4\n", "Sum of frequencies: 3\n", "Nb of valid values: 3\n",
        "Values sum:         3.5\n", "Minimum value:      0.5\n", "Highest limit:      2\n",
        "Basic statistics:   1\n", "Complete:           1\n", "Number of buckets: 2\n",
        "Bucket width:      1\n", "0 0 0 0 0 0\n", "1 0 1 1 0.5 0.25\n", "2 1 2 2 3 4.5\n",
        "3 2 2 0 0 0\n"}) {
    EXPECT_NE(std::string::npos, text.find(line)) << line << "in\n" << text;
  }
}

}  // namespace
