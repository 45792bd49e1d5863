// The regression reader over tables kept out of the DOM (the kernels' open)
// makes the same model as over a whole DOM (the import's check, which takes
// the facts pass's parse): status, messages with their arguments in order,
// the trace of the read with the model's dump, every table's figures and
// fields, and the tables' values for records with valid, missing and
// unknown values. Checked on the sample and on PMML 1.1, 2.0 and 2.1
// models written by hand: regression and classification, numeric,
// categorical and interaction terms, refusals, and tables holding elements
// of their own or of the document's.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QRXDOMDocument.h"
#include "QRXNumericField.h"
#include "regression_test_support.h"

namespace {

// The four ways one text is read. whole parses everything into the DOM; kept leaves out the
// RegressionTable elements; fields leaves out what kRkOpenRules lists, pairs of an element and the
// one enclosing it, ended by a null pointer. These three parse first and then call readDocument,
// while open hands the bytes to loadPMML, which parses and reads by itself.
enum class RkParse { whole, kept, fields, open };

// What the open keeps out of the DOM: the tables and the dictionary's and
// the schema's fields.
const char* const kRkOpenRules[] = {"RegressionTable", "RegressionModel", "DataField", "DataDictionary",
                                    "MiningField", "MiningSchema", nullptr};

// Makes a double comparable as text. Seventeen significant digits are enough to tell any two
// different doubles apart, so 0.1 comes out as 0.10000000000000001 and a difference in the last
// bit shows up as a different string. The missing marker is tested first, by exact equality, and
// becomes a word instead of a number.
std::string rkNumber(double v) {
  if (v == QRX_MISSING_REAL) return "missing";
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

// The lines of a trace or message file without time stamps and thread
// ids; of a trace only its entries.
std::string rkLines(const std::string& text, bool trace) {
  // Takes out what differs between two runs of the same read, so that the rest can be compared as
  // plain text. Lines keep their order, since the order of messages and trace entries is part of
  // what is checked.
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    // Thread lines and blank lines go in both kinds of file, before the prefix is looked at.
    if (line.empty() || line.find("TID: ") != std::string::npos) continue;
    const size_t close = line.find(") ");
    if (line[0] == '(' && close != std::string::npos) {
      // Keeps what stands between the opening parenthesis and the first comma, drops the rest of
      // the parenthesis and keeps the text after it with its leading space. "(12,ab) text" has its
      // comma at 3 and its closing parenthesis at 6, so "12" and " text" are joined to "12 text".
      line = line.substr(1, line.find(',') - 1) + line.substr(close + 1);
    } else if (trace) {
      // Without the parenthesised prefix a line is no trace entry and is dropped. In a message
      // file the same line is kept unchanged, because a message may run over several lines.
      continue;
    }
    out += line + "\n";
  }
  return out;
}

// Reads the file as bytes, with no line end translation. A file that can't be opened gives an
// empty string and no error, so callers that need the file have to test for that themselves.
std::string rkSlurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fixture that turns everything observable about one read into a single string: status, messages,
// trace, fields, tables and predictions. Tests then compare strings, so a new property is covered
// for every test once describe or describeFields prints it.
class RegressionKeptReaderTest : public RegressionTest {
 protected:
  // The base set-up comes first, as the log path is taken from te. Message instances left from
  // before are closed until none exists, because init is to start a new one that writes to
  // messages.log, the file read() cuts its messages from.
  void SetUp() override {
    RegressionTest::SetUp();
    // Every message goes to a file of its own, in order, with its arguments.
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    // The converter is needed for the init call and is released right after it.
    UConverter* conv = QRXString::createConverter("UTF-8");
    // A failed assertion here ends the set-up, and the test body is then not run. Going on without
    // the log would compare empty message texts, which are alike whatever the reader said.
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_UDF, "test", QRXCallId(), nullptr, te.file("messages.log").c_str(),
                              nullptr, nullptr, conv, nullptr));
    QRXString::deleteConverter(conv);
    // Tracing starts after the message set-up, so the entries read() looks at come from a process
    // already logging to the test's file.
    traceTo("ALL");
  }

  // All a read said and made of the text.
  std::string read(const std::string& pmml, RkParse how) {
    // Both logs grow over all the reads of a test. Their lengths before this read mark where its
    // own output begins, and only that tail is compared; otherwise each later read would carry the
    // output of the earlier ones and differ from them.
    const std::string messagesBefore = rkSlurp(te.file("messages.log"));
    const std::string traceBefore = traceText();
    // A new model for each read, so nothing of an earlier parse can make a later one look right.
    QRXRegressionModel model;
    QRXDMemData data(reinterpret_cast<const unsigned char*>(pmml.data()), static_cast<uint32_t>(pmml.size()),
                     "test");
    QRXLangContext context;
    short status = 0;
    if (how == RkParse::open) {
      status = model.loadPMML(&data, &context);
    } else {
      QRXDOMDocument document;
      // All three parses fill the same kind of document and share the readDocument call below, so
      // a difference between them comes from what was left out of the DOM.
      status = how == RkParse::whole ? QRXDOMDocument::parseDocument(data, 0, &context, document)
               : how == RkParse::kept
                   ? QRXDOMDocument::parseKeeping(data, &context, "RegressionTable", "RegressionModel", document)
                   : QRXDOMDocument::parseKeeping(data, &context, kRkOpenRules, document);
      // A negative status is a failed parse and is reported as it is, with the model left unread.
      // Zero and positive values go on to the reader, whose status then replaces the parse's.
      if (status >= 0) status = model.readDocument(document);
    }
    // The status opens the text, which lets tests search for "status 0". The last message number
    // is taken here, before describe calls into the model and could change it.
    std::string out = "status " + std::to_string(status) + " last " + std::to_string(QRXMsg::getLastMessageNumber());
    // substr throws if the log has become shorter than it was before the read, so the log must
    // only be appended to while a test runs.
    out += "\nmessages:\n" + rkLines(rkSlurp(te.file("messages.log")).substr(messagesBefore.size()), false);
    // Cut before describe runs, so whatever describing and scoring trace is not in this text. It
    // isn't in the next read's either, since that one measures the log's length anew.
    out += "\ntrace:\n" + rkLines(traceText().substr(traceBefore.size()), true);
    // Done for a refused read too: what a failed read leaves in the model has to be the same for
    // every parse.
    describe(model, out);
    return out;
  }

  // The fields the dictionary and the schema made: kind, alias, values,
  // range, cycle, replacement, and the schema's indicators.
  static void describeFields(const QRXDBasicDescrStatsResult& result, std::string& out) {
    // Prints one field. Numeric fields show their values, limits and cycle as numbers, the others
    // show their values as bracketed texts, so that blanks at the ends of a value stay visible.
    // The replacement for missing values follows for both kinds, if there is one.
    const auto field = [&out](const QRXField* f) {
      out += std::string("\n field ") + f->getName() + " " + std::to_string(f->getFieldType()) + " alias " +
             f->getAlias() + " values " + std::to_string(f->getNbValues()) + ":";
      if (const auto* n = dynamic_cast<const QRXNumericField*>(f)) {
        // The returned array belongs to the caller, hence the unique_ptr. A null pointer means no
        // values and the loop is skipped.
        std::unique_ptr<QRXArray<double>> values(n->getAllRealValues());
        for (int32_t i = 0; values != nullptr && i < values->size(); ++i) out += " " + rkNumber((*values)[i]);
        // Starting from zero keeps the output the same from run to run if getLimits leaves a bound
        // unset. Its return value is printed as well, so an unset bound and a bound of 0 can be
        // told apart by it.
        double low = 0, high = 0;
        out += " limits " + std::to_string(n->getLimits(low, high)) + " " + rkNumber(low) + " " + rkNumber(high) +
               " cycle " + rkNumber(n->getCycleBegin()) + " " + rkNumber(n->getCycleLength());
      } else {
        // Both the array and each string in it are the caller's to free: the strings one by one
        // after printing, the array after the loop. A null array skips the loop, and deleting it
        // does nothing.
        QRXArray<char*>* texts = f->getAllStringValues();
        for (int32_t i = 0; texts != nullptr && i < texts->size(); ++i) {
          out += std::string(" [") + (*texts)[i] + "]";
          delete[] (*texts)[i];
        }
        delete texts;
      }
      const char* replacement = nullptr;
      if (f->getReplacementOfMissingValues(replacement)) out += std::string(" missing ") + replacement;
    };
    // The field lists stay with the result and are not freed here. A null list counts as an empty
    // one.
    for (int32_t i = 0; result.getContinuousFields() != nullptr && i < result.getContinuousFields()->size(); ++i) {
      field((*result.getContinuousFields())[i]);
    }
    for (int32_t i = 0; result.getDiscreteFields() != nullptr && i < result.getDiscreteFields()->size(); ++i) {
      field((*result.getDiscreteFields())[i]);
    }
    // Continuous indicators first, then discrete, each after its own heading. The heading is
    // printed for a null list too, so the two lists can't be mistaken for each other.
    for (const QRXArray<QRXFieldResIndicator>* indicators :
         {result.getContFieldIndicators(), result.getDiscFieldIndicators()}) {
      out += "\n indicators";
      for (int32_t i = 0; indicators != nullptr && i < indicators->size(); ++i) {
        out += " " + std::to_string((*indicators)[i]);
      }
    }
  }

  // Prints the fields, then the figures of the model, then every table in the model's order, and
  // last what the tables predict. The model isn't const because the scoring part prepares it and
  // sets values in its fields.
  static void describe(QRXRegressionModel& model, std::string& out) {
    describeFields(model.getStatisticsResult(), out);
    int noName = 0;
    const QRXString name = model.getModelName(noName);
    out += "\nmodel " + std::string(name.c_str()) + " " + std::to_string(noName) + " kind " +
           std::to_string(model.getKind()) + " norm " + std::to_string(model.getNormalization()) + " target " +
           model.getTargetFieldName().c_str() + " version " + model.getPMMLVersion().c_str() + " ordinal " +
           std::to_string(model.isOrdinalTarget()) + " priors " + std::to_string(model.hasPriorWeights());
    // A null pointer is a figure the document didn't give. It prints as "-" and so differs from a
    // figure of 0.
    for (const double* figure : {model.getRSquared(), model.getAdjustedRSquared()}) {
      out += " " + (figure != nullptr ? rkNumber(*figure) : std::string("-"));
    }
    out += " se " + rkNumber(model.getStandardError()) + " lag " + std::to_string(model.getDurbinWatsonLag());
    // The array is freed here at the end of the function, so it must outlive the scoring loop
    // below, which goes through the same fields.
    std::unique_ptr<QRXArray<QRXField*>> fields(model.getActiveFields());
    out += "\nfields";
    for (int32_t i = 0; fields != nullptr && i < fields->size(); ++i) {
      const QRXField* f = (*fields)[i];
      // A null name would be undefined behaviour in the string sum, so "?" stands in for it.
      out += std::string(" ") + (f->getName() != nullptr ? f->getName() : "?") + "/" +
             std::to_string(f->getFieldType());
    }
    for (const QRXRegressionTable& t : model.getTables()) {
      out += "\ntable " + std::string(t.getTargetCategory().c_str()) + " intercept " + rkNumber(t.getIntercept()) +
             " prior " + rkNumber(t.getPriorProbability()) + " weight " + rkNumber(t.getPriorWeight()) +
             " default " + rkNumber(t.getDefaultValue()) + " terms " + std::to_string(t.getNumberOfTerms()) +
             " highest " + std::to_string(t.getHighestExponent()) + " inputs";
      for (int32_t i = 0; t.getInputFields() != nullptr && i < t.getInputFields()->size(); ++i) {
        out += std::string(" ") + (*t.getInputFields())[i]->getName();
      }
    }
    // A refused model may have no fields or no tables. Then there is nothing to score, and the
    // text ends here for every parse alike.
    if (fields == nullptr || model.getTables().empty()) return;
    // Records over every field: numbers, missing numbers, known and
    // unknown categories.
    model.prepareForScoring();
    // Five numbers and five texts, matching the modulus and the number of records below; change
    // them together. "a" and "b" are the values that c has in kRkDictionary, and "A" checks that
    // case is treated alike.
    const double numbers[] = {1.5, -2.0, 0.0, 1000.25, QRX_MISSING_REAL};
    const char* const texts[] = {"a", "b", "zzz", "A", ""};
    for (int record = 0; record < 5; ++record) {
      for (int32_t i = 0; i < fields->size(); ++i) {
        QRXField* f = (*fields)[i];
        // Shifts the choice by one for each field, so neighbouring fields get different entries
        // and each field sees all five over the five records. In record 3, field 1 gets entry 4, a
        // missing number or the last text, and field 2 gets entry 0, 1.5 or "a".
        const int pick = (record + i) % 5;
        if (dynamic_cast<QRXNumericField*>(f) != nullptr) {
          // A null pointer is how setNumber is told that the value is missing; the marker itself
          // is not handed over as a number.
          setNumber(f, numbers[pick] == QRX_MISSING_REAL ? nullptr : &numbers[pick]);
        } else {
          setText(f, texts[pick]);
        }
      }
      out += "\nrecord " + std::to_string(record);
      // The tables are given no record: they take the values from the fields set just above, so
      // setting must be complete before the first prediction.
      for (QRXRegressionTable& t : model.getTables()) {
        out += " " + rkNumber(t.predict(1)) + (t.usesPrior() ? "p" : "") + (t.usesDefault() ? "d" : "");
      }
    }
  }

  // The whole DOM's read, the keeping parse's and the open's are one; the
  // keeping parse's own read only when the tables hold nothing the document
  // is searched for.
  void expectSame(const std::string& pmml, const std::string& what, bool keptAlike = true) {
    // The whole parse is the measure for the other ways. The checks are EXPECTs, so one that fails
    // doesn't hide the next, and each prints the case's name and its document.
    const std::string whole = read(pmml, RkParse::whole);
    EXPECT_EQ(whole, read(pmml, RkParse::open)) << what << "\n" << pmml;
    if (keptAlike) {
      EXPECT_EQ(whole, read(pmml, RkParse::kept)) << what << "\n" << pmml;
      EXPECT_EQ(whole, read(pmml, RkParse::fields)) << what << "\n" << pmml;
    }
  }
};

