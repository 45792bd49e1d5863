// The stepwise regression engine: column checks of prepare, sweeping, the
// analysis of variance against fits by the normal equations
// (stepwise_reference.py), the selection methods, and the training result
// it is stored into.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXLinearRegressionResult.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXRegressionModel.h"
#include "QRXRegressionTraining.h"
#include "QRXRegressionV6.h"
#include "QRXStepwiseRegression.h"
#include "QRXTrace.h"
#include "message_instance_test.h"
#include "test_trace_env.h"

namespace {

// The generator of stepwise_reference.py.
class StepwiseLcg {
 public:
  explicit StepwiseLcg(uint64_t seed) : mvState(seed) {}
  // The state advances modulo 2^64 by unsigned wrap-around. The shift keeps the top 53 bits, which
  // a double holds exactly, and the division by 2^53 puts the result in [0, 1), with 1 excluded.
  double uniform() {
    mvState = mvState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(mvState >> 11) / 9007199254740992.0;
  }

 private:
  // The whole sequence follows from this value, so one seed gives the same data on each run.
  uint64_t mvState;
};

// One observation: the target y, the numeric predictor x, and g, the index 0 to 2 of the member A,
// B or C.
struct StepwiseRecord {
  double y;
  double x;
  int g;
};

// The records of stepwise_reference.py.
std::vector<StepwiseRecord> stepwiseRecords() {
  StepwiseLcg rng(20261217);
  std::vector<StepwiseRecord> out;
  const double member[] = {0.0, 1.5, -1.0};
  for (int i = 0; i < 60; ++i) {
    // The draws must stay in the order x, g, noise: the expected fits belong to this exact
    // sequence, and one extra or swapped call changes all records after it. x lies in [-2, 2).
    const double x = 4.0 * rng.uniform() - 2.0;
    // uniform stays below 1, so the cast gives 0, 1 or 2 and never indexes past member.
    const int g = static_cast<int>(3.0 * rng.uniform());
    const double noise = (rng.uniform() - 0.5) / 5.0;
    // With x = 1, g = 1 and no noise, y is 1 + 2 - 0.5 + 0.25 + 1.5 = 4.25. The noise stays within
    // 0.1 either way, hence an R squared close to 1.
    const double y = 1.0 + 2.0 * x - x * x / 2.0 + x * x * x / 4.0 + member[g] + noise;
    out.push_back({y, x, g});
  }
  return out;
}

// Columns: y, x, x^2, x^3, then the members A, B, C as one group.
void stepwiseFeed(QRXStepwiseRegression& engine) {
  // A failing ASSERT returns from this helper alone, which has to be void for it, and the calling
  // test carries on.
  ASSERT_EQ(0, engine.allocate(7));
  // The end is exclusive: the group is columns 4, 5 and 6.
  engine.defineGroup(4, 7);
  for (const StepwiseRecord& r : stepwiseRecords()) {
    // Exactly one member column is 1 in each row, so the three add up to the constant. They cannot
    // all be in a model with a constant, which is why a fit leaves one out.
    const double row[] = {r.y, r.x, r.x * r.x, r.x * r.x * r.x, r.g == 0 ? 1.0 : 0.0,
                          r.g == 1 ? 1.0 : 0.0, r.g == 2 ? 1.0 : 0.0};
    engine.addObservation(row);
  }
  // Called once all rows are in, since its column checks judge the complete data.
  ASSERT_EQ(0, engine.prepare(1, 1));
}

void stepwiseExpectRelative(double expected, double actual, const char* what) {
  // The tolerance scales with the expected value, about 3e-5 for the F value of 31394.6. An
  // expected 0 would leave no tolerance at all.
  EXPECT_NEAR(expected, actual, 1e-9 * std::fabs(expected)) << what;
}

class StepwiseTest : public MessageInstanceTest {
 protected:
  // The statistics trace at level ALL into a file of the test.
  void traceAll() {
    // The variables are set before the trace is shut down and fetched again, so that the new
    // instance finds them.
    te.env.set("QRX_TRACEFILE", te.file("trace.log"));
    te.env.set("QRX_TRACELEVEL", "ALL");
    QRXTrace::exit();
    // tracedColumns reads the file while the trace is still open, so lines must not wait in a
    // buffer.
    QRXTrace::getInstance().setFlush(1);
  }
  // The columns named after marker in the trace, in order.
  std::vector<int32_t> tracedColumns(const std::string& marker) {
    std::vector<int32_t> columns;
    for (const std::string& line : readLines(te.file("trace.log"))) {
      const size_t at = line.find(marker);
      // atoi stops at the first character that is no digit, so the number right after the marker
      // is taken and the rest of the line ignored.
      if (at != std::string::npos) columns.push_back(std::atoi(line.c_str() + at + marker.size()));
    }
    return columns;
  }
};

}  // namespace

