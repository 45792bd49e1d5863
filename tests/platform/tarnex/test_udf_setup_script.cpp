#include <gtest/gtest.h>

#include "QRXUdfSetupScript.h"
#include "test_udf_probe.h"

namespace {

TEST(UdfSetupScript, declaresEachRowWithItsKindsAndOptions) {
  const QRXUdfEntry rows[] = {kProbeScalar, kProbeTable};
  EXPECT_EQ(qrxUdfSetupScript(rows, 2, "QRXMX", "qrxprobe"),
            "CREATE FUNCTION QRXMX.qrx_probe (TEXT VARCHAR(10), NUMBER INTEGER)\n"
            "  RETURNS DOUBLE\n"
            "  SPECIFIC probeScalar\n"
            "  EXTERNAL NAME 'qrxprobe!probeScalar'\n"
            "  LANGUAGE C PARAMETER STYLE SQL NO SQL FENCED NOT DETERMINISTIC NO EXTERNAL ACTION\n"
            "  SCRATCHPAD 64\n"
            "  FINAL CALL\n"
            "  DBINFO;\n\n"
            "CREATE FUNCTION QRXMX.qrx_probe_rows (N INTEGER)\n"
            "  RETURNS TABLE (I INTEGER, S VARCHAR(20))\n"
            "  SPECIFIC probeTable\n"
            "  EXTERNAL NAME 'qrxprobe!probeTable'\n"
            "  LANGUAGE C PARAMETER STYLE SQL NO SQL FENCED NOT DETERMINISTIC NO EXTERNAL ACTION\n"
            "  SCRATCHPAD 64\n"
            "  FINAL CALL\n"
            "  DBINFO;\n\n");
}

}  // namespace
