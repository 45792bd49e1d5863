// A clustering result read from its V6 file and a cluster added to it, with
// each allocation made to fail in turn (the injector is linked into this
// executable): a failure frees what was made (the leak checker of the
// sanitizer build sees to that) and leaves no cluster in a use list that is
// not among the clusters.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXDClusteringResult.h"
#include "QRXScoringResult.h"
#include "qrx_alloc_fail.h"
#include "qrx_alloc_fail_lsan.h"

namespace {

std::string neuralClusterFile() {
  std::ifstream in(std::string(QRX_TEST_DATA_DIR) + "/v6/neural_cluster.res");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ClusteringShortage, aResultReadFromItsFileFreesWhatItMadeWhenAnAllocationFails) {
  const std::string text = neuralClusterFile();
  ASSERT_FALSE(text.empty());
  const int64_t failures = qrxAllocFailEachInTurn([&] {
    std::istringstream in(text);
    short rc = 0;
    QRXDClusteringResult result(rc, in, "neural_cluster.res");
  });
  // The sections of the file and its two clusters.
  EXPECT_GT(failures, 100);
  std::istringstream in(text);
  short rc = 0;
  QRXDClusteringResult result(rc, in, "neural_cluster.res");
  ASSERT_EQ(0, rc);
  EXPECT_EQ(2, result.getClusters(QRX_CUM_BOTH)->size());
}

TEST(ClusteringShortage, aClusterThatCannotBeMadeIsInNoUseList) {
  const std::string text = neuralClusterFile();
  std::istringstream in(text);
  short rc = 0;
  QRXDClusteringResult result(rc, in, "neural_cluster.res");
  ASSERT_EQ(0, rc);
  // Every cluster of a use list is among all clusters.
  const auto listed = [&](QRX_ClusterUseMode mode) {
    const QRXArray<QRXDCluster*>* list = result.getClusters(mode);
    const int32_t n = list != nullptr ? list->size() : 0;
    std::string names;
    for (int32_t i = 0; i < n; ++i) names += std::string((*list)[i]->getName()) + " ";
    return names;
  };
  const std::string application = listed(QRX_CUM_APPLICATION);
  const std::string visualization = listed(QRX_CUM_VISUALIZATION);
  ASSERT_EQ("A B ", application);
  int64_t failures = 0;
  for (int64_t nth = 1;; ++nth) {
    QRXDCluster* made = nullptr;
    const bool fired = qrxAllocFailRun(nth, [&] {
      short status = 0;
      made = new QRXDCluster(status, "C", &result, QRX_CUM_BOTH);
    });
    if (!fired) {
      EXPECT_EQ(application + "C ", listed(QRX_CUM_APPLICATION));
      delete made;
      break;
    }
    ++failures;
    ASSERT_EQ(nullptr, made) << "allocation " << nth;
    EXPECT_EQ(application, listed(QRX_CUM_APPLICATION)) << "allocation " << nth;
    EXPECT_EQ(visualization, listed(QRX_CUM_VISUALIZATION)) << "allocation " << nth;
  }
  EXPECT_GT(failures, 3);
}

// The clusters a result request's Qn elements ask for, listed with each
// allocation made to fail in turn: a result not made frees its list.
TEST(ClusteringShortage, aScoringResultThatCannotListItsClustersFreesTheList) {
  const char* spec = "<Qn ID=\"2\"/><Qn ID=\"9\"/><Qn ID=\"40\"/>";
  const int64_t failures = qrxAllocFailEachInTurn([&] { QRXCluScoringResult result(spec, nullptr, 0); });
  EXPECT_GT(failures, 3);
  const QRXCluScoringResult result(spec, nullptr, 0);
  EXPECT_EQ(41, result.requestedClusterLimit());
  EXPECT_EQ(1, result.wantCluster(9));
  EXPECT_EQ(0, result.wantCluster(8));
}

}  // namespace
