// The mining settings document and its four kinds.
#include <string>

#include <gtest/gtest.h>

#include "QRXDMClasSettings.h"
#include "QRXDMClusSettings.h"
#include "QRXDMRuleSettings.h"
#include "QRXDocumentTexts.h"
#include "document_test_support.h"

namespace {

using namespace qrxm;

class SettingsTest : public ModelTest {};

QRXString settingText(const char* s) { return QRXString(s); }
// Passed for a text whose null indicator is -1, where the content does not count.
const QRXString kNoSettingText;

// Two categorical fields, c and d, and a numerical one, n. Some tests compare this text character
// by character with what is written back, so its attribute order and spacing must stay as the
// writer makes them.
const char* const kSpec =
    "<LogicalDataSpec><MiningField name=\"c\" type=\"categorical\"/>"
    "<MiningField name=\"n\" type=\"numerical\"/><MiningField name=\"d\" type=\"categorical\"/>"
    "</LogicalDataSpec>";

// Settings of one kind ("" for none) over the three fields.
std::string settingsText(const std::string& kind) {
  return "<MiningSettings>" + std::string(kSpec) + kind + "</MiningSettings>";
}

TEST_F(SettingsTest, commonSettingsKeepTheirRanges) {
  Doc<QRXDMMiningSettings> s("");
  double percentage = 0;
  // Values travel with an indicator: 0 for a value, -1 for null. Starting at 1 shows that the
  // getter wrote it.
  short null = 1;
  ASSERT_EQ(s->getMinData(percentage, null), 0);
  // An unset percentage is null, yet the output is filled with the default of 100.
  EXPECT_EQ(percentage, 100);
  EXPECT_EQ(null, -1);
  // 0 is refused and 100 accepted, so the lower end of the named range does not belong to it,
  // unlike for the cost rate and the minimum support below.
  EXPECT_EQ(s->setMinData(0, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"percentage", "0..100", "setMinData"}));
  ASSERT_EQ(s->setMinData(100, 0), 0);
  EXPECT_EQ(s->setExecTime(0, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"duration", ">0", "setExecTime"}));
  ASSERT_EQ(s->setExecTime(30, 0), 0);
  ASSERT_EQ(s->setPowerOptions(settingText("-QRX_MAX_DISCR_COUNT 50"), 0), 0);
  // The attributes come out in name order, not in the order of the calls, and the refused values
  // have left no trace.
  EXPECT_EQ(s.built(),
            "<DataMining><MiningSettings desiredExecutionTime=\"30\" minPercentData=\"100\" "
            "powerOptions=\"-QRX_MAX_DISCR_COUNT 50\"/></DataMining>");
}

