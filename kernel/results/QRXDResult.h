// QRXDResult: the common base of every mining result.
//
// A result holds its type, name and V6 file name, the fields of the model in
// a discrete and a continuous list with one usage indicator per field,
// optional importances and correlation sets, the mining-settings text, and
// the pieces of a V6 result file that it carries through unchanged (the
// header lines, the text behind its own section, the appended data samples).
// Subclasses read and write their own V6 sections and PMML.
//
// Ownership: the result owns its field-list arrays (not the fields in them),
// the fields it created itself while reading (ownFields), its indicator and
// importance arrays, its correlation matrices and their field lists (not
// the fields), and every text member. Fields handed to initialize stay the
// caller's and must outlive the result. Arrays returned by the getters are
// lent; the list builders (getPredictedFields, ...) return new arrays the
// caller deletes.
//
// Thread safety: one thread at a time; no lock is held.
#ifndef QRX_D_RESULT_H
#define QRX_D_RESULT_H

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "QRXArray.h"
#include "QRXFieldTypes.h"
#include "QRXNumericFieldTypes.h"
#include "QRXString.h"
#include "qrxexport.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
class DOMNodeList;
XERCES_CPP_NAMESPACE_END

class QRXField;
class QRXFieldNameIndex;
class QRXFieldPositions;
class QRXFieldReadIndex;
class QRXNumericField;
class QRXDiscreteStatistics;
class QRXContinuousStatistics;
class QRXDInterval;
class QRXDOMDocument;
struct QRXDMemData;
struct QRXLangContext;
class QRXUXMLostream;
template <class T>
class QRXDSymmMatrix;
class QRXXMLElement;
class TreeElement;
namespace qrxgPMML {
class QRXGHeader;
class QRXGMiningBuildTask;
class QRXGInterval;
class QRXGDataDictionary;
class QRXGDataField;
class QRXGMiningSchema;
class QRXGModelStats;
class QRXGUnivariateStats;
class QRXGPMML;
class QRXGTransformationDictionary;
class QRXGDerivedField;
}  // namespace qrxgPMML

// The kinds of result; also the type tag of V6 files, the model type of
// stored models and the key of the kernel choice.
enum QRX_ResultType : int32_t {
  QRX_RT_NOT_SET = 0,
  QRX_RT_ASSOCIATIONS = 1,
  QRX_RT_TREE_CLASSIF = 4,           // 4 to 6
  QRX_RT_NEURAL_CLASSIF = 7,         // 7 to 9
  QRX_RT_DEMOGR_CLUSTER = 10,        // 10 to 12
  QRX_RT_NEURAL_CLUSTER = 13,        // 13 to 15
  QRX_RT_RBF_PREDICTION = 16,        // 16, 17
  QRX_RT_NEURAL_PREDICTION = 18,     // 18, 19
  QRX_RT_LINPOLY_REGRESSION = 24,
  QRX_RT_DATA_SAMPLE = 27,
  QRX_RT_POLYNOMIAL_REGRESSION = 30,
  QRX_RT_LOGISTIC_REGRESSION = 31,
  QRX_RT_OTHER_PREDICTION = 32,      // 32 to 37
  QRX_RT_TREE_REGRESSION = 35,       // 35 to 37
  QRX_RT_LAST = 37
};

// The usage of one field in a result. Any value of 0 or more is active.
enum QRXFieldResIndicator : int32_t {
  QRX_FRI_ACTIVE = 0,
  QRX_FRI_FEEDER_ONLY = -1,         // supplied to the feeder, not counted as active
  QRX_FRI_PREDICTED = -2,
  QRX_FRI_PREDICTED_DATA = -3,      // predicted when it is a data field
  QRX_FRI_GROUP = -4,
  QRX_FRI_PREDICTED_CLASS = -6,
  QRX_FRI_TRANSACTION = -8,         // the transaction field of associations
  QRX_FRI_SUPPLEMENTARY = -10,
  QRX_FRI_NONE = -127               // no indicator
};

class QRX_EXPORT QRXDResult {
 public:
  virtual ~QRXDResult();
  QRXDResult(const QRXDResult&) = delete;
  QRXDResult& operator=(const QRXDResult&) = delete;

