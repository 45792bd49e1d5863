/*
 * Checks, stores and reloads quantile lists on top of the inherited field and partition
 * statistics. A quantile result validates its lists against the owner's statistics, copies them
 * and enters itself into the owner's list as its last step, so an object whose constructor failed
 * is never in that list and its creator must delete it. Writing puts the inherited section first,
 * then the bivariate field, then the quantile results, and loading follows the same order because
 * the later parts are checked against the fields and partitions read before them.
 */
#include "QRXDDescrStatsQuantResult.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "QRXBuffer.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClusteringResult.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXResultTexts.h"

namespace {

const char* textOrEmpty(const char* t) { return t != nullptr ? t : ""; }

// Six significant digits, for message texts only: 0.123456789 becomes 0.123457. Values written to
// the result file go through the stream's own precision instead.
std::string real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::string integer(int64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%i", static_cast<int>(v));
  return text;
}

// An empty list is stored as null, so a reader of the lists cannot tell an empty list from one
// that was not given.
QRXArray<double>* copyOrNull(const QRXArray<double>* a) {
  return a != nullptr && a->size() > 0 ? new QRXArray<double>(*a) : nullptr;
}

// The parameter given says how many of the three texts are passed on; the rest go as null. With
// given = 1, a2 and a3 are ignored whatever they hold.
short error(int32_t number, const std::string& a1 = std::string(), const std::string& a2 = std::string(),
            const std::string& a3 = std::string(), int given = 3) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, number, given >= 1 ? a1.c_str() : nullptr,
                           given >= 2 ? a2.c_str() : nullptr, given >= 3 ? a3.c_str() : nullptr);
}

}  // namespace

// --- partitions -------------------------------------------------------------------------

QRXDPartition::QRXDPartition(short& rc, const char* name, QRXDDescrStatsQuantResult* result)
    : QRXDBasicPartition(rc, name, result) {}

QRXDPartition::QRXDPartition(short& rc, const char* name, QRXDDescrStatsQuantResult* result,
                             const QRXArray<QRXContinuousStatistics*>* continuous,
                             const QRXArray<QRXDiscreteStatistics*>* discrete)
    : QRXDBasicPartition(rc, name, result, continuous, discrete) {}

QRXDPartition::~QRXDPartition() {}

// --- quantile results ----------------------------------------------------------------------

short QRXDQuantileResult::checkParameters(QRXDDescrStatsQuantResult* owner, const char* fieldName,
                                          const QRXArray<double>* limits, const QRXArray<double>* values,
                                          const QRXArray<double>* third, const QRXArray<double>* fourth) {
  // The owner comes first because the later checks use it, and its statistics must be complete
  // because the value ranges are taken from them.
  if (owner == nullptr) return error(2150, textOrEmpty(fieldName), "", "", 1);
  if (!owner->basicStatsComplete(0)) return error(2026, textOrEmpty(owner->getName()), "", "", 1);
  if (fieldName == nullptr) return error(2151, "", "", "", 0);
  const QRXContinuousStatistics* range = nullptr;
  const QRXArray<QRXNumericField*>* cont = owner->getContinuousFields();
  for (int32_t i = 0; cont != nullptr && i < cont->size(); ++i) {
    // Range stays null when the name is not among the continuous fields. The name itself is then
    // not rejected; just the minimum and maximum checks below are skipped.
    if (std::strcmp((*cont)[i]->getName(), fieldName) == 0) range = (*cont)[i]->getContStatistics();
  }
  const int32_t nLimits = limits != nullptr ? limits->size() : 0;
  // Starting at -1 lets a first limit of 0 pass the comparison with its predecessor.
  double previous = -1;
  for (int32_t i = 0; i < nLimits; ++i) {
    const double l = (*limits)[i];
    if (l < 0) return error(2152, fieldName, real(l), "", 2);
    // Limits must rise strictly: 0.25, 0.5, 0.5 ends in 2153 with 0.5 and 0.5. Written as a
    // negated comparison, the test also turns away NaN, which the test for negative limits lets
    // through.
    if (!(l > previous)) return error(2153, fieldName, real(previous), real(l));
    previous = l;
  }
  // Values may be missing altogether, but a given list needs one value per limit. Unlike limits,
  // values may repeat: 3, 3, 5 passes, while 3, 2 gives 2155.
  if (values != nullptr) {
    const int32_t nValues = values->size();
    if (nValues != nLimits) return error(2154, fieldName, integer(nLimits), integer(nValues));
    for (int32_t i = 0; i < nValues; ++i) {
      const double v = (*values)[i];
      if (i > 0 && v < (*values)[i - 1]) return error(2155, fieldName, real((*values)[i - 1]), real(v));
      if (range != nullptr && v < range->getMin()) return error(2156, fieldName, real(v), real(range->getMin()));
      if (range != nullptr && v > range->getMax()) return error(2157, fieldName, real(v), real(range->getMax()));
    }
  }
  // The two further lists are tested against the field's range alone; their length and order are
  // free.
  for (const QRXArray<double>* list : {third, fourth}) {
    for (int32_t i = 0; range != nullptr && list != nullptr && i < list->size(); ++i) {
      const double v = (*list)[i];
      if (v < range->getMin()) return error(2158, fieldName, real(v), real(range->getMin()));
      if (v > range->getMax()) return error(2159, fieldName, real(v), real(range->getMax()));
    }
  }
  return 0;
}

