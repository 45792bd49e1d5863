/*
 * Exercises QRXMatrix and QRXMatrix0 over real, integer and text elements: index checks, symmetric
 * writes, refused dimensions, the text form, copies and printing. QRXMatrix counts rows and
 * columns from 1, QRXMatrix0 from 0. The round trips save a matrix into a string, compare that
 * text character by character, and load it back to compare the elements. Errors come back as
 * numeric statuses, and a refused matrix is left empty, with its default value still readable.
 */
#include <cfloat>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "IString.h"
#include "QRXMatrix.h"
#include "QRXString.h"

namespace {

class TextMatrixTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so no test works with strings
  // while the converter is unset.
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

template <class M>
std::string saved(const M& m) {
  std::ostringstream out;
  m.save(out);
  return out.str();
}

TEST_F(TextMatrixTest, positionsOutsideTheMatrixReadAsTheDefault) {
  // Starting at -1 makes the later check for 0 prove that the constructor wrote the status.
  int32_t status = -1;
  // The fourth argument is the default value and the fifth the symmetry flag. The default also
  // fills the new elements, so position 1,1 reads -1.0 before it is written.
  QRXMatrix<double> one(status, 3, 3, -1.0, 0);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(one.getValue(0, 0), -1.0);
  EXPECT_EQ(one.getValue(4, 1), -1.0);
  EXPECT_EQ(one.getValue(1, 1), -1.0);
  EXPECT_EQ(one.setValue(1, 1, 7.0), 0);
  EXPECT_EQ(one.getValue(1, 1), 7.0);
  EXPECT_EQ(one.getValue(3, 3), -1.0);
  EXPECT_EQ(one.setValue(3, 3, 9.0), 0);
  EXPECT_EQ(one.getValue(3, 3), 9.0);

  QRXMatrix0<double> zero(status, 3, 3, -1.0, 0);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(zero.setValue(0, 0, 5.0), 0);
  EXPECT_EQ(zero.getValue(0, 0), 5.0);
  // Counted from 0, position 3,3 lies one past the last element 2,2; in the matrix above it was
  // the last element.
  EXPECT_EQ(zero.getValue(3, 3), -1.0);
  EXPECT_EQ(zero.getValue(-1, 0), -1.0);
}

TEST_F(TextMatrixTest, setValueChecksRowThenColumn) {
  int32_t status = -1;
  QRXMatrix<int32_t> one(status, 3, 3, 0, 0);
  QRXMatrix0<int32_t> zero(status, 3, 3, 0, 0);
  // Position 4,4 is wrong in both respects and gives the row status 1032, so 1033 implies that the
  // row was valid. The bounds follow the class even through the base pointer: 3,3 is accepted by
  // one, while zero refuses row 3.
  const struct {
    const QRXBaseMatrix<int32_t>* m;
    int32_t row, column, status;
  } cases[] = {
      {&one, 4, 1, 1032}, {&one, 0, 1, 1032}, {&one, 1, 0, 1033}, {&one, 1, 4, 1033},
      {&one, 4, 4, 1032}, {&one, 3, 3, 0},    {&zero, 3, 0, 1032}, {&zero, 0, 3, 1033},
      {&zero, 0, -1, 1033}, {&zero, 2, 2, 0},
  };
  for (const auto& c : cases) {
    // The table holds const pointers to objects that are not const themselves, so writing after
    // the cast is well defined.
    auto* m = const_cast<QRXBaseMatrix<int32_t>*>(c.m);
    EXPECT_EQ(m->setValue(c.row, c.column, 1), c.status) << c.row << "," << c.column;
  }
}

TEST_F(TextMatrixTest, symmetricMatricesMirrorEveryWrite) {
  int32_t status = -1;
  QRXMatrix<double> m(status, 3, 3, 0.0, 1);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(m.isSymmetrical(), 1);
  EXPECT_EQ(m.setValue(1, 2, 5.0), 0);
  EXPECT_EQ(m.getValue(2, 1), 5.0);
  EXPECT_EQ(m.getValue(1, 2), 5.0);
  // This write lies below the diagonal and the one before above it, so mirroring is shown in both
  // directions.
  EXPECT_EQ(m.setValue(3, 1, 6.0), 0);
  EXPECT_EQ(m.getValue(1, 3), 6.0);
}

TEST_F(TextMatrixTest, constructionRefusesUnusableDimensions) {
  // Rows are checked before columns, so 0 x 0 gives 1030. A symmetric matrix must be square: 2 x 3
  // fails with the flag and passes without it.
  const struct {
    int32_t rows, columns;
    int symmetric;
    int32_t status;
  } cases[] = {
      {0, 3, 0, 1030}, {-2, 3, 0, 1030}, {3, 0, 0, 1031}, {0, 0, 0, 1030},
      {2, 3, 1, 1034}, {3, 3, 1, 0},     {2, 3, 0, 0},
  };
  for (const auto& c : cases) {
    int32_t status = -1;
    QRXMatrix<double> m(status, c.rows, c.columns, -1.0, c.symmetric);
    EXPECT_EQ(status, c.status) << c.rows << "x" << c.columns;
    if (c.status != 0) {
      EXPECT_EQ(m.getNbRows(), 0);
      EXPECT_EQ(m.getNbColumns(), 0);
      EXPECT_EQ(m.getValue(1, 1), -1.0);
      // With no rows every position is out of range, so a write fails on the row check.
      EXPECT_EQ(m.setValue(1, 1, 2.0), 1032);
    }
  }
}

TEST_F(TextMatrixTest, aRealMatrixIsSavedAndLoadedBack) {
  int32_t status = -1;
  QRXMatrix<double> m(status, 2, 2, 0.0, 0);
  m.setValue(1, 1, 1.0);
  m.setValue(1, 2, 2.5);
  m.setValue(2, 1, 3.0);
  m.setValue(2, 2, 4.0);
  const std::string text = saved(m);
  EXPECT_EQ(text, "2 2 0\n1 2.5 3 4\n");

  std::istringstream in(text + "next");
  QRXMatrix<double> loaded(status, in);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(loaded.getNbRows(), 2);
  EXPECT_EQ(loaded.getNbColumns(), 2);
  EXPECT_EQ(loaded.isSymmetrical(), 0);
  for (int32_t r = 1; r <= 2; ++r)
    for (int32_t c = 1; c <= 2; ++c) EXPECT_EQ(loaded.getValue(r, c), m.getValue(r, c));
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");  // the line end after the elements is consumed, nothing more
}

TEST_F(TextMatrixTest, realsReadBackExactlyWhateverTheStreamsLocale) {
  // Under this locale 1234.5 would be written as 1.234,5, because the grouping string stands for
  // groups of three digits.
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  // 0.1 + 0.2 needs 17 significant digits to read back exactly, and 5e-324 is the smallest
  // subnormal double. Since -0.0 compares equal to 0.0, the loop below checks the sign bit
  // separately.
  const double values[] = {0.1 + 0.2, 1.0 / 3.0, -DBL_MAX, DBL_MIN, 5e-324, 123456789.125, -0.0};
  int32_t status = -1;
  QRXMatrix0<double> m(status, 1, 7, 0.0, 0);
  for (int32_t i = 0; i < 7; ++i) m.setValue(0, i, values[i]);

  std::stringstream io;
  // The locale takes ownership of the facet, so the new needs no matching delete.
  io.imbue(std::locale(io.getloc(), new CommaPunct));
  m.save(io);
  EXPECT_EQ(io.str().find(','), std::string::npos) << io.str();
  QRXMatrix0<double> loaded;
  EXPECT_EQ(loaded.load(io), 0);
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(loaded.getValue(0, i), values[i]) << i;
    EXPECT_EQ(std::signbit(loaded.getValue(0, i)), std::signbit(values[i])) << i;
  }
}

