// A whole PMML tree model: reading it (front, features, dictionaries, cost
// matrix, tree), the checks of the feature-list mode, the test statistics,
// and writing the model again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "QRXDClassificationResult.h"
#include "QRXDTreeClassifier.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXDTreeMatrix.h"
#include "QRXResultTexts.h"
#include "QRXUXMLostream.h"
#include "test_tree_support.h"

namespace {

// Builds a complete PMML text around two variable parts: extension goes ahead of the MiningSchema,
// nodes after it, and an empty string leaves that part out. The order of the Value entries matters
// to the tests: color lists red then blue, and risk lists c then a, which is not alphabetical, so
// a reader that sorted the values would give other codes.
std::string model(const char* version, const char* copyright, const std::string& extension,
                  const std::string& nodes) {
  return std::string("<PMML version=\"") + version + "\"><Header copyright=\"" + copyright +
         "\"><Application name=\"Velmora Mining\" version=\"8.1\"/></Header>"
         "<DataDictionary><DataField name=\"age\" optype=\"continuous\"/>"
         "<DataField name=\"color\" optype=\"categorical\"><Value value=\"red\"/><Value value=\"blue\"/></DataField>"
         "<DataField name=\"risk\" optype=\"categorical\"><Value value=\"c\"/><Value value=\"a\"/></DataField>"
         "</DataDictionary><TreeModel modelName=\"m\" functionName=\"classification\">" +
         extension +
         "<MiningSchema><MiningField name=\"age\" usageType=\"active\"/>"
         "<MiningField name=\"color\" usageType=\"active\"/>"
         "<MiningField name=\"risk\" usageType=\"predicted\"/></MiningSchema>" +
         nodes + "</TreeModel></PMML>";
}

// The root has two children. The first (age below 30) holds two leaves, the second is a leaf
// itself, so there are three leaves. The score "b" occurs only on an inner node and is not a value
// of risk in the dictionary, so it has to become an additional class.
const std::string cvNodes =
    "<Node score=\"a\" recordCount=\"0\"><True/>"
    "<ScoreDistribution recordCount=\"4\" value=\"c\"/><ScoreDistribution recordCount=\"5\" value=\"a\"/>"
    "<Node score=\"b\" recordCount=\"0\"><SimplePredicate field=\"age\" operator=\"lessThan\" value=\"30\"/>"
    "<ScoreDistribution recordCount=\"4\" value=\"c\"/><ScoreDistribution recordCount=\"2\" value=\"a\"/>"
    "<Node score=\"c\" recordCount=\"0\"><SimplePredicate field=\"color\" operator=\"equal\" value=\"red\"/></Node>"
    "<Node score=\"a\" recordCount=\"0\"><True/></Node></Node>"
    "<Node score=\"a\" recordCount=\"0\"><True/></Node></Node>";

// One row and one column for each of the classes c, a and b. The matrix is deliberately not
// symmetric: 5 at (0, 1) against 2 at (1, 0) shows up swapped rows and columns.
const std::string cvCosts =
    "<Extension><X-TreeModelExtension><X-CostMatrix><Matrix>"
    "<Array type=\"real\" n=\"3\"> 0 5 1</Array><Array type=\"real\" n=\"3\"> 2 0 1</Array>"
    "<Array type=\"real\" n=\"3\"> 1 1 0</Array></Matrix></X-CostMatrix></X-TreeModelExtension></Extension>";

}  // namespace

class TreePMMLTest : public TreeTest {
 protected:
  // Parses the document that load() made last, so load() must come first. The feeder array that
  // the reader may hand back belongs to the caller and is deleted on failure too; deleting a null
  // pointer does nothing.
  short read(QRXDTreeClassifier& classifier, int featureList = 1) {
    QRXArray<QRXField*>* feeder = nullptr;
    // Set again before each read, so that a 0 found afterwards comes from this read.
    scoreDistributions = 1;
    const short rc = classifier.readTreeXML(doc, scoreDistributions, featureList, feeder);
    delete feeder;
    return rc;
  }
  // The parts of the TreeModel that the tree writes.
  static std::string written(QRXDTreeClassifier& classifier) {
    std::ostringstream text;
    {
      // The inner block destroys the XML stream before the text is taken, so nothing can still be
      // held back in it.
      QRXUXMLostream out(text, -1);
      // The calls follow the order of the parts inside a TreeModel: extension, mining schema,
      // statistics, nodes. The result can therefore be put between TreeModel tags and read again.
      classifier.writeTreeModelExtXML(out);
      EXPECT_EQ(0, classifier.writeMiningSchemaXML(out));
      EXPECT_EQ(0, classifier.writeModelStatsXML(out));
      EXPECT_EQ(0, classifier.saveNodesXML(out));
    }
    return text.str();
  }
  int scoreDistributions = 1;
};

