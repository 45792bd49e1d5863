/*
 * Keeps a clustering result with its clusters and moves it to and from the V6 text format; save
 * also writes it as XML. The clusters are partitions of the result. A cluster built for a result
 * enters the application list, the visualization list or both, according to its use mode, and its
 * destructor takes it out again. The lists only borrow the clusters, so they are freed before the
 * partitions. In the text format the order is the contract: the loader must read the arrays,
 * similarities and cluster lines exactly as the writer lays them out.
 */
#include "QRXDClusteringResult.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "QRXBuffer.h"
#include "QRXContinuousStatistics.h"
#include "QRXDMatrix.h"
#include "QRXDNormalizedField.h"
#include "QRXDRow.h"
#include "QRXDiscreteStatistics.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXResultTexts.h"
#include "QRXUXMLostream.h"

namespace {

const char* textOrEmpty(const char* t) { return t != nullptr ? t : ""; }

// An array read from a file is grown element by element: its length
// reserves nothing beyond this.
const int32_t cvCapacityCap = 1024;

template <class T>
QRXArray<T>* copyOrNull(const QRXArray<T>* a) {
  // An empty array is stored as null, so readers of the members see one form of "no values".
  return a != nullptr && a->size() > 0 ? new QRXArray<T>(*a) : nullptr;
}

template <class T>
void replaceCopy(QRXArray<T>*& member, const QRXArray<T>* given) {
  // The copy is made before the old array is deleted, so passing the member itself works, and a
  // failed allocation leaves the old array in place.
  QRXArray<T>* copy = copyOrNull(given);
  delete member;
  member = copy;
}

template <class T>
void replaceCopy(std::unique_ptr<QRXArray<T>>& member, const QRXArray<T>* given) {
  member.reset(copyOrNull(given));
}

}  // namespace

std::istream& operator>>(std::istream& in, QRX_WeightingType& type) {
  int32_t v = 0;
  // The enumeration is read as the integer that saveNumeric writes. When the read fails, type
  // keeps its value and the stream stays failed, which is what loadNumeric tests.
  if (in >> v) type = static_cast<QRX_WeightingType>(v);
  return in;
}

template <class T>
void QRXArrayIO<T>::saveNumeric(std::ostream& out, const QRXArray<T>* array) {
  // A null array is written as the length -1, which differs from an empty one, written as 0 and
  // its initial value. An array of 0.5 and 2 with initial value 0 becomes "2 0 0.5 2".
  if (array == nullptr) {
    out << "-1\n";
    return;
  }
  out << array->size() << ' ' << static_cast<double>(array->initValue());
  for (int32_t i = 0; i < array->size(); ++i) out << ' ' << (*array)[i];
  out << '\n';
}

// Enumerations are written as integers, to match the extraction operator above. This
// specialization has to stand before the explicit instantiation of the class below.
template <>
void QRXArrayIO<QRX_WeightingType>::saveNumeric(std::ostream& out, const QRXArray<QRX_WeightingType>* array) {
  if (array == nullptr) {
    out << "-1\n";
    return;
  }
  out << array->size() << ' ' << static_cast<int32_t>(array->initValue());
  for (int32_t i = 0; i < array->size(); ++i) out << ' ' << static_cast<int32_t>((*array)[i]);
  out << '\n';
}

template <class T>
QRXArray<T>* QRXArrayIO<T>::loadNumeric(std::istream& in) {
  int32_t n = 0;
  // Null is returned both for a stored -1 and for a failed read, so callers must look at the
  // stream to tell them apart.
  if (!(in >> n) || n < 0) return nullptr;
  T init{};
  if (!(in >> init)) return nullptr;
  // The starting capacity lies between 2 and cvCapacityCap: a length of 0 gives 2, and a length of
  // 5000 gives 1024, after which the array grows only as values really arrive.
  std::unique_ptr<QRXArray<T>> array(new QRXArray<T>(init, std::min(std::max(n, 2), cvCapacityCap)));
  for (int32_t i = 0; i < n; ++i) {
    T v{};
    // If the values end early, the unique_ptr frees the part already read.
    if (!(in >> v)) return nullptr;
    array->addAsLast(v);
  }
  return array.release();
}

