#include "QRXScoringInterface.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <new>
#include <string>

#include "QRXCodePage.h"
#include "QRXContextObject.h"
#include "QRXDResTypeCheck.h"
#include "QRXHeadedModel.h"
#include "QRXModelOpen.h"
#include "QRXMsg.h"
#include "QRXMutex.h"
#include "QRXNewHandler.h"
#include "QRXOpenedModel.h"
#include "QRXSQLError.h"
#include "QRXScoringTask.h"

namespace {

constexpr int32_t kUtf8 = 1208;
constexpr int32_t kMsgOutOfMemory = 8920;
constexpr int32_t kMsgModelFile = 1801;
constexpr int32_t kMsgNotInitialised = 8809;  // (the object's name)
constexpr int32_t kMsgV6Model = 8810;
// What the result type check reads of a model's start.
constexpr int32_t kTypeCheckBytes = 999;

// The Unicode library's caches are made while the library loads, before a
// member runs: their first making cannot be undone when memory runs out.
const bool gUnicodeCachesMade = qrxMakeUnicodeCaches();

// All threads share the kernel's per-thread state (the fixed thread id):
// one call at a time in the whole process.
std::mutex& processLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The task of the opened model: the one task, under the empty name.
const QRXString& taskKey() {
  static const QRXString* key = new QRXString("");
  return *key;
}

// The model file is the calling program's own: it is read as the process
// may read it, but only when it is a regular file (a FIFO would block).
bool readRegularFile(const char* path, std::string& bytes) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < INT32_MAX - 2;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (ok && got < bytes.size()) {
      const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

QRXScoringInterface::QRXScoringInterface(const char* n)
    : name(n != nullptr ? n : ""), context(nullptr), pendingModel(nullptr), newModel(1),
      lastResult(nullptr) {
  QRXMutex::cvFixedThreadID = 1;
}

QRXScoringInterface::~QRXScoringInterface() {
  std::lock_guard<std::mutex> hold(processLock());
  delete context;
  delete pendingModel;
}

// Message 8920 in the context's buffers; -2. An init that could not make
// its context makes one for the report (it stays uninitialised).
static short reportOutOfMemory(QRXScoringInterface& s) {
  s.lastResult = nullptr;
  try {
    if (s.context == nullptr) s.context = new QRXContextObject(nullptr, nullptr);
    qrxGenerateSQLError(-2, kMsgOutOfMemory, s.context->getSqlState(), s.context->getMessageText(), kUtf8,
                        s.name.c_str(), nullptr, nullptr, nullptr);
  } catch (...) {
    // Nothing is left to say it with.
  }
  return -2;
}

// Runs body with the scoring library's new-handler; out of memory is -2 with
// message 8920 in the context's buffers. A member called before a
// successful init answers -2 with message 8809 in buffers of its own.
template <class Body>
static short guarded(QRXScoringInterface& s, bool needsContext, Body&& body) {
  std::lock_guard<std::mutex> hold(processLock());
  try {
    QRXNewHandler handler;
    if (needsContext && (s.context == nullptr || !s.context->isErrorAndTraceInitialized())) {
      if (s.context == nullptr) s.context = new QRXContextObject(nullptr, nullptr);
      s.lastResult = nullptr;
      return qrxGenerateSQLError(-2, kMsgNotInitialised, s.context->getSqlState(), s.context->getMessageText(),
                                 kUtf8, s.name.c_str(), nullptr, s.name.c_str(), nullptr);
    }
    // The buffers tell of this call only.
    if (s.context != nullptr && s.context->getSqlState() != nullptr) {
      s.context->getSqlState()[0] = '\0';
      s.context->getMessageText()[0] = '\0';
    }
    return body();
  } catch (const std::bad_alloc&) {
  } catch (...) {
    // Nothing else may leave a member: the caller is a Java virtual machine.
    return -2;
  }
  return reportOutOfMemory(s);
}

short QRXScoringInterface::outOfMemory() {
  std::lock_guard<std::mutex> hold(processLock());
  return reportOutOfMemory(*this);
}

short QRXScoringInterface::init(const char* language, const char* country) {
  return guarded(*this, false, [&]() -> short {
    delete context;
    context = nullptr;
    context = new QRXContextObject(nullptr, nullptr);
    QRXString::setDefaultLocale(QRXString(language != nullptr ? language : ""),
                                QRXString(country != nullptr ? country : ""));
    return context->initErrorAndTrace(name.c_str(), kUtf8, &QRXString::getDefaultLocale());
  });
}

short QRXScoringInterface::loadModel(const char* fileName, long) {
  return guarded(*this, true, [&]() -> short {
    const char* file = fileName != nullptr ? fileName : "";
    std::string bytes;
    if (!readRegularFile(file, bytes)) {
      delete pendingModel;
      pendingModel = nullptr;
      lastResult = nullptr;
      context->removeAllScoringTasks();
      newModel = 1;
      mvPendingStatus = 0;
      mvLoadFile = file;
      mvLoadMessage = kMsgModelFile;
      return reportLoadFailure();
    }
    return load(bytes.data(), static_cast<int>(bytes.size()));
  });
}

short QRXScoringInterface::load(const char* data, int length) {
  delete pendingModel;
  pendingModel = nullptr;
  lastResult = nullptr;
  context->removeAllScoringTasks();
  // A new model reports its first warning again.
  context->forgetReportedWarning();
  newModel = 1;
  mvLoadMessage = 0;
  mvLoadFile.clear();
  mvPendingStatus = 0;
  const int32_t head = data != nullptr && length > 0 ? (length < kTypeCheckBytes ? length : kTypeCheckBytes) : 0;
  const QRXDResTypeCheck::ResultTypeId kind =
      head > 0 ? QRXDResTypeCheck(data, head).getKind() : QRXDResTypeCheck::unknown;
  if (kind != QRXDResTypeCheck::unknown && kind != QRXDResTypeCheck::xmlDocument) {
    // A V6 result is converted by its converter program, not read as PMML.
    mvLoadMessage = kMsgV6Model;
    return reportLoadFailure();
  }
  short status = 0;
  pendingModel = new QRXHeadedModel(status, QRX_CALL_ORACLE, name, QRXString::getDefaultLocale(),
                                    QRXString("utf-8"), reinterpret_cast<const unsigned char*>(data),
                                    data != nullptr && length > 0 ? length : 0, 1);
  newModel = 1;
  if (status >= 0) return status;
  mvPendingStatus = status;
  return reportLoadFailure();
}

short QRXScoringInterface::reportLoadFailure() {
  if (pendingModel != nullptr && mvPendingStatus < 0) {
    qrxReportSQLError(*pendingModel, context->getSqlState(), context->getMessageText());
    return mvPendingStatus;
  }
  if (mvLoadMessage == 0) return 0;
  return qrxGenerateSQLError(-2, mvLoadMessage, context->getSqlState(), context->getMessageText(), kUtf8,
                             name.c_str(), &QRXString::getDefaultLocale(),
                             mvLoadFile.empty() ? nullptr : mvLoadFile.c_str(), nullptr);
}

short QRXScoringInterface::loadModelFromBuffer(const char* data, int length) {
  return guarded(*this, true, [&]() -> short { return load(data, length); });
}

short QRXScoringInterface::scoreRecord(const char* record) {
  return guarded(*this, true, [&]() -> short {
    lastResult = nullptr;
    // A record that failed before is forgotten: the task serves the next.
    if (QRXMsg::instanceExists()) QRXMsg::resetMessage();
    QRXScoringTask* task = nullptr;
    if (newModel == 1) {
      // A failed load fails every record with its own cause, not with a
      // model that cannot be opened. Nothing loaded yet is such a model.
      const short failed = reportLoadFailure();
      if (failed < 0) return failed;
      if (pendingModel == nullptr) return -2;
      short status = 0;
      QRXOpenedModel* opened = qrxModelOpen(status, context, *pendingModel, QRX_MF_ANY, nullptr);
      if (opened == nullptr || status < 0) return status < 0 ? status : static_cast<short>(-2);
      opened->incrementUseCount();
      QRXXMLScoringTask* made = new QRXXMLScoringTask(status, opened, nullptr);
      status = context->generateKernelMessage(status, 0);
      if (status < 0) {
        delete made;
        return status;
      }
      context->addScoringTask(taskKey(), made);
      delete pendingModel;
      pendingModel = nullptr;
      newModel = 0;
      task = made;
    } else {
      task = context->getScoringTask(taskKey());
      if (task == nullptr) return -2;
    }
    char* text = nullptr;
    const short status =
        qrxModelFetch(context, task->castXML(), const_cast<char*>(record != nullptr ? record : ""), &text);
    lastResult = status == 0 ? text : nullptr;
    return status;
  });
}

const char* QRXScoringInterface::sqlState() const {
  return context != nullptr && context->getSqlState() != nullptr ? context->getSqlState() : "";
}

const char* QRXScoringInterface::message() const {
  if (context == nullptr || context->getMessageText() == nullptr) return "";
  return qrxWholeMessage(context->getMessageText());
}
