#include "QRXNumberText.h"

#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "QRXCodePage.h"
#include "QRXString.h"

namespace {

// Room for any double at precision 100 in fixed notation (309 integral
// digits, the point, 100 decimals, a sign) and the terminator.
constexpr int kRealBuf = 512;
// The longest text fastGeneral writes: a sign, "0.000" and 17 digits.
constexpr int kFastWidth = kRealDigitsWidth;

// --- writing -----------------------------------------------------------------

__extension__ typedef unsigned __int128 Uint128;

constexpr uint64_t kPow10[18] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull};

// Up to 5^27 the factor times a 53-bit mantissa stays below 2^116.
constexpr int kMaxPow5 = 27;

constexpr uint64_t pow5(int n) { return n == 0 ? 1 : 5 * pow5(n - 1); }

// m * 2^e * 10^s split into its integral part and the rest against one half:
// half -1, 0 or 1 for below, at or above it, and zero for no rest at all.
// Requires: 0 <= s <= kMaxPow5, m < 2^53. False when the integral part is
// 2^64 or more.
bool scaledParts(uint64_t m, int e, int s, uint64_t& integral, int& half, bool& zero) {
  static constexpr uint64_t powers5[kMaxPow5 + 1] = {
      pow5(0),  pow5(1),  pow5(2),  pow5(3),  pow5(4),  pow5(5),  pow5(6),  pow5(7),  pow5(8),  pow5(9),
      pow5(10), pow5(11), pow5(12), pow5(13), pow5(14), pow5(15), pow5(16), pow5(17), pow5(18), pow5(19),
      pow5(20), pow5(21), pow5(22), pow5(23), pow5(24), pow5(25), pow5(26), pow5(27)};
  const Uint128 t = static_cast<Uint128>(m) * powers5[s];
  const int shift = e + s;
  if (shift >= 0) {
    if (shift >= 64 || (t >> (64 - shift)) != 0) return false;
    integral = static_cast<uint64_t>(t << shift);
    half = -1;
    zero = true;
    return true;
  }
  const int k = -shift;
  if (k >= 128) {
    integral = 0;
    half = -1;
    zero = false;
    return true;
  }
  const Uint128 whole = t >> k;
  if ((whole >> 64) != 0) return false;
  integral = static_cast<uint64_t>(whole);
  const Uint128 rest = t - (whole << k);
  const Uint128 mid = static_cast<Uint128>(1) << (k - 1);
  half = rest < mid ? -1 : (rest == mid ? 0 : 1);
  zero = rest == 0;
  return true;
}

const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The 8 digits of n < 10^8, leading zeros included.
void eightDigits(uint32_t n, char* out) {
  const uint32_t high = n / 10000, low = n % 10000;
  std::memcpy(out, kDigitPairs + 2 * (high / 100), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (high % 100), 2);
  std::memcpy(out + 4, kDigitPairs + 2 * (low / 100), 2);
  std::memcpy(out + 6, kDigitPairs + 2 * (low % 100), 2);
}

char* putDigits(char* out, const char* digits, int n) {
  std::memcpy(out, digits, static_cast<size_t>(n));
  return out + n;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "digit words hold their first digit in the lowest byte");

// The 8 digits of n < 10^8 as one word of digit values, the first digit in
// the lowest byte (first in memory): n splits into halves of 4 digits, each
// into 2 and each into 1 with a multiplication per step for all lanes.
inline uint64_t eightDigitValues(uint32_t n) {
  const uint64_t four = (n / 10000) | (static_cast<uint64_t>(n % 10000) << 32);
  const uint64_t hundreds = ((four * 10486) >> 20) & 0x0000007F0000007Full;  // x / 100, x < 10^4
  const uint64_t two = hundreds | ((four - hundreds * 100) << 16);
  const uint64_t tens = ((two * 103) >> 10) & 0x000F000F000F000Full;  // x / 10, x < 100
  return tens | ((two - tens * 10) << 8);
}

// "e" and the signed exponent of at least two digits, as printf writes it.
char* putExponent(char* out, int x) {
  *out++ = 'e';
  *out++ = x < 0 ? '-' : '+';
  const int a = x < 0 ? -x : x;
  if (a >= 100) *out++ = static_cast<char>('0' + a / 100);
  std::memcpy(out, kDigitPairs + 2 * (a % 100), 2);
  return out + 2;
}

void putWord(char* out, Uint128 word) { std::memcpy(out, &word, sizeof word); }

