/*
 * Reads and writes the parameters of a field as text. The keyword form has a header, then optional
 * keywords that are looked for in a fixed order; the readers answer an unreadable keyword argument
 * with a message and a failure code. The writers put the keywords out in that same order and leave
 * defaults out, so a change on one side has to be matched on the other. A second, positional form
 * is only written here, and fills its places with zeros where a field has nothing to say.
 */
#include "QRXFieldParText.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "QRXArray.h"
#include "QRXBuffer.h"
#include "QRXCategoricalField.h"
#include "QRXDNameMapping.h"
#include "QRXFieldDescr.h"
#include "QRXMatrixDataCursor.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXString.h"

namespace {

const int32_t kMsgNegativeCycle = 1290;
const int32_t kMsgNegativeBucketWidth = 1291;
const int32_t kMsgNegativeBucketCount = 1292;
const int32_t kMsgBinaryValueCount = 2085;
const int32_t kMsgUnexpectedToken = 2001;

// writeFieldParFormat leaves the precision keyword out at this value, so text read back without it
// is right only while a new numeric field starts with 12.
const int32_t kDefaultPrecision = 12;

// The position of a name equals its unit in kWidthUnits: readNumericKeywords finds the unit by
// name, while writeFieldParFormat indexes the names by unit. A new unit needs the same place in
// both arrays, and the counts 6 and 5 used there must grow with it.
const char* const kWidthUnitNames[] = {"absolute",      "stand-dev",      "range",
                                       "nice-absolute", "nice-stand-dev", "nice-range"};
const int32_t kWidthUnits[] = {0, 1, 2, 3, 4, 5};

// Readers hand this result on as their own status, which is then tested with < 0, so an error has
// to come back from QRXMsg::exception as a negative number.
short fail(int32_t number, const char* a1, const char* a2 = nullptr, const char* a3 = nullptr) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, number, a1, a2, a3);
}

