// Value mappings (combined index, tables, evaluation), name mappings and the
// process-wide registry of discretisations.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "QRXCategoricalField.h"
#include "QRXDDiscretization.h"
#include "QRXDNameMapping.h"
#include "QRXDValueMapping.h"
#include "QRXNumericField.h"
#include "test_term_support.h"

namespace {

// Checks three kinds of lookup built over small in-memory tables: value mappings, name mappings
// and discretisations. A test builds a table, gives it up with release() to the object under test,
// and reads the constructor's status before going on. A value mapping must also be initialised
// before it answers, while the name mappings here are used straight after construction. Refusals
// show as a status of -2 together with the codes from raised() and the texts from lastArgs().
// Discretisations go into a registry that outlives each test, so their table names are made
// unique.
class MappingTest : public TermTest {
 protected:
  // A over x, y, z and B over p, q (cardinalities 4 and 3), mapped to V.
  static std::unique_ptr<QRXDValueMapping> twoArgumentMapping(short& status) {
    // The row order fixes the expected numbers. First appearance gives the digits x 0, y 1, z 2
    // and p 0, q 1, while the row position gives the entry index, so zq is 2 and zp is 3. The
    // pairs x,q and y,p are left out on purpose, as holes between known values. The cardinalities
    // 4 and 3 count one extra digit for unseen values.
    auto source = table(
        "AB", {{"A", QRX_FT_CATEGORICAL}, {"B", QRX_FT_CATEGORICAL}, {"V", QRX_FT_CATEGORICAL}},
        {{"x", "p", "xp"}, {"y", "q", "yq"}, {"z", "q", "zq"}, {"z", "p", "zp"}});
    QRXArray<QRXString> arguments = namesOf({"A", "B"});
    // The argument names are a local array passed by address, so the mapping can rely on them
    // during construction only. The status is filled by the constructor, and callers test it
    // before they use the result.
    return std::unique_ptr<QRXDValueMapping>(
        new QRXDValueMapping(status, source.release(), &arguments, QRXString("V")));
  }
};

// Constant fields holding probe values for a mapping's arguments.
class Values {
 public:
  Values(std::initializer_list<const char*> values) {
    for (const char* v : values) {
      // Each field has its own heap allocation, so the raw pointer stored on the next line stays
      // valid when mvOwned grows and moves its elements.
      mvOwned.emplace_back(new QRXCategoricalField(v));
      mvFields.addAsLast(mvOwned.back().get());
    }
  }
  int32_t count() const { return mvFields.size(); }
  // The array is valid only while this object lives. Taking Values by value in probe() and
  // combined() keeps the fields alive for the whole call.
  QRXField** fields() { return mvFields.array(); }

