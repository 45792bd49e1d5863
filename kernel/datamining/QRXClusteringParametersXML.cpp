// Reading clustering and demographic clustering parameters from a
// DataMining build document.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QRXClusteringParameters.h"
#include "QRXDClusteringResult.h"
#include "QRXDValueMapping.h"
#include "QRXDataInput.h"
#include "QRXMiningParamsTexts.h"
#include "qrxgDataMining.h"

using namespace qrxgDataMining;
using namespace qrxmp;

// Reads in layers: the base class first, then the cluster limit, the category matrices and the
// field usage entries. The first failure ends the read and leaves what was stored so far in the
// members, to be released with the object. The three per-field arrays are created only once every
// matrix has been read.
short QRXClusteringParameters::readParameterXML(const QRXGDataMining& root) {
  const short base = QRXMiningParameters::readParameterXML(root);
  trace(std::string(kBaseReadReturned) + std::to_string(base), QRXTRC_MOST);
  if (base < 0) return base;
  const QRXGMiningSettings* settings = firstMiningSettings(root);
  if (settings == nullptr || !settings->containsClusSettings()) return raise(2614);
  short rc = 0;
  const QRXGClusSettings& clus = settings->getClusSettings(rc);
  if (clus.containsMaxNumberOfClusters())
    mvMaxClusters = static_cast<int32_t>(clus.getMaxNumberOfClusters(rc));

  // Mappings that no entry takes are released at the end.
  std::vector<std::unique_ptr<QRXDValueMapping>> collected;
  for (uint32_t i = 0; i < settings->getNbOfCategoryMatrices(); ++i) {
    rc = 0;
    std::unique_ptr<QRXDValueMapping> mapping(newValueMappingXML(settings->getCategoryMatrix(i, rc)));
    if (mapping == nullptr) return QRX_SEV_ERROR;
    // Names must be distinct because usage entries refer to a matrix by name alone; a duplicate
    // ends the read with error 2608.
    for (const auto& earlier : collected) {
      if (sameName(earlier->getName(), mapping->getName()))
        return raise(2608, mapping->getName());
    }
    collected.push_back(std::move(mapping));
  }
  // Only the number of fields is needed. The list is the caller's to delete, while the fields in
  // it stay with the data source.
  QRXArray<QRXField*>* fields = mvDataSource->getFields();
  const int32_t n = fields->size();
  delete fields;
  mvWidthUnits = new QRXArray<int32_t>(0, n);
  mvDistanceUnits = new QRXArray<double>(-1.0, n);
  mvSimMatrices = new QRXArray<QRXDValueMapping*>(nullptr, n);

  for (uint32_t e = 0; e < settings->getNbOfFieldUsageEntries(); ++e) {
    rc = 0;
    const QRXGFieldUsageEntry& entry = settings->getFieldUsageEntry(e, rc);
    const QRXString fieldText = entry.getField(rc);
    const QRXString word = entry.containsUsageType() ? entry.getUsageTypeString(rc) : QRXString("system");
    // An entry without a usage type counts as "system". Any word but these three gives error 2645,
    // even when the field is not in the training data, since its position is looked up further
    // down.
    if (word.compare(QRXString("system")) != 0 && word.compare(QRXString("active")) != 0 &&
        word.compare(QRXString("supplementary")) != 0)
      return raise(2645, word.c_str(), fieldText.c_str());
    // -1.0 stands for "no scale given", so an entry that states -1.0 itself is treated as if it
    // had none.
    double scale = -1.0;
    QRXDValueMapping* taken = nullptr;
    if (entry.containsFieldUsageClus()) {
      const QRXGFieldUsageClus& usage = entry.getFieldUsageClus(rc);
      if (usage.containsSimilarityScale()) scale = usage.getSimilarityScale(rc);
      if (usage.containsSimilarityMatrix()) {
        const QRXString matrix = usage.getSimilarityMatrix(rc);
        if (matrix.length() > 0) {
          // Moving the unique_ptr changes the owner but not the mapping's address, so taken stays
          // valid. It leaves a null in collected, which is why later entries must test for null
          // before asking for a name.
          for (auto& mapping : collected) {
            if (mapping != nullptr && matrix.compare(QRXString(mapping->getName())) == 0) {
              taken = mapping.get();
              mvOwnedMatrices.push_back(std::move(mapping));
            }
          }
          // A matrix may serve several fields. If fields A and B both name M, A's entry moves M
          // into mvOwnedMatrices and B's entry finds it here; both slots then hold the same
          // pointer, with one owner.
          if (taken == nullptr) {
            for (const auto& owned : mvOwnedMatrices)
              if (matrix.compare(QRXString(owned->getName())) == 0) taken = owned.get();
          }
          if (taken == nullptr) return raise(2651, matrix.c_str(), fieldText.c_str());
        }
      }
    }
    const int32_t position = findTrainingField(fieldText.c_str());
    // An entry for a field outside the training data is skipped without error, but only after its
    // usage and matrix name were checked. A matrix it took stays in mvOwnedMatrices without a
    // slot.
    if (position < 0) continue;
    while (mvDistanceUnits->size() <= position) mvDistanceUnits->addAsLast(-1.0);
    while (mvSimMatrices->size() <= position) mvSimMatrices->addAsLast(nullptr);
    if (scale != -1.0) mvDistanceUnits->putAtPosition(position, scale);
    if (taken != nullptr) mvSimMatrices->putAtPosition(position, taken);
  }
  // The result must be of the clustering kind, so any result already present is released and
  // replaced.
  delete mvResult;
  mvResult = new QRXDClusteringResult();
  return 0;
}

