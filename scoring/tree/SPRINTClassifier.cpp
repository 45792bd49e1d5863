/*
 * Grows a decision tree level by level from attribute lists, one per input field, whose entries
 * hold a value, a record number and a class value. setupLists fills them from the training data,
 * markRootClasses sorts the continuous ones and hands them to the root, and growTree then
 * evaluates and divides them for the nodes of a level. Dividing the winning attribute's list notes
 * each record's side in a Probe, by which the other lists are divided. In memory mode the
 * evaluators own their nodes' lists; in file mode the nodes of a level share lists and find their
 * part by a start offset.
 */
#include "SPRINTClassifier.h"

#include <string>

#include "AttributeListFile.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXDataInput.h"
#include "QRXMsg.h"
#include "QRXTreeKernelTexts.h"
#include "SplitEvaluator.h"
#include "TreeBuildStatus.h"
#include "TreeClassifierGlobal.h"
#include "TreeProbes.h"
#include "TreeSplitTest.h"

namespace {

// 32-bit-era figures of the memory account: a row of the read buffer.
constexpr int64_t kValueBytes = 4;
constexpr int64_t kRowBytes = 4;

// Passes on the result of the message call, so callers can report and return in one statement.
short raiseError(int32_t number, const char* a1 = nullptr) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, number, a1);
}

}  // namespace

// Outside scoring mode mvAttributes is both the number of input fields and the index of the
// target, which is why loops over inputs stop before it and feature(mvAttributes) is the target.
// The fixed start value of mvSampleState makes a new object draw the same sample from the same
// data.
SPRINTClassifier::SPRINTClassifier(short& status, TreeClassifierGlobal* global)
    : TreeClassifierBase(status, global),
      mvAttributes(global->scoringMode ? (global->featureCount > 0 ? global->featureCount : 0) : classFeature()),
      mvLists(nullptr), mvInMemory(global->fileMode == 0), mvSampleState(1) {
  const size_t attributes = static_cast<size_t>(mvAttributes);
  mvFlags[0].assign(attributes, 0);
  mvFlags[1].assign(attributes, 0);
  mvFlags[2].assign(attributes, 1);
}

SPRINTClassifier::~SPRINTClassifier() {
  finishTree();
  if (mvLists != nullptr) {
    for (int32_t i = 0; i <= mvAttributes; ++i) delete mvLists[i];
    delete[] mvLists;
  }
}

// Gives null once prepareRoot has run, because the lists then belong to the root's evaluator or to
// mvLevelLists.
AttributeListFile* SPRINTClassifier::attributeList(int32_t i) const {
  return mvLists != nullptr && i >= 0 && i < mvAttributes ? mvLists[i] : nullptr;
}

// The nodes go first, since in file mode their evaluators still refer to the level lists deleted
// at the end. The pointers are cleared, so the destructor can call this again after an explicit
// call.
void SPRINTClassifier::finishTree() {
  if (mvTreeRoot != nullptr) finishNode(mvTreeRoot);
  if (mvLists != nullptr) {
    for (int32_t i = 0; i <= mvAttributes; ++i) delete mvLists[i];
    delete[] mvLists;
    mvLists = nullptr;
  }
  deleteLevelLists();
}

void SPRINTClassifier::finishNode(TreeNode* node) {
  if (node == nullptr) return;
  node->setEvaluator(nullptr);  // with its lists in memory mode
  TreeClassifierBase::finishNode(node);
}

// The cursors go before the lists they read from.
void SPRINTClassifier::deleteLevelLists() {
  for (auto& side : mvCursors) {
    for (AttributeListCursor* c : side) delete c;
    side.clear();
  }
  for (auto& parity : mvLevelLists) {
    for (auto& side : parity) {
      for (AttributeListFile* l : side) delete l;
      side.clear();
    }
  }
}

// One step of a linear congruential generator, whose low 31 bits are scaled to a draw from 0 up to
// but not including 1; a fraction of 1 therefore keeps every record. From the start value 1 the
// first draw is 1103527590 / 2147483648, about 0.514, so a fraction of 0.5 drops the first record
// and 0.6 keeps it.
bool SPRINTClassifier::sampled(float fraction) {
  mvSampleState = mvSampleState * 1103515245u + 12345u;
  const double draw = static_cast<double>(mvSampleState & 0x7FFFFFFFu) * (1.0 / 2147483648.0);
  return static_cast<double>(fraction) >= draw;
}

