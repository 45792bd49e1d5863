// The PMML pieces every result writes: declaration, Header, settings,
// DataDictionary, MiningSchema, ModelStats and the correlations extension.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QRXContinuousStatistics.h"
#include "QRXDMatrix.h"
#include "QRXDResult.h"
#include "QRXDRow.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXResultTexts.h"
#include "QRXUXMLostream.h"

namespace {

const double cvNoLimit = QRX_MISSING_REAL;

// An Array of integers with n = max(count, minimum); entries past the end 0.
void writeCountArray(QRXUXMLostream& out, const QRXArray<int64_t>* counts, int32_t minimum) {
  // A list of 3 counts with a minimum of 5 gives n="5"; a null list with a minimum of 0 gives
  // n="0" and an Array without entries.
  const int32_t count = counts != nullptr ? counts->size() : 0;
  const int32_t n = count > minimum ? count : minimum;
  out.startElemCompact("Array");
  out.writeAttr("n", n);
  out.writeAttr("type", "int", 1);
  for (int32_t i = 0; i < n; ++i) {
    out.writePCDATA(" ", 1);
    out.writePCDATA(counts != nullptr ? (*counts)[i] : int64_t{0});
  }
  out.endElem("Array");
}

// A null values is replaced by an empty local array, so qrxWriteArrayXML gets an object to read
// from; n is passed on unchanged and need not equal the size of values.
void writeRealArray(QRXUXMLostream& out, const QRXArray<double>* values, int32_t n) {
  const QRXArray<double> empty(0.0, 2);
  qrxWriteArrayXML(out, values != nullptr ? values : &empty, n);
}

// "dateDaysSince[1970]", "timeSeconds", ...; empty for plain numbers.
std::string dataTypeOf(const QRXNumericField* f) {
  // The callers test for the empty string and then leave the dataType attribute out, so a plain
  // number gets none.
  if (f->isNotDateOrTimeOrTimestamp()) return std::string();
  std::string t = std::string(f->getConvTypeStr()) + f->getConvUnitStr();
  // Only the first four characters of the origin are kept, so an origin that starts with "1970"
  // ends up as "Since[1970]". A time of day gets no origin part.
  if (!f->isTime()) t += "Since[" + std::string(f->getConvOriginStr().c_str()).substr(0, 4) + "]";
  return t;
}

// Used on the discrete fields as the gate before the dynamic_cast to QRXNumericField. A field must
// pass both to be written as numeric; if either fails it is treated as categorical.
int isNumericType(const QRXField* f) {
  const QRX_FieldType t = f->getFieldType();
  return t == QRX_FT_CONTINUOUS || t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC;
}

// displayName is written in every case: a field without an alias repeats its name there.
void writeNameAndDisplay(QRXUXMLostream& out, const QRXField* f) {
  out.writeAttr("name", f->getName(), 1);
  out.writeAttr("displayName", f->getAlias() != nullptr ? f->getAlias() : f->getName(), 1);
}

}  // namespace

void QRXDResult::writeCommonXMLHeader(QRXUXMLostream& out, QRX_ResultType) const { out.writeXMLdecl(); }

void QRXDResult::writePMMLHeader(QRXUXMLostream& out, const char* applicationVersion) const {
  out.startElem("Header");
  out.writeAttr("copyright", QRX_PMML_COPYRIGHT, 1);
  out.startElem("Application");
  out.writeAttr("name", QRX_PMML_APPLICATION, 1);
  // A null version becomes an empty attribute, so the attribute itself is always present.
  out.writeAttr("version", applicationVersion != nullptr ? applicationVersion : "", 1);
  out.endElem("Application");
  out.endElem("Header");
}

// Returns 1, not an error code, when there is nothing to write: settings that are null, empty or
// do not begin with '<' produce no element at all.
short QRXDResult::writeSettings(QRXUXMLostream& out) const {
  if (miningSettings == nullptr || miningSettings[0] != '<') return 1;
  out.startElem("MiningBuildTask");
  out.startElem("Extension");
  out.writePCDATA(miningSettings, 1);
  out.endElem("Extension");
  out.endElem("MiningBuildTask");
  return 0;
}