// On success the owner holds this object and later deletes it, so it must be created with new.
// After a negative rc it is not in the owner's list, and the members not yet set are null, which
// the destructor accepts.
QRXDQuantileResult::QRXDQuantileResult(short& rc, QRXDDescrStatsQuantResult* owner, const char* fieldName,
                                       const QRXArray<double>* limits, const QRXArray<double>* values,
                                       const QRXArray<double>* third, const QRXArray<double>* fourth) {
  rc = checkParameters(owner, fieldName, limits, values, third, fourth);
  if (rc < 0) return;
  mvFieldName = qrxNewStr(fieldName);
  mvLimits = copyOrNull(limits);
  mvValues = copyOrNull(values);
  mvThird = copyOrNull(third);
  mvFourth = copyOrNull(fourth);
  rc = owner->addQuantileResult(this);
}

QRXDQuantileResult::QRXDQuantileResult(short& rc, QRXDDescrStatsQuantResult* owner, std::istream& in) {
  // The count before the first entry is read with >>, which leaves its line end in the stream.
  // Without this get the field name would be read as an empty line.
  if (in.good()) in.get();
  char* line = nullptr;
  QRXBuffer::getLine(in, line, 0, 0);
  mvFieldName = line;
  mvLimits = QRXArrayIO<double>::loadNumeric(in);
  mvValues = QRXArrayIO<double>::loadNumeric(in);
  mvThird = QRXArrayIO<double>::loadNumeric(in);
  mvFourth = QRXArrayIO<double>::loadNumeric(in);
  // One test after all the reads is enough, since a failed stream stays failed. The lists are
  // looked at only once it has passed.
  if (in.fail()) {
    // A stream keeps a failed allocation to itself: the bad bit.
    if (in.bad()) QRXMsg::checkMemoryErrno();
    rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, textOrEmpty(owner->getResultFile()));
    return;
  }
  // Lists from a file pass the same checks as lists from a caller, so the owner's statistics must
  // be loaded before this constructor runs.
  rc = checkParameters(owner, mvFieldName, mvLimits, mvValues, mvThird, mvFourth);
  if (rc >= 0) rc = owner->addQuantileResult(this);
}

QRXDQuantileResult::~QRXDQuantileResult() {
  delete[] mvFieldName;
  delete mvLimits;
  delete mvValues;
  delete mvThird;
  delete mvFourth;
}

// The order of the name line and the lists is the order in which the stream constructor reads
// them. Number format and precision are those the caller set on the stream.
void QRXDQuantileResult::save(std::ostream& out) const {
  out << textOrEmpty(mvFieldName) << '\n';
  for (const QRXArray<double>* list : {mvLimits, mvValues, mvThird, mvFourth}) {
    QRXArrayIO<double>::saveNumeric(out, list);
  }
}

// --- the result -----------------------------------------------------------------------------

QRXDDescrStatsQuantResult::QRXDDescrStatsQuantResult(short& rc, const char* modelName, const char* fileName)
    : QRXDBasicDescrStatsResult(rc, modelName, fileName) {}

