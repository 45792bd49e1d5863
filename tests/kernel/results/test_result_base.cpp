/*
 * Checks what results share through their abstract base. initialize comes first: it fixes the
 * field lists once, and lookups, indicators, importances and correlations then work on those
 * lists. The fixture owns the fields and the results hold pointers to them. Two tests at the end
 * stand apart, one for the conversion of indicators to V6 codes and one for the regression result.
 */
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDMatrix.h"
#include "QRXDResult.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "QRXUXMLostream.h"
#include "test_results_support.h"

namespace {

// The base is abstract; this one only gives it a type.
class PlainResult : public QRXDResult {
 public:
  PlainResult() : QRXDResult(QRX_RT_DEMOGR_CLUSTER) {}
  short loadResults(const QRXDMemData&, const QRXLangContext*) override { return 0; }
  short saveResults(QRXUXMLostream&) override { return 0; }
  using QRXDResult::findDataFieldByName;
};

class ResultBaseTest : public ResultTest {
 protected:
  // A categorical field with complete discrete statistics.
  QRXField* discrete(const char* fieldName, int complete = 1, QRX_FieldType type = QRX_FT_CATEGORICAL) {
    // A type other than categorical gives a numeric field that still carries discrete statistics,
    // as the case of the incomplete numeric field needs.
    QRXField* f = type == QRX_FT_CATEGORICAL
                      ? static_cast<QRXField*>(new QRXCategoricalField(fieldName, 8, type))
                      : new QRXNumericField(fieldName, 8, type);
    QRXDiscreteStatistics s;
    if (complete) s.complete();
    f->setDiscrStatistics(s);
    fields.emplace_back(f);
    return f;
  }
  // With computed set to 0 the statistics stay without a value and are not completed, which
  // initialize refuses.
  QRXNumericField* continuous(const char* fieldName, int computed = 1) {
    QRXNumericField* f = new QRXNumericField(fieldName, 8, QRX_FT_CONTINUOUS);
    QRXContinuousStatistics s;
    if (computed) {
      s.update(1.0, 1, 1);
      s.complete();
    }
    f->setContStatistics(s);
    fields.emplace_back(f);
    return f;
  }
  // Takes over the array, since the list getters hand it to the caller, and frees it after copying
  // the names. The fields in it are not freed; they belong to the fixture.
  static std::vector<std::string> names(QRXArray<QRXField*>* list) {
    std::unique_ptr<QRXArray<QRXField*>> owned(list);
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->size(); ++i) out.push_back((*list)[i]->getName());
    return out;
  }

  std::vector<std::unique_ptr<QRXField>> fields;
};

TEST_F(ResultBaseTest, fieldsAreSetOnce) {
  PlainResult r;
  r.updateName("res");
  QRXField* a = discrete("a");
  QRXNumericField* x = continuous("x");
  // The null entry is dropped, so the result counts one discrete field.
  auto disc = listOf<QRXField>({a, nullptr});
  auto cont = listOf<QRXNumericField>({x});
  ASSERT_EQ(0, r.initialize(&cont, &disc, nullptr, nullptr));
  EXPECT_EQ(1, r.getDiscreteFields()->size());
  // No indicator array was passed, and the field starts as active.
  EXPECT_EQ(QRX_FRI_ACTIVE, (*r.getContFieldIndicators())[0]);

  auto other = listOf<QRXField>({discrete("b")});
  // A second call is refused with 2115 and leaves the first list untouched, as the last check
  // shows.
  EXPECT_EQ(-2, r.initialize(nullptr, &other, nullptr, nullptr));
  EXPECT_EQ(2115, lastNumber());
  EXPECT_EQ("res", lastArg1());
  EXPECT_EQ(a, (*r.getDiscreteFields())[0]);
}

// The discrete field is tested before the continuous one, and the first error ends the call: in
// the second case both are unusable, but 2114 alone is raised. Incomplete statistics are refused
// for a numeric discrete field and accepted for a categorical one.
TEST_F(ResultBaseTest, initializeRefusesFieldsWithoutUsableStatistics) {
  const struct {
    const char* title;
    bool emptyLists;
    int discComplete;
    QRX_FieldType discType;
    int contComputed;
    Reports expected;
  } cases[] = {
      {"no fields", true, 1, QRX_FT_CATEGORICAL, 1, {"E 2068"}},
      {"numeric discrete incomplete", false, 0, QRX_FT_NUMERIC, 0, {"E 2114"}},
      {"categorical incomplete passes", false, 0, QRX_FT_CATEGORICAL, 1, {}},
      {"continuous not computed", false, 1, QRX_FT_CATEGORICAL, 0, {"E 2113"}},
  };
  for (const auto& c : cases) {
    // Messages pile up over the cases, so those raised before this case are skipped in the
    // comparison.
    const size_t before = raised().size();
    PlainResult r;
    // A list that holds nothing but a null counts as empty and leads to 2068.
    auto disc = c.emptyLists ? listOf<QRXField>({nullptr})
                             : listOf<QRXField>({discrete("d", c.discComplete, c.discType)});
    auto cont = c.emptyLists ? listOf<QRXNumericField>({}) : listOf<QRXNumericField>({continuous("c", c.contComputed)});
    const short rc = r.initialize(&cont, &disc, nullptr, nullptr);
    EXPECT_EQ(c.expected.empty() ? 0 : -2, rc) << c.title;
    // Both iterators below must come from one object, hence the local copy.
    const Reports all = raised();
    EXPECT_EQ(c.expected, Reports(all.begin() + static_cast<long>(before), all.end())) << c.title;
    EXPECT_EQ(c.expected.empty() ? 1 : 0, r.isInitialized()) << c.title;
  }
}

