/*
 * Sorts a stored result into one of the kinds of ResultTypeId by its leading text alone. Both
 * constructors pass their text to checkType, which skips white space and tries the known prefixes
 * in turn. After the general V6 prefix it also reads a type number, which convertV6APItag maps to
 * a kind. Text that fits nothing leaves the kind unknown, without an error.
 */
#include "QRXDResTypeCheck.h"

#include <cctype>
#include <cstring>
#include <istream>

#include "QRXResultTexts.h"

namespace {

const int32_t cvMaxRead = 999;

bool startsWith(const char* text, int32_t n, const char* prefix) {
  const int32_t k = static_cast<int32_t>(std::strlen(prefix));
  return n >= k && std::memcmp(text, prefix, static_cast<size_t>(k)) == 0;
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

QRXDResTypeCheck::QRXDResTypeCheck(std::istream& in) : mvKind(unknown) {
  char text[cvMaxRead + 1];
  int32_t n = 0;
  while (n < cvMaxRead) {
    // Reading moves the stream on, and meeting its end also sets eofbit and failbit, so a caller
    // that wants to load the same stream must clear it and seek back.
    const int c = in.get();
    if (c == std::char_traits<char>::eof() || c == '\0') break;
    text[n++] = static_cast<char>(c);
  }
  text[n] = '\0';
  checkType(text, n);
}

QRXDResTypeCheck::QRXDResTypeCheck(const char* text, int32_t length) : mvKind(unknown) {
  if (text != nullptr && length < 0) length = static_cast<int32_t>(std::strlen(text));
  checkType(text, length);
}

QRXDResTypeCheck::ResultTypeId QRXDResTypeCheck::convertV6APItag(int32_t type) {
  if (type == 1) return assoc;
  if (type == 2 || type == 3 || (type >= 20 && type <= 23) || (type >= 25 && type <= 29)) return otherV6;
  if (type >= 4 && type <= 6) return treeClassif;
  if (type >= 7 && type <= 9) return neuralClassif;
  if (type >= 10 && type <= 12) return demogrCluster;
  if (type >= 13 && type <= 15) return neuralCluster;
  if (type == 16 || type == 17) return rbfValPred;
  if (type == 18 || type == 19) return neuralValPred;
  if (type == 24) return linPolyReg;
  return unknown;
}

void QRXDResTypeCheck::checkType(const char* text, int32_t length) {
  mvKind = unknown;
  if (text == nullptr) return;
  int32_t i = 0;
  while (i < length && isWhite(text[i])) ++i;
  const char* p = text + i;
  const int32_t n = length - i;
  if (startsWith(p, n, QRX_V6_LINREG_SIGNATURE)) {
    mvKind = linPolyReg;
  } else if (startsWith(p, n, QRX_V6_RESULT_TYPE)) {
    int32_t j = static_cast<int32_t>(std::strlen(QRX_V6_RESULT_TYPE));
    while (j < n && isWhite(p[j])) ++j;
    int32_t type = 0;
    int digits = 0;
    // Nine digits at most keep the number within int32_t. For "16" the loop goes 1, then 1 * 10 +
    // 6 = 16, which maps to rbfValPred; with no digit at all the kind is unknown.
    while (j < n && std::isdigit(static_cast<unsigned char>(p[j])) && digits < 9) {
      type = type * 10 + (p[j] - '0');
      ++j;
      ++digits;
    }
    mvKind = digits > 0 ? convertV6APItag(type) : unknown;
  } else if (startsWith(p, n, "<?xml")) {
    mvKind = xmlDocument;
  }
}
