// One scored row: a record text of 10 or 100 columns parsed and fed into the
// model's fields by the XML feeder, side by side with two baselines over the
// same text: a pass written by hand for this one spelling (the lower bound)
// and a reused Xerces SAX2 reader (no fields loaded). Then one kind of column
// at a time. All report allocations per record (bench_allocations.h).
#include <atomic>
#include <charconv>
#include <cstring>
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


namespace {

// Each run builds its input text once, before the timed loop, and then goes over the same bytes
// again and again, so the cost of building texts, fields and readers stays out of the timing. The
// row builder and the field builder both take a column's kind from kindOf and name it "field" plus
// its number, which is how values and fields come to match. The feeder and hand-written runs first
// do one checked pass, which warms up the buffers and stops the benchmark with an error if the
// text was not taken. The allocation count is read after this setup and handed to
// reportAllocations once the loop is over.
constexpr int64_t kRecords = 200000;

// The kinds of column a model input can be.
enum Kind { kNumber, kCategory, kDate, kTimestamp, kNonAscii, kDecimalComma, kMixed };

// Resolves kMixed to a concrete kind by column parity, so column 4 is a number and column 5 a
// category. HandWritten repeats this parity rule in isNumber, so the two must change together.
Kind kindOf(Kind kind, int column) {
  if (kind != kMixed) return kind;
  return column % 2 == 0 ? kNumber : kCategory;  // as model inputs come
}

// The modulo terms keep each date part at a fixed width and within the calendar: column 9 gives
// month 1 + 0 and day 19, so "2024-01-19". The category text carries an entity, so reading it
// includes decoding. kMixed has no text of its own; rowText resolves it through kindOf first.
std::string valueText(Kind kind, int c) {
  switch (kind) {
    case kNumber: return std::to_string(c * 37.25 + 0.125);
    case kCategory: return "category&amp;" + std::to_string(c);
    case kDate: return "2024-0" + std::to_string(1 + c % 9) + "-1" + std::to_string(c % 10);
    case kTimestamp: return "2024-03-1" + std::to_string(c % 10) + "T12:3" + std::to_string(c % 10) + ":15.25";
    case kNonAscii: return "\xc3\xa4pfel " + std::to_string(c);  // starts outside ASCII
    case kDecimalComma: return "12345678901234,5" + std::to_string(c % 10);
    default: return "";
  }
}

std::string rowText(Kind kind, int columns) {
  std::string row = "<row>";
  for (int c = 0; c < columns; ++c) {
    row += "<column name=\"field" + std::to_string(c) + "\">";
    row += valueText(kindOf(kind, c), c);
    row += "</column>";
  }
  return row + "</row>";
}

// Call this after the timed loop, when state.iterations() holds the full count, with the
// allocation count read just before the loop.
void reportAllocations(benchmark::State& state, uint64_t before, int columns) {
  const double perRecord =
      static_cast<double>(benchAllocations() - before) / static_cast<double>(state.iterations());
  state.counters["allocs/record"] = perRecord;
  // Rate plus invert turns the count into time per column: 200000 records of 10 columns in 0.4 s
  // are 5 million columns per second, inverted 200 ns.
  state.counters["ns/column"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * columns,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The caller owns the returned field. Numbers and decimal-comma values share the plain numeric
// field; dates and timestamps are numeric fields too, but with a conversion type set.
QRXField* makeField(Kind kind, int c) {
  const std::string name = "field" + std::to_string(c);
  switch (kindOf(kind, c)) {
    case kCategory:
    case kNonAscii:
      return new QRXCategoricalField(name.c_str(), 24, QRX_FT_CATEGORICAL);
    default: {
      QRXNumericField* f = new QRXNumericField(name.c_str(), 24, QRX_FT_NUMERIC);
      if (kindOf(kind, c) == kDate) f->setConvType(QRXString("DATE"));
      if (kindOf(kind, c) == kTimestamp) f->setConvType(QRXString("TIMESTAMP"));
      return f;
    }
  }
}

// Ours: the record text through the XML feeder into the model's fields.
void feederRun(benchmark::State& state, Kind kind, int columns) {
  QRXString::setDefaultConverter("UTF-8");
  std::vector<std::unique_ptr<QRXField>> owned;
  // Holds bare pointers only; the fields belong to owned, which is declared earlier and therefore
  // destroyed after both this array and the feeder.
  QRXArray<QRXField*> fields(nullptr, columns);
  for (int c = 0; c < columns; ++c) {
    QRXField* f = makeField(kind, c);
    f->allValuesAreValid(0);
    owned.emplace_back(f);
    fields.addAsLast(f);
  }
  const std::string row = rowText(kind, columns);
  QRXDXMLFeeder feeder;
  // A return of 1 is taken as one record read. This pass is also the warm-up, so what the feeder
  // allocates for its first record is not counted.
  if (feeder.open(&fields) != 0 || feeder.getNextRecord(row.c_str()) != 1) {
    state.SkipWithError("the feeder did not take the row");
    return;
  }
  // Taking the row does not prove that each value was converted, so each field is checked;
  // otherwise a kind that fails to convert would be timed as if it worked.
  for (int c = 0; c < columns; ++c) {
    if (!fields[c]->isValidValue()) {
      state.SkipWithError("a value did not arrive");
      return;
    }
  }
  const uint64_t before = benchAllocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(feeder.getNextRecord(row.c_str()));
  }
  reportAllocations(state, before, columns);
}

// The lower bound: a pass written for this one spelling of the record text.
// Each value is found with memchr, numbers are converted with from_chars,
// entities decoded, and the values land in plain arrays by position.
struct HandWritten {
  std::vector<double> numbers;
  std::vector<std::string> texts;
  std::vector<char> isNumber;

  explicit HandWritten(int columns)
      : numbers(static_cast<size_t>(columns)), texts(static_cast<size_t>(columns)),
        isNumber(static_cast<size_t>(columns)) {
    for (int c = 0; c < columns; ++c) {
      // Same parity as kindOf for kMixed, so this pass reads only mixed rows correctly.
      isNumber[static_cast<size_t>(c)] = c % 2 == 0;
      // Room for the longest decoded text, such as "category&99", so that decoding does not
      // allocate in the timed loop.
      texts[static_cast<size_t>(c)].reserve(64);
    }
  }

  // Replaces the five predefined XML entities in one pass: "category&amp;5" becomes "category&5".
  // Decoded output is not scanned again, so "&amp;lt;" gives "&lt;". An ampersand that starts none
  // of the five is kept as it is, and the text after it is copied unchanged.
  static void decode(const char* from, const char* to, std::string& out) {
    out.clear();
    for (const char* p = from; p < to;) {
      const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(to - p)));
      if (amp == nullptr) {
        out.append(p, to);
        return;
      }
      out.append(p, amp);
      static const struct {
        const char* text;
        size_t n;
        char byte;
      } kEntities[] = {{"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'},
                       {"&apos;", 6, '\''}, {"&quot;", 6, '"'}};
      p = amp + 1;
      char byte = '&';
      for (const auto& e : kEntities) {
        // The length test comes first so that memcmp does not read beyond the end of the value.
        if (static_cast<size_t>(to - amp) >= e.n && std::memcmp(amp, e.text, e.n) == 0) {
          byte = e.byte;
          p = amp + e.n;
          break;
        }
      }
      out.push_back(byte);
    }
  }

  // Returns the number of columns read, or -1 when a name is not closed, is not directly followed
  // by '>', a value has no end, or there are more columns than slots. Names are skipped, not
  // compared: the n-th column goes to the n-th slot. The text must be null-terminated, because
  // strncmp is not bounded by length.
  int parse(const char* text, size_t length) {
    const char* p = text;
    const char* end = text + length;
    int column = 0;
    static const char kOpen[] = "<column name=\"";
    for (;;) {
      const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
      if (lt == nullptr) break;
      // Passes over tags that are not a column start, here <row> and </row>. The size without the
      // terminator is the 14 characters of the opening text.
      if (std::strncmp(lt, kOpen, sizeof kOpen - 1) != 0) {
        p = lt + 1;
        continue;
      }
      const char* name = lt + sizeof kOpen - 1;
      const char* nameEnd = static_cast<const char*>(std::memchr(name, '"', static_cast<size_t>(end - name)));
      if (nameEnd == nullptr || nameEnd[1] != '>') return -1;
      const char* value = nameEnd + 2;
      // A literal '<' cannot occur inside an XML value, so the next one begins the closing tag.
      const char* valueEnd = static_cast<const char*>(std::memchr(value, '<', static_cast<size_t>(end - value)));
      if (valueEnd == nullptr || column >= static_cast<int>(numbers.size())) return -1;
      const size_t c = static_cast<size_t>(column++);
      if (isNumber[c]) {
        std::from_chars(value, valueEnd, numbers[c]);
      } else {
        decode(value, valueEnd, texts[c]);
      }
      p = valueEnd + 9;  // </column>
    }
    return column;
  }
};

void handWrittenRun(benchmark::State& state, int columns) {
  // Must be kMixed, since HandWritten fixes number and text columns by parity.
  const std::string row = rowText(kMixed, columns);
  HandWritten pass(columns);
  if (pass.parse(row.data(), row.size()) != columns) {
    state.SkipWithError("the pass did not read the row");
    return;
  }
  const uint64_t before = benchAllocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pass.parse(row.data(), row.size()));
  }
  reportAllocations(state, before, columns);
}