// The member templates are defined in this source file, so other sources can link only against the
// types instantiated here; a new element type needs its own line.
template class QRXArrayIO<double>;
template class QRXArrayIO<QRX_WeightingType>;
template class QRXArrayIO<int32_t>;

// --- clusters -------------------------------------------------------------------------

QRXDCluster::QRXDCluster() {}

QRXDCluster::QRXDCluster(short& rc, const char* name, QRXDClusteringResult* result, QRX_ClusterUseMode mode)
    : QRXDBasicPartition(rc, name, result), mvUseMode(mode) {
  enterUseLists(rc, result);
}

QRXDCluster::QRXDCluster(short& rc, const char* name, QRXDClusteringResult* result,
                         const QRXArray<QRXContinuousStatistics*>* continuous,
                         const QRXArray<QRXDiscreteStatistics*>* discrete, QRX_ClusterUseMode mode)
    : QRXDBasicPartition(rc, name, result, continuous, discrete), mvUseMode(mode) {
  enterUseLists(rc, result);
}

void QRXDCluster::enterUseLists(short rc, QRXDClusteringResult* result) {
  // The Condorcet arrays are created even when construction has failed or there is no result, so
  // they start out empty and not null.
  mvDiscrCondorcet.reset(new QRXArray<double>(0.0, 2));
  mvContCondorcet.reset(new QRXArray<double>(0.0, 2));
  if (rc < 0 || result == nullptr) return;
  // Room in each list first: the cluster enters all the lists its mode
  // names or none, since a constructor that fails runs no destructor to
  // take it out again.
  QRXArray<QRXDCluster*>* lists[2] = {nullptr, nullptr};
  // The two tests leave out one list each: application mode skips the second, visualization mode
  // skips the first, and any other value enters both. The calls with null create a missing list
  // without adding an entry.
  if (mvUseMode != QRX_CUM_VISUALIZATION) {
    result->addToClustersForApplication(nullptr);
    lists[0] = result->mvForApplication;
  }
  if (mvUseMode != QRX_CUM_APPLICATION) {
    result->addToClustersForVisualization(nullptr);
    lists[1] = result->mvForVisualization;
  }
  for (QRXArray<QRXDCluster*>* list : lists)
    if (list != nullptr) list->resize(list->size() + 1);
  for (QRXArray<QRXDCluster*>* list : lists)
    if (list != nullptr) list->addAsLast(this);
}

QRXDCluster::~QRXDCluster() {
  // The use lists only lend the cluster: it leaves them here, so a removed
  // or destroyed cluster is never written or scored again.
  QRXDClusteringResult* owner = dynamic_cast<QRXDClusteringResult*>(getResult());
  if (owner != nullptr) {
    for (QRXArray<QRXDCluster*>* list : {owner->mvForApplication, owner->mvForVisualization}) {
      const int32_t at = list != nullptr ? list->find(this) : -1;
      if (at >= 0) list->removeAtPosition(at);
    }
  }
}

void QRXDCluster::setCenterVector(const QRXArray<double>* center) { replaceCopy(mvCenter, center); }

short QRXDCluster::setDiscrFieldCondorcetValues(const QRXArray<double>* values) {
  replaceCopy(mvDiscrCondorcet, values);
  return 0;
}

short QRXDCluster::setContFieldCondorcetValues(const QRXArray<double>* values) {
  replaceCopy(mvContCondorcet, values);
  return 0;
}

// Takes ownership of both arrays, unlike the setters above, which copy. The caller must not delete
// them afterwards; null is accepted and leaves the cluster without values.
void QRXDCluster::takeCondorcetValues(QRXArray<double>* continuous, QRXArray<double>* discrete) {
  mvContCondorcet.reset(continuous);
  mvDiscrCondorcet.reset(discrete);
}

short QRXDCluster::saveCenterVector(QRXUXMLostream& out) const {
  // The return value 1 says that there was no center and nothing was written; it is not an error.
  if (mvCenter == nullptr) return 1;
  qrxWriteArrayXML(out, mvCenter.get(), 0);
  return 0;
}

