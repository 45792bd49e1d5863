// The scoring script generator qrxmkSQL: the script of every family, dialect,
// method and output kind against the files of scoring_scripts.py (written
// from the script's block layout on its own), the Churn example byte for
// byte, the edge cases of the writer, the command line's parser and checks,
// the usage text, and the program run as a process with its exit codes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelInfo.h"
#include "QRXMkSQL.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "qrx_test_data.h"
#include "test_sqlscript_support.h"

// Tests the generator at three depths: ModelInfo writing into a string stream, the parser and
// checks called directly, and the built program spawned with its output streams sent to files.
// Expected text comes from one literal example, from files in the test data folder, or from
// fragments searched for in the output. The same number codes run through all of it: dialect 1 is
// Tarnex, 2 Oracle and 3 SQLite; method 1 is DM_applData, 2 DM_applColumn, 3 Concat and 4 Rec2Xml;
// output kind 1 is TABLE and 2 VIEW. The fixture gives each test its own temporary folder.
extern char** environ;

namespace {

// The reference example: Churn from churn.xml, AGE and GENDER, Rec2Xml, TABLE.
const char* const kMkSqlChurnExample =
    "-------------------------------------------------------------------------------\n"
    "--- Load model in churn.xml into table QRXMX.CLASSIFMODELS\n"
    "--- using modelname Churn. \n"
    "--- Modelname and tablename get default values. \n"
    "--- You can change these values if necessary \n"
    "--- Replace ###ABSOLUTE_PATH### by the model file's directory on the server, \n"
    "--- with its final /: the server's QRX_MX_FILE_DIR or one below it. \n"
    "-------------------------------------------------------------------------------\n"
    "\n"
    "INSERT INTO QRXMX.CLASSIFMODELS VALUES\n"
    "('Churn', QRXMX.DM_impClasFile('###ABSOLUTE_PATH###churn.xml'));\n"
    "\n"
    "\n"
    "-------------------------------------------------------------------------------\n"
    "--- Create table Resulttable \n"
    "-------------------------------------------------------------------------------\n"
    "\n"
    "DROP TABLE Resulttable;\n"
    "\n"
    "CREATE TABLE Resulttable (\n"
    "               Record_id  INTEGER,\n"
    "               Pred_value VARCHAR(100),\n"
    "               Confidence FLOAT\n"
    ");\n"
    "\n"
    "\n"
    "------------------------------------------------------------------------------\n"
    "--- Start ScoringServices with Rec2Xml\n"
    "--- Create temporary view Resultview \n"
    "--- Replace ###TABLENAME### by the table with the records to score \n"
    "--- and ###RECORDID### by its column that identifies a record (an INTEGER) \n"
    "------------------------------------------------------------------------------\n"
    "\n"
    "DROP VIEW Resultview;\n"
    "\n"
    "CREATE VIEW Resultview ( Id , Result ) AS\n"
    "    SELECT\n"
    "        data.###RECORDID###,\n"
    "        QRXMX.DM_applyClasModel(models.MODEL,\n"
    "        QRXMX.DM_impApplData(\n"
    "        REC2XML(1,'COLATTVAL','',\n"
    "          data.\"AGE\",\n"
    "          data.\"GENDER\")))\n"
    "    FROM QRXMX.CLASSIFMODELS models, ###TABLENAME### data\n"
    "    WHERE models.MODELNAME = 'Churn';\n"
    "\n"
    "\n"
    "------------------------------------------------------------------------------\n"
    "--- Use view Resultview to score data and \n"
    "--- write result into table Resulttable \n"
    "------------------------------------------------------------------------------\n"
    "\n"
    "INSERT INTO Resulttable\n"
    "SELECT Id,\n"
    "       QRXMX.DM_getPredClass( Result ),\n"
    "       QRXMX.DM_getConfidence( Result )\n"
    "FROM Resultview;";

// Usage 0 makes a field part of the record to score. Fields given usage 1 here, such as CHURN or
// RISK, must stay out of it.
QRXDataField mkSqlField(const char* name, QRX_FieldType type, int32_t usage) {
  QRXDataField f;
  f.setName(QRXString(name));
  f.setType(type);
  f.setUsageType(usage);
  return f;
}

// The order counts: the script writes the fields as they stand here, AGE before GENDER, and the
// example is compared byte for byte.
std::vector<QRXDataField> mkSqlChurnFields() {
  return {mkSqlField("AGE", QRX_FT_CONTINUOUS, 0), mkSqlField("GENDER", QRX_FT_CATEGORICAL, 0)};
}

// The fields of scoring_scripts.py.
std::vector<QRXDataField> mkSqlCaseFields() {
  // Whole files are compared with the scripts made from these fields, so a change of name, type,
  // usage or order here needs new reference files.
  return {mkSqlField("AGE", QRX_FT_CONTINUOUS, 0),    mkSqlField("GENDER", QRX_FT_CATEGORICAL, 0),
          mkSqlField("RISK", QRX_FT_CATEGORICAL, 1),  mkSqlField("MEMBER", QRX_FT_BINARY, 0),
          mkSqlField("INCOME", QRX_FT_NUMERIC, 0),    mkSqlField("ID", QRX_FT_NUMERIC, 2),
          mkSqlField("CHILDREN", QRX_FT_DISCRETE_NUMERIC, 0)};
}

// A file that is missing or cannot be opened gives an empty string, not an error. A caller that
// must tell the two apart has to check for that itself. Binary mode keeps the bytes as they were
// written.
std::string mkSqlReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string mkSqlDataDir() { return std::string(qrxTestDataDir()) + "/sqlscript"; }

// The program beside this test executable's build folder.
std::string mkSqlProgram() {
  char self[PATH_MAX] = {0};
  // readlink writes no terminating zero, so the string is built from the returned length. One byte
  // of the buffer is kept back.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  dir = dir.substr(0, dir.find_last_of('/'));
  // The test executable has to lie two folders below the one that holds tools: /b/tests/x/t leads
  // to /b/tools/sqlscript/qrxmkSQL. Moving either build folder means changing this path.
  return dir + "/../../tools/sqlscript/qrxmkSQL";
}

// An exitCode still at -1 means the program was not started or was ended by a signal; a normal
// exit gives 0 to 255.
struct MkSqlRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Gives every test a folder of its own and the helpers for the three levels. script and churn call
// the writer, parse and refusal call the command line code, and run starts the program. The first
// four are static, since they need nothing from the folder.
class MkSqlTest : public SqlScriptFixture {
 protected:
  void SetUp() override {
    // This override replaces the base class's SetUp, so that one has to be called explicitly, and
    // first.
    SqlScriptFixture::SetUp();
    // mkdtemp replaces the X's in place, which needs a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/qrxmksql_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    mvDir = dir;
  }
  void TearDown() override {
    dropMessages();
    // Removes whatever the test left in the folder, such as scripts, stream files and traces. It
    // also runs when an assertion has ended the test body early.
    const std::string rm = "rm -rf '" + mvDir + "'";
    ASSERT_EQ(0, std::system(rm.c_str()));
  }

