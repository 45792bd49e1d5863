// The logical data specification, category matrices and item constraints:
// validation rules, written order, references, the category names of
// MiningCategories and the Matrix reader.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "test_dm_support.h"

using namespace qrxgDataMining;
using namespace dmtest;

namespace {

// It adds nothing to DataMiningTest; a class of its own gives these tests their own suite name.
class DataSpecTest : public DataMiningTest {};

// One document, one element checked, one verdict.
struct VerdictCase {
  // It is printed with each failed check of the row, so it has to tell one row from another.
  const char* what;
  // The root tag picks the element class that reads the text. A row with a new kind of root also
  // needs a branch in the if chain of the test.
  const char* document;
  // In this table the first number of fails() is 3 for a missing required attribute and 1 for
  // children or content that break a rule. The second is the id of the failing element, which may
  // lie below the root: the taxonomy with a failing map gives fails(3, 4), the id of the map, not
  // 5.
  Verdict expected;
};

// Some rows fix the order of the checks: children come before attributes. A Taxonomy without map
// and name gives fails(1, 5), one with a map but no name gives fails(3, 5). An unknown mapType
// word counts as a missing attribute. Other rows fix what is tolerated, such as a lower bound of
// 10 over an upper bound of 5.
TEST_F(DataSpecTest, validationRulesOfTheDataSpecificationElements) {
  const VerdictCase cases[] = {
      {"complete mapping", "<NameMapping displayValueCol=\"d\" name=\"n\" tableName=\"t\" valueCol=\"v\"/>",
       passes()},
      {"mapping without valueCol", "<NameMapping displayValueCol=\"d\" name=\"n\" tableName=\"t\"/>", fails(3, 9)},
      {"map without nameMapping",
       "<CategoryMap childCol=\"c\" mapType=\"recursive\" name=\"m\" parentCol=\"p\" tableName=\"t\"/>", passes()},
      {"map with a wrong mapType word",
       "<CategoryMap childCol=\"c\" mapType=\"Recursive\" name=\"m\" parentCol=\"p\" tableName=\"t\"/>", fails(3, 4)},
      {"taxonomy without map", "<Taxonomy name=\"x\"/>", fails(1, 5)},
      {"taxonomy without map or name", "<Taxonomy/>", fails(1, 5)},
      {"taxonomy without name",
       "<Taxonomy><CategoryMap childCol=\"c\" mapType=\"recursive\" name=\"m\" parentCol=\"p\" tableName=\"t\"/></Taxonomy>",
       fails(3, 5)},
      {"taxonomy with a failing map", "<Taxonomy name=\"x\"><CategoryMap childCol=\"c\"/></Taxonomy>", fails(3, 4)},
      {"bounds are not compared", "<NumericalProperties lowerBound=\"10\" upperBound=\"5\"/>", passes()},
      {"field with both properties and no name",
       "<MiningField type=\"numerical\"><CategoricalProperties/><NumericalProperties/></MiningField>", fails(1, 8)},
      {"numerical field with categorical properties",
       "<MiningField name=\"f\" type=\"numerical\"><CategoricalProperties/></MiningField>", passes()},
      {"field without type", "<MiningField name=\"f\"/>", fails(3, 8)},
      {"second properties child of a kind",
       "<MiningField name=\"f\" type=\"numerical\"><NumericalProperties/><NumericalProperties/></MiningField>",
       fails(1, 8)},
      {"specification without fields",
       "<LogicalDataSpec><NameMapping displayValueCol=\"d\" name=\"n\" tableName=\"t\" valueCol=\"v\"/></LogicalDataSpec>",
       fails(1, 10)},
      {"specification with a failing field", "<LogicalDataSpec><MiningField name=\"f\"/></LogicalDataSpec>",
       fails(3, 8)},
      {"category table without weightCol",
       "<CategoryTable actualValueCol=\"a\" predictedValueCol=\"p\" tableName=\"t\"/>", fails(3, 12)},
      {"category matrix with only a Matrix, no name", "<CategoryMatrix><Matrix nbRows=\"1\" nbCols=\"1\"/></CategoryMatrix>",
       fails(1, 14)},
      {"category matrix with categories and Matrix",
       "<CategoryMatrix name=\"c\"><MiningCategories>a</MiningCategories><Matrix nbRows=\"1\" nbCols=\"1\"/></CategoryMatrix>",
       passes()},
      {"category matrix with categories, Matrix and table",
       "<CategoryMatrix name=\"c\"><MiningCategories>a</MiningCategories><Matrix/>"
       "<CategoryTable actualValueCol=\"a\" predictedValueCol=\"p\" tableName=\"t\" weightCol=\"w\"/></CategoryMatrix>",
       fails(1, 14)},
      {"category matrix with table and lone categories",
       "<CategoryMatrix name=\"c\"><MiningCategories>a</MiningCategories>"
       "<CategoryTable actualValueCol=\"a\" predictedValueCol=\"p\" tableName=\"t\" weightCol=\"w\"/></CategoryMatrix>",
       passes()},
      {"category matrix without name",
       "<CategoryMatrix><CategoryTable actualValueCol=\"a\" predictedValueCol=\"p\" tableName=\"t\" weightCol=\"w\"/></CategoryMatrix>",
       fails(3, 14)},
      {"MatCell with row -1",
       "<CategoryMatrix name=\"c\"><MiningCategories>a</MiningCategories>"
       "<Matrix><MatCell row=\"-1\" col=\"0\">1</MatCell></Matrix></CategoryMatrix>",
       fails(1, 13)},
      {"MatCell whose text is no number",
       "<CategoryMatrix name=\"c\"><MiningCategories>a</MiningCategories>"
       "<Matrix><MatCell row=\"0\" col=\"0\">x</MatCell></Matrix></CategoryMatrix>",
       fails(1, 13)},
      {"symmetric 2 by 3", "<CategoryMatrix name=\"c\"><MiningCategories>a</MiningCategories>"
                           "<Matrix kind=\"symmetric\" nbRows=\"2\" nbCols=\"3\"/></CategoryMatrix>",
       fails(1, 13)},
      {"second Matrix", "<CategoryMatrix name=\"c\"><MiningCategories>a</MiningCategories><Matrix/><Matrix/></CategoryMatrix>",
       fails(1, 14)},
      {"item without name", "<ItemConstraints><Item/></ItemConstraints>", fails(3, 15)},
      {"constraints without items", "<ItemConstraints type=\"excluding\"/>", fails(1, 16)},
  };
  for (const VerdictCase& c : cases) {
    // Each element is read as the root of a tree of its own.
    const std::string doc = c.document;
    // The tag runs from behind the opening bracket to the first blank, slash or closing bracket.
    // For the bare Taxonomy element the slash is at position 9, so 8 characters are taken from
    // position 1.
    const std::string tag = doc.substr(1, doc.find_first_of(" />") - 1);
    // The 99s stay in place if the text cannot be parsed, and no fails() row uses them, so an
    // element that was not checked cannot pass for one with an expected failure.
    Verdict v{99, 99, 99};
    // The parameter is generic because the element classes differ from branch to branch. A failed
    // ASSERT leaves just this lambda, so the loop goes on with the next row.
    auto check = [&](auto& element) {
      ASSERT_EQ(element.parseString(QRXString(c.document)), 0) << c.what;
      v = verdict(element);
    };
    // The class must be known at compile time, so each tag has a branch that builds its own fresh
    // element. A tag without a branch ends the whole test through FAIL, and the rows behind it are
    // not run.
    if (tag == "NameMapping") { QRXGNameMapping e; check(e); }
    else if (tag == "CategoryMap") { QRXGCategoryMap e; check(e); }
    else if (tag == "Taxonomy") { QRXGTaxonomy e; check(e); }
    else if (tag == "NumericalProperties") { QRXGNumericalProperties e; check(e); }
    else if (tag == "MiningField") { QRXGMiningField e; check(e); }
    else if (tag == "LogicalDataSpec") { QRXGLogicalDataSpec e; check(e); }
    else if (tag == "CategoryTable") { QRXGCategoryTable e; check(e); }
    else if (tag == "CategoryMatrix") { QRXGCategoryMatrix e; check(e); }
    else if (tag == "ItemConstraints") { QRXGItemConstraints e; check(e); }
    else FAIL() << tag;
    EXPECT_EQ(v, c.expected) << c.what;
  }
}

// A verdict is stored in the element, so a change has to drop it or the next query would answer
// with the old result. The test takes a failing verdict first and then supplies the one attribute
// that was missing.
TEST_F(DataSpecTest, aSetterOfTheMissingAttributeClearsTheVerdict) {
  QRXGNameMapping mapping;
  mapping.setDisplayValueCol(QRXString("d"));
  mapping.setName(QRXString("n"));
  mapping.setTableName(QRXString("t"));
  EXPECT_EQ(verdict(mapping), fails(3, 9));
  mapping.setValueCol(QRXString("v"));
  // The setter itself does not validate; it just clears the checked mark, and the verdict below
  // works out the result anew.
  EXPECT_EQ(mapping.getFlags().complianceChecked(), 0);
  EXPECT_EQ(verdict(mapping), passes());

  QRXGMiningField field;
  field.setName(QRXString("f"));
  EXPECT_EQ(verdict(field), fails(3, 8));
  EXPECT_EQ(field.setType(QRXString("numerical")), 0);
  EXPECT_EQ(field.getFlags().complianceChecked(), 0);
  EXPECT_EQ(verdict(field), passes());
  // Taking a required attribute away has to spoil a verdict that has already passed, just as
  // adding one repairs it.
  field.resetName();
  EXPECT_EQ(verdict(field), fails(3, 8));
}

// Setters refuse bad words and numbers with -2, while the open methods hand out a reference that
// takes any value. The string getters therefore need an answer for values out of range as well.
TEST_F(DataSpecTest, enumerationWordsAndNumbers) {
  QRXGCategoryMap map;
  // The setter compares words with regard to case, and a refused value leaves the attribute unset,
  // as containsMapType shows below.
  EXPECT_EQ(map.setMapType(QRXString("Recursive")), -2);
  EXPECT_EQ(map.setMapType(2), -2);
  EXPECT_EQ(map.containsMapType(), 0);
  // The cast puts 7 past the range check of setMapType, which already refuses 2. The getter falls
  // back to a valid word instead of reading outside its list.
  map.openMapType() = QRXGCategoryMap::MapTypeValue(7);
  short rc = 0;
  EXPECT_STREQ(map.getMapTypeString(rc).c_str(), "non-recursive");
  EXPECT_EQ(map.setMapType(1), 0);
  EXPECT_STREQ(map.getMapTypeString(rc).c_str(), "recursive");
  QRXGMiningField field;
  // A type that was not set differs from one out of range: it gives an empty text and -2, whereas
  // the value 5 further down gives a word and status 0.
  EXPECT_STREQ(field.getTypeString(rc).c_str(), "");
  EXPECT_EQ(rc, -2);
  field.openType() = QRXGMiningField::TypeValue(5);
  // rc still holds -2 from the unset type, so it is put back before the next status is checked.
  rc = 0;
  EXPECT_STREQ(field.getTypeString(rc).c_str(), "categorical");
  EXPECT_EQ(rc, 0);
}

// The input has the NameMapping between the two fields, and the output moves it in front of them.
// Within one kind the order is kept, so field a stays before field b.
TEST_F(DataSpecTest, theSpecificationIsWrittenGroupedByKind) {
  QRXGLogicalDataSpec spec;
  ASSERT_EQ(spec.parseString(QRXString(
                "<LogicalDataSpec name=\"L\"><MiningField name=\"a\" type=\"categorical\">"
                "<CategoricalProperties nameMapping=\"m\" taxonomy=\"t\"/></MiningField>"
                "<NameMapping displayValueCol=\"d\" name=\"m\" tableName=\"T\" valueCol=\"v\"/>"
                "<MiningField name=\"b\" type=\"numerical\"><NumericalProperties lowerBound=\"0.1\" upperBound=\"1e20\"/>"
                "</MiningField></LogicalDataSpec>")),
            0);
  // Numbers are written from their double value, not from the text that was read: 1e20 comes back
  // as 1e+20, while 0.1 keeps its form.
  EXPECT_EQ(written(spec),
            "<LogicalDataSpec name=\"L\">"
            "<NameMapping displayValueCol=\"d\" name=\"m\" tableName=\"T\" valueCol=\"v\"/>"
            "<MiningField name=\"a\" type=\"categorical\"><CategoricalProperties nameMapping=\"m\" taxonomy=\"t\"/>"
            "</MiningField>"
            "<MiningField name=\"b\" type=\"numerical\"><NumericalProperties lowerBound=\"0.1\" upperBound=\"1e+20\"/>"
            "</MiningField></LogicalDataSpec>");
}

// A bad number does not make parsing fail. The longest numeric start counts, so 12abc gives 12,
// and a text without one gives 0.
TEST_F(DataSpecTest, lenientNumbersOfTheBounds) {
  struct Case {
    const char* text;
    double value;
  };
  // A value beyond the range of a double reads as the largest one; texts
  // the reader takes for infinities or NaN read as no number.
  const Case cases[] = {{"12abc", 12},           {"abc", 0}, {" -2.5", -2.5}, {"1e999", 1.7976931348623157e308},
                        {"-1e999", -1.7976931348623157e308}, {"nan", 0}, {"inf", 0}, {"", 0}};
  for (const Case& c : cases) {
    QRXGNumericalProperties p;
    const std::string doc = std::string("<NumericalProperties lowerBound=\"") + c.text + "\"/>";
    ASSERT_EQ(p.parseString(QRXString(doc.c_str())), 0);
    short rc = 0;
    // Presence follows the attribute, not its value: even an empty text or one without a number
    // counts as a bound that is there, with the value 0.
    EXPECT_EQ(p.containsLowerBound(), 1) << c.text;
    EXPECT_EQ(p.getLowerBound(rc), c.value) << c.text;
    EXPECT_EQ(p.containsUpperBound(), 0);
    // An absent bound reads as 0.0 too, so a caller has to ask containsUpperBound to tell it from
    // a real bound of 0.
    EXPECT_EQ(p.getUpperBound(rc), 0.0);
  }
}

// References are plain names that are looked up in the tracked tree at the time of the question.
// The first tree starts with two open references and closes them one by one; the second resolves a
// field name to a Column in another branch.
TEST_F(DataSpecTest, referencesResolveTreeWideAndDanglingOnesAreReported) {
  QRXGDataMining root;
  // Tracking is switched on before parsing, so the elements are read into a tree that already
  // registers names.
  track(root);
  ASSERT_EQ(root.parseString(QRXString(
                "<DataMining><LogicalDataSpec>"
                "<Taxonomy name=\"tx\"><CategoryMap childCol=\"c\" mapType=\"recursive\" name=\"m\" "
                "nameMapping=\"nm\" parentCol=\"p\" tableName=\"t\"/></Taxonomy>"
                "<MiningField name=\"a\" type=\"categorical\"><CategoricalProperties taxonomy=\"tx\"/></MiningField>"
                "</LogicalDataSpec></DataMining>")),
            0);
  short rc = 0;
  const QRXGLogicalDataSpec& spec = root.getLogicalDataSpec(rc);
  const QRXGMiningField& field = spec.getMiningField(0, rc);
  EXPECT_EQ(field.getCategoricalProperties(rc).getPtrToTargetOfTaxonomy(), &spec.getTaxonomy(0, rc));
  // The attribute is absent here, which gives a null target just like the name below, which is
  // present but matches nothing.
  EXPECT_EQ(field.getCategoricalProperties(rc).getPtrToTargetOfNameMapping(), nullptr);
  EXPECT_EQ(field.getPtrToTargetOfName(), nullptr);
  EXPECT_EQ(rc, 0);
  // The map's name mapping and the field's column point nowhere.
  EXPECT_EQ(root.hasDanglingReferences(), 1);
  // Open references do not count as a validation error; the two questions are answered apart from
  // each other.
  EXPECT_EQ(verdict(root), passes());
  QRXGLogicalDataSpec& open = root.openLogicalDataSpec();
  open.addNameMapping();
  open.openNameMappings()[0].setName(QRXString("nm"));
  // The new mapping resolves the reference of the map, but the field name a is still open. The
  // answer is a yes or no, not a count: it was 1 with two open references and is 1 with one.
  EXPECT_EQ(root.hasDanglingReferences(), 1);
  // Without a name the field refers to nothing, so the last open reference is gone.
  root.openLogicalDataSpec().openMiningFields()[0].resetName();
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  // A field names a Column: the one with its alias anywhere in the tree.
  QRXGDataMining other;
  track(other);
  other.openMiningData().addColumn();
  // The alias alone is enough for the match; the Column has no name here.
  other.openMiningData().openColumns()[0].setAlias(QRXString("a"));
  other.openLogicalDataSpec().addMiningField();
  QRXGMiningField& f = other.openLogicalDataSpec().openMiningFields()[0];
  f.setName(QRXString("a"));
  EXPECT_EQ(f.getPtrToTargetOfName(), &other.getMiningData(rc).getColumns()[0]);
  EXPECT_EQ(other.hasDanglingReferences(), 0);
}

// Names are split at blanks unless quoted, and a backslash keeps a quote inside a name. Reading
// accepts bare words, but writing quotes every name, so the first output differs from the input
// and the second equals the first.
TEST_F(DataSpecTest, categoryNamesAreQuotedWords) {
  QRXGMiningCategories categories;
  ASSERT_EQ(categories.parseString(QRXString(
                "<MiningCategories kind=\"x\">  a \"b c\" \"d\\\"e\" \"\" f&amp;g&lt;h </MiningCategories>")),
            0);
  // The quoted empty text counts as a name, which makes five; the blank element at the end of the
  // test has none.
  ASSERT_EQ(categories.getNbOfCatNames(), 5u);
  const char* expected[] = {"a", "b c", "d\"e", "", "f&g<h"};
  short rc = 0;
  for (uint32_t i = 0; i < 5; ++i) EXPECT_STREQ(categories.getCatName(i, rc).c_str(), expected[i]) << i;
  EXPECT_EQ(rc, 0);
  // Attributes of MiningCategories are ignored without a mark.
  EXPECT_EQ(categories.getFlags().getFirstElemIDWithUnknownContent(), 0u);
  const std::string text = written(categories);
  EXPECT_EQ(text, "<MiningCategories>\"a\" \"b c\" \"d\\\"e\" \"\" \"f&amp;g&lt;h\"</MiningCategories>");
  QRXGMiningCategories back;
  ASSERT_EQ(back.parseString(QRXString(text.c_str())), 0);
  EXPECT_EQ(written(back), text);

  // With five names the last index is 4, so 5 is the first one out of range. Reading, removing and
  // setting there all give -2 and leave the list as it is.
  EXPECT_STREQ(categories.getCatName(5, rc).c_str(), "");
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(categories.removeCatName(5), -2);
  EXPECT_EQ(categories.setCatName(9, QRXString("x")), -2);
  // Removal moves the later names down, so index 0 is then the old second name, b c, and the next
  // call overwrites that one. Five less one plus two added names makes the six below.
  EXPECT_EQ(categories.removeCatName(0), 0);
  EXPECT_EQ(categories.setCatName(0, QRXString("B")), 0);
  // Without an argument an empty name is appended, which is written as a pair of quotes.
  EXPECT_EQ(categories.addCatName(), 0);
  EXPECT_EQ(categories.addCatName(QRXString("<&>")), 0);
  EXPECT_EQ(categories.getNbOfCatNames(), 6u);
  EXPECT_EQ(written(categories),
            "<MiningCategories>\"B\" \"d\\\"e\" \"\" \"f&amp;g&lt;h\" \"\" \"&lt;&amp;>\"</MiningCategories>");
  // The array is taken before the reset and has to keep its six names after it, since they are put
  // back from it below.
  QRXArray<QRXString> names = categories.getCatNames();
  EXPECT_EQ(names.size(), 6);
  categories.resetCatNames();
  EXPECT_EQ(categories.containsCatName(), 0);
  EXPECT_EQ(written(categories), "<MiningCategories/>");
  categories.setCatNames(names);
  EXPECT_EQ(categories.getNbOfCatNames(), 6u);
  EXPECT_EQ(categories.containsCatName(), 1);

  QRXGMiningCategories blank;
  ASSERT_EQ(blank.parseString(QRXString("<MiningCategories>   </MiningCategories>")), 0);
  EXPECT_EQ(blank.getNbOfCatNames(), 0u);
}

// Each Array is one row and indexes start at 0: the second number of the first row, 5, is element
// (0, 1), and the first number of the second row, 2, is element (1, 0).
TEST_F(DataSpecTest, theMatrixIsReadAndWrittenInThePmmlForm) {
  QRXGCategoryMatrix matrix;
  ASSERT_EQ(matrix.parseString(QRXString(
                "<CategoryMatrix name=\"cost\"><MiningCategories>a b</MiningCategories>"
                "<Matrix kind=\"any\" nbRows=\"2\" nbCols=\"2\"><Array n=\"2\">0 5</Array><Array n=\"2\">2 0</Array>"
                "</Matrix></CategoryMatrix>")),
            0);
  short rc = 0;
  const QRXGRealMatrix& m = matrix.getRealMatrix(rc);
  // The reference is of use only if the matrix was found, so a miss ends the test before its cells
  // are read.
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(m.getMatrix().getNbRows(), 2);
  EXPECT_EQ(m.getMatrix().getNbCols(), 2);
  EXPECT_EQ(m.getMatrix().getElement(0, 1), 5.0);
  EXPECT_EQ(m.getMatrix().getElement(1, 0), 2.0);
  EXPECT_EQ(verdict(matrix), passes());
  const std::string text = written(matrix);
  // The written form is read and written again; equal texts show that nothing is lost or changed
  // on the way.
  QRXGCategoryMatrix back;
  ASSERT_EQ(back.parseString(QRXString(text.c_str())), 0);
  EXPECT_EQ(written(back), text);
  // Position 0 means that the text starts this way. The check stops at the Matrix tag, so the form
  // of the matrix itself is left to the round trip above.
  EXPECT_EQ(text.find("<CategoryMatrix name=\"cost\"><MiningCategories>\"a\" \"b\"</MiningCategories><Matrix"), 0u)
      << text;
  // A copy holds the same matrix.
  QRXGCategoryMatrix copy(matrix);
  EXPECT_EQ(written(copy), text);
}

// The type is present from the start, unlike the type of a MiningField, which has to be set.
TEST_F(DataSpecTest, itemConstraintsDefaultToIncluding) {
  QRXGItemConstraints constraints;
  short rc = 0;
  EXPECT_EQ(constraints.containsType(), 1);
  EXPECT_STREQ(constraints.getTypeString(rc).c_str(), "including");
  constraints.addItem();
  constraints.openItems()[0].setName(QRXString("i"));
  // The default is left out of the output although containsType answers 1, so a missing type and
  // the word including mean the same.
  EXPECT_EQ(written(constraints), "<ItemConstraints><Item name=\"i\"/></ItemConstraints>");
  EXPECT_EQ(constraints.setType(QRXString("Excluding")), -2);
  EXPECT_EQ(constraints.setType(2), -2);
  EXPECT_EQ(constraints.setType(QRXString("excluding")), 0);
  EXPECT_EQ(written(constraints), "<ItemConstraints type=\"excluding\"><Item name=\"i\"/></ItemConstraints>");
  // A value past the end reads as excluding here, which is not the default, so code that writes
  // through openType has to keep to the valid values.
  constraints.openType() = QRXGItemConstraints::TypeValue(9);
  EXPECT_STREQ(constraints.getTypeString(rc).c_str(), "excluding");
  EXPECT_EQ(rc, 0);
  QRXGItemConstraints back;
  // An unknown word in a document is no parse error: the status is 0 and the default stays in
  // force.
  ASSERT_EQ(back.parseString(QRXString("<ItemConstraints type=\"other\"><Item name=\"i\"/></ItemConstraints>")), 0);
  EXPECT_STREQ(back.getTypeString(rc).c_str(), "including");
  // RuleSettings opens its constraints with the default too.
  QRXGRuleSettings rules;
  EXPECT_STREQ(rules.openItemConstraints().getTypeString(rc).c_str(), "including");
}

}  // namespace
