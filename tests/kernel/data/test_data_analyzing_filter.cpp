// The data analyzing filter: which fields it suggests to deactivate and
// why, the correlations it hands to the result, and the warnings of
// deactivating them.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXDClassificationResult.h"
#include "QRXDataAnalyzingFilter.h"
#include "QRXMiningParameters.h"
#include "test_lookaside_source.h"
#include "test_statistics_support.h"

// The filter's helper that none of its decisions asks for.
struct DataAnalyzingFilterTestAccess {
  // Passes n on unchanged and keeps the two results apart: the status comes back as the return
  // value, the share through the reference, so a test can check one without the other.
  static short nthShare(const QRXDataAnalyzingFilter& f, const QRXField* field, int32_t n, double& share) {
    return f.getNthMostFrequentValueStatsL2(field, n, share);
  }
};

namespace {

using Filter = QRXDataAnalyzingFilter;

// Parameters over a memory source whose values are tested as they are read,
// like those of the record sources built from documents; every field is a
// statistics field.
class Parameters : public QRXMiningParameters {
 public:
  // The source is stored and switched to testing its values before its fields are listed. The
  // supplementary names come on top of the statistics names: such a field stands in both lists,
  // which is how a test gives a field a fixed usage.
  explicit Parameters(MemorySource* source, std::vector<std::string> supplementary = {}) {
    mvDataSource = source;
    source->allValuesAreValid(0);
    mvStatisticsFields = new QRXArray<char*>(nullptr, 2);
    // The list returned is the caller's to delete, the fields in it are not: they stay with the
    // source and are looked up again later through fieldOf.
    QRXArray<QRXField*>* fields = source->getFields();
    for (int32_t i = 0; i < fields->size(); ++i)
      mvStatisticsFields->addAsLast(qrxNewStr((*fields)[i]->getName()));
    delete fields;
    mvSupplementaryFields = new QRXArray<char*>(nullptr, 2);
    for (const std::string& s : supplementary) mvSupplementaryFields->addAsLast(qrxNewStr(s.c_str()));
    mvResult = new QRXDClassificationResult();
  }
  // The downcast holds because the constructor accepts nothing but a MemorySource.
  MemorySource* source() const { return static_cast<MemorySource*>(mvDataSource); }
};

// Writes a column as runs: {{"x", 3}, {"y", 2}} becomes x x x y y. The order is kept, so the rows
// of two columns built this way pair up by position, which the tests of dependent categories rely
// on. An empty text stands for a missing value.
std::vector<std::string> texts(std::initializer_list<std::pair<const char*, int>> runs) {
  std::vector<std::string> v;
  for (const auto& r : runs) v.insert(v.end(), static_cast<size_t>(r.second), r.first);
  return v;
}

// Turns numbers into the text a source reads. A NaN is the one value unequal to itself, so d != d
// picks it out and it becomes the empty text of a missing value; 2 becomes "2.000000".
std::vector<std::string> numbers(std::initializer_list<double> values) {
  std::vector<std::string> v;
  for (double d : values) v.push_back(d != d ? "" : std::to_string(d));
  return v;
}

// What giveSuggestionForField writes through its three references, gathered so that a test can
// compare the parts one by one.
struct Decision {
  Filter::QRX_DAF_SUGGESTION suggestion;
  Filter::QRX_DAF_REASON reason;
  double confidence;
};

// For fields that the filter analyses, where the status is 0. Tests that expect status 1 call
// giveSuggestionForField themselves. The check is an EXPECT because an ASSERT cannot be used in a
// function that returns a value; d is zeroed first, so a failed call leaves no random contents.
Decision decisionOf(Filter& filter, const QRXField* field) {
  Decision d{};
  EXPECT_EQ(0, filter.giveSuggestionForField(field, d.suggestion, d.reason, d.confidence));
  return d;
}

// Returns the source's own object, not a copy, so the pointers can be compared with what
// getCorrelatedField returns.
QRXField* fieldOf(const Parameters& p, const char* name) {
  QRXField* f = nullptr;
  p.source()->getField(name, f);
  return f;
}

class DataAnalyzingFilterTest : public StatsTest {};

// Pairs of columns lie just on either side of a limit, over 1000 records: 999 equal values are too
// many and 998 are not; 750 missing values are too many and 749 are not.
TEST_F(DataAnalyzingFilterTest, keySingleValuedAndMissingFieldsAreSuggestedForDeactivation) {
  std::vector<std::string> keys;
  // Gives k0 to k99 once and then k0 for the other 900 records, so k0 occurs 901 times. That is
  // too often for a key and too seldom for a single-valued field.
  for (int i = 0; i < 1000; ++i) keys.push_back(i < 100 ? "k" + std::to_string(i) : "k0");
  std::vector<std::string> manyMissing(1000, "");
  // Fills rows 0, 4, 8 up to 996, which is 250 values and leaves 750 of 1000 missing: a share of
  // exactly 0.75.
  for (int i = 0; i < 250; ++i) manyMissing[static_cast<size_t>(i * 4)] = std::to_string(i % 7);
  std::vector<std::string> fewMissing(1000, "");
  // One value more than in the column above: 251 filled and 749 missing, a share of 0.749, just
  // under the limit.
  for (int i = 0; i < 251; ++i) fewMissing[static_cast<size_t>(i)] = std::to_string(i % 7 + 0.5);
  Parameters p(new MemorySource({{"a999", QRX_FT_CATEGORICAL, texts({{"x", 999}, {"y", 1}})},
                                 {"b998", QRX_FT_CATEGORICAL, texts({{"x", 998}, {"y", 2}})},
                                 {"key", QRX_FT_CATEGORICAL, keys},
                                 {"m75", QRX_FT_CONTINUOUS, manyMissing},
                                 {"m74", QRX_FT_CONTINUOUS, fewMissing}}));
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.doPass(3));

