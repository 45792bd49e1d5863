/*
 * Builds and reads the short XML text in which one scoring result travels: a run of elements such
 * as "<ClusID1>7</ClusID1>". A writing record owns a buffer whose size is fixed by its
 * specification, and its setters append one element after another; a reading record borrows the
 * caller's text and only searches it. Setters give 0, or 1 when the element is refused; getters
 * give 0, or -2 when the element is missing or unreadable. Both sides rest on the same search and
 * escaping helpers, so a change to the written form must be matched in the lookup.
 */
#include "QRXScoringResult.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXResultTextIndex.h"
#include "QRXResultTexts.h"
#include "QRXShortCopy.h"

namespace {

// A number's text is reckoned at its largest when an element is checked.
const uint32_t cvRealReserve = 32;
static_assert(cvRealReserve >= kRealDigitsWidth, "a number is written as qrxDigitsToText writes it");
const uint32_t cvIntegerReserve = 16;
// Cluster ids a result specification may ask for; larger ones request nothing.
const int32_t cvMaxRequestedCluster = 65535;

// Tells whether a name really stops at pos, so that a search for "Q1" does not take the tag
// "<Q10>". The end of the text is tested first, which keeps the read inside n bytes.
inline bool isTagDelimiter(const char* text, int n, int pos) {
  if (pos >= n) return true;  // the end of the text
  const char c = text[pos];
  return c == '\0' || c == ' ' || c == '/' || c == '>';
}

// The ">" and the quote are escaped for the searches' sake: the first ">" ends a tag and the first
// quote ends an attribute value, so a class label holding one of them would be cut short. An
// apostrophe is written as it is.
const char* entityOf(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return nullptr;
  }
}

// The exact size of writeEscaped's output, without a terminator: "a<b" counts 1 + 4 + 1 = 6.
uint32_t escapedLength(const char* text) {
  uint32_t n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char* e = entityOf(*p);
    n += e != nullptr ? static_cast<uint32_t>(std::strlen(e)) : 1;
  }
  return n;
}

// Per byte: 1 when it is written as an entity.
struct EscapedBytes {
  bool is[256];
  constexpr EscapedBytes() : is() {
    // This table must name the same bytes as entityOf: writeEscapedN takes the entity of a flagged
    // byte without testing it for null.
    is[static_cast<unsigned char>('&')] = true;
    is[static_cast<unsigned char>('<')] = true;
    is[static_cast<unsigned char>('>')] = true;
    is[static_cast<unsigned char>('"')] = true;
  }
};
constexpr EscapedBytes kEscaped;
// The longest entity: the most one byte of a value can take.
constexpr uint32_t kLongestEntity = 6;

// The n bytes of text escaped at out, in one pass; the position after them.
// Requires: out holds kLongestEntity * n bytes.
char* writeEscapedN(char* out, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    // The cast matters where char is signed: a byte above 127 would otherwise index before the
    // table.
    if (!kEscaped.is[static_cast<unsigned char>(c)]) {
      *out++ = c;
      continue;
    }
    const char* e = entityOf(c);
    const size_t k = std::strlen(e);
    std::memcpy(out, e, k);
    out += k;
  }
  return out;
}

// Writes no terminator and checks no room; the caller must have measured the text with
// escapedLength first.
char* writeEscaped(char* out, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    const char* e = entityOf(*p);
    if (e == nullptr) {
      *out++ = *p;
    } else {
      const size_t k = std::strlen(e);
      std::memcpy(out, e, k);
      out += k;
    }
  }
  return out;
}

// One pass, so that a stored "&amp;lt;" reads as "&lt;". Writes at most
// outSize bytes with the NUL; the length, or -1 when it does not fit.
int unescapeInto(const char* text, int n, char* out, size_t outSize) {
  static const struct {
    const char* entity;
    int length;
    char c;
  } entities[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};
  size_t k = 0;
  for (int i = 0; i < n;) {
    char c = text[i];
    int used = 1;
    if (c == '&') {
      for (const auto& e : entities) {
        // The length test comes first so that an entity cut off by the end of the text is not
        // compared beyond it. An "&" that starts none of the five entities is copied as it stands.
        if (i + e.length <= n && std::memcmp(text + i, e.entity, static_cast<size_t>(e.length)) == 0) {
          c = e.c;
          used = e.length;
          break;
        }
      }
    }
    // One byte is held back for the terminator, so an outSize of 4 takes three characters and
    // refuses the fourth.
    if (k + 1 >= outSize) return -1;
    out[k++] = c;
    i += used;
  }
  // Reached only with an outSize of 0 and no input, since the loop keeps k below outSize whenever
  // it writes.
  if (k >= outSize) return -1;
  out[k] = '\0';
  return static_cast<int>(k);
}

std::string unescaped(const char* text, int n) {
  // Unescaping never lengthens a text, so n + 1 bytes hold every result and unescapeInto cannot
  // report -1 here.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  const int k = unescapeInto(text, n, &out[0], out.size());
  out.resize(static_cast<size_t>(k));
  return out;
}

// Reads a number from content[0..n) without allocating for short texts.
template <class F>
auto withTerminated(const char* content, int n, F read) -> decltype(read("")) {
  // An element's content is followed by its end tag, not by a NUL, while the converters want a
  // terminated text. Up to 63 bytes are copied to the stack, longer ones to a string. Either copy
  // dies on return, so read must not hand back a pointer into it.
  char local[64];
  if (n < static_cast<int>(sizeof local)) {
    std::memcpy(local, content, static_cast<size_t>(n));
    local[n] = '\0';
    return read(local);
  }
  const std::string copy(content, static_cast<size_t>(n));
  return read(copy.c_str());
}