TEST_F(StepwiseTest, allColumnsGiveTheNormalEquationsFit) {
  QRXStepwiseRegression engine;
  stepwiseFeed(engine);
  ASSERT_EQ(0, engine.run(QRXStepwiseRegression::allColumns, 0.05, 0.1));
  // One member of the group is its reference and stays out.
  int32_t reference = -1;
  for (int32_t c = 4; c < 7; ++c) {
    if (!engine.isInGroup(c)) {
      // Fails when a second member is left out, since reference would already be set.
      EXPECT_EQ(-1, reference);
      reference = c;
      EXPECT_FALSE(engine.isActiveColumn(c));
    }
  }
  ASSERT_NE(-1, reference);
  // From stepwise_reference.py, one fit per member left out.
  const double fits[3][6] = {
      {1.0096439700162783, 1.9701561004373496, -0.49878066852967623, 0.26390490124507532,
       1.4878800477914005, -1.0403100502034714},
      {2.4975240178076787, 1.9701561004373496, -0.49878066852967623, 0.26390490124507532,
       -1.4878800477914005, -2.5281900979948717},
      {-0.030666080187193308, 1.9701561004373496, -0.49878066852967623, 0.26390490124507532,
       1.0403100502034714, 2.5281900979948717}};
  // The row is chosen by the member left out, 4 to 6. It holds the constant, the three powers,
  // then the two remaining members in column order.
  const double* fit = fits[reference - 4];
  const QRXRegressionCoefficients& co = engine.coefficients();
  stepwiseExpectRelative(fit[0], co.coefficient[0], "constant");
  for (int32_t c = 1; c <= 3; ++c) stepwiseExpectRelative(fit[c], co.coefficient[c], "power");
  // k moves on only for members in the model: with reference 5, fit[4] belongs to column 4 and
  // fit[5] to column 6.
  int32_t k = 4;
  for (int32_t c = 4; c < 7; ++c)
    if (c != reference) stepwiseExpectRelative(fit[k++], co.coefficient[c], "member");
  const QRXStepwiseAnova& a = engine.analysisOfVariance();
  // Leaving out another member shifts the constant and the member coefficients but not the
  // predictions, so one set of figures serves all three references.
  stepwiseExpectRelative(0.99965611017395595, a.rSquared, "R squared");
  stepwiseExpectRelative(0.99962426852339625, a.adjustedRSquared, "adjusted R squared");
  stepwiseExpectRelative(31394.607145179092, a.regression.fValue, "F");
  // Three powers and two members make 5; 60 records give 59 in total, which leaves 54 for the
  // residual.
  EXPECT_EQ(5, a.regression.degreesOfFreedom);
  EXPECT_EQ(54, a.residual.degreesOfFreedom);
  EXPECT_EQ(59, a.total.degreesOfFreedom);
}

TEST_F(StepwiseTest, prepareInvalidatesColumnsThatCannotBeUsed) {
  // Column 1 is set in one observation only, columns 2 and 3 are
  // correlated beyond 0.998 (3 follows the target more closely), column 4
  // is constant.
  QRXStepwiseRegression engine;
  ASSERT_EQ(0, engine.allocate(5));
  StepwiseLcg rng(7);
  for (int i = 0; i < 30; ++i) {
    const double u = rng.uniform();
    const double wobble = (rng.uniform() - 0.5) * 1e-3;
    // The target is exactly 10 times column 3, while column 2 carries an extra wobble of up to
    // 0.0005, so of the correlated pair column 2 is the one to drop.
    const double row[] = {10.0 * u, i == 3 ? 1.0 : 0.0, u + wobble, u, 2.0};
    engine.addObservation(row);
  }
  ASSERT_EQ(0, engine.prepare(1, 1));
  EXPECT_TRUE(engine.isValid(0));
  EXPECT_FALSE(engine.isValid(1));
  EXPECT_FALSE(engine.isValid(2));
  EXPECT_TRUE(engine.isValid(3));
  EXPECT_FALSE(engine.isValid(4));
  // No active column: no analysis of variance.
  EXPECT_EQ(-2, engine.anova());
  EXPECT_EQ(7220, QRXMsg::getLastMessageNumber());
  // Too few observations for the design.
  QRXStepwiseRegression few;
  ASSERT_EQ(0, few.allocate(5));
  const double row[] = {1, 2, 3, 4, 5};
  // A single observation for five columns.
  few.addObservation(row);
  EXPECT_EQ(-2, few.prepare(1, 1));
  EXPECT_EQ(7213, QRXMsg::getLastMessageNumber());
}

