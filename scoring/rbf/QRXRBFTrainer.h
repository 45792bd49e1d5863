// QRXRBFTrainer: a small driver of RBF training and of the passes over a
// stored model, the one place that sets up what the RBF code leaves to its
// caller: the record sources (the data input and a sample filter over it
// that keeps every n-th record for testing), the field names, the
// parameters, and the prediction result the trained tree becomes (which
// writes the PMML RBFModel, or a V6 result file). A stored model is a V6
// result file: runStored tests it against data with a target (mode 1: the
// errors per region, the applied records and the gains chart appended to
// the file) or applies it (mode 2); each predicted record can go to an
// output with the output fields.
//
// Ownership: the data input and the output are the caller's and must
// outlive the trainer; the trainer owns its model, engine, sample filter
// and lookaside buffer; takeResult hands the result over.
//
// Thread safety: one thread.
#ifndef QRX_RBF_TRAINER_H
#define QRX_RBF_TRAINER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qrxexport.h"

class QRXDataInput;
class QRXDPredictionResult;
class QRXInSampleFilter;
class QRXLookasideBuffer;
class QRXOutputCursor;
class QRXRBFEngine;
class QRXRBFModel;

struct QRX_EXPORT QRXRBFTrainingSpec {
  std::string modelName = "RBF model";
  std::vector<std::string> active;
  std::vector<std::string> supplementary;
  std::string predicted;
  // Passes F (first) to M (last), largest number of centers, smallest
  // region, and the test share Q / (5 P) a region needs to be split.
  int32_t maxPass = 12;
  int32_t firstPass = 2;
  int32_t maxCenters = 30;
  int32_t minRegionSize = 5;
  int32_t testShareP = 1;
  int32_t testShareQ = 1;
  double errorGoal = 0;
  // Every testEvery-th record is a test record; 0 or 1: none.
  int32_t testEvery = 4;
  int quantiles = 0;
  std::string quantileSpec;
  std::vector<double> givenQuantiles;
  // Training keeps the fields the passes read in a lookaside buffer.
  int lookasideBuffer = 0;
  // The V6 result file: written after training when named; the stored
  // model of runStored.
  std::string resultFile;
  // Test mode: the sample of the applied records and the gains chart,
  // appended to the result file under these names.
  int appliedRecords = 0;
  std::string sampleName = "RBF applied records";
  std::string chartName = "RBF gains chart";
  // The output records of runStored: the input fields carried, then the
  // output fields named here (empty: not written).
  std::vector<std::string> outputFields;
  std::string regionIDField;
  std::string predictedValueField;
  std::string lowerLabelField;
  std::string upperLabelField;
};

class QRX_EXPORT QRXRBFTrainer {
 public:
  QRXRBFTrainer();
  ~QRXRBFTrainer();
  QRXRBFTrainer(const QRXRBFTrainer&) = delete;
  QRXRBFTrainer& operator=(const QRXRBFTrainer&) = delete;

  // Prepares fields and statistics (prepare), trains (initTraining, train)
  // and builds the result (buildResult). 0, or the first negative status.
  short run(QRXDataInput* input, const QRXRBFTrainingSpec& spec);
  // The steps of run, for callers that look in between.
  short prepare(QRXDataInput* input, const QRXRBFTrainingSpec& spec);
  short buildResult();
  // The model of spec.resultFile over the input in test mode (1) or
  // application mode (2): read, tree built, the application pass and, in
  // test mode with applied records, the gains chart. 0, or the first
  // negative status.
  short runStored(QRXDataInput* input, const QRXRBFTrainingSpec& spec, int32_t mode, QRXOutputCursor* output);
  // The steps of runStored before the pass.
  short prepareStored(QRXDataInput* input, const QRXRBFTrainingSpec& spec, int32_t mode);

  QRXRBFModel& model() { return *mvModel; }
  QRXRBFEngine& engine() { return *mvEngine; }
  // The result of buildResult; the caller owns it.
  QRXDPredictionResult* takeResult();
  // The root mean squared error of the test records in the last pass with
  // predictions; -1 without test records.
  double getTestRMSE() const;

 private:
  std::unique_ptr<QRXRBFModel> mvModel;
  std::unique_ptr<QRXRBFEngine> mvEngine;
  // The sample filter that tells training from test records.
  short makeSample(QRXDataInput* input, const QRXRBFTrainingSpec& spec);
  void setNames(const QRXRBFTrainingSpec& spec);

  std::unique_ptr<QRXLookasideBuffer> mvLookaside;
  std::unique_ptr<QRXInSampleFilter> mvSample;
  std::unique_ptr<QRXDPredictionResult> mvResult;
  std::string mvModelName;
};

#endif
