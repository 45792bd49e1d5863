// QRXDMatrix<T>: the matrix of the PMML "Matrix" element, for T = int32_t
// and double.
//
// Such matrices are mostly diagonal or mostly equal to two defaults (one for
// the diagonal of a square matrix, one for every other cell), so a matrix
// stores only what differs from them and picks its storage by the number of
// stored cells: nothing, a diagonal array, a sorted list of cells, both, or
// the full storage (the packed lower triangle when symmetric). Setting
// elements moves it between these forms; once the stored cells reach a third
// of the full storage it changes to the full storage for good. A symmetric
// matrix is square and stores only the lower triangle: (r, c) with r < c is
// the cell (c, r).
//
// The reader from the DOM (loadXML) and the writer through the XML output
// stream (saveXML) of the PMML Matrix element live here; the SAX reader is
// QRXDSAXMatrix. A matrix read from a document may allocate storage for at
// most QRX_DMATRIX_MAX_DOCUMENT_CELLS values, and neither of its dimensions
// may exceed that number; its nominal shape may be larger (a diagonal
// matrix over many fields stores only its diagonal). Every index read from
// a document is checked against the dimensions.
//
// Requires of the element operations: 0 <= row < rows and 0 <= col < cols;
// they do not test bounds. The reference that getElement returns is valid
// until the matrix is changed. Nothing is reported; out of memory throws and
// leaves the matrix as it was.
//
// Thread safety: one thread at a time; a matrix belongs to its owner.
#ifndef QRX_DMATRIX_H
#define QRX_DMATRIX_H

#include <cstdint>
#include <memory>
#include <type_traits>
#include <xercesc/util/XercesDefs.hpp>

#include "QRXArray.h"
#include "qrxexport.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

class QRXDOMDocument;
class QRXUXMLostream;

template <class T>
class QRXDSymmMatrix;

// Documents are outside input: what their matrices may make us allocate
// (values of storage), their dimensions and their arrays are bounded by
// this many values.
constexpr int64_t QRX_DMATRIX_MAX_DOCUMENT_CELLS = int64_t{1} << 24;

// 1 when a document may give a matrix of rows x cols.
inline int qrxDMatrixSizeAllowed(int64_t rows, int64_t cols) {
  return rows >= 0 && cols >= 0 && rows <= QRX_DMATRIX_MAX_DOCUMENT_CELLS &&
                 cols <= QRX_DMATRIX_MAX_DOCUMENT_CELLS
             ? 1
             : 0;
}

template <class T>
class QRXDMatrix {
 public:
  enum QRXMATTYPE : int32_t {
    defaultsOnly = 0,    // nothing stored
    diagonal = 1,        // the diagonal array
    diagonalSparse = 2,  // the diagonal array and off-diagonal cells
    sparse = 3,          // cells
    fullSymmetric = 4,   // the lower triangle, row by row
    full = 5             // every cell, row by row
  };

  // State 0, not symmetric, both defaults 0.
  QRXDMatrix(int32_t rows, int32_t cols);
  QRXDMatrix(const QRXDMatrix& other);
  QRXDMatrix& operator=(const QRXDMatrix& other);
  virtual ~QRXDMatrix();

  // Only while nothing is stored (state 0); ignored afterwards.
  void setDiagDefault(const T& value);
  void setOffDiagDefault(const T& value);

  void setElement(int32_t row, int32_t col, const T& value);
  const T& getElement(int32_t row, int32_t col) const {
    if (symmetric && row < col) {
      const int32_t r = row;
      row = col;
      col = r;
    }
    switch (state) {
      case diagonal:
        if (row == col) return data[row];
        break;
      case diagonalSparse:
        if (row == col) return data[row];
        [[fallthrough]];
      case sparse: {
        const int32_t i = findIndexSparse(row, col);
        if (i >= 0) return sparseCells[i].value;
        break;
      }
      case fullSymmetric:
      case full:
        return getElementBig(row, col);
      default:
        break;
    }
    return defaultAt(row, col);
  }
  // Every diagonal cell (i, i) becomes values[i], the array's default
  // element beyond its count.
  void setDiagonal(const QRXArray<T>& values);
  int isDiagonal() const { return state == diagonal ? 1 : 0; }
  // The matrix as its symmetric subclass; null when it is not one.
  const QRXDSymmMatrix<T>* castSymmetric() const;
  // Grows the matrix keeping every value at its position and the state.
  // 0, or -2 (nothing changed) for a smaller size or a non-square size of a
  // symmetric matrix.
  short enlarge(int32_t newRows, int32_t newCols);

