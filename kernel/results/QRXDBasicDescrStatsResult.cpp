/*
 * Keeps a statistics result together with its partitions, each of which holds one statistics
 * object per field in the order of the result's discrete and continuous lists. A finished
 * partition enters the list of its result and leaves it again when destroyed, while the result
 * deletes those still listed. Records are counted from the current values of the result's fields,
 * one partition at a time, and completeStatistics follows the last one. Documents are read front
 * to model and written to a file that is committed at the end. The chi-square and F tests work on
 * the collected statistics, and their getNext calls continue from cursors set by getFirst.
 */
#include "QRXDBasicDescrStatsResult.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "QRXAtomicFile.h"
#include "QRXContinuousStatistics.h"
#include "QRXDStatisticalTests.h"
#include "QRXDOMDocument.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXResultDOM.h"
#include "QRXResultTexts.h"
#include "QRXUXMLostream.h"

using xercesc::DOMElement;

namespace {

const char* textOrEmpty(const char* t) { return t != nullptr ? t : ""; }

// Keeps null apart from an empty text. The copy is freed with delete[].
char* copyOrNull(const char* t) { return t != nullptr ? qrxNewStr(t) : nullptr; }

// Statistics with the same buckets as the field's own, no counts.
QRXContinuousStatistics* emptyLike(const QRXNumericField* field) {
  // Three cases: a field without statistics gives default ones; explicit bucket limits are taken
  // over as a list; otherwise the buckets are described by their number, width and outer limits.
  const QRXContinuousStatistics* s = field->getContStatistics();
  if (s == nullptr) return new QRXContinuousStatistics();
  const QRXArray<double>* limits = s->getBucketLimits();
  if (limits != nullptr && limits->size() > 0) return new QRXContinuousStatistics(limits, s->getBucketWidthUnit());
  return new QRXContinuousStatistics(s->getNumberOfBuckets(), s->getBucketWidth(), s->getLowestLimit(),
                                     s->getHighestLimit(), s->getBucketWidthUnit());
}

// Returns a std::string, so c_str() on it holds until the end of the message call it is used in.
std::string decimal(int64_t v) { return std::to_string(v); }

}  // namespace

// --- partitions --------------------------------------------------------------------------

QRXDBasicPartition::QRXDBasicPartition()
    : mvResult(nullptr), mvName(nullptr), mvDiscrete(nullptr), mvContinuous(nullptr) {}

// The filling constructors start from the empty partition, so that what
// they made is freed by the destructor when an allocation of theirs fails.
QRXDBasicPartition::QRXDBasicPartition(short& rc, const char* name, QRXDBasicDescrStatsResult* result)
    : QRXDBasicPartition() {
  // The name is set before the checks and stays even if they fail, but mvResult is still null
  // then, so a refused partition is in no list.
  mvName = copyOrNull(name);
  if (result == nullptr) {
    rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2069, textOrEmpty(name));
    return;
  }
  if (!result->isInitialized()) {
    rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2116, textOrEmpty(result->getName()), textOrEmpty(name));
    return;
  }
  // Set before the allocations below. Should one of them throw, the destructor looks for the
  // partition in the result's list, does not find it and goes on.
  mvResult = result;
  const QRXArray<QRXField*>* disc = result->getDiscreteFields();
  const QRXArray<QRXNumericField*>* cont = result->getContinuousFields();
  mvDiscrete = new QRXArray<QRXDiscreteStatistics*>(nullptr, disc != nullptr ? disc->size() : 2);
  mvContinuous = new QRXArray<QRXContinuousStatistics*>(nullptr, cont != nullptr ? cont->size() : 2);
  for (int32_t i = 0; disc != nullptr && i < disc->size(); ++i) mvDiscrete->addAsLast(new QRXDiscreteStatistics());
  // Continuous entries take the bucket layout of their field from the start, so that records can
  // be counted into the same buckets as the result's own.
  for (int32_t j = 0; cont != nullptr && j < cont->size(); ++j) mvContinuous->addAsLast(emptyLike((*cont)[j]));
  // Comes last, so the result does not list a half-filled partition.
  attach();
  rc = 0;
}

