/*
 * Keeps the cells of a matrix in the form that suits how many of them are stored, and reads and
 * writes the PMML Matrix element. setElement hands a cell that needs new room to addCell, which
 * weighs the cell count against the threshold and lets changeState build the next form;
 * setDiagonal calls changeState itself. Within these operations a refused allocation leaves the
 * state as it was and sets a flag, so the state must be tested again before the new storage is
 * written. loadXML feeds document values through the same two operations under a tighter limit,
 * and saveXML chooses the element's layout from the current form.
 */
#include "QRXDMatrix.h"

#include <algorithm>
#include <utility>

#include "QRXDOMDocument.h"
#include "QRXDRow.h"
#include "QRXString.h"
#include "QRXUXMLostream.h"

using xercesc::DOMNode;
using xercesc::DOMNodeList;

namespace {

// A sparse matrix starts with room for this many cells at most and doubles
// from there: a large sparse matrix need not reserve for its size up front.
constexpr int32_t kMaxInitialSparseCapacity = 4096;

}  // namespace

// --- construction -------------------------------------------------------------

template <class T>
QRXDMatrix<T>::QRXDMatrix(int32_t rows, int32_t cols)
    : nbRows(rows),
      nbCols(cols),
      diagDefault(),
      offDiagDefault(),
      state(defaultsOnly),
      symmetric(0),
      dataCapacity(0),
      nbSparse(0),
      sparseCapacity(0),
      storageLimit(INT64_MAX),
      storageWasRefused(0) {}

// Delegating to the 0 x 0 constructor gives copyFrom a complete empty object to replace, and gives
// the copy its own unlimited storage limit and a clear refusal flag instead of the source's.
template <class T>
QRXDMatrix<T>::QRXDMatrix(const QRXDMatrix& other) : QRXDMatrix(0, 0) {
  copyFrom(other);
}

template <class T>
QRXDMatrix<T>& QRXDMatrix<T>::operator=(const QRXDMatrix& other) {
  copyFrom(other);
  return *this;
}

template <class T>
QRXDMatrix<T>::~QRXDMatrix() = default;

// Builds both new arrays in local pointers and then moves them in, so an exception from an
// allocation leaves this matrix untouched. The limit and the refusal flag are left alone.
template <class T>
void QRXDMatrix<T>::copyFrom(const QRXDMatrix& source) {
  if (&source == this) return;
  // Everything is allocated before anything changes.
  std::unique_ptr<T[]> newData;
  int64_t newCapacity = 0;
  std::unique_ptr<SparseCell[]> newSparse;
  switch (source.state) {
    case diagonal:
    case diagonalSparse:
      newCapacity = source.nbRows;
      break;
    case fullSymmetric:
    case full:
      // The size is computed from the shape and not taken from source.dataCapacity, so spare room
      // that reserveFull left in the source is not copied.
      newCapacity = bigSize(source.state, source.nbRows, source.nbCols);
      break;
    default:
      break;
  }
  if (source.state != defaultsOnly && source.state != sparse) {
    newData.reset(new T[static_cast<size_t>(newCapacity)]);
    std::copy(source.data.get(), source.data.get() + newCapacity, newData.get());
  }
  if (source.state == diagonalSparse || source.state == sparse) {
    newSparse.reset(new SparseCell[static_cast<size_t>(source.sparseCapacity)]);
    std::copy(source.sparseCells.get(), source.sparseCells.get() + source.sparseCapacity,
              newSparse.get());
  }
  nbRows = source.nbRows;
  nbCols = source.nbCols;
  diagDefault = source.diagDefault;
  offDiagDefault = source.offDiagDefault;
  symmetric = source.symmetric;
  data = std::move(newData);
  dataCapacity = newCapacity;
  sparseCells = std::move(newSparse);
  nbSparse = sparseCells ? source.nbSparse : 0;
  sparseCapacity = sparseCells ? source.sparseCapacity : 0;
  state = source.state;
}

// --- defaults and elements ------------------------------------------------------

template <class T>
void QRXDMatrix<T>::setDiagDefault(const T& value) {
  // Cells equal to the default are not recorded, so changing it once something is stored would
  // silently change the value of every unstored cell it covers.
  if (state == defaultsOnly) diagDefault = value;
}

