// The apply procedures: one record scored against one model per call. The
// statement's tasks live in the session's context object and are found by
// the model's locator first, then by its stored-model header; opened models
// are shared through the process's model cache.
#include <cstring>
#include <memory>
#include <sstream>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelCache.h"
#include "QRXModelHeaderKey.h"
#include "QRXModelOpen.h"
#include "QRXNewHandler.h"
#include "QRXOpenedModel.h"
#include "QRXOracleProcedures.h"
#include "QRXSQLError.h"
#include "QRXScoringTask.h"
#include "QRXScoringTrace.h"

using namespace qrxoracle;

namespace {

constexpr int32_t kMsgModelShorterThanKey = 8912;

// Read failures are traced from the basic level on.
void traceRead(const std::string& line) {
  // The level is asked first so that nothing is passed on while tracing is off.
  if (qrxScoringTraceOn(QRXTRC_BASIC)) qrxScoringTrace(QRXTRC_BASIC, line.c_str());
}

void traceProgress(const char* line) {
  if (qrxScoringTraceOn(QRXTRC_ALL)) qrxScoringTrace(QRXTRC_ALL, line);
}

// The copies of call locators that cached models keep are descriptors of
// the session; the cache frees them through this.
void freeLocatorCopy(void* locator) {
  // Null is allowed because copyLocator may have made no copy.
  if (locator != nullptr) OCIDescriptorFree(locator, OCI_DTYPE_LOB);
}

// A descriptor holding the call's model locator, or null when it cannot be
// made (the model is then kept without one).
OCILobLocator* copyLocator(ocictx& h, OCILobLocator* model) {
  // The descriptor belongs to the caller, which hands it to an opened model. A null result is no
  // error: such a model is just not found by its locator and has to be recognised by its header.
  OCILobLocator* copy = nullptr;
  if (OCIDescriptorAlloc(h.envhp, reinterpret_cast<void**>(&copy), OCI_DTYPE_LOB, 0, nullptr) !=
      OCI_SUCCESS)
    return nullptr;
  // The descriptor already exists at this point, so it has to be freed when the assignment fails.
  if (OCILobLocatorAssign(h.svchp, h.errhp, model, &copy) != OCI_SUCCESS) {
    OCIDescriptorFree(copy, OCI_DTYPE_LOB);
    return nullptr;
  }
  return copy;
}

// The arguments of one call, bundled for the helpers. The struct owns nothing; its pointers are
// valid only while the call runs.
struct Apply {
  OCIExtProcContext* context;
  OCILobLocator* model;
  // Decides the form of the record: when it is null, recordText and recordLength are used,
  // otherwise they are ignored.
  OCILobLocator* recordLocator;
  const char* recordText;
  int recordLength;
  const char* sqlName;
  QRX_MiningFunction function;
};

// Reads `amount` bytes (0: all) of the model into bytes; false after the
// failure was traced and raised.
bool readModel(const Apply& a, ocictx& h, std::unique_ptr<char[]>& bytes, long& amount,
               const char* what) {
  char* buffer = nullptr;
  const int status = qrxGetLob(&h, a.model, &buffer, &amount, 1);
  // The buffer is taken over before the status is looked at, so it is freed on failure too. It
  // also releases the bytes of an earlier read, so pointers into them must not be used afterwards.
  // amount now holds the number of bytes read.
  bytes.reset(buffer);
  if (status == 0) return true;
  std::ostringstream line;
  // The text passed as what ends in an open "(LOB, length = ", which is completed here.
  line << what << amount << ")";
  traceRead(line.str());
  isError(a.context, &h, status, a.sqlName);
  return false;
}

// The task that scores this model in this statement; null after a raised
// error. model keeps the bytes read until the call ends.
QRXScoringTask* findOrCreateTask(const Apply& a, ocictx& h, QRXContextObject* object,
                                 std::unique_ptr<char[]>& model) {
  // The cheapest way comes first: a known locator gives the task without reading the model. After
  // that come the session's tasks by header, the process's cache, and only then opening the model.
  QRXScoringTask* task = getScoringTaskByLocator(object, a.model, &h);
  if (task != nullptr) return task;

  // The header: the first 160 bytes, or the length its word announces.
  long amount = qrxscoring::kModelKeyReadSize;
  if (!readModel(a, h, model, amount, "Could not read model header (LOB, length = ")) return nullptr;
  // Fewer bytes than asked for means that the model ends there and is already complete. With
  // exactly the requested size this is not known, so it counts as incomplete.
  bool whole = amount < qrxscoring::kModelKeyReadSize;
  if (!whole) {
    const int32_t announced = QRXModelHeaderKey::keyLength(
        reinterpret_cast<const signed char*>(model.get()), static_cast<int32_t>(amount));
    // The word is read as a signed 16-bit number, high byte first. Both bytes exist, since this
    // branch has the full first read. The bytes 1 and 0 give 256, and 278 bytes are read; from
    // 0x8000 on the word is negative and no second read is made.
    const int32_t word = static_cast<int16_t>(static_cast<uint16_t>(
        (static_cast<uint8_t>(model[12]) << 8) | static_cast<uint8_t>(model[13])));
    if (announced < 0 && word >= 0) {
      amount = word + 22;
      if (!readModel(a, h, model, amount, "Could not read model header (LOB, length = "))
        return nullptr;
    }
  }
  // The key owns its bytes: the buffer is replaced when the model is read whole.
  QRXModelHeaderKey key = QRXModelHeaderKey::ofModel(
      reinterpret_cast<const signed char*>(model.get()), static_cast<int32_t>(amount), 0);
  if (key.isContent() && !whole) {
    // Plain PMML is known by all of it.
    amount = 0;
    if (!readModel(a, h, model, amount, "Could not read full model (LOB, length = ")) return nullptr;
    // Records that the complete model is in the buffer, so that opening it below does not read it
    // again. The key is then built anew, because the first one covered only the beginning.
    whole = true;
    key = QRXModelHeaderKey::ofModel(reinterpret_cast<const signed char*>(model.get()),
                                     static_cast<int32_t>(amount), 0);
  }
  if (!key.isValid()) {
    // Shorter than a header, or shorter than the header it announces.
    object->generateSqlQrxException(kMsgModelShorterThanKey, QRX_SEV_ERROR, nullptr, nullptr);
    raiseSQLException(a.context, object);
    return nullptr;
  }

  // Reached when the same model arrives through a locator not seen before. The key finds its task
  // without opening the model again.
  task = object->getScoringTask(key);
  if (task != nullptr) {
    // A model without a locator gets a copy of this one, so the next call with it is answered by
    // the first lookup. A locator that is already there is kept.
    QRXOpenedModel* opened = task->getOpenedModel();
    if (opened != nullptr && opened->getLocator() == nullptr)
      opened->setModelLocator(copyLocator(h, a.model));
    return task;
  }

  QRXModelCache* cache = QRXModelCache::getModelCache();
  short reserved = 0;
  // There are three outcomes: a negative code is an error, a model means that the cache has it and
  // only a task is missing, and null without an error means that it has to be opened here.
  QRXOpenedModel* opened = qrxModelReserve(reserved, object, key, a.function);
  if (reserved < 0) {
    raiseSQLException(a.context, object);
    return nullptr;
  }
  if (opened == nullptr) {
    // The header is enough to search by, but opening needs the complete model.
    if (!whole) {
      amount = 0;
      if (!readModel(a, h, model, amount, "Could not read full model (LOB, length = "))
        return nullptr;
    }
    short status = 0;
    QRXHeadedModel stored(status, qrxscoring::kCallType, QRXString(a.sqlName), object->getLocale(),
                          QRXString::fromInt(object->getCodepage()),
                          reinterpret_cast<const unsigned char*>(model.get()),
                          static_cast<int32_t>(amount), 0);
    if (status < 0) {
      qrxReportSQLError(stored, object->getSqlState(), object->getMessageText());
      raiseSQLException(a.context, object);
      return nullptr;
    }
    OCILobLocator* copy = copyLocator(h, a.model);
    traceProgress("Calling qrxModelOpen ...");
    opened = qrxModelOpen(status, object, stored, a.function, copy);
    // copy went to qrxModelOpen, so it may be freed here only when no model was made to take it;
    // freeing it in the other cases would free it twice.
    if (opened == nullptr || status < 0) {
      // A model that was made and failed freed the copy with itself.
      if (opened == nullptr && status >= 0) freeLocatorCopy(copy);
      raiseSQLException(a.context, object);
      return nullptr;
    }
    traceProgress("... model successfully opened");
    if (key.isContent()) opened->setHeaderKey(key);
    // Counted before the model enters the shared cache, so that it does not appear there as unused
    // while this call works with it.
    opened->incrementUseCount();
    QRXString name;
    int notAvailable = 0;
    // A model whose name cannot be read is still cached, under an empty name.
    if (stored.getName(name, notAvailable) < 0) name = QRXString();
    const int32_t id = cache->addCacheElement(opened, name, QRXString(), QRXString("Unknown"), 0,
                                              stored.getPMMLLength());
    if (qrxScoringTraceOn(QRXTRC_ALL)) {
      std::ostringstream line;
      line << "New Cache Id: " << id;
      qrxScoringTrace(QRXTRC_ALL, line);
    }
  }

  short status = 0;
  // Held by the smart pointer until the status has been checked, so a task that failed is deleted
  // on return.
  std::unique_ptr<QRXXMLScoringTask> made(new QRXXMLScoringTask(status, opened, nullptr));
  status = object->generateKernelMessage(status, 0);
  if (status < 0) {
    raiseSQLException(a.context, object);
    return nullptr;
  }
  task = made.release();
  // From here on the session's object finds the task by its key, and by its locator if the opened
  // model has one, since that lookup goes through the same map.
  object->addScoringTask(key, task);
  traceProgress("... task successfully created");
  return task;
}

char* applyAnyModel(const Apply& a, short* indResult, int* lengthResult) {
  ocictx h;
  if (isError(a.context, &h, getOCIHandles(a.context, &h), a.sqlName)) return nullptr;
  QRXContextObject* object = nullptr;
  const int first = checkFirstCall(a.context, &h, &object);
  if (first < 0 || object == nullptr) return nullptr;
  // The code page and the locale are set up once per context object. This has to come before the
  // model is looked up, because opening one takes both from the object.
  if (first == 1) {
    int codePage = 437;
    QRXLocale* locale = nullptr;
    if (isError(a.context, &h, getOracleCodepage(&h, &codePage), a.sqlName)) return nullptr;
    object->setCodepage(codePage);
    if (isError(a.context, &h, setOracleLocaleAsDefault(&h, &locale), a.sqlName)) return nullptr;
    if (locale != nullptr) object->setLocale(*locale);
    if (object->initErrorAndTrace(a.sqlName, codePage, locale) < 0) {
      raiseSQLException(a.context, object);
      return nullptr;
    }
  }

  std::unique_ptr<char[]> record;
  if (a.recordLocator == nullptr) {
    // The text comes with a length, while qrxModelFetch is given only a pointer, so a copy with a
    // closing zero is made. A length of 0 or less gives an empty record.
    const size_t n = a.recordLength > 0 ? static_cast<size_t>(a.recordLength) : 0;
    record.reset(new char[n + 1]);
    if (n > 0) std::memcpy(record.get(), a.recordText, n);
    record[n] = '\0';
  } else {
    char* buffer = nullptr;
    long amount = 0;
    const int status = qrxGetLob(&h, a.recordLocator, &buffer, &amount, 2);
    record.reset(buffer);
    if (status != 0) {
      traceRead("Could not read application data (LOB)");
      isError(a.context, &h, status, a.sqlName);
      return nullptr;
    }
  }

  std::unique_ptr<char[]> model;
  QRXScoringTask* task = findOrCreateTask(a, h, object, model);
  if (task == nullptr) return nullptr;

  char* text = nullptr;
  if (qrxModelFetch(object, task->castXML(), record.get(), &text) < 0) {
    raiseSQLException(a.context, object);
    return nullptr;
  }
  // No text and empty text are treated alike: the result has length 0 and its indicator becomes
  // -1, which is NULL in SQL.
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  // This memory belongs to the external procedure call and is released by Oracle when it ends, so
  // the result must not be freed here.
  char* out = static_cast<char*>(ociepacm(a.context, length + 1));
  if (out == nullptr) throw std::bad_alloc();
  if (length > 0) std::memcpy(out, text, length);
  out[length] = '\0';
  *lengthResult = static_cast<int>(length);
  *indResult = length == 0 ? -1 : 0;
  object->incrementCounter();
  return out;
}

// The session's context object, when there is one, for the handlers.
QRXContextObject* sessionObject(OCIExtProcContext* context) {
  // Errors give null here and are not raised, because the callers are already handling one. The
  // handles are fetched anew, since those of the failed call are gone.
  ocictx h;
  void* value = nullptr;
  if (getOCIHandles(context, &h) != 0 || getSessionContextPointer(&h, &value) != 0) return nullptr;
  return static_cast<QRXContextObject*>(value);
}

}  // namespace

