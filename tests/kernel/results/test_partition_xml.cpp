/*
 * Takes the statistics of one partition through XML and back. The fields of a result supply the
 * value range and the buckets, while a partition built on that result collects counts of its own,
 * which are completed before they are written. The text is then parsed into a DOM document, from
 * which the same result fills fresh statistics arrays.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDOMDocument.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "QRXUXMLostream.h"
#include "test_results_support.h"

namespace {

using PartitionXMLTest = ResultTest;

TEST_F(PartitionXMLTest, partitionStatisticsRoundTrip) {
  QRXCategoricalField colour("colour", 8, QRX_FT_CATEGORICAL);
  QRXArray<char*> values(nullptr, 2);
  values.addAsLast(const_cast<char*>("red"));
  values.addAsLast(const_cast<char*>("blue"));
  colour.setValueRange(&values, nullptr, nullptr);
  QRXDiscreteStatistics ds;
  ds.complete();
  colour.setDiscrStatistics(ds);
  QRXNumericField x("x", 8, QRX_FT_CONTINUOUS);
  QRXContinuousStatistics cs(2, 0.0, 0.0, 10.0, QRX_WU_ABSOLUTE);
  cs.update(1, 1, 1);
  cs.complete();
  x.setContStatistics(cs);
  QRXDBasicDescrStatsResult r;
  auto disc = listOf<QRXField>({&colour});
  auto cont = listOf<QRXNumericField>({&x});
  ASSERT_EQ(0, r.initialize(&cont, &disc, nullptr, nullptr));
  short rc = 0;
  QRXDBasicPartition* p = new QRXDBasicPartition(rc, "cluster 1", &r);
  ASSERT_EQ(0, rc);
  (*p->getDiscreteStatistics())[0]->update(1, 1, 3);
  (*p->getContinuousStatistics())[0]->update(7.5, 1, 1);
  (*p->getContinuousStatistics())[0]->update(2.5, 1, 1);
  p->completeStatistics();

  std::ostringstream text;
  {
    QRXUXMLostream out(text, 0);
    r.savePartitionXML(out, p);
  }
  const std::string s = text.str();
  // The size is 3, the count given to value index 1 (blue), although the continuous field saw just
  // two values.
  EXPECT_NE(std::string::npos, s.find("<Partition name=\"cluster 1\" size=\"3\">"));

  QRXLangContext ctx;
  ctx.converter = QRXString::getDefaultConverter();
  QRXDOMDocument doc;
  const QRXDMemData data(reinterpret_cast<const unsigned char*>(s.data()), static_cast<uint32_t>(s.size()), "p");
  ASSERT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc));
  QRXArray<QRXDiscreteStatistics*> d(nullptr, 2);
  QRXArray<QRXContinuousStatistics*> c(nullptr, 2);
  char* name = nullptr;
  // readPartitionXML allocates the name and the statistics. They belong to the caller, who frees
  // the name with delete[] and the array entries with delete.
  ASSERT_EQ(0, r.readPartitionXML(doc, doc.getDOMDocumentElement(), &d, &c, name));
  EXPECT_STREQ("cluster 1", name);
  delete[] name;
  ASSERT_NE(nullptr, d[0]);
  EXPECT_EQ(3, d[0]->getFrequency(1));
  EXPECT_EQ(0, d[0]->getFrequency(0));
  ASSERT_NE(nullptr, c[0]);
  EXPECT_EQ(2, c[0]->getTotalFrequency());
  // 2.5 and 7.5 are counted apart, one each at indexes 1 and 2, so the split into buckets survives
  // the XML.
  EXPECT_EQ(1, c[0]->getFrequency(1));
  EXPECT_EQ(1, c[0]->getFrequency(2));
  delete d[0];
  delete c[0];
}

}  // namespace
