// Locales, \u-escaped texts and the iconv-style UCS-2 helpers.
//
// QRXLocale wraps a Unicode-library locale with the decimal separator that
// national number text uses. QRXUESCAPE turns a text with \uXXXX escapes into
// UTF-16. QRXUNLS holds small conversion helpers in the manner of iconv.
//
// Thread safety: objects belong to one thread at a time; QRXUNLS functions
// are safe when each thread passes its own converter.
#ifndef QRX_CODEPAGE_H
#define QRX_CODEPAGE_H

#include <cstddef>

#include <unicode/locid.h>

#include "QRXString.h"

// The Unicode library's default locale. Its first making, when memory runs
// out, reports message 1003 and throws QRXMemoryException (the library would
// wait on its own lock for good).
QRX_EXPORT const icu::Locale& qrxDefaultLocale();

// Makes the Unicode library's caches of resource bundles, data files and
// converter names, which fail every later use in the process when memory
// failed their first making; they are made with room (QRXStartRoom). For a
// host to call while it loads or before its first statement; false when
// memory ran out (the next call tries again). Once made, true at once.
QRX_EXPORT bool qrxMakeUnicodeCaches() noexcept;

class QRX_EXPORT QRXLocale {
 public:
  // The library's default locale with the separator '.', asking nothing.
  QRXLocale();
  // Takes ownership of locale and asks the library for its decimal separator:
  // the low byte of the symbol's first unit, 0xFF for an empty symbol, 0 when
  // the library has no number symbols for it.
  explicit QRXLocale(icu::Locale* locale);
  QRXLocale(const QRXLocale& other);
  QRXLocale& operator=(const QRXLocale& other);
  ~QRXLocale();

  const icu::Locale& getLocale() const { return *mvLocale; }
  char getDecimalSeparator() const { return mvSeparator; }

 private:
  icu::Locale* mvLocale;
  char mvSeparator;
};

class QRX_EXPORT QRXUESCAPE {
 public:
  explicit QRXUESCAPE(const char* text) : mvText(text), mvUnits(nullptr) {}
  ~QRXUESCAPE() { delete[] mvUnits; }
  QRXUESCAPE(const QRXUESCAPE&) = delete;
  QRXUESCAPE& operator=(const QRXUESCAPE&) = delete;
  // Zero-terminated UTF-16, built on the first call.
  const UChar* asUTF16();

 private:
  const char* mvText;
  UChar* mvUnits;
};

class QRX_EXPORT QRXUNLS {
 public:
  // Both open the library's default converter; (UConverter*)-1 on failure.
  static UConverter* iconv_openToUCS2();
  static UConverter* iconv_openFromUCS2();
  static int iconv_closeUCS2(UConverter* conv);
  static int iconvToUCS2(UConverter* conv, const char** source, size_t* sourceBytes,
                         char** target, size_t* targetBytes, int swap);
  static int iconvFromUCS2(UConverter* conv, char** source, size_t* sourceBytes, char** target,
                           size_t* targetBytes, int swap);
  static void swapBytes(char* bytes, size_t n);
  static int countWords(const char* text);
  static char* newStr(const char* text);
  // Scrambles the n bytes in place, each with a key that moves with its
  // position; the operation is its own inverse, so decryptInPlace is the
  // same. It only keeps a text from being read at a glance.
  static void encryptInPlace(char* bytes, size_t n);
  static void decryptInPlace(char* bytes, size_t n);
  // A new[] text of printable characters (upper-case hexadecimal) from which
  // decodeNLS gives the text back; null for a null text. The scrambling only
  // keeps a text from being read at a glance: it is no protection.
  static char* encodeNLS(const char* text);
  // The reverse of encodeNLS, a new[] text in the default code page; null for
  // a null text or one that encodeNLS did not write.
  static char* decodeNLS(const char* text);
};

#endif
