#include "SPRINTClassifier.h"

#include "TreeClassifierGlobal.h"

SPRINTClassifier::SPRINTClassifier(short& status, TreeClassifierGlobal* global)
    : TreeClassifierBase(status, global), mvInMemory(global->fileMode == 0) {
  const size_t attributes = global->featureCount > 0 ? static_cast<size_t>(global->featureCount) : 0;
  mvFlags[0].assign(attributes, 0);
  mvFlags[1].assign(attributes, 0);
  mvFlags[2].assign(attributes, 1);
}

SPRINTClassifier::~SPRINTClassifier() { finishTree(); }

short SPRINTClassifier::growTree() { return -2; }

short SPRINTClassifier::setupLists(float) { return -2; }
