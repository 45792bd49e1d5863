// The exact texts of the mining-parameter readers (trace lines, power
// options, usage words) and their one reporting path: messages and trace
// lines of the data access component.
#ifndef QRX_MINING_PARAMS_TEXTS_H
#define QRX_MINING_PARAMS_TEXTS_H

#include <cstdint>
#include <cstring>
#include <string>

#include "QRXMsg.h"
#include "QRXString.h"
#include "QRXTrace.h"

namespace qrxmp {

constexpr const char* kEnterRead = "Entering QRXMiningParameters::readParameterXML";
constexpr const char* kEnterCheck = "Entering QRXMiningParameters::checkParameters";
constexpr const char* kTrainingTask = "This task is a training task";
constexpr const char* kTestTask = "This task is a test task";
constexpr const char* kEnterBuilder = "Entering QRXMiningParameters::";
constexpr const char* kNameIs = "name=";
constexpr const char* kBaseReadReturned = "QRXMiningParameters::readParameterXML returned ";
constexpr const char* kBaseCheckReturned = "QRXMiningParameters::checkParameters returned ";
constexpr const char* kDefaultVersion = "8.2";
constexpr const char* kTestDataName = "TestData";
constexpr const char* kMaxDiscrCount = "-QRX_MAX_DISCR_COUNT";
constexpr const char* kWorkingDirectory = "-QRX_WORKING_DIRECTORY";

// Names of kernel objects may be absent (null) for an empty name.
inline bool sameName(const char* a, const char* b) {
  return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

inline std::string nameText(const char* name) { return name != nullptr ? name : ""; }

inline short raise(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, number, a1, a2);
}

inline short warn(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr) {
  return QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, number, a1, a2);
}

inline void trace(const char* text, QRXTRCLVL level) {
  QRXTrace::getInstance().trace(text, QRX_DACC, level);
}

inline void trace(const std::string& text, QRXTRCLVL level) { trace(text.c_str(), level); }

// A real number as messages quote it: 15 significant digits.
inline std::string realText(double value) {
  int status = 0;
  const QRXString text = QRXString::fromRealC(value, status, 15, 100);
  return std::string(text.c_str(), text.length());
}

inline std::string intText(int32_t value) { return std::to_string(value); }

}  // namespace qrxmp

#endif
