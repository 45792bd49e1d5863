// Hostile texts against the readers of outside text. Many attributes on one
// element: 10,000 and 20,000 (the most one element may have) are read,
// 40,000 and 160,000 are refused by a look through the text before the
// parse. The document parse, the keeping parse (the attributes on a kept
// element), the import's facts pass on its own reader and riding the
// document parse, and the SAX driver into the object model, beside the look
// alone; the "per_attribute" counter is the time per attribute, read or
// refused. And the facts pass over a text that declares an entity of
// 100,000 characters and refers to it 10,000 times, beside a plain document
// of the same size: the declaration is refused before anything expands, so
// it costs no more than the plain one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXDMBase.h"
#include "QRXDOMDocument.h"
#include "QRXLangContext.h"
#include "QRXModelFacts.h"
#include "QRXString.h"
#include "QRXXMLInputCheck.h"
#include "QRXXMLTexts.h"
#include "XkitInitializer.h"
#include "qrxgPMML.h"

namespace {

const char* const kModel =
    "<DataDictionary numberOfFields=\"2\"><DataField name=\"age\" optype=\"continuous\"/>"
    "<DataField name=\"risk\" optype=\"categorical\"><Value value=\"high\"/><Value value=\"low\"/></DataField>"
    "</DataDictionary><TreeModel modelName=\"t\" functionName=\"classification\"><MiningSchema>"
    "<MiningField name=\"age\"/><MiningField name=\"risk\" usageType=\"predicted\"/></MiningSchema>"
    "<Node score=\"low\"><True/><Node score=\"high\"ATTRS><SimplePredicate field=\"age\" operator=\"lessThan\" "
    "value=\"30\"/></Node></Node></TreeModel></PMML>";

std::string attributes(int64_t n) {
  std::string out;
  out.reserve(static_cast<size_t>(n) * 12);
  for (int64_t i = 0; i < n; ++i) out += " a" + std::to_string(i) + "=\"v\"";
  return out;
}

// A tree model with n attributes on its header, or on its inner node (an
// element the keeping parse keeps).
std::string manyAttributes(int64_t n, bool onNode) {
  std::string model = kModel;
  const size_t at = model.find("ATTRS");
  model.replace(at, 5, onNode ? attributes(n) : "");
  return "<PMML version=\"2.1\"><Header" + (onNode ? std::string() : attributes(n)) + "/>" + model;
}

// Whether the text of manyAttributes(n, onNode) is to be read: the node
// has a score besides.
bool readable(int64_t n, bool onNode) { return n + (onNode ? 1 : 0) <= qrxxml::kMaxAttributes; }

// Reports a parse whose outcome is not the one expected.
void check(benchmark::State& state, bool read, bool onNode) {
  if (read != readable(state.range(0), onNode)) state.SkipWithError(read ? "not refused" : "not read");
}

std::vector<unsigned char> utf16be(const std::string& ascii) {
  std::vector<unsigned char> out;
  out.reserve(ascii.size() * 2);
  for (char c : ascii) {
    out.push_back(0);
    out.push_back(static_cast<unsigned char>(c));
  }
  return out;
}

void setUp() {
  QRXString::setDefaultConverter("UTF-8");
  XkitInitializer::initialize();
}

void attributeCounts(benchmark::internal::Benchmark* b) {
  for (const int64_t n : {10000, 20000, 40000, 160000}) b->Arg(n);
}

void perAttribute(benchmark::State& state) {
  state.counters["per_attribute"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

// The document parse of a text with the attributes on its header, or the
// keeping parse of one with them on a kept node.
void documentParse(benchmark::State& state, bool keeping) {
  setUp();
  const std::vector<unsigned char> text = utf16be(manyAttributes(state.range(0), keeping));
  const QRXDMemData data(text.data(), static_cast<uint32_t>(text.size()), nullptr);
  QRXLangContext context;
  context.utf16BE = 1;
  for (auto _ : state) {
    QRXDOMDocument doc;
    const short rc = keeping ? QRXDOMDocument::parseKeeping(data, &context, "Node", "TreeModel", doc)
                             : QRXDOMDocument::parseDocument(data, 0, &context, doc);
    check(state, rc == 0, keeping);
    benchmark::DoNotOptimize(doc.getDOMDocument());
  }
  perAttribute(state);
}

void BM_AttributesDocumentParse(benchmark::State& state) { documentParse(state, false); }
BENCHMARK(BM_AttributesDocumentParse)->Apply(attributeCounts)->Unit(benchmark::kMillisecond);

void BM_AttributesKeepingParse(benchmark::State& state) { documentParse(state, true); }
BENCHMARK(BM_AttributesKeepingParse)->Apply(attributeCounts)->Unit(benchmark::kMillisecond);

class Owner : public QRXDMBase {
 public:
  explicit Owner(short& rc)
      : QRXDMBase(rc, QRX_CALL_UDF, QRXString("bench"), QRXLocale(), QRXString("UTF-8"), QRXCallId()) {}
};

// The facts pass over text, on its own reader or riding the keeping parse.
short factsPass(const std::vector<unsigned char>& text, bool utf16BE, bool riding) {
  short rc = 0;
  Owner owner(rc);
  QRXHMDLTransferStruct facts;
  QRXString encoding;
  int finished = 0;
  const char* const keep[] = {"Node", "TreeModel", nullptr};
  std::shared_ptr<QRXParsedAhead> ahead;
  return qrxParsePMMLFacts(owner, text.data(), static_cast<uint32_t>(text.size()), utf16BE, facts, encoding,
                           finished, riding ? keep : nullptr, riding ? &ahead : nullptr);
}

// On its own reader the pass reads the text's bytes with the attributes on
// the header; riding, the UTF-16BE text with them on a kept node.
void factsPassBench(benchmark::State& state, bool riding) {
  setUp();
  const std::string doc = manyAttributes(state.range(0), riding);
  const std::vector<unsigned char> text = riding ? utf16be(doc) : std::vector<unsigned char>(doc.begin(), doc.end());
  for (auto _ : state)
    check(state, factsPass(text, riding, riding) == 0, riding);
  perAttribute(state);
}

void BM_AttributesFactsPass(benchmark::State& state) { factsPassBench(state, false); }
BENCHMARK(BM_AttributesFactsPass)->Apply(attributeCounts)->Unit(benchmark::kMillisecond);

void BM_AttributesFactsPassRiding(benchmark::State& state) { factsPassBench(state, true); }
BENCHMARK(BM_AttributesFactsPassRiding)->Apply(attributeCounts)->Unit(benchmark::kMillisecond);

void BM_AttributesObjectModel(benchmark::State& state) {
  setUp();
  const std::string doc = manyAttributes(state.range(0), true);
  const QRXString text = QRXString::linkBuffer(doc.data(), static_cast<uint32_t>(doc.size()));
  for (auto _ : state) {
    std::unique_ptr<qrxgPMML::QRXGPMML> root(new qrxgPMML::QRXGPMML());
    check(state, root->parseString(text) == 0, true);
    benchmark::DoNotOptimize(root.get());
  }
  perAttribute(state);
}
BENCHMARK(BM_AttributesObjectModel)->Apply(attributeCounts)->Unit(benchmark::kMillisecond);

// The look for a crowded tag alone, on the text the document parse gets: a
// small part of the parse of a text that is read, and about all of a
// refusal's cost.
void BM_AttributesCrowdedTagCheck(benchmark::State& state) {
  const std::vector<unsigned char> text = utf16be(manyAttributes(state.range(0), false));
  for (auto _ : state) {
    qrxxml::TextPosition at;
    const bool found = qrxxml::findCrowdedTag(text.data(), text.size(), "UTF-16BE", qrxxml::kMaxAttributes, at);
    check(state, !found, false);
  }
  perAttribute(state);
}
BENCHMARK(BM_AttributesCrowdedTagCheck)->Apply(attributeCounts)->Unit(benchmark::kMillisecond);

// An entity of 100,000 characters referred to 10,000 times in an attribute
// (133 KB of text), or, for the plain document, the same number of
// characters in the attribute.
std::string entityText(bool declared) {
  const std::string value(100000, 'x');
  std::string refs;
  for (int i = 0; i < 10000; ++i) refs += "&e;";
  const std::string doctype = "<!DOCTYPE PMML [<!ENTITY e \"" + value + "\">]>";
  const std::string pad = std::string(doctype.size(), ' ');
  const std::string copyright = declared ? refs : std::string(refs.size(), 'x');
  return (declared ? doctype : pad) + "<PMML version=\"2.1\"><Header copyright=\"" + copyright + "\"/>" +
         manyAttributes(0, false).substr(std::string("<PMML version=\"2.1\"><Header/>").size());
}

void BM_EntityFactsPass(benchmark::State& state) {
  setUp();
  const bool declared = state.range(0) != 0;
  const std::string doc = entityText(declared);
  const std::vector<unsigned char> text = utf16be(doc);
  for (auto _ : state) {
    const short rc = factsPass(text, true, true);
    if ((rc == 0) == declared) state.SkipWithError(declared ? "entity accepted" : "plain text refused");
  }
  state.SetLabel(declared ? "declared entity" : "plain, same size");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_EntityFactsPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
