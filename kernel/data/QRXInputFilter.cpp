/*
 * Hands open, reading, skipping, rewinding and state queries straight to the wrapped source and
 * keeps no position of its own, so in this base class filter and source stand at the same record.
 * The constructor and destructor accept a null source; the forwarding methods need a real one.
 */
#include "QRXInputFilter.h"

QRXInputFilter::QRXInputFilter(QRXDataInput* input, const char* name)
    : QRXDataInput(nullptr), mvInput(input), mvOwnsInput(0), mvFilterName(name) {
  // The consumer finds the wrapped source's own field objects through us.
  if (mvInput != nullptr) copyFieldArraysFrom(*mvInput);
}

QRXInputFilter::~QRXInputFilter() {
  if (mvOwnsInput) delete mvInput;
}

QRXDataInput::InputType QRXInputFilter::getInputType() const { return QRX_FILTER_INPUT; }

QRX_TableType QRXInputFilter::getBaseTableType() const { return mvInput->getBaseTableType(); }

QRXDataInput* QRXInputFilter::getLowerLevelInput() const { return mvInput; }

int QRXInputFilter::willHandleQueryPar(QRXDaccQueryPar*) { return 0; }

short QRXInputFilter::open() { return mvInput->open(); }

short QRXInputFilter::openO(QRXDataInput*& source) {
  // The caller gets the filter, not the wrapped source, so its later reads pass through it; the
  // virtual open() runs a derived class's version.
  source = this;
  return open();
}

int32_t QRXInputFilter::getInputSize() { return mvInput->getInputSize(); }

int QRXInputFilter::getNextRecord() { return mvInput->getNextRecord(); }

int QRXInputFilter::skipRecord(int32_t n) { return mvInput->skipRecord(n); }

QRX_State QRXInputFilter::getState() const { return mvInput->getState(); }

short QRXInputFilter::rewind() { return mvInput->rewind(); }

void QRXInputFilter::close() { mvInput->close(); }

int32_t QRXInputFilter::getRecordNumber() const { return mvInput->getRecordNumber(); }
