// The neural network library: the object text (layout, reading it back,
// text that does not hold what it claims), agents and their factories, the
// import object and the window buffer, the Kohonen map and the
// back-propagation network. Expected weights of the training epochs come
// from neural_training.py, which works them out on its own.
#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "BackPropNetwork.h"
#include "KohonenMapNetwork.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXNumericField.h"
#include "TRVAgent.h"
#include "TRVFilter.h"
#include "TRVObject.h"
#include "message_instance_test.h"

namespace {

// A mining agent without a model adapter: what the library itself needs.
class NeuLibAgent : public NeuralMiningAgent {
 public:
  // The null model adapter is enough for these tests: they restore, look up and save objects but
  // do not bind a data mining model.
  explicit NeuLibAgent(const char* name = "Agent") : NeuralMiningAgent(name) {}
  QRXNeuralModelAdapter* getModelAdapter() override { return nullptr; }
};

// An object that registers as many float buffers as it is asked to.
class NeuLibWideObject : public TRVObject {
 public:
  // Ids run from 3000 upward, so no two buffers share one. The sum in accepted relies on
  // addAttribute returning 1 for a registered attribute and 0 for a refused one. The unique_ptr
  // keeps a buffer at a fixed address while the vector grows; a refused buffer stays in the vector
  // too.
  explicit NeuLibWideObject(int extra) : TRVObject("Wide", 1999) {
    for (int i = 0; i < extra; ++i) {
      buffers.emplace_back(new TRVFloatBuffer(TRV_SAVED, "B", 3000 + i));
      accepted += addAttribute(*buffers.back());
    }
  }
  int32_t beginEpoch() override { return 0; }
  int32_t process() override { return 0; }
  int32_t endEpoch() override { return 0; }
  int32_t reset() override { return 0; }
  std::vector<std::unique_ptr<TRVFloatBuffer>> buffers;
  int accepted = 0;
};

// The default of 6 digits is the stream's own and gives short texts such as 0.1. Tests that
// compare weights after reading back pass 17, the number of digits with which a double survives
// the trip through text unchanged.
std::string neuLibSave(TRVObject& o, int precision = 6) {
  std::ostringstream out;
  out.precision(precision);
  o.save(out);
  return out.str();
}

std::string neuLibSaveAttribute(const TRVObjectAttribute& a) {
  std::ostringstream out;
  a.save(out);
  return out.str();
}

// Any i other than 1 or 2 gives the third argument. The arguments belong to the last message, so
// read them straight after the failing call, before another call can raise a message.
std::string neuLibArg(int i) {
  const QRXString a = i == 1   ? QRXMsg::getLastMessageArg1()
                      : i == 2 ? QRXMsg::getLastMessageArg2()
                               : QRXMsg::getLastMessageArg3();
  return std::string(a.c_str(), a.length());
}

class NeuralLibraryTest : public MessageInstanceTest {
 protected:
  // The base set-up comes first; then the agents' error reporter is installed, so that failures
  // inside the library can be read back through QRXMsg by lastNumber() and neuLibArg().
  void SetUp() override {
    MessageInstanceTest::SetUp();
    NeuralMiningAgent::installErrorReporter();
  }
  static int32_t lastNumber() { return QRXMsg::getLastMessageNumber(); }
};

// --- the object text --------------------------------------------------------------

TEST_F(NeuralLibraryTest, floatBufferWritesEightElementsPerLineAfterTheFirst) {
  struct Case {
    std::vector<double> values;
    const char* text;
  };
  // The first line holds the id 7, a 1, the element count and element 0. The following lines hold
  // up to eight elements, each with a blank before it. With nine elements, 1 to 8 fill the second
  // line exactly and no empty third line follows; the tenth element opens the third. An empty
  // buffer keeps the blank after its count.
  const Case cases[] = {
      {{}, "7 1 0 \n"},
      {{1}, "7 1 1 1\n"},
      {{1, 2}, "7 1 2 1\n 2\n"},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8}, "7 1 9 0\n 1 2 3 4 5 6 7 8\n"},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "7 1 10 0\n 1 2 3 4 5 6 7 8\n 9\n"},
  };
  for (const Case& c : cases) {
    TRVFloatBuffer b(TRV_SAVED, "B", 7);
    b.values() = c.values;
    EXPECT_EQ(c.text, neuLibSaveAttribute(b)) << c.values.size() << " elements";
    // The constructors differ in order: the integer buffer takes name, id and mode, the float
    // buffer mode, name and id. Whole numbers print alike in both, so one expected text serves for
    // the two.
    TRVIntBuffer ib("I", 7, TRV_SAVED);
    ib.setSize(static_cast<int32_t>(c.values.size()));
    for (int32_t i = 0; i < ib.size(); ++i) ib[i] = static_cast<int32_t>(c.values[i]);
    EXPECT_EQ(c.text, neuLibSaveAttribute(ib));
  }
}

TEST_F(NeuralLibraryTest, attributesOfModeTwoOrThreeOrIdZeroAreNotWritten) {
  // The constructor takes the name, value, lower limit, upper limit, id and mode. The record puts
  // the value last: id 12, a 1, the limits 0 and 9, then 5.
  TRVDiscreteParameter two("D", 5, 0, 9, 1, TRV_NOT_SAVED);
  TRVDiscreteParameter three("D", 5, 0, 9, 1, TRV_TRANSIENT);
  TRVDiscreteParameter zero("D", 5, 0, 9, 0, TRV_SAVED);
  TRVDiscreteParameter one("D", 5, 0, 9, 12, TRV_SAVED);
  std::ostringstream out;
  // save() returns how many records it wrote, which lets a caller count them for the header. A
  // skipped attribute must leave the stream untouched, hence the check for an empty text after
  // three calls.
  EXPECT_EQ(0, two.save(out));
  EXPECT_EQ(0, three.save(out));
  EXPECT_EQ(0, zero.save(out));
  EXPECT_EQ("", out.str());
  EXPECT_EQ(1, one.save(out));
  EXPECT_EQ("12 1 0 9 5\n", out.str());

  // Only the object's own attributes (never written): a header with 0.
  WindowBuffer w("Window");
  EXPECT_EQ("1123 Window TRVV4R0M00 0\n", neuLibSave(w));
}

TEST_F(NeuralLibraryTest, stringParametersKeepBlanksAndAnEmptyTextKeepsTheValue) {
  // The length 11 counts the two inner blanks and the one at the end: 3 + 2 + 5 + 1. Reading back
  // has to go by this length, because reading word by word would lose the blanks.
  TRVStringParameter s("S", "two  words ", 5, TRV_SAVED);
  EXPECT_EQ("5 1 11 two  words \n", neuLibSaveAttribute(s));
  // The text starts after the id, since restore() of an attribute expects that its caller has
  // already read it. The 5 behind the record shows that the stream is left where the next id can
  // be read.
  std::istringstream in(" 1 11 two  words \n5");
  int32_t id = 0;
  TRVStringParameter back("S", "old", 5, TRV_SAVED);
  EXPECT_EQ(1, back.restore(in));
  EXPECT_EQ("two  words ", back.getValue());
  in >> id;
  EXPECT_EQ(5, id);

  // A length of 0 counts as a successful read, yet the parameter keeps what it held. Restoring an
  // empty text therefore does not clear an object that already has a value.
  TRVStringParameter empty("S", "", 5, TRV_SAVED);
  EXPECT_EQ("5 1 0 \n", neuLibSaveAttribute(empty));
  std::istringstream zero(" 1 0 \n");
  EXPECT_EQ(1, back.restore(zero));
  EXPECT_EQ("two  words ", back.getValue());
}