// --- reading the training data ---------------------------------------------------------

short SPRINTClassifier::setupLists(float fraction) {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  if (mvLists != nullptr) {
    for (int32_t i = 0; i <= mvAttributes; ++i) delete mvLists[i];
    delete[] mvLists;
  }
  // The parentheses set the slots to null, so a return halfway through the loop leaves an array
  // that can be deleted slot by slot. The extra last slot stays null.
  mvLists = new AttributeListFile*[static_cast<size_t>(mvAttributes) + 1]();
  for (int32_t i = 0; i < mvAttributes; ++i) {
    short status = 0;
    mvLists[i] = new AttributeListFile(status, &g, g.recordCount, i, g.fileMode != 0, true);
    if (status < 0) return status;
  }
  const short status = readTrainingData(fraction);
  if (status < 0) return status;
  const int32_t n = mvAttributes > 0 ? mvLists[0]->length() : 0;
  if (n == 0) return raiseError(treekernel::msgNoTrainingRecord);
  // Sampling and skipped records make the lists shorter than announced. The later steps size the
  // probes by recordCount and compare dictionary sizes with it, so it must be the real number.
  if (n != g.recordCount) g.recordCount = n;
  // A target with fewer than two classes leaves nothing to separate; the message names the one
  // label found.
  if (g.classification) {
    const auto* target = dynamic_cast<const QRXDTreeCategFtr*>(feature(mvAttributes));
    if (target != nullptr && target->size() <= 1) {
      const char* label = target->size() == 1 ? target->dictionary()->lookup(0) : "";
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgOneClass, label != nullptr ? label : "",
                               "2");
    }
  }
  return 0;
}

short SPRINTClassifier::readTrainingData(float fraction) {
  // Works in batches: fill the row buffer, then spread its rows over the lists, until the input
  // ends. At the end the input is rewound for a later reader.
  TreeClassifierGlobal& g = *mvTreeGlobal;
  QRXDataInput* input = g.dataInput;
  if (input == nullptr) return raiseError(treekernel::msgNoTrainingRecord);
  const int32_t features = mvAttributes + 1;
  // The room left is divided as an unsigned 32-bit number: above the limit
  // the buffer holds the whole record count.
  const uint32_t room = static_cast<uint32_t>(static_cast<int64_t>(g.memoryLimit) - g.memoryInUse);
  // The divisor is the cost of one buffered record: 4 bytes for each input, 4 for the target and 4
  // for the row. With 3 inputs that is 20 bytes, so a room of 1000 bytes gives 50 rows.
  const int64_t fits = room / static_cast<uint32_t>(4 * mvAttributes + 8);
  int64_t capacity = g.recordCount < fits ? g.recordCount : fits;
  if (capacity < 1) capacity = 1;
  const int64_t charge = kValueBytes * features * capacity + kRowBytes * capacity;
  std::vector<float> rows(static_cast<size_t>(capacity * features));
  // The charge is given back after the loop, so failures inside the loop must break, not return.
  g.account(charge);
  g.checkMemory();

  // Progress moves about once per percent: 250 records give a step of 2 and a share of 0.008.
  // Below 200 records the step is 1.
  const int32_t step = g.recordCount / 100 > 0 ? g.recordCount / 100 : 1;
  const double stepShare = g.recordCount > 0 ? static_cast<double>(step) / g.recordCount : 0.0;
  short status = 0;
  bool exhausted = false;
  while (status >= 0 && !exhausted) {
    int64_t filled = 0;
    int32_t sinceProgress = 0;
    while (filled < capacity) {
      if (input->getNextRecord() != 1) {
        exhausted = true;
        break;
      }
      // Sampling comes before the conversion, so a dropped record costs no conversion.
      if (!sampled(fraction)) continue;
      float* row = &rows[static_cast<size_t>(filled * features)];
      const short converted = convertRecord(row, features, true, nullptr);
      if (converted < 0) {
        status = converted;
        break;
      }
      // A positive result skips the record: filled does not move, and the next record overwrites
      // the row.
      if (converted > 0) continue;
      ++filled;
      if (++sinceProgress == step) {
        sinceProgress = 0;
        if ((status = treebuild::incrementProgress(stepShare)) < 0) break;
      }
    }
    if (status < 0) break;
    if (exhausted) {
      if ((status = treebuild::progress(1.0)) < 0) break;
      status = input->rewind();
      if (status < 0) break;
    }
    for (int64_t r = 0; r < filled && status >= 0; ++r) {
      const float* row = &rows[static_cast<size_t>(r * features)];
      const float target = row[mvAttributes];
      for (int32_t i = 0; i < features; ++i) {
        QRXDTreeFeature* f = feature(i);
        if (f == nullptr) continue;
        // Statistics are kept for the target too, though it has no list of its own.
        f->updateStats(row[i]);
        if (i == mvAttributes || (f->type() != Continuous && f->type() != Categorical)) continue;
        // The list's length before the append serves as the record number. The lists filled here
        // get one entry per kept record, so a record has the same number in each of them; the
        // probe relies on this when it carries a split from one list to another.
        status = mvLists[i]->append(row[i], mvLists[i]->length(), target);
        if (status < 0) break;
      }
    }
    if (status < 0) break;
    const double share = g.recordCount > 0 && mvAttributes > 0
                             ? static_cast<double>(mvLists[0]->length()) / g.recordCount
                             : 1.0;
    status = treebuild::progress(share);
  }
  g.account(-charge);
  return status;
}

