// Fuzz target: arbitrary bytes as a V6 result file. The kind is told by
// QRXDResTypeCheck; a kind with a converter here is converted into a
// temporary PMML file, which is then opened through that kind's kernel and
// scores one record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "MDLV6Convert.h"
#include "QRXDMemData.h"
#include "QRXDResTypeCheck.h"
#include "QRXField.h"
#include "QRXKernelFactory.h"
#include "QRXLangContext.h"
#include "QRXMsg.h"
#include "QRXNeuralAgents.h"
#include "QRXRBFConvert.h"
#include "QRXRegressionV6.h"
#include "QRXScoringKernel.h"
#include "QRXScoringResult.h"
#include "QRXSingleRecordFeeder.h"
#include "QRXString.h"
#include "QRXTreeV6Convert.h"
#include "qrx_fuzz_file_support.h"

namespace {

// The result record a kernel of the kind scores into.
QRXScoringResult* resultFor(QRX_KernelKind kind) {
  switch (kind) {
    case QRX_KK_TREE_CLA:
    case QRX_KK_NEU_CLA:
    case QRX_KK_LOGREG:
      return new QRXClaScoringResult(nullptr, nullptr, 0);
    case QRX_KK_DEM_CLU:
    case QRX_KK_NEU_CLU:
      return new QRXCluScoringResult(nullptr, nullptr, 0);
    default:
      return new QRXRegScoringResult(nullptr, nullptr, 0);
  }
}

// Opens the PMML through a kernel of the kind; when it opens, scores a
// record giving every input field the value "1", then one giving none.
void openAndScore(QRX_KernelKind kind, const QRXDMemData& pmml, int utf16BE) {
  std::unique_ptr<QRXScoringKernel> kernel(QRXKernelFactory::create(kind));
  if (kernel == nullptr) return;
  QRXLangContext context;
  context.utf16BE = utf16BE;
  if (kernel->open(pmml, &context) < 0 || kernel->getFields() == nullptr) return;
  QRXDXMLFeeder feeder;
  if (feeder.open(kernel->getFields()) < 0) return;
  feeder.allValuesAreValid(0);
  std::unique_ptr<QRXScoringResult> result(resultFor(kind));
  if (QRXClaScoringResult* cla = result->castCla()) {
    if (const QRXClaScoringKernel* k = dynamic_cast<const QRXClaScoringKernel*>(kernel.get()))
      cla->indexAllClasses(k->getClassLabels());
  }
  std::string row = "<row>";
  for (int32_t i = 0; i < kernel->getFields()->size(); ++i) {
    const char* name = (*kernel->getFields())[i]->getName();
    if (name != nullptr) row += std::string("<column name=\"") + name + "\">1</column>";
  }
  row += "</row>";
  if (feeder.getNextRecord(row.c_str()) == 1) kernel->score(result.get());
  if (feeder.getNextRecord("<row></row>") == 1) kernel->score(result.get());
}

struct Converter {
  QRXDResTypeCheck::ResultTypeId kind;
  short (*convert)(const char* v6FileName, const char* pmmlFileName);
  QRX_KernelKind kernel;
};

// One row per kind of V6 file.
const Converter kConverters[] = {
    {QRXDResTypeCheck::rbfValPred, qrxRBFConvertV6, QRX_KK_RBF},
    {QRXDResTypeCheck::demogrCluster, qrxDemoClusterConvertV6, QRX_KK_DEM_CLU},
    {QRXDResTypeCheck::neuralCluster, qrxNeuralClusterConvertV6, QRX_KK_NEU_CLU},
    {QRXDResTypeCheck::neuralClassif, qrxNeuralClassConvertV6, QRX_KK_NEU_CLA},
    {QRXDResTypeCheck::neuralValPred, qrxNeuralPredictConvertV6, QRX_KK_NEU_PRE},
    // A V6 tree result is a classification or a regression tree.
    {QRXDResTypeCheck::treeClassif, qrxTreeClassConvertV6XML, QRX_KK_TREE_CLA},
    {QRXDResTypeCheck::treeClassif, qrxTreeClassConvertV6XML, QRX_KK_TREE_REG},
    {QRXDResTypeCheck::linPolyReg, qrxRegConvertV6, QRX_KK_POLREG},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = qrxFuzzSetUpMessages();
  (void)ready;
  if (size == 0 || size > INT32_MAX) return 0;
  const QRXDResTypeCheck check(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  for (const Converter& c : kConverters) {
    if (c.kind != check.getKind()) continue;
    const std::string v6 = qrxFuzzTemporaryFile("qrxfuzzv6");
    const std::string pmml = qrxFuzzTemporaryFile("qrxfuzzv6");
    if (!v6.empty() && !pmml.empty()) {
      {
        std::ofstream out(v6, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
      }
      if (c.convert(v6.c_str(), pmml.c_str()) == 0) {
        std::ifstream in(pmml, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string document = text.str();
        openAndScore(c.kernel,
                            QRXDMemData(reinterpret_cast<const unsigned char*>(document.data()),
                                        static_cast<uint32_t>(document.size()), "fuzz"),
                            0);
      }
    }
    if (!v6.empty()) ::unlink(v6.c_str());
    if (!pmml.empty()) ::unlink(pmml.c_str());
  }
  QRXMsg::resetMessage();
  return 0;
}
