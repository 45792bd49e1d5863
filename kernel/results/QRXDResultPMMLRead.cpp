// The front-of-document readers of every result: Header, settings,
// Interval, DataDictionary with the discrete values of its fields,
// MiningSchema and ModelStats. The DOM walkers are here; the walkers over
// the object model are in QRXDResultPMMLReadOM.cpp. Both fill the views of
// QRXResultReadViews.h, which the shared part below turns into fields,
// indicators and statistics.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDOMDocument.h"
#include "QRXDRange.h"
#include "QRXDResult.h"
#include "QRXDTreeDOM.h"
#include "QRXDiscreteStatistics.h"
#include "QRXFieldDescr.h"
#include "QRXFieldInternal.h"
#include "QRXFieldNameIndex.h"
#include "QRXFieldReadIndex.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXResultDOM.h"
#include "QRXResultReadViews.h"
#include "QRXResultTexts.h"

using xercesc::DOMElement;
using xercesc::DOMNode;
using xercesc::DOMNodeList;
using qrxresult::elementsBelow;
using qrxresult::firstChildNamed;
using qrxresult::foundTag;
using qrxresult::hasTag;

using qrxresult::cvNoLimit;
using qrxresult::report;

namespace {

// 0 and the text when the attribute is present.
short attrText(const QRXDOMDocument& doc, const DOMNode* e, const char* name, QRXString& value) {
  return doc.getAttributeValue(e, name, value);
}

// The same of an element of the DOM or a kept one; the reals as
// getAttributeValue reads them.
short attrText(const QRXDOMDocument& doc, const TreeElement& e, const char* name, QRXString& value) {
  return doc.valueOf(e.attributeIfAny(name), value);
}

// An integer attribute's value, 0 without one or for no integer.
int32_t integerOf(const QRXDOMDocument& doc, const XMLCh* value) {
  int32_t v = 0;
  return doc.valueOf(value, v) == 0 ? v : 0;
}

// Reads a real attribute. Callers preset value to their own default, such as cvNoLimit, and may
// ignore the status when an absent attribute is not an error.
short attrReal(const QRXDOMDocument& doc, const TreeElement& e, const char* name, double& value) {
  return doc.valueOf(e.attributeIfAny(name), value);
}

// The child elements in document order, collected before the caller works on them. A null element
// or a failure on the first child gives an empty list, and a failure between siblings ends the
// list with those found so far, so callers get no error from here.
std::vector<DOMElement*> childElements(const QRXDOMDocument& doc, const DOMElement* e) {
  std::vector<DOMElement*> out;
  DOMElement* child = nullptr;
  if (e == nullptr || doc.getFirstElementChild(e, child) < 0) return out;
  while (child != nullptr) {
    out.push_back(child);
    DOMElement* next = nullptr;
    if (doc.getNextElementSibling(child, next) < 0) break;
    child = next;
  }
  return out;
}

// Message text of a real number, for the interval messages of bucketLimitsOf. The std::string owns
// its characters, so the c_str() passed to report stays valid until the end of that call's full
// expression.
std::string realText(double v) {
  int ok = 0;
  return QRXString::fromRealC(v, ok, 15, 100).c_str();
}

// "a" - "b" <= tolerance, written so that it also holds for negative limits.
bool withinGap(double previousUpper, double lower, double tolerance) {
  return lower - previousUpper <= tolerance;
}

// A 64-bit copy of the 32-bit frequencies read from the document, so that the sums built from them
// do not overflow 32 bits. Null stays null, which the two statistics builders take as "no
// frequencies" and report. The caller owns the result.
QRXArray<int64_t>* widened(const QRXArray<int32_t>* list) {
  if (list == nullptr) return nullptr;
  QRXArray<int64_t>* out = new QRXArray<int64_t>(0, list->size());
  for (int32_t i = 0; i < list->size(); ++i) out->addAsLast((*list)[i]);
  return out;
}

// Null counts as an empty list and gives 0, so callers need not check first.
int64_t sumOf(const QRXArray<int64_t>* list) {
  int64_t s = 0;
  if (list != nullptr) {
    for (int32_t i = 0; i < list->size(); ++i) s += (*list)[i];
  }
  return s;
}

double sumOf(const QRXArray<double>* list) {
  double s = 0;
  if (list != nullptr) {
    for (int32_t i = 0; i < list->size(); ++i) s += (*list)[i];
  }
  return s;
}

// Exact comparison with the two names this product writes. takeApplication uses it to decide
// whether a document counts as one of its own, and readSettings depends on that decision.
bool isOwnApplicationName(const QRXString& name) {
  return name == QRX_PMML_APPLICATION || name == QRX_PMML_SCORING_APPLICATION;
}

// The major number of a PMML namespace "http://www.dmg.org/PMML-4_1"; 0
// when the text names none.
int namespaceMajor(const QRXString& uri) {
  // The prefix is five characters long, so atoi starts at the digits and stops at the first other
  // character: "PMML-4_1" gives 4 and "PMML-2_0" gives 2. A text that ends after the prefix gives
  // 0.
  const char* p = std::strstr(uri.c_str(), "PMML-");
  return p != nullptr ? std::atoi(p + 5) : 0;
}

}  // namespace

// The fields by name, built once per reader: the last field of a name
// (findFieldByName) or the first data field (findDataFieldByName).
void QRXDResult::indexFieldNames(QRXFieldNameIndex& index, int dataFieldsOnly) const {
  // Fills index in one of two modes. With dataFieldsOnly, computed fields are left out and the
  // first field of a name stays; otherwise a later field of the same name replaces the earlier
  // one. Earlier contents of index are dropped. Null fields and fields without a name are skipped.
  index.clear();
  auto add = [dataFieldsOnly](QRXFieldNameIndex& into, QRXField* f) {
    if (f == nullptr || f->getName() == nullptr) return;
    if (dataFieldsOnly) {
      if (!f->isComputedFunction()) into.addIfNew(f);
    } else {
      into.assign(f);
    }
  };
  // ownFields holds the fields in the order they were added, so one pass settles which one is
  // first or last. The typed lists are consulted only when it does not exist.
  if (ownFields != nullptr) {
    for (int32_t i = 0; i < ownFields->size(); ++i) add(index, (*ownFields)[i]);
    return;
  }
  // Without ownFields the discrete list is searched before the continuous.
  for (int32_t i = 0; discreteFields != nullptr && i < discreteFields->size(); ++i) add(index, (*discreteFields)[i]);
  // The continuous fields first go to an index of their own. Adding them straight to the result
  // with assign would let a continuous field displace a discrete one of the same name, although
  // the discrete list takes precedence here.
  QRXFieldNameIndex continuous;
  for (int32_t i = 0; continuousFields != nullptr && i < continuousFields->size(); ++i) {
    QRXField* f = (*continuousFields)[i];
    if (f != nullptr && f->getName() != nullptr && !index.contains(f->getName())) add(continuous, f);
  }
  // The second pass enters only the field that won within the continuous list. With two continuous
  // fields named "x" and dataFieldsOnly 0, the separate index holds the later one, so the earlier
  // fails the comparison and the later is added.
  for (int32_t i = 0; continuousFields != nullptr && i < continuousFields->size(); ++i) {
    QRXField* f = (*continuousFields)[i];
    if (f != nullptr && f->getName() != nullptr && continuous.find(f->getName()) == f) index.addIfNew(f);
  }
}

// --- element checks ---------------------------------------------------------------

short XWrongType(short status, const DOMElement* element, const char* expected) {
  // Without a message instance nothing can be reported, but the status still goes back, so callers
  // can return the result of this call directly as their own.
  if (!QRXMsg::instanceExists()) return status;
  const QRXString found =
      element != nullptr ? QRXString(QRXUTF16ptr(element->getTagName())) : QRXString("NULL");
  return QRXMsg::exception(status, QRX_DACC, 2530, expected, found.c_str());
}

// An exact match for a literal nullptr, which would otherwise need a conversion to a pointer or to
// a class built from one. It passes on to the pointer version, which names the element as "NULL".
short XWrongType(short status, std::nullptr_t, const char* expected) {
  return XWrongType(status, static_cast<const DOMElement*>(nullptr), expected);
}

namespace {

// The same check message for an element that may be kept outside the DOM. One that is not kept
// goes to the global function through its DOM node; the leading "::" limits the lookup to the
// global overloads, so this function cannot select itself.
short XWrongType(short status, const TreeElement& element, const char* expected) {
  if (element.kept() == nullptr) return ::XWrongType(status, QRXDOMDocument::castElement(element.dom()), expected);
  if (!QRXMsg::instanceExists()) return status;
  const QRXString found(QRXUTF16ptr(element.name()));
  return QRXMsg::exception(status, QRX_DACC, 2530, expected, found.c_str());
}

}  // namespace

// --- header, settings, intervals ----------------------------------------------------

