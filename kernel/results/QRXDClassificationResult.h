// QRXDClassificationResult: the result of a classification run: the field
// statistics of the statistics result, the class field, the class labels,
// a confusion table (records of class r predicted as class c), a
// sensitivity table and the cost rate.
//
// The decision-tree model creates one as its test result, gives it the
// labels and counts into it; for the tree result types (4 and 5) it hands
// over the tree, through the QRXDTreeWriter interface, so that the PMML
// writer can write the TreeModel.
//
// Ownership: the result owns its label index, labels, rows, sensitivity
// table and the tree writer it was given. Rows handed out are lent.
//
// Thread safety: one thread at a time.
#ifndef QRX_D_CLASSIFICATION_RESULT_H
#define QRX_D_CLASSIFICATION_RESULT_H

#include <cstdint>
#include <fstream>
#include <iosfwd>

#include "QRXDBasicDescrStatsResult.h"
#include "qrxexport.h"

class QRXHashTable;

// What the classification result needs of the tree it writes; the tree
// classifier implements it.
class QRX_EXPORT QRXDTreeWriter {
 public:
  virtual ~QRXDTreeWriter();
  // The TreeModel extension (confusion and cost matrices), when it has them.
  virtual void writeTreeModelExtXML(QRXUXMLostream& out) = 0;
  virtual short writeMiningSchemaXML(QRXUXMLostream& out) = 0;
  // The ModelStats written by the root node.
  virtual short writeModelStatsXML(QRXUXMLostream& out) = 0;
  // The nodes from the root, whose identifier is "1".
  virtual short saveNodesXML(QRXUXMLostream& out) = 0;
  // 1 for a validation run (or one on a separate test input).
  virtual int isValidationRun() const = 0;
};

class QRX_EXPORT QRXDClassificationResult : public QRXDBasicDescrStatsResult {
 public:
  QRXDClassificationResult();
  QRXDClassificationResult(short& rc, const char* modelName, const char* path);
  // Reads the V6 result file at the path, with the text behind the section
  // and the appended data samples.
  QRXDClassificationResult(short& rc, const char* path);
  // Reads the V6 section from the stream.
  QRXDClassificationResult(short& rc, std::istream& in, const char* path);
  ~QRXDClassificationResult() override;

  // The V6 section "QRX-CLASSIFICATION-RESULTS 2.0" with its header (2023
  // for a stream in error).
  short saveResultsV6(std::ostream& out);
  // The V6 section, also the older test-result form (2038 for a stream in
  // error, the keyword reader's messages, the statistics body's).
  short loadResults(std::istream& in);
  // Writes the result file (2024 without a path); with rest, the text
  // behind the section and the data samples follow.
  short save(std::fstream& file);
  short save(int rest);

  // Parses the text and reads it (the tree itself is not read: see below).
  short loadResults(const QRXDMemData& data, const QRXLangContext* context) override;
  // DataDictionary, model name, MiningSchema and ModelStats of the model
  // after the dictionary; then -2, since the tree belongs to the tree model.
  short loadResults(QRXDOMDocument& document);
  short saveResults(QRXUXMLostream& out) override { return saveResultsXML(out); }
  short saveResultsXML(QRXUXMLostream& out);

  void setClassFieldName(const char* name);
  const char* getClassFieldName() const { return mvClassFieldName; }
  // 0; warning 2042 and 1 for a null, empty or known label.
  short addLabel(const char* label);
  // Once (2039 when labels exist); 1 after 2042 when labels were skipped.
  short setLabels(const QRXArray<char*>* labels);
  const QRXArray<char*>* getLabels() const { return mvLabels; }
  int32_t getNbOfLabels() const { return mvLabels != nullptr ? mvLabels->size() : 0; }
  // The index of a label, or -1.
  int32_t getLabelIndex(const char* label) const;
  // Replaces the label's row by a copy (2041, 2046, 2040 and -2).
  short setPredictions(const char* label, const QRXArray<int32_t>* row);
  // Counts one record of class row predicted as col (2046; 2047 for an
  // index outside the labels, also a negative one).
  short updatePrediction(int32_t row, int32_t col);
  // The label's row, or null.
  const QRXArray<int32_t>* getPredictions(const char* label) const;
  const QRXArray<int32_t>* getPredictionRow(int32_t row) const;
  // 2065 and -2 for a null or empty label (the table is then empty).
  short setSensitivity(const QRXArray<char*>* labels, const QRXArray<double>* values);
  const QRXArray<char*>* getSensitivityLabels() const { return mvSensitivityLabels; }
  const QRXArray<double>* getSensitivityValues() const { return mvSensitivityValues; }
  double getCostRate() const { return mvCostRate; }
  void setCostRate(double rate) { mvCostRate = rate; }
  // Takes the tree over (null removes it).
  void setTreeClassifier(QRXDTreeWriter* tree);
  QRXDTreeWriter* getTreeClassifier() const { return mvTree; }

 private:
  // The reading constructors start from the result with nothing read, so
  // that the destructor frees what a read that fails has made.
  struct Unread {};
  QRXDClassificationResult(short& rc, const char* path, Unread);
  short loadOldForm(std::istream& in);
  // The clustering result of the older form; this result takes its fields.
  short loadOldClustering(std::istream& in);
  // n labels, their rows and the sensitivity table of a V6 section (the
  // steps both forms share).
  short loadLabelsAndRows(std::istream& in, int32_t n);
  void createLabelTables(int32_t capacity);
  void clearLabels();

  QRXHashTable* mvLabelIndex = nullptr;
  char* mvClassFieldName = nullptr;
  QRXArray<char*>* mvLabels = nullptr;
  QRXArray<QRXArray<int32_t>*>* mvPredictions = nullptr;
  QRXArray<double>* mvSensitivityValues = nullptr;
  QRXArray<char*>* mvSensitivityLabels = nullptr;
  QRXDTreeWriter* mvTree = nullptr;
  double mvCostRate = 100.0;
};

#endif