  // Reads the result from PMML text in memory.
  virtual short loadResults(const QRXDMemData& data, const QRXLangContext* context) = 0;
  // Extension elements at the end of the model element; the base writes none.
  virtual short writePMMLFooterExtensions(QRXUXMLostream& out);
  // Writes the result as PMML.
  virtual short saveResults(QRXUXMLostream& out) = 0;

  // --- accessors (arrays are lent) -------------------------------------------
  QRX_ResultType getResultType() const { return resultType; }
  void setResultType(QRX_ResultType type) { resultType = type; }
  const char* getName() const { return name; }
  const char* getResultFile() const { return resultFile; }
  double getVersion() const { return version; }
  void setVersion(double v) { version = v; }
  double getPMMLVersion() const { return pmmlVersion; }
  int isOwnApplication() const { return ownApplication; }
  QRX_OutlierTreatment getOutlierTreatment() const { return outlierTreatment; }
  int isInitialized() const { return initialized; }
  const char* getMiningSettings() const { return miningSettings; }
  double getExecTime() const { return execTime; }
  double getPercentData() const { return percentData; }
  QRXArray<QRXField*>* getDiscreteFields() const { return discreteFields; }
  QRXArray<QRXNumericField*>* getContinuousFields() const { return continuousFields; }
  QRXArray<QRXFieldResIndicator>* getDiscFieldIndicators() const { return discreteIndicators; }
  QRXArray<QRXFieldResIndicator>* getContFieldIndicators() const { return continuousIndicators; }
  const QRXArray<double>* getDiscreteImportances() const { return discreteImportances; }
  const QRXArray<double>* getContinuousImportances() const { return continuousImportances; }
  const QRXArray<int32_t>* getDataSampleOffsets() const { return dataSampleOffsets; }
  int32_t getOffsetBase() const { return offsetBase; }
  const char* getRestText() const { return restText; }
  const char* getEmbeddedData() const { return embeddedData; }
  short setExecTime(double seconds) {
    execTime = seconds;
    return 0;
  }

  // A copy of the name; null clears it.
  void updateName(const char* newName);
  // 0, or error 2024 and -2 for a null or empty path.
  short updateResultFile(const char* path);
  // A copy of the text; null clears it. 0.
  short setMiningSettings(const char* text);
  // Hands over the fields the result created: the caller owns the array
  // and the fields, which stay in the result's lists. Null when none.
  QRXArray<QRXField*>* releaseOwnFields() {
    QRXArray<QRXField*>* fields = ownFields;
    ownFields = nullptr;
    return fields;
  }
  // Error 2213 with the text; -2.
  short exceptionMessageNL(const char* text);

  // --- fields and indicators -------------------------------------------------
  // Sets the fields once (null entries are dropped); without indicators
  // every field is active. 0, or -2 with the result unchanged (2115 a second
  // call, 2068 no fields, 2111/2114 discrete and 2112/2113 continuous fields
  // without usable statistics).
  short initialize(const QRXArray<QRXNumericField*>* continuous, const QRXArray<QRXField*>* discrete,
                   const QRXArray<QRXFieldResIndicator>* continuousIndicators,
                   const QRXArray<QRXFieldResIndicator>* discreteIndicators);
  // The continuous field of that name first, then the discrete one; error
  // 2118 and -2 when neither list has it.
  short setFieldIndicator(const char* fieldName, QRXFieldResIndicator value);
  // The last negative status, else 0.
  short setFieldIndicators(const QRXArray<char*>* names, QRXFieldResIndicator value);

  // ownFields when the result has them, else the discrete then the
  // continuous list; the last field of the name in a list.
  QRXField* findFieldByName(const char* fieldName) const;
  // The fields as findFieldByName finds them, by name, into index, for a
  // reader that looks up many names while the result's fields stay as they
  // are.
  void fieldsByName(QRXFieldNameIndex& index) const { indexFieldNames(index, 0); }
  // The first continuous, else the first discrete field with the indicator.
  QRXField* findFieldByIndicator(QRXFieldResIndicator value) const;

