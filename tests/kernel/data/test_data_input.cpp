// The record source base: state machine, maximum number of records,
// skipping, computed-field events, field lookups, free functions and the
// argument lines of computed-field expressions.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXDataInput.h"
#include "QRXFieldDescr.h"
#include "QRXMsg.h"
#include "test_record_support.h"

namespace {

// A source of n records: record i loads the value i into one numeric field.
// Counts the calls of its primitives.
class CountingSource : public QRXDataSourceInput {
 public:
  // The field goes into two lists because they serve different calls: look-ups by name search the
  // numeric list, while getFields prefers the list of all fields. The lists hold plain pointers;
  // mvField keeps the ownership.
  explicit CountingSource(int32_t records) : QRXDataSourceInput("counting"), mvRecords(records) {
    mvField = std::make_unique<QRXNumericField>("value", 12, QRX_FT_NUMERIC);
    mvNumericFields->addAsLast(mvField.get());
    mvAllFields->addAsLast(mvField.get());
  }
  int32_t getInputSize() override { return mvRecords; }
  QRXNumericField* field() const { return mvField.get(); }
  using QRXDataSourceInput::copyFieldArraysFrom;
  using QRXDataSourceInput::mvCategoricalFields;
  using QRXDataSourceInput::mvMultiCategoricalFields;
  using QRXDataSourceInput::mvMultiNumericFields;
  using QRXDataSourceInput::mvNumericFields;

  int closes = 0;
  int skipCalls = 0;

 protected:
  // The primitive sets the open state itself, as the reading and skipping primitives set the end
  // state.
  short open2() override {
    mvNext = 0;
    mvState = QRX_ST_OPEN;
    return 0;
  }
  // Skips all n records or none: if fewer are left, the position stays where it is and the source
  // is at its end.
  int skipRecord2(int32_t n) override {
    ++skipCalls;
    if (mvNext + n > mvRecords) {
      mvState = QRX_ST_END;
      return 0;
    }
    mvNext += n;
    return 1;
  }
  // The value is the position from 0 before it moves on, so a test can tell from it which record
  // it has got.
  int getNextRecord2() override {
    if (mvNext >= mvRecords) {
      mvState = QRX_ST_END;
      return 0;
    }
    mvField->setRealValue(mvNext++, 1);
    return 1;
  }
  short rewind2() override { return open2(); }
  void close2() override { ++closes; }

