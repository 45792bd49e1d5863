// qrxorasetup: writes the Oracle set-up script of qrxoall and qrxox from
// their tables.
//
//   qrxorasetup QRXOALL_PATH QRXOX_PATH SCRIPT.sql
#include <cstring>
#include <fstream>
#include <iostream>

#include "QRXAtomicFile.h"
#include "QRXOracleDataSpec.h"
#include "QRXOracleEntries.h"

int main(int argc, char** argv) {
  const char* const usage = "usage: qrxorasetup QRXOALL_PATH QRXOX_PATH SCRIPT.sql\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << usage;
    return 0;
  }
  if (argc != 4 || argv[1][0] == '-') {
    std::cerr << usage;
    return 2;
  }
  QRXOraLibrary all{"qrxoall", argv[1], nullptr, 0};
  all.rows = qrxoallEntryTable(&all.count);
  QRXOraLibrary ox{"qrxox", argv[2], nullptr, 0};
  ox.rows = qrxoxEntryTable(&ox.count);
  QRXAtomicFile out(argv[3], std::ios::binary);
  out.stream() << qrxOracleSetupScript({all, ox});
  if (!out.commit()) {
    std::cerr << "qrxorasetup: cannot write " << argv[3] << '\n';
    return 1;
  }
  return 0;
}
