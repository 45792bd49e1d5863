/*
 * Gives one tree's settings their starting values and, at the end, deletes the objects they own.
 */
#include "QRXDTreeGlobal.h"

#include "QRXDClassificationResult.h"
#include "QRXDTreeMatrix.h"

QRXDTreeGlobal::QRXDTreeGlobal()
    : parameters(nullptr), dataInput(nullptr), fields(nullptr), classification(true),
      regression(false), featureCount(0), hasClassField(false), lineBuffer(),
      useMode(QRX_UM_TRAINING), classCount(0), treeGiven(false), withDistributions(1),
      addNewClasses(true), limit(-1), counters(), testResult(nullptr), classField(nullptr),
      costMatrix(nullptr), modelCostMatrix(nullptr), hasCostMatrix(false), weightByCost(false),
      errorRate(100.0), rate(100.0), pmmlVersion(0), useValidationData(false),
      errorSum(0.0), squaredErrorSum(0.0), output(&std::cout), counter(0) {}

QRXDTreeGlobal::~QRXDTreeGlobal() {
  // Deleting a null pointer does nothing, so members never filled in need no test. The two
  // includes above supply the complete types that delete needs.
  delete fields;
  delete costMatrix;
  delete modelCostMatrix;
  delete testResult;
}
