/*
 * Translates column types between numeric codes, the names the catalogs use and the type numbers
 * of SQL descriptors, for five families of releases. The name table is indexed by type code and
 * then by QRXPDbTypeTable, so its rows must stay in the order of the type codes and its columns in
 * the order of the table enum. Two lookups read that table in opposite directions, while the
 * descriptor lookup is a plain switch with a few cases that depend on the family. The trace names
 * of the adapter classes are defined at the end.
 */
#include "QRXPDbTypes.h"

#include <cstring>

namespace {

// Columns: Korv 2, Halm 5, Halm 5.2 and 6, Korvel, mainframe.
const char* const kTypeNames[QRXPDB_TYPE_COUNT][5] = {
    {"", "", "", "", ""},
    {"BLOB", "BLOB", "BLOB", "", ""},
    {"CHARACTER", "CHARACTER", "CHARACTER", "CHARACTER", "CHARACTER"},
    {"CLOB", "CLOB", "CLOB", "", ""},
    {"DATE", "DATE", "DATE", "DATE", "DATE"},
    {"DBCLOB", "DBCLOB", "DBCLOB", "", ""},
    {"DECIMAL", "DECIMAL", "DECIMAL", "DECIMAL", "DECIMAL"},
    {"DISTINCT", "DISTINCT", "DISTINCT", "", ""},
    {"DOUBLE", "DOUBLE", "DOUBLE", "FLOAT", "FLOAT"},
    {"FLOAT", "FLOAT", "FLOAT", "FLOAT", "FLOAT"},
    {"GRAPHIC", "GRAPHIC", "GRAPHIC", "GRAPHIC", "GRAPHIC"},
    {"INTEGER", "INTEGER", "INTEGER", "INTEGER", "INTEGER"},
    {"LONG VARCHAR", "LONG VARCHAR", "LONG VARCHAR", "LONG VARCHAR", "LONG VARCHAR"},
    {"LONG VARGRAPHIC", "LONG VARGRAPHIC", "LONG VARGRAPHIC", "LONG VARGRAPHIC",
     "LONG VARGRAPHIC"},
    {"NUMERIC", "NUMERIC", "NUMERIC", "NUMERIC", "NUMERIC"},
    {"", "REAL", "REAL", "", "REAL"},
    {"SMALLINT", "SMALLINT", "SMALLINT", "SMALLINT", "SMALLINT"},
    {"", "", "BIGINT", "", ""},
    {"TIME", "TIME", "TIME", "TIME", "TIME"},
    {"TIMESTAMP", "TIMESTAMP", "TIMESTAMP", "TIMESTAMP", "TIMESTAMP"},
    {"VARCHAR", "VARCHAR", "VARCHAR", "VARCHAR", "VARCHAR"},
    {"VARGRAPHIC", "VARGRAPHIC", "VARGRAPHIC", "VARGRAPHIC", "VARGRAPHIC"},
    {"", "", "", "LONGVAR", "LONGVAR"},
    {"", "", "", "LONGVARG", "LONGVARG"},
    {"", "", "", "TIMESTMP", "TIMESTMP"},
    {"", "", "", "VARG", "VARG"},
    {"", "", "", "CHAR", "CHAR"},
};

}  // namespace

QRXString qrxPDbTypeName(QRXPDbTypeTable table, int code) {
  if (code < 0 || code >= QRXPDB_TYPE_COUNT) return QRXString();
  // The range check covers the code alone; table is used as an index unchecked and must be one of
  // the five enum values.
  return QRXString(kTypeNames[code][table]);
}

int qrxPDbTypeCode(QRXPDbTypeTable table, const char* name) {
  // A null name is looked up as the empty text, which row 0 matches at once.
  const char* n = name ? name : "";
  // Scanning upward decides between rows with equal names. "FLOAT" gives 8 (DOUBLE) in the Korvel
  // and mainframe columns, where row 8 also reads FLOAT, but 9 in the other three.
  for (int code = 0; code < QRXPDB_TYPE_COUNT; ++code) {
    if (std::strcmp(kTypeNames[code][table], n) == 0) return code;
  }
  return (table == QRXPDB_TYPES_KORVEL || table == QRXPDB_TYPES_ZENTOR) ? QRXPDB_NONE
                                                                        : QRXPDB_DISTINCT;
}

int qrxPDbTypeCodeOfSqlType(QRXPDbTypeTable table, int sqlType, int length) {
  const bool realByLength = table == QRXPDB_TYPES_HALM5 || table == QRXPDB_TYPES_HALM52 ||
                            table == QRXPDB_TYPES_ZENTOR;
  // Clearing the lowest bit folds the nullable number onto its even partner: 449 becomes 448 and
  // gives VARCHAR.
  switch (sqlType & ~1) {
    case 384: return QRXPDB_DATE;
    case 388: return QRXPDB_TIME;
    case 392: return QRXPDB_TIMESTAMP;
    case 404: return table == QRXPDB_TYPES_ZENTOR ? QRXPDB_NONE : QRXPDB_BLOB;
    case 408: return table == QRXPDB_TYPES_ZENTOR ? QRXPDB_NONE : QRXPDB_CLOB;
    case 412: return table == QRXPDB_TYPES_ZENTOR ? QRXPDB_NONE : QRXPDB_DBCLOB;
    case 448: return QRXPDB_VARCHAR;
    case 452: return QRXPDB_CHARACTER;
    case 456: return QRXPDB_LONG_VARCHAR;
    case 464: return QRXPDB_VARGRAPHIC;
    case 468: return QRXPDB_GRAPHIC;
    case 472: return QRXPDB_LONG_VARGRAPHIC;
    case 480: return realByLength && length == 4 ? QRXPDB_REAL : QRXPDB_FLOAT;
    case 484: return QRXPDB_DECIMAL;
    case 496: return QRXPDB_INTEGER;
    case 500: return QRXPDB_SMALLINT;
    default: return QRXPDB_NONE;
  }
}

const char* const kQRXPDbManagerName = "QRXPDbManager";
const char* const kQRXPDbKorvelName = "QRXPDbKorvel";
const char* const kQRXPDbSerialKorvelName = "QRXPDbSerialKorvel";
const char* const kQRXPDbParallelKorvelName = "QRXPDbParallelKorvel";
const char* const kQRXPDbKorvVersion1Name = "QRXPDbKorvVersion1";
const char* const kQRXPDbKorvVersion2Name = "QRXPDbKorvVersion2";
const char* const kQRXPDbHalmVersion5Name = "QRXPDbHalmVersion5";
const char* const kQRXPDbHalmVersion52Name = "QRXPDbHalmVersion52";
const char* const kQRXPDbHalmVersion6Name = "QRXPDbHalmVersion6";
const char* const kQRXPDbZentorName = "QRXPDbZentor";
const char* const kQRXPDbBriskVersion12Name = " QRXPDbBriskVersion12";
const char* const kQRXPDbBriskVersion11Name = " QRXPDbBriskVersion11";
const char* const kQRXPDbComponentName = "qrxpsdsp";
