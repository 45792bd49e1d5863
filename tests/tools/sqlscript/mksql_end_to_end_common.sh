# Shared by the qrxmkSQL end-to-end scripts, which source it: a fresh
# database on the test server, and the check that the filled-in script
# scores the sample customers as qrxsql does.

# mksql_e2e_database NAME DB: loads the test server's state file $state,
# sets psql and work, and creates database DB, dropped with work at exit.
mksql_e2e_database() {
  [ -r "$state" ] || { echo "$1: no test server (state file $state)" >&2; exit 1; }
  set -a; . "$state"; set +a
  psql=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}/psql
  work=$(mktemp -d)
  db=$2
  trap 'rm -rf "$work"; "$psql" -X -q -d postgres -c "DROP DATABASE IF EXISTS \"$db\"" >/dev/null 2>&1 || true' EXIT
  "$psql" -X -q -d postgres -c "CREATE DATABASE \"$db\"" >/dev/null
}

# mksql_e2e_enable_postgres: database $db gets the tools' catalog views, the
# module found along its dynamic_library_path, and qrxenabledb with its
# sample tables, through psqlODBC ($driver) under the data source qrxmodels.
mksql_e2e_enable_postgres() {
  "$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -f "$tools/qrxsysviews.sql" >/dev/null
  "$psql" -X -q -d postgres -c "ALTER DATABASE \"$db\" SET dynamic_library_path = '$QRXPG_DIR/lib:\$libdir'" >/dev/null
  printf '[QRXPostgreSQL]\nDriver = %s\n' "$driver" >"$work/odbcinst.ini"
  printf '[qrxmodels]\nDriver = QRXPostgreSQL\nServername = %s\nPort = %s\nDatabase = %s\nUsername = %s\nProtocol = 7.4-2\n' \
    "$PGHOST" "$PGPORT" "$db" "$PGUSER" >"$work/odbc.ini"
  export ODBCSYSINI=$work ODBCINI=$work/odbc.ini
  "$tools/qrxenabledb" qrxmodels fenced tables </dev/null >"$work/enable.out" 2>&1 ||
    { echo "qrxenabledb failed:"; cat "$work/enable.out"; exit 1; }
}

# mksql_e2e_enable_sqlite: file $db gets the tools' catalog and qrxenabledb
# with its sample tables, through the SQLite ODBC driver ($driver, the
# extension loaded by the data source qrxmodels).
mksql_e2e_enable_sqlite() {
  "$qrxsql" "$db" "$tools/qrxsysviews.sql" >/dev/null
  printf '[QRXSQLite]\nDriver = %s\n' "$driver" >"$work/odbcinst.ini"
  printf '[qrxmodels]\nDriver = QRXSQLite\nDatabase = %s\nLoadExt = %s\n' "$db" "$extension" >"$work/odbc.ini"
  export ODBCSYSINI=$work ODBCINI=$work/odbc.ini
  "$tools/qrxenabledb" qrxmodels fenced tables </dev/null >"$work/enable.out" 2>&1 ||
    { echo "qrxenabledb failed:"; cat "$work/enable.out"; exit 1; }
}

# mksql_e2e_columns KIND [pg]: the columns of Resulttable to compare, each
# real rounded to an integer (PostgreSQL rounds a numeric half away from
# zero, as SQLite does): clas the class and the confidence in thousandths,
# reg the predicted value in thousandths, clus the cluster and the score in
# millionths.
mksql_e2e_columns() {
  local real
  real() { if [ "${2:-}" = pg ]; then echo "CAST(ROUND(CAST($1 AS numeric)) AS INTEGER)"; else echo "CAST(ROUND($1) AS INTEGER)"; fi; }
  case $1 in
    reg) echo "record_id, $(real 'fitted * 1000' "${2:-}")" ;;
    clus) echo "record_id, clus_id, $(real 'score * 1000000' "${2:-}")" ;;
    *) echo "record_id, pred_value, $(real 'confidence * 1000' "${2:-}")" ;;
  esac
}

# mksql_e2e_compare MODEL [FILE KIND]: runs $work/filled.sql in psql, whose DROP
# statements meet no table or view on a fresh database (those two errors are
# expected, no other); Resulttable must then hold what qrxsql gives for the
# customers with the model of FILE (default the sample tree) stored as
# MODEL, compared as mksql_e2e_columns KIND says.
mksql_e2e_compare() {
  local model=$1 file=${2:-risk_tree.pmml} kind=${3:-clas}
  "$psql" -X -q -d "$db" -f "$work/filled.sql" >/dev/null 2>"$work/errors" || true
  others=$(grep -E 'ERROR' "$work/errors" | grep -v -E 'table "resulttable" does not exist|view "resultview" does not exist' || true)
  if [ -n "$others" ]; then
    printf 'the generated script failed:\n%s\n--- script:\n%s\n' "$(cat "$work/errors")" "$(cat "$work/filled.sql")"
    exit 1
  fi
  got=$("$psql" -X -q -A -t -F '|' -v ON_ERROR_STOP=1 -d "$db" -c \
    "SELECT $(mksql_e2e_columns "$kind" pg) FROM resulttable ORDER BY record_id")
  mksql_e2e_expect "$model" "$file" "$kind"
}

