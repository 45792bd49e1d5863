// The V6 tree result reader and the converter to PMML 2.0: the tree read
// from hand-written result files, the document written from them, the
// failures with their line numbers, and the converted model scored by the
// tree kernel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QRXTreeKernelTexts.h"
#include "QRXTreeV6Convert.h"
#include "QRXTreeV6Reader.h"
#include "qrxgPMML.h"
#include "tree_kernel_support.h"

namespace {

// Reads in binary so that the line ends of the fixture arrive unchanged. A file that cannot be
// opened gives an empty text, which then shows up as a failed search in v6treeReplaced or as a
// failed read in the test itself.
std::string v6treeFixture(const char* name) {
  std::ifstream in(std::string(QRX_TEST_DATA_DIR) + "/v6/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text with the first occurrence of from replaced.
std::string v6treeReplaced(std::string text, const std::string& from, const std::string& to) {
  // A from that is not in the text fails the test, because the case would otherwise run on an
  // undamaged fixture and check nothing. The text is still returned unchanged, so the caller goes
  // on.
  const size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Counts by plain text search, moving on one character after a hit, so overlapping hits count too.
// The text what must not be empty, since an empty one is found at every position.
size_t v6treeCount(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Expects plain LF ends. A text that already has CRLF would get a second CR on each line.
std::string v6treeCrlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Runs the converter on texts in memory through convert and convertOk, and keeps the list of
// temporary files for the tests that go through paths.
class V6TreeConvertTest : public TreeKernelTest {
 protected:
  // The document converted from the text, on one line; the status.
  short convert(const std::string& v6, std::string& pmml) {
    std::istringstream in(v6);
    std::ostringstream out;
    short status = 0;
    {
      // The inner block ends the life of xml before out is read, so nothing the writer may still
      // hold back at that point can be missing from pmml.
      QRXUXMLostream xml(out, -1);
      status = qrxConvertV6Tree(in, 0, xml);
    }
    pmml = out.str();
    return status;
  }
  // Reports a failed conversion with its message number and first argument but does not stop:
  // ASSERT needs a function returning void. The caller then gets whatever was written, and its own
  // checks fail as well.
  std::string convertOk(const std::string& v6) {
    std::string pmml;
    EXPECT_EQ(0, convert(v6, pmml)) << lastNumber() << " " << arg(1);
    return pmml;
  }
  // mkstemp replaces the six X in place and creates the file, so the name is taken as soon as it
  // is returned. Only the name is needed, hence the close at once. The file exists and is empty
  // until a test writes to it.
  std::string temporary(const char* stem) {
    std::string name = std::string(::testing::TempDir()) + stem + "XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    EXPECT_LE(0, fd);
    if (fd >= 0) ::close(fd);
    made.push_back(name);
    return name;
  }
  void TearDown() override {
    // The results of remove are ignored, as a name may stand for a file that is already gone.
    for (const std::string& f : made) std::remove(f.c_str());
    TreeKernelTest::TearDown();
  }
  // Names handed out by temporary, removed in TearDown even when the test has failed.
  std::vector<std::string> made;
};

TEST_F(V6TreeConvertTest, readerReadsTheSevenNodeTreeWithLfAndCrlf) {
  // Both line ends must give the same values. A CR left on a line would show in the labels and
  // field names, which are compared whole.
  for (bool crlf : {false, true}) {
    SCOPED_TRACE(crlf ? "CRLF" : "LF");
    const std::string text = v6treeFixture("tree_class.res");
    std::istringstream in(crlf ? v6treeCrlf(text) : text);
    int32_t line = 0;
    std::unique_ptr<V6TreeHeader> h = qrxReadV6PrunedTree(in, line);
    ASSERT_NE(nullptr, h) << line;
    EXPECT_EQ(1, h->function);
    EXPECT_EQ(0, h->mode);
    EXPECT_EQ(2, h->numberOfClasses);
    EXPECT_EQ((std::vector<std::string>{"low", "high"}), h->classLabels);
    EXPECT_EQ((std::vector<std::string>{"age", "colour", "size", "risk"}), h->fieldNames);
    // The vectors run in step with fieldNames. Colour has kind 1 and 4 values, risk has kind 3 and
    // 2 values, and the two fields of kind 2, age and size, have -1 in place of a value count.
    EXPECT_EQ((std::vector<int32_t>{2, 1, 2, 3}), h->kinds);
    EXPECT_EQ((std::vector<int32_t>{-1, 4, -1, 2}), h->valueCounts);
    // The line for age in the fixture is "0 80 18 0.5", so the upper end stands before the lower
    // one and the third real comes last. Colour has no such line and gets -1 as its lower end.
    EXPECT_EQ(18.0f, h->lowerEnds[0]);
    EXPECT_EQ(80.0f, h->upperEnds[0]);
    EXPECT_EQ(0.5f, h->thirdReals[0]);
    EXPECT_EQ(-1.0f, h->lowerEnds[1]);
    const V6TreeNode& root = *h->root;
    EXPECT_EQ("low", root.score);
    EXPECT_EQ(100, root.recordCount);
    EXPECT_EQ((std::vector<int32_t>{57, 43}), root.classCounts);
    EXPECT_EQ("age", root.splitField);
    EXPECT_EQ(2, root.splitKind);
    EXPECT_EQ(30.5, root.threshold);
    const V6TreeNode& n12 = *root.right;
    EXPECT_EQ(1, n12.splitKind);
    // A node holds the test that leads to its own left child, and the right child takes the rest.
    // From 1.2 the colours green, blue and white go left to 1.2.1. From 1.1 only red goes left, to
    // 1.1.1.
    EXPECT_EQ((std::vector<std::string>{"green", "blue", "white"}), n12.splitValues);
    EXPECT_EQ((std::vector<std::string>{"red"}), root.left->splitValues);
    // Three children make a leaf.
    EXPECT_EQ(3, n12.right->numberOfChildren);
    // The count of children stays 3 as read, so code that walks the tree must ask isInner and not
    // the count before it follows left and right.
    EXPECT_FALSE(n12.right->isInner());
    EXPECT_EQ(nullptr, n12.right->left);
    EXPECT_EQ((std::vector<int32_t>{5, 10}), n12.right->classCounts);
  }
}

// The fixture has a second heading that starts the same with one blank, "QRXSLIQLABEL___
// pruned.tree.distr". The number of blanks is therefore part of the label, and a reader that
// ignored it could start in the wrong section.
TEST_F(V6TreeConvertTest, readerFindsOnlyTheTwoBlankLabel) {
  std::istringstream in(v6treeReplaced(v6treeFixture("tree_class.res"), "QRXSLIQLABEL___  pruned.tree\n",
                                       "QRXSLIQLABEL___ pruned.tree\n"));
  int32_t line = 0;
  EXPECT_EQ(nullptr, qrxReadV6PrunedTree(in, line));
  EXPECT_EQ(2002, lastNumber());
  EXPECT_EQ(" ", arg(1));
  EXPECT_EQ("QRXSLIQLABEL___  pruned.tree", arg(2));
}

TEST_F(V6TreeConvertTest, readerRefusesDamagedTrees) {
  struct Case {
    const char* from;
    const char* to;
    int32_t line;  // where the reading stops
  };
  const Case cases[] = {
      {"points 25 distribution 2 23 children 0", "points 25 distribution 2 23", 48},
      {"points 25 distribution 2 23 children 0", "points 25 distribution 2 children 0", 48},
      {"points 25 distribution 2 23 children 0", "points 25 2 23 children 0", 48},
      {"points 25 distribution 2 23 children 0", "points 25 distribution 2 23 children x", 48},
      // Counts whose sum is no count.
      {"points 25 distribution 2 23 children 0", "points 25 distribution 2147483647 1 children 0", 48},
      {"points 25 distribution 2 23 children 0", "points 25 distribution -2147483648 -1 children 0", 48},
      {"mode 0", "mode x", 21},
      {"classes 2 features 4", "classes 2 feature 4", 22},
      {"classes 2 features 4", "classes 3 features 4", 36},
      {"1 4\nred", "7 4\nred", 26},
      {"0 80 18 0.5", "0 80 18", 24},
      {" <= 30.5", " > 30.5", 41},
      {" <= 30.5", " <= x", 41},
      {" in 1\nred", " in 0\nred", 45},
  };
  for (const Case& c : cases) {
    std::istringstream in(v6treeReplaced(v6treeFixture("tree_class.res"), c.from, c.to));
    int32_t line = 0;
    EXPECT_EQ(nullptr, qrxReadV6PrunedTree(in, line)) << c.to;
    EXPECT_EQ(c.line, line) << c.to;
  }
  // A file cut inside the tree.
  const std::string text = v6treeFixture("tree_class.res");
  // The cut falls just before the left child of node 1.2, whose own lines are complete, so the
  // text ends while a child is still due.
  std::istringstream cut(text.substr(0, text.find("low\npoints 45")));
  int32_t line = 0;
  EXPECT_EQ(nullptr, qrxReadV6PrunedTree(cut, line));
}

// A line longer than the buffer is one line, kept up to 4999 characters,
// with LF and with CRLF ends (a CRLF line of exactly 4999 characters too):
// the lines after it keep their numbers.
TEST_F(V6TreeConvertTest, aLongLineIsOneLine) {
  // 4999 just fits, 5000 is one character too long, and 12000 leaves a rest that is itself longer
  // than the limit, so skipping the rest once by a buffer's length would not do.
  for (size_t length : {4999u, 5000u, 12000u}) {
    for (bool crlf : {false, true}) {
      const std::string name(length, 'a');
      // The name is changed in the header and again in the root's split. Both are shortened the
      // same way, so the split still names a field of the header. The line ends in the search text
      // make sure that the whole line is replaced.
      std::string text = v6treeReplaced(v6treeFixture("tree_class.res"), "\nage\n0 80", "\n" + name + "\n0 80");
      text = v6treeReplaced(text, "\nage\n <= 30.5", "\n" + name + "\n <= 30.5");
      std::istringstream in(crlf ? v6treeCrlf(text) : text);
      int32_t line = 0;
      std::unique_ptr<V6TreeHeader> h = qrxReadV6PrunedTree(in, line);
      ASSERT_NE(nullptr, h) << length << (crlf ? " CRLF" : " LF") << " at line " << line;
      // All three lengths come out as 4999: the first is kept whole, the other two lose 1 and 7001
      // characters.
      EXPECT_EQ(std::string(length < 4999 ? length : 4999, 'a'), h->fieldNames[0]) << length;
      EXPECT_EQ(h->fieldNames[0], h->root->splitField) << length;
      // The counts stand after the long header line. They are right only if the rest of that line
      // was not taken for a line of its own.
      EXPECT_EQ((std::vector<int32_t>{57, 43}), h->root->classCounts) << length;
    }
  }
}

TEST_F(V6TreeConvertTest, thresholdReadsAfterLessAndLessOrEqual) {
  // The last form has no blank between the operator and the number. The operator leaves no trace
  // in the fields checked here: all three give kind 2 and the same threshold.
  for (const char* split : {" < 4.5", " <= 4.5", " <=4.5"}) {
    std::istringstream in(v6treeReplaced(v6treeFixture("tree_reg.res"), " < 4.5", split));
    int32_t line = 0;
    std::unique_ptr<V6TreeHeader> h = qrxReadV6PrunedTree(in, line);
    ASSERT_NE(nullptr, h) << split;
    EXPECT_EQ(2, h->root->splitKind);
    EXPECT_EQ(4.5, h->root->threshold) << split;
  }
}

TEST_F(V6TreeConvertTest, deepTreeIsRefusedNotRecursedWithoutBound) {
  std::string text = "QRXSLIQLABEL___  pruned.tree\n1\n2\n3\n4\nmode 0\nclasses 1 features 2\n"
                     "x\n0 1 0 0\ny\n3 1 0 0\nend\n";
  // Each block is a node that announces two children, and the next block is its left child. The
  // 5000 blocks therefore nest 5000 deep, and no leaf or right child follows. The call has to come
  // back with null instead of using up the stack.
  for (int i = 0; i < 5000; ++i) text += "1\npoints 1 error 0 sum 0 sqSum 0 children 2\nx\n < 0.5\n";
  std::istringstream in(text);
  int32_t line = 0;
  EXPECT_EQ(nullptr, qrxReadV6PrunedTree(in, line));
}

// The regression document whole: no ScoreDistribution, the two errors in
// single precision, "validation" for mode 1, and without the distribution
// section no ModelStats and no partitions.
TEST_F(V6TreeConvertTest, regressionDocument) {
  const std::string pmml = convertOk(v6treeFixture("tree_reg.res"));
  // The order of the two child nodes matters. The left one carries x < 4.5 and the right one only
  // True, so the right one takes the records that the left one refused, 4 and 6 of the 10. With
  // True first, no record would reach the other.
  const std::string expected =
      "<PMML version=\"2.0\"><Header copyright=\"" QRX_PMML_COPYRIGHT "\">"
      "<Application name=\"Bralto Tarnex Velmora\" version=\"8.1\"/></Header>"
      "<DataDictionary numberOfFields=\"2\"><DataField name=\"x\" optype=\"continuous\"/>"
      "<DataField name=\"y\" optype=\"continuous\"/></DataDictionary>"
      "<TreeModel modelName=\"none\" functionName=\"regression\" splitCharacteristic=\"binarySplit\" "
      "x-type=\"validation\"><Extension><X-TreeModelExtension x-meanError=\"1.25\" "
      "x-rmsError=\"2.5\"/></Extension><MiningSchema><MiningField name=\"x\" usageType=\"active\"/>"
      "<MiningField name=\"y\" usageType=\"predicted\"/></MiningSchema>"
      "<Node score=\"5.5\" recordCount=\"10\"><True/>"
      "<Node score=\"3\" recordCount=\"4\"><SimplePredicate field=\"x\" operator=\"lessThan\" value=\"4.5\"/></Node>"
      "<Node score=\"7.25\" recordCount=\"6\"><True/></Node></Node></TreeModel></PMML>";
  // The comparison starts at the root element, so whatever the writer puts before it is left out.
  const size_t at = pmml.find("<PMML");
  ASSERT_NE(std::string::npos, at) << pmml;
  EXPECT_EQ(expected, pmml.substr(at));
  // A mean error of 0.1 goes through single precision.
  const std::string tenth = convertOk(
      v6treeReplaced(v6treeFixture("tree_reg.res"), "mean error is 1.25", "mean error is 0.1"));
  // The errors 1.25 and 2.5 are exact in single precision and cannot show the rounding. 0.1 is not
  // exact: as a float, written with 15 digits, it becomes 0.100000001490116, where a double would
  // give 0.1.
  EXPECT_NE(std::string::npos, tenth.find("x-meanError=\"0.100000001490116\"")) << tenth;
}

TEST_F(V6TreeConvertTest, classificationDocument) {
  const std::string pmml = convertOk(v6treeFixture("tree_class.res"));
  // Each part is searched for on its own, so the order inside a part is checked but not the order
  // of the parts. The figures agree with each other: the matrix rows 50 + 7 and 7 + 36 give the
  // root's 57 and 43. The intervals of age are a tenth of 18 to 80 wide, that is 6.2, so the
  // second runs from 24.2 to 30.4. Size is supplementary because no split uses it. A partition is
  // named by the path from the root, as 1.2.1 for the first child of the second child.
  const char* const parts[] = {
      "<TreeModel modelName=\"risk tree\" functionName=\"classification\" splitCharacteristic=\"binarySplit\">",
      "<DataField name=\"colour\" optype=\"categorical\"><Value value=\"red\"/><Value value=\"green\"/>"
      "<Value value=\"blue\"/><Value value=\"white\"/></DataField>",
      "<DataField name=\"risk\" optype=\"categorical\"><Value value=\"low\"/><Value value=\"high\"/></DataField>",
      "<X-ConfusionMatrix><Matrix><Array type=\"int\" n=\"2\"> 50 7</Array><Array type=\"int\" n=\"2\"> 7 "
      "36</Array></Matrix></X-ConfusionMatrix>",
      "<MiningSchema><MiningField name=\"age\" usageType=\"active\"/><MiningField name=\"colour\" "
      "usageType=\"active\"/><MiningField name=\"size\" usageType=\"supplementary\"/><MiningField "
      "name=\"risk\" usageType=\"predicted\"/></MiningSchema>",
      // ModelStats: the root's per-class lines, then its lines over all records.
      "<ModelStats><Extension><Partition name=\"low\" size=\"57\"><PartitionFieldStats field=\"age\">"
      "<Counts totalFreq=\"57\"/><NumericInfo mean=\"40\" minimum=\"19\" maximum=\"79\"/>"
      "<Array type=\"int\" n=\"10\"> 5 6 5 6 5 6 5 6 5 8</Array></PartitionFieldStats>",
      "<Partition name=\"high\" size=\"43\"><PartitionFieldStats field=\"age\"><Counts totalFreq=\"43\"/>",
      "<PartitionFieldStats field=\"risk\"><Counts totalFreq=\"43\"/><Array type=\"int\" n=\"2\"> 0 "
      "43</Array></PartitionFieldStats></Partition></Extension>",
      "<UnivariateStats field=\"colour\"><Counts totalFreq=\"100\"/><DiscrStats><Array type=\"int\" "
      "n=\"4\"> 30 30 20 20</Array></DiscrStats></UnivariateStats>",
      "<UnivariateStats field=\"size\"><Counts totalFreq=\"100\"/><NumericInfo mean=\"5.25\" "
      "minimum=\"0\" maximum=\"10\"/><ContStats><Interval closure=\"openClosed\" leftMargin=\"0\" "
      "rightMargin=\"1\"/><Interval closure=\"openClosed\" leftMargin=\"1\" rightMargin=\"2\"/>",
      "<Interval closure=\"openClosed\" leftMargin=\"24.2\" rightMargin=\"30.4\"/>",
      // The root: its partition, True, its class counts.
      "<Node score=\"low\" recordCount=\"100\"><Extension><Partition name=\"1\" size=\"100\">"
      "<PartitionFieldStats field=\"age\"><Counts totalFreq=\"100\"/><Array type=\"int\" n=\"10\"> 10 "
      "10 10 10 10 10 10 10 10 10</Array></PartitionFieldStats>",
      "</Partition></Extension><True/><ScoreDistribution value=\"low\" recordCount=\"57\"/>"
      "<ScoreDistribution value=\"high\" recordCount=\"43\"/><Node score=\"high\" recordCount=\"40\">"
      "<Extension><Partition name=\"1.1\" size=\"40\"><PartitionFieldStats field=\"age\"><Counts "
      "totalFreq=\"40\"/><Array type=\"int\" n=\"10\"> 1 0 0 0 0 0 0 0 0 39</Array>",
      "</Partition></Extension><SimplePredicate field=\"age\" operator=\"lessThan\" value=\"30.5\"/>",
      "<Partition name=\"1.1.1\" size=\"25\">",
      "</Extension><SimplePredicate field=\"colour\" operator=\"equal\" value=\"red\"/>"
      "<ScoreDistribution value=\"low\" recordCount=\"2\"/>",
      "<Partition name=\"1.1.2\" size=\"15\"><PartitionFieldStats field=\"age\"><Counts totalFreq=\"15\"/>"
      "<Array type=\"int\" n=\"10\"> 3 0 0 0 0 0 0 0 0 12</Array>",
      "</Extension><True/><ScoreDistribution value=\"low\" recordCount=\"8\"/>",
      "<Partition name=\"1.2.1\" size=\"45\">",
      "</Extension><CompoundPredicate booleanOperator=\"or\"><SimplePredicate field=\"colour\" "
      "operator=\"equal\" value=\"green\"/><SimplePredicate field=\"colour\" operator=\"equal\" "
      "value=\"blue\"/><SimplePredicate field=\"colour\" operator=\"equal\" value=\"white\"/>"
      "</CompoundPredicate><ScoreDistribution value=\"low\" recordCount=\"42\"/>",
      "<Partition name=\"1.2.2\" size=\"15\"><PartitionFieldStats field=\"age\"><Counts totalFreq=\"15\"/>"
      "<Array type=\"int\" n=\"10\"> 6 0 0 0 0 0 0 0 0 9</Array>",
      "<ScoreDistribution value=\"high\" recordCount=\"10\"/></Node></Node></Node></TreeModel></PMML>",
  };
  for (const char* p : parts) EXPECT_NE(std::string::npos, pmml.find(p)) << p << "\nin\n" << pmml;
  // This fixture has mode 0, which writes no x-type, and the two error attributes belong to the
  // regression document.
  EXPECT_EQ(std::string::npos, pmml.find("x-type"));
  EXPECT_EQ(std::string::npos, pmml.find("x-meanError"));

  // Without the distribution section: no ModelStats, no partitions.
  const std::string bare = convertOk(v6treeReplaced(v6treeFixture("tree_class.res"),
                                                    "QRXSLIQLABEL___ pruned.tree.distr", "other"));
  // Renaming the heading hides the section from the converter. The conversion still succeeds, so
  // this section is optional, unlike the tree-stats section, whose absence ends in 8641.
  EXPECT_EQ(std::string::npos, bare.find("ModelStats"));
  EXPECT_EQ(std::string::npos, bare.find("Partition"));
  // True follows the root's start tag directly, so no empty Extension is left behind where the
  // partition was.
  EXPECT_NE(std::string::npos, bare.find("<Node score=\"low\" recordCount=\"100\"><True/>"));
}

// Short lines fail with the line number, never with numbers made up.
TEST_F(V6TreeConvertTest, damagedSectionsFailWithTheLineNumber) {
  // The line is text here because it is compared with the first argument of the message.
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* line;
  };
  // The shortened distribution lines lose counts from the end: "79 19 40 5 6" keeps maximum,
  // minimum and mean but only two of the ten interval counts. The unchanged fixture has a word
  // after the mean error, so extra text after the number is accepted while a missing number is
  // not. With the tree heading gone the number is 154, beyond those of the other cases.
  const Case cases[] = {
      {"tree_reg.res", "rms error is 2.5", "rms error 2.5", "32"},
      {"tree_reg.res", "mean error is 1.25 extra", "mean error is x", "31"},
      {"tree_class.res", "\n30 30 20 20\n", "\n30 30 20\n", "64"},
      {"tree_class.res", "\n79 19 40 5 6 5 6 5 6 5 6 5 8\n", "\n79 19 40 5 6\n", "67"},
      {"tree_class.res", "\n1 0 0.5 25 0 0 0 0 0 0 0 0 0\n", "\n1 0 0.5\n", "91"},
      {"tree_class.res", "low 50 7", "low 50 x", "14"},
      {"tree_class.res", "QRXSLIQLABEL___  pruned.tree\n", "QRXSLIQLABEL___ pruned.tree\n", "154"},
  };
  for (const Case& c : cases) {
    std::string pmml;
    EXPECT_EQ(-2, convert(v6treeReplaced(v6treeFixture(c.file), c.from, c.to), pmml)) << c.to;
    EXPECT_EQ(8641, lastNumber()) << c.to;
    EXPECT_EQ(c.line, arg(1)) << c.to;
  }
  // The tree-stats section missing: 2002, then 8641.
  std::string pmml;
  // The conversion cannot do without this section. Only the last message is checked, so the 2002
  // before it is not seen here.
  EXPECT_EQ(-2, convert(v6treeReplaced(v6treeFixture("tree_reg.res"), "QRXSLIQLABEL___ tree-stats", "x"),
                        pmml));
  EXPECT_EQ(8641, lastNumber());
}

TEST_F(V6TreeConvertTest, filesThatCannotBeOpenedGive8402WithThePath) {
  const std::string v6 = temporary("v6tree");
  {
    // The block closes the file, so its content is written out before the converter opens it by
    // name.
    std::ofstream out(v6, std::ios::binary);
    out << v6treeFixture("tree_reg.res");
  }
  // The directory does not exist, so the path fails for reading and for writing. A missing file in
  // an existing directory would not do for the second call, since opening it for output would
  // create it.
  const std::string missing = std::string(::testing::TempDir()) + "no-such-dir/x.res";
  EXPECT_EQ(-2, qrxTreeClassConvertV6XML(missing.c_str(), temporary("pmml").c_str()));
  EXPECT_EQ(8402, lastNumber());
  EXPECT_EQ(missing, arg(1));
  EXPECT_EQ("qrxTreeClassConvertV6XML", arg(2));
  // Now the input can be read and the output cannot be opened, so the path in the message must be
  // that of the output.
  EXPECT_EQ(-2, qrxTreeClassConvertV6XML(v6.c_str(), missing.c_str()));
  EXPECT_EQ(8402, lastNumber());
  EXPECT_EQ(missing, arg(1));

  const std::string pmml = temporary("pmml");
  // The file made by temporary is already there and empty, so this also shows that an existing
  // output file is written over.
  ASSERT_EQ(0, qrxTreeClassConvertV6XML(v6.c_str(), pmml.c_str()));
  std::ifstream in(pmml);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("<PMML version=\"2.0\">"));
}

// The converted document is a PMML document of the object model: parsed
// and written, parsed and written again, to the same text. (The tree's
// extensions are not in the object model's Extension vocabulary, so its
// content check is not asked.)
TEST_F(V6TreeConvertTest, convertedDocumentsRoundTripThroughTheObjectModel) {
  for (const char* file : {"tree_class.res", "tree_reg.res"}) {
    const std::string pmml = convertOk(v6treeFixture(file));
    const std::string doc = pmml.substr(pmml.find("<PMML"));
    qrxgPMML::QRXGPMML first;
    ASSERT_EQ(0, first.parseString(QRXString(doc.c_str()))) << file;
    QRXString once;
    ASSERT_EQ(0, first.buildXML(once, -1));
    qrxgPMML::QRXGPMML second;
    ASSERT_EQ(0, second.parseString(once)) << file;
    QRXString twice;
    ASSERT_EQ(0, second.buildXML(twice, -1));
    // The two texts of the object model are compared with each other and not with doc, since its
    // writer may set out the same content differently from the converter.
    EXPECT_EQ(std::string(once.c_str()), std::string(twice.c_str())) << file;
    // The whole tree is kept: every node and predicate.
    const std::string kept(once.c_str());
    // Equal texts alone would not show a loss in the first parse, because what is dropped there is
    // missing from both. Hence the counts against the converter's own document. The blank after a
    // tag name keeps longer names with the same start out of the count.
    for (const char* tag : {"<Node ", "<SimplePredicate ", "<True/>", "<ScoreDistribution ", "<MiningField "}) {
      EXPECT_EQ(v6treeCount(doc, tag), v6treeCount(kept, tag)) << file << " " << tag;
    }
  }
}

// Records scored by the tree kernel on the converted model get the class
// and confidence of the leaf read off the source tree by hand.
TEST_F(V6TreeConvertTest, convertedClassificationTreeScores) {
  const std::string pmml = convertOk(v6treeFixture("tree_class.res"));
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, pmml.substr(pmml.find("<PMML")))) << lastNumber() << " " << arg(1);
  struct Case {
    const char* age;
    const char* colour;
    const char* node;
    const char* cls;
    double confidence;
  };
  // The confidence is the count of the node's class over the node's records: 1.1.1 has 2 low and
  // 23 high, so high gets 23/25 = 0.92. The last record lies on the threshold: 30.5 is not less
  // than 30.5, so it goes right to 1.2, and white then leads to 1.2.1.
  const Case cases[] = {
      {"25", "red", "1.1.1", "high", 23.0 / 25.0},   {"25", "green", "1.1.2", "low", 8.0 / 15.0},
      {"40", "blue", "1.2.1", "low", 42.0 / 45.0},   {"40", "red", "1.2.2", "high", 10.0 / 15.0},
      {"30.5", "white", "1.2.1", "low", 42.0 / 45.0},
  };
  for (const Case& c : cases) {
    QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
    result.indexAllClasses(kernel.getClassLabels());
    record(kernel, {{"age", c.age}, {"colour", c.colour}});
    ASSERT_EQ(0, kernel.score(&result)) << c.age << " " << c.colour;
    const std::string r = text(result);
    // The brackets make the whole element content match, so a record that stopped at an inner node
    // such as 1.1 would not pass for one in 1.1.1.
    EXPECT_NE(std::string::npos, r.find(std::string(">") + c.node + "<")) << r;
    EXPECT_NE(std::string::npos, r.find(std::string(">") + c.cls + "<")) << r;
    const size_t at = r.find("<Confidence>");
    ASSERT_NE(std::string::npos, at) << r;
    // The start tag is 12 characters long, and stod stops at the end tag after the number. The
    // tolerance allows for the digits lost when the confidence was written as text.
    EXPECT_NEAR(c.confidence, std::stod(r.substr(at + 12)), 1e-6) << r;
  }
}

}  // namespace
