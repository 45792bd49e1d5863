/*
 * Checks a record buffer that keeps the values of a set of fields in numbered slots, writes pages
 * it has no memory for to work files, and reads them back on demand. The fixture's three fields
 * serve as both source and target: a test loads values, stores them in a slot, loads other values
 * over them and retrieves the slot to see the first ones return. The layout tests fix record, page
 * and slot counts, the spill tests watch the work files, and a counting allocator drives the page
 * size down. The last tests cover the ring variant and the cursor, which walk the slots in order
 * and wrap at the capacity. Limits, directories and allocators are set before open.
 */
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXBitArray.h"
#include "QRXCategoricalField.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXRecordBuffer.h"
#include "test_msg_support.h"
#include "test_record_buffer_support.h"

namespace {

// --- bit sets ------------------------------------------------------------------

TEST(BitArray, wordsBitsAndReset) {
  // The word count rounds up to whole 32-bit words: 32 bits fit in one, the 33rd needs a second,
  // and no bits need none.
  EXPECT_EQ(0, QRXBitArray::nbOfWORDs(0));
  EXPECT_EQ(1, QRXBitArray::nbOfWORDs(1));
  EXPECT_EQ(1, QRXBitArray::nbOfWORDs(32));
  EXPECT_EQ(2, QRXBitArray::nbOfWORDs(33));
  // 70 bits take three words, and each bit has to read 0 before anything is set.
  std::unique_ptr<uint32_t[]> bits(QRXBitArray::newBits(70));
  for (int64_t i = 0; i < 70; ++i) EXPECT_EQ(0, QRXBitArray::testbit(bits.get(), i));
  QRXBitArray::setbit(bits.get(), 0);
  QRXBitArray::setbit(bits.get(), 33);
  QRXBitArray::setbit(bits.get(), 69);
  // Bit i sits in word i / 32 at position i % 32, counted from the lowest bit. Bit 33 is therefore
  // bit 1 of word 1, value 2, and bit 69 is bit 5 of word 2, value 1 << 5.
  EXPECT_EQ(1u, bits[0]);
  EXPECT_EQ(2u, bits[1]);
  EXPECT_EQ(1u << 5, bits[2]);
  EXPECT_EQ(0, QRXBitArray::testbit(bits.get(), 32));
  QRXBitArray::resetBits(bits.get(), 70);
  EXPECT_EQ(0, QRXBitArray::testbit(bits.get(), 69));
}

// --- fixtures -------------------------------------------------------------------

// Two numeric fields and one categorical field, a private TMPDIR and a
// message instance.
class RecordBufferTest : public MsgTest {
 protected:
  // The base class is set up first, then the message instance is started, before the fields are
  // used. The order of adding is the field order of each record: a, b, c. Turning
  // allValuesAreValid off matters because the tests store and expect missing values.
  void SetUp() override {
    MsgTest::SetUp();
    ASSERT_EQ(0, start());
    for (QRXField* f : {static_cast<QRXField*>(&a), static_cast<QRXField*>(&b),
                        static_cast<QRXField*>(&c)}) {
      f->allValuesAreValid(0);
      fields.addAsLast(f);
    }
  }

  // Fills the fields a following storeRecord takes its values from. Tests also call it before a
  // retrieve, with different values, so that a retrieve that changed nothing would show the wrong
  // text.
  void load(double va, double vb, const char* vc) {
    a.setValue(va);
    b.setValue(vb);
    c.setValue(vc);
  }
  // The fields' values as one text, "-" for a value that is not valid.
  std::string shown() {
    // The cast drops decimals, so tests that compare this text use whole numbers.
    auto real = [](QRXNumericField& f) {
      double v = 0;
      return f.getRealValue(v) ? std::to_string(static_cast<int>(v)) : std::string("-");
    };
    const char* text = nullptr;
    // A text counts as present only if the call says so and the pointer is set; either one failing
    // gives "-".
    const int valid = c.getStringValueStable(text);
    return real(a) + " " + real(b) + " " + (valid && text != nullptr ? text : "-");
  }
  // Counts work files by their name prefix, so other files in the directory, such as the planted
  // one, do not disturb the counts.
  std::vector<std::string> spillFiles(const TempDir& dir) const {
    std::vector<std::string> found;
    for (const std::string& name : dir.files())
      if (name.compare(0, 5, "qrxdr") == 0) found.push_back(name);
    return found;
  }