QRXScoringTask* getScoringTaskByLocator(QRXContextObject* object, OCILobLocator* locator,
                                        ocictx* h) {
  if (object == nullptr || locator == nullptr) return nullptr;
  // Goes through the tasks of this session only and compares locators, not model contents. A model
  // that arrives through a different locator is left to the lookup by key.
  for (const auto& entry : object->getScoringTaskMap()) {
    QRXOpenedModel* opened = entry.second->getOpenedModel();
    if (opened == nullptr || opened->getLocator() == nullptr) continue;
    if (isEqualLocator(h, static_cast<OCILobLocator*>(opened->getLocator()), locator))
      return entry.second;
  }
  return nullptr;
}

char* qrxApplyAnyModel(OCIExtProcContext* context, OCILobLocator* model, short indModel,
                       OCILobLocator* recordLocator, const char* recordText, int recordLength,
                       short indRecord, short* indResult, int* lengthResult, const char* sqlName,
                       QRX_MiningFunction function) {
  // A static is initialised once per process, on the first call, so the function is registered
  // before a model can hold a copy.
  static const QRXOpenedModel::LocatorFree kept = QRXOpenedModel::setLocatorFree(&freeLocatorCopy);
  (void)kept;
  QRXNewHandler handler;
  *indResult = -1;
  *lengthResult = 0;
  // A NULL model or record gives a NULL result without an error and without touching the session;
  // the result indicator was already set to -1 above.
  if (indModel == -1 || indRecord == -1) return nullptr;
  const Apply a{context, model, recordLocator, recordText, recordLength, sqlName, function};
  // C++ exceptions must not pass into the caller, which expects a plain C function, so each one is
  // turned into a NULL result here.
  try {
    return applyAnyModel(a, indResult, lengthResult);
  } catch (const std::bad_alloc&) {
    QRXContextObject* object = sessionObject(context);
    if (object != nullptr) {
      // Making the message can itself run out of memory; the inner handler then raises a fixed
      // text that needs no session object.
      try {
        object->generateSqlQrxException(kMsgOutOfMemory, QRX_SEV_ERROR, nullptr, nullptr);
        raiseSQLException(context, object);
      } catch (...) {
        raiseSQLException(context, "20502", "Out of memory");
      }
    } else {
      raiseSQLMemoryException(context, 437, nullptr, sqlName);
    }
  } catch (const QRXSQLException&) {
    raiseSQLException(context, sessionObject(context));
  } catch (const QRXException&) {
  } catch (...) {
    raiseSQLException(context, "20502", "Unexpected error");
  }
  *indResult = -1;
  *lengthResult = 0;
  return nullptr;
}

