// The logical data specification document and the data specification of a
// stored model.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXDMLogicalDataSpec.h"
#include "QRXDocumentTexts.h"
#include "QRXHeadedModel.h"
#include "document_test_support.h"

namespace {

using namespace qrxm;
using Spec = Doc<QRXDMLogicalDataSpec>;
using Bytes = std::vector<unsigned char>;

class LogicalDataSpecTest : public ModelTest {};

// Goes with the null indicator -1 wherever an argument is to be null.
const QRXString kNone;

QRXString q(const char* s) { return QRXString(s); }

// Fields c (categorical) and n (numerical).
void addFields(Spec& s) {
  // ASSERT_EQ returns from the function it stands in, so a failure here ends only this helper and
  // the calling test carries on.
  ASSERT_EQ(s->addDataSpecFld(q("c")), 0);
  ASSERT_EQ(s->addDataSpecFld(q("n")), 0);
  // A new field is categorical, so only n needs its type set. 1 means numerical and 0 categorical;
  // the last argument is the null indicator.
  ASSERT_EQ(s->setFldType(q("n"), 1, 0), 0);
}

TEST_F(LogicalDataSpecTest, fieldsAreAddedTypedAndCounted) {
  Spec s("");
  ASSERT_EQ(s->addDataSpecFld(q("f")), 0);
  // No type was given when f was added, so the categorical type in the text is the default.
  EXPECT_EQ(s.built(),
            "<DataMining><LogicalDataSpec><MiningField name=\"f\" type=\"categorical\"/>"
            "</LogicalDataSpec></DataMining>");
  EXPECT_EQ(s->addDataSpecFld(q("f")), -2);
  EXPECT_TRUE(raised(s.doc, kMsgFieldExists, {"f"}));

  int32_t type = -1;
  short null = 1;
  // Made numerical first so that the next call has something to undo: it passes 1 again, but with
  // the indicator -1, and the type read back must be 0.
  ASSERT_EQ(s->setFldType(q("f"), 1, 0), 0);
  ASSERT_EQ(s->setFldType(q("f"), 1, -1), 0);  // null counts as categorical
  ASSERT_EQ(s->getFldType(q("f"), type, null), 0);
  EXPECT_EQ(type, 0);
  // 0 and 1 are accepted as types; 2 is refused with a message that takes no arguments.
  EXPECT_EQ(s->setFldType(q("f"), 2, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgFieldType, {}));
  EXPECT_EQ(s->setFldType(q("g"), 1, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNoSuchField, {"g"}));
  EXPECT_EQ(s->getFldType(q("g"), type, null), -2);
  // A getter that fails also sets the indicator to -1, so the output value must not be used.
  EXPECT_EQ(null, -1);

  ASSERT_EQ(s->addDataSpecFld(q("g")), 0);
  QRXString name;
  ASSERT_EQ(s->getFldName(2, name, null), 0);
  EXPECT_EQ(str(name), "g");
  // Indexes count from 1. With the two fields f and g, 0 and 3 lie just outside the range on
  // either side, and the message names the index asked for and the number of fields.
  for (int32_t index : {0, 3}) {
    EXPECT_EQ(s->getFldName(index, name, null), -2);
    EXPECT_EQ(null, -1);
    EXPECT_TRUE(raised(s.doc, kMsgFieldIndex, {std::to_string(index), "2"}));
  }
  ASSERT_EQ(s->remDataSpecFld(q("f")), 0);
  EXPECT_EQ(s->remDataSpecFld(q("f")), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNoSuchField, {"f"}));
}