TEST_F(SettingsTest, fieldEntriesComeAndGoWithTheirValues) {
  Doc<QRXDMMiningSettings> s(settingsText("<ClusSettings/>"));
  double weight = 0;
  int32_t value = -1;
  short null = 1;
  // No entry exists for c yet, but weight and outlier treatment have defaults that come as real
  // values, 1 and 0, with indicator 0. The usage type, read for d at the end, has none and is
  // null.
  ASSERT_EQ(s->getFldWeight(settingText("c"), weight, null), 0);
  EXPECT_EQ(weight, 1.0);
  EXPECT_EQ(null, 0);
  ASSERT_EQ(s->getFldOutlTreat(settingText("n"), value, null), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(null, 0);
  // The field c is in the specification but categorical, and outlier treatment needs a numerical
  // field.
  EXPECT_EQ(s->getFldOutlTreat(settingText("c"), value, null), -2);
  EXPECT_TRUE(raised(s.doc, kMsgFieldNotNumerical, {"c"}));
  // A field that is not in the specification is reported with the element, the name and the
  // operation.
  EXPECT_EQ(s->setFldWeight(settingText("x"), 2, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNotFound, {"MiningField", "x", "setFldWeight"}));
  EXPECT_EQ(s->setFldWeight(settingText("c"), 0, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"weight", ">0", "setFldWeight"}));
  EXPECT_EQ(s->setFldOutlTreat(settingText("n"), 3, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"outlierTreatment", "0, 1, 2", "setFldOutlTreat"}));

  // The first stored value creates the field's entry.
  ASSERT_EQ(s->setFldWeight(settingText("c"), 2, 0), 0);
  EXPECT_NE(s.built().find("<FieldUsageEntry field=\"c\" weight=\"2\"/>"), std::string::npos);
  // With -1 the value does not count: 0 was refused above and passes here as a reset. The weight
  // was the only value of the entry, so the entry goes too.
  ASSERT_EQ(s->setFldWeight(settingText("c"), 0, -1), 0);
  EXPECT_EQ(s.built().find("FieldUsageEntry"), std::string::npos);

  // Now the entry gets two values, and resetting the weight must leave the usage type in place.
  // Code 2 is written as supplementary and read back as 2.
  ASSERT_EQ(s->setFldWeight(settingText("c"), 2, 0), 0);
  ASSERT_EQ(s->setFldUsageType(settingText("c"), 2, 0), 0);
  ASSERT_EQ(s->setFldWeight(settingText("c"), 0, -1), 0);
  EXPECT_NE(s.built().find("<FieldUsageEntry field=\"c\" usageType=\"supplementary\"/>"),
            std::string::npos);
  ASSERT_EQ(s->getFldUsageType(settingText("c"), value, null), 0);
  EXPECT_EQ(value, 2);
  ASSERT_EQ(s->getFldUsageType(settingText("d"), value, null), 0);
  EXPECT_EQ(null, -1);
}

TEST_F(SettingsTest, usageTypesAreCheckedAgainstTheKindInTheDocument) {
  // The code is checked first against 1 to 5, then against the codes the kind allows. So 6 names
  // the full range and the plain operation even with RuleSettings, while 3 passes the first check
  // there and fails the second, whose message names the kind.
  const struct {
    const char* kind;
    int32_t code;
    const char* allowed;
    const char* operation;
  } cases[] = {
      {"<RuleSettings/>", 3, "1, 2, 4, 5", "setFldUsageType for DM_RuleSettings"},
      {"<ClasSettings/>", 4, "1, 2, 3", "setFldUsageType for DM_ClasSettings or DM_RegSettings"},
      {"<RegSettings/>", 5, "1, 2, 3", "setFldUsageType for DM_ClasSettings or DM_RegSettings"},
      {"<ClusSettings/>", 3, "1, 2", "setFldUsageType for DM_ClusSettings"},
      {"<RuleSettings/>", 6, "1, 2, 3, 4, 5", "setFldUsageType"},
      {"<ClusSettings/>", 0, "1, 2, 3, 4, 5", "setFldUsageType"},
      {"", 6, "1, 2, 3, 4, 5", "setFldUsageType"},
  };
  for (const auto& c : cases) {
    // Names the kind and the code of the case in each failure inside this round.
    SCOPED_TRACE(std::string(c.kind) + std::to_string(c.code));
    Doc<QRXDMMiningSettings> s(settingsText(c.kind));
    EXPECT_EQ(s->setFldUsageType(settingText("c"), c.code, 0), -2);
    EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"usageType", c.allowed, c.operation}));
  }
  // The same code 4 that ClasSettings refuses is accepted for RuleSettings.
  Doc<QRXDMMiningSettings> rules(settingsText("<RuleSettings/>"));
  EXPECT_EQ(rules->setFldUsageType(settingText("c"), 4, 0), 0);
}

