// The PMML RegressionModel readers of QRXRegressionModel: versions 1.1, 2.0
// and 2.1. Elements of the document are found by tag name over the whole
// document, all names in one walk; children of an element one after the
// other by name. The open keeps the regression tables and the fields of
// the dictionary and the mining schema out of the DOM, and every element is
// read through TreeElement, which reads a DOM node and a kept element alike.
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "QRXCategoricalField.h"
#include "QRXDOMDocument.h"
#include "QRXDTreeDOM.h"
#include "QRXFlatMap.h"
#include "QRXKeptElements.h"
#include "QRXNumericField.h"
#include "QRXRegressionModel.h"
#include "QRXRegressionFieldsByName.h"
#include "QRXRegressionTrace.h"
#include "QRXRegressionXML.h"
#include "QRXTargetElement.h"

namespace {

// The maker's name at the start of an Application name marks the system's
// own documents.
const char kMakerName[] = "Bralto";

// The elements kept out of the DOM, with what is in them: the tables, the
// dictionary's fields and the schema's fields.
const char* const kKeptRules[] = {"RegressionTable", "RegressionModel", "DataField", "DataDictionary",
                                  "MiningField", "MiningSchema", nullptr};

// The names looked up over the whole document, in the order of Tag.
enum Tag : size_t {
  // Each enumerator is an index into Reading::found, so this list and the names passed to
  // elementsByTagNames in the constructor of Reading must stay in step. tagRegressionTable, for
  // instance, has the value 4 and "RegressionTable" is the fifth name there. A name inserted in
  // one list alone shifts the lookups after it.
  tagPMML,
  tagApplication,
  tagRegressionModel,
  tagDataDictionary,
  tagRegressionTable,
  tagModelQuality,
  tagRSquared,
  tagAdjustedRSquared,
  tagVisualizerInfo,
  tagFittingTable,
  tagNumericPredictor,
  tagCategoricalPredictor
};

template <class... A>
void trc(QRXTRCLVL level, const A&... parts) {
  // The level is tested before the stream exists, so a trace line that is switched off costs no
  // formatting in the predictor loops.
  if (!qrxRegTraceOn(level)) return;
  std::ostringstream line;
  (line << ... << parts);
  qrxRegTrace(level, line);
}

short missing(const char* what) { return qrxRegError(QRX_REG_MSG_MISSING, what); }
short internal() { return qrxRegError(QRX_REG_MSG_INTERNAL); }
// A predictor or FieldRef that names no input field, named with the field.
short unknownField(const char* element, const QRXString& field) {
  return qrxRegError(QRX_REG_MSG_UNKNOWN_FIELD, element, field.c_str());
}

// An attribute read as the DOM's getters read it: false when it is absent
// or no number.
template <class T>
bool attr(const QRXDOMDocument& doc, const TreeElement& e, const char* name, T& value) {
  // An absent attribute goes to valueOf as a null pointer and is answered in the same way as
  // unreadable text. A caller that must tell the two apart asks present() first.
  return doc.valueOf(e.attributeIfAny(name), value) >= 0;
}

// An attribute that must be present and readable.
template <class T>
bool required(const QRXDOMDocument& doc, const TreeElement& e, const char* name, T& value) {
  return attr(doc, e, name, value);
}

// Separates an optional attribute that is absent, which gets a default, from one that is there but
// unreadable, which fails the load. The intercept, the exponent and the mean are read this way.
bool present(const TreeElement& e, const char* name) { return e.attributeIfAny(name) != nullptr; }

// For the readers that take a DOM element instead of a TreeElement. It suits just the elements
// that stay in the DOM, so a tag added to kKeptRules must not be one that is passed through here.
const xercesc::DOMElement* domElement(const TreeElement& e) { return QRXDOMDocument::castElement(e.dom()); }

// The mean raised by repeated multiplication: a mean of 3 with exponent 2 gives 9. An exponent
// below 1 would give 1.0, but loadPMML11 refuses those before it calls this.
double power(double mean, int32_t exponent) {
  double r = 1.0;
  for (int32_t k = 0; k < exponent; ++k) r *= mean;
  return r;
}

// Kept elements are the tables' own: their terms, field references and
// extensions. Any other element in a table is one the readers look for
// in the DOM (a ModelStats, a fitting table): such a document is read
// whole. The dictionary's and the schema's fields are read kept or not,
// but a ModelStats in them is one more for the DOM's search of it.
bool onlyTableElements(const QRXKeptElements* kept) {
  // Without kept elements the document is a whole DOM and there is nothing to check.
  if (kept == nullptr) return true;
  if (!keptFieldsReadAlike(kept)) return false;
  static const char* const kTableTags[] = {"RegressionTable", "NumericPredictor", "CategoricalPredictor",
                                           "PredictorTerm", "FieldRef", "Extension"};
  for (const QRXKeptElements::Root& root : kept->roots()) {
    // These two kinds of root were already judged by keptFieldsReadAlike above; the tag list below
    // applies to the tables.
    if (root.element->named("DataField") || root.element->named("MiningField")) continue;
    const QRXKeptElement* e = root.element;
    // A walk in document order without recursion: down to the first child while there is one,
    // otherwise up to the nearest ancestor that has a next sibling. One unknown tag at any depth
    // is enough to answer false.
    while (e != nullptr) {
      bool known = false;
      for (const char* tag : kTableTags) known = known || e->named(tag);
      if (!known) return false;
      if (e->firstChild != nullptr) {
        e = e->firstChild;
        continue;
      }
      while (e != root.element && e->nextSibling == nullptr) e = e->parent;
      // The climb above stops at the root, and the siblings of the root are not followed, so the
      // walk stays inside this one kept element.
      e = e == root.element ? nullptr : e->nextSibling;
    }
  }
  return true;
}

}  // namespace

