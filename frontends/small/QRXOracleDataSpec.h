// qrxox: Oracle functions over a logical data specification (DataMining
// text in a CLOB): the number of fields, a field's name by position (from
// 1, truncated toward zero), a field's type code by name, and whether a
// mining data document fits those field definitions (1 or 0). NULL inputs give
// NULL; errors are raised as Oracle errors with a NULL result.
//
// Thread safety: as every Oracle procedure, one call per session at a time.
#ifndef QRX_ORACLE_DATA_SPEC_H
#define QRX_ORACLE_DATA_SPEC_H

#include "QRXOracleEntries.h"
#include "QRXOracleFrame.h"
#include "qrxexport.h"

QRX_EXPORT const QRXOraEntry* qrxoxEntryTable(int32_t* count);

extern "C" {
QRX_EXPORT OCINumber* getNOFields(OCIExtProcContext* context, OCILobLocator* spec, short indSpec,
                                  short* indResult);
QRX_EXPORT char* getFieldName(OCIExtProcContext* context, OCILobLocator* spec, short indSpec,
                              OCINumber* position, short indPosition, short* indResult,
                              int* lengthResult);
QRX_EXPORT OCINumber* getFieldType(OCIExtProcContext* context, OCILobLocator* spec, short indSpec,
                                   char* field, int lengthField, short indField, short* indResult);
QRX_EXPORT OCINumber* compatibleData(OCIExtProcContext* context, OCILobLocator* spec,
                                     short indSpec, OCILobLocator* data, short indData,
                                     short* indResult);
}

#endif