// The text of n (precision <= 16 digits, first not 0) at decimal exponent x
// as fastGeneral writes it, at out; the end of the text. The digits are
// composed in registers and stored in words, which may write up to 18 bytes
// at out beyond the text's end (a text read back byte by byte from a buffer
// written in words would wait for every store).
char* putSignificand(char* out, uint64_t n, int precision, int x) {
  // Padded with zeros to 16 digits: the padding goes with the trailing zeros.
  const uint64_t padded = n * kPow10[16 - precision];
  const uint64_t high = eightDigitValues(static_cast<uint32_t>(padded / 100000000));
  const uint64_t low = eightDigitValues(static_cast<uint32_t>(padded % 100000000));
  // The significant digits: the last nonzero digit is the highest nonzero byte.
  const int count = low != 0 ? 16 - (__builtin_clzll(low) >> 3) : 8 - (__builtin_clzll(high) >> 3);
  constexpr uint64_t kZeros = 0x3030303030303030ull;
  const Uint128 digits = (static_cast<Uint128>(low | kZeros) << 64) | (high | kZeros);
  if (x < -4 || x >= precision) {
    out[0] = static_cast<char>(digits);
    if (count == 1) return out + 1;
    out[1] = '.';
    putWord(out + 2, digits >> 8);
    return out + count + 1;
  }
  if (x < 0) {
    constexpr uint64_t kPointAndZeros = 0x303030303030'2e30ull;  // "0.000000"
    std::memcpy(out, &kPointAndZeros, sizeof kPointAndZeros);
    putWord(out + 1 - x, digits);
    return out + 1 - x + count;
  }
  const int whole = x + 1;
  if (count <= whole) {
    putWord(out, digits);
    return out + whole;
  }
  // The point after the whole digits (whole < count <= 16): the digits
  // behind it move one byte up, the last one into byte 16.
  const Uint128 head = (static_cast<Uint128>(1) << (8 * whole)) - 1;
  putWord(out, (digits & head) | (static_cast<Uint128>('.') << (8 * whole)) | ((digits & ~head) << 8));
  out[16] = static_cast<char>(digits >> 120);
  return out + count + 1;
}

// The significant digits n (precision of them, 1 <= precision <= 17, the
// first not 0) and the decimal exponent x of the normal finite value of
// that exponent field and fraction, rounded from the exact binary value
// half to even as printf is; false outside the range fastGeneral takes.
bool generalDigits(int field, uint64_t fraction, int precision, uint64_t& n, int& x) {
  const uint64_t m = fraction | (uint64_t{1} << 52);
  const int e = field - 1075;
  // floor(log10(2^(e + 52))): the decimal exponent of v or one less.
  x = ((e + 52) * 315653) >> 20;
  const int s = precision - 1 - x;
  if (s < 0 || s > kMaxPow5) return false;
  n = 0;
  int half = -1;
  bool zero = false;
  if (!scaledParts(m, e, s, n, half, zero) || n < kPow10[precision - 1] || n >= 10 * kPow10[precision]) {
    return false;
  }
  if (n >= kPow10[precision]) {
    // One digit more than wanted: it joins the rest.
    const uint64_t dropped = n % 10;
    n /= 10;
    ++x;
    half = dropped > 5 ? 1 : dropped < 5 ? -1 : (half < 0 && zero ? 0 : 1);
  }
  if (half > 0 || (half == 0 && (n & 1) != 0)) ++n;
  if (n == kPow10[precision]) {
    n = kPow10[precision - 1];
    ++x;
  }
  return true;
}

// The text of the significant digits n (precision <= 16) at decimal
// exponent x as "%.*g" writes them; the end of the text (see
// putSignificand for the bytes beyond it).
char* putGeneral(char* out, uint64_t n, int precision, int x) {
  out = putSignificand(out, n, precision, x);
  if (x < -4 || x >= precision) out = putExponent(out, x);
  return out;
}

// printf "%.*g" in the C locale for the values that come from scoring and
// data (1e-12 up to the precision's power of ten, at most 17 digits), from
// the exact binary value, rounded half to even as printf is. The length, or
// -1 for any other value, which the caller formats the general way.
int fastGeneral(double v, int precision, char* buf) {
  if (precision < 1 || precision > 17) return -1;
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  char* out = buf;
  if (negative) *out++ = '-';
  if (field == 0 && fraction == 0) {
    *out++ = '0';
    *out = '\0';
    return static_cast<int>(out - buf);
  }
  if (field == 0 || field == 0x7FF) return -1;  // subnormal, infinite, NaN
  uint64_t n = 0;
  int x = 0;
  if (!generalDigits(field, fraction, precision, n, x)) return -1;
  if (precision <= 16) {
    out = putGeneral(out, n, precision, x);
    *out = '\0';
    return static_cast<int>(out - buf);
  }
  // The significant digits without trailing zeros: 17 places, the first
  // precision of them from the end.
  char digits[17];
  digits[0] = static_cast<char>('0' + n / kPow10[16]);
  const uint64_t rest = n % kPow10[16];
  eightDigits(static_cast<uint32_t>(rest / 100000000), digits + 1);
  eightDigits(static_cast<uint32_t>(rest % 100000000), digits + 9);
  const char* first = digits + 17 - precision;
  int count = precision;
  while (count > 1 && first[count - 1] == '0') --count;
  if (x < -4 || x >= precision) {
    *out++ = first[0];
    if (count > 1) {
      *out++ = '.';
      out = putDigits(out, first + 1, count - 1);
    }
    out = putExponent(out, x);
  } else if (x >= 0) {
    const int whole = x + 1;
    if (count <= whole) {
      out = putDigits(out, first, count);
      for (int i = count; i < whole; ++i) *out++ = '0';
    } else {
      out = putDigits(out, first, whole);
      *out++ = '.';
      out = putDigits(out, first + whole, count - whole);
    }
  } else {
    *out++ = '0';
    *out++ = '.';
    for (int i = 1; i < -x; ++i) *out++ = '0';
    out = putDigits(out, first, count);
  }
  *out = '\0';
  return static_cast<int>(out - buf);
}

