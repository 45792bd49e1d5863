/*
 * Builds a decision tree for scoring from a PMML document. readTreeXML drives the work: it reads
 * the header, dictionaries and mining schema into mvResult, derives the feature list with the
 * class feature last, fills the value dictionaries, sets up the cost matrices and finally has the
 * root node read the tree. The steps share mvFeatures, mvClassCount and the settings in mvGlobal,
 * and their order matters: the class count is final only once the dictionaries are filled, and
 * both the matrices and the root are sized by it. Documents of another producer take extra steps,
 * chosen by mvOtherProducer.
 */
#include "QRXDTreeClassifier.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <unicode/ucnv.h>

#include "IString.h"
#include "QRXDOMDocument.h"
#include "QRXDTreeDOM.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDTreeHashTable.h"
#include "QRXDTreeMatrix.h"
#include "QRXField.h"
#include "QRXKeptElements.h"
#include "QRXMsg.h"
#include "QRXResultTexts.h"
#include "QRXTreeTexts.h"

using xercesc::DOMNode;

namespace {

// A field's name as a parser string. Names are mostly ASCII: their bytes
// are widened, not converted, where the code page keeps ASCII as it is.
DOMString unitsOf(const char* name) {
  // The fast path serves only code pages in which bytes below 0x80 equal their UTF-16 units. The
  // first higher byte gives it up and the whole name is converted from the start: "age" is widened
  // to three units, while a UTF-8 name with an umlaut goes through the converter. A failed
  // conversion gives an empty string.
  UConverter* conv = QRXString::getDefaultConverter();
  const UConverterType type = conv != nullptr ? ucnv_getType(conv) : UCNV_UNSUPPORTED_CONVERTER;
  if (type == UCNV_UTF8 || type == UCNV_US_ASCII || type == UCNV_LATIN_1) {
    DOMString units;
    const char* c = name;
    for (; *c != '\0' && static_cast<unsigned char>(*c) < 0x80; ++c) units.push_back(static_cast<XMLCh>(*c));
    if (*c == '\0') return units;
  }
  const QRXString text(name);
  const UChar* units = text.asUTF16(conv);
  return units != nullptr ? DOMString(units) : DOMString();
}

// The first element of that tag name in the whole document, or null.
DOMNode* firstInDocument(const QRXDOMDocument& document, const char* tag) {
  return document.getFirstElementByTagName(NameUnits(tag).c_str());
}

// Follows a path of first children of those names; null at a missing step.
DOMNode* followPath(DOMNode* node, std::initializer_list<const char*> tags) {
  // Only the first child of each name is tried; there is no way back to a later sibling if a
  // deeper step is missing.
  for (const char* tag : tags) {
    DOMNode* next = nullptr;
    if (getFirstElementChildNamed(tag, node, next) == nullptr) return nullptr;
    node = next;
  }
  return node;
}

}  // namespace

// The global settings stay the caller's: mvOwnsGlobal starts at 0, and the destructor deletes
// mvGlobal only when it is set.
QRXDTreeClassifier::QRXDTreeClassifier(QRXDTreeGlobal* global)
    : mvOtherProducer(0), mvPmmlVersion(0), mvFeatures(nullptr), mvActiveFields(nullptr),
      mvImportance(nullptr), mvFeatureDOMList(nullptr), mvClassCount(0), mvClassFeature(0),
      mvRoot(nullptr), mvInputFields(nullptr), mvGlobal(global), mvOwnsGlobal(0),
      mvResult(nullptr) {}

QRXDTreeClassifier::~QRXDTreeClassifier() {
  deleteFeatures();
  delete mvFeatureDOMList;
  delete[] mvActiveFields;
  delete[] mvImportance;
  // The root goes before the global settings, since newRoot built it with a pointer to them.
  delete mvRoot;
  if (mvOwnsGlobal) delete mvGlobal;
  delete mvResult;
  delete mvInputFields;
}

