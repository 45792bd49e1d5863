// Symbol export for the shared libraries of the system.
//
// Every library is built with hidden visibility; classes and functions that
// other libraries or programs call are marked QRX_EXPORT.
#ifndef QRX_EXPORT_H
#define QRX_EXPORT_H

#define QRX_EXPORT __attribute__((visibility("default")))

#endif
