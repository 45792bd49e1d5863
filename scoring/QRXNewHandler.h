// Out of memory at an entry point, and the scoring core's small exception.
//
// An entry point holds a QRXNewHandler for the length of its call and
// catches QRXMemoryException. While any guard lives in the process, the
// process's new-handler is the scoring core's (installed once, by the first
// guard); the last guard to end puts back the handler that was there
// before, so none is left behind and concurrent calls never restore each
// other's. The handler lets the message service free its reserve and
// report message 1003 when the thread has a message instance, then throws
// QRXMemoryException.
//
// Thread safety: guards may live on any threads at once.
#ifndef QRX_NEW_HANDLER_H
#define QRX_NEW_HANDLER_H

#include <cstdint>
#include <new>

#include "qrxexport.h"

class QRX_EXPORT QRXNewHandler {
 public:
  QRXNewHandler();
  ~QRXNewHandler();
  QRXNewHandler(const QRXNewHandler&) = delete;
  QRXNewHandler& operator=(const QRXNewHandler&) = delete;

  // The handler the guards install.
  static void baseNewHandler();
};

class QRX_EXPORT QRXQRXException {
 public:
  // text null: none.
  QRXQRXException(int32_t messageNumber, short status, const char* text);
  QRXQRXException(const QRXQRXException& other);
  QRXQRXException& operator=(const QRXQRXException& other);
  ~QRXQRXException() { delete[] mvText; }

  int32_t getMessageNumber() const { return mvNumber; }
  short getStatus() const { return mvStatus; }
  const char* getText() const { return mvText; }

 private:
  int32_t mvNumber;
  short mvStatus;
  char* mvText;
};

#endif
