/*
 * Fills a matrix directly from the SAX events of a PMML Matrix element, without building a tree.
 * The Matrix start tag sets size, kind and defaults; Array or MatCell start tags then choose the
 * target position, and text is cut into words that are stored as they arrive. The matrix grows
 * when the content reaches past the declared size. The member mode records the form of the
 * content: 0 undecided, 1 diagonal, 2 one Array for each row, 3 cells. Once valid is 0, further
 * start tags and text are ignored, so the elements count only while it is 1.
 */
#include "QRXDSAXMatrix.h"

#include <algorithm>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XMLString.hpp>

using xercesc::Attributes;
using xercesc::XMLString;

template <class T>
QRXDSAXMatrix<T>::QRXDSAXMatrix()
    : QRXDMatrix<T>(0, 0),
      xercesc::DefaultHandler(),
      mode(0),
      currentRow(-1),
      currentCol(-1),
      valid(1),
      mvWords(0),
      mvWordFailed(0),
      mvOldValue(),
      mvCellOld() {
  this->limitStorage(QRX_DMATRIX_MAX_DOCUMENT_CELLS);
}

// The copy takes over the reading position and the pending word as well as the elements; only the
// handler base is built anew.
template <class T>
QRXDSAXMatrix<T>::QRXDSAXMatrix(const QRXDSAXMatrix& other)
    : QRXDMatrix<T>(other),
      xercesc::DefaultHandler(),
      mode(other.mode),
      currentRow(other.currentRow),
      currentCol(other.currentCol),
      valid(other.valid),
      mvWords(other.mvWords),
      mvWordFailed(other.mvWordFailed),
      mvPending(other.mvPending),
      mvOldValue(other.mvOldValue),
      mvCellOld(other.mvCellOld) {
  this->limitStorage(QRX_DMATRIX_MAX_DOCUMENT_CELLS);
}

template <class T>
QRXDSAXMatrix<T>& QRXDSAXMatrix<T>::operator=(const QRXDSAXMatrix& other) {
  if (this != &other) {
    this->copyFrom(other);
    mode = other.mode;
    currentRow = other.currentRow;
    currentCol = other.currentCol;
    valid = other.valid;
    mvWords = other.mvWords;
    mvWordFailed = other.mvWordFailed;
    mvPending = other.mvPending;
    mvOldValue = other.mvOldValue;
    mvCellOld = other.mvCellOld;
  }
  return *this;
}

template <class T>
QRXDSAXMatrix<T>::~QRXDSAXMatrix() = default;

// Sizes come in as 64-bit numbers, so that an index of 2147483647 plus 1 does not overflow before
// the size check. The narrowing casts rely on that check having passed. With square set, both
// sides become the larger one: 2 by 5 turns into 5 by 5.
template <class T>
short QRXDSAXMatrix<T>::grow(int64_t rows, int64_t cols, int square) {
  if (square) rows = cols = std::max(rows, cols);
  if (!qrxDMatrixSizeAllowed(rows, cols)) return -2;
  return this->enlarge(static_cast<int32_t>(rows), static_cast<int32_t>(cols));
}

template <class T>
void QRXDSAXMatrix<T>::startElement(const XMLCh* const, const XMLCh* const,
                                    const XMLCh* const qname, const Attributes& attributes) {
  if (!valid) return;
  // Text before this tag belongs to the previous position, so it is settled before mode, row or
  // column change. That can clear valid, hence the second test.
  endText();
  if (!valid) return;
  if (XMLString::equals(qname, u"Matrix")) {
    startMatrix(attributes);
  } else if (XMLString::equals(qname, u"Array")) {
    startArray(attributes);
  } else if (XMLString::equals(qname, u"MatCell")) {
    startMatCell(attributes);
  } else {
    valid = 0;
  }
}

