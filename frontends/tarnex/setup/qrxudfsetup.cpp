// qrxudfsetup: writes the TARNEX set-up script of qrxdall's entry points,
// from its registration table, to standard output.
//
//   qrxudfsetup [SCHEMA]      (default QRXMX)
#include <cstdint>
#include <iostream>

#include "QRXEntryTable.h"
#include "QRXUdfSetupScript.h"

int main(int argc, char** argv) {
  int32_t count = 0;
  const QRXUdfEntry* rows = qrxdallEntryTable(&count);
  std::cout << qrxUdfSetupScript(rows, count, argc > 1 ? argv[1] : "QRXMX", "qrxdall");
  return 0;
}
