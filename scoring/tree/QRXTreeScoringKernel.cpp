/*
 * Opens a PMML tree model, scores records against it and frees it again, for a classification and
 * a regression kernel that differ mainly in what they check on opening. Both pass their calls to a
 * shared model object, which owns the classifier and its global state and fills the active field
 * array that the kernel lends it by reference. Opening comes before scoring, and a registration
 * function makes both kernels available through the factory.
 */
#include "QRXTreeScoringKernel.h"

#include "QRXDOMDocument.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXKernelFactory.h"
#include "QRXMsg.h"
#include "QRXScoringResult.h"
#include "QRXTreeKernelTexts.h"
#include "QRXTreeTexts.h"
#include "SPRINTClassifier.h"
#include "TreeClassifierGlobal.h"

QRXTreeKernelModel::QRXTreeKernelModel() : classifier(nullptr), global(nullptr), scoreDistributions(0) {}

// The active field array is not freed here, as the model only sees it by reference. The kernels'
// destructors therefore call close first, which leaves null pointers for these deletes.
QRXTreeKernelModel::~QRXTreeKernelModel() {
  delete classifier;
  delete global;
}

short QRXTreeKernelModel::open(QRXDMemData pmml, const QRXLangContext* context,
                               QRXArray<QRXField*>*& fields, QRXScoringKernel* kernel) {
  // Dropping the earlier model first allows a repeated open. Each pointer is nulled at once
  // because a failing return below leaves it to a later open or close, which would otherwise
  // delete it twice.
  delete global;
  global = nullptr;
  delete classifier;
  classifier = nullptr;
  delete fields;
  fields = nullptr;

  global = new TreeClassifierGlobal;
  global->scoringMode = 1;
  global->keepUnknownCategories = 1;
  global->confidenceOutput = 1;
  short status = 0;
  classifier = new SPRINTClassifier(status, global);
  if (status < 0) return status;

  scoreDistributions = 1;
  last.label.clear();
  // The nodes are read once, into the classifier's own tree: as DOM nodes
  // they would cost most of the open. The dictionary's and the schema's
  // fields are read once too.
  static const char* const rules[] = {tree::tagNode,       tree::tagTreeModel,     tree::tagDataField,
                                      tree::tagDataDictionary, tree::tagMiningField, tree::tagMiningSchema,
                                      nullptr};
  QRXDOMDocument document;
  status = QRXDOMDocument::parseKeeping(pmml, context, rules, document);
  // When the kept fields fail this check, the text is parsed again with the node pair alone.
  // Assigning an empty document first drops the result of the first parse.
  if (status >= 0 && !keptFieldsReadAlike(document.keptElements())) {
    document = QRXDOMDocument();
    status = QRXDOMDocument::parseKeeping(pmml, context, tree::tagNode, tree::tagTreeModel, document);
  }
  // The kernel may be told that the text is done only after this point, since the second parse
  // above still reads pmml.
  if (status < 0) return status;
  // The document holds copies of all it needs: the text can go now.
  if (kernel != nullptr) kernel->textDone();
  status = classifier->readTreeXML(document, scoreDistributions, 1, fields);
  if (status < 0) return status;
  classifier->normaliseCosts();
  return classifier->adoptTree(document);
}

short QRXTreeKernelModel::score(QRXScoringResult* result) {
  // A null result also gives -2, not just a missing tree.
  if (classifier == nullptr || classifier->treeRoot() == nullptr || result == nullptr) return -2;
  result->resetText();
  const QRXClaScoringResult* cla = result->castCla();
  if (cla != nullptr && !cla->wantClassId()) return 0;
  // last outlives the call, so confidence and label are reset here to keep one record's prediction
  // from showing up in the next.
  last.confidence = -1.0;
  last.label.clear();  // keeps its buffer: no allocation per record
  return classifier->scoreRecord(&last, scoreDistributions, result);
}

void QRXTreeKernelModel::close(QRXArray<QRXField*>*& fields) {
  delete classifier;
  classifier = nullptr;
  delete global;
  global = nullptr;
  delete fields;
  fields = nullptr;
}

QRXTreeClaScoringKernel::QRXTreeClaScoringKernel() { built = 1; }

// Closing twice is harmless: close nulls what it deletes, so this also works after an explicit
// close().
QRXTreeClaScoringKernel::~QRXTreeClaScoringKernel() { mvModel.close(activeFields); }

short QRXTreeClaScoringKernel::open(QRXDMemData pmml, QRXLangContext* context) {
  const short status = mvModel.open(pmml, context, activeFields, this);
  if (status < 0) return status;
  // A continuous predicted field would give every record an empty result.
  if (!mvModel.global->classification) {
    // The target can be null, in which case the message carries an empty field name.
    const QRXDTreeFeature* target = mvModel.classifier->feature(mvModel.classifier->classFeature());
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgContinuousClass,
                             target != nullptr ? target->name().asQRXString().c_str() : "");
  }
  for (const char* label : mvModel.classifier->classTexts()) classLabels.push_back(QRXString(label));
  return 0;
}

short QRXTreeClaScoringKernel::score(QRXScoringResult* result) { return mvModel.score(result); }

short QRXTreeClaScoringKernel::close() {
  mvModel.close(activeFields);
  return 0;
}

QRXTreeRegScoringKernel::QRXTreeRegScoringKernel() { built = 1; }

QRXTreeRegScoringKernel::~QRXTreeRegScoringKernel() { mvModel.close(activeFields); }

short QRXTreeRegScoringKernel::open(QRXDMemData pmml, QRXLangContext* context) {
  const short status = mvModel.open(pmml, context, activeFields, this);
  // A positive status from the model is reported as 0, as the classification kernel does too.
  return status < 0 ? status : 0;
}

short QRXTreeRegScoringKernel::score(QRXScoringResult* result) { return mvModel.score(result); }

short QRXTreeRegScoringKernel::close() {
  mvModel.close(activeFields);
  return 0;
}

// Must run before the factory is asked for a tree kernel. Each creator call returns a new kernel
// that still has to be opened.
void qrxRegisterKernels_tree() {
  QRXKernelFactory::setCreator(QRX_KK_TREE_CLA, []() -> QRXScoringKernel* { return new QRXTreeClaScoringKernel; });
  QRXKernelFactory::setCreator(QRX_KK_TREE_REG, []() -> QRXScoringKernel* { return new QRXTreeRegScoringKernel; });
}
