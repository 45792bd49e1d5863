// The field parameter text: keyword reading of numeric and categorical
// fields, the failures that stop it, and the writers (keyword line and
// positional output-parameter-file entry).
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXBuffer.h"
#include "QRXCategoricalField.h"
#include "QRXFieldParText.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "test_flat_file_support.h"

namespace {

using FieldParTextTest = FlatFileTest;

// Builds field x from the text, without a descriptor. A failure shows in status, not in a null
// pointer: the tests still look into the field after a -2. The unique_ptr frees it.
std::unique_ptr<QRXNumericField> numeric(short& status, std::istringstream& in,
                                         QRX_FieldType type) {
  return std::unique_ptr<QRXNumericField>(qrxNewNumericField(status, in, "x", type, nullptr));
}

// The same for a categorical field named c.
std::unique_ptr<QRXCategoricalField> categorical(short& status, std::istringstream& in,
                                                 QRX_FieldType type) {
  return std::unique_ptr<QRXCategoricalField>(
      qrxNewCategoricalField(status, in, "c", type, nullptr));
}

// The token the next reader would see.
std::string nextToken(std::istream& in) {
  // readToken allocates the token, so it is copied into the string before being released with
  // delete[].
  char* raw = nullptr;
  QRXBuffer::readToken(in, raw);
  std::string token = raw;
  delete[] raw;
  return token;
}

TEST_F(FieldParTextTest, numericKeywordsReadInOrder) {
  // The reader stops at the line end after the last keyword it knows, so NEXT must still be there
  // for whoever reads on.
  std::istringstream in(
      " precision 8 cycle-length 360 cycle-begin 10 nb-buckets 12 lowest-highest-limits 0 360 "
      "width-unit range\nNEXT");
  short status = 0;
  auto f = numeric(status, in, QRX_FT_NUMERIC);
  EXPECT_EQ(0, status);
  EXPECT_EQ(8, f->getPrecision());
  EXPECT_EQ(360.0, f->getCycleLength());
  EXPECT_EQ(10.0, f->getCycleBegin());
  EXPECT_EQ(12, f->getNumberOfBuckets());
  double lower = 0, upper = 0;
  EXPECT_EQ(0, f->getLimits(lower, upper));
  EXPECT_EQ(0.0, lower);
  EXPECT_EQ(360.0, upper);
  EXPECT_EQ(QRX_WU_RANGE, f->getWidthUnit());
  EXPECT_EQ("NEXT", nextToken(in));
}

TEST_F(FieldParTextTest, typeFourWritesItsLineAndReadsItBack) {
  QRXNumericField original("x", 12, QRX_FT_NUMERIC);
  original.setNumberOfBuckets(10);
  original.setLimits(0, 100);
  original.setWidthUnit(QRX_WU_RANGE);
  std::ostringstream out;
  // Settings at their default are left out: neither the precision of 12 nor the cycle length of 0
  // appears in the line, and the reader has to supply both again.
  writeFieldParFormat(original, out, 0);
  EXPECT_EQ(" nb-buckets 10 lowest-highest-limits 0 100 width-unit range\n", out.str());

  std::istringstream in(out.str());
  short status = 0;
  auto back = numeric(status, in, QRX_FT_NUMERIC);
  EXPECT_EQ(0, status);
  EXPECT_EQ(12, back->getPrecision());
  EXPECT_EQ(0.0, back->getCycleLength());
  EXPECT_EQ(10, back->getNumberOfBuckets());
  double lower = 0, upper = 0;
  back->getLimits(lower, upper);
  EXPECT_EQ(0.0, lower);
  EXPECT_EQ(100.0, upper);
  EXPECT_EQ(QRX_WU_RANGE, back->getWidthUnit());
  std::ostringstream again;
  // Writing the field read back must give the same line, which also covers settings not compared
  // one by one.
  writeFieldParFormat(*back, again, 0);
  EXPECT_EQ(out.str(), again.str());
}

// Keywords a field of the type does not read, and keywords out of their
// place, wait for the next reader.
TEST_F(FieldParTextTest, keywordsOutsideTheTypeStayUnread) {
  // In the first row cycle-begin has no cycle-length before it. In the second and fifth a bucket
  // keyword follows another that excludes it or comes later in the order. In the other two the
  // type does not read the keyword.
  struct Case {
    QRX_FieldType type;
    const char* text;
    const char* left;
  } cases[] = {
      {QRX_FT_NUMERIC, " cycle-begin 5", "cycle-begin"},
      {QRX_FT_NUMERIC, " bucket-limits 0 bucket-width 5", "bucket-width"},
      {QRX_FT_CONTINUOUS, " value-range 1\n7\n", "value-range"},
      {QRX_FT_DISCRETE_NUMERIC, " nb-buckets 3", "nb-buckets"},
      {QRX_FT_NUMERIC, " bucket-width 2 nb-buckets 3", "nb-buckets"},
  };
  for (const Case& c : cases) {
    // The buffer belongs to no single stream, so it is emptied to keep a round from seeing text of
    // the one before.
    QRXBuffer::clearAuxBuffer();
    std::istringstream in(c.text);
    short status = 0;
    auto f = numeric(status, in, c.type);
    EXPECT_EQ(0, status) << c.text;
    EXPECT_EQ(0, f->getNumberOfBuckets()) << c.text;
    // A bucket-limits count of 0, as in the second row, leaves the field without a list, so null
    // holds there too.
    EXPECT_EQ(nullptr, f->getBucketLimits()) << c.text;
    EXPECT_EQ(c.left, nextToken(in)) << c.text;
  }
}

TEST_F(FieldParTextTest, equalLimitsAndBucketLimitsAreAccepted) {
  // Equal limits are no error, unlike a reversed pair; they merely are not in force.
  std::istringstream in(" lowest-highest-limits 5 5");
  short status = 0;
  auto f = numeric(status, in, QRX_FT_NUMERIC);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(raised().empty());

  // The first number is the count, so 3 is followed by the three limits 1, 2.5 and 4.
  std::istringstream limits(" bucket-limits  3 1 2.5 4");
  auto g = numeric(status, limits, QRX_FT_CONTINUOUS);
  EXPECT_EQ(0, status);
  ASSERT_NE(nullptr, g->getBucketLimits());
  EXPECT_EQ(3, g->getBucketLimits()->size());
  EXPECT_EQ(2.5, (*g->getBucketLimits())[1]);
  std::ostringstream out;
  writeFieldParFormat(*g, out, 0);
  EXPECT_EQ(" bucket-limits  3 1 2.5 4\n", out.str());
}

TEST_F(FieldParTextTest, badNumbersStopTheReading) {
  // Each text has a bad entry followed by a good keyword, so a reader that carried on would get
  // past the failure.
  struct Case {
    const char* text;
    const char* report;
    const char* arg2;
  } cases[] = {
      {" cycle-length -1 nb-buckets 4", "E 1290", "-1"},
      {" bucket-width -2.5 nb-buckets 4", "E 1291", "-2.5"},
      {" nb-buckets -3 width-unit range", "E 1292", "-3"},
      {" lowest-highest-limits 5 1 width-unit range", "E 1293", "5"},
      {" width-unit metres nb-buckets 4", "E 2002", "absolute, stand-dev, range, nice-absolute, "
                                                   "nice-stand-dev, nice-range"},
  };
  for (const Case& c : cases) {
    QRXBuffer::clearAuxBuffer();
    QRXMsg::resetMessage();
    std::istringstream in(c.text);
    short status = 0;
    auto f = numeric(status, in, QRX_FT_NUMERIC);
    EXPECT_EQ(-2, status) << c.text;
    // The check has to stop the test here, because back() on an empty list is undefined.
    ASSERT_FALSE(raised().empty()) << c.text;
    EXPECT_EQ(c.report, raised().back()) << c.text;
    // The first argument is the field name, except for an unknown width unit, where it is the
    // offending word and the second lists the accepted ones.
    EXPECT_EQ(c.report == std::string("E 2002") ? "metres" : "x", lastArg(1)) << c.text;
    EXPECT_EQ(c.arg2, lastArg(2)) << c.text;
    // Two of the texts go on with width-unit range; the unit still being absolute shows that
    // reading ended at the bad number.
    EXPECT_EQ(QRX_WU_ABSOLUTE, f->getWidthUnit()) << c.text;
    EXPECT_EQ(0.0, f->getCycleLength()) << c.text;
    EXPECT_EQ(0.0, f->getBucketWidth()) << c.text;
    // No limits: getLimits leaves its arguments as they were.
    double lower = 0, upper = 0;
    f->getLimits(lower, upper);
    EXPECT_FALSE(lower < upper) << c.text;
  }
}

TEST_F(FieldParTextTest, numericValueRangeIsReadLineByLine) {
  // The count says how many lines belong to the range, so the word after the third value is left
  // for the next reader. The values keep their order and are not sorted.
  std::istringstream in(" value-range 3\n1\n2.5\n-4\nafter");
  short status = 0;
  auto f = numeric(status, in, QRX_FT_DISCRETE_NUMERIC);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(f->valueRangeIsClosed());
  std::ostringstream out;
  writeCommonParFormat(*f, out, 0);
  EXPECT_EQ("value-range 3\n1\n2.5\n-4\n", out.str());
  EXPECT_EQ("after", nextToken(in));
}

TEST_F(FieldParTextTest, categoricalValueRangeKeepsTrailingBlanks) {
  std::istringstream in("value-range 3\nred\ngreen \nblue\n");
  short status = 0;
  auto f = categorical(status, in, QRX_FT_CATEGORICAL);
  EXPECT_EQ(0, status);
  // The caller owns both the array and each text in it: the unique_ptr frees the array, and the
  // loop below frees the texts.
  std::unique_ptr<QRXArray<char*>> values(f->getAllStringValues());
  ASSERT_EQ(3, values->size());
  // Values are taken as whole lines, not as tokens, so the blank after green is part of the value.
  EXPECT_STREQ("green ", (*values)[1]);
  for (int32_t i = 0; i < values->size(); ++i) delete[] (*values)[i];
}

TEST_F(FieldParTextTest, binaryFieldsHoldTwoValues) {
  // With no value range in the text, a binary field knows the values 0 and 1, at the indexes 0 and
  // 1.
  std::istringstream none("");
  short status = 0;
  auto plain = categorical(status, none, QRX_FT_BINARY);
  EXPECT_EQ(0, status);
  plain->setValue("0");
  EXPECT_EQ(0, plain->getIndexValue());
  plain->setValue("1");
  EXPECT_EQ(1, plain->getIndexValue());

  // Three values are refused with the count as second argument, and the field returned has no
  // closed value range.
  std::istringstream three("value-range 3\na\nb\nc\n");
  auto bad = categorical(status, three, QRX_FT_BINARY);
  EXPECT_EQ(-2, status);
  EXPECT_EQ("E 2085", raised().back());
  EXPECT_EQ("3", lastArg(2));
  EXPECT_FALSE(bad->valueRangeIsClosed());
}

TEST_F(FieldParTextTest, missingValueLineFailsWithoutApplyingValues) {
  // The count promises three lines but two follow. The reading fails as a whole, so red and green
  // are not taken over either.
  std::istringstream in("value-range 3\nred\ngreen");
  short status = 0;
  auto f = categorical(status, in, QRX_FT_CATEGORICAL);
  EXPECT_EQ(-2, status);
  EXPECT_FALSE(f->valueRangeIsClosed());
}

TEST_F(FieldParTextTest, positionalEntriesOfTheOutputParameterFile) {
  QRXNumericField n("n", 12, QRX_FT_NUMERIC);
  n.setNumberOfBuckets(4);
  n.setLimits(0, 8);
  n.setWidthUnit(QRX_WU_STDDEV);
  const QRXArray<double> limits = arrayOf<double>({1, 2});
  n.setBucketLimits(&limits);
  std::ostringstream numericOut;
  writeFieldMnbFormat(n, numericOut);
  // The entry has no keywords, so parts that are not set must still be written as 0 to keep the
  // others in place. The second line is the count of bucket limits and then the limits.
  EXPECT_EQ("4 0 0 4 0 1 12 0 8 0\n2 1 2\n0\n0\n", numericOut.str());

  std::istringstream in("value-range 2\nred\nblue\n");
  short status = 0;
  auto c = categorical(status, in, QRX_FT_CATEGORICAL);
  std::ostringstream categoricalOut;
  writeFieldMnbFormat(*c, categoricalOut);
  // Here the bucket limits are empty, and the 2 is the count of values that follow, one to a line.
  EXPECT_EQ("0 0 0 0 0 0 0 0 0 0\n0\n2\nred\nblue\n0\n", categoricalOut.str());
}

}  // namespace
