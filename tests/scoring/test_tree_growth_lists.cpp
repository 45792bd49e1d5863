// The tree build's attribute lists (entry pool, memory and file lists,
// sorting in memory and on file), the probes and the split evaluators.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "AttributeListFile.h"
#include "QRXDTreeFeature.h"
#include "SplitEvaluator.h"
#include "TreeClassifierGlobal.h"
#include "TreeNode.h"
#include "TreeProbes.h"
#include "test_trace_env.h"
#include "tree_kernel_support.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer through a macro, Clang through __has_feature. The latter is
// tested in a nested #if because a preprocessor that doesn't know it could not parse the call
// within one condition.
constexpr bool cvGrowAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool cvGrowAddressSanitizer = true;
#else
constexpr bool cvGrowAddressSanitizer = false;
#endif
#else
constexpr bool cvGrowAddressSanitizer = false;
#endif

using GrowEntry = std::tuple<float, int32_t, float>;

// A kB figure of /proc/self/status ("VmRSS", "VmHWM"), or -1.
long growStatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    // The colon must follow the key directly, so a key that is merely the beginning of a longer
    // field name does not match. stol then skips the blanks before the number and stops at the
    // unit.
    if (line.compare(0, std::strlen(key), key) == 0 && line[std::strlen(key)] == ':')
      return std::stol(line.substr(std::strlen(key) + 1));
  }
  // Also reached when the file cannot be opened, since the first getline then fails.
  return -1;
}

// Starts a new peak of resident memory at the current size; false when the
// system does not let the peak be reset.
bool growResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  // The stream buffers the text, so without the flush a refused write would show up only after
  // good() had been asked.
  out.flush();
  return out.good();
}

// Reads through a fresh cursor and copies the fields out, so the result outlives cursor and list.
// The status check keeps a read error from passing as a shorter list.
std::vector<GrowEntry> growReadAll(AttributeListFile& list) {
  std::vector<GrowEntry> out;
  AttributeListCursor cursor(&list);
  short status = 0;
  while (const TreeListEntry* e = cursor.next(status)) out.emplace_back(e->value, e->recordId, e->classValue);
  EXPECT_EQ(0, status);
  return out;
}

// Puts what the list's stream holds into its file (positioning the stream
// writes its buffer; nothing is read ahead).
void growWritten(AttributeListFile& list) { AttributeListCursor(&list).seek(0); }

// Names starting with SLIQ are those of the lists' files, so an empty result after a sort means
// that neither a list nor a run left its file behind.
std::vector<std::string> growListFiles(const TempDir& dir) {
  std::vector<std::string> found;
  for (const std::string& n : dir.files())
    if (n.compare(0, 4, "SLIQ") == 0) found.push_back(n);
  return found;
}

// A node that records every candidate its evaluator offers.
class GrowRecordingNode : public TreeNode {
 public:
  // sums holds left sum, right sum, left sum of squares and right sum of squares, in that order. A
  // numeric candidate leaves set empty; a set candidate has threshold 0.
  struct Candidate {
    float threshold;
    std::vector<int32_t> left;
    std::vector<int32_t> right;
    double sums[4];
    std::vector<int32_t> set;
  };
  using TreeNode::TreeNode;
  // Copies both count arrays, so a candidate keeps its own figures whatever the evaluator does to
  // its tables afterwards.
  bool recordNumericSplit(QRXDTreeFeature*, float threshold, const int32_t* left, const int32_t* right,
                          double ls, double rs, double lq, double rq) override {
    offered.push_back({threshold, std::vector<int32_t>(left, left + width()),
                       std::vector<int32_t>(right, right + width()), {ls, rs, lq, rq}, {}});
    return true;
  }
  bool recordSetSplit(QRXDTreeFeature*, const QRXDTreeSet* set, const int32_t* left, const int32_t* right,
                      double ls, double rs, double lq, double rq) override {
    Candidate c{0.0f, std::vector<int32_t>(left, left + width()), std::vector<int32_t>(right, right + width()),
                {ls, rs, lq, rq}, {}};
    for (int32_t i = 0; i < set->actSize(); ++i) c.set.push_back((*set)[i]);
    // Sorted so that comparisons don't depend on the order in which the set holds its members.
    std::sort(c.set.begin(), c.set.end());
    offered.push_back(c);
    return true;
  }
  // Number of counts copied per side. A node without classes is read as having a single cell.
  int32_t width() const { return classCount() > 0 ? classCount() : 1; }
  std::vector<Candidate> offered;
};

