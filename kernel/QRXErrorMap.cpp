/*
 * Turns a message number into the external code for one kind of caller, and a message status into
 * a process exit code. Sign and zero are settled first, then the call type picks the code family;
 * the kernel ranges matter only when the severity is not a warning.
 */
#include "QRXErrorMap.h"

#include <cstdio>

const int32_t QRXErrorMap::error_code_cluster[2] = {3000, 3199};
const int32_t QRXErrorMap::error_code_rbf[2] = {3200, 3299};
const int32_t QRXErrorMap::error_code_neural[2] = {4000, 4499};
const int32_t QRXErrorMap::error_code_assoc[2] = {8000, 8199};
const int32_t QRXErrorMap::error_code_treeclass[2] = {8400, 8699};

int QRXErrorMap::isKernelMessage(int32_t number) {
  const int32_t* const ranges[] = {error_code_cluster, error_code_rbf, error_code_neural,
                                   error_code_assoc, error_code_treeclass};
  for (const int32_t* r : ranges)
    if (number >= r[0] && number <= r[1]) return 1;
  return 0;
}

short QRXErrorMap::getExternalError(QRXCallType callType, int32_t number, short severity,
                                    QRXString& code) {
  if (number < 0) return -2;
  // Only a warning has a class of its own; information counts as an error.
  const bool warning = severity == QRX_SEV_WARNING;
  if (number == 0) {
    code = "00000";
  } else if (callType == QRX_CALL_UDF) {
    code = warning ? "01HM0" : (isKernelMessage(number) ? "38M00" : "38M01");
  } else if (callType == QRX_CALL_ORACLE) {
    code = warning ? "20102" : (isKernelMessage(number) ? "20100" : "20101");
  } else {
    char buf[16];
    // Shorter numbers are padded with zeros, so 42 gives "00042"; the longest int32_t has ten
    // digits and fits the buffer.
    std::snprintf(buf, sizeof buf, "%05d", static_cast<int>(number));
    code = buf;
  }
  return 0;
}

// Statuses 0 and 1 both end as success.
int QRXMsg::rcToExitCode(short status) { return (status == 0 || status == 1) ? 0 : 2; }
