#include "QRXRecordText.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>

#include "QRXCategoricalField.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXShortCopy.h"
#include "QRXSingleRecordFeeder.h"

namespace {

// --- builders ------------------------------------------------------------------

const char* entityOf(char c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
  }
}

size_t escapedLength(const char* text) {
  size_t n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char* e = entityOf(*p);
    n += e != nullptr ? std::strlen(e) : 1;
  }
  return n;
}

// Writes the escaped text at target; returns the position after it.
char* writeEscaped(char* target, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (const char* e = entityOf(*p)) {
      const size_t n = std::strlen(e);
      std::memcpy(target, e, n);
      target += n;
    } else {
      *target++ = *p;
    }
  }
  return target;
}

char* append(char* target, const char* text) {
  const size_t n = std::strlen(text);
  std::memcpy(target, text, n);
  return target + n;
}

constexpr char kPairStart[] = "<column name=\"";
constexpr char kPairValue[] = "\">";
constexpr char kPairEnd[] = "</column>";
constexpr char kPairNull[] = "\" null=\"true\"/>";

// record (when given) followed by one column, as one new text.
char* recordWithPair(const char* record, const char* name, const char* value) {
  const size_t head = record != nullptr ? std::strlen(record) : 0;
  size_t n = head + sizeof kPairStart - 1 + escapedLength(name);
  n += value != nullptr ? sizeof kPairValue - 1 + escapedLength(value) + sizeof kPairEnd - 1
                        : sizeof kPairNull - 1;
  char* text = new (std::nothrow) char[n + 1];
  if (text == nullptr) return nullptr;
  char* p = text;
  if (head > 0) {
    std::memcpy(p, record, head);
    p += head;
  }
  p = writeEscaped(append(p, kPairStart), name);
  if (value != nullptr) {
    p = append(writeEscaped(append(p, kPairValue), value), kPairEnd);
  } else {
    p = append(p, kPairNull);
  }
  *p = '\0';
  return text;
}

// --- the token recogniser -------------------------------------------------------
//
// A finite automaton over eight character classes: ordinary (every byte not
// named, 0x80 to 0xFF included), blank (tab, line feed, carriage return,
// space), ", /, <, =, > and NUL. It is written out state by state rather
// than walked through a transition table: a table walk costs a dependent
// load per byte, and this runs for the tokens of every scored row (the tests
// hold the table and compare). The states are named in the comments (S0 start, S2 after <, S3 start-tag
// name, S4 blanks after it, S5 / in a start tag, S6 after </, S7 end-tag
// name, S8 blanks in an end tag, S9 after /, S10 word, S11 blanks after it).

enum : uint8_t { C_ORD, C_BLANK, C_QUOTE, C_SLASH, C_LT, C_EQ, C_GT, C_NUL };

struct ClassTable {
  uint8_t c[256];
  constexpr ClassTable() : c() {
    for (int i = 0; i < 256; ++i) c[i] = C_ORD;
    for (char blank : {'\t', '\n', '\r', ' '}) set(blank, C_BLANK);
    set('"', C_QUOTE);
    set('/', C_SLASH);
    set('<', C_LT);
    set('=', C_EQ);
    set('>', C_GT);
    set('\0', C_NUL);
  }
  constexpr void set(char ch, uint8_t cls) { c[static_cast<unsigned char>(ch)] = cls; }
};
constexpr ClassTable kClass;

inline uint8_t classOf(const char* p) { return kClass.c[static_cast<unsigned char>(*p)]; }

inline const char* skipClass(const char* p, uint8_t cls) {
  while (classOf(p) == cls) ++p;
  return p;
}

bool nameIs(const char* begin, const char* end, const char* word, size_t n) {
  return static_cast<size_t>(end - begin) == n && std::memcmp(begin, word, n) == 0;
}

// 1 when text starts with word; reads no byte of text past its NUL.
inline bool startsWith(const char* text, const char* word) {
  for (; *word != '\0'; ++text, ++word) {
    if (*text != *word) return false;
  }
  return true;
}

int fail(const char* text, char** next) {
  *next = const_cast<char*>(text);
  return QRX_TOK_NONE;
}

