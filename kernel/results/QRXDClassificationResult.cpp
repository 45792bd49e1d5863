#include "QRXDClassificationResult.h"

#include <cstdio>
#include <memory>

#include "QRXDOMDocument.h"
#include "QRXHashTable.h"
#include "QRXMsg.h"
#include "QRXResultTexts.h"
#include "QRXUXMLostream.h"

using xercesc::DOMElement;

namespace {

const char* textOrEmpty(const char* t) { return t != nullptr ? t : ""; }

void freeTexts(QRXArray<char*>*& list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->size(); ++i) delete[] (*list)[i];
  delete list;
  list = nullptr;
}

}  // namespace

QRXDTreeWriter::~QRXDTreeWriter() {}

QRXDClassificationResult::QRXDClassificationResult() {}

QRXDClassificationResult::QRXDClassificationResult(short& rc, const char* modelName, const char* path)
    : QRXDBasicDescrStatsResult(rc, modelName, path) {}

QRXDClassificationResult::~QRXDClassificationResult() {
  clearLabels();
  delete[] mvClassFieldName;
  freeTexts(mvSensitivityLabels);
  delete mvSensitivityValues;
  delete mvTree;
}

void QRXDClassificationResult::clearLabels() {
  delete mvLabelIndex;
  mvLabelIndex = nullptr;
  freeTexts(mvLabels);
  if (mvPredictions != nullptr) {
    for (int32_t i = 0; i < mvPredictions->size(); ++i) delete (*mvPredictions)[i];
    delete mvPredictions;
    mvPredictions = nullptr;
  }
}

void QRXDClassificationResult::createLabelTables(int32_t capacity) {
  mvLabelIndex = new QRXHashTable(2 * capacity, 0.6);
  mvLabels = new QRXArray<char*>(nullptr, capacity);
  mvPredictions = new QRXArray<QRXArray<int32_t>*>(nullptr, capacity);
}

void QRXDClassificationResult::setClassFieldName(const char* fieldName) {
  char* copy = fieldName != nullptr ? qrxNewStr(fieldName) : nullptr;
  delete[] mvClassFieldName;
  mvClassFieldName = copy;
}

void QRXDClassificationResult::setTreeClassifier(QRXDTreeWriter* tree) {
  if (tree == mvTree) return;
  delete mvTree;
  mvTree = tree;
}

short QRXDClassificationResult::addLabel(const char* label) {
  if (mvLabelIndex == nullptr) {
    mvLabelIndex = new QRXHashTable(100, 0.6);
    mvLabels = new QRXArray<char*>(nullptr, 50);
    mvPredictions = new QRXArray<QRXArray<int32_t>*>(nullptr, 50);
  }
  if (label == nullptr || *label == '\0' || mvLabelIndex->lookup(label) >= 0) {
    return QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2042, textOrEmpty(name));
  }
  const int32_t index = mvLabelIndex->convert(label);
  mvLabels->replaceAtPosition(index, qrxNewStr(label));
  return 0;
}

short QRXDClassificationResult::setLabels(const QRXArray<char*>* labels) {
  if (mvLabels != nullptr && mvLabels->size() > 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2039, textOrEmpty(name));
  }
  if (labels == nullptr) return 0;
  clearLabels();
  createLabelTables(labels->size() > 0 ? labels->size() : 1);
  bool skipped = false;
  for (int32_t i = 0; i < labels->size(); ++i) {
    const char* label = (*labels)[i];
    if (label == nullptr || *label == '\0' || mvLabelIndex->lookup(label) >= 0) {
      skipped = true;
      continue;
    }
    const int32_t index = mvLabelIndex->convert(label);
    mvLabels->replaceAtPosition(index, qrxNewStr(label));
  }
  return skipped ? QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2042, textOrEmpty(name)) : 0;
}

int32_t QRXDClassificationResult::getLabelIndex(const char* label) const {
  return mvLabelIndex != nullptr && label != nullptr ? mvLabelIndex->lookup(label) : -1;
}

short QRXDClassificationResult::setPredictions(const char* label, const QRXArray<int32_t>* row) {
  if (label == nullptr || *label == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2041, textOrEmpty(name));
  if (mvLabels == nullptr || mvLabels->size() == 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2046, textOrEmpty(name));
  }
  const int32_t index = getLabelIndex(label);
  if (index < 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2040, label, textOrEmpty(name));
  QRXArray<int32_t>* copy = row != nullptr ? new QRXArray<int32_t>(*row) : nullptr;
  delete mvPredictions->replaceAtPosition(index, copy);
  return 0;
}

short QRXDClassificationResult::updatePrediction(int32_t row, int32_t col) {
  const int32_t n = getNbOfLabels();
  if (n == 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2046, textOrEmpty(name));
  // Negative indexes are refused like those past the labels: they would
  // write outside the table.
  for (int32_t index : {row, col}) {
    if (index < 0 || index >= n) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", static_cast<int>(index));
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2047, text, textOrEmpty(name));
    }
  }
  QRXArray<int32_t>* r = (*mvPredictions)[row];
  if (r == nullptr) {
    r = new QRXArray<int32_t>(0, n);
    mvPredictions->replaceAtPosition(row, r);
  }
  r->replaceAtPosition(col, (*r)[col] + 1);
  return 0;
}

