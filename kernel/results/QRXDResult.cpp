/*
 * Keeps what results have in common: a discrete and a continuous field list, with indicator and
 * importance arrays that match them by position. initialize checks the lists and installs them
 * once; after that the setters look up a field's position and write to the matching array, while
 * the list builders walk both lists and filter by indicator. Some lookups use an index while
 * openFieldIndex has one open and scan the lists otherwise. The two lists only point to fields;
 * the fields the result must free are those in ownFields.
 */
#include "QRXDResult.h"

#include <cstring>
#include <memory>

#include "QRXContinuousStatistics.h"
#include "QRXDMatrix.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXFieldReadIndex.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"

namespace {

// The copy belongs to the caller, who frees it with delete[].
char* copyOrNull(const char* text) { return text != nullptr ? qrxNewStr(text) : nullptr; }

const char* nameOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Discrete kinds: categorical, discrete numeric, numeric, binary.
int isDiscreteKind(const QRXField* field) {
  const QRX_FieldType t = field->getFieldType();
  return t == QRX_FT_CATEGORICAL || t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC ||
         t == QRX_FT_BINARY;
}

// A null list gives an empty array, so the caller can use size() without a null test. Dropping
// nulls moves later fields up: A, null, B becomes A, B, and B goes from position 2 to 1.
// Indicators are matched to these new positions.
template <class F>
QRXArray<F*>* copyWithoutNulls(const QRXArray<F*>* list) {
  QRXArray<F*>* copy = new QRXArray<F*>(nullptr, list != nullptr ? list->size() : 2);
  if (list != nullptr) {
    for (int32_t i = 0; i < list->size(); ++i) {
      if ((*list)[i] != nullptr) copy->addAsLast((*list)[i]);
    }
  }
  return copy;
}

// A given array is copied with its own length and is not compared with count; count matters only
// when the active entries are made here.
QRXArray<QRXFieldResIndicator>* indicatorsFor(const QRXArray<QRXFieldResIndicator>* given,
                                              int32_t count) {
  if (given != nullptr) return new QRXArray<QRXFieldResIndicator>(*given);
  QRXArray<QRXFieldResIndicator>* made = new QRXArray<QRXFieldResIndicator>(QRX_FRI_ACTIVE, count);
  for (int32_t i = 0; i < count; ++i) made->addAsLast(QRX_FRI_ACTIVE);
  return made;
}

// Searches from the end, so the last of several fields with the same name wins: for a, b, a the
// name "a" gives 2. Null entries and nameless fields are passed over, and a null list or name
// gives -1.
template <class F>
int32_t lastIndexByName(const QRXArray<F*>* list, const char* fieldName) {
  if (list == nullptr || fieldName == nullptr) return -1;
  for (int32_t i = list->size() - 1; i >= 0; --i) {
    const F* f = (*list)[i];
    if (f != nullptr && f->getName() != nullptr && std::strcmp(f->getName(), fieldName) == 0) return i;
  }
  return -1;
}

// Compares addresses, not names, so a copy of a field is not found. A null field is turned away
// first, as it would otherwise match a null entry in the list.
template <class F>
int32_t indexByPointer(const QRXArray<F*>* list, const QRXField* field) {
  if (list == nullptr || field == nullptr) return -1;
  for (int32_t i = 0; i < list->size(); ++i) {
    if (static_cast<const QRXField*>((*list)[i]) == field) return i;
  }
  return -1;
}

// Unlike lastIndexByName this takes the first match and passes over computed functions. fieldName
// must not be null, since it goes straight to strcmp; findDataFieldByName checks that beforehand.
template <class F>
QRXField* firstDataField(const QRXArray<F*>* list, const char* fieldName) {
  if (list == nullptr) return nullptr;
  for (int32_t i = 0; i < list->size(); ++i) {
    F* f = (*list)[i];
    if (f != nullptr && !f->isComputedFunction() && f->getName() != nullptr &&
        std::strcmp(f->getName(), fieldName) == 0) {
      return f;
    }
  }
  return nullptr;
}

}  // namespace

QRXDResult::QRXDResult() : QRXDResult(QRX_RT_NOT_SET) {}

