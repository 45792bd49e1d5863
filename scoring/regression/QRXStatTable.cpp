/*
 * Holds the two statistics tables of a regression result in memory and moves them to and from XML
 * elements. The column table keeps parallel lists of names, kinds and untyped column pointers, and
 * its accessors consult the kind before casting a pointer. init creates the three lists together
 * and clear frees them together, so a null list means an empty table. A column has to be made
 * before an append to it has any effect. The ANOVA table wraps a 3 by 5 matrix, and its reader and
 * writer share the same constant lists of element names, attribute names and row widths.
 */
#include "QRXStatTable.h"

#include "QRXRegressionXML.h"

using namespace qrxreg;

namespace {

const int32_t kColumnCapacity = 128;

}  // namespace

// --- statistics table -----------------------------------------------------------------

QRXStatTable::QRXStatTable() : mvNames(nullptr), mvKinds(nullptr), mvColumns(nullptr) {}

QRXStatTable::~QRXStatTable() { clear(); }

// A slot that was grown but never made has kind 1 and a null pointer, so the result can be null
// even for an index inside the table, and callers have to test it.
QRXStatTable::NumberColumn* QRXStatTable::numberColumn(int32_t i) const {
  if (mvColumns == nullptr || !isNumberColumn(i)) return nullptr;
  return static_cast<NumberColumn*>((*mvColumns)[i]);
}

QRXStringList* QRXStatTable::textColumn(int32_t i) const {
  if (mvColumns == nullptr || !isTextColumn(i)) return nullptr;
  return static_cast<QRXStringList*>((*mvColumns)[i]);
}

int32_t QRXStatTable::columnLength(int32_t i) const {
  if (const NumberColumn* n = numberColumn(i)) return n->size();
  if (const QRXStringList* t = textColumn(i)) return t->size();
  return 0;
}

// The pointer is stored as void*, so the kind must pick the real type for delete to run the right
// destructor. The slot is nulled afterwards, which makes a second call do nothing.
void QRXStatTable::deleteColumn(int32_t i) {
  if (mvColumns == nullptr || (*mvColumns)[i] == nullptr) return;
  if (isTextColumn(i))
    delete textColumn(i);
  else
    delete numberColumn(i);
  (*mvColumns)[i] = nullptr;
}

void QRXStatTable::clear() {
  if (mvColumns != nullptr) {
    // Columns go first because deleteColumn still reads mvKinds to choose the type.
    for (int32_t i = 0; i < mvColumns->size(); ++i) deleteColumn(i);
  }
  delete mvColumns;
  delete mvKinds;
  delete mvNames;
  mvColumns = nullptr;
  mvKinds = nullptr;
  mvNames = nullptr;
}

void QRXStatTable::init(int32_t n) {
  clear();
  mvNames = new QRXStringList(IString(), n);
  mvKinds = new QRXArray<int32_t>(1, n);
  mvColumns = new QRXArray<void*>(nullptr, n);
}

// Makes index i valid in the kind and column lists; new slots get the number kind and no column.
// On an empty table init runs first, and the loops then add whatever is still short. Callers
// reject negative indexes beforehand.
void QRXStatTable::growTo(int32_t i) {
  if (mvColumns == nullptr) init(i + 1);
  while (mvKinds->size() <= i) mvKinds->addAsLast(1);
  while (mvColumns->size() <= i) mvColumns->addAsLast(nullptr);
}

void QRXStatTable::makeTextColumn(int32_t i) {
  if (i < 0) return;
  growTo(i);
  // The old column must go while mvKinds still holds its old kind; with the kind set first, a
  // number column would be deleted as a text list. Remaking a column therefore drops its content.
  deleteColumn(i);
  (*mvKinds)[i] = 0;
  (*mvColumns)[i] = new QRXStringList(IString(), kColumnCapacity);
}

void QRXStatTable::makeNumberColumn(int32_t i) {
  if (i < 0) return;
  growTo(i);
  deleteColumn(i);
  (*mvKinds)[i] = 1;
  (*mvColumns)[i] = new NumberColumn(0.0, kColumnCapacity);
}

void QRXStatTable::setColumnName(int32_t i, const IString& name) {
  if (i < 0) return;
  if (mvNames == nullptr) init(i + 1);
  // Names grow independently of the columns. With two names present, setting index 4 pads indexes
  // 2 and 3 with empty texts and then appends the name as entry 4.
  if (i < mvNames->size()) {
    (*mvNames)[i] = name;
  } else {
    while (mvNames->size() < i) mvNames->addAsLast(IString());
    mvNames->addAsLast(name);
  }
}

void QRXStatTable::appendText(int32_t column, const IString& text) {
  if (QRXStringList* t = textColumn(column)) t->addAsLast(text);
}

void QRXStatTable::appendNumber(int32_t column, double value) {
  if (NumberColumn* n = numberColumn(column)) n->addAsLast(value);
}

int QRXStatTable::isTextColumn(int32_t i) const {
  return mvKinds != nullptr && (*mvKinds)[i] == 0 ? 1 : 0;
}

