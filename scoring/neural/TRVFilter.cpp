/*
 * Turns the current values of a record's fields into network activations and can hold several
 * records in a sliding window. ImportFilter sizes its output buffer in setup() and fills it on
 * each process() call, inputs first and the target last. WindowBuffer likewise needs setup()
 * before process(), which shifts its window by one record per call and can delay the windowed
 * values. The free functions between them give fields of different types a common view as indexes,
 * unit counts and texts, with -2 meaning that no index exists.
 */
#include "TRVFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXField.h"
#include "QRXFieldInternal.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXString.h"

namespace {

void trvFilterTrace(int32_t level, const std::string& text) {
  QRXMsg::trace(QRX_KERNEL, level, TRV_MSG_TRACE, text.c_str());
}

}  // namespace

// --- TRVFilter --------------------------------------------------------------------

TRVFilter::TRVFilter(const char* name, int32_t typeId) : TRVObject(name, typeId) {}

int TRVFilter::save(std::ostream&) { return 0; }

int TRVFilter::restore(std::istream& in) {
  TRVObject::restore(in);
  return 1;
}

// --- field operations ---------------------------------------------------------------

int32_t trvTargetUnits(const QRXField& field) {
  // A continuous target is coded by histogram bucket, so it has as many units as buckets, and none
  // without statistics.
  if (field.isContinuous()) {
    const QRXContinuousStatistics* s =
        static_cast<const QRXNumericField&>(field).getContStatistics();
    return s != nullptr ? s->getNumberOfBuckets() : 0;
  }
  return std::max<int32_t>(field.getNbValues(), 0);
}

int32_t trvValueIndex(const QRXField& field) {
  // Fields with a value list give their own index. Continuous and unknown types need a numeric
  // field, statistics and a current value; the bucket holding that value is then the index, and -2
  // is returned if one of these is lacking.
  const QRX_FieldType type = field.getFieldType();
  if (type != QRX_FT_CONTINUOUS && type != QRX_FT_UNKNOWN) return field.getIndexValue();
  if (!field.isNumeric()) return -2;
  const QRXContinuousStatistics* s =
      static_cast<const QRXNumericField&>(field).getContStatistics();
  double value = 0;
  if (s == nullptr || !field.getRealValue(value)) return -2;
  int32_t k = -2;
  return s->getHistoBucket(value, k) ? k : -2;
}

int32_t trvSetFieldFromText(QRXField& field, const char* text) {
  switch (field.getFieldType()) {
    case QRX_FT_CATEGORICAL:
    case QRX_FT_BINARY:
      static_cast<QRXCategoricalField&>(field).setValue(text);
      break;
    case QRX_FT_DISCRETE_NUMERIC:
    case QRX_FT_NUMERIC:
      // Text that does not start with a number gives 0.0, as null does, so "abc" sets the value 0.
      static_cast<QRXNumericField&>(field).setValue(text != nullptr ? std::strtod(text, nullptr) : 0.0);
      break;
    default:
      return -2;
  }
  return trvValueIndex(field);
}

void trvSetFieldByIndex(QRXField& field, int32_t index, int valid) {
  switch (field.getFieldType()) {
    case QRX_FT_CATEGORICAL:
    case QRX_FT_BINARY: {
      auto& c = static_cast<QRXCategoricalField&>(field);
      c.setValueByIndex(valid ? index : -2);
      if (!valid) c.setValidity(0);
      break;
    }
    case QRX_FT_DISCRETE_NUMERIC:
    case QRX_FT_NUMERIC:
      static_cast<QRXNumericField&>(field).setValueByIndex(valid ? index : -2);
      break;
    case QRX_FT_CONTINUOUS:
      // The index number itself becomes the value: index 3 stores 3.0.
      static_cast<QRXNumericField&>(field).setValue(index);
      break;
    default:
      break;
  }
}

