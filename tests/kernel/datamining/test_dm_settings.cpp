// Function settings, field usage and mining settings:
// constraints of the setters, of the document values and of the check, the
// constraint texts, and the content model of MiningSettings.
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "test_dm_support.h"

using namespace qrxgDataMining;
using namespace dmtest;

namespace {

// Drives the settings elements through their three ways in: setters, which refuse a bad value with
// -2 and store nothing; parsed documents, where a refused value just stays absent; and the open
// methods, which store unchecked and leave the finding to the compliance check. The verdicts
// compared here pair a code with an element id: code 1 is a content model failure, 2 a value
// outside its constraint, 3 a missing required attribute. Further tests fix the constraint texts,
// the numbering of the usage types, and how keyed entries and matrices resolve references.
class SettingsTest : public DataMiningTest {};

// A refused value has to leave the element as it was, both when the attribute was absent and when
// it already held a value.
TEST_F(SettingsTest, settersRefuseValuesOutsideTheirConstraints) {
  // Each ordered comparison with NaN is false, so a range test that only looks for values too low
  // or too high would let it through.
  const double nan = std::nan("");
  // Whole numbers.
  QRXGRuleSettings rules;
  // The bound is strict: 1 is refused and 2 is the smallest length that fits.
  EXPECT_EQ(rules.setMaxRuleLength(1), -2);
  EXPECT_EQ(rules.containsMaxRuleLength(), 0);
  EXPECT_EQ(rules.setMaxRuleLength(2), 0);
  // Refusing 1 now must not disturb the stored 2, which the getter below reads back.
  EXPECT_EQ(rules.setMaxRuleLength(1), -2);
  short rc = 0;
  EXPECT_EQ(rules.getMaxRuleLength(rc), 2u);
  QRXGTreeClasSettings tree;
  EXPECT_EQ(tree.setMaxTreeDepth(0), -2);
  EXPECT_EQ(tree.setMinRecords(0), -2);
  EXPECT_EQ(tree.setMinRecords(1), 0);
  QRXGClusSettings clus;
  EXPECT_EQ(clus.setMaxNumberOfClusters(0), -2);
  // The largest 32-bit value is accepted, so only the lower bound restricts this attribute.
  EXPECT_EQ(clus.setMaxNumberOfClusters(4294967295u), 0);
  QRXGMiningSettings settings;
  EXPECT_EQ(settings.setDesiredExecutionTime(0), -2);
  EXPECT_EQ(settings.setDesiredExecutionTime(60), 0);

  // Reals: each bound inclusive or strict as its text says; NaN never fits.
  struct RealCase {
    // Goes into the failure message, since a bare number such as NaN or 1.0001 says little about
    // the case that broke.
    const char* what;
    double value;
    short expected;
  };
  // Takes the setter as a callable. The lambdas passed in build a new element for each value, so
  // no case sees what an earlier one stored.
  auto run = [&](const char* name, auto setter, std::initializer_list<RealCase> cases) {
    for (const RealCase& c : cases) EXPECT_EQ(setter(c.value), c.expected) << name << " " << c.what;
  };
  // Both ends belong to the range: 0 and 100 fit, while -0.1 and 100.5 fall just outside.
  run("minConfidence", [](double v) { return QRXGRuleSettings().setMinConfidence(v); },
      {{"0", 0, 0}, {"100", 100, 0}, {"100.5", 100.5, -2}, {"-0.1", -0.1, -2}, {"nan", nan, -2}});
  run("minSupport", [](double v) { return QRXGRuleSettings().setMinSupport(v); },
      {{"0", 0, 0}, {"100", 100, 0}, {"100.5", 100.5, -2}, {"-0.1", -0.1, -2}});
  run("maxPurity", [](double v) { return QRXGTreeClasSettings().setMaxPurity(v); },
      {{"100", 100, 0}, {"101", 101, -2}});
  run("costRate", [](double v) { return QRXGClasSettings().setCostRate(v); },
      {{"0", 0, 0}, {"150", 150, -2}});
  // This range ends at 1 and not at 100, so 1.0001 is already too large.
  run("similarityThreshold", [](double v) { return QRXGDemClusSettings().setSimilarityThreshold(v); },
      {{"1", 1, 0}, {"1.0001", 1.0001, -2}, {"0", 0, 0}});
  run("RSquared", [](double v) { return QRXGRegSettings().setRSquared(v); },
      {{"1", 1, 0}, {"1.0001", 1.0001, -2}, {"nan", nan, -2}});
  // Zero is excluded here, unlike in the percentages above: 0 is refused and 0.1 fits.
  run("similarityScale", [](double v) { return QRXGFieldUsageClus().setSimilarityScale(v); },
      {{"0", 0, -2}, {"0.1", 0.1, 0}, {"nan", nan, -2}});
  run("weight", [](double v) { return QRXGFieldUsageEntry().setWeight(v); },
      {{"0", 0, -2}, {"-1", -1, -2}, {"2", 2, 0}});
  run("minPercentData", [](double v) { return QRXGMiningSettings().setMinPercentData(v); },
      {{"0", 0, 0}, {"100", 100, 0}, {"100.01", 100.01, -2}, {"nan", nan, -2}});
}

// A value passes two stages: its text is first turned into a number or a word, and the result then
// meets the same constraint as in the setter. Text that looks wrong can therefore still end up as
// an accepted value.
TEST_F(SettingsTest, documentValuesGoThroughReadingAndTheConstraints) {
  QRXGDataMining root;
  // The parse returns 0 although many values are refused; a bad attribute value is no parse error.
  ASSERT_EQ(root.parseString(QRXString(
                "<DataMining><MiningSettings desiredExecutionTime=\"0\" minPercentData=\"100.5\">"
                "<LogicalDataSpec><MiningField name=\"f\" type=\"numerical\"/></LogicalDataSpec>"
                "<RuleSettings maxRuleLength=\"1\" minConfidence=\"1e999\" minSupport=\"abc\"/>"
                "<ClasSettings costRate=\"12abc\"><TreeClasSettings maxTreeDepth=\"2.5\" minRecords=\"-1\" "
                "maxPurity=\"0\"/></ClasSettings>"
                "<ClusSettings maxNumberOfClusters=\"0\"/>"
                "<FieldUsageEntry field=\"f\" weight=\"0\" usageType=\"Active\" outlierTreatment=\"asIs\">"
                "<FieldUsageClus similarityScale=\"-1\"><FieldUsageDemClus valueWeighting=\"Log\"/></FieldUsageClus>"
                "</FieldUsageEntry>"
                "</MiningSettings></DataMining>")),
            0);
  short rc = 0;
  const QRXGMiningSettings& s = root.getMiningSettings(rc);
  // 0 breaks the strict lower bound and 100.5 exceeds 100, so both attributes are absent as if
  // never written.
  EXPECT_EQ(s.containsDesiredExecutionTime(), 0);
  EXPECT_EQ(s.containsMinPercentData(), 0);
  const QRXGRuleSettings& rules = s.getRuleSettings(rc);
  EXPECT_EQ(rules.containsMaxRuleLength(), 0);
  // 1e999 reads as the largest double, which the constraint refuses.
  EXPECT_EQ(rules.containsMinConfidence(), 0);
  // Text without a number reads as 0. That lies within 0 to 100, so minSupport is present with the
  // value 0 and not absent.
  EXPECT_EQ(rules.containsMinSupport(), 1);
  EXPECT_EQ(rules.getMinSupport(rc), 0.0);
  const QRXGClasSettings& clas = s.getClasSettings(rc);
  // The leading number counts and the rest is dropped: "12abc" gives 12, which is within 0 to 100.
  EXPECT_EQ(clas.getCostRate(rc), 12.0);
  const QRXGTreeClasSettings& tree = clas.getTreeClasSettings(rc);
  // A whole number stops at the decimal point, so "2.5" gives 2.
  EXPECT_EQ(tree.getMaxTreeDepth(rc), 2u);
  // "-1" wraps to the largest unsigned 32-bit value, which satisfies minRecords > 0 and is kept.
  EXPECT_EQ(tree.getMinRecords(rc), 4294967295u);
  EXPECT_EQ(tree.containsMaxPurity(), 1);
  EXPECT_EQ(s.getClusSettings(rc).containsMaxNumberOfClusters(), 0);
  const QRXGFieldUsageEntry& entry = s.getFieldUsageEntry(0, rc);
  EXPECT_EQ(entry.containsWeight(), 0);
  // Words are matched by exact case: "Active" is not "active" and leaves the attribute absent,
  // while "asIs" below is known.
  EXPECT_EQ(entry.containsUsageType(), 0);
  EXPECT_EQ(entry.containsOutlierTreatment(), 1);
  EXPECT_EQ(entry.getFieldUsageClus(rc).containsSimilarityScale(), 0);
  // The same exact match applies two levels down: "Log" is not "log".
  EXPECT_EQ(entry.getFieldUsageClus(rc).getFieldUsageDemClus(rc).containsValueWeighting(), 0);
  EXPECT_EQ(rc, 0);
  // Nothing of that marks an element; the settings fail only for holding
  // three function settings.
  EXPECT_EQ(verdict(root), fails(1, 26));
  // The converted values are written, not the source text, and in the element's own order:
  // maxPurity comes first although the document gave it last.
  EXPECT_EQ(written(tree), "<TreeClasSettings maxPurity=\"0\" maxTreeDepth=\"2\" minRecords=\"4294967295\"/>");
}

// The open methods hand out a reference to the stored value, so nothing can refuse an assignment.
// They drop the remembered verdict instead, and the next check looks at the values again.
TEST_F(SettingsTest, valuesStoredThroughOpenAreCheckedByTheCheck) {
  QRXGMiningSettings settings;
  // Builds settings that comply: a data specification with one named and typed field, plus exactly
  // one kind of function settings. Each later failure then comes from the one value changed.
  settings.openLogicalDataSpec().addMiningField();
  QRXGMiningField& field = settings.openLogicalDataSpec().openMiningFields()[0];
  field.setName(QRXString("f"));
  field.setType(1);
  QRXGClasSettings& clas = settings.openClasSettings();
  EXPECT_EQ(verdict(settings), passes());
  clas.openCostRate() = 150;
  // Opening an attribute of the child also drops the verdict of its parent. Otherwise the settings
  // would go on answering with the pass from the line before.
  EXPECT_EQ(settings.getFlags().complianceChecked(), 0);
  EXPECT_EQ(verdict(clas), fails(2, 19));
  // The parent reports the id of the failing child, 19, and not its own 26.
  EXPECT_EQ(verdict(settings), fails(2, 19));
  // The cost rate is put right first, so that the tree depth is the only fault and its id 18 shows
  // up two levels higher.
  clas.openCostRate() = 1;
  clas.openTreeClasSettings().openMaxTreeDepth() = 0;
  EXPECT_EQ(verdict(settings), fails(2, 18));
  clas.resetTreeClasSettings();
  EXPECT_EQ(verdict(settings), passes());

  settings.openMinPercentData() = 100.01;
  EXPECT_EQ(verdict(settings), fails(2, 26));
  // 100 is on the inclusive bound, so the next failure comes from the execution time alone, though
  // the verdict reads the same.
  settings.openMinPercentData() = 100;
  settings.openDesiredExecutionTime() = 0;
  EXPECT_EQ(verdict(settings), fails(2, 26));
  // Resetting an optional attribute keeps the verdict; open drops it.
  settings.resetDesiredExecutionTime();
  EXPECT_EQ(verdict(settings), fails(2, 26));
  settings.openDesiredExecutionTime() = 60;
  EXPECT_EQ(verdict(settings), passes());

  settings.addFieldUsageEntry();
  QRXGFieldUsageEntry& entry = settings.openFieldUsageEntries()[0];
  entry.openWeight() = 0;
  // The missing field comes first.
  EXPECT_EQ(verdict(settings), fails(3, 25));
  // With the required field in place, the weight of 0 surfaces and the code goes from 3 to 2.
  entry.setField(QRXString("f"));
  EXPECT_EQ(verdict(settings), fails(2, 25));
  entry.openWeight() = 1;
  // The weight is valid again, so the scale of 0 is the only fault; it belongs to the nested
  // element with id 24.
  entry.openFieldUsageClus().openSimilarityScale() = 0;
  EXPECT_EQ(verdict(settings), fails(2, 24));
  entry.resetFieldUsageClus();
  EXPECT_EQ(verdict(settings), passes());

  // The elements from here on have no parent, which shows that each one checks its own attributes.
  QRXGRuleSettings rules;
  rules.openMaxRuleLength() = 1;
  EXPECT_EQ(verdict(rules), fails(2, 17));
  QRXGDemClusSettings dem;
  // NaN is caught by the check as well as by the setter.
  dem.openSimilarityThreshold() = std::nan("");
  EXPECT_EQ(verdict(dem), fails(2, 20));
  QRXGRegSettings reg;
  reg.openRSquared() = -0.5;
  EXPECT_EQ(verdict(reg), fails(2, 22));
  QRXGClusSettings clus;
  clus.openMaxNumberOfClusters() = 0;
  EXPECT_EQ(verdict(clus), fails(2, 21));
}

// Wrong child counts do not stop a parse; they are marked on the element and reported by the
// check. Each body is read as a MiningSettings document of its own.
TEST_F(SettingsTest, contentModelOfTheMiningSettings) {
  // A valid specification, so that the cases built on it fail only for what they add.
  const char* lds = "<LogicalDataSpec><MiningField name=\"f\" type=\"numerical\"/></LogicalDataSpec>";
  struct Case {
    const char* what;
    std::string body;
    Verdict expected;
  };
  // Id 26 is the settings element itself; other ids name a child. The first failing child in
  // document order is reported, not the one with the lowest id: a bad matrix (14) ahead of a bad
  // specification (10) gives 14.
  const Case cases[] = {
      {"one function settings", std::string(lds) + "<RegSettings/>", passes()},
      {"no data specification", "<RegSettings/>", fails(1, 26)},
      {"no function settings", lds, fails(1, 26)},
      {"two function settings", std::string(lds) + "<ClusSettings/><RegSettings/>", fails(1, 26)},
      {"a second ClusSettings", std::string(lds) + "<ClusSettings/><ClusSettings/>", fails(1, 26)},
      // The mark of the second one outlives the children read after it.
      {"a second data specification before more children",
       std::string(lds) + lds + "<CategoryMatrix name=\"c\"/><RegSettings/><FieldUsageEntry field=\"f\"/>",
       fails(1, 26)},
      {"two DemClusSettings", std::string(lds) + "<ClusSettings><DemClusSettings/><DemClusSettings/></ClusSettings>",
       fails(1, 21)},
      {"a failing category matrix first",
       "<CategoryMatrix name=\"c\"/><LogicalDataSpec/><RegSettings/>", fails(1, 14)},
      {"a failing data specification", "<LogicalDataSpec/><RegSettings/>", fails(1, 10)},
      {"two ItemConstraints", std::string(lds) + "<RuleSettings><ItemConstraints><Item name=\"i\"/></ItemConstraints>"
                                                "<ItemConstraints/></RuleSettings>",
       fails(1, 17)},
      {"two TreeClasSettings", std::string(lds) + "<ClasSettings><TreeClasSettings/><TreeClasSettings/></ClasSettings>",
       fails(1, 19)},
      {"two FieldUsageClus", std::string(lds) + "<RegSettings/><FieldUsageEntry field=\"f\"><FieldUsageClus/>"
                                               "<FieldUsageClus/></FieldUsageEntry>",
       fails(1, 25)},
      {"two FieldUsageDemClus",
       std::string(lds) + "<RegSettings/><FieldUsageEntry field=\"f\"><FieldUsageClus><FieldUsageDemClus/>"
                          "<FieldUsageDemClus/></FieldUsageClus></FieldUsageEntry>",
       fails(1, 24)},
      {"entry without field", std::string(lds) + "<RegSettings/><FieldUsageEntry weight=\"2\"/>", fails(3, 25)},
  };
  for (const Case& c : cases) {
    // A new element for each case keeps children and marks of one case out of the next.
    QRXGMiningSettings settings;
    const std::string doc = "<MiningSettings>" + c.body + "</MiningSettings>";
    ASSERT_EQ(settings.parseString(QRXString(doc.c_str())), 0) << c.what;
    EXPECT_EQ(verdict(settings), c.expected) << c.what;
  }
}

// The texts depend only on the element type and attribute, so they can be asked of new, empty
// elements without any failing value.
TEST_F(SettingsTest, constraintTexts) {
  struct Case {
    const char* element;
    const char* attribute;
    const char* constraint;
  };
  // All calls share these three strings, so each call has to overwrite all of them; a text left
  // over from the call before would fail the comparison.
  QRXString e, a, t;
  // Reads the shared strings by reference, so it must directly follow the call whose result it
  // compares.
  auto expect = [&](const Case& c) {
    EXPECT_STREQ(e.c_str(), c.element);
    EXPECT_STREQ(a.c_str(), c.attribute);
    EXPECT_STREQ(t.c_str(), c.constraint);
  };
  // Bounds of whole numbers are written without a decimal point ("> 1"), those of reals with one
  // (">= 0.").
  QRXGRuleSettings().createErrorInfosForMaxRuleLength(e, a, t);
  expect({"RuleSettings", "maxRuleLength", "maxRuleLength> 1"});
  QRXGRuleSettings().createErrorInfosForMinConfidence(e, a, t);
  expect({"RuleSettings", "minConfidence", "minConfidence>= 0.  AND  minConfidence <= 100."});
  QRXGRuleSettings().createErrorInfosForMinSupport(e, a, t);
  expect({"RuleSettings", "minSupport", "minSupport>= 0.  AND  minSupport <= 100."});
  QRXGTreeClasSettings().createErrorInfosForMaxPurity(e, a, t);
  expect({"TreeClasSettings", "maxPurity", "maxPurity>= 0.  AND  maxPurity <= 100."});
  QRXGTreeClasSettings().createErrorInfosForMaxTreeDepth(e, a, t);
  expect({"TreeClasSettings", "maxTreeDepth", "maxTreeDepth> 0"});
  QRXGTreeClasSettings().createErrorInfosForMinRecords(e, a, t);
  expect({"TreeClasSettings", "minRecords", "minRecords> 0"});
  QRXGClasSettings().createErrorInfosForCostRate(e, a, t);
  expect({"ClasSettings", "costRate", "costRate>= 0.  AND  costRate <= 100."});
  QRXGDemClusSettings().createErrorInfosForSimilarityThreshold(e, a, t);
  expect({"DemClusSettings", "similarityThreshold",
          "similarityThreshold>= 0.  AND  similarityThreshold <= 1."});
  QRXGClusSettings().createErrorInfosForMaxNumberOfClusters(e, a, t);
  expect({"ClusSettings", "maxNumberOfClusters", "maxNumberOfClusters> 0"});
  QRXGRegSettings().createErrorInfosForRSquared(e, a, t);
  expect({"RegSettings", "RSquared", "RSquared>= 0.  AND  RSquared <= 1."});
  QRXGFieldUsageClus().createErrorInfosForSimilarityScale(e, a, t);
  expect({"FieldUsageClus", "similarityScale", "similarityScale> 0."});
  QRXGFieldUsageEntry().createErrorInfosForWeight(e, a, t);
  expect({"FieldUsageEntry", "weight", "weight> 0."});
  QRXGMiningSettings().createErrorInfosForDesiredExecutionTime(e, a, t);
  expect({"MiningSettings", "desiredExecutionTime", "desiredExecutionTime> 0"});
  QRXGMiningSettings().createErrorInfosForMinPercentData(e, a, t);
  // There is no blank after >= here, unlike in the minConfidence text. The comparison is exact, so
  // the spacing counts.
  expect({"MiningSettings", "minPercentData", "minPercentData>=0.  AND  minPercentData <= 100."});
}

// The valid numbers are 1 to 5. An absent usage type still reads as 1, and only rc = -2 tells it
// from one that was set.
TEST_F(SettingsTest, usageTypesAreNumberedFromOne) {
  QRXGFieldUsageEntry entry;
  entry.setField(QRXString("f"));
  short rc = 0;
  EXPECT_EQ(static_cast<uint32_t>(entry.getUsageType(rc)), 1u);
  EXPECT_EQ(rc, -2);
  // Set back by hand, so that the -2 expected below can only come from the next call.
  rc = 0;
  // The word of an absent value is empty, although its number reads as 1.
  EXPECT_STREQ(entry.getUsageTypeString(rc).c_str(), "");
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(written(entry), "<FieldUsageEntry field=\"f\"/>");
  // 0 and 6 are the neighbours of the valid range 1 to 5; both are refused, and the attribute
  // stays absent.
  EXPECT_EQ(entry.setUsageType(0), -2);
  EXPECT_EQ(entry.setUsageType(6), -2);
  EXPECT_EQ(entry.setUsageType(QRXString("Target")), -2);
  EXPECT_EQ(entry.containsUsageType(), 0);
  const char* words[] = {"active", "supplementary", "target", "item", "group"};
  // Words are indexed from 0 and values from 1: for v = 3 the word is words[2], "target". Setting
  // by that word must give 3 again.
  for (uint32_t v = 1; v <= 5; ++v) {
    rc = 0;
    EXPECT_EQ(entry.setUsageType(static_cast<int32_t>(v)), 0);
    EXPECT_STREQ(entry.getUsageTypeString(rc).c_str(), words[v - 1]);
    EXPECT_EQ(entry.setUsageType(QRXString(words[v - 1])), 0);
    EXPECT_EQ(static_cast<uint32_t>(entry.getUsageType(rc)), v);
    EXPECT_EQ(rc, 0);
  }
  // The assignment bypasses the setter that refused 0 above. The stored 0 is then read and written
  // as the first word.
  entry.openUsageType() = QRXGFieldUsageEntry::UsageTypeValue(0);
  EXPECT_STREQ(entry.getUsageTypeString(rc).c_str(), "active");
  EXPECT_EQ(written(entry), "<FieldUsageEntry field=\"f\" usageType=\"active\"/>");
  QRXGFieldUsageEntry read;
  ASSERT_EQ(read.parseString(QRXString("<FieldUsageEntry field=\"f\" usageType=\"group\"/>")), 0);
  EXPECT_EQ(static_cast<uint32_t>(read.getUsageType(rc)), 5u);
  // A reset brings back both the number 1 and the absence of the attribute.
  read.reset();
  EXPECT_EQ(static_cast<uint32_t>(read.getUsageType(rc)), 1u);
  EXPECT_EQ(read.containsUsageType(), 0);

  QRXGFieldUsageDemClus dem;
  // The number goes in without passing a setter, so the word lookup itself has to cope with it.
  dem.openValueWeighting() = QRXGFieldUsageDemClus::ValueWeightingValue(8);
  EXPECT_STREQ(dem.getValueWeightingString(rc).c_str(), "log");
  EXPECT_EQ(dem.setValueWeighting(QRXString("compProb")), 0);
  EXPECT_EQ(written(dem), "<FieldUsageDemClus valueWeighting=\"compProb\"/>");
  EXPECT_EQ(entry.setOutlierTreatment(3), -2);
  EXPECT_EQ(entry.setOutlierTreatment(QRXString("asExtreme")), 0);
  EXPECT_STREQ(entry.getOutlierTreatmentString(rc).c_str(), "asExtreme");
}

// Follows references by name while entries and matrices are added, named and removed. Targets are
// compared by address, because equal names alone would not show which element was found.
TEST_F(SettingsTest, entriesAndMatricesAreKeyedAndReferToEachOther) {
  QRXGDataMining root;
  // Must come before the parse: references are recorded only while tracking is on.
  track(root);
  // Holds two entries with the same key "f", and a costMatrix that names no matrix, the only
  // reference without a target.
  ASSERT_EQ(root.parseString(QRXString(
                "<DataMining><MiningData tableName=\"T\"><Column alias=\"f\" name=\"F\"/></MiningData>"
                "<MiningSettings><CategoryMatrix name=\"sim\"><CategoryTable actualValueCol=\"a\" "
                "predictedValueCol=\"p\" tableName=\"t\" weightCol=\"w\"/></CategoryMatrix>"
                "<LogicalDataSpec><MiningField name=\"f\" type=\"categorical\"/></LogicalDataSpec>"
                "<ClasSettings costMatrix=\"cost\"/>"
                "<FieldUsageEntry field=\"f\"><FieldUsageClus similarityMatrix=\"sim\"/></FieldUsageEntry>"
                "<FieldUsageEntry field=\"f\"/></MiningSettings></DataMining>")),
            0);
  short rc = 0;
  const QRXGMiningSettings& s = root.getMiningSettings(rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(s.getNbOfFieldUsageEntries(), 2u);
  // With a duplicate key the lookup returns the first entry.
  EXPECT_EQ(&s.getFieldUsageEntryWithKey(QRXString("f"), rc), &s.getFieldUsageEntry(0, rc));
  // The column alias in the mining data is also "f", but the reference leads to the mining field.
  EXPECT_EQ(s.getFieldUsageEntry(0, rc).getPtrToTargetOfField(),
            &s.getLogicalDataSpec(rc).getMiningField(0, rc));
  EXPECT_EQ(s.getFieldUsageEntry(0, rc).getFieldUsageClus(rc).getPtrToTargetOfSimilarityMatrix(),
            &s.getCategoryMatrixWithKey(QRXString("sim"), rc));
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(s.getClasSettings(rc).getPtrToTargetOfCostMatrix(), nullptr);
  EXPECT_EQ(root.hasDanglingReferences(), 1);
  // The same object as s, so changes made through open are seen through s.
  QRXGMiningSettings& open = root.openMiningSettings();
  open.addCategoryMatrix();
  // Giving the new matrix its name is enough to resolve the waiting reference; costMatrix itself
  // is not touched.
  open.openCategoryMatrices()[1].setName(QRXString("cost"));
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  EXPECT_EQ(s.getClasSettings(rc).getPtrToTargetOfCostMatrix(), &s.getCategoryMatrix(1, rc));
  // Removes one entry, not every entry with that key: two become one.
  EXPECT_EQ(open.removeFieldUsageEntryWithKey(QRXString("f")), 0);
  EXPECT_EQ(s.getNbOfFieldUsageEntries(), 1u);
  EXPECT_EQ(open.removeCategoryMatrixWithKey(QRXString("sim")), 0);
  // The clustering usage that named "sim" went with the first entry.
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  // The reference goes before its target. After "sim" was removed, "cost" has moved to index 0,
  // and removing it first would leave costMatrix dangling.
  open.openClasSettings().resetCostMatrix();
  open.removeCategoryMatrix(0);
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  EXPECT_EQ(written(open),
            "<MiningSettings><LogicalDataSpec><MiningField name=\"f\" type=\"categorical\"/></LogicalDataSpec>"
            "<ClasSettings/><FieldUsageEntry field=\"f\"/></MiningSettings>");
}

}  // namespace