short QRXDResult::readPMMLHeader(QRXDOMDocument& doc, const DOMElement* header) {
  // Checks the Header and its parent PMML element, then the version attribute and the namespace,
  // and last the application. Version and namespace are tested separately, so a document whose
  // version attribute is absent or says 2.x is still refused when its namespace names major 3 or
  // higher.
  if (!hasTag(doc, header, "Header")) return XWrongType(QRX_SEV_ERROR, header, "Header");
  DOMElement* root = nullptr;
  if (doc.getParentElement(header, root) < 0) root = nullptr;
  if (!hasTag(doc, root, "PMML")) return XWrongType(QRX_SEV_ERROR, root, "PMML");
  QRXString versionText;
  if (attrText(doc, root, "version", versionText) == 0) {
    const short status = takePMMLVersion(versionText);
    if (status < 0) return status;
  }
  QRXString uri;
  if (attrText(doc, root, "xmlns", uri) == 0 && namespaceMajor(uri) >= 3) {
    return report(QRX_SEV_ERROR, 2535, uri.c_str());
  }
  // Reset before the application is looked at, since the returns below leave without setting it. A
  // Header without an Application, or with a nameless one, is valid and counts as a foreign
  // document.
  ownApplication = 0;
  DOMElement* application = firstChildNamed(doc, header, "Application");
  if (application == nullptr) return 0;
  QRXString appName;
  if (attrText(doc, application, "name", appName) < 0) return 0;
  // The typed access of the DOM gives 0 for a version that is no number;
  // only a positive version is taken.
  double v = 0;
  // Both conditions are needed: a 0 from text that is no number would otherwise replace the stored
  // version.
  const int hasVersion = doc.getAttributeValue(application, "version", v) == 0 && v > 0;
  takeApplication(appName, hasVersion, v);
  return 0;
}

// Sets pmmlVersion only when the text is a number below 3: "2.1" is stored as 2.1, while "3.0",
// "4.1" and "abc" are reported and leave the member as it was. readSettings later compares the
// stored number with 2.0.
short QRXDResult::takePMMLVersion(const QRXString& versionText) {
  int ok = 0;
  const double v = versionText.asRealC(ok);
  // Only PMML 1.x and 2.x are read; a later document is refused whole
  // rather than read half-way.
  if (!ok || v >= 3.0) return report(QRX_SEV_ERROR, 2535, versionText.c_str());
  pmmlVersion = v;
  return 0;
}

// A foreign application's version is ignored, because its numbering says nothing about this
// product. For an own document without a usable version, ownApplication is still set and the
// version member keeps its value.
void QRXDResult::takeApplication(const QRXString& name, int hasVersion, double v) {
  if (!isOwnApplicationName(name)) return;
  ownApplication = 1;
  if (hasVersion) version = v;
}

// Returns 1, not an error, when the content cannot be a settings document. The test looks at the
// very first character, so text that begins with white space is turned down as well.
short QRXDResult::takeSettingsText(const QRXString& text) {
  if (text.empty() || text[0] != '<') return 1;
  return setMiningSettings(text.c_str());
}

// Reads the mining settings from the first child of the MiningBuildTask, which must be an
// Extension. It relies on ownApplication and pmmlVersion, so readPMMLHeader has to run first. A
// result of 1 means there was nothing to take, as for a foreign document, a version below 2.0 or a
// missing task; a wrong element is an error.
short QRXDResult::readSettings(QRXDOMDocument& doc, const DOMElement* task) {
  if (!ownApplication || pmmlVersion < 2.0) return 1;
  if (task == nullptr) return 1;
  if (!hasTag(doc, task, "MiningBuildTask")) return XWrongType(QRX_SEV_ERROR, task, "MiningBuildTask");
  DOMElement* extension = nullptr;
  if (doc.getFirstElementChild(task, extension) < 0) extension = nullptr;
  if (!hasTag(doc, extension, "Extension")) return XWrongType(QRX_SEV_ERROR, extension, "Extension");
  QRXString text;
  if (doc.getContent(extension, text) < 0) return 1;
  return takeSettingsText(text);
}

// Wraps the DOM element so that both kinds of element go through the same reading code below.
short QRXDResult::readInterval(QRXDOMDocument& doc, const DOMElement* interval, QRXDInterval& out) const {
  return readInterval(doc, TreeElement(interval), out);
}

short QRXDResult::readInterval(QRXDOMDocument& doc, const TreeElement& interval, QRXDInterval& out) const {
  // Both sides start as cvNoLimit, so an interval without a leftMargin or rightMargin is unbounded
  // on that side. bucketLimitsOf compares with the same marker to recognise open ends.
  double left = cvNoLimit;
  double right = cvNoLimit;
  attrReal(doc, interval, "leftMargin", left);
  attrReal(doc, interval, "rightMargin", right);
  short status = 0;
  // Stays negative when the attribute is absent, and closureOf gives a negative number for a word
  // it does not know. intervalOf is called in both cases, so out is filled even when the closure
  // was reported.
  int closure = -1;
  QRXString text;
  if (attrText(doc, interval, "closure", text) < 0) {
    status = report(QRX_SEV_WARNING, 2531, "closure", "Interval");
  } else if ((closure = qrxresult::closureOf(text)) < 0) {
    const std::string given = std::string("closure=\"") + text.c_str() + "\"";
    report(QRX_SEV_WARNING, 2531, given.c_str(), "Interval");
    status = 1;
  }
  out = qrxresult::intervalOf(left, right, closure);
  return status;
}

// --- data dictionary -------------------------------------------------------------------

// The conversion texts of a dataType ("dateDaysSince[1970]" and the like).
void QRXDResult::convertDataType(const QRXString& dataType, QRXString& type, QRXString& origin,
                                 QRXString& unit) {
  // Splits the dataType into type, unit and origin. "dateDaysSince[1970]" gives type "date", unit
  // "Days" and origin "1970-01-01"; "dateTimeSecondsSince[1960]" gives "dateTime", "Seconds" and
  // "1960-01-01T00:00:00". A type that starts with neither "date" nor "time", such as "double",
  // comes back unchanged with empty unit and origin.
  type = dataType;
  origin = QRXString();
  unit = QRXString();
  const std::string t = dataType.c_str();
  if (t.empty()) return;
  std::string rest;
  // A bare "date" has exactly four characters and fails the size test; it already stands in type,
  // and there is no rest to take apart.
  if (t.size() > 4 && t.compare(0, 4, "date") == 0) {
    rest = t.substr(4);
    // "dateTime" also begins with "date", so the "Time" after it decides between the two types,
    // and the rest is then taken after the longer prefix.
    if (rest.compare(0, 4, "Time") != 0) {
      type = "date";
    } else {
      rest = t.size() > 8 ? t.substr(8) : std::string();
      type = "dateTime";
    }
    if (!rest.empty()) {
      if (rest.compare(0, 7, "Seconds") == 0) {
        unit = "Seconds";
      } else if (rest.compare(0, 4, "Days") == 0) {
        unit = "Days";
      }
      const size_t open = rest.find('[');
      // The closing bracket is sought only after an opening one. If either is missing, close is
      // npos and the origin stays empty, so the substr below always has two valid ends.
      const size_t close = open == std::string::npos ? open : rest.find(']', open);
      if (close != std::string::npos) {
        std::string o = rest.substr(open + 1, close - open - 1) + "-01-01";
        if (type == "dateTime") o += "T00:00:00";
        origin = QRXString(o.c_str());
      }
    }
  } else if (t.size() > 4 && t.compare(0, 4, "time") == 0) {
    rest = t.substr(4);
    type = "time";
    if (rest.compare(0, 7, "Seconds") == 0) unit = "Seconds";
  }
}

// Sets the cycle of a field from the smallest and largest of its values, so the values must have
// been read before. One distinct value would give a cycle of length 0 and sets none, as do no
// values at all.
void QRXDResult::setCycleFromValues(QRXNumericField* field) {
  std::unique_ptr<QRXArray<double>> values(field->getAllRealValues());
  if (values == nullptr || values->size() == 0) return;
  double low = (*values)[0];
  double high = low;
  for (int32_t i = 1; i < values->size(); ++i) {
    low = std::min(low, (*values)[i]);
    high = std::max(high, (*values)[i]);
  }
  if (high > low) field->setCycle(low, high - low);
}

// Creates just the lists that are still missing, so fields entered earlier stay in place.
// addReadField uses the two typed lists without a check and therefore needs this call before it.
void QRXDResult::createFieldLists() {
  if (discreteFields == nullptr) discreteFields = new QRXArray<QRXField*>(nullptr, 2);
  if (continuousFields == nullptr) continuousFields = new QRXArray<QRXNumericField*>(nullptr, 2);
  if (ownFields == nullptr) ownFields = new QRXArray<QRXField*>(nullptr, 2);
}

// Enters a finished field into ownFields and into one typed list, and tells the read index, if
// there is one, which list it went to. The field type must be final here: indicators are later
// stored by the position in the typed list, and the static_cast is valid only because the
// continuous kind is created as a QRXNumericField.
void QRXDResult::addReadField(QRXField* field) {
  QRXFieldReadIndex* index = fieldIndex();
  // Owned first: the typed lists only lend it.
  addOwnField(field);
  const QRX_FieldType t = field->getFieldType();
  // Tested by exclusion, so QRX_FT_NUMERIC, the type a numeric field is created with, counts as
  // discrete unless the type has become continuous by now.
  const bool discrete = !(t == QRX_FT_CONTINUOUS || t == QRX_FT_UNKNOWN);
  if (!discrete) {
    continuousFields->addAsLast(static_cast<QRXNumericField*>(field));
  } else {
    discreteFields->addAsLast(field);
  }
  if (index != nullptr) index->appended(field, discrete);
}

