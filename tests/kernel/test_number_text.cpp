/*
 * Checks the conversions between text and numbers, dates and times in both directions. Writers are
 * compared with fixed texts and, over many generated values, with printf and std::to_chars;
 * readers run through tables of text, expected value and expected status. Where status is preset
 * to -1, a function that forgets to set it fails. The tests rely on the process running in the C
 * locale and on the thread's default converter, which SetUp sets to UTF-8 again before each test.
 */
#include <cerrno>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ios>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "QRXCodePage.h"
#include "QRXNumberText.h"
#include "QRXString.h"

namespace {

class NumberTextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
  static QRXLocale commaLocale() { return QRXLocale(new icu::Locale("de", "DE")); }
};

// Runs the writer on a buffer filled with 'x', so a text that was not written or not terminated
// shows up in the comparison. The 600 bytes exceed the widest width used, 450; status may be null
// when only the text matters.
std::string realToStringC(double v, int32_t precision, int32_t width, int* status = nullptr) {
  char target[600];
  std::memset(target, 'x', sizeof target);
  const int st = qrxRealToStringC(v, precision, width, target);
  if (status) *status = st;
  return target;
}

// The width rule written out with the C library's printf, to check that the
// locale-free formatting gives the very same texts.
std::string printfReference(double v, int precision, int width) {
  if (width <= 0) return "";
  // Negative and very large precisions both become 100, then the width caps the result, as a text
  // of width characters cannot show more digits than that.
  int p = precision >= 100 || precision < 0 ? 100 : precision;
  if (p > width) p = width;
  char g[600], f[600];
  for (;;) {
    int len = std::snprintf(g, sizeof g, "%.*g", p, v);
    if (len > width) {
      // The fixed form is tried at the same precision and taken only when shorter: for 0.0001 at
      // precision 1 and width 5, %g gives 0.0001 with 6 characters and %f gives 0.0 with 3.
      const int flen = std::snprintf(f, sizeof f, "%.*f", p, v);
      if (flen < len) {
        std::strcpy(g, f);
        len = flen;
      }
    }
    if (len <= width) return g;
    // 12345 at precision 3 and width 5 gives 1.23e+04, 8 characters and 3 too many, so precision
    // drops straight to 1 and 1e+04 fits. -1.5 at width 1 gives -2, one too many, and precision 0
    // ends the search with an empty text.
    p -= (len - width >= 3) ? 2 : 1;
    if (p <= 0) return "";
  }
}

TEST_F(NumberTextTest, realToStringKeepsTheShortestTextThatFits) {
  const struct {
    double v;
    int32_t precision, width;
    const char* text;
    int status;
  } cases[] = {
      {0.1, 16, 32, "0.1", 1},            // %g drops trailing zeros
      {2.0 / 3.0, 15, 8, "0.666667", 1},  // precision 8 and 7 give 10 and 9 characters
      {123.456, 15, 5, "123.5", 1},
      {-1.5, 15, 1, "", 0},               // nothing fits
      {1.5, 15, 0, "", 0},
      {1.5, 15, -3, "", 0},
      {1.5, 0, 10, "2", 1},               // %.0g counts as one digit
      {0.0001, 1, 5, "0.0", 1},           // the fixed form is the shorter one
      {1e20, 16, 32, "1e+20", 1},         // the platform's exponent form
      {-0.0, 16, 32, "-0", 1},
      {12345.0, 3, 5, "1e+04", 1},        // lowered by 2 when 3 or more too long
      {0.1, 200, 120, "0.1000000000000000055511151231257827021181583404541015625", 1},
      {0.1, -1, 20, "0.100000000000000006", 1},  // negative precision counts as 100
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_EQ(realToStringC(c.v, c.precision, c.width, &status), c.text)
        << c.v << " p" << c.precision << " w" << c.width;
    EXPECT_EQ(status, c.status) << c.v;
  }
}

