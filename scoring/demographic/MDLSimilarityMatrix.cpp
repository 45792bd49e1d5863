/*
 * Builds and maintains the value-similarity matrix of one field and compresses its rows for
 * scoring. It starts as an identity held only in defaults; single writes, growth, a Gauss fill or
 * row-and-column scaling then change it. These changes mark the compressed rows stale, so
 * prepareRows has to run after the last of them for forEachInRow to walk the compressed form;
 * until then it reads the matrix directly.
 */
#include "MDLSimilarityMatrix.h"

#include <cmath>
#include <memory>

#include "MDLSimilarity.h"
#include "MDLTexts.h"
#include "QRXField.h"
#include "QRXNumericField.h"

namespace {

// A null field or a negative count gives 0, so the base matrix is never asked for a negative size.
int32_t valueCount(const QRXField* field) {
  const int32_t n = field != nullptr ? field->getNbValues() : 0;
  return n < 0 ? 0 : n;
}

}  // namespace

MDLSimilarityMatrix::MDLSimilarityMatrix(const QRXField* field)
    : QRXDMatrix<double>(valueCount(field), valueCount(field)), mvField(field) {
  symmetric = 1;
  setDiagDefault(1.0);
  setOffDiagDefault(0.0);
}

MDLSimilarityMatrix::MDLSimilarityMatrix(const QRXDMatrix<double>& matrix, const QRXField* field)
    : QRXDMatrix<double>(matrix), mvField(field) {}

MDLSimilarityMatrix::MDLSimilarityMatrix(const MDLSimilarityMatrix& other)
    : QRXDMatrix<double>(other), mvField(other.mvField) {}

MDLSimilarityMatrix::~MDLSimilarityMatrix() {}

void MDLSimilarityMatrix::put(int32_t i, int32_t j, double value) {
  if (i < 0 || j < 0 || i >= nbRows || j >= nbCols) return;
  dropRows();
  setElement(i, j, value);
}

short MDLSimilarityMatrix::grow(int32_t m) {
  const int32_t old = nbRows;
  if (enlarge(m, m) != 0) return -2;
  dropRows();
  for (int32_t k = old; k < m; ++k) {
    if (getElement(k, k) != 1.0) setElement(k, k, 1.0);
  }
  return 0;
}

short MDLSimilarityMatrix::fillGauss(double unit) {
  const QRX_FieldType kind = mvField != nullptr ? mvField->getFieldType() : QRX_FT_UNKNOWN;
  if (kind != QRX_FT_CONTINUOUS && kind != QRX_FT_DISCRETE_NUMERIC && kind != QRX_FT_NUMERIC) {
    return qrxDemError(QRX_DEM_MSG_GAUSS_FIELD);
  }
  if (state != defaultsOnly) return qrxDemError(QRX_DEM_MSG_GAUSS_STORED);
  setDiagDefault(1.0);
  dropRows();
  std::unique_ptr<QRXArray<double>> values(mvField->getAllRealValues());
  const QRXNumericField* numeric = dynamic_cast<const QRXNumericField*>(mvField);
  const double cycle = numeric != nullptr ? numeric->getCycleLength() : 0.0;
  const int32_t n = values != nullptr && values->size() < nbRows ? values->size() : (values != nullptr ? nbRows : 0);
  for (int32_t i = 0; i < n; ++i) {
    const double vi = (*values)[i];
    for (int32_t j = 0; j < i; ++j) {
      double vj = (*values)[j];
      // On a cyclic field the shorter way round counts: with cycle 24, vi 23 and vj 1 the gap 22
      // exceeds 12, so vj becomes 25 and the distance 2.
      if (cycle > 0.0 && std::fabs(vi - vj) > cycle / 2.0) vj = vi > vj ? vj + cycle : vj - cycle;
      setElement(i, j, qrxDemGaussSimilarity(vi, vj, unit));
    }
  }
  return 0;
}

void MDLSimilarityMatrix::scaleRowAndColumn(int32_t n, double x) {
  if (n < 0 || n >= nbRows) return;
  dropRows();
  for (int32_t j = 0; j < nbCols; ++j) {
    const double m = getElement(n, j);
    // The write also sets the mirror, so one pass covers row and column, and their common element
    // takes x twice: with x 0.5 an element 0.8 becomes 0.4, a diagonal 1.0 becomes 0.25.
    if (m != 0.0) setElement(n, j, j == n ? m * x * x : m * x);
  }
}

QRXArray<int32_t>* MDLSimilarityMatrix::columnsDifferentFrom(int32_t r, double x) const {
  QRXArray<int32_t>* columns = new QRXArray<int32_t>(0, 2);
  if (r < 0 || r >= nbRows) return columns;
  for (int32_t j = 0; j < nbCols; ++j) {
    if (getElement(r, j) != x) columns->addAsLast(j);
  }
  return columns;
}

void MDLSimilarityMatrix::prepareRows() {
  mvRowStart.assign(static_cast<size_t>(nbRows) + 1, 0);
  mvColumns.clear();
  mvValues.clear();
  // With a zero off-diagonal default these states leave only (i, i) to differ from 0.0, so one
  // read a row replaces the scan of all columns.
  const bool diagonalOnly = offDiagDefault == 0.0 && (state == defaultsOnly || state == diagonal);
  for (int32_t i = 0; i < nbRows; ++i) {
    if (diagonalOnly) {
      const double m = i < nbCols ? getElement(i, i) : 0.0;
      if (m != 0.0) {
        mvColumns.push_back(i);
        mvValues.push_back(m);
      }
    } else {
      for (int32_t j = 0; j < nbCols; ++j) {
        const double m = getElement(i, j);
        if (m != 0.0) {
          mvColumns.push_back(j);
          mvValues.push_back(m);
        }
      }
    }
    // Row i ends where row i + 1 starts: rows keeping 2, 0 and 1 elements give the starts 0, 2, 2,
    // 3.
    mvRowStart[static_cast<size_t>(i) + 1] = static_cast<int32_t>(mvColumns.size());
  }
  mvRowsReady = 1;
}
