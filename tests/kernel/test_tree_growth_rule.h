// Training records for tree builds that follow an exact rule: the class is
// "yes" when x < 40 and the colour is red or blue, else "no". Each record
// is the texts of x (one decimal), colour and class.
#ifndef QRX_TREE_GROWTH_RULE_H
#define QRX_TREE_GROWTH_RULE_H

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::vector<std::string>> treeGrowthRuleRows(int n, uint32_t seed) {
  static const char* const colours[] = {"red", "green", "blue", "black"};
  std::vector<std::vector<std::string>> rows;
  uint32_t s = seed;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    const int x = static_cast<int>((s >> 8) % 1000);
    s = s * 1664525u + 1013904223u;
    const int c = static_cast<int>((s >> 8) % 4);
    const bool yes = x < 400 && (c == 0 || c == 2);
    rows.push_back({std::to_string(x / 10.0), colours[c], yes ? "yes" : "no"});
  }
  return rows;
}

#endif
