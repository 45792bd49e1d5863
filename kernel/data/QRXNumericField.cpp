/*
 * Keeps one numeric value at a time with its validity and hands it out as a number, text, date,
 * output column or dictionary index. The setters store the value and call clearCaches, because
 * getIndexValue remembers its result; several then call checkValue, which can change both value
 * and validity. A discrete field pairs its value dictionary with frequencies by index, and
 * forceContinuous turns that pair into a histogram. Continuous statistics need an order of calls:
 * initStatistics, updateContStatistics per record, completeContStatistics and, when
 * secondPassNeeded says so, updateContStatistics2 per record and completeContStatistics2.
 */
#include "QRXNumericField.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXFieldDescr.h"
#include "QRXFieldInternal.h"
#include "QRXHashTable.h"
#include "QRXNumberText.h"

using qrxfield::nameText;
using qrxfield::report;

namespace {

const double cvSecondsPerDay = 86400.0;
// Serves as the output column width when the constructor gets a width below 1; mvPrecision then
// keeps its initial value.
const int32_t cvDefaultPrecision = 12;
const int32_t cvDictionarySlots = 100;
// Share of the values that may lie outside the histogram before a second
// pass redeclares it.
const double cvOutsideShare = 0.02;

// The powers of ten a double holds exactly.
constexpr double cvExactPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                        1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                        1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// Indexed by the number of decimals, 0 to 8. It makes room for the fraction behind the integer
// digits: 12 and 375 with three decimals give 12 * 1000 + 375 = 12375.
constexpr uint64_t cvPowersOf10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The number the 8 bytes at p spell, the first lead of them (at most 7)
// counted as '0'; false when any other of them is no digit. One word holds
// the first digit in its lowest byte; pairs, then fours and then the eight
// are joined with a multiplication each.
bool eightDigitsValue(const char* p, ptrdiff_t lead, uint32_t& value) {
  constexpr uint64_t kZeros = 0x3030303030303030ull;
  uint64_t w = 0;
  // Copies 8 bytes whatever lead is, so the caller must own all 8 of them, the masked ones
  // included. memcpy also allows any alignment of p.
  std::memcpy(&w, p, sizeof w);
  // Sets the low 8 * lead bits: lead 5 shifts by 24 and leaves 40 bits. Lead 0 is taken apart
  // because a shift by 64 is undefined.
  const uint64_t front = lead == 0 ? 0 : ~uint64_t{0} >> (64 - 8 * lead);
  w = (w & ~front) | (kZeros & front);
  // A byte below '0' borrows into its top bit, one above '9' carries into it.
  if ((((w + 0x4646464646464646ull) | (w - kZeros)) & 0x8080808080808080ull) != 0) return false;
  // Each byte now holds a digit from 0 to 9, so the sums of the next step stay below 100 and never
  // carry into a neighbouring byte.
  w -= kZeros;
  // Bytes 0, 2, 4 and 6 now hold the two-digit pairs; "12345678" gives 12, 34, 56 and 78. The odd
  // bytes hold mixtures that the masks below drop.
  w = w * 10 + (w >> 8);
  constexpr uint64_t kPairs = 0x000000FF000000FFull;
  // The upper half of the products collects the result: 12 * 1000000 + 56 * 100 from the first, 34
  // * 10000 + 78 from the second, together 12345678. The lower half stays below 10000, so nothing
  // carries up before the shift.
  w = ((w & kPairs) * 0x000F424000000064ull + ((w >> 16) & kPairs) * 0x0000271000000001ull) >> 32;
  value = static_cast<uint32_t>(w);
  return true;
}

// The short decimal texts of data ("-12.375", "0.250000") without the
// general reader: at most 19 digits with at most one point and a leading
// minus. When the digits make an integer of at most 2^53, integer and power
// of ten are exact doubles and their quotient is rounded once, so it is the
// correctly rounded value from_chars gives. False for any other text, which
// the general reader reads.
bool readShortDecimal(const char* p, const char* end, double& value) {
  // Kept with the sign, because the 8-byte read below may reach back over it as long as it stays
  // inside the text.
  const char* const start = p;
  // Reads a byte before the test for an empty text, so the text must hold at least one character;
  // setNumberText refuses lengths below 1.
  const bool negative = *p == '-';
  if (negative) ++p;
  // Beyond 20 bytes a text holds more digits than are read here; within
  // them the count is checked once at the end (a wrapped sum is refused
  // with its count).
  if (p >= end || end - p > 20) return false;
  uint64_t digits = 0;
  unsigned d = 0;
  const char* q = p;
  // The subtraction is unsigned: a character below '0' wraps to a large number, so one comparison
  // refuses both sides of the digit range.
  while (q < end && (d = static_cast<unsigned char>(*q) - 48u) < 10) {
    digits = digits * 10 + d;
    ++q;
  }
  ptrdiff_t count = q - p;
  ptrdiff_t decimals = 0;
  if (q < end) {
    if (*q != '.') return false;
    const char* fraction = ++q;
    decimals = end - fraction;
    // The word read needs 8 bytes inside the text and a fraction that fits them. "0.250000"
    // qualifies with 8 characters and 6 decimals: f is 250000, and 250000 / 10^6 gives 0.25.
    if (decimals >= 1 && decimals <= 8 && end - start >= 8) {
      // The fraction in one word: the 8 bytes that end the text.
      uint32_t f = 0;
      // The second argument blanks out what stands before the fraction in those 8 bytes: integer
      // digits, the point and perhaps the sign. With 1 to 8 decimals it lies between 0 and 7, as
      // the function requires.
      if (!eightDigitsValue(end - 8, 8 - decimals, f)) return false;
      digits = digits * cvPowersOf10[decimals] + f;
    } else {
      // Takes what the word read cannot: texts shorter than 8 characters, fractions of 9 or more
      // digits, and a point with nothing behind it.
      while (q < end && (d = static_cast<unsigned char>(*q) - 48u) < 10) {
        digits = digits * 10 + d;
        ++q;
      }
      if (q != end) return false;
    }
    count += decimals;
  }
  // A lone "-" or "." has no digit and is refused. Nineteen digits still fit in 64 bits, and the
  // same bound keeps decimals within the 20 entries of cvExactPowersOf10, so this test must come
  // before the division.
  if (count == 0 || count > 19 || digits > (uint64_t{1} << 53)) return false;
  const double v = static_cast<double>(digits) / cvExactPowersOf10[decimals];
  value = negative ? -v : v;
  return true;
}

// One interval without limits, built on first use and shared by every field
// without a valid range of its own; nothing changes it.
const QRXDRange& unboundedRange() {
  static const QRXDRange shared = [] {
    QRXArray<QRXDInterval> intervals(QRXDInterval(), 1);
    intervals.addAsLast(QRXDInterval(QRX_MISSING_REAL, 0, QRX_MISSING_REAL, 0));
    short status = 0;
    return QRXDRange(status, &intervals);
  }();
  return shared;
}

// Means that no range was given. For valid values setValueRange sets mvValidRangeUnbounded beside
// it, and that flag, not the empty range, is what lets every value pass.
QRXDRange emptyRange() {
  short status = 0;
  return QRXDRange(status, nullptr);
}

// Keeps a field of this class numeric: a type other than these three, such as a categorical one,
// becomes QRX_FT_NUMERIC.
QRX_FieldType numericType(QRX_FieldType type) {
  return (type == QRX_FT_CONTINUOUS || type == QRX_FT_DISCRETE_NUMERIC || type == QRX_FT_NUMERIC)
             ? type
             : QRX_FT_NUMERIC;
}

// QRX_MISSING_REAL marks an open side, so a field can have a lower limit without an upper one and
// the reverse.
bool isSet(double limit) { return limit != QRX_MISSING_REAL; }

// The width of a constant's "%g" text.
int32_t constantWidth(double value) {
  char text[32];
  return static_cast<int32_t>(std::strlen(qrxfield::realText(value, 6, text, sizeof text)));
}

// The buffer must hold width + 1 characters; a width of zero or less leaves an empty text.
void fillBlanks(char* buffer, int32_t width) {
  if (width > 0) std::memset(buffer, ' ', static_cast<size_t>(width));
  buffer[width > 0 ? width : 0] = '\0';
}

}  // namespace

