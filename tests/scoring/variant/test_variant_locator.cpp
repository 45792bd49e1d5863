// What differs between the build variants of the scoring core, tested
// against each variant's library.
#include <gtest/gtest.h>

#include "QRXOpenedModel.h"
#include "QRXScoringTypes.h"

using namespace qrxscoring;

namespace {

int gFreed = 0;
void countFree(void*) { ++gFreed; }

class EmptyModel : public QRXModelSource {
 public:
  short getType(int32_t& t) override {
    t = 0;
    return -2;  // construction stops early: only the locator matters here
  }
  int32_t getHeaderLength() override { return 0; }
  short getHeadedModelInBuffer(QRXDMemData&) override { return -2; }
  short getPMMLUTF16BEInBuffer(QRXDMemData&) override { return -2; }
};

}  // namespace

TEST(ScoringVariant, onlyTheOracleVariantFreesModelLocators) {
  QRXOpenedModel::LocatorFree before = QRXOpenedModel::setLocatorFree(&countFree);
  gFreed = 0;
  int locator = 0;
  EmptyModel stored;
  short status = 0;
  {
    QRXOpenedModel model(status, QRX_MF_ANY, stored, &locator);
    model.deleteModelLocator();
    EXPECT_EQ(kOracleVariant ? nullptr : &locator, model.getLocator());
    int next = 0;
    model.setModelLocator(&next);
    EXPECT_EQ(kOracleVariant ? &next : &locator, model.getLocator());
  }
  EXPECT_EQ(kOracleVariant ? 2 : 0, gFreed);
  QRXOpenedModel::setLocatorFree(before);
}
