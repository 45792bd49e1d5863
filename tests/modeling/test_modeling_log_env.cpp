// The modeling error log read back (its reader and its table function) and
// the environment procedures.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXErrorFile.h"
#include "modeling_test_support.h"

namespace {

// One delivered row. rows() fills it by position from results 0 to 6, so the order of the members
// is the order of the function's result columns: a member moved or added here must be matched in
// the push_back there.
struct LogRow {
  int64_t number;
  std::string message, date, time, type;
  int64_t tid, event;
};

// Each test reads a log of its own: QRX_MX_ERRORFILE is pointed at mvLog in SetUp, and writeLog()
// then puts the wanted text there. A test that needs another path sets the variable again before
// it calls rows().
class ModelingLogTest : public ModelingTest {
 protected:
  void SetUp() override {
    ModelingTest::SetUp();
    mvLog = te.file("modeling.log");
    te.env.set("QRX_MX_ERRORFILE", mvLog);
  }
  void writeLog(const std::string& text) { writeFile(mvLog, text); }

  // The rows of the table function for the input (negative: NULL), through
  // its call types as a database gives them.
  std::vector<LogRow> rows(int32_t input) {
    // The call object lives for one query, so each rows() goes through a full sequence of call
    // types from FIRST to FINAL and no position in the log is carried to the next query.
    QRXUdfCall call(modelingEntry("udf_getLastErrors"));
    if (input < 0)
      call.setNull(0);
    else
      call.setInteger(0, input);
    std::vector<LogRow> out;
    call.call(SQLUDF_TF_FIRST);
    call.call(SQLUDF_TF_OPEN);
    for (;;) {
      call.call(SQLUDF_TF_FETCH);
      // SQLSTATE 02000 is the standard's end of data. It is tested before the row is stored,
      // because the fetch that reports it delivers no row.
      if (std::string(call.sqlState()) == "02000") break;
      out.push_back({call.integer(0), call.text(1), call.text(2), call.text(3), call.text(4),
                     call.integer(5), call.integer(6)});
      // Ends the loop if 02000 does not come: it stops with 101 rows, and the size checks of the
      // tests then fail instead of the test hanging.
      if (out.size() > 100) break;
    }
    call.call(SQLUDF_TF_CLOSE);
    call.call(SQLUDF_TF_FINAL);
    return out;
  }

  std::string mvLog;
};

// Two lines make an entry, a header with the stamp and thread and a message line. logEntry(101,
// 1101, "text 1") gives "24.12.2003 10:00:00 TID: 101 QRXMX.DM_x" and then "E 1101: text 1".
std::string logEntry(int tid, int number, const std::string& text) {
  return "24.12.2003 10:00:00 TID: " + std::to_string(tid) + " QRXMX.DM_x\nE " +
         std::to_string(number) + ": " + text + "\n";
}

class ModelingEnvTest : public ModelingTest {
 protected:
  // DM_setEnv(name, value); null pointers for NULL. The SQLSTATE.
  std::string setEnv(const char* name, const char* value) {
    QRXUdfCall call(modelingEntry("stp_setEnv"));
    if (name != nullptr)
      call.setText(0, name, std::strlen(name));
    else
      call.setNull(0);
    if (value != nullptr)
      call.setText(1, value, std::strlen(value));
    else
      call.setNull(1);
    call.call();
    // Kept in the fixture because the call object ends with this method, while tests look at the
    // message after they have the SQLSTATE.
    mvMessage = call.message();
    return call.sqlState();
  }
  std::string getEnv() {
    QRXUdfCall call(modelingEntry("stp_getEnv"));
    call.call();
    EXPECT_STREQ(call.sqlState(), "00000");
    return call.text(0);
  }
  // Only the variables a test set count: the environment of the test run
  // has its own.
  void clearQrxVariables() {
    std::string list = getEnv();
    // Walks entries of the form NAME=value, each ended by a newline. For "QRX_TRACELEVEL=ALL" the
    // equals sign is at 14 and the newline at 18, so 14 characters are unset as the name and the
    // next entry starts at 19.
    for (size_t p = 0; p < list.size();) {
      const size_t eq = list.find('=', p);
      const size_t nl = list.find('\n', p);
      te.env.unset(list.substr(p, eq - p));
      p = nl + 1;
    }
  }
  std::string mvMessage;
};

}  // namespace

TEST_F(ModelingLogTest, theLastEntriesComeNumberedFromOne) {
  std::string log;
  for (int i = 1; i <= 5; ++i) log += logEntry(100 + i, 1100 + i, "text " + std::to_string(i));
  writeLog(log);
  // The two newest of five entries are 1104 and 1105. They come oldest first, and number counts
  // within the result, so 1104 has number 1 although it is the fourth entry of the log.
  const std::vector<LogRow> two = rows(2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].number, 1);
  EXPECT_EQ(two[0].event, 1104);
  EXPECT_EQ(two[1].number, 2);
  EXPECT_EQ(two[1].tid, 105);
  // Zero asks for the whole log, as does a count above the number of entries, here 9 of 5.
  EXPECT_EQ(rows(0).size(), 5u);
  // A negative count becomes NULL in rows(), and NULL delivers just the newest entry.
  const std::vector<LogRow> last = rows(-1);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].event, 1105);
  EXPECT_EQ(rows(9).size(), 5u);
}

