// A host's cancel probe for tests (QRXCancel.h): it finds a cancel at its
// at-th ask, and counts the asks.
#ifndef QRX_TEST_CANCEL_H
#define QRX_TEST_CANCEL_H

struct QRXTestCancelAt {
  int at;
  int asks = 0;
  static bool ask(void* self) noexcept {
    QRXTestCancelAt& p = *static_cast<QRXTestCancelAt*>(self);
    return ++p.asks >= p.at;
  }
};

#endif
