/*
 * Reads the code page and authorization id from the database information block and turns failures
 * into SQLSTATE and message text. Reports go through qrxUdfReport, which leaves the work to
 * qrxGenerateSQLError and copies fixed texts when that throws.
 */
#include "QRXUdfFrame.h"

#include <cstring>
#include <string>

#include "QRXSQLError.h"

namespace {

constexpr const char* kFallbackSqlState = "38M01";
// Reporting fails only when memory runs out: message 8920 as the catalog
// has it, made without allocating.
constexpr const char kFallbackMessage[] = "E 8920: The scoring function ran out of memory.";

}  // namespace

const char* qrxUdfWholeMessage(const char* message) { return qrxWholeMessage(message); }

int32_t qrxCCSIDFromDBINFO(const sqludf_dbinfo* dbinfo) {
  if (dbinfo == nullptr) return 0;
  return dbinfo->codepg[2] != 0 ? dbinfo->codepg[2] : dbinfo->codepg[0];
}

bool qrxUdfTextIsUTF8(const sqludf_dbinfo* dbinfo) {
  const int32_t codePage = qrxCCSIDFromDBINFO(dbinfo);
  return codePage == 1208 || codePage == 0;
}

QRXString qrxAuthorFromDBINFO(const sqludf_dbinfo* dbinfo) {
  if (dbinfo == nullptr) return QRXString();
  // The stored length is capped at the array's size, so the copy cannot read past authid.
  const uint32_t n = std::min<uint32_t>(dbinfo->authidlen, sizeof dbinfo->authid);
  return QRXString(dbinfo->authid, n);
}

short qrxUdfReport(short severity, int32_t number, char* sqlState, char* message, int32_t codePage,
                   const char* sqlName, const char* text1, const char* text2) {
  try {
    return qrxGenerateSQLError(severity, number, sqlState, message, codePage, sqlName, nullptr,
                               text1, text2);
  } catch (...) {
    // The extra byte copies the terminator.
    std::memcpy(sqlState, kFallbackSqlState, SQLUDF_SQLSTATE_LEN + 1);
    std::memcpy(message, kFallbackMessage, sizeof kFallbackMessage);
  }
  return severity;
}

short qrxGenerateNotAvailableError(const sqludf_dbinfo* dbinfo, char* sqlState, char* message,
                                   const char* sqlName) {
  // The severity that qrxUdfReport returns is dropped, because this function returns 0 in every
  // case; the failure shows in the SQLSTATE and message areas.
  qrxUdfReport(-2, qrxudf::kMsgNotAvailable, sqlState, message, qrxCCSIDFromDBINFO(dbinfo),
               sqlName);
  return 0;
}
