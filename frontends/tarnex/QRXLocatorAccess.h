// Large-object access through locators for the scoring functions.
//
// Each wrapper calls one large-object routine of the database and turns its
// failure code into a numbered message in the caller's SQLSTATE and message
// areas (under sqlName, in the code page of dbinfo):
//   -1, -4: 8806; -2: 8800; -3: 8801 length, 8802 read, 8804 create,
//   8803 append, 8805 free; -973 from append: 2304 ("sqludf_append", "-973").
// These return -2. Any other failing code is returned as its low 16 bits
// and reported nowhere.
//
// Buffers: a read allocates n + 1 zeroed bytes with new[]; the caller owns
// the buffer and frees it with delete[], also after a failed read.
//
// Thread safety: no state of their own; the routines lock the registry.
#ifndef QRX_LOCATOR_ACCESS_H
#define QRX_LOCATOR_ACCESS_H

#include <cstdint>
#include <memory>

#include "qrxexport.h"
#include "sqludf.h"

// The whole object; a failing length allocates nothing (*buffer untouched).
QRX_EXPORT short QRXGetLobFromLocator(const sqludf_locator* locator, char* sqlState, char* message,
                                      const sqludf_dbinfo* dbinfo, const char* sqlName,
                                      char** buffer, int32_t* length);
// The first n bytes (fewer when the object is shorter).
QRX_EXPORT short QRXGetSubstrFromLocator(const sqludf_locator* locator, char* sqlState,
                                         char* message, const sqludf_dbinfo* dbinfo,
                                         const char* sqlName, int32_t n, char** buffer,
                                         int32_t* length);
// type: SQLUDF_LOCATOR_BLOB or SQLUDF_LOCATOR_CLOB.
QRX_EXPORT short QRXCreateLocator(int32_t type, char* sqlState, char* message,
                                  const sqludf_dbinfo* dbinfo, const char* sqlName,
                                  sqludf_locator* locator);
// *newLength gets what the routine reported, also after a failure.
QRX_EXPORT short QRXAppendLocator(const sqludf_locator* locator, const char* bytes, int32_t n,
                                  char* sqlState, char* message, const sqludf_dbinfo* dbinfo,
                                  const char* sqlName, int32_t* newLength);
QRX_EXPORT short QRXFreeLocator(const sqludf_locator* locator, char* sqlState, char* message,
                                const sqludf_dbinfo* dbinfo, const char* sqlName);

// The bytes of a model given either through its locator (read whole into
// owned) or as a value (in place, *value's bytes); false when the read
// failed (SQLSTATE and message are set).
bool qrxModelBytes(const sqludf_locator* locator, const sqludf_lob* value, char* sqlState,
                   char* message, const sqludf_dbinfo* dbinfo, const char* sqlName,
                   std::unique_ptr<char[]>& owned, const unsigned char*& bytes, int32_t& length);

#endif
