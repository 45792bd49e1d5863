// The scoring road through the SQLite host as SQL meets it: files that are
// not regular are refused at once, a converted V6 model scores, and one
// statement that scores many distinct models keeps its memory bounded.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXModelCache.h"
#include "QRXRegressionV6.h"
#include "QRXSqliteHost.h"
#include "QRXTrace.h"
#include "test_trace_env.h"

#if defined(__SANITIZE_ADDRESS__)
#define QRX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QRX_TEST_ASAN 1
#endif
#endif

namespace {

class SqliteRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    te.env.unset("QRXMX_CACHE");
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(qrxSqliteRegisterAll(db, &error), SQLITE_OK) << error;
  }
  void TearDown() override {
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    QRXModelCache::destroyModelCache();
    QRXTrace::exit();
  }
  // The records scored since the trace was set, as the trace counts them.
  int scoringsTraced() {
    QRXTrace::exit();  // writes out what it holds
    const std::string trace = readFile(te.file("trace.log"));
    int scorings = 0;
    for (size_t at = trace.find("Record Scoring finished"); at != std::string::npos;
         at = trace.find("Record Scoring finished", at + 1))
      ++scorings;
    return scorings;
  }
  // Sends the trace of the scoring functions at level to a new file.
  void traceTo(const char* level) {
    std::remove(te.file("trace.log").c_str());
    te.env.set("QRX_MX_TRACEFILE", te.file("trace.log"));
    te.env.set("QRX_MX_TRACELEVEL", level);
    QRXTrace::exit();
  }
  // The error text of sql, empty when it succeeds.
  std::string failure(const std::string& sql) {
    char* error = nullptr;
    std::string text;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
      text = error != nullptr ? error : "?";
    sqlite3_free(error);
    return text;
  }

  TraceEnvironment te;
  sqlite3* db = nullptr;
};

// Resident memory of this process in kB.
long residentKB() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// A tree of one name and shape that predicts `below` for x < 5 and `above`
// otherwise: two of them differ only in those labels.
std::string roadSplitTree(const char* below, const char* above) {
  const auto node = [](const char* score, const char* predicate) {
    const bool yes = std::string(score) == "yes";
    return std::string("<Node score=\"") + score + "\">" + predicate +
           "<ScoreDistribution value=\"no\" recordCount=\"" + (yes ? "1" : "4") +
           "\"/><ScoreDistribution value=\"yes\" recordCount=\"" + (yes ? "4" : "1") +
           "\"/></Node>";
  };
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.0\">"
                     "<Header copyright=\"test\"/><DataDictionary numberOfFields=\"2\">"
                     "<DataField name=\"x\" optype=\"continuous\"/>"
                     "<DataField name=\"risk\" optype=\"categorical\"><Value value=\"no\"/>"
                     "<Value value=\"yes\"/></DataField></DataDictionary>"
                     "<TreeModel modelName=\"split\" functionName=\"classification\">"
                     "<MiningSchema><MiningField name=\"x\"/>"
                     "<MiningField name=\"risk\" usageType=\"predicted\"/></MiningSchema>"
                     "<Node score=\"") +
         below + "\"><True/><ScoreDistribution value=\"no\" recordCount=\"5\"/>"
                 "<ScoreDistribution value=\"yes\" recordCount=\"5\"/>" +
         node(below, "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/>") +
         node(above, "<True/>") + "</Node></TreeModel></PMML>";
}

std::string roadQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The one-column rows of a statement already prepared and run from its
// start; "NULL" for a null.
std::vector<std::string> roadColumn(sqlite3_stmt* stmt) {
  std::vector<std::string> out;
  sqlite3_reset(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(stmt, 0);
    out.push_back(t == nullptr ? "NULL" : reinterpret_cast<const char*>(t));
  }
  return out;
}

}  // namespace

