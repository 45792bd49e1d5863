// Regression terms, tables, statistics tables and the PMML readers and
// writer of the regression model.
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "QRXDOMDocument.h"
#include "QRXStatTable.h"
#include "QRXUXMLostream.h"
#include "regression_test_support.h"

namespace {

// A field that has the value v, or is missing.
QRXNumericField* numberField(const char* name) {
  // The field is allocated and handed out as a bare pointer, so the caller must put it in a
  // unique_ptr or give it to a table that owns its fields.
  auto* f = new QRXNumericField(name, 0, QRX_FT_NUMERIC);
  f->allValuesAreValid(0);
  return f;
}

// A numeric field class of its own that reads its value its own way (ten
// times the stored one): a term must ask it, not read the stored value.
class RegkernTenfoldField : public QRXNumericField {
 public:
  using QRXNumericField::QRXNumericField;
  using QRXNumericField::getRealValue;
  // The call without an argument gets the stored value through the using declaration above;
  // without that line this override would hide the other overload. The validity is returned
  // unchanged, so a missing field is still seen as missing.
  int getRealValue(double& value) const override {
    value = 10.0 * getRealValue();
    return isValidValue();
  }
};

}  // namespace

// --- terms ------------------------------------------------------------------------------

// The term 3x + 0x^2 + 0.5x^3 (means 1.5, 7 and 4) over every kind of field
// that can hold its x: a plain numeric field is read directly, any other
// class through its own reading.
TEST_F(RegressionTest, numericTermReadsEveryFieldClassItsOwnWay) {
  // Each field is named x but has another class or setting, so the same polynomial can be built
  // over each and the results differ just by how the field gives its value.
  QRXNumericField plain("x", 0, QRX_FT_NUMERIC);
  QRXNumericField cyclic("x", 0, QRX_FT_NUMERIC);
  // With a cycle from 0 to 5, a stored 7 is read as 2. A term that took the stored number directly
  // would miss this, even though the class is the plain numeric one.
  ASSERT_EQ(0, cyclic.setCycle(0, 5));
  QRXMultiNumericField multi("x", 0, QRX_FT_NUMERIC);
  RegkernTenfoldField tenfold("x", 0, QRX_FT_NUMERIC);
  QRXCategoricalField text("x", 0, QRX_FT_CATEGORICAL);
  struct Case {
    const char* what;
    QRXField* field;
    double stored;    // or the text "2" for the categorical field
    double expected;  // 3x + 0.5x^3
  };
  // The tenfold case is the telling one: a stored 2 must count as 20, giving 3 * 20 + 0.5 * 20^3 =
  // 60 + 4000. Reading the stored value would give 10.
  const Case cases[] = {
      {"plain", &plain, 2.0, 6.0 + 4.0},
      {"plain, negative", &plain, -2.0, -6.0 - 4.0},
      {"cycle of 5 folds 7 to 2", &cyclic, 7.0, 6.0 + 4.0},
      {"derived class without reading of its own", &multi, 2.0, 6.0 + 4.0},
      {"derived class reads 20", &tenfold, 2.0, 60.0 + 4000.0},
      {"categorical field with the text 2", &text, 2.0, 6.0 + 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The arguments after the field are coefficient, exponent, mean and significance. A new term
    // is built for each case, so no choice made for one field class reaches the next.
    QRXNumericTerm term(c.field, 3.0, 1, 1.5, 0.0);
    // The zero coefficient for x^2 adds nothing, neither for a value nor through its mean of 7,
    // but it puts an entry between the exponents 1 and 3.
    ASSERT_EQ(0, term.addExponent(c.field, 0.0, 2, 7.0, 0.0));
    ASSERT_EQ(0, term.addExponent(c.field, 0.5, 3, 4.0, 0.0));
    if (c.field == &text) {
      setText(c.field, "2");
    } else {
      setNumber(c.field, c.stored);
    }
    EXPECT_EQ(c.expected, term.value());
    if (c.field == &text) {
      setText(c.field, nullptr);
    } else {
      setNumber(c.field, nullptr);
    }
    // A missing field gives 3 * 1.5 + 0 * 7 + 0.5 * 4 = 6.5. The means are used as they stand, one
    // for each exponent; the term does not raise them to a power itself.
    EXPECT_EQ(3.0 * 1.5 + 0.0 * 7.0 + 0.5 * 4.0, term.value()) << "missing: the means";
  }

  // Re-pointed to a field of another class, the term reads the new one its
  // way, and back.
  QRXNumericTerm term(&tenfold, 3.0, 1, 1.5, 0.0);
  // The two fields hold different values, tenfold reading 20 and plain reading 1, so each result
  // shows which field the term used and in which way.
  ASSERT_EQ(0, term.addExponent(&tenfold, 0.5, 3, 4.0, 0.0));
  setNumber(&tenfold, 2.0);
  setNumber(&plain, 1.0);
  EXPECT_EQ(4060.0, term.value());
  // After the switch the sum is 3 * 1 + 0.5 * 1 = 3.5. The way of reading has to be chosen again
  // in setField; one kept from the construction would misread the new field.
  term.setField(&plain);
  EXPECT_EQ(3.5, term.value());
  term.setField(&tenfold);
  EXPECT_EQ(4060.0, term.value());
  // A term without a field is treated like one whose field is missing: it gives 4.5 + 2 = 6.5 and
  // does not fail.
  term.setField(nullptr);
  EXPECT_EQ(6.5, term.value()) << "no field: the means";
}

TEST_F(RegressionTest, numericTermSumsByHornerAndFallsBackToTheMeans) {
  std::unique_ptr<QRXNumericField> x(numberField("x"));
  QRXNumericTerm term(x.get(), 3.0, 1, 2.0, 0.5);
  // The term is now 3x + 0.5x^2, which at x = 2 gives 6 + 2 = 8.
  ASSERT_EQ(0, term.addExponent(x.get(), 0.5, 2, 4.0, 0.5));
  setNumber(x.get(), 2.0);
  EXPECT_DOUBLE_EQ(8.0, term.value());
  setNumber(x.get(), nullptr);
  EXPECT_DOUBLE_EQ(3.0 * 2.0 + 0.5 * 4.0, term.value());
  // A further entry clears the cached mean sum.
  ASSERT_EQ(0, term.addExponent(x.get(), 1.0, 3, 10.0, 0.5));
  // The mean sum was already computed once above as 8. The new entry adds 1 * 10, so 18 shows that
  // the sum is built anew after addExponent.
  EXPECT_DOUBLE_EQ(18.0, term.value());
}

TEST_F(RegressionTest, numericTermRefusesBadExponentsAndGrowsForLargeOnes) {
  std::unique_ptr<QRXNumericField> x(numberField("x"));
  std::unique_ptr<QRXNumericField> other(numberField("o"));
  QRXNumericTerm term;
  // Exponents below 1 are refused; a constant belongs in the table's intercept, not in a term.
  EXPECT_EQ(-2, term.addExponent(x.get(), 1.0, 0, 0.0, 0.0));
  EXPECT_EQ(-2, term.addExponent(x.get(), 1.0, -3, 0.0, 0.0));
  // A refused entry must change nothing. The term has not taken over the field, and -1 is its
  // highest exponent while it is empty.
  EXPECT_EQ(nullptr, term.getField());
  EXPECT_EQ(-1, term.getHighestExponent());
  // Coefficients and means are stored by exponent, with index 0 included, so exponent 9 needs ten
  // places. The first accepted entry also fixes the term's field.
  ASSERT_EQ(0, term.addExponent(x.get(), 2.0, 9, 1.0, 0.0));
  EXPECT_EQ(10u, term.getCoefficients().size());
  EXPECT_EQ(10u, term.getMeans().size());
  // One term sums the powers of a single field, so an entry for another field object is refused
  // even though its exponent would be fine.
  EXPECT_EQ(-2, term.addExponent(other.get(), 1.0, 1, 0.0, 0.0)) << "another field";
  ASSERT_EQ(0, term.addExponent(x.get(), 5.0, 9, 1.0, 0.0));
  EXPECT_EQ(9, term.getHighestExponent());
  QRXField* f = nullptr;
  double c = 0, mean = 0;
  int32_t k = 0;
  // Entries are numbered over the exponents that were set, not over the places in the vectors:
  // entry 0 is exponent 9, and there is no entry 1.
  ASSERT_EQ(0, term.getEntry(0, f, c, k, mean));
  EXPECT_EQ(9, k);
  EXPECT_EQ(5.0, c) << "the second entry of an exponent replaces the first";
  EXPECT_EQ(-2, term.getEntry(1, f, c, k, mean));
  setNumber(x.get(), 1.0);
  EXPECT_DOUBLE_EQ(5.0, term.value()) << "unset exponents 1 to 8 are left out";
}

TEST_F(RegressionTest, categoricalAndInteractionTermsFollowTheRecord) {
  std::unique_ptr<QRXCategoricalField> c(new QRXCategoricalField("c", 0, QRX_FT_CATEGORICAL));
  std::unique_ptr<QRXNumericField> x(numberField("x"));
  std::unique_ptr<QRXNumericField> z(numberField("z"));
  // The term maps texts to coefficients. The second entry for a replaces its 1 by 4 rather than
  // adding to it, so three values remain: a, b and late.
  QRXCategoricalTerm term(c.get(), QRXString("a"), 1.0, 0.0);
  ASSERT_EQ(0, term.addValue(c.get(), QRXString("b"), 2.0, 0.0));
  ASSERT_EQ(0, term.addValue(c.get(), QRXString("a"), 4.0, 0.0));
  ASSERT_EQ(0, term.addValue(c.get(), QRXString("late"), 8.0, 0.0));
  EXPECT_EQ(3, term.getNumberOfValues());

  QRXInteractionTerm empty;
  empty.setCoefficient(7.0);
  EXPECT_EQ(0.0, empty.value()) << "no references: 0, not the coefficient";

  QRXInteractionTerm product;
  product.setCoefficient(100.0);
  ASSERT_EQ(0, product.addField(x.get()));
  ASSERT_EQ(0, product.addField(z.get()));
  // A categorical field has no number to multiply by, so it can join a product only together with
  // the value it must match, through addCategoricalField.
  EXPECT_EQ(-2, product.addField(c.get()));
  product.addCategoricalField(c.get(), QRXString("b"));

  // By texts, then by the indices prepared while the dictionary held a, b
  // and zzz: "late" and "new" enter it only after the preparation.
  for (int prepared = 0; prepared < 2; ++prepared) {
    // The first round runs before prepare was called and the second after it; the same
    // expectations in both show that the preparation changes the speed of matching at most, not
    // the result.
    SCOPED_TRACE(prepared ? "prepared" : "by texts");
    setText(c.get(), "a");
    EXPECT_EQ(4.0, term.value());
    // A text the term has no coefficient for adds 0, just as a missing value does on the next
    // step.
    setText(c.get(), "zzz");
    EXPECT_EQ(0.0, term.value());
    setText(c.get(), nullptr);
    EXPECT_EQ(0.0, term.value());
    setText(c.get(), "b");
    EXPECT_EQ(2.0, term.value());
    // These texts are tried in the second round only, because setting them earlier would put them
    // into the dictionary before the preparation.
    if (prepared) {
      setText(c.get(), "new");
      EXPECT_EQ(0.0, term.value());
      setText(c.get(), "late");
      EXPECT_EQ(8.0, term.value()) << "a value the dictionary gained after the preparation";
    }

    // The product is 100 * x * z, counted only if c is b. With x = 2 and z missing, c = a gives 0
    // and c = b gives 100 * 2 = 200.
    setNumber(x.get(), 2.0);
    setNumber(z.get(), nullptr);
    setText(c.get(), "a");
    EXPECT_EQ(0.0, product.value());
    setText(c.get(), "b");
    EXPECT_EQ(200.0, product.value()) << "a numeric reference without value is left out";
    // A missing categorical reference makes the product 0, unlike a missing numeric one, which is
    // left out as a factor.
    setText(c.get(), nullptr);
    EXPECT_EQ(0.0, product.value());
    // Preparing at the end of the first round means that the indices rest on the dictionary as
    // that round left it.
    term.prepare();
    product.prepare();
  }
}

// A dictionary too large for a coefficient per index is searched by the
// prepared indices; both ways give the same coefficients, and a dictionary
// replaced since the preparation is matched by texts.
TEST_F(RegressionTest, categoricalTermMatchesByIndexOverAnyDictionary) {
  // The two sizes stand for the two ways of matching: a small dictionary allows a coefficient for
  // each index, a large one needs a search.
  for (const int size : {3, 5000}) {
    SCOPED_TRACE(size);
    QRXCategoricalField c("c", 0, QRX_FT_CATEGORICAL);
    // Setting a text enters it in the field's dictionary, so after the loop v0, v1 and so on are
    // known in that order.
    for (int i = 0; i < size; ++i) setText(&c, ("v" + std::to_string(i)).c_str());
    QRXCategoricalTerm term(&c, QRXString("v1"), 1.5, 0.0);
    ASSERT_EQ(0, term.addValue(&c, QRXString("v2"), -2.0, 0.0));
    ASSERT_EQ(0, term.addValue(&c, QRXString("v1"), 0.25, 0.0));
    // This value is not in the dictionary when prepare runs, so it has no index yet. It must still
    // be found once a record brings it in.
    ASSERT_EQ(0, term.addValue(&c, QRXString("absent"), 8.0, 0.0));
    term.prepare();
    const struct {
      const char* text;
      double expected;
    } records[] = {{"v1", 0.25}, {"v2", -2.0}, {"v0", 0.0}, {"absent", 8.0}, {"v0", 0.0}};
    // The order matters: v0 is tried again after absent has joined the dictionary, to show that
    // the late value did not disturb values that have no coefficient.
    for (const auto& r : records) {
      setText(&c, r.text);
      EXPECT_EQ(r.expected, term.value()) << r.text;
    }
    setText(&c, nullptr);
    EXPECT_EQ(0.0, term.value());
    // Another dictionary, in which v2 has the index v1 had: matched by texts.
    char v0[] = "v0", v1[] = "v1", v2[] = "v2";
    // The new order is v0, v2, v1. A term that went on using its old indices would take v2 for v1
    // and give 0.25 where -2 is due.
    QRXArray<char*> valid(nullptr, 3);
    valid.addAsLast(v0);
    valid.addAsLast(v2);
    valid.addAsLast(v1);
    c.setValueRange(&valid, nullptr, nullptr);
    setText(&c, "v1");
    EXPECT_EQ(0.25, term.value());
    setText(&c, "v2");
    EXPECT_EQ(-2.0, term.value());
    // A later value changes the term: the preparation no longer holds.
    ASSERT_EQ(0, term.addValue(&c, QRXString("v0"), 5.0, 0.0));
    // Before the last addValue, v0 had no coefficient and gave 0. Getting 5 shows that the changed
    // term is matched by its current values without a new prepare.
    setText(&c, "v0");
    EXPECT_EQ(5.0, term.value());
  }
}

// --- tables -----------------------------------------------------------------------------

// Terms the table takes over are merged, kept or refused as copied ones are.
TEST_F(RegressionTest, tableTakesOverTermsAsItCopiesThem) {
  std::unique_ptr<QRXNumericField> x(numberField("x"));
  QRXRegressionTable table;
  table.setIntercept(1.0);
  // Both terms are over the same field object, so the second is merged into the first as its
  // square, and the table counts one term. Ownership passes with the unique_ptr in either case.
  ASSERT_EQ(0, table.addTerm(std::make_unique<QRXNumericTerm>(x.get(), 2.0, 1, 0.0, 0.0)));
  ASSERT_EQ(0, table.addTerm(std::make_unique<QRXNumericTerm>(x.get(), 3.0, 2, 0.0, 0.0)));
  // A term without fields and a null pointer are both turned away with -2, and the table's count
  // of terms stays as it was.
  EXPECT_EQ(-2, table.addTerm(std::make_unique<QRXInteractionTerm>())) << "a term without fields";
  EXPECT_EQ(-2, table.addTerm(std::unique_ptr<QRXRegressionTerm>()));
  EXPECT_EQ(1, table.getNumberOfTerms());
  EXPECT_EQ(2, table.getHighestExponent());
  // At x = 2 the table gives 1 + 2 * 2 + 3 * 4 = 17.
  setNumber(x.get(), 2.0);
  EXPECT_DOUBLE_EQ(1.0 + 4.0 + 12.0, table.predict(1));
}

TEST_F(RegressionTest, tableMergesTermsOfOneFieldAndAppliesTheMissingRules) {
  std::unique_ptr<QRXNumericField> x(numberField("x"));
  std::unique_ptr<QRXNumericField> z(numberField("z"));
  QRXRegressionTable table;
  table.setIntercept(1.0);
  EXPECT_EQ(1.0, table.predict(1)) << "a table without terms is its intercept";
  // The argument of predict tells whether the intercept is added. Without terms and without the
  // intercept nothing is left but 0.
  EXPECT_EQ(0.0, table.predict(0));
  ASSERT_EQ(0, table.addTerm(QRXNumericTerm(x.get(), 2.0, 1, 0.0, 0.0)));
  ASSERT_EQ(0, table.addTerm(QRXNumericTerm(z.get(), 1.0, 1, 0.0, 0.0)));
  // The square of x arrives after z, yet it joins the term of x, so there are two terms and two
  // input fields for three calls.
  ASSERT_EQ(0, table.addTerm(QRXNumericTerm(x.get(), 3.0, 2, 0.0, 0.0)));
  EXPECT_EQ(2, table.getNumberOfTerms());
  EXPECT_EQ(2, table.getHighestExponent());
  ASSERT_EQ(2, table.getInputFields()->size());
  EXPECT_EQ(-2, table.addTerm(QRXInteractionTerm())) << "a term without fields";

  setNumber(x.get(), 2.0);
  setNumber(z.get(), 5.0);
  EXPECT_DOUBLE_EQ(1.0 + 4.0 + 12.0 + 5.0, table.predict(1));
  // With z missing its mean of 0 takes its place, and the sum is 1 + 4 + 12 = 17. One given field
  // is enough for a value.
  setNumber(z.get(), nullptr);
  EXPECT_DOUBLE_EQ(1.0 + 4.0 + 12.0, table.predict(1)) << "a missing field gives its means";
  setNumber(x.get(), nullptr);
  // With no field given at all the table returns the missing marker instead of the intercept. The
  // marker is an ordinary double, the smallest normal one, so callers have to compare for it
  // exactly.
  EXPECT_EQ(QRX_MISSING_REAL, table.predict(1));
  EXPECT_EQ(2.2250738585072014e-308, table.predict(1));
  // Setting a default value changes the rule: one missing field now suffices to give 42, where the
  // means were used before.
  table.setDefaultValue(42.0);
  setNumber(x.get(), 2.0);
  EXPECT_EQ(42.0, table.predict(1)) << "default value with one field missing";
  // These flags tell how the last prediction came about, so they are read after predict.
  EXPECT_TRUE(table.usesDefault());
  EXPECT_FALSE(table.usesPrior());
}

TEST_F(RegressionTest, copyOfATableThatOwnsItsFieldsStandsAlone) {
  // The source is allocated so that it can be deleted before the copy is used. Its field is a bare
  // pointer because the table takes it over below.
  auto* source = new QRXRegressionTable;
  QRXNumericField* x = numberField("x");
  ASSERT_EQ(0, source->addTerm(QRXNumericTerm(x, 2.0, 1, 0.0, 0.0)));
  // From here the source deletes its fields, so a copy that shared the pointers would be left with
  // dangling ones.
  source->setOwnsFields(1);
  QRXRegressionTable copy(*source);
  delete source;
  ASSERT_NE(nullptr, copy.getInputFields());
  // The copy has a field object of its own, and its term must point to that same object. Otherwise
  // setting the input would not reach the term.
  QRXField* mine = (*copy.getInputFields())[0];
  EXPECT_NE(x, mine);
  EXPECT_EQ(mine, static_cast<QRXNumericTerm*>(copy.getTerm(0))->getField());
  setNumber(mine, 4.0);
  // The value is set on the copy's field after the source is gone: 2 * 4 = 8, with the intercept
  // at its default of 0.
  EXPECT_EQ(8.0, copy.predict(1));
}

// A new numeric or categorical term merges into the first term of its kind
// over the same field object, also in a copy (over the copy's own fields)
// and in a table moved elsewhere; the input fields are told apart by name.
TEST_F(RegressionTest, termsMergeByKindAndFieldInCopiesAndMovedTables) {
  auto* source = new QRXRegressionTable;
  QRXNumericField* x = numberField("x");
  QRXNumericField* z = numberField("z");
  auto* c = new QRXCategoricalField("c", 0, QRX_FT_CATEGORICAL);
  ASSERT_EQ(0, source->addTerm(QRXNumericTerm(x, 2.0, 1, 0.0, 0.0)));
  ASSERT_EQ(0, source->addTerm(QRXCategoricalTerm(c, QRXString("a"), 3.0, 0.0)));
  ASSERT_EQ(0, source->addTerm(QRXNumericTerm(z, 1.0, 1, 0.0, 0.0)));
  // Merging is not limited to the last term: x^2 goes back to term 0 and the value b to term 1,
  // past the term of z.
  ASSERT_EQ(0, source->addTerm(QRXNumericTerm(x, 0.5, 2, 0.0, 0.0)));       // into term 0
  ASSERT_EQ(0, source->addTerm(QRXCategoricalTerm(c, QRXString("b"), 7.0, 0.0)));  // into 1
  EXPECT_EQ(3, source->getNumberOfTerms());
  source->setOwnsFields(1);  // x, z and c are the source's now
  QRXRegressionTable copy(*source);
  delete source;
  ASSERT_EQ(3, copy.getInputFields()->size());
  // The input fields keep the order in which the terms first brought them: x, c, z. The indices
  // used here and below rely on that.
  QRXField* twinX = (*copy.getInputFields())[0];
  QRXField* twinC = (*copy.getInputFields())[1];
  // The new terms name the copy's own field objects, so whatever the table uses to find a term by
  // its field must have been rebuilt for the copy; keys of the source's fields would not match.
  ASSERT_EQ(0, copy.addTerm(QRXNumericTerm(twinX, 1.0, 3, 0.0, 0.0)));
  ASSERT_EQ(0, copy.addTerm(QRXCategoricalTerm(twinC, QRXString("a"), 4.0, 0.0)));
  EXPECT_EQ(3, copy.getNumberOfTerms()) << "the copy's terms take new terms of its fields";
  // A move hands the field objects over without making new ones, so twinX and twinC stay valid and
  // still lead to their terms.
  QRXRegressionTable moved(std::move(copy));
  ASSERT_EQ(0, moved.addTerm(QRXNumericTerm(twinX, 2.0, 4, 0.0, 0.0)));
  EXPECT_EQ(3, moved.getNumberOfTerms());
  EXPECT_EQ(4, moved.getHighestExponent());
  // Another object of an input field's name: a term of its own, no new input.
  std::unique_ptr<QRXNumericField> otherX(numberField("x"));
  // A term is found by the field object but an input by its name. This second x therefore becomes
  // the fourth term, while the count of inputs stays at 3.
  ASSERT_EQ(0, moved.addTerm(QRXNumericTerm(otherX.get(), 10.0, 1, 0.0, 0.0)));
  EXPECT_EQ(4, moved.getNumberOfTerms());
  EXPECT_EQ(3, moved.getInputFields()->size());

  // Since otherX is a separate object, it needs a value of its own; setting twinX does not reach
  // it.
  setNumber(twinX, 2.0);
  setNumber((*moved.getInputFields())[2], 5.0);
  setText(twinC, "a");
  setNumber(otherX.get(), 1.0);
  // 2x + 0.5x^2 + x^3 + 2x^4 at x = 2, c = a replaced by 4, z = 5, 10 * 1.
  EXPECT_DOUBLE_EQ(4.0 + 2.0 + 8.0 + 32.0 + 4.0 + 5.0 + 10.0, moved.predict(0));
  // Changing c from a to b swaps the 4 for the 7 of the source's second categorical entry and
  // leaves the rest of the sum alone.
  setText(twinC, "b");
  EXPECT_DOUBLE_EQ(4.0 + 2.0 + 8.0 + 32.0 + 7.0 + 5.0 + 10.0, moved.predict(0));
}

// A model of many fields reads as a small one: every field's predictors end
// in one term (every seventh field has a second, squared one), and the
// supplementary fields of the schema stay out of the active fields.
TEST_F(RegressionTest, wideModelMergesEachFieldsPredictorsAndKeepsItsSchema) {
  // With 600 fields the document is built by a loop. The coefficient of field i is i + 1, so a
  // predictor that ended in the wrong term would change the sum.
  const int n = 600;
  std::string fields, schema, predictors;
  for (int i = 0; i < n; ++i) {
    const std::string name = "f" + std::to_string(i);
    fields += "<DataField name=\"" + name + "\" optype=\"continuous\"/>";
    schema += "<MiningField name=\"" + name + "\"/>";
    predictors += "<NumericPredictor name=\"" + name + "\" exponent=\"1\" coefficient=\"" +
                  std::to_string(i + 1) + "\"/>";
    // Each tenth index, starting with 3, adds a supplementary field. These stand between the
    // active ones in the schema, so skipping them must not shift the fields that follow.
    if (i % 10 == 3) {
      fields += "<DataField name=\"s" + std::to_string(i) + "\" optype=\"continuous\"/>";
      schema += "<MiningField name=\"s" + std::to_string(i) + "\" usageType=\"supplementary\"/>";
    }
  }
  // The squared predictors come after all the linear ones, so each must find a term made long
  // before it. There are 86 of them, yet the table ends with 600 terms.
  for (int i = 0; i < n; i += 7)
    predictors += "<NumericPredictor name=\"f" + std::to_string(i) + "\" exponent=\"2\" coefficient=\"0.5\"/>";
  const std::string pmml =
      "<?xml version=\"1.0\"?><PMML version=\"2.1\"><Header copyright=\"c\"/><DataDictionary>" + fields +
      "<DataField name=\"y\" optype=\"continuous\"/></DataDictionary><RegressionModel "
      "functionName=\"regression\" modelType=\"linearRegression\" targetFieldName=\"y\"><MiningSchema>" +
      schema + "<MiningField name=\"y\" usageType=\"predicted\"/></MiningSchema>"
      "<RegressionTable intercept=\"1\">" + predictors + "</RegressionTable></RegressionModel></PMML>";
  QRXRegressionModel model;
  ASSERT_EQ(0, load(model, pmml));
  const QRXRegressionTable& t = model.getTables()[0];
  EXPECT_EQ(n, t.getNumberOfTerms());
  EXPECT_EQ(n, t.getInputFields()->size());
  // The caller owns the array that getActiveFields returns, but not the fields in it, hence the
  // unique_ptr around the array alone.
  std::unique_ptr<QRXArray<QRXField*>> active(model.getActiveFields());
  ASSERT_EQ(n, active->size());
  double expected = 1.0;
  for (int i = 0; i < n; ++i) {
    // The values run from 1 to 5 in turn. With whole coefficients and halves for the squares, the
    // expected sum is exact and does not depend on the order of adding.
    const double v = 1 + i % 5;
    QRXField* f = model.findActiveField(QRXString(("f" + std::to_string(i)).c_str()));
    ASSERT_NE(nullptr, f) << i;
    setNumber(f, v);
    expected += (i + 1) * v + (i % 7 == 0 ? 0.5 * v * v : 0.0);
  }
  // The supplementary field is known to the schema but is no input, so looking it up among the
  // active fields gives null.
  EXPECT_EQ(nullptr, model.findActiveField(QRXString("s3")));
  EXPECT_DOUBLE_EQ(expected, model.getTables()[0].predict(1));
}

TEST_F(RegressionTest, dumpOfAnEmptyModelTracesOnlyThatNothingIsLoaded) {
  // Tracing has to be switched on before the dump, or there would be no text to look at.
  traceTo("ALL");
  QRXRegressionModel model;
  model.dump();
  const std::string text = traceText();
  EXPECT_NE(std::string::npos, text.find("No model loaded")) << text;
  size_t lines = 0;
  // Counts the trace entries by their KERNEL mark, moving on by one character after each hit.
  // Exactly one means that the dump stopped after its notice.
  for (size_t at = text.find("(KERNEL"); at != std::string::npos; at = text.find("(KERNEL", at + 1))
    ++lines;
  EXPECT_EQ(1u, lines) << text;
}

// --- statistics tables ------------------------------------------------------------------

namespace {

std::string written(const std::function<void(QRXUXMLostream&)>& write) {
  std::ostringstream out;
  {
    // The inner block ends the XML stream before the text is taken from out, so nothing it might
    // still hold back is lost.
    QRXUXMLostream xml(out, -1);
    // The tables write an element of their own and their readers look for it below the node they
    // are given, so the text needs a root around it.
    xml.startElem("E");
    write(xml);
    xml.endElem("E");
  }
  return out.str();
}

// Parses text and hands its root to read.
short readBack(const std::string& text,
               const std::function<short(QRXDOMDocument&, const xercesc::DOMElement*)>& read) {
  // The document lives only as long as this call, so read must take over what it needs and may not
  // keep nodes.
  QRXDOMDocument doc;
  QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()),
                   static_cast<uint32_t>(text.size()), "t");
  QRXLangContext context;
  // The value -99 keeps a text that did not parse apart from the 0 and -2 that the table readers
  // return in these tests.
  if (QRXDOMDocument::parseDocument(data, 0, &context, doc) < 0) return -99;
  return read(doc, doc.getDOMDocumentElement());
}

}  // namespace

