#!/usr/bin/env bash
# qrxmkSQL end to end: the scripts that `qrxmkSQL /M DM_applData
# samples/risk_tree.pmml out.sql` and `/M CONCAT` write, with ###ABSOLUTE_PATH###,
# ###TABLENAME### and ###RECORDID### filled in, runs in psql on the test
# server with the scoring functions created in schema QRXMX (and
# QRXMX.CLASSIFMODELS made here); Resulttable must then hold per customer the
# class and confidence that qrxsql gives for the same customers and model.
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
  echo "SET search_path = public;"
  cat "$samples/customers.sql"
} >"$work/setup.sql"
"$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -f "$work/setup.sql" >/dev/null

# The generated script of each method that builds the record in SQL,
# filled in; each loads the model anew.
for method in DM_applData CONCAT; do
  (cd "$samples/.." && "$mksql" /M "$method" samples/risk_tree.pmml "$work/out.sql")
  sed -e "s|###ABSOLUTE_PATH###|$QRXPG_DIR/files/|g" -e 's|###TABLENAME###|customers|g' \
      -e 's|###RECORDID###|id|g' "$work/out.sql" >"$work/filled.sql"
  "$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -c "DELETE FROM qrxmx.classifmodels" >/dev/null
  mksql_e2e_compare risk_tree
  echo "$method: 7 customers scored alike"
done
