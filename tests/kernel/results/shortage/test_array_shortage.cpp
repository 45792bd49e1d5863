// The entries of a model's Array elements read with each allocation made to
// fail in turn: an array not handed out is freed with its texts (the leak
// checker of the sanitizer build sees to that), and the array read
// afterwards is whole.
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "QRXArray.h"
#include "QRXDAssociationResult.h"
#include "QRXDMemData.h"
#include "QRXDOMDocument.h"
#include "QRXLangContext.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "qrx_alloc_fail.h"
#include "qrx_alloc_fail_lsan.h"

namespace {

class ArrayShortage : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    UConverter* conv = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_PROGRAM, "test", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv,
                              nullptr));
    QRXString::deleteConverter(conv);
    ctx.converter = QRXString::getDefaultConverter();
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(kText), static_cast<uint32_t>(std::strlen(kText)),
                           "arrays");
    ASSERT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc));
  }
  void TearDown() override {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }

  static constexpr const char* kText =
      "<Array n=\"5\" type=\"string\">red \"dark green\" blue \"sky blue\" amber-and-a-long-name</Array>";
  QRXLangContext ctx;
  QRXDOMDocument doc;
};

TEST_F(ArrayShortage, textArraysNotHandedOutAreFreedWithTheirTexts) {
  const xercesc::DOMElement* array = doc.getDOMDocumentElement();
  EXPECT_GT(qrxAllocFailEachInTurn([&] {
              QRXArray<char*>* texts = nullptr;
              doc.getContentArray(array, texts, nullptr);
              if (texts != nullptr)
                for (int32_t i = 0; i < texts->size(); ++i) delete[] (*texts)[i];
              delete texts;
            }),
            4);
  EXPECT_GT(qrxAllocFailEachInTurn([&] {
              QRXArray<QRXString>* texts = nullptr;
              doc.getContentArray(array, texts, QRXString());
              delete texts;
            }),
            4);
  QRXArray<QRXString>* texts = nullptr;
  ASSERT_EQ(0, doc.getContentArray(array, texts, QRXString()));
  ASSERT_EQ(5, texts->size());
  EXPECT_STREQ("sky blue", (*texts)[3].c_str());
  delete texts;
}

// An association result's item sets copied with each allocation made to fail
// in turn: a copy not finished frees the sets it copied.
TEST(AssocShortage, itemSetsThatCannotBeCopiedAreFreed) {
  QRXArray<int32_t> items(0, 2);
  items.addAsLast(3);
  items.addAsLast(7);
  QRXArray<QRXDAssocItemset*> sets(nullptr, 3);
  QRXDAssocItemset a(&items, 5), b(&items, 2);
  sets.addAsLast(&a);
  sets.addAsLast(nullptr);
  sets.addAsLast(&b);
  int64_t failures = 0;
  for (int64_t nth = 1;; ++nth) {
    QRXDAssociationResult result(nullptr, nullptr);
    if (!qrxAllocFailRun(nth, [&] { result.setItemsets(&sets); })) break;
    ++failures;
  }
  EXPECT_GT(failures, 4);
}

}  // namespace
