// The database's interface for external routines, as our entry points see it.
//
// The layouts of the argument areas (large objects by value, locators,
// scratchpad, call type, database information), the limits of the text
// areas, and the five large-object routines of the routine run-time library.
// The routines work on the in-process locator registry of QRXLocatorRegistry.h;
// a host registers its large objects there before a call.
//
// Thread safety: the routines may be called from any thread; a locator is
// valid only for the call or statement that the host registered it for.
#ifndef QRX_SQLUDF_H
#define QRX_SQLUDF_H

#include <cstddef>
#include <cstdint>

#define SQLUDF_EXPORT __attribute__((visibility("default")))

// Text areas: SQLSTATE of 5 characters, message text of 69 characters, each
// with its terminator.
#define SQLUDF_SQLSTATE_LEN 5
#define SQLUDF_MSGTEXT_LEN 70
#define SQLUDF_FQNAME_LEN 257
#define SQLUDF_SPECNAME_LEN 129

// Scratchpad: the host gives a routine the declared number of bytes, zeroed
// before the first call of a statement; a pointer kept there keeps its full
// width.
#define SQLUDF_SCRATCHPAD_MAX 512

// Large-object types of a new result locator.
#define SQLUDF_LOCATOR_BLOB 404
#define SQLUDF_LOCATOR_CLOB 408

// Call types: scalar functions declared with a final call, table functions.
#define SQLUDF_FIRST_CALL (-1)
#define SQLUDF_NORMAL_CALL 0
#define SQLUDF_FINAL_CALL 1
#define SQLUDF_TF_FIRST (-2)
#define SQLUDF_TF_OPEN (-1)
#define SQLUDF_TF_FETCH 0
#define SQLUDF_TF_CLOSE 1
#define SQLUDF_TF_FINAL 2

extern "C" {

typedef uint32_t sqludf_locator;
typedef int32_t sqludf_call_type;
typedef int16_t sqludf_nullind;

// A BLOB or CLOB by value: the length, then that many bytes (no terminator).
// The host allocates 4 + capacity bytes.
struct sqludf_lob {
  uint32_t length;
  char data[1];
};

struct sqludf_scratchpad {
  int32_t length;
  char data[SQLUDF_SCRATCHPAD_MAX];
};

struct sqludf_dbinfo {
  uint16_t dbnamelen;
  char dbname[128];
  uint16_t authidlen;
  char authid[128];
  // Word 0: single-byte code page, word 2: mixed code page; others unused.
  int32_t codepg[12];
};

// The large-object routines; each returns 0 on success, a negative code
// otherwise. Positions count from 1.
SQLUDF_EXPORT int32_t sqludf_length(const sqludf_locator* locator, int32_t* length);
SQLUDF_EXPORT int32_t sqludf_substr(const sqludf_locator* locator, int32_t start, int32_t length,
                                    unsigned char* buffer, int32_t* returnLength);
SQLUDF_EXPORT int32_t sqludf_create_locator(int32_t type, sqludf_locator* locator);
SQLUDF_EXPORT int32_t sqludf_append(const sqludf_locator* locator, const unsigned char* buffer,
                                    int32_t length, int32_t* newLength);
SQLUDF_EXPORT int32_t sqludf_free_locator(const sqludf_locator* locator);

}  // extern "C"

static_assert(offsetof(sqludf_lob, data) == 4, "large-object bytes follow the 32-bit length");
static_assert(offsetof(sqludf_scratchpad, data) == 4, "scratchpad bytes follow the length");
static_assert(offsetof(sqludf_dbinfo, authidlen) == 130, "authorization id length at byte 130");
static_assert(offsetof(sqludf_dbinfo, authid) == 132, "authorization id at byte 132");
static_assert(offsetof(sqludf_dbinfo, codepg) == 260, "code-page block at byte 260");
static_assert(sizeof(sqludf_locator) == 4 && sizeof(sqludf_call_type) == 4, "32-bit words");
static_assert(sizeof(void*) + 8 <= SQLUDF_SCRATCHPAD_MAX, "a pointer and an index fit");

#endif
