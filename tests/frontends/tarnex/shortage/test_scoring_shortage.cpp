// Every allocation of one scoring or model call is made to fail in turn
// (the injector is linked into this executable): the call ends in its right
// result or in 8920 with a NULL result, and what it was to do can be done
// afterwards; what a failed call made is freed (the leak checker of the
// sanitizer build sees to that).
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "QRXModelCache.h"
#include "QRXUdfCall.h"
#include "qrx_alloc_fail.h"
#include "qrx_alloc_fail_lsan.h"
#include "test_entry_support.h"

namespace {

// The entry point's error, or the own message of the kernel, the stored
// model or the regression reader for memory it could not get.
bool outOfMemory(const std::string& message) {
  const std::string number = message.substr(0, 6);
  for (const char* n : {"E 8920", "S 1003", "E 1802", "E 1806", "E 1809", "E 7219"})
    if (number == n) return true;
  return false;
}

const char kPmml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\"><Header copyright=\"test\"/>"
    "<DataDictionary numberOfFields=\"2\"><DataField name=\"x\" optype=\"continuous\"/>"
    "<DataField name=\"y\" optype=\"continuous\"/></DataDictionary>"
    "<RegressionModel modelName=\"lin\" functionName=\"regression\" modelType=\"linearRegression\" "
    "targetFieldName=\"y\"><MiningSchema><MiningField name=\"x\"/><MiningField name=\"y\" "
    "usageType=\"predicted\"/></MiningSchema><RegressionTable intercept=\"1\"><NumericPredictor "
    "name=\"x\" exponent=\"1\" coefficient=\"2\"/></RegressionTable></RegressionModel></PMML>";

struct Cache {
  QRXUdfCall open{dallEntry("udf_openRegressModelF")};
  QRXUdfCall close{dallEntry("udf_closeModelF")};
  std::string model;

