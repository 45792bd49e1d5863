// The PMML RegressionModel readers of QRXRegressionModel: versions 1.1, 2.0
// and 2.1. Elements of the document are found by tag name over the whole
// document; children of an element one after the other by name.
#include <cmath>
#include <cstring>
#include <sstream>
#include <utility>

#include "QRXCategoricalField.h"
#include "QRXDOMDocument.h"
#include "QRXNumericField.h"
#include "QRXRegressionModel.h"
#include "QRXRegressionTrace.h"
#include "QRXRegressionXML.h"
#include "QRXTargetElement.h"

using namespace qrxreg;

namespace {

// The maker's name at the start of an Application name marks the system's
// own documents.
const char kMakerName[] = "Bralto";

template <class... A>
void trc(QRXTRCLVL level, const A&... parts) {
  if (!qrxRegTraceOn(level)) return;
  std::ostringstream line;
  (line << ... << parts);
  qrxRegTrace(level, line);
}

short missing(const char* what) { return qrxRegError(QRX_REG_MSG_MISSING, what); }
short internal() { return qrxRegError(QRX_REG_MSG_INTERNAL); }

// An attribute that must be present and readable.
template <class T>
bool required(const QRXDOMDocument& doc, const DOMElement* e, const char* name, T& value) {
  return attr(doc, e, name, value);
}

bool present(const QRXDOMDocument& doc, const DOMElement* e, const char* name) {
  QRXString text;
  return attr(doc, e, name, text);
}

double power(double mean, int32_t exponent) {
  double r = 1.0;
  for (int32_t k = 0; k < exponent; ++k) r *= mean;
  return r;
}

}  // namespace

short QRXRegressionModel::loadPMML(const QRXDMemData* pmml, const QRXLangContext* context) {
  if (pmml == nullptr) {
    qrxRegTrace(QRXTRC_MINIMUM, "received NULL pointer with loadPMML() command, exiting!");
    return internal();
  }
  QRXDOMDocument doc;
  if (QRXDOMDocument::parseDocument(*pmml, 0, context, doc) < 0)
    return qrxRegError(QRX_REG_MSG_PARSE);
  const DOMElement* root = onlyElement(doc, "PMML");
  if (root == nullptr) {
    qrxRegTrace(QRXTRC_MINIMUM, "no PMML version information, exiting!");
    return missing("PMML");
  }
  if (!attr(doc, root, "version", mvPMMLVersion)) {
    qrxRegTrace(QRXTRC_MINIMUM, "no PMML version attribute, exiting!");
    return missing("version");
  }
  short status = 0;
  if (mvPMMLVersion == "1.1") {
    qrxRegTrace(QRXTRC_BASIC, "found PMML 1.1 model");
    status = loadPMML11(doc);
  } else if (mvPMMLVersion == "2.0") {
    qrxRegTrace(QRXTRC_BASIC, "found PMML 2.0 model");
    status = loadPMML20(doc);
  } else if (mvPMMLVersion == "2.1") {
    qrxRegTrace(QRXTRC_BASIC, "found PMML 2.1 model");
    status = loadPMML21(doc);
  } else {
    qrxRegTrace(QRXTRC_BASIC, "unsupported PMML version, exiting!");
    return qrxRegError(QRX_REG_MSG_VERSION, mvPMMLVersion.c_str());
  }
  if (QRXTrace::getInstance().getTraceLevel() == QRXTRC_ALL) {
    qrxRegTrace(QRXTRC_ALL, "Here comes the model...");
    dump();
  }
  return status;
}

// --- common steps -----------------------------------------------------------------------

short QRXRegressionModel::applicationCheck(QRXDOMDocument& doc, int& ownModel) {
  ownModel = 0;
  DOMNodeList* applications = allElements(doc, "Application");
  if (countOf(applications) == 0) return 0;
  QRXString name;
  if (!attr(doc, itemOf(applications, 0), "name", name)) {
    qrxRegTrace(QRXTRC_MINIMUM, "no name entry in Apllication tag, exiting!");
    return missing("name");
  }
  if (std::strncmp(name.c_str(), kMakerName, sizeof kMakerName - 1) == 0) {
    qrxRegTrace(QRXTRC_BASIC, "found Bralto model");
    ownModel = 1;
  }
  return 0;
}