int token(int code, const char* after, char** next) {
  *next = const_cast<char*>(after);
  return code;
}

// A start tag whose name is [name, nameEnd); p is at the byte after its
// blanks. `<row` closes with > or />; `<column` ends before what follows.
int startTag(const char* text, const char* name, const char* nameEnd, const char* p,
             char** next) {
  const bool row = nameIs(name, nameEnd, "row", 3);
  const bool column = !row && nameIs(name, nameEnd, "column", 6);
  switch (classOf(p)) {
    case C_GT:  // T-close
      if (row) return token(QRX_TOK_ROW, p + 1, next);
      if (column) return token(QRX_TOK_COLUMN, p, next);
      return fail(text, next);
    case C_SLASH:  // S5, then T-empty
      if (p[1] != '>') return fail(text, next);
      if (row) return token(QRX_TOK_EMPTY_ROW, p + 2, next);
      if (column) return token(QRX_TOK_COLUMN, p, next);
      return fail(text, next);
    case C_ORD:  // T-open (only after blanks, which ended the name)
      if (column) return token(QRX_TOK_COLUMN, p, next);
      return fail(text, next);
    default:
      return fail(text, next);
  }
}

// --- decoding ------------------------------------------------------------------------

struct Entity {
  const char* text;
  size_t length;
  char byte;
};
constexpr Entity kEntities[] = {
    {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&apos;", 6, '\''}, {"&quot;", 6, '"'}};

// At an & in [p, to): when one of the entities starts there, its byte goes
// to out and the position after it is returned; otherwise p, and nothing is
// written. No entity is the start of another: the bytes after the & tell
// which one can stand there.
inline const char* decodeEntity(const char* p, const char* to, char*& out) {
  const size_t left = static_cast<size_t>(to - p);
  if (left < 4) return p;
  const Entity* e;
  switch (p[1]) {
    case 'l': e = &kEntities[0]; break;
    case 'g': e = &kEntities[1]; break;
    case 'a': e = &kEntities[p[2] == 'm' ? 2 : 3]; break;
    case 'q': e = &kEntities[4]; break;
    default: return p;
  }
  if (left < e->length) return p;
  for (size_t i = 2; i < e->length; ++i) {
    if (p[i] != e->text[i]) return p;
  }
  *out++ = e->byte;
  return p + e->length;
}

// Decodes [from, to) into target, which holds at least to - from + 1 bytes;
// amp is the first & in [from, to), or to when there is none. Returns the
// decoded length. The bytes between entities are copied whole.
int32_t decodeFrom(const char* from, const char* amp, const char* to, char* target) {
  char* out = target;
  const char* p = from;
  for (const char* stop = amp;;) {
    qrxCopyShort(out, p, static_cast<size_t>(stop - p));
    out += stop - p;
    if (stop == to) break;
    const char* after = decodeEntity(stop, to, out);
    if (after == stop) {
      *out++ = '&';
      after = stop + 1;
    }
    p = after;
    const void* next = p < to ? std::memchr(p, '&', static_cast<size_t>(to - p)) : nullptr;
    stop = next != nullptr ? static_cast<const char*>(next) : to;
  }
  *out = '\0';
  return static_cast<int32_t>(out - target);
}

int32_t decode(const char* from, const char* to, char* target) {
  const void* amp = from < to ? std::memchr(from, '&', static_cast<size_t>(to - from)) : nullptr;
  return decodeFrom(from, amp != nullptr ? static_cast<const char*>(amp) : to, to, target);
}

// The first c in [p, end), or null.
inline const char* findByte(const char* p, const char* end, char c) {
  if (p >= end) return nullptr;
  return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
}

// Makes *buffer hold at least n + 1 bytes; a new buffer replaces a smaller
// one (its content is not kept).
char* reserve(char** buffer, int& size, size_t n) {
  if (*buffer == nullptr || size < 0 || static_cast<size_t>(size) < n + 1) {
    // The size is an int: a text beyond its range cannot be decoded.
    const size_t limit = static_cast<size_t>(INT_MAX);
    if (n + 1 > limit) throw std::bad_alloc();
    size_t capacity = size > 0 ? static_cast<size_t>(size) * 2 : 0;
    if (capacity > limit) capacity = limit;
    if (capacity < n + 1) capacity = n + 1;
    char* larger = new char[capacity];
    delete[] *buffer;
    *buffer = larger;
    size = static_cast<int>(capacity);
  }
  return *buffer;
}

size_t spanOf(const char* from, const char* to) {
  return to > from ? static_cast<size_t>(to - from) : 0;
}

// Decodes into the cache's buffer.
const char* decodeToCache(QRXFieldCache* cache, const char* from, const char* to,
                          int32_t& length) {
  const size_t n = spanOf(from, to);
  char* buffer = reserve(&cache->buffer(), cache->bufferSize(), n);
  length = decode(from, from + n, buffer);
  return buffer;
}

// --- loading fields ----------------------------------------------------------------------

// Numeric fields (types 1, 2, 4) take number texts.
inline bool holdsNumbers(const QRXField* f) {
  const QRX_FieldType t = f->getFieldType();
  return t == QRX_FT_CONTINUOUS || t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC;
}

// A null column makes a categorical field missing; its replacement applies.
void setMissing(QRXCategoricalField* field) { field->setValue(nullptr); }

// The value between > and </column> as the fields of its column take it:
// the bytes where they stand until a field needs them decoded (a text with
// an entity, or a number that is not read in place), then the decoded copy
// in the cache's buffer, terminated.
struct ColumnValue {
  const char* from;  // the bytes of the record text
  const char* to;
  const char* text;  // from, or the decoded copy
  int32_t length;
  bool decoded;
  bool plain;  // the bytes are known to hold no &
};

void decodeValue(QRXFieldCache* cache, ColumnValue& v) {
  v.text = decodeToCache(cache, v.from, v.to, v.length);
  v.decoded = true;
}

// only: the column feeds no other field, so a text with an entity is
// decoded straight into the field.
void loadValue(QRXField* f, QRXFieldCache* cache, ColumnValue& v, bool only, int isNull,
               int report) {
  if (holdsNumbers(f)) {
    QRXNumericField* number = static_cast<QRXNumericField*>(f);
    // No entity stands for a byte of a number: a text with one is no
    // number in place either way.
    if (!isNull && number->setNumberText(v.from, static_cast<int32_t>(v.to - v.from))) return;
    if (!v.decoded) decodeValue(cache, v);
    number->setStringValue(v.text, !isNull, report);
  } else if (isNull) {
    setMissing(static_cast<QRXCategoricalField*>(f));
  } else {
    QRXCategoricalField* text = static_cast<QRXCategoricalField*>(f);
    if (!v.decoded && !v.plain) {
      const size_t n = static_cast<size_t>(v.to - v.from);
      const char* amp = static_cast<const char*>(std::memchr(v.from, '&', n));
      if (amp == nullptr) {
        // The record text holds no NUL before its end: the bytes go to the
        // field as setValueN would take them, without its search for one.
        v.plain = true;
        qrxCopyShort(text->valueBuffer(static_cast<int32_t>(n)), v.from, n);
        text->setBufferedValue(static_cast<int32_t>(n), 1);
        return;
      } else if (only) {
        char* buffer = text->valueBuffer(static_cast<int32_t>(n));
        text->setBufferedValue(decodeFrom(v.from, amp, v.to, buffer), 1);
        return;
      } else {
        decodeValue(cache, v);
      }
    }
    text->setValueN(v.text, v.length, 1);
  }
}

// The empty element <column .../>.
void loadEmpty(QRXField* f, int isNull) {
  if (holdsNumbers(f)) {
    static_cast<QRXNumericField*>(f)->setRealValue(0.0, !isNull);
  } else if (isNull) {
    setMissing(static_cast<QRXCategoricalField*>(f));
  } else {
    static_cast<QRXCategoricalField*>(f)->setStringValue("", 1);
  }
}

// The token at text as code and end; a quote right at text (the usual case
// inside a tag) without the general recogniser.
int tokenAt(const char* text, char** after) {
  if (*text == '"') {
    *after = const_cast<char*>(text + 1);
    return QRX_TOK_QUOTE;
  }
  return qrxParseNextID(text, after);
}

// code 2, the text up to the next quote, code 2: [valueStart, valueEnd).
int quotedText(const char* text, const char* end, const char*& valueStart,
               const char*& valueEnd, char** next) {
  char* p;
  if (tokenAt(text, &p) != QRX_TOK_QUOTE) return 0;
  const char* q = findByte(p, end, '"');
  if (q == nullptr) return 0;
  valueStart = p;
  valueEnd = q;
  *next = const_cast<char*>(q + 1);  // the quote found is the token
  return 1;
}

// The first token of that code in [text, end): 1 with its start and the
// position after it.
int findToken(const char* text, const char* end, int32_t code, char** start, char** after) {
  // The part of each token's text before its optional blanks; the rest of
  // the token is checked by the recogniser at every occurrence.
  static const char* const kHeads[] = {nullptr, ">", "\"", "<column", "name", "null", "/>",
                                       "</column", "<row", "</row", "<row"};
  static const size_t kHeadLengths[] = {0, 1, 1, 7, 4, 4, 2, 8, 4, 5, 4};
  if (code <= QRX_TOK_END || code > QRX_TOK_EMPTY_ROW || text == nullptr || end <= text) return 0;
  const char* head = kHeads[code];
  const size_t n = kHeadLengths[code];
  const char* p = text;
  while (static_cast<size_t>(end - p) >= n) {
    const void* hit = std::memchr(p, head[0], static_cast<size_t>(end - p) - n + 1);
    if (hit == nullptr) return 0;
    const char* at = static_cast<const char*>(hit);
    if (std::memcmp(at, head, n) == 0 && qrxParseNextID(at, after) == code) {
      *start = const_cast<char*>(at);
      return 1;
    }
    p = at + 1;
  }
  return 0;
}

// 1 when at starts the end tag of a column: "</column", blanks, ">"; after
// is then the position behind it.
inline bool isColumnEnd(const char* at, char** after) {
  static const char kHead[] = "</column";
  const size_t n = sizeof kHead - 1;
  if (std::memcmp(at, kHead, n) != 0 || classOf(at + n) == C_ORD) return false;
  const char* q = skipClass(at + n, C_BLANK);
  if (*q != '>') return false;
  *after = const_cast<char*>(q + 1);
  return true;
}

// The first </column> in [text, end), as findToken finds it, with the tail
// of the tag checked here: no other byte of a name may follow "</column".
int findColumnEnd(const char* text, const char* end, char** start, char** after) {
  const ptrdiff_t n = 8;  // "</column"
  const char* p = text;
  while (end - p >= n) {
    const char* at = findByte(p, end - n + 1, '<');
    if (at == nullptr) return 0;
    if (isColumnEnd(at, after)) {
      *start = const_cast<char*>(at);
      return 1;
    }
    p = at + 1;
  }
  return 0;
}

// lookUpName when the name is not where it stood in the row before.
QRXFieldListElt* lookUpMovedName(QRXFieldCache* cache, const char* from, const char* to,
                                 int32_t position, int report) {
  int32_t length = static_cast<int32_t>(to - from);
  // A name without entities is looked up where it stands.
  const bool plain = findByte(from, to, '&') == nullptr;
  const char* name = plain ? from : decodeToCache(cache, from, to, length);
  QRXFieldListElt* found = cache->findField(name, length, position);
  if (found == nullptr) cache->markUnknownColumn();
  if (found == nullptr && report) {
    name = decodeToCache(cache, from, to, length);
    QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2502, name);
  }
  return found;
}

// The fields a column name [from, to) feeds; warning 2502 when there are
// none and reporting is on.
inline QRXFieldListElt* lookUpName(QRXFieldCache* cache, const char* from, const char* to,
                                   int32_t position, int report) {
  if (cache == nullptr) return nullptr;
  // The usual row: each name where it stood in the row before.
  QRXFieldListElt* same = cache->atPosition(from, static_cast<int32_t>(to - from), position);
  return same != nullptr ? same : lookUpMovedName(cache, from, to, position, report);
}

// One attribute (see qrxParseAttr). When none is read, code and after tell
// the token that stands at text instead.
int readAttr(const char* text, const char* end, char** next, QRXFieldCache* cache,
             int32_t position, QRXFieldListElt** fields, int* isNull, int report, int& code,
             char*& after) {
  *next = const_cast<char*>(text);
  // The tag's end usually follows the last attribute directly.
  if (*text == '>') {
    code = QRX_TOK_GT;
    after = const_cast<char*>(text + 1);
    return 0;
  }
  char* p;
  code = qrxParseNextID(text, &p);
  after = p;
  if (code != QRX_TOK_NAME && code != QRX_TOK_NULL) return 0;
  const char* from;
  const char* to;
  char* behind;
  if (!quotedText(p, end, from, to, &behind)) return 0;
  if (code == QRX_TOK_NAME) {
    *fields = lookUpName(cache, from, to, position, report);
  } else if (nameIs(from, to, "true", 4)) {
    *isNull = 1;
  }
  *next = behind;
  return 1;
}

// Attributes until none follows; code and after tell the token after them.
const char* readAttributes(const char* text, const char* end, QRXFieldCache* cache,
                           int32_t position, QRXFieldListElt** fields, int* isNull, int report,
                           int& code, char*& after) {
  const char* p = text;
  char* n;
  while (readAttr(p, end, &n, cache, position, fields, isNull, report, code, after)) p = n;
  return p;
}

}  // namespace

