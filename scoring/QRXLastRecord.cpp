/*
 * Remembers the last record scored and its result text, so that an identical call is answered
 * without scoring. The order is find, then on a miss begin, scoring, and keep; if keep is not
 * called, the next find misses. qrxThreadLastRecord supplies such records per thread, in four
 * slots told apart by model key and mining function.
 */
#include "QRXLastRecord.h"

#include <cstring>
#include <new>

#include "QRXThreadLocal.h"

namespace {

bool same(const std::string& kept, const char* bytes, size_t n) {
  return kept.size() == n && (n == 0 || std::memcmp(kept.data(), bytes, n) == 0);
}

// The records of the last few keys met on a thread, replaced in turn.
struct ThreadRecords {
  static constexpr size_t kKeys = 4;
  struct Slot {
    QRXModelHeaderKey key = QRXModelHeaderKey(nullptr);
    int32_t function = 0;
    bool used = false;
    QRXLastRecord record;
  };
  Slot slots[kKeys];
  size_t next = 0;
};

}  // namespace

const char* QRXLastRecord::find(const char* spec, size_t specLength, int32_t codePage,
                                const char* record, size_t recordLength,
                                size_t* resultLength) const {
  if (!mvKept || codePage != mvCodePage) return nullptr;
  // All three inputs must match byte for byte; same compares lengths first, so texts of different
  // length cost no byte compare.
  if (!same(mvRecord, record, recordLength) || !same(mvSpec, spec, specLength)) return nullptr;
  *resultLength = mvResult.size();
  return mvResult.c_str();
}

void QRXLastRecord::begin(const char* spec, size_t specLength, int32_t codePage,
                          const char* record, size_t recordLength) {
  mvKept = false;
  mvBegun = false;
  // Only a shortcut: without room for the copies the record is scored as
  // ever.
  try {
    mvSpec.assign(spec, specLength);
    mvRecord.assign(record, recordLength);
  } catch (const std::bad_alloc&) {
    return;
  }
  mvCodePage = codePage;
  mvBegun = true;
}

void QRXLastRecord::keep(const char* result) {
  // One begin allows one keep: the flag is cleared before the copy, so a failed copy leaves
  // nothing kept.
  if (!mvBegun || result == nullptr) return;
  mvBegun = false;
  try {
    mvResult.assign(result);
  } catch (const std::bad_alloc&) {
    return;
  }
  mvKept = true;
}

QRXLastRecord* qrxThreadLastRecord(const QRXModelHeaderKey& key, int32_t function) {
  if (!key.isValid() || key.isContent()) return nullptr;
  ThreadRecords* mine;
  try {
    mine = &QRXThreadLocal<ThreadRecords>::get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ThreadRecords& records = *mine;
  // Equal keys are equal bytes; a compare for equality needs no order.
  const auto sameKey = [&key](const QRXModelHeaderKey& k) {
    return k.getLength() == key.getLength() &&
           std::memcmp(k.getData(), key.getData(), static_cast<size_t>(key.getLength())) == 0;
  };
  for (ThreadRecords::Slot& s : records.slots)
    if (s.used && s.function == function && sameKey(s.key)) return &s.record;
  ThreadRecords::Slot& s = records.slots[records.next];
  // The slot is unusable until its new key is in place. If copying the key fails, the old key
  // cannot match the emptied record, and next still points here.
  s.used = false;
  s.record.forget();
  try {
    s.key = key;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  s.function = function;
  s.used = true;
  // Slots are refilled in turn, whatever their use: after slot 3 comes slot 0, so a fifth key
  // replaces the first.
  records.next = (records.next + 1) % ThreadRecords::kKeys;
  return &s.record;
}
