// The V6 statistics body every statistics section carries: the result name,
// the fields with their values, descriptions and indicators, the partitions,
// and each field's statistics over the whole input and each partition.
//
// Counts read from a file only bound loops that stop at the first stream
// failure; allocations are sized by them only up to a small cap, so that a
// damaged count costs a failed read, never a huge allocation.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "QRXBuffer.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXStatisticsMessages.h"
#include "QRXUXMLostream.h"
#include "QRXV6Text.h"

using qrxv6::capacityFor;
using qrxv6::textOrEmpty;
using qrxv6::addCopy;
using qrxv6::deleteTexts;
using qrxv6::freeTexts;
using qrxv6::newTextList;
using qrxv6::TextList;
using qrxv6::skipRest;
using qrxv6::skipOne;
using qrxv6::wholeLine;
using qrxv6::trimmed;

namespace {

// A null text counts as having no newline. The layout gives a text a line of its own, so a newline
// inside one would shift everything read after it; writers test with this before output.
int hasNewline(const char* text) { return text != nullptr && std::strchr(text, '\n') != nullptr; }

// The statistics of one field: its own, then each partition's at the
// field's position.
template <class S>
QRXArray<S*> statisticsRow(S* own, const QRXArray<QRXDBasicPartition*>* partitions, int32_t position,
                           QRXArray<S*>* (QRXDBasicPartition::*listOf)() const) {
  // The row holds the whole input at index 0 and partition p at index p + 1, the order in which
  // the records stand in the file. With two partitions it has three entries.
  QRXArray<S*> row(nullptr, capacityFor(partitions != nullptr ? partitions->size() + 1 : 1));
  row.addAsLast(own);
  for (int32_t p = 0; partitions != nullptr && p < partitions->size(); ++p) {
    const QRXArray<S*>* list = ((*partitions)[p]->*listOf)();
    // The partition's list must run parallel to the result's field list, since the field's
    // position is used as the index. A partition without a list yields null, which the callers
    // turn into empty statistics so that the number of records stays at partitions plus one.
    row.addAsLast(list != nullptr ? (*list)[position] : nullptr);
  }
  return row;
}

// Writes the count and then the codes on one line. A null list is written like an empty one, so
// the two cannot be told apart on reading.
void writeIndicators(std::ostream& out, const QRXArray<QRXFieldResIndicator>* list) {
  if (list == nullptr) {
    out << "0\n";
    return;
  }
  out << list->size();
  for (int32_t i = 0; i < list->size(); ++i) out << ' ' << QRXDResult::cvtFieldIndicatorToV6((*list)[i]);
  out << '\n';
}

// Whether the counts (and more) add up to a count: a line whose counts pass
// the largest count together is malformed, as one with a count too long for
// its field is.
bool countsFit(const QRXArray<int64_t>& counts, int64_t more = 0) {
  // Discrete lines pass their out-of-range count as the extra amount. Continuous records leave it
  // at 0, because their two outer buckets are already among the counts.
  qrxstat::CountSum sum = more;
  for (int32_t i = 0; i < counts.size(); ++i) sum += counts[i];
  return qrxstat::fitsCount(sum);
}

// Reads one discrete statistics line (total, out of range, n counts).
bool readDiscreteLine(std::istream& in, int32_t n, int64_t& total, int64_t& outOfRange, QRXArray<int64_t>& counts) {
  // With n = 2 the line "10 1 4 5" gives total 10, out of range 1 and counts 4 and 5. The total is
  // not compared with the sum of the counts here.
  if (!(in >> total >> outOfRange)) return false;
  // The caller passes the same array for the whole input and for every partition, so the counts of
  // the previous line must go first.
  counts.removeAll();
  for (int32_t i = 0; i < n; ++i) {
    int64_t c = 0;
    if (!(in >> c)) return false;
    counts.addAsLast(c);
  }
  return countsFit(counts, outOfRange);
}

// One continuous record into a copy of the template; null on a failed
// stream (failedAt set) or a refused set (status set).
QRXContinuousStatistics* readContinuousRecord(std::istream& in, const QRXContinuousStatistics& shape, int32_t nb,
                                              const char* fieldName, short& status) {
  double mn = 0, mx = 0, sum = 0, squares = 0;
  int64_t total = 0, first = 0;
  // The sixth number decides the form of the record. If negative, no frequencies follow, just the
  // valid count; otherwise it is itself the frequency of the first outer bucket.
  if (!(in >> mn >> mx >> sum >> squares >> total >> first)) return nullptr;
  int64_t valid = 0;
  QRXArray<int64_t> freq(0, capacityFor(nb + 2));
  int withFreq = 0;
  if (first < 0) {
    if (!(in >> valid)) return nullptr;
  } else {
    withFreq = 1;
    freq.addAsLast(first);
    // Starts at 1 because the first frequency was already read as the deciding number. With nb = 3
    // there are five frequencies, so four more are read. The caller keeps nb at most INT32_MAX -
    // 2, so nb + 2 cannot overflow.
    for (int32_t k = 1; k < nb + 2; ++k) {
      int64_t c = 0;
      if (!(in >> c)) return nullptr;
      freq.addAsLast(c);
    }
    // This returns null without a stream failure and with the status untouched; the caller reports
    // it like a failed read.
    if (!countsFit(freq)) return nullptr;
  }
  QRXArray<double> sums(0.0, capacityFor(nb + 2));
  QRXArray<double> squareSums(0.0, capacityFor(nb + 2));
  QRXArray<double>* lists[2] = {&sums, &squareSums};
  int present[2] = {0, 0};
  // First the per-bucket sums, then the per-bucket sums of squares. Each is a "+" followed by nb +
  // 2 numbers, or a lone "-" when the list is absent.
  for (int l = 0; l < 2; ++l) {
    std::string mark;
    if (!(in >> mark)) return nullptr;
    if (mark == "+") {
      present[l] = 1;
      for (int32_t k = 0; k < nb + 2; ++k) {
        double v = 0;
        if (!(in >> v)) return nullptr;
        lists[l]->addAsLast(v);
      }
    } else if (mark != "-") {
      // An unknown mark is made a stream failure, so that the stream's state agrees with the null
      // returned.
      in.setstate(std::ios::failbit);
      return nullptr;
    }
  }
  // The copy brings the bucket layout along, and set then fills in the numbers. The unique_ptr
  // frees the copy if set refuses them.
  std::unique_ptr<QRXContinuousStatistics> s(new QRXContinuousStatistics(shape));
  // Absent lists go in as null and not as empty arrays. The valid count is read from the file just
  // for records without frequencies; with frequencies it is passed as 0.
  status = s->set(fieldName, total, valid, mn, mx, sum, squares, withFreq ? &freq : nullptr,
                  present[0] ? &sums : nullptr, present[1] ? &squareSums : nullptr);
  if (status < 0) return nullptr;
  return s.release();
}

}  // namespace

