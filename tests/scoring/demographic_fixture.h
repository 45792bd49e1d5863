// The demographic test fixture: a categorical field colour (red, green,
// blue), a discretised numeric field size (1, 2, 4; unit 1.5) and a numeric
// field age (4 buckets of 10 from 20; unit 8), with population statistics,
// and two segments A and B whose statistics add up to the population. The
// same numbers are in demographic_terms.py, which computes the expected
// terms.
#ifndef DEMOGRAPHIC_FIXTURE_H
#define DEMOGRAPHIC_FIXTURE_H

#include <memory>
#include <vector>

#include "MDL.h"
#include "MDLSegment.h"
#include "MDLSimilarityMatrix.h"
#include "MDLValueWeights.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"

// The model's private parts, for assembling a model without a result.
struct MDLTestAccess {
  static void setVersion(MDL& m, double version) { m.mvVersion = version; }
  static void setAlpha(MDL& m, double alpha) { m.mvAlpha = alpha; }
  // The model gets plain pointers, so the fields must outlive it. Call this before setTypes, which
  // takes its counts from these lists.
  static void setFields(MDL& m, std::vector<QRXField*> categorical, std::vector<QRXNumericField*> discretized,
                        std::vector<QRXNumericField*> numeric) {
    m.mvCategorical = categorical;
    m.mvDiscretized = discretized;
    m.mvNumeric = numeric;
  }
  static void setUnits(MDL& m, std::vector<double> discretized, std::vector<double> numeric) {
    m.mvDiscretizedUnits = discretized;
    m.mvNumericUnits = numeric;
  }
  // Also switches field weighting on; a model that never gets this call keeps its own setting.
  static void setFieldWeights(MDL& m, std::vector<double> c, std::vector<double> d, std::vector<double> n) {
    m.mvWeighted = 1;
    m.mvCategoricalFieldWeights = c;
    m.mvDiscretizedFieldWeights = d;
    m.mvNumericFieldWeights = n;
  }
  // Type 0 switches value weighting off. Each list gets one entry per field, so fields added
  // afterwards would have none.
  static void setTypes(MDL& m, int32_t type) {
    m.mvValueWeighted = type != 0;
    m.mvCategoricalTypes.assign(m.mvCategorical.size(), type);
    m.mvDiscretizedTypes.assign(m.mvDiscretized.size(), type);
    m.mvNumericTypes.assign(m.mvNumeric.size(), type);
  }
  // Keeps the separate segment count in step with the list.
  static void addSegment(MDL& m, MDLSegment* s) {
    m.mvSegments.push_back(s);
    m.mvSegmentCount = static_cast<int32_t>(m.mvSegments.size());
  }
  static void prepareRows(MDL& m) { m.prepareRows(); }
  static short takeWeights(MDL& m, const QRXDClusteringResult& r) { return m.takeWeights(r); }
  static void setReferences(MDL& m, std::vector<double> references) { m.mvReferenceValues = references; }
  static void setPass(MDL& m, int32_t passes, double ratio, double threshold) {
    m.mvPasses = passes;
    m.mvHomRatio = ratio;
    m.mvConvergenceThreshold = threshold;
  }
};

// The position in f is the index of the value. Zero counts are skipped, so {3, 1} and {3, 1, 0}
// give the same statistics: three of value 0 and one of value 1.
inline QRXDiscreteStatistics counts(std::vector<int64_t> f) {
  QRXDiscreteStatistics s;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] > 0) s.update(static_cast<int32_t>(i), 1, f[i]);
  }
  // Closes the statistics after the last update, before they are handed on.
  s.complete();
  return s;
}

// The four buckets cover 20 to 60. Values outside are passed in too: 15 lies below the range and
// 65 above it.
inline QRXContinuousStatistics ages(std::vector<double> values) {
  QRXContinuousStatistics s(4, 10.0, 20.0, 60.0, QRX_WU_ABSOLUTE);
  for (double v : values) s.update(v, 1, 1);
  s.complete();
  return s;
}

