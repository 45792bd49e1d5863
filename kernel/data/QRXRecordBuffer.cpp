/*
 * Keeps the field values of fixed-size record slots in one block of memory and swaps pages with
 * work files when the slots do not all fit. Access to a slot's bytes goes through slotAddress,
 * which writes a changed page out before it reads the wanted one into the same block. Whether a
 * slot holds a record is known from the availability bits alone, which stay in memory for all
 * pages. The ring and the cursor add only index arithmetic on top of storeRecord, retrieveRecord
 * and those bits. open must succeed before records can be stored, and close drops all of them.
 */
#include "QRXRecordBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "QRXBitArray.h"
#include "QRXCategoricalField.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXOSInternal.h"
#include "QRXUFile.h"

namespace {

// Also what putRecord and getNextAvailableRecord answer on failure, so it has to stay distinct
// from -1, 0, 1 and the slot numbers.
const short kFailed = -2;
const int32_t kMsgNoPageMemory = 2201;
const char kSpillPrefix[] = "qrxdr";
// The allocation gives up rather than cut the buffer into more pages.
const int32_t kMaxPagesWhenHalving = 1000;

// The error the file utilities recorded, raised once.
short raiseFileError() {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, QRXUError::errorId(), QRXUError::errorArg1(),
                           QRXUError::errorArg2(), QRXUError::errorArg3(),
                           QRXUError::errorArg4());
}

// Records the open failure of a work file as fopenFixRec does.
std::FILE* openFailed(const char* path, int err) {
  // Only records the error and answers null, so callers can return the result directly; the
  // message goes out when a caller up the chain runs raiseFileError.
  QRXUError::error(kFailed, QRXUFile::cvErrOpen, path, qrxos::decimal(err).c_str(),
                   qrxos::errnoText(err).c_str());
  return nullptr;
}

// The descriptor as a stream, closed when that fails.
std::FILE* streamOf(int fd, const char* mode, const char* path) {
  std::FILE* file = ::fdopen(fd, mode);
  if (file != nullptr) return file;
  // Taken before the descriptor is closed, since close may change errno.
  const int err = errno;
  ::close(fd);
  return openFailed(path, err);
}

enum class SlotKind { None, Index, Real };

// The one place that maps field types to storage. Slot sizes, reading, writing and emptying all
// rest on it, so a new field type is added here and, if its width is new, in fieldBytes,
// writeFields and readFields.
SlotKind kindOf(const QRXField* field) {
  if (field == nullptr) return SlotKind::None;
  switch (field->getFieldType()) {
    case QRX_FT_CATEGORICAL:
    case QRX_FT_BINARY:
      return SlotKind::Index;
    case QRX_FT_CONTINUOUS:
    case QRX_FT_DISCRETE_NUMERIC:
    case QRX_FT_NUMERIC:
      return SlotKind::Real;
    default:
      return SlotKind::None;
  }
}

}  // namespace

// --- QRXPageAllocator ----------------------------------------------------------

QRXPageAllocator::~QRXPageAllocator() = default;

char* QRXPageAllocator::allocate(size_t bytes) {
  // The kernel's handler would report and throw; a shortage here only
  // means a smaller page.
  const std::new_handler previous = std::set_new_handler(nullptr);
  // With no handler set, the nothrow form answers null at the first shortage. The bytes are not
  // initialised; open clears them.
  char* page = new (std::nothrow) char[bytes];
  std::set_new_handler(previous);
  return page;
}

void QRXPageAllocator::release(char* page) { delete[] page; }

// The object is never deleted, so a buffer destroyed late in process exit can still release its
// page through it.
QRXPageAllocator& QRXPageAllocator::standard() {
  static QRXPageAllocator* allocator = new QRXPageAllocator;
  return *allocator;
}

// --- QRXRecordBuffer -------------------------------------------------------------

QRXRecordBuffer::QRXRecordBuffer(const QRXArray<QRXField*>& fields, int32_t capacity)
    : mvFields(&fields), mvCapacity(capacity), mvLoadedFirst(capacity + 1) {}

QRXRecordBuffer::~QRXRecordBuffer() { close(); }