// --- life ---------------------------------------------------------------------

QRXNumericField::QRXNumericField()
    : QRXField(nullptr, QRX_FT_NUMERIC, nullptr),
      mvValidRange(emptyRange()),
      mvMissingRange(emptyRange()) {}

// A constant without a name. Its output column is as wide as its "%g" text, 3 for 2.5, and no
// value dictionary is made for it here.
QRXNumericField::QRXNumericField(double value)
    : QRXField(nullptr, QRX_FT_NUMERIC, new QRXOutputFieldDescr(constantWidth(value))),
      mvValidRange(emptyRange()),
      mvMissingRange(emptyRange()) {
  mvValue = value;
}

QRXNumericField::QRXNumericField(const char* name, int32_t width, QRX_FieldType type)
    : QRXField(name, numericType(type), nullptr),
      mvValidRange(emptyRange()),
      mvMissingRange(emptyRange()) {
  mvHashTable = newRealTable(cvDictionarySlots);
  if (width < 1) {
    width = cvDefaultPrecision;
  } else {
    // A given width serves twice, as column width and as the precision putValue writes with.
    mvPrecision = width;
  }
  mvFieldDescr = new QRXOutputFieldDescr(width);
}

// The descriptor's type name decides how texts are read: "DATE" makes a date field, while a
// missing descriptor or type name makes a plain number field.
QRXNumericField::QRXNumericField(const char* name, QRX_FieldType type, QRXFieldDescr* descr)
    : QRXField(name, numericType(type), descr),
      mvValidRange(emptyRange()),
      mvMissingRange(emptyRange()) {
  mvHashTable = newRealTable(cvDictionarySlots);
  const char* typeName = descr != nullptr ? descr->getType() : nullptr;
  setConvType(QRXString(typeName != nullptr ? typeName : ""));
}

void QRXNumericField::adoptFieldDescr(QRXFieldDescr* descr) {
  QRXField::adoptFieldDescr(descr);
  const char* typeName = descr != nullptr ? descr->getType() : nullptr;
  // Resets the unit and the origin as well, so setConvUnit and setConvOrigin must be called again
  // after a new descriptor is adopted.
  setConvType(QRXString(typeName != nullptr ? typeName : ""));
}

// Both are the field's own: the limits are the copy made by setBucketLimits, and the statistics
// are created or copied by the methods below.
QRXNumericField::~QRXNumericField() {
  delete mvContStatistics;
  delete mvBucketLimits;
}

void QRXNumericField::setFieldType(QRX_FieldType type) { mvFieldType = numericType(type); }

// --- reading the value ----------------------------------------------------------

double QRXNumericField::foldIntoCycle(double v) const {
  // Written as a negated comparison so that zero, negative and NaN lengths all mean no cycle. With
  // begin 0 and length 360, 370 becomes 10; -10 has the remainder -10 and becomes 350.
  if (!(mvCycleLength > 0)) return v;
  double r = std::fmod(v - mvCycleBegin, mvCycleLength);
  if (r < 0) r += mvCycleLength;
  return mvCycleBegin + r;
}

// Gives the stored value without folding it into the cycle. It is written for a missing value too,
// so callers must look at the result.
int QRXNumericField::getRealValueOriginal(double& value) const {
  value = mvValue;
  return isValidValue();
}

