// SAS-style output formats: BESTw, w.d, the date and time pattern
// formatter and the format routines of the text registry.
#include "QRXSASFormat.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "QRXCodePage.h"
#include "QRXField.h"
#include "QRXFunctionInternal.h"
#include "QRXNumberText.h"
#include "QRXString.h"
#include "QRXThreadLocal.h"

namespace {

using qrxfunc::arg;
using qrxfunc::argWidth;
using qrxfunc::decimalDigits;
using qrxfunc::realArg;
using qrxfunc::textArg;
using qrxfunc::textEvent;

// --- number text ---------------------------------------------------------------

// Replaces out with the printf text of our own constant formats.
__attribute__((format(printf, 2, 3))) void formatTo(std::string& out, const char* format, ...) {
  // The stack buffer serves texts of up to 127 characters. vsnprintf returns the full length even
  // when it cuts the text, so a longer one is written again straight into out at its exact size.
  // The argument list has to be restarted for that second pass, because the first has used it up.
  char small[128];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    out.clear();
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
    return;
  }
  // resize gives n characters plus the string's own terminator, and the n + 1 passed below lets
  // vsnprintf write its NUL over that terminator.
  out.resize(static_cast<size_t>(n));
  va_start(args, format);
  std::vsnprintf(&out[0], static_cast<size_t>(n) + 1, format, args);
  va_end(args);
}

// 10^j without overflowing for the exponents that tiny values need.
double scaleUp(double x, int32_t j) {
  // A double ends near 1.8e308, so pow(10, 310) would be infinite. With j = 310 the value is
  // multiplied by 1e300 and then by 1e10, which stays finite for a tiny x.
  return j <= 300 ? x * std::pow(10.0, j) : (x * 1e300) * std::pow(10.0, j - 300);
}

// The characters of the integer part of x with its sign.
int32_t integerChars(double x) {
  // Values below 10, zero included, count as one digit without a logarithm, which would be minus
  // infinity for 0. For -123.4 the logarithm's floor is 2, so the result is 2 + 1 + 1 = 4, the
  // length of "-123".
  const double a = std::fabs(x);
  const int32_t l = a < 10 ? 0 : static_cast<int32_t>(std::floor(std::log10(a)));
  return l + 1 + (x < 0 ? 1 : 0);
}

// The small-value form of BESTw: the leading digits of x with a negative
// exponent ("100E-7"), when such a text fills w exactly; false otherwise,
// and the fixed form stays. A negative value takes one more character.
bool smallValueForm(double x, int32_t w, std::string& out) {
  // Each step moves the decimal point one place right, and c counts the integer digits reached so
  // far. For x = 0.00001234 and w = 6, c becomes 1 at j = 5 and 3 at j = 7, where need = 3 + 0 + 2
  // + 1 = 6, and the text is "123E-7". Callers pass a nonzero x, since c would never grow for 0.
  const int32_t sign = x < 0 ? 1 : 0;
  int32_t c = 0;
  for (int32_t j = 1;; ++j) {
    const double y = scaleUp(x, j);
    if (!std::isfinite(y)) return false;
    if (std::fabs(std::trunc(y)) > 0) ++c;
    // The digits, the sign, the "E", the exponent's minus and its digits.
    const int32_t need = c + sign + 2 + decimalDigits(j);
    if (need < w) continue;
    // The length can jump over w, because from j = 9 to 10 both the digits and the exponent get
    // longer. For x = 0.00001234 and w = 9 it goes from 8 to 10, so no text fits exactly.
    if (need > w) return false;
    formatTo(out, "%*.*fE%d", c + sign, 0, y, -j);
    return true;
  }
}

// --- date symbols --------------------------------------------------------------

struct DateSymbols {
  // The locale name and converter name are the key under which dateSymbols finds an entry again.
  // The texts below are bytes in that converter's code page, so a changed default converter needs
  // a new entry even for the same locale.
  std::string localeName;
  std::string converterName;
  std::string weekdays[7];  // 0 Sunday
  std::string shortWeekdays[7];
  std::string months[12];
  std::string shortMonths[12];
  std::string am;  // upper-cased
  std::string pm;
  // True only after load has filled the whole entry. A failed load can leave a mix of old and new
  // names behind, which this flag keeps from being used.
  bool loaded = false;
};

