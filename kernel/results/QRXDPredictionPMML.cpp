// The RBF prediction result as a PMML RBFModel: regions with their centers,
// variances, covariances and partitions, and the categories of a
// categorical predicted field. Reading gives the active fields their
// positions in the model's input vector.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "QRXContinuousStatistics.h"
#include "QRXDOMDocument.h"
#include "QRXDPredictionResult.h"
#include "QRXDRow.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXResultDOM.h"
#include "QRXResultFileWriter.h"
#include "QRXResultTexts.h"
#include "QRXUXMLostream.h"

using qrxresult::elementsBelow;
using qrxresult::firstChildNamed;
using xercesc::DOMElement;

namespace {

const char* textOrEmpty(const char* t) { return t != nullptr ? t : ""; }

// 0 for the root (region 1), else 1 for an even and 2 for an odd number.
int32_t regionPosition(const char* name) {
  // A null name or one without a leading number counts as 0 and so gets position 1. Region "6"
  // gets 1 and region "7" gets 2.
  const long n = name != nullptr ? std::strtol(name, nullptr, 10) : 0;
  if (n == 1) return 0;
  return n % 2 == 0 ? 1 : 2;
}

// The types other than constant and leaf share the text "BRANCH", which readRegionsXML turns into
// QRX_RGT_BRANCH1, so the document does not tell kinds of branches apart.
const char* regionTypeText(QRX_RegionType t) {
  switch (t) {
    case QRX_RGT_CONSTANT:
      return "CONSTANT";
    case QRX_RGT_LEAF:
      return "LEAF";
    default:
      return "BRANCH";
  }
}

void writeArrayElement(QRXUXMLostream& out, const char* tag, const QRXArray<double>* values) {
  out.startElem(tag);
  qrxWriteArrayXML(out, values, 0);
  out.endElem(tag);
}

bool hasAttributes(const DOMElement* e) { return e->getAttributes() != nullptr && e->getAttributes()->getLength() > 0; }

}  // namespace

short QRXDPredictionResult::saveResultsXMLFile(const char* fileName) {
  // A document cut short by a full disk is a failure, not a model; a
  // failed one leaves the old file.
  return qrxWriteResultFile(fileName, 16, [this](QRXUXMLostream& out) { return saveResultsXML(out); });
}

// The parts follow a fixed order: data dictionary, mining schema, statistics, regions, categories.
// A negative return can leave elements open, so the output is then no complete document and the
// caller must discard it.
short QRXDPredictionResult::saveResultsXML(QRXUXMLostream& out) {
  writeCommonXMLHeader(out, resultType);
  out.startElem("PMML");
  out.writeAttr("version", QRX_PMML_VERSION, 1);
  writePMMLHeader(out, "8.1");
  short rc = writeDataDictionary(out, 1);
  if (rc < 0) return rc;
  out.startElem("RBFModel");
  if (name != nullptr) out.writeAttr("modelName", name, 1);
  out.writeAttr("meanPredictedValue", mvMeanPredicted);
  int32_t constant = 0;
  // Ends as 1 if at least one region is constant, else as 0, also when there are no regions.
  for (int32_t i = 0; i < getNbOfPartitions(); ++i) constant = constant || getRegion(i)->getRegionType() == QRX_RGT_CONSTANT;
  out.writeAttr("hasConstantRegions", constant);
  // The codes of the calls just above are not looked at, so the stream state has to show whether
  // they failed.
  if (!out.good()) return QRX_SEV_ERROR;
  if ((rc = writeMiningSchema(out)) < 0) return rc;
  if ((rc = writeModelStats(out)) < 0) return rc;
  if ((rc = saveRegionsXML(out)) < 0) return rc;
  const QRXField* predicted = nullptr;
  // Only the discrete fields are searched. With a continuous predicted field no categories element
  // is written, and loadResultXML then sets the category count to 0.
  for (int32_t i = 0; discreteFields != nullptr && discreteIndicators != nullptr && i < discreteFields->size(); ++i) {
    if ((*discreteIndicators)[i] == QRX_FRI_PREDICTED) {
      predicted = (*discreteFields)[i];
      break;
    }
  }
  if (predicted != nullptr &&
      (predicted->getFieldType() == QRX_FT_CATEGORICAL || predicted->getFieldType() == QRX_FT_BINARY)) {
    // The unique_ptr frees the array but not the strings in it; the loop after the writing does
    // that. It must stay behind the writing, because categories only borrows the pointers.
    std::unique_ptr<QRXArray<char*>> values(predicted->getAllStringValues());
    QRXArray<char*> categories(nullptr, mvPredictedCategoryCount > 0 ? mvPredictedCategoryCount : 2);
    for (int32_t i = 0; i < mvPredictedCategoryCount; ++i) {
      // The stored count decides how many entries are written. With a count of 3 and two known
      // values, the third entry is the literal "0.0". A literal must not be deleted, which is why
      // the strings are freed through values and not through categories.
      const char* v = values != nullptr && i < values->size() ? (*values)[i] : "0.0";
      categories.addAsLast(const_cast<char*>(v));
    }
    out.startElem("categoricalPredictedValues");
    // The code is kept while the open elements are closed, and returned at the end.
    rc = qrxWriteArrayXML(out, &categories, 0);
    out.endElem("categoricalPredictedValues");
    for (int32_t i = 0; values != nullptr && i < values->size(); ++i) delete[] (*values)[i];
  }
  out.endElem("RBFModel");
  out.endElem("PMML");
  return rc;
}

