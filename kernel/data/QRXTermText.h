// Internal to the kernel library: the pieces of parameter text that terms
// and record filters share, read through the keyword tokenizer.
#ifndef QRX_TERM_TEXT_H
#define QRX_TERM_TEXT_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "QRXArray.h"

class QRXDataInput;
class QRXField;

namespace qrxterm {

// A text handed out by the tokenizer (new[]).
struct TextDeleter {
  void operator()(char* text) const { delete[] text; }
};
typedef std::unique_ptr<char, TextDeleter> OwnedText;

// The next token ("" at the end of the text).
std::string readTokenText(std::istream& in);

// The next token as a whole integer: 1 with the number, else 0 (a token that
// is no integer, or the end of the text). token receives the text read, for
// messages.
int readCount(std::istream& in, int32_t& count, std::string& token);

// Reads n argument lines (a field name after any first character but "C",
// or a constant) into a new[] array of n fields, null for n = 0. Constants go
// to owned, created when null. 0, or -2 with error 2009 (the data input's
// name, the line without its first character) and no array.
short readArgumentFields(std::istream& in, QRXDataInput* input, int32_t n,
                         QRXArray<QRXField*>*& owned, QRXField**& fields);

}  // namespace qrxterm

#endif
