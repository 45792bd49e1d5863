#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include "QRXCodePage.h"
#include "QRXDMError.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "test_trace_env.h"

namespace {

std::string nameOf(UConverter* conv) { return QRXString::getConverterName(conv).c_str(); }

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class DMErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXTrace::exit();
    mvThreadConverter = nameOf(QRXString::getDefaultConverter());
  }
  void TearDown() override {
    QRXTrace::exit();
    QRXString::setDefaultConverter(QRXString(mvThreadConverter.c_str()));
    EXPECT_EQ(QRXMsg::instanceExists(), 0) << "a test left a message instance behind";
  }

  std::string traceFile() const { return te.file("qrxMxTrace.log"); }
  std::string errorFile() const { return te.file("qrxMxError.log"); }

  TraceEnvironment te;
  QRXLocale locale;
  std::string mvThreadConverter;
};

QRXString text(const char* s) { return QRXString(s); }

// --- start-up -------------------------------------------------------------------

TEST_F(DMErrorTest, codePageTextChoosesTheConverterAndTheThreadDefault) {
  const std::string platform = nameOf(QRXString::getDefaultConverter());
  const struct {
    const char* codePage;
    std::string converter;
  } cases[] = {{"1208", "UTF-8"}, {"UTF-8", "UTF-8"}, {"1252", "windows-1252"},
               {"windows-1252", "windows-1252"}, {"", platform}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("code page '") + c.codePage + "'");
    short status = 99;
    QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text(c.codePage), QRXCallId());
    EXPECT_EQ(status, 0);
    ASSERT_NE(err.getConverter(), nullptr);
    EXPECT_EQ(nameOf(err.getConverter()), c.converter);
    EXPECT_EQ(nameOf(QRXString::getDefaultConverter()), c.converter);
    EXPECT_EQ(err.getErrorMsgId(), 0);
    EXPECT_EQ(std::string(err.getExternalMsgId().c_str()), "00000");
    QRXString::setDefaultConverter(QRXString(platform.c_str()));
  }
}

// Each object makes its code page the thread's default: when the default is
// of that code page already it starts again as a new converter would, with
// nothing left over from a conversion broken off.
TEST_F(DMErrorTest, everyObjectLeavesAFreshDefaultOfItsCodePage) {
  QRXString::setDefaultConverter(QRXString("windows-1252"));
  // Feeds bytes to the thread's default converter (the end of the text
  // when flush is true); the units it gives.
  const auto feed = [](const char* bytes, bool flush) {
    UConverter* conv = QRXString::getDefaultConverter();
    UChar units[4];
    UChar* target = units;
    const char* source = bytes;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(conv, &target, units + 4, &source, source + std::strlen(bytes), nullptr, flush, &err);
    return std::u16string(units, static_cast<size_t>(target - units));
  };
  // The first byte of a UTF-8 pair that is never finished.
  const auto pending = [&feed] { feed("\xC3", false); };
  const auto afterPending = [&feed] { return feed("A", true); };
  short status = 99;
  QRXDMError first(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
  ASSERT_EQ(status, 0);
  EXPECT_EQ(nameOf(QRXString::getDefaultConverter()), "UTF-8");
  pending();
  EXPECT_EQ(afterPending(), std::u16string(u"\uFFFDA"));  // the broken pair shows
  for (const char* same : {"1208", "UTF-8"}) {
    SCOPED_TRACE(same);
    pending();
    QRXDMError again(status, QRX_CALL_UDF, text("call"), locale, text(same), QRXCallId());
    ASSERT_EQ(status, 0);
    EXPECT_EQ(nameOf(QRXString::getDefaultConverter()), "UTF-8");
    EXPECT_EQ(afterPending(), std::u16string(u"A"));
  }
  QRXDMError other(status, QRX_CALL_UDF, text("call"), locale, text("1252"), QRXCallId());
  ASSERT_EQ(status, 0);
  EXPECT_EQ(nameOf(QRXString::getDefaultConverter()), "windows-1252");
  EXPECT_EQ(nameOf(other.getConverter()), "windows-1252");
  EXPECT_EQ(nameOf(first.getConverter()), "UTF-8");
}

TEST_F(DMErrorTest, unknownCodePageIsReportedAs1601) {
  const std::string before = nameOf(QRXString::getDefaultConverter());
  short status = 0;
  QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("no-such-cp"), QRXCallId());
  EXPECT_EQ(status, -2);
  EXPECT_EQ(err.getConverter(), nullptr);
  EXPECT_EQ(err.getErrorMsgId(), 1601);
  EXPECT_EQ(std::string(err.getExternalMsgId().c_str()), "38M01");
  EXPECT_EQ(std::string(err.getErrorMsg().c_str()).rfind("E 1601: ", 0), 0u) << err.getErrorMsg().c_str();
  EXPECT_TRUE(contains(err.getErrorMsg().c_str(), "no-such-cp"));
  // The report started the message instance; the thread keeps its converter.
  EXPECT_EQ(QRXMsg::instanceExists(), 1);
  EXPECT_EQ(QRXMsg::getLastMessageNumber(), 1601);
  EXPECT_EQ(nameOf(QRXString::getDefaultConverter()), before);
}