TEST_F(NumberTextTest, realToStringMatchesPrintfOverManyValues) {
  // The fixed seed repeats a run with the same library; the distributions and the order of two
  // draws in one expression are up to the implementation, so other builds may test other values.
  std::mt19937_64 rng(20240229);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-320, 308);
  const int precisions[] = {1, 6, 15, 16, 17, 100};
  const int widths[] = {1, 5, 8, 12, 32, 100, 450};
  for (int i = 0; i < 4000; ++i) {
    // % keeps the sign, so two values in three get exponents from -19 to 19 and each third one
    // from -307 to 307.
    double v = mantissa(rng) * std::pow(10.0, exponent(rng) % (i % 3 == 0 ? 308 : 20));
    if (i % 17 == 0) v = std::ldexp(static_cast<double>(rng() >> 11), -(i % 60));
    const int p = precisions[i % 6];
    // Width moves on once per six values, after each precision was used, so all 42 pairs come up
    // every 42 rounds.
    const int w = widths[(i / 6) % 7];
    ASSERT_EQ(realToStringC(v, p, w), printfReference(v, p, w)) << v << " p" << p << " w" << w;
  }
  // Texts of the current notation agree in the C locale the tests run in.
  char target[40];
  ASSERT_EQ(qrxRealToString(2.5, 16, 32, target), 1);
  EXPECT_STREQ(target, "2.5");
}

// The text of "%.*g" as the C library and the standard library write it;
// both must agree with what the system writes, byte for byte.
void expectGeneralText(double v, int precision) {
  // Compares one value in three ways. Width 32 never shortens anything here: at 17 digits the
  // longest text, such as -1.7976931348623157e+308, has 24 characters. to_chars writes no
  // terminator, hence the 63 of 64 bytes it gets and the zero stored at the returned end. A failed
  // ASSERT leaves only this helper, so the callers' loops go on.
  char printed[64];
  std::snprintf(printed, sizeof printed, "%.*g", precision, v);
  char general[64];
  *std::to_chars(general, general + 63, v, std::chars_format::general, precision).ptr = '\0';
  char ours[40];
  std::memset(ours, 'x', sizeof ours);
  const int32_t n = qrxRealToTextC(v, precision, 32, ours);
  ASSERT_STREQ(ours, printed) << std::hexfloat << v << " p" << precision;
  ASSERT_STREQ(ours, general) << std::hexfloat << v << " p" << precision;
  ASSERT_EQ(n, static_cast<int32_t>(std::strlen(printed))) << printed;
}