// Flags, 0 or 1, that let readTable serve two versions. PMML 2.0 passes {1, 1, own ? 0 : 1, 0} and
// PMML 2.1 passes {0, 0, 1, 1}; the order of the members matters, because both callers fill them
// by position.
struct QRXRegressionModel::TableRules {
  // When 0, a table without an intercept gets 0; when 1, it fails the load.
  int interceptRequired;
  // When 0, a numeric predictor without an exponent counts as linear (exponent 1).
  int exponentRequired;
  // Whether the document's mean still has to be raised to the predictor's exponent. The term
  // stores the mean of the power: a mean of 3 at exponent 2 is stored as 9 when this is set and as
  // 3 when it is not.
  int raiseMean;
  int readInteractions;
};

// Made once per document by readDocument and handed to the step methods, so the document is
// searched by name a single time. It holds a reference to the document and must not outlive it.
struct QRXRegressionModel::Reading {
  explicit Reading(QRXDOMDocument& document)
      : doc(document),
        found(elementsByTagNames(document, {"PMML", "Application", "RegressionModel", "DataDictionary",
                                            "RegressionTable", "X-modelQuality", "x-rSquared",
                                            "x-adjustedRSquared", "X-additionalVisualizerInformation",
                                            "X-fittingTable", "NumericPredictor", "CategoricalPredictor"})) {}

  // Every element of the name, in document order.
  const std::vector<TreeElement>& all(Tag tag) const { return found[tag]; }
  // The only element of the name in the document, else none.
  TreeElement only(Tag tag) const { return found[tag].size() == 1 ? found[tag][0] : TreeElement(); }

  // The x-significance of the dictionary's DataField of that name;
  // QRX_MISSING_REAL when there is none; -2.0 after message 7500 for a
  // dictionary without DataField or a DataField without name before it.
  double significance(const TreeElement& dictionary, const QRXString& fieldName) {
    // The index is built at the first lookup and then reused, whatever dictionary is passed later.
    // That works because the callers pass the one DataDictionary of the document each time.
    if (!indexed) index(dictionary);
    // The search comes before the test for a nameless field, so a field listed ahead of the
    // nameless one is still found. With the fields A, one without a name, and B, a lookup of A
    // succeeds and a lookup of B answers -2.0.
    if (const double* found = significances.find(std::string_view(fieldName.c_str(), fieldName.length())))
      return *found;
    if (!anyField || nameless) {
      missing(anyField ? "name" : "DataField");
      return -2.0;
    }
    return QRX_MISSING_REAL;
  }

  QRXDOMDocument& doc;
  // One list per Tag, indexed by its value; a name that does not occur has an empty list.
  std::vector<std::vector<TreeElement>> found;

 private:
  // The fields in order up to the first without a name: a lookup meets
  // that one before any later field.
  void index(const TreeElement& dictionary) {
    // Set before the loop, so that the early return at a nameless field also counts as indexed and
    // the dictionary is not walked again for the next predictor.
    indexed = true;
    static const char* const names[] = {"name", "x-significance"};
    for (const TreeElement& f : treeChildren(doc, dictionary)) {
      if (!f.named("DataField")) continue;
      anyField = true;
      // Both attributes are fetched in one call: a[0] is the name, a[1] the significance, each
      // null when absent.
      const XMLCh* a[2];
      f.attributesIfAny(names, 2, a);
      if (a[0] == nullptr) {
        nameless = true;
        return;
      }
      // A significance that is absent or no number is stored as QRX_MISSING_REAL; it is no error,
      // unlike a field without a name.
      double value = QRX_MISSING_REAL;
      if (doc.valueOf(a[1], value) < 0) value = QRX_MISSING_REAL;
      // The string goes into the deque first, because the map's key is a view of it. Appending to
      // a deque leaves the existing elements where they are; in a vector the strings could move
      // and the short ones would leave their views dangling.
      fieldNames.emplace_back(AttributeText(doc, a[0]).c_str());
      significances.emplace(fieldNames.back(), value);
    }
  }

  bool indexed = false;
  bool anyField = false;
  bool nameless = false;
  // The names, where their places never move, and the significances by
  // them.
  std::deque<std::string> fieldNames;
  // The keys are views into fieldNames, so no name may be changed or removed while this map is in
  // use.
  QRXFlatMap<std::string_view, double> significances;
};