int textLengthOf(const QRXString& s) { return static_cast<int>(s.length()); }

}  // namespace

// --- finding elements ---------------------------------------------------------

const char* qrxXmlFindElem(const char* text, int n, const char* element, int* tagLength) {
  if (text == nullptr || element == nullptr || n <= 0) return nullptr;
  // The element may carry the start of its attributes, as in Qn ID="7". It is compared byte for
  // byte with what follows "<", so that attribute must come first in the tag and be spelled the
  // same way.
  const int k = static_cast<int>(std::strlen(element));
  int i = 0;
  while (i < n - k) {
    // The next tag, unless the text ends before it.
    const size_t span = static_cast<size_t>(n - k - i);
    const char* tag = static_cast<const char*>(std::memchr(text + i, '<', span));
    const size_t before = tag != nullptr ? static_cast<size_t>(tag - (text + i)) : span;
    // A NUL ends the text even when n reaches further, so a tag behind one is not found.
    if (std::memchr(text + i, '\0', before) != nullptr || tag == nullptr) return nullptr;
    i += static_cast<int>(before);
    // The name's bytes lie within the text: i + k < n.
    if ((k == 0 || text[i + 1] == element[0]) && std::memcmp(text + i + 1, element, static_cast<size_t>(k)) == 0 &&
        isTagDelimiter(text, n, i + 1 + k)) {
      // The tag runs to the first ">", whether or not it stands in quotes. In "<Q1>5</Q1>" the tag
      // of Q1 starts at 0, the ">" is at 3 and tagLength becomes 4.
      for (int j = i + 1 + k; j < n && text[j] != '\0'; ++j) {
        if (text[j] == '>') {
          if (tagLength != nullptr) *tagLength = j - i + 1;
          return text + i;
        }
      }
      // A matching tag that is never closed ends the whole search; later tags are not tried.
      // tagLength is left untouched, as on every null return.
      return nullptr;
    }
    i += 2;
  }
  return nullptr;
}

namespace {

// The content of a plain element ("<name>" without attributes) that opens
// the text and holds no markup, as a result text's first element does;
// null for anything else, which the general search then answers.
inline const char* leadingContent(const char* text, int n, const char* element,
                                  int* contentLength) {
  // Reads the first byte unasked, so the caller must have made sure that n is positive.
  if (text[0] != '<') return nullptr;
  // The name is matched and measured in one pass.
  int k = 0;
  // An element with a blank asks for attributes, which this short cut does not handle. The end of
  // the text is tested before each byte is compared.
  for (; element[k] != '\0'; ++k)
    if (element[k] == ' ' || k + 1 >= n || text[k + 1] != element[k]) return nullptr;
  // A name ending in "/" would match an empty-element tag here; it is left to the general search,
  // which knows that such a tag has no content.
  if (k == 0 || element[k - 1] == '/' || k + 1 >= n || text[k + 1] != '>') return nullptr;
  // The content starts behind "<", the k name bytes and ">". For "<Q1>5</Q1>" k is 2 and start is
  // 4; the next "<" is at 5, so the content length is 1.
  const int start = k + 2;
  for (int i = start; i < n; ++i) {
    const char c = text[i];
    if (c == '\0') return nullptr;
    if (c != '<') continue;
    if (i + k + 2 < n && text[i + 1] == '/' && text[i + 2 + k] == '>' &&
        std::memcmp(text + i + 2, element, static_cast<size_t>(k)) == 0) {
      if (contentLength != nullptr) *contentLength = i - start;
      return text + start;
    }
    // The first "<" decides: if it does not open this element's own end tag, there is nested
    // markup, and only the general search counts nesting.
    return nullptr;
  }
  return nullptr;
}

}  // namespace

const char* qrxXmlFindContent(const char* text, int n, const char* element, int* contentLength) {
  if (element == nullptr) return nullptr;
  if (text != nullptr && n > 0) {
    const char* lead = leadingContent(text, n, element, contentLength);
    if (lead != nullptr) return lead;
  }
  // The start tag is matched with its attributes but the end tag has only the name. For Qn ID="7"
  // the name is the m = 2 bytes before the blank, so "</Qn>" closes it.
  const char* blank = std::strchr(element, ' ');
  const int m = blank != nullptr ? static_cast<int>(blank - element) : static_cast<int>(std::strlen(element));
  int tagLength = 0;
  const char* tag = qrxXmlFindElem(text, n, element, &tagLength);
  if (tag == nullptr) return nullptr;
  // An empty-element tag such as "<a/>" has no content and gives null, the same answer as a
  // missing element. "<a></a>" instead gives a valid pointer and the length 0.
  if (tagLength >= 2 && tag[tagLength - 2] == '/') return nullptr;
  const int start = static_cast<int>(tag - text) + tagLength;
  // Counts open elements of the same name inside the content. In "<a>1<a>2</a></a>" the inner
  // start tag raises depth to 1, the end tag at 8 lowers it to 0, and the one at 12 closes the
  // element: start is 3, so the content is 9 bytes long.
  int depth = 0;
  for (int i = start; i < n && text[i] != '\0'; ++i) {
    if (text[i] != '<') continue;
    if (i + m + 2 < n && text[i + 1] == '/' &&
        std::strncmp(text + i + 2, element, static_cast<size_t>(m)) == 0 &&
        (text[i + 2 + m] == '>' || text[i + 2 + m] == ' ')) {
      if (depth == 0) {
        if (contentLength != nullptr) *contentLength = i - start;
        return text + start;
      }
      --depth;
    } else if (i + m + 1 < n && std::strncmp(text + i + 1, element, static_cast<size_t>(m)) == 0 &&
               isTagDelimiter(text, n, i + 1 + m)) {
      ++depth;
    }
  }
  return nullptr;
}

