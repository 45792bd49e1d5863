// A data specification copied into mining settings with each allocation of
// the copy made to fail in turn (the injector is linked into this
// executable): a field whose key cannot be registered in its new document
// frees what it had copied (the leak checker looks at the end), and the
// settings take the whole specification on the next try.
#include <cstdint>

#include <gtest/gtest.h>

#include "qrxgDataMining.h"
#include "qrx_alloc_fail.h"

namespace {

const char* const kDataSpec =
    "<DataMining><LogicalDataSpec><MiningField name=\"age\" type=\"numerical\"/>"
    "<MiningField name=\"income\" type=\"numerical\"><NumericalProperties lowerBound=\"0\" "
    "upperBound=\"250000\"/></MiningField><MiningField name=\"city\" type=\"categorical\"/>"
    "</LogicalDataSpec></DataMining>";

TEST(ElementCopyShortage, aSpecificationCopiedWithoutMemoryLosesNoFieldProperties) {
  int64_t points = 0;
  for (int64_t nth = 1;; ++nth) {
    // Parsed afresh for each point: the names' texts keep what their first
    // registration made of them.
    qrxgDataMining::QRXGDataMining given;
    ASSERT_EQ(0, given.parseString(QRXString(kDataSpec)));
    short read = 0;
    const qrxgDataMining::QRXGLogicalDataSpec& spec = given.getLogicalDataSpec(read);
    ASSERT_EQ(0, read);
    // As the modeling documents do, the settings index their elements' keys.
    qrxgDataMining::QRXGDataMining settings;
    settings.activateReferenceTracking();
    qrxgDataMining::QRXGMiningSettings& into = settings.openMiningSettings();
    if (!qrxAllocFailRun(nth, [&] { into.setLogicalDataSpec(spec); })) break;
    ++points;
    into.setLogicalDataSpec(spec);
    short got = 0;
    EXPECT_EQ(3u, into.getLogicalDataSpec(got).getNbOfMiningFields()) << "point " << nth;
  }
  EXPECT_GT(points, 0);
}

}  // namespace