short QRXRegressionModel::loadPMML(const QRXDMemData* pmml, const QRXLangContext* context) {
  if (pmml == nullptr) {
    qrxRegTrace(QRXTRC_MINIMUM, "received NULL pointer with loadPMML() command, exiting!");
    return internal();
  }
  QRXDOMDocument doc;
  // The first parse keeps the tables and the fields out of the DOM. Only when onlyTableElements
  // finds something in them that the readers search for in the DOM is the text parsed a second
  // time, whole.
  if (QRXDOMDocument::parseKeeping(*pmml, context, kKeptRules, doc) < 0)
    return qrxRegError(QRX_REG_MSG_PARSE);
  if (!onlyTableElements(doc.keptElements())) {
    // The first document is dropped before the second parse fills the same object.
    doc = QRXDOMDocument();
    if (QRXDOMDocument::parseDocument(*pmml, 0, context, doc) < 0) return qrxRegError(QRX_REG_MSG_PARSE);
  }
  return readDocument(doc);
}

short QRXRegressionModel::readDocument(QRXDOMDocument& doc) {
  Reading r(doc);
  // Exactly one PMML element is accepted; a document with two is answered like one with none.
  const TreeElement root = r.only(tagPMML);
  if (!root) {
    qrxRegTrace(QRXTRC_MINIMUM, "no PMML version information, exiting!");
    return missing("PMML");
  }
  // The version is stored in the model and chooses the reader below. It is compared as text, so
  // "2.1" is read while "2.10" is refused.
  if (!attr(doc, root, "version", mvPMMLVersion)) {
    qrxRegTrace(QRXTRC_MINIMUM, "no PMML version attribute, exiting!");
    return missing("version");
  }
  short status = 0;
  if (mvPMMLVersion == "1.1") {
    qrxRegTrace(QRXTRC_BASIC, "found PMML 1.1 model");
    status = loadPMML11(r);
  } else if (mvPMMLVersion == "2.0") {
    qrxRegTrace(QRXTRC_BASIC, "found PMML 2.0 model");
    status = loadPMML20(r);
  } else if (mvPMMLVersion == "2.1") {
    qrxRegTrace(QRXTRC_BASIC, "found PMML 2.1 model");
    status = loadPMML21(r);
  } else {
    qrxRegTrace(QRXTRC_BASIC, "unsupported PMML version, exiting!");
    return qrxRegError(QRX_REG_MSG_VERSION, mvPMMLVersion.c_str());
  }
  // Runs after a failed read too, so at the highest trace level the dump shows how far the model
  // was filled before the failure.
  if (QRXTrace::getInstance().getTraceLevel() == QRXTRC_ALL) {
    qrxRegTrace(QRXTRC_ALL, "Here comes the model...");
    dump();
  }
  // A failing reader has already given its message, so the status is passed on without another
  // one. The model may then be partly filled.
  return status;
}

// --- common steps -----------------------------------------------------------------------

short QRXRegressionModel::applicationCheck(Reading& r, int& ownModel) {
  // Cleared first, so a document without an Application element counts as foreign. The flag
  // decides whether the 1.1 and 2.0 readers raise the means of the numeric predictors.
  ownModel = 0;
  const std::vector<TreeElement>& applications = r.all(tagApplication);
  if (applications.empty()) return 0;
  QRXString name;
  // Only the first Application element is looked at. Having none is accepted above, but one
  // without a name fails the load.
  if (!attr(r.doc, applications[0], "name", name)) {
    qrxRegTrace(QRXTRC_MINIMUM, "no name entry in Apllication tag, exiting!");
    return missing("name");
  }
  // sizeof counts the terminating zero, and subtracting 1 leaves it out of the comparison. The
  // name therefore only has to begin with the constant; whatever follows is ignored, and upper and
  // lower case differ.
  if (std::strncmp(name.c_str(), kMakerName, sizeof kMakerName - 1) == 0) {
    qrxRegTrace(QRXTRC_BASIC, "found Bralto model");
    ownModel = 1;
  }
  return 0;
}

short QRXRegressionModel::readTarget(Reading& r, const TreeElement& model, const char* attribute) {
  // The attribute name is a parameter because 1.1 calls it targetVariableName and the later
  // versions targetFieldName. readTargets21 compares the Target elements with this name, so it has
  // to be read before them.
  if (!attr(r.doc, model, attribute, mvTargetField)) return missing(attribute);
  trc(QRXTRC_BASIC, "target variable: ", mvTargetField.c_str());
  return 0;
}

short QRXRegressionModel::readModelQuality(Reading& r, int v11) {
  // The figures are optional, and without exactly one X-modelQuality element neither is read. v11
  // changes nothing but the trace text.
  if (!r.only(tagModelQuality)) return 0;
  qrxRegTrace(QRXTRC_BASIC, v11 ? "read model quality..." : "read model quality parameters...");
  static const char* const kFigures[2] = {"x-rSquared", "x-adjustedRSquared"};
  static const Tag kTags[2] = {tagRSquared, tagAdjustedRSquared};
  for (int i = 0; i < 2; ++i) {
    // The element and the attribute that holds its number have the same name, hence the two
    // parallel arrays. An absent element leaves its figure null, which getRSquared and
    // getAdjustedRSquared pass on as absent.
    const TreeElement e = r.only(kTags[i]);
    if (!e) continue;
    double value = 0.0;
    if (!attr(r.doc, e, kFigures[i], value)) return missing(kFigures[i]);
    std::unique_ptr<double>& slot = i == 0 ? mvRSquared : mvAdjustedRSquared;
    // The slot is allocated once the number has been read, so a null pointer keeps meaning that
    // the document has no such figure. A slot that is already there is reused.
    if (slot == nullptr) {
      slot.reset(new (std::nothrow) double(0.0));
      if (slot == nullptr) return qrxRegError(QRX_REG_MSG_NO_MEMORY);
    }
    *slot = value;
  }
  return 0;
}