  // While one lives, a reader that adds derived fields one after the other
  // finds fields by name (findFieldByName, the fields the derived fields
  // name) and by place in their lists in time independent of their number,
  // with the same answers; one opened inside another shares it.
  class FieldIndexScope {
   public:
    explicit FieldIndexScope(QRXDResult& result) : mvResult(result), mvOpened(result.openFieldIndex()) {}
    ~FieldIndexScope() {
      if (mvOpened) mvResult.closeFieldIndex();
    }
    FieldIndexScope(const FieldIndexScope&) = delete;
    FieldIndexScope& operator=(const FieldIndexScope&) = delete;

   private:
    QRXDResult& mvResult;
    bool mvOpened;
  };
  // False when an index is open already.
  bool openFieldIndex();
  void closeFieldIndex();

  // New arrays (discrete fields first): predicted (-2, or -3 on a data
  // field), for the feeder (-1 and above), active unique (0 and above).
  QRXArray<QRXField*>* getPredictedFields() const;
  QRXArray<QRXField*>* getActiveFieldsForFeeder() const;
  QRXArray<QRXField*>* getActiveUniqueFields() const;

  // 1 when every active field has complete statistics; else 0 (error 2025
  // for the first failing field when report is set).
  int basicStatsComplete(int report) const;

  // --- importances and correlations ------------------------------------------
  // 0, or -1 without a message (null field, importance outside [0, 1], field
  // not in its list).
  short setFieldImportance(const QRXField* field, double importance);
  short setFieldImportances(const QRXArray<QRXField*>* fields, const QRXArray<double>* importances);
  // Appends copies of the matrix and the list; -1 for null arguments, a
  // matrix not marked symmetric, or a list shorter than the matrix.
  short addCorrelations(const QRXArray<QRXField*>* fields, const QRXDSymmMatrix<double>* matrix,
                        int kind);
  int32_t getNbOfCorrelations() const {
    return correlationMatrices != nullptr ? correlationMatrices->size() : 0;
  }
  const QRXDSymmMatrix<double>* getCorrelationMatrix(int32_t k) const {
    return correlationMatrices != nullptr ? (*correlationMatrices)[k] : nullptr;
  }
  const QRXArray<QRXField*>* getCorrelationFields(int32_t k) const {
    return correlationFields != nullptr ? (*correlationFields)[k] : nullptr;
  }
  int32_t getCorrelationKind(int32_t k) const {
    return correlationKinds != nullptr ? (*correlationKinds)[k] : 0;
  }

  // --- PMML writers of the pieces every result shares ------------------------
  void writeCommonXMLHeader(QRXUXMLostream& out, QRX_ResultType type) const;
  // Header with the system's own application and the given version.
  void writePMMLHeader(QRXUXMLostream& out, const char* applicationVersion) const;
  // MiningBuildTask with the settings text; 1 and nothing without an XML text.
  short writeSettings(QRXUXMLostream& out) const;
  // -2 when the stream has failed.
  short writeDataDictionary(QRXUXMLostream& out, int withValues) const;
  // Limits equal to the no-limit value are left out.
  short writeMiningSchema(QRXUXMLostream& out) const;
  short writeFieldUsageType(QRXUXMLostream& out, QRXFieldResIndicator indicator) const;
  // Warning 2536 for "increasingBucket" on the first active field.
  short writeOutlierTreatment(QRXUXMLostream& out, QRX_OutlierTreatment treatment,
                              int firstActive) const;
  // -2 after 2025 when an active field's statistics are not complete.
  short writeModelStats(QRXUXMLostream& out) const;
  short writeUnivarStatsDiscr(QRXUXMLostream& out, const QRXField* field,
                              const QRXDiscreteStatistics* stats) const;
  short writeUnivarStatsCont(QRXUXMLostream& out, const QRXNumericField* field,
                             const QRXContinuousStatistics* stats) const;
  // Counts (and NumericInfo for continuous statistics).
  short writeAggregateXML(QRXUXMLostream& out, const QRXDiscreteStatistics* stats) const;
  short writeAggregateXML(QRXUXMLostream& out, const QRXContinuousStatistics* stats) const;
  short saveNumericInfoXML(QRXUXMLostream& out, const QRXContinuousStatistics* stats) const;
  short writeDiscrStatsXML(QRXUXMLostream& out, const QRXDiscreteStatistics* stats, int32_t n) const;
  short writeContStatsXML(QRXUXMLostream& out, const QRXContinuousStatistics* stats, int32_t n,
                          int withIntervals) const;
  // The number of Interval elements written minus one.
  int32_t writeBucketLimitIntervals(QRXUXMLostream& out, const QRXContinuousStatistics* stats) const;
  // Drops (for good) the fields of a correlation set that are no longer
  // fields of the result, then writes each set as an extension.
  short writeCorrelationsXML(QRXUXMLostream& out);

