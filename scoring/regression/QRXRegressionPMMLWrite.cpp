// The PMML writer of QRXRegressionModel: the first table of a linear or
// polynomial model with its dictionary, mining schema and the system's
// extension (model quality, visualizer information, ANOVA and fitting
// tables).
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "QRXAtomicFile.h"
#include "QRXField.h"
#include "QRXRegressionModel.h"
#include "QRXRegressionTrace.h"
#include "QRXRegressionXML.h"

using namespace qrxreg;

namespace {

const char kNotice[] = "Copyright Bralto. All rights reserved.";
const char kApplicationName[] = "Bralto Tarnex Velmora";
const char kApplicationVersion[] = "2.1";

// A null field or null name becomes empty text, so strcmp() in writeMiningSchema() and the
// attribute writers get a real string.
const char* fieldName(const QRXField* field) {
  return field != nullptr && field->getName() != nullptr ? field->getName() : "";
}

// Null marks a kind of term that has no predictor element, and save() and writeMiningSchema() skip
// a term on it. A numeric or categorical term without a field gives empty text instead, so it is
// not skipped.
const char* termFieldName(const QRXRegressionTerm* term) {
  if (term->getKind() == QRXRegressionTerm::numeric)
    return fieldName(static_cast<const QRXNumericTerm*>(term)->getField());
  if (term->getKind() == QRXRegressionTerm::categorical)
    return fieldName(static_cast<const QRXCategoricalTerm*>(term)->getField());
  return nullptr;
}

// The k-th root with the sign kept: the mean of x from the mean of x^k.
double rootOf(double mean, int32_t k) {
  if (k == 1) return mean;
  // std::pow() of a negative base with a fractional exponent is NaN, so the root is taken of the
  // magnitude and the sign put back: a mean of -8 for k = 3 gives -2, and 9 for k = 2 gives 3.
  return mean >= 0 ? std::pow(mean, 1.0 / k) : -std::pow(-mean, 1.0 / k);
}

}  // namespace

// Despite its name this writes a document marked 2.1, with root set so that means go out as k-th
// roots. savePMMLVersion20() is the call that writes 2.0.
short QRXRegressionModel::savePMML20(const char* fileName) { return save(fileName, "2.1", 1); }

// A 2.0 document names the system as its maker, and a 2.0 reader keeps the
// means of such a document as written: so they are written as stored.
short QRXRegressionModel::savePMMLVersion20(const char* fileName) {
  return save(fileName, "2.0", 0);
}

// Reads the first table without a test, so mvTables must not be empty; save() checks that before
// it calls. It walks the table's own terms, not the list save() has filtered, and therefore
// repeats the null test.
short QRXRegressionModel::writeMiningSchema(QRXUXMLostream& out) const {
  out.startElem("MiningSchema");
  std::vector<const char*> written;
  const QRXRegressionTable& table = mvTables[0];
  for (int32_t i = 0; i < table.getNumberOfTerms(); ++i) {
    const char* name = termFieldName(table.getTerm(i));
    if (name == nullptr) continue;
    bool seen = false;
    // Names are compared as text, so two terms on equally named fields yield one MiningField,
    // placed where the first of them stands.
    for (const char* w : written) seen = seen || std::strcmp(w, name) == 0;
    if (seen) continue;
    written.push_back(name);
    out.startElem("MiningField");
    out.writeAttr("name", name, 1);
    out.writeAttr("usageType", "active", 0);
    out.endElem("MiningField");
  }
  out.startElem("MiningField");
  out.writeAttr("name", mvTargetField.c_str(), 1);
  out.writeAttr("usageType", "predicted", 0);
  out.endElem("MiningField");
  out.endElem("MiningSchema");
  return 0;
}

