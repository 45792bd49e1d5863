// The environment procedures: set and list the QRX_ variables of the
// routine process. A name that chooses a file or directory the server
// writes to or reads from is refused like a name without the prefix: set
// from SQL, it would let any caller point the server's files anywhere (and
// read them back through the error log). Variables are set and removed with
// setenv and unsetenv under the environment mutex; a NULL value removes.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "QRXDMError.h"
#include "QRXEnvironment.h"
#include "QRXEnvironmentProcedures.h"
#include "QRXModelTrace.h"
#include "QRXModelingFrame.h"
#include "QRXModelingTexts.h"
#include "QRXNewHandler.h"

namespace {

constexpr const char* kRefusedNames[] = {"QRX_TRACEFILE", "QRX_MX_TRACEFILE", "QRX_MX_ERRORFILE",
                                         "QRX_MX_FILE_DIR"};

// Steps 1 to 3 and 6 to 7 of both procedures around work (which raises on
// error and returns nothing): the error object, the NULL test, the report,
// the trace line. work runs only when the object could be made and the
// parameter is not NULL.
template <class Work>
void runProcedure(const char* callName, const sqludf_dbinfo* dbinfo, bool parameterNull,
                  char* sqlState, char* message, const char* leaving, const char* memory,
                  Work&& work) noexcept {
  try {
    QRXNewHandler guard;
    try {
      short status = 0;
      QRXDMError error(status, QRX_CALL_UDF, QRXString(callName), QRXString::getDefaultLocale(),
                       getCCSID(dbinfo), QRXCallId());
      if (status < 0) {
        const std::string text = std::to_string(status);
        error.exception(status, QRX_MODELING, qrxx::kMsgNoErrorObject, text.c_str());
      } else if (parameterNull) {
        error.exception(-2, QRX_MODELING, qrxx::kMsgNoName);
        status = -2;
      } else {
        status = work(error);
      }
      if (status < 0)
        qrxxCopyReport(error.getExternalMsgId(), error.getErrorMsg(), sqlState, message);
      qrxmTrace(QRXTRC_BASIC, leaving);
    } catch (const std::bad_alloc&) {
      // Reported as by every modeling function, before the trace lines,
      // which may find no memory either.
      setOutOfMemoryError(sqlState, message);
      qrxmTrace(QRXTRC_BASIC, memory);
      qrxmTrace(QRXTRC_BASIC, leaving);
    }
    return;
  } catch (const std::bad_alloc&) {
    setOutOfMemoryError(sqlState, message);
    return;
  } catch (...) {
  }
  std::memcpy(sqlState, "38M01", SQLUDF_SQLSTATE_LEN + 1);
  message[0] = '\0';
}

}  // namespace

bool qrxxEnvironmentNameAllowed(const char* name) {
  if (std::strncmp(name, qrxx::kEnvPrefix, std::strlen(qrxx::kEnvPrefix)) != 0) return false;
  for (const char* refused : kRefusedNames)
    if (std::strcmp(name, refused) == 0) return false;
  return true;
}

void stp_setEnv(char* name, char* value, int16_t* indicators, char* sqlState, char*, char*,
                char* message, sqludf_dbinfo* dbinfo) {
  runProcedure(qrxx::kSetEnvName, dbinfo, indicators[0] < 0, sqlState, message,
               qrxx::kTrcLeavingSetEnv, qrxx::kTrcMemorySetEnv, [&](QRXDMError& error) -> short {
                 if (!qrxxEnvironmentNameAllowed(name)) {
                   error.exception(-2, QRX_MODELING, qrxx::kMsgNameRefused, name);
                   return -2;
                 }
                 // The environment may refuse (a name with "="): nothing is
                 // reported then. Its want of memory is the call's.
                 errno = 0;
                 if (qrxSetEnvironment(name, indicators[1] < 0 ? nullptr : value) != 0 &&
                     errno == ENOMEM)
                   throw std::bad_alloc();
                 return 0;
               });
}

void stp_getEnv(char* list, int16_t* indicators, char* sqlState, char*, char*, char* message,
                sqludf_dbinfo* dbinfo) {
  runProcedure(qrxx::kGetEnvName, dbinfo, indicators[0] < 0, sqlState, message,
               qrxx::kTrcLeavingGetEnv, qrxx::kTrcMemoryGetEnv, [&](QRXDMError&) -> short {
                 const std::string entries = qrxEnvironmentEntries(qrxx::kEnvPrefix);
                 const size_t n =
                     std::min<size_t>(entries.size(), static_cast<size_t>(qrxx::kEnvListLen));
                 std::memcpy(list, entries.data(), n);
                 list[n] = '\0';
                 indicators[0] = 0;
                 return 0;
               });
}
