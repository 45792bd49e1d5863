// Free numeric routines of the statistics engine: distribution functions
// and their inverses, special functions, LU decomposition and inversion,
// ranks, permutations and sorting, tie statistics, the analysis of variance
// of a complete factorial design, comparisons within units of the last
// place, and the allocation of the engine's arrays and matrices. None
// reports a message; failures are returned as codes (0 is success) or null.
// Ranges are 1-based and inclusive where a routine says so.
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
// P(Z <= x), P(T <= t) for n degrees of freedom, P(chi2 <= x) (code 2: the
// series did not converge, 8: the result left [0, 1]).
QRX_EXPORT double qrxNormalDistribution(double x);
QRX_EXPORT double qrxTDistribution(double t, int32_t n);
QRX_EXPORT double qrxChiSquareDistribution(double x, int32_t n, int32_t& code);
// The regularised incomplete beta function I_x(a, b); lnBeta caches
// ln B(a, b) (computed when it holds 0). Codes: 1 a or b negative (-1
// returned), 3 ln Gamma failed, 4 x outside [0, 1], 5 no convergence.
QRX_EXPORT double qrxIncompleteBeta(double a, double b, double x, double tolerance,
                                    double& lnBeta, int32_t& code);
// z with P(Z <= z) = p (code 65 for p outside (0, 1)); t with P(T <= t) = p
// (codes 65, 66 n <= 0, 67 the inner quantile failed).
QRX_EXPORT double qrxNormalQuantile(double p, int32_t& code);
QRX_EXPORT double qrxTQuantile(double p, int32_t n, int32_t& code);
QRX_EXPORT double qrxErfc(double x);
// ln Gamma(x): code 1 for x <= 0, 2 beyond 1.28e305 (0 returned).
QRX_EXPORT double qrxLogGamma(double x, int32_t& code);
QRX_EXPORT double qrxLogBeta(double a, double b, int32_t& code);
// The continued fraction of I_x(a, b) (without its prefactor); code 1 and 0
// after 1000 iterations without convergence.
QRX_EXPORT double qrxBetaContinuedFraction(double a, double b, double x, double tolerance,
                                           int32_t& code);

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

// --- matrices: rows a[start .. end], row pointers indexed directly ---------------
// Crout's LU decomposition in place with partial pivoting on implicitly
// scaled rows; 1 when the matrix is singular (a zero row, or a pivot that
// is zero within the rounding of its row), else 0.
QRX_EXPORT int qrxLUDecompose(double** a, int32_t start, int32_t end, int32_t* pivots,
                              double* scale);
QRX_EXPORT void qrxLUSolve(double* b, double** a, int32_t start, int32_t end,
                           const int32_t* pivots);
// result row i receives column i of the inverse; a is destroyed. 0, 1 for a
// singular matrix, 64 when the work arrays cannot be had.
QRX_EXPORT int qrxInvertMatrix(double** a, int32_t start, int32_t end, double** result);

// --- ranks, permutations, sorting (1-based inclusive ranges) -----------------------
// ranks[i] = the rank of values[i] counted from first (a stable order,
// descending when ascending is 0). Codes 1 last < 1, 2 first out of range,
// 3 first = last.
QRX_EXPORT int qrxRank(const double* values, int32_t first, int32_t last, int ascending,
                       int32_t* ranks);
// values[i] moves to permutation[i]. Codes 1, 2, 3 an entry outside the
// range, 4 no permutation.
QRX_EXPORT int qrxPermuteValues(double* values, int32_t first, int32_t last,
                                const int32_t* permutation);
QRX_EXPORT int qrxInvertPermutation(int32_t* permutation, int32_t first, int32_t last);
QRX_EXPORT int qrxCheckPermutation(int32_t* permutation, int32_t first, int32_t last);
QRX_EXPORT void qrxSortValues(double* values, int32_t start, int32_t end, int ascending);

// --- rank and frequency statistics (rows from 1) ----------------------------------
// Copies the rows without a missing value; 1 when some were dropped.
QRX_EXPORT int qrxCompleteRows(double* const* columns, int32_t rows, int32_t n, double** output,
                               int32_t& kept);
// Groups of values equal within 2 units of the last place: their first
// values and sizes from index 1; the number of groups, or -1 no memory.
QRX_EXPORT int32_t qrxDistinctValues(const double* column, int32_t rows, double* values,
                                     int32_t* counts);
// Sum of k (k - 1) over the tie groups; sizes (optional) from index 1 with
// their number at 0; -1 on failure (code 1 no memory).
QRX_EXPORT double qrxTieCorrection(const double* values, int32_t count, int32_t* ranks,
                                   int32_t* sizes, int32_t& code);
// Replaces values by their ranks, ties by their mean rank; the sum of
// t^3 - t over the tie groups, -1 on failure.
QRX_EXPORT double qrxMidRanks(double* values, int32_t count, int32_t* ranks, int32_t& code);
// A complete balanced factorial design of k factors (1 .. 7), one value a
// cell, the first factor's level varying fastest. Effects by bit set
// (1 "A", 2 "B", 3 "AB", ...), the total at 2^k; each array holds 2^k + 1
// entries. 0, 7219 without memory, -2 for another number of factors.
QRX_EXPORT int32_t qrxFactorialAnova(const double* cells, int32_t k, const int32_t* levels,
                                     char (*labels)[12], int32_t* degrees, double* sums,
                                     double& mean, double& correction);

// Zeroed storage, null when it cannot be had; released with qrxFree and
// qrxFreeMatrix (which tolerate what is missing).
QRX_EXPORT int32_t* qrxAllocInts(int32_t n);
QRX_EXPORT double* qrxAllocReals(int32_t n);
QRX_EXPORT double** qrxAllocMatrix(int32_t rows, int32_t columns);
QRX_EXPORT void qrxFreeMatrix(double** matrix, int32_t rows);
QRX_EXPORT void qrxFree(void* p);

#endif
