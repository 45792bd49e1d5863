// Reading the common part of a DataMining document into the parameters.

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QRXConfinedPath.h"
#include "QRXDNameMapping.h"
#include "QRXDResult.h"
#include "QRXDTaxonomy.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMiningParameters.h"
#include "QRXMiningParamsTexts.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "qrxgDataMining.h"

using namespace qrxgDataMining;
using namespace qrxmp;

namespace {

std::string str(const QRXString& s) { return std::string(s.c_str(), s.length()); }

// The first MiningData of the task whose name is wanted; null after 2620
// (a MiningData without name) or 2611.
const QRXGMiningData* findMiningData(const QRXGMiningTask& task, const QRXString& wanted) {
  // A nameless element ends the search only if it comes before the match. The returned pointer
  // leads into the task, so it must not outlive the document.
  for (uint32_t i = 0; i < task.getNbOfMiningData(); ++i) {
    short rc = 0;
    const QRXGMiningData& data = task.getMiningData(i, rc);
    const QRXString name = data.getName(rc);
    if (rc < 0) {
      raise(2620);
      return nullptr;
    }
    if (name.compare(wanted) == 0) return &data;
  }
  raise(2611, wanted.c_str());
  return nullptr;
}

// Decides where a field is cast to QRXNumericField, so a type added here must belong to fields of
// that class.
bool isNumericType(QRX_FieldType type) {
  return type == QRX_FT_CONTINUOUS || type == QRX_FT_DISCRETE_NUMERIC || type == QRX_FT_NUMERIC;
}

void copyNames(const QRXArray<QRXField*>& fields, QRXArray<char*>& into) {
  for (int32_t i = 0; i < fields.size(); ++i) into.addAsLast(qrxNewStr(fields[i]->getName()));
}

}  // namespace

// Gives null, without a message, if there is no mining task or the first one has no settings. A
// test document therefore leaves the read time at 0.
const QRXGMiningSettings* QRXMiningParameters::firstMiningSettings(const QRXGDataMining& root) {
  if (root.getNbOfMiningTasks() == 0) return nullptr;
  short rc = 0;
  const QRXGMiningTask& task = root.getMiningTask(0, rc);
  if (rc < 0 || !task.containsMiningSettings()) return nullptr;
  return &task.getMiningSettings(rc);
}

short QRXMiningParameters::keepMiningSettings(const QRXGDataMining& root) {
  QRXString text;
  // The new text is built before the old one is given up, so a failing build leaves
  // mvMiningSettings and the result as they were.
  const short rc = root.buildXML(text, -1);
  if (rc < 0) return rc;
  reinit(mvMiningSettings);
  mvMiningSettings = qrxNewStr(text.c_str());
  trace(mvMiningSettings, QRXTRC_ALL);
  if (mvResult != nullptr) mvResult->setMiningSettings(mvMiningSettings);
  return rc;
}

