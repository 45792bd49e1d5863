// The look-aside buffer: first pass from the source into a work file, later
// passes from the work file; the updatable buffer rewritten in place.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXLookasideBuffer.h"
#include "QRXNumericField.h"
#include "test_lookaside_source.h"
#include "test_statistics_support.h"

namespace {

// The text follows the parity of the index, so it can be checked against x as long as x counts up
// from 0.
std::vector<std::string> letters(int count) {
  std::vector<std::string> v;
  for (int i = 0; i < count; ++i) v.push_back(i % 2 == 0 ? "EVEN" : "ODD");
  return v;
}

// An announced size of -1 means that the number of records is unknown; other values can
// deliberately disagree with rows, to test how the first pass corrects them.
std::unique_ptr<MemorySource> xcSource(int rows, int32_t announced = -2) {
  return std::make_unique<MemorySource>(
      std::vector<Column>{{"x", QRX_FT_CONTINUOUS, numbersFrom(0, rows)},
                          {"c", QRX_FT_CATEGORICAL, letters(rows)}},
      announced);
}

// Fixture for a buffer laid over an in-memory source. The buffer works on the source's own fields,
// so the tests read values through src even when a record comes from the work file. The source has
// to outlive the buffer, which is why tests create src first.
class LookasideTest : public StatsTest {
 protected:
  // The look-aside buffer over src with x and c in its input buffer.
  std::unique_ptr<QRXLookasideBuffer> bufferOver(MemorySource& src, const char* dir) {
    // The status of choosing the fields goes to mvChooseStatus, because the return value is the
    // buffer itself.
    auto lab = std::make_unique<QRXLookasideBuffer>(&src, dir);
    QRXArray<QRXNumericField*> numeric(nullptr, 2);
    numeric.addAsLast(src.numeric("x"));
    QRXArray<QRXCategoricalField*> categorical(nullptr, 2);
    categorical.addAsLast(src.categorical("c"));
    mvChooseStatus = lab->setInputBufferFields(&numeric, &categorical);
    return lab;
  }

  // Reads one pass; the x values delivered (-1 for a missing one), and
  // checks that c follows x.
  std::vector<double> pass(QRXDataInput& in, MemorySource& src) {
    std::vector<double> xs;
    // The loop ends the same way at the end of the data and on a read error. A caller that must
    // tell them apart checks the state afterwards, as the test with the shortened work file does.
    while (in.getNextRecord()) {
      double x = 0;
      const int valid = src.numeric("x")->getRealValue(x);
      xs.push_back(valid ? x : -1);
      if (valid) {
        EXPECT_STREQ(static_cast<int>(x) % 2 == 0 ? "EVEN" : "ODD", src.categorical("c")->getStringValue());
      }
    }
    return xs;
  }

  // Names come without their directory; callers put workDir in front of them.
  std::vector<std::string> workFiles() const {
    std::vector<std::string> out;
    for (const std::string& n : work.files())
      if (n.rfind("LB", 0) == 0) out.push_back(n);
    return out;
  }

  static std::vector<double> upTo(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
  }

