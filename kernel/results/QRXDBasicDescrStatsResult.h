// QRXDBasicDescrStatsResult: the statistics result, a mining result whose
// fields carry statistics for the whole input and for each of its
// partitions. It is the base of the classification, clustering, RBF
// prediction and quantile results; the scoring kernels open the front of
// their models through readDataDictionaryMiningSchemaModelStats.
//
// Ownership: the result owns its partition list and the partitions in it;
// a partition owns its statistics (copies of what it was given) and, while
// attached, is listed by its result, leaving the list when it is destroyed.
//
// Thread safety: one thread at a time; no lock is held.
#ifndef QRX_D_BASIC_DESCR_STATS_RESULT_H
#define QRX_D_BASIC_DESCR_STATS_RESULT_H

#include <cstdint>
#include <iosfwd>

#include "QRXDResult.h"
#include "qrxexport.h"

class QRXDBasicDescrStatsResult;
class QRXDChiSquareResult;
class QRXDFTestResult;
class QRXDNormalizedField;
namespace qrxgPMML {
class QRXGPartition;
}  // namespace qrxgPMML

// The statistics that reading a partition gives, deleted with their holder
// (also when memory runs out before they reach their owner).
struct QRX_EXPORT QRXPartitionStatistics {
  QRXPartitionStatistics() : discrete(nullptr, 2), continuous(nullptr, 2) {}
  QRXPartitionStatistics(const QRXPartitionStatistics&) = delete;
  QRXPartitionStatistics& operator=(const QRXPartitionStatistics&) = delete;
  ~QRXPartitionStatistics();
  QRXArray<QRXDiscreteStatistics*> discrete;
  QRXArray<QRXContinuousStatistics*> continuous;
};

class QRX_EXPORT QRXDBasicPartition {
 public:
  // Free-standing, empty.
  QRXDBasicPartition();
  // New empty statistics per field of an initialized result (2069 without a
  // result, 2116 for one not initialized: the partition stays unattached).
  QRXDBasicPartition(short& rc, const char* name, QRXDBasicDescrStatsResult* result);
  // Copies of given statistics, indexed like the result's fields.
  QRXDBasicPartition(short& rc, const char* name, QRXDBasicDescrStatsResult* result,
                     const QRXArray<QRXContinuousStatistics*>* continuous,
                     const QRXArray<QRXDiscreteStatistics*>* discrete);
  virtual ~QRXDBasicPartition();
  QRXDBasicPartition(const QRXDBasicPartition&) = delete;
  QRXDBasicPartition& operator=(const QRXDBasicPartition&) = delete;

  const char* getName() const { return mvName; }
  void updateName(const char* name);
  QRXArray<QRXDiscreteStatistics*>* getDiscreteStatistics() const { return mvDiscrete; }
  QRXArray<QRXContinuousStatistics*>* getContinuousStatistics() const { return mvContinuous; }
  QRXDBasicDescrStatsResult* getResult() const { return mvResult; }

  // Counts the current values of the result's fields.
  void updateStatistics();
  void completeStatistics();
  // The records of the partition: the predicted field's count, else the
  // largest count.
  int64_t getFrequency() const;

 private:
  void attach();

  QRXDBasicDescrStatsResult* mvResult;
  char* mvName;
  QRXArray<QRXDiscreteStatistics*>* mvDiscrete;
  QRXArray<QRXContinuousStatistics*>* mvContinuous;
};

class QRX_EXPORT QRXDBasicDescrStatsResult : public QRXDResult {
  friend class QRXDBasicPartition;

 public:
  QRXDBasicDescrStatsResult();
  // 2024 in rc for a null or empty file name.
  QRXDBasicDescrStatsResult(short& rc, const char* modelName, const char* fileName);
  // For a result loaded from a file: initialized, no partition list yet.
  QRXDBasicDescrStatsResult(short& rc, const char* fileName);
  ~QRXDBasicDescrStatsResult() override;

  // Opens a V6 result file of a statistics kind by its type: a new result
  // (classification 4-9, clustering 10-15, prediction 16-19, quantiles 20
  // and 29) the caller owns, also when the status is negative; null for any
  // other type, with status 0. 2024, 2038.
  static short load(const char* fileName, QRXDBasicDescrStatsResult*& result, QRX_ResultType& type);

  // Parses the text and reads Header to ModelStats (without ModelStats).
  short loadResults(const QRXDMemData& data, const QRXLangContext* context) override;
  // The ModelStats element.
  short saveResults(QRXUXMLostream& out) override;
  // A whole PMML document with a BivariateStats model.
  virtual short saveModelXML(const char* fileName);

