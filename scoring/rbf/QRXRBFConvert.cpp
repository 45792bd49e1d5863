#include "QRXRBFConvert.h"

#include <fstream>

#include "QRXDPredictionResult.h"

short qrxRBFConvertV6(const char* v6FileName, const char* pmmlFileName) {
  std::ifstream in(v6FileName != nullptr ? v6FileName : "", std::ios::in | std::ios::binary);
  short status = 0;
  {
    QRXDPredictionResult result(status, in, v6FileName);
    if (status >= 0) {
      status = result.saveResultsXMLFile(pmmlFileName);
    }
  }
  in.close();
  return status;
}
