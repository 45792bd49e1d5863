/*
 * Loads the V6 file into a result object and, if that succeeds, has the object write the PMML
 * file.
 */
#include "QRXRBFConvert.h"

#include <cerrno>
#include <fstream>

#include "QRXDPredictionResult.h"
#include "QRXMsg.h"

short qrxRBFConvertV6(const char* v6FileName, const char* pmmlFileName) {
  std::ifstream in(v6FileName != nullptr ? v6FileName : "", std::ios::in | std::ios::binary);
  if (!in.is_open() && errno == ENOMEM) QRXMsg::newHandlerExtended();  // no memory for its buffer
  short status = 0;
  {
    // The block destroys the result before its stream is closed.
    QRXDPredictionResult result(status, in, v6FileName);
    if (status >= 0) {
      status = result.saveResultsXMLFile(pmmlFileName);
    }
  }
  in.close();
  return status;
}