// The list does not free pointer elements, so each feature is deleted before the list itself.
// Setting the pointer to null lets feature() answer null and genFtrList start again.
void QRXDTreeClassifier::deleteFeatures() {
  if (mvFeatures == nullptr) return;
  for (int32_t i = 0; i < mvFeatures->actSize(); ++i) delete (*mvFeatures)[i];
  delete mvFeatures;
  mvFeatures = nullptr;
}

QRXDTreeFeature* QRXDTreeClassifier::feature(int32_t i) const {
  // Checked against the count, because the array's own check goes up to the capacity and would let
  // free slots through.
  if (mvFeatures == nullptr || i < 0 || i >= mvFeatures->actSize()) return nullptr;
  return (*mvFeatures)[i];
}

// Takes ownership of the array, which must come from new[]. Handing in the pointer already held
// changes nothing; without that test it would be deleted and then kept.
void QRXDTreeClassifier::setImportance(double* importance) {
  if (importance == mvImportance) return;
  delete[] mvImportance;
  mvImportance = importance;
}

// Takes ownership of the new root and deletes the old tree, unless both are the same object.
void QRXDTreeClassifier::setRoot(QRXDTreeNodeCl* root) {
  if (root == mvRoot) return;
  delete mvRoot;
  mvRoot = root;
}

// Null for a regression tree, whose class feature is a plain QRXDTreeFeature and fails the cast,
// and also before any feature list exists. Callers take null to mean that there are no classes.
QRXDTreeHashTable* QRXDTreeClassifier::classDictionary() const {
  const QRXDTreeCategFtr* cls = dynamic_cast<const QRXDTreeCategFtr*>(feature(mvClassFeature));
  return cls != nullptr && cls->type() == Classification ? cls->dictionary() : nullptr;
}

// Answers an empty text, not null, when there is no class dictionary or its lookup finds nothing.
const char* QRXDTreeClassifier::classText(int32_t i) const {
  const QRXDTreeHashTable* dictionary = classDictionary();
  const char* text = dictionary != nullptr ? dictionary->lookup(i) : nullptr;
  return text != nullptr ? text : "";
}

// The class position itself is allowed. The static cast relies on newFeature, which makes each
// categorical feature a QRXDTreeCategFtr. The status argument is left untouched.
QRXDTreeHashTable* QRXDTreeClassifier::getFtrHashTable(short&, int32_t position) const {
  if (position < 0 || position > mvClassFeature) return nullptr;
  const QRXDTreeFeature* f = feature(position);
  if (f == nullptr || !f->isCategorical()) return nullptr;
  return static_cast<const QRXDTreeCategFtr*>(f)->dictionary();
}

int32_t QRXDTreeClassifier::isNonBraltoModel(const QRXDOMDocument& document) {
  const QRXString copyright =
      getElementAttributeText(document, firstInDocument(document, tree::tagHeader), tree::attrCopyright);
  mvOtherProducer = copyright.startsWith(QRXString(QRX_PMML_COPYRIGHT)) ? 0 : 1;
  return mvOtherProducer;
}

namespace {

// A pointer to a QRXDResult member lets one helper serve all the section readers below.
typedef short (QRXDResult::*ElementReader)(QRXDOMDocument&, const xercesc::DOMElement*);

// A missing child is an error report if it is required and 0 if it is not; a child that is there
// gives whatever its reader answers.
short readChild(QRXDResult* result, QRXDOMDocument& document, const DOMNode* parent, const char* tag,
                ElementReader reader, bool required) {
  DOMNode* child = nullptr;
  if (getFirstElementChildNamed(tag, parent, child) == nullptr) {
    return required ? QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgRequiredElement, tag, "NULL") : 0;
  }
  return (result->*reader)(document, QRXDOMDocument::castElement(child));
}

}  // namespace

short QRXDTreeClassifier::readPMMLHeader(QRXDOMDocument& document, const DOMNode* parent) {
  return readChild(mvResult, document, parent, tree::tagHeader, &QRXDResult::readPMMLHeader, true);
}

