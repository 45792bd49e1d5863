/*
 * Manages what the steps of a build share: the pool of list entries, the memory account, text
 * files and the dump of the tree. takeEntries serves a request from the free blocks where it can
 * and otherwise allocates, which is when memory is accounted and checked against the limit.
 * giveBackEntries joins returned ranges with their free neighbours. freeEntryPools drops
 * everything at once and raises the generation, by which later returns of old entries are
 * recognised and ignored.
 */
#include "TreeClassifierGlobal.h"

#include <cstring>
#include <string>

#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXOutputCursor.h"
#include "QRXTreeKernelTexts.h"
#include "TreeClassifierBase.h"

namespace {

// Free blocks are parts of allocated blocks: only allocated ones own their
// entries.
void deleteBlocks(TreeEntryBlock*& head, bool ownEntries) {
  // The head is a reference and ends as null, so the pool can be filled again afterwards.
  while (head != nullptr) {
    TreeEntryBlock* next = head->next;
    if (ownEntries) delete[] head->entries;
    delete head;
    head = next;
  }
}

}  // namespace

TreeClassifierGlobal::TreeClassifierGlobal()
    : defaultPredictedFieldName(treekernel::defaultPredictedName) {}

// The global owns all these objects. Members that were not set are null, which delete accepts.
TreeClassifierGlobal::~TreeClassifierGlobal() {
  freeEntryPools();
  delete dumpClassifier;
  delete confidenceField;
  delete categorySet;
  delete predictedField;
  delete outputCursor;
  delete outputFields;
  delete fieldsToCopy;
  delete secondCategorySet;
  delete[] buildBuffer;
  if (dumpFile.is_open()) dumpFile.close();
  delete[] confidenceFieldName;
  delete[] predictedFieldName;
}

void TreeClassifierGlobal::freeEntryPools() {
  // The account is settled first, since the counts are gone once the blocks are deleted. Only used
  // blocks were charged, at 12 per entry, so free blocks are not subtracted.
  for (TreeEntryBlock* b = usedBlocks; b != nullptr; b = b->next) account(-12 * int64_t{b->count});
  deleteBlocks(usedBlocks, true);
  deleteBlocks(freeBlocks, false);
  ++entryPoolGeneration;
}

// An exact fit is preferred, since it leaves no remainder; otherwise the first larger block is
// cut. Asking for 3 from a free block of 8 returns its first 3 entries and leaves a block of 5.
// Neither way changes the memory account.
TreeListEntry* TreeClassifierGlobal::takeEntries(int32_t n) {
  if (n <= 0) return nullptr;
  for (TreeEntryBlock** at = &freeBlocks; *at != nullptr; at = &(*at)->next) {
    if ((*at)->count != n) continue;
    TreeEntryBlock* block = *at;
    TreeListEntry* entries = block->entries;
    *at = block->next;
    // Only the block's record goes; the entries still belong to the used block they were allocated
    // with.
    delete block;
    return entries;
  }
  for (TreeEntryBlock* b = freeBlocks; b != nullptr; b = b->next) {
    if (b->count <= n) continue;
    TreeListEntry* entries = b->entries;
    b->entries += n;
    b->count -= n;
    return entries;
  }
  TreeListEntry* entries = new TreeListEntry[static_cast<size_t>(n)];
  // The used block keeps the original pointer and count, which the later delete[] and the
  // accounting need.
  usedBlocks = new TreeEntryBlock{n, entries, usedBlocks};
  account(12 * int64_t{n});
  checkMemory();
  return entries;
}

// The caller passes the generation under which it took the entries. After freeEntryPools the
// number differs and the pointer, whose memory is gone, is not touched.
void TreeClassifierGlobal::giveBackEntries(int32_t n, TreeListEntry* entries, uint32_t generation) {
  if (n <= 0 || entries == nullptr || generation != entryPoolGeneration) return;
  // Each merge restarts the search, because the grown range may now touch another block. A range
  // of 3 between free blocks of 2 and 5 takes two merges and ends as one block of 10.
  for (bool merged = true; merged;) {
    merged = false;
    for (TreeEntryBlock** at = &freeBlocks; *at != nullptr; at = &(*at)->next) {
      TreeEntryBlock* b = *at;
      if (b->entries + b->count == entries) {
        entries = b->entries;
      } else if (entries + n != b->entries) {
        continue;
      }
      n += b->count;
      *at = b->next;
      delete b;
      merged = true;
      break;
    }
  }
  freeBlocks = new TreeEntryBlock{n, entries, freeBlocks};
}