// Used for message arguments only: %g keeps six significant digits, so 1234567 shows as
// 1.23457e+06.
std::string gText(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

const char* nameOf(const QRXField& field) {
  return field.getName() != nullptr ? field.getName() : "";
}

// When no token is handed back the result is an empty string, which readReal and parseInteger
// refuse.
std::string nextToken(std::istream& in) {
  char* raw = nullptr;
  QRXBuffer::readToken(in, raw);
  qrxAutoPtrArr<char> owner(raw);
  return raw != nullptr ? std::string(raw) : std::string();
}

// The whole token must be one integer that fits T: 12x fails because parsing stops before the end,
// and 3000000000 overflows int32_t but passes for int64_t. A leading plus is skipped first, since
// from_chars does not accept one. The value changes only on success.
template <class T>
int parseInteger(std::istream& in, T& value) {
  const std::string token = nextToken(in);
  const char* first = token.c_str();
  const char* last = first + token.size();
  if (first != last && *first == '+') ++first;
  T parsed = 0;
  const auto res = std::from_chars(first, last, parsed);
  if (token.empty() || res.ec != std::errc() || res.ptr != last) {
    fail(kMsgUnexpectedToken, token.c_str(), "number");
    return 0;
  }
  value = parsed;
  return 1;
}

// After the count of "value-range": the rest of the count's line (blanks
// and its line end) is no value.
void skipLineEnd(std::istream& in) {
  while (in.peek() == ' ' || in.peek() == '\t') in.get();
  // One line end at most is taken (CR, LF or CR LF), so an empty first value still counts as a
  // line.
  if (in.peek() == '\r') in.get();
  if (in.peek() == '\n') in.get();
}

// n whole lines (trailing blanks kept) into a new array; null after the
// tokenizer's message when the text ends first.
QRXArray<char*>* readValueLines(std::istream& in, int32_t n) {
  skipLineEnd(in);
  // For n = 0 this empty array is the result, which keeps null free to mean failure.
  auto* lines = new QRXArray<char*>(nullptr, n);
  for (int32_t i = 0; i < n; ++i) {
    char* line = nullptr;
    const short rc = QRXBuffer::getWholeLine(in, line, 0);
    if (rc != 0) {
      // This line is not in the list yet and has to be freed apart from it; delete[] on null does
      // nothing.
      delete[] line;
      for (int32_t k = 0; k < lines->size(); ++k) delete[] (*lines)[k];
      delete lines;
      return nullptr;
    }
    lines->addAsLast(line);
  }
  return lines;
}

void deleteTexts(QRXArray<char*>* texts) {
  if (texts == nullptr) return;
  for (int32_t i = 0; i < texts->size(); ++i) delete[] (*texts)[i];
  delete texts;
}

// A QRX_FT_NUMERIC field passes both this test and hasValueList, so it may carry bucket keywords
// and a value list. A continuous field passes only this one, a discrete numeric field only the
// other.
int hasHistogram(QRX_FieldType type) {
  return type == QRX_FT_CONTINUOUS || type == QRX_FT_NUMERIC;
}
int hasValueList(QRX_FieldType type) {
  return type == QRX_FT_DISCRETE_NUMERIC || type == QRX_FT_NUMERIC;
}

// The keywords of a numeric field; 0, or -2 after the message.
short readNumericKeywords(std::istream& in, QRXNumericField& field) {
  using qrxpartext::readInteger;
  using qrxpartext::readReal;
  const QRX_FieldType type = field.getFieldType();
  const char* name = nameOf(field);
  // The tests run once, from top to bottom, and rely on an absent keyword leaving the stream as it
  // was. A precision placed after cycle-length is therefore not picked up here.
  if (QRXBuffer::checkOptionalToken(in, "precision")) {
    int32_t precision = 0;
    if (!readInteger(in, precision)) return QRX_SEV_ERROR;
    field.setPrecision(precision);
  }
  if (QRXBuffer::checkOptionalToken(in, "cycle-length")) {
    double length = 0.0;
    if (!readReal(in, length)) return QRX_SEV_ERROR;
    if (length < 0) return fail(kMsgNegativeCycle, name, gText(length).c_str());
    // cycle-begin is looked for only after cycle-length, and begin stays 0 without it. A length of
    // 0 is accepted and its cycle-begin consumed, but no cycle is set.
    double begin = 0.0;
    if (QRXBuffer::checkOptionalToken(in, "cycle-begin") && !readReal(in, begin))
      return QRX_SEV_ERROR;
    if (length > 0) field.setCycle(begin, length);
  }
  if (hasHistogram(type)) {
    // Limits, width, and the pair of nb-buckets and lowest-highest-limits exclude one another: the
    // first found in this order decides. width-unit may follow any of them.
    if (QRXBuffer::checkOptionalToken(in, "bucket-limits")) {
      int32_t n = 0;
      if (!readInteger(in, n)) return QRX_SEV_ERROR;
      QRXArray<double> limits(0.0, n > 0 ? n : 2);
      for (int32_t i = 0; i < n; ++i) {
        double limit = 0.0;
        if (!readReal(in, limit)) return QRX_SEV_ERROR;
        limits.addAsLast(limit);
      }
      if (n > 0) field.setBucketLimits(&limits);
    } else if (QRXBuffer::checkOptionalToken(in, "bucket-width")) {
      double width = 0.0;
      if (!readReal(in, width)) return QRX_SEV_ERROR;
      if (width < 0) return fail(kMsgNegativeBucketWidth, name, gText(width).c_str());
      field.setBucketWidth(width);
    } else {
      if (QRXBuffer::checkOptionalToken(in, "nb-buckets")) {
        int32_t n = 0;
        if (!readInteger(in, n)) return QRX_SEV_ERROR;
        if (n < 0) return fail(kMsgNegativeBucketCount, name, std::to_string(n).c_str());
        field.setNumberOfBuckets(n);
      }
      if (QRXBuffer::checkOptionalToken(in, "lowest-highest-limits")) {
        double lower = 0.0;
        double upper = 0.0;
        if (!readReal(in, lower) || !readReal(in, upper)) return QRX_SEV_ERROR;
        // setLimits reports 1293 and clears both limits itself.
        field.setLimits(lower, upper);
        // The result of setLimits is not looked at, so the order is tested here to pass the
        // failure on. Equal limits go through.
        if (lower > upper) return QRX_SEV_ERROR;
      }
    }
    if (QRXBuffer::checkOptionalToken(in, "width-unit")) {
      int32_t unit = 0;
      if (!QRXBuffer::checkTokens(in, 6, kWidthUnitNames, kWidthUnits, unit, QRX_SEV_ERROR))
        return QRX_SEV_ERROR;
      field.setWidthUnit(static_cast<QRX_WidthUnit>(unit));
    }
  }
  if (hasValueList(type) && QRXBuffer::checkOptionalToken(in, "value-range")) {
    int32_t n = 0;
    if (!readInteger(in, n)) return QRX_SEV_ERROR;
    // A count of 0 or less reads no value lines and hands an empty list to setValueRange.
    QRXArray<char*>* lines = readValueLines(in, n > 0 ? n : 0);
    if (lines == nullptr) return QRX_SEV_ERROR;
    QRXArray<double> values(0.0, lines->size());
    for (int32_t i = 0; i < lines->size(); ++i) {
      int valid = 0;
      values.addAsLast(qrxStringToRealC((*lines)[i], valid));
    }
    deleteTexts(lines);
    field.setValueRange(&values, nullptr, nullptr);
  }
  return 0;
}

// A binary field needs exactly two values: a list with another count is refused before its lines
// are read, and without a list the field gets 0 and 1, in that order.
short readCategoricalKeywords(std::istream& in, QRXCategoricalField& field) {
  const int binary = field.isBinary();
  if (QRXBuffer::checkOptionalToken(in, "value-range")) {
    int32_t n = 0;
    if (!qrxpartext::readInteger(in, n)) return QRX_SEV_ERROR;
    if (binary && n != 2)
      return fail(kMsgBinaryValueCount, nameOf(field), std::to_string(n).c_str());
    QRXArray<char*>* lines = readValueLines(in, n > 0 ? n : 0);
    if (lines == nullptr) return QRX_SEV_ERROR;
    field.setValueRange(lines, nullptr, nullptr);
    deleteTexts(lines);
    return 0;
  }
  if (binary) {
    // Writable local arrays, because the list holds char* and a string literal is const.
    char zero[] = "0";
    char one[] = "1";
    QRXArray<char*> values(nullptr, 2);
    values.addAsLast(zero);
    values.addAsLast(one);
    field.setValueRange(&values, nullptr, nullptr);
  }
  return 0;
}

// Null for a non-numeric field, by which the writers choose their shorter form. The cast is
// unchecked, so only a QRXNumericField may answer isNumeric with true.
const QRXNumericField* asNumeric(const QRXField& field) {
  return field.isNumeric() ? static_cast<const QRXNumericField*>(&field) : nullptr;
}

}  // namespace

