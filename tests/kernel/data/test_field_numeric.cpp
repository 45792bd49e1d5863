// The numeric field: cycles, checks of loaded values, date and time
// conversion, value ranges, output columns and the statistics it keeps.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXDRange.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "test_field_support.h"

namespace {

// The interval list lives only until the return, while tests keep using the range afterwards, so
// the range must not depend on the list it was built from.
QRXDRange rangeOf(std::initializer_list<QRXDInterval> intervals) {
  QRXArray<QRXDInterval> list(QRXDInterval(), 2);
  for (const QRXDInterval& i : intervals) list.addAsLast(i);
  short status = 0;
  return QRXDRange(status, &list);
}

// The two 1 flags include both ends, so closed(-99, -99) is an interval holding the single value
// -99.
QRXDInterval closed(double lower, double upper) { return QRXDInterval(lower, 1, upper, 1); }

// A discrete statistics pass over the values (the field must be discrete).
void countValues(QRXNumericField& f, std::initializer_list<double> values) {
  // The pass has to be started before the first value is counted. With an empty list this is the
  // one step that runs, which lets a test start a pass and feed it itself.
  static_cast<QRXField&>(f).initStatistics();
  for (double v : values) {
    f.setRealValue(v, 1);
    int switched = 0;
    f.updateDiscrStatistics(switched);
  }
}

// What a load left behind, number and validity side by side, because several treatments change one
// and keep the other.
struct ValueState {
  double value;
  int valid;
};

// Reads the stored value, not the one folded by a cycle. The return value of getRealValueOriginal
// is the validity. The number is delivered for invalid values too: a 12 treated as missing comes
// back as 12 with validity 0.
ValueState stateOf(const QRXNumericField& f) {
  ValueState s{0, 0};
  s.valid = f.getRealValueOriginal(s.value);
  return s;
}

class NumericTest : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    // With 0 the checks are in force, so ranges, limits and the missing marker can make a loaded
    // value invalid. The tests below that expect validity 0 rest on this setting.
    f.allValuesAreValid(0);
  }
  QRXNumericField f{"x", 8, QRX_FT_CONTINUOUS};
};

// --- cycles -----------------------------------------------------------------------

TEST_F(NumericTest, cyclicValuesReadFoldedAndKeepTheStoredValue) {
  ASSERT_EQ(0, f.setCycle(0, 360));
  // Folding brings a value into the cycle from 0 up to but not including 360: -30 + 360 = 330,
  // 725.5 - 2 * 360 = 5.5, and 360 itself becomes 0.
  const double cases[][2] = {{370, 10}, {-30, 330}, {360, 0}, {0, 0}, {725.5, 5.5}, {-720, 0}};
  for (const auto& c : cases) {
    f.setRealValue(c[0], 1);
    EXPECT_DOUBLE_EQ(c[1], f.getRealValue()) << c[0];
    // Folding happens on reading, so the stored number has to come back exactly, with no
    // tolerance.
    double stored = 0;
    EXPECT_EQ(1, f.getRealValueOriginal(stored));
    EXPECT_EQ(c[0], stored);
  }
  // The text follows the folded value as well, not the stored -30.
  f.setRealValue(-30, 1);
  EXPECT_STREQ("330", f.getStringValue());
}

TEST_F(NumericTest, cycleNeedsAPositiveLength) {
  // A length of 0 or less is refused by the return code alone: no message is raised, the length
  // stays 0, and 370 later reads back unfolded.
  EXPECT_EQ(-2, f.setCycle(5, 0));
  EXPECT_EQ(-2, f.setCycle(5, -1));
  EXPECT_EQ(0, f.getCycleLength());
  EXPECT_EQ(Reports{}, raised());
  f.setRealValue(370, 1);
  EXPECT_EQ(370, f.getRealValue());
}

// --- checks of loaded values -------------------------------------------------------

struct OutlierCase {
  // One load under one treatment, with the number and validity it must leave.
  QRX_OutlierTreatment treatment;
  double loaded;
  ValueState expected;
};

TEST_F(NumericTest, outlierTreatmentsAgainstTheLimits) {
  f.setLimits(0, 10);
  // With limits 0 and 10, AS_EXTREME moves 12 to 10 and -3 to 0 and keeps them valid. AS_MISSING
  // keeps the number but drops the validity. AS_IS and INCREASING_BUCKET leave both alone. A value
  // between the limits, such as 5, stays valid even under AS_MISSING.
  const OutlierCase cases[] = {
      {QRX_OT_AS_EXTREME, 12, {10, 1}},   {QRX_OT_AS_EXTREME, -3, {0, 1}},
      {QRX_OT_AS_MISSING, 12, {12, 0}},   {QRX_OT_AS_MISSING, -3, {-3, 0}},
      {QRX_OT_AS_IS, 12, {12, 1}},        {QRX_OT_INCREASING_BUCKET, 12, {12, 1}},
      {QRX_OT_AS_EXTREME, 10, {10, 1}},   {QRX_OT_AS_MISSING, 5, {5, 1}},
  };
  for (const OutlierCase& c : cases) {
    // The treatment acts while a value is loaded, so it has to be set before setRealValue; a value
    // already in the field would not show it.
    f.setOutlierTreatment(c.treatment);
    f.setRealValue(c.loaded, 1);
    const ValueState s = stateOf(f);
    EXPECT_EQ(c.expected.value, s.value) << c.treatment << " " << c.loaded;
    EXPECT_EQ(c.expected.valid, s.valid) << c.treatment << " " << c.loaded;
  }
}