// --- the root ------------------------------------------------------------------------

short SPRINTClassifier::markRootClasses() {
  TreeClassifierBase::markRootClasses();
  return prepareRoot();
}

// Needs the lists from setupLists and returns -2 without them.
short SPRINTClassifier::prepareRoot() {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  if (mvTreeRoot == nullptr || mvLists == nullptr) return -2;
  for (int32_t i = 0; i < mvAttributes; ++i) {
    const QRXDTreeFeature* f = feature(i);
    // Sorting happens only here. divideList appends entries in the order it reads them, so the
    // children's lists stay sorted.
    if (f != nullptr && f->type() == Continuous && mvLists[i]->sort() < 0) return -2;
  }
  if (mvAttributes > 0) {
    // One list is enough to count the root's records by class, as it has one entry per record.
    AttributeListCursor cursor(mvLists[0]);
    short status = 0;
    while (const TreeListEntry* e = cursor.next(status)) mvTreeRoot->addRecord(e->classValue);
    if (status < 0) return status;
  }
  readCostSettings();
  normaliseCosts();
  if (!mvInMemory) g.freeEntryPools();
  auto* evaluator = new SPRINTSplitEvaluator(mvTreeRoot, 0);
  mvTreeRoot->setEvaluator(evaluator);
  if (mvInMemory) {
    evaluator->setLists(mvLists, mvAttributes, true);
    // The evaluator owns the array from here on; keeping the pointer would delete the lists twice
    // in finishTree.
    mvLists = nullptr;
    return 0;
  }
  return setupFileLists(mvTreeRoot);
}

// Sets up four groups of lists, indexed by the parity of the level and the side of the child. The
// root's lists become parity 0, side 0, matching its evaluator's child index 0. The other groups
// start empty, made with the root lists' length because one side may receive nearly all records of
// a level.
short SPRINTClassifier::setupFileLists(TreeNode* root) {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  const size_t n = static_cast<size_t>(mvAttributes);
  mvLevelLists[0][0].assign(mvLists, mvLists + n);
  delete mvLists[mvAttributes];
  delete[] mvLists;
  mvLists = nullptr;
  short status = 0;
  for (auto* side : {&mvLevelLists[0][1], &mvLevelLists[1][0], &mvLevelLists[1][1]}) {
    side->assign(n, nullptr);
    for (size_t i = 0; i < n && status == 0; ++i)
      (*side)[i] = new AttributeListFile(status, &g, mvLevelLists[0][0][i]->length(), static_cast<int32_t>(i),
                                         true, true);
    if (status < 0) return status;
  }
  for (int side = 0; side < 2; ++side) {
    mvCursors[side].assign(n, nullptr);
    for (size_t i = 0; i < n; ++i) mvCursors[side][i] = new AttributeListCursor(mvLevelLists[0][side][i]);
  }
  if (root->evaluator() != nullptr) root->evaluator()->setStartOffset(0);
  return 0;
}

