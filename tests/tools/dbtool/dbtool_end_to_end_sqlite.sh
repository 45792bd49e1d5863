#!/usr/bin/env bash
# The database tools end to end on a throw-away SQLite file through the
# SQLite ODBC driver, with the administrative layer that reads the file's
# pragmas: qrxenabledb records the types, the version table and the
# scoring and modeling functions in the file and raises its page cache; a
# connection that loads the extension scores a row as qrxsql does;
# qrxCheckDB reports both components and lists what the scripts recorded,
# which names exactly the functions such a connection has; a second enable
# prints no tolerated condition; qrxDisableDB removes everything (asking
# before it drops a sample table that holds a model) and qrxCheckDB then
# prints message 8959.
#   dbtool_end_to_end_sqlite.sh SQLITE_ODBC_DRIVER TOOLS_DIR EXTENSION QUERY QRXSQL SAMPLES
set -euo pipefail
driver=$1 tools=$2 extension=$3 query=$4 qrxsql=$5 samples=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { printf 'dbtool_end_to_end_sqlite: %s\n' "$*" >&2; exit 1; }
dsn=qrxdbsqlite
db=$work/mining.db

# The catalog, once per file.
"$qrxsql" "$db" "$tools/qrxsysviews.sql" >/dev/null
printf '[QRXSQLite]\nDriver = %s\n' "$driver" >"$work/odbcinst.ini"
printf '[%s]\nDriver = QRXSQLite\nDatabase = %s\nLoadExt = %s\n' "$dsn" "$db" "$extension" >"$work/odbc.ini"
# Data sources whose connections lack the functions: no LoadExt, or one
# naming a file that does not exist; each for the enabled file and a fresh one.
for file in "$db" "$work/fresh.db"; do
  suffix=; [ "$file" = "$db" ] || suffix=fresh
  printf '[noext%s]\nDriver = QRXSQLite\nDatabase = %s\n' "$suffix" "$file" >>"$work/odbc.ini"
  printf '[badext%s]\nDriver = QRXSQLite\nDatabase = %s\nLoadExt = %s\n' "$suffix" "$file" "$work/none/libqrxsqlite.so" >>"$work/odbc.ini"
done
"$qrxsql" "$work/fresh.db" "$tools/qrxsysviews.sql" >/dev/null
printf '[bare]\nDriver = QRXSQLite\nDatabase = %s\nLoadExt = %s\n' "$work/bare.db" "$extension" >>"$work/odbc.ini"
export ODBCSYSINI=$work ODBCINI=$work/odbc.ini

. "$(dirname "$0")/dbtool_end_to_end_lib.sh"
q() { "$query" "$dsn" "$@"; }

# Enable. The file's suggested cache is SQLite's default of 2000 KiB, 500
# pages of 4 KB: APPLHEAPSZ is raised to 1000, that is 1000 pages of the
# file's 4096 bytes. Its journal and heaps have no limit.
run enable "$tools/qrxenabledb" "$dsn" fenced notables dbcfg
[ "$rc" -eq 0 ] || { show enable; fail "qrxenabledb ended with $rc"; }
last=$(grep -v '^$' "$work/enable.out" | tail -n 1)
[ "$last" = "Database \"$dsn\" successfully enabled for VL Modeling and VL Scoring in \"fenced\" mode." ] ||
  { show enable; fail "unexpected final line: $last"; }
[ "$(grep -c "^I 8976: " "$work/enable.out")" = 1 ] && grep -q "^I 8976: .*APPLHEAPSZ.*500.*1000" "$work/enable.out" ||
  { show enable; fail "APPLHEAPSZ was not raised from 500 to 1000 alone"; }
[ ! -s "$work/enable.err" ] || { show enable; fail "qrxenabledb wrote on standard error"; }
[ "$(q "PRAGMA default_cache_size")" = 1000 ] || fail "the file's cache was not raised"
[ "$(q "SELECT V_KEY || '=' || V_VALUE FROM QRXMX_VERSION ORDER BY 1")" = "$(printf 'VL Modeling=8.1.0.1\nVL Scoring=8.1.0.1')" ] ||
  fail "the version table does not hold 8.1.0.1 for both components"