template <class T>
void QRXDMatrix<T>::setOffDiagDefault(const T& value) {
  if (state == defaultsOnly) offDiagDefault = value;
}

template <class T>
void QRXDMatrix<T>::setElement(int32_t row, int32_t col, const T& value) {
  // The lower triangle is the only one stored, so the swap must come before the default, the
  // search and the packed index are worked out from row and col.
  if (symmetric && row < col) std::swap(row, col);
  // value may refer into the storage that a change of state replaces.
  const T v = value;
  const T def = defaultAt(row, col);
  switch (state) {
    case defaultsOnly:
      if (!(v == def)) addCell(row, col, v, 0);
      return;
    case diagonal:
      if (row == col) {
        data[row] = v;
      } else if (!(v == offDiagDefault)) {
        // The diagonal array counts as nbRows stored cells even where its entries equal the
        // default, because that is the room it takes.
        addCell(row, col, v, nbRows);
      }
      return;
    case diagonalSparse:
      if (row == col) {
        data[row] = v;
        return;
      }
      [[fallthrough]];
    case sparse: {
      // A cell already recorded is overwritten, or removed when it returns to its default; one not
      // recorded is added only when it differs. The list thus gains no record that merely repeats
      // a default.
      const int32_t i = findIndexSparse(row, col);
      if (i < 0) {
        if (!(v == def))
          addCell(row, col, v, int64_t{nbSparse} + (state == diagonalSparse ? nbRows : 0));
        return;
      }
      if (!(v == def)) {
        sparseCells[i].value = v;
        return;
      }
      removeElementSparse(i);
      // Without its last cell the matrix falls back to the form that needs no list. From
      // defaultsOnly the defaults can be set again.
      if (nbSparse == 0) changeState(state == diagonalSparse ? diagonal : defaultsOnly);
      return;
    }
    case fullSymmetric:
    case full:
      setElementBig(row, col, v);
      return;
  }
}

// Takes the total the new storage will hold, not the increase. The flag is only raised here and
// stays up until limitStorage clears it, so one check after many operations is enough.
template <class T>
bool QRXDMatrix<T>::mayAllocate(int64_t values) {
  if (values <= storageLimit) return true;
  storageWasRefused = 1;
  return false;
}

// Chooses the form before storing. In a general 3 x 3 matrix the threshold is 9 / 3 = 3: a first
// cell on the diagonal gives 0 + 1 < 3 and creates the diagonal array, then a first cell off it
// arrives with stored = 3, and 3 + 1 >= 3 moves the matrix to the full storage. A 2 x 2 matrix has
// threshold 1 and goes there with its first stored cell.
template <class T>
void QRXDMatrix<T>::addCell(int32_t row, int32_t col, const T& value, int64_t stored) {
  if (stored + 1 >= calcThreshold()) {
    changeState(getBiggestState());
    // A refused change leaves the old form, where the index of the full storage would be wrong or
    // the array null. The value is then dropped and only the flag tells of it.
    if (state == getBiggestState()) setElementBig(row, col, value);
  } else if (state == defaultsOnly && row == col) {
    changeState(diagonal);
    if (state == diagonal) data[row] = value;
  } else {
    // At most one of these two changes applies, as the first leads to sparse and the second starts
    // from diagonal. The test after them skips the store when the change was refused.
    if (state == defaultsOnly) changeState(sparse);
    if (state == diagonal) changeState(diagonalSparse);
    if (state == sparse || state == diagonalSparse) setElementSparse(row, col, value);
  }
}

template <class T>
void QRXDMatrix<T>::setDiagonal(const QRXArray<T>& values) {
  if (state == defaultsOnly) changeState(diagonal);
  if (state == sparse) {
    // Records on the diagonal are counted both in nbSparse and in nbRows, so this estimate can
    // only be too high and may choose the full storage a little early.
    changeState(int64_t{nbSparse} + nbRows < calcThreshold() ? diagonalSparse : getBiggestState());
  }
  if (state == diagonal || state == diagonalSparse) {
    for (int32_t i = 0; i < nbRows; ++i) data[i] = values[i];
    return;
  }
  if (state != fullSymmetric && state != full) return;  // refused by the limit
  // The diagonal of a matrix with more rows than columns ends at the last column.
  const int32_t n = std::min(nbRows, nbCols);
  for (int32_t i = 0; i < n; ++i) setElementBig(i, i, values[i]);
}

