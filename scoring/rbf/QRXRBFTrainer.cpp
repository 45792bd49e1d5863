/*
 * Takes an RBF model from input records to a finished prediction result, and runs a stored model
 * over new records. Training goes from prepare, which wires the record sources to the model and
 * fixes fields and parameters, through the engine's initTraining and train to buildResult, which
 * copies the tree into a result. The stored path loads a result, lets the engine build its tree
 * from it and then makes one application pass. Both paths work on the one model, which the engine
 * reaches through a raw pointer, and a negative status ends either of them.
 */
#include "QRXRBFTrainer.h"

#include <cmath>

#include "QRXContinuousStatistics.h"
#include "QRXDPredictionResult.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXLookasideBuffer.h"
#include "QRXRBFDataPrep.h"
#include "QRXRBFModel.h"
#include "QRXRBFPredictor.h"
#include "QRXRBFRegion.h"
#include "QRXSampleFilter.h"

QRXRBFTrainer::QRXRBFTrainer() : mvModel(new QRXRBFModel) { mvEngine.reset(new QRXRBFEngine(mvModel.get())); }

// Left to the declaration order, mvSample and mvLookaside would be destroyed before the engine and
// the model that still point to them, so the resets are spelled out.
QRXRBFTrainer::~QRXRBFTrainer() {
  // The engine refers to the model, the model to the sample filter, the
  // filter to the lookaside buffer.
  mvEngine.reset();
  mvModel.reset();
  mvSample.reset();
  mvLookaside.reset();
}

short QRXRBFTrainer::makeSample(QRXDataInput* input, const QRXRBFTrainingSpec& spec) {
  mvSample.reset(new QRXInSampleFilter(input, nullptr));
  // A testEvery of 4 alternates three training records with one test record; 1, 0 or a negative
  // value keeps every record for training.
  if (spec.testEvery > 1) {
    short status = mvSample->setSampleAlternate(spec.testEvery - 1, 1);
    if (status < 0) return status;
  } else {
    mvSample->setSampleEveryNth(1);
  }
  // The filter starts out handing over the sample alone; train opens it with getAll(1) for the
  // passes that need the test records too.
  mvSample->getAll(0);
  return 0;
}

void QRXRBFTrainer::setNames(const QRXRBFTrainingSpec& spec) {
  QRXRBFModel& m = *mvModel;
  m.setFieldNames(spec.active, spec.supplementary, spec.predicted.c_str());
  m.setResultFile(spec.resultFile.c_str());
  m.setOutputNames(spec.outputFields, spec.regionIDField.c_str(), spec.predictedValueField.c_str(),
                   spec.lowerLabelField.c_str(), spec.upperLabelField.c_str());
  m.setAppliedRecords(spec.appliedRecords, spec.sampleName.c_str(), spec.chartName.c_str());
  m.setQuantiles(spec.quantiles, spec.quantileSpec.c_str(), spec.givenQuantiles);
}

short QRXRBFTrainer::prepare(QRXDataInput* input, const QRXRBFTrainingSpec& spec) {
  if (input == nullptr) return QRX_SEV_ERROR;
  mvModelName = spec.modelName;
  QRXRBFModel& m = *mvModel;
  m.setMode(QRXRBFModel::kBuild);
  m.setTraceThreshold(10);
  // The sample filter has to read through the buffer when there is one, so the local pointer is
  // redirected before makeSample.
  if (spec.lookasideBuffer) {
    mvLookaside.reset(new QRXLookasideBuffer(input, nullptr));
    input = mvLookaside.get();
  }
  short status = makeSample(input, spec);
  if (status < 0) return status;
  setNames(spec);
  status = m.selectFields(input);
  if (status < 0) return status;
  m.setLookasideBuffer(mvLookaside.get());
  status = m.setBufferFields();
  if (status < 0) return status;
  m.setSampleInput(mvSample.get());
  status = m.collectStatistics();
  // Positive codes count as failures here too and are turned into an error, because run looks only
  // for negative values.
  if (status != 0) return status < 0 ? status : static_cast<short>(QRX_SEV_ERROR);
  status = m.removeUnsuitableFields();
  if (status < 0) return status;
  m.computeDimensions();
  m.setTrainingParameters(spec.maxPass, spec.firstPass, spec.maxCenters, spec.minRegionSize, spec.testShareP,
                          spec.testShareQ);
  m.setErrorGoal(spec.errorGoal);

  // The error histogram: 20 buckets over half the target's range either way.
  double low = -1, high = 1;
  if (const QRXNumericField* t = m.getPredictedNumericField()) {
    if (const QRXContinuousStatistics* s = t->getContStatistics()) {
      const double half = (s->getMax() - s->getMin()) / 2;
      // A target running from 10 to 50 gives half = 20 and so the limits -20 and 20. A constant
      // target, or one without numeric statistics, keeps -1 to 1.
      if (half > 0) {
        low = -half;
        high = half;
      }
    }
  }
  QRXNumericField* error = m.getErrorField();
  // The error field may not exist yet at this point. Mode and trace threshold are set again after
  // initForScoring, so that training does not depend on what that call leaves in them.
  if (error == nullptr) {
    m.initForScoring();
    m.setMode(QRXRBFModel::kBuild);
    m.setTraceThreshold(10);
    error = m.getErrorField();
  }
  error->setContStatistics(QRXContinuousStatistics(20, 0, low, high, QRX_WU_ABSOLUTE));
  return 0;
}

