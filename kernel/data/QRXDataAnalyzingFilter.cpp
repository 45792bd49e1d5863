/*
 * Passes records on from an input and gathers what is needed to suggest which fields to leave out
 * of mining. A record read feeds the inherited statistics and, during the first pass, a matrix
 * cell or count table for the analysed pairs of fields; rewind and close gather the statistics and
 * then derive decisions. Tests on single fields come first, and the fields that pass them are
 * compared by correlation. Fields, usages and decisions are parallel vectors in name order, and
 * the matrix and pair tables use the same indices, so removing a field has to move them together.
 */
#include "QRXDataAnalyzingFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "QRXContinuousStatistics.h"
#include "QRXDResult.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXMiningParameters.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXString.h"
#include "QRXTrace.h"

namespace {

// Marks a pair without a correlation. It lies outside -1 to 1, so it cannot be mistaken for a
// coefficient, and being negative it cannot be mistaken for the number of a pair table either.
constexpr double kNoCorrelation = -99.0;

bool isNumericType(QRX_FieldType t) {
  return t == QRX_FT_CONTINUOUS || t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC;
}

// Overlaps with isNumericType: the types discrete numeric and numeric answer true to both. The
// order in which callers ask therefore decides how such a field is treated; for pairs the numeric
// question comes first.
bool isDiscreteType(QRX_FieldType t) {
  return t == QRX_FT_CATEGORICAL || t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC ||
         t == QRX_FT_BINARY;
}

bool isCategoricalType(QRX_FieldType t) { return t == QRX_FT_CATEGORICAL || t == QRX_FT_BINARY; }

bool hasValue(const QRXField* f) { return f->isValidValue() != 0; }

std::string realText(double value) {
  int status = 0;
  const QRXString text = QRXString::fromRealC(value, status, 15, 100);
  return std::string(text.c_str(), text.length());
}

short raiseFor(int32_t number, const QRXField* field) {
  // The field tests may run where no message instance exists.
  if (!QRXMsg::instanceExists()) return QRX_SEV_ERROR;
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, number, field->getName());
}

// The type test has to precede the cast, which is unchecked. A field that is not numeric gives
// null, and callers treat that as missing statistics.
const QRXContinuousStatistics* contStats(const QRXField* f) {
  return isNumericType(f->getFieldType()) ? static_cast<const QRXNumericField*>(f)->getContStatistics()
                                          : nullptr;
}

// Compares whole names, case included. The position is written only on a hit, so a caller's start
// value survives a miss.
bool nameIn(const QRXArray<char*>* names, const char* name, int32_t* position = nullptr) {
  if (names == nullptr || name == nullptr) return false;
  for (int32_t i = 0; i < names->size(); ++i) {
    if ((*names)[i] != nullptr && std::strcmp((*names)[i], name) == 0) {
      if (position != nullptr) *position = i;
      return true;
    }
  }
  return false;
}

// Sum and sum of squares of a numeric field's values in the first pass.
void valueSums(const QRXField* f, double& sum, double& squares) {
  sum = 0;
  squares = 0;
  // A continuous field has running sums. Other numeric fields are summed from their value counts:
  // the values 2 and 5 with the frequencies 3 and 1 give the sum 11 and the squares 12 + 25 = 37.
  if (f->getFieldType() == QRX_FT_CONTINUOUS) {
    if (const QRXContinuousStatistics* s = contStats(f)) {
      sum = s->getValuesSum();
      squares = s->getSquaresSum();
    }
    return;
  }
  const QRXDiscreteStatistics* s = f->getDiscrStatistics();
  QRXArray<double>* values = f->getAllRealValues();
  if (s != nullptr && values != nullptr) {
    for (int32_t k = 0; k < values->size(); ++k) {
      const double c = static_cast<double>(s->getFrequency(k));
      sum += (*values)[k] * c;
      squares += (*values)[k] * (*values)[k] * c;
    }
  }
  // The array of real values is the caller's to delete; its k-th value belongs to the k-th
  // frequency.
  delete values;
}

}  // namespace

