// Reading a node tree from the Node elements of a PMML TreeModel: labels,
// counts, splits, the chain of two-way nodes for more than two children,
// and the failures.
#include <gtest/gtest.h>

#include <string>

#include "QRXDTreeDOM.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXDTreeNode.h"
#include "test_tree_support.h"

using xercesc::DOMNode;

namespace {

// The value goes into the markup unescaped, so it must not contain characters such as a quote or
// an ampersand.
std::string sd(const char* value, int count) {
  return std::string("<ScoreDistribution value=\"") + value + "\" recordCount=\"" +
         std::to_string(count) + "\"/>";
}

}  // namespace

// The feature positions the tests use are 0 for age, 1 for color and 2 for the class. A test loads
// a document, calls read to build the tree from it and deletes the root itself.
class TreeNodeTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    makeFeatures();
    // The order fixes the class codes, lo 0 and hi 1. Labels and the indexes into the class counts
    // below are these codes.
    for (const char* c : {"lo", "hi"}) dictionary(2)->convert(c, false);
  }
  // Reads the document's root Node into a new root of two classes.
  short read(QRXDTreeNodeCl*& root, bool otherProducer = false) {
    DOMNode* n = doc.getDOMDocumentElement();
    DOMNode* first = nullptr;
    getFirstElementChild(n, first);
    // The root reaches the caller through the reference before reading starts, so a test can
    // delete the partly built tree even when reading returns an error.
    root = new QRXDTreeNodeCl(dictionary(2)->size(), 2, &global);
    // The flag is set again for each read because reading clears it when a node comes without
    // score distributions.
    scoreDistributions = 1;
    return root->readTreeXML(n, first, features, false, false, otherProducer, doc, scoreDistributions);
  }
  int scoreDistributions = 1;
};

TEST_F(TreeNodeTest, recordCountsAreReadAsStrtolReadsThem) {
  // Leading digits count, a sign and blanks before them are taken, other
  // texts count 0, and a count beyond 32 bits keeps its low 32 bits.
  const struct {
    const char* text;
    int32_t count;
  } cases[] = {{"7", 7},         {"-7", -7},         {"007", 7},           {"123456789", 123456789},
               {"1234567890", 1234567890}, {"-2147483648", INT32_MIN}, {"12abc", 12}, {" 5", 5},
               {"+3", 3},        {"", 0},            {"-", 0},             {"x1", 0},
               {"4294967301", 5}};
  for (const auto& c : cases) {
    // The count belongs to hi while the score is lo. The number checked at index 1 therefore comes
    // from the attribute and not from the class that the score names.
    load(std::string("<Node score=\"lo\"><True/><ScoreDistribution value=\"hi\" recordCount=\"") + c.text +
         "\"/></Node>");
    QRXDTreeNodeCl* root = nullptr;
    ASSERT_EQ(0, read(root)) << c.text;
    EXPECT_EQ(c.count, root->modelClassCounts()[1]) << c.text;
    delete root;
  }
}

