/*
 * Sizes the dense and symmetric matrices and the coefficient record; a resize drops the old values
 * and leaves zeros.
 */
#include "QRXStatContainers.h"

void QRXStatMatrix::resize(int32_t rows, int32_t columns) {
  // One non-positive size empties both, so the shape agrees with the empty storage.
  if (rows <= 0 || columns <= 0) rows = columns = 0;
  mvValues.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0.0);
  mvRows = rows;
  mvColumns = columns;
}

void QRXStatSymMatrix::resize(int32_t n) {
  if (n < 0) n = 0;
  mvRows.assign(static_cast<size_t>(n), std::vector<double>());
  // Row i starts at the diagonal: order 3 stores rows of 3, 2 and 1 values.
  for (int32_t i = 0; i < n; ++i) mvRows[static_cast<size_t>(i)].assign(static_cast<size_t>(n - i), 0.0);
  mvOrder = n;
}

QRXRegressionCoefficients::QRXRegressionCoefficients(int32_t columns)
    : coefficient(columns),
      standardError(columns),
      beta(columns),
      tValue(columns),
      significanceCopy(columns),
      fValue(columns),
      significance(columns) {}

void QRXRegressionCoefficients::reset() {
  for (int32_t i = 0; i < columns(); ++i) {
    coefficient[i] = standardError[i] = beta[i] = tValue[i] = fValue[i] = 0.0;
    significanceCopy[i] = significance[i] = 1.0;
  }
}