short QRXDTreeClassifier::readDataDictionary(QRXDOMDocument& document, const DOMNode* parent) {
  return readChild(mvResult, document, parent, tree::tagDataDictionary, &QRXDResult::readDataDictionary, true);
}

short QRXDTreeClassifier::readMiningSchema(QRXDOMDocument& document, const DOMNode* parent) {
  return readChild(mvResult, document, parent, tree::tagMiningSchema, &QRXDResult::readMiningSchema, true);
}

// Optional, unlike the three sections above: a document without this element reads on with 0.
short QRXDTreeClassifier::readTransfoDictionary(QRXDOMDocument& document, const DOMNode* parent) {
  return readChild(mvResult, document, parent, tree::tagTransformationDictionary,
                   &QRXDResult::readTransfoDictionary, false);
}

short QRXDTreeClassifier::readDerivedFields(QRXDOMDocument& document, const DOMNode* parent) {
  short rc = 0;
  DOMNode* field = nullptr;
  for (getFirstElementChildNamed(tree::tagDerivedField, parent, field); field != nullptr;
       getNextElementSibling(field, field)) {
    rc = mvResult->readDerivedField(document, QRXDOMDocument::castElement(field), nullptr);
  }
  return rc;
}

short QRXDTreeClassifier::genFeederFields(QRXArray<QRXField*>*& out) {
  out = mvResult->getActiveFieldsForFeeder();
  return 0;
}

// Replaces the list of an earlier call, so it can be repeated. mvResult must exist; readTreeXML
// creates it before calling here.
short QRXDTreeClassifier::genInputFields() {
  delete mvInputFields;
  mvInputFields = mvResult->getActiveUniqueFields();
  return 0;
}

// With featureList set, the features are built from the document and feederFields is filled.
// Without it, the features already in mvFeatures are used, and documents of another producer or of
// PMML 1.1 are refused. The result is 0 or positive on success and negative on failure.
short QRXDTreeClassifier::readTreeXML(QRXDOMDocument& document, int& scoreDistributions,
                                      int featureList, QRXArray<QRXField*>*& feederFields) {
  delete mvResult;
  mvResult = new QRXDClassificationResult();
  short rc = 0;
  DOMNode* pmml = firstInDocument(document, tree::tagPMML);
  DOMNode* model = nullptr;
  if (pmml == nullptr) {
    // The conditions run from left to right and stop at the first failure, so a later section is
    // not read after an earlier one failed.
    rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgRequiredElement, tree::tagPMML, "NULL");
  } else if (readPMMLHeader(document, pmml) < 0 || readDataDictionary(document, pmml) < 0 ||
             readTransfoDictionary(document, pmml) < 0) {
    rc = -2;
  } else if (getFirstElementChildNamed(tree::tagTreeModel, pmml, model) == nullptr) {
    rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgRequiredElement, tree::tagTreeModel, "NULL");
  } else {
    rc = readMiningSchema(document, model);
    if (rc >= 0) rc = readDerivedFields(document, model);
    // A positive code is no failure, but the steps below run only at exactly 0, so it is levelled
    // here.
    if (rc > 0) rc = 0;
  }
  if (rc == 0) {
    // These two calls set mvOtherProducer and mvPmmlVersion, which the checks right below and
    // genFtrList depend on.
    isNonBraltoModel(document);
    isPMML20(document);
    if (!featureList && mvOtherProducer) {
      rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgOtherProducer);
    } else if (!featureList && mvPmmlVersion == 1) {
      rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgPMML11);
    }
  }
  if (rc == 0) {
    // Comes before the feature list and the dictionaries, as both are built from mvInputFields.
    genInputFields();
    const QRXField* predicted = mvResult->findFieldByIndicator(QRX_FRI_PREDICTED);
    if (featureList) {
      if (predicted == nullptr) {
        // A usage type the reader does not know is the likely lost class.
        rc = mvResult->unknownUsageType().empty()
                 ? QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgNoClassField)
                 : QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgUnknownUsage,
                                     mvResult->unknownUsageField().c_str(),
                                     mvResult->unknownUsageType().c_str());
      } else {
        genFeederFields(feederFields);
        rc = genFtrList(mvInputFields, predicted);
      }
    }
    // The dictionaries' elements in one walk of the document.
    std::vector<std::vector<TreeElement>> lists(3);
    // Asked only after genFtrList, which sets the classification flag. When the walk is skipped,
    // the three empty lists keep the indexing below valid.
    if (mvOtherProducer || (mvGlobal != nullptr && mvGlobal->classification)) {
      lists = elementsByTagNames(document, {mvPmmlVersion == 1 ? tree::tagPredicate : tree::tagSimplePredicate,
                                            tree::tagNode, tree::tagScoreDistribution});
    }
    // The field categories go in first, then the predicate values, then the classes named in the
    // tree, so the categories declared by the fields come first in each dictionary. Every step is
    // skipped once one has failed.
    if (rc == 0) rc = updateHashTables(mvInputFields, predicted);
    if (rc == 0 && mvOtherProducer) rc = updateHashTablesNonBralto(document, lists[0]);
    if (rc == 0 && !mvOtherProducer && mvPmmlVersion == 2) rc = initFtrStatForTest(document);
    if (rc == 0) rc = crtClassFtrHashTable(document, lists[1], lists[2]);
  }
  // Sized by mvClassCount, so it has to follow the class dictionary. The default costs are laid
  // down first and the document's own matrix, if there is one, is written over them.
  readCostMatrix();
  readCostMatrixXML(document);
  if (rc == 0) rc = readRoot(document, scoreDistributions);
  return rc;
}