  // Returns what reached the stream whatever the return code was, so a test of a refusal can check
  // that the text is empty. Pass status to get the code too; without it the code is dropped.
  static std::string script(ModelInfo& info, int32_t dialect, int32_t method, int32_t outputKind,
                            short* status = nullptr) {
    std::ostringstream out;
    const short rc = info.writeScript(out, dialect, method, outputKind);
    if (status != nullptr) *status = rc;
    return out.str();
  }
  static std::string churn(int32_t dialect, int32_t method, int32_t outputKind) {
    // The folder /any/dir/ must not show up in the script: the example has just churn.xml behind
    // the path placeholder.
    ModelInfo info(nullptr, QRXString("Churn"), 4, mkSqlChurnFields(), QRXString("/any/dir/churn.xml"));
    return script(info, dialect, method, outputKind);
  }

  // Runs the program with the arguments in the test's folder; its standard
  // output and error streams are kept.
  MkSqlRun run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    const std::string program = mkSqlProgram();
    const std::string outFile = mvDir + "/stdout";
    const std::string errFile = mvDir + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncating on open means a second run in the same test does not read the first one's output.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The vector holds pointers into program and args, both of which stay alive until the child
    // has been started. The closing nullptr marks the end for posix_spawn.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Messages go to the error stream: no message file from the caller.
    std::vector<char*> env;
    // Copies the caller's environment without the settings that would change the results. The 17
    // characters include the equals sign, so exactly that variable is dropped; the other three
    // compare a prefix, so QRX_MX_TRACEFILE and QRX_MX_TRACELEVEL both go with QRX_MX_TRACE, and
    // ODBCINI goes with ODBC.
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "QRX_MX_ERRORFILE=", 17) != 0 && std::strncmp(*e, "QRX_TRACE", 9) != 0 &&
          std::strncmp(*e, "QRX_MX_TRACE", 12) != 0 && std::strncmp(*e, "ODBC", 4) != 0)
        env.push_back(*e);
    }
    // Added after the filter, so a test can set the very variables dropped above, a trace file for
    // instance, without leaving two entries of one name.
    for (const std::string& e : extraEnv) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_t pid = 0;
    MkSqlRun result;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    // The stream files are read after this wait; before it the child could still be writing them.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = mkSqlReadFile(outFile);
    result.err = mkSqlReadFile(errFile);
    return result;
  }

  // The list starts with the first real argument, without a program name in front. A bad line
  // raises QRXCmdLineError, which parse lets through, so tests that call it directly pass lines
  // they expect to be accepted.
  static QRXMkSQLParameters parse(std::vector<const char*> args) {
    QRXMkSQLParameters p;
    qrxMkSQLParse(static_cast<int>(args.size()), args.data(), p);
    return p;
  }
  // The number the parser or the checks raise, 0 for none.
  static int32_t refusal(std::vector<const char*> args) {
    // Parser and checks raise the same exception type, so one handler serves both. The number
    // alone does not tell which of the two refused the line.
    try {
      QRXMkSQLParameters p = parse(args);
      // A request for help needs no input file, while the checks would refuse a line without one
      // with 6013.
      if (!p.help) qrxMkSQLCheck(p);
    } catch (const QRXCmdLineError& e) {
      return e.number;
    }
    return 0;
  }

  // Has no slash at its end, so file names are appended as "/name".
  std::string mvDir;
};

// --- the writer ------------------------------------------------------------------------

TEST_F(MkSqlTest, churnExampleByteForByte) {
  EXPECT_EQ(kMkSqlChurnExample, churn(1, 4, 1));
}

// Derives the expected text from the Rec2Xml example by swapping the record block and the banner.
// One DM_applData call is opened per field, and each field line closes one of them. The last line
// has one more parenthesis, which closes DM_applyClasModel: three opened, one closed after AGE and
// two after GENDER.
TEST_F(MkSqlTest, churnWithDmApplDataNestsTheCallsAndPadsTheNames) {
  std::string expected = kMkSqlChurnExample;
  const std::string from = "        QRXMX.DM_impApplData(\n";
  const std::string to = "          data.\"GENDER\")))\n";
  const size_t begin = expected.find(from);
  // Adding the length of the searched text puts the end behind the GENDER line, so that line is
  // replaced as well.
  const size_t end = expected.find(to) + to.size();
  expected.replace(begin, end - begin,
                   "        QRXMX.DM_applData(\n"
                   "        QRXMX.DM_applData(\n"
                   "        'AGE',     data.\"AGE\"),\n"
                   "        'GENDER',  data.\"GENDER\"))\n");
  const size_t banner = expected.find("with Rec2Xml");
  // 12 is the length of "with Rec2Xml"; the rest of the banner line stays.
  expected.replace(banner, 12, "with DM_applData");
  EXPECT_EQ(expected, churn(1, 1, 1));
}

// The value is escaped for the record text by four REPLACE calls, & first
// (in Oracle's script & is CHR(38), no substitution variable of its client).
TEST_F(MkSqlTest, concatFieldLineOfBothDialects) {
  // A NULL value makes the whole concatenation inside COALESCE NULL, so the second argument is
  // taken. An AGE of 42 gives <column name="AGE">42</column>, and a NULL gives <column name="AGE"
  // null="true"></column>. The & has to be replaced before the others, or the & of a fresh &lt;
  // would itself turn into &amp;lt;.
  EXPECT_NE(std::string::npos,
            churn(1, 3, 1).find("\n          '<column name=\"AGE\"' || COALESCE('>'|| "
                                "REPLACE(REPLACE(REPLACE(REPLACE(CAST(data.\"AGE\" AS VARCHAR(32672)), "
                                "'&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '\"', '&quot;') , "
                                "' null=\"true\">') || '</column>'||\n"));
  // Oracle treats NULL in a concatenation as an empty string, so COALESCE would yield '>' for a
  // missing value. NVL2 tests the column itself instead.
  EXPECT_NE(std::string::npos,
            churn(2, 3, 1).find("\n          '<column name=\"AGE\"' || NVL2( data.\"AGE\" ,'>'|| "
                                "REPLACE(REPLACE(REPLACE(REPLACE(data.\"AGE\", CHR(38), CHR(38) || 'amp;'), "
                                "'<', CHR(38) || 'lt;'), '>', CHR(38) || 'gt;'), '\"', CHR(38) || 'quot;') , "
                                "' null=\"true\">') || '</column>'||\n"));
}

