/*
 * Runs the entry points that report names, numbers, documents and tables of stored models, in the
 * F form, the locator form or both. Scalar facts go through Fact, which makes the complete call in
 * its constructor and leaves the outcome in its call member. Tables go through TableRun, whose
 * scan returns the rows as text and whose error holds the SQL state and message of a failure. The
 * fixture supplies a tree, a clustering, a regression and an association model; tests that need
 * another shape build their own from PMML.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "QRXModelTables.h"
#include "apply_test_support.h"
#include "inspect_test_support.h"

// Named, so that no name here meets another test file's in one batch.
namespace inspect {

// The F form and the locator form of an entry point.
const char* const kForms[] = {"F", ""};

// The base is given without its form: "udf_getFields" with "F" names udf_getFieldsF, with the
// empty form the locator variant.
std::string symbolOf(const char* base, const char* form) { return std::string(base) + form; }

// One scalar call of a fact; extra: the INTEGER second input, or none.
struct Fact {
  // A null model passes SQL NULL. A negative capacity leaves the result's room as resetResults set
  // it; zero or more replaces it, which only makes sense for a result that starts with a length.
  Fact(const std::string& symbol, const std::string* model, const int32_t* extra = nullptr,
       int32_t capacity = -1)
      : call(dallEntry(symbol.c_str())) {
    // Named rather than a temporary, so that whatever it holds for the input lives until invoke
    // has returned.
    ModelInput input(call, model);
    if (call.entry().inputCount > 1) {
      if (extra != nullptr)
        call.setInteger(1, *extra);
      else
        call.setNull(1);
    }
    // The reset comes before the room is written, so that it cannot undo a capacity the test asked
    // for.
    call.resetResults();
    if (capacity >= 0) {
      const uint32_t room = static_cast<uint32_t>(capacity);
      // The length at the start of the result area works both ways: before the call it tells the
      // room, afterwards the bytes written. The cast is needed because resultArea gives read-only
      // access.
      std::memcpy(const_cast<char*>(call.resultArea(0)), &room, sizeof room);
    }
    call.invoke(SQLUDF_NORMAL_CALL);
  }
  // Looks at the SQL state only, so a NULL result without an error counts as ok.
  bool ok() { return call.sqlStateClass() == QRXSqlStateClass::SUCCESS; }
  // Severity letter, blank and four digits, as in "E 1831"; the text after them is left out of the
  // comparison.
  std::string messageStart() { return std::string(call.message()).substr(0, 6); }
  QRXUdfCall call;
};

// Googletest constructs the fixture anew for each test, so the models are built again each time.
// They are public because factsOfEachKindOfModel, a derived class, forms &ModelInspection::tree,
// which C++ refuses for a protected member named through the base class.
class ModelInspection : public ApplyTest {
 public:
  std::string tree = storedModel(treePmml());
  std::string clustering = storedModel(clusteringPmml());
  std::string regression = storedModel(linearPmml());
  std::string association = storedModel(associationPmml());
};

TEST_F(ModelInspection, factsOfEachKindOfModel) {
  const struct {
    const char* symbol;
    // A pointer to member, because the table is static in shape while the models belong to the
    // running test; this->*c.model picks the string.
    const std::string ModelInspection::*model;
    const char* expected;
  } cases[] = {
      {"udf_getClassifModelName", &ModelInspection::tree, "risk"},
      {"udf_getRuleModelName", &ModelInspection::association, "basket"},
      {"udf_getClusterModelName", &ModelInspection::clustering, "segments"},
      {"udf_getRegressModelName", &ModelInspection::regression, "lin"},
      {"udf_getClusterModelType", &ModelInspection::clustering, "distributionBased"},
      {"udf_getNOClusters", &ModelInspection::clustering, "4"},
      {"udf_noRules", &ModelInspection::association, "2"},
      {"udf_clasGetTarget", &ModelInspection::tree, "risk"},
      {"udf_getRegTarget", &ModelInspection::regression, "y"},
      // A linear regression of PMML 2.1 is of type 30.
      {"udf_getVLResId", &ModelInspection::regression, "30"},
      {"udf_clasCostRate", &ModelInspection::tree, "0.500"},
      // 100 * (2 + 1) / (8 + 2 + 1 + 9)
      {"udf_getClasError", &ModelInspection::tree, "15.000"},
      // A model of another kind has no such fact: NULL without a message.
      {"udf_getNOClusters", &ModelInspection::tree, "NULL"},
      {"udf_getClusterModelType", &ModelInspection::tree, "NULL"},
      {"udf_noRules", &ModelInspection::clustering, "NULL"},
      {"udf_clasCostRate", &ModelInspection::regression, "NULL"},
      {"udf_getClasError", &ModelInspection::clustering, "NULL"},
      {"udf_clasGetTask", &ModelInspection::tree, "NULL"},
      // The document's terminating zero does not reach SQL.
      {"udf_getRuleTask", &ModelInspection::association, "basket task"},
  };
  for (const auto& c : cases) {
    for (const char* form : kForms) {
      Fact f(symbolOf(c.symbol, form), &(this->*c.model));
      // Cases that expect "NULL" have to pass this too: a fact that the model lacks is not an
      // error.
      EXPECT_TRUE(f.ok()) << c.symbol << form << ": " << f.call.message();
      EXPECT_EQ(column(f.call, 0), c.expected) << c.symbol << form;
    }
  }
}

TEST_F(ModelInspection, clusterNamesCountFromOne) {
  for (const char* form : kForms) {
    const std::string symbol = symbolOf("udf_getClusterName", form);
    const int32_t second = 2;
    // Number 2 is the cluster with index 1, hence "c1". The temporary Fact lives to the end of the
    // full expression, long enough for column to read its call.
    EXPECT_EQ(column(Fact(symbol, &clustering, &second).call, 0), "c1");
    // A NULL number asks for cluster 0.
    Fact none(symbol, &clustering);
    EXPECT_STREQ(none.call.sqlState(), "38M01");
    EXPECT_EQ(std::string(none.call.message()), "E 1822: The model has no cluster with the index 0.");
    EXPECT_TRUE(none.call.isNull(0));
    // A model without clusters does not have its number checked: the same 2 succeeds on a tree.
    EXPECT_TRUE(Fact(symbol, &tree, &second).ok());
  }
}

TEST_F(ModelInspection, longNamesAreCutToTheirBound) {
  const std::string name(300, 'n');
  const std::string model = storedModel(treePmml(name));
  for (const char* form : kForms) {
    Fact f(symbolOf("udf_getClassifModelName", form), &model);
    EXPECT_EQ(column(f.call, 0), name.substr(0, 255));
  }
  // Two-byte characters: the cut never splits one.
  std::string umlauts;
  // 150 characters of two bytes make 300 bytes. A cut at 255 would fall inside the 128th
  // character, so 127 whole characters remain, which are 254 bytes.
  for (int i = 0; i < 150; ++i) umlauts += "\xc3\xa4";
  const std::string model2 = storedModel(treePmml(umlauts));
  const std::string got = column(Fact("udf_getClassifModelNameF", &model2).call, 0);
  EXPECT_EQ(got, umlauts.substr(0, 254));
}

TEST_F(ModelInspection, nullAndEmptyModels) {
  for (const char* form : kForms) {
    Fact null(symbolOf("udf_getClassifModelName", form), nullptr);
    EXPECT_STREQ(null.call.sqlState(), "00000");
    EXPECT_STREQ(null.call.message(), "");
    EXPECT_TRUE(null.call.isNull(0));
  }
  // An empty string is not NULL: it is read as a model and refused, whereas NULL above gives NULL
  // with no message.
  const std::string empty;
  Fact f("udf_getClassifModelNameF", &empty);
  EXPECT_EQ(f.messageStart(), "E 1831");
  EXPECT_TRUE(f.call.isNull(0));
}

// The document is written with its terminating zero, which its length
// counts; a capacity of only its characters gives 8919.
TEST_F(ModelInspection, documentsNeedRoomForTheirTerminator) {
  for (const char* form : kForms) {
    const std::string symbol = symbolOf("udf_clasMdlDataSpec", form);
    Fact whole(symbol, &tree);
    ASSERT_TRUE(whole.ok()) << whole.call.message();
    const std::string spec = whole.call.text(0);
    EXPECT_NE(spec.find("Age"), std::string::npos) << spec;
    // text leaves out the terminating zero, so n counts the characters alone and the smallest
    // sufficient room is n + 1.
    const int32_t n = static_cast<int32_t>(spec.size());

    Fact tight(symbol, &tree, nullptr, n);
    EXPECT_EQ(std::string(tight.call.message()),
              "E 8919: The result needs " + std::to_string(n + 1) + " bytes; it has room for " +
                  std::to_string(n) + ".");
    EXPECT_TRUE(tight.call.isNull(0));
    EXPECT_EQ(tight.call.indicator(1), -1);

    Fact fits(symbol, &tree, nullptr, n + 1);
    ASSERT_TRUE(fits.ok()) << fits.call.message();
    uint32_t length = 0;
    std::memcpy(&length, fits.call.resultArea(0), sizeof length);
    EXPECT_EQ(length, static_cast<uint32_t>(n + 1));
    // Offset n is the last of the n + 1 bytes, the zero that the length above includes.
    EXPECT_EQ(fits.call.resultArea(0)[offsetof(sqludf_lob, data) + n], '\0');
    EXPECT_EQ(fits.call.indicator(1), 0);
    EXPECT_EQ(fits.call.indicator(2), 0);
  }
}

TEST_F(ModelInspection, treeNodesDepthFirst) {
  for (const char* form : kForms) {
    TableRun run(symbolOf("udf_getNodeInfo", form).c_str());
    const Rows rows = run.scan(&tree);
    // Checked before the rows, so that a failed scan shows its message and not just a difference
    // from the expected rows.
    ASSERT_EQ(run.error, "");
    // Confidence: the score's records over the node's (15/20, 4/5, 12/15).
    const Rows expected = {{"1", "no", "0.750", "20", "1", "TRUE"},
                           {"1.1", "yes", "0.800", "5", "2", "\"age\"<30"},
                           {"1.2", "no", "0.800", "15", "2", "\"age\">=30"}};
    EXPECT_EQ(rows, expected);
  }
}

TEST_F(ModelInspection, longScoresEndInDots) {
  const std::string exact(256, 's');
  const std::string model = storedModel(treePmml("t", exact));
  TableRun run("udf_getNodeInfoF");
  // Row 1 is node 1.1 and column 1 its score. at throws if the scan gave too few rows, which fails
  // the test instead of reading past the end.
  EXPECT_EQ(run.scan(&model).at(1).at(1), exact);
  const std::string longer = storedModel(treePmml("t", std::string(300, 's')));
  // 256 characters still fit unchanged, but a longer score is cut to 252 and gets three dots, 255
  // in all.
  EXPECT_EQ(run.scan(&longer).at(1).at(1), std::string(252, 's') + "...");
}

TEST_F(ModelInspection, reopeningTheSameModelDoesNotParseAgain) {
  TableRun run("udf_getNodeInfoF");
  // The counter is not reset by a new run, so the test compares differences: one parse for the
  // first scan, none for the second scan of the same model, one more for another model.
  const int64_t before = qrxTableModelParseCount();
  const Rows first = run.scan(&tree);
  EXPECT_EQ(qrxTableModelParseCount(), before + 1);
  EXPECT_EQ(run.scan(&tree), first);  // starts again at the root
  EXPECT_EQ(qrxTableModelParseCount(), before + 1);
  const std::string other = storedModel(treePmml("other", "maybe"));
  EXPECT_EQ(run.scan(&other).at(1).at(1), "maybe");
  EXPECT_EQ(qrxTableModelParseCount(), before + 2);
}

TEST_F(ModelInspection, fieldsAndCorrelations) {
  for (const char* form : kForms) {
    TableRun fields(symbolOf("udf_getFields", form).c_str());
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(fields.scan(&tree), (Rows{{"age", "Age", "1", "0.750"}}));
    EXPECT_EQ(fields.scan(&clustering),
              (Rows{{"a", "A", "1", "NULL"}, {"b", "b", "1", "NULL"}, {"c", "c", "0", "NULL"}}));
    TableRun correlations(symbolOf("udf_getCorrelations", form).c_str());
    // The lower triangle row by row; -99 is no correlation.
    EXPECT_EQ(correlations.scan(&clustering),
              (Rows{{"A", "A", "1.000"},
                    {"b", "A", "0.500"},
                    {"b", "b", "1.000"},
                    {"c", "A", "NULL"},
                    {"c", "b", "0.250"},
                    {"c", "c", "1.000"}}));
    EXPECT_TRUE(correlations.scan(&tree).empty());
  }
}

// The numbers here start at 0, unlike the input of udf_getClusterName, where 2 asks for "c1".
TEST_F(ModelInspection, clustersCountFromZero) {
  for (const char* form : kForms) {
    TableRun run(symbolOf("udf_getClusters", form).c_str());
    EXPECT_EQ(run.scan(&clustering), (Rows{{"0", "c0", "40", "0.500"},
                                           {"1", "c1", "NULL", "NULL"},
                                           {"2", "c2", "NULL", "NULL"},
                                           {"3", "c3", "NULL", "NULL"}}));
    run.scan(&tree);
    // Twelve characters cover the five of the state, a blank and the six that begin the message.
    EXPECT_EQ(run.error.substr(0, 12), "38M01 E 1187");
  }
}

// One row per consequent item, in reverse model order; the numbers on the
// first row of a rule. Lift: 0.8 / 0.4.
TEST_F(ModelInspection, rulesGiveOneRowPerConsequentItem) {
  for (const char* form : kForms) {
    TableRun run(symbolOf("udf_getRules", form).c_str());
    // The fourth column is the number of the rule's body, the one that begins the rows of
    // udf_getRuleBodies: rule 0 has body 0 (milk, bread) and rule 1 has body 2 (bread). The fifth
    // counts the items of both sides, 2 + 2 = 4 and 1 + 2 = 3.
    const Rows expected = {
        {"0", "Eggs", "eggs", "0", "4", "[bread] + [milk]", "0.200", "0.800", "2.000"},
        {"0", "butter", "butter", "0", "4", "[bread] + [milk]", "NULL", "NULL", "NULL"},
        {"1", "Eggs", "eggs", "2", "3", "[bread]", "0.100", "NULL", "NULL"},
        {"1", "butter", "butter", "2", "3", "[bread]", "NULL", "NULL", "NULL"}};
    EXPECT_EQ(run.scan(&association), expected);
    // A second scan with the same run has to start again at the first rule and repeat the numbers
    // on its first row.
    EXPECT_EQ(run.scan(&association), expected);
    TableRun bodies(symbolOf("udf_getRuleBodies", form).c_str());
    EXPECT_EQ(bodies.scan(&association), (Rows{{"0", "milk", "milk"},
                                              {"0", "bread", "bread"},
                                              {"1", "Eggs", "eggs"},
                                              {"1", "butter", "butter"},
                                              {"2", "bread", "bread"}}));
  }
}

TEST_F(ModelInspection, longBodyTextsEndInDots) {
  std::string items;
  std::string refs;
  for (int i = 1; i <= 500; ++i) {
    const std::string id = std::to_string(i);
    // Padding to four digits gives each item the same length, 7 becoming "item0007". The ids must
    // not exceed four digits, or 4 - id.size() would wrap around.
    items += "<Item id=\"" + id + "\" value=\"item" + std::string(4 - id.size(), '0') + id + "\"/>";
    refs += "<ItemRef itemRef=\"" + id + "\"/>";
  }
  const std::string pmml = std::string(kHead) +
                           "<DataDictionary><DataField name=\"item\" optype=\"categorical\"/>"
                           "</DataDictionary><AssociationModel functionName=\"associationRules\" "
                           "minimumSupport=\"0.1\" minimumConfidence=\"0.1\" numberOfItems=\"500\" "
                           "numberOfItemsets=\"1\" numberOfRules=\"1\"><MiningSchema>"
                           "<MiningField name=\"item\"/></MiningSchema>" +
                           items + "<Itemset id=\"s\">" + refs +
                           "</Itemset><AssociationRule support=\"0.1\" confidence=\"0.5\" "
                           "antecedent=\"s\" consequent=\"s\"/></AssociationModel></PMML>";
  const std::string model = storedModel(pmml);
  TableRun run("udf_getRulesF");
  const Rows rows = run.scan(&model);
  // The single rule uses the itemset "s" on both sides: its 500 consequent items give the 500
  // rows, and both sides together give the 1000 checked below.
  ASSERT_EQ(rows.size(), 500u) << run.error;
  const std::string& text = rows[0][5];
  // Uncut, the text would have 500 * 10 characters for the bracketed items and 499 * 3 for the
  // separators, 6497 in all. It is cut to 4092 characters and three dots.
  EXPECT_EQ(text.size(), 4095u);
  EXPECT_EQ(text.substr(0, 20), "[item0001] + [item00");
  EXPECT_EQ(text.substr(4092), "...");
  EXPECT_EQ(rows[0][4], "1000");
}

TEST_F(ModelInspection, numberOfTransactions) {
  for (const char* form : kForms) {
    const std::string symbol = symbolOf("udf_getNumTransacts", form);
    EXPECT_EQ(column(Fact(symbol, &association).call, 0), "50");
    // Without a count: NULL, and the reader's warning is not passed on.
    const std::string without = storedModel(associationPmml(""));
    Fact none(symbol, &without);
    EXPECT_STREQ(none.call.sqlState(), "00000");
    EXPECT_TRUE(none.call.isNull(0));
    // Here a NULL model is an error, unlike for udf_getClassifModelName, which answers NULL with
    // NULL.
    Fact null(symbol, nullptr);
    EXPECT_EQ(null.messageStart(), "E 8808");
    EXPECT_TRUE(null.call.isNull(0));
  }
}

TEST_F(ModelInspection, aNullModelEndsEveryTable) {
  for (const char* base : {"udf_getFields", "udf_getCorrelations", "udf_getNodeInfo",
                           "udf_getClusters", "udf_getRules", "udf_getRuleBodies"}) {
    for (const char* form : kForms) {
      TableRun run(symbolOf(base, form).c_str());
      EXPECT_TRUE(run.scan(nullptr).empty());
      EXPECT_EQ(run.error.substr(0, 12), "38M01 E 8808") << base << form;
    }
  }
}

// A model without the list ends the statement at its open.
TEST_F(ModelInspection, aModelWithoutTheListFailsAtOpen) {
  // The regression model has neither rules, nodes nor clusters; both rule tables report the same
  // number, since they miss the same thing.
  const struct {
    const char* symbol;
    const char* message;
  } cases[] = {{"udf_getRulesF", "E 1185"},
               {"udf_getRuleBodiesF", "E 1185"},
               {"udf_getNodeInfoF", "E 1189"},
               {"udf_getClustersF", "E 1187"}};
  for (const auto& c : cases) {
    TableRun run(c.symbol);
    EXPECT_TRUE(run.scan(&regression).empty());
    EXPECT_EQ(run.error.substr(0, 12), std::string("38M01 ") + c.message) << c.symbol;
  }
}

// An empty chart is a success: the error stays empty, where a table that misses its list would
// report one. The tree serves as input for the regression variant too.
TEST_F(ModelInspection, gainsChartsHaveNoRows) {
  for (const char* base : {"udf_getGainsChart_Clas", "udf_getGainsChart_Regr"}) {
    for (const char* form : kForms) {
      TableRun run(symbolOf(base, form).c_str());
      EXPECT_TRUE(run.scan(&tree).empty());
      EXPECT_EQ(run.error, "");
    }
  }
}

TEST_F(ModelInspection, entryPointsHaveTheirArgumentCounts) {
  const struct {
    const char* symbol;
    int32_t arguments;
  } cases[] = {{"udf_getClassifModelName", 9}, {"udf_getClusterName", 11},
               {"udf_clasMdlDataSpec", 10},    {"udf_getFields", 17},
               {"udf_getCorrelations", 15},    {"udf_getNodeInfo", 21},
               {"udf_getClusters", 17},        {"udf_getNumTransacts", 11},
               {"udf_getGainsChart_Clas", 17}, {"udf_getGainsChart_Regr", 15},
               {"udf_getRules", 27},           {"udf_getRuleBodies", 15}};
  // dallEntry throws for an unknown symbol, so this also proves that both forms are registered,
  // and with the same number of arguments.
  for (const auto& c : cases)
    for (const char* form : kForms)
      EXPECT_EQ(dallEntry(symbolOf(c.symbol, form).c_str()).argumentCount(), c.arguments)
          << c.symbol << form;
}

}  // namespace inspect