short QRXRegressionModel::readVisualizerInfo(Reading& r, int v11) {
  const TreeElement info = r.only(tagVisualizerInfo);
  // The element as a whole is optional, but once it is present all its parts are required: the
  // four attributes, the ANOVA table and the fitting table.
  if (!info) return 0;
  qrxRegTrace(QRXTRC_BASIC,
              v11 ? "read additional visualizer informations..." : "read visualizer info...");
  if (!attr(r.doc, info, "x-standardError", mvStandardError)) return missing("x-standardError");
  if (!attr(r.doc, info, "x-confidenceLevel", mvConfidenceLevel))
    return missing("x-confidenceLevel");
  if (!attr(r.doc, info, "x-durbinWatsonProbability", mvDurbinWatsonProbability))
    return missing("x-durbinWatsonProbability");
  if (!attr(r.doc, info, "x-durbinWatsonLag", mvDurbinWatsonLag))
    return missing("x-durbinWatsonLag");

  qrxRegTrace(QRXTRC_BASIC, "read ANOVA table...");
  mvAnova.reset(new (std::nothrow) QRXAnovaTable());
  if (mvAnova == nullptr) return qrxRegError(QRX_REG_MSG_NO_MEMORY);
  // A failure of the table's own reader is turned into -2 here without a further message.
  if (mvAnova->readXML(r.doc, domElement(info)) < 0) return -2;

  qrxRegTrace(QRXTRC_BASIC, "read fitting table...");
  mvFitting.reset(new (std::nothrow) QRXStatTable());
  if (mvFitting == nullptr) return qrxRegError(QRX_REG_MSG_NO_MEMORY);
  const TreeElement fitting = r.only(tagFittingTable);
  // The empty table was allocated before this check and is dropped again on failure, so
  // getFittingTable answers null instead of a table with no contents.
  if (!fitting) {
    mvFitting.reset();
    return missing("X-fittingTable");
  }
  if (mvFitting->readXML(r.doc, domElement(fitting)) < 0) {
    mvFitting.reset();
    return -2;
  }
  return 0;
}

short QRXRegressionModel::finish() {
  qrxRegTrace(QRXTRC_BASIC, "model parsing finished");
  return 0;
}

// Must run before the regression tables are read: readTable takes the fields that predictors may
// name from mvStatistics, which is filled here. The 1.1 reader does not call it and makes its own
// fields.
short QRXRegressionModel::readStatistics(Reading& r) {
  // Model statistics are read when the model has them; their absence is no
  // reason for a warning here.
  const int withStats = r.only(tagRegressionModel).firstChildNamed("ModelStats") ? 1 : 0;
  return mvStatistics.readDataDictionaryMiningSchemaModelStats(r.doc, 0, withStats) < 0 ? -2 : 0;
}

// --- PMML 2.0 ---------------------------------------------------------------------------

