// The ClusteringModel read over the generated PMML object model: thin
// walkers that fill the views of QRXResultReadViews.h, taken by the same
// code as the DOM readers (QRXDClusteringPMML.cpp).
//
// Where the object model differs from the DOM: attributes come typed, so an
// enumeration or a number that does not fit its kind or bounds is absent
// (an unknown kind is a missing kind, an unknown compare function none), and
// a comparison table is a copy of the Matrix the element read.
#include <memory>

#include "QRXDClusteringResult.h"
#include "QRXDMatrix.h"
#include "QRXDSAXMatrix.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXResultReadViews.h"
#include "qrxgPMML.h"

using namespace qrxgPMML;
using qrxresult::mergeStatus;

namespace {

// The comparison table of a field from the Matrix the element read; null
// when it does not fit (no value table, not square, a fault in the Matrix).
QRXDSymmMatrix<double>* comparisonTable(const QRXDSAXMatrix<double>& matrix, const QRXField* field) {
  const int32_t n = matrix.getNbRows();
  if (field->getNbValues() <= 0 || !matrix.compliesToDTD() || n != matrix.getNbCols()) return nullptr;
  // A unique_ptr holds the table until it is complete, so the early return of null further down
  // frees it. On success release hands the table to the caller, who then owns it.
  std::unique_ptr<QRXDSymmMatrix<double>> table(new QRXDSymmMatrix<double>(n));
  if (matrix.isSymmetric()) {
    // The source is not a QRXDSymmMatrix, so the cast selects the assignment of the QRXDMatrix
    // base and copies the matrix in one step.
    static_cast<QRXDMatrix<double>&>(*table) = matrix;
    return table.release();
  }
  // Cell by cell, a later cell of a pair winning as in the DOM reader; the
  // size is bounded by the field's values, not by what the document claims.
  if (n > field->getNbValues()) return nullptr;
  table->setDiagDefault(matrix.getDiagDefault());
  table->setOffDiagDefault(matrix.getOffDiagDefault());
  for (int32_t i = 0; i < n; ++i) {
    // Both cells of a pair go to the table, row by row. With n = 2 the order is (0,0), (0,1),
    // (1,0), (1,1), so where (0,1) and (1,0) differ the value from below the diagonal stays.
    for (int32_t j = 0; j < n; ++j) table->setElement(i, j, matrix.getElement(i, j));
  }
  return table.release();
}

// Gives the caller an array of its own; the source still belongs to the element of the object
// model.
std::unique_ptr<QRXArray<double>> copyOf(const QRXArray<double>& values) {
  return std::unique_ptr<QRXArray<double>>(new QRXArray<double>(values));
}

}  // namespace

