// A small driver of the tree build and test roads for callers that hold a
// record source and field names rather than a mining document: the run's
// parameters, then prepareBuild, buildTree and finishBuild (pruning and
// marks) of a SPRINT classifier, or a test run over a tree.
//
// Ownership: TreeRunParameters owns the record source and the field names
// it is given; the caller owns the global and the classifier.
//
// Header only, so that a caller of a library that holds the tree code gets
// the driver without the library exporting it.
//
// Thread safety: one run per global; runs on different globals may run at
// the same time.
#ifndef QRX_TREE_BUILD_RUN_H
#define QRX_TREE_BUILD_RUN_H

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "QRXClassificationParameters.h"
#include "QRXDClassificationResult.h"
#include "QRXDataInput.h"
#include "QRXNumericField.h"
#include "QRXUXMLostream.h"
#include "QRXString.h"
#include "SPRINTClassifier.h"
#include "TreeClassifierGlobal.h"

class TreeRunParameters : public QRXTreeClassifParameters {
 public:
  // The input fields in order; the class field is named last.
  TreeRunParameters(QRXDataSourceInput* source, const std::vector<std::string>& inputFields,
                    const std::string& classField, QRX_UseMode mode) {
    mvDataSource = source;
    mvUseMode = mode;
    mvProdDistributions = 0;
    mvInputFields = new QRXArray<char*>(nullptr, static_cast<int32_t>(inputFields.size()) + 1);
    for (const std::string& name : inputFields) mvInputFields->addAsLast(qrxNewStr(name.c_str()));
    mvInputFields->addAsLast(qrxNewStr(classField.c_str()));
    mvClassField = qrxNewStr(classField.c_str());
  }
  // Whether a test run keeps the nodes' value distributions for the model.
  void setProduceDistributions(int on) { mvProdDistributions = on; }
};

// A test run over the global's data input: the nodes' distributions, when
// the global keeps them, then the test (count flag as for testTree). Its
// status.
inline short qrxTreeTestRun(TreeClassifierBase& classifier, int countFlag) {
  const short status = classifier.createDistributions();
  if (status < 0) return status;
  return classifier.testTree(countFlag);
}

// Grows a tree over the global's parameters (global.parameters set, its
// data input not yet opened): the classifier is created, prepared, built
// and finished. Its status; the classifier is kept for the caller either
// way.
inline short qrxTreeBuildRun(TreeClassifierGlobal& global, std::unique_ptr<SPRINTClassifier>& classifier) {
  short status = 0;
  classifier.reset(new SPRINTClassifier(status, &global));
  if (status < 0) return status;
  if ((status = classifier->prepareBuild()) < 0) return status;
  if ((status = classifier->buildTree()) < 0) return status;
  return classifier->finishBuild();
}

// Writes the tree as a PMML TreeModel named name through the decision-tree
// model, with the data dictionary of the global's data input (a test run
// over it gives the fields their ranges). The classifier is handed to the
// result that writes it and deleted with it. Its status.
inline short qrxTreeWritePMML(TreeClassifierGlobal& global, std::unique_ptr<SPRINTClassifier>& classifier,
                              const char* name, std::ostream& text) {
  if (global.dataInput == nullptr || classifier == nullptr) return -2;
  QRXDClassificationResult result;
  result.setResultType(QRX_RT_TREE_CLASSIF);
  result.updateName(name);
  std::unique_ptr<QRXArray<QRXNumericField*>> continuous(global.dataInput->getContinuousFields());
  std::unique_ptr<QRXArray<QRXField*>> discrete(global.dataInput->getDiscreteFields());
  short status = result.initialize(continuous.get(), discrete.get(), nullptr, nullptr);
  if (status < 0) return status;
  result.setTreeClassifier(classifier.release());
  QRXUXMLostream out(text, 0);
  return result.saveResultsXML(out);
}

#endif
