// Checks a front end runs before it stores an imported model.
//
// Thread safety: the calling thread's context and document.
#ifndef QRX_MODEL_CHECK_H
#define QRX_MODEL_CHECK_H

#include "QRXDOMDocument.h"
#include "QRXScoringTypes.h"
#include "qrxexport.h"

class QRXContextObject;
class QRXHeadedModel;
class QRXModelSource;

// 0 (or 1) when the model may be imported for function: a PMML version of
// at least 1.1, a model type the import accepts for the function, and (but
// for association models) a test open that succeeds. Failures are reported
// into the host's buffers.
QRX_EXPORT short qrxCheckModel(QRXContextObject& context, QRXHeadedModel& model,
                               QRX_MiningFunction function);
QRX_EXPORT short qrxCheckModel(QRXContextObject& context, QRXModelSource& model,
                               QRX_MiningFunction function);

// An import that qrxCheckModel will check, before the model is asked for
// anything: the check's open then takes the document parse that the
// model's facts pass makes in its scan, instead of parsing once more.
QRX_EXPORT void qrxCheckAlongFacts(QRXHeadedModel& model);

// 1 when the model's predicted field is categorical and not numeric.
QRX_EXPORT int qrxHasCategoricalPredictor(QRXDOMDocument* document,
                                          QRXDOMDocument::DOMElement* modelElement);

#endif