TEST_F(TreePMMLTest, readsAnOwnModelWithItsClassesFeaturesAndCosts) {
  load(model("2.1", QRX_PMML_COPYRIGHT, cvCosts, cvNodes));
  QRXDTreeClassifier classifier(&global);
  ASSERT_EQ(0, read(classifier));
  EXPECT_EQ(0, classifier.otherProducer());
  EXPECT_EQ(2, classifier.pmmlVersion());
  // The result lists the discrete fields first.
  ASSERT_EQ(3, classifier.features()->actSize());
  // The document has age before color, but color comes out first. Color and risk are both
  // categorical in the dictionary; what sets them apart in the text is the usageType.
  EXPECT_EQ(Categorical, classifier.feature(0)->type());
  EXPECT_EQ(Continuous, classifier.feature(1)->type());
  EXPECT_EQ(Classification, classifier.feature(2)->type());
  // The field's categories first, then the scores in document order.
  EXPECT_EQ(3, classifier.classCount());
  // Codes 0 and 1 are the dictionary values of risk in their order; code 2 is the score "b", found
  // only in the tree.
  const char* classes[] = {"c", "a", "b"};
  for (int32_t i = 0; i < 3; ++i) EXPECT_STREQ(classes[i], classifier.classText(i));
  short ignored = 0;
  // Feature 0 is color here, with red as code 0 and blue as code 1.
  EXPECT_EQ(1, classifier.getFtrHashTable(ignored, 0)->lookup("blue"));
  EXPECT_TRUE(global.hasCostMatrix);
  // Row 0, column 1 of cvCosts is 5, and row 1, column 0 is 2. The two checks look at different
  // matrices, so both must have been filled from the extension.
  EXPECT_EQ(5.0, global.costMatrix->val(0, 1));
  EXPECT_EQ(2.0, global.modelCostMatrix->val(1, 0));
  ASSERT_NE(nullptr, classifier.root());
  EXPECT_EQ(3, classifier.root()->countLeaves());
  // The label is the class code as a float: the root's score "a" has code 1.
  EXPECT_EQ(1.0f, classifier.root()->label());
  EXPECT_EQ(0, scoreDistributions);
  ASSERT_NE(nullptr, classifier.getClassificationResult());
  EXPECT_NE(nullptr, classifier.getClassificationResult()->findFieldByIndicator(QRX_FRI_PREDICTED));
}

TEST_F(TreePMMLTest, featureListModeAcceptsOnlyOwnModelsOfLaterVersions) {
  struct Case {
    const char* version;
    const char* copyright;
    int32_t message;
  } cases[] = {{"1.1", QRX_PMML_COPYRIGHT, 8669}, {"2.1", "Someone else", 8668}};
  for (const Case& c : cases) {
    load(model(c.version, c.copyright, "", cvNodes));
    QRXDTreeClassifier classifier(&global);
    // Cleared after load(), so the number read below can only come from the read.
    clearMessage();
    EXPECT_EQ(-2, read(classifier, 0)) << c.version;
    EXPECT_EQ(c.message, lastNumber());
    EXPECT_EQ(nullptr, classifier.root());
    EXPECT_NE(nullptr, global.costMatrix);  // made in any case
  }
}

TEST_F(TreePMMLTest, otherProducersModelsKeepTheirPredicates) {
  load(model("2.1", "Someone else", cvCosts, cvNodes));
  QRXDTreeClassifier classifier(&global);
  ASSERT_EQ(0, read(classifier));
  EXPECT_EQ(1, classifier.otherProducer());
  EXPECT_FALSE(global.hasCostMatrix);  // only own models carry one
  ASSERT_NE(nullptr, classifier.featureDOMList());
  // No test is built for the node; its predicate stays as the DOM element it was read from.
  EXPECT_EQ(nullptr, classifier.root()->test());
  EXPECT_NE(nullptr, classifier.root()->predicate().dom());
}

