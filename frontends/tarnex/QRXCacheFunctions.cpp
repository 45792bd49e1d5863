/*
 * Implements the SQL entry points that open, close and list models held in a cache shared within
 * the process. An open call builds a model from the PMML passed in, hands it to the cache and
 * returns the cache id packed together with the process id; a close call unpacks that number and
 * acts only when it was made in this same process. Closing one model and closing many share one
 * ownership check, based on the alias and owner kept with the cached model. The list function
 * takes a snapshot of the cache on its first call, keeps it behind a pointer in the scratchpad
 * across calls, and frees it on the final one.
 */
#include "QRXCacheFunctions.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelCache.h"
#include "QRXModelHeaderKey.h"
#include "QRXModelOpen.h"
#include "QRXNewHandler.h"
#include "QRXOpenedModel.h"
#include "QRXSQLError.h"
#include "QRXScoringTrace.h"
#include "QRXUdfFrame.h"
#include "qrxdall.h"

using namespace qrxudf;

namespace {

constexpr const char* kOpenModel = "DM_openModel";
constexpr const char* kCloseModel = "DM_closeModel";
constexpr const char* kCloseAllModels = "closeAllModels";
constexpr const char* kGetOpenModels = "DM_getOpenModels";
constexpr const char* kTrcNewCacheIdFor = "New Cache Id for model ";
// The SQL standard's "no data" state, which a table function returns to end its result.
constexpr const char* kNoMoreRows = "02000";
constexpr int32_t kMsgNotOwner = 8942;

// Asked anew on each call rather than kept in a static, so a forked child gets its own id.
int32_t currentProcess() { return static_cast<int32_t>(getpid()); }

// A model opened under an alias is closed only by its owner; models the
// apply functions cached on their own have no alias and are anybody's.
// A refusal is a warning that names the alias, so that the caller learns
// why nothing was closed.
bool mayClose(QRXModelCache* cache, int32_t id, const QRXString& caller, char* sqlState,
              char* message, int32_t codePage, const char* sqlName) {
  // The extracted row belongs to this function and is freed on return. With no row there is no
  // owner to compare, so the answer is yes and the removal that follows settles the outcome.
  std::unique_ptr<QRXModelInfoTF> row(cache->extractTFInfo(id));
  if (!row) return true;
  if (row->modelAlias.length() == 0 || row->owner == caller) return true;
  qrxUdfReport(QRX_SEV_WARNING, kMsgNotOwner, sqlState, message, codePage, sqlName,
               row->modelAlias.c_str());
  return false;
}

// The row list of one statement of the list function.
struct OpenModelRows {
  QRXModelInfoTF** rows = nullptr;  // ends with null
  int32_t next = 0;
  ~OpenModelRows() {
    // Relies on the null at the end of the array, so whoever fills it must keep it terminated
    // after each added row.
    if (rows == nullptr) return;
    for (QRXModelInfoTF** r = rows; *r != nullptr; ++r) delete *r;
    delete[] rows;
  }
};

// The scratchpad is plain bytes, so the pointer is copied out rather than read through a cast,
// which would depend on alignment. The bytes must be null or a pointer stored by setRows, because
// callers delete or follow the result.
OpenModelRows* rowsOf(const sqludf_scratchpad* scratchpad) {
  OpenModelRows* rows = nullptr;
  std::memcpy(&rows, scratchpad->data, sizeof rows);
  return rows;
}

// Overwrites the stored pointer without freeing what it pointed to; callers delete the old list
// first.
void setRows(sqludf_scratchpad* scratchpad, OpenModelRows* rows) {
  std::memcpy(scratchpad->data, &rows, sizeof rows);
}

void copyColumn(char* area, const QRXString& text, uint32_t capacity) {
  qrxCopyCut(area, text.c_str(), static_cast<int32_t>(capacity), 1);
}

// Works by setting the id's indicator to null early and clearing it only once the cache has
// accepted the model, so each early return in between yields a null id.
void openModel(sqludf_lob* model, char* alias, int32_t* pinned, int64_t* modelId,
               int16_t* indModel, int16_t* indAlias, int16_t* indPinned, int16_t* indModelId,
               char* sqlState, char* message, sqludf_dbinfo* dbinfo, const char* sqlName,
               int32_t function) {
  const int32_t codePage = qrxCCSIDFromDBINFO(dbinfo);
  *indModelId = 0;
  // Only a non-null 1 pins; null or another number leaves the model unpinned.
  const int pin = (*indPinned >= 0 && *pinned == 1) ? 1 : 0;
  // A null model gives a null id without an error, before the cache or the context is touched.
  if (*indModel < 0) {
    *indModelId = -1;
    return;
  }
  *indModelId = -1;
  QRXModelCache* cache = QRXModelCache::getModelCache();
  QRXContextObject context(sqlState, message);
  if (context.initErrorAndTrace(sqlName, codePage, nullptr) < 0) return;

  short status = 0;
  QRXHeadedModel stored(status, QRX_CALL_UDF, QRXString(sqlName), QRXString::getDefaultLocale(),
                        QRXString::fromInt(codePage),
                        reinterpret_cast<const unsigned char*>(model->data),
                        static_cast<int32_t>(model->length), 0);
  if (status < 0) {
    qrxReportSQLError(stored, sqlState, message);
    return;
  }
  // Ours until the cache holds it.
  std::unique_ptr<QRXOpenedModel> opened(
      qrxModelOpen(status, &context, stored, static_cast<QRX_MiningFunction>(function), nullptr));
  if (opened == nullptr || status < 0) return;
  // Plain PMML is found again by its whole text, as the apply functions key it.
  const QRXModelHeaderKey key = QRXModelHeaderKey::ofModel(
      reinterpret_cast<const signed char*>(model->data), static_cast<int32_t>(model->length), 1);
  // Must come before the model is added: from then on the cache may drop it, and it can no longer
  // be touched here.
  if (key.isContent()) opened->setHeaderKey(key);

  QRXString name;
  int notAvailable = 0;
  // A model whose name cannot be read is still cached, under an empty name.
  if (stored.getName(name, notAvailable) < 0) name = QRXString();
  // A null alias becomes empty text, which mayClose takes as having no owner, so any user may
  // close such a model.
  const QRXString aliasText(*indAlias >= 0 && alias != nullptr ? alias : "");
  const int32_t id = cache->addCacheElement(opened.get(), name, aliasText, qrxAuthorFromDBINFO(dbinfo),
                                            pin, stored.getPMMLLength());
  // Once the cache's, another call may evict it at any time.
  if (id >= 0) opened.release();
  // Uses the local name and alias, not the model, which may be gone by now. It also runs for a
  // refused model and then shows the negative id.
  if (qrxScoringTraceOn(QRXTRC_ALL)) {
    std::ostringstream line;
    line << kTrcNewCacheIdFor << name.c_str() << "(alias: " << aliasText.c_str() << "): " << id;
    qrxScoringTrace(QRXTRC_ALL, line);
  }
  // A refused model leaves the id null; only when pinning was asked for does an error naming the
  // alias follow.
  if (id >= 0) {
    *modelId = cacheId2modelId(id);
    *indModelId = 0;
    return;
  }
  // Nothing refers to a refused model: it goes as this call ends.
  if (pin) context.generateSqlQrxException(kMsgPinnedAlias, QRX_SEV_ERROR, aliasText.c_str(), nullptr);
}

}  // namespace