// The dictionary of the 1.1 documents. It has two continuous inputs, one of them with a
// significance, a categorical input with the values "a" and "b", and the target y that rkVersion11
// names in targetVariableName.
const char* const kRkDictionary =
    "<DataDictionary numberOfFields=\"4\">"
    "<DataField name=\"x\" optype=\"continuous\"/>"
    "<DataField name=\"z\" optype=\"continuous\" x-significance=\"0.25\"/>"
    "<DataField name=\"c\" optype=\"categorical\"><Value value=\"a\"/><Value value=\"b\"/></DataField>"
    "<DataField name=\"y\" optype=\"continuous\"/></DataDictionary>";

// A 1.1 document: no mining schema is needed, the model makes its fields.
std::string rkVersion11(const std::string& body, const std::string& app = "") {
  // The Application element is written only when app is given, so the same body can be read with
  // and without a named producer.
  return std::string("<PMML version=\"1.1\"><Header copyright=\"c\">") +
         (app.empty() ? "" : "<Application name=\"" + app + "\" version=\"1\"/>") + "</Header>" + kRkDictionary +
         "<RegressionModel modelName=\"old\" targetVariableName=\"y\">" + body + "</RegressionModel></PMML>";
}

// One table with every kind of term: x twice, with exponents 1 and 3 and different means, z with
// exponent 2 and no mean, two values of c, and the interaction of x and z. Exponents and the
// intercept are spelled out because 2.0 documents use this table too, and refusalsSayTheSame
// expects 2.0 to refuse a table without them.
const char* const kRkTerms =
    "<RegressionTable intercept=\"1.25\">"
    "<NumericPredictor name=\"x\" exponent=\"1\" coefficient=\"2\" mean=\"0.5\"/>"
    "<NumericPredictor name=\"x\" exponent=\"3\" coefficient=\"-0.125\" mean=\"1.5\"/>"
    "<NumericPredictor name=\"z\" exponent=\"2\" coefficient=\"0.75\"/>"
    "<CategoricalPredictor name=\"c\" value=\"a\" coefficient=\"3\"/>"
    "<CategoricalPredictor name=\"c\" value=\"b\" coefficient=\"-1\"/>"
    "<PredictorTerm coefficient=\"0.5\"><FieldRef field=\"x\"/><FieldRef field=\"z\"/></PredictorTerm>"
    "</RegressionTable>";

