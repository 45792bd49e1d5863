// TreeClassifierGlobal: everything the tree classifier, its nodes and a tree
// build share for one tree. It extends the decision-tree settings by the
// build settings with their defaults, the memory account every node, list
// and buffer reports to, the switches the scoring kernels set, the apply
// output of a test run and the pools of attribute-list entries.
//
// The scoring kernels create one per opened model and set scoring mode,
// confidence output and the keeping of unknown categories before they make
// the classifier; no code of this system changes the other settings.
//
// Ownership: the global owns the dump classifier, the confidence and
// predicted fields, the output cursor, the output field list, the fields to
// copy, both category sets, the build buffer, the entry pools and the two
// field-name texts; the cost table source is only linked. It is deleted by
// its owner after the classifier.
//
// Thread safety: one thread at a time (the opened model's scoring lock).
#ifndef QRX_TREE_CLASSIFIER_GLOBAL_H
#define QRX_TREE_CLASSIFIER_GLOBAL_H

#include <cstdint>
#include <fstream>
#include <istream>
#include <ostream>

#include "QRXArray.h"
#include "QRXDTreeArray.h"
#include "QRXDTreeGlobal.h"
#include "qrxexport.h"

class QRXDataInput;
class QRXField;
class QRXNumericField;
class QRXOutputCursor;
class TreeClassifierBase;

// One entry of an attribute list: 12 bytes. The empty entry is
// (0.0, -1, -1.0).
struct TreeListEntry {
  float value = 0.0f;
  int32_t recordId = -1;
  float classValue = -1.0f;  // class index, or the target value of a regression
};

// A block of attribute-list entries in one of the global's pools.
struct TreeEntryBlock {
  int32_t count;
  TreeListEntry* entries;
  TreeEntryBlock* next;
};

// Build phases.
enum TreeBuildPhase : int32_t {
  QRX_TBP_NONE = 0,
  QRX_TBP_GROWING = 1,
  QRX_TBP_GROWN = 4,
  QRX_TBP_PRUNING = 5,
  QRX_TBP_PRUNED = 6
};

class QRX_EXPORT TreeClassifierGlobal : public QRXDTreeGlobal {
 public:
  TreeClassifierGlobal();
  ~TreeClassifierGlobal() override;

  // Frees every entry block; used blocks leave the memory account. A block
  // a list still holds must not be used afterwards; giving it back is
  // harmless (it is recognised by its pool generation and forgotten).
  void freeEntryPools();
  // A block of n entries from the pool: a free block of exactly n, else the
  // front of a larger free block, else a new block of empty entries (12
  // bytes an entry on the account, then the memory check). Null for n <= 0.
  TreeListEntry* takeEntries(int32_t n);
  // Puts a block taken in pool generation `generation` back into the free
  // list, merged with the free blocks next to it.
  void giveBackEntries(int32_t n, TreeListEntry* entries, uint32_t generation);
  // Error 8505 with the limit and the memory in use; -2.
  short reportMemoryShort();
  // -2 (8505) when the memory in use exceeds limit times factor, else 0.
  short checkMemory();
  // Warning 8601 the first time the memory in use exceeds the limit: 1;
  // otherwise 0.
  int warnMemory();
  // Opens a file for reading; -2 with 8402 (name, "1").
  short openTextFile(const char* fileName, std::ifstream& in);
  // Opens a file for writing, truncated; -2 with 8402 (name, "2").
  short openDataFile(const char* fileName, std::fstream& file, std::ostream*& out);
  // The next line that is not empty; false at the end or on a read error.
  static bool readNonEmptyLine(std::istream& in, char* buffer, int32_t size);
  // Every line of the file, each followed by a line end; -2 with 8402 or
  // 8509, else 0.
  short copyTextFile(std::ostream& out, const char* fileName);
  // Prints the dump classifier's tree for the build phase.
  void dumpTree();

  // Adds to (or with a negative amount takes from) the memory account.
  void account(int64_t bytes) { memoryInUse += bytes; }

  int32_t recordCount = 0;  // records of the build's data input (1 in scoring)
  int32_t fileModeAllowed = 1;
  int32_t memoryLimit = 134217728;
  TreeClassifierBase* dumpClassifier = nullptr;
  QRXString fixedClassName;
  int32_t fixedClassIndex = 0;
  int32_t fixedClass = 0;
  QRXNumericField* confidenceField = nullptr;
  char* confidenceFieldName = nullptr;
  int32_t buildPhase = QRX_TBP_NONE;
  QRXString defaultPredictedFieldName;
  int32_t fileMode = 0;
  int32_t sampling = 0;
  int32_t maxDepth = 2147483647;
  int32_t minRecordsToSplit = 5;
  float maxPurity = 1.0f;
  QRXDTreeSet* categorySet = nullptr;
  TreeEntryBlock* usedBlocks = nullptr;
  TreeEntryBlock* freeBlocks = nullptr;
  int32_t exhaustiveSubsetLimit = 15;
  float markPurityLimit = 1.0f;
  int32_t sortRunSlots = 1000;
  float memoryFactor = 1.2f;
  int32_t memoryWarningGiven = 0;
  int64_t memoryInUse = 0;  // wide: a large build must not wrap it
  int32_t fileModeRequested = 0;
  int32_t fieldsToCopyCount = 0;
  std::fstream dumpFile;
  QRXField* predictedField = nullptr;
  char* predictedFieldName = nullptr;
  QRXOutputCursor* outputCursor = nullptr;
  QRXArray<QRXField*>* outputFields = nullptr;
  QRXArray<QRXField*>* fieldsToCopy = nullptr;
  QRXDTreeSet* secondCategorySet = nullptr;
  float continuousSplitCost = 1.0f;
  double pruningFactor = 1.0;
  int32_t markMaxDepth = 2147483647;
  int32_t markMinRecords = 5;
  int32_t pruningCostMode = 2;
  QRXDataInput* costTable = nullptr;
  int32_t leafCount = 0;
  int32_t nodeCount = 0;
  float sampleFraction = 0.2f;
  float* buildBuffer = nullptr;
  int32_t buildBufferSize = 0;
  int32_t searchValueCount = 0;
  int32_t scoringMode = 0;
  int32_t skipIdentifyingFields = 0;
  int32_t splitCriterion = 0;
  int32_t splittingOff = 0;  // no node of a build is split
  int32_t greedySubsetSearch = 1;
  int32_t pruning = 1;
  int32_t suppressUnprunedDump = 1;
  int32_t confidenceOutput = 0;
  int32_t keepUnknownCategories = 0;
  int32_t sprintSwitches[3] = {0, 0, 0};
  // Where attribute-list files are made; empty: the temporary directory.
  QRXString tempDirectory;
  // Counts the emptyings of the entry pools.
  uint32_t entryPoolGeneration = 0;
};

#endif