namespace qrxpartext {

// An empty token is refused whatever the conversion makes of it. The value changes only on
// success.
int readReal(std::istream& in, double& value) {
  const std::string token = nextToken(in);
  int valid = 0;
  const double parsed = qrxStringToRealC(token.c_str(), valid);
  if (token.empty() || !valid) {
    fail(kMsgUnexpectedToken, token.c_str(), "number");
    return 0;
  }
  value = parsed;
  return 1;
}

int readInteger(std::istream& in, int32_t& value) { return parseInteger(in, value); }
int readInteger64(std::istream& in, int64_t& value) { return parseInteger(in, value); }

// The name is set even when its line could not be read; type and cardinality are touched only
// after that line succeeded, and get their defaults before qrxReadFieldParams runs.
short readFieldHeader(std::istream& in, std::string& name, QRX_FieldType& type,
                      QRX_Cardinality& cardinality) {
  char* raw = nullptr;
  const short got = QRXBuffer::getLine(in, raw, 1, 1);
  qrxAutoPtrArr<char> line(raw);
  name = raw != nullptr ? raw : "";
  if (got != 0) return QRX_SEV_ERROR;
  type = QRX_FT_UNKNOWN;
  cardinality = QRX_CARD_SINGLE;
  return qrxReadFieldParams(in, type, cardinality) < 0 ? QRX_SEV_ERROR : 0;
}

}  // namespace qrxpartext

