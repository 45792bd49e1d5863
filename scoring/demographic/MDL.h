// MDL: the in-memory demographic clustering model. The fields that take part
// in the comparison in three groups (categorical, discretised numeric,
// numeric) and the supplementary fields of the same groups; per field its
// weight, distance unit, value weighting and value-similarity matrix or
// numeric similarity table; the segments with their field statistics and
// one quality reference value per segment.
//
// The model's version switches the comparison: below 8.1 the plain forms of
// the similarity terms, from 8.1 on the forms by matrix (value weights
// folded into the matrices). Loading (loadModel) reads a clustering result
// and prepares everything a record needs; scoreRecord then compares one
// record, held in the model's fields, with every segment and allocates
// nothing.
//
// Ownership: the model owns its segments, weightings, matrices and tables;
// the fields belong to the result (or the record source in training).
//
// Thread safety: one thread at a time (the opened model's scoring lock).
#ifndef MDL_H
#define MDL_H

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXDMemData.h"
#include "QRXLangContext.h"
#include "QRXNumericFieldTypes.h"
#include "MDLPackedMatrix.h"
#include "MDLRecordValues.h"
#include "qrxexport.h"

class MDLSegment;
class MDLSimilarityMatrix;
class MDLValueWeights;
class QRXCluScoringResult;
class QRXContinuousStatistics;
class QRXDiscreteStatistics;
class QRXDClusteringResult;
class QRXDNormalizedField;
class QRXDataInput;
class QRXField;
class QRXNumericField;
class QRXOutputCursor;
class QRXCategoricalField;

// The version switches of the subsystem.
constexpr double QRX_DEM_V61 = 6.1;
constexpr double QRX_DEM_V62 = 6.2;
constexpr double QRX_DEM_V81 = 8.1;

// The training settings of one active field.
struct MDLFieldSettings {
  double weight = 1.0;
  int32_t weightingType = 0;  // QRX_WeightingType
  double scale = -1.0;        // -1: none
  int32_t scaleKind = 1;      // 0 absolute, 1 relative to the sd, 2 to the range
};

// The field groups in the order the comparison runs.
enum MDLFieldGroup : int32_t { MDL_CATEGORICAL = 0, MDL_DISCRETIZED = 1, MDL_NUMERIC = 2 };

class QRX_EXPORT MDL {
 public:
  // resultKind 0: read from a statistics result; any other: from a
  // clustering result (the kernel and the converter pass 2). status 0.
  MDL(short& status, int32_t resultKind);
  ~MDL();
  MDL(const MDL&) = delete;
  MDL& operator=(const MDL&) = delete;

  // Deletes everything the model owns and empties it.
  void clear();

  // --- loading ------------------------------------------------------------------
  // Reads the result from the PMML and prepares the model for scoring; the
  // caller owns the result (made here, also on failure).
  short loadModel(const QRXDMemData& pmml, const QRXLangContext* context, QRXDClusteringResult*& result);
  // Reads the V6 result file and prepares the model; the model owns the
  // result from then on (attachResult), also on failure. result is lent.
  short loadV6Result(const char* path, QRXDClusteringResult*& result);
  // With result kind 0 the source's fields of the training names take the
  // statistics of the V6 statistics result (setInputStatistics): result is
  // then that result when it is a clustering result (the caller owns it),
  // else null.
  short readResult(QRXDClusteringResult*& result);
  short splitFields(const QRXDClusteringResult& result);
  short prepareFromResult(QRXDClusteringResult& result);
  short applyResultMatrices(const QRXDClusteringResult& result);
  short buildValueWeightings();
  short foldValueWeights();
  short loadSegments(const QRXDClusteringResult& result);
  short buildGlobalSegment();
  // The quality reference of every segment, by version.
  void computeReferenceValues();