 private:
  std::vector<std::unique_ptr<QRXCategoricalField>> mvOwned;
  QRXArray<QRXField*> mvFields{nullptr, 2};
};

// What a mapping answers for probe values of its arguments.
struct Probe {
  std::string text;
  // Row position of the entry that was found, or a negative code when there is no usable one.
  int32_t index;
};

Probe probe(QRXDValueMapping& mapping, Values values) {
  // A marker rather than null, so a lookup that leaves the output alone can be told from one that
  // writes null.
  const char* text = "untouched";
  const int32_t index = mapping.evalCurrentRecord(values.count(), values.fields(), text);
  // A std::string must not be built from a null pointer, so null gets a text of its own.
  return {text != nullptr ? text : "<null>", index};
}

// Gives the position in the table of all digit combinations, before any entry is looked up there;
// -1 means that no position could be formed.
int64_t combined(QRXDValueMapping& mapping, Values values) {
  return mapping.indexOfAllArgValues(values.count(), values.fields());
}

// With 3 digits for B, the position is digit(A) * 3 + digit(B). For z,q that is 2 * 3 + 1 = 7.
TEST_F(MappingTest, theCombinedIndexUsesTheArgumentsAsDigits) {
  short status = -1;
  auto mapping = twoArgumentMapping(status);
  ASSERT_EQ(0, status);
  EXPECT_EQ(-1, combined(*mapping, {"z", "q"})) << "not initialised yet";
  ASSERT_EQ(0, mapping->initialize("m"));

  // Digits: x 0, y 1, z 2, unseen 3; p 0, q 1, unseen 2.
  EXPECT_EQ(2 * 3 + 1, combined(*mapping, {"z", "q"}));
  // An unseen value takes the last digit of its argument instead of failing, which gives 8 here.
  EXPECT_EQ(2 * 3 + 2, combined(*mapping, {"z", "r"}));
  // Both digits at their maximum give 11, the last of the 4 * 3 = 12 positions.
  EXPECT_EQ(3 * 3 + 2, combined(*mapping, {"w", "r"}));
  EXPECT_EQ(-1, combined(*mapping, {"z"})) << "one value for two argument fields";

  // The index is the row number, not the combined position: z,p sits at position 6 but answers 3.
  // The last two cases miss for different reasons, x,q because no row pairs two known values and
  // z,r because r was never seen. Both must leave the text as it was.
  const struct {
    const char* a;
    const char* b;
    const char* text;
    int32_t index;
  } cases[] = {
      {"x", "p", "xp", 0},
      {"y", "q", "yq", 1},
      {"z", "q", "zq", 2},
      {"z", "p", "zp", 3},
      {"x", "q", "untouched", QRX_VMP_NO_ENTRY},
      {"z", "r", "untouched", QRX_VMP_NO_ENTRY},
  };
  for (const auto& c : cases) {
    const Probe p = probe(*mapping, {c.a, c.b});
    EXPECT_EQ(c.index, p.index) << c.a << "," << c.b;
    EXPECT_EQ(c.text, p.text) << c.a << "," << c.b;
  }
}

// The key a stands in rows 0 and 2, so the answer must be 3 and not 1. The key c has a row whose
// value is missing, which must stay distinguishable from a key without a row.
TEST_F(MappingTest, oneArgumentFieldIndexesTheTableDirectlyAndTheLaterRowWins) {
  auto source = table("one", {{"A", QRX_FT_CATEGORICAL}, {"V", QRX_FT_NUMERIC}},
                      {{"a", "1"}, {"b", "2"}, {"a", "3"}, {"c", nullptr}});
  QRXArray<QRXString> arguments = namesOf({"A"});
  short status = -1;
  QRXDValueMapping mapping(status, source.release(), &arguments, QRXString("V"));
  ASSERT_EQ(0, status);
  ASSERT_EQ(0, mapping.initialize("m"));
  EXPECT_EQ(1, mapping.initialize("m")) << "a second initialize changes nothing";

  const struct {
    const char* a;
    double value;
    bool found;
  } cases[] = {{"a", 3.0, true}, {"b", 2.0, true}, {"d", -1.0, false}};
  for (const auto& c : cases) {
    QRXCategoricalField arg(c.a);
    QRXField* fields[] = {&arg};
    // Reset for each case, so that the -1.0 expected for d proves the output was not written.
    double value = -1.0;
    const int32_t index = mapping.evalCurrentRecord(1, fields, value);
    EXPECT_EQ(c.found, index >= 0) << c.a;
    EXPECT_EQ(c.value, value) << c.a;
    if (!c.found) {
      EXPECT_EQ(QRX_VMP_NO_ENTRY, index);
    }
  }
  // The row of c held no valid value: an index below 0 other than "no entry".
  QRXCategoricalField c("c");
  QRXField* fields[] = {&c};
  double value = -1.0;
  const int32_t index = mapping.evalCurrentRecord(1, fields, value);
  EXPECT_LT(index, 0);
  EXPECT_NE(QRX_VMP_NO_ENTRY, index);
  EXPECT_EQ(-1.0, value);
}

TEST_F(MappingTest, initializeClosesTheArgumentValueRanges) {
  short status = -1;
  auto mapping = twoArgumentMapping(status);
  ASSERT_EQ(0, mapping->initialize("m"));
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(1, mapping->getArgumentField(i)->valueRangeIsClosed());
  }
  // Only the values met in the table count here, 3 and 2. The extra digit for unseen values is not
  // a value of the field.
  EXPECT_EQ(3, mapping->getArgumentField(0)->getNbValues());
  EXPECT_EQ(2, mapping->getArgumentField(1)->getNbValues());
}