short QRXDResult::readDataDictionary(QRXDOMDocument& doc, const DOMElement* dictionary) {
  if (!hasTag(doc, dictionary, "DataDictionary")) {
    return XWrongType(QRX_SEV_ERROR, dictionary, "DataDictionary");
  }
  createFieldLists();
  // Starts with the fields already in the result, so a DataField that repeats one of their names
  // is refused too. buildDataField adds each new field to it as it goes.
  QRXFieldNameIndex names;
  indexFieldNames(names, 0);
  // The UnivariateStats of the document by field, for the values of fields
  // whose DataField lists none.
  mvStatsIndex.clear();
  // Set even when the document has no ModelStats. The empty index then answers searchDiscrValues
  // at once, instead of a new search of the document for every field without values.
  mvStatsIndexed = 1;
  if (const DOMElement* stats = qrxresult::uniqueElementNamed(doc, "ModelStats")) {
    for (DOMElement* u : elementsBelow(doc, stats, "UnivariateStats")) {
      QRXString f;
      attrText(doc, u, "field", f);
      mvStatsIndex.emplace(f.c_str(), u);
    }
  }
  short status = 0;
  // Its DataFields may have been kept out of the DOM, with all in them.
  for (const TreeElement& dataField : treeElementsBelow(doc, TreeElement(dictionary), "DataField")) {
    status = readDataField(doc, dataField, names);
    // Only a negative status stops the loop. Fields entered before the failing one stay in the
    // lists.
    if (status < 0) break;
  }
  // The index points into the DOM and holds only while this dictionary is read. It is dropped on
  // the error path as well, because the loop is left with break and not with return.
  mvStatsIndexed = 0;
  mvStatsIndex.clear();
  // Positive codes, which stand for warnings or for nothing found, become 0 so that callers see
  // just success or failure.
  return status < 0 ? status : 0;
}

namespace {

// The attributes of a DataField the reader takes, in the order of DataFieldAttribute.
const char* const cvDataFieldAttributes[] = {"name",        "displayName", "optype",  "isCyclic",
                                             "x-isNumeric", "taxonomy",    "dataType"};
// DF_COUNT sizes the pointer array in readDataField and tells attributesIfAny how many names to
// look up. A new attribute therefore goes to the same place in both lists, before DF_COUNT.
enum DataFieldAttribute { DF_NAME, DF_DISPLAY_NAME, DF_OPTYPE, DF_CYCLIC, DF_NUMERIC, DF_TAXONOMY, DF_DATA_TYPE, DF_COUNT };

}  // namespace

// The Value and Interval elements anywhere below a DataField of the DOM or
// a kept one, from one walk.
class QRXDResult::DataFieldContent : public DataFieldView::Content {
 public:
  // The walk happens once, in the constructor, and sorts the elements into the two lists.
  // buildDataField can then ask for the number of intervals, and for values, without walking the
  // tree again. The result and the document are held by reference and must outlive this object.
  DataFieldContent(QRXDResult& result, QRXDOMDocument& doc, const TreeElement& dataField)
      : mvResult(result), mvDoc(doc) {
    visitElementsBelow(
        doc, dataField,
        [](void* context, const TreeElement& e) {
          DataFieldContent& c = *static_cast<DataFieldContent*>(context);
          if (e.named("Value")) {
            c.values.push_back(e);
          } else if (e.named("Interval")) {
            c.mvIntervals.push_back(e);
          }
        },
        this);
  }

  // Values listed in the DataField take precedence. Only when it has no Value element at all does
  // the reader turn to the model statistics; readDiscrValues has its own fallback for lists
  // without a valid value.
  void readValues(QRXField* field) override {
    if (!values.empty()) {
      mvResult.readDiscrValues(mvDoc, values, field);
    } else {
      mvResult.searchDiscrValues(mvDoc, field);
    }
  }
  // Uses the first Value, so it may be called only when there is one. buildDataField ensures this
  // by testing hasValues.
  void warnValuesBesideIntervals() override { XWrongType(QRX_SEV_WARNING, values[0], "Interval"); }
  int32_t countIntervals() override { return static_cast<int32_t>(mvIntervals.size()); }
  void readInterval(int32_t k, QRXDInterval& out) override {
    mvResult.readInterval(mvDoc, mvIntervals[static_cast<size_t>(k)], out);
  }

  // Public because readDataField needs to know whether it is empty, to fill hasValues in the view.
  std::vector<TreeElement> values;

 private:
  QRXDResult& mvResult;
  QRXDOMDocument& mvDoc;
  std::vector<TreeElement> mvIntervals;
};

// Turns the attributes into a DataFieldView and leaves the decisions to buildDataField. The view
// holds bare pointers into the AttributeText locals, found and content, so these must stay alive
// until buildDataField returns; moving one into an inner block would leave the view with a
// dangling pointer.
short QRXDResult::readDataField(QRXDOMDocument& doc, const TreeElement& dataField,
                                QRXFieldNameIndex& names) {
  const XMLCh* a[DF_COUNT];
  dataField.attributesIfAny(cvDataFieldAttributes, DF_COUNT, a);
  DataFieldView v;
  const AttributeText name(doc, a[DF_NAME]);
  std::string found;
  v.hasName = a[DF_NAME] != nullptr;
  v.name = name.c_str();
  // The element's tag is needed only for the message about a missing name, so the text is made
  // only in that case.
  if (!v.hasName) {
    found = foundTag(dataField);
    v.found = found.c_str();
  }
  const AttributeText displayName(doc, a[DF_DISPLAY_NAME]);
  v.displayName = displayName.c_str();
  const AttributeText optype(doc, a[DF_OPTYPE]);
  // An absent optype leaves the view's default, which buildDataField reports differently from a
  // word it does not recognise.
  if (a[DF_OPTYPE] != nullptr) {
    if (optype == "categorical" || optype == "ordinal") {
      v.optype = DataFieldView::DISCRETE;
    } else if (optype == "continuous") {
      v.optype = DataFieldView::CONTINUOUS;
    } else {
      v.optype = DataFieldView::UNRECOGNISED;
      v.optypeText = optype.c_str();
    }
  }
  v.cyclic = integerOf(doc, a[DF_CYCLIC]) != 0;
  v.numeric = integerOf(doc, a[DF_NUMERIC]) != 0;
  const AttributeText taxonomy(doc, a[DF_TAXONOMY]);
  v.hasTaxonomy = !taxonomy.empty();
  v.taxonomy = taxonomy.c_str();
  const AttributeText dataType(doc, a[DF_DATA_TYPE]);
  v.dataType = dataType.c_str();
  DataFieldContent content(*this, doc, dataField);
  v.hasValues = !content.values.empty();
  v.content = &content;
  return buildDataField(v, names);
}