TEST_F(RegressionTest, statTableWritesItsRowsAndReadsBackAsTexts) {
  QRXStatTable table;
  table.init(2);
  // Each column is declared as text or number before values are appended, and its kind decides
  // which append call has an effect.
  table.makeTextColumn(0);
  table.makeNumberColumn(1);
  table.setColumnName(0, IString("Name"));
  table.setColumnName(1, IString("Value"));
  table.appendText(0, IString("a<b"));
  table.appendText(0, IString("c"));
  table.appendNumber(1, 0.5);
  table.appendNumber(1, 2.0);
  // The number is ignored because column 0 holds texts. Had it been taken, the table would be
  // written with three rows instead of two.
  table.appendNumber(0, 9.0);  // no effect on a text column
  const std::string text = written([&](QRXUXMLostream& x) { table.writeXML(x); });
  EXPECT_NE(std::string::npos, text.find("x-numberOfRows=\"2\" x-numberOfColumns=\"2\"")) << text;
  EXPECT_NE(std::string::npos, text.find("a&lt;b")) << text;

  QRXStatTable back;
  ASSERT_EQ(0, readBack(text, [&](QRXDOMDocument& d, const xercesc::DOMElement* e) {
              return back.readXML(d, e);
            }));
  int32_t rows = 0, columns = 0;
  back.getDimensions(rows, columns);
  EXPECT_EQ(2, rows);
  EXPECT_EQ(2, columns);
  // The written form carries no column kinds, so after reading even the number column holds texts,
  // and 0.5 comes back as the string 0.5.
  EXPECT_TRUE(back.isTextColumn(1));
  EXPECT_STREQ("0.5", back.getText(0, 1)->asQRXString().c_str());
  // The less-than sign was escaped in the file and must come back as the single character. The
  // arguments of getText are row, then column.
  EXPECT_STREQ("a<b", back.getText(0, 0)->asQRXString().c_str());
  EXPECT_STREQ("Value", back.getColumnName(1).asQRXString().c_str());
}

