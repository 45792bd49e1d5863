// Logical data specifications and mining settings through their entry
// points: each refused value with its message and texts, and values that
// read back.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modeling_test_support.h"

namespace {

// An argument of a case: text, integer, double or NULL.
struct SettingArg {
  char kind;
  std::string text;
  double number;
};
// These four helpers keep the case table short. si(2) stores 2.0 and call() casts it back to an
// integer, which loses nothing because a double holds each int32_t exactly.
SettingArg st(const std::string& s) { return {'T', s, 0}; }
SettingArg si(int32_t v) { return {'I', "", static_cast<double>(v)}; }
SettingArg sd(double v) { return {'D', "", v}; }
SettingArg sn() { return {'N', "", 0}; }

// city categorical, income and age numerical; a name mapping "nm" and a
// taxonomy "tx" whose maps are named "1" and "3"; city refers to both.
const std::string kSettingSpec =
    "<LogicalDataSpec><NameMapping name=\"nm\" tableName=\"NMT\" valueCol=\"v\" "
    "displayValueCol=\"d\"/><Taxonomy name=\"tx\"><CategoryMap name=\"1\" tableName=\"T1\" "
    "childCol=\"c\" parentCol=\"p\" nameMapping=\"nm\" mapType=\"0\"/><CategoryMap name=\"3\" "
    "tableName=\"T3\" childCol=\"c\" parentCol=\"p\" mapType=\"1\"/></Taxonomy>"
    "<MiningField name=\"city\" type=\"categorical\"><CategoricalProperties nameMapping=\"nm\" "
    "taxonomy=\"tx\"/></MiningField><MiningField name=\"income\" type=\"numerical\"/>"
    "<MiningField name=\"age\" type=\"numerical\"/></LogicalDataSpec>";
// The same specification as a document of its own, for functions that work on specifications;
// settingsOf() embeds the bare element. It must stay below kSettingSpec, as constants of one file
// are initialised from top to bottom.
const std::string kSettingSpecDoc = "<DataMining>" + kSettingSpec + "</DataMining>";

// Puts the element for the kind of settings, and whatever is to follow it, behind the
// specification, so that field names in a test can be checked against city, income and age.
std::string settingsOf(const std::string& kind, const std::string& rest = "") {
  return "<DataMining><MiningSettings>" + kSettingSpec + kind + rest +
         "</MiningSettings></DataMining>";
}

class ModelingSettingsTest : public ModelingTest {
 protected:
  // Runs one function: self goes to input 0 and args[i] to input i + 1. The call object is kept in
  // mvCalls, so the returned reference remains usable after further calls.
  ModelingCall& call(const char* symbol, const std::string& self,
                     const std::vector<SettingArg>& args) {
    mvCalls.emplace_back(new ModelingCall(symbol));
    ModelingCall& c = *mvCalls.back();
    c.text(0, self);
    for (size_t i = 0; i < args.size(); ++i) {
      const int32_t k = static_cast<int32_t>(i + 1);
      switch (args[i].kind) {
        case 'T': c.text(k, args[i].text); break;
        case 'I': c.integer(k, static_cast<int64_t>(args[i].number)); break;
        case 'D': c.real(k, args[i].number); break;
        // Takes kind N. Any other unknown letter is passed as NULL too.
        default: c.null(k); break;
      }
    }
    return c.run();
  }
  // Held through pointers so that growth of the vector does not move the call objects that tests
  // hold references to. They are freed with the fixture.
  std::vector<std::unique_ptr<ModelingCall>> mvCalls;
};

// One refused call: the message number expected and the texts inserted into that message, in their
// order. Where texts is empty the number alone is checked.
struct RefusedCase {
  const char* symbol;
  std::string self;
  std::vector<SettingArg> args;
  int32_t message;
  std::vector<std::string> texts;
};

}  // namespace

