// qrxTreeClassConvertV6XML: a V6 tree classification or tree regression
// result file (V6 result kind 4) as a PMML 2.0 document with one TreeModel.
// The pruned tree is read whole first (QRXTreeV6Reader.h); the other
// sections are read line by line while the document is written, so a file
// that fails late leaves the document written so far in the output.
//
// Thread safety: any thread; messages go through the calling thread's
// message instance.
#ifndef QRX_TREE_V6_CONVERT_H
#define QRX_TREE_V6_CONVERT_H

#include <cstdint>
#include <istream>

#include "QRXTreeV6Reader.h"
#include "QRXUXMLostream.h"
#include "qrxexport.h"

// 0; -2 with 8402 (a file not openable) or 8641 and the line number (a file
// not readable as a V6 tree result).
QRX_EXPORT short qrxTreeClassConvertV6XML(const char* v6FileName, const char* pmmlFileName);
// The conversion over an open file; lineNumber is the starting count (0).
QRX_EXPORT short qrxConvertV6Tree(std::istream& in, int32_t lineNumber, QRXUXMLostream& out);
// Writes the document of the tree read into header; the other sections are
// read from in. 0, or -2 with 8641 and the line number.
QRX_EXPORT short qrxWriteV6TreePMML(std::istream& in, int32_t& lineNumber, QRXUXMLostream& out,
                                    V6TreeHeader& header);

#endif