// Carries bounds, name mappings and taxonomies from the spec to the fields of a source. Field i is
// paired with mining field i, which works because newMiningDataXML opens the columns in spec
// order. References are resolved by name, so mvNameMappings and mvTaxonomies must be complete
// before the call; an unknown name raises 2629 or 2686 and ends the read.
short QRXMiningParameters::readFieldProperties(QRXDataSourceInput* source,
                                               const QRXGLogicalDataSpec& spec) {
  QRXArray<QRXField*>* fields = source->getFields();
  std::unique_ptr<QRXArray<QRXField*>> owner(fields);
  // The collected mappings and taxonomies by name (their names are unique).
  std::unordered_map<std::string, const QRXDNameMapping*> mappings;
  std::unordered_map<std::string, QRXDTaxonomy*> taxonomies;
  for (int32_t m = 0; mvNameMappings != nullptr && m < mvNameMappings->size(); ++m)
    if (const char* name = (*mvNameMappings)[m]->getName()) mappings.emplace(name, (*mvNameMappings)[m]);
  for (int32_t t = 0; mvTaxonomies != nullptr && t < mvTaxonomies->size(); ++t)
    if (const char* name = (*mvTaxonomies)[t]->getName()) taxonomies.emplace(name, (*mvTaxonomies)[t]);
  for (int32_t i = 0; i < fields->size(); ++i) {
    QRXField* field = (*fields)[i];
    short rc = 0;
    const QRXGMiningField& mining = spec.getMiningField(static_cast<uint32_t>(i), rc);
    if (rc < 0) continue;
    if (isNumericType(field->getFieldType())) {
      if (!mining.containsNumericalProperties()) continue;
      const QRXGNumericalProperties& bounds = mining.getNumericalProperties(rc);
      const bool lower = bounds.containsLowerBound() != 0;
      const bool upper = bounds.containsUpperBound() != 0;
      // Limits need both ends: bounds 0 and 100 give setLimits(0, 100), whereas a lower bound of 0
      // alone brings warning 2630 and sets no limits.
      if (lower && upper) {
        static_cast<QRXNumericField*>(field)->setLimits(bounds.getLowerBound(rc), bounds.getUpperBound(rc));
      } else if (lower || upper) {
        warn(2630, field->getAlias());
      }
      // Numeric fields stop here, so categorical properties given for them have no effect.
      continue;
    }
    if (!mining.containsCategoricalProperties()) continue;
    const QRXGCategoricalProperties& properties = mining.getCategoricalProperties(rc);
    if (properties.containsNameMapping()) {
      const QRXString wanted = properties.getNameMapping(rc);
      const auto named = mappings.find(str(wanted));
      const QRXDNameMapping* found = named != mappings.end() ? named->second : nullptr;
      if (found == nullptr) return raise(2629, wanted.c_str(), field->getAlias());
      field->setNameMapping(found);
    }
    if (properties.containsTaxonomy()) {
      const QRXString wanted = properties.getTaxonomy(rc);
      const auto named = taxonomies.find(str(wanted));
      QRXDTaxonomy* found = named != taxonomies.end() ? named->second : nullptr;
      if (found == nullptr) return raise(2686, wanted.c_str(), field->getAlias());
      field->setTaxonomy(found);
    }
  }
  return 0;
}

// Scans the options for two keywords, each followed by its value, and skips other words. The whole
// text is kept in mvOptions first, even if a value is refused afterwards.
short QRXMiningParameters::readPowerOptions(const QRXString& options, QRXArray<QRXField*>* fields) {
  reinit(mvOptions);
  mvOptions = qrxNewStr(options.c_str());
  const uint32_t words = options.numWords();
  if (words < 2) return 0;
  // Words count from 1, and w stays below words so that word w + 1 exists. For
  // "-QRX_MAX_DISCR_COUNT 50" there are two words: w = 1 finds the keyword, word 2 gives 50, and
  // the extra ++w steps over it. A keyword in last place has no value and is not looked at.
  for (uint32_t w = 1; w < words; ++w) {
    const QRXString word = options.word(w);
    if (word.compare(QRXString(kMaxDiscrCount)) == 0) {
      const QRXString next = options.word(w + 1);
      int whole = 0;
      const int32_t value = next.asInteger(whole);
      // whole is 0 for a word that is not an integer. The smallest count accepted is 2; a 1 raises
      // 2635 and leaves the maximum unchanged.
      if (!whole || value < 2) return raise(2635, word.c_str(), next.c_str());
      mvMaxNbOfNumericValues = value;
      for (int32_t i = 0; i < fields->size(); ++i) (*fields)[i]->setMaxNbOfDiscreteValues(value);
      ++w;
    } else if (word.compare(QRXString(kWorkingDirectory)) == 0) {
      const QRXString next = options.word(w + 1);
      const std::string confined = qrxConfinedDirectory(str(next));
      // An empty result means that the directory was refused. The check comes before the reinit
      // calls, so both directories then keep their old values.
      if (confined.empty()) return raise(2634, next.c_str());
      reinit(mvWorkingDirectory);
      reinit(mvTempDirectory);
      mvWorkingDirectory = qrxNewStr(confined.c_str());
      mvTempDirectory = qrxNewStr(confined.c_str());
      ++w;
    }
  }
  return 0;
}

