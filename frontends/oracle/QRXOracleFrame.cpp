/*
 * Connects a procedure call to its Oracle session: it fetches the OCI handles, keeps a context
 * object under a session key and reports failures as Oracle errors. The handles in ocictx come
 * first, since the other steps work through them. checkFirstCall then uses a mark with statement
 * duration to decide between reusing the session's object and replacing it. isError wraps the OCI
 * calls and raises the error itself, so its callers only have to stop or return a code. memoryFree
 * ends the session's object on request.
 */
#include "QRXOracleFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "QRXContextObject.h"
#include "QRXDMBase.h"
#include "QRXModelCache.h"
#include "QRXMsg.h"
#include "QRXNewHandler.h"
#include "QRXSQLError.h"
#include "QRXTrace.h"

using namespace qrxoracle;

namespace {

// The OCI context calls take a non-const key, hence the const_cast.
ub1* keyOf(const char* name) { return reinterpret_cast<ub1*>(const_cast<char*>(name)); }
// Both keys are passed with this length, so kSessionKey and kStatementKey must each hold at least
// eight bytes and differ within them.
constexpr ub1 kKeyLength = 8;
// The mark of a statement that has been called: every bit set.
void* const kStatementMark = reinterpret_cast<void*>(static_cast<uintptr_t>(0xFFFFFFFFu));

// The OCI statuses that are no failure.
bool succeeded(int status) { return status == OCI_SUCCESS || status == OCI_SUCCESS_WITH_INFO; }

// Copies text into a buffer of `size` bytes, cut to fit.
void copyCut(char* buffer, size_t size, const char* text) {
  // size must be at least 1, as size - 1 would wrap around at zero. With size 5, "abcdefg" becomes
  // "abcd" and the terminator.
  const size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// Raises number with text (empty: no argument) through the thread's message
// instance, with the procedure's name as the message header.
void raiseThroughInstance(int32_t number, const char* text, const char* procedure) {
  // The header is set before the message is raised so that the message can carry the procedure's
  // name. text must not be null, because its first character is read.
  QRXMsg::setMessageHeader(QRXString(procedure != nullptr ? procedure : ""));
  if (QRXMsg::instanceExists())
    QRXMsg::getInstance().iexception(-2, QRX_SCORING, number, text[0] != '\0' ? text : nullptr);
}

}  // namespace

// --- handles -----------------------------------------------------------------------

int getOCIHandles(OCIExtProcContext* context, ocictx* h) {
  // Cleared before the first OCI call, because isError looks at usrhp to learn whether a session
  // can be asked for its object. Garbage left here after a failing ociepgoe would be used as a
  // handle.
  h->envhp = nullptr;
  h->svchp = nullptr;
  h->errhp = nullptr;
  h->usrhp = nullptr;
  int status = ociepgoe(context, &h->envhp, &h->svchp, &h->errhp);
  if (status != OCI_SUCCESS) return status;
  // The session handle is what the context values below are stored under.
  return OCIAttrGet(h->svchp, OCI_HTYPE_SVCCTX, &h->usrhp, nullptr, OCI_ATTR_SESSION, h->errhp);
}

// isError has already raised the Oracle error when it returns nonzero, so the exception only
// leaves the procedure and needs no message of its own.
void QRXOraCall::readHandlesCodepageLocale() {
  if (isError(context, &h, getHandlesCodepageLocale(context, &h, &codePage, &locale), sqlName))
    throw QRXOCIException();
}

// Code page and locale are both read through the handles, so the handles come first. The first
// nonzero status ends the sequence and is returned, leaving the later outputs as the caller set
// them.
int getHandlesCodepageLocale(OCIExtProcContext* context, ocictx* h, int* codePage,
                             QRXLocale** locale) {
  int status = getOCIHandles(context, h);
  if (status != 0) return status;
  status = getOracleCodepage(h, codePage);
  if (status != 0) return status;
  return setOracleLocaleAsDefault(h, locale);
}

// --- context values ------------------------------------------------------------------

int getSessionContextPointer(ocictx* h, void** value) {
  *value = nullptr;
  // The output was cleared first, so callers can take null as "no object in this session".
  return OCIContextGetValue(h->usrhp, h->errhp, keyOf(kSessionKey), kKeyLength, value);
}

// Stores the bare pointer, so the object must stay alive as long as the key refers to it. Passing
// null empties the key.
int setSessionContextPointer(ocictx* h, void* value) {
  return OCIContextSetValue(h->usrhp, h->errhp, QRX_OCI_DURATION_SESSION_VALUE, keyOf(kSessionKey),
                            kKeyLength, value);
}

// Non-null means that this statement has called before; the value is only a mark and must not be
// dereferenced.
int getStatementContextPointer(ocictx* h, void** value) {
  *value = nullptr;
  return OCIContextGetValue(h->usrhp, h->errhp, keyOf(kStatementKey), kKeyLength, value);
}

// The statement duration makes the mark vanish with the statement, which is how checkFirstCall
// recognizes a new one.
int setStatementContextPointer(ocictx* h, void* value) {
  return OCIContextSetValue(h->usrhp, h->errhp, OCI_DURATION_STATEMENT, keyOf(kStatementKey),
                            kKeyLength, value);
}

int createContextObject(OCIExtProcContext* context, ocictx* h, QRXContextObject** out) {
  // The object is owned here until the session key holds it; if storing fails, it is deleted on
  // return and nobody is left with a pointer to it.
  std::unique_ptr<QRXContextObject> made(new QRXContextObject(nullptr, nullptr));
  const int status = setSessionContextPointer(h, made.get());
  if (isError(context, h, status, nullptr)) {
    *out = nullptr;
    return -1;
  }
  *out = made.release();
  return 0;
}

// Returns 0 when the object was freed or none existed, -1 if the session key can't be read, -3 if
// it can't be cleared and -4 if freeOracleUserMemory fails. Errors have already been raised by
// then. Pointers to the old object are invalid afterwards.
int destroyContextObject(OCIExtProcContext* context, ocictx* h, const char* procedure,
                         QRXModelCache**) {
  void* value = nullptr;
  if (isError(context, h, getSessionContextPointer(h, &value), procedure)) return -1;
  if (value == nullptr) {
    // A session's first statement: it must own the logoff trigger.
    checkLogoffTrigger(context, h);
    return 0;
  }
  delete static_cast<QRXContextObject*>(value);
  if (isError(context, h, setSessionContextPointer(h, nullptr), procedure)) return -3;
  if (freeOracleUserMemory(context, h) != 0) return -4;
  return 0;
}

// Returns 1 on a statement's first call, 0 on later ones and -1 on failure. If a query scores 1000
// rows within one statement, the first call sets the mark and builds a fresh object, and the other
// 999 find the mark and share that object. On 0, *out is whatever the session key holds, which can
// be null.
int checkFirstCall(OCIExtProcContext* context, ocictx* h, QRXContextObject** out) {
  void* mark = nullptr;
  if (isError(context, h, getStatementContextPointer(h, &mark), nullptr)) return -1;
  if (mark != nullptr) {
    void* value = nullptr;
    if (isError(context, h, getSessionContextPointer(h, &value), nullptr)) return -1;
    *out = static_cast<QRXContextObject*>(value);
    return 0;
  }
  // Set before the object is replaced, so that further calls of this statement don't destroy the
  // object the first call builds.
  if (isError(context, h, setStatementContextPointer(h, kStatementMark), nullptr)) return -1;
  destroyContextObject(context, h, nullptr, nullptr);
  if (createContextObject(context, h, out) != 0) return -1;
  // The locators the cache kept belong to earlier statements.
  QRXModelCache::getModelCache()->deleteAllModelLocators();
  return 1;
}

// Returns the positive count when the trigger exists. Negative results name the failing step: -1
// allocating the handle, -2 preparing, -3 defining the output, -4 executing, -5 freeing the
// handle, and -6 when the trigger is missing.
int checkLogoffTrigger(OCIExtProcContext* context, ocictx* h) {
  OCIStmt* stmt = nullptr;
  if (isError(context, h, OCIHandleAlloc(h->envhp, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr), nullptr))
    return -1;
  char query[128];
  // kTriggerQuery serves as the format, so its placeholders must match the one string argument.
  // The finished query must fit in 127 characters, as snprintf cuts the rest.
  std::snprintf(query, sizeof query, kTriggerQuery, kTriggerName);
  // OCI writes the result here during the execute call, which fetches one row; the type must stay
  // in step with SQLT_INT and the size given to the define.
  int32_t count = 0;
  OCIDefine* define = nullptr;
  int result = 0;
  // The else-if chain stops at the first failing step but still reaches the freeing of the handle
  // below.
  if (isError(context, h, OCIStmtPrepare(stmt, h->errhp, reinterpret_cast<OraText*>(query),
                                         static_cast<ub4>(std::strlen(query)), OCI_NTV_SYNTAX,
                                         OCI_DEFAULT), nullptr))
    result = -2;
  else if (isError(context, h, OCIDefineByPos(stmt, &define, h->errhp, 1, &count, sizeof count,
                                              SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT), nullptr))
    result = -3;
  else if (isError(context, h, OCIStmtExecute(h->svchp, stmt, h->errhp, 1, 0, nullptr, nullptr,
                                              OCI_DEFAULT), nullptr))
    result = -4;
  // Freed on every path once it was allocated. An earlier code wins: after a failed execute the
  // result stays -4 even if freeing fails too.
  if (isError(context, h, OCIHandleFree(stmt, OCI_HTYPE_STMT), nullptr) && result == 0) result = -5;
  if (result != 0) return result;
  if (count > 0) return count;
  raiseSQLException(context, "20501", "qrxmx.DM_initialize must be called first");
  return -6;
}

// Follows the same steps as checkLogoffTrigger, without an output to define. The iteration count
// of 1 runs the statement once.
int freeOracleUserMemory(OCIExtProcContext* context, ocictx* h) {
  OCIStmt* stmt = nullptr;
  if (isError(context, h, OCIHandleAlloc(h->envhp, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr), nullptr))
    return -1;
  int result = 0;
  if (isError(context, h, OCIStmtPrepare(stmt, h->errhp, reinterpret_cast<const OraText*>(kFreeMemory),
                                         static_cast<ub4>(std::strlen(kFreeMemory)), OCI_NTV_SYNTAX,
                                         OCI_DEFAULT), nullptr))
    result = -2;
  else if (isError(context, h, OCIStmtExecute(h->svchp, stmt, h->errhp, 1, 0, nullptr, nullptr,
                                              OCI_DEFAULT), nullptr))
    result = -3;
  if (isError(context, h, OCIHandleFree(stmt, OCI_HTYPE_STMT), nullptr) && result == 0) result = -4;
  return result;
}

// --- errors ------------------------------------------------------------------------------

int isError(OCIExtProcContext* context, ocictx* h, int status, const char* procedure) {
  // Success with info also counts as success, so its warning is not reported.
  if (succeeded(status)) return 0;
  char text[kErrorTextBytes];
  text[0] = '\0';
  int32_t number;
  if (status == OCI_ERROR) {
    // The text must be fetched before the session lookup below, which uses the same error handle
    // and could replace the record.
    sb4 code = 0;
    if (OCIErrorGet(h->errhp, 1, nullptr, &code, reinterpret_cast<OraText*>(text), sizeof text,
                    OCI_HTYPE_ERROR) != OCI_SUCCESS)
      text[0] = '\0';
    number = kMsgOciError;
  } else if (status == OCI_NEED_DATA) {
    number = kMsgOciNeedData;
  } else if (status == OCI_INVALID_HANDLE) {
    number = kMsgOciInvalidHandle;
  } else {
    // A status without a case of its own is reported by its number: OCI_NO_DATA, which is 100,
    // gives the argument "100".
    std::snprintf(text, sizeof text, "%d", status);
    number = kMsgOciStatus;
  }

  void* value = nullptr;
  // Compared directly, not through isError, which would call itself again when this lookup fails.
  // A failed lookup simply counts as having no object.
  if (h->usrhp == nullptr || getSessionContextPointer(h, &value) != OCI_SUCCESS) value = nullptr;
  QRXContextObject* object = static_cast<QRXContextObject*>(value);
  // A temporary object lives until its message has been read back: its
  // message service ends with it.
  std::unique_ptr<QRXContextObject> temporary;
  if (object != nullptr && object->isErrorAndTraceInitialized() == 1) {
    raiseThroughInstance(number, text, procedure);
  } else {
    // No session object to report through: a temporary one of the session's
    // code page and locale.
    int codePage = 437;
    QRXLocale* locale = nullptr;
    // Without a session handle there is nothing to ask, so the initial code page and the null
    // locale are used.
    if (h->usrhp != nullptr) {
      getOracleCodepage(h, &codePage);
      setOracleLocaleAsDefault(h, &locale);
    }
    temporary.reset(new QRXContextObject(nullptr, nullptr));
    if (temporary->initErrorAndTrace(procedure != nullptr ? procedure : "", codePage, locale) < 0)
      return 1;
    raiseThroughInstance(number, text, procedure);
  }

  // An OCI error already carries Oracle's own text and is passed on unchanged. For the other cases
  // the text comes from the message just raised, so raiseThroughInstance has to run first; the
  // buffer is then reused for that message.
  if (number == kMsgOciError) {
    ociepmsg(context, kOracleError, reinterpret_cast<OraText*>(text), std::strlen(text));
  } else {
    // The last message, cut to the buffer.
    copyCut(text, sizeof text, QRXMsg::getLastMessage().c_str());
    raiseSQLException(context, number, text);
  }
  return 1;
}

// code comes without the prefix: "20501" gives "ORA-20501: " and then the text. The length is
// passed along, and the cast is there because ociepmsg takes a non-const pointer.
void raiseSQLException(OCIExtProcContext* context, const char* code, const char* text) {
  const std::string all = std::string("ORA-") + code + ": " + text;
  ociepmsg(context, kOracleError, reinterpret_cast<OraText*>(const_cast<char*>(all.c_str())),
           all.size());
}

void raiseSQLException(OCIExtProcContext* context, int32_t number, const char* text) {
  char code[16];
  // Pads to Oracle's five digits, so 942 becomes "00942".
  std::snprintf(code, sizeof code, "%05d", static_cast<int>(number));
  raiseSQLException(context, code, text);
}

// Raises nothing for a null object or an empty SQL state, so it can be called without testing
// first.
void raiseSQLException(OCIExtProcContext* context, QRXContextObject* object) {
  if (object == nullptr || object->getSqlState() == nullptr || object->getSqlState()[0] == '\0')
    return;
  raiseSQLException(context, object->getSqlState(), qrxWholeMessage(object->getMessageText()));
}

void raiseSQLException(OCIExtProcContext* context, QRXDMBase& object) {
  raiseSQLException(context, object.getExternalMsgId().c_str(), object.getErrorMsg().c_str());
}

void raiseSQLMemoryException(OCIExtProcContext* context, int32_t codePage, QRXLocale* locale,
                             const char* procedure) {
  // Building the message can itself run out of memory; whatever is thrown here leads to the fixed
  // text below, which needs neither locale nor message lookup.
  try {
    char code[8] = "";
    char text[256] = "";
    qrxGenerateSQLError(-2, kMsgOutOfMemory, code, text, codePage,
                        procedure != nullptr ? procedure : "", locale, nullptr, nullptr);
    raiseSQLException(context, code, text);
    return;
  } catch (...) {
  }
  raiseSQLException(context, "20502", "Out of memory");
}

// --- DM_memoryFree -----------------------------------------------------------------------

void memoryFree(OCIExtProcContext* context) {
  constexpr const char* kName = "DM_memoryFree";
  // Declared outside the try block because the out-of-memory handler needs them; they keep these
  // values if the failure comes before the session's own are read.
  int codePage = 437;
  QRXLocale* locale = nullptr;
  try {
    QRXNewHandler handler;
    ocictx h;
    if (isError(context, &h, getHandlesCodepageLocale(context, &h, &codePage, &locale), kName))
      throw QRXOCIException();
    void* value = nullptr;
    if (isError(context, &h, getSessionContextPointer(&h, &value), kName)) throw QRXOCIException();
    QRXContextObject* object = static_cast<QRXContextObject*>(value);
    // The session has no object, either because nothing was scored or because it was freed
    // already, so a second call in a row ends here.
    if (object == nullptr) {
      raiseSQLException(context, "20500", "There is no memory to be freed");
      return;
    }
    // On failure the object holds the SQL state and message, which the overload for context
    // objects then raises.
    const short status = initializeErrorAndTrace(kName, object, codePage, locale);
    if (status != 0) {
      raiseSQLException(context, object);
      return;
    }
    // Reads the session pointer again and deletes the same object, so the local pointer must not
    // be used after this call.
    destroyContextObject(context, &h, kName, nullptr);
    QRXTrace::exit();
  } catch (const std::bad_alloc&) {
    raiseSQLMemoryException(context, codePage, locale, kName);
  } catch (const QRXException&) {
  } catch (...) {
    // Catches everything else, because a C++ exception must not pass into Oracle's C code that
    // called the procedure.
    raiseSQLException(context, "20502", "Unexpected error");
  }
}