// --- growth --------------------------------------------------------------------------

short SPRINTClassifier::growTree() {
  // Each round evaluates the nodes of a level, lets the tree split them, which fills next, and
  // divides the lists among the new children. The order matters: the division needs the chosen
  // splits, and the next evaluation needs the divided lists. Growth ends when next comes back
  // empty.
  TreeClassifierGlobal& g = *mvTreeGlobal;
  if (mvTreeRoot == nullptr) return -2;
  std::vector<TreeNode*> current(1, mvTreeRoot);
  std::vector<TreeNode*> next;
  short last = 0;
  short status = 0;
  for (int32_t level = 0;; ++level) {
    evaluateLevel(current);
    next.clear();
    if (mvTreeRoot->splitLeavesAtDepth(level, next) < 0) {
      status = -2;
      break;
    }
    last = partitionLevel(level, current);
    if (last == -2) {
      status = raiseError(treekernel::msgPartitionLevel);
      break;
    }
    const std::string number = std::to_string(level + 1);
    if ((status = treebuild::statusMessage(treekernel::statusLevel, number.c_str())) < 0) break;
    current.swap(next);
    g.checkMemory();
    if (current.empty()) {
      status = last;
      break;
    }
  }
  if (!mvInMemory) deleteLevelLists();
  return status;
}

// The tables live only from here to freeTables at the end of evaluateLevel; an evaluator waiting
// for its lists to be divided keeps none.
void SPRINTClassifier::attachEvaluator(TreeNode* node) {
  if (node->evaluator() != nullptr) node->evaluator()->initTables();
}

// Moves the nodes that can still split to the front of the same vector. kept never passes the
// reading position, so no unread node is overwritten. The others are finished at once, which
// releases their evaluators.
short SPRINTClassifier::evaluateLevel(std::vector<TreeNode*>& nodes) {
  size_t kept = 0;
  for (TreeNode* node : nodes) {
    if (node->canSplit() != nullptr) {
      attachEvaluator(node);
      nodes[kept++] = node;
    } else {
      finishNode(node);
    }
  }
  nodes.resize(kept);
  if (!nodes.empty()) {
    for (int32_t i = 0; i < mvAttributes; ++i) evaluateAttribute(i, nodes);
  }
  for (TreeNode* node : nodes)
    if (node->evaluator() != nullptr) node->evaluator()->freeTables();
  return 0;
}

short SPRINTClassifier::evaluateAttribute(int32_t attribute, std::vector<TreeNode*>& nodes) {
  QRXDTreeFeature* f = feature(attribute);
  if (f == nullptr) return 0;
  // A categorical field with as many values as there are records, say 1000 numbers for 1000
  // records, identifies records and would split them perfectly without telling anything about new
  // ones.
  if (mvTreeGlobal->skipIdentifyingFields == 1 && f->type() == Categorical) {
    const auto* categorical = dynamic_cast<const QRXDTreeCategFtr*>(f);
    if (categorical != nullptr && categorical->size() == mvTreeGlobal->recordCount) return 0;
  }
  for (TreeNode* node : nodes)
    if (node->evaluator() != nullptr) node->evaluator()->beginAttribute(f);
  const short status = scanAttribute(attribute, nodes);
  for (TreeNode* node : nodes)
    if (node->evaluator() != nullptr) node->evaluator()->endAttribute(f);
  return status;
}

// In memory mode the node has its own list, and own is set to its start; the result then lives
// only as long as own. In file mode the side's shared cursor is moved to the node's start offset,
// so a cursor obtained earlier for that side and attribute loses its place. Both callers treat
// null as a list with no entries.
AttributeListCursor* SPRINTClassifier::cursorFor(TreeNode* node, int32_t attribute, AttributeListCursor& own) {
  SPRINTSplitEvaluator* ev = node->evaluator();
  if (ev == nullptr) return nullptr;
  if (mvInMemory) {
    if (ev->lists() == nullptr || attribute >= ev->listCount() || ev->lists()[attribute] == nullptr) return nullptr;
    own = AttributeListCursor(ev->lists()[attribute]);
    return &own;
  }
  const int side = ev->childIndex() == 0 ? 0 : 1;
  if (static_cast<size_t>(attribute) >= mvCursors[side].size()) return nullptr;
  AttributeListCursor* cursor = mvCursors[side][static_cast<size_t>(attribute)];
  // An empty node has nothing to read, and its offset may lie at the very end of the list, so no
  // seek is tried.
  if (node->recordCount() > 0 && !cursor->seek(ev->startOffset())) return nullptr;
  return cursor;
}

