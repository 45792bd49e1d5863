// BackPropNetwork: the trainable feed-forward network of the neural
// library: inputs, optional context units (the previous record's hidden-1
// or output activations), up to three hidden layers and an output layer,
// all logistic. Trained by back-propagation with momentum, per record or
// per epoch, with an optional adaptive learning rate and per-class error
// factors; keeps error statistics per epoch and an input sensitivity.
//
// Unit layout in "Activations": inputs [0, NumInputs), context
// [NumInputs, L1), hidden 1 [L1, L2), hidden 2 [L2, L3), hidden 3
// [L3, LOut), outputs [LOut, NumUnits). A weight buffer holds, target unit
// by target unit, one weight per source unit.
//
// Sizes: at most 4194304 inputs and context units, units per layer,
// weights per layer, and (the error factors are kept class by class)
// output pairs.
//
// Thread safety: one thread at a time; networks share nothing.
#ifndef QRX_BACKPROP_NETWORK_H
#define QRX_BACKPROP_NETWORK_H

#include <cstdint>
#include <vector>

#include "TRVNetwork.h"
#include "qrxexport.h"

class QRX_EXPORT BackPropNetwork : public TRVNetwork {
 public:
  explicit BackPropNetwork(const char* name);

  // 0; 4201 for sizes out of range, 4451 for too many weights in a layer
  // or output pairs (architecture text and feedback type are kept then).
  int32_t setNetArchitecture(int32_t inputs, int32_t hidden1, int32_t hidden2, int32_t hidden3,
                             int32_t outputs, int32_t feedbackType);
  // 1; 0 when the text fails or its buffers do not fit its sizes (4002).
  int restore(std::istream& in) override;
  int32_t beginEpoch() override;
  int32_t process() override;
  int32_t endEpoch() override;
  int32_t reset() override;
  int32_t initialize() override;

  // n x n error factors, all 1.0.
  void resetErrorFactors(int32_t n);
  // Row c becomes x and, for x > 0, column c becomes 1/x (diagonal kept).
  void setErrorFactor(int32_t c, double x);
  // Previous changes below 0.00001 in magnitude become 0.
  void clipValues();

  static double Logistic(double x);
  static const char* className() { return "BackPropNetwork"; }

  int32_t getL1() const { return mvL1; }
  int32_t getL2() const { return mvL2; }
  int32_t getL3() const { return mvL3; }
  int32_t getLOut() const { return mvLOut; }
  int32_t getContextSize() const { return mvF; }

  TRVDiscreteParameter& numInputs() { return mvNumInputs; }
  TRVDiscreteParameter& numHidden1() { return mvNumHidden1; }
  TRVDiscreteParameter& numHidden2() { return mvNumHidden2; }
  TRVDiscreteParameter& numHidden3() { return mvNumHidden3; }
  TRVDiscreteParameter& numOutputs() { return mvNumOutputs; }
  TRVDiscreteParameter& numUnits() { return mvNumUnits; }
  TRVDiscreteParameter& numWeights(int layer) { return *mvNumWeights[layer - 1]; }
  TRVDiscreteParameter& numHidLayers() { return mvNumHidLayers; }
  TRVContinuousParameter& learnRate() { return mvLearnRate; }
  TRVContinuousParameter& momentum() { return mvMomentum; }
  TRVDiscreteParameter& epochUpdates() { return mvEpochUpdates; }
  TRVContinuousParameter& tolerance() { return mvTolerance; }
  TRVContinuousParameter& lastRMSError() { return mvLastRMSError; }
  TRVContinuousParameter& aveRMSError() { return mvAveRMSError; }
  TRVContinuousParameter& maxRMSError() { return mvMaxRMSError; }
  TRVDiscreteParameter& computeSensitivity() { return mvComputeSensitivity; }
  TRVContinuousParameter& percentCorrect() { return mvPercentCorrect; }
  TRVContinuousParameter& percentIncorrect() { return mvPercentIncorrect; }
  TRVContinuousParameter& percentUnknown() { return mvPercentUnknown; }
  TRVDiscreteParameter& unknown() { return mvUnknown; }
  TRVContinuousParameter& decayFactor() { return mvDecayFactor; }
  TRVDiscreteParameter& feedbackType() { return mvFeedbackType; }
  TRVDiscreteParameter& adaptLearnRate() { return mvAdaptLearnRate; }
  TRVContinuousParameter& confidence() { return mvConfidence; }
  TRVFloatBuffer& weights(int layer) { return *mvWeights[layer - 1]; }
  TRVFloatBuffer& threshold() { return mvThreshold; }
  TRVFloatBuffer& teach() { return mvTeach; }
  TRVFloatBuffer& error() { return mvError; }
  TRVFloatBuffer& inputSensitivity() { return mvInputSensitivity; }
  TRVFloatBuffer& cumErrorIndex() { return mvCumErrorIndex; }
  const std::vector<double>& errorFactors() const { return mvErrorFactors; }

