// The field model shared by both field classes: names and types, value
// limits and discrete statistics, the index map, descriptions, function
// signatures, normalisation and field descriptors.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDNormalizedField.h"
#include "QRXDiscreteStatistics.h"
#include "QRXContinuousStatistics.h"
#include "QRXField.h"
#include "QRXFieldDescr.h"
#include "QRXNumericField.h"
#include "test_field_support.h"

namespace {

// Opens the protected machinery of the base for the tests.
class OpenCategorical : public QRXCategoricalField {
 public:
  using QRXCategoricalField::QRXCategoricalField;
  using QRXField::extendIndexMap;
  using QRXField::mergeWith;
  int32_t mapSize() const { return mvIndexMapSize; }
  // Not range checked: the index must be below mapSize(), and the map must have been extended
  // first.
  int32_t mapEntry(int32_t i) const { return mvIndexMap[i]; }
  // Sets the member directly, so that a field can be offered to a signature check with a
  // cardinality other than its usual one.
  void setCardinality(QRX_Cardinality c) { mvCardinality = c; }
};

// Feeds the texts through a statistics pass; the value indices seen.
std::vector<int32_t> countPass(QRXCategoricalField& f, std::initializer_list<const char*> texts) {
  std::vector<int32_t> indices;
  for (const char* t : texts) {
    f.setValue(t);
    // Starts at -1, a value the update does not report, so the 0 expected below proves that the
    // call wrote its answer.
    int switched = -1;
    f.updateDiscrStatistics(switched);
    EXPECT_EQ(0, switched) << t;
    // Read after the update, so the list shows the index as it stands once the maximum number of
    // values has been applied.
    indices.push_back(f.getIndexValue());
  }
  return indices;
}

// --- names and types ----------------------------------------------------------

TEST(FieldNames, aliasFallsBackToTheNameAndIsDroppedWhenEqual) {
  QRXCategoricalField unnamed;
  // Without a name the alias has nothing to fall back to and is null as well.
  EXPECT_EQ(nullptr, unnamed.getName());
  EXPECT_EQ(nullptr, unnamed.getAlias());

  QRXCategoricalField f("colour", 5, QRX_FT_CATEGORICAL);
  f.setAlias("Colour of the car");
  EXPECT_STREQ("Colour of the car", f.getAlias());
  f.setAlias("colour");
  EXPECT_STREQ("colour", f.getAlias());
  f.setAlias(nullptr);
  EXPECT_STREQ("colour", f.getAlias());
}

// A field type with its data type and the answers expected from the predicates, kept as int
// because they answer 0 or 1.
struct TypeCase {
  QRX_FieldType type;
  QRX_FieldDataType dataType;
  int numeric, categorical, binary, continuous, discrete;
};

// The rows to watch are QRX_FT_NUMERIC, which counts as discrete as long as it is undecided, and
// QRX_FT_BINARY, which is categorical as well as binary.
TEST(FieldTypes, predicatesFollowTheTypeTable) {
  const TypeCase cases[] = {
      {QRX_FT_CATEGORICAL, QRX_FDT_STRING, 0, 1, 0, 0, 1},
      {QRX_FT_CONTINUOUS, QRX_FDT_NUMERIC, 1, 0, 0, 1, 0},
      {QRX_FT_DISCRETE_NUMERIC, QRX_FDT_NUMERIC, 1, 0, 0, 0, 1},
      {QRX_FT_UNKNOWN, QRX_FDT_OTHER, 0, 0, 0, 0, 0},
      {QRX_FT_NUMERIC, QRX_FDT_NUMERIC, 1, 0, 0, 0, 1},
      {QRX_FT_BINARY, QRX_FDT_STRING, 0, 1, 1, 0, 1},
  };
  for (const TypeCase& c : cases) {
    EXPECT_EQ(c.dataType, QRXGeneralField::fieldTypeToDataType(c.type)) << c.type;
    // Held by the base class, so the predicates are asked the way general code asks them,
    // whichever concrete class answers.
    std::unique_ptr<QRXField> f;
    if (c.dataType == QRX_FDT_NUMERIC) {
      f.reset(new QRXNumericField("n", 4, c.type));
    } else if (c.dataType == QRX_FDT_STRING) {
      f.reset(new QRXCategoricalField("c", 4, c.type));
    } else {
      continue;  // no concrete field keeps the unknown type
    }
    EXPECT_EQ(c.type, f->getFieldType());
    EXPECT_EQ(c.numeric, f->isNumeric()) << c.type;
    EXPECT_EQ(c.categorical, f->isCategorical()) << c.type;
    EXPECT_EQ(c.binary, f->isBinary()) << c.type;
    EXPECT_EQ(c.continuous, f->isContinuous()) << c.type;
    EXPECT_EQ(c.discrete, f->isDiscrete()) << c.type;
  }
}

TEST(FieldTypes, concreteClassesKeepOnlyTheirOwnTypes) {
  // A type from the other family is replaced by the undecided type of the class's own family; the
  // constructor does not fail.
  EXPECT_EQ(QRX_FT_NUMERIC, QRXNumericField("n", 4, QRX_FT_CATEGORICAL).getFieldType());
  EXPECT_EQ(QRX_FT_CATEGORICAL, QRXCategoricalField("c", 4, QRX_FT_NUMERIC).getFieldType());
}

TEST(FieldReplacement, setAndRemoved) {
  QRXCategoricalField f("c", 4, QRX_FT_CATEGORICAL);
  // Starts non-null so that the null expected next can only come from the call itself.
  const char* text = "x";
  EXPECT_EQ(0, f.getReplacementOfMissingValues(text));
  EXPECT_EQ(nullptr, text);
  f.setReplacementOfMissingValues("n/a");
  EXPECT_EQ(1, f.getReplacementOfMissingValues(text));
  EXPECT_STREQ("n/a", text);
  f.setReplacementOfMissingValues(nullptr);
  EXPECT_EQ(0, f.getReplacementOfMissingValues(text));
  EXPECT_EQ(nullptr, text);
}

TEST(FieldValues, validityFormsAnswerTheFlagOrAllValid) {
  QRXNumericField f("n", 8, QRX_FT_NUMERIC);
  f.allValuesAreValid(0);
  // Stores 4.5 but flags it invalid. The number stays readable; only the returned flag is 0.
  f.setRealValue(4.5, 0);
  double v = 0;
  EXPECT_EQ(0, f.getRealValue(v));
  EXPECT_EQ(4.5, v);
  int32_t index = 7;
  EXPECT_EQ(0, f.getIndexValue(index));
  // The index of an invalid value is -2, written over the 7.
  EXPECT_EQ(-2, index);
  f.allValuesAreValid(1);
  const char* text = nullptr;
  // The stored flag is still 0, but the switch set just before overrides it in the answer.
  EXPECT_EQ(1, f.getStringValue(text));
  EXPECT_STREQ("4.5", text);
}

TEST(FieldValues, allValuesValidReachesTheFieldsOfAComputedField) {
  QRXNumericField a("a", 8, QRX_FT_NUMERIC);
  QRXNumericField inner("inner", QRX_FT_NUMERIC, new FakeTerm({&a}));
  inner.setComputedFunction();
  QRXNumericField outer("outer", QRX_FT_NUMERIC, new FakeTerm({&inner}));
  outer.setComputedFunction();
  // The call has to pass through two levels: from outer to the field its term refers to, and from
  // there to a.
  outer.allValuesAreValid(0);
  EXPECT_EQ(0, inner.allValuesAreValid());
  EXPECT_EQ(0, a.allValuesAreValid());
}

// --- distinct values ------------------------------------------------------------

TEST(FieldDictionary, nbValuesWithoutDictionaryAndWhenLimited) {
  QRXCategoricalField constant("k");
  // -1 means there is no dictionary at all, while 0 below means an empty one.
  EXPECT_EQ(-1, constant.getNbValues());
  QRXCategoricalField f("c", 4, QRX_FT_CATEGORICAL);
  EXPECT_EQ(0, f.getNbValues());
}

// Gives the limit tests a suite name of their own on top of the shared fixture.
class FieldLimitTest : public FieldTest {};

TEST_F(FieldLimitTest, categoricalOverItsMaximumWarnsOnceAndFoldsToMinusOne) {
  QRXCategoricalField f("shape", 4, QRX_FT_CATEGORICAL);
  f.allValuesAreValid(0);
  // a, b and c take indices 0 to 2. d is the fourth distinct text and gets -1, as do e and the
  // second d, while the repeated b keeps its 1.
  f.setMaxNbOfDiscreteValues(3);
  f.initStatistics();
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, -1, -1, 1, -1}),
            countPass(f, {"a", "b", "c", "d", "e", "b", "d"}));
  // Three records went over the maximum, but the warning comes once.
  EXPECT_EQ(Reports{"W 2700"}, raised());
  EXPECT_EQ("shape", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ("3", str(QRXMsg::getLastMessageArg2()));
  EXPECT_EQ(1, f.isLimited());
  EXPECT_EQ(3, f.getNbValues());  // the dictionary holds 4
  const QRXDiscreteStatistics* s = f.getDiscrStatistics();
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(7, s->getTotalFrequency());
  EXPECT_EQ(2, s->getFrequency(1));
  // d, e and d again: values beyond the maximum are valid, sharing -1.
  EXPECT_EQ(3, s->getOutOfRangeFrequency());
  // What is left over would be invalid records: 7 in total, less 3 out of range, less 1 + 2 + 1 in
  // the buckets, gives 0.
  EXPECT_EQ(0, s->getTotalFrequency() - s->getOutOfRangeFrequency() - s->getSumOfFrequencies());
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), takeTexts(f.getAllStringValues()));
  f.setValue("f");
  EXPECT_EQ(1, f.isValidValue()) << "a new value beyond the maximum";
  EXPECT_STREQ("f", f.getStringValue());
  EXPECT_EQ(-1, f.getIndexValue());
  // A closed range still refuses an unknown text once the limit is lifted.
  QRXArray<char*> texts(nullptr, 2);
  texts.addAsLast(const_cast<char*>("a"));
  texts.addAsLast(const_cast<char*>("b"));
  // Two texts stay under the maximum of 3, so the limit no longer explains -1 and the closed range
  // decides: "f" turns from valid to invalid.
  f.setValueRange(&texts, nullptr, nullptr);
  f.setValue("f");
  EXPECT_EQ(0, f.isValidValue());
}