short TreeClassifierGlobal::reportMemoryShort() {
  const std::string limit = std::to_string(memoryLimit);
  const std::string used = std::to_string(memoryInUse);
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgMemoryShort, limit.c_str(),
                           used.c_str());
}

// The error limit lies above the warning limit: with a memory limit of 1000, warnMemory speaks
// from 1001 and this check fails from 1201.
short TreeClassifierGlobal::checkMemory() {
  // The factor is the single-precision 1.2, as the limit test always was.
  if (static_cast<double>(memoryLimit) * static_cast<double>(memoryFactor) < memoryInUse)
    return reportMemoryShort();
  return 0;
}

// The warning is given once per global; only the call that gives it returns 1.
int TreeClassifierGlobal::warnMemory() {
  if (memoryWarningGiven || memoryInUse <= memoryLimit) return 0;
  const std::string limit = std::to_string(memoryLimit);
  const std::string used = std::to_string(memoryInUse);
  QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, treekernel::msgMemoryWarning, limit.c_str(),
                    used.c_str());
  memoryWarningGiven = 1;
  return 1;
}

short TreeClassifierGlobal::openTextFile(const char* fileName, std::ifstream& in) {
  in.open(fileName != nullptr ? fileName : "", std::ios::in);
  if (!in.is_open()) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgFileOpen,
                             fileName != nullptr ? fileName : "", "1");
  }
  return 0;
}

short TreeClassifierGlobal::openDataFile(const char* fileName, std::fstream& file,
                                         std::ostream*& out) {
  file.open(fileName != nullptr ? fileName : "", std::ios::out | std::ios::trunc);
  if (!file.is_open()) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgFileOpen,
                             fileName != nullptr ? fileName : "", "2");
  }
  // The stream points to the caller's file object, which must outlive its use. On failure it is
  // left unchanged.
  out = &file;
  return 0;
}

// A line of size or more characters does not fit and sets the stream's fail bit, so it ends the
// reading with false just as the end of the file does.
bool TreeClassifierGlobal::readNonEmptyLine(std::istream& in, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return false;
  while (in.getline(buffer, size)) {
    if (buffer[0] != '\0') return true;
  }
  return false;
}

short TreeClassifierGlobal::copyTextFile(std::ostream& out, const char* fileName) {
  std::ifstream in;
  if (openTextFile(fileName, in) < 0) return -2;
  char line[cvLineBufferSize + 1];
  while (in.getline(line, sizeof line)) out << line << '\n';
  // The normal end sets both the fail and the end bit. Fail without end means a line longer than
  // cvLineBufferSize, which is reported; lines before it are already written.
  if (in.bad() || (in.fail() && !in.eof())) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgCopyRead,
                             fileName != nullptr ? fileName : "");
  }
  return 0;
}

void TreeClassifierGlobal::dumpTree() {
  if (dumpClassifier == nullptr) return;
  std::ostream& out = output != nullptr ? *output : static_cast<std::ostream&>(dumpFile);
  switch (buildPhase) {
    case 1:
    case 2:
    case 3:
      // The tree is still growing here, so its list entries are dropped before the nodes are
      // finished for printing.
      freeEntryPools();
      dumpClassifier->finishTree();
      dumpClassifier->printClassificationTree(0, nullptr, treekernel::titleUnpruned, out);
      break;
    // buildTree has already collapsed the tree by this phase, so it is printed without being
    // finished first.
    case QRX_TBP_GROWN:
      if (!suppressUnprunedDump)
        dumpClassifier->printClassificationTree(0, nullptr, treekernel::titleUnpruned, out);
      break;
    case QRX_TBP_PRUNING:
      dumpClassifier->finishTree();
      dumpClassifier->printClassificationTree(0, nullptr, treekernel::titlePruned, out);
      break;
    default:
      break;
  }
}
