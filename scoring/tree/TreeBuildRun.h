// A small driver of the tree build and test roads for callers that hold a
// record source and field names rather than a mining document: the run's
// parameters, then prepareBuild, buildTree and finishBuild (pruning and
// marks) of a SPRINT classifier, or testTree over a tree.
//
// Ownership: TreeRunParameters owns the record source and the field names
// it is given; the caller owns the global and the classifier.
//
// Thread safety: one run per global; runs on different globals may run at
// the same time.
#ifndef QRX_TREE_BUILD_RUN_H
#define QRX_TREE_BUILD_RUN_H

#include <memory>
#include <string>
#include <vector>

#include "QRXClassificationParameters.h"
#include "SPRINTClassifier.h"
#include "qrxexport.h"

class QRXDataSourceInput;
class TreeClassifierGlobal;

class QRX_EXPORT TreeRunParameters : public QRXTreeClassifParameters {
 public:
  // The input fields in order, then the class field (named by the last
  // entry of fields as well as by classField).
  TreeRunParameters(QRXDataSourceInput* source, const std::vector<std::string>& inputFields,
                    const std::string& classField, QRX_UseMode mode);
  ~TreeRunParameters() override;
};

// Grows a tree over the global's parameters (global.parameters set, its
// data input not yet opened): the classifier is created, prepared, built
// and finished. Its status; the classifier is kept for the caller either
// way.
QRX_EXPORT short qrxTreeBuildRun(TreeClassifierGlobal& global, std::unique_ptr<SPRINTClassifier>& classifier);

#endif
