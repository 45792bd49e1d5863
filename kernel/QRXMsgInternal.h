// Internal to the kernel library: helpers shared by the message service's
// source files (instance lock, conversions through the instance converter,
// number text, trace shortcuts).
#ifndef QRX_MSG_INTERNAL_H
#define QRX_MSG_INTERNAL_H

#include <cstdint>
#include <optional>
#include <string>

#include <unicode/unistr.h>

#include "QRXMsg.h"

namespace qrxmsg {

// The size in bytes at which the message file is moved aside.
constexpr const char* kErrorFileSizeVar = "QRX_MX_ERRORFILE_MAXSIZE";

// Fixed texts of the message service.
constexpr const char* kNotInitialized = "Messaging not initialized !";
constexpr const char* kDefaultFullText = "An exception occurred.";
constexpr const char* kDefaultTraceText = "Trace information.";
constexpr const char* kOutOfMemoryText = "Memory allocation error occurred.";
constexpr const char* kDefaultCatalog = "qrxmsg82";
constexpr const char* kNoMessageFile = "NONE";
constexpr const char* kNoCodepageLine = "No Message here: System codepage not recognized";
constexpr int32_t kNoInstanceNumber = 9999;
constexpr uint32_t kRecordMessageBytes = 1024;
constexpr int32_t kTimestampChars = 500;
constexpr int32_t kFormatBufferUnits = 1024;

// Message numbers raised by the message service itself (component 1).
constexpr int32_t kMsgOutOfMemory = 1003;
constexpr int32_t kMsgMessageFile = 2097;
constexpr int32_t kMsgCatalog = 2499;
constexpr int32_t kMsgCodepage = 2770;
constexpr int32_t kMsgProgressOpen = 2186;
constexpr int32_t kMsgProgressName = 2187;
constexpr int32_t kMsgProgressFailed = 2188;
constexpr int32_t kMsgProgressWrite = 2190;
constexpr int32_t kMsgTableWrite = 2756;

std::string decimal(int64_t value);
// A copy with a representation of its own. Texts that enter or leave an
// instance are copied this way: the reference count of a shared
// representation is not thread-safe, and a shared instance serves several
// threads.
inline QRXString detached(const QRXString& s) { return QRXString(s.c_str(), s.length()); }
QRXString qdecimal(int64_t value);

// Conversions through one converter; ok is cleared on failure.
std::string fromUnits(UConverter* conv, const UChar* units, int32_t n, bool& ok);
icu::UnicodeString toUnits(UConverter* conv, const char* bytes, int32_t n, bool& ok);

// Whether a trace line of this component and level would be written.
bool traceOn(QRX_Component component, int32_t level);
void traceText(QRX_Component component, int32_t level, const QRXString& text);

// The system's text for an error number.
std::string errorText(int err);

}  // namespace qrxmsg

// The instance whose lock the calling thread holds, or null.
extern thread_local QRXMsg* tQrxHeldInstance;

// Scoped lock of one instance; nests on the owning thread.
class QRXMsgGuard {
 public:
  explicit QRXMsgGuard(QRXMsg* msg, QRXMutexResource& res)
      : mvLock(res), mvPrevious(tQrxHeldInstance) {
    tQrxHeldInstance = msg;
  }
  ~QRXMsgGuard() { tQrxHeldInstance = mvPrevious; }
  QRXMsgGuard(const QRXMsgGuard&) = delete;
  QRXMsgGuard& operator=(const QRXMsgGuard&) = delete;

 private:
  QRXMutex mvLock;
  QRXMsg* mvPrevious;
};

// The calling thread's instance with its lock held, for the static forms;
// get() is null when the thread has none.
class QRXMsg::Locked {
 public:
  Locked();
  ~Locked() { tQrxHeldInstance = mvPrevious; }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  QRXMsg* get() const { return mvMsg; }

 private:
  QRXMsg* mvMsg;
  QRXMsg* mvPrevious;
  std::optional<QRXMutex> mvLock;
};

#endif
