// QRXTrace: the process-wide diagnostic trace.
//
// One singleton writes lines to one trace file. A caller first asks whether a
// line would be written (getTraceLevel() and isComponentActive()), and only
// then formats the line and hands it to trace() with its component and level.
// Level, file and components can be fixed by environment variables; a value
// fixed that way cannot be changed by the program, and an attempt to change it
// is answered by a warning line. The file is opened by the first line that
// needs it, so a run that traces nothing leaves no file. A file that cannot
// be opened (also a symbolic link, or a file that is not ours) switches
// tracing off for the rest of the singleton's life; the line that found it
// raises error 1602 once (at the next start of the thread's message
// instance when the line comes before the instance is whole). The default
// file in a temporary directory that other users share lies in a folder of
// our own there; when another user holds that folder, tracing is off
// without an error.
//
// Thread safety: every write to the file, the start of the file and every
// change of the singleton happen under the trace lock (re-entrant for its
// owner). init() renews the singleton's settings in place, so a reference
// from getInstance() stays valid until exit() or process exit. The level and
// the component switches are atomic plain reads that callers make before
// formatting a line. Lock order: the message map lock may be held while the
// trace lock is taken, and the trace lock while the converter mutex is taken;
// never the reverse.
#ifndef QRX_TRACE_H
#define QRX_TRACE_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include <unicode/utypes.h>

#include "QRXString.h"
#include "qrxexport.h"

class QRXLocale;
class QRXMutexResource;
U_NAMESPACE_BEGIN
class DateFormat;
class Locale;
U_NAMESPACE_END

// Defined with its values in QRXMsg.h (shared by messages and trace); the
// opaque declaration keeps the two headers independent of each other.
enum QRX_Component : int32_t;

enum QRXTRCLVL : int32_t {
  QRXTRC_NONE = 0,
  QRXTRC_MINIMUM = 1,
  QRXTRC_BASIC = 2,
  QRXTRC_MOST = 3,
  QRXTRC_ALL = 4
};

class QRX_EXPORT QRXTrace {
 public:
  static const int32_t cvComponentCount = 13;  // components 0 to 12

  // The singleton, created with the standard variable names (QRX_TRACEFILE,
  // QRX_TRACELEVEL, QRX_TRACECOMP) on first use.
  static QRXTrace& getInstance();

  // Renews the singleton from these variable names and settings; the file
  // is not opened yet. A null or empty variable name means the standard
  // name; a null default file name keeps the file name. 0, or -2 when a step
  // was refused.
  static short init(const char* fileVar, const char* defaultFileName, const char* levelVar,
                    QRXTRCLVL level, const char* compVar, QRX_Component component,
                    UConverter* conv, const QRXLocale* locale);

  // Deletes the singleton; the next getInstance() creates a new one.
  static void exit();

  // One line, written when 1 <= level <= the trace level and the component is
  // one of 0 to 12. The text is in the trace converter's code page.
  void trace(const char* text, QRX_Component component, QRXTRCLVL level);
  void trace(std::ostringstream& text, QRX_Component component, QRXTRCLVL level);

  // The component's switch for 0 to 12; 0 (and a warning line) otherwise.
  int32_t isComponentActive(QRX_Component component);

  // 0 done, -2 refused (fixed by the environment or invalid), and for
  // setTracefileName 1 when the new file could not be opened.
  short setTracefileName(const QRXString& name);
  short setTraceLevel(QRXTRCLVL level);
  short enableComponent(QRX_Component component);   // -2 all, -1 none
  short disableComponent(QRX_Component component);  // -2 all, -1 none
  short setFlush(int32_t on);
  short setAppendMode(int32_t on);
  short setPrintTimestamp(int32_t on);
  short setPrintSourceLine(int32_t on);
  short setConverter(UConverter* conv);
  short setLocale(const QRXLocale* locale);