QRXDResult::QRXDResult(QRX_ResultType type)
    : dataSampleOffsets(nullptr),
      headerTypeLine(nullptr),
      headerBaseLine(nullptr),
      headerOffsetsLine(nullptr),
      offsetBase(0),
      hasOffsetBaseLine(0),
      embeddedData(nullptr),
      restText(nullptr),
      resultType(type),
      resultFile(nullptr),
      name(nullptr),
      version(0.0),
      discreteFields(nullptr),
      continuousFields(nullptr),
      ownFields(nullptr),
      discreteIndicators(nullptr),
      continuousIndicators(nullptr),
      initialized(0),
      outlierTreatment(QRX_OT_AS_IS),
      miningSettings(nullptr),
      pmmlVersion(0.0),
      ownApplication(1),
      execTime(-1.0),
      percentData(100.0),
      correlationMatrices(nullptr),
      correlationFields(nullptr),
      correlationKinds(nullptr),
      discreteImportances(nullptr),
      continuousImportances(nullptr) {}

QRXDResult::~QRXDResult() {
  // The index is built from the field lists, so it goes before resetMembers frees them.
  delete mvFieldIndex;
  delete[] resultFile;
  delete dataSampleOffsets;
  delete[] headerTypeLine;
  delete[] headerBaseLine;
  delete[] headerOffsetsLine;
  delete[] embeddedData;
  delete[] restText;
  resetMembers();
  delete[] miningSettings;
  if (correlationMatrices != nullptr) {
    for (int32_t i = 0; i < correlationMatrices->size(); ++i) delete (*correlationMatrices)[i];
    delete correlationMatrices;
  }
  // Frees the arrays of pointers only; the fields they point to are not owned through the
  // correlations.
  if (correlationFields != nullptr) {
    for (int32_t i = 0; i < correlationFields->size(); ++i) delete (*correlationFields)[i];
    delete correlationFields;
  }
  delete correlationKinds;
}

// Each pointer is set to null once freed, so the destructor can run this again after an earlier
// call without freeing anything twice.
void QRXDResult::resetMembers() {
  delete[] name;
  name = nullptr;
  delete discreteFields;
  discreteFields = nullptr;
  delete continuousFields;
  continuousFields = nullptr;
  // Only these fields are deleted. A field that stands just in the discrete or continuous list
  // belongs to someone else and outlives the result.
  if (ownFields != nullptr) {
    for (int32_t i = 0; i < ownFields->size(); ++i) delete (*ownFields)[i];
    delete ownFields;
    ownFields = nullptr;
  }
  delete discreteIndicators;
  discreteIndicators = nullptr;
  delete continuousIndicators;
  continuousIndicators = nullptr;
  delete discreteImportances;
  discreteImportances = nullptr;
  delete continuousImportances;
  continuousImportances = nullptr;
}

short QRXDResult::writePMMLFooterExtensions(QRXUXMLostream&) { return 0; }

// The copy is made before the old name is freed, so passing the result's own name works, and a
// failed allocation leaves the old name in place. updateResultFile and setMiningSettings keep the
// same order.
void QRXDResult::updateName(const char* newName) {
  char* copy = copyOrNull(newName);
  delete[] name;
  name = copy;
}

short QRXDResult::updateResultFile(const char* path) {
  // A null or empty path is reported and the file name set earlier stays.
  if (path == nullptr || *path == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2024);
  char* copy = qrxNewStr(path);
  delete[] resultFile;
  resultFile = copy;
  return 0;
}

short QRXDResult::setMiningSettings(const char* text) {
  char* copy = copyOrNull(text);
  delete[] miningSettings;
  miningSettings = copy;
  return 0;
}

short QRXDResult::exceptionMessageNL(const char* text) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2213, text);
}

// The result owns the field from the moment of the call: if making the array or appending throws,
// the unique_ptr deletes the field. It lets go only once the array holds the pointer.
void QRXDResult::addOwnField(QRXField* field) {
  std::unique_ptr<QRXField> owned(field);
  if (ownFields == nullptr) ownFields = new QRXArray<QRXField*>(nullptr, 8);
  ownFields->addAsLast(field);
  owned.release();
}

// --- fields and indicators ----------------------------------------------------