// --- writing -------------------------------------------------------------------------

short QRXDBasicDescrStatsResult::saveResultsV6(std::ostream& out, double value) const {
  // The classic locale gives a decimal point and no digit grouping, which loadHead expects when it
  // sets the same locale. The caller's stream keeps this locale afterwards.
  out.imbue(std::locale::classic());
  if (!basicStatsComplete(1)) return QRX_SEV_ERROR;
  // Names and values are tested when their turn to be written comes, so an error further down
  // leaves the earlier part of the text already in the stream.
  if (hasNewline(name)) return const_cast<QRXDBasicDescrStatsResult*>(this)->exceptionMessageNL(name);
  out << textOrEmpty(name) << '\n';
  if (!out.good()) return QRX_SEV_ERROR;

  const int32_t p = getNbOfPartitions();
  const int32_t nd = discreteFields != nullptr ? discreteFields->size() : 0;
  const int32_t nc = continuousFields != nullptr ? continuousFields->size() : 0;
  // The whole input counts as one partition here: two partitions give 3, and loadHead subtracts
  // the one again. The second number covers both kinds of fields, written discrete first and
  // continuous after.
  out << p + 1 << ' ' << nd + nc << '\n';
  out << value << '\n';
  // The loaders read the continuous indicators before the discrete ones, so these two lines must
  // keep their order.
  writeIndicators(out, continuousIndicators);
  writeIndicators(out, discreteIndicators);
  for (int32_t i = 0; i < p; ++i) {
    const char* pn = (*partitions)[i]->getName();
    if (hasNewline(pn)) return const_cast<QRXDBasicDescrStatsResult*>(this)->exceptionMessageNL(pn);
    out << textOrEmpty(pn) << '\n';
  }
  // The overall total comes from the first discrete field, or from the first continuous one if
  // there are no discrete fields. Without fields or statistics it is 0.
  int64_t total = 0;
  if (nd > 0) {
    const QRXDiscreteStatistics* s = (*discreteFields)[0]->getDiscrStatistics();
    total = s != nullptr ? s->getTotalFrequency() : 0;
  } else if (nc > 0) {
    const QRXContinuousStatistics* s = (*continuousFields)[0]->getContStatistics();
    total = s != nullptr ? s->getTotalFrequency() : 0;
  }
  // One line of p + 1 numbers, the whole input first. loadResults reads past them, since the
  // records carry their own totals, but the count must still be right.
  out << total << ' ';
  for (int32_t i = 0; i < p; ++i) out << (*partitions)[i]->getFrequency() << ' ';
  out << '\n';

  for (int32_t i = 0; i < nd; ++i) {
    QRXField* f = (*discreteFields)[i];
    if (hasNewline(f->getName())) return const_cast<QRXDBasicDescrStatsResult*>(this)->exceptionMessageNL(f->getName());
    out << f->getName() << '\n' << static_cast<int>(f->getFieldType()) << '\n';
    // The list and its texts belong to this function and are freed by deleteTexts, also on the
    // early returns below.
    std::unique_ptr<QRXArray<char*>, void (*)(QRXArray<char*>*)> values(f->getAllStringValues(), deleteTexts);
    const int32_t n = values != nullptr ? values->size() : 0;
    out << n << '\n';
    for (int32_t k = 0; k < n; ++k) {
      const char* v = (*values)[k];
      if (hasNewline(v)) return const_cast<QRXDBasicDescrStatsResult*>(this)->exceptionMessageNL(v);
      out << textOrEmpty(v) << '\n';
    }
    std::unique_ptr<QRXArray<char*>, void (*)(QRXArray<char*>*)> descriptions(f->getAllDescriptionsOnly(), deleteTexts);
    const int32_t m = descriptions != nullptr ? descriptions->size() : 0;
    out << m << '\n';
    for (int32_t k = 0; k < m; ++k) {
      const char* d = (*descriptions)[k];
      if (hasNewline(d)) return const_cast<QRXDBasicDescrStatsResult*>(this)->exceptionMessageNL(d);
      out << textOrEmpty(d) << '\n';
    }
    // The index i is the field's place among the discrete fields alone, which is also its place in
    // each partition's discrete list.
    const QRXArray<QRXDiscreteStatistics*> row =
        statisticsRow(f->getDiscrStatistics(), partitions, i, &QRXDBasicPartition::getDiscreteStatistics);
    for (int32_t k = 0; k < row.size(); ++k) {
      const QRXDiscreteStatistics* s = row[k];
      // Missing statistics still need a line of n + 2 numbers, because the reader expects one for
      // each partition. With three values it reads "0 0 0 0 0".
      if (s == nullptr) {
        out << "0 0 ";
        for (int32_t v = 0; v < n; ++v) out << "0 ";
        out << '\n';
        continue;
      }
      // Rows are saved one at a time in a list of one, so that missing ones can be written as
      // zeros in between without changing the order.
      QRXArray<QRXDiscreteStatistics*> one(nullptr, 2);
      one.addAsLast(const_cast<QRXDiscreteStatistics*>(s));
      saveDiscrField(out, n, &one);
    }
  }

  for (int32_t j = 0; j < nc; ++j) {
    QRXNumericField* f = (*continuousFields)[j];
    if (hasNewline(f->getName())) return const_cast<QRXDBasicDescrStatsResult*>(this)->exceptionMessageNL(f->getName());
    out << f->getName() << '\n' << "1\n";
    const QRXContinuousStatistics* own = f->getContStatistics();
    // An empty object shared by all calls, used for a field without statistics and for missing
    // partition entries. saveContField gets it through a const_cast and must not change it.
    static const QRXContinuousStatistics cvNoStatistics;
    const QRXContinuousStatistics& shape = own != nullptr ? *own : cvNoStatistics;
    // The bucket layout is written once, from the whole input's statistics, and applies to the
    // partitions' records too. It has three forms: limits 0, 10, 20 give "-3 0 10 20" with nb = 2;
    // four buckets from 0 to 100 give "4 0 100"; no buckets with width 5 give "0 5".
    const QRXArray<double>* limits = shape.getBucketLimits();
    int32_t nb = 0;
    if (limits != nullptr && limits->size() > 0) {
      out << '-' << limits->size();
      for (int32_t k = 0; k < limits->size(); ++k) out << ' ' << (*limits)[k];
      nb = limits->size() - 1;
    } else {
      nb = shape.getNumberOfBuckets();
      if (nb == 0) {
        out << "0 " << shape.getBucketWidth();
      } else {
        out << nb << ' ' << shape.getLowestLimit() << ' ' << shape.getHighestLimit();
      }
    }
    // The unit is left out when it is 0. The reader takes an empty rest of the line as 0, so both
    // forms load alike.
    if (shape.getBucketWidthUnit() != 0) out << ' ' << static_cast<int>(shape.getBucketWidthUnit());
    out << '\n';
    QRXArray<QRXContinuousStatistics*> row =
        statisticsRow(f->getContStatistics(), partitions, j, &QRXDBasicPartition::getContinuousStatistics);
    // The null entries are replaced before the call, so that saveContField gets an object for
    // every position and writes a full set of records.
    for (int32_t k = 0; k < row.size(); ++k) {
      if (row[k] == nullptr) row[k] = const_cast<QRXContinuousStatistics*>(&cvNoStatistics);
    }
    saveContField(out, nb, &row);
  }

  // Reading tests the same version, so the result must have the same version when loaded;
  // otherwise this number would be taken for the start of the settings, or the reverse.
  if (version >= 6.0) out << static_cast<int>(outlierTreatment) << '\n';
  if (miningSettings != nullptr) {
    // The number is the count of newlines inside the text, not of lines: "a\nb" gives 1. Empty
    // settings give 0, while -1 marks that there are none.
    int32_t lines = 0;
    for (const char* c = miningSettings; *c != '\0'; ++c) lines += *c == '\n';
    out << lines << '\n' << miningSettings << '\n';
  } else {
    out << "-1\n";
  }
  return 0;
}

