#include "QRXRBFTrainer.h"

#include <cmath>

#include "QRXContinuousStatistics.h"
#include "QRXDPredictionResult.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXRBFModel.h"
#include "QRXRBFPredictor.h"
#include "QRXRBFRegion.h"
#include "QRXSampleFilter.h"

QRXRBFTrainer::QRXRBFTrainer() : mvModel(new QRXRBFModel) { mvEngine.reset(new QRXRBFEngine(mvModel.get())); }

QRXRBFTrainer::~QRXRBFTrainer() {
  // The engine refers to the model, the model to the sample filter.
  mvEngine.reset();
  mvModel.reset();
  mvSample.reset();
}

short QRXRBFTrainer::prepare(QRXDataInput* input, const QRXRBFTrainingSpec& spec) {
  if (input == nullptr) return QRX_SEV_ERROR;
  mvModelName = spec.modelName;
  QRXRBFModel& m = *mvModel;
  m.setMode(QRXRBFModel::kBuild);
  m.setTraceThreshold(10);
  mvSample.reset(new QRXInSampleFilter(input, nullptr));
  if (spec.testEvery > 1) {
    short status = mvSample->setSampleAlternate(spec.testEvery - 1, 1);
    if (status < 0) return status;
  } else {
    mvSample->setSampleEveryNth(1);
  }
  mvSample->getAll(0);
  m.setFieldNames(spec.active, spec.supplementary, spec.predicted.c_str());
  short status = m.selectFields(input);
  if (status < 0) return status;
  m.setSampleInput(mvSample.get());
  status = m.collectStatistics();
  if (status != 0) return status < 0 ? status : static_cast<short>(QRX_SEV_ERROR);
  status = m.removeUnsuitableFields();
  if (status < 0) return status;
  m.computeDimensions();
  m.setTrainingParameters(spec.maxPass, spec.firstPass, spec.maxCenters, spec.minRegionSize, spec.testShareP,
                          spec.testShareQ);
  m.setErrorGoal(spec.errorGoal);
  m.setQuantiles(spec.quantiles, spec.quantileSpec.c_str(), spec.givenQuantiles);

  // The error histogram: 20 buckets over half the target's range either way.
  double low = -1, high = 1;
  if (const QRXNumericField* t = m.getPredictedNumericField()) {
    if (const QRXContinuousStatistics* s = t->getContStatistics()) {
      const double half = (s->getMax() - s->getMin()) / 2;
      if (half > 0) {
        low = -half;
        high = half;
      }
    }
  }
  QRXNumericField* error = m.getErrorField();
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
  return buildResult();
}

short QRXRBFTrainer::buildResult() {
  QRXRBFModel& m = *mvModel;
  QRXRBFPredictor* predictor = mvEngine->getPredictor();
  if (predictor == nullptr) return QRX_SEV_ERROR;
  QRXArray<QRXNumericField*> continuous(nullptr, 2);
  QRXArray<QRXFieldResIndicator> continuousIndicators(QRX_FRI_NONE, 2);
  QRXArray<QRXField*> discrete(nullptr, 2);
  QRXArray<QRXFieldResIndicator> discreteIndicators(QRX_FRI_NONE, 2);
  auto addContinuous = [&](const QRXArray<QRXNumericField*>* group, QRXFieldResIndicator indicator) {
    for (int32_t i = 0; group != nullptr && i < group->size(); ++i) {
      continuous.addAsLast((*group)[i]);
      continuousIndicators.addAsLast(indicator);
    }
  };
  auto addDiscrete = [&](auto* group, QRXFieldResIndicator indicator) {
    for (int32_t i = 0; group != nullptr && i < group->size(); ++i) {
      discrete.addAsLast((*group)[i]);
      discreteIndicators.addAsLast(indicator);
    }
  };
  // The orders of the regions' statistics (QRXRBFRegion::toResultRegion).
  addContinuous(m.getContinuousFields(), QRX_FRI_ACTIVE);
  addContinuous(m.getSuppContinuousFields(), QRX_FRI_SUPPLEMENTARY);
  addDiscrete(m.getDiscreteNumericFields(), QRX_FRI_ACTIVE);
  addDiscrete(m.getCategoricalFields(), QRX_FRI_ACTIVE);
  addDiscrete(m.getSuppDiscreteNumericFields(), QRX_FRI_SUPPLEMENTARY);
  addDiscrete(m.getSuppCategoricalFields(), QRX_FRI_SUPPLEMENTARY);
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
  short status = mvResult->initialize(&continuous, &discrete, &continuousIndicators, &discreteIndicators);
  if (status < 0) return status;
  if (target != nullptr) mvResult->setPredictedFieldName(target->getName());
  mvResult->setMeanPredictedValue(m.getMeanPredictedValue());
  mvResult->setPredictedCategoryCount(m.getPredictedCategoryCount());
  return predictor->saveRegions(mvResult.get());
}

QRXDPredictionResult* QRXRBFTrainer::takeResult() { return mvResult.release(); }

double QRXRBFTrainer::getTestRMSE() const {
  const QRXRBFPredictor* predictor = mvEngine->getPredictor();
  const QRXRBFErrorStats* e = predictor != nullptr ? predictor->getRootRegion()->getErrors() : nullptr;
  if (e == nullptr || e->getTestCount() <= 0) return -1;
  return std::sqrt(e->getTestSquaresSum() / static_cast<double>(e->getTestCount()));
}