// One statement whose rows alternate between two stored models of one name
// and shape (so the same call site meets both, row after row, as the same
// kind of value): every row is scored by its own model, through the cache,
// without it and through locators.
TEST_F(SqliteRoad, alternatingModelsInOneStatementScoreEachRowWithItsOwn) {
  ASSERT_EQ("", failure("CREATE TABLE m (name TEXT, model BLOB); INSERT INTO m VALUES "
                        "('up', DM_impClasModel(" + roadQuoted(roadSplitTree("yes", "no")) +
                        ")), ('down', DM_impClasModel(" + roadQuoted(roadSplitTree("no", "yes")) +
                        "))"));
  // Every row carries its model's bytes: the scan hands them over in row order.
  ASSERT_EQ("", failure("CREATE TABLE r (id INTEGER PRIMARY KEY, x REAL, model BLOB);"
                        "WITH v(id, name, x) AS (VALUES (1, 'up', 2), (2, 'down', 2),"
                        " (3, 'up', 8), (4, 'down', 8), (5, 'up', 2), (6, 'down', 8),"
                        " (7, 'up', 8), (8, 'down', 2)) INSERT INTO r SELECT v.id, v.x,"
                        " m.model FROM v JOIN m ON m.name = v.name ORDER BY v.id"));
  // up: yes below 5, no above; down the other way round.
  const std::vector<std::string> expected = {"yes", "no", "no", "yes", "yes", "yes", "no", "no"};
  for (const char* apply : {"DM_applyClasModel", "DM_applyClasModelU", "DM_applyClasModelL"}) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(SQLITE_OK,
              sqlite3_prepare_v2(db,
                                 (std::string("SELECT DM_getPredClass(") + apply +
                                  "(model, '<row><column name=\"x\">' || x || '</column></row>'))"
                                  " FROM r ORDER BY id")
                                     .c_str(),
                                 -1, &stmt, nullptr))
        << sqlite3_errmsg(db);
    EXPECT_EQ(expected, roadColumn(stmt)) << apply;
    // Run again: the cache holds both models now.
    EXPECT_EQ(expected, roadColumn(stmt)) << apply;
    sqlite3_finalize(stmt);
  }
}

// The connection's trace callback set by the application, as the sqlite3
// shell's ".trace" sets it: every form of the apply function scores every
// row, as it does without one.
namespace {
int roadTraced = 0;
int roadTrace(unsigned, void*, void*, void*) {
  ++roadTraced;
  return 0;
}
}  // namespace
TEST_F(SqliteRoad, scoringIsRightWithTheApplicationsTraceCallback) {
  ASSERT_EQ("", failure("CREATE TABLE m (model BLOB); INSERT INTO m VALUES (DM_impClasModel(" +
                        roadQuoted(roadSplitTree("yes", "no")) + "))"));
  for (const bool traced : {true, false}) {
    roadTraced = 0;
    sqlite3_trace_v2(db, traced ? SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE : 0, traced ? roadTrace : nullptr,
                     nullptr);
    for (const char* apply : {"DM_applyClasModel", "DM_applyClasModelU", "DM_applyClasModelL"}) {
      sqlite3_stmt* stmt = nullptr;
      ASSERT_EQ(SQLITE_OK,
                sqlite3_prepare_v2(db,
                                   (std::string("WITH r(x) AS (VALUES (2), (8), (4), (5)) SELECT DM_getPredClass(") +
                                    apply + "(m.model, '<row><column name=\"x\">' || x || '</column></row>'))"
                                    " FROM r, m")
                                       .c_str(),
                                   -1, &stmt, nullptr))
          << sqlite3_errmsg(db);
      // yes below 5, no from 5 on.
      EXPECT_EQ((std::vector<std::string>{"yes", "no", "yes", "no"}), roadColumn(stmt)) << apply << traced;
      sqlite3_finalize(stmt);
    }
    EXPECT_EQ(traced, roadTraced > 0);
  }
}

