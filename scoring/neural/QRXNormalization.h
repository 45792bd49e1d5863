// How the neural scoring networks map a field's value onto input activations
// and output activations back onto a value or a category:
//   QRXNormalization  one field's piecewise-linear map (LinearNorm points) or
//                     list of categories (NormDiscrete values);
//   QRXNeuralInput    one input field of a network read from PMML 2.0 or 1.1:
//                     its normalization, the activations it feeds, its
//                     outlier treatment and missing-value coding;
//   QRXOutputNode     the output side of a network: the output field's
//                     normalization and the activations it reads.
//
// Statuses: 0 success, 1 the special outcome named, -2 failure. Nothing here
// reports through the message singleton; the callers do.
//
// Ownership: an input or output node owns its normalization (a copy); the
// activations belong to the network.
//
// Thread safety: none; a network scores one record at a time.
#ifndef QRX_NORMALIZATION_H
#define QRX_NORMALIZATION_H

#include <cstdint>
#include <memory>
#include <vector>

#include "QRXNeuralCommon.h"
#include "QRXNumericFieldTypes.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRX_EXPORT QRXNormalization {
 public:
  QRXNormalization() = default;

  const QRXString& getName() const { return mvName; }
  void setName(const QRXString& name) { mvName = name; }

  // Inserts the point in orig order; -2 when categorical or when the norm
  // values would no longer be non-decreasing.
  short addLinearNorm(double orig, double norm);
  // -2 when continuous; 1 without adding when the value is present.
  short addCategory(const QRXString& value);
  // The normalized x; flag -1.0 below the first orig value, +1.0 above the
  // last, 0.0 inside. 3.14 with flag -3.14 when not continuous.
  double normalize(double x, double& flag) const;
  // The value for a normalized y; flag 1 outside the norm values.
  double denormalize(double y, int32_t& flag) const;
  // The index of the equal category (searched from the last), found 1; -1
  // and found 0 when absent; -2 when not categorical.
  int32_t categoryIndex(const char* value, int32_t& found) const;
  int32_t categoryIndex(const QRXString& value, int32_t& found) const {
    return categoryIndex(value.c_str(), found);
  }
  // Half the width of the norm range, computed once; -2 with fewer than two
  // points.
  short getMissingValue(double& value);
  short getNormRange(double& low, double& high) const;
  QRXString getCategory(int32_t index, short& status) const;
  QRXString getCategoryLabel(int32_t index, int32_t& found) const;
  short setCategoricalIndexed(int32_t flag);

  int isContinuous() const { return mvContinuous; }
  int isCategorical() const { return mvCategorical; }
  int isIdentity() const { return mvIdentity; }
  void setIdentity(int32_t flag) { mvIdentity = flag; }
  // Every point maps its orig value onto itself.
  int isIdentityMap() const;
  int32_t getNumberOfCategories() const { return static_cast<int32_t>(mvCategories.size()); }
  int32_t getNumberOfPoints() const { return static_cast<int32_t>(mvOrig.size()); }
  const std::vector<QRXString>& getCategories() const { return mvCategories; }

 private:
  QRXString mvName;
  std::vector<double> mvOrig;
  std::vector<double> mvNorm;
  std::vector<QRXString> mvCategories;
  int32_t mvIndexed = 0;
  int32_t mvContinuous = 0;
  int32_t mvCategorical = 0;
  double mvMissingValue = kQRXNeuralUnset;
  int32_t mvIdentity = 0;
};

// The outlier treatment of a neural input. Its codes differ from those of
// QRX_OutlierTreatment; qrxNeuralOutlierTreatment converts.
enum QRX_NeuralOutlierTreatment : int32_t {
  QRX_NOT_AS_MISSING = 0,
  QRX_NOT_AS_EXTREME = 1,
  QRX_NOT_AS_IS = 2
};

// The neural coding of a field's outlier treatment (increasing bucket is as is).
QRX_EXPORT QRX_NeuralOutlierTreatment qrxNeuralOutlierTreatment(QRX_OutlierTreatment treatment);

class QRX_EXPORT QRXNeuralInput {
 public:
  QRXNeuralInput() = default;
  // A copy takes the normalization (a new copy) and the outlier treatment
  // only.
  QRXNeuralInput(const QRXNeuralInput& other);
  QRXNeuralInput& operator=(const QRXNeuralInput& other);
  ~QRXNeuralInput() = default;

  short setInputNormalization(const QRXNormalization& normalization);
  const QRXNormalization* getNormalization() const { return mvNormalization.get(); }
  // -2 without a normalization, for a null pointer or when complete.
  short addNeuron(double* activation);
  int isComplete() const;
  int32_t getNumberOfActivations() const { return static_cast<int32_t>(mvActivations.size()); }
  const std::vector<double*>& getActivations() const { return mvActivations; }

  void setHighReplacement(double x);
  void setLowReplacement(double x);
  double getHighReplacement() const { return mvHigh; }
  double getLowReplacement() const { return mvLow; }
  short setMissingValueReplacement(const QRXString& text);
  void setOutlierTreatment(int32_t treatment) { mvTreatment = treatment; }
  int32_t getOutlierTreatment() const { return mvTreatment; }
  void setIndexCoding(int32_t flag) { mvIndexCoding = flag; }

  // The activations from the field's current value.
  short setContinuousValue(double x);
  short setCategoricalValue(const char* value);
  short setMissingValue();

 private:
  std::unique_ptr<QRXNormalization> mvNormalization;
  double mvHigh = kQRXNeuralUnset;
  double mvLow = kQRXNeuralUnset;
  std::vector<double*> mvActivations;
  int32_t mvTreatment = QRX_NOT_AS_EXTREME;
  std::unique_ptr<double> mvMissingReal;
  std::unique_ptr<QRXString> mvMissingText;
  int32_t mvIndexCoding = 0;
};

// The field side of a network's output: which activations it reads and how
// they become a value or a category.
class QRX_EXPORT QRXOutputNode {
 public:
  QRXOutputNode() = default;
  QRXOutputNode(const QRXOutputNode&) = delete;
  QRXOutputNode& operator=(const QRXOutputNode&) = delete;

  QRXString getFieldName() const;
  int isCategorical() const;
  int isContinuous() const;
  int32_t getNeuronCount() const;
  int isComplete() const;
  void addOutputNeuron(double* activation);
  short setOutputNormalization(const QRXNormalization& normalization);
  const QRXNormalization* getNormalization() const { return mvNormalization.get(); }
  void setIdentity(int32_t flag) { mvIdentity = flag; }
  int isIdentity() const { return mvIdentity; }
  short getNormRange(double& low, double& high) const;
  // The predicted value; -2 when the output is not continuous.
  short getValue(double& value, int32_t& flag) const;
  // The winning category: the first of equal maxima; confidence its value
  // less 0.666666666666 times the runner-up's; found when it exceeds 0.5.
  short getWinner(int32_t& index, double& confidence, int32_t& found) const;
  short getPredictedCategory(QRXString& label, double& confidence, int32_t& found) const;
  std::vector<QRXString> getCategoryLabels() const;
  const std::vector<double*>& getActivations() const { return mvActivations; }
  void clear();

 private:
  QRXString mvName;
  std::unique_ptr<QRXNormalization> mvNormalization;
  std::vector<double*> mvActivations;
  int32_t mvIdentity = 0;
};

#endif
