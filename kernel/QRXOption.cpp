#include "QRXOption.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "QRXArray.h"
#include "QRXBuffer.h"
#include "QRXHashTable.h"
#include "QRXMsg.h"
#include "QRXMutex.h"

namespace {

const int32_t kMsgCannotOpen = 2007;
const int32_t kMsgNotInitialized = 2008;

// The keys (index in order of first appearance) and the value texts by key
// index; the values are owned here.
struct Options {
  Options() : keys(10, 0.6), values(nullptr, 2) {}
  ~Options() {
    for (int32_t i = 0; i < values.size(); ++i) delete[] values[i];
  }
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;

  int initialized = 0;
  QRXHashTable keys;
  QRXArray<char*> values;
};

Options& options() {
  static Options o;
  return o;
}

QRXMutexResource& optionsLock() {
  static QRXMutexResource* resource = new QRXMutexResource;
  return *resource;
}

}  // namespace

short QRXOption::init(const char* path) {
  std::ifstream in(path != nullptr ? path : "");
  if (!in.is_open())
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCannotOpen, path);
  QRXMutex lock(optionsLock());
  Options& o = options();
  std::string key;
  while (in >> key) {
    const int32_t index = o.keys.convert(key.c_str());
    char* value = nullptr;
    // A key on the last line without a line feed has an empty value; asking
    // the reader for it would report a missing line.
    if (in.eof() || QRXBuffer::getLine(in, value, 0, 0) != 0) {
      delete[] value;
      value = qrxNewStr("");
    }
    if (index < o.values.size()) {
      delete[] o.values[index];
      o.values[index] = value;
    } else {
      o.values.addAsLast(value);
    }
  }
  o.initialized = 1;
  return 0;
}

short QRXOption::get(const char* key, char*& value) {
  QRXMutex lock(optionsLock());
  Options& o = options();
  if (o.initialized == 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNotInitialized);
  const int32_t index = key != nullptr ? o.keys.lookup(key) : -1;
  const char* stored = o.values[index];
  value = stored != nullptr ? qrxNewStr(stored) : nullptr;
  return 0;
}

void QRXOption::show() {
  QRXMutex lock(optionsLock());
  const Options& o = options();
  for (int32_t i = 0; i < o.values.size(); ++i)
    std::cout << o.keys.original(i) << ": " << o.values[i] << std::endl;
}