// Adds the threshold and the value weightings to what the clustering read stored. The field usage
// entries are walked a second time, now only for their demographic part.
short QRXDemoClusteringParameters::readParameterXML(const QRXGDataMining& root) {
  const short read = QRXClusteringParameters::readParameterXML(root);
  trace("QRXClusteringParameters::readParameterXML returned " + std::to_string(read), QRXTRC_MOST);
  if (read < 0) return read;
  // Needs no null test: the clustering read has already refused a document without mining settings
  // or cluster settings.
  const QRXGMiningSettings* settings = firstMiningSettings(root);
  short rc = 0;
  const QRXGClusSettings& clus = settings->getClusSettings(rc);
  if (clus.containsDemClusSettings()) {
    const QRXGDemClusSettings& dem = clus.getDemClusSettings(rc);
    if (dem.containsSimilarityThreshold()) mvSimilarityThreshold = dem.getSimilarityThreshold(rc);
  }
  // The position in this list plus one is the weighting flag, so the order must match the
  // QRX_WeightingType values: "compLog" at index 2 gives flag 3.
  static const char* const kWords[] = {"log", "prob", "compLog", "compProb"};
  for (uint32_t e = 0; e < settings->getNbOfFieldUsageEntries(); ++e) {
    rc = 0;
    const QRXGFieldUsageEntry& entry = settings->getFieldUsageEntry(e, rc);
    if (!entry.containsFieldUsageClus()) continue;
    const QRXGFieldUsageClus& usage = entry.getFieldUsageClus(rc);
    if (!usage.containsFieldUsageDemClus()) continue;
    const QRXGFieldUsageDemClus& dem = usage.getFieldUsageDemClus(rc);
    if (!dem.containsValueWeighting()) continue;
    const QRXString fieldText = entry.getField(rc);
    const QRXString word = dem.getValueWeightingString(rc);
    int32_t flag = QRX_WT_NONE;
    for (int32_t w = 0; w < 4; ++w)
      if (word.compare(QRXString(kWords[w])) == 0) flag = w + 1;
    if (flag == QRX_WT_NONE) return raise(2656, word.c_str(), fieldText.c_str());
    // Created on the first valid weighting, so the array stays null when no entry gives one. It is
    // padded with QRX_WT_NONE below until the field's position exists.
    if (mvWeightingFlags == nullptr) mvWeightingFlags = new QRXArray<int32_t>(QRX_WT_NONE, 2);
    const int32_t position = findTrainingField(fieldText.c_str());
    if (position < 0) continue;
    while (mvWeightingFlags->size() <= position) mvWeightingFlags->addAsLast(QRX_WT_NONE);
    mvWeightingFlags->putAtPosition(position, flag);
  }
  return 0;
}

QRXDemoClusteringParameters::QRXDemoClusteringParameters(short& rc, const QRXGDataMining& root) {
  trace("Entering QRXDemoClusteringParameters ctor with XML settings", QRXTRC_BASIC);
  reinitStaticVars();
  short status = readParameterXML(root);
  trace("QRXDemoClusteringParameters::readParameterXML returned " + std::to_string(status), QRXTRC_MOST);
  // The settings text is written back only after a successful read; its status then becomes the
  // constructor's.
  if (status >= 0) status = keepMiningSettings(root);
  // Has to follow the read, which creates the result object that also receives the result type. It
  // runs after a failed read too, so callers must go by rc.
  setKind(QRX_MC_DEMOGR_CLUSTER, QRX_RT_DEMOGR_CLUSTER);
  trace("Leaving QRXDemoClusteringParameters ctor with rc=" + std::to_string(status), QRXTRC_BASIC);
  rc = status;
}