TEST_F(NeuralLibraryTest, lengthsAndCountsBeyondTheTextFailAndChangeNothing) {
  TRVStringParameter s("S", "kept", 5, TRV_SAVED);
  // The claimed length is far larger than the rest of the stream. The parameter must keep its old
  // text, and the stream must be left failed so that later reads stop as well.
  std::istringstream longString(" 1 2000000000 short");
  EXPECT_EQ(0, s.restore(longString));
  EXPECT_EQ("kept", s.getValue());
  EXPECT_TRUE(longString.fail());

  TRVFloatBuffer b(TRV_SAVED, "B", 7);
  b.values() = {1, 2};
  // The three texts fail in different ways: a count larger than the text, a negative count, and a
  // third element that is no number. In each case the buffer still has its two old elements,
  // neither resized nor partly filled.
  for (const char* text : {" 1 2000000000 1 2 3", " 1 -3 1 2 3", " 1 3 1 2 x"}) {
    std::istringstream in(text);
    EXPECT_EQ(0, b.restore(in)) << text;
    EXPECT_EQ((std::vector<double>{1, 2}), b.values()) << text;
  }
  TRVIntBuffer ib("I", 7, TRV_SAVED);
  std::istringstream ints(" 1 5 1 2");
  EXPECT_EQ(0, ib.restore(ints));
  EXPECT_EQ(0, ib.size());
}

TEST_F(NeuralLibraryTest, restoreTakesRecordsWithOrWithoutTypeIdAndSkipsUnknownIdsByOneToken) {
  // The record reads as type id, name, version tag and attribute count, then per attribute its id,
  // a 1, the limits and the value. The name Other in the text does not replace the object's own
  // name, so lookups by name keep working after a restore.
  ImportFilter full("Import");
  std::istringstream withId("1120 Other TRVV4R0M00 1\n1211 1 0 2147483647 7\n");
  EXPECT_EQ(1, full.restore(withId));
  EXPECT_EQ(7, full.getNumFieldsPerRecord());
  EXPECT_EQ("Import", full.getName());

  // Here the stream stands at the version tag, as it does when a caller has already read the type
  // id and name to choose the class. Both starting points have to give the same result.
  ImportFilter bare("Import");
  std::istringstream tagFirst("TRVV4R0M00 1\n1211 1 0 2147483647 8\n");
  EXPECT_EQ(1, bare.restore(tagFirst));
  EXPECT_EQ(8, bare.getNumFieldsPerRecord());

  // Id 4444 is unknown: it alone is consumed, its "1" is read as the next id
  // (unknown too), then 1211 reads its record.
  ImportFilter skip("Import");
  // The header count of 3 is needed: 4444, the stray 1 and 1211 each use up one round. With a
  // count of 1 the loop would end before the record that matters.
  std::istringstream unknown("TRVV4R0M00 3\n4444 1 1211 1 0 2147483647 9\n");
  EXPECT_EQ(1, skip.restore(unknown));
  EXPECT_EQ(9, skip.getNumFieldsPerRecord());
}

TEST_F(NeuralLibraryTest, aWrongVersionTagGives4010AndLeavesTheAttributes) {
  ImportFilter import("Import");
  std::istringstream in("1120 Import TRVV3R0M00 1\n1211 1 0 2147483647 7\n");
  TRVObject& base = import;
  // The qualified call runs TRVObject's own restore(), whatever ImportFilter does in its place.
  // The tag is checked before the attributes, so the 7 in the text does not reach the field count,
  // which stays 0.
  EXPECT_EQ(0, base.TRVObject::restore(in));
  EXPECT_EQ(4010, lastNumber());
  EXPECT_EQ("Import", neuLibArg(1));
  EXPECT_EQ(0, import.getNumFieldsPerRecord());
}

TEST_F(NeuralLibraryTest, anObjectRegistersAtMostSixtyAttributes) {
  // The object already has three attributes of its own before the loop starts. 57 of the 58
  // buffers bring it to 60; the last one is refused and adds 0 to accepted.
  NeuLibWideObject wide(58);
  EXPECT_EQ(57, wide.accepted);
  EXPECT_EQ(60, wide.getNumberOfAttributes());
}

TEST_F(NeuralLibraryTest, numbersAreWrittenAndReadInTheClassicFormWhateverTheStreamLocale) {
  // With this facet a stream would write 10000 as 10,000 and 0.1 as 0,1, and would stop reading
  // 0.25 at the point. It makes both the decimal sign and the digit groups visible in the test.
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The locale owns the facet and deletes it, so the bare new does not leak.
  const std::locale comma(std::locale::classic(), new Comma);
  KohonenMapNetwork net("KMap");
  ASSERT_EQ(0, net.setNetArchitecture("1 1 1"));
  // The value needs four digits; a smaller one would look the same with and without grouping.
  net.numInputs().setValue(2000);
  std::ostringstream out;
  out.imbue(comma);
  net.save(out);
  EXPECT_NE(std::string::npos, out.str().find("1226 1 0 10 0.1\n"));
  EXPECT_NE(std::string::npos, out.str().find("1220 1 1 10000 2000\n"));
  // Saving has to use the classic form for its own output and then give the stream back with the
  // caller's locale. The same is checked for the input stream after restore().
  EXPECT_EQ(',', std::use_facet<std::numpunct<char>>(out.getloc()).decimal_point());
  // The column record states an upper limit of 1000 but a value of 2000, and the value is taken as
  // it stands. The restore ends with 0 because of the sizes, after both records have reached their
  // attributes.
  std::istringstream in("TRVV4R0M00 2\n1226 1 0 10 0.25\n1222 1 1 1000 2000\n");
  in.imbue(comma);
  KohonenMapNetwork back("KMap");
  EXPECT_EQ(0, back.restore(in));  // the sizes do not fit, but both were read
  EXPECT_EQ(2000, back.numColumns().getValue());
  EXPECT_EQ(0.25, back.learnRate().getValue());
  EXPECT_EQ(',', std::use_facet<std::numpunct<char>>(in.getloc()).decimal_point());
}

TEST_F(NeuralLibraryTest, factoriesCreateByTypeIdAndStopAtTheEnd) {
  std::istringstream empty("  \n ");
  EXPECT_EQ(nullptr, CreateTRVObject(empty));
  // A null result does not mean the end of the stream: the first call consumes the connection
  // record and returns null, and the second call on the same stream creates the filter behind it.
  std::istringstream connection("1005 c a b c d 1020 F TRVV4R0M00 0\n");
  EXPECT_EQ(nullptr, CreateTRVObject(connection));
  std::unique_ptr<TRVObject> filter(CreateTRVObject(connection));
  ASSERT_NE(nullptr, filter);
  EXPECT_EQ(TRV_TYPE_FILTER, filter->getTypeId());
  EXPECT_EQ("F", filter->getName());
  std::istringstream import("1120 Import TRVV4R0M00 0\n");
  EXPECT_EQ(nullptr, CreateTRVObject(import));  // only the mining agents' factory makes it
  // A name that would not save as the same word makes no object.
  std::istringstream unnamed("1103");
  EXPECT_EQ(nullptr, CreateTRVObject(unnamed));
  // The length is given because the name contains a zero byte, at which a plain C string would
  // end. It counts 22 characters: 8 for the id, blank and name, then 14 from the blank before the
  // tag to the newline.
  std::istringstream nul(std::string("1020 a\0b TRVV4R0M00 0\n", 22));
  EXPECT_EQ(nullptr, CreateTRVObject(nul));
  NeuLibAgent agent;
  // The 48 characters are the agent's header (24), a window buffer whose name is a lone zero byte
  // (20) and a type id with nothing after it (4). Neither of the last two makes an object, and the
  // restore still succeeds.
  std::istringstream agentText(std::string("1122 Agent TRVV4R0M00 0\n1123 \0 TRVV4R0M00 0\n1123", 48));
  EXPECT_EQ(1, agent.restore(agentText));
  EXPECT_EQ(0, agent.objects().size());
  // The factory hands over ownership, so its result goes straight into a unique_ptr. The casts
  // check the class that was really built and not just the type id it reports.
  std::unique_ptr<TRVObject> made(NewTRVObject(TRV_TYPE_KOHONEN, "K"));
  EXPECT_NE(nullptr, dynamic_cast<KohonenMapNetwork*>(made.get()));
  made = NewTRVObject(TRV_TYPE_BACKPROP, "B");
  EXPECT_NE(nullptr, dynamic_cast<BackPropNetwork*>(made.get()));
}

