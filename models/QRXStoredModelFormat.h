// The stored-model format: the byte layout of a stored model and the codec
// that writes and reads it.
//
// A stored model is block 1 (magic "QRX\0", type, version, name) at offset
// 0, block 2 (magic "qrx\0", lengths, storage method, Adler-32) at offset B,
// and the PMML part at H = B + 22: one gzip member of the UTF-16BE PMML
// (method 1) or the text itself (method 0). Header numbers are big-endian
// whatever the host; the gzip trailer is little-endian.
//
// The functions are pure: they read and write caller-owned bytes, report
// through return values (a message number of the modeling component, 0 for
// success) and keep nothing. Every length read from a value is checked
// against the value before it sizes or indexes anything.
//
// Thread safety: none needed; no state.
#ifndef QRX_STORED_MODEL_FORMAT_H
#define QRX_STORED_MODEL_FORMAT_H

#include <cstddef>
#include <cstdint>

#include "qrxexport.h"

// PMML version codes of the header.
enum QRX_ModelVersion : int16_t {
  QRX_MV_OTHER = 0,
  QRX_MV_PMML11 = 2,
  QRX_MV_PMML20 = 3,
  QRX_MV_PMML21 = 4
};

namespace qrxm {

constexpr uint32_t kBlock1Fixed = 34;   // block 1 without the name
constexpr uint32_t kBlock2Length = 22;
constexpr uint32_t kGzipHeaderLength = 10;
constexpr uint32_t kGzipTrailerLength = 8;
// The stored part is zlib's stream with the gzip header and trailer in
// place of its 2-byte header and 4-byte Adler-32.
constexpr uint32_t kStoredOverZlib = 12;
constexpr int16_t kCodePageUTF16BE = 16;
constexpr int16_t kMethodStored = 0;
constexpr int16_t kMethodCompressed = 1;
constexpr int16_t kMaxNameUnits = 32767;
// Largest UTF-16BE PMML text a header may announce: 512 MiB, so that the
// text in any code page (at most 1.5 times as many bytes) still has a
// signed 32-bit length.
constexpr uint32_t kMaxPMMLLength = 512u * 1024u * 1024u;
// Deflate expands at most 1032-fold: a longer announced text cannot come
// out of the stored part.
constexpr uint32_t kMaxDeflateRatio = 1032;

extern const unsigned char kHeaderMagic[4];
extern const unsigned char kDataMagic[4];
extern const unsigned char kGzipHeader[10];

}  // namespace qrxm

QRX_EXPORT int16_t QRXBigEndian16(int16_t value);
QRX_EXPORT int32_t QRXBigEndian32(int32_t value);
QRX_EXPORT int16_t qrxSwapBE16(int16_t value);
QRX_EXPORT int32_t qrxSwapBE32(int32_t value);
QRX_EXPORT QRX_ModelVersion QRXREALtoPMML(double version);
QRX_EXPORT double PMMLtoQRXREAL(int16_t code);

// Big-endian numbers at any (unaligned) position of a value.
QRX_EXPORT uint16_t qrxGetBE16(const unsigned char* p);
QRX_EXPORT uint32_t qrxGetBE32(const unsigned char* p);
QRX_EXPORT void qrxPutBE16(unsigned char* p, uint16_t v);
QRX_EXPORT void qrxPutBE32(unsigned char* p, uint32_t v);

// The facts of a stored model's header as read from a value.
struct QRX_EXPORT QRXModelHeaderInfo {
  int16_t formatNumber = 0;
  int16_t versionFlag = 0;
  int16_t modelType = 0;
  int16_t versionCode = 0;
  uint32_t blockOffset = 0;   // B
  uint32_t headerLength = 0;  // H
  uint32_t created = 0;
  int16_t nameUnits = 0;                  // n
  const unsigned char* name = nullptr;    // n UTF-16BE units inside the value
  int32_t codePage = 0;
  uint32_t pmmlLength = 0;
  uint32_t storedLength = 0;  // S; the PMML length for method 0
  int16_t method = 0;
  unsigned char adler[4] = {0, 0, 0, 0};
  uint64_t trailing = 0;  // bytes after H + S

  // The PMML version from the header, or 0.0 when the flag says that only
  // the PMML text knows it.
  double version() const;
};

// H for a name of n UTF-16 units (B = 34 + 2·max(n, 1), H = B + 22).
QRX_EXPORT uint32_t qrxModelHeaderLength(int32_t nameUnits);

// Units of a UTF-16BE name up to its first zero unit, at most maxUnits, and
// capped at 32767 without splitting a surrogate pair.
QRX_EXPORT int16_t qrxModelNameUnits(const unsigned char* nameBE, uint32_t maxUnits);

// Writes the H header bytes into out (room for qrxModelHeaderLength(n)):
// block 1 with the creation time, block 2 with the PMML length and, until
// the part is compressed, stored length 0, method 1 and a zero Adler-32.
QRX_EXPORT void qrxWriteModelHeader(unsigned char* out, int16_t modelType, double version,
                                    const unsigned char* nameBE, int16_t nameUnits,
                                    uint32_t pmmlLength, uint32_t created);
// Rewrites bytes 12 to 21 of block 2: stored length, method 1, Adler-32.
QRX_EXPORT void qrxUpdateModelHeader(unsigned char* header, uint32_t storedLength,
                                     const unsigned char adler[4]);

// Room a stored part of pmmlLength text bytes may need: enough for any
// input, so no retry is ever needed.
QRX_EXPORT size_t qrxStoredPartBound(uint32_t pmmlLength);

// Compresses pmml into the gzip member at part (room bytes, at least
// qrxStoredPartBound for a first-time success); gives S and the zlib stream's
// Adler-32. Returns 0, or 1805 (room too small), 1806 (no memory) or 1807
// with zcode set.
QRX_EXPORT int32_t qrxCompressStoredPart(const unsigned char* pmml, uint32_t pmmlLength,
                                         unsigned char* part, size_t room,
                                         uint32_t& storedLength, unsigned char adler[4],
                                         int& zcode);

// Reads the header of value (length bytes). Returns 0 with isStored 1 and
// info filled for a stored model; 0 with isStored 0 for anything else (plain
// text); 1811 for a stored model whose numbers do not fit the value; 1813 for
// an unknown storage method. Traces as every reader does.
QRX_EXPORT int32_t qrxReadModelHeader(const unsigned char* value, size_t length, int& isStored,
                                      QRXModelHeaderInfo& info);

// H of a stored model from the first bytes of its value (the model's key in
// caches), or 0 when those bytes hold no complete header (plain text, or
// too few bytes given).
QRX_EXPORT uint32_t qrxStoredModelKeyLength(const unsigned char* prefix, size_t available);

// Inflates a method-1 stored part (S bytes) checked against the Adler-32 of
// block 2 into out (room bytes, the announced PMML length); gives the text
// length. Returns 0, 1808 (text longer than room), 1809 (no memory), 1811
// (corrupt data or checksum) or 1810 with zcode set. A shorter text is
// traced and returned as success.
QRX_EXPORT int32_t qrxInflateStoredPart(const unsigned char* part, uint32_t storedLength,
                                        const unsigned char adler[4], unsigned char* out,
                                        uint32_t room, uint32_t& textLength, int& zcode);

#endif