const char* qrxXmlFindAttr(const char* text, int n, const char* element, const char* attribute,
                           int* valueLength) {
  if (attribute == nullptr) return nullptr;
  int tagLength = 0;
  const char* tag = qrxXmlFindElem(text, n, element, &tagLength);
  if (tag == nullptr || tagLength <= 0) return nullptr;
  const int a = static_cast<int>(std::strlen(attribute));
  for (int i = 0; i < tagLength; ++i) {
    // An attribute is recognised only directly behind a blank, with no space around "=" and with
    // double quotes around its value.
    if (tag[i] != ' ') continue;
    const int at = i + 1;
    // The bound leaves room for the name, "=", both quotes and the closing ">". In <Qn ID="7">
    // tagLength is 11 and ID starts at 4, below 11 - 2 - 3 = 6; the value begins at 8 and is 1
    // byte long.
    if (at < tagLength - a - 3 && std::strncmp(tag + at, attribute, static_cast<size_t>(a)) == 0 &&
        tag[at + a] == '=' && tag[at + a + 1] == '"') {
      const int begin = at + a + 2;
      for (int j = begin; j < tagLength; ++j) {
        if (tag[j] == '"') {
          // The value is lent from the searched text, still escaped and without a terminator.
          if (valueLength != nullptr) *valueLength = j - begin;
          return tag + begin;
        }
      }
      return nullptr;
    }
  }
  return nullptr;
}

// --- the record -----------------------------------------------------------------

QRXScoringResult::QRXScoringResult(QRX_ScoringResultType type, const char* specification,
                                   char* buffer, uint32_t bufferLength)
    : mvOwnsText(0),
      mvText(nullptr),
      mvLength(0),
      mvMaxLength(cvMaxResLen),
      mvType(type),
      mvWarned(0),
      mvSerial(0) {
  if (specification != nullptr && specification[0] != '\0')
    mvSpecification = QRXString(specification);
  // A reading record never writes, so it needs no serial (0: none).
  if (buffer != nullptr) {
    mvText = buffer;
    // A bufferLength of 0 means the length is unknown, so such a buffer must end with a NUL. The
    // record borrows the buffer: mvOwnsText stays 0, which makes the setters refuse and the
    // destructor leave the memory alone.
    mvLength = bufferLength != 0 ? bufferLength : static_cast<uint32_t>(std::strlen(buffer));
    mvMaxLength = mvLength;
    return;
  }
  int contentLength = 0;
  const char* content = qrxXmlFindContent(mvSpecification.c_str(), textLengthOf(mvSpecification),
                                          QRX_SR_MAXRESLEN, &contentLength);
  if (content != nullptr) {
    const long long requested = withTerminated(content, contentLength, [](const char* t) {
      // strtoll reports overflow only through errno, which must be cleared first. A value too
      // large becomes the limit, one too small becomes -1 and so falls to the default below.
      errno = 0;
      const long long v = std::strtoll(t, nullptr, 10);
      return errno == ERANGE ? (v < 0 ? -1LL : static_cast<long long>(cvMaxResLenLimit)) : v;
    });
    // The limits for a requested length: "200" gives 200, "-5" gives the default cvMaxResLen, and
    // anything above cvMaxResLenLimit is cut to that limit.
    if (requested < 0) {
      mvMaxLength = cvMaxResLen;
    } else if (requested > static_cast<long long>(cvMaxResLenLimit)) {
      mvMaxLength = cvMaxResLenLimit;
    } else {
      mvMaxLength = static_cast<uint32_t>(requested);
    }
  }
  renewSerial();
  // mvMaxLength counts the text without its terminator, hence the extra byte. The setters rely on
  // it when they end the text after filling the room completely.
  mvText = new char[static_cast<size_t>(mvMaxLength) + 1];
  mvText[0] = '\0';
  mvOwnsText = 1;
}

QRXScoringResult::~QRXScoringResult() {
  if (mvOwnsText) delete[] mvText;
}

// Draws a number from a counter shared by all records and threads. The first one drawn is 1, which
// keeps 0 free for records that have none. Relaxed order is enough because only uniqueness counts,
// not the order of other memory accesses.
void QRXScoringResult::renewSerial() {
  static std::atomic<uint64_t> serials{0};
  mvSerial = serials.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Makes the record ready for the next result in the same buffer. A borrowed buffer is not written
// to; only its length is forgotten. The serial and the mark of an issued warning are left as they
// are.
void QRXScoringResult::resetText() {
  mvLength = 0;
  if (mvOwnsText) mvText[0] = '\0';
}

// The type is checked by the tag given at construction, so static_cast is enough. A derived class
// that passed the wrong type to the base constructor would make these casts invalid.
QRXClaScoringResult* QRXScoringResult::castCla() {
  return mvType == classification ? static_cast<QRXClaScoringResult*>(this) : nullptr;
}
QRXCluScoringResult* QRXScoringResult::castClu() {
  return mvType == clustering ? static_cast<QRXCluScoringResult*>(this) : nullptr;
}
QRXRegScoringResult* QRXScoringResult::castReg() {
  return mvType == regression ? static_cast<QRXRegScoringResult*>(this) : nullptr;
}

// The common answer of setters that cannot write, be it for lack of room, a number that does not
// convert or a borrowed text. The warning with the maximum length is raised once per record, while
// the status 1 is returned each time.
short QRXScoringResult::resultTooSmall() {
  if (!mvWarned) {
    mvWarned = 1;
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(mvMaxLength));
    QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2810, number);
  }
  return 1;
}