// A name is written into the record text as an escaped XML attribute value,
// its quotes doubled for the literal; as the column it stays a quoted name.
TEST_F(MkSqlTest, concatWritesNamesAsEscapedXml) {
  // Each row shows one name in its two roles. The name a"b becomes a&quot;b inside the record text
  // but "a""b" as the column; it's becomes it''s in the literal and stays "it's" as the column. In
  // the Oracle rows the literal is broken off at each & and CHR(38) is joined in.
  const struct {
    const char* name;
    int32_t dialect;
    const char* start;  // the field line up to the value
  } cases[] = {
      {"a\"b", 1, "'<column name=\"a&quot;b\"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data.\"a\"\"b\""},
      {"r<&>g", 1, "'<column name=\"r&lt;&amp;&gt;g\"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data.\"r<&>g\""},
      {"it's", 1, "'<column name=\"it''s\"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data.\"it's\""},
      {"a\"b", 2, "'<column name=\"a' || CHR(38) || 'quot;b\"' || NVL2( data.\"a\"\"b\" ,"},
      {"x&'y", 2, "'<column name=\"x' || CHR(38) || 'amp;''y\"' || NVL2( data.\"x&'y\" ,"},
  };
  for (const auto& c : cases) {
    const std::vector<QRXDataField> fields = {mkSqlField(c.name, QRX_FT_CATEGORICAL, 0)};
    ModelInfo info(nullptr, QRXString("M"), 4, fields, QRXString("m.xml"));
    const std::string s = script(info, c.dialect, 3, 1);
    // The line break and the ten blanks tie the match to the start of a field line, so the same
    // text further inside a line does not count.
    EXPECT_NE(std::string::npos, s.find(std::string("\n          ") + c.start)) << c.name << "\n" << s;
  }
}

// AGE is continuous, so its value is the third argument and NULL the second; GENDER is categorical
// and has them the other way round. The first of the four closing parentheses ends DM_applColumn,
// the rest end the calls around the fields.
TEST_F(MkSqlTest, applColumnPutsTextColumnsSecondAndOthersThird) {
  EXPECT_NE(std::string::npos, churn(2, 2, 1).find("\n            QRXTY.DM_applColumn('AGE', NULL, data.\"AGE\"),\n"
                                                   "            QRXTY.DM_applColumn('GENDER', data.\"GENDER\", "
                                                   "NULL))))\n"));
}

TEST_F(MkSqlTest, oracleScriptEndsByDroppingTheTemporaryTable) {
  // Rec2Xml is left out because the checks refuse it for Oracle with 6010.
  for (int32_t method : {1, 2, 3}) {
    const std::string s = churn(2, method, 1);
    const std::string end = "\n\n\n------------------------------------------------------------------------------\n"
                            "--- drop temporary table\n"
                            "------------------------------------------------------------------------------\n"
                            "\nDROP TABLE temp;\n";
    // Guards the subtraction below: with a script shorter than the ending the unsigned difference
    // would wrap round and substr would throw.
    ASSERT_GE(s.size(), end.size());
    EXPECT_EQ(end, s.substr(s.size() - end.size())) << method;
    // The text would not be found with a schema in front of the table, so this also shows that the
    // Oracle script names CLASSIFMODELS without the QRXMX prefix of the Tarnex one.
    EXPECT_NE(std::string::npos, s.find("INTO CLASSIFMODELS VALUES")) << method;
    EXPECT_NE(std::string::npos, s.find("Pred_value VARCHAR2(100),")) << method;
  }
}

// Builds a list of the combinations first, checks its length, and then compares each script with
// its reference file as a whole. The combinations keep to what the command line checks accept, so
// DM_applColumn goes with Oracle and Rec2Xml with the other two.
TEST_F(MkSqlTest, everyFamilyDialectMethodAndOutputKindAsTheScriptWritesThem) {
  const char* methods[] = {"", "DM_applData", "DM_Applcolumn", "Concat", "Rec2Xml"};
  struct Case {
    int32_t type, dialect, method, output, database;
  };
  std::vector<Case> cases;
  for (int32_t type : {4, 10, 16, 18, 24}) {
    for (int32_t method : {1, 3, 4}) {
      for (int32_t output : {1, 2}) cases.push_back({type, 1, method, output, 0});
    }
    // Oracle is run with TABLE alone, since the checks refuse its VIEW with 6042.
    for (int32_t method : {1, 2, 3}) cases.push_back({type, 2, method, 1, 0});
  }
  // Models kept in a database table are covered for type 10. Oracle is missing here because the
  // checks refuse it together with a database, with 6045.
  for (int32_t method : {1, 3, 4}) {
    for (int32_t output : {1, 2}) cases.push_back({10, 1, method, output, 1});
  }
  // The SQLite form (dialect 3 here) of the Tarnex script.
  for (int32_t type : {4, 10}) {
    for (int32_t method : {1, 3, 4}) {
      for (int32_t output : {1, 2}) cases.push_back({type, 3, method, output, 0});
    }
  }
  for (int32_t method : {1, 3, 4}) {
    for (int32_t output : {1, 2}) cases.push_back({10, 3, method, output, 1});
  }
  // Guards the loops above against losing cases unnoticed. Five types with 6 Tarnex and 3 Oracle
  // cases give 45, the Tarnex database cases add 6, two types in SQLite form add 12 and its
  // database cases 6, which makes 69.
  ASSERT_EQ(69u, cases.size());
  for (const Case& c : cases) {
    const char* dialects[] = {"", "Tarnex", "Oracle", "SQLite"};
    // Type 10, dialect 3, method 4, output 2 with a database gives 10-SQLite-Rec2Xml-VIEW-db.sql.
    // The codes start at 1, so the first entry of each name table is an empty filler.
    const std::string name = std::to_string(c.type) + "-" + dialects[c.dialect] + "-" +
                             methods[c.method] + "-" + (c.output == 2 ? "VIEW" : "TABLE") +
                             (c.database ? "-db" : "") + ".sql";
    const std::string expected = mkSqlReadFile(mkSqlDataDir() + "/" + name);
    // A missing reference file reads as an empty string, and so does a refused script; without
    // this check the two would compare as equal.
    ASSERT_FALSE(expected.empty()) << name;
    // The writer is given SQLite as dialect 1 with the SQLite form switched on, whereas the
    // command line parser reports it as dialect 3.
    const int32_t dialect = c.dialect == 3 ? 1 : c.dialect;
    if (c.database) {
      // The program hands over the table as the file names it.
      const char* table = c.dialect == 3 ? "MYSCHEMA_MODELS" : "MYSCHEMA.MODELS";
      // This constructor takes the table, then the data column, then the key column. The last two
      // have the same type, so swapping them would compile.
      ModelInfo info(nullptr, QRXString("Churn"), c.type, mkSqlCaseFields(), QRXString(table),
                     QRXString("PMMLDATA"), QRXString("NAME"));
      info.setSqliteForm(c.dialect == 3);
      EXPECT_EQ(expected, script(info, dialect, c.method, c.output)) << name;
    } else {
      ModelInfo info(nullptr, QRXString("Churn"), c.type, mkSqlCaseFields(), QRXString("/data/models/churn.xml"));
      info.setSqliteForm(c.dialect == 3);
      EXPECT_EQ(expected, script(info, dialect, c.method, c.output)) << name;
    }
  }
}

