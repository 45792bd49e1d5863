// The record functions of qrxrec: SQL builds the record text of a row one
// column at a time ("DM_applData") or takes a record text written elsewhere
// without its row tags ("DM_impApplData").
//
// Argument lists (the database's calling style): record (not in the "NI"
// forms), column name, column value, result; the indicators of record, name,
// value and result; SQLSTATE; then the message area, with the function and
// specific names before it in the 12-argument forms (udf_double2xml3,
// udf_char2xml2, udf_char2xml3F). Imports: input, result, their two
// indicators, SQLSTATE, message area.
//
// Records by value are large objects by value; the value forms write at most
// the room the result's length word declares (the host presets it) and
// refuse a longer record with SQLSTATE 22001 and message 8919. Locator forms
// create their result locator with the type in the comment (404 BLOB, 408
// CLOB).
//
// Thread safety: no state; any number of calls at once.
#ifndef QRX_REC_H
#define QRX_REC_H

#include <cstdint>

#include "qrxexport.h"
#include "sqludf.h"

#define QRX_REC_LONG_TEXTS char *sqlState, char *functionName, char *specificName, char *message
#define QRX_REC_SHORT_TEXTS char *sqlState, char *message

extern "C" {

// Locator forms.
QRX_EXPORT void udf_double2xml(sqludf_locator* record, char* name, double* value,
                               sqludf_locator* result, int16_t* indRecord, int16_t* indName,
                               int16_t* indValue, int16_t* indResult, QRX_REC_SHORT_TEXTS);  // 404
QRX_EXPORT void udf_char2xml(sqludf_locator* record, char* name, char* value,
                             sqludf_locator* result, int16_t* indRecord, int16_t* indName,
                             int16_t* indValue, int16_t* indResult, QRX_REC_SHORT_TEXTS);  // 404
QRX_EXPORT void udf_double2xmlNI(char* name, double* value, sqludf_locator* result,
                                 int16_t* indName, int16_t* indValue, int16_t* indResult,
                                 QRX_REC_SHORT_TEXTS);  // 404
QRX_EXPORT void udf_char2xmlNI(char* name, char* value, sqludf_locator* result, int16_t* indName,
                               int16_t* indValue, int16_t* indResult, QRX_REC_SHORT_TEXTS);  // 404
QRX_EXPORT void udf_double2xml3(sqludf_locator* record, char* name, double* value,
                                sqludf_locator* result, int16_t* indRecord, int16_t* indName,
                                int16_t* indValue, int16_t* indResult, QRX_REC_LONG_TEXTS);  // 408
QRX_EXPORT void udf_char2xml3(sqludf_locator* record, char* name, char* value,
                              sqludf_locator* result, int16_t* indRecord, int16_t* indName,
                              int16_t* indValue, int16_t* indResult, QRX_REC_SHORT_TEXTS);  // 408
QRX_EXPORT void udf_double2xml3NI(char* name, double* value, sqludf_locator* result,
                                  int16_t* indName, int16_t* indValue, int16_t* indResult,
                                  QRX_REC_SHORT_TEXTS);  // 404
QRX_EXPORT void udf_char2xml3NI(char* name, char* value, sqludf_locator* result,
                                int16_t* indName, int16_t* indValue, int16_t* indResult,
                                QRX_REC_SHORT_TEXTS);  // 404

// Value forms.
QRX_EXPORT void udf_double2xmlF(sqludf_lob* record, char* name, double* value, sqludf_lob* result,
                                int16_t* indRecord, int16_t* indName, int16_t* indValue,
                                int16_t* indResult, QRX_REC_SHORT_TEXTS);
QRX_EXPORT void udf_char2xmlF(sqludf_lob* record, char* name, char* value, sqludf_lob* result,
                              int16_t* indRecord, int16_t* indName, int16_t* indValue,
                              int16_t* indResult, QRX_REC_SHORT_TEXTS);
QRX_EXPORT void udf_double2xmlFNI(char* name, double* value, sqludf_lob* result, int16_t* indName,
                                  int16_t* indValue, int16_t* indResult, QRX_REC_SHORT_TEXTS);
QRX_EXPORT void udf_char2xmlFNI(char* name, char* value, sqludf_lob* result, int16_t* indName,
                                int16_t* indValue, int16_t* indResult, QRX_REC_SHORT_TEXTS);
QRX_EXPORT void udf_double2xml2(sqludf_lob* record, char* name, double* value, sqludf_lob* result,
                                int16_t* indRecord, int16_t* indName, int16_t* indValue,
                                int16_t* indResult, QRX_REC_SHORT_TEXTS);
QRX_EXPORT void udf_char2xml2(sqludf_lob* record, char* name, char* value, sqludf_lob* result,
                              int16_t* indRecord, int16_t* indName, int16_t* indValue,
                              int16_t* indResult, QRX_REC_LONG_TEXTS);
QRX_EXPORT void udf_double2xml2NI(char* name, double* value, sqludf_lob* result, int16_t* indName,
                                  int16_t* indValue, int16_t* indResult, QRX_REC_SHORT_TEXTS);
QRX_EXPORT void udf_char2xml2NI(char* name, char* value, sqludf_lob* result, int16_t* indName,
                                int16_t* indValue, int16_t* indResult, QRX_REC_SHORT_TEXTS);
QRX_EXPORT void udf_double2xml3F(sqludf_lob* record, char* name, double* value, sqludf_lob* result,
                                 int16_t* indRecord, int16_t* indName, int16_t* indValue,
                                 int16_t* indResult, QRX_REC_SHORT_TEXTS);
QRX_EXPORT void udf_char2xml3F(sqludf_lob* record, char* name, char* value, sqludf_lob* result,
                               int16_t* indRecord, int16_t* indName, int16_t* indValue,
                               int16_t* indResult, QRX_REC_LONG_TEXTS);
QRX_EXPORT void udf_double2xml3NIF(char* name, double* value, sqludf_lob* result,
                                   int16_t* indName, int16_t* indValue, int16_t* indResult,
                                   QRX_REC_SHORT_TEXTS);
QRX_EXPORT void udf_char2xml3NIF(char* name, char* value, sqludf_lob* result, int16_t* indName,
                                 int16_t* indValue, int16_t* indResult, QRX_REC_SHORT_TEXTS);

// Imports.
QRX_EXPORT void udf_charImport(char* input, sqludf_locator* result, int16_t* indInput,
                               int16_t* indResult, QRX_REC_SHORT_TEXTS);  // 408
QRX_EXPORT void udf_charImportF(char* input, sqludf_lob* result, int16_t* indInput,
                                int16_t* indResult, QRX_REC_SHORT_TEXTS);
QRX_EXPORT void udf_clobImport(sqludf_locator* input, sqludf_locator* result, int16_t* indInput,
                               int16_t* indResult, QRX_REC_SHORT_TEXTS);  // 408
QRX_EXPORT void udf_clobImportF(sqludf_lob* input, sqludf_lob* result, int16_t* indInput,
                                int16_t* indResult, QRX_REC_SHORT_TEXTS);

// The registration rows of the default forms, *count of them: DM_applData
// (udf_double2xml3F, udf_char2xml3F, udf_double2xml3NIF, udf_char2xml3NIF)
// and DM_impApplData (udf_clobImportF).
QRX_EXPORT const struct QRXUdfEntry* qrxrecEntryTable(int32_t* count);

}  // extern "C"

#endif
