#include "QRXStoredModelFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "QRXChecksums.h"
#include "QRXKeptBlocks.h"
#include "QRXModelTexts.h"
#include "QRXModelTrace.h"

namespace qrxm {

const unsigned char kHeaderMagic[4] = {0x51, 0x52, 0x58, 0x00};
const unsigned char kDataMagic[4] = {0x71, 0x72, 0x78, 0x00};
const unsigned char kGzipHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B};

}  // namespace qrxm

using namespace qrxm;

int16_t qrxSwapBE16(int16_t value) {
  const uint16_t u = static_cast<uint16_t>(value);
  return static_cast<int16_t>(static_cast<uint16_t>((u >> 8) | (u << 8)));
}

int32_t qrxSwapBE32(int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  return static_cast<int32_t>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

int16_t QRXBigEndian16(int16_t value) { return qrxSwapBE16(value); }
int32_t QRXBigEndian32(int32_t value) { return qrxSwapBE32(value); }

QRX_ModelVersion QRXREALtoPMML(double version) {
  if (version == 1.1) return QRX_MV_PMML11;
  if (version == 2.0) return QRX_MV_PMML20;
  if (version == 2.1) return QRX_MV_PMML21;
  return QRX_MV_OTHER;
}

double PMMLtoQRXREAL(int16_t code) {
  switch (code) {
    case QRX_MV_PMML11:
      return 1.1;
    case QRX_MV_PMML20:
      return 2.0;
    case QRX_MV_PMML21:
      return 2.1;
    default:
      return std::numeric_limits<double>::min();
  }
}

uint16_t qrxGetBE16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t qrxGetBE32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void qrxPutBE16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}

void qrxPutBE32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

namespace {

void putLE32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The memory of zlib's streams. Deflate asks for about 268 KB in five
// blocks and inflate for 7 KB on every model; the C library serves blocks
// that large on its slow path, which first merges the small blocks freed
// since the last one. One area is kept for the process instead:
// the stream that finds it takes it and gives it back at its end (a stream
// that runs meanwhile makes its own). A block that does not fit the area
// is the C library's.
const size_t kStreamAreaBytes = (256u + 16u) * 1024u;
QRXKeptBlocks<1> gKeptArea;

struct KeptAreaFree {
  ~KeptAreaFree() { gKeptArea.close([](void* area) { std::free(area); }); }
} gKeptAreaFree;

class StreamMemory {
 public:
  StreamMemory() noexcept : mvArea(static_cast<unsigned char*>(gKeptArea.take())) {
    if (mvArea == nullptr) mvArea = static_cast<unsigned char*>(std::malloc(kStreamAreaBytes));
  }
  ~StreamMemory() {
    if (mvArea != nullptr && !gKeptArea.keep(mvArea)) std::free(mvArea);
  }
  StreamMemory(const StreamMemory&) = delete;
  StreamMemory& operator=(const StreamMemory&) = delete;

  // Hands the stream's allocation to this object; call before the stream's
  // init and keep the object until its end.
  void serve(z_stream& zs) noexcept {
    zs.zalloc = &allocate;
    zs.zfree = &release;
    zs.opaque = this;
  }

 private:
  static voidpf allocate(voidpf opaque, uInt items, uInt size) {
    StreamMemory& m = *static_cast<StreamMemory*>(opaque);
    // Rounded up to the C library's alignment.
    const size_t bytes = (static_cast<size_t>(items) * size + 15u) & ~static_cast<size_t>(15u);
    if (m.mvArea != nullptr && kStreamAreaBytes - m.mvUsed >= bytes) {
      void* p = m.mvArea + m.mvUsed;
      m.mvUsed += bytes;
      return p;
    }
    return std::malloc(bytes);
  }
  static void release(voidpf opaque, voidpf p) {
    const StreamMemory& m = *static_cast<const StreamMemory*>(opaque);
    const unsigned char* b = static_cast<const unsigned char*>(p);
    if (m.mvArea != nullptr && b >= m.mvArea && b < m.mvArea + kStreamAreaBytes) return;
    std::free(p);
  }

