#include "QRXApply.h"

#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXLocatorAccess.h"
#include "QRXModelCache.h"
#include "QRXModelHeaderKey.h"
#include "QRXModelOpen.h"
#include "QRXMsg.h"
#include "QRXNewHandler.h"
#include "QRXOpenedModel.h"
#include "QRXSQLError.h"
#include "QRXScoringResult.h"
#include "QRXScoringTask.h"
#include "QRXScoringTrace.h"
#include "QRXUdfFrame.h"
#include "qrxdall.h"

using namespace qrxudf;

namespace {

QRXContextObject* contextOf(const sqludf_scratchpad* scratchpad) {
  QRXContextObject* context = nullptr;
  if (scratchpad != nullptr) std::memcpy(&context, scratchpad->data, sizeof context);
  return context;
}

void setContext(sqludf_scratchpad* scratchpad, QRXContextObject* context) {
  if (scratchpad != nullptr) std::memcpy(scratchpad->data, &context, sizeof context);
}

void destroyContext(sqludf_scratchpad* scratchpad) {
  delete contextOf(scratchpad);
  setContext(scratchpad, nullptr);
}

void traceAll(const char* text) {
  if (qrxScoringTraceOn(QRXTRC_ALL)) qrxScoringTrace(QRXTRC_ALL, text);
}

// How the record arrives: text for the XML feeder, or field arrays.
struct Record {
  char* text = nullptr;
  QRXArray<char*>* texts = nullptr;
  QRXArray<double>* reals = nullptr;
  bool arrays() const { return texts != nullptr || reals != nullptr; }
};

struct Call {
  const QRXApplyModel* model;
  Record record;
  const char* resultSpec;
  char* result;
  int16_t* indModel;
  int16_t* indRecord;  // null: the record has no indicator
  int16_t* indSpec1;
  int16_t* indSpec2;
  int16_t* indResult;
  char* sqlState;
  char* message;
  sqludf_scratchpad* scratchpad;
  sqludf_call_type callType;
  sqludf_dbinfo* dbinfo;
  const char* sqlName;
  QRX_MiningFunction function;
  int useCache;
};

// The model's key, and the bytes it was read from (owned when read through
// a locator; whole when `whole`).
struct Key {
  QRXModelHeaderKey key = QRXModelHeaderKey(nullptr);
  const signed char* bytes = nullptr;
  int32_t length = 0;  // bytes available
  bool whole = false;
  std::unique_ptr<char[]> owned;
};

// Reads the key; false after a reported failure. A stored model is keyed by
// its header, plain PMML by its whole text (read whole through a locator).
bool readKey(const Call& c, QRXContextObject* context, Key& key) {
  const QRXApplyModel& m = *c.model;
  if (m.value != nullptr) {
    key.bytes = reinterpret_cast<const signed char*>(m.value->data);
    key.length = static_cast<int32_t>(m.value->length);
    key.whole = true;
  } else {
    char* buffer = nullptr;
    int32_t n = 0;
    short status = QRXGetSubstrFromLocator(m.locator, c.sqlState, c.message, c.dbinfo, c.sqlName,
                                           qrxscoring::kModelKeyReadSize, &buffer, &n);
    key.owned.reset(buffer);
    if (status < 0) return false;
    if (n < qrxscoring::kModelKeyReadSize) {
      key.whole = true;
    } else {
      const int32_t word = static_cast<int16_t>(static_cast<uint16_t>(
          (static_cast<uint8_t>(buffer[12]) << 8) | static_cast<uint8_t>(buffer[13])));
      if (word >= 0 && word + 22 > n) {
        // A header longer than the first read: read it whole.
        buffer = nullptr;
        status = QRXGetSubstrFromLocator(m.locator, c.sqlState, c.message, c.dbinfo, c.sqlName,
                                         word + 22, &buffer, &n);
        key.owned.reset(buffer);
        if (status < 0) return false;
      }
      if (QRXModelHeaderKey::ofModel(reinterpret_cast<const signed char*>(buffer), n, 1)
              .isContent()) {
        // Plain PMML is known by all of it.
        buffer = nullptr;
        status = QRXGetLobFromLocator(m.locator, c.sqlState, c.message, c.dbinfo, c.sqlName,
                                      &buffer, &n);
        key.owned.reset(buffer);
        if (status < 0) return false;
        key.whole = true;
      }
    }
    key.bytes = reinterpret_cast<const signed char*>(key.owned.get());
    key.length = n;
  }
  key.key = QRXModelHeaderKey::ofModel(key.bytes, key.length, 1);
  if (!key.key.isValid()) {
    context->generateSqlQrxException(kMsgModelShorterThanKey, QRX_SEV_ERROR, nullptr, nullptr);
    return false;
  }
  return true;
}

// Reads, builds and opens the model (offering it to the cache); the
// caller's use of the opened model, or none after a reported failure.
QRXOpenedModelUse openModel(const Call& c, QRXContextObject* context, int32_t codePage,
                            const Key& key) {
  const QRXApplyModel& m = *c.model;
  std::unique_ptr<char[]> owned;
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  if (key.whole) {
    bytes = reinterpret_cast<const unsigned char*>(key.bytes);
    length = key.length;
  } else {
    char* buffer = nullptr;
    const short status =
        QRXGetLobFromLocator(m.locator, c.sqlState, c.message, c.dbinfo, c.sqlName, &buffer, &length);
    owned.reset(buffer);
    if (status < 0) return nullptr;
    bytes = reinterpret_cast<const unsigned char*>(buffer);
  }
  short status = 0;
  QRXHeadedModel stored(status, QRX_CALL_UDF, QRXString(c.sqlName), QRXString::getDefaultLocale(),
                        QRXString::fromInt(codePage), bytes, length, 0);
  if (status < 0) {
    qrxReportSQLError(stored, c.sqlState, c.message);
    return nullptr;
  }
  // The model is ours until its use is counted, then that use is.
  std::unique_ptr<QRXOpenedModel> made(qrxModelOpen(status, context, stored, c.function, nullptr));
  if (made == nullptr || status < 0) return nullptr;
  if (key.key.isContent()) made->setHeaderKey(key.key);
  made->incrementUseCount();
  QRXOpenedModelUse opened(made.release());
  if (c.useCache) {
    QRXString name;
    int notAvailable = 0;
    if (stored.getName(name, notAvailable) < 0) name = QRXString();
    const int32_t id = QRXModelCache::getModelCache()->addCacheElement(
        opened.get(), name, QRXString(), qrxAuthorFromDBINFO(c.dbinfo), 0, stored.getPMMLLength());
    if (qrxScoringTraceOn(QRXTRC_ALL)) {
      std::ostringstream line;
      line << kTrcNewCacheId << id;
      qrxScoringTrace(QRXTRC_ALL, line);
    }
  }
  return opened;
}

// The statement's task for the call's model, found or made (the model
// opened or reserved in the cache); null with `status` negative after a
// reported failure.
__attribute__((noinline)) QRXScoringTask* taskFor(const Call& c, QRXContextObject* context,
                                                  int32_t codePage, short& status) {
  const QRXApplyModel& m = *c.model;
  const bool byAlias = m.alias != nullptr;
  status = QRX_SEV_ERROR;
  Key key;
  if (!byAlias && !readKey(c, context, key)) return nullptr;
  QRXScoringTask* task =
      byAlias ? context->getScoringTask(m.alias) : context->getScoringTask(key.key);
  if (task != nullptr) {
    status = 0;
    return task;
  }
  const QRXString alias(byAlias ? m.alias : "");
  // The use of the model is held until the task takes it, and the task
  // until the context does.
  QRXOpenedModelUse opened;
  if (c.useCache) {
    opened.reset(byAlias ? qrxModelReserve(status, context, alias, c.function)
                         : qrxModelReserve(status, context, key.key, c.function));
    if (status < 0) return nullptr;
    status = QRX_SEV_ERROR;
  }
  if (opened == nullptr) {
    // An alias names only what the cache holds; no message.
    if (byAlias) return nullptr;
    opened = openModel(c, context, codePage, key);
    if (opened == nullptr) return nullptr;
  }
  const bool withSpec = *c.indSpec1 >= 0 && *c.indSpec2 >= 0 && c.resultSpec != nullptr;
  const char* spec = withSpec ? c.resultSpec : nullptr;
  status = 0;
  std::unique_ptr<QRXScoringTask> made(
      c.record.arrays() ? static_cast<QRXScoringTask*>(new QRXArgScoringTask(status, std::move(opened), spec))
                        : new QRXXMLScoringTask(status, std::move(opened), spec));
  status = context->generateKernelMessage(status, 0);
  if (status < 0) return nullptr;
  task = made.get();
  if (byAlias)
    context->addScoringTask(alias, made.release());
  else
    context->addScoringTask(key.key, made.release());
  return task;
}

// A text within the bound is copied whole; a longer one is cut where a
// character begins.
inline void writeResult(const Call& c, const char* text, size_t n) {
  if (c.result == nullptr) return;
  if (n <= kQRXResultTextLen) {
    if (n > 0) std::memcpy(c.result, text, n);
    c.result[n] = '\0';
  } else {
    qrxCopyCut(c.result, text, static_cast<int32_t>(kQRXResultTextLen), 1);
  }
}
inline void writeResult(const Call& c, const char* text) {
  writeResult(c, text, text != nullptr ? std::strlen(text) : 0);
}

// The scoring lock of a model for the rest of a scope, also when the scope
// ends in an exception.
class ScoringLock {
 public:
  explicit ScoringLock(QRXOpenedModel* model) : mvModel(model) { mvModel->lock(); }
  ~ScoringLock() { mvModel->unlock(); }
  ScoringLock(const ScoringLock&) = delete;
  ScoringLock& operator=(const ScoringLock&) = delete;