// --- storage --------------------------------------------------------------------

template <class T>
std::unique_ptr<T[]> QRXDMatrix<T>::newDiagonal(int32_t rows, int32_t cols) const {
  // The size is passed in because enlarge needs the array for the shape it is about to take, while
  // nbRows and nbCols still hold the old one.
  std::unique_ptr<T[]> d(new T[static_cast<size_t>(rows)]);
  // A non-square matrix has no diagonal default: its unstored cells all read
  // offDiagDefault, and so do the entries of its diagonal array.
  const T& fill = rows == cols ? diagDefault : offDiagDefault;
  std::fill(d.get(), d.get() + rows, fill);
  return d;
}

// Fills every cell with its default, so that afterwards only the stored values have to be copied
// over it.
template <class T>
std::unique_ptr<T[]> QRXDMatrix<T>::newFull(QRXMATTYPE kind, int64_t capacity) const {
  std::unique_ptr<T[]> d(new T[static_cast<size_t>(capacity)]());
  for (int32_t r = 0; r < nbRows; ++r) {
    const int32_t n = kind == fullSymmetric ? r + 1 : nbCols;
    // In the packed triangle row r begins after 1 + 2 + ... + r cells, so row 3 starts at 3 * 4 /
    // 2 = 6; in a full matrix of 5 columns it starts at 15.
    T* rowStart = d.get() + bigIndex(kind, nbCols, r, 0);
    for (int32_t c = 0; c < n; ++c) rowStart[c] = defaultAt(r, c);
  }
  return d;
}

template <class T>
typename std::unique_ptr<typename QRXDMatrix<T>::SparseCell[]> QRXDMatrix<T>::newCells(
    int32_t capacity) const {
  std::unique_ptr<SparseCell[]> cells(new SparseCell[static_cast<size_t>(capacity)]);
  std::fill(cells.get(), cells.get() + capacity, SparseCell{-1, -1, T()});
  return cells;
}

template <class T>
void QRXDMatrix<T>::copyDiagonalInto(T* storage, QRXMATTYPE kind) const {
  // The diagonal array has one entry per row, but rows past the last column have no diagonal cell.
  // In a 5 x 2 matrix entry 2 would land at 2 * 2 + 2 = 6, which is cell (3, 0), and entry 4 at
  // 12, beyond the 10 cells.
  const int32_t n = std::min(nbRows, nbCols);
  for (int32_t i = 0; i < n; ++i) storage[bigIndex(kind, nbCols, i, i)] = data[i];
}

// Relies on setElement having swapped the indices of a symmetric matrix: the packed index is right
// only for row >= col.
template <class T>
void QRXDMatrix<T>::copyCellsInto(T* storage, QRXMATTYPE kind) const {
  for (int32_t k = 0; k < nbSparse; ++k) {
    const SparseCell& c = sparseCells[k];
    storage[bigIndex(kind, nbCols, c.row, c.col)] = c.value;
  }
}

template <class T>
void QRXDMatrix<T>::freeCells() {
  sparseCells.reset();
  nbSparse = 0;
  sparseCapacity = 0;
}

