// qrxRegressionConvertV6: the regression converter program's conversion. A
// V6 linear or polynomial regression result becomes a PMML 2.0 document,
// like the scoring library's qrxRegConvertV6, and a failure also prints one
// line for the person at the console.
//
// Thread safety: the calling thread's message instance; no shared state.
#ifndef QRX_REGRESSION_CONVERT_V6_H
#define QRX_REGRESSION_CONVERT_V6_H

namespace qrxconv {
constexpr const char* kSourceNotOpened = "Error while opening source file.\n";
constexpr const char* kTargetNotCreated = "Error while creating target file.\n";
}  // namespace qrxconv

// 0, or -2 after one of the two lines above on standard error (and the
// reader's or writer's message).
short qrxRegressionConvertV6(const char* inputFile, const char* outputFile);

#endif
