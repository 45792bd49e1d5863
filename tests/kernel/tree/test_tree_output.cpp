// Writing a tree: the Node elements with predicates, score distributions,
// partitions and pruned subtrees, the mining schema and the cost matrix;
// the printed tree, its reader and the rules.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <sstream>
#include <string>

#include "QRXDTreeClassifier.h"
#include "QRXDTreeDOM.h"
#include "QRXDTreeDistribution.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeMatrix.h"
#include "QRXTreeTexts.h"
#include "QRXUXMLostream.h"
#include "test_tree_support.h"

namespace {

// A classifier whose features and tree the test sets up directly.
class BuiltClassifier : public QRXDTreeClassifier {
 public:
  explicit BuiltClassifier(QRXDTreeGlobal* g) : QRXDTreeClassifier(g) {}
  // Takes over the list. The class feature must be the last entry and categorical, because it is
  // cast without a check. Its dictionary must already hold the classes, since its size becomes the
  // class count both here and in the shared settings.
  void adopt(QRXDTreeFeatureList* list) {
    mvFeatures = list;
    mvClassFeature = list->actSize() - 1;
    mvClassCount = static_cast<QRXDTreeCategFtr*>((*list)[mvClassFeature])->size();
    mvGlobal->classCount = mvClassCount;
  }
  // Lets a test set up the cost matrix by itself; global.modelCostMatrix is used after this call.
  short costs() { return readCostMatrix(); }
};

// The parent must have called makeChildren before, and it owns the new node afterwards. The record
// count is set to lo + hi so that it agrees with the class counts. The node is returned so that a
// test can give it children and a split of its own.
QRXDTreeNodeCl* leaf(QRXDTreeNodeCl* parent, int32_t i, float label, int32_t lo, int32_t hi) {
  QRXDTreeNodeCl* n = new QRXDTreeNodeCl(2, 2, parent->global());
  parent->setChild(i, n);
  n->setLabel(label);
  n->classCounts()[0] = lo;
  n->classCounts()[1] = hi;
  n->setRecordCount(lo + hi);
  return n;
}

// pthread_create takes a plain function with one pointer argument, so the callable travels as its
// address and is cast back here.
void* runFunction(void* fn) {
  (*static_cast<std::function<void()>*>(fn))();
  return nullptr;
}

// Runs fn on a thread whose stack is far smaller than a walk that nests one
// call per node of a long chain would need.
void onSmallStack(std::function<void()> fn, size_t stackSize = 512 * 1024) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stackSize);
  pthread_t thread;
  // The thread gets the address of the parameter fn. Joining before the return keeps fn, and
  // whatever the lambda captured by reference, alive while the thread runs.
  ASSERT_EQ(0, pthread_create(&thread, &attr, runFunction, &fn));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace

// The tree is built by hand, without a document, so the writing tests do not depend on the XML
// reader. It has two inner nodes and three leaves, and the class counts of two children add up to
// those of their parent.
class TreeOutputTest : public TreeTest {
 protected:
  // age < 30 ? (color in {red} ? lo : hi) : hi, with counts.
  void SetUp() override {
    TreeTest::SetUp();
    makeFeatures();
    // The order gives the codes that the tree below relies on: red 0, blue 1, lo 0 and hi 1. The
    // class values must be there before adopt, which takes the class count from that dictionary.
    dictionary(1)->convert("red", false);
    dictionary(1)->convert("blue", false);
    dictionary(2)->convert("lo", false);
    dictionary(2)->convert("hi", false);
    classifier = new BuiltClassifier(&global);
    classifier->adopt(features);
    features = nullptr;  // the classifier owns them now
    QRXDTreeNodeCl* root = new QRXDTreeNodeCl(2, 2, &global);
    root->classCounts()[0] = 4;
    root->classCounts()[1] = 5;
    root->setRecordCount(9);
    root->makeChildren();
    root->setTest(new QRXDTreeTestCondition(classifier->feature(0), 30.0f));
    QRXDTreeNodeCl* young = leaf(root, 0, 0.0f, 4, 2);
    young->makeChildren();
    const int32_t red[] = {0};
    QRXDTreeSet set(1, red);
    // The condition copies the set, so the local array and set may end with this function.
    young->setTest(new QRXDTreeTestCondition(classifier->feature(1), &set));
    leaf(young, 0, 0.0f, 3, 0);
    leaf(young, 1, 1.0f, 1, 2);
    leaf(root, 1, 1.0f, 0, 3);
    classifier->setRoot(root);
  }
  void TearDown() override {
    // The classifier refers to the settings held by the fixture, so it goes before the base class
    // cleans up.
    delete classifier;
    TreeTest::TearDown();
  }
  std::string nodes() {
    std::ostringstream text;
    {
      // The inner block ends the writer's life before the text is taken, so anything written as
      // late as its destructor is included.
      QRXUXMLostream out(text, -1);
      // "1" is the path of the root; the names of partitions further down are built from it.
      EXPECT_EQ(0, classifier->root()->saveNodeXML(out, false, false, "1", *classifier));
    }
    return text.str();
  }