// Gives the tests a global whose temporary directory belongs to the test environment. Expected
// memory figures are read from global.memoryInUse, which lists, pool and evaluators all charge.
class TreeGrowthListsTest : public TreeKernelTest {
 protected:
  void SetUp() override {
    TreeKernelTest::SetUp();
    global.tempDirectory = QRXString(te.dir.path().c_str());
  }
  // A list filled with the entries.
  std::unique_ptr<AttributeListFile> list(bool inFile, const std::vector<GrowEntry>& entries) {
    // Starts at -1 so that a constructor that forgot to set it would fail the check below.
    short status = -1;
    // Room for 4 entries at first, so a memory list given more has to grow while it is filled.
    auto l = std::make_unique<AttributeListFile>(status, &global, 4, 0, inFile, true);
    EXPECT_EQ(0, status);
    for (const GrowEntry& e : entries) EXPECT_EQ(0, l->append(std::get<0>(e), std::get<1>(e), std::get<2>(e)));
    return l;
  }

  // Declared before global, so global is destroyed first, while the temporary directory still
  // exists.
  TraceEnvironment te;
  TreeClassifierGlobal global;
};

}  // namespace

TEST_F(TreeGrowthListsTest, probesKeepTheirSizesAndSlots) {
  // 100000 flags at eight a byte take 12500 bytes, which leaves 21 on top. 1024 slots, the next
  // power of two above 1000, at 4 bytes take 4096, which leaves 20.
  EXPECT_EQ(12521, BitProbe::size(100000));
  EXPECT_EQ(4116, HashProbe::size(1000));
  EXPECT_EQ(0, BitProbe::size(0));
  EXPECT_EQ(0, HashProbe::size(-3));

  BitProbe bits(10);
  EXPECT_STREQ("BitProbe", bits.name());
  EXPECT_EQ(2, bits.storageSize());
  EXPECT_EQ(16, bits.count());
  // The limit is the 10 ids asked for, not the 16 bits stored: id 10 is refused and reads as -1,
  // while 9 is the last one accepted.
  EXPECT_FALSE(bits.set(10, 1));
  EXPECT_EQ(-1, bits.get(10));
  EXPECT_EQ(-1, bits.get(-1));
  EXPECT_TRUE(bits.set(9, 1));
  EXPECT_TRUE(bits.set(3, 1));
  EXPECT_EQ(1, bits.get(9));
  // Ids 8 and 9 share the second byte, so this shows that setting one bit leaves its neighbour
  // alone.
  EXPECT_EQ(0, bits.get(8));
  EXPECT_TRUE(bits.set(9, 0));
  EXPECT_EQ(0, bits.get(9));
  bits.clear();
  EXPECT_EQ(0, bits.get(3));

  HashProbe hash(5);
  EXPECT_STREQ("HashProbe", hash.name());
  EXPECT_EQ(8, hash.storageSize());
  // A count that is itself a power of two gets the next one: 5 gives 8, but 8 gives 16.
  EXPECT_EQ(16, HashProbe(8).storageSize());
  EXPECT_TRUE(hash.set(3, 1));
  // 3 and 11 are equal modulo 8 and start at the same slot, so the second id moves on from slot 4
  // to slot 5.
  EXPECT_TRUE(hash.set(11, 1));
  EXPECT_EQ(4, hash.slotOf(3));
  EXPECT_EQ(5, hash.slotOf(11));
  EXPECT_EQ(0, hash.get(19)) << "starts at slot 4 too and passes both";
  EXPECT_EQ(1, hash.get(11));
  EXPECT_TRUE(hash.set(2, 0)) << "flag 0 stores nothing";
  EXPECT_EQ(0, hash.get(2));
  // Still 2: the flag 0 given for id 2 was accepted but took no slot. An absent id reads as 0
  // anyway, so the count is what proves it.
  EXPECT_EQ(2, hash.count());
  EXPECT_FALSE(hash.set(-1, 1));
  hash.clear();
  EXPECT_EQ(0, hash.get(3));
  EXPECT_EQ(0, hash.count());

  HashProbe two(2);
  EXPECT_TRUE(two.set(0, 1));
  EXPECT_TRUE(two.set(7, 1));
  // Made for two ids, the probe refuses a third one through its return value.
  EXPECT_FALSE(two.set(9, 1));
  // A full table still answers for an id that is absent.
  HashProbe full(1);
  EXPECT_TRUE(full.set(0, 1));
  EXPECT_EQ(0, full.get(1));
}

