// The predicate registry, its eight comparison built-ins, and literals and
// conditions read from parameter text.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXField.h"
#include "QRXNumericField.h"
#include "QRXPredicate.h"
#include "test_term_support.h"

namespace {

// Calls registered predicates by name on hand-made fields, then reads whole conditions from text
// and evaluates them. holds() looks a predicate up and reduces its answer to 0 or 1, and
// comparisons() joins six such answers into one word that the tables of cases can state. The
// condition tests work against one loaded record, because field arguments in the text refer to the
// fields of that source. The registry is shared by the whole process, so what one test registers
// is visible to the others.
int holds(const char* predicate, std::vector<QRXField*> fields) {
  const QRXPredicate* p = QRXPredicate::get(predicate);
  EXPECT_NE(nullptr, p) << predicate;
  return p->getFunction()(fields.data(), static_cast<int32_t>(fields.size())) != 0 ? 1 : 0;
}

// The answers of =, <>, <, <=, >, >= for one pair, as a word of 0 and 1.
std::string comparisons(QRXField* a, QRXField* b) {
  // Equal values give "100101", since =, <= and >= hold. A smaller left side gives "011100" and a
  // larger one "010011".
  std::string out;
  for (const char* p : {"=", "<>", "<", "<=", ">", ">="}) out += holds(p, {a, b}) ? '1' : '0';
  return out;
}

TEST(PredicateTest, theBuiltInsAreRegisteredInOrder) {
  std::unique_ptr<QRXArray<char*>> names(QRXPredicate::getPredicateNames());
  std::vector<std::string> got;
  // Stops after eight names because other tests may have registered further predicates by now; the
  // built-ins must come first in any case.
  for (int32_t i = 0; i < names->size() && i < 8; ++i) got.push_back((*names)[i]);
  EXPECT_EQ((std::vector<std::string>{"equal", "lessp", "=", "<>", "<", "<=", ">", ">="}), got);
  EXPECT_EQ(nullptr, QRXPredicate::get("EQUAL")) << "names are compared byte for byte";
  EXPECT_EQ(2, QRXPredicate::get("<")->getNbOfArguments());
}

TEST(PredicateTest, comparisonsUseNumbersOnlyWhenBothFieldsAreNumeric) {
  QRXNumericField three(3.0);
  QRXNumericField two(2.0);
  QRXNumericField ten(10.0);
  QRXNumericField threeAndAHalf(3.5);
  QRXCategoricalField text3("3");
  QRXCategoricalField text3dot0("3.0");
  QRXCategoricalField abc("abc");
  QRXCategoricalField abd("abd");
  QRXCategoricalField ab("ab");
  QRXCategoricalField empty("");
  QRXCategoricalField a("a");
  // Compared as signed char this byte would be negative and sort before a, which would turn the
  // expected answer round.
  QRXCategoricalField high("\xc3\xa9");  // a byte above 0x7f sorts after ASCII
  // The numbers 2 and 10 compare by value, so 2 is below; as texts "2" would come after "10". As
  // soon as one side is categorical, texts decide: 3 equals "3" but is below "3.0", of which it is
  // a prefix, and 3.5 is above "3".
  const struct {
    QRXField* left;
    QRXField* right;
    const char* expected;  // =, <>, <, <=, >, >=
  } cases[] = {
      {&three, &text3, "100101"}, {&three, &text3dot0, "011100"},
      {&two, &ten, "011100"},     {&ten, &two, "010011"},
      {&three, &three, "100101"}, {&abc, &abd, "011100"},
      {&ab, &abc, "011100"},      {&empty, &a, "011100"},
      {&high, &a, "010011"},      {&threeAndAHalf, &text3, "010011"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, comparisons(c.left, c.right))
        << c.left->getStringValue() << " against " << c.right->getStringValue();
  }
  EXPECT_EQ(1, holds("equal", {&three, &three}));
  EXPECT_EQ(0, holds("equal", {&three, &two}));
  EXPECT_EQ(1, holds("lessp", {&two, &ten}));
  EXPECT_EQ(0, holds("lessp", {&ten, &two}));
}

TEST(PredicateTest, aMissingValueOrAWrongCountMakesTheTestsFalseAndTheirComplementsTrue) {
  QRXNumericField one(1.0);
  // Holds the same number as the other field, so a test that ignored validity would find the two
  // equal.
  QRXNumericField missing(1.0);
  missing.allValuesAreValid(0);
  missing.setValidity(0);
  // Three answers are complements: <> of =, > of <= and >= of <. As a missing value is neither
  // equal nor below, these three come out true, and swapping the sides changes nothing.
  EXPECT_EQ("010011", comparisons(&one, &missing));
  EXPECT_EQ("010011", comparisons(&missing, &one));
  EXPECT_EQ(0, holds("equal", {&one, &missing}));
  EXPECT_EQ(0, holds("lessp", {&missing, &one}));
  // One argument too few and one too many; both count as a failed basic test, so the complements
  // are true again.
  for (const std::vector<QRXField*>& wrong :
       {std::vector<QRXField*>{&one}, std::vector<QRXField*>{&one, &one, &one}}) {
    EXPECT_EQ(0, holds("=", wrong));
    EXPECT_EQ(1, holds("<>", wrong));
    EXPECT_EQ(1, holds(">=", wrong));
    EXPECT_EQ(0, holds("equal", wrong));
  }
}

// Follows the same rule as missing values: = and < fail, and their complements hold. This differs
// from the C++ operators, where > and >= are false for such a value too.
TEST(PredicateTest, notANumberIsNeitherEqualToNorBelowAnything) {
  QRXNumericField nan(std::nan(""));
  QRXNumericField five(5.0);
  EXPECT_EQ("010011", comparisons(&nan, &five));
  EXPECT_EQ("010011", comparisons(&five, &nan));
  // Even compared with itself the value is not equal, so a shortcut on identical field pointers
  // would break this.
  EXPECT_EQ("010011", comparisons(&nan, &nan));
  EXPECT_EQ(0, holds("equal", {&nan, &nan}));
  EXPECT_EQ(0, holds("lessp", {&nan, &five}));
}

// Ignores its arguments; the tests need only its address, to see which function the registry holds
// under a name.
int always(QRXField**, int32_t) { return 1; }

TEST(PredicateTest, registrationRefusesTakenNamesAndIncompleteDeclarations) {
  const QRXPredicateFunction equal = QRXPredicate::get("equal")->getFunction();
  short status = 0;
  {
    // The refused objects in this test are locals that die at the end of their block, so the
    // registry must not keep a pointer to them.
    QRXPredicate second(status, "equal", always,
                        QRXExtendedFieldType::signature(QRX_CARD_SINGLE, QRX_FDT_OTHER), 2);
    EXPECT_EQ(-2, status);
  }
  // Also shows that destroying the refused object did not take the entry of the same name with it.
  EXPECT_EQ(equal, QRXPredicate::get("equal")->getFunction()) << "the first stays";
  {
    QRXPredicate unnamed(status, "", always,
                         QRXExtendedFieldType::signature(QRX_CARD_SINGLE, QRX_FDT_OTHER), 2);
    EXPECT_EQ(-2, status);
    QRXPredicate unsigned_(status, "withoutSignature", always, nullptr, 2);
    EXPECT_EQ(-2, status);
    // A signature that is present but has no entries is refused just like a null one.
    QRXPredicate emptySignature(status, "emptySignature", always,
                                new QRXArray<QRXExtendedFieldType*>(nullptr, 2), 2);
    EXPECT_EQ(-2, status);
  }
  EXPECT_EQ(nullptr, QRXPredicate::get("withoutSignature"));

  // A registered predicate belongs to the registry from now on.
  const std::string name = "alwaysTrue";
  // When the tests are repeated in one process the name is already taken, and a second
  // registration would be refused; the checks after the block hold either way.
  if (QRXPredicate::get(name.c_str()) == nullptr) {
    new QRXPredicate(status, name.c_str(), always,
                     QRXExtendedFieldType::signature(QRX_CARD_SINGLE, QRX_FDT_OTHER), 0);
    EXPECT_EQ(0, status);
  }
  ASSERT_NE(nullptr, QRXPredicate::get(name.c_str()));
  EXPECT_EQ(always, QRXPredicate::get(name.c_str())->getFunction());
}

// --- literals and conditions from text ------------------------------------------------

class ConditionTest : public TermTest {
 protected:
  // Loads the single record, so that age holds 20 and sex holds F when a condition is evaluated.
  void SetUp() override {
    TermTest::SetUp();
    source = table("people", {{"age", QRX_FT_NUMERIC}, {"sex", QRX_FT_CATEGORICAL}}, {{"20", "F"}});
    ASSERT_EQ(0, source->open());
    ASSERT_EQ(1, source->getNextRecord());
  }
  // The conditions are locals of the test bodies and are gone by now, so the fields they may refer
  // to can be deleted.
  void TearDown() override {
    source->close();
    deleteOwned();
    TermTest::TearDown();
  }
  std::unique_ptr<QRXDisjunctiveNF> read(const std::string& text, int32_t n, short& status) {
    std::istringstream in(text);
    // The same owned list is handed to each read of a test, which lets fields gathered over
    // several cases be released together at the end.
    return std::unique_ptr<QRXDisjunctiveNF>(
        new QRXDisjunctiveNF(status, n, in, source.get(), owned));
  }
  // Deletes the fields first and then the array that lists them. The list is still null if no read
  // has created it, and it is set back to null so that a second call does nothing.
  void deleteOwned() {
    if (owned == nullptr) return;
    for (int32_t i = 0; i < owned->size(); ++i) delete (*owned)[i];
    delete owned;
    owned = nullptr;
  }
  std::unique_ptr<QRXMatrixDataCursor> source;
  QRXArray<QRXField*>* owned = nullptr;
};

// After the count, each literal gives a sign, a predicate and its number of arguments, then one
// line per argument: F and a column name, or C with a type and a value. An unknown type, as in
// "Cxyz 1", is reported as a column called "xyz 1". The two negative counts fail without any
// report.
TEST_F(ConditionTest, readingFailuresReportWhatWasWrong) {
  const struct {
    const char* text;
    Reports reports;
    std::vector<std::string> args;
  } cases[] = {
      {"conjunctions 1\n+ equal 3\nFage\nFage\nFage\n", {"E 2102"}, {"equal", "2", "3"}},
      {"conjunctions 1\n+ between 2\nFage\nFage\n", {"E 2066"}, {"between", "", ""}},
      {"conjunctions 1\n* = 2\nFage\nFage\n", {"E 2002"}, {"*", "+, -", ""}},
      {"conjunction 1\n", {"E 2001"}, {"conjunction", "conjunctions", ""}},
      {"conjunctions 1\n+ = 2\nFage\nFheight\n", {"E 2009"}, {"people", "height", ""}},
      {"conjunctions 1\n+ = 2\nFage\nCxyz 1\n", {"E 2009"}, {"people", "xyz 1", ""}},
      {"conjunctions 1\n+ equal 2\nFage\nFsex\n", {"E 2101"}, {"equal", "2", "single"}},
      {"conjunctions -1\n", {}, {}},
      {"conjunctions 1\n+ = -2\n", {}, {}},
  };
  for (const auto& c : cases) {
    QRXBuffer::clearAuxBuffer();
    // Only the reports after this position belong to the current case, so what came before cannot
    // disturb the comparison.
    const size_t before = raised().size();
    short status = 0;
    auto condition = read(c.text, 1, status);
    EXPECT_EQ(-2, status) << c.text;
    // A condition that failed to read is left empty, not half filled.
    EXPECT_EQ(0, condition->getNbOfConjunctions()) << c.text;
    const Reports all = raised();
    EXPECT_EQ(c.reports, Reports(all.begin() + static_cast<long>(before), all.end())) << c.text;
    // Cases without a report have no arguments to compare.
    if (!c.args.empty()) {
      const std::vector<std::string> args = lastArgs();
      for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(c.args[i], args[i]) << c.text;
    }
  }
}

// Literals under one "conjunctions" count must all hold, while of the n groups one is enough. With
// age 20 and sex F, "age > 30" fails but "sex = F" holds, so the two groups give 1. A minus sign
// negates its literal: "sex = M" is false and counts as true.
TEST_F(ConditionTest, conjunctionsAndLiteralsCombine) {
  // age is 20, sex is F.
  const struct {
    const char* text;
    // Number of groups to read. With 0 nothing is read and the condition holds, as does a group
    // without literals.
    int32_t n;
    int holds;
  } cases[] = {
      {"conjunctions 0\n", 1, 1},
      {"", 0, 1},
      {"conjunctions 2\n+ < 2\nFage\nCnum 30\n+ = 2\nFsex\nCcat M\n", 1, 0},
      {"conjunctions 2\n+ < 2\nFage\nCnum 30\n- = 2\nFsex\nCcat M\n", 1, 1},
      {"conjunctions 1\n+ > 2\nFage\nCnum 30\nconjunctions 1\n+ = 2\nFsex\nCcat F\n", 2, 1},
      {"conjunctions 1\n+ > 2\nFage\nCnum 30\nconjunctions 1\n+ = 2\nFsex\nCcat M\n", 2, 0},
      {"conjunctions 1\n+ >= 2\nFage\nCcont 20\n", 1, 1},
      {"conjunctions 1\n- equal 2\nFage\nCnum 20\n", 1, 0},
  };
  for (const auto& c : cases) {
    QRXBuffer::clearAuxBuffer();
    short status = -1;
    auto condition = read(c.text, c.n, status);
    ASSERT_EQ(0, status) << c.text;
    EXPECT_EQ(c.holds, condition->eval()) << c.text;
  }
  EXPECT_TRUE(raised().empty());
}

}  // namespace
