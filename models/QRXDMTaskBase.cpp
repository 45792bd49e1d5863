/*
 * Moves a DataMining document between XML text and element tree and keeps the state that tells
 * which of them counts. Reading goes through assertParsing and changing through
 * assertBuiltResetAndParsing; both parse only in state 0, and through the virtual parse, so that a
 * derived class's additions run too. buildXml goes the other way, once checkBeforeBuild has
 * agreed.
 */
#include "QRXDMTaskBase.h"

#include <string>

#include "QRXDocumentTexts.h"
#include "QRXModelTrace.h"

using namespace qrxm;

QRXDMTaskBase::QRXDMTaskBase(short& rc, QRXCallType callType, const QRXString& callName,
                             const QRXLocale& locale, const QRXString& codePage,
                             const QRXCallId& callId, const QRXString& text)
    : QRXDMBase(rc, callType, callName, locale, codePage, callId), mvText(text), mvState(0) {
  if (mvText.empty()) {
    mvText = kEmptyDocument;
    mvState = 1;
  }
  mvRoot.activateReferenceTracking();
}

QRXDMTaskBase::~QRXDMTaskBase() {}

void QRXDMTaskBase::raise(int32_t number, const char* a1, const char* a2, const char* a3) const {
  exception(-2, QRX_MODELING, number, a1, a2, a3);
}

void QRXDMTaskBase::raise(int32_t number, int32_t n1) const {
  // The temporary string lives until the whole call has ended, so the pointer taken from it stays
  // valid while the message is raised.
  raise(number, QRXString::fromInt(n1).c_str());
}

void QRXDMTaskBase::raise(int32_t number, int32_t n1, int32_t n2) const {
  raise(number, QRXString::fromInt(n1).c_str(), QRXString::fromInt(n2).c_str());
}

short QRXDMTaskBase::parseXml() const {
  if (qrxmTraceOn(QRXTRC_ALL))
    qrxmTrace(QRXTRC_ALL, std::string(kParseStarted) + "\n" + mvText.c_str());
  resetErrorState();
  // Set before anything can fail: after a failed parse the text is still the value and the next
  // assertParsing tries again.
  mvState = 0;
  if (mvText.empty()) {
    mvText = kEmptyDocument;
  } else if (escapeAttrValues(mvText) != 0) {
    if (qrxmTraceOn(QRXTRC_ALL))
      qrxmTrace(QRXTRC_ALL, std::string(kOddQuotes) + mvText.c_str() + "|");
    raise(kMsgOddQuotes);
    return -2;
  }
  const short rc = mvRoot.parseString(mvText);
  if (qrxmTraceOn(QRXTRC_ALL))
    qrxmTrace(QRXTRC_ALL, std::string(kParseRc) + QRXString::fromSmallInt(rc).c_str());
  switch (rc) {
    case 0: {
      const QRXXMLFlagMgr& flags = mvRoot.getFlags();
      const uint32_t unknown = flags.getFirstElemIDWithUnknownContent();
      // An ID of 0 means no unknown content. The message has severity 1, so the parse still
      // succeeds.
      if (flags.getErrorCode() == QRXXMLFlagMgr::complies && unknown != 0)
        exception(1, QRX_MODELING, kMsgUnknownContent,
                  qrxgDataMining::QRXGDataMining::getElemTypeWithID(unknown).c_str());
      mvState = 1;
      break;
    }
    case 1:
      raise(kMsgEndTag);
      break;
    case -2:
      raise(kMsgNoElement);
      break;
    default:
      raise(kMsgNotWellFormed);
      break;
  }
  if (qrxmTraceOn(QRXTRC_ALL))
    qrxmTrace(QRXTRC_ALL, std::string(kAfterParse) + "\n" + QRXString::fromSmallInt(rc).c_str());
  return rc == 0 ? 0 : -2;
}

short QRXDMTaskBase::parse() const { return parseXml(); }

int QRXDMTaskBase::assertParsing() const { return mvState != 0 || parse() == 0; }

int QRXDMTaskBase::assertBuiltResetAndParsing() const {
  resetErrorState();
  int ok = 1;
  if (mvState == 0) ok = parse() == 0;
  // State 0 needs no change here, since a successful parse has already set it to 1.
  if (mvState == 2) mvState = 1;
  return ok;
}

QRXString QRXDMTaskBase::buildXml(short& rc) const {
  rc = 0;
  if (mvState == 0) {
    rc = parse();
    if (rc < 0) return mvText;
  }
  rc = checkBeforeBuild();
  if (rc < 0) return mvText;
  rc = mvRoot.buildXML(mvText, -1);
  // A failed write keeps the earlier state, so the tree remains the value.
  if (rc == 0) mvState = 2;
  return mvText;
}
