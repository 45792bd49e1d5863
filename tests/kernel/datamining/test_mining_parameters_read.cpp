// Mining parameters read from DataMining documents over in-memory tables:
// the common part, the record-source builders and the function parameters.
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "QRXAssocSeqPatParameters.h"
#include "QRXClassificationParameters.h"
#include "QRXClusteringParameters.h"
#include "QRXDNameMapping.h"
#include "QRXDMemData.h"
#include "QRXDParameterRecords.h"
#include "QRXDTreeClassifier.h"
#include "QRXDTreeGlobal.h"
#include "QRXDTaxonomy.h"
#include "QRXDValueMapping.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMemoryTableSource.h"
#include "data/test_statistics_support.h"
#include "qrxgDataMining.h"

using qrxgDataMining::QRXGDataMining;

namespace {

// Columns c_age, c_colour, c_income, c_shop of table S.T, aliased age,
// colour, income, shop; three records.
const char* const kMiningData =
    "<MiningData name=\"train\" tableName=\"S.T\" whereClause=\"c_age &gt; 1\">"
    "<Column name=\"c_age\" alias=\"age\"/><Column name=\"c_colour\" alias=\"colour\"/>"
    "<Column name=\"c_income\" alias=\"income\"/><Column name=\"c_shop\" alias=\"shop\"/>"
    "</MiningData>";
// The fields are named by the column aliases, not by the column names. A spec that says c_age is
// refused with E 2628 further down.
const char* const kParametersSpec =
    "<LogicalDataSpec><MiningField name=\"age\" type=\"numerical\"/>"
    "<MiningField name=\"colour\" type=\"categorical\"/>"
    "<MiningField name=\"income\" type=\"numerical\"/>"
    "<MiningField name=\"shop\" type=\"categorical\"/></LogicalDataSpec>";

// Puts a whole build task together: the mining data first, then the settings with the field spec
// ahead of the body. The defaults describe a valid task over S.T, so a test passes only the part
// it wants to vary. The name in trainData must match the name of the mining data, which is train
// in both defaults.
std::string buildTask(const std::string& settingsAttributes, const std::string& settingsBody,
                      const std::string& miningData = kMiningData, const std::string& spec = kParametersSpec,
                      const std::string& taskAttributes = "trainData=\"train\"") {
  return "<DataMining><MiningTask " + taskAttributes + ">" + miningData + "<MiningSettings " +
         settingsAttributes + ">" + spec + settingsBody + "</MiningSettings></MiningTask></DataMining>";
}

// A null pointer becomes visible text, so a failed getter shows up as a mismatch instead of
// building a std::string from null.
std::string str(const char* s) { return s != nullptr ? s : "(null)"; }

// A null array gives an empty vector, so comparisons made through this helper cannot tell a
// missing list from an empty one.
std::vector<std::string> texts(const QRXArray<char*>* a) {
  std::vector<std::string> v;
  for (int32_t i = 0; a != nullptr && i < a->size(); ++i) v.push_back((*a)[i]);
  return v;
}

class MiningParametersReadTest : public StatsTest {
 protected:
  // The base fixture is set up first and the source is installed last, once it holds all its
  // tables. The parameter readers under test get no pointer to it and find it through this
  // installation.
  void SetUp() override {
    StatsTest::SetUp();
    tables.addTable("S", "T", {"c_age", "c_colour", "c_income", "c_shop"},
                    {{"30", "red", "100", "a"}, {"40", "blue", "200", "b"}, {"50", "red", "300", "a"}});
    tables.addTable("", "MAP", {"code", "text"}, {{"a", "Alpha"}, {"b", "Beta"}});
    tables.addTable("", "TAX", {"child", "parent"}, {{"a", "x"}, {"b", "x"}});
    tables.addTable("", "COST", {"act", "pred", "w"}, {{"red", "blue", "2"}});
    QRXTableSource::install(&tables);
  }
  // The installed pointer refers to a member of this fixture, so it is withdrawn before the
  // fixture is destroyed.
  void TearDown() override {
    QRXTableSource::install(nullptr);
    StatsTest::TearDown();
  }

  // The parsed root is kept in the fixture, because callers go on using the returned reference.
  // Each root is allocated separately, so the references stay valid when the vector grows. A parse
  // failure is only recorded here, since a fatal assertion cannot be used in a function that
  // returns a value.
  const QRXGDataMining& parse(const std::string& xml) {
    roots.push_back(std::make_unique<QRXGDataMining>());
    EXPECT_GE(roots.back()->parseString(QRXString(xml.c_str())), 0) << xml;
    return *roots.back();
  }

  // Reads a tree task without a model. The constructor reports its outcome through rc, so a failed
  // read still gives an object whose members can be examined.
  std::unique_ptr<QRXTreeClassifParameters> tree(const std::string& xml, short& rc) {
    return std::make_unique<QRXTreeClassifParameters>(rc, parse(xml), nullptr, nullptr);
  }