// The descriptor is held until the field exists and takes it, and the field
// until its keywords are read: a failure anywhere frees each once.
QRXNumericField* qrxNewNumericField(short& status, std::istream& in, const char* name,
                                    QRX_FieldType type, QRXFieldDescr* descr) {
  std::unique_ptr<QRXFieldDescr> held(descr);
  std::unique_ptr<QRXNumericField> field(new QRXNumericField(name, type, nullptr));
  field->adoptFieldDescr(held.release());
  // A continuous field keeps no value dictionary.
  if (field->getFieldType() == QRX_FT_CONTINUOUS) field->forceContinuous();
  // Status is written only on failure, so the caller has to set it to 0 beforehand. The field is
  // returned either way, after an error with the settings made so far, and the caller owns it.
  if (readNumericKeywords(in, *field) < 0) status = QRX_SEV_ERROR;
  return field.release();
}

// Takes over descr and treats status just as qrxNewNumericField does: a failed read still returns
// a field that the caller must delete.
QRXCategoricalField* qrxNewCategoricalField(short& status, std::istream& in, const char* name,
                                            QRX_FieldType type, QRXFieldDescr* descr) {
  std::unique_ptr<QRXFieldDescr> held(descr);
  std::unique_ptr<QRXCategoricalField> field(new QRXCategoricalField(name, type, nullptr));
  field->adoptFieldDescr(held.release());
  if (readCategoricalKeywords(in, *field) < 0) status = QRX_SEV_ERROR;
  return field.release();
}

// Each keyword starts with a blank, so the text continues a line already begun. A QRX_FT_NUMERIC
// field with precision 6, no cycle, 5 buckets, limits 0 and 100 and unit 2 gives " precision 6
// nb-buckets 5 lowest-highest-limits 0 100 width-unit range".
void writeFieldParFormat(const QRXField& field, std::ostream& out, int flag) {
  if (const QRXNumericField* numeric = asNumeric(field)) {
    if (numeric->getPrecision() != kDefaultPrecision)
      out << " precision " << numeric->getPrecision();
    if (numeric->getCycleLength() > 0)
      out << " cycle-length " << numeric->getCycleLength() << " cycle-begin "
          << numeric->getCycleBegin();
    if (hasHistogram(numeric->getFieldType())) {
      // The same precedence as in readNumericKeywords, which takes only one of these alternatives.
      const QRXArray<double>* limits = numeric->getBucketLimits();
      if (limits != nullptr && limits->size() > 0) {
        out << " bucket-limits  " << limits->size();
        for (int32_t i = 0; i < limits->size(); ++i) out << ' ' << (*limits)[i];
      } else if (numeric->getBucketWidth() > 0) {
        out << " bucket-width " << numeric->getBucketWidth();
      } else {
        if (numeric->getNumberOfBuckets() > 0)
          out << " nb-buckets " << numeric->getNumberOfBuckets();
        double lower = 0.0;
        double upper = 0.0;
        if (numeric->getLimits(lower, upper) == 0 && lower < upper)
          out << " lowest-highest-limits " << lower << ' ' << upper;
      }
      const int32_t unit = numeric->getWidthUnit();
      // Unit 0 is the default and is left out; the bounds also keep the index inside
      // kWidthUnitNames.
      if (unit >= 1 && unit <= 5) out << " width-unit " << kWidthUnitNames[unit];
    }
  }
  out << '\n';
  writeCommonParFormat(field, out, flag);
}