TEST_F(SettingsTest, aRoleMovesFromFieldToField) {
  Doc<QRXDMClasSettings> s(settingsText(""));
  // The weight gives c's entry more than the role, so that the check below shows what becomes of
  // the rest.
  ASSERT_EQ(s->setFldWeight(settingText("c"), 3, 0), 0);
  ASSERT_EQ(s->setClasTarget(settingText("c"), 0), 0);
  // One field at a time is the target, so giving the role to d takes it from c.
  ASSERT_EQ(s->setClasTarget(settingText("d"), 0), 0);
  QRXString target;
  short null = 1;
  ASSERT_EQ(s->getClasTarget(target, null), 0);
  EXPECT_EQ(str(target), "d");
  // c's entry went whole, its weight with it.
  const std::string built = s.built();
  EXPECT_EQ(built.find("field=\"c\""), std::string::npos) << built;
  // A classification target must be categorical; the regression target below must be numerical, so
  // there c is refused and n accepted.
  EXPECT_EQ(s->setClasTarget(settingText("n"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgRoleNeedsCategorical, {"n"}));
  // A null value takes the role away, whatever field is named.
  ASSERT_EQ(s->setClasTarget(settingText("x"), -1), 0);
  // The reset passed although x is not in the specification, and the target now reads as null.
  ASSERT_EQ(s->getClasTarget(target, null), 0);
  EXPECT_EQ(null, -1);

  Doc<QRXDMRegSettings> r(settingsText(""));
  EXPECT_EQ(r->setRegTarget(settingText("c"), 0), -2);
  EXPECT_TRUE(raised(r.doc, kMsgTargetNotNumerical, {"c"}));
  ASSERT_EQ(r->setRegTarget(settingText("n"), 0), 0);
}

TEST_F(SettingsTest, theSpecificationIsCopiedFromAnotherSettingsDocument) {
  Doc<QRXDMClasSettings> from(settingsText(""));
  QRXString spec;
  short null = 1;
  ASSERT_EQ(from->getClasDataSpec(spec, null), 0);
  ASSERT_EQ(null, 0);
  // The text comes out just as it went in, so it can be handed to another document.
  EXPECT_EQ(str(spec), kSpec);

  Doc<QRXDMClasSettings> to("");
  // A document without a specification gives null and success, not an error.
  ASSERT_EQ(to->getClasDataSpec(spec, null), 0);
  EXPECT_EQ(null, -1);
  // The null read used the same variable, so the text is fetched again before it is passed on.
  ASSERT_EQ(from->getClasDataSpec(spec, null), 0);
  ASSERT_EQ(to->useClasDataSpec(spec, 0), 0);
  // The target can be set because d came with the copied specification.
  ASSERT_EQ(to->setClasTarget(settingText("d"), 0), 0);
  EXPECT_NE(to.built().find(kSpec), std::string::npos);

  // A text without a specification leaves an empty one, with a message.
  EXPECT_EQ(to->useClasDataSpec(settingText("<MiningData tableName=\"T\"/>"), 0), -2);
  EXPECT_TRUE(raised(to.doc, kMsgSpecificationText, {"<MiningData tableName=\"T\"/>"}));
  // The failed call still replaced the old specification: the fields c, n and d are gone from the
  // document.
  EXPECT_NE(to.built().find("<LogicalDataSpec/>"), std::string::npos);
  // A text cut off inside its tag is not XML and gives -1, while the well-formed text without a
  // specification gave -2. The message id is the same for both.
  EXPECT_EQ(to->useClasDataSpec(settingText("<LogicalDataSpec"), 0), -1);
  EXPECT_TRUE(raised(to.doc, kMsgSpecificationText, {"<LogicalDataSpec"}));
}

TEST_F(SettingsTest, aBuildTaskIsReadAsItsSettings) {
  Doc<QRXDMMiningSettings> s("<MiningTask trainData=\"t\"><MiningData name=\"t\" tableName=\"T\"/>" +
                             settingsText("<RegSettings RSquared=\"0.5\"/>") + "</MiningTask>");
  // Only the settings are kept, directly under DataMining; the task and its MiningData are
  // dropped.
  EXPECT_EQ(s.built(), "<DataMining>" + settingsText("<RegSettings RSquared=\"0.5\"/>") +
                           "</DataMining>");
}

TEST_F(SettingsTest, classificationValues) {
  Doc<QRXDMClasSettings> s("");
  // One value outside each end of the range; both ends themselves are accepted below. The message
  // uses the operation name setCostRate, not the method's name.
  for (double rate : {-0.5, 100.5}) {
    EXPECT_EQ(s->setClasCostRate(rate, 0), -2);
    EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"percentage", "0..100", "setCostRate"}));
  }
  ASSERT_EQ(s->setClasCostRate(0, 0), 0);
  ASSERT_EQ(s->setClasCostRate(100, 0), 0);

  double value = -1;
  short null = 1;
  // MinRec is a known keyword without a value here, so the read succeeds with null.
  ASSERT_EQ(s->getTreeClasPar(settingText("MinRec"), value, null), 0);
  EXPECT_EQ(null, -1);
  // The depth is kept as a whole number with the fraction cut off: 7.9 is stored as 7 below. Cut
  // the same way, 0.5 is 0, which is not >0.
  EXPECT_EQ(s->setTreeClasPar(settingText("MaxDth"), 0.5, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"MaxDth", ">0", "setMaxDth"}));
  // Keywords are case-sensitive, and the message lists those allowed.
  EXPECT_EQ(s->setTreeClasPar(settingText("maxDth"), 3, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange,
                     {"keyword", "'MaxPur','MaxDth','MinRec'", "setTreeClasPar"}));
  EXPECT_EQ(s->setTreeClasPar(settingText("MaxPur"), 101, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"MaxPur", "0..100", "setTreeClasPar"}));
  ASSERT_EQ(s->setTreeClasPar(settingText("MaxDth"), 7.9, 0), 0);
  ASSERT_EQ(s->getTreeClasPar(settingText("MaxDth"), value, null), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(null, 0);
  // The cost rate of 100 replaced the 0 set before it. The tree depth gets an element of its own
  // inside ClasSettings, and the refused values do not appear.
  EXPECT_EQ(s.built(),
            "<DataMining><MiningSettings><ClasSettings costRate=\"100\">"
            "<TreeClasSettings maxTreeDepth=\"7\"/></ClasSettings></MiningSettings></DataMining>");
}

