// Fuzz target: arbitrary bytes as a statistics result file. The file's kind
// is told, every entry is read by one of the typed readers (chosen by the
// key, so types are read wrongly too), and the file is loaded as a
// linear-regression result and as a training result.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "QRXLinRegTrainingResult.h"
#include "QRXLinearRegressionResult.h"
#include "QRXMsg.h"
#include "QRXStatResult.h"
#include "QRXString.h"
#include "qrx_fuzz_file_support.h"

namespace {

// Every entry through a reader picked by the key's length.
void readEntries(const char* fileName) {
  QRXStatResultReader in;
  if (!in.open(fileName)) return;
  IString key;
  IString text;
  int32_t i = 0;
  double d = 0.0;
  while (in.readKey(key)) {
    switch (key.length() % 10) {
      case 0: in.readInt(i); break;
      case 1: in.readReal(d); break;
      case 2: in.readString(text); break;
      case 3: delete in.readIntArray(); break;
      case 4: delete in.readRealArray(); break;
      case 5: delete in.readStringArray(); break;
      case 6: delete in.readIntMatrix(); break;
      case 7: delete in.readRealMatrix(); break;
      case 8: delete in.readStringMatrix(); break;
      default: delete in.readTable(); break;
    }
  }
  in.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = qrxFuzzSetUpMessages();
  (void)ready;
  const std::string path = qrxFuzzTemporaryFile("qrxfuzzstat");
  if (path.empty()) return 0;
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)qrxStatResultKindOfFile(path.c_str());
  readEntries(path.c_str());
  {
    short status = 0;
    QRXLinearRegressionResult result(status, path.c_str());
    if (status == 0 && result.load() == 0) {
      int32_t lag = 0;
      double probability = 0.0;
      result.getDurbinWatson(lag, probability);
    }
  }
  std::vector<QRXString> fields;
  int32_t highest = 0;
  std::unique_ptr<QRXStatVector> means;
  std::unique_ptr<QRXRegressionCoefficients> coefficients;
  QRXStatVariableList variables;
  QRXDesignLayout layout;
  (void)qrxReadLinRegTrainingResult(path.c_str(), fields, highest, means, coefficients, variables,
                                    layout);
  ::unlink(path.c_str());
  QRXMsg::resetMessage();
  return 0;
}
