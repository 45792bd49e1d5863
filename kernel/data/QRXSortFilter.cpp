/*
 * Collects records and field values during a pass, sorts them, and gives back records in key order
 * plus quantiles and extremes. memoRecord stores the record in a slot and appends a (key, slot)
 * pair; sorting moves only the pairs, and getNextFromBuffer follows each slot back to its record.
 * setSortKey and setSortKey2 choose the key kind, which allocateBuffer turns into a matching key
 * store, so keys come first. memoRecord clears the two sorted flags and the sort methods set them,
 * so queries sort only when needed. QRXInSortFilter fills the engine from its source;
 * QRXOutSortFilter fills it in putRecordRC and empties it in finish.
 */
#include "QRXSortFilter.h"

#include <cmath>

#include "QRXCategoricalField.h"
#include "QRXField.h"
#include "QRXFunction.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXRecordBuffer.h"
#include "QRXSort.h"

namespace {

// Negative, so it differs from the 0 (end) and 1 (record) of getNextFromBuffer and is caught by
// tests for rc < 0.
const short kFailed = -2;
const int32_t kMsgUnknownSize = 2204;
// A record buffer added for records beyond the expected number holds at
// least this many slots.
const int64_t kMinGrowth = 64;

// Chooses between a real and a text key. A field sent to the text side that is not a
// QRXCategoricalField never yields a valid key, so its records are not collected.
bool isRealKey(const QRXField* field) {
  switch (field->getFieldType()) {
    case QRX_FT_CONTINUOUS:
    case QRX_FT_DISCRETE_NUMERIC:
    case QRX_FT_NUMERIC:
      return true;
    default:
      return false;
  }
}

// --- reading the current key values: 1 when valid ------------------------------

int readKey(QRXField* field, double& key) { return field->getRealValue(key); }

// The key holds only a pointer to the text, so the text must stay valid until the last sort.
int readKey(QRXField* field, QRXSortSVal& key) {
  auto* categorical = dynamic_cast<QRXCategoricalField*>(field);
  if (categorical == nullptr) return 0;
  return categorical->getStringValueStable(key.text);
}

// Being more specialized, this template wins over the general one below for pair keys. An invalid
// second key makes the whole pair invalid, even when the first is valid.
template <class K1, class K2>
int readKey(QRXField* first, QRXField* second, QRXSortKeyPair<K1, K2>& key) {
  return readKey(first, key.key1) && readKey(second, key.key2) ? 1 : 0;
}

// Single keys land here; the second field is ignored.
template <class K>
int readKey(QRXField* first, QRXField*, K& key) {
  return readKey(first, key);
}

double realKeyOf(double key) { return key; }
double realKeyOf(const QRXSortSVal&) { return QRX_MISSING_REAL; }
template <class K2>
double realKeyOf(const QRXSortKeyPair<double, K2>& key) {
  return key.key1;
}
template <class K2>
double realKeyOf(const QRXSortKeyPair<QRXSortSVal, K2>&) {
  return QRX_MISSING_REAL;
}

// Computes in double, where the product cannot overflow, and caps at INT32_MAX so that callers can
// narrow the result to int32_t. For 10 expected records 10.2 is rounded up to 11; 0 stays 0.
int64_t withHeadroom(int32_t expected) {
  const double c = std::ceil(static_cast<double>(expected) * 1.02);
  return c > INT32_MAX ? INT32_MAX : static_cast<int64_t>(c);
}

}  // namespace

// The key array of one key kind behind a kind-independent face.
class QRXSortKeyStore {
 public:
  virtual ~QRXSortKeyStore() = default;
  // Reads the current key values; 1 when they are valid.
  virtual int readKeys(QRXField* first, QRXField* second) = 0;
  // Appends the keys read last with the slot.
  virtual void appendRead(int32_t slot) = 0;
  virtual void sort() = 0;
  virtual void clear() = 0;
  virtual int32_t slotAt(int32_t i) const = 0;
  // The first key of pair i as a real (the missing real for a text key).
  virtual double realKeyAt(int32_t i) const = 0;
};

namespace {

// Only whole operations go through virtual calls; the comparisons inside the sort are bound to K
// at compile time.
template <class K>
class KeyStoreOf : public QRXSortKeyStore {
 public:
  explicit KeyStoreOf(int32_t capacity) : mvArray(capacity) {}
  int readKeys(QRXField* first, QRXField* second) override {
    return readKey(first, second, mvRead);
  }
  void appendRead(int32_t slot) override { mvArray.addAsLast(mvRead, slot); }
  void sort() override { mvArray.sort(); }
  void clear() override { mvArray.clear(); }
  int32_t slotAt(int32_t i) const override { return mvArray[i].slot; }
  double realKeyAt(int32_t i) const override { return realKeyOf(mvArray[i].key); }