std::string bytesOf(const icu::UnicodeString& units) {
  // The length is passed along because the buffer of a UnicodeString need not be NUL-terminated.
  // The bytes are copied into the returned string since s ends with this function.
  const QRXString s(QRXUTF16ptr(units.getBuffer()), static_cast<uint32_t>(units.length()));
  return std::string(s.c_str(), s.length());
}

const char* converterName() {
  UErrorCode err = U_ZERO_ERROR;
  const char* name = ucnv_getName(QRXString::getDefaultConverter(), &err);
  // A failure gives an empty name rather than null, so the result can always be compared with and
  // assigned to a std::string.
  return U_SUCCESS(err) && name != nullptr ? name : "";
}

bool load(DateSymbols& s, const icu::Locale& locale, const char* conv) {
  UErrorCode err = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(locale, err);
  if (U_FAILURE(err)) return false;
  int32_t n = 0;
  const icu::UnicodeString* days = symbols.getWeekdays(n);
  // ICU numbers weekdays from 1 for Sunday and leaves element 0 unused. Hence 8 elements are
  // required and i + 1 is read, which puts Sunday at index 0 as sasPrintPosixDateOrTime expects.
  if (days == nullptr || n < 8) return false;
  for (int32_t i = 0; i < 7; ++i) s.weekdays[i] = bytesOf(days[i + 1]);
  days = symbols.getShortWeekdays(n);
  if (days == nullptr || n < 8) return false;
  for (int32_t i = 0; i < 7; ++i) s.shortWeekdays[i] = bytesOf(days[i + 1]);
  const icu::UnicodeString* months = symbols.getMonths(n);
  if (months == nullptr || n < 12) return false;
  for (int32_t i = 0; i < 12; ++i) s.months[i] = bytesOf(months[i]);
  months = symbols.getShortMonths(n);
  if (months == nullptr || n < 12) return false;
  for (int32_t i = 0; i < 12; ++i) s.shortMonths[i] = bytesOf(months[i]);
  const icu::UnicodeString* ampm = symbols.getAmPmStrings(n);
  if (ampm == nullptr || n < 2) return false;
  s.am = bytesOf(ampm[0]);
  s.pm = bytesOf(ampm[1]);
  qrxStrToUpper(&s.am[0]);
  qrxStrToUpper(&s.pm[0]);
  // The key is set last, after the last step that can fail. The caller still has to clear loaded
  // on a failure, because the old key may remain beside partly replaced names.
  s.localeName = locale.getName();
  s.converterName = conv;
  return true;
}

// The symbols of the locale in the thread's code page. Two per thread
// suffice: the formats use the English and the default locale.
const DateSymbols* dateSymbols(const icu::Locale& locale) {
  struct Symbols {
    DateSymbols pair[2];
  };
  DateSymbols (&tSymbols)[2] = QRXThreadLocal<Symbols>::get().pair;
  // Index of the entry to replace next. It alternates between 0 and 1, so a third locale or a new
  // converter pushes out the entry that was loaded earlier.
  thread_local int32_t tNext = 0;
  const char* conv = converterName();
  for (DateSymbols& s : tSymbols)
    if (s.loaded && s.localeName == locale.getName() && s.converterName == conv) return &s;
  DateSymbols& s = tSymbols[tNext];
  tNext = 1 - tNext;
  // A failed load is not remembered: the next call for the same locale tries again. The pointer
  // returned stays good only until this thread loads over the entry, so callers should use it at
  // once and not keep it.
  s.loaded = load(s, locale, conv);
  return s.loaded ? &s : nullptr;
}

int32_t dayOfYear(int32_t year, int32_t month, int32_t day) {
  static const int32_t kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The table holds the days before each month in a common year, and the leap day is added from
  // March on. 1 March 2024 gives 59 + 1 + 1 = 61. The month must be at least 1.
  return kBefore[(month - 1) % 12] + day + (leap && month > 2 ? 1 : 0);
}

