// The clustering result as a PMML ClusteringModel: the writer and the DOM
// readers. A visualisation cluster is nested (in an Extension) inside the
// application cluster of the same name; field qualities of a cluster are an
// X-FieldQuality extension. Both extensions are read only from documents
// this system wrote.
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "QRXContinuousStatistics.h"
#include "QRXDClusteringResult.h"
#include "QRXDMatrix.h"
#include "QRXDNormalizedField.h"
#include "QRXDOMDocument.h"
#include "QRXDRow.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXResultDOM.h"
#include "QRXResultFileWriter.h"
#include "QRXResultReadViews.h"
#include "QRXResultTexts.h"
#include "QRXUXMLostream.h"

using qrxresult::firstChild;
using qrxresult::firstChildNamed;
using qrxresult::hasTag;
using qrxresult::mergeStatus;
using qrxresult::nextSibling;
using xercesc::DOMElement;

namespace {

const char* textOrEmpty(const char* t) { return t != nullptr ? t : ""; }

// The type ranges choose the wording in the writer. Types outside both get no model class,
// algorithm name or comparison measure.
bool isDemographic(int32_t type) { return type >= 10 && type <= 12; }
bool isNeural(int32_t type) { return type >= 13 && type <= 15; }

// Null means that there is no text for the type, and the callers then leave the attribute out. The
// words must stay the same as those in weightingOf, which reads them back.
const char* weightingText(QRX_WeightingType t) {
  switch (t) {
    case QRX_WT_INFO:
      return "info";
    case QRX_WT_PROB:
      return "prob";
    case QRX_WT_COMP_INFO:
      return "compInfo";
    case QRX_WT_COMP_PROB:
      return "compProb";
    default:
      return nullptr;
  }
}

// Returns 0 for an unknown word and leaves t as it was, so the caller can tell it from a valid
// type and store nothing.
int weightingOf(const std::string& text, QRX_WeightingType& t) {
  if (text == "prob") t = QRX_WT_PROB;
  else if (text == "info") t = QRX_WT_INFO;
  else if (text == "compProb") t = QRX_WT_COMP_PROB;
  else if (text == "compInfo") t = QRX_WT_COMP_INFO;
  else return 0;
  return 1;
}

// Discrete kinds of field: categorical, discrete numeric, numeric, binary.
bool isDiscreteKind(QRX_FieldType t) {
  return t == QRX_FT_CATEGORICAL || t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC || t == QRX_FT_BINARY;
}

bool isNumericKind(QRX_FieldType t) { return t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC; }

// Turns a position among all fields of a kind into a position among the active ones, those with an
// indicator of at least 0. If the second of three indicators is negative, position 2 gives 1. Null
// indicators give 0, and position must not be larger than their number.
int32_t activeBefore(const QRXArray<QRXFieldResIndicator>* indicators, int32_t position) {
  int32_t n = 0;
  for (int32_t i = 0; indicators != nullptr && i < position; ++i) n += (*indicators)[i] >= 0;
  return n;
}

int32_t activeCount(const QRXArray<QRXFieldResIndicator>* indicators) {
  return activeBefore(indicators, indicators != nullptr ? indicators->size() : 0);
}

}  // namespace

// --- writing ------------------------------------------------------------------------------

short QRXDClusteringResult::saveResultsXMLFile(const char* path) {
  return qrxWriteResultFile(path, 6, [this](QRXUXMLostream& out) { return saveResultsXML(out); });
}

