// qrxAssocConvertV6: a V6 association-rules result file becomes a PMML file
// holding an AssociationModel. Failures and warnings are raised on the
// thread's message instance (kernel component): 8116 to 8118 (status -2),
// 8119 (a rule side matched more than one itemset) and 8120 (fewer rules
// kept than announced), both status 1. A sequential-patterns file has no
// rules and is refused with 8117.
//
// Thread safety: safe; every call owns what it makes.
#ifndef QRX_ASSOC_CONVERT_V6_H
#define QRX_ASSOC_CONVERT_V6_H

#include "qrxexport.h"

QRX_EXPORT short qrxAssocConvertV6(const char* v6FileName, const char* pmmlFileName);
// The same, reading v6FileName but naming the model givenName.
QRX_EXPORT short qrxAssocConvertV6(const char* v6FileName, const char* pmmlFileName,
                                   const char* givenName);

namespace qrxassoc {
constexpr int kMsgCannotOpenV6 = 8116;
constexpr int kMsgBadV6 = 8117;
constexpr int kMsgCannotWritePMML = 8118;
constexpr int kMsgDuplicateItemsets = 8119;
constexpr int kMsgRulesDropped = 8120;
}  // namespace qrxassoc

#endif
