// Internal to the kernel library: conversions through a converter that may
// be shared between threads, and the converter mutex that guards them.
#ifndef QRX_CONVERTERS_H
#define QRX_CONVERTERS_H

#include <cstdint>

#include <unicode/utypes.h>

struct UConverter;
class QRXMutexResource;

// Guards the converter and locale registries and every conversion through a
// converter that several threads can reach.
QRXMutexResource& qrxConverterMutex();

// Converts n bytes to UTF-16 into dst (room for cap units). Returns the
// number of units the whole text needs (may exceed cap), or -1 on failure.
int32_t qrxConvToUnits(UConverter* conv, const char* bytes, uint32_t n, UChar* dst, uint32_t cap);
// Converts n units to bytes into dst (room for cap bytes; dst may be null
// with cap 0 to measure). Returns the bytes needed, or -1 on failure.
int32_t qrxConvFromUnits(UConverter* conv, const UChar* units, uint32_t n, char* dst, uint32_t cap);
uint32_t qrxConvMaxCharSize(UConverter* conv);

#endif
