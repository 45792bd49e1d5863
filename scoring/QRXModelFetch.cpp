#include <sstream>

#include "QRXContextObject.h"
#include "QRXModelOpen.h"
#include "QRXScoringTask.h"
#include "QRXScoringTrace.h"

using namespace qrxscoring;

short qrxModelFetch(QRXContextObject* context, QRXXMLScoringTask* task, char* record,
                    char** resultText) {
  if (!kHasKernels) return 0;
  if (qrxScoringTraceOn(QRXTRC_ALL)) {
    std::ostringstream line;
    line << (record != nullptr ? record : "") << "\n" << kTrcTaskAt << static_cast<void*>(task);
    qrxScoringTrace(QRXTRC_ALL, line);
  }
  short status = task != nullptr ? task->scoring_fetch(record, resultText) : QRX_SEV_ERROR;
  if (context != nullptr) status = context->generateKernelMessage(status, 1);
  const char* text = resultText != nullptr && *resultText != nullptr ? *resultText : "";
  if (status < 0 && qrxScoringTraceOn(QRXTRC_BASIC)) {
    qrxScoringTrace(QRXTRC_BASIC, record != nullptr ? record : "");
  } else if (status == QRX_SEV_WARNING && qrxScoringTraceOn(QRXTRC_MOST)) {
    std::ostringstream line;
    line << (record != nullptr ? record : "") << "\n" << text;
    qrxScoringTrace(QRXTRC_MOST, line);
  } else if (status == 0 && qrxScoringTraceOn(QRXTRC_ALL)) {
    qrxScoringTrace(QRXTRC_ALL, text);
  }
  return status;
}