void QRXRegressionModel::writeNumericPredictors(const QRXNumericTerm& term, QRXUXMLostream& out,
                                                int root) const {
  const std::vector<double>& c = term.getCoefficients();
  const std::vector<double>& m = term.getMeans();
  // The slot number is the exponent, and slot 0 is passed over because a term holds exponents from
  // 1 up. With slots 1 and 3 set, two elements are written, with exponents 1 and 3.
  for (size_t k = 1; k < c.size(); ++k) {
    if (c[k] == QRX_MISSING_REAL) continue;
    out.startElem("NumericPredictor");
    out.writeAttr("name", fieldName(term.getField()), 1);
    out.writeAttr("exponent", static_cast<int32_t>(k));
    writeReal(out, "coefficient", c[k]);
    // The missing marker is an ordinary number to rootOf(), so it must be tested first or it would
    // be written as if it were a mean. With root set, a stored mean of 9 for exponent 2 is written
    // as 3.
    if (m[k] != QRX_MISSING_REAL)
      writeReal(out, "mean", root ? rootOf(m[k], static_cast<int32_t>(k)) : m[k]);
    out.endElem("NumericPredictor");
  }
}

void QRXRegressionModel::writeCategoricalPredictors(const QRXCategoricalTerm& term,
                                                    QRXUXMLostream& out) const {
  QRXField* field = nullptr;
  QRXString value;
  double coefficient = 0.0;
  // getEntry() counts just the values whose coefficient is set and returns nonzero past the last
  // one, which ends the loop. A term without a field ends it at once.
  for (int32_t n = 0; term.getEntry(n, field, value, coefficient) == 0; ++n) {
    out.startElem("CategoricalPredictor");
    out.writeAttr("name", fieldName(field), 1);
    out.writeAttr("value", value.c_str(), 1);
    writeReal(out, "coefficient", coefficient);
    out.endElem("CategoricalPredictor");
  }
}

