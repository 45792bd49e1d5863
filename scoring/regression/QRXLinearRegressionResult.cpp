/*
 * Keeps a linear regression result in memory and moves it to and from a result file as keyed
 * entries. save() writes the kind, the entries under the key strings below and an end key; load()
 * checks the kind and lets loadEntries() match each key it reads against the same strings. The
 * coefficient table is made of separately allocated parts that can each be null, and its getters
 * answer with neutral values for a null part. That is how a table read from a file with fewer
 * entries stays usable.
 */
#include "QRXLinearRegressionResult.h"

#include <new>
#include <string>

#include "QRXStatTrace.h"

namespace {

const char* const kSource = "../statres/qrxsrlin";

// These strings are the file format: save() writes them and loadEntries() compares whole keys with
// them. Changing one makes that entry in existing files unknown to the reader, which then passes
// over it.
const char* const kDependent = "LINR dependent variable name";
const char* const kRSquared = "LINR r squared";
const char* const kStandardError = "LINR standard error";
const char* const kDurbinWatson = "LINR regression durbin-watson probability";
const char* const kConfidence = "LINR confidence level";
const char* const kThroughOrigin = "LINR through origin";
const char* const kNames = "LINR matrix names";
const char* const kMatrix = "LINR matrix";
const char* const kConstant = "LINR regression constant";
const char* const kMeans = "LINR regression variable means";
const char* const kFieldNames = "LINR field name of variable";
const char* const kMemberNames = "LINR member name of variable";
const char* const kKinds = "LINR type of variable";
const char* const kExponents = "LINR exponent of variable";
const char* const kAnova = "LINR ANOVA";
const char* const kFitting = "LINR model fitting";
const char* const kEnd = "End of linear regression result";

// A null part stays null, so a copied table has the same parts absent as its source.
template <class T>
std::unique_ptr<T> copyOf(const std::unique_ptr<T>& p) {
  return p != nullptr ? std::unique_ptr<T>(new T(*p)) : nullptr;
}

// Common path of the list setters: a missing list is created on first use, then the value goes to
// position i. A negative i returns before the creation, so it cannot turn an absent part into a
// present one.
template <class T>
void store(std::unique_ptr<QRXArray<T>>& list, int32_t i, const T& value, const T& zero) {
  if (i < 0) return;
  if (list == nullptr) list.reset(new QRXArray<T>(zero, i + 1));
  list->replaceAtPosition(i, value);
}

}  // namespace

// --- coefficient table ----------------------------------------------------------------

QRXRegressionMatrix::QRXRegressionMatrix(const QRXRegressionMatrix& other)
    : mvNames(copyOf(other.mvNames)),
      mvValues(copyOf(other.mvValues)),
      mvConstant(copyOf(other.mvConstant)),
      mvMeans(copyOf(other.mvMeans)),
      mvFieldNames(copyOf(other.mvFieldNames)),
      mvMemberNames(copyOf(other.mvMemberNames)),
      mvKinds(copyOf(other.mvKinds)),
      mvExponents(copyOf(other.mvExponents)) {}

QRXRegressionMatrix::~QRXRegressionMatrix() {}

// Replaces all eight parts, so values set earlier are gone. Because this creates a kind list,
// getVariableName() answers from the field names afterwards, not from the names given to
// setVariableName().
void QRXRegressionMatrix::init(int32_t n) {
  if (n < 0) n = 0;
  mvNames.reset(new QRXStringList(IString(), n));
  mvFieldNames.reset(new QRXStringList(IString(), n));
  mvMemberNames.reset(new QRXStringList(IString(), n));
  // The sized constructor reports failure through status, which is turned into bad_alloc here.
  // With n = 0 the default constructor is used instead, and setValue() can enlarge that matrix
  // later.
  if (n > 0) {
    int32_t status = 0;
    mvValues.reset(new QRXMatrix0<double>(status, n, columnCount, 0.0, 0));
    if (status != 0) throw std::bad_alloc();
  } else {
    mvValues.reset(new QRXMatrix0<double>());
  }
  mvConstant.reset(new QRXArray<double>(0.0, 2));
  mvMeans.reset(new QRXArray<double>(0.0, n));
  mvKinds.reset(new QRXArray<int32_t>(0, n));
  mvExponents.reset(new QRXArray<int32_t>(0, n));
}

// Counts the variable names only: setNumericVariable() and setMemberVariable() fill the field
// lists and leave this count as it is.
int32_t QRXRegressionMatrix::getNumberOfVariables() const {
  return mvNames != nullptr ? mvNames->size() : 0;
}