 private:
  QRXOpenedModel* mvModel;
};

// A record as text. Every call site of a statement has a task of its own,
// but the sites that name one model share its opened model: the record it
// scored last, when it raised nothing, is handed back to the next site
// that brings the same text, instead of being scored again. Sites that open
// the model each for itself (no cache) share the thread's record for its
// key instead. A task's first record is always scored: only then does its
// feeder report the record's columns.
short scoreText(const Call& c, QRXContextObject* context, int32_t codePage,
                QRXScoringTask* task) {
  QRXOpenedModel* model = task->getOpenedModel();
  const char* record = c.record.text != nullptr ? c.record.text : "";
  const size_t length = std::strlen(record);
  const QRXString& spec = task->getResult()->getSpecification();
  ScoringLock held(model);
  QRXLastRecord* shared =
      model->isCached() ? nullptr : qrxThreadLastRecord(model->getHeaderKey(), c.function);
  QRXLastRecord& last = shared != nullptr ? *shared : model->lastRecord();
  size_t keptLength = 0;
  const char* kept =
      task->hasReadRecord()
          ? last.find(spec.c_str(), spec.length(), codePage, record, length, &keptLength)
          : nullptr;
  if (kept != nullptr) {
    traceAll(qrxscoring::kTrcSameRecord);
    const short status = context->generateKernelMessage(0, 1);
    if (status >= 0) writeResult(c, kept, keptLength);
    return status;
  }
  last.begin(spec.c_str(), spec.length(), codePage, record, length);
  const uint64_t messages = QRXMsg::changeCount();
  char* text = nullptr;
  short scored = QRX_SEV_ERROR;
  const short status = qrxModelFetch(context, task->castXML(), c.record.text, &text, &scored);
  // Clean in itself, not only because the statement reported its warning
  // already: another call site may not have.
  if (scored == 0 && status == 0 && QRXMsg::changeCount() == messages) last.keep(text);
  if (status >= 0) writeResult(c, text);
  return status;
}

// Steps after the context exists; the status of the call (negative: failed,
// the report made).
__attribute__((always_inline)) inline short score(const Call& c, QRXContextObject* context,
                                                  int32_t codePage) {
  const QRXApplyModel& m = *c.model;
  // Row after row of one model by value: its header is the last key met, so
  // the task is found by comparing the header in place, with no key read.
  QRXScoringTask* task =
      m.value != nullptr
          ? context->getLastScoringTask(reinterpret_cast<const signed char*>(m.value->data),
                                        static_cast<int32_t>(m.value->length))
          : nullptr;
  if (task == nullptr) {
    short found = 0;
    task = taskFor(c, context, codePage, found);
    if (task == nullptr) return found;
  }

  if (!c.record.arrays()) return scoreText(c, context, codePage, task);
  char* text = nullptr;
  short status;
  {
    status = static_cast<QRXArgScoringTask*>(task)->scoring_fetch(c.record.texts, c.record.reals,
                                                                  &text);
    if (status == QRX_SEV_WARNING && qrxScoringTraceOn(QRXTRC_MOST))
      qrxScoringTrace(QRXTRC_MOST, text != nullptr ? text : "");
    else if (status == 0)
      traceAll(text != nullptr ? text : "");
    if (status < 0) context->generateKernelMessage(status, 0);
  }
  if (status >= 0) writeResult(c, text);
  return status;
}

// The statement's final call.
__attribute__((noinline, cold)) void finish(const Call& c) {
  traceAll(kTrcFinalCall);
  destroyContext(c.scratchpad);
  *c.indResult = -1;
}

// The statement's context, made at its first row (or after a failure
// destroyed it), with the status of its set-up.
__attribute__((noinline)) QRXContextObject* newContext(const Call& c, int32_t codePage,
                                                       short& status) {
  QRXContextObject* context = new QRXContextObject(c.sqlState, c.message);
  setContext(c.scratchpad, context);
  status = context->initErrorAndTrace(c.sqlName, codePage, nullptr);
  return context;
}

// Inline, with score: a row of a known model runs in one frame; the first
// row's set-up and the failures lie apart.
__attribute__((always_inline)) inline void run(const Call& c) {
  const int32_t codePage = qrxCCSIDFromDBINFO(c.dbinfo);
  *c.indResult = 0;

  // The final call releases the statement's models whatever its arguments.
  if (c.callType == SQLUDF_FINAL_CALL) {
    finish(c);
    return;
  }
  const bool nullRecord = c.indRecord != nullptr && *c.indRecord < 0;
  const bool emptyAlias = c.model->alias != nullptr && c.model->alias[0] == '\0';
  if (*c.indModel < 0 || nullRecord || emptyAlias) {
    *c.indResult = -1;
    return;
  }
  if (c.callType != SQLUDF_FIRST_CALL && c.callType != SQLUDF_NORMAL_CALL) {
    *c.indResult = -1;
    return;
  }

  QRXContextObject* context = contextOf(c.scratchpad);
  short status = 0;
  if (context == nullptr) {
    context = newContext(c, codePage, status);
  } else {
    context->setSQLStateMsg(c.sqlState, c.message);
  }
  if (status >= 0) status = score(c, context, codePage);
  if (status >= 0) return;

  *c.indResult = -1;
  // A context of a statement that names its model by alias stays; only
  // field arrays destroy it on every failure.
  if (c.model->alias == nullptr || c.record.arrays()) destroyContext(c.scratchpad);
}

// Inline: a row runs in the frame of the generic routine.
__attribute__((always_inline)) inline void guarded(const Call& c) {
  QRXNewHandler handler;
  try {
    run(c);
    return;
  } catch (const std::bad_alloc&) {
    qrxUdfReport(QRX_SEV_ERROR, kMsgOutOfMemory, c.sqlState, c.message,
                 qrxCCSIDFromDBINFO(c.dbinfo), c.sqlName);
  } catch (...) {
    qrxUdfReport(QRX_SEV_ERROR, kMsgUnexpected, c.sqlState, c.message,
                 qrxCCSIDFromDBINFO(c.dbinfo), c.sqlName, c.sqlName);
  }
  *c.indResult = -1;
  try {
    destroyContext(c.scratchpad);
  } catch (...) {
    setContext(c.scratchpad, nullptr);
  }
}

}  // namespace

