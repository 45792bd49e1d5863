/*
 * Loads one row at a time into a model's fields, either from record text or from an array of texts
 * and an array of reals. setFields sorts out computed fields, and the open that must follow builds
 * the text feeder's field cache; without it there is nothing to parse into. For each row,
 * getNextRecord leaves an ended or failed-row state, then either loads the text directly or makes
 * the row pending for the record source's steps to fetch. While a text is parsed, the cache maps
 * column names to fields and records which ones were loaded; the feeder then makes the others
 * missing. The cache reorders its lists to follow the columns, so its lists, flags and hash table
 * must change together.
 */
#include "QRXSingleRecordFeeder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXRecordText.h"
#include "QRXTrace.h"

namespace {

// The parser receives the buffer and its size by reference and may replace both. A replacement has
// to come from new[], because the cache destructor releases it with delete[].
constexpr int kInitialBufferSize = 256;

// 1 when text is exactly the length bytes at name. Column names are short:
// a plain loop beats a library call.
bool textIs(const char* text, const char* name, int32_t length) {
  if (text == nullptr) return false;
  for (int32_t i = 0; i < length; ++i) {
    // Testing for the terminator first keeps a text shorter than length from being read past its
    // end.
    if (text[i] == '\0' || text[i] != name[i]) return false;
  }
  // Rejects a longer text that merely starts with the name: "abc" is not "ab".
  return text[length] == '\0';
}

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// 1 when the show_all lines are written.
bool traceAll() {
  QRXTrace& trace = QRXTrace::getInstance();
  return trace.getTraceLevel() >= QRXTRC_ALL && trace.isComponentActive(QRX_DACC);
}

void traceLine(const std::ostringstream& line) {
  QRXTrace::getInstance().trace(line.str().c_str(), QRX_DACC, QRXTRC_ALL);
}

}  // namespace

// --- QRXFieldListElt and QRXFieldCache ---------------------------------------------

QRXFieldListElt::~QRXFieldListElt() {
  // Iteratively, so that a long chain cannot exhaust the stack.
  QRXFieldListElt* e = next;
  while (e != nullptr) {
    QRXFieldListElt* following = e->next;
    // Cut off before the delete: otherwise the destructor of e would free the rest of the chain
    // itself and following would dangle.
    e->next = nullptr;
    delete e;
    e = following;
  }
}

namespace {

size_t hashOf(const char* text, int32_t length) {
  return std::hash<std::string_view>()(std::string_view(text, static_cast<size_t>(length)));
}

// Copies a list head (the chain moves with it).
void moveHead(QRXFieldListElt& to, QRXFieldListElt& from) {
  // The old chain of the target is overwritten, not freed, so the target must have none: a fresh
  // entry or one already moved from.
  to.field = from.field;
  to.next = from.next;
  to.slot = from.slot;
  to.key = from.key;
  to.keyLength = from.keyLength;
  to.keyPlain = from.keyPlain;
  // Leaves one owner for the chain; without this, deleting the old array would free elements that
  // the new head still uses.
  from.next = nullptr;
}

void clearHead(QRXFieldListElt& e) {
  e.field = nullptr;
  e.next = nullptr;
  e.slot = -1;
  e.key = nullptr;
  e.keyLength = 0;
  e.keyPlain = false;
}

// A table of at least twice n entries, a power of two.
size_t tableSizeFor(int32_t n) {
  // A power of two lets size - 1 serve as the probe mask, and the spare entries guarantee that a
  // probe meets an empty one and stops. For n = 7 the limit is 16 and 16 entries do; n = 8 needs
  // 18 and gets 32.
  size_t size = 16;
  while (size < 2 * static_cast<size_t>(n) + 2) size *= 2;
  return size;
}

}  // namespace

