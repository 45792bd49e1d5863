// qrxudfsetup: writes the TARNEX set-up script of the entry points of qrxdall
// and qrxx, from their registration tables, to standard output.
//
//   qrxudfsetup [SCHEMA]      (default QRXMX)
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "QRXEntryTable.h"
#include "QRXUdfSetupScript.h"
#include "QRXXEntryTable.h"

namespace {

constexpr const char* kUsageLine = "usage: qrxudfsetup [SCHEMA]\n";

}  // namespace

int main(int argc, char** argv) {
  // A schema is a name: --help and -h ask for the usage, anything else
  // that starts with "-" and a second argument are refused with it.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsageLine;
    return 0;
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::cerr << kUsageLine;
    return 2;
  }
  int32_t count = 0;
  const QRXUdfEntry* rows = qrxdallEntryTable(&count);
  const char* schema = argc > 1 ? argv[1] : "QRXMX";
  // Any other name is written delimited; one that cannot be an identifier
  // is refused rather than written as SQL of its own.
  std::string quoted;
  if (!qrxUdfSchemaName(schema, quoted)) {
    std::cerr << "qrxudfsetup: the schema name cannot be an SQL identifier (empty, longer than 128 "
                 "bytes, or holding a control character)\n"
              << kUsageLine;
    return 2;
  }
  std::cout << qrxUdfSetupScript(rows, count, schema, "qrxdall");
  rows = qrxxEntryTable(&count);
  std::cout << qrxUdfSetupScript(rows, count, schema, "qrxx");
  return 0;
}
