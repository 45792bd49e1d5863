// Numbers, dates and times as text.
//
// Two notations exist side by side. Neutral text ("C" notation: a full stop
// as decimal separator whatever the locale) is what every stored or exchanged
// format uses; it is written and read here without any locale, so it is safe
// in a host that runs in another locale. National text uses the decimal
// separator of a QRXLocale (QRXString::fromRealNLS and friends). The few
// functions named after the run-time library's "current" notation
// (qrxRealToString, qrxStringToReal) follow the numeric locale of the calling
// thread as the host set it; the kernel itself never switches it.
//
// Dates are day numbers of the proleptic Gregorian calendar, day 0 being
// 0001-01-01; times are seconds after midnight; a time stamp is a day number
// whose fraction is the time of day.
//
// Reading functions report validity through an int reference (1 valid, 0 not)
// and never raise a message. All functions keep no state between calls and
// may be called from any thread.
#ifndef QRX_NUMBER_TEXT_H
#define QRX_NUMBER_TEXT_H

#include <cstdint>

#include "qrxexport.h"

// The smallest positive normal double: marks a missing or unset real (an
// open interval limit, an empty slot of a real value dictionary, a missing
// value in work files).
constexpr double QRX_MISSING_REAL = 2.2250738585072014e-308;

// --- writing ---------------------------------------------------------------

// The shortest text of v with at most precision significant digits (capped at
// 100) that fits width characters, in the thread's current numeric notation.
// Returns 1, or 0 with target set to the empty text when nothing fits.
// Requires: target holds width + 1 bytes (at least 1); those behind the
// text's terminator may change.
QRX_EXPORT int qrxRealToString(double v, int32_t precision, int32_t width, char* target);
// The same in neutral notation.
QRX_EXPORT int qrxRealToStringC(double v, int32_t precision, int32_t width, char* target);
// As qrxRealToStringC, giving the text's length, or -1 when nothing fits.
QRX_EXPORT int32_t qrxRealToTextC(double v, int32_t precision, int32_t width, char* target);
// The text qrxRealToTextC writes for v >= +0 at precision (1 to 16) and a
// width of kRealDigitsWidth or more, in two steps: its significant digits n
// (0 for zero) and decimal exponent x, for a caller that keeps them and
// writes the text again and again. qrxRealDigits returns 0 for values it
// does not take (which qrxRealToTextC writes the general way).
// qrxDigitsToText returns the text's length; target holds
// kRealDigitsRoom bytes, those behind the terminator may change.
constexpr int32_t kRealDigitsWidth = 23;
constexpr int32_t kRealDigitsRoom = 48;
QRX_EXPORT int qrxRealDigits(double v, int32_t precision, uint64_t* n, int32_t* x);
QRX_EXPORT int32_t qrxDigitsToText(uint64_t n, int32_t precision, int32_t x, char* target);

// --- reading ---------------------------------------------------------------

// 1 for a null or empty text or one made of blanks only (the space and every
// Unicode white-space character), else 0.
QRX_EXPORT int qrxIsNullOrOnlyBlanks(const char* text);
// The leading integer of the text; status 1 when the whole text (bar trailing
// blanks) is a number equal to that integer (12.0 yes, 12.5 and 1e3 no).
QRX_EXPORT int32_t qrxStringToInteger(const char* text, int& status);
// Real readers: status 1 when a number was read and only blanks follow it.
// An overflow gives the largest finite double with its sign, an underflow 0
// (or the tiny value read), both valid. On status 0 the result is the number
// read up to the first character that does not belong to it (0 when none).
QRX_EXPORT double qrxStringToReal(const char* text, int& status);   // current notation
QRX_EXPORT double qrxStringToRealC(const char* text, int& status);  // neutral notation
// Either a full stop or a comma as decimal separator, whichever comes first.
QRX_EXPORT double qrxStringToRealAll(const char* text, int& status);
// As qrxStringToRealAll, but status 0 for a text that names no finite number:
// nan, inf, or a number beyond the double range.
QRX_EXPORT double qrxStringToFiniteRealAll(const char* text, int& status);

// --- dates and times -------------------------------------------------------

// The C forms of dates ("yyyy-mm-dd", day number), times ("hh:mm:ss" or
// "hh.mm.ss" with an optional fraction, seconds) and time stamps (a date,
// "T" or "-", a time; a day number with the time as fraction), as
// QRXString::asDateC, asTimeC and asTimestampC read them; status 0 (with 1.0
// for dates and time stamps, 0.0 for times) when the text is no such value.
QRX_EXPORT double qrxStringToDateC(const char* text, int& status);
QRX_EXPORT double qrxStringToTimeC(const char* text, int& status);
QRX_EXPORT double qrxStringToTimestampC(const char* text, int& status);

// The calendar date of the day number's integral part. Returns 1, or 0 with
// all three set to 0 for a day number that is not finite or whose year does
// not fit 32 bits.
QRX_EXPORT int qrxDateToYMD(double day, int32_t& year, int32_t& month, int32_t& dayOfMonth);
// For 0 <= seconds < 86400 the clock time (microseconds rounded, at most
// 999999) and 1; otherwise all four 0 and 0.
QRX_EXPORT int qrxTimeTohms(double seconds, int32_t& hours, int32_t& minutes, int32_t& secs,
                            int32_t& microseconds);

// --- blanks in fixed-width text columns ------------------------------------

// Cuts the spaces at the end of the text in place.
QRX_EXPORT void qrxRemoveTrailingBlanks(char* text);
// Terminates the text at byte n, then cuts the spaces before that point.
// Requires: text holds at least n + 1 bytes.
QRX_EXPORT void qrxRemoveTrailingBlanksLen(char* text, int32_t n);

#endif