std::unique_ptr<QRXField> trvCopyField(const QRXField& field, const char* name) {
  const qrxfield::TextList texts(field.getAllStringValues(), qrxfield::deleteTexts);
  // The width grows to the longest value text plus one for its terminating null: a 12-character
  // text needs at least 13. Results of 2 or less are replaced by 10.
  int32_t width = field.getFieldWidth();
  if (texts != nullptr)
    for (int32_t i = 0; i < texts->size(); ++i)
      if ((*texts)[i] != nullptr)
        width = std::max<int32_t>(width, static_cast<int32_t>(std::strlen((*texts)[i])) + 1);
  if (width <= 2) width = 10;
  std::unique_ptr<QRXField> copy;
  const QRX_FieldType type = field.getFieldType();
  if (type == QRX_FT_CONTINUOUS || type == QRX_FT_DISCRETE_NUMERIC || type == QRX_FT_NUMERIC) {
    auto n = std::make_unique<QRXNumericField>(name, width, type);
    // A continuous field has no list of values to carry over, so only the other numeric types
    // receive a value range.
    if (type != QRX_FT_CONTINUOUS) {
      const std::unique_ptr<QRXArray<double>> values(field.getAllRealValues());
      if (values != nullptr) n->setValueRange(values.get(), nullptr, nullptr);
    }
    copy = std::move(n);
  } else {
    // Every type that is not numeric ends up here; binary stays binary and the rest become
    // categorical.
    auto c = std::make_unique<QRXCategoricalField>(name, width, type == QRX_FT_BINARY ? QRX_FT_BINARY
                                                                                    : QRX_FT_CATEGORICAL);
    if (texts != nullptr) c->setValueRange(texts.get(), nullptr, nullptr);
    copy = std::move(c);
  }
  copy->allValuesAreValid(0);
  return copy;
}

std::vector<std::string> trvCategoryTexts(const QRXField& field) {
  std::vector<std::string> out;
  if (field.isContinuous()) {
    const QRXContinuousStatistics* s =
        static_cast<const QRXNumericField&>(field).getContStatistics();
    if (s == nullptr) return out;
    const QRXArray<double>* limits = s->getBucketLimits();
    // The bound is inclusive because n buckets have n + 1 limits: 4 buckets give 5 texts, one more
    // than trvTargetUnits() reports. Where no limit is stored it is computed, so a lowest limit of
    // 0 and a width of 2.5 give 7.5 for i = 3.
    for (int32_t i = 0; i <= s->getNumberOfBuckets(); ++i) {
      const double v = limits != nullptr && i < limits->size()
                           ? (*limits)[i]
                           : s->getLowestLimit() + s->getBucketWidth() * i;
      int status = 0;
      const QRXString text = QRXString::fromRealC(v, status, 15, 100);
      out.emplace_back(text.c_str(), text.length());
    }
    return out;
  }
  const qrxfield::TextList texts(field.getAllStringValues(), qrxfield::deleteTexts);
  if (texts == nullptr) return out;
  // A null text is kept as an empty string so that positions in the result still match those in
  // the value list.
  for (int32_t i = 0; i < texts->size(); ++i) out.emplace_back((*texts)[i] != nullptr ? (*texts)[i] : "");
  return out;
}

// --- ImportFilter -----------------------------------------------------------------

ImportFilter::ImportFilter(const char* name)
    : TRVObject(name, TRV_TYPE_IMPORT),
      mvSourceFileName("SourceFileName", "", 1210, TRV_TRANSIENT),
      mvNumFieldsPerRecord("NumFieldsPerRecord", 0, 0, 2147483647, 1211, TRV_SAVED),
      mvDelimiters("Delimiters", "", 1212, TRV_TRANSIENT),
      mvOutputBuffer(TRV_TRANSIENT, "OutputBuffer", 0) {
  addAttribute(mvSourceFileName);
  addAttribute(mvNumFieldsPerRecord);
  addAttribute(mvDelimiters);
  setRunState(2);
}

int ImportFilter::save(std::ostream& out) {
  TRVObject::save(out);
  return 1;
}

int ImportFilter::restore(std::istream& in) {
  TRVObject::restore(in);
  return 1;
}

int ImportFilter::setup(const std::vector<QRXField*>& inputs, int oneOfN, QRXField* target) {
  // The field pointers are kept and process() reads the current values through them, so the fields
  // must outlive their use here.
  mvInputs = inputs;
  mvOneOfN = oneOfN;
  mvTarget = target;
  computeSizes();
  return 1;
}

void ImportFilter::setTargetOneOfN(int flag) {
  // The flag changes the target's unit count, so the sizes and the output buffer have to be
  // computed again.
  mvTargetOneOfN = flag;
  computeSizes();
}