// --- builders ----------------------------------------------------------------------------

char* qrxEscapeString(const char* text) {
  if (text == nullptr) return nullptr;
  char* copy = new (std::nothrow) char[escapedLength(text) + 1];
  if (copy == nullptr) return nullptr;
  *writeEscaped(copy, text) = '\0';
  return copy;
}

char* qrxRecordDataPair(const char* name, const char* value) {
  return recordWithPair(nullptr, name, value);
}

char* qrxRecordDataStr(char* record, const char* name, const char* value) {
  return recordWithPair(record, name, value);
}

char* qrxRecordData(char* record, const char* name, const char* value) {
  return qrxRecordDataStr(record, name, value);
}

char* qrxRecordDataNum(char* record, const char* name, double value) {
  char text[33];
  qrxRealToStringC(value, 16, 32, text);
  return qrxRecordDataStr(record, name, text);
}

char* qrxRecordData(char* record, const char* name, double value) {
  return qrxRecordDataNum(record, name, value);
}

char* qrxRecordDataNum0(char* record, const char* name) {
  return qrxRecordDataStr(record, name, nullptr);
}

void qrxRecordDataFree(char* text) { delete[] text; }

char* qrxRecordPruneRowTags(char* text, int32_t* length) {
  if (text == nullptr) {
    if (length != nullptr) *length = -1;
    return nullptr;
  }
  const size_t total = std::strlen(text);
  char* const end = text + total;
  char* start = text;
  char* p = text;
  while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (p < end && *p == '<') {
    char* close = static_cast<char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
    if (close == nullptr) {
      if (length != nullptr) *length = static_cast<int32_t>(total);
      return text;
    }
    if (nameIs(p, close + 1, "<row>", 5)) {
      start = close + 1;
      while (start < end && std::isspace(static_cast<unsigned char>(*start))) ++start;
    }
  }
  char* stop = end;
  char* lt = nullptr;
  for (char* q = end; q > start;) {
    if (*--q == '<') {
      lt = q;
      break;
    }
  }
  if (lt != nullptr && lt + 1 < end && lt[1] == '/') {
    char* close = static_cast<char*>(std::memchr(lt, '>', static_cast<size_t>(end - lt)));
    if (close != nullptr && nameIs(lt, close + 1, "</row>", 6)) {
      stop = lt;
      while (stop > start && std::isspace(static_cast<unsigned char>(stop[-1]))) --stop;
    }
  }
  if (length != nullptr) *length = static_cast<int32_t>(stop - start);
  return start;
}

