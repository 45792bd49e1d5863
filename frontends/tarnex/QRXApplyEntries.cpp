// The apply entry points: each prepares its record and hands its arguments
// to the generic routine with its SQL name, mining function and cache use.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "QRXApply.h"
#include "QRXLocatorAccess.h"
#include "QRXThreadLocal.h"
#include "QRXUdfFrame.h"
#include "qrxdall.h"

namespace {

// Brings the forms in which the host passes a model and a record (locators, LOBs, views or a cache
// alias) to one call of qrxModelGenericApply. LOB arguments are wrapped as views and join the view
// road; locators and aliases have a helper each. A final call or a NULL record skips fetching the
// text but still reaches the generic routine, which releases the statement's context or sets the
// NULL result. The macros at the end stamp out the entry points, which differ in argument form,
// mining function, result specification and cache use. Rows of a thread share one text buffer, and
// rows of a statement share the context behind the scratchpad.
constexpr const char* kApplyClas = "DM_applyClasModel";
constexpr const char* kApplyClus = "DM_applyClusModel";
constexpr const char* kApplyReg = "DM_applyRegModel";

// A null callType counts as not final, in step with the generic routine, which takes a null
// pointer as a normal call.
bool isFinal(const sqludf_call_type* callType) {
  return callType != nullptr && *callType == SQLUDF_FINAL_CALL;
}

// Reads the record whole through its locator but passes the model on as a locator, so that the
// generic routine can read just the key when the statement already has a task for a stored model.
void applyLoc(sqludf_locator* model, sqludf_locator* record, const char* spec, char* result,
              int16_t* indModel, int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2,
              int16_t* indResult, char* sqlState, char* message, sqludf_scratchpad* scratchpad,
              sqludf_call_type* callType, sqludf_dbinfo* dbinfo, const char* sqlName,
              QRX_MiningFunction function) {
  // Owns the text until the generic call has returned; it stays null on a final call and for a
  // NULL record.
  std::unique_ptr<char[]> text;
  // The final call must not depend on its record: a failed read here would return early and the
  // statement's context would not be released.
  if (!isFinal(callType) && *indRecord >= 0) {
    char* buffer = nullptr;
    int32_t length = 0;
    // A failed read is reported through sqlState and message, which are handed over for that.
    const short status =
        QRXGetLobFromLocator(record, sqlState, message, dbinfo, sqlName, &buffer, &length);
    // Ownership is taken before the status is tested, so a buffer handed back along with a failure
    // is freed too.
    text.reset(buffer);
    *indResult = -1;
    // The result is already marked NULL for this return; on the normal path the generic routine
    // sets the indicator anew. The context, if there is one, stays in the scratchpad for later
    // calls.
    if (status < 0) return;
  }
  QRXApplyModel m;
  m.locator = model;
  // The closing 0 keeps locator models out of the process-wide cache, so each statement opens its
  // own.
  qrxModelGenericApply(m, text.get(), spec, result, indModel, indRecord, indSpec1, indSpec2,
                       indResult, sqlState, message, scratchpad, callType, dbinfo, sqlName,
                       function, 0);
}

// The record as zero-terminated text: in place when the host's bytes are
// terminated, else in a buffer of the thread that keeps its room from row
// to row (calls of one thread are serial, and nothing keeps the text past
// the call).
char* recordText(const QRXLobView& record) {
  // The cast only fits the generic routine's char* parameter; the caller gets the host's own
  // bytes, not a copy.
  if (record.terminated) return const_cast<char*>(record.data);
  // An empty local type used as a tag: it gives this buffer a template instantiation of its own,
  // apart from other thread-local char vectors.
  struct Record {};
  std::vector<char>& buffer = QRXThreadLocal<std::vector<char>, Record>::get();
  // One byte more than the record is needed for the terminator, and the buffer only grows. A
  // 5-byte record makes the size 6; a 3-byte record after it leaves the size at 6.
  if (buffer.size() < static_cast<size_t>(record.length) + 1) buffer.resize(record.length + 1);
  // An empty record may come with a null data pointer, which memcpy must not be given even for
  // zero bytes.
  if (record.length > 0) std::memcpy(buffer.data(), record.data, record.length);
  // Written for every row, because the buffer may still hold a longer earlier record. With 3 bytes
  // after 5, the zero at index 3 hides the old bytes at 3 and 4. An empty record becomes an empty
  // string.
  buffer[record.length] = '\0';
  return buffer.data();
}

// Inline: with it each view entry point runs a row in its own frame.
__attribute__((always_inline)) inline void applyView(
    const QRXLobView* model, const QRXLobView* record, const char* spec, char* result,
    int16_t* indModel, int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2, int16_t* indResult,
    char* sqlState, char* message, sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
    sqludf_dbinfo* dbinfo, const char* sqlName, QRX_MiningFunction function, int useCache) {
  // Stays null when there is no record to read; the generic routine then returns before it uses
  // the text.
  char* text = nullptr;
  if (!isFinal(callType) && *indRecord >= 0) {
    // Growing the buffer can throw, and the generic routine's own handlers do not cover this step,
    // so running out of memory is turned into a report here.
    try {
      text = recordText(*record);
    } catch (const std::bad_alloc&) {
      // Same message as the generic routine gives for exhausted memory, but the statement's
      // context is left alone, as scoring has not begun.
      qrxUdfReport(QRX_SEV_ERROR, qrxudf::kMsgOutOfMemory, sqlState, message,
                   qrxCCSIDFromDBINFO(dbinfo), sqlName);
      *indResult = -1;
      return;
    }
  }
  QRXApplyModel m;
  // Only the pointer is kept, so the view must outlive the call below.
  m.value = model;
  qrxModelGenericApply(m, text, spec, result, indModel, indRecord, indSpec1, indSpec2, indResult,
                       sqlState, message, scratchpad, callType, dbinfo, sqlName, function,
                       useCache);
}

// LOBs carry a length and no terminator, so both views say false and the record is copied into the
// thread's buffer.
void applyLob(sqludf_lob* model, sqludf_lob* record, const char* spec, char* result,
              int16_t* indModel, int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2,
              int16_t* indResult, char* sqlState, char* message, sqludf_scratchpad* scratchpad,
              sqludf_call_type* callType, sqludf_dbinfo* dbinfo, const char* sqlName,
              QRX_MiningFunction function, int useCache) {
  // The LOB is not touched when its indicator is negative. The empty view then stands in for it,
  // and the generic routine returns NULL on the indicator before reading the view.
  const QRXLobView m{*indModel >= 0 ? model->data : nullptr, *indModel >= 0 ? model->length : 0,
                     false};
  // Guarded like the model; applyView tests the indicator again before it reads the view.
  const QRXLobView r{*indRecord >= 0 ? record->data : nullptr,
                     *indRecord >= 0 ? record->length : 0, false};
  applyView(&m, &r, spec, result, indModel, indRecord, indSpec1, indSpec2, indResult, sqlState,
            message, scratchpad, callType, dbinfo, sqlName, function, useCache);
}

// The alias variant: the record is zero-terminated text already.
void applyChar(char* alias, char* record, char* result, int16_t* indAlias, int16_t* indRecord,
               int16_t* indResult, char* sqlState, char* message, sqludf_scratchpad* scratchpad,
               sqludf_call_type* callType, sqludf_dbinfo* dbinfo, const char* sqlName,
               QRX_MiningFunction function) {
  QRXApplyModel m;
  // A non-null alias is what selects the alias road. A null one must therefore become an empty
  // string, which yields a NULL result; left null, the generic routine would go on to read a
  // locator that is not set.
  m.alias = alias != nullptr ? alias : "";
  // Negative indicators mean no result specification; the variables need to live only as long as
  // the call.
  int16_t noSpec1 = -1, noSpec2 = -1;
  // The cache is required here, since an alias can name only a model the cache holds. An unknown
  // alias gives a NULL result without a message.
  qrxModelGenericApply(m, record, nullptr, result, indAlias, indRecord, &noSpec1, &noSpec2,
                       indResult, sqlState, message, scratchpad, callType, dbinfo, sqlName,
                       function, 1);
}

}  // namespace