int32_t ImportFilter::getUnitsOf(int32_t field) const {
  // The target's units follow those of the inputs, so with a target the index equal to the number
  // of inputs returns them.
  if (field < 0 || field >= static_cast<int32_t>(mvUnits.size())) return 0;
  return mvUnits[static_cast<size_t>(field)];
}

void ImportFilter::computeSizes() {
  mvUnits.clear();
  int64_t inputUnits = 0;
  for (QRXField* f : mvInputs) {
    int32_t units = 1;
    if (mvOneOfN && f->isCategorical()) units = std::max<int32_t>(f->getNbValues(), 0);
    mvUnits.push_back(units);
    // Only a one-of-N field with 3 or more values takes a unit per value. Fields with 4
    // categories, 2 categories and a continuous value take 4 + 1 + 1 = 6 units. mvUnits still
    // records 2 for the second one, the count and not the units used; process() must apply the
    // same limit of 3 or positions would drift apart.
    inputUnits += units >= 3 ? units : 1;
  }
  mvTargetUnits = 0;
  if (mvTarget != nullptr) {
    // The limit of 3 does not apply to the target: with one-of-N coding, two values take two
    // units.
    mvTargetUnits = mvTargetOneOfN ? trvTargetUnits(*mvTarget) : 1;
    mvUnits.push_back(mvTargetUnits);
  }
  mvNumFields = static_cast<int32_t>(mvInputs.size()) + (mvTarget != nullptr ? 1 : 0);
  // The sum is kept in 64 bits and capped before narrowing, so many large fields cannot overflow
  // it.
  mvInputUnits = static_cast<int32_t>(std::min<int64_t>(inputUnits, kTRVMaxSize));
  mvOutputBuffer.setSize(mvInputUnits + mvTargetUnits);
  trvFilterTrace(1, " Input size = " + std::to_string(mvInputUnits) + "  Output size = " +
                        std::to_string(mvTargetUnits));
}

int32_t ImportFilter::beginEpoch() {
  trvFilterTrace(2, "Import - beginEpoch()");
  // The run state is 3 during an epoch and goes back to 2, the constructor's value, in endEpoch().
  setRunState(3);
  return 0;
}

int32_t ImportFilter::endEpoch() {
  setRunState(2);
  return 0;
}

int32_t ImportFilter::reset() {
  trvFilterTrace(2, "Import - reset()");
  return 0;
}

int32_t ImportFilter::computeStatistics() {
  trvFilterTrace(1, "Import - computeStatistics()");
  return -1;
}

int32_t ImportFilter::process() {
  TRVFloatBuffer& out = mvOutputBuffer;
  // Only some positions are written below; the others keep what initialize() puts there, and
  // without it units set for the previous record would remain.
  out.initialize();
  const int32_t size = out.size();
  // Every write is checked against the buffer: a value index beyond the
  // categories counted at set-up (an open value range) sets nothing.
  auto put = [&](int64_t at, double v) {
    if (at >= 0 && at < size) out[static_cast<int32_t>(at)] = v;
  };
  int64_t p = 0;
  for (size_t i = 0; i < mvInputs.size(); ++i) {
    const QRXField& f = *mvInputs[i];
    if (f.isCategorical()) {
      const int32_t v = f.getIndexValue();
      const int32_t k = mvUnits[i];
      if (mvOneOfN && k >= 3) {
        // Units run in reverse order of the index: with k = 4, index 1 sets p + 2 and index 3 sets
        // p. A missing or out-of-range index sets none of them.
        if (v >= 0 && v < k) put(p + (k - 1 - v), 1.0);
        // The position moves past the whole block even when nothing was set, so later fields keep
        // their places.
        p += k;
      } else if (mvOneOfN) {
        // With fewer than 3 values the index itself is the activation, 0 or 1 for two categories,
        // and 0.5 stands for a missing value.
        put(p, v >= 0 ? static_cast<double>(v) : 0.5);
        ++p;
      } else {
        // Without one-of-N coding only the indexes 0 and 1 are passed on; a higher index gives
        // 0.5, just like a missing value.
        put(p, v == 0 || v == 1 ? static_cast<double>(v) : 0.5);
        ++p;
      }
    } else {
      double value = 0;
      put(p, f.getRealValue(value) ? value : 0.5);
      ++p;
    }
  }
  if (mvTarget != nullptr) {
    if (mvTargetOneOfN) {
      const int32_t t = trvValueIndex(*mvTarget);
      // The target block is reversed too: with 5 units, index 0 sets the last one, p + 4.
      if (t >= 0 && t < mvTargetUnits) put(p + (mvTargetUnits - 1 - t), 1.0);
    } else {
      double value = 0;
      put(p, mvTarget->getRealValue(value) ? value : 0.5);
    }
  }
  return 0;
}