TEST_F(LogicalDataSpecTest, propertiesFitTheFieldsType) {
  Spec s("");
  addFields(s);
  // Every value is followed by its own null indicator. The mapping m has to exist here so that the
  // refusal for n below can only come from the field's type.
  ASSERT_EQ(s->addNmp(q("m"), 0, q("T"), 0, q("v"), 0, q("d"), 0), 0);
  EXPECT_EQ(s->setFldNmp(q("n"), q("m"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgFieldIsNumerical, {"n"}));
  EXPECT_EQ(s->setFldNmp(q("c"), q("x"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNoSuchNameMapping, {"x"}));
  EXPECT_EQ(s->setFldTax(q("c"), q("x"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNoSuchTaxonomy, {"x"}));
  // A null name mapping on a field without properties leaves it without.
  ASSERT_EQ(s->setFldNmp(q("c"), kNone, -1), 0);
  EXPECT_EQ(s.built().find("CategoricalProperties"), std::string::npos);
  // The same call with a known mapping creates the properties that the null mapping above did not.
  ASSERT_EQ(s->setFldNmp(q("c"), q("m"), 0), 0);
  QRXString text;
  short null = 1;
  ASSERT_EQ(s->getFldNmp(q("c"), text, null), 0);
  EXPECT_EQ(str(text), "m");
  ASSERT_EQ(s->getFldTax(q("c"), text, null), 0);
  // A categorical field without a taxonomy is no error: the getter returns 0 and reports the
  // absence through the indicator.
  EXPECT_EQ(null, -1);

  EXPECT_EQ(s->setFldOutlLim(q("c"), 1, 0, 2, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgFieldNotNumerical, {"c"}));
  // The lower limit must be below the upper one, so the equal pair 5 and 5 is refused. Nothing is
  // stored either, as the null lower limit read next shows.
  EXPECT_EQ(s->setFldOutlLim(q("n"), 5, 0, 5, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgLimits, {}));
  double limit = -1;
  ASSERT_EQ(s->getFldOutlLimLo(q("n"), limit, null), 0);
  EXPECT_EQ(null, -1);
  ASSERT_EQ(s->setFldOutlLim(q("n"), 1.5, 0, 9, 0), 0);
  ASSERT_EQ(s->getFldOutlLimUp(q("n"), limit, null), 0);
  EXPECT_EQ(limit, 9);
  EXPECT_EQ(null, 0);
  // The lower limit 1 is given with the indicator 0, yet it is not kept, because the upper one is
  // null. The 1.5 stored before is gone as well.
  ASSERT_EQ(s->setFldOutlLim(q("n"), 1, 0, 0, -1), 0);  // a null limit removes both
  ASSERT_EQ(s->getFldOutlLimLo(q("n"), limit, null), 0);
  EXPECT_EQ(null, -1);
  // Asking a numerical field for its name mapping is an error, not a null result as for a
  // categorical field that has none.
  EXPECT_EQ(s->getFldNmp(q("n"), text, null), -2);
  EXPECT_TRUE(raised(s.doc, kMsgFieldIsNumerical, {"n"}));
}

TEST_F(LogicalDataSpecTest, nameMappingsAreAddedReadAndRemovedWithTheirReferences) {
  Spec s("");
  addFields(s);
  // One null among the four values, here the third, is enough to refuse the mapping.
  EXPECT_EQ(s->addNmp(q("m"), 0, q("T"), 0, q("v"), -1, q("d"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNameMappingNull, {}));
  ASSERT_EQ(s->addNmp(q("m"), 0, q("T"), 0, q("v"), 0, q("d"), 0), 0);
  // Mappings are told apart by name alone: another table, U instead of T, does not make a second m
  // acceptable.
  EXPECT_EQ(s->addNmp(q("m"), 0, q("U"), 0, q("v"), 0, q("d"), 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNameMappingExists, {"m"}));
  // Sets up two references to m, one as the parent name mapping of taxonomy t and one from field
  // c, so that the removal below has both to clear.
  ASSERT_EQ(s->addTax(q("t"), 0, q("H"), 0, q("ch"), 0, q("pa"), 0, q("m"), 0, 1, 0), 0);
  ASSERT_EQ(s->setFldNmp(q("c"), q("m"), 0), 0);

  int32_t count = 0;
  short null = 1;
  QRXString text;
  ASSERT_EQ(s->getNumNmp(count, null), 0);
  EXPECT_EQ(count, 1);
  // Reads back d, the fourth value given to addNmp.
  ASSERT_EQ(s->getNmpMapValCol(q("m"), text, null), 0);
  EXPECT_EQ(str(text), "d");
  EXPECT_EQ(s->getNmpTabName(q("x"), text, null), -2);
  EXPECT_EQ(null, -1);
  EXPECT_TRUE(raised(s.doc, kMsgNameMappingMissing, {"x"}));
  EXPECT_EQ(s->getNmpName(2, text, null), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNameMappingIndex, {"2", "1"}));

  ASSERT_EQ(s->remNmp(q("m")), 0);
  // Removing m must leave no dangling reference in the taxonomy or the field. The name mapping was
  // all that c's properties held, so that element disappears too.
  const std::string built = s.built();
  EXPECT_EQ(built.find("nameMapping"), std::string::npos) << built;
  EXPECT_EQ(built.find("CategoricalProperties"), std::string::npos) << built;
  EXPECT_EQ(s->remNmp(q("m")), -2);
  EXPECT_TRUE(raised(s.doc, kMsgNameMappingMissing, {"m"}));
}

TEST_F(LogicalDataSpecTest, taxonomyMapsAreNumberedAfterTheLastOne) {
  Spec s("");
  addFields(s);
  // The last two pairs are the parent name mapping, which may be null, and the map type. The table
  // name may not be null.
  EXPECT_EQ(s->addTax(q("t"), 0, q("H"), -1, q("ch"), 0, q("pa"), 0, kNone, -1, 0, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgTaxonomyNull, {}));
  // The map type is 0 or 1, so 2 is refused.
  EXPECT_EQ(s->addTax(q("t"), 0, q("H"), 0, q("ch"), 0, q("pa"), 0, kNone, -1, 2, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgMapType, {}));
  // A parent name mapping must already be defined in the document, and no m has been added here.
  EXPECT_EQ(s->addTax(q("t"), 0, q("H"), 0, q("ch"), 0, q("pa"), 0, q("m"), 0, 0, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgParentNameMapping, {"m"}));
  // Succeeds only if the three refused calls above left no taxonomy t behind, since a second t is
  // refused, as the next call shows.
  ASSERT_EQ(s->addTax(q("t"), 0, q("H1"), 0, q("ch"), 0, q("pa"), 0, kNone, -1, 0, 0), 0);
  EXPECT_EQ(s->addTax(q("t"), 0, q("H9"), 0, q("ch"), 0, q("pa"), 0, kNone, -1, 0, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgTaxonomyExists, {"t"}));
  EXPECT_EQ(s->addTaxMap(q("u"), 0, q("H2"), 0, q("ch"), 0, q("pa"), 0, kNone, -1, 0, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgTaxonomyMissing, {"u"}));
  ASSERT_EQ(s->addTaxMap(q("t"), 0, q("H2"), 0, q("ch"), 0, q("pa"), 0, kNone, -1, 1, 0), 0);
  ASSERT_EQ(s->addTaxMap(q("t"), 0, q("H3"), 0, q("ch"), 0, q("pa"), 0, kNone, -1, 0, 0), 0);
  // The type takes no part in the comparison: H2 was added with type 1 and is refused again with
  // type 0. The same columns with another table, such as H3, are accepted.
  EXPECT_EQ(s->addTaxMap(q("t"), 0, q("H2"), 0, q("ch"), 0, q("pa"), 0, kNone, -1, 0, 0), -2);
  EXPECT_TRUE(raised(s.doc, kMsgTaxonomyMapExists, {}));

  const std::string built = s.built();
  for (const char* map : {"name=\"1\" parentCol=\"pa\" tableName=\"H1\"",
                          "name=\"2\" parentCol=\"pa\" tableName=\"H2\"",
                          "name=\"3\" parentCol=\"pa\" tableName=\"H3\""})
    EXPECT_NE(built.find(map), std::string::npos) << map << " in " << built;

  int32_t count = 0;
  int32_t type = -1;
  short null = 1;
  QRXString text;
  ASSERT_EQ(s->getNumTaxMap(q("t"), count, null), 0);
  EXPECT_EQ(count, 3);
  // Map 2 is the one for H2, the only map added with type 1. Its parent name mapping was null, so
  // the read below succeeds with the indicator -1.
  ASSERT_EQ(s->getTaxMapType(q("t"), 2, type, null), 0);
  EXPECT_EQ(type, 1);
  ASSERT_EQ(s->getTaxParentNmp(q("t"), 2, text, null), 0);
  EXPECT_EQ(null, -1);
  EXPECT_EQ(s->getTaxTabName(q("t"), 4, text, null), -2);
  EXPECT_TRUE(raised(s.doc, kMsgTaxonomyMapIndex, {"4", "3"}));
  EXPECT_EQ(s->getTaxName(0, text, null), -2);
  EXPECT_TRUE(raised(s.doc, kMsgTaxonomyIndex, {"0", "1"}));

  // Emptied, the next map is "2".
  for (int i = 0; i < 3; ++i) ASSERT_EQ(s->remTaxMap(q("t"), 1), 0);
  // Each removal at index 1 moves the later maps down by one, so three of them empty the list. The
  // taxonomy itself stays, which is why the message complains about the index and counts 0 maps.
  EXPECT_EQ(s->remTaxMap(q("t"), 1), -2);
  EXPECT_TRUE(raised(s.doc, kMsgTaxonomyMapIndex, {"1", "0"}));
  ASSERT_EQ(s->addTaxMap(q("t"), 0, q("H4"), 0, q("ch"), 0, q("pa"), 0, kNone, -1, 0, 0), 0);
  // The index is a position and not the map's name: H4 is found at 1 although it is named 2.
  ASSERT_EQ(s->getTaxTabName(q("t"), 1, text, null), 0);
  EXPECT_EQ(str(text), "H4");
  EXPECT_NE(s.built().find("name=\"2\""), std::string::npos);

  // The reference from c is set only so that removing t has one to clear, along with the
  // properties element that held it.
  ASSERT_EQ(s->setFldTax(q("c"), q("t"), 0), 0);
  ASSERT_EQ(s->remTax(q("t")), 0);
  EXPECT_EQ(s.built().find("CategoricalProperties"), std::string::npos);
  EXPECT_EQ(s->remTax(q("t")), -2);
  EXPECT_TRUE(raised(s.doc, kMsgTaxonomyMissing, {"t"}));
}

TEST_F(LogicalDataSpecTest, compatibilityAsksForEveryFieldWithItsType) {
  const std::string mine =
      "<LogicalDataSpec><MiningField name=\"a\" type=\"numerical\"/>"
      "<MiningField name=\"b\" type=\"categorical\"/></LogicalDataSpec>";
  // Tracing has to be on before the cases run; the returned path is opened after the loop.
  const std::string trace = traceAll();
  // Every field of the first specification is looked up by name in the other one. In the first
  // case the order differs and c is extra, which does no harm. In the second b has the wrong type
  // and in the third b is missing, so both give 0. The last text does not parse, which is an error
  // and not an answer of 0.
  const struct {
    std::string other;
    short rc;
    int32_t compatible;
  } cases[] = {
      {"<LogicalDataSpec><MiningField name=\"b\" type=\"categorical\"/>"
       "<MiningField name=\"c\" type=\"categorical\"/><MiningField name=\"a\" type=\"numerical\"/>"
       "</LogicalDataSpec>",
       0, 1},
      {"<LogicalDataSpec><MiningField name=\"a\" type=\"numerical\"/>"
       "<MiningField name=\"b\" type=\"numerical\"/></LogicalDataSpec>",
       0, 0},
      {"<LogicalDataSpec><MiningField name=\"a\" type=\"numerical\"/></LogicalDataSpec>", 0, 0},
      {"<LogicalDataSpec><MiningField", -2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    Spec s(mine);
    int32_t compatible = -1;
    short null = 1;
    EXPECT_EQ(s->isCompatible(QRXString(c.other.c_str()), compatible, null), c.rc);
    // Unlike the getters, the comparison leaves the indicator at 0 even when it fails.
    EXPECT_EQ(null, 0);
    EXPECT_EQ(compatible, c.compatible);
    if (c.rc != 0) {
      EXPECT_TRUE(raised(s.doc, kMsgOtherSpecification, {}));
    }
  }
  std::ifstream in(trace);
  std::stringstream lines;
  lines << in.rdbuf();
  // The incompatible cases return 0 without a message, so the trace is where the field that did
  // not match, b, is named.
  EXPECT_NE(lines.str().find(std::string(kCompatibleFailed) + "b"), std::string::npos);
}

TEST_F(LogicalDataSpecTest, aBuildTaskIsReadAsItsSettingsSpecification) {
  // Of the whole task only the specification inside the settings is kept. The training data and
  // the classification settings do not show up in the text built from it.
  Spec s("<DataMining><MiningTask trainData=\"t\"><MiningData name=\"t\" tableName=\"T\"/>"
         "<MiningSettings><LogicalDataSpec><MiningField name=\"a\" type=\"numerical\"/>"
         "</LogicalDataSpec><ClasSettings/></MiningSettings></MiningTask></DataMining>");
  EXPECT_EQ(s.built(),
            "<DataMining><LogicalDataSpec><MiningField name=\"a\" type=\"numerical\"/>"
            "</LogicalDataSpec></DataMining>");
}

// --- a stored model's data specification ------------------------------------------

class ModelDataSpecTest : public ModelTest {};

// Puts the field declarations in the data dictionary and their use in the mining schema, so a test
// can vary the two independently.
std::string pmmlWith(const std::string& fields, const std::string& schema) {
  return "<PMML version=\"2.0\"><DataDictionary>" + fields +
         "</DataDictionary><TreeModel modelName=\"m\"><MiningSchema>" + schema +
         "</MiningSchema></TreeModel></PMML>";
}

TEST_F(ModelDataSpecTest, theActiveFieldsAreListedByDisplayNameWithTheirTypes) {
  // Each field covers one rule. a is continuous and becomes numerical; b is listed under its
  // display name B; n is categorical but marked numeric, so it becomes numerical; y is predicted
  // and therefore left out.
  const std::string pmml = pmmlWith(
      "<DataField name=\"a\" optype=\"continuous\"/>"
      "<DataField name=\"b\" optype=\"categorical\" displayName=\"B\"/>"
      "<DataField name=\"n\" optype=\"categorical\" x-isNumeric=\"1\"/>"
      "<DataField name=\"y\" optype=\"categorical\"/>",
      "<MiningField name=\"a\"/><MiningField name=\"b\"/><MiningField name=\"n\"/>"
      "<MiningField name=\"y\" usageType=\"predicted\"/>");
  const Bytes bytes = bytesOf(pmml);
  short rc = 1;
  QRXHeadedModel model(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("1208"),
                       bytes.data(), static_cast<int32_t>(bytes.size()), 1);
  ASSERT_EQ(rc, 0);
  QRXString spec;
  ASSERT_EQ(model.getLogicalDataSpec(spec), 0);
  const std::string expected =
      "<DataMining><LogicalDataSpec><MiningField name=\"a\" type=\"numerical\"/>"
      "<MiningField name=\"B\" type=\"categorical\"/><MiningField name=\"n\" type=\"numerical\"/>"
      "</LogicalDataSpec></DataMining>";
  EXPECT_EQ(str(spec), expected);
  // A second request must give the same text, neither extended by nor dependent on the first.
  QRXString again;
  ASSERT_EQ(model.getLogicalDataSpec(again), 0);
  EXPECT_EQ(str(again), expected);
}

TEST_F(ModelDataSpecTest, anOrdinalFieldFailsWithTheDocumentsMessage) {
  const std::string pmml =
      pmmlWith("<DataField name=\"o\" optype=\"ordinal\"/>", "<MiningField name=\"o\"/>");
  const Bytes bytes = bytesOf(pmml);
  short rc = 1;
  QRXHeadedModel model(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("1208"),
                       bytes.data(), static_cast<int32_t>(bytes.size()), 1);
  // The ordinal field does not stop the model from loading; only deriving the specification fails,
  // and the message can be read from the model itself.
  ASSERT_EQ(rc, 0);
  QRXString spec;
  EXPECT_EQ(model.getLogicalDataSpec(spec), -2);
  EXPECT_TRUE(raised(model, kMsgFieldType, {}));
}

}  // namespace
