/*
 * Turns typed entries into text lines and back, and ties both directions to a named result file.
 * The writer sends whole lines to its stream and leaves errors there; the reader holds one current
 * line, through which nextToken moves field by field. The order of calls is open, the kind entry,
 * the other entries, then the close check, where failures gathered on the way become a message and
 * a status. On reading, readKey takes the key and the caller then picks the read method for that
 * entry.
 */
#include "QRXStatResult.h"

#include <cerrno>
#include <charconv>
#include <memory>
#include <new>
#include <vector>

#include "QRXMsg.h"
#include "QRXNumberText.h"

namespace {

const int32_t kMsgCannotWrite = 2023;
const int32_t kMsgNoFileName = 2024;
const int32_t kMsgCannotRead = 2038;

// The index is the QRXStatResultKind value, so the order must follow the enum. These texts are
// stored in the files and compared when read: changing one makes files that hold the old text read
// as QRX_SRK_NONE.
const char* const kKindNames[] = {"",
                                  "STAT Correlation matrices result",
                                  "STAT Cross correlation result",
                                  "STAT Univariate curve result",
                                  "STAT Principal component analysis result",
                                  "STAT Factor analysis result",
                                  "STAT Linear regression result"};
const int32_t kKinds = static_cast<int32_t>(sizeof(kKindNames) / sizeof(kKindNames[0]));

const char* const kEscapedComma = ":.:";

// Keeps a comma inside a text from being counted as a separator: "a,b" becomes "a:.:b", one field
// for fieldsOnLine and nextToken.
std::string escaped(const IString& text) {
  const QRXString& s = text.asQRXString();
  std::string out;
  out.reserve(s.length());
  for (uint32_t i = 0; i < s.length(); ++i) {
    if (s[i] == ',')
      out += kEscapedComma;
    else
      out += s[i];
  }
  return out;
}

IString unescaped(const IString& text) {
  const std::string s(text.asQRXString().c_str(), text.length());
  if (s.find(kEscapedComma) == std::string::npos) return text;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // The lengths 3 here and below are that of kEscapedComma and must change with it. "a:.:b"
    // copies "a", puts a comma for the three characters at index 1 and goes on at index 4.
    if (s.compare(i, 3, kEscapedComma) == 0) {
      out += ',';
      i += 3;
    } else {
      out += s[i++];
    }
  }
  return IString(out.data(), static_cast<unsigned>(out.size()));
}

// Neutral notation with at most digits significant digits, as printf's %g.
std::string realText(double v, int digits) {
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::general, digits);
  // to_chars writes no terminating zero, so the end comes from r.ptr. With 6 digits 1234567.0
  // gives "1.23457e+06"; sign, point, exponent and at most 15 digits fit well within the 64
  // characters.
  return std::string(buffer, r.ptr);
}

std::string intText(int32_t v) { return std::to_string(v); }

int32_t toInt(const IString& text) {
  int status = 0;
  return qrxStringToInteger(text.asQRXString().c_str(), status);
}

// A text the conversion refuses counts as 0.0; the reader is not set to failed by it.
double toReal(const IString& text) {
  int status = 0;
  const double v = qrxStringToRealC(text.asQRXString().c_str(), status);
  return status ? v : 0.0;
}

// Gives texts the same call form as toInt and toReal, so that arrayFrom and readMatrix can take
// any of the three as their converter.
IString toText(const IString& text) { return unescaped(text); }

// Calls format(i) for 0 to n - 1 and puts the separator between the fields only, so n fields hold
// n - 1 separators, the count fieldsOnLine relies on. With n = 0 the result is empty.
template <class T, class Format>
std::string joined(int32_t n, const char* separator, Format format) {
  std::string out;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) out += separator;
    out += format(i);
  }
  return out;
}

}  // namespace

const char* const QRX_STAT_RESULT_KEY = "STAT Statistic result";

const char* qrxStatResultKindName(int32_t kind) {
  // Index 0 and values outside the table give the empty text; with seven entries, 6 is the last
  // kind that has a name.
  return kind > 0 && kind < kKinds ? kKindNames[kind] : "";
}

// --- writer ---------------------------------------------------------------------------

QRXStatResultWriter::QRXStatResultWriter() : mvSeparator(","), mvLineEnd("\n") {}