  BuiltClassifier* classifier = nullptr;
};

// A split is stored at the parent but written into the children. The first child carries the
// parent's condition, the second just True, as it is reached when the first did not match. Reading
// the elements in order therefore gives back the two-way choice.
TEST_F(TreeOutputTest, nodesCarryTheParentsSplitAndTheirCounts) {
  EXPECT_EQ(
      "<Node score=\"lo\" recordCount=\"9\"><True/>"
      "<ScoreDistribution recordCount=\"4\" value=\"lo\"/><ScoreDistribution recordCount=\"5\" value=\"hi\"/>"
      "<Node score=\"lo\" recordCount=\"6\"><SimplePredicate field=\"age\" operator=\"lessThan\" value=\"30\"/>"
      "<ScoreDistribution recordCount=\"4\" value=\"lo\"/><ScoreDistribution recordCount=\"2\" value=\"hi\"/>"
      "<Node score=\"lo\" recordCount=\"3\"><SimplePredicate field=\"color\" operator=\"equal\" value=\"red\"/>"
      "<ScoreDistribution recordCount=\"3\" value=\"lo\"/><ScoreDistribution recordCount=\"0\" value=\"hi\"/></Node>"
      "<Node score=\"hi\" recordCount=\"3\"><True/>"
      "<ScoreDistribution recordCount=\"1\" value=\"lo\"/><ScoreDistribution recordCount=\"2\" value=\"hi\"/></Node>"
      "</Node>"
      "<Node score=\"hi\" recordCount=\"3\"><True/>"
      "<ScoreDistribution recordCount=\"0\" value=\"lo\"/><ScoreDistribution recordCount=\"3\" value=\"hi\"/></Node>"
      "</Node>",
      nodes());
}

// The written recordCount is minus the cost of choosing that class. With 3 lo and 5 hi at cost 1
// for each mistake, choosing lo costs 5 and choosing hi 3. The sign keeps the largest number the
// best choice, and the true counts go into x-recordCount, where the reader looks for them.
TEST_F(TreeOutputTest, costWeightingWritesExpectedCostsAndTrueCounts) {
  classifier->costs();
  global.weightByCost = true;
  QRXDTreeNodeCl* root = classifier->root();
  root->classCounts()[0] = 3;
  root->classCounts()[1] = 5;
  std::ostringstream text;
  {
    QRXUXMLostream out(text, -1);
    ASSERT_EQ(0, root->saveNodeScoreDistrXML(out, *classifier));
  }
  EXPECT_EQ(
      "<ScoreDistribution recordCount=\"-5\" x-recordCount=\"3\" value=\"lo\"/>"
      "<ScoreDistribution recordCount=\"-3\" x-recordCount=\"5\" value=\"hi\"/>",
      text.str());
}

