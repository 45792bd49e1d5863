// The enumerations shared by fields, their descriptors, record sources and
// computed-field terms: what kind of values a field holds, how many per
// record, the validity class of a dictionary value, and the events a record
// source passes to its computed fields.
#ifndef QRX_FIELD_TYPES_H
#define QRX_FIELD_TYPES_H

#include <cstdint>

// The type of a field. Every field starts as unknown (3); a numeric field
// of type 4 is still undecided between continuous and discrete.
enum QRX_FieldType : int32_t {
  QRX_FT_CATEGORICAL = 0,       // keyword "cat"
  QRX_FT_CONTINUOUS = 1,        // "cont"
  QRX_FT_DISCRETE_NUMERIC = 2,  // "discr-num"
  QRX_FT_UNKNOWN = 3,
  QRX_FT_NUMERIC = 4,           // "num"
  QRX_FT_BINARY = 5             // "bin"
};

// What the values of a field are: texts (types 0 and 5), numbers (types 1,
// 2 and 4), or anything else. In a function signature "other" stands for
// "text or number".
enum QRX_FieldDataType : int32_t {
  QRX_FDT_STRING = 0,
  QRX_FDT_NUMERIC = 1,
  QRX_FDT_OTHER = 2
};

enum QRX_Cardinality : int32_t {
  QRX_CARD_SINGLE = 0,
  QRX_CARD_MULTIPLE = 1  // several values per record
};

// The validity class of one dictionary value of a categorical field.
enum QRXValidityType : int32_t {
  QRX_VT_VALID = 0,
  QRX_VT_INVALID = -1,
  QRX_VT_MISSING = -2  // invalid, but replaced when the field has a replacement
};

// The event a record source passes to each computed field.
enum QRX_ComputationState : int32_t {
  QRX_CS_OPEN = 0,
  QRX_CS_RECORD_READ = 1,
  QRX_CS_RECORD_REJECTED = 2,  // the record just read failed the record filter
  QRX_CS_REWIND = 3,
  QRX_CS_CLOSE = 4
};

// The kind of a field descriptor (QRXFieldDescr::fieldDescrType).
enum QRX_FieldDescrType : int32_t {
  QRX_FDESCR_PLAIN = 0,  // the base, flat-file and matrix descriptors
  QRX_FDESCR_OUTPUT = 4
};

// Value indices: 0 and up index the value dictionary; these are the others.
const int32_t QRX_INDEX_OVER_LIMIT = -1;  // outside the dictionary or beyond the maximum
const int32_t QRX_INDEX_NO_VALUE = -2;    // no valid value
const int32_t QRX_INDEX_NOT_KNOWN = -3;   // index-map entry not yet computed

#endif
