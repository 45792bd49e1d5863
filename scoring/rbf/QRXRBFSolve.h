// Dense solvers of the RBF weight fit: the normal equations A w = r of the
// centers' Gram matrix, by Cholesky decomposition with an LU fallback.
//
// A matrix is given by its rows (rows[i][j], i and j from 0 to n - 1) and
// is overwritten; so is the right-hand side of qrxLUSolve. A singular
// system is reported and gives -3: it is never solved into NaN or infinite
// weights.
//
// Thread safety: none needed; messages go to the calling thread's instance.
#ifndef QRX_RBF_SOLVE_H
#define QRX_RBF_SOLVE_H

#include <cstdint>

#include "qrxexport.h"

// Copies every entry above the diagonal to its mirror position below it.
QRX_EXPORT void qrxMirrorUpperTriangle(double** rows, int32_t n);
// Solves with the upper triangle of the symmetric matrix, the lower one as
// work space. A pivot that is not positive restores the matrix, gives
// warning 3223 and hands the system to qrxLUSolve. 0, or its status.
QRX_EXPORT short qrxCholeskySolve(double** rows, int32_t n, const double* rhs, double* solution);
// Crout decomposition with scaled partial pivoting. 0, or -3 after 3224 (a
// row of zeros) or 3225 (a zero pivot).
QRX_EXPORT short qrxLUSolve(double** rows, int32_t n, double* rhs, double* solution);

#endif