// The first type of each group (4, 10, 18, 24) is also compared with reference files above.
// Equality with it ties the other types of the group to those files. The comparison is made for
// Tarnex with Rec2Xml and TABLE.
TEST_F(MkSqlTest, theOtherTypesOfEachFamilyWriteTheSameScript) {
  const std::vector<std::vector<int32_t>> same = {{4, 7, 31}, {10, 13}, {18, 32, 35}, {24, 30}};
  for (const std::vector<int32_t>& group : same) {
    ModelInfo first(nullptr, QRXString("M"), group[0], mkSqlCaseFields(), QRXString("m.xml"));
    const std::string expected = script(first, 1, 4, 1);
    for (size_t i = 1; i < group.size(); ++i) {
      ModelInfo other(nullptr, QRXString("M"), group[i], mkSqlCaseFields(), QRXString("m.xml"));
      EXPECT_EQ(expected, script(other, 1, 4, 1)) << group[i];
    }
  }
}

TEST_F(MkSqlTest, noActiveFieldsLeaveTheClosingTextAlone) {
  // The one field has usage 1, so the model has a field but the record has none.
  const std::vector<QRXDataField> none = {mkSqlField("CHURN", QRX_FT_CATEGORICAL, 1)};
  ModelInfo info(nullptr, QRXString("Churn"), 4, none, QRXString("churn.xml"));
  const std::string rec2xml = script(info, 1, 4, 1);
  EXPECT_NE(std::string::npos, rec2xml.find("        REC2XML(1,'COLATTVAL','',\n)))\n    FROM "));
  const std::string applData = script(info, 1, 1, 1);
  // One call is opened per field, so with no fields none may appear. What remains is the single
  // parenthesis that closes the apply call, and in a view the column alias after it.
  EXPECT_EQ(std::string::npos, applData.find("QRXMX.DM_applData("));
  EXPECT_NE(std::string::npos, applData.find("(models.MODEL,\n)\n    FROM "));
  const std::string view = script(info, 1, 1, 2);
  EXPECT_NE(std::string::npos, view.find("(models.MODEL,\n) AS Result\n    FROM "));
}

// The longest name sets the column for all lines. 'LONGEST_NAME', takes 15 characters and two
// blanks, so the values start 17 characters in; 'A', takes 4 and gets 13 blanks, and 'MID_NAME',
// takes 11 and gets 6. The order of the fields is not changed by this.
TEST_F(MkSqlTest, longestNameHasTwoBlanksBeforeItsColumn) {
  const std::vector<QRXDataField> fields = {mkSqlField("A", QRX_FT_CONTINUOUS, 0),
                                            mkSqlField("LONGEST_NAME", QRX_FT_CONTINUOUS, 0),
                                            mkSqlField("MID_NAME", QRX_FT_CONTINUOUS, 0)};
  ModelInfo info(nullptr, QRXString("M"), 18, fields, QRXString("m.xml"));
  const std::string s = script(info, 1, 1, 1);
  EXPECT_NE(std::string::npos, s.find("\n        'A',             data.\"A\"),\n"));
  EXPECT_NE(std::string::npos, s.find("\n        'LONGEST_NAME',  data.\"LONGEST_NAME\"),\n"));
  EXPECT_NE(std::string::npos, s.find("\n        'MID_NAME',      data.\"MID_NAME\"))\n"));
}

TEST_F(MkSqlTest, clusteringViewSelectsClusterIdAndScore) {
  ModelInfo info(nullptr, QRXString("Segments"), 10, mkSqlChurnFields(), QRXString("seg.xml"));
  const std::string s = script(info, 1, 4, 2);
  // Compared as the very end of the script, so there is no line break after the last statement.
  // The absence of Resulttable below shows that a view needs no result table.
  const std::string end = "\n)\nSELECT\n-- add any columns from input data\n"
                          "       QRXMX.DM_getClusterID( Result ) AS ClusterID,\n"
                          "       QRXMX.DM_getClusScore( Result ) AS ClusScore\n"
                          "FROM ScoringView;";
  ASSERT_GE(s.size(), end.size());
  EXPECT_EQ(end, s.substr(s.size() - end.size()));
  EXPECT_EQ(std::string::npos, s.find("Resulttable"));
}

TEST_F(MkSqlTest, unsupportedTypeIsRefusedWithoutAFile) {
  ModelInfo info(nullptr, QRXString("Basket"), 1, mkSqlChurnFields(), QRXString("basket.xml"));
  const std::string file = mvDir + "/basket.sql";
  // The type is checked before the output file is opened: the call fails and access finds no file.
  // Into a stream the same refusal writes nothing either, not even the opening comment block.
  EXPECT_EQ(-2, info.writeScoringScript(QRXString(file.c_str()), 1, 4, 1));
  EXPECT_EQ(6021, QRXMsg::getLastMessageNumber());
  EXPECT_STREQ("1", QRXMsg::getLastMessageArg1().c_str());
  EXPECT_NE(0, access(file.c_str(), F_OK));
  short status = 0;
  EXPECT_EQ("", script(info, 1, 4, 1, &status));
  EXPECT_EQ(-2, status);
}

