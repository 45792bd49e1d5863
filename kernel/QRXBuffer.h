// QRXBuffer: the keyword tokenizer under the older keyword text formats
// (result files, parameter texts, options).
//
// A reader checks that the next token is an expected keyword, may look one
// token ahead (a token that turned out to be something else waits for the
// next read), reads whole lines with blanks trimmed and reads counted blocks
// of text lines. Tokens are compared byte for byte; lines end at a line feed,
// which is consumed and not stored. Tokens and lines are read up to
// cvLineBound bytes (the line buffer doubles up to it, the token buffer
// grows up to it); the rest of a longer one is passed over, so that the
// reader meets a cut text and refuses it. A message quotes at most the
// first cvQuotedBytes bytes of a token.
//
// Ownership: texts handed out through a char*& are new[] arrays that the
// caller deletes with delete[].
//
// Thread safety: all state (line buffer, token buffer, the pending token and
// the two scratch buffers) is kept once per thread, so readers in different
// threads never meet. Within a thread one keyword text is read at a time.
#ifndef QRX_BUFFER_H
#define QRX_BUFFER_H

#include <cstdint>
#include <iosfwd>
#include <string>

#include "qrxexport.h"

class QRX_EXPORT QRXBuffer {
 public:
  // Capacity of the line buffer at start.
  static constexpr int32_t cvInitSize = 1000;
  // Least capacity of the token buffer and size of each scratch buffer.
  static constexpr int32_t cvAuxBufferSize = 104;
  // The longest line or token read; the most of a token a message quotes.
  static constexpr int32_t cvLineBound = 16 * 1024 * 1024;
  static constexpr int32_t cvQuotedBytes = 200;
  // The first cvQuotedBytes bytes of text, cut before a UTF-8 character
  // that would not fit whole.
  static std::string quoted(const char* text);

  QRXBuffer() = delete;

  // Capacity of the calling thread's line buffer in bytes.
  static int32_t size();
  // Makes the line buffer at least n bytes large; its content is not kept.
  static void extend(int32_t n);
  // Forgets the pending token.
  static void clearAuxBuffer();

  // Reads one line into the line buffer from byte pos on; with useAux a
  // pending token goes in front. false when nothing at all could be read
  // (end of stream or failure before the first character).
  static bool readLine(std::istream& in, int useAux, int32_t pos);

  // 1 when the next token equals expected; else message 2001 (token read,
  // expected) at severity and 0. The token is used up either way.
  static int checkToken(std::istream& in, const char* expected, short severity);
  // 1 when the next token equals expected; else 0 and the token waits for
  // the next read.
  static int checkOptionalToken(std::istream& in, const char* expected);
  // Looks the next token up among count names: found at i, value is
  // values[i] and the result 1; else message 2002 (token read, the names
  // joined by ", ") at severity and 0.
  static int checkTokens(std::istream& in, int32_t count, const char* const* names,
                         const int32_t* values, int32_t& value, short severity);
  // The index of the name the next token equals, or -1 with the token
  // waiting for the next read.
  static int32_t checkOptionalTokens(std::istream& in, int32_t count, const char* const* names);
  // A copy of the next token; 1, or 0 with an empty text when the stream
  // held no further token.
  static int readToken(std::istream& in, char*& out);

  // The next line with leading and trailing spaces removed (a pending token
  // in front when useAux); with skipEmpty, lines empty after trimming are
  // passed over. 0; at the end of the stream an empty text and the status of
  // warning 2006 (1).
  static short getLine(std::istream& in, char*& out, int skipEmpty, int useAux);
  // The next line as it is (a pending token stays pending), trailing spaces
  // removed when trimTrailing. Status as getLine.
  static short getWholeLine(std::istream& in, char*& out, int trimTrailing);
  // getWholeLine, keeping only the part from byte n on.
  static short getWholeLineTail(std::istream& in, char*& out, int32_t n, int trimTrailing);
  // A counted block: a line with the count n, then n + 1 lines joined by a
  // line feed. A negative count gives a null text. The status of the first
  // line that failed, else 0.
  static short getText(std::istream& in, char*& out);

  // The calling thread's token buffer (the last token read, at least
  // cvAuxBufferSize bytes) and its two scratch buffers of cvAuxBufferSize
  // bytes, for formatting message arguments.
  static char* pcvAuxBuffer();
  static char* pcvAuxBuffer2();
  static char* pcvAuxBuffer3();
  // 1 while a token read ahead waits in the token buffer.
  static int32_t cvTokenInAuxBuffer();
};

#endif
