// QRXDResTypeCheck: tells the kind of a stored result from its first
// characters (a V6 result file by its type line, a PMML document by its XML
// declaration), without reading it further.
//
// Thread safety: a plain value; no shared state.
#ifndef QRX_D_RES_TYPE_CHECK_H
#define QRX_D_RES_TYPE_CHECK_H

#include <cstdint>
#include <iosfwd>

#include "qrxexport.h"

class QRX_EXPORT QRXDResTypeCheck {
 public:
  enum ResultTypeId : int32_t {
    unknown = 0,
    otherV6 = 1,  // statistics, data sample
    demogrCluster = 2,
    neuralCluster = 3,
    treeClassif = 4,
    neuralClassif = 5,
    rbfValPred = 6,
    neuralValPred = 7,
    linPolyReg = 8,
    assoc = 9,
    xmlDocument = 10
  };

  // Reads at most 999 characters from the stream's position (up to a NUL).
  explicit QRXDResTypeCheck(std::istream& in);
  // A negative length means the text is NUL-terminated.
  QRXDResTypeCheck(const char* text, int32_t length);

  ResultTypeId getKind() const { return mvKind; }
  int isV6() const { return mvKind >= demogrCluster && mvKind <= assoc; }
  int isAssoc() const { return mvKind == assoc; }
  int isDemogrCluster() const { return mvKind == demogrCluster; }
  int isNeuralCluster() const { return mvKind == neuralCluster; }
  int isTreeClassif() const { return mvKind == treeClassif; }
  int isNeuralClassif() const { return mvKind == neuralClassif; }
  int isRBFValPred() const { return mvKind == rbfValPred; }
  int isNeuralValPred() const { return mvKind == neuralValPred; }
  int isLinPolyReg() const { return mvKind == linPolyReg; }

  // The kind of a V6 type tag.
  static ResultTypeId convertV6APItag(int32_t type);

 private:
  void checkType(const char* text, int32_t length);

  ResultTypeId mvKind;
};

#endif
