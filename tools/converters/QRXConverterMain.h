// The one main routine of the V6 converter programs (qrxNeuClaConvert,
// qrxNeuCluConvert, qrxNeuPreConvert, qrxRegConvert, qrxDemoCluConvert,
// qrxRBFConvert, qrxAssocConvert, qrxTreeClassConvert). Each program hands
// it a description of itself: its conversion, the first line it prints on a
// wrong argument count, the stream of its usage line and whether it installs
// the converters' new-handler.
//
// The conversion reads and writes the files named on the command line with
// the rights of the user who runs the program; nothing else is started.
// A program that names the import of its kind writes into a temporary file
// beside the output, which replaces the output only when the conversion
// succeeded and the file passes that import's checks.
//
// Thread safety: one call per process at a time (it sets the process's
// new-handler).
#ifndef QRX_CONVERTER_MAIN_H
#define QRX_CONVERTER_MAIN_H

#include <cstdio>

// A conversion: input file name, output file name; a 16-bit status.
using QRXConversion = short (*)(const char* inputFile, const char* outputFile);

struct QRXConverterProgram {
  QRXConversion conversion;
  // Printed before the usage line on a wrong argument count; null: none.
  const char* firstLine;
  // Non-zero: the usage line goes to standard output instead of standard
  // error.
  int usageToStdout;
  // Zero: the program keeps the new-handler it was started with.
  int installNewHandler;
  // The mining function (QRX_MF_*) of the import that takes the output,
  // whose checks the output passes; zero: not checked.
  int importFunction;
};

namespace qrxconv {
constexpr const char* kUsage = "Usage: %s InputFile OutputFile\n";
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 2;
}  // namespace qrxconv

// Runs the program: 0 when the conversion ends with status 0 or 1, else 2
// (also for a wrong argument count and for out of memory).
int qrxConverterMain(int argc, char** argv, const QRXConverterProgram& program);

// The converters' new-handler: the kernel's out-of-memory handler when the
// calling thread has a message instance (message 1003), else it throws
// QRXMemoryException. Never returns.
void qrxConverterNewHandler();

#endif
