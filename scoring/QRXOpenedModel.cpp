/*
 * Builds a scoring-ready model and manages its life while threads share it. Construction reads
 * type, header and PMML from the source in that order, stopping at the first failure, and ends by
 * opening the kernel. Afterwards callers score under the re-entrant lock, and each score stamps
 * the access time. The use count and the cached flag together decide when the object deletes
 * itself, so a caller must not touch it after giving up its last hold.
 */
#include "QRXOpenedModel.h"

#include <chrono>
#include <ctime>
#include <cstring>
#include <sstream>

#include "QRXDOMDocument.h"
#include "QRXKernelFactory.h"
#include "QRXModelHeaderKey.h"
#include "QRXMsg.h"
#include "QRXScoringKernel.h"
#include "QRXScoringTrace.h"
#include "QRXString.h"
#include "QRXHeadedModelSource.h"

using namespace qrxscoring;

namespace {

int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double steadySeconds() { return static_cast<double>(steadyNanoseconds()) * 1e-9; }

int64_t wallNanoseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Whole milliseconds, as QRXTimer::getSystemTime gives the wall clock.
double inMilliseconds(int64_t nanoseconds) {
  // Both divisions round down rather than toward zero, so times before the epoch stay in order.
  // For -1 ns, millis is -1 and whole is -1, leaving 999 ms over: -1 + 0.999 gives -0.001. For
  // 1500000 ns the result is 0.001.
  const int64_t millis = (nanoseconds >= 0 ? nanoseconds : nanoseconds - 999999) / 1000000;
  const int64_t whole = (millis >= 0 ? millis : millis - 999) / 1000;
  return static_cast<double>(whole) + static_cast<double>(millis - whole * 1000) * 0.001;
}

const int64_t kWallOffsetLife = 1000000000;  // nanoseconds

std::atomic<QRXOpenedModel::TickSource> gTickSource{nullptr};
std::atomic<QRXOpenedModel::LocatorFree> gLocatorFree{nullptr};

}  // namespace

QRXOpenedModel::TickSource QRXOpenedModel::setTickSource(TickSource source) {
  return gTickSource.exchange(source);
}

double QRXOpenedModel::tick() {
  TickSource source = gTickSource.load(std::memory_order_acquire);
  return source != nullptr ? source() : steadySeconds();
}

QRXOpenedModel::LocatorFree QRXOpenedModel::setLocatorFree(LocatorFree free) {
  return gLocatorFree.exchange(free);
}

QRXOpenedModel::QRXOpenedModel(void* locator)
    : mvModelType(0),
      mvHeaderLength(0),
      mvHeader(nullptr),
      mvKey(nullptr, 0),
      mvLocator(locator),
      mvKernel(nullptr),
      mvScoringOwner(pthread_t()),
      mvScoringDepth(0),
      mvUseCount(0),
      mvCached(0),
      mvLastAccessTime(0.0),
      mvLastAccessTick(0.0),
      mvWallOffset(0),
      mvWallOffsetTick(-1) {
  touch();
}

QRXOpenedModel::QRXOpenedModel(short& status, QRX_MiningFunction function, QRXModelSource& model,
                               void* locator)
    : QRXOpenedModel(locator) {
  // The delegated constructor has finished by now, so the object counts as constructed: if this
  // call throws, the destructor still runs and frees whatever was already acquired.
  construct(status, function, model);
}