// --- agents -------------------------------------------------------------------------

const char* kNeuLibAgentText =
    "1122 Agent TRVV4R0M00 0\n"
    "1120 Import TRVV4R0M00 1\n1211 1 0 2147483647 3\n"
    "1121 Dummy TRVV4R0M00 0\n"
    "1020 Plain TRVV4R0M00 0\n"
    "1123 Window TRVV4R0M00 0\n"
    "1120 Import TRVV4R0M00 1\n1211 1 0 2147483647 4\n"
    "  \n\n";

TEST_F(NeuralLibraryTest, agentsReadObjectsToTheEndAndSaveNoFilters) {
  NeuLibAgent agent;
  std::istringstream in(kNeuLibAgentText);
  ASSERT_EQ(1, agent.restore(in));
  // The header's count of 0 is for the agent's own attributes, not its objects. Those are read
  // until the stream has no more, and the blank lines at the end do not count as a further object.
  ASSERT_EQ(5, agent.objects().size());
  // Two objects carry the same name. The lookup returns the first in reading order, the one with 3
  // fields, and it distinguishes upper and lower case.
  auto* import = dynamic_cast<ImportFilter*>(agent.getTRVObject("Import"));
  ASSERT_NE(nullptr, import);
  EXPECT_EQ(3, import->getNumFieldsPerRecord());  // the first of two
  EXPECT_EQ(nullptr, agent.getTRVObject("import"));
  // The objects with type ids 1121 and 1020 are held in the agent but left out of its text, so
  // five objects read become three written. The remaining ones keep their order, including the two
  // with equal names.
  EXPECT_EQ("1122 Agent TRVV4R0M00 0\n"
            "1120 Import TRVV4R0M00 1\n1211 1 0 2147483647 3\n"
            "1123 Window TRVV4R0M00 0\n"
            "1120 Import TRVV4R0M00 1\n1211 1 0 2147483647 4\n",
            neuLibSave(agent));
}

TEST_F(NeuralLibraryTest, oldHeaderBlocksAndConnectionRecordsAreSkipped) {
  NeuLibAgent agent;
  // The four lines after the block's first line belong to it, although two of them look like
  // object headers. If the skip ended early, 1120 X or 1020 Y could be taken for an object; the
  // connection record after the block is passed over as well.
  std::istringstream in(
      "1122 Agent TRVV4R0M00 0\n"
      "V3R1M00594 2 rest of the line\n1120 X\nline\nline\n1020 Y\n"
      "1005 conn a b c d\n"
      "1120 Import TRVV4R0M00 0\n");
  ASSERT_EQ(1, agent.restore(in));
  ASSERT_EQ(1, agent.objects().size());
  EXPECT_EQ("Import", agent.objects()[0]->getName());

  // A block that claims more lines than the text has ends with the text.
  NeuLibAgent shortText;
  std::istringstream cut("1122 Agent TRVV4R0M00 0\nV3R1M00594 2000000000\nx\n");
  EXPECT_EQ(1, shortText.restore(cut));
  EXPECT_EQ(0, shortText.objects().size());
}

TEST_F(NeuralLibraryTest, anEleventhObjectIsRefusedWith4002) {
  // Ten objects, W0 to W9, fill the agent exactly and must still succeed. The same text with one
  // line more then tests the other side of the limit.
  std::string text = "1122 Agent TRVV4R0M00 0\n";
  for (int i = 0; i < 10; ++i) text += "1123 W" + std::to_string(i) + " TRVV4R0M00 0\n";
  {
    NeuLibAgent agent;
    std::istringstream in(text);
    EXPECT_EQ(1, agent.restore(in));
    EXPECT_EQ(10, agent.objects().size());
  }
  text += "1123 W10 TRVV4R0M00 0\n";
  NeuLibAgent agent;
  std::istringstream in(text);
  // A refused restore does not empty the agent: the ten objects read before the limit was met are
  // still there. A caller that wants a clean agent after a 0 must start with a new one.
  EXPECT_EQ(0, agent.restore(in));
  EXPECT_EQ(4002, lastNumber());
  EXPECT_EQ(10, agent.objects().size());

  // The limit belongs to the base agent too, and it counts objects rather than names: eleven
  // filters all called F exceed it.
  TRVAgent plain("Plain", 1122);
  std::string filters = "1122 Plain TRVV4R0M00 0\n";
  for (int i = 0; i < 11; ++i) filters += "1020 F TRVV4R0M00 0\n";
  std::istringstream many(filters);
  EXPECT_EQ(0, plain.restore(many));
}

TEST_F(NeuralLibraryTest, anAgentWithAWrongTagOrAFailedStreamIsNotRestored) {
  NeuLibAgent agent;
  // The agent's own header is checked before its objects are read, so W, which has a correct tag,
  // is not created.
  std::istringstream wrong("1122 Agent TRVV9 0\n1123 W TRVV4R0M00 0\n");
  EXPECT_EQ(0, agent.restore(wrong));
  EXPECT_EQ(4010, lastNumber());
  EXPECT_EQ(0, agent.objects().size());
  std::istringstream failed(kNeuLibAgentText);
  // The text itself is good. Only the failed state set beforehand makes the restore return 0,
  // which keeps an unreadable stream from passing as an agent without objects.
  failed.setstate(std::ios::failbit);
  EXPECT_EQ(0, agent.restore(failed));
}

// --- import object and window buffer ------------------------------------------------

class NeuralImportTest : public NeuralLibraryTest {
 protected:
  NeuralImportTest()
      : colour("colour", 10, QRX_FT_CATEGORICAL), flag("flag", 10, QRX_FT_BINARY),
        amount("amount", 10, QRX_FT_CONTINUOUS) {}
  void SetUp() override {
    NeuralLibraryTest::SetUp();
    setRange(colour, {"red", "green", "blue"});
    setRange(flag, {"no", "yes"});
  }
  // The order of the values fixes the category index: red is 0, green 1, blue 2. The all-valid
  // flag is turned off because run() also gives these fields missing values.
  static void setRange(QRXCategoricalField& f, std::vector<const char*> values) {
    QRXArray<char*> texts(nullptr, static_cast<int32_t>(values.size()));
    for (const char* v : values) texts.addAsLast(const_cast<char*>(v));
    f.setValueRange(&texts, nullptr, nullptr);
    f.allValuesAreValid(0);
  }
  // Sends one record through the import object; a null pointer stands for a missing value. The
  // import object reads the bound fields when process() runs, so setup() has to come first and the
  // fields have to be set before the call. The result is a copy, unaffected by the next record.
  std::vector<double> run(const char* c, const char* b, const double* a) {
    for (auto fv : {std::make_pair(&colour, c), std::make_pair(&flag, b)}) {
      if (fv.second != nullptr) {
        fv.first->setValue(fv.second);
      } else {
        // The validity is cleared after the text is set, so that the field ends up missing and not
        // holding an empty category.
        fv.first->setValue("");
        fv.first->setValidity(0);
      }
    }
    amount.allValuesAreValid(0);
    if (a != nullptr)
      amount.setValue(*a);
    else
      amount.setRealValue(0.0, 0);
    import.process();
    return import.getOutputBuffer().values();
  }

  QRXCategoricalField colour;
  QRXCategoricalField flag;
  QRXNumericField amount;
  ImportFilter import{"Import"};
};

