/*
 * Checks how scoring errors and warnings reach the caller as an SQLSTATE, a message text and a
 * return status. The context tests either generate an exception directly or raise one in QRXMsg
 * and let generateKernelMessage merge it with the caller's status. Where a message is generated
 * through a context, initErrorAndTrace has to succeed first; the free qrxGenerateSQLError
 * functions work without a context. The remaining tests cover the UTF-8 aware cut, the nested
 * new-handler guards and the copying of exception text.
 */
#include <cstring>
#include <string>

#include "QRXContextObject.h"
#include "QRXDMBase.h"
#include "QRXDMError.h"
#include "QRXNewHandler.h"
#include "QRXSQLError.h"
#include "scoring_test_support.h"

using namespace qrxscoring;

namespace {

const int32_t kUtf8 = 1208;

// Host buffers with a guard byte behind each.
struct HostBuffers {
  // Both arrays are filled with '#' and then only their first byte is zeroed: they read as empty
  // strings while the guard bytes keep their mark.
  HostBuffers() {
    std::memset(sqlState, '#', sizeof sqlState);
    std::memset(message, '#', sizeof message);
    sqlState[0] = '\0';
    message[0] = '\0';
  }
  // Only the first bytes are reset, which is enough for string comparison and leaves the guards as
  // they are.
  void clear() {
    sqlState[0] = '\0';
    message[0] = '\0';
  }
  // Two extra bytes: one for the terminator, one for the guard. With a text length of 69 the
  // terminator is at most at index 69 and the guard at 70, which is kMessageTextLength + 1.
  char sqlState[kExternalCodeLength + 2];
  char message[kMessageTextLength + 2];
};

// Starts each test with no QRXMsg instance, whatever the base SetUp leaves;
// statusZeroStaysZeroWithoutAMessageInstance depends on that.
class ContextTest : public ScoringTest {
 protected:
  void SetUp() override {
    ScoringTest::SetUp();
    while (QRXMsg::instanceExists()) QRXMsg::exit();  // the context starts its own
  }
};

}  // namespace

TEST_F(ContextTest, withoutHostBuffersTheContextUsesItsOwn) {
  QRXContextObject context(nullptr, nullptr);
  ASSERT_NE(nullptr, context.getSqlState());
  EXPECT_STREQ("", context.getSqlState());
  EXPECT_STREQ("", context.getMessageText());
  ASSERT_EQ(0, context.initErrorAndTrace("DM_test", kUtf8, nullptr));
  context.generateSqlQrxException(kMsgNotClustering, QRX_SEV_ERROR, nullptr, nullptr);
  EXPECT_STREQ("38M01", context.getSqlState());
}

TEST_F(ContextTest, initIsDoneOnceAndABadCodePageIsReported) {
  HostBuffers host;
  QRXContextObject context(host.sqlState, host.message);
  EXPECT_EQ(0, context.isErrorAndTraceInitialized());
  ASSERT_EQ(0, initializeErrorAndTrace("DM_test", &context, kUtf8, nullptr));
  EXPECT_EQ(1, context.isErrorAndTraceInitialized());
  // A marker that differs from UTF-8: if the second init did any work, it would replace this
  // converter or fail on code page 99999. It returns 0 because the context is already initialized.
  QRXString::setDefaultConverter("ISO-8859-1");
  EXPECT_EQ(0, context.initErrorAndTrace("DM_test", 99999, nullptr));
  EXPECT_STREQ("ISO-8859-1", QRXString::getConverterName(QRXString::getDefaultConverter()).c_str())
      << "the second call must not touch the converter";

  // A new context has nothing to skip, so the same code page now fails. The result is positive,
  // not negative, and the context stays uninitialized, yet the host still receives an SQLSTATE.
  QRXContextObject bad(host.sqlState, host.message);
  EXPECT_GT(0, bad.initErrorAndTrace("DM_test", 99999, nullptr));
  EXPECT_EQ(0, bad.isErrorAndTraceInitialized());
  EXPECT_STRNE("", host.sqlState);
}

