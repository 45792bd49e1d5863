// The tree classifier's features taken from the parameters of a build or
// test run instead of a model.
#include <cstring>
#include <string>

#include "IString.h"
#include "QRXClassificationParameters.h"
#include "QRXDTreeClassifier.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMsg.h"

namespace {

// Feature names keep at most this many characters.
constexpr size_t kMaxFeatureName = 1998;

// A field without a name gives an empty text, since a std::string must not be built from a null
// pointer; longer names are cut, not rejected.
IString featureName(const QRXField* field) {
  const char* name = field->getName() != nullptr ? field->getName() : "";
  return IString(std::string(name).substr(0, kMaxFeatureName).c_str());
}

}  // namespace

short QRXDTreeClassifier::readSettings() {
  QRXDTreeGlobal& g = *mvGlobal;
  const QRXTreeClassifParameters* p = g.parameters;
  if (p == nullptr) return QRX_SEV_ERROR;
  g.dataInput = g.useValidationData ? static_cast<QRXDataInput*>(p->getValidationDataSourceInput())
                                    : static_cast<QRXDataInput*>(p->getDataCursor());
  const short opened = qrxOpen(g.dataInput);
  // Only a negative status ends the run here; a positive one counts as opened.
  if (opened < 0) return opened;

  const QRXArray<char*>* names = p->getInputFields();
  const int32_t count = names != nullptr ? names->size() : 0;
  const char* className = p->getClassField();
  delete g.fields;
  // The list has room for every parameter name, but names the data input cannot resolve are
  // skipped, so it may end up shorter than count.
  g.fields = new QRXArray<QRXField*>(nullptr, count);
  QRXField* classField = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    QRXField* field = nullptr;
    g.dataInput->getField((*names)[i], field);
    if (field == nullptr) continue;
    // The parameters name the class field by its name; a field is also
    // known by its alias.
    const char* alias = field->getAlias();
    const bool isClass = className != nullptr &&
                         (std::strcmp(field->getName(), className) == 0 ||
                          (alias != nullptr && std::strcmp(alias, className) == 0));
    // The class field is held back and appended after the loop, whatever its place among the
    // names: A, C, B with class C becomes A, B, C. If several names match, the last one is used.
    if (isClass)
      classField = field;
    else
      g.fields->addAsLast(field);
  }
  if (classField == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, 8450);

  g.classField = classField;
  g.fields->addAsLast(classField);
  g.withDistributions = p->getProdDistributions();
  g.hasClassField = true;
  g.addNewClasses = false;
  g.featureCount = count;
  // Positions start at 0, so five names give class feature 4 and leave 0 to 3 for the inputs.
  mvClassFeature = count - 1;
  g.useMode = p->getUseMode();
  // A training run has a given tree only when it works on validation data, a test run always has
  // one, and other modes keep the flag as it was. The flag later decides whether readTree matches
  // or rebuilds the features and whether printRules writes anything.
  if (g.useMode == QRX_UM_TRAINING)
    g.treeGiven = g.useValidationData;
  else if (g.useMode == QRX_UM_TEST)
    g.treeGiven = true;
  deleteFeatures();
  mvFeatures = new QRXDTreeFeatureList(nullptr, g.featureCount);
  // This must come last: it inserts into the new list and relies on the fields, the class field
  // and mvClassFeature set above.
  updateFieldInfo();
  return 0;
}

void QRXDTreeClassifier::updateFieldInfo() {
  QRXDTreeGlobal& g = *mvGlobal;
  // The class field sits at the end of the list and is not an input, so five fields with a class
  // field leave four.
  const int32_t inputs = g.fields != nullptr ? g.fields->size() - (g.hasClassField ? 1 : 0) : 0;
  for (int32_t i = 0; i < inputs && i < mvClassFeature; ++i) {
    const QRXField* field = (*g.fields)[i];
    QRXDTreeFeature* f = field->isCategorical()
                             ? static_cast<QRXDTreeFeature*>(new QRXDTreeCategFtr(featureName(field), Categorical))
                             : new QRXDTreeFeature(featureName(field), Continuous);
    f->setNumber(i);
    f->setFieldNumber(i);
    f->setFactor(1.0f);
    mvFeatures->insert(f);
  }
  if (!g.hasClassField || g.classField == nullptr) return;
  const bool categorical = g.classField->isCategorical() != 0;
  QRXDTreeFeature* cls = categorical
                             ? static_cast<QRXDTreeFeature*>(new QRXDTreeCategFtr(featureName(g.classField), Classification))
                             : new QRXDTreeFeature(featureName(g.classField), Regression);
  // Exactly one of the two flags is set, so the kind of the class field alone decides between a
  // classification and a regression tree.
  g.classification = categorical;
  g.regression = !categorical;
  mvFeatures->insert(cls);
}

short QRXDTreeClassifier::initializeResult() {
  const QRXTreeClassifParameters* p = mvGlobal->parameters;
  QRXDResult* result = p != nullptr ? p->getResult() : nullptr;
  // The data input is set by readSettings, which therefore has to run first.
  if (result == nullptr || mvGlobal->dataInput == nullptr) return QRX_SEV_ERROR;
  QRXArray<QRXNumericField*>* continuous = mvGlobal->dataInput->getContinuousFields();
  QRXArray<QRXField*>* discrete = mvGlobal->dataInput->getDiscreteFields();
  const short rc = result->initialize(continuous, discrete, nullptr, nullptr);
  // Both list objects are freed here whatever the status, so nothing may hold pointers to them
  // beyond this call.
  delete continuous;
  delete discrete;
  return rc;
}