// A numeric field of undecided type answers too many values by changing its type, where the
// categorical field warns and folds. No report is raised.
TEST_F(FieldLimitTest, undecidedNumericOverItsMaximumTurnsContinuous) {
  QRXNumericField f("amount", 8, QRX_FT_NUMERIC);
  f.setMaxNbOfDiscreteValues(3);
  static_cast<QRXField&>(f).initStatistics();
  // The second 1 adds no distinct value, so the maximum of 3 is first passed by the 4, the fifth
  // record.
  const double values[] = {1, 2, 1, 3, 4};
  std::vector<int> switched;
  for (double v : values) {
    f.setRealValue(v, 1);
    int s = -1;
    f.updateDiscrStatistics(s);
    switched.push_back(s);
  }
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1}), switched);
  EXPECT_EQ(Reports{}, raised());
  EXPECT_EQ(QRX_FT_CONTINUOUS, f.getFieldType());
  EXPECT_EQ(nullptr, f.getDiscrStatistics());
  // The dictionary goes with the discrete statistics, so the count is -1 and not 3.
  EXPECT_EQ(-1, f.getNbValues());
  const QRXContinuousStatistics* c = f.getContStatistics();
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(5, c->getNbValidValues());
  // (1 + 2 + 1 + 3 + 4) / 5 = 2.2, so the four records counted before the switch must have been
  // carried over.
  EXPECT_DOUBLE_EQ(2.2, c->getMean());
  EXPECT_EQ(1, c->getMin());
  EXPECT_EQ(4, c->getMax());
}