short SPRINTClassifier::scanAttribute(int32_t attribute, std::vector<TreeNode*>& nodes) {
  QRXDTreeFeature* f = feature(attribute);
  for (TreeNode* node : nodes) {
    SPRINTSplitEvaluator* ev = node->evaluator();
    if (ev == nullptr) continue;
    AttributeListCursor own(nullptr);
    AttributeListCursor* cursor = cursorFor(node, attribute, own);
    int32_t read = 0;
    short status = 0;
    // The record count is the limit, not the end of the list: in file mode the entries of the next
    // node on the same side follow directly.
    for (; cursor != nullptr && read < node->recordCount(); ++read) {
      const TreeListEntry* e = cursor->next(status);
      if (e == nullptr) break;
      ev->addEntry(f, e->value, e->classValue, mvTreeGlobal);
    }
    if (read < node->recordCount()) return raiseError(treekernel::msgShortList, treekernel::stepCoreInit);
  }
  return 0;
}

short SPRINTClassifier::partitionLevel(int32_t level, std::vector<TreeNode*>& nodes) {
  Probe* probe = nullptr;
  short status = 0;
  for (TreeNode* node : nodes) {
    if (!node->isLeaf()) {
      if (initChildren(node) > 0) {
        if (splitWinningAttribute(node, probe) != 0) {
          finishNode(node);
          node->deleteChildrenT();
          node->makeLeaf();
        } else if ((status = splitOtherAttributes(node, probe)) < 0) {
          break;
        }
      }
      // A BitProbe covers all record numbers and is kept for the next node. Old bits do no harm,
      // because the winning pass writes the bit of each of a node's records before the other lists
      // ask for it. A HashProbe is sized for one node and must go.
      if (probe != nullptr && std::string(probe->name()) != "BitProbe") {
        delete probe;
        probe = nullptr;
      }
    }
    if (node->evaluator() != nullptr) node->setEvaluator(nullptr);
  }
  delete probe;
  if (status < 0) return status;
  if (!mvInMemory) {
    // The children's lists become the current ones, and those just divided are emptied for the
    // level after next. At level 0, parity 1 is read next and parity 0 is reset, ready to be
    // written at level 1. Without the reset new entries would land behind old ones.
    const int next = (level + 1) % 2;
    const int now = level % 2;
    for (size_t i = 0; i < static_cast<size_t>(mvAttributes); ++i) {
      for (int side = 0; side < 2; ++side) {
        delete mvCursors[side][i];
        mvCursors[side][i] = new AttributeListCursor(mvLevelLists[next][side][i]);
        mvLevelLists[now][side][i]->reset();
      }
    }
  }
  return 0;
}

// Returns the number of children given an evaluator; with 0 the caller divides nothing.
int32_t SPRINTClassifier::initChildren(TreeNode* node) {
  if (node->evaluator() == nullptr) {
    QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, treekernel::msgNoEvaluator, treekernel::stepChildrenInit);
    return 0;
  }
  int32_t equipped = 0;
  for (int32_t i = 0; i < node->numChildren(); ++i) {
    TreeNode* child = node->childT(i);
    if (child == nullptr) continue;
    auto* ev = new SPRINTSplitEvaluator(child, i);
    if (mvInMemory) {
      // The slots start null and are filled one attribute at a time by divideList.
      ev->setLists(new AttributeListFile*[static_cast<size_t>(mvAttributes) + 1](), mvAttributes, true);
    } else {
      const int parity = child->depth() % 2;
      ev->setLists(mvLevelLists[parity][i == 0 ? 0 : 1].data(), mvAttributes, false);
    }
    child->setEvaluator(ev);
    ++equipped;
  }
  return equipped;
}

// Takes the smaller of two structures. The hash variant gets five slots for three records, so 300
// records give 500; once its size reaches that of one covering all records, the BitProbe is used.
Probe* SPRINTClassifier::makeProbe(int32_t count) const {
  const int32_t records = mvTreeGlobal->recordCount;
  const int64_t bits = BitProbe::size(records);
  const int32_t k = static_cast<int32_t>(count * 1.6666666666666667);
  if (HashProbe::size(k) >= bits) return new BitProbe(records);
  return new HashProbe(k);
}

