#!/usr/bin/env bash
# What one row costs a PostgreSQL backend, counted rather than timed: a
# single-user backend (no server, no other process) runs the text-only and
# the scoring query of the host benchmark (join form, depth-6 tree) over N1
# and N2 rows under cachegrind, and the difference per row is printed:
# instructions, instruction-cache and data-cache misses, branches and their
# mispredictions (cachegrind's own model of the caches and of a predictor).
# Counted per row, the figures do not depend on the machine's load, so they
# show a change even where the timed benchmark is too noisy to.
# With "getters" the queries are instead those of the host benchmark's
# getters: one clustering result read by one getter, by seven in the
# flattened subquery form, and by seven with the subquery kept whole
# (OFFSET 0). With "getters-sql" the same getters read a result whose
# record text the query builds from the row's columns, as every example
# does: the record text alone, one getter, seven flattened, seven over the
# subquery kept whole by OFFSET 0 and seven over a MATERIALIZED common
# table expression.
#
#   bench/hosts/pg_row_cost.sh BUILD_DIR [N1 N2 [getters|getters-sql]]
#
# With QRX_COST_OUT set to a directory, cachegrind's files are kept there
# (KIND.1 and KIND.2, for cg_annotate or cg_diff).
#
# Needs valgrind and the PostgreSQL 15 server programs; run as root it runs
# the backend as the "postgres" system user.
set -euo pipefail

build=$(cd "$1" && pwd)
n1=${2:-50000}
n2=${3:-150000}
set=${4:-tree}
pgbin=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}
src=$(cd "$(dirname "$0")/../.." && pwd)
command -v valgrind >/dev/null || { echo "pg_row_cost: valgrind is not installed" >&2; exit 1; }

as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

dir=$(mktemp -d "${TMPDIR:-/tmp}/qrxpgcost.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -m 0755 "$dir/lib" "$dir/files" && mkdir -m 0700 "$dir/tmp"
cp -r "$src/samples/v6" "$dir/files/" && chmod -R a+rX "$dir/files"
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
  as_server env LD_LIBRARY_PATH="$dir/lib" TMPDIR="$dir/tmp/" QRX_MX_FILE_DIR="$dir/files/" "$@" \
    "$pgbin/postgres" --single -j \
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
  # The getters' rows and model of the host benchmark.
  printf '%s\n\n' "CREATE TABLE getter_rows AS SELECT i, '<row><column name=\"colour\">' || CASE i % 3 WHEN 0 THEN 'red' WHEN 1 THEN 'green' ELSE 'blue' END || '</column><column name=\"size\">' || CAST(i % 4 + 1 AS VARCHAR(10)) || '</column><column name=\"age\">' || CAST(15 + i % 50 AS VARCHAR(10)) || '</column></row>' AS rec FROM generate_series(1, $n2) AS i;" \
    "CREATE TABLE getter_model AS SELECT DM_impClusFile('v6/demo_clusters.res') AS model;"
  printf '%s\n\n' "CREATE TABLE getter_cols AS SELECT i, CASE i % 3 WHEN 0 THEN 'red' WHEN 1 THEN 'green' ELSE 'blue' END AS colour, i % 4 + 1 AS size, 15 + i % 50 AS age FROM generate_series(1, $n2) AS i;"
} >"$dir/setup.sql"
chmod a+r "$dir/setup.sql"
backend <"$dir/setup.sql" >"$dir/setup.log" 2>&1
if grep -q ERROR "$dir/setup.log"; then grep -m 3 ERROR "$dir/setup.log" >&2; exit 1; fi

# run VALUE N OUT [FROM]: the query over the rows id <= N under cachegrind,
# after one scoring query over ten rows (the model opened, the caches warm).
run() {
  local value=$1 n=$2 out=$3 keep=/dev/null
  [ -z "${QRX_COST_OUT:-}" ] || keep=$dir/cg.out
  local from=${4:-"customers c, models m WHERE m.name = 'tree6' AND c.id <= $n"}
  local warm="SELECT count(*), sum(length(DM_getPredClass(DM_applyClasModel(m.model, $rec)))) FROM customers c, models m WHERE m.name = 'tree6' AND c.id <= 10;"
  [ "$set" = tree ] || warm="SELECT count(*), sum(DM_getClusterID(DM_applyClusModel(m.model, g.rec))) FROM getter_rows g, getter_model m WHERE g.i <= 10;"
  printf '%s\n\n%s\n\n%s\n\n' "SET jit = off;" "$warm" "${cte:-}SELECT count(*), sum($value) FROM $from;" |
    backend valgrind --tool=cachegrind --cache-sim=yes --branch-sim=yes \
      --cachegrind-out-file="$keep" >"$out" 2>&1
  if [ -n "${QRX_COST_OUT:-}" ]; then cp "$dir/cg.out" "$QRX_COST_OUT/$(basename "$out")"; fi
}

figure() { grep -m 1 "$2" "$1" | sed 's/.*: *//; s/ .*//; s/,//g'; }

getters="DM_getClusterID(r) + DM_getClusScore(r) + DM_getClusQuality(r) + DM_getClusterID2(r) + DM_getClusScore2(r) + DM_getClusQuality2(r) + DM_getClusConfidence(r)"
kinds="text scoring"
[ "$set" != getters ] || kinds="getters1 getters7 getters7whole"
[ "$set" != getters-sql ] || kinds="sqltext sql1 sql7 sql7whole sql7cte"
grec="'<row><column name=\"colour\">' || g.colour || '</column><column name=\"size\">' || CAST(g.size AS VARCHAR(10)) || '</column><column name=\"age\">' || CAST(g.age AS VARCHAR(10)) || '</column></row>'"
gsub="SELECT DM_applyClusModel(m.model, $grec) AS r FROM getter_cols g, getter_model m WHERE g.i <= N"
for kind in $kinds; do
  from=""
  case $kind in
    sqltext) value="length(r)"; from="(SELECT $grec AS r FROM getter_cols g WHERE g.i <= N) s" ;;
    sql1) value="DM_getClusterID(r)"; from="($gsub) s" ;;
    sql7) value=$getters; from="($gsub) s" ;;
    sql7whole) value=$getters; from="($gsub OFFSET 0) s" ;;
    sql7cte) value=$getters; from="s"; cte="WITH s AS MATERIALIZED ($gsub) " ;;
    text) value="length($rec)" ;;
    scoring) value="length(DM_getPredClass(DM_applyClasModel(m.model, $rec)))" ;;
    getters1|getters7|getters7whole)
      value=$getters
      [ $kind != getters1 ] || value="DM_getClusterID(r)"
      whole=""
      [ $kind != getters7whole ] || whole=" OFFSET 0"
      from="(SELECT DM_applyClusModel(m.model, g.rec) AS r FROM getter_rows g, getter_model m WHERE g.i <= N$whole) s" ;;
  esac
  cte0=${cte:-}
  cte=${cte0//N/$n1}; run "$value" "$n1" "$dir/$kind.1" "${from//N/$n1}"
  cte=${cte0//N/$n2}; run "$value" "$n2" "$dir/$kind.2" "${from//N/$n2}"
  cte=""
  for f in "I   refs" "I1  misses" "D1  misses" "Branches" "Mispredicts"; do
    a=$(figure "$dir/$kind.1" "$f:"); b=$(figure "$dir/$kind.2" "$f:")
    awk -v k=$kind -v f="$f" -v a="$a" -v b="$b" -v n=$((n2 - n1)) \
      'BEGIN { printf "%-13s %-12s %9.1f per row\n", k, f, (b - a) / n }'
  done
done
