// Helpers shared by the field classes (internal to the kernel library).
#ifndef QRX_FIELD_INTERNAL_H
#define QRX_FIELD_INTERNAL_H

#include <charconv>
#include <cstdint>
#include <cstring>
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