  // Reads a PMML Matrix element. 0, or -2 when the node is not an element or
  // the content does not fit the matrix; what was set before stays.
  short loadXML(const QRXDOMDocument& document, const XERCES_CPP_NAMESPACE::DOMNode* matrixElement);
  // Writes the matrix as a PMML Matrix element in the form of its storage.
  void saveXML(QRXUXMLostream& out) const;

  // Storage beyond this many values is never allocated: the element
  // operation or enlarge that would need it changes nothing (enlarge answers
  // -2) and storageRefused() becomes 1 until the next limitStorage.
  void limitStorage(int64_t values) {
    storageLimit = values;
    storageWasRefused = 0;
  }
  int storageRefused() const { return storageWasRefused; }

  int32_t getNbRows() const { return nbRows; }
  int32_t getNbCols() const { return nbCols; }
  QRXMATTYPE getState() const { return state; }
  int isSymmetric() const { return symmetric; }
  const T& getDiagDefault() const { return diagDefault; }
  const T& getOffDiagDefault() const { return offDiagDefault; }

 protected:
  struct SparseCell {
    int32_t row;
    int32_t col;
    T value;
  };

  void copyFrom(const QRXDMatrix& source);
  short readMatCellXML(const QRXDOMDocument& document, const XERCES_CPP_NAMESPACE::DOMNode* cell);
  void writeMatCellXML(QRXUXMLostream& out, int32_t row, int32_t col, T value) const;
  void changeState(QRXMATTYPE target);
  // The number of stored cells (the diagonal array counting as rows cells)
  // that the sparse forms stay below.
  int64_t calcThreshold() const {
    return symmetric ? (int64_t{nbCols} + 1) * nbRows / 6 : int64_t{nbCols} * nbRows / 3;
  }
  QRXMATTYPE getBiggestState() const { return symmetric ? fullSymmetric : full; }
  // Requires: state 4 or 5, and row >= col in state 4.
  void setElementBig(int32_t row, int32_t col, const T& value) {
    data[bigIndex(state, nbCols, row, col)] = value;
  }
  const T& getElementBig(int32_t row, int32_t col) const {
    return data[bigIndex(state, nbCols, row, col)];
  }
  void setElementSparse(int32_t row, int32_t col, const T& value);
  void removeElementSparse(int32_t index);
  // The record of (row, col), or with col < 0 the first record of the row;
  // -1 when there is none.
  int32_t findIndexSparse(int32_t row, int32_t col) const {
    int32_t low = 0;
    int32_t high = nbSparse;
    const int32_t wantedCol = col < 0 ? INT32_MIN : col;
    while (low < high) {
      const int32_t mid = low + (high - low) / 2;
      const SparseCell& c = sparseCells[mid];
      if (c.row < row || (c.row == row && c.col < wantedCol)) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    if (low >= nbSparse || sparseCells[low].row != row) return -1;
    if (col >= 0 && sparseCells[low].col != col) return -1;
    return low;
  }
  void setElementDiagonal(int32_t index, const T& value) { data[index] = value; }
  const T& getElementDiagonal(int32_t index) const { return data[index]; }

  // The value of an unstored cell: diagDefault on the diagonal of a square
  // matrix, offDiagDefault everywhere else.
  const T& defaultAt(int32_t row, int32_t col) const {
    return row == col && nbRows == nbCols ? diagDefault : offDiagDefault;
  }
  static int64_t bigIndex(QRXMATTYPE kind, int32_t cols, int32_t row, int32_t col) {
    return kind == fullSymmetric ? int64_t{row} * (int64_t{row} + 1) / 2 + col
                                 : int64_t{row} * cols + col;
  }
  static int64_t bigSize(QRXMATTYPE kind, int32_t rows, int32_t cols) {
    return kind == fullSymmetric ? (int64_t{cols} + 1) * rows / 2 : int64_t{rows} * cols;
  }

  int32_t nbRows;
  int32_t nbCols;
  T diagDefault;
  T offDiagDefault;
  QRXMATTYPE state;
  int symmetric;
  // The diagonal array (rows values) in states 1 and 2, the full storage in
  // states 4 and 5, else null.
  std::unique_ptr<T[]> data;
  // Values the full storage has room for: growing by rows keeps the layout,
  // so a matrix read row by row is not copied at every row.
  int64_t dataCapacity;
  // States 2 and 3: sorted by row, then column; unused slots hold (-1, -1, 0).
  std::unique_ptr<SparseCell[]> sparseCells;
  int32_t nbSparse;
  int32_t sparseCapacity;
  // Belong to the object, not to its content: copies keep their own.
  int64_t storageLimit;
  int storageWasRefused;

 private:
  short loadContentXML(const QRXDOMDocument& document,
                       const XERCES_CPP_NAMESPACE::DOMNode* matrixElement);
  // False (and storageRefused set) when values more values would pass the
  // limit.
  bool mayAllocate(int64_t values);
  // Stores a cell that is not stored yet and is not its default: in the
  // sparse forms while stored (the cells held so far) + 1 stays below the
  // threshold, else in the full storage.
  void addCell(int32_t row, int32_t col, const T& value, int64_t stored);
  std::unique_ptr<T[]> newDiagonal(int32_t rows, int32_t cols) const;
  // The full storage of the kind with every cell at its default.
  std::unique_ptr<T[]> newFull(QRXMATTYPE kind, int64_t capacity) const;
  std::unique_ptr<SparseCell[]> newCells(int32_t capacity) const;
  void freeCells();
  void copyDiagonalInto(T* storage, QRXMATTYPE kind) const;
  void copyCellsInto(T* storage, QRXMATTYPE kind) const;
  // Room for needed values of full storage, the present ones kept in place.
  void reserveFull(int64_t needed);
  void writeDefaults(QRXUXMLostream& out) const;
};

// The symmetric matrix. Its own forms of the full-storage access and the
// threshold apply the symmetric rules without testing the flag.
template <class T>
class QRXDSymmMatrix : public QRXDMatrix<T> {
 public:
  // n x n in state 0; reals get the diagonal default 1.
  explicit QRXDSymmMatrix(int32_t n);