short QRXRegressionModel::loadPMML20(Reading& r) {
  // Comes first because the tables read below look up their fields in what this fills.
  if (readStatistics(r) < 0) return -2;
  int own = 0;
  if (applicationCheck(r, own) < 0) return -2;
  qrxRegTrace(QRXTRC_BASIC, "read model type...");
  const TreeElement model = r.only(tagRegressionModel);
  if (!model) return missing("RegressionModel");
  QRXString modelType;
  // In 2.0 this required attribute alone sets the kind of the model; the 2.1 reader uses
  // functionName instead.
  if (!attr(r.doc, model, "modelType", modelType)) return missing("modelType");
  if (modelType == "linearRegression") {
    mvKind = linearRegression;
    qrxRegTrace(QRXTRC_BASIC, "found a linear regression model");
  } else if (modelType == "stepwisePolynomialRegression") {
    mvKind = polynomialRegression;
    qrxRegTrace(QRXTRC_BASIC, "found a stepwise polynomial regression model");
  } else if (modelType == "logisticRegression") {
    mvKind = logisticRegression;
    qrxRegTrace(QRXTRC_BASIC, "found a logistic regression model");
  } else {
    trc(QRXTRC_MINIMUM, "found an unknown regression model: ", modelType.c_str(), ", exiting!");
    return qrxRegError(QRX_REG_MSG_VALUE, "modelType", modelType.c_str());
  }
  qrxRegTrace(QRXTRC_BASIC, "analyze regression model tag...");
  QRXString name;
  // The name is optional: without the attribute setModelName is not called and the load goes on,
  // while a failing setModelName ends it.
  if (attr(r.doc, model, "modelName", name) && setModelName(name) < 0) return -2;
  if (readTarget(r, model, "targetFieldName") < 0) return -2;

  QRXString method;
  // An absent attribute and an explicit "none" give the same result; they differ only in the
  // trace.
  if (!attr(r.doc, model, "normalizationMethod", method) || method == "none") {
    mvNormalization = normNone;
    if (method == "none") qrxRegTrace(QRXTRC_BASIC, "no normalization method specified");
  } else if (method == "softmax") {
    mvNormalization = normSoftmax;
    qrxRegTrace(QRXTRC_BASIC, "normalization method is softmax");
  } else if (method == "simplemax") {
    mvNormalization = normSimplemax;
    qrxRegTrace(QRXTRC_BASIC, "normalization method is simplemax");
  } else {
    // Reached for logit, cloglog and probit as well, which loadPMML21 accepts but this reader does
    // not.
    trc(QRXTRC_MINIMUM, "unsupported normalization method ", method.c_str(), ", exiting!");
    return qrxRegError(QRX_REG_MSG_VALUE, "normalizationMethod", method.c_str());
  }
  QRXString sasMode;
  // The value is compared in upper case, so "true" and "True" refuse the model just like "TRUE".
  if (attr(r.doc, model, "x-sASMode", sasMode) && sasMode.toUpper() == "TRUE")
    return qrxRegError(QRX_REG_MSG_SAS_MODE);

  qrxRegTrace(QRXTRC_BASIC, "read regression table(s)...");
  if (!r.only(tagDataDictionary)) return missing("DataDictionary");
  if (r.all(tagRegressionTable).empty()) return missing("RegressionTable");
  // The system's own 2.0 documents carry the mean of x^k as it is.
  const TableRules rules{1, 1, own ? 0 : 1, 0};
  // The tables are appended in document order. A logistic model gets one per class, and a linear
  // or polynomial model evaluates the first.
  for (const TreeElement& table : r.all(tagRegressionTable)) {
    if (readTable(r, table, rules) < 0) return -2;
  }
  if (readModelQuality(r, 0) < 0 || readVisualizerInfo(r, 0) < 0) return -2;
  return finish();
}

// --- the predictors of one table, shared by 2.0 and 2.1 ---------------------------------

