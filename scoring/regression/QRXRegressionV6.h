// qrxRegConvertV6: a V6 linear-regression training result (a statistics
// result file of kind 6) becomes a PMML RegressionModel file of version
// "2.1". The messages are those of QRXRegressionModel::loadV6Result and of
// the writer; nothing is left at the target when the conversion fails.
//
// Thread safety: the calling thread's message instance; no shared state.
#ifndef QRX_REGRESSION_V6_H
#define QRX_REGRESSION_V6_H

#include "qrxexport.h"

// 0, or -2.
QRX_EXPORT short qrxRegConvertV6(const char* v6FileName, const char* pmmlFileName);
// The same, the model named givenName (the name the caller gave the file it
// reads through another path).
QRX_EXPORT short qrxRegConvertV6Named(const char* v6FileName, const char* pmmlFileName, const char* givenName);

#endif