// Gives each non-null field a slot, groups the fields into lists by alias, then indexes the same
// slots by name. Aliases come first in a lookup; the name index serves findField when no list
// matches.
QRXFieldCache::QRXFieldCache(const QRXArray<QRXField*>* fields) : QRXFieldCache() {
  const int32_t n = fields != nullptr ? fields->size() : 0;
  // Allocates the list arrays even when there are no fields, so mvLists is not null afterwards.
  extendTo(0);
  mvFields = new QRXField*[static_cast<size_t>(n > 0 ? n : 1)];
  mvLoadedInRow = new uint32_t[static_cast<size_t>(n > 0 ? n : 1)]();
  mvChainPlace.assign(static_cast<size_t>(n > 0 ? n : 0), 0);
  mvListTable.assign(tableSizeFor(n), -1);
  for (int32_t i = 0; i < n; ++i) {
    QRXField* f = (*fields)[i];
    if (f == nullptr) continue;
    // Slots are dense, so null entries leave no gap: the fields A, null, B get slots 0 and 1.
    const int32_t slot = mvNbFields++;
    mvFields[slot] = f;
    const char* key = f->getAlias();
    const int32_t list =
        key != nullptr ? lookupList(key, static_cast<int32_t>(std::strlen(key))) : -1;
    if (list >= 0) {
      QRXFieldListElt* last = &mvLists[list];
      // Counts the new field's place while walking to the chain's end. The head has place 0, so a
      // third field with the same alias gets place 2.
      int32_t place = 1;
      for (; last->next != nullptr; ++place) last = last->next;
      last->next = new QRXFieldListElt(f, slot);
      mvChainPlace[static_cast<size_t>(slot)] = place;
    } else {
      const int32_t at = mvNbLists;
      // The entry must exist before it is filled, and its key must be set before addToListTable,
      // which hashes that key.
      extendTo(at + 1);
      mvLists[at].field = f;
      mvLists[at].slot = slot;
      mvMatchByKey[at] = 1;
      setKey(at);
      addToListTable(at);
    }
  }
  // Fields that share a name are linked in slot order: the table holds the first slot and
  // mvSameName leads on to the next, with -1 at the end. The field set is fixed from here on, so
  // this table needs no growth.
  mvSameName.assign(static_cast<size_t>(mvNbFields), -1);
  mvNameTable.assign(tableSizeFor(mvNbFields), -1);
  const size_t mask = mvNameTable.size() - 1;
  for (int32_t slot = 0; slot < mvNbFields; ++slot) {
    const char* name = mvFields[slot]->getName();
    if (name == nullptr) continue;
    const int32_t length = static_cast<int32_t>(std::strlen(name));
    for (size_t e = hashOf(name, length) & mask;; e = (e + 1) & mask) {
      int32_t& first = mvNameTable[e];
      if (first < 0) {
        first = slot;
        break;
      }
      if (textIs(mvFields[first]->getName(), name, length)) {
        int32_t last = first;
        while (mvSameName[static_cast<size_t>(last)] >= 0) last = mvSameName[static_cast<size_t>(last)];
        mvSameName[static_cast<size_t>(last)] = slot;
        break;
      }
    }
  }
  mvBuffer = new char[kInitialBufferSize];
  mvBuffer[0] = '\0';
  mvBufferSize = kInitialBufferSize;
}

QRXFieldCache::~QRXFieldCache() {
  delete[] mvLists;
  delete[] mvMatchByKey;
  delete[] mvBuffer;
  delete[] mvFields;
  delete[] mvLoadedInRow;
}

// Mark 0 stands for a field that no row has loaded, so numbering restarts at 1 rather than 0.
void QRXFieldCache::clearMarks() {
  for (int32_t i = 0; i < mvNbFields; ++i) mvLoadedInRow[i] = 0;
  mvRow = 1;
}

// The key points at the field's own alias or name and is not copied. That text must stay in place
// and unchanged while the cache lives, since the table entry depends on its hash.
void QRXFieldCache::setKey(int32_t i) {
  QRXFieldListElt& head = mvLists[i];
  head.key = head.field == nullptr ? nullptr
             : mvMatchByKey[i]     ? head.field->getAlias()
                                   : head.field->getName();
  head.keyLength = head.key != nullptr ? static_cast<int32_t>(std::strlen(head.key)) : 0;
  head.keyPlain = head.key != nullptr &&
                  std::memchr(head.key, '&', static_cast<size_t>(head.keyLength)) == nullptr &&
                  std::memchr(head.key, '"', static_cast<size_t>(head.keyLength)) == nullptr;
}

int QRXFieldCache::matches(int32_t i, const char* name, int32_t length) const {
  const QRXFieldListElt& head = mvLists[i];
  // An empty entry has a null key and so matches no name, not even one of length 0.
  return head.key != nullptr && head.keyLength == length &&
                 std::memcmp(head.key, name, static_cast<size_t>(length)) == 0
             ? 1
             : 0;
}