// The parameters must not be null, as the base class already gets its input from them. They are
// kept as a pointer and used again when the correlations are delivered, so they have to outlive
// that step.
QRXDataAnalyzingFilter::QRXDataAnalyzingFilter(short, const QRXMiningParameters* parameters,
                                               int activeOnly)
    : QRXInStatisticsFilter(parameters->getDataSourceInput()), mvParameters(parameters) {
  const QRXArray<char*>* active = parameters->getActiveFields();
  const QRXArray<QRXFieldUsageType>* activeUsage = parameters->getActiveUsageTypes();
  QRXArray<char*> names(nullptr, 2);
  if (activeOnly) {
    for (int32_t i = 0; active != nullptr && i < active->size(); ++i) {
      // Without a list of usage types the active fields are taken whatever their usage.
      if (activeUsage == nullptr || (*activeUsage)[i] == QRX_FUT_SYSTEM) names.addAsLast((*active)[i]);
    }
  } else if (parameters->getStatisticsFields() != nullptr) {
    names = *parameters->getStatisticsFields();
  }
  setWithStatistics(&names);
  QRXArray<QRXField*>* fields = mvInput->getFields(names);
  for (int32_t i = 0; i < fields->size(); ++i) mvFields.push_back((*fields)[i]);
  delete fields;
  // The sort fixes the index of a field for the matrix, the pair tables and the decisions. It also
  // settles ties between correlated fields, where the earlier name stays.
  std::stable_sort(mvFields.begin(), mvFields.end(), [](const QRXField* a, const QRXField* b) {
    return std::strcmp(a->getName(), b->getName()) < 0;
  });
  // Usage 0 means that the field is to be tested. Another number, such as the -1 of a
  // supplementary field, makes the single-field tests pass over it. A field in neither list keeps
  // 0.
  mvUsage.assign(mvFields.size(), 0);
  if (!activeOnly) {
    for (size_t f = 0; f < mvFields.size(); ++f) {
      const char* name = mvFields[f]->getName();
      int32_t position = -1;
      if (nameIn(active, name, &position)) {
        mvUsage[f] = activeUsage != nullptr ? (*activeUsage)[position] : 0;
      } else if (nameIn(parameters->getSupplementaryFields(), name)) {
        mvUsage[f] = -1;
      }
    }
  }
  resetMatrix(fieldCount());
  mvDecisions.assign(mvFields.size(), QRX_DAF_DECISION());
}

QRXDataAnalyzingFilter::~QRXDataAnalyzingFilter() = default;

// Starts with the marker in the cells and no pair tables. The diagonal is not a pair, so 4 fields
// give 4 * 3 / 2 = 6 table places; below 2 fields there are none.
void QRXDataAnalyzingFilter::resetMatrix(int32_t n) {
  mvCorrelations = std::make_unique<QRXDSymmMatrix<double>>(n);
  mvCorrelations->setOffDiagDefault(kNoCorrelation);
  mvPairCount = n < 2 ? 0 : n * (n - 1) / 2;
  mvPairTables.clear();
  mvPairTables.resize(static_cast<size_t>(mvPairCount));
}

// Compares pointers, not names: a field of the same name from another input is not found.
int32_t QRXDataAnalyzingFilter::findIndexOfField(const QRXField* field) const {
  if (field == nullptr) return -1;
  for (int32_t i = fieldCount() - 1; i >= 0; --i) {
    if (mvFields[static_cast<size_t>(i)] == field) return i;
  }
  return -1;
}

// One field under test is enough, since it may turn out to repeat a field that is not tested
// itself. Only pairs of two untested fields are left out.
bool QRXDataAnalyzingFilter::pairAnalysed(int32_t j, int32_t i) const {
  return mvUsage[static_cast<size_t>(j)] == 0 || mvUsage[static_cast<size_t>(i)] == 0;
}

// Changes where records are read from; the fields chosen in the constructor remain those being
// analysed.
short QRXDataAnalyzingFilter::addFilter(const QRXInputFilter* filter) {
  mvInput = const_cast<QRXInputFilter*>(filter);
  return 0;
}

// --- reading ------------------------------------------------------------------

short QRXDataAnalyzingFilter::open() {
  // The statistics are set up before the input opens, and the decisions made here rest on what is
  // known before a record is read.
  initStatistics();
  const short status = mvInput->open();
  if (status < 0) return status;
  return calcAllSuggestions();
}

int QRXDataAnalyzingFilter::getNextRecord() {
  if (!mvInput->getNextRecord()) return 0;
  updateStatistics();
  updateCorrelations();
  return 1;
}

// Skipped records go past the statistics and the pair tables, so they do not count in the
// decisions.
int QRXDataAnalyzingFilter::skipRecord(int32_t n) { return mvInput->skipRecord(n); }

short QRXDataAnalyzingFilter::rewind() {
  // Gathering comes first because calcAllSuggestions chooses its tests by mvPassCount and reads
  // the gathered statistics. If the decisions fail, the input is not rewound.
  gatherStats();
  const short status = calcAllSuggestions();
  if (status < 0) return status;
  return mvInput->rewind();
}

void QRXDataAnalyzingFilter::close() {
  gatherStats();
  // The status is dropped so that the input is closed in either case.
  calcAllSuggestions();
  mvInput->close();
}