TEST_F(StepwiseTest, sweepingTwiceRestoresTheCorrelations) {
  QRXStepwiseRegression engine;
  stepwiseFeed(engine);
  std::vector<double> before;
  for (int32_t i = 0; i < 7; ++i)
    for (int32_t j = 0; j < 7; ++j) before.push_back(engine.correlation(i, j));
  // Activating sweeps the matrix that correlation() reads, in place. Deactivating must bring back
  // all 49 entries, not just those of column 2, up to rounding.
  EXPECT_EQ(1, engine.activate(2));
  EXPECT_TRUE(engine.isActiveColumn(2));
  engine.deactivate(2);
  EXPECT_FALSE(engine.isActiveColumn(2));
  for (int32_t i = 0; i < 7; ++i)
    for (int32_t j = 0; j < 7; ++j)
      EXPECT_NEAR(before[static_cast<size_t>(i * 7 + j)], engine.correlation(i, j), 1e-12);
}

TEST_F(StepwiseTest, everyMethodEntersTheStrongPredictors) {
  // The additions, in the order traced: "Adding(" by the forward methods,
  // "ADD -> " by stepwise selection; enterAll takes every column at once.
  const char* const markers[] = {"", "Adding(", "Adding(", "ADD -> ", nullptr};
  for (int32_t method = 1; method <= 4; ++method) {
    traceAll();
    QRXStepwiseRegression engine;
    ASSERT_EQ(0, engine.allocate(6));
    // Seeded anew for each method, so all four work on the same 80 rows.
    StepwiseLcg rng(99);
    for (int i = 0; i < 80; ++i) {
      double row[6];
      for (int c = 1; c < 6; ++c) row[c] = rng.uniform();
      // Columns 3 to 5 have no part in the target. Columns 1 and 2 have the same spread, so the
      // factor 3 makes column 1 the stronger one and the first to enter.
      row[0] = 3.0 * row[1] - 2.0 * row[2] + (rng.uniform() - 0.5) * 0.05;
      engine.addObservation(row);
    }
    ASSERT_EQ(0, engine.prepare(1, 1));
    ASSERT_EQ(0, engine.run(method, 0.05, 0.1)) << method;
    EXPECT_TRUE(engine.isActiveColumn(1)) << method;
    EXPECT_TRUE(engine.isActiveColumn(2)) << method;
    EXPECT_NEAR(3.0, engine.coefficient(1), 0.05) << method;
    EXPECT_NEAR(-2.0, engine.coefficient(2), 0.05) << method;
    if (markers[method] != nullptr) {
      const std::vector<int32_t> added = tracedColumns(markers[method]);
      // ASSERT because added[0] and added[1] are read next. More entries are allowed, as an
      // unrelated column may qualify by chance.
      ASSERT_LE(2u, added.size()) << method;
      EXPECT_EQ(1, added[0]) << method;
      EXPECT_EQ(2, added[1]) << method;
    }
  }
  QRXStepwiseRegression engine;
  ASSERT_EQ(0, engine.allocate(2));
  EXPECT_EQ(-2, engine.run(5, 0.05, 0.1));
}

// An entry level no candidate reaches: one step, nothing active, and the
// final model has no analysis of variance.
TEST_F(StepwiseTest, stepwiseWithoutQualifyingCandidatesEndsAtOnce) {
  QRXStepwiseRegression engine;
  stepwiseFeed(engine);
  // run still returns 0 here although nothing was entered; the missing analysis of variance shows
  // in the message number, the same 7220 that anova() sets without active columns.
  ASSERT_EQ(0, engine.run(QRXStepwiseRegression::stepwiseSelection, 1e-300, 0.1));
  for (int32_t c = 1; c < 7; ++c) EXPECT_FALSE(engine.isActiveColumn(c)) << c;
  EXPECT_EQ(7220, QRXMsg::getLastMessageNumber());
}

