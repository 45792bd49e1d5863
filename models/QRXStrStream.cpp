/*
 * Keeps a character stream in one heap array that grows as text is written and can be read back
 * from the same array. Writes go straight into the put area, and overflow() moves everything to a
 * larger array once it is full. The high-water mark is brought up to date only on demand, and it
 * limits both reading and seeking. Freezing closes the put area and leaves the array to whoever
 * took it.
 */
#include "QRXStrStream.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

const std::size_t kDefaultMinimum = 512;

}  // namespace

// Nothing is allocated until the first write. A minimum below 32, negative ones included, becomes
// 512, while 32 itself is kept.
QRXStrStreamBuf::QRXStrStreamBuf(int minimumSize)
    : mvArray(nullptr),
      mvSize(0),
      mvHigh(nullptr),
      mvMinimum(minimumSize < 32 ? kDefaultMinimum : static_cast<std::size_t>(minimumSize)),
      mvAllocated(false),
      mvConstant(false),
      mvDynamic(true),
      mvFrozen(false) {}

QRXStrStreamBuf::~QRXStrStreamBuf() {
  // A frozen array outlives the buffer, so its holder must delete[] it or call freeze(false)
  // before destruction.
  if (mvAllocated && !mvFrozen) delete[] mvArray;
}

void QRXStrStreamBuf::setPut(char* base, char* pos, char* end) {
  // setp() puts the write position back at base, so it has to be advanced again afterwards.
  setp(base, end);
  // pbump takes an int: large positions go in steps.
  std::ptrdiff_t ahead = pos - base;
  while (ahead > 0) {
    const int step = ahead > INT_MAX ? INT_MAX : static_cast<int>(ahead);
    pbump(step);
    ahead -= step;
  }
}

// Ordinary writes move only pptr(), so this must run before mvHigh is used or the put position
// moves back.
void QRXStrStreamBuf::markHigh() {
  if (pptr() != nullptr && pptr() > mvHigh) mvHigh = pptr();
}

void QRXStrStreamBuf::freeze(bool frozen) {
  if (frozen == mvFrozen || mvArray == nullptr) {
    // With no array yet only the flag changes, and overflow() then refuses the first write.
    mvFrozen = frozen;
    return;
  }
  markHigh();
  if (frozen) {
    // A closed put area sends every write to overflow, which refuses.
    setPut(pbase(), pptr(), pptr());
  } else {
    setPut(pbase(), pptr(), mvArray + mvSize);
  }
  mvFrozen = frozen;
}

// Adds no terminating zero, and gives null if nothing was ever written. Writing can resume only
// after freeze(false).
char* QRXStrStreamBuf::str() {
  freeze(true);
  return mvArray;
}

std::streamsize QRXStrStreamBuf::pcount() const {
  if (mvArray == nullptr || pptr() == nullptr) return 0;
  // This is the put position, not the high mark: after 10 characters and a seek to 4 it gives 4.
  return static_cast<std::streamsize>(pptr() - pbase());
}

QRXStrStreamBuf::int_type QRXStrStreamBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (pptr() != nullptr && pptr() < epptr()) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  if (!mvDynamic || mvConstant || mvFrozen) return traits_type::eof();

  const std::size_t oldSize = mvArray != nullptr ? mvSize : 0;
  // With a minimum of 512 the sizes run 512, 1025, 2051.
  const std::size_t newSize = mvMinimum > oldSize ? oldSize + mvMinimum : 2 * oldSize + 1;
  char* grown = new (std::nothrow) char[newSize];
  if (grown == nullptr) return traits_type::eof();
  if (oldSize > 0) {
    std::memcpy(grown, mvArray, oldSize);
  } else if (mvMinimum > kDefaultMinimum) {
    mvMinimum = kDefaultMinimum;
  }
  markHigh();
  // Positions are saved as offsets because the old array is deleted before they are set again.
  const std::ptrdiff_t putPos = mvArray != nullptr ? pptr() - mvArray : 0;
  const std::ptrdiff_t high = mvArray != nullptr ? mvHigh - mvArray : 0;
  const std::ptrdiff_t getPos = gptr() != nullptr ? gptr() - mvArray : 0;
  const std::ptrdiff_t getEnd = egptr() != nullptr ? egptr() - mvArray : 0;
  const bool hadGet = eback() != nullptr;
  if (mvAllocated) delete[] mvArray;
  mvArray = grown;
  mvSize = newSize;
  mvAllocated = true;
  mvHigh = mvArray + high;
  setPut(mvArray, mvArray + putPos, mvArray + mvSize);
  if (hadGet)
    setg(mvArray, mvArray + getPos, mvArray + getEnd);
  else
    setg(mvArray, mvArray, mvArray);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

QRXStrStreamBuf::int_type QRXStrStreamBuf::pbackfail(int_type c) {
  if (gptr() == nullptr || gptr() == eback()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    gbump(-1);
    return traits_type::not_eof(c);
  }
  // Putting back a different character overwrites the stored text.
  if (traits_type::to_char_type(c) == gptr()[-1]) {
    gbump(-1);
    return c;
  }
  if (mvConstant) return traits_type::eof();
  gbump(-1);
  *gptr() = traits_type::to_char_type(c);
  return c;
}

QRXStrStreamBuf::int_type QRXStrStreamBuf::underflow() {
  if (gptr() == nullptr) return traits_type::eof();
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  markHigh();
  // Text written since the last read becomes readable here.
  if (gptr() < mvHigh) {
    setg(eback(), gptr(), mvHigh);
    return traits_type::to_int_type(*gptr());
  }
  return traits_type::eof();
}

QRXStrStreamBuf::pos_type QRXStrStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                   std::ios_base::openmode which) {
  const pos_type fail = pos_type(off_type(-1));
  const bool in = (which & std::ios_base::in) != 0;
  const bool out = (which & std::ios_base::out) != 0;
  if ((!in && !out) || mvArray == nullptr) return fail;
  // The read and write positions may differ, so there is no single current position to start from.
  if (in && out && dir == std::ios_base::cur) return fail;
  markHigh();
  const off_type high = mvHigh - mvArray;
  off_type base = 0;
  if (dir == std::ios_base::cur)
    base = in ? (gptr() - mvArray) : (pptr() - mvArray);
  else if (dir == std::ios_base::end)
    base = high;
  const off_type target = base + off;
  // After 10 characters, end with -3 gives 7, while target 11 fails.
  if (target < 0 || target > high) return fail;
  if (in) setg(mvArray, mvArray + target, mvHigh);
  // A frozen buffer keeps an empty put area, so seeking does not reopen it.
  if (out) setPut(mvArray, mvArray + target, mvFrozen ? mvArray + target : mvArray + mvSize);
  return pos_type(target);
}

QRXStrStreamBuf::pos_type QRXStrStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

// The base is built before mvBuf, so the buffer is attached only in the body.
QRXOStrStream::QRXOStrStream() : std::ostream(nullptr), mvBuf(512) { init(&mvBuf); }

QRXOStrStream::~QRXOStrStream() {}