TEST_F(NumericTest, limitsNotInForceBorrowTheHistogramLimits) {
  // Equal limits count as not in force. getLimits then returns 1 and does not write its arguments,
  // which the -1 start values make visible.
  f.setLimits(5, 5);
  double lower = -1;
  double upper = -1;
  EXPECT_EQ(1, f.getLimits(lower, upper));
  EXPECT_EQ(-1, lower);  // left alone
  f.setOutlierTreatment(QRX_OT_AS_EXTREME);
  f.setRealValue(50, 1);
  EXPECT_EQ(50, stateOf(f).value);  // no statistics: nothing to bound by
  // Once the field has continuous statistics, their upper limit of 20 stands in for the field's
  // own, so the same 50 is now cut to 20. It is loaded again because the bound is applied at
  // loading.
  QRXContinuousStatistics histogram(4, 0, 0, 20, QRX_WU_ABSOLUTE);
  f.setContStatistics(histogram);
  f.setRealValue(50, 1);
  EXPECT_EQ(20, stateOf(f).value);
}

TEST_F(NumericTest, setLimitsRefusesAReversedPair) {
  // The reversed pair raises an error naming the field and both numbers in the order given, and
  // the field goes on without limits.
  f.setLimits(5, 1);
  EXPECT_EQ(Reports{"E 1293"}, raised());
  EXPECT_EQ("x", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ("5", str(QRXMsg::getLastMessageArg2()));
  EXPECT_EQ("1", str(QRXMsg::getLastMessageArg3()));
  double lower = -1;
  double upper = -1;
  EXPECT_EQ(1, f.getLimits(lower, upper));  // 0 and 0: not in force

  // The missing marker leaves one side open. The upper limit alone is enough to put the pair in
  // force, so 9 is cut to 7.
  f.setLimits(QRX_MISSING_REAL, 7);
  EXPECT_EQ(0, f.getLimits(lower, upper));
  EXPECT_EQ(QRX_MISSING_REAL, lower);
  EXPECT_EQ(7, upper);
  f.setOutlierTreatment(QRX_OT_AS_EXTREME);
  f.setRealValue(9, 1);
  EXPECT_EQ(7, stateOf(f).value);
  // With both sides open nothing is left to bound by, and the limits are reported as not in force
  // again.
  f.setLimits(QRX_MISSING_REAL, QRX_MISSING_REAL);
  EXPECT_EQ(1, f.getLimits(lower, upper));
}

// One load against a valid range and a missing range. The flag validAtLoad is what the caller
// claims about the value, and a null replacement means that none is set.
struct RangeCase {
  const char* label;
  double loaded;
  int validAtLoad;
  const char* replacement;
  ValueState expected;
};

TEST_F(NumericTest, missingValuesAreReplacedInvalidOnesAreNot) {
  const QRXDRange valid = rangeOf({closed(0, 10)});
  const QRXDRange missing = rangeOf({closed(-99, -99)});
  // No list of single values is given, so the two ranges decide: 0 to 10 is valid and -99 is a
  // missing code.
  f.setValueRange(nullptr, &valid, &missing);
  // A missing code or a value loaded as invalid takes the replacement and becomes valid: -99 turns
  // into 0, and 3 into 2.5. The 50 lies in neither range, so it is invalid but not missing and
  // keeps its number. Without a replacement -99 stays and is invalid; a replacement text that is
  // no number gives 0, also invalid.
  const RangeCase cases[] = {
      {"inside", 4, 1, "0", {4, 1}},
      {"missing code", -99, 1, "0", {0, 1}},
      {"outside both", 50, 1, "0", {50, 0}},
      {"missing code, no replacement", -99, 1, nullptr, {-99, 0}},
      {"invalid at load", 3, 0, "2.5", {2.5, 1}},
      {"replacement is no number", -99, 1, "n/a", {0, 0}},
  };
  for (const RangeCase& c : cases) {
    // The replacement is put in while loading, so it is set before the value in each round.
    f.setReplacementOfMissingValues(c.replacement);
    f.setRealValue(c.loaded, c.validAtLoad);
    const ValueState s = stateOf(f);
    EXPECT_EQ(c.expected.value, s.value) << c.label;
    EXPECT_EQ(c.expected.valid, s.valid) << c.label;
  }
}

TEST_F(NumericTest, valueRangeOfListedValues) {
  QRXNumericField d("d", 8, QRX_FT_DISCRETE_NUMERIC);
  d.allValuesAreValid(0);
  QRXArray<double> values = arrayOf<double>({1, 2, 3});
  d.setValueRange(&values, nullptr, nullptr);
  // The columns are the loaded value, its validity and its index. The index is the position in the
  // list, so 1 gives 0 and 3 gives 2. The 2.5 lies between listed values but is not one of them,
  // so like 4 it is invalid and gets -2.
  const double loaded[][3] = {{2.5, 0, -2}, {2, 1, 1}, {1, 1, 0}, {3, 1, 2}, {4, 0, -2}};
  for (const auto& c : loaded) {
    d.setRealValue(c[0], 1);
    EXPECT_EQ(static_cast<int>(c[1]), d.isValidValue()) << c[0];
    EXPECT_EQ(static_cast<int32_t>(c[2]), d.getIndexValue()) << c[0];
  }
  // A listed value range is closed from the start: looking up 2.5 and 4 above has not added them
  // to the texts.
  EXPECT_EQ(1, d.valueRangeIsClosed());
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), takeTexts(d.getAllStringValues()));
}