// Only the exact text "1.1" counts as version 1; any other, such as "2.0" or "3.2", is handled as
// 2. The answer is 1 for version 2 and 0 for 1.1, and the version is also passed on to mvGlobal.
int32_t QRXDTreeClassifier::isPMML20(const QRXDOMDocument& document) {
  mvPmmlVersion = 2;
  const QRXString version = getElementAttributeText(document, firstInDocument(document, tree::tagPMML),
                                                    tree::attrVersion);
  if (version == "1.1") mvPmmlVersion = 1;
  if (mvGlobal != nullptr) mvGlobal->pmmlVersion = mvPmmlVersion;
  return mvPmmlVersion == 1 ? 0 : 1;
}

// The field type decides between a feature with a dictionary and a numeric one, and classFeature
// between the input and the target kind. A binary class field gives Classification, a continuous
// one Regression. Other types give null, and genFtrList leaves such a field out.
QRXDTreeFeature* QRXDTreeClassifier::newFeature(const IString& name, int32_t fieldType,
                                                bool classFeature) {
  const bool categorical = fieldType == QRX_FT_CATEGORICAL || fieldType == QRX_FT_BINARY;
  const bool numeric = fieldType == QRX_FT_CONTINUOUS || fieldType == QRX_FT_DISCRETE_NUMERIC ||
                       fieldType == QRX_FT_NUMERIC;
  if (categorical) return new QRXDTreeCategFtr(name, classFeature ? Classification : Categorical);
  if (numeric) return new QRXDTreeFeature(name, classFeature ? Regression : Continuous);
  return nullptr;
}

