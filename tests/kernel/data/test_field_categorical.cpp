// The categorical field: its value buffer, validity classes from value
// ranges, replacement, stable indices and output columns.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "test_field_support.h"

namespace {

// Drives one categorical field through its setters and checks four things that have to stay in
// step: the text, the validity flag, the index in the dictionary and the field width. Most cases
// put a text in with setValue, which cuts it to the width, classes it against the value range and
// looks up its index; the getters then report on that current value. A later setValueRange
// rebuilds the dictionary and renumbers it, so frequencies, stable indices and the current text
// must be carried over by text. Index -1 stands for a text without a dictionary entry, -2 for a
// value with no index at all.
std::string categoricalText(const QRXCategoricalField& f) {
  const char* t = f.getStringValue();
  return t != nullptr ? t : "<null>";
}

// googletest builds a new fixture object for each test, so dictionary, width and replacement start
// fresh in each.
class CategoricalTest : public ::testing::Test {
 protected:
  // Turns the validity checks on. With the switch at 1 the field reports its values as valid, and
  // the expectations of 0 in these tests could not hold.
  void SetUp() override { f.allValuesAreValid(0); }
  QRXCategoricalField f{"colour", 4, QRX_FT_CATEGORICAL};
};

// --- the value buffer ----------------------------------------------------------------

TEST_F(CategoricalTest, setValueCutsToTheWidth) {
  // Width 2 keeps two of the three characters, and the cut does not make the value invalid.
  QRXCategoricalField narrow("n", 2, QRX_FT_CATEGORICAL);
  narrow.setValue("abc");
  EXPECT_EQ("ab", categoricalText(narrow));
  EXPECT_EQ(1, narrow.isValidValue());
}

TEST_F(CategoricalTest, setValueNWidensTheField) {
  // The second argument is a length that may widen the field, here from 4 to 8; setValue, in
  // contrast, leaves the width alone and cuts.
  f.setValueN("abcdefghij", 8, 0);
  EXPECT_EQ(8, f.getFieldWidth());
  EXPECT_EQ("abcdefgh", categoricalText(f));
  // The last argument asks for trailing blanks to be trimmed, so four characters come back as two.
  f.setValueN("ab  ", 4, 1);
  EXPECT_EQ("ab", categoricalText(f));
  // The length is an upper bound: the terminator after "xy" ends the text before the 6 is reached.
  f.setValueN("xy", 6, 0);  // the text ends sooner
  EXPECT_EQ("xy", categoricalText(f));
  f.setValue("klmnopqrst");
  EXPECT_EQ("klmnopqr", categoricalText(f));  // the wider field now holds 8
}

// Covers the path that avoids a copy: valueBuffer hands out room, the caller fills it, and
// setBufferedValue then takes the given number of characters as the new value.
TEST_F(CategoricalTest, aValueWrittenIntoTheBufferIsTakenAsSetValueNTakesIt) {
  // Each text both ways, into two fields alike: texts, classes and indices
  // must agree, the widening and the trimming included.
  QRXCategoricalField other{"colour", 4, QRX_FT_CATEGORICAL};
  other.allValuesAreValid(0);
  QRXArray<char*> missing = textsOf({"?"});
  f.setValueRange(nullptr, nullptr, &missing);
  other.setValueRange(nullptr, nullptr, &missing);
  // "red" comes twice so that the second pass has to find the index given by the first. The last
  // text has six bytes but five characters; lengths here count bytes.
  const char* texts[] = {"red", "abcdefghij", "ab  ", "   ", "", "?", "red", "\xC3\xA4pfel"};
  for (const char* t : texts) {
    const int32_t n = static_cast<int32_t>(std::strlen(t));
    other.setValueN(t, n, 1);
    // Asks for three bytes more than the text needs and copies no terminator, so the length passed
    // to setBufferedValue alone must mark the end.
    std::memcpy(f.valueBuffer(n + 3), t, static_cast<size_t>(n));
    f.setBufferedValue(n, 1);
    EXPECT_EQ(categoricalText(other), categoricalText(f)) << t;
    EXPECT_EQ(other.isValidValue(), f.isValidValue()) << t;
    EXPECT_EQ(other.getIndexValue(), f.getIndexValue()) << t;
    EXPECT_EQ(other.getFieldWidth(), f.getFieldWidth()) << t;
  }
  // The ten bytes of "abcdefghij" set the final width; the shorter texts after it do not shrink
  // the field again.
  EXPECT_EQ(10, f.getFieldWidth());
}

// One row per input: the replacement in force, then the text and the validity flag expected after
// setValue. A null replacement means none.
struct BlankCase {
  const char* text;
  const char* replacement;
  const char* expected;
  int valid;
};

TEST_F(CategoricalTest, emptyAndBlankTextsAreMissing) {
  const BlankCase cases[] = {
      {"   ", nullptr, "   ", 0}, {"", nullptr, "", 0},        {nullptr, nullptr, "<null>", 0},
      {"   ", "none", "none", 1}, {nullptr, "none", "none", 1}, {"red", "none", "red", 1},
  };
  for (const BlankCase& c : cases) {
    // Set anew in each row, nulls included, so that no replacement leaks from one row into the
    // next.
    f.setReplacementOfMissingValues(c.replacement);
    f.setValue(c.text);
    EXPECT_EQ(c.expected, categoricalText(f)) << (c.text ? c.text : "null");
    EXPECT_EQ(c.valid, f.isValidValue()) << (c.text ? c.text : "null");
  }
}

TEST_F(CategoricalTest, setStringValueLinksTheCallersText) {
  char text[] = "blue";
  f.setStringValue(text, 1);
  // Compares addresses, not characters: the field points at the caller's array, which therefore
  // has to outlive its use as the value.
  EXPECT_EQ(text, f.getStringValue());
  f.setStringValue(text, 0);
  EXPECT_EQ(0, f.isValidValue());
  // A value flagged invalid by the caller gets no index, hence -2 and not the -1 of an unlisted
  // text.
  EXPECT_EQ(-2, f.getIndexValue());
}

// --- validity classes ------------------------------------------------------------------

struct ClassCase {
  const char* text;
  const char* expected;
  int valid;
  // Position in the dictionary, or -1 when the text has no entry. Missing and invalid codes have
  // positions too.
  int32_t index;
};

// Sets the cases in order on the same field, so a range or replacement set beforehand applies to
// each of them.
void expectClasses(QRXCategoricalField& f, const std::vector<ClassCase>& cases) {
  for (const ClassCase& c : cases) {
    f.setValue(c.text);
    EXPECT_EQ(c.expected, categoricalText(f)) << c.text;
    EXPECT_EQ(c.valid, f.isValidValue()) << c.text;
    EXPECT_EQ(c.index, f.getIndexValue()) << c.text;
  }
}

TEST_F(CategoricalTest, validTextsWithAMissingCode) {
  QRXArray<char*> valid = textsOf({"a", "b"});
  QRXArray<char*> missing = textsOf({"?"});
  // The dictionary takes the lists in order: a is 0, b is 1 and the missing code ? is 2.
  f.setValueRange(&valid, nullptr, &missing);
  // An invalid value keeps the index its text was checked with.
  expectClasses(f, {{"b", "b", 1, 1}, {"?", "?", 0, 2}, {"c", "c", 0, -1}});
  // From here ? becomes "a" before its index is read, giving valid and 0. The unlisted "c" is
  // invalid but not missing, so it stays as it is.
  f.setReplacementOfMissingValues("a");
  expectClasses(f, {{"?", "a", 1, 0}, {"c", "c", 0, -1}});
  // Lists the valid texts alone; the entry for ? is left out although it keeps its index.
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), takeTexts(f.getAllStringValues()));
}

