// The record of object addresses this process has published.
//
// A library that hands an object's address to other code through a channel
// anyone can write (the process environment) records the address here and
// accepts an address read back from that channel only when it is recorded.
// The record lives in the kernel library, which every front end in a process
// shares, so that another library's copy of the publisher accepts the same
// addresses. Addresses are only compared, never dereferenced here.
//
// Thread safety: all functions may be called from any thread; the record
// and the locks are created on first use and never destroyed.
#ifndef QRX_ADDRESS_RECORD_H
#define QRX_ADDRESS_RECORD_H

#include "qrxexport.h"

class QRXMutexResource;

QRX_EXPORT void qrxRecordIssuedAddress(const void* address);
QRX_EXPORT void qrxForgetIssuedAddress(const void* address);
// 1 when address is recorded (null never is), else 0.
QRX_EXPORT int qrxIsIssuedAddress(const void* address);

// The lock under which a publisher finds or creates its object and writes
// the channel, shared by every library copy of the publisher in the process.
QRX_EXPORT QRXMutexResource& qrxPublicationMutexResource();

#endif