// --- WindowBuffer -----------------------------------------------------------------

WindowBuffer::WindowBuffer(const char* name)
    : TRVObject(name, TRV_TYPE_WINDOW_BUFFER),
      mvInputBufferDummy(TRV_TRANSIENT, "InputBufferDummy", 1217),
      mvInputBufferLink(TRV_TRANSIENT, "InputBufferLink", 0),
      mvOutputBuffer(TRV_SAVED, "OutputBuffer", 0) {
  addAttribute(mvInputBufferDummy);
  addAttribute(mvOutputBuffer);
}

int WindowBuffer::save(std::ostream& out) {
  TRVObject::save(out);
  return 1;
}

int WindowBuffer::restore(std::istream& in) {
  TRVObject::restore(in);
  return 1;
}

int WindowBuffer::setup(int32_t length, int32_t delay, int32_t windowed, int32_t passed) {
  if (length < 0 || delay < 0 || windowed < 0 || passed < 0) return 0;
  // The output holds length records of windowed values, then one set of passed values. Length 3,
  // delay 2, 4 windowed and 1 passed give 3 * 4 + 1 = 13 outputs and a delay store of 2 * 4 = 8.
  // The products are formed in 64 bits and checked before a member changes, so a refused call
  // leaves the earlier set-up intact.
  const int64_t out = static_cast<int64_t>(length) * windowed + passed;
  const int64_t store = static_cast<int64_t>(delay) * windowed;
  if (out > kTRVMaxSize || store > kTRVMaxSize ||
      static_cast<int64_t>(windowed) + passed > kTRVMaxSize)
    return 0;
  mvLength = length;
  mvDelay = delay;
  mvWindowed = windowed;
  mvPassed = passed;
  mvInputBufferLink.setSize(windowed + passed);
  mvOutputBuffer.setSize(static_cast<int32_t>(out));
  // The store starts with zeros, so the first records that leave it after set-up are zeros.
  mvDelayStore.assign(static_cast<size_t>(store), 0.0);
  mvRecords = 0;
  mvFull = false;
  return 1;
}

int32_t WindowBuffer::reset() {
  mvOutputBuffer.initialize();
  mvRecords = 0;
  mvFull = false;
  return 0;
}

int32_t WindowBuffer::process() {
  const int32_t lv = mvLength * mvWindowed;
  const int32_t v = mvWindowed;
  // A window without content, an output buffer of another size or a link offering too few values
  // ends the call before the record is counted.
  if (lv <= 0 || mvOutputBuffer.size() != lv + mvPassed ||
      mvInputBufferLink.usable() < v + mvPassed)
    return 0;
  double* out = mvOutputBuffer.data();
  const double* in = mvInputBufferLink.data();
  // Drop the oldest record of the window.
  std::copy(out + v, out + lv, out);
  if (mvDelay == 0) {
    // The passed values follow the windowed ones in both input and output, so one copy covers
    // both.
    std::copy(in, in + v + mvPassed, out + lv - v);
  } else {
    double* store = mvDelayStore.data();
    const int32_t stored = mvDelay * v;
    // The oldest stored record must leave before the shift overwrites it, and the shift must come
    // before the new record takes the last slot. With a delay of 2, the fifth call puts record 3
    // into the window.
    std::copy(store, store + v, out + lv - v);
    std::copy(store + v, store + stored, store);
    std::copy(in, in + v, store + stored - v);
    // The passed values come from the current record and are not delayed.
    std::copy(in + v, in + v + mvPassed, out + lv);
  }
  ++mvRecords;
  // The window holds only real records after length + delay calls: with length 3 and delay 2, the
  // fifth call leaves records 1 to 3 in it.
  if (mvRecords >= static_cast<int64_t>(mvLength) + mvDelay) mvFull = true;
  return 0;
}
