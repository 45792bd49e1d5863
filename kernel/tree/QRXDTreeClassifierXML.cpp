// The PMML writers of a classifier and its test statistics: the TreeModel
// extension with the confusion and cost matrices, the mining schema, the
// model statistics and nodes from the root, the test result and its rates.
#include <string>

#include "QRXDClassificationResult.h"
#include "QRXDTreeClassifier.h"
#include "QRXDTreeHashTable.h"
#include "QRXField.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDTreeMatrix.h"
#include "QRXString.h"
#include "QRXTreeTexts.h"
#include "QRXUXMLostream.h"

// The cost matrix is left out when writing the confusion matrix failed (a negative result). The
// two end tags are written in either case, so the elements opened here are closed again.
void QRXDTreeClassifier::writeTreeModelExtXML(QRXUXMLostream& out) {
  if (mvGlobal->testResult == nullptr && !mvGlobal->hasCostMatrix) return;
  out.startElem(tree::tagExtension);
  out.startElem(tree::tagTreeModelExtension);
  if (writeConfusionMatrixXML(out) >= 0) writeCostMatrixXML(out);
  out.endElem(tree::tagTreeModelExtension);
  out.endElem(tree::tagExtension);
}

// Writes one Array for each label i, taken from prediction row i. The stream is tested once, after
// the last end tag: -2 if it failed, else 0, which is also the result without a test.
short QRXDTreeClassifier::writeConfusionMatrixXML(QRXUXMLostream& out) const {
  const QRXDClassificationResult* test = mvGlobal->testResult;
  if (test == nullptr) return 0;
  const int32_t n = test->getNbOfLabels();
  out.startElem(tree::tagConfusionMatrix);
  out.startElem(tree::tagMatrix);
  for (int32_t i = 0; i < n; ++i) {
    const QRXArray<int32_t>* row = test->getPredictionRow(i);
    out.startElem(tree::tagArray);
    out.writeAttr("type", "int", 0);
    out.writeAttr("n", n);
    std::string text;
    for (int32_t j = 0; j < n; ++j) {
      text += ' ';
      // A missing row is written as zeros, so the matrix keeps n rows of n counts. Counts 3 and 0
      // become the text " 3 0", with a space before each.
      text += std::to_string(row != nullptr ? (*row)[j] : 0);
    }
    out.writePCDATA(text.c_str(), 0);
    out.endElem(tree::tagArray);
  }
  out.endElem(tree::tagMatrix);
  out.endElem(tree::tagConfusionMatrix);
  return out.good() ? 0 : -2;
}

// Without a root nothing is written and the result is 0, as for success.
short QRXDTreeClassifier::writeModelStatsXML(QRXUXMLostream& out) {
  return mvRoot != nullptr ? mvRoot->writeModelStatsXML(out, *this) : 0;
}

short QRXDTreeClassifier::saveNodesXML(QRXUXMLostream& out) {
  return mvRoot != nullptr ? mvRoot->saveNodeXML(out, false, false, "1", *this) : 0;
}

int QRXDTreeClassifier::isValidationRun() const {
  return mvGlobal->useMode == QRX_UM_TEST || mvGlobal->useValidationData ? 1 : 0;
}

short QRXDTreeClassifier::createTestResult() {
  // The old result goes first and the pointer is cleared, so the early return below leaves null,
  // which the writers and sums here take as "no test".
  delete mvGlobal->testResult;
  mvGlobal->testResult = nullptr;
  const QRXDTreeHashTable* classes = classDictionary();
  if (!mvGlobal->classification || classes == nullptr) return 0;
  QRXDClassificationResult* test = new QRXDClassificationResult();
  QRXArray<char*> labels(nullptr, classes->size());
  // Label i is the text of class i, so labels and classes share one numbering.
  for (int32_t i = 0; i < classes->size(); ++i) labels.addAsLast(const_cast<char*>(classText(i)));
  test->setLabels(&labels);
  if (mvGlobal->hasClassField && mvGlobal->classField != nullptr) {
    test->setClassFieldName(mvGlobal->classField->getName());
  }
  mvGlobal->testResult = test;
  return 0;
}

