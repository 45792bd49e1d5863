// The version marker and the notice text that every library and program of
// the system carries in its data: qrxkernelcheck finds the marker there and
// logs its fields. The marker is "#@!product,version,level,date!@#".
//
// QRX_DEFINE_VERSION_MARKER() defines both texts and two pointers to each,
// kept by the compiler and by the linker's garbage collection although no
// code reads them. Expand it once per binary: the kernel library at its
// start-up slots, every other binary in version/QRXVersionMarker.cpp (the
// build links that into each of them).
#ifndef QRX_VERSION_MARKER_H
#define QRX_VERSION_MARKER_H

#include "QRXVersion.h"

#define QRX_VERSION_MARKER_CONTENT \
  QRX_VERSION_PRODUCT "," QRX_VERSION_NUMBER "," QRX_VERSION_LEVEL "," QRX_VERSION_DATE
#define QRX_VERSION_MARKER "#@!" QRX_VERSION_MARKER_CONTENT "!@#"
#define QRX_NOTICE "Copyright (c) Velmora. All rights reserved."

#define QRX_KEPT_IN_BINARY __attribute__((used, retain))

#define QRX_DEFINE_VERSION_MARKER()                                                        \
  static_assert(sizeof(QRX_VERSION_MARKER_CONTENT) - 1 >= 10 &&                            \
                    sizeof(QRX_VERSION_MARKER_CONTENT) - 1 <= 119,                         \
                "the check tool reads 10 to 119 bytes between the marks");                 \
  namespace {                                                                              \
  QRX_KEPT_IN_BINARY const char qrxVersionMarker[] = QRX_VERSION_MARKER;                   \
  QRX_KEPT_IN_BINARY const char qrxNotice[] = QRX_NOTICE;                                  \
  QRX_KEPT_IN_BINARY const char* const qrxVersionMarkerRef1 = qrxVersionMarker;            \
  QRX_KEPT_IN_BINARY const char* const qrxVersionMarkerRef2 = qrxVersionMarker;            \
  QRX_KEPT_IN_BINARY const char* const qrxNoticeRef1 = qrxNotice;                          \
  QRX_KEPT_IN_BINARY const char* const qrxNoticeRef2 = qrxNotice;                          \
  }                                                                                        \
  static_assert(true, "")

#endif