short QRXDResult::initialize(const QRXArray<QRXNumericField*>* continuous,
                             const QRXArray<QRXField*>* discrete,
                             const QRXArray<QRXFieldResIndicator>* contIndicators,
                             const QRXArray<QRXFieldResIndicator>* discIndicators) {
  // A result can be initialized only once; a second call is refused and the lists stay as they
  // are. The checks below work on copies, so a call that fails them changes no member either.
  if (initialized) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2115, nameOrEmpty(name));
  qrxAutoPtr<QRXArray<QRXField*>> discCopy(copyWithoutNulls(discrete));
  qrxAutoPtr<QRXArray<QRXNumericField*>> contCopy(copyWithoutNulls(continuous));
  if (discCopy->size() == 0 && contCopy->size() == 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2068, nameOrEmpty(name));
  }
  // The loop goes on after a failure, so each faulty discrete field gets its own message and
  // status keeps the last one. The continuous fields are checked only if all discrete ones passed.
  short status = 0;
  for (int32_t i = 0; i < discCopy->size(); ++i) {
    const QRXField* f = (*discCopy)[i];
    const QRXDiscreteStatistics* s = f->getDiscrStatistics();
    if (s == nullptr) {
      status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2111, nameOrEmpty(name), f->getName());
    } else if (f->getFieldType() == QRX_FT_NUMERIC && !s->isComplete()) {
      // A numeric field may stand in the discrete list only if its discrete statistics are
      // complete; for the other types it is enough that statistics exist.
      status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2114, nameOrEmpty(name), f->getName());
    }
  }
  if (status == 0) {
    for (int32_t i = 0; i < contCopy->size(); ++i) {
      const QRXNumericField* f = (*contCopy)[i];
      const QRXContinuousStatistics* s = f->getContStatistics();
      if (s == nullptr) {
        status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2112, nameOrEmpty(name), f->getName());
      } else if (!s->basicStatisticsComputed() && !s->freqInFirstPass()) {
        // Continuous statistics will do if the basic figures are computed or freqInFirstPass
        // holds; only when both are missing is the field refused.
        status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2113, nameOrEmpty(name), f->getName());
      }
    }
  }
  if (status < 0) return status;
  // Both indicator arrays are made before any old member is deleted, so an allocation that throws
  // here cannot leave members pointing to freed arrays.
  QRXArray<QRXFieldResIndicator>* newCont = indicatorsFor(contIndicators, contCopy->size());
  QRXArray<QRXFieldResIndicator>* newDisc = indicatorsFor(discIndicators, discCopy->size());
  delete discreteFields;
  delete continuousFields;
  delete discreteIndicators;
  delete continuousIndicators;
  discreteFields = discCopy.release();
  continuousFields = contCopy.release();
  continuousIndicators = newCont;
  discreteIndicators = newDisc;
  initialized = 1;
  return 0;
}

short QRXDResult::setFieldIndicator(const char* fieldName, QRXFieldResIndicator value) {
  // The continuous list is searched first, so for a name found in both lists only the continuous
  // field's indicator changes.
  int32_t index = lastIndexByName(continuousFields, fieldName);
  QRXArray<QRXFieldResIndicator>** indicators = &continuousIndicators;
  if (index < 0) {
    index = lastIndexByName(discreteFields, fieldName);
    indicators = &discreteIndicators;
  }
  if (index < 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_RESULT, 2118, nameOrEmpty(fieldName),
                             nameOrEmpty(name));
  }
  if (*indicators == nullptr) *indicators = new QRXArray<QRXFieldResIndicator>(QRX_FRI_ACTIVE, 2);
  (*indicators)->replaceAtPosition(index, value);
  return 0;
}

// An unknown name does not stop the loop. With an unknown name followed by a known one, the known
// field is still set and the error code of the unknown one is returned; after several failures it
// is the last code.
short QRXDResult::setFieldIndicators(const QRXArray<char*>* names, QRXFieldResIndicator value) {
  if (names == nullptr) return 0;
  short status = 0;
  for (int32_t i = 0; i < names->size(); ++i) {
    const short rc = setFieldIndicator((*names)[i], value);
    if (rc < 0) status = rc;
  }
  return status;
}

