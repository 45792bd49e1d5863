#include "QRXUXMLostream.h"

#include <charconv>
#include <cstring>
#include <iostream>

#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXString.h"

namespace {

// What a byte becomes in the four ways text is written.
enum Subst : unsigned char {
  kPlain = 0,
  kQuot,     // "&quot;"
  kAmp,      // "&amp;"
  kLt,       // "&lt;"
  kGt,       // "&gt;" only behind "]]", else unchanged
  kIllegal,  // a byte XML 1.0 does not allow: "?"
  kTab,      // "&#9;"
  kLf,       // "&#10;"
  kCr,       // "&#13;"
};

constexpr bool isIllegalByte(unsigned c) { return c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D; }

struct SubstTable {
  unsigned char entry[256];
};

// tab: a tab as a character reference; breaks: line feed and carriage
// return likewise. A reader keeps them so (the bytes themselves become
// blanks in attribute values, and a carriage return a line feed in
// character data), and the document holds no line break of its own.
constexpr SubstTable makeTable(bool quot, bool ampLt, bool gt, bool tab, bool breaks) {
  SubstTable t{};
  for (unsigned c = 0; c < 256; ++c) t.entry[c] = isIllegalByte(c) ? kIllegal : kPlain;
  if (tab) t.entry[0x09] = kTab;
  if (breaks) {
    t.entry[0x0A] = kLf;
    t.entry[0x0D] = kCr;
  }
  if (quot) t.entry[static_cast<unsigned char>('"')] = kQuot;
  if (ampLt) {
    t.entry[static_cast<unsigned char>('&')] = kAmp;
    t.entry[static_cast<unsigned char>('<')] = kLt;
  }
  if (gt) t.entry[static_cast<unsigned char>('>')] = kGt;
  return t;
}

// Attribute values keep their tabs and line breaks either way: a value
// read back is the value written.
constexpr SubstTable kAttrEscaped = makeTable(true, true, false, true, true);
constexpr SubstTable kAttrHeld = makeTable(false, false, false, true, true);
constexpr SubstTable kPcdataEscaped = makeTable(false, true, true, false, true);
constexpr SubstTable kUnescaped = makeTable(false, false, false, false, false);

const char kBlanks[] = "                                                                ";
constexpr int kBlankCount = sizeof kBlanks - 1;

const char kCdataSplit[] = "]]><![CDATA[";

// Room for a real with 15 significant digits in at most 100 characters.
constexpr int kRealWidth = 100;

// ']' at the end of text[0..n), added to those that came before it.
int trailingBrackets(const char* text, size_t n, int before) {
  int count = 0;
  while (count < 2 && static_cast<size_t>(count) < n && text[n - 1 - count] == ']') ++count;
  if (static_cast<size_t>(count) == n) count += before;
  return count < 2 ? count : 2;
}

}  // namespace

// --- the CDATA filter ----------------------------------------------------------

QRXUXMLostream::CdataBuf::int_type QRXUXMLostream::CdataBuf::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize QRXUXMLostream::CdataBuf::xsputn(const char* s, std::streamsize n) {
  std::streamsize start = 0;
  for (std::streamsize i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ']') {
      if (mvBrackets < 2) ++mvBrackets;
      continue;
    }
    if (c == '>' && mvBrackets >= 2) {
      if (mvTarget->sputn(s + start, i - start) != i - start) return start;
      if (mvTarget->sputn(kCdataSplit, sizeof kCdataSplit - 1) != sizeof kCdataSplit - 1)
        return i;
      start = i;
    } else if (isIllegalByte(c)) {
      if (mvTarget->sputn(s + start, i - start) != i - start) return start;
      if (mvTarget->sputc('?') == traits_type::eof()) return i;
      start = i + 1;
    }
    mvBrackets = 0;
  }
  if (mvTarget->sputn(s + start, n - start) != n - start) return start;
  return n;
}

int QRXUXMLostream::CdataBuf::sync() { return mvTarget->pubsync(); }

