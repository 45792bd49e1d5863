// The per-field accumulators of node condition texts: bounds,
// single values, excluded values, missing-value tests, value sets, and the
// quoting of names and values.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QRXArray.h"
#include "QRXNodeCondition.h"
#include "model_test_support.h"

using qrxgPMML::QRXGSimplePredicate;
using qrxgPMML::QRXGSimpleSetPredicate;

namespace {

// The operator codes, converted by number to QRXGSimplePredicate::OperatorValue. The order carries
// the meaning: an entry put in between would shift the codes after it, so that lessThan, now 2,
// would ask for another operator.
enum Op : uint32_t {
  equal,
  notEqual,
  lessThan,
  lessOrEqual,
  greaterThan,
  greaterOrEqual,
  isMissing,
  isNotMissing
};

// One test to add. The missing-value operators take a value too, and it must be a number, so the
// cases give them "0".
struct Check {
  Op op;
  const char* value;
};

// Feeds the tests in order to one accumulator and returns its text. Each test must be accepted
// here; refused ones are checked in a test of their own. The code goes back through rc for the
// caller to check.
std::string simpleText(const char* field, const std::vector<Check>& tests, short& rc) {
  QRXNodeCondSimplePredicate a{QRXString(field)};
  for (const Check& t : tests)
    EXPECT_EQ(a.addPredicate(QRXGSimplePredicate::OperatorValue(t.op), QRXString(t.value)), 0)
        << t.value;
  // Not the 0 that callers expect, so getCondition must write rc itself for their check to pass.
  rc = 1;
  return a.getCondition(rc).c_str();
}

QRXArray<QRXString> texts(const std::vector<const char*>& values) {
  // The size only sets room aside. Were the array filled with that many empty texts, a '' would
  // turn up in the value lists below.
  QRXArray<QRXString> out(QRXString(), static_cast<int32_t>(values.size()));
  for (const char* v : values) out.push_back(QRXString(v));
  return out;
}

struct SetTest {
  uint32_t op;  // 0 isIn, 1 isNotIn
  std::vector<const char*> values;
};

// The counterpart of simpleText for set tests. It checks rc itself, so callers compare the text
// only.
std::string setText(const char* field, const std::vector<SetTest>& tests) {
  QRXNodeCondSimpleSetPredicate a{QRXString(field)};
  for (const SetTest& t : tests) {
    // The array lives for one round of the loop and is gone when getCondition runs, so the
    // accumulator has to take over the values within addPredicate.
    const QRXArray<QRXString> values = texts(t.values);
    EXPECT_EQ(a.addPredicate(QRXGSimpleSetPredicate::BooleanOperatorValue(t.op), &values), 0);
  }
  short rc = 1;
  const std::string text = a.getCondition(rc).c_str();
  EXPECT_EQ(rc, 0);
  return text;
}

class NodeConditionTest : public ModelTest {};

TEST_F(NodeConditionTest, simpleTestsReduceToOneText) {
  // The tests of a case hold together, and the text is their reduced form. With the values 7, 3
  // and 7 the bounds give 1<f<10, both excluded values lie inside, and the repeated 7 counts once.
  // In these cases IS MISSING overrides bounds and single values, even bounds that contradict each
  // other, while IS NOT MISSING beside it gives FALSE. The number 3 and the category x cannot both
  // be the value, so they give FALSE.
  const struct {
    std::vector<Check> tests;
    const char* text;
  } cases[] = {
      {{}, "TRUE"},
      {{{lessThan, "5"}}, "\"f\"<5"},
      {{{greaterOrEqual, "5"}}, "\"f\">=5"},
      // The strict bound wins at an equal value, in either order.
      {{{lessThan, "5"}, {lessOrEqual, "5"}}, "\"f\"<5"},
      {{{lessOrEqual, "5"}, {lessThan, "5"}}, "\"f\"<5"},
      {{{greaterOrEqual, "5"}, {greaterThan, "5"}}, "\"f\">5"},
      // The tightest bound wins on each side.
      {{{lessOrEqual, "20"}, {lessOrEqual, "30"}, {lessThan, "25"}}, "\"f\"<=20"},
      {{{greaterThan, "1"}, {greaterOrEqual, "4"}, {greaterThan, "2"}}, "\"f\">=4"},
      {{{greaterThan, "10"}, {lessOrEqual, "20"}}, "10<\"f\"<=20"},
      {{{greaterOrEqual, "1.5"}, {lessThan, "2.25"}}, "1.5<=\"f\"<2.25"},
      {{{greaterOrEqual, "3"}, {lessOrEqual, "3"}}, "\"f\"=3"},
      {{{greaterThan, "3"}, {lessOrEqual, "3"}}, "FALSE"},
      {{{greaterOrEqual, "3"}, {lessThan, "3"}}, "FALSE"},
      {{{greaterOrEqual, "4"}, {lessOrEqual, "3"}}, "FALSE"},
      // Single values.
      {{{equal, "1"}, {equal, "2"}}, "FALSE"},
      {{{equal, "1"}, {equal, "1"}}, "\"f\"=1"},
      {{{equal, "4"}, {notEqual, "4"}}, "FALSE"},
      {{{equal, "9"}, {lessThan, "5"}}, "FALSE"},
      {{{equal, "5"}, {lessThan, "5"}}, "FALSE"},
      {{{equal, "5"}, {lessOrEqual, "5"}}, "\"f\"=5"},
      {{{equal, "2"}, {lessThan, "5"}, {notEqual, "3"}}, "\"f\"=2"},
      // Excluded values: one on a closed bound opens it, one outside the
      // interval disappears, those inside are listed in ascending order.
      {{{notEqual, "10"}, {lessOrEqual, "10"}}, "\"f\"<10"},
      {{{notEqual, "1"}, {greaterOrEqual, "1"}}, "\"f\">1"},
      {{{notEqual, "20"}, {lessOrEqual, "10"}}, "\"f\"<=10"},
      {{{notEqual, "7"}, {notEqual, "3"}, {notEqual, "7"}, {greaterThan, "1"}, {lessThan, "10"}},
       "1<\"f\"<10 AND \"f\"<>3 AND \"f\"<>7"},
      {{{notEqual, "3"}}, "\"f\"<>3"},
      {{{notEqual, "3"}, {greaterThan, "3"}, {lessOrEqual, "3"}}, "FALSE"},
      // Missing-value tests; the trailing blank is part of the text.
      {{{isMissing, "0"}}, "\"f\" IS MISSING "},
      {{{isMissing, "0"}, {greaterThan, "3"}, {lessOrEqual, "3"}}, "\"f\" IS MISSING "},
      {{{isMissing, "0"}, {greaterThan, "3"}}, "\"f\" IS MISSING "},
      {{{isMissing, "0"}, {isNotMissing, "0"}}, "FALSE"},
      {{{isNotMissing, "0"}}, "\"f\" IS NOT MISSING "},
      {{{greaterThan, "10"}, {isNotMissing, "0"}}, "\"f\">10 AND \"f\" IS NOT MISSING "},
      {{{equal, "5"}, {isNotMissing, "0"}}, "\"f\"=5 AND \"f\" IS NOT MISSING "},
      {{{equal, "5"}, {isMissing, "0"}}, "\"f\" IS MISSING "},
      // Numbers in the general form with 15 significant digits.
      {{{lessThan, "0.1"}}, "\"f\"<0.1"},
      {{{lessThan, "1e20"}}, "\"f\"<1e+20"},
      {{{greaterThan, "-2.5"}}, "\"f\">-2.5"},
      {{{lessThan, "0.123456789012345678"}}, "\"f\"<0.123456789012346"},
      // Categories compare as texts, written between apostrophes.
      {{{equal, "sunny"}}, "\"f\"='sunny'"},
      {{{notEqual, "rain"}, {notEqual, "overcast"}, {notEqual, "rain"}}, "\"f\"<>'overcast' AND \"f\"<>'rain'"},
      {{{equal, "sunny"}, {notEqual, "rain"}}, "\"f\"='sunny'"},
      {{{equal, "sunny"}, {notEqual, "sunny"}}, "FALSE"},
      {{{equal, "sunny"}, {equal, "rain"}}, "FALSE"},
      {{{equal, "sunny"}, {equal, "sunny"}}, "\"f\"='sunny'"},
      {{{equal, "3"}, {equal, "x"}}, "FALSE"},
      {{{greaterThan, "1"}, {notEqual, "x"}}, "\"f\">1 AND \"f\"<>'x'"},
      {{{equal, "x"}, {isMissing, "0"}}, "\"f\" IS MISSING "},
      {{{equal, "x"}, {isNotMissing, "0"}}, "\"f\"='x' AND \"f\" IS NOT MISSING "},
      {{{equal, "it's"}}, "\"f\"='it''s'"},
  };
  for (const auto& c : cases) {
    short rc = 1;
    const std::string text = simpleText("f", c.tests, rc);
    EXPECT_EQ(rc, 0);
    // The first case has no tests, so there is no first value to print.
    EXPECT_EQ(text, c.text) << "first test value " << (c.tests.empty() ? "-" : c.tests[0].value);
  }
}

TEST_F(NodeConditionTest, simpleTestThatIsNoNumberIsRefusedAndChangesNothing) {
  // One accumulator takes a good test and then refused ones; the text at the end must still be
  // that of the good one.
  QRXNodeCondSimplePredicate a{QRXString("f")};
  EXPECT_EQ(a.addPredicate(QRXGSimplePredicate::OperatorValue(lessThan), QRXString("5")), 0);
  // The C library's number parsing would read 5 from "5x" and accept "nan" and "inf", so a value
  // has to be checked as a whole and for being finite. A text such as "abc" can be a category for
  // equal and notEqual, but an ordering test needs a number.
  for (const char* bad : {"abc", "5x", "nan", "inf", "-infinity"})
    EXPECT_EQ(a.addPredicate(QRXGSimplePredicate::OperatorValue(greaterThan), QRXString(bad)), -2)
        << bad;
  // Also the missing-value tests need a number.
  EXPECT_EQ(a.addPredicate(QRXGSimplePredicate::OperatorValue(isMissing), QRXString("x")), -2);
  // 8 is the first code after isNotMissing, which is 7.
  EXPECT_EQ(a.addPredicate(QRXGSimplePredicate::OperatorValue(8), QRXString("1")), -2);
  short rc = 1;
  EXPECT_EQ(std::string(a.getCondition(rc).c_str()), "\"f\"<5");
  EXPECT_EQ(rc, 0);
}

TEST_F(NodeConditionTest, setTestsReduceToAllowedAndExcludedValues) {
  // The isIn lists are intersected and the isNotIn lists joined; both come out sorted and without
  // repeats. {a,b,c} and {d,c,b} leave b and c. Excluding b from {a,b} leaves a, and the exclusion
  // is still written. Nothing left to allow gives FALSE, and no test at all gives TRUE.
  const struct {
    std::vector<SetTest> tests;
    const char* text;
  } cases[] = {
      {{}, "TRUE"},
      {{{0, {"b", "a", "b"}}}, "\"f\" IS IN ('a','b')"},
      {{{0, {}}}, "FALSE"},
      {{{0, {"a", "b"}}, {0, {"c"}}}, "FALSE"},
      {{{0, {"a", "b", "c"}}, {0, {"d", "c", "b"}}}, "\"f\" IS IN ('b','c')"},
      {{{0, {"a", "b"}}, {1, {"b"}}}, "\"f\" IS IN ('a') AND \"f\" IS NOT IN ('b')"},
      {{{0, {"a"}}, {1, {"a"}}}, "FALSE"},
      {{{1, {"b", "a"}}, {1, {"a"}}}, "\"f\" IS NOT IN ('a','b')"},
  };
  for (const auto& c : cases) EXPECT_EQ(setText("f", c.tests), c.text);
}

TEST_F(NodeConditionTest, setTestWithoutValuesOrWithAnotherCodeIsRefused) {
  QRXNodeCondSimpleSetPredicate a{QRXString("f")};
  const QRXArray<QRXString> values = texts({"a"});
  // A null array is not the same as an empty one: null is refused, while an empty isIn list is
  // accepted and gives FALSE.
  EXPECT_EQ(a.addPredicate(QRXGSimpleSetPredicate::BooleanOperatorValue(0), nullptr), -2);
  EXPECT_EQ(a.addPredicate(QRXGSimpleSetPredicate::BooleanOperatorValue(2), &values), -2);
  short rc = 1;
  // TRUE is the text without any test, so the refused calls left nothing behind.
  EXPECT_EQ(std::string(a.getCondition(rc).c_str()), "TRUE");
  EXPECT_EQ(rc, 0);
}

// A quote inside a name or value is doubled, so that it cannot end the
// quoted form and turn the rest into a test of its own.
TEST_F(NodeConditionTest, quotesInsideNamesAndValuesAreDoubled) {
  short rc = 1;
  // The name holds two quotes and each becomes two. Without that the text would read "a"<0 OR
  // "b"<5, two tests joined by OR.
  EXPECT_EQ(simpleText("a\"<0 OR \"b", {{lessThan, "5"}}, rc), "\"a\"\"<0 OR \"\"b\"<5");
  // The apostrophe stays single in the name, which stands between double quotes, and is doubled in
  // the values, which stand between apostrophes. The values are sorted, so o'k comes first.
  EXPECT_EQ(setText("it's", {{0, {"x') OR ('1'='1", "o'k"}}}),
            "\"it's\" IS IN ('o''k','x'') OR (''1''=''1')");
}

TEST_F(NodeConditionTest, baseAnswersNameTypeAndAnEmptyText) {
  const QRXNodeCondSimplePredicate simple{QRXString("f")};
  const QRXNodeCondSimpleSetPredicate set{QRXString("g")};
  // The base is asked through references: its getCondition without arguments answers an empty
  // text, not the reduced text, which would be TRUE for an accumulator without tests.
  const QRXNodeCondition& s = simple;
  const QRXNodeCondition& t = set;
  EXPECT_EQ(s.getType(), QRXNodeCondition::simplePredicate);
  EXPECT_EQ(t.getType(), QRXNodeCondition::simpleSetPredicate);
  EXPECT_EQ(std::string(t.getName().c_str()), "g");
  EXPECT_TRUE(s.getCondition().empty());
  // A copy carries every test.
  QRXNodeCondSimplePredicate a{QRXString("f")};
  a.addPredicate(QRXGSimplePredicate::OperatorValue(lessOrEqual), QRXString("2"));
  // The copy must give the original's text although no test was added to it directly.
  QRXNodeCondSimplePredicate b(a);
  short rc = 1;
  EXPECT_EQ(std::string(b.getCondition(rc).c_str()), "\"f\"<=2");
}

}  // namespace
