/*
 * Turns the database's large-object routines into calls that answer with a short status and leave
 * any message in the caller's areas. Every routine's code passes through mapCode, which picks the
 * message, and both kinds of read share readInto, which allocates before it reads. qrxModelBytes
 * sits on top and hides from its callers whether a model came by locator or by value.
 */
#include "QRXLocatorAccess.h"

#include <cstring>

#include "QRXUdfFrame.h"

namespace {

// The order is the index into kRoutineFailed: CREATE is 2 and picks 8804, APPEND is 3 and picks
// 8803. A new routine needs its entry at the same place in both.
enum Routine { LENGTH, SUBSTR, CREATE, APPEND, FREE };

// Message of code -3, by routine.
constexpr int32_t kRoutineFailed[] = {8801, 8802, 8804, 8803, 8805};
constexpr int32_t kMsgInvalidLocator = 8800;
constexpr int32_t kMsgRoutinesFailed = 8806;
constexpr int32_t kMsgAppendRefused = 2304;
constexpr int32_t kAppendRefusedCode = -973;

short mapCode(Routine routine, int32_t code, char* sqlState, char* message,
              const sqludf_dbinfo* dbinfo, const char* sqlName) {
  if (code == 0) return 0;
  const char* text1 = nullptr;
  const char* text2 = nullptr;
  int32_t number;
  switch (code) {
    case -1:
    case -4: number = kMsgRoutinesFailed; break;
    case -2: number = kMsgInvalidLocator; break;
    case -3: number = kRoutineFailed[routine]; break;
    default:
      // Codes without a message leave here: -973 from anything but an append comes back as -973
      // with no text set, and small positive codes pass as they are, which callers testing for < 0
      // take as success.
      if (routine != APPEND || code != kAppendRefusedCode) return static_cast<short>(code);
      number = kMsgAppendRefused;
      text1 = "sqludf_append";
      text2 = "-973";
  }
  return qrxUdfReport(-2, number, sqlState, message, qrxCCSIDFromDBINFO(dbinfo), sqlName, text1,
                      text2);
}

// The extra byte keeps a read of n bytes zero-terminated; an n of 0 or below still gives one zero
// byte.
char* zeroedBuffer(int32_t n) {
  const size_t size = static_cast<size_t>(n > 0 ? n : 0) + 1;
  char* b = new char[size];
  std::memset(b, 0, size);
  return b;
}

short readInto(const sqludf_locator* locator, int32_t n, char* sqlState, char* message,
               const sqludf_dbinfo* dbinfo, const char* sqlName, char** buffer, int32_t* length) {
  *buffer = zeroedBuffer(n);
  // Starts at 0, so that *length is defined even if the routine fails without setting it.
  int32_t got = 0;
  const int32_t rc = sqludf_substr(locator, 1, n, reinterpret_cast<unsigned char*>(*buffer), &got);
  *length = got;
  return mapCode(SUBSTR, rc, sqlState, message, dbinfo, sqlName);
}

}  // namespace

short QRXGetLobFromLocator(const sqludf_locator* locator, char* sqlState, char* message,
                           const sqludf_dbinfo* dbinfo, const char* sqlName, char** buffer,
                           int32_t* length) {
  int32_t n = 0;
  const short status = mapCode(LENGTH, sqludf_length(locator, &n), sqlState, message, dbinfo,
                               sqlName);
  if (status < 0) return status;
  return readInto(locator, n, sqlState, message, dbinfo, sqlName, buffer, length);
}

short QRXGetSubstrFromLocator(const sqludf_locator* locator, char* sqlState, char* message,
                              const sqludf_dbinfo* dbinfo, const char* sqlName, int32_t n,
                              char** buffer, int32_t* length) {
  return readInto(locator, n, sqlState, message, dbinfo, sqlName, buffer, length);
}

short QRXCreateLocator(int32_t type, char* sqlState, char* message, const sqludf_dbinfo* dbinfo,
                       const char* sqlName, sqludf_locator* locator) {
  return mapCode(CREATE, sqludf_create_locator(type, locator), sqlState, message, dbinfo, sqlName);
}

short QRXAppendLocator(const sqludf_locator* locator, const char* bytes, int32_t n, char* sqlState,
                       char* message, const sqludf_dbinfo* dbinfo, const char* sqlName,
                       int32_t* newLength) {
  const int32_t rc =
      sqludf_append(locator, reinterpret_cast<const unsigned char*>(bytes), n, newLength);
  return mapCode(APPEND, rc, sqlState, message, dbinfo, sqlName);
}

short QRXFreeLocator(const sqludf_locator* locator, char* sqlState, char* message,
                     const sqludf_dbinfo* dbinfo, const char* sqlName) {
  return mapCode(FREE, sqludf_free_locator(locator), sqlState, message, dbinfo, sqlName);
}

bool qrxModelBytes(const sqludf_locator* locator, const sqludf_lob* value, char* sqlState,
                   char* message, const sqludf_dbinfo* dbinfo, const char* sqlName,
                   std::unique_ptr<char[]>& owned, const unsigned char*& bytes, int32_t& length) {
  if (locator != nullptr) {
    char* buffer = nullptr;
    const short status =
        QRXGetLobFromLocator(locator, sqlState, message, dbinfo, sqlName, &buffer, &length);
    // Takes ownership before the status is tested, so a failed read frees its buffer too; after a
    // failed length call buffer is still null.
    owned.reset(buffer);
    if (status < 0) return false;
    bytes = reinterpret_cast<const unsigned char*>(buffer);
  } else {
    // No copy is made: bytes is valid only as long as the caller's value, and owned stays as it
    // was.
    bytes = reinterpret_cast<const unsigned char*>(value->data);
    length = static_cast<int32_t>(value->length);
  }
  return true;
}
