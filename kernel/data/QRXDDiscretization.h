// QRXDDiscretization: names the boundary, interval-flag and value columns of
// a table that describes a discretisation, and registers it process-wide
// under the table's name.
//
// Ownership: a discretisation owns its record source (and so its fields).
// A registered discretisation belongs to the registry and lives until the
// process ends; one that could not be registered belongs to its creator.
//
// Thread safety: the registry is guarded by one process-wide lock; a
// registered discretisation is not changed any more.
#ifndef QRX_DDISCRETIZATION_H
#define QRX_DDISCRETIZATION_H

#include <cstdint>

#include "QRXArray.h"
#include "qrxexport.h"

class QRXCategoricalField;
class QRXDataInput;
class QRXField;
class QRXHashTable;
class QRXNumericField;

class QRX_EXPORT QRXDDiscretization {
 public:
  // Takes over the input (whose fields the three are) and registers the
  // discretisation under the input's name. status 0, or -2: error 2013
  // (input name) when that name is registered already, -2 without a message
  // for an input without a name.
  // Requires: made with new; once registered, never deleted.
  QRXDDiscretization(short& status, QRXDataInput* input, QRXNumericField* boundaryField,
                     QRXCategoricalField* intervalFlagField, QRXField* valueField);
  // Copying would share the owned input.
  QRXDDiscretization(const QRXDDiscretization&) = delete;
  QRXDDiscretization& operator=(const QRXDDiscretization&) = delete;
  ~QRXDDiscretization();

  // The discretisation registered under exactly this name, or null.
  static const QRXDDiscretization* get(const char* name);
  void get(QRXDataInput*& input, QRXNumericField*& boundaryField,
           QRXCategoricalField*& intervalFlagField, QRXField*& valueField) const;

  // --- process-wide state (defined in the kernel's start-up order) ----------
  static QRXHashTable* cvHashTable;
  static QRXArray<QRXDDiscretization*>* cvExtend;
  // Made when they do not exist yet (also after their clean-up at exit).
  static QRXHashTable* createHashTable();
  static QRXArray<QRXDDiscretization*>* createExtend();

  // Frees the registry and its discretisations at process exit.
  class QRX_EXPORT RegistryCleanup {
   public:
    RegistryCleanup() {}
    ~RegistryCleanup();
    RegistryCleanup(const RegistryCleanup&) = delete;
    RegistryCleanup& operator=(const RegistryCleanup&) = delete;
  };
  static RegistryCleanup cvCleanup;

 private:
  QRXDataInput* mvInput = nullptr;
  QRXNumericField* mvBoundaryField = nullptr;
  QRXCategoricalField* mvIntervalFlagField = nullptr;
  QRXField* mvValueField = nullptr;
};

// 1 with the four members of the discretisation registered under the name,
// else 0 (the outputs unchanged).
QRX_EXPORT int qrxGetDiscretization(const char* name, QRXDataInput*& input,
                                    QRXNumericField*& boundaryField,
                                    QRXCategoricalField*& intervalFlagField, QRXField*& valueField);

#endif