int QRXStatResultWriter::open(const char* fileName) {
  // Binary mode keeps the line end a bare line feed on platforms whose text mode would turn it
  // into two characters.
  mvOut.open(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
  return mvOut.is_open() ? 1 : 0;
}

void QRXStatResultWriter::close() {
  if (mvOut.is_open()) mvOut.close();
}

// Does not test the stream: an error stays set in it, later output is dropped, and writeKind or
// closeAfterWriting reports it.
void QRXStatResultWriter::line(const std::string& text) {
  mvOut << text << mvLineEnd;
}

void QRXStatResultWriter::writeInt(const char* key, int32_t value) {
  line(std::string(key) + mvSeparator + "int" + mvSeparator + intText(value));
}

// The 6 digits are for single figures: 0.123456789 is stored as 0.123457 and comes back as that.
// Values that need more precision belong in an array, matrix or table. The key is written as it
// stands, so it must hold no comma or line end.
void QRXStatResultWriter::writeReal(const char* key, double value) {
  line(std::string(key) + mvSeparator + "real" + mvSeparator + realText(value, 6));
}

void QRXStatResultWriter::writeString(const char* key, const IString& text) {
  line(std::string(key) + mvSeparator + "string" + mvSeparator + escaped(text));
}

void QRXStatResultWriter::writeArray(const char* key, const char* elementType, int32_t count) {
  line(std::string(key) + mvSeparator + "array" + mvSeparator + elementType + mvSeparator +
       intText(count));
}

void QRXStatResultWriter::writeMatrix(const char* key, const char* elementType, int32_t rows,
                                      int32_t columns) {
  line(std::string(key) + mvSeparator + "matrix" + mvSeparator + elementType + mvSeparator +
       intText(rows) + mvSeparator + intText(columns));
}

void QRXStatResultWriter::writeIntArray(const char* key, const QRXArray<int32_t>& values) {
  writeArray(key, "int", values.size());
  // With no values this still writes an empty line. The array reader does not ask for it, and
  // nextLine passes over it on the way to the next key.
  line(joined<int32_t>(values.size(), mvSeparator, [&](int32_t i) { return intText(values[i]); }));
}

void QRXStatResultWriter::writeRealArray(const char* key, const QRXArray<double>& values) {
  writeArray(key, "real", values.size());
  // 15 digits do not keep every bit of a double: 0.1 + 0.2 is stored as 0.3.
  line(joined<double>(values.size(), mvSeparator,
                      [&](int32_t i) { return realText(values[i], 15); }));
}

void QRXStatResultWriter::writeStringArray(const char* key, const QRXStringList& values) {
  writeArray(key, "string", values.size());
  // An empty list writes its header alone, while a list of one empty text writes an empty line.
  // The count in the header, 0 or 1, tells the reader whether that line belongs to the array.
  if (values.size() > 0)
    line(joined<IString>(values.size(), mvSeparator, [&](int32_t i) { return escaped(values[i]); }));
}

void QRXStatResultWriter::writeIntMatrix(const char* key, const QRXMatrix0<int32_t>& values) {
  const int32_t rows = values.getNbRows();
  const int32_t columns = values.getNbColumns();
  writeMatrix(key, "int", rows, columns);
  // Without columns only the header is written, even when rows is positive; readMatrix likewise
  // reads no lines for such a header.
  if (columns <= 0) return;
  for (int32_t r = 0; r < rows; ++r)
    line(joined<int32_t>(columns, mvSeparator,
                         [&](int32_t c) { return intText(values.getValue(r, c)); }));
}

void QRXStatResultWriter::writeRealMatrix(const char* key, const QRXMatrix0<double>& values) {
  const int32_t rows = values.getNbRows();
  const int32_t columns = values.getNbColumns();
  writeMatrix(key, "real", rows, columns);
  if (columns <= 0) return;
  for (int32_t r = 0; r < rows; ++r)
    line(joined<double>(columns, mvSeparator,
                        [&](int32_t c) { return realText(values.getValue(r, c), 15); }));
}

void QRXStatResultWriter::writeStringMatrix(const char* key, const QRXMatrix0<IString>& values) {
  const int32_t rows = values.getNbRows();
  const int32_t columns = values.getNbColumns();
  writeMatrix(key, "string", rows, columns);
  if (columns <= 0) return;
  for (int32_t r = 0; r < rows; ++r)
    line(joined<IString>(columns, mvSeparator,
                         [&](int32_t c) { return escaped(values.getValue(r, c)); }));
}

// Writes the header, the column names, the number flags, then the rows: a table of 2 rows and 3
// columns takes 5 lines. The flags must come before the rows, since readTable chooses the
// conversion of each cell by them.
void QRXStatResultWriter::writeTable(const char* key, const QRXStatTable& table) {
  int32_t rows = 0;
  int32_t columns = 0;
  table.getDimensions(rows, columns);
  line(std::string(key) + mvSeparator + "table" + mvSeparator + intText(rows) + mvSeparator +
       intText(columns));
  if (columns <= 0) return;
  line(joined<IString>(columns, mvSeparator,
                       [&](int32_t c) { return escaped(table.getColumnName(c)); }));
  line(joined<int32_t>(columns, mvSeparator,
                       [&](int32_t c) { return std::string(table.isNumberColumn(c) ? "1" : "0"); }));
  for (int32_t r = 0; r < rows; ++r) {
    line(joined<IString>(columns, mvSeparator, [&](int32_t c) {
      if (table.isNumberColumn(c)) return realText(table.getNumber(r, c), 15);
      const IString* text = table.getText(r, c);
      // A cell without a text is written as an empty field, so the fields after it stay in their
      // columns.
      return text != nullptr ? escaped(*text) : std::string();
    }));
  }
}

// --- reader ---------------------------------------------------------------------------

QRXStatResultReader::QRXStatResultReader()
    : mvPosition(0), mvLimit(0), mvSeparator(','), mvFailed(false) {}

int QRXStatResultReader::open(const char* fileName) {
  mvIn.open(fileName, std::ios::in | std::ios::binary);
  if (mvIn.is_open()) return 1;
  if (errno == ENOMEM) QRXMsg::newHandlerExtended();  // no memory for its buffer
  return 0;
}

void QRXStatResultReader::close() {
  if (mvIn.is_open()) mvIn.close();
}

// The one place that takes a line from the stream. The old line and position are dropped first, so
// after a failure nextToken gives empty fields and not leftovers. Once mvFailed is set no further
// line is read.
int QRXStatResultReader::valueLine() {
  mvLine.clear();
  mvPosition = mvLimit = 0;
  // A read at the end leaves the stream failed, as a result's close sees.
  if (mvFailed || !std::getline(mvIn, mvLine)) {
    // A line that found no memory leaves only the stream's bad bit.
    QRXMsg::checkStream(mvIn);
    mvLine.clear();
    return 0;
  }
  if (!mvLine.empty() && mvLine.back() == '\r') mvLine.pop_back();
  mvLimit = mvLine.size();
  return 1;
}

// Used between entries, where empty lines carry no meaning. Value lines must go through valueLine
// instead, because an empty one there can be a single empty text.
int QRXStatResultReader::nextLine() {
  while (valueLine()) {
    if (!mvLine.empty()) return 1;
  }
  return 0;
}

// On "a,b" the first call gives "a" and moves to 2, the second gives "b" and moves to the limit 3,
// the third gives the empty text and 0. An empty last field, as in "a,", also gives 0; callers can
// ignore the result because the token is set either way.
int QRXStatResultReader::nextToken(IString& token) {
  if (mvPosition >= mvLimit) {
    token = IString();
    return 0;
  }
  const size_t found = mvLine.find(mvSeparator, mvPosition);
  const size_t end = found == std::string::npos ? mvLimit : found;
  token = IString(mvLine.data() + mvPosition, static_cast<unsigned>(end - mvPosition));
  mvPosition = found == std::string::npos ? mvLimit : found + 1;
  return 1;
}

int QRXStatResultReader::readKey(IString& key) {
  if (!nextLine()) {
    key = IString();
    return 0;
  }
  nextToken(key);
  return 1;
}

// Separators plus one, so an empty line counts as one field. The sum is kept in 64 bits and
// capped, so a very long line cannot overflow the result.
int32_t QRXStatResultReader::fieldsOnLine() const {
  int64_t n = 1;
  for (char c : mvLine) n += c == mvSeparator ? 1 : 0;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// Expects the key to have been taken already, so that the type is the next field. The value is set
// to 0 before the type is compared, which leaves it defined when the entry is of another type.
void QRXStatResultReader::readInt(int32_t& value) {
  IString type;
  nextToken(type);
  value = 0;
  if (type.asQRXString() != "int") return skipLine();
  IString field;
  nextToken(field);
  value = toInt(field);
}

void QRXStatResultReader::readReal(double& value) {
  IString type;
  nextToken(type);
  value = 0.0;
  if (type.asQRXString() != "real") return skipLine();
  IString field;
  nextToken(field);
  value = toReal(field);
}

void QRXStatResultReader::readString(IString& text) {
  IString type;
  nextToken(type);
  text = IString();
  if (type.asQRXString() != "string") return skipLine();
  IString field;
  nextToken(field);
  text = toText(field);
}

// Leaves the reader on the header line; the values start with the next valueLine. With a wrong
// type the count stays 0, so arrayLine then reads nothing.
void QRXStatResultReader::readArrayHeader(IString& elementType, int32_t& count) {
  IString type;
  nextToken(type);
  elementType = IString();
  count = 0;
  if (type.asQRXString() != "array") return skipLine();
  IString field;
  nextToken(elementType);
  nextToken(field);
  count = toInt(field);
}

void QRXStatResultReader::readMatrixHeader(IString& elementType, int32_t& rows,
                                           int32_t& columns) {
  IString type;
  nextToken(type);
  elementType = IString();
  rows = columns = 0;
  if (type.asQRXString() != "matrix") return skipLine();
  IString field;
  nextToken(elementType);
  nextToken(field);
  rows = toInt(field);
  nextToken(field);
  columns = toInt(field);
}

void QRXStatResultReader::readTableHeader(int32_t& rows, int32_t& columns) {
  IString type;
  nextToken(type);
  rows = columns = 0;
  if (type.asQRXString() != "table") return skipLine();
  IString field;
  nextToken(field);
  rows = toInt(field);
  nextToken(field);
  columns = toInt(field);
}

bool QRXStatResultReader::arrayLine(int32_t count) {
  if (count <= 0) return false;
  // Only a count above the fields fails: 4 on the line "1,2,3" is refused, 2 is accepted and the
  // third field ignored.
  if (!valueLine() || count > fieldsOnLine()) {
    fail();
    return false;
  }
  return true;
}

namespace {

template <class T, class Convert>
QRXArray<T>* arrayFrom(QRXStatResultReader& reader, bool haveLine, int32_t count, const T& zero,
                       Convert convert) {
  // count is used here only after arrayLine has accepted it, so a large number in a header cannot
  // set the size. The unique_ptr frees the array if a conversion or an append throws.
  std::unique_ptr<QRXArray<T>> values(new QRXArray<T>(zero, haveLine ? count : 0));
  if (!haveLine) return values.release();
  IString field;
  for (int32_t i = 0; i < count; ++i) {
    reader.nextToken(field);
    values->addAsLast(convert(field));
  }
  return values.release();
}

}  // namespace

QRXArray<int32_t>* QRXStatResultReader::readIntArray() {
  IString type;
  int32_t count = 0;
  readArrayHeader(type, count);
  // arrayLine runs as an argument, before the body of arrayFrom, and makes the value line current;
  // arrayFrom then takes its fields from there.
  return arrayFrom<int32_t>(*this, arrayLine(count), count, 0, toInt);
}

QRXArray<double>* QRXStatResultReader::readRealArray() {
  IString type;
  int32_t count = 0;
  readArrayHeader(type, count);
  return arrayFrom<double>(*this, arrayLine(count), count, 0.0, toReal);
}

QRXStringList* QRXStatResultReader::readStringArray() {
  IString type;
  int32_t count = 0;
  readArrayHeader(type, count);
  return arrayFrom<IString>(*this, arrayLine(count), count, IString(), toText);
}

template <class T, class Convert>
QRXMatrix0<T>* QRXStatResultReader::readMatrix(const T& zero, Convert convert) {
  IString type;
  int32_t rows = 0;
  int32_t columns = 0;
  readMatrixHeader(type, rows, columns);
  if (rows <= 0 || columns <= 0) return new QRXMatrix0<T>();
  // The rows are read before the matrix is made, so that its size is bounded
  // by the lines that are really there.
  std::vector<std::string> lines;
  for (int32_t r = 0; r < rows; ++r) {
    // valueLine must come first, as fieldsOnLine counts the line it has just read. One short or
    // absent row gives up the whole matrix; the rows gathered so far are dropped.
    if (!valueLine() || fieldsOnLine() < columns) {
      fail();
      return new QRXMatrix0<T>();
    }
    lines.push_back(mvLine);
  }
  int32_t status = 0;
  std::unique_ptr<QRXMatrix0<T>> matrix(new QRXMatrix0<T>(status, rows, columns, zero, 0));
  // A status other than 0 from the constructor is treated as lack of memory.
  if (status != 0) throw std::bad_alloc();
  IString field;
  for (int32_t r = 0; r < rows; ++r) {
    // nextToken works only on the current line, so each kept row is put back as mvLine with its
    // position and limit set anew.
    mvLine.swap(lines[static_cast<size_t>(r)]);
    mvPosition = 0;
    mvLimit = mvLine.size();
    for (int32_t c = 0; c < columns; ++c) {
      nextToken(field);
      matrix->setValue(r, c, convert(field));
    }
  }
  return matrix.release();
}

QRXMatrix0<int32_t>* QRXStatResultReader::readIntMatrix() {
  return readMatrix<int32_t>(0, toInt);
}

QRXMatrix0<double>* QRXStatResultReader::readRealMatrix() {
  return readMatrix<double>(0.0, toReal);
}

QRXMatrix0<IString>* QRXStatResultReader::readStringMatrix() {
  return readMatrix<IString>(IString(), toText);
}

QRXStatTable* QRXStatResultReader::readTable() {
  int32_t rows = 0;
  int32_t columns = 0;
  readTableHeader(rows, columns);
  std::unique_ptr<QRXStatTable> table(new QRXStatTable());
  if (columns <= 0) {
    table->init(0);
    return table.release();
  }
  if (!valueLine() || fieldsOnLine() < columns) {
    // Without a full line of names the table is left with no columns; a failure at the flags
    // further down returns it with names but no rows.
    fail();
    table->init(0);
    return table.release();
  }
  table->init(columns);
  IString field;
  for (int32_t c = 0; c < columns; ++c) {
    nextToken(field);
    table->setColumnName(c, toText(field));
  }
  if (!valueLine() || fieldsOnLine() < columns) {
    fail();
    return table.release();
  }
  for (int32_t c = 0; c < columns; ++c) {
    nextToken(field);
    if (toInt(field) != 0)
      table->makeNumberColumn(c);
    else
      table->makeTextColumn(c);
  }
  // rows only limits the loop and sizes nothing. If the file ends early, the rows already appended
  // stay in the returned table and the reader is failed. A short row is not refused: its absent
  // fields are converted from the empty text, and every column still grows by one.
  for (int32_t r = 0; r < rows; ++r) {
    if (!valueLine()) {
      fail();
      break;
    }
    for (int32_t c = 0; c < columns; ++c) {
      nextToken(field);
      if (table->isNumberColumn(c))
        table->appendNumber(c, toReal(field));
      else
        table->appendText(c, toText(field));
    }
  }
  return table.release();
}

// --- result ---------------------------------------------------------------------------

QRXStatResult::QRXStatResult(short& status, const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') {
    // mvFileName stays empty here, which openForWriting and openForReading test, so a result with
    // a refused name cannot open a file.
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNoFileName);
    return;
  }
  mvFileName = fileName;
  status = 0;
}

