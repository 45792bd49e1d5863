// The classifier's reading steps: features from fields, the order of the
// class indices, producer and version checks, dictionaries from another
// producer's predicates or the data dictionary, feature statistics and the
// model's cost matrix.
#include <gtest/gtest.h>

#include <string>

#include "QRXArray.h"
#include "QRXCategoricalField.h"
#include "QRXDTreeClassifier.h"
#include "QRXDTreeDOM.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXDTreeMatrix.h"
#include "QRXNumericField.h"
#include "test_tree_support.h"

namespace {

// Runs the classifier's reading steps on small PMML texts against three in-memory fields:
// continuous age, categorical color and the categorical class field risk. Most tests load a text
// into doc, build a classifier on the fixture's global and call genFtrList, then fill the
// dictionaries and only then read the part under test. Results land both in the classifier and in
// global, such as the class count, the version and the cost matrix, so some checks look at both.
// Dictionary indices depend on the order of these calls, since a value seen first gets the lower
// index.
QRXArray<char*> texts(std::initializer_list<const char*> values) {
  QRXArray<char*> a(nullptr, 2);
  // The pointers lead to the literals' own storage. The cast only drops const, so nothing may
  // write through them or free them.
  for (const char* v : values) a.addAsLast(const_cast<char*>(v));
  return a;
}

}  // namespace

// The order of inputs fixes the feature numbers the tests rely on: age is 0, color is 1, and the
// class field, passed separately, follows as 2.
class TreeClassifierTest : public TreeTest {
 protected:
  TreeClassifierTest()
      : age("age", 10, QRX_FT_CONTINUOUS), color("color", 10, QRX_FT_CATEGORICAL),
        risk("risk", 10, QRX_FT_CATEGORICAL), inputs(nullptr, 2) {
    inputs.addAsLast(&age);
    inputs.addAsLast(&color);
  }
  void SetUp() override {
    TreeTest::SetUp();
    // The position in the range becomes the dictionary index, so red is 0 and blue is 1.
    const QRXArray<char*> colors = texts({"red", "blue"});
    color.setValueRange(&colors, nullptr, nullptr);
    // The classes are not in alphabetical order, so c = 0 and a = 1 holds only if the field's
    // order is kept. Sorting would swap them.
    const QRXArray<char*> classes = texts({"c", "a"});
    risk.setValueRange(&classes, nullptr, nullptr);
  }

  QRXNumericField age;
  QRXCategoricalField color;
  QRXCategoricalField risk;
  // Holds pointers to age and color above, never to risk. Members are destroyed in reverse order,
  // so this list goes before the fields it points to.
  QRXArray<QRXField*> inputs;
};

// In the text the distribution value d stands before the score b, yet b gets index 2 and d gets 3,
// because all node scores are entered before any distribution value. The score a adds nothing, as
// the field already gave it index 1.
TEST_F(TreeClassifierTest, classIndicesFollowTheFieldThenScoresThenDistributions) {
  load(
      "<PMML version=\"2.1\"><TreeModel><Node score=\"a\"><True/>"
      "<ScoreDistribution value=\"d\" recordCount=\"1\"/>"
      "<Node score=\"b\"><SimplePredicate field=\"age\" operator=\"lessThan\" value=\"3\"/></Node>"
      "<Node score=\"a\"><True/></Node></Node></TreeModel></PMML>");
  QRXDTreeClassifier classifier(&global);
  ASSERT_EQ(0, classifier.genFtrList(&inputs, &risk));
  ASSERT_EQ(3, classifier.features()->actSize());
  EXPECT_EQ(Continuous, classifier.feature(0)->type());
  EXPECT_EQ(Categorical, classifier.feature(1)->type());
  EXPECT_EQ(Classification, classifier.feature(2)->type());
  EXPECT_EQ(2, classifier.classFeature());
  EXPECT_EQ(2, classifier.feature(2)->number());
  // The list of names and fields is built only for models of another producer, so it stays null
  // here.
  EXPECT_EQ(nullptr, classifier.featureDOMList());

  ASSERT_EQ(0, classifier.updateHashTables(&inputs, &risk));
  // Only the field's own values c and a are known at this point; the model's b and d are added by
  // crtClassFtrHashTable below.
  EXPECT_EQ(2, classifier.classCount());
  short ignored = 0;
  EXPECT_EQ(1, classifier.getFtrHashTable(ignored, 1)->lookup("blue"));
  ASSERT_EQ(0, classifier.crtClassFtrHashTable(doc));
  EXPECT_EQ(4, classifier.classCount());
  EXPECT_EQ(4, global.classCount);
  const char* order[] = {"c", "a", "b", "d"};
  for (int32_t i = 0; i < 4; ++i) EXPECT_STREQ(order[i], classifier.classText(i));

  int s = 1;
  ASSERT_EQ(0, classifier.readRoot(doc, s));
  // A label is the class index held as a float: the root's score a is 1 and its first child's
  // score b is 2.
  EXPECT_EQ(1.0f, classifier.root()->label());
  EXPECT_EQ(2.0f, classifier.root()->child(0)->label());
  EXPECT_EQ(0, s);
  ASSERT_EQ(0, classifier.markActiveFields());
  // The one predicate with a field tests age, so color stays inactive although it is an input.
  EXPECT_TRUE(classifier.activeFields()[0]);
  EXPECT_FALSE(classifier.activeFields()[1]);

  // A continuous feature has no dictionary, and number 3 is past the last feature. Both give null,
  // while the class feature 2 has a dictionary.
  EXPECT_EQ(nullptr, classifier.getFtrHashTable(ignored, 0));
  EXPECT_EQ(nullptr, classifier.getFtrHashTable(ignored, 3));
  EXPECT_NE(nullptr, classifier.getFtrHashTable(ignored, 2));
}

