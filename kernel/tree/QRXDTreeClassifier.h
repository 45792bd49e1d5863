// QRXDTreeClassifier: one decision tree as the kernel knows it.
//
// The classifier holds the feature list (input features in order, the class
// feature last), their value dictionaries, the node tree, and the cost
// matrices in its settings. It reads a PMML TreeModel, of this system or of
// another producer, PMML 1.1 or later, and writes its parts back as PMML or
// as the text tree. The tree kernels derive their classifier from it, read
// a model once with readTreeXML and then walk the nodes for every record:
// every value a walk needs (feature positions, thresholds as floats, value
// sets as dictionary indices) is prepared while the tree is read.
//
// Ownership: the classifier owns its features, the feature list, the
// feature DOM list, the active-field and importance arrays, the root, the
// input field list and the result object; the settings only when it was
// given their ownership. A classification result that is handed the
// classifier (setTreeClassifier) owns it from then on; it must not be the
// classifier's own result object. A tree of another producer keeps predicate
// elements of the document it was read from, which must outlive it.
//
// Statuses: 0 success, -2 for a failure reported through the message
// service (component Kernel).
//
// Thread safety: one thread at a time.
#ifndef QRX_DTREE_CLASSIFIER_H
#define QRX_DTREE_CLASSIFIER_H

#include <cstdint>
#include <iosfwd>
#include <vector>
#include <xercesc/dom/DOM.hpp>

#include "QRXArray.h"
#include "QRXDClassificationResult.h"
#include "QRXDTreeArray.h"
#include "QRXDTreeNode.h"
#include "qrxexport.h"

class FeatureDOMList;
class IString;
class QRXDOMDocument;
class QRXDTreeFeature;
class QRXDTreeGlobal;
class QRXDTreeHashTable;
class QRXField;
class QRXUXMLostream;
class TreeElement;

class QRX_EXPORT QRXDTreeClassifier : public QRXDTreeWriter {
 public:
  explicit QRXDTreeClassifier(QRXDTreeGlobal* global);
  QRXDTreeClassifier(const QRXDTreeClassifier&) = delete;
  QRXDTreeClassifier& operator=(const QRXDTreeClassifier&) = delete;
  ~QRXDTreeClassifier() override;

  short setTreeGlobalObjOwnership(int32_t owns) {
    mvOwnsGlobal = owns;
    return 0;
  }

  // The old result is not deleted.
  short setClassificationResult(QRXDClassificationResult* result) {
    mvResult = result;
    return 0;
  }
  QRXDClassificationResult* getClassificationResult() const { return mvResult; }

  // --- reading PMML ------------------------------------------------------------
  // Reads a PMML tree model: its front into a new result object, the
  // features (featureList 1; with 0 they must exist and only this system's
  // models of PMML 2.0 or later are accepted), the dictionaries, the cost
  // matrices and the tree. feederFields becomes a new list of the fields a
  // record feeder must supply (featureList 1 only; the caller owns it).
  // scoreDistributions is set to 0 when a node has no ScoreDistribution.
  short readTreeXML(QRXDOMDocument& document, int& scoreDistributions, int featureList,
                    QRXArray<QRXField*>*& feederFields);
  // The first child element of that name of parent handed to the result's
  // reader; a missing one is error 2530.
  short readPMMLHeader(QRXDOMDocument& document, const xercesc::DOMNode* parent);
  short readDataDictionary(QRXDOMDocument& document, const xercesc::DOMNode* parent);
  short readMiningSchema(QRXDOMDocument& document, const xercesc::DOMNode* parent);
  // Optional: 0 without one.
  short readTransfoDictionary(QRXDOMDocument& document, const xercesc::DOMNode* parent);
  // Every DerivedField child in order; the last one's status.
  short readDerivedFields(QRXDOMDocument& document, const xercesc::DOMNode* parent);
  // 1 when the first Header's copyright does not begin with this system's
  // notice (or there is none); also kept.
  int32_t isNonBraltoModel(const QRXDOMDocument& document);
  // 0 for version "1.1", else 1; the PMML version (1 or 2) is kept here and
  // in the settings.
  int32_t isPMML20(const QRXDOMDocument& document);
  // Features from the fields (class field last): categorical and two-valued
  // fields give categorical features, numeric ones continuous features,
  // fields of other types none. For another producer's model the feature
  // DOM list is built too.
  short genFtrList(const QRXArray<QRXField*>* inputs, const QRXField* classField);
  // Dictionaries from the fields' category texts, the class dictionary from
  // the class field's.
  short updateHashTables(const QRXArray<QRXField*>* inputs, const QRXField* classField);
  short updateHashTablesNonBralto(const QRXDOMDocument& document);
  short updateHashTablesBralto(const QRXDOMDocument& document);
  short initFtrStatForTest(const QRXDOMDocument& document);
  short crtClassFtrHashTable(const QRXDOMDocument& document);
  // The same two over elements gathered before: the predicates, and the
  // Node and ScoreDistribution elements, each list in document order.
  short updateHashTablesNonBralto(const QRXDOMDocument& document, const std::vector<TreeElement>& predicates);
  short crtClassFtrHashTable(const QRXDOMDocument& document, const std::vector<TreeElement>& nodes,
                             const std::vector<TreeElement>& distributions);
  short readCostMatrixXML(const QRXDOMDocument& document);
  // Reads the root and its subtree from the TreeModel; on failure the
  // node's own message (8660 when it reported none).
  short readRoot(const QRXDOMDocument& document, int& scoreDistributions);
  short markActiveFields();
  // The dictionary of a categorical or classification feature at position
  // 0 .. classFeature, else null.
  QRXDTreeHashTable* getFtrHashTable(short& ignored, int32_t position) const;