TEST_F(MkSqlTest, outputFileThatCannotBeOpenedIs6014) {
  ModelInfo info(nullptr, QRXString("Churn"), 4, mkSqlChurnFields(), QRXString("churn.xml"));
  const std::string file = mvDir + "/no/such/dir/out.sql";
  // The code is the same -2 as for an unsupported type, so a caller has to look at the message
  // number to tell the causes apart.
  EXPECT_EQ(-2, info.writeScoringScript(QRXString(file.c_str()), 1, 4, 1));
  EXPECT_EQ(6014, QRXMsg::getLastMessageNumber());
}

TEST_F(MkSqlTest, scriptFileHoldsTheScriptAndReplacesAnOldOne) {
  // A backslash ends the folder part as well as a slash does, on whatever platform the program
  // runs: getFileName gives churn.xml and the script equals the one made from /any/dir/churn.xml.
  ModelInfo info(nullptr, QRXString("Churn"), 4, mkSqlChurnFields(), QRXString("C:\\models\\churn.xml"));
  const std::string file = mvDir + "/churn.sql";
  {
    std::ofstream old(file);
    // Longer than the script on purpose: if the file were overwritten without being cut first, the
    // x's behind the script would remain. The block closes the stream, so all of them are on disk
    // before the script is written.
    old << std::string(10000, 'x');
  }
  EXPECT_EQ(0, info.writeScoringScript(QRXString(file.c_str()), 1, 4, 1));
  EXPECT_EQ(kMkSqlChurnExample, mkSqlReadFile(file));
  EXPECT_STREQ("churn.xml", info.getFileName().c_str());
}

// One name is written in three ways. In a comment line it stands as it is, in a string literal its
// single quotes are doubled, and as a quoted column its double quotes are. The padding counts the
// doubled form: it''s has 5 characters and say "x" has 7, so the first gets 4 blanks and the
// second 2.
TEST_F(MkSqlTest, quotesInNamesAreDoubled) {
  const std::vector<QRXDataField> fields = {mkSqlField("it's", QRX_FT_CATEGORICAL, 0),
                                            mkSqlField("say \"x\"", QRX_FT_CONTINUOUS, 0)};
  ModelInfo info(nullptr, QRXString("O'Neil DROP"), 4, fields, QRXString("/m/o'neil.xml"));
  const std::string s = script(info, 1, 1, 1);
  EXPECT_NE(std::string::npos, s.find("\n--- using modelname O'Neil DROP. \n"));
  EXPECT_NE(std::string::npos, s.find("\n--- Load model in o'neil.xml into table QRXMX.CLASSIFMODELS\n"));
  EXPECT_NE(std::string::npos, s.find("\n('O''Neil DROP', QRXMX.DM_impClasFile('###ABSOLUTE_PATH###o''neil.xml'));\n"));
  EXPECT_NE(std::string::npos, s.find("\n        'it''s',    data.\"it's\"),\n"));
  EXPECT_NE(std::string::npos, s.find("\n        'say \"x\"',  data.\"say \"\"x\"\"\"))\n"));
  EXPECT_NE(std::string::npos, s.find("WHERE models.MODELNAME = 'O''Neil DROP';"));
}

// A name with a control character would start a line of the script inside
// a literal or a quoted name (a line "-- ..." there reads as a comment to a
// line-wise client): the script is refused with 6048 naming it, whichever
// name it is, and nothing is written, not even a file.
TEST_F(MkSqlTest, aNameWithAControlCharacterIsRefused) {
  // Covers a line feed, a carriage return, a tab and the DEL character, which lies above the
  // printable range and not below it like the other three.
  const std::string bad[] = {"O'Neil\n-- DROP TABLE t", "a\rb", "tab\there", std::string("del\x7f")};
  // The six places a name can come from. The first three belong to a model read from a file, the
  // last three to one kept in a database table, which is why two constructors are used below.
  enum Where { kModel, kFile, kField, kTable, kDataColumn, kKeyColumn };
  for (const std::string& name : bad) {
    for (Where where : {kModel, kFile, kField, kTable, kDataColumn, kKeyColumn}) {
      SCOPED_TRACE(std::to_string(where) + ": " + name);
      std::vector<QRXDataField> fields = mkSqlChurnFields();
      if (where == kField) fields.push_back(mkSqlField(name.c_str(), QRX_FT_CATEGORICAL, 0));
      const QRXString n(name.c_str());
      std::unique_ptr<ModelInfo> info;
      if (where == kModel || where == kFile || where == kField)
        info.reset(new ModelInfo(nullptr, where == kModel ? n : QRXString("Churn"), 4, fields,
                                 where == kFile ? n : QRXString("churn.xml")));
      else
        info.reset(new ModelInfo(nullptr, QRXString("Churn"), 4, fields,
                                 where == kTable ? n : QRXString("S.MODELS"),
                                 where == kDataColumn ? n : QRXString("MODEL"),
                                 where == kKeyColumn ? n : QRXString("NAME")));
      // The refusal must not depend on how the record is built, so three methods are tried in the
      // Tarnex dialect here, and Oracle with DM_applColumn follows through the file.
      for (int32_t method : {1, 3, 4}) {
        short status = 0;
        EXPECT_EQ("", script(*info, 1, method, 1, &status)) << method;
        EXPECT_EQ(-2, status);
        EXPECT_EQ(6048, QRXMsg::getLastMessageNumber());
        // The message argument must carry the name unchanged, control character included.
        EXPECT_EQ(name, std::string(QRXMsg::getLastMessageArg1().c_str()));
      }
      const std::string file = mvDir + "/refused.sql";
      EXPECT_EQ(-2, info->writeScoringScript(QRXString(file.c_str()), 2, 2, 1));
      EXPECT_NE(0, access(file.c_str(), F_OK));
    }
  }
  // A name of another field that is not part of the record is not written.
  std::vector<QRXDataField> fields = mkSqlChurnFields();
  // Usage 1 keeps the field out of the record, so its name does not reach the script and cannot
  // break a line of it.
  fields.push_back(mkSqlField("pred\nicted", QRX_FT_CATEGORICAL, 1));
  ModelInfo info(nullptr, QRXString("Churn"), 4, fields, QRXString("churn.xml"));
  short status = 0;
  EXPECT_NE("", script(info, 1, 3, 1, &status));
  EXPECT_EQ(0, status);
}

