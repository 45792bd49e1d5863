// qrxmkSQL: the command line of the scoring script generator. It reads one
// model (a PMML file or a stored model in a file), checks the options, and
// writes the template scoring script (ModelInfo). Exit codes: 0 written or
// help, 1 no error handling, 2 out of memory, 3 command-line error (message
// and usage), 4 any other failure (message).
//
// In database mode (/DBN and the other database options, then a model name)
// the model is read from its model table over the call-level interface; the
// data source is the database name. A password given with /DBP is blanked in
// the process's arguments as soon as it is read; "/DBP -" asks for it on the
// terminal without echo instead (one line of standard input when there is
// no terminal), which keeps it out of process lists. It is never traced or
// shown.
//
// Thread safety: one run per process at a time (the new-handler and the
// standard streams are the process's).
#ifndef QRX_MK_SQL_H
#define QRX_MK_SQL_H

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "QRXString.h"

// The parameters of one run, as the command line gives them.
struct QRXMkSQLParameters {
  int32_t method = 0;      // 1 DM_applData, 2 DM_Applcolumn, 3 Concat, 4 Rec2Xml
  int32_t outputKind = 0;  // 1 TABLE, 2 VIEW
  int32_t dialect = 0;     // 1 Tarnex, 2 Oracle
  QRXString encoding;
  QRXString inputFile;
  QRXString outputFile;
  int database = 0;
  QRXString databaseName;
  QRXString userId;
  QRXString password;
  QRXString tableName;
  QRXString keyColumn;
  QRXString dataColumn;
  QRXString modelName;
  int help = 0;
  // The index of the password among the arguments parsed, -1 for none.
  int passwordArgument = -1;
};

// Thrown by the parser and the checks with the number of its message.
struct QRXCmdLineError {
  int32_t number;
};

// Thrown after a failure was already reported.
struct QRXException {};

// Reads the arguments (without the program name) and applies the defaults;
// throws QRXCmdLineError. help is set for /H (the rest is then not read).
void qrxMkSQLParse(int argc, const char* const* argv, QRXMkSQLParameters& p);
// The checks of the combination, in their order; throws QRXCmdLineError.
void qrxMkSQLCheck(const QRXMkSQLParameters& p);
// A catalog look-up in the form of QRXMsg::getMessage (number, default text,
// arguments {0} to {5}).
using QRXMkSQLCatalog = QRXString (*)(int32_t, QRXString, const char*, const char*, const char*,
                                      const char*, const char*, const char*);
// The usage text: the catalog's 6025 and 6024 when both exist (in the
// console's code page, at most 4096 bytes each), else the built-in text.
// catalog: QRXMsg::getMessage unless another is given (tests).
void printUsage(std::ostream& out, QRXMkSQLCatalog catalog = nullptr);
// The value of "/DBP -": the password is asked for, not given.
constexpr const char* kQrxMkSQLAskPassword = "-";
// The password of "/DBP -": a line from the terminal, read without echo, or
// a line of in when the process has no terminal (line end not included).
std::string qrxMkSQLReadPassword(std::istream& in);
// The whole program; the exit code. A password among the arguments is
// overwritten with blanks in argv once parsed.
int qrxMkSQLMain(int argc, char** argv);

#endif
