/*
 * Sets up an error context, reads the converted file as a stored model and runs the model checks
 * for the given mining function on it, stopping at the first negative status, so that no check
 * sees a model that failed to load.
 */
#include "QRXConverterCheck.h"

#include "QRXContextObject.h"
#include "QRXDMError.h"
#include "QRXHeadedModel.h"
#include "QRXModelCheck.h"
#include "QRXScoringTypes.h"

namespace {

// The code page the SQL hosts import PMML files in.
constexpr int32_t kImportCodePage = 1208;

}  // namespace

short qrxCheckConvertedFile(const char* pmmlFile, int function) {
  char sqlState[8] = "";
  char message[80] = "";
  QRXContextObject context(sqlState, message);
  short status = context.initErrorAndTrace(qrxdmerror::kConverterCallName, kImportCodePage, nullptr);
  if (status < 0) return status;
  // A null file name is passed on as an empty one.
  QRXHeadedModel model(status, QRX_CALL_PROGRAM, QRXString(qrxdmerror::kConverterCallName),
                       QRXString::getDefaultLocale(), QRXString::fromInt(kImportCodePage),
                       QRXString(pmmlFile != nullptr ? pmmlFile : ""));
  if (status < 0) return status;
  qrxCheckAlongFacts(model);
  return qrxCheckModel(context, model, static_cast<QRX_MiningFunction>(function));
}