// Widened before multiplying, because 4194304 KB is already 4 GB and would overflow 32 bits. Both
// setters write the same limit, so the last call counts; open treats zero and negative values as
// no limit.
void QRXRecordBuffer::limitMemSizeKB(int32_t k) { mvMemLimit = static_cast<int64_t>(k) * 1024; }

void QRXRecordBuffer::limitMemSizeMB(int32_t m) {
  mvMemLimit = static_cast<int64_t>(m) * 1048576;
}

void QRXRecordBuffer::setPageAllocator(QRXPageAllocator* allocator) { mvAllocator = allocator; }

int32_t QRXRecordBuffer::fieldBytes(const QRXField* field) {
  switch (kindOf(field)) {
    case SlotKind::Index:
      return 4;
    case SlotKind::Real:
      return 8;
    default:
      return 0;
  }
}

short QRXRecordBuffer::open() {
  // The bits are tested as well as the page, because an open that found no page memory leaves them
  // allocated.
  if (mvAvailable != nullptr || mvPage != nullptr) close();
  mvFieldCount = mvFields->size();
  mvRecordSize = 0;
  for (int32_t i = 0; i < mvFieldCount; ++i) mvRecordSize += fieldBytes((*mvFields)[i]);
  markNoPageLoaded();
  mvDirty = 0;
  mvAvailable = QRXBitArray::newBits(mvCapacity);

  mvSlotsPerPage = mvCapacity;
  mvPageBytes = static_cast<int64_t>(mvCapacity) * mvRecordSize;
  // Whole records only: with 1000 slots of 20 bytes and a limit of 1 KB, 1024 / 20 gives 51 slots
  // and a page of 1020 bytes. The record size cannot be zero here, since the limit would then not
  // be below the page size. A limit smaller than one record gives 0 slots, and the loop below ends
  // without a page.
  if (mvMemLimit > 0 && mvMemLimit < mvPageBytes) {
    mvSlotsPerPage = static_cast<int32_t>(mvMemLimit / mvRecordSize);
    mvPageBytes = static_cast<int64_t>(mvRecordSize) * mvSlotsPerPage;
  }

  mvPageAllocator = mvAllocator != nullptr ? mvAllocator : &QRXPageAllocator::standard();
  if (mvCapacity >= 1) {
    for (;;) {
      // Fields that store nothing still need a page to count as open.
      const int64_t bytes = mvRecordSize == 0 ? 1 : mvPageBytes;
      if (bytes <= 0) break;
      mvPage = mvPageAllocator->allocate(static_cast<size_t>(bytes));
      if (mvPage != nullptr) break;
      // Each shortage halves the slots until one page would hold less than about a thousandth of
      // the capacity. For 4000000 slots the last size tried is 3906, as 4000000 / 3906 is 1024.
      if (mvSlotsPerPage < 1 || mvCapacity / mvSlotsPerPage > kMaxPagesWhenHalving) break;
      mvSlotsPerPage /= 2;
      mvPageBytes = static_cast<int64_t>(mvRecordSize) * mvSlotsPerPage;
    }
  }

  mvPageCount = 1;
  if (mvPage != nullptr) {
    // A page that was never stored into must not show old heap contents
    // when it is written out.
    std::memset(mvPage, 0, static_cast<size_t>(mvRecordSize == 0 ? 1 : mvPageBytes));
    // Rounds up: 1000 slots at 51 per page make 999 / 51 + 1 = 20 pages. The last one starts at
    // slot 969 and is cut to end at 999 instead of 1019.
    mvPageCount = (mvCapacity - 1) / mvSlotsPerPage + 1;
    mvPageMap.resize(static_cast<size_t>(mvPageCount));
    for (int32_t i = 0; i < mvPageCount; ++i) {
      const int64_t first = static_cast<int64_t>(i) * mvSlotsPerPage;
      const int64_t last = first + mvSlotsPerPage - 1;
      mvPageMap[i] = PageEntry{static_cast<int32_t>(first),
                               static_cast<int32_t>(last < mvCapacity ? last : mvCapacity - 1),
                               nullptr, 0, 0};
    }
    // Page 0 counts as loaded without any file being read, because the cleared block is already
    // its right content.
    mvLoadedPage = 0;
    mvLoadedFirst = mvPageMap[0].first;
    mvLoadedLast = mvPageMap[0].last;
  }

  if (mvCapacity >= 1 && mvPage == nullptr) {
    // The size of the last attempt in whole KB, so less than 1024 bytes shows as 0.
    const std::string kb = std::to_string(mvPageBytes / 1024);
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNoPageMemory, kb.c_str());
  }
  return 0;
}

