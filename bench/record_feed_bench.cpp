// One scored row: a 20-column record text parsed and fed into 20 fields by
// the XML feeder, side by side with a plain Xerces SAX parse of the same
// text (no fields loaded). Both report allocations per record, counted by
// the replaceable global operator new of this program.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "QRXCategoricalField.h"
#include "bench_allocations.h"
#include "QRXNumericField.h"
#include "QRXSingleRecordFeeder.h"
#include "QRXString.h"

// --- allocation counter --------------------------------------------------------
// Counts every allocation of the program; the other benchmarks are not
// affected beyond the count.

namespace {
std::atomic<uint64_t> gAllocations{0};

void* allocate(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n != 0 ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n != 0 ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

uint64_t benchAllocations() { return gAllocations.load(); }

namespace {

constexpr int kColumns = 20;
constexpr int64_t kRecords = 1000000;

// Even columns numeric, odd columns categorical, as model inputs come.
std::string rowText() {
  std::string row = "<row>";
  for (int c = 0; c < kColumns; ++c) {
    row += "<column name=\"field" + std::to_string(c) + "\">";
    row += c % 2 == 0 ? std::to_string(c * 37.25 + 0.125) : "category&amp;" + std::to_string(c);
    row += "</column>";
  }
  return row + "</row>";
}

void reportAllocations(benchmark::State& state, uint64_t before) {
  const double perRecord =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["allocs/record"] = perRecord;
}

void BM_XMLFeeder_20Columns(benchmark::State& state) {
  QRXString::setDefaultConverter("UTF-8");
  std::vector<std::unique_ptr<QRXField>> owned;
  QRXArray<QRXField*> fields(nullptr, kColumns);
  for (int c = 0; c < kColumns; ++c) {
    const std::string name = "field" + std::to_string(c);
    QRXField* f = c % 2 == 0 ? static_cast<QRXField*>(new QRXNumericField(name.c_str(), 12, QRX_FT_NUMERIC))
                             : new QRXCategoricalField(name.c_str(), 10, QRX_FT_CATEGORICAL);
    f->allValuesAreValid(0);
    owned.emplace_back(f);
    fields.addAsLast(f);
  }
  const std::string row = rowText();
  QRXDXMLFeeder feeder;
  if (feeder.open(&fields) != 0 || feeder.getNextRecord(row.c_str()) != 1) {
    state.SkipWithError("the feeder did not take the row");
    return;
  }
  const uint64_t before = gAllocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(feeder.getNextRecord(row.c_str()));
  }
  reportAllocations(state, before);
  double sum = 0;
  for (int c = 0; c < kColumns; c += 2) sum += fields[c]->getRealValue();
  if (sum <= 0) state.SkipWithError("the values did not arrive");
}
BENCHMARK(BM_XMLFeeder_20Columns)->Iterations(kRecords)->Unit(benchmark::kNanosecond);

class NoHandler : public xercesc::DefaultHandler {};

void BM_XercesSAX_20Columns(benchmark::State& state) {
  xercesc::XMLPlatformUtils::Initialize();
  {
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    NoHandler handler;
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    const std::string row = rowText();
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
      xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(row.data()), row.size(),
                                        "row", false);
      reader->parse(source);
    }
    reportAllocations(state, before);
  }
  xercesc::XMLPlatformUtils::Terminate();
}
BENCHMARK(BM_XercesSAX_20Columns)->Iterations(kRecords)->Unit(benchmark::kNanosecond);

}  // namespace
