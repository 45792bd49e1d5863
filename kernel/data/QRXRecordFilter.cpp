/*
 * Reads a filter's condition from a stream and evaluates it per record; both failure paths of the
 * constructor and the destructor free through the same release().
 */
#include "QRXRecordFilter.h"

#include "QRXField.h"
#include "QRXPredicate.h"

QRXRecordFilter::QRXRecordFilter(short& status, int32_t nbConjunctions, std::istream& in,
                                 QRXDataInput* input) {
  try {
    mvCondition = new QRXDisjunctiveNF(status, nbConjunctions, in, input, mvOwnedFields);
  } catch (...) {
    release();  // the constants read so far: a throwing constructor runs no destructor
    throw;
  }
  if (status < 0) release();
}

QRXRecordFilter::~QRXRecordFilter() { release(); }

int QRXRecordFilter::eval() const { return mvCondition != nullptr ? mvCondition->eval() : 0; }

// Nulling both pointers makes a repeat call harmless: after a negative status the constructor has
// already released, and the destructor still comes here later.
void QRXRecordFilter::release() {
  delete mvCondition;
  mvCondition = nullptr;
  if (mvOwnedFields != nullptr) {
    for (int32_t i = 0; i < mvOwnedFields->size(); ++i) delete (*mvOwnedFields)[i];
    delete mvOwnedFields;
    mvOwnedFields = nullptr;
  }
}
