// Agents restored from PMML: the model description of the document into a
// neural result, and the agent from the text its "X-QRXCheckSection" holds.
// The text is read in the classic form on a stream of its own; the
// process's locale is never switched.
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "QRXDOMDocument.h"
#include "QRXField.h"
#include "QRXNumericField.h"
#include "QRXMsg.h"
#include "QRXNeuralAgents.h"
#include "QRXString.h"
#include "TRVFilter.h"

namespace {

constexpr int32_t kNeuralModelUnreadable = 4405;

// The first field with that usage indicator, or null.
const QRXField* neuralFieldWithUsage(const QRXDResult& result, QRXFieldResIndicator usage) {
  // The continuous fields are searched before the discrete ones, so a numeric field with the usage
  // wins over a discrete one. Entry i of an indicator array belongs to field i; a field beyond the
  // end of a shorter indicator array is passed over.
  const QRXArray<QRXNumericField*>* numeric = result.getContinuousFields();
  const QRXArray<QRXFieldResIndicator>* numericUse = result.getContFieldIndicators();
  for (int32_t i = 0; numeric != nullptr && numericUse != nullptr && i < numeric->size(); ++i)
    if (i < numericUse->size() && (*numericUse)[i] == usage) return (*numeric)[i];
  const QRXArray<QRXField*>* discrete = result.getDiscreteFields();
  const QRXArray<QRXFieldResIndicator>* discreteUse = result.getDiscFieldIndicators();
  for (int32_t i = 0; discrete != nullptr && discreteUse != nullptr && i < discrete->size(); ++i)
    if (i < discreteUse->size() && (*discreteUse)[i] == usage) return (*discrete)[i];
  return nullptr;
}

// Data dictionary, the one NeuralNetwork's mining schema and model
// statistics, and its model name. 0 or negative.
short neuralReadModelInfo(QRXDResult& result, QRXDOMDocument& doc) {
  // The dictionary is read before the mining schema, because the mining fields of PMML refer to
  // data fields by name.
  const xercesc::DOMElement* dictionary = doc.getUniqueElementByTagName(QRXString("DataDictionary"));
  if (dictionary == nullptr) return -2;
  short rc = result.readDataDictionary(doc, dictionary);
  if (rc < 0) return rc;
  const xercesc::DOMElement* model = doc.getUniqueElementByTagName(QRXString("NeuralNetwork"));
  if (model == nullptr) return -2;
  xercesc::DOMElement* schema = nullptr;
  if (doc.getFirstElementChildWithName(model, QRXString("MiningSchema"), schema) < 0 || schema == nullptr)
    return -2;
  if ((rc = result.readMiningSchema(doc, schema)) < 0) return rc;
  // Statistics are optional: a model without ModelStats goes on, but statistics that are there and
  // cannot be read fail the whole call.
  xercesc::DOMElement* stats = nullptr;
  if (doc.getFirstElementChildWithName(model, QRXString("ModelStats"), stats) >= 0 && stats != nullptr &&
      (rc = result.readModelStats(doc, stats)) < 0)
    return rc;
  QRXString name;
  // The status of this lookup becomes the result of the function, so a negative one fails the read
  // although the fields were loaded.
  rc = doc.getAttributeValue(model, QRXString("modelName"), name);
  if (rc >= 0) result.updateName(name.c_str());
  return rc;
}

// The text of the document's "X-QRXCheckSection" ("" without one) on a
// stream that reads numbers in the classic form.
std::unique_ptr<std::istringstream> neuralCheckSection(QRXDOMDocument& doc) {
  // The unique_ptr frees the returned buffer on leaving. The stream copies the characters, so it
  // can outlive that buffer.
  std::unique_ptr<char[]> text(getnewV6Section(doc));
  auto in = std::make_unique<std::istringstream>(text != nullptr ? text.get() : "");
  // The locale is set before anything is read, so a number such as 0.5 keeps its decimal point
  // whatever the global locale is.
  in->imbue(std::locale::classic());
  return in;
}

// One message for a model description that could not be loaded. A parse failure does not come
// here: both agents return that status as it is.
short neuralUnreadable() {
  QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kNeuralModelUnreadable);
  return -2;
}

}  // namespace

short QRXNeuralClassificationResult::readNeuralModelInfo(QRXDOMDocument& document) {
  const short rc = neuralReadModelInfo(*this, document);
  if (rc < 0) return rc;
  // A field marked as predicted class is preferred and a plainly predicted one is the fallback.
  // With neither there is no class field to name, and the read fails.
  const QRXField* predicted = neuralFieldWithUsage(*this, QRX_FRI_PREDICTED_CLASS);
  if (predicted == nullptr) predicted = neuralFieldWithUsage(*this, QRX_FRI_PREDICTED);
  if (predicted == nullptr) return -2;
  setClassFieldName(predicted->getName());
  return rc;
}

short QRXNeuralPredictionResult::readNeuralModelInfo(QRXDOMDocument& document) {
  const short rc = neuralReadModelInfo(*this, document);
  if (rc < 0) return rc;
  // A prediction has no fallback: just the plain predicted usage names the field.
  const QRXField* predicted = neuralFieldWithUsage(*this, QRX_FRI_PREDICTED);
  if (predicted == nullptr) return -2;
  setPredictedFieldName(predicted->getName());
  return rc;
}

short SegmentationAgent::restoreFromPMML(const QRXDMemData& pmml, const QRXLangContext* context) {
  QRXDOMDocument doc;
  const short parsed = QRXDOMDocument::parseDocument(pmml, 0, context, doc);
  if (parsed < 0) return parsed;
  std::unique_ptr<QRXNeuralClusteringResult> result(new QRXNeuralClusteringResult());
  if (result->loadResults(doc) < 0) return neuralUnreadable();
  const std::unique_ptr<std::istringstream> in = neuralCheckSection(doc);
  // release ends the ownership held here; from this call on the result is in the hands of
  // restoreWithResult.
  return restoreWithResult(result.release(), *in);
}

short NeuralNetworkAgent::restoreFromPMML(const QRXDMemData& pmml, const QRXLangContext* context) {
  QRXDOMDocument doc;
  const short parsed = QRXDOMDocument::parseDocument(pmml, 0, context, doc);
  if (parsed < 0) return parsed;
  // result owns the object through the base class, while r keeps the derived type on which
  // readNeuralModelInfo is declared. On an early return the result is freed.
  std::unique_ptr<QRXDResult> result;
  short rc = 0;
  if (mvRegression) {
    auto* r = new QRXNeuralPredictionResult();
    result.reset(r);
    rc = r->readNeuralModelInfo(doc);
  } else {
    auto* r = new QRXNeuralClassificationResult();
    result.reset(r);
    rc = r->readNeuralModelInfo(doc);
  }
  if (rc < 0) return neuralUnreadable();
  const std::unique_ptr<std::istringstream> in = neuralCheckSection(doc);
  rc = restoreWithResult(result.release(), *in);
  // A class target is coded one of N, as trainSearched sets it up for training. The import exists
  // only after a successful restore, so rc is tested before it is fetched.
  if (rc >= 0 && !mvRegression) getModelAdapter()->getImport()->setTargetOneOfN(1);
  return rc;
}