short QRXDPredictionResult::saveRegionsXML(QRXUXMLostream& out) {
  for (int32_t i = 0; i < getNbOfPartitions(); ++i) {
    QRXDRegion* r = getRegion(i);
    // Quantile regions sit in the same partition list but have an element of their own, written by
    // saveQuantilesXML.
    if (r->getRegionType() == QRX_RGT_QUANTILE) continue;
    out.startElem("Region");
    out.writeAttr("name", textOrEmpty(r->getName()), 1);
    out.writeAttr("parentName", textOrEmpty(r->getParentName()), 1);
    out.writeAttr("position", regionPosition(r->getName()));
    out.writeAttr("type", regionTypeText(r->getRegionType()), 1);
    out.writeAttr("weight", r->getWeight());
    out.writeAttr("isConstant", r->getRegionType() == QRX_RGT_CONSTANT ? 1 : 0);
    // These getters create an empty array where the region has none, so the writer is not given
    // null, but saving can change the region. readRegionsXML rejects a region that lacks one of
    // the three elements.
    writeArrayElement(out, "Centers", r->getCenterCoordinates());
    writeArrayElement(out, "Variances", r->getVariances());
    writeArrayElement(out, "CoVariances", r->getCoVariances());
    savePartitionXML(out, r);
    out.endElem("Region");
  }
  return 0;
}

// Parent name, weight and the three arrays are left out because readQuantilesXML fills in fixed
// values for them. The attribute names of the errors must match its names table, since it fails
// when one is missing.
short QRXDPredictionResult::saveQuantilesXML(QRXUXMLostream& out) {
  for (int32_t i = 0; i < getNbOfPartitions(); ++i) {
    QRXDRegion* r = getRegion(i);
    if (r->getRegionType() != QRX_RGT_QUANTILE) continue;
    out.startElem("QuantileRegion");
    out.writeAttr("name", textOrEmpty(r->getName()), 1);
    out.startElem("RBFErrors");
    out.writeAttr("rootMeanSquaredError", r->getRootMeanSquaredError());
    out.writeAttr("averageError", r->getAvgError());
    out.writeAttr("maxError", r->getMaxError());
    out.writeAttr("normalizedError", r->getNormalizedError());
    out.endElem("RBFErrors");
    savePartitionXML(out, r);
    out.endElem("QuantileRegion");
  }
  return 0;
}

short QRXDPredictionResult::loadResults(const QRXDMemData& data, const QRXLangContext* context) {
  return loadResultXML(data, context);
}