// Writes the discrete fields first and the continuous ones after them, the same order
// writeMiningSchema and writeModelStats use. A null field list counts as empty, so 3 discrete
// fields and no continuous list give numberOfFields="3". withValues affects the discrete fields
// only.
short QRXDResult::writeDataDictionary(QRXUXMLostream& out, int withValues) const {
  out.startElem("DataDictionary");
  if (!out.good()) return QRX_SEV_ERROR;
  const int32_t nd = discreteFields != nullptr ? discreteFields->size() : 0;
  const int32_t nc = continuousFields != nullptr ? continuousFields->size() : 0;
  out.writeAttr("numberOfFields", nd + nc);
  for (int32_t i = 0; i < nd; ++i) {
    QRXField* f = (*discreteFields)[i];
    out.startElem("DataField");
    writeNameAndDisplay(out, f);
    // A discrete field can still hold numbers. nf decides this for the whole element: when set,
    // the optype is continuous and the values are fetched as reals, otherwise the optype is
    // categorical and they are fetched as strings.
    const QRXNumericField* nf = isNumericType(f) ? dynamic_cast<const QRXNumericField*>(f) : nullptr;
    if (nf != nullptr) {
      out.writeAttr("optype", "continuous", 1);
      const std::string dataType = dataTypeOf(nf);
      if (!dataType.empty()) out.writeAttr("dataType", dataType.c_str(), 1);
      if (nf->getCycleLength() != 0 && !nf->isTime()) out.writeAttr("isCyclic", int32_t{1});
    } else {
      out.writeAttr("optype", "categorical", 1);
    }
    if (withValues) {
      // The descriptions run parallel to the values by index k; a null entry means that value gets
      // no displayValue. The unique_ptr frees the array object but not the strings in it, which
      // the loop at the end of this block deletes.
      std::unique_ptr<QRXArray<char*>> descriptions(f->getAllDescriptionsOnly());
      if (nf != nullptr) {
        std::unique_ptr<QRXArray<double>> values(f->getAllRealValues());
        for (int32_t k = 0; values != nullptr && k < values->size(); ++k) {
          out.startElem("Value");
          out.writeAttr("value", (*values)[k]);
          if (descriptions != nullptr && (*descriptions)[k] != nullptr) {
            out.writeAttr("displayValue", (*descriptions)[k], 1);
          }
          out.endElem("Value");
        }
      } else {
        // The caller owns both this array and each string in it, hence the two-step delete after
        // the loop. A null string is written as an empty value, so the number of Value elements
        // still equals the size of the array.
        QRXArray<char*>* values = f->getAllStringValues();
        for (int32_t k = 0; values != nullptr && k < values->size(); ++k) {
          out.startElem("Value");
          out.writeAttr("value", (*values)[k] != nullptr ? (*values)[k] : "", 1);
          if (descriptions != nullptr && (*descriptions)[k] != nullptr) {
            out.writeAttr("displayValue", (*descriptions)[k], 1);
          }
          out.endElem("Value");
        }
        if (values != nullptr) {
          for (int32_t k = 0; k < values->size(); ++k) delete[] (*values)[k];
          delete values;
        }
      }
      if (descriptions != nullptr) {
        for (int32_t k = 0; k < descriptions->size(); ++k) delete[] (*descriptions)[k];
      }
    }
    out.endElem("DataField");
  }
  for (int32_t i = 0; i < nc; ++i) {
    const QRXNumericField* f = (*continuousFields)[i];
    out.startElem("DataField");
    writeNameAndDisplay(out, f);
    out.writeAttr("optype", "continuous", 1);
    const std::string dataType = dataTypeOf(f);
    if (!dataType.empty()) out.writeAttr("dataType", dataType.c_str(), 1);
    if (f->getCycleLength() != 0) {
      out.writeAttr("isCyclic", int32_t{1});
      // The cycle is the half-open range from its begin to begin plus length. A begin of 0 and a
      // length of 7 give margins 0 and 7, with 7 itself outside because it is the 0 of the next
      // cycle.
      out.startElem("Interval");
      out.writeAttr("closure", "closedOpen", 1);
      out.writeAttr("leftMargin", f->getCycleBegin());
      out.writeAttr("rightMargin", f->getCycleBegin() + f->getCycleLength());
      out.endElem("Interval");
    }
    out.endElem("DataField");
  }
  out.endElem("DataDictionary");
  return 0;
}

