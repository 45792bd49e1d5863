// Building a stored model from a mining result: the result writes its PMML
// into a growable stream, which is then converted and stored.
#include <memory>
#include <string>

#include "QRXDResult.h"
#include "QRXHeadedModel.h"
#include "QRXModelTexts.h"
#include "QRXModelTrace.h"
#include "QRXStrStream.h"
#include "QRXUXMLostream.h"

using namespace qrxm;

// The facts come from the result object itself, not from a parse of the text it writes. If the
// base constructor fails, rc stays negative and nothing more is done; the later failures checked
// here all end as rc -2.
QRXHeadedModel::QRXHeadedModel(short& rc, QRXCallType callType, const QRXString& callName,
                               const QRXLocale& locale, const QRXString& codePage,
                               QRXDResult& result)
    : QRXDMBase(rc, callType, callName, locale, codePage, QRXCallId()) {
  if (rc < 0) return;
  qrxmTrace(QRXTRC_MOST, "Constructing QRXHeadedModel from QRXDResult");
  mvFacts.pmmlVersion = 3.0;
  mvFacts.modelType = static_cast<int32_t>(result.getResultType());
  if (result.getName() != nullptr) {
    mvFacts.modelName = std::make_unique<QRXString>(result.getName());
    qrxmTrace(QRXTRC_ALL, kNameAllocated);
  }
  try {
    QRXOStrStream text;
    text.precision(16);
    short written = 0;
    {
      QRXUXMLostream xml(text, 1);
      written = result.saveResults(xml);
    }
    const std::streamsize length = text.pcount();
    const char* bytes = text.str();
    if (written < 0 || !text.good()) {
      text.freeze(false);
      exception(-2, QRX_DACC, kMsgResultNotWritten, kInternal);
      rc = -2;
      return;
    }
    // An empty text is a failure too: length 0 gives -2 without a conversion, and
    // createHeadedModel then does not run.
    rc = length > 0 ? convertPlainPMML(QRXString::getDefaultConverter(),
                                       reinterpret_cast<const unsigned char*>(bytes),
                                       static_cast<int32_t>(length))
                    : -2;
    // Unfrozen only now, because the conversion reads straight from the stream's buffer.
    text.freeze(false);
    if (rc == 0) rc = createHeadedModel();
    if (rc < 0) {
      synchronizeWithKernelError();
      rc = -2;
      return;
    }
    // Only the stored form is kept.
    mvPMML.reset();
    mvPMMLLength = -1;
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so what was built so far
    // is freed here before the exception goes on.
    freeInternalStructures();
    throw;
  }
}
