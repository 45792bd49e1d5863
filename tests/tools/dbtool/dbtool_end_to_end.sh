#!/usr/bin/env bash
# The database tools end to end on the PostgreSQL test server (fixture
# postgres), with the administrative layer that asks the database itself:
# qrxenabledb creates schema QRXMX with its types, version table and the
# scoring and modeling functions, which then score a row as qrxsql does
# and, in the join form, in the workers of a new session's parallel plan;
# qrxCheckDB reports both components and lists the catalog objects as the
# scripts created them, a second enable prints no tolerated
# condition, qrxDisableDB removes everything and qrxCheckDB then finds
# nothing; with sample tables the check lists them and a disable asks
# before it drops one that holds a model; a usage error ends with 99, a
# failed connection with 254.
#   dbtool_end_to_end.sh STATE PG_ODBC_DRIVER TOOLS_DIR QRXSQL SAMPLES
set -euo pipefail
state=$1 driver=$2 tools=$3 qrxsql=$4 samples=$5
[ -r "$state" ] || { echo "dbtool_end_to_end: no test server (state file $state)" >&2; exit 1; }
set -a; . "$state"; set +a
psql=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}/psql
work=$(mktemp -d)
db="t_dbtool_end_to_end_$$"
dsn=qrxdbtool
trap 'rm -rf "$work"; "$psql" -X -q -d postgres -c "DROP DATABASE IF EXISTS \"$db\"" >/dev/null 2>&1 || true' EXIT
fail() { printf 'dbtool_end_to_end: %s\n' "$*" >&2; exit 1; }

"$psql" -X -q -d postgres -c "CREATE DATABASE \"$db\"" >/dev/null
"$psql" -X -q -v ON_ERROR_STOP=1 -d "$db" -f "$tools/qrxsysviews.sql" >/dev/null