// Runs up to the given number of passes and stops early once the statistics are complete. Neither
// success nor failure closes the input here; that remains for the caller. With 0 passes it only
// opens.
short QRXDataAnalyzingFilter::doPass(int32_t passes) {
  const int32_t size = mvInput->getInputSize();
  // Progress is reported after each tenth of the input: 1000 records give a step of 100. Below 10
  // records the step is 0, which switches the reports off and keeps the remainder below from
  // dividing by 0.
  const int32_t step = size < 1 ? 0 : size / 10;
  if (QRXTrace::getInstance().getTraceLevel() >= QRXTRC_MOST) {
    std::ostringstream line;
    line << "DAF::doPass(" << passes << ") - begin";
    QRXTrace::getInstance().trace(line, QRX_KERNEL, QRXTRC_MOST);
  }
  const short opened = open();
  if (opened < 0) return opened;
  int32_t ended = 0;
  while (!statisticsCompleted() && ended < passes) {
    if (!QRXMsg::instanceExists()) return QRX_SEV_ERROR;
    QRXMsg& msg = QRXMsg::getInstance();
    if (reportIteration(msg, ended + 1) == QRX_CANCEL_REQUEST_FOUND)
      return msg.iexception(QRX_SEV_ERROR, QRX_DACC, 2768);
    int32_t read = 0;
    double progress = 0.0;
    while (getNextRecord()) {
      ++read;
      if (step > 0 && read % step == 0) {
        progress += 0.1;
        if (reportProgress(msg, progress) == QRX_CANCEL_REQUEST_FOUND)
          return msg.iexception(QRX_SEV_ERROR, QRX_DACC, 2768);
      }
    }
    // A pass has to reach the end of the input and deliver at least one record; an empty input is
    // therefore an error and not an analysis without findings.
    if (mvInput->getState() != QRX_ST_END || read == 0) {
      const char* name = qrxDataInputName(mvInput);
      return msg.iexception(QRX_SEV_ERROR, QRX_DACC, 2049, name != nullptr ? name : "");
    }
    // The rewind also ends the analysis of the pass: it gathers the statistics and updates the
    // decisions, so it is needed after the last pass too.
    const short rewound = rewind();
    if (rewound < 0) return rewound;
    ++ended;
  }
  return opened;
}

QRXCancelState QRXDataAnalyzingFilter::reportIteration(QRXMsg& msg, int32_t iteration) {
  return msg.iupdateStatusIteration(iteration, 0.0);
}

QRXCancelState QRXDataAnalyzingFilter::reportProgress(QRXMsg& msg, double progress) {
  return msg.iupdateStatusProgress(progress);
}

// Works in the first pass only, because later passes would count the same records again. Until
// completeCorrelations runs, a cell holds a running cross sum for two numeric fields and the
// number of a count table for two discrete ones.
void QRXDataAnalyzingFilter::updateCorrelations() {
  if (!mvEnabled || statisticsCompleted() || mvPassCount != 0) return;
  const int32_t n = fieldCount();
  const bool first = mvInput->getRecordNumber() < 2;
  for (int32_t j = 0; j < n; ++j) {
    const QRXField* fj = mvFields[static_cast<size_t>(j)];
    const QRX_FieldType tj = fj->getFieldType();
    for (int32_t i = j + 1; i < n; ++i) {
      if (!pairAnalysed(j, i)) continue;
      const QRXField* fi = mvFields[static_cast<size_t>(i)];
      const QRX_FieldType ti = fi->getFieldType();
      const bool valid = hasValue(fj) && hasValue(fi);
      if (isNumericType(tj) && isNumericType(ti)) {
        // The cross sum starts at the source's first record, whether or not
        // that record has both values.
        double sum = first ? 0.0 : mvCorrelations->getElement(j, i);
        if (valid) sum += fj->getRealValue() * fi->getRealValue();
        mvCorrelations->setElement(j, i, sum);
      } else if (isDiscreteType(tj) && isDiscreteType(ti)) {
        if (!valid) continue;
        // Pair numbers start at 1 and vector places at 0, hence the p - 1. A number above 0 in the
        // cell tells that a table exists.
        const int32_t p = pairNumber(j, i, n);
        std::unique_ptr<PairTable>& table = mvPairTables[static_cast<size_t>(p - 1)];
        if (table == nullptr) {
          table = std::make_unique<PairTable>(2, 2);
          mvCorrelations->setElement(j, i, p);
        }
        // The fields may have learned new values since the last record, so the table has to grow
        // before it is indexed. Rows stand for the values of field j and columns for those of
        // field i.
        fitTable(*table, fj, fi);
        const int32_t r = fj->getIndexValue();
        const int32_t c = fi->getIndexValue();
        if (r >= 0 && c >= 0 && r < table->getNbRows() && c < table->getNbCols())
          table->setElement(r, c, table->getElement(r, c) + 1);
      } else {
        const double cell = mvCorrelations->getElement(j, i);
        // The pair no longer has a common kind, for instance when a field that counted as discrete
        // has become continuous. A cell above 0 is then the number of a table begun earlier, which
        // is dropped together with its number.
        if (cell > 0) {
          mvPairTables[static_cast<size_t>(static_cast<int32_t>(cell) - 1)].reset();
          mvCorrelations->setElement(j, i, kNoCorrelation);
        }
      }
    }
  }
}

