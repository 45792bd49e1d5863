// QRXModelHeaderKey: a stored-model header as an ordered key.
//
// The key is the header's first L + 22 bytes, L being the signed big-endian
// 16-bit length word in header bytes 12 and 13. The length word comes from
// model data, so it is checked against the bytes the caller can give: a key
// whose length word is negative or reaches past them is invalid, and an
// invalid key matches nothing (lookups with it find no model or task).
//
// Thread safety: a plain value.
#ifndef QRX_MODEL_HEADER_KEY_H
#define QRX_MODEL_HEADER_KEY_H

#include <cstdint>

#include "qrxexport.h"

class QRX_EXPORT QRXModelHeaderKey {
 public:
  // available: how many header bytes may be read. The one-argument form
  // assumes the 160 bytes that front ends read for the key.
  explicit QRXModelHeaderKey(const signed char* header);
  QRXModelHeaderKey(const signed char* header, int32_t available);
  QRXModelHeaderKey(const QRXModelHeaderKey& other);
  QRXModelHeaderKey& operator=(const QRXModelHeaderKey& other);
  ~QRXModelHeaderKey() { delete[] data; }

  // -1, 0 or 1: shorter keys first, then bytes 20 onwards, then bytes 0 to
  // 19, each compared as signed bytes.
  int compare(const QRXModelHeaderKey& other) const;
  bool operator<(const QRXModelHeaderKey& other) const { return compare(other) < 0; }
  bool operator==(const QRXModelHeaderKey& other) const { return compare(other) == 0; }

  // Whether a header gives this key, without making one (no allocation).
  bool matches(const signed char* header, int32_t available) const;

  int32_t getLength() const { return length; }
  const signed char* getData() const { return data; }
  // 0 for a null header or a length word outside the bytes available.
  int isValid() const { return valid; }

  // The key length a header announces (L + 22), or -1 when that is
  // negative or more than available.
  static int32_t keyLength(const signed char* header, int32_t available);

 private:
  signed char* data;
  int32_t length;
  int valid;
};

#endif