TEST_F(ResultBaseTest, lookupsAndListsFollowTheIndicators) {
  PlainResult r;
  QRXField* d1 = discrete("same");
  QRXField* d2 = discrete("same");
  QRXField* cls = discrete("class");
  QRXNumericField* c1 = continuous("pred");
  QRXNumericField* c2 = continuous("sup");
  QRXNumericField* c3 = continuous("same");
  // The computed mark keeps this field out of the predicted list below, although its indicator is
  // set to predicted data.
  c3->setComputedFunction();
  auto disc = listOf<QRXField>({d1, d2, cls});
  auto cont = listOf<QRXNumericField>({c1, c2, c3});
  ASSERT_EQ(0, r.initialize(&cont, &disc, nullptr, nullptr));
  EXPECT_EQ(0, r.setFieldIndicator("class", QRX_FRI_PREDICTED));
  EXPECT_EQ(0, r.setFieldIndicator("pred", QRX_FRI_PREDICTED));
  EXPECT_EQ(0, r.setFieldIndicator("sup", QRX_FRI_FEEDER_ONLY));
  // A name in both lists: only the continuous field changes.
  EXPECT_EQ(0, r.setFieldIndicator("same", QRX_FRI_PREDICTED_DATA));
  EXPECT_EQ(QRX_FRI_ACTIVE, (*r.getDiscFieldIndicators())[1]);
  EXPECT_EQ(-2, r.setFieldIndicator("nope", QRX_FRI_GROUP));
  EXPECT_EQ(2118, lastNumber());
  EXPECT_EQ("nope", lastArg1());

  // Two discrete fields and a continuous one share this name. findFieldByName gives the second
  // discrete field and findDataFieldByName the first, so the two lookups are not interchangeable
  // when names repeat.
  EXPECT_EQ(d2, r.findFieldByName("same"));
  EXPECT_EQ(d1, r.findDataFieldByName("same"));
  EXPECT_EQ(c1, r.findFieldByIndicator(QRX_FRI_PREDICTED));  // continuous first
  EXPECT_EQ(nullptr, r.findFieldByIndicator(QRX_FRI_GROUP));

  // -3 on a computed field is not predicted.
  EXPECT_EQ((std::vector<std::string>{"class", "pred"}), names(r.getPredictedFields()));
  EXPECT_EQ((std::vector<std::string>{"same", "same"}), names(r.getActiveUniqueFields()));
  // The field marked feeder only is missing from the active list and is added here. The predicted
  // fields class and pred are in neither list.
  EXPECT_EQ((std::vector<std::string>{"same", "same", "sup"}), names(r.getActiveFieldsForFeeder()));
  EXPECT_EQ(1, r.basicStatsComplete(1));
}

// Incomplete categorical statistics pass initialize, so such a result can exist. The argument
// decides about the message: 0 answers silently, 1 also raises 2025 with the field name as second
// argument.
TEST_F(ResultBaseTest, basicStatsCompleteNamesTheFirstIncompleteField) {
  PlainResult r;
  r.updateName("res");
  QRXField* d = discrete("d", 0);
  auto disc = listOf<QRXField>({d});
  ASSERT_EQ(0, r.initialize(nullptr, &disc, nullptr, nullptr));
  EXPECT_EQ(0, r.basicStatsComplete(0));
  EXPECT_EQ(Reports{}, raised());
  EXPECT_EQ(0, r.basicStatsComplete(1));
  EXPECT_EQ(2025, lastNumber());
  EXPECT_EQ("d", lastArg2());
}

