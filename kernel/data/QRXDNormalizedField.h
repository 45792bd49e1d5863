// QRXDNormalizedField: a field normalised to 0 .. 1 as the PMML continuous
// and discrete normalisations describe it: a piecewise linear map over
// points (input, normalised) kept in ascending order of the input, or the
// indicator of one linked category.
//
// Ownership: the field is only linked; the category text is a copy.
// Thread safety: none; the object is read by one thread at a time.
#ifndef QRX_D_NORMALIZED_FIELD_H
#define QRX_D_NORMALIZED_FIELD_H

#include <cstdint>

#include "QRXArray.h"
#include "qrxexport.h"

class QRXField;

class QRX_EXPORT QRXDNormalizedField {
 public:
  QRXDNormalizedField();
  QRXDNormalizedField(const QRXDNormalizedField&) = delete;
  QRXDNormalizedField& operator=(const QRXDNormalizedField&) = delete;
  virtual ~QRXDNormalizedField();

  void setField(const QRXField* field) { mvField = field; }
  const QRXField* getField() const { return mvField; }
  // Keeps a copy; null unlinks.
  void linkToCategory(const char* category);
  const char* getCategory() const { return mvCategory; }
  int checkInvariant() const { return 1; }
  // The points of the map, in ascending order of the input.
  int32_t getNbPoints() const { return mvNbPoints; }
  double getInput(int32_t i) const { return mvInputs[i]; }
  double getNormalised(int32_t i) const { return mvNormalised[i]; }

  // Inserts one point after the points of equal input; 1.
  int setNumMap(double input, double normalised);
  // 0 inside the points, 1 clamped to the first or last point, -2 with
  // fewer than 2 points.
  short normNum(double x, double* out) const;
  // The inverse map, not clamped; 0, or -2 with fewer than 2 points.
  short normNumInvert(double* out, double y) const;
  // 1.0 for the linked category, else 0.0; 0, or -2 without a category.
  short normCat(const char* text, double* out) const;

 private:
  const QRXField* mvField = nullptr;
  char* mvCategory = nullptr;
  int32_t mvNbPoints = 0;
  QRXArray<double> mvInputs;
  QRXArray<double> mvNormalised;
};

#endif
