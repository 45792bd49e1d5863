#!/usr/bin/env bash
# Scores every row of a table in a SQLite database with a PMML model:
#
#   scripts/score.sh MODEL.pmml DATABASE TABLE     (installed as bin/qrxscoretable)
#
# Version marker (the installed copy's): @QRX_VERSION_MARKER_TEXT@
#
# The model is imported into the database's table qrx_models (replacing a
# model of the same file name) and applied to each row; the record text is
# built in SQL from all columns of the table. Prints the table's first
# column and the predicted class and confidence (classification models),
# the predicted value (regression and RBF value prediction) or the cluster
# and its score (clustering models), one row each. A NULL or empty
# value (an empty CSV cell that sqlite3's .import stored) is a missing value. Each distinct
# warning (for example a column the model does not know, which may be a
# misspelt one that the model then takes as missing) is shown once on
# standard error. The database must exist. The runner is $QRXSQL when set,
# else the qrxsql beside this file (an installed bin/), else the build
# tree's (./run.sh makes one).
set -euo pipefail
me=$(basename "$0")
usage="usage: $me MODEL.pmml DATABASE TABLE"
if [ $# -eq 1 ] && { [ "$1" = --help ] || [ "$1" = -h ]; }; then
  echo "$usage"
  exit 0
fi
if [ $# -ne 3 ]; then
  echo "$usage" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
if [ -n "${QRXSQL:-}" ]; then
  qrxsql=$QRXSQL
elif [ -x "$here/qrxsql" ]; then
  qrxsql=$here/qrxsql
else
  qrxsql=$here/../build/hosts/sqlite/qrxsql
fi
model=$1 db=$2 table=$3
[ -r "$model" ] || { echo "$me: cannot read $model" >&2; exit 1; }
[ -x "$qrxsql" ] || { echo "$me: no qrxsql ($qrxsql is missing: build first, or set QRXSQL)" >&2; exit 1; }
# SQLite would create a missing file as an empty database.
[ -f "$db" ] || { echo "$me: no database $db" >&2; exit 1; }

# Texts go into SQL only as quoted literals and quoted identifiers.
literal() { printf "'%s'" "${1//\'/\'\'}"; }
ident() { printf '"%s"' "${1//\"/\"\"}"; }
xmlattr() {
  local s=${1//&/&amp;}
  s=${s//</&lt;}; s=${s//>/&gt;}; s=${s//\"/&quot;}
  printf '%s' "$s"
}

# The model's kind is its function; an RBF model names none and predicts
# a value.
function=$(grep -o 'functionName="[a-zA-Z]*"' "$model" | head -n 1 || true)
if [ -z "$function" ] && grep -q '<RBFModel[[:space:]>]' "$model"; then function=regression; fi
case $function in
  *classification*) kind=Clas ;;
  *regression*) kind=Reg ;;
  *clustering*) kind=Clus ;;
  *) echo "$me: $model is no classification, regression or clustering model" >&2; exit 1 ;;
esac

mapfile -t columns < <(echo "SELECT name FROM pragma_table_info($(literal "$table"));" |
                       "$qrxsql" -list "$db")
[ ${#columns[@]} -gt 0 ] || { echo "$me: $db has no table $table" >&2; exit 1; }

record="'<row>'"
for c in "${columns[@]}"; do
  name=$(xmlattr "$c")
  col=d.$(ident "$c")
  value="REPLACE(REPLACE(REPLACE(CAST($col AS TEXT), '&', '&amp;'), '<', '&lt;'), '>', '&gt;')"
  # An empty text is a missing value too: sqlite3's .import stores an empty
  # CSV cell as ''.
  record+=" || CASE WHEN $col IS NULL OR CAST($col AS TEXT) = '' THEN $(literal "<column name=\"$name\" null=\"true\"/>")"
  record+=" ELSE $(literal "<column name=\"$name\">") || $value || '</column>' END"
done
record+=" || '</row>'"

key=$(ident "${columns[0]}")
file=$(basename "$model")
# One apply call per row, its result read by each getter: the subquery is
# kept whole (LIMIT -1 OFFSET 0), or SQLite would flatten it and score and
# build the record text again for every getter.
if [ $kind = Clas ]; then
  outputs="DM_getPredClass(t.r) AS class, ROUND(DM_getConfidence(t.r), 3) AS confidence"
elif [ $kind = Clus ]; then
  outputs="DM_getClusterID(t.r) AS cluster, ROUND(DM_getClusScore(t.r), 3) AS score"
else
  outputs="ROUND(DM_getPredValue(t.r), 4) AS value"
fi

# Every function call of the query reports its warnings: each one is shown
# once, in the order met.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
rc=0
QRX_MX_FILE_DIR="$(cd "$(dirname "$model")" && pwd)/" "$qrxsql" -header "$db" 2>"$errors" <<SQL || rc=$?
CREATE TABLE IF NOT EXISTS qrx_models (name VARCHAR(256) PRIMARY KEY, model BLOB);
DELETE FROM qrx_models WHERE name = $(literal "$file");
INSERT INTO qrx_models VALUES ($(literal "$file"), DM_imp${kind}File($(literal "$file")));
SELECT t.k AS $key, $outputs
FROM (SELECT d.$key AS k, DM_apply${kind}Model(m.model, $record) AS r
      FROM $(ident "$table") d, qrx_models m WHERE m.name = $(literal "$file") LIMIT -1 OFFSET 0) t;
SQL
awk '!seen[$0]++' "$errors" >&2
exit $rc
