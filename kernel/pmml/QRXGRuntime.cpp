/*
 * Carries out the work behind the accessors of generated XML elements: it stores values, tracks
 * which attributes are present, keeps the compliance verdict current and maintains the tree's
 * index of keys and references. Setters receive finished strings and the read functions receive
 * UTF-16 text; for keys and references both meet in storeKey and storeRef. Members hold escaped
 * text while the index holds plain text, so values are converted whenever they pass between the
 * two. Presence is a bit in the element's flag word, and resetting an attribute clears that bit
 * without touching the member. The number parsers leave their output alone when they fail.
 */
#include "QRXGRuntime.h"

#include <charconv>
#include <cmath>
#include <string>
#include <cstring>

namespace qrxg {

// Rewrites the whole flag word with two bits added, so a recorded verdict and the other
// attributes' bits survive. The shift works on a 32-bit one, so cvAttributeShift + i must stay
// below 32.
void markPresent(const QRXXMLElement& e, uint32_t i) {
  const QRXXMLFlagMgr& f = e.getFlags();
  f.setAllFlags(QRXXMLFlagMgr(f.getWord() | QRXXMLFlagMgr::cvNotDefaultBit |
                              (1u << (QRXXMLFlagMgr::cvAttributeShift + i))));
}

// Clears only the attribute's own bit; the not-default bit that markPresent set stays on.
void markAbsent(const QRXXMLElement& e, uint32_t i) {
  const QRXXMLFlagMgr& f = e.getFlags();
  f.setAllFlags(QRXXMLFlagMgr(f.getWord() & ~(1u << (QRXXMLFlagMgr::cvAttributeShift + i))));
}

void openAttribute(QRXXMLElement& e, uint32_t i) {
  e.setDTDComplianceUnknown();
  markPresent(e, i);
}

// Both tests matter: a verdict of another kind, or one that names a different element type, is not
// cured by this value and has to stay.
void acceptRequired(QRXXMLElement& e) {
  const QRXXMLFlagMgr& f = e.getFlags();
  if (f.complianceChecked() && f.getErrorCode() == QRXXMLFlagMgr::requiredAttributeMissing &&
      f.getFirstErroneousElemID() == f.getElementTypeID())
    e.setDTDComplianceUnknown();
}

void resetRequired(QRXXMLElement& e) {
  const QRXXMLFlagMgr& f = e.getFlags();
  f.setDTDCompliance(QRXXMLFlagMgr::requiredAttributeMissing, f.getElementTypeID());
  QRXXMLElement* parent = e.getParentElement();
  // An element without a real parent can be returned as its own parent. Without the first test,
  // the verdict recorded just above would be dropped again.
  if (parent != &e && parent->getFlags().complianceChecked()) parent->setDTDComplianceUnknown();
}

void resetAttribute(QRXXMLElement& e, uint32_t i, bool required) {
  markAbsent(e, i);
  if (required) resetRequired(e);
}

// Lengths are compared before bytes, so a text that is only the beginning of another does not
// match: "ab" is not found in a list holding "abc".
int32_t enumIndex(const QRXString& text, const char* const* texts, uint32_t n) {
  const uint32_t length = text.length();
  for (uint32_t k = 0; k < n; ++k) {
    if (std::strlen(texts[k]) == length && std::memcmp(texts[k], text.c_str(), length) == 0)
      return static_cast<int32_t>(k);
  }
  return -1;
}

int32_t enumIndex(const XMLCh* value, const char* const* texts, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    const char* t = texts[k];
    uint32_t j = 0;
    while (t[j] != 0 && value[j] == static_cast<XMLCh>(static_cast<unsigned char>(t[j]))) ++j;
    if (t[j] == 0 && value[j] == 0) return static_cast<int32_t>(k);
  }
  return -1;
}

int32_t enumIndexNoCase(const XMLCh* value, const char* const* texts, uint32_t n) {
  // Folds A to Z only; other characters, accented letters included, must match exactly.
  auto lower = [](XMLCh c) { return c >= u'A' && c <= u'Z' ? static_cast<XMLCh>(c - u'A' + u'a') : c; };
  for (uint32_t k = 0; k < n; ++k) {
    const char* t = texts[k];
    uint32_t j = 0;
    while (t[j] != 0 && lower(value[j]) == lower(static_cast<XMLCh>(static_cast<unsigned char>(t[j])))) ++j;
    if (t[j] == 0 && value[j] == 0) return static_cast<int32_t>(k);
  }
  return -1;
}

