// The checksums of the stored model's part: Adler-32 (block 2) and CRC-32
// (the gzip trailer), the values zlib's adler32() and crc32() give, computed
// with the vector instructions the processor has.
//
// Thread safety: none needed; no state but the processor check made once.
#ifndef QRX_CHECKSUMS_H
#define QRX_CHECKSUMS_H

#include <cstddef>
#include <cstdint>

#include "qrxexport.h"

// Continues adler (1 for none yet) over n bytes at p.
QRX_EXPORT uint32_t qrxAdler32(uint32_t adler, const unsigned char* p, size_t n);
// Continues crc (0 for none yet) over n bytes at p.
QRX_EXPORT uint32_t qrxCrc32(uint32_t crc, const unsigned char* p, size_t n);

#endif
