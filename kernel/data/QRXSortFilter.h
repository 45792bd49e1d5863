// Sorting of the records of a pass and order statistics of numeric fields.
//
// QRXSortFilter is the engine: it stores the records that pass through it
// in record buffers, keeps a compact array of (key, slot) pairs that it
// sorts, and collects the valid values of chosen numeric fields in lists it
// sorts for quantiles and extreme values. One or two key fields: a
// continuous, discrete numeric or numeric field is a real key, any other a
// text key (the categorical field's value text, compared bytewise). Records
// whose key is not valid are not collected. Reading in order goes up the
// sorted pairs for an ascending first key and down for a descending one, so
// a descending first key gives descending order on both keys.
//
// QRXInSortFilter is an input filter that reads its whole source at open
// and then delivers the records in key order (without a key it passes the
// records through, collecting the value fields). QRXOutSortFilter is an
// output filter that receives records one by one, sorts them at finish and
// hands them on in order to the next filter of its chain.
//
// The buffers are sized at open for the expected number of records plus
// two percent, and grow when more records arrive.
//
// Ownership: the key and value fields, the next output filter and the
// temporary space directory are the caller's; the filters own their key
// array, record buffers, value lists and their copies of field lists. Text
// keys point into the key field's value dictionary, which lives as long as
// the field. Arrays answered as new belong to the caller.
//
// Thread safety: one thread at a time.
#ifndef QRX_SORT_FILTER_H
#define QRX_SORT_FILTER_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "QRXArray.h"
#include "QRXInputFilter.h"
#include "qrxexport.h"

class QRXField;
class QRXNumericField;
class QRXRecordBuffer;
class QRXSortKeyStore;

// --- key records -----------------------------------------------------------

// Text order: bytewise as unsigned bytes up to the NUL; no text comes first.
inline bool qrxSortTextLess(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == nullptr && b != nullptr;
  return std::strcmp(a, b) < 0;
}

struct QRXSortSVal {
  const char* text = nullptr;
  bool operator<(const QRXSortSVal& other) const { return qrxSortTextLess(text, other.text); }
};

// Two keys: by the first, then by the second on equal first keys.
template <class K1, class K2>
struct QRXSortKeyPair {
  K1 key1{};
  K2 key2{};
  bool operator<(const QRXSortKeyPair& other) const {
    if (key1 < other.key1) return true;
    if (other.key1 < key1) return false;
    return key2 < other.key2;
  }
};

using QRXSortRRPair = QRXSortKeyPair<double, double>;
using QRXSortRSPair = QRXSortKeyPair<double, QRXSortSVal>;
using QRXSortSRPair = QRXSortKeyPair<QRXSortSVal, double>;
using QRXSortSSPair = QRXSortKeyPair<QRXSortSVal, QRXSortSVal>;

template <class K>
struct QRXSortTIPair {
  K key{};
  int32_t slot = 0;  // the record's slot in the record buffer
};

// --- the sorting operations ----------------------------------------------------

template <class K>
inline void QRXSswapTI(QRXSortTIPair<K>* pairs, int32_t a, int32_t b) {
  const QRXSortTIPair<K> t = pairs[a];
  pairs[a] = pairs[b];
  pairs[b] = t;
}

// Moves each pair left past the greater keys only, so equal keys keep
// their order.
template <class K>
void QRXSinsertSortTI(QRXSortTIPair<K>* pairs, int32_t lo, int32_t hi) {
  for (int32_t i = lo + 1; i <= hi; ++i)
    for (int32_t j = i; j > lo && pairs[j].key < pairs[j - 1].key; --j) QRXSswapTI(pairs, j - 1, j);
}

