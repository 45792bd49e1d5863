// QRXMsg: the message service of the whole system.
//
// Every thread that works for a caller owns one QRXMsg instance, found by the
// thread id (QRXMutex::getCurrentThreadID) in a process-wide map. The
// instance holds the opened message catalog "qrxmsg82", the converter and
// locale of the caller's texts, the message file, the kept last message, the
// progress status and a memory reserve for the out-of-memory handler.
//
// Nearly every operation comes twice: a static form that looks up the calling
// thread's instance and answers a fixed fallback when there is none, and an
// instance form with the prefix "i". Callers of the instance form test
// instanceExists() first.
//
// Texts: message arguments are NUL-terminated texts in the instance's
// converter code page; a null pointer is an absent argument. Returned texts
// are QRXString values; kernelInfoAsXML returns a new[] text the caller
// deletes with delete[].
//
// Thread safety: the map is guarded by the message map lock
// (cvMsgMapResource). An instance normally serves one thread; with the fixed
// thread id 42 several threads share one, so each instance also has its own
// lock, taken by every public instance operation (re-entrant for its owner).
// Lock order: map lock, then instance lock, then the trace lock; never the
// reverse.
#ifndef QRX_MSG_H
#define QRX_MSG_H

#include <cstdint>
#include <string>
#include <atomic>
#include <cstdio>
#include <ios>
#include <map>
#include <new>

#include <unicode/utypes.h>

#include "QRXMutex.h"
#include "QRXString.h"
#include "qrxexport.h"

struct UConverter;
struct UResourceBundle;
class QRXLocale;
class QRXKernelInfo;
class QRXMsgTableSink;
U_NAMESPACE_BEGIN
class Calendar;
class Locale;
U_NAMESPACE_END

// Components shared by messages and trace. The trace codes and display names
// are in QRXMsg::componentName and the trace.
enum QRX_Component : int32_t {
  QRX_ALL_COMPONENTS = -2,
  QRX_NO_COMPONENT = -1,
  QRX_UTIL = 0,
  QRX_DACC = 1,
  QRX_PPL = 2,
  QRX_KERNEL = 3,
  QRX_STAT = 4,
  QRX_EVL = 5,
  QRX_CSAPI = 6,
  QRX_BRALTOLIB = 7,
  QRX_TARNEXCLI = 8,
  QRX_RESULT = 9,
  QRX_GUI = 10,
  QRX_SCORING = 11,
  QRX_MODELING = 12
};

// Who called the library.
enum QRXCallType : int32_t {
  QRX_CALL_UDF = 0,      // database user-defined function or procedure
  QRX_CALL_ORACLE = 1,   // Oracle external procedure or the Java front end
  QRX_CALL_DBTOOL = 2,   // database tool
  QRX_CALL_PROGRAM = 3   // command-line program
};

// Severities, the same 16-bit values that operations return as status.
const short QRX_SEV_INFO = 0;
const short QRX_SEV_WARNING = 1;
const short QRX_SEV_ERROR = -2;
const short QRX_SEV_SEVERE = -3;

// Answer of the progress operations.
enum QRXCancelState : int32_t {
  QRX_NO_CANCEL_REQUEST = 0,
  QRX_CANCEL_REQUEST_FOUND = 1
};

// Opaque caller identity of 19 bytes; only copied by the kernel.
class QRX_EXPORT QRXCallId {
 public:
  static const int32_t cvSize = 19;

  QRXCallId();  // zero bytes, default
  // Copies 19 bytes; a null pointer gives the default identity.
  explicit QRXCallId(const char* bytes);
  QRXCallId(const QRXCallId& other);
  QRXCallId& operator=(const QRXCallId& other);
  ~QRXCallId() {}

  // Null for the default identity, else the 19 bytes.
  const char* getCallId() const { return mvDefault ? nullptr : mvBytes; }
  int32_t isDefault() const { return mvDefault; }

 private:
  char mvBytes[cvSize];
  int32_t mvDefault;
};

