/*
 * Turns a V6 result file into a temporary PMML file before an import reads it.
 * qrxCheckV6AndConvertFile opens the given file once, reads its first bytes to find the kind,
 * picks a converter for it and runs that converter under the system code page. The output goes
 * into a QRXV6TempPMML owned by the caller, which is reopened after the conversion because the
 * writer may have replaced the file. Pointing fileName at the temporary file comes last, after the
 * steps that can fail, and the name is usable only while the caller keeps that object.
 */
#include "QRXV6Check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "QRXContextObject.h"
#include "QRXDResTypeCheck.h"
#include "QRXModelFile.h"
#include "QRXMsg.h"
#include "QRXOSInternal.h"
#include "QRXUFile.h"

#if !defined(QRX_SCORE_NOKERNEL)
#include "MDLV6Convert.h"
#include "QRXNeuralAgents.h"
#include "QRXRBFConvert.h"
#include "QRXRegressionV6.h"
#include "QRXTreeV6Convert.h"
#endif

using namespace qrxscoring;

QRXV6TempPMML::~QRXV6TempPMML() { remove(); }

short QRXV6TempPMML::create() {
  // Drops a file from an earlier conversion, so one object can serve several calls without leaking
  // a descriptor or a file.
  remove();
  int fd = -1;
  const std::unique_ptr<char[]> name(QRXUFile::newTempDirFileName(nullptr, "QRX", &fd));
  if (name == nullptr) return -2;
  // The file already exists but mvFd is not set yet, so remove() would skip it; if copying the
  // name throws, it has to be unlinked and closed here.
  try {
    mvPath = QRXString(name.get());
  } catch (...) {
    ::unlink(name.get());
    ::close(fd);
    throw;
  }
  mvFd = fd;
  return 0;
}

short QRXV6TempPMML::reopen() {
  if (mvFd < 0) return -2;
  // mvFd still refers to the file that create() made, even after a converter has renamed another
  // one over its path, and would give the old content. The new descriptor is obtained before the
  // old one is closed, so on failure remove() still finds a held file to clean up.
  const int fd = qrxos::openOwnFile(mvPath.c_str(), O_RDONLY);
  if (fd < 0) {
    remove();
    return -2;
  }
  ::close(mvFd);
  mvFd = fd;
  return 0;
}