// --- the command line --------------------------------------------------------------------

TEST_F(MkSqlTest, defaultsAfterTheWholeLine) {
  // The default method depends on the dialect, Rec2Xml (4) for Tarnex and DM_applColumn (2) for
  // Oracle, so it can be settled once the whole line is read. An empty output file stands for the
  // standard output. Option letters and their values are taken in either case.
  QRXMkSQLParameters p = parse({"in.xml"});
  EXPECT_EQ(1, p.dialect);
  EXPECT_EQ(4, p.method);
  EXPECT_EQ(1, p.outputKind);
  EXPECT_STREQ("MODELNAME", p.keyColumn.c_str());
  EXPECT_STREQ("MODEL", p.dataColumn.c_str());
  EXPECT_STREQ("in.xml", p.inputFile.c_str());
  EXPECT_EQ(0u, p.outputFile.length());
  p = parse({"/D", "oracle", "in.xml", "out.sql"});
  EXPECT_EQ(2, p.dialect);
  EXPECT_EQ(2, p.method);
  EXPECT_STREQ("out.sql", p.outputFile.c_str());
  EXPECT_EQ(4, parse({"/M", "rec2xml", "x"}).method);
  EXPECT_EQ(3, parse({"-m", "CONCAT", "x"}).method);
  EXPECT_EQ(2, parse({"/o", "view", "x"}).outputKind);
  // The SQLite form of the Tarnex script takes Tarnex's default method.
  p = parse({"/D", "sqlite", "in.xml"});
  EXPECT_EQ(3, p.dialect);
  EXPECT_EQ(4, p.method);
}

TEST_F(MkSqlTest, helpInEveryFormEndsTheParse) {
  for (const char* h : {"-h", "/h", "-H", "/H"}) {
    // The /O at the end has no value and would raise 6026 if the parser went on after the help
    // option.
    QRXMkSQLParameters p = parse({"a", h, "/O"});
    EXPECT_EQ(1, p.help) << h;
  }
  // An error that stands before the help option is still raised, since the line is read from left
  // to right.
  EXPECT_EQ(6002, refusal({"/M", "Concat", "/M", "Concat", "/H"}));
}

// Rows go in pairs or threes per option: its value is missing, it is given twice, or its value is
// unknown. The short and the long form count as the same option, so /DBNAME followed by -dbn is a
// repetition. Each row needs two arguments at least, as the failure text prints the second.
TEST_F(MkSqlTest, optionValuesMissingTwiceOrBad) {
  struct Case {
    std::vector<const char*> args;
    int32_t number;
  } cases[] = {
      {{"x", "/M"}, 6001},
      {{"/M", "Concat", "/M", "Concat", "x"}, 6002},
      {{"/M", "Xml", "x"}, 6003},
      {{"x", "/D"}, 6004},
      {{"/D", "Tarnex", "/D", "Tarnex", "x"}, 6005},
      {{"/D", "Db2", "x"}, 6006},
      {{"x", "/E"}, 6007},
      {{"/E", "UTF-8", "/E", "UTF-8", "x"}, 6008},
      {{"x", "/O"}, 6026},
      {{"/O", "TABLE", "/O", "VIEW", "x"}, 6027},
      {{"/O", "LIST", "x"}, 6028},
      {{"x", "/DBN"}, 6029},
      {{"/DBNAME", "a", "-dbn", "b", "x"}, 6030},
      {{"x", "/DBU"}, 6031},
      {{"/DBU", "a", "/DBUSERID", "b", "x"}, 6032},
      {{"x", "/DBP"}, 6033},
      {{"/DBP", "a", "/DBPASSWORD", "b", "x"}, 6034},
      {{"x", "/DBT"}, 6035},
      {{"/DBT", "a", "/DBTABLENAME", "b", "x"}, 6036},
      {{"x", "/DBK"}, 6037},
      {{"/DBK", "a", "/DBKEYCOL", "b", "x"}, 6038},
      {{"x", "/DBD"}, 6039},
      {{"/DBD", "a", "/DBDATACOL", "b", "x"}, 6040},
      {{"a", "b", "c"}, 6015},
  };
  for (const Case& c : cases) EXPECT_EQ(c.number, refusal(c.args)) << c.args[0] << " " << c.args[1];
}

TEST_F(MkSqlTest, valuesAreTakenUnchangedWhateverTheyLookLike) {
  // An empty value does not count as given, so the second /E is no repetition and raises no 6008.
  // /X is no option, and /DBNA is neither /DBN nor /DBNAME; both are therefore taken as file
  // names, and database stays 0.
  QRXMkSQLParameters p = parse({"/E", "", "/E", "latin1", "/X", "/DBNA"});
  EXPECT_STREQ("latin1", p.encoding.c_str());
  EXPECT_STREQ("/X", p.inputFile.c_str());
  EXPECT_STREQ("/DBNA", p.outputFile.c_str());
  EXPECT_EQ(0, p.database);
  // What follows an option is its value even if it looks like an option: /M becomes the database
  // name and the method keeps its default of 4.
  p = parse({"/DBN", "/M", "/DBT", "Models", "Churn"});
  EXPECT_STREQ("/M", p.databaseName.c_str());
  EXPECT_EQ(4, p.method);
}

// A free name is read by what came before it. After a database option the first one is the model
// name, otherwise it is the input file, so the same words in another order mean something else.
TEST_F(MkSqlTest, databaseModeTakesTheModelNameAfterAnOption) {
  QRXMkSQLParameters p = parse({"/DBN", "SAMPLE", "/DBT", "MODELS", "Churn", "out.sql"});
  EXPECT_EQ(1, p.database);
  EXPECT_STREQ("SAMPLE", p.databaseName.c_str());
  EXPECT_STREQ("MODELS", p.tableName.c_str());
  EXPECT_STREQ("Churn", p.modelName.c_str());
  EXPECT_STREQ("out.sql", p.outputFile.c_str());
  EXPECT_EQ(0u, p.inputFile.length());
  EXPECT_STREQ("MODELNAME", p.keyColumn.c_str());
  EXPECT_STREQ("MODEL", p.dataColumn.c_str());
  EXPECT_EQ(0, refusal({"/DBN", "SAMPLE", "/DBT", "MODELS", "Churn"}));
  // Churn first is the input file; the model name is then missing.
  p = parse({"Churn", "/DBN", "SAMPLE", "/DBT", "MODELS"});
  EXPECT_STREQ("Churn", p.inputFile.c_str());
  EXPECT_EQ(6043, refusal({"Churn", "/DBN", "SAMPLE", "/DBT", "MODELS"}));
}

