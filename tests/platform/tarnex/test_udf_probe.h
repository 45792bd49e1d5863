// Probe entry points for the host tests: they record their call types and
// keep state behind the scratchpad the way the scoring functions do.
#ifndef QRX_TEST_UDF_PROBE_H
#define QRX_TEST_UDF_PROBE_H

#include <vector>

#include "QRXUdfEntry.h"
#include "sqludf.h"

// Call types seen by the probes since the last clear.
std::vector<int32_t>& probeCallTypes();
// Objects the probes allocated and have not freed.
int& probeLiveStates();

// Scalar probe "qrx_probe"(text, number) with scratchpad and final call:
// returns the number of calls of the statement so far; text "warn" adds
// SQLSTATE 01HM0, "fail" SQLSTATE 38M01; records the authorization id.
extern const QRXUdfEntry kProbeScalar;
// Table probe "qrx_probe_rows"(n): rows (i, "row i") for i < n.
extern const QRXUdfEntry kProbeTable;

#endif