  // --- V6 conversion --------------------------------------------------------------
  // Takes the result over and prepares what the training pass keeps of it.
  short attachResult(QRXDClusteringResult* result);
  // The attached result with every cluster's centre as a PMML file.
  short writePMML(const char* path);
  // New centre fields (numeric, discretised, then one per category of each
  // categorical field) and the centre of a segment over them; the caller
  // owns both.
  QRXArray<QRXDNormalizedField*>* buildCenterFields() const;
  QRXArray<double>* computeCenterVector(const MDLSegment* segment) const;
  // The V6 value-similarity matrices kept for writing (null: none).
  const MDLSimilarityMatrix* v6CategoricalMatrix(int32_t k) const;
  const MDLSimilarityMatrix* v6DiscretizedMatrix(int32_t k) const;
  const QRXDClusteringResult* getAttachedResult() const { return mvResult.get(); }

  // --- training ------------------------------------------------------------------
  // The source (not owned) whose fields carry the population statistics,
  // the active and supplementary names, the settings of the active names
  // in their order (missing entries are the defaults).
  void setTrainingInput(QRXDataInput* source, const std::vector<std::string>& active,
                        const std::vector<std::string>& supplementary, const std::vector<MDLFieldSettings>& settings);
  // mode 1 (one growing pass), 2 (passes that move records) or 3; the most
  // segments; the convergence threshold.
  void setTrainingParameters(int32_t mode, int32_t maxSegments, double stopThreshold);
  // The result a run builds: its name, file and mining settings text.
  void setResultIdentity(const char* name, const char* file, const char* miningSettings);
  // Not owned; the output names are the source's fields copied to it.
  void setOutputCursor(QRXOutputCursor* cursor, const std::vector<std::string>& outputNames);
  // A model read from statistics (result kind 0): the V6 statistics result
  // whose statistics the source's fields take before the run (readResult).
  void setInputStatistics(const char* path) { mvV6Path = path != nullptr ? path : ""; }
  // Mode 3: the records of a pass leave the segments they are compared
  // with as they were when the pass began.
  void setKeepBest(int32_t on) { mvKeepBest = on; }
  // Where a run writes the sample of the segments' best records (a V6
  // result file, made when empty); none: no sample.
  void setSampleFile(const char* path) { mvSampleFile = path != nullptr ? path : ""; }

  short readFieldGroups();
  short removeDuplicateFieldNames();
  short buildDistanceUnitsFromSettings();
  short buildWeightsFromSettings();
  short defineOutputFields(const char* bestScore, const char* bestId, const char* secondScore,
                           const char* secondId, const char* confidence);
  short startFirstRecord();
  // kind 1 may open a segment, 2 never does (notAssigned 1 when it stays
  // out), 4 is 1 without its mode-2 bookkeeping; others only rank.
  short processOneRecord(int32_t ignored, int32_t kind, int32_t& notAssigned);
  short extendNumericHistograms();
  short writeRecordOutput();
  short reportMissingValues();
  short initResult();
  short storeClusters(int32_t useMode);
  short saveResult();
  // The records of every segment's best-record list as a data sample named
  // by the result, into the sample file (else the result's file). 3144
  // when a record or the sample cannot be written.
  short writeValueIndexSample();
  // A whole run: preparation, passes until hasConverged (mode 2) or the
  // pass limit, an output pass when a cursor is set, the result written.
  short train(int32_t passLimit);
  int32_t getPassCounter() const { return mvPasses; }
  int32_t getUnusableRecords() const { return mvUnusable; }
  const std::vector<int32_t>& getJoinCounts() const { return mvJoined; }
  const std::vector<int32_t>& getLeaveCounts() const { return mvLeft; }

  // --- matrices and tables --------------------------------------------------------
  short buildSimilarityMatrices();
  short buildCategoricalMatrices();
  short buildDiscretizedMatrices();
  short buildNumericTables();
  // Enters the rows of the user's similarity sources (two value columns and
  // a similarity) into the matrices of the fields they name.
  short applyUserSimilarities();
  // Multiplies the stored elements by the probability weights; the number of
  // discretised fields.
  int32_t weightMatrices();
  // A source for applyUserSimilarities; the model owns it from now on.
  void addSimilaritySource(const char* fieldName, QRXDataInput* source);

