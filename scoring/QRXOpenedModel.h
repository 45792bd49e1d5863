// QRXOpenedModel: a stored model made ready for scoring.
//
// It keeps the model type and a copy of the stored-model header (by which
// the model is recognised again), owns the one kernel chosen by the model
// type and opened on the model's PMML, and carries what sharing needs: a
// scoring lock, a use count, a cached flag and the time of the last access.
//
// Ownership: an opened model is owned jointly by its users (the use count:
// reservations and scoring tasks) and by the cache (the cached flag). It
// deletes itself when the operation that brings both to 0 returns
// (decrementUseCount, setCached); its creator deletes it while it is in
// neither state, e.g. when construction failed.
//
// Thread safety: the use-count lock guards the use count and the cached
// flag; the cache mutex may be held while it is taken, never the reverse.
// The scoring lock serialises score calls (lock/unlock around one record);
// take it with no other lock held. Type, header and kernel never change
// after construction.
#ifndef QRX_OPENED_MODEL_H
#define QRX_OPENED_MODEL_H

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "QRXDMemData.h"
#include "QRXKernelFactory.h"
#include "QRXLangContext.h"
#include "QRXLastRecord.h"
#include "QRXModelHeaderKey.h"
#include "QRXMutex.h"
#include "QRXScoringTypes.h"
#include "qrxexport.h"

class QRXParsedAhead;

class QRXHeadedModel;
class QRXScoringKernel;
class QRXScoringResult;

// What construction reads of a stored model, in the order it reads it. Each
// answer follows the stored model's own rules: a negative status (or
// length) is a failure the stored model has reported. The buffers stay the
// stored model's and valid while it lives (the UTF-16BE text until
// releasePMMLUTF16BE).
class QRX_EXPORT QRXModelSource {
 public:
  virtual ~QRXModelSource() {}
  virtual short getType(int32_t& type) = 0;
  virtual int32_t getHeaderLength() = 0;
  virtual short getHeadedModelInBuffer(QRXDMemData& data) = 0;
  virtual short getPMMLUTF16BEInBuffer(QRXDMemData& data) = 0;
  // For traces and checks; a source that cannot tell leaves the values.
  virtual short getPMMLInBuffer(QRXDMemData&) { return QRX_SEV_ERROR; }
  virtual short getPMMLVersion(double&) { return 0; }
  // The UTF-16BE text is read no more: a source that can make it again may
  // free it (an earlier buffer of it is void then).
  virtual void releasePMMLUTF16BE() {}
  // A document parse of the UTF-16BE text made ahead, handed over once
  // (see QRXParseOffer); null without one.
  virtual std::shared_ptr<QRXParsedAhead> takeParsedAhead() { return nullptr; }
};

class QRX_EXPORT QRXOpenedModel {
 public:
  // Builds the model and opens its kernel; status receives the result. The
  // object is destructible whatever the status; on a negative status the
  // caller deletes it.
  QRXOpenedModel(short& status, QRX_MiningFunction function, QRXHeadedModel* model, void* locator);
  QRXOpenedModel(short& status, QRX_MiningFunction function, QRXModelSource& model, void* locator);
  ~QRXOpenedModel();
  QRXOpenedModel(const QRXOpenedModel&) = delete;
  QRXOpenedModel& operator=(const QRXOpenedModel&) = delete;

  int32_t getModelType() const { return mvModelType; }
  // The kernel kind that scores a model of type under function; QRX_KK_NONE
  // after raising the refusal (8901 to 8903, or 6021 when no kernel scores
  // the type) with its negative status in status. Every model a caller
  // scores passes here, opened now or found in the cache.
  static QRX_KernelKind kernelFor(QRX_MiningFunction function, int32_t type, short& status);
  const signed char* getModelHeader() const { return mvHeader; }
  int32_t getHeaderLength() const { return mvHeaderLength; }
  QRXScoringKernel* getKernelPtr() const { return mvKernel; }

  void* getLocator() const { return mvLocator; }
  // Keeps the first locator given.
  void setModelLocator(void* locator);
  // Oracle variant: frees the held locator; TARNEX variant: nothing.
  void deleteModelLocator();

