// QRXLangContext: how an XML text in memory is to be read.
//
// A plain value. The converter turns the names and values of a document into
// QRXString and back; it is shared, never owned: whoever made it closes it
// after every document that uses it is gone. Copies share the converter.
//
// Thread safety: converters are per-thread objects, so a context (and every
// document parsed with it) stays on the thread that owns its converter.
#ifndef QRX_LANG_CONTEXT_H
#define QRX_LANG_CONTEXT_H

#include "QRXString.h"

struct UConverter;

struct QRXLangContext {
  QRXLangContext() : converter(nullptr), utf16BE(0) {}

  // Null means the calling thread's default converter.
  UConverter* converter;
  // Non-zero: the text is UTF-16 in big-endian order (a byte-order mark is
  // not needed).
  int utf16BE;
  // The encoding to impose when parsing; empty lets the parser detect it.
  QRXString encodingName;
};

#endif