// One interval open on both sides, as a field has it before any value range
// and again after a value range without values or ranges.
void expectUnbounded(const QRXNumericField& d, const char* label) {
  const QRXDRange& range = d.getValidRange();
  // The interval read next must exist, hence ASSERT. A failure here leaves this helper but not the
  // calling test, so the label has to tell which call it was.
  ASSERT_EQ(1, range.getNbOfIntervals()) << label;
  const QRXDInterval only = range.getInterval(0);
  // An open end is written as the missing marker instead of a number, and neither end counts as
  // included.
  EXPECT_EQ(QRX_MISSING_REAL, only.getLowerLimit()) << label;
  EXPECT_EQ(QRX_MISSING_REAL, only.getUpperLimit()) << label;
  EXPECT_EQ(0, only.isLowerClosed() + only.isUpperClosed()) << label;
  for (double v : {-1e300, -3.0, 0.0, 7.5, 1e300}) EXPECT_EQ(1, range.contains(v)) << label << " " << v;
}

TEST_F(NumericTest, validRangeWithoutBoundsHoldsEveryValue) {
  // The temporary field lives until the end of the full expression, so the reference to its range
  // stays good inside the helper.
  expectUnbounded(QRXNumericField(), "no name");
  expectUnbounded(QRXNumericField(3.5), "constant");
  QRXNumericField d("d", 8, QRX_FT_NUMERIC);
  d.allValuesAreValid(0);
  expectUnbounded(d, "new");
  for (double v : {7.0, -3.0}) {
    d.setRealValue(v, 1);
    EXPECT_EQ(1, d.isValidValue()) << v;
    // Called for its effect: while the value range is open, asking for the index adds the current
    // value to the list. Without this call the texts below would not hold 7 and -3.
    d.getIndexValue();
  }
  // The texts come in the order in which the values were first seen, not sorted.
  EXPECT_EQ((std::vector<std::string>{"7", "-3"}), takeTexts(d.getAllStringValues()));
  EXPECT_EQ((std::vector<std::string>{"7", "-3"}), visitedTexts(d));

  const QRXDRange bounded = rangeOf({closed(0, 5)});
  d.setValueRange(nullptr, &bounded, nullptr);
  EXPECT_EQ(0, d.getValidRange().contains(7));
  d.setRealValue(7, 1);
  EXPECT_EQ(0, d.isValidValue());

  // Passing neither values nor ranges takes the earlier bound of 0 to 5 away again, so the 7
  // refused just before is valid once more.
  d.setValueRange(nullptr, nullptr, nullptr);
  expectUnbounded(d, "cleared");
  d.setRealValue(7, 1);
  EXPECT_EQ(1, d.isValidValue());
  // The field keeps its own range while another field's is cleared.
  QRXNumericField other("o", 8, QRX_FT_NUMERIC);
  other.setValueRange(nullptr, &bounded, nullptr);
  // The range is handed over by pointer into the other field. After that field is cleared, 7 must
  // still be outside and 5 inside, which holds only if d has its own intervals.
  d.setValueRange(nullptr, &other.getValidRange(), nullptr);
  other.setValueRange(nullptr, nullptr, nullptr);
  EXPECT_EQ(0, d.getValidRange().contains(7));
  EXPECT_EQ(1, d.getValidRange().contains(5));
  expectUnbounded(other, "other cleared");
}

TEST_F(NumericTest, valueRangeCarriesFrequenciesByValue) {
  QRXNumericField d("d", 8, QRX_FT_NUMERIC);
  countValues(d, {1, 2, 2, 3, 3, 3});
  // The counts so far are 1, 2 and 3 for the values 1, 2 and 3. The new list has another order,
  // drops 2 and adds 9, so matching by position would give wrong counts. By value the buckets
  // become 3, 0 and 1.
  QRXArray<double> values = arrayOf<double>({3, 9, 1});
  d.setValueRange(&values, nullptr, nullptr);
  const QRXDiscreteStatistics* s = d.getDiscrStatistics();
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(3, s->getFrequency(0));
  EXPECT_EQ(0, s->getFrequency(1));
  EXPECT_EQ(1, s->getFrequency(2));
  EXPECT_EQ(3, s->getNumberOfBuckets());
}

TEST_F(NumericTest, indexIsAddedWhileOpenAndLookedUpWhenClosed) {
  QRXNumericField d("d", 8, QRX_FT_NUMERIC);
  d.allValuesAreValid(0);
  // The value range is still open, so each new value is appended and gets the next index: 7 gets 0
  // and 8 gets 1.
  d.setRealValue(7, 1);
  EXPECT_EQ(0, d.getIndexValue());
  d.setRealValue(8, 1);
  EXPECT_EQ(1, d.getIndexValue());
  // From here on nothing is added. A valid value that is not in the list gives -1, while an
  // invalid one gives -2, so callers can tell the two apart.
  d.closeValueRange();
  d.setRealValue(9, 1);
  EXPECT_EQ(-1, d.getIndexValue());
  d.setRealValue(9, 0);
  EXPECT_EQ(-2, d.getIndexValue());
  d.setValueByIndex(1);
  EXPECT_EQ(8, d.getRealValue());
  EXPECT_EQ(1, d.isValidValue());
  // An index past the end makes the value invalid, yet the index then reads -1, not the -2 of a
  // value loaded as invalid.
  d.setValueByIndex(5);
  EXPECT_EQ(0, d.isValidValue());
  EXPECT_EQ(-1, d.getIndexValue());
}

