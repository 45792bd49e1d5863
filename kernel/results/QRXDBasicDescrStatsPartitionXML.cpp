// The PMML Partition element of the statistics result: written for the
// clusters and regions of its subclasses and read back into statistics.
#include <memory>
#include <string>

#include "QRXContinuousStatistics.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDOMDocument.h"
#include "QRXDRow.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXResultDOM.h"
#include "QRXUXMLostream.h"

using xercesc::DOMElement;

namespace {

void writeCounts(QRXUXMLostream& out, const QRXArray<int64_t>* counts, int32_t n) {
  QRXArray<int32_t> narrow(0, n > 0 ? n : 2);
  for (int32_t i = 0; counts != nullptr && i < counts->size(); ++i) {
    narrow.addAsLast(static_cast<int32_t>((*counts)[i]));
  }
  qrxWriteArrayXML(out, &narrow, n);
}

void writeReals(QRXUXMLostream& out, const QRXArray<double>* values, int32_t n) {
  const QRXArray<double> empty(0.0, 2);
  qrxWriteArrayXML(out, values != nullptr ? values : &empty, n);
}

}  // namespace

void QRXDBasicDescrStatsResult::savePartitionXML(QRXUXMLostream& out, const QRXDBasicPartition* partition) const {
  if (partition == nullptr) return;
  out.startElem("Partition");
  out.writeAttr("name", partition->getName() != nullptr ? partition->getName() : "", 1);
  out.writeAttr("size", partition->getFrequency());
  const QRXArray<QRXDiscreteStatistics*>* ds = partition->getDiscreteStatistics();
  for (int32_t i = 0; discreteFields != nullptr && i < discreteFields->size(); ++i) {
    const QRXDiscreteStatistics* s = ds != nullptr ? (*ds)[i] : nullptr;
    if (s == nullptr) continue;
    const QRXField* f = (*discreteFields)[i];
    out.startElem("PartitionFieldStats");
    out.writeAttr("field", f->getName(), 1);
    writeAggregateXML(out, s);
    writeCounts(out, s->getFrequencies(), f->getNbValues());
    out.endElem("PartitionFieldStats");
  }
  const QRXArray<QRXContinuousStatistics*>* cs = partition->getContinuousStatistics();
  for (int32_t j = 0; continuousFields != nullptr && j < continuousFields->size(); ++j) {
    const QRXContinuousStatistics* s = cs != nullptr ? (*cs)[j] : nullptr;
    if (s == nullptr) continue;
    const int32_t n = s->getNumberOfBuckets() + 2;
    out.startElem("PartitionFieldStats");
    out.writeAttr("field", (*continuousFields)[j]->getName(), 1);
    writeAggregateXML(out, s);
    QRXArray<int64_t> frequencies(0, n);
    for (int32_t k = 0; k < n; ++k) frequencies.addAsLast(s->getFrequency(k));
    writeCounts(out, &frequencies, n);
    writeReals(out, s->getValuesSums(), n);
    writeReals(out, s->getSquaresSums(), n);
    out.endElem("PartitionFieldStats");
  }
  out.endElem("Partition");
}

