#include "QRXEnvironment.h"

#include <cstdlib>
#include <cstring>

#include "QRXMutex.h"

extern char** environ;

QRXMutexResource& qrxEnvironmentMutexResource() {
  static QRXMutexResource* r = new QRXMutexResource;
  return *r;
}

int qrxSetEnvironment(const char* name, const char* value) {
  QRXMutex guard(qrxEnvironmentMutexResource());
  return value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
}

std::string qrxEnvironmentEntries(const char* prefix) {
  const size_t n = std::strlen(prefix);
  std::string list;
  QRXMutex guard(qrxEnvironmentMutexResource());
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, prefix, n) != 0) continue;
    list += *e;
    list += '\n';
  }
  return list;
}