// Makes a partition from finished statistics, which are copied. The given arrays must run parallel
// to the result's field lists, with null for a field that has none. For active fields the buckets
// have to agree with those of the result, since the two are compared later; on the first mismatch
// everything copied is dropped and rc holds the error.
QRXDBasicPartition::QRXDBasicPartition(short& rc, const char* name, QRXDBasicDescrStatsResult* result,
                                       const QRXArray<QRXContinuousStatistics*>* continuous,
                                       const QRXArray<QRXDiscreteStatistics*>* discrete)
    : QRXDBasicPartition() {
  mvName = copyOrNull(name);
  if (result == nullptr) {
    rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2069, textOrEmpty(name));
    return;
  }
  if (!result->basicStatsComplete(1)) {
    rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2026, textOrEmpty(result->getName()));
    return;
  }
  const char* resultName = textOrEmpty(result->getName());
  // The list of active fields is freed here, the fields in it belong to the result.
  std::unique_ptr<QRXArray<QRXField*>> active(result->getActiveUniqueFields());
  int32_t activeDiscrete = 0;
  for (int32_t i = 0; i < active->size(); ++i) activeDiscrete += QRXDResult::isDiscreteType((*active)[i]);
  const int32_t activeContinuous = active->size() - activeDiscrete;
  const QRXArray<QRXField*>* disc = result->getDiscreteFields();
  const QRXArray<QRXNumericField*>* cont = result->getContinuousFields();
  const QRXArray<QRXFieldResIndicator>* discInd = result->getDiscFieldIndicators();
  const QRXArray<QRXFieldResIndicator>* contInd = result->getContFieldIndicators();
  // The copies are the partition's own from the start (the destructor
  // frees them); a partition that does not fit the result keeps none.
  QRXArray<QRXDiscreteStatistics*>* ds = mvDiscrete =
      new QRXArray<QRXDiscreteStatistics*>(nullptr, disc != nullptr ? disc->size() : 2);
  QRXArray<QRXContinuousStatistics*>* cs = mvContinuous =
      new QRXArray<QRXContinuousStatistics*>(nullptr, cont != nullptr ? cont->size() : 2);
  // Sets both members to null after freeing them, or the destructor would free them again. ds and
  // cs point to the freed lists after this, so each call is followed by a return.
  auto cleanup = [this]() {
    for (int32_t i = 0; i < mvDiscrete->size(); ++i) delete (*mvDiscrete)[i];
    for (int32_t i = 0; i < mvContinuous->size(); ++i) delete (*mvContinuous)[i];
    delete mvDiscrete;
    delete mvContinuous;
    mvDiscrete = nullptr;
    mvContinuous = nullptr;
  };
  int32_t copied = 0;
  for (int32_t i = 0; disc != nullptr && i < disc->size(); ++i) {
    const QRXDiscreteStatistics* given = discrete != nullptr ? (*discrete)[i] : nullptr;
    if (given == nullptr) {
      // An empty entry holds the place, keeping position i in step with field i.
      ds->addAsLast(new QRXDiscreteStatistics());
      continue;
    }
    const QRXField* f = (*disc)[i];
    if (discInd != nullptr && (*discInd)[i] >= 0) {
      const QRXDiscreteStatistics* own = f->getDiscrStatistics();
      const int32_t mine = given->getNumberOfBuckets();
      const int32_t theirs = own != nullptr ? own->getNumberOfBuckets() : 0;
      // Discrete statistics may have fewer buckets than the field has, but not more: with 4 in the
      // result, 3 pass and 5 end in message 2071.
      if (mine > theirs) {
        cleanup();
        rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2071, f->getName(), textOrEmpty(name),
                               decimal(mine).c_str(), resultName, decimal(theirs).c_str());
        return;
      }
    }
    ds->addAsLast(new QRXDiscreteStatistics(*given));
    ++copied;
  }
  if (copied < activeDiscrete) {
    cleanup();
    rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2070, textOrEmpty(name), decimal(copied).c_str(), resultName,
                           decimal(activeDiscrete).c_str());
    return;
  }
  copied = 0;
  for (int32_t j = 0; cont != nullptr && j < cont->size(); ++j) {
    const QRXContinuousStatistics* given = continuous != nullptr ? (*continuous)[j] : nullptr;
    const bool active = contInd == nullptr || (*contInd)[j] >= 0;
    // A continuous field that is not in use is copied without a check, and one without statistics
    // gets empty ones with the field's buckets. Neither counts as copied.
    if (given == nullptr || !active) {
      cs->addAsLast(given != nullptr ? new QRXContinuousStatistics(*given) : emptyLike((*cont)[j]));
      continue;
    }
    const QRXNumericField* f = (*cont)[j];
    const QRXContinuousStatistics* own = f->getContStatistics();
    if (own != nullptr) {
      char a[32], b[32];
      // Unlike discrete fields, continuous ones need exactly the same number of buckets, as a
      // bucket is known only by its position.
      if (given->getNumberOfBuckets() != own->getNumberOfBuckets()) {
        std::snprintf(a, sizeof a, "%i", static_cast<int>(given->getNumberOfBuckets()));
        std::snprintf(b, sizeof b, "%i", static_cast<int>(own->getNumberOfBuckets()));
        cleanup();
        rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2073, f->getName(), textOrEmpty(name), a, resultName, b);
        return;
      }
      // Equal numbers of buckets do not make equal buckets, so the outer limits are compared too,
      // each with its own message number. The tolerance is absolute: against a limit of 10, a
      // value of 10.0000005 passes and 10.00001 is refused.
      const struct {
        double mine, theirs;
        int32_t number;
      } limits[] = {{given->getLowestLimit(), own->getLowestLimit(), 2074},
                    {given->getHighestLimit(), own->getHighestLimit(), 2075}};
      for (const auto& l : limits) {
        if (std::fabs(l.mine - l.theirs) > 1e-6) {
          std::snprintf(a, sizeof a, "%g", l.mine);
          std::snprintf(b, sizeof b, "%g", l.theirs);
          cleanup();
          rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, l.number, f->getName(), textOrEmpty(name), a,
                                 resultName, b);
          return;
        }
      }
    }
    cs->addAsLast(new QRXContinuousStatistics(*given));
    ++copied;
  }
  // With three active continuous fields and statistics for two of them, copied is 2 and the
  // partition is refused.
  if (copied < activeContinuous) {
    cleanup();
    rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2072, textOrEmpty(name), decimal(copied).c_str(), resultName,
                           decimal(activeContinuous).c_str());
    return;
  }
  // Set only once all checks have passed, so a refused partition does not appear in the result.
  mvResult = result;
  attach();
  rc = 0;
}