// A failed constructor still leaves an object that can be asked. It keeps its status, and
// initialize() repeats the -2 and adds a second report carrying the name it was given.
TEST_F(MappingTest, aColumnThatIsNoFieldFailsTheMappingAndItsInitialize) {
  auto source = table("T", {{"A", QRX_FT_CATEGORICAL}, {"V", QRX_FT_CATEGORICAL}}, {{"a", "v"}});
  QRXArray<QRXString> arguments = namesOf({"A", "NOPE"});
  short status = 0;
  QRXDValueMapping mapping(status, source.release(), &arguments, QRXString("V"));
  EXPECT_EQ(-2, status);
  EXPECT_EQ(-2, mapping.getStatus());
  // Read before initialize() is called, because the message raised there replaces these arguments.
  EXPECT_EQ((std::vector<std::string>{"T", "NOPE", ""}), lastArgs());
  EXPECT_EQ(-2, mapping.initialize("mine"));
  EXPECT_EQ((Reports{"E 2009", "E 2121"}), raised());
  EXPECT_EQ("mine", str(QRXMsg::getLastMessageArg1()));
}

TEST_F(MappingTest, theFreeFormsReachTheMapping) {
  short status = -1;
  auto mapping = twoArgumentMapping(status);
  ASSERT_EQ(0, qrxInitializeVmp(mapping.get(), "m"));
  QRXCategoricalField a("y");
  QRXCategoricalField b("q");
  QRXField* fields[] = {&a, &b};
  const char* text = nullptr;
  // The pair y,q is row 1 of the table, hence the index 1.
  EXPECT_EQ(1, qrxVmpEvalCurrentRecord(mapping.get(), 2, fields, text));
  EXPECT_STREQ("yq", text);

  QRXDValueMapping* given = mapping.get();
  QRXDataInput* input = nullptr;
  QRXArray<QRXField*>* arguments = nullptr;
  QRXField* value = nullptr;
  // A mapping passed in is used as it is and the name plays no part. With a null mapping the call
  // answers 0, even for the name of an existing table.
  EXPECT_EQ(1, qrxGetValueMapping("ignored", given, input, arguments, value));
  EXPECT_STREQ("AB", input->getName());
  EXPECT_EQ(2, arguments->size());
  EXPECT_STREQ("V", value->getName());
  QRXDValueMapping* none = nullptr;
  EXPECT_EQ(0, qrxGetValueMapping("AB", none, input, arguments, value));
}

// --- name mappings --------------------------------------------------------------

TEST_F(MappingTest, aNameMappingFindsItsColumnsAndOffersOnlyCategoricalArguments) {
  auto source =
      table("names", {{"code", QRX_FT_NUMERIC}, {"text", QRX_FT_CATEGORICAL}}, {{"1", "one"}});
  short status = 0;
  QRXDNameMapping mapping(status, source.release(), QRXString("code"), QRXString("text"));
  EXPECT_EQ(0, status);
  EXPECT_STREQ("names", mapping.getName());

  QRXDataInput* input = nullptr;
  QRXField* argument = nullptr;
  QRXCategoricalField* description = nullptr;
  mapping.get(input, argument, description);
  ASSERT_NE(nullptr, argument);
  EXPECT_STREQ("code", argument->getName());
  ASSERT_NE(nullptr, description);
  EXPECT_STREQ("text", description->getName());

  // A non-null value that is never dereferenced: finding null afterwards proves that get() wrote
  // the pointer and did not just skip it.
  QRXCategoricalField* categorical = reinterpret_cast<QRXCategoricalField*>(1);
  mapping.get(input, categorical, description);
  EXPECT_EQ(nullptr, categorical) << "the argument field is numeric";
}

TEST_F(MappingTest, aNameMappingReportsTheNameItCannotFind) {
  auto source =
      table("names", {{"code", QRX_FT_CATEGORICAL}, {"text", QRX_FT_CATEGORICAL}}, {{"a", "an a"}});
  short status = 0;
  QRXDNameMapping mapping(status, source.release(), QRXString("code"), QRXString("label"));
  EXPECT_EQ(-2, status);
  EXPECT_EQ((Reports{"E 2009"}), raised());
  // The arguments are the table and then the missing column. The column code exists, so only label
  // is named.
  EXPECT_EQ((std::vector<std::string>{"names", "label", ""}), lastArgs());
}