  // --- build and test runs ------------------------------------------------------------
  // The features from the run's parameters (the settings' parameters): the
  // data input (the validation data when the settings ask for it) is opened,
  // the input fields come first, the class field last. 0, the data input's
  // negative status, or -2 after 8450 when no class field is among them.
  short readSettings();
  // Initializes the parameters' result with the data input's continuous and
  // discrete fields; its status (-2 without parameters or result).
  short initializeResult();

  // --- text form -----------------------------------------------------------------
  void printClassificationTree(int argc, const char* const* argv, const char* title,
                               std::ostream& out) const;
  void printHeader(int argc, const char* const* argv, std::ostream& out) const;
  void printRules(int argc, const char* const* argv, std::ostream& out) const;
  void printDistr(const char* title, std::ostream& out) const;
  bool findFilePosition(std::istream& in, const char* title);
  // Reads a text tree file; 0, or -2 with message 8404, 8405, 8406 or 8408.
  short readTree(const char* title, std::istream& in, bool reset);

  // --- test statistics -------------------------------------------------------------
  // A new test result in the settings whose labels are the class texts
  // (none for a regression tree).
  short createTestResult();
  // The settings' error rate in percent from the test counts; kept when
  // nothing was counted.
  short calculateErrorRate();
  int32_t correctClassificationSum() const;

  // --- PMML output ---------------------------------------------------------------
  // Extension with the confusion and cost matrices, when the settings have
  // a test result or a cost matrix; a failure shows in the stream's state.
  void writeTreeModelExtXML(QRXUXMLostream& out) override;
  short writeConfusionMatrixXML(QRXUXMLostream& out) const;
  short writeCostMatrixXML(QRXUXMLostream& out) const;
  short writeMiningSchemaXML(QRXUXMLostream& out) override;
  // The root's ModelStats and its nodes (identifier "1").
  short writeModelStatsXML(QRXUXMLostream& out) override;
  short saveNodesXML(QRXUXMLostream& out) override;
  // Use mode 1, or a run on validation data.
  int isValidationRun() const override;

  // --- members -------------------------------------------------------------------
  int32_t otherProducer() const { return mvOtherProducer; }
  int32_t pmmlVersion() const { return mvPmmlVersion; }
  QRXDTreeFeatureList* features() const { return mvFeatures; }
  QRXDTreeFeature* feature(int32_t i) const;
  const bool* activeFields() const { return mvActiveFields; }
  double* importance() const { return mvImportance; }
  // Takes over an array of one value per input feature.
  void setImportance(double* importance);
  FeatureDOMList* featureDOMList() const { return mvFeatureDOMList; }
  int32_t classCount() const { return mvClassCount; }
  int32_t classFeature() const { return mvClassFeature; }
  QRXDTreeNodeCl* root() const { return mvRoot; }
  // Takes over a root (the old tree is deleted).
  void setRoot(QRXDTreeNodeCl* root);
  QRXDTreeGlobal* global() const { return mvGlobal; }
  // The class dictionary, or null for a regression tree.
  QRXDTreeHashTable* classDictionary() const;
  // The text of class index i, "" when there is none.
  const char* classText(int32_t i) const;

 protected:
  // New cost matrices, 0.0 on the diagonal and 1.0 elsewhere.
  short readCostMatrix();
  // The root a PMML tree is read into; its children are of its kind
  // (QRXDTreeNodeCl::newChild).
  virtual QRXDTreeNodeCl* newRoot();
  QRXDTreeFeature* newFeature(const IString& name, int32_t fieldType, bool classFeature);
  void deleteFeatures();
  short genFeederFields(QRXArray<QRXField*>*& out);
  // Features for the settings' fields: inputs at 0 .. classFeature - 1,
  // then the class feature when the settings have a class field.
  void updateFieldInfo();
  short genInputFields();

  int32_t mvOtherProducer;
  int32_t mvPmmlVersion;
  QRXDTreeFeatureList* mvFeatures;
  bool* mvActiveFields;
  double* mvImportance;
  FeatureDOMList* mvFeatureDOMList;
  int32_t mvClassCount;
  int32_t mvClassFeature;
  QRXDTreeNodeCl* mvRoot;
  QRXArray<QRXField*>* mvInputFields;
  QRXDTreeGlobal* mvGlobal;
  int32_t mvOwnsGlobal;
  QRXDClassificationResult* mvResult;
};

#endif
