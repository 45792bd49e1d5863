// Line and list helpers shared by the readers and writers of V6 result
// sections. Internal to the kernel library.
#ifndef QRX_V6TEXT_H
#define QRX_V6TEXT_H

#include <algorithm>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "QRXArray.h"
#include "QRXBuffer.h"
#include "QRXCancel.h"
#include "QRXFieldInternal.h"
#include "QRXString.h"

namespace qrxv6 {

// Lists read from a file are sized by their count only up to this and grow
// line by line after it: a damaged count ends the reading at the end of the
// file instead of sizing an allocation.
constexpr int32_t kCapacityCap = 1024;

inline int32_t capacityFor(int64_t n) {
  return static_cast<int32_t>(std::max<int64_t>(2, std::min<int64_t>(n, kCapacityCap)));
}

inline const char* textOrEmpty(const char* t) { return t != nullptr ? t : ""; }

// Lists of new[] texts (QRXFieldInternal.h).
using qrxfield::addCopy;
using qrxfield::deleteTexts;
using qrxfield::newTextList;
using qrxfield::TextList;

inline void freeTexts(QRXArray<char*>*& list) {
  deleteTexts(list);
  list = nullptr;
}

inline void skipRest(std::istream& in, std::streamsize most) {
  if (in.good()) in.ignore(most, '\n');
}

inline void skipOne(std::istream& in) {
  if (in.good()) in.get();
}

// A whole line as it is (a trailing CR dropped); false at the end. Up to
// the line bound of the keyword texts: the rest of a longer line is passed
// over, and the reader meets a cut line. A cancel of the calling statement
// ends the stream as a failed read, so that every reader stops at its next
// line.
inline bool wholeLine(std::istream& in, std::string& line) {
  line.clear();
  if (qrxCancelPending()) {
    in.setstate(std::ios::failbit);
    return false;
  }
  std::istream::sentry ok(in, true);
  if (!ok) return false;
  std::streambuf* from = in.rdbuf();
  bool any = false;
  for (int c = from->sbumpc();; c = from->sbumpc()) {
    if (c == std::char_traits<char>::eof()) {
      in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      if (!any) return false;
      break;
    }
    any = true;
    if (c == '\n') break;
    if (line.size() < static_cast<size_t>(QRXBuffer::cvLineBound)) line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The text without the blanks and CRs around it.
inline std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \r");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \r") - b + 1);
}

// The count, then each text on a line of its own.
inline void writeTexts(std::ostream& out, const QRXArray<char*>* list) {
  const int32_t n = list != nullptr ? list->size() : 0;
  out << n << '\n';
  for (int32_t i = 0; i < n; ++i) out << textOrEmpty((*list)[i]) << '\n';
}

// A count, the rest of its line, then that many whole lines; null for none.
inline bool readTexts(std::istream& in, QRXArray<char*>*& list) {
  int32_t n = 0;
  if (!(in >> n)) return false;
  in.ignore(100, '\n');
  if (n <= 0) return true;
  list = new QRXArray<char*>(nullptr, capacityFor(n));
  std::string line;
  for (int32_t i = 0; i < n; ++i) {
    if (!wholeLine(in, line)) return false;
    list->addAsLast(qrxNewStr(line.c_str()));
  }
  return true;
}

}  // namespace qrxv6

#endif
