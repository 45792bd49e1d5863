/*
 * Drives the messaging layer from outside: a test starts the instance, raises messages, and then
 * reads back what was returned, what was kept as the last message, and what reached the message
 * file, standard error or the trace file. QRXMsg is used almost wholly through static functions on
 * one shared instance, whose starts are counted and have to be matched by exits. A start that
 * reports -2 here still leaves a working instance, which falls back to default texts or standard
 * error. Tracing is set up before the start, and standard error is captured before the call that
 * may write to it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "QRXMutex.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "test_msg_support.h"

namespace {

// A number that the catalog does not hold.
const int32_t kMissing = 5555;

// The stamp line of a record carries this ID, so the tests can tell that it was written for the
// running thread.
std::string tid() { return std::to_string(QRXMutex::getCurrentThreadID()); }

// --- texts without and with the catalog ---------------------------------------

struct DefaultTextCase {
  // 0, 1, -2 and -3 show as I, W, E and S. The cases also pass undefined values such as 5, which
  // show as E.
  short severity;
  std::vector<const char*> args;  // up to six, null for absent
  const char* expected;
};

class DefaultTextTest : public MsgTest, public ::testing::WithParamInterface<DefaultTextCase> {};

// The first null ends the list in the text, whatever follows it: a, null, c shows only (a). An
// empty string is an argument like any other and gives ().
TEST_P(DefaultTextTest, missingNumberShowsDefaultTextWithLeadingArguments) {
  ASSERT_EQ(0, start());
  const DefaultTextCase& c = GetParam();
  // Every slot starts as null, so arguments that a case leaves out arrive as absent. A case with
  // more than six would write past the array.
  const char* a[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  for (size_t i = 0; i < c.args.size(); ++i) a[i] = c.args[i];
  EXPECT_EQ(c.expected, str(QRXMsg::getFullMessage(kMissing, c.severity, a[0], a[1], a[2], a[3],
                                                   a[4], a[5])));
  // Raising gives the same text as the kept last message.
  EXPECT_EQ(c.severity,
            QRXMsg::exception(c.severity, QRX_KERNEL, kMissing, a[0], a[1], a[2], a[3], a[4], a[5]));
  // This relies on the fresh instance: had a more severe message been kept before, the one just
  // raised might not have replaced it.
  EXPECT_EQ(c.expected, str(QRXMsg::getLastMessage()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultTextTest,
    ::testing::Values(
        DefaultTextCase{-2, {"a", "b"}, "E 5555: An exception occurred. (a, b)"},
        DefaultTextCase{-2, {"a", nullptr, "c"}, "E 5555: An exception occurred. (a)"},
        DefaultTextCase{-2, {}, "E 5555: An exception occurred."},
        DefaultTextCase{-2, {nullptr, "b"}, "E 5555: An exception occurred."},
        DefaultTextCase{-3, {"1", "2", "3", "4", "5", "6"},
                        "S 5555: An exception occurred. (1, 2, 3, 4, 5, 6)"},
        DefaultTextCase{1, {""}, "W 5555: An exception occurred. ()"},
        DefaultTextCase{0, {"x"}, "I 5555: An exception occurred. (x)"},
        DefaultTextCase{5, {}, "E 5555: An exception occurred."},
        DefaultTextCase{2, {}, "E 5555: An exception occurred."},
        // Arguments are values, never patterns.
        DefaultTextCase{-2, {"{1}", "it's"}, "E 5555: An exception occurred. ({1}, it's)"}));

// This form returns the text without the letter and number that getFullMessage puts in front. It
// is called on the instance itself, so start has to come first.
TEST_F(MsgTest, instanceFormTakesNineArguments) {
  ASSERT_EQ(0, start());
  EXPECT_EQ("d (1, 2, 3, 4, 5, 6, 7, 8, 9)",
            str(QRXMsg::getInstance().igetMessage(kMissing, "d", "1", "2", "3", "4", "5", "6", "7",
                                                  "8", "9")));
}

TEST_F(MsgTest, catalogTextIsFormattedWithTheArguments) {
  ASSERT_EQ(0, start());
  // The catalog holds 1003, so the default text handed in is ignored.
  EXPECT_EQ("Memory allocation error occurred.", str(QRXMsg::getMessage(1003, "unused")));
  // The exact wording is left open. It is enough that all three arguments appear and that no
  // placeholder brace is left over.
  const std::string text = str(QRXMsg::getMessage(2186, "unused", "prog.txt", "13", "denied"));
  EXPECT_NE(std::string::npos, text.find("prog.txt")) << text;
  EXPECT_NE(std::string::npos, text.find("13")) << text;
  EXPECT_NE(std::string::npos, text.find("denied")) << text;
  EXPECT_EQ(std::string::npos, text.find('{')) << text;
  EXPECT_EQ(std::string::npos, text.find("unused")) << text;
}

TEST_F(MsgTest, longTextIsReturnedWhole) {
  ASSERT_EQ(0, start());
  // Two such arguments make a text of 3 + 3000 + 2 + 3000 + 1 = 6006 bytes, so a cut at a smaller
  // buffer size would show.
  const std::string big(3000, 'x');
  const std::string text = str(QRXMsg::getMessage(kMissing, "t", big.c_str(), big.c_str()));
  EXPECT_EQ("t (" + big + ", " + big + ")", text);
}

TEST_F(MsgTest, argumentsAndTextsPassTheCallersCodePage) {
  // ISO-8859-1 bytes in, the same bytes out.
  ASSERT_EQ(0, start("NONE", nullptr, nullptr, "ISO-8859-1"));
  ASSERT_EQ(0, QRXString::setDefaultConverter("ISO-8859-1"));
  // These two bytes are letters in ISO-8859-1 but not valid UTF-8, so they come back unchanged
  // only if both directions use the code page set above.
  const std::string text = str(QRXMsg::getMessage(kMissing, "t", "\xE4\xF6"));
  // The default converter is set through a static function and would stay in force for later
  // tests, so it goes back to UTF-8 here.
  QRXString::setDefaultConverter("UTF-8");
  EXPECT_EQ("t (\xE4\xF6)", text);
}

// The start reports -2, yet the instance exists and has kept message 2499 with the catalog name as
// its first argument. Later queries work on default texts.
TEST_F(MsgTest, missingCatalogGivesDefaultTextsAndReports2499) {
  EXPECT_EQ(-2, start("NONE", "nosuchcatalog"));
  EXPECT_EQ(2499, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(-2, QRXMsg::worstExceptionCode());
  EXPECT_EQ(QRX_DACC, QRXMsg::getLastComponent());
  EXPECT_EQ("nosuchcatalog", str(QRXMsg::getLastMessageArg1()));
  EXPECT_FALSE(QRXMsg::getLastMessageArg2().empty());
  // Every text falls back, the out-of-memory text included.
  EXPECT_EQ("Memory allocation error occurred. (a)", str(QRXMsg::getMessage(1003, "Memory allocation error occurred.", "a")));
  // getFullMessage takes no default text from the caller, so the general sentence appears, while
  // getMessage above shows the text it was given.
  EXPECT_EQ("E 2097: An exception occurred. (f)", str(QRXMsg::getFullMessage(2097, -2, "f")));
}

// No start is made here, so each call has to cope without an instance. The fixed answers are
// number 9999, code -2 and component QRX_UTIL.
TEST_F(MsgTest, withoutInstanceEveryQueryAnswersItsFallback) {
  EXPECT_EQ(0, QRXMsg::instanceExists());
  EXPECT_EQ("Messaging not initialized !", str(QRXMsg::getMessage(1003, "x")));
  // The letter is S although -2 was passed: without an instance the whole text is fixed and the
  // severity has no influence.
  EXPECT_EQ("S 9999: Messaging not initialized !", str(QRXMsg::getFullMessage(1003, -2)));
  EXPECT_EQ("Messaging not initialized !", str(QRXMsg::getLastMessage()));
  EXPECT_EQ("", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ("", str(QRXMsg::getLastMessageArg6()));
  EXPECT_EQ(9999, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(QRX_UTIL, QRXMsg::getLastComponent());
  EXPECT_EQ(-2, QRXMsg::worstExceptionCode());
  EXPECT_EQ(-2, QRXMsg::getLastErrorType());
  EXPECT_EQ(9999, QRXMsg::resetMessage());
  // The severity comes back unchanged even though nothing can be stored, so callers can still
  // return the result as their status.
  EXPECT_EQ(1, QRXMsg::exception(1, QRX_KERNEL, 17, "a"));
  EXPECT_EQ(-3, QRXMsg::errorOnlyException(-3, QRX_KERNEL, 17));
  QRXMsg::ignorePreviousError();
  QRXMsg::setMessageHeader("h");
  // Checked once more at the end, because none of the calls above may create an instance on the
  // way.
  EXPECT_EQ(0, QRXMsg::instanceExists());
}

// --- the kept last message --------------------------------------------------------

struct KeepCase {
  // Used as the test name suffix, so it has to be unique among the cases and made of letters and
  // digits.
  const char* name;
  short first;
  short second;
  // Calls ignorePreviousError between the two messages, which lifts the protection of the first
  // one.
  bool ignoreBetween;
  int32_t keptNumber;  // 1 the first message, 2 the second
};

class KeepRuleTest : public MsgTest, public ::testing::WithParamInterface<KeepCase> {};

// A later message replaces the kept one unless it is less severe. The two messages differ in
// number, argument and component, so the three checks together show that the kept data comes from
// one message and is not a mixture.
TEST_P(KeepRuleTest, secondMessageReplacesTheKeptOneOnlyWhenAllowed) {
  ASSERT_EQ(0, start());
  const KeepCase& c = GetParam();
  QRXMsg::exception(c.first, QRX_KERNEL, 1, "first");
  if (c.ignoreBetween) QRXMsg::ignorePreviousError();
  // The return value is the message's own severity, whether or not the message is kept.
  EXPECT_EQ(c.second, QRXMsg::exception(c.second, QRX_STAT, 2, "second"));
  EXPECT_EQ(c.keptNumber, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(c.keptNumber == 1 ? "first" : "second", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ(c.keptNumber == 1 ? QRX_KERNEL : QRX_STAT, QRXMsg::getLastComponent());
}

// With severities 1 then 0 the warning stays, and with -2 then 1 the error stays. Equal severities
// let the newer one win. The undefined severity 2 gives no protection, so a warning replaces it.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepRuleTest,
    ::testing::Values(KeepCase{"warningAfterError", -2, 1, false, 1},
                      KeepCase{"errorAfterWarning", 1, -2, false, 2},
                      KeepCase{"infoAfterWarning", 1, 0, false, 1},
                      KeepCase{"warningAfterInfo", 0, 1, false, 2},
                      KeepCase{"infoAfterInfo", 0, 0, false, 2},
                      KeepCase{"warningAfterWarning", 1, 1, false, 2},
                      KeepCase{"errorAfterError", -2, -2, false, 2},
                      KeepCase{"warningAfterSevere", -3, 1, false, 1},
                      KeepCase{"warningAfterUndefinedSeverity2", 2, 1, false, 2},
                      KeepCase{"infoAfterIgnoredError", -2, 0, true, 2}),
    [](const ::testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

TEST_F(MsgTest, keptMessageHoldsAllSixArgumentsAndResetClearsIt) {
  ASSERT_EQ(0, start());
  // The null in second place ends the list in the text, but the arguments are kept one by one, so
  // c to f can still be read.
  QRXMsg::exception(-2, QRX_STAT, 77, "a", nullptr, "c", "d", "e", "f");
  EXPECT_EQ("E 77: An exception occurred. (a)", str(QRXMsg::getLastMessage()));
  const std::vector<std::string> args = {
      str(QRXMsg::getLastMessageArg1()), str(QRXMsg::getLastMessageArg2()),
      str(QRXMsg::getLastMessageArg3()), str(QRXMsg::getLastMessageArg4()),
      str(QRXMsg::getLastMessageArg5()), str(QRXMsg::getLastMessageArg6())};
  EXPECT_EQ((std::vector<std::string>{"a", "", "c", "d", "e", "f"}), args);

  // Clears only the worst code. Number, text and arguments remain readable until resetMessage.
  QRXMsg::ignorePreviousError();
  EXPECT_EQ(0, QRXMsg::worstExceptionCode());
  EXPECT_EQ(77, QRXMsg::getLastMessageNumber());  // the rest stays

  // The return value is the number that was kept up to now, so it has to be 77 here and can be
  // read as 0 only afterwards.
  EXPECT_EQ(77, QRXMsg::resetMessage());
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(0, QRXMsg::worstExceptionCode());
  EXPECT_EQ(QRX_KERNEL, QRXMsg::getLastComponent());
  EXPECT_EQ("", str(QRXMsg::getLastMessage()));
  EXPECT_EQ("", str(QRXMsg::getLastMessageArg1()));
}

// --- life of the instance -----------------------------------------------------------

TEST_F(MsgTest, initCountsAndExitReleases) {
  // Two starts need two exits: after the first exit the count is still one and the instance stays.
  ASSERT_EQ(0, start());
  ASSERT_EQ(0, start());
  QRXMsg::exit();
  EXPECT_EQ(1, QRXMsg::instanceExists());
  QRXMsg::exit();
  EXPECT_EQ(0, QRXMsg::instanceExists());
  QRXMsg::exit();  // nothing left: does nothing
  EXPECT_EQ(0, QRXMsg::instanceExists());
}

TEST_F(MsgTest, renewedInstanceStartsWithAFreshKeptMessage) {
  ASSERT_EQ(0, start());
  QRXMsg::exception(-2, QRX_KERNEL, 12);
  // A start while an instance exists renews it. The count goes up, but the kept message of the
  // earlier instance is dropped.
  ASSERT_EQ(0, start());
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(0, QRXMsg::worstExceptionCode());
}

TEST_F(MsgTest, renewalKeepsProgressUnlessTheDatabaseChanges) {
  // Only the addresses matter here. The two variables stand for two databases, and their values
  // are not looked at.
  int db1 = 0;
  int db2 = 0;
  ASSERT_EQ(0, start("NONE", nullptr, &db1));
  ASSERT_EQ(0, QRXMsg::initStatus(file("progress").c_str()));
  QRXMsg::updateStatusPhase(3, 4, 0.5);

  ASSERT_EQ(0, start("NONE", nullptr, nullptr));  // no descriptor: carried over
  // The values -1 cannot be mistaken for real ones, so a field that getStatus left unwritten would
  // show up.
  int32_t phase = -1, iteration = -1, index = -1, message = -1;
  double progress = -1, quality = -1;
  QRXMsg::getStatus(phase, iteration, progress, index, quality, message);
  EXPECT_EQ(3, phase);
  EXPECT_EQ(4, iteration);
  EXPECT_EQ(0.5, progress);
  // The progress file moved along and is still written.
  QRXMsg::updateStatusProgress(0.75);
  const std::vector<std::string> lines = readLines(file("progress"));
  ASSERT_EQ(30u, lines.size());
  // Index 17 is the eighteenth of the thirty lines and holds the progress value, so 0.75 proves
  // that the renewed instance wrote the file again.
  EXPECT_EQ("0.75", lines[17]);

  // The start without a descriptor in between must not make db1 look like a new database, so phase
  // 3 is still there.
  ASSERT_EQ(0, start("NONE", nullptr, &db1));  // the same database: carried over
  QRXMsg::getStatus(phase, iteration, progress, index, quality, message);
  EXPECT_EQ(3, phase);

  // A different address counts as another database, and the progress of the old one would be
  // misleading, so it starts from zero.
  ASSERT_EQ(0, start("NONE", nullptr, &db2));  // another database: fresh
  QRXMsg::getStatus(phase, iteration, progress, index, quality, message);
  EXPECT_EQ(0, phase);
  EXPECT_EQ(0.0, progress);
  QRXMsg::updateStatusProgress(0.25);
  EXPECT_EQ(30u, readLines(file("progress")).size());
}

// A renewed instance reads the catalog it names, whatever the one before
// read: the same catalog, none, or the default again.
TEST_F(MsgTest, renewedInstanceReadsTheCatalogItNames) {
  // Asks the current instance at each call. The word fallback appears in the result only when the
  // catalog did not supply the text.
  const auto catalogText = [] { return str(QRXMsg::getMessage(2186, "fallback", "prog.txt", "13", "denied")); };
  ASSERT_EQ(0, start());
  const std::string text = catalogText();
  // Makes sure that the reference text really came from the catalog. Otherwise the comparisons
  // below would only compare default texts.
  ASSERT_EQ(std::string::npos, text.find("fallback")) << text;
  ASSERT_EQ(0, start());
  EXPECT_EQ(text, catalogText());
  EXPECT_EQ(-2, start("NONE", "nosuchcatalog"));
  EXPECT_EQ(2499, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("fallback (prog.txt, 13, denied)", catalogText());
  // The same missing name has to fail a second time. A renewal must not take the failed attempt
  // for a catalog already loaded.
  EXPECT_EQ(-2, start("NONE", "nosuchcatalog"));
  EXPECT_EQ(2499, QRXMsg::getLastMessageNumber());
  ASSERT_EQ(0, start());
  // The 2499 of the failed start is gone, because the renewal begins with a fresh kept message.
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(text, catalogText());
  EXPECT_EQ(-2, start("NONE", "nosuchcatalog"));
  EXPECT_EQ("fallback (prog.txt, 13, denied)", catalogText());
}

// --- message file -----------------------------------------------------------------------

TEST_F(MsgTest, everyReportAppendsATwoLineRecord) {
  const std::string name = file("messages.log");
  // The line already in the file must survive, which shows that records are appended. Two reports
  // of two lines each then make 1 + 4 = 5 lines.
  writeFile(name, "old\n");
  ASSERT_EQ(0, start(name.c_str()));
  QRXMsg::setMessageHeader("HDR");
  QRXMsg::exception(-2, QRX_KERNEL, kMissing, "a", "b");
  QRXMsg::exception(1, QRX_KERNEL, kMissing);
  const std::vector<std::string> lines = readLines(name);
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("old", lines[0]);
  // A stamp line is some leading text, the thread ID and the header set above. The leading text is
  // left open because it may differ from run to run.
  const std::regex stampLine(".+ TID: " + tid() + " HDR");
  EXPECT_TRUE(std::regex_match(lines[1], stampLine)) << lines[1];
  EXPECT_EQ("E 5555: An exception occurred. (a, b)", lines[2]);
  EXPECT_TRUE(std::regex_match(lines[3], stampLine)) << lines[3];
  EXPECT_EQ("W 5555: An exception occurred.", lines[4]);
}

TEST_F(MsgTest, recordCutsTheMessageAt1024Bytes) {
  const std::string name = file("messages.log");
  ASSERT_EQ(0, start(name.c_str()));
  // The whole text has 2033 bytes: 32 before the argument, 2000 of it and the closing bracket. The
  // file therefore gets the first 1024, which hold 992 of the y characters.
  const std::string big(2000, 'y');
  QRXMsg::exception(-2, QRX_KERNEL, kMissing, big.c_str());
  const std::vector<std::string> lines = readLines(name);
  // The cut applies to the message line alone. The stamp line before it must still be there as a
  // line of its own.
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(1024u, lines[1].size());
  EXPECT_EQ(0u, lines[1].find("E 5555: An exception occurred. (yyy"));
  // The kept message is whole.
  EXPECT_EQ(big.size() + 33, QRXMsg::getLastMessage().length());
}

TEST_F(MsgTest, newMessageFileIsPrivateToTheUser) {
  const std::string name = file("messages.log");
  ASSERT_EQ(0, start(name.c_str()));
  struct stat st;
  ASSERT_EQ(0, ::stat(name.c_str(), &st));
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(0600u, st.st_mode & 0777u);
}

TEST_F(MsgTest, messageFileThroughASymbolicLinkIsRefused) {
  const std::string target = file("target");
  const std::string link = file("link.log");
  writeFile(target, "keep\n");
  ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
  ::testing::internal::CaptureStderr();
  // The name is refused, not followed, and the refusal is itself a message, 2097 with the file
  // name as first argument.
  EXPECT_EQ(-2, start(link.c_str()));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(2097, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(link, str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ("keep\n", readFile(target));
  // The record of 2097 went to standard error instead.
  EXPECT_NE(std::string::npos, err.find("E 2097: ")) << err;
}

TEST_F(MsgTest, messageFileThatIsNotOursIsRefused) {
  const std::vector<std::string> planted = plantFilesNotOurs(te);
  // With an empty list the loop below would check nothing and the test would pass without proof.
  ASSERT_FALSE(planted.empty());
  // Each round ends with exits until no instance is left, so each name is tried by a first start
  // and not by a renewal.
  for (const std::string& name : planted) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-2, start(file(name).c_str()));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(2097, QRXMsg::getLastMessageNumber());
    // The file must be unchanged, so the refusal has to come before anything is written to it.
    EXPECT_EQ("planted\n", readFile(file(name)));
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }
}

// A renewed instance writes where a new opening of its message file would:
// into the file the name gives at the renewal, whatever happened to the one
// the instance before it wrote into.
struct RenewedFileCase {
  // Used as the test name suffix, so it has to be unique and made of letters and digits.
  const char* what;
  // Done to the file between the two starts; the file name and the test's
  // directory given.
  void (*change)(const std::string& name, const std::string& dir);
  short status;              // of the second start
  // Given in the short form that the test builds from the file, as in (first);(second); for two
  // records.
  const char* nameAfter;     // the file at the name after the second record
  const char* asideAfter;    // messages.log.1, or null when there is none
};

class RenewedFileTest : public MsgTest, public ::testing::WithParamInterface<RenewedFileCase> {};

// One record is written, the file is changed behind the running instance, and a second start with
// the same name is followed by a second record. Where that record ends up shows whether the
// renewal looked at the name again or went on with the file it had open.
TEST_P(RenewedFileTest, renewalWritesToTheFileTheNameGivesNow) {
  const RenewedFileCase& c = GetParam();
  const std::string name = file("messages.log");
  // Set before the first start. The two short records stay below this limit, and only the case
  // that adds 1000 characters goes over it.
  te.env.set("QRX_MX_ERRORFILE_MAXSIZE", "1000");
  ASSERT_EQ(0, start(name.c_str()));
  QRXMsg::exception(-2, QRX_KERNEL, kMissing, "first");
  c.change(name, te.dir.path());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(c.status, start(name.c_str()));
  QRXMsg::exception(-2, QRX_KERNEL, kMissing, "second");
  ::testing::internal::GetCapturedStderr();
  // Keeps the records of number 5555 and reduces each to its argument part, so E 5555: An
  // exception occurred. (first) becomes (first); and stamp lines, filler and other messages drop
  // out.
  const auto messages = [](const std::string& path) {
    std::string found;
    for (const std::string& line : readLines(path))
      if (line.rfind("E 5555: ", 0) == 0) found += line.substr(line.find('(')) + ";";
    return found;
  };
  EXPECT_EQ(c.nameAfter, messages(name));
  if (c.asideAfter != nullptr) {
    EXPECT_EQ(c.asideAfter, messages(name + ".1"));
  } else {
    EXPECT_FALSE(fileExists(name + ".1"));
  }
  // lstat does not follow a link, so the mode is checked only when the name itself is a regular
  // file.
  struct stat st;
  if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    EXPECT_EQ(0600u, st.st_mode & 0777u);
  }
}

// Where the name is gone, a new file takes the second record alone. Where it is refused, the
// status is -2 and the file shows only the first one.
INSTANTIATE_TEST_SUITE_P(
    MsgFile, RenewedFileTest,
    ::testing::Values(
        RenewedFileCase{"untouched", [](const std::string&, const std::string&) {}, 0,
                        "(first);(second);", nullptr},
        RenewedFileCase{"removed", [](const std::string& n, const std::string&) { ::unlink(n.c_str()); },
                        0, "(second);", nullptr},
        RenewedFileCase{"movedAway",
                        [](const std::string& n, const std::string& d) {
                          ::rename(n.c_str(), (d + "moved.log").c_str());
                        },
                        0, "(second);", nullptr},
        RenewedFileCase{"replacedByALink",
                        [](const std::string& n, const std::string& d) {
                          ::rename(n.c_str(), (d + "moved.log").c_str());
                          // Reading through the link shows the moved file, so (first); alone means
                          // that nothing was added to it. ASSERT_EQ leaves only this lambda, not
                          // the test.
                          ASSERT_EQ(0, ::symlink((d + "moved.log").c_str(), n.c_str()));
                        },
                        -2, "(first);", nullptr},
        RenewedFileCase{"secondName",
                        [](const std::string& n, const std::string&) {
                          // A second hard link leaves the content and the name as they were, yet
                          // the renewal must refuse the file.
                          ASSERT_EQ(0, ::link(n.c_str(), (n + ".link").c_str()));
                        },
                        -2, "(first);", nullptr},
        RenewedFileCase{"full",
                        [](const std::string& n, const std::string&) {
                          // The first record plus 1000 characters exceeds the limit of 1000, so
                          // the renewal moves the file to messages.log.1 and starts a new one.
                          writeFile(n, readFile(n) + std::string(1000, 'x') + "\n");
                        },
                        0, "(second);", "(first);"}),
    [](const ::testing::TestParamInfo<RenewedFileCase>& info) { return std::string(info.param.what); });

TEST_F(MsgTest, unopenableMessageFileFallsBackToStandardError) {
  // The directories in this path are not created, so the file cannot be opened.
  const std::string name = file("missing/dir/messages.log");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(-2, start(name.c_str()));
  QRXMsg::exception(-2, QRX_KERNEL, kMissing, "later");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("E 5555: An exception occurred. (later)\n")) << err;
  // The later error replaced the one kept from the start, as equal severities let the newer
  // message win.
  EXPECT_EQ(5555, QRXMsg::getLastMessageNumber());
}

TEST_F(MsgTest, messageFileNoneWritesNothingButStillKeepsAndTraces) {
  traceTo("trace.log");
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(0, start("NONE"));
  QRXMsg::setMessageHeader("HDR");
  QRXMsg::exception(-2, QRX_KERNEL, kMissing, "a");
  // NONE is a choice and not a failure, so standard error must stay empty too, unlike with a file
  // that cannot be opened.
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ("E 5555: An exception occurred. (a)", str(QRXMsg::getLastMessage()));
  const std::string trace = readFile(file("trace.log"));
  EXPECT_NE(std::string::npos,
            trace.find("TID: " + tid() + " HDR\nE 5555: An exception occurred. (a)\n"))
      << trace;
  // Only the trace file was written in the test directory.
  EXPECT_EQ(std::vector<std::string>{"trace.log"}, te.dir.files());
}

TEST_F(MsgTest, osErrorIsTracedOnceAndCleared) {
  traceTo("trace.log");
  ASSERT_EQ(0, start("NONE"));
  // Set after the start and directly before the report, so that no other call can change errno in
  // between.
  errno = ENOENT;
  QRXMsg::exception(-2, QRX_KERNEL, kMissing);
  EXPECT_EQ(0, errno);
  QRXMsg::exception(-2, QRX_KERNEL, kMissing);
  const std::string trace = readFile(file("trace.log"));
  // The blank at the end keeps the number from matching the beginning of a longer one.
  const std::string line = "OS Error " + std::to_string(ENOENT) + " ";
  const size_t first = trace.find(line);
  ASSERT_NE(std::string::npos, first) << trace;
  // The first report set errno back to 0, so the second one finds no error to trace and the line
  // appears once.
  EXPECT_EQ(std::string::npos, trace.find(line, first + 1)) << trace;
}

// --- tracing a catalog message ---------------------------------------------------------

TEST_F(MsgTest, catalogMessageTraceLevels) {
  traceTo("trace.log", "BASIC");
  ASSERT_EQ(0, start("NONE"));
  // Under BASIC, level 1 and the form without a level are written, while level 2 and a negative
  // level are dropped.
  QRXMsg::trace(QRX_KERNEL, 1, kMissing, "level1");
  QRXMsg::trace(QRX_KERNEL, kMissing, "nolevel");
  QRXMsg::trace(QRX_KERNEL, 2, kMissing, "level2");   // needs MOST
  QRXMsg::trace(QRX_KERNEL, -1, kMissing, "negative");
  const std::string trace = readFile(file("trace.log"));
  EXPECT_NE(std::string::npos, trace.find("Trace information. (level1)\n")) << trace;
  EXPECT_NE(std::string::npos, trace.find("Trace information. (nolevel)\n")) << trace;
  EXPECT_EQ(std::string::npos, trace.find("level2")) << trace;
  EXPECT_EQ(std::string::npos, trace.find("negative")) << trace;
}

TEST_F(MsgTest, catalogMessageTraceWithoutInstanceListsEveryArgument) {
  traceTo("trace.log", "ALL");
  QRXMsg::trace(QRX_KERNEL, 3, kMissing, "a", nullptr, "c");
  const std::vector<std::string> lines = readLines(file("trace.log"));
  ASSERT_FALSE(lines.empty());
  const std::string& last = lines.back();
  // Here a null does not end the list. It prints as nothing but its blank remains, so two blanks
  // stand between a and c, and the absent arguments leave blanks at the end.
  const std::string expected = ") Trace information. a  c   ";
  // Guards the subtraction below, which would wrap round to a huge position if the line were
  // shorter than the expected end.
  ASSERT_GE(last.size(), expected.size());
  EXPECT_EQ(expected, last.substr(last.size() - expected.size())) << last;
}

// --- small pieces ----------------------------------------------------------------------

TEST(MsgTables, componentNames) {
  // The list passes both ends of the names: 12 is the last number with a name, and 13, -1 and -2
  // all give the text for an unknown component.
  const std::vector<std::pair<int32_t, const char*>> cases = {
      {0, "Utilities"},
      {1, "Data Access API"},
      {2, "Processing Library"},
      {3, "Kernel"},
      {4, "Statistics"},
      {5, "Environment Layer API"},
      {6, "Client/Server API"},
      {7, "Bralto Class Library"},
      {8, "Tarnex Call Level Interface"},
      {9, "Result API"},
      {10, "Graphical User Interface"},
      {11, "Scoring SQL API"},
      {12, "Modeling SQL API"},
      {13, "Unknown Component"},
      {-1, "Unknown Component"},
      {-2, "Unknown Component"}};
  for (const auto& c : cases)
    EXPECT_STREQ(c.second, QRXMsg::componentName(static_cast<QRX_Component>(c.first))) << c.first;
}

TEST(MsgTables, severityLetters) {
  // Only 0, 1 and -3 leave the letter E. An undefined value counts as an error, so it is not shown
  // as something milder.
  const std::vector<std::pair<short, const char*>> cases = {
      {0, "I"}, {1, "W"}, {-2, "E"}, {-3, "S"}, {5, "E"}, {2, "E"}, {-1, "E"}, {-4, "E"}};
  for (const auto& c : cases) EXPECT_STREQ(c.second, QRXMsg::severity(c.first)) << c.first;
}

TEST(MsgCallId, defaultBytesAndCopies) {
  const QRXCallId none;
  EXPECT_EQ(nullptr, none.getCallId());
  EXPECT_EQ(1, none.isDefault());
  EXPECT_EQ(1, QRXCallId(nullptr).isDefault());

  // The zero in third place would stop a string copy, and the z in the last of the 19 places shows
  // that the final byte is copied too.
  const char bytes[19] = {'a', 'b', 0, 'c', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 'z'};
  QRXCallId id(bytes);
  ASSERT_NE(nullptr, id.getCallId());
  EXPECT_EQ(0, std::memcmp(bytes, id.getCallId(), 19));
  QRXCallId copy(id);
  EXPECT_EQ(0, std::memcmp(bytes, copy.getCallId(), 19));
  // Assigning a default ID has to remove the bytes held before, not leave them behind.
  copy = none;
  EXPECT_EQ(nullptr, copy.getCallId());
  copy = id;
  EXPECT_EQ(0, copy.isDefault());
}

TEST(MsgStrcpy, copiesWithTheTerminatingZero) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(buf, qrxStrcpy(buf, "abc"));
  // Three letters and the zero fill four bytes. The four x after them show that nothing was
  // written beyond the terminator.
  EXPECT_EQ(0, std::memcmp(buf, "abc\0xxxx", 8));
}

}  // namespace
