// A categorical field of the regression with more values than a variable
// can hold: the values beyond the first 32 get no indicator, and the run
// says which field lost how many.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "QRXStatVariable.h"
#include "data/test_memory_tables.h"
#include "message_instance_test.h"

namespace {

class StatWideCategoriesTest : public MessageInstanceTest {};

}  // namespace

// y and x numeric; g and h categorical with the values "v0".. in turn, so
// that every value of the field occurs. A field of n values loses n - 32.
TEST_F(StatWideCategoriesTest, valuesBeyondTheThirtySecondAreCountedInAWarning) {
  const struct {
    int g;
    int h;
    const char* warned;  // the field of the last warning, none when null
    int lost;
  } cases[] = {
      {5, 32, nullptr, 0}, {33, 5, "g", 1}, {5, 1000, "h", 968}, {40, 70, "h", 38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("g " + std::to_string(c.g) + ", h " + std::to_string(c.h));
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 2000; ++i) {
      rows.push_back({std::to_string(i % 7), std::to_string(i % 11), "v" + std::to_string(i % c.g),
                      "v" + std::to_string(i % c.h)});
    }
    std::unique_ptr<QRXMatrixDataCursor> in = matrixTable("wide",
                     {{"y", QRX_FT_CONTINUOUS}, {"x", QRX_FT_CONTINUOUS}, {"g", QRX_FT_CATEGORICAL},
                      {"h", QRX_FT_CATEGORICAL}},
                     rows);
    std::vector<std::string> texts = {"y", "x", "g", "h"};
    QRXArray<char*> names(nullptr, 4);
    for (std::string& t : texts) names.addAsLast(&t[0]);
    QRXStatVariableList list;
    int32_t count = 0;
    QRXMsg::resetMessage();
    ASSERT_EQ(0, list.collectMembers(*in, names, count, 1)) << QRXMsg::getLastMessage().c_str();
    ASSERT_EQ(2, count);
    EXPECT_EQ(std::min(c.g, 32) + std::min(c.h, 32), list.getMemberTotal());
    if (c.warned == nullptr) {
      EXPECT_NE(7281, QRXMsg::getLastMessageNumber());
      continue;
    }
    EXPECT_EQ(7281, QRXMsg::getLastMessageNumber());
    EXPECT_STREQ(c.warned, QRXMsg::getLastMessageArg1().c_str());
    EXPECT_EQ(std::to_string(c.lost), std::string(QRXMsg::getLastMessageArg2().c_str()));
    EXPECT_STREQ("32", QRXMsg::getLastMessageArg3().c_str());
  }
}
