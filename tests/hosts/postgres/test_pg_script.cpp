/*
 * Builds small tables of function rows in memory, hands them to the script generators and searches
 * the returned SQL or C++ text; no database server takes part. One group of tests covers the
 * extension script and the link symbols, the other the database tools' create, comment and drop
 * scripts. Both also run over the real entry tables, so a change to a row there can fail a test
 * here. The expected texts hold exact spaces and line ends, so a change of layout in a generator
 * shows up as well.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "QRXPgRows.h"
#include "QRXPgScript.h"
#include "QRXXEntryTable.h"

namespace {

using T = QRXSqlType;

// Serves two signatures: with count 1 it is the text parameter alone, and kText + 1 with count 1
// is the integer alone.
const QRXUdfParam kText[] = {{"RESULT", T::VARCHAR, 10}, {"ALL", T::INTEGER, 0}};
const QRXUdfParam kDouble[] = {{"VALUE", T::DOUBLE, 0}};
// The locator type is expected as bytea and the CLOB as text; parameter names come out in lower
// case and quoted.
const QRXUdfParam kModel[] = {{"MODEL", T::BLOB_LOCATOR, 100}, {"RECORD", T::CLOB, 100}};
const QRXUdfParam kColumns[] = {{"MODELID", T::BIGINT, 0}, {"NAME", T::VARCHAR, 10}};

// The entry point is null, as the generators are only asked for text. Members after the last one
// given here (cost, immutable, privileged, processUse) keep their defaults, and a test sets those
// it is about.
QRXUdfEntry row(const char* sql, const char* symbol, QRXRoutineKind kind, const QRXUdfParam* in,
                int32_t inCount, const QRXUdfParam* out, int32_t outCount) {
  return {sql, symbol, nullptr, kind, in, inCount, out, outCount, -1, 0, false, false};
}

// Counts with regard to case, so "SUPPORT" finds the clause but not the name
// qrxpg_planner_support. The search resumes one character after each hit, so overlapping hits
// count too.
size_t occurrences(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(PgExtensionScript, statementsFollowTheRows) {
  QRXUdfEntry rows[] = {
      row("DM_get", "udf_get", QRXRoutineKind::SCALAR, kText, 1, kDouble, 1),
      row("DM_apply", "udf_apply", QRXRoutineKind::SCALAR, kModel, 2, kDouble, 1),
      row("DM_list", "udf_list", QRXRoutineKind::TABLE, nullptr, 0, kColumns, 2),
      row("DM_closeAll", "stp_closeAll", QRXRoutineKind::PROCEDURE, kText + 1, 1, nullptr, 0),
  };
  // Each setting shows up in its own clause: immutable gives IMMUTABLE, cost gives COST and
  // SUPPORT, and SESSION gives PARALLEL RESTRICTED. The scratchpad and the final call leave no
  // trace in the declaration.
  rows[0].immutable = true;
  rows[1].scratchpadBytes = 256;
  rows[1].finalCall = true;
  rows[1].cost = 500;
  rows[2].processUse = QRXProcessUse::SESSION;
  rows[3].processUse = QRXProcessUse::SESSION;
  const std::string script = qrxPgExtensionScript(rows, 4);

  EXPECT_NE(script.find("CREATE FUNCTION DM_get(\"result\" text)\n"
                        "  RETURNS double precision\n"
                        "  AS 'MODULE_PATHNAME', 'qrxpg_udf_get'\n"
                        "  LANGUAGE C IMMUTABLE PARALLEL SAFE;\n\n"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("CREATE FUNCTION DM_apply(\"model\" bytea, \"record\" text)\n"
                        "  RETURNS double precision\n"
                        "  AS 'MODULE_PATHNAME', 'qrxpg_udf_apply'\n"
                        "  LANGUAGE C VOLATILE PARALLEL SAFE COST 500\n"
                        "  SUPPORT qrxpg_planner_support;\n\n"),
            std::string::npos)
      << script;
  // Declared once, before the costed row that names it.
  const size_t support = script.find("CREATE FUNCTION qrxpg_planner_support(internal)\n"
                                     "  RETURNS internal\n"
                                     "  AS 'MODULE_PATHNAME', 'qrxpg_planner_support'\n"
                                     "  LANGUAGE C IMMUTABLE PARALLEL SAFE;\n\n");
  // This also fails when the support function is missing: find() then gives npos, the largest
  // size_t, which is less than nothing.
  EXPECT_LT(support, script.find("CREATE FUNCTION DM_apply")) << script;
  EXPECT_NE(script.find("CREATE FUNCTION DM_list()\n"
                        "  RETURNS TABLE (\"modelid\" bigint, \"name\" text)\n"
                        "  AS 'MODULE_PATHNAME', 'qrxpg_udf_list'\n"
                        "  LANGUAGE C VOLATILE PARALLEL RESTRICTED;\n\n"),
            std::string::npos)
      << script;
  // A procedure row is declared as a function that returns void, not with CREATE PROCEDURE.
  EXPECT_NE(script.find("CREATE FUNCTION DM_closeAll(\"all\" integer)\n"
                        "  RETURNS void\n"
                        "  AS 'MODULE_PATHNAME', 'qrxpg_stp_closeAll'\n"
                        "  LANGUAGE C VOLATILE PARALLEL RESTRICTED;\n\n"),
            std::string::npos)
      << script;
  // Four rows and the support function make five.
  EXPECT_EQ(occurrences(script, "CREATE FUNCTION"), 5u);
  EXPECT_EQ(occurrences(script, "SUPPORT"), 1u);
  // The leading space matters, because "RESTRICTED" contains "STRICT". PostgreSQL answers null for
  // a STRICT function without calling it, so without the word the entry points are called for null
  // arguments too.
  EXPECT_EQ(occurrences(script, " STRICT"), 0u);
}

// The database tools' scripts: the support function in schema QRXMX before
// the costed row that names it, registered like the others, and dropped
// after every function that depends on it, so that the schema can go.
TEST(PgDbToolScript, theSupportFunctionComesFirstAndGoesLast) {
  QRXUdfEntry rows[] = {
      row("DM_get", "udf_get", QRXRoutineKind::SCALAR, kText, 1, kDouble, 1),
      row("DM_apply", "udf_apply", QRXRoutineKind::SCALAR, kModel, 2, kDouble, 1),
  };
  rows[1].cost = 500;
  // Unlike the extension script, this one names the schema and the library itself and uses OR
  // REPLACE, so it can run again over functions that exist.
  const std::string created = qrxPgDbToolFunctions(rows, 2, 0);
  const std::string support = "CREATE OR REPLACE FUNCTION QRXMX.qrxpg_planner_support(internal)\n"
                              "  RETURNS internal\n"
                              "  AS 'qrxpg', 'qrxpg_planner_support'\n"
                              "  LANGUAGE C IMMUTABLE PARALLEL SAFE;\n\n";
  // Position 0 means that nothing at all precedes the support function.
  EXPECT_EQ(created.find(support), 0u) << created;
  // The argument list keeps the SUPPORT clause out of this count, since the clause gives the bare
  // name.
  EXPECT_EQ(occurrences(created, "qrxpg_planner_support(internal)"), 1u) << created;
  EXPECT_NE(created.find("CREATE OR REPLACE FUNCTION QRXMX.DM_apply(\"model\" bytea, \"record\" text)\n"
                         "  RETURNS double precision\n"
                         "  AS 'qrxpg', 'qrxpg_udf_apply'\n"
                         "  LANGUAGE C VOLATILE PARALLEL SAFE COST 500\n"
                         "  SUPPORT QRXMX.qrxpg_planner_support;\n\n"),
            std::string::npos)
      << created;
  // DM_get has no cost: the planner's default, no support.
  EXPECT_EQ(occurrences(created, "SUPPORT"), 1u) << created;

  const std::string comments = qrxPgDbToolComments(rows, 2, 0);
  EXPECT_NE(comments.find("COMMENT ON FUNCTION QRXMX.qrxpg_planner_support(internal) IS "
                          "'QRX_SQL_FENCEDOPT';\n"),
            std::string::npos)
      << comments;
  // Two rows and the support function; the same sum holds for the drops below.
  EXPECT_EQ(occurrences(comments, "COMMENT ON FUNCTION"), 3u) << comments;

  const std::string drops = qrxPgDbToolDrops(rows, 2, 0);
  const std::string last = "DROP FUNCTION IF EXISTS QRXMX.qrxpg_planner_support(internal);\n";
  // Must stop the test when it fails: the subtraction below would wrap around and substr() would
  // throw.
  ASSERT_GE(drops.size(), last.size()) << drops;
  EXPECT_EQ(drops.substr(drops.size() - last.size()), last) << drops;
  EXPECT_EQ(occurrences(drops, "DROP FUNCTION IF EXISTS"), 3u) << drops;
}

// Only table 0's scripts hold it, and only when one of their rows is
// costed: the modeling table's scripts run and drop apart from the scoring
// functions that name it.
TEST(PgDbToolScript, noSupportFunctionWithoutACostedScoringRow) {
  QRXUdfEntry rows[] = {
      row("DM_apply", "udf_apply", QRXRoutineKind::SCALAR, kModel, 2, kDouble, 1),
  };
  const struct {
    int32_t table;
    int32_t cost;
  } cases[] = {{0, 0}, {1, 0}, {1, 500}};
  // The last case is the telling one: a cost of 500 in table 1 still brings no support function,
  // so the table number decides as well as the cost.
  for (const auto& c : cases) {
    SCOPED_TRACE("table " + std::to_string(c.table) + " cost " + std::to_string(c.cost));
    rows[0].cost = c.cost;
    // The three scripts are joined so that one search covers them all.
    const std::string all = qrxPgDbToolFunctions(rows, 1, c.table) +
                            qrxPgDbToolComments(rows, 1, c.table) +
                            qrxPgDbToolDrops(rows, 1, c.table);
    EXPECT_EQ(all.find("qrxpg_planner_support"), std::string::npos) << all;
    EXPECT_EQ(all.find("SUPPORT"), std::string::npos) << all;
  }
}

// The real tables: every costed scoring function names the support
// function, which each of the three scripts holds once.
TEST(PgDbToolScript, theScoringTableNamesTheSupportFunction) {
  int32_t n = 0;
  const QRXUdfEntry* rows = qrxPgAllRows(&n);
  const std::string created = qrxPgDbToolFunctions(rows, n, 0);
  const size_t support = created.find("QRXMX.qrxpg_planner_support(internal)");
  ASSERT_NE(support, std::string::npos);
  EXPECT_LT(support, created.find("  SUPPORT QRXMX.qrxpg_planner_support;"));
  // Equal counts pair each COST with a SUPPORT clause, and the next check rules out that they
  // agree at 0 = 0. That also covers the order check above, which would pass if the clause were
  // missing and find() gave npos.
  EXPECT_EQ(occurrences(created, " COST "), occurrences(created, "\n  SUPPORT "));
  EXPECT_GT(occurrences(created, " COST "), 0u);
  // Comments and drops have no SUPPORT clauses, so here the bare name can be counted; in the
  // create script it recurs with every costed function.
  EXPECT_EQ(occurrences(qrxPgDbToolComments(rows, n, 0), "qrxpg_planner_support"), 1u);
  EXPECT_EQ(occurrences(qrxPgDbToolDrops(rows, n, 0), "qrxpg_planner_support"), 1u);
}

TEST(PgExtensionScript, onlyARowMarkedImmutableWithoutSessionUseIsDeclaredImmutable) {
  QRXUdfEntry rows[] = {
      row("DM_plain", "udf_plain", QRXRoutineKind::SCALAR, kText, 1, kDouble, 1),
      row("DM_cached", "udf_cached", QRXRoutineKind::SCALAR, kText, 1, kDouble, 1),
      row("DM_scored", "udf_scored", QRXRoutineKind::SCALAR, kModel, 2, kDouble, 1),
  };
  // Session use outweighs the mark: this row comes out VOLATILE and PARALLEL RESTRICTED.
  rows[1].immutable = true;
  rows[1].processUse = QRXProcessUse::SESSION;
  // A scratchpad, a final call and dbinfo do not take IMMUTABLE away, as none of them makes the
  // result depend on the session.
  rows[2].immutable = true;
  rows[2].scratchpadBytes = 256;
  rows[2].finalCall = true;
  rows[2].dbinfo = true;
  const std::string script = qrxPgExtensionScript(rows, 3);
  EXPECT_NE(script.find("'qrxpg_udf_plain'\n  LANGUAGE C VOLATILE PARALLEL SAFE;"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("'qrxpg_udf_cached'\n  LANGUAGE C VOLATILE PARALLEL RESTRICTED;"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("'qrxpg_udf_scored'\n  LANGUAGE C IMMUTABLE PARALLEL SAFE;"),
            std::string::npos)
      << script;
  // Without a costed row there is nothing to support.
  EXPECT_EQ(script.find("qrxpg_planner_support"), std::string::npos) << script;
}

// The rows whose result depends on their arguments alone: the result
// getters, the apply functions over a model and a record by value (with
// and without the cache) and the record text functions. Every other row
// reads or changes the cache by alias or id, files, locators, the
// environment or the error log, or stamps its result with the time (the
// imports), and may give another result for the same arguments.
const std::set<std::string> kPgScriptPureSymbols = {
    "udf_getPredClass", "udf_getClassifConf", "udf_getTreeNodeID", "udf_getClassifConfn",
    "udf_getPredValue", "udf_getPredStdDev", "udf_getPredDev", "udf_getPredConf",
    "udf_getRegionId", "udf_getLowerQuant", "udf_getUpperQuant", "udf_getClusterId",
    "udf_getClusterScore", "udf_getClusterQual", "udf_getClusterId2", "udf_getClusterScore2",
    "udf_getClusterQual2", "udf_getClusterConf", "udf_getClusterQualn", "udf_getClusterScoren",
    "xmlelemUDF", "qrxXmlFindContentUDF",
    "udf_applyClassifMdlF", "udf_applyClassifMdlU", "udf_applyClassifMdlwSpecF",
    "udf_applyClassifMdlwSpecU", "udf_applyClusterMdlF", "udf_applyClusterMdlU",
    "udf_applyClusterMdlwSpecF", "udf_applyClusterMdlwSpecU", "udf_applyRegressMdlF",
    "udf_applyRegressMdlU",
    "udf_double2xml3F", "udf_char2xml3F", "udf_double2xml3NIF", "udf_char2xml3NIF",
    "udf_clobImportF"};

// Tells whether a parameter points at something outside the call: a locator, or a file, alias or
// model id by its exact upper-case name. A null name counts as empty, and params may be null when
// count is 0.
bool pgScriptNamesProcessState(const QRXUdfParam* params, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (params[i].type == T::BLOB_LOCATOR || params[i].type == T::CLOB_LOCATOR) return true;
    const std::string name = params[i].name != nullptr ? params[i].name : "";
    if (name == "FILENAME" || name == "ALIAS" || name == "MODELID") return true;
  }
  return false;
}

// Holds the immutable mark of each real row against the list above, so a new row with a pure
// result needs both the mark and an entry in the list. PostgreSQL may fold calls of an IMMUTABLE
// function into a constant, so a wrong mark can give stale results.
TEST(PgExtensionScript, everyRowOfTheTablesDeclaresTheVolatilityOfItsResult) {
  size_t pure = 0, declarations = 0;
  for (int32_t table = 0; table < kQRXPgTables; ++table) {
    int32_t n = 0;
    const QRXUdfEntry* rows = table == 0 ? qrxPgAllRows(&n) : qrxxEntryTable(&n);
    const std::string script = qrxPgExtensionScript(rows, n, table);
    for (int32_t i = 0; i < n; ++i) {
      const QRXUdfEntry& e = rows[i];
      const bool expected = kPgScriptPureSymbols.count(e.symbol) > 0;
      SCOPED_TRACE(std::string(e.sqlName) + " " + e.symbol);
      EXPECT_EQ(e.immutable, expected);
      if (e.immutable) {
        ++pure;
        EXPECT_EQ(e.kind, QRXRoutineKind::SCALAR);
        EXPECT_GT(e.resultCount, 0);
        EXPECT_EQ(e.processUse, QRXProcessUse::ARGUMENTS);
        EXPECT_FALSE(e.privileged);
        EXPECT_FALSE(pgScriptNamesProcessState(e.inputs, e.inputCount));
        EXPECT_FALSE(pgScriptNamesProcessState(e.results, e.resultCount));
      }
      // Each declaration of the row (a model input is declared twice).
      const std::string as = "'" + qrxPgLinkSymbol(e, table) + "'\n  LANGUAGE C ";
      // The closing quote in the pattern keeps udf_getClusterId from matching udf_getClusterId2. A
      // row that a later one replaces has no declaration, and the loop then does nothing.
      for (size_t at = script.find(as); at != std::string::npos; at = script.find(as, at + 1)) {
        ++declarations;
        const size_t from = at + as.size();
        const std::string declared = script.substr(from, script.find(';', from) - from);
        // rfind() with position 0 looks at the start alone, so it is a test for a prefix.
        if (expected)
          EXPECT_EQ(declared.rfind("IMMUTABLE PARALLEL SAFE", 0), 0u) << declared;
        else
          EXPECT_EQ(declared.rfind("VOLATILE", 0), 0u) << declared;
      }
    }
  }
  // Fails when the list holds a symbol that no row has, which the loop over the rows cannot
  // notice.
  EXPECT_EQ(pure, kPgScriptPureSymbols.size());
  // Guards the inner loop: if the pattern stopped matching, declarations would stay 0 and the
  // volatility checks would pass unseen.
  EXPECT_GT(declarations, pure);
}

// DM_apply and dm_APPLY with two arguments are one signature, as SQL names ignore case, so
// udf_second takes the place of udf_first. The row with one argument is an overload of its own and
// stays.
TEST(PgExtensionScript, laterRowOfTheSameSignatureReplacesTheEarlier) {
  const QRXUdfEntry rows[] = {
      row("DM_apply", "udf_first", QRXRoutineKind::SCALAR, kModel, 2, kDouble, 1),
      row("DM_apply", "udf_oneArgument", QRXRoutineKind::SCALAR, kModel, 1, kDouble, 1),
      row("dm_APPLY", "udf_second", QRXRoutineKind::SCALAR, kModel, 2, kDouble, 1),
  };
  const std::string script = qrxPgExtensionScript(rows, 3);
  EXPECT_EQ(script.find("udf_first"), std::string::npos) << script;
  EXPECT_NE(script.find("'qrxpg_udf_oneArgument'"), std::string::npos);
  EXPECT_NE(script.find("'qrxpg_udf_second'"), std::string::npos);
  EXPECT_LT(script.find("udf_oneArgument"), script.find("udf_second"));
}

// Both rows have the same signature, so the script would declare just the later one, yet each
// still gets its link symbol: symbols go by row, not by signature.
TEST(PgExtensionScript, everyRowGetsItsLinkSymbol) {
  const QRXUdfEntry rows[] = {
      row("DM_a", "udf_a", QRXRoutineKind::SCALAR, kText, 1, kDouble, 1),
      row("DM_a", "udf_b", QRXRoutineKind::SCALAR, kText, 1, kDouble, 1),
  };
  const std::string symbols = qrxPgLinkSymbols(rows, 2);
  EXPECT_NE(symbols.find("#include \"QRXPgHost.h\""), std::string::npos);
  EXPECT_NE(symbols.find("QRX_PG_LINK_SYMBOL(udf_a)\n"), std::string::npos);
  EXPECT_NE(symbols.find("QRX_PG_LINK_SYMBOL(udf_b)\n"), std::string::npos);
  EXPECT_EQ(qrxPgLinkSymbol(rows[1]), "qrxpg_udf_b");
}

TEST(PgExtensionScript, theModelingTableHasLinkSymbolsOfItsOwnAndPrivilegedRowsAreRevoked) {
  QRXUdfEntry rows[] = {
      row("DM_a", "udf_a", QRXRoutineKind::SCALAR, kText, 1, kDouble, 1),
      row("DM_env", "stp_env", QRXRoutineKind::PROCEDURE, kText, 1, kDouble, 0),
  };
  rows[1].privileged = true;
  // The last argument leaves out the #include line, which the default call above writes.
  const std::string symbols = qrxPgLinkSymbols(rows, 2, 1, false);
  EXPECT_EQ(symbols.find("#include"), std::string::npos);
  // Table 1 has the prefix qrxpgx_ instead of qrxpg_, so udf_a can stand in both tables without a
  // clash of symbols.
  EXPECT_NE(symbols.find("QRX_PG_LINK_SYMBOL_IN(qrxpgx_, 1, udf_a)\n"), std::string::npos);
  EXPECT_EQ(qrxPgLinkSymbol(rows[0], 1), "qrxpgx_udf_a");
  const std::string script = qrxPgExtensionScript(rows, 2, 1);
  EXPECT_NE(script.find("'qrxpgx_udf_a'"), std::string::npos) << script;
  // PostgreSQL lets PUBLIC execute a new function by default, so a privileged row needs the
  // REVOKE. It names the function by its argument types, without parameter names.
  EXPECT_NE(script.find("REVOKE ALL ON FUNCTION DM_env(text) FROM PUBLIC;"), std::string::npos)
      << script;
  EXPECT_EQ(occurrences(script, "REVOKE"), 1u);
}

}  // namespace
