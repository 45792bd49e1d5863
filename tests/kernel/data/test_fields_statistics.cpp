// The field statistics set: its buffer text byte for byte, reading it back,
// merging sets and handing statistics to live fields.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXFieldsStatistics.h"
#include "QRXNumericField.h"
#include "test_statistics_support.h"

namespace {

// Checks field statistics sets through their results: text written and read back, fields changed
// by a merge, and statistics handed to live fields. The helpers categorical and continuous build
// single fields with known counts, setOf puts them into a set, save turns a set into text and load
// builds a new set from such text. Sets work on the field objects given to them, so merge results
// are read from the test's own fields. The base fixture collects raised messages in a list that
// grows through a test, so tests with several cases look at its last entry or its growth.
QRXArray<char*> texts(std::initializer_list<const char*> values) {
  QRXArray<char*> a(nullptr, 2);
  for (const char* v : values) a.addAsLast(const_cast<char*>(v));
  return a;
}

// A categorical field with its values and discrete statistics.
std::unique_ptr<QRXCategoricalField> categorical(const char* name,
                                                 std::initializer_list<const char*> values,
                                                 std::initializer_list<int64_t> counts,
                                                 int64_t outOfRange, int64_t total) {
  // The values go in before the counts, because a count belongs to the value at the same position.
  // With {"RED", "BLUE"} and {3, 4}, index 1 is BLUE with 4. The total is passed separately, here
  // 8 for 3 + 4 and one out of range.
  auto f = std::make_unique<QRXCategoricalField>(name, 10, QRX_FT_CATEGORICAL);
  const QRXArray<char*> v = texts(values);
  f->setValueRange(&v, nullptr, nullptr);
  const QRXArray<int64_t> c = arrayOf<int64_t>(counts);
  // EXPECT and not ASSERT, since the fatal gtest macros return without a value and cannot be used
  // in a function that returns a pointer.
  EXPECT_EQ(0, f->setDiscrStatistics(&c, outOfRange, total));
  return f;
}

// A continuous field whose statistics counted the values (first pass).
std::unique_ptr<QRXNumericField> continuous(const char* name, const QRXContinuousStatistics& declared,
                                            std::initializer_list<double> values) {
  auto f = std::make_unique<QRXNumericField>(name, 12, QRX_FT_CONTINUOUS);
  // Works on a copy, because update changes the statistics and the declaration is const. An empty
  // value list leaves the declaration without counted values, which the width-only case relies on.
  QRXContinuousStatistics s(declared);
  for (double v : values) s.update(v, 1, 1);
  f->setContStatistics(s);
  return f;
}

// What saveToBuffer wrote, up to its terminating zero.
struct Saved {
  // The start values match no expected result, so an output that saveToBuffer leaves unset shows
  // up as a failed check. The line feed test, for example, expects a length of 0 and not -1.
  short status = 99;
  std::string text;
  int32_t length = -1;
  bool isNull = true;
};

// The buffer comes back as a new array that the caller frees, so the text is copied out before
// delete[]. When no buffer is given, isNull stays the only sign of it: text is empty, and delete[]
// on null does nothing.
Saved save(const QRXFieldsStatistics& set) {
  Saved out;
  char* buffer = nullptr;
  out.status = set.saveToBuffer(buffer, out.length);
  out.isNull = buffer == nullptr;
  if (buffer != nullptr) out.text = buffer;
  delete[] buffer;
  return out;
}

std::string lineAt(const std::string& text, int n) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

class FieldsStatisticsTest : public StatsTest {
 protected:
  // Callers name both types, because an empty brace list gives the compiler nothing to deduce them
  // from. Naming QRXField as D also lets a list mix categorical and numeric fields.
  template <class C, class D>
  std::unique_ptr<QRXFieldsStatistics> setOf(std::initializer_list<C*> cont,
                                             std::initializer_list<D*> disc) {
    // These two arrays end with this function, while the fields they point at belong to the test
    // and must outlive the set.
    QRXArray<QRXNumericField*> c(nullptr, 2);
    for (C* f : cont) c.addAsLast(f);
    QRXArray<QRXField*> d(nullptr, 2);
    for (D* f : disc) d.addAsLast(f);
    short status = 99;
    auto set = std::make_unique<QRXFieldsStatistics>(status, &c, &d);
    EXPECT_EQ(0, status);
    return set;
  }