TEST_F(ContextTest, externalCodesFollowSeverityAndNumber) {
  struct Case {
    short severity;
    int32_t number;
    const char* code;
  };
  // Severity decides between class 01 (warning) and class 38 (external routine exception). Among
  // errors the number decides: 8901 and 8300 give 38M01, while 3100 and 8450 give the other code,
  // so the split is not a single threshold.
  const Case cases[] = {{QRX_SEV_WARNING, 8917, "01HM0"},
                        {QRX_SEV_ERROR, 8901, "38M01"},
                        {QRX_SEV_ERROR, 3100, "38M00"},
                        {QRX_SEV_ERROR, 8450, "38M00"},
                        {QRX_SEV_ERROR, 8300, "38M01"}};
  for (const Case& c : cases) {
    // New buffers in each round, so that a code left by the case before cannot satisfy the check.
    HostBuffers host;
    QRXContextObject context(host.sqlState, host.message);
    ASSERT_EQ(0, context.initErrorAndTrace("DM_test", kUtf8, nullptr));
    qrxGenerateSqlQrxException(&context, c.number, c.severity, nullptr, nullptr);
    EXPECT_STREQ(c.code, host.sqlState) << c.number;
    EXPECT_EQ('#', host.sqlState[kExternalCodeLength + 1]);
    EXPECT_NE(std::string::npos, std::string(host.message).find(std::to_string(c.number)))
        << host.message;
  }
}

TEST_F(ContextTest, messageTextIsCutToTheVariantLengthAndTerminated) {
  HostBuffers host;
  QRXContextObject context(host.sqlState, host.message);
  ASSERT_EQ(0, context.initErrorAndTrace("DM_test", kUtf8, nullptr));
  // 400 characters are more than the whole message buffer holds, so the cut must happen whatever
  // text surrounds the insert.
  const std::string longText(400, 'x');
  context.generateSqlQrxException(kMsgPMMLVersion, QRX_SEV_ERROR, longText.c_str(), nullptr);
  EXPECT_EQ(static_cast<size_t>(kMessageTextLength), std::strlen(host.message));
  EXPECT_EQ('#', host.message[kMessageTextLength + 1]);
  // The literal pins the constant itself; the checks above are written in terms of it and would
  // follow a changed value.
  EXPECT_EQ(69, kMessageTextLength) << "the TARNEX variant";
}

TEST(SQLError, cutNeverSplitsAUtf8Character) {
  char buffer[8];
  // The two bytes C3 A9 form one character at positions 5 and 6. A limit of 5 would keep only its
  // lead byte, so the cut falls back to 4 bytes; a limit of 6 keeps it whole.
  qrxCopyCut(buffer, "abcd\xC3\xA9xyz", 5, 1);
  EXPECT_STREQ("abcd", buffer);
  qrxCopyCut(buffer, "abcd\xC3\xA9xyz", 6, 1);
  EXPECT_STREQ("abcd\xC3\xA9", buffer);
  // A null source gives an empty, terminated string and replaces what the buffer held.
  qrxCopyCut(buffer, nullptr, 5, 0);
  EXPECT_STREQ("", buffer);
}

TEST_F(ContextTest, kernelMessagesAreMergedAndAWarningReportedOnce) {
  HostBuffers host;
  QRXContextObject context(host.sqlState, host.message);
  ASSERT_EQ(0, context.initErrorAndTrace("DM_test", kUtf8, nullptr));
  EXPECT_EQ(0, context.generateKernelMessage(0, 0));
  EXPECT_STREQ("", host.sqlState);

  QRXMsg::exception(QRX_SEV_WARNING, QRX_SCORING, 8917);
  EXPECT_EQ(1, context.generateKernelMessage(0, 1)) << "a kept warning turns success into 1";
  EXPECT_STREQ("01HM0", host.sqlState);
  host.clear();
  // The same warning raised again: with 1 as second argument it is not reported a second time, and
  // the warning status 1 passed in drops to 0.
  QRXMsg::exception(QRX_SEV_WARNING, QRX_SCORING, 8917);
  EXPECT_EQ(0, context.generateKernelMessage(1, 1));
  EXPECT_STREQ("", host.sqlState) << "reported once per context";

  QRXMsg::exception(QRX_SEV_SEVERE, QRX_SCORING, 8901);
  // The lower status wins: -2 comes from the caller, the severe message stands for -3, and the
  // merge returns -3.
  EXPECT_EQ(-3, qrxGenerateKernelMessage(&context, -2, 0)) << "the more severe error wins";
  EXPECT_STREQ("38M01", host.sqlState);
}