// Appends pieces to a buffer of max characters; a piece that does not fit
// is not written and ends the pattern.
class Writer {
 public:
  // The buffer must have max + 1 bytes, as end writes a NUL at index max. max must not be
  // negative.
  Writer(char* out, int32_t max) : mvOut(out), mvMax(max) {}
  bool put(const char* s, size_t n) {
    // mvUsed never exceeds mvMax, so the difference is not negative and the cast to size_t keeps
    // its value. Nothing is written for a piece that is too long, so a name is never cut in the
    // middle.
    if (n > static_cast<size_t>(mvMax - mvUsed)) return false;
    std::memcpy(mvOut + mvUsed, s, n);
    mvUsed += static_cast<int32_t>(n);
    return true;
  }
  bool put(const std::string& s) { return put(s.data(), s.size()); }
  bool number(const char* format, int32_t value) {
    // Sixteen bytes hold any 32-bit number with its sign (11 characters) and the NUL, for the
    // short constant formats used below.
    char text[16];
    const int n = std::snprintf(text, sizeof text, format, value);
    return n >= 0 && put(text, static_cast<size_t>(n));
  }
  int end(int result) {
    // The first NUL ends the text at what was written, also after a failure, so the caller can
    // take the length of a partial text. The second closes the buffer at its last byte.
    mvOut[mvUsed] = '\0';
    mvOut[mvMax] = '\0';
    return result;
  }

 private:
  char* mvOut;
  int32_t mvMax;
  int32_t mvUsed = 0;
};

// --- arguments -------------------------------------------------------------------

int32_t clampWidth(double v) {
  // Written as a negated comparison so that NaN gives 0 too. Both bounds are tested before the
  // cast, because converting a double outside the int32_t range is undefined.
  if (!(v >= 0)) return 0;
  if (v >= QRX_SAS_MAX_WIDTH) return QRX_SAS_MAX_WIDTH;
  return static_cast<int32_t>(v);
}

// The w of a w format: the 1st argument's value, computed first when the
// argument is itself computed.
int32_t widthArgument(QRXField** fields, int32_t nbFields) {
  QRXField* f = arg(fields, nbFields, 0);
  if (f == nullptr) return 0;
  if (f->isComputedFunction()) f->updateComputedValue(QRX_CS_RECORD_READ);
  return clampWidth(f->getRealValue());
}

// The whole day number of a time stamp or, failing that, of a date.
int dayArgument(QRXField* f, double& day) {
  if (f == nullptr) return 0;
  // A time stamp is tried first, so its time of day is dropped by the floor below: 10.75 becomes
  // day 10. For values before day 0 the floor goes down, -0.25 becoming day -1, where a cast would
  // give 0.
  if (!f->getTimestampValue(day) && !f->getDateValue(day)) return 0;
  day = std::floor(day);
  return std::isfinite(day) ? 1 : 0;
}

// The same for a w format, whose width is the 1st argument's value.
bool wFormatEvent(QRXField** fields, int32_t nbFields, QRX_ComputationState state, char*& result,
                  int32_t& width, void*& context) {
  // The width argument is evaluated in the open state only; other states pass 0 for it. The
  // callers return at once when textEvent reports the event as handled, and otherwise format with
  // the width they hold.
  return textEvent(state, result, width, context,
                   state == QRX_CS_OPEN ? widthArgument(fields, nbFields) : 0);
}

// The pattern formats: the 1st argument's pattern with a date and a time
// in the field's width. upper: the whole text is upper-cased. suffix: a
// second pattern written after the first.
int patternFormat(void*& context, char*& result, int32_t width, const char* pattern,
                  const double* date, const double* time, const icu::Locale& locale, bool upper,
                  const char* suffix = nullptr) {
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  r.clear();
  const int32_t room = width < 0 ? 0 : width;
  char* out = r.room(static_cast<size_t>(room));
  int ok = sasPrintPosixDateOrTime(out, room, pattern, date, time, locale);
  if (ok && suffix != nullptr) {
    // The suffix goes over the NUL of the first text and gets only the room left. With "%Y" and
    // "Q%q" a day in May 2024 gives "2024" and then "Q2". It is skipped when the first pattern
    // failed.
    const int32_t used = static_cast<int32_t>(std::strlen(out));
    ok = sasPrintPosixDateOrTime(out + used, room - used, suffix, date, time, locale);
  }
  // The length is measured again because the suffix may have made the text longer. After a failure
  // the pieces that did fit are still delivered, together with the result 0.
  result = r.finish(std::strlen(out));
  if (upper) qrxStrToUpper(result);
  return ok;
}

