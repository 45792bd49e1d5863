// Model import and export: PMML text or a stored model in, a stored model
// out (import), and a stored model in, its PMML out (export).
//
// An import checks the model against the mining function it must serve
// (PMML version, model type, one test open) before it returns it. Results by
// value hold on entry the room the database gives in their length word; a
// stored model larger than that room is refused with message 8919 (model
// length, room), the export's PMML likewise (PMML length, room). The export
// returns exactly the PMML bytes, without a terminator.
//
// File imports read only files below the import directory (the setting
// QRX_MX_FILE_DIR, see QRXModelFile.h): no "..", no symbolic link on the way.
// V6 result files are converted to PMML first (see QRXV6Check.h) by the
// value variants; the locator variants refuse them (message 8807).
//
// Thread safety: each call is complete in itself.
#ifndef QRX_IMPORT_EXPORT_H
#define QRX_IMPORT_EXPORT_H

#include <cstdint>

#include "QRXScoringTypes.h"
#include "qrxexport.h"
#include "sqludf.h"

// Import from a large object: exactly one of modelLocator and modelValue,
// and of resultLocator and resultValue, is given.
QRX_EXPORT void qrxModelGenericConvertAny(sqludf_locator* modelLocator, sqludf_lob* modelValue,
                                          sqludf_locator* resultLocator, sqludf_lob* resultValue,
                                          int16_t* indModel, int16_t* indResult, char* sqlState,
                                          char* message, sqludf_dbinfo* dbinfo,
                                          const char* sqlName, QRX_MiningFunction function);
// Import from a file named by the caller; the encoding may be null.
QRX_EXPORT void qrxModelGenericImportAny(const char* fileName, const char* encoding,
                                         sqludf_locator* resultLocator, sqludf_lob* resultValue,
                                         int16_t* indFile, int16_t* indEncoding,
                                         int16_t* indResult, char* sqlState, char* message,
                                         sqludf_dbinfo* dbinfo, const char* sqlName,
                                         QRX_MiningFunction function, int refuseV6);
QRX_EXPORT void qrxModelGenericExport(sqludf_locator* model, sqludf_locator* result,
                                      int16_t* indModel, int16_t* indResult, char* sqlState,
                                      char* message, sqludf_dbinfo* dbinfo, const char* sqlName);
QRX_EXPORT void qrxModelGenericExportF(sqludf_lob* model, sqludf_lob* result, int16_t* indModel,
                                       int16_t* indResult, char* sqlState, char* message,
                                       sqludf_dbinfo* dbinfo, const char* sqlName);

namespace qrxudf {
constexpr int32_t kMsgResultTooSmall = 8919;
constexpr int32_t kMsgCannotOpenFile = 8906;
constexpr int32_t kMsgV6NotAvailable = 8908;
}  // namespace qrxudf

#endif