// --- the result -------------------------------------------------------------------------

QRXDClusteringResult::QRXDClusteringResult() { version = 8.1; }

QRXDClusteringResult::QRXDClusteringResult(short& rc, const char* modelName, const char* path)
    : QRXDBasicDescrStatsResult(rc, modelName, path) {
  version = 8.1;
}

// The Unread tag selects a constructor that sets up the base and the version but reads nothing.
// The two reading constructors delegate to it, so the object counts as constructed before they
// read, and its destructor runs if reading throws.
QRXDClusteringResult::QRXDClusteringResult(short& rc, const char* path, Unread)
    : QRXDBasicDescrStatsResult(rc, path) {
  version = 8.1;
}

QRXDClusteringResult::QRXDClusteringResult(short& rc, const char* path)
    : QRXDClusteringResult(rc, path, Unread()) {
  if (rc < 0) return;
  std::ifstream in(path);
  // A file that could not be opened is not tested here; loadResultsV6 reports it through its check
  // of the stream. What follows the section is read only if the section itself was loaded.
  rc = loadResultsV6(in);
  if (rc < 0) return;
  loadAfterSection(in);
}

QRXDClusteringResult::QRXDClusteringResult(short& rc, std::istream& in, const char* path)
    : QRXDClusteringResult(rc, path, Unread()) {
  // The caller's stream is left behind the section, and whatever follows is for the caller to
  // read; path goes only to the base class.
  if (rc >= 0) rc = loadResultsV6(in);
}

QRXDClusteringResult::~QRXDClusteringResult() {
  freeMembers();
  // The clusters go with the partitions; the use lists must be gone first.
  resetMembers();
}

// Frees what the result itself owns. The elements of the center fields and compare tables are
// deleted with their arrays, but of the use lists only the lists, since the clusters belong to the
// partitions. Pointers are set to null, so the method can be called repeatedly, as a load followed
// by the destructor does.
void QRXDClusteringResult::freeMembers() {
  for (QRXArray<double>** a : {&mvDiscrWeights, &mvContWeights, &mvDiscrUnits, &mvContUnits, &mvDiscrCondorcet,
                               &mvContCondorcet}) {
    delete *a;
    *a = nullptr;
  }
  delete mvDiscrWeighting;
  mvDiscrWeighting = nullptr;
  delete mvContWeighting;
  mvContWeighting = nullptr;
  delete mvForApplication;
  mvForApplication = nullptr;
  delete mvForVisualization;
  mvForVisualization = nullptr;
  if (mvCenterFields != nullptr) {
    for (int32_t i = 0; i < mvCenterFields->size(); ++i) delete (*mvCenterFields)[i];
    delete mvCenterFields;
    mvCenterFields = nullptr;
  }
  if (mvCompareTables != nullptr) {
    for (int32_t i = 0; i < mvCompareTables->size(); ++i) delete (*mvCompareTables)[i];
    delete mvCompareTables;
    mvCompareTables = nullptr;
  }
  delete[] mvDefaultCompare;
  mvDefaultCompare = nullptr;
  mvSimilarities = QRXMatrix<double>();
}

// This setter and those that follow keep a copy, and the caller keeps its own array. Null or an
// empty array clears the member.
short QRXDClusteringResult::setDiscrFieldWeights(const QRXArray<double>* a) {
  replaceCopy(mvDiscrWeights, a);
  return 0;
}
short QRXDClusteringResult::setContFieldWeights(const QRXArray<double>* a) {
  replaceCopy(mvContWeights, a);
  return 0;
}
short QRXDClusteringResult::setDiscrFieldDistanceUnits(const QRXArray<double>* a) {
  replaceCopy(mvDiscrUnits, a);
  return 0;
}
short QRXDClusteringResult::setContFieldDistanceUnits(const QRXArray<double>* a) {
  replaceCopy(mvContUnits, a);
  return 0;
}
short QRXDClusteringResult::setDiscrFieldCondorcetValues(const QRXArray<double>* a) {
  replaceCopy(mvDiscrCondorcet, a);
  return 0;
}
short QRXDClusteringResult::setContFieldCondorcetValues(const QRXArray<double>* a) {
  replaceCopy(mvContCondorcet, a);
  return 0;
}
short QRXDClusteringResult::setDiscrValueWeightingTypes(const QRXArray<QRX_WeightingType>* a) {
  replaceCopy(mvDiscrWeighting, a);
  return 0;
}
short QRXDClusteringResult::setContValueWeightingTypes(const QRXArray<QRX_WeightingType>* a) {
  replaceCopy(mvContWeighting, a);
  return 0;
}