TEST_F(ModelingSettingsTest, refusedValuesGiveTheirMessages) {
  const std::string plain = settingsOf("");
  const std::string rule = settingsOf("<RuleSettings/>");
  // Most numeric cases sit just past a bound: 100.5 against 0..100, 1.0001 against 0..1, a rule
  // length of 1 against >1, and positions 0 and 4 among three fields. Keywords are matched with
  // their case, so "maxpur" is refused though 'MaxPur' is listed. The last text of a message is
  // not always the name of the called function: udf_getTreeClasPar reports setTreeClasPar. Usage
  // types depend on the kind: type 3 is refused for rule and clustering settings, whereas the
  // general list goes from 1 to 5.
  const std::vector<RefusedCase> cases = {
      // Data specifications.
      {"udf_setFldOutlLim", kSettingSpecDoc, {st("income"), sd(5), sd(5)}, 1207, {}},
      {"udf_setFldOutlLim", kSettingSpecDoc, {st("city"), sd(1), sd(2)}, 1206, {"city"}},
      {"udf_setFldType", kSettingSpecDoc, {st("city"), si(2)}, 1222, {}},
      {"udf_getFldName", kSettingSpecDoc, {si(0)}, 1202, {"0", "3"}},
      {"udf_getFldName", kSettingSpecDoc, {si(4)}, 1202, {"4", "3"}},
      {"udf_addDataSpecFld", kSettingSpecDoc, {st("city")}, 1200, {"city"}},
      {"udf_setFldNmp", kSettingSpecDoc, {st("income"), st("nm")}, 1204, {"income"}},
      {"udf_addNmp", kSettingSpecDoc, {st("n2"), st("T"), sn(), st("d")}, 1209, {}},
      {"udf_addTax", kSettingSpecDoc, {st("t2"), st("T"), st("c"), st("p"), sn(), si(2)}, 1214,
       {}},
      {"udf_addTaxMap", kSettingSpecDoc, {st("tx"), st("T1"), st("c"), st("p"), sn(), si(0)},
       1218, {}},
      // Common settings.
      {"udf_setMinData", plain, {sd(0)}, 1236, {"percentage", "0..100", "setMinData"}},
      {"udf_setMinData", plain, {sd(100.5)}, 1236, {"percentage", "0..100", "setMinData"}},
      {"udf_setExecTime", plain, {si(0)}, 1236, {"duration", ">0", "setExecTime"}},
      {"udf_getFldWeight", plain, {st("nope")}, 1234, {"MiningField", "nope", "getFldWeight"}},
      {"udf_setFldWeight", plain, {st("age"), sd(0)}, 1236, {"weight", ">0", "setFldWeight"}},
      {"udf_getFldOutlTreat", plain, {st("city")}, 1206, {"city"}},
      {"udf_setFldOutlTreat", plain, {st("age"), si(3)}, 1236,
       {"outlierTreatment", "0, 1, 2", "setFldOutlTreat"}},
      {"udf_setFldUsageType", rule, {st("city"), si(3)}, 1236,
       {"usageType", "1, 2, 4, 5", "setFldUsageType for DM_RuleSettings"}},
      {"udf_setFldUsageType", settingsOf("<ClusSettings/>"), {st("age"), si(3)}, 1236,
       {"usageType", "1, 2", "setFldUsageType for DM_ClusSettings"}},
      {"udf_setFldUsageType", plain, {st("age"), si(6)}, 1236,
       {"usageType", "1, 2, 3, 4, 5", "setFldUsageType"}},
      // Classification.
      {"udf_setTreeClasPar", plain, {st("MaxDth"), sd(0.9)}, 1236, {"MaxDth", ">0", "setMaxDth"}},
      {"udf_setTreeClasPar", plain, {st("maxpur"), sd(1)}, 1236,
       {"keyword", "'MaxPur','MaxDth','MinRec'", "setTreeClasPar"}},
      {"udf_getTreeClasPar", plain, {st("maxPur")}, 1236,
       {"keyword", "'MaxPur','MaxDth','MinRec'", "setTreeClasPar"}},
      {"udf_setClasCostRate", plain, {sd(100.01)}, 1236, {"percentage", "0..100", "setCostRate"}},
      {"udf_setCostMat", plain, {st("C"), st("a"), sn(), st("w")}, 1239, {}},
      {"udf_setClasTarget", plain, {st("income")}, 1243, {"income"}},
      {"udf_setClasTarget", plain, {st("nope")}, 1234, {"MiningField", "nope", "setClasTarget"}},
      // Clustering.
      {"udf_setMaxNumClus", plain, {si(0)}, 1236, {"number", ">0", "setMaxNumClus"}},
      {"udf_setDClusPar", plain, {st("SimThr"), sd(1.01)}, 1236,
       {"similarityThreshold", "0..1", "setDClusPar"}},
      {"udf_setDClusFldPar", plain, {st("city"), st("ValueWeighting"), st("complog")}, 1236,
       {"valWeight", "log,prob,compLog,compProb", "setFldValWeight"}},
      {"udf_setDClusFldPar", plain, {st("nope"), st("ValueWeighting"), st("log")}, 1234,
       {"MiningField", "nope", "setFldOutlTreat"}},
      {"udf_setFldSimMat", plain, {st("city"), st("m9")}, 1234,
       {"CategoryMatrix", "m9", "setFldSimMat"}},
      {"udf_addSimMat", plain, {st("m"), st("T"), st("a"), st("b"), sn()}, 1239, {}},
      {"udf_getSimMatName", plain, {si(0)}, 1245, {"0"}},
      {"udf_remSimMat", plain, {st("m9")}, 1244, {"m9"}},
      // Regression.
      {"udf_setRSquared", plain, {sd(1.0001)}, 1236, {"RSquared", "0..1", "setRSquared"}},
      {"udf_setRegTarget", plain, {st("city")}, 1246, {"city"}},
      // Association rules.
      {"udf_setMaxLen", plain, {si(1)}, 1236, {"maxRuleLen", ">1", "setMaxRuleLen"}},
      {"udf_setMinSupport", plain, {sd(100.5)}, 1236, {"minSupport", "0..100", "setMinSupport"}},
      {"udf_setMinConf", plain, {sd(100.5)}, 1236,
       {"minConfidence", "0..100", "setMinConfidence"}},
      {"udf_setConType", plain, {si(2)}, 1236, {"type", "0, 1", "setConstrType"}},
      {"udf_getConItem", plain, {si(0)}, 1237, {"getConItem"}},
      {"udf_remConItem", plain, {st("x")}, 1235, {"x"}},
      {"udf_setGroup", plain, {st("age")}, 1243, {"age"}},
      // Settings are of one kind: a setter of another kind refuses them.
      {"udf_setMaxNumClus", settingsOf("<ClasSettings/>"), {si(3)}, 1247, {"ClasSettings", "ClusSettings"}},
      {"udf_setCostMat", settingsOf("<ClusSettings/>"), {st("C"), st("a"), st("p"), st("w")}, 1247,
       {"ClusSettings", "ClasSettings"}},
  };
  for (const RefusedCase& c : cases) {
    // All cases share one test, so a failure is labelled with the function and the message number
    // of its case.
    SCOPED_TRACE(std::string(c.symbol) + " " + std::to_string(c.message));
    ModelingCall& r = call(c.symbol, c.self, c.args);
    EXPECT_EQ(r.messageNumber(), c.message) << r.message();
    // A refused call gives back NULL and not the unchanged document, so a caller that stores the
    // result without looking at the state would lose its settings.
    EXPECT_TRUE(r.isNull());
    // The texts are those of the last message, so they are compared before the next case makes
    // another call. lastArg() counts from 1 and texts from 0.
    for (size_t k = 0; k < c.texts.size(); ++k)
      EXPECT_EQ(lastArg(static_cast<int>(k + 1)), c.texts[k]) << "text " << k + 1;
  }
}

