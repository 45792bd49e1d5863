// V6 neural clustering results into PMML: a hand-made V6 file (a clustering
// section followed by the agent's text) converts, and the converted model
// scored through the scoring core picks, record by record, the cluster of
// the unit the restored map picks for the normalized record.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BackPropNetwork.h"
#include "KohonenMapNetwork.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClassificationResult.h"
#include "QRXDPredictionResult.h"
#include "QRXDiscreteStatistics.h"
#include "QRXDMemData.h"
#include "QRXDNormalizedField.h"
#include "QRXLangContext.h"
#include "QRXUXMLostream.h"
#include "QRXNeuralAgents.h"
#include "QRXScoringResult.h"
#include "TRVFilter.h"
#include "neural_test_support.h"

namespace {

// The input normalizations an adapter hands out, owned with their fields.
struct NeuralConvertNormsFree {
  // The array holds plain pointers, so the elements are deleted one by one before the array
  // itself. A null array is accepted and ignored.
  void operator()(QRXArray<QRXDNormalizedField*>* norms) const {
    if (norms == nullptr) return;
    for (int32_t i = 0; i < norms->size(); ++i) delete (*norms)[i];
    delete norms;
  }
};
using NeuralConvertNorms = std::unique_ptr<QRXArray<QRXDNormalizedField*>, NeuralConvertNormsFree>;


// The clustering section of the demographic fixture as a neural clustering
// result (kind 13), without the demographic similarity section after it.
std::string neuV6Section() {
  std::string s = neuFileText(std::string(QRX_TEST_DATA_DIR) + "/v6/demo_clusters.res");
  // The search text and its replacement are both 24 characters long, so only the kind changes and
  // no later position moves. If the line were absent, find would return npos and replace would
  // throw std::out_of_range.
  s.replace(s.find("QRX-RESULT-TYPE       10"), 24, "QRX-RESULT-TYPE       13");
  // The cut is made at the last place where "2" and "age" stand on lines of their own, and the + 1
  // keeps the newline that ends the clustering section. A missing marker would give an empty
  // section, because npos + 1 wraps to 0.
  return s.substr(0, s.rfind("\n2\nage\n") + 1);
}

// Fixture for the clustering tests. It writes one V6 text to a temporary file, has it converted,
// and also restores an agent from it, so that a test can compare the two. The classification and
// prediction fixture derives from it for its file helpers.
class NeuralV6ConvertTest : public NeuralTest {
 protected:
  void TearDown() override {
    // The result of unlink is ignored on purpose: some tests delete their file themselves, and a
    // failed conversion may never have written it.
    for (const std::string& f : made) ::unlink(f.c_str());
    NeuralTest::TearDown();
  }
  std::string temporary(const char* stem) {
    std::string name = std::string(::testing::TempDir()) + stem + "XXXXXX";
    // mkstemp needs a writable name ending in six X characters and replaces them in place. It also
    // creates the file, so the returned path exists and is empty; a test that checks for absence
    // has to unlink it first.
    const int fd = ::mkstemp(&name[0]);
    EXPECT_LE(0, fd);
    if (fd >= 0) ::close(fd);
    made.push_back(name);
    return name;
  }
  std::string written(const std::string& text) {
    const std::string path = temporary("neuv6");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed to a reader. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string fileText(const std::string& path) { return neuFileText(path); }
  // The number of input units and clusters the section asks for.
  static void shapeOf(const std::string& section, int32_t& inputs, int32_t& clusters) {
    std::istringstream in(section);
    short rc = 0;
    auto* result = new QRXNeuralClusteringResult(rc, in, "section");
    // ASSERT_LE returns from this function only, which is why the function is void and reports
    // through references. On failure both counts keep the caller's values, which are 0 at the
    // calls in these tests.
    ASSERT_LE(0, rc);
    QRXNeuralClusteringAdapter adapter(nullptr, result);
    adapter.setupFieldLists(QRXNeuralModelAdapter::modelFieldList(*result), 1);
    inputs = adapter.getNumInputNormalizations();
    clusters = result->getClusters(QRX_CUM_APPLICATION)->size();
  }
  // The agent: the import object and a 1 x clusters map whose unit k has
  // the weights 0.1 + 0.3 k + 0.05 j.
  static std::string agentText(int32_t inputs, int32_t clusters, const char* networkName = "KMapNetwork") {
    // The name is a parameter so that a test can write a map under a different name and see the
    // conversion refused.
    KohonenMapNetwork map(networkName);
    EXPECT_EQ(0, map.setNetArchitecture(std::to_string(inputs) + " 1 " + std::to_string(clusters)));
    // The weights lie unit after unit: unit k starts at k * inputs. With k = 1 and j = 2 the
    // weight is 0.1 + 0.3 + 0.1 = 0.5. Each unit lies 0.3 above the one before it in every input,
    // so different records can win different units.
    for (int32_t k = 0; k < clusters; ++k)
      for (int32_t j = 0; j < inputs; ++j) map.weights()[k * inputs + j] = 0.1 + 0.3 * k + 0.05 * j;
    ImportFilter import("Import");
    std::ostringstream out;
    // Seventeen significant digits are enough to read a double back unchanged; the stream's
    // default of six would round the weights, and the restored map is later compared by exact
    // equality.
    out.precision(17);
    // The agent's header line is written by hand; the import object and then the map follow
    // through their own save methods, in that order.
    out << "1122 SegmentationAgent TRVV4R0M00 0\n";
    import.save(out);
    map.save(out);
    return out.str();
  }

  // The values stay text because they are used in two ways: unchanged in the XML row for the
  // scoring core, and converted with std::stod where a numeric normalization wants a number.
  struct Record {
    std::string age, size, colour;
  };
  // The cluster (1 ..) of the unit the restored map picks for the record,
  // normalized as the agent's adapter says.
  static int32_t restoredCluster(KohonenMapNetwork& map, const QRXArray<QRXDNormalizedField*>& norms,
                                 const Record& r) {
    // Each normalization feeds exactly one input unit, and its index is also the unit's index. A
    // field may own several units, so the record's value is looked up by field name for each of
    // them.
    for (int32_t u = 0; u < norms.size(); ++u) {
      const QRXDNormalizedField* n = norms[u];
      const std::string field = n->getField()->getName();
      double v = 0;
      // A normalization with a category takes the field's text, one without takes a number. The
      // last alternative is a catch-all: age in the first branch, size in the second, so a new
      // field in the fixture needs a case of its own here.
      if (n->getCategory() != nullptr)
        n->normCat((field == "colour" ? r.colour : field == "size" ? r.size : r.age).c_str(), &v);
      else
        n->normNum(std::stod(field == "age" ? r.age : r.size), &v);
      map.inputBufferLink()[u] = v;
    }
    // All input units must be filled before this call, and the network must already be in apply
    // mode, which convertedClusters sees to.
    map.process();
    // Units count from 0 and clusters from 1: winning unit 0 is cluster 1.
    return map.winner().getValue() + 1;
  }
  // The converted file of the section and the agent text, and the agent
  // restored from it with its input normalizations.
  std::string convertedClusters(SegmentationAgent& agent,
                                NeuralConvertNorms& norms) {
    // The converter and the agent both read the file written from this section, so a difference in
    // their clusters can't come from different input.
    const std::string section = neuV6Section();
    int32_t inputs = 0, clusters = 0;
    shapeOf(section, inputs, clusters);
    // With a single cluster each record would get the same answer and comparing winners would
    // prove nothing.
    EXPECT_GE(clusters, 2);
    const std::string v6 = written(section + agentText(inputs, clusters));
    const std::string pmmlPath = temporary("neupmml");
    EXPECT_EQ(0, qrxNeuralClusterConvertV6(v6.c_str(), pmmlPath.c_str()))
        << QRXMsg::getLastMessageNumber();
    EXPECT_EQ(0, agent.readV6ResultFile(v6.c_str()));
    QRXNeuralModelAdapter& adapter = *agent.getModelAdapter();
    // The adapter gets its field lists first, and the normalizations are requested afterwards, as
    // shapeOf does before counting them.
    agent.setupFieldLists(QRXNeuralModelAdapter::modelFieldList(*adapter.getResult()), 1);
    norms.reset(adapter.newInputNormalizations());
    // The map was built for the unit count found by shapeOf. The restored adapter must give the
    // same count, or restoredCluster would fill too few or too many input units.
    EXPECT_EQ(inputs, norms->size());
    agent.getNetwork()->mode().setValue(TRVNetwork::APPLY);
    return fileText(pmmlPath);
  }

  std::vector<std::string> made;
};

TEST_F(NeuralV6ConvertTest, clusteringFileConvertsAndScoresAsTheRestoredMap) {
  SegmentationAgent agent;
  NeuralConvertNorms norms;
  const std::string pmml = convertedClusters(agent, norms);
  // The helper returns a string, so it can only use EXPECT checks, which record a failure and
  // carry on. This check stops the test before it relies on a half-restored agent; the other tests
  // do the same.
  ASSERT_FALSE(HasFailure());
  EXPECT_NE(std::string::npos, pmml.find("<ClusteringModel"));
  // The converted document doesn't carry the agent's text, so scoring it exercises the PMML model
  // itself.
  EXPECT_EQ(std::string::npos, pmml.find("X-QRXCheckSection"));

  const Record records[] = {{"20", "1", "red"}, {"35", "2", "green"}, {"45", "3", "blue"},
                            {"60", "4", "blue"}};
  std::vector<std::string> rows;
  for (const Record& r : records)
    rows.push_back("<row><column name=\"age\">" + r.age + "</column><column name=\"size\">" + r.size +
                   "</column><column name=\"colour\">" + r.colour + "</column></row>");
  const std::vector<std::string> scored = scoreThroughTheScoringCore(pmml, QRX_MF_CLUSTERING, rows);
  ASSERT_EQ(rows.size(), scored.size());
  std::vector<int32_t> winners;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The result object is given a non-const pointer to the text, so it works on a copy and
    // scored[i] stays intact for the failure messages.
    std::string copy = scored[i];
    QRXCluScoringResult result(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
    // Clusters count from 1, so a value left at -1 can't pass for a real answer. The check below
    // accepts any non-negative return code.
    int32_t best = -1;
    ASSERT_LE(0, result.getBestCluster(best)) << scored[i];
    EXPECT_EQ(restoredCluster(*agent.getNetwork(), *norms, records[i]), best) << i << ": " << scored[i];
    winners.push_back(best);
  }
  // The records reach more than one cluster.
  EXPECT_NE(winners.front(), winners.back());
}

// The converted document is the one tests/sql/apply_v6_neural_clustering.sql
// imports, and the cluster its expected output gives each of the script's
// records is the one of the unit the restored map picks.
TEST_F(NeuralV6ConvertTest, convertedFileIsTheModelTheSqlTestScores) {
  SegmentationAgent agent;
  NeuralConvertNorms norms;
  const std::string pmml = convertedClusters(agent, norms);
  ASSERT_FALSE(HasFailure());
  const std::string script = neuSqlTestFile("apply_v6_neural_clustering", ".sql");
  EXPECT_EQ(neuSqlDocument(script, "DM_impClusModel"), pmml);

  std::string expected;
  // Indexed by cluster number, so slot 0 stays unused. Only clusters 1 and 2 are counted; other
  // numbers would still show up in the expected text.
  int32_t clusters[3] = {0, 0, 0};
  const std::vector<NeuSqlRecord> records = neuSqlRecords(script, "people");
  for (const NeuSqlRecord& r : records) {
    const int32_t cluster = restoredCluster(*agent.getNetwork(), *norms,
                                            {r.column("age"), r.column("size"), r.column("colour")});
    expected += r.id + "|" + std::to_string(cluster) + "\n";
    if (cluster >= 1 && cluster <= 2) ++clusters[cluster];
  }
  // The count guards against a script that is parsed into too few records, where a short or empty
  // comparison would say little.
  EXPECT_EQ(8u, records.size());
  EXPECT_EQ(expected, neuSqlTestFile("apply_v6_neural_clustering", ".expected"));
  // Both clusters must be reached, since a map that sends each record to the same cluster could
  // otherwise still match its expected output.
  EXPECT_GT(clusters[1], 0);
  EXPECT_GT(clusters[2], 0);
}

// A clustering document that carries the agent's text restores the agent:
// its map has the weights of the V6 file's, and its clusters are the
// document's.
TEST_F(NeuralV6ConvertTest, segmentationAgentRestoresFromAClusteringDocument) {
  SegmentationAgent converted;
  NeuralConvertNorms norms;
  std::string pmml = convertedClusters(converted, norms);
  ASSERT_FALSE(HasFailure());
  int32_t inputs = 0, clusters = 0;
  shapeOf(neuV6Section(), inputs, clusters);
  // agentText gives the same text for the same shape, so this section holds the weights that went
  // into the V6 file. It is inserted just before the closing tag; without that tag insert would
  // throw.
  pmml.insert(pmml.find("</PMML>"), " <Extension>\n  <X-QRXCheckSection><![CDATA[" +
                                        agentText(inputs, clusters) + "]]></X-QRXCheckSection>\n </Extension>\n");
  SegmentationAgent restored;
  QRXDMemData text(reinterpret_cast<const unsigned char*>(pmml.data()), static_cast<uint32_t>(pmml.size()),
                   "clusters");
  QRXLangContext context;
  ASSERT_EQ(0, restored.restoreFromPMML(text, &context)) << QRXMsg::getLastMessageNumber();
  ASSERT_NE(nullptr, restored.getNetwork());
  // Exact equality is intended: the weights were written with enough digits to survive the way
  // through text.
  EXPECT_EQ(converted.getNetwork()->weights().values(), restored.getNetwork()->weights().values());
  auto* result = static_cast<QRXDClusteringResult*>(restored.getModelAdapter()->getResult());
  EXPECT_EQ(clusters, result->getClusters(QRX_CUM_APPLICATION)->size());
}

// The agent's text goes into the document whole and as character data:
// a "]]>" in a name does not end the section.
TEST_F(NeuralV6ConvertTest, checkSectionKeepsTheAgentTextInsideItsSection) {
  // The name contains "]]>", which would end a CDATA section early and turn the rest into markup.
  SegmentationAgent agent("a]]><b/>");
  std::ostringstream text;
  {
    // The inner block ends the life of the XML stream before the text is examined.
    QRXUXMLostream xml(text, 1);
    xml.startElem("PMML");
    EXPECT_EQ(0, qrxWriteNeuralCheckSection(xml, agent));
    xml.endElem("PMML");
  }
  EXPECT_EQ(std::string::npos, text.str().find("a]]><b/>"));
  // The writer splits "]]>" between the brackets and the ">": the first section ends after "a]]"
  // and a second one starts with ">". A parser joins the two pieces back into "a]]><b/>".
  EXPECT_NE(std::string::npos, text.str().find("<![CDATA[1122 a]]]]><![CDATA[><b/> TRVV4R0M00 0"));
}

TEST_F(NeuralV6ConvertTest, unreadableFilesAndIncompleteAgentsWriteNoFile) {
  const std::string section = neuV6Section();
  int32_t inputs = 0, clusters = 0;
  shapeOf(section, inputs, clusters);
  struct Case {
    std::string v6;
    int32_t message;
  };
  // The first text has no readable clustering section. The other three have one, followed by an
  // agent with an odd version mark, one that stops after the import header, and one whose network
  // has an unexpected name.
  const Case cases[] = {
      {"QRX-RESULT-TYPE 13\nnothing\n", 4405},
      {section + "1122 SegmentationAgent TRVV9 0\n", 4002},
      {section + "1122 SegmentationAgent TRVV4R0M00 0\n1120 Import TRVV4R0M00 0\n", 4002},
      {section + agentText(inputs, clusters, "OtherNetwork"), 4002},
  };
  for (const Case& c : cases) {
    const std::string pmml = temporary("neupmml");
    ::unlink(pmml.c_str());
    // temporary has created the file and the test has removed it, so if the path exists after this
    // call, the converter made it.
    EXPECT_EQ(-2, qrxNeuralClusterConvertV6(written(c.v6).c_str(), pmml.c_str()));
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber());
    EXPECT_NE(0, ::access(pmml.c_str(), F_OK)) << "no file for " << c.message;
  }
  EXPECT_EQ(-2, qrxNeuralClusterConvertV6("/nonexistent/neural.res", temporary("neupmml").c_str()));
  EXPECT_EQ(4405, QRXMsg::getLastMessageNumber());

