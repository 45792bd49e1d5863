// SPRINTClassifier: the decision-tree classifier of the tree kernels. Both
// scoring kernels create one and score records through its base; building
// a tree from training data level by level over attribute lists comes with
// the tree build, so that growth and list set-up refuse here.
//
// Ownership: the classifier owns its attribute lists and flag arrays (none
// while it only scores); the global is its creator's.
//
// Thread safety: one thread at a time.
#ifndef QRX_SPRINT_CLASSIFIER_H
#define QRX_SPRINT_CLASSIFIER_H

#include <cstdint>
#include <vector>

#include "TreeClassifierBase.h"
#include "qrxexport.h"

class QRX_EXPORT SPRINTClassifier : public TreeClassifierBase {
 public:
  SPRINTClassifier(short& status, TreeClassifierGlobal* global);
  ~SPRINTClassifier() override;

  // Without the build: -2.
  short growTree() override;
  short setupLists(float fraction) override;

  bool inMemory() const { return mvInMemory; }

 private:
  // Per attribute: which attributes a level evaluates.
  std::vector<unsigned char> mvFlags[3];
  bool mvInMemory;
};

#endif
