// qrxpgsetup: writes the PostgreSQL extension's SQL script and the C++
// source of its link symbols from the registration tables of qrxdall and
// qrxrec, and of qrxx.
//
//   qrxpgsetup SCRIPT.sql SYMBOLS.cpp
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "QRXPgRows.h"
#include "QRXXEntryTable.h"
#include "QRXPgScript.h"

namespace {

bool write(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "qrxpgsetup: cannot write " << path << '\n';
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qrxpgsetup SCRIPT.sql SYMBOLS.cpp\n";
    return 2;
  }
  int32_t count = 0;
  const QRXUdfEntry* rows = qrxPgAllRows(&count);
  int32_t xcount = 0;
  const QRXUdfEntry* xrows = qrxxEntryTable(&xcount);
  const bool ok =
      write(argv[1], qrxPgExtensionScript(rows, count) + qrxPgExtensionScript(xrows, xcount, 1)) &&
      write(argv[2], qrxPgLinkSymbols(rows, count) + qrxPgLinkSymbols(xrows, xcount, 1, false));
  return ok ? 0 : 1;
}
