// The database tools' steps on the scripted call-level interface and the
// administrative fake: what no real database here can show.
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

// Copies by pointer and length, so the comparison covers the whole string and a failed check
// prints readable text.
std::string dbtStr(const QRXString& s) { return std::string(s.c_str(), s.length()); }

// The head must end inside an open quote: the type name and the closing quote are appended as they
// are. The result has to equal the text the tool sends, since the fake finds its rows by statement
// text.
std::string dbtCount(const char* head, const char* type) {
  return std::string(head) + type + "'";
}

// The tool, the two fakes and the in, out and err streams come from the base fixture. This class
// adds the catalog answers that the type size tests start from.
class DbToolFake : public DbToolFakeFixture {
 protected:
  // The probes of an empty database answer 0.
  void emptyCatalog() {
    // A count query without a row fails with -2 (see queryCountWithoutRowFails), so each probe
    // needs an explicit 0. A test that wants another answer registers the same text again after
    // this call, and the later rows are the ones returned.
    for (const char* q : {qrxdb::kProbeScoring, qrxdb::kProbeModeling, qrxdb::kProbeFenced,
                          qrxdb::kProbeFencedWithLocator, qrxdb::kProbeUnfencedWithLocator})
      cli.addResult(q, {{"0"}});
    // These ten types are the ten existence queries that resultTypeInUseKeepsItsSizeWithAWarning
    // counts before its refused drop; a change to this list has to be matched there.
    for (const char* t : {"DM_CLASMODEL", "DM_CLUSTERINGMODEL", "DM_REGRESSIONMODEL",
                          "DM_RULEMODEL", "DM_APPLICATIONDATA", "DM_MININGDATA",
                          "DM_LOGICALDATASPEC", "DM_CLUSSETTINGS", "DM_CLUSBLDTASK",
                          "DM_CLASRESULT"})
      cli.addResult(dbtCount(qrxdb::kTypeCountQuery, t), {{"0"}});
  }
};

// The pointers lead into the caller's strings, so the words must outlive the result and must not
// be reallocated meanwhile. They are writable because parsing may overwrite an argument in place.
// No null pointer ends the array; callers pass its size as argc.
std::vector<char*> dbtArgv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  return argv;
}

// --- command lines -----------------------------------------------------------

TEST(DbToolSizes, parseSizeValueScalesAndRefusesOutOfRange) {
  // A number without a suffix counts in units of 1048576 bytes, so 5 gives 5242880. The upper
  // limit is that of a signed 32-bit number: 2047M is 2146435072 and fits, while 2048M, or a bare
  // 2048, is 2147483648 and is one too many.
  const struct {
    const char* text;
    int32_t bytes;
    short rc;
  } cases[] = {
      {"0", 0, 0},
      {"5", 5 * 1048576, 0},
      {"20M", 20971520, 0},
      {"20m", 20971520, 0},
      {"512k", 524288, 0},
      {"4096B", 4096, 0},
      {"2047M", 2146435072, 0},
      {"2147483647B", 2147483647, 0},
      {"12x", 0, -2},
      {"2048M", 0, -2},
      {"2048", 0, -2},
      {"-1M", 0, -2},
      {"-5", 0, -2},
      {"2147483648B", 0, -2},
      {"", 0, -2},
  };
  for (const auto& c : cases) {
    // Set anew for each case, so a refusal left over from the case before cannot pass for this
    // one.
    short rc = 0;
    EXPECT_EQ(QRXDBSetup::parseSizeValue(c.text, rc), c.bytes) << c.text;
    // The size alone cannot tell a valid "0" from a refused text, since both give 0; the return
    // code makes the difference.
    EXPECT_EQ(rc, c.rc) << c.text;
  }
}

