#include "QRXUdfFrame.h"

#include <cstring>
#include <string>

#include "QRXDMError.h"

namespace {

constexpr const char* kFallbackSqlState = "38M01";

void copyReport(const QRXDMError& error, char* sqlState, char* message) {
  const QRXString code = error.getExternalMsgId();
  std::strncpy(sqlState, code.c_str(), SQLUDF_SQLSTATE_LEN);
  sqlState[SQLUDF_SQLSTATE_LEN] = '\0';
  const QRXString& text = error.getErrorMsg();
  const size_t n = std::min<size_t>(text.length(), SQLUDF_MSGTEXT_LEN - 1);
  std::memcpy(message, text.c_str(), n);
  message[n] = '\0';
}

}  // namespace

int32_t qrxCCSIDFromDBINFO(const sqludf_dbinfo* dbinfo) {
  if (dbinfo == nullptr) return 0;
  return dbinfo->codepg[2] != 0 ? dbinfo->codepg[2] : dbinfo->codepg[0];
}

QRXString qrxAuthorFromDBINFO(const sqludf_dbinfo* dbinfo) {
  if (dbinfo == nullptr) return QRXString();
  const uint32_t n = std::min<uint32_t>(dbinfo->authidlen, sizeof dbinfo->authid);
  return QRXString(dbinfo->authid, n);
}

short qrxUdfReport(short severity, int32_t number, char* sqlState, char* message, int32_t codePage,
                   const char* sqlName, const char* text1, const char* text2) {
  try {
    short status = 0;
    const QRXString cp = codePage != 0 ? QRXString::fromInt(codePage) : QRXString();
    QRXDMError error(status, QRX_CALL_UDF, QRXString(sqlName != nullptr ? sqlName : ""),
                     QRXLocale(), cp, QRXCallId());
    if (status >= 0) error.exception(severity, QRX_SCORING, number, text1, text2);
    copyReport(error, sqlState, message);
  } catch (...) {
    std::memcpy(sqlState, kFallbackSqlState, SQLUDF_SQLSTATE_LEN + 1);
    message[0] = '\0';
  }
  return severity;
}

short qrxGenerateNotAvailableError(const sqludf_dbinfo* dbinfo, char* sqlState, char* message,
                                   const char* sqlName) {
  qrxUdfReport(-2, qrxudf::kMsgNotAvailable, sqlState, message, qrxCCSIDFromDBINFO(dbinfo),
               sqlName);
  return 0;
}
