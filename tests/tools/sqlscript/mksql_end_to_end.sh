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
