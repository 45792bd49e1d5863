// The Oracle procedures through the test runtime: models imported from
// CLOBs and files, records scored by statement with the model read whole
// once, result getters, model queries and exports, the environment and the
// cache, and damaged or refused input.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXModelCache.h"
#include "QRXOciFake.h"
#include "QRXOracleEntries.h"
#include "QRXOracleProcedures.h"

namespace {

std::string readSample(const std::string& name) {
  std::ifstream in(std::string(QRX_SAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sample customers and, worked out by hand from the sample models: the
// risk class, its confidence in thousandths and the spending in tenths.
struct Customer {
  const char* record;
  const char* risk;
  int confidence;
  int spend;
};
const Customer kCustomers[] = {
    {"<column name=\"age\">25</column><column name=\"income\">15000</column>", "high", 750, 3125},
    {"<column name=\"age\">45</column><column name=\"income\">18000</column>", "high", 600, 3925},
    {"<column name=\"age\">52</column><column name=\"income\">60000</column>", "low", 925, 8300},
    {"<column name=\"age\">33</column><column name=\"income\">25000</column>", "low", 925, 4325},
    {"<column name=\"age\">19</column><column name=\"income\">9000</column>", "high", 750, 2375},
    {"<column name=\"age\">61</column><column name=\"income\">42000</column>", "low", 925, 6725},
    {"<column name=\"age\" null=\"true\"/><column name=\"income\">30000</column>", "low", 550,
     4000},
};

class OracleProcedures : public ::testing::Test {
 protected:
  void SetUp() override { QRXModelCache::getModelCache()->clearCache(1); }
  void TearDown() override {
    if (session.contextValue(qrxoracle::kSessionKey) != nullptr) session.endSession(memoryFree);
    QRXModelCache::getModelCache()->clearCache(1);
  }

  // One call of body(context); call memory goes at its end.
  template <class Body>
  void call(Body&& body) {
    OCIExtProcContext* context = session.beginCall();
    body(context);
    session.endCall();
  }

  // A stored model imported from PMML text by the CLOB import.
  std::string importClob(OCILobLocator* (*import)(OCIExtProcContext*, OCILobLocator*, short, short*),
                         const std::string& pmml) {
    std::string stored;
    call([&](OCIExtProcContext* context) {
      short ind = 7;
      OCILobLocator* lob = import(context, session.newLob(false, pmml), 0, &ind);
      EXPECT_EQ(0, ind);
      EXPECT_NE(nullptr, lob);
      if (lob != nullptr) {
        EXPECT_TRUE(session.lobIsTemporary(lob));
        stored = session.lobBytes(lob);
      }
    });
    return stored;
  }

  std::string apply(char* (*fn)(OCIExtProcContext*, OCILobLocator*, short, char*, int, short,
                                short*, int*),
                    OCILobLocator* model, const std::string& record) {
    std::string out = "<null>";
    call([&](OCIExtProcContext* context) {
      short ind = 7;
      int length = -1;
      std::string text = record;
      char* result = fn(context, model, 0, &text[0], static_cast<int>(text.size()), 0, &ind, &length);
      if (ind == 0) out.assign(result, static_cast<size_t>(length));
    });
    return out;
  }

  double number(OCINumber* n) {
    double v = 0;
    OCINumberToReal(nullptr, n, sizeof v, &v);
    return v;
  }

  std::vector<std::string> raisedTexts() const {
    std::vector<std::string> out;
    for (const qrxoci::Raised& r : session.raised) {
      EXPECT_EQ(29400, r.number);
      out.push_back(r.text);
    }
    return out;
  }

  // Reads of the model object asking for all of a model of n bytes.
  size_t wholeReads(size_t n, size_t from = 0) const {
    size_t count = 0;
    for (size_t i = from; i < session.lobReadAmounts.size(); ++i)
      if (session.lobReadAmounts[i] == n) ++count;
    return count;
  }

  qrxoci::Session session;
};

// The system's job on the Oracle road: both sample models imported, 1,000
// rows of one statement scored per model with the value the model gives,
// each model read whole once; the next statement finds them by header.
TEST_F(OracleProcedures, statementScoresRowsAndReadsEachModelWholeOnce) {
  const std::string tree = importClob(impClasModel, readSample("risk_tree.pmml"));
  const std::string regression = importClob(impRegModel, readSample("spend_regression.pmml"));
  ASSERT_GT(tree.size(), 22u);
  ASSERT_GT(regression.size(), 22u);
  ASSERT_TRUE(session.raised.empty()) << session.raised[0].text;
  OCILobLocator* treeLob = session.newLob(true, tree);
  OCILobLocator* regLob = session.newLob(true, regression);

  // The apply procedure is called as its table row declares it.
  int32_t n = 0;
  const QRXOraEntry* rows = qrxoallEntryTable(&n);
  const QRXOraEntry* clob = nullptr;
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(rows[i].symbol, "applyClasModel") == 0) clob = &rows[i];
  ASSERT_NE(nullptr, clob);

  const size_t readsBefore = session.lobReadAmounts.size();
  for (int row = 0; row < 1000; ++row) {
    const Customer& c = kCustomers[row % 7];
    std::string classResult = "<null>";
    call([&](OCIExtProcContext* context) {
      short ind = 7;
      int length = -1;
      OCILobLocator* record = session.newLob(false, c.record);
      char* text = reinterpret_cast<char*>(qrxoci::invokeWords(
          clob->function,
          {reinterpret_cast<intptr_t>(context), reinterpret_cast<intptr_t>(treeLob), 0,
           reinterpret_cast<intptr_t>(record), 0, reinterpret_cast<intptr_t>(&ind),
           reinterpret_cast<intptr_t>(&length)}));
      if (ind == 0) classResult.assign(text, static_cast<size_t>(length));
    });
    std::string regResult = apply(applyRegModelAppAsChar, regLob, c.record);
    ASSERT_TRUE(session.raised.empty()) << row << ": " << session.raised[0].text;

    call([&](OCIExtProcContext* context) {
      short ind = 7;
      int length = 0;
      char* cls = getPredClass(context, &classResult[0], static_cast<int>(classResult.size()), 0,
                               &ind, &length);
      EXPECT_EQ(c.risk, std::string(cls, static_cast<size_t>(length))) << row;
      const double confidence = number(getConfidence(
          context, &classResult[0], static_cast<int>(classResult.size()), 0, &ind));
      EXPECT_EQ(c.confidence, std::lround(confidence * 1000)) << row;
      const double spend = number(
          getPredValue(context, &regResult[0], static_cast<int>(regResult.size()), 0, &ind));
      EXPECT_EQ(0, ind);
      EXPECT_EQ(c.spend, std::lround(spend * 10)) << row;
    });
  }
  EXPECT_EQ(1u, wholeReads(tree.size(), readsBefore));
  EXPECT_EQ(1u, wholeReads(regression.size(), readsBefore));
  // Besides the records, one header read per model.
  EXPECT_EQ(2u, wholeReads(160, readsBefore));

  // The next statement: tasks anew, models reserved by header from the cache.
  session.nextStatement();
  const size_t readsNext = session.lobReadAmounts.size();
  const std::string again = apply(applyClasModelAppAsChar, treeLob, kCustomers[2].record);
  EXPECT_NE(std::string::npos, again.find("low")) << again;
  EXPECT_EQ(0u, wholeReads(tree.size(), readsNext));
  EXPECT_EQ(1u, wholeReads(160, readsNext));
  EXPECT_TRUE(session.raised.empty());

  // The cache knows both models; position 2 is not asked for.
  call([&](OCIExtProcContext* context) {
    OCINumber position;
    const double zero = 0;
    OCINumberFromReal(nullptr, &zero, sizeof zero, &position);
    short ind = 7;
    int length = 0;
    char* name = getCacheInfo(context, &position, 0, &ind, &length);
    EXPECT_EQ(0, ind);
    EXPECT_NE(nullptr, name);
    const double two = 2;
    OCINumberFromReal(nullptr, &two, sizeof two, &position);
    getCacheInfo(context, &position, 0, &ind, &length);
    EXPECT_EQ(-1, ind);
  });
}

// A model too short for a header, one whose header announces more than is
// there, and plain garbage are refused with an error; one with a header
// longer than the first read is read again at its own length.
TEST_F(OracleProcedures, damagedModelsAreRefusedAndLongHeadersReRead) {
  const std::string tree = importClob(impClasModel, readSample("risk_tree.pmml"));
  ASSERT_GT(tree.size(), 200u);
  std::string announcing = tree.substr(0, 40);  // its length word reaches past the end
  announcing[12] = 0x01;
  announcing[13] = 0x00;
  const std::vector<std::string> damaged = {std::string("QRX\x01", 4), std::string(13, '\x05'),
                                            announcing, tree.substr(0, 100)};
  for (const std::string& bytes : damaged) {
    session.raised.clear();
    const std::string result =
        apply(applyClasModelAppAsChar, session.newLob(true, bytes), kCustomers[0].record);
    EXPECT_EQ("<null>", result);
    ASSERT_EQ(1u, session.raised.size()) << bytes.size();
    EXPECT_EQ(0u, session.raised[0].text.find("ORA-")) << session.raised[0].text;
  }

  // A classification model given to the clustering procedure.
  session.raised.clear();
  EXPECT_EQ("<null>", apply(applyClusModelAppAsChar, session.newLob(true, tree), kCustomers[0].record));
  EXPECT_EQ(1u, session.raised.size());

  // NULL model or record: NULL, no error.
  session.raised.clear();
  call([&](OCIExtProcContext* context) {
    short ind = 7;
    int length = 0;
    char record[] = "<column name=\"age\">1</column>";
    EXPECT_EQ(nullptr, applyClasModelAppAsChar(context, session.newLob(true, tree), -1, record,
                                               5, 0, &ind, &length));
    EXPECT_EQ(-1, ind);
    EXPECT_EQ(nullptr, applyClasModel(context, session.newLob(true, tree), 0, nullptr, -1, &ind,
                                      &length));
    EXPECT_EQ(-1, ind);
  });
  EXPECT_TRUE(session.raised.empty());
}

// A model that cannot be read is traced at the basic level.
TEST_F(OracleProcedures, readFailuresAreTracedAtTheBasicLevel) {
  const std::string tree = importClob(impClasModel, readSample("risk_tree.pmml"));
  char dir[] = "/tmp/qrxoratraceXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string traceFile = std::string(dir) + "/trace.log";
  ::setenv("QRX_MX_TRACEFILE", traceFile.c_str(), 1);
  ::setenv("QRX_MX_TRACELEVEL", "BASIC", 1);
  ::setenv("QRX_MX_TRACECOMP", "ALL", 1);
  session.nextStatement();
  session.raised.clear();
  session.fail(qrxoci::Op::LOB_READ, OCI_ERROR);
  EXPECT_EQ("<null>", apply(applyClasModelAppAsChar, session.newLob(true, tree), kCustomers[0].record));
  session.clearFailures();
  // The session's end closes the trace file.
  session.endSession(memoryFree);
  ::unsetenv("QRX_MX_TRACEFILE");
  ::unsetenv("QRX_MX_TRACELEVEL");
  ::unsetenv("QRX_MX_TRACECOMP");
  EXPECT_EQ(1u, session.raised.size());
  std::ifstream in(traceFile);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("Could not read model header (LOB, length = 160)")) << text.str();
  ::unlink(traceFile.c_str());
  ::rmdir(dir);
}

TEST_F(OracleProcedures, headerLongerThanTheFirstReadIsReadAtItsLength) {
  std::string pmml = readSample("risk_tree.pmml");
  // A long model name makes a long header.
  const std::string name(300, 'n');
  const size_t at = pmml.find("modelName=\"");
  ASSERT_NE(std::string::npos, at);
  const size_t end = pmml.find('"', at + 11);
  pmml.replace(at + 11, end - at - 11, name);
  const std::string stored = importClob(impClasModel, pmml);
  ASSERT_GT(stored.size(), 400u);
  const int word = (static_cast<unsigned char>(stored[12]) << 8) | static_cast<unsigned char>(stored[13]);
  ASSERT_GT(word + 22, 160);
  const size_t before = session.lobReadAmounts.size();
  EXPECT_NE(std::string::npos,
            apply(applyClasModelAppAsChar, session.newLob(true, stored), kCustomers[0].record)
                .find("high"));
  EXPECT_TRUE(session.raised.empty()) << session.raised[0].text;
  EXPECT_EQ(1u, wholeReads(static_cast<size_t>(word + 22), before));
}

// The getters read one element; absent elements and NULL texts give NULL.
TEST_F(OracleProcedures, gettersReadOneElementEach) {
  std::string clu =
      "<ClusID1>3</ClusID1><Score1>0.5</Score1><Q1>0.25</Q1><ClusID2>1</ClusID2>"
      "<Score2>0.125</Score2><Conf>0.75</Conf><Qn ID=\"2\">0.375</Qn>";
  std::string cla = "<ClassId></ClassId><Confidence>0.5</Confidence>";
  std::string reg = "<predVal>12.5</predVal><RegionID>4</RegionID><loQLabel>1.5</loQLabel>"
                    "<hiQLabel>20</hiQLabel>";
  call([&](OCIExtProcContext* context) {
    short ind = 7;
    const int cluLength = static_cast<int>(clu.size());
    struct Case {
      OCINumber* (*fn)(OCIExtProcContext*, char*, int, short, short*);
      std::string* text;
      double expected;  // NAN: NULL
    };
    const Case cases[] = {
        {getClusterID, &clu, 3},   {getClusScore, &clu, 0.5},   {getClusQuality, &clu, 0.25},
        {getClusterID2, &clu, 1},  {getClusScore2, &clu, 0.125}, {getClusConf, &clu, 0.75},
        {getClusterID, &cla, NAN}, {getConfidence, &cla, 0.5},  {getPredValue, &reg, 12.5},
        {getRBFRegionID, &reg, 4}, {getLowerQuant, &reg, 1.5},  {getUpperQuant, &reg, 20},
        {getPredValue, &clu, NAN},
    };
    for (const Case& c : cases) {
      const double v = number(c.fn(context, &(*c.text)[0], static_cast<int>(c.text->size()), 0, &ind));
      if (std::isnan(c.expected)) {
        EXPECT_EQ(-1, ind) << *c.text;
        EXPECT_EQ(0, v);
      } else {
        EXPECT_EQ(0, ind) << *c.text;
        EXPECT_EQ(c.expected, v) << *c.text;
      }
    }
    number(getClusScore(context, &clu[0], cluLength, -1, &ind));
    EXPECT_EQ(-1, ind);

    // Cluster 2.9 is cluster 2; a NULL cluster number gives NULL.
    OCINumber cluster;
    const double id = 2.9;
    OCINumberFromReal(nullptr, &id, sizeof id, &cluster);
    EXPECT_EQ(0.375, number(getClusQualityn(context, &clu[0], cluLength, 0, &cluster, 0, &ind)));
    EXPECT_EQ(0, ind);
    getClusQualityn(context, &clu[0], cluLength, 0, &cluster, -1, &ind);
    EXPECT_EQ(-1, ind);

    // An empty class id is NULL.
    int length = 9;
    getPredClass(context, &cla[0], static_cast<int>(cla.size()), 0, &ind, &length);
    EXPECT_EQ(-1, ind);
    EXPECT_EQ(0, length);
  });
  EXPECT_TRUE(session.raised.empty());
}

TEST_F(OracleProcedures, applyRoutineGivesSevenUnderNoPlainName) {
  call([&](OCIExtProcContext* context) { EXPECT_EQ(7.0, number(::apply(context))); });
  EXPECT_TRUE(session.raised.empty());
  EXPECT_EQ(nullptr, ::dlsym(RTLD_DEFAULT, "apply"));
}

// Model queries and exports read the model whole; NULLs answer NULL.
TEST_F(OracleProcedures, modelQueriesAndExports) {
  const std::string tree = importClob(impClasModel, readSample("risk_tree.pmml"));
  OCILobLocator* model = session.newLob(true, tree);
  call([&](OCIExtProcContext* context) {
    short ind = 7;
    int length = 0;
    char* name = getClasMdlName(context, model, 0, &ind, &length);
    EXPECT_EQ(0, ind);
    EXPECT_LT(0, length);
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(name));
    char* target = getClasTarget(context, model, 0, &ind, &length);
    EXPECT_EQ(0, ind);
    EXPECT_STREQ("risk", target);

    OCINumber* clusters = getNOClusters(context, nullptr, -1, &ind);
    EXPECT_EQ(-1, ind);
    EXPECT_EQ(0, number(clusters));
    EXPECT_EQ(nullptr, getClusterName(context, model, 0, nullptr, -1, &ind, &length));
    EXPECT_EQ(-1, ind);

    // Exports: into the object in place; not into a NULL one.
    OCILobLocator* out = session.newLob(false, "");
    short indOut = 0;
    expClasModel(context, model, 0, out, &indOut);
    EXPECT_EQ(0, indOut);
    EXPECT_NE(std::string::npos, session.lobBytes(out).find("TreeModel"));
    OCILobLocator* untouched = session.newLob(false, "keep");
    indOut = -1;
    clasMdlDataSpec(context, model, 0, untouched, &indOut);
    EXPECT_EQ(-1, indOut);
    EXPECT_EQ("keep", session.lobBytes(untouched));
    indOut = 0;
    clasMdlDataSpec(context, model, 0, untouched, &indOut);
    EXPECT_EQ(0, indOut);
    EXPECT_NE(std::string::npos, session.lobBytes(untouched).find("income"));
  });
  EXPECT_TRUE(session.raised.empty()) << session.raised[0].text;

  // A text that is not a model: its error raised once.
  call([&](OCIExtProcContext* context) {
    short ind = 7;
    int length = 0;
    getRegMdlName(context, session.newLob(true, "not a model at all"), 0, &ind, &length);
    EXPECT_EQ(-1, ind);
  });
  EXPECT_EQ(1u, session.raised.size());
}

// Files are imported only from below the import directory; V6 result files
// are not converted in this release; an empty PMML object fails once.
TEST_F(OracleProcedures, fileImportsStayInTheImportDirectory) {
  char base[] = "/tmp/qrxoraXXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(base));
  const std::string imports = std::string(base) + "/imports/";
  const std::string outside = std::string(base) + "/outside/";
  ASSERT_EQ(0, ::mkdir(imports.c_str(), 0700));
  ASSERT_EQ(0, ::mkdir(outside.c_str(), 0700));
  const std::string pmml = readSample("risk_tree.pmml");
  std::ofstream(imports + "risk.pmml", std::ios::binary) << pmml;
  std::ofstream(outside + "risk.pmml", std::ios::binary) << pmml;
  std::ofstream(imports + "v6.res", std::ios::binary) << "QRX-RESULT-TYPE 10\n";
  ASSERT_EQ(0, ::symlink((outside + "risk.pmml").c_str(), (imports + "link.pmml").c_str()));
  const char* saved = std::getenv("QRX_MX_FILE_DIR");
  const std::string savedDir = saved != nullptr ? saved : "";
  ::setenv("QRX_MX_FILE_DIR", imports.c_str(), 1);

  auto importFile = [&](const std::string& name, OCILobLocator* (*fn)(OCIExtProcContext*, char*, int, short, char*, int, short, short*)) {
    std::string stored = "<null>";
    call([&](OCIExtProcContext* context) {
      std::string file = name;
      short ind = 7;
      OCILobLocator* lob = fn(context, &file[0], static_cast<int>(file.size()), 0, nullptr, 0, -1, &ind);
      if (lob != nullptr) stored = session.lobBytes(lob);
    });
    return stored;
  };
  EXPECT_NE("<null>", importFile("risk.pmml", impClasFileE));
  EXPECT_TRUE(session.raised.empty()) << session.raised[0].text;
  EXPECT_EQ("<null>", importFile("risk.pmml", impRegFileE));  // the model check
  EXPECT_EQ(1u, session.raised.size());
  for (const std::string& name : {outside + "risk.pmml", std::string("../outside/risk.pmml"),
                                  std::string("link.pmml"), std::string("v6.res")}) {
    session.raised.clear();
    EXPECT_EQ("<null>", importFile(name, impClasFileE)) << name;
    ASSERT_EQ(1u, session.raised.size()) << name;
    const bool v6 = name == "v6.res";
    // A V6 clustering result is refused by a classification import before
    // anything is converted.
    EXPECT_NE(std::string::npos, session.raised[0].text.find(v6 ? "8902" : "8906"))
        << session.raised[0].text;
  }
  // The Oracle variant converts no association results: a rule import of
  // any V6 file, and a V6 association file, are refused with 8910.
  std::ofstream(imports + "rules.res", std::ios::binary) << "QRX-RESULT-TYPE 1\n";
  for (const auto& c : {std::make_pair("v6.res", impRuleFileE), std::make_pair("rules.res", impRuleFileE)}) {
    session.raised.clear();
    EXPECT_EQ("<null>", importFile(c.first, c.second)) << c.first;
    ASSERT_EQ(1u, session.raised.size()) << c.first;
    EXPECT_NE(std::string::npos, session.raised[0].text.find("8910")) << session.raised[0].text;
  }
  ::unlink((imports + "rules.res").c_str());
  session.raised.clear();
  call([&](OCIExtProcContext* context) {
    short ind = 7;
    EXPECT_EQ(nullptr, impClasModel(context, session.newLob(false, ""), 0, &ind));
    EXPECT_EQ(nullptr, impClasModel(context, nullptr, -1, &ind));
    EXPECT_EQ(-1, ind);
  });
  EXPECT_EQ(1u, session.raised.size());

  if (saved != nullptr)
    ::setenv("QRX_MX_FILE_DIR", savedDir.c_str(), 1);
  else
    ::unsetenv("QRX_MX_FILE_DIR");
  for (const char* f : {"imports/risk.pmml", "imports/v6.res", "imports/link.pmml", "outside/risk.pmml"})
    ::unlink((std::string(base) + "/" + f).c_str());
  ::rmdir(imports.c_str());
  ::rmdir(outside.c_str());
  ::rmdir(base);
}

// Only the trace and cache-size settings can be set and are listed; the
// cache switch and the file directory stay as they are.
TEST_F(OracleProcedures, environmentIsLimitedToItsAllowList) {
  const char* savedDir = std::getenv("QRX_MX_FILE_DIR");
  const std::string dir = savedDir != nullptr ? savedDir : "<unset>";
  const char* savedCache = std::getenv("QRXMX_CACHE");
  const std::string cache = savedCache != nullptr ? savedCache : "<unset>";
  auto pass = [&](std::string name, std::string value) {
    call([&](OCIExtProcContext* context) {
      passEnvironment(context, &name[0], static_cast<int>(name.size()), 0, &value[0],
                      static_cast<int>(value.size()), 0);
    });
  };
  pass("QRX_TRACELEVEL", "ALL");
  EXPECT_STREQ("ALL", std::getenv("QRX_TRACELEVEL"));
  pass("QRXMX_CACHE", "0");
  pass("QRX_MX_FILE_DIR", "/");
  pass("QRX_TRACECOMP", "QRX_SCORING\tQRX_MX_FILE_DIR=/etc\tQRX_MX_TRACELEVEL=MOST");
  EXPECT_STREQ("QRX_SCORING", std::getenv("QRX_TRACECOMP"));
  EXPECT_STREQ("MOST", std::getenv("QRX_MX_TRACELEVEL"));
  const char* nowDir = std::getenv("QRX_MX_FILE_DIR");
  EXPECT_EQ(dir, nowDir != nullptr ? nowDir : "<unset>");
  const char* nowCache = std::getenv("QRXMX_CACHE");
  EXPECT_EQ(cache, nowCache != nullptr ? nowCache : "<unset>");

  call([&](OCIExtProcContext* context) {
    short ind = 7;
    int length = 0;
    const std::string listed = readEnvironment(context, &ind, &length);
    EXPECT_EQ(0, ind);
    EXPECT_NE(std::string::npos, listed.find("QRX_TRACELEVEL=ALL\n"));
    EXPECT_EQ(std::string::npos, listed.find("PATH="));
    EXPECT_EQ(std::string::npos, listed.find("QRX_MX_FILE_DIR"));
  });
  // NAME= removes the setting.
  pass("QRX_TRACELEVEL", "");
  pass("QRX_TRACECOMP", "");
  pass("QRX_MX_TRACELEVEL", "");
  EXPECT_EQ(nullptr, std::getenv("QRX_TRACELEVEL"));
  EXPECT_EQ(nullptr, std::getenv("QRX_MX_TRACELEVEL"));
  EXPECT_TRUE(session.raised.empty());
}

}  // namespace