short QRXRegressionModel::readTarget(QRXDOMDocument& doc, const DOMElement* model,
                                     const char* attribute) {
  if (!attr(doc, model, attribute, mvTargetField)) return missing(attribute);
  trc(QRXTRC_BASIC, "target variable: ", mvTargetField.c_str());
  return 0;
}

short QRXRegressionModel::readModelQuality(QRXDOMDocument& doc, int v11) {
  if (onlyElement(doc, "X-modelQuality") == nullptr) return 0;
  qrxRegTrace(QRXTRC_BASIC, v11 ? "read model quality..." : "read model quality parameters...");
  static const char* const kFigures[2] = {"x-rSquared", "x-adjustedRSquared"};
  for (int i = 0; i < 2; ++i) {
    const DOMElement* e = onlyElement(doc, kFigures[i]);
    if (e == nullptr) continue;
    double value = 0.0;
    if (!attr(doc, e, kFigures[i], value)) return missing(kFigures[i]);
    std::unique_ptr<double>& slot = i == 0 ? mvRSquared : mvAdjustedRSquared;
    if (slot == nullptr) {
      slot.reset(new (std::nothrow) double(0.0));
      if (slot == nullptr) return qrxRegError(QRX_REG_MSG_NO_MEMORY);
    }
    *slot = value;
  }
  return 0;
}

short QRXRegressionModel::readVisualizerInfo(QRXDOMDocument& doc, int v11) {
  const DOMElement* info = onlyElement(doc, "X-additionalVisualizerInformation");
  if (info == nullptr) return 0;
  qrxRegTrace(QRXTRC_BASIC,
              v11 ? "read additional visualizer informations..." : "read visualizer info...");
  if (!attr(doc, info, "x-standardError", mvStandardError)) return missing("x-standardError");
  if (!attr(doc, info, "x-confidenceLevel", mvConfidenceLevel))
    return missing("x-confidenceLevel");
  if (!attr(doc, info, "x-durbinWatsonProbability", mvDurbinWatsonProbability))
    return missing("x-durbinWatsonProbability");
  if (!attr(doc, info, "x-durbinWatsonLag", mvDurbinWatsonLag))
    return missing("x-durbinWatsonLag");

  qrxRegTrace(QRXTRC_BASIC, "read ANOVA table...");
  mvAnova.reset(new (std::nothrow) QRXAnovaTable());
  if (mvAnova == nullptr) return qrxRegError(QRX_REG_MSG_NO_MEMORY);
  if (mvAnova->readXML(doc, info) < 0) return -2;

  qrxRegTrace(QRXTRC_BASIC, "read fitting table...");
  mvFitting.reset(new (std::nothrow) QRXStatTable());
  if (mvFitting == nullptr) return qrxRegError(QRX_REG_MSG_NO_MEMORY);
  const DOMElement* fitting = onlyElement(doc, "X-fittingTable");
  if (fitting == nullptr) {
    mvFitting.reset();
    return missing("X-fittingTable");
  }
  if (mvFitting->readXML(doc, fitting) < 0) {
    mvFitting.reset();
    return -2;
  }
  return 0;
}

short QRXRegressionModel::finish() {
  qrxRegTrace(QRXTRC_BASIC, "model parsing finished");
  return 0;
}

short QRXRegressionModel::readStatistics(QRXDOMDocument& doc) {
  // Model statistics are read when the model has them; their absence is no
  // reason for a warning here.
  const DOMElement* model = onlyElement(doc, "RegressionModel");
  const int withStats = firstChild(doc, model, "ModelStats") != nullptr ? 1 : 0;
  return mvStatistics.readDataDictionaryMiningSchemaModelStats(doc, 0, withStats) < 0 ? -2 : 0;
}

