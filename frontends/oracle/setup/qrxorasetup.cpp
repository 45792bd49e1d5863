// qrxorasetup: writes the Oracle set-up script of qrxoall from its table.
//
//   qrxorasetup LIBRARY_PATH SCRIPT.sql
#include <fstream>
#include <iostream>

#include "QRXOracleEntries.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qrxorasetup LIBRARY_PATH SCRIPT.sql\n";
    return 2;
  }
  int32_t count = 0;
  const QRXOraEntry* rows = qrxoallEntryTable(&count);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << qrxOracleSetupScript(rows, count, argv[1]);
  out.close();
  if (!out) {
    std::cerr << "qrxorasetup: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
