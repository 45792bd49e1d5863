// Statistics tables of a regression model: QRXStatTable, a small table of
// named number or text columns (the model-fitting summary), and
// QRXAnovaTable, the 3 x 5 analysis-of-variance table (rows regression,
// residual, total). Both are written into and read from the model's PMML
// extension (X-StatTable, X-anovaTable).
//
// Ownership: each table owns its lists and columns. Readers report message
// 7500 (component kernel) with the missing element's or attribute's name
// and answer -2.
//
// Thread safety: one thread at a time.
#ifndef QRX_STAT_TABLE_H
#define QRX_STAT_TABLE_H

#include <cstdint>

#include "IString.h"
#include "QRXArray.h"
#include "QRXDOMDocument.h"
#include "QRXMatrix.h"
#include "qrxexport.h"

class QRXUXMLostream;

// A growable list of texts; out-of-range reads give the empty text.
typedef QRXArray<IString> QRXStringList;

class QRX_EXPORT QRXStatTable {
 public:
  QRXStatTable();
  ~QRXStatTable();
  QRXStatTable(const QRXStatTable&) = delete;
  QRXStatTable& operator=(const QRXStatTable&) = delete;

  void copyFrom(const QRXStatTable& other);
  // Clears the table and makes empty lists for n columns.
  void init(int32_t n);
  void makeTextColumn(int32_t i);
  void makeNumberColumn(int32_t i);
  void setColumnName(int32_t i, const IString& name);
  // Nothing for a column of the other kind or one that does not exist.
  void appendText(int32_t column, const IString& text);
  void appendNumber(int32_t column, double value);

  int isTextColumn(int32_t i) const;
  int isNumberColumn(int32_t i) const;
  IString getColumnName(int32_t i) const;
  // 0.0 for a text column or beyond the column's end.
  double getNumber(int32_t row, int32_t column) const;
  // Null for a number column; the empty text beyond the column's end.
  const IString* getText(int32_t row, int32_t column) const;
  // The length of the last column; 0 without columns.
  int32_t getNumberOfRows() const;
  void getDimensions(int32_t& rows, int32_t& columns) const;
  void clear();

  void writeXML(QRXUXMLostream& out) const;
  // Reads the X-StatTable child of element; every column becomes a text
  // column. 0 or -2.
  short readXML(QRXDOMDocument& document, const xercesc::DOMElement* element);

 private:
  typedef QRXArray<double> NumberColumn;
  void growTo(int32_t i);
  void deleteColumn(int32_t i);
  NumberColumn* numberColumn(int32_t i) const;
  QRXStringList* textColumn(int32_t i) const;
  int32_t columnLength(int32_t i) const;

  QRXStringList* mvNames;
  QRXArray<int32_t>* mvKinds;  // 1 number, 0 text
  QRXArray<void*>* mvColumns;  // NumberColumn* or QRXStringList* by kind
  IString mvEmpty;
};

class QRX_EXPORT QRXAnovaTable {
 public:
  QRXAnovaTable();
  // A copy of a 3 x 5 matrix of the regression result.
  explicit QRXAnovaTable(const QRXMatrix0<double>& matrix);
  ~QRXAnovaTable();
  QRXAnovaTable(const QRXAnovaTable&) = delete;
  QRXAnovaTable& operator=(const QRXAnovaTable&) = delete;

  // Degrees of freedom, sum of squares, mean squares, F value, F probability.
  void getRegressionRow(double& df, double& ss, double& ms, double& f, double& p) const;
  void getResidualRow(double& df, double& ss, double& ms) const;
  void getTotalRow(double& df, double& ss) const;
  void setRegressionRow(double df, double ss, double ms, double f, double p);
  void setResidualRow(double df, double ss, double ms);
  void setTotalRow(double df, double ss);
  // The 3 x 5 matrix: rows regression, residual, total.
  const QRXMatrix0<double>& getMatrix() const { return *mvMatrix; }

  void writeXML(QRXUXMLostream& out) const;
  // Reads the X-anovaTable child of element; rows stored before a failure
  // stay. 0 or -2.
  short readXML(QRXDOMDocument& document, const xercesc::DOMElement* element);

 private:
  double cell(int32_t row, int32_t column) const { return mvMatrix->getValue(row, column); }
  void set(int32_t row, int32_t column, double v) { mvMatrix->setValue(row, column, v); }

  QRXMatrix0<double>* mvMatrix;
};

#endif
