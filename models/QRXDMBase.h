// QRXDMBase: the base of every object of the model documents library.
//
// It keeps the call context of the entry point that made the object (call
// type, call name, locale, code page, call id) and owns one error object
// through which every failure of the object is reported; the caller reads
// the failure back with getErrorMsg and getExternalMsgId. When the error
// object cannot be allocated the object still works, but its failures show
// only in the status values.
//
// Thread safety: an object belongs to the call that made it (one thread).
#ifndef QRX_DMBASE_H
#define QRX_DMBASE_H

#include <cstdint>

#include "QRXCodePage.h"
#include "QRXDMError.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "qrxexport.h"

struct UConverter;

class QRX_EXPORT QRXDMBase {
 public:
  // rc: the error object's start-up status; -2 when it cannot be allocated.
  QRXDMBase(short& rc, QRXCallType callType, const QRXString& callName, const QRXLocale& locale,
            const QRXString& codePage, const QRXCallId& callId);
  virtual ~QRXDMBase();
  QRXDMBase(const QRXDMBase&) = delete;
  QRXDMBase& operator=(const QRXDMBase&) = delete;

  // A document without error object ran out of memory while it was made:
  // a caller that made it as a part of its own work lets the shortage go on
  // as QRXMemoryException (its message 1003 is out already).
  void checkMade() const;

  short init() const;
  void resetErrorState() const;
  void synchronizeWithKernelError() const;
  void exception(short severity, QRX_Component component, int32_t number,
                 const char* a1 = nullptr, const char* a2 = nullptr, const char* a3 = nullptr,
                 const char* a4 = nullptr, const char* a5 = nullptr,
                 const char* a6 = nullptr) const;
  int32_t getErrorMsgId() const;
  QRXString getExternalMsgId() const;
  QRXString getErrorMsg() const;

  // The converter of the call's code page (lent), null without error object.
  UConverter* getConverter() const;
  UConverter* createConverter(const QRXString& codePage, int makeDefault);
  short deleteConverter(UConverter* conv);

  const QRXCallType& getCallType() const { return mvCallType; }
  const QRXString& getCallName() const { return mvCallName; }
  const QRXLocale& getLocale() const { return mvLocale; }
  const QRXString& getCodePage() const { return mvCodePage; }
  const QRXCallId& getCallId() const { return mvCallId; }

 protected:
  void terminate();
  // Makes the double-quoted attribute values of the start tags in text
  // well-formed: a plain "<", ">" or "&" (other than an entity reference)
  // is escaped. -2 when a value has no closing quote.
  short escapeAttrValues(QRXString& text) const;

 private:
  QRXDMError* mvError;
  QRXCallType mvCallType;
  QRXString mvCallName;
  QRXLocale mvLocale;
  QRXString mvCodePage;
  QRXCallId mvCallId;
};

#endif