// An unlisted text is not the same as an invalid value: ? and the blank, empty and null texts
// count as missing, so they answer 0 as well.
TEST_F(CategoricalTest, onlyATextOutsideTheDictionaryIsUnlisted) {
  QRXArray<char*> valid = textsOf({"a", "b"});
  QRXArray<char*> missing = textsOf({"?"});
  f.setValueRange(&valid, nullptr, &missing);
  const struct {
    const char* text;
    int unlisted;
  } cases[] = {{"a", 0}, {"?", 0}, {"c", 1}, {"  ", 0}, {"", 0}, {nullptr, 0}, {"b", 0}};
  for (const auto& c : cases) {
    f.setValue(c.text);
    EXPECT_EQ(c.unlisted, f.holdsUnlistedText()) << (c.text != nullptr ? c.text : "<null>");
  }
  // The missing code's replacement is listed; an unlisted text is not replaced.
  f.setReplacementOfMissingValues("a");
  f.setValue("?");
  EXPECT_EQ(0, f.holdsUnlistedText());
  f.setValue("c");
  EXPECT_EQ(1, f.holdsUnlistedText());
  // A field without a dictionary has nothing to look a text up in.
  QRXCategoricalField constant("k");
  EXPECT_EQ(0, constant.holdsUnlistedText());
}