TEST_F(FieldLimitTest, completingTheStatisticsDecidesDiscreteAndClosesTheRange) {
  QRXNumericField f("n", 8, QRX_FT_NUMERIC);
  static_cast<QRXField&>(f).initStatistics();
  f.setRealValue(1, 1);
  int s = 0;
  f.updateDiscrStatistics(s);
  // Ends the pass: an undecided field that stayed under its maximum is now fixed as discrete, and
  // its dictionary takes no more values.
  f.completeDiscrStatistics();
  EXPECT_EQ(QRX_FT_DISCRETE_NUMERIC, f.getFieldType());
  EXPECT_EQ(1, f.valueRangeIsClosed());
  EXPECT_EQ(1, f.getDiscrStatistics()->isComplete());
  f.setRealValue(2, 1);
  // 2 was not seen during the pass, so it has no entry and does not add one.
  EXPECT_EQ(-1, f.getIndexValue());
  EXPECT_EQ(1, f.getNbValues());
}

TEST_F(FieldLimitTest, givenFrequenciesAreCheckedAgainstTheDictionary) {
  QRXCategoricalField f("c", 4, QRX_FT_CATEGORICAL);
  QRXArray<char*> ab = textsOf({"a", "b"});
  f.setValueRange(&ab, nullptr, nullptr);
  QRXArray<int64_t> two = arrayOf<int64_t>({3, 4});
  // The arguments are the frequencies, the out-of-range count and the total. 3 + 4 + 1 makes 8 of
  // 9 records.
  EXPECT_EQ(0, f.setDiscrStatistics(&two, 1, 9));
  QRXArray<int64_t> three = arrayOf<int64_t>({1, 1, 1});
  // Three frequencies for two dictionary entries cannot be matched up, so the call fails and
  // reports both counts.
  EXPECT_EQ(-2, f.setDiscrStatistics(&three, 0, 3));
  EXPECT_EQ(Reports{"E 2050"}, raised());
  EXPECT_EQ("2", str(QRXMsg::getLastMessageArg2()));
  EXPECT_EQ("3", str(QRXMsg::getLastMessageArg3()));
  // The old statistics stay.
  EXPECT_EQ(9, f.getDiscrStatistics()->getTotalFrequency());
  EXPECT_EQ(4, f.getDiscrStatistics()->getFrequency(1));

  // A separate object with equal content, so that the second call below cannot take the path for
  // the field's own statistics.
  QRXDiscreteStatistics copy(*f.getDiscrStatistics());
  EXPECT_EQ(0, f.setDiscrStatistics(*f.getDiscrStatistics()));  // its own: nothing happens
  EXPECT_EQ(0, f.setDiscrStatistics(copy));
}

