// The Oracle Call Interface and external-procedure services as the Oracle
// front ends use them: only the types, statuses and calls they name, with
// the arguments they pass. Oracle is not on this platform: the calls are
// served by the test runtime (QRXOciFake.h), which plays the database.
#ifndef QRX_OCI_H
#define QRX_OCI_H

#include <cstddef>
#include <cstdint>

// The calls are the runtime's (the test runtime's here).
#define QRX_OCI_API __attribute__((visibility("default")))

extern "C" {

typedef int32_t sword;
typedef uint8_t ub1;
typedef uint16_t ub2;
typedef uint32_t ub4;
typedef int16_t sb2;
typedef int32_t sb4;
typedef uint8_t OraText;
typedef int32_t boolean;
typedef uint16_t OCIDuration;

// Opaque handles and descriptors.
struct OCIExtProcContext;
struct OCIEnv;
struct OCISvcCtx;
struct OCIError;
struct OCISession;
struct OCIStmt;
struct OCIDefine;
struct OCILobLocator;

// An Oracle number: 22 bytes.
struct OCINumber {
  ub1 OCINumberPart[22];
};

// Statuses.
const sword OCI_SUCCESS = 0;
const sword OCI_SUCCESS_WITH_INFO = 1;
const sword OCI_ERROR = -1;
const sword OCI_INVALID_HANDLE = -2;
const sword OCI_NEED_DATA = 99;
const sword OCI_NO_DATA = 100;
// External-procedure services.
const int OCIEXTPROC_SUCCESS = 0;
const int OCIEXTPROC_ERROR = 1;

// Handle and descriptor types.
const ub4 OCI_HTYPE_ERROR = 2;
const ub4 OCI_HTYPE_SVCCTX = 3;
const ub4 OCI_HTYPE_STMT = 4;
const ub4 OCI_DTYPE_LOB = 50;
// The user session as an attribute of the service context.
const ub4 OCI_ATTR_SESSION = 7;
// Durations of context values and temporary large objects.
const OCIDuration OCI_DURATION_SESSION = 10;
const OCIDuration OCI_DURATION_STATEMENT = 13;
// The duration the session context value is kept for.
const OCIDuration QRX_OCI_DURATION_SESSION_VALUE = 6;
// National-language items.
const ub2 OCI_NLS_ABLANGUAGE = 53;
const ub2 OCI_NLS_TERRITORY = 54;
const ub2 OCI_NLS_CHARACTER_SET = 55;
// Statements.
const ub4 OCI_NTV_SYNTAX = 1;
const ub4 OCI_DEFAULT = 0;
const ub2 SQLT_INT = 3;
// Large objects.
const ub1 OCI_TEMP_BLOB = 1;
const ub1 OCI_TEMP_CLOB = 2;
const ub1 SQLCS_IMPLICIT = 1;
const ub1 OCI_ONE_PIECE = 0;
// Numbers.
const ub4 OCI_NUMBER_SIGNED = 2;

// External-procedure services.
QRX_OCI_API int ociepgoe(OCIExtProcContext* context, OCIEnv** env, OCISvcCtx** svc, OCIError** err);
QRX_OCI_API void* ociepacm(OCIExtProcContext* context, size_t amount);
QRX_OCI_API int ociepmsg(OCIExtProcContext* context, int errorNumber, OraText* text, size_t length);

// Handles, attributes and errors.
QRX_OCI_API sword OCIAttrGet(const void* handle, ub4 handleType, void* attribute, ub4* size, ub4 attributeType,
                 OCIError* err);
QRX_OCI_API sword OCIHandleAlloc(const void* parent, void** handle, ub4 type, size_t extraMemory,
                     void** userMemory);
QRX_OCI_API sword OCIHandleFree(void* handle, ub4 type);
QRX_OCI_API sword OCIErrorGet(void* handle, ub4 recordNumber, OraText* sqlState, sb4* errorCode, OraText* buffer,
                  ub4 bufferSize, ub4 type);
QRX_OCI_API sword OCIDescriptorAlloc(const void* parent, void** descriptor, ub4 type, size_t extraMemory,
                         void** userMemory);
QRX_OCI_API sword OCIDescriptorFree(void* descriptor, ub4 type);

// Context values of the user session.
QRX_OCI_API sword OCIContextGetValue(void* session, OCIError* err, ub1* key, ub1 keyLength, void** value);
QRX_OCI_API sword OCIContextSetValue(void* session, OCIError* err, OCIDuration duration, ub1* key,
                         ub1 keyLength, void* value);

// National-language settings.
QRX_OCI_API sword OCINlsGetInfo(void* handle, OCIError* err, OraText* buffer, size_t bufferLength, ub2 item);

// Statements.
QRX_OCI_API sword OCIStmtPrepare(OCIStmt* stmt, OCIError* err, const OraText* text, ub4 length, ub4 language,
                     ub4 mode);
QRX_OCI_API sword OCIDefineByPos(OCIStmt* stmt, OCIDefine** define, OCIError* err, ub4 position, void* value,
                     sb4 size, ub2 type, void* indicator, ub2* length, ub2* code, ub4 mode);
QRX_OCI_API sword OCIStmtExecute(OCISvcCtx* svc, OCIStmt* stmt, OCIError* err, ub4 iterations, ub4 rowOffset,
                     const void* snapIn, void* snapOut, ub4 mode);

// Large objects.
QRX_OCI_API sword OCILobGetLength(OCISvcCtx* svc, OCIError* err, OCILobLocator* locator, ub4* length);
QRX_OCI_API sword OCILobRead(OCISvcCtx* svc, OCIError* err, OCILobLocator* locator, ub4* amount, ub4 offset,
                 void* buffer, ub4 bufferLength, void* context, void* callback, ub2 charsetId,
                 ub1 charsetForm);
QRX_OCI_API sword OCILobWrite(OCISvcCtx* svc, OCIError* err, OCILobLocator* locator, ub4* amount, ub4 offset,
                  void* buffer, ub4 bufferLength, ub1 piece, void* context, void* callback,
                  ub2 charsetId, ub1 charsetForm);
QRX_OCI_API sword OCILobCreateTemporary(OCISvcCtx* svc, OCIError* err, OCILobLocator* locator, ub2 charsetId,
                            ub1 charsetForm, ub1 lobType, boolean cache, OCIDuration duration);
QRX_OCI_API sword OCILobLocatorAssign(OCISvcCtx* svc, OCIError* err, const OCILobLocator* source,
                                      OCILobLocator** target);
QRX_OCI_API sword OCILobIsEqual(OCIEnv* env, const OCILobLocator* x, const OCILobLocator* y, boolean* isEqual);

// Numbers.
QRX_OCI_API sword OCINumberSetZero(OCIError* err, OCINumber* number);
QRX_OCI_API sword OCINumberFromInt(OCIError* err, const void* value, ub4 size, ub4 signFlag, OCINumber* number);
QRX_OCI_API sword OCINumberFromReal(OCIError* err, const void* value, ub4 size, OCINumber* number);
QRX_OCI_API sword OCINumberToReal(OCIError* err, const OCINumber* number, ub4 size, void* value);

}  // extern "C"

#endif
