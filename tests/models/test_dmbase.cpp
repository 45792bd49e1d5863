/*
 * Drives the base of the model documents on its own, through a subclass that makes two inherited
 * methods callable. The escaping test checks the status and the rewritten text together. The
 * others follow error reporting from a raised message and its reset, through a document that was
 * terminated, to a code page that cannot be found. Each test builds its own document, so no kept
 * message carries over.
 */
#include <string>

#include <gtest/gtest.h>

#include "QRXDMBase.h"
#include "model_test_support.h"

namespace {

class Document : public QRXDMBase {
 public:
  explicit Document(short& rc, const char* codePage = "")
      : QRXDMBase(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString(codePage),
                  QRXCallId()) {}
  using QRXDMBase::escapeAttrValues;
  using QRXDMBase::terminate;
};

class DMBaseTest : public ModelTest {};

TEST_F(DMBaseTest, escapesPlainMarkupInsideAttributeValuesOnly) {
  short rc = 1;
  Document doc(rc);
  ASSERT_EQ(rc, 0);
  const struct {
    const char* in;
    const char* out;
    short rc;
  } cases[] = {
      {"<M where=\"AGE < 30 & X > 1\"/>", "<M where=\"AGE &lt; 30 &amp; X &gt; 1\"/>", 0},
      {"<M a=\"&lt;&amp;&gt;&apos;&quot;\"/>", "<M a=\"&lt;&amp;&gt;&apos;&quot;\"/>", 0},
      {"<M a=\"&am\" b=\"&x;\"/>", "<M a=\"&amp;am\" b=\"&amp;x;\"/>", 0},
      // Quotes in element text and comments are not values: the category
      // name keeps its quote and the next tag stays intact.
      {"<C>say \"hi<C a=\"<\"/></C>", "<C>say \"hi<C a=\"&lt;\"/></C>", 0},
      {"<!-- \"a<b\" --><M a='x<y' b=\"1\"/>", "<!-- \"a<b\" --><M a='x<y' b=\"1\"/>", 0},
      {"<?xml version=\"1.0\"?><M a=\"&\"/>", "<?xml version=\"1.0\"?><M a=\"&amp;\"/>", 0},
      {"<M a=\"<\" b=\"open/>", "<M a=\"&lt;\" b=\"open/>", -2},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // The text is rewritten in place, so each case needs its own copy. In the case with status -2
    // the value of b never closes, yet the < in a, which comes before it, is already escaped and
    // stays so.
    QRXString text(c.in);
    EXPECT_EQ(doc.escapeAttrValues(text), c.rc);
    EXPECT_EQ(std::string(text.c_str()), c.out);
  }
}

TEST_F(DMBaseTest, reportsThroughItsErrorObject) {
  short rc = 1;
  Document doc(rc, "1208");
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(std::string(QRXString::getConverterName(doc.getConverter()).c_str()), "UTF-8");
  doc.exception(-2, QRX_MODELING, 1822, "0");
  EXPECT_EQ(doc.getErrorMsgId(), 1822);
  EXPECT_EQ(std::string(doc.getExternalMsgId().c_str()), "38M01");
  EXPECT_EQ(std::string(doc.getErrorMsg().c_str()).rfind("E 1822", 0), 0u);
  doc.resetErrorState();
  EXPECT_EQ(doc.getErrorMsgId(), 0);
}

TEST_F(DMBaseTest, withoutErrorObjectEverythingAnswersEmpty) {
  short rc = 1;
  Document doc(rc);
  doc.terminate();
  EXPECT_EQ(doc.init(), -2);
  doc.exception(-2, QRX_MODELING, 1822, "0");
  EXPECT_EQ(doc.getErrorMsgId(), 0);
  EXPECT_TRUE(doc.getErrorMsg().empty());
  EXPECT_TRUE(doc.getExternalMsgId().empty());
  EXPECT_EQ(doc.getConverter(), nullptr);
  EXPECT_EQ(doc.deleteConverter(nullptr), -2);
}

TEST_F(DMBaseTest, unknownCodePageGivesItsStatus) {
  // Starts at 0, the value of success, so the -2 below can only come from the constructor. The
  // document can still be asked for its message afterwards.
  short rc = 0;
  Document doc(rc, "no-such-code-page");
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(doc.getErrorMsgId(), 1601);
}

}  // namespace