// Both public save calls end here and differ only in the version text and the treatment of means.
// The result is 0 on success, -2 for a model without tables, and otherwise what qrxRegError()
// returns.
short QRXRegressionModel::save(const char* fileName, const char* version, int root) {
  if (fileName == nullptr) {
    qrxRegTrace(QRXTRC_MINIMUM, "received NULL pointer with savePMML20() command, exiting!");
    return qrxRegError(QRX_REG_MSG_INTERNAL);
  }
  // Tested before the output is opened, so a model without tables does not touch the file.
  if (mvTables.empty()) return -2;
  QRXAtomicFile output(fileName);
  if (!output.isOpen()) return qrxRegError(QRX_REG_MSG_FILE_OPEN);
  std::ofstream& file = output.stream();
  file.precision(16);
  const QRXRegressionTable& table = mvTables[0];
  // Interaction terms have no form in this document and are left out.
  std::vector<const QRXRegressionTerm*> terms;
  // The dictionary and the regression table are both written from this filtered list, which keeps
  // their terms and order the same.
  for (int32_t i = 0; i < table.getNumberOfTerms(); ++i) {
    if (termFieldName(table.getTerm(i)) != nullptr) terms.push_back(table.getTerm(i));
  }
  {
    // The enclosing block ends the life of the XML stream before commit() is called, so nothing it
    // does on destruction can come after the commit.
    QRXUXMLostream xml(file, 1);
    xml.writeXMLdecl();
    xml.startElem("PMML");
    xml.writeAttr("version", version, 0);
    xml.startElem("Header");
    xml.writeAttr("copyright", kNotice, 1);
    xml.startElem("Application");
    xml.writeAttr("name", kApplicationName, 1);
    xml.writeAttr("version", kApplicationVersion, 0);
    xml.endElem("Application");
    xml.endElem("Header");

    xml.startElem("DataDictionary");
    // One more than the terms, for the target field written after them: three terms give 4.
    xml.writeAttr("numberOfFields", static_cast<int32_t>(terms.size() + 1));
    for (const QRXRegressionTerm* t : terms) {
      const bool numeric = t->getKind() == QRXRegressionTerm::numeric;
      // A term can hold several significances, one per exponent or value, but the field has a
      // single attribute, so the largest is written. It is left out when none is set.
      const double significance =
          numeric ? static_cast<const QRXNumericTerm*>(t)->maxSignificance()
                  : static_cast<const QRXCategoricalTerm*>(t)->maxSignificance();
      xml.startElem("DataField");
      xml.writeAttr("name", termFieldName(t), 1);
      xml.writeAttr("optype", numeric ? "continuous" : "categorical", 0);
      if (significance != QRX_MISSING_REAL) writeReal(xml, "x-significance", significance);
      xml.endElem("DataField");
    }
    xml.startElem("DataField");
    xml.writeAttr("name", mvTargetField.c_str(), 1);
    xml.writeAttr("optype", "continuous", 0);
    xml.endElem("DataField");
    xml.endElem("DataDictionary");

    xml.startElem("RegressionModel");
    if (mvModelName != nullptr) xml.writeAttr("modelName", mvModelName->c_str(), 1);
    xml.writeAttr("functionName", "regression", 0);
    xml.writeAttr("algorithmName", "polynomialRegression", 0);
    // One squared term is enough to change the type: exponents 1 and 2 give the polynomial name,
    // exponent 1 alone the linear one.
    xml.writeAttr("modelType", table.getHighestExponent() > 1 ? "stepwisePolynomialRegression"
                                                              : "linearRegression",
                  0);
    xml.writeAttr("targetFieldName", mvTargetField.c_str(), 1);
    writeMiningSchema(xml);
    xml.startElem("RegressionTable");
    writeReal(xml, "intercept", table.getIntercept());
    for (const QRXRegressionTerm* t : terms) {
      if (t->getKind() == QRXRegressionTerm::numeric)
        writeNumericPredictors(*static_cast<const QRXNumericTerm*>(t), xml, root);
      else
        writeCategoricalPredictors(*static_cast<const QRXCategoricalTerm*>(t), xml);
    }
    xml.endElem("RegressionTable");
    xml.endElem("RegressionModel");

    // The whole extension depends on both tables being present. Without either of them the R²
    // figures, standard error and Durbin-Watson values are not written, even when they are set.
    if (mvAnova != nullptr && mvFitting != nullptr) {
      xml.startElem("Extension");
      // Opened only when at least one figure exists, so the element is never empty.
      if (mvRSquared != nullptr || mvAdjustedRSquared != nullptr) {
        xml.startElem("X-modelQuality");
        if (mvRSquared != nullptr) writeReal(xml, "x-rSquared", *mvRSquared);
        if (mvAdjustedRSquared != nullptr)
          writeReal(xml, "x-adjustedRSquared", *mvAdjustedRSquared);
        // Readers take the figures from elements named after them, so each
        // is written once more that way: the model reads back with its R².
        const struct {
          const char* name;
          const double* value;
        } figures[2] = {{"x-rSquared", mvRSquared.get()},
                        {"x-adjustedRSquared", mvAdjustedRSquared.get()}};
        // An R² of 0.9 thus appears as an attribute of X-modelQuality and again as an x-rSquared
        // element carrying an attribute of the same name. The null test is repeated because one
        // figure may be set without the other.
        for (const auto& figure : figures) {
          if (figure.value == nullptr) continue;
          xml.startElem(figure.name);
          writeReal(xml, figure.name, *figure.value);
          xml.endElem(figure.name);
        }
        xml.endElem("X-modelQuality");
      }
      xml.startElem("X-additionalVisualizerInformation");
      writeReal(xml, "x-standardError", mvStandardError);
      writeReal(xml, "x-confidenceLevel", mvConfidenceLevel);
      writeReal(xml, "x-durbinWatsonProbability", mvDurbinWatsonProbability);
      xml.writeAttr("x-durbinWatsonLag", mvDurbinWatsonLag);
      mvAnova->writeXML(xml);
      // The fitting table gets its enclosing element here, whereas the ANOVA table is written
      // straight into the visualizer element.
      xml.startElem("X-fittingTable");
      mvFitting->writeXML(xml);
      xml.endElem("X-fittingTable");
      xml.endElem("X-additionalVisualizerInformation");
      xml.endElem("Extension");
    }
    xml.endElem("PMML");
  }
  // Success is reported only after the commit; the earlier returns leave without one.
  if (!output.commit()) return qrxRegError(QRX_REG_MSG_FILE_WRITE);
  return 0;
}
