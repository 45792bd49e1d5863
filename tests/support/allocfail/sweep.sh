#!/usr/bin/env bash
# Allocation-failure sweeps (qrx_alloc_sweep) over the roads that must end
# every failed allocation in a clean error or the right result:
#   (a) SQLite: imports and scoring of every model kind (tests/sql/apply_*,
#       the V6 file imports, import and export)
#   (b) PostgreSQL: scoring queries in a backend that preloads the injector
#   (c) SQLite: the modeling functions
#   (d) the V6 converter programs
#
#   sweep.sh BUILD [--points N] [--jobs N] [--no-postgres] [--only a|b|c|d]
# BUILD is the build folder. Without --points every point of every road is
# tried (the full sweep); with it, N points spread over each piece of work
# (CTest runs a small sample). One line per piece of work; exit status 1
# when any point ended otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(cd "$1" && pwd); shift
points=all jobs=$(nproc) postgres=yes only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --points) points=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --no-postgres) postgres=no; shift ;;
    --only) only=$2; shift 2 ;;
    *) echo "sweep.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
sweep=$build/tests/support/allocfail/qrx_alloc_sweep
preload=$build/tests/support/allocfail/libqrxallocfail.so
sql=$root/tests/sql
export LANG=C.UTF-8 QRX_MX_FILE_DIR=$root/samples/
work=$(mktemp -d)
chmod 0711 "$work"  # the PostgreSQL server's user makes its folder below
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
# An instrumented program loads the injector after its sanitizer runtime;
# leaks are looked for with the project's suppressions and the injector's.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}:verify_asan_link_order=0
cat "$root/tests/lsan.supp" "$here/lsan.supp" >"$work/lsan.supp"
export LSAN_OPTIONS=suppressions=$work/lsan.supp
failed=0
# run MODE A B [options] [-- COMMAND...]
run() {
  "$sweep" "$1" "$2" "$3" --points "$points" --jobs "$jobs" --timeout 60 "${@:4}" </dev/null || failed=1
}
want() { [ -z "$only" ] || [ "$only" = "$1" ]; }

if want a; then
  for f in "$sql"/apply_*.sql "$sql"/import_v6_files.sql "$sql"/import_export.sql; do
    run sqlite "$f" "${f%.sql}.expected" --name "a:sqlite:$(basename "$f" .sql)"
  done
fi
if want c; then
  for f in "$sql"/modeling_documents.sql "$sql"/modeling_settings.sql; do
    run sqlite "$f" "${f%.sql}.expected" --name "c:modeling:$(basename "$f" .sql)"
  done
fi
if want d; then
  conv=$build/tools/converters
  while read -r program input; do
    run program 0 - --preload "$preload" --name "d:$program" -- "$conv/$program" "$root/samples/v6/$input" @OUT@
  done <<'LIST'
qrxTreeClassConvert tree_class.res
qrxNeuClaConvert neural_class.res
qrxNeuCluConvert neural_clusters.res
qrxNeuPreConvert neural_predict.res
qrxRegConvert linreg.res
qrxDemoCluConvert demo_clusters.res
qrxRBFConvert rbf.res
qrxAssocConvert basket.res
LIST
fi
if want b && [ "$postgres" = yes ]; then
  module=$build/hosts/postgres/qrxpg.so
  for f in apply_tree apply_regression; do
    sed -E 's/\bBLOB\b/bytea/g' "$sql/$f.sql" >"$work/$f.sql"
  done
  "$root/scripts/pgtest-server.sh" run --module "$module" --script "$build/hosts/postgres/qrxpg--1.0.sql" \
      --module "$build/tests/support/allocfail/qrxallocfail_pg.so" --script "$here/allocfail_pg.sql" \
      --files "$root/samples" --preload "$preload" -- \
    bash -c 'rc=0; psql=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}/psql
             for f in apply_tree apply_regression; do
               "$psql" -X -q -d postgres -c "CREATE DATABASE $f TEMPLATE qrxtest" || exit 1
               PGDATABASE=$f "$0" pg "$1/$f.sql" "$2/$f.expected" --name "b:postgres:$f" --points "$3" \
                 --timeout 60 || rc=1
             done; exit $rc' "$sweep" "$work" "$sql" "$points" || failed=1
fi
exit $failed
