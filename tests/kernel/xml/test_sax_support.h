// Shared by the tests that feed written XML back through a SAX parser: a
// UTF-8 thread converter, the parser library held open for the suite, and a
// parse of a text in memory.
#ifndef QRX_TEST_SAX_SUPPORT_H
#define QRX_TEST_SAX_SUPPORT_H

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "QRXString.h"

class SaxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
  static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

// Feeds doc to handler; false when doc is not well formed.
inline bool saxParse(xercesc::DefaultHandler& handler, const std::string& doc) {
  std::unique_ptr<xercesc::SAX2XMLReader> parser(xercesc::XMLReaderFactory::createXMLReader());
  parser->setContentHandler(&handler);
  parser->setErrorHandler(&handler);
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(doc.data()), doc.size(),
                                    "test");
  try {
    parser->parse(source);
  } catch (const xercesc::SAXParseException&) {
    return false;
  }
  return true;
}

#endif
