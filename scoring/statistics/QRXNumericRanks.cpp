// Ranks, permutations, sorting, tie statistics and the analysis of
// variance of a complete factorial design.
#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include "QRXNumericRoutines.h"

namespace {

// Callers return these codes unchanged, so their own codes start at 3.
int checkRange(int32_t first, int32_t last) {
  if (last < 1) return 1;
  if (first < 1 || first > last) return 2;
  return 0;
}

}  // namespace

int qrxRank(const double* values, int32_t first, int32_t last, int ascending, int32_t* ranks) {
  const int range = checkRange(first, last);
  if (range != 0) return range;
  if (first == last) {
    // The single rank is written despite the nonzero code; rankAll relies on this and accepts 3 as
    // success.
    ranks[last] = last;
    return 3;
  }
  std::vector<int32_t> order(static_cast<size_t>(last - first + 1));
  std::iota(order.begin(), order.end(), first);
  // A stable order: equal values keep their input order either way.
  if (ascending)
    std::stable_sort(order.begin(), order.end(),
                     [values](int32_t i, int32_t j) { return values[i] < values[j]; });
  else
    std::stable_sort(order.begin(), order.end(),
                     [values](int32_t i, int32_t j) { return values[i] > values[j]; });
  // order lists indices by rank, and ranks is its inverse. Values 30, 10, 20 from index 1 give
  // order 2, 3, 1 and ranks 3, 1, 2.
  for (size_t r = 0; r < order.size(); ++r) ranks[order[r]] = first + static_cast<int32_t>(r);
  return 0;
}

// As many entries as places, all inside the range and none seen twice, must fill every place, so
// no further test is needed.
int qrxCheckPermutation(int32_t* permutation, int32_t first, int32_t last) {
  const int range = checkRange(first, last);
  if (range != 0) return range;
  std::vector<bool> seen(static_cast<size_t>(last - first + 1), false);
  for (int32_t i = first; i <= last; ++i) {
    const int32_t p = permutation[i];
    if (p < first || p > last) return 3;
    if (seen[static_cast<size_t>(p - first)]) return 4;
    seen[static_cast<size_t>(p - first)] = true;
  }
  return 0;
}

int qrxPermuteValues(double* values, int32_t first, int32_t last, const int32_t* permutation) {
  // The check only reads the array, so the cast does not lead to a write. It runs before any value
  // moves: a nonzero code leaves values as they were.
  const int check = qrxCheckPermutation(const_cast<int32_t*>(permutation), first, last);
  if (check != 0) return check;
  std::vector<bool> done(static_cast<size_t>(last - first + 1), false);
  for (int32_t start = first; start <= last; ++start) {
    // Already moved as part of an earlier cycle; moving it again would undo the result.
    if (done[static_cast<size_t>(start - first)]) continue;
    // Follows the cycle through start: each value moves to its target.
    double carried = values[start];
    int32_t at = start;
    do {
      done[static_cast<size_t>(at - first)] = true;
      const int32_t to = permutation[at];
      // The target's old value is saved before it is overwritten and is carried to the next place.
      // With permutation 2, 3, 1 the values a, b, c become c, a, b.
      const double displaced = values[to];
      values[to] = carried;
      carried = displaced;
      at = to;
    } while (at != start);
  }
  return 0;
}

int qrxInvertPermutation(int32_t* permutation, int32_t first, int32_t last) {
  const int check = qrxCheckPermutation(permutation, first, last);
  if (check != 0) return check;
  // A separate buffer is needed because writing the inverse in place would destroy entries not yet
  // read.
  std::vector<int32_t> inverse(static_cast<size_t>(last - first + 1));
  for (int32_t i = first; i <= last; ++i) inverse[static_cast<size_t>(permutation[i] - first)] = i;
  for (int32_t i = first; i <= last; ++i) permutation[i] = inverse[static_cast<size_t>(i - first)];
  return 0;
}

void qrxSortValues(double* values, int32_t start, int32_t end, int ascending) {
  if (end <= start) return;
  std::sort(values + start, values + end + 1);
  if (!ascending) std::reverse(values + start, values + end + 1);
}

// Columns count from 0 but rows from 1. kept never exceeds the row being read, so output may be
// the same arrays as columns and the rows are then compacted in place.
int qrxCompleteRows(double* const* columns, int32_t rows, int32_t n, double** output,
                    int32_t& kept) {
  kept = 0;
  for (int32_t r = 1; r <= rows; ++r) {
    bool complete = true;
    // The marker is compared exactly, and the scan of a row stops at its first missing value.
    for (int32_t c = 0; c < n && complete; ++c) complete = columns[c][r] != QRX_STAT_MISSING;
    if (!complete) continue;
    ++kept;
    for (int32_t c = 0; c < n; ++c) output[c][kept] = columns[c][r];
  }
  return kept < rows ? 1 : 0;
}