TEST_F(TreeGrowthListsTest, entryPoolReusesAndMergesBlocks) {
  const int64_t before = global.memoryInUse;
  TreeListEntry* block = global.takeEntries(25);
  ASSERT_NE(nullptr, block);
  // An entry takes 12 bytes, so the block adds 300 to the account.
  EXPECT_EQ(before + 12 * 25, global.memoryInUse);
  EXPECT_EQ(-1, block[24].recordId) << "new entries are empty";
  // Giving back puts the block on the free list but does not lower memoryInUse; that happens in
  // freeEntryPools.
  global.giveBackEntries(25, block, global.entryPoolGeneration);
  TreeListEntry* first = global.takeEntries(10);
  EXPECT_EQ(block, first) << "the front of the free block";
  ASSERT_NE(nullptr, global.freeBlocks);
  // The 25 entries were split: the first 10 went to the caller, and the remaining 15 stay free,
  // starting at block + 10.
  EXPECT_EQ(15, global.freeBlocks->count);
  EXPECT_EQ(block + 10, global.freeBlocks->entries);
  EXPECT_EQ(before + 12 * 25, global.memoryInUse) << "no new block";
  // Two neighbours given back become one block again.
  global.giveBackEntries(10, first, global.entryPoolGeneration);
  ASSERT_NE(nullptr, global.freeBlocks);
  // No second block may remain: 10 and 15 entries lie next to each other and become 25, so that
  // the request for 25 below can be met without new memory.
  EXPECT_EQ(nullptr, global.freeBlocks->next);
  EXPECT_EQ(25, global.freeBlocks->count);
  EXPECT_EQ(block, global.freeBlocks->entries);
  EXPECT_EQ(block, global.takeEntries(25)) << "exact fit";
  EXPECT_EQ(nullptr, global.freeBlocks);
  EXPECT_EQ(nullptr, global.takeEntries(0));

  // After the pool is emptied a block of the old pool is forgotten.
  const uint32_t old = global.entryPoolGeneration;
  global.freeEntryPools();
  EXPECT_EQ(before, global.memoryInUse);
  // The generation is out of date, so the call must do nothing. Otherwise the free list would
  // point into memory that freeEntryPools has released.
  global.giveBackEntries(25, block, old);
  EXPECT_EQ(nullptr, global.freeBlocks);
}

TEST_F(TreeGrowthListsTest, memoryListGrowsAndKeepsItsEntries) {
  short status = -1;
  AttributeListFile l(status, &global, 5, 0, false, true);
  ASSERT_EQ(0, status);
  EXPECT_EQ(3, l.entries()[3].recordId) << "record id i preset";
  for (int i = 0; i < 21; ++i) {
    ASSERT_EQ(0, l.append(static_cast<float>(i), 100 + i, 1.0f));
    // Checked after the append: at i == 4 the five initial entries are exactly used up, and the
    // sixth append makes the list grow. The 21st append does so again, from 20 to 40.
    if (i == 4) {
      EXPECT_EQ(5, l.capacity());
    } else if (i == 5) {
      EXPECT_EQ(20, l.capacity());
    }
  }
  EXPECT_EQ(40, l.capacity());
  EXPECT_EQ(21, l.length());
  const std::vector<GrowEntry> all = growReadAll(l);
  ASSERT_EQ(21u, all.size());
  EXPECT_EQ(GrowEntry(20.0f, 120, 1.0f), all[20]);
  // Unlike the initial entries, which carry their own index as record id, those gained by growing
  // carry -1.
  EXPECT_EQ(-1, l.entries()[21].recordId) << "the rest keep the empty entry";
  l.reset();
  EXPECT_EQ(0, l.length());
  EXPECT_TRUE(growReadAll(l).empty());
}

