// The stored-model codec on a 1 MB UTF-16BE PMML text: encoding (header and
// gzip member) and decoding (header checks and inflate with the Adler-32
// check), each beside raw zlib compress or uncompress of the same bytes.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXStoredModelFormat.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A tree model of about 1 MB as UTF-16BE: many similar nodes with varying
// numbers, as real models look.
const Bytes& pmmlText() {
  // Built once, on the first call, and shared by the four benchmarks. They fetch it before their
  // timed loops, so generating the text is not measured.
  static const Bytes text = [] {
    std::string s = "<PMML version=\"2.0\"><TreeModel modelName=\"bench\" functionName=\"classification\">";
    // A fixed seed and wrapping 32-bit arithmetic give the same text in every run.
    uint32_t x = 7;
    // The size is tested before a node is appended, so the last node may run past the bound of
    // 524,224 characters. Two bytes per character then make about 1 MB.
    for (int i = 0; s.size() < (1u << 19) - 64; ++i) {
      x = x * 1103515245u + 12345u;
      s += "<Node score=\"c" + std::to_string(x % 7) + "\" recordCount=\"" + std::to_string(x % 9973) +
           "\"><SimplePredicate field=\"f" + std::to_string(i % 40) +
           "\" operator=\"lessThan\" value=\"" + std::to_string((x >> 8) % 100000) +
           "\"/><ScoreDistribution value=\"c1\" recordCount=\"" + std::to_string(x % 311) +
           "\"/></Node>\n";
    }
    s += "</TreeModel></PMML>";
    Bytes be;
    // The text is plain ASCII, so a zero high byte in front gives UTF-16BE: '<' becomes 00 3C.
    for (char c : s) {
      be.push_back(0);
      be.push_back(static_cast<unsigned char>(c));
    }
    return be;
  }();
  return text;
}

// Ten bytes without a terminator. encodeStored passes the length as 5 characters, not bytes, so
// the two must change together.
const unsigned char kName[] = {0, 'b', 0, 'e', 0, 'n', 0, 'c', 0, 'h'};

Bytes encodeStored(const Bytes& text) {
  const uint32_t n = static_cast<uint32_t>(text.size());
  const uint32_t h = qrxModelHeaderLength(5);
  // Room for the payload before its real size is known; the resize at the end cuts off the
  // surplus.
  Bytes value(h + qrxStoredPartBound(n));
  qrxWriteModelHeader(value.data(), 4, 2.0, kName, 5, n, 0);
  uint32_t s = 0;
  unsigned char adler[4];
  int zcode = 0;
  qrxCompressStoredPart(text.data(), n, value.data() + h, value.size() - h, s, adler, zcode);
  // The stored length and the checksum exist only after compression, so the header is written
  // without them first and completed here.
  qrxUpdateModelHeader(value.data(), s, adler);
  value.resize(h + s);
  return value;
}

void BM_RawCompress(benchmark::State& state) {
  const Bytes& text = pmmlText();
  Bytes out(compressBound(text.size()));
  for (auto _ : state) {
    // compress reads n as the room available and overwrites it with the packed length, so each
    // pass sets it afresh.
    uLongf n = out.size();
    compress(out.data(), &n, text.data(), text.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_StoredModelEncode(benchmark::State& state) {
  const Bytes& text = pmmlText();
  for (auto _ : state) {
    Bytes value = encodeStored(text);
    benchmark::DoNotOptimize(value.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_RawUncompress(benchmark::State& state) {
  const Bytes& text = pmmlText();
  Bytes packed(compressBound(text.size()));
  uLongf packedLength = packed.size();
  compress(packed.data(), &packedLength, text.data(), text.size());
  for (auto _ : state) {
    // Allocated inside the loop, as in the stored decode, so both rows carry the cost of the
    // output buffer.
    Bytes out(text.size());
    uLongf n = out.size();
    uncompress(out.data(), &n, packed.data(), packedLength);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_StoredModelDecode(benchmark::State& state) {
  const Bytes& text = pmmlText();
  const Bytes value = encodeStored(text);
  for (auto _ : state) {
    int isStored = 0;
    QRXModelHeaderInfo info;
    qrxReadModelHeader(value.data(), value.size(), isStored, info);
    // The output size comes from the header, so the header has to be read before the inflate.
    Bytes out(info.pmmlLength);
    uint32_t got = 0;
    int zcode = 0;
    qrxInflateStoredPart(value.data() + info.headerLength, info.storedLength, info.adler,
                         out.data(), info.pmmlLength, got, zcode);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_RawCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredModelEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredModelDecode)->Unit(benchmark::kMillisecond);
