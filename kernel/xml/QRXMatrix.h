// Text matrices: the plain dense matrix of the system and its text format.
//
// QRXBaseMatrix<T> is a rows x columns block stored row by row, addressed
// from index base 1 (QRXMatrix<T>) or 0 (QRXMatrix0<T>). Every position
// outside the matrix reads as the default value. A symmetric matrix (square
// only) mirrors every write. It is used for T = double, int32_t, char* and
// IString.
//
// Ownership: double, int32_t and IString elements are values (IString shares
// its text by reference count). A char* matrix holds pointers and never frees
// a text: copies point to the same texts, and the texts that load() reads are
// new[] texts that belong to whoever owns the matrix's content.
//
// Statuses are returned, never raised: 1030 no rows, 1031 no columns, 1034
// symmetric but not square, 1003 no storage (from construction and loading);
// 1032 row and 1033 column out of range (from setValue).
//
// Text format (save / load): a line "rows columns symmetric"; then, for
// numbers, all elements row by row on one line separated by single blanks
// (reals with as many digits as reading back the same value needs); for
// texts, one element per line. Requires: an element text holds no line end.
// Numbers are written and read in neutral notation whatever the locale.
//
// Thread safety: one thread at a time while a matrix is written.
#ifndef QRX_MATRIX_H
#define QRX_MATRIX_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <new>
#include <type_traits>

#include "IString.h"
#include "qrxexport.h"

// Status numbers of the matrices.
constexpr int32_t QRX_MATRIX_NO_ROWS = 1030;
constexpr int32_t QRX_MATRIX_NO_COLUMNS = 1031;
constexpr int32_t QRX_MATRIX_ROW_RANGE = 1032;
constexpr int32_t QRX_MATRIX_COLUMN_RANGE = 1033;
constexpr int32_t QRX_MATRIX_NOT_SQUARE = 1034;
constexpr int32_t QRX_MATRIX_NO_STORAGE = 1003;

// Loading refuses more elements than this, as if the storage failed: the
// dimensions come from a file.
constexpr int64_t QRX_MATRIX_MAX_LOAD_ELEMENTS = int64_t{1} << 24;

// The typed parts of the text format. Numbers: a blank before every position
// above 0, then the number. Texts: a line end before every position above 0,
// then the text (a null char* as an empty line).
QRX_EXPORT void QRXMatrixWrite(std::ostream& out, int64_t position, double value);
QRX_EXPORT void QRXMatrixWrite(std::ostream& out, int64_t position, int32_t value);
QRX_EXPORT void QRXMatrixWrite(std::ostream& out, int64_t position, const char* value);
QRX_EXPORT void QRXMatrixWrite(std::ostream& out, int64_t position, const IString& value);
// Numbers: the next white-space-delimited word; one that is no number sets
// the stream's fail bit and leaves value unchanged. Texts: one whole line;
// the char* form hands out a new[] text (at the end of the stream an empty
// one, with the end-of-input warning).
QRX_EXPORT void QRXMatrixRead(std::istream& in, double& value);
QRX_EXPORT void QRXMatrixRead(std::istream& in, int32_t& value);
QRX_EXPORT void QRXMatrixRead(std::istream& in, char*& value);
QRX_EXPORT void QRXMatrixRead(std::istream& in, IString& value);
// An element after the input ended: numbers keep their value, texts become
// empty (the char* form a new[] empty text), without a further warning.
QRX_EXPORT void QRXMatrixReadPastEnd(double& value);
QRX_EXPORT void QRXMatrixReadPastEnd(int32_t& value);
QRX_EXPORT void QRXMatrixReadPastEnd(char*& value);
QRX_EXPORT void QRXMatrixReadPastEnd(IString& value);
// The header line "rows columns symmetric"; the flag is the rest of the line.
// 1, or 0 when the two counts cannot be read.
QRX_EXPORT int QRXMatrixReadHeader(std::istream& in, int32_t& rows, int32_t& columns,
                                   int32_t& symmetric);
QRX_EXPORT void QRXMatrixWriteHeader(std::ostream& out, int32_t rows, int32_t columns,
                                     int symmetric);
