// Reading classification, tree and value-prediction parameters from a
// DataMining document and, for test tasks, from the model to test.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QRXClassificationParameters.h"
#include "QRXDClassificationResult.h"
#include "QRXDMemData.h"
#include "QRXDOMDocument.h"
#include "QRXDPredictionResult.h"
#include "QRXDValueMapping.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXLangContext.h"
#include "QRXMiningParamsTexts.h"
#include "QRXNumericField.h"
#include "qrxgDataMining.h"

using namespace qrxgDataMining;
using namespace qrxmp;

namespace {

// Lists the data fields of the model's fields into targets: every active
// field, and the predicted field (indicator -2) into predicted as well. Classification
// needs a categorical predicted field and skips inactive continuous fields.
short matchModelFields(QRXDBasicDescrStatsResult& statistics, QRXDOMDocument& model,
                       QRXDataSourceInput& data, bool classification, char*& predicted,
                       QRXArray<char*>*& targets) {
  // Comes first because the field lists and indicators below are taken from statistics. predicted
  // must be null on entry: a value already there would count as an earlier predicted field.
  const short read = statistics.readDataDictionaryMiningSchemaModelStats(model, 0, 0);
  if (read < 0) return read;
  // From here on targets is a new list that belongs to the caller's object, even if a later step
  // fails with only some of the names added.
  delete targets;
  targets = new QRXArray<char*>(nullptr, 2);
  // Discrete fields first, then continuous ones.
  struct ModelField {
    // Borrowed from statistics, so an entry is usable only while that object lives.
    const QRXField* field;
    QRXFieldResIndicator indicator;
    bool continuous;
  };
  // One list for both kinds lets a single loop apply the rules. Its order is also the order of the
  // names in targets.
  std::vector<ModelField> modelFields;
  const QRXArray<QRXField*>* discrete = statistics.getDiscreteFields();
  // Runs parallel to the field list, entry i belonging to field i. Without indicators every field
  // counts as active.
  const QRXArray<QRXFieldResIndicator>* discreteIndicators = statistics.getDiscFieldIndicators();
  for (int32_t i = 0; discrete != nullptr && i < discrete->size(); ++i)
    modelFields.push_back({(*discrete)[i], discreteIndicators != nullptr ? (*discreteIndicators)[i] : QRX_FRI_ACTIVE, false});
  const QRXArray<QRXNumericField*>* continuousFields = statistics.getContinuousFields();
  const QRXArray<QRXFieldResIndicator>* continuousIndicators = statistics.getContFieldIndicators();
  for (int32_t i = 0; continuousFields != nullptr && i < continuousFields->size(); ++i)
    modelFields.push_back({(*continuousFields)[i],
                           continuousIndicators != nullptr ? (*continuousIndicators)[i] : QRX_FRI_ACTIVE, true});
  for (const ModelField& m : modelFields) {
    const QRXFieldResIndicator indicator = m.indicator;
    // Other negative indicators drop out here, so past this line a negative value can only mean
    // the predicted field.
    if (indicator < 0 && indicator != QRX_FRI_PREDICTED) continue;
    // Therefore this passes over a continuous predicted field of a classification model. If the
    // model has no other, predicted stays null and the caller ends with 2665.
    if (classification && m.continuous && indicator < 0) continue;
    const char* text = m.field->getAlias();
    QRXField* field = nullptr;
    // The array is the caller's to delete, but its fields stay with the data source, so field can
    // still be used after the delete.
    QRXArray<QRXField*>* dataFields = data.getFields();
    for (int32_t f = 0; f < dataFields->size(); ++f) {
      const char* alias = (*dataFields)[f]->getAlias();
      // Model and data are matched by alias, with case counting. The search doesn't stop at a hit,
      // so of two equal aliases the last one is taken.
      if (alias != nullptr && text != nullptr && std::strcmp(alias, text) == 0) field = (*dataFields)[f];
    }
    delete dataFields;
    if (field == nullptr) return raise(2666, text);
    if (indicator == QRX_FRI_PREDICTED) {
      // A model may name one predicted field only; the message gives the first and the second.
      if (predicted != nullptr) return raise(2663, predicted, text);
      if (classification && !field->isCategorical()) return raise(2664, text);
      if (!classification && field->isCategorical()) return raise(2673, text);
      predicted = qrxNewStr(field->getName());
    }
    // Like every list of the parameters, this one names the data's fields.
    targets->addAsLast(qrxNewStr(field->getName()));
  }
  return 0;
}

// Parses the model of a test document; the parse status.
short parseModel(const QRXDMemData& model, const QRXLangContext* context, QRXDOMDocument& out) {
  // A copy, so that the encoding name can be replaced without touching the caller's context. With
  // utf16BE set the name becomes "UTF-16BE", whatever name the context holds.
  QRXLangContext own;
  if (context != nullptr) {
    own.converter = context->converter;
    own.utf16BE = context->utf16BE;
    own.encodingName = context->utf16BE ? QRXString("UTF-16BE") : context->encodingName;
  }
  // Without a context the parser gets null rather than an empty one.
  const short rc = QRXDOMDocument::parseDocument(model, 0, context != nullptr ? &own : nullptr, out);
  trace("model parse status " + std::to_string(rc), QRXTRC_MOST);
  return rc;
}

bool isTarget(const QRXString& word) { return word.compare(QRXString("target")) == 0; }

}  // namespace