// Looks for the tag only, not for content, so an empty-element tag in the specification is a
// request too. The element may include attribute text, as the request for all class confidences
// does.
int QRXScoringResult::hasSpecElement(const char* element) const {
  int tagLength = 0;
  return qrxXmlFindElem(mvSpecification.c_str(), textLengthOf(mvSpecification), element,
                        &tagLength) != nullptr;
}

// Checks nothing and writes no terminator: the caller must have tested the room for the whole
// element beforehand and must end the text afterwards.
inline void QRXScoringResult::put(const char* bytes, uint32_t n) {
  qrxCopyShort(mvText + mvLength, bytes, n);
  mvLength += n;
}

short QRXScoringResult::appendWritten(const char* bytes, uint32_t n) {
  // The bytes go in whole or not at all. They must be finished markup, since nothing is escaped
  // here.
  if (!mvOwnsText || !fits(n)) return resultTooSmall();
  put(bytes, n);
  mvText[mvLength] = '\0';
  return 0;
}

short QRXScoringResult::appendText(const char* open, const char* value, const char* close) {
  if (!mvOwnsText) return resultTooSmall();
  // A null value is written as an empty element, not left out.
  if (value == nullptr) value = "";
  const uint32_t a = static_cast<uint32_t>(std::strlen(open));
  const uint32_t c = static_cast<uint32_t>(std::strlen(close));
  const size_t n = std::strlen(value);
  // Tests the worst case first, in 64 bits so that the product cannot wrap. A label of 5 bytes in
  // ClassId is reckoned as 9 + 30 + 10 = 49 bytes, though it takes 24 when nothing needs escaping.
  if (fits(uint64_t{a} + kLongestEntity * uint64_t{n} + c)) {
    // Room for the value even if every byte were an entity: escaped where
    // it is written, without measuring it first.
    char* at = mvText + mvLength;
    qrxCopyShort(at, open, a);
    char* out = writeEscapedN(at + a, value, n);
    qrxCopyShort(out, close, c);
    mvLength = static_cast<uint32_t>(out + c - mvText);
    mvText[mvLength] = '\0';
    return 0;
  }
  // The worst case does not fit, but the real text still may, so it is measured exactly before the
  // element is refused.
  const uint32_t b = escapedLength(value);
  if (!fits(uint64_t{a} + b + c)) return resultTooSmall();
  put(open, a);
  mvLength = static_cast<uint32_t>(writeEscaped(mvText + mvLength, value) - mvText);
  put(close, c);
  mvText[mvLength] = '\0';
  return 0;
}

short QRXScoringResult::appendReal(const char* open, uint32_t openLength, double value,
                                   const char* close, uint32_t closeLength) {
  if (!mvOwnsText) return resultTooSmall();
  // The room is reckoned with the full reserve and not with the digits the number needs, so near
  // the end of the buffer an element can be refused although a short number would have fitted.
  if (!fits(uint64_t{openLength} + cvRealReserve + closeLength)) return resultTooSmall();
  // The number is written in place, behind the start tag: the room checked
  // holds the widest text and its terminator.
  char* at = mvText + mvLength;
  // The number is converted before the start tag is copied and before mvLength moves. A failed
  // conversion therefore leaves the text as it was, still ended at mvLength.
  const int32_t n = qrxRealToTextC(value, kRealPrecision, static_cast<int32_t>(cvRealReserve), at + openLength);
  if (n < 0) return resultTooSmall();
  qrxCopyShort(at, open, openLength);
  mvLength += openLength + static_cast<uint32_t>(n);
  put(close, closeLength);
  mvText[mvLength] = '\0';
  return 0;
}

short QRXScoringResult::appendInteger(const char* open, uint32_t openLength, int32_t value,
                                      const char* close, uint32_t closeLength) {
  if (!mvOwnsText) return resultTooSmall();
  if (!fits(uint64_t{openLength} + cvIntegerReserve + closeLength)) return resultTooSmall();
  char number[cvIntegerReserve + 1];
  // An int32_t takes at most 11 characters, "-2147483648", so to_chars cannot run out of the 16
  // and its error code needs no test. It writes no terminator; the length comes from the end
  // pointer.
  const char* end = std::to_chars(number, number + cvIntegerReserve, value).ptr;
  put(open, openLength);
  put(number, static_cast<uint32_t>(end - number));
  put(close, closeLength);
  mvText[mvLength] = '\0';
  return 0;
}

short QRXScoringResult::readReal(const char* element, double& value) const {
  return readRealOf(mvText, mvLength, element, value);
}

short QRXScoringResult::readInteger(const char* element, int32_t& value) const {
  return readIntegerOf(mvText, mvLength, element, value);
}

namespace {

// A number read from content[0..n) (null: the element is missing).
template <class T, class Convert>
short numberIn(const char* content, int n, T& value, Convert convert) {
  // Set before anything can fail, so every -2 leaves a 0 in value and not the caller's old number.
  value = 0;
  if (content == nullptr) return -2;
  int ok = 0;
  const T v = withTerminated(content, n, [&](const char* t) { return static_cast<T>(convert(t, ok)); });
  // The converter reports through ok whether the text was a number. Text that is present but not
  // numeric gives the same -2 as a missing element.
  if (!ok) return -2;
  value = v;
  return 0;
}

short realIn(const char* content, int n, double& value) {
  return numberIn(content, n, value, qrxStringToRealC);
}

short integerIn(const char* content, int n, int32_t& value) {
  return numberIn(content, n, value, qrxStringToInteger);
}

}  // namespace