// Formats like printf "%.*g" (or "%.*f" when fixed) in the C locale or, when
// neutral is false, through the run-time library in its current locale.
int formatReal(double v, int precision, bool fixed, bool neutral, char* buf) {
  if (!neutral) {
    return std::snprintf(buf, kRealBuf, fixed ? "%.*f" : "%.*g", precision, v);
  }
  if (!fixed) {
    const int len = fastGeneral(v, precision, buf);
    if (len >= 0) return len;
  }
  const std::to_chars_result r =
      std::to_chars(buf, buf + kRealBuf - 1, v,
                    fixed ? std::chars_format::fixed : std::chars_format::general, precision);
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - buf);
}

// The shortest text of v for at most width characters, into buf (kRealBuf
// bytes); its length, or -1 when no precision above 0 fits.
int shortestText(double v, uint32_t precision, int64_t width, bool neutral, char* buf) {
  if (width <= 0) return -1;  // no text is that short
  int64_t p = precision >= 100 ? 100 : precision;
  if (p > width) p = width;
  char fixedText[kRealBuf];
  for (;;) {
    int len = formatReal(v, static_cast<int>(p), false, neutral, buf);
    if (len > width) {
      const int fixedLen = formatReal(v, static_cast<int>(p), true, neutral, fixedText);
      if (fixedLen < len) {
        std::memcpy(buf, fixedText, static_cast<size_t>(fixedLen) + 1);
        len = fixedLen;
      }
    }
    if (len <= width) return len;
    p -= (len - width >= 3) ? 2 : 1;
    if (p <= 0) return -1;
  }
}

// The length of the text written to target, or -1 with target empty.
int realToTarget(double v, int32_t precision, int32_t width, bool neutral, char* target) {
  // The usual case straight into target: the text of a scoring or data value
  // at the common precisions is at most kFastWidth characters.
  if (neutral && width >= kFastWidth && precision >= 1 && precision <= 17) {
    const int len = fastGeneral(v, precision, target);
    if (len >= 0) return len;
  }
  char buf[kRealBuf];
  const int len = shortestText(v, static_cast<uint32_t>(precision), width, neutral, buf);
  if (len < 0) {
    target[0] = '\0';
    return -1;
  }
  std::memcpy(target, buf, static_cast<size_t>(len) + 1);
  return len;
}

// True when the calling thread's numeric locale writes a plain full stop.
bool runtimeUsesFullStop() {
  const char* radix = nl_langinfo(RADIXCHAR);
  return radix != nullptr && radix[0] == '.' && radix[1] == '\0';
}

// Every full stop of s becomes sep; a locale without number symbols (0)
// keeps the full stop rather than cutting the text.
QRXString withSeparator(const char* text, size_t n, char sep) {
  if (sep == '.' || sep == '\0' || std::memchr(text, '.', n) == nullptr) {
    return QRXString(text, static_cast<uint32_t>(n));
  }
  std::string copy(text, n);
  for (char& c : copy) {
    if (c == '.') c = sep;
  }
  return QRXString(copy.data(), static_cast<uint32_t>(copy.size()));
}

// "%.*f": a precision beyond the int range counts as none given (6), as the
// int argument of printf sees it.
QRXString fixedText(double v, uint32_t precision) {
  if (precision > static_cast<uint32_t>(INT32_MAX)) precision = 6;
  const size_t cap = static_cast<size_t>(precision) + kRealBuf;
  std::string buf(cap, '\0');
  const std::to_chars_result r =
      std::to_chars(&buf[0], &buf[0] + cap, v, std::chars_format::fixed, static_cast<int>(precision));
  return QRXString(buf.data(), static_cast<uint32_t>(r.ptr - buf.data()));
}

template <class Int>
QRXString integerText(Int value) {
  char buf[24];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
  return QRXString(buf, static_cast<uint32_t>(r.ptr - buf));
}

// --- reading -----------------------------------------------------------------

struct RealRead {
  double value;
  const char* end;  // first character after the number
  bool read;        // a number was there at all
  bool rangeError;
};

inline bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

locale_t cLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

RealRead readWithLibrary(const char* text, bool neutral) {
  char* end = nullptr;
  errno = 0;
  const locale_t loc = neutral ? cLocale() : static_cast<locale_t>(nullptr);
  const double v = loc != nullptr ? strtod_l(text, &end, loc) : std::strtod(text, &end);
  const bool range = errno == ERANGE;
  errno = 0;
  return RealRead{v, end, end != text, range};
}