  // The scoring lock, re-entrant for its owner.
  void lock();
  void unlock();

  // The new count.
  int32_t incrementUseCount();
  // The new count, or 0 when the model deleted itself.
  int32_t decrementUseCount();
  int32_t getUseCount() const { return mvUseCount.load(std::memory_order_acquire); }
  // 1 when the model deleted itself, else 0.
  int setCached(int cached);
  int isCached() const { return mvCached.load(std::memory_order_acquire); }

  // Wall-clock seconds of the last access (construction or scoring).
  double getLastAccessTime() const { return mvLastAccessTime.load(std::memory_order_acquire); }
  // The same moment on the monotonic clock: the cache evicts by it, so that
  // a clock step never reorders models.
  double getLastAccessTick() const { return mvLastAccessTick.load(std::memory_order_acquire); }
  // Stamps now as the last access.
  void touch();

  // 1 when the given header has the key of the model's header.
  int compareHeader(const signed char* header) const;
  // The key the model is found again by: its header's (invalid until
  // construction read it), or the one the model's opener set.
  const QRXModelHeaderKey& getHeaderKey() const { return mvKey; }
  // For a model opened from plain PMML: the content key of that text, so
  // that the same text finds it and another text with the same beginning
  // does not. Requires: the model is not shared yet (neither cached nor
  // used by a second task).
  void setHeaderKey(const QRXModelHeaderKey& key) { mvKey = key; }

  // The kernel's score, then the access stamp; takes no lock.
  short scoreRecord(QRXScoringResult* result);
  // The record text scored last and its result. Requires: the scoring lock.
  QRXLastRecord& lastRecord() { return mvLastRecord; }

  // The monotonic clock in seconds; replaceable (null restores the steady
  // clock) so that hosts and tests can order accesses.
  typedef double (*TickSource)();
  static TickSource setTickSource(TickSource source);
  static double tick();

  // Oracle variant: frees a LOB locator descriptor (set by the Oracle layer).
  typedef void (*LocatorFree)(void* locator);
  static LocatorFree setLocatorFree(LocatorFree free);

 private:
  // Type 0, no header, no kernel, unused and uncached, accessed now.
  explicit QRXOpenedModel(void* locator);
  void construct(short& status, QRX_MiningFunction function, QRXModelSource& model);
  void freeLocator();

  int32_t mvModelType;
  int32_t mvHeaderLength;
  signed char* mvHeader;
  QRXModelHeaderKey mvKey;
  void* mvLocator;
  QRXScoringKernel* mvKernel;
  QRXLangContext mvContext;
  QRXLastRecord mvLastRecord;
  // The scoring lock: taken once per record, so a plain mutex with its
  // owner beside it (for re-entry and for an unlock by a thread that does
  // not hold it) rather than a recursive one behind a lazily made handle.
  std::mutex mvScoringMutex;
  std::atomic<pthread_t> mvScoringOwner;  // 0 while nobody holds the lock
  int32_t mvScoringDepth;                 // owner only
  QRXMutexResource mvUseCountResource;
  std::atomic<int32_t> mvUseCount;
  std::atomic<int> mvCached;
  std::atomic<double> mvLastAccessTime;
  std::atomic<double> mvLastAccessTick;
  // Wall clock minus steady clock, and the steady time it was read at (-1:
  // not yet), in nanoseconds: a record's access is stamped with one clock
  // read and integer arithmetic, the offset renewed each second so that a
  // step of the wall clock is followed.
  std::atomic<int64_t> mvWallOffset;
  std::atomic<int64_t> mvWallOffsetTick;
};

// One use of an opened model (a reservation or a task's), released when it
// goes: a caller holds it so until it hands it over.
struct QRXOpenedModelRelease {
  void operator()(QRXOpenedModel* model) const { model->decrementUseCount(); }
};
using QRXOpenedModelUse = std::unique_ptr<QRXOpenedModel, QRXOpenedModelRelease>;

#endif