// An absent matrix reads as 0.0, just like a stored zero; a caller that must tell the two apart
// checks getValues() for null.
double QRXRegressionMatrix::value(int32_t i, int32_t column) const {
  return mvValues != nullptr ? mvValues->getValue(i, column) : 0.0;
}

// The matrix is replaced when there is none, when row i lies past its end, or when it has fewer
// than the five columns. The new one has at least a row per variable name, so filling the rows
// after the names allocates once: 4 names and i = 1 give 4 rows, 4 names and i = 6 give 7.
void QRXRegressionMatrix::setValue(int32_t i, int32_t column, double v) {
  if (i < 0) return;
  if (mvValues == nullptr || i >= mvValues->getNbRows() ||
      mvValues->getNbColumns() < columnCount) {
    // A row beyond the matrix: a larger one with the old values.
    int32_t status = 0;
    std::unique_ptr<QRXMatrix0<double>> grown(
        new QRXMatrix0<double>(status, i + 1 > getNumberOfVariables() ? i + 1
                                                                      : getNumberOfVariables(),
                               columnCount, 0.0, 0));
    if (status != 0) throw std::bad_alloc();
    if (mvValues != nullptr) {
      for (int32_t r = 0; r < mvValues->getNbRows(); ++r) {
        for (int32_t c = 0; c < mvValues->getNbColumns() && c < columnCount; ++c)
          grown->setValue(r, c, mvValues->getValue(r, c));
      }
    }
    // The old matrix is released only here, so the bad_alloc above leaves it in place.
    mvValues = std::move(grown);
  }
  mvValues->setValue(i, column, v);
}

double QRXRegressionMatrix::getMean(int32_t i) const {
  return mvMeans != nullptr ? (*mvMeans)[i] : 0.0;
}

// Position 0 of the list is the constant and position 1 its standard error, the order in which
// setConstant() stores them.
double QRXRegressionMatrix::getConstant() const {
  return mvConstant != nullptr ? (*mvConstant)[0] : 0.0;
}

double QRXRegressionMatrix::getConstantStandardError() const {
  return mvConstant != nullptr ? (*mvConstant)[1] : 0.0;
}

// Without a kind list each variable counts as numeric, in line with getExponent() answering 1: a
// table of names only describes plain linear variables.
bool QRXRegressionMatrix::isNumeric(int32_t i) const {
  return mvKinds == nullptr || (*mvKinds)[i] == numericVariable;
}

// Not the exact opposite of isNumeric(): takeKinds() checks no values, so a kind other than 0 or 1
// is neither.
bool QRXRegressionMatrix::isCategorical(int32_t i) const {
  return mvKinds != nullptr && (*mvKinds)[i] == memberVariable;
}

// The presence of the kind list switches the source for the whole table. There is no fallback to
// mvNames for a single variable whose field name is empty.
IString QRXRegressionMatrix::getVariableName(int32_t i) const {
  if (mvKinds != nullptr) return getFieldName(i);
  return mvNames != nullptr ? (*mvNames)[i] : IString();
}

// Kinds without an exponent list give 0, the exponent that setMemberVariable() stores as well.
int32_t QRXRegressionMatrix::getExponent(int32_t i) const {
  if (mvKinds == nullptr) return 1;
  return mvExponents != nullptr ? (*mvExponents)[i] : 0;
}

IString QRXRegressionMatrix::getFieldName(int32_t i) const {
  return mvFieldNames != nullptr ? (*mvFieldNames)[i] : IString();
}

IString QRXRegressionMatrix::getMemberName(int32_t i) const {
  return mvMemberNames != nullptr ? (*mvMemberNames)[i] : IString();
}

void QRXRegressionMatrix::setVariableName(int32_t i, const IString& name) {
  store(mvNames, i, name, IString());
}

void QRXRegressionMatrix::setMean(int32_t i, double mean) { store(mvMeans, i, mean, 0.0); }

void QRXRegressionMatrix::setConstant(double constant, double standardError) {
  store(mvConstant, 0, constant, 0.0);
  store(mvConstant, 1, standardError, 0.0);
}

// Writes the four parallel lists at the same index to keep them in step. The member name is
// cleared because i may have been a member variable before.
void QRXRegressionMatrix::setNumericVariable(int32_t i, const IString& fieldName,
                                             int32_t exponent) {
  if (i < 0) return;
  store(mvKinds, i, static_cast<int32_t>(numericVariable), 0);
  store(mvFieldNames, i, fieldName, IString());
  store(mvMemberNames, i, IString(), IString());
  store(mvExponents, i, exponent, 0);
}