  // --- PMML readers over the DOM (front of the document) ---------------------
  // Each returns 0, 1 for a warning, or the first error's status (reading
  // stops there; what was read stays in the result).
  // PMML version and own application; documents of PMML 3 and later are
  // refused (2535).
  short readPMMLHeader(QRXDOMDocument& document, const xercesc::DOMElement* header);
  // The settings text of the system's own documents of PMML 2.0 and later.
  short readSettings(QRXDOMDocument& document, const xercesc::DOMElement* buildTask);
  // An absent margin is the no-limit value.
  short readInterval(QRXDOMDocument& document, const xercesc::DOMElement* interval,
                     QRXDInterval& out) const;
  // The same of a kept Interval or a DOM one.
  short readInterval(QRXDOMDocument& document, const TreeElement& interval, QRXDInterval& out) const;
  // The fields of the DataFields, appended to the field lists and ownFields.
  short readDataDictionary(QRXDOMDocument& document, const xercesc::DOMElement* dictionary);
  // New indicator lists (default -127), field settings, computed-field
  // indicators; sets initialized.
  short readMiningSchema(QRXDOMDocument& document, const xercesc::DOMElement* schema);
  QRXFieldResIndicator cvtFieldUsageType(const char* usage, const char* qualifier) const;
  // The first MiningField the schema read whose usageType word is none of
  // this system's (taken as supplementary), and that word; empty without.
  const std::string& unknownUsageField() const { return mvUnknownUsageField; }
  const std::string& unknownUsageType() const { return mvUnknownUsageType; }
  QRX_OutlierTreatment cvtOutlierTreatment(const char* outliers) const;
  // The UnivariateStats given to their fields; empty statistics for the rest.
  short readModelStats(QRXDOMDocument& document, const xercesc::DOMElement* stats);
  // New statistics the caller owns.
  QRXDiscreteStatistics* readUnivariateStatsDiscr(QRXDOMDocument& document,
                                                  const xercesc::DOMElement* univariate,
                                                  const QRXField* field) const;
  QRXContinuousStatistics* readUnivariateStatsCont(QRXDOMDocument& document,
                                                   const xercesc::DOMElement* univariate,
                                                   const QRXField* field) const;
  // The Value elements of one DataField; without valid ones the values come
  // from the model statistics (searchDiscrValues). 0, 1 nothing found.
  short readDiscrValues(QRXDOMDocument& document, const std::vector<TreeElement>& values, QRXField* field);
  short searchDiscrValues(QRXDOMDocument& document, QRXField* field);
  // Derived fields: every DerivedField below the dictionary, in order.
  short readTransfoDictionary(QRXDOMDocument& document, const xercesc::DOMElement* dictionary);
  // One computed field entered into the result; a name given overrides the
  // element's. 1 when no field was built (2555), negative on errors.
  short readDerivedField(QRXDOMDocument& document, const xercesc::DOMElement* derivedField,
                         const char* name);
  // dataType text to the conversion type, origin and unit of a numeric field.
  static void convertDataType(const QRXString& dataType, QRXString& type, QRXString& origin,
                              QRXString& unit);

  // Field types 0, 2, 4 and 5 (the discrete kinds).
  static int isDiscreteType(const QRXField* field);

  // --- V6 field indicator codes ----------------------------------------------
  static int32_t cvtFieldIndicatorToV6(QRXFieldResIndicator indicator);
  static QRXFieldResIndicator cvtFieldIndicatorFromV6(int32_t code);

