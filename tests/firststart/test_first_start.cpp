// What a process makes once (the XML library's start, the function
// registries) under a failed allocation at every point: the failing call may
// end in an out-of-memory exception, and the next call must work. Each point
// runs in a child of its own, so every start is a first one.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unicode/dcfmtsym.h>
#include <unicode/ucnv.h>
#include <unicode/ures.h>

#include "QRXCodePage.h"
#include "QRXDMemData.h"
#include "QRXDOMDocument.h"
#include "QRXFunction.h"
#include "QRXLangContext.h"
#include "QRXMsg.h"
#include "QRXPgRows.h"
#include "QRXUdfFrame.h"
#include "XkitInitializer.h"
#include "qrx_alloc_fail.h"

// The dynamic loader keeps the dependency list of a library it loaded
// through the injected allocator, which the leak checker cannot follow.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_map_object_deps\n"; }

namespace {

// The points n at which work, with its nth allocation failing, was not
// followed by check holding (or the child did not end normally).
std::vector<int64_t> pointsWhereRetryFails(const std::function<void()>& work,
                                           const std::function<bool()>& check) {
  int fds[2];
  if (pipe(fds) != 0) return {-1};
  pid_t pid = fork();
  if (pid == 0) {
    qrxAllocFailArm(0);
    work();
    const int64_t count = qrxAllocFailDisarm();
    _exit(write(fds[1], &count, sizeof count) == sizeof count && check() ? 0 : 1);
  }
  int64_t count = 0;
  close(fds[1]);
  const bool counted = read(fds[0], &count, sizeof count) == sizeof count;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!counted || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || count == 0) return {0};
  std::vector<int64_t> failing;
  for (int64_t n = 1; n <= count; ++n) {
    pid = fork();
    if (pid == 0) {
      qrxAllocFailArm(n);
      try {
        work();
      } catch (const std::bad_alloc&) {
      }
      qrxAllocFailDisarm();
      _exit(check() ? 0 : 1);
    }
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failing.push_back(n);
  }
  return failing;
}

bool parses(const char* text) {
  QRXLangContext context;
  const QRXDMemData data(reinterpret_cast<const unsigned char*>(text),
                         static_cast<uint32_t>(std::strlen(text)), "first");
  QRXDOMDocument d;
  return QRXDOMDocument::parseDocument(data, 0, &context, d) == 0;
}

// The next call starts the library, also after a start that failed in the
// Unicode library's own allocation of the parser's local code page converter
// (which no room reaches: the half-made start is undone).
TEST(FirstStart, xmlLibraryStartsOnTheNextCallAfterMemoryRanOutInItsStart) {
  const std::vector<int64_t> failing = pointsWhereRetryFails(
      [] { XkitInitializer::initialize(); },
      [] {
        try {
          XkitInitializer::initialize();
          return parses("<PMML version=\"2.1\"><Header/></PMML>");
        } catch (...) {
          return false;
        }
      });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
}

TEST(FirstStart, builtInFunctionsAreAllThereAfterMemoryRanOutWhileDeclaringThem) {
  const std::vector<int64_t> failing = pointsWhereRetryFails(
      [] { QRXFunction<double>::get("subtract"); },
      [] {
        try {
          // The first, a middle and the last of the declarations.
          for (const char* name : {"ref", "notEqual", "subtract", "stringEqual"})
            if (QRXFunction<double>::get(name) == nullptr) return false;
          return QRXFunction<double>::get("noSuchFunction") == nullptr;
        } catch (...) {
          return false;
        }
      });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
}

// The Unicode library keeps a cache that memory failed at its first making
// failed for good: with the converter names' one, no converter opens by its
// number again (1601 for ever after).
TEST(FirstStart, unicodeCachesAreMadeOnTheNextCallAfterMemoryRanOutInTheirMaking) {
  const std::vector<int64_t> failing = pointsWhereRetryFails(
      [] { qrxMakeUnicodeCaches(); },
      [] {
        if (!qrxMakeUnicodeCaches()) return false;
        UErrorCode err = U_ZERO_ERROR;
        const icu::DecimalFormatSymbols symbols(icu::Locale("de", "DE"), err);
        UConverter* conv = ucnv_openCCSID(1252, UCNV_IBM, &err);
        ucnv_close(conv);
        UResourceBundle* bundle = ures_open(nullptr, "fr", &err);
        ures_close(bundle);
        return U_SUCCESS(err) && conv != nullptr && bundle != nullptr &&
               symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol) == u",";
      });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
}

