// Features, test conditions, distributions and the settings object.
#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <string>

#include "QRXDTreeDistribution.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"

// "x?y" is refused though it merely contains "?", so a listed text need not equal the whole value
// to rule it out. Empty and all-blank values are refused without being listed, while blanks around
// a real value, as in " b ", do no harm.
TEST(TreeFeature, validityOfCategoricalValuesUsesInvalidTexts) {
  QRXDTreeCategFtr f("color", Categorical);
  f.readInvalidValues("? NA");
  ASSERT_EQ(2, f.invalidCount());
  struct Case {
    const char* value;
    bool valid;
  } cases[] = {{"", false}, {"   ", false}, {"NA", false}, {"x?y", false}, {"abc", true}, {" b ", true}};
  for (const Case& c : cases) EXPECT_EQ(c.valid, f.valid(c.value)) << "'" << c.value << "'";
}

// A true result does not promise a number: "abc" passes here. What is refused is 1e999, whose
// value lies beyond the range of a double, so callers still have to deal with text that does not
// convert.
TEST(TreeFeature, validityOfContinuousValuesFailsOnlyOutOfRange) {
  QRXDTreeFeature f("age", Continuous);
  EXPECT_FALSE(f.valid("1e999"));
  EXPECT_TRUE(f.valid("abc"));
  EXPECT_TRUE(f.valid("12.5"));
}

// The 300 words are w0 to w299; the list stops at index 255 and the later words are dropped. The
// second call shows that reading replaces the list instead of adding to it, since an empty text
// leaves nothing behind.
TEST(TreeFeature, invalidValuesKeepTheFirst256Words) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "w" + std::to_string(i) + " ";
  QRXDTreeFeature f("x", Categorical);
  f.readInvalidValues(text.c_str());
  EXPECT_EQ(256, f.invalidCount());
  EXPECT_EQ(IString("w255"), f.invalidValue(255));
  f.readInvalidValues("");
  EXPECT_EQ(0, f.invalidCount());
}

TEST(TreeFeature, kindNamesAndStatistics) {
  // The position of a name is the code of its kind, 0 to 3. The fifth text is the fallback for a
  // code outside them, tried below with 7.
  const char* names[] = {"Continuous", "Categorical", "Classification", "Regression",
                         "Unknown QRXDTreeFeature type"};
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(IString(names[k]), QRXDTreeFeature::typeString(k));
  EXPECT_EQ(IString(names[4]), QRXDTreeFeature::typeString(7));

  QRXDTreeFeature f("age", Continuous);
  EXPECT_EQ(-1, f.number());
  // The extremes start out inverted, so the first value passed to updateStats replaces both
  // without a special case for an empty feature.
  EXPECT_EQ(-DBL_MAX, f.mmax());
  EXPECT_EQ(DBL_MAX, f.mmin());
  f.updateStats(2.0f);
  f.updateStats(-1.0f);
  EXPECT_EQ(2.0, f.mmax());
  EXPECT_EQ(-1.0, f.mmin());
  EXPECT_EQ(2, f.count());
  EXPECT_DOUBLE_EQ(0.5, f.avg());
  // A given average replaces what was gathered before and stands for one observation, so the count
  // drops from 2 to 1.
  f.setAvg(7.0f);
  EXPECT_EQ(1, f.count());
  EXPECT_DOUBLE_EQ(7.0, f.avg());
}

TEST(TreeTestCondition, holdsItsOwnCopyOfTheSet) {
  QRXDTreeCategFtr color("color", Categorical);
  color.setNumber(4);
  const int32_t v[] = {2, 0};
  QRXDTreeSet values(2, v);
  QRXDTreeTestCondition split(&color, &values);
  // The insert comes after the construction on purpose: a condition that merely pointed at values
  // would now report three elements.
  values.insert(5);
  EXPECT_EQ(2, split.set()->actSize());
  EXPECT_EQ(Categorical, split.ftrType());
  EXPECT_EQ(4, split.ftrNum());

  QRXDTreeTestCondition copy(split);  // deep: each frees its own set
  EXPECT_NE(split.set(), copy.set());
  EXPECT_TRUE(*copy.set() == split.set());

  QRXDTreeFeature age("age", Continuous);
  QRXDTreeTestCondition threshold(&age, 2.5f);
  // A condition built from a threshold has no set, so code that handles both kinds must check for
  // null before using it.
  EXPECT_EQ(nullptr, threshold.set());
  EXPECT_FLOAT_EQ(2.5f, threshold.threshold());
}

TEST(TreeTestCondition, printsBothBranches) {
  QRXDTreeCategFtr color("color", Categorical);
  color.dictionary()->convert("red", false);
  color.dictionary()->convert("blue", false);
  // Codes follow the order of conversion, red 0 and blue 1. The set holds 1 before 0, and the
  // expected "blue red" shows that printing keeps the set's order instead of sorting by code.
  const int32_t v[] = {1, 0};
  QRXDTreeSet values(2, v);
  QRXDTreeTestCondition split(&color, &values);
  QRXDTreeFeature age("age", Continuous);
  QRXDTreeTestCondition threshold(&age, 2.5f);

  std::ostringstream out;
  split.print2(out, true);
  split.print2(out, false);
  threshold.print2(out, true);
  threshold.print2(out, false);
  EXPECT_EQ(
      "( color: in  [ blue red ] )\n( color: not in  [ blue red ] )\n"
      "( age: < 2.5 )\n( age: >= 2.5 )\n",
      out.str());

  // This is the line-based form used inside printed trees: the name, the operator with the number
  // of values, then one value per line. The count tells a reader how many lines belong to the set.
  std::ostringstream text;
  split.print(text);
  threshold.print(text);
  EXPECT_EQ("\ncolor\n in 2\nblue\nred\n\nage\n < 2.5\n", text.str());
}