// Locale-free: std::from_chars for the common forms; hexadecimal numbers and
// values beyond the double range go to strtod in the C locale, which knows
// their exact treatment.
RealRead readNeutral(const char* text) {
  const char* p = text;
  while (isCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (*p == '+' || *p == '-') return RealRead{0.0, text, false, false};
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return readWithLibrary(text, true);
  // from_chars takes the longest number at p; the terminator bounds it.
  const char* last = p + std::strlen(p);
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(p, last, v);
  if (r.ec == std::errc::invalid_argument) return RealRead{0.0, text, false, false};
  if (r.ec == std::errc::result_out_of_range) return readWithLibrary(text, true);
  return RealRead{negative ? -v : v, r.ptr, true, false};
}

// Either separator, whichever comes first. A comma is turned into a full
// stop in a copy on the stack: numbers are read per record.
RealRead readAll(const char* text) {
  // A number read whole in neutral notation holds no comma: the usual case
  // needs no search for the separator.
  const RealRead neutral = readNeutral(text);
  if (neutral.read && (*neutral.end == '\0' || qrxIsNullOrOnlyBlanks(neutral.end))) return neutral;
  const char* sep = std::strpbrk(text, ".,");
  if (sep == nullptr || *sep == '.') return neutral;
  const size_t n = std::strlen(text);
  char local[128];
  std::string heap;
  char* copy = local;
  if (n >= sizeof local) {
    heap.assign(text, n);
    copy = &heap[0];
  } else {
    std::memcpy(local, text, n + 1);
  }
  copy[sep - text] = '.';
  RealRead r = readNeutral(copy);
  r.end = text + (r.end - copy);
  return r;
}

// The status rules shared by the real readers. A text with characters after
// the number is not valid, whatever range error came with it. The run-time's
// error indicator is left at 0, as callers of the C readers expect.
double finishRead(const RealRead& r, int& status) {
  errno = 0;
  if (!r.read) {
    // An empty or blank text reads as 0: record text and flat files rely on
    // an empty number column giving the value 0.
    status = qrxIsNullOrOnlyBlanks(r.end);
    return 0.0;
  }
  double v = r.value;
  if (r.rangeError && std::isinf(v)) v = v < 0 ? -DBL_MAX : DBL_MAX;
  status = qrxIsNullOrOnlyBlanks(r.end);
  return v;
}

// --- dates -------------------------------------------------------------------

const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Day numbers beyond this have years that do not fit 32 bits.
constexpr double kMaxDayNumber = 7.0e11;

inline int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

inline bool isLeapYear(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// Days from 0001-01-01 to 1 January of year y. Floor division keeps the
// proleptic calendar exact before year 1 too (year 0 is a leap year).
inline int64_t daysBeforeYear(int64_t y) {
  const int64_t y1 = y - 1;
  return 365 * y1 + floorDiv(y1, 4) - floorDiv(y1, 100) + floorDiv(y1, 400);
}

inline int monthLength(int64_t year, int month) {
  return month == 2 && isLeapYear(year) ? 29 : kMonthDays[month - 1];
}

// --- times -------------------------------------------------------------------

// "hh:mm:ss" or "hh.mm.ss": where the first and second separator stand.
bool timeForm(const QRXString& s, char sep, uint32_t& p, uint32_t& q) {
  p = s.find(sep);
  if (p == QRXString::npos) return false;
  q = s.find(sep, p + 1);
  if (q == QRXString::npos) return false;
  return (p == 1 || p == 2) && q == p + 3 && s.ulength() > q + 1;
}

uint32_t numberOf(const char* text, int& status);

// The day number of a calendar date; status 0 (and 1.0) when there is no
// such day.
double dayNumber(int32_t year, uint32_t month, uint32_t day, int& status) {
  status = 0;
  if (month == 0 || month > 12 || day == 0 || day > static_cast<uint32_t>(monthLength(year, month))) {
    return 1.0;
  }
  int64_t days = daysBeforeYear(year);
  for (uint32_t m = 1; m < month; ++m) days += monthLength(year, m);
  status = 1;
  return static_cast<double>(days + day - 1);
}

double secondsOfDay(uint32_t hours, uint32_t minutes, double seconds, int& status) {
  status = 0;
  if (hours > 23 || minutes >= 60 || !(seconds >= 0.0 && seconds < 60.0)) return 0.0;
  status = 1;
  return hours * 3600.0 + minutes * 60.0 + seconds;
}

// Dates and times are read from the bytes, without a string object: they
// are read per record. The byte readers answer false when they cannot
// decide as the character form would (a byte outside ASCII, whose units a
// code page may count differently, or a part too long for the stack); the
// caller then reads the text as characters.
constexpr size_t kPieceSize = 64;

bool isAscii(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
  }
  return true;
}

// [p, p + n) as a terminated text in piece; false when it does not fit.
bool piece(const char* p, size_t n, char (&out)[kPieceSize]) {
  if (n >= kPieceSize) return false;
  std::memcpy(out, p, n);
  out[n] = '\0';
  return true;
}

const char* findIn(const char* p, size_t n, size_t from, char c) {
  if (from >= n) return nullptr;
  return static_cast<const char*>(std::memchr(p + from, c, n - from));
}

// The value of [p, p + n) when it is all digits (n at most 9), the common
// form of a date's or time's parts; -1 for any other text, which the
// callers then read as before.
int32_t digitsValue(const char* p, size_t n) {
  if (n == 0 || n > 9) return -1;
  int32_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned d = static_cast<unsigned char>(p[i]) - '0';
    if (d > 9) return -1;
    v = v * 10 + static_cast<int32_t>(d);
  }
  return v;
}