// With children X, Y and Z the root keeps X as its first child and gets an added node as its
// second, which in turn holds Y and Z. A node with n children thus becomes n - 1 two-way nodes,
// here 2, and the n leaves stay as they were.
TEST_F(TreeNodeTest, moreThanTwoChildrenBecomeAChainOfTwoWayNodes) {
  load("<Node score=\"lo\"><True/>" + sd("lo", 6) + sd("hi", 4) +
       "<Node score=\"lo\"><SimplePredicate field=\"age\" operator=\"lessThan\" value=\"30\"/>" +
       sd("lo", 3) + sd("hi", 1) + "</Node>" +
       "<Node score=\"hi\"><SimplePredicate field=\"color\" operator=\"equal\" value=\"red\"/>" +
       sd("lo", 1) + sd("hi", 2) + "</Node>" +
       "<Node score=\"lo\"><True/>" + sd("lo", 2) + sd("hi", 1) + "</Node></Node>");
  QRXDTreeNodeCl* root = nullptr;
  ASSERT_EQ(0, read(root));
  EXPECT_EQ(3, root->countLeaves());
  // Leaves are not included: the two counted are the root and the added node.
  EXPECT_EQ(2, root->countNodes());
  ASSERT_NE(nullptr, root->test());
  EXPECT_EQ(0, root->test()->ftrNum());
  EXPECT_FLOAT_EQ(30.0f, root->test()->threshold());

  QRXDTreeNodeCl* x = root->child(0);
  QRXDTreeNodeCl* dummy = root->child(1);
  EXPECT_EQ(3, x->modelClassCounts()[0]);
  EXPECT_EQ(0.0f, dummy->label());  // the root's score
  // The added node has no element of its own to read counts from. The root has 6 and 4, X has 3
  // and 1, which leaves 3 and 3.
  EXPECT_EQ(3, dummy->modelClassCounts()[0]);  // the root's counts minus x's
  EXPECT_EQ(3, dummy->modelClassCounts()[1]);
  EXPECT_EQ(1, dummy->depth());
  ASSERT_NE(nullptr, dummy->test());  // read from Y's predicate
  EXPECT_EQ(1, dummy->test()->ftrNum());
  // The color dictionary was empty before reading, so "red" is the first value seen and gets code
  // 0.
  EXPECT_EQ(0, (*dummy->test()->set())[0]);
  EXPECT_EQ(1.0f, dummy->child(0)->label());
  // Z's counts come from its own element. It lies one level deeper than in the document, because
  // the added node stands between it and the root.
  EXPECT_EQ(2, dummy->child(1)->modelClassCounts()[0]);
  EXPECT_EQ(2, dummy->child(1)->depth());
  EXPECT_EQ(0, dummy->child(1)->numChildren());
  EXPECT_EQ(0, root->classCounts()[0]);  // kept for the next pass over data
  EXPECT_EQ(1, scoreDistributions);

  // The array is cleared here and marking sets entries to true. The class feature stays false
  // since no split tests it.
  bool active[3] = {};
  root->markActiveField(active);
  EXPECT_TRUE(active[0]);
  EXPECT_TRUE(active[1]);
  EXPECT_FALSE(active[2]);
  delete root;
}

// An "or" of equality tests on one field becomes a single set. Codes are given as values appear, b
// 0 and a 1, so the set reads 0, 1, 0: neither sorted nor freed of the repeated b.
TEST_F(TreeNodeTest, categoricalSplitKeepsValuesInOrderWithRepeats) {
  load(
      "<Node score=\"lo\"><True/>"
      "<Node score=\"lo\"><CompoundPredicate booleanOperator=\"or\">"
      "<SimplePredicate field=\"color\" operator=\"equal\" value=\"b\"/>"
      "<SimplePredicate field=\"color\" operator=\"equal\" value=\"a\"/>"
      "<SimplePredicate field=\"color\" operator=\"equal\" value=\"b\"/></CompoundPredicate></Node>"
      "<Node score=\"hi\"><True/></Node></Node>");
  QRXDTreeNodeCl* root = nullptr;
  ASSERT_EQ(0, read(root));
  const QRXDTreeSet* set = root->test()->set();
  ASSERT_EQ(3, set->actSize());
  EXPECT_EQ(0, (*set)[0]);
  EXPECT_EQ(1, (*set)[1]);
  EXPECT_EQ(0, (*set)[2]);
  EXPECT_STREQ("b", dictionary(1)->lookup(0));
  // No ScoreDistribution: the score's class counts one.
  EXPECT_EQ(0, scoreDistributions);
  EXPECT_EQ(1, root->child(1)->modelClassCounts()[1]);
  EXPECT_EQ(0, root->child(1)->modelClassCounts()[0]);
  EXPECT_EQ(1, root->child(1)->classFlags()[0]);
  delete root;
}

// Once the settings announce a cost matrix, recordCount holds a negative cost and the records are
// taken from x-recordCount. The second class lacks that attribute and counts 0; its -3 must not
// slip in as a count. The flag has to be set before reading.
TEST_F(TreeNodeTest, costWeightedModelsReadTheTrueCounts) {
  global.hasCostMatrix = true;
  load(
      "<Node score=\"lo\"><ScoreDistribution value=\"lo\" recordCount=\"-5\" x-recordCount=\"3\"/>"
      "<ScoreDistribution value=\"hi\" recordCount=\"-3\"/></Node>");
  QRXDTreeNodeCl* root = nullptr;
  ASSERT_EQ(0, read(root));
  EXPECT_EQ(3, root->modelClassCounts()[0]);
  EXPECT_EQ(0, root->modelClassCounts()[1]);
  EXPECT_EQ(0, root->numChildren());
  delete root;
}