// --- tokens and searches ----------------------------------------------------------------

int qrxParseNextID(const char* text, char** next) {
  const char* p = skipClass(text, C_BLANK);  // S0
  switch (classOf(p)) {
    case C_NUL:
      return token(QRX_TOK_END, p, next);
    case C_GT:
      return token(QRX_TOK_GT, p + 1, next);
    case C_QUOTE:
      return token(QRX_TOK_QUOTE, p + 1, next);
    case C_SLASH:  // S9
      return p[1] == '>' ? token(QRX_TOK_EMPTY_END, p + 2, next) : fail(text, next);
    case C_ORD: {  // S10, S11, then T-attr
      const char* word = p;
      const char* wordEnd = skipClass(p, C_ORD);
      p = skipClass(wordEnd, C_BLANK);
      if (*p != '=') return fail(text, next);
      if (nameIs(word, wordEnd, "name", 4)) return token(QRX_TOK_NAME, p + 1, next);
      if (nameIs(word, wordEnd, "null", 4)) return token(QRX_TOK_NULL, p + 1, next);
      return fail(text, next);
    }
    case C_LT: {  // S2
      ++p;
      if (*p == '/') {  // S6, S7, S8, then T-end
        const char* name = p + 1;
        if (classOf(name) != C_ORD) return fail(text, next);
        const char* nameEnd = skipClass(name, C_ORD);
        p = skipClass(nameEnd, C_BLANK);
        if (*p != '>') return fail(text, next);
        if (nameIs(name, nameEnd, "column", 6)) return token(QRX_TOK_COLUMN_END, p + 1, next);
        if (nameIs(name, nameEnd, "row", 3)) return token(QRX_TOK_ROW_END, p + 1, next);
        return fail(text, next);
      }
      if (classOf(p) != C_ORD) return fail(text, next);
      const char* nameEnd = skipClass(p, C_ORD);  // S3
      return startTag(text, p, nameEnd, skipClass(nameEnd, C_BLANK), next);  // S4
    }
    default:
      return fail(text, next);
  }
}