// Parsing comes before freeMembers, so a document that cannot be parsed leaves the result as it
// was. A failure after that leaves it partly filled.
short QRXDPredictionResult::loadResultXML(const QRXDMemData& data, const QRXLangContext* context) {
  QRXDOMDocument doc;
  short rc = QRXDOMDocument::parseDocument(data, 0, context, doc);
  if (rc < 0) return rc;
  // Besides freeing the old values this sets the pointers to null, so the category array below is
  // read into an empty member.
  freeMembers();
  rc = readDataDictionaryMiningSchemaModelStats(doc, 0, 1);
  if (rc < 0) return rc;
  resultType = QRX_RT_RBF_PREDICTION;
  const DOMElement* model = doc.getUniqueElementByTagName(QRXString("RBFModel"));
  if (model == nullptr) return QRX_SEV_ERROR;
  QRXString modelName;
  updateName(doc.getAttributeValue(model, QRXString("modelName"), modelName) >= 0 ? modelName.c_str() : nullptr);
  mvMeanPredicted = 0;
  // The return code is not tested, so a missing mean does not end the load.
  doc.getAttributeValue(model, QRXString("meanPredictedValue"), mvMeanPredicted);
  rc = readRegionsXML(doc);
  if (rc < 0) return rc;
  for (double& r : mvSectionReals) r = -1.0;
  mvPredictedCategoryCount = 0;
  const DOMElement* categories = doc.getUniqueElementByTagName(QRXString("categoricalPredictedValues"));
  if (categories != nullptr) {
    const DOMElement* array = firstChildNamed(doc, categories, "Array");
    if (array == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Array");
    rc = doc.getContentArray(array, mvPredictedCategories, nullptr);
    if (rc < 0) return rc;
    // The count comes from the array just read, not from the field, so that list and count agree.
    mvPredictedCategoryCount = mvPredictedCategories != nullptr ? mvPredictedCategories->size() : 0;
  }
  // The kernel's input vector: the active continuous fields, then the
  // active discrete ones, a categorical field taking one slot per value.
  int32_t position = 0;
  // Up to here 0 marks an active field; from here on its entry holds the input position instead.
  // Other indicators are kept and use up no position: active, predicted, active becomes 0,
  // predicted, 1.
  for (int32_t i = 0; continuousIndicators != nullptr && i < continuousIndicators->size(); ++i) {
    if ((*continuousIndicators)[i] == 0) (*continuousIndicators)[i] = static_cast<QRXFieldResIndicator>(position++);
  }
  for (int32_t i = 0; discreteIndicators != nullptr && i < discreteIndicators->size(); ++i) {
    // The numbering goes on from the continuous fields. If those took positions 0 and 1, an active
    // categorical field with three values starts at 2 and covers 2 to 4, and the next active field
    // starts at 5.
    if ((*discreteIndicators)[i] != 0) continue;
    const QRXField* f = (*discreteFields)[i];
    (*discreteIndicators)[i] = static_cast<QRXFieldResIndicator>(position);
    // A categorical field whose values are unknown still takes its slot:
    // an advance of -1 would make the next field overlap it.
    const int32_t width = f->getFieldType() == QRX_FT_CATEGORICAL ? f->getNbValues() : 1;
    position += width > 0 ? width : 1;
  }
  mvUseMode = QRX_UM_SCORING;
  // These members are not read from the document, so they are set here to keep values of an
  // earlier load from remaining.
  mvSectionInt1 = 0;
  mvSectionInt2 = 0;
  mvLegacyCategoryCount = 0;
  version = 6.1;
  return 0;
}

// At least one region must exist. Name, parent name and type may be missing, but the weight, the
// three arrays and the partition may not. The first failure ends the reading, and regions made by
// then are not taken back here.
short QRXDPredictionResult::readRegionsXML(QRXDOMDocument& doc) {
  const std::vector<DOMElement*> regions = elementsBelow(doc, doc.getDOMDocumentElement(), "Region");
  if (regions.empty()) return QRX_SEV_ERROR;
  for (const DOMElement* e : regions) {
    if (!hasAttributes(e)) return QRX_SEV_ERROR;
    QRXString regionName, parentName, typeText;
    doc.getAttributeValue(e, QRXString("name"), regionName);
    doc.getAttributeValue(e, QRXString("parentName"), parentName);
    doc.getAttributeValue(e, QRXString("type"), typeText);
    const std::string t = typeText.c_str();
    // A missing or unknown type text gives QRX_RGT_BRANCH and no error.
    const QRX_RegionType type = t == "BRANCH"     ? QRX_RGT_BRANCH1
                                : t == "LEAF"     ? QRX_RGT_LEAF
                                : t == "CONSTANT" ? QRX_RGT_CONSTANT
                                                  : QRX_RGT_BRANCH;
    double weight = 0;
    short rc = doc.getAttributeValue(e, QRXString("weight"), weight);
    if (rc < 0) return rc;
    std::unique_ptr<QRXArray<double>> arrays[3];
    const char* const tags[3] = {"Centers", "Variances", "CoVariances"};
    for (int k = 0; k < 3; ++k) {
      const DOMElement* holder = firstChildNamed(doc, e, tags[k]);
      if (holder == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, tags[k]);
      const DOMElement* array = firstChildNamed(doc, holder, "Array");
      if (array == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Array");
      QRXArray<double>* values = nullptr;
      rc = doc.getContentArray(array, values, 0.0);
      // Handed to the unique_ptr before the code is tested, so an array left behind by a failed
      // read is freed too.
      arrays[k].reset(values);
      if (rc < 0) return rc;
    }
    const DOMElement* partition = firstChildNamed(doc, e, "Partition");
    if (partition == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Partition");
    QRXPartitionStatistics held;
    char* partitionName = nullptr;
    rc = readPartitionXML(doc, partition, &held.discrete, &held.continuous, partitionName);
    // The region is named by its own name attribute, so the partition's name is freed whether or
    // not the read worked.
    delete[] partitionName;
    if (rc >= 0) {
      // The constructor expects centers, covariances, variances, while tags has the variances
      // second; hence index 2 comes before index 1. All three have the same type, so the compiler
      // would not notice a swap. The region copies the arrays, and the originals are freed at the
      // end of this turn of the loop.
      QRXDRegion* region = new QRXDRegion(rc, regionName.c_str(), this, &held.continuous, &held.discrete, arrays[0].get(),
                                          arrays[2].get(), arrays[1].get(), parentName.c_str(), weight, type);
      // Only a region that failed is deleted. A good one was tied to the result through the this
      // argument and must not be freed here.
      if (rc < 0) delete region;
    }
    if (rc < 0) return rc;
  }
  return 0;
}

// Without a QuantileLabels element there is nothing to read: the method returns 0 and leaves the
// present arrays alone. Once labels exist, the values and at least one complete QuantileRegion are
// required.
short QRXDPredictionResult::readQuantilesXML(QRXDOMDocument& doc) {
  const DOMElement* labels = doc.getUniqueElementByTagName(QRXString("QuantileLabels"));
  if (labels == nullptr) return 0;
  const DOMElement* values = doc.getUniqueElementByTagName(QRXString("QuantileValues"));
  const DOMElement* labelArray = firstChildNamed(doc, labels, "Array");
  const DOMElement* valueArray = values != nullptr ? firstChildNamed(doc, values, "Array") : nullptr;
  if (labelArray == nullptr || valueArray == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Array");
  // The old labels go only after both new arrays have been found. The pointer is set to null
  // before the read so that a failure does not leave it pointing at freed memory.
  delete mvQuantileLabels;
  mvQuantileLabels = nullptr;
  short rc = doc.getContentArray(labelArray, mvQuantileLabels, 0.0);
  if (rc < 0) return rc;
  delete mvQuantiles;
  mvQuantiles = nullptr;
  rc = doc.getContentArray(valueArray, mvQuantiles, 0.0);
  if (rc < 0) return rc;
  const std::vector<DOMElement*> regions = elementsBelow(doc, doc.getDOMDocumentElement(), "QuantileRegion");
  if (regions.empty()) return QRX_SEV_ERROR;
  for (const DOMElement* e : regions) {
    if (!hasAttributes(e)) return QRX_SEV_ERROR;
    QRXString regionName;
    doc.getAttributeValue(e, QRXString("name"), regionName);
    const DOMElement* errors = firstChildNamed(doc, e, "RBFErrors");
    if (errors == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "RBFErrors");
    double figures[4] = {0, 0, 0, 0};
    const char* const names[4] = {"rootMeanSquaredError", "averageError", "maxError", "normalizedError"};
    for (int k = 0; k < 4; ++k) {
      // Each of the four figures is required, and a missing one is reported by its name. The order
      // of names fixes the index used by the setters below, so figures[2] is the maximum error.
      if (doc.getAttributeValue(errors, QRXString(names[k]), figures[k]) < 0) {
        return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2531, names[k], "RBFErrors");
      }
    }
    const DOMElement* partition = firstChildNamed(doc, e, "Partition");
    if (partition == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Partition");
    QRXPartitionStatistics held;
    char* partitionName = nullptr;
    rc = readPartitionXML(doc, partition, &held.discrete, &held.continuous, partitionName);
    delete[] partitionName;
    if (rc >= 0) {
      // A quantile region gets no centers, covariances or variances, an empty parent name and a
      // weight of 1.
      QRXDRegion* region = new QRXDRegion(rc, regionName.c_str(), this, &held.continuous, &held.discrete, nullptr, nullptr,
                                          nullptr, "", 1.0, QRX_RGT_QUANTILE);
      if (rc < 0) {
        delete region;
      } else {
        region->setRootMeanSquaredError(figures[0]);
        region->setAvgError(figures[1]);
        region->setMaxError(figures[2]);
        region->setNormalizedError(figures[3]);
      }
    }
    if (rc < 0) return rc;
  }
  return 0;
}