// --- classification -----------------------------------------------------------

short QRXClassificationParameters::readParameterXML(const QRXGDataMining& root, QRXDOMDocument* model) {
  // The base must be read first, because mvUseMode picks the branch and mvDataSource supplies the
  // fields. A test takes its class and input fields from the model, any other mode from the mining
  // settings; both branches meet at the test for a class field.
  const short base = QRXMiningParameters::readParameterXML(root);
  trace(std::string(kBaseReadReturned) + std::to_string(base), QRXTRC_MOST);
  if (base < 0) return base;
  if (mvUseMode == QRX_UM_TEST) {
    if (model == nullptr) return raise(2662);
    // Serves only to match the fields and ends with this branch; the object kept in mvResult is a
    // new one.
    QRXDClassificationResult statistics;
    const short matched =
        matchModelFields(statistics, *model, *mvDataSource, true, mvClassField, mvInputFields);
    if (matched < 0) return matched;
  } else {
    if (model != nullptr) return raise(2661);
    const QRXGMiningSettings* settings = firstMiningSettings(root);
    // Holds every category matrix of the document, so that all are read and checked even if none
    // is used. Those not chosen are freed here, on the error returns too.
    std::vector<std::unique_ptr<QRXDValueMapping>> mappings;
    for (uint32_t i = 0; settings != nullptr && i < settings->getNbOfCategoryMatrices(); ++i) {
      short rc = 0;
      std::unique_ptr<QRXDValueMapping> mapping(newValueMappingXML(settings->getCategoryMatrix(i, rc)));
      if (mapping == nullptr) return QRX_SEV_ERROR;
      // Names must differ because the cost matrix is picked by name below.
      for (const auto& earlier : mappings) {
        if (sameName(earlier->getName(), mapping->getName()))
          return raise(2608, mapping->getName());
      }
      mappings.push_back(std::move(mapping));
    }
    if (settings == nullptr || !settings->containsClasSettings()) return raise(2615);
    short rc = 0;
    const QRXGClasSettings& clas = settings->getClasSettings(rc);
    if (clas.containsCostMatrix()) {
      const QRXString wanted = clas.getCostMatrix(rc);
      for (auto& mapping : mappings) {
        // The null test is needed because release() leaves an empty entry behind in mappings.
        if (mapping != nullptr && wanted.compare(QRXString(mapping->getName())) == 0) {
          delete mvErrorWeights;
          // Ownership passes to this object; reinitStaticVars deletes the matrix.
          mvErrorWeights = mapping.release();
        }
      }
      // A cost matrix that is named but not among the category matrices is an error, not a run
      // without costs.
      if (mvErrorWeights == nullptr) return raise(2660, wanted.c_str());
    }
    // The range is not tested here; checkParameters puts a rate outside 0 to 100 back to 100.
    if (clas.containsCostRate()) mvCostRate = clas.getCostRate(rc);
    for (uint32_t e = 0; e < settings->getNbOfFieldUsageEntries(); ++e) {
      rc = 0;
      const QRXGFieldUsageEntry& entry = settings->getFieldUsageEntry(e, rc);
      const QRXString fieldText = entry.getField(rc);
      const QRXString word = entry.containsUsageType() ? entry.getUsageTypeString(rc) : QRXString("system");
      // Entries without a usage type count as "system" and pass too. Anything else but "target"
      // ends with 2646.
      if (word.compare(QRXString("system")) == 0 || word.compare(QRXString("active")) == 0) continue;
      if (!isTarget(word)) return raise(2646, word.c_str(), fieldText.c_str());
      // Only the target is looked up: one search, not one per entry.
      QRXField* field = nullptr;
      findTrainingField(fieldText.c_str(), &field);
      // A second target is refused even if it names the same field again.
      if (mvClassField != nullptr) return raise(2663, mvClassField, fieldText.c_str());
      if (field == nullptr || !field->isCategorical()) return raise(2664, fieldText.c_str());
      mvClassField = qrxNewStr(field->getName());
    }
    reinit(mvInputFields);
    // Takes every field of the data in its order, the class field included; the usage entries do
    // not narrow the list. The list for a test holds its predicted field as well.
    mvInputFields = new QRXArray<char*>(nullptr, 2);
    QRXArray<QRXField*>* fields = mvDataSource->getFields();
    for (int32_t i = 0; i < fields->size(); ++i) mvInputFields->addAsLast(qrxNewStr((*fields)[i]->getName()));
    delete fields;
  }
  // Reached by a document without a "target" entry and by a model without a usable predicted
  // field.
  if (mvClassField == nullptr) return raise(2665);
  delete mvResult;
  mvResult = new QRXDClassificationResult();
  return 0;
}