template <class T>
void QRXDSAXMatrix<T>::startMatrix(const Attributes& attributes) {
  // A second Matrix tag is refused once the matrix has a size.
  if (this->nbRows != 0 || this->nbCols != 0) {
    valid = 0;
    return;
  }
  int32_t rows = 0;
  int32_t cols = 0;
  int hasRows = 0;
  int hasCols = 0;
  for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
    const XMLCh* name = attributes.getQName(i);
    const XMLCh* value = attributes.getValue(i);
    int ok = 1;
    if (XMLString::equals(name, u"kind")) {
      if (XMLString::equals(value, u"symmetric")) {
        this->symmetric = 1;
      } else if (XMLString::equals(value, u"diagonal")) {
        mode = 1;
      }
    } else if (XMLString::equals(name, u"nbRows")) {
      ok = qrxSAXAttributeToInteger(value, rows);
      hasRows = 1;
    } else if (XMLString::equals(name, u"nbCols")) {
      ok = qrxSAXAttributeToInteger(value, cols);
      hasCols = 1;
    } else if (XMLString::equals(name, u"diagDefault")) {
      ok = qrxSAXAttributeToTruncated(value, this->diagDefault);
    } else if (XMLString::equals(name, u"offDiagDefault")) {
      ok = qrxSAXAttributeToTruncated(value, this->offDiagDefault);
    }
    if (!ok) {
      valid = 0;
      return;
    }
  }
  // Checked after the loop because attributes may come in any order. A symmetric matrix with only
  // nbRows 3 becomes 3 by 3; one with 3 and 4 is refused.
  if (this->symmetric) {
    if (!hasRows) rows = cols;
    if (!hasCols) cols = rows;
    if (rows != cols) {
      valid = 0;
      return;
    }
  }
  if (grow(rows, cols, 0) < 0) valid = 0;
}

template <class T>
void QRXDSAXMatrix<T>::startArray(const Attributes& attributes) {
  // The first Array or MatCell decides the form of a matrix that is not diagonal, and mixing the
  // two is refused afterwards.
  if (mode == 0) {
    mode = 2;
  } else if (mode != 1 && mode != 2) {
    valid = 0;
    return;
  }
  int32_t n = 0;
  for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
    if (XMLString::equals(attributes.getQName(i), u"n") &&
        !qrxSAXAttributeToInteger(attributes.getValue(i), n)) {
      valid = 0;
      return;
    }
  }
  // A diagonal has a single Array; currentRow is no longer negative once that one has started.
  if (mode == 1 && currentRow >= 0) {
    valid = 0;
    return;
  }
  ++currentRow;
  // A larger n widens the matrix, a smaller one never narrows it. In a 1 by 3 matrix, a second
  // Array with n 5 gives 2 by 5, or 5 by 5 when symmetric.
  const int64_t rows = std::max<int64_t>(this->nbRows, int64_t{currentRow} + 1);
  const int64_t cols = std::max<int64_t>(this->nbCols, n);
  if ((rows > this->nbRows || cols > this->nbCols) &&
      grow(rows, cols, this->symmetric || mode == 1) < 0)
    valid = 0;
}

template <class T>
void QRXDSAXMatrix<T>::startMatCell(const Attributes& attributes) {
  // A diagonal matrix may also be given as cells, as long as its Array has not started.
  if (mode == 0 || (mode == 1 && currentRow < 0)) {
    mode = 3;
  } else if (mode != 3) {
    valid = 0;
    return;
  }
  // Reset to -1 so that a missing row or col is refused just like a negative one.
  currentRow = -1;
  currentCol = -1;
  for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
    const XMLCh* name = attributes.getQName(i);
    int ok = 1;
    if (XMLString::equals(name, u"row")) {
      ok = qrxSAXAttributeToInteger(attributes.getValue(i), currentRow);
    } else if (XMLString::equals(name, u"col")) {
      ok = qrxSAXAttributeToInteger(attributes.getValue(i), currentCol);
    }
    if (!ok) {
      valid = 0;
      return;
    }
  }
  if (currentRow < 0 || currentCol < 0) {
    valid = 0;
    return;
  }
  const int64_t rows = std::max<int64_t>(this->nbRows, int64_t{currentRow} + 1);
  const int64_t cols = std::max<int64_t>(this->nbCols, int64_t{currentCol} + 1);
  if ((rows > this->nbRows || cols > this->nbCols) && grow(rows, cols, this->symmetric) < 0) {
    valid = 0;
    return;
  }
  // Kept so that a cell whose text turns out to hold a second word can get its former value back.
  mvCellOld = this->getElement(currentRow, currentCol);
}