// Follows the options from the command line into the macro values that are put into the scripts.
TEST_F(DbToolFake, enableArgumentsSetModeAndSizes) {
  std::vector<std::string> w = {"qrxenabledb", "mydb", "UNFENCED", "ClasModelSize", "20M"};
  std::vector<char*> argv = dbtArgv(w);
  ASSERT_EQ(tool->parseEnableArgs(static_cast<int>(argv.size()), argv.data()), 0);
  EXPECT_EQ(tool->ivFenced, 0);
  // Has to come after parsing: it turns the sizes and the mode held in the tool into texts. 20M is
  // 20 * 1048576 = 20971520.
  tool->initMacroTable();
  EXPECT_EQ(dbtStr(tool->ivVariables[QRXString("QRX_SQL_CLAS_MODEL_BLOB")]), "20971520");
  // The model sizes not named on the command line keep their default of 50 * 1048576 = 52428800.
  EXPECT_EQ(dbtStr(tool->ivVariables[QRXString("QRX_SQL_CLUS_MODEL_BLOB")]), "52428800");
  EXPECT_EQ(dbtStr(tool->ivVariables[QRXString("QRX_SQL_REG_MODEL_CLOB")]), "52428800");
  EXPECT_EQ(dbtStr(tool->ivVariables[QRXString("QRX_SQL_RULE_MODEL_BLOB")]), "52428800");
  EXPECT_EQ(dbtStr(tool->ivVariables[QRXString("QRX_SQL_FENCEDOPT")]), "NOT FENCED");
  EXPECT_EQ(dbtStr(tool->modeName()), "unfenced");
}

// Covers malformed and oversized values, an option whose value is absent, unknown words and a
// missing database name. All of them are reported by the same return value, -2.
TEST_F(DbToolFake, commandLineErrors) {
  const struct {
    int program;  // 0 enable, 1 disable, 2 check
    std::vector<std::string> words;
  } cases[] = {
      {0, {"qrxenabledb", "mydb", "ClasModelSize", "12x"}},
      {0, {"qrxenabledb", "mydb", "ClasModelSize", "2048M"}},
      {0, {"qrxenabledb", "mydb", "ClasModelSize", "-1M"}},
      {0, {"qrxenabledb", "mydb", "ResultSize"}},
      {0, {"qrxenabledb", "mydb", "sometimes"}},
      {0, {"qrxenabledb"}},
      {2, {"qrxCheckDB", "mydb", "show", "summary"}},
      {2, {"qrxCheckDB", "mydb", "show"}},
      {1, {"qrxDisableDB", "mydb", "user"}},
      {1, {"qrxDisableDB", "mydb", "notables"}},
  };
  // Taken by value because the table is const and dbtArgv needs strings that can be written to.
  for (auto c : cases) {
    short rc = 0;
    // A new tool for each case keeps options accepted before an error from reaching the next case.
    QRXDBSetup t(rc, c.words[0].c_str());
    std::vector<char*> argv = dbtArgv(c.words);
    const int argc = static_cast<int>(argv.size());
    const short parsed = c.program == 0   ? t.parseEnableArgs(argc, argv.data())
                         : c.program == 1 ? t.parseDisableArgs(argc, argv.data())
                                          : t.parseCheckArgs(argc, argv.data());
    EXPECT_EQ(parsed, -2) << c.words.back();
  }
  // 24 arguments, every option valid.
  std::vector<std::string> many = {"qrxenabledb", "mydb"};
  while (many.size() < 24) many.push_back("tables");
  // The program name and the database count towards the limit: 23 words, here those two and 21
  // times "tables", are accepted, and one more is refused. Repeating an option is no error.
  std::vector<char*> argv = dbtArgv(many);
  EXPECT_EQ(tool->parseEnableArgs(24, argv.data()), -2);
  EXPECT_EQ(tool->parseEnableArgs(23, argv.data()), 0);
}

// The password holds a semicolon and a UID keyword, so it would split into two attributes if it
// were put into the connection text unquoted.
TEST_F(DbToolFake, passwordIsBlankedAndReachesTheDriverAsOneValue) {
  std::vector<std::string> w = {"qrxDisableDB", "mydb", "using", "a;UID=x"};
  std::vector<char*> argv = dbtArgv(w);
  ASSERT_EQ(tool->parseDisableArgs(4, argv.data()), 0);
  // The blanks replace the seven characters in place, so the argument keeps its length while the
  // password no longer stands in the argument list.
  EXPECT_EQ(std::string(argv[3]), std::string(7, ' '));
  EXPECT_EQ(dbtStr(tool->ivUser), "");
  // The alias is not a database the CLI knows: the data source is tried.
  cli.failNext("Connect", SQL_ERROR, "IM002", "Data source name not found");
  cli.setInfo(SQL_DBMS_VER, "08.01.0000");
  ASSERT_EQ(tool->cliOpen(), 0);
  const auto& a = cli.connectAttributes();
  // Exactly three attributes show that the semicolon did not start a further one; the UID stays
  // empty although the password contains "UID=x".
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0], std::make_pair(std::string("DSN"), std::string("mydb")));
  EXPECT_EQ(a[1], std::make_pair(std::string("UID"), std::string("")));
  EXPECT_EQ(a[2], std::make_pair(std::string("PWD"), std::string("a;UID=x")));
  for (const std::string& line : cli.log()) EXPECT_EQ(line.find("a;UID"), std::string::npos);
  // Major and minor of "08.01.0000" become the number 8.01; the last part is dropped.
  EXPECT_DOUBLE_EQ(tool->ivTarnexVersion, 8.01);
}