// A name (the pattern's text in English) right-aligned in w characters, or
// its first w characters when it is longer.
int placedName(void*& context, char*& result, int32_t w, const char* pattern, double day,
               bool upper) {
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  char name[256];
  // One byte is held back since the formatter writes a NUL at index max.
  if (!sasPrintPosixDateOrTime(name, sizeof name - 1, pattern, &day, nullptr,
                               icu::Locale::getEnglish())) {
    result = r.clear();
    return 0;
  }
  const size_t n = std::strlen(name);
  const size_t room = static_cast<size_t>(w < 0 ? 0 : w);
  std::string& text = r.str();
  // "Wednesday" gives "Wed" for w = 3 and two blanks before the name for w = 11. The cut counts
  // bytes.
  if (n >= room) {
    text.assign(name, room);
  } else {
    text.assign(room - n, ' ');
    text.append(name, n);
  }
  result = r.text();
  if (upper) qrxStrToUpper(result);
  return 1;
}

// What DATEp, TIMEp and DATETIMEp read of their value.
enum class Reads { date, time, stamp };

// DATEp, TIMEp and DATETIMEp: the 1st argument's pattern with English
// names; a time stamp is split into its day and its time of day. The date
// formats upper-case their text.
int englishPatternFormat(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                         char*& result, int32_t& width, void*& context, Reads reads) {
  // The field is opened at twice the width of its pattern argument, as a two-character conversion
  // can give four characters: "%Y" becomes "2024". A piece that goes beyond the width makes the
  // formatter return 0.
  if (textEvent(state, result, width, context, 2 * argWidth(fields, nbFields, 0))) return 1;
  const char* pattern = nullptr;
  double v = 0.0;
  QRXField* value = arg(fields, nbFields, 1);
  int present = 0;
  if (value != nullptr) {
    switch (reads) {
      case Reads::date: present = value->getDateValue(v); break;
      case Reads::time: present = value->getTimeValue(v); break;
      case Reads::stamp: present = value->getTimestampValue(v); break;
    }
  }
  // An infinite or NaN value is treated like a missing one, before floor and the split below use
  // it.
  present = present && std::isfinite(v);
  if (!textArg(fields, nbFields, 0, pattern) || !present) {
    result = qrxfunc::TextResult::of(context).clear();
    return 0;
  }
  const double day = std::floor(v);
  // A stamp counts days, so its fraction becomes seconds: 10.75 is day 10 and 0.75 * 86400 =
  // 64800, or 18:00. With floor the seconds are not negative for earlier stamps either: -0.25 is
  // day -1 at 18:00. A time value is already in seconds.
  const double seconds = reads == Reads::stamp ? (v - day) * 86400.0 : v;
  // The part that was not read is passed as null, and the formatter then leaves its conversions in
  // the text: a "%H" in a DATEp pattern stays "%H".
  return patternFormat(context, result, width, pattern, reads == Reads::time ? nullptr : &day,
                       reads == Reads::date ? nullptr : &seconds, icu::Locale::getEnglish(),
                       reads != Reads::time);
}

// The date formats in the default locale that take a time stamp or a date.
int dayPatternFormat(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                     char*& result, int32_t& width, void*& context, int32_t openWidth,
                     const char* suffix = nullptr) {
  if (textEvent(state, result, width, context, openWidth)) return 1;
  const char* pattern = nullptr;
  double day = 0.0;
  if (!textArg(fields, nbFields, 0, pattern) || !dayArgument(arg(fields, nbFields, 1), day)) {
    result = qrxfunc::TextResult::of(context).clear();
    return 0;
  }
  return patternFormat(context, result, width, pattern, &day, nullptr, qrxDefaultLocale(),
                       false, suffix);
}

// The name formats: DOWNAMEw, MONNAMEw and MONYYw.
int nameFormat(QRXField** fields, int32_t nbFields, QRX_ComputationState state, char*& result,
               int32_t& width, void*& context, const char* (*pattern)(int32_t w), bool upper) {
  if (wFormatEvent(fields, nbFields, state, result, width, context)) return 1;
  double day = 0.0;
  if (!dayArgument(arg(fields, nbFields, 1), day)) {
    result = qrxfunc::TextResult::of(context).clear();
    return 0;
  }
  return placedName(context, result, width, pattern(width), day, upper);
}

}  // namespace

// --- number formats ------------------------------------------------------------------