TEST_F(NumberTextTest, realTextIsPrintfGeneralTextForEveryKindOfValue) {
  const double edges[] = {
      0.0, -0.0, 1.0, 0.1, 0.5, 2.5, 0.125, 0.15, 1.5e-4, 2.0 / 3.0, 0.3,
      1e15, 1e16, 1e17, 9.999999999999999e15, 9999999999999998.0, 9007199254740993.0,
      4503599627370497.0, 123456789012345678.0, 99999999999999.995, 0.00009999999999999999,
      9.9999999999999999e-5, 0.0001, 0.001, 1e-5, 1e-12, 1e-13, 9.5, 0.95, 99.5, 0.05,
      1.7976931348623157e308, QRX_MISSING_REAL, 4.9e-324, 2.225073858507201e-308,
      std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
      0.1234567890123456, 0.12345678901234567, 1234567890123456.7, 12345678901234567.0,
      1.0000000000000002, 0.9999999999999999, 7.0 / 3.0, 1e23, 5e-324 * 3,
  };
  for (double v : edges) {
    for (int p = 1; p <= 17; ++p) {
      expectGeneralText(v, p);
      expectGeneralText(-v, p);
    }
  }
  // Powers of ten and of two, with the doubles beside them.
  for (int e = -330; e <= 310; ++e) {
    // pow runs off both ends: 1e-330 becomes 0, whose upper neighbour is the smallest subnormal,
    // and 1e310 becomes infinity, whose lower neighbour is the largest double.
    const double v = std::pow(10.0, e);
    for (int p : {1, 6, 15, 16, 17}) {
      expectGeneralText(v, p);
      expectGeneralText(std::nextafter(v, 0.0), p);
      expectGeneralText(std::nextafter(v, HUGE_VAL), p);
    }
  }
  for (int e = -1074; e <= 1023; e += 3) {
    const double v = std::ldexp(1.0, e);
    expectGeneralText(v, 16);
    expectGeneralText(std::nextafter(v, 0.0), 16);
  }
  // Exact halves of the last digit: odd multiples of a power of two round to
  // the even digit as printf does.
  for (int k = 1; k < 4000; k += 2) {
    for (int shift = 1; shift <= 12; ++shift) {
      // 5 / 2 = 2.5 at precision 1 is an exact tie and prints 2, while 7 / 2 = 3.5 prints 4; such
      // divisions by a power of two are exact in binary, so no rounding of the input hides the
      // tie.
      const double v = std::ldexp(static_cast<double>(k), -shift);
      for (int p = 1; p <= 6; ++p) expectGeneralText(v, p);
    }
  }
  std::mt19937_64 rng(20261217);
  std::uniform_int_distribution<int> decade(-15, 20);
  for (int i = 0; i < 60000; ++i) {
    // Any bit pattern; values of every magnitude scoring gives; short decimals.
    const uint64_t bits = rng();
    // The bits are copied unchanged, so the value may also be a NaN, an infinity or a subnormal.
    double any = 0.0;
    std::memcpy(&any, &bits, sizeof any);
    const double scaled = std::ldexp(static_cast<double>(rng() >> 11), -53) * std::pow(10.0, decade(rng));
    // The cast to a signed type must come before the subtraction, or draws under 1000000000 would
    // wrap. The result is an integer from -1000000000 to 999999999 divided by a power of ten up to
    // 10^11.
    const double decimal = static_cast<double>(static_cast<int64_t>(rng() % 2000000000) - 1000000000) /
                           std::pow(10.0, static_cast<double>(rng() % 12));
    for (int p : {1, 2, 6, 15, 16, 17}) expectGeneralText(any, p);
    for (int p = 1; p <= 17; ++p) expectGeneralText(scaled, p);
    for (int p : {3, 15, 16, 17}) expectGeneralText(decimal, p);
    expectGeneralText(std::nextafter(scaled, HUGE_VAL), 16);
  }
  // Precisions beyond 17 and widths too narrow for the text keep their rule.
  char text[40];
  EXPECT_EQ(qrxRealToTextC(0.1, 20, 32, text), 22);
  EXPECT_STREQ(text, "0.10000000000000000555");
  // -1 tells that nothing fits; the buffer still gets an empty text.
  EXPECT_EQ(qrxRealToTextC(-1.5, 16, 1, text), -1);
  EXPECT_STREQ(text, "");
  // Width 8 caps precision at 8; that gives 10 characters, precision 7 gives 9, and 6 gives the 8
  // that fit.
  EXPECT_EQ(qrxRealToTextC(0.1234567890123456, 16, 8, text), 8);
  EXPECT_STREQ(text, "0.123457");
}

// The text kept as digits and written later is printf's: every share k / n
// a classification gives is taken, at every precision up to 16; values the
// two steps do not take are said to be so.
TEST_F(NumberTextTest, realDigitsWriteThePrintfTextOfTheValue) {
  // taken: the value must be taken; else only a value taken is checked.
  auto expectDigitsText = [](double v, int p, bool taken) {
    // n and x carry the value between the two steps: qrxRealDigits fills them, and qrxDigitsToText
    // writes the text from them and the same precision without seeing the double.
    uint64_t n = 0;
    int32_t x = 0;
    const int took = qrxRealDigits(v, p, &n, &x);
    if (taken) {
      ASSERT_EQ(1, took) << v << " p" << p;
    }
    if (took == 0) return;
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.*g", p, v);
    char ours[kRealDigitsRoom];
    std::memset(ours, 'x', sizeof ours);
    ASSERT_EQ(static_cast<int32_t>(std::strlen(printed)), qrxDigitsToText(n, p, x, ours)) << printed;
    ASSERT_STREQ(printed, ours) << std::hexfloat << v << " p" << p;
  };
  // Every share from 0 / n to n / n for n up to 400: 80600 quotients at four precisions, each of
  // which must be taken.
  for (int total = 1; total <= 400; ++total) {
    for (int k = 0; k <= total; ++k) {
      for (int p : {1, 6, 15, 16}) expectDigitsText(static_cast<double>(k) / total, p, true);
    }
  }
  for (double v : {1e-12, 1e-13, 1.5e-4, 0.0001, 9.9999999999999999e-5, 2.5, 123.456, 9999999999999998.0}) {
    for (int p = 1; p <= 16; ++p) expectDigitsText(v, p, false);
  }
  expectDigitsText(123.456, 16, true);
  expectDigitsText(1.5e-4, 16, true);
  uint64_t n = 7;
  int32_t x = 7;
  // Negative values, minus zero included, NaN, infinity and magnitudes such as 1e300 or 4.9e-324
  // are refused; the two calls after the loop show that precisions 0 and 17 are refused as well.
  for (double v : {-0.5, -0.0, -0.0 - 1e-300, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), 1e300, 4.9e-324}) {
    EXPECT_EQ(0, qrxRealDigits(v, 16, &n, &x)) << v;
  }
  EXPECT_EQ(0, qrxRealDigits(0.5, 17, &n, &x));
  EXPECT_EQ(0, qrxRealDigits(0.5, 0, &n, &x));
}