// With no valid texts given, the range stays open: "x" is valid although it has no entry and so
// gets -1.
TEST_F(CategoricalTest, onlyMissingCodesListed) {
  QRXArray<char*> missing = textsOf({"?"});
  f.setValueRange(nullptr, nullptr, &missing);
  expectClasses(f, {{"?", "?", 0, 0}, {"x", "x", 1, -1}});
  EXPECT_EQ(QRX_VT_MISSING, f.getValidityOfIndex(0));
  // Index 7 lies beyond the single entry. It answers valid because an unlisted text is valid in
  // this kind of range.
  EXPECT_EQ(QRX_VT_VALID, f.getValidityOfIndex(7));
}

TEST_F(CategoricalTest, onlyValidTextsListed) {
  QRXArray<char*> valid = textsOf({"a", "b"});
  f.setValueRange(&valid, nullptr, nullptr);
  // The replacement has no effect on "c", which is invalid and not missing.
  f.setReplacementOfMissingValues("a");
  expectClasses(f, {{"a", "a", 1, 0}, {"c", "c", 0, -1}});
  f.allValuesAreValid(1);
  f.setValue("c");
  // Declaring the values valid changes the flag only; the text is still not added to the
  // dictionary.
  EXPECT_EQ(-1, f.getIndexValue());
}

TEST_F(CategoricalTest, laterListsOverrideEarlierClasses) {
  QRXArray<char*> valid = textsOf({"a", "b", "n"});
  QRXArray<char*> invalid = textsOf({"x", "b"});
  QRXArray<char*> missing = textsOf({"n", "x"});
  // Indices follow first appearance: a, b and n are 0 to 2 and x is 3. The classes follow the last
  // list that names the text, so b ends invalid, n missing, and x goes from invalid to missing.
  f.setValueRange(&valid, &invalid, &missing);
  expectClasses(f, {{"a", "a", 1, 0}, {"b", "b", 0, 1}, {"n", "n", 0, 2}, {"x", "x", 0, 3}});
  EXPECT_EQ(QRX_VT_INVALID, f.getValidityOfIndex(1));
  EXPECT_EQ(QRX_VT_MISSING, f.getValidityOfIndex(2));
  EXPECT_EQ(QRX_VT_MISSING, f.getValidityOfIndex(3));
  // Index 4 is just past the four entries. Here valid texts are listed, so what lies outside the
  // dictionary is invalid.
  EXPECT_EQ(QRX_VT_INVALID, f.getValidityOfIndex(4));
  // Invalid texts are not replaced, missing ones are.
  f.setReplacementOfMissingValues("a");
  expectClasses(f, {{"b", "b", 0, 1}, {"n", "a", 1, 0}});
  EXPECT_EQ((std::vector<std::string>{"a"}), takeTexts(f.getAllStringValues()));
  EXPECT_EQ((std::vector<std::string>{"a"}), visitedTexts(f));
}

