// QRXRecordBuffer: the values of a fixed list of fields for a fixed number
// of record slots, addressed by slot index; the store behind the sample and
// sort filters.
//
// A slot holds the fields in list order: a categorical or binary field as
// its 32-bit stable value index, a numeric field as an 8-byte double (the
// missing real marks a value that is not valid), a field of unknown type as
// nothing. As many slots as the memory allows (one page) are kept in memory;
// the other pages live in work files ("qrxdr..." in the temporary space
// directory, else the process's temporary directory), created when a page
// is first moved out and removed at close or when the process ends. A work
// file is reopened only when its name still leads to the file created (no
// symbolic link, same device and inode).
//
// QRXRecordBufferFIFO keeps the most recent records as a ring;
// QRXRecBufCursor walks over the slots that hold a record.
//
// A slot that holds no record (never stored, or emptied by clearData) reads
// as empty: every field gets no valid value.
//
// Ownership: the field lists and the temporary space directory are the
// caller's and must outlive the buffer; the buffer owns its page, its
// availability bits, its page map and the work files. newCursor answers a
// new cursor the caller deletes, valid while the buffer stays open.
//
// Thread safety: one thread at a time. Allocating a page switches the
// process's new-handler off for the moment of the allocation.
#ifndef QRX_RECORD_BUFFER_H
#define QRX_RECORD_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "QRXArray.h"
#include "qrxexport.h"

class QRXField;
class QRXRecBufCursor;

// Where the page memory of record buffers comes from. The standard one
// allocates from the heap with the new-handler switched off, so that a
// shortage answers null instead of reporting and throwing; tests replace it
// to make a shortage happen.
class QRX_EXPORT QRXPageAllocator {
 public:
  QRXPageAllocator() = default;
  QRXPageAllocator(const QRXPageAllocator&) = delete;
  QRXPageAllocator& operator=(const QRXPageAllocator&) = delete;
  virtual ~QRXPageAllocator();

  // A block of bytes, or null when there is no memory. Never throws.
  virtual char* allocate(size_t bytes);
  // Requires: page came from allocate of this allocator (or is null).
  virtual void release(char* page);

  static QRXPageAllocator& standard();
};

class QRX_EXPORT QRXRecordBuffer {
 public:
  // Nothing is allocated until open.
  QRXRecordBuffer(const QRXArray<QRXField*>& fields, int32_t capacity);
  QRXRecordBuffer(const QRXRecordBuffer&) = delete;
  QRXRecordBuffer& operator=(const QRXRecordBuffer&) = delete;
  // Closes.
  virtual ~QRXRecordBuffer();

  // Memory limit of the page (0: none), effective at the next open.
  void limitMemSizeKB(int32_t k);
  void limitMemSizeMB(int32_t m);
  // Where the work files are made; null or empty: the temporary directory.
  void setTempSpaceDirectory(const char* directory) { mvTempSpaceDir = directory; }
  // Null: the standard allocator. Effective at the next open.
  // Requires: the allocator outlives the buffer.
  void setPageAllocator(QRXPageAllocator* allocator);

  // Allocates the availability bits and the page, halving the page while
  // memory is short. 0, or -2 with error 2201 when no page can be had for a
  // capacity of 1 or more. An open buffer is closed first.
  short open();
  // Removes the work files and releases everything; 0, or -2 with the
  // utility error when the open work file cannot be closed.
  short close();

  // Each answers 0, or -2: with the utility error when the slot's page
  // could not be brought into memory (the page in memory stays intact),
  // silently for a buffer that is not open or a slot outside 0 ..
  // capacity - 1.
  //
  // Stores the fields' current values in the slot and marks it available.
  short storeRecord(int32_t slot, const QRXArray<QRXField*>& fields);
  // Loads the slot's values into the fields (empty for a slot that holds no
  // record).
  short retrieveRecord(int32_t slot, const QRXArray<QRXField*>& fields);
  // Copies the slot into the saved record.
  short saveRecord(int32_t slot);
  // Loads the saved record into the fields (empty before any save).
  void retrieveSavedRecord(const QRXArray<QRXField*>& fields);

  // Marks every slot empty.
  virtual void clearData();
  // 1 for a capacity of 0, or when the page and the availability bits exist.
  virtual int isConsistentAndOpen() const;
  // 1 when 0 <= slot < capacity and the slot holds a record.
  virtual int isAvailable(int32_t slot) const;
  // A new cursor over all slots.
  virtual QRXRecBufCursor* newCursor();

