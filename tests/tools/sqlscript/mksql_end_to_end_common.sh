# Shared by the qrxmkSQL end-to-end scripts, which source it: a fresh
# database on the test server, and the check that the filled-in script
# scores the sample customers as qrxsql does.

# mksql_e2e_database NAME DB: loads the test server's state file $state,
# sets psql and work, and creates database DB, dropped with work at exit.
mksql_e2e_database() {
  [ -r "$state" ] || { echo "$1: no test server (state file $state)" >&2; exit 1; }
  set -a; . "$state"; set +a
  psql=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}/psql
  work=$(mktemp -d)
  db=$2
  trap 'rm -rf "$work"; "$psql" -X -q -d postgres -c "DROP DATABASE IF EXISTS \"$db\"" >/dev/null 2>&1 || true' EXIT
  "$psql" -X -q -d postgres -c "CREATE DATABASE \"$db\"" >/dev/null
}

# mksql_e2e_compare MODEL [FILE KIND]: runs $work/filled.sql in psql, whose DROP
# statements meet no table or view on a fresh database (those two errors are
# expected, no other); Resulttable must then hold what qrxsql gives for the
# customers with the model of FILE (default the sample tree) stored as
# MODEL. KIND is clas (class and confidence, the default) or reg (the
# predicted value), each number to three places.
mksql_e2e_compare() {
  local model=$1 file=${2:-risk_tree.pmml} kind=${3:-clas}
  "$psql" -X -q -d "$db" -f "$work/filled.sql" >/dev/null 2>"$work/errors" || true
  others=$(grep -E 'ERROR' "$work/errors" | grep -v -E 'table "resulttable" does not exist|view "resultview" does not exist' || true)
  if [ -n "$others" ]; then
    printf 'the generated script failed:\n%s\n--- script:\n%s\n' "$(cat "$work/errors")" "$(cat "$work/filled.sql")"
    exit 1
  fi
  local columns
  if [ "$kind" = reg ]; then
    columns="record_id, CAST(ROUND(CAST(fitted * 1000 AS numeric)) AS INTEGER)"
  else
    columns="record_id, pred_value, CAST(ROUND(CAST(confidence * 1000 AS numeric)) AS INTEGER)"
  fi
  got=$("$psql" -X -q -A -t -F '|' -v ON_ERROR_STOP=1 -d "$db" -c \
    "SELECT $columns FROM resulttable ORDER BY record_id")
  mksql_e2e_expect "$model" "$file" "$kind"
}

# mksql_e2e_expect MODEL FILE KIND: compares $got, the rows of Resulttable
# (record id, then the class and the confidence, or the predicted value, in
# thousandths), with what qrxsql gives for the customers and the model of
# FILE stored as MODEL.
mksql_e2e_expect() {
  local model=$1 file=$2 kind=$3
  local record="DM_applData(DM_applData('age', c.age), 'income', c.income)" import select
  if [ "$kind" = reg ]; then
    import=DM_impRegFile
    select="CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, $record)) * 1000) AS INTEGER)"
  else
    import=DM_impClasFile
    select="DM_getPredClass(DM_applyClasModel(m.model, $record)),
       CAST(ROUND(DM_getConfidence(DM_applyClasModel(m.model, $record)) * 1000) AS INTEGER)"
  fi
  # The record built as the DM_applData calls build it (a null value gives a
  # column without a value).
  expected=$( {
    cat "$samples/customers.sql"
    cat <<SQL
CREATE TABLE models (name VARCHAR(64), model BLOB);
INSERT INTO models VALUES ('$model', $import('$file'));
SELECT c.id, $select
FROM customers c, models m WHERE m.name = '$model' ORDER BY c.id;
SQL
  } | QRX_MX_FILE_DIR="$samples/" "$qrxsql" -list :memory: )
  expected=$(tr -d '\r' <<<"$expected")
  rows=$(wc -l <<<"$got")
  if [ "$got" != "$expected" ] || [ "$rows" -ne 7 ]; then
    printf 'Resulttable differs from qrxsql.\n--- Resulttable:\n%s\n--- qrxsql:\n%s\n' "$got" "$expected"
    exit 1
  fi
}