double QRXRegressionModel::getDataFieldSignificance(QRXDOMDocument& doc,
                                                    const DOMElement* dictionary,
                                                    const QRXString& fieldName) {
  const DOMElement* field = firstChild(doc, dictionary, "DataField");
  if (field == nullptr) {
    missing("DataField");
    return -2.0;
  }
  for (; field != nullptr; field = nextSibling(doc, field, "DataField")) {
    QRXString name;
    if (!attr(doc, field, "name", name)) {
      missing("name");
      return -2.0;
    }
    if (!(name == fieldName)) continue;
    double significance = QRX_MISSING_REAL;
    if (!attr(doc, field, "x-significance", significance)) return QRX_MISSING_REAL;
    return significance;
  }
  return QRX_MISSING_REAL;
}

// --- PMML 2.0 ---------------------------------------------------------------------------

short QRXRegressionModel::loadPMML20(QRXDOMDocument& doc) {
  if (readStatistics(doc) < 0) return -2;
  int own = 0;
  if (applicationCheck(doc, own) < 0) return -2;
  qrxRegTrace(QRXTRC_BASIC, "read model type...");
  const DOMElement* model = onlyElement(doc, "RegressionModel");
  if (model == nullptr) return missing("RegressionModel");
  QRXString modelType;
  if (!attr(doc, model, "modelType", modelType)) return missing("modelType");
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
  if (attr(doc, model, "modelName", name) && setModelName(name) < 0) return -2;
  if (readTarget(doc, model, "targetFieldName") < 0) return -2;

  QRXString method;
  if (!attr(doc, model, "normalizationMethod", method) || method == "none") {
    mvNormalization = normNone;
    if (method == "none") qrxRegTrace(QRXTRC_BASIC, "no normalization method specified");
  } else if (method == "softmax") {
    mvNormalization = normSoftmax;
    qrxRegTrace(QRXTRC_BASIC, "normalization method is softmax");
  } else if (method == "simplemax") {
    mvNormalization = normSimplemax;
    qrxRegTrace(QRXTRC_BASIC, "normalization method is simplemax");
  } else {
    trc(QRXTRC_MINIMUM, "unsupported normalization method ", method.c_str(), ", exiting!");
    return qrxRegError(QRX_REG_MSG_VALUE, "normalizationMethod", method.c_str());
  }
  QRXString sasMode;
  if (attr(doc, model, "x-sASMode", sasMode) && sasMode.toUpper() == "TRUE")
    return qrxRegError(QRX_REG_MSG_SAS_MODE);

  qrxRegTrace(QRXTRC_BASIC, "read regression table(s)...");
  const DOMElement* dictionary = onlyElement(doc, "DataDictionary");
  if (dictionary == nullptr) return missing("DataDictionary");
  DOMNodeList* tables = allElements(doc, "RegressionTable");
  if (countOf(tables) == 0) return missing("RegressionTable");
  for (XMLSize_t i = 0; i < countOf(tables); ++i) {
    if (readRegressionTable20(doc, itemOf(tables, i), dictionary, model, own) < 0) return -2;
  }
  if (readModelQuality(doc, 0) < 0 || readVisualizerInfo(doc, 0) < 0) return -2;
  return finish();
}

// --- the predictors of one table, shared by 2.0 and 2.1 ---------------------------------

namespace {

struct TableRules {
  int interceptRequired;
  int exponentRequired;
  int raiseMean;
  int readInteractions;
};

}  // namespace