// Removing the similarity threshold adds no empty element.
TEST_F(ModelingSettingsTest, aNullThresholdLeavesNoDemographicElement) {
  // Two starting points: in the first there is nothing to remove and none may be added, in the
  // second the element holds the threshold alone and must go with it.
  for (const std::string& self : {settingsOf("<ClusSettings/>"),
                                  settingsOf("<ClusSettings><DemClusSettings similarityThreshold=\"0.5\"/></ClusSettings>")}) {
    ModelingCall& r = call("udf_setDClusPar", self, {st("SimThr"), sn()});
    EXPECT_EQ(r.state(), "00000") << r.message();
    // This check has to hold for the next one to mean anything, because "DemClusSettings" contains
    // "ClusSettings". With it absent, a hit on the shorter name is the settings element itself.
    EXPECT_EQ(std::string::npos, r.out().find("DemClusSettings")) << r.out();
    EXPECT_NE(std::string::npos, r.out().find("ClusSettings")) << r.out();
  }
}

TEST_F(ModelingSettingsTest, dataSpecificationEdits) {
  // A NULL type is categorical; limits set on a numerical field read back,
  // and a NULL limit removes both.
  const std::string numeric = call("udf_setFldType", kSettingSpecDoc, {st("city"), si(1)}).out();
  // Type 1 is numerical and 0 is categorical. City starts as categorical, is turned into 1 and
  // then goes back to 0 through NULL, so both readings depend on a setter having worked.
  EXPECT_EQ(call("udf_getFldType", numeric, {st("city")}).integerOut(), 1);
  const std::string categorical = call("udf_setFldType", numeric, {st("city"), sn()}).out();
  EXPECT_EQ(call("udf_getFldType", categorical, {st("city")}).integerOut(), 0);
  const std::string limited =
      call("udf_setFldOutlLim", kSettingSpecDoc, {st("age"), sd(1), sd(99)}).out();
  EXPECT_EQ(call("udf_getFldOutlLimUp", limited, {st("age")}).realOut(), 99.0);
  const std::string unlimited =
      call("udf_setFldOutlLim", limited, {st("age"), sd(1), sn()}).out();
  // Just the upper limit was passed as NULL, with 1 still given as the lower one. Searching for
  // "Bound" in the whole document covers both, since no other name or value in it has that text.
  EXPECT_EQ(unlimited.find("Bound"), std::string::npos) << unlimited;

  // A further map of "tx" (maps "1" and "3") is named "4"; a new taxonomy's
  // only map is "1", without a name mapping.
  const std::string more =
      call("udf_addTaxMap", kSettingSpecDoc, {st("tx"), st("T4"), st("c"), st("p"), sn(), si(0)})
          .out();
  // The new name follows the highest one in use. Counting the maps instead would give "3", which
  // is taken. The attributes are written in alphabetical order, and map type 0 appears as
  // "non-recursive".
  EXPECT_NE(more.find("<CategoryMap childCol=\"c\" mapType=\"non-recursive\" name=\"4\""),
            std::string::npos)
      << more;
  EXPECT_EQ(call("udf_getNumTaxMap", more, {st("tx")}).integerOut(), 3);
  const std::string added =
      call("udf_addTax", kSettingSpecDoc, {st("t2"), st("T"), st("c"), st("p"), sn(), si(1)}).out();
  // Maps are addressed by position from 1 within their taxonomy. The NULL mapping passed to
  // udf_addTax is read back as NULL.
  EXPECT_EQ(call("udf_getTaxParentNmp", added, {st("t2"), si(1)}).isNull(), true);
  EXPECT_EQ(call("udf_getTaxTabName", added, {st("t2"), si(1)}).out(), "T");
  // A NULL position picks no map: the getter returns NULL, and the removal hands back the document
  // exactly as it was.
  EXPECT_TRUE(call("udf_getTaxTabName", added, {st("t2"), sn()}).isNull());
  EXPECT_EQ(call("udf_remTaxMap", added, {st("t2"), sn()}).out(), added);

  // Removing the name mapping leaves no reference to it.
  const std::string removed = call("udf_remNmp", kSettingSpecDoc, {st("nm")}).out();
  // The quotes are part of the search, so it finds the name as an attribute value: in the mapping
  // itself, in category map "1" and in the properties of city. All three have to be gone.
  EXPECT_EQ(removed.find("\"nm\""), std::string::npos) << removed;
  EXPECT_EQ(call("udf_getNumNmp", removed, {}).integerOut(), 0);

  // Compatibility: every field of the self specification, with its type.
  const std::string small =
      "<DataMining><LogicalDataSpec><MiningField name=\"city\" type=\"categorical\"/>"
      "<MiningField name=\"income\" type=\"numerical\"/></LogicalDataSpec></DataMining>";
  // The test runs in one direction. The other specification also has age, which does not matter,
  // because only the fields of the self document are looked up.
  EXPECT_EQ(call("udf_isCompatible", small, {st(kSettingSpecDoc)}).integerOut(), 1);
  // Income becomes categorical here while the small specification has it numerical; this one
  // difference turns the answer into 0.
  const std::string otherType =
      call("udf_setFldType", kSettingSpecDoc, {st("income"), si(0)}).out();
  EXPECT_EQ(call("udf_isCompatible", small, {st(otherType)}).integerOut(), 0);
}