// An indicator without a case of its own writes no attribute, and a PMML reader then assumes the
// standard's default, "active". A group field becomes supplementary when the result is an RBF
// prediction.
short QRXDResult::writeFieldUsageType(QRXUXMLostream& out, QRXFieldResIndicator indicator) const {
  switch (indicator) {
    case QRX_FRI_SUPPLEMENTARY:
      out.writeAttr("usageType", "supplementary", 1);
      break;
    case QRX_FRI_PREDICTED:
    case QRX_FRI_PREDICTED_CLASS:
      out.writeAttr("usageType", "predicted", 1);
      break;
    case QRX_FRI_GROUP:
      out.writeAttr("usageType", resultType == QRX_RT_RBF_PREDICTION ? "supplementary" : "group", 1);
      break;
    default:
      break;
  }
  return 0;
}

// Writes the outliers attribute into the MiningField that the caller has open, so it must run
// before any child element or end tag. Treatments without a case write nothing.
short QRXDResult::writeOutlierTreatment(QRXUXMLostream& out, QRX_OutlierTreatment treatment,
                                        int firstActive) const {
  switch (treatment) {
    case QRX_OT_AS_MISSING:
      out.writeAttr("outliers", "asMissingValues", 1);
      return 0;
    case QRX_OT_AS_EXTREME:
      out.writeAttr("outliers", "asExtremeValues", 1);
      return 0;
    case QRX_OT_INCREASING_BUCKET:
      // No attribute is written for this treatment, only a warning. firstActive keeps it to at
      // most one warning for each of the two loops in writeMiningSchema.
      return firstActive ? QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2536, "increasingBucket") : 0;
    default:
      return 0;
  }
}

namespace {

// Limits of a numeric field: nothing when both are set and not ascending;
// an unset one is left out (the readers put the no-limit value back).
void writeLimits(QRXUXMLostream& out, double low, double high) {
  const bool lowSet = low != cvNoLimit;
  const bool highSet = high != cvNoLimit;
  // The negated comparison also drops a pair in which one limit is NaN. Limits 5 and 5 write
  // nothing, 5 and 9 write both, and 5 with no upper limit writes lowValue alone.
  if (lowSet && highSet && !(low < high)) return;
  if (lowSet) out.writeAttr("lowValue", low);
  if (highSet) out.writeAttr("highValue", high);
}

void writeReplacementAndImportance(QRXUXMLostream& out, const QRXField* f, const QRXArray<double>* importances,
                                   int32_t i) {
  const char* replacement = nullptr;
  // Both the return value and the pointer are tested, so a field that reports a replacement but
  // hands back null gets neither attribute.
  if (f->getReplacementOfMissingValues(replacement) && replacement != nullptr) {
    out.writeAttr("missingValueTreatment", "asValue", 1);
    out.writeAttr("missingValueReplacement", replacement, 1);
  }
  // The importances are parallel to the field list by index. Zero and negative values are left
  // out, so a missing x-importance does not tell them apart from a missing list.
  if (importances != nullptr && (*importances)[i] > 0) out.writeAttr("x-importance", (*importances)[i]);
}

}  // namespace

