/*
 * Takes the parts that neural models have in common out of a PMML document and turns them into a
 * version number, normalizations and field links. A step that cannot go on traces its own line
 * where it has one, raises one message and hands back -2, so a caller only passes the status on.
 * Inputs meet their fields by name through fieldNamed, on which linkInputFields and
 * appendTwoValued both rest. Nothing is remembered between calls: results go into the caller's
 * references, and what was filled before a failure stays there.
 */
#include "QRXNeuralPMML.h"

#include <cstring>

#include "QRXCategoricalField.h"
#include "QRXFieldInternal.h"
#include "QRXNumericField.h"

using namespace qrxreg;

namespace qrxneu {

namespace {

const char kMakerName[] = "Bralto";
const char kOwnScoringApplication[] = "Bralto Velmora Scoring";

}  // namespace

short missing(const char* what, const char* trace) {
  if (trace != nullptr) qrxNeuTrace(QRXTRC_MINIMUM, trace);
  return qrxNeuError(QRX_NEU_MSG_MISSING, what);
}

short unusable(const char* trace, const char* argument) {
  if (trace != nullptr) qrxNeuTrace(QRXTRC_MINIMUM, trace);
  return qrxNeuError(QRX_NEU_MSG_UNUSABLE, argument);
}

short noMemory() { return qrxNeuError(QRX_NEU_MSG_NO_MEMORY); }

std::string derivedFieldText(const QRXDOMDocument& doc, const DOMElement* derived) {
  QRXString name;
  return attr(doc, derived, "name", name) ? "the DerivedField " + str(name) : std::string("a DerivedField");
}

DOMElement* firstElement(const QRXDOMDocument& doc, const char* name) {
  DOMNodeList* list = allElements(doc, name);
  return countOf(list) > 0 ? itemOf(list, 0) : nullptr;
}

short pmmlVersion(const QRXDOMDocument& doc, int32_t& which) {
  const DOMElement* root = firstElement(doc, "PMML");
  if (root == nullptr) return missing("PMML", "no PMML version information, exiting!");
  QRXString version;
  if (!attr(doc, root, "version", version)) return missing("version", "no PMML version attribute, exiting!");
  static const struct {
    const char* text;
    const char* trace;
    int32_t which;
  } kVersions[] = {{"1.1", "found PMML 1.1 model", 11},
                   {"2.0", "found PMML 2.0 model", 20},
                   {"2.1", "found PMML 2.1 model", 21}};
  // The text has to equal a row of the table. One such as "3.0" matches none, so which stays as it
  // was and 4476 is raised with that text.
  for (const auto& v : kVersions) {
    if (version == v.text) {
      qrxNeuTrace(QRXTRC_BASIC, v.trace);
      which = v.which;
      return 0;
    }
  }
  qrxNeuTrace(QRXTRC_MINIMUM, "unsupported PMML version, exiting!");
  return qrxNeuError(QRX_NEU_MSG_VERSION, version.c_str());
}

short applicationRule(const QRXDOMDocument& doc, const char* missingNameTrace, int32_t& compatible) {
  const DOMElement* application = firstElement(doc, "Application");
  // A document without an Application element is no error: compatible keeps the value the caller
  // gave it.
  if (application == nullptr) return 0;
  QRXString name;
  if (!attr(doc, application, "name", name)) return missing("name", missingNameTrace);
  // sizeof counts the closing null, so the compare covers just the six letters of the name. An
  // application name that merely starts with them matches too, the longer own application name
  // included.
  if (std::strncmp(name.c_str(), kMakerName, sizeof kMakerName - 1) == 0) {
    qrxNeuTrace(QRXTRC_BASIC, "found Bralto model, entering compatibility mode");
    compatible = 1;
  }
  return 0;
}

bool ownCheckedV11(const QRXDOMDocument& doc) {
  const DOMElement* application = firstElement(doc, "Application");
  QRXString name;
  // Here the whole name has to match, unlike the prefix in applicationRule. The PMML version is
  // not looked at; that part of the condition is left to the caller.
  return application != nullptr && attr(doc, application, "name", name) &&
         name == kOwnScoringApplication && firstElement(doc, "X-QRXCheckSection") != nullptr;
}

short readNormContinuous(const QRXDOMDocument& doc, const DOMElement* norm, const NormTexts& texts,
                         QRXNormalization& n) {
  QRXString field;
  if (!attr(doc, norm, "field", field)) return missing("field", texts.noField);
  qrxNeuTraceParts(QRXTRC_BASIC, "found continuous field: ", field.c_str());
  n.setName(field);
  const DOMElement* point = firstChild(doc, norm, "LinearNorm");
  if (point == nullptr) return missing("LinearNorm", texts.noLinearNorm);
  // At least one point is required, and the points go into n in document order. A bad point stops
  // the loop with the earlier ones already added, so n is of use only after a 0.
  for (; point != nullptr; point = nextSibling(doc, point, "LinearNorm")) {
    double orig = 0.0;
    double value = 0.0;
    if (!attr(doc, point, "orig", orig)) return missing("orig", texts.noOrig);
    if (!attr(doc, point, "norm", value)) return missing("norm", texts.noNorm);
    if (n.addLinearNorm(orig, value) < 0)
      return unusable(texts.badPoint, ("a LinearNorm point of the NormContinuous of the field " + str(field)).c_str());
  }
  return 0;
}

void addCategoryOfField(const QRXString& field, const QRXString& value,
                        std::vector<QRXNormalization>& list) {
  // Counting down finds the newest entry first. With three entries k takes 2, 1 and 0; with none
  // the test fails before the unsigned k could be used. A continuous normalization of the same
  // field is passed over.
  for (size_t k = list.size(); k-- > 0;) {
    if (list[k].getName() == field && !list[k].isContinuous()) {
      list[k].addCategory(value);
      return;
    }
  }
  QRXNormalization n;
  n.setName(field);
  n.addCategory(value);
  list.push_back(n);
}

QRXField* fieldNamed(const QRXArray<QRXField*>* fields, const QRXString& name) {
  if (fields == nullptr) return nullptr;
  for (int32_t i = 0; i < fields->size(); ++i) {
    QRXField* f = (*fields)[i];
    // The first field of that name wins. Null entries and fields without a name are skipped before
    // the compare.
    if (f != nullptr && f->getName() != nullptr && qrxEqualsText(name, f->getName())) return f;
  }
  return nullptr;
}

short linkInputFields(const std::vector<QRXNeuralInput>& inputs, const QRXArray<QRXField*>* candidates,
                      QRXArray<QRXField*>*& active, std::vector<QRXField*>& fieldOfInput) {
  // The new array belongs to the caller; whatever active pointed to before is not released here.
  active = new (std::nothrow) QRXArray<QRXField*>(nullptr, static_cast<int32_t>(inputs.size()));
  if (active == nullptr) return noMemory();
  fieldOfInput.assign(inputs.size(), nullptr);
  for (size_t j = 0; j < inputs.size(); ++j) {
    QRXField* f = fieldNamed(candidates, inputs[j].getNormalization()->getName());
    fieldOfInput[j] = f;
    // The find keeps each field once in active. Inputs on A, A and B give active A, B, while
    // fieldOfInput holds A, A, B, one entry for each input.
    if (f != nullptr && active->find(f) < 0) active->addAsLast(f);
  }
  return 0;
}

bool appendTwoValued(const QRXArray<QRXField*>* active, const QRXString& field,
                     std::vector<QRXNormalization>& list) {
  QRXField* f = fieldNamed(active, field);
  // An unknown field counts as -1 and so falls under the same refusal as a field with no values or
  // with three and more.
  const int32_t values = f != nullptr ? f->getNbValues() : -1;
  // A field without values takes the NormDiscrete value as usual.
  if (values < 1 || values > 2) return false;
  QRXNormalization n;
  n.setName(field);
  // The list owns the texts and frees them through deleteTexts when the function is left.
  const qrxfield::TextList texts(f->getAllStringValues(), qrxfield::deleteTexts);
  for (int32_t i = 0; texts != nullptr && i < texts->size() && i < 2; ++i)
    n.addCategory(QRXString((*texts)[i]));
  qrxNeuTraceParts(QRXTRC_BASIC, "found categorical field: ", field.c_str());
  list.push_back(n);
  return true;
}

QRXField* ownField(const QRXNormalization& n) {
  if (n.isContinuous()) return new (std::nothrow) QRXNumericField(n.getName().c_str(), 0, QRX_FT_NUMERIC);
  return new (std::nothrow) QRXCategoricalField(n.getName().c_str(), 0, QRX_FT_CATEGORICAL);
}

}  // namespace qrxneu