// The two unnamed arguments are those the view forms call functionName and specificName. They are
// unused but hold their places, so that message and what follows arrive in the right positions.
#define QRX_APPLY_TAIL                                                                  \
  char *sqlState, char *, char *, char *message, sqludf_scratchpad *scratchpad,         \
      sqludf_call_type *callType, sqludf_dbinfo *dbinfo

// Kind is pasted into the function names: Classif gives udf_applyClassifMdl, then the same with F,
// U and AliasF. The plain form takes locators, F and U take LOBs with and without the process-wide
// cache, and AliasF takes a cache alias. All of them pass the same SQL name.
#define QRX_APPLY_FAMILY(Kind, name, function)                                                   \
  void udf_apply##Kind##Mdl(sqludf_locator* model, sqludf_locator* record, char* result,        \
                            int16_t* indModel, int16_t* indRecord, int16_t* indResult,          \
                            QRX_APPLY_TAIL) {                                                   \
    int16_t s1 = -1, s2 = -1;                                                                   \
    applyLoc(model, record, nullptr, result, indModel, indRecord, &s1, &s2, indResult, sqlState, \
             message, scratchpad, callType, dbinfo, name, function);                            \
  }                                                                                             \
  void udf_apply##Kind##MdlF(sqludf_lob* model, sqludf_lob* record, char* result,               \
                             int16_t* indModel, int16_t* indRecord, int16_t* indResult,         \
                             QRX_APPLY_TAIL) {                                                  \
    int16_t s1 = -1, s2 = -1;                                                                   \
    applyLob(model, record, nullptr, result, indModel, indRecord, &s1, &s2, indResult, sqlState, \
             message, scratchpad, callType, dbinfo, name, function, 1);                         \
  }                                                                                             \
  void udf_apply##Kind##MdlU(sqludf_lob* model, sqludf_lob* record, char* result,               \
                             int16_t* indModel, int16_t* indRecord, int16_t* indResult,         \
                             QRX_APPLY_TAIL) {                                                  \
    int16_t s1 = -1, s2 = -1;                                                                   \
    applyLob(model, record, nullptr, result, indModel, indRecord, &s1, &s2, indResult, sqlState, \
             message, scratchpad, callType, dbinfo, name, function, 0);                         \
  }                                                                                             \
  void udf_apply##Kind##MdlAliasF(char* alias, char* record, char* result, int16_t* indAlias,   \
                                  int16_t* indRecord, int16_t* indResult, QRX_APPLY_TAIL) {     \
    applyChar(alias, record, result, indAlias, indRecord, indResult, sqlState, message,         \
              scratchpad, callType, dbinfo, name, function);                                    \
  }

