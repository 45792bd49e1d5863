// Every allocation of one modeling call is made to fail in turn (the
// injector is linked into this executable): the call ends in its right
// result or in SQLSTATE 38000 with the fixed text, and the same call made
// again afterwards gives the right result.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXUdfCall.h"
#include "QRXXEntryTable.h"
#include "qrx_alloc_fail.h"
#include "qrx_alloc_fail_lsan.h"

namespace {

const char kData[] =
    "<DataMining><MiningData tableName=\"customers\" whereClause=\"age &gt; 17\">"
    "<Column name=\"age\" sqlType=\"INTEGER\"/><Column name=\"income\" sqlType=\"DOUBLE\"/>"
    "<Column name=\"city\" alias=\"town\" sqlType=\"VARCHAR\"/></MiningData></DataMining>";
const char kClusSettings[] =
    "<DataMining><MiningSettings><LogicalDataSpec><MiningField name=\"age\" type=\"numerical\"/>"
    "<MiningField name=\"income\" type=\"numerical\"/></LogicalDataSpec><ClusSettings/>"
    "</MiningSettings></DataMining>";

const QRXUdfEntry* entry(const char* symbol) {
  int32_t n = 0;
  const QRXUdfEntry* rows = qrxxEntryTable(&n);
  for (int32_t i = 0; i < n; ++i)
    if (std::string(rows[i].symbol) == symbol) return &rows[i];
  return nullptr;
}

struct Outcome {
  std::string state, message, out;
  bool fired;
};

// The call with its nth allocation made to fail (none for 0); only the
// call itself is armed.
Outcome call(const QRXUdfEntry& e, const std::vector<std::string>& inputs, int64_t nth = 0) {
  QRXUdfCall c(e);
  const bool result = e.resultCount > 0;
  c.setDbinfo("TESTDB", "TESTER", 1208, 1208);
  for (size_t i = 0; i < inputs.size(); ++i)
    c.setText(static_cast<int32_t>(i), inputs[i].data(), inputs[i].size());
  if (nth > 0) qrxAllocFailArm(nth);
  c.call();
  const bool fired = qrxAllocFailFired() != 0;
  qrxAllocFailDisarm();
  return {c.sqlState(), c.message(), !result ? "" : c.isNull(0) ? "<NULL>" : c.text(0), fired};
}

TEST(ModelingShortage, everyFailedAllocationEndsInTheRightResultOrTheOutOfMemoryError) {
  const struct {
    const char* symbol;
    std::vector<std::string> inputs;
    const char* right;
  } cases[] = {
      // The data specification is written by the XML writer into a string.
      {"udf_genDataSpec",
       {kData},
       "<LogicalDataSpec><MiningField name=\"age\" type=\"numerical\"/><MiningField "
       "name=\"income\" type=\"numerical\"/><MiningField name=\"town\" type=\"categorical\"/>"
       "</LogicalDataSpec>"},
      // A build task makes its settings and training data as documents of their own.
      {"udf_defClusBldTask",
       {"", kData, kClusSettings},
       "<DataMining><MiningTask trainData=\"trainData\"><MiningData name=\"trainData\" "
       "tableName=\"customers\" whereClause=\"age > 17\"><Column alias=\"age\" name=\"age\" "
       "sqlType=\"INTEGER\"/><Column alias=\"income\" name=\"income\" sqlType=\"DOUBLE\"/>"
       "<Column alias=\"town\" name=\"city\" sqlType=\"VARCHAR\"/></MiningData><MiningSettings>"
       "<LogicalDataSpec><MiningField name=\"age\" type=\"numerical\"/><MiningField "
       "name=\"income\" type=\"numerical\"/></LogicalDataSpec><ClusSettings/></MiningSettings>"
       "</MiningTask></DataMining>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const QRXUdfEntry* e = entry(c.symbol);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(call(*e, c.inputs).out, c.right);
    int64_t failedAt = 0;
    for (int64_t nth = 1;; ++nth) {
      const Outcome armed = call(*e, c.inputs, nth);
      if (!armed.fired) break;  // every allocation of the call was tried
      failedAt = nth;
      if (armed.state == "00000") {
        EXPECT_EQ(armed.out, c.right) << "allocation " << nth;
        continue;
      }
      EXPECT_EQ(armed.state + armed.message,
                std::string("38000") + "The system has an memory allocation error")
          << "allocation " << nth;
      EXPECT_EQ(call(*e, c.inputs).out, c.right) << "again after allocation " << nth;
    }
    EXPECT_GT(failedAt, 10);
  }
}

}  // namespace

// The environment procedures make their error object before their work: a
// failed allocation anywhere, also in its start, ends in the right result or
// in the out-of-memory error, never in a list without the variable.
TEST(ModelingShortage, theEnvironmentProceduresGiveTheirResultOrTheOutOfMemoryError) {
  const QRXUdfEntry* set = entry("stp_setEnv");
  const QRXUdfEntry* get = entry("stp_getEnv");
  ASSERT_NE(set, nullptr);
  ASSERT_NE(get, nullptr);
  const std::vector<std::string> variable = {"QRX_SHORTAGE_VALUE", "abc"};
  const auto listed = [&] { return call(*get, {}).out.find("QRX_SHORTAGE_VALUE=abc") != std::string::npos; };
  ASSERT_EQ(call(*set, variable).state, "00000");
  ASSERT_TRUE(listed());
  int64_t failedAt = 0;
  for (int64_t nth = 1;; ++nth) {
    const Outcome armed = call(*get, {}, nth);
    if (!armed.fired) break;
    failedAt = nth;
    if (armed.state == "00000") {
      EXPECT_NE(armed.out.find("QRX_SHORTAGE_VALUE=abc"), std::string::npos) << "allocation " << nth;
      continue;
    }
    EXPECT_EQ(armed.state + armed.message, std::string("38000") + "The system has an memory allocation error")
        << "allocation " << nth;
    EXPECT_TRUE(listed()) << "again after allocation " << nth;
  }
  EXPECT_GT(failedAt, 3);
  for (int64_t nth = 1;; ++nth) {
    call(*set, {"QRX_SHORTAGE_VALUE", ""});
    const Outcome armed = call(*set, variable, nth);
    if (!armed.fired) break;
    if (armed.state == "00000") {
      EXPECT_TRUE(listed()) << "allocation " << nth;
      continue;
    }
    EXPECT_EQ(armed.state + armed.message, std::string("38000") + "The system has an memory allocation error")
        << "allocation " << nth;
    EXPECT_EQ(call(*set, variable).state, "00000") << "again after allocation " << nth;
    EXPECT_TRUE(listed()) << "again after allocation " << nth;
  }
}
