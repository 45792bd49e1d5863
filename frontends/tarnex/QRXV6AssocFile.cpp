/*
 * Reads a text result file of itemsets with rules or sequences and offers it through C-style
 * functions. Opening parses the header and remembers where each section's records begin; a "first"
 * call seeks there, and each "next" call parses one line into an object that the caller must free.
 * One stream and one line buffer serve all sections, so starting one section ends the walk through
 * any other. Functions that return a status give 0 for success and 1 or -2 otherwise.
 */
#include "QRXV6AssocFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "QRXMsg.h"
#include "QRXNumberText.h"

namespace {

constexpr int32_t kLinePiece = 2046;
constexpr size_t kMaxNumberText = 255;
constexpr size_t kMaxField = 19;

// Compares bytes inside the given range only, so the range needs no terminator; a text longer than
// what is left gives null.
const char* find(const char* from, const char* end, const char* what) {
  const size_t n = std::strlen(what);
  for (const char* p = from; p + n <= end; ++p)
    if (std::memcmp(p, what, n) == 0) return p;
  return nullptr;
}

const char* findChar(const char* from, const char* end, char c) {
  for (const char* p = from; p < end; ++p)
    if (*p == c) return p;
  return nullptr;
}

// A decimal integer: white space, a sign, digits; no digits give 0.
int32_t integerOf(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  // The value is capped after each digit while still held in 64 bits, so neither a long run of
  // digits nor the negation overflows: "99999999999" gives 2147483647, and "-12x" gives -12
  // because the first non-digit ends the number.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// The conversion status is ignored here, unlike in realField, which refuses a field whose status
// is not 1.
double realOf(const std::string& text) {
  int status = 0;
  return qrxStringToRealC(text.c_str(), status);
}


// A record field: blanks skipped, then up to the next blank, which must exist.
bool field(const char* text, int32_t length, int32_t& at, std::string& out) {
  if (at < 0 || at >= length) return false;
  while (at < length && text[at] == ' ') ++at;
  if (at >= length) return false;
  const int32_t start = at;
  while (at < length && text[at] != ' ') ++at;
  if (at >= length) return false;
  if (static_cast<size_t>(at - start) > kMaxField) return false;
  // at now stands on the blank that ended the field, where the next call resumes: in "12 0.5 " the
  // first call gives "12" and leaves at 2, the second gives "0.5" and leaves at 6. After a failure
  // at may have moved too.
  out.assign(text + start, text + at);
  return true;
}

bool intField(const char* text, int32_t length, int32_t& at, int32_t& value) {
  std::string f;
  if (!field(text, length, at, f)) return false;
  value = integerOf(f);
  return true;
}

bool realField(const char* text, int32_t length, int32_t& at, float& value) {
  std::string f;
  if (!field(text, length, at, f)) return false;
  int status = 0;
  const double v = qrxStringToRealC(f.c_str(), status);
  // value is written only after a successful conversion, so a refused field leaves it as it was.
  if (status != 1) return false;
  value = static_cast<float>(v);
  return true;
}

// The items of an item list: "[" name "]" followed by a blank, CR or LF, or
// standing second-last.
bool scanItems(const char* t, int32_t l, std::vector<std::string>& items) {
  items.clear();
  if (l < 3) return false;
  int32_t pos = 0;
  while (pos < l) {
    int32_t open = pos;
    while (open < l && t[open] != '[') ++open;
    if (open >= l) break;
    int32_t close = -1;
    // The scan stops one place before the end because it looks at the character after each
    // bracket, so a "]" in the very last place closes nothing. A "]" followed by other text
    // belongs to the name: "[a]b] " gives the single item "a]b".
    for (int32_t j = open; j < l - 1; ++j) {
      if (t[j] == ']' && (t[j + 1] == ' ' || t[j + 1] == '\r' || t[j + 1] == '\n' || j == l - 2)) {
        close = j;
        break;
      }
    }
    // An unclosed bracket ends the scan, but the items found before it are kept.
    if (close < 0) break;
    items.emplace_back(t + open + 1, t + close);
    // Steps over the closing bracket and the character after it.
    pos = close + 2;
  }
  return !items.empty();
}

}  // namespace

QRXV6AssocItemset::QRXV6AssocItemset(const char* text, int32_t length, int isRuleSide) {
  if (text == nullptr || length < 0) return;
  // A rule side or sequence element holds bracketed names only. An itemset line starts with an
  // integer and three reals, and the && chain stops at the first field that fails.
  if (isRuleSide) {
    valid = scanItems(text, length, items) ? 1 : 0;
  } else {
    // Set before parsing, so the flag alone does not prove that the numbers were read; the support
    // and value getters test valid as well.
    fromItemsetLine = 1;
    int32_t at = 0;
    valid = intField(text, length, at, number) && realField(text, length, at, support) &&
                    realField(text, length, at, value3) && realField(text, length, at, value4) &&
                    scanItems(text + at, length - at, items)
                ? 1
                : 0;
  }
  itemCount = static_cast<int32_t>(items.size());
}

short QRXV6AssocItemset::getItem(int32_t index, const char*& name) const {
  name = nullptr;
  if (index < 0 || index >= itemCount) return -2;
  // The pointer leads into the set's own string and must not be used after the set is freed.
  name = items[static_cast<size_t>(index)].c_str();
  return 0;
}

std::string QRXV6AssocItemset::toText() const {
  std::string text;
  // Items "a" and "b" give "[a][b]", without a blank between them.
  for (const std::string& item : items) text += "[" + item + "]";
  return text;
}

QRXV6AssocRule::QRXV6AssocRule(const char* text, int32_t length) {
  if (text == nullptr || length < 0) return;
  int32_t at = 0;
  if (!intField(text, length, at, number) || !realField(text, length, at, support) ||
      !realField(text, length, at, confidence) || !realField(text, length, at, value4) ||
      !realField(text, length, at, value5))
    return;
  while (at < length && text[at] == ' ') ++at;
  if (at >= length) return;
  // The sign is the first non-blank character after the five numbers; the arrow is searched for
  // behind it.
  sign = text[at++];
  const char* arrow = find(text + at, text + length, "==>");
  if (arrow == nullptr) return;
  // In "1 2 3 4 5 + [a]  ==> [b]" with a line feed, at is 11 and k is 17. The body is the 5
  // characters from 11, " [a] ", whose last blank lets scanItems close the item, and the head
  // starts at 21 with "[b]".
  const int32_t k = static_cast<int32_t>(arrow - text);
  // The body ends one character before the arrow, the head begins at the
  // second character after it; neither reaches beyond the line.
  if (k - 1 < at || k + 4 >= length) return;
  // Held until both are made: a constructor that throws runs no destructor.
  std::unique_ptr<QRXV6AssocItemset> madeBody(new QRXV6AssocItemset(text + at, k - 1 - at, 1));
  if (!madeBody->valid) return;
  std::unique_ptr<QRXV6AssocItemset> madeHead(new QRXV6AssocItemset(text + k + 4, length - (k + 4), 1));
  if (!madeHead->valid) return;
  // Ownership passes to the rule only after both sides have proved valid, so the constructor never
  // hands over just one of them.
  body = madeBody.release();
  head = madeHead.release();
  valid = 1;
}

// The pointers are nulled after the delete, so a second call does nothing.
void QRXV6AssocRule::clear() {
  delete head;
  head = nullptr;
  delete body;
  body = nullptr;
}

int QRXV6AssocRule::signCode() const {
  switch (sign) {
    case '+': return 0;
    case '-': return 1;
    case '.': return 2;
    // Any other character gives 3, the code that qrxV6AssocGetRuleSign also returns for a null
    // rule.
    default: return 3;
  }
}

QRXV6AssocSequence::QRXV6AssocSequence(const char* text, int32_t length) {
  if (text == nullptr || length < 0) return;
  int32_t at = 0;
  if (!intField(text, length, at, number) || !realField(text, length, at, support) ||
      !realField(text, length, at, value3) || !realField(text, length, at, value4))
    return;
  const char* const end = text + length;
  const char* from = text + at;
  while (const char* open = find(from, end, "<<")) {
    const char* close = find(open + 2, end, ">>");
    // An element cut off at the line end: the line is not what it claims.
    if (close == nullptr) {
      // Drops the elements already collected and leaves before valid is set at the end.
      clear();
      return;
    }
    std::unique_ptr<QRXV6AssocItemset> element(
        new QRXV6AssocItemset(open + 2, static_cast<int32_t>(close - open - 2), 1));
    // An element without a readable item is passed over; it does not make the whole sequence
    // invalid.
    if (element->valid) {
      // The slot is made before ownership is released. If push_back throws, element still frees
      // the set, and storing the pointer in an existing slot cannot throw.
      elements.push_back(nullptr);
      elements.back() = element.release();
    }
    from = close;
  }
  elementCount = static_cast<int32_t>(elements.size());
  valid = elementCount > 0 ? 1 : 0;
}

void QRXV6AssocSequence::clear() {
  for (QRXV6AssocItemset* element : elements) delete element;
  elements.clear();
  elementCount = 0;
}

short QRXV6AssocSequence::getItemset(int32_t index, QRXV6AssocItemset*& element) const {
  element = nullptr;
  if (index < 0 || index >= elementCount) return -2;
  // The element stays the sequence's property; clear deletes it.
  element = elements[static_cast<size_t>(index)];
  return 0;
}

QRXV6AssocFile::QRXV6AssocFile(const char* p) {
  if (p == nullptr) return;
  valid = 1;
  // readLine stores at most 2046 bytes and a terminator, which this buffer has room for.
  lineBuffer.assign(kLinePiece + 2, '\0');
  path = p;
  // Binary mode passes the bytes on unchanged, so a CR before the LF stays in the line; scanItems
  // accepts either after a closing bracket.
  stream = std::fopen(p, "rb");
  if (stream == nullptr) {
    valid = 0;
    if (errno == ENOMEM) QRXMsg::newHandlerExtended();  // no memory for its buffer
    return;
  }
  if (readHeader() < 0) {
    // The stream is closed at once, so an object that failed to open keeps no file handle.
    closeStream();
    valid = 0;
  }
}

// Also deletes the header, so a pointer obtained through qrxV6AssocGetHeader ends here.
void QRXV6AssocFile::close() {
  closeStream();
  path.clear();
  lineBuffer.clear();
  delete mvHeader;
  mvHeader = nullptr;
}

void QRXV6AssocFile::closeStream() {
  if (stream != nullptr) std::fclose(stream);
  // With a null stream, readLine returns -1 and first returns -2, and closing again does nothing.
  stream = nullptr;
}

// Returns the number of bytes read, including the LF, or -1 at the end of the file or without a
// stream. A line longer than 2046 bytes comes back in pieces over successive calls, and a last
// line without LF is still delivered.
int32_t QRXV6AssocFile::readLine() {
  lineLength = 0;
  if (stream == nullptr) return -1;
  int c = 0;
  while (lineLength < kLinePiece && (c = std::fgetc(stream)) != EOF) {
    lineBuffer[static_cast<size_t>(lineLength++)] = static_cast<char>(c);
    if (c == '\n') break;
  }
  lineBuffer[static_cast<size_t>(lineLength)] = '\0';
  return lineLength == 0 ? -1 : lineLength;
}

// Expects the header lines in a fixed order and returns -2 at the first that does not match. The
// values gather in h, which becomes mvHeader only after the last step, so a failure leaves no
// half-filled header behind.
short QRXV6AssocFile::readHeader() {
  std::unique_ptr<QRXV6AssocHeader> h(new QRXV6AssocHeader());
  const char* line = nullptr;
  const char* end = nullptr;
  // line and end point into lineBuffer, which each read overwrites; a stop pointer from an earlier
  // line must not be used after it.
  auto next = [&]() {
    if (readLine() < 0) return false;
    line = lineBuffer.data();
    end = line + lineLength;
    return true;
  };
  auto keyword = [&](const char* kw) -> const char* {
    return line != nullptr ? find(line, end, kw) : nullptr;
  };
  // numberAfter leaves its result here, so it has to be converted before the next call replaces
  // it.
  std::string text;
  // A value three characters after kw, up to delimiter (null: line end).
  auto numberAfter = [&](const char* from, const char* kw, char delimiter, const char*& stop) {
    const char* at = find(from, end, kw);
    if (at == nullptr) return false;
    const char* kwEnd = at + std::strlen(kw);
    stop = delimiter != '\0' ? findChar(kwEnd, end, delimiter) : end;
    if (stop == nullptr) return false;
    const char* start = kwEnd + 3;
    // Refuses a line with fewer than three characters between the keyword and the delimiter, where
    // start would lie beyond stop.
    if (start > stop || static_cast<size_t>(stop - start) > kMaxNumberText) return false;
    text.assign(start, stop);
    return true;
  };
  const char* stop = nullptr;
  if (!next() || keyword("QRX-RESULT-TYPE") == nullptr) return -2;
  {
    // Skips a single separator character; integerOf passes over further white space.
    const char* at = keyword("QRX-RESULT-TYPE") + std::strlen("QRX-RESULT-TYPE") + 1;
    if (at > end || static_cast<size_t>(end - at) > kMaxNumberText) return -2;
    h->resultType = integerOf(std::string(at, end));
  }
  // These three lines are skipped unread. Their results need no test, because after the end of the
  // file the next checked read fails as well.
  for (int i = 0; i < 3; ++i) next();
  // Type 1 selects the rules layout: no customers line, one maximum and average line, a minimum
  // confidence line, and a rules section instead of sequences.
  const bool rulesResult = h->resultType == 1;
  if (!rulesResult) {
    if (!next() || !numberAfter(line, "Number of Customers", '\0', stop)) return -2;
    h->numberOfCustomers = integerOf(text);
  }
  if (!next() || !numberAfter(line, "Number of Transactions", '\0', stop)) return -2;
  h->numberOfTransactions = integerOf(text);
  // "Number of Items = 12 (10)" gives 12: the three characters after the keyword are skipped and
  // the text ends at the parenthesis. The block below then takes the 10.
  if (!next() || !numberAfter(line, "Number of Items", '(', stop)) return -2;
  h->numberOfItems = integerOf(text);
  {
    const char* close = findChar(stop + 1, end, ')');
    if (close == nullptr || static_cast<size_t>(close - stop - 1) > kMaxNumberText) return -2;
    h->itemCountInParentheses = integerOf(std::string(stop + 1, close));
  }
  for (int round = 0; round < (rulesResult ? 1 : 2); ++round) {
    if (!next() || !numberAfter(line, "Maximum", ',', stop)) return -2;
    const int32_t maximum = integerOf(text);
    // Continues on the same line, behind the comma that ended the maximum.
    if (!numberAfter(stop + 1, "Average", '\0', stop)) return -2;
    const float average = static_cast<float>(realOf(text));
    if (round == 0) {
      h->maxItemsPerTransaction = maximum;
      h->avgItemsPerTransaction = average;
    } else {
      h->secondMaximum = maximum;
      h->secondAverage = average;
    }
  }
  next();
  if (!next() || !numberAfter(line, "Minimum", '=', stop)) return -2;
  {
    // The line states the minimum as a count, which becomes a percentage: 50 with a base of 2000
    // gives 2.5. The base is the transactions for rules and the customers otherwise.
    const int32_t count = integerOf(text);
    const int32_t base = rulesResult ? h->numberOfTransactions : h->numberOfCustomers;
    // Nothing is divided by 0 transactions.
    h->minimumSupport = base != 0 ? static_cast<float>(count * 100.0 / base) : 0.0f;
  }
  if (rulesResult) {
    if (!next() || !numberAfter(line, "Minimum", '%', stop)) return -2;
    h->minimumConfidence = static_cast<float>(realOf(text));
  }
  // A section: its marker, the count line, the heading line.
  auto section = [&](const char* marker, int32_t& count, std::fpos_t& position) {
    // The current line is tested before another is read, so a marker already in the buffer is not
    // missed. Looking for the second marker reads through the itemset records.
    while (keyword(marker) == nullptr)
      if (!next()) return false;
    if (!next()) return false;
    // The count ends at the first blank, or at the line end if there is none; a line that begins
    // with a blank counts as 0.
    const char* blank = findChar(line, end, ' ');
    const char* countEnd = blank != nullptr ? blank : end;
    if (static_cast<size_t>(countEnd - line) > kMaxNumberText) return false;
    count = integerOf(std::string(line, countEnd));
    if (countEnd == line) count = 0;
    if (!next()) return false;
    // Taken after the heading line, so the saved position is that of the first record.
    return std::fgetpos(stream, &position) == 0;
  };
  if (!section("---- Itemsets ----", h->numberOfItemsets, itemsetsPosition)) return -2;
  itemsetsKnown = 1;
  if (rulesResult) {
    if (!section("---- Rules ----", h->numberOfRules, rulesPosition)) return -2;
    rulesKnown = 1;
  } else {
    if (!section("---- Sequences ----", h->numberOfSequences, sequencesPosition)) return -2;
    sequencesKnown = 1;
  }
  mvHeader = h.release();
  return 0;
}

// All three cursors are reset because moving the shared stream would make the others read from the
// wrong place; cursor is one of them, so its count restarts at 0. The known flag keeps fsetpos
// from using a position that was never filled.
short QRXV6AssocFile::first(Cursor& cursor, const std::fpos_t& position, int known) {
  itemsets = Cursor();
  rules = Cursor();
  sequences = Cursor();
  if (!valid || stream == nullptr || !known || std::fsetpos(stream, &position) != 0) return -2;
  cursor.active = 1;
  return 0;
}

short QRXV6AssocFile::firstItemset() { return first(itemsets, itemsetsPosition, itemsetsKnown); }
short QRXV6AssocFile::firstRule() { return first(rules, rulesPosition, rulesKnown); }
short QRXV6AssocFile::firstSequence() {
  return first(sequences, sequencesPosition, sequencesKnown);
}

// Returns 1 once the announced number of records has been read, and -2 when the cursor is inactive
// or the file ends early. An early end also resets the cursor, so later calls keep returning -2.
short QRXV6AssocFile::nextLine(Cursor& cursor, int32_t announced) {
  if (!cursor.active) return -2;
  if (cursor.count >= announced) return 1;
  if (readLine() < 0) {
    cursor = Cursor();
    return -2;
  }
  // The line is counted before it is parsed, so a malformed record uses up one of the announced
  // places.
  ++cursor.count;
  return 0;
}

short QRXV6AssocFile::nextItemset(QRXV6AssocItemset*& itemset) {
  itemset = nullptr;
  const short status = nextLine(itemsets, mvHeader != nullptr ? mvHeader->numberOfItemsets : 0);
  if (status != 0) return status;
  std::unique_ptr<QRXV6AssocItemset> made(new QRXV6AssocItemset(lineBuffer.data(), lineLength, 0));
  // The unique_ptr frees the refused set. The cursor stays active, so the caller can go on to the
  // next line.
  if (!made->valid) return -2;
  itemset = made.release();
  return 0;
}

short QRXV6AssocFile::nextRule(QRXV6AssocRule*& rule) {
  rule = nullptr;
  const short status = nextLine(rules, mvHeader != nullptr ? mvHeader->numberOfRules : 0);
  if (status != 0) return status;
  std::unique_ptr<QRXV6AssocRule> made(new QRXV6AssocRule(lineBuffer.data(), lineLength));
  if (!made->valid) return -2;
  rule = made.release();
  return 0;
}

short QRXV6AssocFile::nextSequence(QRXV6AssocSequence*& sequence) {
  sequence = nullptr;
  const short status =
      nextLine(sequences, mvHeader != nullptr ? mvHeader->numberOfSequences : 0);
  if (status != 0) return status;
  std::unique_ptr<QRXV6AssocSequence> made(new QRXV6AssocSequence(lineBuffer.data(), lineLength));
  if (!made->valid) return -2;
  sequence = made.release();
  return 0;
}

// Only the cursor is reset; the file stays open, and firstItemset can start the walk again.
short QRXV6AssocFile::endItemsets() {
  itemsets = Cursor();
  return 0;
}

short QRXV6AssocFile::endRules() {
  rules = Cursor();
  return 0;
}

short QRXV6AssocFile::endSequences() {
  sequences = Cursor();
  return 0;
}

short qrxV6AssocOpen(const char* path, QRXV6AssocFile** file) {
  *file = nullptr;
  std::unique_ptr<QRXV6AssocFile> made(new QRXV6AssocFile(path));
  // On failure the object is destroyed on return and the caller's handle stays null.
  if (!made->valid) return -2;
  *file = made.release();
  return 0;
}

void qrxV6AssocClose(QRXV6AssocFile** file) {
  if (file == nullptr || *file == nullptr) return;
  delete *file;
  *file = nullptr;
}

short qrxV6AssocGetHeader(QRXV6AssocFile* file, const QRXV6AssocHeader** header) {
  *header = nullptr;
  if (file == nullptr) return 1;
  *header = file->header();
  return 0;
}

int32_t qrxV6AssocGetNumTransactions(const QRXV6AssocHeader* h) { return h ? h->numberOfTransactions : 0; }
int32_t qrxV6AssocGetNumItems(const QRXV6AssocHeader* h) { return h ? h->numberOfItems : 0; }
int32_t qrxV6AssocGetMaxItemsPerTA(const QRXV6AssocHeader* h) { return h ? h->maxItemsPerTransaction : 0; }
float qrxV6AssocGetAvgItemsPerTA(const QRXV6AssocHeader* h) { return h ? h->avgItemsPerTransaction : 0.0f; }
// Here -1 sets a null header apart from a real 0, which readHeader stores when the base is 0.
float qrxV6AssocGetMinSupport(const QRXV6AssocHeader* h) { return h ? h->minimumSupport : -1.0f; }
float qrxV6AssocGetMinConfidence(const QRXV6AssocHeader* h) { return h ? h->minimumConfidence : -1.0f; }
int32_t qrxV6AssocGetNumItemsets(const QRXV6AssocHeader* h) { return h ? h->numberOfItemsets : 0; }
int32_t qrxV6AssocGetNumRules(const QRXV6AssocHeader* h) { return h ? h->numberOfRules : 0; }
int32_t qrxV6AssocGetNumCustomers(const QRXV6AssocHeader* h) { return h ? h->numberOfCustomers : 0; }
int32_t qrxV6AssocGetSecondMaximum(const QRXV6AssocHeader* h) { return h ? h->secondMaximum : 0; }
float qrxV6AssocGetSecondAverage(const QRXV6AssocHeader* h) { return h ? h->secondAverage : 0.0f; }
int32_t qrxV6AssocGetNumSequences(const QRXV6AssocHeader* h) { return h ? h->numberOfSequences : 0; }
int32_t qrxV6AssocGetItemCountInParentheses(const QRXV6AssocHeader* h) {
  return h ? h->itemCountInParentheses : 0;
}

// The cursor is the file itself and not a new object, so ending it does not close the file. A
// failed seek is reported here, whereas qrxV6AssocFirstRule leaves it to the next call.
short qrxV6AssocFirstItemset(QRXV6AssocFile* file, QRXV6AssocFile** cursor) {
  *cursor = nullptr;
  if (file == nullptr) return 1;
  if (file->firstItemset() != 0) return -2;
  *cursor = file;
  return 0;
}

short qrxV6AssocNextItemset(QRXV6AssocFile* cursor, QRXV6AssocItemset** itemset) {
  *itemset = nullptr;
  if (cursor == nullptr) return 1;
  // Status 1 is passed through, so the caller can tell the end of the section from a bad line,
  // which gives -2.
  return cursor->nextItemset(*itemset);
}

short qrxV6AssocEndItemsets(QRXV6AssocFile** cursor) {
  if (cursor == nullptr || *cursor == nullptr) return 1;
  (*cursor)->endItemsets();
  *cursor = nullptr;
  return 0;
}

short qrxV6AssocFreeItemset(QRXV6AssocItemset** itemset) {
  if (itemset == nullptr) return 0;
  // Deleting a null pointer does nothing, so an already emptied handle also returns 0.
  delete *itemset;
  *itemset = nullptr;
  return 0;
}

namespace {
// Only a set parsed from an itemset line carries numbers; the sides of a rule and the elements of
// a sequence give 0 in the getters below.
bool fromItemsetLine(const QRXV6AssocItemset* s) {
  return s != nullptr && s->valid && s->fromItemsetLine;
}
}  // namespace

float qrxV6AssocGetItemsetSupport(const QRXV6AssocItemset* s) {
  return fromItemsetLine(s) ? s->support : 0.0f;
}
float qrxV6AssocGetItemsetValue3(const QRXV6AssocItemset* s) {
  return fromItemsetLine(s) ? s->value3 : 0.0f;
}
float qrxV6AssocGetItemsetValue4(const QRXV6AssocItemset* s) {
  return fromItemsetLine(s) ? s->value4 : 0.0f;
}

short qrxV6AssocGetItemsetText(const QRXV6AssocItemset* itemset, char** text) {
  *text = nullptr;
  if (itemset == nullptr) return -2;
  const std::string made = itemset->toText();
  // Allocated with new[], with one byte more for the terminator; the caller returns it through
  // qrxV6AssocFreeText, which uses the matching delete[].
  char* copy = new char[made.size() + 1];
  std::memcpy(copy, made.c_str(), made.size() + 1);
  *text = copy;
  return 0;
}

short qrxV6AssocFreeText(char** text) {
  if (text == nullptr || *text == nullptr) return -2;
  delete[] *text;
  *text = nullptr;
  return 0;
}

// The result is the same object under a second handle, so it must be freed only once.
short qrxV6AssocGetItems(QRXV6AssocItemset* itemset, QRXV6AssocItemset** items) {
  *items = nullptr;
  if (itemset == nullptr) return -2;
  *items = itemset;
  return 0;
}

int32_t qrxV6AssocGetNumItemNames(const QRXV6AssocItemset* items) {
  return items != nullptr ? items->itemCount : 0;
}

short qrxV6AssocGetItemName(const QRXV6AssocItemset* items, int32_t index, const char** name) {
  *name = nullptr;
  if (items == nullptr) return -2;
  return items->getItem(index, *name);
}

short qrxV6AssocFirstRule(QRXV6AssocFile* file, QRXV6AssocFile** cursor) {
  *cursor = nullptr;
  if (file == nullptr) return -2;
  // A positioning failure shows in the next call.
  file->firstRule();
  *cursor = file;
  return 0;
}

short qrxV6AssocNextRule(QRXV6AssocFile* cursor, QRXV6AssocRule** rule) {
  *rule = nullptr;
  if (cursor == nullptr) return -2;
  // The end of the rules and a bad line both give -2 here; counting the calls against
  // qrxV6AssocGetNumRules tells them apart.
  return cursor->nextRule(*rule) == 0 ? 0 : -2;
}

short qrxV6AssocEndRules(QRXV6AssocFile** cursor) {
  if (cursor == nullptr || *cursor == nullptr) return 0;
  (*cursor)->endRules();
  *cursor = nullptr;
  return 0;
}

short qrxV6AssocFreeRule(QRXV6AssocRule** rule) {
  if (rule == nullptr || *rule == nullptr) return 1;
  delete *rule;
  *rule = nullptr;
  return 0;
}

float qrxV6AssocGetRuleSupport(const QRXV6AssocRule* r) { return r ? r->support : 0.0f; }
float qrxV6AssocGetRuleConfidence(const QRXV6AssocRule* r) { return r ? r->confidence : 0.0f; }
float qrxV6AssocGetRuleValue4(const QRXV6AssocRule* r) { return r ? r->value4 : 0.0f; }
float qrxV6AssocGetRuleValue5(const QRXV6AssocRule* r) { return r ? r->value5 : 0.0f; }
int qrxV6AssocGetRuleSign(const QRXV6AssocRule* r) { return r ? r->signCode() : 3; }

short qrxV6AssocGetRuleBody(QRXV6AssocRule* rule, QRXV6AssocItemset** body) {
  *body = nullptr;
  // The body stays owned by the rule, whose clear deletes it, so it must not go to
  // qrxV6AssocFreeItemset; the same holds for the head.
  if (rule == nullptr) return -2;
  *body = rule->body;
  return 0;
}

short qrxV6AssocGetRuleHead(QRXV6AssocRule* rule, QRXV6AssocItemset** head) {
  *head = nullptr;
  if (rule == nullptr) return -2;
  *head = rule->head;
  return 0;
}

short qrxV6AssocFirstSequence(QRXV6AssocFile* file, QRXV6AssocFile** cursor) {
  *cursor = nullptr;
  if (file == nullptr) return -2;
  // A positioning failure shows in the next call.
  file->firstSequence();
  *cursor = file;
  return 0;
}

short qrxV6AssocNextSequence(QRXV6AssocFile* cursor, QRXV6AssocSequence** sequence) {
  *sequence = nullptr;
  if (cursor == nullptr) return -2;
  // As with rules, the end of the section and a bad line both give -2.
  return cursor->nextSequence(*sequence) == 0 ? 0 : -2;
}

short qrxV6AssocEndSequences(QRXV6AssocFile** cursor) {
  if (cursor == nullptr || *cursor == nullptr) return 0;
  (*cursor)->endSequences();
  *cursor = nullptr;
  return 0;
}

short qrxV6AssocFreeSequence(QRXV6AssocSequence** sequence) {
  if (sequence == nullptr || *sequence == nullptr) return -2;
  delete *sequence;
  *sequence = nullptr;
  return 0;
}

float qrxV6AssocGetSequenceSupport(const QRXV6AssocSequence* s) { return s ? s->support : 0.0f; }
float qrxV6AssocGetSequenceValue3(const QRXV6AssocSequence* s) { return s ? s->value3 : 0.0f; }
float qrxV6AssocGetSequenceValue4(const QRXV6AssocSequence* s) { return s ? s->value4 : 0.0f; }

// Returns the sequence itself as the element list, so there is nothing extra to free.
short qrxV6AssocGetElements(QRXV6AssocSequence* sequence, QRXV6AssocSequence** elements) {
  *elements = nullptr;
  if (sequence == nullptr) return -2;
  *elements = sequence;
  return 0;
}

int32_t qrxV6AssocGetNumElements(const QRXV6AssocSequence* elements) {
  return elements != nullptr ? elements->elementCount : 0;
}

short qrxV6AssocGetElement(const QRXV6AssocSequence* elements, int32_t index,
                           QRXV6AssocItemset** element) {
  *element = nullptr;
  if (elements == nullptr) return -2;
  // An index outside 0 to elementCount - 1 gives -2 and a null element; a returned element still
  // belongs to the sequence.
  return elements->getItemset(index, *element);
}
