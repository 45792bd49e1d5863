/*
 * Tallies values into bins and moves the tallies through text streams or flat arrays. The numeric
 * variant picks the bin itself and keeps extremes, sum and value count alongside. Neither format
 * stores the number of bins, so the object to be filled must first be built with the same number.
 * In the array form the caller's positions advance as elements pass, so distributions must be
 * loaded in the order they were saved.
 */
#include "QRXDTreeDistribution.h"

#include <cfloat>
#include <istream>
#include <ostream>

QRXDTreeDistribution::QRXDTreeDistribution(int32_t n)
    : mvBinCount(n > 0 ? n : 0), mvBins(new int32_t[n > 0 ? n : 1]()) {}

QRXDTreeDistribution::QRXDTreeDistribution(const QRXDTreeDistribution& other)
    : mvBinCount(other.mvBinCount), mvBins(new int32_t[other.mvBinCount > 0 ? other.mvBinCount : 1]()) {
  for (int32_t i = 0; i < mvBinCount; ++i) mvBins[i] = other.mvBins[i];
}

QRXDTreeDistribution& QRXDTreeDistribution::operator=(const QRXDTreeDistribution& other) {
  if (this == &other) return *this;
  // Filled before the old array goes, so a failed allocation leaves the target unchanged.
  int32_t* bins = new int32_t[other.mvBinCount > 0 ? other.mvBinCount : 1]();
  for (int32_t i = 0; i < other.mvBinCount; ++i) bins[i] = other.mvBins[i];
  delete[] mvBins;
  mvBins = bins;
  mvBinCount = other.mvBinCount;
  return *this;
}

QRXDTreeDistribution::~QRXDTreeDistribution() { delete[] mvBins; }

void QRXDTreeDistribution::read(std::istream& in) {
  for (int32_t i = 0; i < mvBinCount; ++i) in >> mvBins[i];
}

void QRXDTreeDistribution::printBins(std::ostream& out) const {
  for (int32_t i = 0; i < mvBinCount; ++i) out << mvBins[i] << ' ';
  out << std::endl;
}

void QRXDTreeDistribution::print(std::ostream& out) const { printBins(out); }

void QRXDTreeDistribution::save(int32_t* counts, double*, double*, double*, int32_t& countPos,
                                int32_t&, int32_t&, int32_t&) const {
  for (int32_t i = 0; i < mvBinCount; ++i) counts[countPos++] = mvBins[i];
}

void QRXDTreeDistribution::load(const int32_t* counts, const double*, const double*,
                                const double*, int32_t& countPos, int32_t&, int32_t&, int32_t&) {
  for (int32_t i = 0; i < mvBinCount; ++i) mvBins[i] = counts[countPos++];
}

// The extremes start reversed, so the first value added becomes both maximum and minimum.
QRXDTreeContDistribution::QRXDTreeContDistribution(float upper, float lower, int32_t n)
    : QRXDTreeDistribution(n), mvMaximum(-FLT_MAX), mvMinimum(FLT_MAX), mvSum(0.0),
      mvUpper(upper), mvLower(lower), mvValueCount(0) {}

void QRXDTreeContDistribution::addElem(float x) {
  const int32_t n = mvBinCount;
  int32_t bin;
  // Tested first, or a value at or below the common limit would land in bin 0 instead of the last.
  if (mvUpper == mvLower) {
    bin = n - 1 > 0 ? n - 1 : 0;
  } else if (x <= mvLower) {
    bin = 0;
  } else if (x >= mvUpper) {
    bin = n - 1;
  } else {
    // With limits 0 and 10 and 5 bins, 3 gives 3 * 5 / 10 = 1.5, cut to bin 1.
    bin = static_cast<int32_t>((x - mvLower) * n / (mvUpper - mvLower));
    if (bin >= n) bin = n - 1;  // rounding just below upper
  }
  // Without bins the index is 0 or -1 and is dropped here, yet the statistics below still take the
  // value.
  if (bin >= 0 && bin < n) ++mvBins[bin];
  mvSum += x;
  ++mvValueCount;
  if (x > mvMaximum) mvMaximum = x;
  if (x < mvMinimum) mvMinimum = x;
}

void QRXDTreeContDistribution::read(std::istream& in) {
  float average = 0.0f;
  in >> mvMaximum >> mvMinimum >> average;
  // The text does not tell how many values made the average; a count of 1 lets avg() return it,
  // but a value added later then weighs as much as the whole average.
  mvSum = average;
  mvValueCount = 1;
  QRXDTreeDistribution::read(in);
}

void QRXDTreeContDistribution::print(std::ostream& out) const {
  out << mvMaximum << ' ' << mvMinimum << ' ' << avg() << ' ';
  printBins(out);
}

void QRXDTreeContDistribution::save(int32_t* counts, double* sums, double* maxima, double* minima,
                                    int32_t& countPos, int32_t& sumPos, int32_t& maxPos,
                                    int32_t& minPos) const {
  maxima[maxPos++] = mvMaximum;
  minima[minPos++] = mvMinimum;
  sums[sumPos++] = mvSum;
  counts[countPos++] = mvValueCount;
  for (int32_t i = 0; i < mvBinCount; ++i) counts[countPos++] = mvBins[i];
}

void QRXDTreeContDistribution::load(const int32_t* counts, const double* sums,
                                    const double* maxima, const double* minima, int32_t& countPos,
                                    int32_t& sumPos, int32_t& maxPos, int32_t& minPos) {
  mvMaximum = static_cast<float>(maxima[maxPos++]);
  mvMinimum = static_cast<float>(minima[minPos++]);
  mvSum = sums[sumPos++];
  mvValueCount = counts[countPos++];
  for (int32_t i = 0; i < mvBinCount; ++i) mvBins[i] = counts[countPos++];
}
