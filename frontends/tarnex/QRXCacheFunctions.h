// The model-cache functions' helpers: model ids and the last-access text.
//
// A model id carries the cache id c and the id p of the process that opened
// the model, from the most significant 16 bits down: high half of c, high
// half of p, low half of c, low half of p. Only the process that made an id
// can unpack it.
//
// Owners: a model opened under an alias belongs to the authorization id
// that opened it (qrxAuthorFromDBINFO: in the SQLite host the process's
// user, in the PostgreSQL host the session user); only that user closes it,
// by id or with the close-all procedure.
//
// Thread safety: all functions may run on any threads at once.
#ifndef QRX_CACHE_FUNCTIONS_H
#define QRX_CACHE_FUNCTIONS_H

#include <cstdint>
#include <string>

#include "qrxexport.h"
#include "sqludf.h"

QRX_EXPORT int64_t qrxPackModelId(int32_t cacheId, int32_t processId);
// -1 when the id was made by another process than processId.
QRX_EXPORT int32_t qrxUnpackModelId(int64_t modelId, int32_t processId);
// The same for the current process.
QRX_EXPORT int64_t cacheId2modelId(int32_t cacheId);
QRX_EXPORT int32_t modelId2cacheId(int64_t modelId);

// "YYYY-MM-DD-HH.MM.SS.ffffff" in local time: 26 characters, the fraction
// in microseconds (whole milliseconds), zero-padded.
QRX_EXPORT std::string qrxLastAccessText(double secondsSince1970);

// The body of the three open functions.
QRX_EXPORT void qrxCacheAddModel(sqludf_lob* model, char* alias, int32_t* pinned,
                                 int64_t* modelId, int16_t* indModel, int16_t* indAlias,
                                 int16_t* indPinned, int16_t* indModelId, char* sqlState,
                                 char* message, sqludf_dbinfo* dbinfo, const char* sqlName,
                                 int32_t function);

#endif