TEST_F(FieldLimitTest, givenFrequenciesOfALimitedFieldAreCutAtTheMaximum) {
  QRXCategoricalField f("c", 4, QRX_FT_CATEGORICAL);
  f.setMaxNbOfDiscreteValues(2);
  f.initStatistics();
  countPass(f, {"a", "b", "c"});
  ASSERT_EQ(1, f.isLimited());
  QRXArray<int64_t> given = arrayOf<int64_t>({3, 4, 5});
  // The dictionary holds all three texts, so three frequencies are accepted. Only two buckets
  // remain; the third frequency joins the out-of-range count, 5 + 1 = 6.
  EXPECT_EQ(0, f.setDiscrStatistics(&given, 1, 13));
  const QRXDiscreteStatistics* s = f.getDiscrStatistics();
  EXPECT_EQ(2, s->getNumberOfBuckets());
  EXPECT_EQ(6, s->getOutOfRangeFrequency());
  EXPECT_EQ(3, given.size());  // the caller's list is not changed
}

TEST_F(FieldLimitTest, mergingAddsTheOtherPassByValue) {
  OpenCategorical mine("c", 4, QRX_FT_CATEGORICAL);
  mine.allValuesAreValid(0);
  // Only this side has a maximum of 3. The other pass counts b, c and d as ordinary values, and
  // the limit strikes during the merge.
  mine.setMaxNbOfDiscreteValues(3);
  mine.initStatistics();
  countPass(mine, {"a", "b"});
  OpenCategorical theirs("c", 4, QRX_FT_CATEGORICAL);
  theirs.allValuesAreValid(0);
  theirs.initStatistics();
  countPass(theirs, {"b", "c", "d", "b"});
  theirs.setValue("   ");  // one invalid record
  int s = 0;
  theirs.updateDiscrStatistics(s);

  // The two passes number their texts differently: b is 1 here and 0 there. Frequencies must be
  // matched by text; c then takes the free index 2, and d is one value too many.
  EXPECT_EQ(0, mine.mergeWith(theirs));
  EXPECT_EQ(Reports{"W 2700"}, raised());
  const QRXDiscreteStatistics* m = mine.getDiscrStatistics();
  EXPECT_EQ(1, m->getFrequency(0));   // a
  EXPECT_EQ(3, m->getFrequency(1));   // b
  EXPECT_EQ(1, m->getFrequency(2));   // c
  EXPECT_EQ(1, m->getOutOfRangeFrequency());  // d
  // 2 records here and 5 there. The buckets and the out-of-range count hold 1 + 3 + 1 + 1 = 6, and
  // the seventh is the blank, invalid record.
  EXPECT_EQ(7, m->getTotalFrequency());
  EXPECT_EQ(1, mine.isLimited());

  OpenCategorical other("other", 4, QRX_FT_CATEGORICAL);
  // Statistics of a field with another name are refused, and the error names both fields.
  EXPECT_EQ(-2, mine.mergeWith(other));
  // The reports add up over the test, so the earlier warning is still in the list.
  EXPECT_EQ((Reports{"W 2700", "E 2060"}), raised());
  EXPECT_EQ("c", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ("other", str(QRXMsg::getLastMessageArg2()));
}

// --- the index map -----------------------------------------------------------------

TEST(FieldIndexMap, growsByDoublingOrToTheIndex) {
  OpenCategorical f("c", 4, QRX_FT_CATEGORICAL);
  // The first extension makes 100 entries although index 5 needs only six. New entries are filled
  // with -3, up to the last one.
  f.extendIndexMap(5);
  EXPECT_EQ(100, f.mapSize());
  EXPECT_EQ(-3, f.mapEntry(0));
  EXPECT_EQ(-3, f.mapEntry(99));
  // Doubling 100 to 200 would not reach index 250, so the size becomes 250 + 1.
  f.extendIndexMap(250);
  EXPECT_EQ(251, f.mapSize());
  // Here doubling is enough: 2 * 251 = 502 covers index 260.
  f.extendIndexMap(260);
  EXPECT_EQ(502, f.mapSize());
}

// --- descriptions ------------------------------------------------------------------

TEST(FieldDescriptions, fallBackToTheDictionaryTexts) {
  QRXCategoricalField f("c", 4, QRX_FT_CATEGORICAL);
  // Null as long as no descriptions are set, unlike getAllDescriptions, which then answers with
  // the dictionary texts.
  EXPECT_EQ(nullptr, f.getAllDescriptionsOnly());
  QRXArray<char*> abc = textsOf({"a", "b", "c"});
  f.setValueRange(&abc, nullptr, nullptr);
  // Shorter than the dictionary and with a gap: index 1 has a null entry and index 2 none, and
  // both fall back to the text. Index 3 is outside the dictionary and gives null.
  QRXArray<char*> given = textsOf({"first", nullptr});
  f.setDescriptions(&given);
  EXPECT_STREQ("first", f.getDescriptionOfIndex(0));
  EXPECT_STREQ("b", f.getDescriptionOfIndex(1));
  EXPECT_STREQ("c", f.getDescriptionOfIndex(2));
  EXPECT_EQ(nullptr, f.getDescriptionOfIndex(3));
  EXPECT_EQ((std::vector<std::string>{"first", "b", "c"}), takeTexts(f.getAllDescriptionsOnly()));
  // A new value range renumbers the values: the descriptions go.
  QRXArray<char*> b = textsOf({"b"});
  f.setValueRange(&b, nullptr, nullptr);
  EXPECT_EQ(nullptr, f.getAllDescriptionsOnly());
  EXPECT_EQ((std::vector<std::string>{"b"}), takeTexts(f.getAllDescriptions()));
}

TEST(FieldDescriptions, numericValuesAreWrittenWithFifteenDigits) {
  QRXNumericField f("n", 8, QRX_FT_NUMERIC);
  // Seventeen digits would show 0.1 as 0.10000000000000001; fifteen hide the binary rounding, and
  // 1/3 ends after fifteen threes.
  QRXArray<double> values = arrayOf<double>({0.1, 2.0, 1.0 / 3});
  f.setValueRange(&values, nullptr, nullptr);
  QRXArray<char*> given = textsOf({nullptr, "two"});
  f.setDescriptions(&given);
  EXPECT_EQ((std::vector<std::string>{"0.1", "two", "0.333333333333333"}),
            takeTexts(f.getAllDescriptionsOnly()));
}

// --- function signatures -------------------------------------------------------------

class SignatureTest : public FieldTest {
 protected:
  // The three numeric fields differ in field type but share one data type, which is what a
  // signature compares.
  QRXNumericField n1{"n1", 8, QRX_FT_NUMERIC};
  QRXNumericField n2{"n2", 8, QRX_FT_CONTINUOUS};
  QRXNumericField n3{"n3", 8, QRX_FT_DISCRETE_NUMERIC};
  // The open subclass lets a test change the cardinality.
  OpenCategorical c{"c", 4, QRX_FT_CATEGORICAL};
};

TEST_F(SignatureTest, theLastEntryCoversTheRemainingArguments) {
  std::unique_ptr<QRXArray<QRXExtendedFieldType*>> sig(
      QRXExtendedFieldType::signature(QRX_CARD_SINGLE, QRX_FDT_NUMERIC));
  QRXField* ok[] = {&n1, &n2, &n3};
  // The signature has one entry for three arguments, and the closing 0 means that no number of
  // arguments is prescribed.
  EXPECT_EQ(0, QRXExtendedFieldType::checkSignature("sum", ok, 3, sig.get(), 0));
  QRXField* bad[] = {&n1, &n2, &c};
  EXPECT_EQ(-2, QRXExtendedFieldType::checkSignature("sum", bad, 3, sig.get(), 0));
  EXPECT_EQ(Reports{"E 2101"}, raised());
  EXPECT_EQ("sum", str(QRXMsg::getLastMessageArg1()));
  // The position of the offending argument counts from 1, so c at array index 2 is reported as 3.
  EXPECT_EQ("3", str(QRXMsg::getLastMessageArg2()));
  EXPECT_EQ("single", str(QRXMsg::getLastMessageArg3()));
  EXPECT_EQ("QRXREAL", str(QRXMsg::getLastMessageArg4()));
  // The unique_ptr releases the array but not the entry it points to, so the entry is deleted here
  // while the array can still be read.
  delete (*sig)[0];
}

TEST_F(SignatureTest, wrongNumberOfArguments) {
  std::unique_ptr<QRXArray<QRXExtendedFieldType*>> sig(
      QRXExtendedFieldType::signature(QRX_CARD_SINGLE, QRX_FDT_OTHER));
  QRXField* two[] = {&n1, &c};
  EXPECT_EQ(0, QRXExtendedFieldType::checkSignature("concat", two, 2, sig.get(), 2));
  // The same two arguments pass when 2 are prescribed and fail for 3. The report gives the
  // prescribed number first, then the number received.
  EXPECT_EQ(-2, QRXExtendedFieldType::checkSignature("concat", two, 2, sig.get(), 3));
  EXPECT_EQ(Reports{"E 2102"}, raised());
  EXPECT_EQ("3", str(QRXMsg::getLastMessageArg2()));
  EXPECT_EQ("2", str(QRXMsg::getLastMessageArg3()));
  delete (*sig)[0];
}

TEST_F(SignatureTest, cardinalityMismatchNamesBothAllowedTypes) {
  std::unique_ptr<QRXArray<QRXExtendedFieldType*>> sig(
      QRXExtendedFieldType::signature(QRX_CARD_SINGLE, QRX_FDT_OTHER));
  // The data type would pass, since QRX_FDT_OTHER accepts text and numbers alike, so the
  // cardinality alone causes the refusal.
  c.setCardinality(QRX_CARD_MULTIPLE);
  QRXField* args[] = {&c};
  EXPECT_EQ(-2, QRXExtendedFieldType::checkSignature("upper", args, 1, sig.get(), 1));
  EXPECT_EQ("1", str(QRXMsg::getLastMessageArg2()));
  EXPECT_EQ("single", str(QRXMsg::getLastMessageArg3()));
  // An entry open to both data types is spelled out as the two types it accepts.
  EXPECT_EQ("QRXCHAR*, QRXREAL", str(QRXMsg::getLastMessageArg4()));
  delete (*sig)[0];
}

TEST(FieldSignature, typeChecks) {
  QRXExtendedFieldType any(QRX_CARD_MULTIPLE, QRX_FDT_OTHER);
  EXPECT_EQ(1, any.checkType(QRX_FDT_STRING));
  EXPECT_EQ(1, any.checkType(QRX_FDT_NUMERIC));
  // QRX_FDT_OTHER is a wildcard only on the signature's side; as the type of an argument it
  // matches nothing here.
  EXPECT_EQ(0, any.checkType(QRX_FDT_OTHER));
  EXPECT_EQ(1, any.checkCardinality(QRX_CARD_MULTIPLE));
  // The form with two arguments needs both to fit: text is accepted, but single is not multiple.
  EXPECT_EQ(0, any.checkType(QRX_CARD_SINGLE, QRX_FDT_STRING));
  QRXExtendedFieldType text(QRX_CARD_SINGLE, QRX_FDT_STRING);
  EXPECT_EQ(0, text.checkType(QRX_FDT_NUMERIC));
  EXPECT_EQ(1, text.checkType(QRX_CARD_SINGLE, QRX_FDT_STRING));
}

// --- normalisation -------------------------------------------------------------------

struct NormCase {
  double x;
  double expected;
  // 0 for an input within the points, 1 when it was clamped to an end. The tests also meet -2,
  // when the mapping is not usable.
  short status;
};

TEST(FieldNormalization, piecewiseLinearWithClampedEnds) {
  QRXDNormalizedField n;
  double out = -7;
  // One point defines no line, so both directions answer -2 until a second one is added.
  n.setNumMap(0, 0);
  EXPECT_EQ(-2, n.normNum(1, &out));
  EXPECT_EQ(-2, n.normNumInvert(&out, 1));
  n.setNumMap(10, 1);
  // With the line from (0, 0) to (10, 1), 2.5 gives 0.25, while 12 and -1 are held at 1 and 0 with
  // status 1. The end points themselves are not clamped.
  const NormCase cases[] = {{2.5, 0.25, 0}, {12, 1.0, 1}, {-1, 0.0, 1}, {0, 0.0, 0}, {10, 1.0, 0}};
  for (const NormCase& c : cases) {
    EXPECT_EQ(c.status, n.normNum(c.x, &out)) << c.x;
    EXPECT_DOUBLE_EQ(c.expected, out) << c.x;
  }
  EXPECT_EQ(0, n.normNumInvert(&out, 0.25));
  EXPECT_DOUBLE_EQ(2.5, out);
  // The inverse follows the line beyond its last point, 1.5 * 10 = 15, and still reports 0.
  EXPECT_EQ(0, n.normNumInvert(&out, 1.5));  // not clamped
  EXPECT_DOUBLE_EQ(15, out);
}

TEST(FieldNormalization, pointsKeepInputOrderAndEqualInputsStayFinite) {
  QRXDNormalizedField n;
  // The points arrive out of order and must be sorted by input: 0, 5, 5, 10.
  n.setNumMap(10, 1);
  n.setNumMap(0, 0);
  n.setNumMap(5, 0.2);
  n.setNumMap(5, 0.8);  // a step at 5
  double out = 0;
  EXPECT_EQ(0, n.normNum(2.5, &out));
  // Halfway between (0, 0) and (5, 0.2). At 7.5 the segment runs from (5, 0.8) to (10, 1), halfway
  // again, giving 0.9.
  EXPECT_DOUBLE_EQ(0.1, out);
  EXPECT_EQ(0, n.normNum(7.5, &out));
  EXPECT_DOUBLE_EQ(0.9, out);
  EXPECT_EQ(0, n.normNum(5, &out));
  // On the step itself the point added first wins, so the result is 0.2 and there is no division
  // by the zero distance between the two.
  EXPECT_DOUBLE_EQ(0.2, out);

  QRXDNormalizedField flat;
  flat.setNumMap(0, 0.5);
  flat.setNumMap(10, 0.5);
  // Both outputs are 0.5, so each input between the points would do. The inverse must not divide
  // by their difference of 0; only a finite result is asked for.
  EXPECT_EQ(0, flat.normNumInvert(&out, 0.5));
  EXPECT_TRUE(std::isfinite(out));
}

TEST(FieldNormalization, categoryIndicator) {
  QRXDNormalizedField n;
  double out = -1;
  // Without a linked category there is nothing to compare with, and the call fails.
  EXPECT_EQ(-2, n.normCat("red", &out));
  n.linkToCategory("red");
  EXPECT_EQ(0, n.normCat("red", &out));
  EXPECT_EQ(1.0, out);
  // The comparison heeds case. A different text is a normal answer of 0.0 with status 0, not a
  // failure.
  EXPECT_EQ(0, n.normCat("Red", &out));
  EXPECT_EQ(0.0, out);
  EXPECT_EQ(1, n.checkInvariant());
}

// --- descriptors ---------------------------------------------------------------------

TEST(FieldDescriptors, outputWidthDefaultsToTen) {
  // Pairs of requested and resulting width: zero and negative requests fall back to 10, while 1 is
  // the smallest that is kept.
  const int32_t widths[][2] = {{0, 10}, {-4, 10}, {1, 1}, {25, 25}};
  for (const auto& w : widths) {
    QRXOutputFieldDescr d(w[0]);
    EXPECT_EQ(w[1], d.fieldWidth()) << w[0];
    EXPECT_EQ(QRX_FDESCR_OUTPUT, d.fieldDescrType());
  }
}

TEST(FieldDescriptors, baseAnswers) {
  // Only width and column number are given here; the other answers are defaults that callers must
  // be ready for, null pointers among them.
  QRXMatrixFieldDescr d(7, 3);
  EXPECT_EQ(7, d.fieldWidth());
  EXPECT_EQ(3, d.columnNumber());
  EXPECT_EQ(QRX_FDESCR_PLAIN, d.fieldDescrType());
  EXPECT_EQ(nullptr, d.getName());
  EXPECT_EQ(nullptr, d.getType());
  EXPECT_EQ(0, d.getFSqlType());
  // The character '0', not the number 0.
  EXPECT_EQ('0', d.getNullInd());
  EXPECT_EQ(0, d.nonLocalCompField());
  EXPECT_EQ(nullptr, d.getAllFields());
  double v = 1;
  // The descriptor has nothing to compute, so eval answers 0.
  EXPECT_EQ(0, d.eval(v, QRX_CS_RECORD_READ));
}

}  // namespace
