// Column type codes of the database product adapters and the type-name
// tables of the product families, with the lookups over them.
//
// Codes 22 to 26 are the short spellings some catalogs use; buildColumnDef
// turns them into their long forms, so a column record never keeps them.
//
// Pure functions over process-wide constant tables; any thread.
#ifndef QRX_PDB_TYPES_H
#define QRX_PDB_TYPES_H

#include "QRXString.h"

enum QRXPDbTypeCode : int {
  QRXPDB_NONE = 0,
  QRXPDB_BLOB = 1,
  QRXPDB_CHARACTER = 2,
  QRXPDB_CLOB = 3,
  QRXPDB_DATE = 4,
  QRXPDB_DBCLOB = 5,
  QRXPDB_DECIMAL = 6,
  QRXPDB_DISTINCT = 7,
  QRXPDB_DOUBLE = 8,
  QRXPDB_FLOAT = 9,
  QRXPDB_GRAPHIC = 10,
  QRXPDB_INTEGER = 11,
  QRXPDB_LONG_VARCHAR = 12,
  QRXPDB_LONG_VARGRAPHIC = 13,
  QRXPDB_NUMERIC = 14,
  QRXPDB_REAL = 15,
  QRXPDB_SMALLINT = 16,
  QRXPDB_BIGINT = 17,
  QRXPDB_TIME = 18,
  QRXPDB_TIMESTAMP = 19,
  QRXPDB_VARCHAR = 20,
  QRXPDB_VARGRAPHIC = 21,
  QRXPDB_LONGVAR = 22,
  QRXPDB_LONGVARG = 23,
  QRXPDB_TIMESTMP = 24,
  QRXPDB_VARG = 25,
  QRXPDB_CHAR = 26
};
const int QRXPDB_TYPE_COUNT = 27;

// The type-name tables: one per family of releases.
enum QRXPDbTypeTable : int {
  QRXPDB_TYPES_KORV2 = 0,   // Korv release 2
  QRXPDB_TYPES_HALM5 = 1,   // Halm release 5
  QRXPDB_TYPES_HALM52 = 2,  // Halm releases 5.2 and 6
  QRXPDB_TYPES_KORVEL = 3,  // Korvel, its serial and parallel forms, Korv 1, Brisk
  QRXPDB_TYPES_ZENTOR = 4   // the mainframe
};

// The table's entry for code (0 to 26); the empty text marks a type the
// release does not have, and a code outside 0 to 26 gives the empty text.
QRXString qrxPDbTypeName(QRXPDbTypeTable table, int code);
// The smallest code whose entry equals name exactly (case and blanks
// count); a name in no entry gives 0 (Korvel, mainframe) or 7, DISTINCT
// (Korv release 2, Halm). The empty name is code 0.
int qrxPDbTypeCode(QRXPDbTypeTable table, const char* name);
// The code of a descriptor type number (odd: nullable, mapped alike) with
// the column's length. The Halm and mainframe tables read 480/481 of
// length 4 as REAL; the mainframe has no large-object numbers 404 to 413.
int qrxPDbTypeCodeOfSqlType(QRXPDbTypeTable table, int sqlType, int length);

// The texts by which the adapter classes name themselves in the trace (the
// two Brisk names begin with a blank), and the component text.
extern const char* const kQRXPDbManagerName;
extern const char* const kQRXPDbKorvelName;
extern const char* const kQRXPDbSerialKorvelName;
extern const char* const kQRXPDbParallelKorvelName;
extern const char* const kQRXPDbKorvVersion1Name;
extern const char* const kQRXPDbKorvVersion2Name;
extern const char* const kQRXPDbHalmVersion5Name;
extern const char* const kQRXPDbHalmVersion52Name;
extern const char* const kQRXPDbHalmVersion6Name;
extern const char* const kQRXPDbZentorName;
extern const char* const kQRXPDbBriskVersion12Name;
extern const char* const kQRXPDbBriskVersion11Name;
extern const char* const kQRXPDbComponentName;

#endif
