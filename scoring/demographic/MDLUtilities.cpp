/*
 * Looks up fields by exact name, copies value ranges or statistics onto a field from the source
 * field of the same name, and rounds histogram limits to even steps. All lookups go through one
 * template search, which the copy functions use too. A copy target that is null or has no namesake
 * among the sources is left as it is, with status 0; only the index and check functions turn a
 * missing name into an error.
 */
#include "MDLUtilities.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "MDLTexts.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXField.h"
#include "QRXNumericField.h"

namespace {

// Null entries and fields without a name are skipped, not refused. With duplicate names the lowest
// index wins.
template <class F>
int32_t findByName(const char* name, const std::vector<F*>& fields) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const char* n = fields[i] != nullptr ? fields[i]->getName() : nullptr;
    if (n != nullptr && std::strcmp(n, name) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// On failure index is left at -1, and a null name goes into the message as an empty text.
template <class F>
short fieldIndex(const char* name, const std::vector<F*>& fields, int32_t& index) {
  index = findByName(name, fields);
  return index >= 0 ? 0 : qrxDemError(QRX_DEM_MSG_NO_FIELD, name != nullptr ? name : "");
}

void freeTexts(QRXArray<char*>* texts) {
  if (texts == nullptr) return;
  for (int32_t i = 0; i < texts->size(); ++i) delete[] (*texts)[i];
  delete texts;
}

}  // namespace

int32_t qrxDemFindField(const char* name, const std::vector<QRXField*>& fields, int32_t& index) {
  return index = findByName(name, fields);
}
int32_t qrxDemFindField(const char* name, const std::vector<QRXNumericField*>& fields, int32_t& index) {
  return index = findByName(name, fields);
}
short qrxDemFieldIndex(const char* name, const std::vector<QRXField*>& fields, int32_t& index) {
  return fieldIndex(name, fields, index);
}
short qrxDemFieldIndex(const char* name, const std::vector<QRXNumericField*>& fields, int32_t& index) {
  return fieldIndex(name, fields, index);
}
short qrxDemCheckField(const char* name, const std::vector<QRXField*>& fields) {
  int32_t index = -1;
  return fieldIndex(name, fields, index);
}
short qrxDemCheckField(const char* name, const std::vector<QRXNumericField*>& fields) {
  int32_t index = -1;
  return fieldIndex(name, fields, index);
}

short qrxDemCopyCategoricalRange(QRXCategoricalField* field, const std::vector<QRXField*>& sources,
                                 int withStatistics) {
  const int32_t i = field != nullptr ? findByName(field->getName(), sources) : -1;
  if (i < 0) return 0;
  QRXArray<char*>* values = sources[static_cast<size_t>(i)]->getAllStringValues();
  field->setValueRange(values, nullptr, nullptr);
  freeTexts(values);
  const QRXDiscreteStatistics* st = sources[static_cast<size_t>(i)]->getDiscrStatistics();
  if (withStatistics && st != nullptr) field->setDiscrStatistics(*st);
  return 0;
}

short qrxDemCopyDiscretizedRange(QRXNumericField* field, const std::vector<QRXNumericField*>& sources,
                                 int withStatistics) {
  const int32_t i = field != nullptr ? findByName(field->getName(), sources) : -1;
  if (i < 0) return 0;
  // The returned array is owned here and deleted on return; numbers need no release one by one,
  // unlike the texts above.
  std::unique_ptr<QRXArray<double>> values(sources[static_cast<size_t>(i)]->getAllRealValues());
  field->setValueRange(values.get(), nullptr, nullptr);
  const QRXDiscreteStatistics* st = sources[static_cast<size_t>(i)]->getDiscrStatistics();
  if (withStatistics && st != nullptr) field->setDiscrStatistics(*st);
  return 0;
}

// With statistics, the source's whole set is taken over. Without them only the bucket layout
// moves, and only into statistics the target already has: the explicit bucket limits if the source
// has them, otherwise its outer limits and bucket count.
short qrxDemCopyNumericStatistics(QRXNumericField* field, const std::vector<QRXNumericField*>& sources,
                                  int withStatistics) {
  const int32_t i = field != nullptr ? findByName(field->getName(), sources) : -1;
  if (i < 0) return 0;
  const QRXContinuousStatistics* source = sources[static_cast<size_t>(i)]->getContStatistics();
  if (source == nullptr) return 0;
  if (withStatistics) {
    field->setContStatistics(*source);
    return 0;
  }
  QRXContinuousStatistics* target = field->getContStatistics();
  if (target == nullptr) return 0;
  if (source->getBucketLimits() != nullptr) {
    target->updateBucketLimits(source->getBucketLimits());
  } else {
    target->updateLimits(source->getLowestLimit(), source->getHighestLimit());
    target->updateNumberOfHistoBuckets(source->getNumberOfBuckets());
  }
  return 0;
}

// Clips the limits to mean +- 2 sd, rounds the resulting bucket width up to 2, 5 or 10 times a
// power of ten, and moves the lower limit down to a multiple of that step. Limits 0 and 100 with
// mean 50, sd 20 and 10 buckets are clipped to 10 and 90; width 8 becomes step 10, upper becomes
// 110, and two dropped buckets leave 10 to 90 with 8 buckets.
void qrxDemNiceLimits(QRXContinuousStatistics& statistics, double& lower, double& upper) {
  const double lo = statistics.getLowestLimit();
  const double hi = statistics.getHighestLimit();
  lower = lo;
  upper = hi;
  const double sd = std::sqrt(statistics.getVariance());
  int32_t n = statistics.getNumberOfBuckets();
  if (sd == 0.0 || n == 0) return;
  const double mean = statistics.getMean();
  lower = lo > mean - 2.0 * sd ? lo : mean - 2.0 * sd;
  upper = hi < mean + 2.0 * sd ? hi : mean + 2.0 * sd;
  if (!(upper > lower)) return;
  const double e = std::log10((upper - lower) / n);
  const double p = std::floor(e);
  const double fraction = e - p;
  // fraction places the width within its decade. The comparisons include equality, so a width of
  // exactly 2 already takes step 5.
  const double g = fraction >= std::log10(5.0) ? 10.0 : fraction >= std::log10(2.0) ? 5.0 : 2.0;
  const double h = std::pow(10.0, p) * g;
  lower = h * std::floor(lower / h);
  const double bound = upper;
  upper = lower + n * h;
  // Drops top buckets that start at or beyond the clipped upper limit. The new count goes into the
  // statistics, the limits only into the two parameters.
  while (upper - h >= bound && n > 0) {
    upper -= h;
    --n;
    statistics.updateNumberOfHistoBuckets(n);
  }
}