TEST_F(TreeGrowthListsTest, listFileHoldsLittleEndianEntriesAndGoesWithItsList) {
  std::string name;
  {
    auto l = list(true, {{1.5f, 7, 2.0f}, {-2.0f, 8, 0.0f}});
    name = l->fileName();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(0u, name.find(te.dir.path() + "SLIQ"));
    // A file list is charged a flat 4000 bytes, whatever the number of its entries.
    EXPECT_EQ(4000, global.memoryInUse);
    // Reading after writing positions the stream, which writes its buffer.
    AttributeListCursor c(l.get());
    short status = 0;
    ASSERT_NE(nullptr, c.next(status));
    struct stat st;
    ASSERT_EQ(0, ::stat(name.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    std::FILE* f = std::fopen(name.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    // Larger than the 24 bytes expected, so that a header or surplus bytes would show in the count
    // read.
    unsigned char bytes[32];
    const size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    ASSERT_EQ(24u, n) << "12 bytes an entry, no header";
    // 1.5f is 0x3FC00000, the record id is 7 and 2.0f is 0x40000000, each with its lowest byte
    // first.
    const unsigned char expected[12] = {0x00, 0x00, 0xC0, 0x3F, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40};
    EXPECT_EQ(0, std::memcmp(expected, bytes, 12));
    // Byte 15 is the last of the second entry's value (12 + 3), where the sign bit of 0xC0000000
    // lies.
    EXPECT_EQ(0xC0, bytes[15]) << "-2.0f";

    // Reading and appending in turns; a seek restarts in the middle.
    EXPECT_EQ(0, l->append(3.0f, 9, 1.0f));
    const TreeListEntry* e = c.next(status);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(8, e->recordId);
    EXPECT_EQ(nullptr, c.next(status)) << "the cursor ends at the length it was made with";
    AttributeListCursor d(l.get());
    // Position 3 equals the length and is refused; 2 is the last valid position.
    EXPECT_FALSE(d.seek(3));
    EXPECT_TRUE(d.seek(2));
    e = d.next(status);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(9, e->recordId);

    // An emptied list overwrites its file from the start.
    l->reset();
    EXPECT_EQ(0, l->append(5.0f, 1, 0.0f));
    EXPECT_EQ(std::vector<GrowEntry>({{5.0f, 1, 0.0f}}), growReadAll(*l));
  }
  EXPECT_FALSE(fileExists(name));
  EXPECT_EQ(0, global.memoryInUse);
}

TEST_F(TreeGrowthListsTest, listFileErrorsAreReported) {
  global.tempDirectory = QRXString((te.dir.path() + "missing/").c_str());
  short status = 0;
  {
    // A constructor that cannot create its file reports this through status and a message; the
    // object still exists and is destroyed normally.
    AttributeListFile l(status, &global, 0, 3, true, true);
    EXPECT_EQ(-2, status);
    EXPECT_EQ(8511, lastNumber());
    EXPECT_EQ("1", arg(1));
  }
  global.tempDirectory = QRXString(te.dir.path().c_str());
  // Both cuts fall in the third entry. 6 bytes leave the value and half the record id, reported as
  // "1"; 9 bytes leave value, id and one byte of the class value, reported as "3".
  for (const auto& cut : {std::make_pair(6, "1"), std::make_pair(9, "3")}) {
    auto l = list(true, {{1.0f, 0, 0.0f}, {2.0f, 1, 0.0f}, {3.0f, 2, 0.0f}});
    // Needed before truncate: entries still in the stream's buffer would not be in the file yet.
    growWritten(*l);
    ASSERT_EQ(0, ::truncate(l->fileName().c_str(), 24 + cut.first));
    AttributeListCursor c(l.get());
    ASSERT_NE(nullptr, c.next(status));
    ASSERT_NE(nullptr, c.next(status));
    EXPECT_EQ(nullptr, c.next(status));
    EXPECT_EQ(-2, status);
    EXPECT_EQ(8509, lastNumber());
    EXPECT_EQ(l->fileName(), arg(1));
    EXPECT_EQ(cut.second, std::string(QRXMsg::getLastMessageArg2().c_str()));
  }
  // A value cut short ends the list without an error.
  auto l = list(true, {{1.0f, 0, 0.0f}, {2.0f, 1, 0.0f}});
  growWritten(*l);
  ASSERT_EQ(0, ::truncate(l->fileName().c_str(), 12 + 3));
  AttributeListCursor c(l.get());
  ASSERT_NE(nullptr, c.next(status));
  EXPECT_EQ(nullptr, c.next(status));
  // status still held -2 from the loop above, so this also shows that next() sets it afresh.
  EXPECT_EQ(0, status);
}

TEST_F(TreeGrowthListsTest, sortsPutEveryEntryInValueOrderInMemoryAndOnFile) {
  // A fixed seed keeps the values the same in each run of the test.
  std::mt19937 random(17);
  std::uniform_real_distribution<float> spread(-1000.0f, 1000.0f);
  std::vector<float> randomValues(1500);
  for (float& v : randomValues) v = spread(random);
  std::vector<float> ascending(300);
  for (size_t i = 0; i < ascending.size(); ++i) ascending[i] = static_cast<float>(i) * 0.5f;
  std::vector<float> descending(ascending.rbegin(), ascending.rend());
  struct Case {
    const char* name;
    std::vector<float> values;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one", {4.0f}},
      {"equal", std::vector<float>(40, 2.5f)},
      {"signs and magnitudes",
       {FLT_MAX, -FLT_MAX, 0.0f, -1e-30f, 1e-30f, FLT_MIN, -FLT_MIN, 3e38f, -3e38f, 1.0f, -1.0f, 123456.0f,
        -0.5f, 7e-45f}},
      {"already sorted", ascending},
      {"reversed", descending},
      {"random", randomValues},
      {"random with repeats", [] {
         std::vector<float> v;
         for (int i = 0; i < 700; ++i) v.push_back(static_cast<float>((i * 37) % 11) - 5.0f);
         return v;
       }()},
  };
  // Room for 64 entries a run besides the file list's path buffers, so the
  // larger inputs are merged from several runs.
  for (const Case& c : cases) {
    std::vector<GrowEntry> entries;
    // The index serves as record id, so entries stay distinguishable even where their values are
    // equal.
    for (size_t i = 0; i < c.values.size(); ++i)
      entries.emplace_back(c.values[i], static_cast<int32_t>(i), static_cast<float>(i % 3));
    std::vector<GrowEntry> expected = entries;
    std::sort(expected.begin(), expected.end());
    for (bool inFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inFile ? " on file" : " in memory"));
      auto l = list(inFile, entries);
      // Set after the list is filled, so what the list itself uses is already counted and 768
      // bytes remain for sorting.
      global.memoryLimit = static_cast<int32_t>(global.memoryInUse + 12 * 64);
      const int32_t slotsBefore = global.sortRunSlots = 2;
      // Sorting an empty list returns 1, not 0.
      EXPECT_EQ(entries.empty() ? 1 : 0, l->sort());
      std::vector<GrowEntry> got = growReadAll(*l);
      ASSERT_EQ(expected.size(), got.size());
      // Order is checked by value alone, because entries with equal values may come out in any
      // order. Sorting got as whole tuples then allows an exact comparison.
      for (size_t i = 1; i < got.size(); ++i) ASSERT_LE(std::get<0>(got[i - 1]), std::get<0>(got[i])) << i;
      std::sort(got.begin(), got.end());
      EXPECT_EQ(expected, got) << "every entry exactly once";
      // More than 192 entries at 64 a run make at least four runs, too many for two slots: 300
      // entries give 5 runs, 1500 give 24.
      if (inFile && entries.size() > 3 * 64) {
        EXPECT_GT(global.sortRunSlots, slotsBefore) << "many runs";
      }
      // Raised again before the next list is filled, which would otherwise run under the tight
      // limit.
      global.memoryLimit = 134217728;
    }
  }
  EXPECT_TRUE(growListFiles(te.dir).empty());
}

TEST_F(TreeGrowthListsTest, fileSortWithOneEntryARunAndWithMemoryExhausted) {
  auto l = list(true, {{3.0f, 0, 0.0f}, {-1.0f, 1, 1.0f}, {2.0f, 2, 0.0f}});
  // 12 bytes are room for a single entry, so three entries make three runs and the table goes from
  // 1 to 2 to 4 slots.
  global.memoryLimit = static_cast<int32_t>(global.memoryInUse + 12);
  global.sortRunSlots = 1;
  EXPECT_EQ(0, l->sort());
  EXPECT_EQ(4, global.sortRunSlots) << "three runs: the run table doubled twice";
  EXPECT_EQ(std::vector<GrowEntry>({{-1.0f, 1, 1.0f}, {2.0f, 2, 0.0f}, {3.0f, 0, 0.0f}}), growReadAll(*l));

  // Memory in use above the limit: runs and buffers fall back to a floor.
  auto m = list(true, {{9.0f, 0, 0.0f}, {8.0f, 1, 0.0f}});
  global.memoryLimit = 100;
  EXPECT_EQ(0, m->sort());
  EXPECT_EQ(std::vector<GrowEntry>({{8.0f, 1, 0.0f}, {9.0f, 0, 0.0f}}), growReadAll(*m));
  // Lists l and m are both alive, at 4000 bytes each; anything beyond that would be left over from
  // the sort.
  EXPECT_EQ(8000, global.memoryInUse) << "the pool was emptied after the merge";
}

TEST_F(TreeGrowthListsTest, twoMillionEntriesSortOnFileInLittleMemory) {
  const int32_t n = 2000000;
  // Spreads the ids over the value range in a way that can be recomputed. The shift leaves 24
  // bits, which a float holds exactly after centring, and dividing by 64 loses nothing. Id 0 gives
  // -131072, id 1 gives 1980281 / 64 = 30941.890625.
  auto valueOf = [](int32_t id) {
    const uint32_t h = static_cast<uint32_t>(id) * 2654435761u;
    return static_cast<float>(static_cast<int32_t>(h >> 8) - (1 << 23)) / 64.0f;
  };
  // Allocated before the baseline is taken, so that it does not count as growth.
  std::vector<bool> seen(static_cast<size_t>(n), false);
  const bool peakReset = growResetPeak();
  // After a reset the peak restarts at the current size, so that is the baseline. Without one the
  // old peak stays, and growth shows only beyond it.
  const long before = growStatusKb(peakReset ? "VmRSS" : "VmHWM");
  {
    short status = -1;
    global.memoryLimit = 4 * 1024 * 1024;
    AttributeListFile l(status, &global, n, 0, true, true);
    ASSERT_EQ(0, status);
    for (int32_t id = 0; id < n; ++id) ASSERT_EQ(0, l.append(valueOf(id), id, static_cast<float>(id % 3)));
    ASSERT_EQ(0, l.sort());
    AttributeListCursor c(&l);
    float previous = -FLT_MAX;
    int32_t count = 0;
    while (const TreeListEntry* e = c.next(status)) {
      ASSERT_LE(previous, e->value);
      previous = e->value;
      ASSERT_TRUE(e->recordId >= 0 && e->recordId < n);
      // No id may come twice. With the final count equal to n and the ids within range, this
      // proves that each one came exactly once.
      ASSERT_FALSE(seen[static_cast<size_t>(e->recordId)]) << e->recordId;
      seen[static_cast<size_t>(e->recordId)] = true;
      ASSERT_EQ(valueOf(e->recordId), e->value);
      ASSERT_EQ(static_cast<float>(e->recordId % 3), e->classValue);
      ++count;
    }
    EXPECT_EQ(0, status);
    EXPECT_EQ(n, count);
  }
  // The peak outlasts the memory that caused it, so it can be read after the list is gone.
  const long grown = growStatusKb("VmHWM") - before;
  EXPECT_TRUE(growListFiles(te.dir).empty());
  // Under AddressSanitizer freed memory stays resident in its quarantine and
  // the shadow memory counts too, so the figure says nothing about the sort.
  if (!cvGrowAddressSanitizer) {
    ASSERT_GE(before, 0);
    // The entries alone come to 24 million bytes, so a sort that loaded them all would exceed this
    // bound.
    EXPECT_LT(grown, 16 * 1024) << "peak resident memory grew by " << grown << " kB";
  }
  std::printf("peak resident memory growth: %ld kB\n", grown);
}

TEST_F(TreeGrowthListsTest, evaluatorOffersBoundariesWithTheirCounts) {
  global.classification = true;
  global.classCount = 2;
  GrowRecordingNode node(2, 1, &global);
  // The node must know its class totals, here 3 and 1, before the evaluator runs; the two sides of
  // a candidate add up to them.
  for (float c : {0.0f, 1.0f, 0.0f, 0.0f}) node.addRecord(c);
  QRXDTreeFeature x(IString("x"), Continuous);
  x.setNumber(0);
  const int64_t before = global.memoryInUse;
  {
    SplitEvaluator idle(&node);
    EXPECT_EQ(before + 40, global.memoryInUse);
  }
  EXPECT_EQ(before, global.memoryInUse) << "no tables, nothing left on the account";

  SplitEvaluator e(&node);
  e.initTables();
  // The tables cost 24 bytes: two sides with 4 bytes and two 4-byte class counts each.
  EXPECT_EQ(before + 40 + 2 * (4 + 4 * 2), global.memoryInUse);
  e.beginAttribute(&x);
  const float values[] = {1, 1, 2, 5};
  const float classes[] = {0, 1, 0, 0};  // a, b, a, a
  // Entries go in by ascending value. The changes from 1 to 2 and from 2 to 5 give the thresholds
  // 1.5 and 3.5; the two equal values at the start give none.
  for (int i = 0; i < 4; ++i) e.addEntry(&x, values[i], classes[i], &global);
  e.endAttribute(&x);
  ASSERT_EQ(2u, node.offered.size());
  EXPECT_EQ(1.5f, node.offered[0].threshold);
  EXPECT_EQ(std::vector<int32_t>({1, 1}), node.offered[0].left);
  EXPECT_EQ(std::vector<int32_t>({2, 0}), node.offered[0].right);
  EXPECT_EQ(3.5f, node.offered[1].threshold);
  EXPECT_EQ(std::vector<int32_t>({2, 1}), node.offered[1].left);
  EXPECT_EQ(std::vector<int32_t>({1, 0}), node.offered[1].right);

  // One distinct value: no candidate.
  node.offered.clear();
  e.beginAttribute(&x);
  for (int i = 0; i < 4; ++i) e.addEntry(&x, 7.0f, classes[i], &global);
  EXPECT_TRUE(node.offered.empty());
  e.freeTables();
  EXPECT_EQ(before + 40, global.memoryInUse);
}

TEST_F(TreeGrowthListsTest, evaluatorCandidatesEqualABruteForceScan) {
  for (bool regression : {false, true}) {
    SCOPED_TRACE(regression ? "regression" : "classification");
    // A global of its own for each mode, so nothing carries over from the other one.
    TreeClassifierGlobal g;
    g.regression = regression;
    g.classification = !regression;
    const int32_t classes = regression ? 1 : 3;
    g.classCount = classes;
    std::mt19937 random(regression ? 5 : 4);
    std::vector<std::pair<float, float>> entries;  // value, class or target
    for (int i = 0; i < 400; ++i) {
      // 60 possible values in steps of 0.25, from -3 to 11.75, for 400 entries: many repeats, and
      // no rounding in the values.
      const float v = static_cast<float>(random() % 60) * 0.25f - 3.0f;
      const float c = regression ? static_cast<float>(random() % 1000) / 8.0f : static_cast<float>(random() % 3);
      entries.emplace_back(v, c);
    }
    // The evaluator needs ascending values. Comparing the value alone leaves the classes within
    // one value unsorted.
    std::sort(entries.begin(), entries.end(),
              [](const std::pair<float, float>& a, const std::pair<float, float>& b) { return a.first < b.first; });
    GrowRecordingNode node(classes, 1, &g);
    for (const auto& en : entries) node.addRecord(en.second);
    QRXDTreeFeature x(IString("x"), Continuous);
    SplitEvaluator e(&node);
    e.initTables();
    e.beginAttribute(&x);
    for (const auto& en : entries) e.addEntry(&x, en.first, en.second, &g);
    e.endAttribute(&x);

    // Every threshold halfway between two neighbouring distinct values, with
    // the entries below it and above it counted afresh.
    std::vector<float> distinct;
    for (const auto& en : entries)
      if (distinct.empty() || distinct.back() != en.first) distinct.push_back(en.first);
    // n distinct values have n - 1 gaps, and each gap must be offered once.
    ASSERT_EQ(distinct.size() - 1, node.offered.size());
    for (size_t k = 0; k + 1 < distinct.size(); ++k) {
      // The midpoint is formed in double and rounded to float once, so it can be compared for
      // equality.
      const float t = static_cast<float>((static_cast<double>(distinct[k]) + distinct[k + 1]) / 2.0);
      std::vector<int32_t> below(static_cast<size_t>(classes), 0);
      std::vector<int32_t> above(static_cast<size_t>(classes), 0);
      double sums[4] = {0, 0, 0, 0};
      for (const auto& en : entries) {
        const bool low = en.first <= distinct[k];
        // Regression has one cell per side, which counts the records.
        const size_t c = regression ? 0 : static_cast<size_t>(en.second);
        (low ? below : above)[c] += 1;
        sums[low ? 0 : 1] += en.second;
        sums[low ? 2 : 3] += static_cast<double>(en.second) * en.second;
      }
      const GrowRecordingNode::Candidate& got = node.offered[k];
      EXPECT_EQ(t, got.threshold) << k;
      EXPECT_EQ(below, got.left) << k;
      EXPECT_EQ(above, got.right) << k;
      if (regression) {
        // The tolerance grows with the size of the sum, since the evaluator may add in another
        // order than this scan.
        for (int s = 0; s < 4; ++s) EXPECT_NEAR(sums[s], got.sums[s], 1e-6 * (1.0 + std::fabs(sums[s]))) << k;
      }
    }
  }
}

TEST_F(TreeGrowthListsTest, categoricalEvaluatorHandsTheMatrixToTheSetSearch) {
  global.classification = true;
  global.classCount = 2;
  GrowRecordingNode node(2, 1, &global);
  QRXDTreeCategFtr colour(IString("colour"), Categorical);
  for (const char* v : {"red", "green", "blue"}) colour.dictionary()->convert(v, false);
  // category, class
  const std::vector<std::pair<float, float>> entries = {{0, 0}, {0, 0}, {1, 1}, {2, 1}, {2, 0}, {1, 1}};
  for (const auto& en : entries) node.addRecord(en.second);
  const int64_t before = global.memoryInUse;
  {
    SplitEvaluator e(&node);
    e.initTables();
    e.beginAttribute(&colour);
    // Beyond the 24 bytes of tables, beginAttribute charges 12 + 24 bytes for three categories and
    // two classes; endAttribute takes these 36 back.
    EXPECT_EQ(before + 40 + 2 * (4 + 8) + 4 * 3 + 4 * 2 * 3, global.memoryInUse);
    // The categories come unsorted (0, 0, 1, 2, 2, 1): unlike numeric values they are counted in a
    // matrix, so order does not matter.
    for (const auto& en : entries) e.addEntry(&colour, en.first, en.second, &global);
    e.addEntry(&colour, 7.0f, 0.0f, &global);  // no such category: counted nowhere
    e.endAttribute(&colour);
    EXPECT_EQ(before + 40 + 2 * (4 + 8), global.memoryInUse) << "the matrix is freed";
  }
  EXPECT_EQ(before, global.memoryInUse);
  // Three categories: the sets with the last one, the whole set skipped.
  ASSERT_EQ(3u, node.offered.size());
  EXPECT_EQ(std::vector<int32_t>({2}), node.offered[0].set);
  EXPECT_EQ(std::vector<int32_t>({1, 2}), node.offered[1].set);
  EXPECT_EQ(std::vector<int32_t>({0, 2}), node.offered[2].set);
  // The class counts are {2, 0} for category 0, {0, 2} for 1 and {1, 1} for 2. Set {1, 2} thus
  // gives {1, 3} on the left, and the right side is what remains of the node's {3, 3}.
  EXPECT_EQ(std::vector<int32_t>({1, 1}), node.offered[0].left);
  EXPECT_EQ(std::vector<int32_t>({2, 2}), node.offered[0].right);
  EXPECT_EQ(std::vector<int32_t>({1, 3}), node.offered[1].left);
  EXPECT_EQ(std::vector<int32_t>({3, 1}), node.offered[2].left);
  EXPECT_EQ(std::vector<int32_t>({0, 2}), node.offered[2].right);
}