  // Declared before workDir, whose initializer calls work.path(); members are initialized in the
  // order of declaration.
  TempDir work;
  // The buffer keeps the pointer to its directory text.
  const std::string workDir = work.path();
  // 99 is a value no test expects, so a status that was never set cannot pass for a result.
  short mvChooseStatus = 99;
};

TEST_F(LookasideTest, laterPassesReadTheWorkFileNotTheSource) {
  auto src = xcSource(100);
  auto lab = bufferOver(*src, workDir.c_str());
  EXPECT_EQ(0, mvChooseStatus);
  ASSERT_EQ(1u, workFiles().size());

  ASSERT_EQ(0, lab->open());
  EXPECT_EQ(upTo(100), pass(*lab, *src));
  EXPECT_EQ(100, src->loads);

  for (int p = 2; p <= 3; ++p) {
    ASSERT_EQ(0, lab->rewind());
    // 100 records of one double and one stable index.
    struct stat st;
    ASSERT_EQ(0, ::stat((workDir + workFiles()[0]).c_str(), &st));
    // Each record takes 8 bytes for the double and 4 for the index, so 100 * 12 = 1200. The same
    // size in pass 3 shows that a replay appends nothing.
    EXPECT_EQ(1200, st.st_size);
    EXPECT_EQ(QRX_ST_OPEN, lab->getState());
    EXPECT_EQ(upTo(100), pass(*lab, *src)) << "pass " << p;
    EXPECT_EQ(QRX_ST_END, lab->getState());
    EXPECT_EQ(100, lab->getRecordNumber());
  }
  EXPECT_EQ(100, src->loads) << "a replayed pass touched the source";
  EXPECT_EQ(100, lab->getInputSize());
  EXPECT_EQ(Reports{}, raised());

  lab->close();
  // Closing removes the work file and also closes the source below.
  EXPECT_TRUE(workFiles().empty());
  EXPECT_EQ(QRX_ST_CLOSED, src->getState());
}

// Runs a known, an unknown, a too high and a too low announced size. Whatever was announced, the
// size after the rewind must be the number of records read, and the replay must deliver all of
// them without loading from the source again.
TEST_F(LookasideTest, firstPassSettlesTheNumberOfRecords) {
  struct Case {
    int32_t announced;
    int rows;
    Reports reports;  // raised by choosing the fields, opening and the rewind
    const char* text;  // in the last report, when it has arguments
  };
  const Case cases[] = {
      {-2, 40, {}, nullptr},
      {-1, 40, {"I 2336", "I 2336"}, nullptr},
      {100, 90, {"I 2354"}, "90 records, fewer than the 100"},
      {80, 90, {"W 2353"}, "90 records, more than the 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.announced);
    // Reports pile up over the cases of the loop, so each case compares just those added after
    // this count.
    const size_t before = raised().size();
    auto src = xcSource(c.rows, c.announced);
    auto lab = bufferOver(*src, workDir.c_str());
    EXPECT_EQ(c.announced == -1 ? 1 : 0, mvChooseStatus);
    // An unknown size leaves the work file to open.
    EXPECT_EQ(c.announced == -1 ? 0u : 1u, workFiles().size());
    ASSERT_EQ(0, lab->open());
    EXPECT_EQ(1u, workFiles().size());
    EXPECT_EQ(upTo(c.rows), pass(*lab, *src));
    ASSERT_EQ(0, lab->rewind());
    const Reports all = raised();
    EXPECT_EQ(c.reports, Reports(all.begin() + static_cast<long>(before), all.end()));
    if (c.text != nullptr) {
      EXPECT_NE(std::string::npos, readFile(mvFile).find(c.text)) << readFile(mvFile);
    }
    EXPECT_EQ(c.rows, lab->getInputSize());
    EXPECT_EQ(upTo(c.rows), pass(*lab, *src));
    EXPECT_EQ(QRX_ST_END, lab->getState());
    EXPECT_EQ(c.rows, src->loads);
    // No close() comes first, so the removal of the work file is left to the destructor.
    lab.reset();
    EXPECT_TRUE(workFiles().empty()) << "the destructor keeps its work file";
  }
}

TEST_F(LookasideTest, missingValueIsReplayedAsNotValid) {
  std::vector<std::string> xs = numbersFrom(0, 5);
  xs[2] = "";
  MemorySource src({{"x", QRX_FT_CONTINUOUS, xs}, {"c", QRX_FT_CATEGORICAL, letters(5)}});
  src.allValuesAreValid(0);
  auto lab = bufferOver(src, workDir.c_str());
  ASSERT_EQ(0, lab->open());
  // The third value is missing and pass() shows it as -1. Both passes must give this list, so the
  // work file has to carry the validity along with the value.
  const std::vector<double> expected{0, 1, -1, 3, 4};
  EXPECT_EQ(expected, pass(*lab, src));
  ASSERT_EQ(0, lab->rewind());
  EXPECT_EQ(expected, pass(*lab, src));
}

TEST_F(LookasideTest, rewindInTheFirstPassCompletesTheWorkFile) {
  auto src = xcSource(100);
  auto lab = bufferOver(*src, workDir.c_str());
  ASSERT_EQ(0, lab->open());
  for (int i = 0; i < 30; ++i) ASSERT_EQ(1, lab->getNextRecord());
  ASSERT_EQ(0, lab->rewind());
  // After 30 records read by the caller, the rewind itself loads the other 70 before anything is
  // replayed.
  EXPECT_EQ(100, src->loads);
  EXPECT_EQ(upTo(100), pass(*lab, *src));
  EXPECT_EQ(100, src->loads);
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(LookasideTest, skippedRecordsAreStoredAndSkippedInReplay) {
  auto src = xcSource(20);
  auto lab = bufferOver(*src, workDir.c_str());
  ASSERT_EQ(0, lab->open());
  // Skipping while filling still stores the records for later passes.
  ASSERT_EQ(1, lab->skipRecord(5));
  EXPECT_EQ(5, lab->getRecordNumber());
  ASSERT_EQ(0, lab->rewind());
  EXPECT_EQ(upTo(20), pass(*lab, *src));

  ASSERT_EQ(0, lab->rewind());
  ASSERT_EQ(1, lab->skipRecord(10));
  // x counts from 0, so after ten skipped records the next one holds 10. It is record 11, and the
  // skip of 50 below can advance by only 9 more.
  ASSERT_EQ(1, lab->getNextRecord());
  EXPECT_EQ(10.0, src->numeric("x")->getRealValue());
  EXPECT_STREQ("EVEN", src->categorical("c")->getStringValue());
  // Beyond the end the skip stops at the last record.
  EXPECT_EQ(0, lab->skipRecord(50));
  EXPECT_EQ(20, lab->getRecordNumber());
  EXPECT_EQ(0, lab->getNextRecord());
  EXPECT_EQ(QRX_ST_END, lab->getState());
  EXPECT_EQ(20, src->loads);
}

TEST_F(LookasideTest, updatableBufferRewrittenInOnePassShowsInTheNext) {
  auto src = xcSource(10);
  auto lab = bufferOver(*src, workDir.c_str());
  QRXNumericField cluster("cluster", 12, QRX_FT_CONTINUOUS);
  QRXCategoricalField label("label", 10, QRX_FT_CATEGORICAL);
  QRXArray<QRXNumericField*> numeric(nullptr, 2);
  numeric.addAsLast(&cluster);
  QRXArray<QRXCategoricalField*> categorical(nullptr, 2);
  categorical.addAsLast(&label);
  ASSERT_EQ(0, lab->setUpdatableBufferFields(&numeric, &categorical));
  ASSERT_EQ(0, lab->open());

  // Each pass checks what the one before wrote and then writes new values. A pass writes x * 2 *
  // factor, and the next call passes that doubled factor: for x = 3, pass 1 writes 3, pass 2 reads
  // 3 and writes 6, pass 3 reads 6. The texts alternate, so pass 2 must see "odd pass". Pass 1 has
  // nothing to compare yet.
  auto check = [&](int pass, double factor, const char* text) {
    for (int i = 0; i < 10; ++i) {
      ASSERT_EQ(1, lab->getNextRecord()) << "pass " << pass;
      const double x = src->numeric("x")->getRealValue();
      if (pass > 1) {
        EXPECT_EQ(x * factor, cluster.getRealValue()) << "pass " << pass << " record " << i;
        EXPECT_STREQ(text, label.getStringValue()) << "pass " << pass << " record " << i;
      }
      cluster.setValue(x * (factor * 2));
      label.setValue(pass % 2 == 0 ? "even pass" : "odd pass");
      ASSERT_EQ(0, lab->writeRecordToUpdatableBuffer());
    }
    EXPECT_EQ(0, lab->getNextRecord());
    ASSERT_EQ(0, lab->rewind());
  };
  check(1, 0.5, nullptr);
  check(2, 1, "odd pass");
  check(3, 2, "even pass");
  check(4, 4, "odd pass");
  EXPECT_EQ(10, src->loads);
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(LookasideTest, updatableBufferMissingARecordFailsTheRewind) {
  auto src = xcSource(5);
  auto lab = bufferOver(*src, workDir.c_str());
  QRXNumericField cluster("cluster", 12, QRX_FT_CONTINUOUS);
  QRXArray<QRXNumericField*> numeric(nullptr, 2);
  numeric.addAsLast(&cluster);
  ASSERT_EQ(0, lab->setUpdatableBufferFields(&numeric, nullptr));
  ASSERT_EQ(0, lab->open());
  for (int i = 0; lab->getNextRecord(); ++i) {
    cluster.setValue(i);
    if (i != 3) {
      ASSERT_EQ(0, lab->writeRecordToUpdatableBuffer());
    }
  }
  // Record 3 was left out, so four of five were written. The single writes all succeed; the gap
  // comes to light at the rewind, which needs one write for every record.
  EXPECT_EQ(-2, lab->rewind());
  EXPECT_EQ(Reports{"E 2352"}, raised());
  EXPECT_EQ(QRX_ST_ERROR, lab->getState());
}

TEST_F(LookasideTest, workFileCutShortFailsTheReplay) {
  auto src = xcSource(10);
  auto lab = bufferOver(*src, workDir.c_str());
  ASSERT_EQ(0, lab->open());
  pass(*lab, *src);
  ASSERT_EQ(0, lab->rewind());
  const std::string file = workDir + workFiles()[0];
  // Cuts the file to five whole records of 12 bytes. This comes after the successful rewind, so
  // the failure has to appear while reading: five records arrive, then the state is an error
  // instead of the end.
  ASSERT_EQ(0, ::truncate(file.c_str(), 5 * 12));
  EXPECT_EQ(upTo(5), pass(*lab, *src));
  EXPECT_EQ(Reports{"E 2346"}, raised());
  EXPECT_NE(std::string::npos, readFile(mvFile).find(file)) << readFile(mvFile);
  EXPECT_EQ(QRX_ST_ERROR, lab->getState());
}

TEST_F(LookasideTest, fieldsChosenTwiceAreRefused) {
  auto src = xcSource(5);
  auto lab = bufferOver(*src, workDir.c_str());
  ASSERT_EQ(0, mvChooseStatus);
  QRXArray<QRXNumericField*> numeric(nullptr, 2);
  numeric.addAsLast(src->numeric("x"));
  EXPECT_EQ(-2, lab->setInputBufferFields(&numeric, nullptr));
  EXPECT_EQ(Reports{"E 2333"}, raised());
  EXPECT_EQ(QRX_ST_ERROR, lab->getState());

  // A fresh buffer is needed because the first is now in the error state. The updatable fields
  // follow the same rule of one choice, with their own report.
  QRXLookasideBuffer second(src.get(), workDir.c_str());
  EXPECT_EQ(0, second.setUpdatableBufferFields(&numeric, nullptr));
  EXPECT_EQ(-2, second.setUpdatableBufferFields(&numeric, nullptr));
  EXPECT_EQ((Reports{"E 2333", "E 2334"}), raised());
}

TEST_F(LookasideTest, workFilePlaceAndFailure) {
  auto src = xcSource(5);
  // Without a directory the work file goes to the temporary directory.
  auto lab = bufferOver(*src, nullptr);
  EXPECT_EQ(0, mvChooseStatus);
  EXPECT_EQ(Reports{"I 2345"}, raised());
  int inTemp = 0;
  // Adds 1 for each name that starts with LB.
  for (const std::string& n : te.dir.files()) inTemp += n.rfind("LB", 0) == 0;
  EXPECT_EQ(1, inTemp);
  lab.reset();

  const std::string missing = workDir + "no-such-directory";
  lab = bufferOver(*src, missing.c_str());
  // The source's size is known, so the work file is created when the fields are chosen, and a bad
  // directory already fails here rather than at open.
  EXPECT_EQ(-2, mvChooseStatus);
  EXPECT_EQ((Reports{"I 2345", "E 2338"}), raised());
  EXPECT_EQ(QRX_ST_ERROR, lab->getState());
}

TEST_F(LookasideTest, bufferWithoutFieldsWarns) {
  auto src = xcSource(3);
  QRXLookasideBuffer lab(src.get(), workDir.c_str());
  EXPECT_EQ(1, lab.setInputBufferFields(nullptr, nullptr));
  EXPECT_EQ(Reports{"W 2340"}, raised());
  ASSERT_EQ(0, lab.open());
  EXPECT_EQ(upTo(3), pass(lab, *src));
  ASSERT_EQ(0, lab.rewind());
  // With no fields stored, a replay has no values to put back into x, so this pass just counts
  // records. The loads stay at 3, so the count does not come from the source.
  int n = 0;
  while (lab.getNextRecord()) ++n;
  EXPECT_EQ(3, n);
  EXPECT_EQ(3, src->loads);
}

TEST_F(LookasideTest, useBufferChecksOrReleases) {
  auto src = xcSource(6);
  auto lab = bufferOver(*src, workDir.c_str());
  EXPECT_EQ(0, lab->useBuffer(1));
  EXPECT_EQ(Reports{"W 2343"}, raised());
  // The text must match the message letter for letter, including the small b in the class name.
  EXPECT_NE(std::string::npos, readFile(mvFile).find("QRXLookasidebuffer::useBuffer()"));

  ASSERT_EQ(0, lab->open());
  ASSERT_EQ(1, lab->getNextRecord());
  EXPECT_EQ(0, lab->useBuffer(1));
  EXPECT_EQ((Reports{"W 2343", "W 2335"}), raised());

  // Released: the source is read directly, also after a rewind.
  EXPECT_EQ(0, lab->useBuffer(0));
  EXPECT_TRUE(workFiles().empty());
  ASSERT_EQ(0, lab->rewind());
  EXPECT_EQ(upTo(6), pass(*lab, *src));
  // One record was loaded before the release and six after the rewind, this time straight from the
  // source.
  EXPECT_EQ(7, src->loads);
}

TEST_F(LookasideTest, filterPassesTheSourcesFieldsAndStatus) {
  auto src = xcSource(4);
  QRXLookasideBuffer lab(src.get(), workDir.c_str());
  EXPECT_EQ(QRXDataInput::QRX_FILTER_INPUT, lab.getInputType());
  EXPECT_EQ(src.get(), lab.getLowerLevelInput());
  EXPECT_EQ(1, lab.isLookasideBuffer());
  QRXNumericField* x = nullptr;
  ASSERT_EQ(1, lab.getContinuousField("x", x));
  EXPECT_EQ(src->numeric("x"), x);
  // Without buffers it is the source seen through a filter.
  ASSERT_EQ(0, lab.open());
  EXPECT_EQ(1, lab.skipRecord(2));
  // The skip is passed down to the source, so its own record number moves, and the next record is
  // the third, with x = 2.
  EXPECT_EQ(2, src->getRecordNumber());
  ASSERT_EQ(1, lab.getNextRecord());
  EXPECT_EQ(2.0, x->getRealValue());
}

}  // namespace
