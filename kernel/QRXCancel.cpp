/*
 * Keeps one probe, context and latched answer per thread; a scope saves all three and its
 * destructor puts them back, so nested scopes must end in reverse order.
 */
#include "QRXCancel.h"

namespace {

thread_local QRXCancelProbe tProbe = nullptr;
thread_local void* tContext = nullptr;
thread_local bool tFound = false;

}  // namespace

QRXCancelScope::QRXCancelScope(QRXCancelProbe probe, void* context) noexcept
    : mvPreviousProbe(tProbe), mvPreviousContext(tContext), mvPreviousFound(tFound) {
  tProbe = probe;
  tContext = context;
  // An outer scope's true answer is hidden from here until the destructor restores it.
  tFound = false;
}

QRXCancelScope::~QRXCancelScope() {
  tProbe = mvPreviousProbe;
  tContext = mvPreviousContext;
  tFound = mvPreviousFound;
}

bool qrxCancelPending() noexcept {
  if (tFound) return true;
  const QRXCancelProbe probe = tProbe;
  if (probe == nullptr) return false;
  tFound = probe(tContext);
  return tFound;
}