  // Header, settings, DataDictionary, TransformationDictionary, the model's
  // MiningSchema and (withModelStats) ModelStats. modelIndex selects a later
  // model element (0 the first after the dictionaries).
  short readDataDictionaryMiningSchemaModelStats(QRXDOMDocument& document, int32_t modelIndex,
                                                 int withModelStats);
  // The same over the object model. The model element is the root's child
  // after the dictionaries (a model index of 1 selects it too); a
  // RegressionModel or AssociationModel has no ModelStats to read.
  short readDataDictionaryMiningSchemaModelStats(const qrxgPMML::QRXGPMML& pmml, int32_t modelIndex,
                                                 int withModelStats);
  // The model element that the last call of the reader above used (null
  // before); it lives as long as the document.
  const xercesc::DOMElement* getModelElement() const { return mvModelElement; }

  // One DerivedField for a normalised field (NormContinuous, NormDiscrete,
  // or for the neural results a MapValues over the field's values); 1 and
  // nothing without a field.
  short writeNormalizedField(QRXUXMLostream& out, const QRXDNormalizedField* field, int32_t index) const;
  // Always the NormDiscrete form.
  short writeNormalizedDiscrOutputField(QRXUXMLostream& out, const QRXDNormalizedField* field,
                                        int32_t index) const;
  // One Partition element with a PartitionFieldStats per field the
  // partition has statistics for; nothing for a null partition.
  void savePartitionXML(QRXUXMLostream& out, const QRXDBasicPartition* partition) const;
  // Reads one Partition into the lists (indexed like the result's fields,
  // replacing and deleting their entries); name is a new[] copy of its name,
  // or null. 0, or -2 (2530, 2170, 2534).
  short readPartitionXML(QRXDOMDocument& document, const xercesc::DOMElement* partition,
                         QRXArray<QRXDiscreteStatistics*>* discrete,
                         QRXArray<QRXContinuousStatistics*>* continuous, char*& name);
  // The same over the object model.
  short readPartitionXML(const qrxgPMML::QRXGPartition& partition, QRXArray<QRXDiscreteStatistics*>* discrete,
                         QRXArray<QRXContinuousStatistics*>* continuous, char*& name);

  // Reads a discrete field of a V6 file after its type: the field (made,
  // owned and listed here), its n values and its descriptions; position is
  // where a later read error of the field is reported. 0, or the error.
  short readDiscreteField(std::istream& in, const char* file, int32_t type, const std::string& fieldName,
                          std::string& line, QRXField*& field, int32_t& n, int32_t& position);
  // Error 2038 with the file name and the position.
  short exceptionRead(const char* fileName, int32_t position);
  int64_t getTotalFrequency() const;
  int32_t getNbOfPartitions() const { return partitions != nullptr ? partitions->size() : 0; }
  QRXDBasicPartition* getPartition(int32_t i) const {
    return partitions != nullptr ? (*partitions)[i] : nullptr;
  }
  // --- statistical tests --------------------------------------------------
  // The field's distribution across the partitions (2170, 2118; the test's
  // own status otherwise).
  short chiSquareTest(const char* fieldName, QRXDChiSquareResult& result);
  // The variances of two numeric fields (2170, 2171).
  short fTest(const char* name1, const char* name2, QRXDFTestResult& result);
  void initFTestChiSquareVars();
  int32_t numberOfChiSquareResults();
  int32_t numberOfFTestResults();
  // Each answers 1 while a test was run (its status in rc), 0 at the end.
  int getFirstChiSquareResult(short& rc, QRXDChiSquareResult& result);
  int getNextChiSquareResult(short& rc, QRXDChiSquareResult& result);
  int getFirstFTestResult(short& rc, QRXDFTestResult& result);
  int getNextFTestResult(short& rc, QRXDFTestResult& result);
  int getNextFTestFields(const char*& name1, const char*& name2);

  // --- binding input fields (statuses of the last failing field) ----------
  // An input field to a continuous result field: a numeric input becomes
  // continuous; setStats copies the statistics, freshStats empties the copy
  // (2117 for another type).
  short checkTypeAndSetContStats(QRXField* field, const QRXNumericField* resultField, int setStats,
                                 int freshStats);
  // An input field to a discrete result field: with setStats its value
  // range becomes the result field's values and, unless freshStats, it gets
  // a copy of the statistics (2117 for another type).
  short checkTypeAndSetDiscrStats(QRXField* field, const QRXField* resultField, int setStats, int freshStats);
  // The predicted result field of the field's name (2125 when there is
  // none).
  short checkPredictedField(QRXField* field, int setStats, int freshStats);
  // Before a statistics run: every given field to the result field of its
  // name (2117, 2118).
  short checkFieldsForStatistic(const QRXArray<QRXField*>* fields);
  // Before a scoring run: for each active result field the first input of
  // its name, collected in the result's field order into new lists the
  // caller owns (2116, 2120, 2117; warnings 2216, 2118, 2119).
  short checkFieldsForApplication(QRXArray<QRXField*>* fields, QRXArray<QRXField*>*& boundDiscrete,
                                  QRXArray<QRXNumericField*>*& boundContinuous, int setStats, int freshStats);

