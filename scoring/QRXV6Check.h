// V6 file detection before a file import: a V6 result file of a kind that a
// converter handles becomes a temporary PMML file, which the import then
// reads instead of the file it was given.
//
// The V6 file is opened once (confined as qrxOpenModelFile says) and the
// converter reads that open file. The temporary PMML file is made by mkstemp
// (prefix "QRX", mode 0600) and stays open; the converter replaces it whole
// by a rename, so it is opened again (no link followed, ours alone) and the
// import reads back exactly the file that was converted. QRXV6TempPMML
// removes it when it goes, on
// every path, an exception included. The process locale is not switched:
// the converters read and write numbers locale-free.
//
// Thread safety: the calling thread's context; calls on several threads do
// not disturb each other.
#ifndef QRX_V6_CHECK_H
#define QRX_V6_CHECK_H

#include <cstdint>
#include <vector>

#include "QRXScoringTypes.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXContextObject;

// A converter: the V6 file to read, the PMML file to write, and the name the
// caller gave the V6 file (for converters that name the model after it).
using QRXV6Converter = short (*)(const char* v6FileName, const char* pmmlFileName,
                                 const char* givenName);

// The temporary PMML file of one conversion; removed and closed by the
// destructor.
class QRX_EXPORT QRXV6TempPMML {
 public:
  QRXV6TempPMML() = default;
  ~QRXV6TempPMML();
  QRXV6TempPMML(const QRXV6TempPMML&) = delete;
  QRXV6TempPMML& operator=(const QRXV6TempPMML&) = delete;

  int isOpen() const { return mvFd >= 0; }
  const QRXString& path() const { return mvPath; }
  // Makes the file (prefix "QRX"); 0, or -2 with nothing made.
  short create();
  // Opens the file again after a writer replaced it; 0, or -2 (removed).
  short reopen();
  // Whole content, read through the descriptor; 0 or -2.
  short readAll(std::vector<unsigned char>& bytes) const;
  // Removes the file and closes the descriptor; nothing when none.
  void remove();

 private:
  int mvFd = -1;
  QRXString mvPath;
};

namespace qrxscoring {
constexpr int32_t kMsgV6TempFile = 8907;
constexpr int32_t kMsgV6NotAvailable = 8908;
constexpr int32_t kMsgV6Encoding = 8917;
constexpr int32_t kMsgV6Refused = 8807;
constexpr int32_t kMsgV6CannotOpen = 8906;
}  // namespace qrxscoring

// When fileName names a V6 result file that converts without error, temp
// holds the PMML, fileName becomes its name, converted is 1 and the status
// 0; a file that is not a V6 file changes nothing (converted 0, status 0).
// callForm 1 refuses V6 files (8807). Kind 9 (association rules) needs
// assocConverter; the Oracle variant refuses it, and function 4, with 8910.
// Failures are reported into the context's buffers; temp is then empty.
QRX_EXPORT short qrxCheckV6AndConvertFile(QRXContextObject* context, const char* functionName,
                                          QRXString& fileName, const char* encoding,
                                          int codePage, QRXLocale* locale, int& converted,
                                          int callForm, QRX_MiningFunction function,
                                          QRXV6TempPMML& temp,
                                          QRXV6Converter assocConverter = nullptr);

#endif