  // --- scoring ----------------------------------------------------------------
  // Sizes what scoreRecord fills per record (the load does this); after it
  // scoring a record allocates nothing.
  void prepareScoring();
  short scoreRecord(QRXCluScoringResult* result);

  // --- parameters ---------------------------------------------------------------
  short getFieldWeights(const std::vector<double>*& numeric, const std::vector<double>*& discretized,
                        const std::vector<double>*& categorical) const;
  void getValueWeightings(const std::vector<MDLValueWeights*>*& numeric,
                          const std::vector<MDLValueWeights*>*& discretized,
                          const std::vector<MDLValueWeights*>*& categorical) const;
  // kind 1 numeric, 2 discretised; outside the array its default (0.0 for
  // units read from a result); another kind raises 3109 and gives -1.0.
  double getDistanceUnit(int32_t kind, int32_t index) const;

  double getVersion() const { return mvVersion; }
  int byMatrix() const { return mvVersion >= QRX_DEM_V81 ? 1 : 0; }
  double getAlpha() const { return mvAlpha; }
  int isWeighted() const { return mvWeighted; }
  int isValueWeighted() const { return mvValueWeighted; }
  // The field's weight in its group; 1 when the model is not weighted.
  double fieldWeight(MDLFieldGroup group, int32_t i) const;
  // The categorical matrix when its flag is set, else null.
  const MDLSimilarityMatrix* categoricalMatrix(int32_t k) const;
  // The categorical matrix whatever its flag (the forms from 8.1 on).
  const MDLSimilarityMatrix* categoricalMatrixOf(int32_t k) const;
  const MDLSimilarityMatrix* discretizedMatrix(int32_t k) const;
  // The table of numeric field k (null outside the group).
  const double* numericTable(int32_t k) const;
  QRX_OutlierTreatment numericOutlierTreatment(int32_t k) const;
  // Buckets compared for numeric field k with n histogram buckets.
  void bucketRange(int32_t k, int32_t n, int32_t& lo, int32_t& hi) const;

  const std::vector<QRXField*>& getCategoricalFields() const { return mvCategorical; }
  const std::vector<QRXNumericField*>& getDiscretizedFields() const { return mvDiscretized; }
  const std::vector<QRXNumericField*>& getNumericFields() const { return mvNumeric; }
  const std::vector<QRXField*>& getSupplementaryCategoricalFields() const { return mvSuppCategorical; }
  const std::vector<QRXNumericField*>& getSupplementaryDiscretizedFields() const { return mvSuppDiscretized; }
  const std::vector<QRXNumericField*>& getSupplementaryNumericFields() const { return mvSuppNumeric; }
  const std::vector<double>& getNumericUnits() const { return mvNumericUnits; }
  const std::vector<double>& getDiscretizedUnits() const { return mvDiscretizedUnits; }
  const std::vector<MDLValueWeights*>& getCategoricalWeights() const { return mvCategoricalWeights; }
  const std::vector<MDLValueWeights*>& getDiscretizedWeights() const { return mvDiscretizedWeights; }
  const std::vector<MDLValueWeights*>& getNumericWeights() const { return mvNumericWeights; }

  int32_t getSegmentCount() const { return mvSegmentCount; }
  MDLSegment* getSegment(int32_t i) const;
  MDLSegment* getGlobalSegment() const { return mvGlobalSegment; }
  double getReferenceValue(int32_t i) const;
  int32_t getTotalRecordCount() const { return mvTotalRecords; }
  int32_t getMode() const { return mvMode; }
  int32_t getLastMessage() const { return mvLastMessage; }
  void noteMessage(int32_t number) { mvLastMessage = number; }