TEST_F(ResultBaseTest, importancesAndCorrelations) {
  PlainResult r;
  QRXField* d = discrete("d");
  QRXNumericField* a = continuous("a");
  QRXNumericField* b = continuous("b");
  auto disc = listOf<QRXField>({d});
  auto cont = listOf<QRXNumericField>({a, b});
  ASSERT_EQ(0, r.initialize(&cont, &disc, nullptr, nullptr));
  // An importance of 1.0 is accepted, while 1.0000001 and -0.1 are refused. A refused call stores
  // nothing, so a keeps -1.0, the mark for an importance that is not set.
  EXPECT_EQ(0, r.setFieldImportance(b, 1.0));
  EXPECT_EQ(-1, r.setFieldImportance(a, 1.0000001));
  EXPECT_EQ(-1, r.setFieldImportance(a, -0.1));
  EXPECT_EQ(-1, r.setFieldImportance(nullptr, 0.5));
  EXPECT_EQ(0, r.setFieldImportance(d, 0.25));
  EXPECT_EQ(-1.0, (*r.getContinuousImportances())[0]);
  EXPECT_EQ(1.0, (*r.getContinuousImportances())[1]);
  EXPECT_EQ(0.25, (*r.getDiscreteImportances())[0]);

  QRXDSymmMatrix<double> m(3);
  m.setElement(0, 1, 0.5);
  auto two = listOf<QRXField>({a, b});
  // The matrix has three rows, so two fields do not fit and nothing is added. With three fields
  // the same matrix is accepted.
  EXPECT_EQ(-1, r.addCorrelations(&two, &m, 0));
  EXPECT_EQ(0, r.getNbOfCorrelations());
  auto three = listOf<QRXField>({a, b, d});
  EXPECT_EQ(0, r.addCorrelations(&three, &m, 1));
  m.setElement(0, 1, 0.9);  // the result keeps its own copy
  ASSERT_EQ(1, r.getNbOfCorrelations());
  // Set as (0, 1) and read as (1, 0): the matrix is symmetric and both give 0.5.
  EXPECT_EQ(0.5, r.getCorrelationMatrix(0)->getElement(1, 0));
  EXPECT_EQ(1, r.getCorrelationKind(0));
  EXPECT_EQ(3, r.getCorrelationFields(0)->size());
}

TEST_F(ResultBaseTest, textMembers) {
  PlainResult r;
  EXPECT_EQ(-2, r.updateResultFile(""));
  EXPECT_EQ(2024, lastNumber());
  EXPECT_EQ(0, r.updateResultFile("/tmp/a.res"));
  EXPECT_STREQ("/tmp/a.res", r.getResultFile());
  EXPECT_EQ(0, r.setMiningSettings("<DataMining/>"));
  EXPECT_STREQ("<DataMining/>", r.getMiningSettings());
  // Null is valid here and clears the settings, unlike the empty result file name above, which is
  // an error.
  EXPECT_EQ(0, r.setMiningSettings(nullptr));
  EXPECT_EQ(nullptr, r.getMiningSettings());
  // The call raises 2213 and returns the error code -2 itself.
  EXPECT_EQ(-2, r.exceptionMessageNL("a\nb"));
  EXPECT_EQ(2213, lastNumber());
  // These are the values of a result on which nothing has set them: -1.0 for the time and 100 for
  // the percentage.
  EXPECT_EQ(-1.0, r.getExecTime());
  EXPECT_EQ(100.0, r.getPercentData());
  EXPECT_EQ(1, r.isOwnApplication());
}

// The conversion is not reversible for all indicators. A 3 passes unchanged and the first four
// named ones have their own negative codes, but the last three are all written as -5 and read back
// as none.
TEST_F(ResultBaseTest, indicatorCodesOfV6Files) {
  const struct {
    QRXFieldResIndicator indicator;
    int32_t written;
    QRXFieldResIndicator readBack;
  } cases[] = {
      {QRXFieldResIndicator(3), 3, QRXFieldResIndicator(3)},
      {QRX_FRI_SUPPLEMENTARY, -1, QRX_FRI_SUPPLEMENTARY},
      {QRX_FRI_PREDICTED, -2, QRX_FRI_PREDICTED},
      {QRX_FRI_GROUP, -3, QRX_FRI_GROUP},
      {QRX_FRI_PREDICTED_CLASS, -4, QRX_FRI_PREDICTED_CLASS},
      // These have no V6 code of their own.
      {QRX_FRI_FEEDER_ONLY, -5, QRX_FRI_NONE},
      {QRX_FRI_PREDICTED_DATA, -5, QRX_FRI_NONE},
      {QRX_FRI_TRANSACTION, -5, QRX_FRI_NONE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.written, QRXDResult::cvtFieldIndicatorToV6(c.indicator)) << c.indicator;
    EXPECT_EQ(c.readBack, QRXDResult::cvtFieldIndicatorFromV6(c.written)) << c.indicator;
  }
}

TEST_F(ResultBaseTest, regressionResultDoesNotReadOrWrite) {
  QRXDRegressionResult r;
  EXPECT_EQ(QRX_RT_NOT_SET, r.getResultType());
  std::ostringstream text;
  QRXUXMLostream out(text, 1);
  // The return value is 1, neither the 0 of success nor the -2 that comes with a raised error.
  EXPECT_EQ(1, r.saveResults(out));
}

}  // namespace
