// A demographic segment made from its statistics with each allocation made
// to fail in turn (the injector is linked into this executable): a failure
// frees what the segment had made, its numeric statistics' widths and
// densities among them (the leak checker of the sanitizer build sees to
// that), and the segment made afterwards is whole.
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "MDLV6Convert.h"
#include "QRXCodePage.h"
#include "demographic_fixture.h"
#include "qrx_alloc_fail.h"
#include "qrx_alloc_fail_lsan.h"

namespace {

TEST(SegmentShortage, aSegmentThatCannotBeMadeFreesWhatItMade) {
  DemographicFixture fx;
  fx.assemble(QRX_DEM_V81, 0, 0, 0.5, QRX_OT_AS_IS);
  const QRXDiscreteStatistics colour = counts({3, 1}), size = counts({3, 1});
  const QRXContinuousStatistics age = ages({15, 22, 25, 38});
  const auto make = [&] {
    short status = 0;
    return std::unique_ptr<MDLSegment>(new MDLSegment(status, {&age}, {&size}, {&colour}, {&age}, {&size},
                                                      {&colour}, {fx.size.get()}, {fx.size.get()}, {8.0}, {1.5},
                                                      fx.model.get()));
  };
  const int64_t failures = qrxAllocFailEachInTurn(make);
  EXPECT_GT(failures, 20);
  const std::unique_ptr<MDLSegment> made = make();
  ASSERT_EQ(1u, made->getNumericStats().size());
  // Four buckets of 10 from 20 and the two outer ones.
  EXPECT_EQ(6, made->getNumericStats()[0]->keptBuckets());
  EXPECT_EQ(10.0, made->getNumericStats()[0]->getWidth(2));
}

// A model's first similarity matrices built with each allocation made to
// fail in turn: a matrix made is held by the model or freed, and the
// matrices built afterwards are whole.
TEST(SegmentShortage, similarityMatricesThatCannotBeBuiltLoseNothing) {
  DemographicFixture fx;
  const auto fresh = [&] {
    short status = 0;
    std::unique_ptr<MDL> model(new MDL(status, 2));
    MDLTestAccess::setFields(*model, {fx.colour.get()}, {fx.size.get()}, {fx.age.get()});
    MDLTestAccess::setUnits(*model, {1.5}, {8.0});
    MDLTestAccess::setTypes(*model, 0);
    return model;
  };
  int64_t failures = 0;
  for (int64_t nth = 1;; ++nth) {
    const std::unique_ptr<MDL> model = fresh();
    if (!qrxAllocFailRun(nth, [&] { model->buildSimilarityMatrices(); })) break;
    ++failures;
  }
  EXPECT_GT(failures, 3);
  const std::unique_ptr<MDL> model = fresh();
  model->buildSimilarityMatrices();
  ASSERT_EQ(1u, model->getCategoricalFields().size());
}

// A demographic V6 file converted with each allocation made to fail in turn:
// the result read is freed however the read ends, and the conversion made
// afterwards works. The process makes the Unicode library's caches first,
// as a host does while it loads: one whose first making failed (the
// converters' alias table) stays failed for the process.
TEST(SegmentShortage, aV6ResultReadWithoutMemoryIsFreed) {
  ASSERT_TRUE(qrxMakeUnicodeCaches());
  const std::string v6 = std::string(QRX_TEST_DATA_DIR) + "/v6/demo_clusters.res";
  char pmml[] = "/tmp/qrxdemoshortageXXXXXX";
  const int fd = ::mkstemp(pmml);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const int64_t failures = qrxAllocFailEachInTurn([&] { qrxDemoClusterConvertV6(v6.c_str(), pmml); });
  EXPECT_GT(failures, 100);
  EXPECT_EQ(0, qrxDemoClusterConvertV6(v6.c_str(), pmml));
  ::unlink(pmml);
}

}  // namespace
