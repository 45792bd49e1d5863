// The two entry operations of the scoring road: opening a stored model and
// scoring one record through a task, each reporting into the host's
// buffers through the context object.
//
// The order the front ends follow for one record: a context object on the
// statement's first call (initErrorAndTrace); the task found by the
// model's header (or alias) in the context; else the model reserved in the
// cache (qrxModelReserve); else read and opened with
// qrxModelOpen, its use count raised and offered to the cache; a
// QRXXMLScoringTask created, merged with generateKernelMessage and stored
// in the context; then qrxModelFetch per record. Deleting the context at
// the statement's end releases the models.
//
// In the build without kernels qrxModelOpen answers status 0 and null and
// qrxModelFetch 0 without scoring.
//
// Thread safety: the calling thread's context; opening holds no cache lock.
#ifndef QRX_MODEL_OPEN_H
#define QRX_MODEL_OPEN_H

#include "QRXScoringTypes.h"
#include "qrxexport.h"

class QRXContextObject;
class QRXHeadedModel;
class QRXModelHeaderKey;
class QRXString;
class QRXModelSource;
class QRXOpenedModel;
class QRXXMLScoringTask;

// A new opened model (use count 0, not cached), or null with the negative
// status in status and the message in the host's buffers.
QRX_EXPORT QRXOpenedModel* qrxModelOpen(short& status, QRXContextObject* context,
                                        QRXHeadedModel& model, QRX_MiningFunction function,
                                        void* locator);
QRX_EXPORT QRXOpenedModel* qrxModelOpen(short& status, QRXContextObject* context,
                                        QRXModelSource& model, QRX_MiningFunction function,
                                        void* locator);

// The process cache's model of that key (or alias) reserved for the caller
// (one use counted), when it is of a type that function scores. Null with
// status 0 when the cache does not hold it; null with the refusal in the
// host's buffers and status negative when it holds a model of another kind
// (the reservation released).
QRX_EXPORT QRXOpenedModel* qrxModelReserve(short& status, QRXContextObject* context,
                                           const QRXModelHeaderKey& key,
                                           QRX_MiningFunction function);
QRX_EXPORT QRXOpenedModel* qrxModelReserve(short& status, QRXContextObject* context,
                                           const QRXString& alias, QRX_MiningFunction function);

// Scores record (XML row text); the merged status. On success resultText
// points to the task's result text. scored, when given, receives the
// task's own status, before the merge with what the statement's context
// reported before.
QRX_EXPORT short qrxModelFetch(QRXContextObject* context, QRXXMLScoringTask* task, char* record,
                               char** resultText, short* scored = nullptr);

#endif
