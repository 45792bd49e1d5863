// Quantile regions of an RBF model, the test and application passes over a
// finished model, and the tree as the regions of a prediction result.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

#include "QRXCategoricalField.h"
#include "QRXDDataSample.h"
#include "QRXDPredictionResult.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXOutputCursor.h"
#include "QRXRBFDataPrep.h"
#include "QRXRBFModel.h"
#include "QRXRBFPredictor.h"
#include "QRXRBFRegion.h"
#include "QRXRBFStatistics.h"
#include "QRXRBFTexts.h"
#include "QRXSampleFilter.h"
#include "QRXSortFilter.h"
#include "QRXString.h"

using namespace qrxrbf;

// --- quantiles ----------------------------------------------------------------------------

void QRXRBFPredictor::parseQuantileSpec() {
  if (!mvModel->wantsQuantiles() || mvModel->getQuantileSpec().length() == 0) return;
  std::string text = mvModel->getQuantileSpec().c_str();
  // Semicolons become blanks so that they separate words too: "10;50 90" gives the three words 10,
  // 50 and 90.
  std::replace(text.begin(), text.end(), ';', ' ');
  mvQuantilePercentages.clear();
  const QRXString spaced(text.c_str());
  QRXString::WordIterator words(spaced);
  while (words.hasNext()) {
    const QRXString word = words.next();
    int ok = 0;
    const double v = word.asRealC(ok);
    // A word that does not read as a number is passed over without a message. The text's order is
    // kept, and findQuantileRegion stops at the first boundary that fits, so the percentages have
    // to be given in ascending order.
    if (ok) mvQuantilePercentages.push_back(v);
  }
}

short QRXRBFPredictor::createQuantileRegions(std::vector<double>* predictedValues) {
  // Outside build mode the boundaries already held are kept, and only the regions are made anew.
  if (mvModel->getMode() == QRXRBFModel::kBuild && predictedValues != nullptr) {
    std::vector<double>& values = *predictedValues;
    // Sorts the caller's own vector, so afterwards its entries no longer stand in record order.
    // The values must include the mean, because the boundaries taken from them are later compared
    // with predictions that include it.
    std::sort(values.begin(), values.end());
    mvQuantileBoundaries.clear();
    const int32_t n = static_cast<int32_t>(values.size());
    for (double p : mvQuantilePercentages) {
      // Without predicted values each percentage still gets a boundary, 0.0, so that boundaries
      // and percentages stay paired by index.
      mvQuantileBoundaries.push_back(n > 0 ? values[static_cast<size_t>(QRXSortFilter::getQuantIndex(n, p))] : 0.0);
    }
  }
  // Pointers obtained earlier from getQuantileRegion or findQuantileRegion are invalid from here
  // on.
  for (QRXRBFRegion* r : mvQuantileRegions) delete r;
  mvQuantileRegions.clear();
  // The bound is inclusive: three boundaries give four regions, the last for values above the
  // third boundary. Without boundaries one region takes every value.
  for (size_t i = 0; i <= mvQuantileBoundaries.size(); ++i) {
    // The identifiers continue the counter of the tree's regions, so the two kinds do not share
    // numbers within a result.
    mvQuantileRegions.push_back(new QRXRBFRegion(nextRegionID(), -1, mvModel));
  }
  return 0;
}

// A boundary belongs to the region below it. With boundaries 10, 20 and 30, the value 20 gives
// index 1, 20.5 gives 2, and 35 gives 3, the count of boundaries.
QRXRBFRegion* QRXRBFPredictor::findQuantileRegion(double value, int32_t& index) const {
  const int32_t m = static_cast<int32_t>(mvQuantileBoundaries.size());
  index = m;
  for (int32_t i = 0; i < m; ++i) {
    if (value <= mvQuantileBoundaries[static_cast<size_t>(i)]) {
      index = i;
      break;
    }
  }
  // The index is already set here, so a caller that gets null can still derive the quantile labels
  // from it.
  if (mvModel->getMode() == QRXRBFModel::kApplication || mvQuantileRegions.empty()) return nullptr;
  // Should there be fewer regions than boundaries plus one, the last region stands in. Only the
  // region is limited this way; the index goes back unchanged.
  const size_t at = static_cast<size_t>(index) < mvQuantileRegions.size() ? static_cast<size_t>(index)
                                                                          : mvQuantileRegions.size() - 1;
  return mvQuantileRegions[at];
}

