#!/usr/bin/env bash
# qrxmkSQL end to end on an SQLite file: the script of every method
# (DM_applData, CONCAT, Rec2Xml) that `qrxmkSQL /D SQLite` writes for the
# sample classification, regression and clustering models, with its
# placeholders filled in and nothing else changed, runs in qrxsql without an
# error on a file that qrxenabledb enabled (through the SQLite ODBC driver);
# Resulttable must then hold per customer what qrxsql gives for the same
# customers and model. In the sqlite3 shell, which passes no column names,
# REC2XML fails and says so.
#   mksql_end_to_end_sqlite.sh SQLITE_ODBC_DRIVER TOOLS_DIR EXTENSION MKSQL QRXSQL SQLITE3 SAMPLES
set -euo pipefail
driver=$1 tools=$2 extension=$3 mksql=$4 qrxsql=$5 sqlite3=$6 samples=$7
. "$(dirname "$0")/mksql_end_to_end_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db=$work/mining.db
mksql_e2e_enable_sqlite
"$qrxsql" "$db" "$samples/customers.sql" >/dev/null

export QRX_MX_FILE_DIR=$samples/
for method in DM_applData CONCAT Rec2Xml; do
  for m in "${mksql_e2e_models[@]}"; do
    set -- $m
    (cd "$samples/.." && "$mksql" /D SQLite /M "$method" "samples/$1" "$work/out.sql")
    sed -e "s|###ABSOLUTE_PATH###|$samples/|g" -e 's|###TABLENAME###|customers|g' \
        -e 's|###RECORDID###|id|g' "$work/out.sql" >"$work/filled.sql"
    "$qrxsql" "$db" - <<<"DELETE FROM QRXMX_CLASSIFMODELS; DELETE FROM QRXMX_REGRESSIONMODELS;
      DELETE FROM QRXMX_CLUSTERMODELS;" >/dev/null
    "$qrxsql" "$db" "$work/filled.sql" >/dev/null 2>"$work/errors" ||
      { printf 'the %s script failed:\n%s\n--- script:\n%s\n' "$method" "$(cat "$work/errors")" "$(cat "$work/filled.sql")"; exit 1; }
    got=$("$qrxsql" -list "$db" - <<<"SELECT $(mksql_e2e_columns "$2") FROM resulttable ORDER BY record_id;")
    got=$(tr -d '\r' <<<"$got")
    mksql_e2e_expect "${1%.pmml}" "$1" "$2"
    echo "$method, $1: 7 customers scored alike"
  done
done

# The last script of the customers (Rec2Xml) in the sqlite3 shell: REC2XML says why it cannot.
{ echo ".load $extension"; cat "$work/filled.sql"; } >"$work/shell.sql"
"$sqlite3" "$db" <"$work/shell.sql" >/dev/null 2>"$work/errors" || true
grep -q "REC2XML: SQLite does not tell a function the names of its argument columns" "$work/errors" ||
  { echo "REC2XML in the sqlite3 shell did not fail as expected:"; cat "$work/errors"; exit 1; }

# Names and texts that hold markup score alike by every method: the table
# hostile, with the model of mksql_e2e_hostile_files.
mksql_e2e_hostile_files
"$qrxsql" "$db" "$work/hostile.sql" >/dev/null
for method in DM_applData CONCAT Rec2Xml; do
  "$mksql" /D SQLite /M "$method" "$work/hostile.pmml" "$work/out.sql"
  sed -e "s|###ABSOLUTE_PATH###|$work/|g" -e 's|###TABLENAME###|hostile|g' \
      -e 's|###RECORDID###|id|g' "$work/out.sql" >"$work/filled.sql"
  "$qrxsql" "$db" - <<<"DELETE FROM QRXMX_REGRESSIONMODELS;" >/dev/null
  QRX_MX_FILE_DIR=$work/ "$qrxsql" "$db" "$work/filled.sql" >/dev/null 2>"$work/errors" ||
    { printf 'the %s script failed:\n%s\n--- script:\n%s\n' "$method" "$(cat "$work/errors")" "$(cat "$work/filled.sql")"; exit 1; }
  got=$("$qrxsql" -list "$db" - <<<"SELECT $(mksql_e2e_columns reg) FROM resulttable ORDER BY record_id;")
  got=$(tr -d '\r' <<<"$got")
  [ "$got" = "$mksql_e2e_hostile_expected" ] ||
    { printf '%s scored the markup rows as\n%s\nnot\n%s\n' "$method" "$got" "$mksql_e2e_hostile_expected"; exit 1; }
  echo "$method, hostile.pmml: 3 rows with markup scored alike"
done
