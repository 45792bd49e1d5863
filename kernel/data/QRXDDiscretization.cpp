/*
 * Registers discretisations under the name of their input and hands their record source and
 * columns back by that name. The constructor does the registering itself, so a successfully
 * registered object can be found by other threads at once. Registration, lookup and the clean-up
 * at exit take the same lock, and the registry object is built anew for each use from the two
 * static members.
 */
#include "QRXDDiscretization.h"

#include "QRXDataInput.h"
#include "QRXHashTable.h"
#include "QRXMsg.h"
#include "QRXMutex.h"
#include "QRXNamedRegistry.h"

namespace {

qrxregistry::Registry<QRXDDiscretization> registry() {
  return qrxregistry::Registry<QRXDDiscretization>(QRXDDiscretization::cvHashTable,
                                                   QRXDDiscretization::cvExtend);
}

QRXMutexResource& registryLock() { return qrxregistry::registryLock<QRXDDiscretization>(); }

}  // namespace

QRXDDiscretization::QRXDDiscretization(short& status, QRXDataInput* input,
                                       QRXNumericField* boundaryField,
                                       QRXCategoricalField* intervalFlagField, QRXField* valueField)
    : mvInput(input),
      mvBoundaryField(boundaryField),
      mvIntervalFlagField(intervalFlagField),
      mvValueField(valueField) {
  // Set first, so that the early return for an input without a name already carries the error
  // status.
  status = QRX_SEV_ERROR;
  const char* name = input != nullptr ? input->getName() : nullptr;
  if (name == nullptr) return;
  QRXMutex lock(registryLock());
  if (!registry().add(name, this)) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2013, name);
    // The object keeps its input although the name was taken, so deleting the object also deletes
    // the input.
    return;
  }
  status = 0;
}

QRXDDiscretization::~QRXDDiscretization() { delete mvInput; }

QRXHashTable* QRXDDiscretization::createHashTable() { return registry().names(); }

QRXArray<QRXDDiscretization*>* QRXDDiscretization::createExtend() { return registry().entries(); }

const QRXDDiscretization* QRXDDiscretization::get(const char* name) {
  QRXMutex lock(registryLock());
  return registry().find(name);
}

void QRXDDiscretization::get(QRXDataInput*& input, QRXNumericField*& boundaryField,
                             QRXCategoricalField*& intervalFlagField, QRXField*& valueField) const {
  input = mvInput;
  boundaryField = mvBoundaryField;
  intervalFlagField = mvIntervalFlagField;
  valueField = mvValueField;
}

QRXDDiscretization::RegistryCleanup::~RegistryCleanup() {
  QRXMutex lock(registryLock());
  registry().clear();
}

int qrxGetDiscretization(const char* name, QRXDataInput*& input, QRXNumericField*& boundaryField,
                         QRXCategoricalField*& intervalFlagField, QRXField*& valueField) {
  // The lock is released when get returns; d stays usable because registered objects live until
  // the process ends.
  const QRXDDiscretization* d = QRXDDiscretization::get(name);
  if (d == nullptr) return 0;
  d->get(input, boundaryField, intervalFlagField, valueField);
  return 1;
}
