// MDLSimilarityMatrix: the value-similarity matrix of one categorical or
// discretised field: a symmetric square matrix over the field's value
// indexes, element (v, j) the similarity of values v and j, 1.0 on the
// diagonal. Made as the identity in the defaults-only state, so that an
// untouched categorical field stores nothing.
//
// For scoring, prepareRows keeps every row's elements that differ from 0.0
// in compressed rows, which the similarity terms walk without a search; any
// change of the matrix through this class drops them again.
//
// Ownership: the field is the model's, not owned.
//
// Thread safety: one thread at a time; read-only once prepared.
#ifndef MDL_SIMILARITY_MATRIX_H
#define MDL_SIMILARITY_MATRIX_H

#include <cstdint>
#include <vector>

#include "QRXArray.h"
#include "QRXDMatrix.h"
#include "qrxexport.h"

class QRXField;

class QRX_EXPORT MDLSimilarityMatrix : public QRXDMatrix<double> {
 public:
  // The identity over the field's number of values (none: 0 x 0).
  explicit MDLSimilarityMatrix(const QRXField* field);
  // A copy of a kernel matrix for the field (made symmetric when square).
  MDLSimilarityMatrix(const QRXDMatrix<double>& matrix, const QRXField* field);
  MDLSimilarityMatrix(const MDLSimilarityMatrix& other);
  MDLSimilarityMatrix& operator=(const MDLSimilarityMatrix&) = delete;
  ~MDLSimilarityMatrix() override;

  const QRXField* getField() const { return mvField; }
  int32_t size() const { return nbRows; }

  // Element (i, j); 0.0 outside the matrix.
  double at(int32_t i, int32_t j) const {
    return i >= 0 && j >= 0 && i < nbRows && j < nbCols ? getElement(i, j) : 0.0;
  }
  // Stores (i, j) and its mirror; outside the matrix nothing.
  void put(int32_t i, int32_t j, double value);
  // Grows to m x m; the new diagonal is 1.0. -2 when smaller.
  short grow(int32_t m);

  // Fills the matrix of a numeric-kind field with the Gauss similarities of
  // its values; 2567 for another kind, 2568 when elements are stored.
  short fillGauss(double unit);
  // Row and column n times x, their common element x squared.
  void scaleRowAndColumn(int32_t n, double x);
  // A new array of the columns of row r whose element differs from x.
  QRXArray<int32_t>* columnsDifferentFrom(int32_t r, double x) const;

  // Keeps the non-zero elements of every row for forEachInRow.
  void prepareRows();
  // Calls fn(j, M(v, j)) for the columns j < limit whose element differs
  // from 0.0, in increasing order. Requires: 0 <= v < size().
  template <class Fn>
  void forEachInRow(int32_t v, int32_t limit, Fn fn) const {
    if (limit > nbCols) limit = nbCols;
    if (mvRowsReady) {
      for (int32_t k = mvRowStart[v]; k < mvRowStart[v + 1]; ++k) {
        if (mvColumns[k] >= limit) break;
        fn(mvColumns[k], mvValues[k]);
      }
      return;
    }
    if (state == defaultsOnly && offDiagDefault == 0.0) {
      if (v < limit && diagDefault != 0.0) fn(v, diagDefault);
      return;
    }
    for (int32_t j = 0; j < limit; ++j) {
      const double m = getElement(v, j);
      if (m != 0.0) fn(j, m);
    }
  }

 private:
  void dropRows() { mvRowsReady = 0; }

  const QRXField* mvField;
  int mvRowsReady = 0;
  std::vector<int32_t> mvRowStart;
  std::vector<int32_t> mvColumns;
  std::vector<double> mvValues;
};

#endif
