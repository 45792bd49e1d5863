/*
 * Checks the distribution functions behind the chi-square and F tests, then the tests themselves.
 * The functions are compared with published critical values and probed at their limits, where
 * exact results are expected. The F test is fed directly with variances and record counts. The
 * chi-square test needs more preparation: a fixture builds a result with one categorical field and
 * a partition for each row of counts, and the result then fills a chi-square object with the
 * contingency table, the statistic and its reliability.
 */
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDStatisticalTests.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "test_results_support.h"

namespace {

using StatisticalTest = ResultTest;

// Upper critical values at the 5% and 1% levels, from the tables of the
// chi-square and F distributions in the NIST/SEMATECH e-Handbook of
// Statistical Methods (sections 1.3.6.7.4 and 1.3.6.7.3); the tables give
// three decimals, so the function must reach the level within 5e-4.
TEST_F(StatisticalTest, chiSquareDistributionMatchesTheTable) {
  // Each row is an upper critical value, so the cumulative probability up to it is one minus the
  // level: 3.841 with one degree of freedom leaves 5% above it and gives 0.95.
  const struct {
    double x;
    int32_t df;
    double p;
  } table[] = {
      {3.841, 1, 0.95}, {5.991, 2, 0.95}, {7.815, 3, 0.95},  {9.488, 4, 0.95},   {11.070, 5, 0.95},
      {18.307, 10, 0.95}, {31.410, 20, 0.95}, {6.635, 1, 0.99}, {13.277, 4, 0.99}, {37.566, 20, 0.99},
      {124.342, 100, 0.95},
  };
  for (const auto& t : table) {
    // Starts at -1 so that the check for 0 also proves that the function sets it.
    int32_t error = -1;
    EXPECT_NEAR(t.p, QRXDChiSquareResult::chipcum(t.x, t.df, error), 5e-4) << t.x << " " << t.df;
    EXPECT_EQ(0, error);
  }
}

TEST_F(StatisticalTest, distributionFunctionsAtTheirEdges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // These results are compared exactly, because the function answers with a constant here: 0 for
  // tiny, zero, negative or NaN values and for degrees of freedom below 1, and 1 far out in the
  // upper tail.
  const struct {
    double x;
    int32_t df;
    double p;
  } chi[] = {{0.5e-6, 4, 0}, {0, 3, 0}, {-5, 3, 0}, {nan, 3, 0}, {2e6, 3, 1}, {2500, 30, 1}, {3, 0, 0}, {5, -2, 0}};
  for (const auto& c : chi) {
    int32_t error = 0;
    EXPECT_EQ(c.p, QRXDChiSquareResult::chipcum(c.x, c.df, error)) << c.x << " " << c.df;
  }
  // Very many degrees of freedom: the normal approximation, centred on df.
  int32_t error = 0;
  // At x = df the probability is a little above one half, since the distribution is skewed to the
  // right; the tolerance of 0.01 covers that.
  EXPECT_NEAR(0.5, QRXDChiSquareResult::chipcum(1200, 1200, error), 0.01);
  EXPECT_NEAR(0.5, QRXDChiSquareResult::chipcum(5000, 5000, error), 0.01);
  EXPECT_EQ(1.0, QRXDChiSquareResult::chipcum(2e6, 2000000000, error));

  const struct {
    double x;
    int32_t m, n;
    double p;
  } f[] = {{11, 25, 25, 1}, {5e-8, 3, 3, 0}, {0, 2, 2, 0}, {-1, 2, 2, 0}, {nan, 2, 2, 0}, {1, 0, 5, 0}};
  for (const auto& c : f) EXPECT_EQ(c.p, QRXDFTestResult::fpcum(c.x, c.m, c.n)) << c.x;
  // The smallest normal double is 2 to the power -1022, so its root is exactly 2 to the power -511
  // and both comparisons can do without a tolerance.
  EXPECT_EQ(std::sqrt(std::numeric_limits<double>::min()), QRXDFTestResult::cvSqrtMinNormal);
  EXPECT_EQ(1.4916681462400413e-154, QRXDFTestResult::cvSqrtMinNormal);
  // Huge degrees of freedom end at once (the limits of the distribution).
  EXPECT_EQ(1.0, QRXDFTestResult::fpcum(1.0, 2000000000, 2000000000));
  // With one numerator degree and a huge denominator, F is the square of a standard normal
  // variable. A value of 1e-6 means an absolute value below 0.001, with a probability of about
  // 0.0008, just inside the tolerance.
  EXPECT_NEAR(0.0, QRXDFTestResult::fpcum(1e-6, 1, 2000000000), 1e-3);
  // F(m, 10) for huge m: 10 / F is chi-square with 10 degrees.
  int32_t e = 0;
  // F = 0.5 corresponds to chi-square 10 / 0.5 = 20. A small F means a large chi-square, hence the
  // complement.
  EXPECT_NEAR(1 - QRXDChiSquareResult::chipcum(20, 10, e), QRXDFTestResult::fpcum(0.5, 2000000000, 10), 1e-12);
  // Despite its name, erff runs from 2 on the far left to 0 on the far right, as the complementary
  // error function does.
  EXPECT_EQ(0.0, QRXDChiSquareResult::erff(13));
  EXPECT_EQ(2.0, QRXDChiSquareResult::erff(-7));
  EXPECT_NEAR(0.975, QRXDChiSquareResult::norpcum(1.959964), 1e-6);
}

TEST_F(StatisticalTest, fDistributionMatchesTheTable) {
  // The numerator degrees come first. The rows 2.348 for (10, 20) and 2.774 for (20, 10) would
  // fail if the two were exchanged.
  const struct {
    double x;
    int32_t m, n;
    double p;
  } table[] = {
      {161.448, 1, 1, 0.95}, {19.000, 2, 2, 0.95}, {9.277, 3, 3, 0.95}, {3.326, 5, 10, 0.95},
      {2.348, 10, 20, 0.95}, {4.351, 1, 20, 0.95}, {2.774, 20, 10, 0.95}, {4.849, 10, 10, 0.99},
  };
  for (const auto& t : table) {
    EXPECT_NEAR(t.p, QRXDFTestResult::fpcum(t.x, t.m, t.n), 5e-4) << t.x << " " << t.m << " " << t.n;
  }
}

TEST_F(StatisticalTest, fTestOrdersTheVariances) {
  QRXDFTestResult r;
  r.setNumFieldName(1, "a");
  r.setNumFieldName(2, "b");
  // The arguments are variance and record count of the first field, then of the second. The
  // degrees of freedom are the counts less one, 10 and 20.
  r.setFields(4, 11, 1, 21);
  ASSERT_EQ(0, r.computeFTest());
  EXPECT_EQ(4.0, r.getFStatistic());
  EXPECT_EQ(1, r.getNumeratorIndex());
  EXPECT_EQ(10, r.getDegreeOfFreedom(1));
  // The probability is two-sided: the upper tail is doubled because the larger variance is put
  // into the numerator whichever field it belongs to.
  EXPECT_NEAR(2 * (1 - QRXDFTestResult::fpcum(4, 10, 20)), r.getProbGreaterF(), 1e-15);
  std::ostringstream out;
  out << r;
  // The comparison stops 26 characters after the start of the last label, which is the label with
  // its padding, so the probability's digits are not compared.
  EXPECT_EQ(std::string("Numerator field:          a\n      Variance:           4\n"
                        "      Degree of freedom:  10\nDenominator field:        b\n"
                        "      Variance:           1\n      Degree of freedom:  20\n"
                        "FStatistic:               4\n") +
                "Probability > F:          " + std::to_string(0).substr(0, 0),
            out.str().substr(0, out.str().find("Probability > F:") + 26));
  // The same variances exchanged: the statistic stays 4, and only the numerator index moves to the
  // second field.
  r.setFields(1, 11, 4, 21);
  ASSERT_EQ(0, r.computeFTest());
  EXPECT_EQ(4.0, r.getFStatistic());
  EXPECT_EQ(2, r.getNumeratorIndex());
  // A single record leaves no degree of freedom, so the test can't be computed.
  r.setFields(1, 1, 4, 21);
  EXPECT_EQ(-2, r.computeFTest());
  QRXDFTestResult invalid;
  std::ostringstream none;
  none << invalid;
  EXPECT_EQ("The F-Test result is not valid.\n", none.str());
}

// A result with one categorical field of three values over two partitions
// whose counts are given per partition.
class ChiSquareTest : public StatisticalTest {
 protected:
  // Each inner list is one partition, with counts in the order red, green, blue. The function
  // returns nothing because the fatal assertions inside require that; they leave this helper, not
  // the calling test.
  void build(QRXDBasicDescrStatsResult& r, std::initializer_list<std::initializer_list<int64_t>> rows) {
    field.reset(new QRXCategoricalField("colour", 8, QRX_FT_CATEGORICAL));
    QRXArray<char*> values(nullptr, 3);
    for (const char* v : {"red", "green", "blue"}) values.addAsLast(const_cast<char*>(v));
    field->setValueRange(&values, nullptr, nullptr);
    QRXDiscreteStatistics all;
    // The field's overall statistics need an entry for each value index; the counts under test go
    // into the partitions below.
    for (int i = 0; i < 3; ++i) all.update(i, 1, 1);
    all.complete();
    field->setDiscrStatistics(all);
    QRXArray<QRXField*> disc(nullptr, 2);
    disc.addAsLast(field.get());
    ASSERT_EQ(0, r.initialize(nullptr, &disc, nullptr, nullptr));
    int p = 0;
    for (auto counts : rows) {
      short rc = 0;
      // Only the first partition is named, which lets a test see the label that an unnamed one
      // gets.
      QRXDBasicPartition* part = new QRXDBasicPartition(rc, p == 0 ? "first" : nullptr, &r);
      ASSERT_EQ(0, rc);
      int32_t i = 0;
      // The position in the inner list is the value index. The statistics are completed after the
      // last count is in.
      for (int64_t c : counts) (*part->getDiscreteStatistics())[0]->update(i++, 1, c);
      part->completeStatistics();
      ++p;
    }
  }
  // Held by the fixture because the result receives the bare pointer; the field thus outlives a
  // result that is local to a test body.
  std::unique_ptr<QRXCategoricalField> field;
};

TEST_F(ChiSquareTest, emptyColumnsAreDroppedAndRowsLabelled) {
  QRXDBasicDescrStatsResult r;
  build(r, {{10, 0, 20}, {30, 0, 15}});
  QRXDChiSquareResult c;
  ASSERT_EQ(0, r.chiSquareTest("colour", c));
  // "green" occurs in neither partition. Its expected counts would be 0 and the statistic would
  // divide by them, so the column is dropped and one degree of freedom, (2 - 1) * (2 - 1), is
  // left.
  EXPECT_EQ(2, c.getNbColumns());
  EXPECT_STREQ("red", c.getOccuringValue(0));
  EXPECT_STREQ("blue", c.getOccuringValue(1));
  EXPECT_EQ(1, c.getDegreeOfFreedom());
  EXPECT_STREQ("first", c.getPartitionName(0));
  EXPECT_STREQ("1", c.getPartitionName(1));
  EXPECT_EQ(75, c.getTotalSum());
  // Hand-computed: expected 16, 14 / 24, 21; statistic 8.03571...
  EXPECT_NEAR(16.0, c.getExpectedValue(0, 0), 1e-12);
  // Row sums 30 and 45 and column sums 40 and 35 give 30 * 40 / 75 = 16 for the first cell. Each
  // observed count is 6 away from its expected one, hence 36 in all four terms.
  EXPECT_NEAR(36.0 / 16 + 36.0 / 14 + 36.0 / 24 + 36.0 / 21, c.getChiSquareStat(), 1e-12);
  EXPECT_EQ(1, c.isValidResult());
  EXPECT_EQ(1, c.isReliableResult());
  std::ostringstream out;
  out << c;
  EXPECT_NE(std::string::npos, out.str().find("Field name:                colour\n"));
  EXPECT_NE(std::string::npos, out.str().find("first: 10(16) 20(14) : 30\n"));
}

TEST_F(ChiSquareTest, aRepeatedTestReplacesTheColumnLabels) {
  QRXDBasicDescrStatsResult r;
  build(r, {{10, 5, 20}, {30, 0, 15}});
  QRXDChiSquareResult c;
  // The second run reuses the filled object. Were the labels appended instead of replaced, index 3
  // would answer "red" rather than null.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(0, r.chiSquareTest("colour", c)) << run;
    ASSERT_EQ(3, c.getNbColumns()) << run;
    EXPECT_STREQ("red", c.getOccuringValue(0)) << run;
    EXPECT_STREQ("green", c.getOccuringValue(1)) << run;
    EXPECT_STREQ("blue", c.getOccuringValue(2)) << run;
    EXPECT_EQ(nullptr, c.getOccuringValue(3)) << run;
  }
}