TEST_F(ModelingLogTest, anEntryIsSplitIntoItsColumns) {
  writeLog("a line before any entry\n24.12.2003 10:00:00 TID: 1234 QRXMX.DM_x\n"
           "E 1103: first part TID: 77 of it\nand the rest\n");
  // Text before the first header belongs to no entry and is dropped. The two message lines are
  // joined with nothing between them, hence "itand" in the expected message, and the "TID: 77"
  // inside it does not replace 1234.
  const std::vector<LogRow> r = rows(0);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].date, "24.12.2003");
  EXPECT_EQ(r[0].time, "10:00:00");
  EXPECT_EQ(r[0].tid, 1234);
  EXPECT_EQ(r[0].type, "E");
  EXPECT_EQ(r[0].event, 1103);
  // The message line is never a header, whatever words it holds.
  EXPECT_EQ(r[0].message, "E 1103: first part TID: 77 of itand the rest");
}

TEST_F(ModelingLogTest, stampsOfLongerFormsAndLongMessages) {
  // The literal is split before "AM" because a hex escape takes as many hex digits as follow it:
  // unsplit, the A would become part of the last escape.
  writeLog("Dec 24, 2003, 10:00:00\xE2\x80\xAF" "AM TID: 9 QRXMX.DM_x\nW 1184: " +
           std::string(2000, 'm') + "\n24.12.2003, 11:00:00 TID: 10 h\n");
  const std::vector<LogRow> r = rows(0);
  // The last header has no message line: it is not delivered.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].date, "Dec 24, 2003");
  EXPECT_EQ(r[0].time, "10:00:00 AM");
  EXPECT_EQ(r[0].type, "W");
  // The message line has 8 + 2000 = 2008 bytes, of which the first 1024 are delivered.
  EXPECT_EQ(r[0].message.size(), 1024u);
}

TEST_F(ModelingLogTest, aMissingLogGivesNoRows) {
  te.env.set("QRX_MX_ERRORFILE", te.file("sub/none.log"));
  EXPECT_TRUE(rows(0).empty());
  // Reading never creates the log.
  te.env.set("QRX_MX_ERRORFILE", te.file("none.log"));
  EXPECT_TRUE(rows(0).empty());
  EXPECT_NE(0, ::access(te.file("none.log").c_str(), F_OK));
}

TEST_F(ModelingEnvTest, setVariablesAreListed) {
  clearQrxVariables();
  EXPECT_EQ(getEnv(), "");
  te.env.unset("QRX_TRACELEVEL");
  EXPECT_EQ(setEnv("QRX_TRACELEVEL", "ALL"), "00000");
  EXPECT_EQ(getEnv(), "QRX_TRACELEVEL=ALL\n");
  // A NULL value removes the variable.
  EXPECT_EQ(setEnv("QRX_TRACELEVEL", nullptr), "00000");
  // Looks at the process environment itself, so a variable left behind with an empty value would
  // be noticed.
  EXPECT_EQ(std::getenv("QRX_TRACELEVEL"), nullptr);
  EXPECT_EQ(getEnv(), "");
}

TEST_F(ModelingEnvTest, namesOutsideTheAllowedOnesAreRefused) {
  // Copied into a string, since the pointer from getenv may not stay valid once the environment is
  // changed.
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  // PATH and qrx_x do not start with the upper-case QRX_; the other four do and are refused all
  // the same.
  for (const char* name : {"PATH", "qrx_x", "QRX_TRACEFILE", "QRX_MX_TRACEFILE",
                           "QRX_MX_ERRORFILE", "QRX_MX_FILE_DIR"}) {
    SCOPED_TRACE(name);
    // Unset first, so that a null pointer afterwards proves the refused call set nothing. PATH is
    // left in place and compared with its copy instead.
    if (std::string(name) != "PATH") te.env.unset(name);
    EXPECT_EQ(setEnv(name, "/tmp/x"), "38M01");
    EXPECT_EQ(mvMessage.rfind("E 1075", 0), 0u) << mvMessage;
    if (std::string(name) != "PATH") {
      EXPECT_EQ(std::getenv(name), nullptr);
    }
  }
  EXPECT_EQ(path, std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  EXPECT_EQ(setEnv(nullptr, "x"), "38M01");
  EXPECT_EQ(mvMessage.rfind("E 1074", 0), 0u) << mvMessage;
}

TEST_F(ModelingEnvTest, aLongListIsCut) {
  clearQrxVariables();
  // Each entry takes 10 bytes of name, the equals sign, 8000 of value and a newline, 8012 in all.
  // Four make 32048 and five 40060, so the limit of 32672 falls inside an entry.
  for (int i = 0; i < 5; ++i) te.env.set("QRX_LONG_" + std::to_string(i), std::string(8000, 'v'));
  EXPECT_EQ(getEnv().size(), 32672u);
}