QRXDDescrStatsQuantResult::QRXDDescrStatsQuantResult(short& rc, const char* fileName)
    : QRXDBasicDescrStatsResult(rc, fileName) {
  if (rc < 0) return;
  std::ifstream in(fileName);
  // The same stream is handed on: loadResults leaves it just behind the section, where
  // loadAfterSection carries on.
  rc = loadResults(in);
  if (rc < 0) return;
  loadAfterSection(in);
}

QRXDDescrStatsQuantResult::~QRXDDescrStatsQuantResult() {
  freeQuantiles();
  delete[] mvBivarField;
}

// Resetting the pointer lets loadResults empty the object and fill it again, and the destructor
// run afterwards.
void QRXDDescrStatsQuantResult::freeQuantiles() {
  if (mvQuantiles == nullptr) return;
  for (int32_t i = 0; i < mvQuantiles->size(); ++i) delete (*mvQuantiles)[i];
  delete mvQuantiles;
  mvQuantiles = nullptr;
}

short QRXDDescrStatsQuantResult::loadResults(const QRXDMemData&, const QRXLangContext*) { return QRX_SEV_ERROR; }

short QRXDDescrStatsQuantResult::saveResults(QRXUXMLostream&) { return QRX_SEV_ERROR; }

const QRXDQuantileResult* QRXDDescrStatsQuantResult::getQuantileResult(const char* fieldName) const {
  for (int32_t i = 0; fieldName != nullptr && i < getNbOfQuantileResults(); ++i) {
    if (std::strcmp((*mvQuantiles)[i]->getFieldName(), fieldName) == 0) return (*mvQuantiles)[i];
  }
  return nullptr;
}

short QRXDDescrStatsQuantResult::addQuantileResult(QRXDQuantileResult* quantiles) {
  if (quantiles == nullptr) return 0;
  // One result per field name, compared exactly and with case. A rejected object is not stored and
  // stays with its creator.
  if (getQuantileResult(quantiles->getFieldName()) != nullptr) {
    return error(2160, textOrEmpty(name), quantiles->getFieldName(), "", 2);
  }
  if (mvQuantiles == nullptr) mvQuantiles = new QRXArray<QRXDQuantileResult*>(nullptr, 2);
  mvQuantiles->addAsLast(quantiles);
  return 0;
}

void QRXDDescrStatsQuantResult::removeQuantileResult(QRXDQuantileResult* quantiles) {
  const int32_t at = mvQuantiles != nullptr ? mvQuantiles->find(quantiles) : -1;
  if (at >= 0) mvQuantiles->removeAtPosition(at);
}

short QRXDDescrStatsQuantResult::setBivarStatsField(const char* fieldName) {
  // Handing back the pointer from getBivarStatsField must not reach the delete below, which would
  // free the text before it is copied. The null test keeps a null name from matching an unset
  // field.
  if (fieldName != nullptr && fieldName == mvBivarField) return 0;
  const bool known = fieldName != nullptr &&
                     (findIndexOfField(continuousFields, fieldName) >= 0 || findIndexOfField(discreteFields, fieldName) >= 0);
  if (!known) return error(2161, textOrEmpty(fieldName), textOrEmpty(name), "", 2);
  // Reached only for a known field, so a rejected name leaves the earlier choice in place.
  delete[] mvBivarField;
  mvBivarField = qrxNewStr(fieldName);
  return 0;
}

short QRXDDescrStatsQuantResult::updateStatsWithCreate(const char* partitionName, int32_t index) {
  const int32_t p = getNbOfPartitions();
  // With two partitions, 0 and 1 update an existing one, 2 creates the third and updates it, and 3
  // gives 2162.
  if (index > p) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2162, textOrEmpty(name), textOrEmpty(partitionName),
                             integer(p).c_str(), integer(index).c_str());
  }
  if (index == p) {
    if (partitions == nullptr) partitions = new QRXArray<QRXDBasicPartition*>(nullptr, 2);
    short rc = 0;
    QRXDPartition* partition = new QRXDPartition(rc, partitionName, this);
    if (rc < 0) {
      delete partition;
      return rc;
    }
  }
  return updateStatistics(index);
}