TEST_F(StepwiseTest, fittingTableSamplesAboutOneHundredFiftyRecords) {
  std::vector<QRXString> names;
  for (int i = 0; i < 60; ++i) names.push_back(QRXString(("f" + std::to_string(i)).c_str()));
  QRXFittingTable wide;
  wide.setUp(IString("y"), IString("predicted"), names, 0, 10, 300);
  int32_t rows = 0, columns = 0;
  wide.getDimensions(rows, columns);
  // Three leading columns plus 50 of the 60 fields. The 10 numeric fields take columns 3 to 12, so
  // the text columns start at 13.
  EXPECT_EQ(53, columns);
  EXPECT_TRUE(wide.isNumberColumn(12));
  EXPECT_TRUE(wide.isTextColumn(13));

  QRXFittingTable table;
  table.setUp(IString("y"), IString("predicted"), {QRXString("x")}, 0, 1, 300);
  QRXNumericField x("x", 0, QRX_FT_NUMERIC);
  x.setValue(5.0);
  x.setValidity(1);
  QRXArray<QRXField*> fields(nullptr, 1);
  // The array holds a pointer to the local x, which therefore has to outlive the addRecord calls.
  fields.addAsLast(&x);
  for (int i = 1; i <= 300; ++i) table.addRecord(i, 2.0 * i, fields);
  table.getDimensions(rows, columns);
  EXPECT_EQ(150, rows);
  EXPECT_EQ(1.0, table.getNumber(0, 0));
  // The second row is record 4, not 2 or 3. Going on by twos to 300 gives 149 rows after the
  // first, 150 in all.
  EXPECT_EQ(4.0, table.getNumber(1, 0));
  EXPECT_EQ(6.0, table.getNumber(2, 0));
  EXPECT_EQ(300.0, table.getNumber(149, 0));
  EXPECT_EQ(600.0, table.getNumber(149, 2));
  EXPECT_EQ(5.0, table.getNumber(149, 3));

  // With 100 records expected, none is left out.
  QRXFittingTable all;
  all.setUp(IString("y"), IString("p"), {QRXString("x")}, 0, 1, 100);
  for (int i = 1; i <= 100; ++i) all.addRecord(i, i, fields);
  all.getDimensions(rows, columns);
  EXPECT_EQ(100, rows);
}

// Both forms of the predictor table, for a model with x, x^3 and the
// second member of g only, without a constant.
TEST_F(StepwiseTest, predictorTablesNameTheirRows) {
  QRXStepwiseRegression engine;
  stepwiseFeed(engine);
  engine.activate(1);
  engine.activate(3);
  int32_t next = 0;
  // The member B alone (the group's other members leave it).
  engine.defineGroup(5, 6);
  engine.activateNext(5, next);
  // The columns were activated by hand and not through run, so the analysis has to be called
  // before the model is stored.
  ASSERT_EQ(0, engine.anova());
  QRXStatVariableList variables;
  for (const char* m : {"A", "B", "C"}) variables.addMember(IString("g"), IString(m));
  variables.computeOffsets();
  // The layout must describe the columns as stepwiseFeed built them: the members start at 4 and
  // there are 7 columns with the target.
  QRXDesignLayout layout;
  layout.numericFields = 1;
  layout.firstMemberColumn = 4;
  layout.members = 3;
  layout.columns = 7;
  short status = 0;
  QRXLinearRegressionResult typed(status, te.file("t.res").c_str());
  qrxStorePredictors(typed, {QRXString("x")}, 0, engine, variables, layout);
  QRXLinearRegressionResult named(status, te.file("n.res").c_str());
  qrxStorePredictorNames(named, {QRXString("x")}, 0, engine, variables, layout);
  for (const QRXLinearRegressionResult* r : {&typed, &named}) {
    const QRXRegressionMatrix* rows = r->getRegressionMatrix();
    ASSERT_EQ(3, rows->getNumberOfVariables());
    const QRXStringList& names = *rows->getVariableNames();
    EXPECT_EQ("x", std::string(names[0].asQRXString().c_str()));
    EXPECT_EQ("x **3", std::string(names[1].asQRXString().c_str()));
    EXPECT_EQ("g(B)", std::string(names[2].asQRXString().c_str()));
    // The rows are packed: column 5 of the engine is row 2, since inactive columns get no row.
    EXPECT_EQ(engine.coefficient(5), rows->getCoefficient(2));
    EXPECT_EQ(0.0, rows->getConstant());
    EXPECT_EQ(0.0, rows->getConstantStandardError());
  }
  const QRXRegressionMatrix* t = typed.getRegressionMatrix();
  EXPECT_TRUE(t->isCategorical(2));
  EXPECT_EQ("B", std::string(t->getMemberName(2).asQRXString().c_str()));
  EXPECT_EQ(3, t->getExponent(1));
  // The two forms differ here: the typed table gives a member the mean 0, the names-only table
  // keeps the mean of its column.
  EXPECT_EQ(0.0, t->getMean(2));
  const QRXRegressionMatrix* n = named.getRegressionMatrix();
  EXPECT_EQ(engine.means()[5], n->getMean(2));
  // Saved, the names-only table has no field entries and reads back as
  // numeric variables under their names.
  ASSERT_EQ(0, named.save());
  EXPECT_EQ(std::string::npos, readFile(te.file("n.res")).find("LINR field name of variable"));
}