QRXStatResult::~QRXStatResult() {}

short QRXStatResult::openForWriting(QRXStatResultWriter& writer) {
  if (mvFileName.empty() || !writer.open(mvFileName.c_str()))
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCannotWrite, mvFileName.c_str());
  return 0;
}

short QRXStatResult::writeKind(QRXStatResultWriter& writer, int32_t kind) {
  writer.writeString(QRX_STAT_RESULT_KEY, IString(qrxStatResultKindName(kind)));
  // On failure the writer is already closed when this returns. Output is buffered, so 0 does not
  // prove that the entry has reached the file; closeAfterWriting settles that.
  if (writer.failed()) {
    writer.close();
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCannotWrite, mvFileName.c_str());
  }
  return 0;
}

short QRXStatResult::closeAfterWriting(QRXStatResultWriter& writer) {
  const bool failed = writer.failed();
  writer.close();
  // Tested again after the close, because closing flushes the buffer and a full disk may show only
  // then.
  if (failed || writer.failed())
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCannotWrite, mvFileName.c_str());
  return 0;
}

short QRXStatResult::openForReading(QRXStatResultReader& reader) {
  if (mvFileName.empty() || !reader.open(mvFileName.c_str()))
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCannotRead, mvFileName.c_str());
  return 0;
}

