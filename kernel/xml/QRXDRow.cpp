/*
 * Gathers the column elements of one table row from SAX events into two parallel arrays, turns
 * entry texts into numbers or strings, and writes arrays as PMML Array elements. A start tag opens
 * a column with an empty text, characters calls refill that text, and the end tag closes the
 * column. The first start tag the collector hears already counts as a column, so the tag of the
 * enclosing row must not be passed to it. Conversion and array writing keep no state between
 * calls.
 */
#include "QRXDRow.h"

#include <cstring>

#include "QRXUXMLostream.h"

namespace {

// A null array stays null in the copy, so a row without columns is copied without allocating.
std::unique_ptr<QRXArray<QRXString>> copyOf(const std::unique_ptr<QRXArray<QRXString>>& a) {
  if (!a) return nullptr;
  return std::make_unique<QRXArray<QRXString>>(*a);
}

}  // namespace

// --- QRXDRow -------------------------------------------------------------------

QRXDRow::QRXDRow() = default;

QRXDRow::QRXDRow(const QRXDRow& other)
    : mvNames(copyOf(other.mvNames)), mvValues(copyOf(other.mvValues)) {}

QRXDRow& QRXDRow::operator=(const QRXDRow& other) {
  if (this != &other) {
    // Both copies are made before either member changes: if one of them throws, the row still has
    // its old names with their matching values.
    std::unique_ptr<QRXArray<QRXString>> names = copyOf(other.mvNames);
    std::unique_ptr<QRXArray<QRXString>> values = copyOf(other.mvValues);
    mvNames = std::move(names);
    mvValues = std::move(values);
  }
  return *this;
}

QRXDRow::~QRXDRow() = default;

int32_t QRXDRow::addElement(QRXString name, QRXString value) {
  if (name.empty()) return -1;
  // The two arrays are created together and written at the same index, so testing mvNames alone is
  // enough elsewhere.
  if (!mvNames) {
    mvNames = std::make_unique<QRXArray<QRXString>>(QRXString(), 2);
    mvValues = std::make_unique<QRXArray<QRXString>>(QRXString(), 2);
  }
  int32_t i = mvNames->find(name);
  // An unknown name goes to the position just past the last one. Adding a, b and a again gives the
  // indexes 0, 1 and 0, and the second a replaces the text at 0.
  if (i < 0) i = mvNames->numberOfElements();
  mvNames->replaceAtPosition(i, name);
  mvValues->replaceAtPosition(i, value);
  return i;
}

int32_t QRXDRow::getNbOfElements() const { return mvNames ? mvNames->numberOfElements() : 0; }

int QRXDRow::getValue(const QRXString& name, QRXString& value) const {
  if (!mvNames) return 0;
  const int32_t i = mvNames->find(name);
  if (i < 0) return 0;
  value = (*mvValues)[i];
  return 1;
}

void QRXDRow::setValue(int32_t i, const QRXString& value) {
  if (mvValues && i >= 0 && i < mvValues->numberOfElements()) (*mvValues)[i] = value;
}

// --- QRXDSAXRow ----------------------------------------------------------------

QRXDSAXRow::QRXDSAXRow() : mvCurrent(-1), mvCollecting(1) {}

QRXDSAXRow::QRXDSAXRow(const QRXDSAXRow& other)
    : xercesc::DefaultHandler(),
      mvRow(other.mvRow),
      mvCurrent(other.mvCurrent),
      mvCollecting(other.mvCollecting),
      mvText(other.mvText) {}

QRXDSAXRow& QRXDSAXRow::operator=(const QRXDSAXRow& other) {
  if (this != &other) {
    mvRow = other.mvRow;
    mvCurrent = other.mvCurrent;
    mvCollecting = other.mvCollecting;
    mvText = other.mvText;
  }
  return *this;
}

QRXDSAXRow::~QRXDSAXRow() = default;

void QRXDSAXRow::startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                              const xercesc::Attributes&) {
  if (!mvCollecting) return;
  if (mvCurrent >= 0) {
    // An element inside a column: the row is not of the form we read.
    mvCollecting = 0;
    return;
  }
  // The column is stored with an empty text before any characters arrive. An element without text
  // therefore still yields a column, and a repeated one loses its earlier text.
  mvCurrent = mvRow.addElement(QRXString(QRXUTF16ptr(qname)), QRXString());
  mvText.clear();
  if (mvCurrent < 0) mvCollecting = 0;
}