TEST_F(DMErrorTest, traceFileInAMissingDirectoryIsReportedAs1602ByTheFirstLine) {
  te.env.set("QRX_MX_TRACEFILE", te.file("missing/trace.log"));
  short status = 0;
  QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
  EXPECT_EQ(status, 0);
  ASSERT_EQ(err.init(), 0);
  EXPECT_EQ(QRXTrace::getInstance().getTraceLevel(), QRXTRC_MINIMUM);
  QRXTrace::getInstance().trace("first line", QRX_DACC, QRXTRC_MINIMUM);
  EXPECT_EQ(QRXMsg::getLastMessageNumber(), 1602);
  err.synchronizeWithKernelError();
  EXPECT_EQ(err.getErrorMsgId(), 1602);
  EXPECT_EQ(std::string(err.getExternalMsgId().c_str()), "38M01");
  EXPECT_EQ(QRXTrace::getInstance().getTraceLevel(), QRXTRC_NONE);
  EXPECT_EQ(QRXTrace::getInstance().setTraceLevel(QRXTRC_ALL), -2);
  // Reported once: later lines are simply not written.
  QRXMsg::resetMessage();
  QRXTrace::getInstance().trace("second line", QRX_DACC, QRXTRC_MINIMUM);
  EXPECT_EQ(QRXMsg::getLastMessageNumber(), 0);
}

TEST_F(DMErrorTest, traceStartsWithTheErrorObjectsVariables) {
  short status = 0;
  {
    QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
    ASSERT_EQ(status, 0);
    QRXTrace& t = QRXTrace::getInstance();
    EXPECT_EQ(t.getTraceLevel(), QRXTRC_MINIMUM);
    EXPECT_EQ(std::string(t.getTracefileName().c_str()), traceFile());
    // Nothing is traced yet, so there is no file.
    EXPECT_FALSE(fileExists(traceFile()));
    t.trace("a line", QRX_DACC, QRXTRC_MINIMUM);
    EXPECT_TRUE(fileExists(traceFile()));
  }
  QRXTrace::exit();
  const std::string all = readFile(traceFile());
  EXPECT_TRUE(contains(all, "Trace level:                         QRXTRC_MINIMUM\n")) << all;
  EXPECT_FALSE(contains(all, "QRXDMError object"));
}

TEST_F(DMErrorTest, levelAllTracesTheObjectsLife) {
  te.env.set("QRX_MX_TRACELEVEL", "ALL");
  te.env.set("QRX_MX_TRACEFILE", te.file("life.log"));
  short status = 0;
  {
    QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
    ASSERT_EQ(status, 0);
    ASSERT_EQ(err.init(), 0);
    EXPECT_EQ(err.init(), 0);
  }
  EXPECT_EQ(QRXMsg::instanceExists(), 0);
  QRXTrace::exit();
  std::vector<std::string> ours;
  for (const std::string& line : readLines(te.file("life.log")))
    if (contains(line, "QRXDMError")) ours.push_back(line.substr(line.find(") ") + 2));
  EXPECT_EQ(ours, (std::vector<std::string>{"QRXDMError object created.",
                                            "QRXDMError::init() was called more than once",
                                            "QRXDMError object deleted."}));
  EXPECT_TRUE(contains(readFile(te.file("life.log")),
                       "Trace level:                         QRXTRC_ALL (from environment variable QRX_MX_TRACELEVEL)"));
}