  // One record of these fields takes 20 bytes, 8 for each numeric field and 4 for the categorical
  // one. The page figures in the tests below follow from that number.
  QRXNumericField a{"a", QRX_FT_CONTINUOUS, nullptr};
  QRXNumericField b{"b", QRX_FT_NUMERIC, nullptr};
  QRXCategoricalField c{"c", 10, QRX_FT_CATEGORICAL};
  // Holds pointers to the members above, so it is declared after them and destroyed before them.
  QRXArray<QRXField*> fields{nullptr, 3};
};

// Fails every allocation above a size and counts the attempts.
class ShortAllocator : public QRXPageAllocator {
 public:
  explicit ShortAllocator(size_t most) : mvMost(most) {}
  // The size is noted before the decision, so refused requests appear in the list too. A request
  // of exactly the limit is granted.
  char* allocate(size_t bytes) override {
    attempts.push_back(bytes);
    return bytes > mvMost ? nullptr : QRXPageAllocator::allocate(bytes);
  }
  std::vector<size_t> attempts;

 private:
  // Largest size in bytes that is still passed on to the real allocator; 0 refuses every request
  // for memory.
  size_t mvMost;
};

// --- layout ----------------------------------------------------------------------

TEST_F(RecordBufferTest, recordSizeCountsEachFieldKind) {
  // Without a memory limit all 100 slots share one page of 100 * 20 = 2000 bytes.
  QRXRecordBuffer buffer(fields, 100);
  ASSERT_EQ(0, buffer.open());
  EXPECT_EQ(3, buffer.getFieldCount());
  EXPECT_EQ(20, buffer.getRecordSize());
  EXPECT_EQ(2000, buffer.getPageBytes());
  EXPECT_EQ(100, buffer.getSlotsPerPage());
  EXPECT_EQ(1, buffer.getPageCount());
  EXPECT_EQ(1, buffer.isConsistentAndOpen());

  QRXNumericField discrete("d", QRX_FT_DISCRETE_NUMERIC, nullptr);
  QRXCategoricalField binary("e", QRX_FT_BINARY, nullptr);
  // Discrete numbers take 8 bytes like the other numeric fields, binary ones 4 like categorical
  // ones, and a null field takes no space.
  EXPECT_EQ(8, QRXRecordBuffer::fieldBytes(&discrete));
  EXPECT_EQ(4, QRXRecordBuffer::fieldBytes(&binary));
  EXPECT_EQ(0, QRXRecordBuffer::fieldBytes(nullptr));
}

// With capacity 0 there is no valid slot, so even slot 0 is refused with -2, yet opening succeeds
// and one page is still reported.
TEST_F(RecordBufferTest, emptyCapacityOpensWithoutMemory) {
  QRXRecordBuffer buffer(fields, 0);
  EXPECT_EQ(0, buffer.open());
  EXPECT_EQ(1, buffer.isConsistentAndOpen());
  EXPECT_EQ(1, buffer.getPageCount());
  EXPECT_EQ(0, buffer.isAvailable(0));
  EXPECT_EQ(-2, buffer.storeRecord(0, fields));
}

TEST_F(RecordBufferTest, fieldsThatStoreNothingStillOpen) {
  // No field is added to this array, so a record has 0 bytes. Slot 4 must still become available,
  // which means availability cannot be read from the stored bytes.
  QRXArray<QRXField*> none(nullptr, 2);
  QRXRecordBuffer buffer(none, 5);
  ASSERT_EQ(0, buffer.open());
  EXPECT_EQ(0, buffer.getRecordSize());
  EXPECT_EQ(0, buffer.storeRecord(4, none));
  EXPECT_EQ(1, buffer.isAvailable(4));
}

// --- storing and reading -----------------------------------------------------------

TEST_F(RecordBufferTest, storedValuesReadBackAndMissingStaysMissing) {
  QRXRecordBuffer buffer(fields, 10);
  ASSERT_EQ(0, buffer.open());
  load(1, 2, "red");
  ASSERT_EQ(0, buffer.storeRecord(3, fields));
  // The second record mixes missing and valid values: a is missing, b is 5 and c has no text. Each
  // field has to keep its own state.
  a.setValueAndValidate(QRX_MISSING_REAL);
  b.setValue(5);
  c.setValue(nullptr);
  ASSERT_EQ(0, buffer.storeRecord(4, fields));

  // Overwrites all three fields, so the missing values of slot 4 must be actively restored rather
  // than left over.
  load(9, 9, "blue");
  ASSERT_EQ(0, buffer.retrieveRecord(3, fields));
  EXPECT_EQ("1 2 red", shown());
  ASSERT_EQ(0, buffer.retrieveRecord(4, fields));
  EXPECT_EQ("- 5 -", shown());
}

TEST_F(RecordBufferTest, slotThatHoldsNoRecordReadsEmpty) {
  QRXRecordBuffer buffer(fields, 100);
  // 1 KB holds 51 records of 20 bytes, so slot 60 lies on the second page, which this test never
  // stores to.
  buffer.limitMemSizeKB(1);
  ASSERT_EQ(0, buffer.open());
  load(1, 2, "red");
  ASSERT_EQ(0, buffer.storeRecord(0, fields));

  // The order of the cases matters: slot 0 holds a record until clearData runs, so it comes last.
  struct Case {
    int32_t slot;
    const char* why;
  } cases[] = {{1, "beside a stored slot"}, {60, "on a page never stored"}, {0, "after clearData"}};
  for (const Case& k : cases) {
    if (k.slot == 0) buffer.clearData();
    load(7, 7, "old");
    // An empty slot inside the range is no error. The call answers 0 and makes the fields missing,
    // unlike a slot outside the range, which answers -2.
    EXPECT_EQ(0, buffer.retrieveRecord(k.slot, fields)) << k.why;
    EXPECT_EQ("- - -", shown()) << k.why;
  }
}

TEST_F(RecordBufferTest, availabilityOnlyForStoredSlotsInRange) {
  QRXRecordBuffer buffer(fields, 10);
  ASSERT_EQ(0, buffer.open());
  load(1, 2, "red");
  // Slot 9 is the last one of ten, so 10 and -1 are the nearest slots outside the range on either
  // side.
  ASSERT_EQ(0, buffer.storeRecord(9, fields));
  EXPECT_EQ(1, buffer.isAvailable(9));
  EXPECT_EQ(0, buffer.isAvailable(8));
  EXPECT_EQ(0, buffer.isAvailable(-1));
  EXPECT_EQ(0, buffer.isAvailable(10));
  EXPECT_EQ(-2, buffer.storeRecord(10, fields));
  EXPECT_EQ(-2, buffer.storeRecord(-1, fields));
  EXPECT_EQ(-2, buffer.retrieveRecord(10, fields));
  buffer.clearData();
  EXPECT_EQ(0, buffer.isAvailable(9));
}

TEST_F(RecordBufferTest, savedRecordSurvivesOverwriting) {
  QRXRecordBuffer buffer(fields, 4);
  ASSERT_EQ(0, buffer.open());
  load(9, 9, "none");
  // Before the first saveRecord there is nothing to deliver, and the fields become missing instead
  // of keeping 9, 9 and "none".
  buffer.retrieveSavedRecord(fields);
  EXPECT_EQ("- - -", shown()) << "nothing saved yet";

  load(1, 2, "red");
  ASSERT_EQ(0, buffer.storeRecord(2, fields));
  // The save keeps its own copy of the record. Overwriting slot 2 afterwards with 3, 4 and "blue"
  // must not reach it.
  ASSERT_EQ(0, buffer.saveRecord(2));
  load(3, 4, "blue");
  ASSERT_EQ(0, buffer.storeRecord(2, fields));
  buffer.retrieveSavedRecord(fields);
  EXPECT_EQ("1 2 red", shown());
}

// Opening again after close gives a usable buffer in which no slot of the earlier run counts as
// stored.
TEST_F(RecordBufferTest, reopenStartsEmpty) {
  QRXRecordBuffer buffer(fields, 4);
  ASSERT_EQ(0, buffer.open());
  load(1, 2, "red");
  ASSERT_EQ(0, buffer.storeRecord(1, fields));
  EXPECT_EQ(0, buffer.close());
  EXPECT_EQ(0, buffer.isConsistentAndOpen());
  ASSERT_EQ(0, buffer.open());
  EXPECT_EQ(0, buffer.isAvailable(1));
}

// --- pages and work files -------------------------------------------------------------

TEST_F(RecordBufferTest, pagesSpillToWorkFilesAndReadBack) {
  QRXRecordBuffer buffer(fields, 100);
  // 1024 bytes hold 51 whole records of 20 bytes, 1020 bytes in all. The 100 slots then need two
  // pages, slots 0 to 50 and slots 51 to 99.
  buffer.limitMemSizeKB(1);
  ASSERT_EQ(0, buffer.open());
  EXPECT_EQ(51, buffer.getSlotsPerPage());
  EXPECT_EQ(1020, buffer.getPageBytes());
  EXPECT_EQ(2, buffer.getPageCount());

  load(1, 2, "red");
  ASSERT_EQ(0, buffer.storeRecord(0, fields));
  EXPECT_TRUE(spillFiles(te.dir).empty());
  load(3, 4, "blue");
  // Slot 60 needs the second page, which forces the changed first page out to a file.
  ASSERT_EQ(0, buffer.storeRecord(60, fields));
  EXPECT_EQ(1u, spillFiles(te.dir).size()) << "the first page went to a work file";

  ASSERT_EQ(0, buffer.retrieveRecord(0, fields));
  EXPECT_EQ("1 2 red", shown());
  // The page read back is changed and goes out again over its old file.
  load(5, 6, "green");
  // Slot 1 shares the first page with slot 0, so this store changes a page that already has a work
  // file. Retrieving slot 60 then pushes it out again, and the count stays at two files, one for
  // each page.
  ASSERT_EQ(0, buffer.storeRecord(1, fields));
  ASSERT_EQ(0, buffer.retrieveRecord(60, fields));
  EXPECT_EQ("3 4 blue", shown());
  EXPECT_EQ(2u, spillFiles(te.dir).size());
  ASSERT_EQ(0, buffer.retrieveRecord(1, fields));
  EXPECT_EQ("5 6 green", shown());
  // Slot 0 was not stored again, so its old record shows that the second write kept the rest of
  // the page.
  ASSERT_EQ(0, buffer.retrieveRecord(0, fields));
  EXPECT_EQ("1 2 red", shown());

  EXPECT_EQ(0, buffer.close());
  EXPECT_TRUE(spillFiles(te.dir).empty()) << "close removes the work files";
}

// A directory set on the buffer replaces the default one: the work file appears in the given
// directory and none in the fixture's own.
TEST_F(RecordBufferTest, workFilesGoToTheTemporarySpaceDirectory) {
  TempDir space;
  QRXRecordBuffer buffer(fields, 100);
  buffer.limitMemSizeKB(1);
  const std::string dir = space.path();
  buffer.setTempSpaceDirectory(dir.c_str());
  ASSERT_EQ(0, buffer.open());
  load(1, 2, "red");
  ASSERT_EQ(0, buffer.storeRecord(0, fields));
  // Slot 99 is on the second page, so storing it makes the first page leave memory.
  ASSERT_EQ(0, buffer.storeRecord(99, fields));
  EXPECT_EQ(1u, spillFiles(space).size());
  EXPECT_TRUE(spillFiles(te.dir).empty());
}

TEST_F(RecordBufferTest, failedSpillKeepsThePageInMemory) {
  QRXRecordBuffer buffer(fields, 100);
  buffer.limitMemSizeKB(1);
  // The directory does not exist, so no work file can be created in it.
  const std::string missing = te.file("no/such/dir");
  buffer.setTempSpaceDirectory(missing.c_str());
  ASSERT_EQ(0, buffer.open());
  load(1, 2, "red");
  ASSERT_EQ(0, buffer.storeRecord(0, fields));

  // The page in memory may be given up only after it has been written. As the write fails, the
  // store answers -2, slot 60 stays unavailable and the first page with slot 0 is still readable.
  EXPECT_EQ(-2, buffer.storeRecord(60, fields));
  EXPECT_EQ(2202, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(0, buffer.isAvailable(60));
  load(9, 9, "x");
  ASSERT_EQ(0, buffer.retrieveRecord(0, fields));
  EXPECT_EQ("1 2 red", shown());
}

TEST_F(RecordBufferTest, lostWorkFileFailsOnlyItsOwnPage) {
  QRXRecordBuffer buffer(fields, 100);
  buffer.limitMemSizeKB(1);
  ASSERT_EQ(0, buffer.open());
  load(1, 2, "red");
  ASSERT_EQ(0, buffer.storeRecord(0, fields));
  load(3, 4, "blue");
  ASSERT_EQ(0, buffer.storeRecord(60, fields));
  // The single file at this point belongs to the first page, so removing it loses slot 0 but not
  // slot 60.
  const std::vector<std::string> files = spillFiles(te.dir);
  ASSERT_EQ(1u, files.size());
  ASSERT_EQ(0, ::unlink(te.file(files[0]).c_str()));

  EXPECT_EQ(-2, buffer.retrieveRecord(0, fields));
  EXPECT_EQ(2191, QRXMsg::getLastMessageNumber());
  // The failed retrieve must leave the buffer usable, with the second page intact.
  load(9, 9, "x");
  ASSERT_EQ(0, buffer.retrieveRecord(60, fields));
  EXPECT_EQ("3 4 blue", shown());
}

TEST_F(RecordBufferTest, workFileSwappedUnderItsNameIsNotRead) {
  // What an attacker would put under the name: a page of other values.
  const std::string planted = te.file("planted");
  // The planted file is exactly as long as a page, 51 * 20 = 1020 bytes, so its length does not
  // tell it apart from the real one.
  writeFile(planted, std::string(1020, '\x11'));
  const struct {
    const char* how;
    bool link;
  } swaps[] = {{"symbolic link", true}, {"hard link", false}};
  for (const auto& swap : swaps) {
    SCOPED_TRACE(swap.how);
    // Each round uses a fresh buffer. The close at its end has to remove the swapped name as well,
    // or the next round would find two work files instead of one.
    QRXRecordBuffer buffer(fields, 100);
    buffer.limitMemSizeKB(1);
    ASSERT_EQ(0, buffer.open());
    load(1, 2, "red");
    ASSERT_EQ(0, buffer.storeRecord(0, fields));
    ASSERT_EQ(0, buffer.storeRecord(60, fields));
    const std::vector<std::string> files = spillFiles(te.dir);
    ASSERT_EQ(1u, files.size());
    const std::string spill = te.file(files[0]);
    ASSERT_EQ(0, ::unlink(spill.c_str()));
    // A hard link is an ordinary file when opened, so refusing symbolic links would not be enough
    // to pass the second round.
    if (swap.link)
      ASSERT_EQ(0, ::symlink(planted.c_str(), spill.c_str()));
    else
      ASSERT_EQ(0, ::link(planted.c_str(), spill.c_str()));

    EXPECT_EQ(-2, buffer.retrieveRecord(0, fields));
    EXPECT_EQ(2191, QRXMsg::getLastMessageNumber());
    // The planted file must also come through unchanged, as neither the retrieve nor a page write
    // may go into it.
    EXPECT_EQ(std::string(1020, '\x11'), readFile(planted));
    EXPECT_EQ(0, buffer.close());
  }
}

// --- allocation ----------------------------------------------------------------------

TEST_F(RecordBufferTest, shortMemoryHalvesThePage) {
  // Of the requests for 2000, 1000 and 500 bytes the third is the first within 600. It holds 25
  // records, which gives four pages for 100 slots.
  ShortAllocator allocator(600);
  QRXRecordBuffer buffer(fields, 100);
  // The allocator has to be in place before open, which makes the first requests.
  buffer.setPageAllocator(&allocator);
  ASSERT_EQ(0, buffer.open());
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<size_t>{2000, 1000, 500}), allocator.attempts);
  EXPECT_EQ(25, buffer.getSlotsPerPage());
  EXPECT_EQ(4, buffer.getPageCount());