 private:
  // One weight layer: target units fed from a range of source units.
  struct Layer {
    int32_t first, count, sourceFirst, sourceCount;
    int index;  // 0 .. 3 for Weights1 .. Weights4
  };

  int32_t contextSize(int32_t feedbackType, int32_t hidden1, int32_t outputs) const;
  bool sizesFit();
  void sizeWorkingBuffers();
  void buildLayers();
  void computeError();
  void backPropagate();
  void adjustWeights();
  void randomWeights();

  TRVDiscreteParameter mvNumInputs;
  TRVDiscreteParameter mvNumHidden1;
  TRVDiscreteParameter mvNumHidden2;
  TRVDiscreteParameter mvNumHidden3;
  TRVDiscreteParameter mvNumOutputs;
  TRVDiscreteParameter mvNumUnits;
  TRVDiscreteParameter mvNumWeights1, mvNumWeights2, mvNumWeights3, mvNumWeights4;
  TRVDiscreteParameter mvNumHidLayers;
  TRVContinuousParameter mvLearnRate;
  TRVDiscreteParameter mvActivationFunction;
  TRVContinuousParameter mvMomentum;
  TRVDiscreteParameter mvEpochUpdates;
  TRVContinuousParameter mvTolerance;
  TRVContinuousParameter mvLastRMSError;
  TRVContinuousParameter mvAveRMSError;
  TRVContinuousParameter mvLastNumBadOut;
  TRVContinuousParameter mvMaxRMSError;
  TRVContinuousParameter mvBadPatRatio;
  TRVDiscreteParameter mvComputeSensitivity;
  TRVContinuousParameter mvPercentCorrect;
  TRVContinuousParameter mvPercentIncorrect;
  TRVContinuousParameter mvPercentUnknown;
  TRVDiscreteParameter mvUnknown;
  TRVContinuousParameter mvDecayFactor;
  TRVDiscreteParameter mvFeedbackType;
  TRVDiscreteParameter mvAdaptLearnRate;
  TRVContinuousParameter mvConfidence;
  TRVDiscreteParameter mvRecsPerUpdate;
  TRVFloatBuffer mvWeights1, mvWeights2, mvWeights3, mvWeights4;
  TRVFloatBuffer mvThreshold;
  TRVFloatBuffer mvTeach;
  TRVFloatBuffer mvError;
  TRVFloatBuffer mvInputSensitivity;
  TRVFloatBuffer mvCumErrorIndex;

  TRVDiscreteParameter* mvNumWeights[4];
  TRVFloatBuffer* mvWeights[4];

  // Working storage, never saved.
  std::vector<double> mvDelta;
  std::vector<double> mvWgtDeltas[4];
  std::vector<double> mvWgtDeriv[4];
  std::vector<double> mvThrDeltas;
  std::vector<double> mvThrDeriv1;
  std::vector<double> mvErrorFactors;
  std::vector<Layer> mvLayers;

  int32_t mvF = 0;
  int32_t mvL1 = 0, mvL2 = 0, mvL3 = 0, mvLOut = 0;
  double mvEpochRMSSum = 0, mvEpochRMSMax = 0;
  double mvCorrect = 0, mvIncorrect = 0, mvUnknownCount = 0;
  int32_t mvTargetIndex = 0, mvPredictedIndex = 0;
  double mvLargestOutput = 0;
  // The previous epoch did not get worse: this network's own.
  bool mvPreviousNotWorse = false;
  TRVRandom mvRandom;
};

#endif