  QRXMemoryTableSource tables;
  std::vector<std::unique_ptr<QRXGDataMining>> roots;
};

// The empty settings element at the front is exactly 15 characters long. A test that needs its own
// ClasSettings cuts it off with substr(15) and keeps the usage entry.
const std::string kTarget = "<ClasSettings/><FieldUsageEntry field=\"colour\" usageType=\"target\"/>";

// --- the common part -------------------------------------------------------------

TEST_F(MiningParametersReadTest, aBuildTaskGivesTheTrainingDataAndItsFieldLists) {
  // Starting from 1 makes sure that a 0 seen afterwards was written by the constructor.
  short rc = 1;
  auto p = tree(buildTask("powerOptions=\"-QRX_MAX_DISCR_COUNT 50\"",
                          kTarget + "<FieldUsageEntry field=\"income\" weight=\"2.0\"/>"),
                rc);
  ASSERT_EQ(0, rc);
  EXPECT_EQ("8.2", str(p->getVLVersion()));
  EXPECT_EQ(QRX_UM_TRAINING, p->getUseMode());
  EXPECT_EQ(QRX_MC_TREE_CLASSIF, p->getMiningClassType());
  EXPECT_EQ(QRX_RT_TREE_CLASSIF, p->getResultType());
  EXPECT_EQ(50, p->getMaxNbOfNumericValues());
  QRXDataSourceInput* data = p->getDataSourceInput();
  ASSERT_NE(nullptr, data);
  EXPECT_STREQ("train", data->getName());
  // The where clause reaches the table source with its entity decoded.
  EXPECT_EQ("c_age > 1", tables.lastSelection());
  // The array returned by getFields belongs to the caller, hence the unique_ptr.
  std::unique_ptr<QRXArray<QRXField*>> fields(data->getFields());
  ASSERT_EQ(4, fields->size());
  EXPECT_STREQ("c_age", (*fields)[0]->getName());
  EXPECT_STREQ("age", (*fields)[0]->getAlias());
  // The limit given in the power options is handed on to each field of the input, not just kept in
  // the parameters.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(50, (*fields)[i]->getMaxNbOfDiscreteValues());
  // The lists hold column names, although the spec and the usage entries in the document refer to
  // the fields by alias.
  EXPECT_EQ((std::vector<std::string>{"c_age", "c_colour", "c_income", "c_shop"}),
            texts(p->getStatisticsFields()));
  EXPECT_EQ((std::vector<std::string>{"c_age", "c_colour", "c_income", "c_shop"}),
            texts(p->getActiveFields()));
  EXPECT_EQ(std::vector<std::string>{}, texts(p->getSupplementaryFields()));
  ASSERT_EQ(4, p->getActiveUsageTypes()->size());
  // The usage types run parallel to the active fields. Colour, at index 1, is the target. Income,
  // at index 2, has an entry with a weight but no usageType and so gets the system usage.
  EXPECT_EQ(QRX_FUT_TARGET, (*p->getActiveUsageTypes())[1]);
  EXPECT_EQ(QRX_FUT_SYSTEM, (*p->getActiveUsageTypes())[2]);
  const QRXArray<double>* weights = p->getFieldWeights();
  // Weights are parallel to the fields as well. A field without a weight of its own gets 1.0, and
  // only income has the 2.0 from its entry.
  EXPECT_DOUBLE_EQ(1.0, (*weights)[0]);
  EXPECT_DOUBLE_EQ(1.0, (*weights)[1]);
  EXPECT_DOUBLE_EQ(2.0, (*weights)[2]);
  EXPECT_EQ("c_colour", str(p->getClassField()));
  EXPECT_NE(nullptr, p->getMiningSettings());
  // The settings element is empty, so these are the values used when the attributes are left out.
  // They pass checkParameters below without an error.
  EXPECT_EQ(0, p->getMaxTreeDepth());
  EXPECT_DOUBLE_EQ(100.0, p->getPurity());
  EXPECT_EQ(0, p->getMinNbRecordsPerNode());
  EXPECT_EQ(0, p->checkParameters());
}

TEST_F(MiningParametersReadTest, documentFaultsEndReadingWithTheirMessage) {
  struct Case {
    std::string xml;
    Reports reports;
  };
  // The task asks for training data called other, while the only mining data in the document is
  // called train.
  const std::string noSuchData = buildTask("", kTarget, kMiningData, kParametersSpec, "trainData=\"other\"");
  // Each document has one fault: unknown training data, a discrete count of 1, an alias used
  // twice, a field named by column instead of alias, no target, two targets, a numeric target, a
  // usage that classification does not take, and a cost matrix that is not defined. Reading stops
  // at the fault, so one message is expected for each.
  const std::vector<Case> cases = {
      {noSuchData, {"E 2611"}},
      {buildTask("powerOptions=\"x -QRX_MAX_DISCR_COUNT 1\"", kTarget), {"E 2635"}},
      {buildTask("", kTarget,
                 "<MiningData name=\"train\" tableName=\"S.T\"><Column name=\"c_age\" alias=\"age\"/>"
                 "<Column name=\"c_colour\" alias=\"age\"/></MiningData>"),
       {"E 2623"}},
      {buildTask("", kTarget, kMiningData,
                 "<LogicalDataSpec><MiningField name=\"c_age\" type=\"numerical\"/></LogicalDataSpec>"),
       {"E 2628"}},
      {buildTask("", "<ClasSettings/>"), {"E 2665"}},
      {buildTask("", kTarget + "<FieldUsageEntry field=\"shop\" usageType=\"target\"/>"), {"E 2663"}},
      {buildTask("", "<ClasSettings/><FieldUsageEntry field=\"age\" usageType=\"target\"/>"), {"E 2664"}},
      {buildTask("", kTarget + "<FieldUsageEntry field=\"age\" usageType=\"group\"/>"), {"E 2646"}},
      {buildTask("", "<ClasSettings costMatrix=\"none\"/>" + kTarget.substr(15)), {"E 2660"}},
  };
  for (const Case& c : cases) {
    short rc = 0;
    // The reports of earlier cases are still in the list, so the count is taken before reading and
    // only the tail after it is compared.
    const size_t before = raised().size();
    auto p = tree(c.xml, rc);
    EXPECT_EQ(-2, rc) << c.xml;
    const Reports all = raised();
    EXPECT_EQ(c.reports, Reports(all.begin() + static_cast<long>(before), all.end())) << c.xml;
    // The kind is set whatever the document held.
    EXPECT_EQ(QRX_MC_TREE_CLASSIF, p->getMiningClassType());
  }
}

TEST_F(MiningParametersReadTest, aTestTaskIsPreferredAndNamedTestData) {
  // Both kinds of test task are present and tell themselves apart by their column: c_age in the
  // ClasTestTask and c_colour in the TestTask. Neither mining data has a name, so the name checked
  // below has to come from the reader.
  const std::string test =
      "<DataMining><ClasTestTask><MiningData tableName=\"S.T\"><Column name=\"c_age\" alias=\"a1\"/>"
      "</MiningData><LogicalDataSpec><MiningField name=\"a1\" type=\"numerical\"/></LogicalDataSpec>"
      "<ModelLocator id=\"1\" idCol=\"i\" modelCol=\"m\" tableName=\"M\"/></ClasTestTask>"
      "<TestTask><MiningData tableName=\"S.T\"><Column name=\"c_colour\" alias=\"c\"/></MiningData>"
      "<LogicalDataSpec><MiningField name=\"c\" type=\"categorical\"/></LogicalDataSpec>"
      "<ModelLocator id=\"1\" idCol=\"i\" modelCol=\"m\" tableName=\"M\"/></TestTask></DataMining>";
  short rc = 0;
  auto p = tree(test, rc);
  // Without a model a test task cannot be read, but its data is.
  EXPECT_EQ(-2, rc);
  EXPECT_EQ((Reports{"E 2662"}), raised());
  EXPECT_EQ(QRX_UM_TEST, p->getUseMode());
  EXPECT_EQ(5, static_cast<int32_t>(p->getResultType()));
  ASSERT_NE(nullptr, p->getDataSourceInput());
  EXPECT_STREQ("TestData", p->getDataSourceInput()->getName());
  QRXField* f = nullptr;
  // Finding c_colour shows that the TestTask was taken, although it comes second in the document.
  EXPECT_EQ(1, p->getDataSourceInput()->getField("c_colour", f));
}

TEST_F(MiningParametersReadTest, aTestTaskTakesItsFieldsFromTheModel) {
  const std::string test =
      "<DataMining><ClasTestTask><MiningData tableName=\"S.T\"><Column name=\"c_age\" alias=\"age\"/>"
      "<Column name=\"c_colour\" alias=\"colour\"/><Column name=\"c_shop\" alias=\"shop\"/></MiningData>"
      "<LogicalDataSpec><MiningField name=\"age\" type=\"numerical\"/>"
      "<MiningField name=\"colour\" type=\"categorical\"/><MiningField name=\"shop\" type=\"categorical\"/>"
      "</LogicalDataSpec><ModelLocator id=\"1\" idCol=\"i\" modelCol=\"m\" tableName=\"M\"/></ClasTestTask>"
      "</DataMining>";
  // The model knows the fields by their aliases and gives each a role: age is active, colour is
  // predicted and shop is supplementary. The reader has to carry these roles over to the columns
  // of the test data.
  const std::string pmml =
      "<PMML version=\"2.0\"><Header copyright=\"x\"/><DataDictionary numberOfFields=\"3\">"
      "<DataField name=\"age\" optype=\"continuous\"/>"
      "<DataField name=\"colour\" optype=\"categorical\"><Value value=\"red\"/><Value value=\"blue\"/></DataField>"
      "<DataField name=\"shop\" optype=\"categorical\"><Value value=\"a\"/></DataField></DataDictionary>"
      "<TreeModel functionName=\"classification\"><MiningSchema><MiningField name=\"age\"/>"
      "<MiningField name=\"colour\" usageType=\"predicted\"/><MiningField name=\"shop\" usageType=\"supplementary\"/>"
      "</MiningSchema><Node score=\"red\"><True/></Node></TreeModel></PMML>";
  const QRXDMemData model(reinterpret_cast<const unsigned char*>(pmml.data()),
                          static_cast<uint32_t>(pmml.size()), "model");
  short rc = 1;
  // Built directly, because the tree helper always passes a null model and a test task needs one.
  QRXTreeClassifParameters p(rc, parse(test), &model, nullptr);
  EXPECT_EQ(Reports{}, raised());
  ASSERT_EQ(0, rc);
  EXPECT_EQ(5, static_cast<int32_t>(p.getResultType()));
  EXPECT_EQ("c_colour", str(p.getClassField()));
  // The predicted field comes first, followed by the active one, and the supplementary shop is
  // left out. The names are those of the columns, although the model said colour and age.
  EXPECT_EQ((std::vector<std::string>{"c_colour", "c_age"}), texts(p.getInputFields()));

  // The tree classifier finds its features through these names.
  QRXDTreeGlobal global;
  global.parameters = &p;
  QRXDTreeClassifier classifier(&global);
  ASSERT_EQ(0, classifier.readSettings());
  EXPECT_TRUE(global.treeGiven);
  EXPECT_STREQ("c_colour", global.classField->getName());
  // The classifier puts the class field last whatever its place in the input list. With two fields
  // that is index 1, even though c_colour was listed first.
  EXPECT_EQ(1, classifier.classFeature());
}

TEST_F(MiningParametersReadTest, mappingsTaxonomiesAndCostMatricesComeFromTheirTables) {
  // The name mapping nm is used twice, by the category map inside the taxonomy and by the field
  // shop. The names are resolved within the document, and the rows come from the tables MAP and
  // TAX set up by the fixture.
  const std::string spec =
      "<LogicalDataSpec><NameMapping name=\"nm\" tableName=\"MAP\" valueCol=\"code\" displayValueCol=\"text\"/>"
      "<Taxonomy name=\"tx\"><CategoryMap name=\"cm\" tableName=\"TAX\" childCol=\"child\" "
      "parentCol=\"parent\" mapType=\"non-recursive\" nameMapping=\"nm\"/></Taxonomy>"
      "<MiningField name=\"age\" type=\"numerical\"><NumericalProperties upperBound=\"9\"/></MiningField>"
      "<MiningField name=\"colour\" type=\"categorical\"/>"
      "<MiningField name=\"income\" type=\"numerical\"/>"
      "<MiningField name=\"shop\" type=\"categorical\"><CategoricalProperties nameMapping=\"nm\" "
      "taxonomy=\"tx\"/></MiningField></LogicalDataSpec>";
  // Two matrices are defined, one read from the table COST and one written out in the document.
  // Only the first is named by the settings, so the look-up has to go by name.
  const std::string body =
      "<CategoryMatrix name=\"cost\"><CategoryTable tableName=\"COST\" actualValueCol=\"act\" "
      "predictedValueCol=\"pred\" weightCol=\"w\"/></CategoryMatrix>"
      "<CategoryMatrix name=\"unused\"><MiningCategories>a b c</MiningCategories>"
      "<Matrix nbRows=\"3\" nbCols=\"3\"><Array type=\"real\">0 1 1</Array><Array type=\"real\">1 0 1</Array>"
      "<Array type=\"real\">1 1 0</Array></Matrix></CategoryMatrix>"
      "<ClasSettings costMatrix=\"cost\" costRate=\"40\"/>"
      "<FieldUsageEntry field=\"colour\" usageType=\"target\"/>";
  short rc = 1;
  auto p = tree(buildTask("", body, kMiningData, spec), rc);
  ASSERT_EQ(0, rc);
  EXPECT_EQ((Reports{"W 2630"}), raised());
  ASSERT_NE(nullptr, p->getErrorWeightVmp());
  EXPECT_STREQ("cost", p->getErrorWeightVmp()->getName());
  EXPECT_DOUBLE_EQ(40.0, p->getCostRate());
  QRXField* shop = nullptr;
  // The field is looked up by its column name, although the mapping and the taxonomy were attached
  // to the alias shop.
  ASSERT_EQ(1, p->getDataSourceInput()->getField("c_shop", shop));
  ASSERT_NE(nullptr, shop->getNameMapping());
  EXPECT_STREQ("nm", shop->getNameMapping()->getName());
  ASSERT_NE(nullptr, shop->getTaxonomy());
  EXPECT_STREQ("tx", shop->getTaxonomy()->getName());
}

TEST_F(MiningParametersReadTest, everyTableIsReadWithinTheDocumentsExecutionTime) {
  const std::string spec =
      "<LogicalDataSpec><NameMapping name=\"nm\" tableName=\"MAP\" valueCol=\"code\" displayValueCol=\"text\"/>"
      "<Taxonomy name=\"tx\"><CategoryMap name=\"cm\" tableName=\"TAX\" childCol=\"child\" "
      "parentCol=\"parent\" mapType=\"recursive\"/></Taxonomy>"
      "<MiningField name=\"age\" type=\"numerical\"/><MiningField name=\"colour\" type=\"categorical\"/>"
      "<MiningField name=\"income\" type=\"numerical\"/><MiningField name=\"shop\" type=\"categorical\"/>"
      "</LogicalDataSpec>";
  const std::string body =
      "<CategoryMatrix name=\"cost\"><CategoryTable tableName=\"COST\" actualValueCol=\"act\" "
      "predictedValueCol=\"pred\" weightCol=\"w\"/></CategoryMatrix>"
      "<ClasSettings costMatrix=\"cost\"/><FieldUsageEntry field=\"colour\" usageType=\"target\"/>";
  short rc = 1;
  // Each table that is opened is asked to finish within the seconds of the task. The source
  // records these figures in the order of opening.
  auto timed = tree(buildTask("desiredExecutionTime=\"7\"", body, kMiningData, spec), rc);
  ASSERT_EQ(0, rc);
  // The name mapping, the category map, the data and the cost table.
  EXPECT_EQ((std::vector<int32_t>{7, 7, 7, 7}), tables.secondsAsked());
  rc = 1;
  auto untimed = tree(buildTask("", body, kMiningData, spec), rc);
  ASSERT_EQ(0, rc);
  // The source keeps its record over both reads, so the four sevens are still there. A task
  // without a desired time asks with 0, which adds four zeros.
  EXPECT_EQ((std::vector<int32_t>{7, 7, 7, 7, 0, 0, 0, 0}), tables.secondsAsked());
}

// Each search of the mining data is a look-up: fifty thousand columns,
// fields and usage entries, with the faults found at the very end.
TEST_F(MiningParametersReadTest, aWideTableIsMatchedFieldByField) {
  const int n = 50000;
  std::vector<std::string> columns;
  for (int i = 0; i < n; ++i) columns.push_back("c" + std::to_string(i));
  // One record is enough, since this test is about matching names and not about reading values.
  tables.addTable("", "WIDE", columns, {QRXMemoryTableSource::Row(columns.size(), std::string("1"))});
  // Builds the wide document. Only the last alias and the last field name vary, so a fault planted
  // there is met after all the other columns or fields have been handled.
  auto document = [&](const std::string& lastAlias, const std::string& lastField) {
    std::string data = "<MiningData name=\"train\" tableName=\"WIDE\">";
    std::string spec = "<LogicalDataSpec>";
    for (int i = 0; i < n; ++i) {
      // Aliases count upwards while field names count downwards, so a field and its column are
      // mostly far apart. For i = 0 the alias is f0 and the field is f49998. For i = 49998 the
      // alias is f49998 and the field is f0. The last entry stands outside this pattern.
      const std::string alias = i + 1 < n ? "f" + std::to_string(i) : lastAlias;
      const std::string field = i + 1 < n ? "f" + std::to_string(n - 2 - i) : lastField;
      data += "<Column name=\"c" + std::to_string(i) + "\" alias=\"" + alias + "\"/>";
      // The field f0 is the target, and a numeric target would be refused, so it alone is
      // categorical.
      spec += "<MiningField name=\"" + field + "\" type=\"" +
              (field == "f0" ? "categorical" : "numerical") + "\"/>";
    }
    // A usage entry for every field: the odd ones active, the even ones
    // without usage, the last one weighted.
    std::string usage = "<ClasSettings/><FieldUsageEntry field=\"f0\" usageType=\"target\"/>";
    // Covers f1 to f49998. The target f0 already has its entry, and the last field gets a weighted
    // one after the loop.
    for (int k = 1; k + 1 < n; ++k)
      usage += "<FieldUsageEntry field=\"f" + std::to_string(k) + "\"" +
               (k % 2 == 1 ? " usageType=\"active\"" : "") + "/>";
    usage += "<FieldUsageEntry field=\"" + lastField + "\" weight=\"2\"/>";
    return buildTask("", usage, data + "</MiningData>", spec + "</LogicalDataSpec>");
  };
  short rc = 1;
  auto p = tree(document("last", "last"), rc);
  ASSERT_EQ(0, rc);
  // Field i is named f(n-2-i): field n-2 is the target, field n-3 (f1) active.
  ASSERT_EQ(n, p->getActiveUsageTypes()->size());
  EXPECT_EQ(QRX_FUT_TARGET, (*p->getActiveUsageTypes())[n - 2]);
  EXPECT_EQ(QRX_FUT_ACTIVE, (*p->getActiveUsageTypes())[n - 3]);
  // This is f2, whose entry carries no usageType, so it falls back to the system usage just as
  // income does in the small document.
  EXPECT_EQ(QRX_FUT_SYSTEM, (*p->getActiveUsageTypes())[n - 4]);
  EXPECT_DOUBLE_EQ(2.0, (*p->getFieldWeights())[n - 1]);
  EXPECT_DOUBLE_EQ(1.0, (*p->getFieldWeights())[n - 2]);
  // The null check lets a missing data source fail at the assertion below instead of crashing the
  // test.
  std::unique_ptr<QRXArray<QRXField*>> fields(p->getDataSourceInput() != nullptr
                                                  ? p->getDataSourceInput()->getFields()
                                                  : nullptr);
  ASSERT_NE(nullptr, fields);
  ASSERT_EQ(n, fields->size());
  // Field i is named f(n-2-i), which is the alias of column c(n-2-i).
  EXPECT_STREQ(("c" + std::to_string(n - 2)).c_str(), (*fields)[0]->getName());
  EXPECT_STREQ("f0", (*fields)[n - 2]->getAlias());
  EXPECT_STREQ(("c" + std::to_string(n - 1)).c_str(), (*fields)[n - 1]->getName());
  EXPECT_STREQ("last", (*fields)[n - 1]->getAlias());
  EXPECT_EQ(Reports{}, raised());
  // Frees the first wide result before the next one is built. The parsed documents stay in the
  // fixture until the test ends.
  p.reset();
  rc = 1;
  // The last column takes the alias f7, which column c7 already has. This also leaves the field
  // last without a column, but reading ends at the double alias, so only E 2623 is reported.
  p = tree(document("f7", "last"), rc);
  EXPECT_EQ(-2, rc);
  rc = 1;
  // The aliases are fine here, but the last field is called absent and no column has that alias.
  p = tree(document("last", "absent"), rc);
  EXPECT_EQ(-2, rc);
  EXPECT_EQ((Reports{"E 2623", "E 2628"}), raised());
}

TEST_F(MiningParametersReadTest, aCategoryMatrixMustMatchItsCategories) {
  // Three categories need three rows and three columns, and this matrix has only two columns. No
  // setting refers to it, yet the fault still ends the reading, so matrices are checked even when
  // they are not used.
  const std::string body =
      "<CategoryMatrix name=\"m\"><MiningCategories>a b c</MiningCategories>"
      "<Matrix nbRows=\"3\" nbCols=\"2\"><Array type=\"real\">0 1</Array><Array type=\"real\">1 0</Array>"
      "<Array type=\"real\">1 1</Array></Matrix></CategoryMatrix>" + kTarget;
  short rc = 0;
  auto p = tree(buildTask("", body), rc);
  EXPECT_EQ(-2, rc);
  EXPECT_EQ((Reports{"E 2606"}), raised());
}

TEST_F(MiningParametersReadTest, theWorkingDirectoryStaysInsideTheFileDirectory) {
  // The file directory is set to the test's temporary directory. Working directories given in a
  // task are taken relative to it.
  te.env.set("QRX_MX_FILE_DIR", te.dir.path());
  ASSERT_EQ(0, ::mkdir(file("work").c_str(), 0700));
  // A link that sits inside the file directory but leads to the root, so its name alone does not
  // show that it leaves.
  ASSERT_EQ(0, ::symlink("/", file("escape").c_str()));
  short rc = 1;
  auto inside = tree(buildTask("powerOptions=\"-QRX_WORKING_DIRECTORY work\"", kTarget), rc);
  ASSERT_EQ(0, rc);
  // The relative name is joined to the file directory and gets a closing slash. With no other
  // setting, the temporary directory is the same.
  EXPECT_EQ(file("work") + "/", str(inside->getWorkingDirectory()));
  EXPECT_EQ(file("work") + "/", str(inside->getTempDirectory()));
  // Four ways out of the directory: a step up, the link, an absolute path, and a path that starts
  // in work and then climbs two levels. The last one shows that a valid first part is not enough.
  for (const std::string& refused : {std::string("../etc"), std::string("escape"), std::string("/etc"),
                                     std::string("work/../../x")}) {
    auto p = tree(buildTask("powerOptions=\"-QRX_WORKING_DIRECTORY " + refused + "\"", kTarget), rc);
    EXPECT_EQ(-2, rc) << refused;
    // A refused directory is not kept, so the getter gives null instead of the rejected path.
    EXPECT_EQ(nullptr, p->getWorkingDirectory()) << refused;
  }
  EXPECT_EQ((Reports{"E 2634", "E 2634", "E 2634", "E 2634"}), raised());
}

TEST_F(MiningParametersReadTest, valuePredictionReadsRSquaredOrTheModelsPredictedField) {
  short rc = 1;
  QRXPredictionParameters build(
      rc, parse(buildTask("", "<RegSettings RSquared=\"0.8\"/>")), nullptr, nullptr);
  ASSERT_EQ(0, rc);
  EXPECT_DOUBLE_EQ(0.8, build.getRSquared());
  EXPECT_EQ(0, build.getInFraction());
  EXPECT_EQ(QRX_MC_VALUE_PREDICTION, build.getMiningClassType());
  EXPECT_EQ(QRX_RT_OTHER_PREDICTION, build.getResultType());
  EXPECT_NE(nullptr, build.getRegressionResult());

  // Without RegSettings the build fails without a message of its own.
  QRXPredictionParameters noSettings(rc, parse(buildTask("", "<ClasSettings/>")), nullptr, nullptr);
  EXPECT_EQ(-2, rc);
  EXPECT_DOUBLE_EQ(1.0, noSettings.getRSquared());
  EXPECT_EQ(Reports{}, raised());

  const std::string test =
      "<DataMining><TestTask><MiningData tableName=\"S.T\"><Column name=\"c_age\" alias=\"age\"/>"
      "<Column name=\"c_income\" alias=\"income\"/></MiningData>"
      "<LogicalDataSpec><MiningField name=\"age\" type=\"numerical\"/>"
      "<MiningField name=\"income\" type=\"numerical\"/></LogicalDataSpec>"
      "<ModelLocator id=\"1\" idCol=\"i\" modelCol=\"m\" tableName=\"M\"/></TestTask></DataMining>";
  // A regression tree whose schema marks income as predicted. A test task has no RegSettings, so
  // the predicted field has to come from here.
  const std::string pmml =
      "<PMML version=\"2.0\"><Header copyright=\"x\"/><DataDictionary numberOfFields=\"2\">"
      "<DataField name=\"age\" optype=\"continuous\"/><DataField name=\"income\" optype=\"continuous\"/>"
      "</DataDictionary><TreeModel functionName=\"regression\"><MiningSchema><MiningField name=\"age\"/>"
      "<MiningField name=\"income\" usageType=\"predicted\"/></MiningSchema><Node score=\"1\"><True/></Node>"
      "</TreeModel></PMML>";
  const QRXDMemData model(reinterpret_cast<const unsigned char*>(pmml.data()),
                          static_cast<uint32_t>(pmml.size()), "model");
  // The code is still -2 from the read before, so the 0 asserted below must have been set by this
  // constructor.
  QRXPredictionParameters tested(rc, parse(test), &model, nullptr);
  EXPECT_EQ(Reports{}, raised());
  ASSERT_EQ(0, rc);
  EXPECT_EQ("c_income", str(tested.getPredictedField()));
  // The predicted field is listed among the active fields too.
  EXPECT_EQ((std::vector<std::string>{"c_age", "c_income"}), texts(tested.getActiveFields()));
  EXPECT_EQ(33, static_cast<int32_t>(tested.getResultType()));
}

// --- clustering and associations ---------------------------------------------------

TEST_F(MiningParametersReadTest, clusteringRefusesTargetsAndTestTasks) {
  short rc = 0;
  // Clustering has no field to predict, so a usage entry that marks age as target ends the reading
  // with E 2645.
  QRXDemoClusteringParameters target(
      rc, parse(buildTask("", "<ClusSettings/><FieldUsageEntry field=\"age\" usageType=\"target\"/>")));
  EXPECT_EQ(-2, rc);
  const std::string test =
      "<DataMining><TestTask><MiningData tableName=\"S.T\"><Column name=\"c_age\" alias=\"a\"/></MiningData>"
      "<LogicalDataSpec><MiningField name=\"a\" type=\"numerical\"/></LogicalDataSpec>"
      "<ModelLocator id=\"1\" idCol=\"i\" modelCol=\"m\" tableName=\"M\"/></TestTask></DataMining>";
  // The test task itself is well formed and is refused only because of its kind, with E 2614. The
  // mining class and the result type are set all the same.
  QRXDemoClusteringParameters tested(rc, parse(test));
  EXPECT_EQ(-2, rc);
  EXPECT_EQ(QRX_MC_DEMOGR_CLUSTER, tested.getMiningClassType());
  EXPECT_EQ(QRX_RT_DEMOGR_CLUSTER, tested.getResultType());
  EXPECT_EQ((Reports{"E 2645", "E 2614"}), raised());
}

TEST_F(MiningParametersReadTest, clusteringFieldsShareOneSimilarityMatrix) {
  // Colour, shop and the numeric age all name the matrix sim, while income is supplementary and
  // names none. Age also gives a similarity scale of 2, which comes back as its distance unit
  // below.
  const std::string body =
      "<CategoryMatrix name=\"sim\"><MiningCategories>red blue</MiningCategories>"
      "<Matrix nbRows=\"2\" nbCols=\"2\"><Array type=\"real\">1 0</Array><Array type=\"real\">0 1</Array>"
      "</Matrix></CategoryMatrix>"
      "<ClusSettings maxNumberOfClusters=\"7\"><DemClusSettings similarityThreshold=\"0.25\"/></ClusSettings>"
      "<FieldUsageEntry field=\"colour\"><FieldUsageClus similarityMatrix=\"sim\">"
      "<FieldUsageDemClus valueWeighting=\"prob\"/></FieldUsageClus></FieldUsageEntry>"
      "<FieldUsageEntry field=\"shop\"><FieldUsageClus similarityMatrix=\"sim\"/></FieldUsageEntry>"
      "<FieldUsageEntry field=\"age\"><FieldUsageClus similarityMatrix=\"sim\" similarityScale=\"2\"/>"
      "</FieldUsageEntry><FieldUsageEntry field=\"income\" usageType=\"supplementary\"/>";
  short rc = 1;
  QRXDemoClusteringParameters p(rc, parse(buildTask("", body)));
  ASSERT_EQ(0, rc);
  EXPECT_EQ(7, p.getMaxNumberOfClusters());
  // A supplementary field leaves the active list; the usage types stay parallel.
  EXPECT_EQ((std::vector<std::string>{"c_age", "c_colour", "c_shop"}), texts(p.getActiveFields()));
  EXPECT_EQ((std::vector<std::string>{"c_income"}), texts(p.getSupplementaryFields()));
  EXPECT_EQ(3, p.getActiveUsageTypes()->size());
  EXPECT_DOUBLE_EQ(0.25, p.getSimilarityThreshold());
  ASSERT_NE(nullptr, p.getWeightingFlags());
  EXPECT_EQ(QRX_WT_PROB, (*p.getWeightingFlags())[1]);
  // These arrays are indexed by the position among all four fields, not among the three active
  // ones, so shop is at 3 although the active list ends at 2.
  const QRXArray<QRXDValueMapping*>* sim = p.getSimMatrixVmps();
  ASSERT_NE(nullptr, sim);
  // Both entries are the same pointer, not two copies. Code that releases the mappings must not do
  // so once per field.
  EXPECT_EQ((*sim)[1], (*sim)[3]);
  EXPECT_NE(nullptr, (*sim)[0]);
  // The numeric field loses its matrix; the others keep the shared one.
  EXPECT_EQ(1, p.checkParameters());
  // The check returns 1 here after clearing the entry for age with a warning. The matrix itself
  // must survive, since colour still points to it.
  EXPECT_EQ(nullptr, (*p.getSimMatrixVmps())[0]);
  EXPECT_NE(nullptr, (*p.getSimMatrixVmps())[1]);
  EXPECT_DOUBLE_EQ(2.0, (*p.getDistanceUnits())[0]);
  EXPECT_EQ((Reports{"W 2654"}), raised());
}

TEST_F(MiningParametersReadTest, associationsNeedAGroupAndAnItemField) {
  // The item A is listed twice, and the constraint built from this counts two alternatives, A and
  // B.
  const std::string items =
      "<RuleSettings minSupport=\"5\"><ItemConstraints><Item name=\"A\"/><Item name=\"B\"/><Item name=\"A\"/>"
      "</ItemConstraints></RuleSettings>";
  short rc = 1;
  QRXAssocSeqPatParameters p(rc, parse(buildTask("", items +
                                                         "<FieldUsageEntry field=\"shop\" usageType=\"item\"/>"
                                                         "<FieldUsageEntry field=\"colour\" usageType=\"group\"/>")));
  ASSERT_EQ(0, rc);
  // The roles come from the usage entries, whatever their order: item gives the item field and
  // group gives the transaction field, both as column names.
  EXPECT_EQ("c_shop", str(p.getItemIdField()));
  EXPECT_EQ("c_colour", str(p.getTransactionIdField()));
  EXPECT_DOUBLE_EQ(5.0, p.getMinSupport());
  ASSERT_NE(nullptr, p.getItemConstraints());
  EXPECT_EQ(1, p.getItemConstraints()->isIncluding());
  EXPECT_EQ(2, p.getItemConstraints()->getNbOfAlternatives());
  // With an item and a group field and nothing else, the result is associations. No field has a
  // taxonomy, so none is reported.
  EXPECT_EQ(QRX_RT_ASSOCIATIONS, p.getResultType());
  EXPECT_EQ(0, p.taxonomyPresent());
  EXPECT_EQ(0, p.checkParameters());

  // Only the item field is given, so the read fails for want of a group, with E 2682.
  QRXAssocSeqPatParameters noGroup(rc, parse(buildTask("", items + "<FieldUsageEntry field=\"shop\" usageType=\"item\"/>")));
  EXPECT_EQ(-2, rc);
  // Both roles are filled this time, but age is numeric and an item field has to be categorical,
  // which gives E 2684.
  QRXAssocSeqPatParameters numericItem(
      rc, parse(buildTask("", items + "<FieldUsageEntry field=\"age\" usageType=\"item\"/>"
                                      "<FieldUsageEntry field=\"colour\" usageType=\"group\"/>")));
  EXPECT_EQ(-2, rc);
  EXPECT_EQ((Reports{"E 2682", "E 2684"}), raised());
}

}  // namespace
