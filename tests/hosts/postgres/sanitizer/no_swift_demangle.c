/* Preloaded after AddressSanitizer's runtime into the PostgreSQL server.
 * The runtime looks up swift_demangle (dlsym) on its lazy start; without a
 * definition the lookup's dlerror takes the C library's lock of message
 * catalogs, which another library's constructor holds at that moment, and
 * the server hangs at its start. Defined here, the lookup succeeds; a null
 * answer leaves every name as it is. */
#include <stddef.h>
#include <stdint.h>

char* swift_demangle(const char* mangled, size_t length, char* buffer, size_t* size, uint32_t flags);

char* swift_demangle(const char* mangled, size_t length, char* buffer, size_t* size, uint32_t flags) {
  (void)mangled;
  (void)length;
  (void)buffer;
  (void)size;
  (void)flags;
  return NULL;
}