int32_t QRXDResult::findIndexOfField(const QRXArray<QRXField*>* list, const QRXField* field) {
  return indexByPointer(list, field);
}
int32_t QRXDResult::findIndexOfField(const QRXArray<QRXField*>* list, const char* fieldName) {
  return lastIndexByName(list, fieldName);
}
int32_t QRXDResult::findIndexOfField(const QRXArray<QRXNumericField*>* list, const QRXField* field) {
  return indexByPointer(list, field);
}
int32_t QRXDResult::findIndexOfField(const QRXArray<QRXNumericField*>* list, const char* fieldName) {
  return lastIndexByName(list, fieldName);
}

// True only when this call built the index. A nested call gets false, which tells it that the
// index was already open and is in use by someone else.
bool QRXDResult::openFieldIndex() {
  if (mvFieldIndex != nullptr) return false;
  mvFieldIndex = new QRXFieldReadIndex(ownFields, discreteFields, continuousFields);
  return true;
}

void QRXDResult::closeFieldIndex() {
  delete mvFieldIndex;
  mvFieldIndex = nullptr;
}

// Null means that no index is open and the caller must scan. An index that no longer describes the
// current lists is replaced, so a pointer got earlier must not be kept across changes to the
// lists. The new one is built before the old is deleted, so a throw leaves the member valid.
QRXFieldReadIndex* QRXDResult::fieldIndex() const {
  if (mvFieldIndex == nullptr || mvFieldIndex->describes(ownFields, discreteFields, continuousFields)) {
    return mvFieldIndex;
  }
  QRXFieldReadIndex* fresh = new QRXFieldReadIndex(ownFields, discreteFields, continuousFields);
  delete mvFieldIndex;
  mvFieldIndex = fresh;
  return fresh;
}

int32_t QRXDResult::placeOf(const QRXField* field, bool discrete) const {
  if (const QRXFieldReadIndex* index = fieldIndex()) return index->position(field, discrete);
  return discrete ? findIndexOfField(discreteFields, field) : findIndexOfField(continuousFields, field);
}

// Once ownFields exists it alone is searched: a name missing there gives null even if the other
// two lists have it. Without it the discrete list comes before the continuous one. In each list
// the last field of that name wins.
QRXField* QRXDResult::findFieldByName(const char* fieldName) const {
  if (ownFields != nullptr) {
    if (const QRXFieldReadIndex* index = fieldIndex()) return index->lastOwned(fieldName);
    const int32_t i = findIndexOfField(ownFields, fieldName);
    return i >= 0 ? (*ownFields)[i] : nullptr;
  }
  int32_t i = findIndexOfField(discreteFields, fieldName);
  if (i >= 0) return (*discreteFields)[i];
  i = findIndexOfField(continuousFields, fieldName);
  return i >= 0 ? (*continuousFields)[i] : nullptr;
}

// Passes over computed functions and takes the first match, so for a repeated name it can give
// another field than findFieldByName does. It always scans and never uses the index.
QRXField* QRXDResult::findDataFieldByName(const char* fieldName) const {
  if (fieldName == nullptr) return nullptr;
  if (ownFields != nullptr) return firstDataField(ownFields, fieldName);
  QRXField* f = firstDataField(discreteFields, fieldName);
  return f != nullptr ? f : firstDataField(continuousFields, fieldName);
}

// Gives the first match, continuous fields before discrete ones. A list without an indicator array
// is left out here, whereas listFields reads it as all active; a search for QRX_FRI_ACTIVE
// therefore finds nothing in such a list.
QRXField* QRXDResult::findFieldByIndicator(QRXFieldResIndicator value) const {
  if (continuousFields != nullptr && continuousIndicators != nullptr) {
    for (int32_t i = 0; i < continuousFields->size(); ++i) {
      if ((*continuousIndicators)[i] == value) return (*continuousFields)[i];
    }
  }
  if (discreteFields != nullptr && discreteIndicators != nullptr) {
    for (int32_t i = 0; i < discreteFields->size(); ++i) {
      if ((*discreteIndicators)[i] == value) return (*discreteFields)[i];
    }
  }
  return nullptr;
}

