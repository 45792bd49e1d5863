// QRXDTreeGlobal: the settings of one decision tree, shared by the
// classifier, every node and the tree kernels, which derive their own
// settings class from it and fill most of it. A plain settings holder: its
// members are public.
//
// Ownership: the settings own `fields` (not the fields in it), both cost
// matrices and `testResult`; the data input, the class field, the
// parameters and the output stream belong to others. The settings object
// itself is owned by whoever created it (the tree kernels, or the
// classifier when it was given ownership).
//
// Thread safety: one thread at a time.
#ifndef QRX_DTREE_GLOBAL_H
#define QRX_DTREE_GLOBAL_H

#include <cstdint>
#include <fstream>
#include <iostream>

#include "QRXArray.h"
#include "QRXString.h"
#include "QRXUseMode.h"
#include "qrxexport.h"

class QRXDataInput;
class QRXDClassificationResult;
class QRXDTreeMatrix;
class QRXField;
class QRXTreeClassifParameters;

class QRX_EXPORT QRXDTreeGlobal {
 public:
  static const int32_t cvLineBufferSize = 2000;

  QRXDTreeGlobal();
  QRXDTreeGlobal(const QRXDTreeGlobal&) = delete;
  QRXDTreeGlobal& operator=(const QRXDTreeGlobal&) = delete;
  virtual ~QRXDTreeGlobal();

  QRXTreeClassifParameters* parameters;
  QRXDataInput* dataInput;
  QRXArray<QRXField*>* fields;  // input fields in settings order, class field last
  bool classification;
  bool regression;
  int32_t featureCount;
  bool hasClassField;
  char lineBuffer[cvLineBufferSize];
  QRX_UseMode useMode;
  int32_t classCount;
  bool treeGiven;
  int32_t withDistributions;
  // Kept for the tree kernels.
  bool addNewClasses;
  int32_t limit;
  int32_t counters[4];
  QRXDClassificationResult* testResult;
  std::fstream stream;  // kept for the tree kernels
  QRXField* classField;
  QRXString treeFileName;
  QRXString rulesFileName;  // rules are printed only when it is not empty
  QRXDTreeMatrix* costMatrix;       // row = actual class, column = predicted class
  QRXDTreeMatrix* modelCostMatrix;  // as read from and written to the model
  bool hasCostMatrix;
  bool weightByCost;
  double errorRate;
  double rate;  // kept for the tree kernels
  int32_t pmmlVersion;  // 1 for PMML 1.1, 2 for later ones
  bool useValidationData;
  // The errors (actual - predicted) of a regression test run and their
  // squares, summed over its records.
  double errorSum;
  double squaredErrorSum;
  std::ostream* output;
  int32_t counter;  // kept for the tree kernels
};

#endif
