#include "QRXConverterMain.h"

#include <new>

#include "QRXDMError.h"
#include "QRXMsg.h"
#include "QRXString.h"

using namespace qrxconv;

void qrxConverterNewHandler() {
  if (QRXMsg::instanceExists()) QRXMsg::newHandlerExtended();
  throw QRXMemoryException();
}

namespace {

// Puts the handler back on every way out, also when memory ran out.
class ConverterNewHandlerGuard {
 public:
  explicit ConverterNewHandlerGuard(int install)
      : mvInstalled(install != 0),
        mvPrevious(install != 0 ? std::set_new_handler(qrxConverterNewHandler) : nullptr) {}
  ~ConverterNewHandlerGuard() {
    if (mvInstalled) std::set_new_handler(mvPrevious);
  }
  ConverterNewHandlerGuard(const ConverterNewHandlerGuard&) = delete;
  ConverterNewHandlerGuard& operator=(const ConverterNewHandlerGuard&) = delete;

 private:
  bool mvInstalled;
  std::new_handler mvPrevious;
};

short convert(const QRXConverterProgram& program, const char* inputFile, const char* outputFile) {
  short status = 0;
  QRXDMError error = QRXDMError::initForPMMLConverter(status);
  if (status >= 0) status = error.init();
  if (status < 0) return status;
  try {
    return program.conversion(inputFile, outputFile);
  } catch (const QRXMemoryException&) {
    throw;
  } catch (const std::bad_alloc&) {
    // The run-time library's own exception (a program without the
    // converters' handler): reported like the handler's, while the message
    // instance still lives.
    if (QRXMsg::instanceExists()) {
      try {
        QRXMsg::newHandlerExtended();
      } catch (const QRXMemoryException&) {
      }
    }
    throw QRXMemoryException();
  }
}

}  // namespace

int qrxConverterMain(int argc, char** argv, const QRXConverterProgram& program) {
  if (argc != 3) {
    const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (program.firstLine != nullptr) std::fputs(program.firstLine, stderr);
    std::fprintf(program.usageToStdout ? stdout : stderr, kUsage, name);
    return kExitFailure;
  }
  short status = -2;
  try {
    ConverterNewHandlerGuard handler(program.installNewHandler);
    status = convert(program, argv[1], argv[2]);
  } catch (const std::bad_alloc&) {
    return kExitFailure;
  }
  return QRXMsg::rcToExitCode(status);
}
