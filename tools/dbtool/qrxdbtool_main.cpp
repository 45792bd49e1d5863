// qrxenabledb, qrxDisableDB and qrxCheckDB: one body, the entry point
// chosen when each program is built (QRX_DBTOOL_PROGRAM 0, 1 or 2).
#include "QRXDBSetup.h"

#ifndef QRX_DBTOOL_PROGRAM
#error "QRX_DBTOOL_PROGRAM names the program"
#endif

int main(int argc, char** argv) {
#if QRX_DBTOOL_PROGRAM == 0
  const int code = qrxEnableDbMain(argc, argv);
#elif QRX_DBTOOL_PROGRAM == 1
  const int code = qrxDisableDbMain(argc, argv);
#else
  const int code = qrxCheckDbMain(argc, argv);
#endif
  // -2 and -3 leave the process as 254 and 253.
  return code & 0xFF;
}