TEST_F(NumericTest, missingMarkerMakesTheValueInvalid) {
  // With the checks in force the marker is kept as the number and only the validity drops.
  f.setValueAndValidate(QRX_MISSING_REAL);
  EXPECT_EQ(0, f.isValidValue());
  EXPECT_EQ(QRX_MISSING_REAL, stateOf(f).value);
  // When all values are taken as valid the marker must not pass for a real number, so it is stored
  // as 0; an ordinary value such as -4 goes through unchanged.
  f.allValuesAreValid(1);
  f.setValueAndValidate(QRX_MISSING_REAL);
  EXPECT_EQ(0, stateOf(f).value);
  f.setValueAndValidate(-4);
  EXPECT_EQ(-4, stateOf(f).value);
}

// --- loading from text ----------------------------------------------------------------

TEST_F(NumericTest, textThatIsNoNumberWarnsOnlyWhenAsked) {
  // The second argument says whether the text holds a value, the third whether a bad text raises a
  // warning. A decimal comma is read like a point.
  f.setStringValue("3,5", 1, 1);
  EXPECT_EQ(3.5, stateOf(f).value);
  EXPECT_EQ(1, f.isValidValue());
  f.setStringValue("abc", 1, 0);
  EXPECT_EQ(0, f.isValidValue());
  EXPECT_EQ(Reports{}, raised());
  f.setStringValue("abc", 1, 1);
  EXPECT_EQ(0, f.isValidValue());
  EXPECT_EQ(Reports{"W 2501"}, raised());
  EXPECT_EQ("abc", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ("x", str(QRXMsg::getLastMessageArg2()));
  // With the value flagged as absent the text is not used, even though 12 is a good number: the
  // field holds 0 and is invalid.
  f.setStringValue("12", 0, 1);
  EXPECT_EQ(0, f.isValidValue());
  EXPECT_EQ(0, stateOf(f).value);
}

TEST_F(NumericTest, absentValueGetsTheReplacement) {
  // A null text flagged as absent is a missing value, so it takes the replacement and is valid
  // afterwards.
  f.setReplacementOfMissingValues("-1");
  f.setStringValue(nullptr, 0, 1);
  EXPECT_EQ(-1, stateOf(f).value);
  EXPECT_EQ(1, f.isValidValue());
}

TEST_F(NumericTest, timeOfDayInSecondsOrDays) {
  // The type name is matched without regard to case and given back in its own spelling. A time
  // starts out in seconds, so noon is 12 * 3600 = 43200.
  f.setConvType("TIME");
  EXPECT_STREQ("time", f.getConvTypeStr());
  EXPECT_STREQ("Seconds", f.getConvUnitStr());
  f.setStringValue("12:00:00", 1, 1);
  EXPECT_EQ(43200, stateOf(f).value);
  double t = 0;
  EXPECT_EQ(1, f.getTimeValue(t));
  EXPECT_EQ(43200, t);
  EXPECT_EQ(0, f.getDateValue(t));

  // The unit changes what is stored, half a day being 0.5, but getTimeValue still answers in
  // seconds. The text is loaded again because the unit is applied when it is read.
  f.setConvUnit("days");
  f.setStringValue("12:00:00", 1, 1);
  EXPECT_EQ(0.5, stateOf(f).value);
  EXPECT_EQ(1, f.getTimeValue(t));
  EXPECT_EQ(43200, t);

  f.setStringValue("noon", 1, 0);
  EXPECT_EQ(0, f.getTimeValue(t));  // a missing value is no time of day
}

TEST_F(NumericTest, datesRelativeToTheirOrigin) {
  f.setConvType("Date");
  // Stored dates count from the origin, so January 3 is 2 days after January 1.
  ASSERT_EQ(0, f.setConvOrigin("2000-01-01"));
  EXPECT_EQ("2000-01-01", str(f.getConvOriginStr()));
  f.setStringValue("2000-01-03", 1, 1);
  EXPECT_EQ(2, stateOf(f).value);
  double day = 0;
  // getDateValue adds the origin back: its day is one that fromDateC can print, not the stored 2.
  ASSERT_EQ(1, f.getDateValue(day));
  EXPECT_EQ("2000-01-03", str(QRXString::fromDateC(day)));

  // In seconds the stored number is 2 * 86400 = 172800, and getDateValue still has to arrive at
  // the same day.
  f.setConvUnit("SECONDS");
  f.setStringValue("2000-01-03", 1, 1);
  EXPECT_EQ(2 * 86400.0, stateOf(f).value);
  ASSERT_EQ(1, f.getDateValue(day));
  EXPECT_EQ("2000-01-03", str(QRXString::fromDateC(day)));

  // A text that is no date is read as a plain number.
  f.setStringValue("17", 1, 1);
  EXPECT_EQ(17, stateOf(f).value);
  // An origin that cannot be read is refused, and the one set before stays in force.
  EXPECT_EQ(-2, f.setConvOrigin("yesterday"));
  EXPECT_EQ("2000-01-01", str(f.getConvOriginStr()));
}

TEST(NumericConversion, typeAndUnitTexts) {
  struct Case {
    const char* text;
    const char* type;
    const char* unit;
  };
  // Case does not matter, and three spellings lead to dateTime. A date or dateTime starts with
  // days and a time with seconds; an unknown or empty name leaves type and unit empty.
  const Case cases[] = {{"date", "date", "Days"},        {"TIME", "time", "Seconds"},
                        {"DateTime", "dateTime", "Days"}, {"timestamp", "dateTime", "Days"},
                        {"TIMESTMP", "dateTime", "Days"}, {"number", "", ""},
                        {"", "", ""}};
  for (const Case& c : cases) {
    QRXNumericField f("x", 8, QRX_FT_NUMERIC);
    f.setConvType(c.text);
    EXPECT_STREQ(c.type, f.getConvTypeStr()) << c.text;
    EXPECT_STREQ(c.unit, f.getConvUnitStr()) << c.text;
  }
  QRXNumericField plain("x", 8, QRX_FT_NUMERIC);
  // Without a conversion type the origin may be given as a plain number, and giving one does not
  // turn the field into a date.
  EXPECT_EQ(0, plain.setConvOrigin("1.5"));
  EXPECT_EQ(1, plain.isNotDateOrTimeOrTimestamp());
}

TEST(NumericConversion, descriptorTypeNameSetsTheConversion) {
  FakeTerm* d = new FakeTerm();
  // The type name has to be in place before the field is built, since the constructor takes the
  // conversion from it.
  d->type = "TIMESTAMP";
  QRXNumericField f("x", QRX_FT_NUMERIC, d);
  EXPECT_STREQ("dateTime", f.getConvTypeStr());
  f.setStringValue("2000-01-01T12:00:00", 1, 1);
  double stamp = 0;
  ASSERT_EQ(1, f.getTimestampValue(stamp));
  int status = 0;
  // The text may go on after the seconds; the first 19 characters are the date, the T and the time
  // of day.
  EXPECT_EQ("2000-01-01T12:00:00", str(QRXString::fromTimestampC(stamp, status, 15, 100)).substr(0, 19));
}

// --- construction and text -----------------------------------------------------------------

TEST(NumericConstruction, widthsAndConstants) {
  // A width of 0 falls back to 12 for both width and precision, and an unknown type becomes
  // numeric.
  QRXNumericField wide("w", 0, QRX_FT_UNKNOWN);
  EXPECT_EQ(12, wide.getFieldWidth());
  EXPECT_EQ(12, wide.getPrecision());
  EXPECT_EQ(QRX_FT_NUMERIC, wide.getFieldType());
  QRXNumericField narrow("n", 5, QRX_FT_CONTINUOUS);
  EXPECT_EQ(5, narrow.getPrecision());
  // A constant takes its width from its text, three characters for 2.5. It has no name and no list
  // of values, which getNbValues reports as -1.
  QRXNumericField constant(2.5);
  EXPECT_EQ(3, constant.getFieldWidth());
  EXPECT_EQ(nullptr, constant.getName());
  EXPECT_EQ(2.5, constant.getRealValue());
  EXPECT_EQ(-1, constant.getNbValues());
}

TEST(NumericText, eachFieldHasItsOwnTextBuffer) {
  QRXNumericField a(1.25);
  QRXNumericField b(-7e20);
  // Both texts are fetched before either is compared. With a buffer shared between fields, the
  // first pointer would show the second number by then.
  const char* ta = a.getStringValue();
  const char* tb = b.getStringValue();
  EXPECT_STREQ("1.25", ta);
  EXPECT_STREQ("-7e+20", tb);
}

// Number texts read in place: each the correctly rounded double of its
// decimal value, the same bits as the C++ literal of that text.
TEST(NumericText, numberTextsReadAsTheirCorrectlyRoundedDouble) {
  struct Case {
    const char* text;
    double value;
  };
  // The sign of a negative zero has to survive. 9007199254740993 lies halfway between two doubles,
  // 9007199254740992 and 9007199254740994, and rounds to the even one, the lower.
  const Case cases[] = {
      {"0.250000", 0.25},
      {"-12.375", -12.375},
      {"0.1", 0.1},
      {"3.3", 3.3},
      {"9.6875", 9.6875},
      {"5.", 5.0},
      {".5", 0.5},
      {"-0", -0.0},
      {"-0.000", -0.0},
      {"007", 7.0},
      {"9007199254740992", 9007199254740992.0},
      // One above 2^53 (not exact) and 19 digits: a tie and a long text.
      {"9007199254740993", 9007199254740993.0},
      {"1234567890123456789", 1234567890123456789.0},
      {"12345678901234567890", 12345678901234567890.0},
      {"0.1234567890123456789", 0.1234567890123456789},
      {"0.0000000000000000000001", 0.0000000000000000000001},
      {"0.00000000000000000000001", 0.00000000000000000000001},
      {"1e5", 1e5},
      {"-2.5e-3", -2.5e-3},
      // Fractions of one to eight digits in texts of eight bytes and more.
      {"00000.25", 0.25},
      {"-0.0000001", -0.0000001},
      {"3.14159265", 3.14159265},
      {"123456.7", 123456.7},
      {"0.99999999", 0.99999999},
      {"12345678.90123456", 12345678.90123456},
      {"1234.5e6", 1234.5e6},
      {"0.12345e-3", 0.12345e-3},
  };
  for (const Case& c : cases) {
    QRXNumericField f("f", 12, QRX_FT_NUMERIC);
    ASSERT_EQ(1, f.setNumberText(c.text, static_cast<int32_t>(std::strlen(c.text)))) << c.text;
    double v = 0.0;
    EXPECT_EQ(1, f.getRealValue(v));
    // The bytes are compared because == would take -0.0 and 0.0 for equal.
    EXPECT_EQ(0, std::memcmp(&v, &c.value, sizeof v)) << c.text << ": " << v;
  }
  // Bytes just below '0' and just above '9', and any other byte, in the
  // fraction of a long text.
  for (const char* text : {"-", ".", "-.", "1.2.", "1-", "1 ", "1e999", "nan", "0.1234/6", "0.12345:",
                           "0.25000x", "1.2345.6", "12.3456-", "0.1234 5", "0.123\xb9" "45",
                           "0.1234567\x80"}) {
    QRXNumericField f("f", 12, QRX_FT_NUMERIC);
    EXPECT_EQ(0, f.setNumberText(text, static_cast<int32_t>(std::strlen(text)))) << text;
  }
}

// Random decimal texts of every length and place of the point read as
// from_chars reads them.
TEST(NumericText, decimalTextsReadAsFromChars) {
  // A fixed start makes every run test the same texts. It must not be 0, since shifts and
  // exclusive ors would then yield 0 forever.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  QRXNumericField f("f", 12, QRX_FT_NUMERIC);
  for (int i = 0; i < 20000; ++i) {
    std::string text = next() % 2 ? "-" : "";
    const int digits = 1 + static_cast<int>(next() % 24);
    // The place of the point runs from -1 to digits. For three digits, 0 gives .123 and 2 gives
    // 12.3, while -1 and 3 are never met in the loop and give a text without a point.
    const int point = static_cast<int>(next() % static_cast<uint64_t>(digits + 2)) - 1;
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + next() % 10);
    }
    double expected = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_EQ(1, f.setNumberText(text.data(), static_cast<int32_t>(text.size()))) << text;
    double v = 0.0;
    f.getRealValue(v);
    ASSERT_EQ(0, std::memcmp(&v, &expected, sizeof v)) << text << ": " << v << " and " << expected;
  }
}