short QRXRegressionModel::readTable(Reading& r, const TreeElement& element, const TableRules& rules) {
  // Reads one table in the order header, numeric predictors, categorical predictors, interaction
  // terms. Any error returns before the table is appended, so mvTables holds completely read
  // tables only.
  const QRXDOMDocument& doc = r.doc;
  const TreeElement dictionary = r.only(tagDataDictionary);
  // The fields the predictors may name, listed once for the table.
  const std::unique_ptr<QRXArray<QRXField*>> active(mvOwnFields == nullptr ? mvStatistics.getActiveFieldsForFeeder()
                                                                             : nullptr);
  // A model with fields of its own uses those; otherwise the list comes from the statistics
  // result. In that case active frees the list at the end of the method, but not the fields, which
  // the terms go on pointing at.
  const QRXArray<QRXField*>* const candidates = mvOwnFields != nullptr ? mvOwnFields : active.get();
  const QRXRegressionFieldsByName byName(candidates);
  // A name that no field has: the model's own search says so in the trace.
  const auto field = [&](const QRXString& name) {
    QRXField* f = byName.find(name);
    return f != nullptr ? f : findActiveField(name, candidates);
  };
  QRXRegressionTable table;
  qrxRegTrace(QRXTRC_BASIC, "read regression table header...");
  double intercept = 0.0;
  // Three cases: present and readable is used, present but unreadable is an error in either
  // version, and absent is an error or 0 depending on the rules.
  if (present(element, "intercept")) {
    if (!attr(doc, element, "intercept", intercept)) return missing("intercept");
  } else if (rules.interceptRequired) {
    return missing("intercept");
  } else {
    qrxRegTrace(QRXTRC_ALL, "no intercept, defaulting to 0");
  }
  table.setIntercept(intercept);
  QRXString category;
  // Optional here, but readTargets21 later finds the table of a class by this text.
  if (attr(doc, element, "targetCategory", category)) {
    trc(QRXTRC_BASIC, "target category: ", category.c_str());
    table.setTargetCategory(category);
  }

  qrxRegTrace(QRXTRC_BASIC, "read numeric predictors...");
  for (TreeElement p = element.firstChildNamed("NumericPredictor"); p; p = p.nextSameName()) {
    QRXString name;
    if (!required(doc, p, "name", name)) return missing("name");
    int32_t exponent = 1;
    // An absent exponent that is required still goes into attr, which fails and gives the message.
    // If it is not required, the 1 set above stays.
    if (present(p, "exponent") || rules.exponentRequired) {
      if (!attr(doc, p, "exponent", exponent)) return missing("exponent");
    }
    if (exponent < 1) {
      trc(QRXTRC_MINIMUM, "kernel panic: exponent of numeric predictor ", name.c_str(), " is ",
          exponent);
      return missing("exponent");
    }
    double coefficient = 0.0;
    if (!required(doc, p, "coefficient", coefficient)) return missing("coefficient");
    // A zero coefficient adds nothing to the raw value, so no term is made. The test stands before
    // the field lookup: such a predictor may name an unknown field without failing the load, and
    // it does not make its field an input of the table.
    if (coefficient == 0.0) {
      trc(QRXTRC_BASIC, "coefficient 0 encountered for numeric predictor ", name.c_str(),
          " at exponent ", exponent, ", skipping");
      continue;
    }
    double mean = 0.0;
    // An absent mean stays 0, and raising it leaves it 0, since the exponent is at least 1 at this
    // point.
    if (present(p, "mean") && !attr(doc, p, "mean", mean)) return missing("mean");
    // With a mean of 3 and an exponent of 2 the term gets 9. When the flag is off the document
    // already holds the mean of the power, and raising it again would give 81 for that 9.
    if (rules.raiseMean) mean = std::pow(mean, exponent);
    QRXField* found = field(name);
    if (found == nullptr) return unknownField("NumericPredictor", name);
    const double significance = r.significance(dictionary, name);
    // significance() has already given the message for -2.0, so no second one is added. The term
    // below takes the complement: a significance of 0.05 is passed as 0.95.
    if (significance == -2.0) return -2;
    if (table.addTerm(std::make_unique<QRXNumericTerm>(found, coefficient, exponent, mean, 1.0 - significance)) < 0)
      return internal();
  }

  qrxRegTrace(QRXTRC_BASIC, "read categorical predictors...");
  // Read after the numeric predictors and by the same steps, with a category value in place of
  // exponent and mean. Several predictors may name one field, each with a different value.
  for (TreeElement p = element.firstChildNamed("CategoricalPredictor"); p; p = p.nextSameName()) {
    QRXString name;
    QRXString value;
    double coefficient = 0.0;
    if (!required(doc, p, "name", name)) return missing("name");
    if (!required(doc, p, "value", value)) return missing("value");
    if (!required(doc, p, "coefficient", coefficient)) return missing("coefficient");
    if (coefficient == 0.0) {
      trc(QRXTRC_BASIC, "coefficient 0 encountered for categorical predictor ", name.c_str(),
          ", value ", value.c_str(), ", skipping");
      continue;
    }
    QRXField* found = field(name);
    if (found == nullptr) return unknownField("CategoricalPredictor", name);
    const double significance = r.significance(dictionary, name);
    if (significance == -2.0) return -2;
    if (table.addTerm(std::make_unique<QRXCategoricalTerm>(found, value, coefficient, 1.0 - significance)) < 0)
      return internal();
  }

  // Off for 2.0, where PredictorTerm elements are passed over without an error.
  if (rules.readInteractions) {
    qrxRegTrace(QRXTRC_BASIC, "read interaction terms...");
    for (TreeElement p = element.firstChildNamed("PredictorTerm"); p; p = p.nextSameName()) {
      // Built on the stack while its FieldRefs are collected; addTerm below stores a copy, so this
      // object can go at the end of each round.
      QRXInteractionTerm term;
      double coefficient = 0.0;
      if (!required(doc, p, "coefficient", coefficient)) return missing("coefficient");
      term.setCoefficient(coefficient);
      for (TreeElement f = p.firstChildNamed("FieldRef"); f; f = f.nextSameName()) {
        QRXString name;
        if (!required(doc, f, "field", name)) return missing("field");
        QRXField* found = field(name);
        // One unknown field fails the whole load, since a term that left it out would compute
        // something else.
        if (found == nullptr) return unknownField("FieldRef of a PredictorTerm", name);
        if (term.addField(found) < 0) return internal();
      }
      if (table.addTerm(term) < 0) return internal();
    }
  }
  // The only place where readTable changes the model's list of tables. The move hands over the
  // terms, so table must not be used after it.
  mvTables.push_back(std::move(table));
  return 0;
}

// --- PMML 2.1 ---------------------------------------------------------------------------