int sasFormatBestW(double x, int32_t w, std::string& out) {
  out.clear();
  if (!std::isfinite(x)) return 0;
  if (w < 0) w = 0;
  x += 0.0;  // no "-0"
  const int32_t h = integerChars(x);
  if (h <= w) {
    // p is the number of decimals that fit once the point has taken one character. For x = 3.5 and
    // w = 8, h is 1 and p is 6.
    const int32_t p = h == w ? 0 : w - h - 1;
    struct Probe {};
    std::string& tProbe = QRXThreadLocal<std::string, Probe>::get();
    formatTo(tProbe, "%.*f", p, x);
    int32_t z = 0;
    // Counts the trailing zeros of the probe, at most p of them. "3.500000" gives z = 5, and the
    // final text is "3.5" right-aligned in 8. The bound matters when p is 0: the zeros of a plain
    // "100" are digits of the number and must stay.
    for (size_t i = tProbe.size(); z < p && i > 0 && tProbe[i - 1] == '0'; --i) ++z;
    formatTo(out, "%*.*f", w, p - z, x);
    // For 0.00001 and w = 6 the probe is "0.0000" and the fixed form would show a bare 0, while
    // smallValueForm gives "100E-7". Zero itself must be kept out, as that search needs a nonzero
    // value.
    if (z > 0 && x != 0 && std::trunc(x) == 0 && w >= 5) {
      std::string& small = tProbe;
      if (smallValueForm(x, w, small)) out.swap(small);
    }
    return 1;
  }
  // Exponent form: the mantissa x / 10^k with the most digits that fit.
  int32_t c = h;
  // The best exponent so far, the mantissa digits it shows and the characters of its integer part.
  // bestK = 0 means that none has fitted yet, which is possible as k starts at 1.
  int32_t bestK = 0;
  int32_t bestM = 0;
  int32_t bestC = 0;
  for (int32_t k = 1; k <= h + 1; ++k) {
    // A mantissa of exactly 1 has one integer digit too.
    if (std::fabs(x / std::pow(10.0, k)) >= 1) --c;
    // l is the room for the mantissa after the "E" and the exponent's e digits. If the integer
    // part leaves some of it free, the point takes one character and m is l - 1.
    const int32_t e = decimalDigits(k);
    const int32_t l = w - 1 - e;
    if (c + 1 + e > w) continue;
    const int32_t m = c < l ? l - 1 : l;
    // Strictly greater, so the smallest exponent wins a tie. For 123456789 and w = 6, k = 5 is the
    // first that fits, with c = 4 and m = 4; k = 6 gives only 3. The text is "1235E5".
    if (m > 0 && m > bestM) {
      bestK = k;
      bestM = m;
      bestC = c;
    }
  }
  // Even the shortest exponent form is too long, as for 123 in 2 characters, which gives "**".
  // This counts as a formatted value, so the result is 1.
  if (bestK == 0) {
    out.assign(static_cast<size_t>(w), '*');
    return 1;
  }
  formatTo(out, "%*.*fE%d", bestM + (bestM > bestC ? 1 : 0), bestM - bestC,
           x / std::pow(10.0, bestK), bestK);
  return 1;
}

int sasFormatWD(double x, int32_t w, int32_t d, std::string& out) {
  out.clear();
  if (!std::isfinite(x)) return 0;
  if (w < 0) w = 0;
  x += 0.0;
  const int32_t h = integerChars(x);
  // A number whose integer part does not fit goes to BESTw, which shortens it with an exponent or
  // fills the width with asterisks.
  if (h > w) return sasFormatBestW(x, w, out);
  int32_t p = h == w ? 0 : w - h - 1;
  // The integer part comes first and d is only an upper limit. 3.14159 with w = 6 and d = 2 gives
  // "3.14" after two blanks, but 1234.56 with w = 5 and d = 2 has no room for decimals and gives "
  // 1235". A negative d means as many decimals as fit.
  if (d >= 0 && d < p) p = d;
  formatTo(out, "%*.*f", w, p, x);
  return 1;
}

int sasIsHourPattern(const char* pattern) {
  if (pattern == nullptr) return 0;
  // Exactly one conversion is required because the caller passes printf exactly one double. "%5.2f
  // h" is accepted; "%d", "%s", "%*f", "%lf" and a text without a conversion are refused.
  int conversions = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    // At most two digits are allowed here and after the point, which keeps width and precision at
    // 99 or less.
    for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
      if (++digits > 2) return 0;
    if (*p == '.') {
      ++p;
      for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
        if (++digits > 2) return 0;
    }
    // The end of the text is tested first, because strchr would find the terminating NUL in the
    // list and accept a pattern that stops inside a conversion.
    if (*p == '\0' || std::strchr("eEfFgG", *p) == nullptr) return 0;
    ++conversions;
  }
  return conversions == 1 ? 1 : 0;
}

