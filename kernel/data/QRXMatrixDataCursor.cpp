/*
 * Delivers records from matrices held in memory through the data cursor interface. A shared base
 * keeps a zero-based position, which opening resets and each successful read advances; the two
 * matrix cursors ask it for the next position and turn that into a place in their matrix. One maps
 * each row of a text matrix to a record and converts the texts into field values, the other walks
 * a square matrix of doubles cell by cell and yields row name, column name and value. Fields are
 * built in the constructors, so their status must be checked before reading.
 */
#include "QRXMatrixDataCursor.h"

#include <cstring>
#include <memory>
#include <string>

#include "QRXBuffer.h"
#include "QRXCategoricalField.h"
#include "QRXFieldDescr.h"
#include "QRXFieldParText.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"

namespace {

bool isCategoricalType(QRX_FieldType type) {
  return type == QRX_FT_CATEGORICAL || type == QRX_FT_BINARY;
}

// Together with isCategoricalType this decides which field class is built; the constructor over a
// given text matrix rejects a type that neither accepts.
bool isNumericType(QRX_FieldType type) {
  return type == QRX_FT_CONTINUOUS || type == QRX_FT_DISCRETE_NUMERIC || type == QRX_FT_NUMERIC;
}

// A new field of that type over the descriptor, which it takes over.
// The descriptor is held until the field exists and takes it.
QRXField* newField(const char* name, QRX_FieldType type, QRXFieldDescr* descr) {
  std::unique_ptr<QRXFieldDescr> held(descr);
  std::unique_ptr<QRXField> field(isCategoricalType(type)
                                      ? static_cast<QRXField*>(new QRXCategoricalField(name, type, nullptr))
                                      : new QRXNumericField(name, type, nullptr));
  field->adoptFieldDescr(held.release());
  return field.release();
}

// Bytes of the text without its trailing spaces.
size_t trimmedLength(const char* text) {
  // Strips spaces only, not tabs or other blanks: "ab  " gives 2, and a text of spaces alone gives
  // 0.
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

// A categorical field takes the text as it is; an empty text is no value.
void setText(QRXField* field, const char* text, int valid) {
  // The cast is unchecked, so callers must have made sure that the field is not numeric.
  static_cast<QRXCategoricalField*>(field)->setStringValue(text, valid);
}

short raise(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr,
            const char* a3 = nullptr, const char* a4 = nullptr) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, number, a1, a2, a3, a4);
}

}  // namespace

// Reads the type word, then the cardinality word. Names and values are parallel arrays, so an
// entry must be added at the same index in both and the count passed to checkTokens raised with
// them. For example "cat" followed by "multiple" gives QRX_FT_CATEGORICAL and QRX_CARD_MULTIPLE.
// When the second word fails, type has already been set.
short qrxReadFieldParams(std::istream& in, QRX_FieldType& type, QRX_Cardinality& cardinality) {
  static const char* const kTypeNames[] = {"cont", "num", "cat", "discr-num", "bin"};
  static const int32_t kTypes[] = {QRX_FT_CONTINUOUS, QRX_FT_NUMERIC, QRX_FT_CATEGORICAL,
                                   QRX_FT_DISCRETE_NUMERIC, QRX_FT_BINARY};
  static const char* const kCardinalityNames[] = {"single", "multiple"};
  static const int32_t kCardinalities[] = {QRX_CARD_SINGLE, QRX_CARD_MULTIPLE};
  int32_t value = 0;
  if (!QRXBuffer::checkTokens(in, 5, kTypeNames, kTypes, value, QRX_SEV_ERROR))
    return QRX_SEV_ERROR;
  type = static_cast<QRX_FieldType>(value);
  if (!QRXBuffer::checkTokens(in, 2, kCardinalityNames, kCardinalities, value, QRX_SEV_ERROR))
    return QRX_SEV_ERROR;
  cardinality = static_cast<QRX_Cardinality>(value);
  return 0;
}

// --- QRXMemoryDataCursor ------------------------------------------------------------

QRXMemoryDataCursor::QRXMemoryDataCursor() { mvBaseTableType = QRX_TT_MATRIX; }

short QRXMemoryDataCursor::open2() {
  mvPosition = 0;
  mvState = QRX_ST_OPEN;
  return 0;
}