void QRXDataAnalyzingFilter::fitTable(PairTable& table, const QRXField* rowField,
                                      const QRXField* colField) const {
  // Sizes grow by doubling, so that a field learning one value after another does not enlarge the
  // table each time. A table of 2 by 2 that needs 5 rows and 3 columns becomes 8 by 4.
  const int32_t rows = std::max<int32_t>(rowField->getNbValues(), 1);
  const int32_t cols = std::max<int32_t>(colField->getNbValues(), 1);
  int32_t r = table.getNbRows();
  int32_t c = table.getNbCols();
  while (r < rows) r *= 2;
  while (c < cols) c *= 2;
  if (r != table.getNbRows() || c != table.getNbCols()) table.enlarge(r, c);
}

// Replaces the sums and table numbers in the matrix by coefficients and hands them to the result.
// It must run once only per analysis, since it reads the same cells that it overwrites.
short QRXDataAnalyzingFilter::completeCorrelations() {
  if (!mvEnabled || mvPassCount != 1) return 0;
  const int32_t n = fieldCount();
  const int64_t records = mvInput->getInputSize();
  const double N = static_cast<double>(records);
  for (int32_t j = 0; j < n; ++j) {
    const QRXField* fj = mvFields[static_cast<size_t>(j)];
    for (int32_t i = j + 1; i < n; ++i) {
      if (!pairAnalysed(j, i)) continue;
      const QRXField* fi = mvFields[static_cast<size_t>(i)];
      if (isNumericType(fj->getFieldType()) && isNumericType(fi->getFieldType())) {
        double sj, qj, si, qi;
        valueSums(fj, sj, qj);
        valueSums(fi, si, qi);
        const double cross = mvCorrelations->getElement(j, i);
        double r = 0.0;
        if (records > 0) {
          // For the value pairs (1, 2), (2, 4) and (3, 6) the sums are 6 and 12, the squares 14
          // and 56 and the cross sum 28. This gives d = (56 - 48) * (14 - 12) = 16 and r = (28 -
          // 24) / 4 = 1. A constant field makes d 0 and leaves r at 0, which avoids the division.
          const double d = (qi - si * si / N) * (qj - sj * sj / N);
          if (d > 0) r = (cross - sj * si / N) / std::sqrt(d);
        }
        mvCorrelations->setElement(j, i, r);
      } else if (isDiscreteType(fj->getFieldType()) && isDiscreteType(fi->getFieldType())) {
        std::unique_ptr<PairTable>& table =
            mvPairTables[static_cast<size_t>(pairNumber(j, i, n) - 1)];
        const QRXDiscreteStatistics* dj = fj->getDiscrStatistics();
        const QRXDiscreteStatistics* di = fi->getDiscrStatistics();
        double value = 0.0;
        if (records > 1 && table != nullptr && dj != nullptr && di != nullptr) {
          // Counts are whole numbers; 64 bits keep their products exact.
          double chi = 0.0;
          for (int32_t k = 0; k < dj->getNumberOfBuckets(); ++k) {
            for (int32_t l = 0; l < di->getNumberOfBuckets(); ++l) {
              // The count expected if the two fields were independent: frequencies of 50 and 40
              // among 100 records give 20. An expected count of 0 is passed over, as it is the
              // divisor below.
              const int64_t e = dj->getFrequency(k) * di->getFrequency(l) / records;
              if (e <= 0) continue;
              // The table grew only with records where both values were valid, so a bucket beyond
              // its edge has simply not been seen in a pair.
              const int64_t o = k < table->getNbRows() && l < table->getNbCols()
                                    ? table->getElement(k, l)
                                    : 0;
              chi += static_cast<double>((o - e) * (o - e) / e);
            }
          }
          value = chi / (chi + N * N) * static_cast<double>(records / (records - 1));
        }
        mvCorrelations->setElement(j, i, value);
        // The cell now holds the coefficient instead of the table number, so the counts are no
        // longer needed.
        table.reset();
      }
    }
  }
  QRXDResult* result = mvParameters->getResult();
  // Without a result object the coefficients still stay in the matrix, where calcAllSuggestions
  // reads them.
  if (result == nullptr) return 0;
  QRXArray<QRXField*> fields(nullptr, n);
  for (QRXField* f : mvFields) fields.addAsLast(f);
  return result->addCorrelations(&fields, mvCorrelations.get(), 0);
}