static short readTable(QRXRegressionModel& model, QRXDOMDocument& doc, const DOMElement* element,
                       const DOMElement* dictionary, const TableRules& rules) {
  QRXRegressionTable table;
  qrxRegTrace(QRXTRC_BASIC, "read regression table header...");
  double intercept = 0.0;
  if (present(doc, element, "intercept")) {
    if (!attr(doc, element, "intercept", intercept)) return missing("intercept");
  } else if (rules.interceptRequired) {
    return missing("intercept");
  } else {
    qrxRegTrace(QRXTRC_ALL, "no intercept, defaulting to 0");
  }
  table.setIntercept(intercept);
  QRXString category;
  if (attr(doc, element, "targetCategory", category)) {
    trc(QRXTRC_BASIC, "target category: ", category.c_str());
    table.setTargetCategory(category);
  }

  qrxRegTrace(QRXTRC_BASIC, "read numeric predictors...");
  for (const DOMElement* p = firstChild(doc, element, "NumericPredictor"); p != nullptr;
       p = nextSibling(doc, p, "NumericPredictor")) {
    QRXString name;
    if (!required(doc, p, "name", name)) return missing("name");
    int32_t exponent = 1;
    if (present(doc, p, "exponent") || rules.exponentRequired) {
      if (!attr(doc, p, "exponent", exponent)) return missing("exponent");
    }
    if (exponent < 1) {
      trc(QRXTRC_MINIMUM, "kernel panic: exponent of numeric predictor ", name.c_str(), " is ",
          exponent);
      return missing("exponent");
    }
    double coefficient = 0.0;
    if (!required(doc, p, "coefficient", coefficient)) return missing("coefficient");
    if (coefficient == 0.0) {
      trc(QRXTRC_BASIC, "coefficient 0 encountered for numeric predictor ", name.c_str(),
          " at exponent ", exponent, ", skipping");
      continue;
    }
    double mean = 0.0;
    if (present(doc, p, "mean") && !attr(doc, p, "mean", mean)) return missing("mean");
    if (rules.raiseMean) mean = std::pow(mean, exponent);
    QRXField* field = model.findActiveField(name);
    if (field == nullptr) return internal();
    const double significance = model.getDataFieldSignificance(doc, dictionary, name);
    if (significance == -2.0) return -2;
    if (table.addTerm(QRXNumericTerm(field, coefficient, exponent, mean, 1.0 - significance)) < 0)
      return internal();
  }

  qrxRegTrace(QRXTRC_BASIC, "read categorical predictors...");
  for (const DOMElement* p = firstChild(doc, element, "CategoricalPredictor"); p != nullptr;
       p = nextSibling(doc, p, "CategoricalPredictor")) {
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
    QRXField* field = model.findActiveField(name);
    if (field == nullptr) return internal();
    const double significance = model.getDataFieldSignificance(doc, dictionary, name);
    if (significance == -2.0) return -2;
    if (table.addTerm(QRXCategoricalTerm(field, value, coefficient, 1.0 - significance)) < 0)
      return internal();
  }

  if (rules.readInteractions) {
    qrxRegTrace(QRXTRC_BASIC, "read interaction terms...");
    for (const DOMElement* p = firstChild(doc, element, "PredictorTerm"); p != nullptr;
         p = nextSibling(doc, p, "PredictorTerm")) {
      QRXInteractionTerm term;
      double coefficient = 0.0;
      if (!required(doc, p, "coefficient", coefficient)) return missing("coefficient");
      term.setCoefficient(coefficient);
      for (const DOMElement* r = firstChild(doc, p, "FieldRef"); r != nullptr;
           r = nextSibling(doc, r, "FieldRef")) {
        QRXString name;
        if (!required(doc, r, "field", name)) return missing("field");
        QRXField* field = model.findActiveField(name);
        if (field == nullptr || term.addField(field) < 0) return internal();
      }
      if (table.addTerm(term) < 0) return internal();
    }
  }
  model.getTables().push_back(std::move(table));
  return 0;
}

short QRXRegressionModel::readRegressionTable20(QRXDOMDocument& doc, const DOMElement* table,
                                                const DOMElement* dictionary,
                                                const DOMElement* /*model*/, int ownModel) {
  // The system's own 2.0 documents carry the mean of x^k as it is.
  const TableRules rules{1, 1, ownModel ? 0 : 1, 0};
  return readTable(*this, doc, table, dictionary, rules);
}

short QRXRegressionModel::readRegressionTable21(QRXDOMDocument& doc, const DOMElement* table,
                                                const DOMElement* dictionary) {
  const TableRules rules{0, 0, 1, 1};
  return readTable(*this, doc, table, dictionary, rules);
}

// --- PMML 2.1 ---------------------------------------------------------------------------