namespace {

// The values of values[1 .. count] in ascending order, with the sizes of
// their groups of nearly equal values; false without memory.
bool tieGroups(const double* values, int32_t count, std::vector<double>& sorted,
               std::vector<int32_t>& sizes) {
  try {
    sorted.assign(values + 1, values + count + 1);
  } catch (...) {
    return false;
  }
  std::stable_sort(sorted.begin(), sorted.end());
  sizes.clear();
  size_t groupFirst = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    // Compared with the first value of the group, not with the neighbour, so a long run of tiny
    // steps cannot chain into one group.
    if (i > 0 && qrxNearlyEqual(sorted[groupFirst], sorted[i], 2)) {
      ++sizes.back();
    } else {
      sizes.push_back(1);
      groupFirst = i;
    }
  }
  return true;
}

// Ranks values[1 .. count] ascending; false (code set) when there is
// nothing to rank or the ranking failed.
bool rankAll(const double* values, int32_t count, int32_t* ranks, int32_t& code) {
  code = 0;
  if (count < 1) return false;
  const int ranked = qrxRank(values, 1, count, 1, ranks);
  // Code 3 stands for a single value, which qrxRank has ranked all the same.
  if (ranked != 0 && ranked != 3) {
    code = ranked;
    return false;
  }
  return true;
}

}  // namespace

// Both output arrays are filled from index 1, so they need rows + 1 entries when all values
// differ. Memory is claimed only while collecting, so -1 means neither array was touched.
int32_t qrxDistinctValues(const double* column, int32_t rows, double* values, int32_t* counts) {
  std::vector<double> present;
  try {
    for (int32_t r = 1; r <= rows; ++r)
      if (column[r] != QRX_STAT_MISSING) present.push_back(column[r]);
  } catch (...) {
    return -1;
  }
  std::sort(present.begin(), present.end());
  int32_t groups = 0;
  for (size_t i = 0; i < present.size(); ++i) {
    // values[groups] is the first and smallest value of the open group, the same reference that
    // tieGroups uses.
    if (groups > 0 && qrxNearlyEqual(values[groups], present[i], 2)) {
      ++counts[groups];
      continue;
    }
    ++groups;
    values[groups] = present[i];
    counts[groups] = 1;
  }
  return groups;
}

double qrxTieCorrection(const double* values, int32_t count, int32_t* ranks, int32_t* sizes,
                        int32_t& code) {
  // An empty sample is no failure: it gives 0 with code 0, while a failed ranking gives -1 with
  // its own code.
  if (!rankAll(values, count, ranks, code)) return count < 1 ? 0.0 : -1.0;
  std::vector<double> sorted;
  std::vector<int32_t> groups;
  if (!tieGroups(values, count, sorted, groups)) {
    code = 1;
    return -1.0;
  }
  double sum = 0.0;
  int32_t n = 0;
  for (int32_t k : groups) {
    if (k >= 2) {
      // Computed in double, as the product can exceed 32 bits. The values 5, 5, 5, 7, 7 give 3 * 2
      // + 2 * 1 = 8, with sizes holding 2, 3, 2.
      sum += static_cast<double>(k) * (k - 1);
      if (sizes != nullptr) sizes[++n] = k;
    }
  }
  if (sizes != nullptr) sizes[0] = n;
  return sum;
}

double qrxMidRanks(double* values, int32_t count, int32_t* ranks, int32_t& code) {
  if (!rankAll(values, count, ranks, code)) return count < 1 ? 0.0 : -1.0;
  std::vector<int32_t> byRank;
  try {
    byRank.assign(static_cast<size_t>(count) + 1, 0);
  } catch (...) {
    code = 1;
    return -1.0;
  }
  // Inverts ranks: byRank[r] is the index of the value with rank r, so the loop below can walk the
  // values in ascending order.
  for (int32_t i = 1; i <= count; ++i) byRank[static_cast<size_t>(ranks[i])] = i;
  double sum = 0.0;
  for (int32_t r = 1; r <= count;) {
    // Extends the run of ties from rank r. Only values of lower ranks have been replaced so far,
    // so the comparisons still see original data.
    int32_t end = r;
    while (end < count && qrxNearlyEqual(values[byRank[static_cast<size_t>(r)]],
                                         values[byRank[static_cast<size_t>(end + 1)]], 2))
      ++end;
    const double t = end - r + 1;
    // The values 10, 20, 20, 30 become 1, 2.5, 2.5, 4, and the pair adds 8 - 2 = 6 to the sum.
    const double mid = (r + end) / 2.0;
    for (int32_t k = r; k <= end; ++k) values[byRank[static_cast<size_t>(k)]] = mid;
    if (t >= 2) sum += t * t * t - t;
    r = end + 1;
  }
  return sum;
}

