// Fuzz target: the stored-model reader over arbitrary bytes, as a stored
// model or as plain PMML: the header checks, the stored part, the encoding
// detection and conversion, and the facts pass behind every question.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "QRXDMError.h"
#include "QRXHeadedModel.h"
#include "QRXMsg.h"

namespace {

bool setUp() {
  QRXString::setDefaultConverter("UTF-8");
  UConverter* conv = QRXString::createConverter("UTF-8");
  // Messages are raised and formatted, but written nowhere.
  QRXMsg::init(QRX_CALL_PROGRAM, "fuzz", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv,
               nullptr);
  QRXString::deleteConverter(conv);
  // The facts pass starts the model's error object, which takes its message
  // file from the environment (standard error without one).
  ::setenv(qrxdmerror::kErrorFileVar, "NONE", 0);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  if (size == 0 || size > INT32_MAX) return 0;
  short rc = 0;
  QRXHeadedModel model(rc, QRX_CALL_PROGRAM, QRXString("fuzz"), QRXLocale(), QRXString("UTF-8"),
                       data, static_cast<int32_t>(size), 0);
  if (rc == 0) {
    QRX_ResultType type;
    double value = 0;
    int na = 0;
    int32_t count = 0;
    QRXString text;
    QRXDMemData buffer;
    model.getType(type);
    model.getPMMLVersion(value);
    model.getName(text, na);
    model.getTargetField(text, na);
    model.getErrorRate(value, na);
    model.getClusterName(1, text, na);
    model.getNumberOfAssocRules(count, na);
    short frc = 0;
    model.getFields(frc);
    model.getPMMLUTF16BEInBuffer(buffer);
    model.getPMMLInBuffer(buffer);
    model.getHeadedModelInBuffer(buffer);
  }
  QRXMsg::resetMessage();
  return 0;
}
