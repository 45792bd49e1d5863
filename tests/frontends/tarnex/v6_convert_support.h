// The PMML that a file import makes of a V6 file in the import directory:
// the check's conversion, read back from its temporary file.
#ifndef QRX_V6_CONVERT_SUPPORT_H
#define QRX_V6_CONVERT_SUPPORT_H

#include <string>
#include <vector>

#include "QRXAssocConvertV6.h"
#include "QRXContextObject.h"
#include "QRXV6Check.h"

// Empty on failure, with the reason in *failure when given.
inline std::string v6ConvertedPMML(const std::string& name, const char* function,
                                   std::string* failure = nullptr) {
  char sqlState[8] = "";
  char message[80] = "";
  QRXContextObject context(sqlState, message);
  QRXString file(name.c_str());
  int converted = 0;
  QRXV6TempPMML temp;
  if (qrxCheckV6AndConvertFile(&context, function, file, nullptr, 1208, nullptr, converted, 0,
                               QRX_MF_ANY, temp,
                               static_cast<QRXV6Converter>(&qrxAssocConvertV6)) < 0 ||
      !converted) {
    if (failure != nullptr) *failure = std::string("not converted: ") + message;
    return std::string();
  }
  std::vector<unsigned char> pmml;
  if (temp.readAll(pmml) < 0) {
    if (failure != nullptr) *failure = "not read";
    return std::string();
  }
  return std::string(pmml.begin(), pmml.end());
}

#endif