// A cached model keeps a copy of its first statement's locator. The session
// that made it ends; the next session's statements score the same model
// through the cache, and the copy is freed once, by the program that keeps
// it, never with the session that is gone.
TEST(OracleSessions, aCachedModelOutlivesTheSessionsThatScoreIt) {
  QRXModelCache::getModelCache()->clearCache(1);
  std::string stored;
  for (int round = 0; round < 3; ++round) {
    qrxoci::Session session;
    if (stored.empty()) {
      OCIExtProcContext* context = session.beginCall();
      short ind = 7;
      OCILobLocator* lob = impClasModel(context, session.newLob(false, readSample("risk_tree.pmml")), 0, &ind);
      if (lob != nullptr) stored = session.lobBytes(lob);
      session.endCall();
      ASSERT_FALSE(stored.empty());
    }
    OCILobLocator* model = session.newLob(true, stored);
    for (int statement = 0; statement < 2; ++statement) {
      session.nextStatement();
      OCIExtProcContext* context = session.beginCall();
      short ind = 7;
      int length = -1;
      std::string record = kCustomers[0].record;
      char* result = applyClasModelAppAsChar(context, model, 0, &record[0], static_cast<int>(record.size()), 0,
                                             &ind, &length);
      ASSERT_EQ(0, ind) << round << " " << statement;
      EXPECT_NE(std::string::npos, std::string(result, static_cast<size_t>(length)).find("high"));
      session.endCall();
    }
    session.endSession(memoryFree);
    // A session counts only the descriptors it gave out.
    EXPECT_LE(session.descriptorsFreed, session.descriptorsAllocated) << round;
  }
  QRXModelCache::getModelCache()->clearCache(1);
}