  // --- V6 header (the common three lines of every V6 result file) ------------
  // Lines 1 to 3 with the result's type and offset base 0.
  void writeCommonHeader(std::ostream& out);
  // Line 2: the keyword, a blank and the base left-justified in 31 blanks.
  static void writeOffsetBase(std::ostream& out, int32_t base);
  // Reads lines 1 to 3 into the given places; offsets is emptied, or created
  // when null. 0, or 2001 and -2 for a missing keyword.
  static short readCommonHeader(std::istream& in, QRX_ResultType& type, int32_t& base,
                                int32_t& hasBase, QRXArray<int32_t>*& offsets);
  // The same into the result's members, keeping the three lines as read.
  short readCommonHeader(std::istream& in);
  // Skips a header after checking its keywords.
  static short checkCommonHeader(std::istream& in);
  // The type of line 1; without the keyword 24 for a linear or polynomial
  // regression file, else 0.
  static QRX_ResultType getResultType(std::istream& in);
  // The text behind the section (called right after reading it).
  void loadResultRest(std::istream& in);
  void saveResultRest(std::ostream& out) const;
  // The appended data samples, from the first to the end of the file.
  void loadEmbeddedData(std::istream& in);
  // What follows a section that was just read from a whole file: the rest
  // of its last line, the text behind it and the appended data samples.
  void loadAfterSection(std::istream& in);
  // Appends the data samples and rewrites line 2 so that their offsets stay
  // right. Requires: the file was written from its start by this result
  // (writeCommonHeader, the section, saveResultRest).
  short saveEmbeddedData(std::fstream& file);
  // Adds one data-sample offset (the file's line count) to the header of a
  // result file open for reading and writing; an empty file gets a header
  // first. The stream is then positioned at the end for the new section.
  // 0, or -2 (2181 when the offsets line is full; the file is unchanged).
  short addDataSampleOffset(std::fstream& file, const char* sampleName);

  // --- V6 statistics lines ---------------------------------------------------
  static void saveFrequencies(std::ostream& out, const QRXArray<int64_t>* counts);
  static void saveDiscrField(std::ostream& out, int32_t n,
                             const QRXArray<QRXDiscreteStatistics*>* list);
  static void saveContField(std::ostream& out, int32_t n,
                            const QRXArray<QRXContinuousStatistics*>* list);

  // Width of the header's lines 2 and 3 as written.
  static const int32_t cvOffsetBaseLineLength = 59;
  static const int32_t cvOffsetsLineLength = 225;

 protected:
  QRXDResult();
  explicit QRXDResult(QRX_ResultType type);

  // Frees the name, the field arrays, ownFields with its fields, the
  // indicator and importance arrays.
  void resetMembers();

  // --- PMML readers over the object model (front of the document) ---------
  // The same readers over a tree of the generated PMML classes, after a SAX
  // parse; they build what the DOM forms build. An absent element (null) is
  // reported as the DOM forms report a missing one.
  short readPMMLHeader(const qrxgPMML::QRXGHeader* header);
  short readSettings(const qrxgPMML::QRXGMiningBuildTask* buildTask);
  short readInterval(const qrxgPMML::QRXGInterval& interval, QRXDInterval& out) const;
  short readDataDictionary(const qrxgPMML::QRXGDataDictionary* dictionary);
  short readMiningSchema(const qrxgPMML::QRXGMiningSchema* schema);
  // usage and outliers are values of QRXGMiningField::UsageTypeValue and
  // QRXGMiningField::OutliersValue.
  QRXFieldResIndicator cvtFieldUsageType(uint32_t usage, const char* qualifier) const;
  QRX_OutlierTreatment cvtOutlierTreatment(uint32_t outliers) const;
  short readModelStats(const qrxgPMML::QRXGModelStats* stats);
  // Null without UnivariateStats.
  QRXDiscreteStatistics* readUnivariateStatsDiscr(const qrxgPMML::QRXGUnivariateStats* univariate,
                                                  const QRXField* field) const;
  QRXContinuousStatistics* readUnivariateStatsCont(const qrxgPMML::QRXGUnivariateStats* univariate,
                                                   const QRXField* field) const;
  // The values of the DataField's Value children; without valid ones, from
  // the statistics of the document that holds the DataField.
  short readDiscrValues(const qrxgPMML::QRXGDataField* dataField, QRXField* field);
  // The values from the ModelStats of the root's MiningModel.
  short searchDiscrValues(const qrxgPMML::QRXGPMML* pmml, QRXField* field);
  // Derived fields over the object model: the DerivedField children of the
  // dictionary (the result is the last one's status), one DerivedField,
  // one expression element. DefineFunctions are those of the tree's root.
  short readTransfoDictionary(const qrxgPMML::QRXGTransformationDictionary* dictionary);
  short readDerivedField(const qrxgPMML::QRXGDerivedField* derivedField, const char* name);
  short readCompField(const QRXXMLElement* expression, QRXString name, QRX_FieldType type, QRXField*& field,
                      const QRXArray<QRXField*>* args, QRXArray<int>* owned);