  const Decision a = decisionOf(filter, fieldOf(p, "a999"));
  EXPECT_EQ(Filter::QRX_DAF_DEACTIVATE, a.suggestion);
  EXPECT_EQ(Filter::QRX_DAF_SINGLE_VALUED, a.reason);
  EXPECT_DOUBLE_EQ(0.999, a.confidence);
  const Decision b = decisionOf(filter, fieldOf(p, "b998"));
  EXPECT_EQ(Filter::QRX_DAF_KEEP, b.suggestion);
  EXPECT_EQ(Filter::QRX_DAF_NO_REASON, b.reason);
  // The confidence in keeping the field is what its most frequent value leaves over. It is written
  // as a subtraction because 1 - 0.998 carries the rounding of 0.998, which the literal 0.002
  // would not.
  EXPECT_DOUBLE_EQ(1 - 0.998, b.confidence);
  // The dictionary is full at its 100 values; 900 further records repeat one.
  const Decision k = decisionOf(filter, fieldOf(p, "key"));
  EXPECT_EQ(Filter::QRX_DAF_KEEP, k.suggestion);
  const Decision m = decisionOf(filter, fieldOf(p, "m75"));
  EXPECT_EQ(Filter::QRX_DAF_DEACTIVATE, m.suggestion);
  EXPECT_EQ(Filter::QRX_DAF_MISSING, m.reason);
  EXPECT_DOUBLE_EQ(0.75, m.confidence);
  EXPECT_EQ(Filter::QRX_DAF_KEEP, decisionOf(filter, fieldOf(p, "m74")).suggestion);
  // Asking for suggestions reports no message, not even for the fields found unfit; the warnings
  // come with deactivateField.
  EXPECT_EQ(Reports{}, raised());
}

// The counterpart of the key column above: 100 records with 100 different values fill the
// dictionary as well, but no value repeats, so the field is taken for a key with full confidence.
TEST_F(DataAnalyzingFilterTest, aFullDictionaryOfDistinctValuesIsAKeyField) {
  std::vector<std::string> keys;
  for (int i = 0; i < 100; ++i) keys.push_back("k" + std::to_string(i));
  Parameters p(new MemorySource({{"id", QRX_FT_CATEGORICAL, keys}}));
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.doPass(1));
  const Decision d = decisionOf(filter, fieldOf(p, "id"));
  EXPECT_EQ(Filter::QRX_DAF_DEACTIVATE, d.suggestion);
  EXPECT_EQ(Filter::QRX_DAF_KEY, d.reason);
  EXPECT_DOUBLE_EQ(1.0, d.confidence);
}