int qrxParseNextDataUntil1(const char* text, const char* end, char** next, char byte) {
  *next = const_cast<char*>(text);
  if (text == nullptr || end <= text) return 0;
  const void* hit = std::memchr(text, byte, static_cast<size_t>(end - text));
  if (hit == nullptr) return 0;
  *next = static_cast<char*>(const_cast<void*>(hit));
  return 1;
}

int qrxParseNextDataUntil(const char* text, const char* end, char** next, int32_t code) {
  *next = const_cast<char*>(text);
  if (code == QRX_TOK_END) return qrxParseNextDataUntil1(text, end, next, '\0');
  char* after;
  return findToken(text, end, code, next, &after);
}

char* qrxParseEscapedString(const char* from, const char* to) {
  const size_t n = spanOf(from, to);
  char* text = new char[n + 1];
  decode(from, from + n, text);
  return text;
}

char* qrxParseEscapedString(const char* from, const char* to, char** buffer, int& size) {
  const size_t n = spanOf(from, to);
  decode(from, from + n, reserve(buffer, size, n));
  return *buffer;
}

// --- parsing into fields -------------------------------------------------------------------

int qrxParseEmptyRow(const char* text, char** next) {
  char* p;
  if (!startsWith(text, "<row>") && qrxParseNextID(text, &p) == QRX_TOK_EMPTY_ROW) {
    *next = p;
    return 1;
  }
  *next = const_cast<char*>(text);
  return 0;
}

