// Prints the benchmarks' tree PMML of the given depth (default 6), for
// scripts that load it into a database of their own (pg_row_cost.sh).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../bench_models.h"

int main(int argc, char** argv) {
  const int depth = argc > 1 ? std::atoi(argv[1]) : 6;
  if (depth < 1 || depth > 20) {
    std::fprintf(stderr, "usage: qrx_print_tree_pmml [DEPTH 1..20]\n");
    return 2;
  }
  const std::string pmml = qrxbench::treePmml(depth);
  std::fwrite(pmml.data(), 1, pmml.size(), stdout);
  return 0;
}
