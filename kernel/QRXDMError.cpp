#include "QRXDMError.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <unicode/ucnv.h>

#include "QRXConverters.h"
#include "QRXEnvironment.h"
#include "QRXErrorMap.h"
#include "QRXMutex.h"
#include "QRXOSInternal.h"
#include "QRXTempDir.h"
#include "QRXTrace.h"

using namespace qrxdmerror;

namespace {

void traceLine(QRXTRCLVL level, const char* text) {
  QRXTrace& t = QRXTrace::getInstance();
  if (t.getTraceLevel() >= level && t.isComponentActive(QRX_DACC)) t.trace(text, QRX_DACC, level);
}

// A code page text is a number when the whole of it reads as one.
bool readCodePage(const QRXString& text, int& number) {
  number = 0;
  if (text.empty()) return true;
  const char* begin = text.c_str();
  const char* end = begin + text.length();
  auto res = std::from_chars(begin, end, number);
  return res.ec == std::errc() && res.ptr == end;
}

// The message file named by the environment, when it can be appended to.
bool usableErrorFile(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  // "NONE" asks for no message file at all: probing it would create one.
  if (std::strcmp(name, "NONE") == 0) return true;
  const int fd = qrxos::openOwnFile(name, O_WRONLY | O_APPEND | O_CREAT);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// qrxDefaultErrorFile for this value of TMPDIR. make: the folder of our own
// in a shared directory is made when missing; when another user holds it,
// the name is empty (the messages go to the standard error stream).
std::string defaultErrorFile(bool tempDirSet, std::string tempDir, bool make) {
  const bool given = tempDirSet && !tempDir.empty();
  const std::string dir = qrxTempDirectoryOf(tempDirSet, std::move(tempDir));
  const std::string folder = qrxOwnFileFolder(given, dir);
  if (make && folder != dir && !qrxMakeOwnFileFolder(folder)) return std::string();
  return folder + kDefaultErrorFile;
}

// Whether the thread's default converter is already one of conv's name. It
// then stays, reset, as a new one of that name would start: every entry
// point makes its code page the default again, mostly the same one.
bool defaultIsAlike(UConverter* conv) {
  // A thread without one gets it here, outside the lock: making it may
  // report running out of memory.
  if (QRXString::getDefaultConverter() == nullptr) return false;
  // Under the lock no thread that shares the default replaces it, and none
  // converts through it.
  QRXMutex lock(qrxConverterMutex());
  UConverter* current = QRXString::getDefaultConverter();
  if (current == nullptr) return false;
  UErrorCode e1 = U_ZERO_ERROR, e2 = U_ZERO_ERROR;
  const char* own = ucnv_getName(conv, &e1);
  const char* held = ucnv_getName(current, &e2);
  if (U_FAILURE(e1) || U_FAILURE(e2) || own == nullptr || held == nullptr || std::strcmp(own, held) != 0)
    return false;
  ucnv_reset(current);
  return true;
}

}  // namespace

QRXDMError::QRXDMError(short& status, QRXCallType callType, const QRXString& callName,
                       const QRXLocale& locale, const QRXString& codePage,
                       const QRXCallId& callId)
    : mvCallType(callType),
      mvCallName(callName),
      mvLocale(locale),
      mvCodePage(codePage),
      mvCallId(callId),
      mvErrorNumber(0),
      mvErrorSeverity(0),
      mvInitialised(0),
      mvConverter(nullptr) {
  // A start-up that runs out of memory leaves no object whose destructor
  // would close the converter it opened.
  try {
    status = startUp();
  } catch (...) {
    QRXString::deleteConverter(mvConverter);
    throw;
  }
}

QRXDMError::QRXDMError(short& status, QRXCallType callType, const QRXString& callName,
                       const QRXLocale& locale, const QRXString& codePage,
                       const QRXCallId& callId, const QRXString& errorTable,
                       const QRXString& progressTable, void* dbDescriptor)
    : QRXDMError(status, callType, callName, locale, codePage, callId) {
  mvErrorTable = errorTable;
  mvProgressTable = progressTable;
  mvDbDescriptor = dbDescriptor;
}

QRXDMError::QRXDMError(const QRXDMError& other)
    : mvCallType(other.mvCallType),
      mvCallName(other.mvCallName),
      mvLocale(other.mvLocale),
      mvCodePage(other.mvCodePage),
      mvCallId(other.mvCallId),
      mvErrorMsg(other.mvErrorMsg),
      mvErrorNumber(other.mvErrorNumber),
      mvErrorSeverity(other.mvErrorSeverity),
      mvInitialised(0),
      mvConverter(nullptr),
      mvErrorTable(other.mvErrorTable),
      mvProgressTable(other.mvProgressTable),
      mvDbDescriptor(other.mvDbDescriptor) {
  // Opened last: nothing after it can fail and leave it open.
  if (other.mvConverter != nullptr)
    mvConverter = QRXString::createConverter(QRXString::getConverterName(other.mvConverter));
}

QRXDMError::~QRXDMError() {
  if (mvInitialised) QRXMsg::exit();
  if (mvConverter != nullptr) QRXString::deleteConverter(mvConverter);
  // Writing the line allocates; a destructor that threw would end the host.
  try {
    traceLine(QRXTRC_ALL, kDeleted);
  } catch (...) {
  }
}

short QRXDMError::startUp() {
  short status = 0;
  mvConverter = createConverter(mvCodePage, 1);
  if (mvConverter != nullptr) {
    status = initTrace(mvConverter, &mvLocale);
    if (status < 0) exception(-2, QRX_DACC, kMsgTraceNotStarted);
  } else {
    exception(-2, QRX_DACC, kMsgUnknownCodePage, mvCodePage.c_str());
    status = -2;
  }
  traceLine(QRXTRC_ALL, kCreated);
  return status;
}

UConverter* QRXDMError::createConverter(const QRXString& codePage, int makeDefault) {
  int number = 0;
  const bool isNumber = readCodePage(codePage, number);
  std::unique_ptr<UConverter, void (*)(UConverter*)> made(
      isNumber ? QRXString::createConverter(number) : QRXString::createConverter(codePage),
      &QRXString::deleteConverter);
  // Setting the default makes the same converter: without one, none is set.
  if (!makeDefault || made == nullptr) return made.release();
  if (!defaultIsAlike(made.get())) {
    const short set = isNumber ? QRXString::setDefaultConverter(number)
                               : QRXString::setDefaultConverter(codePage);
    if (set < 0) return nullptr;
  }
  return made.release();
}

short QRXDMError::deleteConverter(UConverter* conv) {
  if (conv == mvConverter) return -2;
  if (conv != nullptr) QRXString::deleteConverter(conv);
  return 0;
}

short QRXDMError::initTrace(UConverter* conv, const QRXLocale* locale) {
  return QRXTrace::init(kTraceFileVar, kDefaultTraceFile, kTraceLevelVar, QRXTRC_MINIMUM,
                        kTraceCompVar, static_cast<QRX_Component>(-2), conv, locale);
}

short QRXDMError::init() {
  if (mvInitialised) {
    traceLine(QRXTRC_ALL, kInitTwice);
    QRXMsg::exit();
  }
  std::string file;
  const char* const names[2] = {kErrorFileVar, "TMPDIR"};
  std::string values[2];
  bool set[2];
  qrxGetEnvironments(names, 2, values, set);
  if (set[0] && usableErrorFile(values[0].c_str()))
    file = values[0];
  else if (mvCallType != QRX_CALL_PROGRAM)
    file = defaultErrorFile(set[1], std::move(values[1]), true);
  const short status =
      QRXMsg::init(mvCallType, mvCallName.c_str(), mvCallId, nullptr,
                   file.empty() ? nullptr : file.c_str(),
                   mvErrorTable.c_str()[0] != '\0' ? mvErrorTable.c_str() : nullptr,
                   mvDbDescriptor, mvConverter, &mvLocale);
  mvInitialised = 1;
  if (status != 0) synchronizeWithKernelError();
  return status;
}

short QRXDMError::initStatus(int32_t task) {
  if (!QRXMsg::instanceExists()) {
    synchronizeWithKernelError();
    return QRX_SEV_ERROR;
  }
  const short status = QRXMsg::initStatus(mvProgressTable, mvCallId, task);
  if (status != 0) synchronizeWithKernelError();
  return status;
}

void QRXDMError::exception(short severity, QRX_Component component, int32_t number,
                           const char* a1, const char* a2, const char* a3, const char* a4,
                           const char* a5, const char* a6) {
  if (!mvInitialised) init();
  QRXMsg::exception(severity, component, number, a1, a2, a3, a4, a5, a6);
  mvErrorSeverity = severity;
  mvErrorNumber = number;
  mvErrorMsg = QRXMsg::getFullMessage(number, severity, a1, a2, a3, a4, a5, a6);
}

void QRXDMError::synchronizeWithKernelError() {
  if (!mvInitialised) return;
  QRXString message;
  int32_t number = 0;
  short severity = 0;
  if (QRXMsg::getKeptMessage(message, number, severity)) {
    synchronizeWithKernelError(message, number, severity);
    return;
  }
  // Without an instance: the fallbacks of the message service.
  mvErrorMsg = QRXMsg::getLastMessage();
  mvErrorNumber = QRXMsg::getLastMessageNumber();
  mvErrorSeverity = QRXMsg::worstExceptionCode();
}

void QRXDMError::synchronizeWithKernelError(const QRXString& message, int32_t number,
                                            short severity) {
  if (!mvInitialised) return;
  mvErrorMsg = message;
  mvErrorNumber = number;
  mvErrorSeverity = severity;
}

void QRXDMError::resetErrorState() {
  mvErrorNumber = 0;
  mvErrorMsg = QRXString();
  mvErrorSeverity = 0;
  if (mvInitialised && QRXMsg::instanceExists()) QRXMsg::getInstance().iresetMessage();
}

QRXString QRXDMError::getExternalMsgId() const {
  QRXString code("00000");
  if (QRXErrorMap::getExternalError(mvCallType, mvErrorNumber, mvErrorSeverity, code) < 0) {
    char digits[16];
    auto res = std::to_chars(digits, digits + sizeof digits, mvErrorNumber);
    traceLine(QRXTRC_MINIMUM, (kExternalIdFailed + std::string(digits, res.ptr) + ")").c_str());
  }
  return code;
}

QRXDMError QRXDMError::initForPMMLConverter(short& status) {
  const QRXDMError first(status, QRX_CALL_PROGRAM, QRXString(kConverterCallName),
                         QRXString::getDefaultLocale(), QRXString(), QRXCallId());
  return QRXDMError(first);
}

std::string qrxDefaultErrorFile() {
  std::string tempDir;
  const bool set = qrxGetEnvironment("TMPDIR", tempDir);
  return defaultErrorFile(set, std::move(tempDir), false);
}