  int32_t getCapacity() const { return mvCapacity; }
  // Set at open.
  int32_t getFieldCount() const { return mvFieldCount; }
  int32_t getRecordSize() const { return mvRecordSize; }
  int32_t getSlotsPerPage() const { return mvSlotsPerPage; }
  int32_t getPageCount() const { return mvPageCount; }
  int64_t getPageBytes() const { return mvPageBytes; }

  // Bytes a field takes in a slot: 4 categorical or binary, 8 numeric, 0
  // unknown.
  static int32_t fieldBytes(const QRXField* field);

 private:
  struct PageEntry {
    int32_t first;
    int32_t last;
    char* spillFile;  // owned; null until the page was first moved out
    // The spill file as created: it is reopened only when the name still
    // leads to that very file.
    uint64_t device;
    uint64_t inode;
  };

  // The slot's bytes in the page, after bringing its page into memory;
  // null with status -2 on failure.
  char* slotAddress(int32_t slot, short& status);
  short bringIn(int32_t slot);
  short spillLoadedPage();
  short loadPage(int32_t page);
  static std::FILE* reopenSpillFile(const PageEntry& entry);
  void markNoPageLoaded();
  void writeFields(char* slot, const QRXArray<QRXField*>& fields) const;
  void readFields(const char* slot, const QRXArray<QRXField*>& fields) const;
  static void loadEmpty(const QRXArray<QRXField*>& fields);

  const QRXArray<QRXField*>* mvFields;
  int32_t mvFieldCount = 0;
  int32_t mvRecordSize = 0;
  int32_t mvCapacity;
  char* mvPage = nullptr;
  char* mvSavedRecord = nullptr;
  int mvSavedHoldsRecord = 0;
  uint32_t* mvAvailable = nullptr;
  int32_t mvSlotsPerPage = 0;
  std::vector<PageEntry> mvPageMap;
  int32_t mvPageCount = 1;
  int32_t mvLoadedPage = -1;
  int32_t mvLoadedFirst;
  int32_t mvLoadedLast = -1;
  int64_t mvPageBytes = 0;
  int64_t mvMemLimit = 0;
  int mvDirty = 0;
  std::FILE* mvSpillFile = nullptr;
  const char* mvTempSpaceDir = nullptr;
  QRXPageAllocator* mvAllocator = nullptr;      // for the next open
  QRXPageAllocator* mvPageAllocator = nullptr;  // the one that gave mvPage
};

// The most recent records as a ring over the slots: once full, each new
// record overwrites the oldest.
class QRX_EXPORT QRXRecordBufferFIFO : public QRXRecordBuffer {
 public:
  QRXRecordBufferFIFO(const QRXArray<QRXField*>& fields, int32_t capacity);

  // Stores the fields in the ring: the slot written, -1 for a capacity of 0
  // or less, -2 when the store failed (the ring is unchanged).
  int32_t putRecord(const QRXArray<QRXField*>& fields);
  // The slot the next putRecord writes; -1 for a capacity of 0 or less.
  int32_t getNextFIFOIndex() const;
  int32_t getNumberOfRecords() const { return mvHeld; }

  // Also empties the ring.
  void clearData() override;
  // A cursor from the oldest record over the records held (after
  // setToFirst).
  QRXRecBufCursor* newCursor() override;

 private:
  int32_t mvStart = 0;
  int32_t mvHeld = 0;
};

// A walk over a range of slots of a buffer, wrapping at the capacity.
class QRX_EXPORT QRXRecBufCursor {
 public:
  // The range of all slots; the current slot is 0.
  explicit QRXRecBufCursor(QRXRecordBuffer& buffer);
  QRXRecBufCursor(const QRXRecBufCursor&) = delete;
  QRXRecBufCursor& operator=(const QRXRecBufCursor&) = delete;

  // count slots from first; the walk restarts with the whole range.
  void setRange(int32_t first, int32_t count);
  // The current slot becomes the first of the range, the whole range is
  // left to visit; answers 1.
  int setToFirst();
  // 1 with the next available slot of the range loaded into the fields, 0
  // when the range is used up, -2 when the slot could not be read (reported).
  int getNextAvailableRecord(const QRXArray<QRXField*>& fields);

 private:
  QRXRecordBuffer& mvBuffer;
  int32_t mvFirst = 0;
  int32_t mvCount;
  int32_t mvCurrent = 0;
  int32_t mvRemaining;
};

#endif
