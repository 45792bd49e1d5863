// Free helpers of the demographic model: finding fields by name (names
// compared as byte strings, exactly), copying value ranges and statistics
// between fields of the same name, and even histogram limits.
#ifndef MDL_UTILITIES_H
#define MDL_UTILITIES_H

#include <cstdint>
#include <vector>

#include "qrxexport.h"

class QRXContinuousStatistics;
class QRXField;
class QRXNumericField;
class QRXCategoricalField;

// The index of the first field with the name, or -1 (also the result).
QRX_EXPORT int32_t qrxDemFindField(const char* name, const std::vector<QRXField*>& fields, int32_t& index);
QRX_EXPORT int32_t qrxDemFindField(const char* name, const std::vector<QRXNumericField*>& fields, int32_t& index);
// 0 and the index, or error 3113 with the name.
QRX_EXPORT short qrxDemFieldIndex(const char* name, const std::vector<QRXField*>& fields, int32_t& index);
QRX_EXPORT short qrxDemFieldIndex(const char* name, const std::vector<QRXNumericField*>& fields, int32_t& index);
QRX_EXPORT short qrxDemCheckField(const char* name, const std::vector<QRXField*>& fields);
QRX_EXPORT short qrxDemCheckField(const char* name, const std::vector<QRXNumericField*>& fields);
QRX_EXPORT short qrxDemCopyCategoricalRange(QRXCategoricalField* field, const std::vector<QRXField*>& sources,
                                            int withStatistics);
QRX_EXPORT short qrxDemCopyDiscretizedRange(QRXNumericField* field, const std::vector<QRXNumericField*>& sources,
                                            int withStatistics);
QRX_EXPORT short qrxDemCopyNumericStatistics(QRXNumericField* field, const std::vector<QRXNumericField*>& sources,
                                             int withStatistics);
// Moves the histogram to even limits around mean +- 2 sd.
QRX_EXPORT void qrxDemNiceLimits(QRXContinuousStatistics& statistics, double& lower, double& upper);

#endif