// A class value that the dictionary does not know is not added to it. Reading goes on and returns
// 0, so the message, whose first argument is the value, is the one sign that the 9 records were
// left out.
TEST_F(TreeNodeTest, unknownClassValuesAreSkippedWithAWarning) {
  load("<Node score=\"lo\">" + sd("lo", 2) + sd("zz", 9) + "</Node>");
  QRXDTreeNodeCl* root = nullptr;
  clearMessage();
  ASSERT_EQ(0, read(root));
  EXPECT_EQ(8651, lastNumber());
  EXPECT_EQ("zz", arg(1));
  EXPECT_EQ(2, root->modelClassCounts()[0]);
  delete root;
}

TEST_F(TreeNodeTest, regressionLeafErrors) {
  makeFeatures(true);
  load("<Node score=\"2\"/>");
  QRXDTreeNodeCl* root = nullptr;
  DOMNode* n = doc.getDOMDocumentElement();
  root = new QRXDTreeNodeCl(1, 2, &global);
  int s = 1;
  // A Node without child elements is read by passing null as the first child. It becomes a leaf
  // whose label is the score itself, not a class code.
  ASSERT_EQ(0, root->readTreeXML(n, nullptr, features, false, false, false, doc, s));
  EXPECT_EQ(2.0f, root->label());
  root->setRecordCount(3);
  // The values 1, 2 and 3 would give this sum and this sum of squares. Around the label 2 their
  // squared deviations are 1 + 0 + 1, which is the error of 2 checked next.
  root->setSums(6.0, 14.0);
  EXPECT_FLOAT_EQ(2.0f, root->nodeMisses());  // 4*3 + 14 - 2*2*6
  EXPECT_FLOAT_EQ(2.0f, root->misses());
  // The plain deviations -1, 0 and 1 cancel out, unlike the squared ones on the next line.
  EXPECT_FLOAT_EQ(0.0f, root->diff());
  EXPECT_FLOAT_EQ(2.0f, root->diffSq());
  EXPECT_EQ(1, root->countLeaves());
  EXPECT_EQ(0, root->countNodes());
  delete root;
}

// For another producer's model no test condition is built; the node keeps the predicate's DOM
// element instead. That is why "x" as a threshold and the operator greaterThan pass here, while
// splits of the usual kind accept neither.
TEST_F(TreeNodeTest, otherProducersKeepThePredicateElement) {
  load(
      "<Node score=\"lo\"><True/>"
      "<Node score=\"lo\"><SimplePredicate field=\"age\" operator=\"greaterThan\" value=\"x\"/></Node>"
      "<Node score=\"hi\"><True/></Node></Node>");
  QRXDTreeNodeCl* root = nullptr;
  ASSERT_EQ(0, read(root, true));
  EXPECT_EQ(nullptr, root->test());
  ASSERT_NE(nullptr, root->predicate().dom());
  EXPECT_EQ("greaterThan", str(getElementAttributeText(doc, root->predicate().dom(), "operator")));
  delete root;

  // Under this version setting the element named Predicate is the one kept, even with a
  // SimplePredicate after it, and the last child may come without any predicate.
  global.pmmlVersion = 1;
  load(
      "<Node score=\"lo\"><Node score=\"lo\"><Predicate field=\"age\" operator=\"equal\" value=\"1\"/>"
      "<SimplePredicate field=\"age\"/></Node><Node score=\"hi\"/></Node>");
  ASSERT_EQ(0, read(root, true));
  EXPECT_EQ("Predicate", str(doc.DOMStringToQRXString(root->predicate().dom()->getNodeName())));
  delete root;
}