// A part of two bytes as numberOf reads it.
uint32_t twoByteNumber(const char* p, int& ok) {
  const int32_t v = digitsValue(p, 2);
  if (v >= 0) {
    ok = 1;
    return static_cast<uint32_t>(v);
  }
  char buf[kPieceSize];
  piece(p, 2, buf);
  return numberOf(buf, ok);
}

// "year-mm-dd" in the first n bytes of t.
bool readDate(const char* t, size_t n, double& v, int& status) {
  if (!isAscii(t, n)) return false;
  status = 0;
  v = 1.0;
  const char* dash1 = findIn(t, n, 1, '-');  // from byte 1: a minus sign of the year is no separator
  if (dash1 == nullptr) return true;
  const size_t p = static_cast<size_t>(dash1 - t);
  const char* dash2 = findIn(t, n, p + 1, '-');
  if (dash2 == nullptr) return true;
  const size_t q = static_cast<size_t>(dash2 - t);
  if (p < 4 || q != p + 3 || n != q + 3) return true;
  int ok = 0;
  int32_t year = t[0] == '-' ? digitsValue(t + 1, p - 1) : digitsValue(t, p);
  if (year >= 0) {
    if (t[0] == '-') year = -year;
  } else {
    char buf[kPieceSize];
    if (!piece(t, p, buf)) return false;
    year = qrxStringToInteger(buf, ok);
    if (!ok) return true;
  }
  const uint32_t month = twoByteNumber(t + p + 1, ok);
  if (!ok) return true;
  const uint32_t day = twoByteNumber(t + q + 1, ok);
  if (!ok) return true;
  v = dayNumber(year, month, day, status);
  return true;
}

bool timeFormBytes(const char* t, size_t n, char sep, size_t& p, size_t& q) {
  const char* a = findIn(t, n, 0, sep);
  if (a == nullptr) return false;
  p = static_cast<size_t>(a - t);
  const char* b = findIn(t, n, p + 1, sep);
  if (b == nullptr) return false;
  q = static_cast<size_t>(b - t);
  return (p == 1 || p == 2) && q == p + 3 && n > q + 1;
}

// "hh:mm:ss" or "hh.mm.ss" (seconds with a fraction) up to the terminator.
bool readTime(const char* t, double& v, int& status) {
  const size_t n = std::strlen(t);
  if (!isAscii(t, n)) return false;
  status = 0;
  v = 0.0;
  size_t p = 0, q = 0;
  if (!timeFormBytes(t, n, ':', p, q) && !timeFormBytes(t, n, '.', p, q)) return true;
  int okH = 0, okM = 0, okS = 0;
  uint32_t hours = 0;
  const int32_t h = digitsValue(t, p);
  if (h >= 0) {
    okH = 1;
    hours = static_cast<uint32_t>(h);
  } else {
    char buf[kPieceSize];
    piece(t, p, buf);
    hours = numberOf(buf, okH);
  }
  const uint32_t minutes = twoByteNumber(t + p + 1, okM);
  const double seconds = qrxStringToRealC(t + q + 1, okS);
  if (!okH || !okM || !okS) return true;
  v = secondsOfDay(hours, minutes, seconds, status);
  return true;
}

// A date, "T" (or, from byte 10 on, "-"), a time.
bool readTimestamp(const char* t, size_t n, double& v, int& status) {
  if (!isAscii(t, n)) return false;
  status = 0;
  v = 1.0;
  const char* sep = findIn(t, n, 0, 'T');
  if (sep == nullptr) sep = findIn(t, n, 10, '-');
  if (sep == nullptr) return true;
  int okDate = 0, okTime = 0;
  double day = 0.0, seconds = 0.0;
  if (!readDate(t, static_cast<size_t>(sep - t), day, okDate)) return false;
  readTime(sep + 1, seconds, okTime);
  if (!okDate || !okTime) return true;
  status = 1;
  v = day + seconds / 86400.0;
  return true;
}

}  // namespace

// --- free functions ------------------------------------------------------------

int qrxRealToString(double v, int32_t precision, int32_t width, char* target) {
  return realToTarget(v, precision, width, runtimeUsesFullStop(), target) >= 0 ? 1 : 0;
}

int qrxRealToStringC(double v, int32_t precision, int32_t width, char* target) {
  return realToTarget(v, precision, width, true, target) >= 0 ? 1 : 0;
}

int32_t qrxRealToTextC(double v, int32_t precision, int32_t width, char* target) {
  return realToTarget(v, precision, width, true, target);
}