TEST_F(RegressionTest, statTableReadsColumnsFromTheHeaderAndDropsExtraCells) {
  // This table has no count attributes, so the three header cells fix the number of columns. The
  // row's fourth cell has no column to go to and is dropped.
  const std::string text =
      "<E><X-StatTable><X-TH><X-THD>  Mean  </X-THD><X-THD>b</X-THD><X-THD/></X-TH>"
      "<X-TR><X-TRD>1</X-TRD><X-TRD>2</X-TRD><X-TRD>3</X-TRD><X-TRD>4</X-TRD></X-TR>"
      "</X-StatTable></E>";
  QRXStatTable table;
  ASSERT_EQ(0, readBack(text, [&](QRXDOMDocument& d, const xercesc::DOMElement* e) {
              return table.readXML(d, e);
            }));
  int32_t rows = 0, columns = 0;
  table.getDimensions(rows, columns);
  EXPECT_EQ(3, columns);
  EXPECT_EQ(1, rows);
  // Blanks around a header text are trimmed, and an empty header cell still makes a column, with
  // an empty name.
  EXPECT_STREQ("Mean", table.getColumnName(0).asQRXString().c_str());
  EXPECT_STREQ("", table.getColumnName(2).asQRXString().c_str());
  EXPECT_STREQ("3", table.getText(0, 2)->asQRXString().c_str());
}

