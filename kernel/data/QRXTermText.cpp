/*
 * Parses a term's arguments from a stream: a token, a count converted from such a token, then one
 * line per argument, resolved to field pointers kept in line order.
 */
#include "QRXTermText.h"

#include <istream>
#include <memory>
#include <vector>

#include "QRXBuffer.h"
#include "QRXDataInput.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"

namespace qrxterm {

std::string readTokenText(std::istream& in) {
  char* raw = nullptr;
  QRXBuffer::readToken(in, raw);
  OwnedText token(raw);
  return std::string(token ? token.get() : "");
}

// On failure count is 0 but token still holds the text read. The sign is not checked here.
int readCount(std::istream& in, int32_t& count, std::string& token) {
  token = readTokenText(in);
  count = 0;
  int valid = 0;
  const int32_t n = qrxStringToInteger(token.c_str(), valid);
  if (valid == 0) return 0;
  count = n;
  return 1;
}

short readArgumentFields(std::istream& in, QRXDataInput* input, int32_t n,
                         QRXArray<QRXField*>*& owned, QRXField**& fields) {
  fields = nullptr;
  // Collected first: a count from a damaged text must not size an array.
  std::vector<QRXField*> read;
  for (int32_t i = 0; i < n; ++i) {
    char* raw = nullptr;
    QRXBuffer::getLine(in, raw, 1, 1);
    OwnedText line(raw);
    QRXField* field = nullptr;
    if (qrxGetArgumentField(input, line.get(), owned, field) == 0 || field == nullptr) {
      // The message drops the line's first character: "xAGE" is reported as "AGE", a null or empty
      // line as "".
      const char* name = (line && line.get()[0] != '\0') ? line.get() + 1 : "";
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2009, qrxDataInputName(input), name);
    }
    read.push_back(field);
  }
  // Zero or negative n ends here with status 0 and fields null; otherwise the caller receives a
  // new[] array.
  if (read.empty()) return 0;
  fields = new QRXField*[read.size()];
  for (size_t i = 0; i < read.size(); ++i) fields[i] = read[i];
  return 0;
}

}  // namespace qrxterm
