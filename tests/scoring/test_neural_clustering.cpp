// The neural clustering kernel: ClusteringModel readers of PMML 2.1, 2.0 and
// 1.1, the ranking of clusters and the result it writes. Expected values are
// the squared distances, qualities 1 - e/M and confidences (e2 - e1)/M
// worked by hand from the centres and record values of each case.
#include <cmath>
#include <string>
#include <vector>

#include "QRXNeuralScoringKernel.h"
#include "QRXScoringResult.h"
#include "neural_test_support.h"

namespace {

// The application name decides whether the readers work in compatibility mode. An empty name
// leaves the Application element out.
std::string header(const std::string& app) {
  std::string h = "<Header copyright=\"c\">";
  if (!app.empty()) h += "<Application name=\"" + app + "\" version=\"1\"/>";
  return h + "</Header>";
}

std::string array(const std::string& values) { return "<Array type=\"real\">" + values + "</Array>"; }

// A null name leaves the attribute out. The 2.1 reader then makes up a name, while the 2.0 reader
// refuses the model.
std::string cluster(const char* name, const std::string& values) {
  std::string open = name != nullptr ? "<Cluster name=\"" + std::string(name) + "\">" : "<Cluster>";
  return open + array(values) + "</Cluster>";
}

// A bare FieldRef hands the record value on unchanged, so the values in a row can be compared with
// the centres directly. Without a name, the reader has to supply one.
std::string identity(const char* derived, const char* field) {
  std::string open = derived != nullptr ? "<DerivedField name=\"" + std::string(derived) + "\">"
                                        : "<DerivedField>";
  return open + "<FieldRef field=\"" + field + "\"/></DerivedField>";
}

// PMML 2.1 over the continuous fields x, y, z; inputs are the derived fields
// of centers.
std::string pmml21(const std::string& centers, const std::string& clusters,
                   const std::string& measure = "compareFunction=\"absDiff\"><squaredEuclidean/",
                   const std::string& fields = "", const std::string& extra = "",
                   const std::string& version = "2.1", const std::string& app = "") {
  // The measure argument is spliced into an open tag: it ends the start tag of ComparisonMeasure
  // itself and leaves its inner element open at the slash, because the text after it begins with
  // the closing bracket. A replacement has to keep that shape, as in "><squaredEuclidean/", which
  // drops the default compare function.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"" + version + "\">" +
         header(app) +
         "<DataDictionary numberOfFields=\"3\"><DataField name=\"x\" optype=\"continuous\"/>"
         "<DataField name=\"y\" optype=\"continuous\"/><DataField name=\"z\" optype=\"continuous\"/>"
         "</DataDictionary><ClusteringModel modelName=\"k\" functionName=\"clustering\" "
         "modelClass=\"centerBased\" numberOfClusters=\"2\"><MiningSchema><MiningField name=\"x\"/>"
         "<MiningField name=\"y\"/><MiningField name=\"z\"/></MiningSchema>"
         "<ComparisonMeasure kind=\"distance\" " +
         measure + "></ComparisonMeasure>" + fields + "<CenterFields>" + centers +
         "</CenterFields>" + extra + clusters + "</ClusteringModel></PMML>";
}

const std::string kXY = identity("nx", "x") + identity("ny", "y");
// Depends on kXY being initialised first, which its earlier place in the same source guarantees.
const std::string kXYZ = kXY + identity("nz", "z");

// PMML 2.0 over x (continuous 0..10 to 0..1) and c (red, blue).
std::string pmml20(const std::string& app, const std::string& clusters,
                   const std::string& discrete = "<DerivedField><NormDiscrete field=\"c\" "
                                                 "value=\"red\"/></DerivedField><DerivedField>"
                                                 "<NormDiscrete field=\"c\" value=\"blue\"/>"
                                                 "</DerivedField>") {
  // The discrete text stands last inside CenterFields, so a case can close that element in it, add
  // something of its own and open it again. The refusal of a field that is no input is built this
  // way.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.0\">" + header(app) +
         "<DataDictionary numberOfFields=\"2\"><DataField name=\"x\" optype=\"continuous\"/>"
         "<DataField name=\"c\" optype=\"categorical\"><Value value=\"red\"/><Value value=\"blue\"/>"
         "</DataField></DataDictionary><ClusteringModel modelName=\"k\" functionName=\"clustering\" "
         "modelClass=\"centerBased\" numberOfClusters=\"2\"><MiningSchema><MiningField name=\"x\"/>"
         "<MiningField name=\"c\"/></MiningSchema>"
         "<ComparisonMeasure kind=\"distance\"><squaredEuclidean/></ComparisonMeasure>"
         "<ClusteringField field=\"x\"/><ClusteringField field=\"c\"/><CenterFields>"
         "<DerivedField><NormContinuous field=\"x\"><LinearNorm orig=\"0\" norm=\"0\"/>"
         "<LinearNorm orig=\"10\" norm=\"1\"/></NormContinuous></DerivedField>" +
         discrete + "</CenterFields>" + clusters + "</ClusteringModel></PMML>";
}

// PMML 1.1 over x (0..10 to 0..1, outliers as extreme values, high 9).
std::string pmml11(const std::string& app, const std::string& extension = "") {
  // NormContinuous stands directly under CenterFields here, without a DerivedField. The centres
  // 0.1 and 0.8 are on the normalized scale, so they correspond to x = 1 and x = 8. The extension
  // goes after the model, as a child of PMML.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"1.1\">" + header(app) +
         "<DataDictionary numberOfFields=\"1\"><DataField name=\"x\" optype=\"continuous\"/>"
         "</DataDictionary><ClusteringModel modelName=\"k\" modelClass=\"centerBased\" "
         "numberOfClusters=\"2\"><MiningSchema><MiningField name=\"x\" "
         "outliers=\"asExtremeValues\" highValue=\"9\"/></MiningSchema>"
         "<ComparisonMeasure kind=\"distance\"><squaredEuclidean/></ComparisonMeasure>"
         "<ClusteringField field=\"x\"/><CenterFields><NormContinuous field=\"x\">"
         "<LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"10\" norm=\"1\"/></NormContinuous>"
         "</CenterFields>" +
         cluster("lo", "0.1") + cluster("hi", "0.8") + "</ClusteringModel>" + extension + "</PMML>";
}

// A column left out makes that value missing, and row({}) is a record with every value missing.
// Names and values are inserted without escaping, so they must not contain markup characters.
std::string row(std::initializer_list<std::pair<const char*, const char*>> columns) {
  std::string r = "<row>";
  for (const auto& c : columns)
    r += "<column name=\"" + std::string(c.first) + "\">" + c.second + "</column>";
  return r + "</row>";
}

// A result text read back through the getters; -1 for what is absent.
struct Clusters {
  explicit Clusters(const std::string& text) : text(text) {
    // The result object works on a writable buffer, so it gets a copy and the original text stays
    // intact for failure messages. For an empty text &copy[0] still points at the terminator, with
    // length 0.
    std::string copy = text;
    QRXCluScoringResult r(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
    // The member is set again although it starts at -1, because a failing getter may have written
    // to it.
    if (r.getBestCluster(id1) < 0) id1 = -1;
    if (r.getScoreOfBest(score1) < 0) score1 = -1;
    if (r.getQualityOfBest(q1) < 0) q1 = -1;
    if (r.get2ndBestCluster(id2) < 0) id2 = -1;
    if (r.getScoreOf2ndBest(score2) < 0) score2 = -1;
    if (r.getQualityOf2ndBest(q2) < 0) q2 = -1;
    if (r.getConfidence(conf) < 0) conf = -1;
    for (int32_t i = 1; i <= 3; ++i) {
      if (r.getScore(i, sn[i]) < 0) sn[i] = -1;
      if (r.getQuality(i, qn[i]) < 0) qn[i] = -1;
    }
  }
  std::string text;
  int32_t id1 = -1, id2 = -1;
  double score1 = -1, q1 = -1, score2 = -1, q2 = -1, conf = -1;
  // Cluster ids start at 1, so the arrays are indexed by id and element 0 stays unused.
  double sn[4] = {-1, -1, -1, -1}, qn[4] = {-1, -1, -1, -1};
};

std::vector<Clusters> score(const std::string& pmml, const std::vector<std::string>& rows,
                            const char* spec = nullptr) {
  // Holds one entry for each result text. The tests assert the count before they index, since a
  // short list would otherwise be read past its end.
  std::vector<Clusters> out;
  for (const std::string& t : scoreThroughTheScoringCore(pmml, QRX_MF_CLUSTERING, rows, spec))
    out.emplace_back(t);
  return out;
}

// Fits sums of a few small squares. Checks that involve the initial distance use 1e-9, because
// near 2236 neighbouring doubles are already about 4.5e-13 apart.
const double kNear = 1e-12;

}  // namespace

TEST_F(NeuralTest, nearestAndSecondNearestClusterWithQualitiesAndConfidence) {
  // For (0.2, 0.2) the sums are 0.04 + 0.04 = 0.08 and 0.64 + 0.64 = 1.28. Their roots divided by
  // M = sqrt(2) are 0.2 and 0.8, which gives the qualities 0.8 and 0.2 and the confidence 0.8 -
  // 0.2 = 0.6.
  const std::string model = pmml21(kXY, cluster("a", "0 0") + cluster("b", "1 1"));
  const std::vector<Clusters> r =
      score(model, {row({{"x", "0.2"}, {"y", "0.2"}}), row({{"x", "0.5"}, {"y", "0.5"}})});
  ASSERT_EQ(2u, r.size());
  const Clusters& c = r[0];
  EXPECT_EQ(1, c.id1) << c.text;
  EXPECT_NEAR(0.08, c.score1, kNear);
  EXPECT_NEAR(0.8, c.q1, kNear);
  EXPECT_EQ(2, c.id2);
  EXPECT_NEAR(1.28, c.score2, kNear);
  EXPECT_NEAR(0.2, c.q2, kNear);
  EXPECT_NEAR(0.6, c.conf, kNear);
  EXPECT_EQ(-1, c.sn[1]) << "no cluster was requested";

  // The point (0.5, 0.5) is 0.25 + 0.25 = 0.5 away from both centres, so the confidence is 0 and
  // the order rests on the tie rule alone.
  EXPECT_EQ(2, r[1].id1) << "equal distances: the higher id wins; " << r[1].text;
  EXPECT_EQ(1, r[1].id2);
  EXPECT_NEAR(0.5, r[1].score1, kNear);
  EXPECT_NEAR(0.0, r[1].conf, kNear);
}

TEST_F(NeuralTest, requestedClustersReportTheirScoresAndCutOffClustersTheInitialDistance) {
  // The first input of the third cluster adds 4.8 * 4.8 = 23.04, already more than the second best
  // sum 1.28. Its summing stops there, and the initial distance is reported in place of the true
  // one.
  const std::string model =
      pmml21(kXY, cluster("a", "0 0") + cluster("b", "1 1") + cluster("far", "5 5"));
  const std::vector<Clusters> r = score(model, {row({{"x", "0.2"}, {"y", "0.2"}})},
                                        "<ClusID1/><Qn ID=\"1\"/><Qn ID=\"3\"/>");
  ASSERT_EQ(1u, r.size());
  const Clusters& c = r[0];
  EXPECT_EQ(1, c.id1) << c.text;
  EXPECT_NEAR(0.08, c.sn[1], kNear);
  EXPECT_NEAR(0.8, c.qn[1], kNear);
  // Cluster 2 is the second best here, yet its score by id is absent because the spec does not ask
  // for it.
  EXPECT_EQ(-1, c.sn[2]);
  EXPECT_EQ(10000000.0, c.sn[3]) << "cut off after its first input";
  // The quality has no lower bound at 0: this one is about 1 - 2236.07 = -2235.07.
  EXPECT_NEAR(1 - std::sqrt(10000000.0) / std::sqrt(2.0), c.qn[3], 1e-9);
}

TEST_F(NeuralTest, nineClustersRankedOverEveryCentreWithAMissingInputSkipped) {
  // Centres (k, k) for clusters k + 1 = 1 .. 9: the nearest are among the
  // last ones and the odd last cluster.
  std::string clusters;
  for (int k = 0; k < 9; ++k) clusters += cluster(nullptr, std::to_string(k) + " " + std::to_string(k));
  const std::vector<Clusters> r =
      score(pmml21(kXY, clusters), {row({{"x", "7.1"}, {"y", "7.3"}}), row({{"x", "2.4"}})},
            "<ClusID1/><Qn ID=\"3\"/>");
  ASSERT_EQ(2u, r.size());
  // (0.1^2 + 0.3^2) to (7, 7), (0.9^2 + 0.7^2) to (8, 8).
  EXPECT_EQ(8, r[0].id1) << r[0].text;
  EXPECT_NEAR(0.10, r[0].score1, kNear);
  EXPECT_EQ(9, r[0].id2);
  EXPECT_NEAR(1.30, r[0].score2, kNear);
  // The roots are about 1.1402 and 0.3162, so the confidence is 0.8239 / 1.4142, about 0.583.
  EXPECT_NEAR((std::sqrt(1.3) - std::sqrt(0.1)) / std::sqrt(2.0), r[0].conf, kNear);
  // y missing: only x counts, 0.4^2 to (2, 2) and 0.6^2 to (3, 3).
  EXPECT_EQ(3, r[1].id1) << r[1].text;
  EXPECT_NEAR(0.16, r[1].score1, kNear);
  // The requested score equals the best one because cluster 3 is the best. The model has no
  // missing value weights, so the sum stays at 0.16 and is not scaled up for the missing y.
  EXPECT_NEAR(0.16, r[1].sn[3], kNear);
  EXPECT_EQ(4, r[1].id2);
  EXPECT_NEAR(0.36, r[1].score2, kNear);
}

TEST_F(NeuralTest, euclideanMeasureWeightsAndCompareFunctions) {
  // Euclidean: the distance is the root of the sum. Weight 4 on ny with
  // delta: a mismatch adds 4. Equal on nx: a match adds 1.
  const std::string model =
      pmml21(kXY, cluster("a", "0.2 0") + cluster("b", "0 0.2"),
             "compareFunction=\"absDiff\"><euclidean/",
             "<ClusteringField field=\"nx\" compareFunction=\"equal\"/>"
             "<ClusteringField field=\"ny\" compareFunction=\"delta\" fieldWeight=\"4\"/>");
  // Equal and delta test for exact equality. That works here because the record and the centres
  // spell the value 0.2 the same way.
  const std::vector<Clusters> r = score(model, {row({{"x", "0.2"}, {"y", "0.2"}})});
  ASSERT_EQ(1u, r.size());
  // a: equal(0.2, 0.2) 1 + 4 * delta(0.2, 0) 4 = 5; b: 0 + 0 = 0.
  EXPECT_EQ(2, r[0].id1) << r[0].text;
  EXPECT_NEAR(0.0, r[0].score1, kNear);
  EXPECT_NEAR(std::sqrt(5.0), r[0].score2, kNear);
  // The euclidean scores are distances already, so no further root is taken. M stays sqrt(2) in
  // spite of the weight 4, and the confidence, about 1.58, can therefore exceed 1.
  EXPECT_NEAR(std::sqrt(5.0) / std::sqrt(2.0), r[0].conf, kNear);

  // A field without compareFunction takes the model's default (delta).
  const std::string byDefault =
      pmml21(kXY, cluster("a", "0.2 0") + cluster("b", "0 0.3"),
             "compareFunction=\"delta\"><squaredEuclidean/", "<ClusteringField field=\"nx\"/>");
  // No ClusteringField names ny, and it takes the default delta as well. Cluster a matches on nx
  // and differs on ny, which gives 1, while b differs on both, which gives 2. With absDiff the
  // sums would be 0.04 and 0.05.
  const std::vector<Clusters> d = score(byDefault, {row({{"x", "0.2"}, {"y", "0.2"}})});
  ASSERT_EQ(1u, d.size());
  EXPECT_EQ(1, d[0].id1) << d[0].text;
  EXPECT_NEAR(1.0, d[0].score1, kNear);
  EXPECT_NEAR(2.0, d[0].score2, kNear);

  // A field named by two ClusteringFields takes the first: the weight 4
  // again, not 9 (which would make cluster a's distance the root of 37).
  const std::string twice =
      pmml21(kXY, cluster("a", "0.2 0") + cluster("b", "0 0.2"),
             "compareFunction=\"absDiff\"><euclidean/",
             "<ClusteringField field=\"nx\" compareFunction=\"equal\"/>"
             "<ClusteringField field=\"ny\" compareFunction=\"delta\" fieldWeight=\"4\"/>"
             "<ClusteringField field=\"ny\" compareFunction=\"delta\" fieldWeight=\"9\"/>");
  const std::vector<Clusters> t = score(twice, {row({{"x", "0.2"}, {"y", "0.2"}})});
  ASSERT_EQ(1u, t.size());
  EXPECT_NEAR(std::sqrt(5.0), t[0].score2, kNear) << t[0].text;
}

TEST_F(NeuralTest, missingValueWeightsRaiseTheDistances) {
  // The weights add up to 4. A sum over the present inputs is multiplied by 4 / (4 - the weights
  // of the missing ones), so a record with gaps stays comparable with a complete one.
  const std::string model =
      pmml21(kXYZ, cluster("a", "0 0 0") + cluster("b", "1 1 1"),
             "compareFunction=\"absDiff\"><squaredEuclidean/", "",
             "<MissingValueWeights>" + array("1 1 2") + "</MissingValueWeights>");
  const std::vector<Clusters> r =
      score(model, {row({{"x", "0.2"}, {"y", "0.2"}}), row({{"y", "0.2"}}), row({})});
  ASSERT_EQ(3u, r.size());
  // z missing: factor 4 / (4 - 2) = 2.
  EXPECT_EQ(1, r[0].id1) << r[0].text;
  // The sums 0.08 and 1.28 are doubled to 0.16 and 2.56. The quality below still divides by
  // sqrt(3), so M counts the missing input too.
  EXPECT_NEAR(0.16, r[0].score1, kNear);
  EXPECT_NEAR(2.56, r[0].score2, kNear);
  EXPECT_NEAR(1 - 0.4 / std::sqrt(3.0), r[0].q1, kNear);
  // x and z missing: factor 4 / (4 - 3) = 4.
  EXPECT_NEAR(0.16, r[1].score1, kNear) << r[1].text;
  EXPECT_NEAR(2.56, r[1].score2, kNear);
  // Here the factor would be 4 / (4 - 4), so the record gets an empty result instead of a division
  // by zero.
  EXPECT_EQ("", r[2].text) << "every weight missing";
}

TEST_F(NeuralTest, recordsWithEveryValueMissing) {
  // Without weights and outside compatibility mode every activation is
  // skipped: both sums are 0, and the later cluster is best.
  const std::string plain =
      pmml21(kXY, cluster("a", "0 0") + cluster("b", "1 1") + cluster("c", "2 2"));
  const std::vector<Clusters> r = score(plain, {row({})});
  ASSERT_EQ(1u, r.size());
  // The third cluster has the sum 0 as well but does not take the lead: the tie goes to the later
  // one between clusters 1 and 2.
  EXPECT_EQ(2, r[0].id1) << r[0].text;
  EXPECT_EQ(1, r[0].id2);
  EXPECT_EQ(0.0, r[0].score1);
  EXPECT_EQ(1.0, r[0].q1);
  EXPECT_EQ(0.0, r[0].conf);

  const std::string compatible =
      pmml21(kXY, cluster("a", "0 0") + cluster("b", "1 1"),
             "compareFunction=\"absDiff\"><squaredEuclidean/", "", "", "2.1", "Bralto Mining");
  // The application name turns compatibility mode on. A record without a single value then has an
  // empty result, while one present value is enough to be scored.
  const std::vector<Clusters> own = score(compatible, {row({}), row({{"x", "0.5"}})});
  ASSERT_EQ(2u, own.size());
  EXPECT_EQ("", own[0].text);
  // y missing counts 0.5 in compatibility mode: both at 0.5, the later wins.
  EXPECT_EQ(2, own[1].id1) << own[1].text;
  // With 0.5 standing in for y, the sums are 0.25 + 0.25 for both centres.
  EXPECT_NEAR(0.5, own[1].score1, kNear);

  // A 2.0 model returns no result for an empty record even without an application name, unlike the
  // plain 2.1 model above.
  const std::vector<Clusters> v20 =
      score(pmml20("", cluster("a", "0.5 1 0") + cluster("b", "0.5 0 1")), {row({})});
  ASSERT_EQ(1u, v20.size());
  EXPECT_EQ("", v20[0].text);
}

TEST_F(NeuralTest, singleClusterHasNoSecondAndItsConfidenceUsesTheInitialDistance) {
  // The distance is 0.09 + 0.16 = 0.25 with the root 0.5. No other cluster replaces the initial
  // second distance 10000000, so the confidence is about (3162.28 - 0.5) / 1.4142 = 2235.71.
  const std::vector<Clusters> r =
      score(pmml21(kXY, cluster("a", "0 0")), {row({{"x", "0.3"}, {"y", "0.4"}})});
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(1, r[0].id1) << r[0].text;
  EXPECT_NEAR(0.25, r[0].score1, kNear);
  EXPECT_EQ(-1, r[0].id2);
  EXPECT_NEAR((std::sqrt(10000000.0) - 0.5) / std::sqrt(2.0), r[0].conf, 1e-9);
}

TEST_F(NeuralTest, pmml20NormalizesInputsItselfAndCodesCategoriesByMode) {
  // One input c with the categories red, blue (two neurons): x = 5 gives
  // 0.5, blue gives 0, 1. M = sqrt(1 + 2).
  const std::vector<Clusters> plain = score(
      pmml20("", cluster("a", "0.5 1 0") + cluster("b", "0.5 0 1")),
      {row({{"x", "5"}, {"c", "blue"}}), row({{"x", "15"}, {"c", "red"}})});
  ASSERT_EQ(2u, plain.size());
  EXPECT_EQ(2, plain[0].id1) << plain[0].text;
  EXPECT_NEAR(0.0, plain[0].score1, kNear);
  // Cluster a agrees on x and differs on both neurons of c, (0 - 1) and (1 - 0), so its sum is 1 +
  // 1 = 2.
  EXPECT_NEAR(2.0, plain[0].score2, kNear);
  EXPECT_NEAR(std::sqrt(2.0) / std::sqrt(3.0), plain[0].conf, kNear);
  // x = 15 is above the range: no replacements, so the missing value 0.5.
  EXPECT_EQ(1, plain[1].id1) << plain[1].text;
  // Red gives 1, 0, and the substitute 0.5 for x meets the centre value 0.5, so the record falls
  // exactly on cluster a.
  EXPECT_NEAR(0.0, plain[1].score1, kNear);

  // Compatibility mode: c has two values, so each NormDiscrete makes an
  // input of one neuron that carries the category's index. M = sqrt(3).
  // The clustering field c gives its weight to the first input of c only;
  // the second keeps weight 0 and adds nothing.
  const std::vector<Clusters> own =
      score(pmml20("Bralto Mining", cluster("a", "0.5 0 0") + cluster("b", "0.5 1 1")),
            {row({{"x", "5"}, {"c", "blue"}}), row({{"x", "5"}})});
  ASSERT_EQ(2u, own.size());
  EXPECT_EQ(2, own[0].id1) << own[0].text;
  EXPECT_NEAR(0.0, own[0].score1, kNear);
  // Blue has index 1. Cluster a differs by 1 on both inputs of c, but the second has weight 0, so
  // the sum is 1 and not 2. M still counts all three neurons.
  EXPECT_NEAR(1.0, own[0].score2, kNear);
  EXPECT_NEAR(1.0 / std::sqrt(3.0), own[0].conf, kNear);
  // c missing: 0.5 on both of its neurons; both clusters at 0.25.
  EXPECT_EQ(2, own[1].id1) << own[1].text;
  // The substitute 0.5 is as far from 0 as from 1. The first input of c adds 0.25 to both clusters
  // and the second adds nothing, so the tie goes to cluster 2.
  EXPECT_NEAR(0.25, own[1].score1, kNear);
}

TEST_F(NeuralTest, pmml20InputLayerByMode) {
  QRXNeuCluScoringKernel plain;
  ASSERT_EQ(0, openOn(plain, pmml20("", cluster("a", "0 0 0"))));
  // Both NormDiscrete elements of c join into one input with two neurons. That is why there are
  // two inputs but three activations, and M is the root of the activation count.
  EXPECT_EQ(2, plain.getNetwork().getNumberOfInputs());
  EXPECT_EQ(3, plain.getNetwork().getActivationCount());
  EXPECT_DOUBLE_EQ(std::sqrt(3.0), plain.getNetwork().getMaximumDistance());
  ASSERT_NE(nullptr, plain.getFields());
  EXPECT_EQ(2, plain.getFields()->size());

  QRXNeuCluScoringKernel own;
  ASSERT_EQ(0, openOn(own, pmml20("Bralto Mining", cluster("a", "0 0 0"))));
  // Here the two NormDiscrete elements stay separate inputs of one neuron, so the input count
  // rises to 3 while the activation count stays the same.
  EXPECT_EQ(3, own.getNetwork().getNumberOfInputs());
  EXPECT_EQ(3, own.getNetwork().getActivationCount());
  EXPECT_EQ(1, own.getNetwork().isCompatible());
}

TEST_F(NeuralTest, pmml21NamesUnnamedCentreFieldsAndClusters) {
  QRXNeuCluScoringKernel kernel;
  ASSERT_EQ(0, openOn(kernel, pmml21(identity(nullptr, "x") + identity(nullptr, "y"),
                                     cluster(nullptr, "0 0") + cluster("b", "1 1"))));
  const QRXKohonenNetwork& n = kernel.getNetwork();
  ASSERT_EQ(2u, n.getInputFields().size());
  // Made-up names are numbered by position from 0, for fields as for clusters. The ids in a
  // scoring result start at 1, so nameless_cluster0 is the cluster reported as 1.
  EXPECT_STREQ("rzlpfrpf_0", n.getInputFields()[0]->getName());
  EXPECT_STREQ("rzlpfrpf_1", n.getInputFields()[1]->getName());
  EXPECT_STREQ("nameless_cluster0", n.getCluster(0).getName().c_str());
  EXPECT_STREQ("b", n.getCluster(1).getName().c_str());
}

TEST_F(NeuralTest, pmml11AppliesTheOutlierTreatmentOfItsMiningSchema) {
  const std::vector<Clusters> r =
      score(pmml11(""), {row({{"x", "20"}}), row({{"x", "2"}}), row({})});
  ASSERT_EQ(3u, r.size());
  // 20 is above the range: the high value 9 normalized, 0.9.
  EXPECT_EQ(2, r[0].id1) << r[0].text;
  EXPECT_NEAR(0.01, r[0].score1, kNear);
  // 0.9 is 0.1 away from the centre 0.8 and 0.8 away from the centre 0.1, which gives 0.01 and
  // 0.64.
  EXPECT_NEAR(0.64, r[0].score2, kNear);
  EXPECT_EQ(1, r[1].id1) << r[1].text;
  // The value 2 lies inside the range and becomes 0.2, which is 0.1 away from the first centre.
  EXPECT_NEAR(0.01, r[1].score1, kNear);
  EXPECT_EQ("", r[2].text);

  QRXNeuCluScoringKernel kernel;
  // The same application name is refused with 4488 in the table below when the document also
  // carries an X-QRXCheckSection extension. Without the extension the model opens.
  ASSERT_EQ(0, openOn(kernel, pmml11("Bralto Velmora Scoring")));
  EXPECT_EQ(1, kernel.getFields()->size());
}

TEST_F(NeuralTest, readersRefuseModelsTheyCannotScore) {
  struct Case {
    const char* what;
    std::string pmml;
    // The message number and its first argument are both compared, because several cases share a
    // number. The three version cases, for instance, raise 4476 and differ in the argument.
    int32_t message;
    const char* argument;
  };
  const std::string two = cluster("a", "0 0") + cluster("b", "1 1");
  // Version 2.10 must be refused although it equals 2.1 as a number, so a numeric comparison of
  // versions would break this case. The centre cases have one value too many and one too few for
  // the two inputs.
  const Case cases[] = {
      {"version 2.2", pmml21(kXY, two, "compareFunction=\"absDiff\"><squaredEuclidean/", "", "", "2.2"),
       4476, "2.2"},
      {"version 1.0", pmml21(kXY, two, "compareFunction=\"absDiff\"><squaredEuclidean/", "", "", "1.0"),
       4476, "1.0"},
      {"version 2.10", pmml21(kXY, two, "compareFunction=\"absDiff\"><squaredEuclidean/", "", "", "2.10"),
       4476, "2.10"},
      {"gaussSim", pmml21(kXY, two, "compareFunction=\"absDiff\"><squaredEuclidean/",
                          "<ClusteringField field=\"nx\" compareFunction=\"gaussSim\"/>"),
       4474, "gaussSim"},
      {"no default compare function", pmml21(kXY, two, "><squaredEuclidean/"), 4470,
       "compareFunction"},
      {"no measure", pmml21(kXY, two, "compareFunction=\"absDiff\"><cityBlock/"), 4473, ""},
      {"negative weight", pmml21(kXY, two, "compareFunction=\"absDiff\"><squaredEuclidean/",
                                 "<ClusteringField field=\"nx\" fieldWeight=\"-1\"/>"),
       4471, "the negative fieldWeight of the ClusteringField nx"},
      {"long centre", pmml21(kXY, cluster("a", "0 0 0")), 4475, ""},
      {"short centre", pmml21(kXY, cluster("a", "0")), 4475, ""},
      {"no cluster", pmml21(kXY, ""), 4470, "Cluster"},
      {"short weights", pmml21(kXY, two, "compareFunction=\"absDiff\"><squaredEuclidean/", "",
                               "<MissingValueWeights>" + array("1") + "</MissingValueWeights>"),
       4471, "the Array of MissingValueWeights, which has not one value per input field"},
      {"2.0 cluster without name", pmml20("", cluster(nullptr, "0 0 0")), 4470, "name"},
      {"2.0 field that is no input",
       pmml20("", cluster("a", "0 0 0"),
              "<DerivedField><NormDiscrete field=\"c\" value=\"red\"/></DerivedField>"
              "<DerivedField><NormDiscrete field=\"c\" value=\"blue\"/></DerivedField>"
              "</CenterFields><ClusteringField field=\"q\"/><CenterFields>"),
       4481, ""},
      {"own 1.1 with its extension",
       pmml11("Bralto Velmora Scoring", "<Extension><X-QRXCheckSection/></Extension>"), 4488, ""},
      {"not XML", "<PMML version=\"2.1\"", 4482, ""},
  };
  for (const Case& c : cases) {
    // A new kernel for each case ensures that the null fields checked at the end result from this
    // refused open and not from an earlier one.
    QRXNeuCluScoringKernel kernel;
    EXPECT_EQ(-2, openOn(kernel, c.pmml)) << c.what;
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber()) << c.what;
    EXPECT_STREQ(c.argument, QRXMsg::getLastMessageArg1().c_str()) << c.what;
    // The messages both readers raise name the model kind.
    if (c.message == 4470 || c.message == 4471 || c.message == 4472 || c.message == 4476 || c.message == 4482) {
      EXPECT_STREQ("ClusteringModel", QRXMsg::getLastMessageArg2().c_str()) << c.what;
    }
    EXPECT_EQ(nullptr, kernel.getFields()) << c.what;
  }
}