void* qrxApplyContextOf(const sqludf_scratchpad* scratchpad) { return contextOf(scratchpad); }

void qrxModelGenericApply(const QRXApplyModel& model, char* record, const char* resultSpec,
                          char* result, int16_t* indModel, int16_t* indRecord, int16_t* indSpec1,
                          int16_t* indSpec2, int16_t* indResult, char* sqlState, char* message,
                          sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                          sqludf_dbinfo* dbinfo, const char* sqlName, QRX_MiningFunction function,
                          int useCache) {
  Call c{&model,    Record(),   resultSpec, result, indModel,   indRecord,
         indSpec1,  indSpec2,   indResult,  sqlState, message,  scratchpad,
         callType != nullptr ? *callType : SQLUDF_NORMAL_CALL, dbinfo, sqlName, function,
         useCache};
  c.record.text = record;
  guarded(c);
}

void qrxArgModelGenericApplyLob(sqludf_lob* model, QRXArray<char*>* texts, QRXArray<double>* reals,
                                const char* resultSpec, char* result, int16_t* indModel,
                                int16_t* indSpec1, int16_t* indSpec2, int16_t* indResult,
                                char* sqlState, char* message, sqludf_scratchpad* scratchpad,
                                sqludf_call_type* callType, sqludf_dbinfo* dbinfo,
                                const char* sqlName, QRX_MiningFunction function, int useCache) {
  QRXApplyModel m;
  const bool present = model != nullptr && indModel != nullptr && *indModel >= 0;
  QRXLobView view{present ? model->data : nullptr, present ? model->length : 0, false};
  m.value = &view;
  Call c{&m,       Record(),  resultSpec, result,  indModel,   nullptr,
         indSpec1, indSpec2,  indResult,  sqlState, message,   scratchpad,
         callType != nullptr ? *callType : SQLUDF_NORMAL_CALL, dbinfo, sqlName, function,
         useCache};
  c.record.texts = texts;
  c.record.reals = reals;
  // No arrays at all: an empty one still selects the array road.
  QRXArray<double> none(0.0, 0);
  if (texts == nullptr && reals == nullptr) c.record.reals = &none;
  guarded(c);
}
