// QRXInNormalizeFilter: a record source over another one that, record by
// record, replaces the value of every numeric input field by its value
// normalized onto 0 to 1, and that of a numeric target onto 0.1 to 0.9,
// piecewise linear through the field's low end, centre and high end. The
// neural mining agents train through it; its range rule is also that of
// the normalizations their PMML writer writes.
//
// Ownership: the fields belong to the inner source; the filter keeps their
// raw values of the last record so that they can be put back.
// Thread safety: one thread at a time, like the source it wraps.
#ifndef QRX_IN_NORMALIZE_FILTER_H
#define QRX_IN_NORMALIZE_FILTER_H

#include <cstdint>
#include <vector>

#include "QRXInputFilter.h"
#include "qrxexport.h"

class QRXField;

// Outlier treatments of the neural agents (the adapter's codes).
enum QRX_NeuralAgentOutliers : int32_t {
  QRX_NAO_VALID_VALUES = 0,
  QRX_NAO_MISSING_VALUES = 2,
  QRX_NAO_MIN_MAX = 3
};

class QRX_EXPORT QRXInNormalizeFilter : public QRXInputFilter {
 public:
  struct Range {
    QRXField* field;
    double low, centre, high;
    double raw;
    int rawValid;
  };

  // Requires: input outlives the filter.
  explicit QRXInNormalizeFilter(QRXDataInput* input);

  // A range for each input that is neither categorical nor binary and,
  // with useTarget, for such a target; 1.
  int setup(const std::vector<QRXField*>& inputs, int active, QRXField* target, int useTarget);
  // Low end, centre and high end of a field: for a continuous field from its
  // statistics (the outer limits under treatments 2 and 3, else minimum and
  // maximum; the mean), else from its values (smallest, largest, midpoint).
  static void fieldRange(int32_t outlierTreatment, const QRXField& field, double& low,
                         double& centre, double& high);

  short open() override;
  // 0 at the end; 1 after normalizing the record (when active).
  int getNextRecord() override;
  // The raw values and validities of the last record back into the fields.
  void restoreRawValues();
  double denormalizeTarget(double y) const;

  void setActive(int active) { mvActive = active; }
  void setOutlierTreatment(int32_t treatment) { mvOutlierTreatment = treatment; }
  int32_t getOutlierTreatment() const { return mvOutlierTreatment; }
  const std::vector<Range>& getRanges() const { return mvRanges; }
  bool hasTargetRange() const { return mvHasTarget; }
  const Range& getTargetRange() const { return mvTarget; }

 private:
  void normalize(Range& range, double lo, double hi) const;

  int mvActive = 1;
  int32_t mvOutlierTreatment = QRX_NAO_VALID_VALUES;
  std::vector<Range> mvRanges;
  Range mvTarget{nullptr, 0, 0, 0, 0, 0};
  bool mvHasTarget = false;
};

#endif
