// Field descriptors: where and how wide a field's value is stored in a
// record, read by record sources and record sinks.
//
// Every field may own one descriptor (QRXField::getFieldDescr) and deletes
// it with itself through the virtual destructor. For a computed field the
// descriptor is its term: a term derives from QRXFieldDescr and overrides the
// computation hooks at the end of the class (eval for its result type,
// getAllFields, getReferencedFields); plain descriptors answer them with
// "nothing". The flat-file descriptor lives with the flat-file cursor.
//
// Thread safety: none; a descriptor is used with its field, by one thread at
// a time.
#ifndef QRX_FIELD_DESCR_H
#define QRX_FIELD_DESCR_H

#include <cstdint>

#include "QRXArray.h"
#include "QRXFieldTypes.h"
#include "qrxexport.h"

class QRXField;

class QRX_EXPORT QRXFieldDescr {
 public:
  // Width 0, local.
  QRXFieldDescr() = default;
  QRXFieldDescr(const QRXFieldDescr&) = delete;
  QRXFieldDescr& operator=(const QRXFieldDescr&) = delete;
  virtual ~QRXFieldDescr();

  // The width of the field in characters.
  int32_t fieldWidth() const { return mvFieldWidth; }
  void setFieldWidth(int32_t width) { mvFieldWidth = width; }
  // 1 for a computed field whose value depends on more than the current
  // record (a moving average), else 0.
  int nonLocalCompField() const { return mvNonLocal; }

  virtual QRX_FieldDescrType fieldDescrType() const;
  // The column's name and type name; null when unknown.
  virtual const char* getName() const;
  virtual const char* getType() const;
  virtual short getFCType() const;
  virtual short getFSqlType() const;
  virtual short getLength() const;
  virtual short getScale() const;
  virtual char getNullInd() const;  // '0'
  virtual const char* getUdt() const;
  virtual const char* getUdtSchema() const;

  // --- computation hooks of a term ------------------------------------------
  // The value of the computed field for the event through the argument, and
  // its validity. A real-valued term overrides the first, a text-valued one
  // the second (the text stays the term's). Plain descriptors answer 0.
  virtual int eval(double& value, QRX_ComputationState state);
  virtual int eval(char*& value, QRX_ComputationState state);
  // New arrays the caller deletes (not the fields): the term's arguments in
  // order, and the data fields it references (recursively through computed
  // arguments it owns). Null when there are none, and for plain descriptors.
  virtual QRXArray<QRXField*>* getAllFields() const;
  virtual QRXArray<QRXField*>* getReferencedFields() const;

 protected:
  void setNonLocalCompField(int flag) { mvNonLocal = flag; }

  int32_t mvFieldWidth = 0;
  int mvNonLocal = 0;
};

// The descriptor of a field built for output: only a width.
class QRX_EXPORT QRXOutputFieldDescr : public QRXFieldDescr {
 public:
  // A width of 0 or less becomes 10.
  explicit QRXOutputFieldDescr(int32_t width);
  QRX_FieldDescrType fieldDescrType() const override;
};

// The descriptor of a field read from a column of an in-memory matrix.
class QRX_EXPORT QRXMatrixFieldDescr : public QRXFieldDescr {
 public:
  QRXMatrixFieldDescr(int32_t width, int32_t column);
  int32_t columnNumber() const { return mvColumn; }

 private:
  int32_t mvColumn;
};

#endif
