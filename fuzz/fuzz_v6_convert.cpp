// Fuzz target: arbitrary bytes as a V6 result file. The kind is told by
// QRXDResTypeCheck; a kind with a converter here is converted into a
// temporary PMML file, which is then opened through that kind's kernel and
// scores one record. Association results have no kernel: their PMML is
// parsed into the object model, and the association and sequence reader
// walks every section of the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "MDLV6Convert.h"
#include "QRXAssocConvertV6.h"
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
#include "QRXV6AssocFile.h"
#include "qrx_fuzz_file_support.h"
#include "qrxgPMML.h"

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

// The association model has no kernel: its PMML goes into the object
// model, checked and written again.
void parseAssociation(const std::string& document) {
  qrxgPMML::QRXGPMML root;
  root.activateReferenceTracking();
  root.parseString(QRXString(document.data(), static_cast<uint32_t>(document.size())));
  root.compliesToDTD();
  root.hasDanglingReferences();
  QRXString text;
  root.buildXML(text, 1);
}

void walkItems(QRXV6AssocItemset* set) {
  QRXV6AssocItemset* items = nullptr;
  if (qrxV6AssocGetItems(set, &items) != 0) return;
  const char* name = nullptr;
  for (int32_t i = 0; i <= qrxV6AssocGetNumItemNames(items); ++i)
    qrxV6AssocGetItemName(items, i, &name);
  char* text = nullptr;
  if (qrxV6AssocGetItemsetText(set, &text) == 0) qrxV6AssocFreeText(&text);
}

// Every section of the file through the handle functions; lines bounds the
// calls, since a malformed line and the end of the file answer alike.
void walkReader(const std::string& path, int32_t lines) {
  QRXV6AssocFile* file = nullptr;
  if (qrxV6AssocOpen(path.c_str(), &file) != 0) return;
  const QRXV6AssocHeader* header = nullptr;
  qrxV6AssocGetHeader(file, &header);
  qrxV6AssocGetMinSupport(header);
  qrxV6AssocGetSecondAverage(header);
  QRXV6AssocFile* cursor = nullptr;
  if (qrxV6AssocFirstItemset(file, &cursor) == 0) {
    QRXV6AssocItemset* set = nullptr;
    for (int32_t i = 0; i <= lines && qrxV6AssocNextItemset(cursor, &set) != 1; ++i) {
      walkItems(set);
      qrxV6AssocGetItemsetValue3(set);
      qrxV6AssocFreeItemset(&set);
    }
    qrxV6AssocEndItemsets(&cursor);
  }
  qrxV6AssocFirstRule(file, &cursor);
  QRXV6AssocRule* rule = nullptr;
  for (int32_t i = 0; i <= lines; ++i) {
    if (qrxV6AssocNextRule(cursor, &rule) != 0) continue;
    QRXV6AssocItemset* side = nullptr;
    if (qrxV6AssocGetRuleBody(rule, &side) == 0) walkItems(side);
    if (qrxV6AssocGetRuleHead(rule, &side) == 0) walkItems(side);
    qrxV6AssocGetRuleSign(rule);
    qrxV6AssocFreeRule(&rule);
  }
  qrxV6AssocEndRules(&cursor);
  qrxV6AssocFirstSequence(file, &cursor);
  QRXV6AssocSequence* sequence = nullptr;
  for (int32_t i = 0; i <= lines; ++i) {
    if (qrxV6AssocNextSequence(cursor, &sequence) != 0) continue;
    QRXV6AssocSequence* elements = nullptr;
    qrxV6AssocGetElements(sequence, &elements);
    for (int32_t e = 0; e <= qrxV6AssocGetNumElements(elements); ++e) {
      QRXV6AssocItemset* element = nullptr;
      if (qrxV6AssocGetElement(elements, e, &element) == 0) walkItems(element);
    }
    qrxV6AssocFreeSequence(&sequence);
  }
  qrxV6AssocEndSequences(&cursor);
  qrxV6AssocClose(&file);
}

short assocConvert(const char* v6FileName, const char* pmmlFileName) {
  return qrxAssocConvertV6(v6FileName, pmmlFileName);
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
    {QRXDResTypeCheck::assoc, assocConvert, QRX_KK_NONE},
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
        if (c.kernel == QRX_KK_NONE)
          parseAssociation(document);
        else
          openAndScore(c.kernel,
                            QRXDMemData(reinterpret_cast<const unsigned char*>(document.data()),
                                        static_cast<uint32_t>(document.size()), "fuzz"),
                            0);
      }
    }
    if (!v6.empty()) ::unlink(v6.c_str());
    if (!pmml.empty()) ::unlink(pmml.c_str());
  }
  // Sequential-patterns results are V6 results without a converter.
  if (check.getKind() == QRXDResTypeCheck::assoc || check.getKind() == QRXDResTypeCheck::otherV6) {
    const std::string v6 = qrxFuzzTemporaryFile("qrxfuzzv6");
    if (!v6.empty()) {
      {
        std::ofstream out(v6, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
      }
      // Long lines are read in pieces of 2,046 bytes.
      int32_t lines = 1 + static_cast<int32_t>(size / 2046);
      for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
      walkReader(v6, lines);
      ::unlink(v6.c_str());
    }
  }
  QRXMsg::resetMessage();
  return 0;
}