int qrxParseAttr(const char* text, const char* end, char** next, QRXFieldCache* cache,
                 int32_t position, QRXFieldListElt** fields, int* isNull, int report) {
  int code;
  char* after;
  return readAttr(text, end, next, cache, position, fields, isNull, report, code, after);
}

int qrxParseAttributes(const char* text, const char* end, char** next, QRXFieldCache* cache,
                       int32_t position, QRXFieldListElt** fields, int* isNull, int report) {
  int code;
  char* after;
  *next = const_cast<char*>(
      readAttributes(text, end, cache, position, fields, isNull, report, code, after));
  return 1;
}

int qrxParseCol(const char* text, const char* end, char** next, QRXFieldCache* cache,
                int32_t* count, int32_t position, int report) {
  *next = const_cast<char*>(text);
  QRXFieldListElt* fields = nullptr;
  int isNull = 0;
  int code;
  char* after;
  const size_t canonical = sizeof kPairStart - 1;
  if (static_cast<size_t>(end - text) > canonical && std::memcmp(text, kPairStart, canonical) == 0) {
    // The spelling the builders write: the tokens <column, name= and " as
    // the recogniser reads them, without it.
    const char* from = text + canonical;
    // The usual column: the name that stood here in the row before, right
    // before the tag's end.
    QRXFieldListElt* same =
        cache != nullptr ? cache->atPositionBeforeTagEnd(from, end, position) : nullptr;
    if (same != nullptr) {
      fields = same;
      code = QRX_TOK_GT;
      after = const_cast<char*>(from + same->keyLength + 2);
    } else {
      const char* to = findByte(from, end, '"');
      if (to == nullptr) return 0;
      fields = lookUpName(cache, from, to, position, report);
      readAttributes(to + 1, end, cache, position, &fields, &isNull, report, code, after);
    }
  } else {
    // An end tag, the usual text after the last column, is no column.
    if (text[0] == '<' && text[1] == '/') return 0;
    char* p;
    if (qrxParseNextID(text, &p) != QRX_TOK_COLUMN) return 0;
    readAttributes(p, end, cache, position, &fields, &isNull, report, code, after);
  }
  switch (code) {
    case QRX_TOK_GT: {
      char* endTag;
      char* behind;
      // No entity holds a <, so the first end tag ends the value.
      if (!findColumnEnd(after, end, &endTag, &behind)) return 0;
      ColumnValue v{after, endTag, after, static_cast<int32_t>(endTag - after), false, false};
      for (QRXFieldListElt* e = fields; e != nullptr; e = e->next) {
        ++*count;
        loadValue(e->field, cache, v, e == fields && e->next == nullptr, isNull, report);
        cache->markLoaded(e);
      }
      *next = behind;
      return 1;
    }
    case QRX_TOK_EMPTY_END:
      for (QRXFieldListElt* e = fields; e != nullptr; e = e->next) {
        ++*count;
        loadEmpty(e->field, isNull);
        cache->markLoaded(e);
      }
      *next = after;
      return 1;
    default:
      return 0;
  }
}

