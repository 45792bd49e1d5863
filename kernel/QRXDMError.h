// QRXDMError: the error and start-up object of one call.
//
// Every entry point and program creates one first. Construction chooses the
// code page of the caller's texts (and makes it the thread's default), and
// starts the trace with the QRX_MX_TRACE* variables (its file is opened by
// the first line traced); init() starts the
// calling thread's message instance with its message file. The object keeps
// its own copy of the last error, so that the entry point can hand the text
// and the external code to its host after the work has failed.
//
// Usual sequence: construct with a status variable; when the status is 0
// call init(); on failure call synchronizeWithKernelError() (or report with
// exception()), then read getErrorMsg() and getExternalMsgId().
//
// Ownership: the object owns its converter (getConverter() lends it). An
// initialised object holds one reference on the thread's message instance
// and releases it when destroyed; copies are never initialised by copying.
//
// Thread safety: one object belongs to one call on one thread.
#ifndef QRX_DMERROR_H
#define QRX_DMERROR_H

#include <cstdint>
#include <string>

#include "QRXCodePage.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "qrxexport.h"

struct UConverter;

namespace qrxdmerror {

constexpr const char* kErrorFileVar = "QRX_MX_ERRORFILE";
constexpr const char* kDefaultErrorFile = "qrxMxError.log";
constexpr const char* kTraceFileVar = "QRX_MX_TRACEFILE";
constexpr const char* kDefaultTraceFile = "qrxMxTrace.log";
constexpr const char* kTraceLevelVar = "QRX_MX_TRACELEVEL";
constexpr const char* kTraceCompVar = "QRX_MX_TRACECOMP";
constexpr const char* kConverterCallName = "PMML Conversion";

constexpr int32_t kMsgUnknownCodePage = 1601;
// Raised by the trace itself, at the first line it cannot write.
constexpr int32_t kMsgTraceNotStarted = 1602;

constexpr const char* kCreated = "QRXDMError object created.";
constexpr const char* kDeleted = "QRXDMError object deleted.";
constexpr const char* kInitTwice = "QRXDMError::init() was called more than once";
constexpr const char* kExternalIdFailed = "QRXDMError::getExternalMsgId() failed (";

}  // namespace qrxdmerror

// The message file used when QRX_MX_ERRORFILE names none: qrxMxError.log
// in the caller's temporary directory, or, where that is the /tmp every
// user shares (or another directory other users may write to), in the
// folder qrx-UID there (made mode 0700 by the first call), so that no other
// user can put a file of that name in the way. When another user holds
// that folder, the messages go to the standard error stream and the call
// goes on. The name is given without making the folder.
QRX_EXPORT std::string qrxDefaultErrorFile();

class QRX_EXPORT QRXDMError {
 public:
  // codePage: empty (the platform's default), a code page number in decimal,
  // or a converter name. status: 0, or the negative status of the start-up
  // (the failure is then reported and recorded as the object's error).
  QRXDMError(short& status, QRXCallType callType, const QRXString& callName,
             const QRXLocale& locale, const QRXString& codePage, const QRXCallId& callId);
  // The same with an error table, a progress table and the connected
  // database descriptor (not owned) that the message instance writes them
  // through (QRXMsgTableSink.h); names and descriptor take effect at init.
  QRXDMError(short& status, QRXCallType callType, const QRXString& callName,
             const QRXLocale& locale, const QRXString& codePage, const QRXCallId& callId,
             const QRXString& errorTable, const QRXString& progressTable, void* dbDescriptor);
  // Copies the call facts and the error; the copy is not initialised and
  // gets a converter of its own.
  QRXDMError(const QRXDMError& other);
  QRXDMError& operator=(const QRXDMError&) = delete;
  ~QRXDMError();

  // Starts the calling thread's message instance; 0 or its failure status.
  short init();
  // Starts progress rows in the progress table for the object's call id;
  // task 1 records the task's start and end. -2 without a message instance.
  short initStatus(int32_t task);
  void setExceptionTable(const QRXString& name) { mvErrorTable = name; }
  void setProgressTable(const QRXString& name) { mvProgressTable = name; }
  void setDatabaseInfo(const QRXString& errorTable, const QRXString& progressTable,
                       void* dbDescriptor) {
    mvErrorTable = errorTable;
    mvProgressTable = progressTable;
    mvDbDescriptor = dbDescriptor;
  }
  void setDatabaseDescriptor(void* dbDescriptor) { mvDbDescriptor = dbDescriptor; }
  // Reports a message (starting the message instance first when needed) and
  // records it as the object's error.
  void exception(short severity, QRX_Component component, int32_t number,
                 const char* a1 = nullptr, const char* a2 = nullptr, const char* a3 = nullptr,
                 const char* a4 = nullptr, const char* a5 = nullptr, const char* a6 = nullptr);
  // Copies the thread's kept message into the object.
  void synchronizeWithKernelError();
  // The same with the kept message as the caller read it (getKeptMessage).
  void synchronizeWithKernelError(const QRXString& message, int32_t number, short severity);
  // Clears the object's error and the thread's kept message.
  void resetErrorState();

  const QRXString& getErrorMsg() const { return mvErrorMsg; }
  int32_t getErrorMsgId() const { return mvErrorNumber; }
  UConverter* getConverter() const { return mvConverter; }
  // The host's code of the object's error ("00000" without one).
  QRXString getExternalMsgId() const;

  // A new converter for codePage (read as in the constructor), made the
  // thread's default too when makeDefault is not 0; null on failure.
  UConverter* createConverter(const QRXString& codePage, int makeDefault);
  // -2 for the object's own converter (kept), else deletes conv; 0.
  short deleteConverter(UConverter* conv);

  // Starts the trace with the QRX_MX_TRACE* variables.
  static short initTrace(UConverter* conv, const QRXLocale* locale);
  // An object for a converter program (call type 3, "PMML Conversion", the
  // default locale and code page); the caller then runs init() on it.
  static QRXDMError initForPMMLConverter(short& status);

 private:
  short startUp();

  QRXCallType mvCallType;
  QRXString mvCallName;
  QRXLocale mvLocale;
  QRXString mvCodePage;
  QRXCallId mvCallId;
  QRXString mvErrorMsg;
  int32_t mvErrorNumber;
  short mvErrorSeverity;
  int32_t mvInitialised;
  UConverter* mvConverter;
  QRXString mvErrorTable;
  QRXString mvProgressTable;
  void* mvDbDescriptor = nullptr;
};

#endif
