// One V6 converter program; the compile definition QRX_CONVERTER_<NAME>
// chooses which (see CMakeLists.txt and QRXConverterMain.h).
#include "QRXConverterMain.h"
#include "QRXScoringTypes.h"

#if defined(QRX_CONVERTER_NEUCLA) || defined(QRX_CONVERTER_NEUCLU) || defined(QRX_CONVERTER_NEUPRE)
#include "QRXNeuralAgents.h"
#elif defined(QRX_CONVERTER_REG)
#include "QRXRegressionConvertV6.h"
#elif defined(QRX_CONVERTER_DEMOCLU)
#include "MDLV6Convert.h"
#elif defined(QRX_CONVERTER_RBF)
#include "QRXRBFConvert.h"
#elif defined(QRX_CONVERTER_ASSOC)
#include "QRXAssocConvertV6.h"
#elif defined(QRX_CONVERTER_TREECLASS)
#include "QRXTreeV6Convert.h"
#endif

namespace {

#if defined(QRX_CONVERTER_NEUCLA)
// A wrong argument count prints this program's own line and then the usage line, both ahead of any
// conversion; the output must pass the classification import's checks.
const QRXConverterProgram kProgram = {
    qrxNeuralClassConvertV6,
    "convert Neural Classification model: wrong number of arguments\n", 0, 1, QRX_MF_CLASSIFICATION};
#elif defined(QRX_CONVERTER_NEUCLU)
const QRXConverterProgram kProgram = {
    qrxNeuralClusterConvertV6, "convert Neural Cluster model: wrong number of arguments\n", 0, 1,
    QRX_MF_CLUSTERING};
#elif defined(QRX_CONVERTER_NEUPRE)
// The one variant with a zero installNewHandler: it keeps the new-handler it was started with,
// while the others install the converters' handler.
const QRXConverterProgram kProgram = {
    qrxNeuralPredictConvertV6, "convert Neural Prediction model: wrong number of arguments\n", 0,
    0, QRX_MF_PREDICTION};
#elif defined(QRX_CONVERTER_REG)
// The one variant whose usage line goes to standard output; with a null first line, the usage line
// is all a wrong argument count prints.
const QRXConverterProgram kProgram = {qrxRegressionConvertV6, nullptr, 1, 1, QRX_MF_PREDICTION};
#elif defined(QRX_CONVERTER_DEMOCLU)
const QRXConverterProgram kProgram = {qrxDemoClusterConvertV6, nullptr, 0, 1, QRX_MF_CLUSTERING};
#elif defined(QRX_CONVERTER_RBF)
const QRXConverterProgram kProgram = {qrxRBFConvertV6, nullptr, 0, 1, QRX_MF_PREDICTION};
#elif defined(QRX_CONVERTER_ASSOC)
// The overload without a model name of the caller's.
short assocConvert(const char* inputFile, const char* outputFile) {
  // QRXConversion takes exactly two file names, so this wrapper fixes the call to the two-argument
  // form and gives kProgram a function of the right type.
  return qrxAssocConvertV6(inputFile, outputFile);
}
const QRXConverterProgram kProgram = {assocConvert, nullptr, 0, 1, QRX_MF_ASSOCIATION};
#elif defined(QRX_CONVERTER_TREECLASS)
const QRXConverterProgram kProgram = {qrxTreeClassConvertV6XML, nullptr, 0, 1, QRX_MF_CLASSIFICATION};
#else
#error "a converter program needs its QRX_CONVERTER_<NAME> definition"
#endif

}  // namespace

// Exactly one kProgram exists in a build, since the #error branch stops a build without a
// definition; main itself is the same for all variants.
int main(int argc, char** argv) { return qrxConverterMain(argc, argv, kProgram); }
