#include "QRXBuffer.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <istream>
#include <limits>
#include <string>
#include <vector>

#include "QRXMsg.h"
#include "QRXThreadLocal.h"

namespace {

const int32_t kMsgUnexpectedToken = 2001;
const int32_t kMsgUnexpectedTokenOf = 2002;
const int32_t kMsgEndOfInput = 2006;
const int32_t kMsgLineBufferExtended = 2100;

// One thread's buffers. A line buffer larger than the initial array is
// freed when the thread ends.
struct ThreadBuffers {
  ThreadBuffers() : token(QRXBuffer::cvAuxBufferSize, '\0') {}
  ~ThreadBuffers() {
    if (line != initBuffer) delete[] line;
  }
  ThreadBuffers(const ThreadBuffers&) = delete;
  ThreadBuffers& operator=(const ThreadBuffers&) = delete;

  int32_t size = QRXBuffer::cvInitSize;
  char initBuffer[QRXBuffer::cvInitSize] = {};
  char* line = initBuffer;
  std::vector<char> token;  // NUL-terminated
  int32_t tokenPending = 0;
  char aux2[QRXBuffer::cvAuxBufferSize] = {};
  char aux3[QRXBuffer::cvAuxBufferSize] = {};
};

ThreadBuffers& buffers() {
  return QRXThreadLocal<ThreadBuffers>::get();
}

std::string decimal(int32_t n) {
  char text[16];
  const auto res = std::to_chars(text, text + sizeof text, n);
  return std::string(text, res.ptr);
}

void traceExtended(int32_t n) {
  QRXMsg::trace(QRX_DACC, 1, kMsgLineBufferExtended, decimal(n).c_str());
}

// Replaces the line buffer by one of newSize bytes, keeping the first keep
// bytes.
void replaceLine(ThreadBuffers& b, int32_t newSize, int32_t keep) {
  char* bigger = new char[newSize];
  if (keep > 0) std::memcpy(bigger, b.line, static_cast<size_t>(keep));
  if (b.line != b.initBuffer) delete[] b.line;
  b.line = bigger;
  b.size = newSize;
}

// Doubles the line buffer, keeping the text read so far.
void doubleLine(ThreadBuffers& b) {
  replaceLine(b, b.size * 2, b.size);
  traceExtended(b.size);
}

void setToken(ThreadBuffers& b, const std::string& text) {
  const size_t needed = text.size() + 1;
  if (b.token.size() < needed) b.token.resize(needed);
  std::memcpy(b.token.data(), text.c_str(), needed);
}

// The next blank-separated token as `in >> text` reads it, up to the line
// bound; the rest of a longer token is passed over.
bool boundedToken(std::istream& in, std::string& text) {
  text.clear();
  std::istream::sentry ok(in);  // skips the blanks before the token
  if (!ok) {
    // A buffer without memory is no end of the input.
    QRXMsg::checkStream(in);
    return false;
  }
  std::streambuf* from = in.rdbuf();
  for (int c = from->sgetc();; c = from->snextc()) {
    if (c == std::char_traits<char>::eof()) {
      in.setstate(text.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
      break;
    }
    if (std::isspace(static_cast<unsigned char>(c))) break;
    if (text.size() < static_cast<size_t>(QRXBuffer::cvLineBound)) text.push_back(static_cast<char>(c));
  }
  return !text.empty();
}

// Makes the next token current: the pending one, else the next token of the
// stream. false when the stream held none (the token is then empty).
bool takeToken(std::istream& in) {
  ThreadBuffers& b = buffers();
  if (b.tokenPending != 0) {
    b.tokenPending = 0;
    return true;
  }
  std::string text;
  const bool got = boundedToken(in, text);
  setToken(b, got ? text : std::string());
  return got;
}

const char* token() { return buffers().token.data(); }

char* newCopy(const char* text, size_t n) {
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

// The end-of-input answer of the line readers.
short endOfInput(char*& out) {
  out = newCopy("", 0);
  return QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, kMsgEndOfInput);
}

// Only the blank counts here, not the tab: the formats pad with blanks.
size_t trailingTrimmedLength(const char* text, size_t n) {
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

int32_t leadingInteger(const char* text) {
  if (*text == '+') ++text;
  int32_t value = 0;
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

}  // namespace

int32_t QRXBuffer::size() { return buffers().size; }

std::string QRXBuffer::quoted(const char* text) {
  size_t n = std::strlen(text);
  if (n <= static_cast<size_t>(cvQuotedBytes)) return std::string(text, n);
  n = cvQuotedBytes;
  // Back to the first byte of the character the cut falls into.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text, n);
}

void QRXBuffer::extend(int32_t n) {
  ThreadBuffers& b = buffers();
  if (b.size >= n) return;
  traceExtended(n);
  replaceLine(b, n, 0);
}

void QRXBuffer::clearAuxBuffer() { buffers().tokenPending = 0; }

bool QRXBuffer::readLine(std::istream& in, int useAux, int32_t pos) {
  ThreadBuffers& b = buffers();
  bool found = false;
  if (pos < 0) pos = 0;
  // The stream reads below need room for one character and the NUL.
  while (b.size - pos < 2) doubleLine(b);
  if (useAux != 0 && b.tokenPending != 0) {
    const int32_t n = static_cast<int32_t>(std::strlen(token()));
    // Room for the token, one character and the terminating NUL.
    while (b.size - pos < n + 2) doubleLine(b);
    std::memcpy(b.line + pos, token(), static_cast<size_t>(n));
    pos += n;
    b.tokenPending = 0;
    found = true;
  }
  for (;;) {
    const int c = in.get();
    if (!in.good() || c == '\n') {
      QRXMsg::checkStream(in);
      b.line[pos] = '\0';
      return found || c == '\n';
    }
    found = true;
    in.unget();
    in.get(b.line + pos, b.size - pos, '\n');
    const int next = in.get();
    if (!in.good() || next == '\n') {
      QRXMsg::checkStream(in);
      return true;
    }
    in.unget();
    if (b.size > QRXBuffer::cvLineBound / 2) {
      // The bound reached: the rest of the line is passed over.
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      return true;
    }
    // The line did not fit: go on behind the text read so far.
    doubleLine(b);
    pos = b.size / 2 - 1;
  }
}

int QRXBuffer::checkToken(std::istream& in, const char* expected, short severity) {
  takeToken(in);
  if (std::strcmp(token(), expected) == 0) return 1;
  QRXMsg::exception(severity, QRX_DACC, kMsgUnexpectedToken, QRXBuffer::quoted(token()).c_str(), expected);
  return 0;
}

int QRXBuffer::checkOptionalToken(std::istream& in, const char* expected) {
  const bool got = takeToken(in);
  if (std::strcmp(token(), expected) == 0) return 1;
  if (got) buffers().tokenPending = 1;
  return 0;
}

int QRXBuffer::checkTokens(std::istream& in, int32_t count, const char* const* names,
                           const int32_t* values, int32_t& value, short severity) {
  takeToken(in);
  for (int32_t i = 0; i < count; ++i) {
    if (std::strcmp(token(), names[i]) == 0) {
      value = values[i];
      return 1;
    }
  }
  std::string all;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) all += ", ";
    all += names[i];
  }
  QRXMsg::exception(severity, QRX_DACC, kMsgUnexpectedTokenOf, QRXBuffer::quoted(token()).c_str(), all.c_str());
  return 0;
}

int32_t QRXBuffer::checkOptionalTokens(std::istream& in, int32_t count, const char* const* names) {
  const bool got = takeToken(in);
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(token(), names[i]) == 0) return i;
  if (got) buffers().tokenPending = 1;
  return -1;
}