// The old counts are x 1, y 2 and z 1. After the new range they must sit at y 0, w 1 and x 2;
// copying them by position would give y the count of x.
TEST_F(CategoricalTest, valueRangeCarriesFrequenciesByText) {
  static_cast<QRXField&>(f).initStatistics();
  for (const char* t : {"x", "y", "y", "z"}) {
    f.setValue(t);
    int switched = 0;
    f.updateDiscrStatistics(switched);
  }
  QRXArray<char*> valid = textsOf({"y", "w", "x"});
  f.setValueRange(&valid, nullptr, nullptr);
  const QRXDiscreteStatistics* s = f.getDiscrStatistics();
  EXPECT_EQ(2, s->getFrequency(0));
  // "w" was not counted before, so it starts at 0.
  EXPECT_EQ(0, s->getFrequency(1));
  EXPECT_EQ(1, s->getFrequency(2));
}

TEST_F(CategoricalTest, indexValuesAndAllValues) {
  for (const char* t : {"p", "q", "r", "q"}) f.setValue(t);
  // The numeric form of a category is its index, so p, q and r yield 0, 1 and 2; the repeated q
  // adds nothing. The caller owns the returned array.
  QRXArray<double>* reals = f.getAllRealValues();
  ASSERT_NE(nullptr, reals);
  ASSERT_EQ(3, reals->size());
  EXPECT_EQ(0.0, (*reals)[0]);
  EXPECT_EQ(2.0, (*reals)[2]);
  delete reals;
  f.setValueByIndex(2);
  EXPECT_EQ("r", categoricalText(f));
  EXPECT_EQ(1, f.isValidValue());
  // An index outside the dictionary is no error: it leaves an invalid value with a null text.
  f.setValueByIndex(-1);
  EXPECT_EQ(0, f.isValidValue());
  EXPECT_EQ("<null>", categoricalText(f));
  f.closeValueRange();
  f.setValue("s");
  EXPECT_EQ(0, f.isValidValue());  // unknown text of a closed range
  // The refused "s" was not added, so the count stays at p, q and r.
  EXPECT_EQ(3, f.getNbValues());
}

// --- other forms of the value -------------------------------------------------------------

TEST_F(CategoricalTest, numbersDatesAndTimesFromTheText) {
  f.setValueN("2.5e1", 5, 0);
  EXPECT_EQ(25.0, f.getRealValue());
  double v = 0;
  // Returns 0 because "2.5e1" is no date, though it does read as a number.
  EXPECT_EQ(0, f.getDateValue(v));
  f.setValueN("2000-01-02", 10, 0);
  ASSERT_EQ(1, f.getDateValue(v));
  EXPECT_EQ("2000-01-02", str(QRXString::fromDateC(v)));
  f.setValueN("06:30:00", 8, 0);
  ASSERT_EQ(1, f.getTimeValue(v));
  // Seconds since midnight: 6 * 3600 + 30 * 60 = 23400.
  EXPECT_EQ(23400, v);
  f.setValue(nullptr);
  // A null text gives the number 0 without any sign of failure, while the time form reports it by
  // returning 0.
  EXPECT_EQ(0.0, f.getRealValue());
  EXPECT_EQ(0, f.getTimeValue(v));
}

TEST(CategoricalConstruction, constantsAndWidths) {
  QRXCategoricalField constant("yes");
  EXPECT_EQ("yes", categoricalText(constant));
  EXPECT_EQ(3, constant.getFieldWidth());
  EXPECT_EQ(1, constant.isValidValue());
  // A constant is valid but has no dictionary to index into, hence -2.
  EXPECT_EQ(-2, constant.getIndexValue());
  // A width of 0 selects the default of 10.
  QRXCategoricalField defaultWidth("d", 0, QRX_FT_BINARY);
  EXPECT_EQ(10, defaultWidth.getFieldWidth());
  EXPECT_EQ(QRX_FT_BINARY, defaultWidth.getFieldType());
  QRXCategoricalField bare;
  // A field built without a width does not cut: all 13 characters come back.
  bare.setValue("anything goes");
  EXPECT_EQ("anything goes", categoricalText(bare));
}