  unsigned char* mvArea;
  size_t mvUsed = 0;
};

uint32_t blockOffsetFor(int32_t nameUnits) {
  return kBlock1Fixed + 2u * static_cast<uint32_t>(nameUnits >= 1 ? nameUnits : 1);
}

}  // namespace

double QRXModelHeaderInfo::version() const {
  return versionFlag == 1 ? 0.0 : PMMLtoQRXREAL(versionCode);
}

uint32_t qrxModelHeaderLength(int32_t nameUnits) {
  return blockOffsetFor(nameUnits) + kBlock2Length;
}

int16_t qrxModelNameUnits(const unsigned char* nameBE, uint32_t maxUnits) {
  if (nameBE == nullptr) return 0;
  uint32_t n = 0;
  while (n < maxUnits && n < static_cast<uint32_t>(kMaxNameUnits) && qrxGetBE16(nameBE + 2 * n) != 0)
    ++n;
  // A cut name must not end in the first half of a surrogate pair.
  if (n == static_cast<uint32_t>(kMaxNameUnits) && n < maxUnits) {
    const uint16_t last = qrxGetBE16(nameBE + 2 * (n - 1));
    if (last >= 0xD800 && last <= 0xDBFF) --n;
  }
  return static_cast<int16_t>(n);
}

void qrxWriteModelHeader(unsigned char* out, int16_t modelType, double version,
                         const unsigned char* nameBE, int16_t nameUnits, uint32_t pmmlLength,
                         uint32_t created) {
  const uint32_t b = blockOffsetFor(nameUnits);
  std::memset(out, 0, b + kBlock2Length);
  std::memcpy(out, kHeaderMagic, 4);
  qrxPutBE16(out + 4, 1);
  qrxPutBE16(out + 6, 1);
  qrxPutBE16(out + 8, static_cast<uint16_t>(modelType));
  qrxPutBE16(out + 10, static_cast<uint16_t>(QRXREALtoPMML(version)));
  qrxPutBE16(out + 12, static_cast<uint16_t>(b));
  qrxPutBE32(out + 20, created);
  if (nameUnits > 0 && nameBE != nullptr) {
    qrxPutBE16(out + 32, static_cast<uint16_t>(nameUnits));
    std::memcpy(out + kBlock1Fixed, nameBE, 2u * static_cast<uint32_t>(nameUnits));
  }
  unsigned char* block2 = out + b;
  std::memcpy(block2, kDataMagic, 4);
  qrxPutBE32(block2 + 4, static_cast<uint32_t>(kCodePageUTF16BE));
  qrxPutBE32(block2 + 8, pmmlLength);
  qrxPutBE16(block2 + 16, static_cast<uint16_t>(kMethodCompressed));
}

void qrxUpdateModelHeader(unsigned char* header, uint32_t storedLength, const unsigned char adler[4]) {
  unsigned char* block2 = header + qrxGetBE16(header + 12);
  qrxPutBE32(block2 + 12, storedLength);
  qrxPutBE16(block2 + 16, static_cast<uint16_t>(kMethodCompressed));
  std::memcpy(block2 + 18, adler, 4);
}

size_t qrxStoredPartBound(uint32_t pmmlLength) {
  return static_cast<size_t>(compressBound(pmmlLength)) + kStoredOverZlib;
}