void QRXOpenedModel::construct(short& status, QRX_MiningFunction function, QRXModelSource& model) {
  mvContext.converter =
      QRXString::createConverter(QRXString::getConverterName(QRXString::getDefaultConverter()));
  mvContext.utf16BE = 1;

  int32_t type = 0;
  status = model.getType(type);
  if (status < 0) return;
  mvModelType = type;

  const int32_t headerLength = model.getHeaderLength();
  if (headerLength < 0) {
    status = QRX_SEV_ERROR;
    return;
  }
  QRXDMemData whole;
  status = model.getHeadedModelInBuffer(whole);
  if (status < 0) return;
  // The header is copied from the front of the whole model, so the buffer must be at least that
  // long: a 120-byte header in a 100-byte buffer is refused. The negative check above has to come
  // first, since the cast would turn -1 into a huge length.
  if (whole.data == nullptr || whole.length < static_cast<uint32_t>(headerLength)) {
    status = QRX_SEV_ERROR;
    return;
  }
  mvHeader = new signed char[headerLength > 0 ? headerLength : 1];
  std::memcpy(mvHeader, whole.data, headerLength);
  mvHeaderLength = headerLength;
  status = 0;
  // The key is taken from the header's own length word: it must lie within
  // the header, or the model could never be found again safely.
  mvKey = QRXModelHeaderKey(mvHeader, mvHeaderLength);
  if (!mvKey.isValid()) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_SCORING, kMsgBadModelHeader);
    return;
  }

  // The type is checked against the function before the PMML text is asked for, so an unsuitable
  // model is refused without fetching it.
  const QRX_KernelKind kind = kernelFor(function, mvModelType, status);
  if (kind == QRX_KK_NONE) return;
  mvKernel = QRXKernelFactory::create(kind);

  QRXDMemData pmml;
  status = model.getPMMLUTF16BEInBuffer(pmml);
  if (status < 0) return;
  pmml.bufferId = nullptr;
  if (qrxScoringTraceOn(QRXTRC_ALL)) {
    std::ostringstream line;
    line << kTrcKernelOpen << mvModelType << "]";
    qrxScoringTrace(QRXTRC_ALL, line);
  }
  // A large text need not outlive the kernel's parse of it.
  mvKernel->setTextDone([](void* source) { static_cast<QRXModelSource*>(source)->releasePMMLUTF16BE(); },
                        &model);
  {
    // The kernel's parse of the text may have been made already.
    const QRXParseOffer offer(model.takeParsedAhead());
    status = mvKernel->open(pmml, &mvContext);
  }
  // The callback holds a pointer to the source, which may be a local of the calling constructor
  // and end right after this. It is cleared so that the kernel does not keep a dangling pointer.
  mvKernel->setTextDone(nullptr, nullptr);
}

QRX_KernelKind QRXOpenedModel::kernelFor(QRX_MiningFunction function, int32_t type,
                                         short& status) {
  int32_t message = 0;
  const QRX_KernelKind kind = QRXKernelFactory::choose(function, type, message);
  status = kind == QRX_KK_NONE ? QRXMsg::exception(QRX_SEV_ERROR, QRX_SCORING, message) : 0;
  return kind;
}

QRXOpenedModel::~QRXOpenedModel() {
  delete[] mvHeader;
  mvHeader = nullptr;
  delete mvKernel;
  mvKernel = nullptr;
  freeLocator();
  QRXString::deleteConverter(mvContext.converter);
  mvContext.converter = nullptr;
}

void QRXOpenedModel::setModelLocator(void* locator) {
  if (mvLocator == nullptr) mvLocator = locator;
}

// Clearing the pointer keeps the destructor from freeing the locator again after
// deleteModelLocator.
void QRXOpenedModel::freeLocator() {
  if (kOracleVariant && mvLocator != nullptr) {
    LocatorFree free = gLocatorFree.load(std::memory_order_acquire);
    if (free != nullptr) free(mvLocator);
  }
  if (kOracleVariant) mvLocator = nullptr;
}

void QRXOpenedModel::deleteModelLocator() { freeLocator(); }

void QRXOpenedModel::lock() {
  // Only the owner can find itself here: the owner is cleared before the
  // mutex is released, and another thread's value never equals this one.
  const pthread_t self = pthread_self();
  if (pthread_equal(mvScoringOwner.load(std::memory_order_relaxed), self)) {
    ++mvScoringDepth;
    return;
  }
  mvScoringMutex.lock();
  mvScoringOwner.store(self, std::memory_order_relaxed);
  mvScoringDepth = 1;
}

void QRXOpenedModel::unlock() {
  if (!pthread_equal(mvScoringOwner.load(std::memory_order_relaxed), pthread_self())) return;
  if (--mvScoringDepth > 0) return;
  // The owner must be cleared while the mutex is still held. After the release, another thread
  // could already have stored its own id, and this store would wipe it; that thread would then
  // fail to recognise itself on re-entry and block on its own mutex.
  mvScoringOwner.store(pthread_t(), std::memory_order_relaxed);
  mvScoringMutex.unlock();
}

