// Distribution functions, their inverses and the special functions behind
// them.
#include <cmath>

#include "QRXNumericRoutines.h"

double qrxErfc(double x) {
  // The upper cutoff replaces a vanishingly small value by an exact zero. At the lower one the
  // true value differs from 2 by less than a double can show.
  if (x >= 13.0) return 0.0;
  if (x <= -6.25) return 2.0;
  return std::erfc(x);
}

// Going through erfc instead of 1 minus a probability keeps small lower-tail values precise. The
// cutoff in qrxErfc makes the result exactly 0 for x below about -18.4.
double qrxNormalDistribution(double x) { return 0.5 * qrxErfc(-x / std::sqrt(2.0)); }

double qrxTDistribution(double t, int32_t n) {
  if (t < -1e8) return 0.0;
  if (t > 1e8) return 1.0;
  if (t * t < 1e-16) return 0.5;
  if (n < 1) return 0.5;
  // For many degrees of freedom t is rescaled and passed to the normal distribution, which avoids
  // a long series.
  if (n > 124) {
    return qrxNormalDistribution(t * (1.0 - 1.0 / (4.0 * n)) / std::sqrt(1.0 + t * t / (2.0 * n)));
  }
  // P(|T| <= |t|) by the finite series in theta = atan(|t| / sqrt n).
  const double theta = std::atan(std::fabs(t) / std::sqrt(static_cast<double>(n)));
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  double a;
  // Odd and even n have different series, and only the odd one contains theta itself. For n = 1
  // the sum stays 0: t = 1 gives theta = pi / 4, a = 0.5 and p = 0.75.
  if (n % 2 == 1) {
    double term = c;
    double sum = n > 1 ? c : 0.0;
    for (int32_t k = 3; k <= n - 2; k += 2) {
      term *= c * c * (k - 1) / k;
      sum += term;
    }
    a = 2.0 / M_PI * (theta + s * sum);
  } else {
    double term = 1.0;
    double sum = 1.0;
    for (int32_t k = 2; k <= n - 2; k += 2) {
      term *= c * c * (k - 1) / k;
      sum += term;
    }
    a = s * sum;
  }
  double p = t > 0 ? 0.5 + a / 2.0 : 0.5 - a / 2.0;
  if (p < 0.0) p = 0.0;
  if (p > 1.0) p = 1.0;
  return p;
}

double qrxLogGamma(double x, int32_t& code) {
  code = 0;
  if (x <= 0.0) {
    code = 1;
    return 0.0;
  }
  if (x > 1.28e305) {
    code = 2;
    return 0.0;
  }
  // Near zero the gamma function behaves like 1 / x, so its logarithm is -log(x).
  if (x <= 1e-15) return -std::log(x);
  int sign = 0;
  // lgamma_r hands the sign back through its argument instead of a global variable; for the
  // positive x left here it is always plus.
  return lgamma_r(x, &sign);
}

double qrxLogBeta(double a, double b, int32_t& code) {
  code = 0;
  if (a <= 0.0 || b <= 0.0) {
    code = 1;
    return 0.0;
  }
  int32_t c1 = 0, c2 = 0, c3 = 0;
  const double v = qrxLogGamma(a, c1) + qrxLogGamma(b, c2) - qrxLogGamma(a + b, c3);
  if (c1 || c2 || c3) {
    code = 1;
    return 0.0;
  }
  return v;
}

double qrxBetaContinuedFraction(double a, double b, double x, double tolerance, int32_t& code) {
  code = 0;
  if (tolerance <= 0.0) tolerance = 1e-15;
  // Lentz's evaluation of the even and odd terms, renormalised each pair.
  const double tiny = 1e-300;
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  // A denominator near zero is replaced by a tiny number, here and in the loop, so that the
  // reciprocal stays finite.
  if (std::fabs(d) < tiny) d = tiny;
  d = 1.0 / d;
  double h = d;
  for (int32_t m = 1; m <= 1000; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
    d = 1.0 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    // Convergence is tested only after both halves of a pair. For a = b = 1 the first even term is
    // 0 and the first pair gives delta = 1, so the result is 1 / (1 - x).
    if (std::fabs(delta - 1.0) < tolerance) return h;
  }
  code = 1;
  return 0.0;
}

