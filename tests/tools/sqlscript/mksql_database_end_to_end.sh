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
. "$(dirname "$0")/mksql_end_to_end_common.sh"
mksql_e2e_database mksql_database_end_to_end "t_mksql_db_end_to_end_$$"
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

# The script, filled in.
sed -e 's|###TABLENAME###|customers|g' -e 's|###RECORDID###|id|g' "$work/out.sql" >"$work/filled.sql"
mksql_e2e_compare risk
echo "7 customers scored alike from the model table"