// The counterpart of setNumericVariable(): exponent 0 overwrites what a former numeric variable
// left at i.
void QRXRegressionMatrix::setMemberVariable(int32_t i, const IString& fieldName,
                                            const IString& member) {
  if (i < 0) return;
  store(mvKinds, i, static_cast<int32_t>(memberVariable), 0);
  store(mvFieldNames, i, fieldName, IString());
  store(mvMemberNames, i, member, IString());
  store(mvExponents, i, 0, 0);
}

// --- result ---------------------------------------------------------------------------

QRXLinearRegressionResult::QRXLinearRegressionResult(short& status, const char* fileName)
    : QRXStatResult(status, fileName),
      mvRSquared(0.0),
      mvStandardError(0.0),
      mvConfidenceLevel(0.0),
      mvThroughOrigin(0),
      mvDurbinWatson(new QRXArray<double>(0.0, 2)) {}

QRXLinearRegressionResult::~QRXLinearRegressionResult() {}

// The lag is held as a real next to the probability, and the cast drops its fraction: 2.9 gives 2.
// The cast is defined only within the int32_t range, hence the range check in loadEntries().
void QRXLinearRegressionResult::getDurbinWatson(int32_t& lag, double& probability) const {
  lag = static_cast<int32_t>((*mvDurbinWatson)[0]);
  probability = (*mvDurbinWatson)[1];
}

void QRXLinearRegressionResult::setDurbinWatson(int32_t lag, double probability) {
  mvDurbinWatson->replaceAtPosition(0, static_cast<double>(lag));
  mvDurbinWatson->replaceAtPosition(1, probability);
}

const QRXMatrix0<double>* QRXLinearRegressionResult::getAnovaMatrix() const {
  return mvAnova != nullptr ? &mvAnova->getMatrix() : nullptr;
}

void QRXLinearRegressionResult::setAnova(const QRXMatrix0<double>& matrix) {
  mvAnova.reset(new QRXAnovaTable(matrix));
}

// The copy is made before reset() frees the old table, so the argument may be the very table this
// result holds.
void QRXLinearRegressionResult::setRegressionMatrix(const QRXRegressionMatrix& coefficients) {
  mvCoefficients.reset(new QRXRegressionMatrix(coefficients));
}

// The copy is built aside and moved in last, so an exception while copying keeps the old table.
void QRXLinearRegressionResult::setFittingTable(const QRXStatTable& table) {
  std::unique_ptr<QRXStatTable> copy(new QRXStatTable());
  copy->copyFrom(table);
  mvFitting = std::move(copy);
}

// A failed open returns at once, but a failed writeKind() leaves a writer that must be closed
// first. The writes of the entries are not checked one by one; the final status comes from
// closeAfterWriting().
short QRXLinearRegressionResult::save() {
  const char* name = getFileName().c_str();
  qrxStatTrace(QRXTRC_BASIC, kSource, "Save: ", name);
  QRXStatResultWriter out;
  short status = openForWriting(out);
  if (status < 0) return status;
  status = writeKind(out, QRX_SRK_LINEAR_REGRESSION);
  if (status < 0) {
    out.close();
    return status;
  }
  out.writeString(kDependent, mvDependent);
  out.writeReal(kRSquared, mvRSquared);
  out.writeReal(kStandardError, mvStandardError);
  out.writeRealArray(kDurbinWatson, *mvDurbinWatson);
  out.writeReal(kConfidence, mvConfidenceLevel);
  out.writeInt(kThroughOrigin, mvThroughOrigin);
  // Absent parts are written as empty lists, so a coefficient table that exists yields at least
  // its first four keys. Without a table none of its keys is written.
  if (const QRXRegressionMatrix* c = mvCoefficients.get()) {
    const QRXStringList noNames(IString(), 2);
    const QRXArray<double> noReals(0.0, 2);
    const QRXArray<int32_t> noInts(0, 2);
    const QRXMatrix0<double> noValues;
    out.writeStringArray(kNames, c->getVariableNames() ? *c->getVariableNames() : noNames);
    out.writeRealMatrix(kMatrix, c->getValues() ? *c->getValues() : noValues);
    out.writeRealArray(kConstant, c->getConstantList() ? *c->getConstantList() : noReals);
    out.writeRealArray(kMeans, c->getMeans() ? *c->getMeans() : noReals);
    // A table of names only (empty field lists) writes none of the four.
    if (c->getFieldNames() != nullptr && c->getFieldNames()->size() > 0) {
      out.writeStringArray(kFieldNames, *c->getFieldNames());
      out.writeStringArray(kMemberNames, c->getMemberNames() ? *c->getMemberNames() : noNames);
      out.writeIntArray(kKinds, c->getKinds() ? *c->getKinds() : noInts);
      out.writeIntArray(kExponents, c->getExponents() ? *c->getExponents() : noInts);
    }
  }
  if (mvAnova != nullptr) out.writeRealMatrix(kAnova, mvAnova->getMatrix());
  if (mvFitting != nullptr) out.writeTable(kFitting, *mvFitting);
  // loadEntries() stops at this key without reading its value.
  out.writeInt(kEnd, 0);
  qrxStatTrace(QRXTRC_BASIC, kSource, "End saving: ", name);
  return closeAfterWriting(out);
}

