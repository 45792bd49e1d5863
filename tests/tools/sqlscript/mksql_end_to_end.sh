#!/usr/bin/env bash
# qrxmkSQL end to end: the scripts that `qrxmkSQL /M DM_applData` and
# `/M CONCAT` write for samples/risk_tree.pmml and samples/spend_regression.pmml,
# with ###ABSOLUTE_PATH###, ###TABLENAME### and ###RECORDID### filled in, run
# in psql on the test server with the scoring functions created in schema
# QRXMX (and the model tables made here); Resulttable must then hold per
# customer the class and confidence, or the predicted value, that qrxsql
# gives for the same customers and model.
#   mksql_end_to_end.sh STATE EXTENSION_SQL QRXMKSQL QRXSQL SAMPLES
set -euo pipefail
state=$1 extension=$2 mksql=$3 qrxsql=$4 samples=$5
. "$(dirname "$0")/mksql_end_to_end_common.sh"
mksql_e2e_database mksql_end_to_end "t_mksql_end_to_end_$$"

# The scoring functions in schema QRXMX, the model table, the customers.
{
  echo "CREATE SCHEMA qrxmx; SET search_path = qrxmx;"
  sed "s|MODULE_PATHNAME|$QRXPG_DIR/lib/qrxpg.so|g" "$extension"
  echo "CREATE TABLE qrxmx.classifmodels (modelname VARCHAR(64), model bytea);"
  echo "CREATE TABLE qrxmx.regressionmodels (modelname VARCHAR(64), model bytea);"
  echo "SET search_path = public;"
  cat "$samples/customers.sql"
} >"$work/setup.sql"
"$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -f "$work/setup.sql" >/dev/null

# The generated script of each method that builds the record in SQL, for a
# classification and a regression model, filled in; each loads its model
# anew.
for method in DM_applData CONCAT; do
  for m in "risk_tree clas classifmodels" "spend_regression reg regressionmodels"; do
    set -- $m
    (cd "$samples/.." && "$mksql" /M "$method" "samples/$1.pmml" "$work/out.sql")
    sed -e "s|###ABSOLUTE_PATH###|$QRXPG_DIR/files/|g" -e 's|###TABLENAME###|customers|g' \
        -e 's|###RECORDID###|id|g' "$work/out.sql" >"$work/filled.sql"
    "$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -c "DELETE FROM qrxmx.$3" >/dev/null
    mksql_e2e_compare "$1" "$1.pmml" "$2"
    echo "$method, $1: 7 customers scored alike"
  done
done
