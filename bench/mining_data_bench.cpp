// Reading the mining data of a wide table (a build task over N columns and
// fields, in-memory tables) beside the table source's own open of the same
// columns; the open builds every field, the reading adds its look-ups.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXClassificationParameters.h"
#include "QRXDataInput.h"
#include "QRXMemoryTableSource.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "qrxgDataMining.h"

namespace {

// What both benchmarks share for one width: the in-memory table, its columns as the source's open
// takes them, and the parsed task that names that table by way of its mining data.
struct Wide {
  QRXMemoryTableSource tables;
  std::vector<QRXTableColumn> columns;
  qrxgDataMining::QRXGDataMining root;
};

// One build task per width, parsed once; fields in reverse column order.
Wide& wide(int n) {
  // Kept for the whole process, so both benchmarks use the same data for a width and building it
  // stays outside their timed loops.
  static std::map<int, std::unique_ptr<Wide>> made;
  // The look-up adds a null entry for a new width, so null means not built yet.
  std::unique_ptr<Wide>& w = made[n];
  if (w != nullptr) return *w;
  QRXString::setDefaultConverter("UTF-8");
  w = std::make_unique<Wide>();
  std::vector<std::string> names;
  std::string data = "<MiningData name=\"d\" tableName=\"W\">";
  std::string spec = "<LogicalDataSpec>";
  for (int i = 0; i < n; ++i) {
    names.push_back("c" + std::to_string(i));
    data += "<Column name=\"c" + std::to_string(i) + "\" alias=\"f" + std::to_string(i) + "\"/>";
    // The field order runs against the columns: with n = 8000, i = 0 writes f7999, the alias of
    // the last column c7999. It is the one categorical field and also the target below.
    spec += "<MiningField name=\"f" + std::to_string(n - 1 - i) + "\" type=\"" +
            (i == 0 ? "categorical" : "numerical") + "\"/>";
    w->columns.push_back({QRXString(names.back().c_str()), i == 0 ? QRX_FT_CATEGORICAL : QRX_FT_NUMERIC});
  }
  // A single row with one value per column, so width and not record count sets the cost.
  w->tables.addTable("", "W", names, {QRXMemoryTableSource::Row(names.size(), std::string("1"))});
  const std::string xml = "<DataMining><MiningTask trainData=\"d\">" + data +
                          "</MiningData><MiningSettings>" + spec +
                          "</LogicalDataSpec><ClasSettings/><FieldUsageEntry field=\"f" +
                          std::to_string(n - 1) + "\" usageType=\"target\"/></MiningSettings>"
                          "</MiningTask></DataMining>";
  w->root.parseString(QRXString(xml.c_str()));
  return *w;
}

void BM_TableSourceOpen(benchmark::State& state) {
  Wide& w = wide(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The input is destroyed within the iteration, so its release is timed too.
    std::unique_ptr<QRXDataSourceInput> input(
        w.tables.open(QRXString("d"), QRXString(), QRXString("W"), QRXString(), w.columns));
    benchmark::DoNotOptimize(input.get());
  }
}
BENCHMARK(BM_TableSourceOpen)->Arg(8000)->Arg(32000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MiningParametersOfAWideTable(benchmark::State& state) {
  Wide& w = wide(static_cast<int>(state.range(0)));
  // The parameters' constructor is handed no table source, so this one is installed first, outside
  // the timing.
  QRXTableSource::install(&w.tables);
  for (auto _ : state) {
    // Starts nonzero, so a constructor that never sets it counts as failed.
    short rc = 1;
    QRXTreeClassifParameters p(rc, w.root, nullptr, nullptr);
    if (rc != 0) state.SkipWithError("reading failed");
  }
  QRXTableSource::install(nullptr);
}
BENCHMARK(BM_MiningParametersOfAWideTable)->Arg(8000)->Arg(32000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
