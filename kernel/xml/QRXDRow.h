// The row collector of PMML inline tables, the text-to-value conversion of
// array entries, and the PMML Array writer.
//
// QRXDRow holds one row as (column name, column text) pairs in order of first
// appearance; a second column of the same name replaces the first one's text
// and keeps its place. QRXDSAXRow is the SAX content handler that collects a
// row from the events of its column elements: it stops collecting, keeping
// what it has, at an empty column name or at an element nested inside a
// column. The text of a column is gathered over every characters call until
// its end tag, however the parser splits it.
//
// qrxConvertFromString turns one entry text into an array element's type and
// answers 1 when the text converted, 0 when not (the value is stored either
// way). The char* form hands out a new[] text that the caller deletes.
//
// qrxWriteArrayXML writes one PMML "Array" element with n = max(count,
// minimum) entries (the array's default element beyond its count), each
// behind one blank; strings in double quotes with a backslash before every
// double quote inside them. A null array gives -2 and writes nothing.
//
// Thread safety: a row and a collector belong to one thread at a time.
#ifndef QRX_DROW_H
#define QRX_DROW_H

#include <cstdint>
#include <memory>
#include <string>

#include <xercesc/sax2/DefaultHandler.hpp>

#include "QRXArray.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXUXMLostream;

class QRX_EXPORT QRXDRow {
 public:
  QRXDRow();
  QRXDRow(const QRXDRow& other);
  QRXDRow& operator=(const QRXDRow& other);
  ~QRXDRow();

  // The column's index, or -1 for an empty name (nothing stored).
  int32_t addElement(QRXString name, QRXString value);
  int32_t getNbOfElements() const;
  // 1 and the text of the column of that name, else 0 (value unchanged).
  int getValue(const QRXString& name, QRXString& value) const;

 private:
  friend class QRXDSAXRow;
  void setValue(int32_t i, const QRXString& value);

  // Both null until the first column.
  std::unique_ptr<QRXArray<QRXString>> mvNames;
  std::unique_ptr<QRXArray<QRXString>> mvValues;
};

class QRX_EXPORT QRXDSAXRow : public xercesc::DefaultHandler {
 public:
  QRXDSAXRow();
  QRXDSAXRow(const QRXDSAXRow& other);
  QRXDSAXRow& operator=(const QRXDSAXRow& other);
  ~QRXDSAXRow() override;

  void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                    const xercesc::Attributes& attrs) override;
  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void endElement(const XMLCh* const uri, const XMLCh* const localname,
                  const XMLCh* const qname) override;

  // Each column as an element holding its escaped text; returns 0.
  int buildXML(QRXUXMLostream& out) const;

  const QRXDRow& getRow() const { return mvRow; }
  // 1 while collecting, 0 once the row left the form the collector reads.
  int isCollecting() const { return mvCollecting; }

 private:
  QRXDRow mvRow;
  int32_t mvCurrent;  // the open column, -1 for none
  int mvCollecting;
  std::u16string mvText;  // the open column's text so far
};

QRX_EXPORT int qrxConvertFromString(const QRXString& text, uint32_t& value);
QRX_EXPORT int qrxConvertFromString(const QRXString& text, int32_t& value);
QRX_EXPORT int qrxConvertFromString(const QRXString& text, double& value);
QRX_EXPORT int qrxConvertFromString(const QRXString& text, char*& value);
QRX_EXPORT int qrxConvertFromString(const QRXString& text, QRXString& value);

// 0, or -2 for a null array. A null text entry is written as "".
QRX_EXPORT short qrxWriteArrayXML(QRXUXMLostream& out, const QRXArray<int32_t>* array,
                                  int32_t minimum);
QRX_EXPORT short qrxWriteArrayXML(QRXUXMLostream& out, const QRXArray<double>* array,
                                  int32_t minimum);
QRX_EXPORT short qrxWriteArrayXML(QRXUXMLostream& out, const QRXArray<char*>* array,
                                  int32_t minimum);

#endif