// Only the text 1.1 gives result 0 and version 1 here. A missing version attribute, or even a
// different root element, counts as version 2.
TEST_F(TreeClassifierTest, versionTextSelectsThePredicateElement) {
  struct Case {
    const char* pmml;
    int32_t result, version;
  } cases[] = {{"<PMML version=\"1.1\"/>", 0, 1},
               {"<PMML version=\"2.1\"/>", 1, 2},
               {"<PMML/>", 1, 2},
               {"<X/>", 1, 2}};
  for (const Case& c : cases) {
    load(c.pmml);
    QRXDTreeClassifier classifier(&global);
    EXPECT_EQ(c.result, classifier.isPMML20(doc)) << c.pmml;
    EXPECT_EQ(c.version, classifier.pmmlVersion());
    // global is shared by the cases, so the second one also shows that the 1 left by the first is
    // overwritten with 2.
    EXPECT_EQ(c.version, global.pmmlVersion);
  }
}

// The feature list holds each field's name in parser units, ASCII or not.
TEST_F(TreeClassifierTest, featureListNamesFieldsInParserUnits) {
  QRXString::setDefaultConverter("UTF-8");
  // The literal is split before the last letter because a hex escape takes in every hex digit that
  // follows, and e is one.
  QRXNumericField size("gr\xc3\xb6\xc3\x9f" "e", 10, QRX_FT_CONTINUOUS);
  QRXArray<QRXField*> fields(nullptr, 2);
  fields.addAsLast(&size);
  fields.addAsLast(&age);
  struct Producer : QRXDTreeClassifier {
    // The flag must be set before genFtrList runs, since that call decides whether the name list
    // is built.
    explicit Producer(QRXDTreeGlobal* g) : QRXDTreeClassifier(g) { mvOtherProducer = 1; }
  } classifier(&global);
  ASSERT_EQ(0, classifier.genFtrList(&fields, &risk));
  FeatureDOMList* names = classifier.featureDOMList();
  ASSERT_NE(nullptr, names);
  EXPECT_EQ(0, names->getIndex(u"gr\u00f6\u00dfe"));
  EXPECT_EQ(1, names->getIndex(u"age"));
  // The class field is entered after the inputs, so positions in this list equal the feature
  // numbers.
  EXPECT_EQ(2, names->getIndex(u"risk"));
}

