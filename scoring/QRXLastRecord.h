// QRXLastRecord: the record text an opened model scored last, and its
// result text, so that a statement whose calls read one row's result
// several times (one apply call per getter, as both hosts flatten the
// natural query form) scores the row once.
//
// A record is kept only when its scoring raised nothing: what a later call
// hands back is then exactly what scoring it again would give, result,
// warnings and SQL state alike. It is recognised by a byte compare of the
// record text, the task's result specification and the caller's code page.
//
// Ownership: the opened model owns it; the texts are its own copies, whose
// room stays from record to record.
//
// Thread safety: guarded by the opened model's scoring lock.
//
// A model that is not in the cache is opened anew by each call site that
// names it, so those sites share no opened model: what they share is the
// calling thread's record for the model's key (qrxThreadLastRecord).
#ifndef QRX_LAST_RECORD_H
#define QRX_LAST_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "QRXModelHeaderKey.h"
#include "qrxexport.h"

class QRX_EXPORT QRXLastRecord {
 public:
  QRXLastRecord() = default;
  QRXLastRecord(const QRXLastRecord&) = delete;
  QRXLastRecord& operator=(const QRXLastRecord&) = delete;

  // The kept result text (and its length) when the record, specification
  // and code page are those of the kept record; null otherwise.
  const char* find(const char* spec, size_t specLength, int32_t codePage, const char* record,
                   size_t recordLength, size_t* resultLength) const;
  // Copies the record about to be scored (the feeder may read it in place)
  // and forgets the result kept before.
  void begin(const char* spec, size_t specLength, int32_t codePage, const char* record,
             size_t recordLength);
  // The result of the record given to begin, which scored without raising
  // anything.
  void keep(const char* result);
  void forget() { mvKept = false; }

 private:
  bool mvBegun = false;
  bool mvKept = false;
  int32_t mvCodePage = 0;
  std::string mvSpec;
  std::string mvRecord;
  std::string mvResult;
};

// The calling thread's record for models of a stored-model header key (as
// the cache and the tasks know a model again) opened for a mining function;
// null for a content key (plain PMML, known by all its bytes) or without
// room. Valid on this thread until its next call: a few keys are kept.
QRX_EXPORT QRXLastRecord* qrxThreadLastRecord(const QRXModelHeaderKey& key, int32_t function);

#endif
