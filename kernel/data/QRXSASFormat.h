// The SAS-style output formats: text-valued built-in functions of the
// function registry (QRXFunction<char*>) that write dates, times, names and
// numbers the way SAS formats do, plus the pieces behind them: the best-fit
// number (BESTw), the fixed-decimals number (w.d) and a POSIX-style date
// and time pattern formatter with ICU's date symbols.
//
// The routines follow the common shape of the built-ins (QRXFunction.h): a
// width or pattern argument first, the value last; a missing value, a
// pattern whose output does not fit the field's width, or a pattern that is
// not allowed gives a missing result. A pattern is never handed to printf as
// it stands: only the one floating-point conversion of HOURp is accepted.
//
// Thread safety: no shared state. The date symbols are kept per thread
// (per locale and code page), so a record costs no ICU look-up.
#ifndef QRX_SAS_FORMAT_H
#define QRX_SAS_FORMAT_H

#include <cstdint>
#include <string>

#include <unicode/uversion.h>

#include "QRXFunction.h"
#include "qrxexport.h"

U_NAMESPACE_BEGIN
class Locale;
U_NAMESPACE_END

// The largest width a format takes from its width argument; a larger value
// (or a value beyond any int) counts as this one, a negative one as 0.
constexpr int32_t QRX_SAS_MAX_WIDTH = 32767;

// Writes the pattern with the date (a day number, null for none) and the
// time (seconds after midnight, null for none) into out, which holds max
// characters and the terminating NUL; names come from the locale's ICU date
// symbols. 1 when the whole pattern was written; 0 when the next piece did
// not fit (out holds what fitted), when the time lies outside 0 to 86400
// seconds or the date is no day number (out empty), or when ICU has no
// symbols for the locale. A conversion without its date or time, and any
// unknown one, is written as it stands. Requires: out holds max + 1 bytes.
QRX_EXPORT int sasPrintPosixDateOrTime(char* out, int32_t max, const char* pattern,
                                       const double* date, const double* time,
                                       const icu::Locale& locale);

// The best fit of x in w characters (BESTw) into out, which it replaces.
// 0 (out empty) for a value that is not finite, else 1. The text is w
// characters long, except where rounding adds a digit (999.5 in 3 gives
// 1000): the digit is kept rather than the value changed.
QRX_EXPORT int sasFormatBestW(double x, int32_t w, std::string& out);
// x with d decimals right-aligned in w characters (w.d); a negative d lets
// the width decide the decimals; BESTw when the integer part needs more
// than w characters. 0 (out empty) for a value that is not finite.
QRX_EXPORT int sasFormatWD(double x, int32_t w, int32_t d, std::string& out);
// 1 when the text is a pattern HOURp accepts: exactly one conversion of
// one double (%e, %E, %f, %F, %g or %G with flags, a width and a precision
// of at most two digits each) and otherwise only plain characters and "%%".
QRX_EXPORT int sasIsHourPattern(const char* pattern);

QRX_EXPORT QRXTextRoutine sasStringNormalize;        // "SAS-EM-String-Normalize"
QRX_EXPORT QRXTextRoutine sasStringFormatCharW;      // "SAS-FORMAT-$CHARw"
QRX_EXPORT QRXTextRoutine sasStringFormatDateP;      // "SAS-FORMAT-DATEp"
QRX_EXPORT QRXTextRoutine sasStringFormatTimeP;      // "SAS-FORMAT-TIMEp"
QRX_EXPORT QRXTextRoutine sasStringFormatDateTimeP;  // "SAS-FORMAT-DATETIMEp"
QRX_EXPORT QRXTextRoutine sasStringFormatDowNameW;   // "SAS-FORMAT-DOWNAMEw"
QRX_EXPORT QRXTextRoutine sasStringFormatMonNameW;   // "SAS-FORMAT-MONNAMEw"
QRX_EXPORT QRXTextRoutine sasStringFormatMonYYW;     // "SAS-FORMAT-MONYYw"
QRX_EXPORT QRXTextRoutine sasStringFormatQtr;        // "SAS-FORMAT-QTR"
QRX_EXPORT QRXTextRoutine sasStringFormatWeekday;    // "SAS-FORMAT-WEEKDAY"
QRX_EXPORT QRXTextRoutine sasStringFormatYearP;      // "SAS-FORMAT-YEARp"
QRX_EXPORT QRXTextRoutine sasStringFormatMonthP;     // "SAS-FORMAT-MONTHp"
QRX_EXPORT QRXTextRoutine sasStringFormatHourP;      // "SAS-FORMAT-HOURp"
QRX_EXPORT QRXTextRoutine sasStringFormatYYQP;       // "SAS-FORMAT-YYQp"
QRX_EXPORT QRXTextRoutine sasStringFormatBestW;      // "SAS-FORMAT-BESTw"
QRX_EXPORT QRXTextRoutine sasStringFormatWD;         // "SAS-FORMAT-WD"

#endif
