// Containers of the statistics engine: vectors of reals and integers, a
// dense matrix, a symmetric matrix that stores its upper triangle, and the
// coefficient record of a regression (seven vectors over the design
// columns). Each owns its storage; a new one is filled with zeros.
//
// Indexes are not checked: Requires: 0 <= index < count.
// Thread safety: one thread at a time per object.
#ifndef QRX_STAT_CONTAINERS_H
#define QRX_STAT_CONTAINERS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qrxexport.h"

template <class T>
class QRXStatVectorOf {
 public:
  QRXStatVectorOf() {}
  explicit QRXStatVectorOf(int32_t n) { resize(n); }

  // n zeros; the old values are released.
  void resize(int32_t n) { mvValues.assign(n > 0 ? static_cast<size_t>(n) : 0, T()); }
  void clear() { mvValues.clear(); }
  int32_t count() const { return static_cast<int32_t>(mvValues.size()); }

  T& operator[](int32_t i) { return mvValues[static_cast<size_t>(i)]; }
  const T& operator[](int32_t i) const { return mvValues[static_cast<size_t>(i)]; }
  T* data() { return mvValues.data(); }
  const T* data() const { return mvValues.data(); }

 private:
  std::vector<T> mvValues;
};

typedef QRXStatVectorOf<double> QRXStatVector;
typedef QRXStatVectorOf<int32_t> QRXStatIntVector;

class QRX_EXPORT QRXStatMatrix {
 public:
  QRXStatMatrix() : mvRows(0), mvColumns(0) {}
  QRXStatMatrix(int32_t rows, int32_t columns) : mvRows(0), mvColumns(0) { resize(rows, columns); }

  void resize(int32_t rows, int32_t columns);
  void clear() { resize(0, 0); }
  int32_t rows() const { return mvRows; }
  int32_t columns() const { return mvColumns; }

  double& at(int32_t i, int32_t j) { return mvValues[index(i, j)]; }
  double at(int32_t i, int32_t j) const { return mvValues[index(i, j)]; }

 private:
  size_t index(int32_t i, int32_t j) const {
    return static_cast<size_t>(i) * static_cast<size_t>(mvColumns) + static_cast<size_t>(j);
  }

  int32_t mvRows;
  int32_t mvColumns;
  std::vector<double> mvValues;
};

class QRX_EXPORT QRXStatSymMatrix {
 public:
  QRXStatSymMatrix() : mvOrder(0) {}
  explicit QRXStatSymMatrix(int32_t n) : mvOrder(0) { resize(n); }

  void resize(int32_t n);
  void clear() { resize(0); }
  int32_t rows() const { return mvOrder; }
  int32_t columns() const { return mvOrder; }

  // Element (i, j) and (j, i): row min(i, j), position |i - j|.
  double& at(int32_t i, int32_t j) {
    return i <= j ? mvRows[static_cast<size_t>(i)][static_cast<size_t>(j - i)]
                  : mvRows[static_cast<size_t>(j)][static_cast<size_t>(i - j)];
  }
  double at(int32_t i, int32_t j) const { return const_cast<QRXStatSymMatrix*>(this)->at(i, j); }

 private:
  int32_t mvOrder;
  std::vector<std::vector<double>> mvRows;
};

// The coefficients of every design column; index 0 of the coefficient and
// standard-error vectors holds the regression constant.
class QRX_EXPORT QRXRegressionCoefficients {
 public:
  explicit QRXRegressionCoefficients(int32_t columns);

  // Every column: coefficient, standard error, beta, t and F 0, both
  // significances 1.
  void reset();
  int32_t columns() const { return coefficient.count(); }

  QRXStatVector coefficient;
  QRXStatVector standardError;
  QRXStatVector beta;
  QRXStatVector tValue;
  QRXStatVector significanceCopy;
  QRXStatVector fValue;
  QRXStatVector significance;
};

#endif
