// Value distributions of a tree node: counts per category (bin = dictionary
// index) or, for a numeric feature, per equal-width bin between two limits,
// with the minimum, maximum, sum and count of the values seen.
//
// save and load flatten distributions into four parallel arrays (counts,
// sums, maxima, minima), each with its own running position, so that a
// node's whole table can be shipped and rebuilt in the same order.
//
// Ownership: a distribution owns its bins; copies are deep.
//
// Thread safety: one thread at a time.
#ifndef QRX_DTREE_DISTRIBUTION_H
#define QRX_DTREE_DISTRIBUTION_H

#include <cstdint>
#include <iosfwd>

#include "qrxexport.h"

class QRX_EXPORT QRXDTreeDistribution {
 public:
  explicit QRXDTreeDistribution(int32_t n);
  QRXDTreeDistribution(const QRXDTreeDistribution& other);
  QRXDTreeDistribution& operator=(const QRXDTreeDistribution& other);
  virtual ~QRXDTreeDistribution();

  // Reads binCount integers.
  virtual void read(std::istream& in);
  // Each count followed by a blank, then a line end.
  virtual void print(std::ostream& out) const;
  virtual void save(int32_t* counts, double* sums, double* maxima, double* minima,
                    int32_t& countPos, int32_t& sumPos, int32_t& maxPos, int32_t& minPos) const;
  virtual void load(const int32_t* counts, const double* sums, const double* maxima,
                    const double* minima, int32_t& countPos, int32_t& sumPos, int32_t& maxPos,
                    int32_t& minPos);

  // Counts one more in bin i. Requires: i >= 0.
  void addElem(int32_t i) {
    if (i < mvBinCount) ++mvBins[i];
  }
  int32_t binCount() const { return mvBinCount; }
  int32_t bin(int32_t i) const { return mvBins[i]; }

 protected:
  void printBins(std::ostream& out) const;

  int32_t mvBinCount;
  int32_t* mvBins;
};

class QRX_EXPORT QRXDTreeContDistribution : public QRXDTreeDistribution {
 public:
  QRXDTreeContDistribution(float upper, float lower, int32_t n);
  QRXDTreeContDistribution(const QRXDTreeContDistribution& other) = default;
  QRXDTreeContDistribution& operator=(const QRXDTreeContDistribution& other) = default;
  ~QRXDTreeContDistribution() override {}

  // Maximum, minimum and a real taken as the sum of one value, then the bins.
  void read(std::istream& in) override;
  // Maximum, minimum, average, each followed by a blank, then the bins.
  void print(std::ostream& out) const override;
  void save(int32_t* counts, double* sums, double* maxima, double* minima, int32_t& countPos,
            int32_t& sumPos, int32_t& maxPos, int32_t& minPos) const override;
  void load(const int32_t* counts, const double* sums, const double* maxima, const double* minima,
            int32_t& countPos, int32_t& sumPos, int32_t& maxPos, int32_t& minPos) override;

  // Counts x in its bin: below or at lower in the first, at or above upper
  // in the last, all in the last when the limits are equal.
  void addElem(float x);
  float mmax() const { return mvMaximum; }
  float mmin() const { return mvMinimum; }
  float avg() const { return mvValueCount <= 0 ? 0.0f : static_cast<float>(mvSum / mvValueCount); }
  double sum() const { return mvSum; }
  int32_t count() const { return mvValueCount; }
  float upper() const { return mvUpper; }
  float lower() const { return mvLower; }

 private:
  float mvMaximum;
  float mvMinimum;
  double mvSum;
  float mvUpper;
  float mvLower;
  int32_t mvValueCount;
};

#endif