// --- reading ----------------------------------------------------------------------

void QRXDBasicDescrStatsResult::cleanup(int32_t fieldCount, QRXArray<char*>* names,
                                        QRXArray<QRXArray<QRXContinuousStatistics*>*>* continuousLists,
                                        QRXArray<QRXArray<QRXDiscreteStatistics*>*>* discreteLists) {
  freeTexts(names);
  // One generic lambda serves both list types. After a load that stopped midway, the outer list,
  // an inner list or some of its entries may be missing, and it copes with each case.
  auto freeLists = [fieldCount](auto* lists) {
    if (lists == nullptr) return;
    for (int32_t p = 0; p < lists->size(); ++p) {
      auto* list = (*lists)[p];
      if (list == nullptr) continue;
      // The inner list can be shorter than the field count, since that count covers discrete and
      // continuous fields together and a failed load may have added just a few.
      for (int32_t i = 0; i < list->size() && i < fieldCount; ++i) delete (*list)[i];
      delete list;
    }
    delete lists;
  };
  freeLists(continuousLists);
  freeLists(discreteLists);
}

// Clears the result and reads the name line, the two counts and the value; both loaders begin with
// it. On success the three temporary lists exist but are still empty, and p is the number of
// partitions without the whole input.
short QRXDBasicDescrStatsResult::loadHead(std::istream& in, double& value, QRXArray<char*>*& names,
                                          QRXArray<QRXArray<QRXContinuousStatistics*>*>*& continuous,
                                          QRXArray<QRXArray<QRXDiscreteStatistics*>*>*& discrete,
                                          int32_t& fieldCount, int32_t& p) {
  in.imbue(std::locale::classic());
  resetMembers();
  partitions = new QRXArray<QRXDBasicPartition*>(nullptr, 2);
  // The loaders append to discreteFields and continuousFields without a null test, so both lists
  // have to exist before any field is read.
  createFieldLists();
  // The outputs are set before the first read that can fail, so the caller can run its cleanup
  // after any error return.
  names = nullptr;
  continuous = nullptr;
  discrete = nullptr;
  fieldCount = 0;
  const char* file = textOrEmpty(resultFile);

  skipOne(in);
  std::string line;
  if (!wholeLine(in, line)) return exceptionRead(file, 1);
  // A blank name line becomes a null name, matching the writer, which puts an empty line for null.
  // The trimmed temporary lives until the call ends, so its c_str() stays valid for that long.
  updateName(trimmed(line).empty() ? nullptr : trimmed(line).c_str());
  int32_t p1 = 0, f = 0;
  // The first count includes the whole input, so anything below 1 is malformed. A 3 here means two
  // partitions.
  if (!(in >> p1 >> f >> value) || p1 < 1 || f < 0) return exceptionRead(file, 2);
  p = p1 - 1;
  fieldCount = f;
  names = new QRXArray<char*>(nullptr, capacityFor(p));
  continuous = new QRXArray<QRXArray<QRXContinuousStatistics*>*>(nullptr, capacityFor(p));
  discrete = new QRXArray<QRXArray<QRXDiscreteStatistics*>*>(nullptr, capacityFor(p));
  return 0;
}