// The list may be null, for instance in a result opened on an existing file, and is then made
// here. From now on the result deletes this partition unless it is deleted before, so it has to
// come from new.
void QRXDBasicPartition::attach() {
  if (mvResult->partitions == nullptr) mvResult->partitions = new QRXArray<QRXDBasicPartition*>(nullptr, 2);
  mvResult->partitions->addAsLast(this);
}

QRXDBasicPartition::~QRXDBasicPartition() {
  // Leaving the list first keeps the result from deleting this partition a second time. The result
  // must still exist at this point, which holds when it deletes its partitions itself.
  if (mvResult != nullptr && mvResult->partitions != nullptr) {
    const int32_t at = mvResult->partitions->find(this);
    if (at >= 0) mvResult->partitions->removeAtPosition(at);
  }
  delete[] mvName;
  if (mvDiscrete != nullptr) {
    for (int32_t i = 0; i < mvDiscrete->size(); ++i) delete (*mvDiscrete)[i];
    delete mvDiscrete;
  }
  if (mvContinuous != nullptr) {
    for (int32_t i = 0; i < mvContinuous->size(); ++i) delete (*mvContinuous)[i];
    delete mvContinuous;
  }
}

void QRXDBasicPartition::updateName(const char* name) {
  // Copied before the old name is freed, so the partition's own name may be passed in, and a
  // failed allocation leaves the old name in place.
  char* copy = copyOrNull(name);
  delete[] mvName;
  mvName = copy;
}

// Counts one record from what the result's fields hold at the moment, so the record has to be in
// those fields before the call. Discrete fields are counted by value index, continuous ones by
// value. An invalid value is passed on as well, with valid saying so.
void QRXDBasicPartition::updateStatistics() {
  if (mvResult == nullptr) return;
  const QRXArray<QRXField*>* disc = mvResult->getDiscreteFields();
  const QRXArray<QRXNumericField*>* cont = mvResult->getContinuousFields();
  for (int32_t i = 0; disc != nullptr && mvDiscrete != nullptr && i < disc->size(); ++i) {
    int32_t index = 0;
    const int valid = (*disc)[i]->getIndexValue(index);
    if ((*mvDiscrete)[i] != nullptr) (*mvDiscrete)[i]->update(index, valid, 1);
  }
  for (int32_t j = 0; cont != nullptr && mvContinuous != nullptr && j < cont->size(); ++j) {
    double value = 0;
    const int valid = (*cont)[j]->getRealValue(value);
    if ((*mvContinuous)[j] != nullptr) (*mvContinuous)[j]->update(value, valid, 1);
  }
}