  static int32_t findIndexOfField(const QRXArray<QRXField*>* list, const QRXField* field);
  static int32_t findIndexOfField(const QRXArray<QRXField*>* list, const char* fieldName);
  static int32_t findIndexOfField(const QRXArray<QRXNumericField*>* list, const QRXField* field);
  static int32_t findIndexOfField(const QRXArray<QRXNumericField*>* list, const char* fieldName);
  // The first data (not computed) field of the name.
  QRXField* findDataFieldByName(const char* fieldName) const;
  // Takes a field the result created (null ownFields is created), also
  // when it cannot keep it: then the field is deleted.
  void addOwnField(QRXField* field);

  QRXArray<int32_t>* dataSampleOffsets;
  char* headerTypeLine;
  char* headerBaseLine;
  char* headerOffsetsLine;
  int32_t offsetBase;
  int32_t hasOffsetBaseLine;
  char* embeddedData;
  char* restText;
  QRX_ResultType resultType;
  char* resultFile;
  char* name;
  double version;
  QRXArray<QRXField*>* discreteFields;
  QRXArray<QRXNumericField*>* continuousFields;
  QRXArray<QRXField*>* ownFields;
  QRXArray<QRXFieldResIndicator>* discreteIndicators;
  QRXArray<QRXFieldResIndicator>* continuousIndicators;
  int32_t initialized;
  QRX_OutlierTreatment outlierTreatment;
  char* miningSettings;
  double pmmlVersion;
  int32_t ownApplication;
  double execTime;
  double percentData;
  QRXArray<QRXDSymmMatrix<double>*>* correlationMatrices;
  QRXArray<QRXArray<QRXField*>*>* correlationFields;
  QRXArray<int32_t>* correlationKinds;
  QRXArray<double>* discreteImportances;
  QRXArray<double>* continuousImportances;

 private:
  // While derived fields are read: the DefineFunctions being expanded and
  // the nesting depth of Apply elements.
  std::vector<std::string> mvExpanding;
  int32_t mvExpressionDepth = 0;
  // While the data dictionary is read: the UnivariateStats by field name.
  std::unordered_map<std::string, const xercesc::DOMElement*> mvStatsIndex;
  std::unordered_map<std::string, const qrxgPMML::QRXGUnivariateStats*> mvStatsIndexOM;
  int32_t mvStatsIndexed = 0;
  std::string mvUnknownUsageField;
  std::string mvUnknownUsageType;
  // While a FieldIndexScope lives (built again when the lists changed
  // otherwise than through the readers).
  mutable QRXFieldReadIndex* mvFieldIndex = nullptr;

 public:
  // What the walkers over the DOM and over the object model hand to the one
  // place that turns PMML into fields and statistics (QRXResultReadViews.h).
  struct DataFieldView;
  class DataFieldContent;
  class DataFieldContentOM;
  struct ValueView;
  struct CountsView;
  struct ContStatsView;