// A model replaced in its table between two runs of one prepared statement:
// the second run scores with the new model, with and without the cache.
TEST_F(SqliteRoad, modelReplacedBetweenStatementsIsScoredAnew) {
  ASSERT_EQ("", failure("CREATE TABLE m (name TEXT, model BLOB); INSERT INTO m VALUES "
                        "('risk', DM_impClasModel(" + roadQuoted(roadSplitTree("yes", "no")) +
                        "))"));
  for (const char* apply : {"DM_applyClasModel", "DM_applyClasModelU"}) {
    ASSERT_EQ("", failure("UPDATE m SET model = DM_impClasModel(" +
                          roadQuoted(roadSplitTree("yes", "no")) + ")"));
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(SQLITE_OK,
              sqlite3_prepare_v2(db,
                                 (std::string("WITH v(x) AS (VALUES (2), (8)) SELECT DM_getPredClass(") +
                                  apply +
                                  "(m.model, '<row><column name=\"x\">' || v.x || '</column></row>'))"
                                  " FROM v, m WHERE m.name = 'risk'")
                                     .c_str(),
                                 -1, &stmt, nullptr))
        << sqlite3_errmsg(db);
    EXPECT_EQ((std::vector<std::string>{"yes", "no"}), roadColumn(stmt)) << apply;
    ASSERT_EQ("", failure("UPDATE m SET model = DM_impClasModel(" +
                          roadQuoted(roadSplitTree("no", "yes")) + ")"));
    EXPECT_EQ((std::vector<std::string>{"no", "yes"}), roadColumn(stmt)) << apply;
    sqlite3_finalize(stmt);
  }
}

// A regression model offered to the classification and clustering
// functions is refused with their message, whether this statement opens it
// or the cache (by key or by alias) already holds it from a regression call.
TEST_F(SqliteRoad, aModelOfAnotherKindIsRefusedAlsoWhenCached) {
  ASSERT_EQ("", failure("CREATE TABLE m AS SELECT DM_impRegModel('<?xml version=\"1.0\" "
                        "encoding=\"UTF-8\"?><PMML version=\"2.1\"><Header copyright=\"t\"/>"
                        "<DataDictionary numberOfFields=\"2\"><DataField name=\"x\" "
                        "optype=\"continuous\"/><DataField name=\"y\" optype=\"continuous\"/>"
                        "</DataDictionary><RegressionModel modelName=\"lin\" "
                        "functionName=\"regression\" modelType=\"linearRegression\" "
                        "targetFieldName=\"y\"><MiningSchema><MiningField name=\"x\"/>"
                        "<MiningField name=\"y\" usageType=\"predicted\"/></MiningSchema>"
                        "<RegressionTable intercept=\"1\"><NumericPredictor name=\"x\" "
                        "exponent=\"1\" coefficient=\"2\"/></RegressionTable>"
                        "</RegressionModel></PMML>') AS model"));
  const std::string row = "'<row><column name=\"x\">3</column></row>'";
  const struct {
    const char* call;
    const char* message;
  } byModel[] = {{"DM_applyClasModel(model, ", "E 8902"}, {"DM_applyClusModel(model, ", "E 8901"},
                 {"DM_applyClasModelU(model, ", "E 8902"}, {"DM_applyClasModelL(model, ", "E 8902"}},
    byAlias[] = {{"DM_applyClasModelAlias('lin', ", "E 8902"},
                 {"DM_applyClusModelAlias('lin', ", "E 8901"}};
  const auto refused = [&](const char* call) {
    return failure(std::string("SELECT DM_getPredClass(") + call + row + ")) FROM m");
  };
  for (const char* stage : {"not cached", "cached"}) {
    for (const auto& r : byModel)
      EXPECT_NE(std::string::npos, refused(r.call).find(r.message)) << stage << ": " << r.call;
    ASSERT_EQ("", failure("SELECT DM_applyRegModel(model, " + row + ") FROM m"));
  }
  // An alias the cache does not hold gives NULL without a message.
  for (const auto& r : byAlias) EXPECT_EQ("", refused(r.call)) << r.call;
  ASSERT_EQ("", failure("SELECT DM_openRegModel(model, 'lin', 1) FROM m"));
  for (const auto& r : byAlias)
    EXPECT_NE(std::string::npos, refused(r.call).find(r.message)) << "aliased: " << r.call;
  // The refusals released what they reserved: the regression road still scores.
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db,
                                          ("SELECT DM_getPredValue(DM_applyRegModelAlias('lin', " +
                                           row + ")), DM_getPredValue(DM_applyRegModel(model, " +
                                           row + ")) FROM m")
                                              .c_str(),
                                          -1, &stmt, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(stmt)) << sqlite3_errmsg(db);
  EXPECT_EQ(7.0, sqlite3_column_double(stmt, 0));
  EXPECT_EQ(7.0, sqlite3_column_double(stmt, 1));
  sqlite3_finalize(stmt);
}