// Inherits the empty content callbacks, so the time measured is the parser's own.
class NoHandler : public xercesc::DefaultHandler {};

// A reused Xerces SAX2 reader over the same text, no fields loaded.
void xercesRun(benchmark::State& state, int columns) {
  xercesc::XMLPlatformUtils::Initialize();
  {
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    NoHandler handler;
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    const std::string row = rowText(kMixed, columns);
    const uint64_t before = benchAllocations();
    for (auto _ : state) {
      // A new source for each record, so its construction is part of the measured cost. The false
      // leaves the buffer owned by row.
      xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(row.data()), row.size(),
                                        "row", false);
      reader->parse(source);
    }
    reportAllocations(state, before, columns);
  }
  xercesc::XMLPlatformUtils::Terminate();
}

void BM_Row_XMLFeeder(benchmark::State& state) {
  feederRun(state, kMixed, static_cast<int>(state.range(0)));
}
void BM_Row_HandWritten(benchmark::State& state) {
  handWrittenRun(state, static_cast<int>(state.range(0)));
}
void BM_Row_XercesSAX(benchmark::State& state) { xercesRun(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_Row_XMLFeeder)->Arg(10)->Arg(100)->Iterations(kRecords)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Row_HandWritten)->Arg(10)->Arg(100)->Iterations(kRecords)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Row_XercesSAX)->Arg(10)->Arg(100)->Iterations(kRecords)->Unit(benchmark::kNanosecond);