 private:
  short takePMMLVersion(const QRXString& versionText);
  void takeApplication(const QRXString& name, int hasVersion, double version);
  short takeSettingsText(const QRXString& text);
  short buildDataField(const DataFieldView& view, QRXFieldNameIndex& names);
  short takeDiscrValues(const std::vector<ValueView>& values, QRXField* field,
                        const std::function<short(QRXField*)>& search);
  static short takeSearchedNumbers(QRXField* field, const QRXArray<double>* numbers);
  static short takeSearchedTexts(QRXField* field, QRXArray<char*>* texts);
  // foundAs: without a name, the start tag as found (for its message).
  // replacement: null without one.
  short takeMiningField(int hasName, const std::string& foundAs, const char* name, QRXFieldResIndicator indicator,
                        QRX_OutlierTreatment treatment, int hasLow, double low, int hasHigh, double high,
                        const char* replacement, const QRXFieldNameIndex& dataFields,
                        const QRXFieldPositions& positions, int& continuousSeen);
  short takeUnivariateStats(int hasName, const std::string& foundAs, const QRXString& name,
                            const QRXFieldNameIndex& names,
                            const std::function<QRXDiscreteStatistics*(const QRXField*)>& discrete,
                            const std::function<QRXContinuousStatistics*(const QRXField*)>& continuous);
  QRXDiscreteStatistics* buildDiscreteStatistics(const CountsView& counts, const QRXArray<int32_t>* frequencies,
                                                 const std::vector<std::string>* values, int shaped,
                                                 const QRXField* field) const;
  QRXContinuousStatistics* buildContinuousStatistics(const ContStatsView& view, const QRXField* field) const;

 protected:
  // Indicator at the field's position in the list of its kind.
  void storeIndicator(const QRXField* field, QRXFieldResIndicator indicator);
  // The same at the field's position as positions (of the present lists) give it.
  void storeIndicator(const QRXField* field, QRXFieldResIndicator indicator, const QRXFieldPositions& positions);
  QRXFieldResIndicator storedIndicator(const QRXField* field) const;
  void createFieldLists();
  // Appends a field the result created to ownFields (see addOwnField) and
  // its typed list.
  void addReadField(QRXField* field);
  // Empty statistics for fields without any.
  void giveEmptyStatistics();

  // The expression readers of derived fields: each builds one computed
  // field into field (left unchanged when none is built). args and owned
  // are the parameters of an enclosing function and whether a term has
  // taken each over.
  short readCompField(QRXDOMDocument& document, const xercesc::DOMElement* expression, QRXString name,
                      QRX_FieldType type, QRXField*& field, const QRXArray<QRXField*>* args,
                      QRXArray<int>* owned);
  short readCompFieldConstant(QRXDOMDocument& document, const xercesc::DOMElement* e, QRXString name,
                              QRX_FieldType type, QRXField*& field, const QRXArray<QRXField*>* args,
                              QRXArray<int>* owned);
  short readCompFieldRef(QRXDOMDocument& document, const xercesc::DOMElement* e, QRXString name,
                         QRX_FieldType type, QRXField*& field, const QRXArray<QRXField*>* args,
                         QRXArray<int>* owned);
  // A field that a term being made is to take over (QRXDResultDerived.cpp).
  class Claim;
  // A computed field over referenced, whose term takes it over when the
  // claim asks for it.
  short readCompFieldRef2(QRXString name, QRX_FieldType type, QRXField* referenced, Claim& claim,
                          QRXField*& field);
  short readCompFieldNormCont(QRXDOMDocument& document, const xercesc::DOMElement* e, QRXString name,
                              QRX_FieldType type, QRXField*& field, const QRXArray<QRXField*>* args,
                              QRXArray<int>* owned);
  short readCompFieldNormDiscr(QRXDOMDocument& document, const xercesc::DOMElement* e, QRXString name,
                               QRX_FieldType type, QRXField*& field, const QRXArray<QRXField*>* args,
                               QRXArray<int>* owned);
  short readCompFieldDiscretize(QRXDOMDocument& document, const xercesc::DOMElement* e, QRXString name,
                                QRX_FieldType type, QRXField*& field, const QRXArray<QRXField*>* args,
                                QRXArray<int>* owned);
  short readCompFieldMapValues(QRXDOMDocument& document, const xercesc::DOMElement* e, QRXString name,
                               QRX_FieldType type, QRXField*& field, const QRXArray<QRXField*>* args,
                               QRXArray<int>* owned);
  short readCompFieldApply(QRXDOMDocument& document, const xercesc::DOMElement* e, QRXString name,
                           QRX_FieldType type, QRXField*& field, const QRXArray<QRXField*>* args,
                           QRXArray<int>* owned);
  // A computed field named like field that applies the one-argument format
  // named by the element's "x-SASformat" (a built-in function) or
  // "x-SASuserformat" (a DefineFunction) to a reference to field, which
  // stays its owner's. 1 without either attribute; 2559-2562.
  short readCompFieldSASFormat(QRXDOMDocument& document, const xercesc::DOMElement* e, QRXField* field,
                               QRX_FieldType type, QRXField*& formatted);