// --- tree classification ------------------------------------------------------

short QRXTreeClassifParameters::readParameterXML(const QRXGDataMining& root, QRXDOMDocument* model) {
  const short read = QRXClassificationParameters::readParameterXML(root, model);
  trace("QRXClassificationParameters::readParameterXML returned " + std::to_string(read), QRXTRC_MOST);
  if (read < 0) return read;
  // A test document's tree settings are not read, so the reset values stay.
  if (mvUseMode == QRX_UM_TEST) return 0;
  const QRXGMiningSettings* settings = firstMiningSettings(root);
  short rc = 0;
  // settings needs no null test: outside test mode the parent has already ended with 2615 unless
  // classification settings are present.
  const QRXGClasSettings& clas = settings->getClasSettings(rc);
  if (!clas.containsTreeClasSettings()) return 0;
  const QRXGTreeClasSettings& tree = clas.getTreeClasSettings(rc);
  // Each setting left out keeps its default: depth 0, purity 100, minimum records 0.
  if (tree.containsMaxTreeDepth()) mvMaxTreeDepth = static_cast<int32_t>(tree.getMaxTreeDepth(rc));
  if (tree.containsMaxPurity()) mvPurity = tree.getMaxPurity(rc);
  if (tree.containsMinRecords()) mvMinRecords = static_cast<int32_t>(tree.getMinRecords(rc));
  return 0;
}