short QRXV6TempPMML::readAll(std::vector<unsigned char>& bytes) const {
  bytes.clear();
  if (mvFd < 0) return -2;
  unsigned char chunk[65536];
  off_t at = 0;
  for (;;) {
    // Reading at an explicit offset leaves the descriptor's position alone, so the content can be
    // read again. A failure in the middle returns -2 with the bytes read so far still in the
    // vector.
    const ssize_t n = ::pread(mvFd, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -2;
    if (n == 0) return 0;
    bytes.insert(bytes.end(), chunk, chunk + n);
    at += n;
  }
}

void QRXV6TempPMML::remove() {
  // mvFd is the one mark of a held file: a second call ends here, so the destructor can follow an
  // explicit remove().
  if (mvFd < 0) return;
  ::unlink(mvPath.c_str());
  ::close(mvFd);
  mvFd = -1;
  mvPath = QRXString();
}

namespace {

constexpr int32_t kTypeCheckBytes = 999;

class Descriptor {
 public:
  explicit Descriptor(int fd) : mvFd(fd) {}
  ~Descriptor() {
    if (mvFd >= 0) ::close(mvFd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return mvFd; }

 private:
  int mvFd;
};

// The thread's default converter is the system code page's while a
// converter runs, and the caller's again afterwards, also on an exception.
class SystemConverter {
 public:
  SystemConverter() { mvPrevious = QRXString::temporarilyReplaceDefaultConverter(mvStatus, 0); }
  ~SystemConverter() {
    if (mvStatus == 0 && mvPrevious != nullptr) QRXString::setDefaultConverter(mvPrevious);
  }
  SystemConverter(const SystemConverter&) = delete;
  SystemConverter& operator=(const SystemConverter&) = delete;

 private:
  short mvStatus = 0;
  UConverter* mvPrevious = nullptr;
};

// Judges the kind from at most 999 leading bytes, looping because pread may return fewer than
// asked. The end of a shorter file or a read error ends the loop, and what was read so far is
// judged.
QRXDResTypeCheck::ResultTypeId kindOf(int fd) {
  char head[kTypeCheckBytes + 1];
  ssize_t got = 0;
  while (got < kTypeCheckBytes) {
    const ssize_t n = ::pread(fd, head + got, static_cast<size_t>(kTypeCheckBytes - got), got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  head[got] = '\0';
  return QRXDResTypeCheck(head, static_cast<int32_t>(got)).getKind();
}

#if !defined(QRX_SCORE_NOKERNEL)
// The other kernels' converters name nothing after the given name.
template <short (*convert)(const char*, const char*)>
short plain(const char* v6FileName, const char* pmmlFileName, const char*) {
  return convert(v6FileName, pmmlFileName);
}
#endif

struct Block {
  QRX_MiningFunction function;
  int32_t message;
  QRXDResTypeCheck::ResultTypeId kinds[3];
};

// Tried in this order; function 0 tries all of them.
const Block kBlocks[] = {
    {QRX_MF_CLUSTERING,
     kMsgNotClustering,
     {QRXDResTypeCheck::neuralCluster, QRXDResTypeCheck::demogrCluster, QRXDResTypeCheck::unknown}},
    {QRX_MF_CLASSIFICATION,
     kMsgNotClassification,
     {QRXDResTypeCheck::treeClassif, QRXDResTypeCheck::neuralClassif, QRXDResTypeCheck::unknown}},
    {QRX_MF_PREDICTION,
     kMsgNotPrediction,
     {QRXDResTypeCheck::rbfValPred, QRXDResTypeCheck::neuralValPred, QRXDResTypeCheck::linPolyReg}},
    {QRX_MF_ASSOCIATION,
     kMsgNotAssociation,
     {QRXDResTypeCheck::assoc, QRXDResTypeCheck::unknown, QRXDResTypeCheck::unknown}}};

// Null means that no converter is at hand, which the caller reports as message 8908. In a build
// without kernels only association rules can have one.
QRXV6Converter converterOf(QRXDResTypeCheck::ResultTypeId kind, QRXV6Converter assoc) {
#if defined(QRX_SCORE_NOKERNEL)
  return kind == QRXDResTypeCheck::assoc ? assoc : nullptr;
#else
  switch (kind) {
    case QRXDResTypeCheck::demogrCluster: return plain<qrxDemoClusterConvertV6>;
    case QRXDResTypeCheck::neuralCluster: return plain<qrxNeuralClusterConvertV6>;
    case QRXDResTypeCheck::treeClassif: return plain<qrxTreeClassConvertV6XML>;
    case QRXDResTypeCheck::neuralClassif: return plain<qrxNeuralClassConvertV6>;
    case QRXDResTypeCheck::rbfValPred: return plain<qrxRBFConvertV6>;
    case QRXDResTypeCheck::neuralValPred: return plain<qrxNeuralPredictConvertV6>;
    // The regression model is named after its file.
    case QRXDResTypeCheck::linPolyReg: return qrxRegConvertV6Named;
    case QRXDResTypeCheck::assoc: return assoc;
    default: return nullptr;
  }
#endif
}

}  // namespace

short qrxCheckV6AndConvertFile(QRXContextObject* context, const char* functionName,
                               QRXString& fileName, const char* encoding, int codePage,
                               QRXLocale* locale, int& converted, int callForm,
                               QRX_MiningFunction function, QRXV6TempPMML& temp,
                               QRXV6Converter assocConverter) {
  converted = 0;
  temp.remove();
  short status = context->initErrorAndTrace(functionName, codePage, locale);
  if (status < 0) return status;

  int64_t foreign = -1;
  const Descriptor v6(qrxOpenModelFile(fileName, kCallType, 0, &foreign));
  if (v6.get() < 0) {
    if (foreign >= 0)
      context->generateSqlQrxException(kMsgForeignFile, QRX_SEV_ERROR, fileName.c_str(),
                                       qrxUserName(foreign).c_str());
    else
      context->generateSqlQrxException(kMsgV6CannotOpen, QRX_SEV_ERROR, fileName.c_str(), nullptr);
    return -2;
  }
  const QRXDResTypeCheck::ResultTypeId kind = kindOf(v6.get());
  // Relies on the order of the enumeration: the ids from demogrCluster to assoc are the kinds
  // handled here. For others the call ends with success before a temporary file is made.
  if (kind < QRXDResTypeCheck::demogrCluster || kind > QRXDResTypeCheck::assoc) return 0;

  if (!kOracleVariant && callForm == 1) {
    context->generateSqlQrxException(kMsgV6Refused, QRX_SEV_ERROR, nullptr, nullptr);
    return -2;
  }
  // The Oracle variant has no association converter: it refuses at once
  // what it cannot convert rather than import an empty file.
  if (kOracleVariant && (function == QRX_MF_ASSOCIATION || kind == QRXDResTypeCheck::assoc)) {
    context->generateSqlQrxException(kMsgNotAssociation, QRX_SEV_ERROR, nullptr, nullptr);
    return -2;
  }
  const QRXV6Converter convert = converterOf(kind, assocConverter);

  if (encoding != nullptr && *encoding != '\0')
    QRXMsg::exception(QRX_SEV_WARNING, QRX_SCORING, kMsgV6Encoding);

  if (temp.create() < 0) {
    context->generateSqlQrxException(kMsgV6TempFile, QRX_SEV_ERROR, "NULL", nullptr);
    return -2;
  }

  status = 0;
  {
    // The inner scope restores the caller's default converter before the file is reopened and
    // later messages are made.
    const SystemConverter systemConverter;
    // The converter reads the file opened above, not the name again.
    const std::string v6Path = "/proc/self/fd/" + std::to_string(v6.get());
    // With function 0 and a treeClassif file, the clustering block does not fit and is passed
    // over, then the classification block fits, converts and ends the loop. With function 3 and
    // the same file only the prediction block is looked at, and it reports 8903 with status -2.
    for (const Block& block : kBlocks) {
      if (function != QRX_MF_ANY && function != block.function) continue;
      bool fits = false;
      for (QRXDResTypeCheck::ResultTypeId k : block.kinds) fits = fits || (k == kind);
      if (!fits) {
        if (function == block.function) {
          context->generateSqlQrxException(block.message, QRX_SEV_ERROR, nullptr, nullptr);
          status = -2;
          break;
        }
        continue;
      }
      if (convert == nullptr) {
        context->generateSqlQrxException(kMsgV6NotAvailable, QRX_SEV_ERROR, nullptr, nullptr);
        status = -2;
        break;
      }
      status = convert(v6Path.c_str(), temp.path().c_str(), fileName.c_str());
      // The converter's status is replaced by the one generateKernelMessage returns, which decides
      // below whether the temporary file is kept.
      status = context->generateKernelMessage(status, 0);
      break;
    }
  }

  if (status >= 0 && temp.reopen() < 0) {
    context->generateSqlQrxException(kMsgV6TempFile, QRX_SEV_ERROR, "NULL", nullptr);
    status = -2;
  }
  if (status < 0) {
    temp.remove();
    return status;
  }
  fileName = temp.path();
  converted = 1;
  return 0;
}