// Both numbers go through unsigned 32-bit types first, so a negative one does not spread sign bits
// over the other fields. Cache id 0x00010002 and process 0x00030004 give 0x0001000300020004.
int64_t qrxPackModelId(int32_t cacheId, int32_t processId) {
  const uint64_t c = static_cast<uint32_t>(cacheId);
  const uint64_t p = static_cast<uint32_t>(processId);
  return static_cast<int64_t>((c >> 16) << 48 | (p >> 16) << 32 | (c & 0xFFFF) << 16 | (p & 0xFFFF));
}

// Rebuilds the process id first and compares it. 0x0001000300020004 yields 0x00010002 for process
// 0x00030004 and -1 for any other process.
int32_t qrxUnpackModelId(int64_t modelId, int32_t processId) {
  const uint64_t id = static_cast<uint64_t>(modelId);
  const uint32_t p = static_cast<uint32_t>(((id >> 32) & 0xFFFF) << 16 | (id & 0xFFFF));
  if (p != static_cast<uint32_t>(processId)) return -1;
  return static_cast<int32_t>(((id >> 48) & 0xFFFF) << 16 | ((id >> 16) & 0xFFFF));
}

int64_t cacheId2modelId(int32_t cacheId) { return qrxPackModelId(cacheId, currentProcess()); }

int32_t modelId2cacheId(int64_t modelId) { return qrxUnpackModelId(modelId, currentProcess()); }

