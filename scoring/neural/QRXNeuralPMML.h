// Steps that the readers of neural models share: reporting a missing or
// unusable element once, finding elements, reading a LinearNorm
// normalization, collecting NormDiscrete categories per field, the
// compatibility shortcut for two-valued fields and the Application rules.
#ifndef QRX_NEURAL_PMML_H
#define QRX_NEURAL_PMML_H

#include <new>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXNeuralCommon.h"
#include "QRXNormalization.h"
#include "QRXRegressionXML.h"

class QRXField;

namespace qrxneu {

using qrxreg::DOMElement;

// 4470 with the name, after the trace line when one is given; -2.
short missing(const char* what, const char* trace = nullptr);
// 4471 with what could not be read or used, after the trace line; -2.
short unusable(const char* trace, const char* what);
// The text of a QRXString, for the message arguments that name content.
inline std::string str(const QRXString& s) { return std::string(s.c_str(), s.length()); }
// "the DerivedField NAME", or "a DerivedField" without a name.
std::string derivedFieldText(const QRXDOMDocument& doc, const DOMElement* derived);
short noMemory();

// Resizes a vector that a reader fills; false when memory runs out.
template <class V>
bool sized(V& v, size_t n) {
  try {
    v.resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

DOMElement* firstElement(const QRXDOMDocument& doc, const char* name);

// The PMML version of the document as 11, 20 or 21 (traced); -2 after 4470
// (no PMML element or version) or 4476 (another version text).
short pmmlVersion(const QRXDOMDocument& doc, int32_t& which);

// The first Application element's name rule: 4470 "name" without a name
// (after missingNameTrace); compatible is set for the maker's name.
short applicationRule(const QRXDOMDocument& doc, const char* missingNameTrace, int32_t& compatible);
// The own scoring application's PMML 1.1 document with the check section.
bool ownCheckedV11(const QRXDOMDocument& doc);

// The trace texts of one reader's LinearNorm steps.
struct NormTexts {
  const char* noField;
  const char* noLinearNorm;
  const char* noOrig;
  const char* noNorm;
  const char* badPoint;
};

// The points of a NormContinuous element into n (named after its field).
short readNormContinuous(const QRXDOMDocument& doc, const DOMElement* norm, const NormTexts& texts,
                         QRXNormalization& n);
// Adds the category to the newest categorical normalization of the field,
// or to a new one appended to list.
void addCategoryOfField(const QRXString& field, const QRXString& value,
                        std::vector<QRXNormalization>& list);
// The field of that name in fields, or null.
QRXField* fieldNamed(const QRXArray<QRXField*>* fields, const QRXString& name);
// Compatibility mode: a normalization with the first two values of the
// active field when it has one or two; false (nothing appended) otherwise.
bool appendTwoValued(const QRXArray<QRXField*>* active, const QRXString& field,
                     std::vector<QRXNormalization>& list);
// The active fields again, one entry a field in input order (two inputs of
// one field, as the two-valued shortcut makes, feed from one entry), and the
// field of each input among candidates (null when it is not there).
short linkInputFields(const std::vector<QRXNeuralInput>& inputs, const QRXArray<QRXField*>* candidates,
                      QRXArray<QRXField*>*& active, std::vector<QRXField*>& fieldOfInput);
// The network's own field for an input of a PMML 1.1 model; null when
// memory runs out.
QRXField* ownField(const QRXNormalization& n);

}  // namespace qrxneu

#endif
