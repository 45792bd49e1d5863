/*
 * Checks how a classification result keeps labels, counts predictions, takes sensitivity lists and
 * saves itself as a tree model. A label's position is its index in the prediction table, so labels
 * have to be set before anything can be counted. Where a message is expected, its number is read
 * straight after the call, before another call can replace it.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXDClassificationResult.h"
#include "QRXUXMLostream.h"
#include "test_results_support.h"

namespace {

using ClassificationResultTest = ResultTest;

TEST_F(ClassificationResultTest, labelsAreIndexedOnce) {
  QRXDClassificationResult r;
  r.updateName("tree");
  EXPECT_EQ(0, r.addLabel("A"));
  EXPECT_EQ(0, r.addLabel("B"));
  // A repeated label returns 1, not the -2 of a refused call, and adds nothing; the empty label
  // below does the same, so the count stays 2.
  EXPECT_EQ(1, r.addLabel("A"));
  EXPECT_EQ(2042, lastNumber());
  EXPECT_EQ(1, r.addLabel(""));
  EXPECT_EQ(2, r.getNbOfLabels());
  EXPECT_EQ(0, r.getLabelIndex("A"));
  EXPECT_EQ(1, r.getLabelIndex("B"));
  EXPECT_EQ(-2, r.setLabels(r.getLabels()));
  EXPECT_EQ(2039, lastNumber());
}

TEST_F(ClassificationResultTest, confusionTableCountsAndRefusesOutsideIndexes) {
  QRXDClassificationResult r;
  // Without labels even cell 0, 0 is refused, with a different message number than an index
  // outside an existing table.
  EXPECT_EQ(-2, r.updatePrediction(0, 0));
  EXPECT_EQ(2046, lastNumber());
  QRXArray<char*> labels(nullptr, 2);
  labels.addAsLast(const_cast<char*>("A"));
  labels.addAsLast(const_cast<char*>("B"));
  // The second A is dropped and reported by the return value 1, leaving A at 0 and B at 1; row 2
  // is therefore outside below.
  labels.addAsLast(const_cast<char*>("A"));
  EXPECT_EQ(1, r.setLabels(&labels));
  EXPECT_EQ(0, r.updatePrediction(1, 0));
  EXPECT_EQ(0, r.updatePrediction(1, 0));
  const QRXArray<int32_t>* b = r.getPredictions("B");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(2, (*b)[0]);
  EXPECT_EQ(0, (*b)[1]);
  // No prediction has been counted in row A yet, so it is null rather than a row of zeros.
  EXPECT_EQ(nullptr, r.getPredictions("A"));
  const struct {
    int32_t row, col;
    const char* arg;
  } outside[] = {{2, 0, "2"}, {0, 5, "5"}, {-1, 0, "-1"}, {0, -3, "-3"}};
  // The message argument is the offending index, whether row or column: 2, 0 reports 2 and 0, 5
  // reports 5.
  for (const auto& c : outside) {
    EXPECT_EQ(-2, r.updatePrediction(c.row, c.col));
    EXPECT_EQ(2047, lastNumber());
    EXPECT_EQ(c.arg, lastArg1());
  }
  QRXArray<int32_t> row(0, 2);
  row.addAsLast(3);
  row.addAsLast(1);
  EXPECT_EQ(0, r.setPredictions("A", &row));
  EXPECT_EQ(3, (*r.getPredictions("A"))[0]);
  EXPECT_EQ(-2, r.setPredictions("C", &row));
  EXPECT_EQ(2040, lastNumber());
  EXPECT_EQ(-2, r.setPredictions("", &row));
  EXPECT_EQ(2041, lastNumber());
}

TEST_F(ClassificationResultTest, sensitivityLabelsMustNotBeEmpty) {
  QRXDClassificationResult r;
  QRXArray<char*> labels(nullptr, 2);
  labels.addAsLast(const_cast<char*>("x"));
  labels.addAsLast(const_cast<char*>(""));
  EXPECT_EQ(-2, r.setSensitivity(&labels, nullptr));
  EXPECT_EQ(2065, lastNumber());
  EXPECT_EQ(nullptr, r.getSensitivityLabels());
  // With the empty label gone, the same list is accepted, now one label with one value.
  labels.removeAtPosition(1);
  QRXArray<double> values(0.0, 2);
  values.addAsLast(0.5);
  EXPECT_EQ(0, r.setSensitivity(&labels, &values));
  EXPECT_STREQ("x", (*r.getSensitivityLabels())[0]);
  EXPECT_EQ(0.5, (*r.getSensitivityValues())[0]);
  EXPECT_EQ(100.0, r.getCostRate());
}

// A tree stand-in that writes markers.
class FakeTree : public QRXDTreeWriter {
 public:
  void writeTreeModelExtXML(QRXUXMLostream& out) override { out.startElem("Ext"); out.endElem("Ext"); }
  short writeMiningSchemaXML(QRXUXMLostream& out) override { out.startElem("MiningSchema"); out.endElem("MiningSchema"); return 0; }
  short writeModelStatsXML(QRXUXMLostream& out) override { out.startElem("ModelStats"); out.endElem("ModelStats"); return 0; }
  short saveNodesXML(QRXUXMLostream& out) override { out.startElem("Node"); out.writeAttr("id", "1", 1); out.endElem("Node"); return 0; }
  // Saved as x-type="validation" on the TreeModel element.
  int isValidationRun() const override { return 1; }
};

TEST_F(ClassificationResultTest, treeResultsAreWrittenAsTreeModel) {
  QRXDClassificationResult r;
  r.setResultType(QRX_RT_TREE_CLASSIF);
  r.updateName("t");
  r.setTreeClassifier(new FakeTree);
  std::ostringstream text;
  {
    QRXUXMLostream out(text, 0);
    EXPECT_EQ(0, r.saveResultsXML(out));
  }
  const std::string s = text.str();
  EXPECT_NE(std::string::npos, s.find("<TreeModel modelName=\"t\" functionName=\"classification\" "
                                      "splitCharacteristic=\"binarySplit\" x-type=\"validation\" x-costRate=\"100\">"));
  // A marker that is not found gives npos, the largest size_t, and so fails the comparison where
  // it stands on the left.
  const size_t ext = s.find("<Ext"), schema = s.find("<MiningSchema"), stats = s.find("<ModelStats"),
               node = s.find("<Node");
  EXPECT_LT(ext, schema);
  EXPECT_LT(schema, stats);
  EXPECT_LT(stats, node);
  EXPECT_LT(node, s.find("</TreeModel>"));
  EXPECT_LT(s.find("</TreeModel>"), s.find("</PMML>"));
}

}  // namespace