// The percentage of counts off the diagonal. Rows {8, 2} and {1, 9} give total 20 and correct 17,
// so the rate is 3 * 100 / 20 = 15. A missing row adds to neither sum.
short QRXDTreeClassifier::calculateErrorRate() {
  const QRXDClassificationResult* test = mvGlobal->testResult;
  if (test == nullptr) return 0;
  const int32_t n = test->getNbOfLabels();
  int64_t total = 0;
  int64_t correct = 0;
  for (int32_t i = 0; i < n; ++i) {
    const QRXArray<int32_t>* row = test->getPredictionRow(i);
    for (int32_t j = 0; row != nullptr && j < n; ++j) {
      total += (*row)[j];
      if (i == j) correct += (*row)[j];
    }
  }
  // Nothing counted: the rate stays as it was rather than dividing by 0.
  if (total > 0) mvGlobal->errorRate = static_cast<double>(total - correct) * 100.0 / total;
  return 0;
}

// Sums the diagonal, the cases whose row and column are the same class: rows {8, 2} and {1, 9}
// give 17. Missing rows count as 0.
int32_t QRXDTreeClassifier::correctClassificationSum() const {
  const QRXDClassificationResult* test = mvGlobal->testResult;
  if (test == nullptr) return 0;
  int32_t correct = 0;
  for (int32_t i = 0; i < mvClassCount; ++i) {
    const QRXArray<int32_t>* row = test->getPredictionRow(i);
    if (row != nullptr) correct += (*row)[i];
  }
  return correct;
}

short QRXDTreeClassifier::writeCostMatrixXML(QRXUXMLostream& out) const {
  const QRXDTreeMatrix* costs = mvGlobal->modelCostMatrix;
  if (!mvGlobal->hasCostMatrix || costs == nullptr) return 0;
  // The smaller of the two bounds keeps val() within the rows of the matrix: 3 classes and 5 rows
  // give 3. The inner loop bounds the columns likewise.
  const int32_t n = mvClassCount < costs->rows() ? mvClassCount : costs->rows();
  out.startElem(tree::tagCostMatrix);
  out.startElem(tree::tagMatrix);
  for (int32_t r = 0; r < n; ++r) {
    out.startElem(tree::tagArray);
    out.writeAttr("type", "real", 0);
    out.writeAttr("n", mvClassCount);
    std::string text;
    for (int32_t c = 0; c < n && c < costs->columns(); ++c) {
      int ok = 0;
      text += ' ';
      text += QRXString::fromRealC(costs->val(r, c), ok, 15, 100).c_str();
    }
    out.writePCDATA(text.c_str(), 0);
    out.endElem(tree::tagArray);
  }
  out.endElem(tree::tagMatrix);
  out.endElem(tree::tagCostMatrix);
  return out.good() ? 0 : -2;
}

// Fields come in three groups: active, supplementary, then the predicted class field. With class
// field 3 and active flags 1, 0, 1 the order is 0, 2, 1, 3.
short QRXDTreeClassifier::writeMiningSchemaXML(QRXUXMLostream& out) {
  out.startElem(tree::tagMiningSchema);
  for (int pass = 0; pass < 2; ++pass) {
    const bool active = pass == 0;
    for (int32_t i = 0; i < mvClassFeature; ++i) {
      const QRXDTreeFeature* f = feature(i);
      if (f == nullptr) continue;
      // Without the flag array no field is active, so the first pass writes nothing and the second
      // writes them all as supplementary.
      const bool isActive = mvActiveFields != nullptr && mvActiveFields[i];
      if (isActive != active) continue;
      out.startElem(tree::tagMiningField);
      out.writeAttr("usageType", active ? "active" : "supplementary", 0);
      out.writeAttr(tree::attrName, f->name().asQRXString().c_str(), 1);
      // Only a positive importance of an active field is written; a reader can't tell an
      // importance of 0 from one that was not computed.
      if (active && mvImportance != nullptr && mvImportance[i] > 0) {
        out.writeAttr("x-importance", mvImportance[i]);
      }
      out.endElem(tree::tagMiningField);
    }
  }
  const QRXDTreeFeature* cls = feature(mvClassFeature);
  if (cls != nullptr) {
    out.startElem(tree::tagMiningField);
    out.writeAttr("usageType", "predicted", 0);
    out.writeAttr(tree::attrName, cls->name().asQRXString().c_str(), 1);
    out.endElem(tree::tagMiningField);
  }
  out.endElem(tree::tagMiningSchema);
  return out.good() ? 0 : -2;
}