namespace {

// The powers of ten a double holds exactly.
constexpr double kExactPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                       1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                       1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// A value that is a short decimal ([-]digits[.digits], 1 to 19 digits, at
// most 20 bytes after the minus, an integer of at most 2^53 without the
// point) directly followed by a '<': the number, read in the same pass that
// finds the '<', and the position of the '<'. These are exactly the texts
// the numeric field's short reader takes, and the value is its value: the
// integer divided by an exact power of ten, rounded once. Null for any
// other value, which the general steps read.
// The run of digits at p appended to digits (which may wrap for runs
// longer than 19 digits: the caller refuses those by their count); the
// position after the run. The run may pass end, as the text is terminated
// at or after it: the caller refuses such a run.
inline const char* digitRun(const char* p, uint64_t& digits) {
  unsigned d = 0;
  while ((d = static_cast<unsigned char>(*p) - 48u) < 10) {
    digits = digits * 10 + d;
    ++p;
  }
  return p;
}

inline const char* readDecimalBeforeTag(const char* p, const char* end, double& value) {
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* const first = p;
  uint64_t digits = 0;
  p = digitRun(p, digits);
  ptrdiff_t count = p - first;
  ptrdiff_t decimals = 0;
  if (p < end && *p == '.') {
    const char* const fraction = ++p;
    p = digitRun(p, digits);
    decimals = p - fraction;
    count += decimals;
  }
  // A longer run of digits may have wrapped the sum: its count refuses it.
  // Then at most 20 bytes follow the minus (19 digits and the point).
  if (p >= end || *p != '<' || count == 0 || count > 19 || digits > (uint64_t{1} << 53))
    return nullptr;
  const double v = static_cast<double>(digits) / kExactPowersOf10[decimals];
  value = negative ? -v : v;
  return p;
}

// isColumnEnd for a '<' at lt that findColumnEnd would have found first:
// the usual "</column>" in two comparisons, the general check otherwise.
inline bool columnEndAt(const char* lt, const char* end, char** after) {
  static const char kTag[] = "</column>";
  if (end - lt < static_cast<ptrdiff_t>(sizeof kTag - 2)) return false;
  if (end - lt >= static_cast<ptrdiff_t>(sizeof kTag - 1) && lt[8] == '>' &&
      QRXFieldCache::sameBytes(lt, kTag, 8)) {
    *after = const_cast<char*>(lt + 9);
    return true;
  }
  return isColumnEnd(lt, after);
}

// The usual column, as qrxParseCol reads it but without its general steps:
// spelled as the builders write it, its name where it stood in the row
// before, feeding one field. A numeric field reads the value in place (a
// short decimal while the end of the value is looked for), a categorical
// one takes a value without entities as it stands. 0 when the column is not
// of that kind, with nothing changed. Requires: cache is not null.
__attribute__((always_inline)) inline int parseUsualColumn(const char* text, const char* end, char** next, QRXFieldCache* cache,
                            int32_t* count, int32_t position) {
  const size_t canonical = sizeof kPairStart - 1;
  if (static_cast<size_t>(end - text) <= canonical ||
      !QRXFieldCache::sameBytes(text, kPairStart, canonical))
    return 0;
  QRXFieldListElt* same = cache->atPositionBeforeTagEnd(text + canonical, end, position);
  if (same == nullptr || same->next != nullptr) return 0;
  const char* value = text + canonical + same->keyLength + 2;
  char* behind;
  if (holdsNumbers(same->field)) {
    QRXNumericField* number = static_cast<QRXNumericField*>(same->field);
    double v = 0.0;
    const char* lt = number->isNotDateOrTimeOrTimestamp() ? readDecimalBeforeTag(value, end, v)
                                                          : nullptr;
    if (lt != nullptr && columnEndAt(lt, end, &behind)) {
      number->setNumberRead(v);
    } else {
      char* endTag;
      if (!findColumnEnd(value, end, &endTag, &behind) ||
          !number->setNumberText(value, static_cast<int32_t>(endTag - value)))
        return 0;
    }
  } else {
    // The first '<' ends the value when it is the column's end tag; an &
    // before it asks for decoding, which the general steps do.
    const char* p = value;
    while (p < end && *p != '<' && *p != '&') ++p;
    if (p >= end || *p != '<' || !columnEndAt(p, end, &behind)) return 0;
    const size_t n = static_cast<size_t>(p - value);
    QRXCategoricalField* field = static_cast<QRXCategoricalField*>(same->field);
    qrxCopyShort(field->valueBuffer(static_cast<int32_t>(n)), value, n);
    field->setBufferedValue(static_cast<int32_t>(n), 1);
  }
  ++*count;
  cache->markLoaded(same);
  *next = behind;
  return 1;
}

// Columns until one fails; the position where the failed one starts. One
// copy for both callers, with the usual column inside it.
__attribute__((noinline)) const char* parseColumns(const char* text, const char* end, QRXFieldCache* cache,
                                int32_t* count, int report) {
  const char* p = text;
  char* n;
  for (int32_t position = 0;; ++position) {
    if (cache == nullptr || !parseUsualColumn(p, end, &n, cache, count, position)) {
      // An end tag, the usual text after the last column, is no column.
      if (p[0] == '<' && p[1] == '/') break;
      if (!qrxParseCol(p, end, &n, cache, count, position, report)) break;
    }
    p = n;
  }
  return p;
}

}  // namespace

int qrxParseColumns(const char* text, const char* end, char** next, QRXFieldCache* cache,
                    int32_t* count, int report) {
  *next = const_cast<char*>(parseColumns(text, end, cache, count, report));
  return 1;
}

int qrxParseRow(const char* text, const char* end, char** next, QRXFieldCache* cache,
                int32_t* count, int report) {
  *next = const_cast<char*>(text);
  // The tags as the builders write them are read without the recogniser.
  char* p;
  if (end - text >= 5 && QRXFieldCache::sameBytes(text, "<row>", 5)) {
    p = const_cast<char*>(text + 5);
  } else if (qrxParseNextID(text, &p) != QRX_TOK_ROW) {
    return 0;
  }
  p = const_cast<char*>(parseColumns(p, end, cache, count, report));
  char* after;
  if (end - p >= 6 && QRXFieldCache::sameBytes(p, "</row>", 6)) {
    after = p + 6;
  } else if (qrxParseNextID(p, &after) != QRX_TOK_ROW_END) {
    return 0;
  }
  *next = after;
  return 1;
}