TEST_F(MappingTest, aFieldTakesTheDescriptionsOfItsNameMapping) {
  auto source = table("names", {{"code", QRX_FT_CATEGORICAL}, {"text", QRX_FT_CATEGORICAL}},
                      {{"red", "crimson"}, {"green", "lime"}, {"red", "scarlet"}});
  short status = 0;
  QRXDNameMapping mapping(status, source.release(), QRXString("code"), QRXString("text"));
  ASSERT_EQ(0, status);

  // Known values: the descriptions follow them, other codes are skipped.
  QRXCategoricalField known("colour", QRX_FT_CATEGORICAL, nullptr, &mapping);
  char blue[] = "blue";
  char red[] = "red";
  // The order of insertion fixes the indexes asked for below: blue is 0 and red is 1. The code
  // green is not among these values and must not be added.
  QRXArray<char*> values(nullptr, 2);
  values.addAsLast(blue);
  values.addAsLast(red);
  known.setValueRange(&values, nullptr, nullptr);
  EXPECT_STREQ("scarlet", known.getDescriptionOfIndex(1)) << "a later record replaces";
  EXPECT_STREQ("blue", known.getDescriptionOfIndex(0)) << "without description, the value";

  // No values yet: the mapping's codes become the values.
  QRXCategoricalField fresh("colour", QRX_FT_CATEGORICAL, nullptr, &mapping);
  // Codes are numbered by first appearance, red 0 and green 1. The third row repeats red, so it
  // replaces crimson by scarlet without adding a third value.
  EXPECT_STREQ("scarlet", fresh.getDescriptionOfIndex(0));
  EXPECT_STREQ("lime", fresh.getDescriptionOfIndex(1));
  EXPECT_EQ(Reports{}, raised());
}

// --- discretisations ------------------------------------------------------------

// The registry lives as long as the process: every test run takes new names.
std::string uniqueName(const char* stem) {
  // Counting up keeps the names apart even when the tests are repeated within one process; the
  // first call with the stem bins might give bins-0, the next bins-1.
  static std::atomic<int> counter{0};
  return std::string(stem) + "-" + std::to_string(counter++);
}

TEST_F(MappingTest, aSecondDiscretizationOfTheSameTableIsNotRegistered) {
  const std::string name = uniqueName("bins");
  auto makeSource = [&name]() {
    return table(
        name.c_str(),
        {{"limit", QRX_FT_NUMERIC}, {"flag", QRX_FT_CATEGORICAL}, {"value", QRX_FT_CATEGORICAL}},
        {{"10", "closed", "low"}});
  };
  auto first = makeSource();
  // Kept before release() empties the unique_ptr, so the pointer can be compared with the
  // registered one at the end.
  QRXDataInput* firstInput = first.get();
  QRXNumericField* boundary = nullptr;
  first->getNumericField("limit", boundary);
  QRXCategoricalField* flag = nullptr;
  first->getDiscreteNonNumericField("flag", flag);
  QRXField* value = field(*first, "value");
  short status = -1;
  // The result is not stored or deleted here: once registered, the object is reached by its table
  // name and has to outlive the test.
  new QRXDDiscretization(status, first.release(), boundary, flag, value);
  ASSERT_EQ(0, status);

  auto second = makeSource();
  // A refused object is not in the registry, so the test still owns it and deletes it. Its null
  // fields raise no report of their own; only the name clash does.
  std::unique_ptr<QRXDDiscretization> duplicate(
      new QRXDDiscretization(status, second.release(), nullptr, nullptr, nullptr));
  EXPECT_EQ(-2, status);
  EXPECT_EQ((Reports{"E 2013"}), raised());
  EXPECT_EQ(name, str(QRXMsg::getLastMessageArg1()));

  const QRXDDiscretization* registered = QRXDDiscretization::get(name.c_str());
  ASSERT_NE(nullptr, registered);
  QRXDataInput* input = nullptr;
  QRXNumericField* b = nullptr;
  QRXCategoricalField* f = nullptr;
  QRXField* v = nullptr;
  EXPECT_EQ(1, qrxGetDiscretization(name.c_str(), input, b, f, v));
  // Comparing pointers, not names, shows which object is registered, since both tables have the
  // same name and columns.
  EXPECT_EQ(firstInput, input) << "the first one stays";
  EXPECT_EQ(boundary, b);
  EXPECT_EQ(flag, f);
  EXPECT_EQ(value, v);
  EXPECT_EQ(0, qrxGetDiscretization(uniqueName("unknown").c_str(), input, b, f, v));
}

}  // namespace
