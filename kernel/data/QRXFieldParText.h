// The field parameter text: the keywords after a field's position in a
// data-source parameter text (precision, cycle, histogram declaration, listed
// values), their reader and their writers, and the positional entry of a
// field in an output parameter file.
//
// Reading goes through the keyword tokenizer (QRXBuffer): every keyword may
// be left out, but they can only come in the order the writer uses; a word
// that is no keyword of the field waits for the next reader.
//
// Ownership: the readers return new fields that the caller owns; a field
// takes over the descriptor it is built with, also when its text was bad.
//
// Thread safety: one thread per stream and field; the tokenizer state is per
// thread.
#ifndef QRX_FIELD_PAR_TEXT_H
#define QRX_FIELD_PAR_TEXT_H

#include <cstdint>
#include <iosfwd>
#include <string>

#include "QRXFieldTypes.h"
#include "qrxexport.h"

class QRXCategoricalField;
class QRXField;
class QRXFieldDescr;
class QRXNumericField;

// A numeric field of that name and type (reduced to 1, 2 or 4) over the
// descriptor, with its keywords read from the text. status becomes -2 after
// error 1290, 1291, 1292, 1293, the tokenizer's 2002 (an unknown width unit)
// or a missing value line, and stays as the caller set it otherwise. The
// field is returned in either case. The field takes the descriptor, which is
// freed when the field cannot be made.
QRX_EXPORT QRXNumericField* qrxNewNumericField(short& status, std::istream& in, const char* name,
                                               QRX_FieldType type, QRXFieldDescr* descr);
// A categorical field (type 0 or 5) with its "value-range" read from the
// text. A binary field must list exactly 2 values (else error 2085) and gets
// "0" and "1" when it lists none. status as above.
QRX_EXPORT QRXCategoricalField* qrxNewCategoricalField(short& status, std::istream& in,
                                                       const char* name, QRX_FieldType type,
                                                       QRXFieldDescr* descr);

// The keywords of the field on the current line and a line end, then
// writeCommonParFormat.
QRX_EXPORT void writeFieldParFormat(const QRXField& field, std::ostream& out, int flag);
// The "value-range" lines of a closed value range and, when flag is 0, the
// "name-mapping" line. A continuous field writes nothing.
QRX_EXPORT void writeCommonParFormat(const QRXField& field, std::ostream& out, int flag);
// The positional entry of an output parameter file: type, the type's
// numbers, the listed values and the name mapping.
QRX_EXPORT void writeFieldMnbFormat(const QRXField& field, std::ostream& out);
QRX_EXPORT void writeSpecificMnbFormat(const QRXField& field, std::ostream& out);

namespace qrxpartext {

// The next token as a real in neutral notation: 1, or 0 after error 2001
// (the token read, "number"), the token used up.
int readReal(std::istream& in, double& value);
// The next token as a whole number: 1, or 0 after error 2001.
int readInteger(std::istream& in, int32_t& value);
// A 64-bit whole number, for byte offsets.
int readInteger64(std::istream& in, int64_t& value);
// The start of a field entry: the name line, then the type and cardinality
// keywords. 0, or -2 (at the end of the text, or after error 2002).
short readFieldHeader(std::istream& in, std::string& name, QRX_FieldType& type,
                      QRX_Cardinality& cardinality);

}  // namespace qrxpartext

#endif
