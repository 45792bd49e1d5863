#!/usr/bin/env bash
# What one row costs a PostgreSQL backend, counted rather than timed: a
# single-user backend (no server, no other process) runs the text-only and
# the scoring query of the host benchmark (join form, depth-6 tree) over N1
# and N2 rows under cachegrind, and the difference per row is printed:
# instructions, instruction-cache and data-cache misses, branches and their
# mispredictions (cachegrind's own model of the caches and of a predictor).
# Counted per row, the figures do not depend on the machine's load, so they
# show a change even where the timed benchmark is too noisy to.
#
#   bench/hosts/pg_row_cost.sh BUILD_DIR [N1 N2]
#
# Needs valgrind and the PostgreSQL 15 server programs; run as root it runs
# the backend as the "postgres" system user.
set -euo pipefail

build=$(cd "$1" && pwd)
n1=${2:-50000}
n2=${3:-150000}
pgbin=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}
src=$(cd "$(dirname "$0")/../.." && pwd)
command -v valgrind >/dev/null || { echo "pg_row_cost: valgrind is not installed" >&2; exit 1; }

as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

dir=$(mktemp -d "${TMPDIR:-/tmp}/qrxpgcost.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -m 0755 "$dir/lib" && mkdir -m 0700 "$dir/tmp"
chmod 0755 "$dir"
[ "$(id -u)" -ne 0 ] || chown postgres "$dir" "$dir/tmp"
# The module and the libraries it loads from the build tree, where the
# backend's user can read them.
cp "$build/hosts/postgres/qrxpg.so" "$dir/lib/"
for dep in $(ldd "$build/hosts/postgres/qrxpg.so" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }'); do
  case "$dep" in /lib/*|/lib64/*|/usr/*) ;; *) cp "$dep" "$dir/lib/" ;; esac
done
chmod -R a+rX "$dir/lib"

as_server "$pgbin/initdb" -D "$dir/data" -A trust -E UTF8 --locale=C.UTF-8 --no-sync >/dev/null

# The record text and the customers of bench/bench_models.h, the tree made
# by the benchmarks' own generator (qrx_print_tree_pmml).
rec=$(sed -n '/kRecordSql =/,/;/p' "$src/bench/bench_models.h" | sed '1d; s/^ *"//; s/" *;\{0,1\}$//; s/\\"/"/g' | tr -d '\n')
values=$(sed -n '/kCustomerValues =/,/;/p' "$src/bench/bench_models.h" | sed '1d; s/^ *"//; s/" *;\{0,1\}$//; s/\\"/"/g' | tr -d '\n')
pmml=$("$build/bench/qrx_print_tree_pmml" 6)
[ -n "$pmml" ] || { echo "pg_row_cost: qrx_print_tree_pmml gave no model" >&2; exit 1; }

backend() {
  as_server env LD_LIBRARY_PATH="$dir/lib" TMPDIR="$dir/tmp/" "$@" "$pgbin/postgres" --single -j \
    -D "$dir/data" postgres
}

# Statements of a single-user backend end with a semicolon and an empty line.
{
  sed "s|MODULE_PATHNAME|$dir/lib/qrxpg.so|g" "$build/hosts/postgres/qrxpg--1.0.sql"
  printf '\n'
  printf 'CREATE TABLE customers (id integer, a double precision, b double precision, c text, d double precision);\n\n'
  printf 'INSERT INTO customers SELECT i, %s FROM generate_series(1::bigint, %d) AS i;\n\n' "$values" "$n2"
  printf 'CREATE TABLE models (name text, model bytea);\n\n'
  printf "INSERT INTO models SELECT 'tree6', DM_impClasModel(\$pmml\$%s\$pmml\$);\n\n" "$pmml"
  printf 'ANALYZE customers;\n\nANALYZE models;\n\n'
} >"$dir/setup.sql"
chmod a+r "$dir/setup.sql"
backend <"$dir/setup.sql" >"$dir/setup.log" 2>&1
if grep -q ERROR "$dir/setup.log"; then grep -m 3 ERROR "$dir/setup.log" >&2; exit 1; fi

# run KIND N: the query over the rows id <= N under cachegrind, after one
# scoring query over ten rows (the model opened, the caches warm).
run() {
  local value=$1 n=$2 out=$3
  printf '%s\n\n%s\n\n%s\n\n' "SET jit = off;" \
    "SELECT count(*), sum(length(DM_getPredClass(DM_applyClasModel(m.model, $rec)))) FROM customers c, models m WHERE m.name = 'tree6' AND c.id <= 10;" \
    "SELECT count(*), sum($value) FROM customers c, models m WHERE m.name = 'tree6' AND c.id <= $n;" |
    backend valgrind --tool=cachegrind --cache-sim=yes --branch-sim=yes \
      --cachegrind-out-file=/dev/null >"$out" 2>&1
}

figure() { grep -m 1 "$2" "$1" | sed 's/.*: *//; s/ .*//; s/,//g'; }

for kind in text scoring; do
  if [ $kind = text ]; then value="length($rec)"; else
    value="length(DM_getPredClass(DM_applyClasModel(m.model, $rec)))"; fi
  run "$value" "$n1" "$dir/$kind.1"
  run "$value" "$n2" "$dir/$kind.2"
  for f in "I   refs" "I1  misses" "D1  misses" "Branches" "Mispredicts"; do
    a=$(figure "$dir/$kind.1" "$f:"); b=$(figure "$dir/$kind.2" "$f:")
    awk -v k=$kind -v f="$f" -v a="$a" -v b="$b" -v n=$((n2 - n1)) \
      'BEGIN { printf "%-8s %-12s %9.1f per row\n", k, f, (b - a) / n }'
  done
done
