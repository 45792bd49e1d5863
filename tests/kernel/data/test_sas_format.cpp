// The SAS-style formats: BESTw, w.d, the date and time pattern formatter and
// the format functions of the text registry.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "QRXFunction.h"
#include "QRXSASFormat.h"
#include "test_function_support.h"

namespace {

// --- BESTw and w.d ---------------------------------------------------------------

struct NumberCase {
  // One call of sasFormatBestW: the value, the width in characters and the exact text, padding
  // blanks included.
  double x;
  int32_t w;
  const char* expected;
};

// A value too wide for plain notation is written as a mantissa without a decimal point and a power
// of ten: 123456789 in 6 gives 1235E5, that is 1235 times 100000. In 3 characters it still gives
// 1E8, and in 2 nothing fits, so the field is filled with stars. Shorter texts are padded on the
// left.
TEST(SasBestW, fitsTheValueInWCharacters) {
  const NumberCase cases[] = {
      {123456789, 6, "1235E5"},
      {-1234567, 5, "-12E5"},
      {12.5, 8, "    12.5"},
      {12, 8, "      12"},
      {12.0, 8, "      12"},
      {100, 3, "100"},
      {0.00001, 6, "100E-7"},
      {0.5, 5, "50E-2"},
      {123456789, 3, "1E8"},
      {123456789, 2, "**"},
      {1234567, 6, "1235E3"},
      {3.14159, 6, "3.1416"},
      {-3.5, 6, "  -3.5"},
      {0, 5, "    0"},
      {-0.0, 3, "  0"},
      {99.99, 4, " 100"},
      {0.26, 3, "0.3"},
      // The mantissa 1 of a power of ten has one integer digit.
      {1000, 3, "1E3"},
      {-1000, 4, "-1E3"},
      // Small values beyond what the width shows.
      {-0.001, 5, "-1E-3"},
      {1e-10, 5, "1E-10"},
      {1.5e-12, 6, "15E-13"},
      {0.001, 4, "   0"},
      // Rounding that adds a digit keeps it rather than change the value.
      {999.5, 3, "1000"},
  };
  std::string out;
  for (const NumberCase& c : cases) {
    // The answer is 1 even for the stars and for 999.5 in 3, whose text is one character longer
    // than the width, so a caller can't take 1 as proof that the text has w characters.
    EXPECT_EQ(1, sasFormatBestW(c.x, c.w, out));
    EXPECT_EQ(std::string(c.expected), out) << c.x << " in " << c.w;
  }
}

// Infinity and the missing value are answered with 0. The old content of out must be cleared too,
// so that a caller who ignores the answer doesn't show a stale number.
TEST(SasBestW, valuesThatAreNoNumberGiveNothing) {
  std::string out = "old";
  EXPECT_EQ(0, sasFormatBestW(std::numeric_limits<double>::infinity(), 8, out));
  EXPECT_EQ("", out);
  EXPECT_EQ(0, sasFormatBestW(kMissing, 8, out));
  EXPECT_EQ(0, sasFormatWD(kMissing, 8, 2, out));
}

// The decimals give way to the width: 3.14159 in 4.5 keeps two of them, 1200 in 4.2 none, and
// 12345.6 in 4.2 falls back to the exponent form 12E3. A negative d lets the width decide, so
// width 8 leaves six decimals. Exact halves go to the even digit: 2.5 gives 2 and -2.25 gives
// -2.2.
TEST(SasWD, writesDDecimalsOrTheBestFit) {
  const struct {
    double x;
    int32_t w, d;
    const char* expected;
  } cases[] = {
      {3.14159, 8, 2, "    3.14"},
      {12345.6, 4, 2, "12E3"},
      {3.14159, 8, -1, "3.141590"},
      {3.14159, 4, 5, "3.14"},
      {2.5, 8, 0, "       2"},
      {-2.25, 6, 1, "  -2.2"},
      {1200, 4, 2, "1200"},
      {0.5, 6, 3, " 0.500"},
  };
  std::string out;
  for (const auto& c : cases) {
    EXPECT_EQ(1, sasFormatWD(c.x, c.w, c.d, out));
    EXPECT_EQ(std::string(c.expected), out) << c.x << " " << c.w << "." << c.d;
  }
}

// --- HOURp patterns ---------------------------------------------------------------

TEST(SasHourPattern, acceptsExactlyOneDoubleConversion) {
  // Flags, a short width and a short precision are accepted around one of f, F, e, E, g and G, and
  // %% counts as plain text. Refused are length modifiers, stars, positional arguments,
  // three-digit widths or precisions, and a second conversion, because the pattern is filled with
  // a single double, the hours.
  const struct {
    const char* pattern;
    int ok;
  } cases[] = {
      {"%f", 1},        {"%5.2f", 1},  {"%.1f hours", 1}, {"%%%g", 1},     {"%-+ #08.3e", 1},
      {"%G%%", 1},      {"%F", 1},     {"%E", 1},        {"", 0},         {"hours", 0},
      {"%n", 0},        {"%s", 0},     {"%f%n", 0},      {"%f%s", 0},     {"%f%f", 0},
      {"%d", 0},        {"%x", 0},     {"%Lf", 0},       {"%lf", 0},      {"%*f", 0},
      {"%.*f", 0},      {"%1$f", 0},   {"%123f", 0},     {"%.123f", 0},   {"%", 0},
      {"%5", 0},        {"%a", 0},     {"%c", 0},        {"%%", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ok, sasIsHourPattern(c.pattern)) << c.pattern;
  EXPECT_EQ(0, sasIsHourPattern(nullptr));
}

// --- the pattern formatter -------------------------------------------------------------

class PatternFormatter : public ::testing::Test {
 protected:
  // 2003-01-05, a Sunday, at 13:05:09.123456.
  void SetUp() override { QRXString::setDefaultConverter("UTF-8"); }
  // The text and the answer of the formatter, with max characters of room.
  std::string format(const char* pattern, bool withDate, bool withTime, int32_t max = 200,
                     int* answer = nullptr) {
    // The buffer starts full of # signs, so the check of its last place below fails unless the
    // formatter has written a terminator there, even when the text itself is much shorter than
    // max.
    std::vector<char> out(static_cast<size_t>(max) + 1, '#');
    // A null pointer stands for a date or a time that the caller doesn't have.
    const int rc = sasPrintPosixDateOrTime(out.data(), max, pattern, withDate ? &day : nullptr,
                                           withTime ? &seconds : nullptr, icu::Locale::getEnglish());
    if (answer != nullptr) *answer = rc;
    EXPECT_EQ('\0', out[static_cast<size_t>(max)]);
    return std::string(out.data());
  }

  // The day is a day number and the time counts seconds from midnight, here 47109.123456. Tests
  // may overwrite both, since each test gets a fresh fixture.
  double day = dayOf("2003-01-05");
  double seconds = 13 * 3600 + 5 * 60 + 9.123456;
};

// Less usual conversions: %o is the month padded with a blank, %q the quarter, %w the weekday
// counted from 0 for Sunday. %.nf writes n digits of the second's fraction without a point, so
// %.0f writes nothing. Unknown conversions and a lone % at the end are copied unchanged.
TEST_F(PatternFormatter, writesEveryConversion) {
  const struct {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"%d%b%Y", "05Jan2003"},
      {"%A|%a|%B|%b|%h", "Sunday|Sun|January|Jan|Jan"},
      {"%e|%j|%m|%o|%q|%w|%y|%Y", " 5|005|01| 1|1|0|03|2003"},
      {"%H|%k|%I|%l|%M|%S|%p", "13|13|01| 1|05|09|PM"},
      {"%.0f|%.3f|%.6f|%.9f", "|123|123456|123456000"},
      {"a%nb%tc", "a\nb\tc"},
      {"%z %% %.x %.", "%z %% %.x %."},
      {"end%", "end%"},
      {"plain text", "plain text"},
  };
  for (const auto& c : cases) {
    int rc = 0;
    EXPECT_EQ(std::string(c.expected), format(c.pattern, true, true, 200, &rc)) << c.pattern;
    EXPECT_EQ(1, rc) << c.pattern;
  }
}

// Each conversion is judged by itself: with a date alone, %d is replaced while %H in the same
// pattern survives.
TEST_F(PatternFormatter, conversionsWithoutTheirDateOrTimeStayAsWritten) {
  EXPECT_EQ("%d %H:%M %.3f", format("%d %H:%M %.3f", false, false));
  EXPECT_EQ("05 %H", format("%d %H", true, false));
  EXPECT_EQ("%d 13", format("%d %H", false, true));
}

// The twelve-hour clock has no hour 0: 1800 seconds is 12 AM and 45000 seconds is 12 PM.
TEST_F(PatternFormatter, amAndPmFollowTheHour) {
  const struct {
    double seconds;
    const char* expected;
  } cases[] = {{30 * 60, "12 AM"}, {12 * 3600 + 30 * 60, "12 PM"}, {11 * 3600 + 59 * 60, "11 AM"},
               {23 * 3600, "11 PM"}};
  for (const auto& c : cases) {
    seconds = c.seconds;
    EXPECT_EQ(std::string(c.expected), format("%I %p", false, true)) << c.seconds;
  }
}

// Pieces are written whole or not at all. With room for 6, the year and the dash take 5 and the
// two digits of the month no longer fit, so the text ends at the dash and the answer is 0. One
// more character of room is enough.
TEST_F(PatternFormatter, aPieceThatDoesNotFitEndsWithWhatFitted) {
  int rc = 1;
  EXPECT_EQ("2003-", format("%Y-%m", true, false, 6, &rc));
  EXPECT_EQ(0, rc);
  EXPECT_EQ("2003-01", format("%Y-%m", true, false, 7, &rc));
  EXPECT_EQ(1, rc);
  EXPECT_EQ("", format("%B", true, false, 3, &rc));
  EXPECT_EQ(0, rc);
  EXPECT_EQ("", format("x", true, false, 0, &rc));
  EXPECT_EQ(0, rc);
}

TEST_F(PatternFormatter, aTimeOutsideTheDayWritesNothing) {
  // A day ends before 86400, so that value already belongs to the next day and is refused like a
  // negative one.
  for (double s : {86400.0, -1.0, 1e12}) {
    seconds = s;
    int rc = 1;
    EXPECT_EQ("", format("%H", false, true, 20, &rc)) << s;
    EXPECT_EQ(0, rc) << s;
  }
}

// --- the format functions ---------------------------------------------------------------

class SasFormats : public ::testing::Test {
 protected:
  void SetUp() override { QRXString::setDefaultConverter("UTF-8"); }
  // Opens the format over args and computes one record: the text, or
  // "<missing>".
  std::string run(const char* name, Args& args, int32_t* width = nullptr) {
    // The computed field lives only within this call, so its text is copied into a string before
    // it goes. The width is handed out before the result is judged, which lets tests check it for
    // missing results as well.
    TextComputed f(name, args);
    const int valid = f.once();
    if (width != nullptr) *width = f.width;
    return valid ? textOf(f.result) : std::string("<missing>");
  }