TEST_F(NumericTest, putValueWarnsOnceWhenTheValueDoesNotFit) {
  // Three columns cannot hold 123456.7 even in short form. The column is then filled with blanks
  // and -1 returned each time, but the warning comes once per field, not once per record.
  QRXNumericField narrow("narrow", 3, QRX_FT_CONTINUOUS);
  narrow.setRealValue(123456.7, 1);
  char buffer[16];
  for (int i = 0; i < 3; ++i) {
    // Refilling with z shows that the blanks and the closing zero are written anew on each call.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(-1, narrow.putValue(buffer, sizeof buffer, 1));
    EXPECT_STREQ("   ", buffer);
  }
  EXPECT_EQ(Reports{"W 2215"}, raised());
  EXPECT_EQ("narrow", str(QRXMsg::getLastMessageArg1()));

  // Five columns are enough for the exponent form, which loses digits but is no failure. Shorter
  // texts are padded to the width, and an invalid value is a blank column that still returns 5.
  QRXNumericField five("five", 5, QRX_FT_CONTINUOUS);
  five.setRealValue(123456.7, 1);
  EXPECT_EQ(5, five.putValue(buffer, sizeof buffer, 1));
  EXPECT_STREQ("1e+05", buffer);
  five.setRealValue(1.5, 1);
  EXPECT_EQ(5, five.putValue(buffer, sizeof buffer, 1));
  EXPECT_STREQ("1.5  ", buffer);
  five.allValuesAreValid(0);
  five.setRealValue(1.5, 0);
  EXPECT_EQ(5, five.putValue(buffer, sizeof buffer, 1));
  EXPECT_STREQ("     ", buffer);
  // Never beyond the space given.
  five.setRealValue(42, 1);
  // Four bytes hold three characters and the closing zero, so the column is cut from five to three
  // and the return value says so.
  char small[4] = {'z', 'z', 'z', 'z'};
  EXPECT_EQ(3, five.putValue(small, sizeof small, 1));
  EXPECT_STREQ("42 ", small);
}