// Inside a braced value a single closing brace would end it, so it is written twice: p}w{ becomes
// {p}}w{}. An opening brace needs no doubling. The expected values are the plain ones, as read
// back from the connection text.
TEST_F(DbToolFake, braceInPasswordIsDoubled) {
  tool->ivDbName = "my}db";
  tool->ivPassword = "p}w{";
  // IM002 on the first attempt is what leads to the connection text; without it no attributes
  // would be recorded.
  cli.failNext("Connect", SQL_ERROR, "IM002", "no");
  ASSERT_EQ(tool->cliOpen(), 0);
  const auto& a = cli.connectAttributes();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].second, "my}db");
  EXPECT_EQ(a[2].second, "p}w{");
}

// A login is tried once: a first attempt that a driver answered (the
// server refused the user or the password, or could not be reached) is not
// tried again through a connection text; its condition is the one shown.
TEST_F(DbToolFake, aFailedLoginIsNotTriedAgain) {
  // IM002 is left out on purpose: it means that no driver was reached, and it is the state after
  // which the second attempt is made.
  for (const char* state : {"08001", "28000", "28P01", "08004", "HY000", "01S00"}) {
    SCOPED_TRACE(state);
    tool->ivDbName = "mydb";
    tool->ivUser = "ev'il;\"x}";
    tool->ivPassword = "wrong";
    // The log is searched below, so it must hold this round's calls and no others.
    cli.clearLog();
    cli.failNext("Connect", SQL_ERROR, state, "password authentication failed");
    EXPECT_EQ(tool->cliOpen(), -2);
    EXPECT_EQ(tool->ivConnected, 0);
    for (const std::string& line : cli.log()) EXPECT_EQ(line.find("DriverConnect"), std::string::npos) << line;
    EXPECT_EQ(std::string(QRXMsg::getLastMessageArg1().c_str()), state);
    EXPECT_EQ(std::string(QRXMsg::getLastMessageArg2().c_str()), "password authentication failed");
    // The same tool opens again in the next round, so the handles of the failed attempt are given
    // back first.
    tool->cliReleaseHandles();
  }
}

TEST_F(DbToolFake, connectionWithInformationIsNotTriedAgain) {
  // Success with information counts as a connection: the notice neither fails the open nor starts
  // a second attempt.
  cli.failNext("Connect", SQL_SUCCESS_WITH_INFO, "01000", "notice");
  cli.setInfo(SQL_DBMS_VER, "08.01.0000");
  tool->ivDbName = "mydb";
  ASSERT_EQ(tool->cliOpen(), 0);
  for (const std::string& line : cli.log()) EXPECT_EQ(line.find("DriverConnect"), std::string::npos);
  EXPECT_EQ(tool->ivConnected, 1);
}

// --- statements and diagnostics -----------------------------------------------

TEST_F(DbToolFake, twentyFiveStatementsPrintElevenDots) {
  connect();
  for (int i = 0; i < 25; ++i) ASSERT_EQ(tool->cliExecute(QRXString("select 1"), 0), 0);
  // The dots show progress and do not stand for one statement each: 25 statements give 11.
  EXPECT_EQ(out.str(), std::string(11, '.'));
}