const char* QRXNumericField::getStringValue() const {
  return qrxfield::realText(getRealValue(), 6, mvTextBuffer, sizeof mvTextBuffer);
}

int QRXNumericField::getDateValue(double& value) const {
  if (!isValidValue() || mvConvType != QRX_NFT_DATE) return 0;
  // Unit 1 is seconds and the result counts in days: 172800 stored seconds are 2 days, to which
  // the origin is added. setStringValue does the reverse.
  value = (mvConvUnit == 1 ? mvValue / cvSecondsPerDay : mvValue) + mvConvOrigin;
  return 1;
}

int QRXNumericField::getTimeValue(double& value) const {
  // A missing value is no time of day, as it is no date.
  if (!isValidValue() || mvConvType != QRX_NFT_TIME) return 0;
  // Times count in seconds, the other way round from dates: a stored 0.5 in unit 2 (days) becomes
  // 43200 before the origin is added.
  value = (mvConvUnit == 2 ? mvValue * cvSecondsPerDay : mvValue) + mvConvOrigin;
  return 1;
}

int QRXNumericField::getTimestampValue(double& value) const {
  if (!isValidValue() || mvConvType != QRX_NFT_TIMESTAMP) return 0;
  value = (mvConvUnit == 1 ? mvValue / cvSecondsPerDay : mvValue) + mvConvOrigin;
  return 1;
}

// The caller owns the array; null means there is no dictionary. Values outside the valid range are
// left out, so positions in the result need not match dictionary indexes.
QRXArray<double>* QRXNumericField::getAllRealValues() const {
  if (mvHashTable == nullptr) return nullptr;
  QRXArray<double>* values = new QRXArray<double>(0.0, mvHashTable->size());
  for (int32_t i = 0; i < mvHashTable->size(); ++i) {
    const double* v = mvHashTable->originalReal(i);
    if (v != nullptr && (mvValidRangeUnbounded || mvValidRange.contains(*v))) values->addAsLast(*v);
  }
  return values;
}

// The caller owns the list and its texts. Fifteen digits instead of the six of getStringValue keep
// close values apart: 0.1234567 and 0.1234568 would both read 0.123457 with six.
QRXArray<char*>* QRXNumericField::getAllStringValues() const {
  std::unique_ptr<QRXArray<double>> values(getAllRealValues());
  if (!values) return nullptr;
  qrxfield::TextList texts = qrxfield::newTextList(values->size());
  char text[32];
  for (int32_t i = 0; i < values->size(); ++i) {
    qrxfield::addCopy(*texts, qrxfield::realText((*values)[i], 15, text, sizeof text));
  }
  return texts.release();
}

int32_t QRXNumericField::getIndexValue() const {
  if (mvValueIndexKnown) return mvValueIndex;
  int32_t index = QRX_INDEX_NO_VALUE;
  if (isValidValue() && mvHashTable != nullptr) {
    const double v = getRealValue();
    // With an open value range convert adds a new value to the dictionary, so this const method
    // can make it grow; with a closed one an unknown value is only looked up.
    index = mvValueRangeClosed ? mvHashTable->lookup(v) : mvHashTable->convert(v);
  }
  mvValueIndex = index;
  mvValueIndexKnown = 1;
  return index;
}

// Gives the index another field's value has in this field's dictionary. It looks up without adding
// and leaves this field's remembered index alone.
int32_t QRXNumericField::getIndexValue(QRXField* other) {
  if (other == nullptr || mvHashTable == nullptr || !other->isValidValue()) {
    return QRX_INDEX_NO_VALUE;
  }
  return mvHashTable->lookup(other->getRealValue());
}

int QRXNumericField::putValue(char* buffer, uint32_t length, int cLocale) const {
  if (buffer == nullptr || length == 0) return -1;
  int32_t width = getFieldWidth();
  // Leaves room for the terminator: a buffer of 5 cuts a width of 12 down to 4.
  if (length < static_cast<uint32_t>(width) + 1) width = static_cast<int32_t>(length) - 1;
  if (width < 0) width = 0;
  if (!isValidValue()) {
    fillBlanks(buffer, width);
    return width;
  }
  const double v = getRealValue();
  const int fits = cLocale ? qrxRealToStringC(v, mvPrecision, width, buffer)
                           : qrxRealToString(v, mvPrecision, width, buffer);
  if (!fits) {
    // The flag limits the message to one per field, however many records do not fit.
    if (!mvOutputWarningGiven) {
      mvOutputWarningGiven = 1;
      report(QRX_SEV_WARNING, 2215, nameText(mvName));
    }
    // The column is still written, in blanks, so the buffer holds a complete text even though the
    // result is -1.
    fillBlanks(buffer, width);
    return -1;
  }
  // The whole column counts as written: the next column starts after it.
  const int32_t text = static_cast<int32_t>(std::strlen(buffer));
  std::memset(buffer + text, ' ', static_cast<size_t>(width - text));
  buffer[width] = '\0';
  return width;
}

// --- computed values ---------------------------------------------------------------

int QRXNumericField::updateComputedValue(QRX_ComputationState state) {
  // The evaluation writes straight into mvValue, bypassing the setters, so the remembered index
  // must be dropped here.
  clearCaches();
  mvValidity = mvFieldDescr != nullptr ? mvFieldDescr->eval(mvValue, state) : 0;
  // An overflow or a division by zero in the expression makes the value missing. This precedes
  // checkValue because checkAnyValue relies on finite values.
  if (mvValidity && !std::isfinite(mvValue)) mvValidity = 0;
  // Range, outlier and replacement rules apply in this state alone; in other states the evaluated
  // value stands as it is.
  if (state == QRX_CS_RECORD_READ) checkValue();
  return mvValidity;
}