short QRXScoringResult::readRealOf(const char* text, uint32_t length, const char* element,
                                   double& value) {
  // Works on a bare text without a record. The length goes to the search as an int and must fit in
  // one.
  int n = 0;
  const char* content = qrxXmlFindContent(text, static_cast<int>(length), element, &n);
  return realIn(content, n, value);
}

short QRXScoringResult::readIntegerOf(const char* text, uint32_t length, const char* element,
                                      int32_t& value) {
  int n = 0;
  const char* content = qrxXmlFindContent(text, static_cast<int>(length), element, &n);
  return integerIn(content, n, value);
}

short QRXScoringResult::readRealOf(QRXResultTextIndex& index, const char* text, uint32_t length,
                                   const char* element, double& value) {
  // Differs from the form without an index only in who finds the content. Use it when several
  // values are read from the same text, since the index remembers where the elements lie.
  int n = 0;
  const char* content = index.content(text, static_cast<int>(length), element, &n);
  return realIn(content, n, value);
}

short QRXScoringResult::readIntegerOf(QRXResultTextIndex& index, const char* text,
                                      uint32_t length, const char* element, int32_t& value) {
  int n = 0;
  const char* content = index.content(text, static_cast<int>(length), element, &n);
  return integerIn(content, n, value);
}

short QRXScoringResult::readText(const char* element, QRXString& value) const {
  // Emptied first, so a missing element leaves an empty value with -2, while an element with
  // nothing between its tags gives an empty value with 0.
  value = QRXString();
  int n = 0;
  const char* content = qrxXmlFindContent(mvText, static_cast<int>(mvLength), element, &n);
  if (content == nullptr) return -2;
  const std::string text = unescaped(content, n);
  value = QRXString(text.data(), static_cast<uint32_t>(text.size()));
  return 0;
}

namespace {

// Copies the unescaped content of element, found by find, into out of
// outSize bytes.
template <class Find>
short copyContent(Find find, char* out, uint32_t outSize) {
  if (out == nullptr || outSize == 0) return -2;
  // From here on out is a valid empty string, whichever step fails.
  out[0] = '\0';
  int n = 0;
  const char* content = find(&n);
  if (content == nullptr) return -2;
  // A value that does not fit is not cut short: the bytes already copied have no terminator, so
  // the buffer is emptied again. The status is the -2 of a missing element, and a caller cannot
  // tell the two apart by it.
  if (unescapeInto(content, n, out, outSize) < 0) {
    out[0] = '\0';
    return -2;
  }
  return 0;
}

short copyContent(const char* text, uint32_t length, const char* element, char* out,
                  uint32_t outSize) {
  return copyContent(
      [&](int* n) { return qrxXmlFindContent(text, static_cast<int>(length), element, n); }, out,
      outSize);
}

}  // namespace

short QRXScoringResult::readTextOf(const char* text, uint32_t length, const char* element,
                                   char* out, uint32_t outSize) {
  return copyContent(text, length, element, out, outSize);
}

short QRXScoringResult::readTextOf(QRXResultTextIndex& index, const char* text, uint32_t length,
                                   const char* element, char* out, uint32_t outSize) {
  return copyContent(
      [&](int* n) { return index.content(text, static_cast<int>(length), element, n); }, out,
      outSize);
}

// --- classification -------------------------------------------------------------

QRXClaScoringResult::QRXClaScoringResult(const char* specification, char* buffer,
                                         uint32_t bufferLength)
    : QRXScoringResult(classification, specification, buffer, bufferLength),
      mvWantClassId(1),
      mvWantNodeId(0),
      mvRequestedClasses(nullptr),
      mvClassFlags(nullptr) {
  // Without a specification the defaults stand: the class is wanted, the node is not. With one,
  // only what it names is wanted, so a specification that leaves out ClassId turns the class off.
  if (specification == nullptr) return;
  mvWantClassId = hasSpecElement(QRX_SR_CLASSID);
  mvWantNodeId = hasSpecElement(QRX_SR_NODEID);
  if (hasSpecElement(QRX_SR_CONFN_ALL)) {
    // The array holds no entries, but its initial value is 1, and that value is what
    // indexAllClasses gives to classes not found in the list. So every class counts as requested,
    // and single Confn requests are not read any more.
    mvClassFlags = new QRXArray<int32_t>(1, 2);
    return;
  }
  const char* spec = mvSpecification.c_str();
  const int n = textLengthOf(mvSpecification);
  int from = 0;
  int tagLength = 0;
  while (from < n) {
    // Walks the Confn tags one by one. An end tag is not mistaken for a start tag, because its
    // name is preceded by "/".
    const char* tag = qrxXmlFindElem(spec + from, n - from, QRX_SR_CONFN, &tagLength);
    if (tag == nullptr) break;
    int valueLength = 0;
    const char* id = qrxXmlFindAttr(tag, tagLength, QRX_SR_CONFN, QRX_SR_ID, &valueLength);
    if (id != nullptr) {
      if (mvRequestedClasses == nullptr) {
        // Labels and flags are parallel: entry p of one belongs to entry p of the other. The
        // initial flag is 0, so a class that was not named counts as not requested.
        mvRequestedClasses = new QRXArray<QRXString>(QRXString(), 2);
        mvClassFlags = new QRXArray<int32_t>(0, 2);
      }
      // The attribute value is still escaped, while indexAllClasses compares with plain class
      // names.
      const std::string label = unescaped(id, valueLength);
      mvRequestedClasses->addAsLast(QRXString(label.data(), static_cast<uint32_t>(label.size())));
      mvClassFlags->addAsLast(1);
    }
    // One byte past the "<" is enough to go on, since the search moves to the next "<" by itself.
    from = static_cast<int>(tag - spec) + 1;
  }
}