// Starts from fresh, empty parts, so a coefficient, ANOVA or fitting table from an earlier load or
// setter does not survive when the file has no such entry.
short QRXLinearRegressionResult::loadEntries(QRXStatResultReader& in) {
  mvDurbinWatson->removeAll();
  mvAnova.reset(new QRXAnovaTable());
  mvCoefficients.reset(new QRXRegressionMatrix());
  mvFitting.reset(new QRXStatTable());
  QRXRegressionMatrix& c = *mvCoefficients;
  IString key;
  // Entries may come in any order, since each is recognised by its key alone. When a key of an
  // owned part is repeated, the later object replaces the earlier one.
  while (in.readKey(key)) {
    const QRXString& k = key.asQRXString();
    if (k == kEnd) break;
    if (k == kDependent) {
      in.readString(mvDependent);
    } else if (k == kRSquared) {
      in.readReal(mvRSquared);
    } else if (k == kStandardError) {
      in.readReal(mvStandardError);
    } else if (k == kDurbinWatson) {
      mvDurbinWatson.reset(in.readRealArray());
      // The lag is a whole number kept as a real: one that no integer holds
      // makes the line malformed.
      const double lag = mvDurbinWatson->size() > 0 ? (*mvDurbinWatson)[0] : 0.0;
      // The bounds are exclusive because the cast truncates: -2147483648.5 becomes -2147483648 and
      // fits, while 2147483648.0 does not. The test is negated so that a NaN, which fails both
      // comparisons, is refused too.
      if (!(lag > -2147483649.0 && lag < 2147483648.0)) in.refuseLine();
    } else if (k == kConfidence) {
      in.readReal(mvConfidenceLevel);
    } else if (k == kThroughOrigin) {
      in.readInt(mvThroughOrigin);
    } else if (k == kNames) {
      // The take functions make the table the owner of the object just read and free the one it
      // held before.
      c.takeVariableNames(in.readStringArray());
    } else if (k == kMatrix) {
      c.takeValues(in.readRealMatrix());
    } else if (k == kConstant) {
      c.takeConstant(in.readRealArray());
    } else if (k == kMeans) {
      c.takeMeans(in.readRealArray());
    } else if (k == kFieldNames) {
      c.takeFieldNames(in.readStringArray());
    } else if (k == kMemberNames) {
      c.takeMemberNames(in.readStringArray());
    } else if (k == kKinds) {
      c.takeKinds(in.readIntArray());
    } else if (k == kExponents) {
      c.takeExponents(in.readIntArray());
    } else if (k == kAnova) {
      std::unique_ptr<QRXMatrix0<double>> matrix(in.readRealMatrix());
      mvAnova.reset(new QRXAnovaTable(*matrix));
    } else if (k == kFitting) {
      mvFitting.reset(in.readTable());
    }
    // Any other key: only its own line is passed over.
  }
  int32_t rows = 0;
  int32_t columns = 0;
  // The empty table created at the start is dropped again if no columns arrived, so
  // getFittingTable() answers null and a later save() writes no fitting entry.
  mvFitting->getDimensions(rows, columns);
  if (columns == 0) mvFitting.reset();
  return 0;
}

short QRXLinearRegressionResult::load() {
  const char* name = getFileName().c_str();
  qrxStatTrace(QRXTRC_BASIC, kSource, "Load: ", name);
  QRXStatResultReader in;
  short status = openForReading(in);
  if (status < 0) return status;
  // The file is already open here, so it has to be closed before leaving with -2.
  if (readKind(in) != QRX_SRK_LINEAR_REGRESSION) {
    in.close();
    return -2;
  }
  // Running out of memory goes on to the caller's handler: a status here
  // would be taken for a file that cannot be read.
  status = loadEntries(in);
  qrxStatTrace(QRXTRC_BASIC, kSource, "End loading: ", name);
  // The reader is closed whatever the entries gave, and a loading error takes precedence over the
  // status of closing.
  const short closed = closeAfterReading(in);
  return status < 0 ? status : closed;
}
