// Build and test tasks through their entry points, and the registration
// table: argument counts, SQL names across both libraries, older names.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXEntryTable.h"
#include "QRXModelingFrame.h"
#include "qrxrec.h"
#include "modeling_test_support.h"

namespace {

// Two columns, age and risk, whose names recur as the fields in kTaskSpec. Settings and data must
// agree in these names, as a task joins both.
const std::string kTaskData =
    "<DataMining><MiningData tableName=\"customers\"><Column name=\"age\" sqlType=\"INTEGER\"/>"
    "<Column name=\"risk\" sqlType=\"VARCHAR\"/></MiningData></DataMining>";
// The bare element without its DataMining root, because taskSettings() nests it in the settings.
// The test of the old names adds the root itself where it needs a specification document.
const std::string kTaskSpec =
    "<LogicalDataSpec><MiningField name=\"age\" type=\"numerical\"/><MiningField name=\"risk\" "
    "type=\"categorical\"/></LogicalDataSpec>";

// The kind comes before the field usages and both stand behind the specification they refer to.
std::string taskSettings(const std::string& kind, const std::string& usages = "") {
  return "<DataMining><MiningSettings>" + kTaskSpec + kind + usages +
         "</MiningSettings></DataMining>";
}

// Risk is the target because a classification target has to be categorical.
const std::string kClasSettings =
    taskSettings("<ClasSettings/>", "<FieldUsageEntry field=\"risk\" usageType=\"target\"/>");
const std::string kClusSettings = taskSettings("<ClusSettings/>");
// Rules need both a group and an item field. The same settings without these two entries are what
// the refusal test uses for message 1255.
const std::string kRuleSettings =
    taskSettings("<RuleSettings/>",
                 "<FieldUsageEntry field=\"age\" usageType=\"group\"/><FieldUsageEntry "
                 "field=\"risk\" usageType=\"item\"/>");

// A task made by its definer; inputs after the self input, "" for NULL.
std::string taskDefine(const char* symbol, const std::vector<std::string>& inputs) {
  // inputs[i] becomes input i + 1, as input 0 is the self document. A failed call is reported and
  // its output returned anyway, so this helper suits only tasks that must succeed.
  ModelingCall call(symbol);
  call.text(0, "");
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].empty())
      call.null(static_cast<int32_t>(i + 1));
    else
      call.text(static_cast<int32_t>(i + 1), inputs[i]);
  }
  call.run();
  EXPECT_EQ(call.state(), "00000") << symbol << ": " << call.message();
  return call.out();
}

class ModelingTaskTest : public ModelingTest {};

}  // namespace

TEST_F(ModelingTaskTest, buildTasksJoinTheirDocuments) {
  const std::string clas =
      taskDefine("udf_defClasBldTask", {kTaskData, kTaskData, kClasSettings});
  // The attribute appears because validation data was given as the second input. Clustering takes
  // no such input, so its task must not mention it.
  EXPECT_NE(clas.find("validData="), std::string::npos) << clas;
  const std::string clus = taskDefine("udf_defClusBldTask", {kTaskData, kClusSettings});
  EXPECT_EQ(clus.find("validData"), std::string::npos) << clus;

  ModelingCall settings("udf_getClasSettings");
  settings.text(0, clas).run();
  // rfind with position 0 tests for a prefix. The settings come back as the bare element, without
  // the DataMining root they had when they were put in.
  EXPECT_EQ(settings.out().rfind("<MiningSettings>", 0), 0u) << settings.out();
  ModelingCall training("udf_getRuleTrnData");
  training.text(0, taskDefine("udf_defRuleBldTask", {kTaskData, kRuleSettings})).run();
  EXPECT_EQ(training.out().rfind("<MiningData ", 0), 0u) << training.out();
  EXPECT_NE(training.out().find("tableName=\"customers\""), std::string::npos);

  // Without validation data there is none to read back.
  ModelingCall validation("udf_getClasValData");
  // Training and validation data are the same document in the first task of this test; here the
  // second input is NULL. Asking for it is then a refusal with a message, not a plain NULL as for
  // an error table that was not set.
  validation.text(0, taskDefine("udf_defClasBldTask", {kTaskData, "", kClasSettings})).run();
  EXPECT_EQ(validation.messageNumber(), 1262);
  EXPECT_TRUE(validation.isNull());
}