TEST_F(NumberTextTest, fromRealFormsGiveStringsInBothNotations) {
  int status = -1;
  EXPECT_EQ(QRXString::fromRealC(2.0 / 3.0, status, 15, 100), "0.666666666666667");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(QRXString::fromRealC(-1.5, status, 15, 1), "");
  EXPECT_EQ(status, 0);
  // A huge width is no limit, not a negative one.
  EXPECT_EQ(QRXString::fromRealC(0.25, status, 15, 0xFFFFFFFFu), "0.25");
  EXPECT_EQ(status, 1);

  const QRXLocale comma = commaLocale();
  EXPECT_EQ(QRXString::fromRealNLS(0.5, status, comma, 15, 100), "0,5");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(QRXString::fromRealNLS(-1.5, status, comma, 15, 1), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(QRXString::fromRealNLS(0.5, status, QRXLocale(), 15, 100), "0.5");

  EXPECT_EQ(QRXString::fromRealCDecimal(2.5, 0), "2");  // as printf rounds: to even
  // The double nearest to 1.005 lies just below it, so two decimals round down.
  EXPECT_EQ(QRXString::fromRealCDecimal(1.005, 2), "1.00");
  EXPECT_EQ(QRXString::fromRealCDecimal(-7.0, 3), "-7.000");
  EXPECT_EQ(QRXString::fromRealCDecimal(1e20, 1), "100000000000000000000.0");
  EXPECT_EQ(QRXString::fromRealCDecimal(0.5, 300).length(), 302u);
  EXPECT_EQ(QRXString::fromRealCDecimal(0.5, 0xFFFFFFFFu), "0.500000");  // printf's int -1
  EXPECT_EQ(QRXString::fromRealNLSDecimal(3.25, comma, 1), "3,2");
  EXPECT_EQ(QRXString::fromRealNLSDecimal(8.0, comma, 0), "8");

  // The smallest int is written as a difference because 2147483648 does not fit an int before the
  // minus is applied.
  EXPECT_EQ(QRXString::fromInt(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(QRXString::fromSmallInt(-32768), "-32768");
  EXPECT_EQ(QRXString::fromNumber(4294967295u), "4294967295");
}

// status 1 means the text was used up apart from blanks, 0 that something was left or nothing
// could be read; value then holds what was read up to that point.
struct RealCase {
  const char* text;
  double value;
  int status;
};

void expectReals(double (*reader)(const char*, int&), const RealCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    int status = -1;
    // A stale errno must not survive: even an overflow, where strtod would leave ERANGE, has to
    // end with 0.
    errno = EDOM;
    const double v = reader(cases[i].text, status);
    EXPECT_EQ(status, cases[i].status) << "\"" << cases[i].text << "\"";
    EXPECT_EQ(v, cases[i].value) << "\"" << cases[i].text << "\"";
    EXPECT_EQ(errno, 0) << "\"" << cases[i].text << "\"";
  }
}

TEST_F(NumberTextTest, neutralReaderStatusRules) {
  const RealCase cases[] = {
      {"3,5", 3.0, 0},        // a comma is no separator
      {"  1.5  ", 1.5, 1},    // blanks before and after
      {"1.5\t\n", 1.5, 1},
      {"1.5\xE3\x80\x80", 1.5, 1},  // U+3000 is a blank too
      {"1.5x", 1.5, 0},
      {"1.5 x", 1.5, 0},
      {"", 0.0, 1},           // an empty number text reads as 0
      {"   ", 0.0, 1},
      {"abc", 0.0, 0},
      {"1e999", DBL_MAX, 1},    // overflow: the largest double with its sign
      {"-1e999", -DBL_MAX, 1},
      {"1e999x", DBL_MAX, 0},   // a range error does not excuse trailing text
      {"1e-999", 0.0, 1},       // underflow
      {"4.9e-324", 4.9e-324, 1},
      {"+2.5", 2.5, 1},
      {"-0.5e1", -5.0, 1},
      {"+-2", 0.0, 0},
      {"0x10", 16.0, 1},        // the run-time library's hexadecimal form
      {"-0X1p4", -16.0, 1},
      {".5", 0.5, 1},
      {"5.", 5.0, 1},
      {"1e", 1.0, 0},
      {"1e+", 1.0, 0},
      {"2.2250738585072014e-308", QRX_MISSING_REAL, 1},
      {"123456789012345678901234567890", 1.2345678901234568e29, 1},
  };
  expectReals(qrxStringToRealC, cases, sizeof cases / sizeof cases[0]);

  int status = -1;
  // Null differs from the empty text: both give 0, but null with status 0 and "" with status 1.
  EXPECT_EQ(qrxStringToRealC(nullptr, status), 0.0);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::isinf(qrxStringToRealC("-inf", status)));
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(std::isnan(qrxStringToRealC("nan", status)));
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(std::signbit(qrxStringToRealC("-0", status)));
}

TEST_F(NumberTextTest, otherReadersShareTheRules) {
  const RealCase all[] = {
      {"3,5", 3.5, 1},
      {"3.5", 3.5, 1},
      {"1,234.5", 1.234, 0},  // the first separator is the separator
      {"1.5,2", 1.5, 0},
      {"-1e999", -DBL_MAX, 1},
      {"x", 0.0, 0},
  };
  expectReals(qrxStringToRealAll, all, sizeof all / sizeof all[0]);
  // The tests run in the C locale, where the current notation is neutral.
  const RealCase current[] = {
      {"3,5", 3.0, 0}, {" 2.25 ", 2.25, 1}, {"1e999", DBL_MAX, 1}, {"", 0.0, 1}};
  expectReals(qrxStringToReal, current, sizeof current / sizeof current[0]);

  const char text[] = "3,5";
  int status = -1;
  qrxStringToRealAll(text, status);
  EXPECT_STREQ(text, "3,5");  // the caller's text is not changed
}

TEST_F(NumberTextTest, integerReaderWantsAWholeNumber) {
  // A value comes back even with status 0: 12.5 still gives 12. 3000000000 exceeds the range and
  // returns 3000000000 - 4294967296 = -1294967296, so the value must not be used before status is
  // checked.
  const struct {
    const char* text;
    int32_t value;
    int status;
  } cases[] = {
      {"12", 12, 1},          {"12.0", 12, 1},   {"12.5", 12, 0},     {"1e3", 1, 0},
      {" 7  ", 7, 1},         {"-40", -40, 1},   {"abc", 0, 0},       {"", 0, 1},
      {"12abc", 12, 0},       {"2147483647", 2147483647, 1},          {"3000000000", -1294967296, 0},
      // Around the plain digits read without the run-time's readers.
      {"+7", 7, 1},           {"-0", 0, 1},      {"007", 7, 1},       {"999999999", 999999999, 1},
      {"-999999999", -999999999, 1},             {"1234567890", 1234567890, 1},
      {"-", 0, 0},            {"+-1", 0, 0},     {"12 ", 12, 1},      {"1-", 1, 0},
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_EQ(qrxStringToInteger(c.text, status), c.value) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(QRXString(c.text).asInteger(status), c.value) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }
  int status = -1;
  EXPECT_EQ(qrxStringToInteger(nullptr, status), 0);
  EXPECT_EQ(status, 0);
  // 65537 is 65536 + 1, so 1 is left; the status stays 1 although the value was cut, so it does
  // not tell a caller about the lost range.
  EXPECT_EQ(QRXString("65537").asSmallInt(status), 1);  // low 16 bits
  EXPECT_EQ(status, 1);
  EXPECT_EQ(QRXString("-1").asSmallInt(status), -1);
}

TEST_F(NumberTextTest, asNumberRejectsEverythingAfterTheDigits) {
  // Stricter than the integer reader: a blank after the digits or an empty text gives status 0.
  // Values above 4294967295 give 0 rather than wrapping.
  const struct {
    const char* text;
    uint32_t value;
    int status;
  } cases[] = {
      {"42", 42, 1},           {"42 ", 42, 0},   {" 42", 42, 1},       {"+5", 5, 1},
      {"-1", 0, 0},            {"-0", 0, 1},     {"", 0, 0},           {"x", 0, 0},
      {"4294967295", 4294967295u, 1},            {"2147483648", 2147483648u, 1},
      {"4294967296", 0, 0},    {"99999999999999999999", 0, 0},         {"1.0", 1, 0},
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_EQ(QRXString(c.text).asNumber(status), c.value) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }
}

TEST_F(NumberTextTest, nationalReadersTakeTheLocaleSeparator) {
  const QRXLocale comma = commaLocale();
  int status = -1;
  EXPECT_EQ(QRXString("3,5").asRealNLS(status, comma), 3.5);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(QRXString("3,5").asDoubleNLS(status, comma), 3.5);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(QRXString("1,5,2").asDoubleNLS(status, comma), 1.5);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(QRXString("3,5").asRealNLS(status, QRXLocale()), 3.0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(QRXString("3.5").asRealC(status), 3.5);
  EXPECT_EQ(QRXString("3.5").asDoubleC(status), 3.5);
  EXPECT_EQ(status, 1);
}

TEST_F(NumberTextTest, blankTest) {
  const struct {
    const char* text;
    int blank;
  } cases[] = {
      {"", 1},  {"   ", 1}, {" \t\r\n ", 1}, {"\xE3\x80\x80 ", 1}, {"\xC2\xA0", 1},
      {" a", 0}, {" .", 0},  {"  5", 0},       {" \t!", 0},          {"\xC3\xA4", 0},
      {"\t\xC2\xA0\xE3\x80\x80", 1}, {"\xE3\x80\x80x", 0}, {"\xC2\xA0\xC3", 0},
      // malformed UTF-8 is no blank: a lone byte, a cut sequence, an overlong
      // space, an encoded surrogate
      {"\xA0", 0}, {"\xC2 ", 0}, {"\xE3\x80", 0}, {"\xC0\xA0", 0}, {"\xED\xA0\x80", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(qrxIsNullOrOnlyBlanks(c.text), c.blank) << c.text;
  EXPECT_EQ(qrxIsNullOrOnlyBlanks(nullptr), 1);
  // Other code pages decode through the thread's converter, the one set last.
  ASSERT_EQ(QRXString::setDefaultConverter(1252), 0);
  // In 1252 the byte A0 alone is a no-break space, and C2 is a letter, so the two-byte text that
  // was blank in UTF-8 is not blank here.
  EXPECT_EQ(qrxIsNullOrOnlyBlanks("\xA0 \xA0"), 1);
  EXPECT_EQ(qrxIsNullOrOnlyBlanks("\xC2\xA0"), 0);
  ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0);
  EXPECT_EQ(qrxIsNullOrOnlyBlanks("\xA0 \xA0"), 0);
}

TEST_F(NumberTextTest, dateTextValidation) {
  // Day 0 is 0001-01-01. For 2000-01-01, 1999 years give 1999 * 365 + 484 leap days = 730119. Year
  // 0 exists and is a leap year, so -0001-01-01 is -(366 + 365) = -731. A refused text gives day
  // 1, which is also 0001-01-02, so status decides.
  const struct {
    const char* text;
    double day;  // 1 with status 0 for a text that is no date
    int status;
  } cases[] = {
      {"0001-01-01", 0, 1},       {"2000-01-01", 730119, 1},  {"2004-02-29", 731639, 1},
      {"2000-02-29", 730178, 1},  {"2004-12-31", 731945, 1},  {"2003-02-29", 1, 0},
      {"1900-02-29", 1, 0},       {"2004-2-29", 1, 0},        {"04-02-29", 1, 0},
      {"2004-04-31", 1, 0},       {"2004-13-01", 1, 0},       {"2004-00-10", 1, 0},
      {"2004-01-00", 1, 0},       {"2004-01-32", 1, 0},       {"2004-01-1x", 1, 0},
      {"2004-01-01 ", 1, 0},      {"2004/01/01", 1, 0},       {"", 1, 0},
      {"12004-01-01", 4384005, 1},  {"0000-12-31", -1, 1},    {"-0001-01-01", -731, 1},
      {"2004-01-0\xC3\xA4", 1, 0},
      // parts read as integers: signs and leading blanks, long years
      {"2004-+1-01", 731580, 1},  {" 2004-01-01", 731580, 1}, {"-2004-02-29", -732253, 1},
      {"00002004-02-29", 731639, 1},  {"1234567890-01-01", 450916662198, 1},
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_EQ(QRXString(c.text).asDateC(status), c.day) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
    status = -1;
    EXPECT_EQ(qrxStringToDateC(c.text, status), c.day) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }
}

TEST_F(NumberTextTest, dayNumbersAndDateTextAgree) {
  EXPECT_EQ(QRXString::fromDateC(730119), "2000-01-01");
  EXPECT_EQ(QRXString::fromDateC(730119.99), "2000-01-01");  // the fraction is the time
  EXPECT_EQ(QRXString::fromDateC(0), "0001-01-01");
  EXPECT_EQ(QRXString::fromDateC(-1), "0000-12-31");
  EXPECT_EQ(QRXString::fromDateC(std::nan("")), "");
  EXPECT_EQ(QRXString::fromDateC(1e300), "");
  int32_t y, m, d;
  EXPECT_EQ(qrxDateToYMD(731639, y, m, d), 1);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20040229);
  EXPECT_EQ(qrxDateToYMD(INFINITY, y, m, d), 0);
  EXPECT_EQ(y + m + d, 0);

  // Every day of a wide span, leap rules and negative years included.
  int status = 0;
  // Steps by single days from -972 to 40000, roughly the years -2 to 110, and by 53 elsewhere,
  // which lands on changing days of the month. A round trip alone would miss an error made alike
  // in both directions; the fixed dates above cover that.
  for (int64_t day = -800000; day <= 3000000; day += (day > -1000 && day < 40000) ? 1 : 53) {
    const QRXString text = QRXString::fromDateC(static_cast<double>(day));
    ASSERT_EQ(text.asDateC(status), static_cast<double>(day)) << text.c_str();
    ASSERT_EQ(status, 1) << text.c_str();
  }
}

TEST_F(NumberTextTest, timeTextValidation) {
  // 12:30:15.5 is 12 * 3600 + 30 * 60 + 15.5 = 45015.5. Midnight and a refused text both give 0,
  // so only status tells them apart. Hours may have one digit, minutes need two characters.
  const struct {
    const char* text;
    double seconds;
    int status;
  } cases[] = {
      {"12:30:15.5", 45015.5, 1}, {"12.30.15", 45015, 1},    {"12.30.15.25", 45015.25, 1},
      {"1:02:03", 3723, 1},       {"00:00:00", 0, 1},        {"23:59:59.999", 86399.999, 1},
      {"12:30:15 ", 45015, 1},    {"24:00:00", 0, 0},        {"12:60:00", 0, 0},
      {"12:30:60", 0, 0},         {"12:30", 0, 0},           {"12:30:", 0, 0},
      {"123:00:00", 0, 0},        {"12:3:00", 0, 0},         {"12:30:1x", 0, 0},
      {"ab:cd:ef", 0, 0},         {"", 0, 0},
      {"12:30:15\xC2\xA0", 45015, 1},  // a Unicode blank after the seconds
      {"01: 2:03", 3723, 1},      {"+1:02:03", 3723, 1},     {"01:-0:00", 3600, 1},
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_DOUBLE_EQ(QRXString(c.text).asTimeC(status), c.seconds) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
    status = -1;
    EXPECT_DOUBLE_EQ(qrxStringToTimeC(c.text, status), c.seconds) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }
}

TEST_F(NumberTextTest, timeTextFromSeconds) {
  // Within a nonzero width, fraction digits are precision - 9, at most six and at most width - 10:
  // precision 12 gives three, 10 one, 9 none. The time is rounded to microseconds before it is
  // cut, which turns 59.9999999 into 00:01:00; the last second of the day must not reach 24:00:00
  // and stays at .999999.
  const struct {
    double seconds;
    uint32_t precision, width;
    const char* text;
    int status;
  } cases[] = {
      {45015.5, 12, 20, "12:30:15.500", 1},   // precision 12: three fraction digits
      {45015.5, 12, 8, "", 0},                // no room for hh:mm:ss
      {45015.5, 12, 1, "", 0},
      {86400, 12, 20, "", 0},
      {-1, 12, 20, "", 0},
      {45015, 15, 20, "12:30:15", 1},         // no fraction
      {45015.5, 12, 0, "12:30:15", 1},        // width 0: no limit, no fraction
      {45015.123456, 15, 20, "12:30:15.123456", 1},
      {45015.123456, 100, 12, "12:30:15.12", 1},  // width - 10 digits
      {45015.987654, 10, 20, "12:30:15.9", 1},    // cut, not rounded
      {45015.5, 9, 20, "12:30:15", 1},
      {59.9999999, 15, 20, "00:01:00", 1},        // a rounded-up fraction carries
      {86399.9999999, 15, 20, "23:59:59.999999", 1},
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_EQ(QRXString::fromTimeC(c.seconds, status, c.precision, c.width), c.text)
        << c.seconds << " p" << c.precision << " w" << c.width;
    EXPECT_EQ(status, c.status) << c.seconds;
  }
  int32_t h, m, s, micro;
  EXPECT_EQ(qrxTimeTohms(3723.25, h, m, s, micro), 1);
  EXPECT_EQ(h * 10000 + m * 100 + s, 10203);
  EXPECT_EQ(micro, 250000);
  EXPECT_EQ(qrxTimeTohms(std::nan(""), h, m, s, micro), 0);
  EXPECT_EQ(h + m + s + micro, 0);
}

TEST_F(NumberTextTest, timeStampsInBothTextForms) {
  const double day = 731706;  // 2004-05-06
  // A stamp is the day number plus the fraction of the day: 12:30 is 45000 of 86400 seconds. The
  // date joins the time either with T and colons or with a dash and points; a refused text gives 1
  // with status 0.
  const struct {
    const char* text;
    double stamp;
    int status;
  } cases[] = {
      {"2004-05-06T12:30:00", day + 45000 / 86400.0, 1},
      {"2004-05-06-12.30.00.000000", day + 45000 / 86400.0, 1},
      {"2004-05-06T00:00:00", day, 1},
      {"2004-05-06", 1, 0},
      {"2004-05-06T25:00:00", 1, 0},
      {"2004-02-30T12:00:00", 1, 0},
      {"2004-05-06 12:30:00", 1, 0},
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_DOUBLE_EQ(QRXString(c.text).asTimestampC(status), c.stamp) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
    status = -1;
    EXPECT_DOUBLE_EQ(qrxStringToTimestampC(c.text, status), c.stamp) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }

  int status = -1;
  EXPECT_EQ(QRXString::fromTimestampC(day + 0.5, status, 12, 0), "2004-05-06T12:00:00");
  EXPECT_EQ(status, 1);
  // 1/1024 of a day is exact in binary: 84.375 seconds.
  EXPECT_EQ(QRXString::fromTimestampC(day + 1.0 / 1024, status, 12, 31), "2004-05-06T00:01:24.375");
  EXPECT_EQ(status, 1);
  // The date and its separator take 11 of the width, leaving 15 - 11 = 4 where the time alone
  // needs 8.
  EXPECT_EQ(QRXString::fromTimestampC(day + 0.5, status, 12, 15), "");  // 4 left for the time
  EXPECT_EQ(status, 0);
  // Here 0 is left. Passed on as a width, 0 would mean no limit, as in the call with width 0
  // above, so this case needs its own refusal.
  EXPECT_EQ(QRXString::fromTimestampC(day + 0.5, status, 12, 11), "");  // the date fills it
  EXPECT_EQ(status, 0);

}

TEST_F(NumberTextTest, trailingBlanksOfTextColumns) {
  char a[] = "abc   ";
  qrxRemoveTrailingBlanks(a);
  EXPECT_STREQ(a, "abc");
  char b[] = "     ";
  qrxRemoveTrailingBlanks(b);
  EXPECT_STREQ(b, "");
  char c[] = "ab  cd  xyz";
  // Only the first 8 characters count: the text ends after them, losing xyz, and their trailing
  // blanks go; the blanks inside stay.
  qrxRemoveTrailingBlanksLen(c, 8);
  EXPECT_STREQ(c, "ab  cd");
  char d[] = "a\t ";
  qrxRemoveTrailingBlanks(d);
  EXPECT_STREQ(d, "a\t");  // only spaces are cut
  // A null pointer must be accepted; getting past this call is the check.
  qrxRemoveTrailingBlanks(nullptr);
}

}  // namespace
