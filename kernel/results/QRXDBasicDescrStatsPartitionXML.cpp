// The PMML Partition element of the statistics result: written for the
// clusters and regions of its subclasses and read back into statistics.
#include <cstdio>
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
#include "QRXResultReadViews.h"
#include "QRXUXMLostream.h"

using xercesc::DOMElement;

namespace {

// Copies the 64-bit counts into a 32-bit array for the array writer, so each count has to fit into
// 32 bits. A null list gives an empty array, but n is still passed on.
void writeCounts(QRXUXMLostream& out, const QRXArray<int64_t>* counts, int32_t n) {
  QRXArray<int32_t> narrow(0, n > 0 ? n : 2);
  for (int32_t i = 0; counts != nullptr && i < counts->size(); ++i) {
    narrow.addAsLast(static_cast<int32_t>((*counts)[i]));
  }
  qrxWriteArrayXML(out, &narrow, n);
}

// Missing values are passed on as an empty array instead of being left out, because the reader
// tells the sums from the sums of squares by their position alone.
void writeReals(QRXUXMLostream& out, const QRXArray<double>* values, int32_t n) {
  const QRXArray<double> empty(0.0, 2);
  qrxWriteArrayXML(out, values != nullptr ? values : &empty, n);
}

}  // namespace

// Relies on the partition holding its statistics in the order of the result's field lists: entry i
// belongs to field i. Fields without statistics are left out, which the reader allows for by
// finding fields by name. The size attribute is not read back below.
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
    // Two more than the buckets, for the values on either side outside them: 10 buckets give 12
    // counts, with k from 0 to 11, and sums and squares are written with the same n.
    const int32_t n = s->getNumberOfBuckets() + 2;
    out.startElem("PartitionFieldStats");
    out.writeAttr("field", (*continuousFields)[j]->getName(), 1);
    writeAggregateXML(out, s);
    QRXArray<int64_t> frequencies(0, n);
    for (int32_t k = 0; k < n; ++k) frequencies.addAsLast(s->getFrequency(k));
    // Frequencies, sums, squares: the reader depends on this order.
    writeCounts(out, &frequencies, n);
    writeReals(out, s->getValuesSums(), n);
    writeReals(out, s->getSquaresSums(), n);
    out.endElem("PartitionFieldStats");
  }
  out.endElem("Partition");
}

// The two lists are members and go by themselves, but the statistics they point to are owned here.
QRXPartitionStatistics::~QRXPartitionStatistics() {
  for (int32_t i = 0; i < discrete.size(); ++i) delete discrete[i];
  for (int32_t i = 0; i < continuous.size(); ++i) delete continuous[i];
}