short QRXRBFTrainer::run(QRXDataInput* input, const QRXRBFTrainingSpec& spec) {
  short status = prepare(input, spec);
  if (status < 0) return status;
  status = mvEngine->initTraining();
  if (status < 0) return status;
  status = mvEngine->train();
  if (status < 0) return status;
  status = buildResult();
  // Without a file name the result stays in memory, where takeResult can fetch it.
  if (status < 0 || spec.resultFile.empty()) return status;
  status = mvResult->updateResultFile(spec.resultFile.c_str());
  return status < 0 ? status : mvResult->save();
}

short QRXRBFTrainer::prepareStored(QRXDataInput* input, const QRXRBFTrainingSpec& spec, int32_t mode) {
  if (input == nullptr || (mode != QRXRBFModel::kTest && mode != QRXRBFModel::kApplication)) return QRX_SEV_ERROR;
  mvModelName = spec.modelName;
  QRXRBFModel& m = *mvModel;
  m.setMode(mode);
  m.setTraceThreshold(10);
  setNames(spec);
  // Test mode reads every record and tells by the sample which ones were
  // the training records.
  if (mode == QRXRBFModel::kTest) {
    short status = makeSample(input, spec);
    if (status < 0) return status;
    mvSample->getAll(1);
    m.setSampleInput(mvSample.get());
    m.setDataInput(mvSample.get());
  } else {
    m.setDataInput(input);
  }
  QRXDPredictionResult* result = nullptr;
  short status = m.loadV6Result(result);
  if (status < 0) return status;
  m.computeDimensions();
  status = mvEngine->setupFromResult(result);
  if (status < 0) return status;
  return qrxRBFStartSource(m.getDataInput());
}

short QRXRBFTrainer::runStored(QRXDataInput* input, const QRXRBFTrainingSpec& spec, int32_t mode,
                               QRXOutputCursor* output) {
  short status = prepareStored(input, spec, mode);
  if (status < 0) return status;
  mvEngine->setOutput(output);
  status = mvEngine->applyPass();
  // The output belongs to the caller, so the engine lets go of it before the status is looked at,
  // after a failed pass as well.
  mvEngine->setOutput(nullptr);
  if (status != 0 || mode != QRXRBFModel::kTest || !spec.appliedRecords) return status;
  return mvEngine->writeGainsChart();
}

