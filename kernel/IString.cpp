/*
 * Carries out string operations by forwarding each one to the single QRXString member and adapting
 * the conventions on the way. Positions are shifted down by one before a call, and search results
 * are shifted back up. The changing operations work in place and return *this, so calls can be
 * chained; the static strippers run them on a copy. Conversion statuses end in local variables and
 * never reach the caller.
 */
#include "IString.h"

#include <istream>
#include <ostream>

#include "QRXCodePage.h"

IString::IString(int value) : mvString(QRXString::fromInt(value)) {}

// Where long has 64 bits, only the low 32 survive: 4294967297 becomes 1.
IString::IString(long value) : mvString(QRXString::fromInt(static_cast<int32_t>(value))) {}

IString::IString(unsigned value) : mvString(QRXString::fromNumber(value)) {}

IString::IString(unsigned long value)
    : mvString(QRXString::fromNumber(static_cast<uint32_t>(value))) {}

IString::IString(double value) {
  int status = 0;
  mvString = QRXString::fromRealNLS(value, status, QRXString::getDefaultLocale(), 15, 100);
}

char& IString::operator[](uint32_t i) {
  // The caller may write the byte: the text must be this string's own and
  // the cached second form can no longer be trusted.
  mvString.makeRepUnshared(1);
  mvString.mvRep->cacheKind = QRX_CACHE_NONE;
  // The cache is reset at the call, not at the write, so use the reference at once: a later copy
  // of the string may share this representation.
  return mvString.mvRep->text[i - 1];
}

namespace {

inline uint32_t fromOneBased(uint32_t found) { return found == QRXString::npos ? 0 : found + 1; }

// Starts 0 and 1 both give 0, and 5 gives 4. Without the test, 0 - 1 would wrap to 4294967295.
inline uint32_t toZeroBased(uint32_t start) { return start == 0 ? 0 : start - 1; }

}  // namespace

uint32_t IString::indexOf(const IString& s, uint32_t start) const {
  return fromOneBased(mvString.find(s.mvString, toZeroBased(start)));
}

uint32_t IString::indexOf(const char* text, uint32_t start) const {
  return fromOneBased(mvString.find(QRXString(text), toZeroBased(start)));
}

uint32_t IString::indexOf(char ch, uint32_t start) const {
  return fromOneBased(mvString.find(ch, toZeroBased(start)));
}

uint32_t IString::occurrencesOf(const char* text) const {
  return mvString.occurrencesOf(QRXString(text));
}

IString IString::subString(uint32_t start) const { return mvString.substr(start - 1); }

IString IString::subString(uint32_t start, uint32_t n, char pad) const {
  QRXString part = mvString.substr(start - 1, n);
  // Counted in units, not bytes, because n is in units too. For "abcd", subString(3, 5, '.') takes
  // "cd", finds 2 units and appends 3 pads: "cd...".
  const uint32_t units = part.ulength();
  if (units < n) part.append(n - units, pad);
  return part;
}

IString IString::word(uint32_t n) const { return mvString.word(n); }

uint32_t IString::numWords() const { return mvString.numWords(); }

IString& IString::change(const IString& from, const IString& to) {
  mvString.change(from.mvString, to.mvString);
  return *this;
}

IString& IString::strip() {
  mvString.stripBlanks();
  return *this;
}

IString& IString::stripLeading() {
  mvString.stripLeadingBlanks();
  return *this;
}

IString& IString::stripTrailing() {
  mvString.stripTrailingBlanks();
  return *this;
}

IString IString::stripBlanks(const IString& s) {
  IString copy(s);
  return copy.strip();
}

IString IString::stripLeadingBlanks(const IString& s) {
  IString copy(s);
  return copy.stripLeading();
}

IString IString::stripTrailingBlanks(const IString& s) {
  IString copy(s);
  return copy.stripTrailing();
}

IString& IString::leftJustify(uint32_t n, char pad) {
  mvString.leftJustify(n, pad);
  return *this;
}

IString& IString::upperCase() {
  mvString.toUpper();
  return *this;
}

// The status is dropped, so the result alone does not show whether the text was a number.
int32_t IString::asInt() const {
  int status = 0;
  return mvString.asInteger(status);
}

double IString::asDouble() const {
  int status = 0;
  return mvString.asDoubleNLS(status, QRXString::getDefaultLocale());
}

IString IString::operator+(const IString& s) const { return mvString + s.mvString; }

IString IString::operator+(const char* text) const { return mvString + QRXString(text); }

IString& IString::operator+=(const IString& s) {
  mvString.append(s.mvString);
  return *this;
}

IString& IString::operator+=(const char* text) {
  mvString.append(QRXString(text));
  return *this;
}

// An empty result can be an empty line or the end of input; the caller tells them apart by the
// state of the stream.
IString IString::lineFrom(std::istream& in, char delim) {
  QRXString line;
  getline(in, line, delim);
  return line;
}

std::ostream& operator<<(std::ostream& out, const IString& s) {
  // Unformatted output by length: zero bytes inside the text are written too, and the stream's
  // width and fill have no effect.
  return out.write(s.asQRXString().c_str(), static_cast<std::streamsize>(s.length()));
}