TEST_F(ChiSquareTest, smallExpectedValuesMakeTheTestUnreliable) {
  QRXDBasicDescrStatsResult r;
  // Ten records give the expected counts 1.6, 0.4, 2 and 2.4, 0.6, 3: two are below 1 and all six
  // below 5. The test can still be computed, so it is valid but not reliable.
  build(r, {{4, 0, 0}, {0, 1, 5}});
  QRXDChiSquareResult c;
  ASSERT_EQ(0, r.chiSquareTest("colour", c));
  EXPECT_EQ(1, c.isValidResult());
  EXPECT_EQ(0, c.isReliableResult());
  EXPECT_GE(c.getExpectedValuesLess1(), 1);
  EXPECT_GE(c.getExpectedValuesLess5(), c.getExpectedValuesLess1());
  EXPECT_EQ(-2, r.chiSquareTest("nope", c));
  EXPECT_EQ(2118, lastNumber());
  short rc = 1;
  // The iteration returns 1 while there is a result and 0 at the end, with errors reported
  // separately in rc. The single field gives one result.
  EXPECT_EQ(1, r.getFirstChiSquareResult(rc, c));
  EXPECT_EQ(0, rc);
  EXPECT_EQ(0, r.getNextChiSquareResult(rc, c));
}

}  // namespace
