// The ClusteringModel writer and reader: attributes by model class, field
// values at their positions, nested visualisation twins, round trips.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClusteringResult.h"
#include "QRXDMemData.h"
#include "QRXDOMDocument.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "QRXUXMLostream.h"
#include "test_results_support.h"

namespace {

// Fixture whose tests build a clustering result in memory, write it as PMML text and read that
// text, as it stands or edited, into a fresh result. The tests set the result type first, then
// call fill, then add clusters, and only then write.
class ClusteringPmmlTest : public ResultTest {
 protected:
  // ASSERT_EQ needs a void function and leaves only this one: after a failed initialize the
  // calling test still goes on.
  void fill(QRXDClusteringResult& r) {
    ColourAndAge lists(fields);
    ASSERT_EQ(0, r.initialize(&lists.continuous, &lists.discrete, nullptr, nullptr));
  }
  // Returns the text and hands the writer's status back through rc, so that a test can check both.
  static std::string written(QRXDClusteringResult& r, short& rc) {
    std::ostringstream text;
    {
      // The inner block ends the stream's life before text is read, and the flush hands over what
      // the stream still holds back.
      QRXUXMLostream out(text, 1);
      rc = r.saveResultsXML(out);
      out.flushPendingStuff(0);
    }
    return text.str();
  }
  // The size is passed along with the bytes, and the status of loadResults is returned unchanged:
  // negative for a refusal, 1 in the cases below that only warn.
  static short read(const std::string& text, QRXDClusteringResult& into) {
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.c_str()),
                           static_cast<uint32_t>(text.size()), "model");
    return into.loadResults(data, nullptr);
  }
  // Handed to ColourAndAge in fill. As a fixture member it outlives every result that is local to
  // a test body.
  std::vector<std::unique_ptr<QRXField>> fields;
};

TEST_F(ClusteringPmmlTest, modelClassDecidesAttributesAndMeasure) {
  short rc = 0;
  QRXDClusteringResult r(rc, "net", "net.res");
  r.setResultType(QRX_RT_NEURAL_CLUSTER);
  fill(r);
  // The pointer is not kept: the constructor gets the result, and numberOfClusters="1" in the text
  // shows that the cluster has joined it.
  new QRXDCluster(rc, "A", &r, QRX_CUM_BOTH);
  const std::string text = written(r, rc);
  EXPECT_EQ(0, rc);
  for (const char* expected :
       {"modelClass=\"centerBased\"", "algorithmName=\"neuralNetwork\"", "kind=\"distance\"", "<squaredEuclidean",
        "compareFunction=\"absDiff\"", "x-similarityThreshold=\"0.5\"", "numberOfClusters=\"1\""}) {
    EXPECT_NE(std::string::npos, text.find(expected)) << expected;
  }
  // Neither value was set on this result, so the writer has to leave both attributes out.
  EXPECT_EQ(std::string::npos, text.find("x-percentData"));
  EXPECT_EQ(std::string::npos, text.find("x-execTime"));
}

