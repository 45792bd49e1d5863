// Terms read from parameter text and built in memory: function terms,
// ownership of their fields, nesting, rules and discretisation terms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXDRange.h"
#include "QRXNumericField.h"
#include "QRXTerm.h"
#include "test_term_support.h"

namespace {

// Checks terms, which compute a value from fields and tell by their return code whether it is
// valid. Terms come either from parameter text, resolved against the fields of a data cursor, or
// from constructors given field arrays. Evaluation is driven by events: a function term gets
// QRX_CS_OPEN, then QRX_CS_RECORD_READ for a record, then QRX_CS_CLOSE, and the result comes back
// through the reference argument. Much of the rest concerns ownership: which argument fields a
// term deletes, and which it reports as referenced because they belong to someone else.
class TermReadTest : public TermTest {
 protected:
  void SetUp() override {
    TermTest::SetUp();
    // One record is enough: its age of 20 is the data part of the sum computed from text further
    // down.
    source =
        table("people", {{"age", QRX_FT_NUMERIC}, {"name", QRX_FT_CATEGORICAL}}, {{"20", "ann"}});
  }
  template <class T>
  short read(const std::string& text, std::unique_ptr<QRXTerm<T>>& term) {
    std::istringstream in(text);
    // A non-null start value that is no real object. A failing readTerm has to set the pointer to
    // null itself, or the null check on term would fail.
    QRXTerm<T>* made = reinterpret_cast<QRXTerm<T>*>(1);
    // The field type passed is numeric for text terms too; the result type comes from T.
    const short status =
        QRXTerm<T>::readTerm(in, "out", QRX_FT_NUMERIC, QRX_CARD_SINGLE, source.get(), made);
    term.reset(made);
    return status;
  }
  // Terms refer to the fields of this cursor by address, so it has to outlive them. As a fixture
  // member it does, since the terms are locals of the tests.
  std::unique_ptr<QRXMatrixDataCursor> source;
};

TEST_F(TermReadTest, readTermReportsEachKindOfFailure) {
  const struct {
    const char* text;
    const char* report;
    std::vector<std::string> args;
  } cases[] = {
      {"function sqrt 2\nFage\nFage\n", "E 2102", {"sqrt", "1", "2"}},
      {"function nosuch 0\n", "E 2019", {"nosuch", "QRXREAL", ""}},
      {"function sum -1\n", "E 2076", {"sum", "-1", ""}},
      {"function sum many\n", "E 2076", {"sum", "many", ""}},
      {"function sum 2\nFage\nFweight\n", "E 2009", {"people", "weight", ""}},
      {"value\n  my mapping \n", "E 2016", {"my mapping", "", ""}},
      {"lambda x\n", "E 2002", {"lambda", "function, rules, discr, value", ""}},
  };
  // The first case gives sqrt two arguments where it takes one, hence "1" and "2" in the report.
  // The mapping name is reported without the blanks around it.
  for (const auto& c : cases) {
    QRXBuffer::clearAuxBuffer();
    // The message file grows over all cases, so the count marks where the reports of this case
    // begin.
    const size_t before = raised().size();
    std::unique_ptr<QRXTerm<double>> term;
    EXPECT_EQ(-2, read(c.text, term)) << c.text;
    EXPECT_EQ(nullptr, term) << c.text;
    const Reports all = raised();
    // Compares the whole tail of the list, so a second report for the same failure would also fail
    // the test.
    EXPECT_EQ(Reports{c.report}, Reports(all.begin() + static_cast<long>(before), all.end()))
        << c.text;
    EXPECT_EQ(c.args, lastArgs()) << c.text;
  }
}

TEST_F(TermReadTest, aTextFunctionNotAmongTheTextBuiltInsNamesTheTextType) {
  std::unique_ptr<QRXTerm<char*>> term;
  // For a double term sqrt is known and just its argument count can be wrong; for a text term the
  // name itself is not found. Functions are looked up by result type.
  EXPECT_EQ(-2, read("function sqrt 1\nFage\n", term));
  EXPECT_EQ((std::vector<std::string>{"sqrt", "QRXCHAR*", ""}), lastArgs());
}

TEST_F(TermReadTest, sumOfNoArgumentsIsZeroAndValidForEveryRecord) {
  std::unique_ptr<QRXTerm<double>> term;
  ASSERT_EQ(0, read("function sum 0\n", term));
  ASSERT_NE(nullptr, term);
  EXPECT_EQ(nullptr, term->getAllFields());
  double value = -1.0;
  term->eval(value, QRX_CS_OPEN);
  for (int record = 0; record < 3; ++record) {
    // Set to a wrong value before every evaluation, so that the 0.0 must have been written by this
    // call.
    value = -1.0;
    EXPECT_EQ(1, term->eval(value, QRX_CS_RECORD_READ));
    EXPECT_EQ(0.0, value);
  }
  term->eval(value, QRX_CS_CLOSE);
  EXPECT_TRUE(raised().empty());
}

TEST_F(TermReadTest, constantsAreOwnedAndAsWideAsTheirText) {
  std::unique_ptr<QRXTerm<double>> term;
  // F names a field of the cursor; C gives a constant with its type and text.
  ASSERT_EQ(0, read("function sum 3\nFage\nCnum 2.5\nCcont 100\n", term));
  std::unique_ptr<QRXArray<QRXField*>> all(term->getAllFields());
  ASSERT_EQ(3, all->size());
  // Compares addresses: the term uses the cursor's own field, not a copy.
  EXPECT_EQ(field(*source, "age"), (*all)[0]);
  EXPECT_EQ(3, (*all)[1]->getFieldWidth()) << "2.5";
  EXPECT_EQ(3, (*all)[2]->getFieldWidth()) << "100";
  // Only the data field is referenced: the constants belong to the term.
  std::unique_ptr<QRXArray<QRXField*>> referenced(term->getReferencedFields());
  ASSERT_EQ(1, referenced->size());
  EXPECT_EQ(field(*source, "age"), (*referenced)[0]);

  ASSERT_EQ(0, source->open());
  double value = 0.0;
  // The term is opened before the first record is fetched, and evaluated once the record has
  // filled the age field.
  term->eval(value, QRX_CS_OPEN);
  ASSERT_EQ(1, source->getNextRecord());
  EXPECT_EQ(1, term->eval(value, QRX_CS_RECORD_READ));
  // 20 from the record plus the constants 2.5 and 100.
  EXPECT_EQ(122.5, value);
  term->eval(value, QRX_CS_CLOSE);
  source->close();
}

TEST_F(TermReadTest, rulesAndEmptyDiscretisationTermsGiveMissingValues) {
  for (const char* text : {"rules\n", "discr\n"}) {
    std::unique_ptr<QRXTerm<char*>> term;
    ASSERT_EQ(0, read(text, term)) << text;
    ASSERT_NE(nullptr, term) << text;
    EXPECT_EQ(nullptr, term->getAllFields()) << text;
    char* value = nullptr;
    // The term has neither rules nor intervals to choose a value from, so the return code is 0 for
    // a record.
    EXPECT_EQ(0, term->eval(value, QRX_CS_RECORD_READ)) << text;
  }
}

// --- function terms built in memory -----------------------------------------------

TEST_F(TermTest, anUnknownFunctionOrABadSignatureFailsTheBinding) {
  QRXNumericField x(1.0);
  QRXCategoricalField t("a");
  const QRXArray<QRXField*> one = fieldsOf({&x});
  const QRXArray<QRXField*> text = fieldsOf({&t});
  short status = 0;
  QRXFunctionTerm<double> unknown(status, "nosuch", &one, nullptr);
  EXPECT_EQ(-2, status);
  // Status still holds -2 from the term before, so it is the second report, E 2101, that shows
  // this binding failed too. The name sqrt is found, but its argument is text.
  QRXFunctionTerm<double> wrongType(status, "sqrt", &text, nullptr);
  EXPECT_EQ(-2, status);
  EXPECT_EQ((Reports{"E 2019", "E 2101"}), raised());
}

TEST_F(TermTest, aResultThatIsNotANumberIsNotValid) {
  QRXNumericField nan(std::nan(""));
  const QRXArray<QRXField*> one = fieldsOf({&nan});
  // Starts at -1 so that the check for 0 proves the constructor set it.
  short status = -1;
  QRXFunctionTerm<double> ref(status, "ref", &one, nullptr);
  ASSERT_EQ(0, status);
  double value = 0.0;
  // Binding succeeds; the NaN is noticed at evaluation, which returns 0 for the record.
  EXPECT_EQ(0, ref.eval(value, QRX_CS_RECORD_READ));
}

TEST_F(TermTest, aFunctionOverEarlierRecordsMakesItsTermNonLocal) {
  QRXNumericField length(3.0);
  QRXNumericField x(1.0);
  const QRXArray<QRXField*> moving = fieldsOf({&length, &x});
  const QRXArray<QRXField*> one = fieldsOf({&x});
  short status = -1;
  QRXFunctionTerm<double> average(status, "movingAverage", &moving, nullptr);
  ASSERT_EQ(0, status);
  // A moving average needs values of records before the current one, so the term cannot be
  // computed from one record alone; abs can.
  EXPECT_EQ(1, average.nonLocalCompField());
  QRXFunctionTerm<double> absolute(status, "abs", &one, nullptr);
  ASSERT_EQ(0, status);
  EXPECT_EQ(0, absolute.nonLocalCompField());
}

TEST_F(TermTest, nullEntriesAreSkippedAndFlaggedArgumentsOwned) {
  QRXNumericField kept(2.0);
  auto* given = new QRXNumericField(3.0);
  const QRXArray<QRXField*> fields = fieldsOf({&kept, nullptr, given});
  // The flags go by position in the given array, null entries included: kept is 0, the null is 1
  // without effect, given is 1. Flagging kept would make the term delete a stack object.
  QRXArray<int> owned(0, 2);
  owned.addAsLast(0);
  owned.addAsLast(1);
  owned.addAsLast(1);
  short status = -1;
  QRXFunctionTerm<double> term(status, "sum", &fields, &owned);
  ASSERT_EQ(0, status);
  EXPECT_EQ(2, term.getNbOfArguments());
  double value = 0.0;
  term.eval(value, QRX_CS_OPEN);
  EXPECT_EQ(1, term.eval(value, QRX_CS_RECORD_READ));
  // 2 from kept plus 3 from given; the null entry adds nothing.
  EXPECT_EQ(5.0, value);
  std::unique_ptr<QRXArray<QRXField*>> referenced(term.getReferencedFields());
  // The owned field is left out, as it belongs to the term and not to the data around it.
  ASSERT_EQ(1, referenced->size());
  EXPECT_EQ(&kept, (*referenced)[0]);
  term.eval(value, QRX_CS_CLOSE);
}  // the term deletes the field it owns

TEST_F(TermTest, ownFieldTakesOverAndGivesBackByName) {
  QRXNumericField a("a", 8, QRX_FT_NUMERIC);
  QRXNumericField b("b", 8, QRX_FT_NUMERIC);
  const QRXArray<QRXField*> fields = fieldsOf({&a, &b});
  short status = -1;
  std::unique_ptr<QRXFunctionTerm<double>> term(
      new QRXFunctionTerm<double>(status, "sum", &fields, nullptr));
  ASSERT_EQ(0, status);
  // A name that is no argument of the term gives null and changes nothing.
  EXPECT_EQ(nullptr, term->ownField("c", 1));
  EXPECT_EQ(&a, term->ownField("a", 1));
  EXPECT_EQ(&a, term->ownField("a", 1)) << "taken over once";
  std::unique_ptr<QRXArray<QRXField*>> referenced(term->getReferencedFields());
  ASSERT_EQ(1, referenced->size());
  // Taking over a removes it from the referenced fields, while it stays an argument of the sum.
  EXPECT_EQ(&b, (*referenced)[0]);
  // Giving back the last owned field leaves no owned list: deleting the term
  // must not delete a (the sanitizer build catches a double delete).
  EXPECT_EQ(&a, term->ownField("a", 0));
  referenced.reset(term->getReferencedFields());
  EXPECT_EQ(2, referenced->size());
  term.reset();
}

TEST_F(TermTest, ownedComputedArgumentsAreUpdatedFirstAndReferenceThroughTheirTerms) {
  QRXNumericField x("x", 8, QRX_FT_NUMERIC);
  QRXNumericField y("y", 8, QRX_FT_NUMERIC);
  x.setValue(4.0);
  y.setValue(10.0);
  const QRXArray<QRXField*> innerArgs = fieldsOf({&x});
  short status = -1;
  // Nothing in the test deletes this term or the field built on it: the field carries the term,
  // and the outer term is flagged as owner of the field.
  auto* innerTerm = new QRXFunctionTerm<double>(status, "sqrt", &innerArgs, nullptr);
  ASSERT_EQ(0, status);
  auto* inner = new QRXNumericField("root", QRX_FT_CONTINUOUS, innerTerm);
  inner->setComputedFunction();

  const QRXArray<QRXField*> outerArgs = fieldsOf({inner, &y});
  QRXArray<int> owned(0, 2);
  // One flag for two arguments: y lies beyond the end of the list and counts as not owned.
  owned.addAsLast(1);
  QRXFunctionTerm<double> outer(status, "sum", &outerArgs, &owned);
  ASSERT_EQ(0, status);

  std::unique_ptr<QRXArray<QRXField*>> referenced(outer.getReferencedFields());
  ASSERT_EQ(2, referenced->size());
  // The outer term's own data field comes first, then the field reached through the owned computed
  // argument. The computed field itself is not listed.
  EXPECT_EQ(&y, (*referenced)[0]);
  EXPECT_EQ(&x, (*referenced)[1]);

  double value = 0.0;
  outer.eval(value, QRX_CS_OPEN);
  EXPECT_EQ(1, outer.eval(value, QRX_CS_RECORD_READ));
  // The square root of 4 plus 10.
  EXPECT_EQ(12.0, value);
  // Only x changes, and nobody tells the inner field. The next evaluation gives 3 + 10 = 13, so
  // the outer term recomputes its owned argument for each record before summing.
  x.setValue(9.0);
  EXPECT_EQ(1, outer.eval(value, QRX_CS_RECORD_READ));
  EXPECT_EQ(13.0, value);
  outer.eval(value, QRX_CS_CLOSE);
}

TEST_F(TermTest, aTermDeletedWithoutCloseFreesItsFunctionState) {
  QRXCategoricalField t("abc");
  const QRXArray<QRXField*> fields = fieldsOf({&t});
  short status = -1;
  auto term = std::make_unique<QRXFunctionTerm<char*>>(status, "stringToUpper", &fields, nullptr);
  ASSERT_EQ(0, status);
  char* value = nullptr;
  term->eval(value, QRX_CS_OPEN);
  EXPECT_EQ(1, term->eval(value, QRX_CS_RECORD_READ));
  EXPECT_STREQ("ABC", value);
  term.reset();  // the leak check of the sanitizer build watches the buffer
}

// --- discretisation terms ------------------------------------------------------------

class DiscrTermTest : public TermTest {
 protected:
  // Lets x carry missing values, which the tests set with validity 0.
  DiscrTermTest() : x("x", 8, QRX_FT_CONTINUOUS) { x.allValuesAreValid(0); }
  static QRXArray<QRXDInterval> intervals(std::initializer_list<QRXDInterval> list) {
    QRXArray<QRXDInterval> a(QRXDInterval(), 2);
    for (const QRXDInterval& i : list) a.addAsLast(i);
    return a;
  }
  // The term's result for the value (missing for a null value).
  template <class T>
  int at(QRXTerm<T>& term, const double* v, T& value) {
    if (v != nullptr) {
      x.setValue(*v);
    } else {
      // The second argument marks the value as missing, so the 0.0 must not be looked up in the
      // intervals.
      x.setRealValue(0.0, 0);
    }
    return term.eval(value, QRX_CS_RECORD_READ);
  }
  QRXNumericField x;
};

TEST_F(DiscrTermTest, intervalsDefaultAndMissingMapGiveTheirTexts) {
  // Each bound is followed by a flag that is 1 when the bound belongs to the interval. So 10 falls
  // in the second interval and not the first, and 25 lies in the gap between the second and the
  // third.
  const QRXArray<QRXDInterval> bins = intervals(
      {QRXDInterval(0, 1, 10, 0), QRXDInterval(10, 1, 20, 1), QRXDInterval(30, 1, 40, 1)});
  QRXArray<char*> texts(nullptr, 2);
  for (const char* t : {"low", "high", "odd"}) texts.addAsLast(const_cast<char*>(t));
  QRXArray<int> valid(0, 2);
  // Goes by position with the intervals and texts. The third interval still yields its text "odd",
  // but with return code 0, as for the value 35.
  for (int v : {1, 1, 0}) valid.addAsLast(v);
  short status = -1;
  // The default is given with trailing blanks and comes back as "other", both from eval and from
  // getDefaultValue.
  QRXDiscrTerm<char*> term(status, &x, "other  ", "none", &bins, &texts, &valid);
  ASSERT_EQ(0, status);

  const double five = 5, ten = 10, twentyFive = 25, thirtyFive = 35;
  const struct {
    const double* value;
    int valid;
    const char* text;
  } cases[] = {
      {&five, 1, "low"},       {&ten, 1, "high"},    {&twentyFive, 1, "other"},
      {&thirtyFive, 0, "odd"}, {nullptr, 1, "none"},
  };
  for (const auto& c : cases) {
    char* value = nullptr;
    EXPECT_EQ(c.valid, at(term, c.value, value)) << c.text;
    EXPECT_STREQ(c.text, value);
  }
  char* value = nullptr;
  EXPECT_EQ(1, term.getDefaultValue(&value));
  EXPECT_STREQ("other", value);
}

TEST_F(DiscrTermTest, withoutDefaultOrMissingMapTheResultIsMissing) {
  const QRXArray<QRXDInterval> bins = intervals({QRXDInterval(0, 1, 10, 0)});
  QRXArray<double> reals(0.0, 2);
  reals.addAsLast(7.0);
  QRXArray<int> valid(0, 2);
  valid.addAsLast(1);
  short status = -1;
  // The default text cannot be read as a number, so the term is built without a default and
  // getDefaultValue returns 0. The missing-map text is absent.
  QRXDiscrTerm<double> term(status, &x, "no number", nullptr, &bins, &reals, &valid);
  ASSERT_EQ(0, status);
  double text = 0.0;
  EXPECT_EQ(0, term.getDefaultValue(&text));

  const double inside = 3, outside = 12;
  // A start value other than 0.0 shows that a missing result also clears the value.
  double value = -1.0;
  EXPECT_EQ(1, at(term, &inside, value));
  EXPECT_EQ(7.0, value);
  EXPECT_EQ(0, at(term, &outside, value));
  EXPECT_EQ(0.0, value);
  value = -1.0;
  EXPECT_EQ(0, at(term, nullptr, value));
  EXPECT_EQ(0.0, value);
  // Outside a read record the value is cleared and counts as valid.
  value = -1.0;
  EXPECT_EQ(1, term.eval(value, QRX_CS_OPEN));
  EXPECT_EQ(0.0, value);
}

TEST_F(DiscrTermTest, overlappingIntervalsAreRefused) {
  const QRXArray<QRXDInterval> bins =
      intervals({QRXDInterval(0, 1, 10, 1), QRXDInterval(5, 1, 20, 1)});
  short status = 0;
  QRXDiscrTerm<double> term(status, &x, nullptr, nullptr, &bins, nullptr, nullptr);
  EXPECT_EQ(-2, status);
  EXPECT_EQ((Reports{"E 2554"}), raised());
  EXPECT_EQ("x", str(QRXMsg::getLastMessageArg1()));
}

TEST_F(DiscrTermTest, withoutIntervalsEveryPresentValueGivesTheDefault) {
  const QRXArray<QRXDInterval> none = intervals({});
  short status = -1;
  // Both texts are converted to the result type. With no interval to match, 42 gives 1.5 and a
  // missing x gives -1, both valid.
  QRXDiscrTerm<double> term(status, &x, "1.5", "-1", &none, nullptr, nullptr);
  EXPECT_EQ(0, status);
  const double v = 42;
  double value = 0.0;
  EXPECT_EQ(1, at(term, &v, value));
  EXPECT_EQ(1.5, value);
  EXPECT_EQ(1, at(term, nullptr, value));
  EXPECT_EQ(-1.0, value);
}

}  // namespace