TEST_F(DataAnalyzingFilterTest, linearlyDependentFieldsCorrelateAndOneIsDeactivated) {
  // x and y = 2x; z has a missing value where the pair would break the line.
  Parameters p(new MemorySource({{"x", QRX_FT_CONTINUOUS, numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
                                 {"y", QRX_FT_CONTINUOUS, numbers({2, 4, 6, 8, 10, 12, 14, 16, 18, 20})},
                                 {"z", QRX_FT_CONTINUOUS, numbers({0.0 / 0.0, 3, 1, 4, 1, 5, 9, 2, 6, 5})}}));
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.doPass(1));
  const QRXDResult* result = p.getResult();
  ASSERT_EQ(1, result->getNbOfCorrelations());
  const QRXDSymmMatrix<double>* r = result->getCorrelationMatrix(0);
  // Rows and columns of the matrix follow the order of the fields in the source: 0 is x, 1 is y
  // and 2 is z. The comparison has a tolerance because the coefficient is computed from sums of
  // floating-point values.
  EXPECT_NEAR(1.0, r->getElement(0, 1), 1e-12);
  EXPECT_LT(r->getElement(0, 2), 0.9);

  const QRXField* x = fieldOf(p, "x");
  const QRXField* y = fieldOf(p, "y");
  const Decision dx = decisionOf(filter, x);
  const Decision dy = decisionOf(filter, y);
  // Both spread evenly: the field whose name sorts first stays.
  EXPECT_EQ(Filter::QRX_DAF_KEEP, dx.suggestion);
  EXPECT_NEAR(1.0, dx.confidence, 1e-12);
  EXPECT_EQ(Filter::QRX_DAF_DEACTIVATE, dy.suggestion);
  EXPECT_EQ(Filter::QRX_DAF_CORRELATED, dy.reason);
  // The field to be dropped names the one that stands in for it, as the same object that the
  // source holds.
  EXPECT_EQ(x, filter.getCorrelatedField(y));
}

// Record 1 has a value in b only. Without it both columns run from 1 to 9 and agree exactly. The
// extra 5 in b equals the mean of 1 to 9 and so adds nothing to the spread of b; a low coefficient
// could come only from a cross sum that was spoiled by the missing value.
TEST_F(DataAnalyzingFilterTest, aMissingValueOnTheFirstRecordLeavesTheCrossSumAlone) {
  const double nan = 0.0 / 0.0;
  Parameters p(new MemorySource({{"a", QRX_FT_CONTINUOUS, numbers({nan, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
                                 {"b", QRX_FT_CONTINUOUS, numbers({5, 1, 2, 3, 4, 5, 6, 7, 8, 9})}}));
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.doPass(1));
  // Sums of squares count the valid values only, the cross sum too.
  const QRXDSymmMatrix<double>* r = p.getResult()->getCorrelationMatrix(0);
  ASSERT_NE(nullptr, r);
  EXPECT_GT(r->getElement(0, 1), 0.5);
}

// Pearson's coefficient for these columns is about 0.994 for (F1, F2), 0.952 for (F1, F3) and
// 0.929 for (F2, F3). Taken in this order, the first pair drops F2 and the second drops F3, both
// in favour of F1. By the time the third pair is reached both its fields are gone, so neither may
// name the other as its partner.
TEST_F(DataAnalyzingFilterTest, theStrongestPairDecidesFirst) {
  // Equal spreads: F1 stays beside F2 and beside F3; (F2, F3) is skipped.
  Parameters p(new MemorySource({{"F1", QRX_FT_CONTINUOUS, numbers({1, 2, 3, 4, 5, 6, 7, 8})},
                                 {"F2", QRX_FT_CONTINUOUS, numbers({1, 2, 3, 4, 5, 6, 7, 9})},
                                 {"F3", QRX_FT_CONTINUOUS, numbers({1, 2, 3, 5, 4, 6, 8, 7})}}));
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.doPass(1));
  const QRXField* f1 = fieldOf(p, "F1");
  EXPECT_EQ(Filter::QRX_DAF_KEEP, decisionOf(filter, f1).suggestion);
  EXPECT_EQ(Filter::QRX_DAF_CORRELATED, decisionOf(filter, fieldOf(p, "F2")).reason);
  EXPECT_EQ(Filter::QRX_DAF_CORRELATED, decisionOf(filter, fieldOf(p, "F3")).reason);
  EXPECT_EQ(f1, filter.getCorrelatedField(fieldOf(p, "F2")));
  EXPECT_EQ(f1, filter.getCorrelatedField(fieldOf(p, "F3")));
}

// Between c and d, a always meets u and b always meets v. Each of the four cells then differs by
// 25 from its expected 25 and adds 625 / 25 = 25 to chi. The value handed over is chi / (chi + N *
// N), so even full dependence gives only about 0.0099 here.
TEST_F(DataAnalyzingFilterTest, dependentCategoriesCorrelate) {
  Parameters p(new MemorySource({{"c", QRX_FT_CATEGORICAL, texts({{"a", 50}, {"b", 50}})},
                                 {"d", QRX_FT_CATEGORICAL, texts({{"u", 50}, {"v", 50}})},
                                 {"e", QRX_FT_CATEGORICAL, texts({{"s", 25}, {"t", 50}, {"s", 25}})}}));
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.doPass(1));
  const QRXDSymmMatrix<double>* r = p.getResult()->getCorrelationMatrix(0);
  ASSERT_NE(nullptr, r);
  // chi = 4 * 25 = 100 over N = 100.
  EXPECT_DOUBLE_EQ(100.0 / (100.0 + 100.0 * 100.0), r->getElement(0, 1));
  // The columns c and e are independent: a meets s and t 25 times each and so does b. All four
  // cells equal their expected 50 * 50 / 100 = 25, and chi is 0.
  EXPECT_DOUBLE_EQ(0.0, r->getElement(0, 2));
}