TEST_F(ClusteringPmmlTest, writeThenReadPreservesClustersStatisticsAndTwins) {
  short rc = 0;
  QRXDClusteringResult r(rc, "segments", "seg.res");
  r.setResultType(QRX_RT_DEMOGR_CLUSTER);
  fill(r);
  r.setScore(0.8);
  r.setMaxNumClusters(9);
  // QRX_CUM_BOTH gives A an application cluster and a visualisation twin, while B exists for the
  // application only. That makes the counts below 2, 1 and 3.
  QRXDCluster* a = new QRXDCluster(rc, "A", &r, QRX_CUM_BOTH);
  QRXDCluster* b = new QRXDCluster(rc, "B", &r, QRX_CUM_APPLICATION);
  a->setScore(0.6);
  b->setScore(0.4);
  (*a->getDiscreteStatistics())[0]->update(0, 1, 2);
  (*a->getContinuousStatistics())[0]->update(30.0, 1, 2);
  (*b->getDiscreteStatistics())[0]->update(1, 1, 1);
  r.completeStatistics();
  // One quality per field: the reader splits them by the field counts.
  const QRXArray<double> discreteQuality = arrayOf<double>({0.5});
  const QRXArray<double> continuousQuality = arrayOf<double>({0.7});
  a->setDiscrFieldCondorcetValues(&discreteQuality);
  a->setContFieldCondorcetValues(&continuousQuality);
  // Reading makes both weight lists as soon as one weight is not 1.
  const QRXArray<double> weights = arrayOf<double>({2.5});
  const QRXArray<double> ones = arrayOf<double>({1.0});
  r.setContFieldWeights(&weights);
  r.setDiscrFieldWeights(&ones);
  const std::string text = written(r, rc);
  ASSERT_EQ(0, rc);
  // A's twin is nested; B has none.
  EXPECT_NE(std::string::npos, text.find("<Extension name=\"Cluster\">"));
  EXPECT_NE(std::string::npos, text.find("<Extension name=\"X-FieldQuality\">"));

  QRXDClusteringResult back;
  // A status above 0 means warnings only, so the comparison lets them pass and stops on a refusal.
  ASSERT_LE(0, read(text, back)) << lastNumber();
  EXPECT_EQ(QRX_RT_DEMOGR_CLUSTER, back.getResultType());
  EXPECT_EQ(std::string("segments"), back.getName());
  EXPECT_EQ(0.8, back.getScore());
  EXPECT_EQ(9, back.getMaxNumClusters());
  // QRX_CUM_BOTH lists the clusters of both uses: 2 for the application plus 1 twin.
  ASSERT_EQ(3, back.getClusters(QRX_CUM_BOTH)->size());
  ASSERT_EQ(2, back.getClusters(QRX_CUM_APPLICATION)->size());
  ASSERT_EQ(1, back.getClusters(QRX_CUM_VISUALIZATION)->size());
  const QRXDCluster* a2 = (*back.getClusters(QRX_CUM_APPLICATION))[0];
  const QRXDCluster* twin = (*back.getClusters(QRX_CUM_VISUALIZATION))[0];
  EXPECT_EQ(std::string("A"), a2->getName());
  EXPECT_EQ(std::string("A"), twin->getName());
  // Compared without a tolerance: the text must carry enough digits to give back the same double.
  EXPECT_EQ(0.6, a2->getScore());
  EXPECT_EQ(0.6, twin->getScore());
  ASSERT_NE(nullptr, a2->getContFieldCondorcetValues());
  EXPECT_EQ(1, a2->getContFieldCondorcetValues()->size());
  EXPECT_EQ(0.7, (*a2->getContFieldCondorcetValues())[0]);
  EXPECT_EQ(0.5, (*a2->getDiscrFieldCondorcetValues())[0]);
  // A's single update of value 0 ended in 2, hence the frequency of 2. The twin must show it too,
  // although the test updated only a.
  EXPECT_EQ(2, (*a2->getDiscreteStatistics())[0]->getFrequency(0));
  EXPECT_EQ(2, (*twin->getDiscreteStatistics())[0]->getFrequency(0));
  EXPECT_EQ(2, (*a2->getContinuousStatistics())[0]->getTotalFrequency());
  EXPECT_EQ(1, (*(*back.getClusters(QRX_CUM_APPLICATION))[1]->getDiscreteStatistics())[0]->getFrequency(1));
  ASSERT_NE(nullptr, back.getContFieldWeights());
  EXPECT_EQ(2.5, (*back.getContFieldWeights())[0]);

  // Written again, the document is the same.
  EXPECT_EQ(text, written(back, rc));
}

