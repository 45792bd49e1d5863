// QRXMiningParameters: the parameters of one mining run, read from a
// checked DataMining document: the record sources of the data to train on
// (or to test) and of the validation data, the name mappings and taxonomies
// of the logical data specification, the mining settings (execution time,
// share of the data, power options) and per field its usage, outlier
// treatment and weight. It is the base of the function-specific parameter
// classes, which alone can be constructed: each reads the document with
// readParameterXML of this class first and then its own settings, and
// checks with checkParameters of this class first.
//
// Record sources over database tables come from the installed table record
// source (QRXTableSource.h). The working directory of the power option
// "-QRX_WORKING_DIRECTORY" is confined to QRX_MX_FILE_DIR like every other
// path that outside input names.
//
// Ownership: the object owns everything its accessors answer (record
// sources, texts, lists and the texts in them, name mappings, taxonomies,
// the result); reinitStaticVars and the destructor release it. Copying is
// withheld: a copy would release the same objects twice.
//
// Thread safety: one thread at a time. Messages go to the calling thread's
// message instance (component data access).
#ifndef QRX_MINING_PARAMETERS_H
#define QRX_MINING_PARAMETERS_H

#include <cstdint>

#include "QRXArray.h"
#include "QRXDResult.h"
#include "QRXDTreeGlobal.h"
#include "QRXFieldTypes.h"
#include "QRXNumericFieldTypes.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXDataSourceInput;
class QRXDNameMapping;
class QRXDResult;
class QRXDTaxonomy;
class QRXDTaxonomyPath;
class QRXDValueMapping;
class QRXField;

namespace qrxgDataMining {
class QRXGDataMining;
class QRXGMiningData;
class QRXGLogicalDataSpec;
class QRXGNameMapping;
class QRXGTaxonomy;
class QRXGCategoryMap;
class QRXGCategoryMatrix;
class QRXGMiningTask;
class QRXGMiningSettings;
}  // namespace qrxgDataMining

// The usage of a field named by a field usage entry.
enum QRXFieldUsageType : int32_t {
  QRX_FUT_SYSTEM = 0,  // no explicit usage
  QRX_FUT_ACTIVE = 1,
  QRX_FUT_TARGET = 2,
  QRX_FUT_GROUP = 3,
  QRX_FUT_ITEM = 4
};

// The mining function a parameter object was made for.
enum QRX_MiningClass : int32_t {
  QRX_MC_NOT_SET = 0,
  QRX_MC_ASSOCIATIONS = 8,
  QRX_MC_TREE_CLASSIF = 11,
  QRX_MC_DEMOGR_CLUSTER = 12,
  QRX_MC_VALUE_PREDICTION = 13
};

class QRX_EXPORT QRXMiningParameters {
 public:
  QRXMiningParameters(const QRXMiningParameters&) = delete;
  QRXMiningParameters& operator=(const QRXMiningParameters&) = delete;
  virtual ~QRXMiningParameters();

  // Checks and repairs what was read: 0, 1 after a warning, or the status
  // of an error.
  virtual short checkParameters();
  virtual QRXDResult* getResult() const { return mvResult; }

  // The data to train on (for a test task: the data to test).
  QRXDataSourceInput* getDataSourceInput() const { return mvDataSource; }
  QRXDataSourceInput* getDataCursor() const { return mvDataSource; }
  QRXDataSourceInput* getValidationDataSourceInput() const { return mvValidationSource; }
  const char* getVLVersion() const { return mvVersion; }
  const char* getSettingsName() const { return mvSettingsName; }
  // The whole document written back as XML text.
  const char* getMiningSettings() const { return mvMiningSettings; }
  QRX_MiningClass getMiningClassType() const { return mvMiningClass; }
  const char* getWorkingDirectory() const { return mvWorkingDirectory; }
  const char* getTempDirectory() const { return mvTempDirectory; }
  int32_t getMaxNbOfNumericValues() const { return mvMaxNbOfNumericValues; }
  const char* getOptions() const { return mvOptions; }
  QRX_ResultType getResultType() const { return mvResultType; }
  // The names of all fields of the training data.
  QRXArray<char*>* getStatisticsFields() const { return mvStatisticsFields; }
  // By field position; positions without a weight answer 1.0.
  QRXArray<double>* getFieldWeights() const { return mvFieldWeights; }
  int32_t getMaxExecTime() const { return mvMaxExecTime; }
  double getMinPercentData() const { return mvMinPercentData; }
  QRX_UseMode getUseMode() const { return mvUseMode; }
  QRXArray<char*>* getActiveFields() const { return mvActiveFields; }
  QRXArray<char*>* getSupplementaryFields() const { return mvSupplementaryFields; }
  // Parallel to the active fields.
  QRXArray<QRXFieldUsageType>* getActiveUsageTypes() const { return mvActiveUsageTypes; }

