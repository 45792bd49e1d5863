// Data samples appended to a V6 result file and read back.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDDataSample.h"
#include "QRXNumericField.h"
#include "test_results_support.h"

namespace {

// Fixture that writes samples of two fields, one text and one number, into a result file. Rows
// travel through the field objects: a row's values are set on colour and age, and putRecord then
// takes what the fields hold. A sample has to be initialized with the fields before the first
// record and closed after the last.
class DataSampleTest : public ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    colour.reset(new QRXCategoricalField("colour", 6, QRX_FT_CATEGORICAL));
    age.reset(new QRXNumericField("age", 8, QRX_FT_CONTINUOUS));
  }
  // Samples the rows (colour, age) into the file.
  short sample(const std::string& file, const char* name, const std::vector<std::pair<const char*, double>>& rows,
               std::initializer_list<const char*> title, std::initializer_list<const char*> charting) {
    short rc = 0;
    QRXDDataSample s(rc, name, file.c_str());
    // A negative status from the constructor ends the sampling before anything else is called on
    // s.
    if (rc < 0) return rc;
    QRXArray<const char*> t(nullptr, 2), c(nullptr, 2);
    for (const char* p : title) t.addAsLast(p);
    for (const char* p : charting) c.addAsLast(p);
    s.setTitle(2700, &t);
    s.setChartingInfo(static_cast<QRX_ChartingType>(3), &c);
    QRXArray<QRXField*> fields(nullptr, 2);
    fields.addAsLast(colour.get());
    fields.addAsLast(age.get());
    if ((rc = s.initialize(&fields)) < 0) return rc;
    for (const auto& r : rows) {
      colour->setValue(r.first);
      age->setValue(r.second);
      // A stored record gives 1. Without initialize the same call gives 0, as the test of refusals
      // shows.
      EXPECT_EQ(1, s.putRecord());
    }
    return s.close();
  }
  static int64_t lineEnds(const std::string& file) {
    // Binary mode keeps line ends untranslated, and get, unlike >>, does not skip them.
    std::ifstream in(file, std::ios::binary);
    int64_t n = 0;
    for (char c; in.get(c);) n += c == '\n';
    return n;
  }
  std::unique_ptr<QRXCategoricalField> colour;
  std::unique_ptr<QRXNumericField> age;
};

