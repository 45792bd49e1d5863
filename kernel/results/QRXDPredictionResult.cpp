/*
 * Keeps a prediction result with its regions in memory and converts it to and from the V6 text.
 * loadResults looks at the first tokens and passes on to the reader for the old or the newer
 * layout; both get names and statistics from the base class first and then build a region per
 * name. saveResultsV6 writes the newer layout, and its order must match loadResultsV2up, because
 * values are recognised by their position. Arrays and texts are held by plain pointers, so each
 * method that replaces one has to keep the ownership right.
 */
#include "QRXDPredictionResult.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "QRXBuffer.h"
#include "QRXDClusteringResult.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXResultTexts.h"
#include "QRXV6Text.h"

using qrxv6::textOrEmpty;
using qrxv6::trimmed;

namespace {

template <class T>
QRXArray<T>* copyOrNull(const QRXArray<T>* a) {
  return a != nullptr ? new QRXArray<T>(*a) : nullptr;
}

// The copy is made before the old array goes, so a member may be passed to its own setter, and a
// failed allocation leaves the old array in place. A null argument clears the member.
template <class T>
void replaceCopy(QRXArray<T>*& member, const QRXArray<T>* given) {
  QRXArray<T>* copy = copyOrNull(given);
  delete member;
  member = copy;
}

// Takes blanks only and leaves the line end unread, because atLineEnd has to find it.
void skipBlanks(std::istream& in) {
  while (in.peek() == ' ') in.get();
}

// Tells whether the line holds anything more, without taking the line end itself. The end of the
// stream counts as a line end, so a last line without a newline works too.
bool atLineEnd(std::istream& in) {
  skipBlanks(in);
  const int c = in.peek();
  return c == '\n' || c == '\r' || c == std::char_traits<char>::eof();
}

}  // namespace

// --- regions ------------------------------------------------------------------------

QRXDRegion::QRXDRegion() {}

QRXDRegion::QRXDRegion(short& status, const char* name, QRXDPredictionResult* result, QRX_RegionType type)
    : QRXDBasicPartition(status, name, result), mvType(type) {
  // A region without a parent holds an empty text, not null, as setParentName does for a null
  // argument.
  mvParentName = qrxNewStr("");
}

QRXDRegion::QRXDRegion(short& status, const char* name, QRXDPredictionResult* result,
                       const QRXArray<QRXContinuousStatistics*>* continuous,
                       const QRXArray<QRXDiscreteStatistics*>* discrete, const QRXArray<double>* centers,
                       const QRXArray<double>* coVariances, const QRXArray<double>* variances,
                       const char* parentName, double weight, QRX_RegionType type)
    : QRXDBasicPartition(status, name, result, continuous, discrete), mvWeight(weight), mvType(type) {
  // Held here until every copy is made: the destructor does not run for a
  // constructor that fails.
  std::unique_ptr<char[]> parent(qrxNewStr(textOrEmpty(parentName)));
  // A null argument stays null in the region; the getters make an empty array when one is asked
  // for.
  std::unique_ptr<QRXArray<double>> c(copyOrNull(centers)), cv(copyOrNull(coVariances)), v(copyOrNull(variances));
  mvParentName = parent.release();
  mvCenters = c.release();
  mvCoVariances = cv.release();
  mvVariances = v.release();
}

QRXDRegion::~QRXDRegion() {
  delete mvCenters;
  delete mvCoVariances;
  delete mvVariances;
  delete[] mvParentName;
}

// The copy is taken before the delete, so the region's own parent name can be passed in.
void QRXDRegion::setParentName(const char* name) {
  char* copy = qrxNewStr(textOrEmpty(name));
  delete[] mvParentName;
  mvParentName = copy;
}

// Does not return null, but changes the region: a missing array becomes an empty one that the
// region owns. saveResultsV6 uses the OrNull form instead, as its region is const.
QRXArray<double>* QRXDRegion::getCenterCoordinates() {
  if (mvCenters == nullptr) mvCenters = new QRXArray<double>(0.0, 2);
  return mvCenters;
}