// Carries the stored values into the target form. The state is assigned last, so a refusal or an
// exception while allocating leaves the matrix in its old form; callers learn of a refusal by
// looking at state.
template <class T>
void QRXDMatrix<T>::changeState(QRXMATTYPE target) {
  // The full storage is never left.
  if (state == fullSymmetric || state == full) return;
  if (target == fullSymmetric || target == full) {
    const int64_t capacity = bigSize(target, nbRows, nbCols);
    if (!mayAllocate(capacity)) return;
    std::unique_ptr<T[]> storage = newFull(target, capacity);
    // Both copies read the old arrays, so they must run before data is replaced and the cells are
    // freed. They also overwrite the defaults that newFull has put in.
    if (state == diagonal || state == diagonalSparse) copyDiagonalInto(storage.get(), target);
    if (state == diagonalSparse || state == sparse) copyCellsInto(storage.get(), target);
    data = std::move(storage);
    dataCapacity = capacity;
    freeCells();
  } else if (state == defaultsOnly && target == diagonal) {
    if (!mayAllocate(nbRows)) return;
    data = newDiagonal(nbRows, nbCols);
  } else if ((state == defaultsOnly && target == sparse) ||
             (state == diagonal && target == diagonalSparse)) {
    const int64_t diag = state == diagonal ? nbRows : 0;
    // Starts with the mean of the two dimensions, cut to the fixed maximum and to what the limit
    // leaves, but at least 1. A 10 x 10 matrix gets 10 cells and a 10000 x 10000 one 4096. With a
    // limit of 3 and a diagonal of 3 the result is 1, and mayAllocate then refuses the total of 4.
    const int32_t capacity = static_cast<int32_t>(std::max<int64_t>(
        1, std::min<int64_t>({(int64_t{nbRows} + nbCols) / 2, kMaxInitialSparseCapacity,
                              storageLimit - diag})));
    if (!mayAllocate(diag + capacity)) return;
    sparseCells = newCells(capacity);
    sparseCapacity = capacity;
    nbSparse = 0;
  } else if ((state == diagonalSparse && target == diagonal) ||
             (state == sparse && target == defaultsOnly)) {
    // Drops the list without looking at it, so the caller must have removed the last cell first;
    // setElement asks for these changes only at nbSparse == 0.
    freeCells();
  } else if (state == sparse && target == diagonalSparse) {
    if (!mayAllocate(int64_t{nbRows} + sparseCapacity)) return;
    // The records on the diagonal move into the diagonal array.
    std::unique_ptr<T[]> diag = newDiagonal(nbRows, nbCols);
    // Compacts the list in place. The kept records stay in their order, so the list is still
    // sorted for findIndexSparse.
    int32_t kept = 0;
    for (int32_t k = 0; k < nbSparse; ++k) {
      const SparseCell c = sparseCells[k];
      if (c.row == c.col) {
        diag[c.row] = c.value;
      } else {
        sparseCells[kept++] = c;
      }
    }
    std::fill(sparseCells.get() + kept, sparseCells.get() + nbSparse, SparseCell{-1, -1, T()});
    nbSparse = kept;
    data = std::move(diag);
  } else {
    // Other pairs, such as a change to the present state, do nothing.
    return;
  }
  state = target;
}

// Inserts a record at its sorted place. The position must not be in the list yet, since a second
// record for it would be added and not merged; setElement has searched for it before.
template <class T>
void QRXDMatrix<T>::setElementSparse(int32_t row, int32_t col, const T& value) {
  if (nbSparse == sparseCapacity) {
    const int64_t diag = state == diagonalSparse ? nbRows : 0;
    // Doubles the room, but takes only what the limit leaves when that is less. From 4096 cells
    // under a limit of 5000 without a diagonal the new capacity is 5000, not 8192. Once those are
    // full the result is 5001, which mayAllocate refuses.
    const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(
        {int64_t{INT32_MAX}, std::max<int64_t>(1, int64_t{sparseCapacity} * 2),
         std::max<int64_t>(int64_t{sparseCapacity} + 1, storageLimit - diag)}));
    if (!mayAllocate(diag + capacity)) return;
    std::unique_ptr<SparseCell[]> cells = newCells(capacity);
    std::copy(sparseCells.get(), sparseCells.get() + nbSparse, cells.get());
    sparseCells = std::move(cells);
    sparseCapacity = capacity;
  }
  // These pointers are taken after the possible reallocation, which replaces the array.
  SparseCell* begin = sparseCells.get();
  SparseCell* end = begin + nbSparse;
  const SparseCell cell{row, col, value};
  // Rows are mostly set in order: the new cell then goes last.
  SparseCell* at = end;
  // The binary search is needed only when the last record lies behind the new position.
  if (nbSparse > 0 && (end[-1].row > row || (end[-1].row == row && end[-1].col > col))) {
    at = std::upper_bound(begin, end, cell, [](const SparseCell& a, const SparseCell& b) {
      return a.row < b.row || (a.row == b.row && a.col < b.col);
    });
  }
  // Shifts the tail by one slot, working from the back so that no record is overwritten before it
  // has moved. The slot at end exists because the list was grown above when full.
  std::move_backward(at, end, end + 1);
  *at = cell;
  ++nbSparse;
}

