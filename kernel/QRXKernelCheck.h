// The kernel library's support entry: given a file, it logs the version
// marker the file carries; given "-", it appends a report on the machine to
// the log file (QRXSystemInfo).
//
// A version marker is "#@!", 10 to 119 bytes of up to four comma-separated
// fields (product, version, level, date), and "!@#", anywhere in the data.
//
// The entry uses neither the message service nor the trace: every failure is
// written to standard error. Objects belong to one thread at a time.
#ifndef QRX_KERNEL_CHECK_H
#define QRX_KERNEL_CHECK_H

#include "qrxexport.h"

class QRX_EXPORT QRXFileChecker {
 public:
  // The paths are not copied. Requires: both outlive the object.
  QRXFileChecker(const char* filePath, const char* logPath)
      : mvFilePath(filePath), mvLogPath(logPath) {}

  // Logs the first valid marker of the file; markers that fail are passed
  // over, and a file without one logs nothing.
  void parseFile();
  // Logs the marker whose content starts at start. 0 when logged, -1 when no
  // end marker follows before end, -2 when the content is not 10 to 119
  // bytes long, -3 when the log file cannot be opened.
  int extractVersionString(const char* start, const char* end);

 private:
  const char* mvFilePath;
  const char* mvLogPath;
};

// The command line "<program> <file to check> <log file>", or "-" in place
// of the file for the system report. 0; a wrong number of arguments writes
// the usage to standard output and ends the process with exit code 1.
extern "C" QRX_EXPORT int qrxKernelCheckMain(int argc, char* argv[]);

#endif