TEST_F(TreeClassifierTest, otherProducersPredicatesFillTheDictionaries) {
  load(
      "<PMML version=\"2.1\"><TreeModel><Node score=\"a\">"
      "<Node score=\"a\"><SimplePredicate field=\"color\" operator=\"equal\" value=\"green\"/></Node>"
      "<Node score=\"c\"><SimplePredicate field=\"age\" operator=\"greaterThan\" value=\"7\"/></Node>"
      "</Node></TreeModel></PMML>");
  struct Producer : QRXDTreeClassifier {
    explicit Producer(QRXDTreeGlobal* g) : QRXDTreeClassifier(g) { mvOtherProducer = 1; }
  } classifier(&global);
  classifier.isPMML20(doc);
  ASSERT_EQ(0, classifier.genFtrList(&inputs, &risk));
  FeatureDOMList* names = classifier.featureDOMList();
  ASSERT_NE(nullptr, names);
  EXPECT_EQ(1, names->getIndex(u"color"));
  EXPECT_EQ(&color, names->getField(1));
  ASSERT_NE(nullptr, names->getFieldValues(1));
  // These are the values of the color field, red and blue. The continuous age at position 0 has
  // none.
  EXPECT_EQ(2, names->getFieldValues(1)->numberOfElements());
  EXPECT_EQ(nullptr, names->getFieldValues(0));

  ASSERT_EQ(0, classifier.updateHashTables(&inputs, &risk));
  ASSERT_EQ(0, classifier.updateHashTablesNonBralto(doc));
  short ignored = 0;
  // green occurs only in a predicate of the model, so it follows red = 0 and blue = 1.
  EXPECT_EQ(2, classifier.getFtrHashTable(ignored, 1)->lookup("green"));
  ASSERT_EQ(0, classifier.crtClassFtrHashTable(doc));
  int s = 1;
  ASSERT_EQ(0, classifier.readRoot(doc, s));
  // For another producer's model the predicate is kept as a DOM node and no test object is made.
  // This holds even for the root, whose Node has no predicate element of its own.
  EXPECT_EQ(nullptr, classifier.root()->test());
  EXPECT_NE(nullptr, classifier.root()->predicate().dom());

  load(
      "<PMML><TreeModel><Node score=\"a\"><SimplePredicate field=\"weight\" value=\"1\"/>"
      "</Node></TreeModel></PMML>");
  clearMessage();
  // weight is not among the features, so the call fails and the message carries the unknown name
  // as its argument.
  EXPECT_EQ(-2, classifier.updateHashTablesNonBralto(doc));
  EXPECT_EQ(8665, lastNumber());
  EXPECT_EQ("weight", arg(1));
}

TEST_F(TreeClassifierTest, dataDictionaryValuesFillOwnModelsDictionaries) {
  load(
      "<PMML><DataDictionary><DataField name=\"age\"/>"
      "<DataField name=\"color\"><Value value=\"x\"/><Value value=\"y\"/></DataField>"
      "<DataField name=\"risk\"><Value value=\"p\"/><Value value=\"q\"/><Value value=\"r\"/></DataField>"
      "</DataDictionary></PMML>");
  QRXDTreeClassifier classifier(&global);
  ASSERT_EQ(0, classifier.genFtrList(&inputs, &risk));
  // updateHashTables has not run, so red and blue are unknown and the indices come from the
  // document alone: x = 0, y = 1, and three classes from p, q and r.
  ASSERT_EQ(0, classifier.updateHashTablesBralto(doc));
  EXPECT_EQ(3, classifier.classCount());
  EXPECT_EQ(3, global.classCount);
  short ignored = 0;
  EXPECT_EQ(1, classifier.getFtrHashTable(ignored, 1)->lookup("y"));

  load("<PMML><DataDictionary><DataField name=\"age\"/></DataDictionary></PMML>");
  clearMessage();
  EXPECT_EQ(-2, classifier.updateHashTablesBralto(doc));
  EXPECT_EQ(8664, lastNumber());
  // risk is missing from this dictionary too, but the message names color, the earlier feature.
  EXPECT_EQ("color", arg(1));
}

