// The front of a document (Header to ModelStats) and the Partition elements
// read into a statistics result over the generated object model, after a
// SAX parse.
#include <algorithm>

#include "QRXDBasicDescrStatsResult.h"
#include "QRXMsg.h"
#include "QRXResultReadViews.h"
#include "qrxgPMML.h"

using namespace qrxgPMML;

namespace {

// The MiningSchema and ModelStats of a model element; false for an element
// that is no model.
bool modelParts(const QRXXMLElement* model, const QRXGMiningSchema*& schema, const QRXGModelStats*& stats) {
  // The getters want a code, but it is not looked at: each is called only after its contains test.
  short rc = 0;
  schema = nullptr;
  stats = nullptr;
  // The getters are called on the concrete model classes, so the lambdas are generic and each
  // class has its own cast below.
  auto withSchema = [&](const auto* m) {
    if (m->containsMiningSchema()) schema = &m->getMiningSchema(rc);
  };
  auto withStats = [&](const auto* m) {
    withSchema(m);
    if (m->containsModelStats()) stats = &m->getModelStats(rc);
  };
  // Regression and association models are asked for their schema alone. Their stats stay null,
  // which the caller reports as a warning if it wants ModelStats.
  if (auto m = dynamic_cast<const QRXGRegressionModel*>(model)) {
    withSchema(m);
  } else if (auto m = dynamic_cast<const QRXGAssociationModel*>(model)) {
    withSchema(m);
  } else if (auto m = dynamic_cast<const QRXGTreeModel*>(model)) {
    withStats(m);
  } else if (auto m = dynamic_cast<const QRXGClusteringModel*>(model)) {
    withStats(m);
  } else if (auto m = dynamic_cast<const QRXGNeuralNetwork*>(model)) {
    withStats(m);
  } else if (auto m = dynamic_cast<const QRXGMiningModel*>(model)) {
    withStats(m);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Reads the parts in document order, each step stopping at an error. The old contents are dropped
// first, so after a failure the result holds what was read up to then and nothing from before. The
// code returned is that of the last step, so an earlier warning does not reach the caller.
short QRXDBasicDescrStatsResult::readDataDictionaryMiningSchemaModelStats(const QRXGPMML& pmml, int32_t modelIndex,
                                                                          int withModelStats) {
  resetResult();
  // There is no DOM element in this way of reading; the DOM overload sets the pointer to the model
  // it finds.
  mvModelElement = nullptr;
  short rc = 0;
  if (!pmml.containsHeader()) return XWrongType(QRX_SEV_ERROR, nullptr, "Header");
  short status = readPMMLHeader(&pmml.getHeader(rc));
  if (status < 0) return status;
  if (pmml.containsMiningBuildTask()) {
    status = readSettings(&pmml.getMiningBuildTask(rc));
    if (status < 0) return status;
  }
  if (!pmml.containsDataDictionary()) return XWrongType(QRX_SEV_ERROR, nullptr, "DataDictionary");
  const QRXGDataDictionary* dictionary = &pmml.getDataDictionary(rc);
  status = readDataDictionary(dictionary);
  if (status < 0) return status;
  // The elements after the DataDictionary, in document order.
  const qrxg::OrderList& children = pmml.getChildElements();
  // Finds the dictionary by its address, so it has to be the very object held in the child list.
  // The cast gives the comparison the pointer type of the list.
  auto next = std::find(children.begin(), children.end(), static_cast<const QRXXMLElement*>(dictionary));
  if (next != children.end()) ++next;
  if (next != children.end()) {
    // Transformations are recognized only directly after the DataDictionary; the element found
    // there is otherwise taken as the first model.
    if (const auto* transformations = dynamic_cast<const QRXGTransformationDictionary*>(*next)) {
      status = readTransfoDictionary(transformations);
      if (status < 0) return status;
      ++next;
    }
  }
  for (int32_t k = 1; k < modelIndex && next != children.end(); ++k) ++next;
  const QRXXMLElement* model = next != children.end() ? *next : nullptr;
  const QRXGMiningSchema* schema = nullptr;
  const QRXGModelStats* stats = nullptr;
  if (model == nullptr || !modelParts(model, schema, stats)) return XWrongType(QRX_SEV_ERROR, model, "Model");
  if (schema != nullptr) {
    status = readMiningSchema(schema);
    // A missing schema is an error from PMML 2.0 on; for older documents the reading goes on
    // without one.
    if (status < 0) return status;
  } else if (pmmlVersion >= 2.0) {
    return XWrongType(QRX_SEV_ERROR, nullptr, "MiningSchema");
  }
  if (withModelStats) {
    // Missing statistics are only a warning, so what was read before stays usable.
    status = stats != nullptr ? readModelStats(stats) : XWrongType(QRX_SEV_WARNING, nullptr, "ModelStats");
  }
  return status;
}

// Fills the same view as the DOM overload, here with pointers straight into the object model, so
// nothing but the name has to be freed. The caller owns the name after success and deletes it with
// delete[]; it is null when the partition has none.
short QRXDBasicDescrStatsResult::readPartitionXML(const QRXGPartition& partition,
                                                  QRXArray<QRXDiscreteStatistics*>* discrete,
                                                  QRXArray<QRXContinuousStatistics*>* continuous, char*& partitionName) {
  short rc = 0;
  partitionName = partition.containsName() ? qrxNewStr(partition.getName(rc).c_str()) : nullptr;
  for (const QRXGPartitionFieldStats& stats : partition.getPartitionFieldStats()) {
    PartitionFieldStatsView v;
    v.partition = partitionName;
    v.hasField = stats.containsField();
    if (v.hasField) v.field = stats.getField(rc);
    if (!v.hasField) v.found = qrxresult::foundTag(&stats);
    // Each value is fetched only if the document has it, so that the view's initial values stand
    // for what is absent.
    if (stats.containsCounts()) {
      const QRXGCounts& counts = stats.getCounts(rc);
      v.hasCounts = 1;
      v.hasTotal = counts.containsTotalFreq();
      if (v.hasTotal) v.total = counts.getTotalFreq(rc);
      if (counts.containsMissingFreq()) v.missing = counts.getMissingFreq(rc);
      if (counts.containsInvalidFreq()) v.invalid = counts.getInvalidFreq(rc);
    }
    if (stats.containsNumericInfo()) {
      const QRXGNumericInfo& info = stats.getNumericInfo(rc);
      v.hasInfo = 1;
      if (info.containsMinimum()) v.minimum = info.getMinimum(rc);
      if (info.containsMaximum()) v.maximum = info.getMaximum(rc);
      if (info.containsMean()) v.mean = info.getMean(rc);
      if (info.containsStandardDeviation()) v.deviation = info.getStandardDeviation(rc);
    }
    // The integer array holds the frequencies. The real arrays are told apart by order: the first
    // holds the sums, the second the sums of squares.
    if (stats.containsIntArray()) v.frequencies = &stats.getIntArray(rc).getElems();
    if (stats.getNbOfRealArrays() > 0) v.sums = &stats.getRealArray(0, rc).getElems();
    if (stats.getNbOfRealArrays() > 1) v.squares = &stats.getRealArray(1, rc).getElems();
    const short status = takePartitionFieldStats(v, discrete, continuous);
    // The name was handed out before the loop, so it has to be taken back here; the caller must
    // not be left with a freed pointer.
    if (status < 0) {
      delete[] partitionName;
      partitionName = nullptr;
      return status;
    }
  }
  return 0;
}