// One class of a classification model. std::to_string writes six decimals, so ("B", 0.5, 1.0)
// gives intercept "0.500000", slope "1.000000" and, at half the slope, "0.500000" for the value b
// of c.
std::string rkClassTable(const char* category, double intercept, double slope) {
  return std::string("<RegressionTable targetCategory=\"") + category + "\" intercept=\"" +
         std::to_string(intercept) + "\"><NumericPredictor name=\"x\" coefficient=\"" + std::to_string(slope) +
         "\"/><CategoricalPredictor name=\"c\" value=\"b\" coefficient=\"" + std::to_string(slope / 2) +
         "\"/></RegressionTable>";
}

// The classes stand in the order B, A, C, unlike the A, B, C of the targets used below, so a table
// matched to its class by position would show. C has zero for its intercept and both coefficients.
const std::string kRkClassTables = rkClassTable("B", 0.5, 1.0) + rkClassTable("A", -0.25, 2.0) +
                                   rkClassTable("C", 0.0, 0.0);

// Goes in the place of kRegression21 as the attributes of a model; the tables to go with it need a
// targetCategory.
const char* const kRkClassification =
    "functionName=\"classification\" targetFieldName=\"y\" normalizationMethod=\"softmax\"";

}  // namespace

TEST_F(RegressionKeptReaderTest, sampleRegressionReadsAlike) {
  const std::string text = rkSlurp(std::string(qrxTestDataDir()) + "/../../samples/spend_regression.pmml");
  // Without this check a sample that isn't found would pass the comparison, as all four reads
  // would agree on an empty text.
  ASSERT_FALSE(text.empty());
  expectSame(text, "sample");
  // Likeness alone would hold if every parse refused the sample, so the status is checked as well.
  EXPECT_NE(std::string::npos, read(text, RkParse::open).find("status 0"));
}

