// Turning a failure into the host's external code and message text.
//
// The external code is the error object's: an SQLSTATE in the TARNEX
// variant ("01HM0" warning, "38M00" or "38M01" error), an Oracle code in the
// Oracle variant ("20102", "20100", "20101"). The message text is the full
// message (severity letter, number, text), cut to the variant's length (69
// or 255 bytes, never inside a UTF-8 character) and always terminated.
//
// Buffers: sqlState holds at least 6 bytes, messageText the variant's
// length + 1; a null buffer is skipped.
//
// The cut is the TARNEX interface's; a host that can show more asks for the
// whole text with qrxWholeMessage after the call.
//
// Thread safety: the calling thread's message service only; the whole text
// kept is the calling thread's.
#ifndef QRX_SQL_ERROR_H
#define QRX_SQL_ERROR_H

#include <cstdint>

#include "qrxexport.h"

class QRXDMBase;
class QRXDMError;
class QRXLocale;

// Copies the error object's last error into the two buffers.
QRX_EXPORT void qrxReportSQLError(QRXDMError& error, char* sqlState, char* messageText);

// The same for a model-document object's last error.
QRX_EXPORT void qrxReportSQLError(QRXDMBase& object, char* sqlState, char* messageText);

// For callers without a context object: raises the message on a temporary
// error object of the variant's call type (when that can be set up),
// reports it into the buffers and returns severity. locale null: the
// thread's default locale.
QRX_EXPORT short qrxGenerateSQLError(short severity, int32_t messageNumber, char* sqlState,
                                     char* messageText, int32_t codePage,
                                     const char* functionName, QRXLocale* locale,
                                     const char* text1, const char* text2);

// Raises the message on a model-document object and reports it.
QRX_EXPORT short qrxGenerateSQLError(QRXDMBase& object, short severity, int32_t messageNumber,
                                     char* sqlState, char* messageText, const char* text1,
                                     const char* text2);

// The whole text of the message last reported on this thread into
// messageText, when messageText still holds its beginning; otherwise
// messageText itself. Valid until the thread's next report.
QRX_EXPORT const char* qrxWholeMessage(const char* messageText);

// Copies text into buffer as at most limit bytes and a terminator; a cut
// never splits a UTF-8 character when utf8 is not 0.
QRX_EXPORT void qrxCopyCut(char* buffer, const char* text, int32_t limit, int utf8);

#endif