// Reads the values and descriptions of a non-continuous field for both loaders, stopping just
// before its statistics. The field goes into the result before its values are read, so an error
// return needs no delete. The position output is the place the caller reports if the counts that
// follow cannot be read.
short QRXDBasicDescrStatsResult::readDiscreteField(std::istream& in, const char* file, int32_t type,
                                                   const std::string& fieldName, std::string& line,
                                                   QRXField*& field, int32_t& n, int32_t& position) {
  if (type == QRX_FT_CATEGORICAL || type == QRX_FT_BINARY) {
    QRXCategoricalField* cf = new QRXCategoricalField(fieldName.c_str(), 0, static_cast<QRX_FieldType>(type));
    field = cf;
    addOwnField(field);
    discreteFields->addAsLast(field);
    if (!(in >> n) || n < 0) return exceptionRead(file, 462);
    // Extraction of the number leaves the line end behind, which would otherwise be read as the
    // first value.
    skipRest(in, 100);
    const TextList values = newTextList(capacityFor(n));
    for (int32_t i = 0; i < n; ++i) {
      if (!wholeLine(in, line)) return exceptionRead(file, 462);
      // Values are kept as read and not trimmed, unlike field and partition names, so blanks at
      // their ends survive.
      addCopy(*values, line.c_str());
    }
    cf->setValueRange(values.get(), nullptr, nullptr);
    position = 462;
  } else if (type == QRX_FT_DISCRETE_NUMERIC || type == QRX_FT_NUMERIC) {
    QRXNumericField* nf = new QRXNumericField(fieldName.c_str(), 0, static_cast<QRX_FieldType>(type));
    field = nf;
    addOwnField(field);
    discreteFields->addAsLast(field);
    if (!(in >> n) || n < 0) return exceptionRead(file, 519);
    QRXArray<double> values(0.0, capacityFor(n));
    // Numeric values are taken by extraction, which skips white space, so it does not matter
    // whether they stand on one line or several.
    for (int32_t i = 0; i < n; ++i) {
      double v = 0;
      if (!(in >> v)) return exceptionRead(file, 519);
      values.addAsLast(v);
    }
    nf->setValueRange(&values, nullptr, nullptr);
    skipRest(in, 100);
    position = 562;
  } else {
    // Any other type ends the load with the type number in the message. No field has been made at
    // this point.
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2003, std::to_string(type).c_str());
  }
  int32_t m = 0;
  if (!(in >> m) || m < 0) return exceptionRead(file, position);
  skipRest(in, 100);
  if (m > 0) {
    const TextList descriptions = newTextList(capacityFor(m));
    for (int32_t i = 0; i < m; ++i) {
      if (!wholeLine(in, line)) return exceptionRead(file, position);
      addCopy(*descriptions, line.c_str());
    }
    field->setDescriptions(descriptions.get());
  }
  return 0;
}