 private:
  QRXSortTIArray<K> mvArray;
  // Carries the keys from readKeys to appendRead, so that memoRecord can store the record in
  // between and add the pair only if that worked. A failed readKeys may leave it half filled, so
  // appendRead must follow a successful one.
  K mvRead{};
};

// The caller owns the result. QRX_KEY_NONE gives null, which allocateBuffer avoids by asking only
// when there is a first key.
QRXSortKeyStore* newKeyStore(QRXSortFilter::KeyKind kind, int32_t capacity) {
  switch (kind) {
    case QRXSortFilter::QRX_KEY_REAL:
      return new KeyStoreOf<double>(capacity);
    case QRXSortFilter::QRX_KEY_TEXT:
      return new KeyStoreOf<QRXSortSVal>(capacity);
    case QRXSortFilter::QRX_KEY_REAL_REAL:
      return new KeyStoreOf<QRXSortRRPair>(capacity);
    case QRXSortFilter::QRX_KEY_REAL_TEXT:
      return new KeyStoreOf<QRXSortRSPair>(capacity);
    case QRXSortFilter::QRX_KEY_TEXT_REAL:
      return new KeyStoreOf<QRXSortSRPair>(capacity);
    case QRXSortFilter::QRX_KEY_TEXT_TEXT:
      return new KeyStoreOf<QRXSortSSPair>(capacity);
    default:
      return nullptr;
  }
}

}  // namespace

// --- sorting plain reals ----------------------------------------------------------

void QRXSinsertSortR(double* values, int32_t n) { qrxInsertSort(values, n); }

void QRXSanySortAR(QRXArray<double>& values) {
  if (values.size() > 1) qrxQuickSort(values.array(), 0, values.size() - 1);
}

// --- QRXSortFilter -------------------------------------------------------------------

QRXSortFilter::QRXSortFilter() = default;

QRXSortFilter::~QRXSortFilter() = default;

// Must come before setSortKey2, because it drops the second key. A null field switches record
// sorting off, and the filters then collect value fields only.
void QRXSortFilter::setSortKey(QRXField* field, OrderDirection direction) {
  mvKey1 = field;
  mvKey2 = nullptr;
  mvAscending1 = direction == QRX_ORDER_ASCENDING ? 1 : 0;
  if (field == nullptr)
    mvKeyKind = QRX_KEY_NONE;
  else
    mvKeyKind = isRealKey(field) ? QRX_KEY_REAL : QRX_KEY_TEXT;
}

short QRXSortFilter::setSortKey2(QRXField* field, OrderDirection) {
  if (mvKey1 == nullptr || field == nullptr) return kFailed;
  mvKey2 = field;
  const bool real1 = isRealKey(mvKey1);
  const bool real2 = isRealKey(field);
  if (real1)
    mvKeyKind = real2 ? QRX_KEY_REAL_REAL : QRX_KEY_REAL_TEXT;
  else
    mvKeyKind = real2 ? QRX_KEY_TEXT_REAL : QRX_KEY_TEXT_TEXT;
  return 0;
}

void QRXSortFilter::setSortValueFields(const QRXArray<QRXNumericField*>& fields) {
  // mvValues runs parallel to mvValueFields: list i belongs to field i. memoRecord and valuesOf
  // rely on this.
  mvValueFields = fields;
  mvValues.clear();
  for (int32_t i = 0; i < mvValueFields.size(); ++i)
    mvValues.emplace_back(new QRXArray<double>(0.0, 2));
  mvValuesSorted = 0;
}