// A continuous field ends here at once, without a name mapping either. Values go one to a line
// because the reader takes whole lines, so blanks inside a value survive: "new york" and "rome"
// give "value-range 2" and two lines.
void writeCommonParFormat(const QRXField& field, std::ostream& out, int flag) {
  if (field.getFieldType() == QRX_FT_CONTINUOUS) return;
  if (field.valueRangeIsClosed()) {
    std::unique_ptr<QRXArray<char*>> values(field.getAllStringValues());
    const int32_t n = values ? values->size() : 0;
    out << "value-range " << n << '\n';
    for (int32_t i = 0; i < n; ++i) {
      const char* text = (*values)[i];
      out << (text != nullptr ? text : "") << '\n';
      // The unique_ptr frees only the array, so each text is freed once it is written.
      delete[] (*values)[i];
    }
  }
  const QRXDNameMapping* mapping = field.getNameMapping();
  // A flag other than 0 suppresses the mapping line but not the value list.
  if (mapping != nullptr && flag == 0) {
    const char* name = mapping->getName();
    out << "name-mapping " << (name != nullptr ? name : "") << '\n';
  }
}

// The first line has nine numbers for either kind of field: a non-numeric one writes eight zeros
// and its cardinality. The second line is the count of bucket limits, followed by the limits
// themselves.
void writeSpecificMnbFormat(const QRXField& field, std::ostream& out) {
  const QRXNumericField* numeric = asNumeric(field);
  if (numeric == nullptr) {
    out << "0 0 0 0 0 0 0 0 " << static_cast<int32_t>(field.getCardinality()) << '\n' << "0\n";
    return;
  }
  double lower = 0.0;
  double upper = 0.0;
  // Without limits both places are still filled, with 0, so the numbers after them do not shift.
  if (numeric->getLimits(lower, upper) != 0) lower = upper = 0.0;
  out << numeric->getCycleLength() << ' ' << numeric->getCycleBegin() << ' '
      << numeric->getNumberOfBuckets() << ' ' << numeric->getBucketWidth() << ' '
      << static_cast<int32_t>(numeric->getWidthUnit()) << ' ' << numeric->getPrecision() << ' '
      << lower << ' ' << upper << ' ' << static_cast<int32_t>(field.getCardinality()) << '\n';
  const QRXArray<double>* limits = numeric->getBucketLimits();
  const int32_t n = limits != nullptr ? limits->size() : 0;
  out << n;
  for (int32_t i = 0; i < n; ++i) out << ' ' << (*limits)[i];
  out << '\n';
}

void writeFieldMnbFormat(const QRXField& field, std::ostream& out) {
  out << static_cast<int32_t>(field.getFieldType()) << ' ';
  writeSpecificMnbFormat(field, out);
  std::unique_ptr<QRXArray<char*>> values(field.valueRangeIsClosed() ? field.getAllStringValues()
                                                                     : nullptr);
  const int32_t n = values ? values->size() : 0;
  out << n << '\n';
  for (int32_t i = 0; i < n; ++i) {
    const char* text = (*values)[i];
    out << (text != nullptr ? text : "") << '\n';
    delete[] (*values)[i];
  }
  const QRXDNameMapping* mapping = field.getNameMapping();
  if (mapping != nullptr) {
    const char* name = mapping->getName();
    // A mapping without a name still writes 1 and an empty line, which keeps it apart from no
    // mapping.
    out << "1\n" << (name != nullptr ? name : "") << '\n';
  } else {
    out << "0\n";
  }
}
