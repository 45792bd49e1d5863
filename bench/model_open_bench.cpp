// Importing and opening models, side by side with what the bytes cost at
// the least, in one run:
//   LargeTree*   a 10 MB tree of 32,767 nodes (printed with indentation, as
//                another producer writes it): import (plain PMML to the
//                stored model, with the import's check), open (stored model
//                to an opened model), both in turn, and its PMML parsed into
//                the object model;
//   Sample*      the 7-node sample tree and the sample regression: import
//                and open;
//   Wide*        models of many parts (a regression of N predictors, a
//                clustering of N normalized fields, a tree of N nodes over
//                N fields: import and open; association rules over N
//                items: import):
//                import and open at two sizes, 8x apart; us_per_part stays
//                flat when the read is linear;
//   *BareSax     a Xerces SAX2 parse of the same text with a handler that
//                does nothing; *RawInflate / *RawDeflate zlib on the stored
//                text (UTF-16BE).
// The counters peak_MB and peak_x are the growth of the resident set while
// one operation runs (getrusage after the high-water mark was reset), in MB
// and as a multiple of the PMML text; kept_MB what an opened model holds.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelCache.h"
#include "QRXModelCheck.h"
#include "QRXModelOpen.h"
#include "QRXMsg.h"
#include "QRXOpenedModel.h"
#include "QRXString.h"
#include "XkitInitializer.h"
#include "bench_models.h"
#include "bench_peak_memory.h"
#include "bench_sax.h"
#include "qrxgPMML.h"

