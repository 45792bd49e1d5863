// Test mode of a stored RBF model: the error histogram spans minus to plus
// half the target's range in 20 buckets, whatever the target's kind, and
// the target range is the one the test data has.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QRXContinuousStatistics.h"
#include "QRXMatrixDataCursor.h"
#include "QRXNumericField.h"
#include "QRXRBFModel.h"
#include "QRXRBFTrainer.h"
#include "data/test_memory_tables.h"
#include "message_instance_test.h"
#include "rbf_test_support.h"

namespace {

// 120 points over [-2, 2] x [-1.5, 1.5]; the target takes one value on one
// side of a line and another on the other, the first row a third value
// (when given).
std::vector<std::vector<std::string>> rerRows(const std::string& above, const std::string& below,
                                              const std::string& first) {
  std::vector<std::vector<std::string>> rows;
  for (int k = 0; k < 120; ++k) {
    const double x1 = -2 + 4 * std::fmod(k * 0.6180339887498949, 1.0);
    const double x2 = -1.5 + 3 * std::fmod(k * 0.4142135623730950 + 0.25, 1.0);
    const std::string y = k == 0 && !first.empty() ? first : x1 + 0.5 * x2 > 0.3 ? above : below;
    rows.push_back({rbfNumberText(x1), rbfNumberText(x2), y});
  }
  return rows;
}

class RBFErrorRangeTest : public MessageInstanceTest {
 protected:
  QRXRBFTrainingSpec spec() const { return rbfTwoInputSpec("range", 4, 5, te.file("model.res")); }
};

}  // namespace

TEST_F(RBFErrorRangeTest, errorHistogramSpansHalfTheTargetRangeEachWay) {
  struct Case {
    const char* what;
    QRX_FieldType type;
    const char *above, *below, *first;
    double lowest, highest, half;
  };
  const Case cases[] = {
      // (7 - -3) / 2
      {"continuous around 0", QRX_FT_CONTINUOUS, "7", "-3", "", -3, 7, 5},
      // (16 - 10) / 2: the range of all values, not of the two sides
      {"continuous above 0", QRX_FT_CONTINUOUS, "12", "10", "16", 10, 16, 3},
      // the values 2, 5 and 9: (9 - 2) / 2
      {"discrete numeric", QRX_FT_DISCRETE_NUMERIC, "5", "2", "9", 2, 9, 3.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<MatrixColumn> columns = {
        {"x1", QRX_FT_CONTINUOUS}, {"x2", QRX_FT_CONTINUOUS}, {"y", c.type}};
    const std::vector<std::vector<std::string>> rows = rerRows(c.above, c.below, c.first);
    std::unique_ptr<QRXMatrixDataCursor> source = matrixTable("train", columns, rows);
    QRXRBFTrainer trained;
    ASSERT_EQ(0, trained.run(source.get(), spec())) << QRXMsg::getLastMessage().c_str();

    std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("test", columns, rows);
    QRXRBFTrainer tester;
    ASSERT_EQ(0, tester.prepareStored(input.get(), spec(), QRXRBFModel::kTest))
        << QRXMsg::getLastMessage().c_str();
    const QRXRBFModel& m = tester.model();
    ASSERT_NE(nullptr, m.getErrorField());
    const QRXContinuousStatistics* errors = m.getErrorField()->getContStatistics();
    ASSERT_NE(nullptr, errors);
    EXPECT_EQ(20, errors->getNumberOfBuckets());
    EXPECT_DOUBLE_EQ(-c.half, errors->getLowestLimit());
    EXPECT_DOUBLE_EQ(c.half, errors->getHighestLimit());
    EXPECT_DOUBLE_EQ(c.lowest, m.getLowestTarget());
    EXPECT_DOUBLE_EQ(c.highest, m.getHighestTarget());
  }
}