// Columns whose order changes from row to row, so that the position hint
// misses: each name is looked up in the cache's tables. Names alike, long
// and sharing their start.
void BM_Lookup_ReorderedColumns(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<QRXField>> owned;
  QRXArray<QRXField*> fields(nullptr, columns);
  std::string forward = "<row>";
  std::string backward = "<row>";
  for (int c = 0; c < columns; ++c) {
    const std::string name = "a-column-name-of-the-model-" + std::to_string(c);
    owned.emplace_back(new QRXNumericField(name.c_str(), 12, QRX_FT_NUMERIC));
    fields.addAsLast(owned.back().get());
    forward += "<column name=\"" + name + "\">1</column>";
    // Position c holds the name of column columns - 1 - c: with 1000 columns, position 0 carries
    // number 999. Both registered counts are even, so no column keeps its position.
    const std::string back = "a-column-name-of-the-model-" + std::to_string(columns - 1 - c);
    backward += "<column name=\"" + back + "\">2</column>";
  }
  forward += "</row>";
  backward += "</row>";
  QRXDXMLFeeder feeder;
  if (feeder.open(&fields) != 0 || feeder.getNextRecord(forward.c_str()) != 1) {
    state.SkipWithError("the feeder did not take the row");
    return;
  }
  bool flip = false;
  for (auto _ : state) {
    // The warm-up row was in forward order, so the first timed row is the backward one and each
    // row reverses the order of the one before it.
    flip = !flip;
    benchmark::DoNotOptimize(feeder.getNextRecord(flip ? backward.c_str() : forward.c_str()));
  }
  state.counters["ns/column"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * columns,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Lookup_ReorderedColumns)->Arg(1000)->Arg(100000)->Iterations(4)->Unit(benchmark::kMillisecond);

// A string compared with a text, as field and keyword code does it, beside
// strcmp of the two texts.
void BM_StringEqualsText(benchmark::State& state) {
  const QRXString word("continuous-field");
  // The candidates cover different ways to fail: another length, and the same 16 characters but
  // for the last one, which a comparison finds only at the end. One of the four matches.
  const char* texts[] = {"categorical", "continuous-field", "continuous-fielx", "numeric"};
  const uint64_t before = benchAllocations();
  int hits = 0;
  for (auto _ : state) {
    for (const char* t : texts) {
      benchmark::DoNotOptimize(t);  // else the loop-invariant answers are hoisted
      hits += word == t ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  // Four comparisons per iteration stand in for columns, so ns/column here means time per
  // comparison.
  reportAllocations(state, before, 4);
}
void BM_StringEqualsText_Strcmp(benchmark::State& state) {
  const std::string word("continuous-field");
  const char* texts[] = {"categorical", "continuous-field", "continuous-fielx", "numeric"};
  const uint64_t before = benchAllocations();
  int hits = 0;
  for (auto _ : state) {
    for (const char* t : texts) {
      benchmark::DoNotOptimize(t);
      hits += std::strcmp(word.c_str(), t) == 0 ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  reportAllocations(state, before, 4);
}
// With the iteration count fixed, allocations per record always have the same divisor: one stray
// allocation in the whole run shows as 0.000005.
BENCHMARK(BM_StringEqualsText)->Iterations(kRecords)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_StringEqualsText_Strcmp)->Iterations(kRecords)->Unit(benchmark::kNanosecond);

// One kind of column at a time: 10 columns each; the allocations per record
// must stay 0 for every kind.
void BM_Kind_Number(benchmark::State& state) { feederRun(state, kNumber, 10); }
void BM_Kind_Category(benchmark::State& state) { feederRun(state, kCategory, 10); }
void BM_Kind_Date(benchmark::State& state) { feederRun(state, kDate, 10); }
void BM_Kind_Timestamp(benchmark::State& state) { feederRun(state, kTimestamp, 10); }
void BM_Kind_NonAsciiCategory(benchmark::State& state) { feederRun(state, kNonAscii, 10); }
void BM_Kind_DecimalComma(benchmark::State& state) { feederRun(state, kDecimalComma, 10); }
BENCHMARK(BM_Kind_Number)->Iterations(kRecords)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Kind_Category)->Iterations(kRecords)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Kind_Date)->Iterations(kRecords)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Kind_Timestamp)->Iterations(kRecords)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Kind_NonAsciiCategory)->Iterations(kRecords)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Kind_DecimalComma)->Iterations(kRecords)->Unit(benchmark::kNanosecond);

}  // namespace