template <class T>
void QRXDSAXMatrix<T>::characters(const XMLCh* const chars, const XMLSize_t length) {
  if (!valid) return;
  switch (mode) {
    case 1:
    case 2: {
      if (currentRow < 0) return;  // the diagonal Array has not started
      const std::vector<QRXSAXWords::Word>& words = mvWords.feed(chars, length);
      if (words.empty()) return;
      // Word indexes start at 0, so a last index of 4 needs 5 columns. Growing comes before
      // storing, so that every word of this call has its place.
      const int64_t count = int64_t{words.back().index} + 1;
      if (mode == 2) {
        if (count > this->nbCols && grow(this->symmetric ? count : this->nbRows, count, 0) < 0) {
          valid = 0;
          return;
        }
        for (const QRXSAXWords::Word& w : words) storeWord(w, currentRow, w.index);
        return;
      }
      const int64_t side = std::max<int64_t>(count, std::max(this->nbRows, this->nbCols));
      if ((this->nbRows < side || this->nbCols < side) && grow(side, side, 1) < 0) {
        valid = 0;
        return;
      }
      // On the diagonal the word index serves as both row and column.
      for (const QRXSAXWords::Word& w : words) storeWord(w, w.index, w.index);
      return;
    }
    case 3:
      if (currentRow < 0 || currentRow >= this->nbRows || currentCol < 0 ||
          currentCol >= this->nbCols)
        return;
      for (const QRXSAXWords::Word& w : mvWords.feed(chars, length)) {
        if (w.index == 0) {
          storeWord(w, currentRow, currentCol);
          continue;
        }
        // The text of a cell is one number.
        this->setElement(currentRow, currentCol, mvCellOld);
        mvPending.clear();
        valid = 0;
        return;
      }
      return;
    default:
      // White space before the content.
      return;
  }
}

template <class T>
void QRXDSAXMatrix<T>::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) {
  endText();
}

// The three callbacks save the element's present value, store the new one and put the saved one
// back. A word that is not taken only sets mvWordFailed; endText turns that into a verdict when
// the text is over.
template <class T>
void QRXDSAXMatrix<T>::storeWord(const QRXSAXWords::Word& word, int32_t row, int32_t col) {
  T value{};
  const int ok = qrxSAXWordToTruncated(word, value);
  const int taken = mvPending.take(
      word, ok, [this, row, col] { mvOldValue = this->getElement(row, col); },
      [this, row, col, &value] {
        this->setElement(row, col, value);
        if (this->storageRefused()) valid = 0;
      },
      [this, row, col] { this->setElement(row, col, mvOldValue); });
  if (!taken) mvWordFailed = 1;
}

// Runs at each end tag and, while valid is 1, at each start tag. It judges the last word, then
// clears the word state so that the next Array or cell counts from index 0. In mode 2 currentRow
// stays, since the next Array continues from it.
template <class T>
void QRXDSAXMatrix<T>::endText() {
  if (mvWordFailed || !mvPending.isOk()) valid = 0;
  mvWordFailed = 0;
  mvPending.clear();
  mvWords.reset();
  // Further text of a cell has no cell to go to.
  if (mode == 3) currentRow = currentCol = -1;
}

template <class T>
short QRXDSAXMatrix<T>::buildXML(QRXUXMLostream& out) const {
  this->saveXML(out);
  return 0;
}

// The member definitions are in this source file, so a further element type needs its own
// instantiation here to link.
template class QRXDSAXMatrix<int32_t>;
template class QRXDSAXMatrix<double>;