// Reads the layout written by saveResultsV6, step for step. Statistics of the whole input go
// straight into the fields; those of the partitions are gathered in the two outer lists, from
// which buildPartitions makes the partitions later. On an error the lists keep what was read so
// far and the caller has to free them.
short QRXDBasicDescrStatsResult::loadResults(std::istream& in, int32_t, double& value, QRXArray<char*>*& names,
                                             QRXArray<QRXArray<QRXContinuousStatistics*>*>*& continuous,
                                             QRXArray<QRXArray<QRXDiscreteStatistics*>*>*& discrete,
                                             int32_t& fieldCount) {
  int32_t p = 0;
  const short head = loadHead(in, value, names, continuous, discrete, fieldCount, p);
  if (head < 0) return head;
  const char* file = textOrEmpty(resultFile);
  int32_t f = fieldCount;
  std::string line;

  // Pointers to the two members let one loop fill both, in the order they were written. A count of
  // 0 leaves an empty list here, not a null one.
  QRXArray<QRXFieldResIndicator>** lists[2] = {&continuousIndicators, &discreteIndicators};
  for (auto* target : lists) {
    int32_t count = 0;
    if (!(in >> count) || count < 0) return exceptionRead(file, 4);
    delete *target;
    *target = new QRXArray<QRXFieldResIndicator>(QRX_FRI_NONE, capacityFor(count));
    for (int32_t i = 0; i < count; ++i) {
      int32_t code = 0;
      if (!(in >> code)) return exceptionRead(file, 4);
      (*target)->addAsLast(cvtFieldIndicatorFromV6(code));
    }
  }
  skipRest(in, 100);
  // The names and both outer lists grow together, so that index i means the same partition in all
  // three. The null slots are filled when the first field of that kind arrives and stay null if
  // there is none.
  for (int32_t i = 0; i < p; ++i) {
    if (!wholeLine(in, line)) return exceptionRead(file, 6);
    addCopy(*names, trimmed(line).c_str());
    continuous->addAsLast(nullptr);
    discrete->addAsLast(nullptr);
  }
  // These p + 1 frequencies are read just to get past them.
  for (int32_t i = 0; i <= p; ++i) {
    int64_t frequency = 0;
    if (!(in >> frequency)) return exceptionRead(file, 7);
  }

  for (int32_t fi = 0; fi < f; ++fi) {
    // Moves past the end of the line left by the last number, be it a frequency or the previous
    // field's counts, so that the next whole line is the field name.
    skipRest(in, 100);
    if (!wholeLine(in, line)) return exceptionRead(file, 8);
    const std::string fieldName = trimmed(line);
    int32_t type = -1;
    if (!(in >> type)) return exceptionRead(file, 8);
    if (type == QRX_FT_CONTINUOUS) {
      QRXNumericField* field = new QRXNumericField(fieldName.c_str(), 0, QRX_FT_CONTINUOUS);
      addOwnField(field);
      continuousFields->addAsLast(field);
      // The sign of k selects the bucket form: negative means -k limits follow, positive means k
      // buckets between a lowest and a highest limit, and 0 means a width follows. The range test
      // negates in 64 bits because -INT32_MIN does not fit in 32.
      int32_t k = 0;
      // Buckets are numbered with the two outer ones as 32-bit numbers.
      if (!(in >> k) || (k < 0 ? -int64_t{k} - 1 : k) > INT32_MAX - 2) return exceptionRead(file, 642);
      QRXArray<double> limits(0.0, capacityFor(k < 0 ? -int64_t{k} : 2));
      int32_t nb = 0;
      double width = 0, lowest = 0, highest = 0;
      if (k < 0) {
        for (int32_t i = 0; i < -int64_t{k}; ++i) {
          double l = 0;
          if (!(in >> l)) return exceptionRead(file, 642);
          limits.addAsLast(l);
        }
        // Limits enclose the buckets, so three limits give two buckets. The 32-bit negation is
        // sound because the range test above has already refused INT32_MIN.
        nb = -k - 1;
      } else if (k > 0) {
        nb = k;
        if (!(in >> lowest >> highest)) return exceptionRead(file, 642);
      } else if (!(in >> width)) {
        return exceptionRead(file, 642);
      }
      // What is left of the line is the optional width unit. atoi also yields 0 for text that does
      // not start with a number.
      std::getline(in, line);
      const std::string unitText = trimmed(line);
      const QRX_WidthUnit unit = static_cast<QRX_WidthUnit>(unitText.empty() ? 0 : std::atoi(unitText.c_str()));
      // Holds just the bucket layout; the record of the whole input and those of the partitions
      // are all made as copies of it.
      std::unique_ptr<QRXContinuousStatistics> shape(
          k < 0 ? new QRXContinuousStatistics(&limits, unit)
                : new QRXContinuousStatistics(nb, width, lowest, highest, unit));
      short status = 0;
      std::unique_ptr<QRXContinuousStatistics> own(readContinuousRecord(in, *shape, nb, fieldName.c_str(), status));
      // A refused set gives both a negative status and a null pointer. Testing the status first
      // keeps its own error from being reported as a read error.
      if (status < 0) return status;
      if (own == nullptr) return exceptionRead(file, 675);
      field->setContStatistics(*own);
      for (int32_t pi = 0; pi < p; ++pi) {
        std::unique_ptr<QRXContinuousStatistics> s(readContinuousRecord(in, *shape, nb, nullptr, status));
        if (status < 0) return status;
        if (s == nullptr) return exceptionRead(file, 675);
        // Each continuous field adds one entry to every partition's list, so an entry's index
        // equals the field's index in continuousFields, which statisticsRow relies on when
        // writing. The pointer is released after it has been added, so that an exception while
        // adding still frees the object.
        if ((*continuous)[pi] == nullptr) (*continuous)[pi] = new QRXArray<QRXContinuousStatistics*>(nullptr, capacityFor(f));
        (*continuous)[pi]->addAsLast(s.get());
        s.release();  // held there now
      }
      continue;
    }
    QRXField* field = nullptr;
    int32_t n = 0, position = 0;
    const short read = readDiscreteField(in, file, type, fieldName, line, field, n, position);
    if (read < 0) return read;
    int64_t total = 0, outOfRange = 0;
    QRXArray<int64_t> counts(0, capacityFor(n));
    if (!readDiscreteLine(in, n, total, outOfRange, counts)) return exceptionRead(file, position);
    // The first line holds the whole input and goes to the field; the p lines after it go to the
    // partitions in order.
    const short set = field->setDiscrStatistics(&counts, outOfRange, total);
    if (set < 0) return set;
    for (int32_t pi = 0; pi < p; ++pi) {
      if (!readDiscreteLine(in, n, total, outOfRange, counts)) return exceptionRead(file, position);
      short status = 0;
      // The constructor reports refused counts through status, so the object exists even then and
      // the unique_ptr frees it on return.
      std::unique_ptr<QRXDiscreteStatistics> s(new QRXDiscreteStatistics(status, &counts, outOfRange, total, field->getName()));
      if (status < 0) return status;
      if ((*discrete)[pi] == nullptr) (*discrete)[pi] = new QRXArray<QRXDiscreteStatistics*>(nullptr, capacityFor(f));
      (*discrete)[pi]->addAsLast(s.get());
      s.release();  // held there now
    }
  }

  if (version >= 6.0) {
    int32_t treatment = 0;
    if (in >> treatment) {
      outlierTreatment = static_cast<QRX_OutlierTreatment>(treatment);
      // The continuous fields were made before this number was known, so it is handed to them
      // afterwards.
      for (int32_t j = 0; j < continuousFields->size(); ++j) {
        (*continuousFields)[j]->setOutlierTreatment(outlierTreatment);
      }
    }
    skipOne(in);
  }
  char* settings = nullptr;
  QRXBuffer::clearAuxBuffer();
  const short got = QRXBuffer::getText(in, settings);
  // Takes ownership of the text before the result is examined, so it is freed whether or not
  // getText succeeded.
  const std::unique_ptr<char[]> ownedSettings(settings);
  if (got >= 0 && settings != nullptr) setMiningSettings(settings);
  if (in.fail()) {
    // A stream keeps a failed allocation to itself: the bad bit.
    if (in.bad()) QRXMsg::checkMemoryErrno();
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, file);
  }
  // Settings at the very end of the text may set the end-of-file bit, which is no error. Dropping
  // it leaves the stream usable for the caller; the failure bits have been ruled out above.
  in.clear(in.rdstate() & ~std::ios::eofbit);
  return 0;
}