// A FIFO in the import directory would block the open until a writer
// comes; it is refused at once as a file that cannot be read.
TEST_F(SqliteRoad, importOfAFifoIsRefusedWithoutWaiting) {
  const std::string dir = te.file("imports/");
  ASSERT_EQ(0, ::mkdir(dir.c_str(), 0700));
  ASSERT_EQ(0, ::mkfifo((dir + "fifo").c_str(), 0600));
  te.env.set("QRX_MX_FILE_DIR", dir);
  for (const char* sql : {"SELECT DM_impClasFile('fifo')", "SELECT DM_impRegFile('fifo')"}) {
    const std::string error = failure(sql);
    EXPECT_NE(std::string::npos, error.find("E 8906")) << sql << ": " << error;
  }
  ::unlink((dir + "fifo").c_str());
  ::rmdir(dir.c_str());
}

// One statement scores 4,000 distinct models (plain PMML, y = k + 2x), with
// and without the cache: every value is right, and the resident memory
// after the 4,000th model is about that after the 500th.
TEST_F(SqliteRoad, oneStatementOverManyModelsStaysFlat) {
  const int kModels = 4000;
  for (const char* function : {"DM_applyRegModelU", "DM_applyRegModel"}) {
    const std::string sql =
        "WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < " +
        std::to_string(kModels) + ") SELECT k, DM_getPredValue(" + function +
        "('<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\">"
        "<Header copyright=\"test\"/><DataDictionary numberOfFields=\"2\">"
        "<DataField name=\"x\" optype=\"continuous\"/><DataField name=\"y\" optype=\"continuous\"/>"
        "</DataDictionary><RegressionModel modelName=\"m\" functionName=\"regression\" "
        "modelType=\"linearRegression\" targetFieldName=\"y\"><MiningSchema>"
        "<MiningField name=\"x\"/><MiningField name=\"y\" usageType=\"predicted\"/></MiningSchema>"
        "<RegressionTable intercept=\"' || k || '\"><NumericPredictor name=\"x\" exponent=\"1\" "
        "coefficient=\"2\"/></RegressionTable></RegressionModel></PMML>', "
        "'<row><column name=\"x\">3</column></row>')) FROM s";
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr)) << sqlite3_errmsg(db);
    int rows = 0, wrong = 0;
    long at500 = 0, atEnd = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ++rows;
      const int k = sqlite3_column_int(stmt, 0);
      if (sqlite3_column_type(stmt, 1) == SQLITE_NULL || sqlite3_column_double(stmt, 1) != k + 6.0)
        ++wrong;
      if (rows == 500) at500 = residentKB();
      if (rows == kModels) atEnd = residentKB();
    }
    EXPECT_EQ(kModels, rows) << function << ": " << sqlite3_errmsg(db);
    EXPECT_EQ(0, wrong) << function;
    sqlite3_finalize(stmt);
#ifndef QRX_TEST_ASAN
    // Each model kept costs about 10 kB here: 35 MB for the 3,500.
    EXPECT_LT(atEnd - at500, 10 * 1024) << function << ": " << at500 << " kB, then " << atEnd << " kB";
#else
    (void)at500;
    (void)atEnd;
#endif
  }
}

