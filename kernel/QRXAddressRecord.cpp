/*
 * Keeps one process-wide set of addresses behind a mutex, which recording, forgetting and asking
 * each take for their single step. The publication lock is separate, so a publisher can hold it
 * while calling these functions.
 */
#include "QRXAddressRecord.h"

#include <mutex>
#include <set>

#include "QRXMutex.h"

namespace {

struct AddressRecord {
  std::mutex lock;
  std::set<const void*> addresses;
};

AddressRecord& record() {
  static AddressRecord* r = new AddressRecord;
  return *r;
}

}  // namespace

void qrxRecordIssuedAddress(const void* address) {
  if (address == nullptr) return;
  AddressRecord& r = record();
  std::lock_guard<std::mutex> guard(r.lock);
  r.addresses.insert(address);
}

void qrxForgetIssuedAddress(const void* address) {
  AddressRecord& r = record();
  std::lock_guard<std::mutex> guard(r.lock);
  // Erasing an unknown address does nothing. A set counts no repeats, so one call forgets an
  // address recorded twice.
  r.addresses.erase(address);
}

int qrxIsIssuedAddress(const void* address) {
  if (address == nullptr) return 0;
  AddressRecord& r = record();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.addresses.count(address) != 0 ? 1 : 0;
}

QRXMutexResource& qrxPublicationMutexResource() {
  static QRXMutexResource* r = new QRXMutexResource;
  return *r;
}
