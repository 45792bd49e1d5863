// Shared fixture of the DOM document tests: a UTF-8 thread converter, a
// message instance without message file (so raised messages can be read
// back as the kept last message), and helpers to parse literal texts.
#ifndef QRX_TEST_DOM_SUPPORT_H
#define QRX_TEST_DOM_SUPPORT_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "QRXDOMDocument.h"
#include "QRXMsg.h"
#include "QRXString.h"

class DomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    UConverter* conv = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_PROGRAM, "test", QRXCallId(), nullptr, "NONE", nullptr,
                              nullptr, conv, nullptr));
    QRXString::deleteConverter(conv);
    ctx.converter = QRXString::getDefaultConverter();
  }
  void TearDown() override {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }

  short parse(const std::string& text, QRXDOMDocument& doc, int validate = 0,
              const char* id = "buf1") {
    mvText = text;
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(mvText.data()),
                           static_cast<uint32_t>(mvText.size()), id);
    return QRXDOMDocument::parseDocument(data, validate, &ctx, doc);
  }
  // Parses text that must be well formed; the document's root.
  xercesc::DOMElement* load(const std::string& text) {
    EXPECT_EQ(0, parse(text, doc)) << text;
    return doc.getDOMDocumentElement();
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string dataFile(const char* name) {
    return std::string(QRX_TEST_DATA_DIR) + "/xml/" + name;
  }

  // Forgets the kept message, so that the next one is kept whatever it is.
  static void clearMessage() { QRXMsg::resetMessage(); }
  static int32_t lastNumber() { return QRXMsg::getLastMessageNumber(); }
  static std::string arg(int i) {
    QRXString a;
    switch (i) {
      case 1:
        a = QRXMsg::getLastMessageArg1();
        break;
      case 2:
        a = QRXMsg::getLastMessageArg2();
        break;
      case 3:
        a = QRXMsg::getLastMessageArg3();
        break;
      default:
        a = QRXMsg::getLastMessageArg4();
        break;
    }
    return std::string(a.c_str(), a.length());
  }
  static std::string str(const QRXString& s) { return std::string(s.c_str(), s.length()); }

  QRXLangContext ctx;
  QRXDOMDocument doc;

 private:
  std::string mvText;
};

#endif