TEST_F(NeuralImportTest, oneOfNPutsTheFirstCategoryLastAndMissingValuesAsHalf) {
  // Five units are filled: three for colour, one for the binary flag and one for amount.
  // getUnitsOf(1) nevertheless answers 2 for the flag, so its results cannot simply be added up to
  // find a field's place in the buffer.
  ASSERT_EQ(1, import.setup({&colour, &flag, &amount}, 1, nullptr));
  EXPECT_EQ(5, import.getNumInputUnits());
  EXPECT_EQ(3, import.getUnitsOf(0));
  EXPECT_EQ(2, import.getUnitsOf(1));
  const double two = 2.5;
  // Category i of n sets unit n - 1 - i: red (0) sets unit 2, green (1) unit 1 and blue (2) unit
  // 0. A missing colour leaves its three units at 0, while the single units of flag and amount
  // show a missing value as 0.5.
  EXPECT_EQ((std::vector<double>{0, 0, 1, 1, 2.5}), run("red", "yes", &two));
  EXPECT_EQ((std::vector<double>{1, 0, 0, 0, 2.5}), run("blue", "no", &two));
  EXPECT_EQ((std::vector<double>{0, 1, 0, 0.5, 0.5}), run("green", nullptr, nullptr));
  EXPECT_EQ((std::vector<double>{0, 0, 0, 0.5, 0.5}), run(nullptr, nullptr, nullptr));
}

TEST_F(NeuralImportTest, withoutOneOfNCategoriesTakeOneUnitAndATargetFollows) {
  // The second argument turns one-of-N off and the third names the target. The target's units
  // stand behind the inputs, and getNumFields() counts the target as well: 2 + 1.
  ASSERT_EQ(1, import.setup({&colour, &flag}, 0, &amount));
  EXPECT_EQ(2, import.getNumInputUnits());
  EXPECT_EQ(1, import.getNumTargetUnits());
  EXPECT_EQ(3, import.getNumFields());
  const double v = 7;
  EXPECT_EQ((std::vector<double>{0, 1, 7}), run("red", "yes", &v));
  // Here blue becomes 0.5, the same number that a missing amount gives. With one unit per field,
  // the value by itself does not say which of the two it was.
  EXPECT_EQ((std::vector<double>{0.5, 0, 0.5}), run("blue", "no", nullptr));

  // A categorical target under one-of-N: one unit per category.
  ImportFilter classes("Import");
  classes.setup({&flag}, 1, &colour);
  // The target has a switch of its own, apart from the one for the inputs in setup(). The output
  // is then one unit for flag (0) followed by three for colour, with green in the middle.
  classes.setTargetOneOfN(1);
  EXPECT_EQ(3, classes.getNumTargetUnits());
  colour.setValue("green");
  flag.setValue("no");
  classes.process();
  EXPECT_EQ((std::vector<double>{0, 0, 1, 0}), classes.getOutputBuffer().values());
}

TEST_F(NeuralImportTest, fieldOperationsSetCopyAndListCategories) {
  // The return value is the index of the category that was set, and -2 stands for an operation
  // that does not apply. The same -2 comes from trvValueIndex() for a missing value.
  EXPECT_EQ(2, trvSetFieldFromText(colour, "blue"));
  EXPECT_EQ(-2, trvSetFieldFromText(amount, "3.5"));  // continuous: no such operation
  // The last argument is the validity. With 0 the field becomes missing whatever index is given,
  // which the following trvValueIndex() shows.
  trvSetFieldByIndex(colour, 1, 1);
  EXPECT_STREQ("green", colour.getStringValue());
  trvSetFieldByIndex(colour, 1, 0);
  EXPECT_EQ(-2, trvValueIndex(colour));
  trvSetFieldByIndex(amount, 4, 1);
  double v = 0;
  EXPECT_TRUE(amount.getRealValue(v));
  EXPECT_EQ(4.0, v);
  EXPECT_EQ(-2, trvValueIndex(amount));  // no statistics
  EXPECT_EQ(3, trvTargetUnits(colour));

  // The caller owns the copy. Besides the new name it has to take over the class, the categories
  // in their order, the width and the all-valid flag.
  std::unique_ptr<QRXField> copy(trvCopyField(colour, "colour2"));
  ASSERT_NE(nullptr, dynamic_cast<QRXCategoricalField*>(copy.get()));
  EXPECT_STREQ("colour2", copy->getName());
  EXPECT_EQ((std::vector<std::string>{"red", "green", "blue"}), trvCategoryTexts(*copy));
  EXPECT_EQ(10, copy->getFieldWidth());
  EXPECT_EQ(0, copy->allValuesAreValid());
  std::unique_ptr<QRXField> number(trvCopyField(amount, "amount2"));
  EXPECT_EQ(QRX_FT_CONTINUOUS, number->getFieldType());
  EXPECT_NE(nullptr, dynamic_cast<QRXNumericField*>(number.get()));

  // Stored limits, then limits from the lowest limit and the bucket width.
  QRXArray<double> given(0.0, 4);
  for (double l : {0.0, 5.0, 10.0, 20.0}) given.addAsLast(l);
  amount.setContStatistics(QRXContinuousStatistics(&given, QRX_WU_ABSOLUTE));
  EXPECT_EQ((std::vector<std::string>{"0", "5", "10", "20"}), trvCategoryTexts(amount));
  // Four buckets of width 2.5 from 10 give five limits, 10 + i * 2.5 up to 20. The target units
  // count the buckets, not the limits, and so come to 4.
  amount.setContStatistics(QRXContinuousStatistics(4, 2.5, 10, 20, QRX_WU_ABSOLUTE));
  EXPECT_EQ((std::vector<std::string>{"10", "12.5", "15", "17.5", "20"}), trvCategoryTexts(amount));
  EXPECT_EQ(4, trvTargetUnits(amount));
}

TEST_F(NeuralLibraryTest, windowBufferShiftsRecordsAndDelaysThem) {
  WindowBuffer direct("W");
  // The arguments are window length, delay, inputs and targets per record. The output holds the
  // three inputs from oldest to newest, then the target of the newest record alone: 1, 2, 3, -3.
  ASSERT_EQ(1, direct.setup(3, 0, 1, 1));
  for (double x : {1.0, 2.0, 3.0}) {
    direct.getInputBufferLink()[0] = x;
    direct.getInputBufferLink()[1] = -x;
    direct.process();
  }
  EXPECT_EQ((std::vector<double>{1, 2, 3, -3}), direct.getOutputBuffer().values());
  EXPECT_TRUE(direct.isFull());

  WindowBuffer delayed("W");
  // With a delay of 1 the newest record is held back. After inputs 1 and 2 the window shows the
  // initial 0 and then 1, and it does not yet count as full.
  ASSERT_EQ(1, delayed.setup(2, 1, 1, 0));
  for (double x : {1.0, 2.0}) {
    delayed.getInputBufferLink()[0] = x;
    delayed.process();
  }
  EXPECT_EQ((std::vector<double>{0, 1}), delayed.getOutputBuffer().values());
  EXPECT_FALSE(delayed.isFull());

  // A restored window buffer has no set-up: nothing moves.
  WindowBuffer restored("W");
  std::istringstream in("1123 W TRVV4R0M00 0\n");
  EXPECT_EQ(1, restored.restore(in));
  EXPECT_EQ(0, restored.process());
  EXPECT_EQ(0, restored.getOutputBuffer().size());
}

// --- Kohonen map --------------------------------------------------------------------