  double jan5 = dayOf("2003-01-05");
  double time = 13 * 3600 + 5 * 60 + 9;
};

TEST_F(SasFormats, dateTimeAndTimestampPatterns) {
  // The local named time hides the fixture's member, hence this->time below.
  Args date, time, stamp;
  date.constant("%d%b%Y").calendar("DATE", jan5);
  time.constant("%H:%M:%S").calendar("TIME", this->time);
  // A time stamp is a day number whose fraction is the time of day, so the seconds are divided by
  // 86400.
  stamp.constant("%Y-%m-%d %H:%M").calendar("TIMESTAMP", jan5 + this->time / 86400);
  int32_t width = 0;
  EXPECT_EQ("05JAN2003", run("SAS-FORMAT-DATEp", date, &width));
  EXPECT_EQ(12, width);
  EXPECT_EQ("13:05:09", run("SAS-FORMAT-TIMEp", time));
  EXPECT_EQ("2003-01-05 13:05", run("SAS-FORMAT-DATETIMEp", stamp));
  // TIMEp keeps the case of names, DATEp upper-cases them.
  Args pm, month;
  // A time of day has no date, so %A stays in the text as written.
  pm.constant("%I %p %A").calendar("TIME", this->time);
  month.text("%B", 10).calendar("DATE", jan5);
  EXPECT_EQ("01 PM %A", run("SAS-FORMAT-TIMEp", pm));
  EXPECT_EQ("JANUARY", run("SAS-FORMAT-DATEp", month));
}

TEST_F(SasFormats, anOverflowingPatternGivesAMissingResult) {
  Args overflow, fits;
  // The text would be 05JANUARY2003. It is dropped as a whole instead of being cut to 12
  // characters, which would show a wrong year.
  overflow.constant("%d%B%Y").calendar("DATE", jan5);  // room 12, needs 13
  fits.constant("%d%b%Y").calendar("DATE", jan5);
  EXPECT_EQ("<missing>", run("SAS-FORMAT-DATEp", overflow));
  EXPECT_EQ("05JAN2003", run("SAS-FORMAT-DATEp", fits));
  Args stamp;
  stamp.constant("%Y").calendar("TIMESTAMP", jan5 + 0.5);
  EXPECT_EQ("<missing>", run("SAS-FORMAT-TIMEp", stamp)) << "a time stamp is no time of day";
}

TEST_F(SasFormats, missingValuesOrPatternsGiveMissingResults) {
  Args noDate, noPattern, noTime;
  noDate.constant("%Y").real(kMissing);
  noPattern.text(nullptr, 5).calendar("DATE", jan5);
  // The pattern is one that HOURp accepts, so it is the DATE argument that makes the result
  // missing.
  noTime.constant("%.2f").calendar("DATE", jan5);
  for (const char* name : {"SAS-FORMAT-DATEp", "SAS-FORMAT-YEARp", "SAS-FORMAT-DATETIMEp"}) {
    EXPECT_EQ("<missing>", run(name, noDate)) << name;
    EXPECT_EQ("<missing>", run(name, noPattern)) << name;
  }
  EXPECT_EQ("<missing>", run("SAS-FORMAT-HOURp", noTime));
}

TEST_F(SasFormats, weekdayQuarterAndDefaultLocalePatterns) {
  Args day0, may;
  // Weekdays run from 1 for Sunday to 7 for Saturday, so the answer 2 makes day number 0 a Monday.
  day0.calendar("DATE", 0);
  may.calendar("DATE", dayOf("2003-05-05"));
  int32_t width = 0;
  EXPECT_EQ("2", run("SAS-FORMAT-WEEKDAY", day0, &width));
  EXPECT_EQ(1, width);
  EXPECT_EQ("2", run("SAS-FORMAT-WEEKDAY", may)) << "a Monday";
  EXPECT_EQ("2", run("SAS-FORMAT-QTR", may));
  // A time stamp gives its day.
  Args stamp;
  stamp.calendar("TIMESTAMP", dayOf("2003-12-31") + 0.75);
  EXPECT_EQ("4", run("SAS-FORMAT-QTR", stamp));

  Args year, yyq, month;
  year.constant("%Y").calendar("DATE", jan5);
  // YYQp appends Q and the quarter to what the pattern writes, so its width is 6 where YEARp has 4
  // for the same pattern.
  yyq.constant("%Y").calendar("DATE", jan5);
  month.constant("%m").calendar("DATE", jan5);
  EXPECT_EQ("2003", run("SAS-FORMAT-YEARp", year, &width));
  EXPECT_EQ(4, width);
  EXPECT_EQ("2003Q1", run("SAS-FORMAT-YYQp", yyq, &width));
  EXPECT_EQ(6, width);
  EXPECT_EQ("01", run("SAS-FORMAT-MONTHp", month, &width));
  EXPECT_EQ(2, width);
}

TEST_F(SasFormats, weekdayOfEveryDayOfAWeek) {
  // 2003-01-05 is a Sunday.
  for (int i = 0; i < 7; ++i) {
    Args a;
    a.calendar("DATE", jan5 + i);
    EXPECT_EQ(std::to_string(i + 1), run("SAS-FORMAT-WEEKDAY", a)) << i;
  }
}

struct NameCase {
  const char* name;
  // A double, because the width reaches the format as a numeric field and may have a fraction.
  double w;
  const char* expected;
};

// MONYYw picks its form by width: a four-digit year from 7 on, two digits at 5 and 6, the bare
// month at 3. Day and month names are cut at the end when too long. Width 0 gives an empty text,
// which is not a missing result.
TEST_F(SasFormats, namesAreRightAlignedOrCut) {
  const NameCase cases[] = {
      {"SAS-FORMAT-MONYYw", 7, "JAN2003"},   {"SAS-FORMAT-MONYYw", 6, " JAN03"},
      {"SAS-FORMAT-MONYYw", 5, "JAN03"},     {"SAS-FORMAT-MONYYw", 3, "JAN"},
      {"SAS-FORMAT-MONYYw", 9, "  JAN2003"}, {"SAS-FORMAT-DOWNAMEw", 9, "   Sunday"},
      {"SAS-FORMAT-DOWNAMEw", 3, "Sun"},     {"SAS-FORMAT-DOWNAMEw", 0, ""},
      {"SAS-FORMAT-MONNAMEw", 8, " January"}, {"SAS-FORMAT-MONNAMEw", 7.9, "January"},
  };
  for (const NameCase& c : cases) {
    Args a;
    a.real(c.w).calendar("DATE", jan5);
    int32_t width = -1;
    EXPECT_EQ(std::string(c.expected), run(c.name, a, &width)) << c.name << " " << c.w;
    // The fraction is dropped, not rounded: 7.9 counts as 7, which January fills exactly, while 8
    // would put a blank before it.
    EXPECT_EQ(static_cast<int32_t>(c.w), width) << c.name;
  }
}

TEST_F(SasFormats, hourPatternWritesHoursAndRefusesOtherConversions) {
  const struct {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"%.2f", "1.50"},
      {"%5.1f h", "  1.5 h"},
      {"%n", "<missing>"},
      {"%s", "<missing>"},
      {"%.2f%n", "<missing>"},
      {"%.2f %s", "<missing>"},
      {"%d", "<missing>"},
      {"%30.2f", "<missing>"},
      {"hours", "<missing>"},
  };
  for (const auto& c : cases) {
    Args a;
    // 5400 seconds are 1.5 hours. The pattern %30.2f has a single double conversion and still
    // fails, because its 30 characters exceed the width of 22.
    a.constant(c.pattern).calendar("TIME", 5400);
    int32_t width = 0;
    EXPECT_EQ(std::string(c.expected), run("SAS-FORMAT-HOURp", a, &width)) << c.pattern;
    // The width doesn't depend on the pattern, not even on a refused one.
    EXPECT_EQ(22, width);
  }
}