// Entry i of the three lists describes partition i, as the loaders fill them. The first refused
// partition ends the loop, and those made before it are left in place.
short QRXDBasicDescrStatsResult::buildPartitions(QRXArray<char*>* names,
                                                 QRXArray<QRXArray<QRXContinuousStatistics*>*>* continuous,
                                                 QRXArray<QRXArray<QRXDiscreteStatistics*>*>* discrete) {
  if (partitions == nullptr) partitions = new QRXArray<QRXDBasicPartition*>(nullptr, 2);
  for (int32_t i = 0; names != nullptr && i < names->size(); ++i) {
    short rc = 0;
    // No pointer is kept here on success, so the constructor is relied on to enter the partition
    // in the result it is given. A refused one is deleted here.
    QRXDBasicPartition* partition =
        new QRXDBasicPartition(rc, (*names)[i], this, (*continuous)[i], (*discrete)[i]);
    if (rc < 0) {
      delete partition;
      return rc;
    }
  }
  return 0;
}

short QRXDBasicDescrStatsResult::loadFromBuffer(const char* text) {
  // A null text is read as an empty one, which then fails in loadHead because there are no counts
  // to read.
  std::istringstream in(text != nullptr ? text : "");
  double value = 0;
  QRXArray<char*>* names = nullptr;
  QRXArray<QRXArray<QRXContinuousStatistics*>*>* continuous = nullptr;
  QRXArray<QRXArray<QRXDiscreteStatistics*>*>* discrete = nullptr;
  int32_t fieldCount = 0;
  // Made while the three pointers are still null, so it has to work on the variables themselves,
  // which loadResults fills afterwards.
  LoadedLists owned(fieldCount, names, continuous, discrete);
  QRXBuffer::clearAuxBuffer();
  short rc = loadResults(in, 2, value, names, continuous, discrete, fieldCount);
  if (rc >= 0) rc = buildPartitions(names, continuous, discrete);
  // Reached after success and failure alike, so a load that stopped midway also gives up its
  // temporary lists.
  owned.dispose();
  return rc;
}

