/*
 * Holds the state of an RBF model and turns each input record into the arrays that computations on
 * regions work with. A model gets its field groups from a stored result or from setters;
 * computeDimensions then lays out the dimensions and sizes the record buffers, and readRecord
 * fills those buffers from the fields' current values. The order matters, because readRecord
 * trusts the counts and offsets computed before it. The group arrays belong to the model, while
 * the fields in them belong to the result or to the data input. Record counter and total drive the
 * progress messages.
 */
#include "QRXRBFModel.h"

#include <cfloat>
#include <memory>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDPredictionResult.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXRBFTexts.h"

using namespace qrxrbf;

QRXRBFModel::QRXRBFModel() : mvLowestTarget(DBL_MAX), mvHighestTarget(DBL_MIN) {}

QRXRBFModel::~QRXRBFModel() { release(); }

// Returns the model to an empty state. Pointers are set to null after deletion, so a second call,
// such as the one from the destructor, does no harm. The data input, the names and the training
// parameters are left as they are.
void QRXRBFModel::release() {
  // The input fields belong to the result.
  delete mvResult;
  mvResult = nullptr;
  delete mvContinuous;
  mvContinuous = nullptr;
  delete mvDiscreteNumeric;
  mvDiscreteNumeric = nullptr;
  delete mvCategorical;
  mvCategorical = nullptr;
  // Fields of a model trained from data stay the data input's.
  delete mvSuppContinuous;
  mvSuppContinuous = nullptr;
  delete mvSuppDiscreteNumeric;
  mvSuppDiscreteNumeric = nullptr;
  delete mvSuppCategorical;
  mvSuppCategorical = nullptr;
  mvPredictedField = nullptr;
  mvPredictedNumeric = nullptr;
  delete mvErrorField;
  mvErrorField = nullptr;
  delete mvNbCategories;
  mvNbCategories = nullptr;
  delete mvFirstDimension;
  mvFirstDimension = nullptr;
  // Borrowed from the result deleted above, so it is cleared and not deleted.
  mvPredictedCategories = nullptr;
  mvDefaultDistanceUnits = nullptr;
  mvNbContinuous = mvNbDiscreteNumeric = mvNbCategorical = mvNbDimensions = 0;
  mvPresentDimensions = 0;
  mvLimits.clear();
  mvCycleLength.clear();
  mvValues.clear();
  mvCategory.clear();
  mvMissing.clear();
  mvPresentNumeric.clear();
  mvObservedCategories.clear();
  mvNbPresentContinuous = mvNbPresentNumeric = mvNbObservedCategories = 0;
}

// Prepares the model for application. The mode is set here because loadFromPMML looks at it when
// it decides whose outlier treatment applies, so this belongs before the load.
short QRXRBFModel::initForScoring() {
  delete mvErrorField;
  mvErrorField = new QRXNumericField(kErrorFieldName, 0, QRX_FT_CONTINUOUS);
  mvErrorField->setContStatistics(QRXContinuousStatistics());
  mvTraceThreshold = kTraceThresholdScoring;
  mvMode = kApplication;
  QRXMsg::trace(QRX_KERNEL, 1, kMsgScoringReady);
  return 0;
}

void QRXRBFModel::reportStatus() const {
  QRXMsg::writeStatus(mvPhase, mvPass, mvLastProgress, mvQualityIndex, mvRelativeError, mvStatusMessage);
}

// Resets the counters for a new run. The total of -1 means not yet counted and lets
// countTotalRecords ask the input again.
void QRXRBFModel::startLoading() {
  mvPhase = kPhaseLoading;
  mvPass = 1;
  mvRecordCounter = 0;
  mvLastProgress = 0;
  mvTotalRecords = -1;
  reportStatus();
}

