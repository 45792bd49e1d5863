/*
 * Keeps lists of fixed-size entries in pool memory or in a temporary file and sorts them by value.
 * All file access passes through positionAt, which remembers the stream's entry number and last
 * direction, so appends at mvLength and cursor reads elsewhere can be mixed on one stream. Sorting
 * a file list cuts it into sorted runs, themselves file lists, and merges them into a new file
 * that replaces the old one. Run and buffer sizes follow what the global's memory account still
 * allows. Failures are reported through raise and travel up as a negative status.
 */
#include "AttributeListFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "QRXMsg.h"
#include "QRXTreeKernelTexts.h"
#include "QRXUFile.h"

namespace {

// 32-bit-era figures of the memory account.
constexpr int64_t kEntryBytes = 12;
// Charged twice per file list, 2 * 2000 = 4000 bytes, by the constructor and credited by the
// destructor; both must use the same figure or the account drifts.
constexpr int64_t kPathBufferBytes = 2000;
// Runs and merge buffers never get fewer entries than this when the memory
// in use already exceeds the limit.
constexpr int64_t kLeastSortEntries = 1024;

// Writing byte by byte makes the file layout independent of the machine's byte order: 0x01020304
// is stored as 04 03 02 01.
void putLE32(unsigned char* b, uint32_t v) {
  b[0] = static_cast<unsigned char>(v);
  b[1] = static_cast<unsigned char>(v >> 8);
  b[2] = static_cast<unsigned char>(v >> 16);
  b[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t getLE32(const unsigned char* b) {
  // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Copies the bits instead of converting the number, so the value read back is bit for bit the one
// written.
uint32_t floatBits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

float bitsFloat(uint32_t v) {
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// The offsets 0, 4 and 8 must match decodeEntry, and readEntries relies on them to tell which
// field of a cut entry is missing.
void encodeEntry(const TreeListEntry& e, unsigned char* b) {
  putLE32(b, floatBits(e.value));
  // A negative id survives the round trip: -1 is stored as 0xFFFFFFFF and cast back to -1.
  putLE32(b + 4, static_cast<uint32_t>(e.recordId));
  putLE32(b + 8, floatBits(e.classValue));
}

void decodeEntry(const unsigned char* b, TreeListEntry& e) {
  e.value = bitsFloat(getLE32(b));
  e.recordId = static_cast<int32_t>(getLE32(b + 4));
  e.classValue = bitsFloat(getLE32(b + 8));
}

// -1, 0 or 1; a NaN compares as greater.
inline int compareValues(const TreeListEntry& a, const TreeListEntry& b) {
  if (a.value < b.value) return -1;
  return a.value == b.value ? 0 : 1;
}

inline void swapEntries(TreeListEntry& a, TreeListEntry& b) {
  const TreeListEntry t = a;
  a = b;
  b = t;
}

// Equal values stop the shift, so they keep their order here; the order is lost only in the
// partitioning of larger ranges.
void insertionSort(TreeListEntry* e, int32_t first, int32_t last) {
  for (int32_t i = first + 1; i <= last; ++i) {
    const TreeListEntry x = e[i];
    int32_t j = i;
    for (; j > first && compareValues(e[j - 1], x) > 0; --j) e[j] = e[j - 1];
    e[j] = x;
  }
}

// Size of the runs or of the merge buffers: what the account still allows,
// divided by parts, or the floor when nothing is left.
int64_t sortRoom(const TreeClassifierGlobal& g, int64_t parts) {
  // The difference is taken in 64 bits and may be negative. With 600000 bytes left, one part gets
  // 50000 entries and four parts get 12500 each. A small positive result is used as it is; the
  // floor applies only at zero or below.
  const int64_t room = (int64_t{g.memoryLimit} - g.memoryInUse) / kEntryBytes / parts;
  return room > 0 ? room : kLeastSortEntries;
}

// Callers hand the result on as their own status or count, and readEntries' callers recognise a
// failure by its being negative.
short raise(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr,
            const char* a3 = nullptr, const char* a4 = nullptr) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, number, a1, a2, a3, a4);
}

}  // namespace

void treeSortEntries(TreeListEntry* e, int32_t first, int32_t last) {
  // The smaller side is sorted by recursion, the larger one by the loop, so
  // the depth stays logarithmic.
  while (last - first >= 10) {
    // Orders the first, middle and last entries so that the median becomes the pivot: values 9, 4,
    // 6 end as 4, 6, 9 and the pivot is 6.
    const int32_t mid = first + (last - first) / 2;
    if (compareValues(e[first], e[mid]) > 0) swapEntries(e[first], e[mid]);
    if (compareValues(e[first], e[last]) > 0) swapEntries(e[first], e[last]);
    if (compareValues(e[mid], e[last]) > 0) swapEntries(e[mid], e[last]);
    // The pivot is parked next to the end, where it stops the upward scan; the last entry is
    // already on the right side of it.
    swapEntries(e[mid], e[last - 1]);
    const TreeListEntry pivot = e[last - 1];
    int32_t i = first;
    int32_t j = last - 1;
    for (;;) {
      // Both scans also stop at values equal to the pivot, which keeps the two sides balanced when
      // a column holds many duplicates.
      while (compareValues(e[++i], pivot) < 0) {
      }
      while (j > first && compareValues(e[--j], pivot) > 0) {
      }
      if (i >= j) break;
      swapEntries(e[i], e[j]);
    }
    // Puts the pivot in its final place at i, so neither side includes it again.
    swapEntries(e[i], e[last - 1]);
    // With first 0, last 100 and i 30, the 30 entries on the left are sorted by recursion and the
    // loop goes on with 31 to 100.
    if (i - first < last - i) {
      treeSortEntries(e, first, i - 1);
      first = i + 1;
    } else {
      treeSortEntries(e, i + 1, last);
      last = i - 1;
    }
  }
  // Ranges of at most ten entries end here; an empty or one-entry range is left alone.
  if (last > first) insertionSort(e, first, last);
}

AttributeListFile::AttributeListFile(short& status, TreeClassifierGlobal* global, int32_t capacity,
                                     int32_t attributeIndex, bool inFile, bool recordsCarryIds)
    : mvGlobal(global), mvAttributeIndex(attributeIndex), mvInFile(inFile),
      mvRecordsCarryIds(recordsCarryIds), mvCapacity(capacity > 0 ? capacity : 0), mvLength(0),
      mvEntries(nullptr), mvPoolGeneration(global->entryPoolGeneration), mvFile(nullptr),
      mvFilePosition(-1), mvLastWasRead(false) {
  status = 0;
  if (!mvInFile) {
    mvEntries = mvGlobal->takeEntries(mvCapacity);
    for (int32_t i = 0; i < mvCapacity; ++i) mvEntries[i].recordId = i;
    return;
  }
  // Charged before the file is opened, so the destructor's credit is right even when opening fails
  // and status is negative.
  mvGlobal->account(2 * kPathBufferBytes);
  status = openNewFile("1", treekernel::msgListOpen);
}

AttributeListFile::~AttributeListFile() {
  if (mvInFile) {
    closeAndRemoveFile();
    mvGlobal->account(-2 * kPathBufferBytes);
  } else {
    mvGlobal->giveBackEntries(mvCapacity, mvEntries, mvPoolGeneration);
  }
}

// Serves both the constructor and the merge, which differ only in message arguments. The returned
// name is an array this method must delete. After a failed fdopen, mvFile stays null and
// positionAt refuses every later access.
short AttributeListFile::openNewFile(const char* tempNameArg, int32_t openNumber) {
  const char* dir = mvGlobal->tempDirectory.length() > 0 ? mvGlobal->tempDirectory.c_str() : nullptr;
  int fd = -1;
  char* name = QRXUFile::newTempDirFileName(dir, treekernel::listFilePrefix, &fd);
  if (name == nullptr) return raise(treekernel::msgListTempName, tempNameArg);
  mvFileName = name;
  delete[] name;
  QRXUFile::atTheEndRemove(mvFileName.c_str());
  mvFile = ::fdopen(fd, treekernel::listFileMode);
  mvFilePosition = 0;
  mvLastWasRead = false;
  if (mvFile != nullptr) return 0;
  ::close(fd);
  std::remove(mvFileName.c_str());
  if (openNumber == treekernel::msgListOpen) {
    const std::string index = std::to_string(mvAttributeIndex);
    return raise(openNumber, mvFileName.c_str(), treekernel::listFileMode, index.c_str(), "1");
  }
  return raise(openNumber, mvFileName.c_str(), treekernel::listFileMode);
}

// The name is empty if no temporary name was ever obtained, hence the check. Leaves mvFile null,
// so calling it again does not close the stream twice.
void AttributeListFile::closeAndRemoveFile() {
  if (mvFile != nullptr) std::fclose(mvFile);
  mvFile = nullptr;
  if (!mvFileName.empty()) std::remove(mvFileName.c_str());
  mvFilePosition = -1;
}

// Sets where the next transfer starts and records its direction; writeEntry and readEntries then
// advance mvFilePosition themselves. Position -1 matches no entry, so after a failure the next
// call seeks again.
bool AttributeListFile::positionAt(int64_t i, bool forWriting) {
  if (mvFile == nullptr) return false;
  // The stream needs a positioning call between reading and writing.
  const bool switching = forWriting == mvLastWasRead;
  if (i == 0 && !forWriting) {
    std::rewind(mvFile);
  } else if (i != mvFilePosition || switching) {
    if (::fseeko(mvFile, static_cast<off_t>(i * kEntryBytes), SEEK_SET) != 0) {
      mvFilePosition = -1;
      return false;
    }
  }
  // Drops an end-of-file or error mark left by an earlier read, which could otherwise affect the
  // next transfer.
  std::clearerr(mvFile);
  mvFilePosition = i;
  mvLastWasRead = !forWriting;
  return true;
}

bool AttributeListFile::writeEntry(const TreeListEntry& e) {
  unsigned char bytes[kEntryBytes];
  encodeEntry(e, bytes);
  if (std::fwrite(bytes, 1, sizeof bytes, mvFile) != sizeof bytes) {
    mvFilePosition = -1;
    return false;
  }
  ++mvFilePosition;
  return true;
}

// Returns fewer than n entries when the file ends early, so callers must use the count. Decoded
// entries reach out even when a later one in the same call is cut short and the result is
// negative.
int32_t AttributeListFile::readEntries(int64_t from, TreeListEntry* out, int32_t n) {
  if (n <= 0) return 0;
  if (!positionAt(from, false)) return 0;
  // Whole runs of entries are read at once and decoded field by field.
  unsigned char bytes[256 * kEntryBytes];
  int32_t done = 0;
  while (done < n) {
    const int32_t want = std::min<int32_t>(n - done, 256);
    const size_t got = std::fread(bytes, 1, static_cast<size_t>(want * kEntryBytes), mvFile);
    const int32_t whole = static_cast<int32_t>(got / kEntryBytes);
    for (int32_t k = 0; k < whole; ++k) decodeEntry(&bytes[k * kEntryBytes], out[done + k]);
    done += whole;
    mvFilePosition = from + done;
    // Bytes left over after the last whole entry: 5 means the record id was cut (\"1\"), 9 means
    // the class value was (\"3\").
    const size_t rest = got % kEntryBytes;
    if (rest >= 4) {
      // The value was read, the record id or the class value was not.
      mvFilePosition = -1;
      return raise(treekernel::msgListRead, mvFileName.c_str(), rest < 8 ? "1" : "3");
    }
    if (rest != 0) mvFilePosition = -1;
    if (whole < want) break;
  }
  return done;
}

// A file list is positioned at mvLength on every append, so reads made in between do not matter.
// mvLength rises only after success, so a failed entry is overwritten by the next append.
short AttributeListFile::append(float value, int32_t recordId, float classValue) {
  if (!mvInFile) {
    if (mvLength == mvCapacity && grow() != 0) return -2;
    TreeListEntry& e = mvEntries[mvLength];
    e.value = value;
    e.recordId = recordId;
    e.classValue = classValue;
    ++mvLength;
    return 0;
  }
  TreeListEntry e;
  e.value = value;
  e.recordId = recordId;
  e.classValue = classValue;
  if (!positionAt(mvLength, true) || !writeEntry(e))
    return raise(treekernel::msgListWrite, mvFileName.c_str());
  ++mvLength;
  return 0;
}

// Capacity 0 or 8 becomes 20, and 20 becomes 40. The new block is taken before the old one is
// given back because the entries are copied across; pointers into the old block are invalid
// afterwards.
short AttributeListFile::grow() {
  const int64_t doubled = 2 * int64_t{mvCapacity};
  if (doubled > INT32_MAX) return raise(treekernel::msgMemoryShort, "attribute list");
  const int32_t capacity = doubled < 20 ? 20 : static_cast<int32_t>(doubled);
  TreeListEntry* entries = mvGlobal->takeEntries(capacity);
  // A block from the free list may hold old entries: the rest become empty.
  for (int32_t i = 0; i < capacity; ++i) entries[i] = i < mvLength ? mvEntries[i] : TreeListEntry();
  mvGlobal->giveBackEntries(mvCapacity, mvEntries, mvPoolGeneration);
  mvEntries = entries;
  mvCapacity = capacity;
  mvPoolGeneration = mvGlobal->entryPoolGeneration;
  return 0;
}

// Keeps the block or file and its contents; only the length is cleared.
void AttributeListFile::reset() {
  mvLength = 0;
  if (mvFile != nullptr) positionAt(0, false);
}

short AttributeListFile::sort() {
  if (mvLength == 0) return 1;
  if (mvLength < 0) return raise(treekernel::msgListLength, "");
  short status = 0;
  if (mvInFile)
    status = mergeSort();
  else
    treeSortEntries(mvEntries, 0, mvLength - 1);
  // Sorting moves entries, so an entry's index need no longer equal its record id.
  mvRecordsCarryIds = true;
  return status;
}

// Works in two phases: sorted runs, then a merge. With 10000 entries and room for 4000, the runs
// hold 4000, 4000 and 2000; with room for all, the chunk is sorted and written straight back.
short AttributeListFile::mergeSort() {
  TreeClassifierGlobal& g = *mvGlobal;
  const int32_t runSize = static_cast<int32_t>(std::min<int64_t>(mvLength, sortRoom(g, 1)));
  std::vector<AttributeListFile*> runs;
  runs.reserve(static_cast<size_t>(g.sortRunSlots > 0 ? g.sortRunSlots : 1));
  short status = 0;
  auto deleteRuns = [&runs]() {
    for (AttributeListFile* run : runs) delete run;
    runs.clear();
  };

  // Runs: chunks of the file, each sorted in memory; a file that fits in
  // one chunk is its own single run.
  AttributeListFile* chunk = new AttributeListFile(status, mvGlobal, runSize, mvAttributeIndex, false, true);
  const bool single = mvLength <= runSize;
  for (int64_t from = 0; from < mvLength;) {
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(runSize, mvLength - from));
    const int32_t got = readEntries(from, chunk->mvEntries, want);
    if (got < 0) status = -2;
    if (got <= 0) break;
    from += got;
    chunk->mvLength = got;
    treeSortEntries(chunk->mvEntries, 0, got - 1);
    if (single) break;
    if (static_cast<int32_t>(runs.size()) == g.sortRunSlots) {
      // The larger figure stays in the global, so later sorts reserve that many slots from the
      // start.
      g.sortRunSlots = g.sortRunSlots > 0 ? 2 * g.sortRunSlots : 1000;
      runs.reserve(static_cast<size_t>(g.sortRunSlots));
    }
    AttributeListFile* run = new AttributeListFile(status, mvGlobal, 0, mvAttributeIndex, true, true);
    // Stored before status is looked at, so deleteRuns also frees a run whose file could not be
    // opened.
    runs.push_back(run);
    for (int32_t k = 0; status == 0 && k < got; ++k) status = run->append(chunk->mvEntries[k]);
    if (status < 0) break;
  }
  // The list's own file has only been read so far, so leaving here keeps its entries as they were.
  if (status < 0) {
    delete chunk;
    deleteRuns();
    return status;
  }

  // Merge into a new file in place of the old one.
  closeAndRemoveFile();
  status = openNewFile("4", treekernel::msgMergeOpen);
  if (status < 0) {
    delete chunk;
    deleteRuns();
    return status;
  }
  bool written = true;
  if (single) {
    for (int32_t k = 0; written && k < chunk->mvLength; ++k) written = writeEntry(chunk->mvEntries[k]);
  } else {
    delete chunk;
    // Null makes the shared delete after the merge harmless on this path.
    chunk = nullptr;
    struct Source {
      AttributeListFile* run;
      std::vector<TreeListEntry> buffer;
      int32_t at;
      int32_t filled;
      int64_t next;  // the run's next entry to read
    };
    // The limit of mvLength also keeps the size within the 32-bit count that readEntries takes.
    const int64_t bufferSize = std::min<int64_t>(sortRoom(g, static_cast<int64_t>(runs.size())), mvLength);
    std::vector<Source> sources;
    sources.reserve(runs.size());
    for (AttributeListFile* run : runs) {
      Source s{run, std::vector<TreeListEntry>(static_cast<size_t>(bufferSize)), 0, 0, 0};
      sources.push_back(std::move(s));
    }
    // Fixed while all sources exist, since the vector shrinks during the merge and the same amount
    // must be credited at the end.
    const int64_t charged = kEntryBytes * bufferSize * static_cast<int64_t>(sources.size());
    g.account(charged);
    // Loads the next part of a run: 2500 entries with a buffer of 1000 come as 1000, 1000 and 500.
    // False means exhausted or failed, and only status tells the two apart.
    auto refill = [&](Source& s) {
      const int32_t got = s.run->readEntries(s.next, s.buffer.data(), static_cast<int32_t>(bufferSize));
      if (got < 0) status = -2;
      s.filled = got > 0 ? got : 0;
      s.at = 0;
      s.next += s.filled;
      return s.filled > 0;
    };
    size_t active = 0;
    // Moves the sources that have entries to the front, so every source in the merge loop has a
    // current entry to compare.
    for (size_t k = 0; k < sources.size(); ++k) {
      if (!refill(sources[k])) continue;
      if (k != active) sources[active] = std::move(sources[k]);
      ++active;
    }
    sources.resize(active);
    while (written && status == 0 && !sources.empty()) {
      size_t best = 0;
      for (size_t k = 1; k < sources.size(); ++k) {
        if (compareValues(sources[k].buffer[sources[k].at], sources[best].buffer[sources[best].at]) < 0)
          best = k;
      }
      Source& s = sources[best];
      written = writeEntry(s.buffer[s.at]);
      if (++s.at == s.filled && !refill(s)) {
        // An exhausted run: the last one takes its place.
        if (best + 1 != sources.size()) s = std::move(sources.back());
        // The back slot is now either the exhausted source itself or one already moved from. The
        // reference s must not be used after this.
        sources.pop_back();
      }
    }
    g.account(-charged);
  }
  // Buffered writes may fail only when flushed, so success cannot be reported before this.
  if (written && std::fflush(mvFile) != 0) written = false;
  delete chunk;
  deleteRuns();
  g.freeEntryPools();
  // A read failure has already raised its message, so it is returned before the write check could
  // add another.
  if (status < 0) return status;
  if (!written) return raise(treekernel::msgMergeWrite);
  return 0;
}

AttributeListCursor::AttributeListCursor(AttributeListFile* list)
    : mvPosition(0), mvEnd(list != nullptr ? list->length() : 0), mvList(list) {}

// In file mode the entry lives in the list, not in the cursor, so next on another cursor of the
// same list overwrites it. A failed read leaves the position unchanged.
const TreeListEntry* AttributeListCursor::next(short& status) {
  status = 0;
  if (mvList == nullptr || mvPosition >= mvEnd) return nullptr;
  if (!mvList->mvInFile) {
    if (mvPosition >= mvList->mvCapacity) return nullptr;
    return &mvList->mvEntries[mvPosition++];
  }
  const int32_t got = mvList->readEntries(mvPosition, &mvList->mvEntry, 1);
  if (got < 0) status = -2;
  if (got <= 0) return nullptr;
  ++mvPosition;
  return &mvList->mvEntry;
}

// A null or empty list has end 0, so each position is refused before mvList is used. In file mode
// next positions the stream again itself.
bool AttributeListCursor::seek(int32_t position) {
  if (position < 0 || position >= mvEnd) return false;
  mvPosition = position;
  if (mvList->mvInFile) mvList->positionAt(position, false);
  return true;
}