TEST_F(ModelingTaskTest, aBuildTaskNeedsSettingsTrainingDataAndRoles) {
  struct Case {
    const char* symbol;
    std::vector<std::string> inputs;
    int32_t message;
  };
  // In order: no settings, no training data, settings without a target, and settings without group
  // and item fields. The third also has no validation data, which is allowed, so its message is
  // about the target.
  const std::vector<Case> cases = {
      {"udf_defClasBldTask", {kTaskData, kTaskData, ""}, 1264},
      {"udf_defClasBldTask", {"", kTaskData, kClasSettings}, 1261},
      {"udf_defRegBldTask", {kTaskData, "", taskSettings("<RegSettings/>")}, 1257},
      {"udf_defRuleBldTask", {kTaskData, taskSettings("<RuleSettings/>")}, 1255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " " + std::to_string(c.message));
    // Filled by hand and not through taskDefine(), because that helper reports any state other
    // than 00000 as a failure.
    ModelingCall call(c.symbol);
    call.text(0, "");
    for (size_t i = 0; i < c.inputs.size(); ++i) {
      if (c.inputs[i].empty())
        call.null(static_cast<int32_t>(i + 1));
      else
        call.text(static_cast<int32_t>(i + 1), c.inputs[i]);
    }
    call.run();
    EXPECT_EQ(call.messageNumber(), c.message);
    EXPECT_EQ(call.state(), "38M01");
    EXPECT_TRUE(call.isNull());
  }
}

TEST_F(ModelingTaskTest, aTestTaskNeedsAllFiveInputs) {
  // In the order of the inputs: test data, model table, model column, column of the identifier and
  // the identifier itself.
  const std::vector<std::string> inputs = {kTaskData, "models", "model", "id", "m1"};
  ModelingCall full("udf_defClasTestTask");
  full.text(0, "");
  for (int32_t i = 0; i < 5; ++i) full.text(i + 1, inputs[static_cast<size_t>(i)]);
  full.run();
  ASSERT_EQ(full.state(), "00000") << full.message();
  const char* getters[] = {"udf_getClasMdlTab", "udf_getClasMdlCol", "udf_getClasMdlIdCol",
                           "udf_getClasMdlId"};
  // The getters start with the second input: getter k is compared with inputs[k + 1], so the first
  // one expects "models" and the last one "m1".
  for (int32_t k = 0; k < 4; ++k) {
    ModelingCall get(getters[k]);
    get.text(0, full.out()).run();
    EXPECT_EQ(get.out(), inputs[static_cast<size_t>(k + 1)]) << getters[k];
  }
  // Runs over the inputs of the call, where 1 is the test data and 5 the model identifier.
  // Everything is filled in and then one input is set to NULL, so each refusal has a single cause.
  for (int32_t missing = 1; missing <= 5; ++missing) {
    SCOPED_TRACE(missing);
    ModelingCall call("udf_defRegTestTask");
    call.text(0, "");
    for (int32_t i = 0; i < 5; ++i) call.text(i + 1, inputs[static_cast<size_t>(i)]);
    call.null(missing).run();
    EXPECT_EQ(call.messageNumber(), 1280);
    EXPECT_TRUE(call.isNull());
  }
}

TEST_F(ModelingTaskTest, errorAndProgressTables) {
  const std::string task = taskDefine("udf_defClusBldTask", {kTaskData, kClusSettings});
  ModelingCall set("udf_setErrorTab");
  set.text(0, task).text(1, "errors").run();
  ModelingCall get("udf_getErrorTab");
  get.text(0, set.out()).run();
  EXPECT_EQ(get.out(), "errors");
  // The output of the first run is the document of the second, so the table name is present when
  // NULL is to remove it. Input 0 has to be replaced as well, or the call would start again from
  // the task without a name.
  set.text(0, set.out()).null(1).run();
  EXPECT_EQ(set.out().find("errorTable"), std::string::npos) << set.out();
  get.text(0, set.out()).run();
  // Once the name is removed the getter gives NULL with state 00000, so a task without an error
  // table is no failure.
  EXPECT_TRUE(get.isNull());
  EXPECT_EQ(get.state(), "00000");

  // Table names: 299 bytes are returned, 300 refused with the bound 300.
  ModelingCall test("udf_defClasTestTask");
  test.text(0, "").text(1, kTaskData).text(2, "m").text(3, "c").text(4, "i").text(5, "1").run();
  // One length on each side of the bound. Both names are set in the same way, and it is the
  // reading of the 300-byte name that is checked for message 5003.
  for (size_t length : {299u, 300u}) {
    ModelingCall progress("udf_setProgTabTT");
    const std::string name(length, 'p');
    progress.text(0, test.out()).text(1, name).run();
    ModelingCall read("udf_getProgTabTT");
    read.text(0, progress.out()).run();
    if (length == 299) {
      EXPECT_EQ(read.out(), name);
    } else {
      EXPECT_EQ(read.messageNumber(), 5003);
      // Name length and bound are equal in this case, so both texts of the message are "300".
      EXPECT_EQ(lastArg(1), "300");
      EXPECT_EQ(lastArg(2), "300");
    }
  }
}