// The constructor builds the fields with their population statistics, assemble puts a new model on
// them, and setRecord sets the values to score. The fields stay the same from one assemble to the
// next.
struct DemographicFixture {
  DemographicFixture() {
    colour.reset(new QRXCategoricalField("colour", 8, QRX_FT_CATEGORICAL));
    QRXArray<char*> names(nullptr, 3);
    for (const char* n : {"red", "green", "blue"}) names.addAsLast(const_cast<char*>(n));
    colour->setValueRange(&names, nullptr, nullptr);
    // Counts go by the order of the names above: 5 red, 3 green, 2 blue.
    colour->setDiscrStatistics(counts({5, 3, 2}));
    size.reset(new QRXNumericField("size", 8, QRX_FT_DISCRETE_NUMERIC));
    QRXArray<double> values(0.0, 3);
    for (double v : {1.0, 2.0, 4.0}) values.addAsLast(v);
    size->setValueRange(&values, nullptr, nullptr);
    size->setDiscrStatistics(counts({4, 4, 2}));
    age.reset(new QRXNumericField("age", 8, QRX_FT_CONTINUOUS));
    age->setContStatistics(ages({15, 22, 25, 38, 33, 41, 44, 57, 58, 65}));
  }

  // The model of the row: fields, units, weights and types, then matrices,
  // weightings (folded from 8.1 on) and the two segments.
  void assemble(double version, int32_t type, int weighted, double alpha, QRX_OutlierTreatment outliers) {
    short status = 0;
    // Replaces an earlier model, so assemble can run again for another version or type.
    model.reset(new MDL(status, 2));
    // Set on each run because the field outlives the model and would keep the treatment of the run
    // before.
    age->setOutlierTreatment(outliers);
    MDLTestAccess::setVersion(*model, version);
    MDLTestAccess::setAlpha(*model, alpha);
    MDLTestAccess::setFields(*model, {colour.get()}, {size.get()}, {age.get()});
    MDLTestAccess::setUnits(*model, {1.5}, {8.0});
    if (weighted) MDLTestAccess::setFieldWeights(*model, {2.0}, {0.5}, {1.5});
    MDLTestAccess::setTypes(*model, type);
    // Needs the fields, units and types set above, so it comes after them and before the
    // weightings.
    model->buildSimilarityMatrices();
    if (type != 0) {
      model->buildValueWeightings();
      // Folding belongs to value weighting and follows its building; with type 0 neither step
      // runs.
      if (version >= QRX_DEM_V81) model->foldValueWeights();
    }
    // The parts must add up to the population: colour 3+2, 1+2, 0+2 gives 5, 3, 2; size 3+1, 1+3,
    // 0+2 gives 4, 4, 2; the four and six ages are the ten of the constructor. Change one and the
    // others must follow.
    const QRXDiscreteStatistics colourA = counts({3, 1}), colourB = counts({2, 2, 2});
    const QRXDiscreteStatistics sizeA = counts({3, 1}), sizeB = counts({1, 3, 2});
    const QRXContinuousStatistics ageA = ages({15, 22, 25, 38}), ageB = ages({33, 41, 44, 57, 58, 65});
    // The order here is age, size, colour, and the units are 8.0 before 1.5, the reverse of
    // setFields and setUnits. Both unit lists hold doubles, so a swap would still compile.
    MDLTestAccess::addSegment(*model, new MDLSegment(status, {&ageA}, {&sizeA}, {&colourA}, {}, {}, {},
                                                     {size.get()}, {}, {8.0}, {1.5}, model.get()));
    MDLTestAccess::addSegment(*model, new MDLSegment(status, {&ageB}, {&sizeB}, {&colourB}, {}, {}, {},
                                                     {size.get()}, {}, {8.0}, {1.5}, model.get()));
    // Comes last, once both segments are in the model.
    MDLTestAccess::prepareRows(*model);
  }

  // Record: colour blue, size 2, age 30.
  void setRecord(const char* c = "blue", double s = 2.0, double a = 30.0) {
    colour->setValue(c);
    size->setValue(s);
    age->setValue(a);
  }

  std::unique_ptr<QRXCategoricalField> colour;
  std::unique_ptr<QRXNumericField> size;
  std::unique_ptr<QRXNumericField> age;
  // Declared after the fields so that it is destroyed before them, since it holds plain pointers
  // to them.
  std::unique_ptr<MDL> model;
};

#endif
