// Fuzz target: the stored-model reader over arbitrary bytes: the header,
// the stored part and, for a value that reads, the facts pass over its text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "QRXDMBase.h"
#include "QRXModelFacts.h"
#include "QRXMsg.h"
#include "QRXStoredModelFormat.h"

namespace {

class Reader : public QRXDMBase {
 public:
  explicit Reader(short& rc)
      : QRXDMBase(rc, QRX_CALL_PROGRAM, QRXString("fuzz"), QRXLocale(), QRXString("UTF-8"),
                  QRXCallId()) {}
};

bool setUp() {
  QRXString::setDefaultConverter("UTF-8");
  UConverter* conv = QRXString::createConverter("UTF-8");
  // Messages are raised and formatted, but written nowhere.
  QRXMsg::init(QRX_CALL_PROGRAM, "fuzz", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv,
               nullptr);
  QRXString::deleteConverter(conv);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  int isStored = 0;
  QRXModelHeaderInfo info;
  if (qrxReadModelHeader(data, size, isStored, info) != 0 || !isStored) return 0;
  std::vector<unsigned char> text;
  const unsigned char* part = data + info.headerLength;
  if (info.method == 0) {
    text.assign(part, part + info.pmmlLength);
  } else {
    // Bounded here so that one input stays fast; the reader's own cap is
    // far larger.
    if (info.pmmlLength > (1u << 20)) return 0;
    text.resize(info.pmmlLength);
    uint32_t got = 0;
    int zcode = 0;
    if (qrxInflateStoredPart(part, info.storedLength, info.adler, text.data(), info.pmmlLength, got,
                             zcode) != 0)
      return 0;
    text.resize(got);
  }
  short rc = 0;
  Reader reader(rc);
  QRXHMDLTransferStruct facts;
  QRXString encoding;
  int finished = 0;
  qrxParsePMMLFacts(reader, text.data(), static_cast<uint32_t>(text.size()), true, facts, encoding, finished);
  QRXMsg::resetMessage();
  return 0;
}