short QRXRBFModel::loadFromPMML(const QRXDMemData& pmml, QRXLangContext* context) {
  startLoading();

  // The result stays local until it has been read completely, so a failed read leaves the fields
  // and the result of the previous model in place.
  std::unique_ptr<QRXDPredictionResult> result(new QRXDPredictionResult);
  // Noted before the read, so that a message raised by the reader can be told from one that was
  // already there.
  const uint64_t before = QRXMsg::changeCount();
  const short read = result->loadResultXML(pmml, context);
  if (read < 0) {
    // The reader's own error names the cause; it stays the one reported.
    if (QRXMsg::changeCount() != before && QRXMsg::worstExceptionCode() < 0) return read;
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgUnreadable);
  }

  delete mvContinuous;
  delete mvDiscreteNumeric;
  delete mvCategorical;
  mvContinuous = new QRXArray<QRXNumericField*>(nullptr, 2);
  mvDiscreteNumeric = new QRXArray<QRXNumericField*>(nullptr, 2);
  mvCategorical = new QRXArray<QRXField*>(nullptr, 2);
  // A non-negative indicator is the field's offset in the region vectors;
  // the predicted field and other non-inputs have negative ones.
  const QRXArray<QRXField*>* discrete = result->getDiscreteFields();
  const QRXArray<QRXFieldResIndicator>* discreteOffsets = result->getDiscFieldIndicators();
  for (int32_t i = 0; discrete != nullptr && discreteOffsets != nullptr && i < discrete->size(); ++i) {
    QRXField* f = (*discrete)[i];
    // The predicted field must not become an input, or it would be given dimensions and shift
    // those of the fields after it.
    if (f == nullptr || (*discreteOffsets)[i] < 0) continue;
    switch (f->getFieldType()) {
      case QRX_FT_CATEGORICAL:
      case QRX_FT_BINARY:
        mvCategorical->addAsLast(f);
        break;
      case QRX_FT_CONTINUOUS:
      case QRX_FT_DISCRETE_NUMERIC:
      case QRX_FT_NUMERIC:
        if (QRXNumericField* n = dynamic_cast<QRXNumericField*>(f)) mvDiscreteNumeric->addAsLast(n);
        break;
      default:
        break;
    }
  }
  const QRXArray<QRXNumericField*>* continuous = result->getContinuousFields();
  const QRXArray<QRXFieldResIndicator>* continuousOffsets = result->getContFieldIndicators();
  for (int32_t i = 0; continuous != nullptr && continuousOffsets != nullptr && i < continuous->size(); ++i) {
    QRXNumericField* f = (*continuous)[i];
    if (f != nullptr && (*continuousOffsets)[i] >= 0) mvContinuous->addAsLast(f);
  }
  mvNbContinuous = mvContinuous->size();
  mvNbDiscreteNumeric = mvDiscreteNumeric->size();
  mvNbCategorical = mvCategorical->size();

  mvMeanPredictedValue = result->getMeanPredictedValue();
  // Points into the result, which the model takes over below, so it stays valid as long as
  // mvResult does.
  mvPredictedCategories = result->getPredictedCategories();
  mvPredictedCategoryCount = mvPredictedCategories != nullptr ? result->getPredictedCategoryCount() : 0;
  if (!mvOutlierTreatmentSet || mvMode == kApplication) mvOutlierTreatment = result->getOutlierTreatment();
  // The old result goes last, when the groups already refer to the fields of the new one.
  delete mvResult;
  mvResult = result.release();
  return 0;
}

// Takes ownership of the three arrays. A null becomes an empty array, so the sizes can be read
// without a test. The dimensions are not adapted here, so computeDimensions has to follow before
// records are read.
void QRXRBFModel::setInputGroups(QRXArray<QRXNumericField*>* continuous, QRXArray<QRXNumericField*>* discreteNumeric,
                                 QRXArray<QRXField*>* categorical) {
  delete mvContinuous;
  delete mvDiscreteNumeric;
  delete mvCategorical;
  mvContinuous = continuous != nullptr ? continuous : new QRXArray<QRXNumericField*>(nullptr, 2);
  mvDiscreteNumeric = discreteNumeric != nullptr ? discreteNumeric : new QRXArray<QRXNumericField*>(nullptr, 2);
  mvCategorical = categorical != nullptr ? categorical : new QRXArray<QRXField*>(nullptr, 2);
  mvNbContinuous = mvContinuous->size();
  mvNbDiscreteNumeric = mvDiscreteNumeric->size();
  mvNbCategorical = mvCategorical->size();
}

// Takes ownership as setInputGroups does, but keeps a null as it is, so code that walks these
// groups has to test for it.
void QRXRBFModel::setSupplementaryGroups(QRXArray<QRXNumericField*>* continuous,
                                         QRXArray<QRXNumericField*>* discreteNumeric,
                                         QRXArray<QRXField*>* categorical) {
  delete mvSuppContinuous;
  delete mvSuppDiscreteNumeric;
  delete mvSuppCategorical;
  mvSuppContinuous = continuous;
  mvSuppDiscreteNumeric = discreteNumeric;
  mvSuppCategorical = categorical;
}

// The numeric view is set only for a target that is not categorical or binary by type, even if its
// class is numeric. Other methods use it to tell the two kinds of target apart.
void QRXRBFModel::setPredictedField(QRXField* field) {
  mvPredictedField = field;
  mvPredictedNumeric = field != nullptr && field->getFieldType() != QRX_FT_CATEGORICAL &&
                               field->getFieldType() != QRX_FT_BINARY
                           ? dynamic_cast<QRXNumericField*>(field)
                           : nullptr;
}