// --- decisions ----------------------------------------------------------------

const QRXDataAnalyzingFilter::FieldTest QRXDataAnalyzingFilter::kFieldTests[3] = {
    {&QRXDataAnalyzingFilter::isKeyField, QRX_DAF_KEY},
    {&QRXDataAnalyzingFilter::isSingleValuedField, QRX_DAF_SINGLE_VALUED},
    {&QRXDataAnalyzingFilter::hasTooManyMissingValues, QRX_DAF_MISSING}};

// Decides field by field first and compares pairs only when mvPassCount is 1 and no field test has
// failed. A failure does not stop the other fields from being tested; the last negative status is
// returned.
short QRXDataAnalyzingFilter::calcAllSuggestions() {
  if (mvPassCount > 1 || mvDecided) return 0;
  short remembered = 0;
  for (size_t f = 0; f < mvFields.size(); ++f) {
    QRX_DAF_DECISION& d = mvDecisions[f];
    // A suggestion to deactivate is final: later statistics do not bring the field back.
    if (d.suggestion == QRX_DAF_DEACTIVATE) continue;
    d.correlatedField = nullptr;
    if (mvUsage[f] != 0) {
      d = {QRX_DAF_KEEP, QRX_DAF_USAGE, 1.0, nullptr};
      continue;
    }
    // The first test that hits decides; no hit keeps the field with the
    // strongest finding's complement as confidence. A test that fails
    // leaves the decision as it was.
    QRX_DAF_DECISION made = {QRX_DAF_KEEP, QRX_DAF_NO_REASON, 1.0, nullptr};
    double most = 0.0;
    short s = 0;
    for (const FieldTest& t : kFieldTests) {
      // Both are reset for each test because a test that does not apply returns without writing
      // them.
      int flag = 0;
      double confidence = 0.0;
      s = (this->*t.test)(mvFields[f], flag, confidence);
      // Only a negative status is a failure; the key test also returns 1 when it has run normally.
      if (s < 0) break;
      if (flag) {
        made = {QRX_DAF_DEACTIVATE, t.reason, confidence, nullptr};
        break;
      }
      most = std::max(most, confidence);
      // If the three tests find 0.3, 0.1 and 0.2 without a hit, the strongest is 0.3 and the field
      // is kept with the confidence 0.7.
      made.confidence = 1.0 - most;
    }
    if (s < 0)
      remembered = s;
    else
      d = made;
  }
  if (remembered < 0) return remembered;
  const short completed = completeCorrelations();
  if (mvPassCount != 1) return completed;
  // Keeps a later rewind or close from coming here again, when the cells already hold coefficients
  // and would be taken for cross sums.
  mvDecided = true;
  const int32_t n = fieldCount();
  // A candidate is a field that no pair has settled yet. Fields deactivated by the single tests
  // are not candidates, so their pairs do not enter the list.
  std::vector<bool> candidate(mvFields.size());
  for (size_t f = 0; f < mvFields.size(); ++f)
    candidate[f] = mvDecisions[f].suggestion == QRX_DAF_KEEP;
  std::vector<QRX_DAF_CORRELATION_CELL> cells;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = j + 1; i < n; ++i) {
      if (!candidate[static_cast<size_t>(j)] || !candidate[static_cast<size_t>(i)]) continue;
      const double c = mvCorrelations->getElement(j, i);
      // The sign is dropped, as a strong negative correlation makes a field just as redundant:
      // -0.9 ranks like 0.9.
      if (c != kNoCorrelation && std::fabs(c) >= cvCorrelThreshold)
        cells.push_back({j, i, std::fabs(c)});
    }
  }
  std::stable_sort(cells.begin(), cells.end(),
                   [](const QRX_DAF_CORRELATION_CELL& a, const QRX_DAF_CORRELATION_CELL& b) {
                     return a.correlation < b.correlation;
                   });
  // Walks from the strongest pair down, so that a field is settled by its closest partner. Both
  // fields of a settled pair leave the candidates, and a later pair with neither field open is
  // passed over.
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    const size_t j = static_cast<size_t>(cell->first);
    const size_t i = static_cast<size_t>(cell->second);
    if (!candidate[j] && !candidate[i]) continue;
    // One field was settled by a stronger pair and is not judged again; the open one is
    // deactivated and names the settled one as its partner.
    if (candidate[j] != candidate[i]) {
      const size_t out = candidate[j] ? j : i;
      const size_t other = candidate[j] ? i : j;
      mvDecisions[out] = {QRX_DAF_DEACTIVATE, QRX_DAF_CORRELATED, cell->correlation, mvFields[other]};
    } else {
      double smoothJ, missingJ, smoothI, missingI;
      short s = getFieldDistributionSmoothnessL2(mvFields[j], smoothJ, missingJ);
      if (s >= 0) s = getFieldDistributionSmoothnessL2(mvFields[i], smoothI, missingI);
      if (s < 0) {
        remembered = s;
        // Without scores the pair stays open, so that weaker pairs can still settle its fields.
        continue;
      }
      const double scoreJ = (1 - missingJ) * smoothJ;
      const double scoreI = (1 - missingI) * smoothI;
      // The field with the better filled and more even distribution stays: 10 % missing and
      // smoothness 0.8 score 0.72, which beats 0.7 for a complete field of smoothness 0.7. On a
      // tie field j stays, the earlier one in name order.
      const size_t stay = scoreI > scoreJ ? i : j;
      const size_t out = stay == j ? i : j;
      mvDecisions[stay].confidence = cell->correlation;
      mvDecisions[out] = {QRX_DAF_DEACTIVATE, QRX_DAF_CORRELATED, cell->correlation, mvFields[stay]};
    }
    candidate[j] = false;
    candidate[i] = false;
  }
  return remembered < 0 ? remembered : completed;
}