// Splits off whole seconds with floor, so the fraction is not negative even for times before 1970.
// For 10.005 the fraction rounds to 5000 microseconds, then 5 milliseconds, and prints as 005000.
std::string qrxLastAccessText(double secondsSince1970) {
  const double whole = std::floor(secondsSince1970);
  // Through whole microseconds, so that .005 is not read as .00499999.
  const int64_t micros = std::llround((secondsSince1970 - whole) * 1e6);
  int32_t millis = static_cast<int32_t>(micros / 1000);
  // A fraction such as .9999997 rounds up to 1000 milliseconds, which would need seven digits; the
  // cap keeps six and leaves the second unchanged.
  if (millis > 999) millis = 999;
  const time_t s = static_cast<time_t>(whole);
  struct tm local;
  std::memset(&local, 0, sizeof local);
  localtime_r(&s, &local);
  char text[40];
  // The returned length excludes the terminator, so the fraction is written over it, directly
  // after the last dot.
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d-%H.%M.%S.", &local);
  std::snprintf(text + n, sizeof text - n, "%06d", millis * 1000);
  return std::string(text);
}

void qrxCacheAddModel(sqludf_lob* model, char* alias, int32_t* pinned, int64_t* modelId,
                      int16_t* indModel, int16_t* indAlias, int16_t* indPinned,
                      int16_t* indModelId, char* sqlState, char* message, sqludf_dbinfo* dbinfo,
                      const char* sqlName, int32_t function) {
  QRXNewHandler handler;
  qrxUdfGuard(sqlName, qrxCCSIDFromDBINFO(dbinfo), indModelId, sqlState, message, [&] {
    openModel(model, alias, pinned, modelId, indModel, indAlias, indPinned, indModelId, sqlState,
              message, dbinfo, sqlName, function);
  });
}