TEST_F(TreeOutputTest, prunedRootsHideTheirSubtreeInAnExtension) {
  QRXDTreeNodeCl* young = classifier->root()->child(0);
  young->setPruned(true);
  // A node inside a pruned subtree is marked too, to show that the attribute is written once, at
  // the topmost pruned node. The search after the first marker must find nothing.
  young->child(0)->setPruned(true);
  const std::string text = nodes();
  const size_t marker = text.find("x-prunedByAlgorithm=\"yes\"");
  ASSERT_NE(std::string::npos, marker);
  EXPECT_EQ(std::string::npos, text.find("x-prunedByAlgorithm", marker + 1));
  EXPECT_NE(std::string::npos,
            text.find("<Extension name=\"prunedNodes\"><Node score=\"lo\" recordCount=\"3\">"));
  // The extension closes inside the pruned node, which thus stands as a leaf in the tree proper
  // while its former children remain in the document.
  EXPECT_NE(std::string::npos, text.find("</Node></Extension></Node>"));

  bool active[3] = {};
  classifier->root()->markActiveField(active);
  EXPECT_TRUE(active[0]);
  EXPECT_FALSE(active[1]);  // only tested below the pruned node
}

// A path lists child positions counted from 1: "1" is the root, "1.1" its first child and "1.1.2"
// that node's second child, the one given the distributions here.
TEST_F(TreeOutputTest, partitionsAreNamedByTheirPath) {
  QRXDTreeNodeCl* grand = classifier->root()->child(0)->child(1);
  QRXDTreeDistribution*** table = new QRXDTreeDistribution**[3];
  for (int32_t r = 0; r < 3; ++r) {
    table[r] = new QRXDTreeDistribution*[3];
    // Two bins over 20 to 60 are 20 wide, so the 25 added below lands in the first and is written
    // as "1 0". For color, code 1 gives "0 1".
    table[r][0] = new QRXDTreeContDistribution(60.0f, 20.0f, 2);
    table[r][1] = new QRXDTreeDistribution(2);
    table[r][2] = new QRXDTreeDistribution(2);
  }
  // Row 0 alone receives elements, one per field. The totalFreq of 3 in the output is therefore
  // the node's record count and not a sum over the bins.
  static_cast<QRXDTreeContDistribution*>(table[0][0])->addElem(25.0f);
  table[0][1]->addElem(1);
  // The node takes over the table with its rows and distributions; the test frees none of them.
  grand->setDistributions(table);
  const std::string text = nodes();
  EXPECT_NE(std::string::npos,
            text.find("<Node score=\"hi\" recordCount=\"3\"><Extension><Partition name=\"1.1.2\" size=\"3\">"
                      "<PartitionFieldStats field=\"age\"><Counts totalFreq=\"3\"/>"
                      "<Array type=\"int\" n=\"2\"> 1 0</Array></PartitionFieldStats>"
                      "<PartitionFieldStats field=\"color\"><Counts totalFreq=\"3\"/>"
                      "<Array type=\"int\" n=\"2\"> 0 1</Array></PartitionFieldStats>"))
      << text;
}

TEST_F(TreeOutputTest, miningSchemaListsActiveThenSupplementaryThenPredicted) {
  ASSERT_EQ(0, classifier->markActiveFields());
  // One value for each field other than the class, in feature order. The array passes to the
  // classifier, so it must come from new[]. Age's value would be 0 and is not written for a
  // supplementary field.
  double* importance = new double[2]{0.0, 0.25};
  classifier->setImportance(importance);
  classifier->root()->setTest(nullptr);  // only color is tested now
  // The first marking set age as active. The second has to clear that, or age would be listed as
  // active though no split tests it any more.
  classifier->markActiveFields();
  std::ostringstream text;
  {
    QRXUXMLostream out(text, -1);
    ASSERT_EQ(0, classifier->writeMiningSchemaXML(out));
  }
  EXPECT_EQ(
      "<MiningSchema><MiningField usageType=\"active\" name=\"color\" x-importance=\"0.25\"/>"
      "<MiningField usageType=\"supplementary\" name=\"age\"/>"
      "<MiningField usageType=\"predicted\" name=\"risk\"/></MiningSchema>",
      text.str());
}

