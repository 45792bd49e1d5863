// QRXDTreeMatrix: a dense row-major matrix of doubles, used for the cost and
// confusion matrices of a tree. Indices count from 0; val does not check
// them, callers keep within rows() x columns().
//
// Ownership: the matrix owns its cells and row pointers; copies are deep.
// Copy and Multiply return new matrices that the caller owns.
//
// Thread safety: one thread at a time.
#ifndef QRX_DTREE_MATRIX_H
#define QRX_DTREE_MATRIX_H

#include <cstdint>

#include "qrxexport.h"

class QRX_EXPORT QRXDTreeMatrix {
 public:
  QRXDTreeMatrix(int32_t rows, int32_t columns);  // all cells 0.0
  QRXDTreeMatrix(int32_t rows, int32_t columns, double** source);
  QRXDTreeMatrix(int32_t n, const double* source);  // one row
  QRXDTreeMatrix(const QRXDTreeMatrix& other);
  QRXDTreeMatrix& operator=(const QRXDTreeMatrix& other);
  ~QRXDTreeMatrix();

  double& val(int32_t r, int32_t c) { return mvRows[r][c]; }
  double val(int32_t r, int32_t c) const { return mvRows[r][c]; }
  double* operator[](int32_t r) const { return mvRows[r]; }
  double** data(int32_t r) const { return mvRows + r; }
  int32_t rows() const { return mvRowCount; }
  int32_t columns() const { return mvColumnCount; }

  QRXDTreeMatrix* Copy() const;
  // a * b; null, with a line on standard output, when the sizes differ.
  static QRXDTreeMatrix* Multiply(const QRXDTreeMatrix& a, const QRXDTreeMatrix& b);
  // Sum over the columns c of v[c] * cell(r, c); 0 for a row outside.
  double rowMultiply(const float* v, int32_t r) const;
  // Sums of the cells, each cut to an integer first.
  int32_t rowSum(int32_t r) const;
  int32_t columnSum(int32_t c) const;
  int32_t matrixSum() const;
  int32_t nonDiagonalSum() const;
  // The matrix on standard output.
  void print(const char* title) const;

 private:
  void allocate(int32_t rows, int32_t columns);

  int32_t mvRowCount;
  int32_t mvColumnCount;
  double** mvRows;
  double* mvCells;
};

#endif
