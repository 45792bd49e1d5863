// QRXRecordFilter: the condition a record must satisfy to be delivered by
// its record source, read from the "record-filter-disjunctions" section of a
// data-source parameter text.
//
// The condition is an OR of ANDs of literals (QRXDisjunctiveNF) over fields
// of the record source and constants written in the text. It is bound when
// read: evaluating a record calls the predicates' functions directly.
//
// Ownership: a record source takes over its filter (setRecordFilter). The
// filter owns its condition and the constants made from its argument lines,
// not the record source's fields.
//
// Thread safety: evaluated by the thread that reads its record source.
#ifndef QRX_RECORD_FILTER_H
#define QRX_RECORD_FILTER_H

#include <cstdint>
#include <iosfwd>

#include "QRXArray.h"
#include "qrxexport.h"

class QRXDataInput;
class QRXDisjunctiveNF;
class QRXField;

class QRX_EXPORT QRXRecordFilter {
 public:
  // Reads nbConjunctions conjunctions over the fields of input. status 0, or
  // the failure of the read (error 2001, 2002, 2009, 2066, 2101, 2102, or -2
  // without a message for a negative count); a filter that failed holds no
  // condition and no constants.
  QRXRecordFilter(short& status, int32_t nbConjunctions, std::istream& in, QRXDataInput* input);
  QRXRecordFilter(const QRXRecordFilter&) = delete;
  QRXRecordFilter& operator=(const QRXRecordFilter&) = delete;
  ~QRXRecordFilter();

  // Non-zero when the record now loaded passes. A filter that failed to read
  // lets no record pass.
  int eval() const;

 private:
  void release();

  QRXArray<QRXField*>* mvOwnedFields = nullptr;
  QRXDisjunctiveNF* mvCondition = nullptr;
};

#endif