  // --- the V6 statistics body ------------------------------------------------
  // Writes the body after a section line; value is the section's own real.
  // -2 when the statistics are not complete, 2213 for a text with a line end.
  short saveResultsV6(std::ostream& out, double value) const;
  // Reads the body (the stream on the line end of the section line) into
  // the result's name, fields, indicators, outlier treatment and settings;
  // hands the partition names and statistics to the caller, who owns them
  // (free them with cleanup). 0, or -2 (2038 with a position, 2003).
  short loadResults(std::istream& in, int32_t version, double& value, QRXArray<char*>*& names,
                    QRXArray<QRXArray<QRXContinuousStatistics*>*>*& continuous,
                    QRXArray<QRXArray<QRXDiscreteStatistics*>*>*& discrete, int32_t& fieldCount);
  // The older layout: v is 0 for sub-version 1.0 and 1 for 1.1.
  short loadResultsV1(std::istream& in, int32_t v, double& value, QRXArray<char*>*& names,
                      QRXArray<QRXArray<QRXContinuousStatistics*>*>*& continuous,
                      QRXArray<QRXArray<QRXDiscreteStatistics*>*>*& discrete, int32_t& fieldCount);
  // What both layouts start with: the result emptied, the name line, the
  // partition and field counts and the value; the caller's lists made for
  // p partitions.
  short loadHead(std::istream& in, double& value, QRXArray<char*>*& names,
                 QRXArray<QRXArray<QRXContinuousStatistics*>*>*& continuous,
                 QRXArray<QRXArray<QRXDiscreteStatistics*>*>*& discrete, int32_t& fieldCount, int32_t& p);
  static void cleanup(int32_t fieldCount, QRXArray<char*>* names,
                      QRXArray<QRXArray<QRXContinuousStatistics*>*>* continuous,
                      QRXArray<QRXArray<QRXDiscreteStatistics*>*>* discrete);
  // The caller's lists of a load, freed (cleanup) at dispose or when the
  // holder goes out of scope: also when an allocation fails on the way.
  class LoadedLists {
   public:
    LoadedLists(int32_t& fieldCount, QRXArray<char*>*& names,
                QRXArray<QRXArray<QRXContinuousStatistics*>*>*& continuous,
                QRXArray<QRXArray<QRXDiscreteStatistics*>*>*& discrete)
        : mvFieldCount(fieldCount), mvNames(names), mvContinuous(continuous), mvDiscrete(discrete) {}
    ~LoadedLists() { dispose(); }
    LoadedLists(const LoadedLists&) = delete;
    LoadedLists& operator=(const LoadedLists&) = delete;
    void dispose() {
      cleanup(mvFieldCount, mvNames, mvContinuous, mvDiscrete);
      mvNames = nullptr;
      mvContinuous = nullptr;
      mvDiscrete = nullptr;
    }

   private:
    int32_t& mvFieldCount;
    QRXArray<char*>*& mvNames;
    QRXArray<QRXArray<QRXContinuousStatistics*>*>*& mvContinuous;
    QRXArray<QRXArray<QRXDiscreteStatistics*>*>*& mvDiscrete;
  };
  // A body as text: the result and one partition per name read.
  short loadFromBuffer(const char* text);
  // The result section (saveResults) in a new[] buffer sized by
  // getResultSize; -2 when it does not fit.
  short saveToBuffer(char*& buffer, int32_t& length);
  // An estimate in bytes of the V6 body.
  int64_t getResultSize() const;

  // 2027 for an index outside the partitions.
  short updateStatistics(int32_t index);
  void completeStatistics();

 protected:
  // The base's members, then every partition and the list.
  void resetMembers();
  // resetMembers and a new empty partition list.
  void resetResult();
  // One partition per name from the lists a body reader delivered; the
  // first failing partition's status.
  short buildPartitions(QRXArray<char*>* names, QRXArray<QRXArray<QRXContinuousStatistics*>*>* continuous,
                        QRXArray<QRXArray<QRXDiscreteStatistics*>*>* discrete);

  QRXArray<QRXDBasicPartition*>* partitions;
  int32_t cachedContinuousCount;
  int32_t cachedDiscreteCount;
  int32_t cachedPartitionCount;
  int32_t fTestFirst;
  int32_t fTestSecond;
  int32_t chiSquareIndex;

 private:
  // What both Partition readers take from a PartitionFieldStats
  // (QRXResultReadViews.h); 0 or the error that ends the Partition.
  struct PartitionFieldStatsView;
  short takePartitionFieldStats(const PartitionFieldStatsView& view, QRXArray<QRXDiscreteStatistics*>* discrete,
                                QRXArray<QRXContinuousStatistics*>* continuous);

  // The numeric fields an F-test takes: the continuous ones, then the
  // discrete ones of types 1, 2 and 4.
  QRXNumericField* fTestField(int32_t index) const;
  int32_t fTestFieldCount() const;

  const xercesc::DOMElement* mvModelElement;
};

#endif
