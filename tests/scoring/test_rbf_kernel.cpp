// The RBF scoring kernel over small RBFModel documents: predictions of
// root-only and branching trees, the quarter-of-dimensions rule, category
// blocks, cyclic fields, branch sides, constant regions, the region tree's
// failures and the V6 converter. Expected values are the model formulas
// worked out by hand (python as the calculator):
//   prediction = mean + sum over centers of w * exp(-D/n),
//   D = sum of (c - x)^2 / u over numeric dimensions + (c_k - 1)^2 per
//   observed category k, n = number of dimensions present.
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "QRXContinuousStatistics.h"
#include "QRXDPredictionResult.h"
#include "QRXField.h"
#include "QRXKernelFactory.h"
#include "QRXNumericField.h"
#include "QRXRBFConvert.h"
#include "QRXRBFModel.h"
#include "QRXRBFPredictor.h"
#include "QRXRBFRegion.h"
#include "QRXRBFScoringKernel.h"
#include "QRXScoringResult.h"
#include "QRXSingleRecordFeeder.h"
#include "QRXUXMLostream.h"
#include "regression_test_support.h"

namespace {

struct Region {
  std::string name, parent, type;
  double weight;
  std::vector<double> centers, variances, covariances;
};

std::string array(const std::vector<double>& v) {
  std::ostringstream out;
  out.precision(17);
  out << "<Array n=\"" << v.size() << "\" type=\"real\">";
  for (size_t i = 0; i < v.size(); ++i) out << (i ? " " : "") << v[i];
  out << "</Array>";
  return out.str();
}

// One input field: its DataField, its UnivariateStats and its
// PartitionFieldStats in a region.
struct Field {
  std::string name, dataField, stats, partition;
  std::string mining = "";  // attributes of its MiningField
};

// Its statistics' histogram runs from lower to upper.
Field continuous(const std::string& name, const std::string& lower = "-100", const std::string& upper = "100") {
  return {name, "<DataField name=\"" + name + "\" optype=\"continuous\"/>",
          "<Counts totalFreq=\"1\"/><NumericInfo minimum=\"0\" maximum=\"1\" mean=\"0\" standardDeviation=\"0\"/>"
          "<ContStats totalValuesSum=\"0\" totalSquaresSum=\"0\"><Interval closure=\"closedOpen\" "
          "leftMargin=\"" + lower + "\" rightMargin=\"" + upper + "\"/><Array n=\"1\" type=\"int\">1</Array>"
          "<Array n=\"1\" type=\"real\">0</Array><Array n=\"1\" type=\"real\">0</Array></ContStats>",
          "<Counts totalFreq=\"0\"/><NumericInfo minimum=\"0\" maximum=\"0\" mean=\"0\" standardDeviation=\"0\"/>"
          "<Array n=\"1\" type=\"int\">0</Array><Array n=\"1\" type=\"real\">0</Array>"
          "<Array n=\"1\" type=\"real\">0</Array>"};
}

// attributes: of the DataField beside name and optype.
Field discrete(const std::string& name, const std::string& optype, const std::vector<std::string>& values,
               const std::string& attributes = "") {
  std::string list, texts, counts, zeros;
  for (const std::string& v : values) {
    list += "<Value value=\"" + v + "\"/>";
    texts += (texts.empty() ? "" : " ") + v;
    counts += counts.empty() ? "1" : " 1";
    zeros += zeros.empty() ? "0" : " 0";
  }
  const std::string n = std::to_string(values.size());
  return {name, "<DataField name=\"" + name + "\" optype=\"" + optype + "\"" + attributes + ">" + list + "</DataField>",
          "<Counts totalFreq=\"" + n + "\"/><DiscrStats><Array n=\"" + n + "\" type=\"string\">" + texts +
              "</Array><Array n=\"" + n + "\" type=\"int\">" + counts + "</Array></DiscrStats>",
          "<Counts totalFreq=\"0\"/><Array n=\"" + n + "\" type=\"int\">" + zeros + "</Array>"};
}

// An RBFModel over the fields and the target y, the regions in the order
// given.
std::string rbfPMML(const std::vector<Field>& fields, const std::vector<Region>& regions, double mean) {
  std::vector<Field> all = fields;
  all.push_back(continuous("y"));
  std::string dictionary, schema, stats, partition;
  for (const Field& f : all) {
    partition += "<PartitionFieldStats field=\"" + f.name + "\">" + f.partition + "</PartitionFieldStats>";
    dictionary += f.dataField;
    schema += "<MiningField name=\"" + f.name + "\"" + (f.name == "y" ? " usageType=\"predicted\"" : f.mining) + "/>";
    stats += "<UnivariateStats field=\"" + f.name + "\">" + f.stats + "</UnivariateStats>";
  }
  std::string body;
  for (const Region& r : regions) {
    std::ostringstream weight;
    weight.precision(17);
    weight << r.weight;
    body += "<Region name=\"" + r.name + "\" parentName=\"" + r.parent + "\" type=\"" + r.type +
            "\" weight=\"" + weight.str() + "\"><Centers>" + array(r.centers) + "</Centers><Variances>" +
            array(r.variances) + "</Variances><CoVariances>" + array(r.covariances) +
            "</CoVariances><Partition name=\"" + r.name + "\">" + partition + "</Partition></Region>";
  }
  std::ostringstream m;
  m.precision(17);
  m << mean;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\"><Header copyright=\"c\"/>"
         "<DataDictionary>" +
         dictionary +
         "</DataDictionary><RBFModel modelName=\"rbf\" functionName=\"regression\" meanPredictedValue=\"" +
         m.str() + "\"><MiningSchema>" + schema + "</MiningSchema><ModelStats>" + stats + "</ModelStats>" + body +
         "</RBFModel></PMML>";
}


// Root only: weight 2 at (1, 2), variances (4, 1), mean 10.
std::string rootOnlyModel() {
  return rbfPMML({continuous("x"), continuous("z")}, {{"1", "0", "BRANCH", 2.0, {1, 2}, {4, 1}, {0, 0}}}, 10.0);
}

// x with a plain root (center 5, direction 1, variance 4) whose children
// come in the list as 3 (leaf, weight 1 at 8, variance 1) and then 2 (leaf,
// weight 2 at 2, variance 0: the root's 4 stands in).
std::string branchModel() {
  return rbfPMML({continuous("x")},
                 {{"1", "0", "NODE", 0, {5}, {4}, {1}},
                  {"3", "1", "LEAF", 1.0, {8}, {1}, {0}},
                  {"2", "1", "LEAF", 2.0, {2}, {0}, {0}}},
                 0.0);
}

std::string rbfRow(const std::vector<std::pair<std::string, std::string>>& columns) {
  std::string r = "<row>";
  for (const auto& c : columns) r += "<column name=\"" + c.first + "\">" + c.second + "</column>";
  return r + "</row>";
}

struct RbfScored {
  std::string text;
  bool hasValue = false;
  double value = 0;
  bool hasRegion = false;
  int32_t region = 0;
};

class RBFKernelTest : public RegressionTest {
 protected:
  short open(QRXRBFScoringKernel& kernel, const std::string& pmml) {
    QRXDMemData data(reinterpret_cast<const unsigned char*>(pmml.data()), static_cast<uint32_t>(pmml.size()),
                     "test");
    QRXLangContext context;
    const short status = kernel.open(data, &context);
    if (status == 0) {
      feeder.reset(new QRXDXMLFeeder);
      if (feeder->open(kernel.getFields()) != 0) return -9;
      feeder->allValuesAreValid(0);
    }
    return status;
  }
  RbfScored score(QRXRBFScoringKernel& kernel, const std::string& record) {
    RbfScored s;
    feeder->getNextRecord(record.c_str());
    QRXRegScoringResult result(nullptr, nullptr, 0);
    EXPECT_EQ(0, kernel.score(&result));
    s.text.assign(result.getResult(), result.getLength());
    std::string copy = s.text;
    QRXRegScoringResult reader(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
    s.hasValue = reader.getPredVal(s.value) == 0;
    s.hasRegion = reader.getRegionID(s.region) == 0;
    return s;
  }
  // Opens pmml in a fresh kernel and scores one record.
  RbfScored scoreOnce(const std::string& pmml, const std::string& record) {
    QRXRBFScoringKernel kernel;
    EXPECT_EQ(0, open(kernel, pmml)) << QRXMsg::getLastMessage().c_str();
    return score(kernel, record);
  }
  std::unique_ptr<QRXDXMLFeeder> feeder;
};

void expectValue(const RbfScored& s, double expected, int32_t region, const std::string& what) {
  ASSERT_TRUE(s.hasValue) << what << ": " << s.text;
  EXPECT_NEAR(expected, s.value, 1e-14 * std::fabs(expected) + 1e-300) << what;
  ASSERT_TRUE(s.hasRegion) << what << ": " << s.text;
  EXPECT_EQ(region, s.region) << what;
}

}  // namespace

TEST_F(RBFKernelTest, rootOnlyBranchPredictsMeanPlusWeightedBasis) {
  QRXRBFScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, rootOnlyModel())) << QRXMsg::getLastMessage().c_str();
  // D = (1-3)^2/4 + (2-1)^2/1 = 2, n = 2: 10 + 2 exp(-1).
  expectValue(score(kernel, rbfRow({{"x", "3"}, {"z", "1"}})), 10.735758882342886, 1, "both values");
  // z missing: D = (1-5)^2/4 = 4, n = 1: 10 + 2 exp(-4).
  expectValue(score(kernel, rbfRow({{"x", "5"}})), 10.036631277777468, 1, "one value");
  const RbfScored none = score(kernel, rbfRow({{"other", "1"}}));
  EXPECT_EQ("", none.text) << "no value of the model's fields";
}

