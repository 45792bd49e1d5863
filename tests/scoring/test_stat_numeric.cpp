// Numeric routines of the statistics engine. The expected F values come
// from the closed forms of small degrees of freedom: F(2, n) has
// P(F <= x) = 1 - (1 + 2x/n)^(-n/2), F(1, 1) is 2/pi atan(sqrt x), F(4, 2)
// at x is (1 + 1/(2x))^-2, and F(1, 3) at x is P(|T| <= sqrt x) for
// Student's t with 3 degrees of freedom.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "QRXNumericRoutines.h"

namespace {

// P(|T| <= sqrt x), T Student's t with 3 degrees of freedom:
// 2 (atan(u) + u / (1 + t^2 / 3)) / pi with u = t / sqrt 3.
double statNumericF13(double x) {
  // The square of t with 3 degrees of freedom is distributed as F(1, 3), hence the root; t * t / 3
  // below is the square of u.
  const double t = std::sqrt(x);
  const double u = t / std::sqrt(3.0);
  return 2.0 * (std::atan(u) + u / (1.0 + t * t / 3.0)) / M_PI;
}

}  // namespace

TEST(StatNumeric, fDistributionMatchesTheClosedForms) {
  // Columns are x, the degrees of the numerator and denominator, and P(F <= x). For x = 1 with 2
  // and 4 degrees, (1 + 2/4)^-2 is 1/2.25; for x = 3 with 2 and 1 it is 7^(-1/2). The last three
  // rows stand for the ends, where the routine is expected to give 0 or 1 outright.
  const struct {
    double x;
    int32_t m, n;
    double p;
  } cases[] = {
      {1.0, 2, 2, 0.5},
      {1.0, 1, 1, 0.5},
      {1.0, 2, 4, 1.0 - 1.0 / 2.25},
      {1.0, 4, 2, 1.0 / 2.25},
      {3.0, 2, 1, 1.0 - 1.0 / std::sqrt(7.0)},
      {2.0, 1, 3, statNumericF13(2.0)},
      {0.5e-7, 3, 3, 0.0},
      {11.0, 25, 25, 1.0},
      {700000.0, 3, 1, 1.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(c.p, qrxFDistribution(c.x, c.m, c.n), 1e-12) << c.x << " " << c.m << " " << c.n;
  // With 2 and 2 degrees the upper tail is 1 / (1 + x), which gives 2/3 at 0.5 and 1/3 at 2.
  EXPECT_NEAR(2.0 / 3.0, qrxFUpperTail(0.5, 2, 2), 1e-12);
  EXPECT_NEAR(1.0 / 3.0, qrxFUpperTail(2.0, 2, 2), 1e-12);
  EXPECT_EQ(0.0, qrxFUpperTail(1e-40, 2, 2));
}

TEST(StatNumeric, comparisonsCountUnitsOfTheLastPlace) {
  // At 1.0 the last place is worth 2^-52, so the first pair is one unit apart and the second four.
  // With a tolerance of 2 only the first counts as equal, and only the second as clearly less.
  EXPECT_EQ(1, qrxNearlyEqual(1.0, 1.0 + std::ldexp(1.0, -52), 2));
  EXPECT_EQ(0, qrxNearlyEqual(1.0, 1.0 + std::ldexp(1.0, -50), 2));
  EXPECT_EQ(0, qrxClearlyLess(1.0, 1.0 + std::ldexp(1.0, -52), 2));
  EXPECT_EQ(1, qrxClearlyLess(1.0, 1.0 + std::ldexp(1.0, -50), 2));
  EXPECT_EQ(1, qrxClearlyGreater(2.0, 1.0, 2));
  EXPECT_EQ(0, qrxClearlyGreater(1.0, 2.0, 2));
}

TEST(StatNumeric, powersExtremesAndIntegerTests) {
  EXPECT_EQ(1024.0, qrxIntPower(2.0, 10));
  // A negative exponent gives the reciprocal of the power.
  EXPECT_EQ(0.25, qrxIntPower(2.0, -2));
  EXPECT_EQ(1.0, qrxIntPower(3.0, 0));
  EXPECT_EQ(-27.0, qrxIntPower(-3.0, 3));
  const double values[] = {3.0, -1.0, 7.5};
  EXPECT_EQ(-1.0, qrxMinimum(values, 3));
  EXPECT_EQ(7.5, qrxMaximum(values, 3));
  // With no values the results are the opposite extremes, so whatever value is compared with them
  // next replaces them.
  EXPECT_EQ(DBL_MAX, qrxMinimum(values, 0));
  EXPECT_EQ(-DBL_MAX, qrxMaximum(values, 0));
  // The result is 1 for a value with a fraction and for one outside the range: 40000 is above
  // 32767 but fits 32 bits, while 3e9 does not.
  EXPECT_EQ(0, qrxNotShortInteger(12.0));
  EXPECT_EQ(1, qrxNotShortInteger(12.5));
  EXPECT_EQ(1, qrxNotShortInteger(-1.5));
  EXPECT_EQ(1, qrxNotShortInteger(40000.0));
  EXPECT_EQ(0, qrxNotLongInteger(40000.0));
  EXPECT_EQ(1, qrxNotLongInteger(3e9));
}

TEST(StatNumeric, allocationsAreZeroed) {
  double** m = qrxAllocMatrix(3, 4);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(0.0, m[2][3]);
  // The number of rows has to be passed again, since the matrix itself does not carry it. Null is
  // accepted by both free functions.
  qrxFreeMatrix(m, 3);
  qrxFreeMatrix(nullptr, 3);
  int32_t* ints = qrxAllocInts(5);
  ASSERT_NE(nullptr, ints);
  EXPECT_EQ(0, ints[4]);
  qrxFree(ints);
  qrxFree(nullptr);
  EXPECT_EQ(nullptr, qrxAllocReals(0));
}

// Reference values: the standard normal quantiles of Python's
// statistics.NormalDist, the t quantiles of printed tables (6 digits), and
// closed forms: P(chi2_2 <= x) = 1 - exp(-x/2), P(chi2_4 <= x) =
// 1 - exp(-x/2) (1 + x/2), I_x(a, 1) = x^a, I_x(1, b) = 1 - (1 - x)^b, and
// I at m x / (m x + n) of (m/2, n/2) is the F distribution.
TEST(StatNumeric, distributionsAndQuantilesMatchTheirReferences) {
  EXPECT_NEAR(0.975, qrxNormalDistribution(1.9599639845400536), 1e-15);
  EXPECT_NEAR(0.4795001221869535, qrxErfc(0.5), 1e-15);
  // Far out the function is cut off at its limits: erfc(13) is around 1e-75 and comes back as 0.
  EXPECT_EQ(0.0, qrxErfc(13.0));
  EXPECT_EQ(2.0, qrxErfc(-6.25));
  int32_t code = 0;
  const struct {
    double p;
    double z;
  } normal[] = {{0.975, 1.9599639845400536}, {0.025, -1.9599639845400538},
                {1e-10, -6.361340902404056}, {0.9, 1.2815515655446008},
                {0.3, -0.5244005127080407}};
  for (const auto& c : normal) {
    // The tolerance grows with the size of the quantile, so it is a relative one.
    EXPECT_NEAR(c.z, qrxNormalQuantile(c.p, code), 1e-14 * std::fabs(c.z)) << c.p;
    EXPECT_EQ(0, code);
  }
  // Probability 1 has no finite quantile. The 0.0 would also be the right answer for 0.5, so only
  // the code tells the two apart.
  EXPECT_EQ(0.0, qrxNormalQuantile(1.0, code));
  EXPECT_EQ(65, code);
  const struct {
    double p;
    int32_t n;
    double t;
  } student[] = {{0.975, 10, 2.228139}, {0.975, 5, 2.570582}, {0.95, 3, 2.353363},
                 {0.995, 20, 2.845340}, {0.025, 10, -2.228139}, {0.975, 1, 12.706205},
                 {0.975, 2, 4.302653}};
  for (const auto& c : student) {
    // Checked in both directions: against the table, as closely as its six digits allow, and by
    // putting the quantile back into the distribution.
    const double t = qrxTQuantile(c.p, c.n, code);
    EXPECT_NEAR(c.t, t, 2e-6) << c.p << " " << c.n;
    EXPECT_NEAR(c.p, qrxTDistribution(t, c.n), 1e-6) << c.p << " " << c.n;
  }
  EXPECT_EQ(0.0, qrxTQuantile(0.5, 0, code));
  EXPECT_EQ(66, code);
  EXPECT_EQ(0.5, qrxTDistribution(0.0, 7));
  // With one degree of freedom this is the Cauchy distribution, so the value at 1 is 0.75.
  EXPECT_NEAR(0.5 + std::atan(1.0) / M_PI, qrxTDistribution(1.0, 1), 1e-15);

  EXPECT_NEAR(1.0 - std::exp(-1.5), qrxChiSquareDistribution(3.0, 2, code), 1e-14);
  EXPECT_EQ(0, code);
  // Half of 20 is 10, so the factor 1 + x/2 is 11.
  EXPECT_NEAR(1.0 - std::exp(-10.0) * 11.0, qrxChiSquareDistribution(20.0, 4, code), 1e-14);
  EXPECT_EQ(0.0, qrxChiSquareDistribution(1e-7, 3, code));
  EXPECT_EQ(1.0, qrxChiSquareDistribution(2e6, 3, code));

  // Set back to 0.0 between calls with other parameters, so that no logarithm of an earlier beta
  // function can be taken over.
  double lnB = 0.0;
  EXPECT_NEAR(std::pow(0.3, 2.5), qrxIncompleteBeta(2.5, 1.0, 0.3, 1e-15, lnB, code), 1e-15);
  EXPECT_EQ(0, code);
  lnB = 0.0;
  EXPECT_NEAR(1.0 - std::pow(0.2, 3.5), qrxIncompleteBeta(1.0, 3.5, 0.8, 1e-15, lnB, code), 1e-14);
  lnB = 0.0;
  // Here m is 3, n is 7 and x is 1.7, so w is 5.1 / 12.1 and the parameters are the halves 1.5 and
  // 3.5.
  const double w = 3.0 * 1.7 / (3.0 * 1.7 + 7.0);
  EXPECT_NEAR(qrxFDistribution(1.7, 3, 7), qrxIncompleteBeta(1.5, 3.5, w, 1e-15, lnB, code), 1e-12);
  EXPECT_EQ(-1.0, qrxIncompleteBeta(-1.0, 2.0, 0.5, 1e-15, lnB, code));
  EXPECT_EQ(1, code);
  // Gamma(5) is 4! = 24, and B(2, 3) further down is 1! 2! / 4! = 1/12.
  EXPECT_NEAR(std::log(24.0), qrxLogGamma(5.0, code), 1e-14);
  EXPECT_EQ(0.0, qrxLogGamma(0.0, code));
  EXPECT_EQ(1, code);
  EXPECT_NEAR(std::log(1.0 / 12.0), qrxLogBeta(2.0, 3.0, code), 1e-14);
}

TEST(StatNumeric, luInvertsAndRefusesSingularMatrices) {
  // Rows and columns count from 1, so a 3 by 3 matrix needs 4 by 4 places and index 0 stays
  // unused.
  double** a = qrxAllocMatrix(4, 4);
  double** inverse = qrxAllocMatrix(4, 4);
  // Rows 1 to 3 of [[4, 7, 2], [3, 6, 1], [2, 5, 3]], determinant 9.
  const double m[3][3] = {{4, 7, 2}, {3, 6, 1}, {2, 5, 3}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i + 1][j + 1] = m[i][j];
  ASSERT_EQ(0, qrxInvertMatrix(a, 1, 3, inverse));
  // The inverse times the matrix is the identity (row i holds column i).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      // Multiplies m and not a, so the check holds whether or not the inversion changes its input.
      for (int k = 0; k < 3; ++k) sum += m[i][k] * inverse[j + 1][k + 1];
      EXPECT_NEAR(i == j ? 1.0 : 0.0, sum, 1e-14) << i << j;
    }
  // A zero row, and a singular matrix without one.
  const double zeroRow[3][3] = {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}};
  // Row 2 is twice row 1, which shows only once the elimination has begun.
  const double singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {1, 0, 1}};
  for (const auto* s : {&zeroRow, &singular}) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[i + 1][j + 1] = (*s)[i][j];
    EXPECT_EQ(1, qrxInvertMatrix(a, 1, 3, inverse));
  }
  qrxFreeMatrix(a, 4);
  qrxFreeMatrix(inverse, 4);
}