TEST_F(NeuralLibraryTest, kohonenArchitectureTextsOutOfShapeOrSizeAreRefused) {
  struct Case {
    const char* text;
    int32_t status;
    const char* arg2;
  };
  // A text has inputs, rows and columns, and 4194304 is the largest size allowed. 2048 * 2049
  // units exceed it at once (4201). 2048 * 2048 units just fit, but two inputs double the weights
  // to 8388608 (4451). 2048 * 2 gives 4096 units, whose table of distances would need 4096 * 4096
  // = 16777216 entries.
  const Case cases[] = {
      {"3 2", 4201, "KMap"},         {"3 2 1 4", 4201, "KMap"}, {"0 2 2", 4201, "KMap"},
      {"3 x 2", 4201, "KMap"},       {"3 2048 2049", 4201, "KMap"},
      {"2 2048 2048", 4451, "Weights"}, {"1 2048 2", 4451, "Distance"},
  };
  for (const Case& c : cases) {
    KohonenMapNetwork net("KMap");
    EXPECT_EQ(c.status, net.setNetArchitecture(c.text)) << c.text;
    EXPECT_EQ(c.status, lastNumber()) << c.text;
    // The two messages order their arguments differently: 4201 names the text, the network and the
    // class, 4451 the limit, the buffer and the network.
    if (c.status == 4201) {
      EXPECT_EQ(c.text, neuLibArg(1));
      EXPECT_EQ("KMap", neuLibArg(2));
      EXPECT_EQ("KohonenMapNetwork", neuLibArg(3));
    } else {
      EXPECT_EQ("4194304", neuLibArg(1));
      EXPECT_EQ(c.arg2, neuLibArg(2));
      EXPECT_EQ("KMap", neuLibArg(3));
    }
    EXPECT_EQ(0, net.numInputs().getValue()) << c.text;
    // A text with three words is kept even though it is refused, whereas one with the wrong number
    // of words leaves the architecture empty. The sizes stay 0 in both cases, so the architecture
    // text does not prove that a network is set up.
    EXPECT_EQ(std::string(c.text) == "3 2" || std::string(c.text) == "3 2 1 4" ? "" : c.text,
              net.architecture().getValue());
  }
}

TEST_F(NeuralLibraryTest, kohonenResetDrawsTheOwnGeneratorsFirstWeights) {
  KohonenMapNetwork net("KMap");
  ASSERT_EQ(0, net.setNetArchitecture("3 2 2"));
  // The weights are drawn when the architecture is set, and the comparison is exact. A change to
  // the generator or to the order of drawing shows up here. There are 12 of them, 3 inputs for
  // each of 4 units, and a second network starts the sequence from its beginning.
  const std::vector<double> first = {0.838, 0.758, 0.113, 0.515, 0.051000000000000004, 0.627,
                                     0.01,  0.419, 0.212, 0.08600000000000001, 0.749, 0.767};
  EXPECT_EQ(first, net.weights().values());
  // The table has 4 * 4 entries for the 2 by 2 map, row by row: 0 for the unit itself, 1 for a
  // neighbour and 2 across the diagonal.
  EXPECT_EQ((std::vector<int32_t>{0, 1, 1, 2, 1, 0, 2, 1, 1, 2, 0, 1, 2, 1, 1, 0}),
            std::vector<int32_t>(net.distance().data(), net.distance().data() + 16));
  EXPECT_EQ(7, net.numUnits().getValue());
  EXPECT_EQ(12, net.numWeights().getValue());
  EXPECT_EQ(1, net.winner().getValue());
  KohonenMapNetwork other("Other");
  other.setNetArchitecture("3 2 2");
  EXPECT_EQ(first, other.weights().values());
}

TEST_F(NeuralLibraryTest, kohonenOneUnitMapWinsBelowTheFarDistanceOnly) {
  KohonenMapNetwork net("KMap");
  ASSERT_EQ(0, net.setNetArchitecture("2 1 1"));
  EXPECT_EQ(0, net.distance()[0]);
  EXPECT_EQ(1, net.distance().size());
  net.mode().setValue(TRVNetwork::APPLY_PROTOTYPE);
  // Weights equal to the input give distance 0, so the outcome does not hang on rounding. In this
  // mode process() also writes the winner's weights into the prototype input.
  net.weights()[0] = 0.5;
  net.weights()[1] = 0.25;
  net.inputBufferLink()[0] = 0.5;
  net.inputBufferLink()[1] = 0.25;
  EXPECT_EQ(0, net.process());
  EXPECT_EQ(0, net.winner().getValue());
  EXPECT_EQ(0.0, net.winnerActivation().getValue());
  EXPECT_EQ((std::vector<double>{0.5, 0.25}), net.prototypeInput().values());

  // A unit without weights is 10000 away and never wins; the winner that
  // reset() left (1, beyond the map) stays and moves nothing.
  KohonenMapNetwork empty("KMap");
  ASSERT_EQ(0, empty.setNetArchitecture("2 1 1"));
  empty.weights()[0] = 0;
  empty.weights()[1] = 0;
  EXPECT_EQ(0, empty.process());
  // Index 2 is the map's single unit, because the activations begin with the two inputs.
  EXPECT_EQ(10000.0, empty.activations()[2]);
  EXPECT_EQ(1, empty.winner().getValue());
  EXPECT_EQ((std::vector<double>{0, 0}), empty.weights().values());
}

class NeuralKohonenEpochTest : public NeuralLibraryTest {
 protected:
  // The order matters: setting the architecture draws new weights, so the fixed ones come after
  // it, and the schedule is computed again once its start rate and number of epochs are known.
  // Settings such as epochUpdates or the conscience are made by the caller before and survive. An
  // ASSERT that fails here leaves this helper, not the test.
  void train(KohonenMapNetwork& net) {
    ASSERT_EQ(0, net.setNetArchitecture("2 2 2"));
    net.weights().values() = {0.2, 0.1, 0.8, 0.3, 0.1, 0.9, 0.7, 0.6};
    net.initialLearnRate().setValue(0.5);
    net.maxNumEpochs().setValue(10);
    net.computeGaussianParms();
    net.beginEpoch();
    const double records[4][2] = {{0.0, 0.0}, {1.0, 0.2}, {0.3, 1.0}, {0.9, 0.8}};
    for (const auto& r : records) {
      net.inputBufferLink()[0] = r[0];
      net.inputBufferLink()[1] = r[1];
      ASSERT_EQ(0, net.process());
      // Winner and runner-up alternate in the vector. For the first record (0, 0) the squared
      // distances to the four units are 0.05, 0.73, 0.82 and 0.85, which gives 0 and then 1.
      winners.push_back(net.winner().getValue());
      winners.push_back(net.winner2().getValue());
      EXPECT_EQ(net.winner().getValue(), net.outputBuffer()[0]);
    }
    net.endEpoch();
  }
  static void expectNear(const std::vector<double>& expected, const std::vector<double>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(expected[i], actual[i], 1e-12) << i;
  }
  std::vector<int32_t> winners;
};

TEST_F(NeuralKohonenEpochTest, perRecordEpochMatchesTheScript) {
  KohonenMapNetwork net("KMap");
  // With 0 the weights move after each record, so a later record already meets changed weights.
  // That is why the confidence here differs from the batch epoch's, although the winners are the
  // same.
  net.epochUpdates().setValue(0);
  train(net);
  expectNear({0.6008935810091772, 0.6205864589102211, 0.7092362495809112, 0.633288861845616,
              0.599256934817151, 0.7399163864320174, 0.7061823184587039, 0.7024684137722816},
             net.weights().values());
  EXPECT_EQ((std::vector<int32_t>{0, 1, 1, 3, 2, 3, 3, 1}), winners);
  // After one of ten epochs the rate is 0.5 * 0.1^(1/10) = 0.39716 and sigma 2 * 0.1^(1/10) =
  // 1.58866, on the way to 0.05 and 0.2.
  expectNear({0.11734083212083232, 0.39716411736214075, 1.588656469448563},
             {net.confidence().getValue(), net.learnRate().getValue(), net.sigma().getValue()});
  EXPECT_EQ(1, net.epochCount().getValue());
  EXPECT_EQ(0, net.recordIndex().getValue());
}

