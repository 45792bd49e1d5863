// Shared helpers of the keyword data-source tests: the message fixture with
// a fresh tokenizer, small files in the test directory, and readers of a
// source's records.
#ifndef QRX_TEST_FLAT_FILE_SUPPORT_H
#define QRX_TEST_FLAT_FILE_SUPPORT_H

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXBuffer.h"
#include "QRXDataCursorAux.h"
#include "QRXDataInput.h"
#include "QRXMsg.h"
#include "test_record_support.h"

class FlatFileTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    QRXBuffer::clearAuxBuffer();
  }
  void TearDown() override {
    QRXBuffer::clearAuxBuffer();
    RecordTest::TearDown();
  }

  // Writes the bytes to name in the test directory; its path.
  std::string put(const std::string& name, const std::string& bytes) {
    const std::string path = file(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // A whole data-source text read with createDataSourceInput.
  static std::unique_ptr<QRXDataSourceInput> source(short& status, const std::string& text,
                                                    QRX_CursorType type = QRX_CT_PLAIN) {
    std::istringstream in(text);
    QRXDataSourceInput* raw = nullptr;
    status = QRXDataCursorAux::createDataSourceInput(in, raw, type);
    return std::unique_ptr<QRXDataSourceInput>(raw);
  }

  // The named field's values over every record still delivered.
  static std::string values(QRXDataInput& input, const char* name) {
    QRXField* f = nullptr;
    EXPECT_EQ(1, input.getField(name, f)) << name;
    std::string out;
    while (f != nullptr && input.getNextRecord()) out += "[" + valueOf(f) + "]";
    return out;
  }

  static std::string lastArg(int i) {
    switch (i) {
      case 1: return str(QRXMsg::getLastMessageArg1());
      case 2: return str(QRXMsg::getLastMessageArg2());
      case 3: return str(QRXMsg::getLastMessageArg3());
      default: return str(QRXMsg::getLastMessageArg4());
    }
  }
};

#endif
