#include "QRXGContent.h"

#include <sstream>

#include "QRXMsg.h"

// --- QRXGRowRecorder ----------------------------------------------------------------

void QRXGRowRecorder::startColumn(const XMLCh* name, unsigned int length) {
  if (!mvValid) return;
  QRXString column(QRXUTF16ptr(name), length, QRXString::getDefaultConverter());
  if (column.empty()) {
    mvValid = 0;
    return;
  }
  int32_t at = -1;
  for (size_t i = 0; i < mvNames.size(); ++i) {
    if (mvNames[i] == column) at = static_cast<int32_t>(i);
  }
  if (at < 0) {
    mvNames.push_back(column);
    at = static_cast<int32_t>(mvNames.size()) - 1;
  }
  mvOpen = at;
  mvOpenText = QRXString();
  mvRow.addElement(column, QRXString());
}

void QRXGRowRecorder::characters(const XMLCh* text, unsigned int length) {
  if (!mvValid || mvOpen < 0 || length == 0) return;
  // End tags do not reach the row: the blanks between two columns arrive as
  // text of the column before. A text of blanks only is therefore no value.
  bool blank = true;
  for (unsigned int i = 0; i < length && blank; ++i) {
    const XMLCh c = text[i];
    blank = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
  }
  if (blank) return;
  mvOpenText.append(QRXString(QRXUTF16ptr(text), length, QRXString::getDefaultConverter()));
  mvRow.addElement(mvNames[static_cast<size_t>(mvOpen)], mvOpenText);
}

void QRXGRowRecorder::setColumn(const QRXString& name, const QRXString& value) {
  if (name.empty()) return;
  bool known = false;
  for (const QRXString& n : mvNames) known = known || n == name;
  if (!known) mvNames.push_back(name);
  mvRow.addElement(name, value);
  mvOpen = -1;
}

short QRXGRowRecorder::buildXML(QRXUXMLostream& out) const {
  out.startElem("row");
  for (const QRXString& name : mvNames) {
    QRXString value;
    mvRow.getValue(name, value);
    out.startElemCompact(name.c_str());
    if (!value.empty()) out.writePCDATA(value.c_str(), 1);
    out.endElem(name.c_str());
  }
  out.endElem("row");
  return 0;
}

namespace qrxg {

void startReader(QRXXMLElement& e, const XMLCh* name, unsigned int length, const XMLCh* ownTag,
                 unsigned int ownLength) {
  const QRXXMLFlagMgr& f = e.getFlags();
  QRXParser& p = e.parser();
  if (!f.isRecursiveCall() && nameIs(name, length, ownTag, ownLength)) {
    f.setRecursiveCall();
    p.setExternalMode();
  }
}

template <>
void forwardStart(QRXXMLElement& e, QRXGRowRecorder& reader, const XMLCh* name,
                  unsigned int length, const XERCES_CPP_NAMESPACE::Attributes&,
                  const XMLCh* ownTag, unsigned int ownLength, int) {
  const QRXXMLFlagMgr& f = e.getFlags();
  if (!f.isRecursiveCall() && nameIs(name, length, ownTag, ownLength)) {
    startReader(e, name, length, ownTag, ownLength);
    return;
  }
  reader.startColumn(name, length);
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

QRXString getEntry(const std::vector<QRXString>& entries, uint32_t i, short& rc) {
  if (i >= entries.size()) {
    miss(rc);
    return QRXString();
  }
  return QRXXMLElement::convertFromESCAPE(entries[i]);
}

QRXArray<QRXString> getEntries(const std::vector<QRXString>& entries) {
  QRXArray<QRXString> all(QRXString(), static_cast<int32_t>(entries.size()));
  for (const QRXString& e : entries) all.push_back(QRXXMLElement::convertFromESCAPE(e));
  return all;
}

void setEntries(std::vector<QRXString>& entries, const QRXArray<QRXString>& texts) {
  std::vector<QRXString> replaced;
  replaced.reserve(static_cast<size_t>(texts.size()));
  for (int32_t i = 0; i < texts.size(); ++i) replaced.push_back(QRXXMLElement::convertToESCAPE(texts[i]));
  entries.swap(replaced);
}

void appendWords(std::vector<QRXString>& entries, const XMLCh* text, unsigned int length) {
  QRXString all(QRXUTF16ptr(text), length, QRXString::getDefaultConverter());
  all.stripLeadingBlanks();
  all.stripTrailingBlanks();
  if (all.empty()) return;
  QRXString::QuotedStringIterator words(all);
  while (words.hasNext()) entries.push_back(QRXXMLElement::convertToESCAPE(words.next()));
}

namespace {

// 1 when the word reader gives the text back as one bare word: not empty,
// no blank anywhere, no double quote in front.
bool readsBackBare(const QRXString& plain) {
  if (plain.empty() || plain[0] == '"') return false;
  QRXString stripped(plain);
  stripped.stripLeadingBlanks();
  stripped.stripTrailingBlanks();
  return stripped.length() == plain.length() && plain.numWords() == 1;
}

}  // namespace

void writeWords(QRXUXMLostream& out, const std::vector<QRXString>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out.writePCDATA(" ", 0);
    const QRXString plain = QRXXMLElement::convertFromESCAPE(entries[i]);
    uint32_t n = plain.length();
    if (n > 0 && plain[n - 1] == '\\') {
      // A quoted word cannot end in a backslash: the reader would take the
      // closing quote for an inner one. Such a word is written bare; one
      // that holds blanks as well has no written form and loses its
      // trailing backslashes, so that what is written still reads back as
      // the words it shows.
      if (readsBackBare(plain)) {
        out.writePCDATA(plain.c_str(), 1);
        continue;
      }
      while (n > 0 && plain[n - 1] == '\\') --n;
    }
    std::string quoted("\"");
    for (uint32_t k = 0; k < n; ++k) {
      if (plain[k] == '"') quoted += '\\';
      quoted += plain[k];
    }
    quoted += '"';
    out.writePCDATA(quoted.c_str(), 1);
  }
}

void readCellValue(QRXXMLElement& e, std::unique_ptr<double>& value, int& failed,
                   const XMLCh* text, unsigned int length) {
  QRXString t(QRXUTF16ptr(text), length, QRXString::getDefaultConverter());
  bool blank = true;
  for (uint32_t i = 0; i < t.length() && blank; ++i) blank = isSpace(t[i]);
  if (blank) return;
  double v = 0;
  if (!parseReal(t, v)) failed = 1;
  value.reset(new double(v));
  e.setDTDComplianceUnknown();
}

short buildString(const QRXXMLElement& e, QRXString& out, int32_t step) {
  std::ostringstream text;
  short status;
  {
    QRXUXMLostream writer(text, step);
    status = e.buildXML(writer);
  }
  // What the elements wrote through ostrm() is not checked by the writer.
  QRXMsg::checkStream(text);
  const std::string bytes = text.str();
  out = QRXString(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return status;
}

void analyse(const QRXXMLElement& e, QRXXMLFlagMgr::QRXXMLParseError& code,
             uint32_t& firstErroneous, uint32_t& firstUnknown) {
  const QRXXMLFlagMgr& f = e.getFlags();
  code = f.getErrorCode();
  firstErroneous = f.getFirstErroneousElemID();
  firstUnknown = f.getFirstElemIDWithUnknownContent();
}

}  // namespace qrxg
