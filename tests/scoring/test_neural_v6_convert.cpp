// V6 neural clustering results into PMML: a hand-made V6 file (a clustering
// section followed by the agent's text) converts, and the converted model
// scored through the scoring core picks, record by record, the cluster of
// the unit the restored map picks for the normalized record.
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KohonenMapNetwork.h"
#include "QRXDNormalizedField.h"
#include "QRXNeuralAgents.h"
#include "QRXScoringResult.h"
#include "TRVFilter.h"
#include "neural_test_support.h"

namespace {

// The clustering section of the demographic fixture as a neural clustering
// result (kind 13), without the demographic similarity section after it.
std::string neuV6Section() {
  std::ifstream in(std::string(QRX_TEST_DATA_DIR) + "/v6/demo_clusters.res", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  s.replace(s.find("QRX-RESULT-TYPE       10"), 24, "QRX-RESULT-TYPE       13");
  return s.substr(0, s.rfind("\n2\nage\n") + 1);
}

class NeuralV6ConvertTest : public NeuralTest {
 protected:
  void TearDown() override {
    for (const std::string& f : made) ::unlink(f.c_str());
    NeuralTest::TearDown();
  }
  std::string temporary(const char* stem) {
    std::string name = std::string(::testing::TempDir()) + stem + "XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    EXPECT_LE(0, fd);
    if (fd >= 0) ::close(fd);
    made.push_back(name);
    return name;
  }
  std::string written(const std::string& text) {
    const std::string path = temporary("neuv6");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The number of input units and clusters the section asks for.
  static void shapeOf(const std::string& section, int32_t& inputs, int32_t& clusters) {
    std::istringstream in(section);
    short rc = 0;
    auto* result = new QRXNeuralClusteringResult(rc, in, "section");
    ASSERT_LE(0, rc);
    QRXNeuralClusteringAdapter adapter(nullptr, result);
    adapter.setupFieldLists(QRXNeuralModelAdapter::modelFieldList(*result), 1);
    inputs = adapter.getNumInputNormalizations();
    clusters = result->getClusters(QRX_CUM_APPLICATION)->size();
  }
  // The agent: the import object and a 1 x clusters map whose unit k has
  // the weights 0.1 + 0.3 k + 0.05 j.
  static std::string agentText(int32_t inputs, int32_t clusters, const char* networkName = "KMapNetwork") {
    KohonenMapNetwork map(networkName);
    EXPECT_EQ(0, map.setNetArchitecture(std::to_string(inputs) + " 1 " + std::to_string(clusters)));
    for (int32_t k = 0; k < clusters; ++k)
      for (int32_t j = 0; j < inputs; ++j) map.weights()[k * inputs + j] = 0.1 + 0.3 * k + 0.05 * j;
    ImportFilter import("Import");
    std::ostringstream out;
    out.precision(17);
    out << "1122 SegmentationAgent TRVV4R0M00 0\n";
    import.save(out);
    map.save(out);
    return out.str();
  }

  std::vector<std::string> made;
};

TEST_F(NeuralV6ConvertTest, clusteringFileConvertsAndScoresAsTheRestoredMap) {
  const std::string section = neuV6Section();
  int32_t inputs = 0, clusters = 0;
  shapeOf(section, inputs, clusters);
  ASSERT_GE(clusters, 2);
  const std::string v6 = written(section + agentText(inputs, clusters));
  const std::string pmmlPath = temporary("neupmml");
  ASSERT_EQ(0, qrxNeuralClusterConvertV6(v6.c_str(), pmmlPath.c_str()))
      << QRXMsg::getLastMessageNumber();
  const std::string pmml = fileText(pmmlPath);
  EXPECT_NE(std::string::npos, pmml.find("<ClusteringModel"));
  EXPECT_EQ(std::string::npos, pmml.find("X-QRXCheckSection"));

  // The same agent restored, its normalizations applied by hand.
  SegmentationAgent agent;
  ASSERT_EQ(0, agent.readV6ResultFile(v6.c_str()));
  QRXNeuralModelAdapter& adapter = *agent.getModelAdapter();
  agent.setupFieldLists(QRXNeuralModelAdapter::modelFieldList(*adapter.getResult()), 1);
  std::unique_ptr<QRXArray<QRXDNormalizedField*>> norms(adapter.newInputNormalizations());
  ASSERT_EQ(inputs, norms->size());
  KohonenMapNetwork& map = *agent.getNetwork();
  map.mode().setValue(TRVNetwork::APPLY);

  struct Record {
    const char* age;
    const char* size;
    const char* colour;
  };
  const Record records[] = {{"20", "1", "red"}, {"35", "2", "green"}, {"45", "3", "blue"},
                            {"60", "4", "blue"}};
  std::vector<std::string> rows;
  for (const Record& r : records)
    rows.push_back(std::string("<row><column name=\"age\">") + r.age + "</column><column name=\"size\">" +
                   r.size + "</column><column name=\"colour\">" + r.colour + "</column></row>");
  const std::vector<std::string> scored = scoreThroughTheScoringCore(pmml, QRX_MF_CLUSTERING, rows);
  ASSERT_EQ(rows.size(), scored.size());
  std::vector<int32_t> winners;
  for (size_t i = 0; i < rows.size(); ++i) {
    for (int32_t u = 0; u < inputs; ++u) {
      const QRXDNormalizedField* n = (*norms)[u];
      const std::string field = n->getField()->getName();
      const Record& r = records[i];
      double v = 0;
      if (n->getCategory() != nullptr)
        n->normCat(field == "colour" ? r.colour : field == "size" ? r.size : r.age, &v);
      else
        n->normNum(std::stod(field == "age" ? r.age : r.size), &v);
      map.inputBufferLink()[u] = v;
    }
    map.process();
    std::string copy = scored[i];
    QRXCluScoringResult result(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
    int32_t best = -1;
    ASSERT_LE(0, result.getBestCluster(best)) << scored[i];
    EXPECT_EQ(map.winner().getValue() + 1, best) << i << ": " << scored[i];
    winners.push_back(best);
  }
  // The records reach more than one cluster.
  EXPECT_NE(winners.front(), winners.back());
}

TEST_F(NeuralV6ConvertTest, unreadableFilesAndIncompleteAgentsWriteNoFile) {
  const std::string section = neuV6Section();
  int32_t inputs = 0, clusters = 0;
  shapeOf(section, inputs, clusters);
  struct Case {
    std::string v6;
    int32_t message;
  };
  const Case cases[] = {
      {"QRX-RESULT-TYPE 13\nnothing\n", 4405},
      {section + "1122 SegmentationAgent TRVV9 0\n", 4002},
      {section + "1122 SegmentationAgent TRVV4R0M00 0\n1120 Import TRVV4R0M00 0\n", 4002},
      {section + agentText(inputs, clusters, "OtherNetwork"), 4002},
  };
  for (const Case& c : cases) {
    const std::string pmml = temporary("neupmml");
    ::unlink(pmml.c_str());
    EXPECT_EQ(-2, qrxNeuralClusterConvertV6(written(c.v6).c_str(), pmml.c_str()));
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber());
    EXPECT_NE(0, ::access(pmml.c_str(), F_OK)) << "no file for " << c.message;
  }
  EXPECT_EQ(-2, qrxNeuralClusterConvertV6("/nonexistent/neural.res", temporary("neupmml").c_str()));
  EXPECT_EQ(4405, QRXMsg::getLastMessageNumber());

  // Units that match neither the live units nor the clusters: the writer
  // fails and removes its file.
  const std::string pmml = temporary("neupmml");
  EXPECT_EQ(-2, qrxNeuralClusterConvertV6(written(section + agentText(inputs, clusters + 1)).c_str(),
                                          pmml.c_str()));
  EXPECT_NE(0, ::access(pmml.c_str(), F_OK));
}

}  // namespace