void QRXDBasicPartition::completeStatistics() {
  for (int32_t i = 0; mvDiscrete != nullptr && i < mvDiscrete->size(); ++i) {
    if ((*mvDiscrete)[i] != nullptr) (*mvDiscrete)[i]->complete();
  }
  for (int32_t j = 0; mvContinuous != nullptr && j < mvContinuous->size(); ++j) {
    if ((*mvContinuous)[j] != nullptr) (*mvContinuous)[j]->complete();
  }
}

// The number of records in the partition: the total of the predicted field if the result has one,
// otherwise the largest total of all fields. Totals of 90, 100 and 97 give 100. If the predicted
// field has no statistics here, the answer is 0 and not the largest total.
int64_t QRXDBasicPartition::getFrequency() const {
  if (mvResult != nullptr) {
    if (const QRXField* predicted = mvResult->findFieldByIndicator(QRX_FRI_PREDICTED)) {
      if (QRXDResult::isDiscreteType(predicted)) {
        const QRXArray<QRXField*>* disc = mvResult->getDiscreteFields();
        // The cast only satisfies find, which compares pointers; the field is not changed.
        const int32_t i = disc != nullptr ? disc->find(const_cast<QRXField*>(predicted)) : -1;
        const QRXDiscreteStatistics* s = mvDiscrete != nullptr ? (*mvDiscrete)[i] : nullptr;
        return s != nullptr ? s->getTotalFrequency() : 0;
      }
      const QRXArray<QRXNumericField*>* cont = mvResult->getContinuousFields();
      int32_t j = -1;
      // The list holds QRXNumericField pointers and predicted is a plain QRXField, so the position
      // is searched by comparing addresses here.
      for (int32_t k = 0; cont != nullptr && k < cont->size(); ++k) {
        if ((*cont)[k] == predicted) j = k;
      }
      const QRXContinuousStatistics* s = mvContinuous != nullptr ? (*mvContinuous)[j] : nullptr;
      return s != nullptr ? s->getTotalFrequency() : 0;
    }
  }
  int64_t most = 0;
  for (int32_t i = 0; mvDiscrete != nullptr && i < mvDiscrete->size(); ++i) {
    if ((*mvDiscrete)[i] != nullptr) most = std::max(most, (*mvDiscrete)[i]->getTotalFrequency());
  }
  for (int32_t j = 0; mvContinuous != nullptr && j < mvContinuous->size(); ++j) {
    if ((*mvContinuous)[j] != nullptr) most = std::max(most, (*mvContinuous)[j]->getTotalFrequency());
  }
  return most;
}

// --- the result ----------------------------------------------------------------------------

QRXDBasicDescrStatsResult::QRXDBasicDescrStatsResult()
    : partitions(new QRXArray<QRXDBasicPartition*>(nullptr, 2)),
      cachedContinuousCount(-1),
      cachedDiscreteCount(-1),
      cachedPartitionCount(-1),
      fTestFirst(0),
      fTestSecond(0),
      chiSquareIndex(0),
      mvModelElement(nullptr) {}

// For a result that is to be filled. The name is set in any case; a null or empty file name gives
// error 2024.
QRXDBasicDescrStatsResult::QRXDBasicDescrStatsResult(short& rc, const char* modelName, const char* fileName)
    : QRXDBasicDescrStatsResult() {
  updateName(modelName);
  rc = fileName == nullptr || *fileName == '\0' ? QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2024)
                                                 : updateResultFile(fileName);
}

QRXDBasicDescrStatsResult::QRXDBasicDescrStatsResult(short& rc, const char* fileName)
    : QRXDBasicDescrStatsResult() {
  // A result on an existing file counts as initialized at once and starts without a partition
  // list; attach makes one when the first partition comes.
  delete partitions;
  partitions = nullptr;
  initialized = 1;
  rc = fileName == nullptr || *fileName == '\0' ? QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2024)
                                                 : updateResultFile(fileName);
}

