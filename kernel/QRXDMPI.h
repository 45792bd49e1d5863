// QRXDMPI: the parallel-task environment in its single-process form. There
// is one task, the master, on the local host; its files are shared, so
// nothing needs copying.
//
// Ownership: openMasterStream hands out a new stream that closeMasterStream
// deletes.
//
// Thread safety: the class state is set once by initialize (or by the first
// accessor) and only read afterwards.
#ifndef QRX_DMPI_H
#define QRX_DMPI_H

#include <cstdint>
#include <fstream>

#include "QRXString.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDMPI {
 public:
  QRXDMPI() = delete;

  static short initialize(int argc, char** argv);
  static int32_t myTaskId();
  static int32_t myRank();
  static int32_t numberOfTasks();
  static int isMaster();
  static QRXString myHostName();
  static const char* myProcessorName();
  // A new stream on path; null and message 2217 when it cannot be opened.
  static std::ifstream* openMasterStream(const char* path);
  static short closeMasterStream(std::ifstream* stream);
  static short copyFile(const char* path);
  static void finalize();
  // Ends the process with exit code 2.
  [[noreturn]] static void abort();

 private:
  static void initClassVars();
};

#endif
