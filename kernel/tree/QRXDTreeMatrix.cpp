/*
 * Stores a matrix as one block of cells plus a table of row pointers into it, and does the
 * arithmetic on it. The constructors and the assignment get their storage from allocate, which
 * sets the members but does not free what they held before; the assignment therefore looks after
 * the old arrays itself. Copying builds a new matrix through the row pointers of the other one.
 */
#include "QRXDTreeMatrix.h"

#include <cstdio>
#include <memory>

// Both arrays or, when memory runs out, neither and the matrix unchanged.
void QRXDTreeMatrix::allocate(int32_t rows, int32_t columns) {
  rows = rows > 0 ? rows : 0;
  columns = columns > 0 ? columns : 0;
  const int64_t cells = static_cast<int64_t>(rows) * columns;
  // The cells wait in a unique_ptr until the row table exists: if the second new throws, they are
  // freed and no member has changed yet. A size of 0 still gets one element.
  std::unique_ptr<double[]> madeCells(new double[cells > 0 ? cells : 1]());
  mvRows = new double*[rows > 0 ? rows : 1]();
  mvCells = madeCells.release();
  mvRowCount = rows;
  mvColumnCount = columns;
  // With 3 columns, row 2 starts at cell 6; the offset is taken in 64 bits so that a large matrix
  // does not overflow it.
  for (int32_t r = 0; r < mvRowCount; ++r) mvRows[r] = mvCells + static_cast<int64_t>(r) * mvColumnCount;
}

QRXDTreeMatrix::QRXDTreeMatrix(int32_t rows, int32_t columns) { allocate(rows, columns); }

QRXDTreeMatrix::QRXDTreeMatrix(int32_t rows, int32_t columns, double** source) {
  allocate(rows, columns);
  for (int32_t r = 0; r < mvRowCount; ++r) {
    for (int32_t c = 0; c < mvColumnCount; ++c) mvRows[r][c] = source[r][c];
  }
}

QRXDTreeMatrix::QRXDTreeMatrix(int32_t n, const double* source) {
  allocate(1, n);
  for (int32_t c = 0; c < mvColumnCount; ++c) mvRows[0][c] = source[c];
}

QRXDTreeMatrix::QRXDTreeMatrix(const QRXDTreeMatrix& other)
    : QRXDTreeMatrix(other.mvRowCount, other.mvColumnCount, other.mvRows) {}

QRXDTreeMatrix& QRXDTreeMatrix::operator=(const QRXDTreeMatrix& other) {
  // Without this test a self-assignment would copy from the fresh zeroed cells and lose the
  // values.
  if (this == &other) return *this;
  // Kept aside and freed after allocate has succeeded, since a failed allocation must leave the
  // old contents usable.
  double** const oldRows = mvRows;
  double* const oldCells = mvCells;
  allocate(other.mvRowCount, other.mvColumnCount);
  delete[] oldRows;
  delete[] oldCells;
  for (int32_t r = 0; r < mvRowCount; ++r) {
    for (int32_t c = 0; c < mvColumnCount; ++c) mvRows[r][c] = other.mvRows[r][c];
  }
  return *this;
}

QRXDTreeMatrix::~QRXDTreeMatrix() {
  delete[] mvRows;
  delete[] mvCells;
}

QRXDTreeMatrix* QRXDTreeMatrix::Copy() const { return new QRXDTreeMatrix(*this); }

QRXDTreeMatrix* QRXDTreeMatrix::Multiply(const QRXDTreeMatrix& a, const QRXDTreeMatrix& b) {
  // A 2 x 3 matrix times a 3 x 4 one gives 2 x 4; k runs over the columns of a and the rows of b
  // at once.
  if (a.mvColumnCount != b.mvRowCount) {
    std::printf("Error: cols of multiplicand (%d) != rows of multiplier (%d)", a.mvColumnCount,
                b.mvRowCount);
    return nullptr;
  }
  QRXDTreeMatrix* product = new QRXDTreeMatrix(a.mvRowCount, b.mvColumnCount);
  for (int32_t r = 0; r < a.mvRowCount; ++r) {
    for (int32_t c = 0; c < b.mvColumnCount; ++c) {
      double s = 0.0;
      for (int32_t k = 0; k < a.mvColumnCount; ++k) s += a.mvRows[r][k] * b.mvRows[k][c];
      product->mvRows[r][c] = s;
    }
  }
  return product;
}

// v must hold at least columns() values.
double QRXDTreeMatrix::rowMultiply(const float* v, int32_t r) const {
  if (r < 0 || r >= mvRowCount) {
    std::printf("ERROR: in rowMultiply, row (%d) not in bounds (1,%d)\n", r, mvRowCount);
    return 0.0;
  }
  double s = 0.0;
  for (int32_t c = 0; c < mvColumnCount; ++c) s += v[c] * mvRows[r][c];
  return s;
}

int32_t QRXDTreeMatrix::rowSum(int32_t r) const {
  int32_t s = 0;
  // Cells 1.9 and 1.9 add up to 2, not 3, because the cut comes before the sum.
  for (int32_t c = 0; c < mvColumnCount; ++c) s += static_cast<int32_t>(mvRows[r][c]);
  return s;
}

int32_t QRXDTreeMatrix::columnSum(int32_t c) const {
  int32_t s = 0;
  for (int32_t r = 0; r < mvRowCount; ++r) s += static_cast<int32_t>(mvRows[r][c]);
  return s;
}

int32_t QRXDTreeMatrix::matrixSum() const {
  int32_t s = 0;
  for (int32_t r = 0; r < mvRowCount; ++r) s += rowSum(r);
  return s;
}

// The rows (5, 1) and (2, 7) give 1 + 2 = 3.
int32_t QRXDTreeMatrix::nonDiagonalSum() const {
  int32_t s = 0;
  for (int32_t r = 0; r < mvRowCount; ++r) {
    for (int32_t c = 0; c < mvColumnCount; ++c) {
      if (r != c) s += static_cast<int32_t>(mvRows[r][c]);
    }
  }
  return s;
}

void QRXDTreeMatrix::print(const char* title) const {
  std::printf("matrix %s size - %d rows, %d columns\n", title, mvRowCount, mvColumnCount);
  std::printf("    values:\n");
  for (int32_t r = 0; r < mvRowCount; ++r) {
    std::printf("        row %d ", r + 1);
    for (int32_t c = 0; c < mvColumnCount; ++c) std::printf(" %f", mvRows[r][c]);
    std::printf("\n");
  }
  std::fflush(stdout);
}
