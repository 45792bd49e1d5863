#!/usr/bin/env bash
# What seven result getters cost per row in SQLite, counted rather than
# timed: qrxsql runs each query over N1 and N2 rows under cachegrind and
# the difference per row is printed (instructions; the start of the process
# and the model's opening cancel out). The record text is built in the
# query from the row's columns, as every example builds it; the result is
# read by one getter, by seven in the flattened form (SQLite flattens the
# subquery: every getter calls the apply function and builds the record
# text again), by seven over the subquery kept whole by LIMIT -1 OFFSET 0,
# and by seven over a MATERIALIZED common table expression.
#
#   bench/hosts/sqlite_getter_cost.sh BUILD_DIR [N1 N2]
set -euo pipefail
build=$(cd "$1" && pwd)
n1=${2:-2000}
n2=${3:-6000}
src=$(cd "$(dirname "$0")/../.." && pwd)
command -v valgrind >/dev/null || { echo "sqlite_getter_cost: valgrind is not installed" >&2; exit 1; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/qrxsqlcost.XXXXXX")
trap 'rm -rf "$dir"' EXIT
export QRX_MX_FILE_DIR=$src/samples/ QRX_MX_ERRORFILE=$dir/messages.log

"$build/hosts/sqlite/qrxsql" "$dir/g.db" <<SQL
CREATE TABLE getter_model (model BLOB);
INSERT INTO getter_model SELECT DM_impClusFile('v6/demo_clusters.res');
CREATE TABLE getter_cols AS
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $n2)
  SELECT i, CASE i % 3 WHEN 0 THEN 'red' WHEN 1 THEN 'green' ELSE 'blue' END AS colour,
         i % 4 + 1 AS size, 15 + i % 50 AS age FROM n;
SQL

rec="'<row><column name=\"colour\">' || g.colour || '</column><column name=\"size\">' || CAST(g.size AS VARCHAR(10)) || '</column><column name=\"age\">' || CAST(g.age AS VARCHAR(10)) || '</column></row>'"
sub="SELECT DM_applyClusModel(m.model, $rec) AS r FROM getter_cols g, getter_model m WHERE g.i <= @N@"
seven="DM_getClusterID(r) + DM_getClusScore(r) + DM_getClusQuality(r) + DM_getClusterID2(r) + DM_getClusScore2(r) + DM_getClusQuality2(r) + DM_getClusConfidence(r)"
warm="SELECT sum(DM_getClusterID(DM_applyClusModel(m.model, '<row/>'))) FROM getter_model m;"

query() {
  case $1 in
    text) echo "SELECT count(*), sum(length(r)) FROM (SELECT $rec AS r FROM getter_cols g WHERE g.i <= @N@) s;" ;;
    one) echo "SELECT count(*), sum(DM_getClusterID(r)) FROM ($sub) s;" ;;
    seven) echo "SELECT count(*), sum($seven) FROM ($sub) s;" ;;
    sevenwhole) echo "SELECT count(*), sum($seven) FROM ($sub LIMIT -1 OFFSET 0) s;" ;;
    sevencte) echo "WITH s AS MATERIALIZED ($sub) SELECT count(*), sum($seven) FROM s;" ;;
  esac
}

for kind in text one seven sevenwhole sevencte; do
  for n in $n1 $n2; do
    q=$(query $kind); q=${q//@N@/$n}
    printf '%s\n%s\n' "$warm" "$q" |
      valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
        "$build/hosts/sqlite/qrxsql" "$dir/g.db" >"$dir/$kind.$n" 2>&1
  done
  a=$(grep -m 1 'I   refs:' "$dir/$kind.$n1" | sed 's/.*: *//; s/,//g')
  b=$(grep -m 1 'I   refs:' "$dir/$kind.$n2" | sed 's/.*: *//; s/,//g')
  awk -v k=$kind -v a="$a" -v b="$b" -v n=$((n2 - n1)) 'BEGIN { printf "%-11s %9.1f instructions per row\n", k, (b - a) / n }'
done
