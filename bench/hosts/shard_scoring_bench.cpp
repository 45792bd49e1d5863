// The count of rows per predicted class (the sample tree over 200,000
// customers) on one server and on a table sharded over two, in the same run.
// The servers come from shard_bench.sh, which keeps each on CPUs of its own:
// the coordinator's own table is the one-server case, its partitioned table
// of postgres_fdw foreign tables the sharded one. The connection is the
// coordinator's (PGHOST and the other libpq variables); QRX_SHARD_ROWS is
// the number of rows every run must count.
//
// Both queries do the scoring inside the server, so the time is wall-clock
// time; after the runs the sharded time is printed as a fraction of the
// one-server time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

namespace {

const char kClass[] =
    "DM_getPredClass(DM_applyClasModel((SELECT model FROM models WHERE name = 'risk'), record))";

std::string oneServerQuery() {
  return std::string("SELECT ") + kClass + " AS risk, count(*) FROM customers GROUP BY 1";
}

// postgres_fdw of PostgreSQL 15 pushes an aggregate down only for a whole
// foreign table, so the sharded count is the union of one per partition;
// the outer query keeps the class, so that each partition's aggregate is a
// direct child of the Append and both shards work at once.
std::string shardedQuery() {
  return std::string("SELECT risk, sum(n) FROM (SELECT ") + kClass +
         " AS risk, count(*) AS n FROM customers_sharded_1 GROUP BY 1 UNION ALL SELECT " +
         kClass + ", count(*) FROM customers_sharded_2 GROUP BY 1) AS s GROUP BY risk";
}

// The rows counted over every class of a result.
long countedRows(PGresult* result) {
  long rows = 0;
  for (int i = 0; i < PQntuples(result); ++i) {
    rows += std::strtol(PQgetvalue(result, i, 1), nullptr, 10);
  }
  return rows;
}

struct Timing {
  double seconds = 0;
  long runs = 0;
  double mean() const { return runs > 0 ? seconds / static_cast<double>(runs) : 0; }
};
Timing gOneServer;
Timing gSharded;

void countPerClass(benchmark::State& state, const std::string& query, Timing& timing) {
  const char* rowsText = std::getenv("QRX_SHARD_ROWS");
  if (std::getenv("PGHOST") == nullptr || rowsText == nullptr) {
    state.SkipWithError("no sharded servers (run shard_bench.sh)");
    return;
  }
  PGconn* conn = PQconnectdb("");
  if (PQstatus(conn) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(conn));
    PQfinish(conn);
    return;
  }
  PQclear(PQexec(conn, "SET enable_partitionwise_aggregate = on"));
  // Each server has one CPU: workers would only share it.
  PQclear(PQexec(conn, "SET max_parallel_workers_per_gather = 0"));
  // The runs of the last call are the ones reported; the first query of a
  // connection also opens the coordinator's connections to the shards.
  timing = Timing();
  PQclear(PQexec(conn, query.c_str()));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    PGresult* result = PQexec(conn, query.c_str());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const bool counted = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 2 &&
                         countedRows(result) == std::strtol(rowsText, nullptr, 10);
    if (!counted) {
      state.SkipWithError(PQresultStatus(result) == PGRES_TUPLES_OK ? "wrong count"
                                                                     : PQerrorMessage(conn));
      PQclear(result);
      break;
    }
    PQclear(result);
    state.SetIterationTime(elapsed.count());
    timing.seconds += elapsed.count();
    ++timing.runs;
  }
  state.counters["rows/s"] = benchmark::Counter(
      std::strtod(rowsText, nullptr) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  PQfinish(conn);
}

void BM_CountPerClassOneServer(benchmark::State& state) {
  countPerClass(state, oneServerQuery(), gOneServer);
}
void BM_CountPerClassTwoShards(benchmark::State& state) {
  countPerClass(state, shardedQuery(), gSharded);
}
BENCHMARK(BM_CountPerClassOneServer)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(BM_CountPerClassTwoShards)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gOneServer.runs > 0 && gSharded.runs > 0) {
    std::printf("one server %.1f ms, two shards %.1f ms: sharded/one server = %.2f\n",
                gOneServer.mean() * 1e3, gSharded.mean() * 1e3,
                gSharded.mean() / gOneServer.mean());
  }
  return 0;
}
