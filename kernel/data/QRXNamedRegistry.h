// Internal to the kernel library: the process-wide registries of named
// objects (built-in functions, predicates, discretisations). A registry is a name dictionary and
// an array holding each object at the dictionary index of its name, both
// kept in the owning class's statics; it owns the objects it holds.
//
// Thread safety: every registry has a process-wide lock (registryLock<T>, or
// one of the owning class's own), which callers hold around every use.
#ifndef QRX_NAMED_REGISTRY_H
#define QRX_NAMED_REGISTRY_H

#include <cstdint>

#include "QRXArray.h"
#include "QRXHashTable.h"
#include "QRXMutex.h"

namespace qrxregistry {

template <class T>
struct RegistryLockTag {};

// Lasting: the registry's exit action takes it, also in a process that
// never used the registry, and an exit action of another library may still
// look up.
template <class T>
QRXMutexResource& registryLock() {
  return qrxLastingMutexResource<RegistryLockTag<T>>();
}

template <class T>
class Registry {
 public:
  // slots: the size of a new name dictionary.
  Registry(QRXHashTable*& names, QRXArray<T*>*& entries, int32_t slots = 10)
      : mvNames(names), mvEntries(entries), mvSlots(slots) {}

  // Made when they do not exist yet (also after clear).
  QRXHashTable* names() {
    if (mvNames == nullptr) mvNames = new QRXHashTable(mvSlots, 0.6);
    return mvNames;
  }
  QRXArray<T*>* entries() {
    if (mvEntries == nullptr) mvEntries = new QRXArray<T*>(nullptr, 2);
    return mvEntries;
  }
  // The object registered under exactly this name, or null.
  T* find(const char* name) {
    if (name == nullptr) return nullptr;
    const int32_t index = names()->lookup(name);
    return index < 0 ? nullptr : (*entries())[index];
  }
  // false, and nothing registered, when the name is taken.
  // The entry's slot exists before the name does: memory running out
  // leaves no name without its object.
  bool add(const char* name, T* entry) {
    if (names()->lookup(name) >= 0) return false;
    const int32_t index = names()->size();
    if (index >= entries()->size()) entries()->replaceAtPosition(index, nullptr);
    entries()->replaceAtPosition(names()->convert(name), entry);
    return true;
  }
  // Deletes the objects, the array and the dictionary.
  void clear() {
    if (mvEntries != nullptr) {
      for (int32_t i = 0; i < mvEntries->size(); ++i) delete (*mvEntries)[i];
    }
    delete mvEntries;
    mvEntries = nullptr;
    delete mvNames;
    mvNames = nullptr;
  }

 private:
  QRXHashTable*& mvNames;
  QRXArray<T*>*& mvEntries;
  int32_t mvSlots;
};

}  // namespace qrxregistry

#endif