TEST_F(RBFKernelTest, aQuarterOfTheDimensionsIsEnoughAndCategoriesCountTheirBlock) {
  // Eight dimensions: a, b, c, d and the four categories of k. The root
  // centers at 0 in a..d and at (0.5, 0.25, 0, 1) in k's block, variances 1.
  const std::string pmml = rbfPMML(
      {continuous("a"), continuous("b"), continuous("c"), continuous("d"),
       discrete("k", "categorical", {"p", "q", "r", "s"})},
      {{"1", "0", "BRANCH", 1.0, {0, 0, 0, 0, 0.5, 0.25, 0, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}}},
      0.0);
  QRXRBFScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, pmml)) << QRXMsg::getLastMessage().c_str();
  EXPECT_EQ("", score(kernel, rbfRow({{"a", "1"}})).text) << "1 of 8 dimensions, RegionID asked for too";
  const struct {
    const char* what;
    std::string record;
    double expected;
  } cases[] = {
      // 2 of 8, exactly a quarter: D = 1 + 4, n = 2.
      {"a quarter", rbfRow({{"a", "1"}, {"b", "2"}}), 0.0820849986238988},
      // The category alone brings its 4 dimensions: D = (0.25-1)^2, n = 4.
      {"category q alone", rbfRow({{"k", "q"}}), 0.8688150562628432},
      // A text outside the categories leaves the whole block missing.
      {"unknown category", rbfRow({{"a", "1"}, {"b", "2"}, {"k", "zzz"}}), 0.0820849986238988},
      // D = 1 + (1-1)^2, n = 1 + 4.
      {"category s", rbfRow({{"a", "1"}, {"k", "s"}}), 0.8187307530779818},
  };
  for (const auto& c : cases) expectValue(score(kernel, c.record), c.expected, 1, c.what);
}