// A merge reads the message service only when something changed there; the
// ones between must answer and report as if they had read it.
TEST_F(ContextTest, mergesBetweenMessagesAnswerAsIfTheyReadTheService) {
  HostBuffers host;
  QRXContextObject context(host.sqlState, host.message);
  ASSERT_EQ(0, context.initErrorAndTrace("DM_test", kUtf8, nullptr));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, context.generateKernelMessage(0, 1));
  QRXMsg::exception(QRX_SEV_WARNING, QRX_SCORING, 8917);
  // With 0 as second argument a kept warning is reported by every merge, in contrast to the
  // once-only case in the test above. Clearing the buffers in each round proves that the second
  // merge writes them again.
  for (int i = 0; i < 2; ++i) {
    host.clear();
    EXPECT_EQ(1, context.generateKernelMessage(0, 0)) << "merge " << i;
    EXPECT_STREQ("01HM0", host.sqlState) << "merge " << i;
    EXPECT_EQ(8917, context.getErrorObject()->getErrorMsgId());
  }
  // Nothing new is raised here, yet the reset itself has to count as a change; otherwise the next
  // merge would answer with the remembered 8917.
  QRXMsg::resetMessage();
  host.clear();
  EXPECT_EQ(0, context.generateKernelMessage(0, 0)) << "a reset message is seen";
  EXPECT_STREQ("", host.sqlState);
  EXPECT_EQ(0, context.getErrorObject()->getErrorMsgId());
  QRXMsg::exception(QRX_SEV_WARNING, QRX_SCORING, 8917);
  QRXMsg::ignorePreviousError();
  EXPECT_EQ(0, context.generateKernelMessage(0, 1)) << "an ignored warning is seen";
  QRXMsg::exception(QRX_SEV_ERROR, QRX_SCORING, 8901);
  EXPECT_EQ(-2, context.generateKernelMessage(0, 1));
  // Unlike a warning, an error is not limited to one report: the second merge returns -2 again,
  // even with 1 as second argument.
  EXPECT_EQ(-2, context.generateKernelMessage(0, 1)) << "the kept error, read once, still counts";
  EXPECT_STREQ("38M01", host.sqlState);
}

TEST_F(ContextTest, statusZeroStaysZeroWithoutAMessageInstance) {
  // Never initialized, so no message service exists and the merge hands back the caller's status
  // unchanged, 0 as well as -2.
  QRXContextObject context(nullptr, nullptr);
  ASSERT_FALSE(QRXMsg::instanceExists());
  EXPECT_EQ(0, context.generateKernelMessage(0, 0));
  EXPECT_EQ(-2, context.generateKernelMessage(-2, 0));
}

TEST_F(ContextTest, generateSQLErrorWithoutContext) {
  HostBuffers host;
  // Code page and function name are passed in the call because no context holds them; the return
  // value is the error status -2.
  EXPECT_EQ(-2, qrxGenerateSQLError(QRX_SEV_ERROR, kMsgNotPrediction, host.sqlState, host.message,
                                    kUtf8, "DM_test", nullptr, nullptr, nullptr));
  EXPECT_STREQ("38M01", host.sqlState);
  EXPECT_NE(std::string::npos, std::string(host.message).find("8903")) << host.message;
}

TEST(NewHandler, installedWhileAnyGuardLivesAndRestoredAfter) {
  std::new_handler before = std::get_new_handler();
  {
    QRXNewHandler outer;
    EXPECT_EQ(&QRXNewHandler::baseNewHandler, std::get_new_handler());
    {
      QRXNewHandler inner;
      EXPECT_EQ(&QRXNewHandler::baseNewHandler, std::get_new_handler());
    }
    // The end of the inner guard must not restore the earlier handler, as the outer one still
    // relies on its own.
    EXPECT_EQ(&QRXNewHandler::baseNewHandler, std::get_new_handler()) << "the outer call still runs";
  }
  EXPECT_EQ(before, std::get_new_handler());
  // Operator new calls its handler again until memory is found or the handler throws, so one that
  // simply returned would loop.
  EXPECT_THROW(QRXNewHandler::baseNewHandler(), QRXMemoryException);
}

TEST(QRXException, copiesItsText) {
  QRXQRXException e(8901, -2, "text");
  QRXQRXException copy(e);
  EXPECT_STREQ("text", copy.getText());
  // Different addresses show that the copy owns its text and does not depend on the lifetime of
  // the original.
  EXPECT_NE(e.getText(), copy.getText());
  EXPECT_EQ(nullptr, QRXQRXException(1, 0, nullptr).getText());
}

TEST_F(ContextTest, modelDocumentErrorsReachTheBuffers) {
  HostBuffers host;
  short rc = 0;
  QRXDMBase object(rc, QRX_CALL_UDF, QRXString("DM_impClasFile"), QRXLocale(), QRXString("1208"),
                   QRXCallId());
  ASSERT_EQ(0, rc);
  // This overload takes the object in place of a code page and function name; code and message
  // number must reach the buffers just the same.
  EXPECT_EQ(-2, qrxGenerateSQLError(object, QRX_SEV_ERROR, kMsgNotClassification, host.sqlState,
                                    host.message, nullptr, nullptr));
  EXPECT_STREQ("38M01", host.sqlState);
  EXPECT_NE(std::string::npos, std::string(host.message).find("8902")) << host.message;
}