// A failure to close the stream is reported, but the rest is still released, so the buffer ends up
// closed whatever the result.
short QRXRecordBuffer::close() {
  short rc = 0;
  if (mvSpillFile != nullptr) {
    if (QRXUFile::fcloseFixRec(mvSpillFile) != 0) rc = raiseFileError();
    mvSpillFile = nullptr;
  }
  // Only pages that were moved out have a name. The stream on the loaded page's file was closed
  // above, before its file is removed.
  for (PageEntry& entry : mvPageMap) {
    if (entry.spillFile == nullptr) continue;
    std::remove(entry.spillFile);
    delete[] entry.spillFile;
  }
  mvPageMap.clear();
  // Goes to the allocator that gave the page, which may differ from the one set since for the next
  // open.
  if (mvPage != nullptr) mvPageAllocator->release(mvPage);
  mvPage = nullptr;
  delete[] mvAvailable;
  mvAvailable = nullptr;
  // The saved record is sized for the current record size, which the next open computes anew, so
  // it cannot be kept.
  delete[] mvSavedRecord;
  mvSavedRecord = nullptr;
  mvSavedHoldsRecord = 0;
  mvPageCount = 1;
  markNoPageLoaded();
  mvDirty = 0;
  return rc;
}

void QRXRecordBuffer::markNoPageLoaded() {
  mvLoadedPage = -1;
  // An empty range: no valid slot is at or above capacity + 1, so the test in bringIn fails for
  // every slot and a page gets loaded.
  mvLoadedFirst = mvCapacity + 1;
  mvLoadedLast = -1;
}

char* QRXRecordBuffer::slotAddress(int32_t slot, short& status) {
  status = kFailed;
  if (mvPage == nullptr || slot < 0 || slot >= mvCapacity) return nullptr;
  if (bringIn(slot) != 0) return nullptr;
  status = 0;
  // The offset counts from the first slot of the loaded page. With 51 slots of 20 bytes per page,
  // slot 120 lies in page 2, which starts at 102, so its bytes begin at 18 * 20 = 360. The address
  // holds only until another page is brought in.
  return mvPage + static_cast<int64_t>(slot - mvLoadedFirst) * mvRecordSize;
}

short QRXRecordBuffer::bringIn(int32_t slot) {
  if (slot >= mvLoadedFirst && slot <= mvLoadedLast) return 0;
  // There is one block for all pages, so the old page must be written out before loadPage
  // overwrites it; if that fails, nothing is loaded.
  const short rc = spillLoadedPage();
  if (rc != 0) return rc;
  return loadPage(slot / mvSlotsPerPage);
}