// Reads in an order set by dependencies: read time, task, name mappings, taxonomies, data source,
// field properties, then the settings that refer to fields by alias. The first error ends the
// read, and members filled up to then stay set, so the object is complete only if the result is
// not negative.
short QRXMiningParameters::readParameterXML(const QRXGDataMining& root) {
  trace(kEnterRead, QRXTRC_MOST);
  short rc = 0;
  reinit(mvVersion);
  const QRXString version = root.getVersion(rc);
  mvVersion = qrxNewStr(rc < 0 ? kDefaultVersion : version.c_str());

  // The tables are read before the settings are: the execution time bounds
  // their reads from the start.
  mvReadSeconds = 0;
  if (const QRXGMiningSettings* bound = firstMiningSettings(root)) {
    if (bound->containsDesiredExecutionTime()) {
      rc = 0;
      const uint32_t seconds = bound->getDesiredExecutionTime(rc);
      // Accepts what fits in int32_t, up to 2147483647; a larger or unreadable value leaves
      // mvReadSeconds at 0.
      if (rc >= 0 && seconds <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        mvReadSeconds = static_cast<int32_t>(seconds);
    }
  }

  // task stays null for a test document, and the code below uses that to tell the two cases apart.
  // data and spec are both set once the block that follows is passed.
  const QRXGMiningTask* task = nullptr;
  const QRXGMiningData* data = nullptr;
  const QRXGLogicalDataSpec* spec = nullptr;
  // Mining tasks take precedence: test tasks are looked at only if there is none, and a TestTask
  // goes before a ClasTestTask. In each case the first one counts.
  if (root.getNbOfMiningTasks() > 0) {
    trace(kTrainingTask, QRXTRC_ALL);
    mvUseMode = QRX_UM_TRAINING;
    rc = 0;
    task = &root.getMiningTask(0, rc);
    const QRXString trainData = task->getTrainData(rc);
    if (rc < 0) return raise(2611);
    if (task->getNbOfMiningData() == 0) return raise(2611, trainData.c_str());
    data = findMiningData(*task, trainData);
    if (data == nullptr) return QRX_SEV_ERROR;
    rc = 0;
    const QRXGMiningSettings& settings = task->getMiningSettings(rc);
    if (rc >= 0) spec = &settings.getLogicalDataSpec(rc);
    if (rc < 0 || !task->containsMiningSettings() || !settings.containsLogicalDataSpec())
      return raise(2612);
  } else {
    if (root.getNbOfTestTasks() == 0 && root.getNbOfClasTestTasks() == 0) return raise(2610);
    trace(kTestTask, QRXTRC_ALL);
    mvUseMode = QRX_UM_TEST;
    rc = 0;
    bool hasData, hasSpec;
    if (root.getNbOfTestTasks() > 0) {
      const QRXGTestTask& test = root.getTestTask(0, rc);
      hasData = test.containsMiningData() != 0;
      hasSpec = test.containsLogicalDataSpec() != 0;
      if (hasData) data = &test.getMiningData(rc);
      if (hasSpec) spec = &test.getLogicalDataSpec(rc);
    } else {
      const QRXGClasTestTask& test = root.getClasTestTask(0, rc);
      hasData = test.containsMiningData() != 0;
      hasSpec = test.containsLogicalDataSpec() != 0;
      if (hasData) data = &test.getMiningData(rc);
      if (hasSpec) spec = &test.getLogicalDataSpec(rc);
    }
    if (!hasData) return raise(2611);
    if (!hasSpec) return raise(2612);
  }

  // Name mappings, then taxonomies (their paths may use the mappings); a
  // name seen before is a duplicate.
  std::unordered_set<std::string> mappingNames, taxonomyNames;
  mvNameMappings = new QRXArray<QRXDNameMapping*>(nullptr, static_cast<int32_t>(spec->getNbOfNameMappings()));
  for (uint32_t i = 0; i < spec->getNbOfNameMappings(); ++i) {
    rc = 0;
    QRXDNameMapping* mapping = newNameMappingXML(spec->getNameMapping(i, rc));
    if (mapping == nullptr) return QRX_SEV_ERROR;
    if (!mappingNames.insert(nameText(mapping->getName())).second) {
      // Copies the name before the delete, since the message needs it after the mapping is gone.
      const std::string name = nameText(mapping->getName());
      delete mapping;
      return raise(2602, name.c_str());
    }
    mvNameMappings->addAsLast(mapping);
  }
  mvTaxonomies = new QRXArray<QRXDTaxonomy*>(nullptr, static_cast<int32_t>(spec->getNbOfTaxonomies()));
  for (uint32_t i = 0; i < spec->getNbOfTaxonomies(); ++i) {
    rc = 0;
    QRXDTaxonomy* taxonomy = newTaxonomyXML(spec->getTaxonomy(i, rc));
    if (taxonomy == nullptr) return QRX_SEV_ERROR;
    if (!taxonomyNames.insert(nameText(taxonomy->getName())).second) {
      const std::string name = nameText(taxonomy->getName());
      delete taxonomy;
      return raise(2678, name.c_str());
    }
    mvTaxonomies->addAsLast(taxonomy);
  }

  // The test flag matters just for a MiningData without a name, which is then called TestData.
  mvDataSource = newMiningDataXML(*data, *spec, mvUseMode == QRX_UM_TEST ? 1 : 0);
  if (mvDataSource == nullptr) return QRX_SEV_ERROR;
  std::unique_ptr<QRXArray<QRXField*>> fields(mvDataSource->getFields());
  const short properties = readFieldProperties(mvDataSource, *spec);
  if (properties < 0) return properties;

  const int32_t n = fields->size();
  // Fields start as active with usage system. The entries below change just the fields they name,
  // so a field without an entry stays active.
  std::vector<bool> active(static_cast<size_t>(n), true);
  std::vector<QRXFieldUsageType> usage(static_cast<size_t>(n), QRX_FUT_SYSTEM);
  int32_t activeCount = n;
  int32_t supplementaryCount = 0;

  // Holds the names of all fields, including those that turn out to be supplementary.
  mvStatisticsFields = new QRXArray<char*>(nullptr, n);
  copyNames(*fields, *mvStatisticsFields);

  if (task != nullptr && task->containsValidData()) {
    rc = 0;
    const QRXGMiningData* valid = findMiningData(*task, task->getValidData(rc));
    if (valid == nullptr) return QRX_SEV_ERROR;
    // Opened with the same spec as the training data, so its columns are requested in the same
    // order.
    mvValidationSource = newMiningDataXML(*valid, *spec, 0);
    if (mvValidationSource == nullptr) return QRX_SEV_ERROR;
    const short validProperties = readFieldProperties(mvValidationSource, *spec);
    if (validProperties < 0) return validProperties;
  }

  mvFieldWeights = new QRXArray<double>(1.0, n);
  // A test document ends here: the lists of active and supplementary fields are built for training
  // alone.
  if (task == nullptr) return 0;

  rc = 0;
  const QRXGMiningSettings& settings = task->getMiningSettings(rc);
  if (rc < 0 || !task->containsMiningSettings()) return raise(2613);
  if (settings.containsDesiredExecutionTime())
    mvMaxExecTime = static_cast<int32_t>(settings.getDesiredExecutionTime(rc));
  if (settings.containsMinPercentData()) mvMinPercentData = settings.getMinPercentData(rc);
  if (settings.containsPowerOptions()) {
    const QRXString options = settings.getPowerOptions(rc);
    if (options.length() > 0) {
      const short read = readPowerOptions(options, fields.get());
      if (read < 0) return read;
    }
  }

  std::unordered_map<std::string, int32_t> byAlias;
  for (uint32_t e = 0; e < settings.getNbOfFieldUsageEntries(); ++e) {
    rc = 0;
    const QRXGFieldUsageEntry& entry = settings.getFieldUsageEntry(e, rc);
    const QRXString fieldText = entry.getField(rc);
    if (rc < 0) return raise(2636);
    // The default word system matches none of the branches below, so it leaves usage and active
    // untouched.
    const QRXString usageWord =
        entry.containsUsageType() ? entry.getUsageTypeString(rc) : QRXString("system");
    QRX_OutlierTreatment treatment = QRX_OT_AS_IS;
    if (entry.containsOutlierTreatment()) {
      const QRXString word = entry.getOutlierTreatmentString(rc);
      if (word.compare(QRXString("asIs")) == 0)
        treatment = QRX_OT_AS_IS;
      else if (word.compare(QRXString("asMissing")) == 0)
        treatment = QRX_OT_AS_MISSING;
      else if (word.compare(QRXString("asExtreme")) == 0)
        treatment = QRX_OT_AS_EXTREME;
      else
        return raise(2637, word.c_str(), fieldText.c_str());
    }
    const double weight = entry.containsWeight() ? entry.getWeight(rc) : 1.0;
    if (byAlias.empty()) {
      // The first field of each alias.
      byAlias.reserve(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i)
        if (const char* alias = (*fields)[i]->getAlias()) byAlias.emplace(alias, i);
    }
    const auto named = byAlias.find(str(fieldText));
    if (named == byAlias.end()) return raise(2636, fieldText.c_str());
    const int32_t position = named->second;
    QRXField* field = (*fields)[position];
    // Outlier treatment is for numeric fields. Elsewhere asIs passes quietly, while asMissing or
    // asExtreme brings warning 2638 and the read goes on.
    if (isNumericType(field->getFieldType())) {
      static_cast<QRXNumericField*>(field)->setOutlierTreatment(treatment);
    } else if (treatment != QRX_OT_AS_IS) {
      warn(2638, field->getAlias());
    }
    if (weight != 1.0) {
      while (mvFieldWeights->size() <= position) mvFieldWeights->addAsLast(1.0);
      // The list is first filled up with 1.0 so that the position exists. For position 2 and
      // weight 0.5, an empty list grows to 1.0, 1.0, 1.0 and then becomes 1.0, 1.0, 0.5.
      mvFieldWeights->putAtPosition(position, weight);
    }
    const size_t p = static_cast<size_t>(position);
    if (usageWord.compare(QRXString("supplementary")) == 0) {
      // Guards the counts against a second supplementary entry for the same field, so that
      // activeCount + supplementaryCount stays n: with five fields and two of them supplementary,
      // 3 and 2. A later active entry changes just the usage and does not bring the field back.
      if (active[p]) {
        active[p] = false;
        --activeCount;
        ++supplementaryCount;
      }
    } else if (usageWord.compare(QRXString("active")) == 0) {
      usage[p] = QRX_FUT_ACTIVE;
    } else if (usageWord.compare(QRXString("target")) == 0) {
      usage[p] = QRX_FUT_TARGET;
    } else if (usageWord.compare(QRXString("group")) == 0) {
      usage[p] = QRX_FUT_GROUP;
    } else if (usageWord.compare(QRXString("item")) == 0) {
      usage[p] = QRX_FUT_ITEM;
    }
  }

  mvActiveFields = new QRXArray<char*>(nullptr, activeCount);
  mvActiveUsageTypes = new QRXArray<QRXFieldUsageType>(QRX_FUT_SYSTEM, activeCount);
  mvSupplementaryFields = new QRXArray<char*>(nullptr, supplementaryCount);
  for (int32_t i = 0; i < n; ++i) {
    const size_t p = static_cast<size_t>(i);
    // Both active lists grow together, so an active field's name and usage type share one index.
    // The names stored are the source's field names, not the aliases by which the usage entries
    // found them.
    if (active[p]) {
      mvActiveFields->addAsLast(qrxNewStr((*fields)[i]->getName()));
      mvActiveUsageTypes->addAsLast(usage[p]);
    } else {
      mvSupplementaryFields->addAsLast(qrxNewStr((*fields)[i]->getName()));
    }
  }
  return 0;
}
