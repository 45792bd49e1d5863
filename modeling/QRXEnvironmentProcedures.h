// The environment procedures of the modeling library: DM_setEnv sets (or,
// with a NULL value, removes) one QRX_ variable of the routine process,
// DM_getEnv lists them, one "NAME=value" line each, at most 32672 bytes.
// Procedure arguments: the parameters, one array of indicators, SQLSTATE,
// procedure name, specific name, message, database information. Both
// report through SQLSTATE and message only.
//
// Thread safety: the environment is changed and read under the environment
// mutex (QRXEnvironment.h).
#ifndef QRX_ENVIRONMENT_PROCEDURES_H
#define QRX_ENVIRONMENT_PROCEDURES_H

#include <cstdint>

#include "qrxexport.h"
#include "sqludf.h"

// Whether stp_setEnv sets the variable: "QRX_" first (case-sensitive), and
// not one of the names that choose a file or directory.
bool qrxxEnvironmentNameAllowed(const char* name);

extern "C" {
QRX_EXPORT void stp_setEnv(char* name, char* value, int16_t* indicators, char* sqlState,
                           char* procedureName, char* specificName, char* message,
                           sqludf_dbinfo* dbinfo);
QRX_EXPORT void stp_getEnv(char* list, int16_t* indicators, char* sqlState, char* procedureName,
                           char* specificName, char* message, sqludf_dbinfo* dbinfo);
}

#endif