// Within a destructor this reaches no override in a subclass, so a subclass has to free its own
// members.
QRXDBasicDescrStatsResult::~QRXDBasicDescrStatsResult() { resetMembers(); }

// Leaves partitions null, not empty. Deleting from the end works because each destructor shortens
// the list, which must therefore exist until the loop is done.
void QRXDBasicDescrStatsResult::resetMembers() {
  QRXDResult::resetMembers();
  if (partitions != nullptr) {
    // Each partition leaves the list when it is destroyed.
    while (partitions->size() > 0) delete (*partitions)[partitions->size() - 1];
    delete partitions;
    partitions = nullptr;
  }
}

// Unlike resetMembers, leaves an empty list ready for new partitions.
void QRXDBasicDescrStatsResult::resetResult() {
  resetMembers();
  partitions = new QRXArray<QRXDBasicPartition*>(nullptr, 2);
}

short QRXDBasicDescrStatsResult::exceptionRead(const char* fileName, int32_t position) {
  // A stream's reading keeps a failed allocation to itself: what is left of
  // it is the error number.
  QRXMsg::checkMemoryErrno();
  // The position follows the name in brackets: for "a.dat" and 12 the text is "a.dat  (12)".
  const std::string text = std::string(textOrEmpty(fileName)) + "  (" + std::to_string(position) + ")";
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, text.c_str());
}

// Takes the largest total over all fields, as fields may have counted different numbers of
// records; 0 if there are no statistics at all.
int64_t QRXDBasicDescrStatsResult::getTotalFrequency() const {
  int64_t most = 0;
  for (int32_t i = 0; discreteFields != nullptr && i < discreteFields->size(); ++i) {
    const QRXDiscreteStatistics* s = (*discreteFields)[i]->getDiscrStatistics();
    if (s != nullptr) most = std::max(most, s->getTotalFrequency());
  }
  for (int32_t j = 0; continuousFields != nullptr && j < continuousFields->size(); ++j) {
    const QRXContinuousStatistics* s = (*continuousFields)[j]->getContStatistics();
    if (s != nullptr) most = std::max(most, s->getTotalFrequency());
  }
  return most;
}

// Counts the current record into one partition; the caller chooses which. With three partitions
// the indexes 0 to 2 are valid and 3 gives error 2027.
short QRXDBasicDescrStatsResult::updateStatistics(int32_t index) {
  const int32_t p = getNbOfPartitions();
  if (index < 0 || index >= p) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2027, std::to_string(index).c_str(),
                             std::to_string(p).c_str());
  }
  (*partitions)[index]->updateStatistics();
  return 0;
}

void QRXDBasicDescrStatsResult::completeStatistics() {
  for (int32_t i = 0; i < getNbOfPartitions(); ++i) (*partitions)[i]->completeStatistics();
}

short QRXDBasicDescrStatsResult::saveResults(QRXUXMLostream& out) { return writeModelStats(out); }

// Writes the whole document to an atomic file, which takes effect only with commit. Every early
// return and every error in the statistics leaves it uncommitted, whereas a warning from
// writeModelStats does not prevent the commit and is returned.
short QRXDBasicDescrStatsResult::saveModelXML(const char* fileName) {
  QRXAtomicFile output(fileName);
  std::ofstream& file = output.stream();
  QRXUXMLostream out(file, 1);
  writeCommonXMLHeader(out, resultType);
  out.startElem("PMML");
  out.writeAttr("version", QRX_PMML_VERSION, 1);
  writePMMLHeader(out, "8.1");
  writeSettings(out);
  writeDataDictionary(out, 1);
  out.startElem("BivariateStats");
  out.writeAttr("modelName", textOrEmpty(name), 1);
  // Stops before the costly part if the stream has already failed.
  if (!file.good()) {
    out.flushPendingStuff(0);
    return QRX_SEV_ERROR;
  }
  writeMiningSchema(out);
  const short rc = writeModelStats(out);
  out.endElem("BivariateStats");
  out.endElem("PMML");
  out.flushPendingStuff(0);
  if (rc >= 0 && !output.commit()) return QRX_SEV_ERROR;
  return rc;
}

short QRXDBasicDescrStatsResult::loadResults(const QRXDMemData& data, const QRXLangContext* context) {
  QRXDOMDocument document;
  const short rc = QRXDOMDocument::parseDocument(data, 0, context, document);
  if (rc < 0) return rc;
  // Takes the first model and skips its ModelStats, so the fields and the schema are filled here
  // but not the statistics of that element.
  return readDataDictionaryMiningSchemaModelStats(document, 0, 0);
}