// Writes in document order, because the stream cannot go back: the attributes of ClusteringModel
// must all be out before its first child is started. An error returns at once and leaves the open
// elements unclosed, so the output is then not a complete document.
short QRXDClusteringResult::saveResultsXML(QRXUXMLostream& out) {
  writeCommonXMLHeader(out, resultType);
  out.startElem("PMML");
  out.writeAttr("version", QRX_PMML_VERSION, 1);
  int ok = 0;
  writePMMLHeader(out, QRXString::fromRealC(version, ok, 15, 100).c_str());
  writeSettings(out);
  short rc = writeDataDictionary(out, 1);
  if (rc < 0) return rc;
  out.startElem("ClusteringModel");
  out.writeAttr("modelName", textOrEmpty(name), 1);
  if (isDemographic(resultType)) {
    out.writeAttr("modelClass", "distributionBased", 1);
    out.writeAttr("functionName", "clustering", 1);
    out.writeAttr("algorithmName", "Demographic", 1);
  } else if (isNeural(resultType)) {
    out.writeAttr("modelClass", "centerBased", 1);
    out.writeAttr("functionName", "clustering", 1);
    out.writeAttr("algorithmName", "neuralNetwork", 1);
  }
  // Counts the application clusters. Visualisation clusters are nested inside them and are not
  // part of the number.
  out.writeAttr("numberOfClusters", mvForApplication != nullptr ? mvForApplication->size() : 0);
  // The x- attributes under a condition are left out when they say nothing new, for example
  // x-percentData at 100. The reader then keeps the value its members already have.
  if (mvMaxNumClusters > 0) out.writeAttr("x-maxNumClusters", mvMaxNumClusters);
  if (execTime > 0) out.writeAttr("x-execTime", execTime);
  if (percentData < 100) out.writeAttr("x-percentData", percentData);
  out.writeAttr("x-similarityThreshold", mvSimThreshold);
  if (mvScore > 0) out.writeAttr("x-quality", mvScore);
  if (!out.good()) return QRX_SEV_ERROR;
  const int32_t n = mvSimilarities.getNbRows();
  if (n > 0 && mvSimilarities.getNbColumns() > 0) {
    // The similarities are addressed from 1 and the symmetric matrix from 0, hence the + 1. Just
    // the lower triangle with the diagonal is copied: for n of 3 that is 1 + 2 + 3 = 6 elements.
    // Values above the diagonal are not looked at.
    QRXDSymmMatrix<double> m(n);
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j <= i; ++j) m.setElement(i, j, mvSimilarities.getValue(i + 1, j + 1));
    }
    out.startElem("Extension");
    out.writeAttr("name", "Matrix", 1);
    m.saveXML(out);
    out.endElem("Extension");
  }
  if ((rc = writeCorrelationsXML(out)) < 0) return rc;
  if ((rc = writeMiningSchema(out)) < 0) return rc;
  if ((rc = writeModelStats(out)) < 0) return rc;
  if ((rc = saveComparisonMeasure(out)) < 0) return rc;
  if ((rc = saveClusteringFields(out)) < 0) return rc;
  if (mvCenterFields != nullptr && (rc = saveCenterFields(out)) < 0) return rc;
  // Without application clusters this gives 1, which is not an error, so the elements below are
  // still closed and the document is complete.
  rc = saveClustersXML(out, mvForApplication, mvForVisualization);
  if (rc >= 0) {
    out.endElem("ClusteringModel");
    out.endElem("PMML");
  }
  return rc;
}

// The measure is expressed by the name of an empty element, not by an attribute;
// readComparisonMeasure takes the tag name as the value. The words for kind and measure have to
// match those in takeComparisonMeasure, or reading back gives the warnings 2505 and 2506. Other
// result types write nothing.
short QRXDClusteringResult::saveComparisonMeasure(QRXUXMLostream& out) const {
  if (!isDemographic(resultType) && !isNeural(resultType)) return 0;
  out.startElem("ComparisonMeasure");
  out.writeAttr("kind", isDemographic(resultType) ? "similarity" : "distance", 1);
  const char* measure = isDemographic(resultType) ? "cityBlock" : "squaredEuclidean";
  out.startElem(measure);
  out.endElem(measure);
  out.endElem("ComparisonMeasure");
  return 0;
}

short QRXDClusteringResult::saveClusteringFields(QRXUXMLostream& out) const {
  const bool scored = isDemographic(resultType) || isNeural(resultType);
  if (discreteFields != nullptr && discreteIndicators != nullptr) {
    int32_t i = 0, m = 0;
    for (int32_t k = 0; k < discreteFields->size(); ++k) {
      // Supplementary fields took no part in the clustering and get no element. The counters below
      // do not move for them either.
      if ((*discreteIndicators)[k] == QRX_FRI_SUPPLEMENTARY) continue;
      const QRXField* f = (*discreteFields)[k];
      out.startElem("ClusteringField");
      out.writeAttr("field", f->getName(), 1);
      if (mvDiscrWeights != nullptr) out.writeAttr("fieldWeight", (*mvDiscrWeights)[k]);
      if (f->getFieldType() == QRX_FT_DISCRETE_NUMERIC && mvDiscrUnits != nullptr) {
        out.writeAttr("similarityScale", (*mvDiscrUnits)[m++]);
      }
      // Comparison tables are found by the position among all discrete fields, supplementary ones
      // included. takeClusteringField stores them under that same position.
      const QRXDSymmMatrix<double>* table = mvCompareTables != nullptr ? (*mvCompareTables)[k] : nullptr;
      if (scored) {
        const char* function = "absDiff";
        // For demographic clustering a table wins over the kind of the field. The reader looks at
        // the Comparisons element of a field just when the function is "table".
        if (isDemographic(resultType)) function = table != nullptr ? "table" : f->isNumeric() ? "gaussSim" : "equal";
        out.writeAttr("compareFunction", function, 1);
      }
      if (mvDiscrWeighting != nullptr) {
        const char* w = weightingText((*mvDiscrWeighting)[k]);
        if (w != nullptr) out.writeAttr("x-weightingType", w, 1);
      }
      if (mvDiscrCondorcet != nullptr) {
        // The quality list has entries for the written fields alone, so it runs on its own
        // counter. With three fields and the second supplementary, the third is k = 2 but takes
        // entry i = 1.
        const double q = (*mvDiscrCondorcet)[i++];
        if (q > 0) out.writeAttr("x-quality", q);
      }
      if (table != nullptr) {
        out.startElem("Comparisons");
        table->saveXML(out);
        out.endElem("Comparisons");
      }
      out.endElem("ClusteringField");
    }
  }
  if (continuousFields != nullptr && continuousIndicators != nullptr) {
    // Counts the written continuous fields for the quality list, in the way i does for the
    // discrete ones.
    int32_t j = 0;
    for (int32_t k = 0; k < continuousFields->size(); ++k) {
      if ((*continuousIndicators)[k] == QRX_FRI_SUPPLEMENTARY) continue;
      out.startElem("ClusteringField");
      out.writeAttr("field", (*continuousFields)[k]->getName(), 1);
      if (mvContWeights != nullptr) out.writeAttr("fieldWeight", (*mvContWeights)[k]);
      if (mvContUnits != nullptr) out.writeAttr("similarityScale", (*mvContUnits)[k]);
      if (scored) out.writeAttr("compareFunction", isNeural(resultType) ? "absDiff" : "gaussSim", 1);
      if (mvContWeighting != nullptr) {
        const char* w = weightingText((*mvContWeighting)[k]);
        if (w != nullptr) out.writeAttr("x-weightingType", w, 1);
      }
      if (mvContCondorcet != nullptr) {
        const double q = (*mvContCondorcet)[j++];
        if (q > 0) out.writeAttr("x-quality", q);
      }
      out.endElem("ClusteringField");
    }
  }
  return 0;
}

