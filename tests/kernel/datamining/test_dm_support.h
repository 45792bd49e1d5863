// Helpers of the DataMining object-model tests: the verdict of an element,
// its written text, and a fixture that fixes the code page.
#ifndef QRX_TEST_DM_SUPPORT_H
#define QRX_TEST_DM_SUPPORT_H

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "QRXString.h"
#include "qrxgDataMining.h"

namespace dmtest {

struct Verdict {
  uint32_t code;
  uint32_t first;
  uint32_t unknown;
  bool operator==(const Verdict& o) const {
    return code == o.code && first == o.first && unknown == o.unknown;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Verdict& v) {
  return out << "{code " << v.code << ", first " << v.first << ", unknown " << v.unknown << "}";
}

// compliesToDTD's verdict: error code and first erroneous id (unknown 0).
template <class T>
Verdict verdict(const T& e) {
  QRXXMLFlagMgr::QRXXMLParseError code = QRXXMLFlagMgr::complies;
  uint32_t first = 0, unknown = 0;
  e.analyseDTDCompliance(code, first, unknown);
  return Verdict{static_cast<uint32_t>(code), first, unknown};
}

inline Verdict fails(uint32_t code, uint32_t id) { return Verdict{code, id, 0}; }
inline Verdict passes() { return Verdict{0, 0, 0}; }

// The element written on one line, as the documents write it.
template <class T>
std::string written(const T& e) {
  QRXString out;
  e.buildXML(out, -1);
  return std::string(out.c_str(), out.length());
}

// A root that tracks references, as every model document's root does.
inline void track(qrxgDataMining::QRXGDataMining& root) { root.activateReferenceTracking(); }

class DataMiningTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

}  // namespace dmtest

#endif
