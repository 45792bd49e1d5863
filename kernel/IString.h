// IString: the older string interface, kept for code written against it.
//
// An IString holds exactly one QRXString and forwards to it; an IString and a
// QRXString made from it share one representation. What differs is the
// convention: positions count from 1 (0 means "not found"), substrings can be
// padded to a length, numbers convert without a status, and the strippers
// also come as static functions that return a changed copy. Positions are
// UTF-16 units plus 1, as the character operations of QRXString count units.
//
// Thread safety: that of QRXString (one thread at a time per representation).
#ifndef QRX_ISTRING_H
#define QRX_ISTRING_H

#include <cstdint>
#include <iosfwd>

#include "QRXString.h"
#include "qrxexport.h"

class QRX_EXPORT IString {
 public:
  IString() {}
  IString(int value);
  IString(long value);  // cut to 32 bits, as every long of the system
  IString(unsigned value);
  IString(unsigned long value);  // cut to 32 bits
  // National text: the thread's default locale, 15 digits, at most 100 characters.
  IString(double value);
  IString(char ch) : mvString(&ch, 1) {}
  IString(const char* text) : mvString(text) {}
  IString(const unsigned char* text) : mvString(reinterpret_cast<const char*>(text)) {}
  IString(const char* bytes, unsigned n) : mvString(bytes, n) {}
  IString(const QRXString& s) : mvString(s) {}

  const QRXString& asQRXString() const { return mvString; }
  uint32_t length() const { return mvString.length(); }
  uint32_t size() const { return mvString.size(); }

  // Byte i - 1. Requires: 1 <= i <= length().
  char operator[](uint32_t i) const { return mvString[i - 1]; }
  // A writable byte i - 1 of a representation of this string's own.
  // Requires: 1 <= i <= length().
  char& operator[](uint32_t i);

  // Position (from 1) of the first occurrence at or after start, or 0.
  // Start 0 searches from the beginning as 1 does.
  uint32_t indexOf(const IString& s, uint32_t start = 1) const;
  uint32_t indexOf(const char* text, uint32_t start = 1) const;
  uint32_t indexOf(char ch, uint32_t start = 1) const;
  uint32_t occurrencesOf(const char* text) const;

  // From start to the end. Requires: 1 <= start <= length in units + 1.
  IString subString(uint32_t start) const;
  // n units from start, padded with pad up to n units.
  IString subString(uint32_t start, uint32_t n, char pad = ' ') const;
  // Word n, counted from 1.
  IString word(uint32_t n) const;
  uint32_t numWords() const;

  // Every occurrence replaced, left to right, never searching inserted text.
  IString& change(const IString& from, const IString& to);

  IString& strip();
  IString& stripLeading();
  IString& stripTrailing();
  static IString stripBlanks(const IString& s);
  static IString stripLeadingBlanks(const IString& s);
  static IString stripTrailingBlanks(const IString& s);

  IString& leftJustify(uint32_t n, char pad = ' ');
  IString& upperCase();  // the thread's default locale

  // Without a status: what the readers give for a text that is no number.
  int32_t asInt() const;
  double asDouble() const;  // national text of the thread's default locale

  IString operator+(const IString& s) const;
  IString operator+(const char* text) const;
  IString& operator+=(const IString& s);
  IString& operator+=(const char* text);

  // The next line up to delim.
  static IString lineFrom(std::istream& in, char delim = '\n');

 private:
  QRXString mvString;
};

inline bool operator==(const IString& a, const IString& b) {
  return a.asQRXString() == b.asQRXString();
}
inline bool operator!=(const IString& a, const IString& b) {
  return a.asQRXString() != b.asQRXString();
}
inline bool operator!=(const IString& a, const char* b) { return a.asQRXString() != b; }

QRX_EXPORT std::ostream& operator<<(std::ostream& out, const IString& s);

#endif
