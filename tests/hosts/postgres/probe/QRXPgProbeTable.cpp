// The rows of the probe module, qrxpg_probe.so: the probes of the host tests
// and qrx_probe_log(), which gives the call types they saw since the last
// look, then "live" and the number of probe states not yet freed.
#include <algorithm>
#include <cstring>
#include <string>

#include "test_udf_probe.h"

#include "QRXPgHost.h"

namespace {

void probeLog(char* out, int16_t* indOut, char*, char*, char*, char*) {
  std::string s;
  for (int32_t t : probeCallTypes()) s += std::to_string(t) + " ";
  probeCallTypes().clear();
  s += "live " + std::to_string(probeLiveStates());
  const size_t n = std::min<size_t>(s.size(), 200);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
  *indOut = 0;
}

const QRXUdfParam kLog[] = {{"LOG", QRXSqlType::VARCHAR, 200}};
const QRXUdfEntry kLogRow = {"qrx_probe_log", "probeLog", reinterpret_cast<QRXUdfFunction>(&probeLog),
                             QRXRoutineKind::SCALAR, nullptr, 0, kLog, 1, -1, 0, false, false};

}  // namespace

const QRXUdfEntry* qrxPgEntries(int32_t table, int32_t* count) {
  static const QRXUdfEntry rows[] = {kProbeScalar, kProbeTable, kLogRow};
  *count = table == 0 ? 3 : 0;
  return table == 0 ? rows : nullptr;
}

QRX_PG_LINK_SYMBOL(probeScalar)
QRX_PG_LINK_SYMBOL(probeTable)
QRX_PG_LINK_SYMBOL(probeLog)