// Probes linearly from the hash and stops at the first empty entry. That is only correct because
// table entries are not removed singly; the table is refilled as a whole instead.
int32_t QRXFieldCache::lookupList(const char* name, int32_t length) const {
  const size_t mask = mvListTable.size() - 1;
  for (size_t e = hashOf(name, length) & mask;; e = (e + 1) & mask) {
    const int32_t list = mvListTable[e];
    if (list < 0) return -1;
    if (matches(list, name, length)) return list;
  }
}

// Compares list indices, not texts. If the list were not in the table, the loop would not end.
size_t QRXFieldCache::listEntry(int32_t i) const {
  const size_t mask = mvListTable.size() - 1;
  size_t e = hashOf(mvLists[i].key, mvLists[i].keyLength) & mask;
  while (mvListTable[e] != i) e = (e + 1) & mask;
  return e;
}

void QRXFieldCache::addToListTable(int32_t i) {
  if (mvLists[i].key == nullptr) return;
  // Keeps the table less than half full. With 16 entries, adding the eighth list gives 2 * 8 >=
  // 16, so the table doubles to 32 and the other seven lists are entered again. List i is left out
  // of that pass because it is entered below; the nested calls find enough room and do not grow
  // the table again.
  if (2 * static_cast<size_t>(mvListsInTable + 1) >= mvListTable.size()) {
    mvListTable.assign(mvListTable.size() * 2, -1);
    mvListsInTable = 0;
    for (int32_t k = 0; k < mvNbLists; ++k) {
      if (k != i && mvLists[k].key != nullptr) addToListTable(k);
    }
  }
  const size_t mask = mvListTable.size() - 1;
  size_t e = hashOf(mvLists[i].key, mvLists[i].keyLength) & mask;
  while (mvListTable[e] >= 0) e = (e + 1) & mask;
  mvListTable[e] = i;
  ++mvListsInTable;
}

// Needed once list indices have shifted, because the stored indices then point at the wrong lists.
void QRXFieldCache::rebuildListTable() {
  mvListTable.assign(tableSizeFor(mvNbLists), -1);
  mvListsInTable = 0;
  for (int32_t k = 0; k < mvNbLists; ++k) addToListTable(k);
}

int32_t QRXFieldCache::firstOfName(const char* name, int32_t length) const {
  const size_t mask = mvNameTable.size() - 1;
  for (size_t e = hashOf(name, length) & mask;; e = (e + 1) & mask) {
    const int32_t first = mvNameTable[e];
    // One return serves both outcomes: an empty entry holds -1, which is also the answer for an
    // unknown name.
    if (first < 0 || textIs(mvFields[first]->getName(), name, length)) return first;
  }
}

// Growth moves the heads to a new array, so pointers from an earlier findField become invalid.
// Capacity doubles from 4: a request for 9 entries gives 16.
void QRXFieldCache::extendTo(int32_t n) {
  if (n <= mvCapacity && mvLists != nullptr) {
    mvNbLists = n > mvNbLists ? n : mvNbLists;
    return;
  }
  int32_t capacity = mvCapacity > 0 ? mvCapacity : 4;
  while (capacity < n) capacity *= 2;
  // Both arrays are held locally until they exist, so a failed second allocation frees the first
  // and leaves the cache as it was.
  std::unique_ptr<QRXFieldListElt[]> lists(new QRXFieldListElt[static_cast<size_t>(capacity)]);
  std::unique_ptr<int[]> flags(new int[static_cast<size_t>(capacity)]());
  for (int32_t i = 0; i < mvNbLists; ++i) {
    moveHead(lists[i], mvLists[i]);
    flags[i] = mvMatchByKey[i];
  }
  delete[] mvLists;
  delete[] mvMatchByKey;
  mvLists = lists.release();
  mvMatchByKey = flags.release();
  mvCapacity = capacity;
  if (n > mvNbLists) mvNbLists = n;
}

void QRXFieldCache::insertAt(int32_t i) {
  extendTo(mvNbLists + 1);
  // Runs from the top down so that each head is moved away before its entry is overwritten. The
  // hash table is not adjusted here; the caller has to rebuild it.
  for (int32_t k = mvNbLists - 1; k > i; --k) {
    moveHead(mvLists[k], mvLists[k - 1]);
    mvMatchByKey[k] = mvMatchByKey[k - 1];
  }
  clearHead(mvLists[i]);
  mvMatchByKey[i] = 0;
}

