// The attribute families of the generated classes: the status rule of the
// getters, presence, constrained and enumerated setters with their texts,
// escaped texts, and the compliance updates of required attributes.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "qrxgPMML.h"

using namespace qrxgPMML;

namespace {

// Exercises the attribute accessors of generated PMML elements, comparing return codes, stored
// values, texts and compliance flags. Setters return 0 when they take a value and -2 when they
// refuse it. Getters report through a status variable that the caller passes in and that carries
// over from call to call, so tests set it back to 0 where a fresh answer matters. Reset and open
// calls change presence apart from the stored value, and changes to required attributes also touch
// the stored compliance verdicts of the enclosing elements. The fixture sets the UTF-8 converter
// before each test.
class ObjectModelAttributeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

// The getter lowers the caller's status to -2 for an absent attribute but never raises a worse
// one: 3 becomes -2, while -5 stays -5. One variable can therefore run through several calls and
// keep the worst result.
TEST_F(ObjectModelAttributeTest, getterStatusRuleAndPresence) {
  QRXGCounts parent;
  QRXGCounts counts(nullptr, &parent);
  for (short before : {0, -1, 3, -2, -5}) {
    short rc = before;
    EXPECT_EQ(counts.getTotalFreq(rc), 0u);
    EXPECT_EQ(rc, before > -2 ? -2 : before) << before;
  }
  EXPECT_EQ(counts.containsTotalFreq(), 0);

  EXPECT_EQ(counts.setMissingFreq(7), 0);
  short rc = 0;
  EXPECT_EQ(counts.getMissingFreq(rc), 7u);
  EXPECT_EQ(rc, 0);
  // Reset clears only the presence mark. The stored 7 stays in the member, so the next getter
  // still returns 7 and only the status tells that the attribute is absent.
  counts.resetMissingFreq();
  EXPECT_EQ(counts.containsMissingFreq(), 0);
  EXPECT_EQ(counts.getMissingFreq(rc), 7u);
  EXPECT_EQ(rc, -2);
  // Opening marks the attribute as present without assigning anything, which makes the old 7 valid
  // again. The reference is to the stored member itself, so the 9 written through it below is what
  // the getter returns.
  uint32_t& member = counts.openMissingFreq();
  EXPECT_EQ(member, 7u);
  EXPECT_EQ(counts.containsMissingFreq(), 1);
  member = 9;
  rc = 0;
  EXPECT_EQ(counts.getMissingFreq(rc), 9u);
  EXPECT_EQ(rc, 0);
}

// A verdict is stored in the element's flags and has to follow each change. The test checks it on
// a single element first, then across a parent and child.
TEST_F(ObjectModelAttributeTest, requiredAttributeVerdicts) {
  QRXGCounts counts;
  counts.resetTotalFreq();
  EXPECT_EQ(counts.compliesToDTD(), 0);
  QRXXMLFlagMgr::QRXXMLParseError code;
  uint32_t first = 0, unknown = 0;
  // The analysis fills all three outputs: the kind of error, a number for the place found, and a
  // count that stays 0 here. With no error the place is 0 as well, as the second call shows.
  counts.analyseDTDCompliance(code, first, unknown);
  EXPECT_EQ(code, QRXXMLFlagMgr::requiredAttributeMissing);
  EXPECT_EQ(first, 39u);
  EXPECT_EQ(unknown, 0u);
  // Setting the value must also undo the recorded failure, otherwise the next check would still
  // answer 0.
  EXPECT_EQ(counts.setTotalFreq(5), 0);
  EXPECT_EQ(counts.compliesToDTD(), 1);
  counts.analyseDTDCompliance(code, first, unknown);
  EXPECT_EQ(code, QRXXMLFlagMgr::complies);
  EXPECT_EQ(first, 0u);

  // A reset required attribute drops the verdicts of the ancestors.
  QRXGPartitionFieldStats stats;
  stats.setField(QRXString("f"));
  stats.openIntArray();
  QRXGCounts& inner = stats.openCounts();
  inner.setTotalFreq(1);
  // This check has to run before the reset. It stores the positive verdict on stats that the reset
  // must then drop.
  EXPECT_EQ(stats.compliesToDTD(), 1);
  inner.resetTotalFreq();
  // The inner element still counts as checked after its reset, but stats does not and has to look
  // again, which turns its answer from 1 to 0.
  EXPECT_EQ(inner.getFlags().complianceChecked(), 1);
  EXPECT_EQ(stats.getFlags().complianceChecked(), 0);
  EXPECT_EQ(stats.compliesToDTD(), 0);
  // The analysis starts at stats and reaches down to the nested counts: the place is the same 39
  // that the standalone element gave above.
  stats.analyseDTDCompliance(code, first, unknown);
  EXPECT_EQ(code, QRXXMLFlagMgr::requiredAttributeMissing);
  EXPECT_EQ(first, 39u);
  // An optional reference clears only its presence; a required one records.
  QRXGUnivariateStats uni;
  uni.setField(QRXString("f"));
  uni.resetField();
  EXPECT_EQ(uni.containsField(), 0);
  // Losing an optional attribute settles nothing about compliance, so no verdict is recorded here.
  EXPECT_EQ(uni.getFlags().complianceChecked(), 0);
  // Now two required attributes are missing, this one on stats and the total on the inner counts.
  // The result is 44 and not 39, so the element's own attribute is reported ahead of the child's.
  stats.resetField();
  stats.analyseDTDCompliance(code, first, unknown);
  EXPECT_EQ(code, QRXXMLFlagMgr::requiredAttributeMissing);
  EXPECT_EQ(first, 44u);
}

// One table row for one constrained attribute. The setter is wrapped to take a double, so that
// integer and floating attributes can share a table and a loop.
struct Constraint {
  const char* what;
  std::function<short(double)> set;
  // Fills, in this order, the element name, the attribute name and the text of the constraint,
  // which are compared with the three strings below.
  std::function<void(QRXString&, QRXString&, QRXString&)> infos;
  const char* element;
  const char* attribute;
  const char* text;
  // Values at or near the bounds. Where the text says >=, 0 itself belongs here, and so does -0.0,
  // which compares equal to 0; where it says >, 0 belongs to the refused ones.
  double accepted[2];
  double refused[2];
};

// NaN compares false with every bound. A setter that only asked whether v < 0 or v > 1 would let
// it through; one that requires v >= 0 and v <= 1 refuses it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The objects are declared before the table because the rows hold references to them and call them
// later from the loop. Several rows share an object, such as cm, but each works on a different
// attribute.
TEST_F(ObjectModelAttributeTest, constrainedAttributesTheirBoundsAndTexts) {
  QRXGMiningField mf;
  QRXGAccuracyData acc;
  QRXGQuality qual;
  QRXGLiftData lift;
  QRXGItemset itemset;
  QRXGAssociationRule rule;
  QRXGAssociationModel model;
  QRXGClusteringField cf;
  QRXGClusteringModel cm;
  QRXGQuantile quantile;
  QRXGContStats cont;
  QRXGRegressionTable table;
  QRXGItem item;
  QRXGComparisonMeasure measure;
  QRXGMinkowski mink;
  QRXGBinarySimilarity bin;
  QRXGDataDictionary dict;
  QRXGArray array;
  QRXGDataField field;
  QRXGRegion region;
  QRXGRBFModel rbf;
// The cast target is taken from the type that the open method refers to. That call stands inside
// decltype and is never run, so it does not mark the attribute as present. The row label is built
// from the macro arguments, for example "mf.Importance".
#define ROW(obj, Stem, el, at, txt, a1, a2, r1, r2)                                           \
  Constraint {                                                                                 \
    #obj "." #Stem, [&](double v) { return obj.set##Stem(static_cast<std::remove_reference_t<decltype(obj.open##Stem())>>(v)); }, \
        [&](QRXString& e, QRXString& a, QRXString& t) { obj.createErrorInfosFor##Stem(e, a, t); }, \
        el, at, txt, {a1, a2}, {r1, r2}                                                        \
  }
  // clang-format off
  const Constraint rows[] = {
      ROW(mf, Importance, "MiningField", "importance", "importance>= 0.  AND  importance <= 1.", 1.0, 0.0, 1.0000001, kNaN),
      ROW(acc, AccuracyQuality, "AccuracyData", "accuracyQuality", "accuracyQuality>= 0.  AND  accuracyQuality <= 1.", 0, 1, -0.1, 1.1),
      ROW(acc, RSquared, "AccuracyData", "rSquared", "rSquared>= 0.  AND  rSquared <= 1.", 0, 1, -0.1, 1.1),
      ROW(qual, ModelQuality, "Quality", "modelQuality", "modelQuality>= 0.  AND  modelQuality <= 1.", 0, 1, -0.1, 1.1),
      ROW(qual, ReliabilityQuality, "Quality", "reliabilityQuality", "reliabilityQuality>= 0.  AND  reliabilityQuality <= 1.", 0, 1, -0.1, 1.1),
      ROW(itemset, Support, "Itemset", "support", "support>= 0.  AND  support <= 1.", 1, 0, 1.5, kNaN),
      ROW(rule, Support, "AssociationRule", "support", "support>= 0.  AND  support <= 1.", 1, 0.5, 1.5, -1),
      ROW(rule, Confidence, "AssociationRule", "confidence", "confidence>= 0.  AND  confidence <= 1.", 1, 0.5, 1.5, -1),
      ROW(model, MinimumSupport, "AssociationModel", "minimumSupport", "minimumSupport>= 0.  AND  minimumSupport <= 1.", 0, 1, 1.5, kNaN),
      ROW(model, MinimumConfidence, "AssociationModel", "minimumConfidence", "minimumConfidence>= 0.  AND  minimumConfidence <= 1.", 0, 1, 1.5, kNaN),
      ROW(cf, Quality, "ClusteringField", "quality", "quality>= 0.  AND  quality <= 1.", 0, 1, 1.5, -0.5),
      ROW(cm, Quality, "ClusteringModel", "quality", "quality>= 0.  AND  quality <= 1.", 0, 1, 1.5, -0.5),
      ROW(cm, SimThreshold, "ClusteringModel", "simThreshold", "simThreshold>= 0.  AND  simThreshold <= 1.", 0, 1, 1.5, -0.5),
      ROW(quantile, QuantileLimit, "Quantile", "quantileLimit", "quantileLimit>= 0.  AND  quantileLimit <= 100.", 100.0, 0.0, 100.5, -0.1),
      ROW(cm, PercentData, "ClusteringModel", "percentData", "percentData>= 0.  AND  percentData <= 100.", 100.0, -0.0, 100.5, kNaN),
      ROW(cont, TotalSquaresSum, "ContStats", "totalSquaresSum", "totalSquaresSum>= 0.", 0.0, -0.0, -1e-300, kNaN),
      ROW(table, StandardDeviation, "RegressionTable", "standardDeviation", "standardDeviation>= 0.", 0, 5, -1, kNaN),
      ROW(item, Weight, "Item", "weight", "weight>= 0.", 0, 2, -0.1, kNaN),
      ROW(measure, Minimum, "ComparisonMeasure", "minimum", "minimum>= 0.", 0, 1, -1, kNaN),
      ROW(measure, Maximum, "ComparisonMeasure", "maximum", "maximum>= 0.", 0, 1, -1, kNaN),
      ROW(mink, P_parameter, "minkowski", "p-parameter", "p-parameter> 0", 0.5, 2, 0, -1),
      ROW(bin, C00_parameter, "binarySimilarity", "c00-parameter", "c00-parameter> 0.", 1, 0.1, 0, kNaN),
      ROW(bin, C01_parameter, "binarySimilarity", "c01-parameter", "c01-parameter> 0.", 1, 0.1, 0, kNaN),
      ROW(bin, C10_parameter, "binarySimilarity", "c10-parameter", "c10-parameter> 0.", 1, 0.1, 0, kNaN),
      ROW(bin, C11_parameter, "binarySimilarity", "c11-parameter", "c11-parameter> 0.", 1, 0.1, 0, kNaN),
      ROW(bin, D00_parameter, "binarySimilarity", "d00-parameter", "d00-parameter> 0.", 1, 0.1, 0, kNaN),
      ROW(bin, D01_parameter, "binarySimilarity", "d01-parameter", "d01-parameter> 0.", 1, 0.1, 0, kNaN),
      ROW(bin, D10_parameter, "binarySimilarity", "d10-parameter", "d10-parameter> 0.", 1, 0.1, 0, kNaN),
      ROW(bin, D11_parameter, "binarySimilarity", "d11-parameter", "d11-parameter> 0.", 1, 0.1, 0, kNaN),
      ROW(cm, ExecTime, "ClusteringModel", "execTime", "execTime> 0.", 0.001, 10, 0.0, -1),
      ROW(cm, MaxNumClusters, "ClusteringModel", "maxNumClusters", "maxNumClusters> 0", 1, 50, 0, -3),
      ROW(lift, RankingQuality, "LiftData", "rankingQuality", "rankingQuality <= 1.", -5, 1, 1.5, kNaN),
      ROW(field, IsCyclic, "DataField", "isCyclic", "isCyclic==0 OR isCyclic==1", 0, 1, 2, 7),
      ROW(field, IsNumeric, "DataField", "isNumeric", "isNumeric==0 OR isNumeric==1", 0, 1, 2, 7),
      ROW(region, IsConstant, "Region", "isConstant", "isConstant==0 OR isConstant==1", 0, 1, 2, 7),
      ROW(rbf, HasConstantRegions, "RBFModel", "hasConstantRegions", "hasConstantRegions==0 OR hasConstantRegions==1", 0, 1, 2, 7),
      ROW(dict, NumberOfFields, "DataDictionary", "numberOfFields", "numberOfFields <1000000", 999999, 0, 1000000, 4000000000.0),
      ROW(array, N, "Array", "n", "n <1000000000", 999999999, 0, 1000000000, 4000000000.0),
  };
  // clang-format on
#undef ROW
  for (const Constraint& row : rows) {
    QRXString e, a, t;
    row.infos(e, a, t);
    EXPECT_STREQ(e.c_str(), row.element) << row.what;
    EXPECT_STREQ(a.c_str(), row.attribute) << row.what;
    EXPECT_STREQ(t.c_str(), row.text) << row.what;
    // Refused values go first, so they meet an attribute that no earlier row has set; the accepted
    // ones then show that a refusal does not block later calls.
    for (double v : row.refused) EXPECT_EQ(row.set(v), -2) << row.what << " " << v;
    for (double v : row.accepted) EXPECT_EQ(row.set(v), 0) << row.what << " " << v;
  }
  // A refused value changes nothing: an absent attribute stays absent.
  QRXGQuantile fresh(nullptr, &quantile);
  EXPECT_EQ(fresh.setQuantileLimit(kNaN), -2);
  EXPECT_EQ(fresh.containsQuantileLimit(), 0);
  EXPECT_EQ(fresh.setQuantileLimit(50), 0);
  // A present value survives a refusal too: 101 is above the limit of 100, so the 50 set just
  // before is what the getter returns.
  EXPECT_EQ(fresh.setQuantileLimit(101), -2);
  short rc = 0;
  EXPECT_EQ(fresh.getQuantileLimit(rc), 50.0);
}

// An enumerated attribute can be set by number or by text, and both forms reach the same stored
// value: "supplementary" reads back as 2, and 3 reads back as "group".
TEST_F(ObjectModelAttributeTest, enumerationsByNumberAndByText) {
  QRXGPMML root;
  QRXGMiningField field(nullptr, &root);
  short rc = 0;
  // Nothing has been set yet, but both attributes have a default. The getters return its text and
  // leave the status at 0 instead of reporting absence.
  EXPECT_STREQ(field.getUsageTypeString(rc).c_str(), "active");
  EXPECT_STREQ(field.getOutliersString(rc).c_str(), "asIs");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(field.setUsageType(QRXString("supplementary")), 0);
  EXPECT_EQ(field.getUsageType(rc), 2u);
  // Texts must match exactly. A different case, a leading or trailing blank and the empty text are
  // each refused, without trimming or folding.
  for (const char* bad : {"Supplementary", " group", "group ", ""})
    EXPECT_EQ(field.setUsageType(QRXString(bad)), -2) << bad;
  // The valid numbers end at 3, so 4 is the first one above the range and -1 lies below it. After
  // these refusals and the four texts above, the value is still 2.
  EXPECT_EQ(field.setUsageType(4), -2);
  EXPECT_EQ(field.setUsageType(-1), -2);
  EXPECT_EQ(field.getUsageType(rc), 2u);
  EXPECT_EQ(field.setUsageType(3), 0);
  EXPECT_STREQ(field.getUsageTypeString(rc).c_str(), "group");

  QRXGOutputField out(nullptr, &root);
  // This enumeration has no default, so an absent attribute gives an empty text and -2.
  EXPECT_STREQ(out.getFeatureString(rc).c_str(), "");
  EXPECT_EQ(rc, -2);
  // Writing through the open reference bypasses the setter's range check, so 9 is stored. The
  // attribute is then present, the status stays 0, and the text getter falls back to the first
  // text of the list.
  out.openFeature() = QRXGOutputField::FeatureValue(9);
  rc = 0;
  EXPECT_STREQ(out.getFeatureString(rc).c_str(), "predictedValue");
  EXPECT_EQ(rc, 0);

  // The lists, typed from the vocabulary.
  struct List {
    std::function<short(const QRXString&)> set;
    std::function<QRXString(short&)> text;
    std::vector<const char*> values;
  };
  QRXGDataField df;
  QRXGInterval interval;
  QRXGSimplePredicate sp;
  QRXGCompoundPredicate cp;
  QRXGTreeModel tree;
  QRXGRegressionModel rm;
  QRXGClusteringField cf;
  QRXGComparisonMeasure cmp;
  QRXGClusteringModel cm;
  QRXGNeuralLayer layer;
  QRXGMiningModel mm;
  QRXGRegion region;
  QRXGResultField rf;
  QRXGConfusionMatrix conf;
// The texts are passed as variable arguments so that each list can have its own length. The
// lambdas refer to the local objects, which must outlive the table.
#define LIST(obj, Stem, ...)                                                                \
  List {                                                                                    \
    [&](const QRXString& t) { return obj.set##Stem(t); },                                   \
        [&](short& r) { return obj.get##Stem##String(r); }, { __VA_ARGS__ }                 \
  }
  const List lists[] = {
      LIST(df, Optype, "categorical", "ordinal", "continuous"),
      LIST(interval, Closure, "openClosed", "openOpen", "closedOpen", "closedClosed"),
      LIST(sp, Operator, "equal", "notEqual", "lessThan", "lessOrEqual", "greaterThan",
           "greaterOrEqual", "isMissing", "isNotMissing"),
      LIST(cp, BooleanOperator, "or", "and", "xor", "surrogate"),
      LIST(tree, FunctionName, "associationRules", "sequences", "classification", "regression",
           "clustering"),
      LIST(tree, SplitCharacteristic, "binarySplit", "multiSplit"),
      LIST(rm, ModelType, "linearRegression", "stepwisePolynomialRegression", "logisticRegression"),
      LIST(rm, NormalizationMethod, "none", "simplemax", "softmax", "probit", "cloglog", "exp"),
      LIST(cf, CompareFunction, "absDiff", "gaussSim", "delta", "equal", "table"),
      LIST(cf, ValueWeighting, "prob", "info", "compProb", "compInfo"),
      LIST(cmp, Kind, "distance", "similarity"),
      LIST(cm, ModelClass, "centerBased", "distributionBased"),
      LIST(layer, ActivationFunction, "threshold", "logistic", "tanh", "identity", "softmax"),
      LIST(mm, ModelType, "regression", "classification", "clustering", "association"),
      LIST(region, Type, "LEAF", "BRANCH"),
      LIST(rf, Feature, "predictedValue", "predictedDisplayValue", "standardDeviation",
           "probability", "residual", "warning"),
      LIST(conf, Type, "accurate", "estimated"),
  };
#undef LIST
  // Each text is set and read back through the number stored in between, so two texts that shared
  // a number or stood in the wrong order would show up here.
  for (const List& list : lists) {
    for (const char* v : list.values) {
      EXPECT_EQ(list.set(QRXString(v)), 0) << v;
      short r = 0;
      EXPECT_STREQ(list.text(r).c_str(), v);
    }
    // This differs from the "table" of CompareFunction only in its first letter, so it is refused
    // there as well as by the lists that have nothing like it.
    EXPECT_EQ(list.set(QRXString("Table")), -2);
  }
}

// Escaping on the way in and unescaping on the way out must cancel each other exactly, for any
// text the caller gives.
TEST_F(ObjectModelAttributeTest, textsAreHeldEscapedAndReadBackAsGiven) {
  QRXGMiningField field;
  short rc = 0;
  // Two of these already look escaped. They must come back unchanged, so the ampersand in "&lt;"
  // has to be escaped again and not taken as the start of an entity. The empty text counts as a
  // value.
  const char* const texts[] = {"a<b", "AT&amp;T", "x\"y", "it's > 3", "&lt;", ""};
  for (const char* text : texts) {
    EXPECT_EQ(field.setMissingValueReplacement(QRXString(text)), 0);
    EXPECT_STREQ(field.getMissingValueReplacement(rc).c_str(), text);
  }
  // The status was 0 before the loop and would have stayed at -2 after any read that found the
  // attribute absent, so this one check covers all six reads, including the empty text.
  EXPECT_EQ(rc, 0);
  field.resetMissingValueReplacement();
  EXPECT_EQ(field.containsMissingValueReplacement(), 0);
  field.getMissingValueReplacement(rc);
  EXPECT_EQ(rc, -2);
  // Storage is the escaped form, which the writer writes unchanged.
  QRXGApplication app;
  app.setName(QRXString("a<b&c"));
  QRXString xml;
  // With -1 the result is a single line without line breaks or indentation, which allows a
  // comparison with a plain literal.
  EXPECT_EQ(app.buildXML(xml, -1), 0);
  EXPECT_STREQ(xml.c_str(), "<Application name=\"a&lt;b&amp;c\"/>");
}

// Lookup by key depends on a table that is filled when a key attribute is set, and only if the
// tree is tracking at that time.
TEST_F(ObjectModelAttributeTest, keysRegisterOnlyWhileTheTreeTracks) {
  QRXGPMML plain;
  QRXGOutput& output = plain.openMiningModel().openOutput();
  output.addOutputField();
  QRXGOutputField& of = output.openOutputFields()[0];
  EXPECT_EQ(of.setName(QRXString("score")), 0);
  short rc = 0;
  // The name is set and the field is in the list, yet the lookup misses, because it does not fall
  // back to searching the list.
  output.getOutputFieldWithKey(QRXString("score"), rc);
  EXPECT_EQ(rc, -2);

  QRXGPMML tracked;
  // Tracking is turned on before any name is set, so that both setName calls below reach the
  // table.
  tracked.activateReferenceTracking();
  QRXGOutput& out2 = tracked.openMiningModel().openOutput();
  out2.addOutputField();
  QRXGOutputField& f2 = out2.openOutputFields()[0];
  f2.setName(QRXString("old"));
  // Renaming has to withdraw the old key as well as add the new one; otherwise "old" would still
  // lead to this field.
  f2.setName(QRXString("new"));
  rc = 0;
  EXPECT_EQ(&out2.getOutputFieldWithKey(QRXString("new"), rc), &f2);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(&out2.getOutputFieldWithKey(QRXString("old"), rc), &f2);
  EXPECT_EQ(rc, -2);
  // Resetting the name must take its key out of the table too, although the element itself stays
  // in the list.
  f2.resetName();
  rc = 0;
  out2.getOutputFieldWithKey(QRXString("new"), rc);
  EXPECT_EQ(rc, -2);
}

}  // namespace
