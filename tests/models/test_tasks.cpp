// The build and test task documents.
#include <string>

#include <gtest/gtest.h>

#include "QRXDMBldTask.h"
#include "QRXDMTestTask.h"
#include "QRXDocumentTexts.h"
#include "document_test_support.h"

namespace {

using namespace qrxm;

class TaskTest : public ModelTest {};

QRXString q(const std::string& s) { return QRXString(s.c_str()); }
// Stands in for an argument whose null indicator is -1.
const QRXString kNoTaskText;

// Holds a task document together with the return code its constructor reports. A text passed in is
// a stored task to be read; without one the task starts empty and is filled by a def...Task()
// call.
template <class T>
struct Task {
  explicit Task(QRXDMMiningTask::KernelName kernel, const std::string& text = "")
      : doc(rc, kernel, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("1208"), q(text),
            QRXCallId()) {}
  // Must stay declared before doc: members are initialized in this order, so the 1 is set first
  // and the constructor of doc then replaces it. A test that finds 0 knows that the constructor
  // wrote it.
  short rc = 1;
  T doc;
  T* operator->() { return &doc; }
  std::string built() {
    // Starts at 1 so that the check proves buildXml() set it.
    short status = 1;
    const QRXString text = doc.buildXml(status);
    EXPECT_EQ(status, 0);
    return str(text);
  }
};
using BuildTask = Task<QRXDMBldTask>;
using TestTask = Task<QRXDMTestTask>;

// One column for each kind of SQL type the checks tell apart: DECIMAL, INTEGER, VARCHAR and none.
// The text has to end in the closing MiningData tag, since a test below cuts off those 13
// characters to add a column.
const std::string kTraining =
    "<MiningData tableName=\"T\"><Column name=\"a\" sqlType=\"DECIMAL\"/>"
    "<Column name=\"b\" sqlType=\"INTEGER\"/><Column name=\"c\" sqlType=\"VARCHAR\"/>"
    "<Column name=\"d\"/></MiningData>";

// Settings over fields given as name and type, with extra content.
std::string settings(const std::string& fields, const std::string& extra) {
  return "<MiningSettings><LogicalDataSpec>" + fields + "</LogicalDataSpec>" + extra +
         "</MiningSettings>";
}
std::string field(const std::string& name, const char* type) {
  return "<MiningField name=\"" + name + "\" type=\"" + type + "\"/>";
}
std::string usage(const std::string& name, const char* type) {
  return "<FieldUsageEntry field=\"" + name + "\" usageType=\"" + type + "\"/>";
}

const std::string kFields = field("b", "categorical") + field("c", "categorical");
// Has to stay below kFields, because these strings are built in the order of their definition.
const std::string kClasSettings = settings(kFields, usage("c", "target"));

TEST_F(TaskTest, aClassificationTaskNamesAndRefersToItsData) {
  BuildTask t(QRXDMMiningTask::classification);
  ASSERT_EQ(t.rc, 0);
  const std::string validation =
      "<MiningData tableName=\"V\"><Column name=\"b\"/><Column name=\"c\"/></MiningData>";
  // Each text is followed by its null indicator: 0 for a value, -1 for null. The task gives both
  // data elements a name and refers to them by it in the trainData and validData attributes.
  ASSERT_EQ(t->defClasBldTask(q(kTraining), 0, q(validation), 0,
                              q(kClasSettings), 0),
            0)
      << t->getErrorMsg().c_str();
  EXPECT_TRUE(quiet(t.doc));
  const std::string built = t.built();
  EXPECT_NE(built.find("<MiningTask trainData=\"trainData\" validData=\"validData\">"
                       "<MiningData name=\"trainData\" tableName=\"T\">"),
            std::string::npos)
      << built;
  EXPECT_NE(built.find("<MiningData name=\"validData\" tableName=\"V\"><Column"), std::string::npos);
  // The settings lacked ClasSettings: an empty one was added.
  EXPECT_NE(built.find("<ClasSettings/>"), std::string::npos) << built;

  QRXString text;
  short null = 1;
  // The input columns had no alias; the one handed back is the column's name.
  ASSERT_EQ(t->getValData(text, null), 0);
  EXPECT_EQ(str(text), "<MiningData name=\"validData\" tableName=\"V\"><Column alias=\"b\" name=\"b\"/>"
                       "<Column alias=\"c\" name=\"c\"/></MiningData>");
  ASSERT_EQ(t->getSettings(text, null), 0);
  EXPECT_EQ(null, 0);
  // A search that may only start at 0 tests for a prefix.
  EXPECT_EQ(str(text).rfind("<MiningSettings><LogicalDataSpec>", 0), 0u);

  // Null validation data is allowed when the task is defined and leaves no trace in the document.
  // Only asking for it later is an error: -2, a null result and a message.
  BuildTask noValidation(QRXDMMiningTask::classification);
  ASSERT_EQ(noValidation->defClasBldTask(q(kTraining), 0, kNoTaskText, -1, q(kClasSettings), 0), 0);
  const std::string one = noValidation.built();
  EXPECT_EQ(one.find("validData"), std::string::npos) << one;
  EXPECT_EQ(noValidation->getValData(text, null), -2);
  EXPECT_EQ(null, -1);
  EXPECT_TRUE(raised(noValidation.doc, kMsgNoValidationData, {}));
}

// Each case has one defect and must return -2 with its own message. Null settings and empty
// settings are told apart: the first gives kMsgNoSettings, the second kMsgNoSpecification. A
// column name used twice makes the training text invalid.
TEST_F(TaskTest, missingPartsAreReported) {
  const struct {
    std::string training;
    short trainingNull;
    std::string settings;
    short settingsNull;
    int32_t message;
  } cases[] = {
      {kTraining, 0, kClasSettings, -1, kMsgNoSettings},
      {kTraining, -1, kClasSettings, 0, kMsgNoTrainingData},
      {kTraining, 0, "", 0, kMsgNoSpecification},
      {kTraining, 0, "<MiningSettings", 0, kMsgSettingsText},
      {"<MiningData tableName=\"T\"><Column name=\"a\"/><Column name=\"a\"/></MiningData>", 0,
       kClasSettings, 0, kMsgTrainingText},
      {kTraining, 0, settings(kFields, ""), 0, kMsgNoTargetField},
      // c has no column: the task's reference has no target.
      {"<MiningData tableName=\"T\"><Column name=\"b\"/></MiningData>", 0,
       settings(field("b", "categorical"), usage("b", "target") + usage("x", "active")), 0,
       kMsgBadTask},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    BuildTask t(QRXDMMiningTask::classification);
    EXPECT_EQ(t->defClasBldTask(q(c.training), c.trainingNull, kNoTaskText, -1, q(c.settings),
                                c.settingsNull),
              -2);
    EXPECT_TRUE(raised(t.doc, c.message, {}));
  }
}

// DECIMAL does not fit a categorical field and VARCHAR does not fit a numerical one, while INTEGER
// passes as categorical. A column without SQL type fits both kinds.
TEST_F(TaskTest, fieldTypesMustFitTheirColumns) {
  const struct {
    std::string fields;
    short rc;
  } cases[] = {
      {field("a", "categorical"), -2},  // DECIMAL
      {field("c", "numerical"), -2},    // VARCHAR
      {field("b", "categorical"), 0},   // INTEGER
      {field("d", "numerical"), 0},     // no SQL type
      // A column without SQL type does not hide a later mismatch.
      {field("d", "categorical") + field("a", "categorical"), -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    BuildTask t(QRXDMMiningTask::regression);
    // The extra field b2 is a valid target for the regression, and its column has no SQL type. So
    // only the field under test can cause a failure.
    const std::string s = settings(c.fields + field("b2", "numerical"), usage("b2", "target"));
    const std::string training =
        kTraining.substr(0, kTraining.size() - 13) + "<Column name=\"b2\"/></MiningData>";
    EXPECT_EQ(t->defRegBldTask(q(training), 0, kNoTaskText, -1, q(s), 0), c.rc);
    if (c.rc != 0) {
      EXPECT_TRUE(raised(t.doc, kMsgTypeMismatch, {}));
    }
  }
}

// Covers both outcomes of a usage check: 1 is a warning, here with an SQLSTATE of class 01, and -2
// is an error.
TEST_F(TaskTest, usageChecksOfClusteringAndAssociationRules) {
  const std::string fields = field("b", "categorical") + field("c", "categorical");
  BuildTask clus(QRXDMMiningTask::clustering);
  EXPECT_EQ(clus->defClusBldTask(q(kTraining), 0,
                                 q("<MiningSettings minPercentData=\"50\"><LogicalDataSpec>" +
                                   fields + "</LogicalDataSpec></MiningSettings>"),
                                 0),
            1);
  EXPECT_TRUE(raised(clus.doc, kMsgMinDataWithoutTime, {}, "01HM0"));

  BuildTask inactive(QRXDMMiningTask::clustering);
  // With each field marked supplementary, nothing is left to cluster on.
  EXPECT_EQ(inactive->defClusBldTask(
                q(kTraining), 0,
                q(settings(fields, usage("b", "supplementary") + usage("c", "supplementary"))), 0),
            -2);
  EXPECT_TRUE(raised(inactive.doc, kMsgNoActiveField, {}));

  BuildTask rules(QRXDMMiningTask::associationRules);
  EXPECT_EQ(rules->defRuleBldTask(q(kTraining), 0, q(settings(fields, usage("b", "item"))), 0),
            -2);
  EXPECT_TRUE(raised(rules.doc, kMsgNoGroupField, {}));
  // Association rules need a group field beside the item field. The settings had no RuleSettings,
  // so an empty element is added, as ClasSettings is for classification.
  BuildTask both(QRXDMMiningTask::associationRules);
  EXPECT_EQ(both->defRuleBldTask(q(kTraining), 0,
                                 q(settings(fields, usage("b", "item") + usage("c", "group"))), 0),
            0);
  EXPECT_NE(both.built().find("<RuleSettings/>"), std::string::npos);
}

TEST_F(TaskTest, aStoredBuildTaskIsReadBack) {
  // The stored text is well-formed but holds no MiningTask. The getter still returns 0, with a
  // null result, and the message tells what is lacking.
  BuildTask none(QRXDMMiningTask::classification, "<MiningData tableName=\"T\"/>");
  QRXString text;
  short null = 0;
  EXPECT_EQ(none->getSettings(text, null), 0);
  EXPECT_EQ(null, -1);
  EXPECT_TRUE(raised(none.doc, kMsgNoMiningTask, {}));

  // The reference names "gone" while the only data element is called "t", so the training data
  // cannot be found. The rest of the task stays readable.
  BuildTask dangling(QRXDMMiningTask::classification,
                     "<MiningTask trainData=\"gone\"><MiningData name=\"t\" tableName=\"T\"/>" +
                         kClasSettings + "<TaskControl errorTable=\"E\"/></MiningTask>");
  EXPECT_EQ(dangling->getTrnData(text, null), -2);
  EXPECT_EQ(null, -1);
  EXPECT_TRUE(raised(dangling.doc, kMsgNoTrainingData, {}));
  ASSERT_EQ(dangling->getErrorTab(text, null), 0);
  EXPECT_EQ(str(text), "E");
  // An attribute that is not there is simply null, with return code 0 and no failure.
  ASSERT_EQ(dangling->getProgTab(text, null), 0);
  EXPECT_EQ(null, -1);
  // Setting the progress table extends the existing TaskControl; the error table must survive.
  ASSERT_EQ(dangling->setProgTab(q("P"), 0), 0);
  EXPECT_NE(dangling.built().find("<TaskControl errorTable=\"E\" progressTable=\"P\"/>"),
            std::string::npos);
}

// The specification has one field for each test data column, in the same order: VARCHAR gives a
// categorical field, while DECIMAL, INTEGER and a column without SQL type give numerical ones.
TEST_F(TaskTest, aTestTaskDerivesItsSpecificationFromTheTestData) {
  TestTask t(QRXDMMiningTask::classification);
  // Only the last indicator is -1, so the model's id is null. The same object is then defined
  // again, which shows that a refused definition does not spoil it.
  EXPECT_EQ(t->defTestTask(q(kTraining), 0, q("M"), 0, q("model"), 0, q("id"), 0, q("7"), -1), -2);
  EXPECT_TRUE(raised(t.doc, kMsgTestTaskNull, {}));
  ASSERT_EQ(t->defTestTask(q(kTraining), 0, q("M"), 0, q("model"), 0, q("id"), 0, q("7"), 0), 0);
  EXPECT_EQ(t.built(),
            "<DataMining><ClasTestTask><MiningData tableName=\"T\">"
            "<Column alias=\"a\" name=\"a\" sqlType=\"DECIMAL\"/>"
            "<Column alias=\"b\" name=\"b\" sqlType=\"INTEGER\"/>"
            "<Column alias=\"c\" name=\"c\" sqlType=\"VARCHAR\"/><Column alias=\"d\" name=\"d\"/>"
            "</MiningData><LogicalDataSpec><MiningField name=\"a\" type=\"numerical\"/>"
            "<MiningField name=\"b\" type=\"numerical\"/>"
            "<MiningField name=\"c\" type=\"categorical\"/>"
            "<MiningField name=\"d\" type=\"numerical\"/></LogicalDataSpec>"
            "<ModelLocator id=\"7\" idCol=\"id\" modelCol=\"model\" tableName=\"M\"/>"
            "</ClasTestTask></DataMining>");

  TestTask bad(QRXDMMiningTask::regression);
  // Unreadable test data is reported with the message for validation data, not the one for
  // training data.
  EXPECT_EQ(bad->defTestTask(q("<MiningData"), 0, q("M"), 0, q("m"), 0, q("i"), 0, q("1"), 0), -2);
  EXPECT_TRUE(raised(bad.doc, kMsgValidationText, {}));
}

TEST_F(TaskTest, theModelLocatorKeepsItsNamesAsData) {
  // Names that would change an SQL statement built by pasting them in.
  const std::string table = "M\"; DROP TABLE M; --";
  const std::string id = "1' OR '1'='1";
  TestTask t(QRXDMMiningTask::classification);
  ASSERT_EQ(t->defTestTask(q(kTraining), 0, q(table), 0, q("m<col>"), 0, q("i&d"), 0, q(id), 0),
            0);
  // Reading the built document into a second task proves the round trip: quotes, angle brackets
  // and ampersands must come back exactly as they went in.
  TestTask back(QRXDMMiningTask::classification, t.built());
  QRXString text;
  short null = 1;
  ASSERT_EQ(back->getMdlTab(text, null), 0);
  EXPECT_EQ(str(text), table);
  ASSERT_EQ(back->getMdlID(text, null), 0);
  EXPECT_EQ(str(text), id);
  ASSERT_EQ(back->getMdlCol(text, null), 0);
  EXPECT_EQ(str(text), "m<col>");
  ASSERT_EQ(back->getMdlIDCol(text, null), 0);
  EXPECT_EQ(str(text), "i&d");
}

// The stored task has neither a specification nor a model locator. The first is derived from its
// columns, here VARCHAR to categorical; the second stays null until setInputModel() supplies it.
TEST_F(TaskTest, aStoredTestTaskGetsItsSpecificationWhenRead) {
  TestTask t(QRXDMMiningTask::classification,
             "<ClasTestTask><MiningData tableName=\"T\">"
             "<Column alias=\"v\" name=\"v\" sqlType=\"VARCHAR\"/>"
             "</MiningData></ClasTestTask>");
  QRXString text;
  short null = 0;
  ASSERT_EQ(t->getMdlID(text, null), 0);
  EXPECT_EQ(null, -1);
  EXPECT_NE(t.built().find("<LogicalDataSpec><MiningField name=\"v\" type=\"categorical\"/>"),
            std::string::npos);
  ASSERT_EQ(t->setInputModel(q("M"), q("m"), q("i"), q("9")), 0);
  ASSERT_EQ(t->getMdlID(text, null), 0);
  EXPECT_EQ(str(text), "9");
  EXPECT_EQ(t->test(), 0);

  TestTask none(QRXDMMiningTask::regression, "<MiningData tableName=\"T\"/>");
  // Unlike getSettings() on a build task without MiningTask, which returns 0, this getter fails
  // with -2.
  EXPECT_EQ(none->getTestData(text, null), -2);
  EXPECT_TRUE(raised(none.doc, kMsgNoTestTask, {}));

  // Defined over a stored task: the defined one replaces it.
  TestTask redefined(QRXDMMiningTask::classification, t.built());
  ASSERT_EQ(redefined->defTestTask(q(kTraining), 0, q("N"), 0, q("m"), 0, q("i"), 0, q("1"), 0),
            0);
  const std::string built = redefined.built();
  // The first and the last occurrence are the same, so there is one ClasTestTask and not the old
  // one beside the new. The search may start at 1 because the document opens with its DataMining
  // element.
  EXPECT_EQ(built.find("<ClasTestTask>", 1), built.rfind("<ClasTestTask>")) << built;
  EXPECT_NE(built.find("tableName=\"N\""), std::string::npos) << built;
}

}  // namespace
