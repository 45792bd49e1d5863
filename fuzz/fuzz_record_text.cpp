// Fuzz target: record text over arbitrary bytes, as the scoring path meets
// it. The first byte chooses the fields' names and kinds; the rest is the
// record text. It goes through the XML feeder (as a first and as a later
// row), through qrxParseRow and qrxParseColumns directly, through row-tag
// pruning and entity decoding, and it is split into a name and a value that
// must come back unchanged from the text the builders make of them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXRecordText.h"
#include "QRXSingleRecordFeeder.h"
#include "QRXString.h"

namespace {

bool setUp() {
  QRXString::setDefaultConverter("UTF-8");
  return true;
}

struct Fields {
  std::vector<std::unique_ptr<QRXField>> owned;
  QRXArray<QRXField*> list{nullptr, 2};
  void add(QRXField* f, const char* alias) {
    f->allValuesAreValid(0);
    if (alias != nullptr) f->setAlias(alias);
    owned.emplace_back(f);
    list.addAsLast(f);
  }
};

void makeFields(uint8_t mode, Fields& fields) {
  fields.add(new QRXNumericField("a", 12, QRX_FT_NUMERIC), nullptr);
  fields.add(new QRXCategoricalField("b", 4, QRX_FT_CATEGORICAL), (mode & 1) ? "k" : nullptr);
  fields.add(new QRXCategoricalField("c", 4, QRX_FT_BINARY), (mode & 2) ? "k" : nullptr);
  if (mode & 4) fields.add(new QRXNumericField("a&b", 12, QRX_FT_CONTINUOUS), "a");
  if (mode & 8) static_cast<QRXNumericField*>(fields.list[0])->setReplacementOfMissingValues("1");
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void feed(const char* text, uint8_t mode) {
  Fields fields;
  makeFields(mode, fields);
  QRXDXMLFeeder feeder;
  check(feeder.open(&fields.list) == 0);
  for (int row = 0; row < 2; ++row) {
    const int got = feeder.getNextRecord(text);
    const QRX_State state = feeder.getState();
    check(got ? state == QRX_ST_OPEN : state == QRX_ST_ERROR);
    for (int32_t i = 0; i < fields.list.size(); ++i) {
      const QRXField* f = fields.list[i];
      if (f->isValidValue() && f->isCategorical()) check(f->getStringValue() != nullptr);
      // A number that is not finite is never a valid value.
      if (f->isValidValue() && f->isNumeric()) check(std::isfinite(f->getRealValue()));
    }
  }
  // Whatever those rows were, a clean row after them is read.
  check(feeder.getNextRecord("<column name=\"a\">1</column>") == 1);
}

void parseDirectly(const char* text, const char* end, uint8_t mode) {
  Fields fields;
  makeFields(mode, fields);
  QRXFieldCache cache(&fields.list);
  int32_t count = 0;
  char* next = nullptr;
  if (!qrxParseRow(text, end, &next, &cache, &count, 0)) check(next == text);
  check(next >= text && next <= end);
  qrxParseColumns(text, end, &next, &cache, &count, 0);
  check(next >= text && next <= end);
  check(count >= 0);
  // The recogniser from every position of the text's start (a token may run
  // to the end, so not from every position of a long text).
  for (const char* p = text; p < end && p < text + 512; ++p) {
    const int code = qrxParseNextID(p, &next);
    check(code >= -1 && code <= 10);
    check(next >= p && next <= end);
  }
}

void prune(const std::string& bytes) {
  std::vector<char> copy(bytes.begin(), bytes.end());
  copy.push_back('\0');
  int32_t length = 0;
  char* start = qrxRecordPruneRowTags(copy.data(), &length);
  check(start >= copy.data() && length >= 0);
  check(start + length <= copy.data() + std::strlen(copy.data()));
}

// A name and a value built into a column and parsed back.
void roundTrip(const std::string& name, const std::string& value) {
  char* pair = qrxRecordDataPair(name.c_str(), value.c_str());
  check(pair != nullptr);
  Fields fields;
  QRXCategoricalField* f = new QRXCategoricalField(name.c_str(), 4, QRX_FT_CATEGORICAL);
  fields.add(f, nullptr);
  QRXFieldCache cache(&fields.list);
  int32_t count = 0;
  char* next = nullptr;
  const char* end = pair + std::strlen(pair);
  qrxParseColumns(pair, end, &next, &cache, &count, 0);
  check(next == end && count == 1);
  std::string expected = value;
  while (!expected.empty() && expected.back() == ' ') expected.pop_back();
  if (f->isValidValue()) {
    check(expected == f->getStringValue());
  } else {
    check(qrxIsNullOrOnlyBlanks(expected.c_str()) != 0);
  }
  qrxRecordDataFree(pair);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  if (size < 1 || size > 65536) return 0;
  const uint8_t mode = data[0];
  // The text as the scoring path sees it: NUL-terminated, so it ends at its
  // first NUL byte.
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* text = bytes.c_str();
  const char* end = text + std::strlen(text);
  feed(text, mode);
  parseDirectly(text, end, mode);
  prune(bytes);
  char* decoded = qrxParseEscapedString(text, end);
  check(std::strlen(decoded) <= static_cast<size_t>(end - text));
  delete[] decoded;
  const std::string plain(text, end);
  const size_t cut = plain.size() * (mode >> 4) / 16;
  roundTrip(plain.substr(0, cut), plain.substr(cut));
  return 0;
}
