// Checks of an XML text in memory that the parser library cannot make
// itself.
//
// The library takes a NUL character for the end of its input: whatever
// follows a NUL is never read, so a document with trailing garbage behind a
// NUL would be accepted. findEmbeddedNul finds a NUL (a zero code unit) that
// is followed by anything but more NULs; NULs that only end the buffer, as
// qrxTestFileToBuffer appends one, are fine. The width of a code unit comes
// from the encoding the parse forces, else from the byte-order mark or the
// first character, as the library detects it.
//
// findCrowdedTag finds a start tag of more attributes than a limit before
// the library scans it: the library reads all of a tag's attributes before
// anyone hears of the tag, at a cost out of all proportion to the text. It
// counts the "=" of a tag outside its quoted values, and skips comments,
// CDATA sections and processing instructions; a text with a document type
// declaration is left to the parse. A text in which no run from one "<" to
// the next holds more "=" than the limit passes in one cheap pass.
//
// Thread safety: pure functions.
#ifndef QRX_XML_INPUT_CHECK_H
#define QRX_XML_INPUT_CHECK_H

#include <cstddef>
#include <cstdint>

#include "qrxexport.h"

namespace qrxxml {

// A place in the text: 1-based line and column in code units.
struct TextPosition {
  uint64_t line;
  uint64_t column;
};

// Bytes per code unit (1, 2 or 4) of text in the forced encoding (null or
// empty: none forced).
int codeUnitWidth(const unsigned char* bytes, size_t length, const char* forcedEncoding);

// True with the position when a NUL is followed by other content.
bool findEmbeddedNul(const unsigned char* bytes, size_t length, const char* forcedEncoding,
                     TextPosition& where);

// Whether some run from one "<" to the next holds more than limit "=": when
// not, no start tag has more than limit attributes.
QRX_EXPORT bool mayHoldCrowdedTag(const unsigned char* bytes, size_t length, const char* forcedEncoding,
                                  size_t limit);

// True with the position of its "<" when a start tag has more than limit
// attributes.
QRX_EXPORT bool findCrowdedTag(const unsigned char* bytes, size_t length, const char* forcedEncoding,
                               size_t limit, TextPosition& where);

}  // namespace qrxxml

#endif