// Closes the gap by shifting the later records down, which keeps the order, and resets the slot
// set free at the end. The capacity stays for later cells.
template <class T>
void QRXDMatrix<T>::removeElementSparse(int32_t index) {
  std::move(sparseCells.get() + index + 1, sparseCells.get() + nbSparse, sparseCells.get() + index);
  sparseCells[nbSparse - 1] = SparseCell{-1, -1, T()};
  --nbSparse;
}

// Must run while nbRows and nbCols still hold the old size, as they tell how many values to copy.
// Doubling keeps the copying low when a matrix grows by one row at a time.
template <class T>
void QRXDMatrix<T>::reserveFull(int64_t needed) {
  if (dataCapacity >= needed) return;
  const int64_t capacity = std::max(needed, dataCapacity * 2);
  std::unique_ptr<T[]> storage(new T[static_cast<size_t>(capacity)]());
  std::copy(data.get(), data.get() + bigSize(state, nbRows, nbCols), storage.get());
  data = std::move(storage);
  dataCapacity = capacity;
}

// Keeps the storage form and only makes it larger; the threshold is not looked at again here. The
// new dimensions are stored at the very end because the copying steps need the old ones.
template <class T>
short QRXDMatrix<T>::enlarge(int32_t newRows, int32_t newCols) {
  if (newRows < nbRows || newCols < nbCols || (symmetric && newRows != newCols)) return -2;
  if (newRows == nbRows && newCols == nbCols) return 0;
  const int64_t needed = state == diagonal || state == diagonalSparse ? int64_t{newRows}
                         : state == fullSymmetric || state == full
                             ? bigSize(state, newRows, newCols)
                             : 0;
  // The list is not reallocated, but it counts towards the total beside the longer diagonal array.
  if (!mayAllocate(needed + (state == diagonalSparse ? sparseCapacity : 0))) return -2;
  // New cells take their defaults in the enlarged matrix.
  const bool square = newRows == newCols;
  // defaultAt cannot serve here, as it still sees the old shape: when a full 2 x 3 matrix becomes
  // 3 x 3, the new cell (2, 2) must take diagDefault.
  const auto fillRow = [&](T* rowStart, int32_t r, int32_t fromCol, int32_t toCol) {
    for (int32_t c = fromCol; c < toCol; ++c)
      rowStart[c] = square && r == c ? diagDefault : offDiagDefault;
  };
  switch (state) {
    case diagonal:
    case diagonalSparse: {
      std::unique_ptr<T[]> d = newDiagonal(newRows, newCols);
      std::copy(data.get(), data.get() + nbRows, d.get());
      data = std::move(d);
      break;
    }
    case fullSymmetric:
      // Rows of the lower triangle stay where they are when rows are added.
      reserveFull(bigSize(fullSymmetric, newRows, newCols));
      for (int32_t r = nbRows; r < newRows; ++r)
        fillRow(data.get() + bigIndex(fullSymmetric, newCols, r, 0), r, 0, r + 1);
      break;
    case full:
      // With the same number of columns each old row keeps its offset, so rows are simply
      // appended. Otherwise each row moves: from 3 to 4 columns, row 1 moves from index 3 to index
      // 4.
      if (newCols == nbCols) {
        reserveFull(int64_t{newRows} * newCols);
      } else {
        const int64_t size = int64_t{newRows} * newCols;
        std::unique_ptr<T[]> storage(new T[static_cast<size_t>(size)]);
        for (int32_t r = 0; r < nbRows; ++r) {
          T* rowStart = storage.get() + int64_t{r} * newCols;
          std::copy(data.get() + int64_t{r} * nbCols, data.get() + int64_t{r} * nbCols + nbCols,
                    rowStart);
          fillRow(rowStart, r, nbCols, newCols);
        }
        data = std::move(storage);
        dataCapacity = size;
      }
      for (int32_t r = nbRows; r < newRows; ++r)
        fillRow(data.get() + int64_t{r} * newCols, r, 0, newCols);
      break;
    default:
      // Nothing stored depends on the size.
      break;
  }
  nbRows = newRows;
  nbCols = newCols;
  return 0;
}

// --- the PMML Matrix element ----------------------------------------------------