TEST_F(RegressionKeptReaderTest, modelsOfEveryVersionReadAlike) {
  // The priors are 0.5, 0.25 and 0.25, which add up to 1, and differ between A and B so that
  // mixed-up classes change the printed priors.
  const std::string targets =
      "<Targets><Target field=\"y\" optype=\"categorical\"><TargetValue value=\"A\" priorProbability=\"0.5\"/>"
      "<TargetValue value=\"B\" priorProbability=\"0.25\"/><TargetValue value=\"C\" priorProbability=\"0.25\"/>"
      "</Target></Targets>";
  // Two different figures, 0.75 and 0.625, so that exchanging the plain and the adjusted one would
  // be seen.
  const std::string quality =
      "<Extension><X-modelQuality><x-rSquared x-rSquared=\"0.75\"/>"
      "<x-adjustedRSquared x-adjustedRSquared=\"0.625\"/></X-modelQuality></Extension>";
  const struct {
    const char* what;
    std::string pmml;
  } cases[] = {
      {"2.1 regression, every kind of term", regressionPMML("2.1", kRegression21, kRkTerms)},
      {"2.1 regression without intercept and exponents",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable><NumericPredictor name=\"z\" coefficient=\"4\" mean=\"2\"/>"
                      "<NumericPredictor name=\"x\" coefficient=\"0\"/></RegressionTable>")},
      {"2.1 regression with quality figures", regressionPMML("2.1", kRegression21, kRkTerms, "", quality)},
      {"2.1 regression of the system itself", regressionPMML("2.1", kRegression21, kRkTerms, "Bralto Miner")},
      {"2.1 classification with targets",
       regressionPMML("2.1", kRkClassification, targets + kRkClassTables, "", "", "categorical")},
      {"2.1 classification, logit, without targets",
       regressionPMML("2.1", "functionName=\"classification\" targetFieldName=\"y\" normalizationMethod=\"logit\"",
                      kRkClassTables, "", "", "categorical")},
      {"2.0 linear", regressionPMML("2.0", kRegression20, kRkTerms)},
      {"2.0 linear of the system itself", regressionPMML("2.0", kRegression20, kRkTerms, "Bralto Miner")},
      {"2.0 stepwise polynomial",
       regressionPMML("2.0", "modelType=\"stepwisePolynomialRegression\" targetFieldName=\"y\"", kRkTerms)},
      {"2.0 logistic",
       regressionPMML("2.0", "modelType=\"logisticRegression\" targetFieldName=\"y\" normalizationMethod=\"simplemax\"",
                      "<RegressionTable targetCategory=\"A\" intercept=\"1\"><NumericPredictor name=\"x\" "
                      "exponent=\"1\" coefficient=\"1\"/></RegressionTable><RegressionTable targetCategory=\"B\" "
                      "intercept=\"0\"><NumericPredictor name=\"z\" exponent=\"2\" coefficient=\"0.5\"/>"
                      "</RegressionTable>",
                      "", "", "categorical")},
      {"1.1 numeric and categorical",
       rkVersion11("<RegressionTable intercept=\"2\"><NumericPredictor name=\"x\" exponent=\"2\" "
                   "coefficient=\"1.5\" mean=\"3\"/><NumericPredictor name=\"z\" exponent=\"1\" coefficient=\"-1\"/>"
                   "<CategoricalPredictor name=\"c\" value=\"a\" coefficient=\"0.5\"/></RegressionTable>")},
      {"1.1 of the system itself",
       rkVersion11("<RegressionTable intercept=\"2\"><NumericPredictor name=\"x\" exponent=\"2\" "
                   "coefficient=\"1.5\" mean=\"3\"/></RegressionTable>",
                   "Bralto Miner")},
      {"indented, with comments and blanks",
       regressionPMML("2.1", kRegression21,
                      "\n  <RegressionTable intercept=\" 3 \">\n    <!-- the slope -->\n    "
                      "<NumericPredictor name=\"x\" coefficient=\"2\"/>\n    <?note here?>\n  "
                      "<CategoricalPredictor name=\"c\" value=\"b\" coefficient=\"1\"/>\n  </RegressionTable>\n")},
      {"an empty mean",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable><NumericPredictor name=\"x\" coefficient=\"2\" mean=\"\"/>"
                      "</RegressionTable>")},
      {"a table with an empty extension",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable intercept=\"1\"><Extension/><NumericPredictor name=\"x\" "
                      "coefficient=\"2\"/></RegressionTable>")},
      {"a table inside a table",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable intercept=\"1\"><NumericPredictor name=\"x\" coefficient=\"2\"/>"
                      "<RegressionTable intercept=\"5\"><NumericPredictor name=\"z\" coefficient=\"1\"/>"
                      "</RegressionTable></RegressionTable>")},
  };
  // Only likeness is asked for here, not an outcome: a case such as the empty mean or the table
  // inside a table may be accepted or refused, as long as every parse does the same.
  for (const auto& c : cases) expectSame(c.pmml, c.what);
}

