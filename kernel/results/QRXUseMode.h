// QRX_UseMode: what a mining run does with its data. Mining parameters,
// the tree settings and prediction results all carry it, so it is defined
// once, here, below all of them.
#ifndef QRX_USE_MODE_H
#define QRX_USE_MODE_H

#include <cstdint>

enum QRX_UseMode : int32_t {
  QRX_UM_TRAINING = 0,
  QRX_UM_TEST = 1,
  QRX_UM_SCORING = 2  // scoring only; also what a result read from PMML carries
};

#endif