// lnBeta is both input and output: zero asks for the logarithm to be computed, and the stored
// value can serve further calls with the same a and b. It must be set back to zero when either
// changes. Where ln B really is 0, as for a = b = 1, it is just computed again.
double qrxIncompleteBeta(double a, double b, double x, double tolerance, double& lnBeta,
                         int32_t& code) {
  code = 0;
  if (a < 0.0 || b < 0.0) {
    code = 1;
    return -1.0;
  }
  if (b == 0.0) return 0.0;
  if (x < 0.0 || x > 1.0) {
    code = 4;
    return 0.0;
  }
  if (x == 0.0) return 0.0;
  if (x == 1.0) return 1.0;
  if (a == 0.0) return 1.0;
  if (lnBeta == 0.0) {
    int32_t c = 0;
    lnBeta = qrxLogBeta(a, b, c);
    if (c != 0) {
      code = 3;
      return 0.0;
    }
  }
  const double front = std::exp(a * std::log(x) + b * std::log1p(-x) - lnBeta);
  int32_t c = 0;
  // The fraction converges fast only for x below this bound; otherwise the identity I_x(a, b) = 1
  // - I_(1-x)(b, a) is used, with the same front factor. For a = b = 1 the bound is 0.5: x = 0.3
  // gives 0.21 / 0.7 = 0.3 directly, and x = 0.8 gives 1 - 0.16 / 0.8 = 0.8.
  if ((a + 1.0) / (a + b + 2.0) > x) {
    const double f = qrxBetaContinuedFraction(a, b, x, tolerance, c);
    if (c != 0) {
      code = 5;
      return 0.0;
    }
    return front * f / a;
  }
  const double f = qrxBetaContinuedFraction(b, a, 1.0 - x, tolerance, c);
  if (c != 0) {
    code = 5;
    return 0.0;
  }
  return 1.0 - front * f / b;
}

namespace {

// P(a, x), the regularised lower incomplete gamma function; code 2 when it
// did not converge.
double lowerGamma(double a, double x, int32_t& code) {
  int32_t c = 0;
  const double lg = qrxLogGamma(a, c);
  // The power series suits small x or x below a + 1, the continued fraction the rest. For a = 1
  // and x = 1 the terms 1, 1/2, 1/6 and so on add up to e - 1, and the factor exp(-1) makes that
  // 0.632.
  if (x <= 10.0 || x < a + 1.0) {
    double term = 1.0 / a;
    double sum = term;
    for (int32_t k = 1; k <= 1000; ++k) {
      term *= x / (a + k);
      sum += term;
      if (std::fabs(term) < 1e-16 * std::fabs(sum))
        return sum <= 0.0 ? (code = 4, 0.0) : sum * std::exp(-x + a * std::log(x) - lg);
    }
    code = 2;
    return 0.0;
  }
  // Q(a, x) by its continued fraction (Lentz).
  const double tiny = 1e-300;
  double b = x + 1.0 - a;
  double cc = 1.0 / tiny;
  double d = 1.0 / b;
  double h = d;
  for (int32_t i = 1; i <= 1000; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    cc = b + an / cc;
    if (std::fabs(cc) < tiny) cc = tiny;
    d = 1.0 / d;
    const double delta = d * cc;
    h *= delta;
    if (std::fabs(delta - 1.0) < 1e-16) return 1.0 - std::exp(-x + a * std::log(x) - lg) * h;
  }
  code = 2;
  return 0.0;
}

}  // namespace

double qrxChiSquareDistribution(double x, int32_t n, int32_t& code) {
  code = 0;
  if (x <= 1e-6 || n < 1) return 0.0;
  if (x > 1e6) return 1.0;
  if (n > 1000) {
    // Wilson-Hilferty approximation: the cube root of x / n is nearly normal with mean 1 - v and
    // variance v.
    const double v = 2.0 / (9.0 * n);
    return qrxNormalDistribution((std::cbrt(x / n) - (1.0 - v)) / std::sqrt(v));
  }
  if (x > 2000.0) return 1.0;
  const double p = lowerGamma(n / 2.0, x / 2.0, code);
  if (code != 0) return 0.0;
  // Small rounding excesses are tolerated here and then snapped to 0 or 1 below, so a returned
  // probability stays within 0 and 1. Anything further out gives code 8.
  if (p < -1e-8 || p > 1.005) {
    code = 8;
    return 0.0;
  }
  if (p <= 1e-9) return 0.0;
  if (p > 0.999999999) return 1.0;
  return p;
}

