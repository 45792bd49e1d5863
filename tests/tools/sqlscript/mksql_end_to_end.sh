#!/usr/bin/env bash
# qrxmkSQL end to end: the script that `qrxmkSQL /M DM_applData
# samples/risk_tree.pmml out.sql` writes, with ###ABSOLUTE_PATH###,
# ###TABLENAME### and ###RECORDID### filled in, runs in psql on the test
# server with the scoring functions created in schema QRXMX (and
# QRXMX.CLASSIFMODELS made here); Resulttable must then hold per customer the
# class and confidence that qrxsql gives for the same customers and model.
#   mksql_end_to_end.sh STATE EXTENSION_SQL QRXMKSQL QRXSQL SAMPLES
set -euo pipefail
state=$1 extension=$2 mksql=$3 qrxsql=$4 samples=$5
[ -r "$state" ] || { echo "mksql_end_to_end: no test server (state file $state)" >&2; exit 1; }
set -a; . "$state"; set +a
psql=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}/psql
work=$(mktemp -d)
db="t_mksql_end_to_end_$$"
trap 'rm -rf "$work"; "$psql" -X -q -d postgres -c "DROP DATABASE IF EXISTS \"$db\"" >/dev/null 2>&1 || true' EXIT
"$psql" -X -q -d postgres -c "CREATE DATABASE \"$db\"" >/dev/null

# The scoring functions in schema QRXMX, the model table, the customers.
{
  echo "CREATE SCHEMA qrxmx; SET search_path = qrxmx;"
  sed "s|MODULE_PATHNAME|$QRXPG_DIR/lib/qrxpg.so|g" "$extension"
  echo "CREATE TABLE qrxmx.classifmodels (modelname VARCHAR(64), model bytea);"
  echo "SET search_path = public;"
  cat "$samples/customers.sql"
} >"$work/setup.sql"
"$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -f "$work/setup.sql" >/dev/null

# The generated script, filled in. Its DROP statements meet no table or view
# on a fresh database: those two errors are expected, no other.
(cd "$samples/.." && "$mksql" /M DM_applData samples/risk_tree.pmml "$work/out.sql")
sed -e "s|###ABSOLUTE_PATH###|$QRXPG_DIR/files/|g" -e 's|###TABLENAME###|customers|g' \
    -e 's|###RECORDID###|id|g' "$work/out.sql" >"$work/filled.sql"
"$psql" -X -q -d "$db" -f "$work/filled.sql" >/dev/null 2>"$work/errors" || true
others=$(grep -E 'ERROR' "$work/errors" | grep -v -E 'table "resulttable" does not exist|view "resultview" does not exist' || true)
if [ -n "$others" ]; then
  printf 'the generated script failed:\n%s\n--- script:\n%s\n' "$(cat "$work/errors")" "$(cat "$work/filled.sql")"
  exit 1
fi
got=$("$psql" -X -q -A -t -F '|' -v ON_ERROR_STOP=1 -d "$db" -c \
  "SELECT record_id, pred_value, CAST(ROUND(CAST(confidence * 1000 AS numeric)) AS INTEGER) FROM resulttable ORDER BY record_id")

# The same customers scored by qrxsql, the record built as the DM_applData
# calls build it (a null value gives a column without a value).
expected=$( {
  cat "$samples/customers.sql"
  cat <<'SQL'
CREATE TABLE models (name VARCHAR(64), model BLOB);
INSERT INTO models VALUES ('risk_tree', DM_impClasFile('risk_tree.pmml'));
SELECT c.id, DM_getPredClass(DM_applyClasModel(m.model, DM_applData(DM_applData('age', c.age), 'income', c.income))),
       CAST(ROUND(DM_getConfidence(DM_applyClasModel(m.model, DM_applData(DM_applData('age', c.age), 'income', c.income))) * 1000) AS INTEGER)
FROM customers c, models m WHERE m.name = 'risk_tree' ORDER BY c.id;
SQL
} | QRX_MX_FILE_DIR="$samples/" "$qrxsql" -list :memory: )
expected=$(tr -d '\r' <<<"$expected")
rows=$(wc -l <<<"$got")
if [ "$got" != "$expected" ] || [ "$rows" -ne 7 ]; then
  printf 'Resulttable differs from qrxsql.\n--- Resulttable:\n%s\n--- qrxsql:\n%s\n' "$got" "$expected"
  exit 1
fi
echo "7 customers scored alike"
