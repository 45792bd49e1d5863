/*
 * Computes the similarity of two numeric values and the similarity mass of an interval, either
 * directly or through tables. The normal table is built once from the six-coefficient
 * approximation, then scaled by each field's unit into the table the inline lookup reads.
 */
#include "MDLSimilarity.h"

#include <cmath>

double qrxDemGaussSimilarity(double a, double b, double u) {
  const double z = (a - b) / u * QRX_DEM_GAUSS_SCALE;
  const double e = -(z * z);
  // A NaN exponent (a zero unit between equal values) is no similarity.
  if (!(e >= -307.0)) return 0.0;
  return std::exp(e);
}

double qrxDemNormalCdf4(double x) {
  const double a = std::fabs(x);
  const double p = 1.0 + 0.196854 * a + 0.115194 * a * a + 0.000344 * a * a * a + 0.019527 * a * a * a * a;
  const double tail = 0.5 / std::pow(p, 4);
  return x >= 0.0 ? 1.0 - tail : tail;
}

// Unlike the four-coefficient version, this has no reflection for negative x, so it is meant for x
// >= 0, which is what the table builder passes.
double qrxDemNormalCdf6(double x) {
  const double p = 1.0 + 0.049867347 * x + 0.0211410061 * x * x + 0.0032776263 * x * x * x +
                   0.0000380036 * x * x * x * x + 0.0000488906 * x * x * x * x * x +
                   0.000005383 * x * x * x * x * x * x;
  return 1.0 - 0.5 / std::pow(p, 16);
}

double qrxDemIntervalSimilarityDirect(double a, double u, double c, double d) {
  return u * QRX_DEM_MASS_FACTOR *
         (qrxDemNormalCdf4((d - a) / u * QRX_DEM_NORMAL_SCALE) - qrxDemNormalCdf4((c - a) / u * QRX_DEM_NORMAL_SCALE));
}

int32_t qrxDemNormalTable(double* out) {
  int32_t j = 0;
  // The bound lies just above 3.5 so that rounding in the running sum cannot drop the last entry,
  // number 700.
  for (double x = 0.0; x < 3.501 && j < QRX_DEM_NORMAL_TABLE_SIZE; x += 0.005) out[j++] = qrxDemNormalCdf6(x);
  return j;
}

void qrxDemFieldTable(const double* normal, double u, double* out) {
  for (int32_t j = 0; j < QRX_DEM_NORMAL_TABLE_SIZE; ++j) out[j] = normal[j] * u * QRX_DEM_MASS_FACTOR;
  out[QRX_DEM_TABLE_MASS] = u * QRX_DEM_MASS_FACTOR;
  out[QRX_DEM_TABLE_SCALE] = QRX_DEM_NORMAL_SCALE / u;
}
