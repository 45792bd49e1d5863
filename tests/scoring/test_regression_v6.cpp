// The V6 regression road: a linear-regression training result read into
// design columns, the input-field check, and the converter's PMML.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXLinRegTrainingResult.h"
#include "QRXLinearRegressionResult.h"
#include "QRXMsg.h"
#include "QRXRegressionModel.h"
#include "QRXRegressionV6.h"
#include "message_instance_test.h"
#include "test_trace_env.h"

namespace {

// tests/data/v6/linreg.res: fields a and b to the exponents 1 and 2
// (coefficients 1.5, 0, 2.0, 0.25 in design columns 1 to 4), colour with
// the members red (0) and blue (-1), constant 4.
std::string regV6Fixture() { return readFile(std::string(QRX_TEST_DATA_DIR) + "/v6/linreg.res"); }

// The fixture puts test inputs on disk before a reader sees them, because the functions under test
// take paths, and reads back the first argument of the last message.
class RegressionV6Test : public MessageInstanceTest {
 protected:
  // Calls that leave name out share one path, lin.res, so a test has one such input at a time and
  // must convert it before writing the next.
  std::string v6File(const std::string& text, const char* name = "lin.res") {
    const std::string path = te.file(name);
    writeFile(path, text);
    return path;
  }
  // The result is a std::string copy, so the comparisons are of text and not of pointers.
  std::string lastArg1() { return QRXMsg::getLastMessageArg1().c_str(); }
};

// Keeps the order given. That matters where the list is compared with the fields read, and lets
// the field check be given the same names in another order.
std::vector<QRXString> regV6Names(std::initializer_list<const char*> names) {
  std::vector<QRXString> out;
  for (const char* n : names) out.push_back(QRXString(n));
  return out;
}

}  // namespace

TEST_F(RegressionV6Test, trainingResultBecomesDesignColumns) {
  // Exponents 1 to 3 over two fields, one categorical member given twice.
  short status = 0;
  const std::string path = te.file("design.res");
  {
    // The writer lives only in this block and is gone before the file is read, so the figures
    // checked below can only have come through the file.
    QRXLinearRegressionResult r(status, path.c_str());
    QRXRegressionMatrix c;
    // The terms run through both fields at one exponent before the next exponent starts. The term
    // of field position p at exponent e therefore has index (e - 1) * 2 + p, and its design column
    // is one higher because column 0 holds the constant.
    const struct {
      const char* field;
      int32_t exponent;
    } numeric[] = {{"u", 1}, {"v", 1}, {"u", 2}, {"v", 2}, {"u", 3}, {"v", 3}};
    int32_t i = 0;
    for (const auto& n : numeric) {
      c.setVariableName(i, IString(n.field));
      c.setNumericVariable(i, IString(n.field), n.exponent);
      // The figures are derived from the index, so a value read back tells which term it belongs
      // to: v squared has index 3 and gets coefficient 13, significance 0.03 and mean 103.
      c.setCoefficient(i, 10.0 + i);
      c.setSignificance(i, 0.01 * i);
      c.setMean(i, 100.0 + i);
      ++i;
    }
    // The member k takes indexes 6 and 7 with the same coefficient, and l takes index 8. In the
    // design k has one column, so l comes to stand in column 8 and not in 9.
    for (const char* member : {"k", "k", "l"}) {
      c.setVariableName(i, IString("g"));
      c.setMemberVariable(i, IString("g"), IString(member));
      // The index moves on in the last of the three calls, so all of them describe the same term.
      c.setCoefficient(i++, *member == 'k' ? 7.0 : 8.0);
    }
    // The second figure comes back as the standard error of column 0.
    c.setConstant(-1.0, 0.25);
    r.setRegressionMatrix(c);
    ASSERT_EQ(0, r.save());
  }
  std::vector<QRXString> fields;
  int32_t highest = 0;
  std::unique_ptr<QRXStatVector> means;
  std::unique_ptr<QRXRegressionCoefficients> coefficients;
  QRXStatVariableList variables;
  QRXDesignLayout layout;
  ASSERT_EQ(0, qrxReadLinRegTrainingResult(path.c_str(), fields, highest, means, coefficients,
                                           variables, layout));
  EXPECT_EQ(regV6Names({"u", "v", "g"}), fields);
  EXPECT_EQ(3, highest);
  EXPECT_EQ(2, layout.numericFields);
  EXPECT_EQ(1, layout.categoricalFields);
  EXPECT_EQ(3, layout.inputFields);
  // Column 0 is the constant and two fields to three exponents fill columns 1 to 6, so members
  // start at 7; with k and l that makes 9 columns.
  EXPECT_EQ(7, layout.firstMemberColumn);
  EXPECT_EQ(2, layout.members);
  EXPECT_EQ(9, layout.columns);
  // v (position 1) squared is variable 3, in column 4.
  EXPECT_EQ(4, qrxNumericDesignColumn(layout, 1, 2));
  EXPECT_EQ(13.0, coefficients->coefficient[4]);
  EXPECT_EQ(0.03, coefficients->significance[4]);
  EXPECT_EQ(103.0, (*means)[4]);
  EXPECT_EQ(7.0, coefficients->coefficient[7]);
  EXPECT_EQ(8.0, coefficients->coefficient[8]);
  EXPECT_EQ(-1.0, coefficients->coefficient[0]);
  EXPECT_EQ(0.25, coefficients->standardError[0]);
}