class QRX_EXPORT QRXMsg {
 public:
  // --- life of the calling thread's instance ------------------------------
  // Creates or renews the calling thread's instance and initialises it.
  // Null texts are absent; no catalog name means "qrxmsg82"; no message file
  // means standard error, "NONE" means no message file at all. 0, or -2 when
  // a step failed (message file, catalog, code page; each is reported).
  static short init(QRXCallType callType, const char* callName, const QRXCallId& callId,
                    const char* catalogName, const char* messageFile, const char* errorTable,
                    void* dbDescriptor, UConverter* converter, const QRXLocale* locale);
  // Older form: call type 0, no call name, default identity, no error table,
  // no descriptor; the third to fifth arguments are not used.
  static short init(const char* catalogName, const char* messageFile, const char* unused1,
                    int32_t unused2, const char* unused3, UConverter* converter,
                    const QRXLocale* locale);
  // Call type 3, call name "PMML Conversion".
  static short initForScoringConverter();
  // Ends one init of the calling thread; the last one destroys the instance.
  static void exit();
  static int instanceExists();
  // Requires: instanceExists() is 1. Never adds an entry to the map.
  static QRXMsg& getInstance();
  // Deletes every instance and the map; run once at process exit.
  static void cleanUpMap();

  // --- message texts --------------------------------------------------------
  // The catalog text of number formatted with the arguments {0} to {5};
  // "Messaging not initialized !" without an instance.
  static QRXString getMessage(int32_t number, QRXString defaultText, const char* a0 = nullptr,
                              const char* a1 = nullptr, const char* a2 = nullptr,
                              const char* a3 = nullptr, const char* a4 = nullptr,
                              const char* a5 = nullptr);
  QRXString igetMessage(int32_t number, QRXString defaultText, const char* a0 = nullptr,
                        const char* a1 = nullptr, const char* a2 = nullptr,
                        const char* a3 = nullptr, const char* a4 = nullptr,
                        const char* a5 = nullptr, const char* a6 = nullptr,
                        const char* a7 = nullptr, const char* a8 = nullptr);
  // "<letter> <number>: <text>", the default text "An exception occurred.".
  static QRXString getFullMessage(int32_t number, short severity, const char* a1 = nullptr,
                                  const char* a2 = nullptr, const char* a3 = nullptr,
                                  const char* a4 = nullptr, const char* a5 = nullptr,
                                  const char* a6 = nullptr);
  QRXString igetFullMessage(int32_t number, short severity, const char* a1 = nullptr,
                            const char* a2 = nullptr, const char* a3 = nullptr,
                            const char* a4 = nullptr, const char* a5 = nullptr,
                            const char* a6 = nullptr);
  // Written in front of every message file record.
  static void setMessageHeader(const QRXString& header);

  // A catalog message as a trace line (default text "Trace information.").
  // Message levels 0 and 1 trace at BASIC, 2 at MOST, 3 and more at ALL.
  static void trace(QRX_Component component, int32_t messageLevel, int32_t number,
                    const char* a1 = nullptr, const char* a2 = nullptr,
                    const char* a3 = nullptr, const char* a4 = nullptr,
                    const char* a5 = nullptr, const char* a6 = nullptr);
  // The same with message level 1.
  static void trace(QRX_Component component, int32_t number, const char* a1 = nullptr,
                    const char* a2 = nullptr, const char* a3 = nullptr,
                    const char* a4 = nullptr, const char* a5 = nullptr,
                    const char* a6 = nullptr);

  static const char* componentName(QRX_Component component);
  // "I", "W", "S" or "E" (every other value).
  static const char* severity(short severity);

  // --- raising and the kept last message ------------------------------------
  // Reports one message: message file record, trace line, and the kept
  // message when the keeping rule allows. Returns the severity unchanged.
  short iexception(short severity, QRX_Component component, int32_t number,
                   const char* a1 = nullptr, const char* a2 = nullptr, const char* a3 = nullptr,
                   const char* a4 = nullptr, const char* a5 = nullptr,
                   const char* a6 = nullptr);
  // iexception on the calling thread's instance; without one nothing is
  // written and the severity is returned.
  static short exception(short severity, QRX_Component component, int32_t number,
                         const char* a1 = nullptr, const char* a2 = nullptr,
                         const char* a3 = nullptr, const char* a4 = nullptr,
                         const char* a5 = nullptr, const char* a6 = nullptr);
  // exception, for a message without arguments that can come before the
  // thread's instance is whole (the trace failing at its first line, which
  // may be one that starting the instance writes): while the thread has no
  // instance, or its instance is being started, the message waits and the
  // next start reports it with the other failures of its start.
  static short exceptionWhenStarted(short severity, QRX_Component component, int32_t number);
  static short errorOnlyException(short severity, QRX_Component component, int32_t number,
                                  const char* a1 = nullptr, const char* a2 = nullptr,
                                  const char* a3 = nullptr, const char* a4 = nullptr,
                                  const char* a5 = nullptr, const char* a6 = nullptr);

