// QRXOutputCursor: the abstract record sink. A sink takes the fields whose
// current values make a record (initRecord), is opened for a number of
// records, writes the current values as one record at each putRecord, and
// is closed at the end. Subclasses supply the primitives open2, putRecord2,
// close2 and keep the state (3 closed after construction and close, 0 open,
// 2 after a failed write or close).
//
// Ownership: the sink owns its two names and its copy of the field list; the
// fields stay the caller's.
//
// Thread safety: one thread at a time per sink and its fields.
#ifndef QRX_OUTPUT_CURSOR_H
#define QRX_OUTPUT_CURSOR_H

#include <cstdint>

#include "QRXArray.h"
#include "QRXDataInput.h"
#include "qrxexport.h"

class QRXField;

class QRX_EXPORT QRXOutputCursor {
 public:
  QRXOutputCursor(const QRXOutputCursor&) = delete;
  QRXOutputCursor& operator=(const QRXOutputCursor&) = delete;

  // Open for writing n records.
  virtual short open2(int32_t n) = 0;
  // Writes the fields' current values as one record.
  virtual short putRecord2() = 0;
  virtual short close2() = 0;
  virtual ~QRXOutputCursor();
  // Takes the fields whose values make a record.
  virtual short initRecord(const QRXArray<QRXField*>* fields) = 0;
  virtual QRX_State getState() const = 0;

  // Only from the closed state: the status of open2. Otherwise warning 2105
  // with the name and 1; the opening in force stays.
  short open(int32_t n);
  // 1 when the record was written.
  int putRecord();
  // The status of close2; when closed already, warning 2106 with the name
  // and 1.
  short close();

  // Null when none.
  const char* getName() const { return mvName; }
  const char* getParFileName() const { return mvParFileName; }

 protected:
  // Copies both names (null for none); no fields; closed.
  QRXOutputCursor(const char* name, const char* parFileName);
  // Replaces the field list by a copy of fields (an empty one for null).
  void setFieldList(const QRXArray<QRXField*>* fields);

  char* mvName = nullptr;
  char* mvParFileName = nullptr;
  QRXArray<QRXField*>* mvFields = nullptr;
  int32_t mvNbFields = 0;
  QRX_State mvState = QRX_ST_CLOSED;
};

#endif