# The programs with their scripts, as built; the scripts name the module
# 'qrxpg', which the database's sessions find where the test server has it.
mkdir "$work/bin"
cp "$tools/qrxenabledb" "$tools/qrxDisableDB" "$tools/qrxCheckDB" "$tools"/*.tarnex.pre "$tools/qrxsysviews.sql" "$work/bin/"
"$psql" -X -q -d postgres -c "ALTER DATABASE \"$db\" SET dynamic_library_path = '$QRXPG_DIR/lib:\$libdir'" >/dev/null

# The data source: statement-level rollback, so that a tolerated failure
# undoes only its statement.
printf '[QRXPostgreSQL]\nDriver = %s\n' "$driver" >"$work/odbcinst.ini"
printf '[%s]\nDriver = QRXPostgreSQL\nServername = %s\nPort = %s\nDatabase = %s\nUsername = %s\nProtocol = 7.4-2\n' \
  "$dsn" "$PGHOST" "$PGPORT" "$db" "$PGUSER" >"$work/odbc.ini"
export ODBCSYSINI=$work ODBCINI=$work/odbc.ini

. "$(dirname "$0")/dbtool_end_to_end_lib.sh"

# Enable: the configuration values are raised, the scripts run.
run enable "$work/bin/qrxenabledb" "$dsn" fenced notables dbcfg
[ "$rc" -eq 0 ] || { show enable; fail "qrxenabledb ended with $rc"; }
last=$(grep -v '^$' "$work/enable.out" | tail -n 1)
[ "$last" = "Database \"$dsn\" successfully enabled for VL Modeling and VL Scoring in \"fenced\" mode." ] ||
  { show enable; fail "unexpected final line: $last"; }
for v in LOGFILSIZ APP_CTL_HEAP_SZ APPLHEAPSZ; do
  grep -q "I 8976: .*$v" "$work/enable.out" || { show enable; fail "no message 8976 for $v"; }
done
[ ! -s "$work/enable.err" ] || { show enable; fail "qrxenabledb wrote on standard error"; }

q() { "$psql" -X -q -A -t -v ON_ERROR_STOP=1 -d "$db" -c "$1"; }
[ "$(q "SELECT V_KEY || '=' || V_VALUE FROM qrxmx.version ORDER BY 1")" = "$(printf 'VL Modeling=8.1.0.1\nVL Scoring=8.1.0.1')" ] ||
  fail "the version table does not hold 8.1.0.1 for both components"
[ "$(q "SELECT current_setting('qrx.logfilsiz')")" = 2000 ] || fail "LOGFILSIZ was not set"
[ "$(q "SELECT LENGTH FROM sysviews.datatypes WHERE typeschema = 'QRXMX' AND typename = 'DM_CLASMODEL'")" = 10485760 ] ||
  fail "DM_CLASMODEL has not the default size"

# The scoring functions of schema QRXMX score a row as qrxsql does.
score="SELECT DM_getPredClass(DM_applyClasModel(DM_impClasFile('risk_tree.pmml'), DM_applData(DM_applData('age', 35), 'income', 42000.0)))"
got=$(q "SET search_path = qrxmx; $score")
expected=$(echo "$score;" | QRX_MX_FILE_DIR="$samples/" "$qrxsql" -list :memory: | tr -d '\r')
[ -n "$got" ] && [ "$got" = "$expected" ] || fail "the row scored '$got', qrxsql gives '$expected'"

# The join form scores in the workers of a parallel plan also in the first
# query of a new session: the costed functions name the support function,
# whose planning loads the module and its planner hook. Above the Gather
# the apply function shows only in the plan lines before it. predVal =
# 1 + 2x, so x = 1..4000 sum to 4000 + 4000 * 4001 = 16008000.
pmml='<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="test"/>'\
'<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>'\
'<DataField name="y" optype="continuous"/></DataDictionary>'\
'<RegressionModel modelName="lin" functionName="regression" modelType="linearRegression" targetFieldName="y">'\
'<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>'\
'<RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2"/>'\
'</RegressionTable></RegressionModel></PMML>'
q "CREATE TABLE customers AS SELECT i AS id, i AS x FROM generate_series(1, 4000) AS i;
   ALTER TABLE customers SET (parallel_workers = 4);
   CREATE TABLE models (name text, model bytea);
   INSERT INTO models SELECT 'lin', qrxmx.DM_impRegModel('$pmml');
   INSERT INTO models SELECT 'other', model FROM models;
   ANALYZE customers; ANALYZE models;" >/dev/null
parallel="SET max_parallel_workers_per_gather = 4; SET parallel_setup_cost = 0;
  SET parallel_tuple_cost = 0; SET min_parallel_table_scan_size = 0;
  SET parallel_leader_participation = off; SET search_path = qrxmx, public;"
join="SELECT sum(DM_getPredValue(DM_applyRegModel(m.model, '<row><column name=\"x\">' || c.x || '</column></row>')))
  FROM customers c, models m WHERE m.name = 'lin'"
plan=$(q "$parallel EXPLAIN (VERBOSE, COSTS OFF) $join")
below=$(printf '%s\n' "$plan" | sed -n '/Gather/,$p')
[ -n "$below" ] && printf '%s\n' "$below" | grep -q dm_applyregmodel ||
  fail "the join form is not scored in the workers of a new session:
$plan"
[ "$(q "$parallel $join")" = 16008000 ] || fail "the join form in the workers does not sum to 16008000"
q "DROP TABLE customers, models" >/dev/null

# Check: both components in the installed version, no migration note.
run check "$work/bin/qrxCheckDB" "$dsn"
[ "$rc" -eq 0 ] || { show check; fail "qrxCheckDB ended with $rc"; }
grep -qx "Database \"$dsn\" is enabled for VL Modeling and VL Scoring in \"fenced\" mode." "$work/check.out" ||
  { show check; fail "qrxCheckDB does not report both components"; }
! grep -q "migrate" "$work/check.out" || { show check; fail "qrxCheckDB asks for a migration"; }

# Check with the listing: the types and the version table as the scripts
# create them (the default sizes: 10 MB models, 500 KB application data,
# 2 KB results, 150, 200, 300 and 500 KB documents), every C function of
# schema QRXMX once with its result and parameters, no methods, no
# procedures; the report follows.
run detail "$work/bin/qrxCheckDB" "$dsn" show detail
[ "$rc" -eq 0 ] || { show detail; fail "qrxCheckDB show detail ended with $rc"; }
head -n 1 "$work/detail.out" | grep -q '^I 8975: .*qrxdbtool' || { show detail; fail "the listing does not start with message 8975"; }
expected="${tab}QRXMX.DM_CLASMODEL, BYTEA(10485760)
${tab}QRXMX.DM_CLUSTERINGMODEL, BYTEA(10485760)
${tab}QRXMX.DM_REGRESSIONMODEL, BYTEA(10485760)
${tab}QRXMX.DM_RULEMODEL, BYTEA(10485760)
${tab}QRXMX.DM_APPLICATIONDATA, CHARACTER VARYING(512000)
${tab}QRXMX.DM_CLASRESULT, CHARACTER VARYING(2048)
${tab}QRXMX.DM_CLUSRESULT, CHARACTER VARYING(2048)
${tab}QRXMX.DM_REGRESULT, CHARACTER VARYING(2048)"
[ "$(section "$work/detail.out" "DISTINCT TYPES:")" = "$expected" ] || { show detail; fail "unexpected distinct types"; }
expected="${tab}QRXMX.DM_CLASBLDTASK, CHARACTER VARYING(512000)
${tab}QRXMX.DM_CLASSETTINGS, CHARACTER VARYING(307200)
${tab}QRXMX.DM_CLASTESTTASK, CHARACTER VARYING(512000)
${tab}QRXMX.DM_CLUSBLDTASK, CHARACTER VARYING(512000)
${tab}QRXMX.DM_CLUSSETTINGS, CHARACTER VARYING(307200)
${tab}QRXMX.DM_LOGICALDATASPEC, CHARACTER VARYING(204800)
${tab}QRXMX.DM_MININGDATA, CHARACTER VARYING(153600)
${tab}QRXMX.DM_RULEBLDTASK, CHARACTER VARYING(512000)
${tab}QRXMX.DM_RULESETTINGS, CHARACTER VARYING(307200)"
[ "$(section "$work/detail.out" "STRUCTURED TYPES:")" = "$expected" ] || { show detail; fail "unexpected structured types"; }
[ "$(section "$work/detail.out" "TABLES:")" = "${tab}QRXMX.VERSION ( V_KEY VARCHAR(64), V_VALUE VARCHAR(64) ) " ] ||
  { show detail; fail "unexpected tables"; }
[ "$(section "$work/detail.out" "INDICES:")" = "${tab}PRIMARY INDEX VERSION_PKEY on VERSION (+V_KEY)" ] ||
  { show detail; fail "unexpected indices"; }
section "$work/detail.out" "EXTERNAL FUNCTIONS:" >"$work/functions.txt"
cfuncs="FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang WHERE p.pronamespace = 'qrxmx'::regnamespace AND l.lanname = 'c'"
[ "$(grep -c "^${tab}QRXMX\." "$work/functions.txt")" = "$(q "SELECT count(*) $cfuncs")" ] &&
  [ "$(grep -c "^${tab}${tab}" "$work/functions.txt")" = "$(q "SELECT sum(p.pronargs + 1) $cfuncs")" ] ||
  { show detail; fail "the listing does not hold every function with its result and parameters"; }
grep -qx "${tab}QRXMX.DM_GETPREDCLASS, fenced, qrxpg!qrxpg_udf_getPredClass" "$work/functions.txt" &&
  [ "$(grep -A2 -x "${tab}QRXMX.DM_GETPREDCLASS, fenced, .*" "$work/functions.txt" | tail -n 2)" = "${tab}${tab}RETURNS TEXT
${tab}${tab}PAR#1 TEXT" ] || { show detail; fail "DM_getPredClass is not listed as created"; }
grep -qx "${tab}QRXMX.QRXPG_PLANNER_SUPPORT, fenced, qrxpg!qrxpg_planner_support" "$work/functions.txt" &&
  [ "$(grep -A2 -x "${tab}QRXMX.QRXPG_PLANNER_SUPPORT, fenced, .*" "$work/functions.txt" | tail -n 2)" = "${tab}${tab}RETURNS INTERNAL
${tab}${tab}PAR#1 INTERNAL" ] || { show detail; fail "the planner support function is not listed as created"; }
! grep -q -e "^EXTERNAL METHODS:" -e "^STORED PROCEDURES:" "$work/detail.out" || { show detail; fail "methods or procedures listed"; }
[ "$(tail -n 1 "$work/detail.out")" = "Database \"$dsn\" is enabled for VL Modeling and VL Scoring in \"fenced\" mode." ] ||
  { show detail; fail "the report does not follow the listing"; }

# A second enable: every object exists, nothing is shown but the result.
run again "$work/bin/qrxenabledb" "$dsn" fenced notables dbcfg
[ "$rc" -eq 0 ] || { show again; fail "the second qrxenabledb ended with $rc"; }
[ ! -s "$work/again.err" ] || { show again; fail "the second enable printed a condition"; }
! grep -q "8976" "$work/again.out" || { show again; fail "the second enable changed the configuration"; }

# A view of the user's over scoring functions: the disable drops what it
# can, names the routines that stay and why, and does not call that
# disabled (exit 1); without the view it is whole again.
q "CREATE VIEW public.qrx_scored AS SELECT QRXMX.DM_getPredClass(t.r) AS c, QRXMX.DM_getConfidence(t.r) AS p FROM (VALUES (''::text)) t(r)" >/dev/null
run partial "$work/bin/qrxDisableDB" "$dsn"
[ "$rc" -eq 1 ] || { show partial; fail "qrxDisableDB under a view ended with $rc"; }
! grep -q "successfully disabled" "$work/partial.out" || { show partial; fail "a disable that left routines says it succeeded"; }
grep -q "^Database \"$dsn\" was not disabled completely: the routines .*QRXMX.DM_GETCONFIDENCE (a view depends on it).*QRXMX.DM_GETPREDCLASS (a view depends on it).* stay in schema QRXMX, since other objects depend on them. Drop those objects, then run qrxDisableDB again.$" "$work/partial.out" ||
  { show partial; fail "the routines left and why are not named"; }
[ "$(tail -n 1 "$work/partial.out")" = "Check the preceding warning messages." ] || { show partial; fail "no pointer to the warnings"; }
q "DROP VIEW public.qrx_scored" >/dev/null
run again "$work/bin/qrxenabledb" "$dsn" fenced notables dbcfg
[ "$rc" -eq 0 ] || { show again; fail "qrxenabledb after the partial disable ended with $rc"; }

# Disable, then check.
run disable "$work/bin/qrxDisableDB" "$dsn"
[ "$rc" -eq 0 ] || { show disable; fail "qrxDisableDB ended with $rc"; }
grep -qx "Database \"$dsn\" was successfully disabled." "$work/disable.out" || { show disable; fail "no success text"; }
[ "$(q "SELECT count(*) FROM pg_namespace WHERE nspname = 'qrxmx'")" = 0 ] || fail "schema QRXMX is still there"
[ "$(q "SELECT count(*) FROM pg_proc WHERE proname = 'qrxpg_planner_support'")" = 0 ] ||
  fail "the planner support function is still there"
run after "$work/bin/qrxCheckDB" "$dsn"
[ "$rc" -eq 0 ] || { show after; fail "qrxCheckDB after the disable ended with $rc"; }
grep -qx "Database \"$dsn\" is not enabled for either VL Scoring or VL Modeling." "$work/after.out" ||
  { show after; fail "qrxCheckDB does not print message 8959"; }
# With sample tables, one holding a model, answered no or at the end of
# the input: the tables and the types of their columns stay, each type with
# a warning, the rest goes (exit 1); the model is kept.
for answer in N end; do
  # Over the types kept the enable warns that they exist (exit 1).
  run keep "$work/bin/qrxenabledb" "$dsn" fenced tables dbcfg
  [ "$rc" -le 1 ] || { show keep; fail "qrxenabledb with tables ended with $rc"; }
  q "INSERT INTO qrxmx.classifmodels VALUES ('m1', '\\x00'::bytea) ON CONFLICT DO NOTHING" >/dev/null
  set +e
  if [ "$answer" = N ]; then
    printf 'N\n' | "$work/bin/qrxDisableDB" "$dsn" >"$work/keep.out" 2>"$work/keep.err"
  else
    "$work/bin/qrxDisableDB" "$dsn" >"$work/keep.out" 2>"$work/keep.err" </dev/null
  fi
  rc=$?
  set -e
  [ "$rc" -eq 1 ] && [ "$(tail -n 1 "$work/keep.out")" = "Check the preceding warning messages." ] &&
    grep -qx "Database \"$dsn\" was successfully disabled." "$work/keep.out" ||
    { show keep; fail "qrxDisableDB answered $answer does not end with warnings"; }
  for t in dm_clasmodel dm_clusteringmodel dm_regressionmodel dm_rulemodel; do
    grep -q "depends on type qrxmx.$t" "$work/keep.err" || { show keep; fail "no warning for the type $t"; }
  done
  ! grep -q "^E " "$work/keep.err" || { show keep; fail "qrxDisableDB answered $answer reported an error"; }
  [ "$answer" = N ] || grep -qx 'No more input: the answer is "N".' "$work/keep.out" ||
    { show keep; fail "the prompt does not say that the end of the input answers N"; }
  [ "$(q "SELECT modelname FROM qrxmx.classifmodels")" = m1 ] || fail "the model was not kept"
  [ "$(q "SELECT count(*) FROM pg_proc WHERE pronamespace = 'qrxmx'::regnamespace") $(q "SELECT count(*) FROM pg_type WHERE typnamespace = 'qrxmx'::regnamespace AND typname IN ('dm_clusresult', 'dm_applicationdata', 'dm_miningdata')") $(q "SELECT count(*) FROM pg_class WHERE relname = 'version' AND relnamespace = 'qrxmx'::regnamespace")" = "0 0 0" ] ||
    fail "qrxDisableDB answered $answer left functions, unused types or the version table"
  run gone "$work/bin/qrxCheckDB" "$dsn"
  [ "$rc" -eq 0 ] && grep -qx "Database \"$dsn\" is not enabled for either VL Scoring or VL Modeling." "$work/gone.out" ||
    { show gone; fail "qrxCheckDB after the disable answered $answer"; }
done

# With sample tables: the check lists them; a disable finds a model in one,
# asks, and drops them on yes.
run tables "$work/bin/qrxenabledb" "$dsn" fenced tables dbcfg
[ "$rc" -le 1 ] || { show tables; fail "qrxenabledb with tables ended with $rc"; }
q "INSERT INTO qrxmx.classifmodels VALUES ('m1', '\\x00'::bytea) ON CONFLICT DO NOTHING" >/dev/null
run listed "$work/bin/qrxCheckDB" "$dsn"
grep -qx "The following tables contain one or more columns with mining objects:" "$work/listed.out" &&
  grep -q "^QRXMX.CLASSIFMODELS, $" "$work/listed.out" || { show listed; fail "the sample tables are not listed"; }
# The listing names the sample tables and their keys, and the report then
# leaves out the list of tables with mining columns.
run detailed "$work/bin/qrxCheckDB" "$dsn" show detail
[ "$(section "$work/detailed.out" "TABLES:")" = "${tab}QRXMX.CLASSIFMODELS ( MODELNAME VARCHAR(256), MODEL DM_CLASMODEL ) 
${tab}QRXMX.CLUSTERMODELS ( MODELNAME VARCHAR(256), MODEL DM_CLUSTERINGMODEL ) 
${tab}QRXMX.REGRESSIONMODELS ( MODELNAME VARCHAR(256), MODEL DM_REGRESSIONMODEL ) 
${tab}QRXMX.RULEMODELS ( MODELNAME VARCHAR(256), MODEL DM_RULEMODEL ) 
${tab}QRXMX.VERSION ( V_KEY VARCHAR(64), V_VALUE VARCHAR(64) ) " ] ||
  { show detailed; fail "the listing does not show the sample tables"; }
[ "$(section "$work/detailed.out" "INDICES:")" = "${tab}PRIMARY INDEX CLASSIFMODELS_PKEY on CLASSIFMODELS (+MODELNAME)
${tab}PRIMARY INDEX CLUSTERMODELS_PKEY on CLUSTERMODELS (+MODELNAME)
${tab}PRIMARY INDEX REGRESSIONMODELS_PKEY on REGRESSIONMODELS (+MODELNAME)
${tab}PRIMARY INDEX RULEMODELS_PKEY on RULEMODELS (+MODELNAME)
${tab}PRIMARY INDEX VERSION_PKEY on VERSION (+V_KEY)" ] || { show detailed; fail "the listing does not show the sample tables' keys"; }
! grep -q "The following tables contain" "$work/detailed.out" || { show detailed; fail "the report lists the tables after the listing"; }
set +e
printf 'Y\n' | "$work/bin/qrxDisableDB" "$dsn" >"$work/drop.out" 2>"$work/drop.err"
rc=$?
set -e
[ "$rc" -eq 0 ] || { show drop; fail "qrxDisableDB of the sample tables ended with $rc"; }
grep -qx "QRXMX.CLASSIFMODELS" "$work/drop.out" || { show drop; fail "the prompt does not name the table with rows"; }
[ "$(q "SELECT count(*) FROM pg_namespace WHERE nspname = 'qrxmx'")" = 0 ] || fail "schema QRXMX is still there after the tables"

# A size out of range is a usage error; a data source that is not there an
# error with the driver's text (status -2, exit code 254).
run usage "$work/bin/qrxenabledb" "$dsn" ClasModelSize 2048M
[ "$rc" -eq 99 ] && grep -q '^Usage: qrxenabledb <dbname> \[fenced|unfenced\]' "$work/usage.err" ||
  { show usage; fail "2048M is not a usage error"; }
# A database without the catalog views: the file to run is named.
"$psql" -X -q -d postgres -c "CREATE DATABASE \"${db}_bare\"" >/dev/null
trap 'rm -rf "$work"; "$psql" -X -q -d postgres -c "DROP DATABASE IF EXISTS \"$db\"" -c "DROP DATABASE IF EXISTS \"${db}_bare\"" >/dev/null 2>&1 || true' EXIT
printf '[bare]\nDriver = QRXPostgreSQL\nServername = %s\nPort = %s\nDatabase = %s\nUsername = %s\nProtocol = 7.4-2\n' \
  "$PGHOST" "$PGPORT" "${db}_bare" "$PGUSER" >>"$work/odbc.ini"
for tool in qrxenabledb qrxCheckDB; do
  run bare "$work/bin/$tool" bare notables nodbcfg
  [ "$tool" = qrxenabledb ] || run bare "$work/bin/$tool" bare
  [ "$rc" -eq 254 ] && grep -qx "E 8983: The database \"bare\" has no catalog views of the database tools: run the file $work/bin/qrxsysviews.sql in it once." "$work/bare.err" ||
    { show bare; fail "$tool does not name the catalog file to run"; }
done
run nodsn "$work/bin/qrxCheckDB" qrx_no_such_source
[ "$rc" -eq 254 ] && grep -q '2303' "$work/nodsn.err" || { show nodsn; fail "a missing data source is not an error"; }

# A wrong password: every tool shows the server's answer to that login,
# once, in the one format of a failed connection; the right one connects.
role="qrxpw_$$"
trap 'rm -rf "$work"; "$psql" -X -q -d postgres -c "DROP DATABASE IF EXISTS \"$db\"" -c "DROP ROLE IF EXISTS $role" >/dev/null 2>&1 || true' EXIT
"$psql" -X -q -d postgres -c "CREATE ROLE $role LOGIN PASSWORD 'right;pw'" >/dev/null
sed -i "1i local all $role scram-sha-256" "$QRXPG_DIR/data/pg_hba.conf"
"$psql" -X -q -d postgres -c "SELECT pg_reload_conf()" >/dev/null
# Without the right to read the catalog views: the right is named.
run noright "$work/bin/qrxCheckDB" "$dsn" user "$role" using 'right;pw'
[ "$rc" -eq 254 ] && grep -q "^E 2303: .*42501: .*permission denied for schema sysviews" "$work/noright.err" &&
  grep -q "^E 8984: .*\"$dsn\".*GRANT USAGE ON SCHEMA sysviews TO <login>; GRANT SELECT ON ALL TABLES IN SCHEMA sysviews TO <login>" "$work/noright.err" ||
  { show noright; fail "a login without rights on the catalog is not told which to get"; }
q "GRANT USAGE ON SCHEMA sysviews TO $role; GRANT SELECT ON ALL TABLES IN SCHEMA sysviews TO $role" >/dev/null
for tool in qrxenabledb qrxDisableDB qrxCheckDB; do
  run "$tool" "$work/bin/$tool" "$dsn" user "$role" using wrong
  [ "$rc" -eq 254 ] && [ "$(grep -c . "$work/$tool.err")" = "$([ "$tool" = qrxCheckDB ] && echo 1 || echo 2)" ] &&
    grep -q "^E 2303: The database reported SQLSTATE 08001: .*password authentication failed for user \"$role\"" "$work/$tool.err" ||
    { show "$tool"; fail "$tool does not show the failed login"; }
  sed -n 's/^E 2303: //p' "$work/$tool.err" >"$work/$tool.login"
done
cmp -s "$work/qrxenabledb.login" "$work/qrxCheckDB.login" && cmp -s "$work/qrxDisableDB.login" "$work/qrxCheckDB.login" ||
  fail "the tools show a failed connection differently"
# A user name that a connection text could only carry in braces reaches the
# server once, as it is: the failed login is not tried again.
odd="ev'il;\"x}"
before=$(wc -l <"$QRXPG_DIR/server.log")
run oddlogin "$work/bin/qrxCheckDB" "$dsn" user "$odd" using wrong
[ "$rc" -eq 254 ] || { show oddlogin; fail "a login of an unknown user does not fail"; }
tail -n +"$((before + 1))" "$QRXPG_DIR/server.log" >"$work/oddlogin.log"
[ "$(grep -c -F "FATAL:" "$work/oddlogin.log")" = 1 ] && grep -q -F "\"$odd\"" "$work/oddlogin.log" &&
  ! grep -q -F "{ev'il" "$work/oddlogin.log" ||
  { cat "$work/oddlogin.log" >&2; fail "the failed login of $odd is tried again or changed on the way"; }
run rightpw "$work/bin/qrxCheckDB" "$dsn" user "$role" using 'right;pw'
[ "$rc" -eq 0 ] && grep -qx "Database \"$dsn\" is not enabled for either VL Scoring or VL Modeling." "$work/rightpw.out" ||
  { show rightpw; fail "the right password given with a semicolon does not connect"; }
# A login without rights on schema QRXMX cannot read the version: the check
# says which rights it lacks instead of asking for a migration; with them
# it reports the version enabled.
run reenable "$work/bin/qrxenabledb" "$dsn" fenced notables dbcfg
[ "$rc" -eq 0 ] || { show reenable; fail "qrxenabledb ended with $rc"; }
run noschema "$work/bin/qrxCheckDB" "$dsn" user "$role" using 'right;pw'
[ "$rc" -eq 254 ] && grep -q "^E 8986: The login may not read the version table QRXMX.VERSION of the database \"$dsn\".*GRANT USAGE ON SCHEMA qrxmx TO <login>; GRANT SELECT ON qrxmx.version TO <login>" "$work/noschema.err" &&
  grep -q "^E 2303: .*42501: .*permission denied for schema qrxmx" "$work/noschema.err" ||
  { show noschema; fail "a login without rights on schema QRXMX is not told which it lacks"; }
! grep -q "migrate" "$work/noschema.out" "$work/noschema.err" || { show noschema; fail "the check asks for a migration"; }
q "GRANT USAGE ON SCHEMA qrxmx TO $role; GRANT SELECT ON qrxmx.version TO $role" >/dev/null
run schema "$work/bin/qrxCheckDB" "$dsn" user "$role" using 'right;pw'
[ "$rc" -eq 0 ] && grep -q "^Database \"$dsn\" is enabled for VL Modeling and VL Scoring" "$work/schema.out" &&
  ! grep -q "migrate" "$work/schema.out" || { show schema; fail "a login with the rights does not see the version enabled"; }
echo "dbtool_end_to_end: enabled, scored, checked, enabled again, disabled"