TEST_F(TextMatrixTest, symmetricIntegerMatrixRoundTrip) {
  int32_t status = -1;
  QRXMatrix0<int32_t> m(status, 2, 2, 0, 1);
  m.setValue(0, 1, -2147483647 - 1);
  m.setValue(1, 1, 2147483647);
  const std::string text = saved(m);
  // Mirrored elements are written out in full: the value set at 0,1 appears a second time for 1,0.
  EXPECT_EQ(text, "2 2 1\n0 -2147483648 -2147483648 2147483647\n");
  std::istringstream in(text);
  QRXMatrix0<int32_t> loaded;
  EXPECT_EQ(loaded.load(in), 0);
  EXPECT_EQ(loaded.isSymmetrical(), 1);
  loaded.setValue(1, 0, 9);
  EXPECT_EQ(loaded.getValue(0, 1), 9);
}

TEST_F(TextMatrixTest, textMatricesHoldOneElementPerLine) {
  int32_t status = -1;
  QRXMatrix<IString> m(status, 2, 2, IString("d"), 0);
  m.setValue(1, 1, "a b");
  m.setValue(1, 2, "");
  m.setValue(2, 2, " x ");
  const std::string text = saved(m);
  // One line for each element keeps inner and outer blanks, and an empty text becomes an empty
  // line. The d is element 2,1, which was never set.
  EXPECT_EQ(text, "2 2 0\na b\n\nd\n x \n");

  std::istringstream in(text);
  QRXMatrix<IString> loaded(status, in);
  EXPECT_EQ(status, 0);
  for (int32_t r = 1; r <= 2; ++r)
    for (int32_t c = 1; c <= 2; ++c) EXPECT_EQ(loaded.getValue(r, c), m.getValue(r, c));

  std::istringstream again(text);
  QRXMatrix<char*> texts;
  EXPECT_EQ(texts.load(again), 0);
  const char* expected[] = {"a b", "", "d", " x "};
  for (int32_t i = 0; i < 4; ++i) {
    // Turns the running index into a position counted from 1, row by row: i = 2 gives row 2,
    // column 1.
    char* t = texts.getValue(1 + i / 2, 1 + i % 2);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, expected[i]);
    delete[] t;  // the texts that load reads belong to the matrix's owner
  }
}

