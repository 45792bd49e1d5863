// Internal to the kernel library: what the built-in functions and the
// SAS-style formats share: access to the argument fields and the result
// buffer of a text-valued function.
//
// The buffer lives in the computed field's context pointer from open to
// close. Open reserves the width (the field width) and the terminating NUL;
// a text that needs more makes the buffer grow once and keeps that room, so
// a record costs no allocation in the normal case and nothing is ever cut
// or written past the end. The result pointer always points at the buffer's
// text after a change.
#ifndef QRX_FUNCTION_INTERNAL_H
#define QRX_FUNCTION_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "QRXField.h"
#include "QRXFieldTypes.h"

namespace qrxfunc {

// --- argument fields -----------------------------------------------------------
// An argument position beyond the fields counts as an absent argument:
// width 0, missing value.

inline QRXField* arg(QRXField** fields, int32_t nbFields, int32_t i) {
  return (fields != nullptr && i < nbFields) ? fields[i] : nullptr;
}
inline int32_t argWidth(QRXField** fields, int32_t nbFields, int32_t i) {
  QRXField* f = arg(fields, nbFields, i);
  return f != nullptr ? f->getFieldWidth() : 0;
}
// The argument's real through v; 0 when it is missing.
inline int realArg(QRXField** fields, int32_t nbFields, int32_t i, double& v) {
  QRXField* f = arg(fields, nbFields, i);
  return f != nullptr && f->getRealValue(v) ? 1 : 0;
}
// The argument's text through s; 0 when it is missing or null.
inline int textArg(QRXField** fields, int32_t nbFields, int32_t i, const char*& s) {
  QRXField* f = arg(fields, nbFields, i);
  s = nullptr;
  return f != nullptr && f->getStringValue(s) && s != nullptr ? 1 : 0;
}

inline int32_t decimalDigits(int64_t n) {
  int32_t d = 1;
  for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++d;
  return d;
}

// --- the text result --------------------------------------------------------------

class TextResult {
 public:
  // At open: the field's buffer (made when it has none) with room for width
  // bytes, holding the empty text.
  static TextResult& open(void*& context, char*& result, int32_t width) {
    TextResult& r = of(context);
    r.mvText.clear();
    if (width > 0) r.mvText.reserve(static_cast<size_t>(width));
    result = r.text();
    return r;
  }
  // At close: frees the buffer; result and context become null.
  static void close(void*& context, char*& result) {
    delete static_cast<TextResult*>(context);
    context = nullptr;
    result = nullptr;
  }
  // The field's buffer; a compute without open makes one.
  static TextResult& of(void*& context) {
    if (context == nullptr) context = new TextResult;
    return *static_cast<TextResult*>(context);
  }

  char* text() { return &mvText[0]; }
  size_t length() const { return mvText.size(); }
  std::string& str() { return mvText; }

  char* assign(const char* bytes, size_t n) {
    mvText.assign(bytes, n);
    return text();
  }
  char* assign(const char* s) { return assign(s, std::strlen(s)); }
  char* clear() {
    mvText.clear();
    return text();
  }
  // Room for a writer: n bytes (and the NUL) from the current end on; the
  // writer then calls finish with the new length.
  char* room(size_t n) {
    const size_t at = mvText.size();
    mvText.resize(at + n);
    return &mvText[at];
  }
  char* finish(size_t length) {
    mvText.resize(length);
    return text();
  }

 private:
  TextResult() = default;
  std::string mvText;
};

// The events of a text function other than a record: open (the width and
// the buffer), close (the buffer freed), undo and rewind (nothing). True
// when the event was one of them.
inline bool textEvent(QRX_ComputationState state, char*& result, int32_t& width, void*& context,
                      int32_t openWidth) {
  switch (state) {
    case QRX_CS_OPEN:
      width = openWidth < 0 ? 0 : openWidth;
      TextResult::open(context, result, width);
      return true;
    case QRX_CS_CLOSE:
      TextResult::close(context, result);
      return true;
    case QRX_CS_RECORD_READ:
      return false;
    default:
      return true;
  }
}

}  // namespace qrxfunc

#endif
