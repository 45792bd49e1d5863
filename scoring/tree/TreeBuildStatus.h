// Progress and status reports of a tree build or test run. A thread
// without a message instance counts as cancelled: the step ends with -2
// and no message; a cancel request ends it with message 8667 and -2.
#ifndef QRX_TREE_BUILD_STATUS_H
#define QRX_TREE_BUILD_STATUS_H

#include <cstdint>

#include "QRXMsg.h"
#include "QRXTreeKernelTexts.h"

namespace treebuild {

inline short answer(QRXCancelState state) {
  if (state == QRX_NO_CANCEL_REQUEST) return 0;
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgCancelled);
}

inline short statusPhase(int32_t phase) {
  if (!QRXMsg::instanceExists()) return -2;
  return answer(QRXMsg::updateStatusPhase(phase));
}

inline short progress(double value) {
  if (!QRXMsg::instanceExists()) return -2;
  return answer(QRXMsg::updateStatusProgress(value));
}

inline short incrementProgress(double increment) {
  if (!QRXMsg::instanceExists()) return -2;
  return answer(QRXMsg::incrementStatusProgress(increment));
}

inline short statusMessage(int32_t number, const char* text) {
  if (!QRXMsg::instanceExists()) return -2;
  return answer(QRXMsg::updateStatusMessage(number, text));
}

}  // namespace treebuild

#endif
