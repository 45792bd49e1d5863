/*
 * Checks how QRXContinuousStatistics turns declared buckets into absolute limits. The helper
 * declared() feeds the values, completes the statistics and then makes the limits absolute; the
 * order matters because limits in standard deviations or ranges need the finished mean and spread.
 * Tests that declare a width instead of a number of buckets build the object themselves. Even
 * buckets are compared through expectLimits(), while month, quarter and year buckets, which differ
 * in length, are compared as lists of dates.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXContinuousStatistics.h"
#include "QRXString.h"

namespace {

using S = QRXContinuousStatistics;

// Statistics of the given values under a declaration of n buckets between
// two limits, with the limits made absolute as the second pass does.
S declared(int32_t n, double lowest, double highest, QRX_WidthUnit unit, QRX_NUM_FIELD_TYPE type,
           const std::vector<double>& data) {
  // The 0 is the bucket width, left open because n decides; tests that declare a width pass 0 for
  // the number instead. In the relative units, lowest and highest are multiples counted from the
  // mean.
  S s(n, 0, lowest, highest, unit);
  // Set before the limits are made, because the type picks the rounding: 730005.5 stays the lowest
  // limit for a number but becomes 730005 for a time stamp.
  s.setConvType(type);
  for (double v : data) s.update(v, 1, 1);
  s.complete();
  s.makeAbsoluteLimits();
  return s;
}

double day(const char* date) {
  int status = 0;
  const double d = QRXString(date).asDateC(status);
  EXPECT_EQ(1, status) << date;
  return d;
}

std::string dateText(double dayNumber) { return QRXString::fromDateC(dayNumber).c_str(); }

// Tolerances are relative, as limits run from 0 to day numbers near 730000. The added 1 keeps a
// limit expected to be 0 from demanding exact equality.
void expectLimits(const S& s, double width, double lowest, int32_t n, double highest) {
  EXPECT_NEAR(width, s.getBucketWidth(), 1e-9 * std::fabs(width));
  EXPECT_NEAR(lowest, s.getLowestLimit(), 1e-9 * (1 + std::fabs(lowest)));
  EXPECT_EQ(n, s.getNumberOfBuckets());
  EXPECT_NEAR(highest, s.getHighestLimit(), 1e-9 * (1 + std::fabs(highest)));
  EXPECT_EQ(QRX_WU_ABSOLUTE, s.getBucketWidthUnit());
}

// --- plain numbers and times ---------------------------------------------------

struct NiceCase {
  const char* label;
  QRX_NUM_FIELD_TYPE type;
  double min, max;
  int32_t n;
  double width, lowest;
  int32_t buckets;
  double highest;
};

class NiceEqualWidthTest : public ::testing::TestWithParam<NiceCase> {};

TEST_P(NiceEqualWidthTest, roundWidthsAndLimits) {
  const NiceCase& c = GetParam();
  const S s = declared(c.n, c.min, c.max, QRX_WU_NICE_ABSOLUTE, c.type, {c.min, c.max});
  expectLimits(s, c.width, c.lowest, c.buckets, c.highest);
}

// The raw width (max - min) / n is replaced by a round one and the limits move outwards to its
// multiples, so the count may differ from n. In hundredsFromThree, 1231 / 10 = 123.1 becomes 100,
// which gives 0 to 1300 in 13 buckets. Times use clock steps: 3600 / 10 = 360 seconds becomes 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, NiceEqualWidthTest,
    ::testing::Values(
        NiceCase{"sevenInTen", QRX_NFT_NUMBER, 0, 7, 10, 0.5, 0, 14, 7},
        NiceCase{"hundredInTen", QRX_NFT_NUMBER, 0, 100, 10, 10, 0, 10, 100},
        NiceCase{"hundredsFromThree", QRX_NFT_NUMBER, 3, 1234, 10, 100, 0, 13, 1300},
        NiceCase{"negativeLowest", QRX_NFT_NUMBER, -3.3, 2.2, 5, 1, -4, 7, 3},
        NiceCase{"twoAndAHalf", QRX_NFT_NUMBER, 0, 30, 10, 2.5, 0, 12, 30},
        NiceCase{"hourInTen", QRX_NFT_TIME, 0, 3600, 10, 300, 0, 12, 3600},
        NiceCase{"dayInTen", QRX_NFT_TIME, 0, 86400, 10, 7200, 0, 12, 86400},
        NiceCase{"secondsFromNine", QRX_NFT_TIME, 9, 130, 8, 15, 0, 9, 135},
        NiceCase{"daysInFive", QRX_NFT_DATE, 730000.5, 730012, 5, 2, 730000, 6, 730012},
        NiceCase{"daysInFives", QRX_NFT_DATE, 730000, 730014, 3, 5, 730000, 3, 730015}),
    [](const ::testing::TestParamInfo<NiceCase>& i) { return std::string(i.param.label); });

TEST(HistogramLimits, halfAStandardDeviationAroundTheMean) {
  S s(0, 0.5, 0, 0, QRX_WU_STDDEV);
  // Five values with mean 10, standard deviation 2, minimum 7, maximum 14.
  ASSERT_EQ(0, s.set(nullptr, 5, 5, 7, 14, 50, 516, nullptr, nullptr, nullptr));
  // From the sum 50 and the sum of squares 516: (516 - 50 * 50 / 5) / (5 - 1) = 4.
  ASSERT_DOUBLE_EQ(4.0, s.getVariance());
  s.makeAbsoluteLimits();
  // Half of 2 gives width 1, with edges counted from the mean 10. The maximum 14 falls on an edge
  // and still gets a bucket above it, so the end is 15.
  expectLimits(s, 1, 7, 8, 15);
}

TEST(HistogramLimits, bucketsInStandardDeviationsOverConstantDataAreOneBucket) {
  const S s = declared(6, -3, 3, QRX_WU_STDDEV, QRX_NFT_NUMBER, {4.25, 4.25, 4.25});
  expectLimits(s, 1, 4.25, 1, 5.25);
}

// Constant data keep the one bucket [v, v + 1) under every rule with a
// variance test; the timestamp rule has none and moves it to whole days.
struct ConstantCase {
  QRX_NUM_FIELD_TYPE type;
  double lowest;
};

class ConstantDataTest : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(ConstantDataTest, niceRulesKeepOrFloorTheOneBucket) {
  const ConstantCase& c = GetParam();
  for (QRX_WidthUnit unit : {QRX_WU_NICE_STDDEV, QRX_WU_NICE_RANGE}) {
    const S s = declared(4, -2, 2, unit, c.type, {730005.5, 730005.5});
    expectLimits(s, 1, c.lowest, 1, c.lowest + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConstantDataTest,
                         ::testing::Values(ConstantCase{QRX_NFT_NUMBER, 730005.5},
                                           ConstantCase{QRX_NFT_TIME, 730005.5},
                                           ConstantCase{QRX_NFT_DATE, 730005.5},
                                           ConstantCase{QRX_NFT_TIMESTAMP, 730005}));

TEST(HistogramLimits, niceRangeLimitsArePulledIntoTheData) {
  // -1 .. 1 ranges around the mean 5 of data from 0 to 10 reach -5 .. 15.
  const S s = declared(10, -1, 1, QRX_WU_NICE_RANGE, QRX_NFT_NUMBER, {0, 10, 5});
  // The declared span would give width 20 / 10 = 2; cut to the data first, it gives 10 / 10 = 1.
  expectLimits(s, 1, 0, 10, 10);
}

TEST(HistogramLimits, limitsDeclaredOutsideTheDataStayAbsolute) {
  const S s = declared(4, 5, 10, QRX_WU_NICE_STDDEV, QRX_NFT_NUMBER, {0, 10});
  // The mean is 5 and the variance (25 + 25) / 1 = 50. The declared limits start near 40.4, above
  // the maximum 10, and are neither pulled in nor rounded.
  const double sd = std::sqrt(50.0);
  expectLimits(s, 5 * sd / 4, 5 + 5 * sd, 4, 5 + 10 * sd);
}

TEST(HistogramLimits, declaredWidthInRangesAnchorsAtTheMean) {
  S s(0, 0.25, 0, 0, QRX_WU_RANGE);
  for (double v : {2.0, 3.0, 10.0}) s.update(v, 1, 1);  // mean 5, range 8
  s.complete();
  s.makeAbsoluteLimits();
  // The width is 0.25 * 8 = 2, and stepping from the mean 5 gives the edges 1, 3, 5, 7, 9, 11,
  // which enclose 2 and 10.
  expectLimits(s, 2, 1, 5, 11);
}

// --- calendar values ---------------------------------------------------------------

TEST(HistogramLimits, timestampsOfOneDayInHalfHours) {
  const double d = day("2023-03-15");
  const S s = declared(48, d + 0.3, d + 1.3, QRX_WU_NICE_ABSOLUTE, QRX_NFT_TIMESTAMP,
                       {d + 0.3, d + 1.3});
  EXPECT_NEAR(1800.0, s.getBucketWidth() * 86400, 1e-6);
  EXPECT_NEAR(14.0, (s.getLowestLimit() - d) * 48, 1e-6);  // 07:00
  // 0.3 of a day is 07:12. The start goes down to 07:00 and the end up to 07:30 on the next day,
  // so the 48 half hours become 49.
  EXPECT_EQ(49, s.getNumberOfBuckets());
  for (int32_t k = 1; k <= s.getNumberOfBuckets(); ++k) {
    double lower = 0, upper = 0;
    ASSERT_EQ(1, s.getBucketLimits(k, lower, upper));
    const double halfHours = (lower - d) * 48;
    EXPECT_NEAR(std::round(halfHours), halfHours, 1e-5) << "bucket " << k;
  }
}

TEST(HistogramLimits, hundredDaysInWeeks) {
  const double d = day("2023-03-15");
  const S s = declared(10, d, d + 100, QRX_WU_NICE_ABSOLUTE, QRX_NFT_DATE, {d, d + 100});
  EXPECT_EQ(7.0, s.getBucketWidth());
  const double lowest = s.getLowestLimit();
  // Week edges are day numbers with remainder 1 modulo 7. The checks below pin the lowest limit to
  // the last edge not after d, and the highest to the first edge not before d + 100.
  EXPECT_EQ(0.0, std::fmod(lowest - 1, 7));
  EXPECT_LE(lowest, d);
  EXPECT_GT(lowest + 7, d);
  EXPECT_GE(s.getHighestLimit(), d + 100);
  EXPECT_LT(s.getHighestLimit() - 7, d + 100);
  EXPECT_EQ(15, s.getNumberOfBuckets());
}

struct CalendarCase {
  const char* label;
  const char* from;
  double span;  // days
  int32_t n;
  std::vector<const char*> limits;
};

class CalendarLimitsTest : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(CalendarLimitsTest, monthAndYearStarts) {
  const CalendarCase& c = GetParam();
  const double d = day(c.from);
  const S s = declared(c.n, d, d + c.span, QRX_WU_NICE_ABSOLUTE, QRX_NFT_DATE, {d, d + c.span});
  // Calendar steps have no common width, so the limits come as an array with one entry more than
  // there are buckets.
  const QRXArray<double>* limits = s.getBucketLimits();
  ASSERT_NE(nullptr, limits);
  std::vector<std::string> texts;
  for (int32_t i = 0; i < limits->size(); ++i) texts.push_back(dateText((*limits)[i]));
  EXPECT_EQ(std::vector<std::string>(c.limits.begin(), c.limits.end()), texts);
  EXPECT_EQ(limits->size() - 1, s.getNumberOfBuckets());
  EXPECT_EQ((*limits)[0], s.getLowestLimit());
  EXPECT_EQ(limits->back(), s.getHighestLimit());
  // Counting afterwards uses the month or year limits.
  S counted(s);
  counted.update2(d, 1, 1, 0);
  counted.update2(d + c.span, 1, 1, 0);
  EXPECT_EQ(1, counted.getFrequency(1));
  EXPECT_EQ(1, counted.getFrequency(s.getNumberOfBuckets()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalendarLimitsTest,
    ::testing::Values(
        CalendarCase{"yearInMonths",
                     "2023-03-15",
                     365,
                     10,
                     {"2023-03-01", "2023-04-01", "2023-05-01", "2023-06-01", "2023-07-01",
                      "2023-08-01", "2023-09-01", "2023-10-01", "2023-11-01", "2023-12-01",
                      "2024-01-01", "2024-02-01", "2024-03-01", "2024-04-01"}},
        CalendarCase{"twoYearsInQuarters",
                     "2023-05-20",
                     730,
                     6,
                     {"2023-04-01", "2023-07-01", "2023-10-01", "2024-01-01", "2024-04-01",
                      "2024-07-01", "2024-10-01", "2025-01-01", "2025-04-01", "2025-07-01"}},
        CalendarCase{"leapFebruary",
                     "2024-01-10",
                     70,
                     2,
                     {"2024-01-01", "2024-02-01", "2024-03-01", "2024-04-01"}},
        CalendarCase{"centuryInDecades",
                     "1903-05-01",
                     36524.25,
                     10,
                     {"1900-01-01", "1910-01-01", "1920-01-01", "1930-01-01", "1940-01-01",
                      "1950-01-01", "1960-01-01", "1970-01-01", "1980-01-01", "1990-01-01",
                      "2000-01-01", "2010-01-01"}},
        CalendarCase{"yearsInYears",
                     "2001-07-01",
                     2200,
                     6,
                     {"2001-01-01", "2002-01-01", "2003-01-01", "2004-01-01", "2005-01-01",
                      "2006-01-01", "2007-01-01", "2008-01-01"}}),
    [](const ::testing::TestParamInfo<CalendarCase>& i) { return std::string(i.param.label); });

}  // namespace
