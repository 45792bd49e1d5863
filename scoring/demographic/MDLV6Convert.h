// qrxDemoClusterConvertV6: a V6 demographic clustering result file (V6
// result kind 2) as a PMML file with one ClusteringModel, every cluster
// with its centre. Lines may end with LF or CR LF.
//
// Thread safety: any thread; messages go through the calling thread's
// message instance.
#ifndef MDL_V6_CONVERT_H
#define MDL_V6_CONVERT_H

#include <istream>
#include <memory>

#include "qrxexport.h"

// 0, 1 with warnings, or the negative status of reading or writing (2023
// for an output file that cannot be opened).
QRX_EXPORT short qrxDemoClusterConvertV6(const char* v6FileName, const char* pmmlFileName);

// A V6 result file as an input stream that drops every CR before a LF
// and a CR that ends the file: files written on Windows end their lines
// with CR LF, and the readers skip single line-end characters. The file is
// read a buffer at a time, so that its lines are held only as long as the
// readers' own bounds allow. Positions count the characters the stream
// gives; a seek before the buffer reads again from the start. A file that
// cannot be opened is a stream in error.
class QRX_EXPORT QRXDemV6File : public std::istream {
 public:
  explicit QRXDemV6File(const char* path);
  ~QRXDemV6File() override;
  bool isOpen() const;

 private:
  class Buffer;
  std::unique_ptr<Buffer> mvBuffer;
};

#endif
