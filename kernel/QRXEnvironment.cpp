/*
 * Reads, changes and lists the process environment under one mutex. Values are copied into strings
 * before the guard lets go, because a later setenv or unsetenv may invalidate the pointer from
 * getenv.
 */
#include "QRXEnvironment.h"

#include <cstdlib>
#include <cstring>

#include "QRXMutex.h"

extern char** environ;

QRXMutexResource& qrxEnvironmentMutexResource() {
  // Left on the heap so that code running during static destruction can still lock it.
  static QRXMutexResource* r = new QRXMutexResource;
  return *r;
}

bool qrxGetEnvironment(const char* name, std::string& value) {
  QRXMutex guard(qrxEnvironmentMutexResource());
  const char* found = std::getenv(name);
  value.assign(found != nullptr ? found : "");
  return found != nullptr;
}

void qrxGetEnvironments(const char* const* names, int count, std::string* values, bool* found) {
  // One hold for the whole loop keeps qrxSetEnvironment from changing a variable between two
  // reads.
  QRXMutex guard(qrxEnvironmentMutexResource());
  for (int i = 0; i < count; ++i) {
    const char* value = std::getenv(names[i]);
    values[i].assign(value != nullptr ? value : "");
    found[i] = value != nullptr;
  }
}

bool qrxEnvironmentIsSet(const char* name) {
  QRXMutex guard(qrxEnvironmentMutexResource());
  return std::getenv(name) != nullptr;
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
    // The prefix is compared with the whole entry: "AB" also picks "ABC=1", while "AB=" picks only
    // AB.
    if (std::strncmp(*e, prefix, n) != 0) continue;
    list += *e;
    list += '\n';
  }
  return list;
}