short QRXRegressionModel::loadPMML21(QRXDOMDocument& doc) {
  if (readStatistics(doc) < 0) return -2;
  int own = 0;
  if (applicationCheck(doc, own) < 0) return -2;
  const DOMElement* model = onlyElement(doc, "RegressionModel");
  if (model == nullptr) return missing("RegressionModel");
  qrxRegTrace(QRXTRC_BASIC, "analyze regression model tag...");
  QRXString name;
  if (attr(doc, model, "modelName", name) && setModelName(name) < 0) return -2;
  if (readTarget(doc, model, "targetFieldName") < 0) return -2;

  static const struct {
    const char* name;
    Normalization method;
  } kMethods[] = {{"softmax", normSoftmax}, {"simplemax", normSimplemax}, {"logit", normLogit},
                  {"cloglog", normCloglog}, {"probit", normProbit}};
  QRXString method;
  if (!attr(doc, model, "normalizationMethod", method) || method == "none") {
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
  if (!attr(doc, model, "functionName", function)) return missing("functionName");
  if (function == "classification") {
    mvKind = logisticRegression;
  } else if (function == "regression") {
    mvKind = polynomialRegression;
  } else {
    return qrxRegError(QRX_REG_MSG_VALUE, "functionName", function.c_str());
  }

  qrxRegTrace(QRXTRC_BASIC, "read local derived fields...");
  for (const DOMElement* d = firstChild(doc, model, "DerivedField"); d != nullptr;
       d = nextSibling(doc, d, "DerivedField")) {
    if (mvStatistics.readDerivedField(doc, d, nullptr) < 0) {
      qrxRegTrace(QRXTRC_MINIMUM, "Error: cannot read DerivedFields, exiting!");
      return internal();
    }
  }

  qrxRegTrace(QRXTRC_BASIC, "read regression table(s)...");
  const DOMElement* dictionary = onlyElement(doc, "DataDictionary");
  if (dictionary == nullptr) return missing("DataDictionary");
  DOMNodeList* tables = allElements(doc, "RegressionTable");
  if (countOf(tables) == 0) return missing("RegressionTable");
  for (XMLSize_t i = 0; i < countOf(tables); ++i) {
    if (readRegressionTable21(doc, itemOf(tables, i), dictionary) < 0) return -2;
  }
  if (readTargets21(doc, model) < 0) return -2;
  if (readModelQuality(doc, 0) < 0 || readVisualizerInfo(doc, 0) < 0) return -2;
  return finish();
}

short QRXRegressionModel::readTargets21(QRXDOMDocument& doc, const DOMElement* model) {
  for (const DOMElement* targets = firstChild(doc, model, "Targets"); targets != nullptr;
       targets = nextSibling(doc, targets, "Targets")) {
    const DOMElement* element = firstChild(doc, targets, "Target");
    if (element == nullptr) continue;
    short status = 0;
    QRXTargetElement target(status, doc, element);
    if (status < 0) {
      qrxRegTrace(QRXTRC_BASIC, "Error while reading target element");
      return internal();
    }
    if (!(target.getField() == mvTargetField)) continue;
    if (mvKind != logisticRegression) {
      double value = 0.0;
      if (!mvTables.empty() && target.getDefaultValue(value)) mvTables[0].setDefaultValue(value);
      continue;
    }
    const int32_t n = static_cast<int32_t>(mvTables.size());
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
      if (j != c) std::swap(mvTables[c], mvTables[j]);
      double prior = 3.14;
      double p = 0.0;
      if (target.getPriorProbability(c, p)) {
        mvTables[c].setPriorProbability(p);
        prior = p;
      }
      double user = 0.0;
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
  if (mvOwnFields != nullptr) {
    for (int32_t i = 0; i < mvOwnFields->size(); ++i) {
      QRXField* f = (*mvOwnFields)[i];
      if (f->getName() != nullptr && name == f->getName()) return f;
    }
  }
  QRXField* f = numeric ? static_cast<QRXField*>(new QRXNumericField(name.c_str(), 0, QRX_FT_NUMERIC))
                        : new QRXCategoricalField(name.c_str(), 0, QRX_FT_CATEGORICAL);
  addOwnField(f);
  return f;
}

short QRXRegressionModel::loadPMML11(QRXDOMDocument& doc) {
  int own = 0;
  if (applicationCheck(doc, own) < 0) return -2;
  qrxRegTrace(QRXTRC_BASIC, "analyze regression model tag...");
  const DOMElement* model = onlyElement(doc, "RegressionModel");
  if (model == nullptr) return missing("RegressionModel");
  QRXString name;
  if (attr(doc, model, "modelName", name) && setModelName(name) < 0) return -2;
  if (readTarget(doc, model, "targetVariableName") < 0) return -2;

  qrxRegTrace(QRXTRC_BASIC, "read regression table...");
  const DOMElement* element = onlyElement(doc, "RegressionTable");
  if (element == nullptr) return missing("RegressionTable");
  QRXRegressionTable table;
  double intercept = 0.0;
  if (!attr(doc, element, "intercept", intercept)) return missing("intercept");
  table.setIntercept(intercept);
  const DOMElement* dictionary = onlyElement(doc, "DataDictionary");
  if (dictionary == nullptr) return missing("DataDictionary");
  if (mvOwnFields == nullptr) mvOwnFields = new QRXArray<QRXField*>(nullptr, 2);

  qrxRegTrace(QRXTRC_BASIC, "read numeric predictors...");
  DOMNodeList* numeric = allElements(doc, "NumericPredictor");
  for (XMLSize_t i = 0; i < countOf(numeric); ++i) {
    const DOMElement* p = itemOf(numeric, i);
    QRXString field;
    if (!attr(doc, p, "name", field)) return missing("name");
    int32_t exponent = 0;
    if (!attr(doc, p, "exponent", exponent)) return missing("exponent");
    if (exponent < 1) {
      trc(QRXTRC_MINIMUM, "kernel panic: exponent of numeric predictor ", field.c_str(), " is ",
          exponent);
      return missing("exponent");
    }
    double coefficient = 0.0;
    if (!attr(doc, p, "coefficient", coefficient)) return missing("coefficient");
    if (coefficient == 0.0) {
      trc(QRXTRC_BASIC, "coefficient 0 encountered for numeric predictor ", field.c_str(),
          " at exponent ", exponent, ", skipping");
      continue;
    }
    double mean = 0.0;
    if (present(doc, p, "mean") && !attr(doc, p, "mean", mean)) return missing("mean");
    if (!own) mean = power(mean, exponent);
    const double significance = getDataFieldSignificance(doc, dictionary, field);
    if (significance == -2.0) return -2;
    if (table.addTerm(QRXNumericTerm(ownField(field, 1), coefficient, exponent, mean,
                                     1.0 - significance)) < 0)
      return internal();
  }

  qrxRegTrace(QRXTRC_BASIC, "read categorical predictors...");
  DOMNodeList* categorical = allElements(doc, "CategoricalPredictor");
  for (XMLSize_t i = 0; i < countOf(categorical); ++i) {
    const DOMElement* p = itemOf(categorical, i);
    QRXString field;
    QRXString value;
    double coefficient = 0.0;
    if (!attr(doc, p, "name", field)) return missing("name");
    if (!attr(doc, p, "value", value)) return missing("value");
    if (!attr(doc, p, "coefficient", coefficient)) return missing("coefficient");
    if (coefficient == 0.0) {
      trc(QRXTRC_BASIC, "coefficient 0 encountered for categorical predictor ", field.c_str(),
          ", value ", value.c_str(), ", skipping");
      continue;
    }
    const double significance = getDataFieldSignificance(doc, dictionary, field);
    if (significance == -2.0) return -2;
    if (table.addTerm(QRXCategoricalTerm(ownField(field, 0), value, coefficient,
                                         1.0 - significance)) < 0)
      return internal();
  }
  if (readModelQuality(doc, 1) < 0 || readVisualizerInfo(doc, 1) < 0) return -2;
  mvTables.push_back(std::move(table));
  mvKind = polynomialRegression;
  return finish();
}