void QRXRBFModel::setTrainingParameters(int32_t maxPass, int32_t firstPass, int32_t maxCenters,
                                        int32_t minRegionSize, int32_t testShareP, int32_t testShareQ) {
  mvMaxPass = maxPass;
  mvFirstPass = firstPass;
  mvMaxCenters = maxCenters;
  mvMinRegionSize = minRegionSize;
  mvTestShareP = testShareP;
  mvTestShareQ = testShareQ;
}

void QRXRBFModel::setQuantiles(int wanted, const char* specification, const std::vector<double>& given) {
  mvWantQuantiles = wanted ? 1 : 0;
  mvQuantileSpec = QRXString(specification);
  mvGivenQuantiles = given;
}

void QRXRBFModel::countTotalRecords() {
  if (mvTotalRecords >= 0 || mvDataInput == nullptr) return;
  const int32_t size = mvDataInput->getInputSize();
  // A negative size is stored as 0. That marks it as asked, so the input is not queried again, and
  // it switches reportProgress off.
  mvTotalRecords = size >= 0 ? size : 0;
}

void QRXRBFModel::reportProgress() {
  if (mvTotalRecords <= 0) return;
  const double progress = static_cast<double>(mvRecordCounter) / static_cast<double>(mvTotalRecords);
  // Reports in steps of more than one percent to keep the number of messages low. With 1000
  // records the first report comes after 11.
  if (progress > mvLastProgress + 0.01) {
    mvLastProgress = progress;
    QRXMsg::updateStatusProgress(progress);
  }
}

// Tells why reading stopped: 1 for the regular end, 2 for a failure, whose message is raised here,
// and 0 for any other state. A null input counts as failed.
int QRXRBFModel::checkInput(QRXDataInput* input) const {
  switch (input != nullptr ? input->getState() : QRX_ST_ERROR) {
    case QRX_ST_END:
      return 1;
    case QRX_ST_ERROR:
      QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgInputFailed);
      return 2;
    case QRX_ST_CLOSED:
      QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgInputError);
      return 2;
    default:
      return 0;
  }
}

// Gives each numeric input one dimension and each categorical input a block with one per category.
// With 3 numeric inputs and categorical ones of 3 and 2 categories, the blocks start at 3 and 6
// and there are 8 dimensions. It must run again whenever the groups change, since the buffers
// readRecord writes to get their sizes here.
void QRXRBFModel::computeDimensions() {
  delete mvNbCategories;
  delete mvFirstDimension;
  mvNbCategories = new QRXArray<int32_t>(0, mvNbCategorical);
  mvFirstDimension = new QRXArray<int32_t>(0, mvNbCategorical);
  const size_t inputs = static_cast<size_t>(mvNbContinuous + mvNbDiscreteNumeric + mvNbCategorical);
  mvMissing.assign(inputs, 0);
  mvValues.assign(static_cast<size_t>(mvNbContinuous + mvNbDiscreteNumeric), 0.0);
  mvCategory.assign(static_cast<size_t>(mvNbCategorical), -1);
  mvPresentNumeric.assign(static_cast<size_t>(mvNbContinuous + mvNbDiscreteNumeric), 0);
  mvObservedCategories.assign(static_cast<size_t>(mvNbCategorical), 0);

  mvNbDimensions = mvNbContinuous + mvNbDiscreteNumeric;
  for (int32_t m = 0; m < mvNbCategorical; ++m) {
    // A field without known categories gives no dimension: a count of -1
    // would take one from the next field's block.
    const int32_t n = (*mvCategorical)[m]->getNbValues();
    const int32_t categories = n > 0 ? n : 0;
    mvFirstDimension->addAtPosition(m, mvNbDimensions);
    mvNbCategories->addAtPosition(m, categories);
    mvNbDimensions += categories;
  }

  mvLimits.assign(static_cast<size_t>(mvNbContinuous), Limits());
  for (int32_t i = 0; i < mvNbContinuous; ++i) {
    const QRXContinuousStatistics* s = (*mvContinuous)[i]->getContStatistics();
    // Limits that enclose nothing would make every value an outlier.
    if (s != nullptr && s->getLowestLimit() < s->getHighestLimit()) {
      mvLimits[static_cast<size_t>(i)] = Limits{1, s->getLowestLimit(), s->getHighestLimit()};
    }
  }
  mvCycleLength.assign(static_cast<size_t>(mvNbDiscreteNumeric), 0);
  for (int32_t j = 0; j < mvNbDiscreteNumeric; ++j) {
    const double length = (*mvDiscreteNumeric)[j]->getCycleLength();
    // Fractions are cut off, so 7.9 gives 7. A length below 1, or too large for the integer,
    // becomes 0; the upper test also keeps the cast within range.
    mvCycleLength[static_cast<size_t>(j)] = length >= 1 && length < 2147483647.0 ? static_cast<int32_t>(length) : 0;
  }
}