int qrxRealDigits(double v, int32_t precision, uint64_t* n, int32_t* x) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  // Negative values and -0 ("-0") are not taken.
  if (precision < 1 || precision > 16 || (bits >> 63) != 0) return 0;
  *n = 0;
  *x = 0;
  if (v == 0.0) return 1;
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  if (field == 0 || field == 0x7FF) return 0;
  int e = 0;
  if (!generalDigits(field, bits & ((uint64_t{1} << 52) - 1), precision, *n, e)) return 0;
  *x = e;
  return 1;
}

int32_t qrxDigitsToText(uint64_t n, int32_t precision, int32_t x, char* target) {
  char* out = target;
  if (n == 0) {
    *out++ = '0';
  } else {
    out = putGeneral(out, n, precision, x);
  }
  *out = '\0';
  return static_cast<int32_t>(out - target);
}

int qrxIsNullOrOnlyBlanks(const char* text) {
  if (text == nullptr) return 1;
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p == '\0') return 1;
  const unsigned char c = static_cast<unsigned char>(*p);
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '%' && c <= '?')) return 0;
  // On the bytes, without a string object: values are tested per record.
  // ASCII bytes are their own characters; from the first other byte on, the
  // rest is decoded one character at a time by the thread's converter.
  for (; static_cast<unsigned char>(*p) < 0x80; ++p) {
    if (*p == '\0') return 1;
    if (*p != ' ' && !u_isUWhiteSpace(static_cast<UChar32>(*p))) return 0;
  }
  UConverter* conv = QRXString::getDefaultConverter();
  if (conv == nullptr) return 0;
  const char* end = p + std::strlen(p);
  if (ucnv_getType(conv) == UCNV_UTF8) {
    // UTF-8 is decoded in place; a malformed sequence is no blank, as the
    // converter's substitute or error would be.
    const int32_t length = static_cast<int32_t>(end - p);
    for (int32_t i = 0; i < length;) {
      UChar32 cp;
      U8_NEXT(reinterpret_cast<const uint8_t*>(p), i, length, cp);
      if (cp < 0 || (cp != 0x20 && !u_isUWhiteSpace(cp))) return 0;
    }
    return 1;
  }
  ucnv_resetToUnicode(conv);
  int blanks = 1;
  while (p < end) {
    UErrorCode err = U_ZERO_ERROR;
    const UChar32 cp = ucnv_getNextUChar(conv, &p, end, &err);
    if (U_FAILURE(err) || (cp != 0x20 && !u_isUWhiteSpace(cp))) {
      blanks = 0;
      break;
    }
  }
  ucnv_resetToUnicode(conv);
  return blanks;
}

int32_t qrxStringToInteger(const char* text, int& status) {
  if (text == nullptr) {
    status = 0;
    return 0;
  }
  // A sign and at most nine digits, the form of the integers in result
  // texts, is read here: both readers below would give that value.
  {
    const char* p = text + (*text == '-' || *text == '+' ? 1 : 0);
    int32_t v = 0;
    int digits = 0;
    while (digits < 9 && p[digits] >= '0' && p[digits] <= '9') v = v * 10 + (p[digits++] - '0');
    if (digits > 0 && p[digits] == '\0') {
      status = 1;
      errno = 0;
      return *text == '-' ? -v : v;
    }
  }
  // The run-time library's atoi: strtol cut to 32 bits.
  const int32_t value = static_cast<int32_t>(std::strtol(text, nullptr, 10));
  const RealRead r = readNeutral(text);
  status = !r.rangeError && qrxIsNullOrOnlyBlanks(r.end) &&
                   r.value == static_cast<double>(value)
               ? 1
               : 0;
  errno = 0;
  return value;
}

double qrxStringToReal(const char* text, int& status) {
  if (text == nullptr) {
    status = 0;
    return 0.0;
  }
  return finishRead(readWithLibrary(text, false), status);
}

double qrxStringToRealC(const char* text, int& status) {
  if (text == nullptr) {
    status = 0;
    return 0.0;
  }
  return finishRead(readNeutral(text), status);
}

double qrxStringToRealAll(const char* text, int& status) {
  if (text == nullptr) {
    status = 0;
    return 0.0;
  }
  return finishRead(readAll(text), status);
}

double qrxStringToFiniteRealAll(const char* text, int& status) {
  if (text == nullptr) {
    status = 0;
    return 0.0;
  }
  const RealRead r = readAll(text);
  if (r.read && *r.end == '\0' && !r.rangeError) {
    // Read to its end: the usual case, without the blank test.
    status = std::isfinite(r.value) ? 1 : 0;
    return r.value;
  }
  const double v = finishRead(r, status);
  if (status && (r.rangeError ? std::isinf(r.value) : !std::isfinite(r.value))) status = 0;
  return v;
}