int32_t QRXOpenedModel::incrementUseCount() {
  if (qrxScoringTraceOn(QRXTRC_MOST)) {
    std::ostringstream line;
    line << kTrcIncrement << getUseCount() + 1 << "]";
    qrxScoringTrace(QRXTRC_MOST, line);
  }
  QRXMutex guard(mvUseCountResource);
  return mvUseCount.fetch_add(1, std::memory_order_acq_rel) + 1;
}

int32_t QRXOpenedModel::decrementUseCount() {
  if (qrxScoringTraceOn(QRXTRC_MOST)) {
    std::ostringstream line;
    line << kTrcDecrement << getUseCount() - 1 << "]";
    qrxScoringTrace(QRXTRC_MOST, line);
  }
  int32_t count = 0;
  bool last = false;
  {
    // The inner block drops the lock before the delete below, because the lock is a member of the
    // object being deleted. The count and the flag are read under one lock, so this method and
    // setCached cannot both miss the moment when both reach 0.
    QRXMutex guard(mvUseCountResource);
    count = mvUseCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    last = count == 0 && mvCached.load(std::memory_order_acquire) == 0;
  }
  if (last) {
    delete this;
    return 0;
  }
  // The local copy is returned because another thread may delete the model as soon as the lock is
  // released.
  return count;
}

int QRXOpenedModel::setCached(int cached) {
  bool last = false;
  {
    QRXMutex guard(mvUseCountResource);
    mvCached.store(cached, std::memory_order_release);
    last = cached == 0 && mvUseCount.load(std::memory_order_acquire) == 0;
  }
  if (last) {
    delete this;
    return 1;
  }
  return 0;
}

void QRXOpenedModel::touch() {
  if (gTickSource.load(std::memory_order_acquire) != nullptr) {
    // A host's or test's clock says nothing about the wall clock.
    mvLastAccessTime.store(QRXTimer::getSystemTime(), std::memory_order_release);
    mvLastAccessTick.store(tick(), std::memory_order_release);
    return;
  }
  // One clock read per record: the wall time follows from the steady tick.
  const int64_t now = steadyNanoseconds();
  int64_t offset = mvWallOffset.load(std::memory_order_relaxed);
  const int64_t at = mvWallOffsetTick.load(std::memory_order_relaxed);
  // The offset is renewed when none was read yet, when another thread stored a later tick than
  // ours, or after a full second. With an offset read at 4.5 s, an access at 5.4 s reuses it and
  // one at 5.5 s reads the wall clock again.
  if (at < 0 || now < at || now - at >= kWallOffsetLife) {
    offset = wallNanoseconds() - now;
    mvWallOffset.store(offset, std::memory_order_relaxed);
    mvWallOffsetTick.store(now, std::memory_order_relaxed);
  }
  mvLastAccessTime.store(inMilliseconds(now + offset), std::memory_order_release);
  mvLastAccessTick.store(static_cast<double>(now) * 1e-9, std::memory_order_release);
}

// An invalid key on either side gives 0, so two unreadable headers do not count as the same model.
int QRXOpenedModel::compareHeader(const signed char* header) const {
  const QRXModelHeaderKey other(header);
  return mvKey.isValid() && other.isValid() && mvKey == other ? 1 : 0;
}

short QRXOpenedModel::scoreRecord(QRXScoringResult* result) {
  const short status = mvKernel != nullptr ? mvKernel->score(result) : QRX_SEV_ERROR;
  // A failed score is stamped as an access too.
  touch();
  return status;
}

QRXOpenedModel::QRXOpenedModel(short& status, QRX_MiningFunction function, QRXHeadedModel* model,
                               void* locator)
    : QRXOpenedModel(locator) {
  if (model == nullptr) {
    status = QRX_SEV_ERROR;
    return;
  }
  QRXHeadedModelSource source(*model);
  construct(status, function, source);
}
