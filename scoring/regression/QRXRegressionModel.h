// QRXRegressionModel: the in-memory form of one regression model (linear,
// stepwise polynomial or logistic), and QRXRegressionTable, one of its
// tables: an intercept plus a list of terms whose values for the current
// record add up to the table's raw value.
//
// A linear or polynomial model uses its first table; a logistic model has
// one table per class. The model reads no records: its terms point at field
// objects that the scoring core's record feeder fills, then the tables are
// evaluated. Everything a record needs (terms with their coefficient
// vectors, the tables' input-field lists) is built when the model is read.
// Unset doubles and missing results are QRX_MISSING_REAL, compared exactly.
//
// Ownership: the model owns its tables, name, quality values, ANOVA and
// fitting tables, its own fields (PMML 1.1) and the statistics result with
// the dictionary's fields (PMML 2.0 and 2.1). A table owns its terms and its
// field list; the fields belong to the model unless the table's owns-fields
// flag is set. getActiveFields returns a new list the caller owns (not the
// fields).
//
// Failures are reported through the calling thread's message instance
// (component kernel) and answered with -2.
//
// Thread safety: none; the fields hold the current record, so a model is
// scored by one thread at a time (the opened model's lock).
#ifndef QRX_REGRESSION_MODEL_H
#define QRX_REGRESSION_MODEL_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "QRXArray.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDTreeDOM.h"
#include "QRXFlatMap.h"
#include "QRXDMemData.h"
#include "QRXLangContext.h"
#include "QRXNumberText.h"
#include "QRXRegressionTerm.h"
#include "QRXStatTable.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXClaScoringResult;
class QRXDOMDocument;
class QRXField;
class QRXUXMLostream;

class QRX_EXPORT QRXRegressionTable {
 public:
  QRXRegressionTable();
  // Copies the terms by kind; a table that owns its fields gives the copy
  // new fields of the same names, and the copy's terms point at those.
  QRXRegressionTable(const QRXRegressionTable& other);
  QRXRegressionTable& operator=(const QRXRegressionTable& other);
  QRXRegressionTable(QRXRegressionTable&& other) noexcept;
  QRXRegressionTable& operator=(QRXRegressionTable&& other) noexcept;
  ~QRXRegressionTable();

  // Stores a copy of term (merged into the term of the same kind and field
  // when there is one); the caller keeps term. 0 or -2.
  short addTerm(const QRXRegressionTerm& term);
  // The same for a term the table takes over instead of copying it (freed
  // when it is merged or refused).
  short addTerm(std::unique_ptr<QRXRegressionTerm> term);
  // The raw value for the current record, from the intercept when
  // withIntercept is non-zero; QRX_MISSING_REAL when missing.
  double predict(int withIntercept);
  // A prior probability (default value) is set and an input field is
  // missing in the current record.
  bool usesPrior() const;
  bool usesDefault() const;
  void dump() const;

  QRXString getTargetCategory() const { return mvTargetCategory; }
  void setTargetCategory(const QRXString& category) { mvTargetCategory = category; }
  double getIntercept() const { return mvIntercept; }
  void setIntercept(double intercept) { mvIntercept = intercept; }
  double getPriorProbability() const { return mvPriorProbability; }
  void setPriorProbability(double p) { mvPriorProbability = p; }
  double getPriorWeight() const { return mvPriorWeight; }
  void setPriorWeight(double w) { mvPriorWeight = w; }
  double getDefaultValue() const { return mvDefaultValue; }
  void setDefaultValue(double v) { mvDefaultValue = v; }
  int32_t getHighestExponent() const { return mvHighestExponent; }
  int32_t getNumberOfTerms() const { return static_cast<int32_t>(mvTerms.size()); }
  QRXRegressionTerm* getTerm(int32_t i) const { return mvTerms[i].get(); }
  // Null before the first term.
  const QRXArray<QRXField*>* getInputFields() const { return mvInputFields; }
  int getOwnsFields() const { return mvOwnsFields; }
  void setOwnsFields(int owns) { mvOwnsFields = owns; }

 private:
  void copyFrom(const QRXRegressionTable& other);
  void release();
  bool anyInputMissing() const;
  // addTerm; owned, when not null, holds term and is taken instead of a copy.
  short addTerm(const QRXRegressionTerm& term, std::unique_ptr<QRXRegressionTerm>* owned);
  // The indexes below made again from the terms and the input fields.
  void reindex();
  void indexTerm(QRXRegressionTerm* term);
  void indexInputField(const QRXField* field);
  bool isInputField(const QRXField* field) const;

