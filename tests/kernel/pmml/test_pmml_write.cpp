// Writing elements as PMML, the content-model check, and round trips of
// documents through parse and write.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXString.h"
#include "qrxgPMML.h"

using namespace qrxgPMML;

namespace {

// Builds elements by setters or by parsing, writes them as PMML text and compares that text
// exactly, and checks the verdicts of the compliance check. The helper xml wraps buildXML and
// verdict wraps analyseDTDCompliance, so the tests read as tables of input and expectation.
// Layout, defaults, child order and hiding come first, then round trips of text content and table
// rows. The last tests cover how verdicts are cached along the parent chain and whether whole
// documents from a data file stay stable when written twice.
class ObjectModelWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

// The default step of -1 writes everything on one line without a line end. The status is checked
// with EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
template <class T>
std::string xml(const T& e, int32_t step = -1) {
  QRXString out;
  EXPECT_EQ(e.buildXML(out, step), 0);
  return out.c_str();
}

struct WriteVerdict {
  int code;
  uint32_t first;
};
// The code is turned into an int so that the tables below can hold plain numbers; a minkowski
// without its p-parameter, for example, gives code 3 and id 90.
template <class T>
WriteVerdict verdict(const T& e) {
  QRXXMLFlagMgr::QRXXMLParseError code;
  uint32_t first = 0, unknown = 0;
  e.analyseDTDCompliance(code, first, unknown);
  return WriteVerdict{static_cast<int>(code), first};
}

TEST_F(ObjectModelWriteTest, layoutOfTheTwoForms) {
  QRXGCounts counts;
  counts.setTotalFreq(10);
  counts.setMissingFreq(0);
  // Step 0 ends the element with a line break but adds no indentation, while a negative step
  // leaves out the line break as well.
  EXPECT_EQ(xml(counts, 0), "<Counts totalFreq=\"10\" missingFreq=\"0\"/>\n");
  EXPECT_EQ(xml(counts, -1), "<Counts totalFreq=\"10\" missingFreq=\"0\"/>");

  QRXGLiftData lift;
  lift.setRankingQuality(0.5);
  QRXGIntArray& ints = lift.openXCoordinates().openIntArray();
  ints.openElems().push_back(1);
  ints.openElems().push_back(2);
  // Each integer is written with a blank before it, and n comes from the length of the list, since
  // it was not set here. The blanks are compared exactly, including the two before the outermost
  // end tag.
  EXPECT_EQ(xml(lift, 2),
            "<X-LiftData x-rankingQuality=\"0.5\">\n"
            "  <X-XCoordinates>\n"
            "    <Array n=\"2\" type=\"int\"> 1 2</Array>\n"
            "  </X-XCoordinates>\n"
            "  </X-LiftData>\n");
  EXPECT_EQ(xml(lift, -1),
            "<X-LiftData x-rankingQuality=\"0.5\"><X-XCoordinates><Array n=\"2\" type=\"int\"> 1 2"
            "</Array></X-XCoordinates></X-LiftData>");
}

TEST_F(ObjectModelWriteTest, valuesAndDefaults) {
  QRXGNumericInfo info;
  info.setMinimum(1.0 / 3);
  info.setMaximum(0.5);
  info.setMean(100);
  info.setMedian(1e20);
  // Doubles are written with at most 15 significant digits, so 1.0 / 3 loses its last bits and
  // would not read back as the identical value. Whole numbers get no decimal point, and 1e20
  // switches to the exponent form.
  EXPECT_EQ(xml(info), "<NumericInfo minimum=\"0.333333333333333\" maximum=\"0.5\" mean=\"100\" median=\"1e+20\"/>");

  struct Case {
    std::string written;
    const char* expected;
  };
  QRXGConfusionMatrix conf;
  QRXGMiningField mf;
  mf.setName(QRXString("f"));
  QRXGNumericPredictor np;
  np.setName(QRXString("p"));
  np.setCoefficient(2);
  QRXGValue value;
  QRXGTreeModel tree;
  QRXGDataField df;
  QRXGRegion region;
  QRXGArray array;
  array.setType(QRXString("int"));
  array.addElem(QRXString("1"));
  array.addElem(QRXString("2"));
  // The texts are produced while this table is built, so the setters called after the loop cannot
  // affect them. Attributes holding their default are present in the object but left out of the
  // text. An untyped Array differs from an int array: it writes no n and puts each element in
  // quotes, even with type int.
  const Case cases[] = {
      {xml(conf), "<X-ConfusionMatrix/>"},
      {xml(mf), "<MiningField name=\"f\"/>"},
      {xml(np), "<NumericPredictor name=\"p\" coefficient=\"2\"/>"},
      {xml(value), "<Value/>"},
      {xml(tree), "<TreeModel/>"},
      {xml(df), "<DataField/>"},
      {xml(region), "<Region/>"},
      {xml(QRXGMatrix()), "<Matrix/>"},
      {xml(QRXGChildParent()), "<ChildParent/>"},
      {xml(QRXGNormDiscrete()), "<NormDiscrete/>"},
      {xml(QRXGRegression()), "<Regression/>"},
      {xml(QRXGRegressionModel()), "<RegressionModel/>"},
      {xml(QRXGRBFModel()), "<RBFModel/>"},
      {xml(QRXGRecordsPerBin()), "<X-RecordsPerBin/>"},
      {xml(array), "<Array type=\"int\">\"1\" \"2\"</Array>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
  conf.setType(QRXString("estimated"));
  EXPECT_EQ(xml(conf), "<X-ConfusionMatrix type=\"estimated\"/>");
  np.setExponent(2);
  // exponent was set after coefficient and is written before it: the order of attributes is fixed
  // and does not follow the setters. It appears at all because 2 differs from the default 1.
  EXPECT_EQ(xml(np), "<NumericPredictor name=\"p\" exponent=\"2\" coefficient=\"2\"/>");
  tree.setSplitCharacteristic(QRXString("binarySplit"));
  EXPECT_EQ(xml(tree), "<TreeModel splitCharacteristic=\"binarySplit\"/>");
  mf.setUsageType(1);
  EXPECT_EQ(xml(mf), "<MiningField name=\"f\" usageType=\"predicted\"/>");
}

TEST_F(ObjectModelWriteTest, orderOfKindsAndDocumentOrder) {
  QRXGQuality quality;
  quality.addAccuracyData();
  quality.addLiftData();
  quality.addLiftData();
  // Here children are grouped by kind, so both LiftData come first although the AccuracyData was
  // added before them.
  EXPECT_EQ(xml(quality), "<X-Quality><X-LiftData/><X-LiftData/><X-AccuracyData/></X-Quality>");
  QRXGPMML root;
  root.openDataDictionary();
  root.openHeader();
  // The root, by contrast, writes its children in the order in which they were opened.
  EXPECT_EQ(xml(root), "<PMML><DataDictionary/><Header/></PMML>");
  QRXGComparisonMeasure measure;
  measure.setKind(1);
  measure.setCompareFunction(4);
  // A value out of range gives -2 and leaves the earlier one standing, so the 4 is still written
  // as table.
  EXPECT_EQ(measure.setCompareFunction(5), -2);
  measure.openJaccard();
  EXPECT_EQ(xml(measure), "<ComparisonMeasure kind=\"similarity\" compareFunction=\"table\"><jaccard/></ComparisonMeasure>");
}

TEST_F(ObjectModelWriteTest, hiddenElements) {
  QRXGPMML root;
  root.openHeader();
  root.hideAll();
  // A hidden root is no error: xml expects status 0 and gets an empty text.
  EXPECT_EQ(xml(root), "");
  QRXGCenters centers;
  QRXGRealArray& arr = centers.openRealArray();
  arr.openTreeInfrastructure().hideAll();
  std::ostringstream os;
  QRXUXMLostream out(os, -1);
  // Writing the hidden array directly to a stream answers 1, so the caller can see that nothing
  // was an error but the element was hidden.
  EXPECT_EQ(arr.buildXML(out), 1);
  // Hiding does not change compliance: a Centers without an Array violates the content model, as a
  // case further down shows, but a hidden Array still counts as present.
  EXPECT_EQ(centers.compliesToDTD(), 1);
}

TEST_F(ObjectModelWriteTest, textContentRoundTripsUnchanged) {
  QRXGExtension ext;
  ext.setPCDATA(QRXString("a \"q\" & <b>"));
  std::string text = xml(ext);
  // Three cycles would reveal escaping that piles up, such as an ampersand escaped again on each
  // pass, which a single cycle might not make visible.
  for (int cycle = 0; cycle < 3; ++cycle) {
    QRXGExtension back;
    ASSERT_EQ(back.parseString(QRXString(text.c_str())), 0);
    short rc = 0;
    EXPECT_STREQ(back.getPCDATA(rc).c_str(), "a \"q\" & <b>");
    EXPECT_EQ(xml(back), text);
    text = xml(back);
  }
  QRXGArray array;
  ASSERT_EQ(array.parseString(QRXString("<Array>a \"b c\" \"x\\\"y\" \"\" &amp;&lt;</Array>")), 0);
  // Blanks separate elements unless quoted, a backslash keeps a quote inside an element, and a
  // pair of quotes is an element of its own. That makes five: a, b c, x"y, the empty one and the
  // two characters read from the entities.
  ASSERT_EQ(array.getNbOfElems(), 5u);
  short rc = 0;
  EXPECT_STREQ(array.getElem(1, rc).c_str(), "b c");
  EXPECT_STREQ(array.getElem(2, rc).c_str(), "x\"y");
  EXPECT_STREQ(array.getElem(3, rc).c_str(), "");
  EXPECT_STREQ(array.getElem(4, rc).c_str(), "&<");
  // Writing normalises: the bare a comes back in quotes, so the text differs from the source while
  // the elements are the same.
  EXPECT_EQ(xml(array), "<Array>\"a\" \"b c\" \"x\\\"y\" \"\" \"&amp;&lt;\"</Array>");
}

TEST_F(ObjectModelWriteTest, inlineTableRowsAreWrittenAndReadBack) {
  QRXGInlineTable table;
  ASSERT_EQ(table.parseString(QRXString("<InlineTable><row><from>a</from>\n <to>b</to></row>"
                                        "<row><from>c</from><to/></row></InlineTable>")),
            0);
  ASSERT_EQ(table.getNbOfRows(), 2u);
  short rc = 0;
  QRXString v;
  // The children of a row are free names and no tags of the vocabulary, so they are kept as name
  // and value pairs instead of being skipped. getValue answers 1 when the name is found and puts
  // the value into v.
  EXPECT_EQ(table.getRow(0, rc).getElems().getValue(QRXString("to"), v), 1);
  EXPECT_STREQ(v.c_str(), "b");
  EXPECT_EQ(table.getRow(0, rc).getElems().getValue(QRXString("from"), v), 1);
  EXPECT_STREQ(v.c_str(), "a");
  EXPECT_EQ(table.compliesToDTD(), 1);
  const std::string text = xml(table);
  // The line break between the two cells is not kept, and the empty cell to is written back as an
  // empty tag.
  EXPECT_EQ(text, "<InlineTable><row><from>a</from><to>b</to></row><row><from>c</from><to/></row></InlineTable>");
  QRXGInlineTable back;
  ASSERT_EQ(back.parseString(QRXString(text.c_str())), 0);
  EXPECT_EQ(xml(back), text);
}

TEST_F(ObjectModelWriteTest, contentModelVerdicts) {
  struct Case {
    const char* doc;
    int code;
    uint32_t first;
  };
  // The third column is the id of the element at fault, which may lie below the one parsed: a
  // MatCell without col inside a Matrix gives 4 and not 5. The Array holding an x within Centers
  // gives 2, the id of a real array. The Item with weight -1 complies, because the refused weight
  // is optional and merely absent.
  const Case cases[] = {
      {"<DataField name=\"a\" optype=\"continuous\"><Interval closure=\"openOpen\"/><Value/></DataField>", 1, 14},
      {"<DataField name=\"a\" optype=\"continuous\"><Value/></DataField>", 0, 0},
      {"<TransformationDictionary><DefineFunction/><DerivedField/></TransformationDictionary>", 1, 33},
      {"<DerivedField><FieldRef field=\"x\"/><Constant/></DerivedField>", 1, 32},
      {"<DerivedField><FieldRef field=\"x\"/></DerivedField>", 0, 0},
      {"<Constant><Value/></Constant>", 1, 20},
      {"<ChildParent childField=\"c\" parentField=\"p\"/>", 1, 17},
      {"<Taxonomy/>", 1, 18},
      {"<Partition/>", 1, 45},
      {"<Itemset/>", 1, 79},
      {"<Neuron id=\"n\"/>", 1, 103},
      {"<NeuralNetwork functionName=\"f\" activationFunction=\"tanh\"><MiningSchema><MiningField name=\"a\"/></MiningSchema><NeuralInputs><NeuralInput id=\"i\"><DerivedField><FieldRef field=\"a\"/></DerivedField></NeuralInput></NeuralInputs></NeuralNetwork>", 1, 105},
      {"<RBFModel><MiningSchema><MiningField name=\"a\"/></MiningSchema></RBFModel>", 1, 112},
      {"<MiningModel/>", 1, 107},
      {"<DecisionTree><Node><True/></Node></DecisionTree>", 1, 106},
      {"<minkowski p-parameter=\"0\"/>", 3, 90},
      {"<binarySimilarity c00-parameter=\"1\" c01-parameter=\"1\" c10-parameter=\"1\" c11-parameter=\"1\" d00-parameter=\"1\" d01-parameter=\"1\" d10-parameter=\"1\"/>", 3, 94},
      {"<Item id=\"1\" value=\"v\" weight=\"-1\"/>", 0, 0},
      {"<CompoundPredicate/>", 1, 73},
      {"<CompoundPredicate booleanOperator=\"and\"><True/><SimplePredicate field=\"a\" operator=\"equal\"/></CompoundPredicate>", 1, 73},
      {"<CompoundPredicate booleanOperator=\"and\"><True/><True/></CompoundPredicate>", 0, 0},
      {"<Node><True/><False/></Node>", 1, 75},
      {"<Matrix><Array/><MatCell row=\"0\" col=\"0\"/></Matrix>", 1, 5},
      {"<Matrix><MatCell row=\"0\"/></Matrix>", 3, 4},
      {"<MatCell row=\"0\" col=\"1\">abc</MatCell>", 1, 4},
      {"<MatCell row=\"0\" col=\"1\">   </MatCell>", 0, 0},
      {"<Centers/>", 1, 108},
      {"<Centers><Array>1 x</Array></Centers>", 1, 2},
      {"<PartitionFieldStats field=\"f\"><Array type=\"real\">1</Array></PartitionFieldStats>", 1, 44},
      {"<X-Quality/>", 3, 60},
      {"<X-Correlations><Array>a</Array></X-Correlations>", 1, 61},
      {"<PMML version=\"1\"><Header copyright=\"c\"/><DataDictionary><DataField name=\"x\" optype=\"continuous\"/></DataDictionary></PMML>", 1, 115},
      {"<PMML version=\"1\"><Header copyright=\"c\"/><DataDictionary><DataField name=\"x\" optype=\"continuous\"/></DataDictionary>"
       "<TreeModel functionName=\"classification\"><MiningSchema><MiningField name=\"x\"/></MiningSchema>"
       "<Node><SimplePredicate field=\"x\"/></Node></TreeModel></PMML>", 3, 69},
  };
  // Each document read into its own class.
  auto check = [](auto element, const Case& c) {
    // A failed ASSERT leaves only this lambda, so the remaining cases still run.
    ASSERT_EQ(element.parseString(QRXString(c.doc)), 0) << c.doc;
    const WriteVerdict v = verdict(element);
    EXPECT_EQ(v.code, c.code) << c.doc;
    EXPECT_EQ(v.first, c.first) << c.doc;
  };
  // Class and case are paired by index, so an entry inserted into the table shifts the numbers of
  // the calls behind it.
  check(QRXGDataField(), cases[0]);
  check(QRXGDataField(), cases[1]);
  check(QRXGTransformationDictionary(), cases[2]);
  check(QRXGDerivedField(), cases[3]);
  check(QRXGDerivedField(), cases[4]);
  check(QRXGConstant(), cases[5]);
  check(QRXGChildParent(), cases[6]);
  check(QRXGTaxonomy(), cases[7]);
  check(QRXGPartition(), cases[8]);
  check(QRXGItemset(), cases[9]);
  check(QRXGNeuron(), cases[10]);
  check(QRXGNeuralNetwork(), cases[11]);
  check(QRXGRBFModel(), cases[12]);
  check(QRXGMiningModel(), cases[13]);
  check(QRXGDecisionTree(), cases[14]);
  check(QRXGMinkowski(), cases[15]);
  check(QRXGBinarySimilarity(), cases[16]);
  check(QRXGItem(), cases[17]);
  check(QRXGCompoundPredicate(), cases[18]);
  check(QRXGCompoundPredicate(), cases[19]);
  check(QRXGCompoundPredicate(), cases[20]);
  check(QRXGNode(), cases[21]);
  check(QRXGMatrix(), cases[22]);
  check(QRXGMatrix(), cases[23]);
  check(QRXGMatCell(), cases[24]);
  check(QRXGMatCell(), cases[25]);
  check(QRXGCenters(), cases[26]);
  check(QRXGCenters(), cases[27]);
  check(QRXGPartitionFieldStats(), cases[28]);
  check(QRXGQuality(), cases[29]);
  check(QRXGCorrelations(), cases[30]);
  check(QRXGPMML(), cases[31]);
  check(QRXGPMML(), cases[32]);
}

TEST_F(ObjectModelWriteTest, verdictsAreCachedAndDroppedUpwards) {
  QRXGPMML root;
  ASSERT_EQ(root.parseString(QRXString(
                "<PMML version=\"1\"><Header copyright=\"c\"/><DataDictionary><DataField name=\"x\" optype=\"continuous\"/></DataDictionary>"
                "<TreeModel functionName=\"classification\"><MiningSchema><MiningField name=\"x\"/></MiningSchema>"
                "<Node><True/><Node><True/></Node><Node><True/></Node></Node></TreeModel>"
                "<RegressionModel functionName=\"r\" modelType=\"linearRegression\"><RegressionTable><NumericPredictor name=\"x\" coefficient=\"1\"/></RegressionTable></RegressionModel></PMML>")),
            0);
  short rc = 0;
  // The reference is taken before the regression model is removed and used after that, so removing
  // one model must leave the other in place.
  QRXGTreeModel& tree = root.openTreeModel();
  root.resetRegressionModel();
  EXPECT_EQ(root.compliesToDTD(), 1);
  QRXGNode& outer = tree.openNode();
  QRXGNode& first = outer.openNodes()[0];
  const QRXGNode& second = outer.getNode(1, rc);
  // Running the check again stores a verdict throughout the tree, so that the flags read below can
  // only have been cleared by the change that follows.
  EXPECT_EQ(root.compliesToDTD(), 1);
  // The new ScoreDistribution is empty. Adding it drops the stored verdict of the node and of its
  // ancestors up to the root; the sibling keeps its own, as nothing below it changed.
  first.addScoreDistribution();
  EXPECT_EQ(first.getFlags().complianceChecked(), 0);
  EXPECT_EQ(outer.getFlags().complianceChecked(), 0);
  EXPECT_EQ(root.getFlags().complianceChecked(), 0);
  EXPECT_EQ(second.getFlags().complianceChecked(), 1);
  EXPECT_EQ(root.compliesToDTD(), 0);
  // 74 is the ScoreDistribution, so the new check has gone down into the changed node.
  EXPECT_EQ(verdict(root).first, 74u);

  QRXGRegressionModel model;
  model.setFunctionName(QRXString("f"));
  model.setModelType(0);
  model.addRegressionTable();
  QRXGRegressionTable& table = model.openRegressionTables()[0];
  table.addNumericPredictor();
  QRXGNumericPredictor& p = table.openNumericPredictors()[0];
  p.setName(QRXString("x"));
  p.setCoefficient(1);
  EXPECT_EQ(model.compliesToDTD(), 1);
  // The change is made at the predictor, but the verdict of the model two levels up has to follow,
  // which it does by naming 64, the NumericPredictor.
  p.resetCoefficient();
  EXPECT_EQ(verdict(p).code, 3);
  EXPECT_EQ(verdict(model).first, 64u);
  // Writing through the reference goes past the setter, so an invalid value can get into the
  // element; the check then reports it with code 2.
  table.openStandardDeviation() = -1;
  // The coefficient is put back first, so that the value in the RegressionTable, id 66, is the
  // only violation left to be found.
  p.setCoefficient(1);
  EXPECT_EQ(verdict(model).code, 2);
  EXPECT_EQ(verdict(model).first, 66u);
}

// Documents touching every model kind: parse, write, parse, write gives the
// same text the second time.
TEST_F(ObjectModelWriteTest, roundTripsOfEveryModelKind) {
  std::ifstream in(std::string(QRX_TEST_DATA_DIR) + "/pmml/all_models.pmml");
  ASSERT_TRUE(in.good());
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string all = buffer.str();
  // The file holds several documents, each starting with "<PMML".
  size_t at = all.find("<PMML");
  int documents = 0;
  while (at != std::string::npos) {
    // The search starts one character further on so that it does not find the same tag again. A
    // document reaches up to the next start tag, or to the end of the file if there is none.
    const size_t next = all.find("<PMML", at + 1);
    const std::string doc = all.substr(at, next == std::string::npos ? std::string::npos : next - at);
    QRXGPMML first;
    ASSERT_EQ(first.parseString(QRXString(doc.c_str())), 0) << doc;
    const std::string once = xml(first, -1);
    QRXGPMML second;
    ASSERT_EQ(second.parseString(QRXString(once.c_str())), 0) << once;
    const std::string twice = xml(second, -1);
    // The first output is compared with the second and not with the source, since writing drops
    // defaults and changes the layout. From then on the text has to be stable.
    EXPECT_EQ(once, twice);
    // A copied tree must write the same text as the tree it was made from.
    QRXGPMML copy(second);
    EXPECT_EQ(xml(copy, -1), twice);
    // The verdict is streamed only on failure and then names the code and the element id at fault.
    EXPECT_EQ(first.compliesToDTD(), 1) << verdict(first).code << " " << verdict(first).first;
    ++documents;
    at = next;
  }
  // A file without a match would skip the loop and pass unnoticed; the lower bound prevents that.
  EXPECT_GE(documents, 7);
}

}  // namespace