TEST_F(NeuralKohonenEpochTest, batchEpochWithConscienceMatchesTheScript) {
  KohonenMapNetwork net("KMap");
  net.conscience().setValue(0.3);
  net.beta().setValue(0.1);
  ASSERT_EQ(1, net.epochUpdates().getValue());
  train(net);
  expectNear({0.5215219539690663, 0.474642891306442, 0.5722361713561824, 0.475422111295548,
              0.5285430486329236, 0.525357108693558, 0.5776988260418277, 0.524577888704452},
             net.weights().values());
  EXPECT_EQ((std::vector<int32_t>{0, 1, 1, 3, 2, 3, 3, 1}), winners);
  // The confidence is (0.05 + 0.05 + 0.05 + 0.08) / 8 from the squared distances of the four
  // winners. The biases show how long ago a unit won: the last winner has 0.045, and each record
  // lost since then gives 0.9 * bias + 0.1 * 0.3 / 4. So 0.045 becomes 0.048, then 0.0507, then
  // 0.05313.
  expectNear({0.028750000000000005, 0.39716411736214075, 1.588656469448563, 0.05312999999999999,
              0.050699999999999995, 0.048, 0.045},
             {net.confidence().getValue(), net.learnRate().getValue(), net.sigma().getValue(),
              net.bias()[0], net.bias()[1], net.bias()[2], net.bias()[3]});
}

TEST_F(NeuralLibraryTest, kohonenBatchWeightsChangeOnlyAtTheEpochEndAndZeroEpochsCountAsOne) {
  KohonenMapNetwork net("KMap");
  ASSERT_EQ(0, net.setNetArchitecture("2 1 2"));
  const std::vector<double> before = net.weights().values();
  net.inputBufferLink()[0] = 0.3;
  net.process();
  EXPECT_EQ(before, net.weights().values());

  // With a maximum of 0 taken as 1, epoch 1 is the end of the schedule, where the rate is 0.05 and
  // sigma 0.2. A division by the 0 itself would give no finite rate.
  net.maxNumEpochs().setValue(0);
  net.epochCount().setValue(1);
  net.computeGaussianParms();
  EXPECT_NEAR(0.05, net.learnRate().getValue(), 1e-15);
  EXPECT_NEAR(0.2, net.sigma().getValue(), 1e-15);
  EXPECT_TRUE(std::isfinite(net.learnRate().getValue()));
}

// A start rate of 0 stays 0 through the epochs: the map learns nothing, and
// its text restores.
TEST_F(NeuralKohonenEpochTest, aZeroInitialLearnRateStaysZeroAndTheMapRestores) {
  KohonenMapNetwork net("KMap");
  ASSERT_EQ(0, net.setNetArchitecture("2 2 2"));
  net.initialLearnRate().setValue(0);
  net.maxNumEpochs().setValue(10);
  // Updating after each record would make even a small rate visible in the weights at once.
  net.epochUpdates().setValue(0);
  net.computeGaussianParms();
  const std::vector<double> before = net.weights().values();
  for (int epoch = 0; epoch < 2; ++epoch) {
    net.beginEpoch();
    net.inputBufferLink()[0] = 0.3;
    net.inputBufferLink()[1] = 0.9;
    ASSERT_EQ(0, net.process());
    net.endEpoch();
    EXPECT_EQ(0.0, net.learnRate().getValue()) << epoch;
  }
  EXPECT_EQ(before, net.weights().values());
  // Sigma from 2 columns towards 0.2: 2 * 0.1^(2/10).
  EXPECT_NEAR(1.2619146889603865, net.sigma().getValue(), 1e-12);
  std::ostringstream text;
  net.save(text);
  // A ratio formed with the start rate 0 would be infinite, and 0 times infinity is nan. Written
  // as text, it could not be read back as a number.
  EXPECT_EQ(std::string::npos, text.str().find("nan"));
  std::istringstream in(text.str());
  KohonenMapNetwork back("KMap");
  EXPECT_EQ(1, back.restore(in));
  EXPECT_EQ(0.0, back.learnRate().getValue());
}

TEST_F(NeuralLibraryTest, kohonenSaveAndRestoreReproduceEveryWeight) {
  KohonenMapNetwork net("KMapNetwork");
  ASSERT_EQ(0, net.setNetArchitecture("3 2 3"));
  net.epochUpdates().setValue(0);
  for (double x : {0.1, 0.7, 0.35}) {
    net.inputBufferLink()[0] = x;
    net.inputBufferLink()[1] = 1 - x;
    net.inputBufferLink()[2] = x / 3;
    net.process();
  }
  net.endEpoch();
  const std::string text = neuLibSave(net, 17);
  std::istringstream in(text);
  std::unique_ptr<TRVObject> created(CreateTRVObject(in));
  auto* restored = dynamic_cast<KohonenMapNetwork*>(created.get());
  ASSERT_NE(nullptr, restored);
  EXPECT_TRUE(restored->isSized());
  EXPECT_EQ(net.weights().values(), restored->weights().values());
  EXPECT_EQ(net.bias().values(), restored->bias().values());
  EXPECT_EQ(3, restored->numColumns().getValue());
  // The epoch count is not saved: the schedules start again, the rest stays.
  EXPECT_EQ(0.1, restored->learnRate().getValue());
  // The two later texts are compared with each other and not with the first one, because restoring
  // starts the schedules again. From then on a further round must change nothing.
  const std::string again = neuLibSave(*restored, 17);
  KohonenMapNetwork twice("KMapNetwork");
  std::istringstream in2(again);
  EXPECT_EQ(1, twice.restore(in2));
  EXPECT_EQ(again, neuLibSave(twice, 17));
}

TEST_F(NeuralLibraryTest, restoredNetworksWhoseBuffersDoNotFitTheirSizesAreRefused) {
  KohonenMapNetwork net("KMap");
  ASSERT_EQ(0, net.setNetArchitecture("2 1 2"));
  const std::string text = neuLibSave(net, 17);
  struct Case {
    const char* from;
    const char* to;
    const char* what;
  };
  // Each case alters one size and leaves the buffers alone. For 2 inputs and a 1 by 2 map there
  // are 4 units and 4 weights; claiming 3 inputs would need 5 units and 6 weights, and NumUnits is
  // the mismatch reported. Two rows would need 4 outputs.
  const Case cases[] = {
      {"1220 1 1 10000 2\n", "1220 1 1 10000 3\n", "NumUnits"},
      {"1225 1 1 2147483647 4\n", "1225 1 1 2147483647 6\n", "NumWeights"},
      {"1221 1 1 1000 1\n", "1221 1 1 1000 2\n", "NumOutputs"},
  };
  for (const Case& c : cases) {
    std::string bad = text;
    const size_t at = bad.find(c.from);
    // Without this check a change in the text layout would make the replacement start at npos
    // instead of at the record.
    ASSERT_NE(std::string::npos, at) << c.from;
    bad.replace(at, std::strlen(c.from), c.to);
    KohonenMapNetwork back("KMap");
    std::istringstream in(bad);
    EXPECT_EQ(0, back.restore(in)) << c.to;
    EXPECT_FALSE(back.isSized());
    EXPECT_EQ(4002, lastNumber());
    EXPECT_EQ(c.what, neuLibArg(1));
    // A refused network stays unsized and process() answers -2, so it does not index buffers that
    // do not match its sizes.
    EXPECT_EQ(-2, back.process());
  }
  // A weight buffer one short.
  std::string shortWeights = text;
  const size_t at = shortWeights.find("1236 1 4 ");
  ASSERT_NE(std::string::npos, at);
  // The 9 characters cover the id, the 1, the count and the blank after it; the four weights
  // themselves stay. The network sits inside an agent here, and its refusal makes the whole
  // agent's restore fail.
  shortWeights.replace(at, 9, "1236 1 3 ");
  NeuLibAgent agent;
  std::istringstream in("1122 Agent TRVV4R0M00 0\n" + shortWeights);
  EXPECT_EQ(0, agent.restore(in));
  EXPECT_EQ(4002, lastNumber());
  EXPECT_EQ("KohonenMapNetwork", neuLibArg(2));
}

// --- back-propagation network -------------------------------------------------------

