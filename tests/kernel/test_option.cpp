/*
 * Checks the process-wide option store and the task layer of a run with a single process. Options
 * come from files of key and value lines that init reads, and are then looked up by key or printed
 * by show. The fixture starts the message system before each option test, because failed calls are
 * judged by the number and arguments of the last message as well as by their status.
 */
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXDMPI.h"
#include "QRXOption.h"
#include "test_child_process.h"
#include "test_new_text.h"
#include "test_msg_support.h"

namespace {

// Folds the outcomes into one string: a nonzero status gives "<failed>", while an absent key still
// succeeds and shows up as "<null>", distinct from a key with an empty value.
std::string option(const char* key) {
  char* value = nullptr;
  if (QRXOption::get(key, value) != 0) return "<failed>";
  return take(value);
}

class OptionTest : public MsgTest {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    ASSERT_EQ(0, start());
  }
};

// The options are process-wide and cannot be forgotten: the case that needs
// them unread runs in a child.
TEST_F(OptionTest, askingBeforeInitRaises2008) {
  // Each exit code names the step that failed: 90 for the start, 91 for the status, 92 for the
  // message number.
  const int status = runInChild([this] {
    if (start() != 0) return 90;
    char* value = nullptr;
    if (QRXOption::get("key", value) != -2) return 91;
    return QRXMsg::getLastMessageNumber() == 2008 ? 0 : 92;
  });
  EXPECT_TRUE(exitedWith(status, 0)) << WEXITSTATUS(status);
}

TEST_F(OptionTest, lastValueOfAKeyWinsAndBlanksAreTrimmed) {
  // Covers a repeated key, a key without value, an empty line, leading blanks and a last line
  // without newline. Blanks inside a value stay, so key3 keeps both of its blanks.
  writeFile(file("options"), "key1   some value   \nkey2\n\n  key3 a  b\nkey1 other\nlast");
  ASSERT_EQ(0, QRXOption::init(file("options").c_str()));
  EXPECT_EQ("other", option("key1"));
  EXPECT_EQ("", option("key2"));
  EXPECT_EQ("a  b", option("key3"));
  EXPECT_EQ("", option("last"));
  EXPECT_EQ("<null>", option("absent"));
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber()) << "no message expected";

  // A second file adds and replaces.
  writeFile(file("more"), "key3 replaced\nkey4 new\n");
  ASSERT_EQ(0, QRXOption::init(file("more").c_str()));
  EXPECT_EQ("replaced", option("key3"));
  EXPECT_EQ("new", option("key4"));
  EXPECT_EQ("other", option("key1"));

  // show writes to standard output, so descriptor 1 is redirected in a child and the test's own
  // output stays untouched.
  const int status = runInChild([this] {
    redirectTo(1, file("shown"));
    QRXOption::show();
    return 0;
  });
  ASSERT_TRUE(exitedWith(status, 0));
  const std::string shown = readFile(file("shown"));
  // A replaced key keeps its first position: key1 and key3 stay in place, and key4 from the second
  // file comes last.
  EXPECT_NE(std::string::npos, shown.find("key1: other\nkey2: \nkey3: replaced\nlast: \nkey4: new\n"))
      << shown;
}

TEST_F(OptionTest, missingFileRaises2007WithItsPath) {
  const std::string path = file("missing");
  EXPECT_EQ(-2, QRXOption::init(path.c_str()));
  EXPECT_EQ(2007, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(path, str(QRXMsg::getLastMessageArg1()));
}

TEST_F(OptionTest, singleProcessTaskEnvironment) {
  EXPECT_EQ(0, QRXDMPI::initialize(0, nullptr));
  EXPECT_EQ(0, QRXDMPI::myTaskId());
  EXPECT_EQ(0, QRXDMPI::myRank());
  // The count is 0 here, not 1, although this process is the master.
  EXPECT_EQ(0, QRXDMPI::numberOfTasks());
  EXPECT_EQ(1, QRXDMPI::isMaster());
  EXPECT_STREQ("", QRXDMPI::myProcessorName());
  // Zero filling and passing one byte less keep the name terminated even if it is cut.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  EXPECT_STREQ(host, QRXDMPI::myHostName().c_str());
  EXPECT_EQ(0, QRXDMPI::copyFile("anything"));

  writeFile(file("master"), "data");
  std::ifstream* in = QRXDMPI::openMasterStream(file("master").c_str());
  ASSERT_NE(nullptr, in);
  std::string word;
  *in >> word;
  EXPECT_EQ("data", word);
  EXPECT_EQ(0, QRXDMPI::closeMasterStream(in));

  EXPECT_EQ(nullptr, QRXDMPI::openMasterStream(file("missing").c_str()));
  EXPECT_EQ(2217, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(file("missing"), str(QRXMsg::getLastMessageArg1()));
  EXPECT_STREQ(host, QRXMsg::getLastMessageArg2().c_str());
  EXPECT_EQ(QRX_SEV_ERROR, QRXMsg::worstExceptionCode());
}

TEST(DMPIDeathTest, abortEndsWithExitCode2) {
  EXPECT_EXIT(QRXDMPI::abort(), ::testing::ExitedWithCode(2), "");
}

}  // namespace