short QRXRBFTrainer::buildResult() {
  QRXRBFModel& m = *mvModel;
  QRXRBFPredictor* predictor = mvEngine->getPredictor();
  if (predictor == nullptr) return QRX_SEV_ERROR;
  // Fields and indicators run in parallel: entry i of an indicator array describes entry i of its
  // field array, so both have to grow together.
  QRXArray<QRXNumericField*> continuous(nullptr, 2);
  QRXArray<QRXFieldResIndicator> continuousIndicators(QRX_FRI_NONE, 2);
  QRXArray<QRXField*> discrete(nullptr, 2);
  QRXArray<QRXFieldResIndicator> discreteIndicators(QRX_FRI_NONE, 2);
  // An input's indicator is its first dimension, its offset in the region
  // vectors; the fields that are no inputs have their usage.
  int32_t dimension = 0;
  // Returns the dimension as it was before the width is added. Two continuous fields get 0 and 1,
  // a discrete numeric field 2, a categorical field with three categories 3, and the next
  // categorical field 6.
  auto offset = [&dimension](int32_t width) { return static_cast<QRXFieldResIndicator>((dimension += width) - width); };
  auto addContinuous = [&](const QRXArray<QRXNumericField*>* group, int active) {
    for (int32_t i = 0; group != nullptr && i < group->size(); ++i) {
      continuous.addAsLast((*group)[i]);
      continuousIndicators.addAsLast(active ? offset(1) : QRX_FRI_SUPPLEMENTARY);
    }
  };
  auto addDiscrete = [&](auto* group, int active) {
    for (int32_t i = 0; group != nullptr && i < group->size(); ++i) {
      discrete.addAsLast((*group)[i]);
      // getNbCategories takes the position among the active categorical fields, so active may be 2
      // for that group only.
      discreteIndicators.addAsLast(active == 2 ? offset(m.getNbCategories(i)) : active ? offset(1) : QRX_FRI_SUPPLEMENTARY);
    }
  };
  // The orders of the regions' statistics (QRXRBFRegion::toResultRegion).
  addContinuous(m.getContinuousFields(), 1);
  addContinuous(m.getSuppContinuousFields(), 0);
  addDiscrete(m.getDiscreteNumericFields(), 1);
  addDiscrete(m.getCategoricalFields(), 2);
  addDiscrete(m.getSuppDiscreteNumericFields(), 0);
  addDiscrete(m.getSuppCategoricalFields(), 0);
  QRXField* target = m.getPredictedField();
  if (target != nullptr && target->getFieldType() == QRX_FT_CONTINUOUS) {
    continuous.addAsLast(m.getPredictedNumericField());
    continuousIndicators.addAsLast(QRX_FRI_PREDICTED);
  } else if (target != nullptr) {
    discrete.addAsLast(target);
    discreteIndicators.addAsLast(QRX_FRI_PREDICTED);
  }

  mvResult.reset(new QRXDPredictionResult());
  mvResult->updateName(mvModelName.c_str());
  mvResult->setResultType(QRX_RT_RBF_PREDICTION);
  // The V6 section is written as version 6.1, and its body with it.
  mvResult->setVersion(6.1);
  short status = mvResult->initialize(&continuous, &discrete, &continuousIndicators, &discreteIndicators);
  if (status < 0) return status;
  if (target != nullptr) mvResult->setPredictedFieldName(target->getName());
  // The weights are fitted to the target less this mean, so the result has to carry it for
  // predictions to return to the target's scale.
  mvResult->setMeanPredictedValue(m.getMeanPredictedValue());
  mvResult->setPredictedCategoryCount(m.getPredictedCategoryCount());
  if (m.wantsQuantiles()) {
    // A stored model takes its quantiles back from these.
    auto asArray = [](const std::vector<double>& v) {
      QRXArray<double> a(0.0, v.empty() ? 2 : static_cast<int32_t>(v.size()));
      for (double x : v) a.addAsLast(x);
      return a;
    };
    const QRXArray<double> labels = asArray(predictor->getQuantilePercentages());
    const QRXArray<double> bounds = asArray(predictor->getQuantileBoundaries());
    const QRXArray<double> given = asArray(predictor->getGivenPercentages());
    mvResult->setQuantileLabels(&labels);
    mvResult->setQuantiles(&bounds);
    mvResult->setOriginalQuantiles(&given);
  }
  return predictor->saveRegions(mvResult.get());
}

// The trainer's pointer is null afterwards, so a second call returns null until buildResult has
// run again.
QRXDPredictionResult* QRXRBFTrainer::takeResult() { return mvResult.release(); }

double QRXRBFTrainer::getTestRMSE() const {
  const QRXRBFPredictor* predictor = mvEngine->getPredictor();
  const QRXRBFErrorStats* e = predictor != nullptr ? predictor->getRootRegion()->getErrors() : nullptr;
  // -1 cannot be mistaken for an error, as a square root is not negative. A squares sum of 50 over
  // 200 test records gives 0.5.
  if (e == nullptr || e->getTestCount() <= 0) return -1;
  return std::sqrt(e->getTestSquaresSum() / static_cast<double>(e->getTestCount()));
}