// --- the pattern formatter ----------------------------------------------------------------

int sasPrintPosixDateOrTime(char* out, int32_t max, const char* pattern, const double* date,
                            const double* time, const icu::Locale& locale) {
  if (out == nullptr || max < 0) return 0;
  Writer w(out, max);
  int32_t year = 0, month = 0, mday = 0, weekday = 0;
  int32_t hours = 0, minutes = 0, seconds = 0, micros = 0;
  if (date != nullptr) {
    // Date and time are split before the pattern is read, so a value that cannot be converted
    // fails the call even when no conversion uses it.
    if (!qrxDateToYMD(*date, year, month, mday)) return w.end(0);
    // Day 0 is a Monday in this numbering: 0 + 1 gives weekday 1, with Sunday as 0. fmod keeps the
    // sign of its argument, so day -2 gives -1 and needs the 7 added to become 6, Saturday.
    const double wd = std::fmod(std::floor(*date) + 1, 7.0);
    weekday = static_cast<int32_t>(wd < 0 ? wd + 7 : wd);
  }
  if (time != nullptr && !qrxTimeTohms(*time, hours, minutes, seconds, micros)) return w.end(0);
  const DateSymbols* symbols = dateSymbols(locale);
  if (symbols == nullptr) return w.end(0);
  if (pattern == nullptr) return w.end(1);

  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      if (!w.put(p, 1)) return w.end(0);
      continue;
    }
    const char c = p[1];
    // A lone "%" at the end is copied. Returning here also keeps NUL away from the strchr calls
    // below, which would match it in both lists.
    if (c == '\0') return w.end(w.put("%", 1) ? 1 : 0);
    ++p;
    // What the conversion needs: a date, a time, nothing, or it is unknown.
    const char* const kDate = "AaBbhdejmoqwyY";
    const char* const kTime = "HkIlMSp";
    const bool needsDate = std::strchr(kDate, c) != nullptr;
    const bool needsTime = std::strchr(kTime, c) != nullptr;
    bool ok = true;
    // Written as "%" and the character when its date or time is not given.
    bool verbatim = (needsDate && date == nullptr) || (needsTime && time == nullptr);
    if (!verbatim) {
      switch (c) {
        case 'A': ok = w.put(symbols->weekdays[weekday]); break;
        case 'a': ok = w.put(symbols->shortWeekdays[weekday]); break;
        case 'B': ok = w.put(symbols->months[month - 1]); break;
        case 'b':
        case 'h': ok = w.put(symbols->shortMonths[month - 1]); break;
        case 'd': ok = w.number("%02d", mday); break;
        case 'e': ok = w.number("%2d", mday); break;
        case 'j': ok = w.number("%03d", dayOfYear(year, month, mday)); break;
        case 'm': ok = w.number("%02d", month); break;
        case 'o': ok = w.number("%2d", month); break;
        case 'q': ok = w.number("%d", (month - 1) / 3 + 1); break;
        case 'w': ok = w.number("%d", weekday); break;
        // The remainder of a negative year is negative, so 100 is added before the second
        // remainder: -5 gives 95, and 2024 gives 24.
        case 'y': ok = w.number("%02d", ((year % 100) + 100) % 100); break;
        case 'Y': ok = w.number("%04d", year); break;
        case 'H': ok = w.number("%02d", hours); break;
        case 'k': ok = w.number("%2d", hours); break;
        // Hours 0 and 12 are both shown as 12, and 13 becomes 1.
        case 'I': ok = w.number("%02d", hours % 12 == 0 ? 12 : hours % 12); break;
        case 'l': ok = w.number("%2d", hours % 12 == 0 ? 12 : hours % 12); break;
        case 'M': ok = w.number("%02d", minutes); break;
        case 'S': ok = w.number("%02d", seconds); break;
        case 'p': ok = w.put(hours < 12 ? symbols->am : symbols->pm); break;
        case 'n': ok = w.put("\n", 1); break;
        case 't': ok = w.put("\t", 1); break;
        // "%.Nf" is the fraction of the second in N digits, cut and not rounded: 123456
        // microseconds give "123" for N = 3 and "123456000" for N = 9. The largest product, 999999
        // * 1000, still fits an int32_t.
        case '.': {
          const char n = p[1];
          if (n >= '0' && n <= '9' && p[2] == 'f') {
            if (time == nullptr) {
              verbatim = true;  // "Nf" follows as plain text
              break;
            }
            const int32_t digits = n - '0';
            int32_t fraction = micros;
            for (int32_t i = digits; i < 6; ++i) fraction /= 10;
            for (int32_t i = 6; i < digits; ++i) fraction *= 10;
            char text[16];
            const int len = std::snprintf(text, sizeof text, "%0*d", digits, fraction);
            // With N = 0 nothing is written, since "%0*d" would still print a "0".
            ok = digits == 0 || (len >= 0 && w.put(text, static_cast<size_t>(len)));
            p += 2;
            break;
          }
          // Any other "%." is copied along with the character after it. That character is skipped,
          // so a "%" standing there does not start a conversion.
          ok = w.put("%.", 2);
          if (ok && n != '\0') {
            ok = w.put(&p[1], 1);
            ++p;
          }
          break;
        }
        default: verbatim = true; break;
      }
    }
    if (verbatim) ok = w.put("%", 1) && w.put(&c, 1);
    if (!ok) return w.end(0);
  }
  return w.end(1);
}