QRXString enumText(const QRXXMLElement& e, uint32_t i, uint32_t value, const char* const* texts,
                   uint32_t n, short& rc) {
  if (!present(e, i)) {
    miss(rc);
    return QRXString();
  }
  // The list must not be empty, since index 0 is the fallback. enumTextFrom relies on it too: with
  // first 1 and a stored 0, value - first wraps to 4294967295 and texts[0] is returned.
  return QRXString(texts[value < n ? value : 0]);
}

// Unlike enumText, this returns the member's text even when the attribute is absent; only rc tells
// the difference.
QRXString getText(const QRXXMLElement& e, uint32_t i, const QRXString& member, short& rc) {
  checkPresent(e, i, rc);
  return QRXXMLElement::convertFromESCAPE(member);
}

short setText(QRXXMLElement& e, uint32_t i, QRXString& member, const QRXString& v, bool required) {
  member = QRXXMLElement::convertToESCAPE(v);
  if (required) acceptRequired(e);
  markPresent(e, i);
  return 0;
}

namespace {

bool trackingOn(const QRXXMLElement& e) {
  return e.openTreeInfrastructure().referenceTrackingIsActive();
}

// The stored (escaped) text goes into the member, the plain text into the
// tree's index.
void storeKey(QRXXMLReferableElem& e, uint32_t i, QRXString& member, const QRXString& plain,
              const QRXString& escaped, bool required, uint32_t targets, RefHandle* handle) {
  // The old registrations go before the new value is stored, whether or not tracking is on, so no
  // entry for the former key is left behind.
  e.removeReferableElement();
  if (handle != nullptr) e.removeReferringElement(*handle);
  member = escaped;
  if (required) acceptRequired(e);
  markPresent(e, i);
  // With tracking off the key is still stored and marked present; only the index is left alone.
  if (!trackingOn(e)) return;
  e.addReferableElement(plain);
  if (handle != nullptr) *handle = e.addReferringElement(targets, plain);
}

// Follows the same order as storeKey, for an element that refers to a key but is not itself
// registered under this one.
void storeRef(QRXXMLElement& e, uint32_t i, QRXString& member, const QRXString& plain,
              const QRXString& escaped, bool required, uint32_t targets, RefHandle& handle) {
  e.removeReferringElement(handle);
  member = escaped;
  if (required) acceptRequired(e);
  markPresent(e, i);
  if (trackingOn(e)) handle = e.addReferringElement(targets, plain);
}

// The value in the thread's default code page, plain and escaped (the same
// shared text when there is nothing to escape). ASCII values, nearly all of
// them, need no converter.
void valueForms(QRXXMLElement& e, const XMLCh* value, QRXString* plain, QRXString& escaped) {
  // One pass copies the bytes of a short ASCII value, which has nothing to
  // escape nearly always.
  char buffer[256];
  uint32_t n = 0;
  bool simple = true;
  for (; value[n] != 0; ++n) {
    const XMLCh c = value[n];
    if (c >= 0x80 || c == u'<' || c == u'&' || c == u'"') simple = false;
    // Units past the buffer are still counted and checked. A non-ASCII unit is cut short here, but
    // it has cleared simple, so the buffer is then not used.
    if (n < sizeof buffer) buffer[n] = static_cast<char>(c);
  }
  if (simple) {
    if (n < sizeof buffer) {
      escaped = e.parser().sharedText(buffer, n);
    } else {
      // Reached from 256 units upwards. Narrowing unit by unit loses nothing, because simple
      // guarantees that each is below 0x80.
      std::string bytes(value, value + n);
      escaped = QRXString(bytes.data(), n);
    }
    if (plain != nullptr) *plain = escaped;
    return;
  }
  uint32_t specials = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (value[k] == u'<' || value[k] == u'&' || value[k] == u'"') ++specials;
  }
  UConverter* conv = QRXString::getDefaultConverter();
  if (plain != nullptr) *plain = QRXString(QRXUTF16ptr(value), n, conv);
  if (specials == 0) {
    // With nothing to escape, both forms are equal, so the conversion already made for plain is
    // reused.
    escaped = plain != nullptr ? *plain : QRXString(QRXUTF16ptr(value), n, conv);
    return;
  }
  std::u16string units;
  // Five extra units per special is the upper bound: "&quot;" puts six units in place of one. Ten
  // units with two specials reserve 20, so the loop does not need to reallocate.
  units.reserve(n + 5 * specials);
  for (uint32_t k = 0; k < n; ++k) {
    switch (value[k]) {
      case u'<': units += u"&lt;"; break;
      case u'&': units += u"&amp;"; break;
      case u'"': units += u"&quot;"; break;
      default: units += value[k]; break;
    }
  }
  escaped = QRXString(QRXUTF16ptr(units.data()), static_cast<uint32_t>(units.size()), conv);
}

}  // namespace

