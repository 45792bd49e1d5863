/*
 * Checks the sorting helpers and the probability functions against the standard library, closed
 * formulas and known values. The sort tests pass inclusive index bounds and follow a data array
 * that has to move along with its keys. The function tests also pin what comes back for arguments
 * out of range. No state is shared between tests.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "QRXSort.h"
#include "QRXUMath.h"

namespace {

// --- sorting --------------------------------------------------------------

// Sorts copies of keys both ways and checks that each data pointer still
// points at the key it came with.
void expectSortedWithData(std::vector<double> keys) {
  const std::vector<double> original = keys;
  // The pointers aim into original, which is neither sorted nor resized, so *data[i] still reads
  // the key that this pointer started with.
  std::vector<const double*> data;
  for (const double& k : original) data.push_back(&k);
  const int n = static_cast<int>(keys.size());
  // Both bounds are inclusive, so an empty vector passes the range 0 to -1, which must be accepted
  // as nothing to sort.
  qrxQuickSortKeyDataptr(keys.data(), data.data(), 0, n - 1);
  std::vector<double> expected = original;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, keys) << "n = " << n;
  for (int i = 0; i < n; ++i) EXPECT_EQ(keys[i], *data[i]) << "n = " << n << ", i = " << i;
  std::vector<double> plain = original;
  qrxQuickSort(plain.data(), 0, n - 1);
  EXPECT_EQ(expected, plain) << "n = " << n;
}

TEST(Sort, quickSortSortsEveryShape) {
  std::mt19937 random(17);
  for (int n : {0, 1, 2, 9, 10, 11, 12, 50, 257, 5000}) {
    std::vector<double> keys(n);
    // Only 1000 different values from 0.0 to 99.9 can occur, so the run with 5000 keys is certain
    // to hold duplicates.
    for (double& k : keys) k = static_cast<double>(random() % 1000) / 10;
    expectSortedWithData(keys);
    std::sort(keys.begin(), keys.end());
    expectSortedWithData(keys);
    std::reverse(keys.begin(), keys.end());
    expectSortedWithData(keys);
    expectSortedWithData(std::vector<double>(n, 4.5));
    std::vector<double> pipe;
    // Rises to the middle and falls again: n = 9 gives 0 1 2 3 5 4 3 2 1.
    for (int i = 0; i < n; ++i) pipe.push_back(i < n / 2 ? i : n - i);
    expectSortedWithData(pipe);
  }
}

// At ten keys the quick sort is expected to be stable too. The 1s carry b, d, g and j and must
// come out in that order. The insertion sort takes the count, 10, the quick sort the last index,
// 9.
TEST(Sort, shortSortsKeepEqualKeysInOrder) {
  std::vector<double> keys = {3, 1, 2, 1, 3, 2, 1, 3, 2, 1};
  const char* labels[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  std::vector<const char*> data(labels, labels + 10);
  std::vector<double> quick = keys;
  std::vector<const char*> quickData = data;
  qrxInsertSortKeyDataptr(keys.data(), data.data(), 10);
  qrxQuickSortKeyDataptr(quick.data(), quickData.data(), 0, 9);
  const std::vector<const char*> stable = {"b", "d", "g", "j", "c", "f", "i", "a", "e", "h"};
  for (int i = 0; i < 10; ++i) {
    EXPECT_STREQ(stable[i], data[i]) << i;
    EXPECT_STREQ(stable[i], quickData[i]) << i;
  }
}

// The keys fall throughout, so a sort that ran over either bound would move a neighbour. Indexes 2
// to 5 hold 7 6 5 4; std::sort is given 6 because its end is exclusive.
TEST(Sort, onlyTheGivenRangeIsTouched) {
  std::vector<double> keys = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6};
  std::vector<double> expected = keys;
  std::sort(expected.begin() + 2, expected.begin() + 6);
  std::vector<double> quick = keys;
  qrxQuickSort(quick.data(), 2, 5);
  EXPECT_EQ(expected, quick);
  std::vector<double> insert = keys;
  qrxInsertSort(insert.data(), 2, 5);
  EXPECT_EQ(expected, insert);

  expected = keys;
  std::sort(expected.begin() + 1, expected.begin() + 14);
  quick = keys;
  qrxQuickSort(quick.data(), 1, 13);
  EXPECT_EQ(expected, quick);
}

TEST(Sort, swaps) {
  double a = 1, b = 2;
  qrxSwap(a, b);
  EXPECT_EQ(2, a);
  EXPECT_EQ(1, b);
  int x = 0, y = 0;
  int* p = &x;
  int* q = &y;
  qrxSwap(p, q);
  EXPECT_EQ(&y, p);
  EXPECT_EQ(&x, q);
}

// --- distribution functions ------------------------------------------------------

TEST(UMath, normalDistributionAndItsInverse) {
  EXPECT_DOUBLE_EQ(0.5, QRXUMath::pNormal(0));
  EXPECT_NEAR(0.975, QRXUMath::pNormal(1.96), 1e-4);
  EXPECT_NEAR(0.025, QRXUMath::pNormal(-1.96), 1e-4);
  EXPECT_NEAR(1.0, QRXUMath::pNormal(12), 1e-15);
  EXPECT_EQ(0.0, QRXUMath::pNormalInv(0.5));
  EXPECT_NEAR(1.959964, QRXUMath::pNormalInv(0.975), 1e-5);
  // The tails use their own approximation.
  EXPECT_NEAR(-2.326348, QRXUMath::pNormalInv(0.01), 1e-5);
  EXPECT_NEAR(2.326348, QRXUMath::pNormalInv(0.99), 1e-5);
  for (double p : {0.001, 0.02, 0.3, 0.7, 0.98, 0.999})
    EXPECT_NEAR(p, QRXUMath::pNormal(QRXUMath::pNormalInv(p)), 1e-8) << p;
  for (double x : {-3.0, -1.0, -0.2, 0.4, 2.5, 5.0})
    EXPECT_NEAR(0.5 * std::erfc(-x / std::sqrt(2.0)), QRXUMath::pNormal(x), 1e-12) << x;
}

// lnGamma takes twice the usual argument: lnGamma(10) is the logarithm of gamma(5) = 4! = 24, and
// lnGamma(1) that of gamma(1/2), the root of pi.
TEST(UMath, logGammaAtHalfIntegers) {
  EXPECT_DOUBLE_EQ(0.5723649429247001, QRXUMath::lnGamma(1));
  EXPECT_EQ(0.0, QRXUMath::lnGamma(2));
  EXPECT_DOUBLE_EQ(std::log(24.0), QRXUMath::lnGamma(10));
  for (double n : {3.0, 7.0, 64.0, 499.0, 500.0, 501.0, 1000.0, 100001.0})
    EXPECT_NEAR(std::lgamma(n / 2), QRXUMath::lnGamma(n), 1e-9 * std::max(1.0, std::lgamma(n / 2)))
        << n;
}

// pGamma(n, y) is the upper tail of chi-square with n degrees of freedom at 2y, so n = 2, 4 and 1
// have the closed forms used here.
TEST(UMath, chiSquareUpperTail) {
  for (double y : {0.01, 0.5, 1.0, 5.0, 41.0, 42.0, 50.0, 300.0}) {
    EXPECT_NEAR(std::exp(-y), QRXUMath::pGamma(2, y), 1e-12 * std::max(1.0, std::exp(-y))) << y;
    EXPECT_NEAR(std::exp(-y) * (1 + y), QRXUMath::pGamma(4, y), 1e-12) << y;
    EXPECT_NEAR(std::erfc(std::sqrt(y)), QRXUMath::pGamma(1, y), 1e-12) << y;
  }
  EXPECT_EQ(1.0, QRXUMath::pGamma(3, 0));
  EXPECT_EQ(1.0, QRXUMath::pGamma(3, -2));
}

TEST(UMath, softmaxAndSimplemax) {
  // A start value of 9 shows that softmax writes the 0 of a success itself.
  short status = 9;
  EXPECT_DOUBLE_EQ(0.5, QRXUMath::softmax(1, {0, 0}, status));
  EXPECT_EQ(0, status);
  EXPECT_DOUBLE_EQ(std::exp(1.0) / (std::exp(1.0) + std::exp(2.0) + std::exp(3.0)),
                   QRXUMath::softmax(0, {1, 2, 3}, status));
  // Large scores must not overflow into NaN.
  EXPECT_DOUBLE_EQ(0.5, QRXUMath::softmax(0, {1000, 1000}, status));
  struct Bad {
    int32_t index;
    std::vector<double> v;
  } bad[] = {{2, {0, 0}}, {-1, {0, 0}}, {0, {}}};
  // An index equal to the size, a negative index and an empty vector are all refused with -1,
  // which no real share can be.
  for (const Bad& b : bad) {
    status = 9;
    EXPECT_EQ(-1.0, QRXUMath::softmax(b.index, b.v, status)) << b.index;
    EXPECT_EQ(-2, status) << b.index;
    EXPECT_EQ(-1.0, QRXUMath::simplemax(b.index, b.v, 0)) << b.index;
  }
  EXPECT_DOUBLE_EQ(0.75, QRXUMath::simplemax(1, {1, 3}, 0));
}

}  // namespace