TEST_F(SasFormats, bestWAndWDTakeTheirWidthFromTheFirstArgument) {
  // The value is the last argument: BESTw takes width and value, WD takes width, decimals and
  // value.
  Args best, wd, missing;
  best.real(6).real(123456789);
  wd.real(8).real(2).real(3.14159);
  missing.real(6).real(kMissing);
  int32_t width = 0;
  EXPECT_EQ("1235E5", run("SAS-FORMAT-BESTw", best, &width));
  EXPECT_EQ(6, width);
  EXPECT_EQ("    3.14", run("SAS-FORMAT-WD", wd, &width));
  EXPECT_EQ(8, width);
  EXPECT_EQ("<missing>", run("SAS-FORMAT-BESTw", missing));
  // A missing number of decimals lets the width decide.
  Args noDecimals;
  noDecimals.real(8).real(kMissing).real(3.14159);
  EXPECT_EQ("3.141590", run("SAS-FORMAT-WD", noDecimals));
}

TEST_F(SasFormats, aWidthBeyondTheLimitIsCapped) {
  Args huge, negative;
  // 1e30 is beyond the range of int32_t, so the limit must be applied before the width is
  // converted. A negative width counts as 0 and gives an empty text.
  huge.real(1e30).real(1.5);
  negative.real(-3).real(1.5);
  int32_t width = 0;
  const std::string text = run("SAS-FORMAT-BESTw", huge, &width);
  EXPECT_EQ(QRX_SAS_MAX_WIDTH, width);
  EXPECT_EQ(static_cast<size_t>(QRX_SAS_MAX_WIDTH), text.size());
  EXPECT_EQ("", run("SAS-FORMAT-BESTw", negative, &width));
  EXPECT_EQ(0, width);
}

