/*
 * Checks the generator of the CREATE FUNCTION script and its treatment of schema names. The
 * probes' entries serve as input, so a change to their names, parameters or options also changes
 * the text expected here. A schema goes through qrxUdfSchemaName, and the script must use the same
 * spelling or be empty.
 */
#include <string>

#include <gtest/gtest.h>

#include "QRXUdfSetupScript.h"
#include "test_udf_probe.h"

namespace {

TEST(UdfSetupScript, declaresEachRowWithItsKindsAndOptions) {
  const QRXUdfEntry rows[] = {kProbeScalar, kProbeTable};
  // The whole text is compared, line ends included. A length appears only where the kind has one:
  // VARCHAR with 10 becomes VARCHAR(10), INTEGER with 0 stays bare. A scalar result loses its
  // name, while table columns keep theirs.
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

// A schema that is not an ordinary identifier is written delimited, so that
// no text of it becomes SQL of its own; one that cannot be an identifier
// gives no script at all.
TEST(UdfSetupScript, schemaIsAnIdentifierOrRefused) {
  // Letters, digits and underscores stay plain after a leading letter; other accepted names are
  // quoted, with an inner quote doubled. 128 characters pass and 129 do not; control characters
  // and the empty name are refused.
  const struct {
    std::string schema;
    bool taken;
    std::string sql;
  } cases[] = {
      {"QRXMX", true, "QRXMX"},
      {"my_Schema1", true, "my_Schema1"},
      {"x\"; DROP TABLE t; --", true, "\"x\"\"; DROP TABLE t; --\""},
      {"a b", true, "\"a b\""},
      {"1abc", true, "\"1abc\""},
      {"_x", true, "\"_x\""},
      {"sch\xc3\xa9ma", true, "\"sch\xc3\xa9ma\""},
      {std::string(128, 'S'), true, std::string(128, 'S')},
      {std::string(129, 'S'), false, ""},
      {"", false, ""},
      {"a\nb", false, ""},
      {"tab\t", false, ""},
      {"del\x7f", false, ""},
  };
  const QRXUdfEntry rows[] = {kProbeScalar};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.schema);
    // Filled beforehand to show that a refusal empties it.
    std::string sql = "left over";
    EXPECT_EQ(qrxUdfSchemaName(c.schema.c_str(), sql), c.taken);
    EXPECT_EQ(sql, c.sql);
    const std::string script = qrxUdfSetupScript(rows, 1, c.schema.c_str(), "qrxprobe");
    // rfind from position 0 tests for a prefix only.
    if (c.taken)
      EXPECT_EQ(script.rfind("CREATE FUNCTION " + c.sql + ".qrx_probe (", 0), 0u) << script;
    else
      EXPECT_EQ(script, "");
  }
}

}  // namespace