QRX_EXPORT void QRXMatrixEndLine(std::ostream& out);
// Consumes the next character when it is a line feed.
QRX_EXPORT void QRXMatrixSkipLineFeed(std::istream& in);
// "\nA matrix of order r x c :\n\n", then each row's elements as %.4f, each
// followed by a tab, and an end of line per row, on the standard output.
QRX_EXPORT void QRXMatrixPrint(const double* elements, int32_t rows, int32_t columns);

template <class T>
class QRXBaseMatrix {
 public:
  QRXBaseMatrix(const QRXBaseMatrix& other)
      : mvBase(other.mvBase),
        mvRows(0),
        mvColumns(0),
        mvDefault(other.mvDefault),
        mvSymmetric(other.mvSymmetric),
        mvElements(nullptr) {
    copyElements(other);
  }

  QRXBaseMatrix& operator=(const QRXBaseMatrix& other) {
    if (this == &other) return *this;
    release();
    mvBase = other.mvBase;
    mvDefault = other.mvDefault;
    mvSymmetric = other.mvSymmetric;
    copyElements(other);
    return *this;
  }

  virtual ~QRXBaseMatrix() { release(); }

  virtual int32_t load(std::istream& in) = 0;

  int32_t setValue(int32_t row, int32_t column, const T& value) {
    if (row < mvBase || row - mvBase >= mvRows) return QRX_MATRIX_ROW_RANGE;
    if (column < mvBase || column - mvBase >= mvColumns) return QRX_MATRIX_COLUMN_RANGE;
    mvElements[offset(row, column)] = value;
    if (mvSymmetric) mvElements[offset(column, row)] = value;
    return 0;
  }

  // The element, or the default value outside the matrix.
  T getValue(int32_t row, int32_t column) const {
    if (row < mvBase || row - mvBase >= mvRows) return mvDefault;
    if (column < mvBase || column - mvBase >= mvColumns) return mvDefault;
    return mvElements[offset(row, column)];
  }

  int32_t getNbRows() const { return mvRows; }
  int32_t getNbColumns() const { return mvColumns; }
  int isSymmetrical() const { return mvSymmetric; }

  void save(std::ostream& out) const {
    QRXMatrixWriteHeader(out, mvRows, mvColumns, mvSymmetric);
    const int64_t n = count();
    for (int64_t i = 0; i < n; ++i) QRXMatrixWrite(out, i, mvElements[i]);
    QRXMatrixEndLine(out);
  }

  // Real matrices only; the others print nothing.
  void print() const {
    if constexpr (std::is_same_v<T, double>) QRXMatrixPrint(mvElements, mvRows, mvColumns);
  }
  void show_self() const { print(); }

 protected:
  QRXBaseMatrix()
      : mvBase(0), mvRows(0), mvColumns(0), mvDefault(), mvSymmetric(0), mvElements(nullptr) {}

  QRXBaseMatrix(int32_t& status, int32_t base, int32_t rows, int32_t columns, const T& defaultValue,
                int symmetric)
      : mvBase(base),
        mvRows(0),
        mvColumns(0),
        mvDefault(defaultValue),
        mvSymmetric(symmetric),
        mvElements(nullptr) {
    status = 0;
    if (rows <= 0)
      status = QRX_MATRIX_NO_ROWS;
    else if (columns <= 0)
      status = QRX_MATRIX_NO_COLUMNS;
    else if (symmetric && rows != columns)
      status = QRX_MATRIX_NOT_SQUARE;
    else if (!allocate(rows, columns))
      status = QRX_MATRIX_NO_STORAGE;
  }

  QRXBaseMatrix(int32_t& status, int32_t base, std::istream& in)
      : mvBase(base), mvRows(0), mvColumns(0), mvDefault(), mvSymmetric(0), mvElements(nullptr) {
    status = loadBasic(in);
  }