  // --- segment pairs and homogeneity -------------------------------------------------
  short computeHomogeneity(double& numerator, double& denominator, double& ratio);
  double segmentPairTerms(const MDLSegment& a, const MDLSegment& b, double& sums, double& fMinusV) const;
  short buildSegmentPairTables();
  // The homogeneity of a set of statistics of the active fields (in their
  // groups' order): pairs of equal values (categorical), pairs of values
  // by the field's matrix (discretised), pairs of bucket means by the
  // Gauss similarity over the field's unit (numeric). 0.
  short statisticsHomogeneity(const std::vector<const QRXDiscreteStatistics*>& categorical,
                              const std::vector<const QRXDiscreteStatistics*>& discretized,
                              const std::vector<const QRXContinuousStatistics*>& numeric, double& numerator,
                              double& denominator, double& ratio) const;
  const MDLPackedMatrix* getPairCondorcetValues() const { return mvPairCondorcet.get(); }
  const MDLPackedMatrix* getPairScores() const { return mvPairScores.get(); }
  // 1 when the training passes may stop.
  int hasConverged();
  void writeStatus(const char* text1, const char* text2) const;
  void traceHomogeneity() const;

  // Scoring state of the last record (Part of the model, not of a caller).
  struct Ranked {
    double v = 0.0;
    double f = 0.0;
    int32_t index = -1;
  };
  const Ranked& getBest() const { return mvBest; }
  const Ranked& getSecondBest() const { return mvSecond; }

 private:
  friend struct MDLTestAccess;

  void freeWeightings();
  void freeMatrices();
  // Forgets the six field groups (the fields are the result's).
  void clearFields();
  short readStatistics(QRXDClusteringResult*& result);
  short takeUnits(const QRXDClusteringResult& result, int fromV6);
  short takeWeights(const QRXDClusteringResult& result);
  // Neither weighted nor value-weighted, without weights or types.
  void clearWeights();
  int32_t findActiveDiscrete(const char* name) const;
  // Similarity of discretised values vi and vj with the cycle.
  static double cyclicGauss(double vi, double vj, double u, double cycle);
  void prepareRows();
  // The value-similarity section after a V6 clustering result.
  void readV6Matrices(std::istream& in);
  // The result as PMML into the file (2023 when it cannot be opened).
  static short writeResultFile(QRXDClusteringResult& result, const char* path);
  short prepareTraining();
  short openSegment();
  // The list a pass adds its records to: a list of its own in the later
  // passes of mode 3 for a model read from statistics, else the segments.
  std::vector<MDLSegment*>& passList() { return mvPassSegments.empty() ? mvSegments : mvPassSegments; }
  bool ownPassList() const { return !mvPassSegments.empty(); }
  // Mode 3: a pass list of empty segments beside the segments, and at the
  // pass's end the pass list in their place.
  void beginPassList();
  void endPassList();
  // The source's fields of the active and supplementary names.
  QRXArray<QRXField*> namedSourceFields() const;
  void noteUnusable();