int QRXBuffer::readToken(std::istream& in, char*& out) {
  const bool got = takeToken(in);
  out = qrxNewStr(token());
  return got ? 1 : 0;
}

short QRXBuffer::getLine(std::istream& in, char*& out, int skipEmpty, int useAux) {
  for (;;) {
    if (!readLine(in, useAux, 0)) return endOfInput(out);
    const char* text = buffers().line;
    while (*text == ' ') ++text;
    const size_t n = trailingTrimmedLength(text, std::strlen(text));
    if (skipEmpty != 0 && n == 0) continue;
    out = newCopy(text, n);
    return 0;
  }
}

short QRXBuffer::getWholeLine(std::istream& in, char*& out, int trimTrailing) {
  if (!readLine(in, 0, 0)) return endOfInput(out);
  const char* text = buffers().line;
  size_t n = std::strlen(text);
  if (trimTrailing != 0) n = trailingTrimmedLength(text, n);
  out = newCopy(text, n);
  return 0;
}

short QRXBuffer::getWholeLineTail(std::istream& in, char*& out, int32_t n, int trimTrailing) {
  char* whole = nullptr;
  const short rc = getWholeLine(in, whole, trimTrailing);
  const size_t length = std::strlen(whole);
  const size_t from = n < 0 ? 0 : static_cast<size_t>(n);
  out = from < length ? newCopy(whole + from, length - from) : newCopy("", 0);
  delete[] whole;
  return rc;
}

short QRXBuffer::getText(std::istream& in, char*& out) {
  out = nullptr;
  char* countLine = nullptr;
  short rc = getLine(in, countLine, 1, 1);
  const int32_t count = leadingInteger(countLine);
  delete[] countLine;
  if (rc < 0) return rc;
  if (count < 0) return rc;
  // A truncated block ends at the end of the stream: a count read from a
  // damaged file must not make us produce millions of empty lines.
  std::string text;
  for (int32_t i = 0; i <= count && rc == 0; ++i) {
    char* line = nullptr;
    rc = getLine(in, line, 0, 1);
    if (rc == 0) {
      if (i > 0) text += '\n';
      text += line;
    }
    delete[] line;
  }
  if (rc >= 0) out = newCopy(text.c_str(), text.size());
  return rc;
}

char* QRXBuffer::pcvAuxBuffer() { return buffers().token.data(); }
char* QRXBuffer::pcvAuxBuffer2() { return buffers().aux2; }
char* QRXBuffer::pcvAuxBuffer3() { return buffers().aux3; }
int32_t QRXBuffer::cvTokenInAuxBuffer() { return buffers().tokenPending; }