short QRXDBasicDescrStatsResult::readPartitionXML(QRXDOMDocument& doc, const DOMElement* partition,
                                                  QRXArray<QRXDiscreteStatistics*>* discrete,
                                                  QRXArray<QRXContinuousStatistics*>* continuous, char*& partitionName) {
  partitionName = nullptr;
  if (!qrxresult::hasTag(doc, partition, "Partition")) return XWrongType(QRX_SEV_ERROR, partition, "Partition");
  QRXString n;
  if (doc.getAttributeValue(partition, QRXString("name"), n) == 0) partitionName = qrxNewStr(n.c_str());
  auto fail = [&partitionName](short rc) {
    delete[] partitionName;
    partitionName = nullptr;
    return rc;
  };
  for (DOMElement* child = qrxresult::firstChild(doc, partition); child != nullptr;
       child = qrxresult::nextSibling(doc, child)) {
    if (!qrxresult::hasTag(doc, child, "PartitionFieldStats")) {
      XWrongType(QRX_SEV_WARNING, child, "PartitionFieldStats");
      continue;
    }
    QRXString fieldName;
    if (doc.getAttributeValue(child, QRXString("field"), fieldName) < 0) {
      return fail(QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2170));
    }
    QRXField* field = findFieldByName(fieldName.c_str());
    if (field == nullptr) return fail(QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2534, fieldName.c_str()));
    int64_t total = 0, missing = 0, invalid = 0;
    bool hasCounts = false;
    if (const DOMElement* counts = qrxresult::firstChildNamed(doc, child, "Counts")) {
      hasCounts = true;
      double v = 0;
      if (doc.getAttributeValue(counts, QRXString("totalFreq"), v) == 0) {
        total = static_cast<int64_t>(v);
      } else {
        QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2531, "totalFreq", "Counts", fieldName.c_str());
      }
      if (doc.getAttributeValue(counts, QRXString("missingFreq"), v) == 0) missing = static_cast<int64_t>(v);
      if (doc.getAttributeValue(counts, QRXString("invalidFreq"), v) == 0) invalid = static_cast<int64_t>(v);
    }
    const std::vector<DOMElement*> arrays = qrxresult::elementsBelow(doc, child, "Array");
    std::unique_ptr<QRXArray<int64_t>> frequencies;
    std::unique_ptr<QRXArray<double>> sums, squares;
    if (!arrays.empty()) {
      QRXArray<int32_t>* f = nullptr;
      doc.getContentArray(arrays[0], f, 0);
      std::unique_ptr<QRXArray<int32_t>> owned(f);
      if (f != nullptr) {
        frequencies.reset(new QRXArray<int64_t>(0, f->size()));
        for (int32_t i = 0; i < f->size(); ++i) frequencies->addAsLast((*f)[i]);
      }
    }
    for (size_t k = 1; k < arrays.size() && k < 3; ++k) {
      QRXArray<double>* a = nullptr;
      doc.getContentArray(arrays[k], a, 0.0);
      (k == 1 ? sums : squares).reset(a);
    }
    const bool discreteKind = isDiscreteType(field);
    if (frequencies == nullptr) {
      QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, discreteKind ? 2110 : 2109, fieldName.c_str());
    } else if (!hasCounts) {
      total = missing + invalid;
      for (int32_t i = 0; i < frequencies->size(); ++i) total += (*frequencies)[i];
    }
    if (discreteKind) {
      const int32_t at = findIndexOfField(discreteFields, field);
      if (at < 0 || discrete == nullptr) return fail(QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2534, fieldName.c_str()));
      short rc = 0;
      QRXDiscreteStatistics* s = new QRXDiscreteStatistics(rc, frequencies.get(), missing + invalid, total,
                                                           fieldName.c_str());
      delete discrete->replaceAtPosition(at, s);
    } else {
      const int32_t at = findIndexOfField(continuousFields, field);
      if (at < 0 || continuous == nullptr) {
        return fail(QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2534, fieldName.c_str()));
      }
      const QRXContinuousStatistics* own = (*continuousFields)[at]->getContStatistics();
      QRXContinuousStatistics* s = own != nullptr ? new QRXContinuousStatistics(*own) : new QRXContinuousStatistics();
      s->resetAll();
      const DOMElement* info = qrxresult::firstChildNamed(doc, child, "NumericInfo");
      if (info != nullptr) {
        // The extremes, the valid count and the sums are the partition's own
        // figures: without them a written partition would read back as all
        // missing, with minimum and maximum 0.
        double minimum = 0, maximum = 0, mean = 0, deviation = 0;
        doc.getAttributeValue(info, QRXString("minimum"), minimum);
        doc.getAttributeValue(info, QRXString("maximum"), maximum);
        doc.getAttributeValue(info, QRXString("mean"), mean);
        doc.getAttributeValue(info, QRXString("standardDeviation"), deviation);
        const int64_t valid = total - missing - invalid > 0 ? total - missing - invalid : 0;
        double sum = mean * static_cast<double>(valid);
        double squareSum = (deviation * deviation + mean * mean) * static_cast<double>(valid);
        if (sums != nullptr) {
          sum = 0;
          for (int32_t i = 0; i < sums->size(); ++i) sum += (*sums)[i];
        }
        if (squares != nullptr) {
          squareSum = 0;
          for (int32_t i = 0; i < squares->size(); ++i) squareSum += (*squares)[i];
        }
        const short rc = s->set(fieldName.c_str(), total, valid, minimum, maximum, sum, squareSum, frequencies.get(),
                                sums.get(), squares.get());
        if (rc < 0) {
          delete s;
          return fail(rc);
        }
      } else {
        s->setTotalFrequency(total);
        s->setFrequencies(frequencies.release());
        s->setSums(sums.release());
        s->setSquareSums(squares.release());
      }
      delete continuous->replaceAtPosition(at, s);
    }
  }
  return 0;
}
