/*
 * Fills tree run parameters from a record source and plain field names, and takes a new classifier
 * through preparation, build and finish, stopping at the first negative status.
 */
#include "TreeBuildRun.h"

#include "QRXDataInput.h"
#include "QRXString.h"
#include "TreeClassifierGlobal.h"

TreeRunParameters::TreeRunParameters(QRXDataSourceInput* source, const std::vector<std::string>& inputFields,
                                     const std::string& classField, QRX_UseMode mode) {
  mvDataSource = source;
  mvUseMode = mode;
  mvProdDistributions = 0;
  // One slot more than the input fields, for the class field: two inputs give three slots.
  mvInputFields = new QRXArray<char*>(nullptr, static_cast<int32_t>(inputFields.size()) + 1);
  for (const std::string& name : inputFields) mvInputFields->addAsLast(qrxNewStr(name.c_str()));
  mvInputFields->addAsLast(qrxNewStr(classField.c_str()));
  mvClassField = qrxNewStr(classField.c_str());
}

TreeRunParameters::~TreeRunParameters() = default;

short qrxTreeBuildRun(TreeClassifierGlobal& global, std::unique_ptr<SPRINTClassifier>& classifier) {
  short status = 0;
  // The new classifier is constructed before reset deletes one the caller still held.
  classifier.reset(new SPRINTClassifier(status, &global));
  if (status < 0) return status;
  if ((status = classifier->prepareBuild()) < 0) return status;
  if ((status = classifier->buildTree()) < 0) return status;
  return classifier->finishBuild();
}