// Inputs come first and the class field last, as the extra round i == n. With three inputs of
// which the second has an unsupported type, the features get positions 0, 1 and 2 and the factors
// 0, 2 and 3, and mvClassFeature becomes 2. The last position is taken as the class, so classField
// must be set and of a supported type.
short QRXDTreeClassifier::genFtrList(const QRXArray<QRXField*>* inputs, const QRXField* classField) {
  const int32_t n = inputs != nullptr ? inputs->numberOfElements() : 0;
  deleteFeatures();
  mvFeatures = new QRXDTreeFeatureList(nullptr, n + 1);
  delete mvFeatureDOMList;
  // Needed only for another producer's documents, whose predicates are looked up by field name in
  // updateHashTablesNonBralto.
  mvFeatureDOMList = mvOtherProducer ? new FeatureDOMList(DOMString(), n + 1) : nullptr;
  for (int32_t i = 0; i <= n; ++i) {
    const bool isClass = i == n;
    const QRXField* field = isClass ? classField : (*inputs)[i];
    if (field == nullptr) continue;
    const char* name = field->getName() != nullptr ? field->getName() : "";
    QRXDTreeFeature* f = newFeature(IString(name), field->getFieldType(), isClass);
    if (f == nullptr) continue;
    // The position counts the features kept so far and falls behind i once a field is skipped; the
    // factor keeps i, the place among the inputs.
    const int32_t position = mvFeatures->actSize();
    f->setNumber(position);
    f->setFieldNumber(position);
    f->setFactor(static_cast<float>(i));
    mvFeatures->insert(f);
    if (isClass && mvGlobal != nullptr) {
      mvGlobal->classification = f->type() == Classification;
      mvGlobal->regression = f->type() == Regression;
    }
    if (mvFeatureDOMList != nullptr) {
      // Added for each feature kept, in the same order as mvFeatures, because getIndex on this
      // list is used as a feature position.
      mvFeatureDOMList->insert(unitsOf(name));
      if (field->isCategorical()) {
        mvFeatureDOMList->insert(field);
        mvFeatureDOMList->insert(field->getAllStringValues());
      }
    }
  }
  mvClassFeature = mvFeatures->actSize() - 1;
  return 0;
}

namespace {

// The field's category texts into the dictionary in order, lent by the
// field rather than copied.
void convertCategories(const QRXField& field, QRXDTreeHashTable& dictionary) {
  // The lambda captures nothing; the dictionary travels through the void pointer and is cast back
  // inside.
  field.visitStringValues(
      [](void* d, const char* text) { static_cast<QRXDTreeHashTable*>(d)->convert(text, false); }, &dictionary);
}

}  // namespace

short QRXDTreeClassifier::updateHashTables(const QRXArray<QRXField*>* inputs,
                                           const QRXField* classField) {
  mvClassCount = 1;
  const int32_t n = inputs != nullptr ? inputs->numberOfElements() : 0;
  for (int32_t i = 0; i < mvClassFeature && n > 0; ++i) {
    QRXDTreeFeature* f = feature(i);
    if (f == nullptr || f->type() != Categorical) continue;
    // Matched by name, not by index, because genFtrList may have skipped fields and shifted the
    // positions.
    for (int32_t k = 0; k < n; ++k) {
      const QRXField* field = (*inputs)[k];
      if (field == nullptr || field->getName() == nullptr ||
          std::strcmp(field->getName(), f->name().asQRXString().c_str()) != 0) {
        continue;
      }
      convertCategories(*field, *static_cast<QRXDTreeCategFtr*>(f)->dictionary());
      break;
    }
  }
  // A regression tree has no class dictionary and keeps the count of 1 set above.
  QRXDTreeHashTable* classes = classDictionary();
  if (classes != nullptr) {
    if (classField != nullptr) convertCategories(*classField, *classes);
    mvClassCount = classes->size();
  }
  if (mvGlobal != nullptr) mvGlobal->classCount = mvClassCount;
  return 0;
}

// For callers without a ready list of predicates: it collects them itself and passes them on. The
// guard comes first to spare the walk when there is nothing to do.
short QRXDTreeClassifier::updateHashTablesNonBralto(const QRXDOMDocument& document) {
  if (!mvOtherProducer || mvFeatureDOMList == nullptr) return 0;
  const char* tag = mvPmmlVersion == 1 ? tree::tagPredicate : tree::tagSimplePredicate;
  return updateHashTablesNonBralto(document, elementsByTagNames(document, {tag})[0]);
}