// --- the format routines ---------------------------------------------------------------------

// The first w characters of s (never a part of one) as the result.
char* firstCharacters(qrxfunc::TextResult& r, const char* s, int32_t width) {
  const size_t n = std::strlen(s);
  // A text of at most w bytes has at most w characters: no conversion.
  if (n <= static_cast<size_t>(width)) return r.assign(s, n);
  // The cut is made in QRXString's characters and not in bytes, so a multibyte character at the
  // limit is kept or dropped as a whole. width must not be negative, as it is cast to unsigned.
  const QRXString head = QRXString(s).substr(0, static_cast<uint32_t>(width));
  return r.assign(head.c_str(), head.length());
}

int sasStringNormalize(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                       char*& result, int32_t& width, void*& context) {
  if (wFormatEvent(fields, nbFields, state, result, width, context)) return 1;
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  // The result is set to an empty text before the first early return, so a missing argument and a
  // width below 1 both leave a valid text. Leading blanks are skipped before the cut: "  abc" with
  // w = 2 gives "AB".
  result = r.clear();
  const char* s = nullptr;
  if (!textArg(fields, nbFields, 1, s)) return 0;
  while (*s == ' ') ++s;
  if (width < 1) return 1;
  result = firstCharacters(r, s, width);
  qrxStrToUpper(result);
  return 1;
}

int sasStringFormatCharW(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                         char*& result, int32_t& width, void*& context) {
  if (wFormatEvent(fields, nbFields, state, result, width, context)) return 1;
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  const char* s = nullptr;
  if (!textArg(fields, nbFields, 1, s)) {
    result = r.clear();
    return 0;
  }
  // Unlike sasStringNormalize, this keeps leading blanks and the case of the letters. A shorter
  // text is not padded to w.
  result = firstCharacters(r, s, width);
  return 1;
}

int sasStringFormatDateP(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                         char*& result, int32_t& width, void*& context) {
  return englishPatternFormat(fields, nbFields, state, result, width, context, Reads::date);
}

int sasStringFormatTimeP(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                         char*& result, int32_t& width, void*& context) {
  return englishPatternFormat(fields, nbFields, state, result, width, context, Reads::time);
}

int sasStringFormatDateTimeP(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                             char*& result, int32_t& width, void*& context) {
  return englishPatternFormat(fields, nbFields, state, result, width, context, Reads::stamp);
}

int sasStringFormatDowNameW(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                            char*& result, int32_t& width, void*& context) {
  return nameFormat(fields, nbFields, state, result, width, context,
                    [](int32_t) { return "%A"; }, false);
}

int sasStringFormatMonNameW(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                            char*& result, int32_t& width, void*& context) {
  return nameFormat(fields, nbFields, state, result, width, context,
                    [](int32_t) { return "%B"; }, false);
}

int sasStringFormatMonYYW(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                          char*& result, int32_t& width, void*& context) {
  // The four-digit year needs 7 characters, as in "JAN2024". A width of 6 gives " JAN24", and
  // below 5 placedName cuts the text from the right.
  return nameFormat(fields, nbFields, state, result, width, context,
                    [](int32_t w) { return w > 6 ? "%b%Y" : "%b%y"; }, true);
}