TEST_F(SettingsTest, theCostMatrixTakesTheFirstFreeNumber) {
  // The name 1 is already taken by a matrix in the document, so the cost matrix has to become 2.
  Doc<QRXDMClasSettings> s("<MiningSettings><CategoryMatrix name=\"1\"><CategoryTable "
                           "tableName=\"S\" actualValueCol=\"a\" predictedValueCol=\"b\" "
                           "weightCol=\"w\"/></CategoryMatrix></MiningSettings>");
  // The four names are given together or not at all: one null among them is refused.
  EXPECT_EQ(s->setCostMat(settingText("C"), 0, settingText("a"), 0, settingText("p"), 0, kNoSettingText, -1), -2);
  EXPECT_TRUE(raised(s.doc, kMsgMatrixNull, {}));
  ASSERT_EQ(s->setCostMat(settingText("C"), 0, settingText("a"), 0, settingText("p"), 0, settingText("w"), 0), 0);
  // The second call replaces the cost matrix under the same number 2 instead of taking 3.
  ASSERT_EQ(s->setCostMat(settingText("C2"), 0, settingText("a"), 0, settingText("p2"), 0, settingText("w"), 0), 0);
  QRXString text;
  short null = 1;
  ASSERT_EQ(s->getCostMatPV(text, null), 0);
  EXPECT_EQ(str(text), "p2");
  std::string built = s.built();
  // The settings refer to the matrix by its name, so the number here and the one on the
  // CategoryMatrix must agree.
  EXPECT_NE(built.find("<ClasSettings costMatrix=\"2\"/>"), std::string::npos) << built;
  EXPECT_NE(built.find("<CategoryMatrix name=\"2\"><CategoryTable actualValueCol=\"a\" "
                       "predictedValueCol=\"p2\" tableName=\"C2\" weightCol=\"w\"/>"),
            std::string::npos)
      << built;
  // Four nulls remove the cost matrix and the reference to it. Matrix 1, which was there before,
  // stays.
  ASSERT_EQ(s->setCostMat(kNoSettingText, -1, kNoSettingText, -1, kNoSettingText, -1, kNoSettingText, -1), 0);
  built = s.built();
  EXPECT_EQ(built.find("name=\"2\""), std::string::npos) << built;
  EXPECT_EQ(built.find("costMatrix"), std::string::npos) << built;
  EXPECT_NE(built.find("name=\"1\""), std::string::npos) << built;

  // The settings refer to a matrix 9 that the document does not hold. That reads as null with
  // success, and the output text is left untouched.
  Doc<QRXDMClasSettings> dangling("<MiningSettings><ClasSettings costMatrix=\"9\"/></MiningSettings>");
  text = settingText("kept");
  ASSERT_EQ(dangling->getCostMatAV(text, null), 0);
  EXPECT_EQ(null, -1);
  EXPECT_EQ(str(text), "kept");
}