QRXArray<double>* QRXDRegion::getCoVariances() {
  if (mvCoVariances == nullptr) mvCoVariances = new QRXArray<double>(0.0, 2);
  return mvCoVariances;
}

QRXArray<double>* QRXDRegion::getVariances() {
  if (mvVariances == nullptr) mvVariances = new QRXArray<double>(0.0, 2);
  return mvVariances;
}

// Takes the arrays over without copying; null is allowed. They must not be arrays this region
// already holds, since the old ones are deleted first. The three share one type, so a wrong order
// would go unnoticed.
void QRXDRegion::takeArrays(QRXArray<double>* centers, QRXArray<double>* coVariances, QRXArray<double>* variances) {
  delete mvCenters;
  mvCenters = centers;
  delete mvCoVariances;
  mvCoVariances = coVariances;
  delete mvVariances;
  mvVariances = variances;
}

// --- the result ---------------------------------------------------------------------

QRXDPredictionResult::QRXDPredictionResult() {}

QRXDPredictionResult::QRXDPredictionResult(short& status, const char* modelName, const char* fileName,
                                           QRX_UseMode useMode)
    : QRXDBasicDescrStatsResult(status, modelName, fileName), mvUseMode(useMode) {
  version = 6.1;
}

// The Unread argument only selects this overload. It sets the object up without reading, and the
// two reading constructors delegate to it.
QRXDPredictionResult::QRXDPredictionResult(short& status, const char* fileName, Unread)
    : QRXDBasicDescrStatsResult(status, fileName) {
  version = 6.1;
}

// When loadResults runs, the delegated constructor has finished, so the object counts as
// constructed and its destructor runs even if the reading throws.
QRXDPredictionResult::QRXDPredictionResult(short& status, const char* fileName)
    : QRXDPredictionResult(status, fileName, Unread()) {
  if (status < 0) return;
  std::ifstream in(fileName);
  status = loadResults(in);
  if (status < 0) return;
  // Goes on reading where loadResults stopped on the same stream, so it needs a load that
  // succeeded.
  loadAfterSection(in);
}

// Reads the result section alone. The stream belongs to the caller, who can read on behind the
// section after a success.
QRXDPredictionResult::QRXDPredictionResult(short& status, std::istream& in, const char* fileName)
    : QRXDPredictionResult(status, fileName, Unread()) {
  if (status >= 0) status = loadResults(in);
}

QRXDPredictionResult::~QRXDPredictionResult() { freeMembers(); }

// Runs in the destructor and at the start of a load, so the pointers are set to null to make
// repeated calls harmless. Counts and other plain values keep what they hold, and the regions are
// not touched.
void QRXDPredictionResult::freeMembers() {
  delete[] mvPredictedFieldName;
  mvPredictedFieldName = nullptr;
  for (QRXArray<double>** a : {&mvQuantileLabels, &mvQuantiles, &mvOriginalQuantiles, &mvSectionRealArray}) {
    delete *a;
    *a = nullptr;
  }
  delete mvSectionLongs1;
  mvSectionLongs1 = nullptr;
  delete mvSectionLongs2;
  mvSectionLongs2 = nullptr;
  if (mvPredictedCategories != nullptr) {
    // The array holds plain pointers, so its strings have to be freed before the array itself.
    for (int32_t i = 0; i < mvPredictedCategories->size(); ++i) delete[] (*mvPredictedCategories)[i];
    delete mvPredictedCategories;
    mvPredictedCategories = nullptr;
  }
}

// Null removes the stored name but leaves the field indicators as they are. A real name also marks
// the field as predicted, which is what saveResultsXML searches for.
void QRXDPredictionResult::setPredictedFieldName(const char* fieldName) {
  char* copy = fieldName != nullptr ? qrxNewStr(fieldName) : nullptr;
  delete[] mvPredictedFieldName;
  mvPredictedFieldName = copy;
  if (fieldName != nullptr) setFieldIndicator(fieldName, QRX_FRI_PREDICTED);
}

