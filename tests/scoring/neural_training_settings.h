// The settings the tests' small back-propagation trainings share: a fixed
// learning rate (no automatic learning) over three search passes of up to
// 3000 epochs, with the stopping figures the test gives.
#ifndef QRX_NEURAL_TRAINING_SETTINGS_H
#define QRX_NEURAL_TRAINING_SETTINGS_H

#include "QRXNeuralAgents.h"

// Settings: the agent's own TrainingSettings (the classifier's, or the value
// predictor's with its tolerance).
template <class Settings>
Settings neuFixedRateSettings(double learnRate, double desiredAccuracy, double maxError) {
  Settings s;
  s.searchPasses = 3;
  s.maxEpochs = 3000;
  s.autoLearn = 0;
  s.learnRate = learnRate;
  s.momentum = 0.5;
  s.desiredAccuracy = desiredAccuracy;
  s.maxError = maxError;
  return s;
}

#endif
