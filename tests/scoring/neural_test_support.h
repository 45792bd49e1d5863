// Shared pieces of the neural scoring tests: a fixture with the thread's
// message instance, opening a kernel on PMML text, setting a field's value
// as a feeder would, scoring PMML through the whole scoring road, and
// reading the host-neutral SQL tests of tests/sql.
#ifndef QRX_NEURAL_TEST_SUPPORT_H
#define QRX_NEURAL_TEST_SUPPORT_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelOpen.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTask.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "message_instance_test.h"
#include "scoring_core_road.h"
#include "test_trace_env.h"

class NeuralTest : public MessageInstanceTest {
 protected:
  // pmml as the opened model hands it over (the text's own encoding here).
  template <class Kernel>
  static short openOn(Kernel& kernel, const std::string& pmml) {
    QRXDMemData data(reinterpret_cast<const unsigned char*>(pmml.data()),
                     static_cast<uint32_t>(pmml.size()), "test");
    QRXLangContext context;
    return kernel.open(data, &context);
  }

};

// The field of that name among the kernel's active fields.
inline QRXField* fieldOf(const QRXArray<QRXField*>* fields, const char* name) {
  if (fields == nullptr) return nullptr;
  for (int32_t i = 0; i < fields->size(); ++i) {
    QRXField* f = (*fields)[i];
    if (f != nullptr && f->getName() != nullptr && std::string(f->getName()) == name) return f;
  }
  return nullptr;
}

// Sets a field as the record feeder does: a number, or missing for null.
inline void setNumberValue(QRXField* field, const double* value) {
  ASSERT_NE(nullptr, field);
  field->allValuesAreValid(0);
  auto* n = static_cast<QRXNumericField*>(field);
  if (value != nullptr)
    n->setValue(*value);
  else
    n->setRealValue(0.0, 0);
}

inline void setTextValue(QRXField* field, const char* text) {
  ASSERT_NE(nullptr, field);
  field->allValuesAreValid(0);
  auto* c = static_cast<QRXCategoricalField*>(field);
  if (text != nullptr) {
    c->setValue(text);
  } else {
    c->setValue("");
    c->setValidity(0);
  }
}

// The bytes of a file ("" when it cannot be read).
inline std::string neuFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// tests/sql/NAME.sql or .expected.
inline std::string neuSqlTestFile(const char* name, const char* ending) {
  return neuFileText(std::string(QRX_TEST_DATA_DIR) + "/../sql/" + name + ending);
}

// The document a script imports with call('...'), with the line end a
// written file has; "none" when the script has no such import.
inline std::string neuSqlDocument(const std::string& script, const std::string& call) {
  const size_t from = script.find(call + "('");
  const size_t to = from == std::string::npos ? from : script.find("</PMML>'", from);
  if (to == std::string::npos) return "none";
  const size_t begin = from + call.size() + 2;
  return script.substr(begin, to + 7 - begin) + "\n";
}

// A record a script inserts: "INSERT INTO table VALUES (id, '<row>...</row>');".
struct NeuSqlRecord {
  std::string id, row;
  // The text of the record's column of that name ("" without it).
  std::string column(const std::string& name) const {
    const std::string open = "<column name=\"" + name + "\">";
    const size_t at = row.find(open);
    if (at == std::string::npos) return std::string();
    const size_t begin = at + open.size();
    return row.substr(begin, row.find('<', begin) - begin);
  }
};
inline std::vector<NeuSqlRecord> neuSqlRecords(const std::string& script, const std::string& table) {
  std::vector<NeuSqlRecord> out;
  const std::string head = "INSERT INTO " + table + " VALUES (";
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(head, 0) != 0) continue;
    const size_t comma = line.find(", '", head.size());
    const size_t end = line.rfind("');");
    if (comma == std::string::npos || end == std::string::npos || end < comma + 3) continue;
    out.push_back({line.substr(head.size(), comma - head.size()), line.substr(comma + 3, end - comma - 3)});
  }
  return out;
}

#endif
