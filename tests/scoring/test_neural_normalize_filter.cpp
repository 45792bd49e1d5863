// The normalizing input filter of the neural agents' training: field
// ranges, the piecewise linear map of inputs and target with its outlier
// treatments, raw values put back, and the target's way back.
#include <memory>
#include <string>
#include <vector>

#include "QRXInNormalizeFilter.h"
#include "QRXMatrixDataCursor.h"
#include "QRXNumericField.h"
#include "message_instance_test.h"

namespace {

// Runs a small two-column source through the normalizing filter and compares the field values that
// each record leaves behind. makeSource() has to come first, because it creates the cursor and
// sets x and y to its fields. Each test then wraps the cursor in a filter, calls setup() and
// open(), and lets seen() read every record. The filter replaces values in the fields themselves,
// so the same x and y show normalized values while it runs and raw ones after restoreRawValues().
class NeuralNormalizeFilterTest : public MessageInstanceTest {
 protected:
  // One continuous column "x" and a continuous target "y" with the same
  // values; both get statistics with minimum 0, mean 5 and maximum 20 and
  // outer limits -5 and 30.
  void makeSource(const std::vector<const char*>& values) {
    int32_t status = 0;
    QRXMatrix<char*> m(status, static_cast<int32_t>(values.size()), 2, nullptr, 0);
    for (size_t r = 0; r < values.size(); ++r)
      for (int32_t c = 1; c <= 2; ++c) m.setValue(static_cast<int32_t>(r + 1), c, qrxNewStr(values[r]));
    QRXArray<QRXString> names(QRXString(), 2);
    names.addAsLast("x");
    names.addAsLast("y");
    QRXArray<QRX_FieldType> types(QRX_FT_UNKNOWN, 2);
    types.addAsLast(QRX_FT_CONTINUOUS);
    types.addAsLast(QRX_FT_CONTINUOUS);
    // Starts at 1 so that the check for 0 proves the constructor has set it.
    short s = 1;
    source.reset(new QRXMatrixDataCursor(s, "m", &names, &types, m, QRX_CT_PLAIN));
    ASSERT_EQ(0, s);
    source->allValuesAreValid(0);
    QRXField* f = nullptr;
    ASSERT_EQ(1, source->getField("x", f));
    x = static_cast<QRXNumericField*>(f);
    ASSERT_EQ(1, source->getField("y", f));
    y = static_cast<QRXNumericField*>(f);
    // The mean comes from the sum and the count, 20 / 4 = 5, and does not depend on how many rows
    // the test supplies.
    for (QRXNumericField* n : {x, y})
      ASSERT_EQ(0, n->setContStatistics(0, 20, 20, nullptr, 0, nullptr, -5, 30, nullptr, nullptr, 4,
                                        4, 1));
  }
  // The values of x and y over every record, "m" for missing.
  static std::string seen(QRXInNormalizeFilter& f, QRXNumericField* a, QRXNumericField* b) {
    std::string out;
    while (f.getNextRecord()) {
      for (QRXNumericField* n : {a, b}) {
        double v = 0;
        // The text is cut to five characters and not rounded: 0.8125 becomes "0.812" and 31
        // becomes "31.00".
        out += n->getRealValue(v) ? std::to_string(v).substr(0, 5) : std::string("m");
        out += ' ';
      }
    }
    return out;
  }

  std::unique_ptr<QRXMatrixDataCursor> source;
  QRXNumericField* x = nullptr;
  QRXNumericField* y = nullptr;
};

TEST_F(NeuralNormalizeFilterTest, inputsMapOntoZeroToOneAndTheTargetOntoTheInnerRange) {
  makeSource({"0", "5", "12.5", "20", "25", "-1"});
  QRXInNormalizeFilter filter(source.get());
  ASSERT_EQ(1, filter.setup({x}, 1, y, 1));
  ASSERT_EQ(1u, filter.getRanges().size());
  EXPECT_EQ(0.0, filter.getRanges()[0].low);
  EXPECT_EQ(5.0, filter.getRanges()[0].centre);
  EXPECT_EQ(20.0, filter.getRanges()[0].high);
  ASSERT_EQ(0, filter.open());
  // 12.5 lies halfway from the mean 5 to the maximum 20, so x becomes 0.5 + 0.5 / 2 = 0.75 and y
  // becomes 0.5 + 0.4 / 2 = 0.7. 25 and -1 are clamped to the ends.
  EXPECT_EQ("0.000 0.100 0.500 0.500 0.750 0.700 1.000 0.900 1.000 0.900 0.000 0.100 ",
            seen(filter, x, y));
  filter.restoreRawValues();
  double v = 0;
  EXPECT_TRUE(x->getRealValue(v));
  // The last record's own value returns, not the 0 it was clamped to.
  EXPECT_EQ(-1.0, v);
  EXPECT_EQ(0.0, filter.denormalizeTarget(0.1));
  EXPECT_EQ(5.0, filter.denormalizeTarget(0.5));
  EXPECT_DOUBLE_EQ(20.0, filter.denormalizeTarget(0.9));
  EXPECT_DOUBLE_EQ(12.5, filter.denormalizeTarget(0.7));
}

TEST_F(NeuralNormalizeFilterTest, outliersBecomeMissingUnderMissingValuesWithTheOuterLimits) {
  makeSource({"25", "31", "-6"});
  QRXInNormalizeFilter filter(source.get());
  // Comes before setup(), whose ranges already show the outer limits -5 and 30 in place of the
  // minimum and maximum.
  filter.setOutlierTreatment(QRX_NAO_MISSING_VALUES);
  ASSERT_EQ(1, filter.setup({x}, 1, nullptr, 0));
  EXPECT_EQ(-5.0, filter.getRanges()[0].low);
  EXPECT_EQ(30.0, filter.getRanges()[0].high);
  EXPECT_FALSE(filter.hasTargetRange());
  ASSERT_EQ(0, filter.open());
  // 25 lies above the centre: 0.5 + 0.5 / 25 * 20; 31 and -6 lie outside.
  EXPECT_EQ("0.900 25.00 m 31.00 m -6.00 ", seen(filter, x, y));
}

TEST_F(NeuralNormalizeFilterTest, aLowEndEqualToTheCentreHasSlopeOneAndInactivePassesThrough) {
  makeSource({"0", "0.25", "12.5"});
  // A sum of 0 moves the mean onto the minimum, so the lower piece has no width to divide by.
  ASSERT_EQ(0, x->setContStatistics(0, 20, 0, nullptr, 0, nullptr, 0, 20, nullptr, nullptr, 4, 4, 1));
  QRXInNormalizeFilter filter(source.get());
  ASSERT_EQ(1, filter.setup({x}, 1, nullptr, 0));
  EXPECT_EQ(0.0, filter.getRanges()[0].centre);
  ASSERT_EQ(0, filter.open());
  // 0 is not above the centre and takes the lower piece with slope one, giving 0. Values above it
  // start from 0.5: 0.25 gives 0.5 + 0.5 / 20 * 0.25 = 0.50625. y has no part in setup() and stays
  // raw.
  EXPECT_EQ("0.000 0.000 0.506 0.250 0.812 12.50 ", seen(filter, x, y));

  QRXInNormalizeFilter off(source.get());
  // The 0 after the inputs switches the filter off for the target as well. The source was already
  // read to its end, so the expected text also shows that open() starts again at the first record.
  off.setup({x}, 0, y, 1);
  ASSERT_EQ(0, off.open());
  EXPECT_EQ("0.000 0.000 0.250 0.250 12.50 12.50 ", seen(off, x, y));
}

}  // namespace