  // Steps of 7 reach slots 0 to 98 and touch each of the four pages. Reading them in descending
  // order visits the pages the other way round from writing.
  for (int32_t slot = 0; slot < 100; slot += 7) {
    load(slot, slot + 1, "v");
    ASSERT_EQ(0, buffer.storeRecord(slot, fields));
  }
  for (int32_t slot = 98; slot >= 0; slot -= 7) {
    ASSERT_EQ(0, buffer.retrieveRecord(slot, fields));
    EXPECT_EQ(std::to_string(slot) + " " + std::to_string(slot + 1) + " v", shown());
  }
}

TEST_F(RecordBufferTest, noMemoryAtAllFailsWith2201) {
  ShortAllocator allocator(0);
  QRXRecordBuffer buffer(fields, 100000);
  buffer.setPageAllocator(&allocator);
  EXPECT_EQ(-2, buffer.open());
  // Halving stops once the buffer would need more than 1,000 pages.
  ASSERT_EQ(11u, allocator.attempts.size());
  // The slot count halves with rounding down: 100000, 50000, 25000, 12500, 6250, 3125, 1562, 781,
  // 390, 195, 97. 195 slots make 513 pages and 97 make 1031, so the eleventh request is the last.
  EXPECT_EQ(97u * 20, allocator.attempts.back());
  EXPECT_EQ(2201, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("1", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ(0, buffer.isConsistentAndOpen());
  // After a failed open the buffer refuses records with -2.
  EXPECT_EQ(-2, buffer.storeRecord(0, fields));
}

// --- ring and cursor -------------------------------------------------------------------

TEST_F(RecordBufferTest, ringKeepsTheMostRecentRecords) {
  QRXRecordBufferFIFO ring(fields, 3);
  ASSERT_EQ(0, ring.open());
  std::vector<int32_t> slots;
  for (int i = 1; i <= 5; ++i) {
    load(i, 0, "r");
    slots.push_back(ring.putRecord(fields));
  }
  // Records 4 and 5 replace records 1 and 2 in slots 0 and 1. The next index, 2, is then the slot
  // of record 3, the oldest one kept.
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 0, 1}), slots);
  EXPECT_EQ(2, ring.getNextFIFOIndex());
  EXPECT_EQ(3, ring.getNumberOfRecords());

  // The caller owns the cursor. It is declared after the ring and so is destroyed before it.
  std::unique_ptr<QRXRecBufCursor> cursor(ring.newCursor());
  EXPECT_EQ(1, cursor->setToFirst());
  std::vector<double> seen;
  while (cursor->getNextAvailableRecord(fields) == 1) seen.push_back(a.getRealValue());
  // The slots hold 4, 5, 3. The cursor starts at the oldest record, in slot 2, and wraps, which
  // gives the order in which they were put.
  EXPECT_EQ(reals({3, 4, 5}), seen);

  ring.clearData();
  EXPECT_EQ(0, ring.getNextFIFOIndex());
  EXPECT_EQ(0, ring.getNumberOfRecords());
  EXPECT_EQ(0, ring.isAvailable(0));
}