  static QRXString getLastMessage();  // "Messaging not initialized !"
  static QRXString getLastMessageArg1();  // the others: empty without an instance
  static QRXString getLastMessageArg2();
  static QRXString getLastMessageArg3();
  static QRXString getLastMessageArg4();
  static QRXString getLastMessageArg5();
  static QRXString getLastMessageArg6();
  static int32_t getLastMessageNumber();      // 9999 without an instance
  static QRX_Component getLastComponent();    // 0 without an instance
  static short worstExceptionCode();          // kept severity; -2 without
  // The kept message, its number and severity in one look; false, with
  // nothing given, without an instance.
  static bool getKeptMessage(QRXString& message, int32_t& number, short& severity);
  static short getLastErrorType();            // the same
  static void ignorePreviousError();          // kept severity becomes 0
  // Moves on with every message raised, every change of a kept message and
  // every instance made or ended, in any thread; without a lock. A caller
  // that merged the kept message at one count need not read it again while
  // the count stays.
  static uint64_t changeCount();
  // Return the kept number and reset the kept message; 9999 without one.
  static int32_t resetMessage();
  int32_t iresetMessage();

  // 0 for status 0 and 1, otherwise 2.
  static int rcToExitCode(short status);

  // --- out of memory --------------------------------------------------------
  // Installs newHandler as the process's new-handler; the previous one is
  // restored when the instance is destroyed.
  void setNewHandler();
  static void newHandler();
  // Frees the reserve, reports message 1003 once, then throws a copy of
  // cvMemoryException. Never returns.
  static int newHandlerExtended();
  // Inside a handler of std::bad_alloc: throws it on as QRXMemoryException,
  // through newHandlerExtended when the new-handler did not report it yet.
  [[noreturn]] static void passOutOfMemory();
  // An ICU status of exhausted memory goes the same way, and so does a
  // failed C library call or stream operation after errno ENOMEM or message
  // 1003 (the new-handler's report); otherwise they return.
  static void checkMemory(UErrorCode status);
  static void checkMemoryErrno();
  // A stream swallows the exhaustion of its buffer and only sets its bad
  // bit; a bad stream after errno ENOMEM or message 1003 goes the same way.
  static void checkStream(const std::ios& stream) {
    if (stream.bad()) checkMemoryErrno();
  }
  // An object from ICU's allocator, whose new answers null when memory runs
  // out (or from an ICU factory): null reports and throws the same way.
  template <class T>
  static T* checkMade(T* made) {
    if (made == nullptr) newHandlerExtended();
    return made;
  }

  // --- progress status ------------------------------------------------------
  // Static forms answer the value in brackets without an instance. A thread
  // without an instance has no cancel request, so QRXCancelState answers are
  // 0 then.
  static short initStatus(const char* progressFile);  // (-2)
  short iinitStatus(const char* progressFile);
  static short initStatus(const QRXString& progressTable, const QRXCallId& callId,
                          int32_t number);  // (-2)
  short iinitStatus(const QRXString& progressTable, const QRXCallId& callId, int32_t number);
  static QRXCancelState writeStatus(int32_t phase, int32_t iteration, double progress,
                                    int32_t qualityIndex, double qualityValue,
                                    int32_t statusMessage, const char* t0 = nullptr,
                                    const char* t1 = nullptr, const char* t2 = nullptr,
                                    const char* t3 = nullptr, const char* t4 = nullptr,
                                    const char* t5 = nullptr, const char* t6 = nullptr,
                                    const char* t7 = nullptr, const char* t8 = nullptr);
  QRXCancelState iwriteStatus(int32_t phase, int32_t iteration, double progress,
                              int32_t qualityIndex, double qualityValue, int32_t statusMessage,
                              const char* t0 = nullptr, const char* t1 = nullptr,
                              const char* t2 = nullptr, const char* t3 = nullptr,
                              const char* t4 = nullptr, const char* t5 = nullptr,
                              const char* t6 = nullptr, const char* t7 = nullptr,
                              const char* t8 = nullptr);
  static QRXCancelState updateStatusPhase(int32_t phase, int32_t iteration = 0,
                                          double progress = 0.0);
  QRXCancelState iupdateStatusPhase(int32_t phase, int32_t iteration = 0, double progress = 0.0);
  static QRXCancelState updateStatusIteration(int32_t iteration, double progress);
  QRXCancelState iupdateStatusIteration(int32_t iteration, double progress);
  static QRXCancelState updateStatusProgress(double progress);
  QRXCancelState iupdateStatusProgress(double progress);
  static QRXCancelState incrementStatusIteration(int32_t increment);
  QRXCancelState iincrementStatusIteration(int32_t increment);
  static QRXCancelState incrementStatusProgress(double increment);
  QRXCancelState iincrementStatusProgress(double increment);
  static QRXCancelState updateStatusQuality(int32_t qualityIndex, double qualityValue);
  QRXCancelState iupdateStatusQuality(int32_t qualityIndex, double qualityValue);
  static QRXCancelState updateStatusMessage(int32_t statusMessage, const char* t0 = nullptr,
                                            const char* t1 = nullptr, const char* t2 = nullptr,
                                            const char* t3 = nullptr, const char* t4 = nullptr,
                                            const char* t5 = nullptr, const char* t6 = nullptr,
                                            const char* t7 = nullptr, const char* t8 = nullptr);
  QRXCancelState iupdateStatusMessage(int32_t statusMessage, const char* t0 = nullptr,
                                      const char* t1 = nullptr, const char* t2 = nullptr,
                                      const char* t3 = nullptr, const char* t4 = nullptr,
                                      const char* t5 = nullptr, const char* t6 = nullptr,
                                      const char* t7 = nullptr, const char* t8 = nullptr);
  // Outputs untouched without an instance.
  static void getStatus(int32_t& phase, int32_t& iteration, double& progress,
                        int32_t& qualityIndex, double& qualityValue, int32_t& statusMessage);
  void igetStatus(int32_t& phase, int32_t& iteration, double& progress, int32_t& qualityIndex,
                  double& qualityValue, int32_t& statusMessage);
  static short writeKernelInfo(const QRXKernelInfo& info);  // (-2)
  short iwriteKernelInfo(const QRXKernelInfo& info);
  static short writeCancelRequest();  // (-2)
  short iwriteCancelRequest();
  static int taskIsRunning();  // (0)
  int itaskIsRunning();