int QRXNumericField::isComputedFunctionOfOneRefdField(QRXField*& field) const {
  // The result 1 means the computation rests on one field, named in field. With 0, a null field
  // means none was found, and a non-null one is the first of several; the recursion below relies
  // on this difference.
  field = nullptr;
  if (!mvComputed || mvFieldDescr == nullptr) return 0;
  std::unique_ptr<QRXArray<QRXField*>> direct(mvFieldDescr->getReferencedFields());
  QRXField* candidate = nullptr;
  if (direct && direct->size() > 0) {
    field = (*direct)[0];
    if (direct->size() > 1) return 0;
    candidate = field;
  }
  std::unique_ptr<QRXArray<QRXField*>> used(mvFieldDescr->getAllFields());
  for (int32_t i = 0; used && i < used->size(); ++i) {
    QRXField* other = (*used)[i];
    // Directly referenced fields are already settled by candidate; the others are followed through
    // their own computations.
    if (other == nullptr || (direct && direct->find(other) >= 0)) continue;
    QRXField* named = nullptr;
    const int one = other->isComputedFunctionOfOneRefdField(named);
    if (one) {
      // Two arguments built on the same data field still depend on one field.
      if (candidate != nullptr && named != candidate) {
        field = candidate;
        return 0;
      }
      candidate = named;
    } else if (named != nullptr) {
      // A null named just means this argument refers to no field, which does no harm; a non-null
      // one reports several, and that settles the answer for this field too.
      field = candidate != nullptr ? candidate : named;
      return 0;
    }
  }
  field = candidate;
  return candidate != nullptr ? 1 : 0;
}

int QRXNumericField::isComputedFunctionOfSameDataField(QRXField*& field) const {
  field = nullptr;
  if (!mvComputed || mvFieldDescr == nullptr) return 0;
  std::unique_ptr<QRXArray<QRXField*>> used(mvFieldDescr->getAllFields());
  // Exactly one field may be used and it must carry this field's own name. The recursion then
  // follows same-named computed fields down to the first that is not computed.
  if (!used || used->size() != 1) return 0;
  QRXField* only = (*used)[0];
  if (only == nullptr || !qrxfield::sameName(only->getName(), mvName)) return 0;
  if (only->isComputedFunction()) return only->isComputedFunctionOfSameDataField(field);
  field = only;
  return 1;
}

// --- setting the value -------------------------------------------------------------

void QRXNumericField::setValue(double value) {
  // Takes the number as it is: unlike setRealValue it neither tests for finiteness nor calls
  // checkValue, so the caller answers for both.
  mvValue = value;
  mvValidity = 1;
  clearCaches();
}

void QRXNumericField::setRealValue(double value, int valid) {
  mvValue = value;
  mvValidity = valid && std::isfinite(value) ? 1 : 0;
  clearCaches();
  checkValue();
}

void QRXNumericField::setValueAndValidate(double value) {
  // The marker QRX_MISSING_REAL counts as missing here, which setRealValue does not test for.
  // Valid range, outlier treatment and replacement are not applied.
  if (value == QRX_MISSING_REAL || !std::isfinite(value)) {
    mvValidity = 0;
    mvValue = mvAllValuesValid ? 0.0 : QRX_MISSING_REAL;
  } else {
    mvValue = value;
    mvValidity = 1;
  }
  clearCaches();
}

void QRXNumericField::setStringValue(const char* text, int present, int report) {
  if (!present || text == nullptr) {
    mvValue = 0.0;
    mvValidity = 0;
  } else {
    int status = 0;
    if (mvConvType != QRX_NFT_NUMBER) {
      double v = 0.0;
      if (mvConvType == QRX_NFT_DATE) {
        v = qrxStringToDateC(text, status);
      } else if (mvConvType == QRX_NFT_TIME) {
        v = qrxStringToTimeC(text, status);
      } else {
        v = qrxStringToTimestampC(text, status);
      }
      if (status) {
        // Undoes getDateValue and its siblings, so the origin goes first and the unit second: day
        // 100 with origin 90 is stored as 10, or as 864000 when the unit is seconds.
        v -= mvConvOrigin;
        if (mvConvType == QRX_NFT_TIME) {
          if (mvConvUnit == 2) v /= cvSecondsPerDay;
        } else if (mvConvUnit == 1) {
          v *= cvSecondsPerDay;
        }
        mvValue = v;
      }
    }
    // Reached by plain number fields and also by a date, time or timestamp text that could not be
    // read as such. Such a field therefore accepts its stored number directly, with neither origin
    // nor unit applied.
    if (!status) {
      // nan, inf and numbers beyond the double range are no values.
      mvValue = qrxStringToFiniteRealAll(text, status);
      // Qualified because the parameter named report hides the function of that name.
      if (!status && report) qrxfield::report(QRX_SEV_WARNING, 2501, text, nameText(mvName));
    }
    mvValidity = status;
  }
  clearCaches();
  // Runs for a missing value too, since a replacement may still make it valid.
  checkValue();
}

// A result of 0 leaves the field unchanged, so the caller can pass the same text on to
// setStringValue. The text needs no terminator; length bounds it.
int QRXNumericField::setNumberText(const char* text, int32_t length) {
  if (mvConvType != QRX_NFT_NUMBER || text == nullptr || length <= 0) return 0;
  double v = 0.0;
  if (!readShortDecimal(text, text + length, v)) {
    // What setStringValue reads whole at once: a number with a leading
    // minus at most (a plus, blanks, a decimal comma, hexadecimal and
    // out-of-range numbers take the general road).
    const char c = text[0];
    if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) return 0;
    const std::from_chars_result r = std::from_chars(text, text + length, v);
    // The whole text must be consumed, so trailing blanks are refused. The finiteness test matters
    // for "-inf", which passes the first-character test above and which from_chars accepts.
    if (r.ec != std::errc() || r.ptr != text + length || !std::isfinite(v)) return 0;
  }
  mvValue = v;
  mvValidity = 1;
  clearCaches();
  checkValue();
  return 1;
}

