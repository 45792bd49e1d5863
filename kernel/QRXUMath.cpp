/*
 * Computes normal and chi-square probabilities and turns scores into shares of a whole. pNormal
 * rests on pGamma, which scales its series with lnGamma, so a change in lnGamma reaches all three.
 * pNormalInv instead evaluates fixed rational approximations, and softmax and simplemax share only
 * the index check.
 */
#include "QRXUMath.h"

#include <algorithm>
#include <cmath>

namespace {

const double kLnSqrtPi = 0.5723649429247001;
const double kLnSqrt2Pi = 0.9189385332046727;

// Acklam's rational approximation of the inverse normal distribution.
const double kA[] = {-39.69683028665376, 220.9460984245205,  -275.9285104469687,
                     138.357751867269,   -30.66479806614716, 2.506628277459239};
const double kB[] = {-54.47609879822406, 161.5858368580409, -155.6989798598866,
                     66.80131188771972,  -13.28068155288572};
const double kC[] = {-0.007784894002430293, -0.3223964580411365, -2.400758277161838,
                     -2.549732539343734,    4.374664141464968,   2.938163982698783};
const double kD[] = {0.007784695709041462, 0.3224671290700398, 2.445134137142996,
                     3.754408661907416};
const double kLow = 0.02425;
const double kHigh = 1 - kLow;

double tail(double q) {
  return (((((kC[0] * q + kC[1]) * q + kC[2]) * q + kC[3]) * q + kC[4]) * q + kC[5]) /
         ((((kD[0] * q + kD[1]) * q + kD[2]) * q + kD[3]) * q + 1);
}

bool outside(int32_t i, const std::vector<double>& v) {
  return v.empty() || i < 0 || static_cast<size_t>(i) >= v.size();
}

}  // namespace

double QRXUMath::pNormal(double x) {
  // q is the chance that a normal value lies farther from 0 than x on either side, so half of it
  // belongs to each side; x = 0 gives q = 1 and the result 0.5.
  const double q = pGamma(1, x * x / 2);
  return x >= 0 ? 1 - q / 2 : q / 2;
}

double QRXUMath::pNormalInv(double p) {
  if (p < kLow) return tail(std::sqrt(-2 * std::log(p)));
  if (p > kHigh) return -tail(std::sqrt(-2 * std::log(1 - p)));
  const double q = p - 0.5;
  const double r = q * q;
  return (((((kA[0] * r + kA[1]) * r + kA[2]) * r + kA[3]) * r + kA[4]) * r + kA[5]) * q /
         (((((kB[0] * r + kB[1]) * r + kB[2]) * r + kB[3]) * r + kB[4]) * r + 1);
}

double QRXUMath::lnGamma(double n) {
  if (n > 500) {
    const double z = n / 2;
    return (z - 0.5) * std::log(z) - z + kLnSqrt2Pi + 1 / (12 * z) - 1 / (360 * z * z * z);
  }
  double sum = 0;
  // Applies gamma(z) = (z - 1) * gamma(z - 1) until n is 1 or 2: n = 5 adds log(1.5) and log(0.5),
  // while even n ends at gamma(1), whose logarithm is 0.
  while (n > 2) {
    n -= 2;
    sum += std::log(n / 2);
  }
  return n == 1 ? sum + kLnSqrtPi : sum;
}

double QRXUMath::pGamma(double n, double y) {
  if (y <= 0) return 1;
  const double a = n / 2;
  double sum = 0;
  if (y < a || y < 42) {
    // Series of the lower tail.
    double term = std::exp(a * std::log(y) - y - lnGamma(n + 2));
    if ((n - 2 * y) * 1e-20 >= n * term) return 1;
    for (double k = 0;; k += 2) {
      sum += term;
      const double next = term * 2 * y / (n + 2 + k);
      // Stops once a geometric bound on the remaining terms is at most 1e-20; while the terms can
      // still grow, the left side is negative and the loop goes on.
      if ((n + k + 2 - 2 * y) * 1e-20 >= next * (n + k + 2)) break;
      term = next;
    }
    return std::fabs(1 - sum);
  }
  // Asymptotic series of the upper tail.
  double term = std::exp((a - 1) * std::log(y) - y - lnGamma(n));
  const double e = 2 * y - n;
  if (e * 5e-21 >= y * term) return 0;
  for (double h = 0; n - h > 1;) {
    h += 2;
    // For even n the factor reaches zero and ends the sum: n = 2 leaves only the first term,
    // exp(-y).
    const double next = term * ((n - h) / y) * 0.5;
    sum += term;
    if (!((e + h) * 5e-21 < y * next)) break;
    term = next;
  }
  return std::fabs(sum);
}

double QRXUMath::softmax(int32_t i, const std::vector<double>& v, short& status) {
  if (outside(i, v)) {
    status = -2;
    return -1;
  }
  // Shifting every score by the largest one leaves the quotient unchanged
  // and keeps large scores from overflowing exp.
  const double top = *std::max_element(v.begin(), v.end());
  double sum = 0;
  // The largest score adds exp(0) = 1, so for finite scores the divisor is at least 1.
  for (double x : v) sum += std::exp(x - top);
  status = 0;
  return std::exp(v[static_cast<size_t>(i)] - top) / sum;
}

double QRXUMath::simplemax(int32_t i, const std::vector<double>& v, short) {
  if (outside(i, v)) return -1;
  double sum = 0;
  for (double x : v) sum += x;
  return v[static_cast<size_t>(i)] / sum;
}
