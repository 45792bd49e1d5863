// The exact texts of the database tools: message numbers with their
// default texts, catalog queries, statements and trace labels. Code and
// tests quote them from here.
#ifndef QRX_DBSETUP_TEXTS_H
#define QRX_DBSETUP_TEXTS_H

#include <cstdint>

namespace qrxdb {

// Holds the wording and SQL that the set-up and check tools share: numbered messages with default
// texts, script lists, SQLSTATEs and catalog queries. Arguments fill the places {0}, {1} and so on
// by position, so a change of order in a text must be matched in the calls. Several queries are
// unfinished on purpose and are completed by the code that uses them. Column order and sorting
// matter too, because the readers take columns by position and group neighbouring rows.
struct Message {
  int32_t number;
  const char* text;
};

const Message kUsageEnable = {8950,
    "Usage: qrxenabledb <dbname> [fenced|unfenced] [tables|notables] [dbcfg|nodbcfg] "
    "[ClasModelSize <n>] [RuleModelSize <n>] [ClusModelSize <n>] [RegModelSize <n>] "
    "[StructSize <n>] [ApplDataSize <n>] [ResultSize <n>]"};
const Message kUsageDisable = {8951, "Usage: qrxDisableDB <dbname> [tables]"};
const Message kUsageCheck = {8952, "Usage: qrxCheckDB <dbname>"};
const Message kEnabledBoth = {8953,
    "Database \"{0}\" successfully enabled for VL Modeling and VL Scoring in \"{1}\" mode."};
const Message kEnabledModeling = {8954,
    "Database \"{0}\" successfully enabled for VL Modeling in \"{1}\" mode."};
const Message kEnabledScoring = {8955,
    "Database \"{0}\" successfully enabled for VL Scoring in \"{1}\" mode."};
const Message kCheckWarnings = {8956, "Check the preceding warning messages."};
// checkTypeSizes passes the type name, the size found and the size requested, in that order.
const Message kSizeDiffers = {8957,
    "Warning: Type \"{0}\" already exists with a different size ({1} bytes) than requested "
    "({2} bytes). To specify a new size first disable the database."};
// Takes the function's full name and its specific name, which tells overloads of one name apart.
const Message kDependingObjects = {8958, ""};
const Message kNotEnabled = {8959,
    "Database \"{0}\" is not enabled for either VL Scoring or VL Modeling."};
const Message kDisabled = {8960, "Database \"{0}\" was successfully disabled."};
// loadScripts passes the full path of the script it could not open.
const Message kFileMissing = {8961, ""};
const Message kDisableFailed = {8962, ""};
const Message kEnableFailed = {8963, ""};
const Message kIsEnabledBoth = {8964,
    "Database \"{0}\" is enabled for VL Modeling and VL Scoring in \"{1}\" mode."};
const Message kIsEnabledScoring = {8965,
    "Database \"{0}\" is enabled for VL Scoring in \"{1}\" mode."};
const Message kIsEnabledModeling = {8966,
    "Database \"{0}\" is enabled for VL Modeling in \"{1}\" mode."};
const Message kMiningTables = {8967,
    "The following tables contain one or more columns with mining objects:"};
const Message kUdfMemory = {8968, ""};
// Takes the parameter name, its current value, the minimum and the database name. It is used when
// the configuration must not be changed.
const Message kDbCfgLow = {8969, ""};
// {0} receives the memory size as text; checkUdfMemory appends this advice to the kUdfMemory
// warning.
const Message kUdfMemoryAdvice = {8970,
    "On Windows platforms set the Tarnex registry parameter as follows:\n"
    "\"tarnexset TARNEXNTMEMSIZE=APLD:{0}\"."};
const Message kAskTables = {8971,
    "It is recommended to create tables for storing mining objects.\n"
    "Do you want to create the sample tables? Enter 'Y' for Yes or 'N' for No."};
const Message kYes = {8972, "Y"};
const Message kNo = {8973, "N"};
const Message kAskDropTables = {8974,
    "The database \"{0}\" contains mining objects in the sample tables\n{1}\n"
    "Do you want to delete these sample tables? Enter 'Y' for Yes or 'N' for No."};
const Message kCatalogOf = {8975, ""};
// Reports a change made without a question, so it takes the old value as well as the new one.
const Message kDbCfgChanged = {8976, ""};
const Message kAskDbCfg = {8977, ""};
// Reports a change the user agreed to. The question has already shown the old value, so only the
// name and the new value are passed.
const Message kDbCfgRaised = {8978, ""};
const Message kMigrateRecommended = {8979, "recommend migrate to current version {0}"};
const Message kMigrateRequired = {8980, "must migrate to current version {0}"};
const Message kCatalogMissing = {8983,
    "The database \"{0}\" has no catalog views of the database tools: run the file {1} in it "
    "once."};
const Message kCatalogNoRight = {8984,
    "The login may not read the catalog views of the database \"{0}\": the owner of schema "
    "SYSVIEWS grants it USAGE on the schema and SELECT on its views (GRANT USAGE ON SCHEMA "
    "sysviews TO <login>; GRANT SELECT ON ALL TABLES IN SCHEMA sysviews TO <login>)."};
const Message kVersionNoRight = {8986,
    "The login may not read the version table QRXMX.VERSION of the database \"{0}\", so the "
    "tools cannot tell which version is enabled: the owner of schema QRXMX grants it USAGE on the "
    "schema and SELECT on the table (GRANT USAGE ON SCHEMA qrxmx TO <login>; GRANT SELECT ON "
    "qrxmx.version TO <login>)."};
const Message kNoMoreInput = {8982, "No more input: the answer is \"{0}\"."};
const Message kDisabledExceptRoutines = {8985,
    "Database \"{0}\" was not disabled completely: the routines {1} stay in schema QRXMX, since "
    "other objects depend on them. Drop those objects, then run qrxDisableDB again."};
const Message kFunctionsMissing = {8981,
    "The connection to the database \"{0}\" does not have the functions recorded in it: {1}. "
    "Its data source must load the extension libqrxsqlite.so (the key LoadExt in odbc.ini "
    "names the file's full path)."};
const int32_t kOutOfMemory = 8920;
// The message number under which adminFailure raises a database condition, with the SQLSTATE and
// the text as arguments.
const int32_t kSqlError = 2303;

// Written into the scripts through the macro QRX_ENABLE_VERSION.
const char* const kEnableVersion = "8.1.0.1";
const char* const kDefaultVersion = "8.1";
const char* const kScoringKey = "VL Scoring";
const char* const kModelingKey = "VL Modeling";

// Set-up script lists, each closed by "EOL".
const char* const kEnd = "EOL";
// runEnableScripts puts this list first whenever scoring or modeling is installed. The files of a
// list are read in the order given here, and their statements are executed in that order.
const char* const kSharedObjects[] = {"qrxxmshr.tarnex.pre", "qrxxlogs.tarnex.pre",
                                      "qrxxmshd.tarnex.pre", kEnd};
const char* const kScoringObjects[] = {"qrxxmsco.tarnex.pre", "qrxxmscd.tarnex.pre", kEnd};
// The last file, qrxxcstp, is also kEnvironmentScript, whose statements loadScripts filters.
const char* const kModelingObjects[] = {
    "qrxxdat.tarnex.pre",  "qrxxsclu.tarnex.pre", "qrxxscla.tarnex.pre", "qrxxsrul.tarnex.pre",
    "qrxxtclu.tarnex.pre", "qrxxtcla.tarnex.pre", "qrxxtrul.tarnex.pre", "qrxxttst.tarnex.pre",
    "qrxxrcla.tarnex.pre", "qrxxmmod.tarnex.pre", "qrxxlogm.tarnex.pre", "qrxxcstp.tarnex.pre",
    kEnd};
const char* const kSharedTables[] = {"qrxxtbsh.tarnex.pre", kEnd};
const char* const kScoringTables[] = {"qrxxtbsc.tarnex.pre", kEnd};
const char* const kModelingTables[] = {"qrxxtbmo.tarnex.pre", kEnd};
// This list and the next are alternatives: ivFenced decides which of them runEnableScripts takes.
const char* const kTableFunctionsFenced[] = {"qrxxmscf.tarnex.pre", kEnd};
const char* const kTableFunctionsUnfenced[] = {"qrxxmscu.tarnex.pre", kEnd};
const char* const kDropTableFunctions[] = {"qrxxdsfu.tarnex.pre", kEnd};
const char* const kDropSharedTables[] = {"qrxxdtsh.tarnex.pre", kEnd};
const char* const kDropScoringTables[] = {"qrxxdtsc.tarnex.pre", kEnd};
const char* const kDropModelingTables[] = {"qrxxdtmo.tarnex.pre", kEnd};
// Two files, read in this order; the scoring and shared objects are dropped after them.
const char* const kDropModelingObjects[] = {"qrxxdstp.tarnex.pre", "qrxxdrmo.tarnex.pre", kEnd};
const char* const kDropScoringObjects[] = {"qrxxdrsc.tarnex.pre", kEnd};
const char* const kDropSharedObjects[] = {"qrxxdrsh.tarnex.pre", kEnd};
// The same name as the first entry of kScoringObjects, as kModelingMarker is of kModelingObjects.
// If a script is renamed, both places must change.
const char* const kScoringMarker = "qrxxmsco.tarnex.pre";
const char* const kModelingMarker = "qrxxdat.tarnex.pre";
// loadScripts compares the file name with this text and leaves out the statements of that file
// that mention DM_getenv or DM_setenv. If the name differed from the one in kModelingObjects,
// those statements would be executed.
const char* const kEnvironmentScript = "qrxxcstp.tarnex.pre";

// A statement refused for want of a privilege.
const char* const kNoPrivilege = "42501";

// Tolerated SQLSTATEs, in the order they are compared.
const char* const kTolerated[] = {"42710", "02000", "42S01", "42S11", "42704",
                                  "42S02", "42883", "42628", "42723"};

// PostgreSQL's answer to dropping an object that others still depend on
// (a type used by a column of a sample table kept): with tolerance the
// object stays, with a warning.
const char* const kDependentObjects = "2BP01";

// Catalog probes.
const char* const kProbeScoring =
    "select count(*) from sysviews.datatypes where typeschema='QRXMX' and "
    "typename='DM_CLUSRESULT'";
// Counts one type that stands for the modeling objects; it is not among the types in
// kDropResultTypes.
const char* const kProbeModeling =
    "select count(*) from sysviews.datatypes where typeschema='QRXMX' and "
    "typename='DM_RULEBLDTASK'";
// The mode is read from a single function: a count above 0 means that it was created fenced.
const char* const kProbeFenced =
    "select count(*) from sysviews.functions where funcschema='QRXMX' and "
    "funcname='DM_GETCLUSMDLNAME' AND fenced='Y'";
// Tells the locator variant by a parameter, not by the function: it counts parameters of
// DM_APPLDATA with this type that are passed as locators. The next probe does the same with the
// CLOB parameter of DM_IMPAPPLDATA.
const char* const kProbeFencedWithLocator =
    "select count(*) from sysviews.funcparms where funcschema='QRXMX' and "
    "funcname='DM_APPLDATA' AND typename='DM_APPLICATIONDATA' AND as_locator='Y'";
const char* const kProbeUnfencedWithLocator =
    "select count(*) from sysviews.funcparms where funcschema='QRXMX' and "
    "funcname='DM_IMPAPPLDATA' AND typename='CLOB' AND as_locator='Y'";
// Finds tables in any schema that have a column of a QRXMX type. A table with several such columns
// would give several rows, hence the distinct.
const char* const kMiningTablesQuery =
    "select distinct rtrim(tabschema)||'.'|| rtrim(tabname) from sysviews.columns where "
    "typeschema='QRXMX' order by 1";
// Ends inside an open quote: the key and a closing quote must be added before it is executed.
const char* const kVersionQuery = "SELECT V_VALUE FROM QRXMX.VERSION WHERE V_KEY='";

// The recorded functions that the connection does not have (an SQLite
// file: the extension its data source loads makes them).
const char* const kMissingFunctionsQuery =
    "select distinct upper(f.funcname) from sysviews.functions f where f.funcschema='QRXMX' and "
    "lower(f.funcname) not in (select lower(name) from pragma_function_list union "
    "select lower(name) from pragma_module_list) order by 1";

// Type sizes.
const char* const kTypeCountQuery =
    "select count(*) from sysviews.datatypes where typeschema='QRXMX' and typename='";
const char* const kDistinctLengthQuery =
    "select length from sysviews.datatypes where typeschema='QRXMX' and typename='";
const char* const kAttributeLengthQuery =
    "select length from sysviews.attributes where typeschema='QRXMX' and typename='";
// checkTypeSizes compares the size of DM_CLASRESULT alone but drops all three types, in this
// order, and stops at the first drop that fails.
const char* const kDropResultTypes[] = {"DROP TYPE QRXMX.DM_CLASRESULT",
                                        "DROP TYPE QRXMX.DM_CLUSRESULT",
                                        "DROP TYPE QRXMX.DM_REGRESULT"};
// RESTRICT makes the database refuse the drop while the schema still holds anything; dropSchema
// turns that refusal into a warning.
const char* const kDropSchema = "DROP SCHEMA QRXMX RESTRICT";

// Routines.
const char* const kDependingQuery =
    "select 'QRXMX.'|| funcname as fullfuncname,  specificname from sysviews.functions f where "
    "f.funcschema='QRXMX' AND f.origin <> 'S' and (specificname in (select bname from "
    "sysviews.viewdep where bschema='QRXMX') or specificname in (select bname from "
    "sysviews.trigdep where bschema='QRXMX') or specificname in (select bname from "
    "sysviews.indexdep where bschema='QRXMX') or specificname in (select bname from "
    "sysviews.constdep where bschema='QRXMX'))";
// Returns the subject type along with the method, as dropRoutines needs it for the ALTER TYPE.
// Routines found in one of the dependency views are left out, including those other routines use;
// they turn up in a later pass once their users are gone.
const char* const kMethodsQuery =
    "select specificname, subject_typename from sysviews.functions f where "
    "f.funcschema='QRXMX' AND f.origin <> 'S' AND f.METHOD='Y' and f.implemented in "
    "('H','M','Y') and specificname not in (select bname from sysviews.viewdep where "
    "bschema='QRXMX')and specificname not in (select bname from sysviews.trigdep where "
    "bschema='QRXMX')and specificname not in (select bname from sysviews.indexdep where "
    "bschema='QRXMX')and specificname not in (select bname from sysviews.funcdep where "
    "bschema='QRXMX')and specificname not in (select bname from sysviews.constdep where "
    "bschema='QRXMX')";
// The same filter for plain functions. The schema is put in front of the specific name, and
// qrxDbCatalogName splits the two again at the dot to quote them separately.
const char* const kFunctionsQuery =
    "select 'QRXMX.'|| specificname as fullspecificname from sysviews.functions f where "
    "f.funcschema='QRXMX' AND f.origin <> 'S' AND f.METHOD='N'and specificname not in "
    "(select bname from sysviews.viewdep where bschema='QRXMX')and specificname not in "
    "(select bname from sysviews.trigdep where bschema='QRXMX')and specificname not in "
    "(select bname from sysviews.indexdep where bschema='QRXMX')and specificname not in "
    "(select bname from sysviews.funcdep where bschema='QRXMX')and specificname not in "
    "(select bname from sysviews.constdep where bschema='QRXMX')";
// The routines of schema QRXMX that a disable left, each with the kinds of
// the objects that depend on it (empty where the catalog names none).
const char* const kLeftRoutinesQuery =
    "select 'QRXMX.' || rtrim(f.funcname), coalesce(d.kind, '') from sysviews.functions f left "
    "join (select bname, 'a view' as kind from sysviews.viewdep where bschema='QRXMX' union "
    "select bname, 'a trigger' from sysviews.trigdep where bschema='QRXMX' union select bname, "
    "'an index' from sysviews.indexdep where bschema='QRXMX' union select bname, 'a routine' "
    "from sysviews.funcdep where bschema='QRXMX' union select bname, 'a constraint' from "
    "sysviews.constdep where bschema='QRXMX') d on d.bname = f.specificname where "
    "f.funcschema='QRXMX' order by 1, 2";
// Starts with a blank because it is appended directly to the kind, as in "a view depends on it".
const char* const kDependsOnIt = " depends on it";

// Has no dependency filter, so a procedure that something still uses is listed too, and its drop
// may fail.
const char* const kProceduresQuery =
    "select 'QRXMX.'|| specificname as fullspecificname from sysviews.procedures p where "
    "p.procschema='QRXMX' ";

// The catalog listing of the check tool.
const char* const kCatalogDistinctTypes =
    "select RTRIM(typeschema) || '.' || RTRIM(TYPENAME) || ', ' || "
    "rtrim(RTRIM(SOURCENAME)||'(' || rtrim(char(LENGTH)) || ')') from sysviews.datatypes where "
    "typeschema='QRXMX' and metatype<>'R' order by SOURCENAME,typename";
// The join gives one line per attribute, so a type with two attributes appears twice.
const char* const kCatalogStructuredTypes =
    "select RTRIM(d.typeschema) || '.' || RTRIM(d.TYPENAME) || ', ' || "
    "rtrim(RTRIM(a.attr_typename)||'(' || rtrim(char(a.LENGTH)) || ')') from sysviews.datatypes "
    "d, sysviews.attributes a where d.typeschema='QRXMX' and d.metatype='R' and "
    "d.typename=a.typename and d.typeschema=a.typeschema ORDER BY d.typename";
// Two columns, the table and one of its columns. Sorting by table and column number keeps a
// table's rows together and in their defined order. A length of 0 means the type is shown without
// one: "C INTEGER", but "C VARCHAR(20)".
const char* const kCatalogTables =
    "select rtrim(tabschema) || '.' || rtrim(tabname), CASE WHEN length=0 THEN rtrim(colname) "
    "|| ' ' || rtrim(typename) ELSE rtrim(colname) || ' ' || rtrim(typename) || "
    "'('||rtrim(CHAR(length))|| ')' END from sysviews.columns where tabschema='QRXMX' order by "
    "tabname,colno";
// Uses no char() conversion, so it has no portable twin below.
const char* const kCatalogIndexes =
    "select CASE WHEN uniquerule ='P' THEN 'PRIMARY INDEX ' || rtrim(indname) || ' on ' || "
    "rtrim(tabname) || ' (' || rtrim(colnames) || ')' ELSE 'INDEX ' || rtrim(indname) || ' on ' "
    "|| rtrim(tabname) || ' (' || rtrim(colnames) || ')' END from sysviews.indexes where "
    "tabschema='QRXMX' order by tabname";
// Ends in "AND " while the tail begins with " AND": a condition has to be put between the two, or
// the statement is not valid SQL. Ordinal 0 is the return value and is shown as RETURNS; a
// parameter is shown as PAR# with its number.
const char* const kCatalogFunctionsHead =
    "select rtrim(f.funcschema)||'.'||rtrim(f.funcname) || ', ' || CASE f.fenced WHEN 'N' THEN "
    "'unfenced' ELSE 'fenced' END  || ', ' || f.implementation,CASE p.ordinal WHEN 0 THEN "
    "'RETURNS ' ELSE 'PAR#'||CHAR(p.ordinal) || ' ' END || rtrim(p.typename) || CASE p.length "
    "WHEN 0 THEN '' ELSE '('||rtrim(char(p.length))||')' END || CASE p.as_locator WHEN 'Y' THEN "
    "'AS LOCATOR'  ELSE '' END from sysviews.functions f, sysviews.funcparms p where "
    "f.specificname=p.specificname  and f.funcschema='QRXMX' and origin<>'S' AND ";
// Sorting by specific name keeps the rows of overloaded functions apart, and sorting by ordinal
// puts the RETURNS row ahead of the parameters.
const char* const kCatalogFunctionsTail =
    " AND f.origin='E' order by f.method,f.origin,f.funcname,f.specificname,p.ordinal";
// One row per parameter, with no RETURNS case. The join drops a procedure that has no parameters,
// so it does not appear in the listing.
const char* const kCatalogProcedures =
    "select  rtrim(f.procschema)||'.'||rtrim(f.procname) || ', ' || CASE f.fenced WHEN 'N' THEN "
    "'unfenced' ELSE 'fenced' END  || ', ' || f.implementation ,'PAR#'||CHAR(p.ordinal) || ' ' || "
    "rtrim(p.typename) ||   CASE p.length WHEN 0 THEN '' ELSE '('||rtrim(char(p.length))||')' "
    "END  from sysviews.procedures f, sysviews.procparms p where f.specificname=p.specificname "
    "and f.procschema='QRXMX' order by f.procname,f.specificname,p.ordinal";

// The same listing over the catalog views of PostgreSQL and SQLite, which
// answer the same columns: a number becomes text by a cast (char() is not
// theirs), and their external functions are those of language C (their
// views give every function origin 'S', which the drop steps leave alone).
const char* const kCatalogDistinctTypesPortable =
    "select RTRIM(typeschema) || '.' || RTRIM(TYPENAME) || ', ' || "
    "rtrim(RTRIM(SOURCENAME)||'(' || rtrim(cast(LENGTH as varchar)) || ')') from "
    "sysviews.datatypes where typeschema='QRXMX' and metatype<>'R' order by SOURCENAME,typename";
const char* const kCatalogStructuredTypesPortable =
    "select RTRIM(d.typeschema) || '.' || RTRIM(d.TYPENAME) || ', ' || "
    "rtrim(RTRIM(a.attr_typename)||'(' || rtrim(cast(a.LENGTH as varchar)) || ')') from "
    "sysviews.datatypes d, sysviews.attributes a where d.typeschema='QRXMX' and d.metatype='R' and "
    "d.typename=a.typename and d.typeschema=a.typeschema ORDER BY d.typename";
const char* const kCatalogTablesPortable =
    "select rtrim(tabschema) || '.' || rtrim(tabname), CASE WHEN length=0 THEN rtrim(colname) "
    "|| ' ' || rtrim(typename) ELSE rtrim(colname) || ' ' || rtrim(typename) || "
    "'('||rtrim(cast(length as varchar))|| ')' END from sysviews.columns where tabschema='QRXMX' "
    "order by tabname,colno";
// Must keep the same two columns as kCatalogFunctionsHead. It already selects language C, and a
// further condition must follow its closing "AND ".
const char* const kCatalogFunctionsHeadPortable =
    "select rtrim(f.funcschema)||'.'||rtrim(f.funcname) || ', ' || CASE f.fenced WHEN 'N' THEN "
    "'unfenced' ELSE 'fenced' END  || ', ' || f.implementation,CASE p.ordinal WHEN 0 THEN "
    "'RETURNS ' ELSE 'PAR#'||cast(p.ordinal as varchar) || ' ' END || rtrim(p.typename) || CASE "
    "p.length WHEN 0 THEN '' ELSE '('||rtrim(cast(p.length as varchar))||')' END || CASE "
    "p.as_locator WHEN 'Y' THEN 'AS LOCATOR'  ELSE '' END from sysviews.functions f, "
    "sysviews.funcparms p where f.specificname=p.specificname  and f.funcschema='QRXMX' and "
    "f.language='C' AND ";
// Begins with the sorting and has no origin test, since these catalog views give every function
// origin 'S' and a test for 'E' would leave the list empty. Pair it with the portable head, not
// with the other one.
const char* const kCatalogFunctionsTailPortable =
    " order by f.method,f.funcname,f.specificname,p.ordinal";
// Differs from kCatalogProcedures only in the casts; a change to the columns or the sorting
// belongs in both.
const char* const kCatalogProceduresPortable =
    "select  rtrim(f.procschema)||'.'||rtrim(f.procname) || ', ' || CASE f.fenced WHEN 'N' THEN "
    "'unfenced' ELSE 'fenced' END  || ', ' || f.implementation ,'PAR#'||cast(p.ordinal as varchar) "
    "|| ' ' || rtrim(p.typename) ||   CASE p.length WHEN 0 THEN '' ELSE "
    "'('||rtrim(cast(p.length as varchar))||')' END  from sysviews.procedures f, "
    "sysviews.procparms p where f.specificname=p.specificname and f.procschema='QRXMX' order by "
    "f.procname,f.specificname,p.ordinal";

}  // namespace qrxdb

#endif
