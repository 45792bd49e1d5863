// Build tasks whose settings were written by the modeling functions read
// into the mining parameters of a run with the values set.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "QRXAssocSeqPatParameters.h"
#include "QRXClassificationParameters.h"
#include "QRXClusteringParameters.h"
#include "QRXMemoryTableSource.h"
#include "modeling_test_support.h"
#include "qrxgDataMining.h"

namespace {

// One call of a modeling function on a document; the call must succeed.
class ParameterStep {
 public:
  // The document worked on is input 0 of each modeling function. The setters return the step
  // itself, so a call is written as one chain that ends in done(), whose result is the self input
  // of the next step.
  ParameterStep(const char* symbol, const std::string& self) : mvSymbol(symbol), mvCall(symbol) {
    mvCall.text(0, self);
  }
  ParameterStep& text(int32_t input, const std::string& s) {
    mvCall.text(input, s);
    return *this;
  }
  ParameterStep& integer(int32_t input, int64_t v) {
    mvCall.integer(input, v);
    return *this;
  }
  ParameterStep& real(int32_t input, double v) {
    mvCall.real(input, v);
    return *this;
  }
  ParameterStep& null(int32_t input) {
    mvCall.null(input);
    return *this;
  }
  // Runs the call and returns the new document. A failure is recorded without stopping the test,
  // so the message names the symbol to show which step of a long chain went wrong.
  std::string done() {
    mvCall.run();
    EXPECT_EQ(mvCall.state(), "00000") << mvSymbol << ": " << mvCall.message();
    return mvCall.out();
  }

 private:
  std::string mvSymbol;
  ModelingCall mvCall;
};

class ModelingParametersTest : public ModelingTest {
 protected:
  void SetUp() override {
    ModelingTest::SetUp();
    // The columns have the names that the settings below use as fields: age, income and city.
    mvTables.addTable("", "CUSTOMERS", {"age", "income", "city"},
                      {{"30", "100", "Rome"}, {"40", "200", "Oslo"}, {"50", "300", "Rome"}});
    // The source is installed by pointer and stays owned by the fixture, so it has to be in place
    // before the functions below run and taken out before mvTables is destroyed.
    QRXTableSource::install(&mvTables);
    // Built from the inside out: the mining data is defined for the table first, and the columns
    // are then set on that document.
    mvData = ParameterStep("udf_setColumns", ParameterStep("udf_defMiningData", "")
                                                   .text(1, "CUSTOMERS")
                                                   .done())
                 .text(1, "<Column name=\"age\" sqlType=\"INTEGER\"/>"
                          "<Column name=\"income\" sqlType=\"DOUBLE\"/>"
                          "<Column name=\"city\" sqlType=\"VARCHAR\"/>")
                 .done();
    // The specification is generated from the columns set above, so mvData must be complete at
    // this point. The tests derive their settings from mvSpec.
    mvSpec = ParameterStep("udf_genDataSpec", mvData).done();
  }
  void TearDown() override {
    // Clears the installed pointer while mvTables still exists, so that no later test reaches a
    // destroyed source.
    QRXTableSource::install(nullptr);
    ModelingTest::TearDown();
  }

  const qrxgDataMining::QRXGDataMining& parsed(const std::string& task) {
    // The tree is held by the fixture, so the returned reference stays good until the next
    // parsed() call or the end of the test. A parameter object built from it should not be used
    // beyond that.
    mvRoot = std::make_unique<qrxgDataMining::QRXGDataMining>();
    EXPECT_GE(mvRoot->parseString(QRXString(task.c_str())), 0) << task;
    return *mvRoot;
  }

  QRXMemoryTableSource mvTables;
  std::string mvData;
  std::string mvSpec;
  std::unique_ptr<qrxgDataMining::QRXGDataMining> mvRoot;
};

}  // namespace