TEST_F(ModelingSettingsTest, settingsValuesReadBack) {
  const std::string empty = "";
  // A value that was not set is read as NULL with state 00000. NULL by itself is therefore no sign
  // of failure, and a caller has to look at the state to tell the two apart.
  EXPECT_TRUE(call("udf_getExecTime", empty, {}).isNull());
  EXPECT_EQ(call("udf_getExecTime", empty, {}).state(), "00000");
  // The bound itself is allowed: 100 is accepted here, while 100.5 is refused in the case table
  // above.
  const std::string set = call("udf_setMinData", settingsOf(""), {sd(100)}).out();
  EXPECT_EQ(call("udf_getMinData", set, {}).realOut(), 100.0);
  // A field without an entry weighs 1.0; a NULL weight on a weight-only entry
  // drops the entry, on an entry that also holds a usage type only the weight.
  EXPECT_EQ(call("udf_getFldWeight", set, {st("age")}).realOut(), 1.0);
  // The default is a real value, not a NULL, so a caller cannot tell from this getter whether a
  // weight was set.
  EXPECT_FALSE(call("udf_getFldWeight", set, {st("age")}).isNull());
  // The next documents branch from this one. Unweighed removes the weight straight away, and the
  // entry goes with it. Used first adds usage type 2, so after the same removal the entry stays
  // with "supplementary".
  const std::string weighed = call("udf_setFldWeight", set, {st("age"), sd(2)}).out();
  const std::string unweighed = call("udf_setFldWeight", weighed, {st("age"), sn()}).out();
  EXPECT_EQ(unweighed.find("FieldUsageEntry"), std::string::npos) << unweighed;
  const std::string used = call("udf_setFldUsageType", weighed, {st("age"), si(2)}).out();
  const std::string keptUsage = call("udf_setFldWeight", used, {st("age"), sn()}).out();
  EXPECT_NE(keptUsage.find("usageType=\"supplementary\""), std::string::npos) << keptUsage;

  // Tree parameters: MaxDth is kept whole.
  const std::string depth = call("udf_setTreeClasPar", empty, {st("MaxDth"), sd(7.9)}).out();
  EXPECT_EQ(call("udf_getTreeClasPar", depth, {st("MaxDth")}).realOut(), 7.0);
  const std::string records = call("udf_setTreeClasPar", empty, {st("MinRec"), sd(1.5)}).out();
  // The number of records is cut to a whole number too: 1.5 reads back as 1.0.
  EXPECT_EQ(call("udf_getTreeClasPar", records, {st("MinRec")}).realOut(), 1.0);

  // The cost matrix is named "0", or "1" when a matrix "0" exists; a second
  // call keeps the name; all NULL removes it.
  const std::string cost =
      call("udf_setCostMat", settingsOf(""), {st("C"), st("a"), st("p"), st("w")}).out();
  // The matrix is stored under its name and the settings refer to it through costMatrix. Both are
  // checked, as either one alone would leave the cost matrix unusable.
  EXPECT_NE(cost.find("<CategoryMatrix name=\"0\">"), std::string::npos) << cost;
  EXPECT_NE(cost.find("costMatrix=\"0\""), std::string::npos) << cost;
  EXPECT_EQ(call("udf_getCostMatPV", cost, {}).out(), "p");
  const std::string again =
      call("udf_setCostMat", cost, {st("C2"), st("a"), st("p2"), st("w")}).out();
  EXPECT_EQ(call("udf_getCostMatPV", again, {}).out(), "p2");
  // The first and the last hit are at the same place, so there is one matrix: the second call
  // replaced the contents of "0" and did not add "1".
  EXPECT_EQ(again.find("<CategoryMatrix "), again.rfind("<CategoryMatrix ")) << again;
  // A similarity matrix that takes the name "0" forces the cost matrix to the next name. Both
  // kinds share one set of names.
  const std::string similar =
      call("udf_addSimMat", settingsOf("<ClasSettings/>"), {st("0"), st("S"), st("a"), st("b"), st("s")}).out();
  const std::string cost1 =
      call("udf_setCostMat", similar, {st("C"), st("a"), st("p"), st("w")}).out();
  EXPECT_NE(cost1.find("costMatrix=\"1\""), std::string::npos) << cost1;
  // The cost matrix is counted along with the similarity matrix, so the result is 2.
  EXPECT_EQ(call("udf_getNumSimMat", cost1, {}).integerOut(), 2);
  // Only four NULLs together mean removal. A single NULL among values is refused with message
  // 1239, as in the case table.
  const std::string none = call("udf_setCostMat", cost, {sn(), sn(), sn(), sn()}).out();
  EXPECT_EQ(none.find("CategoryMatrix"), std::string::npos) << none;
  EXPECT_EQ(none.find("costMatrix"), std::string::npos) << none;

  // Similarity matrices: a second of the same name is refused; positions.
  EXPECT_EQ(call("udf_addSimMat", similar, {st("0"), st("S"), st("a"), st("b"), st("s")})
                .messageNumber(),
            1240);
  EXPECT_EQ(call("udf_getSimMatVal1", similar, {st("0")}).out(), "a");
  EXPECT_EQ(call("udf_getSimMatSim", similar, {st("0")}).out(), "s");
  // There is one matrix, so position 2 is just past the end. The refused position is the first
  // text of the message.
  EXPECT_EQ(call("udf_getSimMatName", similar, {si(2)}).messageNumber(), 1245);
  EXPECT_EQ(lastArg(1), "2");
  // The value keeps its exact spelling: "compProb" is accepted and read back, while "complog" is
  // refused in the case table.
  const std::string weighting =
      call("udf_setDClusFldPar", settingsOf(""), {st("city"), st("ValueWeighting"),
                                                  st("compProb")})
          .out();
  EXPECT_EQ(call("udf_getDClusFldPar", weighting, {st("city"), st("ValueWeighting")}).out(),
            "compProb");

  // Targets, groups and items hold their role alone.
  const std::string regSettings = call("udf_setRegTarget", settingsOf(""), {st("age")}).out();
  // A regression target must be numerical, which is why age is used; city would give message 1246.
  EXPECT_EQ(call("udf_getRegTarget", regSettings, {}).out(), "age");
  // City is made the group field and then the item field. A field has one usage, so the second
  // role replaces the first and the group reads as NULL afterwards.
  const std::string group = call("udf_setGroup", settingsOf(""), {st("city")}).out();
  const std::string item = call("udf_setItemFld", group, {st("city")}).out();
  EXPECT_EQ(call("udf_getItemFld", item, {}).out(), "city");
  EXPECT_TRUE(call("udf_getGroup", item, {}).isNull());

  // Item constraints.
  std::string items = call("udf_addConItem", settingsOf(""), {st("a")}).out();
  // Adding an item that is already there succeeds and changes nothing in the count, which stays at
  // 1.
  items = call("udf_addConItem", items, {st("a")}).out();
  EXPECT_EQ(call("udf_getNumConItem", items, {}).integerOut(), 1);
  // Setting the type to NULL removes the constraint as a whole: the items disappear with it, and
  // the type reads as NULL.
  const std::string cleared = call("udf_setConType", items, {sn()}).out();
  EXPECT_EQ(call("udf_getNumConItem", cleared, {}).integerOut(), 0);
  EXPECT_TRUE(call("udf_getConType", cleared, {}).isNull());
}