TEST_F(SasFormats, charWAndNormalizeCutTexts) {
  // $CHARw cuts but never pads here: abc in 10 stays three characters long. Normalize drops
  // leading blanks before it cuts, otherwise the first case would end as two blanks and HEL. It
  // keeps trailing blanks, and it upper-cases the b but leaves the two-byte letters as they are.
  const struct {
    const char* name;
    double w;
    const char* text;
    const char* expected;
  } cases[] = {
      {"SAS-FORMAT-$CHARw", 3, "abcdef", "abc"},
      {"SAS-FORMAT-$CHARw", 10, "abc", "abc"},
      {"SAS-FORMAT-$CHARw", 2, "\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\xA4\xC3\xB6"},  // characters, not bytes
      {"SAS-FORMAT-$CHARw", 0, "abc", ""},
      {"SAS-FORMAT-$CHARw", 3, nullptr, "<missing>"},
      {"SAS-EM-String-Normalize", 5, "  hello world", "HELLO"},
      {"SAS-EM-String-Normalize", 20, " a-b ", "A-B "},
      {"SAS-EM-String-Normalize", 0, "abc", ""},
      {"SAS-EM-String-Normalize", -2, "abc", ""},
      {"SAS-EM-String-Normalize", 5, nullptr, "<missing>"},
      {"SAS-EM-String-Normalize", 3, " \xC3\xA4\xC3\xA4" "b", "\xC3\xA4\xC3\xA4" "B"},
      {"SAS-EM-String-Normalize", 2, "\xC3\xA4\xC3\xA4" "b", "\xC3\xA4\xC3\xA4"},  // characters
  };
  for (const auto& c : cases) {
    Args a;
    a.real(c.w).text(c.text, 20);
    EXPECT_EQ(std::string(c.expected), run(c.name, a)) << c.name << " " << c.w << " " << textOf(c.text);
  }
}