// One use defines two entry points, for example applyClusModel for a record in a LOB and
// applyClusModelAppAsChar for one passed as text. Each passes null for the form it does not have,
// which is what applyAnyModel tests.
#define QRX_ORA_APPLY(name, sqlName, function)                                                  \
  char* name(OCIExtProcContext* context, OCILobLocator* model, short indModel,                \
             OCILobLocator* record, short indRecord, short* indResult, int* lengthResult) {    \
    return qrxApplyAnyModel(context, model, indModel, record, nullptr, 0, indRecord, indResult, \
                            lengthResult, sqlName, function);                                  \
  }                                                                                            \
  char* name##AppAsChar(OCIExtProcContext* context, OCILobLocator* model, short indModel,      \
                        char* record, int lengthRecord, short indRecord, short* indResult,     \
                        int* lengthResult) {                                                   \
    return qrxApplyAnyModel(context, model, indModel, nullptr, record, lengthRecord, indRecord, \
                            indResult, lengthResult, sqlName, function);                       \
  }

QRX_ORA_APPLY(applyClusModel, "DM_applyClusModel", QRX_MF_CLUSTERING)
QRX_ORA_APPLY(applyClasModel, "DM_applyClasModel", QRX_MF_CLASSIFICATION)
QRX_ORA_APPLY(applyRegModel, "DM_applyRegModel", QRX_MF_PREDICTION)

OCINumber* apply(OCIExtProcContext* context) {
  ocictx h;
  getOCIHandles(context, &h);
  short status = 0;
  return createOCINumberFromInt(context, h.errhp, status, 7);
}