// The large number is the greatest finite double, which mmin keeps when no minimum was read. An
// unreadable minimum and missing statistics for age both leave it and turn withDistributions off,
// while an entry for color without numbers does not matter.
TEST_F(TreeClassifierTest, modelStatisticsGiveNumericLimits) {
  const std::string head = "<PMML><TreeModel><ModelStats>";
  struct Case {
    std::string stats;
    int32_t distributions;
    double minimum;
  } cases[] = {
      {"<UnivariateStats field=\"color\"/><UnivariateStats field=\"age\">"
       "<NumericInfo minimum=\"18\" maximum=\"70\"/></UnivariateStats>",
       1, 18.0},
      {"<UnivariateStats field=\"age\"><NumericInfo minimum=\"x\" maximum=\"70\"/></UnivariateStats>", 0,
       1.7976931348623157e308},
      {"<UnivariateStats field=\"color\"/>", 0, 1.7976931348623157e308},
  };
  for (const Case& c : cases) {
    load(head + c.stats + "</ModelStats></TreeModel></PMML>");
    QRXDTreeClassifier classifier(&global);
    classifier.genFtrList(&inputs, &risk);
    // Set again for each case, because a case that ends with 0 would otherwise hide whether the
    // next one clears it.
    global.withDistributions = 1;
    ASSERT_EQ(0, classifier.initFtrStatForTest(doc));
    EXPECT_EQ(c.distributions, global.withDistributions) << c.stats;
    EXPECT_EQ(c.minimum, classifier.feature(0)->mmin()) << c.stats;
  }
}

TEST_F(TreeClassifierTest, costMatrixFromTheModelExtension) {
  const std::string head =
      "<PMML version=\"2.1\"><TreeModel><Extension><X-TreeModelExtension><X-CostMatrix><Matrix>";
  const std::string tail = "</Matrix></X-CostMatrix></X-TreeModelExtension></Extension></TreeModel></PMML>";
  QRXDTreeClassifier classifier(&global);
  classifier.genFtrList(&inputs, &risk);
  classifier.updateHashTables(&inputs, &risk);
  classifier.isPMML20(doc);

  load(head + "<Array type=\"real\" n=\"2\">0 5</Array><Array type=\"real\" n=\"2\">2 0</Array>" + tail);
  classifier.isPMML20(doc);
  ASSERT_EQ(0, classifier.readCostMatrixXML(doc));
  ASSERT_NE(nullptr, global.costMatrix);
  // Each Array is one row in class index order, so the 5 stands at actual row 0, column 1 and the
  // 2 at row 1, column 0.
  EXPECT_EQ(5.0, global.costMatrix->val(0, 1));
  EXPECT_EQ(2.0, global.modelCostMatrix->val(1, 0));
  EXPECT_TRUE(global.hasCostMatrix);
  EXPECT_FALSE(global.weightByCost);

  // Larger than the classes: the extra cells are dropped with a warning.
  load(head + "<Array>1 4 9</Array><Array>3 1 9</Array><Array>9 9 9</Array>" + tail);
  clearMessage();
  // Cutting the matrix down is no failure: the result is 0 and only the message tells of it. With
  // two classes, the upper left cells 1 4 and 3 1 remain and become 0 4 and 3 0.
  ASSERT_EQ(0, classifier.readCostMatrixXML(doc));
  EXPECT_EQ(8652, lastNumber());
  EXPECT_EQ(4.0, global.costMatrix->val(0, 1));
  EXPECT_EQ(0.0, global.costMatrix->val(1, 1));  // the diagonal is 0
  EXPECT_EQ(2, global.costMatrix->rows());

  // No extension: nothing read, nothing set.
  QRXDTreeGlobal plain;
  // A global of its own is needed, since the fixture's already holds the matrix read above.
  QRXDTreeClassifier other(&plain);
  load("<PMML><TreeModel/></PMML>");
  other.isPMML20(doc);
  ASSERT_EQ(0, other.readCostMatrixXML(doc));
  EXPECT_FALSE(plain.hasCostMatrix);
  EXPECT_EQ(nullptr, plain.costMatrix);
}

TEST_F(TreeClassifierTest, aFailingTreeIsReported) {
  load("<PMML><TreeModel><Node score=\"a\"><Node score=\"a\"/></Node></TreeModel></PMML>");
  QRXDTreeClassifier classifier(&global);
  classifier.genFtrList(&inputs, &risk);
  classifier.updateHashTables(&inputs, &risk);
  // Clears what the preparing calls may have left, so the number checked below comes from
  // readRoot.
  clearMessage();
  int s = 1;
  EXPECT_EQ(-2, classifier.readRoot(doc, s));
  EXPECT_EQ(8656, lastNumber());  // the cause, a node with one child
}