  // --- database tables (QRXMsgTableSink.h) -----------------------------------
  // The factory of the sinks that write messages and progress into database
  // tables; set once by a program with a connection, before its first init.
  static void setTableSinkFactory(QRXMsgTableSink* (*factory)(void* dbDescriptor));
  QRXCallType getCallType() const { return mvCallType; }
  const QRXString& getCallName() const { return mvCallName; }
  const QRXCallId& getCallId() const { return mvCallId; }

  // The kernel information as one XML text, for the database variant of the
  // message service; texts are escaped. A new[] text the caller deletes.
  char* kernelInfoAsXML(const QRXKernelInfo& info);

  // --- process-wide state (created in the kernel's start-up order) ---------
  // The out-of-memory reserve of an instance.
  class QRX_EXPORT NewHandlerBuffer {
   public:
    static const uint32_t cvSize = 10000;
    explicit NewHandlerBuffer(bool allocateNow = true) : mvBlock(nullptr) {
      if (allocateNow) allocate();
    }
    ~NewHandlerBuffer() { deallocate(); }
    NewHandlerBuffer(const NewHandlerBuffer&) = delete;
    NewHandlerBuffer& operator=(const NewHandlerBuffer&) = delete;
    void allocate();    // only when no block is held
    void deallocate();  // frees the block, if any
    // Without a block: takes the block of from, or allocates one when from
    // holds none.
    void takeFrom(NewHandlerBuffer& from) {
      if (mvBlock == nullptr) {
        mvBlock = from.mvBlock;
        from.mvBlock = nullptr;
      }
      allocate();
    }
    int isAllocated() const { return mvBlock != nullptr; }

   private:
    char* mvBlock;
  };

  // Runs cleanUpMap at process exit.
  class QRX_EXPORT MsgMapSingletonCleanup {
   public:
    MsgMapSingletonCleanup() {}
    ~MsgMapSingletonCleanup();
    MsgMapSingletonCleanup(const MsgMapSingletonCleanup&) = delete;
    MsgMapSingletonCleanup& operator=(const MsgMapSingletonCleanup&) = delete;
  };

  // These four are defined by the kernel's start-up unit, which creates the
  // process-wide state in its fixed load order:
  //   QRXMemoryException QRXMsg::cvMemoryException;
  //   QRXMsg::InstanceMap* QRXMsg::cvInstances = QRXMsg::createInstanceMap();
  //   QRXMutexResource& QRXMsg::cvMsgMapResource = QRXMsg::msgMapResource();
  //   QRXMsg::MsgMapSingletonCleanup QRXMsg::cvCleanup;
  typedef std::map<int32_t, QRXMsg*> InstanceMap;
  // Thread id to instance; guarded by the map lock. Freed by cleanUpMap.
  static InstanceMap* cvInstances;
  // The map, created when it does not exist yet (a message reported by a
  // static initialiser that ran first creates it early).
  static InstanceMap* createInstanceMap();
  // The map lock. It is never destroyed, so that exit actions of other
  // libraries can still report; code of this library uses msgMapResource(),
  // which is safe during static initialisation too.
  static QRXMutexResource& msgMapResource();
  static QRXMutexResource& cvMsgMapResource;
  static QRXMemoryException cvMemoryException;
  static MsgMapSingletonCleanup cvCleanup;

