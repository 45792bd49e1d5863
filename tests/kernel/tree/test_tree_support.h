// Shared fixture of the decision-tree tests: a UTF-8 thread converter, a
// message instance without message file (raised messages read back as the
// kept last message), PMML parsed from literal text, and a feature list of
// a numeric input "age", a categorical input "color" and the class "risk".
#ifndef QRX_TEST_TREE_SUPPORT_H
#define QRX_TEST_TREE_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "QRXDOMDocument.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDTreeNode.h"
#include "QRXMsg.h"
#include "QRXString.h"

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    UConverter* conv = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_PROGRAM, "test", QRXCallId(), nullptr, "NONE", nullptr,
                              nullptr, conv, nullptr));
    QRXString::deleteConverter(conv);
    ctx.converter = QRXString::getDefaultConverter();
    global.pmmlVersion = 2;
  }
  void TearDown() override {
    clearFeatures();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }

  // Parses text that must be well formed.
  void load(const std::string& text) {
    mvText = text;
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(mvText.data()),
                           static_cast<uint32_t>(mvText.size()), "tree");
    ASSERT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc)) << text;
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

  static std::string str(const QRXString& s) { return std::string(s.c_str(), s.length()); }
  static void clearMessage() { QRXMsg::resetMessage(); }
  static int32_t lastNumber() { return QRXMsg::getLastMessageNumber(); }
  static std::string arg(int i) {
    const QRXString a = i == 1 ? QRXMsg::getLastMessageArg1() : QRXMsg::getLastMessageArg2();
    return std::string(a.c_str(), a.length());
  }

  QRXLangContext ctx;
  QRXDOMDocument doc;
  QRXDTreeGlobal global;
  QRXDTreeFeatureList* features = nullptr;

 private:
  std::string mvText;
};

#endif
