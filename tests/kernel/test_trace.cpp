/*
 * Checks the tracing singleton by letting it write into files of a test directory and reading them
 * back. Its settings come from environment variables, from init or from setters, and a recognized
 * environment value is fixed against later setters. The variables are read when the instance is
 * created, so tests set them first, then call getInstance, trace, and end the instance before
 * reading the file, unless flushing is on. The first line written opens the file, and a file that
 * cannot be opened then turns tracing off.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "QRXCodePage.h"
#include "QRXMsg.h"
#include "QRXMutex.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "QRXTraceTexts.h"
#include "test_trace_env.h"

namespace {

// Two values outside the component range 0 to 12 that address the whole set at once. In
// disableComponent their sense turns round: disabling kNone switches everything on.
const QRX_Component kAll = static_cast<QRX_Component>(-2);
const QRX_Component kNone = static_cast<QRX_Component>(-1);

class TraceTest : public ::testing::Test {
 protected:
  // The singleton outlives a test, so an instance left by an earlier one would keep its settings
  // and its open file. After exit the next getInstance reads the environment again.
  void SetUp() override { QRXTrace::exit(); }
  // Runs before the members are destroyed, so the trace is ended while te still exists.
  void TearDown() override { QRXTrace::exit(); }

  // The singleton of the standard variables, tracing into name.
  QRXTrace& traceTo(const std::string& name, const char* level = "MOST") {
    te.env.set("QRX_TRACEFILE", te.file(name));
    // A null level leaves the variable as the test has set it, or unset, in which case the level
    // is not fixed.
    if (level != nullptr) te.env.set("QRX_TRACELEVEL", level);
    return QRXTrace::getInstance();
  }
  // The lines of a started file below its header.
  std::vector<std::string> body(const std::string& name) {
    // Without the marker line the result is empty, which also covers a file that was never
    // started. The search stops at the first marker, so a second start in the same file shows up
    // as an extra line in the result.
    std::vector<std::string> lines = readLines(te.file(name));
    auto it = std::find(lines.begin(), lines.end(), "Tracing component initialized");
    if (it == lines.end()) return {};
    return std::vector<std::string>(it + 1, lines.end());
  }
  // Reads the file as it is on disk, so the trace must have been ended or set to flush before. A
  // file without lines gives an empty string.
  std::string lastLine(const std::string& name) {
    const std::vector<std::string> lines = readLines(te.file(name));
    return lines.empty() ? std::string() : lines.back();
  }
  // With flushing on, a test can read the file while the trace is still open. Setting it does not
  // start the trace or open the file.
  void flushTrace() { QRXTrace::getInstance().setFlush(1); }

  TraceEnvironment te;
};

// One entry per component in the order of the enumeration, 1 for active, so that a whole state can
// be compared at once.
std::vector<int32_t> switches(QRXTrace& t) {
  std::vector<int32_t> on;
  for (int32_t c = 0; c < 13; ++c) on.push_back(t.isComponentActive(static_cast<QRX_Component>(c)));
  return on;
}

// The trace writes the thread's number as the last field in the parentheses. Expected lines must
// therefore be built on the thread that traces, as the tests here do.
std::string traceTid() { return std::to_string(QRXMutex::getCurrentThreadID()); }

// --- settings from the environment ------------------------------------------

struct LevelCase {
  const char* value;
  QRXTRCLVL level;
  // True if the value is recognized; a later setTraceLevel must then be refused.
  bool fixed;
};

TEST_F(TraceTest, levelVariableIsTrimmedUpperCasedAndFixesOnlyKnownValues) {
  // Digits map with an offset: 0 is MINIMUM, not NONE, and 3 is ALL. 7 counts as ALL too, while
  // "10", "-1" and "5x" are not accepted at all and leave the default MINIMUM changeable.
  const LevelCase cases[] = {
      {" most ", QRXTRC_MOST, true}, {"7", QRXTRC_ALL, true},      {"5x", QRXTRC_MINIMUM, false},
      {"none", QRXTRC_NONE, true},   {"0", QRXTRC_MINIMUM, true},  {"1", QRXTRC_BASIC, true},
      {"2", QRXTRC_MOST, true},      {"3", QRXTRC_ALL, true},      {"Basic", QRXTRC_BASIC, true},
      {"ALL", QRXTRC_ALL, true},     {"", QRXTRC_MINIMUM, false},  {"10", QRXTRC_MINIMUM, false},
      {"-1", QRXTRC_MINIMUM, false}, {"MINIMUM", QRXTRC_MINIMUM, true}};
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(std::string("QRX_TRACELEVEL='") + c.value + "'");
    te.env.set("QRX_TRACELEVEL", c.value);
    te.env.set("QRX_TRACEFILE", te.file("levels.log"));
    QRXTrace& t = QRXTrace::getInstance();
    EXPECT_EQ(t.getTraceLevel(), c.level);
    // The setter serves as a probe for the fixed state: it answers -2 if the environment decided
    // the level and 0 if it may still change.
    EXPECT_EQ(t.setTraceLevel(QRXTRC_NONE), c.fixed ? -2 : 0);
    // Without this the next round would get the same instance and never read its new variable.
    QRXTrace::exit();
  }
}

struct ComponentCase {
  const char* value;
  // Expected switches, indexed by component number as switches() returns them.
  std::vector<int32_t> on;
  bool fixed;
};

TEST_F(TraceTest, componentListSwitchesNamedComponentsOnly) {
  const std::vector<int32_t> all(13, 1), none(13, 0);
  std::vector<int32_t> kernelStat(13, 0);
  // The positions follow the component order of the file header: KERNEL is 3, STAT 4, BRALTOLIB 7,
  // TARNEXCLI 8 and MODELING 12.
  kernelStat[3] = kernelStat[4] = 1;
  std::vector<int32_t> modeling(13, 0);
  modeling[12] = 1;
  // Unknown names are skipped, and NONE or ALL decides for the whole list wherever named
  // components stand beside it: "kernel, NONE, stat" switches everything off. A list without a
  // known name counts as not set, so everything stays on and changeable.
  const ComponentCase cases[] = {
      {"kernel, stat", kernelStat, true},   {"KERNEL,bogus,STAT", kernelStat, true},
      {"kernel, NONE, stat", none, true},   {"none", none, true},
      {"all, kernel", all, true},           {"bogus", all, false},
      {"", all, false},                     {" modeling ", modeling, true},
      {"braltolib,tarnexcli", [] {
         std::vector<int32_t> v(13, 0);
         v[7] = v[8] = 1;
         return v;
       }(), true}};
  for (const ComponentCase& c : cases) {
    SCOPED_TRACE(std::string("QRX_TRACECOMP='") + c.value + "'");
    te.env.set("QRX_TRACECOMP", c.value);
    // A refused enableComponent would write a warning and so start a trace file; level NONE
    // prevents that.
    te.env.set("QRX_TRACELEVEL", "NONE");
    QRXTrace& t = QRXTrace::getInstance();
    EXPECT_EQ(switches(t), c.on);
    EXPECT_EQ(t.enableComponent(QRX_UTIL), c.fixed ? -2 : 0);
    QRXTrace::exit();
  }
}

TEST_F(TraceTest, defaultsWithoutEnvironment) {
  QRXTrace& t = QRXTrace::getInstance();
  EXPECT_EQ(t.getTraceLevel(), QRXTRC_MINIMUM);
  EXPECT_EQ(std::string(t.getTracefileName().c_str()), te.file("qrxTrace.log"));
  EXPECT_EQ(switches(t), std::vector<int32_t>(13, 1));
  // Appending and time stamps are on, flushing and source lines off. Tests that compare whole
  // lines therefore switch the time stamps off first.
  EXPECT_EQ(t.getFlush(), 0);
  EXPECT_EQ(t.getAppendMode(), 1);
  EXPECT_EQ(t.getPrintTimestamp(), 1);
  EXPECT_EQ(t.getPrintSourceLine(), 0);
  // Nothing is opened before the first line.
  EXPECT_TRUE(te.dir.files().empty());
}

TEST_F(TraceTest, emptyFileVariableFixesAnEmptyNameAndTracingTurnsOff) {
  // A variable that is set but empty differs from an unset one: the empty name is taken and fixed,
  // and no default name replaces it.
  te.env.set("QRX_TRACEFILE", "");
  QRXTrace& t = QRXTrace::getInstance();
  EXPECT_EQ(std::string(t.getTracefileName().c_str()), "");
  EXPECT_EQ(t.setTracefileName(QRXString(te.file("other.log").c_str())), -2);
  // The first line tries to open the file with the empty name, fails and sets the level to NONE.
  t.trace("line", QRX_KERNEL, QRXTRC_MINIMUM);
  EXPECT_EQ(t.getTraceLevel(), QRXTRC_NONE);
}

// --- the file ------------------------------------------------------------------

TEST_F(TraceTest, newFileStartsWithTheSettingsHeader) {
  te.env.set("QRX_TRACECOMP", "kernel,stat");
  QRXTrace& t = traceTo("new.log");
  t.trace("first line", QRX_KERNEL, QRXTRC_MINIMUM);
  QRXTrace::exit();

  const std::vector<std::string> lines = readLines(te.file("new.log"));
  // Settings taken from the environment name their variable, here level and components. The two
  // entries in angle brackets only hold places so that sizes and positions match; the loop checks
  // those lines by a prefix and a pattern.
  const std::vector<std::string> expected = {
      "",
      "/--------------------------- NEW RUN ---------------------------\\",
      "",
      "<time stamp>",
      "",
      "Current Settings",
      "----------------",
      "Trace level:                         QRXTRC_MOST (from environment variable QRX_TRACELEVEL)",
      "Status of tracing for components:     (from environment variable QRX_TRACECOMP)",
      "                         UTIL     is DISABLED",
      "                         DACC     is DISABLED",
      "                         PPL      is DISABLED",
      "                         KERNEL   is ENABLED",
      "                         STAT     is ENABLED",
      "                         EVL      is DISABLED",
      "                         CSAPI    is DISABLED",
      "                        BRALTOLIB is DISABLED",
      "                        TARNEXCLI is DISABLED",
      "                         RESULT   is DISABLED",
      "                         GUI      is DISABLED",
      "                         SCORING  is DISABLED",
      "                         MODELING is DISABLED",
      "Append to file if exists:            ENABLED",
      "Flush after each call to QRXTRACE(): DISABLED",
      "Print sourceline references:         DISABLED",
      "Print timestamps:                    ENABLED",
      "",
      "Tracing component initialized",
      "<line>"};
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    if (i == 3)
      EXPECT_EQ(lines[i].rfind("Tracing started on ", 0), 0u) << lines[i];
    else if (i + 1 == lines.size())
      EXPECT_TRUE(std::regex_match(lines[i], std::regex("\\(KERNEL  , .+, " + traceTid() + "\\) first line")))
          << lines[i];
    else
      EXPECT_EQ(lines[i], expected[i]);
  }
}

TEST_F(TraceTest, headerWithoutFixedSettingsNamesNoVariable) {
  te.env.set("QRX_TRACEFILE", te.file("plain.log"));
  QRXTrace& t = QRXTrace::getInstance();
  // Set before the first line, so the header already reports it and the trace line drops its time
  // field, which makes an exact comparison possible.
  t.setPrintTimestamp(0);
  t.trace("x", QRX_UTIL, QRXTRC_MINIMUM);
  QRXTrace::exit();
  const std::vector<std::string> lines = readLines(te.file("plain.log"));
  // Guards the fixed positions below: 7 is the level, 8 the component title, and 25 the time stamp
  // setting, after the thirteen components in 9 to 21.
  ASSERT_GT(lines.size(), 27u);
  EXPECT_EQ(lines[7], "Trace level:                         QRXTRC_MINIMUM");
  EXPECT_EQ(lines[8], "Status of tracing for components:    ");
  EXPECT_EQ(lines[25], "Print timestamps:                    DISABLED");
  EXPECT_EQ(lines.back(), "(UTIL    , " + traceTid() + ") x");
}

TEST_F(TraceTest, appendingToAnExistingFileWritesNoHeader) {
  // The file must exist before the trace starts: its presence decides that only the marker line is
  // written and not the settings header.
  writeFile(te.file("old.log"), "earlier run\n");
  QRXTrace& t = traceTo("old.log");
  t.setPrintTimestamp(0);
  t.trace("again", QRX_STAT, QRXTRC_BASIC);
  QRXTrace::exit();
  EXPECT_EQ(readFile(te.file("old.log")),
            "earlier run\nTracing component initialized\n(STAT    , " + traceTid() + ") again\n");
}

TEST_F(TraceTest, appendModeOffStartsTheFileAfresh) {
  writeFile(te.file("old.log"), "earlier run\n");
  QRXTrace& t = traceTo("old.log");
  // The old text is cut, yet no settings header appears, because the file existed when it was
  // opened.
  t.setAppendMode(0);
  t.setPrintTimestamp(0);
  t.trace("fresh", QRX_STAT, QRXTRC_BASIC);
  QRXTrace::exit();
  EXPECT_EQ(readFile(te.file("old.log")), "Tracing component initialized\n(STAT    , " + traceTid() + ") fresh\n");
}

TEST_F(TraceTest, createdFileIsPrivateToTheUser) {
  QRXTrace& t = traceTo("mode.log");
  t.trace("x", QRX_UTIL, QRXTRC_MINIMUM);
  struct stat st;
  ASSERT_EQ(::stat(te.file("mode.log").c_str(), &st), 0);
  // The mask drops the file type bits, so only the permissions are compared: read and write for
  // the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TraceTest, symbolicLinkIsNotFollowedAndTracingTurnsOff) {
  // The target exists and is empty, so a followed link would show as text in it, not as a failed
  // open.
  writeFile(te.file("target.log"), "");
  ASSERT_EQ(::symlink(te.file("target.log").c_str(), te.file("link.log").c_str()), 0);
  QRXTrace& t = traceTo("link.log");
  t.trace("x", QRX_UTIL, QRXTRC_MINIMUM);
  EXPECT_EQ(t.getTraceLevel(), QRXTRC_NONE);
  EXPECT_EQ(readFile(te.file("target.log")), "");
}

TEST_F(TraceTest, fileThatIsNotOursIsRefusedAndTracingTurnsOff) {
  const std::vector<std::string> planted = plantFilesNotOurs(te);
  ASSERT_FALSE(planted.empty());
  for (const std::string& name : planted) {
    SCOPED_TRACE(name);
    // A refused file leaves the instance switched off, so each name needs a fresh one that reads
    // the new variable.
    QRXTrace::exit();
    QRXTrace& t = traceTo(name);
    t.trace("x", QRX_UTIL, QRXTRC_MINIMUM);
    EXPECT_EQ(t.getTraceLevel(), QRXTRC_NONE);
    EXPECT_EQ(readFile(te.file(name)), "planted\n");
  }
  // Not even a fresh start of the file cuts it.
  QRXTrace::exit();
  QRXTrace& t = traceTo(planted[0]);
  // Accepted because nothing is started yet. Cutting the file would destroy its content, so the
  // refusal must come before any truncation.
  EXPECT_EQ(t.setAppendMode(0), 0);
  t.trace("x", QRX_UTIL, QRXTRC_MINIMUM);
  EXPECT_EQ(readFile(te.file(planted[0])), "planted\n");
}

TEST_F(TraceTest, fileIsOpenedByTheFirstLineNotByInit) {
  // The arguments are pairs of variable name and value for file, level and component, followed by
  // converter and locale. Null variable names mean the standard variables, which are unset here,
  // so the given values apply.
  ASSERT_EQ(QRXTrace::init(nullptr, "lazy.log", nullptr, QRXTRC_MOST, nullptr, kAll, nullptr, nullptr),
            0);
  QRXTrace& t = QRXTrace::getInstance();
  EXPECT_EQ(t.setFlush(1), 0);
  EXPECT_FALSE(fileExists(te.file("lazy.log")));
  t.trace("first", QRX_UTIL, QRXTRC_MINIMUM);
  // The line begins with a varying time stamp and thread number, so only its last seven
  // characters, ") first", are compared.
  EXPECT_EQ(lastLine("lazy.log").substr(lastLine("lazy.log").size() - 7), ") first");
}

TEST_F(TraceTest, fileInAMissingDirectorySwitchesTracingOffForGood) {
  QRXTrace& t = traceTo("missing/trace.log");
  t.trace("lost", QRX_UTIL, QRXTRC_MINIMUM);
  EXPECT_EQ(t.getTraceLevel(), QRXTRC_NONE);
  // traceTo set both variables, so level and file name stay fixed after the failure, and no setter
  // can bring the trace back.
  EXPECT_EQ(t.setTraceLevel(QRXTRC_ALL), -2);
  EXPECT_EQ(t.setTracefileName(QRXString(te.file("later.log").c_str())), -2);
  t.trace("also lost", QRX_UTIL, QRXTRC_MINIMUM);
  // An invalid component normally produces a warning line. With tracing off it must neither be
  // written nor lead to a new attempt at opening a file.
  EXPECT_EQ(t.isComponentActive(static_cast<QRX_Component>(99)), 0);
  EXPECT_TRUE(te.dir.files().empty());
}

TEST_F(TraceTest, unfixedFileNameOfAFailedTraceChangesWithoutReopening) {
  te.env.set("QRX_TRACELEVEL", "MOST");
  QRXTrace& t = QRXTrace::getInstance();
  // Before the first line a new name is only stored, so the missing directory is not noticed and
  // the call succeeds.
  EXPECT_EQ(t.setTracefileName(QRXString(te.file("missing/a.log").c_str())), 0);
  t.trace("lost", QRX_UTIL, QRXTRC_MINIMUM);
  // The name is not fixed and may change, but the failed open has switched the level to NONE. The
  // line after it is dropped and b.log is never created.
  EXPECT_EQ(t.setTracefileName(QRXString(te.file("b.log").c_str())), 0);
  t.trace("lost too", QRX_UTIL, QRXTRC_MINIMUM);
  EXPECT_TRUE(te.dir.files().empty());
}

// --- lines -----------------------------------------------------------------------

TEST_F(TraceTest, lineIsWrittenOnlyForValidLevelAndComponent) {
  te.env.set("QRX_TRACELEVEL", "MINIMUM");
  QRXTrace& t = traceTo("filter.log", nullptr);
  t.setPrintTimestamp(0);
  // Component and level are checked on their own: 13 and -1 lie just outside the components and 12
  // is the last valid one. Level 0 is refused although it lies below the active level, so the
  // lower bound needs its own check.
  struct {
    int32_t component;
    int32_t level;
    bool written;
  } cases[] = {{3, 1, true},  {3, 2, false}, {13, 1, false}, {-1, 1, false},
               {0, 0, false}, {0, 5, false}, {12, 1, true}};
  for (const auto& c : cases) {
    const std::string text = "c" + std::to_string(c.component) + " l" + std::to_string(c.level);
    t.trace(text.c_str(), static_cast<QRX_Component>(c.component), static_cast<QRXTRCLVL>(c.level));
  }
  QRXTrace::exit();
  EXPECT_EQ(body("filter.log"), (std::vector<std::string>{"(KERNEL  , " + traceTid() + ") c3 l1",
                                                         "(MODELING, " + traceTid() + ") c12 l1"}));
}

TEST_F(TraceTest, levelNoneWritesNothingAndOpensNothing) {
  QRXTrace& t = traceTo("none.log", "NONE");
  t.trace("x", QRX_UTIL, QRXTRC_MINIMUM);
  // Both this query and the invalid level below would be answered with a warning in a running
  // trace; level NONE must keep them from opening the file.
  EXPECT_EQ(t.isComponentActive(static_cast<QRX_Component>(13)), 0);
  EXPECT_EQ(t.setTraceLevel(static_cast<QRXTRCLVL>(9)), -2);
  EXPECT_TRUE(te.dir.files().empty());
}

TEST_F(TraceTest, streamFormWritesTheStreamText) {
  QRXTrace& t = traceTo("stream.log");
  t.setPrintTimestamp(0);
  std::ostringstream s;
  s << "value " << 42;
  t.trace(s, QRX_RESULT, QRXTRC_BASIC);
  QRXTrace::exit();
  EXPECT_EQ(body("stream.log"), std::vector<std::string>{"(RESULT  , " + traceTid() + ") value 42"});
}

TEST_F(TraceTest, longTextIsCutAt1024BytesOnACharacterBoundary) {
  QRXTrace& t = traceTo("long.log");
  t.setPrintTimestamp(0);
  UConverter* utf8 = QRXString::createConverter("UTF-8");
  ASSERT_NE(utf8, nullptr);
  t.setConverter(utf8);
  // The converter is gone before the first line is traced, so the trace must not depend on the
  // caller's object after setConverter.
  QRXString::deleteConverter(utf8);
  const std::string prefix = "(UTIL    , " + traceTid() + ") ";
  const std::string ascii(2000, 'a');
  std::string accented;
  for (int i = 0; i < 700; ++i) accented += "\xC3\xA9";  // e acute, two bytes
  t.trace(ascii.c_str(), QRX_UTIL, QRXTRC_MINIMUM);
  // The single x moves the two-byte characters to odd offsets, so the limit falls inside one of
  // them. Without it 512 characters would fill the 1024 bytes exactly and the boundary would not
  // be tested.
  t.trace(("x" + accented).c_str(), QRX_UTIL, QRXTRC_MINIMUM);
  QRXTrace::exit();
  const std::vector<std::string> lines = body("long.log");
  ASSERT_EQ(lines.size(), 2u);
  // The limit applies to the text alone; the prefix with component and thread number comes on top.
  EXPECT_EQ(lines[0], prefix + std::string(1024, 'a'));
  // 1 + 2 * 511 bytes fit; half a character is never written.
  EXPECT_EQ(lines[1], prefix + "x" + accented.substr(0, 1022));
}

TEST_F(TraceTest, textIsConvertedFromTheTraceConverter) {
  QRXTrace& t = traceTo("latin.log");
  t.setPrintTimestamp(0);
  UConverter* latin1 = QRXString::createConverter("ISO-8859-1");
  ASSERT_NE(latin1, nullptr);
  t.setConverter(latin1);
  QRXString::deleteConverter(latin1);
  // Byte E9 is e acute in ISO-8859-1 but no complete character in UTF-8, so a missing conversion
  // would show in the file.
  t.trace("caf\xE9", QRX_UTIL, QRXTRC_MINIMUM);
  QRXTrace::exit();
  // The process's default code page is UTF-8 under LANG=C.UTF-8.
  EXPECT_EQ(body("latin.log"), std::vector<std::string>{"(UTIL    , " + traceTid() + ") caf\xC3\xA9"});
}

// --- setters -----------------------------------------------------------------------

struct SetterCase {
  const char* name;
  // Called on a trace that has already written a line, since notes are only written once it is
  // started.
  std::function<short(QRXTrace&)> call;
  short status;
  std::string line;  // the last line of the file afterwards
};

TEST_F(TraceTest, settersAnswerWithNotesOnceStarted) {
  // Accepted changes leave a NOTE, invalid values a WARNING. The value 2 for time stamps is
  // accepted but counts as off. isComponentActive answers 0, not -2, for an invalid component,
  // since its result is a switch and not a status.
  const SetterCase cases[] = {
      {"level", [](QRXTrace& t) { return t.setTraceLevel(QRXTRC_BASIC); }, 0,
       "NOTE: Changed tracelevel to 2"},
      {"all on", [](QRXTrace& t) { return t.enableComponent(kAll); }, 0,
       "NOTE: All Components are now ENABLED"},
      {"enable none", [](QRXTrace& t) { return t.enableComponent(kNone); }, 0,
       "NOTE: All Components are now DISABLED"},
      {"disable all", [](QRXTrace& t) { return t.disableComponent(kAll); }, 0,
       "NOTE: All Components are now DISABLED"},
      {"disable none", [](QRXTrace& t) { return t.disableComponent(kNone); }, 0,
       "NOTE: All Components are now ENABLED"},
      {"one off", [](QRXTrace& t) { return t.disableComponent(QRX_KERNEL); }, 0,
       "NOTE: Component KERNEL   is now DISABLED"},
      {"one on", [](QRXTrace& t) { return t.enableComponent(QRX_TARNEXCLI); }, 0,
       "NOTE: Component TARNEXCLI is now ENABLED"},
      {"flush", [](QRXTrace& t) { return t.setFlush(1); }, 0,
       "NOTE: Status of flushing changed to ENABLED"},
      {"append", [](QRXTrace& t) { return t.setAppendMode(0); }, 0,
       "NOTE: Append mode was set to DISABLED"},
      {"timestamps", [](QRXTrace& t) { return t.setPrintTimestamp(2); }, 0,
       "NOTE: Timestamp printing mode was DISABLED"},
      {"source lines", [](QRXTrace& t) { return t.setPrintSourceLine(1); }, 0,
       "NOTE: Source line printing mode was ENABLED"},
      {"bad level", [](QRXTrace& t) { return t.setTraceLevel(static_cast<QRXTRCLVL>(7)); }, -2,
       "WARNING: Attempted to set invalid tracelevel 7, ignored."},
      {"bad enable", [](QRXTrace& t) { return t.enableComponent(static_cast<QRX_Component>(13)); },
       -2, "WARNING: Attempted to enable invalid component 13"},
      {"bad disable", [](QRXTrace& t) { return t.disableComponent(static_cast<QRX_Component>(-3)); },
       -2, "WARNING: Attempted to disable invalid component -3"},
      {"bad status", [](QRXTrace& t) { return static_cast<short>(t.isComponentActive(static_cast<QRX_Component>(20))); },
       0, "WARNING: Attempted to get status of invalid component 20"}};
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The level stays unset, as a fixed one would make the level cases fail with -2 and another
    // warning.
    QRXTrace& t = traceTo("setters.log", nullptr);
    flushTrace();
    t.trace("start", QRX_UTIL, QRXTRC_MINIMUM);
    EXPECT_EQ(c.call(t), c.status);
    EXPECT_EQ(lastLine("setters.log"), c.line);
    // Each case starts from the default settings again. The file stays and is appended to, which
    // is why only its last line is compared.
    QRXTrace::exit();
  }
}

TEST_F(TraceTest, settersBeforeTheStartWriteNoNotes) {
  QRXTrace& t = traceTo("quiet.log");
  EXPECT_EQ(t.setTraceLevel(QRXTRC_BASIC), -2);  // fixed, and a warning starts the file
  QRXTrace::exit();
  // The second instance must not have a fixed level, otherwise the setter would be refused and its
  // warning would open the file.
  te.env.unset("QRX_TRACELEVEL");
  QRXTrace& u = QRXTrace::getInstance();
  EXPECT_EQ(u.setTraceLevel(QRXTRC_BASIC), 0);
  EXPECT_EQ(u.enableComponent(kNone), 0);
  EXPECT_EQ(switches(u), std::vector<int32_t>(13, 0));
  EXPECT_EQ(u.setFlush(1), 0);
  QRXTrace::exit();
  // The file holds only the warning of the first instance. Had a setter of the second one started
  // the trace, another marker line and its notes would follow here.
  EXPECT_EQ(body("quiet.log"),
            std::vector<std::string>{"WARNING: Attempted to change tracelevel, environment variable overrides"});
}

TEST_F(TraceTest, fixedComponentsRefuseChanges) {
  te.env.set("QRX_TRACECOMP", "kernel");
  QRXTrace& t = traceTo("fixed.log");
  flushTrace();
  // No line was traced before, so the warning about this refusal is what starts the file. The call
  // is refused although KERNEL is the very component the variable names.
  EXPECT_EQ(t.disableComponent(QRX_KERNEL), -2);
  EXPECT_EQ(t.isComponentActive(QRX_KERNEL), 1);
  EXPECT_EQ(lastLine("fixed.log"),
            "WARNING: Attempted to change enabled components, environment variable overrides");
}

TEST_F(TraceTest, renamingAStartedTraceMovesToTheNewFile) {
  QRXTrace& t = traceTo("first.log");
  t.setPrintTimestamp(0);
  t.trace("one", QRX_UTIL, QRXTRC_MINIMUM);
  const std::string second = te.file("second.log");
  // The refused rename is reported in the old file, which stays in use.
  EXPECT_EQ(t.setTracefileName(QRXString(second.c_str())), -2);  // fixed by QRX_TRACEFILE
  QRXTrace::exit();
  EXPECT_EQ(lastLine("first.log"),
            "WARNING: Attempted to change name of tracefile to " + second + ", environment variable overrides");

  // The second instance is free to change its name. It appends to first.log, so the last line read
  // below comes from its own run.
  te.env.unset("QRX_TRACEFILE");
  QRXTrace& u = QRXTrace::getInstance();
  const std::string first = te.file("first.log");
  ASSERT_EQ(u.setTracefileName(QRXString(first.c_str())), 0);
  u.setPrintTimestamp(0);
  u.trace("two", QRX_UTIL, QRXTRC_MINIMUM);
  EXPECT_EQ(u.setTracefileName(QRXString(first.c_str())), 0);  // the same name changes nothing
  EXPECT_EQ(u.setTracefileName(QRXString(second.c_str())), 0);
  EXPECT_EQ(std::string(u.getTracefileName().c_str()), second);
  u.trace("three", QRX_UTIL, QRXTRC_MINIMUM);
  QRXTrace::exit();
  EXPECT_EQ(lastLine("first.log"), "NOTE: Attempting to change name of tracefile to " + second);
  // A file reached by renaming gets neither the settings header nor the marker line: it starts
  // with a note naming the previous file. The old file ends with the note about the change.
  EXPECT_EQ(readLines(second), (std::vector<std::string>{"NOTE: Previous tracefile was" + first,
                                                        "(UTIL    , " + traceTid() + ") three"}));
}

TEST_F(TraceTest, renamingToAnUnopenableFileKeepsTracingHere) {
  // Only the level comes from the environment; the file name must remain changeable for the
  // renames below.
  te.env.set("QRX_TRACELEVEL", "MOST");
  QRXTrace& t = QRXTrace::getInstance();
  const std::string here = te.file("here.log");
  t.setTracefileName(QRXString(here.c_str()));
  t.setPrintTimestamp(0);
  t.trace("one", QRX_UTIL, QRXTRC_MINIMUM);
  // The result 1 tells a failed open from a refused change with -2. The old file and its name stay
  // in use, unlike a failed first open, which ends tracing.
  EXPECT_EQ(t.setTracefileName(QRXString(te.file("missing/x.log").c_str())), 1);
  EXPECT_EQ(std::string(t.getTracefileName().c_str()), here);
  t.trace("two", QRX_UTIL, QRXTRC_MINIMUM);
  QRXTrace::exit();
  const std::vector<std::string> lines = body("here.log");
  // Line one, the note about the attempt, the warning and line two; no second marker appears, as
  // the old file was not started anew.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "WARNING: Failed to open new tracefile, continue trace here");
  EXPECT_EQ(lines[3], "(UTIL    , " + traceTid() + ") two");
}

// --- init ----------------------------------------------------------------------

TEST_F(TraceTest, initAppliesGivenSettingsWhereTheEnvironmentIsSilent) {
  te.env.set("QRX_MX_TRACELEVEL", "all");
  // Here init gets variable names of its own. Only the level variable is set, so "all" overrides
  // BASIC, while file name and component come from the arguments.
  const short rc = QRXTrace::init("QRX_MX_TRACEFILE", "mx.log", "QRX_MX_TRACELEVEL", QRXTRC_BASIC,
                                  "QRX_MX_TRACECOMP", QRX_SCORING, nullptr, nullptr);
  EXPECT_EQ(rc, 0);
  QRXTrace& t = QRXTrace::getInstance();
  EXPECT_EQ(t.getTraceLevel(), QRXTRC_ALL);
  EXPECT_EQ(std::string(t.getTracefileName().c_str()), te.file("mx.log"));
  std::vector<int32_t> scoring(13, 0);
  // SCORING is component 11; naming a single component switches all others off.
  scoring[11] = 1;
  EXPECT_EQ(switches(t), scoring);
  // The first line opens the file.
  EXPECT_FALSE(fileExists(te.file("mx.log")));
  t.trace("x", QRX_SCORING, QRXTRC_MINIMUM);
  ASSERT_TRUE(fileExists(te.file("mx.log")));
  QRXTrace::exit();
  const std::vector<std::string> lines = readLines(te.file("mx.log"));
  ASSERT_GT(lines.size(), 8u);
  // The header names the variable that was passed to init, not the standard one. The component
  // line names none, because that setting came from an argument.
  EXPECT_EQ(lines[7], "Trace level:                         QRXTRC_ALL (from environment variable QRX_MX_TRACELEVEL)");
  EXPECT_EQ(lines[8], "Status of tracing for components:    ");
}

TEST_F(TraceTest, initKeepsAnEnvironmentLevelWithoutComplaint) {
  te.env.set("QRX_TRACELEVEL", "basic");
  // The variable wins over ALL as it would against a setter, but init reports success where the
  // setter answers -2.
  EXPECT_EQ(QRXTrace::init(nullptr, "std.log", nullptr, QRXTRC_ALL, nullptr, kAll, nullptr, nullptr), 0);
  EXPECT_EQ(QRXTrace::getInstance().getTraceLevel(), QRXTRC_BASIC);
}

TEST_F(TraceTest, initRefusesInvalidSettingsAndUnopenableFiles) {
  // Level 6 and component 40 lie outside their ranges, and init refuses them with -2 at once. A
  // bad file name is different: it only shows when a line is written.
  EXPECT_EQ(QRXTrace::init(nullptr, "a.log", nullptr, static_cast<QRXTRCLVL>(6), nullptr, kAll,
                           nullptr, nullptr),
            -2);
  EXPECT_EQ(QRXTrace::init(nullptr, "b.log", nullptr, QRXTRC_BASIC, nullptr,
                           static_cast<QRX_Component>(40), nullptr, nullptr),
            -2);
  // The file is tried by the first line, not by init.
  EXPECT_EQ(QRXTrace::init(nullptr, "missing/c.log", nullptr, QRXTRC_BASIC, nullptr, kAll, nullptr,
                           nullptr),
            0);
  // This first line meets the missing directory, so the trace turns itself off after init had
  // succeeded.
  QRXTrace::getInstance().trace("x", QRX_UTIL, QRXTRC_MINIMUM);
  EXPECT_EQ(QRXTrace::getInstance().getTraceLevel(), QRXTRC_NONE);
  // Level NONE opens nothing and cannot fail.
  EXPECT_EQ(QRXTrace::init(nullptr, "missing/d.log", nullptr, QRXTRC_NONE, nullptr, kAll, nullptr,
                           nullptr),
            0);
}

TEST_F(TraceTest, initRenewsTheSingletonInPlace) {
  // Kept across init on purpose: callers may hold such a reference, so init must renew the same
  // object and not replace it.
  QRXTrace& before = traceTo("renew.log");
  before.trace("x", QRX_UTIL, QRXTRC_MINIMUM);
  // With both variables gone, the renewed trace must take its file name and level from the
  // arguments.
  te.env.unset("QRX_TRACEFILE");
  te.env.unset("QRX_TRACELEVEL");
  ASSERT_EQ(QRXTrace::init(nullptr, "renewed.log", nullptr, QRXTRC_MOST, nullptr, kAll, nullptr,
                           nullptr),
            0);
  QRXTrace& after = QRXTrace::getInstance();
  EXPECT_EQ(&before, &after);
  EXPECT_EQ(after.getTraceLevel(), QRXTRC_MOST);
  EXPECT_EQ(std::string(after.getTracefileName().c_str()), te.file("renewed.log"));
  EXPECT_EQ(after.setTraceLevel(QRXTRC_BASIC), 0);  // the old fixed level is gone
}

// Every renewal takes the converter, locale and components it is given,
// whatever the trace before it had or was set to in between.
TEST_F(TraceTest, renewalTakesTheGivenConverterLocaleAndComponents) {
  UConverter* latin1 = QRXString::createConverter("ISO-8859-1");
  UConverter* utf8 = QRXString::createConverter("UTF-8");
  ASSERT_NE(latin1, nullptr);
  ASSERT_NE(utf8, nullptr);
  const QRXLocale german(new icu::Locale("de", "DE"));
  const QRXLocale american(new icu::Locale("en", "US"));
  // Short date of the locale: 20.12.26 or 12/20/26.
  const std::string germanStamp = "\\d\\d\\.\\d\\d\\.\\d\\d, [^,]+";
  const std::string americanStamp = "\\d+/\\d+/\\d\\d, [^,]+";
  // The time part of a stamp runs up to the next comma, so the thread number in the tail is
  // matched apart from it. The tail expects UTF-8 output whatever code page the text came in.
  const std::string prefix = "\\((UTIL    |KERNEL  ), ";
  const std::string tail = ", " + traceTid() + "\\) caf\xC3\xA9";
  struct Step {
    UConverter* conv;
    const QRXLocale* locale;
    QRX_Component component;
    const char* text;  // in conv's code page
    std::function<void(QRXTrace&)> between;  // before the renewal
    std::string stamp;
    size_t lines;  // of the active ones of components 0 and 3
  };
  // The steps change everything at once, repeat the same settings, and change converter and locale
  // through setters before a renewal. In the fourth step the renewal must override latin1 and
  // german, or both the text and the date would come out wrong.
  const std::vector<Step> steps = {
      {latin1, &german, QRX_UTIL, "caf\xE9", [](QRXTrace&) {}, germanStamp, 1},
      {utf8, &american, kAll, "caf\xC3\xA9", [](QRXTrace&) {}, americanStamp, 2},
      {utf8, &american, kAll, "caf\xC3\xA9", [](QRXTrace&) {}, americanStamp, 2},
      {utf8, &american, QRX_KERNEL, "caf\xC3\xA9",
       [&](QRXTrace& t) {
         t.setConverter(latin1);
         t.setLocale(&german);
       },
       americanStamp, 1},
      {latin1, &german, kAll, "caf\xE9", [](QRXTrace&) {}, germanStamp, 2},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    // Acts on the trace of the previous step; in the first round getInstance creates one from the
    // environment.
    s.between(QRXTrace::getInstance());
    ASSERT_EQ(QRXTrace::init(nullptr, "renewals.log", nullptr, QRXTRC_MOST, nullptr, s.component,
                             s.conv, s.locale),
              0);
    QRXTrace& t = QRXTrace::getInstance();
    t.setFlush(1);
    // Taken after init has closed the file and before the first new line, so it counts what the
    // earlier steps left.
    const size_t before = readLines(te.file("renewals.log")).size();
    for (QRX_Component c : {QRX_UTIL, QRX_KERNEL})
      if (t.isComponentActive(c)) t.trace(s.text, c, QRXTRC_MINIMUM);
    const std::vector<std::string> all = readLines(te.file("renewals.log"));
    // The renewal closed the file: the first line after it opens it again.
    ASSERT_GT(all.size(), before + s.lines);
    // The marker stands directly above the lines of this step: with two lines in a file of 40, it
    // is entry 37.
    EXPECT_EQ(all[all.size() - s.lines - 1], "Tracing component initialized");
    const std::regex expected(prefix + s.stamp + tail);
    for (size_t k = all.size() - s.lines; k < all.size(); ++k)
      EXPECT_TRUE(std::regex_match(all[k], expected)) << all[k];
    std::vector<int32_t> on(13, s.component == kAll ? 1 : 0);
    // kAll is negative and cannot serve as an index, so entry 0, already 1, is set again in its
    // place.
    on[s.component == kAll ? 0 : s.component] = 1;
    EXPECT_EQ(switches(t), on);
  }
  // The steps reuse both converters, so they can be deleted only after the loop.
  QRXString::deleteConverter(latin1);
  QRXString::deleteConverter(utf8);
}

TEST_F(TraceTest, tracingSurvivesConcurrentInit) {
  ASSERT_EQ(QRXTrace::init(nullptr, "busy.log", nullptr, QRXTRC_MOST, nullptr, kAll, nullptr, nullptr), 0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&stop] {
      // Fetches the instance and queries it in each round, so every call of the worker can meet an
      // init that is renewing the trace.
      while (!stop.load()) {
        QRXTrace& t = QRXTrace::getInstance();
        if (t.getTraceLevel() >= QRXTRC_BASIC && t.isComponentActive(QRX_KERNEL))
          t.trace("payload", QRX_KERNEL, QRXTRC_BASIC);
      }
    });
  // Each round closes and renews the trace under the running workers, and must still report
  // success.
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(QRXTrace::init(nullptr, "busy.log", nullptr, QRXTRC_MOST, nullptr, kAll, nullptr, nullptr), 0);
  // The workers must be joined before exit ends the trace, and before the file is read.
  stop = true;
  for (auto& w : workers) w.join();
  QRXTrace::exit();
  for (const std::string& line : readLines(te.file("busy.log"))) {
    // Header and marker lines do not start with a parenthesis and are skipped. A trace line must
    // end with the nine characters ") payload"; one that was torn or mixed with another would not.
    if (!line.empty() && line[0] == '(') {
      EXPECT_EQ(line.substr(line.size() - 9), ") payload") << line;
    }
  }
}

}  // namespace

namespace {

// The exit actions run in a child process that ends with std::exit, with a
// buffered trace line and a message instance that nobody ended.
TEST(TraceExitTest, exitActionsFlushTheTraceAndEndLiveMessageInstances) {
  TraceEnvironment te;
  // Both paths are fixed in the parent, which reads the files after the child has ended.
  const std::string traceFile = te.file("exit.log");
  const std::string messageFile = te.file("messages.log");
  // Ends any instance in the parent, so the child creates its own from the variables it sets for
  // itself.
  QRXTrace::exit();
  EXPECT_EXIT(
      {
        ::setenv("QRX_TRACEFILE", traceFile.c_str(), 1);
        ::setenv("QRX_TRACELEVEL", "MOST", 1);
        QRXTrace::getInstance().trace("buffered at exit", QRX_KERNEL, QRXTRC_MINIMUM);
        QRXMsg::init(QRX_CALL_PROGRAM, "exit test", QRXCallId(), nullptr, messageFile.c_str(),
                     nullptr, nullptr, nullptr, nullptr);
        QRXMsg::exception(-2, QRX_KERNEL, 4715);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Flushing is off by default and the child never calls QRXTrace::exit, so the line reaches the
  // file only if the exit actions write out the buffer.
  EXPECT_NE(readFile(traceFile).find(") buffered at exit\n"), std::string::npos);
  // The message instance was not ended by the child either, yet its message must be found in the
  // file.
  EXPECT_NE(readFile(messageFile).find("E 4715: "), std::string::npos);
}

}  // namespace