TEST_F(ModelingTaskTest, argumentCountsAreThoseOfTheCallingConvention) {
  // The count goes beyond the SQL inputs and result: udf_setErrorTab takes a document and a name
  // and yet has 13 arguments. If a row gets another parameter or parameter type, its number here
  // has to be worked out anew.
  const std::map<std::string, int32_t> counts = {
      {"udf_defMiningData", 13},  {"udf_setColumns", 13},      {"udf_setWhereClause", 13},
      {"udf_getWhereClause", 10}, {"udf_getNumColumns", 10},   {"udf_genDataSpec", 11},
      {"udf_getColumnName", 12},  {"udf_getFldAlias", 12},     {"udf_setFldAlias", 15},
      {"udf_defClasBldTask", 20}, {"udf_defRegBldTask", 20},   {"udf_defClusBldTask", 17},
      {"udf_defRuleBldTask", 17}, {"udf_defClasTestTask", 22}, {"udf_defRegTestTask", 22},
      {"udf_getClasSettings", 11}, {"udf_getRegValData", 11},  {"udf_getErrorTab", 10},
      {"udf_setErrorTab", 13},    {"udf_setProgTabTT", 13},    {"udf_getRegMdlId", 10},
      {"stp_setEnv", 8},          {"stp_getEnv", 7},           {"udf_getLastErrors", 22},
  };
  for (const auto& c : counts)
    EXPECT_EQ(modelingEntry(c.first.c_str()).argumentCount(), c.second) << c.first;
  // Every row's entry point finds its row (and so takes its arguments).
  int32_t n = 0;
  const QRXUdfEntry* rows = qrxxEntryTable(&n);
  for (int32_t i = 0; i < n; ++i) {
    // The search covers the symbols that begin with u, which leaves out the stp_ procedures, and
    // udf_getLastErrors is passed over by name.
    if (rows[i].symbol[0] != 'u' || std::string(rows[i].symbol) == "udf_getLastErrors") continue;
    EXPECT_NE(qrxxFindRow(rows[i].symbol), nullptr) << rows[i].symbol;
  }
}

TEST_F(ModelingTaskTest, noSqlNameAndArgumentCountIsRegisteredTwice) {
  std::set<std::string> seen;
  // Seen collects the names of the tables handled so far, so each table is compared with the ones
  // before it.
  for (auto table : {qrxdallEntryTable, qrxrecEntryTable, qrxxEntryTable}) {
    int32_t n = 0;
    const QRXUdfEntry* rows = table(&n);
    // Repeats within one table fall together in this set and do not fail the test. Only a key that
    // an earlier table has already put into seen does.
    std::set<std::string> own;
    for (int32_t i = 0; i < n; ++i) {
      // Ordinary SQL names do not depend on case, so they are compared in lower case. The input
      // count is part of the key because functions of one name may differ in their number of
      // inputs.
      std::string name = rows[i].sqlName;
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
      own.insert(name + "/" + std::to_string(rows[i].inputCount));
    }
    for (const std::string& key : own) EXPECT_TRUE(seen.insert(key).second) << key;
  }
}