int sasStringFormatQtr(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                       char*& result, int32_t& width, void*& context) {
  if (textEvent(state, result, width, context, 1)) return 1;
  double day = 0.0;
  if (!dayArgument(arg(fields, nbFields, 0), day)) {
    result = qrxfunc::TextResult::of(context).clear();
    return 0;
  }
  return patternFormat(context, result, width, "%q", &day, nullptr, qrxDefaultLocale(),
                       false);
}

int sasStringFormatWeekday(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                           char*& result, int32_t& width, void*& context) {
  if (textEvent(state, result, width, context, 1)) return 1;
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  double day = 0.0;
  if (!dayArgument(arg(fields, nbFields, 0), day)) {
    result = r.clear();
    return 0;
  }
  // The same day numbering as in sasPrintPosixDateOrTime, but written from 1 for Sunday to 7 for
  // Saturday, whereas "%w" counts from 0. Day 0, a Monday, gives "2".
  const double wd = std::fmod(day + 1, 7.0);
  const char digit = static_cast<char>('1' + static_cast<int>(wd < 0 ? wd + 7 : wd));
  result = r.assign(&digit, 1);
  return 1;
}

int sasStringFormatYearP(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                         char*& result, int32_t& width, void*& context) {
  return dayPatternFormat(fields, nbFields, state, result, width, context,
                          2 * argWidth(fields, nbFields, 0));
}

int sasStringFormatMonthP(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                          char*& result, int32_t& width, void*& context) {
  // Two characters hold a month number such as "05". A pattern whose text is longer returns 0.
  return dayPatternFormat(fields, nbFields, state, result, width, context, 2);
}

int sasStringFormatYYQP(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                        char*& result, int32_t& width, void*& context) {
  // The 2 added is for the suffix, "Q" and one digit. A pattern argument of width 2, such as "%Y",
  // opens the field with 6 characters, enough for "2024Q2".
  return dayPatternFormat(fields, nbFields, state, result, width, context,
                          2 * argWidth(fields, nbFields, 0) + 2, "Q%q");
}

int sasStringFormatHourP(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                         char*& result, int32_t& width, void*& context) {
  if (textEvent(state, result, width, context, 22)) return 1;
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  // Cleared first, so each failure below can simply return 0 with an empty text as the result.
  result = r.clear();
  const char* pattern = nullptr;
  double seconds = 0.0;
  QRXField* value = arg(fields, nbFields, 1);
  if (!textArg(fields, nbFields, 0, pattern) || value == nullptr || !value->getTimeValue(seconds))
    return 0;
  // The pattern comes from a model or a parameter text: only a checked
  // pattern of one double conversion reaches printf.
  if (!sasIsHourPattern(pattern)) return 0;
  char text[23];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The time value is in seconds and the pattern shows hours: 5400 with "%5.2f" gives " 1.50".
  const int n = std::snprintf(text, sizeof text, pattern, seconds / 3600.0);
#pragma GCC diagnostic pop
  // The buffer holds the 22 characters of the open width and a NUL. A larger n means that snprintf
  // cut the text, and a cut number would be misleading, so the result stays empty.
  if (n < 0 || n >= static_cast<int>(sizeof text)) return 0;
  result = r.assign(text, static_cast<size_t>(n));
  return 1;
}

int sasStringFormatBestW(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                         char*& result, int32_t& width, void*& context) {
  if (wFormatEvent(fields, nbFields, state, result, width, context)) return 1;
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  double x = 0.0;
  const int valid = realArg(fields, nbFields, 1, x) && sasFormatBestW(x, width, r.str());
  // When the argument cannot be read, the formatter is not called and r may still hold an earlier
  // text, so it is cleared here.
  if (!valid) r.clear();
  result = r.text();
  return valid;
}

int sasStringFormatWD(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                      char*& result, int32_t& width, void*& context) {
  if (wFormatEvent(fields, nbFields, state, result, width, context)) return 1;
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  double decimals = 0.0;
  int32_t d = -1;
  // d stays -1, as many decimals as fit, when the argument is missing, NaN or -1 and below. A
  // value between -1 and 0 truncates to zero and so passes the test, and clampWidth then turns it
  // into 0 decimals.
  if (realArg(fields, nbFields, 1, decimals) && std::trunc(decimals) >= 0) d = clampWidth(decimals);
  double x = 0.0;
  const int valid = realArg(fields, nbFields, 2, x) && sasFormatWD(x, width, d, r.str());
  if (!valid) r.clear();
  result = r.text();
  return valid;
}
