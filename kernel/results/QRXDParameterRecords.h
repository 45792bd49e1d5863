// The records of a V6 mining run's parameter text: named parameters,
// global parameters, output-field parameters, field usages, the parameters
// of one field, and the item constraints of an association run (a
// disjunction of conjunctions of "item equals text").
//
// Ownership: every record owns its texts and the records it holds.
// Thread safety: plain values; one thread at a time.
#ifndef QRX_D_PARAMETER_RECORDS_H
#define QRX_D_PARAMETER_RECORDS_H

#include <cstdint>
#include <iosfwd>

#include "QRXArray.h"
#include "QRXString.h"
#include "qrxexport.h"

// A name line and a value line.
class QRX_EXPORT QRXDParameter {
 public:
  QRXDParameter() {}
  explicit QRXDParameter(std::istream& in);
  virtual ~QRXDParameter();
  QRXDParameter(const QRXDParameter&) = delete;
  QRXDParameter& operator=(const QRXDParameter&) = delete;
  const char* getParameter() const { return mvName; }
  const char* getValue() const { return mvValue; }
  virtual void show(std::ostream& out) const;

 protected:
  char* mvName = nullptr;
  char* mvValue = nullptr;
};

class QRX_EXPORT QRXDGlobalParameter : public QRXDParameter {
 public:
  QRXDGlobalParameter() {}
  explicit QRXDGlobalParameter(std::istream& in) : QRXDParameter(in) {}
  void show(std::ostream& out) const override;
};

class QRX_EXPORT QRXDOutputFieldParameter : public QRXDParameter {
 public:
  QRXDOutputFieldParameter() {}
  explicit QRXDOutputFieldParameter(std::istream& in) : QRXDParameter(in) {}
  const char* getOutputFieldName() const { return mvValue; }
  void show(std::ostream& out) const override;
};

class QRX_EXPORT QRXDFieldUsage {
 public:
  QRXDFieldUsage() {}
  explicit QRXDFieldUsage(std::istream& in);
  ~QRXDFieldUsage();
  QRXDFieldUsage(const QRXDFieldUsage&) = delete;
  QRXDFieldUsage& operator=(const QRXDFieldUsage&) = delete;
  const char* getUsage() const { return mvUsage; }
  const QRXArray<char*>* getFieldNames() const { return mvFieldNames; }
  void show(std::ostream& out) const;

 private:
  char* mvUsage = nullptr;
  QRXArray<char*>* mvFieldNames = nullptr;
};

class QRX_EXPORT QRXDFieldParameters {
 public:
  QRXDFieldParameters() {}
  explicit QRXDFieldParameters(std::istream& in);
  ~QRXDFieldParameters();
  QRXDFieldParameters(const QRXDFieldParameters&) = delete;
  QRXDFieldParameters& operator=(const QRXDFieldParameters&) = delete;
  const char* getFieldName() const { return mvFieldName; }
  const QRXArray<QRXDParameter*>* getParameters() const { return mvParameters; }
  void show(std::ostream& out) const;

 private:
  char* mvFieldName = nullptr;
  QRXArray<QRXDParameter*>* mvParameters = nullptr;
};

struct QRX_EXPORT QRXDAtomicConstraint {
  int32_t op = 0;  // 0 "equal"
  char* item = nullptr;
};

class QRX_EXPORT QRXDItemConstraints {
 public:
  QRXDItemConstraints() {}
  // status -2 after 2002 or 2001 (a wrong token), or for a negative count or
  // a line that cannot be read; the alternatives read so far stay.
  QRXDItemConstraints(short& status, std::istream& in);
  // One alternative per item, each "equal" to the item's text.
  QRXDItemConstraints(int including, const QRXArray<QRXString>* items);
  ~QRXDItemConstraints();
  QRXDItemConstraints(const QRXDItemConstraints&) = delete;
  QRXDItemConstraints& operator=(const QRXDItemConstraints&) = delete;
  int isIncluding() const { return mvIncluding; }
  int32_t getNbOfAlternatives() const { return mvConjunctions != nullptr ? mvConjunctions->size() : 0; }
  const QRXArray<QRXDAtomicConstraint*>* getAlternative(int32_t i) const {
    return mvConjunctions != nullptr ? (*mvConjunctions)[i] : nullptr;
  }
  void show(std::ostream& out) const;

 private:
  int32_t mvIncluding = 1;
  QRXArray<QRXArray<QRXDAtomicConstraint*>*>* mvConjunctions = nullptr;
};

#endif
