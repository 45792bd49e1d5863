#!/usr/bin/env bash
# Scores every row of a table in a SQLite database with a PMML model:
#
#   scripts/score.sh MODEL.pmml DATABASE TABLE
#
# The model is imported into the database's table qrx_models (replacing a
# model of the same file name) and applied to each row; the record text is
# built in SQL from all columns of the table. Prints the table's first
# column and the predicted class and confidence (classification models) or
# the predicted value (regression models), one row each. A NULL or empty
# value (an empty CSV cell that sqlite3's .import stored) is a missing value. Each distinct
# warning (for example a column the model does not know, which may be a
# misspelt one that the model then takes as missing) is shown once on
# standard error. The database must exist. Needs a build (./run.sh makes
# one).
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: scripts/score.sh MODEL.pmml DATABASE TABLE" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
qrxsql=${QRXSQL:-$root/build/hosts/sqlite/qrxsql}
model=$1 db=$2 table=$3
[ -r "$model" ] || { echo "score.sh: cannot read $model" >&2; exit 1; }
[ -x "$qrxsql" ] || { echo "score.sh: build first ($qrxsql is missing)" >&2; exit 1; }
# SQLite would create a missing file as an empty database.
[ -f "$db" ] || { echo "score.sh: no database $db" >&2; exit 1; }

# Texts go into SQL only as quoted literals and quoted identifiers.
literal() { printf "'%s'" "${1//\'/\'\'}"; }
ident() { printf '"%s"' "${1//\"/\"\"}"; }
xmlattr() {
  local s=${1//&/&amp;}
  s=${s//</&lt;}; s=${s//>/&gt;}; s=${s//\"/&quot;}
  printf '%s' "$s"
}

case $(grep -o 'functionName="[a-zA-Z]*"' "$model" | head -n 1) in
  *classification*) kind=Clas ;;
  *regression*) kind=Reg ;;
  *) echo "score.sh: $model is neither a classification nor a regression model" >&2; exit 1 ;;
esac

mapfile -t columns < <(echo "SELECT name FROM pragma_table_info($(literal "$table"));" |
                       "$qrxsql" -list "$db")
[ ${#columns[@]} -gt 0 ] || { echo "score.sh: $db has no table $table" >&2; exit 1; }

record="'<row>'"
for c in "${columns[@]}"; do
  name=$(xmlattr "$c")
  col=$(ident "$c")
  value="REPLACE(REPLACE(REPLACE(CAST($col AS TEXT), '&', '&amp;'), '<', '&lt;'), '>', '&gt;')"
  # An empty text is a missing value too: sqlite3's .import stores an empty
  # CSV cell as ''.
  record+=" || CASE WHEN $col IS NULL OR CAST($col AS TEXT) = '' THEN $(literal "<column name=\"$name\" null=\"true\"/>")"
  record+=" ELSE $(literal "<column name=\"$name\">") || $value || '</column>' END"
done
record+=" || '</row>'"

key=$(ident "${columns[0]}")
file=$(basename "$model")
if [ $kind = Clas ]; then
  outputs="DM_getPredClass(DM_applyClasModel(m.model, t.rec)) AS class,
           ROUND(DM_getConfidence(DM_applyClasModel(m.model, t.rec)), 3) AS confidence"
else
  outputs="ROUND(DM_getPredValue(DM_applyRegModel(m.model, t.rec)), 4) AS value"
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
FROM (SELECT $key AS k, $record AS rec FROM $(ident "$table")) t, qrx_models m
WHERE m.name = $(literal "$file");
SQL
awk '!seen[$0]++' "$errors" >&2
exit $rc