template <class T>
short QRXDMatrix<T>::loadXML(const QRXDOMDocument& document, const DOMNode* matrixElement) {
  // The stricter of the owner's limit and the document bound holds during reading, and the owner's
  // limit is put back afterwards.
  const int64_t limit = storageLimit;
  limitStorage(std::min(limit, QRX_DMATRIX_MAX_DOCUMENT_CELLS));
  short status = loadContentXML(document, matrixElement);
  // setElement and setDiagonal return nothing, so a value dropped for lack of storage shows only
  // in this flag. It must be read before the next limitStorage clears it.
  if (storageWasRefused) status = -2;
  limitStorage(limit);
  return status;
}

template <class T>
short QRXDMatrix<T>::loadContentXML(const QRXDOMDocument& document, const DOMNode* matrixElement) {
  if (QRXDOMDocument::castElement(matrixElement) == nullptr) return -2;
  QRXString kind("any");
  document.getAttributeValue(matrixElement, QRXString("kind"), kind);
  const int symmetricKind = kind == "symmetric" ? 1 : 0;
  // A dimension the element does not give keeps its present value.
  int32_t rows = nbRows;
  int32_t cols = nbCols;
  int32_t size = 0;
  if (document.getAttributeValue(matrixElement, QRXString("nbRows"), size) == 0) rows = size;
  if (document.getAttributeValue(matrixElement, QRXString("nbCols"), size) == 0) cols = size;
  // The sizes come from the document: a symmetric matrix must be square and
  // no matrix may exceed the document bound.
  if (!qrxDMatrixSizeAllowed(rows, cols) || ((symmetric || symmetricKind) && rows != cols))
    return -2;
  // With nothing stored the size is simply replaced and may even shrink; otherwise enlarge has to
  // accept it and refuses a smaller one.
  if (state == defaultsOnly) {
    nbRows = rows;
    nbCols = cols;
  } else if (enlarge(rows, cols) < 0) {
    return -2;
  }
  if (symmetricKind) symmetric = 1;
  T value{};
  // Both defaults must be set before the first value: setElement compares each value with them,
  // and the setters do nothing once something is stored.
  if (document.getAttributeValue(matrixElement, QRXString("diagDefault"), value) == 0)
    setDiagDefault(value);
  if (document.getAttributeValue(matrixElement, QRXString("offDiagDefault"), value) == 0)
    setOffDiagDefault(value);

  DOMNodeList* arrays = nullptr;
  document.getElementsByTagName(matrixElement, QRXString("Array"), arrays);
  const XMLSize_t nbArrays = arrays != nullptr ? arrays->getLength() : 0;
  if (kind == "diagonal") {
    if (nbArrays != 1) return -2;
    QRXArray<T>* values = nullptr;
    const short status = document.getContentArray(arrays->item(0), values, T());
    // Takes ownership before the status is tested, so the array is freed on the failing paths too.
    const std::unique_ptr<QRXArray<T>> owned(values);
    if (status != 0 || values == nullptr) return -2;
    setDiagonal(*values);
    return 0;
  }
  if (nbArrays > 0) {
    // Arrays stand for rows, one each. Without arrays the element is read as a list of cells
    // further down.
    if (nbArrays != static_cast<XMLSize_t>(nbRows)) return -2;
    for (int32_t i = 0; i < nbRows; ++i) {
      QRXArray<T>* values = nullptr;
      const short status =
          document.getContentArray(arrays->item(static_cast<XMLSize_t>(i)), values, T());
      const std::unique_ptr<QRXArray<T>> owned(values);
      if (status != 0 || values == nullptr) return -2;
      const int32_t n = values->numberOfElements();
      const T* row = values->array();
      // A shorter row is accepted and leaves its remaining cells as they are, which is how the
      // triangular rows of a symmetric matrix are read. If such a matrix gives whole rows, the
      // value at (0, 2) goes to cell (2, 0) and row 2 sets that cell again, so the later value
      // stays.
      for (int32_t j = 0; j < n && j < nbCols; ++j) setElement(i, j, row[j]);
      // Values beyond the last column have no cell: the row does not fit.
      if (n > nbCols) return -2;
    }
    return 0;
  }
  DOMNodeList* cells = nullptr;
  document.getElementsByTagName(matrixElement, QRXString("MatCell"), cells);
  const XMLSize_t nbCells = cells != nullptr ? cells->getLength() : 0;
  for (XMLSize_t k = 0; k < nbCells; ++k) {
    const short status = readMatCellXML(document, cells->item(k));
    // Only a negative status ends the reading. With a positive one the cell was not set and the
    // next is read.
    if (status < 0) return status;
  }
  return 0;
}

