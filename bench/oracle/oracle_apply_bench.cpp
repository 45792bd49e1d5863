// One record scored against the sample tree model (samples/risk_tree.pmml),
// 100,000 times, by two front ends in one run:
//   OracleApplyClasModel  applyClasModel through the OCI test runtime, one
//                         call per record in one statement (the task found
//                         again by the model's locator);
//   TarnexApplyEntryPoint the database scoring function behind
//                         DM_applyClasModel, called directly with the model
//                         value (its task kept in the scratchpad).
// Both front ends hold their own copy of the scoring core.
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "../bench_udf_entry.h"
#include "QRXEntryTable.h"
#include "QRXOciFake.h"
#include "QRXOracleProcedures.h"
#include "QRXUdfCall.h"

namespace {

constexpr int kRecords = 100000;
const char* const kRecord =
    "<row><column name=\"age\">45</column><column name=\"income\">18000</column></row>";

std::string pmml() {
  std::ifstream in(std::string(QRX_SAMPLES_DIR) + "/risk_tree.pmml", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stored model made by the Oracle import.
std::string storedModel(qrxoci::Session& session) {
  OCIExtProcContext* context = session.beginCall();
  short ind = -1;
  OCILobLocator* lob = impClasModel(context, session.newLob(false, pmml()), 0, &ind);
  std::string bytes = lob != nullptr ? session.lobBytes(lob) : std::string();
  session.endCall();
  if (bytes.empty()) throw std::runtime_error("import");
  return bytes;
}

void OracleApplyClasModel(benchmark::State& state) {
  qrxoci::Session session;
  OCILobLocator* model = session.newLob(true, storedModel(session));
  OCILobLocator* record = session.newLob(false, kRecord);
  for (auto _ : state) {
    OCIExtProcContext* context = session.beginCall();
    short ind = -1;
    int length = 0;
    benchmark::DoNotOptimize(applyClasModel(context, model, 0, record, 0, &ind, &length));
    session.endCall();
    if (ind != 0) {
      state.SkipWithError(session.raised.empty() ? "NULL" : session.raised[0].text.c_str());
      break;
    }
  }
  session.endSession(memoryFree);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OracleApplyClasModel)->Iterations(kRecords);

void TarnexApplyEntryPoint(benchmark::State& state) {
  qrxoci::Session session;
  const std::string model = storedModel(session);
  benchApplyEntryPoint(state, model, kRecord);
}
BENCHMARK(TarnexApplyEntryPoint)->Iterations(kRecords);

}  // namespace
