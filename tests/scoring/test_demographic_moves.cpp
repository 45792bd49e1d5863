// Mode 2 of the demographic training: a record that a later pass finds
// closer to another segment leaves its segment for that one, and is then
// counted in the new segment only.
//
// One categorical field v, alpha 0.5, at most two segments: a record's
// Condorcet value for a segment is (records of its value) - (records) / 2.
// Pass 1 over a, b, c, b, b: a opens segment 0; b scores -0.5 and opens
// segment 1; c scores -0.5 for both (the later takes the tie) and, with no
// room for a third segment, joins segment 1; both b join segment 1
// (0 and 0.5 against -0.5). Segments: {a} and {b, c, b, b}.
// Pass 2: a stays (0.5 against -2), each b stays (1 against -0.5); c scores
// -0.5 for {a} and 1 - 2 = -1 for {b, c, b, b}, so it moves to segment 0:
// {a, c} and {b, b, b}, 5 records in all.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MDL.h"
#include "QRXCategoricalField.h"
#include "QRXDClusteringResult.h"
#include "QRXDiscreteStatistics.h"
#include "data/test_lookaside_source.h"
#include "data/test_memory_tables.h"
#include "tree_kernel_support.h"

namespace {

const std::vector<std::string> dmvValues = {"a", "b", "c", "b", "b"};

// The records over v, whose field carries the population statistics.
std::unique_ptr<MemorySource> dmvSource() {
  Column v{"v", QRX_FT_CATEGORICAL, dmvValues};
  std::unique_ptr<MemorySource> source(new MemorySource({v}));
  source->allValuesAreValid(0);
  QRXCategoricalField* f = source->categorical("v");
  QRXArray<char*> names(nullptr, 3);
  for (const char* n : {"a", "b", "c"}) names.addAsLast(const_cast<char*>(n));
  f->setValueRange(&names, nullptr, nullptr);
  QRXDiscreteStatistics s;
  for (const std::string& x : dmvValues) s.update(x == "a" ? 0 : x == "b" ? 1 : 2, 1, 1);
  s.complete();
  f->setDiscrStatistics(s);
  return source;
}

class DemographicMovesTest : public TreeKernelTest {
 protected:
  void TearDown() override {
    if (!pmml.empty()) ::unlink(pmml.c_str());
    TreeKernelTest::TearDown();
  }
  std::string pmml;
};

}  // namespace

TEST_F(DemographicMovesTest, aRecordThatMovesIsCountedInItsNewSegmentOnly) {
  pmml = std::string(::testing::TempDir()) + "demomovesXXXXXX";
  const int fd = ::mkstemp(&pmml[0]);
  ASSERT_LE(0, fd);
  ::close(fd);
  std::unique_ptr<MemorySource> source = dmvSource();
  short status = -9;
  MDL m(status, 0);
  ASSERT_EQ(0, status);
  m.setTrainingInput(source.get(), {"v"}, {}, {MDLFieldSettings()});
  m.setTrainingParameters(2, 2, 0.01);
  m.setResultIdentity("moves", pmml.c_str(), nullptr);
  ASSERT_EQ(0, m.train(2)) << lastNumber();

  EXPECT_EQ(2, m.getPassCounter());
  // Of the second pass: c joined segment 0 and left segment 1.
  EXPECT_EQ((std::vector<int32_t>{1, 0}), m.getJoinCounts());
  EXPECT_EQ((std::vector<int32_t>{0, 1}), m.getLeaveCounts());
  const QRXArray<QRXDCluster*>* clusters = m.getAttachedResult()->getClusters(QRX_CUM_BOTH);
  ASSERT_EQ(2, clusters->size());
  EXPECT_EQ(2, (*clusters)[0]->getFrequency()) << "a and c";
  EXPECT_EQ(3, (*clusters)[1]->getFrequency()) << "the three b";
  // The values each segment's statistics count: a, b, c.
  const std::vector<std::vector<int64_t>> values = {{1, 0, 1}, {0, 3, 0}};
  for (int32_t k = 0; k < 2; ++k) {
    const QRXArray<QRXDiscreteStatistics*>* d = (*clusters)[k]->getDiscreteStatistics();
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(1, d->size());
    for (int32_t i = 0; i < 3; ++i)
      EXPECT_EQ(values[static_cast<size_t>(k)][static_cast<size_t>(i)], (*d)[0]->getFrequency(i))
          << "segment " << k << " value " << i;
  }
}
