// Reading the records of RBF training: QRXRBFRecordReader hands the passes
// the records of the model's current data input that they may use.
//
// In build and test mode a record is used only when its predicted field
// has a value and more than a quarter of the input fields have one; in
// application mode every record is. Every record read is counted in the
// model's record counter.
//
// Thread safety: one thread, like the model.
#ifndef QRX_RBF_DATA_PREP_H
#define QRX_RBF_DATA_PREP_H

#include <cstdint>

#include "qrxexport.h"

class QRXDataInput;
class QRXRBFModel;

// Calls the source's next-record operation up to n times, stopping at the
// first failure; the last answer (1 for n <= 0).
QRX_EXPORT int qrxRBFSkipRecords(QRXDataInput* input, int32_t n);
// Rewinds a source that is open or at its end, opens any other; the status.
QRX_EXPORT short qrxRBFStartSource(QRXDataInput* input);

class QRX_EXPORT QRXRBFRecordReader {
 public:
  explicit QRXRBFRecordReader(QRXRBFModel* model);
  // 1 with the next usable record loaded, 0 at the end of the input (see
  // QRXRBFModel::checkInput).
  int next();

 private:
  // Valid inputs of the current record.
  int32_t validInputs() const;

  QRXRBFModel* mvModel;
  int32_t mvNbInputs;
};

#endif