// Works in one array with an extra marginal slot per factor. A pass along each factor turns cells
// into contrasts and totals, after which the squares of each slot are added to the effect its
// position belongs to.
int32_t qrxFactorialAnova(const double* cells, int32_t k, const int32_t* levels,
                          char (*labels)[12], int32_t* degrees, double* sums, double& mean,
                          double& correction) {
  if (k < 1 || k > 7) return -2;
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int64_t n = 1;
  std::vector<int64_t> stride(static_cast<size_t>(k) + 1, 1);
  for (int32_t f = 1; f <= k; ++f) {
    if (levels[f] < 1) return -2;
    n *= levels[f];
    // Each factor takes levels + 1 positions, the last being its marginal slot. Levels 2 and 3
    // give strides 1, 3 and 12, so 12 slots hold 6 cells.
    stride[static_cast<size_t>(f)] = stride[static_cast<size_t>(f - 1)] * (levels[f] + 1);
  }
  const int64_t extended = stride[static_cast<size_t>(k)];
  std::vector<double> v;
  try {
    v.assign(static_cast<size_t>(extended), 0.0);
  } catch (...) {
    return 7219;
  }
  // Cells into the array extended by one marginal slot per factor.
  std::vector<int32_t> index(static_cast<size_t>(k) + 1, 0);
  for (int64_t c = 0; c < n; ++c) {
    // Splits the cell number into one level per factor, the first varying fastest. With levels 2
    // and 3, cell 3 has levels 1 and 1 and goes to slot 1 + 3 = 4.
    int64_t rest = c;
    int64_t at = 0;
    for (int32_t f = 1; f <= k; ++f) {
      at += (rest % levels[f]) * stride[static_cast<size_t>(f - 1)];
      rest /= levels[f];
    }
    v[static_cast<size_t>(at)] = cells[c];
  }
  // Each line along factor f becomes its contrasts; its total goes to the
  // marginal slot.
  for (int32_t f = 1; f <= k; ++f) {
    const int64_t s = stride[static_cast<size_t>(f - 1)];
    const int32_t l = levels[f];
    for (int64_t base = 0; base < extended; ++base) {
      // Starts a line only where factor f is at level 0, so each line is handled once. Marginal
      // slots of earlier factors are included, which is how totals over several factors arise.
      if ((base / s) % (l + 1) != 0) continue;
      double total = 0.0;
      for (int32_t i = 0; i < l; ++i) total += v[static_cast<size_t>(base + i * s)];
      for (int32_t i = 0; i < l; ++i) {
        double& x = v[static_cast<size_t>(base + i * s)];
        // This is l times the deviation from the line's mean, which postpones all division. Cells
        // 3 and 5 become -2 and 2, with 8 in the marginal slot.
        x = l * x - total;
      }
      v[static_cast<size_t>(base + l * s)] = total;
    }
  }
  const int32_t effects = 1 << k;
  for (int32_t e = 0; e <= effects; ++e) {
    sums[e] = 0.0;
    degrees[e] = 0;
    labels[e][0] = '\0';
  }
  double grand = 0.0;
  for (int64_t at = 0; at < extended; ++at) {
    int32_t effect = 0;
    // A factor takes part in the effect unless the position is at its marginal slot, where it has
    // been summed out. Only the last slot is marginal in every factor, and it holds the grand
    // total.
    for (int32_t f = 1; f <= k; ++f)
      if ((at / stride[static_cast<size_t>(f - 1)]) % (levels[f] + 1) != levels[f])
        effect |= 1 << (f - 1);
    if (effect == 0)
      grand = v[static_cast<size_t>(at)];
    else
      sums[effect] += v[static_cast<size_t>(at)] * v[static_cast<size_t>(at)];
  }
  mean = grand / static_cast<double>(n);
  correction = mean * grand;
  double total = 0.0;
  for (int32_t e = 1; e < effects; ++e) {
    // Removes the level factors that the contrasts carry. For cells 3 and 5 the squares add to 8,
    // the divisor is 2 * 2 = 4, and the sum of squares is 2. A factor with one level yields 0
    // degrees and 0 squares.
    double divisor = static_cast<double>(n);
    int32_t df = 1;
    int32_t letters = 0;
    for (int32_t f = 1; f <= k; ++f) {
      if (!(e & (1 << (f - 1)))) continue;
      divisor *= levels[f];
      df *= levels[f] - 1;
      labels[e][letters++] = kLetters[f - 1];
    }
    labels[e][letters] = '\0';
    degrees[e] = df;
    sums[e] /= divisor;
    total += sums[e];
  }
  for (int32_t f = 0; f < k; ++f) labels[effects][f] = kLetters[f];
  labels[effects][k] = '\0';
  degrees[effects] = static_cast<int32_t>(n - 1);
  // The total is the sum of the effects. With one value a cell there is no separate error row.
  sums[effects] = total;
  return 0;
}