// Before the first pass is complete the L1 form has to judge without gathered frequencies; from
// then on the L2 form uses them. The two tests below switch in the same way.
short QRXDataAnalyzingFilter::isKeyField(const QRXField* field, int& flag, double& confidence) const {
  return mvPassCount >= 1 ? isKeyFieldL2(field, flag, confidence) : isKeyFieldL1(field, flag, confidence);
}

short QRXDataAnalyzingFilter::isSingleValuedField(const QRXField* field, int& flag,
                                                  double& confidence) const {
  return mvPassCount >= 1 ? isSingleValuedFieldL2(field, flag, confidence)
                          : isSingleValuedFieldL1(field, flag, confidence);
}

short QRXDataAnalyzingFilter::hasTooManyMissingValues(const QRXField* field, int& flag,
                                                      double& confidence) const {
  return mvPassCount >= 1 ? hasTooManyMissingValuesL2(field, flag, confidence)
                          : hasTooManyMissingValuesL1(field, flag, confidence);
}

short QRXDataAnalyzingFilter::isKeyFieldL2(const QRXField* field, int& flag,
                                           double& confidence) const {
  if (!isCategoricalType(field->getFieldType()) || flag) return 1;
  const int32_t maximum = field->getMaxNbOfDiscreteValues();
  // Only a field whose dictionary has reached its limit of values is examined; with fewer values
  // it returns without a finding.
  if (field->getNbValues() != maximum) return 1;
  const QRXDiscreteStatistics* s = field->getDiscrStatistics();
  if (s == nullptr) {
    flag = 0;
    confidence = 0;
    return raiseFor(2110, field);
  }
  const double sum = static_cast<double>(s->getSumOfFrequencies());
  // Equals the maximum divided by the number of counted values. With a maximum of 100 and 125
  // counted values it is 1 - 25 / 125 = 0.8: the fewer repetitions, the closer to 1.
  confidence = sum > 0 ? 1.0 - (sum - maximum) / sum : 0.0;
  flag = confidence >= cvKeyThreshold ? 1 : 0;
  return 1;
}

short QRXDataAnalyzingFilter::isSingleValuedFieldL2(const QRXField* field, int& flag,
                                                    double& confidence) const {
  flag = 0;
  confidence = 0;
  if (isDiscreteType(field->getFieldType())) {
    const QRXDiscreteStatistics* s = field->getDiscrStatistics();
    if (s == nullptr) return raiseFor(2110, field);
    int64_t largest = 0;
    for (int32_t k = 0; k < s->getNumberOfBuckets(); ++k) largest = std::max(largest, s->getFrequency(k));
    const int64_t total = s->getTotalFrequency();
    // The share of the most frequent value among the total: 90 of 100 gives 0.9. A total of 0
    // gives no finding.
    confidence = total > 0 ? static_cast<double>(largest) / static_cast<double>(total) : 0.0;
    flag = confidence >= cvPercRecThreshold ? 1 : 0;
    return 0;
  }
  const QRXContinuousStatistics* s = contStats(field);
  if (s == nullptr) return raiseFor(2109, field);
  const double mean = s->getMean();
  const double range = s->getMax() - s->getMin();
  // A mean of 0 cannot serve as the divisor below, so the range alone decides here: a range of 0
  // is a hit with confidence 1, another range is none with 0.
  if (mean == 0) {
    flag = range == 0 ? 1 : 0;
    confidence = flag;
    return 0;
  }
  const double e = std::sqrt(s->getSquaresSum()) / (mean * mean);
  flag = e <= cvStdDevThreshold && range <= cvRangeThreshold ? 1 : 0;
  confidence = (2 - e - range) / 2;
  return 0;
}

