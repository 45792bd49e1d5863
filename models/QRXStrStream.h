// QRXStrStreamBuf and QRXOStrStream: an output stream into one growable
// character array, from which the written text is taken as one contiguous
// buffer.
//
// The buffer behaves as a dynamic character-array stream buffer, except for
// its growth: the first array has the minimum allocation size, and once the
// array has reached that size it grows to twice its size plus one.
//
// Ownership: the buffer owns its array. str() freezes the buffer and lends
// the array; while frozen nothing more can be written and the array is not
// freed. freeze(false) gives it back to the buffer.
//
// Thread safety: one thread at a time.
#ifndef QRX_STRSTREAM_H
#define QRX_STRSTREAM_H

#include <cstddef>
#include <ostream>
#include <streambuf>

#include "qrxexport.h"

class QRX_EXPORT QRXStrStreamBuf : public std::streambuf {
 public:
  // A minimum below 32 becomes 512.
  explicit QRXStrStreamBuf(int minimumSize = 512);
  ~QRXStrStreamBuf() override;
  QRXStrStreamBuf(const QRXStrStreamBuf&) = delete;
  QRXStrStreamBuf& operator=(const QRXStrStreamBuf&) = delete;

  void freeze(bool frozen = true);
  bool frozen() const { return mvFrozen; }
  // The start of the array (null before anything was written); freezes.
  char* str();
  // Characters written.
  std::streamsize pcount() const;
  // Size of the array now allocated.
  std::size_t allocated() const { return mvSize; }

 protected:
  int_type overflow(int_type c) override;
  int_type pbackfail(int_type c) override;
  int_type underflow() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  void markHigh();
  // Sets the put area to [pbase, end) with the put position at pos.
  void setPut(char* base, char* pos, char* end);

  char* mvArray;
  std::size_t mvSize;
  char* mvHigh;  // high-water mark of what was written
  std::size_t mvMinimum;
  bool mvAllocated;
  bool mvConstant;
  bool mvDynamic;
  bool mvFrozen;
};

class QRX_EXPORT QRXOStrStream : public std::ostream {
 public:
  QRXOStrStream();
  ~QRXOStrStream() override;
  QRXOStrStream(const QRXOStrStream&) = delete;
  QRXOStrStream& operator=(const QRXOStrStream&) = delete;

  char* str() { return mvBuf.str(); }
  std::streamsize pcount() const { return mvBuf.pcount(); }
  void freeze(bool frozen = true) { mvBuf.freeze(frozen); }
  QRXStrStreamBuf* rdbuf() { return &mvBuf; }

 private:
  QRXStrStreamBuf mvBuf;
};

#endif