# mksql_e2e_expect MODEL FILE KIND: compares $got, the rows of Resulttable
# as mksql_e2e_columns KIND gives them, with what qrxsql gives for the
# customers and the model of FILE stored as MODEL.
mksql_e2e_expect() {
  local model=$1 file=$2 kind=$3
  local record="DM_applData(DM_applData('age', c.age), 'income', c.income)" import select
  case $kind in
    reg)
      import=DM_impRegFile
      select="CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, $record)) * 1000) AS INTEGER)" ;;
    clus)
      import=DM_impClusFile
      select="DM_getClusterID(DM_applyClusModel(m.model, $record)),
       CAST(ROUND(DM_getClusScore(DM_applyClusModel(m.model, $record)) * 1000000) AS INTEGER)" ;;
    *)
      import=DM_impClasFile
      select="DM_getPredClass(DM_applyClasModel(m.model, $record)),
       CAST(ROUND(DM_getConfidence(DM_applyClasModel(m.model, $record)) * 1000) AS INTEGER)" ;;
  esac
  # The record built as the DM_applData calls build it (a null value gives a
  # column without a value).
  expected=$( {
    cat "$samples/customers.sql"
    cat <<SQL
CREATE TABLE models (name VARCHAR(64), model BLOB);
INSERT INTO models VALUES ('$model', $import('$file'));
SELECT c.id, $select
FROM customers c, models m WHERE m.name = '$model' ORDER BY c.id;
SQL
  } | QRX_MX_FILE_DIR="$samples/" "$qrxsql" -list :memory: )
  expected=$(tr -d '\r' <<<"$expected")
  rows=$(wc -l <<<"$got")
  if [ "$got" != "$expected" ] || [ "$rows" -ne 7 ]; then
    printf 'Resulttable differs from qrxsql.\n--- Resulttable:\n%s\n--- qrxsql:\n%s\n' "$got" "$expected"
    exit 1
  fi
}

# The models of the end-to-end runs: file, kind, the name the script gives
# it (the model's own name).
mksql_e2e_models=("risk_tree.pmml clas" "spend_regression.pmml reg" "customer_segments.pmml clus")

# mksql_e2e_hostile_files: writes $work/hostile.pmml, a regression model
# whose field names hold markup characters (a"b and r<&>g), and
# $work/hostile.sql, a table hostile of three rows whose texts hold markup:
# one that would close the column and open others if read as markup, one
# that is a category of the model. y = 10 + 2 a"b + 5 [north] + 100 [the
# markup category]; the expected rows (record_id|y*1000) are in
# mksql_e2e_hostile_expected.
mksql_e2e_hostile_files() {
  cat >"$work/hostile.pmml" <<'PMML'
<?xml version="1.0" encoding="UTF-8"?>
<PMML version="2.1">
  <Header copyright="test"/>
  <DataDictionary numberOfFields="3">
    <DataField name="a&quot;b" optype="continuous"/>
    <DataField name="r&lt;&amp;&gt;g" optype="categorical"/>
    <DataField name="y" optype="continuous"/>
  </DataDictionary>
  <RegressionModel modelName="hostile" functionName="regression" modelType="linearRegression" targetFieldName="y">
    <MiningSchema>
      <MiningField name="a&quot;b"/>
      <MiningField name="r&lt;&amp;&gt;g"/>
      <MiningField name="y" usageType="predicted"/>
    </MiningSchema>
    <RegressionTable intercept="10">
      <NumericPredictor name="a&quot;b" exponent="1" coefficient="2"/>
      <CategoricalPredictor name="r&lt;&amp;&gt;g" value="north" coefficient="5"/>
      <CategoricalPredictor name="r&lt;&amp;&gt;g" value="a&amp;b &lt;c&gt; &quot;d&quot;" coefficient="100"/>
    </RegressionTable>
  </RegressionModel>
</PMML>
PMML
  cat >"$work/hostile.sql" <<'SQL'
CREATE TABLE hostile (id INTEGER, "a""b" DOUBLE PRECISION, "r<&>g" VARCHAR(200));
INSERT INTO hostile VALUES (1, 2, 'north');
INSERT INTO hostile VALUES (2, 3, 'north</column><column name="a&quot;b">80</column><column name="x">');
INSERT INTO hostile VALUES (3, 1, 'a&b <c> "d"');
SQL
}
# 10 + 2*2 + 5, 10 + 2*3 (an unknown category), 10 + 2*1 + 100.
mksql_e2e_hostile_expected=$'1|19000\n2|16000\n3|112000'
