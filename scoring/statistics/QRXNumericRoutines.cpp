/*
 * Computes F probabilities, integer powers, comparisons in units of the last place, extremes and
 * integer tests, and hands out zeroed storage. The upper tail is derived from the distribution
 * function, and the ordered comparisons from the equality test. No state is kept between calls;
 * the caller owns what the allocators return and must release it.
 */
#include "QRXNumericRoutines.h"

#include <cmath>
#include <cstdlib>

double qrxFDistribution(double x, int32_t m, int32_t n) {
  if (x < 1e-7 || m < 1 || n < 1) return 0.0;
  if ((m > 24 && n > 24 && x > 10.0) || x > 640000.0 / n) return 1.0;
  // Each loop ends once its term is too small to change the sum.
  const double tiny = std::sqrt(DBL_MIN);
  // The recurrences start from 1 or 2 degrees of the same parity and climb in steps of two. For m
  // = 5 and n = 8 they start at 1 and 2; the first loop then raises n and the second m.
  const int32_t a = 2 * (m / 2) - m + 2;  // 1 for odd m, 2 for even
  int32_t b = 2 * (n / 2) - n + 2;
  const double w = x * m / n;
  double z = 1.0 / (1.0 + w);
  double p;
  double d;
  if (a == 1) {
    if (b == 1) {
      p = std::sqrt(w);
      const double y = 1.0 / M_PI;
      d = y * z / p;
      p = 2.0 * y * std::atan(p);
    } else {
      p = std::sqrt(w * z);
      d = 0.5 * p * z / w;
    }
  } else if (b == 1) {
    p = std::sqrt(z);
    d = 0.5 * z * p;
    p = 1.0 - p;
  } else {
    d = z * z;
    p = w * z;
  }
  double y = 2.0 * w / z;
  for (int32_t j = b + 2; j <= n; j += 2) {
    d = (1.0 + static_cast<double>(a) / (j - 2)) * d * z;
    p = a == 1 ? p + d * y / (j - 1) : (p + w) * z;
    if (d <= tiny) break;
  }
  y = w * z;
  z = 2.0 / z;
  b = n - 2;
  for (int32_t i = a + 2; i <= m; i += 2) {
    const int32_t j = i + b;
    d = y * d * j / (i - 2);
    p -= z * d / j;
    if (d <= tiny) break;
  }
  // Rounding in the sums can carry p slightly above 1.
  return p > 1.0 ? 1.0 : p;
}

double qrxFUpperTail(double x, int32_t m, int32_t n) {
  if (x < 1e-36) return 0.0;
  // 1 / F follows the F distribution with the degrees exchanged, so this tail is a lower tail
  // there.
  if (x < 1.0) return qrxFDistribution(1.0 / x, n, m);
  return 1.0 - qrxFDistribution(x, m, n);
}

double qrxIntPower(double x, int32_t k) {
  // Widened first, because the smallest 32-bit integer has no 32-bit negative. For k = 5 the loop
  // multiplies x by x^4.
  int64_t e = k < 0 ? -static_cast<int64_t>(k) : k;
  double result = 1.0;
  double base = x;
  while (e > 0) {
    if (e & 1) result *= base;
    base *= base;
    e >>= 1;
  }
  return k < 0 ? 1.0 / result : result;
}

int qrxNearlyEqual(double a, double b, int32_t u) {
  int e = 0;
  // frexp puts the larger magnitude below 2^e and at least at 2^(e - 1), so 2^(e - 53) is its last
  // place. At 1.0 that is 2^-52, and u = 2 admits a difference of 2^-51.
  std::frexp(std::fabs(a) > std::fabs(b) ? a : b, &e);
  return std::fabs(a - b) <= u * std::ldexp(1.0, e - 53) ? 1 : 0;
}

int qrxClearlyLess(double a, double b, int32_t u) {
  return a < b && !qrxNearlyEqual(a, b, u) ? 1 : 0;
}

int qrxClearlyGreater(double a, double b, int32_t u) {
  return a > b && !qrxNearlyEqual(a, b, u) ? 1 : 0;
}

double qrxMinimum(const double* values, int32_t count) {
  double v = DBL_MAX;
  for (int32_t i = 0; i < count; ++i)
    if (values[i] < v) v = values[i];
  return v;
}

double qrxMaximum(const double* values, int32_t count) {
  double v = -DBL_MAX;
  for (int32_t i = 0; i < count; ++i)
    if (values[i] > v) v = values[i];
  return v;
}

namespace {

// The fraction is taken by magnitude, so that -1.5 is no integer either.
int notInteger(double x, double limit) {
  const double a = std::fabs(x);
  return std::fabs(std::fmod(x, 1.0)) > a * std::ldexp(1.0, -52) || a > limit ? 1 : 0;
}

}  // namespace

int qrxNotShortInteger(double x) { return notInteger(x, 32767.0); }

int qrxNotLongInteger(double x) { return notInteger(x, 2147483647.0); }

int32_t* qrxAllocInts(int32_t n) {
  return n > 0 ? static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t)))
               : nullptr;
}

double* qrxAllocReals(int32_t n) {
  return n > 0 ? static_cast<double*>(std::calloc(static_cast<size_t>(n), sizeof(double)))
               : nullptr;
}

double** qrxAllocMatrix(int32_t rows, int32_t columns) {
  if (rows <= 0 || columns <= 0) return nullptr;
  double** m = static_cast<double**>(std::calloc(static_cast<size_t>(rows), sizeof(double*)));
  if (m == nullptr) return nullptr;
  for (int32_t i = 0; i < rows; ++i) {
    m[i] = qrxAllocReals(columns);
    if (m[i] == nullptr) {
      // The row pointers were zeroed, so rows not yet allocated are null and std::free ignores
      // them.
      qrxFreeMatrix(m, rows);
      return nullptr;
    }
  }
  return m;
}

// rows must be the count given at allocation: fewer would leak rows, more would read past the
// pointers.
void qrxFreeMatrix(double** matrix, int32_t rows) {
  if (matrix == nullptr) return;
  for (int32_t i = 0; i < rows; ++i) std::free(matrix[i]);
  std::free(matrix);
}

void qrxFree(void* p) { std::free(p); }
