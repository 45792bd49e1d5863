// QRXDMemData: an XML text in memory, the input of parsing.
//
// A plain value that owns nothing: the bytes belong to whoever filled it in
// and must outlive every use. The buffer id names the text in parser
// diagnostics (it is the system id of the text); null is taken as empty.
#ifndef QRX_DMEMDATA_H
#define QRX_DMEMDATA_H

#include <cstdint>

struct QRXDMemData {
  QRXDMemData() : data(nullptr), length(0), bufferId(nullptr) {}
  QRXDMemData(const unsigned char* bytes, uint32_t n, const char* id)
      : data(bytes), length(n), bufferId(id) {}

  const unsigned char* data;
  uint32_t length;  // bytes
  const char* bufferId;
};

#endif
