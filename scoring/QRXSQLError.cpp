/*
 * Copies an error object's external code and message into the host's fixed-size buffers, cutting
 * what does not fit. Each message report also keeps the uncut text in thread-local storage with
 * the address of the buffer it went to, so qrxWholeMessage can later recover it from that buffer.
 */
#include "QRXSQLError.h"

#include <cstring>
#include <string>

#include "QRXDMError.h"
#include "QRXMsg.h"
#include "QRXScoringTypes.h"
#include "QRXString.h"
#include "QRXDMBase.h"
#include "QRXThreadLocal.h"

using namespace qrxscoring;

namespace {

int defaultIsUTF8() {
  const QRXString name = QRXString::getConverterName(QRXString::getDefaultConverter());
  return std::strcmp(name.c_str(), "UTF-8") == 0 ? 1 : 0;
}

// The last message of this thread as reported, and the area it went to.
struct WholeMessage {
  // Kept only to be compared with the caller's pointer; it is not read through, as the host may
  // have freed the buffer since.
  const char* area = nullptr;
  std::string text;
};
WholeMessage& wholeMessage() { return QRXThreadLocal<WholeMessage>::get(); }

void reportMessage(char* messageText, const QRXString& message) {
  qrxCopyCut(messageText, message.c_str(), kMessageTextLength, defaultIsUTF8());
  if (messageText == nullptr) return;
  WholeMessage& whole = wholeMessage();
  whole.area = messageText;
  whole.text.assign(message.c_str(), message.length());
}

}  // namespace

const char* qrxWholeMessage(const char* messageText) {
  if (messageText == nullptr) return "";
  const WholeMessage& whole = wholeMessage();
  if (messageText != whole.area || messageText[0] == '\0') return messageText;
  const size_t n = std::strlen(messageText);
  // The buffer must hold a true beginning of the kept text. If 100 bytes were cut to 69, n is 69
  // and the prefix matches, so the full text is returned. If nothing was cut, or the host has
  // since written something else there, the buffer itself is the answer.
  if (whole.text.size() <= n || whole.text.compare(0, n, messageText) != 0) return messageText;
  return whole.text.c_str();
}

void qrxCopyCut(char* buffer, const char* text, int32_t limit, int utf8) {
  if (buffer == nullptr) return;
  if (text == nullptr) text = "";
  int32_t n = static_cast<int32_t>(std::strlen(text));
  if (n > limit) {
    n = limit;
    // text[n] is the first byte dropped. With limit 5 and "abcd" followed by a two-byte character,
    // text[5] is a continuation byte, so n drops to 4, where the character starts, and "abcd" is
    // kept.
    if (utf8) {
      // Back up to the start of the character that the cut would split.
      while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
  }
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

void qrxReportSQLError(QRXDMError& error, char* sqlState, char* messageText) {
  qrxCopyCut(sqlState, error.getExternalMsgId().c_str(), kExternalCodeLength, 0);
  reportMessage(messageText, error.getErrorMsg());
}

short qrxGenerateSQLError(short severity, int32_t messageNumber, char* sqlState, char* messageText,
                          int32_t codePage, const char* functionName, QRXLocale* locale,
                          const char* text1, const char* text2) {
  short status = 0;
  QRXDMError error(status, kCallType, QRXString(functionName != nullptr ? functionName : ""),
                   locale != nullptr ? *locale : QRXString::getDefaultLocale(),
                   QRXString::fromInt(codePage), QRXCallId());
  // When the error object could not be set up, nothing is raised on it; what it already holds is
  // reported instead, and the caller still gets the severity it passed in.
  if (status >= 0) error.exception(severity, QRX_SCORING, messageNumber, text1, text2);
  qrxReportSQLError(error, sqlState, messageText);
  return severity;
}

void qrxReportSQLError(QRXDMBase& object, char* sqlState, char* messageText) {
  const QRXString state = object.getExternalMsgId();
  // A document is without its error object only when memory ran out while it
  // was made: the entry point reports that.
  if (state.length() == 0) QRXMsg::newHandlerExtended();
  qrxCopyCut(sqlState, state.c_str(), kExternalCodeLength, 0);
  reportMessage(messageText, object.getErrorMsg());
}

short qrxGenerateSQLError(QRXDMBase& object, short severity, int32_t messageNumber,
                          char* sqlState, char* messageText, const char* text1,
                          const char* text2) {
  object.exception(severity, QRX_SCORING, messageNumber, text1, text2);
  qrxReportSQLError(object, sqlState, messageText);
  return severity;
}