// --- statistics ------------------------------------------------------------------------

struct StatsCase {
  // One set of values and its statistics; a cycle of 0 means that none is set.
  const char* label;
  double cycle;
  std::vector<double> values;
  int64_t count;
  double mean, variance, min, max;
};

TEST(NumericStats, fromDiscreteStatistics) {
  // For 5 and 7 the variance is (1 + 1) / (2 - 1) = 2. With a cycle, values are moved next to each
  // other first: 10 counts as 370 beside 350, so the mean is 1420 / 4 = 355 and the variance 300 /
  // 3 = 100. In the last row 350 counts as -10, giving 10 / 3. Minimum and maximum stay unmoved.
  const StatsCase cases[] = {
      {"two values", 0, {5, 7}, 2, 6, 2, 5, 7},
      {"one value", 0, {4}, 1, 4, 0, 4, 4},
      {"cyclic", 360, {350, 350, 10, 350}, 4, 355, 100, 10, 350},
      {"cyclic below", 360, {10, 10, 350}, 3, 10.0 / 3, 0, 10, 350},
  };
  for (const StatsCase& c : cases) {
    QRXNumericField f("s", 8, QRX_FT_NUMERIC);
    if (c.cycle > 0) f.setCycle(0, c.cycle);
    // The empty list only starts the pass; the values come from the loop below.
    countValues(f, {});
    for (double v : c.values) {
      f.setRealValue(v, 1);
      int switched = 0;
      f.updateDiscrStatistics(switched);
    }
    int64_t count = -1;
    double mean = -1, variance = -1, min = -1, max = -1;
    ASSERT_EQ(1, f.numericStats(count, mean, variance, min, max)) << c.label;
    EXPECT_EQ(c.count, count) << c.label;
    EXPECT_DOUBLE_EQ(c.mean, mean) << c.label;
    // A 0 in the table means that the variance is not compared, as in the rows for one value and
    // for the cycle from below.
    if (c.variance > 0) {
      EXPECT_DOUBLE_EQ(c.variance, variance) << c.label;
    }
    EXPECT_EQ(c.min, min) << c.label;
    EXPECT_EQ(c.max, max) << c.label;
  }
}

