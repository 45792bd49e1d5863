// The frame every Oracle external procedure shares: the OCI handles of the
// call, the session's context object kept in OCI context values, the first
// call of a statement, the session's logoff trigger, OCI statuses as
// messages and Oracle errors (29400 with "ORA-<code>: <text>"), the national
// language settings, large objects and number results.
//
// The procedure frame (see memoryFree): a QRXNewHandler for the call; a NULL
// argument the procedure needs throws QRXException (NULL result, no error);
// an OCI failure goes through isError, which raises it, and throws
// QRXOCIException; the work's errors are raised with raiseSQLException;
// handlers: out of memory raises 8920, QRXSQLException raises the buffers'
// error, QRXException nothing more; no exception leaves the procedure.
//
// Thread safety: Oracle calls the procedures of one session one at a time;
// nothing here is shared between sessions.
#ifndef QRX_ORACLE_FRAME_H
#define QRX_ORACLE_FRAME_H

#include <cstdint>

#include "QRXString.h"
#include "qrx_oci.h"
#include "qrxexport.h"

class QRXContextObject;
class QRXDMBase;
class QRXModelCache;

// The handles of one call; never kept between calls.
struct ocictx {
  OCIEnv* envhp;
  OCISvcCtx* svchp;
  OCIError* errhp;
  OCISession* usrhp;
};

// Carried from the point of failure to the procedure's handlers.
struct QRXException {};
struct QRXOCIException : QRXException {};
struct QRXSQLException : QRXException {};

namespace qrxoracle {

constexpr const char* kSessionKey = "01234567";
constexpr const char* kStatementKey = "89ABCDEF";
constexpr const char* kTriggerName = "QRX_LOGOFF_TRIGGER";
constexpr const char* kTriggerQuery = "SELECT COUNT(*) FROM USER_TRIGGERS WHERE TRIGGER_NAME = '%s'";
constexpr const char* kFreeMemory = "BEGIN DBMS_SESSION.FREE_UNUSED_USER_MEMORY; END;";
constexpr int kOracleError = 29400;
constexpr int32_t kMsgOciError = 8850;
constexpr int32_t kMsgOciNeedData = 8851;
constexpr int32_t kMsgOciInvalidHandle = 8852;
constexpr int32_t kMsgOciStatus = 8853;
constexpr int32_t kMsgOutOfMemory = 8920;
// The buffer isError reads the OCI error or the last message into.
constexpr size_t kErrorTextBytes = 512;

}  // namespace qrxoracle

// --- handles, code page, locale ------------------------------------------------
QRX_EXPORT int getOCIHandles(OCIExtProcContext* context, ocictx* handles);
QRX_EXPORT int getHandlesCodepageLocale(OCIExtProcContext* context, ocictx* handles,
                                        int* codePage, QRXLocale** locale);
// The database character set as a code page (437 when unknown or not read).
QRX_EXPORT int getOracleCodepage(ocictx* handles, int* codePage);
// The session's language and territory as the thread's default locale.
QRX_EXPORT int setOracleLocaleAsDefault(ocictx* handles, QRXLocale** locale);

// What a procedure reads at the start of a call: its handles, the session's
// code page and locale. Never kept between calls.
struct QRX_EXPORT QRXOraCall {
  QRXOraCall(OCIExtProcContext* c, const char* name) : context(c), sqlName(name) {}
  OCIExtProcContext* context;
  const char* sqlName;
  ocictx h{};
  int codePage = 437;
  QRXLocale* locale = nullptr;
  // getHandlesCodepageLocale; throws QRXOCIException once the error is raised.
  void readHandlesCodepageLocale();
};

// --- context values ------------------------------------------------------------
QRX_EXPORT int getSessionContextPointer(ocictx* handles, void** value);
QRX_EXPORT int setSessionContextPointer(ocictx* handles, void* value);
QRX_EXPORT int getStatementContextPointer(ocictx* handles, void** value);
QRX_EXPORT int setStatementContextPointer(ocictx* handles, void* value);
QRX_EXPORT int createContextObject(OCIExtProcContext* context, ocictx* handles,
                                   QRXContextObject** out);
QRX_EXPORT int destroyContextObject(OCIExtProcContext* context, ocictx* handles,
                                    const char* procedure, QRXModelCache** cache);
// 1 first call of the statement (a new context object), 0 a later one, -1
// an error (raised).
QRX_EXPORT int checkFirstCall(OCIExtProcContext* context, ocictx* handles, QRXContextObject** out);
QRX_EXPORT int checkLogoffTrigger(OCIExtProcContext* context, ocictx* handles);
QRX_EXPORT int freeOracleUserMemory(OCIExtProcContext* context, ocictx* handles);

// --- errors ----------------------------------------------------------------------
// 0 for a success status; 1 after raising the status's error.
QRX_EXPORT int isError(OCIExtProcContext* context, ocictx* handles, int status,
                       const char* procedure);
QRX_EXPORT void raiseSQLException(OCIExtProcContext* context, const char* code, const char* text);
QRX_EXPORT void raiseSQLException(OCIExtProcContext* context, int32_t number, const char* text);
// Only when the object's code is not empty.
QRX_EXPORT void raiseSQLException(OCIExtProcContext* context, QRXContextObject* object);
QRX_EXPORT void raiseSQLException(OCIExtProcContext* context, QRXDMBase& object);
QRX_EXPORT void raiseSQLMemoryException(OCIExtProcContext* context, int32_t codePage,
                                        QRXLocale* locale, const char* procedure);

// --- large objects and numbers ---------------------------------------------------------
// kind 1: binary, else character. length in: the amount wanted (0 all);
// out: the amount read. *buffer is a new[] buffer the caller frees.
QRX_EXPORT int qrxGetLob(ocictx* handles, OCILobLocator* locator, char** buffer, long* length,
                         int kind);
QRX_EXPORT int qrxCreateLob(ocictx* handles, OCILobLocator** locator, int type);
QRX_EXPORT int qrxWriteLob(ocictx* handles, OCILobLocator* locator, char* data, long length);
QRX_EXPORT int isEqualLocator(ocictx* handles, OCILobLocator* x, OCILobLocator* y);
QRX_EXPORT OCINumber* createOCINumberFromInt(OCIExtProcContext* context, OCIError* err,
                                             short& status, int value);
QRX_EXPORT OCINumber* createOCINumberFromDouble(OCIExtProcContext* context, OCIError* err,
                                                short& status, double value);

extern "C" {
// DM_memoryFree: the logoff trigger's procedure; ends the session's context.
QRX_EXPORT void memoryFree(OCIExtProcContext* context);
}

#endif