short QRXDResult::writeMiningSchema(QRXUXMLostream& out) const {
  out.startElem("MiningSchema");
  int firstActive = 1;
  for (int32_t i = 0; discreteFields != nullptr && i < discreteFields->size(); ++i) {
    const QRXField* f = (*discreteFields)[i];
    out.startElem("MiningField");
    out.writeAttr("name", f->getName(), 1);
    if (discreteIndicators != nullptr) writeFieldUsageType(out, (*discreteIndicators)[i]);
    const QRXNumericField* nf = isNumericType(f) ? dynamic_cast<const QRXNumericField*>(f) : nullptr;
    if (nf != nullptr) {
      // An indicator of 0 or above counts as active here; only such fields get an outliers
      // attribute. Without an indicator list there is neither a usageType nor an outliers
      // attribute.
      if (discreteIndicators != nullptr && (*discreteIndicators)[i] >= 0) {
        writeOutlierTreatment(out, nf->getOutlierTreatment(), firstActive);
        firstActive = 0;
      }
      // Both start at the no-limit value, so a limit that getLimits does not set is recognised by
      // writeLimits as unset and omitted.
      double low = cvNoLimit;
      double high = cvNoLimit;
      if (nf->getLimits(low, high) == 0) writeLimits(out, low, high);
    }
    writeReplacementAndImportance(out, f, discreteImportances, i);
    out.endElem("MiningField");
  }
  // Set again so that the continuous fields can give their own outlier warning, whatever the
  // discrete loop did.
  firstActive = 1;
  // Chooses the source of lowValue and highValue for the continuous fields: for these result types
  // the limits stored in the field, for the others the outer bucket limits of its statistics. In
  // the second case a field without statistics gets no limits.
  const bool neural = (resultType >= 7 && resultType <= 9) || resultType == 18 || resultType == 19;
  for (int32_t i = 0; continuousFields != nullptr && i < continuousFields->size(); ++i) {
    const QRXNumericField* f = (*continuousFields)[i];
    out.startElem("MiningField");
    out.writeAttr("name", f->getName(), 1);
    if (continuousIndicators != nullptr) {
      writeFieldUsageType(out, (*continuousIndicators)[i]);
      if ((*continuousIndicators)[i] >= 0) {
        writeOutlierTreatment(out, f->getOutlierTreatment(), firstActive);
        firstActive = 0;
      }
    }
    if (neural) {
      double low = cvNoLimit;
      double high = cvNoLimit;
      if (f->getLimits(low, high) == 0) writeLimits(out, low, high);
    } else if (const QRXContinuousStatistics* s = f->getContStatistics()) {
      const QRXArray<double>* limits = s->getBucketLimits();
      // The first and last entries span the inner buckets: limits 0, 10, 20, 30 give lowValue 0
      // and highValue 30.
      if (limits != nullptr && limits->size() > 0) {
        out.writeAttr("lowValue", (*limits)[0]);
        out.writeAttr("highValue", (*limits)[limits->size() - 1]);
      } else {
        double lower = 0, upper = 0, unused = 0;
        // Without a limits list the same span is taken from the lower edge of bucket 1 and the
        // upper edge of the last numbered bucket. Both calls must succeed, or neither attribute is
        // written.
        if (s->getBucketLimits(1, lower, unused) && s->getBucketLimits(s->getNumberOfBuckets(), unused, upper)) {
          out.writeAttr("lowValue", lower);
          out.writeAttr("highValue", upper);
        }
      }
    }
    writeReplacementAndImportance(out, f, continuousImportances, i);
    out.endElem("MiningField");
  }
  out.endElem("MiningSchema");
  return 0;
}

// Missing records are not read from the statistics but derived as the remainder: a total of 100
// with 3 out of range and frequencies adding up to 90 gives missingFreq 7. The invalid and missing
// counts therefore depend on the total including both.
short QRXDResult::writeAggregateXML(QRXUXMLostream& out, const QRXDiscreteStatistics* s) const {
  if (s == nullptr) return QRX_SEV_ERROR;
  out.startElem("Counts");
  out.writeAttr("totalFreq", s->getTotalFrequency());
  out.writeAttr("invalidFreq", s->getOutOfRangeFrequency());
  out.writeAttr("missingFreq", s->getTotalFrequency() - s->getOutOfRangeFrequency() - s->getSumOfFrequencies());
  out.endElem("Counts");
  return 0;
}

// Continuous statistics report no invalid values, so everything that is not valid counts as
// missing: a total of 100 with 95 valid gives 5. NumericInfo follows Counts as a sibling element,
// and its return code becomes this method's.
short QRXDResult::writeAggregateXML(QRXUXMLostream& out, const QRXContinuousStatistics* s) const {
  if (s == nullptr) return QRX_SEV_ERROR;
  out.startElem("Counts");
  out.writeAttr("totalFreq", s->getTotalFrequency());
  out.writeAttr("invalidFreq", int64_t{0});
  out.writeAttr("missingFreq", s->getTotalFrequency() - s->getNbValidValues());
  out.endElem("Counts");
  return saveNumericInfoXML(out, s);
}

short QRXDResult::saveNumericInfoXML(QRXUXMLostream& out, const QRXContinuousStatistics* s) const {
  if (s == nullptr) return QRX_SEV_ERROR;
  out.startElem("NumericInfo");
  out.writeAttr("minimum", s->getMin());
  out.writeAttr("maximum", s->getMax());
  out.writeAttr("mean", s->getMean());
  out.writeAttr("standardDeviation", std::sqrt(s->getVariance()));
  out.endElem("NumericInfo");
  return 0;
}

// n is only a lower bound for the length of the array, as writeCountArray takes the larger of n
// and the size of the list. Null statistics give n zeros.
short QRXDResult::writeDiscrStatsXML(QRXUXMLostream& out, const QRXDiscreteStatistics* s, int32_t n) const {
  out.startElem("DiscrStats");
  writeCountArray(out, s != nullptr ? s->getFrequencies() : nullptr, n);
  out.endElem("DiscrStats");
  return 0;
}