TEST_F(TreeOutputTest, costMatrixIsWrittenOnlyWhenTheModelHasOne) {
  // The matrix exists after this call, yet nothing is written: the flag in the settings decides,
  // not the presence of a matrix.
  classifier->costs();
  std::ostringstream none;
  {
    QRXUXMLostream out(none, -1);
    classifier->writeTreeModelExtXML(out);
  }
  EXPECT_EQ("", none.str());
  global.hasCostMatrix = true;
  // The first index is the row. Each row is written as one array, so this value shows up as the
  // second number of the first array.
  global.modelCostMatrix->val(0, 1) = 5.0;
  global.modelCostMatrix->val(1, 0) = 2.5;
  std::ostringstream text;
  {
    QRXUXMLostream out(text, -1);
    classifier->writeTreeModelExtXML(out);
  }
  EXPECT_EQ(
      "<Extension><X-TreeModelExtension><X-CostMatrix><Matrix>"
      "<Array type=\"real\" n=\"2\"> 0 5</Array><Array type=\"real\" n=\"2\"> 2.5 0</Array>"
      "</Matrix></X-CostMatrix></X-TreeModelExtension></Extension>",
      text.str());
}

// Leaves come in tree order, first child before second, and a rule repeats the conditions from the
// root down. The second branch is worded as the opposite of the test, such as "not in" or ">=".
TEST_F(TreeOutputTest, rulesListEachLeafWithTheBranchesTaken) {
  global.rulesFileName = "rules.txt";
  std::ostringstream out;
  const char* argv[] = {"prog"};
  classifier->printRules(1, argv, out);
  EXPECT_EQ(
      "Command Line: prog \nProgram Version: March 1, 1998\nOutput File Version: 2.0\n\n"
      "        Classification Rules\n        ~~~~~~~~~~~~~~~~~~~~\n\n"
      "\tIf ( age: < 30 )\n\tand ( color: in  [ red ] )\n\tthen lo\n\n"
      "\tIf ( age: < 30 )\n\tand ( color: not in  [ red ] )\n\tthen hi\n\n"
      "\tIf ( age: >= 30 )\n\tthen hi\n\n",
      out.str());

  // A root without children has no condition to state, so the rule shrinks to its label.
  std::ostringstream single;
  QRXDTreeNodeCl lone(2, 2, &global);
  lone.deleteChildren();
  lone.printRules(classifier->features(), single);
  EXPECT_EQ("\tlabel = lo\n\n", single.str());

  // With a given tree the call writes nothing at all, not even the header.
  global.treeGiven = true;
  std::ostringstream given;
  classifier->printRules(1, argv, given);
  EXPECT_EQ("", given.str());
}

// Secret values appear in two forms: as the argument after an option, or behind the equals sign of
// the same argument. The name stays readable in both. The mask is eight characters whatever the
// length of the value, and user=me shows that other assignments are left alone.
TEST_F(TreeOutputTest, headerMasksSecretOptionValuesByName) {
  const char* argv[] = {"prog", "-db", "SAMPLE", "-password", "s3cret", "user=me", "PWD=x", "a", "b"};
  std::ostringstream out;
  classifier->printHeader(9, argv, out);
  EXPECT_EQ(
      "Command Line: prog -db SAMPLE -password XXXXXXXX user=me PWD=XXXXXXXX a b \n"
      "Program Version: March 1, 1998\nOutput File Version: 2.0\n\n",
      out.str());
}