// A trace file that cannot be opened is found by the first traced line, which
// may come before the thread has a message instance (the object's own line at
// ALL) or while its instance starts (the start's lines from BASIC on, renewed
// or not): error 1602 is written once the instance is whole, with its
// catalog text, into the message file.
TEST_F(DMErrorTest, traceThatCannotStartIsReportedWithItsText) {
  te.env.set("QRX_MX_TRACEFILE", te.file("none/trace.log"));
  for (const char* level : {"BASIC", "MOST", "ALL"}) {
    for (const bool renewal : {false, true}) {
      SCOPED_TRACE(std::string(level) + (renewal ? ", renewal" : ", first start"));
      ::unlink(errorFile().c_str());
      short status = 0;
      te.env.set("QRX_MX_TRACELEVEL", "NONE");
      QRXDMError outer(status, QRX_CALL_UDF, text("outer"), locale, text("UTF-8"), QRXCallId());
      if (renewal) {
        ASSERT_EQ(outer.init(), 0);
      }
      te.env.set("QRX_MX_TRACELEVEL", level);
      testing::internal::CaptureStderr();
      {
        QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
        err.init();
      }
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      const std::vector<std::string> lines = readLines(errorFile());
      ASSERT_FALSE(lines.empty());
      for (size_t i = 1; i < lines.size(); i += 2)
        EXPECT_EQ(lines[i], "E 1602: The trace could not be started.");
      QRXTrace::exit();
    }
  }
}

// --- messages and the message file ----------------------------------------------

TEST_F(DMErrorTest, udfMessagesGoToTheDefaultMessageFile) {
  short status = 0;
  QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
  ASSERT_EQ(err.init(), 0);
  err.exception(-2, QRX_KERNEL, 4711, "first", "second");
  EXPECT_TRUE(contains(readFile(errorFile()), "E 4711: ")) << readFile(errorFile());
}

TEST_F(DMErrorTest, programMessagesGoToStandardErrorWithoutAFile) {
  short status = 0;
  QRXDMError err(status, QRX_CALL_PROGRAM, text("tool"), locale, text("UTF-8"), QRXCallId());
  ASSERT_EQ(err.init(), 0);
  testing::internal::CaptureStderr();
  err.exception(-2, QRX_KERNEL, 4711, "x");
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(written, "E 4711: ")) << written;
  EXPECT_FALSE(fileExists(errorFile()));
}

TEST_F(DMErrorTest, errorFileVariableIsUsedWhenItCanBeAppendedTo) {
  const struct {
    std::string value;
    std::string expectedFile;
  } cases[] = {{te.file("mine.log"), te.file("mine.log")},
               {te.file("missing/mine.log"), errorFile()},
               {"", errorFile()}};
  for (const auto& c : cases) {
    SCOPED_TRACE("QRX_MX_ERRORFILE='" + c.value + "'");
    te.env.set("QRX_MX_ERRORFILE", c.value);
    short status = 0;
    QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
    ASSERT_EQ(err.init(), 0);
    err.exception(-2, QRX_KERNEL, 4712);
    EXPECT_TRUE(contains(readFile(c.expectedFile), "E 4712: "));
    ::unlink(c.expectedFile.c_str());
  }
}

TEST_F(DMErrorTest, errorFileNoneWritesNoFileAnywhere) {
  ::unlink("NONE");  // a stale one from an older build
  te.env.set("QRX_MX_ERRORFILE", "NONE");
  short status = 0;
  QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
  ASSERT_EQ(err.init(), 0);
  err.exception(-2, QRX_KERNEL, 4714);
  EXPECT_EQ(err.getErrorMsgId(), 4714);
  EXPECT_FALSE(fileExists("NONE"));
  EXPECT_FALSE(fileExists(errorFile()));
}