// A missing indicator array reads as all active: the writers and list
// builders then agree with what initialize would have made.
void QRXDResult::listFields(QRXArray<QRXField*>& out,
                            int (*wanted)(QRXFieldResIndicator, const QRXField*)) const {
  // Discrete fields come first, then continuous ones, each in list order. wanted is a plain
  // function pointer, so the lambdas passed in cannot capture anything.
  if (discreteFields != nullptr) {
    for (int32_t i = 0; i < discreteFields->size(); ++i) {
      const QRXFieldResIndicator r = discreteIndicators != nullptr ? (*discreteIndicators)[i] : QRX_FRI_ACTIVE;
      if (wanted(r, (*discreteFields)[i])) out.addAsLast((*discreteFields)[i]);
    }
  }
  if (continuousFields != nullptr) {
    for (int32_t i = 0; i < continuousFields->size(); ++i) {
      const QRXFieldResIndicator r =
          continuousIndicators != nullptr ? (*continuousIndicators)[i] : QRX_FRI_ACTIVE;
      if (wanted(r, (*continuousFields)[i])) out.addAsLast((*continuousFields)[i]);
    }
  }
}

// The caller deletes the returned array but not the fields in it; the same holds for the two list
// builders below.
QRXArray<QRXField*>* QRXDResult::getPredictedFields() const {
  QRXArray<QRXField*>* out = new QRXArray<QRXField*>(nullptr, 4);
  listFields(*out, [](QRXFieldResIndicator r, const QRXField* f) {
    // A computed function marked QRX_FRI_PREDICTED_DATA is left out, but one marked
    // QRX_FRI_PREDICTED is kept.
    return r == QRX_FRI_PREDICTED || (r == QRX_FRI_PREDICTED_DATA && !f->isComputedFunction()) ? 1 : 0;
  });
  return out;
}

QRXArray<QRXField*>* QRXDResult::getActiveFieldsForFeeder() const {
  QRXArray<QRXField*>* out = new QRXArray<QRXField*>(nullptr, 8);
  // Relies on the numeric order of the enum: every indicator from QRX_FRI_FEEDER_ONLY upwards is
  // taken, so a new enum value joins or misses this list by its number. getActiveUniqueFields does
  // the same from QRX_FRI_ACTIVE.
  listFields(*out, [](QRXFieldResIndicator r, const QRXField*) { return r >= QRX_FRI_FEEDER_ONLY ? 1 : 0; });
  return out;
}

QRXArray<QRXField*>* QRXDResult::getActiveUniqueFields() const {
  QRXArray<QRXField*>* out = new QRXArray<QRXField*>(nullptr, 8);
  listFields(*out, [](QRXFieldResIndicator r, const QRXField*) { return r >= QRX_FRI_ACTIVE ? 1 : 0; });
  return out;
}

// Stops at the first active field whose statistics fall short, so at most one message is given,
// and only if report is set. Without active fields the answer is 1.
int QRXDResult::basicStatsComplete(int report) const {
  qrxAutoPtr<QRXArray<QRXField*>> active(getActiveUniqueFields());
  for (int32_t i = 0; i < active->size(); ++i) {
    const QRXField* f = (*active)[i];
    int ok = 0;
    // The field's type decides which statistics are tested, not the list it stands in.
    if (isDiscreteKind(f)) {
      const QRXDiscreteStatistics* s = f->getDiscrStatistics();
      ok = s != nullptr && s->isComplete();
    } else {
      const QRXNumericField* nf = dynamic_cast<const QRXNumericField*>(f);
      const QRXContinuousStatistics* s = nf != nullptr ? nf->getContStatistics() : nullptr;
      ok = s != nullptr && s->basicStatisticsComputed();
    }
    if (!ok) {
      if (report) QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2025, nameOrEmpty(name), f->getName());
      return 0;
    }
  }
  return 1;
}

// --- importances and correlations -------------------------------------------------

short QRXDResult::setFieldImportance(const QRXField* field, double importance) {
  // The range test is written as a negation so that NaN, for which every comparison is false, is
  // refused too. Both 0.0 and 1.0 are accepted.
  if (field == nullptr || !(importance >= 0.0 && importance <= 1.0)) return -1;
  int32_t index;
  QRXArray<double>** importances;
  int32_t count;
  // The type picks the list to search, so a field that stands only in the other list ends with -1.
  if (isDiscreteKind(field)) {
    index = findIndexOfField(discreteFields, field);
    importances = &discreteImportances;
    count = discreteFields != nullptr ? discreteFields->size() : 0;
  } else {
    index = findIndexOfField(continuousFields, field);
    importances = &continuousImportances;
    count = continuousFields != nullptr ? continuousFields->size() : 0;
  }
  if (index < 0) return -1;
  // The default of -1.0 lies outside the accepted range, so it cannot be mistaken for an
  // importance of 0.
  if (*importances == nullptr) *importances = new QRXArray<double>(-1.0, count);
  (*importances)->replaceAtPosition(index, importance);
  return 0;
}

