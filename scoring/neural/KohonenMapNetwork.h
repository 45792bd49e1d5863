// KohonenMapNetwork: the trainable self-organising map of the neural
// library. A grid of NumRows x NumColumns units, each with a weight vector
// over the inputs; per record the unit nearest to the input wins, and in
// training the winner and its grid neighbours move towards the input with
// a Gaussian neighbourhood whose width and learning rate shrink from epoch
// to epoch, per record or in a batch at the end of the epoch. A conscience
// can bias the choice against units that win too often.
//
// Sizes: at most 4194304 inputs, units and weights, and (the grid distances
// are kept unit by unit) at most 4194304 unit pairs.
//
// Thread safety: one thread at a time.
#ifndef QRX_KOHONEN_MAP_NETWORK_H
#define QRX_KOHONEN_MAP_NETWORK_H

#include <cstdint>
#include <string>
#include <vector>

#include "TRVNetwork.h"
#include "qrxexport.h"

class QRX_EXPORT KohonenMapNetwork : public TRVNetwork {
 public:
  explicit KohonenMapNetwork(const char* name);

  // "inputs rows columns": 0; 4201 for a text of another shape or sizes out
  // of range, 4451 for too many weights or unit pairs (the architecture
  // text is kept in both cases, nothing else changes).
  int32_t setNetArchitecture(const std::string& architecture);
  // 1; 0 when the text fails or its buffers do not fit its sizes (4002).
  int restore(std::istream& in) override;
  int32_t beginEpoch() override;
  int32_t process() override;
  int32_t endEpoch() override;
  int32_t reset() override;
  int32_t initialize() override;
  // LearnRate and Sigma of the current epoch count.
  void computeGaussianParms();

  static const char* className() { return "KohonenMapNetwork"; }

  TRVDiscreteParameter& numInputs() { return mvNumInputs; }
  TRVDiscreteParameter& numRows() { return mvNumRows; }
  TRVDiscreteParameter& numColumns() { return mvNumColumns; }
  TRVDiscreteParameter& numOutputs() { return mvNumOutputs; }
  TRVDiscreteParameter& numUnits() { return mvNumUnits; }
  TRVDiscreteParameter& numWeights() { return mvNumWeights; }
  TRVContinuousParameter& learnRate() { return mvLearnRate; }
  TRVContinuousParameter& changeThreshold() { return mvChangeThreshold; }
  TRVContinuousParameter& beta() { return mvBeta; }
  TRVContinuousParameter& conscience() { return mvConscience; }
  TRVContinuousParameter& initialLearnRate() { return mvInitialLearnRate; }
  TRVDiscreteParameter& maxNumEpochs() { return mvMaxNumEpochs; }
  TRVDiscreteParameter& winner() { return mvWinner; }
  TRVContinuousParameter& winnerActivation() { return mvWinnerActivation; }
  TRVContinuousParameter& sigma() { return mvSigma; }
  TRVDiscreteParameter& epochUpdates() { return mvEpochUpdates; }
  TRVDiscreteParameter& winner2() { return mvWinner2; }
  TRVContinuousParameter& winnerActivation2() { return mvWinnerActivation2; }
  TRVContinuousParameter& confidence() { return mvConfidence; }
  TRVFloatBuffer& weights() { return mvWeights; }
  TRVFloatBuffer& winRate() { return mvWinRate; }
  TRVFloatBuffer& bias() { return mvBias; }
  TRVFloatBuffer& prototypeInput() { return mvPrototypeInput; }
  TRVIntBuffer& distance() { return mvDistance; }

 private:
  // The buffers against the sizes after a restore.
  bool sizesFit();
  void adaptWeights(const double* x);

  TRVDiscreteParameter mvNumInputs;
  TRVDiscreteParameter mvNumRows;
  TRVDiscreteParameter mvNumColumns;
  TRVDiscreteParameter mvNumOutputs;
  TRVDiscreteParameter mvNumUnits;
  TRVDiscreteParameter mvNumWeights;
  TRVContinuousParameter mvLearnRate;
  TRVContinuousParameter mvChangeThreshold;
  TRVContinuousParameter mvBeta;
  TRVContinuousParameter mvConscience;
  TRVDiscreteParameter mvNeighborhood;
  TRVContinuousParameter mvInitialLearnRate;
  TRVDiscreteParameter mvMaxNumEpochs;
  TRVDiscreteParameter mvWinner;
  TRVContinuousParameter mvWinnerActivation;
  TRVContinuousParameter mvSigma;
  TRVDiscreteParameter mvEpochUpdates;
  TRVDiscreteParameter mvWinner2;
  TRVContinuousParameter mvWinnerActivation2;
  TRVContinuousParameter mvConfidence;
  TRVFloatBuffer mvWeights;
  TRVFloatBuffer mvWinRate;
  TRVFloatBuffer mvBias;
  TRVFloatBuffer mvPrototypeInput;
  TRVIntBuffer mvDistance;

  std::vector<double> mvNumerators;
  std::vector<double> mvDenominators;
  double mvEpochWinnerSum = 0;
  TRVRandom mvRandom;
};

#endif