// Both columns hold one value throughout and differ only in that s is supplementary. The fixed
// usage goes before the finding, so s is kept and t is not.
TEST_F(DataAnalyzingFilterTest, fieldsOfFixedUsageAndOutsideFieldsAreKept) {
  Parameters p(new MemorySource({{"s", QRX_FT_CATEGORICAL, texts({{"x", 10}})},
                                 {"t", QRX_FT_CATEGORICAL, texts({{"x", 10}})}}),
               {"s"});
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.doPass(1));
  const Decision s = decisionOf(filter, fieldOf(p, "s"));
  EXPECT_EQ(Filter::QRX_DAF_KEEP, s.suggestion);
  EXPECT_EQ(Filter::QRX_DAF_USAGE, s.reason);
  EXPECT_EQ(Filter::QRX_DAF_SINGLE_VALUED, decisionOf(filter, fieldOf(p, "t")).reason);

  QRXCategoricalField outside("other", 4, QRX_FT_CATEGORICAL);
  Filter::QRX_DAF_SUGGESTION suggestion;
  Filter::QRX_DAF_REASON reason;
  double confidence = 0;
  // Status 1 says that the filter does not analyse the field, yet the three results are still
  // filled in, so a caller may read them in either case.
  EXPECT_EQ(1, filter.giveSuggestionForField(&outside, suggestion, reason, confidence));
  EXPECT_EQ(Filter::QRX_DAF_KEEP, suggestion);
  EXPECT_EQ(Filter::QRX_DAF_NOT_ANALYSED, reason);
  EXPECT_DOUBLE_EQ(1.0, confidence);
  EXPECT_EQ(nullptr, filter.getCorrelatedField(&outside));
  // Deactivating a field that the filter does not analyse is no error.
  EXPECT_EQ(0, filter.deactivateField(&outside));
}