void QRXFieldCache::swapLists(int32_t a, int32_t b) {
  if (a == b) return;
  const bool inA = mvLists[a].key != nullptr;
  const bool inB = mvLists[b].key != nullptr;
  // Looked up before the heads move, because listEntry hashes the key found at the index. The keys
  // keep their table entries, and only the indices stored there are exchanged afterwards, so a
  // swap needs no rehash.
  const size_t entryA = inA ? listEntry(a) : 0;
  const size_t entryB = inB ? listEntry(b) : 0;
  QRXFieldListElt held;
  moveHead(held, mvLists[a]);
  moveHead(mvLists[a], mvLists[b]);
  moveHead(mvLists[b], held);
  const int flag = mvMatchByKey[a];
  mvMatchByKey[a] = mvMatchByKey[b];
  mvMatchByKey[b] = flag;
  if (inA) mvListTable[entryA] = b;
  if (inB) mvListTable[entryB] = a;
}

QRXFieldListElt* QRXFieldCache::findField(const char* name, int32_t position) {
  if (name == nullptr) return nullptr;
  return findField(name, static_cast<int32_t>(std::strlen(name)), position);
}

// Tries the list at the column's position, then the lists by key, and last the fields by name. A
// negative position gives no hint and leaves existing lists where they are.
QRXFieldListElt* QRXFieldCache::findField(const char* name, int32_t length, int32_t position) {
  if (mvNbLists == 0 || name == nullptr || length < 0) return nullptr;
  if (position >= 0 && position < mvNbLists && matches(position, name, length))
    return &mvLists[position];

  const int32_t b = lookupList(name, length);
  if (b >= 0) {
    if (position < 0) return &mvLists[b];
    // The record may have more columns than there are lists; the gap is filled with empty entries.
    // The growth may reallocate the array, but b is an index and stays valid.
    if (position >= mvNbLists) extendTo(position + 1);
    // With lists A, B, C and column C at position 0, the swap gives C, B, A, and the next row
    // finds C at once by its position.
    swapLists(b, position);
    return &mvLists[position];
  }

  // No list matches: the fields of that name (not alias) form a new list, in
  // the order of the lists that hold them and of their chains.
  int32_t slot = firstOfName(name, length);
  // Nothing is stored for an unknown name, so such a column goes through both lookups again on
  // each row.
  if (slot < 0) return nullptr;
  struct Place {
    int32_t list;
    int32_t chain;
    int32_t slot;
  };
  // The fields stay in their alias lists too. Both elements carry the same slot, so a field loaded
  // through either list is marked as loaded.
  std::vector<Place> found;
  for (; slot >= 0; slot = mvSameName[static_cast<size_t>(slot)]) {
    const char* key = mvFields[slot]->getAlias();
    const int32_t list = lookupList(key, static_cast<int32_t>(std::strlen(key)));
    found.push_back(Place{list, mvChainPlace[static_cast<size_t>(slot)], slot});
  }
  std::sort(found.begin(), found.end(), [](const Place& x, const Place& y) {
    return x.list != y.list ? x.list < y.list : x.chain < y.chain;
  });
  // The local head owns the chain while it grows, so a failed allocation frees what was built;
  // moveHead later hands the chain to the cache.
  QRXFieldListElt head;
  head.field = mvFields[found[0].slot];
  head.slot = found[0].slot;
  QRXFieldListElt* last = &head;
  for (size_t k = 1; k < found.size(); ++k) {
    last->next = new QRXFieldListElt(mvFields[found[k].slot], found[k].slot);
    last = last->next;
  }
  if (position < 0) position = mvNbLists;
  const bool shifted = position < mvNbLists;
  if (shifted) {
    insertAt(position);
  } else {
    extendTo(position + 1);
  }
  moveHead(mvLists[position], head);
  // The flag must be cleared before setKey, which reads it to choose the name instead of the
  // alias.
  mvMatchByKey[position] = 0;
  setKey(position);
  // An insertion in the middle moved the later lists up by one, so all stored indices are renewed.
  // Appending moves none, and one new entry is enough.
  if (shifted) {
    rebuildListTable();
  } else {
    addToListTable(position);
  }
  return &mvLists[position];
}

const QRXFieldListElt* QRXFieldCache::listAt(int32_t position) const {
  return position >= 0 && position < mvNbLists ? &mvLists[position] : nullptr;
}

int QRXFieldCache::matchesByKey(int32_t position) const {
  return position >= 0 && position < mvNbLists ? mvMatchByKey[position] : 0;
}

