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
// Thread safety: pure functions.
#ifndef QRX_XML_INPUT_CHECK_H
#define QRX_XML_INPUT_CHECK_H

#include <cstddef>
#include <cstdint>

namespace qrxxml {

// Where a NUL stands: 1-based line and column in code units.
struct NulPosition {
  uint64_t line;
  uint64_t column;
};

// Bytes per code unit (1, 2 or 4) of text in the forced encoding (null or
// empty: none forced).
int codeUnitWidth(const unsigned char* bytes, size_t length, const char* forcedEncoding);

// True with the position when a NUL is followed by other content.
bool findEmbeddedNul(const unsigned char* bytes, size_t length, const char* forcedEncoding,
                     NulPosition& where);

}  // namespace qrxxml

#endif
