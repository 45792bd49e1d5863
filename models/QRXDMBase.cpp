/*
 * Gives model classes a common base that keeps the data of the call and owns one error object, to
 * which the error and converter methods forward. If that object could not be made, or after
 * terminate(), these methods still work and return neutral values or -2, while checkMade() throws
 * instead. Apart from this, escapeAttrValues repairs XML text so that a parser reads attribute
 * values back as they were set.
 */
#include "QRXDMBase.h"

#include <string>

#include "QRXModelTexts.h"
#include "QRXModelTrace.h"
#include "QRXTrace.h"

using namespace qrxm;

// A constructor that runs out of memory for the error object does not throw: it reports -2 in rc
// and leaves mvError null. The caller must look at rc, or call init() or checkMade() later.
QRXDMBase::QRXDMBase(short& rc, QRXCallType callType, const QRXString& callName,
                     const QRXLocale& locale, const QRXString& codePage, const QRXCallId& callId)
    : mvError(nullptr),
      mvCallType(callType),
      mvCallName(callName),
      mvLocale(locale),
      mvCodePage(codePage),
      mvCallId(callId) {
  rc = 0;
  try {
    mvError = new QRXDMError(rc, callType, callName, locale, codePage, callId);
  } catch (const QRXMemoryException&) {
    mvError = nullptr;
    rc = -2;
  }
}

QRXDMBase::~QRXDMBase() { terminate(); }

// Setting the pointer to null makes a second call harmless, such as the one from the destructor
// after an explicit terminate().
void QRXDMBase::terminate() {
  delete mvError;
  mvError = nullptr;
}

// For callers that cannot go on without an error object; the missing object is reported as the
// memory failure that the constructor caught.
void QRXDMBase::checkMade() const {
  if (mvError == nullptr) throw QRXMemoryException();
}

short QRXDMBase::init() const { return mvError != nullptr ? mvError->init() : -2; }

void QRXDMBase::resetErrorState() const {
  if (mvError != nullptr) mvError->resetErrorState();
}

void QRXDMBase::synchronizeWithKernelError() const {
  if (mvError != nullptr) mvError->synchronizeWithKernelError();
}

// Without an error object the error is not recorded; only a trace line is left.
void QRXDMBase::exception(short severity, QRX_Component component, int32_t number, const char* a1,
                          const char* a2, const char* a3, const char* a4, const char* a5,
                          const char* a6) const {
  if (mvError == nullptr) {
    qrxmTrace(QRXTRC_MOST, kNoErrorObject);
    return;
  }
  mvError->exception(severity, component, number, a1, a2, a3, a4, a5, a6);
}

// 0 also comes back when there is no error object, so it does not prove success by itself; init()
// gives -2 in that case.
int32_t QRXDMBase::getErrorMsgId() const { return mvError != nullptr ? mvError->getErrorMsgId() : 0; }

QRXString QRXDMBase::getExternalMsgId() const {
  return mvError != nullptr ? mvError->getExternalMsgId() : QRXString();
}

QRXString QRXDMBase::getErrorMsg() const {
  return mvError != nullptr ? mvError->getErrorMsg() : QRXString();
}

UConverter* QRXDMBase::getConverter() const {
  if (mvError == nullptr) {
    if (qrxmTraceOn(QRXTRC_ALL))
      qrxmTrace(QRXTRC_ALL, std::string(kBaseNotInitialized) + "\n" + kNoErrorInstance);
    return nullptr;
  }
  return mvError->getConverter();
}

UConverter* QRXDMBase::createConverter(const QRXString& codePage, int makeDefault) {
  return mvError != nullptr ? mvError->createConverter(codePage, makeDefault) : nullptr;
}

short QRXDMBase::deleteConverter(UConverter* conv) {
  return mvError != nullptr ? mvError->deleteConverter(conv) : -2;
}

