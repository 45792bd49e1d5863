// Reading a decision tree from a parsed PMML TreeModel: a balanced tree of
// 1,000 and 10,000 nodes (numeric splits, two score distributions a node)
// read by readTreeXML (front of the document, features, dictionaries, cost
// matrices, nodes), side by side with a bare DOM walk that only visits
// every Node element and converts its score. Time per node should stay
// flat from 1,000 to 10,000 nodes (linear reading).
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "QRXArray.h"
#include "QRXDOMDocument.h"
#include "QRXDTreeClassifier.h"
#include "QRXDTreeDOM.h"
#include "QRXDTreeGlobal.h"
#include "QRXString.h"

namespace {

// A subtree of n nodes (n odd) below a predicate of the given kind.
void appendNode(std::string& out, int32_t n, int32_t& id, bool first) {
  const int32_t me = id++;
  out += "<Node score=\"";
  out += (me % 2 == 0) ? "lo" : "hi";
  out += "\" recordCount=\"10\">";
  if (first) {
    out += "<SimplePredicate field=\"age\" operator=\"lessThan\" value=\"" + std::to_string(me) + "\"/>";
  } else {
    out += "<True/>";
  }
  out += "<ScoreDistribution value=\"lo\" recordCount=\"6\"/><ScoreDistribution value=\"hi\" recordCount=\"4\"/>";
  if (n > 1) {
    const int32_t rest = n - 1;
    int32_t left = rest / 2;
    if (left % 2 == 0) --left;
    appendNode(out, left, id, true);
    appendNode(out, rest - left, id, false);
  }
  out += "</Node>";
}

struct TreeDocument {
  explicit TreeDocument(int32_t nodes) {
    QRXString::setDefaultConverter("UTF-8");
    context.converter = QRXString::getDefaultConverter();
    text =
        "<PMML version=\"2.1\"><Header copyright=\"x\"/><DataDictionary>"
        "<DataField name=\"age\" optype=\"continuous\"/><DataField name=\"risk\" optype=\"categorical\">"
        "<Value value=\"lo\"/><Value value=\"hi\"/></DataField></DataDictionary>"
        "<TreeModel functionName=\"classification\"><MiningSchema>"
        "<MiningField name=\"age\"/><MiningField name=\"risk\" usageType=\"predicted\"/></MiningSchema>";
    int32_t id = 0;
    appendNode(text, nodes, id, false);
    text += "</TreeModel></PMML>";
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<uint32_t>(text.size()), "bench");
    QRXDOMDocument::parseDocument(data, 0, &context, document);
  }
  std::string text;
  QRXLangContext context;
  QRXDOMDocument document;
};

int32_t nodeCount(int64_t range) { return static_cast<int32_t>(range) | 1; }

void BM_TreeRead(benchmark::State& state) {
  TreeDocument tree(nodeCount(state.range(0)));
  for (auto _ : state) {
    QRXDTreeGlobal global;
    QRXDTreeClassifier classifier(&global);
    int scoreDistributions = 1;
    QRXArray<QRXField*>* feeder = nullptr;
    if (classifier.readTreeXML(tree.document, scoreDistributions, 1, feeder) != 0) {
      state.SkipWithError("read failed");
    }
    delete feeder;
    benchmark::DoNotOptimize(classifier.root());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Baseline: visit every Node element and convert its score, nothing more.
void BM_TreeDomWalk(benchmark::State& state) {
  TreeDocument tree(nodeCount(state.range(0)));
  const QRXString tag("Node");
  for (auto _ : state) {
    xercesc::DOMNodeList* nodes =
        tree.document.getDOMDocument()->getElementsByTagName(tree.document.QRXStringToDOMString(tag));
    int64_t length = 0;
    const XMLSize_t n = nodes->getLength();  // once: each call walks the whole list
    for (XMLSize_t i = 0; i < n; ++i) {
      length += getElementAttributeText(tree.document, nodes->item(i), "score").length();
    }
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_TreeDomWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeRead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