// Printing, reading and printing again must give the same text, which also covers what is not
// compared one by one. A change to the printed format has to be matched in readTree.
TEST_F(TreeOutputTest, printedTreeReadsBackIntoTheSameTree) {
  // These values appear in the line under age as "0 70 18 40": the kind, then maximum, minimum and
  // average.
  classifier->feature(0)->setMax(70);
  classifier->feature(0)->setMin(18);
  classifier->feature(0)->setAvg(40);
  const char* argv[] = {"prog"};
  std::ostringstream printed;
  classifier->printClassificationTree(1, argv, "Tree 1", printed);
  // The error of a node is what it would miss as a leaf with its own label. The root says lo and
  // has 5 records of hi, hence 5, although the leaves below miss just 1 in total.
  EXPECT_EQ(
      "\nTree 1\nCommand Line: prog \nProgram Version: March 1, 1998\nOutput File Version: 2.0\n\n"
      "mode 0\nclasses 2 features 3\n"
      "age\n0 70 18 40\ncolor\n1 2\nred\nblue\nrisk\n2 2\nlo\nhi\n\n"
      "lo\npoints 9 error 5 distribution 4 5  children 2 test \nage\n < 30\n"
      "lo\npoints 6 error 2 distribution 4 2  children 2 test \ncolor\n in 1\nred\n"
      "lo\npoints 3 error 0 distribution 3 0  children 0 \n"
      "hi\npoints 3 error 1 distribution 1 2  children 0 \n"
      "hi\npoints 3 error 0 distribution 0 3  children 0 \n",
      printed.str());

  QRXDTreeGlobal g2;
  QRXDTreeClassifier back(&g2);
  // The extra line in front checks that the reader skips ahead to the title instead of expecting
  // it at once.
  std::istringstream in("other\n" + printed.str());
  ASSERT_EQ(0, back.readTree("Tree 1", in, false));
  EXPECT_EQ(2, back.classFeature());
  EXPECT_EQ(2, back.classCount());
  std::ostringstream again;
  back.printClassificationTree(1, argv, "Tree 1", again);
  EXPECT_EQ(printed.str(), again.str());
  EXPECT_EQ(1, back.root()->child(0)->modelClassCounts()[1] - 1);

  // The last argument asks for a tree ready to count new data: the running counts start at 0,
  // while the model's own counts keep the printed 4.
  std::istringstream reset(printed.str());
  ASSERT_EQ(0, back.readTree("Tree 1", reset, true));
  EXPECT_EQ(0, back.root()->recordCount());
  EXPECT_EQ(0, back.root()->classCounts()[0]);
  EXPECT_EQ(4, back.root()->modelClassCounts()[0]);
}

TEST_F(TreeOutputTest, scoringModePrintsNoDistributionAndReadsNone) {
  global.useMode = QRX_UM_SCORING;
  const char* argv[] = {"prog"};
  std::ostringstream printed;
  classifier->printClassificationTree(1, argv, "T", printed);
  EXPECT_NE(std::string::npos, printed.str().find("lo\npoints 9 error 5 children 2 test \n"));
  // These settings stay at their defaults and are not told about the scoring mode, so the reader
  // has to work out from the text that no distribution follows.
  QRXDTreeGlobal g2;
  QRXDTreeClassifier back(&g2);
  std::istringstream in(printed.str());
  ASSERT_EQ(0, back.readTree("T", in, false));
  EXPECT_EQ(3, back.root()->countLeaves());
}

TEST_F(TreeOutputTest, damagedTextTreesAreReportedNotFatal) {
  const char* argv[] = {"prog"};
  std::ostringstream printed;
  classifier->printClassificationTree(1, argv, "T", printed);
  const std::string good = printed.str();
  // In turn: the title is absent, the file version is another one, the text ends before the last
  // leaf, and a split names a feature that the header does not list. Failures that share a message
  // number differ in its first argument.
  struct Case {
    std::string text;
    int32_t message;
    const char* arg1;
  } cases[] = {
      {"nothing here\n", 8404, "6"},
      {[&] {
         std::string t = good;
         t.replace(t.find("2.0"), 3, "1.0");
         return t;
       }(),
       8408, nullptr},
      {good.substr(0, good.rfind("hi\n")), 8404, "7"},
      {[&] {
         // Searching for " in" after the name passes over color in the feature list and hits the
         // split. The 7 characters replaced are the name with the line breaks around it.
         std::string t = good;
         t.replace(t.find("\ncolor\n in"), 7, "\nshade\n");
         return t;
       }(),
       8404, "7"},
  };
  for (const Case& c : cases) {
    QRXDTreeGlobal g2;
    QRXDTreeClassifier back(&g2);
    std::istringstream in(c.text);
    clearMessage();
    EXPECT_EQ(-2, back.readTree("T", in, false));
    EXPECT_EQ(c.message, lastNumber());
    if (c.arg1 != nullptr) {
      EXPECT_EQ(c.arg1, arg(1));
    }
  }
}

namespace {

// A node element with n leaf children.
std::string manyChildren(int32_t n) {
  // Every child has a predicate, the last one too, unlike the written form, where a second child
  // carries True. There are no score distributions, so a leaf counts one record of its own class.
  std::string text = "<Node score=\"lo\"><True/>";
  for (int32_t i = 0; i < n; ++i) {
    text += "<Node score=\"" + std::string(i % 2 == 0 ? "lo" : "hi") +
            "\"><SimplePredicate field=\"age\" operator=\"lessThan\" value=\"" + std::to_string(i) +
            "\"/></Node>";
  }
  return text + "</Node>";
}

}  // namespace

