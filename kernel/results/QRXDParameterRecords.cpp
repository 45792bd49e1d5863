/*
 * Reads the records of a parameter text from a stream, owns them and prints them. Each reading
 * constructor takes its lines in a fixed order, with the count ahead of a list, so the caller must
 * build the records in the order of the text. The line-based records give no status and simply
 * hold fewer entries when the stream breaks off, while the item constraints check their tokens and
 * report through a status. The show methods print a null text as an empty one.
 */
#include "QRXDParameterRecords.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include "QRXBuffer.h"
#include "QRXMsg.h"

namespace {

// Counts in a parameter text size arrays only up to this; more entries
// still fit, the arrays grow.
const int32_t cvMaxInitialCapacity = 1024;

// The result lies between 2 and 1024: a count of 0 or -5 gives 2, 300 gives 300 and 5000 gives
// 1024. It is a starting size only; the reading loops still run to the full count.
int32_t capacityFor(int32_t n) { return std::max(2, std::min(n, cvMaxInitialCapacity)); }

char* wholeLine(std::istream& in) {
  char* line = nullptr;
  QRXBuffer::getWholeLine(in, line, 0);
  return line;
}

// A count that is no number or does not fit int32_t is taken as 0, which gives an empty list. Only
// failbit is dropped; eofbit and badbit stay, so an ended or broken stream is still seen as such.
int32_t countLine(std::istream& in) {
  int32_t n = 0;
  if (!(in >> n)) {
    in.clear(in.rdstate() & ~std::ios::failbit);
    n = 0;
  }
  in.get();  // the line end after the count
  return n;
}

void freeTexts(QRXArray<char*>* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->size(); ++i) delete[] (*list)[i];
  delete list;
}

const char* textOf(const char* t) { return t != nullptr ? t : ""; }

void freeAlternative(QRXArray<QRXDAtomicConstraint*>* a) {
  if (a == nullptr) return;
  for (int32_t i = 0; i < a->size(); ++i) {
    delete[] (*a)[i]->item;
    delete (*a)[i];
  }
  delete a;
}

}  // namespace

// Members are initialised in the order of their declaration in the class, so mvName takes the
// first line and mvValue the second. Swapping the declarations would swap the lines.
QRXDParameter::QRXDParameter(std::istream& in) : mvName(wholeLine(in)), mvValue(wholeLine(in)) {}

QRXDParameter::~QRXDParameter() {
  delete[] mvName;
  delete[] mvValue;
}

void QRXDParameter::show(std::ostream& out) const {
  out << "         Name:  " << textOf(mvName) << "\n";
  out << "         Value: " << textOf(mvValue) << "\n";
}

void QRXDGlobalParameter::show(std::ostream& out) const {
  out << "    Name:  " << textOf(mvName) << "\n";
  out << "    Value: " << textOf(mvValue) << "\n";
}

void QRXDOutputFieldParameter::show(std::ostream& out) const {
  out << "     Name:              " << textOf(mvName) << "\n";
  out << "     Output field name: " << textOf(mvValue) << "\n";
}

QRXDFieldUsage::QRXDFieldUsage(std::istream& in) : mvUsage(wholeLine(in)) {
  const int32_t n = countLine(in);
  mvFieldNames = new QRXArray<char*>(nullptr, capacityFor(n));
  // A count larger than the number of lines ends the loop once the stream is no longer good.
  for (int32_t i = 0; i < n && in.good(); ++i) mvFieldNames->addAsLast(wholeLine(in));
}

QRXDFieldUsage::~QRXDFieldUsage() {
  delete[] mvUsage;
  freeTexts(mvFieldNames);
}

void QRXDFieldUsage::show(std::ostream& out) const {
  out << "    Usage: " << textOf(mvUsage) << "\n";
  out << "    Field names: " << "\n";
  for (int32_t i = 0; mvFieldNames != nullptr && i < mvFieldNames->size(); ++i) {
    out << "         " << textOf((*mvFieldNames)[i]) << "\n";
  }
}

QRXDFieldParameters::QRXDFieldParameters(std::istream& in) : mvFieldName(wholeLine(in)) {
  const int32_t n = countLine(in);
  mvParameters = new QRXArray<QRXDParameter*>(nullptr, capacityFor(n));
  // Each parameter takes two lines, so a count of 3 covers six lines.
  for (int32_t i = 0; i < n && in.good(); ++i) mvParameters->addAsLast(new QRXDParameter(in));
}

QRXDFieldParameters::~QRXDFieldParameters() {
  delete[] mvFieldName;
  if (mvParameters != nullptr) {
    for (int32_t i = 0; i < mvParameters->size(); ++i) delete (*mvParameters)[i];
    delete mvParameters;
  }
}