// The DataField of a view: checks, the new field, its values, its range or
// cycle; entered into the lists and the name index.
short QRXDResult::buildDataField(const DataFieldView& v, QRXFieldNameIndex& names) {
  // These checks come before a field is created, so a refused DataField leaves the lists and the
  // name index untouched. The name is checked first because the later messages include it.
  if (!v.hasName) return report(QRX_SEV_ERROR, 2170, v.found);
  const char* const fieldName = v.name;
  if (names.contains(fieldName)) return report(QRX_SEV_ERROR, 2552, fieldName);
  if (v.optype == DataFieldView::ABSENT) return report(QRX_SEV_ERROR, 2531, "optype", "DataField", fieldName);
  if (v.optype == DataFieldView::UNRECOGNISED) return report(QRX_SEV_ERROR, 2508, v.optypeText);
  const bool discrete = v.optype == DataFieldView::DISCRETE;
  const int cyclic = v.cyclic;
  const int numeric = v.numeric;
  if (v.hasTaxonomy) report(QRX_SEV_WARNING, 2549, fieldName, v.taxonomy);

  // Owns the new field until addReadField takes it over, so that an exception in between does not
  // leak it.
  std::unique_ptr<QRXField> owned;
  QRXNumericField* numericField = nullptr;
  // An ordinal or categorical field marked x-isNumeric still becomes a QRXNumericField, but of the
  // discrete numeric type. Only the remaining discrete fields hold texts. numericField stays null
  // for those, so it may be used below only where numeric or non-discrete has been established.
  if (discrete && !numeric) {
    owned.reset(new QRXCategoricalField(fieldName, 0, QRX_FT_CATEGORICAL));
  } else {
    numericField = new QRXNumericField(fieldName, 0, discrete ? QRX_FT_DISCRETE_NUMERIC : QRX_FT_NUMERIC);
    owned.reset(numericField);
    // A new field converts plain numbers: only a date or time type changes that.
    if (*v.dataType != '\0') {
      QRXString convType, convOrigin, convUnit;
      convertDataType(QRXString(v.dataType), convType, convOrigin, convUnit);
      numericField->setConvType(convType);
      numericField->setConvOrigin(convOrigin);
      numericField->setConvUnit(convUnit);
    }
  }
  QRXField* const field = owned.get();
  if (*v.displayName != '\0') field->setAlias(v.displayName);

  // Must precede the branches below: the cycle is computed from the values, and for a continuous
  // field their number decides whether it stays continuous.
  v.content->readValues(field);
  if (discrete) {
    // A categorical field ignores isCyclic, since there are no numbers to take a smallest and
    // largest from.
    if (numeric && cyclic) setCycleFromValues(numericField);
  } else if (field->getNbValues() >= 1) {
    // A field declared continuous that lists values is treated as discrete; its Intervals are then
    // not looked at.
    numericField->forceDiscrete();
    if (cyclic) setCycleFromValues(numericField);
  } else {
    const int32_t count = v.content->countIntervals();
    if (count > 0) {
      // Reached with no usable value in the field. If Value elements were there all the same, the
      // warning says that Intervals were expected in their place, and the Intervals are used.
      if (v.hasValues) v.content->warnValuesBesideIntervals();
      QRXArray<QRXDInterval> list(QRXDInterval(), count);
      for (int32_t k = 0; k < count; ++k) {
        QRXDInterval interval;
        v.content->readInterval(k, interval);
        list.addAsLast(interval);
      }
      short rangeStatus = 0;
      const QRXDRange range(rangeStatus, &list);
      // The range is set before forceContinuous, and addReadField follows later, so the field
      // enters the typed lists with its final type.
      numericField->setValueRange(nullptr, &range, nullptr);
      numericField->forceContinuous();
      const QRXDInterval& only = list[0];
      // A cycle needs one interval with both ends given. For a single interval from 0 to 7 the
      // value range is cleared again and the cycle starts at 0 with length 7. Several intervals,
      // or one open end, keep the range and set no cycle.
      if (cyclic && list.size() == 1 && only.getLowerLimit() != cvNoLimit && only.getUpperLimit() != cvNoLimit) {
        numericField->setValueRange(nullptr, nullptr, nullptr);
        numericField->setCycle(only.getLowerLimit(), only.getUpperLimit() - only.getLowerLimit());
      }
    } else {
      numericField->forceContinuous();
    }
  }
  // Ownership moves to the result here. The plain pointer field remains usable, and the name is
  // indexed afterwards so that a later DataField of the same name is refused.
  addReadField(owned.release());
  names.assign(field);
  return 0;
}

// --- discrete values ---------------------------------------------------------------------

short QRXDResult::searchDiscrValues(QRXDOMDocument& doc, QRXField* field) {
  // Looks for a field's values in its UnivariateStats, when its DataField gave none. A result of 1
  // means this source does not apply: a field already continuous, no statistics for the name, or
  // statistics of a continuous kind. Result 0 means the field's value range has been set.
  if (field == nullptr) return 1;
  const QRX_FieldType type = field->getFieldType();
  if (type == QRX_FT_CONTINUOUS || type == QRX_FT_UNKNOWN) return 1;
  const DOMElement* univariate = nullptr;
  // During readDataDictionary the prepared index replaces the linear search; at other times the
  // document is searched directly, and the first UnivariateStats of that name is used.
  if (mvStatsIndexed) {
    const auto it = mvStatsIndex.find(field->getName());
    if (it == mvStatsIndex.end()) return 1;
    univariate = it->second;
  } else {
    const DOMElement* stats = doc.getUniqueElementByTagName(QRXString("ModelStats"));
    if (stats == nullptr) return 1;
    for (DOMElement* u : elementsBelow(doc, stats, "UnivariateStats")) {
      QRXString f;
      attrText(doc, u, "field", f);
      if (std::strcmp(f.c_str(), field->getName()) == 0) {
        univariate = u;
        break;
      }
    }
    if (univariate == nullptr) return 1;
  }
  if (firstChildNamed(doc, univariate, "ContStats") != nullptr) return 1;
  const DOMElement* discrStats = firstChildNamed(doc, univariate, "DiscrStats");
  const std::vector<DOMElement*> arrays = elementsBelow(doc, discrStats, "Array");
  // The values are known only from the pair of arrays, values first and frequencies second. A
  // single array holds frequencies alone and names no value. Passing null merely leads to the "no
  // values" warning, so the kind of field does not matter here.
  if (arrays.size() != 2) return takeSearchedTexts(field, nullptr);
  if (field->isNumeric()) {
    QRXArray<double>* numbers = nullptr;
    doc.getContentArray(arrays[0], numbers, 0.0);
    std::unique_ptr<QRXArray<double>> owned(numbers);
    return takeSearchedNumbers(field, numbers);
  }
  QRXArray<char*>* texts = nullptr;
  doc.getContentArray(arrays[0], texts, nullptr);
  return takeSearchedTexts(field, texts);
}

// Numbers are only borrowed; the caller keeps ownership. The cast needs a numeric field, which the
// caller has tested.
short QRXDResult::takeSearchedNumbers(QRXField* field, const QRXArray<double>* numbers) {
  if (numbers != nullptr && numbers->size() > 0) {
    static_cast<QRXNumericField*>(field)->setValueRange(numbers, nullptr, nullptr);
    return 0;
  }
  return report(QRX_SEV_WARNING, 2532, field->getName());
}

// Takes the texts over (they are freed).
short QRXDResult::takeSearchedTexts(QRXField* field, QRXArray<char*>* texts) {
  // Attached before anything else, so the list and its texts are freed on both outcomes. The cast
  // below happens only with texts present, which the caller passes for non-numeric fields alone.
  const qrxfield::TextList owned(texts, qrxfield::deleteTexts);
  const bool any = texts != nullptr && texts->size() > 0;
  if (any) static_cast<QRXCategoricalField*>(field)->setValueRange(texts, nullptr, nullptr);
  return any ? 0 : report(QRX_SEV_WARNING, 2532, field->getName());
}