int qrxDateToYMD(double day, int32_t& year, int32_t& month, int32_t& dayOfMonth) {
  if (!std::isfinite(day) || std::fabs(day) > kMaxDayNumber) {
    year = month = dayOfMonth = 0;
    return 0;
  }
  const int64_t days = static_cast<int64_t>(day);
  int64_t y = static_cast<int64_t>(static_cast<double>(days) * (1 / 365.2425)) + 1;
  int64_t rest = days - daysBeforeYear(y);
  while (rest < 0) {
    --y;
    rest = days - daysBeforeYear(y);
  }
  while (rest >= (isLeapYear(y) ? 366 : 365)) {
    ++y;
    rest = days - daysBeforeYear(y);
  }
  int m = 1;
  while (rest >= monthLength(y, m)) {
    rest -= monthLength(y, m);
    ++m;
  }
  year = static_cast<int32_t>(y);
  month = m;
  dayOfMonth = static_cast<int32_t>(rest) + 1;
  return 1;
}

int qrxTimeTohms(double seconds, int32_t& hours, int32_t& minutes, int32_t& secs,
                 int32_t& microseconds) {
  if (!(seconds >= 0.0 && seconds < 86400.0)) {
    hours = minutes = secs = microseconds = 0;
    return 0;
  }
  int32_t whole = static_cast<int32_t>(seconds);
  int32_t micro = static_cast<int32_t>((seconds - whole) * 1e6 + 0.5);
  // A fraction that rounds up to a full second carries into the seconds, so
  // that a time computed as 45014.9999999996 reads 12:30:15, not .1000000.
  if (micro >= 1000000) {
    if (whole < 86399) {
      ++whole;
      micro = 0;
    } else {
      micro = 999999;
    }
  }
  hours = whole / 3600;
  minutes = whole / 60 % 60;
  secs = whole % 60;
  microseconds = micro;
  return 1;
}

void qrxRemoveTrailingBlanks(char* text) {
  if (text == nullptr) return;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
}

void qrxRemoveTrailingBlanksLen(char* text, int32_t n) {
  if (text == nullptr || n < 0) return;
  text[n] = '\0';
  qrxRemoveTrailingBlanks(text);
}

// --- QRXString members -----------------------------------------------------------

QRXString QRXString::fromRealC(double v, int& status, uint32_t precision, uint32_t width) {
  char buf[kRealBuf];
  const int len = shortestText(v, precision, width, true, buf);
  status = len >= 0 ? 1 : 0;
  if (len < 0) return QRXString();
  return QRXString(buf, static_cast<uint32_t>(len));
}

QRXString QRXString::fromRealNLS(double v, int& status, const QRXLocale& locale,
                                 uint32_t precision, uint32_t width) {
  const QRXString text = fromRealC(v, status, precision, width);
  return withSeparator(text.c_str(), text.length(), locale.getDecimalSeparator());
}

QRXString QRXString::fromRealCDecimal(double v, uint32_t precision) {
  return fixedText(v, precision);
}

QRXString QRXString::fromRealNLSDecimal(double v, const QRXLocale& locale, uint32_t precision) {
  const QRXString text = fixedText(v, precision);
  return withSeparator(text.c_str(), text.length(), locale.getDecimalSeparator());
}

QRXString QRXString::fromInt(int32_t value) { return integerText(value); }

QRXString QRXString::fromSmallInt(short value) { return integerText(value); }

QRXString QRXString::fromNumber(uint32_t value) { return integerText(value); }

QRXString QRXString::fromDateC(double day) {
  int32_t y, m, d;
  if (!qrxDateToYMD(day, y, m, d)) return QRXString();
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return QRXString(buf, static_cast<uint32_t>(n));
}

QRXString QRXString::fromTimeC(double seconds, int& status, uint32_t precision, uint32_t width) {
  if (width >= 1 && width <= 8) {
    status = 0;
    return QRXString();
  }
  int32_t h, m, s, micro;
  status = qrxTimeTohms(seconds, h, m, s, micro);
  if (status == 0) return QRXString();
  char buf[32];
  int64_t digits = 0;
  if (micro != 0) {
    digits = precision < width ? static_cast<int64_t>(precision) - 9 : static_cast<int64_t>(width) - 10;
    if (digits > 6) digits = 6;
  }
  int n;
  if (digits <= 0) {
    n = std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
  } else {
    for (int64_t i = digits; i < 6; ++i) micro /= 10;
    n = std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%.*d", h, m, s, static_cast<int>(digits), micro);
  }
  return QRXString(buf, static_cast<uint32_t>(n));
}

QRXString QRXString::fromTimestampC(double stamp, int& status, uint32_t precision, uint32_t width) {
  const double day = std::trunc(stamp);
  const QRXString date = fromDateC(day);
  if (date.empty()) {
    status = 0;
    return QRXString();
  }
  // The time gets what the date and the T leave of the width; a width that
  // the date already fills leaves no room (width 0 stays "no limit").
  const uint32_t used = date.length() + 1;
  const uint32_t rest = width == 0 ? 0 : (width > used ? width - used : 1);
  const QRXString time = fromTimeC((stamp - day) * 86400.0, status, precision, rest);
  if (status == 0) return QRXString();
  return date + "T" + time;
}

int32_t QRXString::asInteger(int& status) const { return qrxStringToInteger(c_str(), status); }