TEST(NumericStats, withoutStatisticsOrCyclicWithContinuousOnes) {
  QRXNumericField f("s", 8, QRX_FT_CONTINUOUS);
  int64_t count = -1;
  double mean = -1, variance = -1;
  // Without statistics the call returns 0 and sets the count to 0, overwriting the -1.
  EXPECT_EQ(0, f.numericStats(count, mean, variance));
  EXPECT_EQ(0, count);
  f.initStatistics();
  f.setRealValue(3, 1);
  f.updateContStatistics();
  f.setRealValue(5, 1);
  f.updateContStatistics();
  f.completeContStatistics();
  EXPECT_EQ(1, f.numericStats(count, mean, variance));
  EXPECT_EQ(2, count);
  EXPECT_EQ(4, mean);
  EXPECT_EQ(2, variance);
  // With a cycle the continuous statistics give no result. The outputs are set to 0, so the count
  // of 2 and mean of 4 from the call before do not linger.
  f.setCycle(0, 360);
  EXPECT_EQ(0, f.numericStats(count, mean, variance));
  EXPECT_EQ(0, count);
  EXPECT_EQ(0, mean);
}

TEST_F(NumericTest, forceContinuousKeepsWhatTheDiscretePassCounted) {
  QRXNumericField d("d", 8, QRX_FT_NUMERIC);
  d.allValuesAreValid(0);
  countValues(d, {1, 2, 2, 3});
  // An invalid record counts in the total but not among the valid ones: 5 against 4 below, and the
  // mean stays 8 / 4 = 2.
  d.setRealValue(0, 0);
  int switched = 0;
  d.updateDiscrStatistics(switched);  // one invalid record
  d.completeDiscrStatistics();
  // The change builds the continuous statistics from the counted values and drops the discrete
  // ones. The result is complete at once, without reading the data again.
  d.forceContinuous();
  EXPECT_EQ(QRX_FT_CONTINUOUS, d.getFieldType());
  EXPECT_EQ(nullptr, d.getDiscrStatistics());
  EXPECT_EQ(-1, d.getNbValues());
  EXPECT_EQ(QRX_WU_NICE_STDDEV, d.getWidthUnit());
  const QRXContinuousStatistics* c = d.getContStatistics();
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(5, c->getTotalFrequency());
  EXPECT_EQ(4, c->getNbValidValues());
  EXPECT_DOUBLE_EQ(2.0, c->getMean());
  EXPECT_EQ(1, c->isComplete());
  EXPECT_EQ(4, c->getSumOfFrequencies(1));  // every valid value is in a bucket
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(NumericTest, forceContinuousWarnsAboutValuesOutsideTheList) {
  QRXNumericField d("d", 8, QRX_FT_NUMERIC);
  d.setValueRange(nullptr, nullptr, nullptr);
  QRXArray<int64_t> none(0, 2);
  // No value has a frequency of its own here; 3 records are reported as outside the list and 5 is
  // the total.
  ASSERT_EQ(0, d.setDiscrStatistics(&none, 3, 5));
  d.forceContinuous();
  EXPECT_EQ(Reports{"W 2091"}, raised());
  EXPECT_EQ("3", str(QRXMsg::getLastMessageArg2()));
  // Records outside the list count as invalid in the continuous statistics.
  EXPECT_EQ(5, d.getContStatistics()->getTotalFrequency());
  EXPECT_EQ(0, d.getContStatistics()->getNbValidValues());
}

TEST(NumericPasses, secondPassIsNeededOnlyForRelativeHistograms) {
  QRXNumericField d("d", 8, QRX_FT_DISCRETE_NUMERIC);
  d.setWidthUnit(QRX_WU_STDDEV);
  EXPECT_EQ(0, d.secondPassNeeded());
  QRXNumericField c("c", 8, QRX_FT_CONTINUOUS);
  EXPECT_EQ(0, c.secondPassNeeded());
  // Bucket widths measured in standard deviations need the deviation first, which is known only
  // after a whole pass. A discrete field has no such histogram, so the unit makes no difference
  // there.
  c.setWidthUnit(QRX_WU_STDDEV);
  EXPECT_EQ(1, c.secondPassNeeded());
}

TEST(NumericPasses, niceStandardDeviationsTakeTwoPasses) {
  QRXNumericField f("f", 8, QRX_FT_CONTINUOUS);
  f.setWidthUnit(QRX_WU_NICE_STDDEV);
  f.setLimits(-2, 2);
  // The calls have to come in this order: start, first pass, completion, second pass over the same
  // values, second completion. The first pass yields the mean, 55 / 10 = 5.5, and the second fills
  // the buckets.
  f.initStatistics();
  const double values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (double v : values) {
    f.setRealValue(v, 1);
    f.updateContStatistics();
  }
  f.completeContStatistics();
  EXPECT_EQ(0, f.getContStatistics()->isComplete());  // no histogram yet
  for (double v : values) {
    f.setRealValue(v, 1);
    f.updateContStatistics2();
  }
  // The unit has already become absolute before the second completion, the relative widths having
  // been turned into real ones.
  EXPECT_EQ(QRX_WU_ABSOLUTE, f.getWidthUnit());
  EXPECT_EQ(1, f.completeContStatistics2());
  const QRXContinuousStatistics* s = f.getContStatistics();
  EXPECT_EQ(10, s->getNbValidValues());
  EXPECT_DOUBLE_EQ(5.5, s->getMean());
  EXPECT_EQ(10, s->getSumOfFrequencies(1));
  EXPECT_EQ(1, s->isComplete());
}

TEST_F(NumericTest, mergingNeedsTheSameName) {
  // The using declarations make the constructors and mergeWith callable from the test.
  class Open : public QRXNumericField {
   public:
    using QRXNumericField::QRXNumericField;
    using QRXNumericField::mergeWith;
  };
  Open a("a", 8, QRX_FT_CONTINUOUS);
  Open b("a", 8, QRX_FT_CONTINUOUS);
  Open c("c", 8, QRX_FT_CONTINUOUS);
  b.initStatistics();
  b.setRealValue(4, 1);
  b.updateContStatistics();
  // The target has no statistics yet and gets those of the source, a total of 1. Merging the same
  // source again adds to them and gives 2.
  EXPECT_EQ(0, a.mergeWith(b, 0));
  ASSERT_NE(nullptr, a.getContStatistics());
  EXPECT_EQ(1, a.getContStatistics()->getTotalFrequency());
  EXPECT_EQ(0, a.mergeWith(b, 0));
  EXPECT_EQ(2, a.getContStatistics()->getTotalFrequency());
  EXPECT_EQ(-2, a.mergeWith(c, 0));
  EXPECT_EQ(Reports{"E 2060"}, raised());
}

// --- computed values -------------------------------------------------------------------

TEST_F(NumericTest, aValueThatIsNotFiniteIsInvalid) {
  // Number readers commonly accept the words for infinity and not-a-number, and large exponents
  // overflow to infinity. Each must end as an invalid value with its own warning, nine in all,
  // including the form with a decimal comma.
  for (const char* text : {"nan", "-nan", "NaN", "inf", "-inf", "infinity", "1e999", "-1e999",
                           "1,5e999"}) {
    f.setStringValue(text, 1, 1);
    EXPECT_EQ(0, f.isValidValue()) << text;
    EXPECT_EQ(text, str(QRXMsg::getLastMessageArg1()));
  }
  EXPECT_EQ(Reports(9, "W 2501"), raised());
  f.setStringValue("1e-400", 1, 1);
  EXPECT_EQ(1, f.isValidValue()) << "an underflow is a small number";
  // Both setters have to refuse such numbers, since computed values reach the field without
  // passing through text.
  for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    f.setRealValue(v, 1);
    EXPECT_EQ(0, f.isValidValue()) << v;
    f.setValueAndValidate(v);
    EXPECT_EQ(0, f.isValidValue()) << v;
  }
  // The pointer is kept so that the term's result can be changed after the field has been built on
  // it.
  FakeTerm* term = new FakeTerm();
  QRXNumericField computed("cmp", QRX_FT_CONTINUOUS, term);
  computed.setComputedFunction();
  term->real = std::nan("");
  EXPECT_EQ(0, computed.updateComputedValue(QRX_CS_RECORD_READ));
}

