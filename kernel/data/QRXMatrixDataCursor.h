// Record sources over matrices held in memory.
//
// QRXMatrixDataCursor delivers the rows of a text matrix as records, one
// field per matrix column: numeric fields read their text in neutral
// notation, categorical fields take it without trailing blanks (a blank text
// is missing). It is built from the "MATRIX" section of a data-source
// parameter text or from a matrix built in memory.
//
// QRXMatrix2DataCursor delivers the cells of a square real matrix as records
// of three fields: "0" the row's name, "1" the column's name (categorical)
// and "2" the cell's value (numeric).
//
// Both hold all their data in memory, so opening, rewinding and closing
// cannot fail. Ownership: a cursor owns its matrix copy, the value texts of
// a text matrix (taken over from the caller, or read from the text) and the
// fields it creates.
//
// Thread safety: one thread at a time per cursor and its fields.
#ifndef QRX_MATRIX_DATA_CURSOR_H
#define QRX_MATRIX_DATA_CURSOR_H

#include <cstdint>
#include <istream>
#include <memory>

#include "QRXArray.h"
#include "QRXDMatrix.h"
#include "QRXDataInput.h"
#include "QRXFieldTypes.h"
#include "QRXMatrix.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXCategoricalField;
class QRXField;
class QRXNumericField;

// The type and cardinality keywords of a field entry of a parameter text:
// "cont", "num", "cat", "discr-num" or "bin", then "single" or "multiple".
// 0, or -2 after message 2002 for another word.
QRX_EXPORT short qrxReadFieldParams(std::istream& in, QRX_FieldType& type,
                                    QRX_Cardinality& cardinality);

// What both matrix cursors share: a read position over records held in
// memory (base table type 3).
class QRX_EXPORT QRXMemoryDataCursor : public QRXDataSourceInput {
 protected:
  QRXMemoryDataCursor();
  // The number of records held.
  virtual int64_t recordCount() const = 0;
  // Reading starts at the first record.
  short open2() override;
  short rewind2() override { return open2(); }
  // 1 and n records passed over, or 0 and nothing changed when fewer remain.
  int skipRecord2(int32_t n) override;
  void close2() override {}
  // The index of the record to read now (from 0); -1 and state 1 at the end.
  int64_t nextPosition();

 private:
  int64_t mvPosition = 0;
};

class QRX_EXPORT QRXMatrixDataCursor : public QRXMemoryDataCursor {
 public:
  // From the "MATRIX" section of a parameter text: the matrix, then
  // "datafields", the count, and per field its name line, type and
  // cardinality, its matrix column (from 1) and its field keywords
  // (QRXFieldParText.h). status -2 on failure.
  QRXMatrixDataCursor(short& status, std::istream& in, const char* name, QRX_CursorType type);
  // From memory: the matrix is copied and its value texts are taken over
  // (also with a negative status; not when the constructor throws).
  // Column c (from 1) becomes a field named by the c-th name (or "c - 1"
  // without one) of the c-th type (the list's default without one). A column
  // of type unknown gives error 2003 and status -2.
  QRXMatrixDataCursor(short& status, const QRXString& name, const QRXArray<QRXString>* names,
                      const QRXArray<QRX_FieldType>* types, const QRXMatrix<char*>& matrix,
                      QRX_CursorType type);
  ~QRXMatrixDataCursor() override;

  // The number of rows.
  int32_t getInputSize() override;

  // Adds a computed field as addComputedField does; the cursor owns it.
  void adoptComputedField(QRXField* field);

 protected:
  QRXMatrixDataCursor();

  int64_t recordCount() const override;
  int getNextRecord2() override;

 private:
  // Registers a new field reading column (from 1); the cursor owns it.
  void addOwnField(QRXField* field, int32_t column, bool inAllFields);
  void releaseTexts();

  QRXMatrix<char*> mvMatrix;
  QRXArray<QRXField*> mvOwnFields;
  QRXArray<int32_t> mvColumns;  // the column of each own field
};

class QRX_EXPORT QRXMatrix2DataCursor : public QRXMemoryDataCursor {
 public:
  // Copies matrix and names. Without either, status -2; names that do not
  // match both the rows and the columns give error 2609 and -2.
  QRXMatrix2DataCursor(short& status, const QRXString& name, const QRXArray<QRXString>* names,
                       const QRXDMatrix<double>* matrix, QRX_CursorType type);
  ~QRXMatrix2DataCursor() override;

  // Rows times columns.
  int32_t getInputSize() override;

 protected:
  QRXMatrix2DataCursor();

  // Rows times columns; none when the construction failed.
  int64_t recordCount() const override;
  int getNextRecord2() override;

 private:
  std::unique_ptr<QRXDMatrix<double>> mvMatrix;
  std::unique_ptr<QRXArray<QRXString>> mvNames;
  QRXCategoricalField* mvRowField = nullptr;     // "0", owned
  QRXCategoricalField* mvColumnField = nullptr;  // "1", owned
  QRXNumericField* mvValueField = nullptr;       // "2", owned
};

#endif
