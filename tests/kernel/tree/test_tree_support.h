// Shared fixture of the decision-tree tests: the DOM test fixture (UTF-8
// converter, message instance whose last message the test reads back, PMML
// parsed from literal text), tree settings of PMML 2.x, and a feature list
// of a numeric input "age", a categorical input "color" and the class
// "risk".
#ifndef QRX_TEST_TREE_SUPPORT_H
#define QRX_TEST_TREE_SUPPORT_H

#include <gtest/gtest.h>

#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDTreeNode.h"
#include "test_dom_support.h"

class TreeTest : public DomTest {
 protected:
  void SetUp() override {
    DomTest::SetUp();
    global.pmmlVersion = 2;
  }
  void TearDown() override {
    clearFeatures();
    DomTest::TearDown();
  }

  // age (continuous), color (categorical), risk (the class).
  void makeFeatures(bool regression = false) {
    clearFeatures();
    features = new QRXDTreeFeatureList(nullptr, 3);
    QRXDTreeFeature* list[] = {
        new QRXDTreeFeature("age", Continuous), new QRXDTreeCategFtr("color", Categorical),
        regression ? new QRXDTreeFeature("risk", Regression)
                   : static_cast<QRXDTreeFeature*>(new QRXDTreeCategFtr("risk", Classification))};
    for (int32_t i = 0; i < 3; ++i) {
      list[i]->setNumber(i);
      features->insert(list[i]);
    }
    global.classification = !regression;
    global.regression = regression;
  }
  void clearFeatures() {
    if (features == nullptr) return;
    for (int32_t i = 0; i < features->actSize(); ++i) delete (*features)[i];
    delete features;
    features = nullptr;
  }
  QRXDTreeHashTable* dictionary(int32_t i) const {
    return static_cast<QRXDTreeCategFtr*>((*features)[i])->dictionary();
  }

  QRXDTreeGlobal global;
  QRXDTreeFeatureList* features = nullptr;
};

#endif
