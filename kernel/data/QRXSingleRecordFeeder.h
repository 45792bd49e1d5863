// Single-record feeders: the record sources through which a scoring task
// hands one row at a time to a model.
//
// A scoring task creates a feeder over the model's input fields, opens it
// once (open(fields)), and for each row calls getNextRecord with the row,
// which loads the row's values into the fields; an answer of 1 means the row
// can be scored. QRXDXMLFeeder reads record text (QRXRecordText.h) and binds
// its columns to fields by name through a QRXFieldCache; QRXDArgFeeder takes
// an array of texts and an array of reals and binds them to the fields by
// their order.
//
// Messages (data access): warnings about the row (2501 a numeric text that
// is no number, 2502 an unknown column, 2503 missing columns or the empty
// row, 2504 more values than fields) are given only for the first row after
// open or rewind. Errors are given for every row: 2503 for a null record
// text, 2500 for text that cannot be read after the columns. Such an error
// fails that row alone (the feeder is in the error state until the next row
// arrives, which is read normally); a failed open is final.
//
// Ownership: the fields stay the caller's (the model's); a row given to
// getNextRecord is only read during the call. The feeder owns its field list
// and its field cache. Once open, feeding a row allocates nothing unless the
// row brings a column name or position the cache has not met before.
//
// Thread safety: one thread at a time per feeder and its fields.
#ifndef QRX_SINGLE_RECORD_FEEDER_H
#define QRX_SINGLE_RECORD_FEEDER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "QRXArray.h"
#include "QRXDataInput.h"
#include "qrxexport.h"

class QRXField;

// One element of the chain of fields that one column feeds.
struct QRX_EXPORT QRXFieldListElt {
  QRXField* field = nullptr;         // not owned
  QRXFieldListElt* next = nullptr;   // owned
  int32_t slot = -1;                 // the field's place in the cache's fields
  // At the head of a list: the text a column name must equal, and its length.
  const char* key = nullptr;
  int32_t keyLength = 0;
  // The key holds no & (no entity could spell it) and no quote (in a
  // start tag it ends at the first quote).
  bool keyPlain = false;
  QRXFieldListElt() = default;
  QRXFieldListElt(QRXField* f, int32_t s) : field(f), slot(s) {}
  QRXFieldListElt(const QRXFieldListElt&) = delete;
  QRXFieldListElt& operator=(const QRXFieldListElt&) = delete;
  // Releases the rest of the chain.
  ~QRXFieldListElt();
};