namespace {

bool startsWith(const std::u16string& s, size_t pos, const char16_t* what) {
  // compare() cuts the range at the end of s, so a tail shorter than what is simply unequal. pos
  // must not exceed s.size().
  return s.compare(pos, std::char_traits<char16_t>::length(what), what) == 0;
}

// Whether s[i, end) begins with a character reference: "&#" digits ";" or
// "&#x" hexadecimal digits ";".
bool characterReferenceAt(const std::u16string& s, size_t i, size_t end) {
  // At least one unit must follow "&#" before end, so the reads of s[i + 1] and s[j] stay inside
  // the value.
  if (i + 2 >= end || s[i + 1] != u'#') return false;
  size_t j = i + 2;
  const bool hex = s[j] == u'x';
  if (hex) ++j;
  const size_t first = j;
  while (j < end && ((s[j] >= u'0' && s[j] <= u'9') ||
                     (hex && ((s[j] >= u'a' && s[j] <= u'f') || (s[j] >= u'A' && s[j] <= u'F')))))
    ++j;
  // Needs at least one digit and the semicolon before end: "&#10;" and "&#xA;" pass, "&#;" and
  // "&#x;" do not. Only a small x marks hexadecimal.
  return j > first && j < end && s[j] == u';';
}

// Escapes one attribute value onto out: an "&" that begins no entity and no
// character reference. What the writer wrote (the five entities, and tab,
// line feed and carriage return as character references) stays as it is,
// so that the parse gives back what was set.
void escapeValue(const std::u16string& s, size_t begin, size_t end, std::u16string& out) {
  // Any other named entity counts as plain text, so "&copy;" becomes "&amp;copy;".
  static const char16_t* const entities[] = {u"&amp;", u"&lt;", u"&gt;", u"&apos;", u"&quot;"};
  for (size_t i = begin; i < end; ++i) {
    const char16_t c = s[i];
    if (c == u'&') {
      bool entity = characterReferenceAt(s, i, end);
      for (const char16_t* e : entities) {
        const size_t n = std::char_traits<char16_t>::length(e);
        // The test against end keeps an entity from being completed by text beyond the closing
        // quote.
        if (i + n <= end && startsWith(s, i, e)) entity = true;
      }
      out += entity ? u"&" : u"&amp;";
    } else if (c == u'<') {
      out += u"&lt;";
    } else if (c == u'>') {
      out += u"&gt;";
    } else {
      out += c;
    }
  }
}

// Index just past the first `close` at or after from, or npos.
size_t skipPast(const std::u16string& s, size_t from, const char16_t* close) {
  const size_t at = s.find(close, from);
  return at == std::u16string::npos ? at : at + std::char_traits<char16_t>::length(close);
}

}  // namespace

short QRXDMBase::escapeAttrValues(QRXString& text) const {
  if (QRXTrace::getInstance().getTraceLevel() >= QRXTRC_ALL &&
      QRXTrace::getInstance().isComponentActive(QRX_DACC))
    QRXTrace::getInstance().trace((std::string(kEscapeAttrValues) + "\n").c_str(), QRX_DACC,
                                  QRXTRC_ALL);
  const UChar* units = text.asUTF16();
  const std::u16string s(units, QRXString::wcslen(units));
  std::u16string out;
  out.reserve(s.size());
  // Text goes to out only when a value changes, and then in one piece from the last copied
  // position.
  size_t copied = 0;  // s[0, copied) is in out
  bool changed = false;
  short rc = 0;
  size_t i = 0;
  // Only the values inside start tags are touched: element text, comments,
  // CDATA sections and processing instructions may hold quotes freely.
  while (i < s.size() && rc == 0) {
    if (s[i] != u'<') {
      ++i;
      continue;
    }
    size_t next = std::u16string::npos;
    if (startsWith(s, i, u"<!--"))
      next = skipPast(s, i + 4, u"-->");
    else if (startsWith(s, i, u"<![CDATA["))
      next = skipPast(s, i + 9, u"]]>");
    else if (startsWith(s, i, u"<?"))
      next = skipPast(s, i + 2, u"?>");
    else if (startsWith(s, i, u"<!"))
      next = skipPast(s, i + 2, u">");
    else {
      size_t j = i + 1;
      // A quoted value is skipped as a whole, so a '<' or '>' inside it does not end the tag. A
      // '<' outside quotes does, and the scan starts anew there.
      while (j < s.size() && s[j] != u'>' && s[j] != u'<') {
        if (s[j] == u'"') {
          const size_t close = s.find(u'"', j + 1);
          if (close == std::u16string::npos) {
            // A double quote that never closes ends both loops, the outer one through rc.
            rc = -2;
            break;
          }
          std::u16string value;
          escapeValue(s, j + 1, close, value);
          if (value.compare(0, value.size(), s, j + 1, close - j - 1) != 0) {
            // In <a n="x&y"> the quotes are at 5 and 9: s[0, 6) is copied, then "x&amp;y", and
            // copied becomes 9, so the closing quote comes with the next piece. A second run would
            // change nothing, as the '&' now begins an entity.
            out.append(s, copied, j + 1 - copied);
            out += value;
            copied = close;
            changed = true;
          }
          j = close + 1;
        } else if (s[j] == u'\'') {
          // Values in single quotes stay as they are; they are stepped over so that a '>' or '"'
          // in them is not taken for markup.
          const size_t close = s.find(u'\'', j + 1);
          j = close == std::u16string::npos ? s.size() : close + 1;
        } else {
          ++j;
        }
      }
      // Steps past a '>' but stays on a '<', which may begin the next tag.
      next = j < s.size() && s[j] == u'>' ? j + 1 : j;
    }
    // A comment, CDATA section or instruction that never closes ends the scan, and the rest is
    // left as it is.
    i = next == std::u16string::npos ? s.size() : next;
  }
  // Unchanged text is not assigned anew. Values escaped before a failure are still written back,
  // together with the untouched rest.
  if (changed) {
    out.append(s, copied, std::u16string::npos);
    text = QRXString(QRXUTF16ptr(out.c_str()), static_cast<uint32_t>(out.size()));
  }
  return rc;
}