TEST(StatNumeric, ranksPermutationsAndTies) {
  // Place 0 is padding in these arrays; the routines are given the bounds 1 and 4.
  double values[] = {0, 10, 20, 20, 30};
  int32_t ranks[5] = {0};
  EXPECT_EQ(0, qrxRank(values, 1, 4, 1, ranks));
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4}), std::vector<int32_t>(ranks + 1, ranks + 5));
  // Descending order leaves the two equal values as they stood, giving 4, 2, 3, 1 and not 4, 3, 2,
  // 1.
  EXPECT_EQ(0, qrxRank(values, 1, 4, 0, ranks));
  EXPECT_EQ((std::vector<int32_t>{4, 2, 3, 1}), std::vector<int32_t>(ranks + 1, ranks + 5));
  // The codes tell apart an upper bound of 0, bounds in the wrong order and a single value; the
  // last still gets its rank.
  EXPECT_EQ(1, qrxRank(values, 1, 0, 1, ranks));
  EXPECT_EQ(2, qrxRank(values, 3, 2, 1, ranks));
  EXPECT_EQ(3, qrxRank(values, 2, 2, 1, ranks));
  EXPECT_EQ(2, ranks[2]);

  int32_t code = 0;
  int32_t sizes[5] = {0};
  EXPECT_EQ(2.0, qrxTieCorrection(values, 4, ranks, sizes, code));
  // The two 20s are the only tie: place 0 holds the number of tied groups and the places after it
  // their sizes.
  EXPECT_EQ(1, sizes[0]);
  EXPECT_EQ(2, sizes[1]);
  // Replaces the values by their ranks, so nothing after it can use the old ones. The 20s share (2
  // + 3) / 2 = 2.5, and a tie of two gives 2^3 - 2 = 6.
  EXPECT_EQ(6.0, qrxMidRanks(values, 4, ranks, code));
  EXPECT_EQ((std::vector<double>{1, 2.5, 2.5, 4}), std::vector<double>(values + 1, values + 5));

  double moved[] = {0, 1, 2, 3};
  // Each entry names the place its value goes to: the 1 moves to place 2, the 2 to place 3 and the
  // 3 to place 1.
  const int32_t cycle[] = {0, 2, 3, 1};
  EXPECT_EQ(0, qrxPermuteValues(moved, 1, 3, cycle));
  EXPECT_EQ((std::vector<double>{3, 1, 2}), std::vector<double>(moved + 1, moved + 4));
  int32_t p[] = {0, 2, 3, 1};
  EXPECT_EQ(0, qrxInvertPermutation(p, 1, 3));
  EXPECT_EQ((std::vector<int32_t>{3, 1, 2}), std::vector<int32_t>(p + 1, p + 4));
  int32_t outside[] = {0, 1, 5, 2};
  EXPECT_EQ(3, qrxCheckPermutation(outside, 1, 3));
  int32_t twice[] = {0, 1, 1, 2};
  EXPECT_EQ(4, qrxCheckPermutation(twice, 1, 3));
  // The check has to hand the array back as it got it, even when it fails.
  EXPECT_EQ((std::vector<int32_t>{1, 1, 2}), std::vector<int32_t>(twice + 1, twice + 4));

  double sorted[] = {0, 3, 1, 2, 5, 4};
  qrxSortValues(sorted, 1, 5, 0);
  EXPECT_EQ((std::vector<double>{5, 4, 3, 2, 1}), std::vector<double>(sorted + 1, sorted + 6));

  // The missing entry is not counted. The other four are 1.0 twice and 2.0 twice, as adding
  // 2.2e-16 to 2.0 rounds back to 2.0.
  const double column[] = {0, 2.0, QRX_STAT_MISSING, 1.0, 2.0 + 2.2e-16, 1.0};
  double distinct[6] = {0};
  int32_t counts[6] = {0};
  EXPECT_EQ(2, qrxDistinctValues(column, 5, distinct, counts));
  EXPECT_EQ(1.0, distinct[1]);
  EXPECT_EQ(2, counts[1]);
  EXPECT_EQ(2.0, distinct[2]);
  EXPECT_EQ(2, counts[2]);

  double c1[] = {0, 1, QRX_STAT_MISSING, 3};
  double c2[] = {0, 4, 5, 6};
  double o1[4] = {0}, o2[4] = {0};
  double* in[] = {c1, c2};
  double* out[] = {o1, o2};
  int32_t kept = 0;
  // Row 2 lacks a value in the first column, so it goes from both and the valid 5 is dropped with
  // it; the third row moves up to place 2.
  EXPECT_EQ(1, qrxCompleteRows(in, 3, 2, out, kept));
  EXPECT_EQ(2, kept);
  EXPECT_EQ(3.0, o1[2]);
  EXPECT_EQ(6.0, o2[2]);
}

