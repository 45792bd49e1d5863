// qrxRBFConvertV6: a V6 result file of an RBF value-prediction model
// (result types 16 and 17) as a PMML file with an RBFModel.
//
// Thread safety: any thread; messages go through the calling thread's
// message instance.
#ifndef QRX_RBF_CONVERT_H
#define QRX_RBF_CONVERT_H

#include "qrxexport.h"

// 0, or the negative status of reading the V6 file or of writing the PMML
// file, whose message was raised. On failure no PMML file is left behind.
QRX_EXPORT short qrxRBFConvertV6(const char* v6FileName, const char* pmmlFileName);

#endif