// A field as a model's data dictionary makes it, before any value: an empty
// dictionary and no value buffer yet.
TEST_F(CategoricalTest, aFieldWithoutValuesAnswersFromItsEmptyDictionary) {
  EXPECT_EQ("<null>", categoricalText(f));
  EXPECT_EQ(0, f.getNbValues());
  QRXArray<char*>* texts = f.getAllStringValues();
  ASSERT_NE(nullptr, texts);
  EXPECT_EQ(0, texts->size());
  delete texts;
  QRXArray<double>* reals = f.getAllRealValues();
  ASSERT_NE(nullptr, reals);
  EXPECT_EQ(0, reals->size());
  delete reals;
  EXPECT_EQ(nullptr, f.getDescriptionOfIndex(0));
  char column[8];
  // With no value yet the column is still filled to the field width, and the 4 counts the blanks
  // without the terminator.
  EXPECT_EQ(4, f.putValue(column, sizeof column, 0));
  EXPECT_STREQ("    ", column);
  // Closing an empty dictionary leaves no text that could be accepted, so "red" is refused and not
  // added.
  f.closeValueRange();
  f.setValue("red");
  EXPECT_EQ(0, f.isValidValue());  // nothing known in a closed range
  EXPECT_EQ(0, f.getNbValues());
  f.setValueByIndex(0);
  EXPECT_EQ("<null>", categoricalText(f));

  // The first value the field holds may be shorter than its width; a later
  // one as wide as the field still fits whole.
  QRXCategoricalField g("g", 6, QRX_FT_CATEGORICAL);
  g.setValueN("ab", 2, 0);
  EXPECT_EQ("ab", categoricalText(g));
  g.setValue("abcdefgh");
  EXPECT_EQ("abcdef", categoricalText(g));
  EXPECT_EQ(6, g.getFieldWidth());
  // A value range set before any value, then values.
  QRXCategoricalField h("h", 4, QRX_FT_CATEGORICAL);
  h.allValuesAreValid(0);
  QRXArray<char*> valid = textsOf({"red", "blue"});
  h.setValueRange(&valid, nullptr, nullptr);
  h.setValue("blue");
  EXPECT_EQ(1, h.getIndexValue());
  h.setValue("grey");
  EXPECT_EQ(0, h.isValidValue());
}

TEST_F(CategoricalTest, putValueFillsTheColumn) {
  char buffer[8];
  f.setValue("ab");
  // Returns the characters written, without the terminator; shorter texts are padded with blanks.
  EXPECT_EQ(4, f.putValue(buffer, sizeof buffer, 0));
  EXPECT_STREQ("ab  ", buffer);
  f.setValue("   ");
  EXPECT_EQ(4, f.putValue(buffer, sizeof buffer, 0));
  EXPECT_STREQ("    ", buffer);
  // setStringValue links the text without cutting it, which is how six characters get into a field
  // of width 4 and reach the -1 branch.
  char longText[] = "abcdef";
  f.setStringValue(longText, 1);
  EXPECT_EQ(-1, f.putValue(buffer, sizeof buffer, 0)) << "too long: the writer is told";
  EXPECT_STREQ("    ", buffer);
  // Never beyond the space given.
  f.setValue("abcd");
  char small[3] = {'z', 'z', 'z'};
  // Three bytes leave room for two characters and the terminator. "abcd" does not fit there, so
  // blanks are written in place of a cut text, and the result is 2, not -1.
  EXPECT_EQ(2, f.putValue(small, sizeof small, 0));
  EXPECT_STREQ("  ", small);
}

// --- stable indices -----------------------------------------------------------------

TEST_F(CategoricalTest, stableIndicesSurviveANewValueRange) {
  // Stable indices are numbered in the order they are first asked for: x gets 0 and y gets 1.
  std::vector<int32_t> stable;
  for (const char* t : {"x", "y", "x"}) {
    f.setValue(t);
    stable.push_back(f.getStableIndex());
  }
  EXPECT_EQ((std::vector<int32_t>{0, 1, 0}), stable);
  // The new range reverses the order, so stable 0 must now lead to index 1 and stable 1 to index
  // 0.
  QRXArray<char*> valid = textsOf({"y", "x"});
  f.setValueRange(&valid, nullptr, nullptr);
  f.setValueByStableIndex(0);
  EXPECT_EQ("x", categoricalText(f));
  EXPECT_EQ(1, f.getIndexValue());
  f.setValueByStableIndex(1);
  EXPECT_EQ(0, f.getIndexValue());
  EXPECT_EQ("y", categoricalText(f));
  const char* text = nullptr;
  EXPECT_EQ(1, f.getStringValueStable(text));
  EXPECT_STREQ("y", text);
}