QRXClaScoringResult::~QRXClaScoringResult() {
  delete mvRequestedClasses;
  delete mvClassFlags;
}

// Reorders the requests so that position c holds classes[c] and its flag, which lets a class be
// looked up by its index. With requests z and b and classes a and b, the list becomes a, z, b
// after the first round and a, b, z after the second, with flags 0, 1, 1. A requested label that
// is no class thus ends up behind the classes.
void QRXClaScoringResult::indexAllClasses(const std::vector<QRXString>& classes) {
  if (mvRequestedClasses == nullptr) mvRequestedClasses = new QRXArray<QRXString>(QRXString(), 2);
  int32_t m = mvRequestedClasses->size();
  for (size_t c = 0; c < classes.size(); ++c) {
    const int32_t j = static_cast<int32_t>(c);
    int32_t found = -1;
    for (int32_t p = 0; p < m; ++p) {
      if ((*mvRequestedClasses)[p].compare(classes[c]) == 0) {
        found = p;
        break;
      }
    }
    int32_t flag = 0;
    // Must be read before the entry is removed below, or the request would be lost with it.
    if (mvClassFlags != nullptr) flag = found >= 0 ? (*mvClassFlags)[found] : mvClassFlags->initValue();
    if (found >= 0) {
      // Labels and flags are changed at the same positions in both arrays, which keeps them
      // parallel. Moving an entry leaves the size m as it was; only a new class raises it.
      mvRequestedClasses->removeAtPosition(found);
      if (mvClassFlags != nullptr) mvClassFlags->removeAtPosition(found);
    } else {
      ++m;
    }
    mvRequestedClasses->addAtPosition(j, classes[c]);
    if (mvClassFlags != nullptr) mvClassFlags->addAtPosition(j, flag);
  }
  // The class confidences now go by other positions.
  renewSerial();
}

short QRXClaScoringResult::setPredClass(const char* label) {
  return appendText("<" QRX_SR_CLASSID ">", label, "</" QRX_SR_CLASSID ">");
}

// Writes the same element as setPredClass into the caller's memory, without a terminator, and
// gives its length, or 0 when room is too small. The label "A&B" takes 9 + 7 + 10 = 26 bytes.
uint32_t QRXClaScoringResult::predClassElement(const char* label, char* out, uint32_t room) {
  static const char open[] = "<" QRX_SR_CLASSID ">";
  static const char close[] = "</" QRX_SR_CLASSID ">";
  if (label == nullptr) label = "";
  const uint64_t length = uint64_t{sizeof open - 1} + escapedLength(label) + (sizeof close - 1);
  if (length > room) return 0;
  std::memcpy(out, open, sizeof open - 1);
  char* end = writeEscaped(out + sizeof open - 1, label);
  std::memcpy(end, close, sizeof close - 1);
  return static_cast<uint32_t>(length);
}

short QRXClaScoringResult::setConfidence(double confidence) {
  return appendReal("<" QRX_SR_CONFIDENCE ">", confidence, "</" QRX_SR_CONFIDENCE ">");
}

short QRXClaScoringResult::setNodeID(const char* nodeId) {
  return appendText("<" QRX_SR_NODEID ">", nodeId, "</" QRX_SR_NODEID ">");
}

short QRXClaScoringResult::setConfidence(const char* label, double confidence) {
  if (!mvOwnsText) return resultTooSmall();
  if (label == nullptr) label = "";
  static const char open[] = "<" QRX_SR_CONFN " " QRX_SR_ID "=\"";
  static const char middle[] = "\">";
  static const char close[] = "</" QRX_SR_CONFN ">";
  // Each sizeof counts a terminator that is not written, hence the subtractions: 11 + 2 + 8 = 21
  // bytes. A label of 4 bytes is then first reckoned as 24 + 21 + 32 = 77.
  const uint32_t fixed = sizeof open - 1 + sizeof middle - 1 + sizeof close - 1;
  const size_t n = std::strlen(label);
  // The label is measured only when the room is short of every byte of it
  // being an entity.
  if (!fits(kLongestEntity * uint64_t{n} + fixed + cvRealReserve) &&
      !fits(uint64_t{escapedLength(label)} + fixed + cvRealReserve))
    return resultTooSmall();
  char number[cvRealReserve + 1];
  // Converted into a local buffer before the first byte of the element is written, so a failure
  // leaves no half element behind.
  if (!qrxRealToStringC(confidence, 16, static_cast<int32_t>(cvRealReserve), number)) {
    return resultTooSmall();
  }
  std::memcpy(mvText + mvLength, open, sizeof open - 1);
  mvLength += sizeof open - 1;
  // The label must be escaped just as getConfidence escapes it for its search, or the confidence
  // would not be found again.
  mvLength = static_cast<uint32_t>(writeEscapedN(mvText + mvLength, label, n) - mvText);
  std::memcpy(mvText + mvLength, middle, sizeof middle - 1);
  mvLength += sizeof middle - 1;
  const size_t k = std::strlen(number);
  std::memcpy(mvText + mvLength, number, k);
  mvLength += static_cast<uint32_t>(k);
  std::memcpy(mvText + mvLength, close, sizeof close - 1);
  mvLength += sizeof close - 1;
  mvText[mvLength] = '\0';
  return 0;
}

short QRXClaScoringResult::getPredClass(QRXString& label) const {
  return readText(QRX_SR_CLASSID, label);
}