TEST_F(RegressionKeptReaderTest, refusalsSayTheSame) {
  // Each case breaks one thing, so the message compared belongs to that one cause. The missing
  // intercept and the missing exponent are tried in both 2.0 and 1.1.
  const struct {
    const char* what;
    std::string pmml;
  } cases[] = {
      {"2.0 without intercept",
       regressionPMML("2.0", kRegression20,
                      "<RegressionTable><NumericPredictor name=\"x\" exponent=\"1\" coefficient=\"2\"/>"
                      "</RegressionTable>")},
      {"2.0 without exponent",
       regressionPMML("2.0", kRegression20,
                      "<RegressionTable intercept=\"0\"><NumericPredictor name=\"x\" coefficient=\"2\"/>"
                      "</RegressionTable>")},
      {"2.1 exponent 0",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable><NumericPredictor name=\"x\" exponent=\"0\" coefficient=\"2\"/>"
                      "</RegressionTable>")},
      {"2.1 coefficient no number",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable><NumericPredictor name=\"x\" coefficient=\"two\"/></RegressionTable>")},
      {"2.1 intercept no number",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable intercept=\"1,5\"><NumericPredictor name=\"x\" coefficient=\"2\"/>"
                      "</RegressionTable>")},
      {"2.1 mean no number",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable><NumericPredictor name=\"x\" coefficient=\"2\" mean=\"m\"/>"
                      "</RegressionTable>")},
      {"2.1 categorical without value",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable><CategoricalPredictor name=\"c\" coefficient=\"2\"/></RegressionTable>")},
      {"2.1 field reference without field",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable><PredictorTerm coefficient=\"1\"><FieldRef name=\"x\"/></PredictorTerm>"
                      "</RegressionTable>")},
      {"2.1 predictor of an unknown field",
       regressionPMML("2.1", kRegression21,
                      "<RegressionTable><NumericPredictor name=\"nope\" coefficient=\"2\"/></RegressionTable>")},
      {"2.1 without tables", regressionPMML("2.1", kRegression21, "")},
      {"2.1 unknown normalization",
       regressionPMML("2.1", std::string(kRegression21) + " normalizationMethod=\"\"", kRkTerms)},
      {"2.1 unknown function",
       regressionPMML("2.1", "functionName=\"clustering\" targetFieldName=\"y\"", kRkTerms)},
      {"2.1 targets naming a class without table",
       regressionPMML("2.1", kRkClassification,
                      "<Targets><Target field=\"y\"><TargetValue value=\"D\"/></Target></Targets>" + kRkClassTables,
                      "", "", "categorical")},
      {"2.0 SAS mode", regressionPMML("2.0", std::string(kRegression20) + " x-sASMode=\"true\"", kRkTerms)},
      {"version 2.2", regressionPMML("2.2", kRegression21, kRkTerms)},
      {"1.1 without exponent",
       rkVersion11("<RegressionTable intercept=\"2\"><NumericPredictor name=\"x\" coefficient=\"1.5\"/>"
                   "</RegressionTable>")},
      {"1.1 without intercept",
       rkVersion11("<RegressionTable><NumericPredictor name=\"x\" exponent=\"1\" coefficient=\"1.5\"/>"
                   "</RegressionTable>")},
      {"1.1 with two tables",
       rkVersion11("<RegressionTable intercept=\"2\"/><RegressionTable intercept=\"3\"/>")},
  };
  for (const auto& c : cases) {
    expectSame(c.pmml, c.what);
    // Makes sure that the case really is a refusal; without it a model accepted by every parse
    // would pass. Asking the open is enough, as expectSame has compared it with the others.
    EXPECT_EQ(std::string::npos, read(c.pmml, RkParse::open).find("status 0")) << c.what;
  }
}

