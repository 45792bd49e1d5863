// qrxudfsetup: writes the TARNEX set-up script of the entry points of qrxdall
// and qrxx, from their registration tables, to standard output.
//
//   qrxudfsetup [SCHEMA]      (default QRXMX)
#include <cstdint>
#include <iostream>

#include "QRXEntryTable.h"
#include "QRXUdfSetupScript.h"
#include "QRXXEntryTable.h"

int main(int argc, char** argv) {
  int32_t count = 0;
  const QRXUdfEntry* rows = qrxdallEntryTable(&count);
  const char* schema = argc > 1 ? argv[1] : "QRXMX";
  std::cout << qrxUdfSetupScript(rows, count, schema, "qrxdall");
  rows = qrxxEntryTable(&count);
  std::cout << qrxUdfSetupScript(rows, count, schema, "qrxx");
  return 0;
}