void QRXNumericField::setValueByIndex(int32_t index) {
  const double* v = (mvHashTable != nullptr && index >= 0) ? mvHashTable->originalReal(index) : nullptr;
  if (v != nullptr) {
    mvValue = *v;
    mvValidity = 1;
  } else {
    mvValue = 0.0;
    mvValidity = 0;
  }
  clearCaches();
  // Must follow clearCaches, or the index would be forgotten again. An index without a value is
  // remembered as QRX_INDEX_OVER_LIMIT, not as the QRX_INDEX_NO_VALUE of an ordinary missing
  // value.
  mvValueIndex = v != nullptr ? index : QRX_INDEX_OVER_LIMIT;
  mvValueIndexKnown = 1;
}

// Sorts the value into three cases. A valid one inside the range goes through the outlier
// treatment; a valid one outside it becomes invalid, and goes on to the replacement only if the
// missing range holds it; one already missing goes straight to the replacement.
void QRXNumericField::checkAnyValue() {
  // The values are finite: an unbounded range holds every one.
  if (mvValidity && (mvValidRangeUnbounded || mvValidRange.contains(mvValue))) {
    if (mvOutlierTreatment == QRX_OT_AS_IS) return;
    double lower = mvLowerLimit;
    double upper = mvUpperLimit;
    if (isSet(lower) && isSet(upper) && !(lower < upper)) {
      // Limits not in force: the histogram's own limits bound the values.
      if (mvContStatistics == nullptr) return;
      lower = mvContStatistics->getLowestLimit();
      upper = mvContStatistics->getHighestLimit();
    }
    // With limits -3 and 3, a value of 5 becomes missing or 3, depending on the treatment. A value
    // equal to a limit is no outlier.
    if (isSet(lower) && mvValue < lower) {
      if (mvOutlierTreatment == QRX_OT_AS_MISSING) mvValidity = 0;
      if (mvOutlierTreatment == QRX_OT_AS_EXTREME) mvValue = lower;
    } else if (isSet(upper) && mvValue > upper) {
      if (mvOutlierTreatment == QRX_OT_AS_MISSING) mvValidity = 0;
      if (mvOutlierTreatment == QRX_OT_AS_EXTREME) mvValue = upper;
    }
    // An outlier made missing leaves here and is not given the replacement value.
    return;
  }
  if (mvValidity) {
    mvValidity = 0;
    // An invalid value is not replaced; only a missing one is.
    if (!mvMissingRange.contains(mvValue)) return;
  }
  if (mvHasReplacement) {
    int status = 0;
    // The replacement is not tested against the range or the limits, and a text that is no number
    // leaves the value missing.
    mvValue = qrxStringToRealC(mvReplacement, status);
    mvValidity = status;
  }
}

// --- limits, cycle, conversion --------------------------------------------------------

void QRXNumericField::setLimits(double lower, double upper) {
  // Two limits of 0.0 stand for none, since readers take a pair as in force only when lower <
  // upper. For the same reason equal limits are stored but have no effect.
  if (!isSet(lower) && !isSet(upper)) {
    mvLowerLimit = mvUpperLimit = 0.0;
    return;
  }
  if (isSet(lower) && isSet(upper) && lower > upper) {
    report(QRX_SEV_ERROR, 1293, nameText(mvName), qrxfield::realText(lower, 6).c_str(),
           qrxfield::realText(upper, 6).c_str());
    mvLowerLimit = mvUpperLimit = 0.0;
    return;
  }
  mvLowerLimit = lower;
  mvUpperLimit = upper;
}

// Returns 1 and leaves both arguments untouched when no limits are in force; after 0, one of them
// may still be QRX_MISSING_REAL.
short QRXNumericField::getLimits(double& lower, double& upper) const {
  if (isSet(mvLowerLimit) && isSet(mvUpperLimit) && !(mvLowerLimit < mvUpperLimit)) return 1;
  lower = mvLowerLimit;
  upper = mvUpperLimit;
  return 0;
}

short QRXNumericField::setCycle(double begin, double length) {
  // Refuses zero, negative and NaN lengths and keeps the earlier cycle, so this method cannot
  // switch a cycle off.
  if (!(length > 0)) return QRX_SEV_ERROR;
  mvCycleBegin = begin;
  mvCycleLength = length;
  return 0;
}

short QRXNumericField::setOutlierTreatment(QRX_OutlierTreatment treatment) {
  mvOutlierTreatment = treatment;
  return 0;
}

void QRXNumericField::setBucketLimits(const QRXArray<double>* limits) {
  // Copied before the old array is deleted, so passing the field's own limits works and a failed
  // allocation changes nothing.
  QRXArray<double>* copy = limits != nullptr ? new QRXArray<double>(*limits) : nullptr;
  delete mvBucketLimits;
  mvBucketLimits = copy;
}

void QRXNumericField::setConvType(const QRXString& type) {
  // Each type starts with the unit its getter returns, days for dates and timestamps and seconds
  // for times, so nothing is scaled until setConvUnit says otherwise. The origin goes back to 0,
  // so the type must be set before unit and origin.
  QRXString upper(type);
  upper.toUpper();
  const char* t = upper.c_str();
  if (std::strcmp(t, "DATE") == 0) {
    mvConvType = QRX_NFT_DATE;
    mvConvUnit = 2;
  } else if (std::strcmp(t, "TIME") == 0) {
    mvConvType = QRX_NFT_TIME;
    mvConvUnit = 1;
  } else if (std::strcmp(t, "DATETIME") == 0 || std::strcmp(t, "TIMESTAMP") == 0 ||
             std::strcmp(t, "TIMESTMP") == 0) {
    mvConvType = QRX_NFT_TIMESTAMP;
    mvConvUnit = 2;
  } else {
    mvConvType = QRX_NFT_NUMBER;
    mvConvUnit = 0;
  }
  mvConvOrigin = 0.0;
}

