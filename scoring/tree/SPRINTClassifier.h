// SPRINTClassifier: the decision-tree classifier of the tree kernels. Both
// scoring kernels create one and score records through its base; a build
// grows a tree with it from training data level by level: every attribute
// becomes an attribute list of (value, record id, class) entries,
// continuous lists are sorted once, every splittable leaf of a level scans
// every list through its split evaluator, and after the nodes are split
// the winning attribute's list is divided between the children while a
// probe remembers each record's child, so that the other lists are divided
// in the same way and keep their order.
//
// In memory mode every node owns its lists from the time its parent is
// partitioned until its own level is partitioned. In file mode all nodes of
// a level share two files per attribute (one per side, each node's entries
// contiguous from its start offset), and consecutive levels use alternate
// pairs of files.
//
// The draws of the sampling belong to the classifier, so builds running at
// the same time in one process draw as they would alone.
//
// Ownership: the classifier owns its attribute lists, the level lists and
// cursors of file mode and the flag arrays (none while it only scores); the
// global is its creator's.
//
// Thread safety: one thread at a time.
#ifndef QRX_SPRINT_CLASSIFIER_H
#define QRX_SPRINT_CLASSIFIER_H

#include <cstdint>
#include <vector>

#include "TreeClassifierBase.h"
#include "qrxexport.h"

class AttributeListCursor;
class AttributeListFile;
class Probe;

class QRX_EXPORT SPRINTClassifier : public TreeClassifierBase {
 public:
  SPRINTClassifier(short& status, TreeClassifierGlobal* global);
  ~SPRINTClassifier() override;

  void finishTree() override;
  void finishNode(TreeNode* node) override;
  short growTree() override;
  short setupLists(float fraction) override;
  // The base's root marks, then prepareRoot.
  short markRootClasses() override;

  bool inMemory() const { return mvInMemory; }
  // The attribute lists before the root takes them over.
  AttributeListFile* attributeList(int32_t i) const;

 protected:
  short readTrainingData(float fraction);
  short prepareRoot();
  void attachEvaluator(TreeNode* node);
  short evaluateLevel(std::vector<TreeNode*>& nodes);
  short partitionLevel(int32_t level, std::vector<TreeNode*>& nodes);
  short scanAttribute(int32_t feature, std::vector<TreeNode*>& nodes);
  short evaluateAttribute(int32_t attribute, std::vector<TreeNode*>& nodes);
  short splitWinningAttribute(TreeNode* node, Probe*& probe);
  short splitOtherAttributes(TreeNode* node, Probe* probe);
  int32_t initChildren(TreeNode* node);
  short setupFileLists(TreeNode* root);
  Probe* makeProbe(int32_t count) const;

 private:
  // A cursor over the node's list of an attribute, at the node's first
  // entry; null when there is none.
  AttributeListCursor* cursorFor(TreeNode* node, int32_t attribute, AttributeListCursor& own);
  // Divides the node's list of attribute a between the children; probe
  // null: by the split test (setting the probe), else by the probe.
  short divideList(TreeNode* node, int32_t attribute, Probe* probe, const char* step);
  void deleteLevelLists();
  bool sampled(float fraction);

  int32_t mvAttributes;
  AttributeListFile** mvLists;  // attributes + 1 slots; the last stays empty
  std::vector<unsigned char> mvFlags[3];
  bool mvInMemory;
  // File mode: [level parity][side] lists, one per attribute, and the
  // cursors over the current level's two sides.
  std::vector<AttributeListFile*> mvLevelLists[2][2];
  std::vector<AttributeListCursor*> mvCursors[2];
  uint32_t mvSampleState;
};

#endif
