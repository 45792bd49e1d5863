#include "QRXModelOpen.h"

#include <sstream>
#include <string>

#include "QRXContextObject.h"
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
    if (model.getPMMLInBuffer(pmml) >= 0 && pmml.data != nullptr) {
      std::ostringstream line;
      line << std::string(reinterpret_cast<const char*>(pmml.data), pmml.length);
      qrxScoringTrace(QRXTRC_MOST, line);
    }
  }
  QRXOpenedModel* opened = new QRXOpenedModel(status, function, model, locator);
  if (context != nullptr) status = context->generateKernelMessage(status, 0);
  if (qrxScoringTraceOn(QRXTRC_ALL)) {
    std::ostringstream line;
    line << kTrcOpenFinished << status << ")";
    qrxScoringTrace(QRXTRC_ALL, line);
  }
  if (status < 0) {
    delete opened;
    return nullptr;
  }
  return opened;
}

QRXOpenedModel* qrxModelOpen(short& status, QRXContextObject* context, QRXHeadedModel& model,
                             QRX_MiningFunction function, void* locator) {
  QRXHeadedModelSource source(model);
  return qrxModelOpen(status, context, source, function, locator);
}