short QRXRegressionModel::loadPMML21(Reading& r) {
  if (readStatistics(r) < 0) return -2;
  int own = 0;
  if (applicationCheck(r, own) < 0) return -2;
  const TreeElement model = r.only(tagRegressionModel);
  if (!model) return missing("RegressionModel");
  qrxRegTrace(QRXTRC_BASIC, "analyze regression model tag...");
  QRXString name;
  if (attr(r.doc, model, "modelName", name) && setModelName(name) < 0) return -2;
  if (readTarget(r, model, "targetFieldName") < 0) return -2;

  static const struct {
    const char* name;
    Normalization method;
  } kMethods[] = {{"softmax", normSoftmax}, {"simplemax", normSimplemax}, {"logit", normLogit},
                  {"cloglog", normCloglog}, {"probit", normProbit}};
  QRXString method;
  if (!attr(r.doc, model, "normalizationMethod", method) || method == "none") {
    mvNormalization = normNone;
    if (method == "none") qrxRegTrace(QRXTRC_BASIC, "no normalization method specified");
  } else {
    bool known = false;
    for (const auto& m : kMethods) {
      if (method == m.name) {
        mvNormalization = m.method;
        known = true;
        trc(QRXTRC_BASIC, "normalization method is ", m.name);
      }
    }
    if (!known) {
      trc(QRXTRC_MINIMUM, "unsupported normalization method ", method.c_str(), ", exiting!");
      return qrxRegError(QRX_REG_MSG_VALUE, "normalizationMethod", method.c_str());
    }
  }
  QRXString function;
  // Required in 2.1. Classification leads to the logistic kind with a table per class; regression
  // leads to the polynomial kind, which covers a linear model as the case where the exponents are
  // 1.
  if (!attr(r.doc, model, "functionName", function)) return missing("functionName");
  if (function == "classification") {
    mvKind = logisticRegression;
  } else if (function == "regression") {
    mvKind = polynomialRegression;
  } else {
    return qrxRegError(QRX_REG_MSG_VALUE, "functionName", function.c_str());
  }

  qrxRegTrace(QRXTRC_BASIC, "read local derived fields...");
  {
    // The index scope covers just the loop; its braces close it before the tables are read.
    const QRXDResult::FieldIndexScope indexed(mvStatistics);
    // Derived fields are added to the statistics result ahead of the tables, because predictors
    // and FieldRefs may name them and readTable lists the fields anew for each table.
    for (TreeElement d = model.firstChildNamed("DerivedField"); d; d = d.nextSameName()) {
      if (mvStatistics.readDerivedField(r.doc, domElement(d), nullptr) < 0) {
        qrxRegTrace(QRXTRC_MINIMUM, "Error: cannot read DerivedFields, exiting!");
        return internal();
      }
    }
  }

  qrxRegTrace(QRXTRC_BASIC, "read regression table(s)...");
  if (!r.only(tagDataDictionary)) return missing("DataDictionary");
  if (r.all(tagRegressionTable).empty()) return missing("RegressionTable");
  // Intercept and exponent may be left out, interaction terms are read, and the mean is raised
  // whichever application wrote the document, unlike in 2.0.
  const TableRules rules{0, 0, 1, 1};
  for (const TreeElement& table : r.all(tagRegressionTable)) {
    if (readTable(r, table, rules) < 0) return -2;
  }
  // Has to follow the tables: it matches the target's values with their categories, changes their
  // order and stores the priors in them.
  if (readTargets21(r, model) < 0) return -2;
  if (readModelQuality(r, 0) < 0 || readVisualizerInfo(r, 0) < 0) return -2;
  return finish();
}

short QRXRegressionModel::readTargets21(Reading& r, const TreeElement& model) {
  for (TreeElement targets = model.firstChildNamed("Targets"); targets; targets = targets.nextSameName()) {
    const TreeElement element = targets.firstChildNamed("Target");
    if (!element) continue;
    short status = 0;
    QRXTargetElement target(status, r.doc, element.dom());
    if (status < 0) {
      qrxRegTrace(QRXTRC_BASIC, "Error while reading target element");
      return internal();
    }
    // Targets for other fields are passed over. For the model's own target, regression takes just
    // the default value, while classification takes the order of the classes and their priors.
    if (!(target.getField() == mvTargetField)) continue;
    if (mvKind != logisticRegression) {
      double value = 0.0;
      // Goes to the first table, the one a regression model evaluates. Without a table or a
      // default value nothing is set.
      if (!mvTables.empty() && target.getDefaultValue(value)) mvTables[0].setDefaultValue(value);
      continue;
    }
    const int32_t n = static_cast<int32_t>(mvTables.size());
    // Brings the tables into the order of the target's values, one position per round: after round
    // c, positions 0 to c hold the tables of the first c + 1 values. With tables "yes", "no" and
    // values "no", "yes", round 0 finds "no" at 1 and swaps, and round 1 finds "yes" already in
    // place.
    for (int32_t c = 0; c < target.getNbOfValues(); ++c) {
      QRXString value;
      if (!target.getValue(c, value)) {
        qrxRegTrace(QRXTRC_BASIC, "Error: messed up target element");
        return internal();
      }
      int32_t j = 0;
      while (j < n && !(mvTables[j].getTargetCategory() == value)) ++j;
      // A value given twice finds its table before position c again, and
      // more values than tables leave nothing to order: both are refused.
      if (j == n || j < c) {
        trc(QRXTRC_BASIC, "Error: target element features value ", value.c_str(),
            " for which no regression table exists");
        return internal();
      }
      // The displaced table moves to position j, which is behind c, so a later round can still
      // find it.
      if (j != c) std::swap(mvTables[c], mvTables[j]);
      double prior = 3.14;
      double p = 0.0;
      if (target.getPriorProbability(c, p)) {
        mvTables[c].setPriorProbability(p);
        prior = p;
      }
      double user = 0.0;
      // The test for 0 avoids a division by zero; the table's weight then stays as it was. With a
      // prior of 0.2 and a user prior of 0.4 the weight is 2. One class with a weight is enough to
      // set the flag for the whole model.
      if (target.getUserPriorProbability(c, user) && prior != 0.0) {
        mvPriorWeights = 1;
        mvTables[c].setPriorWeight(user / prior);
      }
    }
    if (target.getOptype() == QRXTargetElement::ordinal) mvOrdinalTarget = 1;
  }
  return 0;
}

// --- PMML 1.1 ---------------------------------------------------------------------------