TEST_F(RBFKernelTest, unknownCategoryCountsAsMissingAndIsReported) {
  // Seven dimensions: a, k's four categories and g's two; the root centers
  // at 0, (0.5, 0.25, 0, 1) and (1, 0), variances 1. Two dimensions are
  // needed for a prediction (7 / 4 = 1.75).
  const std::string pmml = rbfPMML(
      {continuous("a"), discrete("k", "categorical", {"p", "q", "r", "s"}),
       discrete("g", "categorical", {"u", "v"})},
      {{"1", "0", "BRANCH", 1.0, {0, 0.5, 0.25, 0, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0}}}, 0.0);
  QRXRBFScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, pmml)) << QRXMsg::getLastMessage().c_str();
  const struct {
    const char* what;
    std::string record;
    bool predicted;
    double expected;
    const char* field;  // of warning 3261, none when nothing is reported
    const char* value;
  } cases[] = {
      // g's block is missing: D = 1 + (0.25-1)^2, n = 1 + 4.
      {"unknown g scored", rbfRow({{"a", "1"}, {"k", "q"}, {"g", "w"}}), true, 0.7316156289466418, "g", "w"},
      {"unknown g leaves too little", rbfRow({{"a", "1"}, {"g", "w"}}), false, 0, "g", "w"},
      {"both unknown: the first is named", rbfRow({{"g", "w"}, {"k", "zzz"}}), false, 0, "k", "zzz"},
      {"too little without an unknown value", rbfRow({{"a", "1"}}), false, 0, nullptr, nullptr},
      {"a blank value is missing", rbfRow({{"a", "1"}, {"g", "  "}}), false, 0, nullptr, nullptr},
      // D = 1 + (1-1)^2, n = 1 + 2.
      {"known g", rbfRow({{"a", "1"}, {"g", "u"}}), true, 0.7165313105737893, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    QRXMsg::resetMessage();
    const RbfScored s = score(kernel, c.record);
    if (c.predicted) {
      expectValue(s, c.expected, 1, c.what);
    } else {
      EXPECT_EQ("", s.text) << c.what;
    }
    if (c.field == nullptr) {
      EXPECT_EQ(0, QRXMsg::getLastMessageNumber()) << c.what << ": " << QRXMsg::getLastMessage().c_str();
      continue;
    }
    EXPECT_EQ(3261, QRXMsg::getLastMessageNumber()) << c.what;
    EXPECT_EQ(QRX_SEV_WARNING, QRXMsg::worstExceptionCode()) << c.what;
    EXPECT_STREQ(c.field, QRXMsg::getLastMessageArg1().c_str()) << c.what;
    EXPECT_STREQ(c.value, QRXMsg::getLastMessageArg2().c_str()) << c.what;
  }
}