TEST_F(DataSampleTest, samplesAreAppendedAndReadBack) {
  // this-> is needed: the new variable already hides the fixture's file function within its own
  // initializer.
  const std::string file = this->file("samples.res");
  ASSERT_EQ(0, sample(file, "first", {{"red", 1.5}, {"blue", 2.25}}, {"a", "b"}, {"age"})) << lastNumber();
  {
    // The first sample of an empty file comes after the new header.
    QRXDDataSample probe;
    std::ifstream in(file);
    QRX_ResultType type = QRX_RT_NOT_SET;
    int32_t base = 0, hasBase = 0;
    QRXArray<int32_t>* offsets = nullptr;
    ASSERT_EQ(0, QRXDResult::readCommonHeader(in, type, base, hasBase, offsets));
    // readCommonHeader hands over the offsets array, and the caller has to delete it.
    std::unique_ptr<QRXArray<int32_t>> owned(offsets);
    ASSERT_EQ(1, offsets->size());
    EXPECT_EQ(3, (*offsets)[0]);
  }
  // Taken between the two samples, so that the last check shows the second one made the file
  // longer.
  const int64_t before = lineEnds(file);
  ASSERT_EQ(0, sample(file, "second", {{"green", 7}}, {}, {})) << lastNumber();

  QRXArray<QRXDDataSample*> samples(nullptr, 2);
  ASSERT_EQ(0, QRXDDataSample::loadDataSamples(file.c_str(), samples)) << lastNumber();
  std::vector<std::unique_ptr<QRXDDataSample>> owned;
  // The loaded samples belong to the caller. They are taken over before the first ASSERT that
  // could leave the test.
  for (int32_t i = 0; i < samples.size(); ++i) owned.emplace_back(samples[i]);
  ASSERT_EQ(2, samples.size());
  EXPECT_EQ(std::string("first"), samples[0]->getSampleName());
  EXPECT_EQ(2700, samples[0]->getTitleMessage());
  ASSERT_NE(nullptr, samples[0]->getTitleParameters());
  EXPECT_EQ(std::string("b"), (*samples[0]->getTitleParameters())[1]);
  QRX_ChartingType type = QRX_CHT_NONE;
  const QRXArray<char*>* charting = nullptr;
  samples[0]->getChartingInfo(type, charting);
  EXPECT_EQ(3, type);
  ASSERT_NE(nullptr, charting);
  EXPECT_EQ(std::string("age"), (*charting)[0]);
  EXPECT_EQ(std::string("second"), samples[1]->getSampleName());
  EXPECT_EQ(nullptr, samples[1]->getTitleParameters());
  samples[1]->getChartingInfo(type, charting);
  // The pointer still held the first sample's list, so null here proves that the call resets it
  // for a sample without charting information.
  EXPECT_EQ(nullptr, charting);

  QRXMatrix0<char*>* texts = nullptr;
  QRXMatrix0<double>* numbers = nullptr;
  ASSERT_EQ(0, samples[0]->getTableAsMatrix(texts, numbers)) << lastNumber();
  std::unique_ptr<QRXMatrix0<char*>> t(texts);
  std::unique_ptr<QRXMatrix0<double>> n(numbers);
  ASSERT_NE(nullptr, texts);
  ASSERT_NE(nullptr, numbers);
  ASSERT_EQ(2, texts->getNbRows());
  // Text and number fields go to separate matrices, each counting its own columns, so colour and
  // age both stand in column 0. Row 1 is the second record.
  EXPECT_EQ(std::string("blue"), texts->getValue(1, 0));
  EXPECT_EQ(2.25, numbers->getValue(1, 0));
  // The strings are freed one by one here, since the unique_ptr deletes only the matrix object
  // that points to them.
  for (int32_t r = 0; r < texts->getNbRows(); ++r) delete[] texts->getValue(r, 0);
  ASSERT_EQ(0, samples[1]->getTableAsMatrix(texts, numbers)) << lastNumber();
  std::unique_ptr<QRXMatrix0<char*>> t2(texts);
  std::unique_ptr<QRXMatrix0<double>> n2(numbers);
  ASSERT_EQ(1, numbers->getNbRows());
  EXPECT_EQ(7, numbers->getValue(0, 0));
  delete[] texts->getValue(0, 0);
  EXPECT_GT(lineEnds(file), before);
}

TEST_F(DataSampleTest, refusals) {
  short rc = 0;
  QRXDDataSample none(rc, "s", "");
  EXPECT_EQ(-2, rc);
  // The number is checked right after each call, before the next refusal replaces it.
  EXPECT_EQ(2024, lastNumber());
  QRXDDataSample s(rc, "s", file("x.res").c_str());
  // This sample has a valid file name but was never initialized, so storing, closing and reading
  // the table must each refuse in their own way.
  EXPECT_EQ(0, s.putRecord());
  EXPECT_EQ(-2, s.close());
  EXPECT_EQ(2180, lastNumber());
  QRXMatrix0<char*>* texts = nullptr;
  QRXMatrix0<double>* numbers = nullptr;
  EXPECT_EQ(-2, s.getTableAsMatrix(texts, numbers));
  EXPECT_EQ(2123, lastNumber());
  QRXArray<QRXDDataSample*> samples(nullptr, 2);
  EXPECT_EQ(-2, QRXDDataSample::loadDataSamples(file("missing.res").c_str(), samples));
  EXPECT_EQ(2038, lastNumber());
}

}  // namespace