short QRXDDescrStatsQuantResult::save() {
  if (resultFile == nullptr || *resultFile == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2024);
  // Opening with trunc empties an existing file at once, so a later failure does not bring the old
  // contents back.
  std::fstream file(resultFile, std::ios::in | std::ios::out | std::ios::trunc);
  file.precision(16);
  if (!file.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, resultFile);
  const short rc = saveResults(file);
  if (rc < 0) return rc;
  saveResultRest(file);
  const short embedded = saveEmbeddedData(file);
  if (embedded < 0) return embedded;
  // Closing flushes the buffer and can fail itself, so the state is tested again afterwards. That
  // test also catches write errors from the steps above.
  if (file.good()) file.close();
  if (!file.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, resultFile);
  return 0;
}

short QRXDDescrStatsQuantResult::saveResults(std::ostream& out) {
  // The classic locale keeps the decimal point and leaves out digit grouping whatever the global
  // locale is; loadResults sets the same one.
  out.imbue(std::locale::classic());
  writeCommonHeader(out);
  out << QRX_V6_DESCR_STATS_QUANT_RESULTS << " 2.0\n";
  if (!out.good()) return QRX_SEV_ERROR;
  const short rc = saveResultsV6(out, 0);
  if (rc < 0) return rc;
  // A set field is written as, say, "1 AGE GROUP". The loader reads the flag, skips one blank and
  // takes the rest of the line, so names may contain blanks.
  if (mvBivarField != nullptr && *mvBivarField != '\0') {
    out << "1 " << mvBivarField << '\n';
  } else {
    out << "0\n";
  }
  out << getNbOfQuantileResults() << '\n';
  for (int32_t i = 0; i < getNbOfQuantileResults(); ++i) (*mvQuantiles)[i]->save(out);
  return rc;
}

short QRXDDescrStatsQuantResult::loadResults(std::istream& in) {
  if (!in.good()) {
    // A stream keeps a failed allocation to itself: the bad bit.
    if (in.bad()) QRXMsg::checkMemoryErrno();
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, textOrEmpty(resultFile));
  }
  in.imbue(std::locale::classic());
  QRXBuffer::clearAuxBuffer();
  short rc = readCommonHeader(in);
  if (rc < 0) return rc;
  if (!QRXBuffer::checkToken(in, QRX_V6_DESCR_STATS_QUANT_RESULTS, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  if (!QRXBuffer::checkToken(in, "2.0", QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  // Old quantile results and the old bivariate field go only after the keyword and version have
  // matched.
  freeQuantiles();
  delete[] mvBivarField;
  mvBivarField = nullptr;
  double value = 0;
  QRXArray<char*>* names = nullptr;
  QRXArray<QRXArray<QRXContinuousStatistics*>*>* continuous = nullptr;
  QRXArray<QRXArray<QRXDiscreteStatistics*>*>* discrete = nullptr;
  int32_t fieldCount = 0;
  LoadedLists owned(fieldCount, names, continuous, discrete);
  rc = QRXDBasicDescrStatsResult::loadResults(in, 2, value, names, continuous, discrete, fieldCount);
  initialized = 1;
  for (int32_t i = 0; rc >= 0 && names != nullptr && i < names->size(); ++i) {
    QRXDPartition* partition = new QRXDPartition(rc, (*names)[i], this, (*continuous)[i], (*discrete)[i]);
    if (rc < 0) delete partition;
  }
  // Released after the loop, which still reads the names and statistics, and before rc is tested,
  // so that both outcomes pass here.
  owned.dispose();
  if (rc < 0) return rc;
  int32_t flag = 0;
  if (!(in >> flag)) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, textOrEmpty(resultFile));
  if (flag >= 1) {
    in.get();
    char* line = nullptr;
    QRXBuffer::getLine(in, line, 0, 0);
    rc = setBivarStatsField(line);
    delete[] line;
    if (rc < 0) return rc;
  }
  int32_t count = 0;
  if (!(in >> count)) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, textOrEmpty(resultFile));
  for (int32_t i = 0; i < count; ++i) {
    // A successful constructor has already entered the object into mvQuantiles, so the pointer
    // needs no further care here. Entries read before a failing one stay in the result.
    QRXDQuantileResult* quantiles = new QRXDQuantileResult(rc, this, in);
    if (rc < 0) {
      delete quantiles;
      return rc;
    }
  }
  return 0;
}
