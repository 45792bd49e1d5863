// The regression scoring kernels: logistic class values, kernel choice by
// model kind, and regression models scored end to end through the scoring
// road (stored model, qrxModelOpen, task, qrxModelFetch).
#include <cstring>
#include <string>
#include <vector>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelOpen.h"
#include "QRXOpenedModel.h"
#include "QRXRegScoringKernel.h"
#include "QRXScoringResult.h"
#include "QRXScoringTask.h"
#include "regression_test_support.h"
#include "scoring_core_road.h"

namespace {

// The text is passed by address and length, so no terminator is needed. Callers build the object
// inside the open call itself, so even a temporary string lives until that call returns. Holding
// the result longer would need a string that outlives it.
QRXDMemData textOf(const std::string& text) {
  return QRXDMemData(reinterpret_cast<const unsigned char*>(text.data()),
                     static_cast<uint32_t>(text.size()), "test");
}

// A logistic model of tables with intercepts only: their raw values.
std::string logistic(const std::string& attributes, const std::string& tables,
                     const std::string& targets = "") {
  // The attributes follow the function and target names in one string, and the Targets element
  // goes straight behind the tables in the same body argument. With no targets given, the body
  // holds just the tables.
  return regressionPMML("2.1",
                        "functionName=\"classification\" targetFieldName=\"y\" " + attributes,
                        tables + targets, "", "", "categorical");
}

// std::to_string writes six decimals, so 0.4 becomes 0.400000 and an intercept smaller than about
// 1e-6 would be written as zero. Test intercepts have to fit that precision.
std::string table(const char* category, double intercept) {
  return "<RegressionTable targetCategory=\"" + std::string(category) + "\" intercept=\"" +
         std::to_string(intercept) + "\"/>";
}

// The defaults are values a good score does not give: a status still at -9 means the kernel never
// opened, so asserting status 0 also catches a refused document.
struct Scored {
  short status = -9;
  QRXString predicted;
  double confidence = -1;
  double a = -1, b = -1, c = -1;  // class confidences, -1 when not written
  std::string text;
};

// Opens a logistic kernel on pmml and scores one (empty) record.
Scored scoreLogistic(const std::string& pmml, const char* spec) {
  // Scores in two steps: the kernel writes its result text into one result object, then a second
  // one reads a copy of that text. The checks therefore see what a consumer of the stored text
  // would see, not the writer's internal state.
  Scored out;
  QRXLogRegScoringKernel kernel;
  QRXLangContext context;
  // A refused model returns with the defaults untouched, so the caller sees status -9 and an empty
  // text.
  if (kernel.open(textOf(pmml), &context) != 0) return out;
  QRXClaScoringResult result(spec, nullptr, 0);
  // The labels come from the opened model, so this step has to come after open, and it comes
  // before score so that the classes are known when their confidences are written.
  result.indexAllClasses(kernel.getClassLabels());
  out.status = kernel.score(&result);
  out.text.assign(result.getResult(), result.getLength());
  // The reader takes a writable char pointer, hence the copy; out.text stays as scored for the
  // failure messages.
  std::string copy = out.text;
  QRXClaScoringResult reader(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
  reader.getPredClass(out.predicted);
  reader.getConfidence(out.confidence);
  // A negative return means the text holds no confidence for that class. The value is then put
  // back to -1, so whatever the failed call left in the output is not taken for a result.
  if (reader.getConfidence(QRXString("A"), out.a) < 0) out.a = -1;
  if (reader.getConfidence(QRXString("B"), out.b) < 0) out.b = -1;
  if (reader.getConfidence(QRXString("C"), out.c) < 0) out.c = -1;
  return out;
}

// The specification that asks for the predicted class and for the confidences of all classes.
// Passing nullptr instead gives the winner alone.
const char* kAll = "<ClassId/><Confn all=\"true\"/>";

}  // namespace

// Softmax divides each exponential by their sum: e^1 / (e^1 + e^2) = 0.2689 for A and e^2 / (e^1 +
// e^2) = 0.7311 for B. Only the difference of the intercepts matters.
TEST_F(RegressionTest, softmaxGivesEveryClassItsShare) {
  const Scored s =
      scoreLogistic(logistic("normalizationMethod=\"softmax\"", table("A", 1.0) + table("B", 2.0)),
                    kAll);
  ASSERT_EQ(0, s.status) << s.text;
  EXPECT_STREQ("B", s.predicted.c_str());
  EXPECT_NEAR(0.7311, s.confidence, 1e-4);
  EXPECT_NEAR(0.2689, s.a, 1e-4);
  EXPECT_NEAR(0.7311, s.b, 1e-4);

  // The same model without a specification: the winner's confidence must not depend on whether the
  // other classes are written, and A's own confidence is absent, so it stays at -1.
  const Scored best =
      scoreLogistic(logistic("normalizationMethod=\"softmax\"", table("A", 1.0) + table("B", 2.0)),
                    nullptr);
  EXPECT_STREQ("B", best.predicted.c_str());
  EXPECT_NEAR(0.7311, best.confidence, 1e-4) << "the winner alone gives the same value";
  EXPECT_EQ(-1, best.a);
}

// One table of cases covers the ways raw values turn into class values. With intercepts only, each
// expected number can be worked out by hand from the intercepts.
TEST_F(RegressionTest, logisticClassValuesByNormalizationTargetAndPriors) {
  struct Case {
    const char* what;
    std::string pmml;
    const char* predicted;
    double confidence;
    double a, b, c;
  };
  // The order of the TargetValue elements is the order of the ordinal classes. The raw values then
  // count as cumulative: 0.2, 0.7 and 1.0 give the shares 0.2, 0.7 - 0.2 = 0.5 and 1.0 - 0.7 =
  // 0.3.
  const std::string ordinalTarget =
      "<Targets><Target field=\"y\" optype=\"ordinal\"><TargetValue value=\"A\"/>"
      "<TargetValue value=\"B\"/><TargetValue value=\"C\"/></Target></Targets>";
  // Just the user priors differ between the classes, 0.25 against 0.75, so two equal raw values of
  // 0.5 come out in the ratio 1 to 3, as 0.25 and 0.75.
  const std::string priors =
      "<Targets><Target field=\"y\" optype=\"categorical\">"
      "<TargetValue value=\"A\" priorProbability=\"0.25\" dataPriorProbability=\"0.25\" "
      "userPriorProbability=\"0.25\"/>"
      "<TargetValue value=\"B\" priorProbability=\"0.25\" dataPriorProbability=\"0.25\" "
      "userPriorProbability=\"0.75\"/></Target></Targets>";
  // A single table gets the logistic function: at -1, A has 1 / (1 + e) = 0.2689 and the remaining
  // 0.7311 goes to a class without a name, hence the empty prediction. Two tables without a method
  // keep their raw values, even 3.0 and -2.0. Probit at 1 is the normal distribution's 0.8413, and
  // cloglog at 0 is 1 - exp(-1) = 0.6321. A class that has no table is expected as -1.
  const Case cases[] = {
      {"single table at 0", logistic("", table("A", 0.0)), "A", 0.5, 0.5, -1, -1},
      {"single table at -1", logistic("", table("A", -1.0)), "", 0.7311, 0.2689, -1, -1},
      {"ties keep the first", logistic("", table("A", 0.4) + table("B", 0.4)), "A", 0.4, 0.4, 0.4, -1},
      {"no normalization", logistic("", table("A", 3.0) + table("B", -2.0)), "A", 3.0, 3.0, -2.0, -1},
      {"ordinal", logistic("", table("A", 0.2) + table("B", 0.7) + table("C", 1.0), ordinalTarget),
       "B", 0.5, 0.2, 0.5, 0.3},
      {"prior weights", logistic("", table("A", 0.5) + table("B", 0.5), priors), "B", 0.75, 0.25,
       0.75, -1},
      {"logit", logistic("normalizationMethod=\"logit\"", table("A", 0.0) + table("B", -50.0)), "A",
       0.5, 0.5, 1.9287e-22, -1},
      {"probit", logistic("normalizationMethod=\"probit\"", table("A", 0.0) + table("B", 1.0)), "B",
       0.8413, 0.5, 0.8413, -1},
      {"cloglog", logistic("normalizationMethod=\"cloglog\"", table("A", 0.0) + table("B", -1.0)),
       "A", 0.6321, 0.6321, 0.3078, -1},
  };
  for (const Case& c : cases) {
    const Scored s = scoreLogistic(c.pmml, kAll);
    ASSERT_EQ(0, s.status) << c.what;
    EXPECT_STREQ(c.predicted, s.predicted.c_str()) << c.what << ": " << s.text;
    const double tolerance = 1e-4;
    EXPECT_NEAR(c.confidence, s.confidence, tolerance) << c.what << ": " << s.text;
    EXPECT_NEAR(c.a, s.a, tolerance) << c.what << ": " << s.text;
    // Logit at -50 gives about 1.9287e-22, which the usual tolerance of 1e-4 could not tell from
    // 0. The check for a positive value keeps the -1 of an absent class out of this branch.
    if (c.b < 1e-10 && c.b > 0) {
      EXPECT_NEAR(c.b, s.b, 1e-25) << c.what;
    } else {
      EXPECT_NEAR(c.b, s.b, tolerance) << c.what << ": " << s.text;
    }
    EXPECT_NEAR(c.c, s.c, tolerance) << c.what << ": " << s.text;
  }
}

TEST_F(RegressionTest, simplemaxOverValuesSummingToZeroFailsTheRecord) {
  // Simplemax divides each value by the sum of them all, and here 1 + (-1) = 0 leaves nothing to
  // divide by. The record fails with status -2 instead of getting infinite confidences.
  const Scored s = scoreLogistic(
      logistic("normalizationMethod=\"simplemax\"", table("A", 1.0) + table("B", -1.0)), kAll);
  EXPECT_EQ(-2, s.status);
  EXPECT_EQ(7505, QRXMsg::getLastMessageNumber());
}

// Both kernels read the same kind of document, so each has to check the model's function at open.
// The two refusals share the status -2 and differ in the message number, 7511 against 7512.
TEST_F(RegressionTest, kernelsRefuseModelsOfTheOtherKind) {
  QRXLangContext context;
  QRXPolRegScoringKernel polynomial;
  EXPECT_EQ(-2, polynomial.open(textOf(logistic("", table("A", 0.0))), &context));
  EXPECT_EQ(7511, QRXMsg::getLastMessageNumber());
  QRXLogRegScoringKernel classifier;
  EXPECT_EQ(-2, classifier.open(textOf(regressionPMML("2.1", kRegression21,
                                                      "<RegressionTable intercept=\"1\"/>")),
                                &context));
  EXPECT_EQ(7512, QRXMsg::getLastMessageNumber());
}

// Covers two neighbouring cases on one kernel: with x and z both missing there is no prediction at
// all, while a single given input is enough to use the mean for the other.
TEST_F(RegressionTest, polynomialKernelWritesNothingWhenEveryInputIsMissing) {
  QRXLangContext context;
  QRXPolRegScoringKernel kernel;
  ASSERT_EQ(0, kernel.open(textOf(regressionPMML(
                               "2.1", kRegression21,
                               "<RegressionTable intercept=\"1\"><NumericPredictor name=\"x\" "
                               "coefficient=\"2\" mean=\"5\"/><NumericPredictor name=\"z\" "
                               "coefficient=\"1\"/></RegressionTable>")),
                           &context));
  QRXArray<QRXField*>* fields = kernel.getFields();
  ASSERT_NE(nullptr, fields);
  QRXRegressionModel& model = kernel.getModel();
  QRXRegScoringResult result(nullptr, nullptr, 0);
  // Passing nullptr to setNumber makes the field missing. The fields are the model's own, found by
  // name, and the kernel reads them again at each score call.
  setNumber(model.findActiveField(QRXString("x")), nullptr);
  setNumber(model.findActiveField(QRXString("z")), nullptr);
  // Having nothing to predict is not an error: the status is 0 and the result text is empty, so a
  // caller has to look at the length as well.
  EXPECT_EQ(0, kernel.score(&result));
  EXPECT_EQ(0u, result.getLength());
  // Now z alone is given, and x counts with its mean of 5, which gives 1 + 2 * 5 + 4 = 15. The
  // same result object is used again after its empty result.
  setNumber(model.findActiveField(QRXString("z")), 4.0);
  EXPECT_EQ(0, kernel.score(&result));
  std::string text(result.getResult(), result.getLength());
  QRXRegScoringResult reader(nullptr, &text[0], static_cast<uint32_t>(text.size()));
  double value = 0;
  ASSERT_EQ(0, reader.getPredVal(value)) << text;
  EXPECT_DOUBLE_EQ(1 + 2 * 5 + 4, value) << "the mean stands in for the missing x";
}

// A value that overflows is no prediction: no PredVal (the getter gives
// NULL) and warning 7514, as a non-finite input is no value.
TEST_F(RegressionTest, polynomialValueThatOverflowsIsNoValueWithAWarning) {
  // With x at 1e10 the square is 1e20 and the term 1e320, beyond the largest double of about
  // 1.8e308. The sign of x is lost in the square, so both inputs overflow alike.
  QRXLangContext context;
  QRXPolRegScoringKernel kernel;
  ASSERT_EQ(0, kernel.open(textOf(regressionPMML(
                               "2.1", kRegression21,
                               "<RegressionTable intercept=\"1\"><NumericPredictor name=\"x\" "
                               "exponent=\"2\" coefficient=\"1e300\"/></RegressionTable>")),
                           &context));
  QRXRegressionModel& model = kernel.getModel();
  QRXRegScoringResult result(nullptr, nullptr, 0);
  for (double x : {1e10, -1e10}) {
    setNumber(model.findActiveField(QRXString("x")), x);
    // Status 1 marks a warning, between success at 0 and the negative failures; the record yields
    // no text, but scoring may go on.
    EXPECT_EQ(1, kernel.score(&result)) << x;
    EXPECT_EQ(7514, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(0u, result.getLength()) << std::string(result.getResult(), result.getLength());
  }
  // An ordinary input afterwards must score normally on the same kernel and result object, so the
  // overflow leaves no lasting state. 1e300 * 2^2 = 4e300, beside which the intercept of 1 is lost
  // in rounding.
  setNumber(model.findActiveField(QRXString("x")), 2.0);
  EXPECT_EQ(0, kernel.score(&result));
  std::string text(result.getResult(), result.getLength());
  QRXRegScoringResult reader(nullptr, &text[0], static_cast<uint32_t>(text.size()));
  double value = 0;
  ASSERT_EQ(0, reader.getPredVal(value)) << text;
  EXPECT_DOUBLE_EQ(1 + 4e300, value);
}

// --- end to end ---------------------------------------------------------------------------

TEST_F(RegressionTest, polynomialModelScoresRecordTextThroughTheScoringCore) {
  // Two predictors of x with different exponents and one categorical predictor: 1 + 2x + 0.5x^2,
  // plus 10 when c is b.
  const std::string pmml = regressionPMML(
      "2.1", kRegression21,
      "<RegressionTable intercept=\"1\"><NumericPredictor name=\"x\" coefficient=\"2\"/>"
      "<NumericPredictor name=\"x\" exponent=\"2\" coefficient=\"0.5\"/>"
      "<CategoricalPredictor name=\"c\" value=\"b\" coefficient=\"10\"/></RegressionTable>");
  // The rows come back in the order given, one result each. The first has no c and the third no x;
  // a column left out of the row text is a missing input.
  const std::vector<std::string> results = scoreThroughTheScoringCore(
      pmml, QRX_MF_PREDICTION,
      {"<row><column name=\"x\">3</column></row>",
       "<row><column name=\"x\">2</column><column name=\"c\">b</column></row>",
       "<row><column name=\"c\">a</column></row>"},
      nullptr, "DM_applyRegModel");
  ASSERT_EQ(3u, results.size());
  // At x = 3 the sum is 1 + 6 + 4.5 = 11.5 without c; at x = 2 and c = b it is 1 + 4 + 2 + 10 =
  // 17.
  const double expected[2] = {1 + 6 + 4.5, 1 + 4 + 2 + 10};
  for (int i = 0; i < 2; ++i) {
    std::string text = results[i];
    QRXRegScoringResult reader(nullptr, &text[0], static_cast<uint32_t>(text.size()));
    double value = 0;
    ASSERT_EQ(0, reader.getPredVal(value)) << results[i];
    EXPECT_DOUBLE_EQ(expected[i], value) << results[i];
  }
  // The value a matches no predictor and adds 0, and x has no mean in the model, so just the
  // intercept is left. Because c is given, the record still counts as having input.
  std::string third = results[2];
  QRXRegScoringResult reader(nullptr, &third[0], static_cast<uint32_t>(third.size()));
  double value = 0;
  ASSERT_EQ(0, reader.getPredVal(value)) << "x is missing but c is given: the mean (0) of x";
  EXPECT_DOUBLE_EQ(1.0, value);
}

// Every kind of term in one table, as opened for scoring: 0.5 + 2x + 0x^2 +
// 0.25x^3 (mean of x 5: 10 + 0 + 31.25 when x is missing) + 0z (mean 9) +
// 1.25 for c = a, -4 for c = b + 3xz (a missing factor left out); and a
// table of its intercept alone.
TEST_F(RegressionTest, everyKindOfTermScoresThroughTheScoringCore) {
  const std::string pmml = regressionPMML(
      "2.1", kRegression21,
      "<RegressionTable intercept=\"0.5\">"
      "<NumericPredictor name=\"x\" coefficient=\"2\" mean=\"5\"/>"
      "<NumericPredictor name=\"x\" exponent=\"2\" coefficient=\"0\" mean=\"5\"/>"
      "<NumericPredictor name=\"x\" exponent=\"3\" coefficient=\"0.25\" mean=\"5\"/>"
      "<NumericPredictor name=\"z\" coefficient=\"0\" mean=\"9\"/>"
      "<CategoricalPredictor name=\"c\" value=\"a\" coefficient=\"1.25\"/>"
      "<CategoricalPredictor name=\"c\" value=\"b\" coefficient=\"-4\"/>"
      "<PredictorTerm coefficient=\"3\"><FieldRef field=\"x\"/><FieldRef field=\"z\"/>"
      "</PredictorTerm></RegressionTable>");
  const std::string interceptOnly =
      regressionPMML("2.1", kRegression21, "<RegressionTable intercept=\"2.5\"/>");
  // A null argument leaves the column out of the row altogether, which is how a missing input is
  // written here.
  auto row = [](const char* x, const char* z, const char* c) {
    std::string r = "<row>";
    if (x != nullptr) r += std::string("<column name=\"x\">") + x + "</column>";
    if (z != nullptr) r += std::string("<column name=\"z\">") + z + "</column>";
    if (c != nullptr) r += std::string("<column name=\"c\">") + c + "</column>";
    return r + "</row>";
  };
  // The expected values are kept as text so that the written form of the number can be checked
  // besides its value. The repeated row must score as before, which shows that nothing carries
  // over from records with missing inputs.
  const struct {
    std::string row;
    const char* expected;  // null: no predicted value
  } cases[] = {
      {row("2", "3", "a"), "25.75"},       // 0.5 + 4 + 2 + 0 + 1.25 + 18
      {row("2", "3", "b"), "20.5"},        // 0.5 + 6 + 0 - 4 + 18
      {row(nullptr, "3", "b"), "46.75"},   // 0.5 + 41.25 + 0 - 4 + 9
      {row("-1", nullptr, "g"), "-4.75"},  // 0.5 - 2.25 + 0 + 0 - 3
      {row(nullptr, nullptr, "a"), "46"},  // 0.5 + 41.25 + 0 + 1.25 + 3
      {row("2", "3", "b"), "20.5"},        // again, after the others
      {row(nullptr, nullptr, nullptr), nullptr},
  };
  std::vector<std::string> rows;
  for (const auto& c : cases) rows.push_back(c.row);
  const std::vector<std::string> results =
      scoreThroughTheScoringCore(pmml, QRX_MF_PREDICTION, rows, nullptr, "DM_applyRegModel");
  // The same rows go through a model without predictors. It has no input that could be missing, so
  // even the empty row gets the intercept.
  const std::vector<std::string> constant = scoreThroughTheScoringCore(
      interceptOnly, QRX_MF_PREDICTION, rows, nullptr, "DM_applyRegModel");
  ASSERT_EQ(rows.size(), results.size());
  ASSERT_EQ(rows.size(), constant.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    std::string text = results[i];
    QRXRegScoringResult reader(nullptr, &text[0], static_cast<uint32_t>(text.size()));
    double value = 0;
    // With x, z and c all missing, the getter must report that there is no value, rather than give
    // the intercept or the means.
    if (cases[i].expected == nullptr) {
      EXPECT_NE(0, reader.getPredVal(value)) << text;
    } else {
      EXPECT_NE(std::string::npos, text.find(std::string(">") + cases[i].expected + "<")) << text;
      ASSERT_EQ(0, reader.getPredVal(value)) << text;
      // An exact comparison is possible because the terms are multiples of 0.25, which a double
      // holds without rounding.
      EXPECT_EQ(std::stod(cases[i].expected), value);
    }
    std::string fixed = constant[i];
    QRXRegScoringResult constantReader(nullptr, &fixed[0], static_cast<uint32_t>(fixed.size()));
    ASSERT_EQ(0, constantReader.getPredVal(value)) << fixed;
    EXPECT_EQ(2.5, value);
  }
}

TEST_F(RegressionTest, logisticModelScoresRecordTextThroughTheScoringCore) {
  // A stays at 0 and B equals x, so the sign of x decides the winner. At x = 1, B has e / (1 + e)
  // = 0.7311; at x = -1 the shares change places.
  const std::string pmml = logistic(
      "normalizationMethod=\"softmax\"",
      "<RegressionTable targetCategory=\"A\" intercept=\"0\"/>"
      "<RegressionTable targetCategory=\"B\" intercept=\"0\"><NumericPredictor name=\"x\" "
      "coefficient=\"1\"/></RegressionTable>");
  const std::vector<std::string> results = scoreThroughTheScoringCore(
      pmml, QRX_MF_CLASSIFICATION,
      {"<row><column name=\"x\">1</column></row>", "<row><column name=\"x\">-1</column></row>"},
      "<ClassId/><Confn ID=\"B\"/>", "DM_applyRegModel");
  ASSERT_EQ(2u, results.size());
  const char* labels[2] = {"B", "A"};
  for (int i = 0; i < 2; ++i) {
    std::string text = results[i];
    QRXClaScoringResult reader(nullptr, &text[0], static_cast<uint32_t>(text.size()));
    QRXString label;
    double confidence = 0, b = 0;
    ASSERT_EQ(0, reader.getPredClass(label)) << results[i];
    EXPECT_STREQ(labels[i], label.c_str()) << results[i];
    ASSERT_EQ(0, reader.getConfidence(confidence)) << results[i];
    EXPECT_NEAR(0.7311, confidence, 1e-4) << results[i];
    // The specification asks for B by name, so its confidence is written even in the second
    // record, where A wins; there it is the smaller share, 0.2689.
    ASSERT_EQ(0, reader.getConfidence(QRXString("B"), b)) << results[i];
    EXPECT_NEAR(i == 0 ? 0.7311 : 0.2689, b, 1e-4) << results[i];
  }
}

TEST_F(RegressionTest, missingInputsGiveThePriorsOrTheTargetsDefaultValue) {
  QRXLangContext context;
  // Both tables depend on x alone, so a missing x leaves neither of them with an input to score
  // from, and the priors have to decide.
  const std::string tables =
      "<RegressionTable targetCategory=\"A\" intercept=\"0\"><NumericPredictor name=\"x\" "
      "coefficient=\"1\"/></RegressionTable>"
      "<RegressionTable targetCategory=\"B\" intercept=\"0\"><NumericPredictor name=\"x\" "
      "coefficient=\"2\"/></RegressionTable>";
  const std::string priors =
      "<Targets><Target field=\"y\" optype=\"categorical\">"
      "<TargetValue value=\"A\" dataPriorProbability=\"0.3\"/>"
      "<TargetValue value=\"B\" dataPriorProbability=\"0.7\"/></Target></Targets>";
  QRXLogRegScoringKernel classifier;
  ASSERT_EQ(0, classifier.open(textOf(logistic("normalizationMethod=\"softmax\"", tables, priors)),
                               &context));
  setNumber(classifier.getModel().findActiveField(QRXString("x")), nullptr);
  QRXClaScoringResult classes(nullptr, nullptr, 0);
  ASSERT_EQ(0, classifier.score(&classes));
  std::string text(classes.getResult(), classes.getLength());
  QRXClaScoringResult reader(nullptr, &text[0], static_cast<uint32_t>(text.size()));
  QRXString label;
  double confidence = 0;
  ASSERT_EQ(0, reader.getPredClass(label)) << text;
  EXPECT_STREQ("B", label.c_str());
  ASSERT_EQ(0, reader.getConfidence(confidence));
  // The confidence is B's data prior of 0.7. Softmax over the two priors would have given about
  // 0.6 instead.
  EXPECT_DOUBLE_EQ(0.7, confidence) << "the priors as they are, not normalized";

  QRXPolRegScoringKernel polynomial;
  ASSERT_EQ(0, polynomial.open(textOf(regressionPMML(
                                   "2.1", kRegression21,
                                   "<RegressionTable intercept=\"1\"><NumericPredictor name=\"x\" "
                                   "coefficient=\"2\"/><NumericPredictor name=\"z\" "
                                   "coefficient=\"3\"/></RegressionTable>"
                                   "<Targets><Target field=\"y\" optype=\"continuous\">"
                                   "<TargetValue defaultValue=\"42\"/></Target></Targets>")),
                               &context));
  // From x alone, with z at its mean of 0, the sum would be 1 + 2 = 3. The target's default value
  // takes precedence over the means as soon as one input is missing.
  setNumber(polynomial.getModel().findActiveField(QRXString("x")), 1.0);
  setNumber(polynomial.getModel().findActiveField(QRXString("z")), nullptr);
  QRXRegScoringResult value(nullptr, nullptr, 0);
  ASSERT_EQ(0, polynomial.score(&value));
  std::string predicted(value.getResult(), value.getLength());
  QRXRegScoringResult valueReader(nullptr, &predicted[0], static_cast<uint32_t>(predicted.size()));
  double v = 0;
  ASSERT_EQ(0, valueReader.getPredVal(v)) << predicted;
  EXPECT_EQ(42.0, v) << "one input missing: the default value";
}