TEST_F(RBFKernelTest, cyclicFieldTakesTheShorterWayRound) {
  // h: values 0 and 24 mark a cycle of 24 (a discrete numeric field); the
  // center lies at 23 with variance 1.
  const std::string pmml = rbfPMML(
      {discrete("h", "continuous", {"0", "24"}, " isCyclic=\"1\"")},
      {{"1", "0", "BRANCH", 1.0, {23}, {1}, {0}}}, 0.0);
  QRXRBFScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, pmml)) << QRXMsg::getLastMessage().c_str();
  ASSERT_EQ(1, kernel.getModel()->getNbDiscreteNumeric());
  EXPECT_EQ(24, kernel.getModel()->getCycleLength(0));
  const struct {
    const char* value;
    double expected;
  } cases[] = {
      {"1", 0.01831563888873418},    // d = 22 - 24 = -2: exp(-4), not exp(-484)
      {"25", 0.01831563888873418},   // read as 1 within the cycle
      {"7", 1.603810890548638e-28},  // d = 16 - 24 = -8: exp(-64)
      {"13", 3.720075976020836e-44}, // d = 10 stays: exp(-100)
  };
  for (const auto& c : cases) expectValue(score(kernel, rbfRow({{"h", c.value}})), c.expected, 1, c.value);
}