// Answers 0 if the value is to count as missing, else 1, with v possibly moved to a limit. Without
// known limits, or before computeDimensions has run, the value passes unchanged.
int QRXRBFModel::treatOutlier(int32_t i, double& v) const {
  if (mvOutlierTreatment != QRX_OT_AS_MISSING && mvOutlierTreatment != QRX_OT_AS_EXTREME) return 1;
  if (static_cast<size_t>(i) >= mvLimits.size()) return 1;
  const Limits& l = mvLimits[static_cast<size_t>(i)];
  if (!l.known) return 1;
  // The upper limit itself is outside here but inside for the clamping below. With limits 0 and
  // 10, a value of 10 is missing in this mode; the other keeps 10 and turns 12 into 10.
  if (mvOutlierTreatment == QRX_OT_AS_MISSING) return v < l.lower || v >= l.upper ? 0 : 1;
  if (v < l.lower) {
    v = l.lower;
  } else if (v > l.upper) {
    v = l.upper;
  }
  return 1;
}

// On a 0 the caller's value is left untouched. A negative index marks a field without outlier
// limits.
int QRXRBFModel::readNumeric(const QRXNumericField* field, int32_t continuousIndex, double& value) const {
  if (!field->isValidValue()) return 0;
  double v = field->getRealValue();
  if (continuousIndex >= 0 && !treatOutlier(continuousIndex, v)) return 0;
  value = v;
  return 1;
}

int QRXRBFModel::getNumericValue(const QRXNumericField* field, double& value) const {
  if (field == nullptr) return 0;
  // The value ranges of the numeric inputs are cleared at open, so any
  // valid value of a discrete numeric field is one of its values.
  const int32_t i = field->getFieldType() == QRX_FT_CONTINUOUS && mvContinuous != nullptr
                        ? mvContinuous->find(const_cast<QRXNumericField*>(field))
                        : -1;
  return readNumeric(field, i, value);
}

// Loads the current record into the buffers. The dimension count starts full and loses 1 for a
// missing numeric input and the whole block for a missing categorical one. Of 8 dimensions, one
// missing numeric and one missing field with 3 categories leave 4.
void QRXRBFModel::readRecord() {
  int32_t present = mvNbDimensions;
  int32_t input = 0;
  int32_t numeric = 0;
  // A numeric input's value; only continuous ones know outliers.
  auto take = [&](const QRXNumericField* f, int32_t continuousIndex) {
    double v = 0;
    const int ok = readNumeric(f, continuousIndex, v);
    mvValues[static_cast<size_t>(input)] = v;
    mvMissing[static_cast<size_t>(input)] = ok ? 0 : 1;
    if (ok) {
      // The positions of the present inputs are packed to the front, so later loops need not test
      // for missing ones. Entries beyond the count are left from earlier records and must not be
      // read.
      mvPresentNumeric[static_cast<size_t>(numeric++)] = input;
    } else {
      --present;
    }
    ++input;
  };
  QRXNumericField* const* continuous = mvContinuous != nullptr ? mvContinuous->array() : nullptr;
  for (int32_t i = 0; i < mvNbContinuous; ++i) take(continuous[i], i);
  // Continuous inputs are read first, so this count marks where the discrete numeric ones begin in
  // the packed list.
  mvNbPresentContinuous = numeric;
  QRXNumericField* const* discrete = mvDiscreteNumeric != nullptr ? mvDiscreteNumeric->array() : nullptr;
  for (int32_t j = 0; j < mvNbDiscreteNumeric; ++j) take(discrete[j], -1);
  mvNbPresentNumeric = numeric;
  QRXField* const* categorical = mvCategorical != nullptr ? mvCategorical->array() : nullptr;
  const int32_t* counts = mvNbCategories != nullptr ? mvNbCategories->array() : nullptr;
  const int32_t* firsts = mvFirstDimension != nullptr ? mvFirstDimension->array() : nullptr;
  int32_t observed = 0;
  for (int32_t m = 0; m < mvNbCategorical; ++m, ++input) {
    const int32_t k = categorical[m]->getIndexValue();
    // An index beyond the categories counted at open has no dimension.
    const int ok = k >= 0 && k < counts[m];
    mvCategory[static_cast<size_t>(m)] = ok ? k : -1;
    mvMissing[static_cast<size_t>(input)] = ok ? 0 : 1;
    if (ok) {
      // Stores the dimension of the observed category. In a block that starts at 6, category 1
      // gives dimension 7.
      mvObservedCategories[static_cast<size_t>(observed++)] = firsts[m] + k;
    } else {
      present -= counts[m];
    }
  }
  mvNbObservedCategories = observed;
  mvPresentDimensions = present;
}