// The status 1 says that there was nothing to write. An error from a field returns before the
// closing tag.
short QRXDClusteringResult::saveCenterFields(QRXUXMLostream& out) const {
  if (mvCenterFields == nullptr) return 1;
  out.startElem("CenterFields");
  for (int32_t i = 0; i < mvCenterFields->size(); ++i) {
    const short rc = writeNormalizedField(out, (*mvCenterFields)[i], i);
    if (rc < 0) return rc;
  }
  out.endElem("CenterFields");
  return 0;
}

// Pairs the two lists in one pass, so the visualisation clusters must come in the same order as
// their application clusters. With A, B, C and A, C, the first A takes its twin, B finds C waiting
// and gets none, and C takes it. A candidate that never matches holds back those behind it.
short QRXDClusteringResult::saveClustersXML(QRXUXMLostream& out, const QRXArray<QRXDCluster*>* application,
                                            const QRXArray<QRXDCluster*>* visualization) const {
  if (application == nullptr) return 1;
  short rc = 0;
  int32_t next = 0;
  for (int32_t i = 0; i < application->size(); ++i) {
    const QRXDCluster* cluster = (*application)[i];
    const QRXDCluster* twin = nullptr;
    if (visualization != nullptr && next < visualization->size()) {
      const QRXDCluster* candidate = (*visualization)[next];
      if (cluster != nullptr && std::strcmp(textOrEmpty(candidate->getName()), textOrEmpty(cluster->getName())) == 0) {
        twin = candidate;
        ++next;
      }
    }
    rc = saveClusterXML(out, cluster, twin);
    if (rc < 0) return rc;
  }
  return rc;
}

// Joins the discrete and the continuous values into one array, discrete first, with no mark where
// the second part starts. takeCluster splits it again at the number of discrete fields, so the
// discrete list needs one value for each of them. With two discrete fields, 0.4, 0.5 and 0.7 come
// back as two discrete values and one continuous value.
void QRXDClusteringResult::writeFieldQuality(QRXUXMLostream& out, const QRXDCluster* cluster) const {
  const QRXArray<double>* d = cluster->getDiscrFieldCondorcetValues();
  const QRXArray<double>* c = cluster->getContFieldCondorcetValues();
  const int32_t nd = d != nullptr ? d->size() : 0;
  const int32_t nc = c != nullptr ? c->size() : 0;
  if (nd == 0 && nc == 0) return;
  QRXArray<double> all(0.0, nd + nc);
  for (int32_t i = 0; i < nd; ++i) all.addAsLast((*d)[i]);
  for (int32_t i = 0; i < nc; ++i) all.addAsLast((*c)[i]);
  out.startElem("Extension");
  out.writeAttr("name", "X-FieldQuality", 1);
  out.startElem("X-FieldQuality");
  qrxWriteArrayXML(out, &all, 0);
  out.endElem("X-FieldQuality");
  out.endElem("Extension");
}

// A null cluster gives 1, and the caller goes on with the next. The attributes come first, since
// none can be added once a child element has been started.
short QRXDClusteringResult::saveClusterXML(QRXUXMLostream& out, const QRXDCluster* cluster,
                                           const QRXDCluster* twin) const {
  if (cluster == nullptr) return 1;
  out.startElem("Cluster");
  out.writeAttr("name", textOrEmpty(cluster->getName()), 1);
  if (cluster->getScore() > 0) out.writeAttr("x-quality", cluster->getScore());
  writeFieldQuality(out, cluster);
  if (twin != nullptr) {
    out.startElem("Extension");
    out.writeAttr("name", "Cluster", 1);
    // The nested cluster is written without a name. The reader hands it the name of the cluster
    // around it, which is right because saveClustersXML pairs clusters of equal name.
    out.startElem("Cluster");
    if (twin->getScore() > 0) out.writeAttr("x-quality", twin->getScore());
    writeFieldQuality(out, twin);
    twin->saveCenterVector(out);
    savePartitionXML(out, twin);
    out.endElem("Cluster");
    out.endElem("Extension");
  }
  cluster->saveCenterVector(out);
  savePartitionXML(out, cluster);
  out.endElem("Cluster");
  return 0;
}

