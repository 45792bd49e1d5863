// AttributeListFile: one attribute's column of the training data while a
// tree grows, as (value, record id, class value) entries. A list lives in a
// block of the global's entry pool, or in a "SLIQ" temporary file when the
// build keeps its lists on disk. Lists are appended to, read sequentially by
// cursors (AttributeListCursor), sorted by value once (quicksort in memory,
// an external merge sort on file) and emptied for reuse.
//
// A list file holds the entries one after the other, 12 bytes each, every
// field little-endian (value and class value as IEEE single precision), no
// header: entry i is at byte 12 * i. Files are made by mkstemp (mode 0600)
// in the global's temporary directory, registered for removal at exit and
// removed when the list is destroyed.
//
// Every byte a list takes is on the global's memory account: the pool's
// blocks, and 4000 bytes of path buffers per file list (32-bit-era figures,
// kept as they are).
//
// Ownership: the list owns its file (or gives its block back to the pool);
// the global is not owned and outlives the list.
//
// Statuses: 0 success, 1 nothing to do, -2 a failure reported through the
// thread's message instance (component Kernel).
//
// Thread safety: one thread at a time.
#ifndef QRX_ATTRIBUTE_LIST_FILE_H
#define QRX_ATTRIBUTE_LIST_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "TreeClassifierGlobal.h"
#include "qrxexport.h"

class AttributeListCursor;

// Sorts entries [first, last] ascending by value (median-of-three
// quicksort, insertion sort below ten entries). Equal values may change
// their order.
QRX_EXPORT void treeSortEntries(TreeListEntry* entries, int32_t first, int32_t last);

class QRX_EXPORT AttributeListFile {
 public:
  // Memory mode: a block of capacity entries from the pool, the record id
  // of entry i set to i. File mode: a new "SLIQ" file opened "w+b". status
  // 0, or -2 after 8511 ("1") or 8512 (name, "w+b", index, "1").
  AttributeListFile(short& status, TreeClassifierGlobal* global, int32_t capacity,
                    int32_t attributeIndex, bool inFile, bool recordsCarryIds);
  AttributeListFile(const AttributeListFile&) = delete;
  AttributeListFile& operator=(const AttributeListFile&) = delete;
  virtual ~AttributeListFile();

  // Appends one entry; a memory list grows to twice its capacity (at least
  // 20). -2 with 8503 when the file cannot be written.
  short append(float value, int32_t recordId, float classValue);
  short append(const TreeListEntry& e) { return append(e.value, e.recordId, e.classValue); }
  // Length 0; later appends overwrite the file from its start.
  void reset();
  // Sorts by value: 1 for an empty list, -2 with 8430 for a negative length.
  short sort();

  int32_t length() const { return mvLength; }
  int32_t capacity() const { return mvCapacity; }
  int32_t attributeIndex() const { return mvAttributeIndex; }
  bool inFile() const { return mvInFile; }
  bool recordsCarryIds() const { return mvRecordsCarryIds; }
  // The file's name (file mode), else empty.
  const std::string& fileName() const { return mvFileName; }
  // The entries of a memory list (capacity of them), else null.
  const TreeListEntry* entries() const { return mvEntries; }
  TreeClassifierGlobal* global() const { return mvGlobal; }

 private:
  friend class AttributeListCursor;

  // A new temporary file for the list: -2 with 8511 (tempNameArg), or
  // with openNumber (8512 or 8514) when it cannot be opened.
  short openNewFile(const char* tempNameArg, int32_t openNumber);
  void closeAndRemoveFile();
  // Positions the file at entry i (for reading or for writing); false when
  // the position cannot be set.
  bool positionAt(int64_t i, bool forWriting);
  // Reads up to n entries from entry `from` into out: the number read, or
  // -2 after 8509 when an entry was cut short.
  int32_t readEntries(int64_t from, TreeListEntry* out, int32_t n);
  short grow();
  short mergeSort();
  // Writes one entry at the file's current position; false on failure.
  bool writeEntry(const TreeListEntry& e);

  TreeClassifierGlobal* mvGlobal;
  int32_t mvAttributeIndex;
  bool mvInFile;
  bool mvRecordsCarryIds;
  int32_t mvCapacity;
  int32_t mvLength;
  // Memory mode.
  TreeListEntry* mvEntries;
  uint32_t mvPoolGeneration;
  // File mode.
  std::FILE* mvFile;
  std::string mvFileName;
  int64_t mvFilePosition;  // entry the stream stands at, -1 unknown
  bool mvLastWasRead;      // a write must position the stream first
  TreeListEntry mvEntry;   // the entry a cursor reads into
};

// A sequential reader over a list, from position 0 up to the list's length
// when the cursor was made. A plain value.
class QRX_EXPORT AttributeListCursor {
 public:
  explicit AttributeListCursor(AttributeListFile* list);

  // The next entry (valid until the next call), or null at the end (status
  // 0) or after a read error (-2 with 8509, "1" for the record id, "3" for
  // the class value).
  const TreeListEntry* next(short& status);
  // Restarts at position: false unless 0 <= position < end.
  bool seek(int32_t position);

  int32_t position() const { return mvPosition; }
  int32_t end() const { return mvEnd; }
  AttributeListFile* list() const { return mvList; }

 private:
  int32_t mvPosition;
  int32_t mvEnd;
  AttributeListFile* mvList;
};

#endif