  ~QRXMsg();
  QRXMsg(const QRXMsg&) = delete;
  QRXMsg& operator=(const QRXMsg&) = delete;

 private:
  // The renewal of old (when given) takes its reserve and format buffer.
  explicit QRXMsg(int32_t refCount, QRXMsg* old = nullptr);
  short iinit(QRXCallType callType, const char* callName, const QRXCallId& callId,
              const char* catalogName, const char* messageFile, const char* errorTable,
              void* dbDescriptor, UConverter* converter, const QRXLocale* locale);
  // Moves the progress status and the call facts of init's carry-over rule.
  void takeProgressFrom(QRXMsg& old);
  // Moves the opened catalog and the out-of-memory text made with it.
  void takeCatalogFrom(QRXMsg& old);
  // Moves the open message file, for iinit to keep when it is still the
  // file its name gives.
  void takeMessageFileFrom(QRXMsg& old);
  // The open message file serves messageFile as a new opening would.
  bool keepsMessageFile(const char* messageFile) const;
  QRXString localeName() const;
  void writeRecord(const QRXString& fullMessage);
  QRXString timestamp();
  void traceLine(QRX_Component component, int32_t level, const QRXString& text);
  QRXCancelState writeCurrentStatus();
  QRXCancelState writeProgressTable();
  QRXCancelState checkAndResetCancelRequest();
  void closeProgress();
  void setProgress(double progress);
  void setStatusTexts(const char* const texts[9]);
  class Locked;
  static std::atomic<QRXMsgTableSink* (*)(void*)>& tableSinkFactory();
  // The calling thread's instance; requires the map lock.
  static QRXMsg* find();
  QRXMutexResource& lockResource() { return mvLock; }

  NewHandlerBuffer mvReserve;
  std::new_handler mvPreviousNewHandler;
  int32_t mvNewHandlerSet;
  int32_t mvReserveReleased;
  QRXString mvOutOfMemoryText;
  int32_t mvRefCount;
  UResourceBundle* mvCatalog;
  // What mvCatalog and mvOutOfMemoryText were made with: the catalog's,
  // the locale's and the converter's names (empty without catalog).
  std::string mvCatalogKey;
  UConverter* mvConverter;
  icu::Locale* mvLocale;
  std::FILE* mvMessageStream;  // stderr, a file, or null for "NONE"
  std::string mvMessageFileName;  // the file mvMessageStream appends to, if any
  uint64_t mvMessageFileDevice;   // and that file's identity
  uint64_t mvMessageFileInode;
  QRXString mvErrorTable;
  QRXString mvProgressTable;
  QRXString mvMessageHeader;
  short mvSeverity;
  int32_t mvNumber;
  QRX_Component mvComponent;
  QRXString mvMessage;
  UChar* mvFormatBuffer;
  int32_t mvFormatCapacity;
  QRXString mvArgs[6];
  icu::Calendar* mvCalendar;
  int32_t mvThreadId;
  QRXCallType mvCallType;
  QRXString mvCallName;
  QRXCallId mvCallId;
  void* mvDbDescriptor;

  // Progress status; moves to a renewed instance.
  std::FILE* mvProgressStream;
  char* mvProgressFile;
  int32_t mvPhase;
  int32_t mvIteration;
  double mvProgress;
  int32_t mvQualityIndex;
  double mvQualityValue;
  int32_t mvStatusMessage;
  char* mvStatusTexts[9];
  int32_t mvProgressTableNumber;
  const QRXKernelInfo* mvKernelInfo;
  int32_t mvKernelInfoAllowed;
  QRXCancelState mvCancelState;

  // The database tables, when init was given a descriptor and a table; the
  // guard keeps a failing message row from reporting itself again.
  QRXMsgTableSink* mvTableSink;
  int32_t mvWritingErrorRow;
  // Set while iinit runs: the converter, catalog and stream are not there yet.
  int32_t mvStarting;

  // Shares the instance between threads under the fixed thread id.
  QRXMutexResource mvLock;
};

// Copies text with its terminating zero; returns destination.
QRX_EXPORT char* qrxStrcpy(char* destination, const char* source);

#endif