// Returns the index of the last interval, one less than the number written. Limits 0, 10, 20 give
// below 0, [0,10), [10,20) and from 20 up: four intervals, return value 3. Each limit belongs to
// the interval on its right. Both branches must number the intervals alike, since the frequencies
// written after them are matched by position.
int32_t QRXDResult::writeBucketLimitIntervals(QRXUXMLostream& out, const QRXContinuousStatistics* s) const {
  auto interval = [&out](const char* closure, const double* left, const double* right) {
    out.startElem("Interval");
    out.writeAttr("closure", closure, 1);
    if (left != nullptr) out.writeAttr("leftMargin", *left);
    if (right != nullptr) out.writeAttr("rightMargin", *right);
    out.endElem("Interval");
  };
  const QRXArray<double>* limits = s->getBucketLimits();
  if (limits != nullptr && limits->size() > 0) {
    const int32_t k = limits->size();
    interval("openOpen", nullptr, &(*limits)[0]);
    for (int32_t j = 1; j < k; ++j) interval("closedOpen", &(*limits)[j - 1], &(*limits)[j]);
    interval("closedOpen", &(*limits)[k - 1], nullptr);
    return k;
  }
  const int32_t b = s->getNumberOfBuckets();
  double lower = 0, upper = 0;
  // Index 0 is the open interval below the first bucket and b + 1 the one above the last, so only
  // the upper edge of the former and the lower edge of the latter are used.
  s->getBucketLimits(0, lower, upper);
  interval("openOpen", nullptr, &upper);
  for (int32_t j = 1; j <= b; ++j) {
    s->getBucketLimits(j, lower, upper);
    interval("closedOpen", &lower, &upper);
  }
  s->getBucketLimits(b + 1, lower, upper);
  interval("closedOpen", &lower, nullptr);
  return b + 1;
}

// n must include the two outer intervals, so the three arrays line up with the intervals written
// before them. The caller passes the number of buckets plus 2.
short QRXDResult::writeContStatsXML(QRXUXMLostream& out, const QRXContinuousStatistics* s, int32_t n,
                                    int withIntervals) const {
  if (s == nullptr) return QRX_SEV_ERROR;
  out.startElem("ContStats");
  out.writeAttr("totalValuesSum", s->getValuesSum());
  out.writeAttr("totalSquaresSum", s->getSquaresSum());
  if (withIntervals) writeBucketLimitIntervals(out, s);
  QRXArray<int64_t> frequencies(0, n);
  QRXArray<double> sums(0.0, n);
  QRXArray<double> squares(0.0, n);
  for (int32_t j = 0; j < n; ++j) {
    frequencies.addAsLast(s->getFrequency(j));
    // Statistics can lack the sums per bucket; zeros are written then, so the array keeps its n
    // entries.
    sums.addAsLast(s->getValuesSums() != nullptr ? s->getValuesSum(j) : 0.0);
    squares.addAsLast(s->getSquaresSums() != nullptr ? s->getSquaresSum(j) : 0.0);
  }
  writeCountArray(out, &frequencies, n);
  writeRealArray(out, &sums, n);
  writeRealArray(out, &squares, n);
  out.endElem("ContStats");
  return 0;
}

short QRXDResult::writeUnivarStatsDiscr(QRXUXMLostream& out, const QRXField* field,
                                        const QRXDiscreteStatistics* s) const {
  out.startElem("UnivariateStats");
  out.writeAttr("field", field->getName(), 1);
  const QRXDiscreteStatistics empty;
  // The local empty object stands in for missing statistics, so the field still gets a complete
  // UnivariateStats element. It is declared before s is redirected to it and lives until the
  // return.
  if (s == nullptr) s = &empty;
  writeAggregateXML(out, s);
  const int32_t known = field->getNbValues();
  const int32_t listed = s->getFrequencies() != nullptr ? s->getFrequencies()->size() : 0;
  // Takes the larger of the number of values known to the field and the number of counts: known 5
  // and listed 3 give 5, known 2 and listed 4 give 4. A negative known number falls back to the
  // listed one.
  writeDiscrStatsXML(out, s, known < 0 || known < listed ? listed : known);
  out.endElem("UnivariateStats");
  return 0;
}

