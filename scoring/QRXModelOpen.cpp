/*
 * Makes an opened model available to a caller in one of two ways: by building a new one from a
 * stored model, or by reserving one the process cache holds and checking that its type suits the
 * function. Both routes report a refusal through the context, when there is one, and answer null.
 */
#include "QRXModelOpen.h"

#include <memory>
#include <sstream>
#include <string>

#include "QRXContextObject.h"
#include "QRXModelCache.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTrace.h"
#include "QRXHeadedModelSource.h"

using namespace qrxscoring;

QRXOpenedModel* qrxModelOpen(short& status, QRXContextObject* context, QRXModelSource& model,
                             QRX_MiningFunction function, void* locator) {
  status = 0;
  if (!kHasKernels) return nullptr;
  if (qrxScoringTraceOn(QRXTRC_MOST)) {
    QRXDMemData pmml;
    // The PMML is fetched here for the trace alone, so a failure to get it is passed over and
    // leaves status untouched.
    if (model.getPMMLInBuffer(pmml) >= 0 && pmml.data != nullptr) {
      std::ostringstream line;
      line << std::string(reinterpret_cast<const char*>(pmml.data), pmml.length);
      qrxScoringTrace(QRXTRC_MOST, line);
    }
  }
  // Ours until it is handed back: reporting the open's messages may run out
  // of memory.
  std::unique_ptr<QRXOpenedModel> opened(new QRXOpenedModel(status, function, model, locator));
  if (context != nullptr) status = context->generateKernelMessage(status, 0);
  if (qrxScoringTraceOn(QRXTRC_ALL)) {
    std::ostringstream line;
    line << kTrcOpenFinished << status << ")";
    qrxScoringTrace(QRXTRC_ALL, line);
  }
  // Returning null lets the unique_ptr delete the failed model, which still has use count 0 and is
  // not cached.
  if (status < 0) return nullptr;
  return opened.release();
}

QRXOpenedModel* qrxModelOpen(short& status, QRXContextObject* context, QRXHeadedModel& model,
                             QRX_MiningFunction function, void* locator) {
  QRXHeadedModelSource source(model);
  return qrxModelOpen(status, context, source, function, locator);
}

namespace {

QRXOpenedModel* acceptReserved(short& status, QRXContextObject* context, QRXOpenedModel* opened,
                               QRX_MiningFunction function) {
  status = 0;
  if (opened == nullptr) return nullptr;
  if (QRXOpenedModel::kernelFor(function, opened->getModelType(), status) != QRX_KK_NONE)
    return opened;
  // The reservation counted one use, so a refused model must give it back; otherwise its count
  // could not return to 0 and the model would not delete itself.
  opened->decrementUseCount();
  if (context != nullptr) status = context->generateKernelMessage(status, 0);
  return nullptr;
}

}  // namespace

QRXOpenedModel* qrxModelReserve(short& status, QRXContextObject* context,
                                const QRXModelHeaderKey& key, QRX_MiningFunction function) {
  return acceptReserved(status, context, QRXModelCache::getModelCache()->reserveOpenedModel(key),
                        function);
}

QRXOpenedModel* qrxModelReserve(short& status, QRXContextObject* context, const QRXString& alias,
                                QRX_MiningFunction function) {
  return acceptReserved(status, context,
                        QRXModelCache::getModelCache()->reserveOpenedModel(alias), function);
}