TEST_F(RegressionTest, shorterColumnsAreWrittenAsZerosUpToTheLastColumnsLength) {
  // Column 0 is left empty and column 1, the last, gets two texts. The last column's length sets
  // the number of rows, and the missing numbers are written as 0.
  QRXStatTable table;
  table.init(2);
  table.makeNumberColumn(0);
  table.makeTextColumn(1);
  table.setColumnName(0, IString("n"));
  table.setColumnName(1, IString("t"));
  table.appendText(1, IString("u"));
  table.appendText(1, IString("v"));
  const std::string text = written([&](QRXUXMLostream& x) { table.writeXML(x); });
  EXPECT_NE(std::string::npos, text.find("x-numberOfRows=\"2\"")) << text;
  EXPECT_NE(std::string::npos, text.find("<X-TR><X-TRD>0</X-TRD><X-TRD>v</X-TRD></X-TR>")) << text;
}

TEST_F(RegressionTest, anovaTableRoundTripsAndKeepsRowsReadBeforeAFailure) {
  QRXAnovaTable table;
  // The three rows have different shapes: only the regression row has an F value and its
  // probability, and the total row has no mean squares.
  table.setRegressionRow(2, 10.5, 5.25, 3, 0.01);
  table.setResidualRow(7, 12.25, 1.75);
  table.setTotalRow(9, 22.75);
  const std::string text = written([&](QRXUXMLostream& x) { table.writeXML(x); });
  QRXAnovaTable back;
  ASSERT_EQ(0, readBack(text, [&](QRXDOMDocument& d, const xercesc::DOMElement* e) {
              return back.readXML(d, e);
            }));
  double df = 0, ss = 0, ms = 0, f = 0, p = 0;
  // The getters fill their arguments, so p is checked before the next call writes new values into
  // the shared df and ss.
  back.getRegressionRow(df, ss, ms, f, p);
  EXPECT_EQ(0.01, p);
  back.getTotalRow(df, ss);
  EXPECT_EQ(22.75, ss);

  // Cuts the text just before the total row and closes the open elements again, so the document
  // parses and the failure comes from the table reader.
  const std::string cut = text.substr(0, text.find("<X-total")) + "</X-anovaTable></E>";
  QRXAnovaTable partial;
  EXPECT_EQ(-2, readBack(cut, [&](QRXDOMDocument& d, const xercesc::DOMElement* e) {
              return partial.readXML(d, e);
            }));
  // Message 7500 names the element that was not found. The rows are stored as they are read, so a
  // failed read does not leave the table as it was before.
  EXPECT_EQ(7500, QRXMsg::getLastMessageNumber());
  EXPECT_STREQ("X-total", QRXMsg::getLastMessageArg1().c_str());
  partial.getResidualRow(df, ss, ms);
  EXPECT_EQ(1.75, ms) << "rows 0 and 1 stay";
}