int32_t qrxCompressStoredPart(const unsigned char* pmml, uint32_t pmmlLength, unsigned char* part,
                              size_t room, uint32_t& storedLength, unsigned char adler[4],
                              int& zcode) {
  zcode = Z_OK;
  storedLength = 0;
  // The smallest zlib stream is 8 bytes (header, empty block, Adler-32).
  if (room < kStoredOverZlib + 8) {
    zcode = Z_BUF_ERROR;
    return kMsgCompressRoom;
  }
  // zlib's compress() at its default level, whose bytes these are, without
  // its header and Adler-32: the stored part has the gzip ones. The room
  // takes the whole stream in one call; the trailer's room is lent to the
  // data, so that a stream ending exactly at the room's end is told from
  // one that does not fit.
  const size_t dataRoom = std::min<size_t>(room - kGzipHeaderLength, std::numeric_limits<uInt>::max());
  StreamMemory memory;
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  memory.serve(zs);
  zcode = deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  if (zcode == Z_MEM_ERROR) return kMsgCompressMemory;
  if (zcode != Z_OK) return kMsgCompressOther;
  zs.next_in = const_cast<Bytef*>(pmml);
  zs.avail_in = pmmlLength;
  zs.next_out = part + kGzipHeaderLength;
  zs.avail_out = static_cast<uInt>(dataRoom);
  zcode = deflate(&zs, Z_FINISH);
  const size_t data = zs.total_out;
  deflateEnd(&zs);
  if (zcode == Z_OK || zcode == Z_BUF_ERROR ||
      (zcode == Z_STREAM_END && data > room - kGzipHeaderLength - kGzipTrailerLength)) {
    zcode = Z_BUF_ERROR;
    return kMsgCompressRoom;
  }
  if (zcode != Z_STREAM_END) return kMsgCompressOther;
  zcode = Z_OK;

  std::memcpy(part, kGzipHeader, kGzipHeaderLength);
  qrxPutBE32(adler, qrxAdler32(1, pmml, pmmlLength));
  unsigned char* trailer = part + kGzipHeaderLength + data;
  putLE32(trailer, qrxCrc32(0, pmml, pmmlLength));
  putLE32(trailer + 4, pmmlLength);
  storedLength = static_cast<uint32_t>(data) + kGzipHeaderLength + kGzipTrailerLength;
  return 0;
}

int32_t qrxReadModelHeader(const unsigned char* value, size_t length, int& isStored,
                           QRXModelHeaderInfo& info) {
  isStored = 0;
  info = QRXModelHeaderInfo();
  if (value == nullptr || length < 14 || std::memcmp(value, kHeaderMagic, 4) != 0) {
    qrxmTrace(QRXTRC_ALL, kNoHeader);
    return 0;
  }
  const uint32_t b = qrxGetBE16(value + 12);
  if (static_cast<size_t>(b) + 4 > length || std::memcmp(value + b, kDataMagic, 4) != 0) {
    qrxmTrace(QRXTRC_ALL, kNoHeader);
    return 0;
  }
  isStored = 1;
  // Both magics are there: from here on a number that does not fit the
  // value is damage, never a reason to read beyond it.
  const uint32_t h = b + kBlock2Length;
  if (b < kBlock1Fixed + 2 || h > length) return kMsgCorrupt;
  info.nameUnits = static_cast<int16_t>(qrxGetBE16(value + 32));
  if (info.nameUnits > 0 && kBlock1Fixed + 2u * static_cast<uint32_t>(info.nameUnits) > b)
    return kMsgCorrupt;

  const unsigned char* block2 = value + b;
  info.formatNumber = static_cast<int16_t>(qrxGetBE16(value + 4));
  info.versionFlag = static_cast<int16_t>(qrxGetBE16(value + 6));
  info.modelType = static_cast<int16_t>(qrxGetBE16(value + 8));
  info.versionCode = static_cast<int16_t>(qrxGetBE16(value + 10));
  info.blockOffset = b;
  info.headerLength = h;
  info.created = qrxGetBE32(value + 20);
  info.name = info.nameUnits > 0 ? value + kBlock1Fixed : nullptr;
  info.codePage = static_cast<int32_t>(qrxGetBE32(block2 + 4));
  info.pmmlLength = qrxGetBE32(block2 + 8);
  info.storedLength = qrxGetBE32(block2 + 12);
  info.method = static_cast<int16_t>(qrxGetBE16(block2 + 16));
  std::memcpy(info.adler, block2 + 18, 4);

  if (info.method != kMethodStored && info.method != kMethodCompressed)
    qrxmTrace(QRXTRC_BASIC, kUnknownMethod + std::to_string(info.method));
  if (info.codePage != kCodePageUTF16BE)
    qrxmTrace(QRXTRC_BASIC, kUnknownCodePage + std::to_string(info.codePage));
  if (info.versionFlag == 1) qrxmTrace(QRXTRC_ALL, kFaultyVersion);

  const uint64_t available = length - h;
  if (info.pmmlLength > kMaxPMMLLength) return kMsgCorrupt;
  if (info.method == kMethodCompressed) {
    qrxmTrace(QRXTRC_ALL, kCompressed);
    if (info.storedLength < kGzipHeaderLength + kGzipTrailerLength ||
        info.storedLength > available ||
        info.pmmlLength > static_cast<uint64_t>(kMaxDeflateRatio) * info.storedLength)
      return kMsgCorrupt;
  } else if (info.method == kMethodStored) {
    qrxmTrace(QRXTRC_ALL, kUncompressed);
    if (info.pmmlLength > available) return kMsgCorrupt;
    info.storedLength = info.pmmlLength;
  } else {
    return kMsgStorageMethod;
  }
  info.trailing = available - info.storedLength;
  return 0;
}

