// The flat map of the result indexes: first entry kept or replaced, absent
// keys, growth, and keys that hash to themselves.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "QRXFlatMap.h"

namespace {

TEST(FlatMap, emplaceKeepsTheFirstValueAndAssignReplacesIt) {
  QRXFlatMap<std::string_view, int> map;
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(nullptr, map.find("a"));
  EXPECT_TRUE(map.emplace("a", 1));
  EXPECT_FALSE(map.emplace("a", 2));
  ASSERT_NE(nullptr, map.find("a"));
  EXPECT_EQ(1, *map.find("a"));
  map.assign("a", 3);
  map.assign("b", 4);
  EXPECT_EQ(3, *map.find("a"));
  EXPECT_EQ(4, *map.find("b"));
  EXPECT_EQ(2u, map.size());
  EXPECT_EQ(nullptr, map.find("c"));
  map.clear();
  EXPECT_EQ(nullptr, map.find("a"));
  EXPECT_EQ(0u, map.size());
}

// Many keys through every growth, reserved or not: pointers 16 bytes apart
// (their low bits all alike) and names; each found with its value, and
// nothing else found.
TEST(FlatMap, everyKeyIsFoundAfterGrowing) {
  for (const bool reserved : {false, true}) {
    const int n = 20000;
    std::vector<int64_t> blocks(2 * n);
    QRXFlatMap<const int64_t*, int> byAddress;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("field" + std::to_string(i));
    QRXFlatMap<std::string_view, int> byName;
    if (reserved) {
      byAddress.reserve(n);
      byName.reserve(n);
    }
    for (int i = 0; i < n; ++i) {
      EXPECT_TRUE(byAddress.emplace(&blocks[2 * i], i));
      EXPECT_TRUE(byName.emplace(names[i], i));
    }
    EXPECT_EQ(static_cast<size_t>(n), byAddress.size());
    for (int i = 0; i < n; ++i) {
      ASSERT_NE(nullptr, byAddress.find(&blocks[2 * i])) << i;
      EXPECT_EQ(i, *byAddress.find(&blocks[2 * i]));
      EXPECT_EQ(nullptr, byAddress.find(&blocks[2 * i + 1])) << i;
      ASSERT_NE(nullptr, byName.find(names[i])) << i;
      EXPECT_EQ(i, *byName.find(names[i]));
    }
    EXPECT_EQ(nullptr, byName.find("field"));
    EXPECT_EQ(nullptr, byName.find("field20000"));
  }
}

}  // namespace
