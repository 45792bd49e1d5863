// QRXModelHeaderKey: the ordered key by which a model is found again.
//
// A stored model is keyed by its header: the first L + 22 bytes, L being
// the signed big-endian 16-bit length word in header bytes 12 and 13. The
// length word comes from model data, so it is checked against the bytes the
// caller can give: a key whose length word is negative or reaches past them
// is invalid, and an invalid key matches nothing (lookups with it find no
// model or task).
//
// Plain PMML has no header: its first bytes say nothing about the rest, so
// it is keyed by its whole content (length, a 64-bit hash, then the bytes
// themselves), at any size. Header keys order before content keys.
//
// A key owns its bytes, except one made with borrow 1 for a lookup: that
// one points at the caller's bytes, which stay unchanged while it lives.
// Copies always own their bytes; a move keeps what it moves.
//
// Thread safety: a plain value.
#ifndef QRX_MODEL_HEADER_KEY_H
#define QRX_MODEL_HEADER_KEY_H

#include <cstdint>

#include "qrxexport.h"

class QRX_EXPORT QRXModelHeaderKey {
 public:
  // The key of a stored-model header, trusted to hold the L + 22 bytes its
  // length word announces.
  explicit QRXModelHeaderKey(const signed char* header);
  // The same when only `available` bytes may be read.
  QRXModelHeaderKey(const signed char* header, int32_t available);
  QRXModelHeaderKey(const QRXModelHeaderKey& other);
  QRXModelHeaderKey& operator=(const QRXModelHeaderKey& other);
  QRXModelHeaderKey(QRXModelHeaderKey&& other) noexcept;
  QRXModelHeaderKey& operator=(QRXModelHeaderKey&& other) noexcept;
  ~QRXModelHeaderKey();

  // The key of a model passed as `length` bytes: its header's for a stored
  // model (invalid when the bytes end before the header), its content's for
  // anything else. borrow 1: the key points at the bytes.
  static QRXModelHeaderKey ofModel(const signed char* bytes, int32_t length, int borrow);
  // The content key of `length` bytes.
  static QRXModelHeaderKey ofContent(const signed char* bytes, int32_t length, int borrow);

  // -1, 0 or 1. Header keys: shorter keys first, then bytes 20 onwards, then
  // bytes 0 to 19, each compared as signed bytes. Content keys: length,
  // hash, bytes.
  int compare(const QRXModelHeaderKey& other) const;
  bool operator<(const QRXModelHeaderKey& other) const { return compare(other) < 0; }
  bool operator==(const QRXModelHeaderKey& other) const { return compare(other) == 0; }

  // Whether a header gives this key, without making one (no allocation).
  bool matches(const signed char* header, int32_t available) const;

  int32_t getLength() const { return length; }
  const signed char* getData() const { return data; }
  // 0 for a null header or a length word outside the bytes available.
  int isValid() const { return valid; }
  // 1 for the key of plain content.
  int isContent() const { return content; }

  // The key length a header announces (L + 22), or -1 when that is
  // negative or more than available.
  static int32_t keyLength(const signed char* header, int32_t available);

 private:
  QRXModelHeaderKey();
  void swap(QRXModelHeaderKey& other) noexcept;
  void adopt(const signed char* bytes, int32_t n, int borrow);

  const signed char* data;
  int32_t length;
  int valid;
  int content;
  int owned;
  uint64_t hash;
};

#endif