  struct TermKeyHash {
    size_t operator()(const std::pair<int32_t, const QRXField*>& key) const {
      return std::hash<const QRXField*>()(key.second) ^ static_cast<size_t>(key.first);
    }
  };

  std::vector<std::unique_ptr<QRXRegressionTerm>> mvTerms;
  double mvIntercept;
  double mvPriorProbability;
  double mvPriorWeight;
  double mvDefaultValue;
  int32_t mvHighestExponent;
  QRXString mvTargetCategory;
  QRXArray<QRXField*>* mvInputFields;
  int32_t mvOwnsFields;
  // So that a table of many terms is built in time linear in them: the
  // first numeric or categorical term of each kind and field (the one a new
  // term of that kind and field merges into), and the names of the input
  // fields (an unnamed field counts as one name of its own).
  QRXFlatMap<std::pair<int32_t, const QRXField*>, QRXRegressionTerm*, TermKeyHash> mvMergeTargets;
  // Keyed by the fields' own names.
  QRXFlatMap<std::string_view, bool> mvInputNames;
  bool mvUnnamedInput = false;
};

class QRX_EXPORT QRXRegressionModel {
 public:
  enum ModelKind : int32_t {
    kindNone = 0,
    linearRegression = 1,
    polynomialRegression = 2,
    logisticRegression = 3
  };
  enum Normalization : int32_t {
    normNone = 0,
    normSoftmax = 1,
    normLogit = 2,
    normSimplemax = 3,
    normCloglog = 4,
    normProbit = 5
  };

  QRXRegressionModel();
  ~QRXRegressionModel();
  QRXRegressionModel(const QRXRegressionModel&) = delete;
  QRXRegressionModel& operator=(const QRXRegressionModel&) = delete;

  // --- reading and writing ----------------------------------------------------------
  // PMML 1.1, 2.0 or 2.1; 0 or a negative status after a message. The
  // regression tables are kept out of the document's DOM while it is read.
  short loadPMML(const QRXDMemData* pmml, const QRXLangContext* context);
  // The same from a parsed document, a whole DOM or one whose tables were
  // kept out of it (parseKeeping RegressionTable below RegressionModel):
  // both read alike.
  short readDocument(QRXDOMDocument& document);

  // Fills this empty model from a V6 linear-regression training result
  // (a statistics result file of kind 6); 0 or a negative status after a
  // message.
  // The model is named modelName (the file name when null).
  short loadV6Result(const char* fileName, const char* modelName = nullptr);

  // A PMML document of the first table: version "2.1", or "2.0".
  short savePMML20(const char* fileName);
  short savePMMLVersion20(const char* fileName);
  short savePMML(const char* fileName) { return savePMML20(fileName); }
  short writeMiningSchema(QRXUXMLostream& out) const;
  // With root non-zero the k-th root of a stored mean (the mean of x^k) is
  // written, else the stored mean.
  void writeNumericPredictors(const QRXNumericTerm& term, QRXUXMLostream& out, int root) const;
  void writeCategoricalPredictors(const QRXCategoricalTerm& term, QRXUXMLostream& out) const;

  // --- the model ------------------------------------------------------------------
  short setModelName(const QRXString& name);
  // The name with noName 0; an empty text with noName 1 when there is none.
  QRXString getModelName(int& noName) const;
  bool isLogistic() const { return mvKind == logisticRegression; }
  // The model's input field of that name, or null.
  QRXField* findActiveField(const QRXString& name) const;
  // A new list of the input fields (the caller owns the list, not the fields).
  QRXArray<QRXField*>* getActiveFields() const;
  short getClassLabels(std::vector<QRXString>& labels) const;
  // Scores the current record into result; 0, or negative after a
  // division by zero.
  short computeClassProbabilities(QRXClaScoringResult* result);
  // After reading, before the first record: what the terms can take from
  // the fields once (category indices).
  void prepareForScoring();
  void dump() const;
  short saveResult(const void* pointer) const;