int QRXMemoryDataCursor::skipRecord2(int32_t n) {
  // Compares with what is left instead of adding n first, so a large n cannot overflow. A skip is
  // done whole or not at all: with 10 records and position 7, n = 3 moves to 10 and the next read
  // finds the end, while n = 4 answers 0 and leaves the position at 7.
  if (n < 0 || n > recordCount() - mvPosition) return 0;
  mvPosition += n;
  return 1;
}

// Answers the zero-based position of the record to deliver and steps past it, or sets the end
// state and answers -1. Reading again at the end gives -1 again, because the position is not
// moved.
int64_t QRXMemoryDataCursor::nextPosition() {
  if (mvPosition >= recordCount()) {
    mvState = QRX_ST_END;
    return -1;
  }
  return mvPosition++;
}

// --- QRXMatrixDataCursor ------------------------------------------------------------

QRXMatrixDataCursor::QRXMatrixDataCursor() : mvOwnFields(nullptr, 2), mvColumns(0, 2) {}

// Loads the matrix first, since the field loop measures its texts. Each field then takes a name
// line, a type, a cardinality, a column number and its own keywords, in that order. On a failure
// the fields added so far stay in the own list and go with the cursor.
QRXMatrixDataCursor::QRXMatrixDataCursor(short& status, std::istream& in, const char* name,
                                         QRX_CursorType type)
    : QRXMatrixDataCursor() {
  setName(name);
  mvCursorType = type;
  status = 0;
  const int32_t loaded = mvMatrix.load(in);
  if (loaded != 0) {
    status = raise(loaded);
    return;
  }
  int32_t count = 0;
  if (!QRXBuffer::checkToken(in, "datafields", QRX_SEV_ERROR) ||
      !qrxpartext::readInteger(in, count)) {
    status = QRX_SEV_ERROR;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    char* fieldName = nullptr;
    const short got = QRXBuffer::getLine(in, fieldName, 1, 1);
    qrxAutoPtrArr<char> nameOwner(fieldName);
    QRX_FieldType fieldType;
    QRX_Cardinality cardinality;
    int32_t column = 0;
    if (got != 0 || qrxReadFieldParams(in, fieldType, cardinality) < 0 ||
        !qrxpartext::readInteger(in, column)) {
      status = QRX_SEV_ERROR;
      return;
    }
    // The width is the longest text of the column in bytes, trailing blanks included; null cells
    // do not count.
    size_t width = 0;
    for (int32_t r = 1; r <= mvMatrix.getNbRows(); ++r) {
      const char* text = mvMatrix.getValue(r, column);
      if (text != nullptr && std::strlen(text) > width) width = std::strlen(text);
    }
    // The field's own keywords follow in the text.
    QRXFieldDescr* descr = new QRXMatrixFieldDescr(static_cast<int32_t>(width), column);
    short fieldStatus = 0;
    QRXField* f = isCategoricalType(fieldType)
                      ? static_cast<QRXField*>(
                            qrxNewCategoricalField(fieldStatus, in, fieldName, fieldType, descr))
                      : qrxNewNumericField(fieldStatus, in, fieldName, fieldType, descr);
    // This path leaves the all-fields list empty.
    addOwnField(f, column, false);
    // Tested only after the field was added, so a field that came back with a failure status is
    // still owned and deleted by the destructor.
    if (fieldStatus < 0) {
      status = fieldStatus;
      return;
    }
  }
}