  int32_t mvResultKind;
  double mvAlpha = 0.5;
  double mvVersion = 0.0;
  // Field groups (not owned).
  std::vector<QRXNumericField*> mvNumeric;
  std::vector<QRXNumericField*> mvDiscretized;
  std::vector<QRXField*> mvCategorical;
  std::vector<QRXNumericField*> mvSuppNumeric;
  std::vector<QRXNumericField*> mvSuppDiscretized;
  std::vector<QRXField*> mvSuppCategorical;
  // Field weights and units.
  std::vector<double> mvCategoricalFieldWeights;
  std::vector<double> mvDiscretizedFieldWeights;
  std::vector<double> mvNumericFieldWeights;
  int32_t mvWeighted = 0;
  std::vector<double> mvNumericUnits;
  std::vector<double> mvDiscretizedUnits;
  double mvUnitDefault = 0.0;
  // Value weightings.
  std::vector<int32_t> mvNumericTypes;
  std::vector<int32_t> mvDiscretizedTypes;
  std::vector<int32_t> mvCategoricalTypes;
  int32_t mvValueWeighted = 0;
  std::vector<MDLValueWeights*> mvCategoricalWeights;
  std::vector<MDLValueWeights*> mvDiscretizedWeights;
  std::vector<MDLValueWeights*> mvNumericWeights;
  // Matrices and tables.
  std::vector<MDLSimilarityMatrix*> mvCategoricalMatrices;
  std::vector<int32_t> mvCategoricalMatrixFlags;
  std::vector<MDLSimilarityMatrix*> mvDiscretizedMatrices;
  std::vector<std::unique_ptr<double[]>> mvNumericTables;
  std::vector<QRX_OutlierTreatment> mvOutliers;
  // User similarity sources and the names of their fields.
  std::vector<std::unique_ptr<QRXDataInput>> mvSimilaritySources;
  std::vector<std::vector<char>> mvSimilarityNames;
  // Segments.
  std::vector<MDLSegment*> mvSegments;
  std::vector<MDLSegment*> mvPassSegments;  // empty: the pass list is mvSegments
  int32_t mvSegmentCount = 0;
  MDLSegment* mvGlobalSegment = nullptr;
  std::vector<double> mvReferenceValues;
  Ranked mvBest;
  Ranked mvSecond;
  // Per-cluster V and F of the clusters asked for individually, sized at
  // load so that a record allocates nothing.
  MDLRecordValues mvRecord;
  std::vector<double> mvAskedV;
  std::vector<double> mvAskedF;
  std::vector<uint8_t> mvAskedDone;
  // The matrices of a V6 file, by the position of their field in its group.
  std::vector<std::unique_ptr<MDLSimilarityMatrix>> mvV6CategoricalMatrices;
  std::vector<std::unique_ptr<MDLSimilarityMatrix>> mvV6DiscretizedMatrices;
  // Source of the result.
  std::string mvV6Path;
  QRXDMemData mvPmml;
  const QRXLangContext* mvContext = nullptr;
  // Pair tables, homogeneity, training state.
  std::unique_ptr<MDLPackedMatrix> mvPairCondorcet;
  std::unique_ptr<MDLPackedMatrix> mvPairScores;
  double mvHomNumerator = 0.0;
  double mvHomDenominator = 0.0;
  double mvHomRatio = 0.0;
  int32_t mvTotalRecords = 0;
  int32_t mvStatusMessage = 3050;
  int32_t mvStatusValue = 1;
  double mvStatusDouble = 0.0;
  int32_t mvStatusMessage2 = 3060;
  double mvStatusDouble2 = 0.0;
  int32_t mvLastMessage = 0;
  int32_t mvMode = 1;
  int32_t mvPasses = 0;
  double mvPreviousHomogeneity = 0.0;
  double mvConvergenceThreshold = 0.0;
  // The attached result, and what a result built later takes of it.
  std::unique_ptr<QRXDClusteringResult> mvResult;
  std::string mvMiningSettings;
  std::string mvResultName;
  std::string mvResultFile;
  std::string mvSampleFile;
  int32_t mvResultType = 10;
  // Training state.
  QRXDataInput* mvSource = nullptr;
  std::vector<std::string> mvActiveNames;
  std::vector<std::string> mvSuppNames;
  std::vector<MDLFieldSettings> mvSettings;
  int32_t mvMaxSegments = 9;
  std::vector<double> mvRecordSegments;  // mode 2: per record, -2.0 for none
  std::vector<int32_t> mvJoined;
  std::vector<int32_t> mvLeft;
  QRXOutputCursor* mvOutput = nullptr;
  std::vector<std::string> mvOutputNames;
  std::vector<std::unique_ptr<QRXField>> mvOwnOutputFields;
  QRXArray<QRXField*> mvOutputFields{nullptr, 8};
  QRXCategoricalField* mvBestIdField = nullptr;
  QRXCategoricalField* mvSecondIdField = nullptr;
  QRXNumericField* mvBestScoreField = nullptr;
  QRXNumericField* mvSecondScoreField = nullptr;
  QRXNumericField* mvConfidenceField = nullptr;
  // Per run, so that a second run counts its own fields and opens its own
  // cursor.
  double mvHalfFieldCount = 0.0;
  int mvHalfFieldCountSet = 0;
  int mvOutputOpened = 0;
  int32_t mvUnusable = 0;
  int32_t mvRecordNumber = 0;
  int32_t mvEmptyClusters = 0;
  int32_t mvKeepBest = 0;
};

#endif
