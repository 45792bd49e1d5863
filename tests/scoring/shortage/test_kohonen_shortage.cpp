// A neural clustering model opened and a record scored with each allocation
// made to fail in turn (the injector is linked into this executable): the
// open or the score ends in its result or out of memory, and a record
// scored afterwards by what was made gets the right result (the network's
// pair tables and cluster sums are never left half made for it).
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelOpen.h"
#include "QRXMsg.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTask.h"
#include "QRXString.h"
#include "qrx_alloc_fail.h"

namespace {

// Three clusters over x and y, compared by squared distance.
const char kKohonen[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\"><Header copyright=\"c\"/>"
    "<DataDictionary numberOfFields=\"2\"><DataField name=\"x\" optype=\"continuous\"/>"
    "<DataField name=\"y\" optype=\"continuous\"/></DataDictionary><ClusteringModel modelName=\"k\" "
    "functionName=\"clustering\" modelClass=\"centerBased\" numberOfClusters=\"3\"><MiningSchema>"
    "<MiningField name=\"x\"/><MiningField name=\"y\"/></MiningSchema><ComparisonMeasure "
    "kind=\"distance\" compareFunction=\"absDiff\"><squaredEuclidean/></ComparisonMeasure><CenterFields>"
    "<DerivedField name=\"nx\"><FieldRef field=\"x\"/></DerivedField><DerivedField name=\"ny\">"
    "<FieldRef field=\"y\"/></DerivedField></CenterFields>"
    "<Cluster name=\"a\"><Array type=\"real\">0 0</Array></Cluster>"
    "<Cluster name=\"b\"><Array type=\"real\">1 1</Array></Cluster>"
    "<Cluster name=\"c\"><Array type=\"real\">0.3 0.1</Array></Cluster></ClusteringModel></PMML>";

struct Road {
  char sqlState[8] = "";
  char message[80] = "";
  QRXContextObject context{sqlState, message};
  std::unique_ptr<QRXXMLScoringTask> task;

  // The result text of the record, or "" after an error.
  std::string score() {
    std::string text = "<row><column name=\"x\">0.2</column><column name=\"y\">0.2</column></row>";
    char* result = nullptr;
    const short s = qrxModelFetch(&context, task.get(), &text[0], &result);
    return s < 0 || result == nullptr ? std::string() : std::string(result);
  }
};

TEST(KohonenShortage, aRecordScoredAfterAFailedOpenOrScoreGetsTheRightResult) {
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  short rc = 0;
  QRXHeadedModel stored(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("1208"),
                        reinterpret_cast<const unsigned char*>(kKohonen), sizeof kKohonen - 1, 1);
  ASSERT_EQ(0, rc);
  // Opens the model and scores the record, with the nth allocation of both
  // failing (none for 0); whether it did.
  const auto run = [&](Road& road, int64_t nth, std::string& first) {
    EXPECT_EQ(0, road.context.initErrorAndTrace("DM_applyClusModel", 1208, nullptr));
    if (nth > 0) qrxAllocFailArm(nth);
    try {
      short status = 0;
      QRXOpenedModelUse opened(qrxModelOpen(status, &road.context, stored, QRX_MF_CLUSTERING, nullptr));
      if (opened != nullptr) {
        opened->incrementUseCount();
        road.task.reset(new QRXXMLScoringTask(status, std::move(opened), nullptr));
        if (status < 0) road.task.reset();
      }
      if (road.task != nullptr) first = road.score();
    } catch (const std::bad_alloc&) {
    }
    const bool fired = qrxAllocFailFired() != 0;
    qrxAllocFailDisarm();
    return fired;
  };
  std::string right;
  {
    Road road;
    ASSERT_FALSE(run(road, 0, right));
  }
  // Cluster c at squared distance 0.01 + 0.01 is the nearest (id 3), a at
  // 0.04 + 0.04 the second.
  ASSERT_NE(right.find("<ClusID1>3</ClusID1><Score1>0.02</Score1>"), std::string::npos) << right;
  ASSERT_NE(right.find("<ClusID2>1</ClusID2>"), std::string::npos) << right;
  int64_t failures = 0;
  for (int64_t nth = 1;; ++nth) {
    Road road;
    std::string first;
    if (!run(road, nth, first)) break;
    ++failures;
    if (!first.empty()) {
      EXPECT_EQ(first, right) << "allocation " << nth;
    }
    if (road.task != nullptr) {
      EXPECT_EQ(road.score(), right) << "again after allocation " << nth;
    }
  }
  EXPECT_GT(failures, 100);
}

}  // namespace