QRXMatrixDataCursor::QRXMatrixDataCursor(short& status, const QRXString& name,
                                         const QRXArray<QRXString>* names,
                                         const QRXArray<QRX_FieldType>* types,
                                         const QRXMatrix<char*>& matrix, QRX_CursorType type)
    : QRXMatrixDataCursor() {
  mvCursorType = type;
  if (name.length() > 0) setName(name.c_str());
  status = 0;
  // Matrix rows and columns count from 1, the names and types arrays from 0, hence c - 1. The
  // names may be fewer than the columns, but types, when given, needs an entry for every column.
  for (int32_t c = 1; c <= matrix.getNbColumns(); ++c) {
    int32_t width = 0;
    for (int32_t r = 1; r <= matrix.getNbRows(); ++r) {
      const char* text = matrix.getValue(r, c);
      if (text == nullptr) continue;
      // Here the width is counted by ulength on the text without its trailing spaces, matching
      // what a read delivers after trimming.
      const int32_t units = static_cast<int32_t>(
          QRXString(text, static_cast<uint32_t>(trimmedLength(text))).ulength());
      if (units > width) width = units;
    }
    QRXString fieldName;
    if (names != nullptr && c <= names->size()) fieldName = (*names)[c - 1];
    // A column without a name is called by its zero-based number: the third column becomes "2".
    if (fieldName.length() == 0) fieldName = QRXString(std::to_string(c - 1).c_str());
    // A text matrix without types holds categories.
    const QRX_FieldType fieldType = types != nullptr ? (*types)[c - 1] : QRX_FT_CATEGORICAL;
    // Leaving by break, not return, still runs the assignment after the loop, so the texts become
    // the cursor's on this path as well and the caller must not free them.
    if (!isCategoricalType(fieldType) && !isNumericType(fieldType)) {
      status = raise(2003, std::to_string(static_cast<int32_t>(fieldType)).c_str());
      break;
    }
    addOwnField(newField(fieldName.c_str(), fieldType, new QRXMatrixFieldDescr(width, c)), c, true);
  }
  // Last: the texts become the cursor's only once nothing else can fail (a
  // copy without memory leaves the matrix empty and them the caller's).
  mvMatrix = matrix;
}

QRXMatrixDataCursor::~QRXMatrixDataCursor() {
  releaseTexts();
  for (int32_t i = 0; i < mvOwnFields.size(); ++i) delete mvOwnFields[i];
}

// Out of line: the matrix is a template, and its member calls belong in
// the library that built it.
int32_t QRXMatrixDataCursor::getInputSize() { return mvMatrix.getNbRows(); }

int64_t QRXMatrixDataCursor::recordCount() const { return mvMatrix.getNbRows(); }

// Every text must come from new[] and appear in one cell only, as each cell is deleted by itself.
// Setting the cells to null makes a second call harmless.
void QRXMatrixDataCursor::releaseTexts() {
  for (int32_t r = 1; r <= mvMatrix.getNbRows(); ++r) {
    for (int32_t c = 1; c <= mvMatrix.getNbColumns(); ++c) {
      delete[] mvMatrix.getValue(r, c);
      mvMatrix.setValue(r, c, nullptr);
    }
  }
}

void QRXMatrixDataCursor::addOwnField(QRXField* field, int32_t column, bool inAllFields) {
  // Owned first (a field that cannot be kept is deleted); the other lists
  // lend it.
  std::unique_ptr<QRXField> owned(field);
  mvOwnFields.addAsLast(field);
  owned.release();
  // Kept in step with mvOwnFields: entry i is the matrix column of field i, and getNextRecord2
  // relies on that.
  mvColumns.addAsLast(column);
  addTypedField(field);
  if (inAllFields) mvAllFields->addAsLast(field);
}

// Takes ownership of the field; null is ignored. The column entry is added even though it is not
// used, because leaving it out would shift the columns of all fields added later.
void QRXMatrixDataCursor::adoptComputedField(QRXField* field) {
  if (field == nullptr) return;
  std::unique_ptr<QRXField> owned(field);
  mvOwnFields.addAsLast(field);
  owned.release();
  mvColumns.addAsLast(0);  // read by its term, from no column
  addComputedField(field);
}

int QRXMatrixDataCursor::getNextRecord2() {
  const int64_t position = nextPosition();
  if (position < 0) return 0;
  // Position 0 is matrix row 1.
  const int32_t row = static_cast<int32_t>(position) + 1;
  for (int32_t i = 0; i < mvOwnFields.size(); ++i) {
    QRXField* f = mvOwnFields[i];
    if (f->isComputedFunction()) continue;
    char* text = mvMatrix.getValue(row, mvColumns[i]);
    if (f->isNumeric()) {
      int valid = 0;
      // A null cell leaves valid at 0, so the 0.0 is only a filler and the field counts as
      // missing.
      const double v = text != nullptr ? qrxStringToRealC(text, valid) : 0.0;
      static_cast<QRXNumericField*>(f)->setRealValue(v, valid);
    } else if (text != nullptr) {
      // Trims the matrix's own text in place, so a later pass finds it already trimmed. A text of
      // blanks alone is passed on as not valid.
      qrxRemoveTrailingBlanks(text);
      setText(f, text, qrxIsNullOrOnlyBlanks(text) ? 0 : 1);
    } else {
      setText(f, nullptr, 0);
    }
  }
  return 1;
}