// A DataField without name stops the lookup of every field after it; the
// fields before it are found.
TEST_F(RegressionKeptReaderTest, dictionaryLookupsStopAtAFieldWithoutName) {
  // x stands before the nameless field and z after it, and the mining schema names both, so the
  // only thing that sets the two apart is their place in the dictionary.
  const auto document = [](const std::string& predictors) {
    return "<PMML version=\"2.1\"><Header/><DataDictionary><DataField name=\"x\" optype=\"continuous\" "
           "x-significance=\"0.5\"/><DataField optype=\"continuous\"/><DataField name=\"z\" "
           "optype=\"continuous\"/></DataDictionary><RegressionModel " +
           std::string(kRegression21) +
           "><MiningSchema><MiningField name=\"x\"/><MiningField name=\"z\"/></MiningSchema>"
           "<RegressionTable>" +
           predictors + "</RegressionTable></RegressionModel></PMML>";
  };
  // Two cases, not three: the last two literals have no comma between them and join into one. The
  // first case uses x alone, the second also z, which lies behind the nameless field.
  for (const char* predictors : {"<NumericPredictor name=\"x\" coefficient=\"2\"/>",
                                 "<NumericPredictor name=\"x\" coefficient=\"2\"/>"
                                 "<NumericPredictor name=\"z\" coefficient=\"2\"/>"}) {
    expectSame(document(predictors), predictors);
  }
}