TEST_F(SettingsTest, anEmptyRegressionValueGetsItsKindOnly) {
  Doc<QRXDMRegSettings> s("");
  EXPECT_EQ(s->setRSquared(1.5, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"RSquared", "0..1", "setRSquared"}));
  ASSERT_EQ(s->setRSquared(0.8, 0), 0);
  // RegSettings holds the accepted value alone; the refused 1.5 left nothing.
  EXPECT_EQ(s.built(),
            "<DataMining><MiningSettings><RegSettings RSquared=\"0.8\"/></MiningSettings>"
            "</DataMining>");
}

TEST_F(SettingsTest, clusteringValues) {
  Doc<QRXDMClusSettings> s(settingsText(""));
  // The wrong case in the keyword is refused even for a reset, so the null indicator does not skip
  // the keyword check.
  EXPECT_EQ(s->setDClusPar(settingText("simThr"), 0, -1), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"keyword", "'SimThr'", "setDClusPar"}));
  // Both ends of the range 0 to 1 are accepted.
  ASSERT_EQ(s->setDClusPar(settingText("SimThr"), 0, 0), 0);
  ASSERT_EQ(s->setDClusPar(settingText("SimThr"), 1, 0), 0);
  EXPECT_EQ(s->setDClusPar(settingText("SimThr"), 1.01, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"similarityThreshold", "0..1", "setDClusPar"}));
  EXPECT_EQ(s->setMaxNumClus(0, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"number", ">0", "setMaxNumClus"}));
  ASSERT_EQ(s->setMaxNumClus(9, 0), 0);

  ASSERT_EQ(s->setDClusFldPar(settingText("c"), settingText("ValueWeighting"), settingText("compLog"), 0), 0);
  QRXString text;
  short null = 1;
  ASSERT_EQ(s->getDClusFldPar(settingText("c"), settingText("ValueWeighting"), text, null), 0);
  EXPECT_EQ(str(text), "compLog");
  // Case matters for the value as it does for the keyword: compLog was stored above and complog is
  // refused.
  EXPECT_EQ(s->setDClusFldPar(settingText("c"), settingText("ValueWeighting"), settingText("complog"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange,
                     {"valWeight", "log,prob,compLog,compProb", "setFldValWeight"}));
  EXPECT_EQ(s->setDClusFldPar(settingText("c"), settingText("Weighting"), settingText("log"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"keyword", "'ValueWeighting'", "setDClusFldPar"}));

  // A field outside the data specification names the operation the SQL
  // functions report for all per-field clustering values.
  EXPECT_EQ(s->setDClusFldPar(settingText("zz"), settingText("ValueWeighting"),
                              settingText("log"), 0),
            -2);
  EXPECT_TRUE(raised(s.doc, kMsgNotFound, {"MiningField", "zz", "setFldOutlTreat"}));
  EXPECT_EQ(s->getDClusFldPar(settingText("zz"), settingText("ValueWeighting"), text, null), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNotFound, {"MiningField", "zz", "getFldOutlTreat"}));
  EXPECT_EQ(s->setFldSimScale(settingText("zz"), 2, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNotFound, {"MiningField", "zz", "setFldOutlTreat"}));
  EXPECT_EQ(s->setFldSimMat(settingText("zz"), settingText("1"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNotFound, {"MiningField", "zz", "setFldOutlTreat"}));
  double far = 0;
  // These two reads report getFldSimScale, unlike getDClusFldPar, which reports getFldOutlTreat.
  EXPECT_EQ(s->getFldSimScale(settingText("zz"), far, null), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNotFound, {"MiningField", "zz", "getFldSimScale"}));
  EXPECT_EQ(s->getFldSimMat(settingText("zz"), text, null), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNotFound, {"MiningField", "zz", "getFldSimScale"}));

  // The field c is known, but a matrix must be added before a field can refer to it.
  EXPECT_EQ(s->setFldSimMat(settingText("c"), settingText("1"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNotFound, {"CategoryMatrix", "1", "setFldSimMat"}));
  ASSERT_EQ(s->addSimMat(settingText("1"), 0, settingText("S"), 0, settingText("v1"), 0, settingText("v2"), 0, settingText("sim"), 0), 0);
  // Adding a name that exists is refused even with the same contents, rather than replacing the
  // matrix.
  EXPECT_EQ(s->addSimMat(settingText("1"), 0, settingText("S"), 0, settingText("v1"), 0, settingText("v2"), 0, settingText("sim"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgMatrixExists, {}));
  // One null column name refuses the whole matrix; the count of 1 further down confirms that
  // neither refused call added anything.
  EXPECT_EQ(s->addSimMat(settingText("2"), 0, settingText("S"), 0, kNoSettingText, -1, settingText("v2"), 0, settingText("sim"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgMatrixNull, {}));
  ASSERT_EQ(s->setFldSimMat(settingText("c"), settingText("1"), 0), 0);
  ASSERT_EQ(s->setFldSimScale(settingText("c"), 2, 0), 0);
  EXPECT_EQ(s->setFldSimScale(settingText("c"), 0, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"simScale", ">0", "setFldSimScale"}));

  // Resetting one value keeps the others; resetting all drops the entry.
  ASSERT_EQ(s->setFldSimScale(settingText("c"), 0, -1), 0);
  ASSERT_EQ(s->getFldSimMat(settingText("c"), text, null), 0);
  EXPECT_EQ(str(text), "1");
  // The weighting and the matrix reference are the last two values of c's entry, so the entry goes
  // with the second reset.
  ASSERT_EQ(s->setDClusFldPar(settingText("c"), settingText("ValueWeighting"), kNoSettingText, -1), 0);
  ASSERT_EQ(s->setFldSimMat(settingText("c"), kNoSettingText, -1), 0);
  EXPECT_EQ(s.built().find("FieldUsageEntry"), std::string::npos);
  double scale = -1;
  // Without an entry the scale is null; unlike the weight, it has no default that comes as a real
  // value.
  ASSERT_EQ(s->getFldSimScale(settingText("c"), scale, null), 0);
  EXPECT_EQ(null, -1);

  int32_t count = 0;
  ASSERT_EQ(s->getNumSimMat(count, null), 0);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(s->getSimMatVal2(settingText("1"), text, null), 0);
  EXPECT_EQ(str(text), "v2");
  // Matrix positions count from 1, so 0 is refused although a matrix exists.
  EXPECT_EQ(s->getSimMatName(0, text, null), -2);
  EXPECT_TRUE(raised(s.doc, kMsgMatrixIndex, {"0"}));
  EXPECT_EQ(s->remSimMat(settingText("7")), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNoSuchMatrix, {"7"}));
  // After the removal the name is reported as unknown, with the same message as for 7, which was
  // not added at all.
  ASSERT_EQ(s->remSimMat(settingText("1")), 0);
  EXPECT_EQ(s->getSimMatTab(settingText("1"), text, null), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNoSuchMatrix, {"1"}));
}