const char* QRXNumericField::getConvTypeStr() const {
  switch (mvConvType) {
    case QRX_NFT_DATE:
      return "date";
    case QRX_NFT_TIME:
      return "time";
    case QRX_NFT_TIMESTAMP:
      return "dateTime";
    default:
      return "";
  }
}

short QRXNumericField::setConvOrigin(const QRXString& origin) {
  int status = 0;
  double v = 0.0;
  // The text is read according to the current conversion type, so setConvType must come first. An
  // unreadable origin leaves the old one in force.
  switch (mvConvType) {
    case QRX_NFT_NUMBER:
      v = qrxStringToRealC(origin.c_str(), status);
      break;
    case QRX_NFT_DATE:
      v = origin.asDateC(status);
      break;
    case QRX_NFT_TIME:
      v = origin.asTimeC(status);
      break;
    case QRX_NFT_TIMESTAMP:
      v = origin.asTimestampC(status);
      break;
  }
  if (!status) return QRX_SEV_ERROR;
  mvConvOrigin = v;
  return 0;
}

QRXString QRXNumericField::getConvOriginStr() const {
  int status = 0;
  switch (mvConvType) {
    case QRX_NFT_DATE:
      return QRXString::fromDateC(mvConvOrigin);
    case QRX_NFT_TIME:
      return QRXString::fromTimeC(mvConvOrigin, status, 15, 100);
    case QRX_NFT_TIMESTAMP:
      return QRXString::fromTimestampC(mvConvOrigin, status, 15, 100);
    default:
      return QRXString::fromRealC(mvConvOrigin, status, 15, 100);
  }
}

void QRXNumericField::setConvUnit(const QRXString& unit) {
  QRXString upper(unit);
  upper.toUpper();
  if (std::strcmp(upper.c_str(), "SECONDS") == 0) {
    mvConvUnit = 1;
  } else if (std::strcmp(upper.c_str(), "DAYS") == 0) {
    mvConvUnit = 2;
  } else {
    // Another word means no scaling: dates and timestamps then count in days and times in seconds.
    mvConvUnit = 0;
  }
}

const char* QRXNumericField::getConvUnitStr() const {
  return mvConvUnit == 1 ? "Seconds" : (mvConvUnit == 2 ? "Days" : "");
}

// --- value range ---------------------------------------------------------------------

const QRXDRange& QRXNumericField::getValidRange() const {
  // While the flag is set mvValidRange itself is empty, so readers get the shared unbounded range
  // instead.
  return mvValidRangeUnbounded ? unboundedRange() : mvValidRange;
}

void QRXNumericField::setValueRange(const QRXArray<double>* values, const QRXDRange* valid,
                                    const QRXDRange* missing) {
  const int32_t n = values != nullptr ? values->size() : 0;
  std::unique_ptr<QRXHashTable> table(newRealTable(n + 1));
  // Indexes follow the order of the list; a value listed twice keeps its first index.
  for (int32_t i = 0; i < n; ++i) table->convert((*values)[i]);
  // Needs both dictionaries, because frequencies are kept by index and the indexes may change; so
  // it runs before the old one is deleted.
  carryFrequencies(mvHashTable, table.get());
  delete mvHashTable;
  mvHashTable = table.release();

  // The flag follows the range once it is in place: a copy that fails leaves both as they were.
  if (valid != nullptr) {
    mvValidRange = *valid;
    mvValidRangeUnbounded = 0;
  } else if (n > 0) {
    QRXArray<QRXDInterval> points(QRXDInterval(), n);
    // Without a range of their own, the listed values form it: each becomes a closed interval of
    // one point, so 1, 2 and 5 admit exactly these three.
    for (int32_t i = 0; i < n; ++i) points.addAsLast(QRXDInterval((*values)[i], 1, (*values)[i], 1));
    short status = 0;
    mvValidRange = QRXDRange(status, &points);
    mvValidRangeUnbounded = 0;
  } else {
    mvValidRange = emptyRange();
    mvValidRangeUnbounded = 1;
  }
  mvMissingRange = missing != nullptr ? *missing : emptyRange();
  closeValueRange();
  synchronizeIndexMap();
}

// --- type ------------------------------------------------------------------------------