// On failure the page stays loaded and dirty, so nothing stored is lost and
// a later access tries again.
short QRXRecordBuffer::spillLoadedPage() {
  if (mvLoadedPage < 0) return 0;
  PageEntry& entry = mvPageMap[mvLoadedPage];
  // An unchanged page needs no writing: its file is up to date, or it has none and reads as zeros
  // again. Only the stream left open by loadPage has to be closed.
  if (!mvDirty) {
    if (mvSpillFile != nullptr) {
      std::FILE* file = mvSpillFile;
      mvSpillFile = nullptr;
      if (QRXUFile::fcloseFixRec(file) != 0) return raiseFileError();
    }
    return 0;
  }
  std::FILE* file = mvSpillFile;
  // Cleared before the stream is used, so no failure below leaves a closed stream behind. A retry
  // then finds the page still dirty and opens the file by its name.
  mvSpillFile = nullptr;
  if (file != nullptr) {
    if (QRXUFile::rewindFixRec(file) != 0) {
      QRXUFile::fcloseFixRec(file);
      return raiseFileError();
    }
  } else if (entry.spillFile != nullptr) {
    file = reopenSpillFile(entry);
    if (file == nullptr) return raiseFileError();
  } else {
    // The new file is written through the descriptor that made it.
    int fd = -1;
    char* name = QRXUFile::newTempDirFileName(mvTempSpaceDir, kSpillPrefix, &fd);
    if (name == nullptr) return raiseFileError();
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      openFailed(name, errno);
      ::close(fd);
      std::remove(name);
      delete[] name;
      return raiseFileError();
    }
    // The entry takes the name and the file's identity before the stream is made. If streamOf
    // fails, the next try goes through reopenSpillFile, and close still removes the file.
    entry.spillFile = name;
    entry.device = static_cast<uint64_t>(st.st_dev);
    entry.inode = static_cast<uint64_t>(st.st_ino);
    QRXUFile::atTheEndRemove(name);
    file = streamOf(fd, "wb", name);
    if (file == nullptr) return raiseFileError();
  }
  const size_t slots = static_cast<size_t>(mvSlotsPerPage);
  // Writes a full page of slots even for a shorter last page, which matches the count loadPage
  // expects to read back.
  if (QRXUFile::fwriteFixRecN(mvPage, mvRecordSize, slots, file) != slots) {
    QRXUFile::fcloseFixRec(file);
    return raiseFileError();
  }
  // Closing flushes buffered data and can still fail, so the page counts as unchanged only after
  // it succeeds.
  if (QRXUFile::fcloseFixRec(file) != 0) return raiseFileError();
  mvDirty = 0;
  return 0;
}

short QRXRecordBuffer::loadPage(int32_t page) {
  const PageEntry& entry = mvPageMap[page];
  mvDirty = 0;
  if (entry.spillFile == nullptr) {
    // Never moved out: nothing of it was stored yet.
    std::memset(mvPage, 0, static_cast<size_t>(mvPageBytes));
  } else {
    std::FILE* file = reopenSpillFile(entry);
    if (file == nullptr) {
      // The block still holds the previous page, which bringIn has already written out if it had
      // changed, so giving it up loses nothing. After the failed read below, the block may be
      // partly overwritten and must not be used as any page.
      markNoPageLoaded();
      return raiseFileError();
    }
    const size_t slots = static_cast<size_t>(mvSlotsPerPage);
    if (QRXUFile::freadFixRecN(mvPage, mvRecordSize, slots, file) != slots) {
      QRXUFile::fcloseFixRec(file);
      markNoPageLoaded();
      return raiseFileError();
    }
    // Stays open so that, if the page is changed, spillLoadedPage can rewind and overwrite it
    // without opening the file again.
    mvSpillFile = file;
  }
  mvLoadedPage = page;
  mvLoadedFirst = entry.first;
  mvLoadedLast = entry.last;
  return 0;
}

std::FILE* QRXRecordBuffer::reopenSpillFile(const PageEntry& entry) {
  const int fd = qrxos::openOwnFile(entry.spillFile, O_RDWR);
  if (fd < 0) return openFailed(entry.spillFile, errno);
  struct stat st;
  // Device and inode are compared on the open descriptor, not on the name, so the file checked is
  // the very one that will be used.
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_dev) != entry.device ||
      static_cast<uint64_t>(st.st_ino) != entry.inode) {
    ::close(fd);
    return openFailed(entry.spillFile, ESTALE);
  }
  // Opened for update, since the same stream may first read the page and later write it back.
  return streamOf(fd, "rb+", entry.spillFile);
}

// Packs the values without padding: a categorical, a numeric, an unknown and a binary field land
// at offsets 0, 4, 12 and 12, 16 bytes in all. A double can thus start at an unaligned address,
// which is why values are copied with memcpy. Reading back needs a list with the same field widths
// in the same order.
void QRXRecordBuffer::writeFields(char* slot, const QRXArray<QRXField*>& fields) const {
  int32_t offset = 0;
  for (int32_t i = 0; i < fields.size(); ++i) {
    QRXField* field = fields[i];
    const int32_t bytes = fieldBytes(field);
    // A list wider than the one the slots were sized for is cut.
    if (offset + bytes > mvRecordSize) break;
    if (bytes == 4) {
      auto* categorical = dynamic_cast<QRXCategoricalField*>(field);
      const int32_t index = categorical != nullptr ? categorical->getStableIndex()
                                                  : QRX_INDEX_NO_VALUE;
      std::memcpy(slot + offset, &index, sizeof index);
    } else if (bytes == 8) {
      double value = 0.0;
      if (!field->getRealValue(value)) value = QRX_MISSING_REAL;
      std::memcpy(slot + offset, &value, sizeof value);
    }
    offset += bytes;
  }
}

