// Helpers shared by the field classes (internal to the kernel library).
#ifndef QRX_FIELD_INTERNAL_H
#define QRX_FIELD_INTERNAL_H

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "QRXArray.h"
#include "QRXMsg.h"

namespace qrxfield {

// A list of new[] texts, with its texts.
inline void deleteTexts(QRXArray<char*>* texts) {
  if (texts == nullptr) return;
  for (int32_t i = 0; i < texts->size(); ++i) delete[] (*texts)[i];
  delete texts;
}

// A new[] copy, or null for null.
inline char* copyText(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

// A list of texts that frees them however its maker ends.
using TextList = std::unique_ptr<QRXArray<char*>, void (*)(QRXArray<char*>*)>;
inline TextList newTextList(int32_t capacity) {
  return TextList(new QRXArray<char*>(nullptr, capacity), deleteTexts);
}

// Adds a copy of text; nothing is lost when the list cannot grow.
inline void addCopy(QRXArray<char*>& list, const char* text) {
  std::unique_ptr<char[]> copy(copyText(text));
  list.addAsLast(copy.get());
  copy.release();
}

// Names compare byte for byte; two absent names are equal.
inline bool sameName(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// "%.<precision>g" in neutral notation into buffer (NUL-terminated; size
// bytes, 32 hold every double at the precisions used here).
inline const char* realText(double v, int precision, char* buffer, size_t size) {
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + size - 1, v, std::chars_format::general, precision);
  *(r.ec == std::errc() ? r.ptr : buffer) = '\0';
  return buffer;
}

inline std::string realText(double v, int precision) {
  char buffer[40];
  return realText(v, precision, buffer, sizeof buffer);
}

inline short report(short severity, int32_t number, const char* a1 = nullptr,
                    const char* a2 = nullptr, const char* a3 = nullptr,
                    const char* a4 = nullptr) {
  return QRXMsg::exception(severity, QRX_DACC, number, a1, a2, a3, a4);
}

// A message argument for an absent name.
inline const char* nameText(const char* name) { return name != nullptr ? name : ""; }

}  // namespace qrxfield

#endif
