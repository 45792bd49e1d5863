// LU decomposition, solution and inversion of the engine's matrices.
#include <cfloat>
#include <cmath>
#include <vector>

#include "QRXNumericRoutines.h"

// On success U stands on and above the diagonal and the multipliers of a unit lower triangle below
// it. A return of 1 can leave a partly overwritten, so it must not then go to qrxLUSolve.
int qrxLUDecompose(double** a, int32_t start, int32_t end, int32_t* pivots, double* scale) {
  for (int32_t i = start; i <= end; ++i) {
    double largest = 0.0;
    for (int32_t j = start; j <= end; ++j) largest = std::fmax(largest, std::fabs(a[i][j]));
    if (largest == 0.0) return 1;
    scale[i] = 1.0 / largest;
  }
  // A pivot this small against its row is rounding, not a value: the matrix
  // is singular (it is not replaced by a tiny number and inverted).
  const double tolerance = (end - start + 1) * DBL_EPSILON;
  for (int32_t j = start; j <= end; ++j) {
    for (int32_t i = start; i < j; ++i) {
      double sum = a[i][j];
      for (int32_t k = start; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    double best = -1.0;
    int32_t pivot = j;
    for (int32_t i = j; i <= end; ++i) {
      double sum = a[i][j];
      for (int32_t k = start; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      const double candidate = scale[i] * std::fabs(sum);
      // The later of equal candidates.
      if (candidate >= best) {
        best = candidate;
        pivot = i;
      }
    }
    if (pivot != j) {
      // The whole row is exchanged, so the multipliers already stored left of column j move with
      // it.
      for (int32_t k = start; k <= end; ++k) std::swap(a[pivot][k], a[j][k]);
      // Row j is finished and its scale is not read again; only the row moved down needs one.
      scale[pivot] = scale[j];
    }
    pivots[j] = pivot;
    // Tested before the division by the pivot. For three rows the bound is about 6.7e-16; best
    // stays -1 when every candidate is NaN, which also ends here.
    if (best <= tolerance) return 1;
    if (j != end) {
      const double d = 1.0 / a[j][j];
      for (int32_t i = j + 1; i <= end; ++i) a[i][j] *= d;
    }
  }
  return 0;
}

void qrxLUSolve(double* b, double** a, int32_t start, int32_t end, const int32_t* pivots) {
  // Marks the first nonzero entry of the right-hand side; sums over the zeros before it are
  // skipped, which shortens the work for unit vectors.
  int32_t first = start - 1;
  for (int32_t i = start; i <= end; ++i) {
    const int32_t p = pivots[i];
    double sum = b[p];
    // Replays the row exchanges in the order of the decomposition, one per step.
    b[p] = b[i];
    if (first >= start) {
      for (int32_t j = first; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0.0) {
      first = i;
    }
    b[i] = sum;
  }
  for (int32_t i = end; i >= start; --i) {
    double sum = b[i];
    for (int32_t j = i + 1; j <= end; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

int qrxInvertMatrix(double** a, int32_t start, int32_t end, double** result) {
  std::vector<int32_t> pivots;
  std::vector<double> scale;
  try {
    pivots.assign(static_cast<size_t>(end + 1), 0);
    scale.assign(static_cast<size_t>(end + 1), 0.0);
  } catch (...) {
    return 64;
  }
  for (int32_t i = start; i <= end; ++i)
    for (int32_t j = start; j <= end; ++j) result[i][j] = i == j ? 1.0 : 0.0;
  if (qrxLUDecompose(a, start, end, pivots.data(), scale.data()) != 0) return 1;
  // Row i of the identity serves as right-hand side and is overwritten by its solution.
  for (int32_t i = start; i <= end; ++i) qrxLUSolve(result[i], a, start, end, pivots.data());
  return 0;
}