// The specification counts only when both its indicators are non-negative and its pointer is not
// null; otherwise the row is scored without one rather than giving NULL. It is read when the
// statement makes its task for a model, and later rows that find that task keep it.
#define QRX_APPLY_SPEC_FAMILY(Kind, name, function)                                              \
  void udf_apply##Kind##MdlwSpec(sqludf_locator* model, sqludf_locator* record, char* spec,     \
                                 char* result, int16_t* indModel, int16_t* indRecord,           \
                                 int16_t* indSpec1, int16_t* indSpec2, int16_t* indResult,      \
                                 QRX_APPLY_TAIL) {                                              \
    applyLoc(model, record, spec, result, indModel, indRecord, indSpec1, indSpec2, indResult,   \
             sqlState, message, scratchpad, callType, dbinfo, name, function);                  \
  }                                                                                             \
  void udf_apply##Kind##MdlwSpecF(sqludf_lob* model, sqludf_lob* record, char* spec,            \
                                  char* result, int16_t* indModel, int16_t* indRecord,          \
                                  int16_t* indSpec1, int16_t* indSpec2, int16_t* indResult,     \
                                  QRX_APPLY_TAIL) {                                             \
    applyLob(model, record, spec, result, indModel, indRecord, indSpec1, indSpec2, indResult,   \
             sqlState, message, scratchpad, callType, dbinfo, name, function, 1);               \
  }                                                                                             \
  void udf_apply##Kind##MdlwSpecU(sqludf_lob* model, sqludf_lob* record, char* spec,            \
                                  char* result, int16_t* indModel, int16_t* indRecord,          \
                                  int16_t* indSpec1, int16_t* indSpec2, int16_t* indResult,     \
                                  QRX_APPLY_TAIL) {                                             \
    applyLob(model, record, spec, result, indModel, indRecord, indSpec1, indSpec2, indResult,   \
             sqlState, message, scratchpad, callType, dbinfo, name, function, 0);               \
  }