  // The split of a table locator "schema.table" at its first "."; 0.
  static short processTableLocator(const QRXString& locator, QRXString& schema, QRXString& table);
  // The plain form of a name from a document: XML escapes undone, trailing
  // blanks stripped; the position of its first "." (in characters) when
  // asked for and there is one.
  static void processSQLNameXML(QRXString& text, int32_t* dotPosition = nullptr);
  static short processTableLocatorXML(QRXString locator, QRXString& schema, QRXString& table);

 protected:
  QRXMiningParameters();

  // Reads the document; 0, or the status of the first error (-2).
  short readParameterXML(const qrxgDataMining::QRXGDataMining& root);
  // Releases every owned member and restores the initial values.
  void reinitStaticVars();

  static void reinit(QRXArray<double>*& array);
  static void reinit(QRXArray<int32_t>*& array);
  static void reinit(char*& text);
  static void reinit(QRXArray<char*>*& array);
  // Keeps the first occurrence of each text; none: nothing happens.
  static void removeDublicateStrings(QRXArray<char*>* array);
  // Sets the outlier treatment of every numeric field of the data source
  // to "as is"; true when one had another.
  bool resetOutlierTreatments();
  // Position of the training field whose alias is name; -1 when none.
  int32_t findTrainingField(const char* name, QRXField** field = nullptr) const;

  // --- builders of kernel objects from document elements (new objects the
  // caller owns, or null after the failure was reported) --------------------
  QRXDataSourceInput* newMiningDataXML(const qrxgDataMining::QRXGMiningData& data,
                                       const qrxgDataMining::QRXGLogicalDataSpec& spec,
                                       int test);
  QRXDNameMapping* newNameMappingXML(const qrxgDataMining::QRXGNameMapping& element);
  QRXDTaxonomy* newTaxonomyXML(const qrxgDataMining::QRXGTaxonomy& element);
  QRXDTaxonomyPath* newTaxonomyPathXML(const qrxgDataMining::QRXGCategoryMap& element);
  QRXDValueMapping* newValueMappingXML(const qrxgDataMining::QRXGCategoryMatrix& element);

  // The first MiningTask's MiningSettings; null when there is none.
  static const qrxgDataMining::QRXGMiningSettings* firstMiningSettings(
      const qrxgDataMining::QRXGDataMining& root);
  // Writes the document back as the mining settings text and hands it to
  // the result; the writing's status.
  short keepMiningSettings(const qrxgDataMining::QRXGDataMining& root);
  // Sets the mining class and result type, on the result too.
  void setKind(QRX_MiningClass miningClass, QRX_ResultType resultType);

  QRXDataSourceInput* mvDataSource = nullptr;
  char* mvVersion = nullptr;
  char* mvSettingsName = nullptr;
  char* mvMiningSettings = nullptr;
  QRX_MiningClass mvMiningClass = QRX_MC_NOT_SET;
  char* mvWorkingDirectory = nullptr;
  char* mvTempDirectory = nullptr;
  int32_t mvMaxNbOfNumericValues = 100;
  char* mvOptions = nullptr;
  QRX_ResultType mvResultType = QRX_RT_NOT_SET;
  QRXArray<char*>* mvStatisticsFields = nullptr;
  QRXArray<double>* mvFieldWeights = nullptr;
  QRXDataSourceInput* mvValidationSource = nullptr;
  int32_t mvMaxExecTime = 0;
  double mvMinPercentData = 100.0;
  QRXArray<QRXDNameMapping*>* mvNameMappings = nullptr;
  QRXArray<QRXDTaxonomy*>* mvTaxonomies = nullptr;
  QRX_UseMode mvUseMode = QRX_UM_TRAINING;
  QRXArray<char*>* mvActiveFields = nullptr;
  QRXArray<char*>* mvSupplementaryFields = nullptr;
  QRXArray<QRXFieldUsageType>* mvActiveUsageTypes = nullptr;
  QRXDResult* mvResult = nullptr;

 private:
  // The bound in seconds of each table read: the document's execution time
  // (0: the table source's own).
  int32_t mvReadSeconds = 0;

  short readFieldProperties(QRXDataSourceInput* source,
                            const qrxgDataMining::QRXGLogicalDataSpec& spec);
  short readPowerOptions(const QRXString& options, QRXArray<QRXField*>* fields);
};

// Installs the message service's assertion handler as the kernel's.
QRX_EXPORT void QRXMiningParameters__initDacc();
// Does nothing; 0.
QRX_EXPORT int QRXMiningParameters__distributeInput(const char* text);

#endif