// A ring of capacity 0 opens, but it has no next slot and answers -1 to a put.
TEST_F(RecordBufferTest, ringWithoutSlotsTakesNothing) {
  QRXRecordBufferFIFO ring(fields, 0);
  ASSERT_EQ(0, ring.open());
  EXPECT_EQ(-1, ring.getNextFIFOIndex());
  EXPECT_EQ(-1, ring.putRecord(fields));
}

TEST_F(RecordBufferTest, cursorDeliversOnlyAvailableSlots) {
  QRXRecordBuffer buffer(fields, 10);
  ASSERT_EQ(0, buffer.open());
  // The slots are stored out of order to show that the cursor goes by slot number, not by time of
  // storing.
  for (int32_t slot : {7, 2}) {
    load(slot, 0, "s");
    ASSERT_EQ(0, buffer.storeRecord(slot, fields));
  }
  std::unique_ptr<QRXRecBufCursor> cursor(buffer.newCursor());
  std::vector<double> seen;
  while (cursor->getNextAvailableRecord(fields) == 1) seen.push_back(a.getRealValue());
  EXPECT_EQ(reals({2, 7}), seen);
  // A cursor that has reached its end keeps answering 0.
  EXPECT_EQ(0, cursor->getNextAvailableRecord(fields));

  // A range that wraps at the capacity.
  cursor->setRange(5, 8);
  // Puts the used-up cursor back to the start of its range. The range begins at slot 5 and spans
  // eight slots, 5 to 9 and then 0 to 2, so slot 7 is delivered before slot 2.
  cursor->setToFirst();
  seen.clear();
  while (cursor->getNextAvailableRecord(fields) == 1) seen.push_back(a.getRealValue());
  EXPECT_EQ(reals({7, 2}), seen);
}

}  // namespace