short QRXDResult::writeUnivarStatsCont(QRXUXMLostream& out, const QRXNumericField* field,
                                       const QRXContinuousStatistics* s) const {
  out.startElem("UnivariateStats");
  out.writeAttr("field", field->getName(), 1);
  const QRXContinuousStatistics empty;
  if (s == nullptr) s = &empty;
  writeAggregateXML(out, s);
  writeContStatsXML(out, s, s->getNumberOfBuckets() + 2, 1);
  out.endElem("UnivariateStats");
  return 0;
}

short QRXDResult::writeModelStats(QRXUXMLostream& out) const {
  // Checked before the element is opened, so incomplete statistics leave nothing half written in
  // the output.
  if (!basicStatsComplete(1)) return QRX_SEV_ERROR;
  out.startElem("ModelStats");
  for (int32_t i = 0; discreteFields != nullptr && i < discreteFields->size(); ++i) {
    const QRXField* f = (*discreteFields)[i];
    writeUnivarStatsDiscr(out, f, f->getDiscrStatistics());
  }
  for (int32_t i = 0; continuousFields != nullptr && i < continuousFields->size(); ++i) {
    const QRXNumericField* f = (*continuousFields)[i];
    writeUnivarStatsCont(out, f, f->getContStatistics());
  }
  out.endElem("ModelStats");
  return 0;
}

// Not const, because it can shrink the stored data: fields that are no longer in the result are
// removed from the correlation matrices for good, not just left out of the output.
// correlationFields, correlationMatrices and correlationKinds are parallel lists with one entry
// per matrix.
short QRXDResult::writeCorrelationsXML(QRXUXMLostream& out) {
  for (int32_t k = 0; correlationMatrices != nullptr && k < correlationMatrices->size(); ++k) {
    QRXArray<QRXField*>* fields = (*correlationFields)[k];
    const QRXDSymmMatrix<double>* matrix = (*correlationMatrices)[k];
    std::vector<int32_t> kept;
    for (int32_t i = 0; fields != nullptr && i < fields->size(); ++i) {
      const QRXField* f = (*fields)[i];
      const int32_t at = f == nullptr ? -1
                         : isDiscreteType(f) ? findIndexOfField(discreteFields, f)
                                             : findIndexOfField(continuousFields, f);
      // kept holds positions in the matrix, not in the result's field lists. A null field has at =
      // -1 and is dropped like an unknown one, so the names loop below meets no null.
      if (at >= 0) kept.push_back(i);
    }
    if (fields != nullptr && static_cast<int32_t>(kept.size()) != fields->size()) {
      const int32_t n = static_cast<int32_t>(kept.size());
      std::unique_ptr<QRXDSymmMatrix<double>> reduced(new QRXDSymmMatrix<double>(n));
      std::unique_ptr<QRXArray<QRXField*>> keptFields(new QRXArray<QRXField*>(nullptr, n));
      for (int32_t r = 0; r < n; ++r) {
        keptFields->addAsLast((*fields)[kept[static_cast<size_t>(r)]]);
        // The matrix is symmetric, so copying the lower triangle with its diagonal is enough. If B
        // is dropped from A, B, C, kept is 0 and 2, and element (1,0) of the new matrix comes from
        // (2,0) of the old.
        for (int32_t c = 0; c <= r; ++c) {
          reduced->setElement(r, c, matrix->getElement(kept[static_cast<size_t>(r)], kept[static_cast<size_t>(c)]));
        }
      }
      // The old pair may go only now that its elements are copied. release() hands the new pair to
      // the lists, while matrix and fields go on pointing to it for the output below.
      delete matrix;
      delete fields;
      matrix = reduced.get();
      fields = keptFields.get();
      correlationMatrices->putAtPosition(k, reduced.release());
      correlationFields->putAtPosition(k, keptFields.release());
    }
    // The array only borrows the names from the fields; the const_cast serves the element type.
    // Unlike the strings in writeDataDictionary, these must not be deleted.
    QRXArray<char*> names(nullptr, fields != nullptr ? fields->size() : 2);
    for (int32_t i = 0; fields != nullptr && i < fields->size(); ++i) {
      names.addAsLast(const_cast<char*>((*fields)[i]->getName()));
    }
    out.startElem("Extension");
    out.writeAttr("name", "X-Correlations", 1);
    out.startElem("X-Correlations");
    out.writeAttr("type", (*correlationKinds)[k] != 0 ? "algorithm" : "linear", 1);
    qrxWriteArrayXML(out, &names, names.size());
    matrix->saveXML(out);
    out.endElem("X-Correlations");
    out.endElem("Extension");
  }
  return 0;
}