TEST_F(ModelingTaskTest, everyOldNameGivesWhatItsCurrentNameGives) {
  const std::string clas = taskDefine("udf_defClasBldTask", {kTaskData, "", kClasSettings});
  const std::string clus = taskDefine("udf_defClusBldTask", {kTaskData, kClusSettings});
  const std::string rule = taskDefine("udf_defRuleBldTask", {kTaskData, kRuleSettings});
  ModelingCall test("udf_defClasTestTask");
  test.text(0, "").text(1, kTaskData).text(2, "m").text(3, "c").text(4, "i").text(5, "1").run();
  // The task functions' inputs; the others take one document of their
  // class and plain values.
  const std::map<std::string, std::vector<std::string>> taskInputs = {
      {"udf_defClasBldTask", {"", kTaskData, kTaskData, kClasSettings}},
      {"udf_getClasTrnData", {clas}},
      {"udf_getClasValData", {clas}},
      {"udf_getClasSettings", {clas}},
      {"udf_defClusBldTask", {"", kTaskData, kClusSettings}},
      {"udf_getClusTrnData", {clus}},
      {"udf_getClusSettings", {clus}},
      {"udf_defRuleBldTask", {"", kTaskData, kRuleSettings}},
      {"udf_getRuleTrnData", {rule}},
      {"udf_getRuleSettings", {rule}},
      {"udf_getClasTestData", {test.out()}},
  };
  const std::string spec = "<DataMining>" + kTaskSpec + "</DataMining>";
  // A document for each class that the remaining old names work on. The settings carry values such
  // as a cost rate, a number of clusters and an excluded item, so that getters have something to
  // return. A class that is not listed makes at() throw.
  const std::map<QRXXDocument, std::string> selves = {
      {QRXXDocument::MINING_DATA, kTaskData},
      {QRXXDocument::DATA_SPEC, spec},
      {QRXXDocument::CLAS_SETTINGS,
       taskSettings("<ClasSettings costRate=\"50\"/>",
                    "<FieldUsageEntry field=\"risk\" usageType=\"target\"/>")},
      {QRXXDocument::CLUS_SETTINGS,
       taskSettings("<ClusSettings maxNumberOfClusters=\"5\"/>")},
      {QRXXDocument::RULE_SETTINGS,
       taskSettings("<RuleSettings maxRuleLength=\"3\"><ItemConstraints type=\"excluding\">"
                    "<Item name=\"a\"/></ItemConstraints></RuleSettings>",
                    "<FieldUsageEntry field=\"risk\" usageType=\"group\"/>")},
  };
  int32_t n = 0;
  const QRXXOldName* old = qrxxOldEntryNames(&n);
  // The number is fixed, so a new old name makes this fail first. Its current function then needs
  // inputs that the rules below can supply, or an entry in taskInputs.
  ASSERT_EQ(n, 43);
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(old[i].oldSymbol);
    const QRXUdfEntry& current = modelingEntry(old[i].currentSymbol);
    // A copy of the current row in which only the function pointer is exchanged. Both calls thus
    // use the same parameter and result descriptions, and a difference can come only from the
    // entry point.
    QRXUdfEntry viaOld = current;
    viaOld.function = old[i].function;
    ModelingCall a(current), b(viaOld);
    // Found for the task functions listed above. All others get their inputs from the parameter
    // types: the self document by its class, 1 as position or code, 50.0 as a value inside 0..100,
    // and "risk" as text, which is a field of every specification used.
    const auto task = taskInputs.find(old[i].currentSymbol);
    for (int32_t k = 0; k < current.inputCount; ++k) {
      const QRXUdfParam& p = current.inputs[k];
      // Both calls receive the same value for each input in the same step, so they cannot drift
      // apart.
      for (ModelingCall* call : {&a, &b}) {
        if (task != taskInputs.end())
          call->text(k, task->second[static_cast<size_t>(k)]);
        else if (k == 0)
          call->text(k, selves.at(qrxxFindRow(current.symbol)->document));
        else if (p.type == QRXSqlType::DOCUMENT)
          call->text(k, spec);
        else if (p.type == QRXSqlType::INTEGER)
          call->integer(k, 1);
        else if (p.type == QRXSqlType::DOUBLE)
          call->real(k, 50.0);
        else
          call->text(k, "risk");
      }
    }
    a.run();
    b.run();
    // State and message are compared as well as values, so a pair that is refused in the same way
    // also counts as equal.
    EXPECT_EQ(a.state(), b.state());
    EXPECT_EQ(a.message(), b.message());
    EXPECT_EQ(a.isNull(), b.isNull());
    // The type of the first result decides which reader of the output applies.
    if (current.results[0].type == QRXSqlType::INTEGER)
      EXPECT_EQ(a.integerOut(), b.integerOut());
    else if (current.results[0].type == QRXSqlType::DOUBLE)
      EXPECT_EQ(a.realOut(), b.realOut());
    else
      EXPECT_EQ(a.out(), b.out());
    // The case shows something: a value, or a message.
    EXPECT_TRUE(!a.isNull() || a.messageNumber() != 0) << a.message();
  }
}