// Ascending by key over pairs[lo .. hi]: median-of-three quicksort down to
// ranges of ten pairs, finished by insertion sort. Not stable.
template <class K>
void QRXSquickSortTI(QRXSortTIPair<K>* pairs, int32_t lo, int32_t hi) {
  while (hi - lo > 9) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (pairs[mid].key < pairs[lo].key) QRXSswapTI(pairs, lo, mid);
    if (pairs[hi].key < pairs[lo].key) QRXSswapTI(pairs, lo, hi);
    if (pairs[hi].key < pairs[mid].key) QRXSswapTI(pairs, mid, hi);
    QRXSswapTI(pairs, mid, hi - 1);
    const K pivot = pairs[hi - 1].key;
    int32_t i = lo;
    int32_t j = hi - 1;
    for (;;) {
      while (pairs[++i].key < pivot) {
      }
      while (pivot < pairs[--j].key) {
      }
      if (i >= j) break;
      QRXSswapTI(pairs, i, j);
    }
    QRXSswapTI(pairs, i, hi - 1);
    // The smaller part recursively keeps the stack shallow on any input.
    if (i - lo < hi - i) {
      QRXSquickSortTI(pairs, lo, i - 1);
      lo = i + 1;
    } else {
      QRXSquickSortTI(pairs, i + 1, hi);
      hi = i - 1;
    }
  }
  if (hi > lo) QRXSinsertSortTI(pairs, lo, hi);
}

// Ascending insertion sort of values[0 .. n - 1].
QRX_EXPORT void QRXSinsertSortR(double* values, int32_t n);
// Ascending quicksort of the array's elements.
QRX_EXPORT void QRXSanySortAR(QRXArray<double>& values);

// An array of (key, slot) pairs sized for an expected number of records;
// addAsLast grows it when it is full.
template <class K>
class QRXSortTIArray {
 public:
  explicit QRXSortTIArray(int32_t capacity)
      : mvCapacity(capacity < 1 ? 1 : capacity), mvElements(new QRXSortTIPair<K>[static_cast<size_t>(mvCapacity)]) {}
  QRXSortTIArray(const QRXSortTIArray&) = delete;
  QRXSortTIArray& operator=(const QRXSortTIArray&) = delete;
  ~QRXSortTIArray() { delete[] mvElements; }

  // Requires: length() < INT32_MAX.
  void addAsLast(const K& key, int32_t slot) {
    if (mvLength == mvCapacity) grow();
    mvElements[mvLength].key = key;
    mvElements[mvLength].slot = slot;
    ++mvLength;
  }
  int32_t length() const { return mvLength; }
  int32_t capacity() const { return mvCapacity; }
  QRXSortTIPair<K>* elements() { return mvElements; }
  // Requires: 0 <= i < length().
  const QRXSortTIPair<K>& operator[](int32_t i) const { return mvElements[i]; }
  void clear() { mvLength = 0; }
  // Ascending by key.
  void sort() {
    if (mvLength > 1) QRXSquickSortTI(mvElements, 0, mvLength - 1);
  }

 private:
  void grow() {
    const int64_t wanted = static_cast<int64_t>(mvCapacity) * 2;
    const int32_t capacity = wanted > INT32_MAX ? INT32_MAX : static_cast<int32_t>(wanted);
    QRXSortTIPair<K>* elements = new QRXSortTIPair<K>[static_cast<size_t>(capacity)];
    for (int32_t i = 0; i < mvLength; ++i) elements[i] = mvElements[i];
    delete[] mvElements;
    mvElements = elements;
    mvCapacity = capacity;
  }

  int32_t mvCapacity;
  int32_t mvLength = 0;
  QRXSortTIPair<K>* mvElements;
};

// --- the engine -------------------------------------------------------------------

class QRX_EXPORT QRXSortFilter {
 public:
  // 0 ascending, any other value descending.
  enum OrderDirection : int32_t { QRX_ORDER_ASCENDING = 0, QRX_ORDER_DESCENDING = 1 };
  enum KeyKind : int32_t {
    QRX_KEY_NONE = -1,
    QRX_KEY_REAL = 0,
    QRX_KEY_TEXT = 1,
    QRX_KEY_REAL_REAL = 2,
    QRX_KEY_REAL_TEXT = 3,
    QRX_KEY_TEXT_REAL = 4,
    QRX_KEY_TEXT_TEXT = 5
  };

