/*
 * Keeps large objects in one process-wide map from locator number to bytes, guarded by one mutex.
 * The qrxlocators functions are the host's side: they put objects in, read them back and set
 * faults. The sqludf functions are the routine side: each takes the lock, returns an injected
 * fault if there is one, then checks its arguments and looks up the locator.
 */
#include "QRXLocatorRegistry.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

// Holds its bytes in one of two ways: a non-null view means the caller's memory is read in place,
// otherwise bytes is the content. Readers go through data and size, so they need not know which.
struct LargeObject {
  int32_t type;
  std::string bytes;
  const char* view = nullptr;  // the caller's bytes, when not copied
  size_t viewLength = 0;

  const char* data() const { return view != nullptr ? view : bytes.data(); }
  size_t size() const { return view != nullptr ? viewLength : bytes.size(); }
  // Must be called before any change: it copies a view into bytes and drops the pointer, so the
  // caller's memory is never written.
  std::string& own() {
    if (view != nullptr) {
      bytes.assign(view, viewLength);
      view = nullptr;
    }
    return bytes;
  }
};

struct Registry {
  std::mutex mutex;
  std::map<sqludf_locator, LargeObject> objects;
  sqludf_locator next = 1;
  // Indexed by the Routine values 0 to 4; zero means no fault. A new routine needs a larger array.
  int32_t faults[5] = {0, 0, 0, 0, 0};
};

// Never destroyed: hosts may free locators from their own exit handlers.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

namespace qrxlocators {

sqludf_locator registerObject(int32_t type, const void* bytes, size_t length) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  sqludf_locator id = r.next++;
  LargeObject& o = r.objects[id];
  o.type = type;
  if (length > 0) o.bytes.assign(static_cast<const char*>(bytes), length);
  return id;
}

sqludf_locator registerView(int32_t type, const void* bytes, size_t length) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  sqludf_locator id = r.next++;
  LargeObject& o = r.objects[id];
  o.type = type;
  // With length 0 the caller's pointer is not kept, so it may be null.
  o.view = length > 0 ? static_cast<const char*>(bytes) : "";
  o.viewLength = length;
  return id;
}

bool readObject(sqludf_locator locator, std::string& out) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.objects.find(locator);
  if (it == r.objects.end()) return false;
  // Copied under the lock, so an append or free on another thread cannot change the bytes midway.
  // For an unknown locator, out is left as it was.
  out.assign(it->second.data(), it->second.size());
  return true;
}

int32_t typeOf(sqludf_locator locator) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.objects.find(locator);
  return it == r.objects.end() ? 0 : it->second.type;
}

// Looks at no fault, unlike sqludf_free_locator, so a host can still drop objects while a FREE
// fault is set.
void release(sqludf_locator locator) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.objects.erase(locator);
}

size_t liveObjects() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.objects.size();
}

void injectFault(Routine routine, int32_t code) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.faults[routine] = code;
}

void clearFaults() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (int32_t& f : r.faults) f = 0;
}

}  // namespace qrxlocators

using qrxlocators::kBadArgument;
using qrxlocators::kUnknownLocator;

extern "C" {

int32_t sqludf_length(const sqludf_locator* locator, int32_t* length) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.faults[qrxlocators::LENGTH] != 0) return r.faults[qrxlocators::LENGTH];
  if (locator == nullptr || length == nullptr) return kBadArgument;
  auto it = r.objects.find(*locator);
  if (it == r.objects.end()) return kUnknownLocator;
  *length = static_cast<int32_t>(it->second.size());
  return 0;
}

int32_t sqludf_substr(const sqludf_locator* locator, int32_t start, int32_t length,
                      unsigned char* buffer, int32_t* returnLength) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.faults[qrxlocators::SUBSTR] != 0) return r.faults[qrxlocators::SUBSTR];
  if (locator == nullptr || returnLength == nullptr || start < 1 || length < 0 ||
      (length > 0 && buffer == nullptr))
    return kBadArgument;
  auto it = r.objects.find(*locator);
  if (it == r.objects.end()) return kUnknownLocator;
  const LargeObject& o = it->second;
  // start counts from 1. With 10 bytes, start 8 and length 5, from is 7 and n is min(3, 5) = 3.
  // Start 11 gives from 10 and n 0, a success with nothing copied; testing from first keeps the
  // unsigned subtraction from wrapping.
  size_t from = static_cast<size_t>(start) - 1;
  size_t n = from >= o.size() ? 0 : std::min(o.size() - from, static_cast<size_t>(length));
  if (n > 0) std::memcpy(buffer, o.data() + from, n);
  *returnLength = static_cast<int32_t>(n);
  return 0;
}

int32_t sqludf_create_locator(int32_t type, sqludf_locator* locator) {
  {
    // The inner block releases the mutex before registerObject takes it again; std::mutex is not
    // recursive, so holding it across that call would deadlock.
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.faults[qrxlocators::CREATE] != 0) return r.faults[qrxlocators::CREATE];
    if (locator == nullptr || (type != SQLUDF_LOCATOR_BLOB && type != SQLUDF_LOCATOR_CLOB))
      return kBadArgument;
  }
  *locator = qrxlocators::registerObject(type, nullptr, 0);
  return 0;
}

int32_t sqludf_append(const sqludf_locator* locator, const unsigned char* buffer, int32_t length,
                      int32_t* newLength) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.faults[qrxlocators::APPEND] != 0) return r.faults[qrxlocators::APPEND];
  if (locator == nullptr || newLength == nullptr || length < 0 || (length > 0 && buffer == nullptr))
    return kBadArgument;
  auto it = r.objects.find(*locator);
  if (it == r.objects.end()) return kUnknownLocator;
  std::string& bytes = it->second.own();
  // Keeps the total within what newLength can hold. An object of 2147483640 bytes accepts 7 more
  // but refuses 8, and its content then stays as it was.
  if (bytes.size() + static_cast<size_t>(length) > static_cast<size_t>(INT32_MAX)) return kBadArgument;
  bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
  *newLength = static_cast<int32_t>(bytes.size());
  return 0;
}

int32_t sqludf_free_locator(const sqludf_locator* locator) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.faults[qrxlocators::FREE] != 0) return r.faults[qrxlocators::FREE];
  if (locator == nullptr) return kBadArgument;
  // A second free of the same locator finds nothing to erase and gets kUnknownLocator.
  return r.objects.erase(*locator) == 1 ? 0 : kUnknownLocator;
}

}  // extern "C"