short setKey(QRXXMLReferableElem& e, uint32_t i, QRXString& member, const QRXString& v,
             bool required, uint32_t targets, RefHandle* handle) {
  storeKey(e, i, member, v, QRXXMLElement::convertToESCAPE(v), required, targets, handle);
  return 0;
}

// The registrations are removed first, then the presence bit. For a required key the
// missing-attribute verdict is recorded as well.
void resetKey(QRXXMLReferableElem& e, uint32_t i, bool required, RefHandle* handle) {
  e.removeReferableElement();
  if (handle != nullptr) e.removeReferringElement(*handle);
  resetAttribute(e, i, required);
}

short setRef(QRXXMLElement& e, uint32_t i, QRXString& member, const QRXString& v, bool required,
             uint32_t targets, RefHandle& handle) {
  storeRef(e, i, member, v, QRXXMLElement::convertToESCAPE(v), required, targets, handle);
  return 0;
}

void readText(QRXXMLElement& e, uint32_t i, QRXString& member, const XMLCh* value, bool required) {
  // No plain form is requested, because ordinary text does not enter the index.
  valueForms(e, value, nullptr, member);
  if (required) acceptRequired(e);
  markPresent(e, i);
}

void readKey(QRXXMLReferableElem& e, uint32_t i, QRXString& member, const XMLCh* value,
             bool required, uint32_t targets, RefHandle* handle) {
  QRXString plain, escaped;
  valueForms(e, value, &plain, escaped);
  storeKey(e, i, member, plain, escaped, required, targets, handle);
}

void readRef(QRXXMLElement& e, uint32_t i, QRXString& member, const XMLCh* value, bool required,
             uint32_t targets, RefHandle& handle) {
  QRXString plain, escaped;
  valueForms(e, value, &plain, escaped);
  storeRef(e, i, member, plain, escaped, required, targets, handle);
}

void resetRef(QRXXMLElement& e, uint32_t i, bool required, RefHandle& handle) {
  e.removeReferringElement(handle);
  resetAttribute(e, i, required);
}

namespace {
// Registrations only while a tree with tracking on is reachable, so that a
// detached copy does not create an infrastructure of its own for nothing.
bool tracking(const QRXXMLElement& e) {
  const QRXXMLElement* reached = &e;
  // Climbs until an element has an infrastructure or has no parent. The final test asks again
  // before opening, since the climb may have ended at a root without one.
  while (!reached->hasTreeInfrastructure() && reached->hasParentElement())
    reached = reached->getParentElement();
  return reached->hasTreeInfrastructure() &&
         reached->openTreeInfrastructure().referenceTrackingIsActive();
}
}  // namespace

void registerKey(QRXXMLReferableElem& e, uint32_t i, const QRXString& member) {
  if (present(e, i) && tracking(e))
    e.addReferableElement(QRXXMLElement::convertFromESCAPE(member));
}

// Overwrites the handle without removing what it named, so an earlier registration has to be
// dropped first. When nothing is registered, the handle keeps its value.
void recordRef(QRXXMLElement& e, uint32_t i, const QRXString& member, uint32_t targets,
               RefHandle& handle) {
  if (present(e, i) && tracking(e))
    handle = e.addReferringElement(targets, QRXXMLElement::convertFromESCAPE(member));
}

void dropRef(QRXXMLElement& e, RefHandle& handle) {
  if (handle != QRXXMLElement::RefListIterNULL) e.removeReferringElement(handle);
}

QRXString getContent(const std::unique_ptr<QRXString>& content, short& rc) {
  if (!content) {
    miss(rc);
    return QRXString();
  }
  return QRXXMLElement::convertFromESCAPE(*content);
}

// An empty text still creates the string, so the content then counts as present; appendContent, in
// contrast, ignores empty pieces.
void setContent(std::unique_ptr<QRXString>& content, const QRXString& v) {
  QRXString escaped = QRXXMLElement::convertToESCAPE(v);
  if (content)
    *content = escaped;
  else
    content.reset(new QRXString(escaped));
}

void appendContent(std::unique_ptr<QRXString>& content, const XMLCh* text, unsigned int length) {
  if (length == 0) return;
  QRXString piece(QRXUTF16ptr(text), length, QRXString::getDefaultConverter());
  if (piece.empty()) return;
  // Each piece is escaped on its own before it is joined, so text already stored is not escaped a
  // second time.
  QRXString escaped = QRXXMLElement::convertToESCAPE(piece);
  if (content)
    content->append(escaped);
  else
    content.reset(new QRXString(escaped));
}

QRXString TagTable::tagOf(uint32_t id) const {
  return id < count ? QRXString(names[id]) : QRXString();
}

