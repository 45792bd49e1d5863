// Free numeric routines of the statistics engine: the F distribution,
// comparisons within units of the last place, extremes, integer tests,
// integer powers and the allocation of the engine's arrays and matrices.
// None reports a message; failures are returned as codes or null.
//
// The engine marks a missing observation with QRX_STAT_MISSING, the largest
// finite double; the regression models' missing marker (QRX_MISSING_REAL)
// is another value and never stands for it.
//
// Thread safety: every routine works on its arguments only.
#ifndef QRX_NUMERIC_ROUTINES_H
#define QRX_NUMERIC_ROUTINES_H

#include <cfloat>
#include <cstdint>

#include "qrxexport.h"

constexpr double QRX_STAT_MISSING = DBL_MAX;

// P(F <= x) for m and n degrees of freedom (Dorrer's recurrences).
QRX_EXPORT double qrxFDistribution(double x, int32_t m, int32_t n);
// P(F >= x).
QRX_EXPORT double qrxFUpperTail(double x, int32_t m, int32_t n);
// x to the integer k by repeated squaring; 1 for k = 0.
QRX_EXPORT double qrxIntPower(double x, int32_t k);

// 1 when |a - b| <= u units of the last place of the larger magnitude.
QRX_EXPORT int qrxNearlyEqual(double a, double b, int32_t u);
QRX_EXPORT int qrxClearlyLess(double a, double b, int32_t u);
QRX_EXPORT int qrxClearlyGreater(double a, double b, int32_t u);
// Of values[0 .. count - 1]; for none the largest finite double (or its
// negative for the maximum).
QRX_EXPORT double qrxMinimum(const double* values, int32_t count);
QRX_EXPORT double qrxMaximum(const double* values, int32_t count);
// 1 when x has a fraction or lies beyond 32767 (2147483647) in magnitude.
QRX_EXPORT int qrxNotShortInteger(double x);
QRX_EXPORT int qrxNotLongInteger(double x);

// Zeroed storage, null when it cannot be had; released with qrxFree and
// qrxFreeMatrix (which tolerate what is missing).
QRX_EXPORT int32_t* qrxAllocInts(int32_t n);
QRX_EXPORT double* qrxAllocReals(int32_t n);
QRX_EXPORT double** qrxAllocMatrix(int32_t rows, int32_t columns);
QRX_EXPORT void qrxFreeMatrix(double** matrix, int32_t rows);
QRX_EXPORT void qrxFree(void* p);

#endif