void QRXFieldCache::show_all() const {
  // Tested first so that no text is built when the trace would not be written.
  if (!traceAll()) return;
  std::ostringstream head;
  head << "Field cache at " << static_cast<const void*>(this) << " with " << mvNbLists << " lists";
  traceLine(head);
  for (int32_t i = 0; i < mvNbLists; ++i) {
    std::ostringstream line;
    line << (mvMatchByKey[i] ? "alias list: " : "name list: ");
    for (const QRXFieldListElt* e = &mvLists[i]; e != nullptr && e->field != nullptr; e = e->next)
      line << orEmpty(e->field->getName()) << ":" << orEmpty(e->field->getAlias()) << " -> ";
    line << "<NULL>";
    traceLine(line);
  }
}

// --- QRXDSingleRecordFeeder ---------------------------------------------------------

QRXDSingleRecordFeeder::QRXDSingleRecordFeeder() { mvBaseTableType = QRX_TT_SINGLE_RECORD; }

QRXDSingleRecordFeeder::~QRXDSingleRecordFeeder() { delete mvFields; }

short QRXDSingleRecordFeeder::open(const QRXArray<QRXField*>* fields) {
  setFields(fields);
  return open();
}

// Splits the fields: computed ones go only to the source's computed fields, the others also to
// mvFields, from which the columns or arrays are bound. A null argument gives an empty list, which
// still counts as fields being set. The text feeder keeps its old cache until the next open.
short QRXDSingleRecordFeeder::setFields(const QRXArray<QRXField*>* fields) {
  mvNumericFields->removeAll();
  mvCategoricalFields->removeAll();
  mvAllFields->removeAll();
  mvComputedFields->removeAll();
  // Allocated before the old list is deleted, so a failed allocation does not leave mvFields
  // pointing at freed memory.
  QRXArray<QRXField*>* own = new QRXArray<QRXField*>(nullptr, 2);
  delete mvFields;
  mvFields = own;
  const int32_t n = fields != nullptr ? fields->size() : 0;
  for (int32_t i = 0; i < n; ++i) {
    QRXField* f = (*fields)[i];
    if (f == nullptr) continue;
    if (f->isComputedFunction()) {
      addComputedField(f);
      continue;
    }
    addTypedField(f);
    mvAllFields->addAsLast(f);
    mvFields->addAsLast(f);
  }
  show_all();
  return 0;
}

void QRXDSingleRecordFeeder::setMissing(QRXField* field) {
  // Not only invalid: the setters also drop the cached value index, which
  // would otherwise still give the previous row's value, and apply the
  // field's replacement.
  if (field->isComputedFunction()) {
    field->setValidity(0);
  } else if (field->isNumeric()) {
    static_cast<QRXNumericField*>(field)->setRealValue(0.0, 0);
  } else {
    static_cast<QRXCategoricalField*>(field)->setValue(nullptr);
  }
}

void QRXDSingleRecordFeeder::resetValues() {
  for (int32_t i = 0; i < mvAllFields->size(); ++i) setMissing((*mvAllFields)[i]);
}

short QRXDSingleRecordFeeder::open2() {
  // A failed open is kept, while an error that came from a single row does not prevent opening
  // again.
  if (mvState == QRX_ST_ERROR && !mvRowFailed) return QRX_SEV_ERROR;
  mvRowFailed = 0;
  if (!hasFields()) {
    mvState = QRX_ST_ERROR;
    return QRX_SEV_ERROR;
  }
  prepareOpen();
  resetValues();
  mvState = QRX_ST_OPEN;
  return 0;
}

// Only one row can be pending, so a skip of one succeeds by dropping it; any other count ends the
// data.
int QRXDSingleRecordFeeder::skipRecord2(int32_t n) {
  if (n == 1 && hasPendingRow()) {
    dropPendingRow();
    mvState = QRX_ST_OPEN;
    return 1;
  }
  mvState = QRX_ST_END;
  return 0;
}

int QRXDSingleRecordFeeder::getNextRecord2() {
  if (!hasPendingRow()) {
    mvState = QRX_ST_END;
    return 0;
  }
  // Only a negative status withholds the row; a row with a warning is still delivered.
  if (loadPendingRow() < 0) {
    // The row fails alone: the next row is read normally.
    mvState = QRX_ST_ERROR;
    // Tells acceptNewRow that this error may be left behind when the next row arrives.
    mvRowFailed = 1;
    return 0;
  }
  mvState = QRX_ST_OPEN;
  return 1;
}

