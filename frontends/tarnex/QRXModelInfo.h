// The model information functions: one fact of a stored model, read without
// scoring it (name, clustering model type and clusters, number of rules,
// target field, result type, cost and error rate, logical data
// specification, build task).
//
// Each call reads the whole model (through its locator, or as a value used
// in place), asks the stored model once and releases everything; the model
// cache is not used. A NULL model gives NULL and no message. Texts are cut
// to the bound of their fact without notice, never inside a UTF-8
// character. A document result (sqludf_lob) holds on entry the capacity of
// its data area in its length word; the document is written with a
// terminating zero, which its length counts, and a capacity smaller than
// that is refused with message 8919 (needed length, capacity).
//
// Thread safety: each call is complete in itself.
#ifndef QRX_MODEL_INFO_H
#define QRX_MODEL_INFO_H

#include <cstdint>

#include "qrxexport.h"
#include "sqludf.h"

// attribute: a QRXModelAttribute code (QRXModelAttribute.h).
QRX_EXPORT void qrxModelGetString(sqludf_locator* model, char* result, int16_t* indModel,
                                  int16_t* indResult, int32_t attribute, char* sqlState,
                                  char* message, sqludf_dbinfo* dbinfo, const char* sqlName,
                                  int32_t clusterNumber);
QRX_EXPORT void qrxModelGetStringF(sqludf_lob* model, char* result, int16_t* indModel,
                                   int16_t* indResult, int32_t attribute, char* sqlState,
                                   char* message, sqludf_dbinfo* dbinfo, const char* sqlName,
                                   int32_t clusterNumber);
QRX_EXPORT void qrxModelGetInt(sqludf_locator* model, int32_t* result, int16_t* indModel,
                               int16_t* indResult, int32_t attribute, char* sqlState,
                               char* message, sqludf_dbinfo* dbinfo, const char* sqlName);
QRX_EXPORT void qrxModelGetIntF(sqludf_lob* model, int32_t* result, int16_t* indModel,
                                int16_t* indResult, int32_t attribute, char* sqlState,
                                char* message, sqludf_dbinfo* dbinfo, const char* sqlName);
// The two result indicators are always set alike.
QRX_EXPORT void qrxModelGetLDS(sqludf_locator* model, sqludf_lob* result, int16_t* indModel,
                               int16_t* indResult1, int16_t* indResult2, char* sqlState,
                               char* message, sqludf_dbinfo* dbinfo, const char* sqlName);
QRX_EXPORT void qrxModelGetLDSF(sqludf_lob* model, sqludf_lob* result, int16_t* indModel,
                                int16_t* indResult1, int16_t* indResult2, char* sqlState,
                                char* message, sqludf_dbinfo* dbinfo, const char* sqlName);
QRX_EXPORT void qrxModelGetTask(sqludf_locator* model, sqludf_lob* result, int16_t* indModel,
                                int16_t* indResult1, int16_t* indResult2, char* sqlState,
                                char* message, sqludf_dbinfo* dbinfo, const char* sqlName);
QRX_EXPORT void qrxModelGetTaskF(sqludf_lob* model, sqludf_lob* result, int16_t* indModel,
                                 int16_t* indResult1, int16_t* indResult2, char* sqlState,
                                 char* message, sqludf_dbinfo* dbinfo, const char* sqlName);

#endif
