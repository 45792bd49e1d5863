/*
 * Solves a symmetric linear system by Cholesky and, when a pivot is not positive, by LU on the
 * same matrix. Both work inside the caller's rows, so the entries are spent after a call. The
 * fallback is possible because the Cholesky pass writes only below the diagonal and keeps its own
 * diagonal aside. Failures are reported as messages and returned as a status, and the solution is
 * then left unwritten.
 */
#include "QRXRBFSolve.h"

#include <cmath>
#include <vector>

#include "QRXMsg.h"
#include "QRXRBFTexts.h"

using namespace qrxrbf;

namespace {

// The error is reported as such; the solve ends with -3.
short singular(int32_t message) {
  QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, message);
  return QRX_SEV_SEVERE;
}

}  // namespace

void qrxMirrorUpperTriangle(double** rows, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) rows[j][i] = rows[i][j];
  }
}

short qrxCholeskySolve(double** a, int32_t n, const double* rhs, double* x) {
  if (n <= 0) return 0;
  std::vector<double> d(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i; j < n; ++j) {
      double s = a[i][j];
      // Columns left of i already hold the factor, whose diagonal is in d. Rows {4, 2} and {2, 5}
      // give d[0] = 2, a[1][0] = 2 / 2 = 1 and d[1] = sqrt(5 - 1 * 1) = 2.
      for (int32_t k = 0; k < i; ++k) s -= a[i][k] * a[j][k];
      if (j == i) {
        // Not positive definite (or not a number): the LU solver decides.
        if (!(s > 0)) {
          qrxMirrorUpperTriangle(a, n);
          QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, kMsgNotPositiveDefinite);
          // qrxLUSolve overwrites its right-hand side, which is const here, so it gets a copy.
          std::vector<double> r(rhs, rhs + n);
          return qrxLUSolve(a, n, r.data(), x);
        }
        d[static_cast<size_t>(i)] = std::sqrt(s);
      } else {
        a[j][i] = s / d[static_cast<size_t>(i)];
      }
    }
  }
  std::vector<double> z(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    double s = rhs[i];
    for (int32_t k = 0; k < i; ++k) s -= a[i][k] * z[static_cast<size_t>(k)];
    z[static_cast<size_t>(i)] = s / d[static_cast<size_t>(i)];
  }
  // Back substitution uses the transposed factor, hence a[k][i]. With the rows above and rhs {8,
  // 12}, z is {4, 4} and x becomes {1, 2}.
  for (int32_t i = n - 1; i >= 0; --i) {
    double s = z[static_cast<size_t>(i)];
    for (int32_t k = i + 1; k < n; ++k) s -= a[k][i] * x[k];
    x[i] = s / d[static_cast<size_t>(i)];
  }
  return 0;
}

short qrxLUSolve(double** a, int32_t n, double* b, double* x) {
  if (n <= 0) return 0;
  std::vector<double> scale(static_cast<size_t>(n));
  std::vector<int32_t> pivots(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    double big = 0;
    for (int32_t j = 0; j < n; ++j) big = std::fabs(a[i][j]) > big ? std::fabs(a[i][j]) : big;
    if (big == 0) return singular(kMsgZeroRow);
    scale[static_cast<size_t>(i)] = 1.0 / big;
  }
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < j; ++i) {
      double s = a[i][j];
      for (int32_t k = 0; k < i; ++k) s -= a[i][k] * a[k][j];
      a[i][j] = s;
    }
    double big = -1;
    int32_t pivot = j;
    for (int32_t i = j; i < n; ++i) {
      double s = a[i][j];
      for (int32_t k = 0; k < j; ++k) s -= a[i][k] * a[k][j];
      a[i][j] = s;
      // The later row wins a tie.
      const double merit = scale[static_cast<size_t>(i)] * std::fabs(s);
      // Merit weighs a candidate against its row's largest entry: of rows {1, 100} and {1, 1} the
      // second wins, 1 against 0.01. A NaN merit fails the test and is not picked.
      if (merit >= big) {
        big = merit;
        pivot = i;
      }
    }
    if (pivot != j) {
      for (int32_t k = 0; k < n; ++k) std::swap(a[pivot][k], a[j][k]);
      std::swap(scale[static_cast<size_t>(pivot)], scale[static_cast<size_t>(j)]);
    }
    pivots[static_cast<size_t>(j)] = pivot;
    // Must precede the division below, and also catches a NaN pivot kept because no candidate
    // qualified.
    if (a[j][j] == 0 || !std::isfinite(a[j][j])) return singular(kMsgSingular);
    for (int32_t i = j + 1; i < n; ++i) a[i][j] /= a[j][j];
  }
  // Forward with the recorded exchanges, from the first non-zero entry.
  int32_t first = -1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t p = pivots[static_cast<size_t>(i)];
    // Exchange i is applied to b just before step i, in the order of the decomposition. The lower
    // factor has a unit diagonal, so this pass does not divide.
    double s = b[p];
    b[p] = b[i];
    if (first >= 0) {
      for (int32_t k = first; k < i; ++k) s -= a[i][k] * b[k];
    } else if (s != 0) {
      first = i;
    }
    b[i] = s;
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int32_t k = i + 1; k < n; ++k) s -= a[i][k] * b[k];
    b[i] = s / a[i][i];
  }
  for (int32_t i = 0; i < n; ++i) x[i] = b[i];
  return 0;
}