TEST_F(DMErrorTest, exceptionBeforeInitStartsTheMessageInstance) {
  short status = 0;
  QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
  EXPECT_EQ(QRXMsg::instanceExists(), 0);
  err.exception(1, QRX_KERNEL, 4713, "w");
  EXPECT_EQ(QRXMsg::instanceExists(), 1);
  EXPECT_EQ(err.getErrorMsgId(), 4713);
  EXPECT_EQ(std::string(err.getErrorMsg().c_str()).rfind("W 4713: ", 0), 0u);
  EXPECT_EQ(std::string(err.getExternalMsgId().c_str()), "01HM0");
  // The object has no keeping rule: an information message replaces the warning.
  err.exception(0, QRX_KERNEL, 4714);
  EXPECT_EQ(err.getErrorMsgId(), 4714);
  EXPECT_EQ(QRXMsg::getLastMessageNumber(), 4713);
}

TEST_F(DMErrorTest, synchronizeAndResetFollowTheThreadsKeptMessage) {
  short status = 0;
  QRXDMError err(status, QRX_CALL_ORACLE, text("call"), locale, text("UTF-8"), QRXCallId());
  err.synchronizeWithKernelError();  // not initialised: nothing happens
  EXPECT_EQ(err.getErrorMsgId(), 0);
  ASSERT_EQ(err.init(), 0);
  QRXMsg::exception(-2, QRX_KERNEL, 3100, "k");
  err.synchronizeWithKernelError();
  EXPECT_EQ(err.getErrorMsgId(), 3100);
  EXPECT_EQ(std::string(err.getErrorMsg().c_str()), std::string(QRXMsg::getLastMessage().c_str()));
  EXPECT_EQ(std::string(err.getExternalMsgId().c_str()), "20100");
  err.resetErrorState();
  EXPECT_EQ(err.getErrorMsgId(), 0);
  EXPECT_TRUE(err.getErrorMsg().empty());
  EXPECT_EQ(std::string(err.getExternalMsgId().c_str()), "00000");
  EXPECT_EQ(QRXMsg::getLastMessageNumber(), 0);
}

TEST_F(DMErrorTest, externalCodeFollowsTheCallType) {
  const struct {
    QRXCallType type;
    short severity;
    int32_t number;
    const char* code;
  } cases[] = {{QRX_CALL_UDF, -2, 3000, "38M00"},    {QRX_CALL_UDF, 1, 4711, "01HM0"},
               {QRX_CALL_ORACLE, -2, 4711, "20101"}, {QRX_CALL_PROGRAM, -3, 1003, "01003"},
               {QRX_CALL_DBTOOL, -2, 123456, "123456"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    short status = 0;
    QRXDMError err(status, c.type, text("call"), locale, text("UTF-8"), QRXCallId());
    testing::internal::CaptureStderr();
    err.exception(c.severity, QRX_KERNEL, c.number);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(err.getExternalMsgId().c_str()), c.code);
  }
}

TEST_F(DMErrorTest, negativeNumberHasNoExternalCode) {
  te.env.set("QRX_MX_TRACEFILE", te.file("neg.log"));
  short status = 0;
  {
    QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
    err.exception(-2, QRX_KERNEL, -5);
    EXPECT_EQ(std::string(err.getExternalMsgId().c_str()), "00000");
  }
  QRXTrace::exit();
  EXPECT_TRUE(contains(readFile(te.file("neg.log")), ") QRXDMError::getExternalMsgId() failed (-5)\n"));
}

TEST_F(DMErrorTest, nestedObjectsEachHoldOneReference) {
  short status = 0;
  QRXDMError outer(status, QRX_CALL_UDF, text("outer"), locale, text("UTF-8"), QRXCallId());
  ASSERT_EQ(outer.init(), 0);
  {
    QRXDMError inner(status, QRX_CALL_UDF, text("inner"), locale, text("UTF-8"), QRXCallId());
    ASSERT_EQ(inner.init(), 0);
  }
  EXPECT_EQ(QRXMsg::instanceExists(), 1);
}

