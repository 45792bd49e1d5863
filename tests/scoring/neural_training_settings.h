// What the tests' small back-propagation trainings share: the field
// "class" of categories "a" and "b" as their target, and the settings of a
// fixed learning rate (no automatic learning) over three search passes of
// up to 3000 epochs, with the stopping figures the test gives.
#ifndef QRX_NEURAL_TRAINING_SETTINGS_H
#define QRX_NEURAL_TRAINING_SETTINGS_H

#include <gtest/gtest.h>

#include "QRXArray.h"
#include "QRXCategoricalField.h"
#include "QRXField.h"
#include "QRXNeuralAgents.h"

// The source's field "class" with the categories "a" and "b".
template <class Source>
QRXCategoricalField* neuClassAB(Source& source) {
  QRXField* f = nullptr;
  EXPECT_EQ(1, source.getField("class", f));
  auto* target = static_cast<QRXCategoricalField*>(f);
  QRXArray<char*> v(nullptr, 2);
  v.addAsLast(const_cast<char*>("a"));
  v.addAsLast(const_cast<char*>("b"));
  if (target != nullptr) target->setValueRange(&v, nullptr, nullptr);
  return target;
}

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
