#!/usr/bin/env bash
# qrxmkSQL in database mode end to end on PostgreSQL: a database enabled by
# qrxenabledb with its sample tables (after the tools' catalog views), the
# sample tree model stored by DM_impClasModel in QRXMX.CLASSIFMODELS under
# the name risk, read by
# `qrxmkSQL /DBN <dsn> /DBT QRXMX.CLASSIFMODELS /M <method> risk out.sql`
# through psqlODBC; the script of each method (no model-loading block, the
# model table's columns) runs in psql, and Resulttable must then hold per customer the
# class and confidence that qrxsql gives for the same customers and model.
# A model written through the program's model table interface goes into the
# same column (a domain over bytea).
#   mksql_database_end_to_end.sh STATE TOOLS_DIR MKSQL QRXSQL SAMPLES PG_DRIVER
set -euo pipefail
state=$1 tools=$2 mksql=$3 qrxsql=$4 samples=$5 driver=$6
. "$(dirname "$0")/mksql_end_to_end_common.sh"
mksql_e2e_database mksql_database_end_to_end "t_mksql_db_end_to_end_$$"

mksql_e2e_enable_postgres
{
  echo "\\set pmml \`cat \"$samples/risk_tree.pmml\"\`"
  echo "INSERT INTO qrxmx.classifmodels VALUES ('risk', qrxmx.DM_impClasModel(:'pmml'));"
} >"$work/store.sql"
"$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -f "$work/store.sql" >/dev/null

"$mksql" /DBN qrxmodels /DBT QRXMX.CLASSIFMODELS /M DM_applData risk "$work/out.sql" \
  >"$work/mksql.out" 2>&1 || { echo "qrxmkSQL failed:"; cat "$work/mksql.out"; exit 1; }
for text in "(models.MODEL," "WHERE models.MODELNAME = 'risk'" "FROM QRXMX.CLASSIFMODELS models, ###TABLENAME### data"; do
  grep -qF "$text" "$work/out.sql" || { printf 'the script lacks %s:\n' "$text"; cat "$work/out.sql"; exit 1; }
done
if grep -qE 'DM_impClasFile|INSERT INTO QRXMX' "$work/out.sql"; then
  echo "the script loads the model, which the table already holds:"; cat "$work/out.sql"; exit 1
fi
# The table's name in lower case is the same table.
"$mksql" /DBN qrxmodels /DBT qrxmx.classifmodels /M DM_applData risk "$work/lower.sql" \
  >"$work/lower.out" 2>&1 || { echo "qrxmkSQL failed for the lower-case name:"; cat "$work/lower.out"; exit 1; }
# A model that is not there is message 2355.
if "$mksql" /DBN qrxmodels /DBT QRXMX.CLASSIFMODELS /M DM_applData nosuch "$work/none.sql" >"$work/none.out" 2>&1 ||
  ! grep -q "2355" "$work/none.out"; then
  echo "a missing model was not reported as 2355:"; cat "$work/none.out"; exit 1
fi

"$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -f "$samples/customers.sql" >/dev/null
for method in DM_applData CONCAT Rec2Xml; do
  "$mksql" /DBN qrxmodels /DBT QRXMX.CLASSIFMODELS /M "$method" risk "$work/out.sql" \
    >"$work/mksql.out" 2>&1 || { echo "qrxmkSQL /M $method failed:"; cat "$work/mksql.out"; exit 1; }
  sed -e 's|###TABLENAME###|customers|g' -e 's|###RECORDID###|id|g' "$work/out.sql" >"$work/filled.sql"
  mksql_e2e_compare risk
  echo "$method: 7 customers scored alike from QRXMX.CLASSIFMODELS"
done
