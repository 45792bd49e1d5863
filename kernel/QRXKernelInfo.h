// QRXKernelInfo: a mining kernel's description of its phases, its sub-phase
// type and its maximum execution time, for progress reporting.
//
// The object only refers to the caller's array of phase message numbers; the
// array must outlive it. One thread at a time.
#ifndef QRX_KERNEL_INFO_H
#define QRX_KERNEL_INFO_H

#include <cstdint>

#include "qrxexport.h"

class QRX_EXPORT QRXKernelInfo {
 public:
  // maxExecTime: above 0 a limit, 0 supported without a limit, below 0 not
  // supported.
  QRXKernelInfo(const int32_t* phaseMessages, int32_t numberOfPhases, int32_t subPhaseMessage,
                int32_t maxExecTime)
      : mvPhaseMessages(phaseMessages),
        mvNumberOfPhases(numberOfPhases),
        mvSubPhaseMessage(subPhaseMessage),
        mvMaxExecTime(maxExecTime) {}

  const int32_t* getPhaseMessages() const { return mvPhaseMessages; }
  int32_t getNumberOfPhases() const { return mvNumberOfPhases; }
  int32_t getSubPhaseMessage() const { return mvSubPhaseMessage; }
  int32_t getMaxExecTime() const { return mvMaxExecTime; }

 private:
  const int32_t* mvPhaseMessages;
  int32_t mvNumberOfPhases;
  int32_t mvSubPhaseMessage;
  int32_t mvMaxExecTime;
};

#endif
