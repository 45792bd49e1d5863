// qrxmkSQL: writes the template SQL script that scores a table with a model
// (see QRXMkSQL.h).
#include "QRXMkSQL.h"

int main(int argc, char** argv) { return qrxMkSQLMain(argc, argv); }