// Over 100 records: id never repeats, one has a single value, sparse lacks 90 values, y is three
// times x, and z, split 40 to 60, has nothing against it.
TEST_F(DataAnalyzingFilterTest, deactivatingASuggestedFieldWarnsWithItsReason) {
  std::vector<std::string> keys;
  for (int i = 0; i < 100; ++i) keys.push_back("k" + std::to_string(i));
  std::vector<std::string> missing(100, "");
  for (int i = 0; i < 10; ++i) missing[static_cast<size_t>(i)] = std::to_string(i);
  std::vector<std::string> x, y;
  for (int i = 0; i < 100; ++i) {
    x.push_back(std::to_string(i % 10));
    y.push_back(std::to_string(3 * (i % 10)));
  }
  Parameters p(new MemorySource({{"id", QRX_FT_CATEGORICAL, keys},
                                 {"one", QRX_FT_CATEGORICAL, texts({{"x", 100}})},
                                 {"sparse", QRX_FT_CONTINUOUS, missing},
                                 {"x", QRX_FT_CONTINUOUS, x},
                                 {"y", QRX_FT_CONTINUOUS, y},
                                 {"z", QRX_FT_CATEGORICAL, texts({{"a", 40}, {"b", 60}})}}));
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.doPass(2));
  for (const char* name : {"id", "one", "sparse", "y", "z"})
    EXPECT_EQ(0, filter.deactivateField(fieldOf(p, name))) << name;
  // Four warnings for five deactivated fields: z has no reason to give, so taking it out is
  // silent.
  EXPECT_EQ((Reports{"W 2702", "W 2703", "W 2704", "W 2705"}), raised());
  // What was taken out is no longer analysed.
  Filter::QRX_DAF_SUGGESTION suggestion;
  Filter::QRX_DAF_REASON reason;
  double confidence = 0;
  // The status of y changes from 0 to 1 once it is deactivated, while x, its former partner, is
  // still analysed.
  EXPECT_EQ(1, filter.giveSuggestionForField(fieldOf(p, "y"), suggestion, reason, confidence));
  EXPECT_EQ(0, filter.giveSuggestionForField(fieldOf(p, "x"), suggestion, reason, confidence));
}

// Runs the pass by hand, with open, the reads and rewind in place of doPass, so that the filter
// can be asked before it has seen a record.
TEST_F(DataAnalyzingFilterTest, beforeThePassHasEndedTheTestsFindNothing) {
  // Single-valued and mostly missing after the pass; at open nothing is
  // known yet, so both are kept for want of a reason, fully confident.
  std::vector<std::string> gaps(100, "");
  // Rows 0, 5, 10 up to 95 are filled: 20 values, and 80 of 100 missing, which is above the limit
  // of 0.75.
  for (int i = 0; i < 20; ++i) gaps[static_cast<size_t>(i * 5)] = std::to_string(i);
  Parameters p(new MemorySource({{"one", QRX_FT_CATEGORICAL, texts({{"x", 100}})},
                                 {"gaps", QRX_FT_CONTINUOUS, gaps}}));
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.open());
  for (const char* name : {"one", "gaps"}) {
    const Decision d = decisionOf(filter, fieldOf(p, name));
    EXPECT_EQ(Filter::QRX_DAF_KEEP, d.suggestion) << name;
    EXPECT_EQ(Filter::QRX_DAF_NO_REASON, d.reason) << name;
    EXPECT_EQ(1.0, d.confidence) << name;
  }
  // The records must be read to the end and the source rewound before the decisions below are
  // asked for.
  while (filter.getNextRecord()) {
  }
  ASSERT_EQ(0, filter.rewind());
  EXPECT_EQ(Filter::QRX_DAF_SINGLE_VALUED, decisionOf(filter, fieldOf(p, "one")).reason);
  EXPECT_EQ(Filter::QRX_DAF_MISSING, decisionOf(filter, fieldOf(p, "gaps")).reason);
}

