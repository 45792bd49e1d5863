#include <cmath>

#include <gtest/gtest.h>

#include "QRXGauss.h"

namespace {

TEST(Gauss, errorFunctionFollowsTheNormalDistribution) {
  EXPECT_EQ(qrx_erf(0.0), 0.0);
  for (double x : {5.8, 6.0, 100.0, -5.8}) EXPECT_EQ(qrx_erf(x), 1.0) << x;
  // Across every piece, including its borders, within the accuracy of the
  // expansions (the third piece has no fifth-order term).
  for (double x = 0.01; x < 5.8; x += 0.01) {
    EXPECT_EQ(qrx_erf(-x), qrx_erf(x));
    EXPECT_NEAR(qrx_erf(x), std::erf(x / std::sqrt(2.0)), 5e-4) << x;
  }
}

TEST(Gauss, inverseErrorFunctionUndoesIt) {
  EXPECT_EQ(qrx_inverseErf(0.0), 0.0);
  EXPECT_EQ(qrx_inverseErf(1.0), -1.0);
  EXPECT_EQ(qrx_inverseErf(0.999991), -1.0);
  EXPECT_NEAR(qrx_inverseErf(qrx_erf(1.0)), 1.0, 1e-6);
  for (double z = 0.02; z < 4.4; z += 0.02) {
    const double p = std::erf(z / std::sqrt(2.0));
    if (p > 0.99999) break;
    EXPECT_NEAR(qrx_inverseErf(p), z, 1e-4) << z;
    EXPECT_EQ(qrx_inverseErf(-p), qrx_inverseErf(p));
  }
  EXPECT_GT(qrx_inverseErf(0.99999), 4.0);
}

}  // namespace