short QRXDClusteringResult::setAndManageCenterFields(QRXArray<QRXDNormalizedField*>* fields) {
  // The result takes over the array and its elements. Without this test, passing the array already
  // held would delete it and then store the dangling pointer.
  if (fields == mvCenterFields) return 0;
  if (mvCenterFields != nullptr) {
    for (int32_t i = 0; i < mvCenterFields->size(); ++i) delete (*mvCenterFields)[i];
    delete mvCenterFields;
  }
  mvCenterFields = fields;
  return 0;
}

short QRXDClusteringResult::setAndManageCompareTables(QRXArray<QRXDSymmMatrix<double>*>* tables) {
  if (tables == mvCompareTables) return 0;
  if (mvCompareTables != nullptr) {
    for (int32_t i = 0; i < mvCompareTables->size(); ++i) delete (*mvCompareTables)[i];
    delete mvCompareTables;
  }
  mvCompareTables = tables;
  return 0;
}

short QRXDClusteringResult::setClusterSimilarities(const QRXMatrix<double>& m) {
  const int32_t n = m.getNbRows();
  int symmetric = n == m.getNbColumns();
  // Indices of this matrix start at 1, and the lower triangle is compared with the upper: for n =
  // 3 the pairs are (2,1), (3,1) and (3,2). The comparison is exact, so values that differ by
  // rounding, or a NaN off the diagonal, make the matrix unsymmetric.
  for (int32_t i = 1; symmetric && i <= n; ++i) {
    for (int32_t j = 1; symmetric && j < i; ++j) symmetric = m.getValue(i, j) == m.getValue(j, i);
  }
  if (!symmetric) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2080, textOrEmpty(name));
  // The size is checked against the clusters in the visualization list at the time of the call, so
  // they should be entered first. More rows than clusters are accepted; fewer are an error.
  const int32_t clusters = mvForVisualization != nullptr ? mvForVisualization->size() : 0;
  if (n < clusters) {
    char rows[16], count[16];
    std::snprintf(rows, sizeof rows, "%i", static_cast<int>(n));
    std::snprintf(count, sizeof count, "%i", static_cast<int>(clusters));
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2081, rows, textOrEmpty(name), count);
  }
  // Stored only after both checks, so a refused matrix leaves the previous one in place.
  mvSimilarities = m;
  return 0;
}

short QRXDClusteringResult::setNbOfPasses(int32_t n) {
  if (n <= 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", static_cast<int>(n));
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2079, text, textOrEmpty(name));
  }
  mvNbOfPasses = n;
  return 0;
}

const QRXArray<QRXDCluster*>* QRXDClusteringResult::getClusters(QRX_ClusterUseMode mode) const {
  if (mode == QRX_CUM_VISUALIZATION) return mvForVisualization;
  if (mode == QRX_CUM_APPLICATION) return mvForApplication;
  // All clusters: the partitions, seen as the clusters they are.
  mvAllClusters.removeAll();
  // The array is a member that is refilled on each such call, so the returned pointer shows the
  // clusters as of the latest call and must not be kept across another one. The cast requires that
  // every partition of this result is a QRXDCluster.
  for (int32_t i = 0; i < getNbOfPartitions(); ++i) {
    mvAllClusters.addAsLast(static_cast<QRXDCluster*>((*partitions)[i]));
  }
  return partitions != nullptr ? &mvAllClusters : nullptr;
}

void QRXDClusteringResult::addToClustersForApplication(QRXDCluster* cluster) {
  // The list is created at first use; called with null, the method does just that, which
  // enterUseLists relies on.
  if (mvForApplication == nullptr) mvForApplication = new QRXArray<QRXDCluster*>(nullptr, 2);
  if (cluster != nullptr) mvForApplication->addAsLast(cluster);
}