# A row scored through the connection, as qrxsql scores it.
score="SELECT DM_getPredClass(DM_applyClasModel(DM_impClasFile('risk_tree.pmml'), DM_applData(DM_applData('age', 35), 'income', 42000.0)))"
got=$(QRX_MX_FILE_DIR="$samples/" q "$score")
expected=$(echo "$score;" | QRX_MX_FILE_DIR="$samples/" "$qrxsql" -list :memory: | tr -d '\r')
[ -n "$got" ] && [ "$got" = "$expected" ] || fail "the row scored '$got', qrxsql gives '$expected'"

# Without the functions on the connection, enable and check fail and name
# them; the fresh file is left as it was.
for source in noext badext; do
  run "$source" "$tools/qrxenabledb" "${source}fresh" fenced notables
  [ "$rc" -ne 0 ] && grep -q "^E 8981: .*\"${source}fresh\".*DM_APPLYCLASMODEL, .*DM_GETPREDCLASS, " "$work/$source.err" &&
    grep -q "^E 8963: " "$work/$source.err" && ! grep -q "successfully" "$work/$source.out" ||
    { show "$source"; fail "qrxenabledb through $source did not fail naming the missing functions"; }
  [ "$("$query" "${source}fresh" "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'QRXMX\\_%' ESCAPE '\\'") $("$query" "${source}fresh" "SELECT count(*) FROM sysviews_functions")" = "0 0" ] ||
    fail "the failed enable through $source left objects in the file"
  run "$source" "$tools/qrxCheckDB" "$source"
  [ "$rc" -ne 0 ] && grep -q "^E 8981: .*\"$source\".*DM_GETPREDCLASS, " "$work/$source.err" && ! grep -q "is enabled" "$work/$source.out" ||
    { show "$source"; fail "qrxCheckDB through $source did not fail naming the missing functions"; }
done

# A file without the catalog: the file to run is named.
run bare "$tools/qrxCheckDB" bare
[ "$rc" -eq 254 ] && grep -qx "E 8983: The database \"bare\" has no catalog views of the database tools: run the file $tools/qrxsysviews.sql in it once." "$work/bare.err" ||
  { show bare; fail "qrxCheckDB does not name the catalog file to run"; }

# Check, with the listing: the types with the default sizes (10 MB
# models, 500 KB application data, 2 KB results, 150, 200, 300 and 500 KB
# documents), the version table and its key, and the functions.
run check "$tools/qrxCheckDB" "$dsn"
[ "$rc" -eq 0 ] && [ "$(grep -v '^$' "$work/check.out")" = "Database \"$dsn\" is enabled for VL Modeling and VL Scoring in \"fenced\" mode." ] ||
  { show check; fail "qrxCheckDB does not report both components in the installed version"; }
run detail "$tools/qrxCheckDB" "$dsn" show detail
[ "$rc" -eq 0 ] || { show detail; fail "qrxCheckDB show detail ended with $rc"; }
head -n 1 "$work/detail.out" | grep -q "^I 8975: .*$dsn" || { show detail; fail "the listing does not start with message 8975"; }
expected="${tab}QRXMX.DM_CLASMODEL, BLOB(10485760)
${tab}QRXMX.DM_CLUSTERINGMODEL, BLOB(10485760)
${tab}QRXMX.DM_REGRESSIONMODEL, BLOB(10485760)
${tab}QRXMX.DM_RULEMODEL, BLOB(10485760)
${tab}QRXMX.DM_APPLICATIONDATA, CLOB(512000)
${tab}QRXMX.DM_CLASRESULT, VARCHAR(2048)
${tab}QRXMX.DM_CLUSRESULT, VARCHAR(2048)
${tab}QRXMX.DM_REGRESULT, VARCHAR(2048)"
[ "$(section "$work/detail.out" "DISTINCT TYPES:")" = "$expected" ] || { show detail; fail "unexpected distinct types"; }
expected="${tab}QRXMX.DM_CLASBLDTASK, CLOB(512000)
${tab}QRXMX.DM_CLASSETTINGS, CLOB(307200)
${tab}QRXMX.DM_CLASTESTTASK, CLOB(512000)
${tab}QRXMX.DM_CLUSBLDTASK, CLOB(512000)
${tab}QRXMX.DM_CLUSSETTINGS, CLOB(307200)
${tab}QRXMX.DM_LOGICALDATASPEC, CLOB(204800)
${tab}QRXMX.DM_MININGDATA, CLOB(153600)
${tab}QRXMX.DM_RULEBLDTASK, CLOB(512000)
${tab}QRXMX.DM_RULESETTINGS, CLOB(307200)"
[ "$(section "$work/detail.out" "STRUCTURED TYPES:")" = "$expected" ] || { show detail; fail "unexpected structured types"; }
[ "$(section "$work/detail.out" "TABLES:")" = "${tab}QRXMX.VERSION ( V_KEY VARCHAR(64), V_VALUE VARCHAR(64) ) " ] ||
  { show detail; fail "unexpected tables"; }