namespace {

// What readDiscrValues collects from the Value elements of one DataField.
// Nothing is allocated for a list that stays empty.
struct CollectedValues {
  std::vector<double> validNumbers, invalidNumbers, missingNumbers;
  std::vector<std::string> validTexts, invalidTexts, missingTexts;
  // The display values of the valid values, from the first valid value on
  // once one of them has one (null for one without).
  std::vector<std::string> descriptions;
  std::vector<bool> described;
  int32_t validCount = 0;
};

// The texts lent to a list the size of texts.
QRXArray<char*>& lent(std::vector<std::string>& texts, QRXArray<char*>& out) {
  // The list points into the strings and does not own them. Collect first and lend afterwards:
  // adding to the vector later could move the strings, and short ones keep their characters inside
  // the object, so the pointers would dangle.
  for (std::string& t : texts) out.addAsLast(&t[0]);
  return out;
}

// Exact comparison is enough, since the numbers come from conversion and not from arithmetic.
bool containsNumber(const std::vector<double>& list, double v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

short QRXDResult::readDiscrValues(QRXDOMDocument& doc, const std::vector<TreeElement>& values, QRXField* field) {
  if (field == nullptr) return 1;
  // The order gives the indexes used below: 0 is property, 1 is value and 2 is displayValue.
  static const char* const names[] = {"property", "value", "displayValue"};
  std::vector<ValueView> views(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    ValueView& v = views[i];
    const XMLCh* a[3];
    values[i].attributesIfAny(names, 3, a);
    const AttributeText property(doc, a[0]);
    // An absent property means valid, as does the word itself, so the view's default kind is kept
    // for both. An unknown word is carried along with its text, and takeDiscrValues reports it.
    if (a[0] != nullptr && property != "valid") {
      if (property == "invalid") {
        v.kind = ValueView::INVALID;
      } else if (property == "missing") {
        v.kind = ValueView::MISSING;
      } else {
        v.kind = ValueView::UNRECOGNISED;
        v.propertyText = property.c_str();
      }
    }
    v.hasValue = doc.valueOf(a[1], v.value) == 0;
    v.hasDisplay = doc.valueOf(a[2], v.display) == 0;
  }
  // Passes the search as a function, so takeDiscrValues needs no document and can serve the object
  // model's reader too. It runs only when no valid value was collected.
  return takeDiscrValues(views, field, [this, &doc](QRXField* f) { return searchDiscrValues(doc, f); });
}

// The values of one DataField, in document order; search looks for them in
// the model statistics when none is valid.
short QRXDResult::takeDiscrValues(const std::vector<ValueView>& values, QRXField* field,
                                  const std::function<short(QRXField*)>& search) {
  if (field == nullptr) return 1;
  const QRX_FieldType type = field->getFieldType();
  if (type == QRX_FT_CONTINUOUS || type == QRX_FT_UNKNOWN) return 1;
  const bool numericType = field->isNumeric() != 0;
  CollectedValues c;
  for (const ValueView& v : values) {
    if (!v.hasValue) {
      report(QRX_SEV_WARNING, 2531, "value", "Value", field->getName());
      continue;
    }
    const QRXString& text = v.value;
    double number = 0;
    // Conversion comes before the property is judged, so in a numeric field a text that is no
    // number is skipped with a warning whatever its property says.
    if (numericType) {
      int ok = 0;
      number = text.asRealC(ok);
      if (!ok) {
        report(QRX_SEV_WARNING, 2537, text.c_str(), field->getName());
        continue;
      }
    }
    if (v.kind == ValueView::UNRECOGNISED) {
      const std::string given = std::string("property=\"") + v.propertyText.c_str() + "\"";
      return report(QRX_SEV_ERROR, 2531, given.c_str(), "DataField", field->getName());
    }
    if (v.kind == ValueView::VALID) {
      if (numericType) {
        c.validNumbers.push_back(number);
      } else {
        // Reserves for the largest possible number at the first valid text; a field without valid
        // texts allocates nothing.
        if (c.validTexts.empty()) c.validTexts.reserve(values.size());
        c.validTexts.push_back(text.c_str());
      }
      if (v.hasDisplay && c.described.empty()) {
        c.descriptions.resize(static_cast<size_t>(c.validCount));
        c.described.resize(static_cast<size_t>(c.validCount), false);
      }
      if (!c.described.empty()) {
        c.descriptions.emplace_back(v.hasDisplay ? v.display.c_str() : "");
        c.described.push_back(v.hasDisplay != 0);
      }
      ++c.validCount;
    } else if (field->isNumeric()) {
      (v.kind == ValueView::INVALID ? c.invalidNumbers : c.missingNumbers).push_back(number);
    } else {
      (v.kind == ValueView::INVALID ? c.invalidTexts : c.missingTexts).push_back(text.c_str());
    }
  }

  short status = 0;
  // No valid value was listed, perhaps only invalid or missing ones. The search puts the values
  // from the statistics into the field, and they are then read back and filtered. With invalid 9
  // and known values 1, 2 and 9, the valid values become 1 and 2.
  if (c.validCount == 0) {
    status = search(field);
    if (status == 0) {
      if (numericType) {
        std::unique_ptr<QRXArray<double>> known(field->getAllRealValues());
        if (known != nullptr) {
          for (int32_t i = 0; i < known->size(); ++i) {
            const double x = (*known)[i];
            if (!containsNumber(c.invalidNumbers, x) && !containsNumber(c.missingNumbers, x)) {
              c.validNumbers.push_back(x);
            }
          }
        }
        if (c.validNumbers.empty()) status = report(QRX_SEV_WARNING, 2532, field->getName());
      } else {
        // The texts read back belong to the caller and are freed with the list; the ones that stay
        // are copied into validTexts first.
        const qrxfield::TextList known(field->getAllStringValues(), qrxfield::deleteTexts);
        if (known != nullptr) {
          for (int32_t i = 0; i < known->size(); ++i) {
            const std::string x = (*known)[i] != nullptr ? (*known)[i] : "";
            if (std::find(c.invalidTexts.begin(), c.invalidTexts.end(), x) == c.invalidTexts.end() &&
                std::find(c.missingTexts.begin(), c.missingTexts.end(), x) == c.missingTexts.end()) {
              c.validTexts.push_back(x);
            }
          }
        }
        if (c.validTexts.empty()) status = report(QRX_SEV_WARNING, 2532, field->getName());
      }
    }
  }

  if (numericType) {
    std::unique_ptr<QRXDRange> validRange;
    std::unique_ptr<QRXDRange> missingRange;
    // Only excluded numbers are known, so the valid range is everything around them. Invalid 3 and
    // missing 7 give three intervals: up to 3, from 3 to 7, and from 7 on, with the points
    // themselves left out. n distinct points give n + 1 intervals.
    if (c.validNumbers.empty() && (!c.invalidNumbers.empty() || !c.missingNumbers.empty())) {
      std::vector<double> points(c.invalidNumbers);
      points.insert(points.end(), c.missingNumbers.begin(), c.missingNumbers.end());
      // Sorted and without duplicates, because each point closes one interval and opens the next;
      // a repeated 3 would otherwise add an empty interval from 3 to 3.
      std::sort(points.begin(), points.end());
      points.erase(std::unique(points.begin(), points.end()), points.end());
      QRXArray<QRXDInterval> gaps(QRXDInterval(), static_cast<int32_t>(points.size()) + 1);
      double lower = cvNoLimit;
      for (double p : points) {
        gaps.addAsLast(QRXDInterval(lower, 0, p, 0));
        lower = p;
      }
      gaps.addAsLast(QRXDInterval(lower, 0, cvNoLimit, 0));
      short rs = 0;
      validRange.reset(new QRXDRange(rs, &gaps));
      status = rs < 0 ? rs : 0;
    }
    if (!c.missingNumbers.empty()) {
      QRXArray<QRXDInterval> points(QRXDInterval(), static_cast<int32_t>(c.missingNumbers.size()));
      // A missing number becomes an interval with both ends at that number and both included, the
      // opposite of the excluded ends of the gaps above.
      for (const double m : c.missingNumbers) points.addAsLast(QRXDInterval(m, 1, m, 1));
      short rs = 0;
      missingRange.reset(new QRXDRange(rs, &points));
      status = rs < 0 ? rs : 0;
    }
    QRXArray<double> valid(0.0, static_cast<int32_t>(c.validNumbers.size()));
    for (const double x : c.validNumbers) valid.addAsLast(x);
    // The three arguments live only in this block. With valid numbers there is no validRange, and
    // the list alone describes the valid values.
    static_cast<QRXNumericField*>(field)->setValueRange(&valid, validRange.get(), missingRange.get());
  } else if (!c.validTexts.empty()) {
    const auto sized = [](const std::vector<std::string>& texts) { return static_cast<int32_t>(texts.size()); };
    QRXArray<char*> valid(nullptr, sized(c.validTexts));
    // Optional lists, so an empty group is passed as null and allocates nothing.
    std::optional<QRXArray<char*>> invalid;
    std::optional<QRXArray<char*>> missing;
    if (!c.invalidTexts.empty()) lent(c.invalidTexts, invalid.emplace(nullptr, sized(c.invalidTexts)));
    if (!c.missingTexts.empty()) lent(c.missingTexts, missing.emplace(nullptr, sized(c.missingTexts)));
    static_cast<QRXCategoricalField*>(field)->setValueRange(&lent(c.validTexts, valid), invalid ? &*invalid : nullptr,
                                                            missing ? &*missing : nullptr);
  }
  if (!c.described.empty()) {
    QRXArray<char*> descriptions(nullptr, static_cast<int32_t>(c.descriptions.size()));
    for (size_t i = 0; i < c.descriptions.size(); ++i) {
      descriptions.addAsLast(c.described[i] ? &c.descriptions[i][0] : nullptr);
    }
    field->setDescriptions(&descriptions);
  }
  return status;
}

// --- mining schema -----------------------------------------------------------------------

QRXFieldResIndicator QRXDResult::cvtFieldUsageType(const char* usage, const char* qualifier) const {
  // The usage decides first, and the qualifier matters for "predicted" alone: null or "pred" gives
  // the predicted value, "class" the predicted class, and another qualifier a supplementary field.
  // readMiningSchema passes no qualifier. An absent usageType means active, while an unknown word
  // becomes supplementary.
  if (usage == nullptr || std::strcmp(usage, "active") == 0) return QRX_FRI_ACTIVE;
  if (std::strcmp(usage, "predicted") == 0) {
    if (qualifier == nullptr || std::strcmp(qualifier, "pred") == 0) return QRX_FRI_PREDICTED;
    if (std::strcmp(qualifier, "class") == 0) return QRX_FRI_PREDICTED_CLASS;
    return QRX_FRI_SUPPLEMENTARY;
  }
  if (std::strcmp(usage, "group") == 0) return QRX_FRI_GROUP;
  return QRX_FRI_SUPPLEMENTARY;
}

// Absent and unknown words both leave outliers as they are; unlike an unknown usageType, they are
// not recorded.
QRX_OutlierTreatment QRXDResult::cvtOutlierTreatment(const char* outliers) const {
  if (outliers == nullptr) return QRX_OT_AS_IS;
  if (std::strcmp(outliers, "asMissingValues") == 0) return QRX_OT_AS_MISSING;
  if (std::strcmp(outliers, "asExtremeValues") == 0) return QRX_OT_AS_EXTREME;
  return QRX_OT_AS_IS;
}

// Stores by looking up the field's place in its typed list. A field in neither list is ignored.
// The indicator lists must exist, so newSchemaIndicators has to run first.
void QRXDResult::storeIndicator(const QRXField* field, QRXFieldResIndicator indicator) {
  if (isDiscreteType(field)) {
    const int32_t i = placeOf(field, true);
    if (i >= 0) discreteIndicators->replaceAtPosition(i, indicator);
  } else {
    const int32_t i = placeOf(field, false);
    if (i >= 0) continuousIndicators->replaceAtPosition(i, indicator);
  }
}

// The same with positions prepared once for the schema, which spares a lookup in the lists for
// each MiningField. The positions must have been built from the current typed lists.
void QRXDResult::storeIndicator(const QRXField* field, QRXFieldResIndicator indicator,
                                const QRXFieldPositions& positions) {
  const bool discrete = isDiscreteType(field) != 0;
  const int32_t i = positions.find(field, discrete);
  if (i >= 0) (discrete ? discreteIndicators : continuousIndicators)->replaceAtPosition(i, indicator);
}

QRXFieldResIndicator QRXDResult::storedIndicator(const QRXField* field) const {
  if (isDiscreteType(field)) {
    const int32_t i = placeOf(field, true);
    // The indicator lists are created with room but without entries, so they can be shorter than
    // the field lists. A position past the end has no indicator yet and reads as QRX_FRI_NONE.
    return i >= 0 && discreteIndicators != nullptr && i < discreteIndicators->size()
               ? (*discreteIndicators)[i]
               : QRX_FRI_NONE;
  }
  const int32_t i = placeOf(field, false);
  return i >= 0 && continuousIndicators != nullptr && i < continuousIndicators->size()
             ? (*continuousIndicators)[i]
             : QRX_FRI_NONE;
}

// Chooses which indicator list a field belongs to. It has to agree with the split in addReadField,
// because a position found in one list means nothing in the other.
int QRXDResult::isDiscreteType(const QRXField* field) {
  const QRX_FieldType t = field->getFieldType();
  return t == QRX_FT_CATEGORICAL || t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC || t == QRX_FT_BINARY;
}

// Starts the schema afresh: indicators from an earlier reading are dropped, and the new lists get
// room for the current fields. The position in an indicator list is that of the field in the
// matching typed list, so fields must be complete before this.
void QRXDResult::newSchemaIndicators() {
  delete discreteIndicators;
  delete continuousIndicators;
  discreteIndicators =
      new QRXArray<QRXFieldResIndicator>(QRX_FRI_NONE, discreteFields != nullptr ? discreteFields->size() : 2);
  continuousIndicators =
      new QRXArray<QRXFieldResIndicator>(QRX_FRI_NONE, continuousFields != nullptr ? continuousFields->size() : 2);
}

// One MiningField: its indicator at the field's position, the outlier
// treatment of an active numeric field, limits and replacement.
short QRXDResult::takeMiningField(int hasName, const std::string& foundAs, const char* fieldName,
                                  QRXFieldResIndicator indicator, QRX_OutlierTreatment treatment, int hasLow,
                                  double low, int hasHigh, double high, const char* replacement,
                                  const QRXFieldNameIndex& dataFields,
                                  const QRXFieldPositions& positions, int& continuousSeen) {
  if (!hasName) return report(QRX_SEV_ERROR, 2170, foundAs.c_str());
  // The index holds data fields only, so a MiningField that names just a computed field is refused
  // as unknown.
  QRXField* field = dataFields.find(fieldName);
  if (field == nullptr) return report(QRX_SEV_ERROR, 2534, fieldName);
  storeIndicator(field, indicator, positions);
  if (field->isNumeric()) {
    QRXNumericField* nf = static_cast<QRXNumericField*>(field);
    if (indicator == QRX_FRI_ACTIVE) {
      nf->setOutlierTreatment(treatment);
      // The first active continuous field also sets the treatment of the whole model.
      // continuousSeen belongs to the caller and lasts for the whole schema, so later fields
      // change only their own treatment.
      if (field->getFieldType() == QRX_FT_CONTINUOUS && !continuousSeen) {
        outlierTreatment = treatment;
        continuousSeen = 1;
      }
    }
    // An absent limit is the no-limit marker, not a number below every
    // other: one given limit is kept, two need low < high.
    if ((hasLow || hasHigh) && (!(hasLow && hasHigh) || low < high)) {
      nf->setLimits(hasLow ? low : cvNoLimit, hasHigh ? high : cvNoLimit);
    }
  }
  // Applies to non-numeric fields too, so it stands outside the numeric block. Null means the
  // attribute was absent.
  if (replacement != nullptr) field->setReplacementOfMissingValues(replacement);
  return 0;
}

// Gives computed fields their indicators, which no MiningField does. It needs the indicators of
// the data fields, so readMiningSchema calls it after its loop. Computed fields are handled in
// list order, so one that refers to another sees that one's indicator only if it comes earlier.
void QRXDResult::deriveComputedIndicators() {
  if (ownFields == nullptr) return;
  for (int32_t k = 0; k < ownFields->size(); ++k) {
    QRXField* f = (*ownFields)[k];
    if (f == nullptr || !f->isComputedFunction()) continue;
    int32_t indicator = QRX_FRI_ACTIVE;
    QRXFieldDescr* term = f->getFieldDescr();
    std::unique_ptr<QRXArray<QRXField*>> referenced(term != nullptr ? term->getReferencedFields() : nullptr);
    if (referenced != nullptr) {
      for (int32_t i = 0; i < referenced->size(); ++i) {
        // Takes the smallest indicator among the referenced fields, starting from QRX_FRI_ACTIVE,
        // so a computed field never ranks above active. This compares the enum's numbers, hence
        // the order of QRXFieldResIndicator must not change without a look at this function.
        if ((*referenced)[i] != nullptr) indicator = std::min<int32_t>(indicator, storedIndicator((*referenced)[i]));
      }
    }
    storeIndicator(f, static_cast<QRXFieldResIndicator>(indicator));
    // A computed field may carry the name of the field it replaces. The nearest earlier field of
    // that name is lowered by one enum step so that the two can be told apart. This comes after
    // the new field's own indicator is stored, which may depend on the unlowered one.
    for (int32_t j = k - 1; j >= 0; --j) {
      QRXField* g = (*ownFields)[j];
      if (g != nullptr && std::strcmp(g->getName(), f->getName()) == 0) {
        storeIndicator(g, static_cast<QRXFieldResIndicator>(storedIndicator(g) - 1));
        break;
      }
    }
  }
}

namespace {

// The usageType words cvtFieldUsageType tells apart, and the one it takes
// every other word as.
bool knownUsageType(const char* usage) {
  for (const char* known : {"active", "predicted", "supplementary", "group"})
    if (std::strcmp(usage, known) == 0) return true;
  return false;
}

// The attributes of a MiningField the reader takes, in the order of MiningFieldAttribute.
const char* const cvMiningFieldAttributes[] = {"name",    "usageType", "outliers", "missingValueReplacement",
                                               "lowValue", "highValue"};
// MF_COUNT sizes the pointer array in readMiningSchema, so a new attribute goes before it and to
// the same place in the list of names.
enum MiningFieldAttribute { MF_NAME, MF_USAGE, MF_OUTLIERS, MF_REPLACEMENT, MF_LOW, MF_HIGH, MF_COUNT };

}  // namespace

short QRXDResult::readMiningSchema(QRXDOMDocument& doc, const DOMElement* schema) {
  if (!hasTag(doc, schema, "MiningSchema")) return XWrongType(QRX_SEV_ERROR, schema, "MiningSchema");
  // Indicators, the name index and the positions are all built from the lists that
  // readDataDictionary filled. Fields must not be added or moved between here and the end of the
  // loop, or the positions would point at the wrong entries.
  newSchemaIndicators();
  QRXFieldNameIndex dataFields;
  indexFieldNames(dataFields, 1);
  const QRXFieldPositions positions(discreteFields, continuousFields);
  int continuousSeen = 0;
  mvUnknownUsageField.clear();
  mvUnknownUsageType.clear();
  // Its MiningFields may have been kept out of the DOM.
  for (const TreeElement& child : treeChildren(doc, TreeElement(schema))) {
    if (!child.named("MiningField")) {
      XWrongType(QRX_SEV_WARNING, child, "MiningField");
      continue;
    }
    const XMLCh* a[MF_COUNT];
    child.attributesIfAny(cvMiningFieldAttributes, MF_COUNT, a);
    const int hasName = a[MF_NAME] != nullptr;
    const AttributeText fieldName(doc, a[MF_NAME]);
    const AttributeText usage(doc, a[MF_USAGE]);
    const AttributeText outliers(doc, a[MF_OUTLIERS]);
    const AttributeText replacement(doc, a[MF_REPLACEMENT]);
    double low = cvNoLimit;
    double high = cvNoLimit;
    const int hasLow = doc.valueOf(a[MF_LOW], low) == 0;
    const int hasHigh = doc.valueOf(a[MF_HIGH], high) == 0;
    // Only the first unknown usageType is remembered, together with its field. Reading goes on,
    // and the field is treated as supplementary.
    if (a[MF_USAGE] != nullptr && mvUnknownUsageType.empty() && !knownUsageType(usage.c_str())) {
      mvUnknownUsageField = fieldName.c_str();
      mvUnknownUsageType = usage.c_str();
    }
    // Absent attributes are passed as null and not as an empty text, because the conversions give
    // an absent attribute its own meaning: no usageType is active, but an empty one would be
    // supplementary.
    const short status = takeMiningField(
        hasName, hasName ? std::string() : foundTag(child), fieldName.c_str(),
        cvtFieldUsageType(a[MF_USAGE] != nullptr ? usage.c_str() : nullptr, nullptr),
        cvtOutlierTreatment(a[MF_OUTLIERS] != nullptr ? outliers.c_str() : nullptr), hasLow, low, hasHigh, high,
        a[MF_REPLACEMENT] != nullptr ? replacement.c_str() : nullptr, dataFields, positions, continuousSeen);
    if (status < 0) return status;
  }
  deriveComputedIndicators();
  // Set only when the whole schema has been taken; the error returns above leave it unchanged.
  initialized = 1;
  return 0;
}

// --- model statistics --------------------------------------------------------------------

short QRXDResult::readModelStats(QRXDOMDocument& doc, const DOMElement* stats) {
  if (!hasTag(doc, stats, "ModelStats")) return XWrongType(QRX_SEV_ERROR, stats, "ModelStats");
  QRXFieldNameIndex names;
  indexFieldNames(names, 0);
  for (DOMElement* child : childElements(doc, stats)) {
    if (hasTag(doc, child, "Extension")) continue;
    if (!hasTag(doc, child, "UnivariateStats")) {
      XWrongType(QRX_SEV_WARNING, child, "UnivariateStats");
      continue;
    }
    QRXString fieldName;
    const int hasName = attrText(doc, child, "field", fieldName) == 0;
    // Both readers are passed as functions because the kind of field is known only after its name
    // has been looked up; only the matching one runs. They capture child and doc, and are called
    // before this statement ends.
    const short status = takeUnivariateStats(
        hasName, hasName ? std::string() : foundTag(child), fieldName, names,
        [this, &doc, child](const QRXField* f) { return readUnivariateStatsDiscr(doc, child, f); },
        [this, &doc, child](const QRXField* f) { return readUnivariateStatsCont(doc, child, f); });
    if (status < 0) return status;
  }
  giveEmptyStatistics();
  return 0;
}

// The statistics of one UnivariateStats given to the field of its name.
short QRXDResult::takeUnivariateStats(int hasName, const std::string& foundAs, const QRXString& fieldName,
                                      const QRXFieldNameIndex& names,
                                      const std::function<QRXDiscreteStatistics*(const QRXField*)>& discrete,
                                      const std::function<QRXContinuousStatistics*(const QRXField*)>& continuous) {
  // A name that belongs to no field is an error here and not a warning, so statistics for an
  // unknown field end the reading of ModelStats.
  if (!hasName) return report(QRX_SEV_ERROR, 2170, foundAs.c_str());
  QRXField* field = names.find(fieldName.c_str());
  if (field == nullptr) return report(QRX_SEV_ERROR, 2556, fieldName.c_str());
  // The field itself decides which reader runs, not the content of the element. The builder's
  // result is owned here and freed on return.
  if (field->isDiscrete()) {
    std::unique_ptr<QRXDiscreteStatistics> s(discrete(field));
    if (s == nullptr) return QRX_SEV_ERROR;
    field->setDiscrStatistics(*s);
  } else {
    std::unique_ptr<QRXContinuousStatistics> s(continuous(field));
    if (s == nullptr) return QRX_SEV_ERROR;
    static_cast<QRXNumericField*>(field)->setContStatistics(*s);
  }
  return 0;
}

// Runs after the statistics of the document have been given out, and fills in default ones only
// for fields that still have none, so what was read is not overwritten.
void QRXDResult::giveEmptyStatistics() {
  if (discreteFields != nullptr) {
    for (int32_t i = 0; i < discreteFields->size(); ++i) {
      QRXField* f = (*discreteFields)[i];
      if (f != nullptr && f->getDiscrStatistics() == nullptr) f->setDiscrStatistics(QRXDiscreteStatistics());
    }
  }
  if (continuousFields != nullptr) {
    for (int32_t i = 0; i < continuousFields->size(); ++i) {
      QRXNumericField* f = (*continuousFields)[i];
      if (f != nullptr && f->getContStatistics() == nullptr) f->setContStatistics(QRXContinuousStatistics());
    }
  }
}

namespace {

QRXDResult::CountsView readCounts(const QRXDOMDocument& doc, const DOMElement* univariate) {
  QRXDResult::CountsView c;
  const DOMElement* counts = firstChildNamed(doc, univariate, "Counts");
  // Without a Counts element present keeps its default, and the builders then add up the total
  // from the frequencies.
  if (counts == nullptr) return c;
  c.present = 1;
  // hasTotal is kept apart from present: an existing Counts without totalFreq gets a warning,
  // while a missing Counts does not. The other two counts are optional, and their status is
  // ignored.
  c.hasTotal = qrxresult::countAttribute(doc, counts, "totalFreq", c.total);
  qrxresult::countAttribute(doc, counts, "missingFreq", c.missing);
  qrxresult::countAttribute(doc, counts, "invalidFreq", c.invalid);
  return c;
}

}  // namespace

QRXDiscreteStatistics* QRXDResult::readUnivariateStatsDiscr(QRXDOMDocument& doc, const DOMElement* univariate,
                                                            const QRXField* field) const {
  // The number of arrays tells the layout. One holds frequencies only, two hold values and then
  // frequencies, and another number is passed on as neither, which ends in the warning about
  // missing frequencies. Arrays are owned here and merely lent to buildDiscreteStatistics.
  const CountsView counts = readCounts(doc, univariate);
  const std::vector<DOMElement*> arrays =
      elementsBelow(doc, firstChildNamed(doc, univariate, "DiscrStats"), "Array");
  if (arrays.size() == 1) {
    QRXArray<int32_t>* f = nullptr;
    doc.getContentArray(arrays[0], f, 0);
    std::unique_ptr<QRXArray<int32_t>> owned(f);
    return buildDiscreteStatistics(counts, f, nullptr, 1, field);
  }
  if (arrays.size() == 2) {
    QRXArray<QRXString>* texts = nullptr;
    QRXArray<int32_t>* f = nullptr;
    doc.getContentArray(arrays[0], texts, QRXString());
    std::unique_ptr<QRXArray<QRXString>> ownedTexts(texts);
    doc.getContentArray(arrays[1], f, 0);
    std::unique_ptr<QRXArray<int32_t>> ownedF(f);
    std::vector<std::string> values;
    if (texts != nullptr) {
      values.reserve(static_cast<size_t>(texts->size()));
      for (int32_t i = 0; i < texts->size(); ++i) values.push_back((*texts)[i].c_str());
    }
    return buildDiscreteStatistics(counts, f, texts != nullptr ? &values : nullptr, 2, field);
  }
  return buildDiscreteStatistics(counts, nullptr, nullptr, 0, field);
}

// shaped: 1 frequencies alone, in the order of the field's values; 2
// values and frequencies; 0 neither.
QRXDiscreteStatistics* QRXDResult::buildDiscreteStatistics(const CountsView& counts,
                                                           const QRXArray<int32_t>* f,
                                                           const std::vector<std::string>* texts, int shaped,
                                                           const QRXField* field) const {
  const char* fieldName = field->getName();
  if (counts.present && !counts.hasTotal) report(QRX_SEV_WARNING, 2531, "totalFreq", "Counts", fieldName);
  std::unique_ptr<QRXArray<int64_t>> frequencies;
  if (shaped == 1) {
    // The document lists no values here, so the frequencies are taken as they stand, matching the
    // field's values by position.
    frequencies.reset(widened(f));
  } else if (shaped == 2) {
    const int32_t nTexts = texts != nullptr ? static_cast<int32_t>(texts->size()) : 0;
    const int32_t nFreq = f != nullptr ? f->size() : 0;
    // Values and frequencies pair up by index, so lists of different length cannot be assigned.
    // The frequencies stay null, and the statistics are still built from the counts.
    if (texts == nullptr || f == nullptr || nTexts != nFreq) {
      report(QRX_SEV_WARNING, 2538, fieldName);
    } else {
      frequencies.reset(new QRXArray<int64_t>(0, nTexts));
      std::unique_ptr<QRXArray<double>> reals(field->isNumeric() ? field->getAllRealValues() : nullptr);
      const qrxfield::TextList knownTexts(field->isNumeric() ? nullptr : field->getAllStringValues(),
                                          qrxfield::deleteTexts);
      const QRXArray<char*>* known = knownTexts.get();
      // Moves each frequency to the position its value has in the field, since the document may
      // use another order. With field values A, B, C and the document's C, A having 5 and 7, the 5
      // goes to position 2 and the 7 to position 0.
      for (int32_t i = 0; i < nTexts; ++i) {
        const char* text = (*texts)[static_cast<size_t>(i)].c_str();
        int32_t at = -1;
        if (field->isNumeric()) {
          int ok = 0;
          // Numeric values are compared as numbers, so "1.0" in the statistics matches a field
          // value of 1.
          const double x = QRXString(text).asRealC(ok);
          if (ok && reals != nullptr) {
            for (int32_t j = reals->size() - 1; j >= 0; --j) {
              if ((*reals)[j] == x) {
                at = j;
                break;
              }
            }
          }
        } else if (known != nullptr) {
          for (int32_t j = known->size() - 1; j >= 0; --j) {
            if ((*known)[j] != nullptr && std::strcmp((*known)[j], text) == 0) {
              at = j;
              break;
            }
          }
        }
        // A value the field does not know is reported, and its frequency is left out; the
        // remaining pairs are still taken.
        if (at < 0) {
          report(QRX_SEV_WARNING, 2537, text, fieldName);
          continue;
        }
        frequencies->replaceAtPosition(at, (*f)[i]);
      }
    }
  }
  const int64_t outOfRange = counts.missing + counts.invalid;
  int64_t total = counts.total;
  // The total from Counts is used when that element is there. Otherwise it is the sum of the
  // frequencies plus the missing and invalid counts, which is possible only with frequencies.
  if (frequencies == nullptr) {
    report(QRX_SEV_WARNING, 2110, fieldName);
  } else if (!counts.present) {
    total = outOfRange + sumOf(frequencies.get());
  }
  short status = 0;
  return new QRXDiscreteStatistics(status, frequencies.get(), outOfRange, total, nullptr);
}

// The bucket limits that the Intervals of a ContStats stand for; null
// without Intervals or after the first inconsistency (reported).
QRXArray<double>* QRXDResult::bucketLimitsOf(const ContStatsView& view, const char* fieldName) const {
  const int32_t n = view.intervalCount;
  if (n <= 0) return nullptr;
  const double minimum = view.minimum;
  // n adjoining intervals have at most n + 1 limits. Inner limits are entered once, as the upper
  // end of the left interval, and open outer ends add none: up to 10, 10 to 20, and from 20 on
  // give just 10 and 20.
  std::unique_ptr<QRXArray<double>> limits(new QRXArray<double>(0.0, n + 1));
  double previousUpper = cvNoLimit;
  for (int32_t k = 0; k < n; ++k) {
    QRXDInterval interval;
    view.intervals->read(k, interval);
    const double lower = interval.getLowerLimit();
    const double upper = interval.getUpperLimit();
    const bool hasLower = lower != cvNoLimit;
    const bool hasUpper = upper != cvNoLimit;
    // The first interval is special: it has no predecessor to adjoin, and it alone may lack a
    // lower limit. If it lacks both, it does not limit a bucket and is refused.
    if (k == 0) {
      if (!hasLower) {
        if (!hasUpper) {
          report(QRX_SEV_ERROR, 2539, "-Inf", "+Inf", fieldName);
          return nullptr;
        }
        limits->addAsLast(upper);
      } else if (!hasUpper) {
        limits->addAsLast(lower);
      } else {
        if (lower > upper) {
          report(QRX_SEV_ERROR, 2539, realText(lower).c_str(), realText(upper).c_str(), fieldName);
          return nullptr;
        }
        // The lower end is left out when it equals the field's minimum, which already marks it.
        // With minimum 0, the intervals 0 to 10 and 10 to 20 give 10 and 20; with minimum -5 they
        // give 0, 10 and 20.
        if (upper > minimum && lower != minimum) limits->addAsLast(lower);
        limits->addAsLast(upper);
      }
    } else if (!hasLower) {
      report(QRX_SEV_ERROR, 2540, realText(previousUpper).c_str(), "-Inf", fieldName);
      return nullptr;
    } else if (!hasUpper) {
      // The tolerance is relative to the size of the limit, so that it also
      // holds below zero.
      if (k + 1 != n || !withinGap(previousUpper, lower, std::fabs(previousUpper) * 0.000001)) {
        report(QRX_SEV_ERROR, 2540, realText(previousUpper).c_str(), realText(lower).c_str(), fieldName);
        return nullptr;
      }
    } else {
      if (lower > upper) {
        report(QRX_SEV_ERROR, 2539, realText(lower).c_str(), realText(upper).c_str(), fieldName);
        return nullptr;
      }
      // Here the tolerance is a millionth of the interval's width. After 10, an interval from
      // 10.000005 to 20 is accepted, since about 0.00001 is allowed; one from 10.1 to 20 is
      // refused. The limit kept for the joint is the previous upper one.
      if ((upper - lower) * 0.000001 < lower - previousUpper) {
        report(QRX_SEV_ERROR, 2540, realText(previousUpper).c_str(), realText(lower).c_str(), fieldName);
        return nullptr;
      }
      limits->addAsLast(upper);
    }
    previousUpper = upper;
  }
  return limits.release();
}

QRXContinuousStatistics* QRXDResult::readUnivariateStatsCont(QRXDOMDocument& doc, const DOMElement* univariate,
                                                             const QRXField* field) const {
  // Collects the parts in a view for buildContinuousStatistics. The view only borrows the arrays,
  // the interval list and the adapter below, all locals that must live until the build at the end
  // has returned.
  ContStatsView v;
  v.counts = readCounts(doc, univariate);
  const DOMElement* info = firstChildNamed(doc, univariate, "NumericInfo");
  if (info != nullptr) {
    v.hasInfo = 1;
    doc.getAttributeValue(info, QRXString("minimum"), v.minimum);
    doc.getAttributeValue(info, QRXString("maximum"), v.maximum);
  }
  const DOMElement* contStats = firstChildNamed(doc, univariate, "ContStats");
  std::vector<DOMElement*> intervals;
  std::unique_ptr<QRXArray<int32_t>> frequencies;
  std::unique_ptr<QRXArray<double>> sums;
  std::unique_ptr<QRXArray<double>> squares;
  if (contStats != nullptr) {
    v.hasContStats = 1;
    doc.getAttributeValue(contStats, QRXString("totalValuesSum"), v.valuesSum);
    doc.getAttributeValue(contStats, QRXString("totalSquaresSum"), v.squaresSum);
    intervals = elementsBelow(doc, contStats, "Interval");
    // The arrays are told apart by position alone: frequencies, then sums, then sums of squares
    // per bucket. Later ones may be absent and are then null in the view.
    const std::vector<DOMElement*> arrays = elementsBelow(doc, contStats, "Array");
    if (!arrays.empty()) {
      QRXArray<int32_t>* f = nullptr;
      doc.getContentArray(arrays[0], f, 0);
      frequencies.reset(f);
    }
    if (arrays.size() > 1) {
      QRXArray<double>* a = nullptr;
      doc.getContentArray(arrays[1], a, 0.0);
      sums.reset(a);
    }
    if (arrays.size() > 2) {
      QRXArray<double>* a = nullptr;
      doc.getContentArray(arrays[2], a, 0.0);
      squares.reset(a);
    }
  }
  // Lets bucketLimitsOf read one interval at a time without knowing the DOM. Intervals after the
  // first inconsistent one are thus not converted, nor are their closures reported.
  struct DomIntervals : ContStatsView::Intervals {
    DomIntervals(const QRXDResult& r, QRXDOMDocument& d, const std::vector<DOMElement*>& l)
        : result(r), doc(d), list(l) {}
    void read(int32_t k, QRXDInterval& out) const override {
      result.readInterval(doc, list[static_cast<size_t>(k)], out);
    }
    const QRXDResult& result;
    QRXDOMDocument& doc;
    const std::vector<DOMElement*>& list;
  } read(*this, doc, intervals);
  v.intervalCount = static_cast<int32_t>(intervals.size());
  v.intervals = &read;
  v.frequencies = frequencies.get();
  v.sums = sums.get();
  v.squares = squares.get();
  return buildContinuousStatistics(v, field);
}

QRXContinuousStatistics* QRXDResult::buildContinuousStatistics(const ContStatsView& v, const QRXField* field) const {
  const char* fieldName = field->getName();
  const CountsView& counts = v.counts;
  if (counts.present && !counts.hasTotal) report(QRX_SEV_WARNING, 2531, "totalFreq", "Counts", fieldName);
  double minimum = v.minimum;
  double maximum = v.maximum;
  double valuesSum = v.valuesSum;
  double squaresSum = v.squaresSum;
  // Limits are looked for only with a ContStats element. Null is accepted here: after inconsistent
  // intervals, already reported, the statistics are still built, just without bucket limits.
  std::unique_ptr<QRXArray<double>> limits(v.hasContStats ? bucketLimitsOf(v, fieldName) : nullptr);
  std::unique_ptr<QRXContinuousStatistics> s(new QRXContinuousStatistics(limits.get(), QRX_WU_ABSOLUTE));
  std::unique_ptr<QRXArray<int64_t>> frequencies(widened(v.frequencies));
  // Missing and invalid records are part of the total but not of the buckets. With a total of 100,
  // 8 missing and 2 invalid, set below receives 100 and 90.
  const int64_t outOfRange = counts.missing + counts.invalid;
  int64_t total = counts.total;
  if (frequencies == nullptr) {
    report(QRX_SEV_WARNING, 2109, fieldName);
  } else {
    if (!counts.present) total = outOfRange + sumOf(frequencies.get());
    // Without NumericInfo the outermost bucket limits stand in for the extremes: limits 10, 20 and
    // 50 give minimum 10 and maximum 50, and no limits give 0 for both. This is done only when
    // frequencies exist.
    if (!v.hasInfo) {
      const QRXArray<double>* l = s->getBucketLimits();
      minimum = l != nullptr && l->size() > 0 ? (*l)[0] : 0.0;
      maximum = l != nullptr && l->size() > 0 ? (*l)[l->size() - 1] : 0.0;
    }
    valuesSum = std::max(valuesSum, sumOf(v.sums));
    squaresSum = std::max(squaresSum, sumOf(v.squares));
  }
  s->set(fieldName, total, total - outOfRange, minimum, maximum, valuesSum, squaresSum, frequencies.get(),
         v.sums, v.squares);
  return s.release();
}