// The engine's model stored as a training result converts into a model
// that predicts the fitted equation.
TEST_F(StepwiseTest, storedResultConvertsIntoTheFittedModel) {
  QRXStepwiseRegression engine;
  stepwiseFeed(engine);
  ASSERT_EQ(0, engine.run(QRXStepwiseRegression::allColumns, 0.05, 0.1));
  QRXStatVariableList variables;
  for (const char* m : {"A", "B", "C"}) variables.addMember(IString("g"), IString(m));
  variables.computeOffsets();
  QRXDesignLayout layout;
  layout.numericFields = 1;
  layout.categoricalFields = 1;
  layout.inputFields = 2;
  layout.firstMemberColumn = 4;
  layout.members = 3;
  layout.columns = 7;
  const std::string path = te.file("trained.res");
  short status = 0;
  {
    QRXLinearRegressionResult result(status, path.c_str());
    qrxStoreModelFacts(result, IString("y"), 0.95, 1, 0.5, 0);
    qrxStoreAnova(result, engine.analysisOfVariance());
    qrxStorePredictors(result, {QRXString("x")}, 1, engine, variables, layout);
    ASSERT_EQ(0, result.save());
    const QRXRegressionMatrix* rows = result.getRegressionMatrix();
    // Three powers and the two members in the model; the reference member gets no row.
    ASSERT_EQ(5, rows->getNumberOfVariables());
    EXPECT_EQ("x", std::string(rows->getVariableName(0).asQRXString().c_str()));
    EXPECT_EQ("x **3", std::string((*rows->getVariableNames())[2].asQRXString().c_str()));
  }
  const std::string pmml = te.file("trained.pmml");
  ASSERT_EQ(0, qrxRegConvertV6(path.c_str(), pmml.c_str())) << QRXMsg::getLastMessage().c_str();
  QRXRegressionModel model;
  // Loads the saved result itself, not the PMML file. Of the conversion above, the return status
  // is what gets checked.
  ASSERT_EQ(0, model.loadV6Result(path.c_str()));
  const QRXRegressionCoefficients& co = engine.coefficients();
  const double x = 1.5;
  QRXField* fx = model.findActiveField(QRXString("x"));
  QRXField* fg = model.findActiveField(QRXString("g"));
  ASSERT_NE(nullptr, fx);
  ASSERT_NE(nullptr, fg);
  static_cast<QRXNumericField*>(fx)->setValue(x);
  fx->setValidity(1);
  for (int32_t member = 0; member < 3; ++member) {
    static_cast<QRXCategoricalField*>(fg)->setValue(member == 0 ? "A" : member == 1 ? "B" : "C");
    fg->setValidity(1);
    const double expected = co.coefficient[0] + co.coefficient[1] * x +
                            co.coefficient[2] * x * x + co.coefficient[3] * x * x * x +
                            (engine.isActiveColumn(4 + member) ? co.coefficient[4 + member] : 0.0);
    // Comes after the field values are set and before predict, anew for each member.
    model.prepareForScoring();
    // The coefficients have passed through the file; 1e-9 is far tighter than six written digits
    // would allow.
    EXPECT_NEAR(expected, model.getTables()[0].predict(1), 1e-9) << member;
  }
}