// --- reading: the DOM walkers ---------------------------------------------------------------

namespace {

// An absent attribute gives an empty text, which a present but empty one gives too, so callers
// have to ask present and not the text.
QRXString attrString(QRXDOMDocument& doc, const DOMElement* e, const char* name, int& present) {
  QRXString value;
  present = doc.getAttributeValue(e, QRXString(name), value) >= 0;
  return value;
}

// A real attribute taken only when present and convertible.
int attrRealOf(QRXDOMDocument& doc, const DOMElement* e, const char* name, double& value) {
  int present = 0;
  const QRXString text = attrString(doc, e, name, present);
  if (!present) return 0;
  int status = 0;
  const double v = qrxStringToRealC(text.c_str(), status);
  // On any failure value stays untouched. readClusteringFields ignores the return value and
  // depends on this: the value the view started with then stands for an attribute that was not
  // given.
  if (status != 1) return 0;
  value = v;
  return 1;
}

}  // namespace

// The old content is dropped in the overload that takes the document, so a text that cannot be
// parsed leaves this result unchanged.
short QRXDClusteringResult::loadResults(const QRXDMemData& data, const QRXLangContext* context) {
  QRXDOMDocument document;
  const short rc = QRXDOMDocument::parseDocument(data, 0, context, document);
  return rc < 0 ? rc : loadResults(document);
}