TEST_F(NumericTest, computedValueComesFromTheTermAndIsChecked) {
  QRXNumericField source("src", 8, QRX_FT_CONTINUOUS);
  FakeTerm* term = new FakeTerm({&source});
  QRXNumericField computed("cmp", QRX_FT_CONTINUOUS, term);
  computed.setComputedFunction();
  computed.allValuesAreValid(0);
  computed.setLimits(0, 10);
  computed.setOutlierTreatment(QRX_OT_AS_EXTREME);
  // The term's result goes through the same checks as a loaded value, so 12 is cut to the limit 10
  // and remains valid.
  term->real = 12;
  EXPECT_EQ(1, computed.updateComputedValue(QRX_CS_RECORD_READ));
  EXPECT_EQ(10, computed.getRealValue());
  computed.updateComputedValue(QRX_CS_OPEN);
  EXPECT_EQ(QRX_CS_OPEN, term->lastState);
  // An invalid term makes the field invalid; the return value of updateComputedValue is that
  // validity.
  term->valid = 0;
  EXPECT_EQ(0, computed.updateComputedValue(QRX_CS_RECORD_READ));

  QRXField* field = nullptr;
  EXPECT_EQ(1, computed.isComputedFunctionOfOneRefdField(field));
  EXPECT_EQ(&source, field);
  // The term refers to one field, but the names src and cmp differ, so it is not the same data
  // field, and the pointer is reset to null.
  EXPECT_EQ(0, computed.isComputedFunctionOfSameDataField(field));
  EXPECT_EQ(nullptr, field);
  EXPECT_EQ(0, source.isComputedFunctionOfOneRefdField(field));
}

TEST(NumericComputed, sameDataFieldThroughNestedTerms) {
  // All three fields share one name. The search has to go through the computed field in the middle
  // and stop at the stored one.
  QRXNumericField data("age", 8, QRX_FT_CONTINUOUS);
  QRXNumericField inner("age", QRX_FT_CONTINUOUS, new FakeTerm({&data}));
  inner.setComputedFunction();
  QRXNumericField outer("age", QRX_FT_CONTINUOUS, new FakeTerm({&inner}));
  outer.setComputedFunction();
  QRXField* field = nullptr;
  EXPECT_EQ(1, outer.isComputedFunctionOfSameDataField(field));
  EXPECT_EQ(&data, field);

  QRXNumericField other("income", 8, QRX_FT_CONTINUOUS);
  QRXNumericField two("ratio", QRX_FT_CONTINUOUS, new FakeTerm({&data, &other}));
  two.setComputedFunction();
  // Two referenced fields are too many for a yes; the pointer still shows the first of them.
  EXPECT_EQ(0, two.isComputedFunctionOfOneRefdField(field));
  EXPECT_EQ(&data, field);
}

}  // namespace
