// The set-up script loader, the macros, the probes and the check report of
// the database tools, on the scripted call-level interface.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QRXAdmFake.h"
#include "QRXCliFake.h"
#include "QRXDBSetup.h"
#include "QRXDBSetupTexts.h"
#include "test_dbtool_support.h"

namespace {

// Takes the length from the object instead of looking for a terminator, so the comparisons below
// are made on the full text.
std::string dbsStr(const QRXString& s) { return std::string(s.c_str(), s.length()); }

// Most tests here follow one pattern: queue answers and failures in cli, write scripts into dir,
// run one step of the tool, then compare the statements that executed() returns and the text in
// out and err. An answer is bound to the exact text of its query, so a changed query in the tool
// needs the same change here.
class DbToolScripts : public DbToolFakeFixture {
 protected:
  // The base set-up has to run first, because the lines after it already use tool and dir.
  void SetUp() override {
    DbToolFakeFixture::SetUp();
    // The loader puts the script name directly behind this directory: missingScriptFailsWith8961
    // expects exactly dir + "missing.tarnex.pre" as the path in the message.
    tool->ivBinDir = QRXString(dir.c_str());
    tool->ivDbName = "mydb";
  }
  void write(const std::string& name, const std::string& text) { writeScript(name, text); }
  // The default of expected is success, so a caller that ignores the returned list still checks
  // the return code of the loader. The statements are handed back in the order in which they were
  // loaded.
  std::vector<std::string> load(std::initializer_list<const char*> files, short expected = 0) {
    std::vector<const char*> list(files);
    // loadScripts gets no count; the list has to end with the kEnd entry.
    list.push_back(qrxdb::kEnd);
    std::vector<QRXString> statements;
    EXPECT_EQ(tool->loadScripts(list.data(), statements), expected);
    std::vector<std::string> s;
    for (const QRXString& q : statements) s.push_back(dbsStr(q));
    return s;
  }
  // What the probes of a database answer; every type missing unless given.
  // sqlite: the texts as the tool sends them to an SQLite file.
  void catalog(int scoring, int modeling, const std::vector<std::string>& miningTables = {},
               bool sqlite = false) {
    // Answers are found by statement text, so for an SQLite run the keys must go through the same
    // renaming that the tool applies before it sends a query.
    const auto text = [sqlite](const std::string& t) { return sqlite ? qrxDbSqliteNames(t) : t; };
    cli.addResult(text(qrxdb::kProbeScoring), {{std::to_string(scoring).c_str()}});
    cli.addResult(text(qrxdb::kProbeModeling), {{std::to_string(modeling).c_str()}});
    // Fenced with both locator probes at 0 is the mode that the status texts below report as
    // "fenced".
    cli.addResult(text(qrxdb::kProbeFenced), {{"1"}});
    cli.addResult(text(qrxdb::kProbeFencedWithLocator), {{"0"}});
    cli.addResult(text(qrxdb::kProbeUnfencedWithLocator), {{"0"}});
    // The query prefix ends inside an open SQL literal; the type name and the closing quote added
    // here complete it.
    for (const char* t : {"DM_CLASMODEL", "DM_CLUSTERINGMODEL", "DM_REGRESSIONMODEL",
                          "DM_RULEMODEL", "DM_APPLICATIONDATA", "DM_MININGDATA",
                          "DM_LOGICALDATASPEC", "DM_CLUSSETTINGS", "DM_CLUSBLDTASK",
                          "DM_CLASRESULT"})
      cli.addResult(text(std::string(qrxdb::kTypeCountQuery) + t + "'"), {{"0"}});
    // One row of one column per table; an empty list gives a result without rows, not a missing
    // answer.
    std::vector<QRXCliFake::Row> rows;
    for (const std::string& t : miningTables) rows.push_back({t.c_str()});
    cli.addResult(text(qrxdb::kMiningTablesQuery), rows);
  }
};

// --- the loader ----------------------------------------------------------------

TEST_F(DbToolScripts, linesBecomeStatements) {
  // A statement ends only where the semicolon is the last character of the trimmed line, so the
  // third line of SQL gives the single statement " select 3;  select 4". Each line that is kept is
  // trimmed and joined with one blank in front, which is why the results begin with a blank. Empty
  // lines and lines that start with -- or # disappear, even in the middle of a CREATE TABLE. Of
  // the two qrxclu! prefixes in the call line, just the first becomes qrxdall!.
  write("a.tarnex.pre",
        "-- a comment\n"
        "select 1 from x; -- note\n"
        "select 2 from y;\n"
        "  select 3;  select 4;  \n"
        "create table t (\n"
        "\n"
        "   a int,\n"
        "# not SQL\n"
        "   b int);\n"
        "call qrxclu!udf_x, qrxclu!udf_y;\n"
        "select 5 from\n");
  write("b.tarnex.pre", "z;\n");
  const std::vector<std::string> s = load({"a.tarnex.pre", "b.tarnex.pre"});
  EXPECT_EQ(s, (std::vector<std::string>{
                   // The comment after the semicolon keeps the statement open.
                   " select 1 from x; -- note select 2 from y",
                   " select 3;  select 4",
                   " create table t ( a int, b int)",
                   " call qrxdall!udf_x, qrxclu!udf_y",
                   // Pending text runs on into the next script of the list.
                   " select 5 from z",
               }));
}

// The filter depends on the script as well as on the statement: the set and get procedures vanish
// from qrxxcstp.tarnex.pre, while a statement that names DM_setenv in another script is kept.
TEST_F(DbToolScripts, environmentStatementsAreDropped) {
  write("qrxxcstp.tarnex.pre",
        "CREATE PROCEDURE QRXMX.DM_setenv(IN v VARCHAR(10)) EXTERNAL NAME 'qrxx!stp_setEnv';\n"
        "CREATE PROCEDURE QRXMX.DM_other(IN v VARCHAR(10)) EXTERNAL NAME 'qrxx!stp_other';\n"
        "CREATE PROCEDURE QRXMX.DM_getenv() EXTERNAL NAME 'qrxx!stp_getEnv';\n");
  write("other.tarnex.pre", "CALL DM_setenv('a');\n");
  EXPECT_EQ(load({"qrxxcstp.tarnex.pre"}),
            std::vector<std::string>{
                " CREATE PROCEDURE QRXMX.DM_other(IN v VARCHAR(10)) EXTERNAL NAME 'qrxx!stp_other'"});
  EXPECT_EQ(load({"other.tarnex.pre"}).size(), 1u);
}

TEST_F(DbToolScripts, missingScriptFailsWith8961) {
  write("a.tarnex.pre", "select 1;\n");
  // The first script is readable, so the -2 shows that one missing file fails the entire list.
  load({"a.tarnex.pre", "missing.tarnex.pre"}, -2);
  EXPECT_EQ(tool->getErrorMsgId(), 8961);
  EXPECT_EQ(dbsStr(QRXMsg::getLastMessageArg1()), dir + "missing.tarnex.pre");
}

// In fenced mode the define whose function name ends in F is kept and the other one skipped; in
// unfenced mode it is the reverse. The stored value includes its quotes and stops there, so "extra
// words" is dropped.
TEST_F(DbToolScripts, definesFollowTheRegistrationMode) {
  write("d.tarnex.pre",
        "#define APPLYCLASFUNC 'qrxdall!udf_applyClassifMdl'\n"
        "#define APPLYCLUSFUNC 'qrxdall!udf_applyClusterMdlF' extra words\n"
        "#define SHORT\n"
        "select APPLYCLASFUNC, APPLYCLUSFUNC;\n");
  tool->ivFenced = 1;
  std::vector<std::string> s = load({"d.tarnex.pre"});
  EXPECT_EQ(tool->ivExternalNames.count(QRXString("APPLYCLASFUNC")), 0u);
  EXPECT_EQ(dbsStr(tool->ivExternalNames[QRXString("APPLYCLUSFUNC")]),
            "'qrxdall!udf_applyClusterMdlF'");
  // The table of names outlives a load. Without this the APPLYCLUSFUNC of the fenced run would
  // still be there and the count of 0 below would fail.
  tool->ivExternalNames.clear();
  tool->ivFenced = 0;
  s = load({"d.tarnex.pre"});
  EXPECT_EQ(dbsStr(tool->ivExternalNames[QRXString("APPLYCLASFUNC")]),
            "'qrxdall!udf_applyClassifMdl'");
  EXPECT_EQ(tool->ivExternalNames.count(QRXString("APPLYCLUSFUNC")), 0u);
  // Called directly, a define without a value is an error, yet both loads above met the same line
  // and returned 0: the loader does not pass this failure on.
  EXPECT_EQ(tool->processDefine("#define SHORT"), -2);
}

// --- macros ---------------------------------------------------------------------

TEST_F(DbToolScripts, longerMacrosAreReplacedFirst) {
  // CHARFUNC is the beginning of CHARFUNCNI. Replaced first, it would turn CHARFUNCNI into
  // 'qrxrec!udf_char2xml3F'NI and leave broken SQL; the same holds for the DOUBLEFUNC pair.
  tool->ivFenced = 1;
  tool->ivTarnexVersion = 8.1;
  // The table is filled from the mode and the version, so both must be set before this call; a
  // later change of either needs another call.
  tool->initMacroTable();
  std::vector<QRXString> s = {
      QRXString(" EXTERNAL NAME CHARFUNCNI; EXTERNAL NAME CHARFUNC; DOUBLEFUNCNI"),
      QRXString(" CREATE DISTINCT TYPE QRX_SQL_SCHEMA.DM_CLASRESULT AS VARCHAR(QRX_SQL_RESULT_SIZE) QRX_SQL_FENCEDOPT"),
      QRXString(" QRX_SQL_CLAS_MODEL_BLOB QRX_SQL_CLAS_MODEL_CLOB QRX_SQL_ASLOC. qrx_sql_schema")};
  EXPECT_EQ(tool->substituteMacros(s), 0);
  EXPECT_EQ(dbsStr(s[0]),
            " EXTERNAL NAME 'qrxrec!udf_char2xml3NIF'; EXTERNAL NAME 'qrxrec!udf_char2xml3F'; "
            "'qrxrec!udf_double2xml3NIF'");
  EXPECT_EQ(dbsStr(s[1]),
            " CREATE DISTINCT TYPE QRXMX.DM_CLASRESULT AS VARCHAR(2048) FENCED THREADSAFE");
  // QRX_SQL_ASLOC is empty without a locator, so nothing but the dot remains of it. The lower-case
  // qrx_sql_schema stays, as macros are matched by case.
  EXPECT_EQ(dbsStr(s[2]), " 10485760 10485760 . qrx_sql_schema");
}

// The rows differ in one or more settings to show what each macro depends on. THREADSAFE comes
// with version 8.1 and is absent at 7.2. Fenced with locator takes the DOUBLEFUNC name without the
// final F but leaves CLOBIMP with it. AS LOCATOR appears in the unfenced row with locator, not in
// the fenced one.
TEST_F(DbToolScripts, registrationMacrosByMode) {
  const struct {
    int fenced, fencedl, unfencedl;
    double version;
    const char* fencedopt;
    const char* asloc;
    const char* clobimp;
    const char* doublefunc;
    // A null pointer means that the name must not be in the table at all, which is the case in the
    // fenced rows.
    const char* applyclas;
  } cases[] = {
      {1, 0, 0, 8.1, "FENCED THREADSAFE", "", "'qrxrec!udf_clobImportF'",
       "'qrxrec!udf_double2xml3F'", nullptr},
      {1, 0, 0, 7.2, "FENCED", "", "'qrxrec!udf_clobImportF'", "'qrxrec!udf_double2xml3F'",
       nullptr},
      {1, 1, 0, 8.1, "FENCED THREADSAFE", "", "'qrxrec!udf_clobImportF'",
       "'qrxrec!udf_double2xml3'", nullptr},
      {0, 0, 1, 8.1, "NOT FENCED", "AS LOCATOR", "'qrxrec!udf_clobImport'",
       "'qrxrec!udf_double2xml3'", "'qrxdall!udf_applyClassifMdl'"},
  };
  for (const auto& c : cases) {
    // Names of the row before must not be left over, or the count for APPLYCLASFUNC would no
    // longer tell what this mode adds.
    tool->ivExternalNames.clear();
    tool->ivFenced = c.fenced;
    tool->ivFencedWithLocator = c.fencedl;
    tool->ivUnfencedWithLocator = c.unfencedl;
    tool->ivTarnexVersion = c.version;
    tool->initMacroTable();
    EXPECT_EQ(dbsStr(tool->ivVariables[QRXString("QRX_SQL_FENCEDOPT")]), c.fencedopt);
    EXPECT_EQ(dbsStr(tool->ivVariables[QRXString("QRX_SQL_ASLOC")]), c.asloc);
    EXPECT_EQ(dbsStr(tool->ivExternalNames[QRXString("CLOBIMP")]), c.clobimp);
    EXPECT_EQ(dbsStr(tool->ivExternalNames[QRXString("DOUBLEFUNC")]), c.doublefunc);
    // Counted before it is read, because operator[] would insert an empty entry for a missing
    // name.
    EXPECT_EQ(tool->ivExternalNames.count(QRXString("APPLYCLASFUNC")), c.applyclas ? 1u : 0u);
    if (c.applyclas) {
      EXPECT_EQ(dbsStr(tool->ivExternalNames[QRXString("APPLYCLASFUNC")]), c.applyclas);
    }
  }
}

// --- statements, the rewrite, the schema --------------------------------------------

TEST_F(DbToolScripts, reEnableAltersCreatedRoutines) {
  // The flag ivScoringEnabled decides what happens to a created routine: at 0 the statements run
  // as they are, at 1 the CREATE FUNCTION is followed at once by an ALTER FUNCTION. The ALTER
  // keeps the parameter types without their names, (m INTEGER) becoming (INTEGER), leaves out
  // RETURNS and repeats the external name with FENCED. The CREATE TABLE gets no such follower.
  connect("08.01.0000");
  const std::vector<QRXString> s = {
      QRXString(" CREATE FUNCTION QRXMX.F(m INTEGER) RETURNS INTEGER EXTERNAL NAME 'qrxdall!udf_x' FENCED"),
      QRXString(" CREATE TABLE QRXMX.T (A INTEGER)")};
  EXPECT_EQ(tool->runStatements(s), 0);
  EXPECT_EQ(executed().size(), 2u);  // a first enable: nothing to re-point
  // Without this, executed() would also return the two statements of the first run.
  cli.clearLog();
  tool->ivScoringEnabled = 1;
  EXPECT_EQ(tool->runStatements(s), 0);
  EXPECT_EQ(executed(), (std::vector<std::string>{
                            dbsStr(s[0]),
                            "ALTER FUNCTION QRXMX.F(INTEGER) EXTERNAL NAME 'qrxdall!udf_x' FENCED",
                            dbsStr(s[1])}));
}

TEST_F(DbToolScripts, failingStatementEndsTheRun) {
  connect();
  // Queued outcomes are used up in order, one per call: this success lets " a" pass, the error
  // then hits " b", and " c" is never sent.
  cli.failNext("ExecDirect", SQL_SUCCESS, "", "");
  cli.failNext("ExecDirect", SQL_ERROR, "42601", "syntax");
  const std::vector<QRXString> s = {QRXString(" a"), QRXString(" b"), QRXString(" c")};
  EXPECT_EQ(tool->runStatements(s), -2);
  EXPECT_EQ(executed(), (std::vector<std::string>{" a", " b"}));
  // The failing statement is repeated on the error stream on a line of its own, so that the user
  // sees which one it was.
  EXPECT_NE(err.str().find("\n b\n"), std::string::npos);
}

TEST_F(DbToolScripts, schemaThatStillHoldsObjectsStaysWithAWarning) {
  connect();
  tool->ivScoringEnabled = 1;
  // For dropSchema this SQLSTATE is not a failure: the call returns 0, counts one warning and
  // passes the driver's text on to the error stream.
  cli.failNext("ExecDirect", SQL_ERROR, "42893", "the schema is not empty");
  EXPECT_EQ(tool->dropSchema(), 0);
  EXPECT_EQ(tool->ivWarnings, 1);
  EXPECT_NE(err.str().find("\nthe schema is not empty\n"), std::string::npos);
  EXPECT_EQ(out.str(), "");  // no progress dot
}

// --- probes, the report and the flows ------------------------------------------------

TEST_F(DbToolScripts, emptyDatabaseWithoutScriptsEnablesNothing) {
  connect();
  catalog(0, 0);
  EXPECT_EQ(tool->enableDatabase(), 0);
  // No script was written to dir, so scoring does not count as installed although the enable
  // itself returns 0.
  EXPECT_EQ(tool->ivScoringInstalled, 0);
  // The probes are the only statements allowed here, and they begin with "select"; a CREATE or any
  // other change would be printed by its text.
  for (const std::string& s : executed()) EXPECT_EQ(s.compare(0, 6, "select"), 0) << s;
  EXPECT_EQ(dbsStr(tool->enableStatusMessage()),
            "Database \"mydb\" is not enabled for either VL Scoring or VL Modeling.");
  EXPECT_EQ(tool->exitCode(0), 0);
}

TEST_F(DbToolScripts, enableRunsTheScriptsThatLieBesideTheTool) {
  connect();
  catalog(0, 0);
  // Each script selects its own file name, so the log later shows which scripts ran and in which
  // order. The lists have no length and are walked up to kEnd.
  for (const char* const* f : {qrxdb::kSharedObjects, qrxdb::kScoringObjects})
    for (; std::string(*f) != qrxdb::kEnd; ++f) write(*f, std::string("select '") + *f + "';\n");
  EXPECT_EQ(tool->enableDatabase(), 0);
  std::vector<std::string> scripts;
  // Picks out the statements that came from scripts; the probes do not contain this file ending.
  for (const std::string& s : executed())
    if (s.find(".tarnex.pre") != std::string::npos) scripts.push_back(s);
  // The order matters as well as the set. No modeling script lies in dir, and the status text
  // accordingly names VL Scoring alone.
  EXPECT_EQ(scripts, (std::vector<std::string>{
                         " select 'qrxxmshr.tarnex.pre'", " select 'qrxxlogs.tarnex.pre'",
                         " select 'qrxxmshd.tarnex.pre'", " select 'qrxxmsco.tarnex.pre'",
                         " select 'qrxxmscd.tarnex.pre'"}));
  EXPECT_EQ(cli.log().back(), "EndTran: COMMIT");
  EXPECT_EQ(dbsStr(tool->enableStatusMessage()),
            "Database \"mydb\" successfully enabled for VL Scoring in \"fenced\" mode.");
}

TEST_F(DbToolScripts, failedEnableRollsBack) {
  connect();
  catalog(0, 0);
  // This one file is enough for the tool to try scoring, and the first script it then cannot find
  // ends the enable.
  write("qrxxmsco.tarnex.pre", "select 1;\n");  // scoring there, shared scripts missing
  EXPECT_EQ(tool->enableDatabase(), -2);
  EXPECT_EQ(cli.log().back(), "EndTran: ROLLBACK");
  EXPECT_EQ(tool->getErrorMsgId(), 8961);
  // The message starts with a letter and a blank, so its number stands at offset 2. The stored
  // error id remains 8961, the cause, while this text carries 8963 for the enable as a whole.
  EXPECT_EQ(dbsStr(tool->enableFailureMessage()).find("8963"), 2u);
}

TEST_F(DbToolScripts, oldScoringObjectsMustMigrate) {
  connect();
  catalog(1, 0);
  // No VERSION table: the lookup gives 8.1.
  cli.failNext("ExecDirect", SQL_SUCCESS, "", "");
  // The success queued before it is spent on the first statement, so this error meets the second
  // one, the version lookup. A probe added ahead of the lookup would take the error instead and
  // need one more success in the queue.
  cli.failNext("ExecDirect", SQL_ERROR, "42704", "no VERSION");
  EXPECT_EQ(tool->checkDatabase(QRX_DBSETUP_CHECK), 0);
  EXPECT_EQ(dbsStr(tool->ivScoringVersion), "8.1");
  EXPECT_EQ(dbsStr(tool->reportStatus()),
            "Database \"mydb\" is enabled for VL Scoring in \"fenced\" mode.\n"
            "must migrate to current version 8.1.0.1");
}

TEST_F(DbToolScripts, currentVersionNeedsNoNoteAndTablesAreListed) {
  connect();
  catalog(1, 1, {"QRXMX.CLASSIFMODELS", "USR.MYMODELS"});
  cli.addResult(std::string(qrxdb::kVersionQuery) + "VL Scoring'", {{"8.1.0.1"}});
  cli.addResult(std::string(qrxdb::kVersionQuery) + "VL Modeling'", {{"8.1.0.1"}});
  EXPECT_EQ(tool->checkDatabase(QRX_DBSETUP_CHECK), 0);
  EXPECT_EQ(dbsStr(tool->reportStatus()),
            "Database \"mydb\" is enabled for VL Modeling and VL Scoring in \"fenced\" mode.\n\n"
            "The following tables contain one or more columns with mining objects:\n"
            "QRXMX.CLASSIFMODELS, \nUSR.MYMODELS\n");
}

TEST(DbToolMigration, migrationTable) {
  EXPECT_EQ(QRXDBSetup::isMigrationOptional(QRXString("8.2"), QRXString("8.1.0.1")), 1);
  EXPECT_EQ(QRXDBSetup::isMigrationOptional(QRXString("8.2"), QRXString("8.1")), 0);
  EXPECT_EQ(QRXDBSetup::isMigrationOptional(QRXString("8.1.0.1"), QRXString("8.1")), 0);
  EXPECT_EQ(QRXDBSetup::isMigrationOptional(QRXString("8.1.0.1"), QRXString("7.2")), 0);
}

// Both tables in QRXMX are empty, so nothing would be lost and ivTables becomes 1 without a
// question. USR.OTHER is no sample table: no row count is provided for it and it does not cause a
// prompt.
TEST_F(DbToolScripts, emptySampleTablesAreDroppedWithoutAPrompt) {
  connect();
  catalog(1, 0, {"QRXMX.CLASSIFMODELS", "QRXMX.RULEMODELS", "USR.OTHER"});
  cli.addResult("select count(*) from QRXMX.CLASSIFMODELS", {{"0"}});
  cli.addResult("select count(*) from QRXMX.RULEMODELS", {{"0"}});
  EXPECT_EQ(tool->checkDatabase(QRX_DBSETUP_DISABLE), 0);
  EXPECT_EQ(tool->ivTables, 1);
  EXPECT_EQ(out.str(), "");
}

TEST_F(DbToolScripts, nonEmptySampleTablesAreListedInThePrompt) {
  connect();
  catalog(1, 0, {"QRXMX.CLASSIFMODELS", "QRXMX.CLUSTERMODELS", "QRXMX.RULEMODELS"});
  cli.addResult("select count(*) from QRXMX.CLASSIFMODELS", {{"3"}});
  cli.addResult("select count(*) from QRXMX.CLUSTERMODELS", {{"0"}});
  cli.addResult("select count(*) from QRXMX.RULEMODELS", {{"1"}});
  // "x" is neither answer and brings the same prompt again; the lower-case "n" is then taken as
  // No. That is why the output holds the prompt twice and ivTables ends at 0.
  in.str("x\nn\n");
  EXPECT_EQ(tool->checkDatabase(QRX_DBSETUP_DISABLE), 0);
  EXPECT_EQ(tool->ivTables, 0);
  // CLUSTERMODELS has 0 rows and is left out; the tables with 3 and 1 rows are named.
  const std::string prompt =
      "The database \"mydb\" contains mining objects in the sample tables\n"
      "QRXMX.CLASSIFMODELS, QRXMX.RULEMODELS\n"
      "Do you want to delete these sample tables? Enter 'Y' for Yes or 'N' for No.\n";
  EXPECT_EQ(out.str(), prompt + prompt);
}

TEST_F(DbToolScripts, createTablesPromptAndGivenChoice) {
  // Blanks around the answer and its case do not matter, but it must be the single letter: "  yes"
  // is asked again, " y " is accepted.
  in.str("  yes\n y \n");
  EXPECT_TRUE(tool->askCreateTables());
  const std::string prompt =
      "It is recommended to create tables for storing mining objects.\n"
      "Do you want to create the sample tables? Enter 'Y' for Yes or 'N' for No.\n";
  EXPECT_EQ(out.str(), prompt + prompt);
  out.str("");
  // With ivTablesGiven set, the value of ivTables is the answer, and neither the prompt nor the
  // input is touched.
  tool->ivTables = 0;
  tool->ivTablesGiven = 1;
  EXPECT_FALSE(tool->askCreateTables());
  EXPECT_EQ(out.str(), "");
  // The end of the input while the prompt waits is no.
  tool->ivTablesGiven = 0;
  in.str("");
  // str() replaces the text but leaves the state bits of the stream alone; clearing them makes the
  // prompt's own read run into the end of the input.
  in.clear();
  EXPECT_FALSE(tool->askCreateTables());
}

TEST_F(DbToolScripts, warningsGiveExitCodeOneAndTheNote) {
  tool->ivScoringEnabled = 1;
  tool->ivWarnings = 1;
  const std::string text = dbsStr(tool->enableStatusMessage());
  // Takes the last line of the message. Without any line break, rfind gives npos, and npos + 1 is
  // 0, so the whole text would be compared.
  EXPECT_EQ(text.substr(text.rfind('\n') + 1), "Check the preceding warning messages.");
  EXPECT_EQ(tool->exitCode(0), 1);
  // A failure keeps its own code; warnings turn only a successful result into 1.
  EXPECT_EQ(tool->exitCode(-2), -2);
  EXPECT_EQ(dbsStr(tool->disableStatusMessage()),
            "Database \"mydb\" was successfully disabled.\nCheck the preceding warning messages.");
}

TEST_F(DbToolScripts, showDetailListsTheCatalog) {
  connect();
  catalog(1, 0);
  // The function listing is one query put together from a head, a condition on the method column
  // and a tail. The answer is found only if this text equals the tool's character for character.
  const std::string functions = std::string(qrxdb::kCatalogFunctionsHead) + "f.method='N'" +
                                qrxdb::kCatalogFunctionsTail;
  cli.addResult(qrxdb::kCatalogDistinctTypes, {{"QRXMX.DM_CLASMODEL, BLOB(10485760)"}});
  // Rows that share the first column belong to one entry. For a table the second columns are
  // joined by commas inside one pair of parentheses; for a function each goes on a line of its
  // own, two tabs deep.
  cli.addResult(qrxdb::kCatalogTables,
                {{"QRXMX.CLASSIFMODELS", "MODELNAME VARCHAR(256)"}, {"QRXMX.CLASSIFMODELS", "MODEL DM_CLASMODEL"}});
  cli.addResult(functions, {{"QRXMX.DM_GETPREDCLASS, fenced, qrxdall!udf_getPredClass", "RETURNS VARCHAR(256)"},
                            {"QRXMX.DM_GETPREDCLASS, fenced, qrxdall!udf_getPredClass", "PAR#1 VARCHAR(2048)"}});
  tool->ivShowDetail = 1;
  EXPECT_EQ(tool->checkDatabase(QRX_DBSETUP_CHECK), 0);
  const std::string o = out.str();
  EXPECT_EQ(o.find("I 8975"), 0u);
  EXPECT_NE(o.find("\nDISTINCT TYPES:\n\tQRXMX.DM_CLASMODEL, BLOB(10485760)\n"), std::string::npos);
  EXPECT_NE(o.find("\nTABLES:\n\tQRXMX.CLASSIFMODELS ( MODELNAME VARCHAR(256), MODEL DM_CLASMODEL ) \n"),
            std::string::npos);
  EXPECT_NE(o.find("\nEXTERNAL FUNCTIONS:\n\tQRXMX.DM_GETPREDCLASS, fenced, qrxdall!udf_getPredClass\n"
                   "\t\tRETURNS VARCHAR(256)\n\t\tPAR#1 VARCHAR(2048)\n"),
            std::string::npos);
  // A section whose query returns no rows is left out together with its heading.
  EXPECT_EQ(o.find("STRUCTURED TYPES:"), std::string::npos);
  EXPECT_EQ(o.find("INDICES:"), std::string::npos);
}

// PAR#10 also begins with PAR#1. A listing that took this prefix as the start of a new procedure
// would print the heading a second time before the tenth parameter; the expected text has it once,
// with all ten lines directly below.
TEST_F(DbToolScripts, procedureWithTenParametersStartsOnce) {
  connect();
  catalog(1, 0);
  std::vector<QRXCliFake::Row> rows;
  for (int i = 1; i <= 10; ++i)
    rows.push_back({"QRXMX.DM_P, fenced, qrxx!p",
                    ("PAR#" + std::to_string(i) + "      INTEGER").c_str()});
  cli.addResult(qrxdb::kCatalogProcedures, rows);
  tool->ivShowDetail = 1;
  EXPECT_EQ(tool->checkDatabase(QRX_DBSETUP_CHECK), 0);
  std::string expected = "\nSTORED PROCEDURES:\n\tQRXMX.DM_P, fenced, qrxx!p\n";
  for (int i = 1; i <= 10; ++i)
    expected += "\t\tPAR#" + std::to_string(i) + "      INTEGER\n";
  EXPECT_NE(out.str().find(expected), std::string::npos) << out.str();
}

// PostgreSQL and SQLite have no char() of a number: the listing takes the
// form with casts there, and the TARNEX form everywhere else.
TEST_F(DbToolScripts, listingTakesTheFormOfTheConnectedProduct) {
  const struct {
    const char* product;
    bool portable;
  } cases[] = {{"", false}, {"TARNEX/LINUXX8664", false}, {"PostgreSQL", true}, {"SQLite", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    // The product name has to be in place before connect(), and the old connection closed, so that
    // each round works with its own product.
    cli.setInfo(SQL_DBMS_NAME, c.product);
    tool->cliDisconnect();
    const bool isSqlite = std::string(c.product) == "SQLite";
    connect();
    catalog(1, 0, {}, isSqlite);
    tool->ivShowDetail = 1;
    // One tool serves all rounds, so the state that the check of the round before left behind is
    // reset.
    tool->ivScoringEnabled = 0;
    EXPECT_EQ(tool->checkDatabase(QRX_DBSETUP_CHECK), 0);
    const std::vector<std::string> sent = executed();
    const auto ran = [&sent](const std::string& text) {
      for (const std::string& s : sent)
        if (s == text) return true;
      return false;
    };
    // On SQLite even the portable listing is not sent as written: its catalog names are rewritten
    // first, so the comparison needs the rewritten text.
    const std::string sqlite = qrxDbSqliteNames(qrxdb::kCatalogDistinctTypesPortable);
    EXPECT_EQ(ran(isSqlite ? sqlite : qrxdb::kCatalogDistinctTypesPortable), c.portable);
    EXPECT_EQ(ran(qrxdb::kCatalogDistinctTypes), !c.portable);
    EXPECT_EQ(ran(isSqlite ? qrxDbSqliteNames(qrxdb::kCatalogProceduresPortable)
                           : qrxdb::kCatalogProceduresPortable),
              c.portable);
  }
}

// A schema and its object are joined by an underscore into one name, and the case is kept as
// written (SYSVIEWS_functions, qrxmx_t), which SQLite does not distinguish. DROP TYPE does not
// exist in SQLite, so for a plain name it becomes a DELETE of the matching row in
// sysviews_datatypes; with a delimited name the statement is merely renamed.
TEST(DbToolSqliteNames, schemaObjectsBecomeNamesOfTheFile) {
  const struct {
    const char* statement;
    const char* sqlite;
  } cases[] = {
      {"select count(*) from sysviews.datatypes where typeschema='QRXMX' and typename='X'",
       "select count(*) from sysviews_datatypes where typeschema='QRXMX' and typename='X'"},
      {"SELECT V_VALUE FROM QRXMX.VERSION WHERE V_KEY='VL Scoring'",
       "SELECT V_VALUE FROM QRXMX_VERSION WHERE V_KEY='VL Scoring'"},
      // Aliases and literals stay; "QRXMX." in a literal is text.
      {"select 'QRXMX.'|| f.funcname from SYSVIEWS.functions f, sysviews.funcparms p where "
       "f.specificname=p.specificname",
       "select 'QRXMX.'|| f.funcname from SYSVIEWS_functions f, sysviews_funcparms p where "
       "f.specificname=p.specificname"},
      {"select 'it''s QRXMX.T' from qrxmx.t", "select 'it''s QRXMX.T' from qrxmx_t"},
      // Delimited names stay delimited, with "" for ".
      {"select count(*) from \"QRXMX\".\"MY\"\"TABLE\"", "select count(*) from \"QRXMX_MY\"\"TABLE\""},
      {"select count(*) from QRXMX.\"a b\"", "select count(*) from \"QRXMX_a b\""},
      // Only the two schemas; a name that ends in one is another name.
      {"select x.QRXMX from myqrxmx.t x", "select x.QRXMX from myqrxmx.t x"},
      {"select 1.5 from QRXMX", "select 1.5 from QRXMX"},
      {"DROP TYPE QRXMX.DM_CLASRESULT",
       "DELETE FROM sysviews_datatypes WHERE typeschema='QRXMX' AND typename='DM_CLASRESULT'"},
      {"DROP TYPE QRXMX.\"X'Y\"", "DROP TYPE \"QRXMX_X'Y\""},
  };
  for (const auto& c : cases) EXPECT_EQ(qrxDbSqliteNames(c.statement), c.sqlite) << c.statement;
}

}  // namespace