// Estimates the length of the saved text for saveToBuffer, which fails if the text turns out
// longer. Anything added to the written layout must therefore be added here too.
int64_t QRXDBasicDescrStatsResult::getResultSize() const {
  const int64_t p = getNbOfPartitions();
  const int64_t nd = discreteIndicators != nullptr ? discreteIndicators->size() : 0;
  const int64_t nc = continuousIndicators != nullptr ? continuousIndicators->size() : 0;
  // The digits of the total frequency serve as the width of a count, with one more character for
  // the blank. A total of 1500 gives l = 4, so a count takes 5 characters.
  const int64_t l = static_cast<int64_t>(std::to_string(getTotalFrequency()).size());
  int64_t size = (name != nullptr ? static_cast<int64_t>(std::strlen(name)) : 0) + 1;
  size += 14 * (nd + p + nc + 3);
  for (int32_t i = 0; i < p; ++i) {
    const char* pn = (*partitions)[i]->getName();
    size += (pn != nullptr ? static_cast<int64_t>(std::strlen(pn)) : 0) + 1;
  }
  // The frequencies line: with l = 4 and two partitions, 5 * 3 = 15 characters.
  size += (l + 1) * (p + 1);
  for (int32_t i = 0; discreteFields != nullptr && i < discreteFields->size(); ++i) {
    QRXField* f = (*discreteFields)[i];
    size += static_cast<int64_t>(std::strlen(f->getName())) + 31;
    std::unique_ptr<QRXArray<char*>, void (*)(QRXArray<char*>*)> values(f->getAllStringValues(), deleteTexts);
    std::unique_ptr<QRXArray<char*>, void (*)(QRXArray<char*>*)> descriptions(f->getAllDescriptionsOnly(), deleteTexts);
    const int64_t n = values != nullptr ? values->size() : 0;
    for (int32_t k = 0; k < n; ++k) size += static_cast<int64_t>(std::strlen(textOrEmpty((*values)[k]))) + 1;
    for (int32_t k = 0; descriptions != nullptr && k < descriptions->size(); ++k) {
      size += static_cast<int64_t>(std::strlen(textOrEmpty((*descriptions)[k]))) + 1;
    }
    // One row for the whole input and one per partition, each with n counts and one further
    // number. With l = 4, p = 2 and n = 3 this adds 5 * 3 * 4 = 60.
    size += (l + 1) * (p + 1) * (n + 1);
  }
  for (int32_t j = 0; continuousFields != nullptr && j < continuousFields->size(); ++j) {
    const QRXNumericField* f = (*continuousFields)[j];
    const QRXContinuousStatistics* s = f->getContStatistics();
    const int64_t nb = s != nullptr ? s->getNumberOfBuckets() : 0;
    // The buckets include the two outer ones, so four buckets count as six per record, for the
    // whole input and each partition.
    size += static_cast<int64_t>(std::strlen(f->getName())) + 1 + 56 * p + (l + 29) * (nb + 2) * (p + 1) + 100;
  }
  return size;
}

short QRXDBasicDescrStatsResult::saveToBuffer(char*& buffer, int32_t& length) {
  // One more character for the terminating zero.
  const int64_t estimate = getResultSize() + 1;
  // The length handed back is the size of the buffer, not of the text in it, and is held to the
  // largest 32-bit number.
  length = static_cast<int32_t>(std::min<int64_t>(estimate, INT32_MAX));
  // The buffer passes to the caller, who frees it with delete[]. It stays allocated on the error
  // returns below as well.
  buffer = new char[static_cast<size_t>(length)];
  // After a failure the caller finds an empty string and not uninitialised memory.
  buffer[0] = '\0';
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(16);
  text << '\n';
  short rc = 0;
  {
    // The XML stream may hold output back, so it is flushed and destroyed before the text is taken
    // from the string stream beneath it.
    QRXUXMLostream xml(text, 1);
    rc = saveResults(xml);
    xml.flushPendingStuff(0);
  }
  if (rc < 0) return rc;
  const std::string s = text.str();
  // A text that does not fit together with its terminator is refused whole and not cut short.
  if (s.size() + 1 > static_cast<size_t>(length)) return QRX_SEV_ERROR;
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return 0;
}