void QRXNumericField::forceContinuous() {
  mvFieldType = QRX_FT_CONTINUOUS;
  clearCaches();
  QRXDiscreteStatistics* discrete = mvDiscrStatistics;
  if (discrete != nullptr) {
    // Values and frequencies pair by dictionary index.
    const QRXArray<int64_t>* frequencies = discrete->getFrequencies();
    const int32_t nbValues = mvHashTable != nullptr ? mvHashTable->size() : 0;
    const int lists = nbValues > 0 && frequencies != nullptr;
    // Without limits in force the histogram is declared from -3 to 3 standard deviations, to be
    // made absolute once the values have been counted.
    if (lists && !(mvLowerLimit < mvUpperLimit)) {
      mvLowerLimit = -3.0;
      mvUpperLimit = 3.0;
      mvWidthUnit = QRX_WU_NICE_STDDEV;
    }
    initStatistics();
    if (lists) {
      for (int32_t i = 0; i < nbValues; ++i) {
        // The frequency serves as a weight: a value seen 40 times is counted with one call.
        mvContStatistics->update(*mvHashTable->originalReal(i), 1, discrete->getFrequency(i));
      }
      if (mvWidthUnit == QRX_WU_NICE_STDDEV) {
        // The relative declaration becomes absolute from these values; the
        // values are then counted again, histogram included, in one pass.
        mvContStatistics->complete();
        mvContStatistics->makeAbsoluteLimits();
        const QRXContinuousStatistics& s = *mvContStatistics;
        QRXContinuousStatistics* counted =
            s.getBucketLimits() != nullptr
                ? new QRXContinuousStatistics(s.getBucketLimits(), QRX_WU_ABSOLUTE)
                : new QRXContinuousStatistics(s.getNumberOfBuckets(), s.getBucketWidth(),
                                              s.getLowestLimit(), s.getHighestLimit(),
                                              QRX_WU_ABSOLUTE);
        counted->setConvType(mvConvType);
        // The reference s names the object deleted here, so the new declaration had to be built
        // from it first and s must not be used afterwards.
        delete mvContStatistics;
        mvContStatistics = counted;
        for (int32_t i = 0; i < nbValues; ++i) {
          counted->update(*mvHashTable->originalReal(i), 1, discrete->getFrequency(i));
        }
      }
    }
    const int64_t outside = discrete->getOutOfRangeFrequency();
    if (outside > 0) {
      report(QRX_SEV_WARNING, 2091, nameText(mvName), std::to_string(outside).c_str());
    }
    // What the total holds beyond the listed frequencies goes over as missing: with a total of 100
    // and a sum of 92, 8 missing records are counted.
    const int64_t invalid = discrete->getTotalFrequency() - discrete->getSumOfFrequencies();
    if (invalid > 0) mvContStatistics->update(0.0, 0, invalid);
    if (discrete->isComplete()) mvContStatistics->complete();
    delete mvDiscrStatistics;
    mvDiscrStatistics = nullptr;
  }
  // Deleted last because the loops above read the values from it. From here on getIndexValue
  // answers QRX_INDEX_NO_VALUE.
  delete mvHashTable;
  mvHashTable = nullptr;
}

// --- continuous statistics --------------------------------------------------------------

void QRXNumericField::setContStatistics(const QRXContinuousStatistics& statistics) {
  if (&statistics == mvContStatistics) return;
  QRXContinuousStatistics* copy = new QRXContinuousStatistics(statistics);
  copy->setConvType(mvConvType);
  delete mvContStatistics;
  mvContStatistics = copy;
}

short QRXNumericField::setContStatistics(double min, double max, double sum,
                                         const QRXArray<double>* sums, double squaresSum,
                                         const QRXArray<double>* squaresSums, double lowest,
                                         double highest, const QRXArray<double>* limits,
                                         const QRXArray<int64_t>* frequencies,
                                         int64_t totalFrequency, int64_t validValues,
                                         int complete) {
  short status = 0;
  QRXContinuousStatistics* given = new QRXContinuousStatistics(
      status, min, max, sum, sums, squaresSum, squaresSums, lowest, highest, limits, frequencies,
      totalFrequency, mvName, validValues, complete);
  // The new statistics replace the old ones whatever status says, and the field's bucket width and
  // count follow them, so the caller must look at the result.
  delete mvContStatistics;
  mvContStatistics = given;
  mvBucketWidth = given->getBucketWidth();
  mvNumberOfBuckets = given->getNumberOfBuckets();
  given->setConvType(mvConvType);
  return status;
}

void QRXNumericField::initStatistics() {
  // Explicit bucket limits take precedence over number, width and outer limits. Earlier counts are
  // discarded.
  QRXContinuousStatistics* fresh =
      (mvBucketLimits != nullptr && mvBucketLimits->size() > 0)
          ? new QRXContinuousStatistics(mvBucketLimits, mvWidthUnit)
          : new QRXContinuousStatistics(mvNumberOfBuckets, mvBucketWidth, mvLowerLimit,
                                        mvUpperLimit, mvWidthUnit);
  fresh->setConvType(mvConvType);
  delete mvContStatistics;
  mvContStatistics = fresh;
}

void QRXNumericField::updateContStatistics() {
  if (mvContStatistics == nullptr) return;
  // Missing values are passed on with their validity instead of being skipped, so the statistics
  // can count them as records.
  mvContStatistics->update(getRealValue(), isValidValue(), 1);
}

int QRXNumericField::secondPassNeeded() const {
  if (mvFieldType != QRX_FT_CONTINUOUS && mvFieldType != QRX_FT_UNKNOWN) return 0;
  if (mvWidthUnit == QRX_WU_ABSOLUTE) return 0;
  if (mvContStatistics == nullptr) return 1;
  const QRXContinuousStatistics& s = *mvContStatistics;
  // Bucket 0 and the one after the last hold the values below and above the histogram. Of 1000
  // counted records, 21 outside call for a second pass, while 15 do not.
  const int64_t outside = s.getFrequency(0) + s.getFrequency(s.getNumberOfBuckets() + 1);
  return static_cast<double>(outside) > cvOutsideShare * static_cast<double>(s.getTotalFrequency())
             ? 1
             : 0;
}

