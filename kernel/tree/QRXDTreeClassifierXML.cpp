// The PMML writers of a classifier: the TreeModel extension with the cost
// matrix and the mining schema.
#include <string>

#include "QRXDTreeClassifier.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDTreeMatrix.h"
#include "QRXString.h"
#include "QRXTreeTexts.h"
#include "QRXUXMLostream.h"

short QRXDTreeClassifier::writeTreeModelExtXML(QRXUXMLostream& out) const {
  if (!mvGlobal->hasCostMatrix) return 0;
  out.startElem(tree::tagExtension);
  out.startElem(tree::tagTreeModelExtension);
  const short rc = writeCostMatrixXML(out);
  out.endElem(tree::tagTreeModelExtension);
  out.endElem(tree::tagExtension);
  if (rc < 0) return rc;
  return out.good() ? 0 : -2;
}

short QRXDTreeClassifier::writeCostMatrixXML(QRXUXMLostream& out) const {
  const QRXDTreeMatrix* costs = mvGlobal->modelCostMatrix;
  if (!mvGlobal->hasCostMatrix || costs == nullptr) return 0;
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

short QRXDTreeClassifier::writeMiningSchemaXML(QRXUXMLostream& out) const {
  out.startElem(tree::tagMiningSchema);
  for (int pass = 0; pass < 2; ++pass) {
    const bool active = pass == 0;
    for (int32_t i = 0; i < mvClassFeature; ++i) {
      const QRXDTreeFeature* f = feature(i);
      if (f == nullptr) continue;
      const bool isActive = mvActiveFields != nullptr && mvActiveFields[i];
      if (isActive != active) continue;
      out.startElem(tree::tagMiningField);
      out.writeAttr("usageType", active ? "active" : "supplementary", 0);
      out.writeAttr(tree::attrName, f->name().asQRXString().c_str(), 1);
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