QRXField* QRXRegressionModel::ownField(const QRXString& name, int numeric) {
  // Predictors that name the same field share one object, so several exponents of x read the same
  // current value. numeric matters only when the field is made; a later call gets the existing
  // field whatever it passes.
  const auto known = mvOwnFieldsByName.find(std::string(name.c_str(), name.length()));
  if (known != mvOwnFieldsByName.end()) return known->second;
  QRXField* f = numeric ? static_cast<QRXField*>(new QRXNumericField(name.c_str(), 0, QRX_FT_NUMERIC))
                        : new QRXCategoricalField(name.c_str(), 0, QRX_FT_CATEGORICAL);
  // Hands the new field to the model, which owns it from here on; the terms merely point at it.
  addOwnField(f);
  return f;
}

// Differs from the later versions in that it reads no statistics and takes its fields from the
// predictors themselves. There is one table, and its predictors are collected over the whole
// document instead of from the table's children.
short QRXRegressionModel::loadPMML11(Reading& r) {
  int own = 0;
  if (applicationCheck(r, own) < 0) return -2;
  qrxRegTrace(QRXTRC_BASIC, "analyze regression model tag...");
  const TreeElement model = r.only(tagRegressionModel);
  if (!model) return missing("RegressionModel");
  QRXString name;
  if (attr(r.doc, model, "modelName", name) && setModelName(name) < 0) return -2;
  if (readTarget(r, model, "targetVariableName") < 0) return -2;

  qrxRegTrace(QRXTRC_BASIC, "read regression table...");
  // Exactly one table is accepted; two are answered with the same message as none.
  const TreeElement element = r.only(tagRegressionTable);
  if (!element) return missing("RegressionTable");
  QRXRegressionTable table;
  double intercept = 0.0;
  if (!attr(r.doc, element, "intercept", intercept)) return missing("intercept");
  table.setIntercept(intercept);
  // Used here for the significances alone, yet a document without it is refused.
  const TreeElement dictionary = r.only(tagDataDictionary);
  if (!dictionary) return missing("DataDictionary");
  // Made before the first predictor, so the list exists even when no predictor yields a term and
  // getOwnFields is not null for a 1.1 model.
  if (mvOwnFields == nullptr) mvOwnFields = new QRXArray<QRXField*>(nullptr, 2);

  qrxRegTrace(QRXTRC_BASIC, "read numeric predictors...");
  for (const TreeElement& p : r.all(tagNumericPredictor)) {
    QRXString field;
    if (!attr(r.doc, p, "name", field)) return missing("name");
    int32_t exponent = 0;
    if (!attr(r.doc, p, "exponent", exponent)) return missing("exponent");
    if (exponent < 1) {
      trc(QRXTRC_MINIMUM, "kernel panic: exponent of numeric predictor ", field.c_str(), " is ",
          exponent);
      return missing("exponent");
    }
    double coefficient = 0.0;
    if (!attr(r.doc, p, "coefficient", coefficient)) return missing("coefficient");
    // Skipped before ownField is called, so a field that occurs with zero coefficients only is not
    // created.
    if (coefficient == 0.0) {
      trc(QRXTRC_BASIC, "coefficient 0 encountered for numeric predictor ", field.c_str(),
          " at exponent ", exponent, ", skipping");
      continue;
    }
    double mean = 0.0;
    if (present(p, "mean") && !attr(r.doc, p, "mean", mean)) return missing("mean");
    // The system's own documents already carry the mean of x^k and it is taken as it is. For
    // others a mean of 3 at exponent 2 becomes 9.
    if (!own) mean = power(mean, exponent);
    const double significance = r.significance(dictionary, field);
    if (significance == -2.0) return -2;
    if (table.addTerm(std::make_unique<QRXNumericTerm>(ownField(field, 1), coefficient, exponent, mean,
                                                       1.0 - significance)) < 0)
      return internal();
  }

  qrxRegTrace(QRXTRC_BASIC, "read categorical predictors...");
  for (const TreeElement& p : r.all(tagCategoricalPredictor)) {
    QRXString field;
    QRXString value;
    double coefficient = 0.0;
    if (!attr(r.doc, p, "name", field)) return missing("name");
    if (!attr(r.doc, p, "value", value)) return missing("value");
    if (!attr(r.doc, p, "coefficient", coefficient)) return missing("coefficient");
    if (coefficient == 0.0) {
      trc(QRXTRC_BASIC, "coefficient 0 encountered for categorical predictor ", field.c_str(),
          ", value ", value.c_str(), ", skipping");
      continue;
    }
    const double significance = r.significance(dictionary, field);
    // The message has been given, and ownField has not yet been called for this predictor, so no
    // field is made for it.
    if (significance == -2.0) return -2;
    if (table.addTerm(std::make_unique<QRXCategoricalTerm>(ownField(field, 0), value, coefficient,
                                                           1.0 - significance)) < 0)
      return internal();
  }
  // Read before the table is handed over, so a failure here leaves the model without the table.
  // The 2.0 and 2.1 readers append their tables first.
  if (readModelQuality(r, 1) < 0 || readVisualizerInfo(r, 1) < 0) return -2;
  mvTables.push_back(std::move(table));
  // No model type is read in this version; a model whose exponents are all 1 gets this kind too.
  mvKind = polynomialRegression;
  return finish();
}