// Being the plain opposite of isTextColumn, this also answers 1 for an empty table, so a yes does
// not prove that a column exists.
int QRXStatTable::isNumberColumn(int32_t i) const { return isTextColumn(i) ? 0 : 1; }

IString QRXStatTable::getColumnName(int32_t i) const {
  return mvNames != nullptr ? (*mvNames)[i] : IString();
}

double QRXStatTable::getNumber(int32_t row, int32_t column) const {
  const NumberColumn* n = numberColumn(column);
  return n != nullptr ? (*n)[row] : 0.0;
}

// The text belongs to the table: the caller must not delete it, nor use it after the column is
// remade or the table cleared.
const IString* QRXStatTable::getText(int32_t row, int32_t column) const {
  if (!isTextColumn(column)) return nullptr;
  const QRXStringList* t = textColumn(column);
  return t != nullptr ? &(*t)[row] : &mvEmpty;
}

// The last column decides for the whole table, so columns should be filled to equal length: with
// lengths 3, 3 and 2 the answer is 2, and writeXML leaves out the third row.
int32_t QRXStatTable::getNumberOfRows() const {
  if (mvColumns == nullptr || mvColumns->size() == 0) return 0;
  return columnLength(mvColumns->size() - 1);
}

void QRXStatTable::getDimensions(int32_t& rows, int32_t& columns) const {
  rows = getNumberOfRows();
  // Counts names, not columns, so writeXML does not write a column that lies past the last name.
  columns = mvNames != nullptr ? mvNames->size() : 0;
}

void QRXStatTable::copyFrom(const QRXStatTable& other) {
  if (&other == this) return;
  clear();
  if (other.mvNames == nullptr) return;
  const int32_t n = other.mvColumns != nullptr ? other.mvColumns->size() : 0;
  // Names and columns can differ in number, so the larger count is used to set up the lists.
  init(n > other.mvNames->size() ? n : other.mvNames->size());
  for (int32_t i = 0; i < other.mvNames->size(); ++i) setColumnName(i, (*other.mvNames)[i]);
  for (int32_t i = 0; i < n; ++i) {
    if (other.isTextColumn(i)) {
      makeTextColumn(i);
      if (const QRXStringList* t = other.textColumn(i)) *textColumn(i) = *t;
    } else {
      // A slot without a column in the source becomes an empty number column in the copy.
      makeNumberColumn(i);
      if (const NumberColumn* c = other.numberColumn(i)) *numberColumn(i) = *c;
    }
  }
}

void QRXStatTable::writeXML(QRXUXMLostream& out) const {
  int32_t rows = 0;
  int32_t columns = 0;
  getDimensions(rows, columns);
  out.startElem("X-StatTable");
  out.writeAttr("x-numberOfRows", rows);
  out.writeAttr("x-numberOfColumns", columns);
  out.startElem("X-TH");
  for (int32_t j = 0; j < columns; ++j) {
    out.startElem("X-THD");
    out.writePCDATA((*mvNames)[j].asQRXString().c_str(), 1);
    out.endElem("X-THD");
  }
  out.endElem("X-TH");
  char text[40];
  for (int32_t r = 0; r < rows; ++r) {
    out.startElem("X-TR");
    for (int32_t j = 0; j < columns; ++j) {
      out.startElem("X-TRD");
      if (isTextColumn(j))
        out.writePCDATA(getText(r, j)->asQRXString().c_str(), 1);
      else
        out.writePCDATA(realText(getNumber(r, j), text), 0);
      out.endElem("X-TRD");
    }
    out.endElem("X-TR");
  }
  out.endElem("X-StatTable");
}

short QRXStatTable::readXML(QRXDOMDocument& doc, const xercesc::DOMElement* element) {
  const DOMElement* table = firstChild(doc, element, "X-StatTable");
  if (table == nullptr) return qrxRegError(QRX_REG_MSG_MISSING, "X-StatTable");
  int32_t n = 0;
  // The count attribute is optional: without it the header cells are counted, so three X-THD
  // elements give n = 3.
  if (!attr(doc, table, "x-numberOfColumns", n)) {
    const DOMElement* th = firstChild(doc, table, "X-TH");
    if (th == nullptr) return qrxRegError(QRX_REG_MSG_MISSING, "X-TH");
    const DOMElement* thd = firstChild(doc, th, "X-THD");
    if (thd == nullptr) return qrxRegError(QRX_REG_MSG_MISSING, "X-THD");
    for (; thd != nullptr; thd = nextSibling(doc, thd, "X-THD")) ++n;
  }
  if (n < 0) n = 0;
  // Old content is dropped here. A missing X-StatTable therefore leaves the table as it was, while
  // a later error leaves the part read so far.
  init(n);
  for (int32_t j = 0; j < n; ++j) makeTextColumn(j);

  const DOMElement* th = firstChild(doc, table, "X-TH");
  if (th == nullptr) return qrxRegError(QRX_REG_MSG_MISSING, "X-TH");
  const DOMElement* thd = firstChild(doc, th, "X-THD");
  if (thd == nullptr) return qrxRegError(QRX_REG_MSG_MISSING, "X-THD");
  for (int32_t j = 0; thd != nullptr; thd = nextSibling(doc, thd, "X-THD"), ++j)
    setColumnName(j, IString(trimmedContent(doc, thd)));

  const DOMElement* tr = firstChild(doc, table, "X-TR");
  if (tr == nullptr) return qrxRegError(QRX_REG_MSG_MISSING, "X-TR");
  for (; tr != nullptr; tr = nextSibling(doc, tr, "X-TR")) {
    const DOMElement* trd = firstChild(doc, tr, "X-TRD");
    if (trd == nullptr) return qrxRegError(QRX_REG_MSG_MISSING, "X-TRD");
    // Cells from index n on are ignored, because only columns 0 to n - 1 were made above.
    for (int32_t j = 0; trd != nullptr && j < n; trd = nextSibling(doc, trd, "X-TRD"), ++j)
      appendText(j, IString(trimmedContent(doc, trd)));
  }
  return 0;
}