// Parses the model first and reads the document only if that worked. The parsed model lives no
// longer than this constructor; the field names taken from it are stored as strings of their own.
// rc must be tested, since the object exists after a failure too.
QRXTreeClassifParameters::QRXTreeClassifParameters(short& rc, const QRXGDataMining& root,
                                                   const QRXDMemData* model,
                                                   const QRXLangContext* context) {
  trace("Entering QRXTreeClassifParameters ctor with XML settings", QRXTRC_BASIC);
  reinitStaticVars();
  QRXDOMDocument document;
  short status = model != nullptr ? parseModel(*model, context, document) : 0;
  if (status >= 0) {
    // document exists even without a model, so null is passed to say that none was given. Reading
    // depends on this to report a missing model with 2662 or an unwanted one with 2661.
    status = readParameterXML(root, model != nullptr ? &document : nullptr);
    trace("QRXTreeClassifParameters::readParameterXML returned " + std::to_string(status), QRXTRC_MOST);
    if (status >= 0) status = keepMiningSettings(root);
  }
  // Must follow the reading, because the result type depends on the use mode.
  setKind(QRX_MC_TREE_CLASSIF, mvUseMode == QRX_UM_TEST ? static_cast<QRX_ResultType>(5)
                                                         : QRX_RT_TREE_CLASSIF);
  trace("Leaving QRXTreeClassifParameters ctor with rc=" + std::to_string(status), QRXTRC_BASIC);
  rc = status;
}

// --- value prediction -----------------------------------------------------------

short QRXPredictionParameters::readParameterXML(const QRXGDataMining& root, QRXDOMDocument* model) {
  const short base = QRXMiningParameters::readParameterXML(root);
  trace(std::string(kBaseReadReturned) + std::to_string(base), QRXTRC_MOST);
  if (base < 0) return base;
  // Only training reads regression settings. Every other mode needs a model, unlike
  // classification, where every mode but the test reads the mining settings.
  if (mvUseMode == QRX_UM_TRAINING) {
    const QRXGMiningSettings* settings = firstMiningSettings(root);
    if (settings == nullptr || !settings->containsRegSettings()) return QRX_SEV_ERROR;
    short rc = 0;
    const QRXGRegSettings& reg = settings->getRegSettings(rc);
    // A document without the value leaves R-squared at 1.0.
    if (reg.containsRSquared()) mvRSquared = reg.getRSquared(rc);
  } else {
    if (model == nullptr) return raise(2662);
    QRXDPredictionResult statistics;
    // Here the matched fields go to mvActiveFields; a list already there is deleted and replaced.
    // The predicted field must not be categorical and is listed among them as well.
    const short matched =
        matchModelFields(statistics, *model, *mvDataSource, false, mvPredictedField, mvActiveFields);
    if (matched < 0) return matched;
  }
  delete mvResult;
  mvResult = new QRXDRegressionResult();
  return 0;
}

// Takes the same course as the tree constructor: reset, parse the model, read, keep the settings,
// set the kind. A negative status skips the steps up to the kind, which is set in any case.
QRXPredictionParameters::QRXPredictionParameters(short& rc, const QRXGDataMining& root,
                                                 const QRXDMemData* model,
                                                 const QRXLangContext* context) {
  trace("Entering QRXPredictionParameters ctor with XML settings", QRXTRC_BASIC);
  reinitStaticVars();
  QRXDOMDocument document;
  short status = model != nullptr ? parseModel(*model, context, document) : 0;
  if (status >= 0) {
    status = readParameterXML(root, model != nullptr ? &document : nullptr);
    trace("QRXPredictionParameters::readParameterXML returned " + std::to_string(status), QRXTRC_MOST);
    if (status >= 0) status = keepMiningSettings(root);
  }
  setKind(QRX_MC_VALUE_PREDICTION, mvUseMode == QRX_UM_TEST ? static_cast<QRX_ResultType>(33)
                                                            : QRX_RT_OTHER_PREDICTION);
  trace("Leaving QRXPredictionParameters ctor with rc=" + std::to_string(status), QRXTRC_BASIC);
  rc = status;
}
