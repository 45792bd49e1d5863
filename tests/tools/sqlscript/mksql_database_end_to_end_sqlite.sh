#!/usr/bin/env bash
# qrxmkSQL in database mode end to end on an SQLite file: the file enabled
# by qrxenabledb with its sample tables (after the tools' catalog), the
# sample tree model stored by DM_impClasModel in QRXMX_CLASSIFMODELS under
# the name risk, read through the SQLite ODBC driver (the extension loaded
# by the data source) by
# `qrxmkSQL /DBN <dsn> /DBT QRXMX.CLASSIFMODELS /M <method> risk out.sql`;
# the script names the file's table and the functions as SQLite calls them,
# runs in the sqlite3 shell with the extension loaded (DM_applData and
# CONCAT) or in qrxsql (Rec2Xml), and Resulttable must then hold per
# customer the class and confidence that qrxsql gives.
#   mksql_database_end_to_end_sqlite.sh SQLITE_ODBC_DRIVER TOOLS_DIR EXTENSION MKSQL QRXSQL SQLITE3 SAMPLES
set -euo pipefail
driver=$1 tools=$2 extension=$3 mksql=$4 qrxsql=$5 sqlite3=$6 samples=$7
. "$(dirname "$0")/mksql_end_to_end_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db=$work/mining.db

mksql_e2e_enable_sqlite
{
  printf "INSERT INTO QRXMX_CLASSIFMODELS VALUES ('risk', DM_impClasModel('"
  sed "s/'/''/g" "$samples/risk_tree.pmml"
  printf "'));\n"
  cat "$samples/customers.sql"
} >"$work/store.sql"
"$qrxsql" "$db" "$work/store.sql" >/dev/null

for method in DM_applData CONCAT; do
  "$mksql" /DBN qrxmodels /DBT QRXMX.CLASSIFMODELS /M "$method" risk "$work/out.sql" \
    >"$work/mksql.out" 2>&1 || { echo "qrxmkSQL /M $method failed:"; cat "$work/mksql.out"; exit 1; }
  for text in "DM_applyClasModel(models.MODEL," "WHERE models.MODELNAME = 'risk'" \
              "FROM QRXMX_CLASSIFMODELS models, ###TABLENAME### data"; do
    grep -qF "$text" "$work/out.sql" || { printf 'the %s script lacks %s:\n' "$method" "$text"; cat "$work/out.sql"; exit 1; }
  done
  if grep -qE 'QRXMX\.|DM_impClasFile' "$work/out.sql"; then
    echo "the $method script names a schema or loads the model:"; cat "$work/out.sql"; exit 1
  fi
  # The DROP statements meet no table or view the first time (those two
  # errors are expected, no other).
  "$qrxsql" "$db" - <<<"DROP TABLE IF EXISTS Resulttable; DROP VIEW IF EXISTS Resultview;" >/dev/null
  { echo ".load $extension"
    sed -e 's|###TABLENAME###|customers|g' -e 's|###RECORDID###|id|g' "$work/out.sql"
  } >"$work/filled.sql"
  "$sqlite3" "$db" <"$work/filled.sql" >/dev/null 2>"$work/errors" || true
  others=$(grep -v -E 'no such table: Resulttable|no such view: Resultview' "$work/errors" || true)
  if [ -n "$others" ]; then
    printf 'the %s script failed:\n%s\n--- script:\n%s\n' "$method" "$(cat "$work/errors")" "$(cat "$work/filled.sql")"
    exit 1
  fi
  got=$("$qrxsql" -list "$db" - <<<"SELECT record_id, pred_value, CAST(ROUND(confidence * 1000) AS INTEGER)
    FROM resulttable ORDER BY record_id;" | tr -d '\r')
  mksql_e2e_expect risk risk_tree.pmml clas
done
echo "7 customers scored alike from QRXMX_CLASSIFMODELS with DM_applData and CONCAT"

# Rec2Xml in qrxsql, which gives REC2XML its columns' names: the script runs
# without an error on a file that has Resulttable already.
"$mksql" /DBN qrxmodels /DBT QRXMX.CLASSIFMODELS risk "$work/out.sql" >"$work/mksql.out" 2>&1 ||
  { echo "qrxmkSQL (Rec2Xml) failed:"; cat "$work/mksql.out"; exit 1; }
sed -e 's|###TABLENAME###|customers|g' -e 's|###RECORDID###|id|g' "$work/out.sql" >"$work/filled.sql"
"$qrxsql" "$db" "$work/filled.sql" >/dev/null 2>"$work/errors" ||
  { printf 'the Rec2Xml script failed:\n%s\n--- script:\n%s\n' "$(cat "$work/errors")" "$(cat "$work/filled.sql")"; exit 1; }
got=$("$qrxsql" -list "$db" - <<<"SELECT $(mksql_e2e_columns clas) FROM resulttable ORDER BY record_id;" | tr -d '\r')
mksql_e2e_expect risk risk_tree.pmml clas
echo "7 customers scored alike from QRXMX_CLASSIFMODELS with Rec2Xml in qrxsql"