// A locale's number symbols made with memory running out at any point: the
// Unicode library would crash on some of them (a bundle it looks up in the
// parent locales finds no memory), and no cache may stay failed.
TEST(FirstStart, localeIsMadeOnTheNextCallAfterMemoryRanOutInItsSymbols) {
  const std::vector<int64_t> failing = pointsWhereRetryFails(
      [] { const QRXLocale en(QRXMsg::checkMade(new icu::Locale("en", "US"))); },
      [] {
        try {
          const QRXLocale en(QRXMsg::checkMade(new icu::Locale("en", "US")));
          const QRXLocale de(QRXMsg::checkMade(new icu::Locale("de", "DE")));
          return en.getDecimalSeparator() == '.' && de.getDecimalSeparator() == ',';
        } catch (...) {
          return false;
        }
      });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
}

// A message record, with its time stamp, in the file named.
bool recordWritten(const std::string& name) {
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  UConverter* conv = QRXString::createConverter("UTF-8");
  const short rc =
      QRXMsg::init(QRX_CALL_PROGRAM, "first", QRXCallId(), nullptr, name.c_str(), nullptr, nullptr, conv, nullptr);
  QRXString::deleteConverter(conv);
  if (rc != 0) return false;
  QRXMsg::exception(1, QRX_KERNEL, 5555);
  QRXMsg::exit();
  return true;
}

// The Unicode library's date formats crash when an allocation of theirs
// fails while they are made; the first time stamp of the process makes one.
// Made with room, a record is written or ends in exhaustion, and the next
// one is written.
TEST(FirstStart, aMessageRecordsFirstTimeStampWithoutMemoryIsWrittenOrExhaustion) {
  char folder[] = "/tmp/qrxstampXXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(folder));
  static std::string name;
  name = std::string(folder) + "/messages.log";
  const std::vector<int64_t> failing = pointsWhereRetryFails(
      [] {
        if (qrxMakeUnicodeCaches()) recordWritten(name);
      },
      [] {
        try {
          return qrxMakeUnicodeCaches() && recordWritten(name);
        } catch (...) {
          return false;
        }
      });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
  ::unlink(name.c_str());
  ::rmdir(folder);
}

// A converter opened without its aliases looked up, in a process whose
// Unicode caches were not made ahead (qrxMakeUnicodeCaches): the first
// look-up of its standard name makes the alias table. Without memory for it
// the name is exhaustion, never the library's own name for the converter
// ("ibm-5348_P100-1997" for "windows-1252"). (The library keeps that table
// failed: only its making ahead, with room, lets a later look-up work.)
TEST(FirstStart, converterNameIsItsStandardNameOrExhaustionWhileTheAliasesAreMade) {
  static std::string got;
  const std::vector<int64_t> failing = pointsWhereRetryFails(
      [] {
        got.clear();
        UErrorCode err = U_ZERO_ERROR;
        UConverter* conv = ucnv_openPackage(nullptr, "ibm-5348_P100-1997", &err);
        if (conv == nullptr) return;
        got = QRXString::getConverterName(conv).c_str();
        ucnv_close(conv);
      },
      [] { return got.empty() || got == "windows-1252"; });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
}

// The PostgreSQL module gathers its rows at its first call, in a frame that
// no exception may leave: memory that ran out is told by the count.
TEST(FirstStart, extensionRowsAreAllThereAfterMemoryRanOutWhileGatheringThem) {
  int32_t dall = 0;
  int32_t rec = 0;
  qrxdallEntryTable(&dall);
  qrxrecEntryTable(&rec);
  const std::vector<int64_t> failing = pointsWhereRetryFails(
      [] {
        int32_t n = 0;
        try {
          const QRXUdfEntry* rows = qrxPgAllRows(&n);
          if ((rows == nullptr) != (n == -1)) _exit(4);
        } catch (...) {
          _exit(5);
        }
      },
      [dall, rec] {
        int32_t n = 0;
        const QRXUdfEntry* rows = qrxPgAllRows(&n);
        if (rows == nullptr || n != dall + rec) return false;
        return std::strcmp(rows[dall].symbol, qrxrecEntryTable(&n)[0].symbol) == 0;
      });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
}

// However the report fails, the areas say 8920 for a lack of memory. The
// Unicode library's date format of the message records is made by the
// first record of the process, before (a failure inside its making is the
// library's own crash).
void report8920() {
  char sqlState[6] = "";
  char message[70] = "";
  qrxUdfReport(-2, qrxudf::kMsgOutOfMemory, sqlState, message, 1208, "DM_probe");
  if (std::strcmp(sqlState, "38M01") != 0 || std::strncmp(message, "E 8920: ", 8) != 0) _exit(2);
}

TEST(FirstStart, reportThatRunsOutOfMemoryStillNames8920) {
  report8920();
  const std::vector<int64_t> failing = pointsWhereRetryFails(report8920, [] { return true; });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
}

}  // namespace
