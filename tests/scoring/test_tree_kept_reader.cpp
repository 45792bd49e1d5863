// The tree reader over nodes kept out of the DOM (the kernels' open) builds
// the same tree as over a whole DOM (build and test runs): features,
// dictionaries in index order, every node's label, counts, split and
// predicate, and the same status and message for trees it refuses. Checked
// on the sample, on trees written as other producers and this system write
// them (PMML 1.1, 2.0 and 2.1, indented or not, with comments and CDATA
// where a reader of element content meets them) and on generated trees.
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "QRXDOMDocument.h"
#include "QRXDTreeDOM.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXTreeTexts.h"
#include "SPRINTClassifier.h"
#include "TreeClassifierGlobal.h"
#include "tree_kernel_support.h"

namespace {

// Narrows a parser string to one byte per code unit, so that it can go into the compared text. A
// null pointer gives the same empty result as an empty string, and each unit from 0x80 up becomes
// '?', so two names that differ only in such characters are not told apart.
std::string krText(const XMLCh* s) {
  std::string out;
  for (; s != nullptr && *s != 0; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
  return out;
}

// A predicate element with the attributes the readers look at, its Array
// content and its element children.
void krDescribe(const TreeElement& e, const QRXDOMDocument& document, std::string& out) {
  // A predicate that is absent leaves a mark of its own, so it can't be mistaken for a present
  // element without attributes or children.
  if (!e) {
    out += "-";
    return;
  }
  out += "<" + krText(e.name());
  // All five names are written for each element, whatever its kind, so an attribute that only one
  // way of parsing delivers changes the text.
  for (const char* a : {"field", "operator", "value", "booleanOperator", "n"}) {
    out += std::string(" ") + a + "=" + krText(e.attribute(a));
  }
  if (e.named("Array")) {
    // The pointer starts as null because the loop and the delete below also run when contentArray
    // hands back no array. An array that is handed back belongs to this block. The call's status
    // is written as well, so a failed reading must fail alike for each way of parsing.
    QRXArray<QRXString>* values = nullptr;
    out += " array " + std::to_string(e.contentArray(document, values)) + ":";
    for (int32_t i = 0; values != nullptr && i < values->numberOfElements(); ++i) {
      out += "[" + std::string((*values)[i].c_str()) + "]";
    }
    delete values;
  }
  out += ">";
  // Goes down through the children in document order. The closing mark after them keeps nesting
  // visible: without it, a child and a following sibling would give the same text.
  for (TreeElement c = e.firstElement(); c; c = c.nextElement()) krDescribe(c, document, out);
  out += "</>";
}

// Writes a node, then its children between the same braces, so the text shows the shape of the
// tree as well as its contents. `classes` bounds the reading of the node's count array and
// therefore has to be the class count of the classifier the tree came from.
void krDescribe(const QRXDTreeNodeCl* n, int32_t classes, const QRXDOMDocument& document, std::string& out) {
  if (n == nullptr) {
    out += "null";
    return;
  }
  out += "{" + std::to_string(n->label()) + (n->restOfChildren() ? " rest" : "") + " counts";
  for (int32_t c = 0; c < classes; ++c) out += " " + std::to_string(n->modelClassCounts()[c]);
  // A node without a test adds nothing here. A test without a feature is written with -1 in place
  // of the feature number, so the missing link itself is compared and not followed.
  if (const QRXDTreeTestCondition* t = n->test()) {
    out += " test " + std::to_string(t->feature() != nullptr ? t->feature()->number() : -1) + " " +
           std::to_string(t->threshold());
    // The set is walked only if the test has one. Its members go out in stored order, so the same
    // members in another order count as a difference.
    for (int32_t i = 0; t->set() != nullptr && i < t->set()->actSize(); ++i) out += " " + std::to_string((*t->set())[i]);
  }
  out += " predicate ";
  krDescribe(n->predicate(), document, out);
  out += " last ";
  krDescribe(n->lastPredicate(), document, out);
  // Children are taken by index, so two trees with the same children in a different order do not
  // compare equal.
  for (int32_t i = 0; i < n->numChildren(); ++i) krDescribe(n->child(i), classes, document, out);
  out += "}";
}

// A whole DOM; the Nodes kept; the open's: the Nodes and the dictionary's
// and the schema's fields kept.
enum class KrParse { whole, nodes, fields };

// The names stand in pairs, first the element to keep and then the element it is found in, the
// same order in which tagNode and tagTreeModel are passed for KrParse::nodes. The null pointer
// ends the list, since no length is passed with it.
const char* const kKrOpenRules[] = {"Node", "TreeModel", "DataField", "DataDictionary",
                                    "MiningField", "MiningSchema", nullptr};

// Reduces a whole reading to one string, so that a single comparison covers statuses, features,
// dictionaries, tree and messages, and a failure prints both sides in full.
class TreeKeptReaderTest : public TreeKernelTest {
 protected:
  // Everything the reader made of the text, and what it said.
  std::string read(const std::string& pmml, KrParse how) {
    // Each reading gets its own settings and classifier, so no dictionary or tree of an earlier
    // reading can make two results look alike. The settings are declared before the classifier
    // that receives their address, and so are destroyed after it.
    TreeClassifierGlobal global;
    global.scoringMode = 1;
    global.keepUnknownCategories = 1;
    global.confidenceOutput = 1;
    short status = 0;
    SPRINTClassifier classifier(status, &global);
    // The text is parsed as big-endian UTF-16, so the size passed on is that of the converted
    // bytes and not that of `pmml`.
    bytes = utf16BE(pmml);
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<uint32_t>(bytes.size()), "pmml");
    QRXDOMDocument document;
    // Clears what an earlier reading reported; otherwise a reading that reports nothing would show
    // the message of the one before it.
    QRXMsg::resetMessage();
    const short parsed =
        how == KrParse::whole   ? QRXDOMDocument::parseDocument(data, 0, &ctx, document)
        : how == KrParse::nodes ? QRXDOMDocument::parseKeeping(data, &ctx, tree::tagNode, tree::tagTreeModel, document)
                                : QRXDOMDocument::parseKeeping(data, &ctx, kKrOpenRules, document);
    std::string out = "parse " + std::to_string(parsed);
    // Only a negative status stops here, and then the result consists of that status and the
    // message. A positive status of the parser still goes on to the tree reader.
    if (parsed >= 0) {
      int scoreDistributions = 1;
      // Receives an array from the reader through the reference and is deleted below. Starting
      // from null keeps that delete harmless when the reader sets nothing.
      QRXArray<QRXField*>* fields = nullptr;
      out += " read " + std::to_string(classifier.readTreeXML(document, scoreDistributions, 1, fields)) +
             " distributions " + std::to_string(scoreDistributions);
      delete fields;
      // A refused tree may leave no feature list at all, and the list may hold empty places. Both
      // are passed over, so the description also works after a reading that failed.
      for (int32_t f = 0; classifier.features() != nullptr && f < classifier.features()->actSize(); ++f) {
        const QRXDTreeFeature* feature = classifier.feature(f);
        if (feature == nullptr) continue;
        out += " feature " + std::string(feature->name().asQRXString().c_str()) + " " +
               std::to_string(feature->type());
        // Values are looked up by index from 0 upwards, so the text shows which code each category
        // got and not merely which categories exist. A feature without a table adds no values.
        const QRXDTreeHashTable* values = classifier.getFtrHashTable(status, f);
        for (int32_t i = 0; values != nullptr && i < values->size(); ++i) out += std::string(" ") + values->lookup(i);
      }
      out += " classes " + std::to_string(classifier.classCount()) + " ";
      // The root may be null after a refusal, which krDescribe writes as "null".
      krDescribe(classifier.root(), classifier.classCount(), document, out);
    }
    // The number alone would not show that a message names another field or value, so its four
    // arguments are compared too.
    out += " message " + std::to_string(lastNumber());
    for (const QRXString& a : {QRXMsg::getLastMessageArg1(), QRXMsg::getLastMessageArg2(),
                               QRXMsg::getLastMessageArg3(), QRXMsg::getLastMessageArg4()}) {
      out += std::string(" ") + a.c_str();
    }
    return out;
  }

  // The reading over the whole DOM is the reference for the other two. This proves only that the
  // three agree, not that the tree was accepted: a text refused in the same way three times
  // passes, so a test that needs an accepted tree has to look for "read 0" itself.
  void expectSame(const std::string& pmml, const std::string& what) {
    const std::string whole = read(pmml, KrParse::whole);
    EXPECT_EQ(whole, read(pmml, KrParse::nodes)) << what << "\n" << pmml;
    EXPECT_EQ(whole, read(pmml, KrParse::fields)) << what << "\n" << pmml;
  }
};

// One numeric field, one field with three categories and, at the end, the class field. The listed
// values come first in the dictionaries, so a and b have the class codes 0 and 1.
const std::vector<TreeField> krFields = {{"x", false, {}},
                                         {"c", true, {"low", "mid", "high"}},
                                         {"risk", true, {"a", "b"}}};

// krCounts(3, 1) gives a node three records of class a and one of class b. The values have to be
// those of the field risk in krFields, or they would enter the class dictionary as new ones.
std::string krCounts(int a, int b) {
  return "<ScoreDistribution value=\"a\" recordCount=\"" + std::to_string(a) +
         "\"/><ScoreDistribution value=\"b\" recordCount=\"" + std::to_string(b) + "\"/>";
}

}  // namespace

