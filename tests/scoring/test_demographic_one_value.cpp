// The numeric terms of a field whose population holds one value: a record
// with that value agrees with all of a segment's records, whatever the
// field's distance unit and however its histogram was made.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MDLStats.h"
#include "QRXNumericField.h"
#include "demographic_fixture.h"
#include "regression_test_support.h"

namespace {

class DemographicOneValueTest : public RegressionTest {};

}  // namespace

// Four records of 7 in a segment. The histograms: the one a statistics
// pass makes for a constant (from 7 to just above it, ten buckets), one
// bucket of width 1 from 7, and limits that all are 7 (as the training
// pass sets them from the smallest and largest value). Each form of the
// terms (before 8.1 and from 8.1 on), outliers as is or as missing: s = 4,
// d = 0.
TEST_F(DemographicOneValueTest, aRecordWithTheOneValueAgreesWithEveryRecordWhateverTheUnit) {
  const struct {
    int32_t buckets;
    double lowest;
    double highest;
  } histograms[] = {{10, 7.0, 7.0000007}, {1, 7.0, 8.0}, {3, 7.0, 7.0}};
  for (double unit : {0.001, 1.0, 8.0}) {
    for (const auto& h : histograms) {
      for (double version : {7.0, 8.1}) {
        for (QRX_OutlierTreatment outliers : {QRX_OT_AS_IS, QRX_OT_AS_MISSING}) {
          SCOPED_TRACE("unit " + std::to_string(unit) + ", histogram to " + std::to_string(h.highest) +
                       ", version " + std::to_string(version) + ", outliers " + std::to_string(outliers));
          DemographicFixture fx;
          fx.assemble(version, 0, 0, 0.5, outliers);
          MDLTestAccess::setUnits(*fx.model, {1.5}, {unit});
          fx.model->buildSimilarityMatrices();
          short status = -9;
          QRXArray<double> limits(0.0, 4);
          for (int i = 0; i <= h.buckets; ++i) limits.addAsLast(h.lowest);
          std::unique_ptr<MDLNumericStats> made(
              h.highest > h.lowest
                  ? new MDLNumericStats(status, fx.model.get(), h.buckets, (h.highest - h.lowest) / h.buckets,
                                        h.lowest, h.highest, 7.0, 7.0, nullptr, unit, 0)
                  : new MDLNumericStats(status, fx.model.get(), limits, QRX_WU_ABSOLUTE, 7.0, 7.0, nullptr, unit, 0));
          MDLNumericStats& stats = *made;
          ASSERT_EQ(0, status);
          QRXNumericField value("k", 8, QRX_FT_CONTINUOUS);
          value.setValue(7.0);
          for (int i = 0; i < 4; ++i) ASSERT_EQ(0, stats.addRecord(&value));
          double s = -1.0;
          double d = -1.0;
          if (version < 8.1) {
            ASSERT_EQ(0, stats.valueTerms(7.0, s, d, 0));
          } else {
            const int32_t lo = outliers == QRX_OT_AS_IS ? 0 : 1;
            ASSERT_EQ(0, stats.valueTermsInRange(7.0, lo, stats.keptBuckets() - 1 - lo, fx.model->numericTable(0),
                                                 s, d));
          }
          EXPECT_EQ(4.0, s);
          EXPECT_EQ(0.0, d);
        }
      }
    }
  }
}

// A field with a spread keeps its arithmetic: from 6 to 8, a record of 7
// against four records of 7 with unit 0.001 finds their bucket's similarity
// mass, a small share of its records (width 0.2, mass about 0.002).
TEST_F(DemographicOneValueTest, aFieldWithASpreadKeepsItsSimilarityMass) {
  DemographicFixture fx;
  fx.assemble(8.1, 0, 0, 0.5, QRX_OT_AS_IS);
  MDLTestAccess::setUnits(*fx.model, {1.5}, {0.001});
  fx.model->buildSimilarityMatrices();
  short status = -9;
  MDLNumericStats stats(status, fx.model.get(), 10, 0.2, 6.0, 8.0, 6.0, 8.0, nullptr, 0.001, 0);
  ASSERT_EQ(0, status);
  QRXNumericField value("a", 8, QRX_FT_CONTINUOUS);
  value.setValue(7.0);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(0, stats.addRecord(&value));
  double s = -1.0;
  double d = -1.0;
  ASSERT_EQ(0, stats.valueTermsInRange(7.0, 0, stats.keptBuckets() - 1, fx.model->numericTable(0), s, d));
  EXPECT_LT(s, 0.1);
  EXPECT_NEAR(4.0, s + d, 1e-12);
}