// Adds the values tested in the tree's predicates to the dictionaries of the categorical inputs. A
// predicate on a field that is not among the features ends the read with an error naming that
// field.
short QRXDTreeClassifier::updateHashTablesNonBralto(const QRXDOMDocument& document,
                                                    const std::vector<TreeElement>& predicates) {
  if (!mvOtherProducer || mvFeatureDOMList == nullptr) return 0;
  // Each value of a feature is converted once: a large tree repeats few.
  std::unordered_map<int32_t, std::unordered_set<std::u16string_view>> seen;
  for (const TreeElement& p : predicates) {
    const XMLCh* field = p.attribute(tree::attrField);
    const int32_t position = mvFeatureDOMList->getIndex(field);
    if (position < 0) {
      const QRXString name = attributeText(document, field);
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgPredicateNotFeature, name.c_str());
    }
    QRXDTreeFeature* f = feature(position);
    if (f == nullptr || f->type() != Categorical) continue;
    const XMLCh* units = p.attribute(tree::attrValue);
    // The set holds views, not copies, so the document's strings must stay in place during the
    // loop. If a thousand predicates test one feature for "red", the text is converted once. The
    // key includes the position, so the same text still counts for another feature.
    if (units != nullptr && !seen[position].insert(units).second) continue;
    const QRXString value = attributeText(document, units);
    static_cast<QRXDTreeCategFtr*>(f)->dictionary()->convert(value.c_str(), false);
  }
  return 0;
}

// Fills the dictionaries straight from the Value elements of the DataDictionary, without needing
// mvResult. The class feature is covered too, as it also counts as categorical. The first
// DataField with the feature's name is used, and a feature without one is an error.
short QRXDTreeClassifier::updateHashTablesBralto(const QRXDOMDocument& document) {
  mvClassCount = 1;
  DOMNode* dictionary =
      followPath(firstInDocument(document, tree::tagPMML), {tree::tagDataDictionary});
  // The DataFields may have been kept out of the DOM.
  std::vector<TreeElement> fields;
  for (const TreeElement& d : treeChildren(document, dictionary)) {
    if (d.named(tree::tagDataField)) fields.push_back(d);
  }
  for (int32_t i = 0; mvFeatures != nullptr && i < mvFeatures->actSize(); ++i) {
    QRXDTreeFeature* f = (*mvFeatures)[i];
    if (f == nullptr || !f->isCategorical()) continue;
    TreeElement match;
    for (const TreeElement& d : fields) {
      if (IString(d.attributeText(document, tree::attrName)) == f->name()) {
        match = d;
        break;
      }
    }
    if (!match) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgNoDataField,
                               f->name().asQRXString().c_str());
    }
    QRXDTreeHashTable* values = static_cast<QRXDTreeCategFtr*>(f)->dictionary();
    for (TreeElement v = match.firstChildNamed(tree::tagValue); v; v = v.nextSameName()) {
      values->convert(v.attributeText(document, tree::attrValue).c_str(), false);
    }
    // Only the class feature has this type, so the count stays 1 for a regression tree.
    if (f->type() == Classification) mvClassCount = values->size();
  }
  if (mvGlobal != nullptr) mvGlobal->classCount = mvClassCount;
  return 0;
}

// Gives each numeric feature its minimum and maximum from the model's statistics. This is all or
// nothing for the flag: withDistributions is cleared first and set again only if every numeric
// feature had both numbers. If the second of two has no NumericInfo, the first keeps its range,
// but the flag stays 0. Missing statistics are not an error, so the answer is 0 in each case.
short QRXDTreeClassifier::initFtrStatForTest(const QRXDOMDocument& document) {
  if (mvGlobal == nullptr || !mvGlobal->withDistributions) return 0;
  mvGlobal->withDistributions = 0;
  DOMNode* stats = followPath(firstInDocument(document, tree::tagPMML),
                              {tree::tagTreeModel, tree::tagModelStats, tree::tagUnivariateStats});
  if (stats == nullptr) return 0;
  for (int32_t i = 0; mvFeatures != nullptr && i < mvFeatures->actSize(); ++i) {
    QRXDTreeFeature* f = (*mvFeatures)[i];
    if (f == nullptr || (f->type() != Continuous && f->type() != Regression)) continue;
    const DOMNode* match = nullptr;
    DOMNode* next = nullptr;
    for (const DOMNode* u = stats; u != nullptr; u = getNextElementSibling(u, next)) {
      if (IString(getElementAttributeText(document, u, tree::attrField)) == f->name()) {
        match = u;
        break;
      }
    }
    DOMNode* info = nullptr;
    if (match == nullptr || getFirstElementChildNamed(tree::tagNumericInfo, match, info) == nullptr) {
      return 0;
    }
    int okMin = 0;
    int okMax = 0;
    const double minimum = getElementAttributeText(document, info, tree::attrMinimum).asRealC(okMin);
    const double maximum = getElementAttributeText(document, info, tree::attrMaximum).asRealC(okMax);
    // Both ends must convert to numbers before either is stored, so a feature never gets half a
    // range.
    if (okMin != 1 || okMax != 1) return 0;
    f->setMin(minimum);
    f->setMax(maximum);
  }
  mvGlobal->withDistributions = 1;
  return 0;
}