// --- converters and copies ------------------------------------------------------

TEST_F(DMErrorTest, ownConverterCannotBeDeleted) {
  short status = 0;
  QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
  UConverter* own = err.getConverter();
  EXPECT_EQ(err.deleteConverter(own), -2);
  EXPECT_EQ(err.getConverter(), own);
  EXPECT_EQ(nameOf(own), "UTF-8");
  EXPECT_EQ(err.deleteConverter(nullptr), 0);

  UConverter* other = err.createConverter(text("1252"), 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(nameOf(other), "windows-1252");
  EXPECT_EQ(nameOf(QRXString::getDefaultConverter()), "UTF-8");  // flag 0: no new default
  EXPECT_EQ(err.deleteConverter(other), 0);
  EXPECT_EQ(err.createConverter(text("no-such-cp"), 1), nullptr);
  EXPECT_EQ(nameOf(QRXString::getDefaultConverter()), "UTF-8");
}

TEST_F(DMErrorTest, copyIsNotInitialisedAndHasItsOwnConverter) {
  short status = 0;
  QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("no-such-cp"), QRXCallId());
  ASSERT_EQ(QRXMsg::instanceExists(), 1);
  {
    QRXDMError copy(err);
    EXPECT_EQ(copy.getErrorMsgId(), 1601);
    EXPECT_EQ(copy.getConverter(), nullptr);
    copy.synchronizeWithKernelError();  // not initialised: keeps the copied error
    EXPECT_EQ(copy.getErrorMsgId(), 1601);
  }
  EXPECT_EQ(QRXMsg::instanceExists(), 1);  // the copy released nothing

  QRXDMError good(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
  QRXDMError copy(good);
  ASSERT_NE(copy.getConverter(), nullptr);
  EXPECT_NE(copy.getConverter(), good.getConverter());
  EXPECT_EQ(nameOf(copy.getConverter()), "UTF-8");
}

TEST_F(DMErrorTest, pmmlConverterObjectIsAProgramThatStartsOnInit) {
  short status = 99;
  QRXDMError err = QRXDMError::initForPMMLConverter(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(QRXMsg::instanceExists(), 0);
  ASSERT_EQ(err.init(), 0);
  EXPECT_EQ(QRXMsg::instanceExists(), 1);
  testing::internal::CaptureStderr();
  err.exception(-2, QRX_KERNEL, 1234);
  EXPECT_TRUE(contains(testing::internal::GetCapturedStderr(), "E 1234: "));
  EXPECT_EQ(std::string(err.getExternalMsgId().c_str()), "01234");
  EXPECT_FALSE(fileExists(errorFile()));
}

}  // namespace

// Without QRX_MX_ERRORFILE the message file lies in the caller's temporary
// directory; in the /tmp that every user shares, or another directory that
// others may write to, it lies in the folder qrx-UID there, so that no other
// user can put a file of its name in the way. So does the trace's file.
TEST_F(DMErrorTest, defaultMessageAndTraceFilesAreEachUsersOwn) {
  const std::string own = "qrx-" + std::to_string(::geteuid()) + "/";
  ASSERT_EQ(::mkdir(te.file("shared").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(te.file("shared").c_str(), 01777), 0);
  ASSERT_EQ(::mkdir(te.file("group").c_str(), 0770), 0);
  ASSERT_EQ(::chmod(te.file("group").c_str(), 0770), 0);
  const struct {
    const char* tmpdir;  // null: unset
    std::string error, trace;
  } cases[] = {
      {nullptr, "/tmp/" + own + "qrxMxError.log", "/tmp/" + own + "qrxMxTrace.log"},
      {"", "/tmp/" + own + "qrxMxError.log", "/tmp/" + own + "qrxMxTrace.log"},
      {"/tmp", "/tmp/" + own + "qrxMxError.log", "/tmp/" + own + "qrxMxTrace.log"},
      {"own", errorFile(), traceFile()},
      {"shared", te.file("shared/" + own + "qrxMxError.log"), te.file("shared/" + own + "qrxMxTrace.log")},
      {"group", te.file("group/" + own + "qrxMxError.log"), te.file("group/" + own + "qrxMxTrace.log")},
      // Nothing can be made there: the name stays.
      {"missing", te.file("missing/qrxMxError.log"), te.file("missing/qrxMxTrace.log")},
  };
  const std::string ownDir = te.dir.path();
  for (const auto& c : cases) {
    const std::string dir = c.tmpdir == nullptr ? "(unset)"
                            : std::strcmp(c.tmpdir, "own") == 0 ? ownDir
                            : c.tmpdir[0] == '/' || c.tmpdir[0] == '\0' ? std::string(c.tmpdir)
                                                                       : te.file(c.tmpdir);
    SCOPED_TRACE("TMPDIR " + dir);
    if (c.tmpdir == nullptr)
      te.env.unset("TMPDIR");
    else
      te.env.set("TMPDIR", dir);
    EXPECT_EQ(qrxDefaultErrorFile(), c.error);
    short status = 0;
    QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(QRXTrace::getInstance().getTracefileName().c_str()), c.trace);
  }
}

namespace {

// Starts, reports message 4711 and traces a line as a call of a database
// function does; the status of init.
short reportAndTrace(const QRXLocale& locale) {
  short status = 99;
  QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
  EXPECT_EQ(status, 0);
  const short started = err.init();
  err.exception(-2, QRX_KERNEL, 4711, "first");
  EXPECT_EQ(err.getErrorMsgId(), 4711);
  QRXTrace::getInstance().trace("a traced line", QRX_DACC, QRXTRC_MINIMUM);
  return started;
}

// Makes path a directory of mode 01777, like /tmp.
void makeSharedDirectory(const std::string& path) {
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(path.c_str(), 01777), 0);
}

}  // namespace