TEST_F(RBFKernelTest, branchSideAndListOrderPlaceTheRecord) {
  QRXRBFScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, branchModel())) << QRXMsg::getLastMessage().c_str();
  QRXRegionTreeNode* root = kernel.getEngine()->getPredictor()->getRoot();
  ASSERT_NE(nullptr, root->getChild(0));
  EXPECT_EQ(3, root->getChild(0)->getRegion()->getID()) << "the first listed child takes position 0";
  EXPECT_EQ(2, root->getChild(1)->getRegion()->getID());
  // Both leaves are centers: exp(-(8-x)^2) + 2 exp(-(2-x)^2/4).
  const struct {
    const char* x;
    double expected;
    int32_t region;
  } cases[] = {
      {"6", 0.054946916666202536, 3},  // (6-5)*1 > 0: position 0
      {"5", 0.21092185892781534, 2},   // a sum of exactly 0: position 1
      {"4", 0.7357589948780594, 2},
  };
  for (const auto& c : cases) expectValue(score(kernel, rbfRow({{"x", c.x}})), c.expected, c.region, c.x);
}

TEST_F(RBFKernelTest, constantRegionsPredictTheirValue) {
  // A plain root at 0 (direction 1): region 2 constant 7.5 on the positive
  // side, region 3 a center (weight 1 at -3, variance 1) on the other; mean 1.
  const std::string split = rbfPMML({continuous("x")},
                                    {{"1", "0", "NODE", 0, {0}, {1}, {1}},
                                     {"2", "1", "CONSTANT", 7.5, {1}, {1}, {0}},
                                     {"3", "1", "LEAF", 1.0, {-3}, {1}, {0}}},
                                    1.0);
  QRXRBFScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, split)) << QRXMsg::getLastMessage().c_str();
  expectValue(score(kernel, rbfRow({{"x", "2"}})), 7.5, 2, "constant region");
  expectValue(score(kernel, rbfRow({{"x", "-1"}})), 1.0183156388887342, 3, "center region: 1 + exp(-4)");
  // A constant root alone is neither a center nor constant: the mean.
  const std::string alone = rbfPMML({continuous("x")},
                                    {{"1", "0", "CONSTANT", 4.0, {0}, {1}, {0}}}, 2.5);
  expectValue(scoreOnce(alone, rbfRow({{"x", "1"}})), 2.5, 1, "constant root");
  EXPECT_EQ("", scoreOnce(alone, rbfRow({})).text);
}

TEST_F(RBFKernelTest, outlierTreatmentUsesTheLimitsOfTheStatistics) {
  // The root-only model (weight 2 at (1, 2), variances (4, 1), mean 10)
  // with x's statistics from 0 to 2; the record x = 3, z = 2.
  const struct {
    const char* what;
    const char* outliers;
    double expected;
    int present;  // x as the model reads it
    double x;
  } cases[] = {
      {"as is", "", 11.213061319425266, 1, 3},                                   // D = 4/4 + 0, n = 2
      {"as missing", " outliers=\"asMissingValues\"", 12.0, 0, 0},              // x missing: D = 0, n = 1
      {"as extreme", " outliers=\"asExtremeValues\"", 11.76499380516919, 1, 2},  // x = 2: D = 1/4, n = 2
  };
  for (const auto& c : cases) {
    Field x = continuous("x", "0", "2");
    x.mining = c.outliers;
    const std::string pmml =
        rbfPMML({x, continuous("z")}, {{"1", "0", "BRANCH", 2.0, {1, 2}, {4, 1}, {0, 0}}}, 10.0);
    QRXRBFScoringKernel kernel;
    ASSERT_EQ(0, open(kernel, pmml)) << QRXMsg::getLastMessage().c_str();
    expectValue(score(kernel, rbfRow({{"x", "3"}, {"z", "2"}})), c.expected, 1, c.what);
    double v = 0;
    EXPECT_EQ(c.present, kernel.getModel()->getNumericValue((*kernel.getModel()->getContinuousFields())[0], v))
        << c.what;
    EXPECT_EQ(c.x, v) << c.what;
  }
}