// The lookup of fields by column name. One list per name key: the fields
// whose alias (or name, without alias) is the same, in order. A list found
// for a column is moved to the column's position, so that a row with the
// same column order as the one before is resolved by position alone. Also
// holds the buffer into which the parser decodes names and values.
class QRX_EXPORT QRXFieldCache {
 public:
  // 1 when the n bytes at a and b are equal. Column names are short: words
  // compared in place, without a library call.
  static bool sameBytes(const char* a, const char* b, size_t n) {
    if (n >= 8) {
      for (size_t i = 0; i + 8 < n; i += 8) {
        if (word<uint64_t>(a + i) != word<uint64_t>(b + i)) return false;
      }
      return word<uint64_t>(a + n - 8) == word<uint64_t>(b + n - 8);
    }
    if (n >= 4) {
      return word<uint32_t>(a) == word<uint32_t>(b) &&
             word<uint32_t>(a + n - 4) == word<uint32_t>(b + n - 4);
    }
    for (size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  explicit QRXFieldCache(const QRXArray<QRXField*>* fields);
  QRXFieldCache(const QRXFieldCache&) = delete;
  QRXFieldCache& operator=(const QRXFieldCache&) = delete;
  ~QRXFieldCache();

  // The fields that a column of that name at that position (counted from 0
  // over all columns of the record) feeds, or null. The answer points into
  // the cache and is valid until the next findField.
  QRXFieldListElt* findField(const char* name, int32_t position);
  // The same for the length bytes at name, which need not be terminated.
  QRXFieldListElt* findField(const char* name, int32_t length, int32_t position);
  // The list at that position when its key has no & and is exactly the
  // length bytes at name, else null: a column name that stands where it
  // stood in the row before is matched without decoding or hashing it.
  QRXFieldListElt* atPosition(const char* name, int32_t length, int32_t position) {
    if (position < 0 || position >= mvNbLists) return nullptr;
    QRXFieldListElt& head = mvLists[position];
    if (!head.keyPlain || head.keyLength != length ||
        !sameBytes(head.key, name, static_cast<size_t>(length)))
      return nullptr;
    return &head;
  }
  // atPosition for the name at the start of [name, end) whose length the
  // text does not tell yet: the list when its key is followed by `">`, the
  // rest of a column's start tag.
  QRXFieldListElt* atPositionBeforeTagEnd(const char* name, const char* end, int32_t position) {
    if (position < 0 || position >= mvNbLists) return nullptr;
    QRXFieldListElt& head = mvLists[position];
    const int32_t n = head.keyLength;
    if (!head.keyPlain || end - name < n + 2 || name[n] != '"' || name[n + 1] != '>' ||
        !sameBytes(head.key, name, static_cast<size_t>(n)))
      return nullptr;
    return &head;
  }
  // The cache as trace lines (at trace level ALL for data access).
  void show_all() const;

  int32_t numberOfLists() const { return mvNbLists; }
  int32_t numberOfFields() const { return mvNbFields; }
  // The list at a position (an empty entry has a null field); null outside.
  const QRXFieldListElt* listAt(int32_t position) const;
  // 1: the list is matched by its first field's alias (or name without
  // alias); 0: by its first field's name.
  int matchesByKey(int32_t position) const;

  // The decode buffer and its size, for the record text parser.
  char*& buffer() { return mvBuffer; }
  int& bufferSize() { return mvBufferSize; }

  // Which fields a row loaded: startRow forgets the marks, the parser marks
  // every field it loads, and the feeder then makes the others missing.
  void startRow() {
    // After 2^32 rows the old marks could be mistaken for this row's.
    if (++mvRow == 0) clearMarks();
    mvUnknownColumn = false;
  }
  // A column of the row named no field: the likely cause of the fields it
  // then leaves without a value (a misspelt name).
  void markUnknownColumn() { mvUnknownColumn = true; }
  bool unknownColumnInRow() const { return mvUnknownColumn; }
  void markLoaded(const QRXFieldListElt* e) {
    if (e->slot >= 0) mvLoadedInRow[e->slot] = mvRow;
  }
  QRXField* fieldAt(int32_t slot) const { return mvFields[slot]; }
  int loadedInRow(int32_t slot) const { return mvLoadedInRow[slot] == mvRow ? 1 : 0; }

 private:
  template <typename T>
  static T word(const char* p) {
    T w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  void clearMarks();
  // Sets the match text of the list at i from its first field and flag.
  void setKey(int32_t i);
  // 1 when the list at i has a field and its match text is the name.
  int matches(int32_t i, const char* name, int32_t length) const;
  // Both arrays with n entries (new entries empty, flag 0); n only grows.
  void extendTo(int32_t n);
  // Opens an empty entry at i, moving the lists from i on up by one.
  void insertAt(int32_t i);
  void swapLists(int32_t a, int32_t b);

  // Lists by match text and fields by name, both hashed, so that a column
  // the position hint misses costs no scan over all lists. Match texts are
  // unique: a list is only made for a name no list matches.
  int32_t lookupList(const char* name, int32_t length) const;
  // The entry of mvListTable that holds the list at i; the list must be in it.
  size_t listEntry(int32_t i) const;
  void addToListTable(int32_t i);
  void rebuildListTable();
  // The first field (slot) of that name, or -1; mvSameName links the rest.
  int32_t firstOfName(const char* name, int32_t length) const;
  // Nothing made yet: the filling constructor starts here, so that what it
  // made is freed when an allocation of it fails.
  QRXFieldCache() = default;

  std::vector<int32_t> mvListTable;  // list indices, -1 for an empty entry
  int32_t mvListsInTable = 0;
  std::vector<int32_t> mvNameTable;  // the first slot of each field name
  std::vector<int32_t> mvSameName;   // per slot: the next slot of that name
  std::vector<int32_t> mvChainPlace; // per slot: its place in its list's chain

  QRXFieldListElt* mvLists = nullptr;  // owned array of heads
  int* mvMatchByKey = nullptr;
  int32_t mvNbLists = 0;
  int32_t mvCapacity = 0;
  int32_t mvNbFields = 0;
  char* mvBuffer = nullptr;
  int mvBufferSize = 0;
  QRXField** mvFields = nullptr;     // the fields given, non-null ones
  uint32_t* mvLoadedInRow = nullptr;  // per field: the row that loaded it
  uint32_t mvRow = 0;
  bool mvUnknownColumn = false;
};

class QRX_EXPORT QRXDSingleRecordFeeder : public QRXDataSourceInput {
 public:
  ~QRXDSingleRecordFeeder() override;

  // setFields, then open(); the status of open().
  short open(const QRXArray<QRXField*>* fields);
  using QRXDataSourceInput::open;

  // The fields the feeder fills, in this order (the source's lists are
  // emptied and refilled; computed fields become the source's computed
  // fields). Takes effect at the next open. 0.
  short setFields(const QRXArray<QRXField*>* fields);

  int32_t getInputSize() override { return -1; }
  // The feeder and its fields as trace lines (at trace level ALL for data
  // access).
  void show_all() const;

 protected:
  QRXDSingleRecordFeeder();

  // Every field starts the row without a valid value: a missing value, with
  // the field's replacement applied.
  void resetValues();
  // Makes a field missing (computed fields only lose their validity).
  static void setMissing(QRXField* field);
  // 1 once setFields was called.
  int hasFields() const { return mvFields != nullptr; }
  const QRXArray<QRXField*>* fields() const { return mvFields; }

  // The slots both feeders share: the row that is pending (hasPendingRow)
  // is loaded by loadPendingRow, which answers a status.
  short open2() override;
  int skipRecord2(int32_t n) override;
  int getNextRecord2() override;
  short rewind2() override { return 0; }
  void close2() override {}

  virtual int hasPendingRow() const = 0;
  virtual void dropPendingRow() = 0;
  // Loads the pending row (and drops it); a negative status is a failure.
  virtual short loadPendingRow() = 0;
  // Called by open2 before the fields are reset.
  virtual void prepareOpen() {}
  // A new row is pending: leaves the end of data or a failed row behind; a
  // failed open stays final.
  void acceptNewRow() {
    if (mvState == QRX_ST_END || (mvState == QRX_ST_ERROR && mvRowFailed)) mvState = QRX_ST_OPEN;
    mvRowFailed = 0;
  }
  // 1 when a new row can be loaded without the record source's general
  // steps: the feeder is open and has no record limit, filter or computed
  // field, so those steps would only load the row and count it.
  int loadsRowsDirectly() const {
    return mvState == QRX_ST_OPEN && mvMaxRecords < 0 && mvRecordFilter == nullptr &&
           mvComputedFields->size() == 0;
  }
  // The end of a row loaded directly, given the status of loading it: the
  // answer, state and record count of getNextRecord.
  int rowLoaded(short status) {
    if (status < 0) {
      mvState = QRX_ST_ERROR;
      mvRowFailed = 1;
      return 0;
    }
    countRecords(1);
    return 1;
  }

 private:
  QRXArray<QRXField*>* mvFields = nullptr;  // the non-computed fields; owned list
  int mvRowFailed = 0;  // the error state comes from a row, not from open
};

// Final: a row is loaded without the virtual steps of the record source
// when none of them has anything to do.
class QRX_EXPORT QRXDXMLFeeder final : public QRXDSingleRecordFeeder {
 public:
  QRXDXMLFeeder();
  ~QRXDXMLFeeder() override;

  using QRXDSingleRecordFeeder::getNextRecord;
  // Makes the record text pending and reads it as the next record; 1 when
  // the row was loaded. Requires: the text lives until the call returns.
  int getNextRecord(const char* recordText);

  // Null before the first open.
  const QRXFieldCache* getFieldCache() const { return mvCache; }

 protected:
  int hasPendingRow() const override { return mvPending; }
  void dropPendingRow() override {
    mvPendingText = nullptr;
    mvPending = 0;
  }
  short loadPendingRow() override;
  // A new field cache over the fields.
  void prepareOpen() override;

 private:
  short setRecordValues(const char* text);
  short parseRow(const char* text);

  const char* mvPendingText = nullptr;
  int mvPending = 0;  // also for a null text, which is reported
  QRXFieldCache* mvCache = nullptr;
};

class QRX_EXPORT QRXDArgFeeder : public QRXDSingleRecordFeeder {
 public:
  QRXDArgFeeder();
  ~QRXDArgFeeder() override;

  using QRXDSingleRecordFeeder::getNextRecord;
  // Categorical fields take the texts in order (a null text is missing),
  // numeric fields the reals in order (QRX_MISSING_REAL is missing); a
  // position beyond an array's end gives its default element. 1 when the row
  // was loaded. Requires: both arrays live until the call returns.
  int getNextRecord(QRXArray<char*>* texts, QRXArray<double>* reals);

 protected:
  int hasPendingRow() const override { return mvTexts != nullptr && mvReals != nullptr; }
  void dropPendingRow() override {
    mvTexts = nullptr;
    mvReals = nullptr;
  }
  short loadPendingRow() override;

 private:
  short setRecordValues(const QRXArray<char*>& texts, const QRXArray<double>& reals);

  QRXArray<char*>* mvTexts = nullptr;
  QRXArray<double>* mvReals = nullptr;
};

#endif