TEST_F(CategoricalTest, stableIndexOfATextLeftOutsideTheRange) {
  f.setValue("zz");
  EXPECT_EQ(0, f.getStableIndex());
  QRXArray<char*> valid = textsOf({"a"});
  f.setValueRange(&valid, nullptr, nullptr);
  // "zz" has no entry in the new range, yet its stable index still brings back the text, as a
  // valid value with index -1. Setting the same text with setValue would be judged against the
  // range.
  f.setValueByStableIndex(0);
  EXPECT_EQ(1, f.isValidValue());
  EXPECT_EQ(-1, f.getIndexValue());
  EXPECT_EQ("zz", categoricalText(f));
  // A stable index given after the range was set is mapped on demand.
  f.setValue("a");
  EXPECT_EQ(1, f.getStableIndex());
  // Moves the current value away from "a", so that the next call has to fetch it through the map.
  f.setValue("zz");
  f.setValueByStableIndex(1);
  EXPECT_EQ(0, f.getIndexValue());
  EXPECT_EQ("a", categoricalText(f));
}

TEST_F(CategoricalTest, stableIndexBeyondTheMapIsInvalid) {
  f.setValueByStableIndex(0);  // no stable dictionary yet
  EXPECT_EQ(0, f.isValidValue());
  EXPECT_EQ(-2, f.getIndexValue());
  f.setValue("x");
  f.getStableIndex();
  // Only stable index 0 exists by now. An index past the map gives the same answer as having no
  // map at all.
  f.setValueByStableIndex(500);
  EXPECT_EQ(0, f.isValidValue());
  EXPECT_EQ(-2, f.getIndexValue());
}

TEST_F(CategoricalTest, currentTextStaysReadableWhenTheDictionaryIsRebuilt) {
  f.setValue("x");
  f.setValue("y");
  f.setValueByIndex(0);
  EXPECT_EQ("x", categoricalText(f));  // now points into the dictionary
  QRXArray<char*> valid = textsOf({"y"});
  f.setValueRange(&valid, nullptr, nullptr);
  // "x" is not in the new dictionary, so the field must keep the text alive itself once the old
  // entries go.
  EXPECT_EQ("x", categoricalText(f));
}

// --- computed values -------------------------------------------------------------------

TEST_F(CategoricalTest, computedTextComesFromTheTerm) {
  QRXCategoricalField source("colour", 4, QRX_FT_CATEGORICAL);
  // The raw pointer is kept so that the term's text can be changed between two updates of the
  // computed field.
  FakeTerm* term = new FakeTerm({&source});
  QRXCategoricalField computed("colour", QRX_FT_CATEGORICAL, term);
  computed.setComputedFunction();
  computed.allValuesAreValid(0);
  QRXArray<char*> valid = textsOf({"red"});
  computed.setValueRange(&valid, nullptr, nullptr);
  term->text = "red";
  // The result follows the validity of the computed text: "red" is listed and gives 1, "blue"
  // below is not and gives 0.
  EXPECT_EQ(1, computed.updateComputedValue(QRX_CS_RECORD_READ));
  EXPECT_EQ("red", categoricalText(computed));
  EXPECT_EQ(0, computed.getIndexValue());
  term->text = "blue";
  EXPECT_EQ(0, computed.updateComputedValue(QRX_CS_RECORD_READ));

  QRXField* field = nullptr;
  EXPECT_EQ(1, computed.isComputedFunctionOfOneRefdField(field));
  EXPECT_EQ(&source, field);
  EXPECT_EQ(1, computed.isComputedFunctionOfSameDataField(field));
  EXPECT_EQ(&source, field);
  EXPECT_EQ(0, source.isComputedFunctionOfSameDataField(field));
  // The pointer still held the source from the call before, so null here shows that a negative
  // answer clears it.
  EXPECT_EQ(nullptr, field);
}

}  // namespace