// Empties the result and fills it in a fixed order. takeClusteringModel sets resultType, against
// which the measure and the compare functions are checked; takeComparisonMeasure sets the default
// function that the fields fall back on; the clusters come last and need the number of discrete
// fields. An error ends the read and leaves what was loaded so far, while mergeStatus carries
// warnings on to the final status.
short QRXDClusteringResult::loadResults(QRXDOMDocument& doc) {
  freeMembers();
  resetResult();
  const DOMElement* header = doc.getUniqueElementByTagName(QRXString("Header"));
  if (header == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Header");
  short status = readPMMLHeader(doc, header);
  if (status < 0) return status;
  if (!ownApplication) version = 8.0;
  DOMElement* task = nullptr;
  // The settings are optional: a document without them is read on without any message.
  if (doc.getNextElementSiblingWithName(header, QRXString("MiningBuildTask"), task) >= 0 && task != nullptr) {
    if (!mergeStatus(status, readSettings(doc, task))) return QRX_SEV_ERROR;
  }
  const DOMElement* dictionary = doc.getUniqueElementByTagName(QRXString("DataDictionary"));
  if (dictionary == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "DataDictionary");
  short step = readDataDictionary(doc, dictionary);
  if (!mergeStatus(status, step)) return step;
  const DOMElement* transformations = doc.getUniqueElementByTagName(QRXString("TransformationDictionary"));
  if (transformations != nullptr) {
    step = readTransfoDictionary(doc, transformations);
    if (!mergeStatus(status, step)) return step;
  }
  const DOMElement* model = firstChildNamed(doc, doc.getDOMDocumentElement(), "ClusteringModel");
  if (model == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "ClusteringModel");

  ClusteringModelView v;
  v.modelClass = attrString(doc, model, "modelClass", v.hasModelClass);
  int present = 0;
  const QRXString clusters = attrString(doc, model, "numberOfClusters", present);
  // The number is converted just to learn whether it is an integer, and the value is dropped. With
  // the attribute absent, integral stays 0.
  int integral = 0;
  if (present) qrxStringToInteger(clusters.c_str(), integral);
  v.hasNumberOfClusters = present && integral == 1;
  v.modelName = attrString(doc, model, "modelName", v.hasModelName);
  v.functionName = attrString(doc, model, "functionName", v.hasFunctionName);
  const QRXString maxText = attrString(doc, model, "x-maxNumClusters", present);
  if (present) {
    int ok = 0;
    v.maxNumClusters = qrxStringToInteger(maxText.c_str(), ok);
    v.hasMaxNumClusters = ok == 1;
  }
  v.hasExecTime = attrRealOf(doc, model, "x-execTime", v.execTime);
  v.hasPercentData = attrRealOf(doc, model, "x-percentData", v.percentData);
  v.hasSimThreshold = attrRealOf(doc, model, "x-similarityThreshold", v.simThreshold);
  v.hasQuality = attrRealOf(doc, model, "x-quality", v.quality);
  step = takeClusteringModel(v);
  // This step gives 0 or an error and never a warning, so there is nothing to merge into status.
  if (step < 0) return step;

  const DOMElement* schema = firstChildNamed(doc, model, "MiningSchema");
  if (schema == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "MiningSchema");
  step = readMiningSchema(doc, schema);
  if (!mergeStatus(status, step)) return step;
  const DOMElement* stats = firstChildNamed(doc, model, "ModelStats");
  // Missing statistics are worth a warning and reading goes on, whereas a missing MiningSchema
  // just above ends it.
  if (stats == nullptr) {
    XWrongType(QRX_SEV_WARNING, nullptr, "ModelStats");
  } else {
    step = readModelStats(doc, stats);
    if (!mergeStatus(status, step)) return step;
  }
  step = readComparisonMeasure(doc, model);
  if (!mergeStatus(status, step)) return step;
  step = readClusteringFields(doc, model);
  if (!mergeStatus(status, step)) return step;
  step = readClustersXML(doc, model);
  if (!mergeStatus(status, step)) return step;
  return status;
}

short QRXDClusteringResult::readComparisonMeasure(QRXDOMDocument& doc, const DOMElement* model) {
  if (!hasTag(doc, model, "ClusteringModel")) return QRX_SEV_ERROR;
  const DOMElement* measure = firstChildNamed(doc, model, "ComparisonMeasure");
  if (measure == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "ComparisonMeasure");
  ComparisonMeasureView v;
  v.kind = attrString(doc, measure, "kind", v.hasKind);
  v.compareFunction = attrString(doc, measure, "compareFunction", v.hasCompareFunction);
  // The measure is the first child that is not an Extension, and its tag name is the value. A
  // child named squaredEuclidean therefore gives the measure "squaredEuclidean".
  DOMElement* inner = firstChild(doc, measure);
  while (inner != nullptr && hasTag(doc, inner, "Extension")) inner = nextSibling(doc, inner);
  v.hasMeasure = inner != nullptr;
  if (inner != nullptr) v.measure = QRXString(QRXUTF16ptr(inner->getTagName()));
  return takeComparisonMeasure(v);
}

// Collects the elements into views and leaves the decisions to takeClusteringField. The first
// error ends the loop, and the fields taken before it stay in place.
short QRXDClusteringResult::readClusteringFields(QRXDOMDocument& doc, const DOMElement* model) {
  if (!hasTag(doc, model, "ClusteringModel")) return QRX_SEV_ERROR;
  const std::vector<DOMElement*> fields = qrxresult::elementsBelow(doc, model, "ClusteringField");
  for (size_t j = 0; j < fields.size(); ++j) {
    const DOMElement* e = fields[j];
    ClusteringFieldView v;
    v.field = attrString(doc, e, "field", v.hasField);
    attrRealOf(doc, e, "fieldWeight", v.weight);
    attrRealOf(doc, e, "similarityScale", v.scale);
    attrRealOf(doc, e, "x-quality", v.quality);
    v.compareFunction = attrString(doc, e, "compareFunction", v.hasCompareFunction);
    v.weighting = attrString(doc, e, "x-weightingType", v.hasWeighting);
    const DOMElement* comparisons = firstChildNamed(doc, e, "Comparisons");
    const DOMElement* matrix = comparisons != nullptr ? firstChildNamed(doc, comparisons, "Matrix") : nullptr;
    // The two failing cases are kept apart so that the warning can name the element that is
    // missing.
    v.comparisons = comparisons == nullptr ? ClusteringFieldView::NO_COMPARISONS
                    : matrix == nullptr    ? ClusteringFieldView::NO_MATRIX
                                           : ClusteringFieldView::MATRIX;
    // Reading waits until takeClusteringField has found the field, because the size of the table
    // is the number of its values. The function is called just for the MATRIX state, so matrix is
    // not null then. The caller owns the table it gets; null means that it could not be read.
    v.readTable = [&doc, matrix](const QRXField* field) -> QRXDSymmMatrix<double>* {
      const int32_t categories = field->getNbValues();
      // A field without a value table has no size to give the table.
      if (categories <= 0) return nullptr;
      std::unique_ptr<QRXDSymmMatrix<double>> table(new QRXDSymmMatrix<double>(categories));
      QRXDSymmMatrix<double>* filled = table.get();
      if (doc.getContentMatrix(matrix, filled) < 0) return nullptr;
      return table.release();
    };
    const short rc = takeClusteringField(v, j);
    if (rc < 0) return rc;
  }
  return 0;
}

// At least one cluster is required. The position i is passed on as the index and also serves as
// the name of a cluster that has none, so the first of these is called "0".
short QRXDClusteringResult::readClustersXML(QRXDOMDocument& doc, const DOMElement* model) {
  if (model == nullptr) return QRX_SEV_ERROR;
  DOMElement* cluster = nullptr;
  doc.getFirstElementChildWithName(model, QRXString("Cluster"), cluster);
  if (cluster == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Cluster");
  for (int32_t i = 0; cluster != nullptr; ++i) {
    const short rc = readClusterXML(doc, cluster, i, QRX_CUM_APPLICATION, nullptr);
    if (rc < 0) return rc;
    DOMElement* next = nullptr;
    doc.getNextElementSiblingWithName(cluster, QRXString("Cluster"), next);
    cluster = next;
  }
  return 0;
}

// Prepares functions and runs none of them: takeCluster calls them in the order it needs, since a
// nested cluster must wait until the name of the outer one is settled. Nested clusters come back
// through this method in visualisation mode, where takeCluster does not call readNested, so the
// nesting ends after one level.
short QRXDClusteringResult::readClusterXML(QRXDOMDocument& doc, const DOMElement* element, int32_t index,
                                           QRX_ClusterUseMode mode, const char* defaultName) {
  if (!hasTag(doc, element, "Cluster")) return QRX_SEV_ERROR;
  // Gives null for a missing array as well as for one that fails part way, and frees the partial
  // values. Callers need a single test.
  auto realArray = [&doc](const DOMElement* array) {
    QRXArray<double>* values = nullptr;
    if (array != nullptr && doc.getContentArray(array, values, 0.0) < 0) {
      delete values;
      values = nullptr;
    }
    return std::unique_ptr<QRXArray<double>>(values);
  };
  ClusterView v;
  v.name = attrString(doc, element, "name", v.hasName);
  // Without a partition the function stays empty, and takeCluster tests just that to choose how it
  // builds the cluster.
  if (const DOMElement* partition = firstChildNamed(doc, element, "Partition")) {
    v.readPartition = [this, &doc, partition](QRXArray<QRXDiscreteStatistics*>* discrete,
                                              QRXArray<QRXContinuousStatistics*>* continuous, char*& name) {
      return readPartitionXML(doc, partition, discrete, continuous, name);
    };
  }
  DOMElement* e = firstChildNamed(doc, element, "Extension");
  while (e != nullptr) {
    ClusterExtensionView x;
    if (const DOMElement* nested = firstChildNamed(doc, e, "Cluster")) {
      x.readNested = [this, &doc, nested, index](const char* name) {
        return readClusterXML(doc, nested, index, QRX_CUM_VISUALIZATION, name);
      };
    }
    const DOMElement* quality = firstChildNamed(doc, e, "X-FieldQuality");
    if (const DOMElement* array = quality != nullptr ? firstChildNamed(doc, quality, "Array") : nullptr) {
      x.readFieldQuality = [realArray, array]() { return realArray(array); };
    }
    v.extensions.push_back(x);
    DOMElement* next = nullptr;
    doc.getNextElementSiblingWithName(e, QRXString("Extension"), next);
    e = next;
  }
  v.stopAtFailedNested = 1;
  v.hasQuality = attrRealOf(doc, element, "x-quality", v.quality);
  // Looks at direct children only, so the array of an X-FieldQuality extension, which lies deeper,
  // is not mistaken for the center.
  if (const DOMElement* center = firstChildNamed(doc, element, "Array")) {
    v.readCenter = [realArray, center]() { return realArray(center); };
  }
  return takeCluster(v, index, mode, defaultName);
}

// --- reading: what both forms take -----------------------------------------------------------

short QRXDClusteringResult::takeClusteringModel(const ClusteringModelView& v) {
  // The class of the model decides the result type, which later steps rely on, so any other text
  // or a missing attribute is an error and not a warning.
  if (v.hasModelClass && v.modelClass == "distributionBased") {
    resultType = QRX_RT_DEMOGR_CLUSTER;
  } else if (v.hasModelClass && v.modelClass == "centerBased") {
    resultType = QRX_RT_NEURAL_CLUSTER;
  } else {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2531, "modelClass", "ClusteringModel");
  }
  // Checked, not kept: the clusters are counted as they are read.
  if (!v.hasNumberOfClusters) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2531, "numberOfClusters", "ClusteringModel");
  }
  updateName(v.hasModelName ? v.modelName.c_str() : nullptr);
  // Documents of an earlier PMML version may lack the function name, and there it is not checked
  // even when present.
  if (pmmlVersion >= 2.0) {
    if (!v.hasFunctionName) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2531, "functionName", "ClusteringModel");
    if (v.functionName != "clustering") {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2537, v.functionName.c_str(), "functionName");
    }
  }
  // Attributes that were absent or not convertible leave the members alone. This fits the writer,
  // which leaves several of them out at their usual values.
  if (v.hasMaxNumClusters) mvMaxNumClusters = v.maxNumClusters;
  if (v.hasExecTime) execTime = v.execTime;
  if (v.hasPercentData) percentData = v.percentData;
  if (v.hasSimThreshold) mvSimThreshold = v.simThreshold;
  if (v.hasQuality) mvScore = v.quality;
  return 0;
}