// --- ANOVA table --------------------------------------------------------------------

QRXAnovaTable::QRXAnovaTable() {
  int32_t status = 0;
  mvMatrix = new QRXMatrix0<double>(status, 3, 5, 0.0, 0);
}

QRXAnovaTable::QRXAnovaTable(const QRXMatrix0<double>& matrix)
    : mvMatrix(new QRXMatrix0<double>(matrix)) {}

QRXAnovaTable::~QRXAnovaTable() { delete mvMatrix; }

void QRXAnovaTable::getRegressionRow(double& df, double& ss, double& ms, double& f,
                                     double& p) const {
  df = cell(0, 0);
  ss = cell(0, 1);
  ms = cell(0, 2);
  f = cell(0, 3);
  p = cell(0, 4);
}

void QRXAnovaTable::getResidualRow(double& df, double& ss, double& ms) const {
  df = cell(1, 0);
  ss = cell(1, 1);
  ms = cell(1, 2);
}

void QRXAnovaTable::getTotalRow(double& df, double& ss) const {
  df = cell(2, 0);
  ss = cell(2, 1);
}

void QRXAnovaTable::setRegressionRow(double df, double ss, double ms, double f, double p) {
  set(0, 0, df);
  set(0, 1, ss);
  set(0, 2, ms);
  set(0, 3, f);
  set(0, 4, p);
}

void QRXAnovaTable::setResidualRow(double df, double ss, double ms) {
  set(1, 0, df);
  set(1, 1, ss);
  set(1, 2, ms);
}

void QRXAnovaTable::setTotalRow(double df, double ss) {
  set(2, 0, df);
  set(2, 1, ss);
}

namespace {

const char* const kAnovaRows[3] = {"X-regression", "X-residual", "X-total"};
const char* const kAnovaAttributes[5] = {"x-degreeOfFreedom", "x-sumOfSquares", "x-meanSquares",
                                         "x-fValue", "x-fProbability"};
// Number of cells used in each row, counted from the left: the residual row has no F value or
// probability, and the total row has no mean squares either. The attribute list must therefore
// keep the order of the matrix columns.
const int32_t kAnovaWidths[3] = {5, 3, 2};

}  // namespace

void QRXAnovaTable::writeXML(QRXUXMLostream& out) const {
  out.startElem("X-anovaTable");
  for (int32_t r = 0; r < 3; ++r) {
    out.startElem(kAnovaRows[r]);
    for (int32_t c = 0; c < kAnovaWidths[r]; ++c) writeReal(out, kAnovaAttributes[c], cell(r, c));
    out.endElem(kAnovaRows[r]);
  }
  out.endElem("X-anovaTable");
}

short QRXAnovaTable::readXML(QRXDOMDocument& doc, const xercesc::DOMElement* element) {
  // Zeroes the used cells first, so a failed read leaves no values of an earlier one in them.
  setRegressionRow(0, 0, 0, 0, 0);
  setResidualRow(0, 0, 0);
  setTotalRow(0, 0);
  const DOMElement* table = firstChild(doc, element, "X-anovaTable");
  if (table == nullptr) return qrxRegError(QRX_REG_MSG_MISSING, "X-anovaTable");
  for (int32_t r = 0; r < 3; ++r) {
    const DOMElement* row = firstChild(doc, table, kAnovaRows[r]);
    if (row == nullptr) return qrxRegError(QRX_REG_MSG_MISSING, kAnovaRows[r]);
    // A row is collected here and stored only once all its attributes were read. If X-residual
    // lacks x-meanSquares, the regression row is already stored, while the residual and total rows
    // stay zero.
    double values[5] = {0, 0, 0, 0, 0};
    for (int32_t c = 0; c < kAnovaWidths[r]; ++c) {
      if (!attr(doc, row, kAnovaAttributes[c], values[c]))
        return qrxRegError(QRX_REG_MSG_MISSING, kAnovaAttributes[c]);
    }
    for (int32_t c = 0; c < kAnovaWidths[r]; ++c) set(r, c, values[c]);
  }
  return 0;
}