// The DOM way of reading the front of a document. Header, DataDictionary and a model are required,
// the build task and the transformations are optional. The result is emptied first, so a failure
// leaves just what was read before it.
short QRXDBasicDescrStatsResult::readDataDictionaryMiningSchemaModelStats(QRXDOMDocument& doc,
                                                                          int32_t modelIndex,
                                                                          int withModelStats) {
  resetResult();
  mvModelElement = nullptr;
  const DOMElement* root = doc.getDOMDocumentElement();
  const DOMElement* header = qrxresult::firstChildNamed(doc, root, "Header");
  if (header == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Header");
  short status = readPMMLHeader(doc, header);
  if (status < 0) return status;
  if (const DOMElement* task = qrxresult::nextSiblingNamed(header, "MiningBuildTask")) {
    status = readSettings(doc, task);
    if (status < 0) return status;
  }
  const DOMElement* dictionary = qrxresult::firstChildNamed(doc, root, "DataDictionary");
  if (dictionary == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "DataDictionary");
  status = readDataDictionary(doc, dictionary);
  if (status < 0) return status;
  DOMElement* model = nullptr;
  if (doc.getNextElementSibling(dictionary, model) < 0) model = nullptr;
  const DOMElement* transformations = nullptr;
  // The transformations are only noted here, to step over them to the models; they are read once a
  // model has been found.
  if (qrxresult::hasTag(doc, model, "TransformationDictionary")) {
    transformations = model;
    if (doc.getNextElementSibling(transformations, model) < 0) model = nullptr;
  }
  for (int32_t k = 0; k < modelIndex && model != nullptr; ++k) {
    DOMElement* next = nullptr;
    model = doc.getNextElementSibling(model, next) < 0 ? nullptr : next;
  }
  // An Extension may stand in the place of a model, but cannot be read as one.
  if (model == nullptr || qrxresult::hasTag(doc, model, "Extension")) {
    return XWrongType(QRX_SEV_ERROR, model, "Model");
  }
  // The element belongs to doc, so the pointer is good only as long as doc lives.
  mvModelElement = model;
  if (transformations != nullptr) {
    status = readTransfoDictionary(doc, transformations);
    if (status < 0) return status;
  }
  const DOMElement* schema = qrxresult::firstChildNamed(doc, model, "MiningSchema");
  if (schema != nullptr) {
    status = readMiningSchema(doc, schema);
    if (status < 0) return status;
  } else if (pmmlVersion >= 2.0) {
    return XWrongType(QRX_SEV_ERROR, nullptr, "MiningSchema");
  }
  if (withModelStats) {
    const DOMElement* stats = qrxresult::firstChildNamed(doc, model, "ModelStats");
    // Missing statistics give a warning, and the fields read so far are kept.
    status = stats != nullptr ? readModelStats(doc, stats) : XWrongType(QRX_SEV_WARNING, nullptr, "ModelStats");
  }
  return status;
}

// --- statistical tests ------------------------------------------------------------------

short QRXDBasicDescrStatsResult::chiSquareTest(const char* fieldName, QRXDChiSquareResult& result) {
  // Builds a contingency table with one row per partition and one column per value or bucket of
  // the field, then has it evaluated. The continuous fields are searched first. Until the field is
  // found, result is left as it was, so after 2170 or 2118 it still holds its former contents.
  if (fieldName == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_RESULT, 2170, "chiSquareTest");
  int32_t position = findIndexOfField(continuousFields, fieldName);
  const bool continuous = position >= 0;
  if (!continuous) position = findIndexOfField(discreteFields, fieldName);
  if (position < 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_RESULT, 2118, fieldName, textOrEmpty(name));
  result.reinit();
  result.setFieldName(fieldName);
  const int32_t partitionCount = getNbOfPartitions();
  if (continuous) {
    const QRXContinuousStatistics* s = (*continuousFields)[position]->getContStatistics();
    const QRXArray<int64_t>* f = s != nullptr ? s->getFrequencies() : nullptr;
    const int32_t k = f != nullptr ? f->size() : 0;
    for (int32_t i = 0; i < k; ++i) {
      char* text = nullptr;
      s->getBucketLimitsAsString(i, text);
      result.setOccuringValue(i, text, k);
    }
  } else {
    QRXField* field = (*discreteFields)[position];
    const QRXDiscreteStatistics* s = field->getDiscrStatistics();
    const QRXArray<int64_t>* f = s != nullptr ? s->getFrequencies() : nullptr;
    const int32_t k = f != nullptr ? f->size() : 0;
    if (k > 0) result.setOccuringValues(field->getAllStringValues());
  }
  // Counted apart from p, so that the rows follow each other without gaps: if the second of three
  // partitions is empty, rows 0 and 1 hold the partitions 0 and 2.
  int32_t row = 0;
  for (int32_t p = 0; p < partitionCount; ++p) {
    const QRXDBasicPartition* partition = (*partitions)[p];
    const QRXArray<int64_t>* frequencies = nullptr;
    int64_t total = 0;
    if (continuous) {
      const QRXContinuousStatistics* s =
          partition->getContinuousStatistics() != nullptr ? (*partition->getContinuousStatistics())[position] : nullptr;
      if (s != nullptr) {
        frequencies = s->getFrequencies();
        total = s->getSumOfFrequencies(0);
      }
    } else {
      const QRXDiscreteStatistics* s =
          partition->getDiscreteStatistics() != nullptr ? (*partition->getDiscreteStatistics())[position] : nullptr;
      if (s != nullptr) {
        frequencies = s->getFrequencies();
        total = s->getSumOfFrequencies();
      }
    }
    // A row without records would have expected counts of 0, by which the chi-square sum divides.
    if (frequencies == nullptr || frequencies->size() == 0 || total < 1) continue;
    const char* label = partition->getName();
    // A partition without a name is labelled with its index. The text is copied because the string
    // made from the number ends with this statement. The last argument is the number of all
    // partitions, an upper bound for the rows.
    result.setRowOfContingencyTable(row++, frequencies,
                                    qrxNewStr(label != nullptr ? label : std::to_string(p).c_str()), partitionCount);
  }
  return result.computeChiSquareTest(name);
}

// Compares the variances of two numeric fields. Here result is cleared before anything is checked,
// unlike in chiSquareTest. The names are looked up among the numeric fields alone, so the name of
// a categorical field gives error 2171 too.
short QRXDBasicDescrStatsResult::fTest(const char* name1, const char* name2, QRXDFTestResult& result) {
  result.reinit();
  if (name1 == nullptr || name2 == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_RESULT, 2170, "fTest");
  QRXNumericField* fields[2] = {nullptr, nullptr};
  const char* names[2] = {name1, name2};
  for (int k = 0; k < 2; ++k) {
    for (int32_t i = 0; i < fTestFieldCount() && fields[k] == nullptr; ++i) {
      QRXNumericField* f = fTestField(i);
      if (std::strcmp(f->getName(), names[k]) == 0) fields[k] = f;
    }
    if (fields[k] == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_RESULT, 2171, names[k], textOrEmpty(name));
  }
  int64_t count[2];
  double mean, variance[2];
  for (int k = 0; k < 2; ++k) {
    // The mean comes along with the other figures but is not used: the test needs just variance
    // and count.
    fields[k]->numericStats(count[k], mean, variance[k]);
    result.setNumFieldName(k + 1, names[k]);
  }
  result.setFields(variance[0], static_cast<int32_t>(count[0]), variance[1], static_cast<int32_t>(count[1]));
  return result.computeFTest();
}

// Counts the continuous fields and those discrete ones that are numeric. It has to agree with
// fTestField, which numbers the same fields.
int32_t QRXDBasicDescrStatsResult::fTestFieldCount() const {
  int32_t n = continuousFields != nullptr ? continuousFields->size() : 0;
  for (int32_t i = 0; discreteFields != nullptr && i < discreteFields->size(); ++i) {
    n += (*discreteFields)[i]->isNumeric() ? 1 : 0;
  }
  return n;
}

// Numbers the continuous fields first and the numeric discrete ones after them, skipping the
// others. With two continuous fields and the discrete fields city (categorical) and rooms
// (numeric), index 2 becomes 0, city is passed over and rooms is returned. Past the end the result
// is null.
QRXNumericField* QRXDBasicDescrStatsResult::fTestField(int32_t index) const {
  const int32_t nc = continuousFields != nullptr ? continuousFields->size() : 0;
  if (index < nc) return (*continuousFields)[index];
  index -= nc;
  for (int32_t i = 0; discreteFields != nullptr && i < discreteFields->size(); ++i) {
    QRXField* f = (*discreteFields)[i];
    if (!f->isNumeric()) continue;
    if (index-- == 0) return static_cast<QRXNumericField*>(f);
  }
  return nullptr;
}

// A count of -1, as set by the constructor, has not been taken yet; one that has been taken is
// kept for later calls.
void QRXDBasicDescrStatsResult::initFTestChiSquareVars() {
  if (cachedContinuousCount < 0) cachedContinuousCount = continuousFields != nullptr ? continuousFields->size() : 0;
  if (cachedDiscreteCount < 0) cachedDiscreteCount = discreteFields != nullptr ? discreteFields->size() : 0;
  if (cachedPartitionCount < 0) cachedPartitionCount = getNbOfPartitions();
}

// One test per field, but comparing needs at least two partitions: 3 continuous and 4 discrete
// fields give 7 with two partitions and 0 with one.
int32_t QRXDBasicDescrStatsResult::numberOfChiSquareResults() {
  initFTestChiSquareVars();
  return cachedPartitionCount >= 2 ? cachedContinuousCount + cachedDiscreteCount : 0;
}

int32_t QRXDBasicDescrStatsResult::numberOfFTestResults() {
  initFTestChiSquareVars();
  const int32_t a = fTestFieldCount();
  // Each pair of different fields once: 4 fields give 6 pairs, 0 or 1 field gives none.
  return a * (a - 1) / 2;
}

// Starts the walk over all fields and delivers the first result. The index is set to -1 because
// getNextChiSquareResult steps forward before it reads.
int QRXDBasicDescrStatsResult::getFirstChiSquareResult(short& rc, QRXDChiSquareResult& result) {
  initFTestChiSquareVars();
  if (cachedPartitionCount < 2) return 0;
  chiSquareIndex = -1;
  return getNextChiSquareResult(rc, result);
}

// Returns 1 while there was a field to test, even if the test failed: that is told by rc, which
// stays untouched when 0 is returned. Before the first call of getFirstChiSquareResult or one of
// the counting methods the cached partition count is -1, so this returns 0.
int QRXDBasicDescrStatsResult::getNextChiSquareResult(short& rc, QRXDChiSquareResult& result) {
  if (cachedPartitionCount < 2) return 0;
  ++chiSquareIndex;
  if (chiSquareIndex >= cachedContinuousCount + cachedDiscreteCount) return 0;
  // The index runs through the continuous fields and on into the discrete ones: with 2 continuous
  // fields, index 3 is the discrete field 1.
  const QRXField* f = chiSquareIndex < cachedContinuousCount
                          ? static_cast<const QRXField*>((*continuousFields)[chiSquareIndex])
                          : (*discreteFields)[chiSquareIndex - cachedContinuousCount];
  rc = chiSquareTest(f->getName(), result);
  return 1;
}

// Steps through the pairs with the second field behind the first. With 3 fields the pairs are
// (0,1), (0,2) and (1,2); the next step gives (2,3), which is past the end, and returns 0.
int QRXDBasicDescrStatsResult::getNextFTestFields(const char*& name1, const char*& name2) {
  const int32_t a = fTestFieldCount();
  ++fTestSecond;
  if (fTestSecond >= a) {
    ++fTestFirst;
    fTestSecond = fTestFirst + 1;
  }
  if (fTestFirst < 0 || fTestSecond >= a) return 0;
  name1 = fTestField(fTestFirst)->getName();
  name2 = fTestField(fTestSecond)->getName();
  return 1;
}

int QRXDBasicDescrStatsResult::getFirstFTestResult(short& rc, QRXDFTestResult& result) {
  initFTestChiSquareVars();
  // A position just before the first pair: the next step finds the second index past the end,
  // moves the first to 0 and the second to 1.
  fTestFirst = -1;
  fTestSecond = fTestFieldCount();
  return getNextFTestResult(rc, result);
}

// As with the chi-square results, 1 says that there was a pair left and rc says how its test went.
int QRXDBasicDescrStatsResult::getNextFTestResult(short& rc, QRXDFTestResult& result) {
  const char* a = nullptr;
  const char* b = nullptr;
  if (!getNextFTestFields(a, b)) return 0;
  rc = fTest(a, b, result);
  return 1;
}