 private:
  int32_t mvRecords;
  int32_t mvNext = 0;
  std::unique_ptr<QRXNumericField> mvField;
};

// A descriptor that marks its computed field as depending on more than the
// current record.
class NonLocalDescr : public QRXFieldDescr {
 public:
  NonLocalDescr() { setNonLocalCompField(1); }
};

// A computed field that records the events it is told of.
class EventField : public QRXNumericField {
 public:
  // Marks the field as computed, which a plain numeric field is not; the caller chooses the
  // descriptor and with it whether the field is local to the record.
  explicit EventField(QRXFieldDescr* descr) : QRXNumericField("event", QRX_FT_NUMERIC, descr) {
    setComputedFunction();
  }
  // Appends the number of the state, so the string lists the events in their order: "011" is one
  // event 0 followed by two events 1.
  int updateComputedValue(QRX_ComputationState state) override {
    events += std::to_string(static_cast<int>(state));
    return 1;
  }
  std::string events;
};

class DataInputTest : public RecordTest {};

// Opening succeeds and the limit takes effect at the first read, although the source has three
// records.
TEST_F(DataInputTest, aMaximumOfZeroDeliversNothing) {
  CountingSource s(3);
  s.setMaxNbRecords(0);
  ASSERT_EQ(0, s.open());
  EXPECT_EQ(0, s.getNextRecord());
  EXPECT_EQ(QRX_ST_END, s.getState());
}

TEST_F(DataInputTest, skippingCountsTowardsTheMaximum) {
  CountingSource s(10);
  s.setMaxNbRecords(5);
  ASSERT_EQ(0, s.open());
  EXPECT_EQ(1, s.skipRecord(3));
  EXPECT_EQ(3, s.getRecordNumber());
  EXPECT_EQ(1, s.getNextRecord());
  // The three skipped records held 0, 1 and 2, so the first one read holds 3.
  EXPECT_EQ(3.0, s.field()->getRealValue());
  EXPECT_EQ(1, s.getNextRecord());
  EXPECT_EQ(0, s.getNextRecord());
  EXPECT_EQ(QRX_ST_END, s.getState());
  // Three skipped and two read make five; the refused read is not counted.
  EXPECT_EQ(5, s.getRecordNumber());
  EXPECT_EQ(0, s.skipRecord(1)) << "not open any more";
}

// The skip of 4 passes the maximum of 2 and still succeeds, because the limit is checked when
// reading. The record number may thus exceed the maximum until the next read ends the source.
TEST_F(DataInputTest, skippingIsNotClampedAndTheNextReadReportsTheEnd) {
  CountingSource s(10);
  s.setMaxNbRecords(2);
  ASSERT_EQ(0, s.open());
  EXPECT_EQ(1, s.skipRecord(0));
  EXPECT_EQ(1, s.skipRecord(4));
  EXPECT_EQ(4, s.getRecordNumber());
  EXPECT_EQ(0, s.getNextRecord());
  EXPECT_EQ(QRX_ST_END, s.getState());
  EXPECT_EQ(0, s.skipRecord(1));
}

TEST_F(DataInputTest, skippingPastTheEndStops) {
  CountingSource s(3);
  ASSERT_EQ(0, s.open());
  EXPECT_EQ(0, s.skipRecord(5));
  EXPECT_EQ(QRX_ST_END, s.getState());
  // A failed skip leaves the record number alone, even though three of the five records were
  // there.
  EXPECT_EQ(0, s.getRecordNumber());
}

TEST_F(DataInputTest, rewindStartsAgainAndCloseEndsOnlyAnOpenSource) {
  CountingSource s(2);
  s.close();
  EXPECT_EQ(0, s.closes) << "a new source is closed already";
  // Rewinding needs a source that has been opened. The failure is reported with the name of the
  // source as its argument, and the state stays closed.
  EXPECT_EQ(-2, s.rewind());
  EXPECT_EQ(Reports{"E 2049"}, raised());
  EXPECT_EQ("counting", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ(QRX_ST_CLOSED, s.getState());
  ASSERT_EQ(0, s.open());
  while (s.getNextRecord()) {
  }
  EXPECT_EQ(QRX_ST_END, s.getState());
  // A source at its end can be rewound without being opened again, and its record number starts
  // from 0.
  EXPECT_EQ(0, s.rewind());
  EXPECT_EQ(0, s.getRecordNumber());
  EXPECT_EQ(1, s.getNextRecord());
  EXPECT_EQ(0.0, s.field()->getRealValue());
  s.close();
  EXPECT_EQ(1, s.closes);
  EXPECT_EQ(QRX_ST_CLOSED, s.getState());
  QRXDataInput* self = nullptr;
  // Opens like open and also hands the source back through its argument, here the object itself. A
  // closed source may be opened again.
  EXPECT_EQ(0, s.openO(self));
  EXPECT_EQ(&s, self);
  EXPECT_EQ(0, s.getRecordNumber());
}

TEST_F(DataInputTest, computedFieldsAreToldOfEveryEvent) {
  CountingSource s(2);
  EventField f(new QRXOutputFieldDescr(5));
  s.addComputedField(&f);
  // A null field is ignored; the count of two fields below would show it otherwise.
  s.addComputedField(nullptr);
  ASSERT_EQ(0, s.open());
  while (s.getNextRecord()) {
  }
  s.rewind();
  s.skipRecord(1);
  s.close();
  // open, two reads, rewind (the skip passes over raw records), close.
  EXPECT_EQ("01134", f.events);
  QRXArray<QRXField*>* all = s.getFields();
  EXPECT_EQ(2, all->size()) << "the computed field joins the lists";
  delete all;
}

// A field that depends on more than the current record would go wrong if records were passed over,
// so skipRecord(2) turns into two full reads: skipRecord2 is not called and the field is told of
// both records.
TEST_F(DataInputTest, withNonLocalComputedFieldsSkippingReadsEveryRecord) {
  CountingSource s(5);
  EventField f(new NonLocalDescr);
  s.addComputedField(&f);
  ASSERT_EQ(0, s.open());
  EXPECT_EQ(1, s.skipRecord(2));
  EXPECT_EQ(0, s.skipCalls);
  EXPECT_EQ(2, s.getRecordNumber());
  EXPECT_EQ("011", f.events);
  // Three records are left, so reading ahead by four runs into the end.
  EXPECT_EQ(0, s.skipRecord(4));
  EXPECT_EQ(QRX_ST_END, s.getState());
}

// Two fields named Age, one discrete and one continuous, show that a look-up by type goes on past
// a name match of the wrong type.
TEST_F(DataInputTest, lookupsFollowTheListsAndSkipFieldsOfAnotherType) {
  CountingSource s(0);
  QRXNumericField age("Age", 12, QRX_FT_DISCRETE_NUMERIC);
  QRXNumericField income("Income", 12, QRX_FT_CONTINUOUS);
  QRXNumericField ageCont("Age", 12, QRX_FT_CONTINUOUS);
  QRXCategoricalField sex("Sex", 1, QRX_FT_CATEGORICAL);
  QRXCategoricalField flag("Flag", 1, QRX_FT_BINARY);
  // Takes the source's own field out of the numeric list, so that only the fields of this test are
  // found there.
  s.mvNumericFields->removeAll();
  s.mvNumericFields->addAsLast(&age);
  s.mvNumericFields->addAsLast(&income);
  s.mvCategoricalFields->addAsLast(&sex);
  s.mvCategoricalFields->addAsLast(&flag);

  QRXNumericField* n = nullptr;
  QRXCategoricalField* c = nullptr;
  QRXField* f = nullptr;
  EXPECT_EQ(0, s.getContinuousField("Age", n));
  EXPECT_EQ(nullptr, n);
  EXPECT_EQ(1, s.getDiscreteField("Age", n, c));
  EXPECT_EQ(&age, n);
  EXPECT_EQ(nullptr, c);
  EXPECT_EQ(1, s.getDiscreteField("Sex", f));
  EXPECT_EQ(&sex, f);
  EXPECT_EQ(1, s.getField("Sex", f));
  EXPECT_EQ(0, s.getField("sex", f)) << "names are case-sensitive";
  EXPECT_EQ(nullptr, f);
  QRXNumericField* dn = nullptr;
  // This form sorts its result by type into continuous, discrete numeric and categorical; the read
  // of Age below shows that a place which does not apply is set back to null.
  EXPECT_EQ(1, s.getField("Income", n, dn, c));
  EXPECT_EQ(&income, n);
  EXPECT_EQ(1, s.getField("Age", n, dn, c));
  EXPECT_EQ(nullptr, n);
  EXPECT_EQ(&age, dn);
  // Here a discrete field, numeric or categorical, comes back through the general pointer.
  EXPECT_EQ(1, s.getField("Flag", n, f));
  EXPECT_EQ(&flag, f);

  // A later continuous field of the same name is found past the discrete one.
  s.mvNumericFields->addAsLast(&ageCont);
  EXPECT_EQ(1, s.getContinuousField("Age", n));
  EXPECT_EQ(&ageCont, n);

  // Takes over the list it is given and deletes it, but not the fields, so a call can be passed to
  // it directly.
  auto names = [](const QRXArray<QRXField*>* list) {
    std::string out;
    for (int32_t i = 0; i < list->size(); ++i) out += std::string((*list)[i]->getName()) + " ";
    delete list;
    return out;
  };
  // The categorical fields come first, then the discrete numeric ones; Income and the second Age
  // are continuous and left out.
  EXPECT_EQ("Sex Flag Age ", names(s.getDiscreteFields()));
  QRXArray<char*> wanted(nullptr, 2);
  // The array's element type is char*, hence the cast of the literals. The unknown name "none" is
  // passed over without failing the request.
  for (const char* w : {"Flag", "none", "Age"}) wanted.addAsLast(const_cast<char*>(w));
  EXPECT_EQ("Flag Age ", names(s.getFields(wanted)));
  EXPECT_EQ("Flag Age ", names(s.getDiscreteFields(wanted)));
  QRXArray<QRXCategoricalField*>* binary = s.getBinaryFields();
  ASSERT_EQ(1, binary->size());
  EXPECT_EQ(&flag, (*binary)[0]);
  delete binary;
  QRXArray<QRXNumericField*>* cont = s.getContinuousFields(wanted);
  EXPECT_EQ(1, cont->size()) << "only the continuous Age";
  EXPECT_EQ(&ageCont, (*cont)[0]);
  delete cont;
}

TEST_F(DataInputTest, theFieldsFallBackToNumericThenCategorical) {
  CountingSource s(0);
  QRXCategoricalField sex("Sex", 1, QRX_FT_CATEGORICAL);
  s.mvCategoricalFields->addAsLast(&sex);
  // The list of all fields holds the source's own numeric field, so sex, added to the categorical
  // list alone, does not appear.
  QRXArray<QRXField*>* all = s.getFields();
  EXPECT_EQ(1, all->size()) << "the all-fields list wins when filled";
  delete all;

  // The smallest source: it has no name and leaves the list of all fields empty, which brings on
  // the fallback to the lists by type.
  struct Bare : QRXDataSourceInput {
    int32_t getInputSize() override { return 0; }
    short open2() override { return 0; }
    int skipRecord2(int32_t) override { return 0; }
    int getNextRecord2() override { return 0; }
    short rewind2() override { return 0; }
    void close2() override {}
    using QRXDataSourceInput::mvCategoricalFields;
    using QRXDataSourceInput::mvNumericFields;
  } bare;
  QRXNumericField num("N", 12, QRX_FT_NUMERIC);
  bare.mvCategoricalFields->addAsLast(&sex);
  bare.mvNumericFields->addAsLast(&num);
  all = bare.getFields();
  ASSERT_EQ(2, all->size());
  EXPECT_EQ(&num, (*all)[0]);
  EXPECT_EQ(&sex, (*all)[1]);
  delete all;
  EXPECT_EQ(nullptr, bare.getName());
  // With an argument the call passes the setting on to the fields in the lists; without one it
  // reads the setting of a field.
  bare.allValuesAreValid(0);
  EXPECT_EQ(0, num.allValuesAreValid());
  EXPECT_EQ(0, sex.allValuesAreValid());
}

TEST_F(DataInputTest, multiValuedFieldsAreSetValidAndCopiedButNotLookedUp) {
  CountingSource s(0);
  QRXMultiNumericField amounts("Amounts", 12, QRX_FT_NUMERIC);
  QRXMultiCategoricalField tags("Tags", 8, QRX_FT_CATEGORICAL);
  s.mvMultiNumericFields->addAsLast(&amounts);
  s.mvMultiCategoricalFields->addAsLast(&tags);
  s.allValuesAreValid(1);
  EXPECT_EQ(1, amounts.allValuesAreValid());
  EXPECT_EQ(1, tags.allValuesAreValid());
  QRXField* found = nullptr;
  EXPECT_EQ(0, s.getField("Amounts", found));
  EXPECT_EQ(0, s.getField("Tags", found));

  CountingSource copy(0);
  // Copies the pointers, not the fields: both sources then refer to the same objects, and a
  // setting made through the copy below shows in amounts and tags.
  copy.copyFieldArraysFrom(s);
  ASSERT_EQ(1, copy.mvMultiNumericFields->size());
  ASSERT_EQ(1, copy.mvMultiCategoricalFields->size());
  EXPECT_EQ(&tags, (*copy.mvMultiCategoricalFields)[0]);
  copy.allValuesAreValid(0);
  EXPECT_EQ(0, amounts.allValuesAreValid());
  EXPECT_EQ(0, tags.allValuesAreValid());
}

TEST_F(DataInputTest, theFreeFunctionsCallTheSourceAndTolerateNone) {
  CountingSource s(1);
  EXPECT_EQ(0, qrxOpen(&s));
  EXPECT_EQ(1, qrxGetNextRecord(&s));
  EXPECT_EQ(QRX_ST_OPEN, qrxGetState(&s));
  EXPECT_STREQ("counting", qrxDataInputName(&s));
  qrxClose(&s);
  EXPECT_EQ(QRX_ST_CLOSED, qrxGetState(&s));
  // With no source each function returns its own value for failure: -2 from opening, 0 from
  // reading, the error state, a null name; closing does nothing.
  EXPECT_EQ(-2, qrxOpen(nullptr));
  EXPECT_EQ(0, qrxGetNextRecord(nullptr));
  EXPECT_EQ(QRX_ST_ERROR, qrxGetState(nullptr));
  qrxClose(nullptr);
  EXPECT_EQ(nullptr, qrxDataInputName(nullptr));
}

TEST_F(DataInputTest, argumentLinesNameFieldsOrIntroduceConstants) {
  CountingSource s(0);
  QRXCategoricalField sex("Sex", 1, QRX_FT_CATEGORICAL);
  s.mvCategoricalFields->addAsLast(&sex);
  struct Case {
    const char* line;
    int found;
    const char* value;  // of a constant, "" for a field of the source
  };
  // After F comes the name of a field. After C comes a kind and then the value: cat drops one
  // separator, so "Ccat:A" gives A and "Ccat A b" gives "A b", while num and cont are followed by
  // the number directly. An unknown kind or a missing value is not found.
  const Case cases[] = {
      {"FSex", 1, ""},          {"Fvalue", 1, ""},   {"Fnone", 0, nullptr},
      {"Ccat:A", 1, "A"},       {"Ccat A b", 1, "A b"}, {"Ccat", 0, nullptr},
      {"Cnum5", 1, "5"},        {"Ccont5", 1, "5"},  {"Ccont-2.5", 1, "-2.5"},
      {"Cstr:x", 0, nullptr},   {"C", 0, nullptr},   {"", 0, nullptr},
  };
  QRXArray<QRXField*>* constants = nullptr;
  QRXCategoricalField untouched("untouched", 1, QRX_FT_CATEGORICAL);
  for (const Case& c : cases) {
    // Starts at a real field, so the null expected for a line that is not found must have been
    // written by the call.
    QRXField* field = &untouched;
    EXPECT_EQ(c.found, qrxGetArgumentField(&s, c.line, constants, field)) << c.line;
    if (!c.found) {
      EXPECT_EQ(nullptr, field) << c.line;
    } else if (*c.value != '\0') {
      ASSERT_NE(nullptr, constants);
      // A new constant is added at the end of the list, which is created when the first one is
      // needed.
      EXPECT_EQ(field, constants->back()) << c.line;
      EXPECT_EQ(c.value, valueOf(field)) << c.line;
    }
  }
  ASSERT_NE(nullptr, constants);
  // The constants are A, "A b", 5, 5 and -2.5: equal values are not shared, and the lines that
  // failed have added nothing.
  EXPECT_EQ(5, constants->size());
  QRXField* none = nullptr;
  EXPECT_EQ(0, qrxGetArgumentField(&s, nullptr, constants, none));

  QRXNumericField* n = nullptr;
  EXPECT_EQ(1, qrxGetNumericField(&s, "Fvalue", constants, n));
  EXPECT_EQ(s.field(), n);
  EXPECT_EQ(0, qrxGetNumericField(&s, "FSex", constants, n));
  // Although its value is a number, a num constant is refused here where a cont constant is
  // accepted.
  EXPECT_EQ(0, qrxGetNumericField(&s, "Cnum5", constants, n));
  EXPECT_EQ(1, qrxGetNumericField(&s, "Ccont7", constants, n));
  EXPECT_EQ(7.0, n->getRealValue());
  // One more than the five before: only the accepted 7 has stayed in the list.
  EXPECT_EQ(6, constants->size());
  // The caller owns the constants and the list, and deletes the constants first. Fields found by
  // an F line are not in it; they belong to the source.
  for (int32_t i = 0; i < constants->size(); ++i) delete (*constants)[i];
  delete constants;
}

}  // namespace
