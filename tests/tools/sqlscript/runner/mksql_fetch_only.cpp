// qrxmkSQL as the tests run it against PostgreSQL: the program itself, with
// the call-level interface's test filter on, which drops the trailing
// "FOR FETCH ONLY" of the catalog queries that PostgreSQL does not know.
#include "QRXCli.h"
#include "QRXMkSQL.h"

int main(int argc, char** argv) {
  QRXCli::setFetchOnlyFilter(true);
  return qrxMkSQLMain(argc, argv);
}
