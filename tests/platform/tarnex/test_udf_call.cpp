#include <cstring>

#include <gtest/gtest.h>

#include "QRXUdfCall.h"
#include "test_udf_probe.h"

namespace {

class UdfCall : public ::testing::Test {
 protected:
  void SetUp() override { probeCallTypes().clear(); }
  void TearDown() override { EXPECT_EQ(probeLiveStates(), 0); }
};

TEST_F(UdfCall, scalarSequenceKeepsTheScratchpadUntilTheFinalCall) {
  QRXUdfCall call(kProbeScalar);
  call.setDbinfo("DB", "ALICE", 819, 1208);
  EXPECT_EQ(call.scratchpad().length, 64);
  ASSERT_TRUE(call.setText(0, "x", 1));
  ASSERT_TRUE(call.setInteger(1, 5));
  for (int row = 1; row <= 3; ++row) {
    call.call(call.nextScalarCall());
    EXPECT_EQ(call.real(0), row);
  }
  EXPECT_TRUE(call.finishScalar());
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-1, 0, 0, 1}));

  QRXUdfCall idle(kProbeScalar);
  EXPECT_FALSE(idle.finishScalar());  // no call, no final call
}

TEST_F(UdfCall, inputsAreRefusedBeyondTheirDeclaredKind) {
  QRXUdfCall call(kProbeScalar);
  EXPECT_TRUE(call.setText(0, "0123456789", 10));
  EXPECT_FALSE(call.setText(0, "0123456789a", 11));
  EXPECT_TRUE(call.setInteger(1, INT32_MAX));
  EXPECT_FALSE(call.setInteger(1, int64_t{INT32_MAX} + 1));
}

TEST_F(UdfCall, databaseInformationAndStatesReachTheEntryPoint) {
  QRXUdfCall call(kProbeScalar);
  call.setDbinfo("DB", "ALICE", 819, 1208);
  call.setText(0, "authid", 6);
  call.setInteger(1, 1);
  call.call(SQLUDF_FIRST_CALL);
  EXPECT_EQ(call.real(0), 5 + 1208 * 1000.0);

  struct Case {
    const char* text;
    const char* state;
    QRXSqlStateClass cls;
  } cases[] = {{"ok", "00000", QRXSqlStateClass::SUCCESS},
               {"warn", "01HM0", QRXSqlStateClass::WARNING},
               {"fail", "38M01", QRXSqlStateClass::ERROR}};
  for (const Case& c : cases) {
    call.setText(0, c.text, std::strlen(c.text));
    call.call(SQLUDF_NORMAL_CALL);
    EXPECT_STREQ(call.sqlState(), c.state);
    EXPECT_EQ(call.sqlStateClass(), c.cls);
  }
  EXPECT_EQ(qrxClassifySqlState("02000"), QRXSqlStateClass::NO_DATA);
  call.finishScalar();
}

TEST_F(UdfCall, tableSequenceEndsItsRowsWithNoData) {
  QRXUdfCall call(kProbeTable);
  call.setInteger(0, 2);
  call.call(SQLUDF_TF_FIRST);
  call.call(SQLUDF_TF_OPEN);
  std::vector<std::string> rows;
  for (;;) {
    call.call(SQLUDF_TF_FETCH);
    if (call.sqlStateClass() == QRXSqlStateClass::NO_DATA) break;
    rows.push_back(std::to_string(call.integer(0)) + ":" + call.text(1));
  }
  call.call(SQLUDF_TF_CLOSE);
  call.call(SQLUDF_TF_FINAL);
  EXPECT_EQ(rows, (std::vector<std::string>{"0:row 0", "1:row 1"}));
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-2, -1, 0, 0, 0, 1, 2}));
}

}  // namespace
