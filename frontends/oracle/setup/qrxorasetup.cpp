// qrxorasetup: writes the Oracle set-up script of qrxoall and qrxox from
// their tables.
//
//   qrxorasetup QRXOALL_PATH QRXOX_PATH SCRIPT.sql
#include <sys/stat.h>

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
  // The paths are the server's: one that is not a file here may be right
  // there, so it is only told. One with a control character would start a
  // line of the script inside its literal and is refused.
  for (int i = 1; i <= 2; ++i) {
    for (const char* c = argv[i]; *c != '\0'; ++c) {
      if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) {
        std::cerr << "qrxorasetup: the library path " << (i == 1 ? "QRXOALL_PATH" : "QRXOX_PATH")
                  << " holds a control character\n"
                  << usage;
        return 2;
      }
    }
    struct stat st;
    if (::stat(argv[i], &st) != 0 || !S_ISREG(st.st_mode))
      std::cerr << "qrxorasetup: warning: the library " << argv[i]
                << " is not a file on this machine; the script names it as given\n";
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