  // Reads the text back; the status through the argument.
  std::unique_ptr<QRXFieldsStatistics> load(const std::string& text, short& status) {
    // The pointer returned is set even when reading fails, so a test has to look at status to know
    // whether the content can be used.
    return std::make_unique<QRXFieldsStatistics>(status, text.c_str());
  }
};

// The head says 1 field, 0 of them continuous, followed by the flag line, empty without continuous
// fields. Then come the name, the type (0 here, 1 for AGE and 2 for SIZE in later tests), the
// number of values and one line for each value. The last line holds total 8, out of range 1 and
// the counts 3 and 4 in value order, each followed by a blank and with no line feed at the end.
const char kColorBuffer[] = "\n1\n0\n\nCOLOR\n0\n2\nRED\nBLUE\n0\n8 1 3 4 ";

TEST_F(FieldsStatisticsTest, categoricalBufferIsExactAndReadsBack) {
  auto color = categorical("COLOR", {"RED", "BLUE"}, {3, 4}, 1, 8);
  auto set = setOf<QRXNumericField, QRXField>({}, {color.get()});
  const Saved saved = save(*set);
  ASSERT_EQ(0, saved.status);
  EXPECT_EQ(kColorBuffer, saved.text);
  // 14 for the head, 36 for the name, 9 for the values, 4 lines of 2.
  EXPECT_EQ(67, saved.length);

  short status = 99;
  auto loaded = load(saved.text, status);
  ASSERT_EQ(0, status);
  ASSERT_EQ(1, loaded->numberOfDiscreteFields());
  EXPECT_EQ(0, loaded->numberOfContinuousFields());
  QRXField* f = (*loaded->getDiscreteFields())[0];
  EXPECT_STREQ("COLOR", f->getName());
  EXPECT_EQ(QRX_FT_CATEGORICAL, f->getFieldType());
  const QRXDiscreteStatistics* s = f->getDiscrStatistics();
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(8, s->getTotalFrequency());
  EXPECT_EQ(1, s->getOutOfRangeFrequency());
  EXPECT_EQ(3, s->getFrequency(0));
  EXPECT_EQ(4, s->getFrequency(1));
  // Saving the loaded set must give the same bytes again, which also covers parts of the text that
  // have no check of their own above.
  EXPECT_EQ(kColorBuffer, save(*loaded).text);
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(FieldsStatisticsTest, continuousBufferLines) {
  // Three limits bound two buckets, but there are four counts: below the range, the two buckets,
  // and above it. Of 1, 5 and 9 the first falls into 0 to 5 and the others into 5 to 10, so the
  // limit 5 counts in the upper bucket.
  QRXArray<double> limits = arrayOf<double>({0, 5, 10});
  const QRXArray<int64_t> counts = arrayOf<int64_t>({0, 1, 2, 0});
  // Statistics given as the values 1, 5 and 9, without bucket sums.
  auto given = [&](const QRXArray<double>* l) {
    auto f = std::make_unique<QRXNumericField>("AGE", 12, QRX_FT_CONTINUOUS);
    EXPECT_EQ(0, f->setContStatistics(1, 9, 15, nullptr, 107, nullptr, 0, 10, l, &counts, 3, 3, 0));
    return f;
  };
  // The expected text is kept line by line. The sums line holds minimum, maximum, sum and sum of
  // squares: 1, 9, 1 + 5 + 9 = 15 and 1 + 25 + 81 = 107.
  struct Case {
    const char* what;
    std::unique_ptr<QRXNumericField> field;
    const char* histogram;
    const char* sums;
    const char* counts;
    const char* reread;  // the histogram line written again after reading
  };
  // The first number of the histogram line tells how to read the rest. "2 0 10" is two buckets
  // from 0 to 10, while the negative "-3 0 5 10" announces three explicit limits. "0 2.5" has no
  // bucket yet, just the width, and becomes "1 0 2.5" after reading: one bucket starting at 0.
  Case cases[] = {
      {"2 buckets", given(nullptr), "2 0 10", "1 9 15 107", "3 0 1 2 0 - - ", "2 0 10"},
      {"explicit limits", given(&limits), "-3 0 5 10", "1 9 15 107", "3 0 1 2 0 - - ",
       "-3 0 5 10"},
      {"nice standard deviations, counted",
       continuous("AGE", QRXContinuousStatistics(2, 0, 0, 10, QRX_WU_NICE_STDDEV), {1, 5, 9}),
       "2 0 10 4", "1 9 15 107", "3 -1 3 - - ", "2 0 10 4"},
      // Completing a width-only declaration places its buckets on the data.
      {"width only", continuous("AGE", QRXContinuousStatistics(0, 2.5, 0, 0, QRX_WU_ABSOLUTE), {}),
       "0 2.5", "0 0 0 0", "0 0 0 - - ", "1 0 2.5"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRXContinuousStatistics& mine = *c.field->getContStatistics();
    auto set = setOf<QRXNumericField, QRXField>({c.field.get()}, {});
    const Saved saved = save(*set);
    ASSERT_EQ(0, saved.status);
    // The flag line is taken from the statistics, as the given and the counted cases need not
    // agree on it. It carries a leading blank before the digit.
    const std::string flag = mine.freqInFirstPass() ? " 1" : " 0";
    EXPECT_EQ("\n1\n1\n" + flag + "\nAGE\n1\n" + c.histogram + "\n" + c.sums + "\n" + c.counts,
              saved.text);

    short status = 99;
    auto loaded = load(saved.text, status);
    ASSERT_EQ(0, status);
    ASSERT_EQ(1, loaded->numberOfContinuousFields());
    const QRXContinuousStatistics* s = (*loaded->getContinuousFields())[0]->getContStatistics();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(mine.getBucketWidthUnit(), s->getBucketWidthUnit());
    EXPECT_EQ(mine.getTotalFrequency(), s->getTotalFrequency());
    EXPECT_EQ(mine.getNbValidValues(), s->getNbValidValues());
    EXPECT_EQ(mine.freqInFirstPass(), s->freqInFirstPass());
    // Indexes 0 to 3 cover the four slots of the given counts, from below the range to above it.
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(mine.getFrequency(k), s->getFrequency(k)) << k;
    const std::string again = save(*loaded).text;
    EXPECT_EQ(c.reread, lineAt(again, 6));
    EXPECT_EQ(c.sums, lineAt(again, 7));
  }
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(FieldsStatisticsTest, bucketSumsAreWrittenAndRead) {
  QRXNumericField age("AGE", 12, QRX_FT_CONTINUOUS);
  const QRXArray<int64_t> counts = arrayOf<int64_t>({0, 1, 2, 0});
  // The sums for each bucket fit the totals passed below: 1 alone, then 5 + 9 = 14, together 15;
  // squares 1, then 25 + 81 = 106, together 107.
  const QRXArray<double> sums = arrayOf<double>({0, 1, 14, 0});
  const QRXArray<double> squares = arrayOf<double>({0, 1, 106, 0});
  ASSERT_EQ(0, age.setContStatistics(1, 9, 15, &sums, 107, &squares, 0, 10, nullptr, &counts, 3, 3, 1));
  auto set = setOf<QRXNumericField, QRXField>({&age}, {});
  const std::string text = save(*set).text;
  // A "+" announces sums for the buckets, with one number for each of the four slots, where the
  // earlier test has "-" and nothing behind it. The sums come first, then the squares.
  EXPECT_EQ("3 0 1 2 0 + 0 1 14 0 + 0 1 106 0 ", lineAt(text, 8));
  short status = 99;
  auto loaded = load(text, status);
  ASSERT_EQ(0, status);
  EXPECT_EQ(text, save(*loaded).text);
}

TEST_F(FieldsStatisticsTest, namesAreReadBackWithoutSurroundingBlanks) {
  // Blanks are placed around both a name and a value, because the reader treats them differently:
  // the name loses them, the value keeps them.
  auto color = categorical("COLOR  ", {" RED "}, {2}, 0, 2);
  auto set = setOf<QRXNumericField, QRXField>({}, {color.get()});
  short status = 99;
  auto loaded = load(save(*set).text, status);
  ASSERT_EQ(0, status);
  QRXField* f = (*loaded->getDiscreteFields())[0];
  EXPECT_STREQ("COLOR", f->getName());
  // Values are whole lines.
  QRXArray<char*>* values = f->getAllStringValues();
  ASSERT_NE(nullptr, values);
  EXPECT_STREQ(" RED ", (*values)[0]);
  // The array and its texts are handed over to the caller, so both are freed here, the texts
  // first.
  for (int32_t i = 0; i < values->size(); ++i) delete[] (*values)[i];
  delete values;
}

TEST_F(FieldsStatisticsTest, discreteNumericFieldReadsBack) {
  QRXNumericField size("SIZE", 12, QRX_FT_DISCRETE_NUMERIC);
  const QRXArray<double> values = arrayOf<double>({1.5, 2, 1e20});
  size.setValueRange(&values, nullptr, nullptr);
  const QRXArray<int64_t> counts = arrayOf<int64_t>({5, 6, 7});
  // The total is stored as given and not worked out from the counts: 5 + 6 + 7 and 2 out of range
  // make 20, yet 21 is written and read back.
  ASSERT_EQ(0, size.setDiscrStatistics(&counts, 2, 21));
  auto set = setOf<QRXNumericField, QRXField>({}, {&size});
  const std::string text = save(*set).text;
  // The values are written in short form, so 1e20 appears as "1e+20" and must be read back to the
  // same number for the second save to match.
  EXPECT_EQ("\n1\n0\n\nSIZE\n2\n3\n1.5\n2\n1e+20\n0\n21 2 5 6 7 ", text);
  short status = 99;
  auto loaded = load(text, status);
  ASSERT_EQ(0, status);
  EXPECT_EQ(QRX_FT_DISCRETE_NUMERIC, (*loaded->getDiscreteFields())[0]->getFieldType());
  EXPECT_EQ(text, save(*loaded).text);
}

TEST_F(FieldsStatisticsTest, lineFeedInATextIsRefused) {
  struct Case {
    const char* name;
    const char* value;
  };
  // The text is read line by line, so a line feed inside a name or a value would shift whatever
  // follows it. One case puts it in the name, the other in the value.
  const Case cases[] = {{"CO\nLOR", "RED"}, {"COLOR", "R\nED"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages pile up over the cases, so the count from before shows that this case adds exactly
    // one, with building the field and the set included.
    const size_t before = raised().size();
    auto color = categorical(c.name, {c.value}, {1}, 0, 1);
    auto set = setOf<QRXNumericField, QRXField>({}, {color.get()});
    const Saved saved = save(*set);
    EXPECT_EQ(-2, saved.status);
    EXPECT_TRUE(saved.isNull);
    // A refused save resets the length to 0 and gives no buffer, so nothing half written reaches
    // the caller.
    EXPECT_EQ(0, saved.length);
    EXPECT_EQ(before + 1, raised().size());
    EXPECT_EQ("E 2213", raised().back());
  }
}

TEST_F(FieldsStatisticsTest, textLongerThanTheEstimateIsWrittenWhole) {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("v" + std::to_string(i));
  auto f = std::make_unique<QRXCategoricalField>("X", 10, QRX_FT_CATEGORICAL);
  QRXArray<char*> v(nullptr, 2);
  // The array points into the strings, so names is filled completely first. Growing the vector
  // later could move short strings and leave these pointers dangling.
  for (const std::string& n : names) v.addAsLast(const_cast<char*>(n.c_str()));
  f->setValueRange(&v, nullptr, nullptr);
  QRXArray<int64_t> counts(0, 2);
  // Sixteen digits and a blank for each of 100 counts make 1700 characters in one line, far more
  // than the estimate allows for. The total below is 100 times this count.
  for (int i = 0; i < 100; ++i) counts.addAsLast(1000000000000000LL);
  ASSERT_EQ(0, f->setDiscrStatistics(&counts, 0, 100000000000000000LL));
  auto set = setOf<QRXNumericField, QRXField>({}, {f.get()});
  const Saved saved = save(*set);
  ASSERT_EQ(0, saved.status);
  // Once the text outgrows the estimate, the length is that of the text with its terminating zero,
  // unlike the 67 reported for the short COLOR text.
  EXPECT_EQ(static_cast<int32_t>(saved.text.size()) + 1, saved.length);
  std::string countLine = "100000000000000000 0 ";
  for (int i = 0; i < 100; ++i) countLine += "1000000000000000 ";
  EXPECT_EQ(countLine, lineAt(saved.text, 108));
  short status = 99;
  auto loaded = load(saved.text, status);
  ASSERT_EQ(0, status);
  // Index 99 is the last count, so it is right only if the end of the long line was kept.
  EXPECT_EQ(1000000000000000LL, (*loaded->getDiscreteFields())[0]->getDiscrStatistics()->getFrequency(99));
}

TEST_F(FieldsStatisticsTest, unreadableBufferNamesThePlace) {
  struct Case {
    const char* text;
    const char* report;
    const char* place;
  };
  // Each text stops or goes wrong at a later step: nothing at all, one value of two, "big" for a
  // number, no counts line, a histogram without its upper end, three sums of four, and a counts
  // line cut short. The last has a type that is not known and gets its own report, with the type
  // as argument.
  const Case cases[] = {
      {"", "E 2038", "  FieldsStatistics  (0)"},
      {"\n1\n0\n\nCOLOR\n0\n2\nRED\n", "E 2038", "  FieldsStatistics (438)"},
      {"\n1\n0\n\nSIZE\n2\n3\n1.5\nbig\n", "E 2038", "  FieldsStatistics  (473)"},
      {"\n1\n0\n\nSIZE\n2\n1\n1.5\n0\n", "E 2038", "  FieldsStatistics  (520)"},
      {"\n1\n1\n 1\nAGE\n1\n2 0\n", "E 2038", "  FieldsStatistics  (565)"},
      {"\n1\n1\n 1\nAGE\n1\n2 0 10\n1 9 15\n", "E 2038", "  FieldsStatistics  (609)"},
      {"\n1\n1\n 1\nAGE\n1\n2 0 10\n1 9 15 107\n3 0 1 ", "E 2038", "  FieldsStatistics  (609)"},
      {"\n1\n0\n\nODD\n3\n", "E 2003", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    short status = 99;
    auto loaded = load(c.text, status);
    EXPECT_EQ(-2, status);
    // Only the latest message is compared, since earlier cases have left theirs in the list. The
    // place must be read before another message replaces the argument.
    EXPECT_EQ(c.report, raised().back());
    EXPECT_EQ(c.place, str(QRXMsg::getLastMessageArg1()));
  }
}

TEST_F(FieldsStatisticsTest, emptySetRoundTrips) {
  auto set = setOf<QRXNumericField, QRXField>({}, {});
  const Saved saved = save(*set);
  // Without fields the text ends after the two zeros, with no flag line.
  EXPECT_EQ("\n0\n0\n", saved.text);
  short status = 99;
  auto loaded = load(saved.text, status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(0, loaded->numberOfDiscreteFields() + loaded->numberOfContinuousFields());
  // An empty set can be saved and loaded without a message, but it cannot be merged, not even with
  // another empty one.
  EXPECT_EQ(-2, loaded->mergeWith(set.get(), 0));
  EXPECT_EQ(Reports{"E 2057"}, raised());
}

// --- merging ---------------------------------------------------------------------

TEST_F(FieldsStatisticsTest, fieldContinuousInOneSetBecomesContinuousInBoth) {
  // A: X discrete (type 4) with 1 x2, 2 x1; B: X continuous with 10, 20.
  QRXNumericField discreteX("X", 12, QRX_FT_NUMERIC);
  const QRXArray<double> values = arrayOf<double>({1, 2});
  discreteX.setValueRange(&values, nullptr, nullptr);
  const QRXArray<int64_t> counts = arrayOf<int64_t>({2, 1});
  ASSERT_EQ(0, discreteX.setDiscrStatistics(&counts, 0, 3));
  auto continuousX = continuous("X", QRXContinuousStatistics(2, 0, 0, 30, QRX_WU_ABSOLUTE), {10, 20});
  auto color1 = categorical("COLOR", {"RED"}, {1}, 0, 1);
  auto color2 = categorical("COLOR", {"RED", "BLUE"}, {1, 1}, 0, 2);

  auto a = setOf<QRXNumericField, QRXField>({}, {&discreteX, color1.get()});
  auto b = setOf<QRXNumericField, QRXField>({continuousX.get()}, {color2.get()});
  // The merge changes the fields of a. X is continuous in b, so the discrete values of a are
  // counted into continuous statistics; the change raises an information, and the status stays 0.
  ASSERT_EQ(0, a->mergeWith(b.get(), 0));
  EXPECT_EQ(Reports{"I 2092"}, raised());
  EXPECT_EQ(QRX_FT_CONTINUOUS, discreteX.getFieldType());
  // X has moved from the discrete to the continuous list of a, which leaves COLOR as the one
  // discrete field.
  ASSERT_EQ(1, a->numberOfContinuousFields());
  ASSERT_EQ(1, a->numberOfDiscreteFields());
  const QRXContinuousStatistics* s = discreteX.getContStatistics();
  ASSERT_NE(nullptr, s);
  // Three values come from a and two from b. The value 1 occurred twice, so it enters the sum
  // twice, which makes 34.
  EXPECT_EQ(5, s->getTotalFrequency());
  EXPECT_EQ(1 + 1 + 2 + 10 + 20, s->getValuesSum());
  // COLOR: RED 1 + 1, BLUE 1.
  const QRXDiscreteStatistics* c = color1->getDiscrStatistics();
  // BLUE is unknown to color1 before the merge and is added behind RED at index 1. The total is 1
  // + 2.
  EXPECT_EQ(3, c->getTotalFrequency());
  EXPECT_EQ(2, c->getFrequency(0));
  EXPECT_EQ(1, c->getFrequency(1));
}

TEST_F(FieldsStatisticsTest, mergeRefusesSetsThatDoNotMatch) {
  auto red = categorical("COLOR", {"RED"}, {1}, 0, 1);
  auto shape = categorical("SHAPE", {"ROUND"}, {1}, 0, 1);
  auto age = continuous("AGE", QRXContinuousStatistics(2, 0, 0, 10, QRX_WU_ABSOLUTE), {1});
  auto one = setOf<QRXNumericField, QRXField>({}, {red.get()});
  // The same field objects serve in several sets, which works because a set does not delete the
  // fields it was given.
  auto two = setOf<QRXNumericField, QRXField>({}, {red.get(), shape.get()});
  auto withAge = setOf<QRXNumericField, QRXField>({age.get()}, {red.get()});
  auto other = setOf<QRXNumericField, QRXField>({}, {shape.get()});
  auto empty = setOf<QRXNumericField, QRXField>({}, {});

  struct Case {
    QRXFieldsStatistics* set;
    QRXFieldsStatistics* other;
    int secondPass;
    short status;
    const char* report;
  };
  // The first case has 1 against 2 discrete fields. The second agrees there but has 0 against 1
  // continuous, and passes 1 for the second pass. In the third the numbers agree and the names
  // differ. A null partner is no error for a filled set and raises nothing.
  const Case cases[] = {
      {one.get(), two.get(), 0, -2, "E 2058"},
      {one.get(), withAge.get(), 1, -2, "E 2059"},
      {one.get(), other.get(), 0, -2, "E 2060"},
      {empty.get(), one.get(), 0, -2, "E 2057"},
      {one.get(), nullptr, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    const size_t before = raised().size();
    EXPECT_EQ(c.status, c.set->mergeWith(c.other, c.secondPass));
    EXPECT_EQ(c.report != nullptr ? before + 1 : before, raised().size());
    if (c.report != nullptr) {
      EXPECT_EQ(c.report, raised().back());
    }
  }
  EXPECT_EQ(0, one->merge(nullptr, 0));
  // The same null partner is refused here, as the set itself has no fields.
  EXPECT_EQ(-2, empty->merge(nullptr, 0));
}

TEST_F(FieldsStatisticsTest, discreteNumericFieldOverItsMaximumTurnsContinuousInAMerge) {
  QRXNumericField mine("N", 12, QRX_FT_NUMERIC);
  QRXNumericField theirs("N", 12, QRX_FT_NUMERIC);
  // Two values are the limit, and mine already holds 1 and 2. The 3 from the other set would be
  // the third, so the field turns continuous in place of growing its list.
  mine.setMaxNbOfDiscreteValues(2);
  const QRXArray<double> v1 = arrayOf<double>({1, 2});
  const QRXArray<double> v2 = arrayOf<double>({3});
  mine.setValueRange(&v1, nullptr, nullptr);
  mine.openValueRange();
  theirs.setValueRange(&v2, nullptr, nullptr);
  const QRXArray<int64_t> c1 = arrayOf<int64_t>({1, 1});
  const QRXArray<int64_t> c2 = arrayOf<int64_t>({1});
  ASSERT_EQ(0, mine.setDiscrStatistics(&c1, 0, 2));
  ASSERT_EQ(0, theirs.setDiscrStatistics(&c2, 0, 1));
  auto a = setOf<QRXNumericField, QRXField>({}, {&mine});
  auto b = setOf<QRXNumericField, QRXField>({}, {&theirs});
  ASSERT_EQ(0, a->mergeWith(b.get(), 0));
  EXPECT_EQ(QRX_FT_CONTINUOUS, mine.getFieldType());
  EXPECT_EQ(0, a->numberOfDiscreteFields());
  ASSERT_EQ(1, a->numberOfContinuousFields());
  ASSERT_NE(nullptr, mine.getContStatistics());
  // The three single counts, 1 + 1 from mine and 1 from theirs, survive the change of type.
  EXPECT_EQ(3, mine.getContStatistics()->getTotalFrequency());
}

// --- handing statistics to live fields -------------------------------------------

TEST_F(FieldsStatisticsTest, updateFieldsGivesStatisticsByName) {
  auto color = categorical("COLOR", {"RED", "BLUE"}, {3, 4}, 1, 8);
  auto age = continuous("AGE", QRXContinuousStatistics(2, 0, 0, 10, QRX_WU_ABSOLUTE), {1, 5, 9});
  auto set = setOf<QRXNumericField, QRXField>({age.get()}, {color.get()});

  QRXCategoricalField liveColor("COLOR", 10, QRX_FT_CATEGORICAL);
  QRXNumericField liveAge("AGE", 12, QRX_FT_NUMERIC);  // undecided: made continuous
  QRXArray<QRXField*> fields(nullptr, 2);
  fields.addAsLast(&liveColor);
  fields.addAsLast(&liveAge);
  // Fields are matched by name. The live fields start with neither values nor statistics, so
  // whatever they show afterwards came from the set.
  ASSERT_EQ(0, set->updateFields(&fields));
  EXPECT_EQ(QRX_FT_CONTINUOUS, liveAge.getFieldType());
  ASSERT_NE(nullptr, liveAge.getContStatistics());
  EXPECT_EQ(3, liveAge.getContStatistics()->getTotalFrequency());
  ASSERT_NE(nullptr, liveColor.getDiscrStatistics());
  EXPECT_EQ(4, liveColor.getDiscrStatistics()->getFrequency(1));
  liveColor.setValue("BLUE");
  // The live field had no values of its own, so index 1 for BLUE shows that it received the value
  // list in the order of the set.
  EXPECT_EQ(1, liveColor.getIndexValue());
  EXPECT_EQ(2, fields.size()) << "the caller's array was changed";
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(FieldsStatisticsTest, updateFieldsReportsEveryFieldLeftWithoutStatistics) {
  auto color = categorical("COLOR", {"RED"}, {1}, 0, 1);
  auto shape = categorical("SHAPE", {"ROUND"}, {1}, 0, 1);
  auto set = setOf<QRXNumericField, QRXField>({}, {color.get(), shape.get()});
  QRXCategoricalField liveColor("COLOR", 10, QRX_FT_CATEGORICAL);
  QRXArray<QRXField*> fields(nullptr, 2);
  fields.addAsLast(&liveColor);
  // The matching field is served, but the missing one makes it a failure.
  EXPECT_EQ(-2, set->updateFields(&fields));
  // The parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ((Reports{"E 2093", "E 2096"}), raised());
  ASSERT_NE(nullptr, liveColor.getDiscrStatistics());
  EXPECT_EQ(1, liveColor.getDiscrStatistics()->getTotalFrequency());

  // A continuous statistics for a categorical field ends the work.
  auto age = continuous("COLOR", QRXContinuousStatistics(2, 0, 0, 10, QRX_WU_ABSOLUTE), {1});
  // This set knows COLOR as continuous, while the live field of that name is categorical. Unlike
  // an undecided numeric field, it cannot be changed to fit.
  auto ageSet = setOf<QRXNumericField, QRXField>({age.get()}, {});
  EXPECT_EQ(-2, ageSet->updateFields(&fields));
  EXPECT_EQ("E 2094", raised().back());
  auto empty = setOf<QRXNumericField, QRXField>({}, {});
  EXPECT_EQ(-2, empty->updateFields(&fields));
  EXPECT_EQ("E 2057", raised().back());
}

TEST_F(FieldsStatisticsTest, parallelMembersDoNothing) {
  auto color = categorical("COLOR", {"RED"}, {1}, 0, 1);
  auto set = setOf<QRXNumericField, QRXField>({}, {color.get()});
  // These calls fail by their return value alone, -2 or null, and raise no message, so a caller
  // has to check the result. The last one returns null even though it is given a filled set.
  EXPECT_EQ(-2, set->sendStatsToMaster(1));
  EXPECT_EQ(-2, set->gatherMergeStatsFromSlaves(0, 2, 0));
  EXPECT_EQ(-2, set->broadcastMergedStats(1));
  EXPECT_EQ(nullptr, QRXFieldsStatistics::receiveMergedStats(1));
  EXPECT_EQ(nullptr, QRXFieldsStatistics::gatherMergeNewStatsFromSlaves(0, 2, 0));
  EXPECT_EQ(nullptr, QRXFieldsStatistics::allgatherMergeStatsNew(set.get(), 0, 2, 0));
  EXPECT_EQ(Reports{}, raised());
}

}  // namespace