// A V6 linear-regression training result, converted to PMML, imported
// with DM_impRegModel and scored.
TEST_F(SqliteRoad, convertedModelScoresItsCoefficients) {
  const std::string pmml = te.file("linreg.pmml");
  ASSERT_EQ(0, qrxRegConvertV6((std::string(QRX_TEST_DATA_DIR) + "/v6/linreg.res").c_str(),
                               pmml.c_str()));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE models (model BLOB)", nullptr, nullptr, nullptr));
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "INSERT INTO models VALUES (DM_impRegModel(?1))", -1,
                                          &insert, nullptr));
  const std::string text = readFile(pmml);
  sqlite3_bind_text(insert, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  ASSERT_EQ(SQLITE_DONE, sqlite3_step(insert)) << sqlite3_errmsg(db);
  sqlite3_finalize(insert);

  // y = 4 + 1.5 a + 2 a^2 + 0.25 b^2 - (colour = blue), by hand:
  const struct {
    const char* a;
    const char* b;
    const char* colour;
    int thousandths;
  } rows[] = {
      {"2", "2", "blue", 15000},      // 4 + 3 + 8 + 1 - 1
      {"1", "0", "red", 7500},        // 4 + 1.5 + 2 + 0 + 0
      {"-1", "4", "green", 8500},     // 4 - 1.5 + 2 + 4, no member
      {"0.5", "-2", "blue", 5250},    // 4 + 0.75 + 0.5 + 1 - 1
  };
  sqlite3_stmt* score = nullptr;
  ASSERT_EQ(SQLITE_OK,
            sqlite3_prepare_v2(db,
                               "SELECT CAST(ROUND(DM_getPredValue(DM_applyRegModel(model, "
                               "'<row><column name=\"a\">' || ?1 || '</column><column name=\"b\">' "
                               "|| ?2 || '</column><column name=\"colour\">' || ?3 || "
                               "'</column></row>')) * 1000) AS INTEGER) FROM models",
                               -1, &score, nullptr))
      << sqlite3_errmsg(db);
  for (const auto& r : rows) {
    sqlite3_reset(score);
    sqlite3_bind_text(score, 1, r.a, -1, SQLITE_STATIC);
    sqlite3_bind_text(score, 2, r.b, -1, SQLITE_STATIC);
    sqlite3_bind_text(score, 3, r.colour, -1, SQLITE_STATIC);
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(score)) << sqlite3_errmsg(db);
    EXPECT_EQ(r.thousandths, sqlite3_column_int(score, 0)) << r.a << " " << r.b << " " << r.colour;
  }
  sqlite3_finalize(score);
}