short QRXDResult::setFieldImportances(const QRXArray<QRXField*>* fields,
                                      const QRXArray<double>* importances) {
  // Unlike setFieldIndicators this stops at the first failure, and importances set before it stay.
  // For A, null, B the value of A is stored, -1 is returned and B is not reached.
  if (fields == nullptr || importances == nullptr) return -1;
  for (int32_t i = 0; i < fields->size(); ++i) {
    const short rc = setFieldImportance((*fields)[i], (*importances)[i]);
    if (rc < 0) return rc;
  }
  return 0;
}

// Takes copies of the matrix and the pointer array, so the caller keeps its own; the fields
// themselves are not copied. There must be at least as many fields as matrix rows, and more are
// accepted.
short QRXDResult::addCorrelations(const QRXArray<QRXField*>* fields,
                                  const QRXDSymmMatrix<double>* matrix, int kind) {
  if (fields == nullptr || matrix == nullptr || !matrix->isSymmetric() ||
      fields->size() < matrix->getNbRows()) {
    return -1;
  }
  qrxAutoPtr<QRXDSymmMatrix<double>> matrixCopy(new QRXDSymmMatrix<double>(*matrix));
  qrxAutoPtr<QRXArray<QRXField*>> fieldsCopy(new QRXArray<QRXField*>(*fields));
  // The three arrays are made together and grow together: entry i of each describes the same
  // correlation.
  if (correlationMatrices == nullptr) {
    correlationMatrices = new QRXArray<QRXDSymmMatrix<double>*>(nullptr, 2);
    correlationFields = new QRXArray<QRXArray<QRXField*>*>(nullptr, 2);
    correlationKinds = new QRXArray<int32_t>(0, 2);
  }
  correlationMatrices->addAsLast(matrixCopy.get());
  matrixCopy.release();  // held there now
  correlationFields->addAsLast(fieldsCopy.get());
  fieldsCopy.release();  // held there now
  correlationKinds->addAsLast(kind);
  return 0;
}

// --- V6 indicator codes ------------------------------------------------------------

int32_t QRXDResult::cvtFieldIndicatorToV6(QRXFieldResIndicator indicator) {
  // Values from 0 up are stored as they are. A negative indicator without a case below becomes -5,
  // which cvtFieldIndicatorFromV6 reads back as QRX_FRI_NONE, so it does not survive writing and
  // reading.
  if (indicator >= 0) return indicator;
  switch (indicator) {
    case QRX_FRI_SUPPLEMENTARY:
      return -1;
    case QRX_FRI_PREDICTED:
      return -2;
    case QRX_FRI_GROUP:
      return -3;
    case QRX_FRI_PREDICTED_CLASS:
      return -4;
    default:
      return -5;
  }
}

QRXFieldResIndicator QRXDResult::cvtFieldIndicatorFromV6(int32_t code) {
  // Undoes cvtFieldIndicatorToV6 for codes from -4 up: QRX_FRI_PREDICTED is written as -2 and
  // comes back unchanged. Codes below -4 give QRX_FRI_NONE.
  if (code >= 0) return static_cast<QRXFieldResIndicator>(code);
  switch (code) {
    case -1:
      return QRX_FRI_SUPPLEMENTARY;
    case -2:
      return QRX_FRI_PREDICTED;
    case -3:
      return QRX_FRI_GROUP;
    case -4:
      return QRX_FRI_PREDICTED_CLASS;
    default:
      return QRX_FRI_NONE;
  }
}

// --- regression result ------------------------------------------------------------

QRXDRegressionResult::~QRXDRegressionResult() {}

// Reads nothing and returns 1, which is not 0 but also not negative, so a caller that tests only
// for rc < 0 does not see a failure. saveResults below answers in the same way.
short QRXDRegressionResult::loadResults(const QRXDMemData&, const QRXLangContext*) { return 1; }

short QRXDRegressionResult::saveResults(QRXUXMLostream&) { return 1; }