// Fills the result in document order. Header, DataDictionary and ClusteringModel are required and
// a missing one ends the load with an error, while the build task and the transformation
// dictionary may be absent. The getters take rc, but it is not tested here: a contains check
// precedes each optional part instead. The error returns do not clear what was read before them.
short QRXDClusteringResult::loadResults(const QRXGPMML& pmml) {
  // freeMembers sets the use lists to null first, so a cluster destroyed after this point finds no
  // list to search.
  freeMembers();
  resetResult();
  short rc = 0;
  if (!pmml.containsHeader()) return XWrongType(QRX_SEV_ERROR, nullptr, "Header");
  short status = readPMMLHeader(&pmml.getHeader(rc));
  if (status < 0) return status;
  if (!ownApplication) version = 8.0;
  if (pmml.containsMiningBuildTask()) {
    if (!mergeStatus(status, readSettings(&pmml.getMiningBuildTask(rc)))) return QRX_SEV_ERROR;
  }
  if (!pmml.containsDataDictionary()) return XWrongType(QRX_SEV_ERROR, nullptr, "DataDictionary");
  short step = readDataDictionary(&pmml.getDataDictionary(rc));
  // A step that mergeStatus refuses ends the load with that step's own code; otherwise the load
  // goes on and status is what the caller gets at the end.
  if (!mergeStatus(status, step)) return step;
  if (pmml.containsTransformationDictionary()) {
    step = readTransfoDictionary(&pmml.getTransformationDictionary(rc));
    if (!mergeStatus(status, step)) return step;
  }
  if (!pmml.containsClusteringModel()) return XWrongType(QRX_SEV_ERROR, nullptr, "ClusteringModel");
  const QRXGClusteringModel& model = pmml.getClusteringModel(rc);

  ClusteringModelView v;
  // Each has flag in the view tells an absent attribute from one that was read, and the value is
  // fetched only when the flag is set. The number of clusters is passed on as a flag alone.
  v.hasModelClass = model.containsModelClass();
  if (v.hasModelClass) v.modelClass = model.getModelClassString(rc);
  v.hasNumberOfClusters = model.containsNumberOfClusters();
  v.hasModelName = model.containsModelName();
  if (v.hasModelName) v.modelName = model.getModelName(rc);
  v.hasFunctionName = model.containsFunctionName();
  if (v.hasFunctionName) v.functionName = model.getFunctionName(rc);
  v.hasMaxNumClusters = model.containsMaxNumClusters();
  if (v.hasMaxNumClusters) v.maxNumClusters = model.getMaxNumClusters(rc);
  v.hasExecTime = model.containsExecTime();
  if (v.hasExecTime) v.execTime = model.getExecTime(rc);
  v.hasPercentData = model.containsPercentData();
  if (v.hasPercentData) v.percentData = model.getPercentData(rc);
  v.hasSimThreshold = model.containsSimThreshold();
  if (v.hasSimThreshold) v.simThreshold = model.getSimThreshold(rc);
  v.hasQuality = model.containsQuality();
  if (v.hasQuality) v.quality = model.getQuality(rc);
  step = takeClusteringModel(v);
  if (step < 0) return step;

  if (!model.containsMiningSchema()) return XWrongType(QRX_SEV_ERROR, nullptr, "MiningSchema");
  step = readMiningSchema(&model.getMiningSchema(rc));
  if (!mergeStatus(status, step)) return step;
  if (!model.containsModelStats()) {
    // Missing statistics are reported as a warning and the load continues. The return value is not
    // merged, so status stays as it was.
    XWrongType(QRX_SEV_WARNING, nullptr, "ModelStats");
  } else {
    step = readModelStats(&model.getModelStats(rc));
    if (!mergeStatus(status, step)) return step;
  }
  step = readComparisonMeasure(model);
  if (!mergeStatus(status, step)) return step;
  step = readClusteringFields(model);
  if (!mergeStatus(status, step)) return step;
  step = readClustersXML(model);
  if (!mergeStatus(status, step)) return step;
  return status;
}

short QRXDClusteringResult::readComparisonMeasure(const QRXGClusteringModel& model) {
  if (!model.containsComparisonMeasure()) return XWrongType(QRX_SEV_ERROR, nullptr, "ComparisonMeasure");
  short rc = 0;
  const QRXGComparisonMeasure& measure = model.getComparisonMeasure(rc);
  ComparisonMeasureView v;
  v.hasKind = measure.containsKind();
  if (v.hasKind) v.kind = measure.getKindString(rc);
  v.hasCompareFunction = measure.containsCompareFunction();
  if (v.hasCompareFunction) v.compareFunction = measure.getCompareFunctionString(rc);
  const qrxg::OrderList& children = measure.getChildElements();
  v.hasMeasure = !children.empty();
  // The measure is identified by the element type of the first child; further children are not
  // looked at, and an element without children leaves hasMeasure false.
  if (v.hasMeasure) v.measure = children.front()->getElementType();
  return takeComparisonMeasure(v);
}

