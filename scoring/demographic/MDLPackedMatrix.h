// MDLPackedMatrix: a symmetric n x n matrix of doubles kept as its lower
// triangle row after row ((i, j), j <= i, at i (i + 1) / 2 + j), 0-based.
// The model keeps its segment-pair measures in two of them.
//
// Ownership: owns its storage; toMatrix hands out a new matrix the caller
// owns.
//
// Thread safety: one thread at a time.
#ifndef MDL_PACKED_MATRIX_H
#define MDL_PACKED_MATRIX_H

#include <cstdint>
#include <memory>

#include "QRXMatrix.h"
#include "qrxexport.h"

class QRX_EXPORT MDLPackedMatrix {
 public:
  // Storage for n (n + 1) / 2 elements, not filled (a negative n is 0).
  explicit MDLPackedMatrix(int32_t n);
  MDLPackedMatrix(const MDLPackedMatrix&) = delete;
  MDLPackedMatrix& operator=(const MDLPackedMatrix&) = delete;

  int32_t size() const { return mvSize; }
  // (i, j) or (j, i); 0.0 outside the matrix.
  double get(int32_t i, int32_t j) const;
  // -2 outside the matrix, else 0.
  short set(int32_t i, int32_t j, double value);
  // The elements (i, j), j <= i, of a kernel matrix within both sizes.
  void copyFrom(const QRXBaseMatrix<double>& matrix);
  // A new full symmetric 1-based matrix; null when it cannot be made.
  QRXMatrix<double>* toMatrix() const;
  int isIdentity() const;
  // Larger only: the old elements stay, the new ones are 0.
  void resize(int32_t m);

 private:
  static int64_t position(int32_t i, int32_t j) {
    if (i < j) {
      const int32_t t = i;
      i = j;
      j = t;
    }
    return int64_t{i} * (int64_t{i} + 1) / 2 + j;
  }

  std::unique_ptr<double[]> mvElements;
  int32_t mvSize;
};

#endif