// For callers without ready element lists; it collects both kinds in one walk of the document.
short QRXDTreeClassifier::crtClassFtrHashTable(const QRXDOMDocument& document) {
  const auto lists = elementsByTagNames(document, {tree::tagNode, tree::tagScoreDistribution});
  return crtClassFtrHashTable(document, lists[0], lists[1]);
}

short QRXDTreeClassifier::crtClassFtrHashTable(const QRXDOMDocument& document,
                                               const std::vector<TreeElement>& nodes,
                                               const std::vector<TreeElement>& distributions) {
  // Completes the class dictionary with the scores of the nodes and then the values of the score
  // distributions, and takes the final class count from it. Anything but a classification tree
  // gets a count of 1.
  QRXDTreeHashTable* classes = mvGlobal != nullptr && mvGlobal->classification ? classDictionary() : nullptr;
  if (classes != nullptr) {
    classes->addAttrValues(document, nodes, tree::attrScore);
    classes->addAttrValues(document, distributions, tree::attrValue);
    mvClassCount = classes->size();
  } else {
    mvClassCount = 1;
  }
  if (mvGlobal != nullptr) mvGlobal->classCount = mvClassCount;
  return 0;
}

// Replaces both matrices with the default costs: 0 for the right class and 1 for any wrong one, so
// two classes give the rows 0 1 and 1 0. mvGlobal must be set.
short QRXDTreeClassifier::readCostMatrix() {
  delete mvGlobal->costMatrix;
  delete mvGlobal->modelCostMatrix;
  mvGlobal->costMatrix = new QRXDTreeMatrix(mvClassCount, mvClassCount);
  mvGlobal->modelCostMatrix = new QRXDTreeMatrix(mvClassCount, mvClassCount);
  for (int32_t r = 0; r < mvClassCount; ++r) {
    for (int32_t c = 0; c < mvClassCount; ++c) {
      const double cost = r == c ? 0.0 : 1.0;
      mvGlobal->costMatrix->val(r, c) = cost;
      mvGlobal->modelCostMatrix->val(r, c) = cost;
    }
  }
  return 0;
}

