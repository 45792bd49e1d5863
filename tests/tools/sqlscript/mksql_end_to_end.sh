#!/usr/bin/env bash
# qrxmkSQL end to end on PostgreSQL: the script of every method
# (DM_applData, CONCAT and the default Rec2Xml, whose REC2XML the
# enablement declares) for the sample classification, regression and
# clustering models, with ###ABSOLUTE_PATH###, ###TABLENAME### and
# ###RECORDID### filled in and nothing else changed, runs in psql on a
# database that qrxenabledb enabled (its sample tables hold the models);
# Resulttable must then hold per customer what qrxsql gives for the same
# customers and model.
#   mksql_end_to_end.sh STATE TOOLS_DIR MKSQL QRXSQL SAMPLES PG_DRIVER
set -euo pipefail
state=$1 tools=$2 mksql=$3 qrxsql=$4 samples=$5 driver=$6
. "$(dirname "$0")/mksql_end_to_end_common.sh"
mksql_e2e_database mksql_end_to_end "t_mksql_end_to_end_$$"
mksql_e2e_enable_postgres

"$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -f "$samples/customers.sql" >/dev/null
for method in DM_applData CONCAT Rec2Xml; do
  for m in "${mksql_e2e_models[@]}"; do
    set -- $m
    (cd "$samples/.." && "$mksql" /M "$method" "samples/$1" "$work/out.sql")
    sed -e "s|###ABSOLUTE_PATH###|$QRXPG_DIR/files/|g" -e 's|###TABLENAME###|customers|g' \
        -e 's|###RECORDID###|id|g' "$work/out.sql" >"$work/filled.sql"
    # Each script loads its model anew.
    "$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" \
      -c "DELETE FROM qrxmx.classifmodels" -c "DELETE FROM qrxmx.regressionmodels" \
      -c "DELETE FROM qrxmx.clustermodels" >/dev/null
    mksql_e2e_compare "${1%.pmml}" "$1" "$2"
    echo "$method, $1: 7 customers scored alike"
  done
done

# Names and texts that hold markup score alike by every method: the table
# hostile, with the model of mksql_e2e_hostile_files as a file of the server.
mksql_e2e_hostile_files
cp "$work/hostile.pmml" "$QRXPG_DIR/files/hostile.pmml"
chmod a+r "$QRXPG_DIR/files/hostile.pmml"
"$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -f "$work/hostile.sql" >/dev/null
for method in DM_applData CONCAT Rec2Xml; do
  "$mksql" /M "$method" "$work/hostile.pmml" "$work/out.sql"
  sed -e "s|###ABSOLUTE_PATH###|$QRXPG_DIR/files/|g" -e 's|###TABLENAME###|hostile|g' \
      -e 's|###RECORDID###|id|g' "$work/out.sql" >"$work/filled.sql"
  "$psql" -X -q -d "$db" -c "DELETE FROM qrxmx.regressionmodels" >/dev/null
  "$psql" -X -q -d "$db" -f "$work/filled.sql" >/dev/null 2>"$work/errors" || true
  others=$(grep -E 'ERROR' "$work/errors" | grep -v -E 'table "resulttable" does not exist|view "resultview" does not exist' || true)
  [ -z "$others" ] || { printf 'the %s script failed:\n%s\n--- script:\n%s\n' "$method" "$(cat "$work/errors")" "$(cat "$work/filled.sql")"; exit 1; }
  got=$("$psql" -X -q -A -t -F '|' -v ON_ERROR_STOP=1 -d "$db" -c \
    "SELECT $(mksql_e2e_columns reg pg) FROM resulttable ORDER BY record_id")
  [ "$got" = "$mksql_e2e_hostile_expected" ] ||
    { printf '%s scored the markup rows as\n%s\nnot\n%s\n' "$method" "$got" "$mksql_e2e_hostile_expected"; exit 1; }
  echo "$method, hostile.pmml: 3 rows with markup scored alike"
done
