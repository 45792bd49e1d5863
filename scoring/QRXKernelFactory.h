// QRXKernelFactory: which kernel scores a model, and who makes it.
//
// The choice by mining function and model type is a fixed table (choose).
// Making the kernel goes through a replaceable creator per kernel kind, so
// that each model kind's folder plugs its kernels in: a folder
// scoring/<kind>/ defines `void qrxRegisterKernels_<kind>()`, which calls
// setCreator for its kinds, and the build calls every such function found
// in the kernel folders once, before the first kernel is made. A kind
// without a creator gets a stub kernel whose open fails with message 6021.
//
// Thread safety: all functions may be called from any thread; a creator
// replaced while another thread makes a kernel takes effect for the next.
#ifndef QRX_KERNEL_FACTORY_H
#define QRX_KERNEL_FACTORY_H

#include <cstdint>

#include "QRXScoringTypes.h"
#include "qrxexport.h"

class QRXScoringKernel;

enum QRX_KernelKind : int32_t {
  QRX_KK_NONE = 0,
  QRX_KK_TREE_CLA,  // QRXTreeClaScoringKernel, types 4 to 6
  QRX_KK_NEU_CLA,   // QRXNeuClaScoringKernel, types 7 to 9
  QRX_KK_LOGREG,    // QRXLogRegScoringKernel, type 31
  QRX_KK_DEM_CLU,   // QRXDemCluScoringKernel, types 10 to 12
  QRX_KK_NEU_CLU,   // QRXNeuCluScoringKernel, types 13 to 15
  QRX_KK_RBF,       // QRXRBFScoringKernel, types 16 and 17
  QRX_KK_NEU_PRE,   // QRXNeuPreScoringKernel, types 18 and 19
  QRX_KK_POLREG,    // QRXPolRegScoringKernel, types 24 and 30
  QRX_KK_TREE_REG,  // QRXTreeRegScoringKernel, types 35 to 37
  QRX_KK_COUNT
};

typedef QRXScoringKernel* (*QRXKernelCreator)();

class QRX_EXPORT QRXKernelFactory {
 public:
  QRXKernelFactory() = delete;

  // The kind for a model type under a mining function. QRX_KK_NONE with
  // message the number to raise: 8901, 8902 or 8903 when the type does not
  // serve the requested function, 6021 when no kernel scores it.
  static QRX_KernelKind choose(QRX_MiningFunction function, int32_t modelType, int32_t& message);
  // A new kernel of that kind (a stub while none is registered); null for
  // QRX_KK_NONE and kinds outside the table.
  static QRXScoringKernel* create(QRX_KernelKind kind);
  // Installs creator for kind and returns the one it replaces; null
  // restores the stub.
  static QRXKernelCreator setCreator(QRX_KernelKind kind, QRXKernelCreator creator);
  // The kernel class's name, for traces.
  static const char* kindName(QRX_KernelKind kind);
};

#endif
