// Fuzz target: a model's PMML opened by a scoring kernel, then, when the
// kernel accepts it, one record with every field missing and one with a
// value in every field scored into a result of the kernel's kind. The first
// byte chooses the kernel kind; the rest is the PMML text.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "QRXCategoricalField.h"
#include "QRXKernelFactory.h"
#include "QRXNumericField.h"
#include "QRXScoringKernel.h"
#include "QRXScoringResult.h"
#include "QRXString.h"

namespace {

bool setUp() {
  QRXString::setDefaultConverter("UTF-8");
  return true;
}

QRXScoringResult* resultFor(QRX_KernelKind kind) {
  switch (kind) {
    case QRX_KK_DEM_CLU:
    case QRX_KK_NEU_CLU:
      return new QRXCluScoringResult("<ClusID1/><Qn ID=\"1\"/><Qn ID=\"2\"/>", nullptr, 0);
    case QRX_KK_RBF:
    case QRX_KK_NEU_PRE:
    case QRX_KK_POLREG:
    case QRX_KK_TREE_REG:
      return new QRXRegScoringResult(nullptr, nullptr, 0);
    default:
      return new QRXClaScoringResult("<ClassId/><Confn all=\"true\"/>", nullptr, 0);
  }
}

// Every data field of the record missing, or each given a value.
void fill(QRXArray<QRXField*>* fields, bool values) {
  if (fields == nullptr) return;
  for (int32_t i = 0; i < fields->size(); ++i) {
    QRXField* f = (*fields)[i];
    if (f == nullptr || f->isComputedFunction()) continue;
    f->allValuesAreValid(0);
    if (auto* n = dynamic_cast<QRXNumericField*>(f)) {
      if (values)
        n->setValue(0.25 * i);
      else
        n->setRealValue(0.0, 0);
    } else if (auto* c = dynamic_cast<QRXCategoricalField*>(f)) {
      c->setValue(values ? "a" : "");
      c->setValidity(values ? 1 : 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  if (size < 1 || size > UINT32_MAX) return 0;
  const auto kind = static_cast<QRX_KernelKind>(1 + data[0] % (QRX_KK_COUNT - 1));
  std::unique_ptr<QRXScoringKernel> kernel(QRXKernelFactory::create(kind));
  if (kernel == nullptr) return 0;
  QRXDMemData pmml(data + 1, static_cast<uint32_t>(size - 1), "fuzz");
  QRXLangContext context;
  if (kernel->open(pmml, &context) < 0) return 0;
  std::unique_ptr<QRXScoringResult> result(resultFor(kind));
  if (auto* cla = dynamic_cast<QRXClaScoringKernel*>(kernel.get())) {
    if (QRXClaScoringResult* r = result->castCla()) r->indexAllClasses(cla->getClassLabels());
  }
  for (bool values : {false, true}) {
    fill(kernel->getFields(), values);
    kernel->score(result.get());
  }
  kernel->close();
  return 0;
}