TEST(TreeDistribution, continuousBinsClampAtTheLimits) {
  // The upper limit comes first. Five bins over 0 to 10 are 2 wide: 3.9 falls in bin 1 and 4.0 in
  // bin 2, while -1 joins bin 0 and 10 and 12 share bin 4.
  QRXDTreeContDistribution d(10.0f, 0.0f, 5);
  for (float x : {-1.0f, 0.0f, 3.9f, 4.0f, 10.0f, 12.0f}) d.addElem(x);
  const int32_t expected[] = {2, 1, 1, 0, 2};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(expected[i], d.bin(i)) << "bin " << i;
  // Clamping affects the bins alone; the extremes keep the values as they were added, even outside
  // the limits.
  EXPECT_FLOAT_EQ(12.0f, d.mmax());
  EXPECT_FLOAT_EQ(-1.0f, d.mmin());
  EXPECT_EQ(6, d.count());

  // Equal limits leave no width to divide by. Both values, far below and far above, end up in the
  // last bin.
  QRXDTreeContDistribution flat(3.0f, 3.0f, 5);
  flat.addElem(-100.0f);
  flat.addElem(100.0f);
  EXPECT_EQ(2, flat.bin(4));

  QRXDTreeContDistribution empty(1.0f, 0.0f, 2);
  EXPECT_EQ(0.0f, empty.avg());

  QRXDTreeDistribution categories(3);
  categories.addElem(1);
  categories.addElem(1);
  categories.addElem(3);  // beyond the bins: not counted
  EXPECT_EQ(2, categories.bin(1));
}

TEST(TreeDistribution, saveAndLoadRoundTripThroughFourArrays) {
  QRXDTreeDistribution plain(2);
  plain.addElem(0);
  QRXDTreeContDistribution cont(10.0f, 0.0f, 2);
  cont.addElem(1.0f);
  cont.addElem(8.0f);
  int32_t counts[10] = {};
  double sums[2] = {}, maxima[2] = {}, minima[2] = {};
  int32_t ip = 0, sp = 0, xp = 0, np = 0;
  plain.save(counts, sums, maxima, minima, ip, sp, xp, np);
  cont.save(counts, sums, maxima, minima, ip, sp, xp, np);
  EXPECT_EQ(5, ip);  // 2 bins, then the count and 2 bins
  EXPECT_EQ(1, counts[0]);
  // Index 2 is where the second distribution begins, right after the two bins of the first, and it
  // starts with its count.
  EXPECT_EQ(2, counts[2]);
  // The sum 1 + 8 sits at index 0 because a plain distribution stores no sum and leaves that
  // cursor alone.
  EXPECT_DOUBLE_EQ(9.0, sums[0]);

  QRXDTreeDistribution plain2(2);
  QRXDTreeContDistribution cont2(10.0f, 0.0f, 2);
  // The arrays carry no marks of who wrote what. Loading works only with the cursors back at zero
  // and the distributions in the order in which they were saved.
  ip = sp = xp = np = 0;
  plain2.load(counts, sums, maxima, minima, ip, sp, xp, np);
  cont2.load(counts, sums, maxima, minima, ip, sp, xp, np);
  EXPECT_EQ(1, plain2.bin(0));
  EXPECT_EQ(2, cont2.count());
  EXPECT_FLOAT_EQ(8.0f, cont2.mmax());
  EXPECT_FLOAT_EQ(4.5f, cont2.avg());
  EXPECT_EQ(1, cont2.bin(1));

  std::ostringstream out;
  cont2.print(out);
  // The order is maximum, minimum, average, then the bins. The read below takes its numbers in the
  // same order, so 3 becomes the average and 5 the second bin.
  EXPECT_EQ("8 1 4.5 1 1 \n", out.str());
  std::istringstream in("9 2 3 4 5");
  cont2.read(in);
  EXPECT_FLOAT_EQ(3.0f, cont2.avg());
  EXPECT_EQ(5, cont2.bin(1));
}

// The round-trip tests hand a fresh settings object to a reader without setting anything, so they
// depend on what the constructor leaves here.
TEST(TreeGlobal, startsWithTheDocumentedSettings) {
  QRXDTreeGlobal g;
  EXPECT_TRUE(g.classification);
  EXPECT_FALSE(g.regression);
  EXPECT_EQ(1, g.withDistributions);
  EXPECT_EQ(100.0, g.errorRate);
  EXPECT_EQ(0, g.pmmlVersion);
  EXPECT_EQ(&std::cout, g.output);
  EXPECT_EQ(nullptr, g.costMatrix);
  EXPECT_FALSE(g.hasCostMatrix);
}