 private:
  // The field a derived field names: in args (the claim is on it while no
  // term has taken it over), else in the result; warning 2556 when there is
  // none.
  short lookUpField(const QRXString& fieldName, const QRXArray<QRXField*>* args, QRXArray<int>* owned,
                    QRXField*& found, Claim& claim) const;
  // The result stops owning (and listing) a field a term took over.
  void releaseOwnField(QRXField* field);
  // The open field index brought up to the present lists, or null.
  QRXFieldReadIndex* fieldIndex() const;
  // The field's first place in the discrete or the continuous list, or -1.
  int32_t placeOf(const QRXField* field, bool discrete) const;
  // The derived-field readers, written once over a source of elements:
  // the DOM or the object model (QRXDResultDerived.cpp).
  struct DomDerivedSource;
  struct ObjectModelDerivedSource;
  template <class S>
  short deriveTransfoDictionary(const S& s, typename S::Node dictionary);
  template <class S>
  short deriveDerivedField(const S& s, typename S::Node derived, const char* name);
  template <class S>
  short deriveCompField(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                        const QRXArray<QRXField*>* args, QRXArray<int>* owned);
  template <class S>
  short deriveConstant(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field);
  template <class S>
  short deriveFieldRef(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                       const QRXArray<QRXField*>* args, QRXArray<int>* owned);
  template <class S>
  short deriveNormContinuous(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                             const QRXArray<QRXField*>* args, QRXArray<int>* owned);
  template <class S>
  short deriveNormDiscrete(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                           const QRXArray<QRXField*>* args, QRXArray<int>* owned);
  template <class S>
  short deriveDiscretize(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                         const QRXArray<QRXField*>* args, QRXArray<int>* owned);
  template <class S>
  short deriveMapValues(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                        const QRXArray<QRXField*>* args, QRXArray<int>* owned);
  template <class S>
  short deriveApply(const S& s, typename S::Node e, QRXString name, QRX_FieldType type, QRXField*& field,
                    const QRXArray<QRXField*>* args, QRXArray<int>* owned);
  template <class S>
  short deriveDefineFunction(const S& s, typename S::Node from, const QRXString& function, typename S::Node& found,
                             QRX_FieldType& resultType, QRXArray<QRXString>& names, QRXArray<QRX_FieldType>& types);
  template <class S>
  short deriveSASFormat(const S& s, typename S::Node e, QRXField* field, QRX_FieldType type, QRXField*& formatted);
  // A DataField of the DOM or one the parse kept (its Values and Intervals
  // are kept with it then).
  short readDataField(QRXDOMDocument& document, const TreeElement& dataField,
                      QRXFieldNameIndex& names);
  void indexFieldNames(QRXFieldNameIndex& index, int dataFieldsOnly) const;
  static void setCycleFromValues(QRXNumericField* field);
  void newSchemaIndicators();
  void deriveComputedIndicators();
  QRXArray<double>* bucketLimitsOf(const ContStatsView& view, const char* fieldName) const;
  void listFields(QRXArray<QRXField*>& out, int (*wanted)(QRXFieldResIndicator, const QRXField*)) const;
};

// Message 2530 (expected tag, the element's tag or "NULL") at the given
// severity when the thread has a message instance; the status.
QRX_EXPORT short XWrongType(short status, const xercesc::DOMElement* element, const char* expected);
// The same for an element of the object model (its element type).
QRX_EXPORT short XWrongType(short status, const QRXXMLElement* element, const char* expected);
// No element at all: the found name is "NULL".
QRX_EXPORT short XWrongType(short status, std::nullptr_t, const char* expected);

// Regression models are read and written by their own classes; this result
// only carries fields and settings for the prediction mining parameters.
class QRX_EXPORT QRXDRegressionResult : public QRXDResult {
 public:
  QRXDRegressionResult() : QRXDResult(QRX_RT_NOT_SET) {}
  ~QRXDRegressionResult() override;
  // Both do nothing and return 1.
  short loadResults(const QRXDMemData& data, const QRXLangContext* context) override;
  short saveResults(QRXUXMLostream& out) override;
};

#endif
