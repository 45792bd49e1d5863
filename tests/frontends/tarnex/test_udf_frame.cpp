/*
 * Checks the helpers that surround a function's body: reading the code page and the authorization
 * id from the database information, the answer of entry points that are not available, and the
 * guard that turns a C++ exception into an SQL state, a message and a NULL indicator. The outputs
 * are preset before a call wherever the test must see whether they were written or left alone.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "QRXUdfCall.h"
#include "QRXUdfFrame.h"
#include "test_entry_support.h"

namespace {

sqludf_dbinfo dbinfoWith(int32_t word0, int32_t word2) {
  sqludf_dbinfo d;
  // Everything except the two words set below is zero, so the tests depend on no leftover stack
  // contents.
  std::memset(&d, 0, sizeof d);
  d.codepg[0] = word0;
  d.codepg[2] = word2;
  return d;
}

TEST(UdfFrame, codePageIsTheMixedWordWhenSetElseTheFirst) {
  struct Case {
    int32_t word0, word2, expected;
  } cases[] = {{819, 0, 819}, {819, 1208, 1208}, {0, 0, 0}};
  for (const Case& c : cases) {
    sqludf_dbinfo d = dbinfoWith(c.word0, c.word2);
    EXPECT_EQ(qrxCCSIDFromDBINFO(&d), c.expected) << c.word0 << "/" << c.word2;
  }
  EXPECT_EQ(qrxCCSIDFromDBINFO(nullptr), 0);
}

TEST(UdfFrame, authorizationIdTakesExactlyItsStoredLength) {
  sqludf_dbinfo d = dbinfoWith(1208, 0);
  // The field is filled without a terminator, so reading beyond the stored length would bring X
  // characters into the result.
  std::memset(d.authid, 'X', sizeof d.authid);
  std::memcpy(d.authid, "ALICE", 5);
  d.authidlen = 5;
  EXPECT_STREQ(qrxAuthorFromDBINFO(&d).c_str(), "ALICE");
  d.authidlen = 500;  // never past the field
  EXPECT_EQ(qrxAuthorFromDBINFO(&d).length(), 128u);
  EXPECT_TRUE(qrxAuthorFromDBINFO(nullptr).empty());
}

// The cache functions without the cache: 8940, "38M01", results untouched,
// and the message cut to 69 characters.
TEST(UdfFrame, notAvailableEntryPointsReport8940AndLeaveTheirResult) {
  for (const char* symbol : {"udf_closeModel", "udf_openClassifModel", "udf_applyRegressMdlAlias",
                             "stp_closeAllModels", "udf_getOpenModels"}) {
    const QRXUdfEntry& e = dallEntry(symbol);
    QRXUdfCall call(e);
    call.setDbinfo("DB", "ALICE", 1208, 1208);
    // 7 is neither 0 nor -1, so any write to the indicator would show.
    for (int32_t r = 0; r < e.resultCount; ++r) call.resultIndicator(r) = 7;
    // Table functions have call types of their own, so the first call is named differently for
    // them.
    call.invoke(e.kind == QRXRoutineKind::TABLE ? SQLUDF_TF_FIRST : SQLUDF_FIRST_CALL);
    EXPECT_STREQ(call.sqlState(), "38M01") << symbol;
    EXPECT_EQ(std::strncmp(call.message(), "E 8940", 6), 0) << symbol << ": " << call.message();
    EXPECT_EQ(std::strlen(call.message()), 69u) << call.message();
    for (int32_t r = 0; r < e.resultCount; ++r) EXPECT_EQ(call.resultIndicator(r), 7) << symbol;
  }
}

TEST(UdfFrame, guardTurnsEscapingExceptionsIntoSqlErrors) {
  char sqlState[6] = "00000";
  char message[70] = "";
  int16_t indicator = 0;
  // Running out of memory has its own number, 8920; an exception of any other type, here a thrown
  // int, becomes 8921 and names the function.
  qrxUdfGuard("DM_probe", 1208, &indicator, sqlState, message, [] { throw std::bad_alloc(); });
  EXPECT_STREQ(sqlState, "38M01");
  EXPECT_EQ(std::strncmp(message, "E 8920", 6), 0) << message;
  EXPECT_EQ(indicator, -1);

  // The first guard left -1 here; without the reset the last check would prove nothing.
  indicator = 0;
  qrxUdfGuard("DM_probe", 0, &indicator, sqlState, message, [] { throw 42; });
  EXPECT_STREQ(sqlState, "38M01");
  EXPECT_EQ(std::strncmp(message, "E 8921", 6), 0) << message;
  EXPECT_NE(std::strstr(message, "DM_probe"), nullptr) << message;
  EXPECT_EQ(indicator, -1);
}

}  // namespace
