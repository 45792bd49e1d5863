// QRXDataCursorAux: the reader of the data-source parameter text, the
// keyword text that describes a record source: its name, the kind of data
// ("ORVEXFILE" flat files, "PIPE", "MATRIX"), the fields, the computed
// fields and the record filter. The data part may also be taken from an
// output parameter file written by the flat-file writer.
//
// Ownership: the source created belongs to the caller, also when the status
// is negative (the pointer is null only when nothing was created). Computed
// fields read for a flat-file or pipe source belong to that source.
//
// Thread safety: one text per thread at a time (the tokenizer state is per
// thread).
#ifndef QRX_DATA_CURSOR_AUX_H
#define QRX_DATA_CURSOR_AUX_H

#include <iosfwd>

#include "QRXDataInput.h"
#include "QRXFieldTypes.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDataCursorAux {
 public:
  QRXDataCursorAux() = delete;

  // Reads a whole data-source parameter text. 0, or a negative status after
  // the message of the failing step (2002 for an unknown "datatype", 2087
  // for an output parameter file that cannot be opened, the errors of the
  // cursors, terms and record filter).
  static short createDataSourceInput(std::istream& in, QRXDataSourceInput*& source,
                                     QRX_CursorType type);
  // Reads only the "datatype" section and creates its cursor with that name.
  static short createDataSourceInput2(std::istream& in, const char* name,
                                      QRXDataSourceInput*& source, QRX_CursorType type);
  // The type and cardinality keywords of a field entry; 0, or -2 after 2002.
  static short readFieldParams(std::istream& in, QRX_FieldType& type,
                               QRX_Cardinality& cardinality);

 private:
  static short readComputedFields(std::istream& in, QRXDataSourceInput* source);
  static short readRecordFilter(std::istream& in, QRXDataSourceInput* source);
};

#endif