// Indices count from 0. Both are checked against the dimensions here because setElement does not
// test them and would write outside the storage.
template <class T>
short QRXDMatrix<T>::readMatCellXML(const QRXDOMDocument& document, const DOMNode* cell) {
  int32_t row = -1;
  int32_t col = -1;
  if (document.getAttributeValue(cell, QRXString("row"), row) != 0 || row < 0 || row >= nbRows)
    return -2;
  if (document.getAttributeValue(cell, QRXString("col"), col) != 0 || col < 0 || col >= nbCols)
    return -2;
  T value{};
  const short status = document.getContent(cell, value);
  if (status == 0) setElement(row, col, value);
  return status;
}

template <class T>
void QRXDMatrix<T>::writeMatCellXML(QRXUXMLostream& out, int32_t row, int32_t col, T value) const {
  out.startElem("MatCell");
  out.writeAttr("row", row);
  out.writeAttr("col", col);
  out.writePCDATA(value);
  out.endElem("MatCell");
}

template <class T>
void QRXDMatrix<T>::writeDefaults(QRXUXMLostream& out) const {
  // In a matrix that is not square defaultAt does not use diagDefault, so it is not written.
  if (nbRows == nbCols) out.writeAttr("diagDefault", diagDefault);
  out.writeAttr("offDiagDefault", offDiagDefault);
}

template <class T>
void QRXDMatrix<T>::saveXML(QRXUXMLostream& out) const {
  // A reader may take a diagonal matrix to be square, so a non-square one
  // is written by its cells.
  const bool diagonalKind = state == diagonal && nbRows == nbCols;
  out.startElem("Matrix");
  out.writeAttr("kind", diagonalKind ? "diagonal" : (symmetric ? "symmetric" : "any"), 1);
  out.writeAttr("nbRows", nbRows);
  out.writeAttr("nbCols", nbCols);
  switch (state) {
    case defaultsOnly:
      writeDefaults(out);
      break;
    case diagonal:
      if (diagonalKind) {
        // The diagonal default is left out, since the array gives a value for every diagonal cell.
        out.writeAttr("offDiagDefault", offDiagDefault);
        QRXArray<T> values(T(), nbRows);
        for (int32_t i = 0; i < nbRows; ++i) values.putAtPosition(i, data[i]);
        values.setNumberOfElements(nbRows);
        qrxWriteArrayXML(out, &values, 0);
        break;
      }
      [[fallthrough]];
    case diagonalSparse:
    case sparse:
      writeDefaults(out);
      // In the sparse form data is null and diagonal cells are ordinary records, written by the
      // loop below.
      if (state != sparse) {
        // Only cells of the matrix, and only those a reader would not give
        // their default.
        const int32_t n = std::min(nbRows, nbCols);
        for (int32_t i = 0; i < n; ++i)
          if (!(data[i] == defaultAt(i, i))) writeMatCellXML(out, i, i, data[i]);
      }
      for (int32_t k = 0; k < nbSparse; ++k)
        writeMatCellXML(out, sparseCells[k].row, sparseCells[k].col, sparseCells[k].value);
      break;
    case fullSymmetric:
    case full: {
      // One array object serves for all rows, its count set anew for each. A symmetric 3 x 3
      // matrix yields arrays of 1, 2 and 3 values, which loadContentXML accepts as short rows. No
      // defaults are written, as each stored cell is given.
      QRXArray<T> row(T(), nbCols);
      for (int32_t r = 0; r < nbRows; ++r) {
        const int32_t n = state == fullSymmetric ? r + 1 : nbCols;
        for (int32_t c = 0; c < n; ++c) row.putAtPosition(c, getElementBig(r, c));
        row.setNumberOfElements(n);
        qrxWriteArrayXML(out, &row, 0);
      }
      break;
    }
  }
  out.endElem("Matrix");
}

// The member bodies are in this source file and the header declares these instances extern, so a
// further element type needs a line in both places.
template class QRXDMatrix<int32_t>;
template class QRXDMatrix<double>;
template class QRXDSymmMatrix<int32_t>;
template class QRXDSymmMatrix<double>;
template class QRXDNonSymmMatrix<int32_t>;
template class QRXDNonSymmMatrix<double>;
