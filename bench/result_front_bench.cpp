// Opening the front of a model: the DOM parse alone beside the parse plus
// the readers of the data dictionary, mining schema and model statistics,
// for 100 and 1,000 fields (half continuous with a histogram, half
// categorical with three values); the same over the object model (the SAX
// parse into the generated classes alone, then with the readers). Time per
// field should stay flat.
#include <string>

#include <benchmark/benchmark.h>

#include "QRXDBasicDescrStatsResult.h"
#include "QRXDOMDocument.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "qrxgPMML.h"

namespace {

std::string model(int fields) {
  std::string dictionary, schema, stats;
  for (int i = 0; i < fields; ++i) {
    const std::string name = "field" + std::to_string(i);
    schema += "<MiningField name=\"" + name + "\"/>";
    if (i % 2 == 0) {
      dictionary += "<DataField name=\"" + name + "\" optype=\"continuous\"/>";
      stats += "<UnivariateStats field=\"" + name +
               "\"><Counts totalFreq=\"100\"/><NumericInfo minimum=\"0\" maximum=\"30\"/>"
               "<ContStats totalValuesSum=\"1200\"><Interval closure=\"openClosed\" rightMargin=\"10\"/>"
               "<Interval closure=\"openClosed\" leftMargin=\"10\" rightMargin=\"20\"/>"
               "<Interval closure=\"openOpen\" leftMargin=\"20\"/>"
               "<Array type=\"int\" n=\"3\">40 50 10</Array></ContStats></UnivariateStats>";
    } else {
      dictionary += "<DataField name=\"" + name +
                    "\" optype=\"categorical\"><Value value=\"a\"/><Value value=\"b\"/><Value value=\"c\"/>"
                    "</DataField>";
      stats += "<UnivariateStats field=\"" + name +
               "\"><Counts totalFreq=\"100\"/><DiscrStats><Array type=\"int\" n=\"3\">20 30 50</Array>"
               "</DiscrStats></UnivariateStats>";
    }
  }
  return "<PMML version=\"2.1\"><Header/><DataDictionary>" + dictionary +
         "</DataDictionary><TreeModel><MiningSchema>" + schema + "</MiningSchema><ModelStats>" + stats +
         "</ModelStats></TreeModel></PMML>";
}

struct Setup {
  Setup() {
    QRXString::setDefaultConverter("UTF-8");
    UConverter* conv = QRXString::createConverter("UTF-8");
    QRXMsg::init(QRX_CALL_PROGRAM, "bench", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv, nullptr);
    QRXString::deleteConverter(conv);
  }
  QRXLangContext context;
};

void run(benchmark::State& state, bool read) {
  static Setup setup;
  // Another benchmark run between two of these may have set a new default
  // converter, which closes the one before: each run takes the current one.
  setup.context.converter = QRXString::getDefaultConverter();
  const std::string text = model(static_cast<int>(state.range(0)));
  const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                         "bench");
  for (auto _ : state) {
    QRXDOMDocument doc;
    QRXDOMDocument::parseDocument(data, 0, &setup.context, doc);
    if (read) {
      QRXDBasicDescrStatsResult result;
      benchmark::DoNotOptimize(result.readDataDictionaryMiningSchemaModelStats(doc, 0, 1));
    }
  }
  state.counters["us/field"] = benchmark::Counter(static_cast<double>(state.range(0)) * 1e-6,
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void runObjectModel(benchmark::State& state, bool read) {
  static Setup setup;
  const QRXString text(model(static_cast<int>(state.range(0))).c_str());
  for (auto _ : state) {
    qrxgPMML::QRXGPMML root;
    benchmark::DoNotOptimize(root.parseString(text));
    if (read) {
      QRXDBasicDescrStatsResult result;
      benchmark::DoNotOptimize(result.readDataDictionaryMiningSchemaModelStats(root, 0, 1));
    }
  }
  state.counters["us/field"] = benchmark::Counter(static_cast<double>(state.range(0)) * 1e-6,
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_FrontParseOnly(benchmark::State& state) { run(state, false); }
void BM_FrontParseAndRead(benchmark::State& state) { run(state, true); }
void BM_FrontObjectModelParseOnly(benchmark::State& state) { runObjectModel(state, false); }
void BM_FrontObjectModelParseAndRead(benchmark::State& state) { runObjectModel(state, true); }
BENCHMARK(BM_FrontParseOnly)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontParseAndRead)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontObjectModelParseOnly)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontObjectModelParseAndRead)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
