// Normal-distribution helpers of the result functions: the probability of a
// standard normal value within ±|x|, its inverse, and the interval and
// confidence of a predicted value with a standard deviation. Invalid
// arguments give -1.0, a value, never an error.
//
// Thread safety: pure functions.
#ifndef QRX_GAUSS_H
#define QRX_GAUSS_H

#include "qrxexport.h"

extern "C" {

// erf(|x| / sqrt(2)); exactly 0.0 at 0 and 1.0 from |x| = 5.8 on.
QRX_EXPORT double qrx_erf(double x);
// The z >= 0 with qrx_erf(z) = |p|; 0.0 for 0, -1.0 when |p| > 0.99999.
QRX_EXPORT double qrx_inverseErf(double p);
// Half-width of the interval that holds the value with the percentage's
// probability; -1.0 for a percentage outside 0 .. 99.999.
QRX_EXPORT double qrx_calcGaussInterval(double stdDev, double percentage);
// Probability in percent of a value between the limits; -1.0 when stdDev
// <= 0 or lower > upper.
QRX_EXPORT double qrx_calcGaussConfidence(double value, double stdDev, double lower, double upper);

}  // extern "C"

#endif