 protected:
  // Requires: state 4.
  void setElementBig(int32_t row, int32_t col, const T& value) {
    this->data[packedIndex(row, col)] = value;
  }
  const T& getElementBig(int32_t row, int32_t col) const {
    return this->data[packedIndex(row, col)];
  }
  int64_t calcThreshold() const { return (int64_t{this->nbCols} + 1) * this->nbRows / 6; }

 private:
  static int64_t packedIndex(int32_t row, int32_t col) {
    return row < col ? QRXDMatrix<T>::bigIndex(QRXDMatrix<T>::fullSymmetric, 0, col, row)
                     : QRXDMatrix<T>::bigIndex(QRXDMatrix<T>::fullSymmetric, 0, row, col);
  }
};

// The general matrix.
template <class T>
class QRXDNonSymmMatrix : public QRXDMatrix<T> {
 public:
  QRXDNonSymmMatrix(int32_t rows, int32_t cols) : QRXDMatrix<T>(rows, cols) {}

 protected:
  // Requires: state 5.
  void setElementBig(int32_t row, int32_t col, const T& value) {
    this->data[int64_t{row} * this->nbCols + col] = value;
  }
  const T& getElementBig(int32_t row, int32_t col) const {
    return this->data[int64_t{row} * this->nbCols + col];
  }
  int64_t calcThreshold() const { return int64_t{this->nbCols} * this->nbRows / 3; }
};

template <class T>
QRXDSymmMatrix<T>::QRXDSymmMatrix(int32_t n) : QRXDMatrix<T>(n, n) {
  this->symmetric = 1;
  if (std::is_floating_point<T>::value) this->diagDefault = T(1);
}

template <class T>
const QRXDSymmMatrix<T>* QRXDMatrix<T>::castSymmetric() const {
  return dynamic_cast<const QRXDSymmMatrix<T>*>(this);
}

extern template class QRX_EXPORT QRXDMatrix<int32_t>;
extern template class QRX_EXPORT QRXDMatrix<double>;
extern template class QRX_EXPORT QRXDSymmMatrix<int32_t>;
extern template class QRX_EXPORT QRXDSymmMatrix<double>;
extern template class QRX_EXPORT QRXDNonSymmMatrix<int32_t>;
extern template class QRX_EXPORT QRXDNonSymmMatrix<double>;

#endif