void QRXNumericField::updateContStatistics2() {
  if (mvContStatistics == nullptr) return;
  QRXContinuousStatistics* s = mvContStatistics;
  if (mvWidthUnit == QRX_WU_NICE_STDDEV && !s->isComplete() && s->getSumOfFrequencies(1) == 0) {
    // Redeclared as ten nice buckets around the field's limits (in standard
    // deviations); what the first pass counted is carried over.
    QRXContinuousStatistics* redeclared =
        new QRXContinuousStatistics(10, 0.0, mvLowerLimit, mvUpperLimit, QRX_WU_NICE_STDDEV);
    redeclared->setConvType(mvConvType);
    redeclared->set(mvName, s->getTotalFrequency(), s->getNbValidValues(), s->getMin(), s->getMax(),
                    s->getValuesSum(), s->getSquaresSum(), nullptr, nullptr, nullptr);
    delete mvContStatistics;
    mvContStatistics = s = redeclared;
    // Keeps the redeclaration from being repeated at the next record, which would throw away the
    // counts made since.
    mvWidthUnit = QRX_WU_ABSOLUTE;
    // No limits are in force any more, so checkAnyValue takes the bounds for outliers from the
    // redeclared histogram.
    mvLowerLimit = mvUpperLimit = 0.0;
  }
  s->update2(getRealValue(), isValidValue(), 1, 0.0);
}

void QRXNumericField::completeContStatistics() {
  if (mvContStatistics == nullptr) return;
  if (mvWidthUnit == QRX_WU_NICE_STDDEV) {
    // The first pass suffices only when it counted a histogram at all and
    // few values fell outside it; otherwise an empty histogram would pass
    // for complete.
    const int counted = mvContStatistics->freqInFirstPass();
    // Has to be settled before complete is called on the next lines.
    mvContStatistics->setFreqInFirstPass(counted && !secondPassNeeded() ? 1 : 0);
  }
  mvContStatistics->complete();
}

int QRXNumericField::completeContStatistics2() {
  return mvContStatistics != nullptr ? mvContStatistics->complete2() : 0;
}

short QRXNumericField::mergeWith(const QRXNumericField& other, int secondPass) {
  // Statistics are merged only between fields of the same name. When this field has none yet it
  // takes a copy of the other's, and the other field stays unchanged in each case.
  if (!qrxfield::sameName(mvName, other.mvName)) {
    return report(QRX_SEV_ERROR, 2060, nameText(mvName), nameText(other.mvName));
  }
  if (other.mvContStatistics == nullptr) return 0;
  if (mvContStatistics == nullptr) {
    setContStatistics(*other.mvContStatistics);
    return 0;
  }
  return mvContStatistics->mergeWith(*other.mvContStatistics, secondPass, mvName, other.mvName);
}

int QRXNumericField::numericStats(int64_t& count, double& mean, double& variance, double& min,
                                  double& max) const {
  count = 0;
  mean = variance = min = max = 0.0;
  if (mvContStatistics != nullptr) {
    // The stored sums were built without regard to the cycle, so no mean is derived from them.
    if (mvCycleLength > 0) return 0;
    count = mvContStatistics->getNbValidValues();
    mean = mvContStatistics->getMean();
    variance = mvContStatistics->getVariance();
    min = mvContStatistics->getMin();
    max = mvContStatistics->getMax();
    return 1;
  }
  if (mvHashTable == nullptr || mvDiscrStatistics == nullptr) return 0;
  // Values and frequencies pair by dictionary index.
  const int32_t n = mvHashTable->size();
  auto valueOf = [this](int32_t i) { return *mvHashTable->originalReal(i); };
  auto frequencyOf = [this](int32_t i) {
    return static_cast<double>(mvDiscrStatistics->getFrequency(i));
  };
  double sum = 0.0;
  double squares = 0.0;
  double total = 0.0;
  if (!(mvCycleLength > 0)) {
    int started = 0;
    for (int32_t i = 0; i < n; ++i) {
      const double v = valueOf(i);
      const double f = frequencyOf(i);
      total += f;
      sum += v * f;
      squares += v * v * f;
      if (!started && total > 0) {
        started = 1;
        min = max = v;
      } else if (started) {
        if (v < min) min = v;
        if (v > max) max = v;
      }
    }
  } else if (n > 0) {
    // In a cycle the most frequent value becomes the reference, the first of them on a tie, and
    // the others are moved to the side of the cycle nearest to it.
    int32_t reference = 0;
    for (int32_t i = 1; i < n; ++i) {
      if (frequencyOf(i) > frequencyOf(reference)) reference = i;
    }
    const double ref = valueOf(reference);
    const double half = mvCycleLength / 2;
    min = max = ref;
    total = frequencyOf(reference);
    sum = ref * total;
    squares = ref * ref * total;
    for (int32_t i = 0; i < n; ++i) {
      // The reference already opened the sums above; counting it here again would double its
      // weight.
      if (i == reference) continue;
      double v = valueOf(i);
      const double f = frequencyOf(i);
      if (v < min) min = v;
      if (v > max) max = v;
      // Next to the reference: 10 beside 350 in a cycle of 360 counts as 370.
      if (v - ref > half) v -= mvCycleLength;
      if (ref - v > half) v += mvCycleLength;
      // The sums take the moved value while min and max took the original one. In a cycle of 360,
      // 350 seen twice and 10 seen once give (700 + 370) / 3, about 356.7, with min 10 and max
      // 350.
      total += f;
      sum += v * f;
      squares += v * v * f;
    }
  }
  count = static_cast<int64_t>(total);
  // Stops before the division by zero; mean and variance stay 0 and the result is still 1, so
  // callers must look at count.
  if (count == 0) return 1;
  mean = sum / total;
  // The sample variance from the two sums: 1, 2 and 3 give squares 14, sum 6 and mean 2, so (14 -
  // 12) / 2 = 1. A single value has variance 0.
  variance = count > 1 ? (squares - sum * mean) / (total - 1) : 0.0;
  // Rounding can push the difference of two nearly equal sums slightly below zero.
  if (variance < 0) variance = 0.0;
  return 1;
}

int QRXNumericField::numericStats(int64_t& count, double& mean, double& variance) const {
  double min = 0.0;
  double max = 0.0;
  return numericStats(count, mean, variance, min, max);
}