TEST_F(RBFKernelTest, zeroDefaultUnitIsTracedAndAddsNothing) {
  traceTo("MOST");
  const std::string pmml =
      rbfPMML({continuous("x"), continuous("z")}, {{"1", "0", "BRANCH", 1.0, {0, 0}, {0, 1}, {0, 0}}}, 0.0);
  QRXRBFScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, pmml)) << QRXMsg::getLastMessage().c_str();
  testing::internal::CaptureStdout();
  // x adds nothing but counts: D = (0-1)^2, n = 2.
  const RbfScored s = score(kernel, rbfRow({{"x", "3"}, {"z", "1"}}));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  expectValue(s, 0.6065306597126334, 1, "zero unit");
  EXPECT_NE(std::string::npos, traceText().find("Zero default distance unit at index 0."));
}

TEST_F(RBFKernelTest, modelWithoutDimensionsPredictsNothing) {
  const std::string pmml = rbfPMML({}, {{"1", "0", "BRANCH", 1.0, {}, {}, {}}}, 3.0);
  QRXRBFScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, pmml)) << QRXMsg::getLastMessage().c_str();
  EXPECT_EQ(0, kernel.getModel()->getNbDimensions());
  EXPECT_EQ("", score(kernel, rbfRow({{"x", "1"}})).text);
}

TEST_F(RBFKernelTest, inputFieldsAreCategoricalThenDiscreteNumericThenContinuous) {
  const std::string pmml = rbfPMML(
      {continuous("x"), discrete("k", "categorical", {"p", "q"}), discrete("h", "continuous", {"1", "2"}),
       continuous("w")},
      {{"1", "0", "BRANCH", 1.0, {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}}}, 0.0);
  QRXRBFScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, pmml)) << QRXMsg::getLastMessage().c_str();
  std::vector<std::string> names;
  for (int32_t i = 0; i < kernel.getFields()->size(); ++i) names.push_back((*kernel.getFields())[i]->getName());
  EXPECT_EQ((std::vector<std::string>{"k", "h", "x", "w"}), names);
  // The result lays its vectors out as x, w, k (p, q), h; the model as x,
  // w, h, k.
  const QRXRBFRegion* root = kernel.getEngine()->getPredictor()->getRootRegion();
  std::vector<double> center;
  for (int32_t d = 0; d < 5; ++d) center.push_back(root->getCenter()[d]);
  EXPECT_EQ((std::vector<double>{1, 2, 5, 3, 4}), center);
  EXPECT_EQ(3, kernel.getModel()->getFirstDimension(0));
}

TEST_F(RBFKernelTest, reopeningReplacesModelAndFields) {
  QRXRBFScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, rootOnlyModel()));
  EXPECT_EQ(2, kernel.getFields()->size());
  ASSERT_EQ(0, open(kernel, branchModel()));
  ASSERT_EQ(1, kernel.getFields()->size());
  EXPECT_STREQ("x", (*kernel.getFields())[0]->getName());
  expectValue(score(kernel, rbfRow({{"x", "6"}})), 0.054946916666202536, 3, "second model");
  EXPECT_EQ(0, kernel.close());
  EXPECT_EQ(nullptr, kernel.getFields());
  QRXRegScoringResult result(nullptr, nullptr, 0);
  EXPECT_EQ(0, kernel.score(&result)) << "a closed kernel scores nothing";
  EXPECT_EQ(0u, result.getLength());
}

