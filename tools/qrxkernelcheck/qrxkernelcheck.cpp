// The kernel library's support entry as a program: version markers of a
// file, or the system report.
#include "QRXKernelCheck.h"

int main(int argc, char* argv[]) { return qrxKernelCheckMain(argc, argv); }
