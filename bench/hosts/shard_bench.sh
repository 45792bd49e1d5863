#!/usr/bin/env bash
# Times the count per predicted class on one server and sharded over two
# (shard_scoring_bench.cpp), with the three servers of the sharded test on
# CPU sets kept apart: one CPU each, the coordinator on a third. One CPU per
# server, because postgres_fdw reads a shard through a cursor, which
# PostgreSQL never runs in parallel, while a lone server's query may take
# parallel workers from every CPU it is given (with one CPU it takes none).
#   shard_bench.sh BUILD_DIR BINDIR BENCH [ROWS] [-- BENCHMARK-ARGS...]
set -euo pipefail
build=$1 bindir=$2 bench=$3 rows=${4:-200000}
shift $(( $# >= 4 ? 4 : 3 ))
[ "${1:-}" != "--" ] || shift
cpus=()
for c in $(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
           awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }'); do
  cpus+=("$c")
done
if [ "${#cpus[@]}" -ge 4 ]; then
  # The last three for the servers, the rest for this client.
  n=${#cpus[@]}
  shard_cpus=("${cpus[$((n - 3))]}" "${cpus[$((n - 2))]}" "${cpus[$((n - 1))]}")
  client=$(IFS=,; echo "${cpus[*]:0:$((n - 3))}")
else
  echo "shard_bench: fewer than four CPUs; the servers share them" >&2
  shard_cpus=()
  client=""
fi
. "$(cd "$(dirname "$0")/../.." && pwd)/tests/hosts/postgres/shard/shard_setup.sh"
# Scoring as the README advises: without JIT, which compiles every process's
# plan and gains nothing, since the scoring runs in the extension's code.
for s in coordinator shard1 shard2; do on "$s" -c "ALTER ROLE CURRENT_USER SET jit = off"; done
echo "shard_bench: $rows rows; servers on CPUs ${shard_cpus[*]:-(shared)}"
(set -a; . "$work/coordinator.env"; set +a
 export QRX_SHARD_ROWS=$rows
 if [ -n "$client" ]; then taskset -c "$client" "$bench" "$@"; else "$bench" "$@"; fi)