// A missing kind or measure is an error, but one that does not fit the result type is a warning
// and reading goes on. A model that is centerBased with the kind "similarity" gives 2505, since
// "distance" is wanted. If both are wrong, both messages are given and the status is that of the
// second.
short QRXDClusteringResult::takeComparisonMeasure(const ComparisonMeasureView& v) {
  if (!v.hasKind) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2531, "kind", "ComparisonMeasure");
  if (v.hasCompareFunction) {
    delete[] mvDefaultCompare;
    mvDefaultCompare = qrxNewStr(v.compareFunction.c_str());
  }
  if (!v.hasMeasure) return XWrongType(QRX_SEV_ERROR, nullptr, "cityBlock");
  short status = 0;
  const char* wantedKind = nullptr;
  const char* wantedMeasure = nullptr;
  const char* modelClass = nullptr;
  if (resultType == QRX_RT_DEMOGR_CLUSTER) {
    wantedKind = "similarity";
    wantedMeasure = "cityBlock";
    modelClass = "distributionBased";
  } else if (resultType == QRX_RT_NEURAL_CLUSTER) {
    wantedKind = "distance";
    wantedMeasure = "squaredEuclidean";
    modelClass = "centerBased";
  }
  if (wantedKind != nullptr && v.kind != wantedKind) {
    status = QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2505, v.kind.c_str(), modelClass, wantedKind);
  }
  if (wantedMeasure != nullptr && v.measure != wantedMeasure) {
    status = QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2506, v.measure.c_str(), wantedMeasure);
  }
  return status;
}

