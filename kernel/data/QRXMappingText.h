// The older keyword texts of value mappings, name mappings and
// discretisations: a data-source parameter text for the table, then keyword
// lines naming its columns.
//
//   value mapping:   "argument-fields" n, n field names, "value-field", name
//   name mapping:    "argument-field", name, "description-field", name
//   discretisation:  "boundary-field", name, "interval-flag-field", name,
//                    "value-field", name
//
// Each keyword is followed by its names one per line. The table is read with
// cursor type 1.
//
// Ownership: a value or name mapping returned belongs to the caller (it owns
// its table). A discretisation returned is registered and belongs to the
// registry. On failure the result is null and everything read is released.
//
// Thread safety: one text per thread at a time; the discretisation registry
// has its own lock.
#ifndef QRX_MAPPING_TEXT_H
#define QRX_MAPPING_TEXT_H

#include <iosfwd>

#include "qrxexport.h"

class QRXDDiscretization;
class QRXDNameMapping;
class QRXDValueMapping;

// status 0, or negative: the table's failure, the tokenizer's 2001, error
// 2009 (table name, field name) for a column that is not a field.
QRX_EXPORT QRXDValueMapping* qrxReadValueMapping(short& status, std::istream& in);
// Errors 2010 (the argument column is not a discrete field) and 2032 (the
// description column is not a discrete non-numeric field).
QRX_EXPORT QRXDNameMapping* qrxReadNameMapping(short& status, std::istream& in);
// Errors 2163 (the boundary column is not numeric), 2032, 2009, and 2013
// when a discretisation of the table's name is registered already.
QRX_EXPORT QRXDDiscretization* qrxReadDiscretization(short& status, std::istream& in);

#endif