// The second argument of cliExecute set to 1 lets listed states such as 42710 pass with 0. Whether
// the condition is also shown and counted as a warning depends on ivScoringEnabled.
TEST_F(DbToolFake, toleratedConditionIsShownOnlyOnAFirstEnable) {
  connect();
  cli.failNext("ExecDirect", SQL_ERROR, "42710", "the object exists");
  EXPECT_EQ(tool->cliExecute(QRXString("create type t"), 1), 0);
  EXPECT_EQ(err.str(), "\nthe object exists");
  EXPECT_EQ(tool->ivWarnings, 1);
  // Both the text and the counter are reset so that the second half measures its own effect.
  err.str("");
  tool->ivWarnings = 0;
  // On a database that is already enabled an existing object is expected, so the same condition
  // leaves no text and no warning.
  tool->ivScoringEnabled = 1;
  cli.failNext("ExecDirect", SQL_ERROR, "42710", "the object exists");
  EXPECT_EQ(tool->cliExecute(QRXString("create type t"), 1), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(tool->ivWarnings, 0);
}

// Tolerance needs both the flag and a listed state: 42710 fails without the flag, and 42601 fails
// in spite of it.
TEST_F(DbToolFake, failureOutsideTheListShowsTheStatementAndRaises2303) {
  connect();
  cli.failNext("ExecDirect", SQL_ERROR, "42710", "exists");
  EXPECT_EQ(tool->cliExecute(QRXString("create type t"), 0), -2);  // no tolerance
  cli.failNext("ExecDirect", SQL_ERROR, "42601", "syntax error");
  EXPECT_EQ(tool->cliExecute(QRXString("create nonsense"), 1), -2);
  EXPECT_NE(err.str().find("\ncreate nonsense\n"), std::string::npos);
  // The message number and its two arguments, the state and the driver's text, describe the latest
  // failure, not the 42710 before it.
  EXPECT_EQ(tool->getErrorMsgId(), 2303);
  EXPECT_EQ(dbtStr(QRXMsg::getLastMessageArg1()), "42601");
  EXPECT_EQ(dbtStr(QRXMsg::getLastMessageArg2()), "syntax error");
}

TEST_F(DbToolFake, unreadableDiagnosticGivesTheFixedLine) {
  connect();
  cli.failNext("ExecDirect", SQL_ERROR, "42601", "x");
  // The statement fails first and then the reading of its diagnostic does. With neither state nor
  // text at hand, the return code is what remains to report; -1 is the value of SQL_ERROR.
  cli.failNextDiagnostic(SQL_ERROR);
  EXPECT_EQ(tool->cliExecute(QRXString("bad"), 1), -2);
  EXPECT_NE(err.str().find("Can not access Tarnex diagnostic information for SQLRC -1\n"),
            std::string::npos);
}

TEST_F(DbToolFake, versionLookupGivesTheDefaultWithoutTableOrRow) {
  connect();
  // A missing table is a normal case here: the default is returned and nothing is printed.
  cli.failNext("ExecDirect", SQL_ERROR, "42704", "no table VERSION");
  EXPECT_EQ(dbtStr(tool->cliLookupVersionSring(QRXString("VL Scoring"), QRXString("8.1"))), "8.1");
  EXPECT_EQ(err.str(), "");
  // A table without the row: the failed fetch is reported, the run goes on.
  EXPECT_EQ(dbtStr(tool->cliLookupVersionSring(QRXString("VL Scoring"), QRXString("8.1"))), "8.1");
  // The stored version is padded with blanks, which are removed from the result. The query
  // constant leaves its quote open, hence the quote after the name.
  cli.addResult(std::string(qrxdb::kVersionQuery) + "VL Scoring'", {{"8.1.0.1   "}});
  EXPECT_EQ(dbtStr(tool->cliLookupVersionSring(QRXString("VL Scoring"), QRXString("8.1"))),
            "8.1.0.1");
}

TEST_F(DbToolFake, queryCountWithoutRowFails) {
  connect();
  short rc = 0;
  // The count is 0 here as it would be for an empty table; rc set to -2 tells the failure apart.
  EXPECT_EQ(tool->cliQueryCount(QRXString("select count(*) from nothing"), rc), 0);
  EXPECT_EQ(rc, -2);
  cli.addResult("select count(*) from t", {{"7"}});
  EXPECT_EQ(tool->cliQueryCount(QRXString("select count(*) from t"), rc), 7);
  // rc still held -2 from the call before, so this also shows that a successful count sets it back
  // to 0.
  EXPECT_EQ(rc, 0);
}

// --- configuration ---------------------------------------------------------------

TEST_F(DbToolFake, configurationBelowMinimaWithNodbcfgWarns) {
  adm.setValue(SQLF_DBTN_LOGFILSIZ, 1000);
  adm.setValue(SQLF_DBTN_APP_CTL_HEAP_SZ, 20000);
  adm.setValue(SQLF_DBTN_APPLHEAPSZ, 500);
  tool->ivDbName = "mydb";
  // Given together with a value of 0 means that the choice against changes is already made: no
  // prompt, no update, just the messages.
  tool->ivDbCfgGiven = 1;
  tool->ivDbCfg = 0;
  EXPECT_EQ(tool->updateDbCfg(), 0);
  const std::string e = err.str();
  const size_t first = e.find("8969");
  ASSERT_NE(first, std::string::npos);
  // One 8969 message appears for each value below its minimum, here two; the 20000 is high enough
  // and goes unmentioned.
  EXPECT_NE(e.find("8969", first + 1), std::string::npos);
  EXPECT_NE(e.find("LOGFILSIZ is 1000; the functions need at least 2000"), std::string::npos);
  EXPECT_NE(e.find("APPLHEAPSZ is 500; the functions need at least 1000"), std::string::npos);
  EXPECT_EQ(e.find("APP_CTL_HEAP_SZ"), std::string::npos);
  EXPECT_TRUE(adm.updates().empty());
  // Two messages count as one warning, and that one turns an exit code of 0 into 1.
  EXPECT_EQ(tool->ivWarnings, 1);
  EXPECT_EQ(tool->exitCode(0), 1);
  EXPECT_EQ(out.str(), "");
}

TEST_F(DbToolFake, configurationBelowMinimaWithDbcfgIsRaised) {
  adm.setValue(SQLF_DBTN_LOGFILSIZ, 1000);
  adm.setValue(SQLF_DBTN_APP_CTL_HEAP_SZ, 20000);
  adm.setValue(SQLF_DBTN_APPLHEAPSZ, 500);
  tool->ivDbName = "mydb";
  tool->ivDbCfgGiven = tool->ivDbCfg = 1;
  EXPECT_EQ(tool->updateDbCfg(), 0);
  // Each value is raised exactly to its minimum, LOGFILSIZ before APPLHEAPSZ, and the one that is
  // high enough is not written.
  EXPECT_EQ(adm.updates(), (std::vector<std::string>{"mydb 92=2000", "mydb 51=1000"}));
  const std::string o = out.str();
  EXPECT_NE(o.find("I 8976"), std::string::npos);
  EXPECT_NE(o.find("LOGFILSIZ was changed from 1000 to 2000"), std::string::npos);
  EXPECT_NE(o.find("APPLHEAPSZ was changed from 500 to 1000"), std::string::npos);
  EXPECT_EQ(err.str(), "");
}

// The minima themselves are sufficient. No choice is given beforehand, so a value taken as too low
// would show up as a prompt.
TEST_F(DbToolFake, configurationAtMinimaPrintsNothing) {
  adm.setValue(SQLF_DBTN_LOGFILSIZ, 2000);
  adm.setValue(SQLF_DBTN_APP_CTL_HEAP_SZ, 10000);
  adm.setValue(SQLF_DBTN_APPLHEAPSZ, 1000);
  tool->ivDbName = "mydb";
  EXPECT_EQ(tool->updateDbCfg(), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(adm.updates().empty());
}

TEST_F(DbToolFake, configurationPromptRaisesOnYesAndEndOfInputIsNo) {
  adm.setValue(SQLF_DBTN_LOGFILSIZ, 1000);
  adm.setValue(SQLF_DBTN_APP_CTL_HEAP_SZ, 100);
  adm.setValue(SQLF_DBTN_APPLHEAPSZ, 1000);
  tool->ivDbName = "mydb";
  // "maybe" is not understood and brings the question again; the blanks around "y" are ignored.
  // Nothing is left for the second parameter.
  in.str("maybe\n  y  \n");
  EXPECT_EQ(tool->updateDbCfg(), 0);
  // LOGFILSIZ asked twice (one unknown answer), then raised; APP_CTL_HEAP_SZ
  // finds the input ended: no.
  EXPECT_EQ(adm.updates(), (std::vector<std::string>{"mydb 92=2000"}));
  const std::string o = out.str();
  EXPECT_NE(o.find("I 8978"), std::string::npos);
  size_t prompts = 0;
  for (size_t at = o.find("W 8977"); at != std::string::npos; at = o.find("W 8977", at + 1))
    ++prompts;
  // Two prompts for LOGFILSIZ and one for APP_CTL_HEAP_SZ; APPLHEAPSZ is at its minimum and is not
  // asked about.
  EXPECT_EQ(prompts, 3u);
}

TEST_F(DbToolFake, configurationReadFailurePrintsTheDatabaseText) {
  // The text registered with the failure is what the tool prints, followed by a line feed.
  adm.failNext("sqlfxdb", -1013, "SQL1013N The database alias cannot be found.");
  tool->ivDbName = "nodb";
  EXPECT_EQ(tool->updateDbCfg(), -2);
  EXPECT_EQ(err.str(), "SQL1013N The database alias cannot be found.\n");
}

TEST_F(DbToolFake, udfMemoryAdviceOnAnOldServer) {
  // One below the limit: 59999 brings the advice and a warning, 60000 further down brings neither.
  // The check returns 0 both times, so low memory does not stop a run.
  adm.setValue(SQLF_KTN_UDF_MEM_SZ, 59999);
  EXPECT_EQ(tool->checkUdfMemory(), 0);
  const std::string e = err.str();
  EXPECT_NE(e.find("W 8968"), std::string::npos);
  EXPECT_NE(e.find("\"tarnexset TARNEXNTMEMSIZE=APLD:240000000\".\n"), std::string::npos);
  EXPECT_EQ(tool->ivWarnings, 1);
  err.str("");
  adm.setValue(SQLF_KTN_UDF_MEM_SZ, 60000);
  EXPECT_EQ(tool->checkUdfMemory(), 0);
  EXPECT_EQ(err.str(), "");
}

// --- type sizes -------------------------------------------------------------------

TEST_F(DbToolFake, existingModelTypeKeepsItsSize) {
  connect();
  emptyCatalog();
  // Replaces the 0 from emptyCatalog, so that call has to come first. A count of 1 makes the tool
  // ask for the length of the type.
  cli.addResult(dbtCount(qrxdb::kTypeCountQuery, "DM_CLASMODEL"), {{"1"}});
  cli.addResult(dbtCount(qrxdb::kDistinctLengthQuery, "DM_CLASMODEL"), {{"10485760"}});
  tool->ivClasModelSize = 20971520;
  EXPECT_EQ(tool->checkTypeSizes(), 0);
  // For a model type the existing 10485760 bytes win over the requested 20971520: the type is kept
  // and the request is adjusted.
  EXPECT_EQ(tool->ivClasModelSize, 10485760);
  EXPECT_EQ(tool->ivExistingSizes[0], 10485760);
  EXPECT_NE(err.str().find("Type \"DM_CLASMODEL\" already exists with a different size "
                           "(10485760 bytes) than requested (20971520 bytes)"),
            std::string::npos);
  // Run after the size check, so the scripts get the adjusted size and not the requested one.
  tool->initMacroTable();
  EXPECT_EQ(dbtStr(tool->ivVariables[QRXString("QRX_SQL_CLAS_MODEL_BLOB")]), "10485760");
}

// A result type is treated differently from a model type: it is dropped so that the requested size
// can be used. The three result types go together, though the length is given for just one of
// them.
TEST_F(DbToolFake, resultTypesOfAnotherSizeAreDroppedAndRecreated) {
  connect();
  emptyCatalog();
  cli.addResult(dbtCount(qrxdb::kTypeCountQuery, "DM_CLASRESULT"), {{"1"}});
  cli.addResult(dbtCount(qrxdb::kDistinctLengthQuery, "DM_CLASRESULT"), {{"2048"}});
  tool->ivResultSize = 4096;
  EXPECT_EQ(tool->checkTypeSizes(), 0);
  EXPECT_EQ(tool->ivResultSize, 4096);
  const std::vector<std::string> s = executed();
  // Guards the iterator arithmetic below. The three drops are compared from the end, so the
  // catalog queries before them need not be listed.
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(s.end() - 3, s.end()),
            (std::vector<std::string>{"DROP TYPE QRXMX.DM_CLASRESULT",
                                      "DROP TYPE QRXMX.DM_CLUSRESULT",
                                      "DROP TYPE QRXMX.DM_REGRESULT"}));
  EXPECT_EQ(tool->ivWarnings, 0);
}

TEST_F(DbToolFake, resultTypeInUseKeepsItsSizeWithAWarning) {
  connect();
  emptyCatalog();
  cli.addResult(dbtCount(qrxdb::kTypeCountQuery, "DM_CLASRESULT"), {{"1"}});
  cli.addResult(dbtCount(qrxdb::kDistinctLengthQuery, "DM_CLASRESULT"), {{"2048"}});
  tool->ivResultSize = 4096;
  // The first drop is refused: a table uses the type.
  // Ten existence queries and one length query come first.
  for (int i = 0; i < 11; ++i) cli.failNext("ExecDirect", SQL_SUCCESS, "", "");
  // The failures queue up and each statement takes one. The eleven successes before it let the
  // queries through, so this one hits the twelfth statement, the first DROP TYPE.
  cli.failNext("ExecDirect", SQL_ERROR, "42893", "the type is in use");
  EXPECT_EQ(tool->checkTypeSizes(), 0);
  // With the drop refused the type remains at 2048 bytes, and the requested 4096 is given up in
  // its favour.
  EXPECT_EQ(tool->ivResultSize, 2048);
  EXPECT_EQ(tool->ivWarnings, 1);
}

// --- routines and ALTER statements --------------------------------------------------

TEST(DbToolDdl, stripParameterNamesKeepsTypes) {
  // The first word of each parameter is its name and goes away; the rest, such as FOR BIT DATA,
  // stays. A comma within nested parentheses does not begin a new parameter, but it is also
  // written with a blank after it, so DECIMAL(10,2) comes out as DECIMAL(10, 2). An empty list is
  // left alone.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"QRXMX.F(m QRXMX.DM_ClasModel, r VARCHAR(10) FOR BIT DATA) ",
       "QRXMX.F(QRXMX.DM_ClasModel, VARCHAR(10) FOR BIT DATA) "},
      {"QRXMX.G(d DECIMAL(10,2))", "QRXMX.G(DECIMAL(10, 2))"},
      {"QRXMX.H( ) ", "QRXMX.H( ) "},
      {"QRXMX.K(a INTEGER,b DOUBLE)", "QRXMX.K(INTEGER, DOUBLE)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dbtStr(QRXDBSetup::stripParameterNames(QRXString(c.in))), c.out) << c.in;
}

// The rewritten text keeps the signature without names and modes, and the clauses that can be
// altered. RETURNS and LANGUAGE are dropped. For CREATE METHOD the text ends after the external
// name, so FENCED goes too.
TEST_F(DbToolFake, rewriteDdlAltersWhatTheScriptsCreate) {
  connect();
  const struct {
    const char* create;
    const char* alter;
  } cases[] = {
      {" CREATE FUNCTION QRXMX.F(m QRXMX.DM_ClasModel, r VARCHAR(10) FOR BIT DATA) RETURNS "
       "INTEGER EXTERNAL NAME 'qrxdall!udf_x' FENCED THREADSAFE",
       "ALTER FUNCTION QRXMX.F(QRXMX.DM_ClasModel, VARCHAR(10) FOR BIT DATA) EXTERNAL NAME "
       "'qrxdall!udf_x' FENCED THREADSAFE"},
      {" CREATE PROCEDURE QRXMX.P(IN a INTEGER) LANGUAGE C EXTERNAL NAME 'qrxx!stp_p' NOT FENCED "
       "NOT THREADSAFE",
       "ALTER PROCEDURE QRXMX.P(INTEGER) EXTERNAL NAME 'qrxx!stp_p' NOT FENCED NOT THREADSAFE"},
      {" ALTER TYPE QRXMX.T ADD METHOD m(a INTEGER) RETURNS INTEGER LANGUAGE C FENCED",
       // The blank that stood before RETURNS stays before the options.
       " ALTER TYPE QRXMX.T ALTER METHOD m(INTEGER)  FENCED"},
      {" CREATE METHOD m(a INTEGER) FOR QRXMX.T EXTERNAL NAME 'qrxx!m' FENCED",
       "ALTER METHOD m(INTEGER) FOR QRXMX.T EXTERNAL NAME 'qrxx!m'"},
  };
  for (const auto& c : cases) {
    cli.clearLog();
    EXPECT_EQ(tool->rewriteDdl(QRXString(c.create)), 0);
    // Compares the whole list, so exactly one statement may be sent for each text.
    EXPECT_EQ(executed(), std::vector<std::string>{c.alter}) << c.create;
  }
  cli.clearLog();
  EXPECT_EQ(tool->rewriteDdl(QRXString(" CREATE TABLE QRXMX.T (A INTEGER)")), 0);
  // A method whose external name ends the text has nothing to re-point.
  EXPECT_EQ(tool->rewriteDdl(QRXString("EXTERNAL NAME CREATE METHOD")), 0);
  // The log was cleared once before both calls, so this covers the table and the incomplete
  // method: each returns 0 and sends nothing.
  EXPECT_TRUE(executed().empty());
}

TEST_F(DbToolFake, dropRoutinesDropsWithoutDependentsAndRepeats) {
  connect();
  // A row holds the specific name and the type the method belongs to; the second is needed for the
  // ALTER TYPE.
  cli.addResult(qrxdb::kMethodsQuery, {{"M1", "DM_CLASMODEL"}});
  cli.addResult(qrxdb::kFunctionsQuery, {{"QRXMX.SQL0001"}, {"QRXMX.bad;name"}});
  // The fake answers the same rows again: the repeated methods query (the
  // seventh statement) is made to fail, which ends the step.
  for (int i = 0; i < 6; ++i) cli.failNext("ExecDirect", SQL_SUCCESS, "", "");
  cli.failNext("ExecDirect", SQL_ERROR, "57011", "stop");
  EXPECT_EQ(tool->dropRoutines(), -2);
  const std::vector<std::string> s = executed();
  // The order is the methods query, two statements for the method, the functions query, two drops,
  // and the methods query again. The indexes below rely on it.
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ(s[1], "DROP SPECIFIC METHOD QRXMX.M1");
  // A method takes two steps: first its body is dropped, then its declaration is removed from the
  // type.
  EXPECT_EQ(s[2], "ALTER TYPE QRXMX.DM_CLASMODEL DROP SPECIFIC METHOD M1");
  EXPECT_EQ(s[4], "DROP SPECIFIC FUNCTION QRXMX.SQL0001");
  EXPECT_EQ(s[5], "DROP SPECIFIC FUNCTION QRXMX.\"bad;name\"");
  EXPECT_EQ(s[6], qrxdb::kMethodsQuery);
}

TEST_F(DbToolFake, dropRoutinesEndsWithTheProcedures) {
  connect();
  // Methods and functions have no rows here, so one pass over them is enough and the step goes on
  // to the procedures.
  cli.addResult(qrxdb::kProceduresQuery, {{"QRXMX.P1"}});
  EXPECT_EQ(tool->dropRoutines(), 0);
  const std::vector<std::string> s = executed();
  // Three queries and one drop: the procedures are not queried again after the drop.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[3], "DROP SPECIFIC PROCEDURE QRXMX.P1");
}

// The part after the schema is quoted when it is not an ordinary name, with a quote inside it
// doubled: a"b becomes "a""b". Unquoted, a semicolon in a name would end the DROP statement early.
// A name without a schema is accepted as well.
TEST(DbToolNames, catalogNamesAreDelimitedUnlessOrdinary) {
  EXPECT_EQ(qrxDbCatalogName("QRXMX.CLASSIFMODELS"), "QRXMX.CLASSIFMODELS");
  EXPECT_EQ(qrxDbCatalogName("QRXMX.T; DROP TABLE X"), "QRXMX.\"T; DROP TABLE X\"");
  EXPECT_EQ(qrxDbCatalogName("QRXMX.a\"b"), "QRXMX.\"a\"\"b\"");
  EXPECT_EQ(qrxDbCatalogName("SQL0001"), "SQL0001");
}

}  // namespace