// Cells (A fastest) 1, 2, 3, 4: SS A = 1, SS B = 4, SS AB = 0, total 5,
// mean 2.5, correction 2.5 * 10.
TEST(StatNumeric, factorialAnovaOfTwoFactors) {
  // The means over A are 2 and 3 and over B 1.5 and 3.5, each of two cells, so the sums of squares
  // are 2 * 0.5 = 1 and 2 * 2 = 4.
  const double cells[] = {1, 2, 3, 4};
  const int32_t levels[] = {0, 2, 2};
  char labels[5][12];
  int32_t degrees[5];
  double sums[5];
  double mean = 0, correction = 0;
  ASSERT_EQ(0, qrxFactorialAnova(cells, 2, levels, labels, degrees, sums, mean, correction));
  EXPECT_STREQ("A", labels[1]);
  EXPECT_STREQ("B", labels[2]);
  EXPECT_STREQ("AB", labels[3]);
  // Place 4 is the total, with 1 + 1 + 1 = 3 degrees; it carries the same label as the interaction
  // in place 3.
  EXPECT_STREQ("AB", labels[4]);
  EXPECT_EQ(3, degrees[4]);
  EXPECT_EQ(1, degrees[3]);
  EXPECT_NEAR(1.0, sums[1], 1e-12);
  EXPECT_NEAR(4.0, sums[2], 1e-12);
  EXPECT_NEAR(0.0, sums[3], 1e-12);
  EXPECT_NEAR(5.0, sums[4], 1e-12);
  EXPECT_EQ(2.5, mean);
  EXPECT_EQ(25.0, correction);
  // Eight factors are refused. That has to happen before levels is read that far, as the arrays
  // here are sized for two.
  EXPECT_EQ(-2, qrxFactorialAnova(cells, 8, levels, labels, degrees, sums, mean, correction));
}
