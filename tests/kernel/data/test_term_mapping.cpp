// Value-mapping terms and normalisation terms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXDValueMapping.h"
#include "QRXNumericField.h"
#include "QRXTerm.h"
#include "test_term_support.h"

namespace {

// --- value-mapping terms ------------------------------------------------------------

class ValueMappingTermTest : public TermTest {
 protected:
  // Lets both arguments be missing, which set does by passing a null text; the missing-map cases
  // depend on it.
  ValueMappingTermTest()
      : colour("colour", 10, QRX_FT_CATEGORICAL), size("size", 10, QRX_FT_CATEGORICAL) {
    colour.allValuesAreValid(0);
    size.allValuesAreValid(0);
  }
  // (colour, size) -> price (numeric) and -> label (text).
  static QRXDValueMapping* mapping(const char* valueColumn) {
    // Holds three of the four combinations of its colours and sizes. The one left out, blue with
    // L, tests known values that do not occur together.
    auto source = table("prices",
                        {{"c", QRX_FT_CATEGORICAL},
                         {"s", QRX_FT_CATEGORICAL},
                         {"price", QRX_FT_NUMERIC},
                         {"label", QRX_FT_CATEGORICAL}},
                        {{"red", "S", "1.5", "small red"},
                         {"red", "L", "2.5", "large red"},
                         {"blue", "S", "3", "small blue"}});
    // Fixes the order of the arguments: terms must pass the colour field first and the size field
    // second.
    QRXArray<QRXString> arguments = namesOf({"c", "s"});
    short status = -1;
    // The mapping takes the bare cursor pointer. The column chosen decides which terms fit: price
    // suits a double term, label a text term.
    auto* m = new QRXDValueMapping(status, source.release(), &arguments, QRXString(valueColumn));
    EXPECT_EQ(0, status);
    return m;
  }
  void set(const char* c, const char* s) {
    colour.setValue(c);
    size.setValue(s);
  }
  QRXCategoricalField colour;
  QRXCategoricalField size;
};

TEST_F(ValueMappingTermTest, combinationsMapDefaultOrMissingMap) {
  const QRXArray<QRXField*> args = fieldsOf({&colour, &size});
  short status = -1;
  // The third and fourth arguments are the default and the missing-map text, read as numbers. Blue
  // with L is not in the table and gives -1; red with a null size gives -2, because a missing
  // argument is settled before any lookup.
  QRXValueMappingTerm<double> term(status, mapping("price"), "-1", "-2", &args, nullptr);
  ASSERT_EQ(0, status);

  const struct {
    const char* c;
    const char* s;
    int valid;
    double value;
  } cases[] = {
      {"red", "L", 1, 2.5},    {"blue", "S", 1, 3.0},     {"blue", "L", 1, -1.0},
      {"green", "S", 1, -1.0}, {"red", nullptr, 1, -2.0},
  };
  for (const auto& c : cases) {
    set(c.c, c.s);
    // No case expects 99, so a value left unwritten would be noticed.
    double value = 99.0;
    EXPECT_EQ(c.valid, term.eval(value, QRX_CS_RECORD_READ)) << c.c << "," << c.s;
    EXPECT_EQ(c.value, value) << c.c << "," << c.s;
  }
}

TEST_F(ValueMappingTermTest, withoutDefaultAnUnknownCombinationIsMissingAndUntouched) {
  const QRXArray<QRXField*> args = fieldsOf({&colour, &size});
  short status = -1;
  QRXValueMappingTerm<char*> term(status, mapping("label"), nullptr, "   ", &args, nullptr);
  ASSERT_EQ(0, status);
  char untouched[] = "before";
  char* value = untouched;
  set("blue", "L");
  EXPECT_EQ(0, term.eval(value, QRX_CS_RECORD_READ));
  // Compares addresses, not texts: an unknown combination without default leaves the caller's
  // pointer as it was. A missing argument, tested below, sets it to an empty text instead, though
  // both return 0.
  EXPECT_EQ(untouched, value);
  set("blue", "S");
  EXPECT_EQ(1, term.eval(value, QRX_CS_RECORD_READ));
  EXPECT_STREQ("small blue", value);
  // A blank missing-map text is no missing-map value.
  set(nullptr, "S");
  EXPECT_EQ(0, term.eval(value, QRX_CS_RECORD_READ));
  EXPECT_STREQ("", value);
}

TEST_F(ValueMappingTermTest, argumentsThatDoNotFitTheMappingAreRefused) {
  QRXNumericField number("n", 8, QRX_FT_NUMERIC);
  const QRXArray<QRXField*> one = fieldsOf({&colour});
  const QRXArray<QRXField*> none = fieldsOf({});
  const QRXArray<QRXField*> three = fieldsOf({&colour, &size, &number});
  const QRXArray<QRXField*> typed = fieldsOf({&colour, &number});
  const QRXArray<QRXField*> two = fieldsOf({&colour, &size});
  const struct {
    const QRXArray<QRXField*>* args;
    const char* valueColumn;
    bool real;
    // The three message arguments: field, table and column. A surplus field is named without a
    // column, a field of the wrong type is named with the column it should match, and a value
    // column of the wrong type is named alone.
    std::vector<std::string> report;
  } cases[] = {
      {&one, "price", true, {"", "prices", "c"}},
      {&none, "price", true, {"", "prices", ""}},
      {&three, "price", true, {"n", "prices", ""}},
      {&typed, "price", true, {"n", "prices", "s"}},
      {&two, "label", true, {"", "prices", "label"}},
      {&two, "price", false, {"", "prices", "price"}},
  };
  for (const auto& c : cases) {
    // Set anew for every case, so that the -2 comes from this constructor and not from the case
    // before.
    short status = 0;
    // The result type is a template parameter, so the two kinds of term need a branch each. Label
    // into a double and price into a text are the two mismatches of the value column.
    if (c.real) {
      QRXValueMappingTerm<double> term(status, mapping(c.valueColumn), nullptr, nullptr, c.args,
                                       nullptr);
    } else {
      QRXValueMappingTerm<char*> term(status, mapping(c.valueColumn), nullptr, nullptr, c.args,
                                      nullptr);
    }
    EXPECT_EQ(-2, status) << c.valueColumn << " " << c.args->size();
    EXPECT_EQ(2022, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(c.report, lastArgs()) << c.valueColumn << " " << c.args->size();
  }  // each term deletes its mapping, also after a failure
}

// --- normalisation terms -------------------------------------------------------------

typedef QRXNormTerm<double> Norm;

class NormTermTest : public TermTest {
 protected:
  // Lets both fields carry missing values, so that validity 0 is not ignored.
  NormTermTest() : x("x", 8, QRX_FT_CONTINUOUS), c("c", 8, QRX_FT_CATEGORICAL) {
    x.allValuesAreValid(0);
    c.allValuesAreValid(0);
  }
  static QRXArray<double> reals(std::initializer_list<double> values) {
    QRXArray<double> a(0.0, 2);
    for (double v : values) a.addAsLast(v);
    return a;
  }
  // Evaluates the term for one present value and checks the return code on the way, so that
  // callers compare just the number.
  double at(Norm& term, double v, int expectedValidity = 1) {
    x.setValue(v);
    double value = 0.0;
    EXPECT_EQ(expectedValidity, term.eval(value, QRX_CS_RECORD_READ)) << v;
    return value;
  }
  QRXNumericField x;
  QRXCategoricalField c;
};

TEST_F(NormTermTest, piecewiseLinearInterpolatesAndExtrapolates) {
  // The points are given in descending order, so the term has to sort inputs and outputs as pairs.
  // The line through (0, 0) and (10, 1) gives 0.5 at 5, and its slope of 0.1 carries on to 1.5 at
  // 15 and -0.5 at -5.
  const QRXArray<double> in = reals({10, 0});
  const QRXArray<double> out = reals({1, 0});
  short status = -1;
  Norm term(status, Norm::QRX_NORM_PIECEWISE_LINEAR, &x, &in, &out, 0.0);
  ASSERT_EQ(0, status);
  EXPECT_DOUBLE_EQ(0.5, at(term, 5));
  EXPECT_DOUBLE_EQ(1.5, at(term, 15));
  EXPECT_DOUBLE_EQ(-0.5, at(term, -5));
}

TEST_F(NormTermTest, aSegmentOfEqualInputsGivesItsNearEndInsteadOfDividingByZero) {
  // Two points share the input 0. Below them the line of the first segment would have no slope, so
  // -5 gives the first output, 0. At 5 the second segment applies: 1 + 5/10 * (2 - 1) = 1.5.
  const QRXArray<double> below = reals({0, 0, 10});
  const QRXArray<double> belowOut = reals({0, 1, 2});
  // The same at the upper end: 15 lies above the two points at 10 and gives the last output, 2,
  // while 5 lies on the sound first segment and gives 0.5.
  const QRXArray<double> above = reals({0, 10, 10});
  const QRXArray<double> aboveOut = reals({0, 1, 2});
  short status = -1;
  Norm first(status, Norm::QRX_NORM_PIECEWISE_LINEAR, &x, &below, &belowOut, 0.0);
  ASSERT_EQ(0, status);
  Norm last(status, Norm::QRX_NORM_PIECEWISE_LINEAR, &x, &above, &aboveOut, 0.0);
  ASSERT_EQ(0, status);
  EXPECT_EQ(0.0, at(first, -5));
  EXPECT_DOUBLE_EQ(1.5, at(first, 5));
  EXPECT_EQ(2.0, at(last, 15));
  EXPECT_DOUBLE_EQ(0.5, at(last, 5));
}

TEST_F(NormTermTest, thermometerTakesTheGreatestInputNotAboveTheValue) {
  // Unsorted again, with the pairs 0 to 0.1, 10 to 0.5 and 20 to 0.9. An input equal to the value
  // counts, so 10 gives 0.5; -1 lies below them all and gives the default, -1.0.
  const QRXArray<double> in = reals({20, 0, 10});
  const QRXArray<double> out = reals({0.9, 0.1, 0.5});
  short status = -1;
  Norm term(status, Norm::QRX_NORM_THERMOMETER, &x, &in, &out, -1.0);
  ASSERT_EQ(0, status);
  const struct {
    double x;
    double value;
  } cases[] = {{-1, -1.0}, {0, 0.1}, {5, 0.1}, {10, 0.5}, {15, 0.5}, {25, 0.9}};
  for (const auto& k : cases) EXPECT_EQ(k.value, at(term, k.x)) << k.x;
}

TEST_F(NormTermTest, indicatorMatchesOrKeepsTheDefaultAndAMissingValueIsMissing) {
  const QRXArray<double> in = reals({1, 2});
  // One output for two inputs. The value 2 matches an input without an output and gets 0.0, the
  // default that reals gives its arrays, not the term's 7.0.
  const QRXArray<double> out = reals({10});
  short status = -1;
  Norm term(status, Norm::QRX_NORM_INDICATOR, &x, &in, &out, 7.0);
  ASSERT_EQ(0, status);
  EXPECT_EQ(10.0, at(term, 1));
  EXPECT_EQ(0.0, at(term, 2)) << "the normalised array's default beyond its end";
  EXPECT_EQ(7.0, at(term, 3));
  // The number 1 would match an input, but validity 0 comes first: the result is the default 7.0
  // with return code 0.
  x.setRealValue(1.0, 0);
  double value = 0.0;
  EXPECT_EQ(0, term.eval(value, QRX_CS_RECORD_READ));
  EXPECT_EQ(7.0, value);
  value = 42.0;
  EXPECT_EQ(1, term.eval(value, QRX_CS_REWIND));
  EXPECT_EQ(42.0, value) << "other events leave the value alone";
}

TEST_F(NormTermTest, categoricalIndicatorAndThermometer) {
  QRXArray<char*> known(nullptr, 2);
  for (const char* t : {"low", "mid", "high"}) known.addAsLast(const_cast<char*>(t));
  // The value range gives the texts an order, low before mid before high, which the thermometer
  // needs in order to compare them.
  c.setValueRange(&known, nullptr, nullptr);
  QRXArray<char*> in(nullptr, 2);
  // The last text is not in the value range, and its output 9 turns up in no result.
  for (const char* t : {"high", "low", "unknown"}) in.addAsLast(const_cast<char*>(t));
  const QRXArray<double> out = reals({3, 1, 9});
  short status = -1;
  Norm indicator(status, Norm::QRX_NORM_INDICATOR, &c, &in, &out, 0.0);
  ASSERT_EQ(0, status);
  Norm thermometer(status, Norm::QRX_NORM_THERMOMETER, &c, &in, &out, 0.0);
  ASSERT_EQ(0, status);

  const struct {
    const char* value;
    double indicator;
    // "mid" is no input: the indicator falls back to its default 0, while the thermometer takes
    // the output of "low", the greatest input not above it.
    double thermometer;
  } cases[] = {{"low", 1, 1}, {"mid", 0, 1}, {"high", 3, 3}};
  for (const auto& k : cases) {
    c.setValue(k.value);
    double value = -1.0;
    EXPECT_EQ(1, indicator.eval(value, QRX_CS_RECORD_READ));
    EXPECT_EQ(k.indicator, value) << k.value;
    EXPECT_EQ(1, thermometer.eval(value, QRX_CS_RECORD_READ));
    EXPECT_EQ(k.thermometer, value) << k.value;
  }
}

TEST_F(NormTermTest, methodsThatDoNotFitTheFieldAreRefusedWithoutAMessage) {
  const QRXArray<double> one = reals({1});
  QRXArray<char*> texts(nullptr, 2);
  texts.addAsLast(const_cast<char*>("a"));
  short status = 0;
  // One point does not determine a line, so at least two are needed.
  Norm shortLine(status, Norm::QRX_NORM_PIECEWISE_LINEAR, &x, &one, &one, 0.0);
  EXPECT_EQ(-2, status);
  // There is no distance between texts to interpolate over, so this method is refused for a
  // categorical field.
  Norm categoricalLine(status, Norm::QRX_NORM_PIECEWISE_LINEAR, &c, &texts, &one, 0.0);
  EXPECT_EQ(-2, status);
  Norm noValues(status, Norm::QRX_NORM_INDICATOR, &x, &one, nullptr, 0.0);
  EXPECT_EQ(-2, status);
  QRXNumericField* noField = nullptr;
  Norm withoutField(status, Norm::QRX_NORM_INDICATOR, noField, &one, &one, 0.0);
  EXPECT_EQ(-2, status);
  // The status is the sole sign of these failures, so whoever builds a normalisation term has to
  // check it.
  EXPECT_TRUE(raised().empty());
  double value = 5.0;
  // A term that failed without a field can still be evaluated: it returns 0 and does not reach
  // through the null field.
  EXPECT_EQ(0, withoutField.eval(value, QRX_CS_RECORD_READ));
}

}  // namespace