void QRXDFieldParameters::show(std::ostream& out) const {
  out << "     Field name: " << textOf(mvFieldName) << "\n";
  out << "     Parameters: " << "\n";
  for (int32_t i = 0; mvParameters != nullptr && i < mvParameters->size(); ++i) (*mvParameters)[i]->show(out);
}

// The status is written only on failure, so the caller must set it beforehand. An early return
// still completes the object, so its destructor frees the alternatives stored so far.
QRXDItemConstraints::QRXDItemConstraints(short& status, std::istream& in) {
  static const char* const signs[] = {"+", "-"};
  static const int32_t including[] = {1, 0};
  int32_t value = 1;
  if (!QRXBuffer::checkTokens(in, 2, signs, including, value, QRX_SEV_ERROR)) {
    status = QRX_SEV_ERROR;
    return;
  }
  mvIncluding = value;
  int32_t n = 0;
  if (!(in >> n)) {
    status = QRX_SEV_ERROR;
    return;
  }
  mvConjunctions = new QRXArray<QRXArray<QRXDAtomicConstraint*>*>(nullptr, capacityFor(n));
  static const char* const equal[] = {"equal"};
  static const int32_t zero[] = {0};
  for (int32_t a = 0; a < n; ++a) {
    if (!QRXBuffer::checkToken(in, "conjunctions", QRX_SEV_ERROR)) {
      status = QRX_SEV_ERROR;
      return;
    }
    int32_t m = 0;
    if (!(in >> m) || m < 0) {
      status = QRX_SEV_ERROR;
      return;
    }
    QRXArray<QRXDAtomicConstraint*>* alternative = new QRXArray<QRXDAtomicConstraint*>(nullptr, capacityFor(m));
    for (int32_t k = 0; k < m; ++k) {
      int32_t op = 0;
      if (!QRXBuffer::checkTokens(in, 1, equal, zero, op, QRX_SEV_ERROR)) {
        // The unfinished alternative is not yet in mvConjunctions, where the destructor would find
        // it, so it is freed here.
        freeAlternative(alternative);
        status = QRX_SEV_ERROR;
        return;
      }
      std::string rest;
      if (!std::getline(in, rest)) {
        freeAlternative(alternative);
        status = QRX_SEV_ERROR;
        return;
      }
      QRXDAtomicConstraint* c = new QRXDAtomicConstraint;
      c->op = op;
      // The rest of the line begins with the separator after the token, which the + 1 skips: "
      // bread" gives "bread". An empty rest is handled apart because + 1 would step past its
      // terminator.
      c->item = qrxNewStr(rest.empty() ? "" : rest.c_str() + 1);
      alternative->addAsLast(c);
    }
    mvConjunctions->addAsLast(alternative);
  }
}

// The op of each constraint keeps its default 0. Items A and B become two alternatives, so they
// mean "A or B", not both together. A null array gives no alternatives.
QRXDItemConstraints::QRXDItemConstraints(int including, const QRXArray<QRXString>* items) : mvIncluding(including) {
  mvConjunctions = new QRXArray<QRXArray<QRXDAtomicConstraint*>*>(nullptr, items != nullptr ? items->size() : 2);
  for (int32_t i = 0; items != nullptr && i < items->size(); ++i) {
    QRXArray<QRXDAtomicConstraint*>* alternative = new QRXArray<QRXDAtomicConstraint*>(nullptr, 2);
    QRXDAtomicConstraint* c = new QRXDAtomicConstraint;
    c->item = qrxNewStr((*items)[i].c_str());
    alternative->addAsLast(c);
    mvConjunctions->addAsLast(alternative);
  }
}

QRXDItemConstraints::~QRXDItemConstraints() {
  if (mvConjunctions == nullptr) return;
  for (int32_t i = 0; i < mvConjunctions->size(); ++i) freeAlternative((*mvConjunctions)[i]);
  delete mvConjunctions;
}

void QRXDItemConstraints::show(std::ostream& out) const {
  out << "ItemConstraints: " << "\n";
  out << (mvIncluding ? "+ or" : "- or") << "\n";
  for (int32_t i = 0; i < getNbOfAlternatives(); ++i) {
    out << "    and" << "\n";
    const QRXArray<QRXDAtomicConstraint*>* a = (*mvConjunctions)[i];
    for (int32_t k = 0; a != nullptr && k < a->size(); ++k) {
      out << "      " << ((*a)[k]->op == 0 ? "equal  " : "unknown ") << textOf((*a)[k]->item) << "\n";
    }
  }
}