  std::vector<QRXRegressionTable>& getTables() { return mvTables; }
  const std::vector<QRXRegressionTable>& getTables() const { return mvTables; }
  ModelKind getKind() const { return mvKind; }
  void setKind(ModelKind kind) { mvKind = kind; }
  Normalization getNormalization() const { return mvNormalization; }
  void setNormalization(Normalization n) { mvNormalization = n; }
  const QRXString& getTargetFieldName() const { return mvTargetField; }
  void setTargetFieldName(const QRXString& name) { mvTargetField = name; }
  const QRXString& getPMMLVersion() const { return mvPMMLVersion; }
  int isOrdinalTarget() const { return mvOrdinalTarget; }
  void setOrdinalTarget(int on) { mvOrdinalTarget = on; }
  int hasPriorWeights() const { return mvPriorWeights; }
  void setPriorWeights(int on) { mvPriorWeights = on; }
  // Null when absent.
  const double* getRSquared() const { return mvRSquared.get(); }
  const double* getAdjustedRSquared() const { return mvAdjustedRSquared.get(); }
  void setRSquared(double v) { mvRSquared.reset(new double(v)); }
  void setAdjustedRSquared(double v) { mvAdjustedRSquared.reset(new double(v)); }
  QRXAnovaTable* getAnovaTable() const { return mvAnova.get(); }
  QRXStatTable* getFittingTable() const { return mvFitting.get(); }
  void setAnovaTable(QRXAnovaTable* t) { mvAnova.reset(t); }
  void setFittingTable(QRXStatTable* t) { mvFitting.reset(t); }
  double getStandardError() const { return mvStandardError; }
  double getConfidenceLevel() const { return mvConfidenceLevel; }
  int32_t getDurbinWatsonLag() const { return mvDurbinWatsonLag; }
  double getDurbinWatsonProbability() const { return mvDurbinWatsonProbability; }
  void setVisualizerInfo(double standardError, double confidenceLevel, int32_t lag,
                         double probability) {
    mvStandardError = standardError;
    mvConfidenceLevel = confidenceLevel;
    mvDurbinWatsonLag = lag;
    mvDurbinWatsonProbability = probability;
  }
  QRXDBasicDescrStatsResult& getStatisticsResult() { return mvStatistics; }
  // Null unless the model made its fields itself.
  const QRXArray<QRXField*>* getOwnFields() const { return mvOwnFields; }
  // Takes field as one of the model's own fields.
  void addOwnField(QRXField* field);

 private:
  // findActiveField among the given fields (the own fields, or the active
  // ones listed once for a reader's lookups).
  QRXField* findActiveField(const QRXString& name, const QRXArray<QRXField*>* candidates) const;
  // The document being read and its elements found by name.
  struct Reading;
  short loadPMML11(Reading& reading);
  short loadPMML20(Reading& reading);
  short loadPMML21(Reading& reading);
  short applicationCheck(Reading& reading, int& ownModel);
  short readTarget(Reading& reading, const TreeElement& model, const char* attribute);
  short readModelQuality(Reading& reading, int v11);
  short readVisualizerInfo(Reading& reading, int v11);
  short finish();
  short readTargets21(Reading& reading, const TreeElement& model);
  short readStatistics(Reading& reading);
  // What the versions' tables differ in.
  struct TableRules;
  short readTable(Reading& reading, const TreeElement& table, const TableRules& rules);
  short save(const char* fileName, const char* version, int root);
  QRXField* ownField(const QRXString& name, int numeric);

  std::vector<QRXRegressionTable> mvTables;
  std::unique_ptr<QRXString> mvModelName;
  double mvStandardError;
  double mvConfidenceLevel;
  int32_t mvDurbinWatsonLag;
  double mvDurbinWatsonProbability;
  std::unique_ptr<double> mvRSquared;
  std::unique_ptr<double> mvAdjustedRSquared;
  std::unique_ptr<QRXAnovaTable> mvAnova;
  std::unique_ptr<QRXStatTable> mvFitting;
  QRXString mvPMMLVersion;
  ModelKind mvKind;
  QRXString mvTargetField;
  int32_t mvOrdinalTarget;
  int32_t mvPriorWeights;
  Normalization mvNormalization;
  QRXDBasicDescrStatsResult mvStatistics;
  QRXArray<QRXField*>* mvOwnFields;
  // The first own field of each name, so that ownField finds it in a step.
  std::unordered_map<std::string, QRXField*> mvOwnFieldsByName;
  // The class values of the record being scored, kept between records so
  // that scoring allocates nothing once the model is open.
  std::vector<double> mvClassValues;
};

#endif