// Walks the slot with the same offsets as writeFields. The offset advances even when a cast fails,
// so later fields still find their own bytes. Fields past the cut keep the values they had.
void QRXRecordBuffer::readFields(const char* slot, const QRXArray<QRXField*>& fields) const {
  int32_t offset = 0;
  for (int32_t i = 0; i < fields.size(); ++i) {
    QRXField* field = fields[i];
    const int32_t bytes = fieldBytes(field);
    if (offset + bytes > mvRecordSize) break;
    if (bytes == 4) {
      int32_t index = 0;
      std::memcpy(&index, slot + offset, sizeof index);
      if (auto* categorical = dynamic_cast<QRXCategoricalField*>(field))
        categorical->setValueByStableIndex(index);
    } else if (bytes == 8) {
      double value = 0.0;
      std::memcpy(&value, slot + offset, sizeof value);
      if (auto* numeric = dynamic_cast<QRXNumericField*>(field)) numeric->setValueAndValidate(value);
    }
    offset += bytes;
  }
}

// Covers the whole list, unlike readFields, which stops where the slot ends.
void QRXRecordBuffer::loadEmpty(const QRXArray<QRXField*>& fields) {
  for (int32_t i = 0; i < fields.size(); ++i) {
    QRXField* field = fields[i];
    switch (kindOf(field)) {
      case SlotKind::Index:
        if (auto* categorical = dynamic_cast<QRXCategoricalField*>(field))
          categorical->setValueByStableIndex(QRX_INDEX_NO_VALUE);
        break;
      case SlotKind::Real:
        if (auto* numeric = dynamic_cast<QRXNumericField*>(field))
          numeric->setValueAndValidate(QRX_MISSING_REAL);
        break;
      default:
        break;
    }
  }
}

short QRXRecordBuffer::storeRecord(int32_t slot, const QRXArray<QRXField*>& fields) {
  short status = 0;
  char* address = slotAddress(slot, status);
  if (address == nullptr) return status;
  writeFields(address, fields);
  QRXBitArray::setbit(mvAvailable, slot);
  // Without this mark the page would be dropped, not written, when another page is needed.
  mvDirty = 1;
  return 0;
}

short QRXRecordBuffer::retrieveRecord(int32_t slot, const QRXArray<QRXField*>& fields) {
  // Checked first because isAvailable answers 0 for a bad slot too, which would then pass for an
  // empty record.
  if (mvPage == nullptr || slot < 0 || slot >= mvCapacity) return kFailed;
  // An empty slot is answered without bringing its page in, so it costs no file access.
  if (!isAvailable(slot)) {
    loadEmpty(fields);
    return 0;
  }
  short status = 0;
  const char* address = slotAddress(slot, status);
  if (address == nullptr) return status;
  readFields(address, fields);
  return 0;
}

// Keeps one copy outside the page, so later stores, page changes and clearData do not alter it;
// the next save replaces it. Saving an empty slot is remembered as such and makes
// retrieveSavedRecord load empty values.
short QRXRecordBuffer::saveRecord(int32_t slot) {
  short status = 0;
  const char* address = slotAddress(slot, status);
  if (address == nullptr) return status;
  if (mvSavedRecord == nullptr) mvSavedRecord = new char[mvRecordSize == 0 ? 1 : mvRecordSize]();
  mvSavedHoldsRecord = isAvailable(slot);
  if (mvSavedHoldsRecord) std::memcpy(mvSavedRecord, address, static_cast<size_t>(mvRecordSize));
  return 0;
}

void QRXRecordBuffer::retrieveSavedRecord(const QRXArray<QRXField*>& fields) {
  if (mvSavedRecord != nullptr && mvSavedHoldsRecord)
    readFields(mvSavedRecord, fields);
  else
    loadEmpty(fields);
}