TEST_F(NeuralLibraryTest, backPropArchitecturesOutOfRangeAreRefused) {
  struct Case {
    int32_t in, h1, h2, h3, out, fb, status;
  };
  // 3000 * 3000 = 9000000 weights exceed the limit of 4194304. With 2049 outputs the weights are
  // few, but the table of error factors has outputs * outputs = 4198401 entries. 4194304 inputs
  // leave no room for the other units, which is refused as an architecture (4201) and not as a
  // buffer.
  const Case cases[] = {
      {0, 2, 0, 0, 1, 0, 4201},       {2, -1, 0, 0, 1, 0, 4201},
      {2, 2, 0, 0, 0, 0, 4201},       {4194304, 1, 0, 0, 1, 2, 4201},
      {3000, 3000, 0, 0, 1, 0, 4451}, {1, 0, 0, 0, 2049, 0, 4451},
  };
  for (const Case& c : cases) {
    BackPropNetwork net("Net");
    EXPECT_EQ(c.status, net.setNetArchitecture(c.in, c.h1, c.h2, c.h3, c.out, c.fb));
    EXPECT_EQ(c.status, lastNumber());
    // The feedback type is kept from a refused call, the sizes are not.
    EXPECT_EQ(c.fb, net.feedbackType().getValue());
    EXPECT_EQ(0, net.numInputs().getValue());
  }
  BackPropNetwork net("Net");
  EXPECT_EQ(4201, net.setNetArchitecture(0, 2, 3, 4, 1, 1));
  EXPECT_EQ("0 2 3 4 1 1", neuLibArg(1));
  EXPECT_EQ("Net", neuLibArg(2));
  EXPECT_EQ("BackPropNetwork", neuLibArg(3));
}

TEST_F(NeuralLibraryTest, backPropLayoutAndFirstWeights) {
  BackPropNetwork net("Net");
  ASSERT_EQ(0, net.setNetArchitecture(2, 2, 0, 0, 1, 0));
  EXPECT_EQ(5, net.numUnits().getValue());
  EXPECT_EQ(1, net.numHidLayers().getValue());
  // weights(1) leads into the first hidden layer, 2 * 2 values, and weights(4) into the outputs
  // whatever hidden layers exist. The exact comparison pins the generator and the order in which
  // the layers draw from it.
  EXPECT_EQ((std::vector<double>{-0.2439518395093589, -0.3839589821842953, -0.27152900397563423,
                                 0.6201326471006021}),
            net.weights(1).values());
  EXPECT_EQ((std::vector<double>{-0.5706351724175438, 0.6816509370638318}),
            net.weights(4).values());
  EXPECT_EQ(1.0, net.aveRMSError().getValue());

  // Without hidden1 the deeper layers are dropped; the outputs see inputs
  // and context units directly.
  BackPropNetwork flat("Flat");
  ASSERT_EQ(0, flat.setNetArchitecture(3, 0, 4, 5, 2, 2));
  EXPECT_EQ(0, flat.numHidden2().getValue());
  EXPECT_EQ(0, flat.numHidLayers().getValue());
  // Feedback type 2 adds one context unit per output, so the first layer has 3 + 2 = 5 units. With
  // no hidden units between, the outputs start at the same index 5, and 5 * 2 = 10 weights lead to
  // them.
  EXPECT_EQ(5, flat.getL1());
  EXPECT_EQ(5, flat.getLOut());
  EXPECT_EQ(10, flat.numWeights(4).getValue());
  EXPECT_EQ(0, flat.numWeights(1).getValue());
}

TEST_F(NeuralLibraryTest, logisticIsCutOnlyBeyondTwentyThree) {
  // The cuts are not symmetrical: 23 still goes through the formula and stays just below 1, while
  // -23 already gives exactly 0.
  EXPECT_EQ(1.0 / (1.0 + std::exp(-23.0)), BackPropNetwork::Logistic(23));
  EXPECT_LT(BackPropNetwork::Logistic(23), 1.0);
  EXPECT_EQ(1.0, BackPropNetwork::Logistic(23.0001));
  EXPECT_EQ(0.0, BackPropNetwork::Logistic(-23));
  EXPECT_EQ(0.5, BackPropNetwork::Logistic(0));
}

// Fixed weights make the epoch independent of the generator. They have to follow
// setNetArchitecture(), which draws its own. The thresholds have one entry per unit, inputs first,
// so the two leading zeros belong to the inputs and the last entry to the output.
void neuLibSetXorNet(BackPropNetwork& net) {
  ASSERT_EQ(0, net.setNetArchitecture(2, 2, 0, 0, 1, 0));
  net.weights(1).values() = {0.1, -0.2, 0.3, 0.4};
  net.weights(4).values() = {0.5, -0.6};
  net.threshold().values() = {0.0, 0.0, 0.05, -0.05, 0.1};
  net.learnRate().setValue(0.5);
}

void neuLibXorEpoch(BackPropNetwork& net) {
  net.beginEpoch();
  // A record is the two inputs followed by the target, the layout that the network's input buffer
  // expects.
  const double records[4][3] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  for (const auto& r : records) {
    for (int i = 0; i < 3; ++i) net.inputBufferLink()[i] = r[i];
    ASSERT_EQ(0, net.process());
  }
  net.endEpoch();
}

TEST_F(NeuralLibraryTest, backPropEpochWithMomentumMatchesTheScript) {
  BackPropNetwork net("Net");
  neuLibSetXorNet(net);
  neuLibXorEpoch(net);
  const std::vector<double> w1 = {0.1063798802915584, -0.1870468992691876, 0.28951410444722714,
                                  0.38077720028774514};
  const std::vector<double> w4 = {0.5035563234762865, -0.5741746154026338};
  const std::vector<double> thr = {0.0, 0.0, 0.04946608123694404, -0.05462905816867914,
                                   0.11723233928894619};
  for (size_t i = 0; i < w1.size(); ++i) EXPECT_NEAR(w1[i], net.weights(1)[i], 1e-12) << i;
  for (size_t i = 0; i < w4.size(); ++i) EXPECT_NEAR(w4[i], net.weights(4)[i], 1e-12) << i;
  for (size_t i = 0; i < thr.size(); ++i) EXPECT_NEAR(thr[i], net.threshold()[i], 1e-12) << i;
  EXPECT_NEAR(0.5143907522967445, net.aveRMSError().getValue(), 1e-12);
  EXPECT_NEAR(0.5302680830177342, net.maxRMSError().getValue(), 1e-12);
  // The outputs stay close to 0.5 in this first epoch, too low to count as a decision, so the four
  // records are unknown rather than right or wrong.
  EXPECT_EQ(0.0, net.percentCorrect().getValue());
  EXPECT_EQ(100.0, net.percentUnknown().getValue());
  EXPECT_EQ(0.0, net.confidence().getValue());  // one output
  EXPECT_EQ(1, net.epochCount().getValue());
}

TEST_F(NeuralLibraryTest, backPropEpochWithoutRecordsAndApplyMode) {
  BackPropNetwork net("Net");
  neuLibSetXorNet(net);
  net.beginEpoch();
  net.endEpoch();
  // An epoch without records must not divide by their number. It reports the worst case instead:
  // error 1 and 100 percent incorrect.
  EXPECT_EQ(1.0, net.aveRMSError().getValue());
  EXPECT_EQ(100.0, net.percentIncorrect().getValue());
  EXPECT_EQ(0.0, net.percentCorrect().getValue());

  BackPropNetwork apply("Net");
  neuLibSetXorNet(apply);
  apply.mode().setValue(TRVNetwork::APPLY);
  const std::vector<double> before = apply.weights(1).values();
  // The same sequence of calls as in training, including beginEpoch() and endEpoch(), has to leave
  // weights, epoch count and learning rate alone in this mode.
  neuLibXorEpoch(apply);
  EXPECT_EQ(before, apply.weights(1).values());
  EXPECT_EQ(0, apply.epochCount().getValue());
  EXPECT_EQ(0.5, apply.learnRate().getValue());
}

