#include "QRXConverterMain.h"

#include <cstring>
#include <new>

#include "QRXAtomicFile.h"
#include "QRXConverterCheck.h"
#include "QRXDMError.h"
#include "QRXMsg.h"
#include "QRXString.h"

using namespace qrxconv;

namespace {

// "cannot write the file" of the results library.
constexpr int32_t kMsgCannotWrite = 2023;
// The message instance's line for message 1003, for exhaustion before
// there is an instance to write it.
constexpr const char* kOutOfMemoryLine = "S 1003: Memory allocation error occurred.\n";

// Set when the message instance has reported the exhaustion.
bool gOutOfMemoryReported = false;

}  // namespace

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

// The conversion's status, or the check's failure status.
short checked(short status, const QRXConverterProgram& program, const char* file) {
  if (status < 0 || status > 1) return status;
  const short check = qrxCheckConvertedFile(file, program.importFunction);
  return check < 0 ? check : status;
}

// The conversion writes a temporary file beside the output, which replaces
// the output once it passes the import's checks.
short convertAndCheck(const QRXConverterProgram& program, const char* inputFile, const char* outputFile) {
  if (program.importFunction == 0) return program.conversion(inputFile, outputFile);
  QRXAtomicFile output(outputFile, QRXAtomicFile::kByName);
  // No file can be made beside the output: the conversion says why.
  if (!output.isOpen()) return checked(program.conversion(inputFile, outputFile), program, outputFile);
  const short status = checked(program.conversion(inputFile, output.temporaryPath()), program, output.temporaryPath());
  if (status < 0 || status > 1) return status;
  if (!output.commit()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCannotWrite, outputFile);
  return status;
}

short convert(const QRXConverterProgram& program, const char* inputFile, const char* outputFile) {
  short status = 0;
  QRXDMError error = QRXDMError::initForPMMLConverter(status);
  try {
    if (status >= 0) status = error.init();
    if (status < 0) return status;
    return convertAndCheck(program, inputFile, outputFile);
  } catch (const QRXMemoryException&) {
    gOutOfMemoryReported = QRXMsg::instanceExists() != 0;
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
      gOutOfMemoryReported = true;
    }
    throw QRXMemoryException();
  }
}

}  // namespace

int qrxConverterMain(int argc, char** argv, const QRXConverterProgram& program) {
  const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  // The programs take no options: --help and -h ask for the usage line
  // (exit 0), any other argument that starts with "-" is refused with it.
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a == nullptr || a[0] != '-' || a[1] == '\0') continue;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fprintf(stdout, kUsage, name);
      return kExitSuccess;
    }
    std::fprintf(program.usageToStdout ? stdout : stderr, kUsage, name);
    return kExitFailure;
  }
  if (argc != 3) {
    if (program.firstLine != nullptr) std::fputs(program.firstLine, stderr);
    std::fprintf(program.usageToStdout ? stdout : stderr, kUsage, name);
    return kExitFailure;
  }
  // A program killed halfway leaves no half-written files beside its output.
  QRXAtomicFile::removeTemporariesOnSignal();
  short status = -2;
  try {
    ConverterNewHandlerGuard handler(program.installNewHandler);
    status = convert(program, argv[1], argv[2]);
  } catch (const std::bad_alloc&) {
    if (!gOutOfMemoryReported) std::fputs(kOutOfMemoryLine, stderr);
    return kExitFailure;
  }
  return QRXMsg::rcToExitCode(status);
}