uint32_t TagTable::idOf(const QRXString& tag) const {
  for (uint32_t id = 0; id < count; ++id) {
    if (tag == names[id]) return id;
  }
  // An unknown tag gets 0, the same id as names[0], so callers cannot tell the two apart by the
  // result.
  return 0;
}

QRXString attributeText(const XMLCh* value) {
  // Most values are plain ASCII, which every code page of ours spells alike.
  char buffer[128];
  uint32_t n = 0;
  while (n < sizeof buffer && value[n] != 0 && value[n] < 0x80) {
    buffer[n] = static_cast<char>(value[n]);
    ++n;
  }
  // The short way takes at most 127 units. A value of 128 or more, or one with a non-ASCII unit,
  // is converted from its beginning.
  if (value[n] == 0 && n < sizeof buffer) return QRXString(buffer, n);
  return QRXString(QRXUTF16ptr(value), QRXString::getDefaultConverter());
}

namespace {

// The attribute value as ASCII bytes without leading and trailing blanks;
// false when it holds anything else or is too long to be a number.
bool numberBytes(const XMLCh* value, char* buffer, size_t size, size_t& length) {
  size_t from = 0;
  while (value[from] == u' ' || value[from] == u'\t' || value[from] == u'\n' || value[from] == u'\r') ++from;
  length = 0;
  for (size_t i = from; value[i] != 0; ++i) {
    // Keeps one byte free for the closing zero. Trailing blanks count towards the limit, as they
    // are removed only afterwards; blanks inside the text stay and make the number parser refuse
    // it.
    if (value[i] >= 0x80 || length + 1 >= size) return false;
    buffer[length++] = static_cast<char>(value[i]);
  }
  while (length > 0 && (buffer[length - 1] == ' ' || buffer[length - 1] == '\t' ||
                        buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
    --length;
  buffer[length] = 0;
  return length > 0;
}

}  // namespace

namespace {

// Whole-text numbers only: what from_chars reads must be the whole value.
template <class T>
int parseNumber(const XMLCh* text, T& value) {
  char buffer[128];
  size_t n = 0;
  if (!numberBytes(text, buffer, sizeof buffer, n)) return 0;
  // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over: "+5"
  // gives 5.
  const char* begin = buffer[0] == '+' ? buffer + 1 : buffer;
  T v = 0;
  const std::from_chars_result r = std::from_chars(begin, buffer + n, v);
  // Refuses overflow through r.ec and leftover text through r.ptr: "4294967296" does not fit a
  // uint32_t, and "12abc" stops after two characters.
  if (r.ec != std::errc() || r.ptr != buffer + n) return 0;
  value = v;
  return 1;
}

}  // namespace

int parseUnsigned(const XMLCh* text, uint32_t& value) { return parseNumber(text, value); }

int parseSigned(const XMLCh* text, int32_t& value) { return parseNumber(text, value); }

int parseReal(const XMLCh* text, double& value) {
  double v = 0;
  // Infinities and NaN are no values of a document.
  if (!parseNumber(text, v) || !std::isfinite(v)) return 0;
  value = v;
  return 1;
}

int parseIntegral(const XMLCh* text, uint32_t& value) {
  if (parseNumber(text, value)) return 1;
  double v = 0;
  // The range is checked before the cast, which is undefined for values that do not fit. "1.5e2"
  // passes as 150, while "2.5" differs from its floor and is refused.
  if (!parseReal(text, v) || v < 0.0 || v > 4294967295.0 || v != std::floor(v)) return 0;
  value = static_cast<uint32_t>(v);
  return 1;
}

int parseReal(const QRXString& text, double& value) {
  std::u16string units;
  // Widening through unsigned char keeps bytes from 0x80 up as units of 0x80 or more, which
  // numberBytes then rejects.
  for (uint32_t i = 0; i < text.length(); ++i) units += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  return parseReal(units.c_str(), value);
}

double leadingReal(const XMLCh* text) {
  int status = 0;
  const double v = attributeText(text).asRealC(status);
  // The conversion status is not looked at; a result that is infinite or NaN becomes 0.
  return std::isfinite(v) ? v : 0.0;
}

int32_t leadingSigned(const XMLCh* text) {
  int status = 0;
  return attributeText(text).asInteger(status);
}

// acceptRequired looks for the missing-attribute code, so a later good value for a required
// attribute does not withdraw this verdict.
void badNumber(const QRXXMLElement& e) {
  const QRXXMLFlagMgr& f = e.getFlags();
  f.setDTDCompliance(QRXXMLFlagMgr::attributeValueViolated, f.getElementTypeID());
}

}  // namespace qrxg