// Has two uses. For the winning attribute it applies the split test, fills the probe, counts
// classes and sets the children's start offsets; for the others it only looks records up. The
// winning call must therefore come first for a node.
short SPRINTClassifier::divideList(TreeNode* node, int32_t attribute, Probe* probe, const char* step) {
  TreeClassifierGlobal& g = *mvTreeGlobal;
  SPRINTSplitEvaluator* ev = node->evaluator();
  const int32_t t = node->recordCount();
  const int32_t u = ev->leftCount();
  // The child whose records are marked 1, chosen by the same condition as the count in
  // splitWinningAttribute, so the two must change together. With t = 10 and u = 3 it is child 0
  // with 3 records; with u = 7 it is child 1, again with 3.
  const int value1 = u < t / 2 ? 0 : 1;
  const bool winning = attribute == node->splitFeature();
  AttributeListFile* target[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    TreeNode* child = node->childT(i);
    SPRINTSplitEvaluator* cev = child != nullptr ? child->evaluator() : nullptr;
    if (cev == nullptr) return raiseError(treekernel::msgShortList, step);
    if (mvInMemory) {
      short status = 0;
      cev->lists()[attribute] = new AttributeListFile(status, &g, i == 0 ? u : t - u, attribute, false, true);
      if (status < 0) return status;
    }
    target[i] = cev->lists()[attribute];
    // Taken before any entry is added, so it is where the child's part begins. One offset serves
    // the child's other lists too, because they receive the same number of entries.
    if (winning) cev->setStartOffset(target[i]->length());
  }
  AttributeListCursor own(nullptr);
  AttributeListCursor* cursor = cursorFor(node, attribute, own);
  int32_t read = 0;
  short status = 0;
  for (; cursor != nullptr && read < t; ++read) {
    const TreeListEntry* e = cursor->next(status);
    if (e == nullptr) break;
    int child;
    if (winning) {
      child = node->splitTest()->holds(e->value) ? 0 : 1;
      probe->set(e->recordId, child == value1 ? 1 : 0);
      // Each record reaches its child here once: its class is counted.
      node->childT(child)->addRecord(e->classValue);
    } else if (u > 0 && u < t) {
      // Reverses the marking of the winning pass: 1 means child value1, anything else its sibling.
      child = probe->get(e->recordId) == 1 ? value1 : 1 - value1;
    } else {
      child = u == t ? 0 : 1;  // the child that received every record
    }
    if ((status = target[child]->append(*e)) < 0) return status;
  }
  if (read < t) return raiseError(treekernel::msgShortList, step);
  if (mvInMemory) {
    // Freeing the parent's list at once means that only one attribute of the node is held twice at
    // a time.
    delete ev->lists()[attribute];
    ev->lists()[attribute] = nullptr;
  }
  return 0;
}

// Returns -2 without a message when the node has no usable split attribute or no evaluator. A
// probe left from an earlier node is used again; a new one is handed back through the reference,
// and partitionLevel deletes it.
short SPRINTClassifier::splitWinningAttribute(TreeNode* node, Probe*& probe) {
  const int32_t a = node->splitFeature();
  SPRINTSplitEvaluator* ev = node->evaluator();
  if (a < 0 || a >= mvAttributes || ev == nullptr) return -2;
  const int32_t t = node->recordCount();
  const int32_t u = ev->leftCount();
  if (probe == nullptr) {
    probe = makeProbe(u < t / 2 ? u : t - u);
    if (probe == nullptr) return raiseError(treekernel::msgNoProbe, "");
  }
  return divideList(node, a, probe, treekernel::stepTrialSplit);
}

// Relies on the probe filled by splitWinningAttribute for this same node, and leaves out the
// winning attribute, whose list is already divided.
short SPRINTClassifier::splitOtherAttributes(TreeNode* node, Probe* probe) {
  const int32_t a = node->splitFeature();
  for (int32_t d = 0; d < mvAttributes; ++d) {
    if (d == a) continue;
    const short status = divideList(node, d, probe, treekernel::stepSplitOthers);
    if (status < 0) return status;
  }
  return 0;
}