TEST_F(DataAnalyzingFilterTest, deactivatingDuringThePassKeepsTheOtherPairs) {
  Parameters p(new MemorySource({{"a", QRX_FT_CATEGORICAL, texts({{"p", 50}, {"q", 50}})},
                                 {"b", QRX_FT_CATEGORICAL, texts({{"r", 30}, {"s", 70}})},
                                 {"c", QRX_FT_CATEGORICAL, texts({{"u", 50}, {"v", 50}})}}));
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.open());
  // The first 40 records hold p in a and u in c throughout, so part of the counts of the pair (a,
  // c) exists before b is taken out.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(1, filter.getNextRecord());
  EXPECT_EQ(0, filter.deactivateField(fieldOf(p, "b")));
  while (filter.getNextRecord()) {
  }
  ASSERT_EQ(0, filter.rewind());
  const QRXDSymmMatrix<double>* r = p.getResult()->getCorrelationMatrix(0);
  ASSERT_NE(nullptr, r);
  // With b gone the matrix shrinks from three rows to two, and c moves from index 2 to index 1.
  ASSERT_EQ(2, r->getNbRows());
  // The counts from before and after the deactivation must both be in this value. For two fully
  // dependent halves chi equals N; had just the last 60 records counted, the result would be 60 /
  // (60 + 60 * 60), about 0.016 in place of 0.0099.
  EXPECT_DOUBLE_EQ(100.0 / (100.0 + 100.0 * 100.0), r->getElement(0, 1));
}

TEST_F(DataAnalyzingFilterTest, anEmptySourceFailsThePass) {
  Parameters p(new MemorySource({{"c", QRX_FT_CATEGORICAL, {}}}));
  Filter filter(0, &p, 0);
  EXPECT_EQ(-2, filter.doPass(1));
  EXPECT_EQ((Reports{"E 2049"}), raised());
}

// The last argument, -1, makes the source report its size as unknown. Although y is twice x, the
// coefficient stays 0, and so y is not suggested for deactivation.
TEST_F(DataAnalyzingFilterTest, aSourceOfUnknownSizeGivesNoCorrelation) {
  Parameters p(new MemorySource({{"x", QRX_FT_CONTINUOUS, numbers({1, 2, 3, 4})},
                                 {"y", QRX_FT_CONTINUOUS, numbers({2, 4, 6, 8})}},
                                -1));
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.doPass(1));
  EXPECT_DOUBLE_EQ(0.0, p.getResult()->getCorrelationMatrix(0)->getElement(0, 1));
  EXPECT_EQ(Filter::QRX_DAF_KEEP, decisionOf(filter, fieldOf(p, "y")).suggestion);
}

// A filter whose progress finds a cancel request after some steps; it counts
// the steps reported.
class CancelledFilter : public Filter {
 public:
  // Steps are counted from 1, so a cancelAt of 0 is never met; such a filter just counts.
  CancelledFilter(const QRXMiningParameters* p, int cancelAt) : Filter(0, p, 0), mvCancelAt(cancelAt) {}
  int steps = 0;

 protected:
  // The base is called for what it does with the report, but its answer is dropped: the step count
  // alone decides on cancelling. Both overrides share the one counter.
  QRXCancelState reportIteration(QRXMsg& msg, int32_t iteration) override {
    Filter::reportIteration(msg, iteration);
    return ++steps == mvCancelAt ? QRX_CANCEL_REQUEST_FOUND : QRX_NO_CANCEL_REQUEST;
  }
  QRXCancelState reportProgress(QRXMsg& msg, double progress) override {
    Filter::reportProgress(msg, progress);
    return ++steps == mvCancelAt ? QRX_CANCEL_REQUEST_FOUND : QRX_NO_CANCEL_REQUEST;
  }

 private:
  int mvCancelAt;
};

// Over 20 records a full run reports 11 steps, so the request is found once at the very first and
// once on the way. That steps equals at shows that nothing more was reported after the request.
TEST_F(DataAnalyzingFilterTest, aCancelRequestEndsTheRun) {
  for (int at : {1, 4}) {
    Parameters p(new MemorySource({{"c", QRX_FT_CATEGORICAL, texts({{"x", 20}})}}));
    CancelledFilter filter(&p, at);
    EXPECT_EQ(-2, filter.doPass(1)) << at;
    EXPECT_EQ(at, filter.steps);
  }
  EXPECT_EQ((Reports{"E 2768", "E 2768"}), raised());
}

