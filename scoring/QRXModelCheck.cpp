/*
 * Decides whether a model may be imported for a mining function, and tells whether its predicted
 * field is categorical. The check compares the PMML version with a lower limit, looks the model
 * type up in a table, and then opens the model for a trial whose result is discarded. The first
 * step that fails ends the check with a negative status. The overload for a headed model wraps it
 * as a source and takes the same path, and the request to keep the parse has to come before that.
 */
#include "QRXModelCheck.h"

#include <cstring>

#include "QRXContextObject.h"
#include "QRXModelOpen.h"
#include "QRXOpenedModel.h"
#include "QRXHeadedModelSource.h"
#include "QRXTreeTexts.h"

using namespace qrxscoring;

namespace {

// One function with the model types it accepts. Only the first count entries of types are read, so
// count has to grow with the list. In the clustering row the six unused places are 0, and count 2
// keeps a type 0 from matching them.
struct ImportBlock {
  QRX_MiningFunction function;
  int32_t message;  // noted when the function asks for this block and no type fits
  int32_t types[8];
  int32_t count;
};

// Tried in this order; function 0 tries all of them.
const ImportBlock kImportBlocks[] = {
    {QRX_MF_CLUSTERING, kMsgNotClustering, {10, 13}, 2},
    {QRX_MF_CLASSIFICATION, kMsgNotClassification, {4, 7, 31}, 3},
    {QRX_MF_PREDICTION, kMsgNotPrediction, {16, 18, 24, 30, 35, 36, 37}, 7},
    {QRX_MF_ASSOCIATION, kMsgNotAssociation, {1}, 1}};

const int32_t kAssociationType = 1;
const int32_t kRefusedTreeType = 5;

bool accepts(const ImportBlock& block, int32_t type) {
  for (int32_t i = 0; i < block.count; ++i)
    if (block.types[i] == type) return true;
  return false;
}

}  // namespace

short qrxCheckModel(QRXContextObject& context, QRXModelSource& model, QRX_MiningFunction function) {
  // Starts above the limit, so a source that succeeds without setting a version is not refused
  // here.
  double version = 5.0;
  short status = model.getPMMLVersion(version);
  // The version is judged only after a successful read. A failed read keeps its own status, which
  // is returned below without a message from here.
  if (status >= 0 && version < 1.1) {
    const QRXString text = QRXString::fromRealCDecimal(version, 2);
    context.generateSqlQrxException(kMsgPMMLVersion, QRX_SEV_ERROR, text.c_str(), nullptr);
    status = QRX_SEV_ERROR;
  }
  if (status < 0) return status;

  int32_t type = 0;
  status = model.getType(type);
  if (status < 0) return status;

  bool accepted = false;
  int32_t noted = 0;
  // For QRX_MF_ANY with type 18, the first two rows do not match and the prediction row accepts
  // it. For classification with type 18, only the classification row is tried, and its message is
  // noted.
  for (const ImportBlock& block : kImportBlocks) {
    if (function != QRX_MF_ANY && function != block.function) continue;
    if (accepts(block, type)) {
      accepted = true;
      break;
    }
    // This type gets its own message, under QRX_MF_ANY too: the rows after this one note nothing
    // then, so the message survives to the end of the loop.
    if (block.function == QRX_MF_CLASSIFICATION && type == kRefusedTreeType) {
      noted = kMsgTypeNotImportable;
    } else if (function == block.function) {
      if (block.function == QRX_MF_CLUSTERING) {
        context.generateSqlQrxException(block.message, QRX_SEV_ERROR, nullptr, nullptr);
        return QRX_SEV_ERROR;
      }
      noted = block.message;
    }
    if (function == block.function) break;
  }
  if (!accepted) {
    // Nothing is noted when QRX_MF_ANY finds no row for the type, or when the function has no row
    // at all. Both cases report kMsgNoKernel.
    context.generateSqlQrxException(noted != 0 ? noted : kMsgNoKernel, QRX_SEV_ERROR, nullptr,
                                    nullptr);
    return QRX_SEV_ERROR;
  }
  if (type == kAssociationType) return status;

  // Only the status of the trial open counts. The opened model belongs to this function and is
  // deleted at once; deleting null after a failed open does nothing.
  QRXOpenedModel* opened = qrxModelOpen(status, &context, model, function, nullptr);
  delete opened;
  return status;
}

// Takes the name of the first predicted MiningField, then lets the first DataField of that name
// decide. Whatever is missing on the way gives 0, the same answer as a field that is not
// categorical.
int qrxHasCategoricalPredictor(QRXDOMDocument* document, QRXDOMDocument::DOMElement* modelElement) {
  if (document == nullptr || modelElement == nullptr) return 0;
  QRXDOMDocument::DOMNodeList* fields = nullptr;
  if (document->getElementsByTagName(modelElement, QRXString("MiningField"), fields) < 0 ||
      fields == nullptr)
    return 0;
  QRXString predicted;
  bool found = false;
  for (XMLSize_t i = 0; i < fields->getLength() && !found; ++i) {
    const xercesc::DOMNode* field = fields->item(i);
    QRXString usage;
    if (document->getAttributeValue(field, QRXString("usageType"), usage) < 0) continue;
    if (std::strcmp(usage.c_str(), "predicted") != 0) continue;
    // A predicted field whose name cannot be read is passed over, and the search goes on to the
    // next one.
    if (document->getAttributeValue(field, QRXString("name"), predicted) < 0) continue;
    found = true;
  }
  if (!found) return 0;

  QRXDOMDocument::DOMElement* dictionary =
      document->getUniqueElementByTagName(QRXString("DataDictionary"));
  if (dictionary == nullptr) return 0;
  QRXDOMDocument::DOMNodeList* dataFields = nullptr;
  if (document->getElementsByTagName(dictionary, QRXString("DataField"), dataFields) < 0 ||
      dataFields == nullptr)
    return 0;
  for (XMLSize_t i = 0; i < dataFields->getLength(); ++i) {
    const xercesc::DOMNode* field = dataFields->item(i);
    QRXString name;
    if (document->getAttributeValue(field, QRXString("name"), name) < 0) continue;
    if (std::strcmp(name.c_str(), predicted.c_str()) != 0) continue;
    int32_t numeric = 0;
    document->getAttributeValue(field, QRXString("x-isNumeric"), numeric);
    QRXString optype;
    if (document->getAttributeValue(field, QRXString("optype"), optype) < 0) return 0;
    // Both conditions must hold: a categorical field with x-isNumeric 1 gives 0.
    return qrxStrcmp(optype.c_str(), "categorical") == 0 && numeric == 0 ? 1 : 0;
  }
  return 0;
}

void qrxCheckAlongFacts(QRXHeadedModel& model) {
  // The parses the tree and regression kernels open with: their nodes and
  // tables, and for their models the dictionary's and the schema's fields.
  // The other kernels take it too: it keeps nothing for their models.
  static const char* const rules[] = {tree::tagNode,       tree::tagTreeModel,     "RegressionTable",
                                      "RegressionModel",   tree::tagDataField,     tree::tagDataDictionary,
                                      tree::tagMiningField, tree::tagMiningSchema, nullptr};
  // Both lists end in a null pointer, so a new tag has to go before it.
  static const char* const fieldModels[] = {tree::tagTreeModel, "RegressionModel", nullptr};
  model.parseAlongFacts(rules, fieldModels);
}

short qrxCheckModel(QRXContextObject& context, QRXHeadedModel& model, QRX_MiningFunction function) {
  QRXHeadedModelSource source(model);
  return qrxCheckModel(context, source, function);
}