// Collects what each PartitionFieldStats element says in a view and lets takePartitionFieldStats
// check and store it, as the object model reader does too. The first error ends the reading;
// entries replaced before it stay replaced in the caller's lists, and partitionName stays null.
short QRXDBasicDescrStatsResult::readPartitionXML(QRXDOMDocument& doc, const DOMElement* partition,
                                                  QRXArray<QRXDiscreteStatistics*>* discrete,
                                                  QRXArray<QRXContinuousStatistics*>* continuous, char*& partitionName) {
  partitionName = nullptr;
  if (!qrxresult::hasTag(doc, partition, "Partition")) return XWrongType(QRX_SEV_ERROR, partition, "Partition");
  QRXString n;
  // The caller's only on success: freed when reading fails or memory runs out.
  std::unique_ptr<char[]> name;
  if (doc.getAttributeValue(partition, QRXString("name"), n) == 0) name.reset(qrxNewStr(n.c_str()));
  for (DOMElement* child = qrxresult::firstChild(doc, partition); child != nullptr;
       child = qrxresult::nextSibling(doc, child)) {
    if (!qrxresult::hasTag(doc, child, "PartitionFieldStats")) {
      XWrongType(QRX_SEV_WARNING, child, "PartitionFieldStats");
      continue;
    }
    PartitionFieldStatsView v;
    // The view merely borrows the name and the arrays. They outlive it, as they are freed at the
    // end of this round or later.
    v.partition = name.get();
    v.hasField = doc.getAttributeValue(child, QRXString("field"), v.field) >= 0;
    if (!v.hasField) v.found = qrxresult::foundTag(child);
    if (const DOMElement* counts = qrxresult::firstChildNamed(doc, child, "Counts")) {
      v.hasCounts = 1;
      v.hasTotal = qrxresult::countAttribute(doc, counts, "totalFreq", v.total);
      qrxresult::countAttribute(doc, counts, "missingFreq", v.missing);
      qrxresult::countAttribute(doc, counts, "invalidFreq", v.invalid);
    }
    if (const DOMElement* info = qrxresult::firstChildNamed(doc, child, "NumericInfo")) {
      v.hasInfo = 1;
      doc.getAttributeValue(info, QRXString("minimum"), v.minimum);
      doc.getAttributeValue(info, QRXString("maximum"), v.maximum);
      doc.getAttributeValue(info, QRXString("mean"), v.mean);
      doc.getAttributeValue(info, QRXString("standardDeviation"), v.deviation);
    }
    // The first Array holds the frequencies, the next two the sums and the
    // sums of squares.
    const std::vector<DOMElement*> arrays = qrxresult::elementsBelow(doc, child, "Array");
    QRXArray<int32_t>* frequencies = nullptr;
    QRXArray<double>* sums = nullptr;
    QRXArray<double>* squares = nullptr;
    if (!arrays.empty()) doc.getContentArray(arrays[0], frequencies, 0);
    // Each array gets its owner before the next one is read, so an exception in between leaks
    // nothing.
    const std::unique_ptr<QRXArray<int32_t>> ownedFrequencies(frequencies);
    if (arrays.size() > 1) doc.getContentArray(arrays[1], sums, 0.0);
    const std::unique_ptr<QRXArray<double>> ownedSums(sums);
    if (arrays.size() > 2) doc.getContentArray(arrays[2], squares, 0.0);
    const std::unique_ptr<QRXArray<double>> ownedSquares(squares);
    v.frequencies = frequencies;
    v.sums = sums;
    v.squares = squares;
    const short rc = takePartitionFieldStats(v, discrete, continuous);
    if (rc < 0) return rc;
  }
  partitionName = name.release();
  return 0;
}