TEST_F(TreeOutputTest, nodeWithManyChildrenIsReadPrintedAndDeletedOnASmallStack) {
  // 50,000 children become a chain of 49,999 two-way nodes.
  const int32_t n = 50000;
  // Parsing happens on the ordinary stack; the small one is meant for the work on the tree.
  xercesc::DOMElement* element = load(manyChildren(n));
  onSmallStack([&] {
    QRXDTreeNodeCl* root = new QRXDTreeNodeCl(2, 2, &global);
    classifier->setRoot(root);
    xercesc::DOMNode* first = nullptr;
    // This starts at the first Node and skips True, whereas the node tests pass whatever element
    // comes first. The reader accepts both.
    getFirstElementChildNamed(tree::tagNode, element, first);
    int scoreDistributions = 1;
    ASSERT_EQ(0, root->readTreeXML(element, first, classifier->features(), false, false, false, doc,
                                   scoreDistributions));
    EXPECT_EQ(n, root->countLeaves());
    EXPECT_EQ(n - 1, root->countNodes());
    // Each leaf holds a single record of the class it predicts, so none is missed.
    EXPECT_FLOAT_EQ(0.0f, root->misses());
    bool active[3] = {false, false, false};
    root->markActiveField(active);
    EXPECT_TRUE(active[0]);
    const QRXDTreeNodeCl* last = root;
    while (last->child(1) != nullptr) last = last->child(1);
    // The root has depth 0 and every second child lies one deeper. The last leaf is reached after
    // n - 1 steps.
    EXPECT_EQ(n - 1, last->depth());

    const char* argv[] = {"prog"};
    std::ostringstream printed;
    classifier->printClassificationTree(1, argv, "T", printed);
    QRXDTreeGlobal g2;
    // The tree read back is also destroyed on this thread, when the lambda ends.
    QRXDTreeClassifier back(&g2);
    std::istringstream in(printed.str());
    ASSERT_EQ(0, back.readTree("T", in, false));
    EXPECT_EQ(n, back.root()->countLeaves());
    std::ostringstream again;
    back.printClassificationTree(1, argv, "T", again);
    EXPECT_EQ(printed.str(), again.str());

    // Dropping the tree here makes its deletion run on the small stack. Left to TearDown, it would
    // run on the main thread and prove nothing about the depth of calls.
    classifier->setRoot(nullptr);
  });
}

TEST_F(TreeOutputTest, longChainIsWrittenOnASmallStack) {
  // The written nodes nest as deep as the chain, so the chain stays within
  // what a document may nest; the stack is small enough that one call per
  // node would not fit.
  const int32_t n = 900;
  xercesc::DOMElement* element = load(manyChildren(n));
  QRXDTreeNodeCl* root = new QRXDTreeNodeCl(2, 2, &global);
  classifier->setRoot(root);
  xercesc::DOMNode* first = nullptr;
  getFirstElementChildNamed(tree::tagNode, element, first);
  int scoreDistributions = 1;
  ASSERT_EQ(0, root->readTreeXML(element, first, classifier->features(), false, false, false, doc,
                                 scoreDistributions));
  std::string written;
  // Only the writing runs on the small stack this time; the tree was read before on the ordinary
  // one.
  onSmallStack([&] { written = nodes(); }, 96 * 1024);
  size_t opened = 0;
  for (size_t at = written.find("<Node "); at != std::string::npos; at = written.find("<Node ", at + 1)) ++opened;
  // The n leaves and the n - 1 chain nodes each open one element, 1799 in all.
  EXPECT_EQ(static_cast<size_t>(2 * n - 1), opened);
  // A closing tag has 7 characters. The last three close the final leaf, the chain node above it
  // and that node's parent, so the end of the output is intact.
  EXPECT_EQ(0, written.compare(written.size() - 7 * 3, 7 * 3, "</Node></Node></Node>"));
  // The last leaf is the second child of the chain's end.
  EXPECT_NE(std::string::npos, written.find("value=\"898\"/>"));
}
