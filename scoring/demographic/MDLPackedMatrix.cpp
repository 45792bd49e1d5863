/*
 * Stores a symmetric matrix as one triangle in a flat array, with a single index formula shared by
 * reading, writing, copying and growing. An element's place depends on its row and column but not
 * on the matrix size, which lets the matrix grow by appending. The checked accessors guard the
 * range, since the formula itself does not.
 */
#include "MDLPackedMatrix.h"

#include <new>

// Position (n, 0) is the first one past the last row and so the element count: 3 * 4 / 2 = 6 for n
// = 3.
MDLPackedMatrix::MDLPackedMatrix(int32_t n) : mvSize(n < 0 ? 0 : n) {
  // Zeroed, so that an element never set reads as 0.0 rather than garbage.
  mvElements.reset(new double[static_cast<size_t>(position(mvSize, 0))]());
}

double MDLPackedMatrix::get(int32_t i, int32_t j) const {
  // With size 3, (1, 3) would map to element 7 of an array that ends at 5.
  if (i < 0 || j < 0 || i >= mvSize || j >= mvSize) return 0.0;
  return mvElements[position(i, j)];
}

short MDLPackedMatrix::set(int32_t i, int32_t j, double value) {
  if (i < 0 || j < 0 || i >= mvSize || j >= mvSize) return -2;
  mvElements[position(i, j)] = value;
  return 0;
}

void MDLPackedMatrix::copyFrom(const QRXBaseMatrix<double>& matrix) {
  // The kernel matrix may be 0- or 1-based: its own rows and columns are
  // read through getValue with the same indexes as ours.
  for (int32_t i = 0; i < mvSize && i < matrix.getNbRows(); ++i) {
    for (int32_t j = 0; j <= i && j < matrix.getNbColumns(); ++j) mvElements[position(i, j)] = matrix.getValue(i, j);
  }
}

QRXMatrix<double>* MDLPackedMatrix::toMatrix() const {
  int32_t status = 0;
  std::unique_ptr<QRXMatrix<double>> m(new QRXMatrix<double>(status, mvSize, mvSize, 0.0, 1));
  // The unique_ptr frees the matrix on this way out.
  if (status != 0) return nullptr;
  for (int32_t i = 0; i < mvSize; ++i) {
    for (int32_t j = 0; j <= i; ++j) m->setValue(i + 1, j + 1, mvElements[position(i, j)]);
  }
  return m.release();
}

// Compares exactly, without tolerance; a matrix of size 0 counts as identity.
int MDLPackedMatrix::isIdentity() const {
  for (int32_t i = 0; i < mvSize; ++i) {
    for (int32_t j = 0; j <= i; ++j) {
      if (mvElements[position(i, j)] != (i == j ? 1.0 : 0.0)) return 0;
    }
  }
  return 1;
}

void MDLPackedMatrix::resize(int32_t m) {
  if (m <= mvSize) return;
  const int64_t oldCount = position(mvSize, 0);
  const int64_t newCount = position(m, 0);
  std::unique_ptr<double[]> grown(new double[static_cast<size_t>(newCount)]);
  // Old elements keep their positions: growing from 3 to 4 copies 6 and appends 4.
  for (int64_t k = 0; k < oldCount; ++k) grown[k] = mvElements[k];
  for (int64_t k = oldCount; k < newCount; ++k) grown[k] = 0.0;
  mvElements = std::move(grown);
  mvSize = m;
}
