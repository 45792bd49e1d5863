// One record's values in a demographic model's fields.
//
// Thread safety: one per model; filled and read by the thread scoring.
#ifndef MDL_RECORD_VALUES_H
#define MDL_RECORD_VALUES_H

#include <cstdint>
#include <vector>

#include "qrxexport.h"

class MDL;
class MDLSimilarityMatrix;
class QRXField;
class QRXNumericField;

// One record's values in the model's fields, read once per record and then
// compared with every segment: value indexes (-1 when missing or not
// readable) and numeric values with a flag of whether they were read.
// Beside them what the model holds per field for the comparison (matrix,
// table, bucket range, field weight), looked up once per record instead of
// once per segment. Reading allocates only when the number of fields grows.
struct QRX_EXPORT MDLRecordValues {
  std::vector<int32_t> categorical;
  std::vector<int32_t> discretized;
  std::vector<double> numeric;
  std::vector<uint8_t> numericRead;

  std::vector<const MDLSimilarityMatrix*> categoricalMatrix;
  std::vector<const MDLSimilarityMatrix*> discretizedMatrix;
  std::vector<const double*> numericTable;
  std::vector<uint8_t> numericAsIs;
  std::vector<double> categoricalWeight;
  std::vector<double> discretizedWeight;
  std::vector<double> numericWeight;
  // The categorical and then the discretised value indexes and field
  // weights in one row, for the terms kept per value.
  std::vector<int32_t> discrete;
  std::vector<double> discreteWeight;

  void read(const MDL& model, const std::vector<QRXNumericField*>& numericFields,
            const std::vector<QRXNumericField*>& discretizedFields,
            const std::vector<QRXField*>& categoricalFields);
};

#endif