short QRXSortFilter::allocateBuffer(int32_t expected, const char* tempSpaceDirectory) {
  if (expected < 0) return 0;
  // Dropping the old contents first lets a filter be opened again without mixing in records from
  // the previous pass.
  releaseBuffer();
  mvTempSpaceDir = tempSpaceDirectory;
  const int64_t capacity = withHeadroom(expected);
  short rc = 0;
  if (mvKey1 != nullptr) {
    mvKeys.reset(newKeyStore(mvKeyKind, static_cast<int32_t>(capacity)));
    auto* buffer = new QRXRecordBuffer(mvRecordFields, static_cast<int32_t>(capacity));
    // The vector takes ownership before open is called, so the buffer is freed later even if
    // opening fails.
    mvRecords.emplace_back(buffer);
    mvRecordSlots = capacity;
    buffer->setTempSpaceDirectory(tempSpaceDirectory);
    rc = buffer->open();
  }
  // Value lists are renewed even without a first key, since value fields are collected
  // independently of sorting.
  for (auto& values : mvValues) values.reset(new QRXArray<double>(0.0, static_cast<int32_t>(capacity)));
  mvKeysSorted = 0;
  mvValuesSorted = 0;
  return rc;
}

void QRXSortFilter::releaseBuffer() {
  mvKeys.reset();
  mvRecords.clear();
  mvRecordSlots = 0;
  // The lists are emptied, not removed, to keep them aligned with mvValueFields.
  for (auto& values : mvValues) values->clear();
  mvCollected = 0;
  mvReadPosition = -1;
  mvKeysSorted = 0;
  mvValuesSorted = 0;
}

void QRXSortFilter::forgetCollected() {
  if (mvKeys != nullptr) mvKeys->clear();
  // mvRecordSlots is left alone here because the buffers, and so their slots, remain in place for
  // the next pass.
  for (auto& buffer : mvRecords) buffer->clearData();
  for (auto& values : mvValues) values->clear();
  mvCollected = 0;
  mvReadPosition = -1;
  mvKeysSorted = 0;
  mvValuesSorted = 0;
}

QRXRecordBuffer* QRXSortFilter::bufferFor(int32_t slot, int32_t& localSlot, short& status) {
  status = 0;
  int64_t first = 0;
  // Slots are numbered across all buffers in order. With two buffers of 102 slots, slot 150 passes
  // the first and becomes local slot 48 of the second.
  for (auto& buffer : mvRecords) {
    if (slot < first + buffer->getCapacity()) {
      localSlot = static_cast<int32_t>(slot - first);
      return buffer.get();
    }
    first += buffer->getCapacity();
  }
  // More records than expected: another buffer as large as all before.
  int64_t capacity = mvRecordSlots > kMinGrowth ? mvRecordSlots : kMinGrowth;
  // Keeps the total within int32_t slot numbers. With 11 slots so far the new buffer gets 64; with
  // 102 it gets 102.
  if (capacity > INT32_MAX - mvRecordSlots) capacity = INT32_MAX - mvRecordSlots;
  // One new buffer must be enough to reach the slot. memoRecord hands out slots one after another,
  // so a new slot directly follows the used ones.
  if (capacity < 1 || slot >= mvRecordSlots + capacity) {
    status = kFailed;
    return nullptr;
  }
  std::unique_ptr<QRXRecordBuffer> buffer(
      new QRXRecordBuffer(mvRecordFields, static_cast<int32_t>(capacity)));
  buffer->setTempSpaceDirectory(mvTempSpaceDir);
  status = buffer->open();
  if (status != 0) return nullptr;
  localSlot = static_cast<int32_t>(slot - mvRecordSlots);
  // The totals change only after a successful open, so a failure leaves the existing buffers and
  // their numbering intact.
  mvRecordSlots += capacity;
  mvRecords.push_back(std::move(buffer));
  return mvRecords.back().get();
}

short QRXSortFilter::memoRecord() {
  short rc = 0;
  if (mvKey1 != nullptr) {
    // Slots are int32_t, so collecting stops with a failure before mvCollected could overflow.
    if (mvKeys == nullptr || mvCollected == INT32_MAX) {
      rc = kFailed;
    } else if (mvKeys->readKeys(mvKey1, mvKey2)) {
      int32_t local = 0;
      QRXRecordBuffer* buffer = bufferFor(mvCollected, local, rc);
      if (buffer != nullptr) rc = buffer->storeRecord(local, mvRecordFields);
      // The pair is added only after the record is stored, so every pair points to a readable
      // slot. On failure the count stays and the slot is not used up.
      if (rc == 0) {
        mvKeys->appendRead(mvCollected);
        ++mvCollected;
        mvKeysSorted = 0;
      }
    }
  }
  // Runs whatever became of the key: a record with an invalid key still adds its valid values. The
  // lists can therefore differ in length from each other and from mvCollected.
  for (size_t i = 0; i < mvValues.size(); ++i) {
    double value = 0.0;
    if (mvValueFields[static_cast<int32_t>(i)]->getRealValue(value)) {
      mvValues[i]->addAsLast(value);
      mvValuesSorted = 0;
    }
  }
  return rc;
}

