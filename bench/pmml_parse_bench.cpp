// Parsing a large PMML tree model into the object model, beside a bare
// Xerces SAX2 parse of the same bytes with a handler that does nothing; and
// one large text node (6, 12, 24 MB) read into the DOM and into the object
// model, whose cost must grow linearly with its size (the fitted complexity).
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "QRXDOMDocument.h"
#include "QRXString.h"
#include "XkitInitializer.h"
#include "bench_sax.h"
#include "qrxgPMML.h"

namespace {

// A binary tree model of about 10,000 nodes.
void addNode(std::string& out, int depth, int& count) {
  ++count;
  out += "<Node score=\"s" + std::to_string(count) + "\" recordCount=\"" + std::to_string(1000 - depth) +
         "\"><SimplePredicate field=\"x" + std::to_string(depth % 7) +
         "\" operator=\"lessOrEqual\" value=\"" + std::to_string(count * 0.5) + "\"/>"
         "<ScoreDistribution value=\"a\" recordCount=\"12\"/><ScoreDistribution value=\"b\" recordCount=\"30\"/>";
  if (depth < 12) {
    addNode(out, depth + 1, count);
    addNode(out, depth + 1, count);
  }
  out += "</Node>\n";
}

const std::string& document() {
  static const std::string doc = [] {
    std::string out = "<PMML version=\"2.1\"><Header copyright=\"bench\"/><DataDictionary>";
    for (int i = 0; i < 7; ++i)
      out += "<DataField name=\"x" + std::to_string(i) + "\" optype=\"continuous\"/>";
    out += "</DataDictionary><TreeModel functionName=\"classification\"><MiningSchema>";
    for (int i = 0; i < 7; ++i) out += "<MiningField name=\"x" + std::to_string(i) + "\"/>";
    out += "</MiningSchema>";
    int count = 0;
    addNode(out, 0, count);
    out += "</TreeModel></PMML>";
    return out;
  }();
  return doc;
}

void setUp() {
  QRXString::setDefaultConverter("UTF-8");
  XkitInitializer::initialize();
}

// The C library keeps a freed tree's small blocks apart and merges them at
// the next large request, which would be the next parse's first allocation:
// a large request here does that merge as part of the destruction.
void finishFrees() {
  void* large = std::malloc(64 * 1024);
  benchmark::DoNotOptimize(large);
  std::free(large);
}

void BM_ParseIntoObjectModel(benchmark::State& state) {
  setUp();
  const std::string& doc = document();
  const QRXString text = QRXString::linkBuffer(doc.data(), static_cast<uint32_t>(doc.size()));
  for (auto _ : state) {
    std::unique_ptr<qrxgPMML::QRXGPMML> root(new qrxgPMML::QRXGPMML());
    if (root->parseString(text) != 0) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root.get());
    // Only the parse is timed, not the destruction of the tree.
    state.PauseTiming();
    root.reset();
    finishFrees();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ParseIntoObjectModel)->Unit(benchmark::kMillisecond);

void BM_BareSaxParse(benchmark::State& state) {
  setUp();
  const std::string& doc = document();
  for (auto _ : state) bareSaxParse(doc);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_BareSaxParse)->Unit(benchmark::kMillisecond);

// A PMML document whose header annotation is one text node of about mb MB,
// with entity references so that the reader hands it over in many pieces.
std::string largeTextDocument(int64_t mb) {
  std::string body;
  body.reserve(static_cast<size_t>(mb) * 1000000 + 32);
  while (body.size() < static_cast<size_t>(mb) * 1000000) body += "abcd&amp;efgh ijkl&#10;mnop ";
  return "<?xml version=\"1.0\"?><PMML version=\"2.1\"><Header copyright=\"bench\"><Annotation>" +
         body + "</Annotation></Header><DataDictionary/></PMML>";
}

void BM_LargeTextNodeIntoDom(benchmark::State& state) {
  setUp();
  const std::string doc = largeTextDocument(state.range(0));
  QRXLangContext context;
  context.converter = QRXString::getDefaultConverter();
  for (auto _ : state) {
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(doc.data()),
                           static_cast<uint32_t>(doc.size()), "bench");
    QRXDOMDocument parsed;
    if (QRXDOMDocument::parseDocument(data, 0, &context, parsed) != 0) state.SkipWithError("parse failed");
    QRXString text;
    parsed.getContent(parsed.getUniqueElementByTagName("Annotation"), text);
    benchmark::DoNotOptimize(text.length());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_LargeTextNodeIntoDom)->Arg(6)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_LargeTextNodeIntoObjectModel(benchmark::State& state) {
  setUp();
  const std::string doc = largeTextDocument(state.range(0));
  const QRXString text = QRXString::linkBuffer(doc.data(), static_cast<uint32_t>(doc.size()));
  for (auto _ : state) {
    std::unique_ptr<qrxgPMML::QRXGPMML> root(new qrxgPMML::QRXGPMML());
    if (root->parseString(text) != 0) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root.get());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_LargeTextNodeIntoObjectModel)->Arg(6)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The baseline: the same bytes through a bare SAX2 parse.
void BM_LargeTextNodeBareSax(benchmark::State& state) {
  setUp();
  using namespace XERCES_CPP_NAMESPACE;
  const std::string doc = largeTextDocument(state.range(0));
  DefaultHandler handler;
  for (auto _ : state) {
    std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(doc.data()), doc.size(), "bench", false);
    reader->parse(source);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_LargeTextNodeBareSax)->Arg(6)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