short QRXDClusteringResult::takeClusteringField(const ClusteringFieldView& v, size_t j) {
  if (!v.hasField) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2531, "field", "ClusteringField", std::to_string(j).c_str());
  }
  const char* fieldName = v.field.c_str();
  QRXField* field = findFieldByName(fieldName);
  if (field == nullptr) {
    // Reported as an error but answered with 0, so one unknown field does not end the reading of
    // the others.
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2556, fieldName);
    return 0;
  }
  const int32_t y = activeCount(discreteIndicators);
  const int32_t z = activeCount(continuousIndicators);
  // Makes the discrete and the continuous list together, so that finding one means that the other
  // exists too. The entries start at 1.0, the neutral weight.
  auto makeWeights = [this, y, z]() {
    if (mvDiscrWeights == nullptr) mvDiscrWeights = new QRXArray<double>(1.0, y);
    if (mvContWeights == nullptr) mvContWeights = new QRXArray<double>(1.0, z);
  };
  auto makeWeighting = [this, y, z]() {
    if (mvDiscrWeighting == nullptr) mvDiscrWeighting = new QRXArray<QRX_WeightingType>(QRX_WT_NONE, y);
    if (mvContWeighting == nullptr) mvContWeighting = new QRXArray<QRX_WeightingType>(QRX_WT_NONE, z);
  };
  bool hasFunction = v.hasCompareFunction != 0;
  std::string function = hasFunction ? v.compareFunction.c_str() : "";
  // The function given for the field itself comes first; the one from the ComparisonMeasure fills
  // in when it is absent. With neither, the checks below are skipped.
  if (!hasFunction && mvDefaultCompare != nullptr) {
    function = mvDefaultCompare;
    hasFunction = true;
  }
  const std::string weighting = v.weighting.c_str();
  const QRX_FieldType type = field->getFieldType();
  if (isDiscreteKind(type)) {
    // p is the position among all discrete fields, a among the active ones, and s among the active
    // ones that are numeric. For an active categorical field followed by two active numeric ones,
    // the last has p = 2, a = 2 and s = 1. Each list below has to be used with its own position.
    const int32_t p = findIndexOfField(discreteFields, field);
    const int32_t a = activeBefore(discreteIndicators, p);
    int32_t s = 0;
    for (int32_t i = 0; i < p; ++i) {
      const QRX_FieldType t = (*discreteFields)[i]->getFieldType();
      s += (*discreteIndicators)[i] >= 0 && (t == QRX_FT_CONTINUOUS || isNumericKind(t));
    }
    // The value -1 stands for an attribute that was not given, and 1 is what an entry has anyway,
    // so neither needs the lists to be made.
    if (v.weight != -1 && v.weight != 1) {
      makeWeights();
      mvDiscrWeights->addAtPosition(a, v.weight);
    }
    if (v.hasWeighting) {
      makeWeighting();
      QRX_WeightingType t = QRX_WT_NONE;
      if (weightingOf(weighting, t)) mvDiscrWeighting->addAtPosition(a, t);
    }
    if (isNumericKind(type) && v.scale != -1) {
      if (mvDiscrUnits == nullptr) mvDiscrUnits = new QRXArray<double>(-1.0, y);
      mvDiscrUnits->addAtPosition(s, v.scale);
    }
    if (v.quality != -1) {
      if (mvDiscrCondorcet == nullptr) mvDiscrCondorcet = new QRXArray<double>(0.0, y);
      mvDiscrCondorcet->addAtPosition(a, v.quality);
    }
    if (hasFunction) {
      const char* wanted = nullptr;
      if (resultType == QRX_RT_DEMOGR_CLUSTER) wanted = isNumericKind(type) ? "gaussSim" : "equal";
      if (resultType == QRX_RT_NEURAL_CLUSTER) wanted = isNumericKind(type) ? "absDiff" : "delta";
      // A function that does not fit is reported but does not end the reading. For discrete fields
      // "table" is accepted whatever the kind.
      if (wanted != nullptr && function != wanted && function != "table") {
        QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2507, function.c_str(), fieldName, wanted);
      }
    }
    if (hasFunction && function == "table") {
      if (mvCompareTables == nullptr) {
        mvCompareTables = new QRXArray<QRXDSymmMatrix<double>*>(nullptr, discreteFields->size());
      }
      // None of these failures ends the read: the field gets a warning and stays without a newly
      // read table.
      if (v.comparisons == ClusteringFieldView::NO_COMPARISONS) {
        XWrongType(QRX_SEV_WARNING, nullptr, "Comparisons");
      } else if (v.comparisons == ClusteringFieldView::NO_MATRIX) {
        XWrongType(QRX_SEV_WARNING, nullptr, "Matrix");
      } else if (QRXDSymmMatrix<double>* table = v.readTable ? v.readTable(field) : nullptr) {
        // The table goes in under p, and the one that was there is handed back and freed, so a
        // second element for the same field replaces the first without a leak.
        delete mvCompareTables->replaceAtPosition(p, table);
      } else {
        QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2543, fieldName);
      }
    }
    return 0;
  }
  const int32_t p = findIndexOfField(continuousFields, field);
  const int32_t a = activeBefore(continuousIndicators, p);
  if (v.weight != -1 && v.weight != 1) {
    makeWeights();
    mvContWeights->addAtPosition(a, v.weight);
  }
  if (v.scale != -1) {
    if (mvContUnits == nullptr) mvContUnits = new QRXArray<double>(-1.0, z);
    mvContUnits->addAtPosition(a, v.scale);
  }
  if (v.quality != -1) {
    if (mvContCondorcet == nullptr) mvContCondorcet = new QRXArray<double>(0.0, z);
    mvContCondorcet->addAtPosition(a, v.quality);
  }
  if (hasFunction) {
    // Continuous fields have no value table, so "table" is not an exception here and gets the
    // warning like any other unexpected function.
    const char* wanted = resultType == QRX_RT_DEMOGR_CLUSTER   ? "gaussSim"
                         : resultType == QRX_RT_NEURAL_CLUSTER ? "absDiff"
                                                               : nullptr;
    if (wanted != nullptr && function != wanted) {
      QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2507, function.c_str(), fieldName, wanted);
    }
  }
  if (v.hasWeighting) {
    makeWeighting();
    QRX_WeightingType t = QRX_WT_NONE;
    if (weightingOf(weighting, t)) mvContWeighting->addAtPosition(a, t);
  }
  return 0;
}