void QRXDSingleRecordFeeder::show_all() const {
  if (!traceAll()) return;
  std::ostringstream head;
  head << "QRXDSingleRecordFeeder at " << static_cast<const void*>(this) << " with "
       << mvAllFields->size() << " fields:";
  traceLine(head);
  for (int32_t i = 0; i < mvAllFields->size(); ++i) {
    const QRXField* f = (*mvAllFields)[i];
    std::ostringstream line;
    line << (f->isNumeric() ? " - numeric field " : " - categ. field ")
         << (f->isComputedFunction() ? "(computed) " : "") << orEmpty(f->getName()) << ":"
         << orEmpty(f->getAlias());
    if (f->isValidValue()) {
      line << " with valid value \"" << orEmpty(f->getStringValue()) << "\"";
    } else {
      line << " with missing value";
    }
    line << " at " << static_cast<const void*>(f);
    traceLine(line);
  }
}

// --- QRXDXMLFeeder ------------------------------------------------------------------------

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

QRXDXMLFeeder::QRXDXMLFeeder() = default;

QRXDXMLFeeder::~QRXDXMLFeeder() { delete mvCache; }

int QRXDXMLFeeder::getNextRecord(const char* recordText) {
  // Must come before the test below, which requires the open state; after a failed row the direct
  // way would otherwise be missed.
  acceptNewRow();
  // The scoring row: nothing between the row and its fields but parsing.
  if (loadsRowsDirectly()) return rowLoaded(setRecordValues(recordText));
  // A null text is pending too, so that it is reported.
  mvPendingText = recordText;
  mvPending = 1;
  const int delivered = getNextRecord();
  // Clears a row that the general steps did not take, so no pointer to the caller's text outlives
  // the call.
  dropPendingRow();
  return delivered;
}

void QRXDXMLFeeder::prepareOpen() {
  // The new cache is complete before the old one is deleted, so an exception leaves mvCache
  // usable. The column order learned so far is lost with the old cache.
  QRXFieldCache* cache = new QRXFieldCache(fields());
  delete mvCache;
  mvCache = cache;
  mvCache->show_all();
}

short QRXDXMLFeeder::loadPendingRow() {
  // Saved first because dropPendingRow clears the member. Dropping before the load means that a
  // failing row does not stay pending.
  const char* text = mvPendingText;
  dropPendingRow();
  return setRecordValues(text);
}

short QRXDXMLFeeder::setRecordValues(const char* text) {
  if (text == nullptr) {
    resetValues();
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2503);
  }
  // Every field the row does not load is missing. The same as resetting all
  // fields first, without setting twice the fields the row gives.
  mvCache->startRow();
  const short status = parseRow(text);
  // Runs whatever the status, so even after a parse error no field keeps the previous row's value.
  // If a row loads slots 0 and 2 of three, slot 1 is made missing here.
  for (int32_t i = 0; i < mvCache->numberOfFields(); ++i) {
    if (!mvCache->loadedInRow(i)) setMissing(mvCache->fieldAt(i));
  }
  for (int32_t i = 0; i < mvComputedFields->size(); ++i) (*mvComputedFields)[i]->setValidity(0);
  return status;
}

namespace {

// A message quotes at most the first 200 bytes of a record: a long record
// would cost its whole length in every message and still not be read.
constexpr size_t kQuotedRecordBytes = 200;

// Cuts a long record on a character boundary. If a two-byte character occupies bytes 199 and 200,
// byte 200 is a continuation byte, so the cut moves back to 199 and the quote keeps bytes 0 to
// 198.
std::string quotedRecord(const char* text) {
  size_t n = std::strlen(text);
  if (n <= kQuotedRecordBytes) return std::string(text, n);
  n = kQuotedRecordBytes;
  // Not inside a UTF-8 character.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text, n) + "...";
}

// The reports of a row, apart from the rows' own code.
__attribute__((noinline, cold)) short reportUnread(const char* text, const char* next) {
  // Moves past blanks so that the reported offset, counted in bytes from 0, names the first
  // character that could not be read. The terminator is not blank, so the loop stops at the end of
  // the text.
  const char* unread = next;
  while (isBlank(*unread)) ++unread;
  const std::string offset = std::to_string(unread - text);
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2500, offset.c_str(),
                           quotedRecord(text).c_str());
}