  QRXSortFilter(const QRXSortFilter&) = delete;
  QRXSortFilter& operator=(const QRXSortFilter&) = delete;
  virtual ~QRXSortFilter();

  // The first key; a second key set before is dropped. Effective at the
  // next open.
  void setSortKey(QRXField* field, OrderDirection direction);
  // The second key, after the first (-2 and nothing changes without one).
  // Its direction does not change the order.
  short setSortKey2(QRXField* field, OrderDirection direction);
  KeyKind getKeyKind() const { return mvKeyKind; }
  // The fields whose valid values are collected; the collected values are
  // dropped and count as unsorted.
  void setSortValueFields(const QRXArray<QRXNumericField*>& fields);

  // Sorts the keys and the values.
  void completeSort();
  int sortIsComplete() const { return mvKeysSorted && mvValuesSorted ? 1 : 0; }
  int32_t getNumberCollected() const { return mvCollected; }

  // Quantiles of a real first key (the keys are sorted first): results[i]
  // for percents[i]. 0, or -2 without a real first key. Without records the
  // results are the missing real.
  // Requires: both arrays hold count elements.
  short getQuantiles(int32_t count, const int32_t* percents, double* results);
  // The same as a new array; null without a real first key.
  QRXArray<double>* getQuantiles(const QRXArray<int32_t>& percents);
  // Quantiles of a value field's collected values (sorted first when they
  // are not) as a new array; null for a field that is not a value field.
  QRXArray<double>* GetQuantiles(const QRXNumericField* field, const QRXArray<int32_t>& percents);
  QRXArray<double>* GetQuantiles(const QRXNumericField* field, const QRXArray<double>& percents);
  // The n largest values, largest first (the n smallest, smallest first),
  // fewer when fewer were collected; a new array, null for a field that is
  // not a value field.
  QRXArray<double>* getMaxValues(const QRXNumericField* field, int32_t n);
  QRXArray<double>* getMinValues(const QRXNumericField* field, int32_t n);
  // The zero-based position of the percentile among n sorted values:
  // k - 1 for k = q * n / 100 rounded to nearest with halves toward zero,
  // held within 1 .. n.
  static int32_t getQuantIndex(int32_t n, double percent);

 protected:
  QRXSortFilter();

  int hasFirstKey() const { return mvKey1 != nullptr ? 1 : 0; }
  // For an expected number e (nothing for a negative one): the key array
  // and an opened record buffer of ceil(e * 1.02) slots when there is a
  // first key, the value lists. 0, or the record buffer's failure.
  short allocateBuffer(int32_t expected, const char* tempSpaceDirectory);
  // Releases the key array, the record buffers and the collected values.
  void releaseBuffer();
  // Collects the current record: 0, or -2 when it could not be stored
  // (reported).
  short memoRecord();
  void sortRecValues();
  void sortValues();
  // The read position to the first pair in the reading direction.
  void startReading();
  // 1 with the next record in order loaded into the record fields, 0 at
  // the end, -2 when it could not be read (reported).
  int getNextFromBuffer();
  // Moves the read position by up to n pairs; the number moved.
  int32_t moveReadPosition(int32_t n);
  int readPositionInside() const {
    return mvReadPosition >= 0 && mvReadPosition < mvCollected ? 1 : 0;
  }
  // Empties the keys, the record buffers and the values; the buffers stay.
  void forgetCollected();

  QRXArray<QRXField*> mvRecordFields{nullptr, 2};