  // Reads the text format into this matrix; the index base stays. A "0 0"
  // header is the empty matrix. Counts below 0, or 0 against a positive
  // other count, give 1030 or 1031; a symmetric header that is not square
  // 1034; more than QRX_MATRIX_MAX_LOAD_ELEMENTS elements 1003. After an
  // error the matrix is 0 x 0 and the elements are not read.
  int32_t loadBasic(std::istream& in) {
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t symmetric = 0;
    const int header = QRXMatrixReadHeader(in, rows, columns, symmetric);
    release();
    mvSymmetric = symmetric;
    if (!header) return QRX_MATRIX_NO_ROWS;
    if (rows == 0 && columns == 0) {
      QRXMatrixSkipLineFeed(in);
      return 0;
    }
    if (rows <= 0) return QRX_MATRIX_NO_ROWS;
    if (columns <= 0) return QRX_MATRIX_NO_COLUMNS;
    if (symmetric && rows != columns) return QRX_MATRIX_NOT_SQUARE;
    if (static_cast<int64_t>(rows) * columns > QRX_MATRIX_MAX_LOAD_ELEMENTS ||
        !allocate(rows, columns))
      return QRX_MATRIX_NO_STORAGE;
    const int64_t n = count();
    int64_t i = 0;
    for (; i < n && in.good(); ++i) QRXMatrixRead(in, mvElements[i]);
    // One more read reports the end of the input; the rest need not.
    if (i < n) QRXMatrixRead(in, mvElements[i++]);
    for (; i < n; ++i) QRXMatrixReadPastEnd(mvElements[i]);
    QRXMatrixSkipLineFeed(in);
    return 0;
  }

  int32_t mvBase;
  int32_t mvRows;
  int32_t mvColumns;
  T mvDefault;
  int mvSymmetric;
  T* mvElements;

 private:
  int64_t count() const { return static_cast<int64_t>(mvRows) * mvColumns; }

  size_t offset(int32_t row, int32_t column) const {
    return static_cast<size_t>(row - mvBase) * static_cast<size_t>(mvColumns) +
           static_cast<size_t>(column - mvBase);
  }

  // rows x columns elements set to the default value; false (and 0 x 0) when
  // the storage cannot be had.
  bool allocate(int32_t rows, int32_t columns) {
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    T* elements = new (std::nothrow) T[n];
    if (elements == nullptr) return false;
    for (size_t i = 0; i < n; ++i) elements[i] = mvDefault;
    mvElements = elements;
    mvRows = rows;
    mvColumns = columns;
    return true;
  }

  // A copy whose storage cannot be had throws (through the new-handler): an
  // empty copy would pass for the matrix.
  void copyElements(const QRXBaseMatrix& other) {
    if (other.mvElements == nullptr) return;
    const int64_t n = other.count();
    T* elements = new T[static_cast<size_t>(n)];
    for (int64_t i = 0; i < n; ++i) elements[i] = other.mvElements[i];
    mvElements = elements;
    mvRows = other.mvRows;
    mvColumns = other.mvColumns;
  }

  void release() {
    delete[] mvElements;
    mvElements = nullptr;
    mvRows = 0;
    mvColumns = 0;
  }
};

// Index base 1.
template <class T>
class QRXMatrix : public QRXBaseMatrix<T> {
 public:
  QRXMatrix() : QRXBaseMatrix<T>() { this->mvBase = 1; }
  QRXMatrix(int32_t& status, int32_t rows, int32_t columns, const T& defaultValue, int symmetric)
      : QRXBaseMatrix<T>(status, 1, rows, columns, defaultValue, symmetric) {}
  QRXMatrix(int32_t& status, std::istream& in) : QRXBaseMatrix<T>(status, 1, in) {}
  QRXMatrix(const QRXMatrix& other) = default;
  QRXMatrix& operator=(const QRXMatrix& other) = default;
  ~QRXMatrix() override = default;

  int32_t load(std::istream& in) override {
    this->mvBase = 1;
    return this->loadBasic(in);
  }
};

// Index base 0.
template <class T>
class QRXMatrix0 : public QRXBaseMatrix<T> {
 public:
  QRXMatrix0() : QRXBaseMatrix<T>() {}
  QRXMatrix0(int32_t& status, int32_t rows, int32_t columns, const T& defaultValue,
             int symmetric)
      : QRXBaseMatrix<T>(status, 0, rows, columns, defaultValue, symmetric) {}
  QRXMatrix0(int32_t& status, std::istream& in) : QRXBaseMatrix<T>(status, 0, in) {}
  QRXMatrix0(const QRXMatrix0& other) = default;
  QRXMatrix0& operator=(const QRXMatrix0& other) = default;
  ~QRXMatrix0() override = default;

  int32_t load(std::istream& in) override {
    this->mvBase = 0;
    return this->loadBasic(in);
  }
};

#endif
