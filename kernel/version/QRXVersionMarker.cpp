// The version marker of a library or program other than the kernel library
// (which keeps its own among its start-up state).
#include "QRXVersionMarker.h"

QRX_DEFINE_VERSION_MARKER();
