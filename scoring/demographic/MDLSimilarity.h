// The numeric similarity of demographic clustering: the Gauss similarity of
// two values, the similarity mass of an interval through a per-field lookup
// table, and the normal distribution approximations the tables rest on.
//
// A similarity table has QRX_DEM_TABLE_SIZE entries: 0 .. 700 the normal
// distribution at 0.005 steps scaled by the field's whole similarity mass,
// 701 that mass (u times K) and 702 the scale from value units to
// standard-normal units. The tables are plain arrays owned by the model.
//
// Thread safety: pure functions; a table is only read once built.
#ifndef MDL_SIMILARITY_H
#define MDL_SIMILARITY_H

#include <cstdint>

#include "qrxexport.h"

constexpr int32_t QRX_DEM_NORMAL_TABLE_SIZE = 701;
constexpr int32_t QRX_DEM_TABLE_SIZE = 703;
constexpr int32_t QRX_DEM_TABLE_MASS = 701;
constexpr int32_t QRX_DEM_TABLE_SCALE = 702;
// sqrt(pi / ln 2) to 11 digits.
constexpr double QRX_DEM_MASS_FACTOR = 2.12893403886;
// sqrt(2 ln 2) to 10 digits.
constexpr double QRX_DEM_NORMAL_SCALE = 1.1774100225;
// sqrt(ln 2) to 10 digits.
constexpr double QRX_DEM_GAUSS_SCALE = 0.8325546112;

// 2^-((a - b) / u)^2 through the 10-digit constant; exactly 0 once the
// exponent falls below -307.
QRX_EXPORT double qrxDemGaussSimilarity(double a, double b, double u);
// The lookup G of one standard-normal argument (inline: it runs for every
// bucket of every numeric field of every segment a record is scored with).
inline double qrxDemTableLookup(double z, const double* table) {
  if (z < -3.5) return 0.0;
  if (z > 3.5) return table[QRX_DEM_TABLE_MASS];
  if (z > 0.0) return table[static_cast<int32_t>(200.0 * z + 0.5)];
  // A NaN argument lands here too and must not index the table.
  if (!(z >= -3.5)) return 0.0;
  return table[QRX_DEM_TABLE_MASS] - table[static_cast<int32_t>(-200.0 * z + 0.5)];
}
// The similarity mass of [lower, upper] seen from x.
inline double qrxDemIntervalSimilarity(double x, double lower, double upper, const double* table) {
  const double scale = table[QRX_DEM_TABLE_SCALE];
  return qrxDemTableLookup((upper - x) * scale, table) - qrxDemTableLookup((lower - x) * scale, table);
}
// The four- and six-coefficient approximations of the standard normal
// distribution function.
QRX_EXPORT double qrxDemNormalCdf4(double x);
QRX_EXPORT double qrxDemNormalCdf6(double x);
// u K (Phi4((d - a) / u s) - Phi4((c - a) / u s)), s the normal scale.
QRX_EXPORT double qrxDemIntervalSimilarityDirect(double a, double u, double c, double d);
// Fills out[0 .. 700] with Phi6 at 0, 0.005, ... (a running sum, as the
// tables have always been made); answers the number of entries (701).
QRX_EXPORT int32_t qrxDemNormalTable(double* out);
// The field table of distance unit u from the normal table.
QRX_EXPORT void qrxDemFieldTable(const double* normal, double u, double* out);

#endif