TEST_F(ModelingParametersTest, classificationSettingsReadIntoTreeParameters) {
  std::string settings = ParameterStep("udf_useClasDataSpec", "").text(1, mvSpec).done();
  // The target follows the specification because it must name one of its fields; an unknown name
  // is refused with message 1234.
  settings = ParameterStep("udf_setClasTarget", settings).text(1, "city").done();
  // The depth is kept whole: 5.6 is written and the run later sees 5.
  settings = ParameterStep("udf_setTreeClasPar", settings).text(1, "MaxDth").real(2, 5.6).done();
  settings = ParameterStep("udf_setTreeClasPar", settings).text(1, "MinRec").real(2, 3).done();
  settings = ParameterStep("udf_setFldWeight", settings).text(1, "income").real(2, 2).done();
  const std::string task =
      ParameterStep("udf_defClasBldTask", "").text(1, mvData).null(2).text(3, settings).done();

  // Starts at 1, so that the 0 checked below can only have been written by the constructor.
  short rc = 1;
  QRXTreeClassifParameters p(rc, parsed(task), nullptr, nullptr);
  ASSERT_EQ(rc, 0) << task;
  EXPECT_STREQ(p.getClassField(), "city");
  EXPECT_EQ(p.getMaxTreeDepth(), 5);
  EXPECT_EQ(p.getMinNbRecordsPerNode(), 3);
  ASSERT_NE(p.getFieldWeights(), nullptr);
  ASSERT_NE(p.getActiveFields(), nullptr);
  // Fields and weights are parallel lists, so the two first entries must exist before they are
  // indexed. Age has no weight set and gets 1.0 at index 0; income has 2.0 at index 1.
  ASSERT_GE(p.getActiveFields()->size(), 2);
  EXPECT_STREQ((*p.getActiveFields())[0], "age");
  EXPECT_STREQ((*p.getActiveFields())[1], "income");
  EXPECT_DOUBLE_EQ((*p.getFieldWeights())[0], 1.0);
  EXPECT_DOUBLE_EQ((*p.getFieldWeights())[1], 2.0);
}

TEST_F(ModelingParametersTest, clusteringSettingsReadIntoClusteringParameters) {
  std::string settings = ParameterStep("udf_useClusDataSpec", "").text(1, mvSpec).done();
  // Each setter works on the output of the one before it. Passing an earlier document instead
  // would lose the settings made in between.
  settings = ParameterStep("udf_setMaxNumClus", settings).integer(1, 7).done();
  settings = ParameterStep("udf_setDClusPar", settings).text(1, "SimThr").real(2, 0.25).done();
  const std::string task =
      ParameterStep("udf_defClusBldTask", "").text(1, mvData).text(2, settings).done();

  short rc = 1;
  QRXDemoClusteringParameters p(rc, parsed(task));
  ASSERT_EQ(rc, 0) << task;
  EXPECT_EQ(p.getMaxNumberOfClusters(), 7);
  EXPECT_DOUBLE_EQ(p.getSimilarityThreshold(), 0.25);
}

TEST_F(ModelingParametersTest, ruleSettingsReadIntoAssociationParameters) {
  // A NULL type makes the numerical age categorical. Without this step udf_setGroup would refuse
  // it below, since a numerical group field gives message 1243.
  const std::string spec = ParameterStep("udf_setFldType", mvSpec).text(1, "age").null(2).done();
  std::string settings = ParameterStep("udf_useRuleDataSpec", "").text(1, spec).done();
  settings = ParameterStep("udf_setGroup", settings).text(1, "age").done();
  settings = ParameterStep("udf_setItemFld", settings).text(1, "city").done();
  settings = ParameterStep("udf_setMaxLen", settings).integer(1, 4).done();
  settings = ParameterStep("udf_setMinSupport", settings).real(1, 10).done();
  settings = ParameterStep("udf_setMinConf", settings).real(1, 50).done();
  const std::string task =
      ParameterStep("udf_defRuleBldTask", "").text(1, mvData).text(2, settings).done();

  short rc = 1;
  QRXAssocSeqPatParameters p(rc, parsed(task));
  ASSERT_EQ(rc, 0) << task;
  // The group field arrives as the transaction identifier and the item field as the item
  // identifier. Support and confidence are percentages on both sides, so 10 and 50 come through
  // unscaled.
  EXPECT_STREQ(p.getTransactionIdField(), "age");
  EXPECT_STREQ(p.getItemIdField(), "city");
  EXPECT_EQ(p.getMaxRuleSize(), 4);
  EXPECT_DOUBLE_EQ(p.getMinSupport(), 10.0);
  EXPECT_DOUBLE_EQ(p.getMinConfidence(), 50.0);
}