void QRXDClusteringResult::addToClustersForVisualization(QRXDCluster* cluster) {
  if (mvForVisualization == nullptr) mvForVisualization = new QRXArray<QRXDCluster*>(nullptr, 2);
  if (cluster != nullptr) mvForVisualization->addAsLast(cluster);
}

// A removed cluster leaves the use lists too (its destructor sees to it):
// a dangling entry there would be written and scored after it is gone.
void QRXDClusteringResult::removeEmptyClusters() {
  for (int32_t i = 0; partitions != nullptr && i < partitions->size();) {
    QRXDBasicPartition* p = (*partitions)[i];
    if (p->getFrequency() <= 0) {
      // The loop depends on the destructor taking the partition out of partitions. Positions
      // change with that, so the scan starts again from the front.
      delete p;
      i = 0;
    } else {
      ++i;
    }
  }
}

// --- V6 ------------------------------------------------------------------------------------

short QRXDClusteringResult::save() {
  if (resultFile == nullptr || *resultFile == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2024);
  // Opening with trunc creates the file or empties an existing one, so the old content is gone
  // before the first write.
  std::fstream file(resultFile, std::ios::in | std::ios::out | std::ios::trunc);
  file.precision(16);
  if (!file.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, resultFile);
  short rc = 0;
  {
    // The XML stream writes to the same file. It is flushed and destroyed at the end of this
    // block, before the rest is appended directly, so that no buffered XML lands behind it.
    QRXUXMLostream xml(file, 1);
    rc = saveResults(xml);
    xml.flushPendingStuff(0);
  }
  if (rc < 0) return rc;
  saveResultRest(file);
  rc = saveEmbeddedData(file);
  if (rc < 0) return rc;
  // Closing writes out what is still buffered, so a full disk may show only now; the state is
  // therefore tested after the close.
  file.close();
  if (file.fail()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, resultFile);
  return 0;
}

short QRXDClusteringResult::saveResultsV6(std::ostream& out) {
  // The classic locale keeps the decimal point and leaves out digit grouping, whatever the global
  // locale is; the loader sets the same one.
  out.imbue(std::locale::classic());
  out << QRX_V6_CLUSTERING_RESULTS << " 6.2\n";
  if (!out.good()) return QRX_SEV_ERROR;
  const short rc = QRXDBasicDescrStatsResult::saveResultsV6(out, mvScore);
  if (rc < 0) return rc;
  out << "weighting-flags\n";
  // From here on the order is fixed by loadResultsV6, with continuous before discrete in each
  // pair. A change here needs the same change there.
  QRXArrayIO<double>::saveNumeric(out, mvContWeights);
  QRXArrayIO<double>::saveNumeric(out, mvDiscrWeights);
  QRXArrayIO<QRX_WeightingType>::saveNumeric(out, mvContWeighting);
  QRXArrayIO<QRX_WeightingType>::saveNumeric(out, mvDiscrWeighting);
  mvSimilarities.save(out);
  QRXArrayIO<double>::saveNumeric(out, mvContUnits);
  QRXArrayIO<double>::saveNumeric(out, mvDiscrUnits);
  QRXArrayIO<double>::saveNumeric(out, mvContCondorcet);
  QRXArrayIO<double>::saveNumeric(out, mvDiscrCondorcet);
  out << mvAccuracy << '\n' << mvNbOfPasses << '\n';
  for (int32_t i = 0; i < getNbOfPartitions(); ++i) {
    const QRXDCluster* c = static_cast<const QRXDCluster*>((*partitions)[i]);
    // One line for score and mode, then the two Condorcet arrays. No name is written here: the
    // loader pairs these entries with the loaded names by position.
    out << ' ' << c->getScore() << ' ' << static_cast<int32_t>(c->getUseMode()) << '\n';
    QRXArrayIO<double>::saveNumeric(out, c->getContFieldCondorcetValues());
    QRXArrayIO<double>::saveNumeric(out, c->getDiscrFieldCondorcetValues());
  }
  return rc;
}