extern "C" {

// The generated entry points differ only in the mining function they pass on; all report under the
// same SQL name.
#define QRX_OPEN_F(entry, function)                                                              \
  void entry(sqludf_lob* model, char* alias, int32_t* pinned, int64_t* modelId,                  \
             int16_t* indModel, int16_t* indAlias, int16_t* indPinned, int16_t* indModelId,      \
             char* sqlState, char*, char*, char* message, sqludf_dbinfo* dbinfo) {               \
    qrxCacheAddModel(model, alias, pinned, modelId, indModel, indAlias, indPinned, indModelId,   \
                     sqlState, message, dbinfo, kOpenModel, function);                           \
  }

QRX_OPEN_F(udf_openClassifModelF, QRX_MF_CLASSIFICATION)
QRX_OPEN_F(udf_openClusterModelF, QRX_MF_CLUSTERING)
QRX_OPEN_F(udf_openRegressModelF, QRX_MF_PREDICTION)

#undef QRX_OPEN_F

void udf_closeModelF(int64_t* modelId, int32_t* closed, int16_t* indModelId, int16_t* indClosed,
                     char* sqlState, char*, char*, char* message, sqludf_dbinfo* dbinfo) {
  *closed = 0;
  *indClosed = -1;
  // A null id gives a null result, while an id made by another process gives 0 without a message.
  if (*indModelId < 0) return;
  *indClosed = 0;
  const int32_t id = modelId2cacheId(*modelId);
  if (id < 0) return;
  QRXNewHandler handler;
  qrxUdfGuard(kCloseModel, qrxCCSIDFromDBINFO(dbinfo), indClosed, sqlState, message, [&] {
    QRXModelCache* cache = QRXModelCache::getModelCache();
    // After a refusal the result stays 0 and the warning is already set.
    if (!mayClose(cache, id, qrxAuthorFromDBINFO(dbinfo), sqlState, message,
                  qrxCCSIDFromDBINFO(dbinfo), kCloseModel))
      return;
    *closed = cache->removeCacheElement(id) >= 0 ? 1 : 0;
  });
}

void stp_closeAllModelsF(int32_t* all, int16_t* indAll, char* sqlState, char*, char*,
                         char* message, sqludf_dbinfo* dbinfo) {
  const int everything = (*indAll >= 0 && *all == 1) ? 1 : 0;
  QRXNewHandler handler;
  qrxUdfGuard(kCloseAllModels, qrxCCSIDFromDBINFO(dbinfo), nullptr, sqlState, message, [&] {
    QRXContextObject context(sqlState, message);
    if (context.initErrorAndTrace(kCloseAllModels, qrxCCSIDFromDBINFO(dbinfo), nullptr) < 0)
      return;
    QRXModelCache* cache = QRXModelCache::getModelCache();
    const QRXString caller = qrxAuthorFromDBINFO(dbinfo);
    int32_t count = 0;
    std::unique_ptr<int32_t[]> ids(cache->getCacheIds(count, everything ? 0 : 1));
    // Each id is checked on its own, so another user's aliased model is skipped with a warning and
    // the loop goes on, even when everything was asked for.
    for (int32_t i = 0; i < count; ++i)
      if (mayClose(cache, ids[i], caller, sqlState, message, qrxCCSIDFromDBINFO(dbinfo),
                   kCloseAllModels))
        cache->removeCacheElement(ids[i]);
  });
}

void udf_getOpenModelsF(int64_t* modelId, char* name, char* alias, char* owner, char* lastAccess,
                        int32_t* pinned, int32_t* pmmlSize, int32_t* useCount, int16_t* ind0,
                        int16_t* ind1, int16_t* ind2, int16_t* ind3, int16_t* ind4,
                        int16_t* ind5, int16_t* ind6, int16_t* ind7, char* sqlState, char*,
                        char*, char* message, sqludf_scratchpad* scratchpad,
                        sqludf_call_type* callType, sqludf_dbinfo* dbinfo) {
  QRXNewHandler handler;
  qrxUdfGuard(kGetOpenModels, qrxCCSIDFromDBINFO(dbinfo), nullptr, sqlState, message, [&] {
    OpenModelRows* state = rowsOf(scratchpad);
    switch (*callType) {
      case SQLUDF_TF_FIRST: {
        // Frees a list left from an earlier run and clears the pointer before building, so a
        // failure below leaves null behind, not a dangling pointer.
        delete state;
        setRows(scratchpad, nullptr);
        QRXModelCache* cache = QRXModelCache::getModelCache();
        int32_t count = 0;
        std::unique_ptr<int32_t[]> ids(cache->getCacheIds(count, 0));
        // Holds the rows until the scratchpad takes them, so an exception in the loop frees those
        // already extracted.
        std::unique_ptr<OpenModelRows> made(new OpenModelRows);
        // One slot more than the ids, for the closing null. With three ids and the second gone,
        // the array holds the first row, the third and null.
        made->rows = new QRXModelInfoTF*[count + 1];
        int32_t n = 0;
        made->rows[0] = nullptr;
        for (int32_t i = 0; i < count; ++i) {
          QRXModelInfoTF* row = cache->extractTFInfo(ids[i]);
          if (row == nullptr) continue;  // gone meanwhile
          made->rows[n++] = row;
          made->rows[n] = nullptr;
        }
        setRows(scratchpad, made.release());
        break;
      }
      case SQLUDF_TF_OPEN:
        // Only rewinds: a repeated open returns the same snapshot, not the cache's present
        // content.
        if (state != nullptr) state->next = 0;
        break;
      case SQLUDF_TF_FETCH: {
        // A first call that failed left no rows: none are returned.
        if (state == nullptr || state->rows[state->next] == nullptr) {
          // Copies the terminator too. The position does not move, so a further fetch ends the
          // same way.
          std::memcpy(sqlState, kNoMoreRows, SQLUDF_SQLSTATE_LEN + 1);
          break;
        }
        const QRXModelInfoTF& row = *state->rows[state->next++];
        for (int16_t* ind : {ind0, ind1, ind2, ind3, ind4, ind5, ind6, ind7}) *ind = 0;
        *modelId = cacheId2modelId(row.cacheId);
        copyColumn(name, row.modelName, kQRXLabelLen);
        copyColumn(alias, row.modelAlias, kQRXAliasLen);
        copyColumn(owner, row.owner, kQRXAliasLen);
        qrxCopyCut(lastAccess, qrxLastAccessText(row.lastAccessTime).c_str(),
                   static_cast<int32_t>(kQRXTimeTextLen), 0);
        *pinned = row.pinned;
        *pmmlSize = row.pmmlSize > INT32_MAX ? INT32_MAX : static_cast<int32_t>(row.pmmlSize);
        *useCount = row.useCount;
        break;
      }
      case SQLUDF_TF_CLOSE:
        // The rows stay, since another open may follow; the final call frees them.
        break;
      case SQLUDF_TF_FINAL:
        delete state;
        setRows(scratchpad, nullptr);
        break;
      default:
        break;
    }
  });
}

}  // extern "C"
