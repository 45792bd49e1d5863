// QRXErrorMap: the external code that a host gets for a message.
//
// Database functions get an SQLSTATE, Oracle procedures an Oracle error code,
// every other caller the message number itself. Messages of the mining
// kernels (the ranges below) get their own class. Stateless; any thread.
#ifndef QRX_ERROR_MAP_H
#define QRX_ERROR_MAP_H

#include <cstdint>

#include "QRXMsg.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRX_EXPORT QRXErrorMap {
 public:
  // Message number ranges of the mining kernels, first and last inclusive.
  static const int32_t error_code_cluster[2];
  static const int32_t error_code_rbf[2];
  static const int32_t error_code_neural[2];
  static const int32_t error_code_assoc[2];
  static const int32_t error_code_treeclass[2];

  // -2 for a negative number (code unchanged); otherwise 0 with code set:
  // "00000" for number 0; call type 0 "01HM0" (warning), "38M00" (kernel),
  // "38M01"; call type 1 "20102", "20100", "20101"; other call types the
  // number with at least five digits.
  static short getExternalError(QRXCallType callType, int32_t number, short severity,
                                QRXString& code);

 private:
  static int isKernelMessage(int32_t number);
};

#endif
