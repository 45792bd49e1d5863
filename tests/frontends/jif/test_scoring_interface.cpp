// The Java front end's scoring class in C++: one model loaded, opened at the
// first record and kept for the next ones, released by the next load; the
// members before init; threads through objects of their own.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QRXContextObject.h"
#include "QRXScoringInterface.h"

namespace {

std::string jifSample(const char* name) { return std::string(QRX_SAMPLES_DIR) + "/" + name; }

std::string jifRecord(const char* age, const char* income) {
  return std::string("<row><column name=\"age\">") + age + "</column><column name=\"income\">" +
         income + "</column></row>";
}

std::string jifText(const char* text) { return text != nullptr ? text : "NULL"; }

// The tree: age < 30 gives high (30 of 40); from 30 on, income < 20000 gives
// high (12 of 20), else low (37 of 40).
TEST(ScoringInterface, opensTheModelOnceForManyRecords) {
  QRXScoringInterface s("jiftest");
  ASSERT_EQ(0, s.init("en", "US"));
  ASSERT_EQ(0, s.loadModel(jifSample("risk_tree.pmml").c_str(), 0));
  EXPECT_EQ(1, s.newModel);
  EXPECT_NE(nullptr, s.pendingModel);
  ASSERT_EQ(0, s.scoreRecord(jifRecord("25", "15000").c_str())) << s.message();
  EXPECT_EQ("<ClassId>high</ClassId><Confidence>0.75</Confidence>", jifText(s.lastResult));
  EXPECT_EQ(0, s.newModel);
  EXPECT_EQ(nullptr, s.pendingModel);
  EXPECT_EQ(1, s.context->getScoringTaskCount());
  ASSERT_EQ(0, s.scoreRecord(jifRecord("52", "60000").c_str()));
  EXPECT_EQ("<ClassId>low</ClassId><Confidence>0.925</Confidence>", jifText(s.lastResult));
  EXPECT_EQ(1, s.context->getScoringTaskCount());
  ASSERT_EQ(0, s.scoreRecord(jifRecord("45", "18000").c_str()));
  EXPECT_EQ("<ClassId>high</ClassId><Confidence>0.6</Confidence>", jifText(s.lastResult));
}

// A second load releases the first model's task at once; the next record
// opens the new model: spend = 100 + 2.5 age + 0.01 income.
TEST(ScoringInterface, secondLoadReleasesTheFirstTask) {
  QRXScoringInterface s("jiftest");
  ASSERT_EQ(0, s.init("en", "US"));
  ASSERT_EQ(0, s.loadModel(jifSample("risk_tree.pmml").c_str(), 0));
  ASSERT_EQ(0, s.scoreRecord(jifRecord("25", "15000").c_str()));
  ASSERT_EQ(0, s.loadModel(jifSample("spend_regression.pmml").c_str(), 0));
  EXPECT_EQ(0, s.context->getScoringTaskCount());
  EXPECT_EQ(nullptr, s.lastResult);
  EXPECT_EQ(1, s.newModel);
  ASSERT_EQ(0, s.scoreRecord(jifRecord("25", "15000").c_str())) << s.message();
  EXPECT_EQ("<predVal>312.5</predVal>", jifText(s.lastResult));
}

// A warning leaves no result; a failed record keeps the task for the next
// ones, and the buffers tell of the last call only.
TEST(ScoringInterface, warningsAndErrorsLeaveNoResult) {
  QRXScoringInterface s("jiftest");
  ASSERT_EQ(0, s.init("en", "US"));
  ASSERT_EQ(0, s.loadModel(jifSample("spend_regression.pmml").c_str(), 0));
  ASSERT_EQ(0, s.scoreRecord(jifRecord("25", "15000").c_str()));
  // 100 + 2.5e308 is no finite number.
  EXPECT_EQ(1, s.scoreRecord(jifRecord("1e308", "1").c_str()));
  EXPECT_EQ(nullptr, s.lastResult);
  EXPECT_STREQ("20102", s.sqlState());
  EXPECT_EQ(0, std::string(s.message()).find("W 7514: "));
  EXPECT_LT(s.scoreRecord("<row><column name="), 0);
  EXPECT_EQ(nullptr, s.lastResult);
  EXPECT_STREQ("20101", s.sqlState());
  ASSERT_EQ(0, s.scoreRecord(jifRecord("45", "18000").c_str())) << s.message();
  EXPECT_EQ("<predVal>392.5</predVal>", jifText(s.lastResult));
  EXPECT_STREQ("", s.sqlState());
}

// Models from a buffer; a failed load stays pending and fails the next
// record; a file that is not there says so.
TEST(ScoringInterface, buffersAndFailedLoads) {
  QRXScoringInterface s("jiftest");
  ASSERT_EQ(0, s.init("en", "US"));
  const std::string pmml =
      "<?xml version=\"1.0\"?><PMML version=\"2.1\"><Header copyright=\"t\"/><DataDictionary>"
      "<DataField name=\"x\" optype=\"continuous\"/><DataField name=\"y\" optype=\"continuous\"/>"
      "</DataDictionary><RegressionModel functionName=\"regression\" targetFieldName=\"y\">"
      "<MiningSchema><MiningField name=\"x\"/><MiningField name=\"y\" usageType=\"predicted\"/>"
      "</MiningSchema><RegressionTable intercept=\"1\"><NumericPredictor name=\"x\" "
      "coefficient=\"2\"/></RegressionTable></RegressionModel></PMML>";
  ASSERT_EQ(0, s.loadModelFromBuffer(pmml.data(), static_cast<int>(pmml.size())));
  ASSERT_EQ(0, s.scoreRecord("<row><column name=\"x\">4</column></row>")) << s.message();
  EXPECT_EQ("<predVal>9</predVal>", jifText(s.lastResult));
  const std::string junk = "not a model";
  s.loadModelFromBuffer(junk.data(), static_cast<int>(junk.size()));
  EXPECT_LT(s.scoreRecord("<row><column name=\"x\">4</column></row>"), 0);
  EXPECT_EQ(nullptr, s.lastResult);
  EXPECT_LT(s.loadModel("/no/such/model.pmml", 0), 0);
  EXPECT_EQ("E 1801: The model file /no/such/model.pmml cannot be opened, read or written.",
            std::string(s.message()));
  EXPECT_LT(s.scoreRecord("<row/>"), 0);
}

// Before init every member refuses and says why; nothing breaks.
TEST(ScoringInterface, membersBeforeInitRefuseAndSaySo) {
  QRXScoringInterface s("jiftest");
  const short statuses[] = {s.loadModel(jifSample("risk_tree.pmml").c_str(), 0), s.loadModelFromBuffer("x", 1),
                            s.scoreRecord("<row/>")};
  for (short status : statuses) EXPECT_EQ(-2, status);
  EXPECT_EQ(nullptr, s.lastResult);
  EXPECT_STRNE("", s.sqlState());
  EXPECT_EQ(0, std::string(s.message()).find("E 8809: ")) << s.message();
  EXPECT_NE(std::string::npos, std::string(s.message()).find("jiftest")) << s.message();
  // init afterwards works as ever.
  ASSERT_EQ(0, s.init("en", "US"));
  ASSERT_EQ(0, s.loadModel(jifSample("risk_tree.pmml").c_str(), 0));
  EXPECT_EQ(0, s.scoreRecord(jifRecord("25", "15000").c_str())) << s.message();
}

// Memory that ran out in a caller's copy of the arguments is reported as a
// member's own exhaustion; the object goes on serving.
TEST(ScoringInterface, outOfMemoryAroundAMemberSaysSo) {
  QRXScoringInterface s("jiftest");
  // Before init (an init that could not make its context): the report has
  // buffers all the same, and the object stays uninitialised.
  EXPECT_EQ(-2, s.outOfMemory());
  EXPECT_EQ(0, std::string(s.message()).find("E 8920: ")) << s.message();
  EXPECT_EQ(-2, s.scoreRecord("<row/>"));
  EXPECT_EQ(0, std::string(s.message()).find("E 8809: ")) << s.message();
  ASSERT_EQ(0, s.init("en", "US"));
  ASSERT_EQ(0, s.loadModel(jifSample("risk_tree.pmml").c_str(), 0));
  ASSERT_EQ(0, s.scoreRecord(jifRecord("25", "15000").c_str())) << s.message();
  EXPECT_EQ(-2, s.outOfMemory());
  EXPECT_EQ(nullptr, s.lastResult);
  EXPECT_EQ(0, std::string(s.message()).find("E 8920: ")) << s.message();
  EXPECT_EQ(0, s.scoreRecord(jifRecord("25", "15000").c_str())) << s.message();
  EXPECT_NE(nullptr, s.lastResult);
}

// A V6 result file is not PMML: the load says it is to be converted first.
TEST(ScoringInterface, aV6ResultIsRefusedAsToBeConverted) {
  QRXScoringInterface s("jiftest");
  ASSERT_EQ(0, s.init("en", "US"));
  EXPECT_EQ(-2, s.loadModel((std::string(QRX_SAMPLES_DIR) + "/../tests/data/v6/tree_class.res").c_str(), 0));
  EXPECT_EQ(0, std::string(s.message()).find("E 8810: ")) << s.message();
  EXPECT_LT(s.scoreRecord("<row/>"), 0);
}

// A record scored after a failed load fails with the load's own state and
// message, every time, until a load succeeds.
TEST(ScoringInterface, aRecordAfterAFailedLoadSaysWhyTheLoadFailed) {
  const std::string junk = "not a model";
  const std::string v6 = std::string(QRX_SAMPLES_DIR) + "/../tests/data/v6/tree_class.res";
  const struct {
    const char* what;
    std::function<short(QRXScoringInterface&)> load;
    const char* message;  // how the load's message begins
  } cases[] = {
      {"missing file", [](QRXScoringInterface& s) { return s.loadModel("/no/such/model.pmml", 0); },
       "E 1801: The model file /no/such/model.pmml cannot"},
      {"V6 result", [&v6](QRXScoringInterface& s) { return s.loadModel(v6.c_str(), 0); }, "E 8810: "},
      {"text that is no model",
       [&junk](QRXScoringInterface& s) {
         return s.loadModelFromBuffer(junk.data(), static_cast<int>(junk.size()));
       },
       "E "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QRXScoringInterface s("jiftest");
    ASSERT_EQ(0, s.init("en", "US"));
    // A model scored before: the failed load replaces it.
    ASSERT_EQ(0, s.loadModel(jifSample("risk_tree.pmml").c_str(), 0));
    ASSERT_EQ(0, s.scoreRecord(jifRecord("25", "15000").c_str()));
    ASSERT_LT(c.load(s), 0);
    const std::string state = s.sqlState();
    const std::string message = s.message();
    ASSERT_NE("", state);
    ASSERT_EQ(0u, message.find(c.message)) << message;
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(-2, s.scoreRecord(jifRecord("25", "15000").c_str()));
      EXPECT_EQ(nullptr, s.lastResult);
      EXPECT_EQ(state, s.sqlState());
      EXPECT_EQ(message, s.message());
    }
    ASSERT_EQ(0, s.loadModel(jifSample("risk_tree.pmml").c_str(), 0));
    EXPECT_EQ(0, s.scoreRecord(jifRecord("25", "15000").c_str()));
    EXPECT_STREQ("", s.sqlState());
  }
}

// Warnings are reported once per model: a new load reports them again.
TEST(ScoringInterface, warningsAreReportedOncePerModel) {
  QRXScoringInterface s("jiftest");
  ASSERT_EQ(0, s.init("en", "US"));
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    ASSERT_EQ(0, s.loadModel(jifSample("spend_regression.pmml").c_str(), 0));
    EXPECT_EQ(1, s.scoreRecord(jifRecord("1e308", "1").c_str()));
    EXPECT_EQ(nullptr, s.lastResult);
    EXPECT_EQ(0, s.scoreRecord(jifRecord("1e308", "1").c_str())) << "reported once";
  }
}

// Threads with objects of their own score at once (the library serialises
// them) and get what one thread gets.
TEST(ScoringInterfaceConcurrent, threadsScoreAlike) {
  const std::vector<std::string> records = {jifRecord("25", "15000"), jifRecord("45", "18000"),
                                            jifRecord("52", "60000"), jifRecord("33", "25000")};
  const auto scoreAll = [&records](std::vector<std::string>& out) {
    QRXScoringInterface s("jifthread");
    if (s.init("en", "US") != 0 || s.loadModel(jifSample("risk_tree.pmml").c_str(), 0) != 0)
      return;
    for (int round = 0; round < 50; ++round)
      for (const std::string& r : records) {
        const short status = s.scoreRecord(r.c_str());
        out.push_back(std::to_string(status) + jifText(s.lastResult));
      }
  };
  std::vector<std::string> alone;
  scoreAll(alone);
  ASSERT_EQ(200u, alone.size());
  std::vector<std::vector<std::string>> each(4);
  std::vector<std::thread> threads;
  for (auto& out : each) threads.emplace_back(scoreAll, std::ref(out));
  for (std::thread& t : threads) t.join();
  for (const auto& out : each) EXPECT_EQ(alone, out);
}

}  // namespace