// The stored name wins over the field found by its indicator. The text stays with the result or
// the field, so the caller must not delete it.
const char* QRXDPredictionResult::getPredictedFieldName() const {
  if (mvPredictedFieldName != nullptr) return mvPredictedFieldName;
  const QRXField* f = findFieldByIndicator(QRX_FRI_PREDICTED);
  return f != nullptr ? f->getName() : nullptr;
}

void QRXDPredictionResult::setQuantileLabels(const QRXArray<double>* a) { replaceCopy(mvQuantileLabels, a); }
void QRXDPredictionResult::setQuantiles(const QRXArray<double>* a) { replaceCopy(mvQuantiles, a); }
void QRXDPredictionResult::setOriginalQuantiles(const QRXArray<double>* a) { replaceCopy(mvOriginalQuantiles, a); }

// The caller owns the returned array but not the regions in it. Null means that there is no
// partition list; an array of size 0 means that no partition is a quantile region.
QRXArray<QRXDRegion*>* QRXDPredictionResult::getQuantileRegions() const {
  if (partitions == nullptr) return nullptr;
  QRXArray<QRXDRegion*>* out = new QRXArray<QRXDRegion*>(nullptr, 2);
  for (int32_t i = 0; i < partitions->size(); ++i) {
    QRXDRegion* r = getRegion(i);
    if (r->getRegionType() == QRX_RGT_QUANTILE) out->addAsLast(r);
  }
  return out;
}

// --- V6 --------------------------------------------------------------------------------

short QRXDPredictionResult::saveResultsV6(std::ostream& out) {
  // The classic locale gives a decimal point and no digit grouping whatever locale the program
  // uses. loadResults sets the same one.
  out.imbue(std::locale::classic());
  out.precision(16);
  if (out.good()) {
    writeCommonHeader(out);
    out << QRX_V6_PREDICTION_RESULTS << " 6.1\n";
    const short rc = QRXDBasicDescrStatsResult::saveResultsV6(out, mvLegacyCategoryCount);
    if (rc < 0) return rc;
    out << static_cast<int32_t>(mvUseMode);
    for (double r : mvSectionReals) out << ' ' << r;
    out << ' ' << mvSectionCount << ' ' << mvPredictedCategoryCount << '\n';
    out << mvSectionInt1 << ' ' << mvSectionInt2;
    // The name ends the line because it is read up to the line end and may contain blanks. Without
    // a name the line stops after the two numbers.
    if (mvPredictedFieldName != nullptr) out << ' ' << mvPredictedFieldName;
    out << '\n' << mvMeanPredicted << '\n';
    QRXArrayIO<int32_t>::saveNumeric(out, mvSectionLongs1);
    QRXArrayIO<int32_t>::saveNumeric(out, mvSectionLongs2);
    QRXArrayIO<double>::saveNumeric(out, mvSectionRealArray);
    out << "quantiles\n";
    QRXArrayIO<double>::saveNumeric(out, mvQuantileLabels);
    QRXArrayIO<double>::saveNumeric(out, mvQuantiles);
    QRXArrayIO<double>::saveNumeric(out, mvOriginalQuantiles);
    for (int32_t i = 0; i < getNbOfPartitions(); ++i) {
      const QRXDRegion* r = getRegion(i);
      // The seven numbers come first and the parent name last, since the reader takes the rest of
      // the line as the name.
      out << static_cast<int32_t>(r->getRegionType()) << ' ' << r->getWeight() << ' ' << r->getScore() << ' '
          << r->getRootMeanSquaredError() << ' ' << r->getAvgError() << ' ' << r->getMaxError() << ' '
          << r->getNormalizedError() << ' ' << textOrEmpty(r->getParentName()) << '\n';
      QRXArrayIO<double>::saveNumeric(out, r->centersOrNull());
      QRXArrayIO<double>::saveNumeric(out, r->coVariancesOrNull());
      QRXArrayIO<double>::saveNumeric(out, r->variancesOrNull());
    }
  }
  // Stream errors stay set, so this one test covers the writes above and also a stream that was
  // bad on entry and got no output.
  if (!out.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, textOrEmpty(resultFile));
  return 0;
}