double qrxNormalQuantile(double p, int32_t& code) {
  code = 0;
  // Written as a negated range test so that a NaN is refused as well.
  if (!(p > 0.0 && p < 1.0)) {
    code = 65;
    return 0.0;
  }
  // Wichura's rational approximations (accurate to about 1e-16).
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.425) {
    const double r = 0.180625 - q * q;
    return q * (((((((r * 2509.0809287301226727 + 33430.575583588128105) * r +
                     67265.770927008700853) * r + 45921.953931549871457) * r +
                   13731.693765509461125) * r + 1971.5909503065514427) * r +
                 133.14166789178437745) * r + 3.387132872796366608) /
           (((((((r * 5226.495278852545925 + 28729.085735721942674) * r +
                 39307.89580009271061) * r + 21213.794301586595867) * r +
               5394.1960214247511077) * r + 687.1870074920579083) * r +
             42.313330701600911252) * r + 1.0);
  }
  // Works on the smaller tail and restores the sign at the end. For p = 0.975 the tail is 0.025, r
  // is about 1.92, and the branch for r up to 5 gives about 1.96.
  double r = q < 0 ? p : 1.0 - p;
  r = std::sqrt(-std::log(r));
  double v;
  if (r <= 5.0) {
    r -= 1.6;
    v = (((((((r * 7.7454501427834140764e-4 + 0.0227238449892691845833) * r +
              0.24178072517745061177) * r + 1.27045825245236838258) * r +
            3.64784832476320460504) * r + 5.7694972214606914055) * r +
          4.6303378461565452959) * r + 1.42343711074968357734) /
        (((((((r * 1.05075007164441684324e-9 + 5.475938084995344946e-4) * r +
              0.0151986665636164571966) * r + 0.14810397642748007459) * r +
            0.68976733498510000455) * r + 1.6763848301838038494) * r +
          2.05319162663775882187) * r + 1.0);
  } else {
    r -= 5.0;
    v = (((((((r * 2.01033439929228813265e-7 + 2.71155556874348757815e-5) * r +
              0.0012426609473880784386) * r + 0.026532189526576123093) * r +
            0.29656057182850489123) * r + 1.7848265399172913358) * r +
          5.4637849111641143699) * r + 6.6579046435011037772) /
        (((((((r * 2.04426310338993978564e-15 + 1.4215117583164458887e-7) * r +
              1.8463183175100546818e-5) * r + 7.868691311456132591e-4) * r +
            0.0148753612908506148525) * r + 0.13692988092273580531) * r +
          0.59983220655588793769) * r + 1.0);
  }
  return q < 0 ? -v : v;
}

double qrxTQuantile(double p, int32_t n, int32_t& code) {
  code = 0;
  if (!(p > 0.0 && p < 1.0)) {
    code = 65;
    return 0.0;
  }
  if (n <= 0) {
    code = 66;
    return 0.0;
  }
  if (p == 0.5) return 0.0;
  // Hill's algorithm on the two-sided probability.
  const double q = 2.0 * (p < 0.5 ? p : 1.0 - p);
  double t;
  // One and two degrees of freedom have closed forms. For p = 0.75, q is 0.5, which gives t = 1
  // for n = 1 and about 0.816 for n = 2.
  if (n == 1) {
    const double tangent = std::tan(M_PI_2 * q);
    if (tangent == 0.0 || !std::isfinite(tangent)) {
      code = 67;
      return 0.0;
    }
    t = 1.0 / tangent;
  } else if (n == 2) {
    t = std::sqrt(2.0 / (q * (2.0 - q)) - 2.0);
  } else {
    const double dn = n;
    const double a = 1.0 / (dn - 0.5);
    const double b = 48.0 / (a * a);
    double c = ((20700.0 * a / b - 98.0) * a - 16.0) * a + 96.36;
    const double d = ((94.5 / (b + c) - 3.0) / b + 1.0) * std::sqrt(a * M_PI_2) * dn;
    double x = d * q;
    double y = std::pow(x, 2.0 / dn);
    // Away from the far tail the value is expanded around the normal quantile. That x is negative,
    // but y is squared in the expm1 step, so t still comes out positive.
    if (y > 0.05 + a) {
      int32_t inner = 0;
      x = qrxNormalQuantile(0.5 * q, inner);
      if (inner != 0) {
        code = 67;
        return 0.0;
      }
      y = x * x;
      if (n < 5) c += 0.3 * (dn - 4.5) * (x + 0.6);
      c = (((0.05 * d * x - 5.0) * x - 7.0) * x - 2.0) * x + b + c;
      y = (((((0.4 * y + 6.3) * y + 36.0) * y + 94.5) / c - y - 3.0) / b + 1.0) * x;
      y = std::expm1(a * y * y);
    } else {
      y = ((1.0 / (((dn + 6.0) / (dn * y) - 0.089 * d - 0.822) * (dn + 2.0) * 3.0) +
            0.5 / (dn + 4.0)) * y - 1.0) * (dn + 1.0) / (dn + 2.0) + 1.0 / y;
    }
    t = std::sqrt(dn * y);
    // Hill's value is good to about 1e-5 for few degrees of freedom; two
    // Newton steps on the distribution function make it exact.
    int32_t c1 = 0, c2 = 0;
    const double lnDensity = qrxLogGamma((dn + 1.0) / 2.0, c1) - qrxLogGamma(dn / 2.0, c2) -
                             0.5 * std::log(dn * M_PI);
    // The steps aim at the upper-side probability because t is positive here. Above 124 degrees of
    // freedom they follow the normal approximation that qrxTDistribution uses there.
    const double upper = 1.0 - q / 2.0;
    for (int step = 0; step < 2 && c1 == 0 && c2 == 0; ++step) {
      const double density = std::exp(lnDensity - (dn + 1.0) / 2.0 * std::log1p(t * t / dn));
      // A density that underflowed to zero cannot be divided by, so the value reached so far is
      // kept.
      if (density <= 0.0) break;
      t -= (qrxTDistribution(t, n) - upper) / density;
    }
  }
  return p < 0.5 ? -t : t;
}