// Reports what any earlier read left behind, so a caller that reads on until readKey gives 0 has
// run past the end and gets an error here.
short QRXStatResult::closeAfterReading(QRXStatResultReader& reader) {
  const bool failed = reader.failed();
  reader.close();
  if (failed) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCannotRead, mvFileName.c_str());
  return 0;
}

int32_t QRXStatResult::readKind(QRXStatResultReader& reader) {
  IString key;
  if (!reader.readKey(key) || key.asQRXString() != QRX_STAT_RESULT_KEY) return QRX_SRK_NONE;
  IString name;
  reader.readString(name);
  // Starts at 1 so that an empty name, as readString gives for a wrong type, does not match entry
  // 0. An unknown name ends as QRX_SRK_NONE too.
  for (int32_t k = 1; k < kKinds; ++k) {
    if (name.asQRXString() == kKindNames[k]) return k;
  }
  return QRX_SRK_NONE;
}

// Uses a reader of its own and no result object, so the open and close checks with their messages
// are not involved.
int32_t qrxStatResultKindOfFile(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') return QRX_SRK_NONE;
  QRXStatResultReader reader;
  if (!reader.open(fileName)) return QRX_SRK_NONE;
  const int32_t kind = QRXStatResult::readKind(reader);
  reader.close();
  return kind;
}