short QRXClaScoringResult::getPredClass(char* out, uint32_t outSize) const {
  return copyContent(mvText, mvLength, QRX_SR_CLASSID, out, outSize);
}

short QRXClaScoringResult::getPredClass(const char*& out, int& length) const {
  // Lends the content in place, without copying: it is still escaped, has no terminator, and is
  // good only as long as the record's text stays unchanged. A missing element gives an empty text
  // and -2.
  out = "";
  length = 0;
  int n = 0;
  const char* content = qrxXmlFindContent(mvText, static_cast<int>(mvLength), QRX_SR_CLASSID, &n);
  if (content == nullptr) return -2;
  out = content;
  length = n;
  return 0;
}

short QRXClaScoringResult::getConfidence(double& confidence) const {
  return readReal(QRX_SR_CONFIDENCE, confidence);
}

short QRXClaScoringResult::getNodeID(QRXString& nodeId) const {
  return readText(QRX_SR_NODEID, nodeId);
}

short QRXClaScoringResult::getNodeID(char* out, uint32_t outSize) const {
  return copyContent(mvText, mvLength, QRX_SR_NODEID, out, outSize);
}

short QRXClaScoringResult::getConfidence(const QRXString& label, double& confidence) const {
  // Rebuilds the start of the tag that setConfidence writes for this label and searches for it, so
  // the label is escaped first. A label "a<b" is looked up as Confn ID="a&lt;b".
  std::string element = QRX_SR_CONFN " " QRX_SR_ID "=\"";
  std::string escaped(escapedLength(label.c_str()), '\0');
  writeEscaped(&escaped[0], label.c_str());
  element += escaped;
  element += '"';
  return readReal(element.c_str(), confidence);
}

// --- clustering ------------------------------------------------------------------

QRXCluScoringResult::QRXCluScoringResult(const char* specification, char* buffer,
                                         uint32_t bufferLength)
    : QRXScoringResult(clustering, specification, buffer, bufferLength),
      mvWantClusterId(1),
      mvRequestedClusters(nullptr) {
  // As for classes, no specification means the default, and any other must name ClusID1 for the
  // best cluster to be wanted.
  if (specification == nullptr) return;
  mvWantClusterId = hasSpecElement(QRX_SR_CLUSID1);
  const char* spec = mvSpecification.c_str();
  const int n = textLengthOf(mvSpecification);
  int from = 0;
  int tagLength = 0;
  // Held here until the list is whole: a constructor that throws runs no
  // destructor.
  std::unique_ptr<QRXArray<int32_t>> requested;
  while (from < n) {
    const char* tag = qrxXmlFindElem(spec + from, n - from, QRX_SR_QN, &tagLength);
    if (tag == nullptr) break;
    int valueLength = 0;
    const char* id = qrxXmlFindAttr(tag, tagLength, QRX_SR_QN, QRX_SR_ID, &valueLength);
    if (id != nullptr) {
      int ok = 0;
      const int32_t cluster =
          withTerminated(id, valueLength, [&ok](const char* t) { return qrxStringToInteger(t, ok); });
      // Only ids from 1 to the bound are taken; others, and text that is no integer, are skipped
      // without a message.
      if (ok && cluster > 0 && cluster <= cvMaxRequestedCluster) {
        if (requested == nullptr) requested.reset(new QRXArray<int32_t>(0, 2));
        // The cluster id itself is the position, so ID="7" sets entry 7 and naming it twice
        // changes nothing. The initial value 0 stands for clusters not named.
        requested->replaceAtPosition(cluster, 1);
      }
    }
    from = static_cast<int>(tag - spec) + 1;
  }
  // Stays null when no usable id was found, which tells "none requested" from a list.
  mvRequestedClusters = requested.release();
}

QRXCluScoringResult::~QRXCluScoringResult() { delete mvRequestedClusters; }

// Writes three elements in a fixed order and stops at the first that is refused. Elements already
// written stay in the text, so a status of 1 can leave the id without its score or quality.
short QRXCluScoringResult::setBestCluster(int32_t id, double score, double quality) {
  short rc = appendInteger("<" QRX_SR_CLUSID1 ">", id, "</" QRX_SR_CLUSID1 ">");
  if (rc == 0) rc = appendReal("<" QRX_SR_SCORE1 ">", score, "</" QRX_SR_SCORE1 ">");
  if (rc == 0) rc = appendReal("<" QRX_SR_Q1 ">", quality, "</" QRX_SR_Q1 ">");
  return rc;
}

short QRXCluScoringResult::set2ndBestCluster(int32_t id, double score, double quality) {
  short rc = appendInteger("<" QRX_SR_CLUSID2 ">", id, "</" QRX_SR_CLUSID2 ">");
  if (rc == 0) rc = appendReal("<" QRX_SR_SCORE2 ">", score, "</" QRX_SR_SCORE2 ">");
  if (rc == 0) rc = appendReal("<" QRX_SR_Q2 ">", quality, "</" QRX_SR_Q2 ">");
  return rc;
}

short QRXCluScoringResult::setConfidence(double confidence) {
  return appendReal("<" QRX_SR_CONF ">", confidence, "</" QRX_SR_CONF ">");
}

namespace {

// "<Qn ID="7">" and its end tag for cluster id.
std::string clusterOpen(const char* name, int32_t id) {
  // The names passed in are two letters long and an id takes at most 11 characters, so the widest
  // tag is 21 bytes and the buffer does not cut it. The name and the digits need no escaping.
  char text[48];
  std::snprintf(text, sizeof text, "<%s %s=\"%d\">", name, QRX_SR_ID, static_cast<int>(id));
  return text;
}

}  // namespace