short QRXString::asSmallInt(int& status) const {
  return static_cast<short>(static_cast<uint16_t>(asInteger(status)));
}

uint32_t QRXString::asNumber(int& status) const {
  status = 0;
  if (empty()) return 0;
  return numberOf(c_str(), status);
}

namespace {

uint32_t numberOf(const char* text, int& status) {
  status = 0;
  if (*text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  // 64 bits hold every 32-bit signed and unsigned value: the second reading
  // as an unsigned number is the range check below.
  const long long v = std::strtoll(text, &end, 10);
  const bool range = errno == ERANGE;
  errno = 0;
  if (end == text || range || v < 0 || v > 0xFFFFFFFFLL) {
    return v >= 0 && v <= 0xFFFFFFFFLL ? static_cast<uint32_t>(v) : 0;
  }
  status = *end == '\0' ? 1 : 0;
  return static_cast<uint32_t>(v);
}

}  // namespace

double QRXString::asRealC(int& status) const { return qrxStringToRealC(c_str(), status); }

double QRXString::asDoubleC(int& status) const { return qrxStringToRealC(c_str(), status); }

double QRXString::asRealNLS(int& status, const QRXLocale& locale) const {
  const char sep = locale.getDecimalSeparator();
  if (sep == '.' || std::strchr(c_str(), sep) == nullptr) return qrxStringToRealC(c_str(), status);
  std::string copy(c_str(), length());
  for (char& c : copy) {
    if (c == sep) c = '.';
  }
  return qrxStringToRealC(copy.c_str(), status);
}

// The copy already carries a full stop; reading it in the run-time's locale
// would undo the national conversion in a host that runs in a comma locale,
// so both national readers read it in neutral notation.
double QRXString::asDoubleNLS(int& status, const QRXLocale& locale) const {
  return asRealNLS(status, locale);
}

double QRXString::asDateC(int& status) const {
  double v = 0.0;
  if (readDate(c_str(), length(), v, status)) return v;
  status = 0;
  const uint32_t p = find('-', 1);  // from unit 1: a minus sign of the year is no separator
  if (p == npos) return 1.0;
  const uint32_t q = find('-', p + 1);
  if (q == npos || p < 4 || q != p + 3 || ulength() != q + 3) return 1.0;
  int ok = 0;
  const int32_t year = substr(0, p).asInteger(ok);
  if (!ok) return 1.0;
  const uint32_t month = substr(p + 1, 2).asNumber(ok);
  if (!ok) return 1.0;
  const uint32_t day = substr(q + 1, 2).asNumber(ok);
  if (!ok) return 1.0;
  return dayNumber(year, month, day, status);
}

double QRXString::asTimeC(int& status) const {
  double v = 0.0;
  if (readTime(c_str(), v, status)) return v;
  status = 0;
  uint32_t p = 0, q = 0;
  if (!timeForm(*this, ':', p, q) && !timeForm(*this, '.', p, q)) return 0.0;
  int okH = 0, okM = 0, okS = 0;
  const uint32_t hours = substr(0, p).asNumber(okH);
  const uint32_t minutes = substr(p + 1, 2).asNumber(okM);
  const double seconds = substr(q + 1).asRealC(okS);
  if (!okH || !okM || !okS) return 0.0;
  return secondsOfDay(hours, minutes, seconds, status);
}

double QRXString::asTimestampC(int& status) const {
  double v = 0.0;
  if (readTimestamp(c_str(), length(), v, status)) return v;
  status = 0;
  uint32_t sep = find('T');
  // The database form puts a hyphen between date and time.
  if (sep == npos) sep = find('-', 10);
  if (sep == npos) return 1.0;
  int okDate = 0, okTime = 0;
  const double day = substr(0, sep).asDateC(okDate);
  const double seconds = substr(sep + 1).asTimeC(okTime);
  if (!okDate || !okTime) return 1.0;
  status = 1;
  return day + seconds / 86400.0;
}

namespace {

// A C form read from the bytes when they decide it, else as characters;
// `none` is the value of a null text.
template <class Bytes>
double readForm(const char* text, int& status, double none, Bytes fromBytes,
                double (QRXString::*asChars)(int&) const) {
  if (text == nullptr) {
    status = 0;
    return none;
  }
  double v = 0.0;
  if (fromBytes(text, v, status)) return v;
  return (QRXString(text).*asChars)(status);
}

}  // namespace

double qrxStringToDateC(const char* text, int& status) {
  return readForm(
      text, status, 1.0,
      [](const char* t, double& v, int& s) { return readDate(t, std::strlen(t), v, s); },
      &QRXString::asDateC);
}

double qrxStringToTimeC(const char* text, int& status) {
  return readForm(text, status, 0.0, readTime, &QRXString::asTimeC);
}

double qrxStringToTimestampC(const char* text, int& status) {
  return readForm(
      text, status, 1.0,
      [](const char* t, double& v, int& s) { return readTimestamp(t, std::strlen(t), v, s); },
      &QRXString::asTimestampC);
}