TEST_F(RegressionV6Test, inputFieldsAreCheckedAgainstTheTraining) {
  const std::vector<QRXString> training = regV6Names({"a", "b", "c"});
  // The order of the input fields plays no part.
  EXPECT_EQ(0, qrxCheckTrainingFields(regV6Names({"c", "a", "b"}), training));
  // A field the training did not have is named in a message, yet the check still succeeds.
  EXPECT_EQ(0, qrxCheckTrainingFields(regV6Names({"a", "x", "b", "c"}), training));
  EXPECT_EQ(7276, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("x,", lastArg1());
  // Here x is unknown and c is missing at once; the missing field decides the status and is the
  // one reported.
  EXPECT_EQ(-2, qrxCheckTrainingFields(regV6Names({"a", "b", "x"}), training));
  EXPECT_EQ(7275, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("c,", lastArg1());
  // With fewer fields than the training had, the message number differs from the case above, where
  // the counts agree.
  EXPECT_EQ(-2, qrxCheckTrainingFields(regV6Names({"a", "b"}), training));
  EXPECT_EQ(7274, QRXMsg::getLastMessageNumber());
  // Names are compared exactly.
  EXPECT_EQ(-2, qrxCheckTrainingFields(regV6Names({"A", "b", "c"}), training));
  EXPECT_EQ("a,", lastArg1());
}

TEST_F(RegressionV6Test, converterWritesTheTermsOfTheDesign) {
  const std::string v6 = v6File(regV6Fixture());
  const std::string pmml = te.file("lin.pmml");
  ASSERT_EQ(0, qrxRegConvertV6(v6.c_str(), pmml.c_str())) << QRXMsg::getLastMessage().c_str();
  const std::string text = readFile(pmml);
  // The model takes its name from the path of the input, not from anything in the record.
  EXPECT_NE(std::string::npos, text.find("modelName=\"" + v6 + "\"")) << text;
  EXPECT_NE(std::string::npos, text.find("modelType=\"stepwisePolynomialRegression\""));
  EXPECT_NE(std::string::npos, text.find("targetFieldName=\"y\""));
  EXPECT_NE(std::string::npos, text.find("intercept=\"4\""));
  // a to 1 and 2, b only to 2 (its first power has coefficient 0); both
  // members of colour, red with coefficient 0 too.
  const char* const present[] = {
      "<NumericPredictor name=\"a\" exponent=\"1\" coefficient=\"1.5\"",
      "<NumericPredictor name=\"a\" exponent=\"2\" coefficient=\"2\"",
      "<NumericPredictor name=\"b\" exponent=\"2\" coefficient=\"0.25\"",
      "<CategoricalPredictor name=\"colour\" value=\"red\" coefficient=\"0\"",
      "<CategoricalPredictor name=\"colour\" value=\"blue\" coefficient=\"-1\""};
  for (const char* p : present) EXPECT_NE(std::string::npos, text.find(p)) << p << "\n" << text;
  // The text searched for ends before the coefficient, so the term would be found whatever
  // coefficient it was written with.
  EXPECT_EQ(std::string::npos, text.find("<NumericPredictor name=\"b\" exponent=\"1\""));
}

TEST_F(RegressionV6Test, loadedModelKeepsTheRecordsFigures) {
  QRXRegressionModel model;
  // The same fixture is read straight into a model here, with no PMML in between.
  ASSERT_EQ(0, model.loadV6Result(v6File(regV6Fixture()).c_str()));
  EXPECT_EQ(QRXRegressionModel::polynomialRegression, model.getKind());
  EXPECT_EQ("y", std::string(model.getTargetFieldName().c_str()));
  // R squared, the tables and the own fields come as pointers, so each is asserted before it is
  // dereferenced.
  ASSERT_NE(nullptr, model.getRSquared());
  EXPECT_EQ(0.9, *model.getRSquared());
  EXPECT_EQ(0.5, model.getStandardError());
  EXPECT_EQ(0.95, model.getConfidenceLevel());
  EXPECT_EQ(1, model.getDurbinWatsonLag());
  EXPECT_EQ(0.25, model.getDurbinWatsonProbability());
  ASSERT_NE(nullptr, model.getAnovaTable());
  double df = 0, ss = 0, ms = 0, f = 0, p = 0;
  model.getAnovaTable()->getRegressionRow(df, ss, ms, f, p);
  EXPECT_EQ(5.0, df);
  EXPECT_EQ(72.0, f);
  ASSERT_NE(nullptr, model.getFittingTable());
  ASSERT_EQ(1u, model.getTables().size());
  EXPECT_EQ(4.0, model.getTables()[0].getIntercept());
  EXPECT_EQ(2, model.getTables()[0].getHighestExponent());
  ASSERT_NE(nullptr, model.getOwnFields());
  EXPECT_EQ(3, model.getOwnFields()->size());
}

TEST_F(RegressionV6Test, filesThatAreNoTrainingResultWriteNothing) {
  // One output path serves the failing conversions, so a file left by any of them would show in
  // the checks that follow.
  const std::string pmml = te.file("out.pmml");
  // The third case keeps the fixture and exchanges one run of 11 characters, so that its fourth
  // number becomes 2000000000 and the rest of the text stays as it was.
  const struct {
    const char* what;
    std::string text;
    int32_t message;
  } cases[] = {
      {"another kind", "STAT Statistic result,string,STAT Factor analysis result\n", 2038},
      {"no header", "LINR r squared,real,0.9\n", 2038},
      {"exponents spanning no real design",
       std::string(regV6Fixture()).replace(regV6Fixture().find("1,1,2,2,0,0"), 11,
                                         "1,1,2,2000000000,0,0"),
       2038},
  };
  for (const auto& c : cases) {
    // The cases expect the same number, so a message left over from the one before could pass for
    // the new one.
    QRXMsg::resetMessage();
    EXPECT_EQ(-2, qrxRegConvertV6(v6File(c.text).c_str(), pmml.c_str())) << c.what;
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber()) << c.what;
    EXPECT_FALSE(fileExists(pmml)) << c.what;
  }
  // A path without a file gives the same message as unreadable content, while a null path has its
  // own.
  EXPECT_EQ(-2, qrxRegConvertV6(te.file("missing.res").c_str(), pmml.c_str()));
  EXPECT_EQ(2038, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(-2, qrxRegConvertV6(nullptr, pmml.c_str()));
  EXPECT_EQ(7505, QRXMsg::getLastMessageNumber());
  // The input is good this time and only the directory of the output does not exist.
  EXPECT_EQ(-2, qrxRegConvertV6(v6File(regV6Fixture()).c_str(), te.file("no/dir/x.pmml").c_str()));
  EXPECT_FALSE(fileExists(pmml));
}