  // Units that match neither the live units nor the clusters: the writer
  // fails and leaves no file.
  const std::string pmml = temporary("neupmml");
  ::unlink(pmml.c_str());
  // The input count fits and only the number of units is one too high, so this case gets past the
  // checks that stop the incomplete agents.
  EXPECT_EQ(-2, qrxNeuralClusterConvertV6(written(section + agentText(inputs, clusters + 1)).c_str(),
                                          pmml.c_str()));
  EXPECT_NE(0, ::access(pmml.c_str(), F_OK));
}

// A V6 neural classification result: "age" (continuous) and "colour" (red,
// blue) predict "risk" (low, high); the section written by the result's own
// V6 writer, followed by the agent with a 2-3-2 network.
class NeuralV6ClassTest : public NeuralV6ConvertTest {
 protected:
  QRXNumericField* continuous(const char* name, std::initializer_list<double> values) {
    auto* f = new QRXNumericField(name, 8, QRX_FT_CONTINUOUS);
    QRXContinuousStatistics s(4, 0.0, 0.0, 100.0, QRX_WU_ABSOLUTE);
    for (double v : values) s.update(v, 1, 1);
    s.complete();
    f->setContStatistics(s);
    // The fixture owns the field and callers get a borrowed pointer. It outlives the local arrays
    // and results that refer to it.
    owned.emplace_back(f);
    return f;
  }
  QRXCategoricalField* categorical(const char* name, std::initializer_list<const char*> values) {
    auto* f = new QRXCategoricalField(name, 8, QRX_FT_CATEGORICAL);
    QRXArray<char*> v(nullptr, 2);
    for (const char* t : values) v.addAsLast(const_cast<char*>(t));
    f->setValueRange(&v, nullptr, nullptr);
    QRXDiscreteStatistics d;
    // One update for each of the indices 0 and 1, so callers must pass exactly two values.
    d.update(0, 1, 2);
    d.update(1, 1, 2);
    d.complete();
    f->setDiscrStatistics(d);
    owned.emplace_back(f);
    return f;
  }
  static void appendAgent(std::ostringstream& out, const char* kind, const char* name, int32_t outputs) {
    // The weights start from the network's own initial values. They must be the same on every run,
    // because the converted files are compared with documents stored in the SQL script.
    BackPropNetwork net(name);
    EXPECT_EQ(0, net.setNetArchitecture(2, 3, 0, 0, outputs, 0));
    // Larger weights than the initial ones, so that the records differ.
    for (int32_t k = 0; k < net.weights(1).size(); ++k) net.weights(1)[k] *= 20;
    for (int32_t k = 0; k < net.weights(4).size(); ++k) net.weights(4)[k] *= 20;
    ImportFilter import("Import");
    out.precision(17);
    out << "1122 " << kind << " TRVV4R0M00 0\n";
    import.save(out);
    net.save(out);
  }
  std::string classificationV6() {
    QRXNumericField* age = continuous("age", {5, 30, 30, 95});
    QRXArray<QRXNumericField*> cont(nullptr, 1);
    cont.addAsLast(age);
    QRXArray<QRXField*> disc(nullptr, 2);
    disc.addAsLast(categorical("colour", {"red", "blue"}));
    disc.addAsLast(categorical("risk", {"low", "high"}));
    // The indicators run parallel to the discrete fields: colour is active, risk is predicted. In
    // predictionV6 they run parallel to the continuous fields and are passed to initialize as the
    // third argument.
    QRXArray<QRXFieldResIndicator> use(QRX_FRI_ACTIVE, 2);
    use.addAsLast(QRX_FRI_ACTIVE);
    use.addAsLast(QRX_FRI_PREDICTED);
    short rc = 0;
    QRXDClassificationResult r(rc, "risk model", "risk.res");
    EXPECT_EQ(0, rc);
    r.setResultType(QRX_RT_NEURAL_CLASSIF);
    EXPECT_EQ(0, r.initialize(&cont, &disc, nullptr, &use));
    r.setClassFieldName("risk");
    EXPECT_EQ(0, r.addLabel("low"));
    EXPECT_EQ(0, r.addLabel("high"));
    std::ostringstream out;
    EXPECT_EQ(0, r.saveResultsV6(out));

    appendAgent(out, "ClassificationAgent", "ClassificationNetwork", 2);
    return out.str();
  }
  // "age" and "colour" predict "value" (10, 20, 30: low end 10, centre 20,
  // high end 30).
  std::string predictionV6() {
    QRXArray<QRXNumericField*> cont(nullptr, 2);
    cont.addAsLast(continuous("age", {5, 30, 30, 95}));
    cont.addAsLast(continuous("value", {10, 20, 30}));
    QRXArray<QRXField*> disc(nullptr, 1);
    disc.addAsLast(categorical("colour", {"red", "blue"}));
    QRXArray<QRXFieldResIndicator> use(QRX_FRI_ACTIVE, 2);
    use.addAsLast(QRX_FRI_ACTIVE);
    use.addAsLast(QRX_FRI_PREDICTED);
    short rc = 0;
    QRXDPredictionResult r(rc, "value model", "value.res", QRX_UM_TRAINING);
    EXPECT_EQ(0, rc);
    r.setResultType(QRX_RT_NEURAL_PREDICTION);
    EXPECT_EQ(0, r.initialize(&cont, &disc, &use, nullptr));
    r.setPredictedFieldName("value");
    std::ostringstream out;
    EXPECT_EQ(0, r.saveResultsV6(out));
    appendAgent(out, "ValuePredictionAgent", "PredictionNetwork", 1);
    return out.str();
  }
  // The agent restored from the V6 file, its network in apply mode; the
  // input normalizations of its adapter (the caller owns them).
  static QRXArray<QRXDNormalizedField*>* restored(NeuralNetworkAgent& agent, const std::string& v6,
                                                  int numericTarget) {
    EXPECT_EQ(0, agent.readV6ResultFile(v6.c_str()));
    auto& adapter = static_cast<QRXNeuralNetworkAdapter&>(*agent.getModelAdapter());
    // numericTarget is 0 for a classification and 1 for a value prediction, and has to suit the
    // agent that is passed in.
    agent.setupFieldLists(QRXNeuralModelAdapter::modelFieldList(*adapter.getResult()), 1,
                          adapter.getPredictedField(), numericTarget);
    EXPECT_NE(nullptr, adapter.getPredictedField());
    agent.getNetwork()->mode().setValue(TRVNetwork::APPLY);
    return adapter.newInputNormalizations();
  }
  // The restored network over one record of "age" and "colour".
  static void applyRestored(BackPropNetwork& net, const QRXArray<QRXDNormalizedField*>& norms,
                            const std::string& age, const std::string& colour) {
    double v = 0;
    // Relies on the order age, colour. The two colours share a single input unit, so two
    // normalizations cover the whole record.
    norms[0]->normNum(std::stod(age), &v);
    net.inputBufferLink()[0] = v;
    norms[1]->normCat(colour.c_str(), &v);
    net.inputBufferLink()[1] = v;
    net.process();
  }
  // Output unit 0 is the last category (high), unit 1 the first (low).
  static std::string restoredClass(BackPropNetwork& net) {
    // The comparison is strict, so equal outputs count as "low".
    return net.outputBuffer()[0] > net.outputBuffer()[1] ? "high" : "low";
  }
  // The output mapped back through (10 -> 0.1), (20 -> 0.5), (30 -> 0.9).
  static double restoredValue(BackPropNetwork& net) {
    const double y = net.outputBuffer()[0];
    // The factor 2.5 is 1 / 0.4, the width of each half. An output of 0.3 gives 10 + 10 * 0.2 *
    // 2.5 = 15, and 0.7 gives 25. Both branches give 20 at 0.5, and outside 0.1 to 0.9 the lines
    // simply continue.
    return y <= 0.5 ? 10 + (20 - 10) * (y - 0.1) * 2.5 : 20 + (30 - 20) * (y - 0.5) * 2.5;
  }
  std::vector<std::unique_ptr<QRXField>> owned;
};

TEST_F(NeuralV6ClassTest, classificationFileConvertsAndScoresAsTheRestoredNetwork) {
  const std::string v6 = written(classificationV6());
  const std::string pmmlPath = temporary("neupmml");
  ASSERT_EQ(0, qrxNeuralClassConvertV6(v6.c_str(), pmmlPath.c_str())) << QRXMsg::getLastMessageNumber();
  const std::string pmml = fileText(pmmlPath);
  EXPECT_NE(std::string::npos, pmml.find("functionName=\"classification\""));
  EXPECT_NE(std::string::npos, pmml.find("activationFunction=\"logistic\""));

  ClassificationAgent agent;
  NeuralConvertNorms norms(restored(agent, v6, 0));
  ASSERT_FALSE(HasFailure());
  // applyRestored reads normalizations 0 and 1 without checking, so the test must stop here if
  // there are fewer.
  ASSERT_EQ(2, norms->size());
  BackPropNetwork& net = *agent.getNetwork();

  const std::pair<const char*, const char*> records[] = {
      {"5", "red"}, {"30", "blue"}, {"95", "red"}, {"60", "blue"}, {"10", "blue"}, {"80", "red"}};
  std::vector<std::string> rows;
  for (const auto& r : records)
    rows.push_back(std::string("<row><column name=\"age\">") + r.first +
                   "</column><column name=\"colour\">" + r.second + "</column></row>");
  const std::vector<std::string> scored =
      scoreThroughTheScoringCore(pmml, QRX_MF_CLASSIFICATION, rows, nullptr, "DM_applyClasModel");
  ASSERT_EQ(rows.size(), scored.size());
  std::vector<std::string> classes;
  for (size_t i = 0; i < rows.size(); ++i) {
    applyRestored(net, *norms, records[i].first, records[i].second);
    const std::string expected = restoredClass(net);
    std::string copy = scored[i];
    QRXClaScoringResult result(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
    QRXString label;
    ASSERT_EQ(0, result.getPredClass(label)) << scored[i];
    EXPECT_EQ(expected, std::string(label.c_str(), label.length())) << i << ": " << scored[i];
    classes.push_back(expected);
  }
  // Both classes must occur, or a model with a constant answer could pass.
  EXPECT_NE(classes.end(), std::find(classes.begin(), classes.end(), "high"));
  EXPECT_NE(classes.end(), std::find(classes.begin(), classes.end(), "low"));
}

// The converted documents are the ones tests/sql/apply_v6_neural_network.sql
// imports, and every row of its expected output is what the restored
// networks give the script's record.
TEST_F(NeuralV6ClassTest, convertedFilesAreTheModelsTheSqlTestScores) {
  const std::string script = neuSqlTestFile("apply_v6_neural_network", ".sql");
  const std::string classV6 = written(classificationV6()), valueV6 = written(predictionV6());
  const std::string classPmml = temporary("neupmml"), valuePmml = temporary("neupmml");
  ASSERT_EQ(0, qrxNeuralClassConvertV6(classV6.c_str(), classPmml.c_str()));
  ASSERT_EQ(0, qrxNeuralPredictConvertV6(valueV6.c_str(), valuePmml.c_str()));
  EXPECT_EQ(neuSqlDocument(script, "DM_impClasModel"), fileText(classPmml));
  EXPECT_EQ(neuSqlDocument(script, "DM_impRegModel"), fileText(valuePmml));

  ClassificationAgent classifier;
  ValuePredictionAgent predictor;
  NeuralConvertNorms classNorms(restored(classifier, classV6, 0));
  NeuralConvertNorms valueNorms(restored(predictor, valueV6, 1));
  ASSERT_FALSE(HasFailure());
  // Two texts are collected because the expected output lists all risk rows before the value rows.
  std::string classRows, valueRows;
  const std::vector<NeuSqlRecord> records = neuSqlRecords(script, "people");
  for (const NeuSqlRecord& r : records) {
    applyRestored(*classifier.getNetwork(), *classNorms, r.column("age"), r.column("colour"));
    classRows += "risk|" + r.id + "|" + restoredClass(*classifier.getNetwork()) + "\n";
    applyRestored(*predictor.getNetwork(), *valueNorms, r.column("age"), r.column("colour"));
    // The value is rounded to whole thousandths so that it can be compared as text: 15 becomes
    // 15000.
    const long long thousandths = std::llround(restoredValue(*predictor.getNetwork()) * 1000);
    valueRows += "value|" + r.id + "|" + std::to_string(thousandths) + "\n";
  }
  EXPECT_EQ(8u, records.size());
  EXPECT_EQ(classRows + valueRows, neuSqlTestFile("apply_v6_neural_network", ".expected"));
}

TEST_F(NeuralV6ClassTest, predictionFileConvertsWithTheTargetRangeExtended) {
  const std::string v6 = written(predictionV6());
  const std::string pmmlPath = temporary("neupmml");
  ASSERT_EQ(0, qrxNeuralPredictConvertV6(v6.c_str(), pmmlPath.c_str())) << QRXMsg::getLastMessageNumber();
  const std::string pmml = fileText(pmmlPath);
  EXPECT_NE(std::string::npos, pmml.find("functionName=\"regression\""));
  // (10 -> 0.1), (20 -> 0.5), (30 -> 0.9) reach 0 at 7.5 and 1 at 32.5.
  EXPECT_NE(std::string::npos, pmml.find("\"7.5\"")) << pmml;
  // The slope is 10 / 0.4 = 25 per unit of output, so the remaining 0.1 on each side adds 2.5 to
  // the range. The quotes in the pattern keep a longer number such as 132.5 from matching.
  EXPECT_NE(std::string::npos, pmml.find("\"32.5\""));

  ValuePredictionAgent agent;
  NeuralConvertNorms norms(restored(agent, v6, 1));
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(2, norms->size());
  BackPropNetwork& net = *agent.getNetwork();
  const std::pair<const char*, const char*> records[] = {{"5", "red"}, {"60", "blue"}, {"95", "red"}};
  std::vector<std::string> rows;
  for (const auto& r : records)
    rows.push_back(std::string("<row><column name=\"age\">") + r.first +
                   "</column><column name=\"colour\">" + r.second + "</column></row>");
  const std::vector<std::string> scored =
      scoreThroughTheScoringCore(pmml, QRX_MF_PREDICTION, rows, nullptr, "DM_applyRegModel");
  ASSERT_EQ(rows.size(), scored.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    applyRestored(net, *norms, records[i].first, records[i].second);
    const double expected = restoredValue(net);
    std::string copy = scored[i];
    QRXRegScoringResult result(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
    double value = 0;
    ASSERT_EQ(0, result.getPredVal(value)) << scored[i];
    // The two sides compute the value by separate routes, so a small tolerance allows for
    // rounding.
    EXPECT_NEAR(expected, value, 1e-9) << i << ": " << scored[i];
  }
}

}  // namespace