void QRXSortFilter::sortRecValues() {
  // Without a key the flag is still set, which lets sortIsComplete become true. Keys already in
  // order leave the read position where it is.
  if (mvKey1 == nullptr || mvKeys == nullptr || mvKeysSorted) {
    mvKeysSorted = 1;
    return;
  }
  mvKeys->sort();
  mvKeysSorted = 1;
  startReading();
}

void QRXSortFilter::sortValues() {
  if (mvValuesSorted) return;
  for (auto& values : mvValues) QRXSanySortAR(*values);
  mvValuesSorted = 1;
}

void QRXSortFilter::completeSort() {
  sortRecValues();
  sortValues();
}

// With nothing collected this gives 0 or -1, both outside the range, so reading ends at once.
void QRXSortFilter::startReading() { mvReadPosition = mvAscending1 ? 0 : mvCollected - 1; }

int QRXSortFilter::getNextFromBuffer() {
  if (!readPositionInside() || mvKeys == nullptr) return 0;
  int32_t local = 0;
  short rc = 0;
  QRXRecordBuffer* buffer = bufferFor(mvKeys->slotAt(mvReadPosition), local, rc);
  if (buffer != nullptr) rc = buffer->retrieveRecord(local, mvRecordFields);
  if (rc != 0) return kFailed;
  // Advances only after a successful read, so a failed one leaves the position on the same pair.
  mvReadPosition += mvAscending1 ? 1 : -1;
  return 1;
}

int32_t QRXSortFilter::moveReadPosition(int32_t n) {
  if (n <= 0 || !readPositionInside()) return 0;
  // Counts the current pair too. Ascending with 10 pairs at position 7, 3 are left: n = 5 moves 3
  // and ends at 10, just outside. Descending from position 2 also leaves 3 and ends at -1.
  const int32_t left = mvAscending1 ? mvCollected - mvReadPosition : mvReadPosition + 1;
  const int32_t moved = n < left ? n : left;
  mvReadPosition += mvAscending1 ? moved : -moved;
  return moved;
}

// --- quantiles and extremes --------------------------------------------------------------

int32_t QRXSortFilter::getQuantIndex(int32_t n, double percent) {
  // For n = 10, 50 percent gives k = 5 and index 4, 100 percent gives index 9, and 0 percent gives
  // k = 0, held at index 0. Callers check for n = 0 themselves, since 0 is no valid index then.
  const double k = nearest(percent * n * 0.01);
  if (k < 1) return 0;
  if (k > n) return n - 1;
  return static_cast<int32_t>(k) - 1;
}

short QRXSortFilter::getQuantiles(int32_t count, const int32_t* percents, double* results) {
  // Only kinds whose first key is real qualify. The pairs are stored ascending whatever the
  // reading direction, so a descending key does not turn the percentiles round.
  if (mvKeyKind != QRX_KEY_REAL && mvKeyKind != QRX_KEY_REAL_REAL &&
      mvKeyKind != QRX_KEY_REAL_TEXT)
    return kFailed;
  // The pairs must be in key order; reading starts over afterwards.
  sortRecValues();
  for (int32_t i = 0; i < count; ++i) {
    results[i] = mvCollected > 0 && mvKeys != nullptr
                     ? mvKeys->realKeyAt(getQuantIndex(mvCollected, percents[i]))
                     : QRX_MISSING_REAL;
  }
  return 0;
}

QRXArray<double>* QRXSortFilter::getQuantiles(const QRXArray<int32_t>& percents) {
  std::unique_ptr<QRXArray<double>> results(new QRXArray<double>(QRX_MISSING_REAL, percents.size()));
  // Sets the length up front because the other overload writes through the raw array pointer.
  results->setNumberOfElements(percents.size());
  if (getQuantiles(percents.size(), percents.array(), results->array()) != 0) return nullptr;
  return results.release();
}

QRXArray<double>* QRXSortFilter::valuesOf(const QRXNumericField* field) {
  for (int32_t i = 0; i < mvValueFields.size(); ++i) {
    // Matches by pointer; a field listed twice yields its first list. The list stays owned by the
    // filter.
    if (mvValueFields[i] == field && field != nullptr) return mvValues[static_cast<size_t>(i)].get();
  }
  return nullptr;
}