TEST_F(TreeKeptReaderTest, sampleTreeReadsAlike) {
  // Binary mode passes the bytes of the file on without any change of line ends.
  std::ifstream in(std::string(qrxTestDataDir()) + "/../../samples/risk_tree.pmml", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that could not be opened gives an empty text, which would be refused alike each time
  // and so pass the comparison.
  ASSERT_FALSE(text.str().empty());
  expectSame(text.str(), "sample");
  // Demands that the sample is really accepted, since expectSame would also be content with equal
  // refusals.
  EXPECT_NE(std::string::npos, read(text.str(), KrParse::fields).find("read 0"));
}

TEST_F(TreeKeptReaderTest, writtenFormsReadAlike) {
  // Leaves shared by several cases. Their predicate is True, so a case that needs a real split
  // writes its own child beside them.
  const std::string leafA = "<Node score=\"a\"><True/>" + krCounts(3, 1) + "</Node>";
  const std::string leafB = "<Node score=\"b\"><True/>" + krCounts(1, 4) + "</Node>";
  // `own` selects a model as this system writes it or one of another producer, which the reader
  // treats differently. `nodes` is only the part inside the TreeModel and may be empty or
  // malformed. No outcome is stated for a case, as the reading of the whole DOM supplies it.
  struct Case {
    const char* what;
    const char* version;
    bool own;
    std::string nodes;
  } cases[] = {
      {"other producer, simple predicates", "2.1", false,
       "<Node score=\"a\"><True/>" + krCounts(4, 5) +
           "<Node score=\"a\"><SimplePredicate field=\"x\" operator=\"lessOrEqual\" value=\"2.5\"/>" + krCounts(3, 1) +
           "</Node><Node score=\"b\"><SimplePredicate field=\"x\" operator=\"greaterThan\" value=\"2.5\"/>" +
           krCounts(1, 4) + "</Node></Node>"},
      {"PMML 1.1 names", "1.1", false,
       "<Node score=\"a\"><True/><Node score=\"a\"><Predicate field=\"c\" operator=\"equal\" value=\"mid\"/></Node>"
       "<Node score=\"b\"><CompoundPredicate booleanOperator=\"cascade\"><Predicate field=\"c\" operator=\"isMissing\"/>"
       "<True/></CompoundPredicate></Node></Node>"},
      {"PMML 2.0, a set with comments, CDATA and a category no field lists", "2.0", false,
       "<Node score=\"a\"><True/><Node score=\"a\"><SimpleSetPredicate field=\"c\" booleanOperator=\"isIn\">"
       "<Array n=\"2\" type=\"string\">low \"very high\"<!-- more --> zzz</Array></SimpleSetPredicate></Node>"
       "<Node score=\"b\"><SimpleSetPredicate field=\"c\" booleanOperator=\"isNotIn\"><Array n=\"1\" type=\"string\">"
       "<![CDATA[new]]></Array></SimpleSetPredicate></Node>"
       "<Node score=\"b\"><SimpleSetPredicate field=\"x\" booleanOperator=\"isIn\"><Array n=\"2\"><!--c-->1 2</Array>"
       "</SimpleSetPredicate></Node></Node>"},
      {"three children and a child without predicate", "2.1", false,
       "<Node score=\"b\"><True/>" + leafA + leafB + "<Node score=\"a\"/></Node>"},
      {"indented with comments between the elements", "2.1", false,
       "\n  <Node score=\"a\">\n    <!-- root -->\n    <True/>\n    " + krCounts(2, 2) +
           "\n    <Extension name=\"x\"><Node score=\"b\"/></Extension>\n    " + leafA + "\n    " + leafB +
           "\n  </Node>\n  <!-- after -->\n"},
      {"own model: numeric and category splits", "2.1", true,
       "<Node score=\"a\"><True/>" + krCounts(4, 5) +
           "<Node score=\"a\"><SimplePredicate field=\"x\" operator=\"lessThan\" value=\"3\"/>" + krCounts(3, 1) +
           "<Node score=\"b\"><CompoundPredicate booleanOperator=\"or\"><SimplePredicate field=\"c\" operator=\"equal\" "
           "value=\"low\"/><SimplePredicate field=\"c\" operator=\"equal\" value=\"high\"/></CompoundPredicate>" +
           krCounts(1, 1) + "</Node>" + leafB + "</Node>" + leafA + "</Node>"},
      {"own model: split operator it cannot read", "2.1", true,
       "<Node score=\"a\"><True/><Node score=\"a\"><SimplePredicate field=\"x\" operator=\"lessOrEqual\" value=\"3\"/>"
       "</Node>" + leafB + "</Node>"},
      {"own model: categories of two fields", "2.1", true,
       "<Node score=\"a\"><True/><Node score=\"a\"><SimplePredicate field=\"c\" operator=\"equal\" value=\"low\"/>"
       "<SimplePredicate field=\"x\" operator=\"equal\" value=\"1\"/></Node>" + leafB + "</Node>"},
      {"a node with one child", "2.1", false, "<Node score=\"a\"><True/>" + leafA + "</Node>"},
      {"a node without score", "2.1", false, "<Node score=\"a\"><True/><Node><True/></Node>" + leafB + "</Node>"},
      {"a child without predicate of its own", "2.1", false,
       "<Node score=\"a\"><True/><Node score=\"a\"/>" + leafB + "</Node>"},
      {"a predicate on a field no feature has", "2.1", false,
       "<Node score=\"a\"><True/><Node score=\"a\"><SimplePredicate field=\"q\" operator=\"equal\" value=\"1\"/></Node>" +
           leafB + "</Node>"},
      {"no Node at all", "2.1", false, ""},
      {"a malformed node", "2.1", false, "<Node score=\"a\"><True/><Node score=\"b\"></Nod></Node>"},
  };
  for (const Case& c : cases) expectSame(treeModel(c.version, c.own, krFields, c.nodes), c.what);
}

TEST_F(TreeKeptReaderTest, keptNodesOfASecondModelFeedTheDictionariesInDocumentOrder) {
  // The class values of every Node of the document count, in document order,
  // also those of a second TreeModel, before those of the ScoreDistribution
  // elements; the category values of every predicate likewise.
  const std::string first = "<Node score=\"d\"><True/><Node score=\"e\"><SimplePredicate field=\"c\" "
                            "operator=\"equal\" value=\"p\"/></Node><Node score=\"a\"><True/></Node></Node>";
  // Gives the complete document with one model. The Node scores d, e and a follow each other here,
  // of which only d and e are new to the class field.
  std::string text = treeModel("2.1", false, krFields, first);
  const std::string second =
      "<TreeModel functionName=\"classification\"><Node score=\"f\"><True/>"
      "<ScoreDistribution value=\"g\" recordCount=\"1\"/></Node></TreeModel>"
      "<TreeModel functionName=\"classification\"><MiningSchema/>"
      "<Node score=\"h\"><SimplePredicate field=\"c\" operator=\"equal\" value=\"q\"/></Node></TreeModel>";
  // Searching from the end finds the closing tag of the document itself, so the added models
  // become siblings of the first one.
  text.insert(text.rfind("</PMML>"), second);
  expectSame(text, "two models");
  const std::string kept = read(text, KrParse::fields);
  EXPECT_NE(std::string::npos, kept.find("read 0")) << kept;
  // low, mid and high come from the dictionary and take the first codes; p follows from the first
  // model, and q from the last one.
  EXPECT_NE(std::string::npos, kept.find("feature c 1 low mid high p q")) << kept;
  // a and b are listed by the field. The Node scores add d and e from the first model, then f and
  // h from the added ones. g stands before h in the text but comes last, because it occurs only in
  // a ScoreDistribution.
  EXPECT_NE(std::string::npos, kept.find("feature risk 2 a b d e f h g")) << kept;
}

namespace {

// Random trees: every predicate form, sometimes indented, with comments
// and ScoreDistribution elements missing, and now and then a node with
// one child.
class KrGenerator {
 public:
  // The seed fixes the numbers the engine gives. How the distribution maps them to a range is left
  // to the standard library, so one seed may give other trees with another library.
  explicit KrGenerator(uint32_t seed) : mvRandom(seed) {}
  // Gives a number from 0 to n - 1, each equally likely, so `pick(6) == 0` holds about once in six
  // calls. n has to be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mvRandom); }

  // `old` selects the element name of PMML 1.1 for a simple predicate. `depth` is the number of
  // compound levels that may still be nested.
  std::string predicate(int depth, bool old) {
    const char* simple = old ? "Predicate" : "SimplePredicate";
    const char* ops[] = {"equal", "notEqual", "lessThan", "lessOrEqual", "greaterThan", "greaterOrEqual",
                         "isMissing", "isNotMissing", "between"};
    const char* values[] = {"1", "2.5", "low", "mid", "high", "zzz", "x1"};
    // With depth left, 5 and 6 of the seven numbers lead to a compound. At depth 0 only 0 to 4 can
    // be drawn, so the default branch is out of reach and the recursion ends.
    switch (pick(depth > 0 ? 7 : 5)) {
      case 0:
      case 1:
        // Field, operator and value are drawn independently, so numbers are also compared with
        // words, and the operator "between" turns up. Such predicates are wanted: the ways of
        // parsing have to agree on odd input too.
        return std::string("<") + simple + " field=\"" + (pick(2) == 0 ? "x" : "c") + "\" operator=\"" + ops[pick(9)] +
               "\" value=\"" + values[pick(7)] + "\"/>";
      case 2:
        return pick(3) == 0 ? "<False/>" : "<True/>";
      case 3: {
        std::string t = std::string("<SimpleSetPredicate field=\"") + (pick(2) == 0 ? "x" : "c") +
                        "\" booleanOperator=\"" + (pick(2) == 0 ? "isIn" : "isNotIn") + "\">";
        // About one set in six gets two Array elements, so the reader also meets a set with more
        // than one.
        const int arrays = pick(6) == 0 ? 2 : 1;
        for (int a = 0; a < arrays; ++a) {
          const int n = 1 + pick(3);
          // About once in eight the attribute promises one value more than is written, for example
          // n="3" over two values.
          t += "<Array n=\"" + std::to_string(n + (pick(8) == 0 ? 1 : 0)) + "\">";
          if (pick(5) == 0) t += "<!--x-->";
          for (int i = 0; i < n; ++i) t += std::string(i > 0 ? " " : "") + values[pick(7)];
          t += "</Array>";
        }
        return t + "</SimpleSetPredicate>";
      }
      case 4:
        // Takes the name that belongs to the other versions, so that an element unknown to the
        // version appears in a place where a predicate is expected.
        return std::string("<") + (old ? "SimplePredicate" : "Predicate") + " field=\"x\" operator=\"equal\" value=\"1\"/>";
      default: {
        const char* bools[] = {"and", "or", "xor", "surrogate", "cascade"};
        std::string t = std::string("<CompoundPredicate booleanOperator=\"") + bools[pick(5)] + "\">";
        const int n = 1 + pick(3);
        // Each part gets one level less. Starting from depth 2, as node() does, a compound can
        // hold a compound, but that one holds only plain forms.
        for (int i = 0; i < n; ++i) t += predicate(depth - 1, old);
        return t + "</CompoundPredicate>";
      }
    }
  }

  // `depth` counts the levels of children still allowed, so a call with 4 gives at most five
  // levels of nodes. `pad` matters only while indentation is on.
  std::string node(int depth, bool old, const std::string& pad) {
    const char* scores[] = {"a", "b", "c"};
    const std::string in = mvIndent ? pad + "  " : "";
    std::string t = (mvIndent ? "\n" + pad : "") + "<Node score=\"" + scores[pick(3)] + "\">";
    if (pick(6) == 0) t += in + "<!-- n -->";
    // About one node in ten has no predicate, and the next line leaves out the counts of about one
    // in four.
    if (pick(10) != 0) t += in + predicate(2, old);
    if (pick(4) != 0) t += in + krCounts(pick(9), pick(9));
    // Some nodes above the last level stay without children as well, so leaves occur at different
    // depths.
    if (depth > 0 && pick(4) != 0) {
      // Two or three children are the rule; about one time in fifteen there is a single child.
      const int children = pick(15) == 0 ? 1 : 2 + pick(2);
      for (int i = 0; i < children; ++i) t += node(depth - 1, old, pad + "  ");
    }
    return t + (mvIndent ? "\n" + pad : "") + "</Node>";
  }

  void indent(bool on) { mvIndent = on; }

 private:
  std::mt19937 mvRandom;
  bool mvIndent = false;
};

}  // namespace

TEST_F(TreeKeptReaderTest, generatedTreesReadAlike) {
  // One generator serves the whole loop, so each tree depends on all draws before it: an extra
  // pick anywhere changes the trees that follow.
  KrGenerator generate(112);
  const char* versions[] = {"1.1", "2.0", "2.1"};
  int readWhole = 0;
  for (int i = 0; i < 150; ++i) {
    const char* version = versions[i % 3];
    // Versions change in steps of three and indentation in steps of two, so all six combinations
    // occur, each 25 times in 150 trees.
    generate.indent(i % 2 == 0);
    const std::string text = treeModel(version, false, krFields, generate.node(4, std::string(version) == "1.1", "  "));
    expectSame(text, "generated tree " + std::to_string(i));
    // Counts accepted trees. The limits below keep the test from passing on trees that are nearly
    // all refused or nearly all accepted.
    if (read(text, KrParse::fields).find("read 0") != std::string::npos) ++readWhole;
  }
  // Both roads are taken: trees read whole and trees refused.
  EXPECT_GT(readWhole, 30);
  EXPECT_LT(readWhole, 140);
}

// The dictionary's and the schema's fields kept out of the DOM make the
// same features, value dictionaries and messages: values with properties,
// fields without name or optype, duplicates, extensions beside and inside
// the fields (a field in an extension of the dictionary too), intervals,
// in every version and for this system's own models.
TEST_F(TreeKeptReaderTest, dictionariesAndSchemasReadAlike) {
  // The same tree serves all cases, so differences can come only from the field lists. It splits
  // on c and on x, so a change to either field also affects how its predicates are read.
  const std::string nodes = "<Node score=\"a\"><True/>" + krCounts(4, 5) +
                            "<Node score=\"a\"><SimplePredicate field=\"c\" operator=\"equal\" value=\"mid\"/>" +
                            krCounts(3, 1) + "</Node><Node score=\"b\"><SimplePredicate field=\"x\" "
                            "operator=\"greaterThan\" value=\"2.5\"/>" + krCounts(1, 4) + "</Node></Node>";
  // Writes a complete model with the usual fields and then exchanges the contents of its
  // DataDictionary and MiningSchema.
  const auto document = [&nodes](const char* version, bool own, const std::string& fields,
                                 const std::string& schema) {
    std::string text = treeModel(version, own, krFields, nodes);
    const size_t from = text.find("<DataField");
    // Takes out everything from the first DataField up to the closing tag of the dictionary. The
    // place of the MiningField is searched only afterwards, since this replacement shifts the text
    // behind it.
    text.replace(from, text.find("</DataDictionary>") - from, fields);
    const size_t at = text.find("<MiningField");
    text.replace(at, text.find("</MiningSchema>") - at, schema);
    return text;
  };
  const std::string x = "<DataField name=\"x\" optype=\"continuous\"/>";
  const std::string c = "<DataField name=\"c\" optype=\"categorical\"><Value value=\"low\"/><Value value=\"mid\"/>"
                        "<Value value=\"high\"/></DataField>";
  const std::string risk = "<DataField name=\"risk\" optype=\"categorical\"><Value value=\"a\"/>"
                           "<Value value=\"b\"/></DataField>";
  // The predicted field is the class field. Cases put their extra MiningField elements before
  // these three, so a duplicate c is met before the usual one.
  const std::string schema = "<MiningField name=\"x\"/><MiningField name=\"c\"/>"
                             "<MiningField name=\"risk\" usageType=\"predicted\"/>";
  // `fields` and `schema` are the complete contents of the two elements, so a case that leaves a
  // field out really removes it from the model.
  const struct {
    const char* what;
    std::string fields;
    std::string schema;
  } cases[] = {
      {"plain", x + c + risk, schema},
      {"values with properties and display values",
       x + "<DataField name=\"c\" optype=\"categorical\" displayName=\"C\"><Value value=\"low\" displayValue=\"L\"/>"
           "<Value value=\"mid\" property=\"valid\"/><Value value=\"?\" property=\"missing\"/><Value value=\"bad\" "
           "property=\"invalid\"/><Value value=\"high\"/></DataField>" + risk,
       schema},
      {"a value of an unknown property",
       x + "<DataField name=\"c\" optype=\"categorical\"><Value value=\"low\" property=\"odd\"/></DataField>" + risk,
       schema},
      {"intervals", "<DataField name=\"x\" optype=\"continuous\"><Interval closure=\"closedOpen\" leftMargin=\"0\" "
                    "rightMargin=\"5\"/><Interval leftMargin=\"5\"/></DataField>" + c + risk,
       schema},
      {"a DataField without name", x + "<DataField optype=\"categorical\" displayName=\"d\"/>" + c + risk, schema},
      {"a DataField without optype", x + "<DataField name=\"q\"/>" + c + risk, schema},
      {"a DataField twice", x + c + x + risk, schema},
      {"a MiningField twice", x + c + risk, "<MiningField name=\"c\"/>" + schema},
      {"a MiningField without name", x + c + risk, "<MiningField usageType=\"active\" lowValue=\"1\"/>" + schema},
      {"a MiningField of no DataField", x + c + risk, "<MiningField name=\"nowhere\"/>" + schema},
      {"no class field", x + c, "<MiningField name=\"x\"/><MiningField name=\"c\"/>"},
      {"extensions beside and inside the fields",
       "<Extension><DataField name=\"inner\" optype=\"continuous\"/></Extension>" + x +
           "<DataField name=\"c\" optype=\"categorical\"><Extension><Value value=\"deep\"/></Extension>"
           "<Value value=\"low\"/><Value value=\"mid\"/></DataField>" + risk,
       "<Extension><MiningField name=\"c\"/></Extension>" + schema + "<Extension/>"},
      {"indented, with comments",
       "\n  <!-- fields -->\n  " + x + "\n  " + c + "\n  " + risk + "\n", "\n  " + schema + "\n  <?pi?>\n"},
  };
  // Thirteen cases in three versions, each as an own and as a foreign model, make 78 texts, and
  // expectSame reads each of them three times.
  for (const auto& k : cases) {
    for (const char* version : {"1.1", "2.0", "2.1"}) {
      for (bool own : {false, true}) {
        expectSame(document(version, own, k.fields, k.schema),
                   std::string(k.what) + " " + version + (own ? " own" : ""));
      }
    }
  }
}