// --- QRXMatrix2DataCursor -----------------------------------------------------------------

QRXMatrix2DataCursor::QRXMatrix2DataCursor() = default;

// The matrix must be square with one name per row and column, because the same list labels both.
// The fields are created last, after all checks, so a failed construction leaves them unset, which
// recordCount uses to report no records.
QRXMatrix2DataCursor::QRXMatrix2DataCursor(short& status, const QRXString& name,
                                           const QRXArray<QRXString>* names,
                                           const QRXDMatrix<double>* matrix, QRX_CursorType type)
    : QRXMatrix2DataCursor() {
  status = 0;
  if (matrix == nullptr || names == nullptr) {
    status = QRX_SEV_ERROR;
    return;
  }
  // The cursor works on its own copies, so the blank stripping below does not touch the caller's
  // names.
  mvMatrix.reset(new QRXDMatrix<double>(*matrix));
  mvNames.reset(new QRXArray<QRXString>(*names));
  if (name.length() > 0) setName(name.c_str());
  mvCursorType = type;
  const int32_t n = mvNames->size();
  if (n != mvMatrix->getNbRows() || n != mvMatrix->getNbCols()) {
    status = raise(2609, std::to_string(n).c_str(), std::to_string(mvMatrix->getNbRows()).c_str(),
                   std::to_string(mvMatrix->getNbCols()).c_str(), mvName != nullptr ? mvName : "");
    return;
  }
  int32_t width = 0;
  for (int32_t i = 0; i < n; ++i) {
    // One width serves both name fields: names "a" and "bcd " are stripped and give 3.
    QRXString& s = (*mvNames)[i];
    s.stripTrailingBlanks();
    if (static_cast<int32_t>(s.ulength()) > width) width = static_cast<int32_t>(s.ulength());
  }
  mvRowField = new QRXCategoricalField("0", QRX_FT_CATEGORICAL, new QRXMatrixFieldDescr(width, 0));
  mvColumnField =
      new QRXCategoricalField("1", QRX_FT_CATEGORICAL, new QRXMatrixFieldDescr(width, 1));
  mvValueField = new QRXNumericField("2", QRX_FT_NUMERIC, new QRXMatrixFieldDescr(16, 2));
  mvCategoricalFields->addAsLast(mvRowField);
  mvCategoricalFields->addAsLast(mvColumnField);
  mvNumericFields->addAsLast(mvValueField);
}

// The typed lists hold the same three pointers, but the fields are deleted here, once each.
QRXMatrix2DataCursor::~QRXMatrix2DataCursor() {
  delete mvValueField;
  delete mvColumnField;
  delete mvRowField;
}

int64_t QRXMatrix2DataCursor::recordCount() const {
  // A cursor whose construction failed has no fields and delivers nothing.
  if (mvValueField == nullptr) return 0;
  // Widened before multiplying: 50000 rows by 50000 columns are 2500000000 cells, more than 32
  // bits with a sign can hold.
  return int64_t{mvMatrix->getNbRows()} * mvMatrix->getNbCols();
}

int32_t QRXMatrix2DataCursor::getInputSize() {
  if (!mvMatrix) return 0;
  return static_cast<int32_t>(int64_t{mvMatrix->getNbRows()} * mvMatrix->getNbCols());
}

int QRXMatrix2DataCursor::getNextRecord2() {
  const int64_t position = nextPosition();
  if (position < 0) return 0;
  // Cells are delivered row by row. With 3 columns, position 5 gives row 1 and column 2, both
  // counted from 0, unlike the text matrix. A matrix without columns has no records, so the
  // division is not reached with zero.
  const int32_t cols = mvMatrix->getNbCols();
  const int32_t row = static_cast<int32_t>(position / cols);
  const int32_t col = static_cast<int32_t>(position % cols);
  const QRXString& rowName = (*mvNames)[row];
  const QRXString& colName = (*mvNames)[col];
  // An empty name is handed over as a null text that is not valid, so the field reads as missing
  // instead of holding an empty category.
  setText(mvRowField, rowName.length() > 0 ? rowName.c_str() : nullptr, rowName.length() > 0);
  setText(mvColumnField, colName.length() > 0 ? colName.c_str() : nullptr, colName.length() > 0);
  mvValueField->setValue(mvMatrix->getElement(row, col));
  return 1;
}