// With 20 records a tenth is 2 records, which makes 10 reports beside the one that does not depend
// on the size. With an unknown size there is no tenth to work out, and that one report is all that
// remains.
TEST_F(DataAnalyzingFilterTest, progressIsReportedEveryTenthOfTheRecords) {
  Parameters p(new MemorySource({{"c", QRX_FT_CATEGORICAL, texts({{"x", 20}})}}));
  CancelledFilter known(&p, 0);
  ASSERT_EQ(0, known.doPass(1));
  EXPECT_EQ(1 + 10, known.steps);
  Parameters q(new MemorySource({{"c", QRX_FT_CATEGORICAL, texts({{"x", 20}})}}, -1));
  CancelledFilter unknown(&q, 0);
  ASSERT_EQ(0, unknown.doPass(1));
  EXPECT_EQ(1, unknown.steps);
}

TEST_F(DataAnalyzingFilterTest, activeOnlyAnalysesTheActiveFieldsWithoutUsage) {
  class Active : public Parameters {
   public:
    // The two arrays run in parallel: the usage type at an index belongs to the name at the same
    // index, so a name and its type are added together.
    explicit Active(MemorySource* s) : Parameters(s) {
      mvActiveFields = new QRXArray<char*>(nullptr, 2);
      mvActiveUsageTypes = new QRXArray<QRXFieldUsageType>(QRX_FUT_SYSTEM, 2);
      mvActiveFields->addAsLast(qrxNewStr("a"));
      mvActiveUsageTypes->addAsLast(QRX_FUT_SYSTEM);
      mvActiveFields->addAsLast(qrxNewStr("t"));
      mvActiveUsageTypes->addAsLast(QRX_FUT_TARGET);
    }
  };
  Active p(new MemorySource({{"a", QRX_FT_CATEGORICAL, texts({{"x", 10}})},
                             {"t", QRX_FT_CATEGORICAL, texts({{"x", 10}})}}));
  // The last argument, 1, limits the filter to the active fields; the other tests pass 0.
  Filter filter(0, &p, 1);
  ASSERT_EQ(0, filter.doPass(1));
  EXPECT_EQ(Filter::QRX_DAF_SINGLE_VALUED, decisionOf(filter, fieldOf(p, "a")).reason);
  Filter::QRX_DAF_SUGGESTION suggestion;
  Filter::QRX_DAF_REASON reason;
  double confidence = 0;
  // The target t is as single-valued as a, but it has a usage and is therefore left out of the
  // analysis.
  EXPECT_EQ(1, filter.giveSuggestionForField(fieldOf(p, "t"), suggestion, reason, confidence));
}

// Counts of c after the pass: x 5, y 2, z 3 and 2 missing of 12 records;
// sorted ascending 2, 3, 5. The continuous w has no discrete statistics.
TEST_F(DataAnalyzingFilterTest, theShareOfTheValueAtAPositionOfTheAscendingCounts) {
  // The value x comes in two separate runs, 3 and 2, so its count of 5 is reached only if the runs
  // are added up.
  Parameters p(new MemorySource({{"c", QRX_FT_CATEGORICAL, texts({{"x", 3}, {"y", 2}, {"", 1}, {"z", 3}, {"x", 2}, {"", 1}})},
                                 {"w", QRX_FT_CONTINUOUS, numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})}}));
  Filter filter(0, &p, 0);
  ASSERT_EQ(0, filter.doPass(1));
  struct Case {
    const char* field;
    int32_t n;
    short status;
    double share;
  };
  // For c the position counts from 0 and the share is taken of all 12 records, the missing ones
  // included; positions -1 and 3 lie outside and give 0. For w the status is 1 and the share is 1
  // / n, as if n values were equally frequent: 4 gives 0.25, and 0 gives 0 rather than a division
  // by zero.
  const Case cases[] = {{"c", 0, 0, 2.0 / 12}, {"c", 1, 0, 3.0 / 12}, {"c", 2, 0, 5.0 / 12}, {"c", 3, 0, 0.0},
                        {"c", -1, 0, 0.0}, {"w", 4, 1, 0.25}, {"w", 1, 1, 1.0}, {"w", 0, 1, 0.0}};
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so a share left unwritten shows up.
    double share = -7;
    EXPECT_EQ(c.status, DataAnalyzingFilterTestAccess::nthShare(filter, fieldOf(p, c.field), c.n, share))
        << c.field << " " << c.n;
    EXPECT_DOUBLE_EQ(c.share, share) << c.field << " " << c.n;
  }
  EXPECT_EQ(Reports{}, raised());
}

}  // namespace