TEST_F(TreePMMLTest, missingPartsAreReported) {
  struct Case {
    std::string text;
    int32_t message;
  } cases[] = {
      {"<Other/>", 2530},
      {"<PMML version=\"2.1\"><Header copyright=\"x\"/><DataDictionary>"
       "<DataField name=\"age\" optype=\"continuous\"/></DataDictionary></PMML>",
       2530},
      {model("2.1", QRX_PMML_COPYRIGHT, "", "<Node score=\"a\"><Node score=\"a\"/></Node>"), 8656},
  };
  for (const Case& c : cases) {
    load(c.text);
    QRXDTreeClassifier classifier(&global);
    clearMessage();
    // The return code is the same for the three cases, so only the message number tells them
    // apart.
    EXPECT_EQ(-2, read(classifier)) << c.text;
    EXPECT_EQ(c.message, lastNumber()) << c.text;
  }
}

TEST_F(TreePMMLTest, writtenTreeReadsBackToTheSamePMML) {
  const std::string front = model("2.1", QRX_PMML_COPYRIGHT, "", "");
  // Keeps what stands before the TreeModel, that is the header and the data dictionary, which
  // written() does not produce.
  const std::string prefix = front.substr(0, front.find("<TreeModel"));
  load(model("2.1", QRX_PMML_COPYRIGHT, cvCosts, cvNodes));
  QRXDTreeClassifier first(&global);
  ASSERT_EQ(0, read(first));
  first.markActiveFields();
  const std::string once = written(first);

  // A separate global: a cost matrix in the second text must then come from the text read back,
  // not from the first model's settings.
  QRXDTreeGlobal g2;
  g2.pmmlVersion = 2;
  QRXDTreeClassifier second(&g2);
  load(prefix + "<TreeModel modelName=\"m\" functionName=\"classification\">" +
       once + "</TreeModel></PMML>");
  ASSERT_EQ(0, read(second));
  second.markActiveFields();
  // Compares two written texts, not the input with the output, because the writer has its own
  // attribute order: usageType stands before name, unlike in model().
  EXPECT_EQ(once, written(second));
  EXPECT_NE(std::string::npos, once.find("<X-CostMatrix>"));
  EXPECT_NE(std::string::npos, once.find("<MiningField usageType=\"active\" name=\"color\"/>"));
}

TEST_F(TreePMMLTest, testStatisticsFromTheConfusionCounts) {
  load(model("2.1", QRX_PMML_COPYRIGHT, "", cvNodes));
  QRXDTreeClassifier classifier(&global);
  ASSERT_EQ(0, read(classifier));
  global.hasClassField = true;
  EXPECT_EQ(0, classifier.createTestResult());
  QRXDClassificationResult* test = global.testResult;
  ASSERT_NE(nullptr, test);
  ASSERT_EQ(3, test->getNbOfLabels());
  EXPECT_STREQ("b", (*test->getLabels())[2]);

  EXPECT_EQ(0, classifier.calculateErrorRate());
  EXPECT_EQ(100.0, global.errorRate);  // nothing counted yet

  // Ten records, of which 4 + 5 = 9 lie on the diagonal, so one of ten is wrong and the error rate
  // is 10 percent.
  const int32_t counts[2][2] = {{4, 1}, {0, 5}};
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t c = 0; c < 2; ++c)
      for (int32_t k = 0; k < counts[r][c]; ++k) test->updatePrediction(r, c);
  EXPECT_EQ(0, classifier.calculateErrorRate());
  EXPECT_DOUBLE_EQ(10.0, global.errorRate);
  EXPECT_EQ(9, classifier.correctClassificationSum());

  std::ostringstream text;
  {
    QRXUXMLostream out(text, -1);
    ASSERT_EQ(0, classifier.writeConfusionMatrixXML(out));
  }
  // Only two classes were counted, but the matrix covers all three, so the row and the column of
  // "b" are written as zeros.
  EXPECT_EQ(
      "<X-ConfusionMatrix><Matrix><Array type=\"int\" n=\"3\"> 4 1 0</Array>"
      "<Array type=\"int\" n=\"3\"> 0 5 0</Array><Array type=\"int\" n=\"3\"> 0 0 0</Array>"
      "</Matrix></X-ConfusionMatrix>",
      text.str());
  global.useMode = QRX_UM_TEST;
  EXPECT_EQ(1, classifier.isValidationRun());
}

TEST_F(TreePMMLTest, regressionTreesMakeNoTestResult) {
  QRXDTreeClassifier classifier(&global);
  // Without classification createTestResult() succeeds and makes nothing, so the sum below must
  // cope with a null testResult.
  global.classification = false;
  EXPECT_EQ(0, classifier.createTestResult());
  EXPECT_EQ(nullptr, global.testResult);
  EXPECT_EQ(0, classifier.correctClassificationSum());
}
