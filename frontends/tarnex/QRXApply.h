// The road of every apply function: a model (by value, by locator or by
// cache alias) and a record in, the scoring-result text out.
//
// Per statement a QRXContextObject lives behind the scratchpad (its address
// in the first bytes of the scratchpad's data, at full pointer width) from
// the statement's first call to its final call; it keeps one scoring task per
// model met, so a model is read, parsed and opened once per statement, once
// per process with the cache. The final call releases the context whatever
// its arguments. A call that finds no context (the first call had a NULL
// argument, or a failure destroyed it) makes one as a first call would.
//
// Keys: a stored model is found again by its header (the big-endian length
// word at bytes 12 and 13, plus 22 bytes); plain PMML by its whole text. A
// stored model whose bytes end before the header they announce is refused
// with message 8912; nothing past the model's bytes is read.
//
// Results are copied bounded by the declared result length (kQRXResultTextLen)
// and never split a UTF-8 character.
//
// Thread safety: one statement's calls are serial; different statements may
// run on any threads (the cache and each model lock themselves).
#ifndef QRX_APPLY_H
#define QRX_APPLY_H

#include <cstdint>

#include "QRXArray.h"
#include "QRXScoringTypes.h"
#include "QRXUdfEntry.h"
#include "qrxexport.h"
#include "sqludf.h"

// A model by value is a view over the caller's bytes: only its key is read
// on a row whose task the statement has already.
struct QRXApplyModel {
  const QRXLobView* value = nullptr;
  sqludf_locator* locator = nullptr;
  const char* alias = nullptr;
};

// The generic routine (arguments as the database gives them; the record
// is zero-terminated text). useCache 1: the process-wide model cache.
QRX_EXPORT void qrxModelGenericApply(const QRXApplyModel& model, char* record,
                                     const char* resultSpec, char* result, int16_t* indModel,
                                     int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2,
                                     int16_t* indResult, char* sqlState, char* message,
                                     sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                                     sqludf_dbinfo* dbinfo, const char* sqlName,
                                     QRX_MiningFunction function, int useCache);

// The record given as the texts of the categorical active fields and the
// reals of the others, in the order of the active fields; a model value.
// Every failure destroys the context.
QRX_EXPORT void qrxArgModelGenericApplyLob(sqludf_lob* model, QRXArray<char*>* texts,
                                           QRXArray<double>* reals, const char* resultSpec,
                                           char* result, int16_t* indModel, int16_t* indSpec1,
                                           int16_t* indSpec2, int16_t* indResult, char* sqlState,
                                           char* message, sqludf_scratchpad* scratchpad,
                                           sqludf_call_type* callType, sqludf_dbinfo* dbinfo,
                                           const char* sqlName, QRX_MiningFunction function,
                                           int useCache);

// The view forms of the apply entry points that take values
// (QRXUdfEntry::viewFunction): the model and the record arrive as views over
// the host's bytes; a record that is not terminated is copied into a buffer
// of the thread, reused from row to row.
#define QRX_APPLY_VIEW_ARGS                                                                 \
  const QRXLobView *model, const QRXLobView *record, char *result, int16_t *indModel,      \
      int16_t *indRecord, int16_t *indResult, char *sqlState, char *functionName,          \
      char *specificName, char *message, sqludf_scratchpad *scratchpad,                    \
      sqludf_call_type *callType, sqludf_dbinfo *dbinfo
#define QRX_APPLY_SPEC_VIEW_ARGS                                                            \
  const QRXLobView *model, const QRXLobView *record, char *spec, char *result,             \
      int16_t *indModel, int16_t *indRecord, int16_t *indSpec1, int16_t *indSpec2,         \
      int16_t *indResult, char *sqlState, char *functionName, char *specificName,          \
      char *message, sqludf_scratchpad *scratchpad, sqludf_call_type *callType,            \
      sqludf_dbinfo *dbinfo
void qrxApplyClassifMdlFView(QRX_APPLY_VIEW_ARGS);
void qrxApplyClassifMdlUView(QRX_APPLY_VIEW_ARGS);
void qrxApplyClusterMdlFView(QRX_APPLY_VIEW_ARGS);
void qrxApplyClusterMdlUView(QRX_APPLY_VIEW_ARGS);
void qrxApplyRegressMdlFView(QRX_APPLY_VIEW_ARGS);
void qrxApplyRegressMdlUView(QRX_APPLY_VIEW_ARGS);
void qrxApplyClassifMdlwSpecFView(QRX_APPLY_SPEC_VIEW_ARGS);
void qrxApplyClassifMdlwSpecUView(QRX_APPLY_SPEC_VIEW_ARGS);
void qrxApplyClusterMdlwSpecFView(QRX_APPLY_SPEC_VIEW_ARGS);
void qrxApplyClusterMdlwSpecUView(QRX_APPLY_SPEC_VIEW_ARGS);

// The context address kept in a scratchpad (null when none).
QRX_EXPORT void* qrxApplyContextOf(const sqludf_scratchpad* scratchpad);

namespace qrxudf {
constexpr int32_t kMsgModelShorterThanKey = 8912;
constexpr const char* kTrcFinalCall = "UDF Final Call";
constexpr const char* kTrcNewCacheId = "New Cache Id: ";
}  // namespace qrxudf

#endif
