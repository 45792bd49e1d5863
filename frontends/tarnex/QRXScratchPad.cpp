/*
 * Manages what a table function keeps between its calls: the model's bytes, the reader prepared
 * from them and, for the rule and item-set tables, the lists of the current row. initialize frees
 * nothing, so it has to run before any other method and not on a pad that still owns objects. The
 * setters take ownership and free what they replace; finalize frees the rest and nulls the
 * pointers, so repeating it is harmless.
 */
#include "QRXScratchPad.h"

#include "QRXDMModel.h"

void QRXScratchPadBase::initialize() {
  mvModelDb = nullptr;
  mvModelDbLength = 0;
  mvModel = nullptr;
}

void QRXScratchPadBase::finalize() { clearModels(); }

void QRXScratchPadBase::clearModels() {
  delete[] mvModelDb;
  delete mvModel;
  initialize();
}

// bytes must come from new[], since it is released with delete[], and must not be the array
// already held.
void QRXScratchPadBase::setModelDb(unsigned char* bytes, int32_t length) {
  delete[] mvModelDb;
  mvModelDb = bytes;
  mvModelDbLength = length;
}

void QRXScratchPadBase::setModel(QRXDMModel* reader) {
  delete mvModel;
  mvModel = reader;
}

void QRXScratchPadGetRules::initialize() {
  QRXScratchPadBase::initialize();
  mvRuleId = -1;
  mvBodyId = -1;
  mvHeadNames = mvHeadValues = mvBodyNames = nullptr;
  mvBodyText = mvItemBeginChar = mvItemEndChar = nullptr;
  mvSupport = mvConfidence = mvLift = -1.0;
  mvRuleLength = -1;
  // Each made at once, so that finalize frees what was made when one fails.
  mvHeadNames = new QRXTextList;
  mvHeadValues = new QRXTextList;
  mvBodyNames = new QRXTextList;
  mvBodyText = new QRXString;
  mvItemBeginChar = new QRXString("[");
  mvItemEndChar = new QRXString("]");
}

void QRXScratchPadGetRules::finalize() {
  QRXScratchPadBase::finalize();
  delete mvHeadNames;
  delete mvHeadValues;
  delete mvBodyNames;
  delete mvBodyText;
  delete mvItemBeginChar;
  delete mvItemEndChar;
  mvHeadNames = mvHeadValues = mvBodyNames = nullptr;
  mvBodyText = mvItemBeginChar = mvItemEndChar = nullptr;
}

void QRXScratchPadGetRuleBodies::initialize() {
  QRXScratchPadBase::initialize();
  mvBodyId = -1;
  mvItemNames = mvItemValues = nullptr;
  mvItemNames = new QRXTextList;
  mvItemValues = new QRXTextList;
}

void QRXScratchPadGetRuleBodies::finalize() {
  QRXScratchPadBase::finalize();
  delete mvItemNames;
  delete mvItemValues;
  mvItemNames = mvItemValues = nullptr;
}
