// qrxDemoClusterConvertV6: a V6 demographic clustering result file (V6
// result kind 2) as a PMML file with one ClusteringModel, every cluster
// with its centre. Lines may end with LF or CR LF.
//
// Thread safety: any thread; messages go through the calling thread's
// message instance.
#ifndef MDL_V6_CONVERT_H
#define MDL_V6_CONVERT_H

#include <string>

#include "qrxexport.h"

// 0, 1 with warnings, or the negative status of reading or writing (2023
// for an output file that cannot be opened).
QRX_EXPORT short qrxDemoClusterConvertV6(const char* v6FileName, const char* pmmlFileName);

// The file's bytes with every CR before a LF dropped; 0, or -1 when the
// file cannot be opened.
QRX_EXPORT short qrxDemReadV6Text(const char* path, std::string& text);

#endif