// Overwrites the default costs with those in the document, for the producer's own version 2
// documents only. Each text node within an Array is one row and its words are the columns. Without
// a matrix the defaults and the flags in mvGlobal stay as they are.
short QRXDTreeClassifier::readCostMatrixXML(const QRXDOMDocument& document) {
  if (mvOtherProducer || mvPmmlVersion != 2) return 0;
  DOMNode* matrix = followPath(firstInDocument(document, tree::tagPMML),
                               {tree::tagTreeModel, tree::tagExtension, tree::tagTreeModelExtension,
                                tree::tagCostMatrix, tree::tagMatrix});
  if (matrix == nullptr) return 0;
  if (mvGlobal->costMatrix == nullptr || mvGlobal->modelCostMatrix == nullptr) readCostMatrix();
  const int32_t size = mvGlobal->costMatrix->rows();
  int32_t row = 0;
  bool tooLarge = false;
  int32_t widest = 0;
  DOMNode* array = nullptr;
  for (getFirstElementChildNamed(tree::tagArray, matrix, array); array != nullptr;
       getNextElementSibling(array, array)) {
    for (DOMNode* t = array->getFirstChild(); t != nullptr; t = t->getNextSibling()) {
      if (t->getNodeType() != DOMNode::TEXT_NODE) continue;
      const QRXString text = document.DOMStringToQRXString(t->getNodeValue());
      QRXString::WordIterator words(text);
      int32_t column = 0;
      for (QRXString word = words.next(); !word.empty(); word = words.next(), ++column) {
        // Cells beyond the matrix are dropped but still counted, as the loop header advances the
        // column even on continue. With two classes and a 3 by 3 matrix, the upper left 2 by 2
        // cells are kept and the warning reports 3 rows, 3 cells and 2 classes.
        if (row >= size || column >= size) {
          tooLarge = true;
          continue;
        }
        int ok = 0;
        const double cost = word.asRealC(ok);
        mvGlobal->costMatrix->val(row, column) = cost;
        mvGlobal->modelCostMatrix->val(row, column) = cost;
      }
      if (column > widest) widest = column;
      ++row;
    }
  }
  if (tooLarge) {
    const QRXString rows = QRXString::fromInt(row);
    const QRXString cells = QRXString::fromInt(widest);
    const QRXString classes = QRXString::fromInt(size);
    // Only a warning: its code is not passed on, and the cells that fit remain in use.
    QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, tree::msgCostMatrixTooLarge, rows.c_str(),
                      cells.c_str(), classes.c_str());
  }
  // The right class costs nothing, whatever the document has on the diagonal.
  for (int32_t i = 0; i < size; ++i) {
    mvGlobal->costMatrix->val(i, i) = 0.0;
    mvGlobal->modelCostMatrix->val(i, i) = 0.0;
  }
  mvGlobal->hasCostMatrix = true;
  mvGlobal->weightByCost = false;
  return 0;
}

short QRXDTreeClassifier::readRoot(const QRXDOMDocument& document, int& scoreDistributions) {
  // A document that kept its nodes out of the tree has every Node of a
  // TreeModel among its kept elements.
  const QRXKeptElements* kept = document.keptElements();
  const TreeElement node =
      kept != nullptr ? TreeElement(kept->firstBelow(followPath(document.getDOMDocumentElement(), {tree::tagTreeModel})))
                      : TreeElement(followPath(document.getDOMDocumentElement(), {tree::tagTreeModel, tree::tagNode}));
  // The new root is built with the current mvClassCount and mvClassFeature, so the dictionaries
  // must be complete by now. setRoot deletes the tree of an earlier read.
  setRoot(newRoot());
  // Taken before the read so that a change afterwards shows that some node has already reported
  // its own message.
  const uint64_t reportsBefore = QRXMsg::changeCount();
  const short rc = mvRoot->readTreeXML(node, node.firstChildSameName(), mvFeatures, false, false,
                                       mvOtherProducer != 0, document, scoreDistributions);
  // A node's read reports its own cause, which is what the caller sees; 8660
  // stands for a failure that reported none.
  if (rc < 0 && QRXMsg::changeCount() != reportsBefore) return rc;
  if (rc < 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgReadTreeFailed);
  return rc;
}

// The caller owns the node; readRoot hands it straight to setRoot.
QRXDTreeNodeCl* QRXDTreeClassifier::newRoot() { return new QRXDTreeNodeCl(mvClassCount, mvClassFeature, mvGlobal); }

short QRXDTreeClassifier::markActiveFields() {
  delete[] mvActiveFields;
  // One flag per feature, the class included. The empty parentheses clear them all to false, which
  // is also the result when there is no tree yet.
  mvActiveFields = new bool[mvClassFeature + 1]();
  if (mvRoot != nullptr) mvRoot->markActiveField(mvActiveFields);
  return 0;
}