TEST_F(TreeNodeTest, malformedSplitsAreReportedAndPassedUp) {
  // The sibling is well formed, so a failure can only come from the predicate under test.
  const std::string second = "<Node score=\"hi\"><True/></Node>";
  // The message number tells the failures apart and arg1 is the message's first argument, mostly
  // the field's name; null means that it is not compared. <True/> fails here because it stands on
  // the first of two children: only the last may go without a condition. Two predicates on one
  // child, or two fields in one "or", are refused as well.
  struct Case {
    std::string predicate;
    int32_t message;
    const char* arg1;
  } cases[] = {
      {"<CompoundPredicate booleanOperator=\"and\"><SimplePredicate field=\"age\"/></CompoundPredicate>",
       8644, "and"},
      {"<True/>", 8645, nullptr},
      {"<SimplePredicate field=\"weight\" operator=\"lessThan\" value=\"1\"/>", 8405, "weight"},
      {"<SimplePredicate field=\"age\" operator=\"lessThan\" value=\"1\"/>"
       "<SimplePredicate field=\"age\" operator=\"lessThan\" value=\"2\"/>",
       8646, "age"},
      {"<SimplePredicate field=\"age\" operator=\"lessOrEqual\" value=\"1\"/>", 8647, "age"},
      {"<SimplePredicate field=\"age\" operator=\"lessThan\" value=\"ten\"/>", 8648, "age"},
      {"<CompoundPredicate booleanOperator=\"or\"><SimplePredicate field=\"color\" operator=\"equal\" "
       "value=\"a\"/><SimplePredicate field=\"age\" operator=\"equal\" value=\"b\"/></CompoundPredicate>",
       8649, "color"},
      {"<SimplePredicate field=\"color\" operator=\"notEqual\" value=\"a\"/>", 8650, "color"},
  };
  for (const Case& c : cases) {
    // The bad split sits one level down: its failure must reach the root.
    load("<Node score=\"lo\"><Node score=\"lo\">"
         "<SimplePredicate field=\"age\" operator=\"lessThan\" value=\"5\"/><Node score=\"lo\">" +
         c.predicate +
         "</Node>" + second + "</Node>" + second + "</Node>");
    // Messages outlast a call, so the one of the previous case must go before the number is
    // compared.
    clearMessage();
    QRXDTreeNodeCl* root = nullptr;
    EXPECT_EQ(-2, read(root)) << c.predicate;
    EXPECT_EQ(c.message, lastNumber()) << c.predicate;
    if (c.arg1 != nullptr) {
      EXPECT_EQ(c.arg1, arg(1)) << c.predicate;
    }
    delete root;
  }
}

// A single child cannot form a two-way split. An empty score and a missing one give the same
// message, and the third case shows that a child's score is checked as well as the root's.
TEST_F(TreeNodeTest, treeShapeFailures) {
  struct Case {
    const char* text;
    int32_t message;
  } cases[] = {
      {"<Node score=\"lo\"><Node score=\"lo\"><True/></Node></Node>", 8656},
      {"<Node score=\"\"/>", 8654},
      {"<Node score=\"lo\"><True/><Node><True/></Node><Node score=\"hi\"/></Node>", 8654},
  };
  for (const Case& c : cases) {
    load(c.text);
    clearMessage();
    QRXDTreeNodeCl* root = nullptr;
    EXPECT_EQ(-2, read(root)) << c.text;
    EXPECT_EQ(c.message, lastNumber()) << c.text;
    delete root;
  }
}

// The counts of an added node are its parent's minus those of the parent's first child, so both
// must exist. The first call fails for want of a parent; the second has a parent whose first place
// is still empty.
TEST_F(TreeNodeTest, dummyCountsNeedAParentAndItsFirstChild) {
  QRXDTreeNodeCl lone(2, 2, &global);
  clearMessage();
  EXPECT_EQ(-2, lone.setGrpCountsForDummyNode());
  EXPECT_EQ(8642, lastNumber());
  lone.makeChildren();
  QRXDTreeNodeCl* second = new QRXDTreeNodeCl(2, 2, &global);
  // From here on the parent owns the node, which is why the test does not delete it.
  lone.setChild(1, second);
  clearMessage();
  EXPECT_EQ(-2, second->setGrpCountsForDummyNode());
  EXPECT_EQ(8643, lastNumber());
  clearMessage();
  EXPECT_EQ(-2, lone.setGrpCountsUsingScoreDistribution(nullptr, dictionary(2), doc));
  EXPECT_EQ(8653, lastNumber());
}
