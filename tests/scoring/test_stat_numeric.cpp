// Numeric routines of the statistics engine. The expected F values come
// from the closed forms of small degrees of freedom: F(2, n) has
// P(F <= x) = 1 - (1 + 2x/n)^(-n/2), F(1, 1) is 2/pi atan(sqrt x), F(4, 2)
// at x is (1 + 1/(2x))^-2, and F(1, 3) at x is P(|T| <= sqrt x) for
// Student's t with 3 degrees of freedom.
#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "QRXNumericRoutines.h"

namespace {

// P(|T| <= sqrt x), T Student's t with 3 degrees of freedom:
// 2 (atan(u) + u / (1 + t^2 / 3)) / pi with u = t / sqrt 3.
double statNumericF13(double x) {
  const double t = std::sqrt(x);
  const double u = t / std::sqrt(3.0);
  return 2.0 * (std::atan(u) + u / (1.0 + t * t / 3.0)) / M_PI;
}

}  // namespace

TEST(StatNumeric, fDistributionMatchesTheClosedForms) {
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
  EXPECT_NEAR(2.0 / 3.0, qrxFUpperTail(0.5, 2, 2), 1e-12);
  EXPECT_NEAR(1.0 / 3.0, qrxFUpperTail(2.0, 2, 2), 1e-12);
  EXPECT_EQ(0.0, qrxFUpperTail(1e-40, 2, 2));
}

TEST(StatNumeric, comparisonsCountUnitsOfTheLastPlace) {
  EXPECT_EQ(1, qrxNearlyEqual(1.0, 1.0 + std::ldexp(1.0, -52), 2));
  EXPECT_EQ(0, qrxNearlyEqual(1.0, 1.0 + std::ldexp(1.0, -50), 2));
  EXPECT_EQ(0, qrxClearlyLess(1.0, 1.0 + std::ldexp(1.0, -52), 2));
  EXPECT_EQ(1, qrxClearlyLess(1.0, 1.0 + std::ldexp(1.0, -50), 2));
  EXPECT_EQ(1, qrxClearlyGreater(2.0, 1.0, 2));
  EXPECT_EQ(0, qrxClearlyGreater(1.0, 2.0, 2));
}

TEST(StatNumeric, powersExtremesAndIntegerTests) {
  EXPECT_EQ(1024.0, qrxIntPower(2.0, 10));
  EXPECT_EQ(0.25, qrxIntPower(2.0, -2));
  EXPECT_EQ(1.0, qrxIntPower(3.0, 0));
  EXPECT_EQ(-27.0, qrxIntPower(-3.0, 3));
  const double values[] = {3.0, -1.0, 7.5};
  EXPECT_EQ(-1.0, qrxMinimum(values, 3));
  EXPECT_EQ(7.5, qrxMaximum(values, 3));
  EXPECT_EQ(DBL_MAX, qrxMinimum(values, 0));
  EXPECT_EQ(-DBL_MAX, qrxMaximum(values, 0));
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
  qrxFreeMatrix(m, 3);
  qrxFreeMatrix(nullptr, 3);
  int32_t* ints = qrxAllocInts(5);
  ASSERT_NE(nullptr, ints);
  EXPECT_EQ(0, ints[4]);
  qrxFree(ints);
  qrxFree(nullptr);
  EXPECT_EQ(nullptr, qrxAllocReals(0));
}
