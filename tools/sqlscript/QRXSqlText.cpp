/*
 * Turns names and values into quoted SQL text through one shared routine, given just a different
 * quote character, and cuts a qualified name in two at its first dot. Null input counts as empty
 * text.
 */
#include "QRXSqlText.h"

#include <cstring>
#include <string>

namespace {

std::string enclosed(const char* text, char quote) {
  size_t n = text ? std::strlen(text) : 0;
  while (n > 0 && text[n - 1] == ' ') --n;
  std::string out(1, quote);
  for (size_t i = 0; i < n; ++i) {
    out += text[i];
    // Doubling keeps the quote part of the text: it's becomes 'it''s'.
    if (text[i] == quote) out += quote;
  }
  out += quote;
  return out;
}

}  // namespace

QRXString qrxDelimitIdentifier(const char* name) {
  std::string s = enclosed(name, '"');
  return QRXString(s.data(), static_cast<uint32_t>(s.size()));
}

QRXString qrxQuoteLiteral(const char* value) {
  std::string s = enclosed(value, '\'');
  return QRXString(s.data(), static_cast<uint32_t>(s.size()));
}

void qrxSplitQualifiedName(const char* name, QRXString& schema, QRXString& table) {
  const char* text = name ? name : "";
  const char* dot = std::strchr(text, '.');
  if (!dot) {
    schema = QRXString();
    table = QRXString(text);
    return;
  }
  schema = QRXString(text, static_cast<uint32_t>(dot - text));
  if (dot[1] != '\0') table = QRXString(dot + 1);
}