void QRXDSAXRow::characters(const XMLCh* const chars, const XMLSize_t length) {
  if (!mvCollecting || mvCurrent < 0) return;
  // The parser may split one text into several calls, even inside a
  // surrogate pair: the column's text is made from everything so far.
  mvText.append(chars, length);
  // The whole text is converted again on each call and replaces the stored one: after "ab" and
  // "cd" the column holds first "ab", then "abcd".
  mvRow.setValue(mvCurrent,
                 QRXString(QRXUTF16ptr(mvText.data()), static_cast<uint32_t>(mvText.size())));
}

void QRXDSAXRow::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) {
  // With no open column, white space between two columns is ignored by characters.
  mvCurrent = -1;
  mvText.clear();
}

int QRXDSAXRow::buildXML(QRXUXMLostream& out) const {
  const int32_t n = mvRow.getNbOfElements();
  for (int32_t i = 0; i < n; ++i) {
    // The names stay in the row while their elements are written.
    const char* name = (*mvRow.mvNames)[i].c_str();
    out.startElemCompact(name);
    out.writePCDATA((*mvRow.mvValues)[i].c_str(), 1);
    out.endElem(name);
  }
  return 0;
}

// --- conversion ----------------------------------------------------------------

int qrxConvertFromString(const QRXString& text, uint32_t& value) {
  int status = 0;
  value = text.asNumber(status);
  return status;
}

int qrxConvertFromString(const QRXString& text, int32_t& value) {
  int status = 0;
  value = text.asInteger(status);
  return status;
}

int qrxConvertFromString(const QRXString& text, double& value) {
  int status = 0;
  value = text.asRealC(status);
  return status;
}

// The old pointer in value is overwritten, not deleted, so it must not be the only one to a text
// the caller owns.
int qrxConvertFromString(const QRXString& text, char*& value) {
  value = qrxNewStr(text.c_str());
  return 1;
}

int qrxConvertFromString(const QRXString& text, QRXString& value) {
  value = text;
  return 1;
}

// --- the Array writer ----------------------------------------------------------

namespace {

template <class T, class WriteEntry>
short writeArray(QRXUXMLostream& out, const QRXArray<T>* array, int32_t minimum,
                 const char* type, WriteEntry writeEntry) {
  // Tested before the start tag is written, so a null array leaves no half-written element behind.
  if (array == nullptr) return -2;
  const int32_t count = array->numberOfElements();
  // The attribute n and the loop use the same number. With 2 entries and a minimum of 4, n is 4
  // and the positions 2 and 3 are filled from the array's default element.
  const int32_t n = count > minimum ? count : minimum;
  out.startElemCompact("Array");
  out.writeAttr("n", n);
  out.writeAttr("type", type, 1);
  for (int32_t i = 0; i < n; ++i) {
    out.writePCDATA(" ", 1);
    writeEntry((*array)[i]);
  }
  out.endElem("Array");
  return 0;
}

}  // namespace

short qrxWriteArrayXML(QRXUXMLostream& out, const QRXArray<int32_t>* array, int32_t minimum) {
  return writeArray(out, array, minimum, "int", [&out](int32_t v) { out.writePCDATA(v); });
}

short qrxWriteArrayXML(QRXUXMLostream& out, const QRXArray<double>* array, int32_t minimum) {
  return writeArray(out, array, minimum, "real", [&out](double v) { out.writePCDATA(v); });
}

short qrxWriteArrayXML(QRXUXMLostream& out, const QRXArray<char*>* array, int32_t minimum) {
  std::string quoted;  // reused for the entries that hold a double quote
  return writeArray(out, array, minimum, "string", [&out, &quoted](const char* text) {
    // A null entry still gets its pair of quotes; without them the content would hold fewer
    // entries than n says.
    if (text == nullptr) text = "";
    out.writePCDATA("\"", 1);
    if (std::strchr(text, '"') == nullptr) {
      out.writePCDATA(text, 1);
    } else {
      quoted.clear();
      for (const char* p = text; *p != '\0'; ++p) {
        // An entry a"b is written as "a\"b", so the inner quote does not end the entry.
        if (*p == '"') quoted += '\\';
        quoted += *p;
      }
      out.writePCDATA(quoted.c_str(), 1);
    }
    out.writePCDATA("\"", 1);
  });
}
