// QRXTargetElement: the PMML Target element of a model: the predicted
// field's operational type, its values with their prior probabilities and,
// for a continuous target, a default value. Read once from a parsed
// document; answers by value index.
//
// Thread safety: a plain value; one thread at a time.
#ifndef QRX_TARGET_ELEMENT_H
#define QRX_TARGET_ELEMENT_H

#include <cstdint>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "QRXString.h"
#include "qrxexport.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END
class QRXDOMDocument;

class QRX_EXPORT QRXTargetElement {
 public:
  enum Optype : int32_t { categorical = 0, continuous = 1, ordinal = 2 };

  // status 0, or -2 after 2531 (a missing field, optype or value) or 2537
  // (an unknown optype); what was read before stays.
  QRXTargetElement(short& status, QRXDOMDocument& document, const xercesc::DOMNode* target);

  const QRXString& getField() const { return mvField; }
  int32_t getOptype() const { return mvOptype; }
  int32_t getNbOfValues() const { return static_cast<int32_t>(mvValues.size()); }
  // Each answers whether the number or text is set; outside the values 0
  // and the output untouched.
  int getDefaultValue(double& value) const;
  int getValue(int32_t index, QRXString& value) const;
  int getDisplayValue(int32_t index, QRXString& value) const;
  int getPriorProbability(int32_t index, double& p) const;
  int getUserPriorProbability(int32_t index, double& p) const;

 private:
  bool valid(int32_t index) const { return index >= 0 && index < getNbOfValues(); }

  QRXString mvField;
  int32_t mvOptype = categorical;
  std::vector<QRXString> mvValues;
  std::vector<QRXString> mvDisplayValues;
  std::vector<int32_t> mvDisplayValueSet;
  std::vector<double> mvPriors;
  std::vector<int32_t> mvPriorSet;
  std::vector<double> mvUserPriors;
  std::vector<int32_t> mvUserPriorSet;
  double mvDefaultValue = 0.0;
  int32_t mvDefaultValueSet = 0;
};

#endif