short QRXDataAnalyzingFilter::hasTooManyMissingValuesL2(const QRXField* field, int& flag,
                                                        double& confidence) const {
  flag = 0;
  confidence = 0;
  double total = 0;
  double present = 0;
  if (isDiscreteType(field->getFieldType())) {
    const QRXDiscreteStatistics* s = field->getDiscrStatistics();
    if (s == nullptr) return raiseFor(2110, field);
    total = static_cast<double>(s->getTotalFrequency());
    present = static_cast<double>(s->getSumOfFrequencies());
  } else {
    const QRXContinuousStatistics* s = contStats(field);
    if (s == nullptr) return raiseFor(2109, field);
    total = static_cast<double>(s->getTotalFrequency());
    present = static_cast<double>(s->getNbValidValues());
  }
  // The total includes records without a valid value, the second count does not: 200 and 150 give
  // a missing share of 0.25.
  confidence = total > 0 ? (total - present) / total : 0.0;
  flag = confidence >= cvMissingThreshold ? 1 : 0;
  return 0;
}

// Rates how evenly the records spread over the buckets by comparing the mean bucket count with the
// median. The result lies between 0 and 1, and calcAllSuggestions uses it to choose between two
// correlated fields.
short QRXDataAnalyzingFilter::getFieldDistributionSmoothnessL2(const QRXField* field,
                                                               double& smoothness,
                                                               double& missingShare) const {
  smoothness = 0;
  missingShare = 0;
  std::vector<int64_t> counts;
  int64_t total = 0;
  if (isDiscreteType(field->getFieldType())) {
    const QRXDiscreteStatistics* s = field->getDiscrStatistics();
    if (s == nullptr) return raiseFor(2110, field);
    for (int32_t k = 0; k < s->getNumberOfBuckets(); ++k) counts.push_back(s->getFrequency(k));
    total = s->getTotalFrequency();
  } else {
    const QRXContinuousStatistics* s = contStats(field);
    if (s == nullptr) return raiseFor(2109, field);
    for (int32_t k = 0; k < s->getNumberOfBuckets(); ++k) counts.push_back(s->getFrequency(k));
    total = s->getTotalFrequency();
  }
  // No buckets leave both results at 0, which gives the field the lowest score without being an
  // error.
  if (counts.empty()) return 0;
  // The median below needs the counts in order.
  std::sort(counts.begin(), counts.end());
  double sum = 0;
  for (int64_t c : counts) sum += static_cast<double>(c);
  const size_t m = counts.size();
  const double mean = sum / static_cast<double>(m);
  const double median = m % 2 == 1 ? static_cast<double>(counts[m / 2])
                                   : (static_cast<double>(counts[m / 2 - 1]) +
                                      static_cast<double>(counts[m / 2])) / 2;
  if (total > 0) missingShare = (static_cast<double>(total) - sum) / static_cast<double>(total);
  // Taking the smaller quotient treats a skew in either direction alike. The counts 2, 4 and 12
  // have the mean 6 and the median 4, which gives 4 / 6, about 0.67; equal counts give 1. A mean
  // or median of 0 would divide by 0 and leaves the smoothness at 0.
  if (mean != 0 && median != 0) smoothness = std::min(mean / median, median / mean);
  return 0;
}

short QRXDataAnalyzingFilter::getNthMostFrequentValueStatsL2(const QRXField* field, int32_t n,
                                                              double& share) const {
  const QRXDiscreteStatistics* s = field->getDiscrStatistics();
  if (s == nullptr) {
    // Without statistics the share is that of n equally frequent values, 0.25 for n = 4, and the
    // status 1 tells the caller that nothing was counted.
    share = n >= 1 ? 1.0 / n : 0.0;
    return 1;
  }
  std::vector<int64_t> counts;
  for (int32_t k = 0; k < s->getNumberOfBuckets(); ++k) counts.push_back(s->getFrequency(k));
  std::sort(counts.begin(), counts.end());
  const int64_t count = n >= 0 && static_cast<size_t>(n) < counts.size() ? counts[static_cast<size_t>(n)] : 0;
  const int64_t total = s->getTotalFrequency();
  share = total > 0 ? static_cast<double>(count) / static_cast<double>(total) : 0.0;
  return 0;
}

// --- questions and removal ------------------------------------------------------

