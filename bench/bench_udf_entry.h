// What the benchmarks of the database scoring functions share: an entry of
// qrxdall's table by its symbol, and one record scored again and again
// through the apply entry point, its context and task made by a first call.
#ifndef QRX_BENCH_UDF_ENTRY_H
#define QRX_BENCH_UDF_ENTRY_H

#include <cstring>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "QRXEntryTable.h"
#include "QRXUdfCall.h"

inline const QRXUdfEntry& benchEntry(const char* symbol) {
  int32_t n = 0;
  const QRXUdfEntry* rows = qrxdallEntryTable(&n);
  for (int32_t i = 0; i < n; ++i)
    if (std::string(rows[i].symbol) == symbol) return rows[i];
  throw std::runtime_error(symbol);
}

// DM_applyClasModel's entry point over model (stored-model bytes) and record,
// once per iteration.
inline void benchApplyEntryPoint(benchmark::State& state, const std::string& model,
                                 const char* record) {
  QRXUdfCall call(benchEntry("udf_applyClassifMdlF"));
  call.setDbinfo("BENCH", "bench", 1208, 1208);
  call.setText(0, model.data(), model.size());
  call.setText(1, record, std::strlen(record));
  call.call(call.nextScalarCall());
  if (call.isNull(0)) state.SkipWithError(call.message());
  for (auto _ : state) {
    call.invoke(SQLUDF_NORMAL_CALL);
    benchmark::DoNotOptimize(call.resultArea(0));
  }
  call.finishScalar();
  state.SetItemsProcessed(state.iterations());
}

#endif