const QRXArray<int32_t>* QRXDClassificationResult::getPredictions(const char* label) const {
  const int32_t index = getLabelIndex(label);
  return index >= 0 ? getPredictionRow(index) : nullptr;
}

const QRXArray<int32_t>* QRXDClassificationResult::getPredictionRow(int32_t row) const {
  return mvPredictions != nullptr ? (*mvPredictions)[row] : nullptr;
}

short QRXDClassificationResult::setSensitivity(const QRXArray<char*>* labels, const QRXArray<double>* values) {
  freeTexts(mvSensitivityLabels);
  delete mvSensitivityValues;
  mvSensitivityValues = nullptr;
  if (labels == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2065);
  for (int32_t i = 0; i < labels->size(); ++i) {
    if ((*labels)[i] == nullptr || *(*labels)[i] == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2065);
  }
  mvSensitivityLabels = new QRXArray<char*>(nullptr, labels->size());
  for (int32_t i = 0; i < labels->size(); ++i) mvSensitivityLabels->addAsLast(qrxNewStr((*labels)[i]));
  if (values != nullptr) mvSensitivityValues = new QRXArray<double>(*values);
  return 0;
}

short QRXDClassificationResult::saveResultsXML(QRXUXMLostream& out) {
  writeCommonXMLHeader(out, resultType);
  out.startElem("PMML");
  out.writeAttr("version", QRX_PMML_VERSION, 1);
  writePMMLHeader(out, "8.1");
  short rc = writeDataDictionary(out, 1);
  if (rc < 0) return rc;
  const bool tree = (resultType == 4 || resultType == 5) && mvTree != nullptr;
  const bool neural = resultType >= 7 && resultType <= 9;
  if (tree) {
    out.startElem("TreeModel");
    out.writeAttr("modelName", textOrEmpty(name), 1);
    out.writeAttr("functionName", "classification", 1);
    out.writeAttr("splitCharacteristic", "binarySplit", 1);
    if (mvTree->isValidationRun()) out.writeAttr("x-type", "validation", 1);
    out.writeAttr("x-costRate", mvCostRate);
    mvTree->writeTreeModelExtXML(out);
  }
  if (!out.good()) return QRX_SEV_ERROR;
  if ((rc = writeCorrelationsXML(out)) < 0) return rc;
  if (tree) {
    if ((rc = mvTree->writeMiningSchemaXML(out)) < 0) return rc;
    if ((rc = mvTree->writeModelStatsXML(out)) < 0) return rc;
    if ((rc = mvTree->saveNodesXML(out)) < 0) return rc;
    out.endElem("TreeModel");
  } else if (neural) {
    if ((rc = writeMiningSchema(out)) < 0) return rc;
    if ((rc = writeModelStats(out)) < 0) return rc;
  }
  rc = writePMMLFooterExtensions(out);
  out.endElem("PMML");
  return rc;
}

short QRXDClassificationResult::loadResults(const QRXDMemData& data, const QRXLangContext* context) {
  QRXDOMDocument document;
  const short rc = QRXDOMDocument::parseDocument(data, 0, context, document);
  return rc < 0 ? rc : loadResults(document);
}

short QRXDClassificationResult::loadResults(QRXDOMDocument& doc) {
  resetResult();
  const DOMElement* dictionary = doc.getUniqueElementByTagName(QRXString("DataDictionary"));
  if (dictionary == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "DataDictionary");
  short status = readDataDictionary(doc, dictionary);
  if (status < 0) return status;
  DOMElement* model = nullptr;
  if (doc.getNextElementSibling(dictionary, model) < 0 || model == nullptr) {
    return XWrongType(QRX_SEV_ERROR, nullptr, "TreeModel");
  }
  QRXString modelName;
  if (doc.getAttributeValue(model, QRXString("modelName"), modelName) == 0) updateName(modelName.c_str());
  DOMElement* schema = nullptr;
  if (doc.getFirstElementChildWithName(model, QRXString("MiningSchema"), schema) < 0 || schema == nullptr) {
    return XWrongType(QRX_SEV_ERROR, nullptr, "MiningSchema");
  }
  if ((status = readMiningSchema(doc, schema)) < 0) return status;
  DOMElement* stats = nullptr;
  if (doc.getFirstElementChildWithName(model, QRXString("ModelStats"), stats) < 0 || stats == nullptr) {
    return XWrongType(QRX_SEV_ERROR, nullptr, "ModelStats");
  }
  if ((status = readModelStats(doc, stats)) < 0) return status;
  // The tree is the tree model's to read: say so rather than fail silently.
  DOMElement* node = nullptr;
  if (doc.getFirstElementChildWithName(model, QRXString("Node"), node) >= 0 && node != nullptr) {
    return XWrongType(QRX_SEV_ERROR, node, "TreeModel");
  }
  return XWrongType(QRX_SEV_ERROR, nullptr, "Node");
}