  Cache() {
    QRXUdfCall import(dallEntry("udf_impRegressModelF"));
    import.setDbinfo("DB", "ALICE", 1208, 1208);
    import.setText(0, kPmml, std::strlen(kPmml));
    import.call();
    if (!import.isNull(0)) model = import.text(0);
    for (QRXUdfCall* c : {&open, &close}) c->setDbinfo("DB", "ALICE", 1208, 1208);
  }
  int64_t openModel() {
    open.setText(0, model.data(), model.size());
    open.setText(1, "a1", 2);
    open.setInteger(2, 1);
    open.call();
    return open.isNull(0) ? -1 : open.integer(0);
  }
  // The call with its nth allocation made to fail (none for 0).
  void closeModel(int64_t id, int64_t nth = 0) {
    close.setInteger(0, id);
    if (nth > 0) qrxAllocFailArm(nth);
    close.call();
  }
};

TEST(ScoringShortage, closingAModelEndsClosedOrInTheOutOfMemoryErrorWithTheModelStillOpen) {
  Cache cache;
  ASSERT_FALSE(cache.model.empty());
  int64_t failedAt = 0;
  for (int64_t nth = 1;; ++nth) {
    const int64_t id = cache.openModel();
    ASSERT_GE(id, 0) << cache.open.message();
    cache.closeModel(id, nth);
    const bool fired = qrxAllocFailFired() != 0;
    qrxAllocFailDisarm();
    if (std::strcmp(cache.close.sqlState(), "00000") == 0) {
      ASSERT_FALSE(cache.close.isNull(0)) << "allocation " << nth;
      EXPECT_EQ(cache.close.integer(0), 1) << "allocation " << nth;
      if (!fired) break;  // every allocation of the call was tried
      continue;
    }
    failedAt = nth;
    EXPECT_STREQ(cache.close.sqlState(), "38M01") << "allocation " << nth;
    EXPECT_EQ(std::strncmp(cache.close.message(), "E 8920", 6), 0) << cache.close.message();
    EXPECT_TRUE(cache.close.isNull(0)) << "allocation " << nth;
    cache.closeModel(id);
    EXPECT_EQ(cache.close.integer(0), 1) << "again after allocation " << nth;
  }
  EXPECT_GT(failedAt, 0);
}

// A scoring statement's first row opens the model (offering it to the cache
// or not) and makes its task: a row that fails for want of memory ends in
// the out-of-memory error and frees what it made, the use of the model
// among it; the next row scores.
TEST(ScoringShortage, aFirstRowEndsInItsPredictionOrTheOutOfMemoryError) {
  Cache cache;
  ASSERT_FALSE(cache.model.empty());
  const std::string record = "<row><column name=\"x\">3</column></row>";
  for (const char* symbol : {"udf_applyRegressMdlF", "udf_applyRegressMdlU"}) {
    SCOPED_TRACE(symbol);
    // The prediction of the row, or "" for a NULL result.
    const auto score = [&](QRXUdfCall& call, int64_t nth) {
      call.setText(0, cache.model.data(), cache.model.size());
      call.setText(1, record.data(), record.size());
      if (nth > 0) qrxAllocFailArm(nth);
      call.call(call.nextScalarCall());
      if (nth > 0) qrxAllocFailDisarm();
      return call.isNull(0) ? std::string() : std::string(call.text(0));
    };
    std::string right;
    {
      QRXUdfCall call(dallEntry(symbol));
      call.setDbinfo("DB", "ALICE", 1208, 1208);
      right = score(call, 0);
      call.finishScalar();
    }
    // 1 + 2 * 3.
    ASSERT_NE(right.find(">7<"), std::string::npos) << right;
    int64_t failedAt = 0;
    for (int64_t nth = 1;; ++nth) {
      QRXModelCache::getModelCache()->clearCache(1);
      QRXUdfCall call(dallEntry(symbol));
      call.setDbinfo("DB", "ALICE", 1208, 1208);
      call.setText(0, cache.model.data(), cache.model.size());
      call.setText(1, record.data(), record.size());
      qrxAllocFailArm(nth);
      call.call(call.nextScalarCall());
      const bool fired = qrxAllocFailFired() != 0;
      qrxAllocFailDisarm();
      const std::string state = call.sqlState();
      const std::string out = call.isNull(0) ? std::string() : std::string(call.text(0));
      if (!fired) {
        EXPECT_EQ(out, right);
        call.finishScalar();
        break;
      }
      if (state == "00000") {
        EXPECT_EQ(out, right) << "allocation " << nth;
      } else {
        failedAt = nth;
        EXPECT_EQ(state, "38M01") << "allocation " << nth << ": " << call.message();
        EXPECT_TRUE(outOfMemory(call.message())) << "allocation " << nth << ": " << call.message();
        EXPECT_EQ(score(call, 0), right) << "again after allocation " << nth;
      }
      call.finishScalar();
    }
    EXPECT_GT(failedAt, 10);
  }
  QRXModelCache::getModelCache()->clearCache(1);
}

// An association model's transaction count reads the model in a scalar
// call that keeps nothing for the next: also a call that failed.
TEST(ScoringShortage, countingTransactionsEndsInTheCountOrTheOutOfMemoryError) {
  QRXUdfCall import(dallEntry("udf_impRuleModelF"));
  import.setDbinfo("DB", "ALICE", 1208, 1208);
  const std::string pmml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\">"
      "<DataDictionary><DataField name=\"item\" optype=\"categorical\"/></DataDictionary>"
      "<AssociationModel modelName=\"basket\" functionName=\"associationRules\" "
      "numberOfTransactions=\"50\" minimumSupport=\"0.1\" minimumConfidence=\"0.1\" "
      "numberOfItems=\"2\" numberOfItemsets=\"2\" numberOfRules=\"1\">"
      "<MiningSchema><MiningField name=\"item\"/></MiningSchema>"
      "<Item id=\"1\" value=\"bread\"/><Item id=\"2\" value=\"milk\"/>"
      "<Itemset id=\"s1\" support=\"0.3\"><ItemRef itemRef=\"1\"/></Itemset>"
      "<Itemset id=\"s2\" support=\"0.4\"><ItemRef itemRef=\"2\"/></Itemset>"
      "<AssociationRule support=\"0.2\" confidence=\"0.8\" antecedent=\"s1\" consequent=\"s2\"/>"
      "</AssociationModel></PMML>";
  import.setText(0, pmml.data(), pmml.size());
  import.call();
  ASSERT_FALSE(import.isNull(0)) << import.message();
  const std::string model = import.text(0);
  // The count, or -1 for a NULL result; only the count's own call is armed.
  const auto count = [&](int64_t nth, std::string& state, std::string& message) {
    QRXUdfCall c(dallEntry("udf_getNumTransactsF"));
    c.setDbinfo("DB", "ALICE", 1208, 1208);
    c.setText(0, model.data(), model.size());
    if (nth > 0) qrxAllocFailArm(nth);
    c.call();
    state = c.sqlState();
    message = c.message();
    return c.isNull(0) ? int64_t{-1} : c.integer(0);
  };
  std::string state, message;
  ASSERT_EQ(count(0, state, message), 50) << message;
  int64_t failedAt = 0;
  for (int64_t nth = 1;; ++nth) {
    const int64_t armed = count(nth, state, message);
    const bool fired = qrxAllocFailFired() != 0;
    qrxAllocFailDisarm();
    if (!fired) break;
    if (state == "00000") {
      EXPECT_EQ(armed, 50) << "allocation " << nth;
      continue;
    }
    failedAt = nth;
    EXPECT_EQ(state, "38M01") << "allocation " << nth << ": " << message;
    EXPECT_TRUE(outOfMemory(message)) << "allocation " << nth << ": " << message;
    EXPECT_EQ(armed, -1) << "allocation " << nth;
    EXPECT_EQ(count(0, state, message), 50) << "again after allocation " << nth;
  }
  EXPECT_GT(failedAt, 10);
}

const char kTree[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\"><Header copyright=\"test\"/>"
    "<DataDictionary numberOfFields=\"2\"><DataField name=\"age\" optype=\"continuous\"/>"
    "<DataField name=\"risk\" optype=\"categorical\"><Value value=\"high\"/><Value value=\"low\"/>"
    "</DataField></DataDictionary><TreeModel modelName=\"t\" functionName=\"classification\">"
    "<MiningSchema><MiningField name=\"age\"/><MiningField name=\"risk\" usageType=\"predicted\"/>"
    "</MiningSchema><Node score=\"low\" recordCount=\"10\"><True/>"
    "<ScoreDistribution value=\"high\" recordCount=\"4\"/><ScoreDistribution value=\"low\" recordCount=\"6\"/>"
    "<Node score=\"high\" recordCount=\"4\"><SimplePredicate field=\"age\" operator=\"lessThan\" value=\"30\"/>"
    "<ScoreDistribution value=\"high\" recordCount=\"4\"/><ScoreDistribution value=\"low\" recordCount=\"0\"/>"
    "</Node><Node score=\"low\" recordCount=\"6\"><SimplePredicate field=\"age\" operator=\"greaterOrEqual\" "
    "value=\"30\"/><ScoreDistribution value=\"high\" recordCount=\"0\"/>"
    "<ScoreDistribution value=\"low\" recordCount=\"6\"/></Node></Node></TreeModel></PMML>";

// One call made with its nth allocation failing, again and again: each ends
// in what the unfailed call gives or in the out-of-memory error with a NULL
// result, and the call made again right after gives what the unfailed one
// gives. call(nth, fired) makes the call and answers its outcome ("" for
// the error).
template <class Call>
void everyAllocationInTurn(const std::string& unfailed, Call call) {
  int64_t failedAt = 0;
  for (int64_t nth = 1;; ++nth) {
    bool fired = false;
    const std::string got = call(nth, fired);
    if (!got.empty()) {
      EXPECT_EQ(got, unfailed) << "allocation " << nth;
      if (!fired) break;  // every allocation of the call was tried
      continue;
    }
    failedAt = nth;
    bool again = false;
    EXPECT_EQ(call(0, again), unfailed) << "again after allocation " << nth;
  }
  EXPECT_GT(failedAt, 0);
}

// The outcome of one call: its result as text, or "" after the out-of-memory
// error (checked).
std::string outcomeOf(QRXUdfCall& call, int64_t nth, bool& fired, const std::function<std::string()>& result) {
  if (nth > 0) qrxAllocFailArm(nth);
  call.call();
  fired = qrxAllocFailFired() != 0;
  qrxAllocFailDisarm();
  if (std::strcmp(call.sqlState(), "00000") == 0) return call.isNull(0) ? "NULL" : result();
  EXPECT_STREQ(call.sqlState(), "38M01") << "allocation " << nth;
  EXPECT_TRUE(outOfMemory(call.message())) << call.message() << " allocation " << nth;
  EXPECT_TRUE(call.isNull(0)) << "allocation " << nth;
  return "";
}

// The parser that a thread keeps from one parse to the next serves the
// next call whether the call before ran out of memory inside its parse or
// after it.
TEST(ScoringShortage, importingAndOpeningATreeEndRightOrInTheOutOfMemoryErrorAndRightAgainAfter) {
  QRXUdfCall import(dallEntry("udf_impClassifModelF"));
  QRXUdfCall exported(dallEntry("udf_expClasModelF"));
  for (QRXUdfCall* c : {&import, &exported}) c->setDbinfo("DB", "ALICE", 1208, 1208);
  import.setText(0, kTree, std::strlen(kTree));
  std::string model;
  // A stored model holds the time of its import: what it is, is its PMML.
  const auto imported = [&](int64_t nth, bool& fired) {
    return outcomeOf(import, nth, fired, [&] {
      model = import.text(0);
      exported.setText(0, model.data(), model.size());
      exported.call();
      return std::string(exported.sqlState()) + " " + exported.text(0);
    });
  };
  bool fired = false;
  const std::string pmml = imported(0, fired);
  ASSERT_EQ(pmml.rfind("00000 <?xml", 0), 0u) << pmml.substr(0, 80) << import.message();
  everyAllocationInTurn(pmml, imported);

  QRXUdfCall open(dallEntry("udf_openClassifModelF"));
  QRXUdfCall close(dallEntry("udf_closeModelF"));
  for (QRXUdfCall* c : {&open, &close}) c->setDbinfo("DB", "ALICE", 1208, 1208);
  open.setText(0, model.data(), model.size());
  open.setText(1, "t1", 2);
  open.setInteger(2, 1);
  const auto opened = [&](int64_t nth, bool& fired) {
    const std::string got = outcomeOf(open, nth, fired, [&] {
      close.setInteger(0, open.integer(0));
      close.call();
      return std::string("opened and closed ") + std::to_string(close.integer(0));
    });
    return got;
  };
  everyAllocationInTurn(opened(0, fired), opened);
}

// The files of a folder whose names begin with prefix.
int filesNamed(const char* dir, const char* prefix) {
  DIR* d = ::opendir(dir);
  if (d == nullptr) return -1;
  int n = 0;
  while (const dirent* e = ::readdir(d))
    if (std::strncmp(e->d_name, prefix, std::strlen(prefix)) == 0) ++n;
  ::closedir(d);
  return n;
}

// A V6 file is converted through a temporary PMML file: whatever fails, the
// file is gone when the import ends.
TEST(ScoringShortage, importingAV6FileEndsRightOrInTheOutOfMemoryErrorAndLeavesNoTemporaryFile) {
  // In memory where there is such a folder: the import syncs its file.
  std::string folder;
  for (const char* base : {"/dev/shm/", "/tmp/"}) {
    std::string made = std::string(base) + "qrxv6shortageXXXXXX";
    if (::mkdtemp(&made[0]) == nullptr) continue;
    folder = made;
    break;
  }
  ASSERT_FALSE(folder.empty());
  const char* temp = folder.c_str();
  std::string tmpdir;
  if (const char* t = std::getenv("TMPDIR")) tmpdir = t;
  ::setenv("TMPDIR", temp, 1);
  ::setenv("QRX_MX_FILE_DIR", (std::string(QRX_TEST_DATA_DIR) + "/v6/").c_str(), 1);
  QRXUdfCall import(dallEntry("udf_impRegressFileF"));
  QRXUdfCall exported(dallEntry("udf_expRegressModelF"));
  for (QRXUdfCall* c : {&import, &exported}) c->setDbinfo("DB", "ALICE", 1208, 1208);
  import.setText(0, "linreg.res", 10);
  // A stored model holds the time of its import: what it is, is its PMML.
  const auto pmml = [&] {
    const std::string model = import.text(0);
    exported.setText(0, model.data(), model.size());
    exported.call();
    return std::string(exported.sqlState()) + " " + exported.text(0);
  };
  bool fired = false;
  ASSERT_EQ("stored", outcomeOf(import, 0, fired, [] { return std::string("stored"); })) << import.message();
  const std::string unfailed = pmml();
  EXPECT_EQ(unfailed.rfind("00000 <?xml", 0), 0u) << unfailed.substr(0, 80);
  everyAllocationInTurn("stored", [&](int64_t nth, bool& fired) {
    const std::string got = outcomeOf(import, nth, fired, [] { return std::string("stored"); });
    EXPECT_EQ(0, filesNamed(temp, "QRX")) << "allocation " << nth;
    return got;
  });
  EXPECT_EQ(unfailed, pmml());
  if (tmpdir.empty())
    ::unsetenv("TMPDIR");
  else
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
  ::unsetenv("QRX_MX_FILE_DIR");
  ::unlink((std::string(temp) + "/qrxMxError.log").c_str());
  ::rmdir(temp);
}

}  // namespace
