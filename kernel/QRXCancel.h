// QRXCancel: whether the statement running on this thread is to end, by a
// user's cancel or a timeout of the SQL host that called in.
//
// A host installs its probe for the length of a call (QRXCancelScope). The
// kernel's long loops (document parses, model reads, conversions, table
// reads) ask qrxCancelPending() every so often and end what they do as a
// failure when it answers true; the host then ends the statement with its
// own cancel message. Without a probe nothing is ever pending.
//
// The probe is asked on every call, so it must be cheap (a host whose check
// costs more keeps its own pace inside it); it must not throw or jump out.
// Once it has answered true, qrxCancelPending() answers true until the scope
// ends, without asking again.
//
// Thread safety: the probe belongs to the thread that installed it; scopes
// nest, the inner one in force until it ends.
#ifndef QRX_CANCEL_H
#define QRX_CANCEL_H

#include "qrxexport.h"

using QRXCancelProbe = bool (*)(void* context) noexcept;

class QRX_EXPORT QRXCancelScope {
 public:
  // Requires: probe is not null.
  QRXCancelScope(QRXCancelProbe probe, void* context) noexcept;
  ~QRXCancelScope();
  QRXCancelScope(const QRXCancelScope&) = delete;
  QRXCancelScope& operator=(const QRXCancelScope&) = delete;

 private:
  QRXCancelProbe mvPreviousProbe;
  void* mvPreviousContext;
  bool mvPreviousFound;
};

QRX_EXPORT bool qrxCancelPending() noexcept;

#endif