// Elements the reader searches the whole document for, or reads from the
// DOM, inside a table: the open reads such a document whole.
TEST_F(RegressionKeptReaderTest, tablesHoldingTheDocumentsElementsAreReadWhole) {
  // The statistics sit in an extension of the table, so a parse that keeps tables out of the DOM
  // has no such nodes for a search of the document to find.
  const std::string stats =
      "<RegressionTable intercept=\"1\"><Extension><ModelStats><UnivariateStats field=\"c\">"
      "<DiscrStats><Array n=\"2\" type=\"string\">a b</Array></DiscrStats></UnivariateStats></ModelStats>"
      "</Extension><NumericPredictor name=\"x\" coefficient=\"2\"/></RegressionTable>";
  const std::string quality =
      "<RegressionTable intercept=\"1\"><Extension><X-modelQuality><x-rSquared x-rSquared=\"0.5\"/>"
      "</X-modelQuality></Extension><NumericPredictor name=\"x\" coefficient=\"2\"/></RegressionTable>";
  // The last argument leaves out the two keeping parses, which can't be expected to agree here;
  // the open still has to match the whole DOM.
  expectSame(regressionPMML("2.1", kRegression21, stats), "model statistics in a table", false);
  expectSame(regressionPMML("2.1", kRegression21, quality), "quality figures in a table", false);
  // One X-modelQuality in the table and an empty one outside it, so a search that misses the
  // table's finds the other instead.
  expectSame(regressionPMML("2.1", kRegression21, quality, "", "<Extension><X-modelQuality/></Extension>"),
             "quality figures twice", false);
  // Two ModelStats: the dictionary's reader says so.
  const std::string twice = regressionPMML("2.1", kRegression21, "<ModelStats/>" + stats);
  expectSame(twice, "model statistics twice", false);
  // Shows that the case tells the parses apart. If keeping the table out made no difference, the
  // open would match the whole DOM even without reading such a document whole, and the test would
  // prove nothing.
  EXPECT_NE(read(twice, RkParse::whole), read(twice, RkParse::kept));
  EXPECT_NE(std::string::npos, read(twice, RkParse::open).find("2498"));
}

