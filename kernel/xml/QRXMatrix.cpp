/*
 * Converts matrix elements and the header line to and from text for the matrix templates, with one
 * overload per element type. Numbers go through readNumber and writeNumber, whose from_chars and
 * to_chars conversions ignore the stream's locale; texts are whole lines. An element's separator
 * is written before it, so callers count positions up from 0 and end the block themselves. A
 * failed number read shows only in the stream's state.
 */
#include "QRXMatrix.h"

#include <charconv>
#include <iostream>
#include <string>
#include <system_error>

#include "QRXBuffer.h"
#include "QRXThreadLocal.h"

namespace {

// The next white-space-delimited word, kept per thread so that reading a big
// matrix does not allocate per element.
const std::string* nextWord(std::istream& in) {
  struct Word {};
  // One string serves all calls on a thread, so the pointer handed out is good only until the next
  // call overwrites the word.
  std::string& word = QRXThreadLocal<std::string, Word>::get();
  if (!(in >> word)) return nullptr;
  return &word;
}

template <class N>
void readNumber(std::istream& in, N& value) {
  const std::string* word = nextWord(in);
  if (word == nullptr) return;
  N v{};
  const char* end = word->data() + word->size();
  const std::from_chars_result r = std::from_chars(word->data(), end, v);
  // The word must be a number to its last character: "12x" converts to 12 but stops at the x, so
  // it fails just as "abc" does.
  if (r.ec != std::errc() || r.ptr != end) {
    in.setstate(std::ios_base::failbit);
    return;
  }
  value = v;
}

template <class N>
void writeNumber(std::ostream& out, int64_t position, N value) {
  // Shortest text that reads back as the same value; no locale.
  char buf[32];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
  if (position > 0) out.put(' ');
  out.write(buf, r.ptr - buf);
}

}  // namespace

void QRXMatrixWrite(std::ostream& out, int64_t position, double value) {
  writeNumber(out, position, value);
}

void QRXMatrixWrite(std::ostream& out, int64_t position, int32_t value) {
  writeNumber(out, position, value);
}

void QRXMatrixWrite(std::ostream& out, int64_t position, const char* value) {
  if (position > 0) out.put('\n');
  if (value != nullptr) out << value;
}

void QRXMatrixWrite(std::ostream& out, int64_t position, const IString& value) {
  if (position > 0) out.put('\n');
  out << value;
}

void QRXMatrixRead(std::istream& in, double& value) { readNumber(in, value); }

void QRXMatrixRead(std::istream& in, int32_t& value) { readNumber(in, value); }

void QRXMatrixRead(std::istream& in, char*& value) { QRXBuffer::getWholeLine(in, value, 0); }

void QRXMatrixRead(std::istream& in, IString& value) { value = IString::lineFrom(in, '\n'); }

void QRXMatrixReadPastEnd(double&) {}

void QRXMatrixReadPastEnd(int32_t&) {}

void QRXMatrixReadPastEnd(char*& value) { value = qrxNewStr(""); }

void QRXMatrixReadPastEnd(IString& value) { value = IString(); }

int QRXMatrixReadHeader(std::istream& in, int32_t& rows, int32_t& columns, int32_t& symmetric) {
  rows = 0;
  columns = 0;
  symmetric = 0;
  readNumber(in, rows);
  readNumber(in, columns);
  if (!in) return 0;
  QRXString rest;
  // Takes the line feed as well, so the next read starts at the first element.
  getline(in, rest, '\n');
  int status = 0;
  symmetric = rest.asInteger(status);
  return 1;
}

void QRXMatrixWriteHeader(std::ostream& out, int32_t rows, int32_t columns, int symmetric) {
  writeNumber(out, 0, rows);
  writeNumber(out, 1, columns);
  out.write(symmetric ? " 1\n" : " 0\n", 3);
}

void QRXMatrixEndLine(std::ostream& out) { out.put('\n'); }

void QRXMatrixSkipLineFeed(std::istream& in) {
  if (in.peek() == '\n') in.get();
}

void QRXMatrixPrint(const double* elements, int32_t rows, int32_t columns) {
  std::ostream& out = std::cout;
  out << "\nA matrix of order " << rows << " x " << columns << " :\n\n";
  char buf[400];
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      // Widened before multiplying: row 50000 of a matrix with 50000 columns starts at 2500000000,
      // beyond int32_t.
      const double v = elements[static_cast<size_t>(r) * static_cast<size_t>(columns) +
                                static_cast<size_t>(c)];
      // The largest double has 309 digits before the point; with sign, point and 4 decimals that
      // is 315 characters, so 400 are enough.
      const std::to_chars_result res =
          std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
      out.write(buf, res.ptr - buf);
      out.put('\t');
    }
    out << std::endl;
  }
}
