// Helpers of the model reader tests: PMML texts as the UTF-16BE data the
// reader takes, and readers made with the context of a table function.
#ifndef QRX_MODEL_READER_SUPPORT_H
#define QRX_MODEL_READER_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXDMModel.h"
#include "QRXDMemData.h"
#include "model_test_support.h"

// A PMML text in UTF-16BE and the data over it.
class PmmlData {
 public:
  explicit PmmlData(const std::string& ascii)
      : bytes(utf16be(ascii)), data(bytes.data(), static_cast<uint32_t>(bytes.size()), "test") {}
  PmmlData(const PmmlData&) = delete;
  PmmlData& operator=(const PmmlData&) = delete;
  const QRXDMemData& operator*() const { return data; }

 private:
  std::vector<unsigned char> bytes;
  QRXDMemData data;
};

class ModelReaderTest : public ModelTest {
 protected:
  static std::unique_ptr<QRXDMModel> makeReader() {
    short rc = 1;
    std::unique_ptr<QRXDMModel> reader(
        new QRXDMModel(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("")));
    EXPECT_EQ(rc, 0);
    return reader;
  }
};

inline std::string text(const QRXString& s) { return std::string(s.c_str(), s.length()); }

inline std::vector<std::string> texts(const std::vector<QRXString>& list) {
  std::vector<std::string> out;
  for (const QRXString& s : list) out.push_back(text(s));
  return out;
}

#endif