// --- readers ----------------------------------------------------------------------------

namespace {

const std::string kTableX =
    "<RegressionTable intercept=\"1\"><NumericPredictor name=\"x\" exponent=\"1\" "
    "coefficient=\"2\"/></RegressionTable>";

// A null argument means that the message's argument is not compared for that case.
struct Refusal {
  const char* what;
  std::string pmml;
  int32_t message;
  const char* argument;
};

}  // namespace

TEST_F(RegressionTest, readersRefuseWhatTheirVersionDoesNotAccept) {
  // The visualizer element has every attribute that the accepted document further down has, apart
  // from the lag, so the refusal can concern just that one.
  const std::string visualizer21 =
      "<Extension><X-additionalVisualizerInformation x-standardError=\"1\" "
      "x-confidenceLevel=\"0.95\" x-durbinWatsonProbability=\"0.5\"/></Extension>";
  // Version 2.0 requires an intercept and an exponent, whereas 2.1 has defaults for both. The
  // version is compared as it stands, so a trailing blank is enough for a refusal. Message 7500
  // names a missing or unusable item, and 7510 the attribute whose value is not accepted.
  const std::vector<Refusal> cases = {
      {"version 2.2", regressionPMML("2.2", kRegression21, kTableX), 7508, "2.2"},
      {"version with a blank", regressionPMML("2.1 ", kRegression21, kTableX), 7508, "2.1 "},
      {"2.0 without intercept",
       regressionPMML("2.0", kRegression20,
                      "<RegressionTable><NumericPredictor name=\"x\" exponent=\"1\" "
                      "coefficient=\"2\"/></RegressionTable>"),
       7500, "intercept"},
      {"2.0 without exponent",
       regressionPMML("2.0", kRegression20,
                      "<RegressionTable intercept=\"0\"><NumericPredictor name=\"x\" "
                      "coefficient=\"2\"/></RegressionTable>"),
       7500, "exponent"},
      {"2.1 exponent 0",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable><NumericPredictor name=\"x\" exponent=\"0\" "
                      "coefficient=\"2\"/></RegressionTable>"),
       7500, "exponent"},
      {"2.0 logit",
       regressionPMML("2.0", std::string(kRegression20) + " normalizationMethod=\"logit\"", kTableX),
       7510, "normalizationMethod"},
      {"2.0 SAS mode",
       regressionPMML("2.0", std::string(kRegression20) + " x-sASMode=\"TRUE\"", kTableX), 7513,
       nullptr},
      {"2.1 unknown function",
       regressionPMML("2.1", "functionName=\"clustering\" targetFieldName=\"y\"", kTableX), 7510,
       "functionName"},
      {"2.1 without target", regressionPMML("2.1", "functionName=\"regression\"", kTableX), 7500,
       "targetFieldName"},
      {"2.1 predictor of an unknown field",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable><NumericPredictor name=\"nope\" "
                      "coefficient=\"2\"/></RegressionTable>"),
       7515, "NumericPredictor"},
      {"2.1 visualizer without lag", regressionPMML("2.1", kRegression21, kTableX, "", visualizer21),
       7500, "x-durbinWatsonLag"},
      {"not a document", "<PMML version=\"2.1\"", 7507, nullptr},
  };
  for (const Refusal& c : cases) {
    // Each document gets a fresh model, since a failed load may leave a model partly filled.
    QRXRegressionModel model;
    EXPECT_EQ(-2, load(model, c.pmml)) << c.what;
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber()) << c.what;
    if (c.argument != nullptr) {
      EXPECT_STREQ(c.argument, QRXMsg::getLastMessageArg1().c_str()) << c.what;
    }
  }
}