short QRXDPredictionResult::save(std::fstream& file) {
  if (resultFile == nullptr || *resultFile == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2024);
  // Opening empties an existing file. A failed open is not tested here, because saveResultsV6
  // finds the stream not good and reports 2023. The file stays open so that save() can append the
  // remaining parts.
  file.open(resultFile, std::ios::in | std::ios::out | std::ios::trunc);
  return saveResultsV6(file);
}

short QRXDPredictionResult::save() {
  std::fstream file;
  const short rc = save(file);
  if (rc < 0) return rc;
  saveResultRest(file);
  const short embedded = saveEmbeddedData(file);
  if (embedded < 0) return embedded;
  file.close();
  // Closing writes out what is still buffered, so a full disk may show up only now; the test has
  // to follow close().
  if (file.fail()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, textOrEmpty(resultFile));
  return 0;
}

short QRXDPredictionResult::loadResults(std::istream& in) {
  if (!in.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, textOrEmpty(resultFile));
  in.imbue(std::locale::classic());
  QRXBuffer::clearAuxBuffer();
  // The oldest layout starts with this token, while the newer ones have the common header in front
  // of it. That is why the token is optional here and required after the header.
  if (QRXBuffer::checkOptionalToken(in, QRX_V6_PREDICTION_RESULTS)) {
    if (!QRXBuffer::checkToken(in, "1.0", QRX_SEV_ERROR)) return QRX_SEV_ERROR;
    version = 1.0;
    return loadResultsV1(in);
  }
  short rc = readCommonHeader(in);
  if (rc < 0) return rc;
  if (!QRXBuffer::checkToken(in, QRX_V6_PREDICTION_RESULTS, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  char* token = nullptr;
  QRXBuffer::readToken(in, token);
  std::string sectionVersion = token != nullptr ? token : "";
  delete[] token;
  // Drops leading blanks. For a token of blanks only, find_first_not_of gives npos and erase
  // empties the string.
  sectionVersion.erase(0, sectionVersion.find_first_not_of(' '));
  // A version text other than "2.0" is taken as 6.1.
  version = sectionVersion == "2.0" ? 2.0 : 6.1;
  rc = loadResultsV2up(in, sectionVersion);
  if (rc >= 0 && in.fail()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, textOrEmpty(resultFile));
  return rc;
}

// Reads in the order in which saveResultsV6 writes. After a failure the later steps are skipped by
// testing rc instead of returning, so that dispose() at the end is still reached.
short QRXDPredictionResult::loadResultsV2up(std::istream& in, const std::string& versionText) {
  freeMembers();
  const char* file = textOrEmpty(resultFile);
  QRXArray<char*>* names = nullptr;
  QRXArray<QRXArray<QRXContinuousStatistics*>*>* continuous = nullptr;
  QRXArray<QRXArray<QRXDiscreteStatistics*>*>* discrete = nullptr;
  int32_t fieldCount = 0;
  // Set up while the lists are still null and disposed of only after the last region has used
  // them.
  LoadedLists owned(fieldCount, names, continuous, discrete);
  short rc = QRXDBasicDescrStatsResult::loadResults(in, 2, mvLegacyCategoryCount, names, continuous, discrete,
                                                    fieldCount);
  initialized = 1;
  // The versions are compared as texts: "6.1" sorts after "2.0" and is current, while "2.0" itself
  // is not. The older layout has neither the mean nor the quantile part.
  const bool current = versionText.compare("2.0") > 0;
  if (rc >= 0) {
    int32_t mode = 0;
    if (!(in >> mode >> mvSectionReals[0] >> mvSectionReals[1] >> mvSectionReals[2] >> mvSectionReals[3])) {
      // The number differs from step to step, 800 to 840 in this method, and so marks the part
      // that could not be read.
      rc = exceptionRead(file, 800);
    }
    mvUseMode = static_cast<QRX_UseMode>(mode);
    // The line may end after the four reals; then the counts, the mean and the three arrays are
    // skipped together. The test has to come before >>, which would cross the line end and take
    // numbers from the next part.
    if (rc >= 0 && !atLineEnd(in)) {
      in >> mvSectionCount;
      // The same test for the second count: a line with only one count leaves
      // mvPredictedCategoryCount unchanged.
      if (!atLineEnd(in)) in >> mvPredictedCategoryCount;
      in >> mvSectionInt1 >> mvSectionInt2;
      if (!atLineEnd(in)) {
        std::string rest;
        // The rest of the line is the field name, so a name with inner blanks stays whole.
        std::getline(in, rest);
        const std::string fieldName = trimmed(rest);
        if (!fieldName.empty()) {
          mvPredictedFieldName = qrxNewStr(fieldName.c_str());
        }
      }
      if (current) in >> mvMeanPredicted;
      mvSectionLongs1 = QRXArrayIO<int32_t>::loadNumeric(in);
      mvSectionLongs2 = QRXArrayIO<int32_t>::loadNumeric(in);
      mvSectionRealArray = QRXArrayIO<double>::loadNumeric(in);
      if (in.fail()) rc = exceptionRead(file, 810);
    }
  }
  if (rc >= 0 && current) {
    std::string keyword;
    in >> keyword;
    mvQuantileLabels = QRXArrayIO<double>::loadNumeric(in);
    mvQuantiles = QRXArrayIO<double>::loadNumeric(in);
    mvOriginalQuantiles = QRXArrayIO<double>::loadNumeric(in);
    if (in.fail()) rc = exceptionRead(file, 820);
  }
  // The three lists run in parallel: entry i of each describes region i.
  for (int32_t i = 0; rc >= 0 && names != nullptr && i < names->size(); ++i) {
    short made = 0;
    // The type and the weight of 1 are only starting values, replaced once the region's line has
    // been read.
    QRXDRegion* region = new QRXDRegion(made, (*names)[i], this, (*continuous)[i], (*discrete)[i], nullptr,
                                        nullptr, nullptr, "", 1.0, QRX_RGT_BRANCH);
    // A region that failed is deleted here. One that was built goes with the result, so the read
    // failures below leave it alone.
    if (made < 0) {
      delete region;
      rc = made;
      break;
    }
    int32_t type = 0;
    double weight = 0, score = 0, rmse = 0, average = 0, most = 0, normalized = 0;
    if (!(in >> type >> weight >> score >> rmse >> average >> most >> normalized)) {
      rc = exceptionRead(file, 830);
      break;
    }
    std::string rest;
    std::getline(in, rest);
    region->setRegionType(static_cast<QRX_RegionType>(type));
    region->setWeight(weight);
    region->setScore(score);
    region->setRootMeanSquaredError(rmse);
    region->setAvgError(average);
    region->setMaxError(most);
    region->setNormalizedError(normalized);
    region->setParentName(trimmed(rest).c_str());
    // Each held until the region takes all three.
    std::unique_ptr<QRXArray<double>> centers(QRXArrayIO<double>::loadNumeric(in));
    std::unique_ptr<QRXArray<double>> coVariances(QRXArrayIO<double>::loadNumeric(in));
    std::unique_ptr<QRXArray<double>> variances(QRXArrayIO<double>::loadNumeric(in));
    // The argument order is that of the text: centers, covariances, variances.
    region->takeArrays(centers.release(), coVariances.release(), variances.release());
    if (in.fail()) {
      rc = exceptionRead(file, 840);
      break;
    }
  }
  owned.dispose();
  return rc;
}

// The old array form: the default element first, then the count.
static QRXArray<double>* loadOldArray(std::istream& in) {
  // For example "0 3 1.5 2 4" gives a default of 0 and the values 1.5, 2 and 4, and "0 0" gives an
  // empty array.
  double init = 0;
  int32_t n = 0;
  if (!(in >> init >> n) || n < 0) return nullptr;
  // The starting size is held between 2 and 1024, so a count of 5000 reserves 1024 and the array
  // grows as values really arrive.
  std::unique_ptr<QRXArray<double>> array(new QRXArray<double>(init, std::min(std::max(n, 2), 1024)));
  for (int32_t i = 0; i < n; ++i) {
    double v = 0;
    // The unique_ptr frees the partly filled array, and failbit stays set for the caller's
    // in.fail() test.
    if (!(in >> v)) return nullptr;
    array->addAsLast(v);
  }
  return array.release();
}

// The old layout wraps a clustering section and needs two passes. The first builds the regions and
// reads a score for each; the second returns to them for type, weight, parent name and arrays.
short QRXDPredictionResult::loadResultsV1(std::istream& in) {
  freeMembers();
  if (!QRXBuffer::checkToken(in, QRX_V6_CLUSTERING_RESULTS, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  static const char* const cvOld[] = {"1.0", "1.1"};
  static const int32_t cvOldValues[] = {0, 1};
  int32_t v = 0;
  // Turns the version text into the number that the base class reader gets: "1.0" gives 0 and
  // "1.1" gives 1.
  if (!QRXBuffer::checkTokens(in, 2, cvOld, cvOldValues, v, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  QRXArray<char*>* names = nullptr;
  QRXArray<QRXArray<QRXContinuousStatistics*>*>* continuous = nullptr;
  QRXArray<QRXArray<QRXDiscreteStatistics*>*>* discrete = nullptr;
  int32_t fieldCount = 0;
  LoadedLists owned(fieldCount, names, continuous, discrete);
  short rc = QRXDBasicDescrStatsResult::loadResultsV1(in, v, mvLegacyCategoryCount, names, continuous, discrete,
                                                      fieldCount);
  initialized = 1;
  for (int32_t i = 0; rc >= 0 && names != nullptr && i < names->size(); ++i) {
    short made = 0;
    QRXDRegion* region = new QRXDRegion(made, (*names)[i], this, (*continuous)[i], (*discrete)[i], nullptr,
                                        nullptr, nullptr, "", 1.0, QRX_RGT_BRANCH);
    double score = 0;
    in >> score;
    if (made < 0) {
      delete region;
      rc = made;
      break;
    }
    region->setScore(score);
    if (made != 0) break;
  }
  // Done before the first return below, so the second pass can leave early without releasing the
  // lists.
  owned.dispose();
  if (rc < 0) return rc;
  // Relies on the text giving the regions in the order in which getRegion counts them.
  for (int32_t i = 0; i < getNbOfPartitions(); ++i) {
    QRXDRegion* region = getRegion(i);
    int32_t type = 0;
    double weight = 0;
    if (!(in >> type >> weight)) return exceptionRead(textOrEmpty(resultFile), 850);
    std::string rest;
    std::getline(in, rest);
    region->setRegionType(static_cast<QRX_RegionType>(type));
    region->setWeight(weight);
    region->setParentName(trimmed(rest).c_str());
    QRXArray<double>* centers = loadOldArray(in);
    QRXArray<double>* coVariances = loadOldArray(in);
    QRXArray<double>* variances = loadOldArray(in);
    // Handed over before the stream is tested, so the arrays have an owner when the method returns
    // with an error. An array that could not be read arrives as null.
    region->takeArrays(centers, coVariances, variances);
    if (in.fail()) return exceptionRead(textOrEmpty(resultFile), 860);
  }
  return 0;
}