namespace {

// --- the models ------------------------------------------------------------------

void appendTreeNode(std::string& out, int depth, int maxDepth, int& id, const std::string& predicate) {
  const int me = id++;
  const std::string pad(static_cast<size_t>(depth + 4), ' ');
  const int no = 17 + (me * 37) % 400;
  const int yes = 11 + (me * 53) % 300;
  out += pad + "<Node id=\"" + std::to_string(me) + "\" score=\"" + (yes > no ? "yes" : "no") +
         "\" recordCount=\"" + std::to_string(no + yes) + "\">\n";
  out += pad + "  " + predicate + "\n";
  out += pad + "  <ScoreDistribution value=\"no\" recordCount=\"" + std::to_string(no) + "\"/>\n";
  out += pad + "  <ScoreDistribution value=\"yes\" recordCount=\"" + std::to_string(yes) + "\"/>\n";
  if (depth < maxDepth) {
    const char field = "abcd"[depth % 4];
    char value[32];
    std::snprintf(value, sizeof value, "%.4f", 100.0 * ((me * 7919) % 10007) / 10007.0);
    appendTreeNode(out, depth + 1, maxDepth, id,
                   std::string("<SimplePredicate field=\"") + field +
                       "\" operator=\"lessOrEqual\" value=\"" + value + "\"/>");
    appendTreeNode(out, depth + 1, maxDepth, id,
                   std::string("<SimplePredicate field=\"") + field +
                       "\" operator=\"greaterThan\" value=\"" + value + "\"/>");
  }
  out += pad + "</Node>\n";
}

// 2^15 - 1 nodes; the indentation brings it to about 10 MB.
const std::string& largeTree() {
  static const std::string text = [] {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PMML version=\"2.0\">\n"
        "  <Header copyright=\"Another producer\" description=\"benchmark tree\"/>\n"
        "  <DataDictionary numberOfFields=\"5\">\n"
        "    <DataField name=\"a\" optype=\"continuous\"/>\n"
        "    <DataField name=\"b\" optype=\"continuous\"/>\n"
        "    <DataField name=\"c\" optype=\"continuous\"/>\n"
        "    <DataField name=\"d\" optype=\"continuous\"/>\n"
        "    <DataField name=\"risk\" optype=\"categorical\">\n"
        "      <Value value=\"no\"/>\n      <Value value=\"yes\"/>\n"
        "    </DataField>\n  </DataDictionary>\n"
        "  <TreeModel modelName=\"large\" functionName=\"classification\">\n"
        "    <MiningSchema>\n"
        "      <MiningField name=\"a\"/>\n      <MiningField name=\"b\"/>\n"
        "      <MiningField name=\"c\"/>\n      <MiningField name=\"d\"/>\n"
        "      <MiningField name=\"risk\" usageType=\"predicted\"/>\n"
        "    </MiningSchema>\n";
    out.reserve(11u << 20);
    int id = 1;
    appendTreeNode(out, 0, 14, id, "<True/>");
    out += "  </TreeModel>\n</PMML>\n";
    return out;
  }();
  return text;
}

std::string readSample(const char* name) {
  std::ifstream in(std::string(QRX_SAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string& sampleTree() {
  static const std::string text = readSample("risk_tree.pmml");
  return text;
}

const std::string& sampleRegression() {
  static const std::string text = readSample("spend_regression.pmml");
  return text;
}

// --- peak memory -------------------------------------------------------------------

// The growth of the resident set while op runs once.
void reportPeak(benchmark::State& state, size_t textLength, const std::function<void()>& op) {
  double peak = 0;
  if (!benchPeakGrowth(op, peak)) return;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_x"] = peak / static_cast<double>(textLength);
}

// --- the system's steps ------------------------------------------------------------

// The message instance and the call's context, as one SQL call has them.
class Call {
 public:
  explicit Call(const char* name) {
    QRXString::setDefaultConverter("UTF-8");
    XkitInitializer::initialize();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    context.reset(new QRXContextObject(sqlState, message));
    ok = context->initErrorAndTrace(name, 1208, nullptr) == 0;
  }
  ~Call() {
    context.reset();
    QRXModelCache::destroyModelCache();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }

  // Plain PMML to the stored model, with the check the import makes.
  bool import(const std::string& pmml, QRX_MiningFunction function, std::vector<unsigned char>& stored) {
    short rc = 0;
    QRXHeadedModel model(rc, QRX_CALL_UDF, QRXString("DM_impClasModel"), QRXLocale(), QRXString("1208"),
                         reinterpret_cast<const unsigned char*>(pmml.data()),
                         static_cast<int32_t>(pmml.size()), QRXString("UTF-8"), 0);
    if (rc < 0) return false;
    qrxCheckAlongFacts(model);
    QRXDMemData bytes;
    if (model.getHeadedModelInBuffer(bytes) < 0) return false;
    if (qrxCheckModel(*context, model, function) < 0) return false;
    stored.assign(bytes.data, bytes.data + bytes.length);
    return true;
  }

  // The stored model opened for scoring.
  bool open(const std::vector<unsigned char>& stored, QRX_MiningFunction function) {
    return opened(stored, function) != nullptr;
  }
  std::unique_ptr<QRXOpenedModel> opened(const std::vector<unsigned char>& stored, QRX_MiningFunction function) {
    short rc = 0;
    QRXHeadedModel model(rc, QRX_CALL_UDF, QRXString("DM_applyClasModel"), QRXLocale(), QRXString("1208"),
                         stored.data(), static_cast<int32_t>(stored.size()), 0);
    if (rc < 0) return nullptr;
    short status = 0;
    std::unique_ptr<QRXOpenedModel> ready(qrxModelOpen(status, context.get(), model, function, nullptr));
    return status >= 0 ? std::move(ready) : nullptr;
  }

  bool ok = false;
  // The last message of the call, for a failure.
  const char* lastMessage() const { return message; }

 private:
  char sqlState[8] = "";
  char message[80] = "";
  std::unique_ptr<QRXContextObject> context;
};

// --- baselines ---------------------------------------------------------------------


// The stored text of a model: its PMML as UTF-16BE without line breaks.
std::vector<unsigned char> storedText(const std::string& pmml) {
  short rc = 0;
  QRXString::setDefaultConverter("UTF-8");
  QRXHeadedModel model(rc, QRX_CALL_UDF, QRXString("bench"), QRXLocale(), QRXString("1208"),
                       reinterpret_cast<const unsigned char*>(pmml.data()), static_cast<int32_t>(pmml.size()),
                       QRXString("UTF-8"), 0);
  QRXDMemData text;
  if (rc < 0 || model.getPMMLUTF16BEInBuffer(text) < 0) return {};
  return std::vector<unsigned char>(text.data, text.data + text.length);
}

void setBytes(benchmark::State& state, size_t length) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
}

// Runs op as the timed loop.
void timed(benchmark::State& state, size_t length, const std::function<bool()>& op) {
  for (auto _ : state) {
    if (!op()) {
      state.SkipWithError("failed");
      break;
    }
  }
  setBytes(state, length);
}

// --- the large tree ----------------------------------------------------------------

void BM_LargeTreeImport(benchmark::State& state) {
  const std::string& text = largeTree();
  Call call("DM_impClasModel");
  std::vector<unsigned char> stored;
  reportPeak(state, text.size(), [&] { call.import(text, QRX_MF_CLASSIFICATION, stored); });
  timed(state, text.size(), [&] { return call.import(text, QRX_MF_CLASSIFICATION, stored); });
}

void BM_LargeTreeOpen(benchmark::State& state) {
  const std::string& text = largeTree();
  Call call("DM_applyClasModel");
  std::vector<unsigned char> stored;
  if (!call.import(text, QRX_MF_CLASSIFICATION, stored)) {
    state.SkipWithError("import failed");
    return;
  }
  reportPeak(state, text.size(), [&] { call.open(stored, QRX_MF_CLASSIFICATION); });
  // What an opened model keeps while it is in the cache.
  malloc_trim(0);
  const int64_t before = benchResidentBytes();
  std::unique_ptr<QRXOpenedModel> kept = call.opened(stored, QRX_MF_CLASSIFICATION);
  malloc_trim(0);
  state.counters["kept_MB"] = static_cast<double>(benchResidentBytes() - before) / 1e6;
  kept.reset();
  timed(state, text.size(), [&] { return call.open(stored, QRX_MF_CLASSIFICATION); });
}

void BM_LargeTreeImportAndOpen(benchmark::State& state) {
  const std::string& text = largeTree();
  Call call("DM_impClasModel");
  std::vector<unsigned char> stored;
  const auto both = [&] {
    return call.import(text, QRX_MF_CLASSIFICATION, stored) && call.open(stored, QRX_MF_CLASSIFICATION);
  };
  reportPeak(state, text.size(), both);
  timed(state, text.size(), both);
}

void BM_LargeTreeParseIntoObjectModel(benchmark::State& state) {
  const std::string& text = largeTree();
  QRXString::setDefaultConverter("UTF-8");
  XkitInitializer::initialize();
  const QRXString linked = QRXString::linkBuffer(text.data(), static_cast<uint32_t>(text.size()));
  const auto parse = [&] {
    std::unique_ptr<qrxgPMML::QRXGPMML> root(new qrxgPMML::QRXGPMML());
    return root->parseString(linked) == 0;
  };
  reportPeak(state, text.size(), parse);
  timed(state, text.size(), parse);
}

void BM_LargeTreeBareSax(benchmark::State& state) {
  const std::string& text = largeTree();
  XkitInitializer::initialize();
  reportPeak(state, text.size(), [&] { bareSaxParse(text); });
  timed(state, text.size(), [&] {
    bareSaxParse(text);
    return true;
  });
}

void BM_LargeTreeRawInflate(benchmark::State& state) {
  const std::vector<unsigned char> text = storedText(largeTree());
  std::vector<unsigned char> packed(compressBound(text.size()));
  uLongf packedLength = packed.size();
  compress(packed.data(), &packedLength, text.data(), text.size());
  timed(state, largeTree().size(), [&] {
    std::vector<unsigned char> out(text.size());
    uLongf n = out.size();
    return uncompress(out.data(), &n, packed.data(), packedLength) == Z_OK;
  });
}

// What an import cannot do without: the stored text deflated as the stored
// model does it.
void BM_LargeTreeRawDeflate(benchmark::State& state) {
  const std::vector<unsigned char> text = storedText(largeTree());
  std::vector<unsigned char> packed(compressBound(text.size()));
  timed(state, largeTree().size(), [&] {
    uLongf n = packed.size();
    return compress(packed.data(), &n, text.data(), text.size()) == Z_OK;
  });
}

BENCHMARK(BM_LargeTreeBareSax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeTreeRawInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeTreeRawDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeTreeParseIntoObjectModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeTreeImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeTreeOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeTreeImportAndOpen)->Unit(benchmark::kMillisecond);

// --- the samples -------------------------------------------------------------------

void sampleImportAndOpen(benchmark::State& state, const std::string& text, QRX_MiningFunction function) {
  Call call("DM_impClasModel");
  std::vector<unsigned char> stored;
  timed(state, text.size(), [&] { return call.import(text, function, stored) && call.open(stored, function); });
}

void sampleBareSax(benchmark::State& state, const std::string& text) {
  XkitInitializer::initialize();
  timed(state, text.size(), [&] {
    bareSaxParse(text);
    return true;
  });
}

void BM_SampleTreeImportAndOpen(benchmark::State& state) {
  sampleImportAndOpen(state, sampleTree(), QRX_MF_CLASSIFICATION);
}
void BM_SampleTreeBareSax(benchmark::State& state) { sampleBareSax(state, sampleTree()); }
void BM_SampleRegressionImportAndOpen(benchmark::State& state) {
  sampleImportAndOpen(state, sampleRegression(), QRX_MF_PREDICTION);
}
void BM_SampleRegressionBareSax(benchmark::State& state) { sampleBareSax(state, sampleRegression()); }

BENCHMARK(BM_SampleTreeBareSax)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleTreeImportAndOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleRegressionBareSax)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleRegressionImportAndOpen)->Unit(benchmark::kMicrosecond);

// --- models of many parts ----------------------------------------------------------

void wideImportAndOpen(benchmark::State& state, const std::string& text, QRX_MiningFunction function) {
  Call call("DM_impClasModel");
  std::vector<unsigned char> stored;
  if (!call.import(text, function, stored) || !call.open(stored, function)) {
    state.SkipWithError(call.lastMessage());
    return;
  }
  timed(state, text.size(), [&] { return call.import(text, function, stored) && call.open(stored, function); });
  state.counters["us_per_part"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WideRegressionImportAndOpen(benchmark::State& state) {
  const std::string text = qrxbench::wideRegressionPmml(static_cast<int>(state.range(0)));
  wideImportAndOpen(state, text, QRX_MF_PREDICTION);
}

// What the same bytes cost at the least, at both sizes.
void BM_WideRegressionBareSax(benchmark::State& state) {
  const std::string text = qrxbench::wideRegressionPmml(static_cast<int>(state.range(0)));
  XkitInitializer::initialize();
  timed(state, text.size(), [&] {
    bareSaxParse(text);
    return true;
  });
}

void BM_WideClusteringImportAndOpen(benchmark::State& state) {
  const std::string text = qrxbench::wideClusteringPmml(static_cast<int>(state.range(0)));
  wideImportAndOpen(state, text, QRX_MF_CLUSTERING);
}

void BM_WideTreeImportAndOpen(benchmark::State& state) {
  const std::string text = qrxbench::wideTreePmml(static_cast<int>(state.range(0)));
  wideImportAndOpen(state, text, QRX_MF_CLASSIFICATION);
}

// Association rules are imported, not opened for scoring.
void BM_WideAssociationImport(benchmark::State& state) {
  const std::string text = qrxbench::wideAssociationPmml(static_cast<int>(state.range(0)));
  Call call("DM_impRuleModel");
  std::vector<unsigned char> stored;
  if (!call.import(text, QRX_MF_ASSOCIATION, stored)) {
    state.SkipWithError(call.lastMessage());
    return;
  }
  timed(state, text.size(), [&] { return call.import(text, QRX_MF_ASSOCIATION, stored); });
  state.counters["us_per_part"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_WideRegressionBareSax)->Arg(2500)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideRegressionImportAndOpen)->Arg(2500)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideClusteringImportAndOpen)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);
// Full binary trees: 2^11 - 1 and 2^14 - 1 nodes.
BENCHMARK(BM_WideTreeImportAndOpen)->Arg(2047)->Arg(16383)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideAssociationImport)->Arg(2500)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