__attribute__((noinline, cold)) short reportRow(short severity, int32_t number, const char* text) {
  return QRXMsg::exception(severity, QRX_DACC, number, quotedRecord(text).c_str());
}

}  // namespace

short QRXDXMLFeeder::parseRow(const char* text) {
  // Warnings depend on the record count. A row that fails on the direct way is not counted, so
  // after a failed first row the next one still gets its warnings.
  const int report = mvRecordNumber == 0 ? 1 : 0;
  const char* end = text + std::strlen(text);
  int32_t count = 0;
  char* next = const_cast<char*>(text);
  // A row that starts with <row> is no empty row.
  const int emptyRow = end - text >= 5 && QRXFieldCache::sameBytes(text, "<row>", 5)
                           ? 0
                           : qrxParseEmptyRow(text, &next);
  // The text is tried as bare columns only when it is neither an empty row nor accepted by
  // qrxParseRow. Both parsers advance next and fill count, which the checks below rely on.
  if (!emptyRow && !qrxParseRow(text, end, &next, mvCache, &count, report))
    qrxParseColumns(text, end, &next, mvCache, &count, report);

  // Text that cannot be read is an error on every row: a row is never scored
  // as if it had been read whole.
  char* after;
  // Text read to its terminator skips the token check; anything left over must yield the end
  // token.
  if (*next != '\0' && qrxParseNextID(next, &after) != QRX_TOK_END) return reportUnread(text, next);
  // Without reporting, an empty row goes on to the count check, where its count of 0 gives the
  // warning status without a message.
  if (emptyRow && report) return reportRow(QRX_SEV_WARNING, 2503, text);

  // Too few values give the warning status on every row, though the message appears only on a
  // reported one: 2 values for 3 fields still deliver the row, with a field left missing.
  const int32_t expected = mvCache->numberOfFields();
  // A column that named no field has been reported (2502, with its name):
  // that report stays, not the fields it left without a value.
  if (count < expected)
    return report && !mvCache->unknownColumnInRow() ? reportRow(QRX_SEV_WARNING, 2503, text) : QRX_SEV_WARNING;
  // Surplus values matter only for the report; on later rows they end in status 0.
  if (count > expected && report) return reportRow(QRX_SEV_INFO, 2504, text);
  return 0;
}

// --- QRXDArgFeeder --------------------------------------------------------------------------

QRXDArgFeeder::QRXDArgFeeder() = default;

QRXDArgFeeder::~QRXDArgFeeder() = default;

// Both arrays are needed for a row to be pending. If either is null, getNextRecord2 finds no row
// and answers 0 with the end state, not an error.
int QRXDArgFeeder::getNextRecord(QRXArray<char*>* texts, QRXArray<double>* reals) {
  mvTexts = texts;
  mvReals = reals;
  acceptNewRow();
  const int delivered = getNextRecord();
  dropPendingRow();
  return delivered;
}

short QRXDArgFeeder::loadPendingRow() {
  // The references are bound before dropPendingRow clears the pointers; the arrays belong to the
  // caller and stay valid.
  const QRXArray<char*>& texts = *mvTexts;
  const QRXArray<double>& reals = *mvReals;
  dropPendingRow();
  return setRecordValues(texts, reals);
}

// Two separate counters walk the arrays. For fields a (numeric), b (categorical) and c (numeric),
// the reals 1.5, 2.5 and the text "x" give a = 1.5, b = "x" and c = 2.5. Changing the field order
// therefore changes the binding.
short QRXDArgFeeder::setRecordValues(const QRXArray<char*>& texts, const QRXArray<double>& reals) {
  const QRXArray<QRXField*>& own = *fields();
  int32_t nextText = 0;
  int32_t nextReal = 0;
  for (int32_t i = 0; i < own.size(); ++i) {
    QRXField* f = own[i];
    if (f->isCategorical()) {
      const char* text = texts[nextText++];
      QRXCategoricalField* c = static_cast<QRXCategoricalField*>(f);
      if (text == nullptr) {
        c->setValue(nullptr);
      } else {
        c->setValueN(text, static_cast<int32_t>(std::strlen(text)), 1);
      }
    } else {
      const double v = reals[nextReal++];
      // The marker itself is not passed on as a value: a missing real is set as 0.0 with the
      // validity flag 0.
      const int present = v != QRX_MISSING_REAL ? 1 : 0;
      static_cast<QRXNumericField*>(f)->setRealValue(present ? v : 0.0, present);
    }
  }
  return 0;
}