short QRXDataAnalyzingFilter::giveSuggestionForField(const QRXField* field,
                                                     QRX_DAF_SUGGESTION& suggestion,
                                                     QRX_DAF_REASON& reason, double& confidence) {
  const int32_t k = findIndexOfField(field);
  // An unknown or null field is not an error: the answer is to keep it, and the status 1 sets it
  // apart from a field that was analysed and kept.
  if (k < 0) {
    suggestion = QRX_DAF_KEEP;
    reason = QRX_DAF_NOT_ANALYSED;
    confidence = 1.0;
    return 1;
  }
  const QRX_DAF_DECISION& d = mvDecisions[static_cast<size_t>(k)];
  suggestion = d.suggestion;
  reason = d.reason;
  confidence = d.confidence;
  return 0;
}

const QRXField* QRXDataAnalyzingFilter::getCorrelatedField(const QRXField* field) const {
  const int32_t k = findIndexOfField(field);
  // Null can mean an unknown field as well as one whose decision names no partner.
  return k < 0 ? nullptr : mvDecisions[static_cast<size_t>(k)].correlatedField;
}

// Takes a field out of the analysis, whatever was suggested for it; a warning is raised only if
// the suggestion was to deactivate it. An unknown field changes nothing and also gives 0.
short QRXDataAnalyzingFilter::deactivateField(const QRXField* field) {
  const int32_t k = findIndexOfField(field);
  if (k < 0) return 0;
  // Refers into mvDecisions, so the message has to be raised before the entry is erased further
  // down.
  const QRX_DAF_DECISION& d = mvDecisions[static_cast<size_t>(k)];
  if (d.suggestion == QRX_DAF_DEACTIVATE) {
    const std::string confidence = realText(d.confidence);
    static const int32_t kNumbers[] = {0, 0, 0, 2702, 2703, 2704, 2705};
    // The reason is the index into the table, and the range test keeps it inside; the number 0
    // means no message.
    const int32_t number = d.reason >= QRX_DAF_KEY && d.reason <= QRX_DAF_CORRELATED ? kNumbers[d.reason] : 0;
    if (number == 2705) {
      QRXMsg::errorOnlyException(QRX_SEV_WARNING, QRX_DACC, number, field->getName(),
                                 d.correlatedField != nullptr ? d.correlatedField->getName() : "",
                                 confidence.c_str());
    } else if (number != 0) {
      QRXMsg::errorOnlyException(QRX_SEV_WARNING, QRX_DACC, number, field->getName(),
                                 confidence.c_str());
    }
  }
  // No longer watched.
  auto* continuous = new QRXArray<QRXNumericField*>(nullptr, mvNbContinuous);
  for (int32_t c = 0; c < mvNbContinuous; ++c)
    if (mvContinuousItems[c] != field) continuous->addAsLast(mvContinuousItems[c]);
  auto* discrete = new QRXArray<QRXField*>(nullptr, mvNbDiscrete);
  for (int32_t c = 0; c < mvNbDiscrete; ++c)
    if (mvDiscreteItems[c] != field) discrete->addAsLast(mvDiscreteItems[c]);
  defineStatsFields(continuous, discrete);

  // The matrix and the tables of the remaining pairs move to their new places.
  const int32_t n = fieldCount();
  std::unique_ptr<QRXDSymmMatrix<double>> oldCells = std::move(mvCorrelations);
  std::vector<std::unique_ptr<PairTable>> oldTables = std::move(mvPairTables);
  mvFields.erase(mvFields.begin() + k);
  mvUsage.erase(mvUsage.begin() + k);
  mvDecisions.erase(mvDecisions.begin() + k);
  resetMatrix(n - 1);
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = j + 1; i < n; ++i) {
      if (j == k || i == k) continue;
      // Fields behind the removed one move up by one place. When field 1 of 4 goes, the pair (0,
      // 2) becomes (0, 1) and the pair (2, 3) becomes (1, 2).
      const int32_t nj = j > k ? j - 1 : j;
      const int32_t ni = i > k ? i - 1 : i;
      double cell = oldCells->getElement(j, i);
      std::unique_ptr<PairTable>& table = oldTables[static_cast<size_t>(pairNumber(j, i, n) - 1)];
      if (table != nullptr) {
        // In the first pass the cell holds the table's number, which depends on the field indices
        // and their count, so it has to be renewed to match the table's new place. Cross sums,
        // coefficients and markers move unchanged.
        if (mvPassCount == 0) cell = pairNumber(nj, ni, n - 1);
        mvPairTables[static_cast<size_t>(pairNumber(nj, ni, n - 1) - 1)] = std::move(table);
      }
      mvCorrelations->setElement(nj, ni, cell);
    }
  }
  return 0;
}