uint32_t qrxStoredModelKeyLength(const unsigned char* prefix, size_t available) {
  if (prefix == nullptr || available < 14 || std::memcmp(prefix, kHeaderMagic, 4) != 0) return 0;
  const uint32_t b = qrxGetBE16(prefix + 12);
  const uint32_t h = b + kBlock2Length;
  if (b < kBlock1Fixed + 2 || h > available || std::memcmp(prefix + b, kDataMagic, 4) != 0) return 0;
  return h;
}

int32_t qrxInflateStoredPart(const unsigned char* part, uint32_t storedLength,
                             const unsigned char adler[4], unsigned char* out, uint32_t room,
                             uint32_t& textLength, int& zcode) {
  textLength = 0;
  zcode = Z_OK;
  if (storedLength < kGzipHeaderLength + kGzipTrailerLength) return kMsgCorrupt;
  // The raw deflate data between the gzip header and trailer, inflated as
  // the zlib stream "78 9C" + data + Adler-32 of block 2 would be.
  StreamMemory memory;
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  memory.serve(zs);
  zcode = inflateInit2(&zs, -MAX_WBITS);
  if (zcode == Z_MEM_ERROR) return kMsgUncompressMemory;
  if (zcode != Z_OK) return kMsgUncompressOther;
  unsigned char spare = 0;
  zs.next_in = const_cast<Bytef*>(part + kGzipHeaderLength);
  zs.avail_in = storedLength - kGzipHeaderLength - kGzipTrailerLength;
  // An empty room still needs a place, so that a text that does not fit
  // is told from an empty one.
  zs.next_out = room > 0 ? out : &spare;
  zs.avail_out = room > 0 ? room : 1;
  zcode = inflate(&zs, Z_FINISH);
  const uint32_t produced = static_cast<uint32_t>(zs.total_out);
  const uInt inputLeft = zs.avail_in;
  inflateEnd(&zs);

  if (zcode == Z_STREAM_END) {
    if (produced > room) {
      zcode = Z_BUF_ERROR;
      return kMsgPMMLTooLong;
    }
    if (qrxAdler32(1, out, produced) != qrxGetBE32(adler)) {
      zcode = Z_DATA_ERROR;
      return kMsgCorrupt;
    }
    if (produced < room) qrxmTrace(QRXTRC_BASIC, kFaultyLength);
    textLength = produced;
    zcode = Z_OK;
    return 0;
  }
  if (zcode == Z_BUF_ERROR || zcode == Z_OK) {
    // Out of room with data left: the text is longer than announced; out of
    // data: the stored part is cut.
    if (inputLeft > 0 || produced >= room) {
      zcode = Z_BUF_ERROR;
      return kMsgPMMLTooLong;
    }
    zcode = Z_DATA_ERROR;
    return kMsgCorrupt;
  }
  if (zcode == Z_DATA_ERROR || zcode == Z_NEED_DICT) return kMsgCorrupt;
  if (zcode == Z_MEM_ERROR) return kMsgUncompressMemory;
  return kMsgUncompressOther;
}
