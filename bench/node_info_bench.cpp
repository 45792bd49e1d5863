// Listing the nodes of a decision tree through the model reader
// (getNextNodeInfoInit and getNextNodeInfo until the end: the private copy
// of the tree, path ids, confidences and condition texts), for trees of
// 1,000 and 10,000 nodes in two shapes:
//  - binary: a balanced tree of two-way splits (lessOrEqual / greaterThan)
//    on two fields, two score distributions a node, as producers write them;
//  - wide: one multi-way split, a root with every other node as a child
//    (lessThan 1, 2, 3, ...): each row must fail all earlier siblings, the
//    shape in which re-walking the earlier siblings for every row would be
//    quadratic.
// Side by side, the baseline: a bare walk over the parsed tree that visits
// every node and reads its score. Time per node (items per second) should
// stay flat from 1,000 to 10,000 nodes: the listing is linear.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXDMModel.h"
#include "QRXDMemData.h"
#include "QRXString.h"
#include "qrxgPMML.h"

namespace {

std::string nodeOpen(int32_t id, const std::string& predicate) {
  return "<Node score=\"" + std::string(id % 2 == 0 ? "lo" : "hi") + "\" recordCount=\"10\">" +
         predicate +
         "<ScoreDistribution value=\"lo\" recordCount=\"6\"/>"
         "<ScoreDistribution value=\"hi\" recordCount=\"4\"/>";
}

std::string simple(const char* field, const char* op, int32_t value) {
  return std::string("<SimplePredicate field=\"") + field + "\" operator=\"" + op + "\" value=\"" +
         std::to_string(value) + "\"/>";
}

// A balanced subtree of n nodes (n odd) under the given predicate.
void appendBinary(std::string& out, int32_t n, int32_t& id, int32_t depth,
                  const std::string& predicate) {
  const int32_t me = id++;
  out += nodeOpen(me, predicate);
  if (n > 1) {
    const int32_t rest = n - 1;
    int32_t left = rest / 2;
    if (left % 2 == 0) --left;
    const char* field = depth % 2 == 0 ? "age" : "income";
    appendBinary(out, left, id, depth + 1, simple(field, "lessOrEqual", me));
    appendBinary(out, rest - left, id, depth + 1, simple(field, "greaterThan", me));
  }
  out += "</Node>";
}

std::string treeText(bool wide, int32_t nodes) {
  std::string text =
      "<PMML version=\"2.1\"><Header copyright=\"x\"/><DataDictionary>"
      "<DataField name=\"age\" optype=\"continuous\"/><DataField name=\"income\" "
      "optype=\"continuous\"/>"
      "<DataField name=\"risk\" optype=\"categorical\"><Value value=\"lo\"/><Value value=\"hi\"/>"
      "</DataField></DataDictionary><TreeModel functionName=\"classification\"><MiningSchema>"
      "<MiningField name=\"age\"/><MiningField name=\"income\"/>"
      "<MiningField name=\"risk\" usageType=\"predicted\"/></MiningSchema>";
  if (wide) {
    text += nodeOpen(0, "<True/>");
    for (int32_t i = 1; i < nodes; ++i)
      text += nodeOpen(i, simple("age", "lessThan", i)) + "</Node>";
    text += "</Node>";
  } else {
    int32_t id = 0;
    appendBinary(text, nodes | 1, id, 0, "<True/>");
  }
  return text + "</TreeModel></PMML>";
}

struct TreeModelData {
  TreeModelData(bool wide, int32_t nodes) {
    QRXString::setDefaultConverter("UTF-8");
    for (char c : treeText(wide, nodes)) {
      bytes.push_back(0);
      bytes.push_back(static_cast<unsigned char>(c));
    }
    data = QRXDMemData(bytes.data(), static_cast<uint32_t>(bytes.size()), "bench");
  }
  std::vector<unsigned char> bytes;
  QRXDMemData data;
};

void listNodes(benchmark::State& state, bool wide) {
  const int32_t nodes = static_cast<int32_t>(state.range(0));
  TreeModelData tree(wide, nodes);
  short rc = 0;
  QRXDMModel reader(rc, QRX_CALL_UDF, QRXString("bench"), QRXLocale(), QRXString(""));
  if (rc != 0 || reader.parseForNodeInfo(tree.data) != 0) {
    state.SkipWithError("parse failed");
    return;
  }
  QRXString id, score, condition;
  double confidence = 0.0;
  int32_t recordCount = 0, level = 0;
  int64_t rows = 0, textBytes = 0;
  for (auto _ : state) {
    reader.getNextNodeInfoInit();
    while (reader.getNextNodeInfo(rc, id, score, confidence, recordCount, level, condition) == 1 &&
           rc == 0) {
      ++rows;
      textBytes += condition.length();
    }
  }
  if (rows != state.iterations() * (wide ? nodes : (nodes | 1)))
    state.SkipWithError("rows missing");
  benchmark::DoNotOptimize(textBytes);
  state.SetItemsProcessed(rows);
}

void BM_NodeInfoBinary(benchmark::State& state) { listNodes(state, false); }
void BM_NodeInfoWide(benchmark::State& state) { listNodes(state, true); }

// Baseline: visit every node of the parsed tree and read its score.
int64_t visit(const qrxgPMML::QRXGNode& node) {
  short rc = 0;
  int64_t n = node.getScore(rc).length();
  for (const qrxgPMML::QRXGNode& child : node.getNodes()) n += visit(child);
  return n;
}

void BM_NodeWalkBaseline(benchmark::State& state) {
  const int32_t nodes = static_cast<int32_t>(state.range(0));
  TreeModelData tree(false, nodes);
  qrxgPMML::QRXGPMML pmml;
  if (pmml.parseBuffer(tree.data, QRXString("UTF-16BE")) != 0) {
    state.SkipWithError("parse failed");
    return;
  }
  short rc = 0;
  const qrxgPMML::QRXGNode& root = pmml.getTreeModel(rc).getNode(rc);
  for (auto _ : state) benchmark::DoNotOptimize(visit(root));
  state.SetItemsProcessed(state.iterations() * (nodes | 1));
}

BENCHMARK(BM_NodeWalkBaseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NodeInfoBinary)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NodeInfoWide)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