// A result the stepwise engine trained on the data of
// tests/scoring/stepwise_reference.py (reference member A), converted and
// imported, predicts the normal-equations fit that script prints.
TEST_F(SqliteRoad, trainedStepwiseResultPredictsTheNormalEquationsFit) {
  const std::string pmml = te.file("trained.pmml");
  ASSERT_EQ(0, qrxRegConvertV6((std::string(QRX_TEST_DATA_DIR) + "/v6/stepwise_trained.res").c_str(),
                               pmml.c_str()));
  const std::string text = readFile(pmml);
  const double b[] = {1.0096439700162783, 1.9701561004373496, -0.49878066852967623,
                      0.26390490124507532};
  const struct {
    double x;
    const char* g;
    double member;
  } rows[] = {{1.5, "B", 1.4878800477914005}, {-0.75, "A", 0.0}, {2.0, "C", -1.0403100502034714}};
  sqlite3_stmt* score = nullptr;
  ASSERT_EQ(SQLITE_OK,
            sqlite3_prepare_v2(db,
                               "SELECT DM_getPredValue(DM_applyRegModel(DM_impRegModel(?1), "
                               "'<row><column name=\"x\">' || ?2 || '</column><column name=\"g\">' "
                               "|| ?3 || '</column></row>'))",
                               -1, &score, nullptr))
      << sqlite3_errmsg(db);
  for (const auto& r : rows) {
    sqlite3_reset(score);
    sqlite3_bind_text(score, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
    const std::string x = std::to_string(r.x);
    sqlite3_bind_text(score, 2, x.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(score, 3, r.g, -1, SQLITE_STATIC);
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(score)) << sqlite3_errmsg(db);
    const double expected = b[0] + b[1] * r.x + b[2] * r.x * r.x + b[3] * r.x * r.x * r.x + r.member;
    EXPECT_NEAR(expected, sqlite3_column_double(score, 0), 1e-9 * std::fabs(expected)) << r.x << r.g;
  }
  sqlite3_finalize(score);
}

// A result read by several getters: SQLite flattens the subquery, so each
// getter has an apply call of its own. The calls that share an opened model
// (the cached forms) score a row once. A call's first row is always scored
// (its feeder reports a row's missing columns there only), and a row whose
// scoring raised a message is scored by every call, so that warnings are
// what they were; the uncached forms open the model per call. The values
// are those of the tree: x < 5 "yes" (4 of 5), else "no" (4 of 5); an empty
// row leaves x missing (warning 2503 at a call's first row) and the root's
// even split, which its score decides ("yes").
TEST_F(SqliteRoad, resultReadByManyGettersIsScoredOncePerRow) {
  ASSERT_EQ("", failure("CREATE TABLE m (name TEXT PRIMARY KEY, model BLOB); INSERT INTO m VALUES "
                        "('risk', DM_impClasModel(" + roadQuoted(roadSplitTree("yes", "no")) + "));"
                        "CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT);"
                        "INSERT INTO t VALUES (1, NULL), (2, NULL), (3, '2'), (4, '2'), (5, '8'),"
                        " (6, NULL)"));
  const std::string record =
      "'<row>' || COALESCE('<column name=\"x\">' || t.x || '</column>', '') || '</row>'";
  struct Form {
    const char* name;
    std::string apply;
    int scorings;  // records scored for the six rows and three getters
  };
  const std::vector<Form> forms = {
      // Row 1 by each getter (each warns), rows 2, 3, 5 and 6 once each
      // (row 4 brings row 3's text again).
      {"value", "DM_applyClasModel(m.model, " + record + ")", 7},
      // The same model in the cache.
      {"alias", "DM_applyClasModelAlias('road', " + record + ")", 7},
      // Each call its own model, the same counts: the sites share the
      // thread's record for the model's key.
      {"uncached value", "DM_applyClasModelU(m.model, " + record + ")", 7},
      {"uncached locator", "DM_applyClasModelL(m.model, " + record + ")", 7},
  };
  ASSERT_EQ("", failure("SELECT DM_openClasModel(model, 'road', 1) FROM m"));
  const std::string warning =
      "SQLSTATE 01HM0: W 2503: The record text does not give every input field a value (a null "
      "text, an empty row or missing columns); the fields without a value are missing. <row></row>";
  for (const Form& form : forms) {
    traceTo("ALL");
    sqlite3_stmt* stmt = nullptr;
    const std::string sql =
        "SELECT DM_getPredClass(r) || ' ' || CAST(ROUND(DM_getConfidence(r) * 10) AS INTEGER) || ' ' ||"
        " DM_getPredClass(r) FROM (SELECT t.id AS id, " + form.apply +
        " AS r FROM t, m WHERE m.name = 'risk')";
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr)) << sqlite3_errmsg(db);
    qrxSqliteTakeWarnings(db);
    EXPECT_EQ((std::vector<std::string>{"yes 5 yes", "yes 5 yes", "yes 8 yes", "yes 8 yes", "no 8 no",
                                        "yes 5 yes"}),
              roadColumn(stmt))
        << form.name;
    sqlite3_finalize(stmt);
    // Once per call site, as a site reports a warning once.
    EXPECT_EQ((std::vector<std::string>{warning, warning, warning}), qrxSqliteTakeWarnings(db))
        << form.name;
    EXPECT_EQ(form.scorings, scoringsTraced()) << form.name;
  }
}