  QRXTRCLVL getTraceLevel() const {
    return static_cast<QRXTRCLVL>(mvLevel.load(std::memory_order_relaxed));
  }
  // Requires: no other thread changes the trace meanwhile.
  const QRXString& getTracefileName() const { return mvFileName; }
  int32_t getFlush() const { return mvFlush; }
  int32_t getAppendMode() const { return mvAppend; }
  int32_t getPrintTimestamp() const { return mvPrintTimestamp; }
  int32_t getPrintSourceLine() const { return mvPrintSourceLine; }

  ~QRXTrace();
  QRXTrace(const QRXTrace&) = delete;
  QRXTrace& operator=(const QRXTrace&) = delete;

  // The trace lock. It is never destroyed, so exit actions of other
  // libraries may still trace after this library's statics are gone.
  static QRXMutexResource& traceMutexResource();
  static QRXMutexResource& cvTraceMutexResource;

  // Deletes the singleton at process exit.
  class QRX_EXPORT SingletonCleanup {
   public:
    SingletonCleanup() {}
    ~SingletonCleanup();
    SingletonCleanup(const SingletonCleanup&) = delete;
    SingletonCleanup& operator=(const SingletonCleanup&) = delete;
  };
  static SingletonCleanup cvCleanup;

 private:
  // defaultFile as in reset.
  QRXTrace(const char* fileVar, const char* levelVar, const char* compVar,
           const char* defaultFile = nullptr);
  // Gives this object the state a new construction with these names gives,
  // with defaultFile (null: the standard one) as the file when the
  // environment names none. A renewal keeps the converters for setConverter
  // to judge; the locale is the caller's to handle.
  void reset(const char* fileVar, const char* levelVar, const char* compVar,
             const char* defaultFile, bool renewal);
  void release();
  // setLocale, taking spare when it is that locale and none is set.
  short setLocale(const QRXLocale* locale, std::unique_ptr<icu::Locale>& spare);
  // Opens the file once; 0, or -2 when tracing is off for good.
  short start();
  void writeHeader();
  void writeRaw(const std::string& line);
  void note(const std::string& line);     // when the level is above 0 and started
  void warning(const std::string& line);  // when the level is above 0; starts the file
  void readLevel(const char* value);
  void readComponentList(const char* value);
  void setAllComponents(int32_t on);
  void setComponent(int32_t component, int32_t on);
  short changeComponent(QRX_Component component, int32_t enable);
  short setSwitch(int32_t& value, int32_t fixed, int32_t on, const char* refused,
                  const char* changed);
  std::string timestamp();
  // The text in the process's default code page, at most the line limit.
  std::string convertForFile(const char* text);

  QRXString mvFileName;
  int32_t mvFileFixed;
  // The folder of our own that the default file name lies in (a shared
  // temporary directory), made by the start; empty for any other name.
  std::string mvOwnFolder;
  // 1 when the start found mvOwnFolder taken by another user: tracing is
  // off, and no call fails for it.
  int32_t mvFolderRefused = 0;
  QRXString mvFileVar;
  std::atomic<int32_t> mvLevel;
  int32_t mvLevelFixed;
  QRXString mvLevelVar;
  // Zero before the first reset: setComponent reads a switch before it writes it.
  std::atomic<int32_t> mvComponents[cvComponentCount]{};
  int32_t mvComponentsFixed;
  QRXString mvCompVar;
  std::FILE* mvStream;
  int32_t mvFlush;
  int32_t mvFlushFixed;
  int32_t mvAppend;
  int32_t mvAppendFixed;
  int32_t mvPrintTimestamp;
  int32_t mvPrintTimestampFixed;
  int32_t mvPrintSourceLine;
  int32_t mvPrintSourceLineFixed;
  int32_t mvStarted;
  UConverter* mvConverter;
  // What mvConverter was made for: the given converter's name (empty for
  // none) and the process's default code page at that time.
  std::string mvConverterFor;
  std::string mvConverterDefault;
  icu::Locale* mvLocale;
  UConverter* mvFileConverter;    // the process's default code page
  icu::DateFormat* mvDateFormat;  // made on first use for mvLocale

  static std::atomic<QRXTrace*> cvInstance;
};

#endif
