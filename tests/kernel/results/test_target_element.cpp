/*
 * Checks how a Target element of a model document is read: its field name, its values with prior
 * probabilities and display texts, the default of a continuous target, the errors for missing or
 * bad attributes, and the trace line. The fixture parses a text into its document and returns the
 * root node, from which the element object is built. The constructor reports through its first
 * argument, 0 for success and -2 for a refusal.
 */
#include <string>

#include <gtest/gtest.h>

#include "QRXDOMDocument.h"
#include "QRXTargetElement.h"
#include "QRXTrace.h"
#include "test_trace_env.h"
#include "test_results_support.h"

namespace {

class TargetTest : public ResultTest {
 protected:
  const xercesc::DOMNode* load(const std::string& text) {
    // Kept in a member because the memory data below refers to the text by address and size.
    mvText = text;
    ctx.converter = QRXString::getDefaultConverter();
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(mvText.data()),
                           static_cast<uint32_t>(mvText.size()), "t");
    // A fatal assertion can't be used in a function that returns a value, so a parse failure is
    // recorded and the function goes on.
    EXPECT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc));
    return doc.getDOMDocumentElement();
  }
  QRXLangContext ctx;
  QRXDOMDocument doc;
  std::string mvText;
};

TEST_F(TargetTest, categoricalValuesWithPriors) {
  short rc = 1;
  QRXTargetElement t(rc, doc, load("<Target field=\"risk\" optype=\"categorical\">"
                                   "<TargetValue value=\"low\" dataPriorProbability=\"0.7\"/>"
                                   "<TargetValue value=\"mid\" rawDataValue=\"M\"/>"
                                   "<TargetValue value=\"high\" dataPriorProbability=\"0.1\" "
                                   "userPriorProbability=\"0.2\"/></Target>"));
  ASSERT_EQ(0, rc);
  EXPECT_STREQ("risk", t.getField().c_str());
  EXPECT_EQ(3, t.getNbOfValues());
  double p = -1;
  // The getters return 1 if the attribute was given and 0 if not; "mid" has no prior. Data and
  // user priors are separate: "high" has 0.1 and 0.2.
  EXPECT_EQ(1, t.getPriorProbability(0, p));
  EXPECT_EQ(0.7, p);
  EXPECT_EQ(0, t.getPriorProbability(1, p));
  EXPECT_EQ(1, t.getUserPriorProbability(2, p));
  EXPECT_EQ(0.2, p);
  QRXString v("unchanged");
  // Both indices just outside the range 0 to 2 are refused, and the output string keeps its
  // content.
  EXPECT_EQ(0, t.getValue(-1, v));
  EXPECT_EQ(0, t.getValue(3, v));
  EXPECT_STREQ("unchanged", v.c_str());
  EXPECT_EQ(1, t.getDisplayValue(1, v));
  EXPECT_STREQ("M", v.c_str());
  // Without a raw value the display text falls back to the value itself. The return of 0 therefore
  // doesn't mean that the string was left alone.
  EXPECT_EQ(0, t.getDisplayValue(0, v));
  EXPECT_STREQ("low", v.c_str());
}

TEST_F(TargetTest, continuousDefaultAndRefusals) {
  short rc = 1;
  QRXTargetElement t(rc, doc, load("<Target field=\"y\" optype=\"continuous\"><TargetValue defaultValue=\"2.5\"/>"
                                   "<TargetValue defaultValue=\"3.5\"/></Target>"));
  ASSERT_EQ(0, rc);
  double d = 0;
  EXPECT_EQ(1, t.getDefaultValue(d));
  // The later TargetValue replaces the default of the earlier one.
  EXPECT_EQ(3.5, d);
  QRXString v;
  EXPECT_EQ(0, t.getValue(0, v));

  // A missing attribute and an unknown content have different numbers, and both name the
  // attribute. Optype is case-sensitive, and a TargetValue of an ordinal target must have a value.
  const struct {
    const char* text;
    int32_t number;
    const char* arg;
  } refused[] = {
      {"<Target optype=\"continuous\"/>", 2531, "field"},
      {"<Target field=\"y\"/>", 2531, "optype"},
      {"<Target field=\"y\" optype=\"Categorical\"/>", 2537, "optype"},
      {"<Target field=\"y\" optype=\"ordinal\"><TargetValue/></Target>", 2531, "value"},
  };
  for (const auto& c : refused) {
    QRXTargetElement bad(rc, doc, load(c.text));
    EXPECT_EQ(-2, rc) << c.text;
    EXPECT_EQ(c.number, lastNumber()) << c.text;
    EXPECT_EQ(c.arg, lastArg1()) << c.text;
  }
}

TEST_F(TargetTest, readingIsTracedAtTheHighestLevelOnly) {
  // Starts in the middle of the line, so what the trace puts before it doesn't matter.
  const std::string kLine = ") read <Target> element...\n";
  for (const char* level : {"ALL", "MOST"}) {
    TraceEnvironment te;
    // The trace is shut down before the environment is changed and fetched again afterwards, so
    // that the file and level of this round apply.
    QRXTrace::exit();
    te.env.set("QRX_TRACEFILE", te.file("target.log"));
    te.env.set("QRX_TRACELEVEL", level);
    // Flushing is needed because the file is read while the trace is still open.
    QRXTrace::getInstance().setFlush(1);
    short rc = 1;
    QRXTargetElement t(rc, doc, load("<Target field=\"y\" optype=\"continuous\"/>"));
    EXPECT_EQ(0, rc);
    const std::string log = readFile(te.file("target.log"));
    QRXTrace::exit();
    // The line must appear for ALL and must be absent for MOST.
    EXPECT_EQ(std::string(level) == "ALL", log.find(kLine) != std::string::npos) << level << log;
  }
}

}  // namespace