short QRXDClusteringResult::readClusteringFields(const QRXGClusteringModel& model) {
  short rc = 0;
  for (uint32_t j = 0; j < model.getNbOfClusteringFields(); ++j) {
    const QRXGClusteringField& f = model.getClusteringField(j, rc);
    ClusteringFieldView v;
    v.hasField = f.containsField();
    if (v.hasField) v.field = f.getField(rc);
    // Weight, scale and quality have no has flag: when one is absent, the view keeps the value it
    // was constructed with.
    if (f.containsFieldWeight()) v.weight = f.getFieldWeight(rc);
    if (f.containsSimilarityScale()) v.scale = f.getSimilarityScale(rc);
    if (f.containsQuality()) v.quality = f.getQuality(rc);
    v.hasCompareFunction = f.containsCompareFunction();
    if (v.hasCompareFunction) v.compareFunction = f.getCompareFunctionString(rc);
    v.hasWeighting = f.containsValueWeighting();
    if (v.hasWeighting) v.weighting = f.getValueWeightingString(rc);
    if (f.containsComparisons()) {
      const QRXGComparisons& comparisons = f.getComparisons(rc);
      // This separates three cases: no Comparisons element leaves the view's initial state, one
      // without a RealMatrix gives NO_MATRIX, and one with it gives MATRIX and a reader for the
      // table.
      v.comparisons = ClusteringFieldView::NO_MATRIX;
      if (comparisons.containsRealMatrix()) {
        v.comparisons = ClusteringFieldView::MATRIX;
        const QRXDSAXMatrix<double>& matrix = comparisons.getRealMatrix(rc).getMatrix();
        // The table is built later, when the taker knows the field. The reader refers to the
        // matrix inside the object model and does not copy it, so it may be called only while the
        // model exists.
        v.readTable = [&matrix](const QRXField* field) { return comparisonTable(matrix, field); };
      }
    }
    const short status = takeClusteringField(v, j);
    if (status < 0) return status;
  }
  return 0;
}

short QRXDClusteringResult::readClustersXML(const QRXGClusteringModel& model) {
  if (model.getNbOfClusters() == 0) return XWrongType(QRX_SEV_ERROR, nullptr, "Cluster");
  short rc = 0;
  for (uint32_t i = 0; i < model.getNbOfClusters(); ++i) {
    // Clusters at the top level are for application and get no default name; the visualization
    // clusters come from their extensions. The index is the position in the model.
    const short status = readClusterXML(model.getCluster(i, rc), static_cast<int32_t>(i), QRX_CUM_APPLICATION, nullptr);
    if (status < 0) return status;
  }
  return 0;
}

short QRXDClusteringResult::readClusterXML(const QRXGCluster& cluster, int32_t index, QRX_ClusterUseMode mode,
                                           const char* defaultName) {
  short rc = 0;
  ClusterView v;
  v.hasName = cluster.containsName();
  if (v.hasName) v.name = cluster.getName(rc);
  if (cluster.containsPartition()) {
    const QRXGPartition& partition = cluster.getPartition(rc);
    // The readers in the view are run by takeCluster, not here. They hold references into the
    // object model and the this pointer, so neither the view nor a copy of it may outlive them.
    v.readPartition = [this, &partition](QRXArray<QRXDiscreteStatistics*>* discrete,
                                         QRXArray<QRXContinuousStatistics*>* continuous, char*& name) {
      return readPartitionXML(partition, discrete, continuous, name);
    };
  }
  for (uint32_t k = 0; k < cluster.getNbOfExtensions(); ++k) {
    const QRXGExtension& extension = cluster.getExtension(k, rc);
    ClusterExtensionView x;
    if (extension.containsCluster()) {
      const QRXGCluster& nested = extension.getCluster(rc);
      // A nested cluster goes through this same method, with the index of the outer cluster,
      // visualization mode and the name given by the taker as its default.
      x.readNested = [this, &nested, index](const char* name) {
        return readClusterXML(nested, index, QRX_CUM_VISUALIZATION, name);
      };
    }
    if (extension.containsFieldQuality() && extension.getFieldQuality(rc).containsRealArray()) {
      const QRXArray<double>& values = extension.getFieldQuality(rc).getRealArray(rc).getElems();
      x.readFieldQuality = [&values]() { return copyOf(values); };
    }
    // The extension is added even when neither reader was set, so positions in the view match
    // those in the document; a reader must be tested before it is called.
    v.extensions.push_back(x);
  }
  v.hasQuality = cluster.containsQuality();
  if (v.hasQuality) v.quality = cluster.getQuality(rc);
  if (cluster.containsRealArray()) {
    const QRXArray<double>& center = cluster.getRealArray(rc).getElems();
    v.readCenter = [&center]() { return copyOf(center); };
  }
  return takeCluster(v, index, mode, defaultName);
}
