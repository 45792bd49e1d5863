// Declarations shared by numeric fields and their statistics: how a histogram
// is declared, how outliers are treated, and how a field's values are to be
// read (plain numbers or calendar values).
//
// The missing real (QRX_MISSING_REAL) lives with the number text functions.
#ifndef QRX_NUMERIC_FIELD_TYPES_H
#define QRX_NUMERIC_FIELD_TYPES_H

#include <cstdint>

#include "QRXNumberText.h"

// The unit of a declared bucket width or of declared limits. The relative
// units anchor the limits at the mean; the nice units then round them.
enum QRX_WidthUnit : int32_t {
  QRX_WU_ABSOLUTE = 0,       // values of the field
  QRX_WU_STDDEV = 1,         // multiples of the standard deviation
  QRX_WU_RANGE = 2,          // fractions of maximum - minimum
  QRX_WU_NICE_ABSOLUTE = 3,  // as 0, then made nice
  QRX_WU_NICE_STDDEV = 4,    // as 1, then made nice
  QRX_WU_NICE_RANGE = 5      // as 2, then made nice
};

enum QRX_OutlierTreatment : int32_t {
  QRX_OT_AS_IS = 0,
  QRX_OT_INCREASING_BUCKET = 1,  // has no effect on the values
  QRX_OT_AS_MISSING = 2,
  QRX_OT_AS_EXTREME = 3
};

// How the values of a numeric field were converted: dates are day numbers
// (day 0 = 0001-01-01), times seconds after midnight, time stamps day numbers
// with the time of day as fraction.
enum QRX_NUM_FIELD_TYPE : int32_t {
  QRX_NFT_NUMBER = 0,
  QRX_NFT_DATE = 1,
  QRX_NFT_TIME = 2,
  QRX_NFT_TIMESTAMP = 3
};

#endif
