/*
 * Takes a PMML target description out of a DOM element into plain vectors and answers questions
 * about it by value index. The constructor does all the reading, with the optype before the
 * children, because it decides whether a TargetValue supplies a default number or a category with
 * its texts and priors. Category data goes into seven lists filled in step, so one index reaches
 * the same TargetValue in each. The getters only look into these lists.
 */
#include "QRXTargetElement.h"

#include "QRXDOMDocument.h"
#include "QRXMsg.h"
#include "QRXResultDOM.h"
#include "QRXResultTexts.h"
#include "QRXTrace.h"

using xercesc::DOMElement;

namespace {

short reportKernel(int32_t number, const char* a1, const char* a2 = nullptr) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, number, a1, a2);
}

}  // namespace

QRXTargetElement::QRXTargetElement(short& status, QRXDOMDocument& doc, const xercesc::DOMNode* target) {
  // Failure is the preset, so every early return below leaves it in place; only a read that gets
  // to the end sets 0.
  status = QRX_SEV_ERROR;
  QRXTrace& trace = QRXTrace::getInstance();
  if (trace.getTraceLevel() >= QRXTRC_ALL && trace.isComponentActive(QRX_KERNEL))
    trace.trace(QRX_TRC_READ_TARGET, QRX_KERNEL, QRXTRC_ALL);
  if (doc.getAttributeValue(target, QRXString("field"), mvField) < 0) {
    reportKernel(2531, "field");
    return;
  }
  QRXString optype;
  if (doc.getAttributeValue(target, QRXString("optype"), optype) < 0) {
    reportKernel(2531, "optype");
    return;
  }
  if (optype == "continuous") {
    mvOptype = continuous;
  } else if (optype == "categorical") {
    mvOptype = categorical;
  } else if (optype == "ordinal") {
    mvOptype = ordinal;
  } else {
    reportKernel(2537, "optype", optype.c_str());
    return;
  }
  const DOMElement* element = QRXDOMDocument::castElement(target);
  for (DOMElement* v = qrxresult::firstChildNamed(doc, element, "TargetValue"); v != nullptr;) {
    if (mvOptype == continuous) {
      double d = 0;
      mvDefaultValueSet = doc.getAttributeValue(v, QRXString("defaultValue"), d) == 0;
      if (mvDefaultValueSet) mvDefaultValue = d;
    } else {
      QRXString value;
      // Checked before the first push, so that a failed read still leaves all the lists equally
      // long.
      if (doc.getAttributeValue(v, QRXString("value"), value) < 0) {
        reportKernel(2531, "value");
        return;
      }
      mvValues.push_back(value);
      QRXString raw;
      const int hasRaw = doc.getAttributeValue(v, QRXString("rawDataValue"), raw) == 0;
      // Without a rawDataValue the value itself stands in: a lone value "Y" is handed out as "Y"
      // while its flag stays 0.
      mvDisplayValues.push_back(hasRaw ? raw : value);
      mvDisplayValueSet.push_back(hasRaw);
      double p = 0;
      const int hasPrior = doc.getAttributeValue(v, QRXString("dataPriorProbability"), p) == 0;
      mvPriors.push_back(hasPrior ? p : 0.0);
      mvPriorSet.push_back(hasPrior);
      double u = 0;
      const int hasUser = doc.getAttributeValue(v, QRXString("userPriorProbability"), u) == 0;
      mvUserPriors.push_back(hasUser ? u : 0.0);
      mvUserPriorSet.push_back(hasUser);
    }
    DOMElement* next = nullptr;
    v = doc.getNextElementSiblingWithName(v, QRXString("TargetValue"), next) >= 0 ? next : nullptr;
  }
  status = 0;
}

int QRXTargetElement::getDefaultValue(double& value) const {
  // Written in either case: the output is 0.0 and the answer 0 when no TargetValue gave a default.
  value = mvDefaultValue;
  return mvDefaultValueSet;
}

int QRXTargetElement::getValue(int32_t index, QRXString& value) const {
  if (!valid(index)) return 0;
  value = mvValues[static_cast<size_t>(index)];
  return 1;
}

int QRXTargetElement::getDisplayValue(int32_t index, QRXString& value) const {
  if (!valid(index)) return 0;
  value = mvDisplayValues[static_cast<size_t>(index)];
  return mvDisplayValueSet[static_cast<size_t>(index)];
}

int QRXTargetElement::getPriorProbability(int32_t index, double& p) const {
  if (!valid(index)) return 0;
  p = mvPriors[static_cast<size_t>(index)];
  return mvPriorSet[static_cast<size_t>(index)];
}

int QRXTargetElement::getUserPriorProbability(int32_t index, double& p) const {
  if (!valid(index)) return 0;
  p = mvUserPriors[static_cast<size_t>(index)];
  return mvUserPriorSet[static_cast<size_t>(index)];
}