QRXArray<double>* QRXSortFilter::quantilesOf(QRXArray<double>& values, const double* percents,
                                             int32_t count) {
  // Sorts every list in place, so the reference to values remains valid and is in order
  // afterwards.
  sortValues();
  auto* results = new QRXArray<double>(QRX_MISSING_REAL, count);
  for (int32_t i = 0; i < count; ++i) {
    results->addAsLast(values.size() > 0 ? values[getQuantIndex(values.size(), percents[i])]
                                         : QRX_MISSING_REAL);
  }
  return results;
}

QRXArray<double>* QRXSortFilter::GetQuantiles(const QRXNumericField* field,
                                              const QRXArray<int32_t>& percents) {
  QRXArray<double>* values = valuesOf(field);
  if (values == nullptr) return nullptr;
  // Widened to double so that both overloads share quantilesOf.
  std::vector<double> p(static_cast<size_t>(percents.size()));
  for (int32_t i = 0; i < percents.size(); ++i) p[static_cast<size_t>(i)] = percents[i];
  return quantilesOf(*values, p.data(), percents.size());
}

QRXArray<double>* QRXSortFilter::GetQuantiles(const QRXNumericField* field,
                                              const QRXArray<double>& percents) {
  QRXArray<double>* values = valuesOf(field);
  if (values == nullptr) return nullptr;
  return quantilesOf(*values, percents.array(), percents.size());
}

QRXArray<double>* QRXSortFilter::extremesOf(const QRXNumericField* field, int32_t n,
                                            int largest) {
  QRXArray<double>* values = valuesOf(field);
  if (values == nullptr) return nullptr;
  sortValues();
  const int32_t size = values->size();
  // Held within 0 .. size, so a negative n gives an empty array.
  const int32_t take = n < size ? (n < 0 ? 0 : n) : size;
  auto* results = new QRXArray<double>(QRX_MISSING_REAL, take);
  // With 5 values and n = 2 the largest are taken from indexes 4 and 3, the smallest from 0 and 1.
  for (int32_t i = 0; i < take; ++i) results->addAsLast((*values)[largest ? size - 1 - i : i]);
  return results;
}

QRXArray<double>* QRXSortFilter::getMaxValues(const QRXNumericField* field, int32_t n) {
  return extremesOf(field, n, 1);
}

QRXArray<double>* QRXSortFilter::getMinValues(const QRXNumericField* field, int32_t n) {
  return extremesOf(field, n, 0);
}

// --- QRXInSortFilter -----------------------------------------------------------------------

QRXInSortFilter::QRXInSortFilter(QRXDataInput* input, const char* tempSpaceDirectory)
    : QRXInputFilter(input, tempSpaceDirectory) {}

QRXInSortFilter::~QRXInSortFilter() = default;

short QRXInSortFilter::open() {
  mvDelivered = 0;
  const short rc = mvInput->open();
  if (rc < 0) return rc;
  // Fields chosen earlier, including those from a previous open, are kept; the source's list is
  // only the default.
  if (hasFirstKey() && mvRecordFields.size() == 0) {
    std::unique_ptr<QRXArray<QRXField*>> fields(getFields());
    if (fields != nullptr) mvRecordFields = *fields;
  }
  const int32_t expected = getInputSize();
  if (expected < 0) {
    mvState = QRX_ST_ERROR;
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgUnknownSize);
  }
  if (allocateBuffer(expected, getFilterName()) != 0) {
    mvState = QRX_ST_ERROR;
    return kFailed;
  }
  if (hasFirstKey()) {
    while (mvInput->getNextRecord() == 1) {
      if (memoRecord() != 0) {
        mvState = QRX_ST_ERROR;
        return kFailed;
      }
    }
    // A source that failed part way would be sorted incomplete.
    if (mvInput->getState() == QRX_ST_ERROR) {
      mvState = QRX_ST_ERROR;
      return kFailed;
    }
    // Leaves the read position at the first record, ready for getNextRecord.
    completeSort();
  }
  mvState = QRX_ST_OPEN;
  return rc;
}

int QRXInSortFilter::getNextRecord() {
  if (!hasFirstKey()) {
    const int rc = mvInput->getNextRecord();
    if (rc == 1) {
      ++mvDelivered;
      // Values are collected only in the first pass: rewind completes the sort, and later passes
      // then add nothing twice. A quantile query in mid-pass sorts only the values, so collecting
      // goes on. Without a key memoRecord returns 0, so its result needs no test.
      if (!sortIsComplete()) memoRecord();
    }
    return rc;
  }
  if (mvState != QRX_ST_OPEN) return 0;
  const int rc = getNextFromBuffer();
  if (rc == 1) {
    ++mvDelivered;
    return 1;
  }
  mvState = rc < 0 ? QRX_ST_ERROR : QRX_ST_END;
  return 0;
}