// The layout of sub-versions 1.0 (v 0) and 1.1 (v 1): no out-of-range
// counts, no outer buckets and per-bucket sums, no outlier treatment and
// no settings; in 1.0 the totals come from the frequencies line.
short QRXDBasicDescrStatsResult::loadResultsV1(std::istream& in, int32_t v, double& value, QRXArray<char*>*& names,
                                               QRXArray<QRXArray<QRXContinuousStatistics*>*>*& continuous,
                                               QRXArray<QRXArray<QRXDiscreteStatistics*>*>*& discrete,
                                               int32_t& fieldCount) {
  // The fields made here are owned like those of the current layout, so
  // that they are freed with the result.
  int32_t p = 0;
  const short head = loadHead(in, value, names, continuous, discrete, fieldCount, p);
  if (head < 0) return head;
  const char* file = textOrEmpty(resultFile);
  int32_t f = fieldCount;
  std::string line;
  QRXArray<QRXFieldResIndicator>** lists[2] = {&continuousIndicators, &discreteIndicators};
  for (auto* target : lists) {
    int32_t count = 0;
    if (!(in >> count) || count < 0) return exceptionRead(file, 4);
    // With a count of 0 the member stays as loadHead left it, whereas loadResults makes an empty
    // list.
    if (count == 0) continue;
    *target = new QRXArray<QRXFieldResIndicator>(QRX_FRI_NONE, capacityFor(count));
    for (int32_t i = 0; i < count; ++i) {
      int32_t code = 0;
      if (!(in >> code)) return exceptionRead(file, 4);
      (*target)->addAsLast(cvtFieldIndicatorFromV6(code));
    }
  }
  skipRest(in, 100);
  for (int32_t i = 0; i < p; ++i) {
    if (!wholeLine(in, line)) return exceptionRead(file, 6);
    addCopy(*names, trimmed(line).c_str());
    continuous->addAsLast(nullptr);
    discrete->addAsLast(nullptr);
  }
  // Index 0 is the whole input and index k is partition k - 1, the same numbering as in the record
  // loops below.
  QRXArray<int64_t> totals(0, capacityFor(p + 1));
  for (int32_t i = 0; i <= p; ++i) {
    int64_t frequency = 0;
    if (!(in >> frequency)) return exceptionRead(file, 7);
    totals.addAsLast(frequency);
  }

  for (int32_t fi = 0; fi < f; ++fi) {
    skipRest(in, 100);
    if (!wholeLine(in, line)) return exceptionRead(file, 8);
    const std::string fieldName = trimmed(line);
    int32_t type = -1;
    if (!(in >> type)) return exceptionRead(file, 8);
    if (type == QRX_FT_CONTINUOUS) {
      QRXNumericField* field = new QRXNumericField(fieldName.c_str(), 0, QRX_FT_CONTINUOUS);
      addOwnField(field);
      continuousFields->addAsLast(field);
      int32_t nb = 0;
      double lowest = 0, highest = 0;
      // This layout has the single form of a bucket count with a lowest and a highest limit; a
      // negative count is malformed here and does not announce limits.
      if (!(in >> nb >> lowest >> highest) || nb < 0) return exceptionRead(file, 642);
      for (int32_t k = 0; k <= p; ++k) {
        double mn = 0, mx = 0, sum = 0, squares = 0;
        // The total from the frequencies line is the default. In sub-version 1.1 the record
        // carries its own total, which replaces it.
        int64_t total = totals[k];
        if (!(in >> mn >> mx >> sum >> squares)) return exceptionRead(file, 675);
        if (v == 1 && !(in >> total)) return exceptionRead(file, 675);
        // The sum is formed in 64 bits because nb may be as large as INT32_MAX here.
        QRXArray<int64_t> frequencies(0, capacityFor(int64_t{nb} + 2));
        // Zeros are put in for the two outer buckets, which this layout lacks, so that the list
        // has the nb + 2 entries used elsewhere. Three buckets with 4, 5 and 6 become 0, 4, 5, 6,
        // 0.
        frequencies.addAsLast(0);
        for (int32_t b = 0; b < nb; ++b) {
          int64_t c = 0;
          if (!(in >> c)) return exceptionRead(file, 675);
          frequencies.addAsLast(c);
        }
        frequencies.addAsLast(0);
        if (!countsFit(frequencies)) return exceptionRead(file, 675);
        short status = 0;
        // The first record belongs to the field itself, the later ones to partition k - 1.
        if (k == 0) {
          status = field->setContStatistics(mn, mx, sum, nullptr, squares, nullptr, lowest, highest, nullptr,
                                            &frequencies, total, 0, 1);
        } else {
          std::unique_ptr<QRXContinuousStatistics> s(new QRXContinuousStatistics(
              status, mn, mx, sum, nullptr, squares, nullptr, lowest, highest, nullptr, &frequencies, total,
              fieldName.c_str(), 0, 1));
          // Refused statistics are not added; the unique_ptr frees them, and the status is
          // returned by the test after both branches.
          if (status >= 0) {
            if ((*continuous)[k - 1] == nullptr) {
              (*continuous)[k - 1] = new QRXArray<QRXContinuousStatistics*>(nullptr, capacityFor(f));
            }
            (*continuous)[k - 1]->addAsLast(s.get());
            s.release();  // held there now
          }
        }
        if (status < 0) return status;
      }
      continue;
    }
    QRXField* field = nullptr;
    int32_t n = 0, position = 0;
    const short read = readDiscreteField(in, file, type, fieldName, line, field, n, position);
    if (read < 0) return read;
    // With two values, a row in 1.1 reads "9 4 5", the total first; in 1.0 it is "4 5" and the
    // total 9 comes from the frequencies line.
    for (int32_t k = 0; k <= p; ++k) {
      int64_t total = totals[k];
      if (v == 1 && !(in >> total)) return exceptionRead(file, position);
      QRXArray<int64_t> counts(0, capacityFor(n));
      for (int32_t i = 0; i < n; ++i) {
        int64_t c = 0;
        if (!(in >> c)) return exceptionRead(file, position);
        counts.addAsLast(c);
      }
      if (!countsFit(counts)) return exceptionRead(file, position);
      if (k == 0) {
        // The out-of-range count is passed as 0, here and for the partitions, because the file has
        // none.
        const short set = field->setDiscrStatistics(&counts, 0, total);
        if (set < 0) return set;
        continue;
      }
      short status = 0;
      std::unique_ptr<QRXDiscreteStatistics> s(new QRXDiscreteStatistics(status, &counts, 0, total, field->getName()));
      if (status < 0) return status;
      if ((*discrete)[k - 1] == nullptr) (*discrete)[k - 1] = new QRXArray<QRXDiscreteStatistics*>(nullptr, capacityFor(f));
      (*discrete)[k - 1]->addAsLast(s.get());
      s.release();  // held there now
    }
  }
  if (in.fail()) {
    // A stream keeps a failed allocation to itself: the bad bit.
    if (in.bad()) QRXMsg::checkMemoryErrno();
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, file);
  }
  return 0;
}
