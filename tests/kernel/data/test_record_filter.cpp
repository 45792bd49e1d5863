// Record filters read from parameter text, over the rows of a table.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QRXNumericField.h"
#include "QRXRecordFilter.h"
#include "QRXTerm.h"
#include "test_term_support.h"

namespace {

// Each test reads a filter from text, hands it to the table and compares the ages of the rows that
// get through.
class RecordFilterTest : public TermTest {
 protected:
  void SetUp() override {
    TermTest::SetUp();
    // The rows include one without a sex, one without an age and one whose sex is a blank, to show
    // how filters treat missing values.
    source = table("people", {{"age", QRX_FT_NUMERIC}, {"sex", QRX_FT_CATEGORICAL}},
                   {{"25", "M"},
                    {"35", "F"},
                    {"45", "M"},
                    {"29", nullptr},
                    {nullptr, "F"},
                    {"31", " "},
                    {"30", "M"}});
  }
  // The ages (or "?") of the rows the source delivers with the filter.
  std::string passing(std::unique_ptr<QRXRecordFilter> filter) {
    // The filter leaves the unique_ptr here and goes over to the source. Setting nullptr at the
    // end detaches it, so the next call starts without a filter.
    source->setRecordFilter(filter.release());
    QRXField* age = field(*source, "age");
    std::string out;
    EXPECT_EQ(0, source->open());
    while (source->getNextRecord() != 0) {
      out += age->isValidValue() ? age->getStringValue() : "?";
      out += " ";
    }
    source->close();
    source->setRecordFilter(nullptr);
    return out;
  }
  std::unique_ptr<QRXRecordFilter> read(const std::string& text, int32_t n, short& status) {
    QRXBuffer::clearAuxBuffer();
    std::istringstream in(text);
    // The constructor reports failure through status, so the pointer is set even when reading
    // failed.
    return std::unique_ptr<QRXRecordFilter>(new QRXRecordFilter(status, n, in, source.get()));
  }
  std::unique_ptr<QRXMatrixDataCursor> source;
};

TEST_F(RecordFilterTest, ageBelowThirtyOrSexFemale) {
  // Starts at -1 so that 0 proves the constructor set it.
  short status = -1;
  auto filter = read(
      "conjunctions 1\n"
      "+ < 2\n"
      "Fage\n"
      "Cnum 30\n"
      "conjunctions 1\n"
      "+ = 2\n"
      "Fsex\n"
      "Ccat F\n",
      2, status);
  ASSERT_EQ(0, status);
  // Conjunctions are joined by "or". 25 and 29 pass by age, 35 and the row without an age pass as
  // "F", and 30 fails because the test is strictly below.
  EXPECT_EQ("25 35 29 ? ", passing(std::move(filter)));
  EXPECT_TRUE(raised().empty());
}

TEST_F(RecordFilterTest, aMissingValueFailsEqualityAndPassesItsNegations) {
  const struct {
    const char* literal;
    const char* passing;
  } cases[] = {
      {"+ = 2\nFsex\nCcat M\n", "25 45 30 "},
      {"- = 2\nFsex\nCcat M\n", "35 29 ? 31 "},
      {"+ <> 2\nFsex\nCcat M\n", "35 29 ? 31 "},
  };
  for (const auto& c : cases) {
    short status = -1;
    auto filter = read(std::string("conjunctions 1\n") + c.literal, 1, status);
    ASSERT_EQ(0, status) << c.literal;
    // The rows aged 29 and 31 have a missing and a blank sex. Both fail "= M" but pass the negated
    // literal and "<>".
    EXPECT_EQ(c.passing, passing(std::move(filter))) << c.literal;
  }
}

TEST_F(RecordFilterTest, aConjunctionWithoutLiteralsPassesEveryRecord) {
  short status = -1;
  // No age is above 100, so the first conjunction passes nothing and each row gets through by the
  // empty second one.
  auto filter = read("conjunctions 1\n+ > 2\nFage\nCnum 100\nconjunctions 0\n", 2, status);
  ASSERT_EQ(0, status);
  EXPECT_EQ("25 35 45 29 ? 31 30 ", passing(std::move(filter)));
}

TEST_F(RecordFilterTest, aFilterThatFailedToReadHoldsNothingAndPassesNothing) {
  short status = 0;
  // The constant of the first literal is made before the second one fails.
  auto filter = read("conjunctions 2\n+ = 2\nFsex\nCcat F\n+ = 2\nFsex\nFnone\n", 1, status);
  EXPECT_EQ(-2, status);
  EXPECT_EQ((Reports{"E 2009"}), raised());
  // A failed filter differs from an empty conjunction: it passes no record at all.
  EXPECT_EQ("", passing(std::move(filter)));
}

TEST_F(RecordFilterTest, aLiteralCanTestAComputedField) {
  std::istringstream termText("function sum 2\nFage\nFage\n");
  QRXTerm<double>* term = nullptr;
  ASSERT_EQ(0, QRXTerm<double>::readTerm(termText, "twice", QRX_FT_CONTINUOUS, QRX_CARD_SINGLE,
                                         source.get(), term));
  QRXNumericField twice("twice", QRX_FT_CONTINUOUS, term);
  twice.setComputedFunction();
  // The computed field has to be known to the source before the filter text names it.
  source->addComputedField(&twice);
  short status = -1;
  auto filter = read("conjunctions 1\n+ > 2\nFtwice\nCnum 60\n", 1, status);
  ASSERT_EQ(0, status);
  // Doubled ages are 50, 70, 90, 58, missing, 62 and 60. A missing sum fails the comparison, and
  // 60 is not above 60.
  EXPECT_EQ("35 45 31 ", passing(std::move(filter)));
}

}  // namespace