// What another user puts into a shared temporary directory under the names
// of a caller's default files (a file, a link, or the caller's folder
// itself) neither takes the caller's lines nor fails the call: the files
// lie in the caller's folder of its own, and a folder that another user
// made first leaves the messages on the standard error stream and the
// trace off.
TEST_F(DMErrorTest, anotherUsersFilesInASharedDirectoryKeepNothingOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  const std::string uid = std::to_string(::geteuid());
  const std::string shared = te.file("shared/");
  makeSharedDirectory(shared);
  te.env.set("TMPDIR", shared);
  te.env.set("QRX_MX_TRACELEVEL", "MINIMUM");
  const std::string folder = shared + "qrx-" + uid;
  // The names the other user (4242) can plant beside the folder: the plain
  // ones and those with the user id.
  const std::vector<std::string> planted = {"qrxMxError.log", "qrxMxTrace.log",
                                           "qrxMxError-" + uid + ".log", "qrxMxTrace-" + uid + ".log"};
  for (const std::string& name : planted) {
    writeFile(shared + name, "planted\n");
    ASSERT_EQ(::lchown((shared + name).c_str(), 4242, 4242), 0);
  }
  {
    SCOPED_TRACE("planted files beside the folder");
    EXPECT_EQ(reportAndTrace(locale), 0);
    QRXTrace::exit();
    EXPECT_TRUE(contains(readFile(folder + "/qrxMxError.log"), "E 4711: "));
    EXPECT_TRUE(contains(readFile(folder + "/qrxMxTrace.log"), "a traced line"));
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
  }
  for (const std::string& name : planted)
    EXPECT_EQ(readFile(shared + name), "planted\n") << name;

  // The folder itself made by the other user, as a directory open to the
  // caller, or as a link to a directory of the caller's.
  ASSERT_EQ(::mkdir(te.file("target").c_str(), 0700), 0);
  const struct {
    const char* what;
    std::function<void()> plant;
  } folders[] = {
      {"another user's directory",
       [&] {
         ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
         ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
         ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
       }},
      {"a directory of ours that others may write to",
       [&] {
         ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(folder.c_str(), 0733), 0);
       }},
      {"a link to a directory of ours",
       [&] {
         ASSERT_EQ(::symlink(te.file("target").c_str(), folder.c_str()), 0);
         ASSERT_EQ(::lchown(folder.c_str(), 4242, 4242), 0);
       }},
  };
  for (const auto& f : folders) {
    SCOPED_TRACE(f.what);
    ::unlink((folder + "/qrxMxError.log").c_str());
    ::unlink((folder + "/qrxMxTrace.log").c_str());
    if (::rmdir(folder.c_str()) != 0) ::unlink(folder.c_str());
    f.plant();
    testing::internal::CaptureStderr();
    const short started = reportAndTrace(locale);
    const std::string err = testing::internal::GetCapturedStderr();
    QRXTrace::exit();
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(contains(err, "E 4711: ")) << err;
    EXPECT_FALSE(contains(err, "2097")) << err;
    EXPECT_FALSE(contains(err, "1602")) << err;
    EXPECT_FALSE(fileExists(folder + "/qrxMxError.log"));
    EXPECT_FALSE(fileExists(folder + "/qrxMxTrace.log"));
    EXPECT_FALSE(fileExists(te.file("target/qrxMxError.log")));
  }
  ::rmdir(folder.c_str());
  ::unlink(folder.c_str());
  ::rmdir(te.file("target").c_str());
}