TEST_F(SettingsTest, associationRuleValues) {
  Doc<QRXDMRuleSettings> s(settingsText(""));
  // The limit is strict: 1 is refused and 2 is the smallest length accepted.
  EXPECT_EQ(s->setMaxLen(1, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"maxRuleLen", ">1", "setMaxRuleLen"}));
  ASSERT_EQ(s->setMaxLen(2, 0), 0);
  // Unlike for the minimum percentage of data, 0 is accepted as well as 100.
  ASSERT_EQ(s->setMinSupport(0, 0), 0);
  ASSERT_EQ(s->setMinSupport(100, 0), 0);
  EXPECT_EQ(s->setMinConf(100.5, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"minConfidence", "0..100", "setMinConfidence"}));
  EXPECT_EQ(s->setConType(2, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgValueRange, {"type", "0, 1", "setConstrType"}));

  ASSERT_EQ(s->addConItem(settingText("beer")), 0);
  // Adding an item twice succeeds but stores it once, so the count is 2 and milk is the second
  // item, with positions counting from 1.
  ASSERT_EQ(s->addConItem(settingText("beer")), 0);
  ASSERT_EQ(s->addConItem(settingText("milk")), 0);
  int32_t count = 0;
  short null = 1;
  ASSERT_EQ(s->getNumConItem(count, null), 0);
  EXPECT_EQ(count, 2);
  QRXString item;
  ASSERT_EQ(s->getConItem(2, item, null), 0);
  EXPECT_EQ(str(item), "milk");
  EXPECT_EQ(s->getConItem(0, item, null), -2);
  EXPECT_TRUE(raised(s.doc, kMsgItemIndex, {"getConItem"}));
  // The type of the last error is -1 although the call itself returned -2.
  EXPECT_EQ(QRXMsg::getLastErrorType(), -1);
  EXPECT_EQ(s->remConItem(settingText("wine")), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNoSuchItem, {"wine"}));
  int32_t type = -1;
  ASSERT_EQ(s->setConType(0, 0), 0);
  ASSERT_EQ(s->getConType(type, null), 0);
  EXPECT_EQ(type, 0);
  // Resetting the type also removes the items. The type then reads as 1 with a null indicator, and
  // the item count is 0.
  ASSERT_EQ(s->setConType(0, -1), 0);
  ASSERT_EQ(s->getConType(type, null), 0);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(null, -1);
  ASSERT_EQ(s->getNumConItem(count, null), 0);
  EXPECT_EQ(count, 0);

  ASSERT_EQ(s->setItemFld(settingText("c"), 0), 0);
  // The item role moves from c to d, after which c becomes the group field.
  ASSERT_EQ(s->setItemFld(settingText("d"), 0), 0);
  ASSERT_EQ(s->setGroup(settingText("c"), 0), 0);
  EXPECT_EQ(s->setGroup(settingText("n"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgRoleNeedsCategorical, {"n"}));
  QRXString field;
  ASSERT_EQ(s->getItemFld(field, null), 0);
  EXPECT_EQ(str(field), "d");
  // The group role was all that c's entry held, so the entry goes with it, while d keeps its item
  // role.
  ASSERT_EQ(s->setGroup(kNoSettingText, -1), 0);
  ASSERT_EQ(s->getGroup(field, null), 0);
  EXPECT_EQ(null, -1);
  const std::string built = s.built();
  EXPECT_NE(built.find("<FieldUsageEntry field=\"d\" usageType=\"item\"/>"), std::string::npos)
      << built;
  EXPECT_EQ(built.find("field=\"c\""), std::string::npos) << built;
}

}  // namespace