TEST_F(NeuralLibraryTest, backPropErrorFactorsAndUnknownRecords) {
  BackPropNetwork net("Net");
  ASSERT_EQ(0, net.setNetArchitecture(1, 0, 0, 0, 3, 0));
  // The table is 3 by 3, one row per target class and one column per predicted class. A factor of
  // 4 for class 1 fills the rest of row 1 with 4 and the rest of column 1 with 1/4; the diagonal
  // stays 1.
  net.setErrorFactor(1, 4.0);
  EXPECT_EQ((std::vector<double>{1, 0.25, 1, 4, 1, 4, 1, 0.25, 1}), net.errorFactors());
  // A factor of 0 has no reciprocal, so only row 2 changes; column 2 keeps its 1 and 4 in the rows
  // above.
  net.setErrorFactor(2, 0.0);
  EXPECT_EQ((std::vector<double>{1, 0.25, 1, 4, 1, 4, 0, 0, 1}), net.errorFactors());
  net.setErrorFactor(3, 9.0);  // no such class
  EXPECT_EQ((std::vector<double>{1, 0.25, 1, 4, 1, 4, 0, 0, 1}), net.errorFactors());

  // All outputs at 0.5: no output above 1 - Tolerance, so the record is
  // unknown and no factor scales the learning rate; an output within the
  // tolerance of its target propagates nothing.
  // Target class 1, predicted class 0 (the first of equal outputs): the
  // factor of that pair is 4. Delta of output 1 is 0.5 * 0.5 * 0.5.
  net.weights(4).values() = {0, 0, 0};
  net.threshold().values() = {0, 0, 0, 0};
  // The buffer holds the input 1 and then the targets 0.45, 1 and 0.5. Only output 1 is off by
  // more than the tolerance, so its weight moves by rate 0.2 times delta 0.125, without the factor
  // 4.
  net.inputBufferLink().values() = {1, 0.45, 1, 0.5};
  net.process();
  EXPECT_EQ(1, net.unknown().getValue());
  EXPECT_EQ(0.0, net.error()[1]);  // within the tolerance
  EXPECT_EQ(0.0, net.weights(4)[0]);
  EXPECT_NEAR(0.2 * 0.125, net.weights(4)[1], 1e-15);

  // Output 0 above 1 - Tolerance: the record is known and the factor counts.
  BackPropNetwork known("Net");
  ASSERT_EQ(0, known.setNetArchitecture(1, 0, 0, 0, 3, 0));
  known.setErrorFactor(1, 4.0);
  known.weights(4).values() = {0, 0, 0};
  // Index 0 is the input, so the 5 belongs to output 0 and lifts it to about 0.993. The same delta
  // as before now counts four times: 0.2 * 4 * 0.125 = 0.1.
  known.threshold().values() = {0, 5, 0, 0};
  known.inputBufferLink().values() = {1, 0, 1, 0.5};
  known.process();
  EXPECT_EQ(0, known.unknown().getValue());
  EXPECT_NEAR(0.2 * 4 * 0.125, known.weights(4)[1], 1e-15);
}

TEST_F(NeuralLibraryTest, backPropLearningRateAdaptsPerNetworkAndNotAfterAZeroError) {
  // Two networks with opposite histories: each keeps its own flag.
  BackPropNetwork worse("A"), other("B");
  for (BackPropNetwork* n : {&worse, &other}) {
    neuLibSetXorNet(*n);
    n->adaptLearnRate().setValue(1);
  }
  // The error set here plays the part of the previous epoch's average, with which endEpoch()
  // compares its own of about 0.514. It has to be set before the epoch, because the epoch then
  // overwrites it.
  worse.aveRMSError().setValue(0.1);  // the epoch gets worse: x 0.9
  neuLibXorEpoch(worse);
  EXPECT_NEAR(0.45, worse.learnRate().getValue(), 1e-15);
  other.aveRMSError().setValue(0.5144);  // slightly better, flag clear: unchanged
  neuLibXorEpoch(other);
  EXPECT_NEAR(0.5, other.learnRate().getValue(), 1e-15);
  worse.aveRMSError().setValue(0.1);  // worse again; its own flag is still clear: x 0.9
  neuLibXorEpoch(worse);
  EXPECT_NEAR(0.405, worse.learnRate().getValue(), 1e-15);

  BackPropNetwork zero("Z");
  neuLibSetXorNet(zero);
  zero.adaptLearnRate().setValue(1);
  zero.learnRate().setValue(0.0001);
  // A previous error of 0 gives no base for a relative comparison, so the rate must stay as it is.
  zero.aveRMSError().setValue(0);
  neuLibXorEpoch(zero);
  EXPECT_EQ(0.0001, zero.learnRate().getValue());
  EXPECT_TRUE(std::isfinite(zero.aveRMSError().getValue()));
}

TEST_F(NeuralLibraryTest, backPropContextUnitsHoldThePreviousHiddenActivations) {
  BackPropNetwork net("Net");
  ASSERT_EQ(0, net.setNetArchitecture(1, 2, 0, 0, 1, 1));
  EXPECT_EQ(2, net.getContextSize());
  net.mode().setValue(TRVNetwork::APPLY);
  net.inputBufferLink().values() = {0.3, 1};
  net.process();
  // Unit 0 is the input, 1 and 2 are the context units, 3 and 4 the hidden ones. The values are
  // saved before the second call, which overwrites the hidden activations after copying them into
  // the context.
  const double h0 = net.activations()[3], h1 = net.activations()[4];
  net.process();
  EXPECT_EQ(h0, net.activations()[1]);
  EXPECT_EQ(h1, net.activations()[2]);
}

TEST_F(NeuralLibraryTest, backPropSaveAndRestoreReproduceEveryWeight) {
  BackPropNetwork net("ClassificationNetwork");
  ASSERT_EQ(0, net.setNetArchitecture(3, 4, 2, 0, 2, 2));
  net.computeSensitivity().setValue(1);
  for (double x : {0.2, 0.9, 0.4}) {
    // Three inputs are followed by two targets that exclude each other. The context units are not
    // part of the record; the network fills them itself.
    net.inputBufferLink().values() = {x, 1 - x, x * x, x > 0.5 ? 1.0 : 0.0, x > 0.5 ? 0.0 : 1.0};
    net.process();
  }
  net.endEpoch();
  // The mode is set after the training calls, so that they still change the weights, and before
  // saving, so that the text carries it.
  net.mode().setValue(TRVNetwork::APPLY);
  const std::string text = neuLibSave(net, 17);
  std::istringstream in(text);
  std::unique_ptr<TRVObject> created(CreateTRVObject(in));
  auto* back = dynamic_cast<BackPropNetwork*>(created.get());
  ASSERT_NE(nullptr, back);
  ASSERT_TRUE(back->isSized());
  for (int layer : {1, 2, 3, 4}) EXPECT_EQ(net.weights(layer).values(), back->weights(layer).values());
  EXPECT_EQ(net.threshold().values(), back->threshold().values());
  EXPECT_EQ(net.inputSensitivity().values(), back->inputSensitivity().values());
  EXPECT_EQ(2, back->getContextSize());  // feedback from the 2 outputs
  EXPECT_EQ(TRVNetwork::APPLY, back->mode().getValue());
  EXPECT_EQ((std::vector<double>{1, 1, 1, 1}), back->errorFactors());

  // Mode is kept as the text has it, and stays 0 without a record.
  std::string noMode = text;
  const size_t at = noMode.find("1212 1 0 2 2\n");
  ASSERT_NE(std::string::npos, at);
  // The 13 characters are the record with its newline. The attribute count in the header now
  // promises one record more than the text has, and the restore still succeeds.
  noMode.replace(at, 13, "");
  BackPropNetwork again("ClassificationNetwork");
  std::istringstream in2(noMode);
  EXPECT_EQ(1, again.restore(in2));
  EXPECT_EQ(0, again.mode().getValue());
}

}  // namespace
