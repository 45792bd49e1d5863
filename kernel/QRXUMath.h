// QRXUMath: distribution functions and score normalisations of the kernel's
// statistics and models.
//
// Thread safety: the functions keep no state.
#ifndef QRX_UMATH_H
#define QRX_UMATH_H

#include <cstdint>
#include <vector>

#include "qrxexport.h"

class QRX_EXPORT QRXUMath {
 public:
  QRXUMath() = delete;

  // The standard normal distribution function.
  static double pNormal(double x);
  // Its inverse. Requires: 0 < p < 1.
  static double pNormalInv(double p);
  // The natural logarithm of the gamma function at n / 2. Requires: n is a
  // positive integer.
  static double lnGamma(double n);
  // The upper tail of the chi-square distribution with n degrees of freedom
  // at 2y; 1 for y <= 0. Requires: n > 0.
  static double pGamma(double n, double y);
  // exp(v[i]) / the sum of exp(v[k]), status 0; -1 with status -2 for an
  // empty vector or i outside it.
  static double softmax(int32_t i, const std::vector<double>& v, short& status);
  // v[i] / the sum of v; -1 for an empty vector or i outside it. The flag is
  // not read.
  static double simplemax(int32_t i, const std::vector<double>& v, short flag);
};

#endif