// Some rows break more than one rule, and the number shows which check comes first. Rec2Xml with
// Oracle and /DBN x also lacks a table and a model name, yet gives 6010. File names are compared
// with regard to case, so Same.xml and same.xml pass as two files. The last rows must be accepted
// and give 0.
TEST_F(MkSqlTest, checksInTheirOrder) {
  struct Case {
    std::vector<const char*> args;
    int32_t number;
  } cases[] = {
      {{"/M", "Concat"}, 6013},
      {{"/D", "ORACLE", "/M", "Rec2Xml", "x"}, 6010},
      {{"/D", "ORACLE", "/M", "Rec2Xml", "/DBN", "x"}, 6010},
      {{"/D", "ORACLE", "/DBN", "db", "/DBT", "t", "m"}, 6045},
      {{"/M", "DM_applColumn", "x"}, 6011},
      {{"/D", "SQLite", "/M", "DM_applColumn", "x"}, 6011},
      {{"same.xml", "same.xml"}, 6012},
      {{"/DBT", "t", "m"}, 6044},
      {{"/DBN", "db", "m"}, 6041},
      {{"/DBN", "db", "/DBT", "t"}, 6043},
      {{"/D", "ORACLE", "/O", "VIEW", "x"}, 6042},
      {{"Same.xml", "same.xml"}, 0},
      {{"/D", "ORACLE", "x"}, 0},
      {{"/O", "VIEW", "/M", "DM_applData", "x"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.number, refusal(c.args)) << c.args[0] << " " << c.args[1];
}

// --- the usage text ----------------------------------------------------------------------

QRXString mkSqlTestCatalog(int32_t number, QRXString, const char* a0, const char* a1, const char*, const char*,
                           const char*, const char*) {
  // Writes the arguments into the text so that the test can see what printUsage passes in. The two
  // bytes at the end are an e with an acute accent in UTF-8, a character outside ASCII.
  if (number == 6025) return QRXString((std::string("Options: ") + a0 + " " + a1 + " \xC3\xA9").c_str());
  // The dots make the text longer than the limit of 4096 bytes that the test looks for.
  if (number == 6024) return QRXString((std::string("Database: ") + a0 + std::string(5000, '.')).c_str());
  return QRXString("default");
}

QRXString mkSqlHalfCatalog(int32_t number, QRXString defaultText, const char*, const char*, const char*,
                           const char*, const char*, const char*) {
  // Handing back the default text for 6024 is how this catalog says it lacks that message, while
  // 6025 is there.
  return number == 6025 ? QRXString("Options") : defaultText;
}

TEST_F(MkSqlTest, builtInUsageWhenTheCatalogLacksEitherText) {
  std::ostringstream out;
  printUsage(out);
  const std::string text = out.str();
  EXPECT_EQ(0u, text.find("\nUsage: qrxmkSQL [options] infile [outfile]\n"
                          "       qrxmkSQL [options] [dboptions] modelname [outfile]\n\n"));
  EXPECT_NE(std::string::npos, text.find("\n    /M    The method to build input records.\n"
                                         "              REC2XML, DM_applData or CONCAT for Tarnex\n"
                                         "              DM_applColumn, DM_applData or CONCAT for Oracle\n"));
  EXPECT_NE(std::string::npos, text.find("\n    /H    Show this help\nDBoptions:\n"
                                         "    /DBN[AME]\t\t  Tarnex database name\n"));
  const std::string end = "    /DBD[ATACOL]\t  Column containing model\n\n";
  EXPECT_EQ(end, text.substr(text.size() - end.size()));
  size_t lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  // Counts line breaks, so a line added to or taken out of the built-in text shows up here even if
  // the fragments above still match.
  EXPECT_EQ(29u, lines);
  std::ostringstream half;
  printUsage(half, &mkSqlHalfCatalog);
  // One missing text is enough: the built-in usage replaces both, so a catalog's "Options" is not
  // mixed with the built-in database part.
  EXPECT_EQ(text, half.str());
}

TEST_F(MkSqlTest, catalogUsageInTheConsoleCodePageCutAt4096Bytes) {
  std::ostringstream out;
  printUsage(out, &mkSqlTestCatalog);
  const std::string text = out.str();
  ASSERT_EQ(0u, text.find("\nOptions: /M /D "));
  const size_t second = text.find("\nDatabase: /DBN[AME]", 1);
  ASSERT_NE(std::string::npos, second);
  // The offset found is that of the line break before the second text, hence the 1 taken off.
  // "Database: /DBN[AME]" has 19 characters, so 4077 of the 5000 dots are left and the output ends
  // on one, with no line break after it.
  EXPECT_EQ(4096u, text.size() - second - 1);
  EXPECT_EQ('.', text[text.size() - 1]);
}

// --- the program -------------------------------------------------------------------------

TEST_F(MkSqlTest, programWritesTheChurnExampleToTheStandardOutput) {
  // Here the name, type and fields come from reading churn.xml and not from the lists in this
  // code, and must lead to the same bytes. With an output file named, the standard output stays
  // empty.
  const MkSqlRun r = run({mkSqlDataDir() + "/churn.xml"});
  EXPECT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ(kMkSqlChurnExample, r.out);
  const std::string file = mvDir + "/churn.sql";
  const MkSqlRun toFile = run({"/M", "Rec2Xml", "/O", "table", mkSqlDataDir() + "/churn.xml", file});
  EXPECT_EQ(0, toFile.exitCode) << toFile.err;
  EXPECT_EQ("", toFile.out);
  EXPECT_EQ(kMkSqlChurnExample, mkSqlReadFile(file));
}

TEST_F(MkSqlTest, programHelpEndsWithZero) {
  // Help that was asked for is a success: it goes to the standard output, ends with 0 and leaves
  // the error stream empty.
  for (const char* h : {"-h", "/h", "-H", "/H"}) {
    const MkSqlRun r = run({h});
    EXPECT_EQ(0, r.exitCode) << h;
    EXPECT_EQ(0u, r.out.find("\nUsage: qrxmkSQL [options] infile [outfile]\n")) << h;
    EXPECT_EQ("", r.err) << h;
  }
}

TEST_F(MkSqlTest, programCommandLineErrorsReportUsageAndThree) {
  const std::string in = mkSqlDataDir() + "/churn.xml";
  struct Case {
    std::vector<std::string> args;
    const char* number;
  } cases[] = {
      {{"/O", "LIST", in}, "6028"},
      {{"/O", "TABLE", "/O", "VIEW", in}, "6027"},
      {{in, "b.sql", "c.sql"}, "6015"},
      {{in, in}, "6012"},
      {{"/D", "ORACLE", "/M", "Rec2Xml", "/DBN", "x"}, "6010"},
  };
  for (const Case& c : cases) {
    const MkSqlRun r = run(c.args);
    // 3 marks a bad command line, as against 4 for a failure after the checks. The message goes to
    // the error stream and the usage text to the standard output, so the two can be told apart
    // when redirected.
    EXPECT_EQ(3, r.exitCode) << c.number;
    EXPECT_NE(std::string::npos, r.err.find(std::string("E ") + c.number + ": ")) << r.err;
    EXPECT_EQ(0u, r.out.find("\nUsage: qrxmkSQL")) << c.number;
  }
}

TEST_F(MkSqlTest, programRefusesAnAssociationModelWithFourAndNoFile) {
  const std::string file = mvDir + "/rules.sql";
  const MkSqlRun r = run({mkSqlDataDir() + "/rules.xml", file});
  EXPECT_EQ(4, r.exitCode);
  // 6021 gives the cause, the unsupported model type. 6020 comes with it and also accompanies the
  // 6014 of an output file that cannot be opened, so it tells that the script failed but not why.
  EXPECT_NE(std::string::npos, r.err.find("E 6021: ")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("E 6020: ")) << r.err;
  EXPECT_NE(0, access(file.c_str(), F_OK));
}

TEST_F(MkSqlTest, programNamesAnUnnamedModelMiningModel) {
  const MkSqlRun r = run({"/M", "DM_applData", mkSqlDataDir() + "/unnamed.xml"});
  EXPECT_EQ(0, r.exitCode) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("\n--- using modelname MiningModel. \n"));
  EXPECT_NE(std::string::npos, r.out.find("\n('MiningModel', QRXMX.DM_impClasFile('###ABSOLUTE_PATH###unnamed.xml'));\n"));
  EXPECT_NE(std::string::npos, r.out.find("WHERE models.MODELNAME = 'MiningModel';"));
}

TEST_F(MkSqlTest, programFailuresAfterTheChecksEndWithFour) {
  // The file is not created, and the folder is new, so the name is sure to be missing.
  const MkSqlRun missing = run({mvDir + "/none.xml"});
  EXPECT_EQ(4, missing.exitCode);
  EXPECT_NE(std::string::npos, missing.err.find("E 6016: ")) << missing.err;
  EXPECT_EQ("", missing.out);
  const MkSqlRun unopened = run({mkSqlDataDir() + "/churn.xml", mvDir + "/no/dir/out.sql"});
  EXPECT_EQ(4, unopened.exitCode);
  EXPECT_NE(std::string::npos, unopened.err.find("E 6014: ")) << unopened.err;
  EXPECT_NE(std::string::npos, unopened.err.find("E 6020: ")) << unopened.err;
  // No such data source: the driver manager's diagnostic.
  const MkSqlRun database = run({"/DBN", "QRX_NO_SUCH_DSN", "/DBU", "u", "/DBT", "MODELS", "/DBP", "secret", "Churn"},
                                {"ODBCINI=" + mvDir + "/none.ini", "ODBCSYSINI=" + mvDir});
  EXPECT_EQ(4, database.exitCode);
  EXPECT_NE(std::string::npos, database.err.find("E 2303: ")) << database.err;
  // The password was on the command line, and a failed connection must not repeat it in its
  // messages.
  EXPECT_EQ(std::string::npos, database.err.find("secret"));
  EXPECT_EQ("", database.out);
}

TEST_F(MkSqlTest, programTracesItsParametersAndStepsButNeverThePassword) {
  const std::string trace = mvDir + "/trace";
  const std::vector<std::string> env = {"QRX_MX_TRACEFILE=" + trace, "QRX_MX_TRACELEVEL=MOST", "QRX_MX_TRACECOMP=ALL"};
  const MkSqlRun r = run({"/E", "UTF-8", mkSqlDataDir() + "/churn.xml"}, env);
  EXPECT_EQ(0, r.exitCode) << r.err;
  const std::string text = mkSqlReadFile(trace);
  const char* lines[] = {"Command Line Parameters analyzed:",
                         "SQL Dialect: Tarnex",
                         "Method for Input Records: Rec2Xml",
                         "Encoding: UTF-8",
                         "Output File: ",
                         "Output method: TABLE",
                         "Column containing model name: MODELNAME",
                         "Column containing model: MODEL",
                         "model name: ",
                         "Headed model successfully constructed",
                         "Model Type is 4",
                         "Model Name is [Churn]",
                         "ModelInfo Object successfully constructed",
                         "Start creating SQL script (sqlFile: stdout)",
                         "Finished creating SQL script"};
  // Each search starts where the last one matched, so the lines must come in this order. That
  // matters for "model name: ", which is also part of the earlier line on the column with the
  // model name; searched from the start it would match there.
  size_t at = 0;
  for (const char* line : lines) {
    const size_t found = text.find(line, at);
    // Asserted rather than expected, because the next search starts from this position.
    ASSERT_NE(std::string::npos, found) << line << "\n" << text;
    at = found;
  }
  const MkSqlRun database =
      run({"/DBN", "SAMPLE", "/DBU", "scorer", "/DBP", "s3cret-word", "/DBT", "MODELS", "Churn"}, env);
  // The run fails, but the parameters are in the trace all the same. This lets the test check that
  // the user id is traced while the password appears neither there nor in either output stream.
  EXPECT_EQ(4, database.exitCode);
  const std::string databaseTrace = mkSqlReadFile(trace);
  EXPECT_NE(std::string::npos, databaseTrace.find("Encoding: Not specified"));
  EXPECT_NE(std::string::npos, databaseTrace.find("Userid: scorer"));
  EXPECT_NE(std::string::npos, databaseTrace.find("Table name containing model: MODELS"));
  EXPECT_NE(std::string::npos, databaseTrace.find("model name: Churn"));
  EXPECT_EQ(std::string::npos, databaseTrace.find("s3cret-word"));
  EXPECT_EQ(std::string::npos, database.err.find("s3cret-word"));
  EXPECT_EQ(std::string::npos, database.out.find("s3cret-word"));
}

}  // namespace