void QRXRBFPredictor::removeEmptyQuantileRegions() {
  // Must come before the loop, which shortens the boundaries.
  mvBoundaryCopy = mvQuantileBoundaries;
  for (size_t i = 0; i < mvQuantileRegions.size();) {
    const QRXRBFErrorStats* e = mvQuantileRegions[i]->getErrors();
    if (e != nullptr && e->getTrainCount() > 0 && e->getTestCount() > 0) {
      ++i;
      continue;
    }
    delete mvQuantileRegions[i];
    // The next region slides into position i, so i is not advanced after a removal.
    mvQuantileRegions.erase(mvQuantileRegions.begin() + static_cast<std::ptrdiff_t>(i));
    // Its own boundary and percentage go with it; the last region takes the
    // one before it.
    if (!mvQuantileBoundaries.empty()) {
      // With boundaries 10, 20, 30 and four regions, dropping region 1 removes 20, and values from
      // 10 to 30 then belong to the region that ended at 30. Dropping region 3 finds no boundary 3
      // and removes 30, which leaves region 2 open at the top. Regions thus stay one more than
      // boundaries until no boundary is left.
      const size_t at = i < mvQuantileBoundaries.size() ? i : mvQuantileBoundaries.size() - 1;
      mvQuantileBoundaries.erase(mvQuantileBoundaries.begin() + static_cast<std::ptrdiff_t>(at));
      if (at < mvQuantilePercentages.size()) {
        mvQuantilePercentages.erase(mvQuantilePercentages.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
  }
}

short QRXRBFPredictor::saveRegions(QRXDPredictionResult* result) const {
  // Each saved region, quantile regions included, is given the root's target variance, not its
  // own.
  const double variance = mvRootRegion->getTargetVariance();
  // Postorder puts children into the result before their parent, so the link is stored as the
  // parent's identifier, with -1 for the root.
  for (QRXRegionTreeNode* n = mvRoot->first(QRXRegionTreeNode::kPostorder); n != nullptr;
       n = n->next(QRXRegionTreeNode::kPostorder)) {
    const int32_t parent = n->getParent() != nullptr ? n->getParent()->getRegion()->getID() : -1;
    const short status = n->getRegion()->toResultRegion(result, n->isLeaf() ? 1 : 0, parent, variance);
    if (status < 0) return status;
  }
  const size_t m = mvQuantilePercentages.size();
  for (size_t i = 0; i < mvQuantileRegions.size(); ++i) {
    // Percentages 25, 50 and 75 give the ranges 0 to 25, 25 to 50, 50 to 75 and 75 to 100. The
    // tests against m keep the access in range when there are fewer percentages than regions need.
    const double lower = i == 0 || i - 1 >= m ? 0.0 : mvQuantilePercentages[i - 1];
    const double upper = i >= m ? 100.0 : mvQuantilePercentages[i];
    // Quantile regions are not part of the tree: they pass -4 where tree regions pass their leaf
    // flag, and have no parent.
    const short status = mvQuantileRegions[i]->toResultRegion(result, -4, -1, variance, lower, upper);
    if (status < 0) return status;
  }
  return 0;
}

// --- passes over a finished model ---------------------------------------------------------

namespace {

int isNumericType(const QRXField* f) {
  const QRX_FieldType t = f->getFieldType();
  return t == QRX_FT_CONTINUOUS || t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC;
}

}  // namespace

void QRXRBFEngine::traceCorrelation(const Pearson& s) {
  // The value is kept for getLastCorrelation whether or not the trace line is written.
  mvCorrelation = qrxPearsonCorrelation(s.n, s.x, s.x2, s.y, s.y2, s.xy);
  const QRXString text = QRXString::fromRealNLSDecimal(mvCorrelation, QRXString::getDefaultLocale(), 3);
  if (mvModel->getTraceThreshold() >= 0) QRXMsg::trace(QRX_KERNEL, 1, kMsgCorrelation, text.c_str());
}

short QRXRBFEngine::testPass() {
  QRXRBFModel& m = *mvModel;
  if (mvPredictor == nullptr) return QRX_SEV_ERROR;
  m.setPhase(kPhaseTest);
  m.setPass(1);
  m.resetProgress();
  m.reportStatus();
  // The sample input delivers training and test records alike and can tell them apart. The switch
  // has to precede the rewind and the comparison that sets sampled; this method does not switch
  // back.
  if (m.getMode() == QRXRBFModel::kBuild && m.getSampleInput() != nullptr) m.setDataInput(m.getSampleInput());
  const short rewound = rewindInput();
  if (rewound < 0) return rewound;
  // Sorts mvPredictedValues in build mode, so getPredictedValues returns them in ascending order
  // after this pass.
  if (m.wantsQuantiles()) mvPredictor->createQuantileRegions(&mvPredictedValues);
  mvPredictor->prepareRegions();

  const double mean = m.getMeanPredictedValue();
  QRXInSampleFilter* sample = m.getSampleInput();
  const int sampled = sample != nullptr && m.getDataInput() == sample;
  const QRXField* target = m.getPredictedField();
  const int numeric = target != nullptr && isNumericType(target);
  Pearson sums;
  QRXRBFRecordReader reader(mvModel);
  while (reader.next()) {
    m.reportProgress();
    int made = 0;
    double smallest = 0;
    const double p = mvPredictor->predict(made, smallest);
    if (!made) continue;
    int32_t index = 0;
    // predict returns a value relative to the mean while the boundaries are absolute, hence p +
    // mean.
    QRXRBFRegion* q = m.wantsQuantiles() ? mvPredictor->findQuantileRegion(p + mean, index) : nullptr;
    // When the records do not come through the sample filter, each one counts as a training
    // record.
    const int training = sampled ? sample->recordIsInSample() : 1;
    double y = 0;
    if (!getTargetValue(target, y)) continue;
    if (q != nullptr) {
      // Both values are relative to the mean. With mean 100, p 5 and y 110 the pair is 5 and 10,
      // and the error put into the histogram below is -5.
      q->getErrors()->add(p, y - mean, training);
      // Only training records shape the region's statistics and histogram. A test record just adds
      // to the errors and goes on to the correlation, which therefore rests on test records alone.
      if (training) {
        q->getStats()->addTargetValue(y);
        q->getErrors()->errorHistogram().update(p - (y - mean), 1, 1);
        q->getStats()->addInputs();
        q->getStats()->addSupplementary();
        continue;
      }
    } else if (training) {
      continue;
    }
    if (numeric) sums.add(y, p + mean);
  }
  // The reader stops at the end of the data and on an input error alike; only 1 stands for a
  // regular end, any other value is the status to return.
  const int end = m.checkInput(m.getDataInput());
  if (end != 1) return static_cast<short>(end);
  // Needs the complete pass, since the training and test counts gathered above decide which
  // regions stay.
  if (m.getMode() == QRXRBFModel::kBuild && m.wantsQuantiles()) mvPredictor->removeEmptyQuantileRegions();
  if (numeric) traceCorrelation(sums);
  return 0;
}

void QRXRBFEngine::createOutputFields() {
  const QRXRBFModel& m = *mvModel;
  deleteOutputFields();
  // applyPass fills the output fields and writes output records only when this is 1.
  mvExtraOutput = m.getOutputNames().empty() ? 0 : 1;
  if (!m.getRegionIDName().empty()) {
    mvRegionIDField = new QRXCategoricalField(m.getRegionIDName().c_str(), 12, QRX_FT_CATEGORICAL);
  }
  if (!m.getPredictedValueName().empty()) {
    mvPredictedValueField = new QRXNumericField(m.getPredictedValueName().c_str(), 0, QRX_FT_CONTINUOUS);
  }
  if (m.wantsQuantiles() && !m.getLowerLabelName().empty()) {
    mvLowerLabelField = new QRXNumericField(m.getLowerLabelName().c_str(), 0, QRX_FT_CONTINUOUS);
  }
  if (m.wantsQuantiles() && !m.getUpperLabelName().empty()) {
    mvUpperLabelField = new QRXNumericField(m.getUpperLabelName().c_str(), 0, QRX_FT_CONTINUOUS);
  }
}

void QRXRBFEngine::deleteOutputFields() {
  delete mvRegionIDField;
  delete mvPredictedValueField;
  delete mvLowerLabelField;
  delete mvUpperLabelField;
  delete mvSamplePV;
  // Cleared so that createOutputFields can start with this call at each pass and so that a field
  // not asked for reads as null.
  mvRegionIDField = nullptr;
  mvPredictedValueField = mvLowerLabelField = mvUpperLabelField = mvSamplePV = nullptr;
}

short QRXRBFEngine::openOutput() {
  if (mvOutput == nullptr) return 0;
  const QRXRBFModel& m = *mvModel;
  QRXArray<QRXField*> fields(nullptr, 2);
  for (const std::string& name : m.getOutputNames()) {
    QRXField* f = nullptr;
    // A name that the data input does not know is left out without a message.
    if (m.getDataInput()->getField(name.c_str(), f) && f != nullptr) fields.addAsLast(f);
  }
  // The casts give the list one element type. The order here is the order of the columns after the
  // carried fields.
  for (QRXField* f : {static_cast<QRXField*>(mvRegionIDField), static_cast<QRXField*>(mvPredictedValueField),
                      static_cast<QRXField*>(mvLowerLabelField), static_cast<QRXField*>(mvUpperLabelField)}) {
    if (f != nullptr) fields.addAsLast(f);
  }
  // The cursor is given the fields once and later putRecord calls name no values, so the fields
  // must stay alive until the output is closed.
  short status = mvOutput->initRecord(&fields);
  if (status < 0) return status;
  status = mvOutput->open(0);
  return status < 0 ? status : 0;
}

short QRXRBFEngine::openAppliedSample() {
  const QRXRBFModel& m = *mvModel;
  // A pass that returned early may have left its sample here.
  delete mvSample;
  mvSample = nullptr;
  short status = 0;
  // Held locally until initialize has succeeded, so an early return frees it and mvSample never
  // points to a sample that is not ready.
  std::unique_ptr<QRXDDataSample> sample(
      new QRXDDataSample(status, m.getSampleName().c_str(), m.getResultFile().c_str()));
  if (status < 0) return status;
  QRXNumericField* pv = mvPredictedValueField;
  // The output's predicted value field is shared when there is one; otherwise the sample gets its
  // own, which deleteOutputFields frees.
  if (pv == nullptr) pv = mvSamplePV = new QRXNumericField(kPredictedValueName, 0, QRX_FT_CONTINUOUS);
  QRXField* target = m.getPredictedField();
  QRXArray<const char*> names(nullptr, 2);
  names.addAsLast(pv->getName());
  names.addAsLast(target->getName());
  sample->setChartingInfo(static_cast<QRX_ChartingType>(kChartAppliedRecords), &names);
  QRXArray<QRXField*> fields(nullptr, 2);
  fields.addAsLast(pv);
  fields.addAsLast(target);
  status = sample->initialize(&fields);
  if (status < 0) return status;
  mvSample = sample.release();
  mvChartTrue.assign(kChartBuckets, 0);
  mvChartOther.assign(kChartBuckets, 0);
  // Serves only to turn a predicted value into a bucket number; the counts themselves are kept in
  // the two vectors.
  mvChartHistogram = QRXContinuousStatistics(kChartBuckets, 0, 0, 1, QRX_WU_ABSOLUTE);
  return 0;
}

short QRXRBFEngine::applyPass() {
  QRXRBFModel& m = *mvModel;
  if (mvPredictor == nullptr) return QRX_SEV_ERROR;
  const int testing = m.getMode() == QRXRBFModel::kTest;
  m.setPhase(testing ? kPhaseApplyTest : kPhaseApply);
  m.setPass(1);
  m.resetProgress();
  m.reportStatus();
  mvPredictor->prepareRegions();
  // Comes before openOutput and openAppliedSample, which both hand on the fields made here.
  createOutputFields();
  short status = openOutput();
  if (status < 0) return status;
  const QRXField* target = m.getPredictedField();
  const int sampling = testing && m.writesAppliedRecords() && target != nullptr;
  if (sampling) {
    status = openAppliedSample();
    if (status < 0) return status;
  }
  // Has to follow openAppliedSample, which may create mvSamplePV. It is null when neither field
  // exists, and is used only while sampling.
  QRXNumericField* pv = mvPredictedValueField != nullptr ? mvPredictedValueField : mvSamplePV;

  const double mean = m.getMeanPredictedValue();
  QRXRBFRegion* root = mvPredictor->getRootRegion();
  const int numeric = target != nullptr && isNumericType(target);
  QRXInSampleFilter* sample = m.getSampleInput();
  const int sampled = sample != nullptr && m.getDataInput() == sample;
  const std::vector<double>& percentages = mvPredictor->getQuantilePercentages();
  Pearson sums;
  int64_t records = 0;
  QRXRBFRecordReader reader(mvModel);
  while (reader.next()) {
    ++records;
    m.reportProgress();
    int made = 0;
    double smallest = 0;
    const double p = mvPredictor->predict(made, smallest);
    if (!made) continue;
    // Relies on predict having read the record just before, as findLeaf is given no record of its
    // own.
    QRXRBFRegion* leaf = mvPredictor->getRoot()->findLeaf();
    double y = 0;
    // Outside test mode the target is not read, so none of the statistics below change.
    const int hasTarget = testing && getTargetValue(target, y);
    if (hasTarget && leaf->getErrors() != nullptr) {
      const double e = p - (y - mean);
      leaf->getErrors()->errorHistogram().update(e, 1, 1);
      leaf->getStats()->addTargetValue(y);
      leaf->getErrors()->add(p, y - mean, 0);
      // When the root is itself the leaf, it has already been counted above; adding again would
      // double its errors.
      if (leaf != root) {
        root->getErrors()->add(p, y - mean, 0);
        root->getErrors()->errorHistogram().update(e, 1, 1);
      }
      if (numeric) sums.add(y, p + mean);
    }
    if (hasTarget && sampling) {
      pv->setValue(p + mean);
      // The sample filter limits only what is written. The chart below counts each record that has
      // a prediction and a target value.
      if ((!sampled || sample->recordIsInSample()) && !mvSample->putRecord()) {
        return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgSortWrite);
      }
      int32_t k = 0;
      if (mvChartHistogram.getHistoBucket(p + mean, k) < 0) return QRX_SEV_ERROR;
      countForChart(k, y);
    }
    int32_t index = 0;
    if (m.wantsQuantiles()) {
      QRXRBFRegion* q = mvPredictor->findQuantileRegion(p + mean, index);
      if (hasTarget && q != nullptr) {
        q->getErrors()->add(p, y - mean, 0);
        q->getErrors()->errorHistogram().update(p - (y - mean), 1, 1);
        q->getStats()->addTargetValue(y);
      }
    }
    if (mvExtraOutput) {
      if (mvRegionIDField != nullptr) mvRegionIDField->setValue(QRXString::fromInt(leaf->getID()).c_str());
      if (mvPredictedValueField != nullptr) mvPredictedValueField->setValue(p + mean);
      const size_t i = static_cast<size_t>(index);
      // The same ranges as in saveRegions: with percentages 25, 50 and 75, index 0 is labelled 0
      // and 25, index 3 is labelled 75 and 100.
      if (mvLowerLabelField != nullptr) mvLowerLabelField->setValue(i == 0 || i > percentages.size() ? 0.0 : percentages[i - 1]);
      if (mvUpperLabelField != nullptr) mvUpperLabelField->setValue(i >= percentages.size() ? 100.0 : percentages[i]);
      if (mvOutput != nullptr && !mvOutput->putRecord()) {
        return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgSortWrite);
      }
    }
  }
  const int end = m.checkInput(m.getDataInput());
  if (end != 1) return static_cast<short>(end);
  // Counts records read, not predicted, so an input whose records all lack a prediction does not
  // end here.
  if (records == 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgNoRecords);
  if (mvOutput != nullptr && mvOutput->close() < 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgSortFinish);
  if (mvSample != nullptr) {
    // The status is held until the sample is deleted, so the object is freed even when closing
    // fails.
    const short closed = mvSample->close();
    delete mvSample;
    mvSample = nullptr;
    if (closed < 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgSortFinish);
  }
  if (testing && numeric) traceCorrelation(sums);
  return 0;
}

void QRXRBFEngine::countForChart(int32_t bucket, double y) {
  // Buckets 1 to 100 hold [0, 1); what lies outside joins the nearer end.
  // The chart runs from the highest predicted values down.
  const int32_t k = bucket < 1 ? 1 : bucket > kChartBuckets ? kChartBuckets : bucket;
  // With 100 buckets, bucket 100 goes to position 0 and bucket 1 to position 99.
  const size_t i = static_cast<size_t>(kChartBuckets - k);
  // Only exactly 1 counts as true; a numeric target of 0.9 goes to the others.
  if (y == 1) {
    ++mvChartTrue[i];
  } else {
    ++mvChartOther[i];
  }
}

short QRXRBFEngine::writeGainsChart() {
  const QRXRBFModel& m = *mvModel;
  // Without an earlier pass that made chart counts the vectors are empty; zeros let the chart
  // still be written with all its rows.
  if (mvChartTrue.size() != static_cast<size_t>(kChartBuckets)) {
    mvChartTrue.assign(kChartBuckets, 0);
    mvChartOther.assign(kChartBuckets, 0);
  }
  short status = 0;
  QRXDDataSample chart(status, m.getChartName().c_str(), m.getResultFile().c_str());
  if (status < 0) return status;
  QRXNumericField records(kChartRecordsName, 0, QRX_FT_CONTINUOUS);
  QRXNumericField truth(kChartTrueName, 0, QRX_FT_CONTINUOUS);
  QRXArray<const char*> names(nullptr, 2);
  names.addAsLast(kChartRecordsName);
  names.addAsLast(kChartTrueName);
  chart.setChartingInfo(static_cast<QRX_ChartingType>(kChartGains), &names);
  QRXArray<QRXField*> fields(nullptr, 2);
  fields.addAsLast(&records);
  fields.addAsLast(&truth);
  status = chart.initialize(&fields);
  if (status < 0) return status;
  int64_t total = 0;
  for (int32_t i = 0; i < kChartBuckets; ++i) total += mvChartTrue[static_cast<size_t>(i)] + mvChartOther[static_cast<size_t>(i)];
  int64_t a = 0, c = 0;
  for (int32_t i = 0; i < kChartBuckets; ++i) {
    // Running sums: row i covers the buckets from the highest down to i, so with any records
    // counted the last row reaches 100 percent of the records.
    a += mvChartTrue[static_cast<size_t>(i)];
    c += mvChartTrue[static_cast<size_t>(i)] + mvChartOther[static_cast<size_t>(i)];
    // Whole percentages; an empty chart stays at 0.
    truth.setValue(static_cast<double>(total > 0 ? a * 100 / total : 0));
    // Multiplying before the integer division keeps the percentage: 1 of 3 records gives 100 / 3 =
    // 33, where dividing first would give 0. The fraction is cut off, not rounded.
    records.setValue(static_cast<double>(total > 0 ? c * 100 / total : 0));
    if (!chart.putRecord()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgSortWrite);
  }
  if (chart.close() < 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgSortFinish);
  return 0;
}