[ "$(section "$work/detail.out" "INDICES:")" = "${tab}PRIMARY INDEX SQLITE_AUTOINDEX_QRXMX_VERSION_1 on VERSION (+V_KEY)" ] ||
  { show detail; fail "unexpected indices"; }
section "$work/detail.out" "EXTERNAL FUNCTIONS:" >"$work/functions.txt"
grep "^${tab}QRXMX\." "$work/functions.txt" | sed "s/^${tab}QRXMX\.\([^,]*\),.*/\1/" | sort -u >"$work/listed.txt"
q "SELECT DISTINCT upper(name) FROM pragma_function_list WHERE name LIKE 'dm\\_%' ESCAPE '\\'
   UNION SELECT upper(name) FROM pragma_module_list WHERE name LIKE 'dm\\_%' ESCAPE '\\'" | sort -u >"$work/connection.txt"
[ -s "$work/listed.txt" ] && cmp -s "$work/listed.txt" "$work/connection.txt" ||
  { diff "$work/listed.txt" "$work/connection.txt" >&2 || true; fail "the listed functions are not those of a connection with the extension"; }
[ "$(grep -A2 -x "${tab}QRXMX.DM_GETPREDCLASS, fenced, qrxdall!udf_getPredClass" "$work/functions.txt")" = "${tab}QRXMX.DM_GETPREDCLASS, fenced, qrxdall!udf_getPredClass
${tab}${tab}RETURNS VARCHAR(256)
${tab}${tab}PAR#1 VARCHAR(2048)" ] || { show detail; fail "DM_getPredClass is not listed as recorded"; }
! grep -q -e "^EXTERNAL METHODS:" -e "^STORED PROCEDURES:" "$work/detail.out" || { show detail; fail "methods or procedures listed"; }

# A second enable: every object exists, nothing is shown but the result.
run again "$tools/qrxenabledb" "$dsn" fenced notables dbcfg
[ "$rc" -eq 0 ] || { show again; fail "the second qrxenabledb ended with $rc"; }
[ ! -s "$work/again.err" ] || { show again; fail "the second enable printed a condition"; }
! grep -q "8976" "$work/again.out" || { show again; fail "the second enable changed the configuration"; }

# With sample tables, one holding a model: the disable asks and drops them
# on yes; then nothing of the system is left in the file.
run tables "$tools/qrxenabledb" "$dsn" fenced tables
[ "$rc" -eq 0 ] || { show tables; fail "qrxenabledb with tables ended with $rc"; }
q "INSERT INTO QRXMX_CLASSIFMODELS VALUES ('m1', x'00')" >/dev/null
set +e
printf 'Y\n' | "$tools/qrxDisableDB" "$dsn" >"$work/disable.out" 2>"$work/disable.err"
rc=$?
set -e
[ "$rc" -eq 0 ] || { show disable; fail "qrxDisableDB ended with $rc"; }
grep -qx "QRXMX.CLASSIFMODELS" "$work/disable.out" || { show disable; fail "the prompt does not name the table with rows"; }
grep -qx "Database \"$dsn\" was successfully disabled." "$work/disable.out" || { show disable; fail "no success text"; }
[ "$(q "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'QRXMX\\_%' ESCAPE '\\'")" = 0 ] &&
  [ "$(q "SELECT (SELECT count(*) FROM sysviews_datatypes) + (SELECT count(*) FROM sysviews_attributes) + (SELECT count(*) FROM sysviews_functions) + (SELECT count(*) FROM sysviews_funcparms)")" = 0 ] ||
  fail "the disable left objects of the system in the file"
run after "$tools/qrxCheckDB" "$dsn"
[ "$rc" -eq 0 ] || { show after; fail "qrxCheckDB after the disable ended with $rc"; }
[ "$(grep -v '^$' "$work/after.out")" = "Database \"$dsn\" is not enabled for either VL Scoring or VL Modeling." ] ||
  { show after; fail "qrxCheckDB does not print message 8959"; }
echo "dbtool_end_to_end_sqlite: enabled, scored, checked, enabled again, disabled"