// Sites without the cache that name two models of one name and shape share
// nothing across the models: each row's text is handed back only by the
// site's own model's record.
TEST_F(SqliteRoad, uncachedSitesOfTwoModelsKeepTheirOwnResults) {
  ASSERT_EQ("", failure("CREATE TABLE m (name TEXT PRIMARY KEY, model BLOB); INSERT INTO m VALUES "
                        "('up', DM_impClasModel(" + roadQuoted(roadSplitTree("yes", "no")) +
                        ")), ('down', DM_impClasModel(" + roadQuoted(roadSplitTree("no", "yes")) +
                        "));CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT);"
                        "INSERT INTO t VALUES (1, '2'), (2, '2'), (3, '8'), (4, '8')"));
  for (const char* apply : {"DM_applyClasModelU", "DM_applyClasModelL"}) {
    traceTo("ALL");
    sqlite3_stmt* stmt = nullptr;
    const std::string record = "'<row><column name=\"x\">' || t.x || '</column></row>'";
    const std::string sql = std::string("SELECT DM_getPredClass(") + apply + "(u.model, " + record +
                            ")) || ' ' || DM_getPredClass(" + apply + "(d.model, " + record +
                            ")) || ' ' || DM_getPredClass(" + apply + "(u.model, " + record +
                            ")) FROM t, m u, m d WHERE u.name = 'up' AND d.name = 'down' ORDER BY t.id";
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr)) << sqlite3_errmsg(db);
    // up: yes below 5, no above; down the other way round.
    EXPECT_EQ((std::vector<std::string>{"yes no yes", "yes no yes", "no yes no", "no yes no"}),
              roadColumn(stmt))
        << apply;
    sqlite3_finalize(stmt);
    // Rows 1 and 3 by each model, and row 1 again by the third site, whose
    // first record is always scored.
    EXPECT_EQ(5, scoringsTraced()) << apply;
  }
}

// Calls of one statement that ask one model for different result texts:
// the text kept for one specification is not handed to the other.
TEST_F(SqliteRoad, callsWithOtherResultSpecificationsScoreTheirOwnText) {
  ASSERT_EQ("", failure("CREATE TABLE m (name TEXT PRIMARY KEY, model BLOB); INSERT INTO m VALUES "
                        "('risk', DM_impClasModel(" + roadQuoted(roadSplitTree("yes", "no")) + "));"
                        "CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT);"
                        "INSERT INTO t VALUES (1, '2'), (2, '2'), (3, '8')"));
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(SQLITE_OK,
            sqlite3_prepare_v2(db,
                               "SELECT DM_applyClasModel(m.model, r) || '|' ||"
                               " DM_applyClasModel(m.model, r, '<ClassId/><Confn all=\"true\"/>') || '|' ||"
                               " DM_applyClasModel(m.model, r) FROM (SELECT"
                               " '<row><column name=\"x\">' || t.x || '</column></row>' AS r, m.model"
                               " FROM t, m) m",
                               -1, &stmt, nullptr))
      << sqlite3_errmsg(db);
  const std::string yes = "<ClassId>yes</ClassId><Confidence>0.8</Confidence>";
  const std::string no = "<ClassId>no</ClassId><Confidence>0.8</Confidence>";
  // The per-class confidences are single-precision shares: 1/5 and 4/5.
  const std::string fifth = "0.2000000029802322", fourFifths = "0.800000011920929";
  const std::string yesAll = yes + "<Confn ID=\"no\">" + fifth + "</Confn><Confn ID=\"yes\">" +
                             fourFifths + "</Confn>";
  const std::string noAll = no + "<Confn ID=\"no\">" + fourFifths + "</Confn><Confn ID=\"yes\">" +
                            fifth + "</Confn>";
  EXPECT_EQ((std::vector<std::string>{yes + "|" + yesAll + "|" + yes, yes + "|" + yesAll + "|" + yes,
                                      no + "|" + noAll + "|" + no}),
            roadColumn(stmt));
  sqlite3_finalize(stmt);
}