// A message file that the caller names and that cannot be opened is
// passed over for the default file, as before; in the caller's own
// temporary directory the default file that cannot be opened still fails
// the start with 2097.
TEST_F(DMErrorTest, aNamedOrPrivateFileThatCannotBeOpenedStaysAnError) {
  te.env.set("TMPDIR", te.dir.path());
  ASSERT_EQ(::mkdir(errorFile().c_str(), 0700), 0);
  short status = 99;
  {
    QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
    testing::internal::CaptureStderr();
    EXPECT_EQ(err.init(), -2);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.getErrorMsgId(), 2097);
  }
  te.env.set("QRX_MX_ERRORFILE", te.file("no/such/dir/messages.log"));
  {
    QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
    testing::internal::CaptureStderr();
    EXPECT_EQ(err.init(), -2);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.getErrorMsgId(), 2097);
  }
  ::rmdir(errorFile().c_str());
}

// A message file that reached QRX_MX_ERRORFILE_MAXSIZE bytes is moved aside
// to NAME.1 (replacing the one before) when the next message comes, so the
// messages of a busy server never fill the disk; 0 keeps one file.
TEST_F(DMErrorTest, fullMessageFileIsMovedAside) {
  const std::string file = te.file("messages.log");
  te.env.set("QRX_MX_ERRORFILE", file);
  te.env.set("QRX_MX_ERRORFILE_MAXSIZE", "300");
  short status = 0;
  QRXDMError err(status, QRX_CALL_UDF, text("call"), locale, text("UTF-8"), QRXCallId());
  ASSERT_EQ(err.init(), 0);
  for (int32_t n = 4701; n <= 4710; ++n) err.exception(-2, QRX_KERNEL, n, "a value to make the line longer");
  const std::string kept = readFile(file), before = readFile(file + ".1");
  EXPECT_TRUE(contains(kept, "E 4710: ")) << kept;
  EXPECT_FALSE(contains(kept, "E 4701: ")) << kept;
  EXPECT_FALSE(before.empty());
  EXPECT_FALSE(contains(before, "E 4710: "));
  // A line of its own is at most a few hundred bytes, so nothing holds
  // more than the limit and one message.
  EXPECT_LT(kept.size(), 300u + 400u);
  EXPECT_LT(before.size(), 300u + 400u);

  te.env.set("QRX_MX_ERRORFILE_MAXSIZE", "0");
  ::unlink((file + ".1").c_str());
  for (int32_t n = 4701; n <= 4710; ++n) err.exception(-2, QRX_KERNEL, n, "a value to make the line longer");
  EXPECT_FALSE(fileExists(file + ".1"));
  EXPECT_TRUE(contains(readFile(file), "E 4701: "));
}