// A predictor or a FieldRef of a field that is no input is refused with the
// element and the field it names: an unknown name, or the predicted field.
TEST_F(RegressionTest, aPredictorOfAFieldThatIsNoInputIsNamed) {
  // In the PredictorTerm case the first reference, x, is a real input, so the message has to name
  // the second one. The field y exists in the document but is the target, which does not count as
  // an input.
  const struct {
    const char* body;
    const char* element;
    const char* field;
  } cases[] = {
      {"<NumericPredictor name=\"nope\" coefficient=\"2\"/>", "NumericPredictor", "nope"},
      {"<NumericPredictor name=\"y\" coefficient=\"2\"/>", "NumericPredictor", "y"},
      {"<CategoricalPredictor name=\"colour\" value=\"a\" coefficient=\"2\"/>", "CategoricalPredictor",
       "colour"},
      {"<PredictorTerm coefficient=\"2\"><FieldRef field=\"x\"/><FieldRef field=\"w\"/></PredictorTerm>",
       "FieldRef of a PredictorTerm", "w"},
  };
  for (const auto& c : cases) {
    QRXRegressionModel model;
    // The message is cleared first because each of these cases expects the same number; one left
    // over from the case before would otherwise pass.
    QRXMsg::resetMessage();
    EXPECT_EQ(-2, load(model, regressionPMML("2.1", kRegression21,
                                             std::string("<RegressionTable intercept=\"1\">") + c.body +
                                                 "</RegressionTable>")))
        << c.body;
    EXPECT_EQ(7515, QRXMsg::getLastMessageNumber()) << c.body;
    EXPECT_STREQ(c.element, QRXMsg::getLastMessageArg1().c_str()) << c.body;
    EXPECT_STREQ(c.field, QRXMsg::getLastMessageArg2().c_str()) << c.body;
  }
}

TEST_F(RegressionTest, version21DefaultsInterceptAndExponentAndAcceptsMoreMethods) {
  QRXRegressionModel model;
  // The table has neither an intercept nor an exponent. Version 2.1 fills in 0 and 1, so the model
  // reads as 2x, where version 2.0 would refuse it.
  ASSERT_EQ(0, load(model, regressionPMML("2.1",
                                          std::string(kRegression21) +
                                              " normalizationMethod=\"logit\" modelName=\"m\"",
                                          "<RegressionTable><NumericPredictor name=\"x\" "
                                          "coefficient=\"2\"/></RegressionTable>")));
  ASSERT_EQ(1u, model.getTables().size());
  const QRXRegressionTable& t = model.getTables()[0];
  EXPECT_EQ(0.0, t.getIntercept());
  EXPECT_EQ(1, static_cast<QRXNumericTerm*>(t.getTerm(0))->getHighestExponent());
  EXPECT_EQ(QRXRegressionModel::normLogit, model.getNormalization());
  // The kind follows from the regression function and not from the degree, as the highest exponent
  // here is only 1.
  EXPECT_EQ(QRXRegressionModel::polynomialRegression, model.getKind());
  // The flag starts at 1 so that the 0 checked below must have been written by getModelName.
  int noName = 1;
  EXPECT_STREQ("m", model.getModelName(noName).c_str());
  EXPECT_EQ(0, noName);
  EXPECT_STREQ("2.1", model.getPMMLVersion().c_str());
  EXPECT_STREQ("y", model.getTargetFieldName().c_str());
}

TEST_F(RegressionTest, meansAreRaisedToTheExponentExceptIn20DocumentsOfTheSystemItself) {
  // Documents give the mean of x itself, while a term needs the mean of its power: 4 becomes 4^2 =
  // 16. The one combination that keeps 4 is version 2.0 together with the system's own application
  // name; either condition alone is not enough.
  struct Case {
    const char* version;
    const char* app;
    double stored;
  } cases[] = {{"2.0", "Bralto Tarnex Velmora", 4.0},
               {"2.0", "Other Maker", 16.0},
               {"2.0", "", 16.0},
               {"2.1", "Bralto Tarnex Velmora", 16.0},
               {"2.1", "", 16.0}};
  for (const Case& c : cases) {
    const std::string version(c.version);
    QRXRegressionModel model;
    ASSERT_EQ(0, load(model, regressionPMML(version, version == "2.0" ? kRegression20 : kRegression21,
                                            "<RegressionTable intercept=\"0\"><NumericPredictor "
                                            "name=\"x\" exponent=\"2\" coefficient=\"1\" "
                                            "mean=\"4\"/></RegressionTable>",
                                            c.app)))
        << c.version << " " << c.app;
    const auto* term = static_cast<QRXNumericTerm*>(model.getTables()[0].getTerm(0));
    // The means are indexed by exponent, so element 2 belongs to x^2.
    EXPECT_EQ(c.stored, term->getMeans()[2]) << c.version << " " << c.app;
  }
}

TEST_F(RegressionTest, significanceComesFromTheDataDictionary) {
  QRXRegressionModel model;
  ASSERT_EQ(0, load(model, regressionPMML("2.1", kRegression21,
                                          "<RegressionTable><NumericPredictor name=\"z\" "
                                          "coefficient=\"1\"/><CategoricalPredictor name=\"c\" "
                                          "value=\"a\" coefficient=\"0\"/></RegressionTable>")));
  const QRXRegressionTable& t = model.getTables()[0];
  // The categorical predictor has the coefficient 0 and leaves no term behind, so z is the only
  // term and has index 0.
  ASSERT_EQ(1, t.getNumberOfTerms()) << "a coefficient of 0 is skipped";
  // The predictor itself states no significance, so the 0.75 must come from the data field of z
  // that the support code writes.
  EXPECT_EQ(0.75, static_cast<QRXNumericTerm*>(t.getTerm(0))->maxSignificance());
}