TEST_F(RBFKernelTest, brokenModelsFailToOpen) {
  const std::vector<Field> x = {continuous("x")};
  const Region root{"1", "0", "BRANCH", 1.0, {0}, {1}, {1}};
  const Region two{"2", "1", "LEAF", 1.0, {0}, {1}, {0}};
  const Region three{"3", "1", "LEAF", 1.0, {0}, {1}, {0}};
  const struct {
    const char* what;
    std::string pmml;
    int32_t message;
  } cases[] = {
      // The reader's message on the missing element is the cause that stays.
      {"no RBFModel", "<?xml version=\"1.0\"?><PMML version=\"2.1\"><Header copyright=\"c\"/></PMML>", 2530},
      {"no root", rbfPMML(x, {two, three}, 0), 3233},
      {"one child", rbfPMML(x, {root, two}, 0), 3233},
      {"orphan", rbfPMML(x, {root, two, three, {"4", "9", "LEAF", 1.0, {0}, {1}, {0}}}, 0), 3233},
      {"three children", rbfPMML(x, {root, two, three, {"4", "1", "LEAF", 1.0, {0}, {1}, {0}}}, 0),
       3233},
  };
  for (const auto& c : cases) {
    QRXRBFScoringKernel kernel;
    EXPECT_EQ(-2, open(kernel, c.pmml)) << c.what;
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber()) << c.what;
    QRXRegScoringResult result(nullptr, nullptr, 0);
    EXPECT_EQ(0, kernel.score(&result)) << c.what;
    EXPECT_EQ(0u, result.getLength()) << c.what;
  }
}

TEST_F(RBFKernelTest, kernelIsMadeForTheRBFKind) {
  std::unique_ptr<QRXScoringKernel> k(QRXKernelFactory::create(QRX_KK_RBF));
  EXPECT_NE(nullptr, dynamic_cast<QRXRBFScoringKernel*>(k.get()));
}

TEST_F(RBFKernelTest, treeTraversalsVisitPositionZeroFirst) {
  //        1
  //      2   3
  //     4 5
  QRXRegionTreeNode root(1, nullptr);
  QRXRegionTreeNode* n2 = new QRXRegionTreeNode(2, nullptr);
  root.addChild(0, n2);
  root.addChild(1, new QRXRegionTreeNode(3, nullptr));
  n2->addChild(0, new QRXRegionTreeNode(4, nullptr));
  n2->addChild(1, new QRXRegionTreeNode(5, nullptr));
  auto walk = [&](int32_t order) {
    std::vector<int32_t> seen;
    for (QRXRegionTreeNode* n = root.first(order); n != nullptr; n = n->next(order)) seen.push_back(n->getNumber());
    return seen;
  };
  EXPECT_EQ((std::vector<int32_t>{1, 2, 4, 5, 3}), walk(QRXRegionTreeNode::kPreorder));
  EXPECT_EQ((std::vector<int32_t>{4, 2, 5, 1, 3}), walk(QRXRegionTreeNode::kInorder));
  EXPECT_EQ((std::vector<int32_t>{4, 5, 2, 3, 1}), walk(QRXRegionTreeNode::kPostorder));
  EXPECT_EQ(5, root.find(5)->getNumber());
  EXPECT_EQ(nullptr, n2->find(3)) << "only the subtree";
  EXPECT_EQ(&root, root.find(5)->topmost());
  delete n2;
  EXPECT_EQ(nullptr, root.getChild(0)) << "a deleted node leaves its slot";
  EXPECT_EQ((std::vector<int32_t>{1, 3}), walk(QRXRegionTreeNode::kPreorder));
}

// --- the V6 converter ----------------------------------------------------------------------