TEST_F(ClusteringPmmlTest, readerChecksAndDefaults) {
  short rc = 0;
  QRXDClusteringResult r(rc, "segments", "seg.res");
  r.setResultType(QRX_RT_DEMOGR_CLUSTER);
  fill(r);
  new QRXDCluster(rc, "A", &r, QRX_CUM_BOTH);
  const std::string good = written(r, rc);
  // Replaces the first occurrence only. If the searched text is absent the test fails, but the
  // document comes back unchanged, because replace at npos would throw.
  auto edited = [&good](const std::string& from, const std::string& to) {
    std::string t = good;
    const size_t at = t.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) t.replace(at, from.size(), to);
    return t;
  };
  // One edited document with the status and message number it must give. The last two rows share
  // one document, since a single reading raises both warnings. arg1 is compared for refusals only,
  // so the warning rows leave it empty.
  struct Case {
    const char* what;
    std::string text;
    short status;
    int32_t number;
    const char* arg1;
  } cases[] = {
      {"no modelClass", edited("modelClass=\"distributionBased\"", ""), -2, 2531, "modelClass"},
      {"other modelClass", edited("distributionBased", "bogus"), -2, 2531, "modelClass"},
      {"no functionName in 2.1", edited("functionName=\"clustering\"", ""), -2, 2531, "functionName"},
      {"wrong functionName", edited("functionName=\"clustering\"", "functionName=\"regression\""), -2, 2537,
       "regression"},
      {"numberOfClusters not a number", edited("numberOfClusters=\"1\"", "numberOfClusters=\"x\""), -2, 2531,
       "numberOfClusters"},
      {"centerBased with a demographic measure", edited("distributionBased", "centerBased"), 1, 2506, ""},
      {"centerBased with a similarity", edited("distributionBased", "centerBased"), 1, 2505, ""},
  };
  for (const Case& c : cases) {
    forget();
    const std::string report = (c.status < 0 ? "E " : "W ") + std::to_string(c.number);
    // Counted just before the reading, so that the check for before + 1 finds a message that is
    // missing as well as one raised twice.
    const int32_t before = raisedCount(report);
    QRXDClusteringResult back;
    EXPECT_EQ(c.status, read(c.text, back)) << c.what;
    EXPECT_EQ(before + 1, raisedCount(report)) << c.what;
    if (c.status < 0) {
      EXPECT_EQ(c.arg1, lastArg1()) << c.what;
    }
  }
  // PMML 1.1 needs no functionName.
  std::string old = edited("functionName=\"clustering\"", "");
  // The 13 characters are the length of version="2.1". The table refuses this same edit with 2531
  // under version 2.1, so the version alone makes the difference.
  old.replace(old.find("version=\"2.1\""), 13, "version=\"1.1\"");
  QRXDClusteringResult back;
  EXPECT_LE(0, read(old, back)) << lastNumber();
}

TEST_F(ClusteringPmmlTest, unnamedClustersTakeTheirIndex) {
  short rc = 0;
  QRXDClusteringResult r(rc, "segments", "seg.res");
  r.setResultType(QRX_RT_DEMOGR_CLUSTER);
  fill(r);
  for (const char* n : {"a", "b", "c", "d"}) new QRXDCluster(rc, n, &r, QRX_CUM_BOTH);
  std::string text = written(r, rc);
  // Cluster d, its twin and their partitions lose their names.
  for (size_t at = text.find(" name=\"d\""); at != std::string::npos; at = text.find(" name=\"d\"")) {
    text.erase(at, 9);
  }
  QRXDClusteringResult back;
  ASSERT_LE(0, read(text, back)) << lastNumber();
  ASSERT_EQ(4, back.getClusters(QRX_CUM_APPLICATION)->size());
  // Cluster d was added fourth, so its index counted from 0 is 3. The twin takes the same name
  // from its place among the twins.
  EXPECT_EQ(std::string("3"), (*back.getClusters(QRX_CUM_APPLICATION))[3]->getName());
  EXPECT_EQ(std::string("3"), (*back.getClusters(QRX_CUM_VISUALIZATION))[3]->getName());
}

TEST_F(ClusteringPmmlTest, clusteringFieldValuesGoToTheirFieldsPositions) {
  short rc = 0;
  QRXDClusteringResult r(rc, "segments", "seg.res");
  r.setResultType(QRX_RT_DEMOGR_CLUSTER);
  fill(r);
  new QRXDCluster(rc, "A", &r, QRX_CUM_BOTH);
  std::string text = written(r, rc);
  const size_t at = text.find("<ClusteringField field=\"colour\"");
  ASSERT_NE(std::string::npos, at);
  // The searched text is 31 characters long, so the new attributes land right behind the closing
  // quote of field="colour".
  text.insert(at + 31, " fieldWeight=\"1\" x-quality=\"0.25\" x-weightingType=\"compInfo\"");
  QRXDClusteringResult back;
  ASSERT_LE(0, read(text, back)) << lastNumber();
  EXPECT_EQ(nullptr, back.getDiscrFieldWeights());  // a weight of 1 is no weight
  ASSERT_NE(nullptr, back.getDiscrFieldCondorcetValues());
  // Colour is the only discrete field, so its value stands at position 0 of the discrete list.
  EXPECT_EQ(0.25, (*back.getDiscrFieldCondorcetValues())[0]);
  ASSERT_NE(nullptr, back.getDiscrValueWeightingTypes());
  EXPECT_EQ(QRX_WT_COMP_INFO, (*back.getDiscrValueWeightingTypes())[0]);
}

}  // namespace
