// Checking and repairing mining parameters, table locators, the in-memory
// table source, and the tree classifier's features taken from parameters.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXAssocSeqPatParameters.h"
#include "QRXClassificationParameters.h"
#include "QRXClusteringParameters.h"
#include "QRXDClassificationResult.h"
#include "QRXDTreeClassifier.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDValueMapping.h"
#include "QRXDataInput.h"
#include "QRXMemoryTableSource.h"
#include "QRXNumericField.h"
#include "QRXStatisticsMethods.h"
#include "test_statistics_support.h"

namespace {


// Training data of three fields from the in-memory table source.
QRXDataSourceInput* threeFields() {
  // The table source is local and gone once this returns, so the input handed back has to work
  // without it. The caller owns that input.
  QRXMemoryTableSource tables;
  tables.addTable("", "T", {"age", "colour", "income"},
                  {{"30", "red", "100"}, {"40", std::nullopt, "200"}});
  return tables.open(QRXString("train"), QRXString(), QRXString("T"), QRXString(),
                     {{QRXString("age"), QRX_FT_NUMERIC},
                      {QRXString("colour"), QRX_FT_CATEGORICAL},
                      {QRXString("income"), QRX_FT_UNKNOWN}});
}

// Every string is allocated on its own, so whoever replaces one must release the old one with
// delete[].
char* text(const char* s) { return qrxNewStr(s); }

QRXArray<char*>* names(std::initializer_list<const char*> list) {
  auto* a = new QRXArray<char*>(nullptr, 2);
  for (const char* s : list) a->addAsLast(text(s));
  return a;
}

// Tree parameters filled by hand, as a reader would leave them.
class TreeParameters : public QRXTreeClassifParameters {
 public:
  // The members are set directly and no document is parsed. The class field colour sits in the
  // middle of the input fields, which lets the classifier test below see it move to the end. No
  // execution time is given here.
  TreeParameters() {
    mvDataSource = threeFields();
    mvMiningClass = QRX_MC_TREE_CLASSIF;
    mvStatisticsFields = names({"age", "colour", "income"});
    mvInputFields = names({"age", "colour", "income"});
    mvClassField = text("colour");
    mvResult = new QRXDClassificationResult();
  }
  // These accessors return references to the protected members, so a test can swap a pointer or a
  // value in place before it calls checkParameters.
  QRXArray<char*>*& supplementary() { return mvSupplementaryFields; }
  QRXArray<double>*& weights() { return mvFieldWeights; }
  int32_t& execTime() { return mvMaxExecTime; }
  double& percent() { return mvMinPercentData; }
  int32_t& depth() { return mvMaxTreeDepth; }
  double& purity() { return mvPurity; }
  double& costRate() { return mvCostRate; }
  char*& classField() { return mvClassField; }
  QRX_UseMode& useMode() { return mvUseMode; }
  // The pointer stays null if the input has no such field. Callers here dereference it unchecked,
  // relying on threeFields having age.
  QRXNumericField* age() const {
    QRXNumericField* f = nullptr;
    mvDataSource->getNumericField("age", f);
    return f;
  }
};

using MiningParametersCheckTest = StatsTest;

TEST_F(MiningParametersCheckTest, noExecutionTimeForcesTheWholeDataWithAWarning) {
  TreeParameters p;
  // With no execution time set, the 50 percent asked for becomes 100. The check still returns 0,
  // and the new value is the message's first argument.
  p.percent() = 50.0;
  EXPECT_EQ(0, p.checkParameters());
  EXPECT_DOUBLE_EQ(100.0, p.getMinPercentData());
  EXPECT_EQ((Reports{"W 2640"}), raised());
  EXPECT_EQ("100", str(QRXMsg::getLastMessageArg1()));
}

TEST_F(MiningParametersCheckTest, outOfRangeSettingsAreErrors) {
  struct Case {
    void (*set)(TreeParameters&);
    const char* report;
  };
  // Each row breaks one setting. The percentage row also sets a time of 10, because without a time
  // the percentage may be replaced, as the test above shows.
  const Case cases[] = {
      {[](TreeParameters& p) { p.execTime() = -5; }, "E 2639"},
      {[](TreeParameters& p) { p.execTime() = 10, p.percent() = 101.0; }, "E 2641"},
      {[](TreeParameters& p) { p.depth() = -1; }, "E 2669"},
      {[](TreeParameters& p) { p.purity() = 100.5; }, "E 2670"},
  };
  Reports expected;
  // Each case starts from fresh parameters, while the reports pile up over the loop and are
  // compared once, in order, at the end.
  for (const Case& c : cases) {
    TreeParameters p;
    c.set(p);
    EXPECT_EQ(-2, p.checkParameters()) << c.report;
    expected.push_back(c.report);
  }
  EXPECT_EQ(expected, raised());
}

TEST_F(MiningParametersCheckTest, supplementaryFieldsLoseWeightAndOutlierTreatment) {
  TreeParameters p;
  // A time is set so that the execution time warning stays out of the reports compared below.
  p.execTime() = 10;
  // The field age is now both an input field and a supplementary one, which is the conflict the
  // check has to settle.
  p.supplementary() = names({"age"});
  p.weights() = new QRXArray<double>(1.0, 3);
  p.weights()->addAsLast(2.0);
  p.age()->setOutlierTreatment(QRX_OT_AS_EXTREME);
  p.costRate() = 150.0;
  // The tree check passes the classification warnings over.
  EXPECT_EQ(0, p.checkParameters());
  // The whole weight array is dropped, age goes back to plain outlier treatment, and the cost rate
  // of 150 is cut to 100.
  EXPECT_EQ(nullptr, p.getFieldWeights());
  EXPECT_EQ(QRX_OT_AS_IS, p.age()->getOutlierTreatment());
  EXPECT_DOUBLE_EQ(100.0, p.getCostRate());
  EXPECT_EQ((Reports{"W 2642", "W 2643", "W 2693", "W 2667"}), raised());
}

TEST_F(MiningParametersCheckTest, aTableLocatorSplitsAtItsFirstDot) {
  struct Case {
    const char* locator;
    const char* schema;
    const char* table;
  };
  for (const Case& c : {Case{"S.T.U", "S", "T.U"}, Case{"T", "", "T"}, Case{".T", "", "T"}}) {
    // Both outputs start with text in them, so an empty schema in the result proves that the call
    // cleared it.
    QRXString schema("x"), table("y");
    EXPECT_EQ(0, QRXMiningParameters::processTableLocator(QRXString(c.locator), schema, table));
    EXPECT_EQ(c.schema, str(schema)) << c.locator;
    EXPECT_EQ(c.table, str(table)) << c.locator;
  }
  // The entity is decoded and the trailing blanks are cut before the dot is located. In the
  // decoded a&b.c the dot is at index 3, while in the raw text it was at 7.
  QRXString name("a&amp;b.c  ");
  int32_t dot = -1;
  QRXMiningParameters::processSQLNameXML(name, &dot);
  EXPECT_EQ("a&b.c", str(name));
  EXPECT_EQ(3, dot);
}

TEST_F(MiningParametersCheckTest, memoryTablesAnswerTheColumnsAskedFor) {
  std::unique_ptr<QRXDataSourceInput> input(threeFields());
  ASSERT_NE(nullptr, input);
  input->allValuesAreValid(0);
  ASSERT_EQ(0, input->open());
  // The field object is fetched once and then shows the value of whichever record was read last.
  QRXField* colour = nullptr;
  ASSERT_EQ(1, input->getField("colour", colour));
  ASSERT_EQ(1, input->getNextRecord());
  EXPECT_STREQ("red", colour->getStringValue());
  ASSERT_EQ(1, input->getNextRecord());
  EXPECT_FALSE(colour->isValidValue());
  EXPECT_EQ(0, input->getNextRecord());

  // The table is known only under schema S, so opening it without a schema fails, and so does
  // asking for the column b that it lacks.
  QRXMemoryTableSource tables;
  tables.addTable("S", "T", {"a"}, {});
  EXPECT_EQ(nullptr, tables.open(QRXString("x"), QRXString(), QRXString("T"), QRXString(), {}));
  EXPECT_EQ(nullptr, tables.open(QRXString("x"), QRXString("S"), QRXString("T"), QRXString(),
                                 {{QRXString("b"), QRX_FT_CATEGORICAL}}));
  // The free function cannot see the local source, which was never installed, and so reports 2632
  // instead of 2633.
  EXPECT_EQ(nullptr, qrxOpenTableSource(QRXString("x"), QRXString(), QRXString("T"), QRXString(), {}));
  EXPECT_EQ((Reports{"E 2633", "E 2633", "E 2632"}), raised());
  // Each part is quoted by itself and a quote inside a part is doubled, so a"b turns into "a""b"
  // before the dot.
  EXPECT_EQ("\"a\"\"b\".\"c\"", str(qrxDelimitedTableName(QRXString("a\"b"), QRXString("c"))));
}

// --- the tree classifier's features from parameters ------------------------------

TEST_F(MiningParametersCheckTest, treeSettingsPutTheClassFieldLast) {
  TreeParameters p;
  p.useMode() = QRX_UM_TEST;
  QRXDTreeGlobal global;
  // The classifier reaches the parameters only through the global, so this must be set before
  // readSettings.
  global.parameters = &p;
  QRXDTreeClassifier tree(&global);
  ASSERT_EQ(0, tree.readSettings());
  ASSERT_EQ(3, global.fields->size());
  // The input order was age, colour, income. The class field moves to the end and the others keep
  // their order, so income becomes feature 1 and colour feature 2.
  EXPECT_STREQ("age", (*global.fields)[0]->getName());
  EXPECT_STREQ("income", (*global.fields)[1]->getName());
  EXPECT_STREQ("colour", (*global.fields)[2]->getName());
  EXPECT_EQ(global.classField, (*global.fields)[2]);
  EXPECT_EQ(3, global.featureCount);
  EXPECT_EQ(2, tree.classFeature());
  EXPECT_TRUE(global.treeGiven);
  EXPECT_TRUE(global.classification);
  ASSERT_EQ(3, tree.features()->actSize());
  EXPECT_EQ(Continuous, tree.feature(0)->type());
  EXPECT_EQ(1, tree.feature(1)->number());
  EXPECT_EQ(Classification, tree.feature(2)->type());

  // After a statistics pass the parameters' result takes the data input's fields.
  QRXInStatisticsFilter statistics(global.dataInput);
  ASSERT_EQ(0, statistics.open());
  while (statistics.getNextRecord()) {
  }
  statistics.close();
  EXPECT_EQ(0, tree.initializeResult());
  ASSERT_NE(nullptr, p.getResult()->getDiscreteFields());
  EXPECT_EQ(3, p.getResult()->getDiscreteFields()->size());
}

TEST_F(MiningParametersCheckTest, treeSettingsWithoutTheClassFieldFail) {
  TreeParameters p;
  // The constructor allocated this name, so it is released before another takes its place.
  delete[] p.classField();
  p.classField() = text("absent");
  QRXDTreeGlobal global;
  global.parameters = &p;
  QRXDTreeClassifier tree(&global);
  EXPECT_EQ(-2, tree.readSettings());
  EXPECT_EQ((Reports{"E 8450"}), raised());
  EXPECT_FALSE(global.treeGiven);
}

}  // namespace
