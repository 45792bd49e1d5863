// The frame shared by the entry points of qrxdall: what they read of the
// database information block, how a failure becomes SQLSTATE and message
// text, the "not available" error, and the guard that keeps every C++
// exception inside the entry point.
//
// Message texts reach the host's 70-byte area cut to 69 characters and
// terminated (the whole text stays available to real hosts, see
// qrxUdfWholeMessage); SQLSTATE is the error map's external code of the
// message.
//
// Thread safety: all functions may run on any number of threads at once.
#ifndef QRX_UDF_FRAME_H
#define QRX_UDF_FRAME_H

#include <cstdint>
#include <new>

#include "QRXString.h"
#include "qrxexport.h"
#include "sqludf.h"

namespace qrxudf {

constexpr int32_t kMsgOutOfMemory = 8920;
constexpr int32_t kMsgNotAvailable = 8940;
constexpr int32_t kMsgPinnedAlias = 8941;
constexpr int32_t kMsgUnexpected = 8921;

}  // namespace qrxudf

// The database code page: the mixed code page when set, else the single-byte
// one; 0 without a block.
QRX_EXPORT int32_t qrxCCSIDFromDBINFO(const sqludf_dbinfo* dbinfo);
// Whether texts in the database code page are UTF-8 (1208, or 0: the
// process default, UTF-8 on this platform).
QRX_EXPORT bool qrxUdfTextIsUTF8(const sqludf_dbinfo* dbinfo);
// The authorization id, exactly its stored length; empty without a block.
QRX_EXPORT QRXString qrxAuthorFromDBINFO(const sqludf_dbinfo* dbinfo);

// qrxGenerateSQLError of the scoring core (message `number` under sqlName,
// SQLSTATE and message into the areas; returns severity) that never throws:
// when even that fails (memory ran out) the areas get "38M01" and message
// 8920's text.
QRX_EXPORT short qrxUdfReport(short severity, int32_t number, char* sqlState, char* message,
                              int32_t codePage, const char* sqlName, const char* text1 = nullptr,
                              const char* text2 = nullptr);

// The whole text of the message an entry point left cut in its message
// area (the 70-byte area is the TARNEX interface's): a host that shows
// messages of any length passes the area after the call. The area itself
// when the thread holds no longer text for it. Valid until the thread's
// next call.
QRX_EXPORT const char* qrxUdfWholeMessage(const char* message);

// Message 8940 for sqlName; touches no indicator and no result. Returns 0.
QRX_EXPORT short qrxGenerateNotAvailableError(const sqludf_dbinfo* dbinfo, char* sqlState,
                                              char* message, const char* sqlName);

// Runs body; an exception that escapes it sets the result indicator to -1
// and is reported: out of memory as 8920, anything else as 8921 with the
// SQL name. body must leave the results consistent when it throws.
template <class Body>
void qrxUdfGuard(const char* sqlName, int32_t codePage, int16_t* resultIndicator, char* sqlState,
                 char* message, Body&& body) noexcept {
  try {
    body();
    return;
  } catch (const std::bad_alloc&) {
    qrxUdfReport(-2, qrxudf::kMsgOutOfMemory, sqlState, message, codePage, sqlName);
  } catch (...) {
    qrxUdfReport(-2, qrxudf::kMsgUnexpected, sqlState, message, codePage, sqlName, sqlName);
  }
  if (resultIndicator != nullptr) *resultIndicator = -1;
}

#endif