int64_t QRXUXMLostream::firstUnwritable(const char* text, size_t n, uint32_t& codePoint) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < n; ++i) {
    if (isIllegalByte(u[i])) {
      codePoint = u[i];
      return static_cast<int64_t>(i);
    }
    if (u[i] == 0xEF && i + 2 < n && u[i + 1] == 0xBF && (u[i + 2] == 0xBE || u[i + 2] == 0xBF)) {
      codePoint = u[i + 2] == 0xBE ? 0xFFFEu : 0xFFFFu;
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

// --- construction --------------------------------------------------------------

QRXUXMLostream::QRXUXMLostream(std::ostream& out, int indentStep)
    : mvOut(out),
      mvStartTagOpen(0),
      mvOneLine(indentStep < 0 ? 0 : -1),
      mvCloseOwed(0),
      mvCloseEmpty(0),
      mvIndent(indentStep),
      mvLineStart(0),
      mvNesting(),
      mvDepth(0),
      mvPcdataBrackets(0),
      mvSavedBuf(nullptr) {}

QRXUXMLostream::~QRXUXMLostream() {
  try {
    // The caller's stream must not keep pointing at our filter.
    leaveCdata();
    flushPendingStuff(0);
  } catch (...) {
    // A stream that throws on failure: what is owed is lost, not the host.
  }
}

// --- helpers -------------------------------------------------------------------

void QRXUXMLostream::decideStartTag() {
  if (mvStartTagOpen) {
    mvCloseOwed = 1;
    mvCloseEmpty = 0;
    mvStartTagOpen = 0;
  }
}

void QRXUXMLostream::oweClose(int empty) {
  mvCloseOwed = 1;
  mvCloseEmpty = empty;
  mvStartTagOpen = 0;
}

void QRXUXMLostream::push(const char* name) {
  if (mvDepth < kMaxNesting) mvNesting[mvDepth++] = name;
}

void QRXUXMLostream::endNesting(const char* name) {
  if (mvDepth == 0) return;
  --mvDepth;
  const char* removed = mvNesting[mvDepth];
  if (std::strcmp(removed, name) != 0)
    std::cerr << "NestTable[" << mvDepth << "]=" << removed << "!=" << name << std::endl;
}

void QRXUXMLostream::newLineWithFlush() {
  if (mvOneLine) {
    mvOut << std::endl;
    QRXMsg::checkStream(mvOut);
  }
  mvLineStart = 1;
}

// A string stream that found no memory for its buffer only turns bad: the
// document must not end there as if complete.
void QRXUXMLostream::put(const char* text, size_t n) {
  mvOut.write(text, static_cast<std::streamsize>(n));
  QRXMsg::checkStream(mvOut);
}

// Markup: anything written here ends a run of character data.
void QRXUXMLostream::markup(const char* text) { markup(text, std::strlen(text)); }

void QRXUXMLostream::markup(const char* text, size_t n) {
  put(text, n);
  mvPcdataBrackets = 0;
}

void QRXUXMLostream::writeEscaped(const char* text, const unsigned char* table) {
  const char* run = text;
  const char* p = text;
  for (;; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0) break;
    const unsigned char kind = table[c];
    if (kind == kPlain) continue;
    const char* replacement = nullptr;
    size_t len = 0;
    switch (kind) {
      case kQuot:
        replacement = "&quot;";
        len = 6;
        break;
      case kAmp:
        replacement = "&amp;";
        len = 5;
        break;
      case kLt:
        replacement = "&lt;";
        len = 4;
        break;
      case kGt: {
        // Only the '>' of "]]>" must not stand in character data.
        const size_t at = static_cast<size_t>(p - text);
        if (trailingBrackets(text, at, mvPcdataBrackets) < 2) continue;
        replacement = "&gt;";
        len = 4;
        break;
      }
      case kTab:
        replacement = "&#9;";
        len = 4;
        break;
      case kLf:
        replacement = "&#10;";
        len = 5;
        break;
      case kCr:
        replacement = "&#13;";
        len = 5;
        break;
      default:
        replacement = "?";
        len = 1;
        break;
    }
    put(run, static_cast<size_t>(p - run));
    put(replacement, len);
    run = p + 1;
  }
  put(run, static_cast<size_t>(p - run));
}

void QRXUXMLostream::writeDecimal(int64_t value) {
  char buf[24];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
  markup(buf, static_cast<size_t>(r.ptr - buf));
}

void QRXUXMLostream::writeDecimal(uint64_t value) {
  char buf[24];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
  markup(buf, static_cast<size_t>(r.ptr - buf));
}

void QRXUXMLostream::writeReal(double value) {
  char buf[kRealWidth + 1];
  if (!qrxRealToStringC(value, 15, kRealWidth, buf)) buf[0] = '\0';
  markup(buf);
}

// --- elements ------------------------------------------------------------------

void QRXUXMLostream::startElem(const char* name) {
  decideStartTag();
  flushPendingStuff(0);
  markup("<", 1);
  markup(name);
  push(name);
  mvStartTagOpen = 1;
}

void QRXUXMLostream::startElemCompact(const char* name) { startElem(name); }

void QRXUXMLostream::startElemPrettyCompact(const char* name) { startElem(name); }

void QRXUXMLostream::closeElemEmpty(const char* name) {
  // An element with content cannot end in "/>": give it its end tag.
  if (!mvStartTagOpen) {
    endElem(name);
    return;
  }
  endNesting(name);
  if (mvDepth == 0) flushPendingStuff(0);
  oweClose(1);
}

void QRXUXMLostream::endElem(const char* name) {
  if (mvStartTagOpen) {
    flushPendingStuff(0);
    endNesting(name);
    if (mvDepth == 0) flushPendingStuff(0);
    oweClose(1);
    return;
  }
  flushPendingStuff(-1);
  markup("</", 2);
  markup(name);
  oweClose(0);
  endNesting(name);
  if (mvDepth == 0) flushPendingStuff(0);
}

// --- attributes ----------------------------------------------------------------

void QRXUXMLostream::attrStart(const char* name) {
  markup(" ", 1);
  markup(name);
  markup("=\"", 2);
}

void QRXUXMLostream::writeAttr(const char* name, const char* value, int escape) {
  attrStart(name);
  writeEscaped(value, escape ? kAttrEscaped.entry : kAttrHeld.entry);
  markup("\"", 1);
}

void QRXUXMLostream::writeAttr(const char* name, int32_t value) {
  writeAttr(name, static_cast<int64_t>(value));
}

void QRXUXMLostream::writeAttr(const char* name, uint32_t value) {
  writeAttr(name, static_cast<uint64_t>(value));
}

void QRXUXMLostream::writeAttr(const char* name, int64_t value) {
  attrStart(name);
  writeDecimal(value);
  markup("\"", 1);
}

void QRXUXMLostream::writeAttr(const char* name, uint64_t value) {
  attrStart(name);
  writeDecimal(value);
  markup("\"", 1);
}

void QRXUXMLostream::writeAttr(const char* name, double value) {
  // The value is converted before anything of the attribute is written.
  char buf[kRealWidth + 1];
  if (!qrxRealToStringC(value, 15, kRealWidth, buf)) buf[0] = '\0';
  attrStart(name);
  markup(buf);
  markup("\"", 1);
}

// --- character data ------------------------------------------------------------

void QRXUXMLostream::pcdataStart() {
  if (mvStartTagOpen) {
    markup(">", 1);
    mvStartTagOpen = 0;
    mvCloseOwed = 0;
    mvCloseEmpty = 0;
  } else if (mvCloseOwed) {
    // Text behind a child element: the child's closing goes first so that
    // the document stays well formed.
    markup(mvCloseEmpty ? "/>" : ">");
    mvCloseOwed = 0;
    mvCloseEmpty = 0;
  }
}

void QRXUXMLostream::writePCDATA(const char* text, int escape) {
  pcdataStart();
  writeEscaped(text, escape ? kPcdataEscaped.entry : kUnescaped.entry);
  mvPcdataBrackets = trailingBrackets(text, std::strlen(text), mvPcdataBrackets);
}

void QRXUXMLostream::writePCDATA(int32_t value) { writePCDATA(static_cast<int64_t>(value)); }

void QRXUXMLostream::writePCDATA(uint32_t value) { writePCDATA(static_cast<uint64_t>(value)); }

void QRXUXMLostream::writePCDATA(int64_t value) {
  pcdataStart();
  writeDecimal(value);
}

void QRXUXMLostream::writePCDATA(uint64_t value) {
  pcdataStart();
  writeDecimal(value);
}

void QRXUXMLostream::writePCDATA(double value) {
  pcdataStart();
  writeReal(value);
}

// --- CDATA sections ------------------------------------------------------------

void QRXUXMLostream::startCDATAsect() {
  decideStartTag();
  flushPendingStuff(0);
  markup("<![CDATA[", 9);
  if (mvSavedBuf != nullptr) return;
  // From here on the content written through ostrm() passes the filter.
  const std::ios_base::iostate state = mvOut.rdstate();
  mvSavedBuf = mvOut.rdbuf();
  mvCdata.attach(mvSavedBuf);
  mvOut.rdbuf(&mvCdata);
  mvOut.clear(state);
}

void QRXUXMLostream::leaveCdata() {
  if (mvSavedBuf == nullptr) return;
  std::streambuf* own = mvSavedBuf;
  mvSavedBuf = nullptr;
  const std::ios_base::iostate state = mvOut.rdstate();
  mvOut.rdbuf(own);  // clears the state, which is set again below
  mvOut.clear(state);
}

void QRXUXMLostream::endCDATAsect() {
  leaveCdata();
  markup("]]>", 3);
}

// --- declaration, processing instruction, aggregations -------------------------

void QRXUXMLostream::writeXMLdecl() {
  const QRXString encoding = QRXString::getConverterName(QRXString::getDefaultConverter());
  markup("<?xml version=\"1.0\" encoding=\"");
  markup(encoding.c_str(), encoding.length());
  markup("\" ?>", 4);
  newLineWithFlush();
}

void QRXUXMLostream::writePIqrx(const char* name, int value) {
  flushPendingStuff(0);
  markup("<?qrx ", 6);
  markup(name);
  markup("=\"", 2);
  writeDecimal(static_cast<int64_t>(value));
  markup("\" ?>", 4);
  if (mvOneLine) markup("\n", 1);
}

void QRXUXMLostream::beginAggregation(const char* outer, const char* inner) {
  decideStartTag();
  flushPendingStuff(0);
  if (inner == nullptr || *inner == '\0') return;
  markup("<", 1);
  markup(outer);
  markup(".", 1);
  markup(inner);
  markup(">", 1);
  newLineWithFlush();
  push(inner);
}

void QRXUXMLostream::endAggregation(const char* outer, const char* inner) {
  if (inner == nullptr || *inner == '\0') return;
  flushPendingStuff(-1);
  markup("</", 2);
  markup(outer);
  markup(".", 1);
  markup(inner);
  markup(">", 1);
  newLineWithFlush();
  endNesting(inner);
  if (mvDepth == 0) flushPendingStuff(0);
}

// --- raw access ----------------------------------------------------------------

void QRXUXMLostream::flushPendingStuff(int delta) {
  if (mvCloseOwed) {
    if (mvCloseEmpty)
      markup("/>", 2);
    else
      markup(">", 1);
    mvCloseOwed = 0;
    mvCloseEmpty = 0;
    if (mvOneLine) {
      markup("\n", 1);
      mvLineStart = 1;
    }
  }
  if (mvOneLine && mvLineStart) {
    int64_t blanks = static_cast<int64_t>(mvDepth + delta) * mvIndent;
    while (blanks > 0) {
      const int n = blanks < kBlankCount ? static_cast<int>(blanks) : kBlankCount;
      markup(kBlanks, static_cast<size_t>(n));
      blanks -= n;
    }
    mvLineStart = 0;
  }
}

std::ostream& QRXUXMLostream::ostrm() {
  flushPendingStuff(0);
  // Whatever the caller writes now is not character data of ours.
  mvPcdataBrackets = 0;
  return mvOut;
}

int QRXUXMLostream::good() const { return mvOut.good() ? 1 : 0; }