 private:
  // The value list of a value field, or null.
  QRXArray<double>* valuesOf(const QRXNumericField* field);
  QRXArray<double>* quantilesOf(QRXArray<double>& values, const double* percents,
                                int32_t count);
  // The n largest (or smallest) values of a value field, or null.
  QRXArray<double>* extremesOf(const QRXNumericField* field, int32_t n, int largest);
  // The record buffer holding slot, made when the slot lies beyond the
  // buffers so far; null with status -2 when it cannot be had.
  QRXRecordBuffer* bufferFor(int32_t slot, int32_t& localSlot, short& status);

  QRXField* mvKey1 = nullptr;
  QRXField* mvKey2 = nullptr;
  int mvAscending1 = 1;
  KeyKind mvKeyKind = QRX_KEY_NONE;
  QRXArray<QRXNumericField*> mvValueFields{nullptr, 2};
  std::vector<std::unique_ptr<QRXArray<double>>> mvValues;
  int mvValuesSorted = 0;
  int32_t mvCollected = 0;
  std::unique_ptr<QRXSortKeyStore> mvKeys;
  int32_t mvReadPosition = -1;
  std::vector<std::unique_ptr<QRXRecordBuffer>> mvRecords;
  int64_t mvRecordSlots = 0;  // slots of all record buffers
  const char* mvTempSpaceDir = nullptr;
  int mvKeysSorted = 0;
};

class QRX_EXPORT QRXInSortFilter : public QRXInputFilter, public QRXSortFilter {
 public:
  // The directory is where the record buffer's work files go (null: the
  // temporary directory); it is the filter's name.
  QRXInSortFilter(QRXDataInput* input, const char* tempSpaceDirectory);
  ~QRXInSortFilter() override;

  // Opens the source and, with a first key, reads it whole and sorts. The
  // source's status; -2 with error 2204 when its size is unknown, -2 when
  // a record could not be stored or the source failed.
  short open() override;
  int getNextRecord() override;
  int skipRecord(int32_t n) override;
  QRX_State getState() const override;
  short rewind() override;
  void close() override;
  // Records delivered since open or rewind.
  int32_t getRecordNumber() const override { return mvDelivered; }

 private:
  QRX_State mvState = QRX_ST_CLOSED;
  int32_t mvDelivered = 0;
};

// A filter in a chain of record sinks: it is told the fields of a record,
// opened for a number of records, given records one at a time (their values
// are in the fields), finished at the end of a pass and closed.
class QRX_EXPORT QRXOutputFilter {
 public:
  QRXOutputFilter() = default;
  QRXOutputFilter(const QRXOutputFilter&) = delete;
  QRXOutputFilter& operator=(const QRXOutputFilter&) = delete;
  virtual ~QRXOutputFilter();

  virtual short initRecord(const QRXArray<QRXField*>& fields) = 0;
  virtual short open(int32_t expected) = 0;
  virtual short putRecordRC() = 0;
  virtual short finish() = 0;
  virtual short close() = 0;
};

class QRX_EXPORT QRXOutSortFilter : public QRXSortFilter, public QRXOutputFilter {
 public:
  // next may be null. The directory is where the record buffer's work
  // files go (null: the temporary directory).
  QRXOutSortFilter(QRXOutputFilter* next, const char* tempSpaceDirectory);
  ~QRXOutSortFilter() override;

  // Keeps a copy of the list; the next filter's answer (0 without one).
  short initRecord(const QRXArray<QRXField*>& fields) override;
  // Opens the next filter first; -2 with error 2204 for a negative number.
  short open(int32_t expected) override;
  // Collects the current record: 0, or -2 when it could not be stored.
  short putRecordRC() override;
  // Sorts and hands every record in order to the next filter; 0, or the
  // first negative status.
  short finish() override;
  short close() override;
  // Empties the collections for a new pass; the buffers stay.
  void forgetRecords();
  QRX_State getState() const { return mvState; }

 private:
  QRXOutputFilter* mvNext;
  QRX_State mvState = QRX_ST_CLOSED;
  QRXArray<QRXField*> mvGivenFields{nullptr, 2};
  const char* mvTempSpaceDir;
};

#endif