// Resets the bits only. Old bytes stay in the page and the work files but are not read into fields
// until the slot is stored again.
void QRXRecordBuffer::clearData() {
  if (mvAvailable != nullptr) QRXBitArray::resetBits(mvAvailable, mvCapacity);
}

int QRXRecordBuffer::isConsistentAndOpen() const {
  // A capacity of 0 counts as open because open succeeds for it without allocating a page.
  return mvCapacity == 0 || (mvPage != nullptr && mvAvailable != nullptr) ? 1 : 0;
}

int QRXRecordBuffer::isAvailable(int32_t slot) const {
  if (mvAvailable == nullptr || slot < 0 || slot >= mvCapacity) return 0;
  return QRXBitArray::testbit(mvAvailable, slot);
}

QRXRecBufCursor* QRXRecordBuffer::newCursor() { return new QRXRecBufCursor(*this); }

// --- QRXRecordBufferFIFO -----------------------------------------------------------

QRXRecordBufferFIFO::QRXRecordBufferFIFO(const QRXArray<QRXField*>& fields, int32_t capacity)
    : QRXRecordBuffer(fields, capacity) {}

int32_t QRXRecordBufferFIFO::getNextFIFOIndex() const {
  if (getCapacity() <= 0) return -1;
  // While the ring fills, the records lie in slots 0 to mvHeld - 1 and the next free slot is
  // mvHeld. Once it is full, mvStart is the oldest record and is the one to overwrite.
  return mvHeld < getCapacity() ? mvHeld : mvStart;
}

int32_t QRXRecordBufferFIFO::putRecord(const QRXArray<QRXField*>& fields) {
  const int32_t slot = getNextFIFOIndex();
  if (slot < 0) return -1;
  if (storeRecord(slot, fields) != 0) return kFailed;
  // The ring moves on only after the store succeeded. With a capacity of 3, four puts write slots
  // 0, 1, 2 and 0; the fourth leaves mvHeld at 3 and moves mvStart to 1, now the oldest.
  if (mvHeld < getCapacity()) {
    ++mvHeld;
  } else if (++mvStart == getCapacity()) {
    mvStart = 0;
  }
  return slot;
}

void QRXRecordBufferFIFO::clearData() {
  QRXRecordBuffer::clearData();
  mvStart = 0;
  mvHeld = 0;
}

QRXRecBufCursor* QRXRecordBufferFIFO::newCursor() {
  QRXRecBufCursor* cursor = new QRXRecBufCursor(*this);
  // The range is fixed at this moment, so records put later do not change it. In the full ring of
  // 3 above it starts at 1 and visits 1, 2 and 0.
  cursor->setRange(mvStart, mvHeld);
  return cursor;
}

// --- QRXRecBufCursor ------------------------------------------------------------------

QRXRecBufCursor::QRXRecBufCursor(QRXRecordBuffer& buffer)
    : mvBuffer(buffer), mvCount(buffer.getCapacity()), mvRemaining(buffer.getCapacity()) {}

// Leaves mvCurrent where it was, so setToFirst has to be called before a walk that should begin at
// first.
void QRXRecBufCursor::setRange(int32_t first, int32_t count) {
  mvFirst = first;
  mvCount = count;
  mvRemaining = count;
}

int QRXRecBufCursor::setToFirst() {
  mvCurrent = mvFirst;
  mvRemaining = mvCount;
  return 1;
}

int QRXRecBufCursor::getNextAvailableRecord(const QRXArray<QRXField*>& fields) {
  const int32_t capacity = mvBuffer.getCapacity();
  // The end is found by counting visited slots, not by comparing positions, because a range that
  // wraps can end below its start. Empty slots use up the count too.
  while (mvRemaining > 0 && capacity > 0) {
    const int32_t slot = mvCurrent;
    --mvRemaining;
    if (++mvCurrent >= capacity) mvCurrent = 0;
    if (!mvBuffer.isAvailable(slot)) continue;
    if (mvBuffer.retrieveRecord(slot, fields) != 0) {
      // Ends the walk: further calls answer 0 until setToFirst or setRange restores the count.
      mvRemaining = 0;
      return kFailed;
    }
    return 1;
  }
  return 0;
}
