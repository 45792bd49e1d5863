// QRXDDataSample: a sample of the records a training pass saw, kept for
// charts of the model against its data: the values of chosen fields for the
// sampled records, a title (a catalog message with its arguments) and a
// charting hint. It collects the records in a temporary flat file while the
// pass runs and appends them as a data-sample section to the V6 result
// file, whose header then lists the section's line; it reads every sample
// of a result file back and hands a sample's records over as matrices.
//
// Ownership: the sample owns its texts, its record source and its output
// cursor; the sampled fields stay the caller's. Matrices handed out by
// getTableAsMatrix belong to the caller, and so do the texts in them.
//
// Thread safety: one thread at a time.
#ifndef QRX_D_DATA_SAMPLE_H
#define QRX_D_DATA_SAMPLE_H

#include <cstdint>

#include "QRXDResult.h"
#include "QRXMatrix.h"
#include "qrxexport.h"

class QRXDataInput;
class QRXFlatFileOutputCursor;
class QRXCategoricalField;

// Carried through unchanged for the charts.
enum QRX_ChartingType : int32_t { QRX_CHT_NONE = 0 };

class QRX_EXPORT QRXDDataSample : public QRXDResult {
 public:
  QRXDDataSample();
  // For writing into the result file (2024 without one).
  QRXDDataSample(short& status, const char* sampleName, const char* resultFile);
  ~QRXDDataSample() override;

  // No PMML form: both -2.
  short loadResults(const QRXDMemData& data, const QRXLangContext* context) override;
  short saveResults(QRXUXMLostream& out) override;

  // Copies; a null or empty list leaves none. 0.
  short setTitle(int32_t messageNumber, const QRXArray<const char*>* parameters);
  short setChartingInfo(QRX_ChartingType type, const QRXArray<const char*>* fieldNames);
  void getChartingInfo(QRX_ChartingType& type, const QRXArray<char*>*& fieldNames) const {
    type = mvChartingType;
    fieldNames = mvChartingFields;
  }
  int32_t getTitleMessage() const { return mvTitleMessage; }
  const QRXArray<char*>* getTitleParameters() const { return mvTitleParameters; }
  const char* getSampleName() const { return mvSampleName; }
  // The title message's catalog text with the first five parameters.
  QRXString getTitle() const;

  // --- sampling ------------------------------------------------------------
  // Opens a temporary collection of the fields' values (2024 without a
  // result file; the cursor's statuses).
  short initialize(QRXArray<QRXField*>* fields);
  // 1 when the fields' current values were added; 0 also before initialize.
  int putRecord();
  // Appends the section to the result file and lists it in its header
  // (2180 before initialize, 2181, 2023, 2000).
  short close();

  // --- reading ---------------------------------------------------------------
  // Every sample of the result file into samples (new objects the caller
  // owns); the samples before a failing one stay. 2024, 2038, 2001.
  static short loadDataSamples(const char* resultFile, QRXArray<QRXDDataSample*>& samples);
  // The fields of a loaded sample (new arrays), or null.
  QRXArray<QRXCategoricalField*>* getCategoricalFields() const;
  QRXArray<QRXNumericField*>* getNumericFields() const;
  // The records as a text matrix (categorical fields) and a real matrix
  // (numeric fields), rows and columns from 0; null where there are no
  // such fields. 2123 without records source, 2124 without records.
  short getTableAsMatrix(QRXMatrix0<char*>*& texts, QRXMatrix0<double>*& numbers);

 private:
  static void freeTexts(QRXArray<char*>*& list);
  static QRXArray<char*>* copyTexts(const QRXArray<const char*>* list);

  int32_t mvTitleMessage = 0;
  QRXArray<char*>* mvTitleParameters = nullptr;
  QRX_ChartingType mvChartingType = QRX_CHT_NONE;
  QRXArray<char*>* mvChartingFields = nullptr;
  char* mvSampleName = nullptr;
  QRXDataInput* mvInput = nullptr;
  QRXFlatFileOutputCursor* mvOutput = nullptr;
};

#endif
