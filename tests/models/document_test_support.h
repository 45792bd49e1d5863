// Helpers of the model document tests: documents made in one call context,
// and checks of the message a document raised last.
#ifndef QRX_DOCUMENT_TEST_SUPPORT_H
#define QRX_DOCUMENT_TEST_SUPPORT_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXDMBase.h"
#include "QRXMsg.h"
#include "model_test_support.h"

inline std::string str(const QRXString& s) { return std::string(s.c_str(), s.length()); }

// A document of class D over text, in the context of a database function.
template <class D>
struct Doc {
  explicit Doc(const std::string& text)
      : doc(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("1208"),
            QRXString(text.c_str())) {}
  short rc = 1;
  D doc;
  D* operator->() { return &doc; }
  std::string built() {
    short status = 1;
    const QRXString text = doc.buildXml(status);
    EXPECT_EQ(status, 0);
    return str(text);
  }
};

// The message the document raised last: its number, its texts (trailing
// absent ones left out) and its external code.
inline ::testing::AssertionResult raised(const QRXDMBase& doc, int32_t number,
                                         const std::vector<std::string>& texts,
                                         const char* code = "38M01") {
  const QRXString all[6] = {QRXMsg::getLastMessageArg1(), QRXMsg::getLastMessageArg2(),
                            QRXMsg::getLastMessageArg3(), QRXMsg::getLastMessageArg4(),
                            QRXMsg::getLastMessageArg5(), QRXMsg::getLastMessageArg6()};
  std::vector<std::string> got;
  for (const QRXString& a : all) got.push_back(str(a));
  while (!got.empty() && got.back().empty()) got.pop_back();
  const std::string external = str(doc.getExternalMsgId());
  if (doc.getErrorMsgId() == number && got == texts && external == code &&
      QRXMsg::getLastMessageNumber() == number)
    return ::testing::AssertionSuccess();
  std::string shown;
  for (const std::string& t : got) shown += "\"" + t + "\" ";
  return ::testing::AssertionFailure()
         << "raised " << doc.getErrorMsgId() << " (" << shown << ") " << external << ", wanted "
         << number << " " << code << "; text: " << doc.getErrorMsg().c_str();
}

// No message kept by the document.
inline ::testing::AssertionResult quiet(const QRXDMBase& doc) {
  if (doc.getErrorMsgId() == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "raised " << doc.getErrorMsg().c_str();
}

#endif