int QRXInSortFilter::skipRecord(int32_t n) {
  if (!hasFirstKey()) {
    mvDelivered += n;
    // Skipped records do not pass through memoRecord, so their values are not collected.
    return mvInput->skipRecord(n);
  }
  if (mvState != QRX_ST_OPEN) return 0;
  mvDelivered += moveReadPosition(n);
  // Tells whether a record remains: skipping exactly the last 3 of 3 gives 0 and the end state.
  if (readPositionInside()) return 1;
  mvState = QRX_ST_END;
  return 0;
}

QRX_State QRXInSortFilter::getState() const {
  // Without a key the source decides when the end is reached, so its state is passed on unless
  // this filter is closed or failed.
  if (hasFirstKey() || mvState == QRX_ST_CLOSED || mvState == QRX_ST_ERROR) return mvState;
  return mvInput->getState();
}

short QRXInSortFilter::rewind() {
  // Must precede the rewind: without a key it marks the end of collecting, so the next pass does
  // not add the same values again.
  completeSort();
  mvDelivered = 0;
  if (!hasFirstKey()) return mvInput->rewind();
  if (mvInput->getState() == QRX_ST_END) {
    const short rc = mvInput->rewind();
    if (rc < 0) return rc;
  }
  // Delivery restarts from the stored records; the source is not read again.
  startReading();
  mvState = QRX_ST_OPEN;
  return 0;
}

void QRXInSortFilter::close() {
  mvState = QRX_ST_CLOSED;
  releaseBuffer();
  mvInput->close();
}

// --- QRXOutSortFilter ------------------------------------------------------------------------

QRXOutputFilter::~QRXOutputFilter() = default;

QRXOutSortFilter::QRXOutSortFilter(QRXOutputFilter* next, const char* tempSpaceDirectory)
    : mvNext(next), mvTempSpaceDir(tempSpaceDirectory) {}

QRXOutSortFilter::~QRXOutSortFilter() = default;

short QRXOutSortFilter::initRecord(const QRXArray<QRXField*>& fields) {
  // Kept as the default record fields for open, so initRecord has to come first unless the fields
  // are set otherwise.
  mvGivenFields = fields;
  return mvNext != nullptr ? mvNext->initRecord(fields) : 0;
}

short QRXOutSortFilter::open(int32_t expected) {
  short rc = 0;
  if (mvNext != nullptr) {
    rc = mvNext->open(expected);
    if (rc < 0) return rc;
  }
  if (hasFirstKey() && mvRecordFields.size() == 0) mvRecordFields = mvGivenFields;
  if (expected < 0) {
    mvState = QRX_ST_ERROR;
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgUnknownSize);
  }
  if (allocateBuffer(expected, mvTempSpaceDir) != 0) {
    mvState = QRX_ST_ERROR;
    return kFailed;
  }
  mvState = QRX_ST_OPEN;
  return rc;
}

short QRXOutSortFilter::putRecordRC() {
  // A record with an invalid key is left out but still counts as success; only a failed store sets
  // the error state.
  if (memoRecord() != 0) {
    mvState = QRX_ST_ERROR;
    return kFailed;
  }
  return 0;
}

short QRXOutSortFilter::finish() {
  completeSort();
  // Without a next filter or a first key only the sorting is done, and the collected values can
  // still be queried.
  if (mvNext == nullptr || !hasFirstKey()) return 0;
  // Needed when the keys were sorted before, since the sort then leaves the read position
  // untouched.
  startReading();
  int rc = 0;
  // Each read loads the values into the record fields, where the next filter finds them, so it
  // must take them before the following read.
  while ((rc = getNextFromBuffer()) == 1) {
    const short next = mvNext->putRecordRC();
    if (next < 0) return next;
  }
  // The loop ends with 0 at the end and a negative value on a failed read.
  return rc < 0 ? kFailed : 0;
}

short QRXOutSortFilter::close() {
  mvState = QRX_ST_CLOSED;
  releaseBuffer();
  return mvNext != nullptr ? mvNext->close() : 0;
}

void QRXOutSortFilter::forgetRecords() {
  // Allows another pass of putRecordRC without a new open.
  forgetCollected();
  mvState = QRX_ST_OPEN;
}