TEST_F(TextMatrixTest, aTruncatedTextMatrixGivesEveryMissingElementItsOwnEmptyText) {
  std::istringstream in("3 1 0\nonly");
  QRXMatrix<char*> m;
  EXPECT_EQ(m.load(in), 0);
  char* texts[3] = {m.getValue(1, 1), m.getValue(2, 1), m.getValue(3, 1)};
  EXPECT_STREQ(texts[0], "only");
  EXPECT_STREQ(texts[1], "");
  EXPECT_STREQ(texts[2], "");
  // Separate pointers matter because the loop below deletes each text; a shared one would be
  // deleted twice.
  EXPECT_NE(texts[1], texts[2]);
  for (char* t : texts) delete[] t;
}

TEST_F(TextMatrixTest, anEmptyMatrixIsSavedAndLoadedBackAsEmpty) {
  const QRXMatrix<double> empty;
  const std::string text = saved(empty);
  EXPECT_EQ(text, "0 0 0\n\n");
  std::istringstream in(text + "1 1 0\n7\n");
  QRXMatrix<double> loaded;
  EXPECT_EQ(loaded.load(in), 0);
  EXPECT_EQ(loaded.getNbRows(), 0);
  EXPECT_EQ(loaded.load(in), 0);  // the next matrix of the stream follows directly
  EXPECT_EQ(loaded.getValue(1, 1), 7.0);
}

TEST_F(TextMatrixTest, loadingRefusesDimensionsItCannotTrust) {
  // Sizes that are too large give 1003: 100000 x 100000 makes 10000000000 elements, more than 32
  // bits can count, and 16777217 is one above 2 to the power 24. Text without a number where the
  // row count belongs gives the same 1030 as zero rows.
  const struct {
    const char* text;
    int32_t status;
  } cases[] = {
      {"-3 -3 0\n", 1030},       {"0 5 0\n", 1030},          {"5 0 0\n", 1031},
      {"4 -1 0\n", 1031},        {"2 3 1\n1 2 3 4 5 6\n", 1034}, {"100000 100000 0\n", 1003},
      {"16777217 1 0\n", 1003},  {"x y\n", 1030},            {"", 1030},
  };
  for (const auto& c : cases) {
    int32_t status = -1;
    QRXMatrix<double> m(status, 2, 2, -1.0, 0);
    // This value must be gone after the failed load, while the default given to the constructor
    // stays.
    m.setValue(1, 1, 3.0);
    std::istringstream in(c.text);
    EXPECT_EQ(m.load(in), c.status) << c.text;
    EXPECT_EQ(m.getNbRows(), 0) << c.text;
    EXPECT_EQ(m.getNbColumns(), 0) << c.text;
    EXPECT_EQ(m.getValue(1, 1), -1.0) << c.text;
  }
}

TEST_F(TextMatrixTest, copiesOwnTheirElements) {
  int32_t status = -1;
  QRXMatrix<double> m(status, 2, 3, 0.5, 0);
  m.setValue(2, 3, 8.0);
  QRXMatrix<double> copy(m);
  QRXMatrix<double> assigned;
  assigned = m;
  m.setValue(2, 3, 1.0);
  for (const QRXMatrix<double>* c : {&copy, &assigned}) {
    EXPECT_EQ(c->getNbRows(), 2);
    EXPECT_EQ(c->getNbColumns(), 3);
    EXPECT_EQ(c->getValue(2, 3), 8.0);
    // Position 9,9 lies outside, so this shows that the default value is copied along with the
    // elements.
    EXPECT_EQ(c->getValue(9, 9), 0.5);
  }
  assigned = QRXMatrix<double>();
  EXPECT_EQ(assigned.getNbRows(), 0);
}

TEST_F(TextMatrixTest, printShowsRealMatricesOnly) {
  int32_t status = -1;
  QRXMatrix<double> m(status, 2, 2, 0.0, 0);
  m.setValue(1, 1, 1.0);
  m.setValue(1, 2, 2.5);
  m.setValue(2, 1, -3.0);
  m.setValue(2, 2, 1.0 / 3.0);
  ::testing::internal::CaptureStdout();
  m.print();
  // Reals are shown with four decimals and a tab after each one, the last of a row included.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nA matrix of order 2 x 2 :\n\n1.0000\t2.5000\t\n-3.0000\t0.3333\t\n");

  QRXMatrix<int32_t> ints(status, 2, 2, 1, 0);
  ::testing::internal::CaptureStdout();
  ints.print();
  ints.show_self();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