// The dictionary's and the schema's fields kept out of the DOM read as DOM
// nodes do: values and their properties, intervals and closures, missing
// names and optypes, duplicates, extensions beside and inside the fields
// (fields in an extension of the dictionary too), in every version.
TEST_F(RegressionKeptReaderTest, dictionariesAndSchemasReadAlike) {
  // Adds what every case needs around its fields: the target y in dictionary and schema, and a
  // table with a term for x. The exponent is written out so that the same table serves the 2.0
  // cases. A case's own fields must therefore include x.
  const auto document = [](const std::string& version, const std::string& fields, const std::string& schema,
                           const std::string& attributes = kRegression21) {
    return "<PMML version=\"" + version + "\"><Header copyright=\"c\"/><DataDictionary>" + fields +
           "<DataField name=\"y\" optype=\"continuous\"/></DataDictionary><RegressionModel " + attributes +
           "><MiningSchema>" + schema +
           "<MiningField name=\"y\" usageType=\"predicted\"/></MiningSchema><RegressionTable intercept=\"1\">"
           "<NumericPredictor name=\"x\" exponent=\"1\" coefficient=\"2\"/></RegressionTable>"
           "</RegressionModel></PMML>";
  };
  // Plain forms of x for cases about something else. Cases that give x children of its own write
  // the whole element instead, since adding this one would declare x twice, which is a case by
  // itself.
  const std::string x = "<DataField name=\"x\" optype=\"continuous\"/>";
  const std::string mx = "<MiningField name=\"x\"/>";
  // The children and attributes here are read from kept text in two of the parses and from nodes
  // in the whole one. The escaped displayName of the nameless field is there for that reason: its
  // entities have to be resolved the same way on both paths.
  const struct {
    const char* what;
    std::string pmml;
  } cases[] = {
      {"categorical values with properties",
       document("2.1",
                x + "<DataField name=\"c\" optype=\"categorical\" displayName=\"Colour\"><Value value=\"r\" "
                    "displayValue=\"red\"/><Value value=\"g\" property=\"valid\"/><Value value=\"?\" "
                    "property=\"missing\"/><Value value=\"bad\" property=\"invalid\"/><Value value=\"q\" "
                    "property=\"odd\"/></DataField>",
                mx + "<MiningField name=\"c\" missingValueReplacement=\"r\"/>")},
      {"numeric discrete values, cyclic",
       document("2.1",
                x + "<DataField name=\"d\" optype=\"ordinal\" x-isNumeric=\"1\" isCyclic=\"1\"><Value value=\"3\"/>"
                    "<Value value=\"1\"/><Value value=\"7\"/></DataField>",
                mx + "<MiningField name=\"d\"/>")},
      {"intervals and closures",
       document("2.1",
                "<DataField name=\"x\" optype=\"continuous\"><Interval closure=\"closedOpen\" leftMargin=\"0\" "
                "rightMargin=\"5\"/><Interval closure=\"openClosed\" leftMargin=\"5\" rightMargin=\"9\"/>"
                "</DataField><DataField name=\"w\" optype=\"continuous\" isCyclic=\"1\"><Interval "
                "closure=\"closedClosed\" leftMargin=\"0\" rightMargin=\"360\"/></DataField>"
                "<DataField name=\"v\" optype=\"continuous\"><Interval leftMargin=\"1\"/><Interval "
                "closure=\"sideways\" rightMargin=\"2\"/></DataField>",
                mx + "<MiningField name=\"w\" lowValue=\"1\" highValue=\"300\" outliers=\"asMissingValues\"/>"
                     "<MiningField name=\"v\" usageType=\"supplementary\"/>")},
      {"values beside intervals",
       document("2.1",
                "<DataField name=\"x\" optype=\"continuous\"><Value value=\"n\" property=\"missing\"/><Interval "
                "closure=\"openOpen\" leftMargin=\"-1\" rightMargin=\"1\"/></DataField>",
                mx)},
      {"a date type and a taxonomy",
       document("2.1",
                x + "<DataField name=\"t\" optype=\"continuous\" dataType=\"dateDaysSince[1960]\"/><DataField "
                    "name=\"k\" optype=\"categorical\" taxonomy=\"tax\"><Value value=\"a\"/></DataField>",
                mx + "<MiningField name=\"t\"/><MiningField name=\"k\"/>")},
      {"a DataField without name",
       document("2.1", x + "<DataField optype=\"categorical\" displayName=\"a&amp;b &lt; &quot;c&quot;\"/>", mx)},
      {"a DataField without optype", document("2.1", x + "<DataField name=\"q\"/>", mx)},
      {"an unknown optype", document("2.1", x + "<DataField name=\"q\" optype=\"cyclic\"/>", mx)},
      {"a DataField twice", document("2.1", x + x, mx)},
      {"a MiningField twice", document("2.1", x, mx + mx)},
      {"a MiningField without name",
       document("2.1", x, mx + "<MiningField usageType=\"active\" lowValue=\"1\"/>")},
      {"a MiningField of no DataField", document("2.1", x, mx + "<MiningField name=\"nowhere\"/>")},
      {"extensions beside and inside the fields",
       document("2.1",
                "<Extension name=\"e\"><DataField name=\"inner\" optype=\"continuous\"/></Extension>" + x +
                    "<DataField name=\"c\" optype=\"categorical\"><Extension><Value value=\"deep\"/></Extension>"
                    "<Value value=\"a\"/></DataField>",
                "<Extension><MiningField name=\"c\"/></Extension>" + mx + "<MiningField name=\"c\">"
                    "<Extension/></MiningField>")},
      {"indented, with comments",
       document("2.1", "\n  <!-- x -->\n  " + x + "\n  <DataField name=\"c\" optype=\"categorical\">\n"
                "    <Value value=\"a\"/>\n  </DataField>\n", "\n  " + mx + "\n  <?pi?>\n  ")},
      {"PMML 2.0", document("2.0", x + "<DataField name=\"c\" optype=\"categorical\"><Value value=\"a\"/>"
                                       "</DataField>", mx + "<MiningField name=\"c\"/>", kRegression20)},
      {"PMML 2.0, a DataField without name", document("2.0", x + "<DataField/>", mx, kRegression20)},
      {"PMML 1.1",
       rkVersion11("<RegressionTable intercept=\"2\"><NumericPredictor name=\"x\" exponent=\"1\" "
                   "coefficient=\"1.5\"/></RegressionTable>")},
  };
  // No case holds an element the document is searched for, so all four reads are compared.
  for (const auto& c : cases) expectSame(c.pmml, c.what);
}

// A ModelStats inside a kept field is one more for the dictionary reader's
// search of the document: the open reads such a document whole.
TEST_F(RegressionKeptReaderTest, fieldsHoldingModelStatsAreReadWhole) {
  // The model's own statistics, beside the table and outside any kept element, so each parse has
  // them in the DOM.
  const std::string pmml = regressionPMML(
      "2.1", kRegression21,
      "<ModelStats><UnivariateStats field=\"c\"><DiscrStats><Array n=\"2\" type=\"string\">a b</Array>"
      "</DiscrStats></UnivariateStats></ModelStats>" + std::string(kRkTerms));
  // Must match, character for character, how regressionPMML writes the field x. If that changes,
  // find returns npos and replace throws, so the test fails instead of running on an unchanged
  // document.
  const std::string plain = "<DataField name=\"x\" optype=\"continuous\"/>";
  // Works on a copy, as pmml is still needed unchanged for the first comparison. The result holds
  // two ModelStats, the model's and the one now inside x.
  const std::string inField = std::string(pmml).replace(
      pmml.find(plain), plain.size(),
      "<DataField name=\"x\" optype=\"continuous\"><Extension><ModelStats/></Extension></DataField>");
  expectSame(pmml, "statistics of the model", true);
  expectSame(inField, "statistics in a field", false);
  // Compared with fields and not with kept: kept leaves out only the tables, so the ModelStats
  // inside x would still be in its DOM and nothing would differ.
  EXPECT_NE(read(inField, RkParse::whole), read(inField, RkParse::fields));
}