namespace {

// A V6 prediction result over continuous x with a root-only tree (weight 2
// at 1, variance 4, mean 10), as the result writes it.
std::string v6Text() {
  short rc = 0;
  QRXDPredictionResult r(rc, "rbf", "rbf.res", QRX_UM_SCORING);
  r.setResultType(QRX_RT_RBF_PREDICTION);
  std::vector<std::unique_ptr<QRXNumericField>> fields;
  QRXArray<QRXNumericField*> continuous(nullptr, 2);
  for (const char* name : {"x", "y"}) {
    QRXNumericField* f = new QRXNumericField(name, 8, QRX_FT_CONTINUOUS);
    QRXContinuousStatistics s(4, 0.0, 0.0, 100.0, QRX_WU_ABSOLUTE);
    for (double v : {0.0, 30.0, 60.0, 100.0}) s.update(v, 1, 1);
    s.complete();
    f->setContStatistics(s);
    continuous.addAsLast(f);
    fields.emplace_back(f);
  }
  QRXArray<QRXFieldResIndicator> indicators(QRX_FRI_ACTIVE, 2);
  indicators.addAsLast(QRX_FRI_ACTIVE);
  indicators.addAsLast(QRX_FRI_PREDICTED);
  QRXArray<QRXField*> none(nullptr, 2);
  EXPECT_EQ(0, r.initialize(&continuous, &none, &indicators, nullptr));
  r.setPredictedFieldName("y");
  r.setMeanPredictedValue(10);
  QRXDRegion* root = new QRXDRegion(rc, "1", &r, QRX_RGT_BRANCH1);
  root->setParentName("0");
  root->setWeight(2);
  root->getCenterCoordinates()->addAsLast(1);
  root->getVariances()->addAsLast(4);
  root->getCoVariances()->addAsLast(0);
  r.completeStatistics();
  std::ostringstream out;
  EXPECT_EQ(0, r.saveResultsV6(out));
  return out.str();
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST_F(RBFKernelTest, converterWritesAModelTheKernelScores) {
  const std::string v6 = te.file("rbf.res");
  const std::string pmml = te.file("rbf.pmml");
  {
    std::ofstream out(v6);
    out << v6Text();
  }
  ASSERT_EQ(0, qrxRBFConvertV6(v6.c_str(), pmml.c_str())) << QRXMsg::getLastMessage().c_str();
  // (1-3)^2/4 = 1, n = 1: 10 + 2 exp(-1).
  expectValue(scoreOnce(readAll(pmml), rbfRow({{"x", "3"}})), 10.735758882342886, 1, "converted");
}

TEST_F(RBFKernelTest, converterThatFailsWritesNoFile) {
  const std::string pmml = te.file("out.pmml");
  const std::string other = te.file("other.res");
  {
    std::ofstream out(other);
    out << "QRX-RESULT-TYPE 10\nsomething else\n";
  }
  const std::string v6 = te.file("rbf.res");
  {
    std::ofstream out(v6);
    out << v6Text();
  }
  const struct {
    const char* what;
    std::string v6, pmml;
  } cases[] = {
      {"no such file", te.file("missing.res"), pmml},
      {"another kind", other, pmml},
      {"unwritable target", v6, te.file("no/such/dir/out.pmml")},
  };
  for (const auto& c : cases) {
    EXPECT_GT(0, qrxRBFConvertV6(c.v6.c_str(), c.pmml.c_str())) << c.what;
    EXPECT_NE(0, QRXMsg::getLastMessageNumber()) << c.what;
    EXPECT_NE(0, ::access(c.pmml.c_str(), F_OK)) << c.what << ": no PMML file";
  }
}

// A model the result reader refuses keeps the reader's message as the
// refusal's cause: partitions without their field statistics give 2072,
// a DataField without a name 2170 showing the element's start tag.
TEST_F(RBFKernelTest, refusalsKeepTheReadersCause) {
  const std::string good = rootOnlyModel();
  const struct {
    const char* what;
    std::string pmml;
    int32_t message;
    const char* arg;
  } cases[] = {
      {"partition without statistics",
       std::regex_replace(good, std::regex("(<Partition name=\"1\">)[\\s\\S]*?(</Partition>)"), "$1$2"), 2072,
       nullptr},
      {"DataField without name",
       std::regex_replace(good, std::regex("<DataField name=\"z\""), "<DataField attribute=\"z\""), 2170,
       "<DataField attribute=\"z\" optype=\"continuous\">"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(good, c.pmml) << c.what;
    QRXRBFScoringKernel kernel;
    EXPECT_EQ(-2, open(kernel, c.pmml)) << c.what;
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber()) << c.what << ": " << QRXMsg::getLastMessage().c_str();
    if (c.arg != nullptr) {
      EXPECT_STREQ(c.arg, QRXMsg::getLastMessageArg1().c_str()) << c.what;
    }
  }
}