TEST_F(RegressionTest, targetsOrderTheTablesOfALogisticModelAndGiveTheirPriors) {
  // The tables stand in the order B, A and the target values in the order A, B, which makes it
  // visible which of the two decides.
  const std::string body =
      "<RegressionTable intercept=\"1\" targetCategory=\"B\"/>"
      "<RegressionTable intercept=\"2\" targetCategory=\"A\"/>"
      "<Targets><Target field=\"y\" optype=\"categorical\">"
      "<TargetValue value=\"A\" userPriorProbability=\"0.3\"/>"
      "<TargetValue value=\"B\" priorProbability=\"0.5\" dataPriorProbability=\"0.5\" "
      "userPriorProbability=\"0.2\"/>"
      "</Target></Targets>";
  QRXRegressionModel model;
  ASSERT_EQ(0, load(model, regressionPMML("2.1",
                                          "functionName=\"classification\" targetFieldName=\"y\"",
                                          body, "", "", "categorical")));
  ASSERT_EQ(2u, model.getTables().size());
  // After loading, the tables follow the target values. Ties keep the first class, so this order
  // can decide a prediction.
  EXPECT_STREQ("A", model.getTables()[0].getTargetCategory().c_str());
  EXPECT_STREQ("B", model.getTables()[1].getTargetCategory().c_str());
  EXPECT_TRUE(model.isLogistic());
  EXPECT_TRUE(model.hasPriorWeights());
  EXPECT_DOUBLE_EQ(0.3 / 3.14, model.getTables()[0].getPriorWeight());
  // A states just a user prior, so its prior probability holds the missing marker and not 0, which
  // would be a real probability.
  EXPECT_EQ(QRX_MISSING_REAL, model.getTables()[0].getPriorProbability());
}

TEST_F(RegressionTest, modelQualityIsReadFromElementsNamedAfterTheFigures) {
  // The figure is read from a child element that bears its name and carries it as an attribute of
  // that name again. Set on the parent alone, it is ignored and the model still loads.
  const std::string asAttribute = "<Extension><X-modelQuality x-rSquared=\"0.9\"/></Extension>";
  const std::string asElements =
      "<Extension><X-modelQuality><x-rSquared x-rSquared=\"0.9\"/>"
      "<x-adjustedRSquared x-adjustedRSquared=\"0.8\"/></X-modelQuality></Extension>";
  QRXRegressionModel first;
  ASSERT_EQ(0, load(first, regressionPMML("2.1", kRegression21, kTableX, "", asAttribute)));
  // A figure that was not read is a null pointer, so callers have to check it before they use the
  // value.
  EXPECT_EQ(nullptr, first.getRSquared());
  QRXRegressionModel second;
  ASSERT_EQ(0, load(second, regressionPMML("2.1", kRegression21, kTableX, "", asElements)));
  ASSERT_NE(nullptr, second.getRSquared());
  EXPECT_EQ(0.9, *second.getRSquared());
  EXPECT_EQ(0.8, *second.getAdjustedRSquared());
  EXPECT_EQ(nullptr, second.getAnovaTable()) << "no visualizer information, no ANOVA table";
}

TEST_F(RegressionTest, version11ModelMakesItsOwnFieldsAndMergesTheirPredictors) {
  // This version has no mining schema, and the predictor c is not even in the data dictionary, so
  // the input fields can come just from the predictors. The target is t, which leaves y free to be
  // an input.
  const std::string pmml =
      "<PMML version=\"1.1\"><Header copyright=\"c\"/><DataDictionary>"
      "<DataField name=\"x\" optype=\"continuous\"/><DataField name=\"y\" optype=\"continuous\"/>"
      "</DataDictionary><RegressionModel targetVariableName=\"t\">"
      "<RegressionTable intercept=\"0.5\">"
      "<NumericPredictor name=\"x\" exponent=\"1\" coefficient=\"1\" mean=\"2\"/>"
      "<NumericPredictor name=\"y\" exponent=\"1\" coefficient=\"3\"/>"
      "<NumericPredictor name=\"x\" exponent=\"2\" coefficient=\"2\" mean=\"3\"/>"
      "<CategoricalPredictor name=\"c\" value=\"u\" coefficient=\"10\"/>"
      "</RegressionTable></RegressionModel></PMML>";
  QRXRegressionModel model;
  ASSERT_EQ(0, load(model, pmml));
  const QRXRegressionTable& t = model.getTables()[0];
  // Four predictors give three terms, because the second one of x joins the first although y
  // stands between them.
  ASSERT_EQ(3, t.getNumberOfTerms());
  const auto* x = static_cast<QRXNumericTerm*>(t.getTerm(0));
  EXPECT_EQ(2, x->getNumberOfEntries());
  // The mean of 3 given for the exponent 2 is stored as 3^2 = 9.
  EXPECT_EQ(9.0, x->getMeans()[2]);
  EXPECT_EQ(2, t.getHighestExponent());
  EXPECT_EQ(QRXRegressionModel::polynomialRegression, model.getKind());
  std::unique_ptr<QRXArray<QRXField*>> fields(model.getActiveFields());
  ASSERT_EQ(3, fields->size());
  setNumber(model.findActiveField(QRXString("x")), 2.0);
  setNumber(model.findActiveField(QRXString("y")), 1.0);
  setText(model.findActiveField(QRXString("c")), "u");
  // At x = 2, y = 1 and c = u the sum is 0.5 + 2 + 2 * 4 + 3 + 10 = 23.5.
  EXPECT_DOUBLE_EQ(0.5 + 2 + 8 + 3 + 10, model.getTables()[0].predict(1));
}

TEST_F(RegressionTest, visualizerInformationBringsTheAnovaAndFittingTables) {
  // The ANOVA and fitting tables are nested in the visualizer element, so they are read just when
  // that element is there.
  const std::string extension =
      "<Extension><X-additionalVisualizerInformation x-standardError=\"1.5\" "
      "x-confidenceLevel=\"0.95\" x-durbinWatsonProbability=\"0.5\" x-durbinWatsonLag=\"3\">"
      "<X-anovaTable><X-regression x-degreeOfFreedom=\"1\" x-sumOfSquares=\"2\" "
      "x-meanSquares=\"3\" x-fValue=\"4\" x-fProbability=\"0.05\"/>"
      "<X-residual x-degreeOfFreedom=\"5\" x-sumOfSquares=\"6\" x-meanSquares=\"7\"/>"
      "<X-total x-degreeOfFreedom=\"8\" x-sumOfSquares=\"9\"/></X-anovaTable>"
      "<X-fittingTable><X-StatTable x-numberOfColumns=\"1\"><X-TH><X-THD>R</X-THD></X-TH>"
      "<X-TR><X-TRD>0.9</X-TRD></X-TR></X-StatTable></X-fittingTable>"
      "</X-additionalVisualizerInformation></Extension>";
  QRXRegressionModel model;
  ASSERT_EQ(0, load(model, regressionPMML("2.1", kRegression21, kTableX, "", extension)));
  EXPECT_EQ(3, model.getDurbinWatsonLag());
  EXPECT_EQ(1.5, model.getStandardError());
  ASSERT_NE(nullptr, model.getAnovaTable());
  double df = 0, ss = 0;
  // The total row is the last one in the ANOVA table, so finding its 9 shows that the whole table
  // was read.
  model.getAnovaTable()->getTotalRow(df, ss);
  EXPECT_EQ(9.0, ss);
  ASSERT_NE(nullptr, model.getFittingTable());
  EXPECT_STREQ("0.9", model.getFittingTable()->getText(0, 0)->asQRXString().c_str());
}

