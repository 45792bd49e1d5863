#!/usr/bin/env bash
# qrxmkSQL in database mode end to end: the sample tree model, stored by
# DM_impClasModel in the model table MODELS under the name risk, is read by
# `qrxmkSQL /DBN <dsn> /DBT MODELS /M DM_applData risk out.sql` through
# psqlODBC; the script (no model-loading block, the model table's columns)
# runs in psql, and Resulttable must then hold per customer the class and
# confidence that qrxsql gives for the same customers and model.
#   mksql_database_end_to_end.sh STATE EXTENSION_SQL MKSQL QRXSQL SAMPLES CATALOG_SQL PG_DRIVER
# MKSQL is qrxmkSQL with the test filter of the call-level interface (the
# catalog queries end with "FOR FETCH ONLY").
#
# The catalog views report names upper-case, and the program's statements
# name the table and columns as delimited identifiers, so the table is
# "MODELS" ("MODELNAME", "MODEL") in the schema of the connection's user (the
# schema the program takes for an unqualified name); the script names them
# unquoted, which PostgreSQL folds to lower case, so a view models
# (modelname, model) over it serves the script.
set -euo pipefail
state=$1 extension=$2 mksql=$3 qrxsql=$4 samples=$5 catalog=$6 driver=$7
[ -r "$state" ] || { echo "mksql_database_end_to_end: no test server (state file $state)" >&2; exit 1; }
set -a; . "$state"; set +a
psql=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}/psql
work=$(mktemp -d)
db="t_mksql_db_end_to_end_$$"
trap 'rm -rf "$work"; "$psql" -X -q -d postgres -c "DROP DATABASE IF EXISTS \"$db\"" >/dev/null 2>&1 || true' EXIT
"$psql" -X -q -d postgres -c "CREATE DATABASE \"$db\"" >/dev/null
user=$PGUSER

{
  cat "$catalog"
  echo "CREATE SCHEMA qrxmx; SET search_path = qrxmx;"
  sed "s|MODULE_PATHNAME|$QRXPG_DIR/lib/qrxpg.so|g" "$extension"
  echo "SET search_path = public;"
  cat "$samples/customers.sql"
  cat <<SQL
CREATE SCHEMA "$user";
CREATE DOMAIN "$user"."DM_CLASMODEL" AS bytea;
CREATE TABLE "$user"."MODELS" ("MODELNAME" VARCHAR(64), "MODEL" "$user"."DM_CLASMODEL");
CREATE VIEW "$user".models AS SELECT "MODELNAME" AS modelname, "MODEL" AS model FROM "$user"."MODELS";
\\set pmml \`cat "$samples/risk_tree.pmml"\`
INSERT INTO "$user"."MODELS" VALUES ('risk', qrxmx.DM_impClasModel(:'pmml'));
SQL
} >"$work/setup.sql"
"$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -f "$work/setup.sql" >/dev/null

# The data source over the test server's socket.
cat >"$work/odbcinst.ini" <<INI
[QRXPostgreSQL]
Driver = $driver
INI
cat >"$work/odbc.ini" <<INI
[qrxmodels]
Driver = QRXPostgreSQL
Servername = $PGHOST
Port = $PGPORT
Database = $db
Username = $PGUSER
Protocol = 7.4-2
INI
ODBCSYSINI=$work ODBCINI=$work/odbc.ini "$mksql" /DBN qrxmodels /DBT MODELS /M DM_applData risk "$work/out.sql" \
  2>"$work/mksql.err" || { echo "qrxmkSQL failed:"; cat "$work/mksql.err"; exit 1; }
for text in "(models.MODEL," "WHERE models.MODELNAME = 'risk'" "FROM MODELS models, ###TABLENAME### data"; do
  grep -qF "$text" "$work/out.sql" || { printf 'the script lacks %s:\n' "$text"; cat "$work/out.sql"; exit 1; }
done
if grep -qE 'DM_impClasFile|INSERT INTO MODELS' "$work/out.sql"; then
  echo "the script loads the model, which the table already holds:"; cat "$work/out.sql"; exit 1
fi

# The script, filled in. Its DROP statements meet no table or view on a fresh
# database: those two errors are expected, no other.
sed -e 's|###TABLENAME###|customers|g' -e 's|###RECORDID###|id|g' "$work/out.sql" >"$work/filled.sql"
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
INSERT INTO models VALUES ('risk', DM_impClasFile('risk_tree.pmml'));
SELECT c.id, DM_getPredClass(DM_applyClasModel(m.model, DM_applData(DM_applData('age', c.age), 'income', c.income))),
       CAST(ROUND(DM_getConfidence(DM_applyClasModel(m.model, DM_applData(DM_applData('age', c.age), 'income', c.income))) * 1000) AS INTEGER)
FROM customers c, models m WHERE m.name = 'risk' ORDER BY c.id;
SQL
} | QRX_MX_FILE_DIR="$samples/" "$qrxsql" -list :memory: )
expected=$(tr -d '\r' <<<"$expected")
rows=$(wc -l <<<"$got")
if [ "$got" != "$expected" ] || [ "$rows" -ne 7 ]; then
  printf 'Resulttable differs from qrxsql.\n--- Resulttable:\n%s\n--- qrxsql:\n%s\n' "$got" "$expected"
  exit 1
fi
echo "7 customers scored alike from the model table"