// Builds one cluster from its view. The name is the cluster's own if it has one, then that of the
// partition, then the fallback: the name of the outer cluster for a nested one, otherwise the
// index. The third cluster without any name thus becomes "2". A missing partition gives a warning
// and a cluster without statistics from the document.
short QRXDClusteringResult::takeCluster(const ClusterView& v, int32_t index, QRX_ClusterUseMode mode,
                                        const char* defaultName) {
  std::string clusterName = v.hasName ? v.name.c_str() : "";
  const std::string fallback = defaultName != nullptr ? std::string(defaultName) : std::to_string(index);
  QRXDCluster* cluster = nullptr;
  short rc = 0;
  if (v.readPartition) {
    QRXPartitionStatistics held;
    char* partitionName = nullptr;
    rc = v.readPartition(&held.discrete, &held.continuous, partitionName);
    // Takes charge of the text straight after the read, so it is freed on the failing path too.
    const std::unique_ptr<char[]> ownedName(partitionName);
    if (rc >= 0) {
      if (!v.hasName) clusterName = partitionName != nullptr && *partitionName != '\0' ? partitionName : fallback;
      cluster = new QRXDCluster(rc, clusterName.c_str(), this, &held.continuous, &held.discrete, mode);
    }
  } else {
    XWrongType(QRX_SEV_WARNING, nullptr, "Partition");
    if (!v.hasName) clusterName = fallback;
    cluster = new QRXDCluster(rc, clusterName.c_str(), this, mode);
  }
  if (rc < 0) {
    // cluster may still be null here, when the partition itself failed; deleting null does
    // nothing.
    delete cluster;
    return rc;
  }
  if (ownApplication) {
    for (const ClusterExtensionView& x : v.extensions) {
      if (mode == QRX_CUM_APPLICATION && x.readNested) {
        // The nested cluster gets the name settled above, which is what lets the writer pair the
        // two again. If it fails, the remaining extensions are left unread, the field quality of
        // this one included, but the outer cluster is kept and the method still returns 0.
        if (x.readNested(clusterName.c_str()) < 0 && v.stopAtFailedNested) break;
      }
      const std::unique_ptr<QRXArray<double>> values = x.readFieldQuality ? x.readFieldQuality() : nullptr;
      if (values != nullptr) {
        const int32_t d = discreteFields != nullptr ? discreteFields->size() : 0;
        QRXArray<double> disc(0.0, 2), cont(0.0, 2);
        // Undoes the joining in writeFieldQuality: the first d values are discrete and the rest
        // continuous. With d of 2, the values 0.4, 0.5 and 0.7 are split after 0.5. Fewer than d
        // values leave the continuous part empty.
        for (int32_t i = 0; i < values->size(); ++i) (i < d ? disc : cont).addAsLast((*values)[i]);
        cluster->setDiscrFieldCondorcetValues(&disc);
        cluster->setContFieldCondorcetValues(&cont);
      }
    }
  }
  if (v.hasQuality) cluster->setScore(v.quality);
  // A center that is missing or cannot be read is no error; the cluster simply gets none from the
  // document.
  const std::unique_ptr<QRXArray<double>> center = v.readCenter ? v.readCenter() : nullptr;
  if (center != nullptr) cluster->setCenterVector(center.get());
  return 0;
}