short QRXCluScoringResult::setQuality(int32_t id, double quality) {
  // The string made by clusterOpen lives until the end of the whole expression, so its pointer is
  // good throughout the call.
  return appendReal(clusterOpen(QRX_SR_QN, id).c_str(), quality, "</" QRX_SR_QN ">");
}

short QRXCluScoringResult::setScore(int32_t id, double score) {
  return appendReal(clusterOpen(QRX_SR_SN, id).c_str(), score, "</" QRX_SR_SN ">");
}

// These getters read the elements by name, so they do not depend on the order in which the setters
// wrote them. A missing one sets the value to 0 and gives -2.
short QRXCluScoringResult::getBestCluster(int32_t& id) const { return readInteger(QRX_SR_CLUSID1, id); }
short QRXCluScoringResult::getScoreOfBest(double& score) const { return readReal(QRX_SR_SCORE1, score); }
short QRXCluScoringResult::getQualityOfBest(double& quality) const { return readReal(QRX_SR_Q1, quality); }
short QRXCluScoringResult::get2ndBestCluster(int32_t& id) const { return readInteger(QRX_SR_CLUSID2, id); }
short QRXCluScoringResult::getScoreOf2ndBest(double& score) const { return readReal(QRX_SR_SCORE2, score); }
short QRXCluScoringResult::getQualityOf2ndBest(double& quality) const {
  return readReal(QRX_SR_Q2, quality);
}
short QRXCluScoringResult::getConfidence(double& confidence) const {
  return readReal(QRX_SR_CONF, confidence);
}

short QRXCluScoringResult::getQuality(int32_t id, double& quality) const {
  char element[48];
  // Must give the same bytes as clusterOpen between the angle brackets, down to the single blank
  // and the quotes, since the tag is found by plain comparison.
  std::snprintf(element, sizeof element, "%s %s=\"%d\"", QRX_SR_QN, QRX_SR_ID, static_cast<int>(id));
  return readReal(element, quality);
}

short QRXCluScoringResult::getScore(int32_t id, double& score) const {
  char element[48];
  std::snprintf(element, sizeof element, "%s %s=\"%d\"", QRX_SR_SN, QRX_SR_ID, static_cast<int>(id));
  return readReal(element, score);
}

// --- regression -------------------------------------------------------------------

QRXRegScoringResult::QRXRegScoringResult(const char* specification, char* buffer,
                                         uint32_t bufferLength)
    : QRXScoringResult(regression, specification, buffer, bufferLength),
      mvWantPredVal(1),
      mvWantRegionId(1) {}

QRXRegScoringResult::~QRXRegScoringResult() {}

short QRXRegScoringResult::setPredVal(double value) {
  return appendReal("<" QRX_SR_PREDVAL ">", value, "</" QRX_SR_PREDVAL ">");
}

short QRXRegScoringResult::setPredStdDev(double deviation) {
  return appendReal("<" QRX_SR_PREDSTDDEV ">", deviation, "</" QRX_SR_PREDSTDDEV ">");
}

short QRXRegScoringResult::setRegionID(int32_t id) {
  return appendInteger("<" QRX_SR_REGIONID ">", id, "</" QRX_SR_REGIONID ">");
}

short QRXRegScoringResult::setQuantileLimits(double low, double high) {
  static const char lo1[] = "<" QRX_SR_LOQLABEL ">";
  static const char lo2[] = "</" QRX_SR_LOQLABEL ">";
  static const char hi1[] = "<" QRX_SR_HIQLABEL ">";
  static const char hi2[] = "</" QRX_SR_HIQLABEL ">";
  if (!mvOwnsText) return resultTooSmall();
  // The 4 takes off the terminators of the four tags: 42 bytes of markup and twice the reserve of
  // 32 make 106. Testing both limits together means that either both are written or neither is.
  const uint32_t need = sizeof lo1 + sizeof lo2 + sizeof hi1 + sizeof hi2 - 4 + 2 * cvRealReserve;
  if (!fits(need)) return resultTooSmall();
  char lowText[cvRealReserve + 1];
  char highText[cvRealReserve + 1];
  // Both numbers are converted before the text is touched, so a failure of the second does not
  // leave the first behind.
  if (!qrxRealToStringC(low, 16, static_cast<int32_t>(cvRealReserve), lowText) ||
      !qrxRealToStringC(high, 16, static_cast<int32_t>(cvRealReserve), highText)) {
    return resultTooSmall();
  }
  // The size passed includes the byte for the terminator, which snprintf writes itself. The test
  // above rules out a cut, so k is the number of bytes really written and can be added to
  // mvLength.
  const int k = std::snprintf(mvText + mvLength, static_cast<size_t>(mvMaxLength - mvLength) + 1,
                              "%s%s%s%s%s%s", lo1, lowText, lo2, hi1, highText, hi2);
  mvLength += static_cast<uint32_t>(k);
  return 0;
}

short QRXRegScoringResult::getPredVal(double& value) const { return readReal(QRX_SR_PREDVAL, value); }
short QRXRegScoringResult::getPredStdDev(double& deviation) const {
  return readReal(QRX_SR_PREDSTDDEV, deviation);
}
short QRXRegScoringResult::getRegionID(int32_t& id) const { return readInteger(QRX_SR_REGIONID, id); }
short QRXRegScoringResult::getQuantileLoLimit(double& low) const { return readReal(QRX_SR_LOQLABEL, low); }
short QRXRegScoringResult::getQuantileHiLimit(double& high) const {
  return readReal(QRX_SR_HIQLABEL, high);
}