// A computed width argument: its value exists only once it is computed.
class ComputedWidth : public QRXNumericField {
 public:
  // The value starts at 0, so a format that read the width without computing it would report width
  // 0 and an empty text.
  ComputedWidth() : QRXNumericField("w", 8, QRX_FT_CONTINUOUS) {
    setComputedFunction();
    setValue(0);
  }
  // Calls for other states succeed without touching the value or the counter.
  int updateComputedValue(QRX_ComputationState state) override {
    if (state == QRX_CS_RECORD_READ) {
      ++computed;
      setValue(4);
    }
    return 1;
  }
  int computed = 0;
};

TEST_F(SasFormats, aComputedWidthArgumentIsComputedAtOpen) {
  ComputedWidth* w = new ComputedWidth;
  Args a;
  a.adopt(w).real(1.5);
  int32_t width = 0;
  EXPECT_EQ(" 1.5", run("SAS-FORMAT-BESTw", a, &width));
  EXPECT_EQ(4, width);
  // One computation serves both the opening and the record; a second one would show here.
  EXPECT_EQ(1, w->computed);
}

TEST_F(SasFormats, closeReleasesTheBuffer) {
  Args a;
  a.real(6).real(1.25);
  TextComputed f("SAS-FORMAT-BESTw", a);
  // The text is read next, so the test stops here if nothing was computed.
  ASSERT_EQ(1, f.once());
  EXPECT_EQ("  1.25", textOf(f.result));
  EXPECT_NE(nullptr, f.context);
  f.close();
  EXPECT_EQ(nullptr, f.result);
  EXPECT_EQ(nullptr, f.context);
}

}  // namespace