// --- writer -----------------------------------------------------------------------------

namespace {

// y = 1 + 3x + 0.5x^2 + 2z^3, stored means 2 (x), 9 (x^2), -8 (z^3).
void polynomial(QRXRegressionModel& model, int withTables) {
  QRXNumericField* x = new QRXNumericField("x", 0, QRX_FT_NUMERIC);
  QRXNumericField* z = new QRXNumericField("z", 0, QRX_FT_NUMERIC);
  // The fields are given to the model and not to the table, because the table is a local variable
  // and is copied below.
  model.addOwnField(x);
  model.addOwnField(z);
  model.setTargetFieldName(QRXString("y"));
  QRXRegressionTable table;
  table.setIntercept(1.0);
  // The mean of 9 is that of x^2 and is stored in its raised form, as the readers store it. The
  // two significances differ so that the written one shows which was chosen.
  QRXNumericTerm tx(x, 3.0, 1, 2.0, 0.9);
  tx.addExponent(x, 0.5, 2, 9.0, 0.95);
  table.addTerm(tx);
  // A negative mean under an odd exponent checks that the root keeps its sign. The missing marker
  // as significance stands for none at all.
  table.addTerm(QRXNumericTerm(z, 2.0, 3, -8.0, QRX_MISSING_REAL));
  // The vector takes a copy. The table does not own its fields, so the copy still points to the
  // model's x and z after this local one is gone.
  model.getTables().push_back(table);
  model.setKind(QRXRegressionModel::polynomialRegression);
  model.setRSquared(0.75);
  if (withTables) {
    // Handed over without a delete here, like the fitting table below; the ANOVA rows keep their
    // defaults, as the tests that use it look at the fitting table instead.
    model.setAnovaTable(new QRXAnovaTable());
    auto* fitting = new QRXStatTable();
    fitting->init(1);
    fitting->makeNumberColumn(0);
    fitting->setColumnName(0, IString("R"));
    fitting->appendNumber(0, 0.125);
    model.setFittingTable(fitting);
  }
}

}  // namespace

TEST_F(RegressionTest, writerDescribesTheFirstTableWithMeansAsRoots) {
  QRXRegressionModel model;
  polynomial(model, 0);
  const std::string file = te.file("model.pmml");
  // In spite of its name, this call writes a version 2.1 document, as the first expected piece
  // shows; savePMMLVersion20 is the one for 2.0.
  ASSERT_EQ(0, model.savePMML20(file.c_str()));
  const std::string text = readFile(file);
  // The means are written as roots: 9 under the exponent 2 becomes 3, and -8 under the exponent 3
  // becomes -2. The field x gets the larger of its two significances, 0.95. The three fields are
  // x, z and the target y, which has no field object in the model.
  for (const char* piece :
       {"<PMML version=\"2.1\"", "<Application name=\"Bralto Tarnex Velmora\" version=\"2.1\"",
        "numberOfFields=\"3\"", "<DataField name=\"x\" optype=\"continuous\" x-significance=\"0.95\"",
        "functionName=\"regression\" algorithmName=\"polynomialRegression\" "
        "modelType=\"stepwisePolynomialRegression\" targetFieldName=\"y\"",
        "<MiningField name=\"x\" usageType=\"active\"", "<MiningField name=\"y\" usageType=\"predicted\"",
        "<RegressionTable intercept=\"1\"",
        "<NumericPredictor name=\"x\" exponent=\"1\" coefficient=\"3\" mean=\"2\"",
        "<NumericPredictor name=\"x\" exponent=\"2\" coefficient=\"0.5\" mean=\"3\"",
        "<NumericPredictor name=\"z\" exponent=\"3\" coefficient=\"2\" mean=\"-2\""}) {
    EXPECT_NE(std::string::npos, text.find(piece)) << piece << "\n" << text;
  }
  EXPECT_EQ(std::string::npos, text.find("modelName")) << text;
  // The R squared is set in this model, but without an ANOVA table not even that figure is
  // written.
  EXPECT_EQ(std::string::npos, text.find("Extension")) << "no ANOVA table, no extension";
  // No significance was set for z, so the attribute is left out rather than written with the
  // marker's value.
  EXPECT_EQ(std::string::npos, text.find("<DataField name=\"z\" optype=\"continuous\" x-sig"));
}

TEST_F(RegressionTest, writtenModelsReadBackWithTheSameStoredMeans) {
  // The same model goes through both writers. The second round also sets the adjusted R squared,
  // so that its presence and its absence are each checked once.
  for (int version20 = 0; version20 < 2; ++version20) {
    QRXRegressionModel model;
    polynomial(model, 1);
    model.setModelName(QRXString("poly"));
    if (version20) model.setAdjustedRSquared(0.5);
    const std::string file = te.file("round.pmml");
    ASSERT_EQ(0, version20 ? model.savePMMLVersion20(file.c_str()) : model.savePMML20(file.c_str()));
    const std::string text = readFile(file);
    EXPECT_NE(std::string::npos, text.find("modelName=\"poly\""));
    EXPECT_NE(std::string::npos, text.find("<X-modelQuality x-rSquared=\"0.75\"")) << text;
    EXPECT_NE(std::string::npos, text.find("<X-StatTable x-numberOfRows=\"1\" x-numberOfColumns=\"1\"")) << text;

    QRXRegressionModel back;
    ASSERT_EQ(0, load(back, text)) << text;
    ASSERT_NE(nullptr, back.getRSquared()) << "a written model reads back with its R squared\n" << text;
    EXPECT_EQ(0.75, *back.getRSquared());
    if (version20) {
      ASSERT_NE(nullptr, back.getAdjustedRSquared());
      EXPECT_EQ(0.5, *back.getAdjustedRSquared());
    } else {
      EXPECT_EQ(nullptr, back.getAdjustedRSquared()) << "none written, none read";
    }
    const auto* x = static_cast<QRXNumericTerm*>(back.getTables()[0].getTerm(0));
    const auto* z = static_cast<QRXNumericTerm*>(back.getTables()[0].getTerm(1));
    // The two versions may hold the means in different forms, but writer and reader have to agree
    // on them: either way the raised values 9 and -8 come back.
    EXPECT_DOUBLE_EQ(9.0, x->getMeans()[2]) << "version 2.0: " << version20;
    EXPECT_DOUBLE_EQ(-8.0, z->getMeans()[3]) << "version 2.0: " << version20;
    ASSERT_NE(nullptr, back.getFittingTable());
    // The number 0.125 was stored in a number column and returns as text, since a fitting table is
    // read back as texts.
    EXPECT_STREQ("0.125", back.getFittingTable()->getText(0, 0)->asQRXString().c_str());
  }
}

TEST_F(RegressionTest, writerRefusesNullNamesEmptyModelsAndUnwritableFiles) {
  QRXRegressionModel empty;
  // A model without tables has nothing to describe and is refused, although the file name is fine.
  EXPECT_EQ(-2, empty.savePMML20(te.file("e.pmml").c_str()));
  QRXRegressionModel model;
  polynomial(model, 0);
  EXPECT_EQ(-2, model.savePMML20(nullptr));
  // The null name and the path that cannot be opened both return -2, so the message number tells a
  // caller which of the two it was.
  EXPECT_EQ(7505, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(-2, model.savePMML(te.file("no/such/dir.pmml").c_str()));
  EXPECT_EQ(7501, QRXMsg::getLastMessageNumber());
}