short QRXDClusteringResult::loadResultsV6(std::istream& in) {
  const char* file = textOrEmpty(resultFile);
  if (!in.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, file);
  in.imbue(std::locale::classic());
  QRXBuffer::clearAuxBuffer();
  // A stream that begins with the section token is in the old layout, version 1.0 or 1.1, passed
  // on as 0 or 1. Otherwise the common header comes first and the token after it.
  if (QRXBuffer::checkOptionalToken(in, QRX_V6_CLUSTERING_RESULTS)) {
    static const char* const cvOld[] = {"1.0", "1.1"};
    static const int32_t cvOldValues[] = {0, 1};
    int32_t v = 0;
    if (!QRXBuffer::checkTokens(in, 2, cvOld, cvOldValues, v, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
    return loadResultsV1(in, v);
  }
  short rc = readCommonHeader(in);
  if (rc < 0) return rc;
  if (!QRXBuffer::checkToken(in, QRX_V6_CLUSTERING_RESULTS, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  char* token = nullptr;
  QRXBuffer::readToken(in, token);
  std::string sectionVersion = token != nullptr ? token : "";
  delete[] token;
  // The token may carry leading blanks: " 6.1" becomes "6.1". A token of blanks only becomes empty
  // and, like any other unlisted text, counts as 6.2.
  sectionVersion.erase(0, sectionVersion.find_first_not_of(' '));
  if (sectionVersion == "2.0") {
    version = 2.0;
  } else if (sectionVersion == "6.1") {
    version = 6.1;
  } else {
    version = 6.2;
  }
  // The arrays below are assigned without deleting old ones, so the members must be null before
  // the section is read.
  freeMembers();
  double value = 0;
  QRXArray<char*>* names = nullptr;
  QRXArray<QRXArray<QRXContinuousStatistics*>*>* continuous = nullptr;
  QRXArray<QRXArray<QRXDiscreteStatistics*>*>* discrete = nullptr;
  int32_t fieldCount = 0;
  LoadedLists owned(fieldCount, names, continuous, discrete);
  rc = QRXDBasicDescrStatsResult::loadResults(in, 2, value, names, continuous, discrete, fieldCount);
  mvScore = value;
  initialized = 1;
  // The body's settings text ends with its own line end.
  if (rc >= 0 && sectionVersion.compare("2.0") > 0) {
    if (in.peek() == '\n') in.get();
    // The line "weighting-flags" has exactly 15 characters, so this skips the word and stops
    // before its line end, which the next numeric read passes over as white space. Section version
    // 2.0 has neither this line nor the four arrays.
    in.ignore(15, '\n');
    mvContWeights = QRXArrayIO<double>::loadNumeric(in);
    mvDiscrWeights = QRXArrayIO<double>::loadNumeric(in);
    mvContWeighting = QRXArrayIO<QRX_WeightingType>::loadNumeric(in);
    mvDiscrWeighting = QRXArrayIO<QRX_WeightingType>::loadNumeric(in);
  }
  if (rc >= 0) {
    if (mvSimilarities.load(in) != 0) rc = exceptionRead(file, 700);
  }
  if (rc >= 0) {
    mvContUnits = QRXArrayIO<double>::loadNumeric(in);
    mvDiscrUnits = QRXArrayIO<double>::loadNumeric(in);
    mvContCondorcet = QRXArrayIO<double>::loadNumeric(in);
    mvDiscrCondorcet = QRXArrayIO<double>::loadNumeric(in);
    int32_t passes = 0;
    // The arrays above may come back null for a stored -1 or a failed read. A failed stream keeps
    // failing, so this read catches an error in any of the four.
    if (!(in >> mvAccuracy >> passes)) rc = exceptionRead(file, 710);
    mvNbOfPasses = passes;
  }
  if (rc >= 0) {
    const int32_t n = names != nullptr ? names->size() : 0;
    mvForApplication = new QRXArray<QRXDCluster*>(nullptr, std::min(std::max(n, 2), cvCapacityCap));
    mvForVisualization = new QRXArray<QRXDCluster*>(nullptr, std::min(std::max(n, 2), cvCapacityCap));
    for (int32_t i = 0; i < n; ++i) {
      double score = 0;
      if (!(in >> score)) {
        rc = exceptionRead(file, 720);
        break;
      }
      int32_t mode = 0;
      while (in.peek() == ' ') in.get();
      // The mode is optional: when the line ends right after the score, mode stays 0.
      if (in.peek() != '\n' && !(in >> mode)) {
        rc = exceptionRead(file, 720);
        break;
      }
      short made = 0;
      // The cluster attaches itself to this result and its use lists during construction, so the
      // pointer is not stored here; it is deleted here only when construction fails.
      QRXDCluster* cluster = new QRXDCluster(made, (*names)[i], this, (*continuous)[i], (*discrete)[i],
                                             static_cast<QRX_ClusterUseMode>(mode));
      if (made < 0) {
        delete cluster;
        rc = made;
        break;
      }
      cluster->setScore(score);
      std::unique_ptr<QRXArray<double>> cont(QRXArrayIO<double>::loadNumeric(in));
      std::unique_ptr<QRXArray<double>> disc(QRXArrayIO<double>::loadNumeric(in));
      cluster->takeCondorcetValues(cont.release(), disc.release());
      // Null alone does not show an error, so the stream is tested after both arrays. The cluster
      // stays with the result in that case.
      if (in.fail()) {
        rc = exceptionRead(file, 730);
        break;
      }
    }
  }
  // The loop above leaves with break and not return, so that the loaded lists are disposed of on
  // failure as well.
  owned.dispose();
  if (rc < 0) return rc;

  // Older runs kept the similarity threshold in the settings text, on the
  // ninth line from the end.
  if (miningSettings != nullptr && (version < 6.2 || std::strstr(miningSettings, "-scoreas6.1") != nullptr)) {
    const std::string text = miningSettings;
    size_t ends[9];
    int32_t found = 0;
    for (size_t i = text.size(); i > 0 && found < 9; --i) {
      // Positions of line ends are collected from the back, ends[0] being the last one, and at
      // most nine fit the array.
      if (text[i - 1] == '\n') ends[found++] = i - 1;
    }
    if (found == 9 && ends[8] != 0) {
      // The number lies between the ninth and the eighth line end from the back. In
      // "x\n0.5\nb\nc\nd\ne\nf\ng\nh\n" these are at 1 and 5, so three characters from position 2
      // give "0.5". With fewer line ends, or text that does not convert, the threshold keeps its
      // value.
      const std::string number = text.substr(ends[8] + 1, ends[7] - ends[8] - 1);
      int status = 0;
      const double threshold = qrxStringToRealC(number.c_str(), status);
      if (status == 1) mvSimThreshold = threshold;
    }
  }
  return rc;
}

short QRXDClusteringResult::loadResultsV1(std::istream& in, int32_t subVersion) {
  freeMembers();
  double value = 0;
  QRXArray<char*>* names = nullptr;
  QRXArray<QRXArray<QRXContinuousStatistics*>*>* continuous = nullptr;
  QRXArray<QRXArray<QRXDiscreteStatistics*>*>* discrete = nullptr;
  int32_t fieldCount = 0;
  LoadedLists owned(fieldCount, names, continuous, discrete);
  short rc = QRXDBasicDescrStatsResult::loadResultsV1(in, subVersion, value, names, continuous, discrete, fieldCount);
  mvScore = value;
  initialized = 1;
  for (int32_t i = 0; rc >= 0 && names != nullptr && i < names->size(); ++i) {
    // This layout is read without a use mode, so each cluster serves both uses. Construction
    // reports straight into rc, which also ends the loop.
    QRXDCluster* cluster = new QRXDCluster(rc, (*names)[i], this, (*continuous)[i], (*discrete)[i], QRX_CUM_BOTH);
    if (rc < 0) {
      delete cluster;
      break;
    }
    double score = 0;
    // Only a score follows for each cluster here. If it cannot be read, the cluster just built
    // remains with the result, and the break still leads to the disposal below.
    if (!(in >> score)) {
      rc = exceptionRead(textOrEmpty(resultFile), 720);
      break;
    }
    cluster->setScore(score);
  }
  owned.dispose();
  return rc;
}