// Turns one view into a statistics object and puts it in the place of the field's entry, deleting
// the entry that was there. The view's arrays are copied, so they stay with the reader. Every
// error returns before the replacement, leaving the old entry as it was.
short QRXDBasicDescrStatsResult::takePartitionFieldStats(const PartitionFieldStatsView& v,
                                                         QRXArray<QRXDiscreteStatistics*>* discrete,
                                                         QRXArray<QRXContinuousStatistics*>* continuous) {
  if (!v.hasField) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2170, v.found.c_str());
  const char* fieldName = v.field.c_str();
  QRXField* field = findFieldByName(fieldName);
  if (field == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2534, fieldName);
  int64_t total = v.total;
  if (v.hasCounts && !v.hasTotal) {
    QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2531, "totalFreq", "Counts", fieldName);
  }
  std::unique_ptr<QRXArray<int64_t>> frequencies;
  if (v.frequencies != nullptr) {
    // The statistics take 64-bit counts, the document's array has 32-bit ones.
    frequencies.reset(new QRXArray<int64_t>(0, v.frequencies->size()));
    for (int32_t i = 0; i < v.frequencies->size(); ++i) frequencies->addAsLast((*v.frequencies)[i]);
  }
  const bool discreteKind = isDiscreteType(field);
  if (frequencies == nullptr) {
    QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, discreteKind ? 2110 : 2109, fieldName);
  } else if (!v.hasCounts) {
    // Without a Counts element the total is worked out from the array: with nothing missing or
    // invalid, frequencies 3, 4 and 5 give 12.
    total = v.missing + v.invalid;
    for (int32_t i = 0; i < frequencies->size(); ++i) total += (*frequencies)[i];
  }
  if (discreteKind) {
    const int32_t at = findIndexOfField(discreteFields, field);
    if (at < 0 || discrete == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2534, fieldName);
    short rc = 0;
    std::unique_ptr<QRXDiscreteStatistics> s(
        new QRXDiscreteStatistics(rc, frequencies.get(), v.missing + v.invalid, total, fieldName));
    // Counts the statistics refuse are not dropped: the partition would
    // stand for other records than the document's.
    if (rc < 0) return rc;
    // replaceAtPosition hands back the former entry, which is deleted here. The new one is
    // released only afterwards, so it is still freed should the replacement throw.
    delete discrete->replaceAtPosition(at, s.get());
    s.release();  // held there now
    return 0;
  }
  const int32_t at = findIndexOfField(continuousFields, field);
  if (at < 0 || continuous == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2534, fieldName);
  const QRXContinuousStatistics* own = (*continuousFields)[at]->getContStatistics();
  // At most one count per bucket of the field and one for each side outside
  // them, as a discrete field takes at most its values: more counts than
  // buckets would be dropped.
  if (own != nullptr && frequencies != nullptr && frequencies->size() > own->getNumberOfBuckets() + 2) {
    char given[16], buckets[16];
    // The message compares buckets, so the two outer counts are taken off: for a field with 5
    // buckets 7 counts pass, while 8 are refused and reported as 6 against 5.
    std::snprintf(given, sizeof given, "%i", static_cast<int>(frequencies->size() - 2));
    std::snprintf(buckets, sizeof buckets, "%i", static_cast<int>(own->getNumberOfBuckets()));
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2073, fieldName, v.partition != nullptr ? v.partition : "",
                             given, getName() != nullptr ? getName() : "", buckets);
  }
  // The copy brings the bucket set-up of the field along; the reset then clears the field's own
  // figures before those of the partition are put in.
  std::unique_ptr<QRXContinuousStatistics> s(own != nullptr ? new QRXContinuousStatistics(*own)
                                                            : new QRXContinuousStatistics());
  s->resetAll();
  std::unique_ptr<QRXArray<double>> sums(v.sums != nullptr ? new QRXArray<double>(*v.sums) : nullptr);
  std::unique_ptr<QRXArray<double>> squares(v.squares != nullptr ? new QRXArray<double>(*v.squares) : nullptr);
  if (v.hasInfo) {
    // The extremes, the valid count and the sums are the partition's own
    // figures: without them a written partition would read back as all
    // missing, with minimum and maximum 0.
    const int64_t valid = total - v.missing - v.invalid > 0 ? total - v.missing - v.invalid : 0;
    // Turns mean and deviation back into sums, using that the mean of the squares is the variance
    // plus the squared mean. With 92 valid records, mean 2 and deviation 3, sum is 184 and
    // squareSum is (9 + 4) * 92 = 1196. Arrays of sums in the document replace these values below.
    double sum = v.mean * static_cast<double>(valid);
    double squareSum = (v.deviation * v.deviation + v.mean * v.mean) * static_cast<double>(valid);
    if (sums != nullptr) {
      sum = 0;
      for (int32_t i = 0; i < sums->size(); ++i) sum += (*sums)[i];
    }
    if (squares != nullptr) {
      squareSum = 0;
      for (int32_t i = 0; i < squares->size(); ++i) squareSum += (*squares)[i];
    }
    // set gets the arrays on loan, and the smart pointers still free them. The setters in the
    // other branch are given the arrays for good, hence release there.
    const short rc = s->set(fieldName, total, valid, v.minimum, v.maximum, sum, squareSum, frequencies.get(),
                            sums.get(), squares.get());
    if (rc < 0) return rc;
  } else {
    s->setTotalFrequency(total);
    s->setFrequencies(frequencies.release());
    s->setSums(sums.release());
    s->setSquareSums(squares.release());
  }
  delete continuous->replaceAtPosition(at, s.get());
  s.release();  // held there now
  return 0;
}