// The casts to void quiet warnings about parameters that the shared argument list has to name. The
// views are passed on as they come, so a record already terminated is not copied.
#define QRX_APPLY_VIEWS(Kind, name, function)                                                  \
  void qrxApply##Kind##MdlFView(QRX_APPLY_VIEW_ARGS) {                                          \
    (void)functionName, (void)specificName;                                                     \
    int16_t s1 = -1, s2 = -1;                                                                   \
    applyView(model, record, nullptr, result, indModel, indRecord, &s1, &s2, indResult,         \
              sqlState, message, scratchpad, callType, dbinfo, name, function, 1);              \
  }                                                                                             \
  void qrxApply##Kind##MdlUView(QRX_APPLY_VIEW_ARGS) {                                          \
    (void)functionName, (void)specificName;                                                     \
    int16_t s1 = -1, s2 = -1;                                                                   \
    applyView(model, record, nullptr, result, indModel, indRecord, &s1, &s2, indResult,         \
              sqlState, message, scratchpad, callType, dbinfo, name, function, 0);              \
  }

// As above, with the caller's own specification and indicators in place of the fixed negative
// ones.
#define QRX_APPLY_SPEC_VIEWS(Kind, name, function)                                             \
  void qrxApply##Kind##MdlwSpecFView(QRX_APPLY_SPEC_VIEW_ARGS) {                                \
    (void)functionName, (void)specificName;                                                     \
    applyView(model, record, spec, result, indModel, indRecord, indSpec1, indSpec2, indResult,  \
              sqlState, message, scratchpad, callType, dbinfo, name, function, 1);              \
  }                                                                                             \
  void qrxApply##Kind##MdlwSpecUView(QRX_APPLY_SPEC_VIEW_ARGS) {                                \
    (void)functionName, (void)specificName;                                                     \
    applyView(model, record, spec, result, indModel, indRecord, indSpec1, indSpec2, indResult,  \
              sqlState, message, scratchpad, callType, dbinfo, name, function, 0);              \
  }

// These stand outside the extern "C" block because QRXApply.h declares them with C++ linkage;
// inside it the linkages would conflict. Names and arguments must match those declarations.
QRX_APPLY_VIEWS(Classif, kApplyClas, QRX_MF_CLASSIFICATION)
QRX_APPLY_VIEWS(Cluster, kApplyClus, QRX_MF_CLUSTERING)
QRX_APPLY_VIEWS(Regress, kApplyReg, QRX_MF_PREDICTION)
QRX_APPLY_SPEC_VIEWS(Classif, kApplyClas, QRX_MF_CLASSIFICATION)
QRX_APPLY_SPEC_VIEWS(Cluster, kApplyClus, QRX_MF_CLUSTERING)

extern "C" {

// C linkage keeps these names unmangled, so a changed Kind changes the symbol a caller has to look
// up. Regression has no forms with a specification, here or among the views.
QRX_APPLY_FAMILY(Classif, kApplyClas, QRX_MF_CLASSIFICATION)
QRX_APPLY_FAMILY(Cluster, kApplyClus, QRX_MF_CLUSTERING)
QRX_APPLY_FAMILY(Regress, kApplyReg, QRX_MF_PREDICTION)
QRX_APPLY_SPEC_FAMILY(Classif, kApplyClas, QRX_MF_CLASSIFICATION)
QRX_APPLY_SPEC_FAMILY(Cluster, kApplyClus, QRX_MF_CLUSTERING)

}  // extern "C"
