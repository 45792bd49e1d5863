// Database configuration, the sizes of the large-object types, the drops of
// routines before the scripts and the ALTER statements derived from them.
#include <ostream>
#include <string>
#include <vector>

#include "QRXDBSetup.h"
#include "QRXDBSetupTexts.h"
#include "QRXTrace.h"
#include "sqladm.h"

using namespace qrxdb;

namespace {

// Prepares a database for the set-up scripts and brings existing routines into line with them. The
// configuration step reads three values and raises, asks about or reports those below their
// minimum. The size step compares the types in the catalog with the size members; initMacroTable
// later writes those members into the statements, so they must be settled before the scripts run.
// The drop step removes routines that nothing depends on, and rewriteDdl derives an ALTER from a
// CREATE just executed. Methods return a negative short on failure, and a finding that needs
// attention sets ivWarnings.
std::string str(const QRXString& s) { return std::string(s.c_str(), s.length()); }
QRXString qstr(const std::string& s) { return QRXString(s.c_str(), static_cast<uint32_t>(s.size())); }

// One configuration value to check. The minimum is both the limit compared and the value written
// when the current one is lower; name appears in messages and traceName in the trace.
struct DbCfgValue {
  const char* name;
  uint16_t token;
  uint32_t minimum;
  const char* traceName;
};

// The row order is a contract: updateDbCfg reads these rows by the same index as its items and
// values arrays. A new row needs its own variable and entry there, and the loops that count to 3
// must grow with it.
const DbCfgValue kDbCfg[] = {
    {"LOGFILSIZ", SQLF_DBTN_LOGFILSIZ, 2000, "logfilsiz"},
    {"APP_CTL_HEAP_SZ", SQLF_DBTN_APP_CTL_HEAP_SZ, 10000, "app_ctl_heap_sz"},
    {"APPLHEAPSZ", SQLF_DBTN_APPLHEAPSZ, 1000, "applheapsz"},
};

const char* const kMessageFile = "tarnexsql.mo";

std::string adminText(const sqlca& ca) {
  char buffer[1024] = {0};
  // The buffer starts zeroed, so a call that writes nothing yields an empty text rather than stray
  // bytes.
  sqlaintp_api(buffer, static_cast<int16_t>(sizeof buffer), 0, kMessageFile, &ca);
  return buffer;
}

}  // namespace

// A failed administrative call: a database condition ("SQLSTATE s: text")
// is raised as the call-level interface's are; any other text is printed.
short QRXDBSetup::adminFailure(const sqlca& ca) {
  const std::string text = adminText(ca);
  static const char kHead[] = "SQLSTATE ";
  // sizeof counts the closing zero, so head is 9, the length of the visible text.
  const size_t head = sizeof kHead - 1;
  // The size test stands before the second compare because compare throws when its start lies
  // beyond the text. For "SQLSTATE 42704: not found" the state is the five characters from 9, ": "
  // sits at 14, and the message starts at 16. A text with nothing after the ": " goes to the else
  // branch.
  if (text.compare(0, head, kHead) == 0 && text.size() > head + 7 &&
      text.compare(head + 5, 2, ": ") == 0) {
    const std::string state = text.substr(head, 5);
    const std::string message = text.substr(head + 7);
    exception(QRX_SEV_ERROR, QRX_MODELING, kSqlError, state.c_str(), message.c_str());
  } else {
    err() << text << '\n';
  }
  return -2;
}

namespace {

// Trims blanks only, not tabs; a text of blanks alone becomes empty.
std::string strip(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The last blank-separated word.
std::string lastWord(const std::string& s) {
  const size_t at = s.find_last_of(' ');
  return at == std::string::npos ? s : s.substr(at + 1);
}

// Runs of blanks count as one separator, so no empty words come out: "b  CHAR(8)" gives "b" and
// "CHAR(8)".
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t e = i;
    while (e < s.size() && s[e] != ' ') ++e;
    if (e > i) out.push_back(s.substr(i, e - i));
    i = e;
  }
  return out;
}

}  // namespace

// --- configuration -------------------------------------------------------------

short QRXDBSetup::updateDbCfg() {
  // The API receives bare pointers, so the width of each variable must suit its token: LOGFILSIZ
  // is handled as 32 bits, the two heap sizes as 16. updateDbCfgValue makes the same distinction
  // when it writes.
  uint32_t logfilsiz = 0;
  uint16_t appCtlHeap = 0;
  uint16_t applHeap = 0;
  sqlfupd items[3] = {{SQLF_DBTN_LOGFILSIZ, reinterpret_cast<char*>(&logfilsiz)},
                      {SQLF_DBTN_APP_CTL_HEAP_SZ, reinterpret_cast<char*>(&appCtlHeap)},
                      {SQLF_DBTN_APPLHEAPSZ, reinterpret_cast<char*>(&applHeap)}};
  sqlca ca = {};
  const std::string name = str(ivDbName);
  sqlfxdb(name.c_str(), 3, items, &ca);
  if (ca.sqlcode != 0) return adminFailure(ca);
  const uint32_t values[3] = {logfilsiz, appCtlHeap, applHeap};
  bool allAtMinimum = true;
  for (int i = 0; i < 3; ++i)
    if (values[i] < kDbCfg[i].minimum) allAtMinimum = false;
  if (allAtMinimum) return 0;
  // The option has three states. Given as no, this branch reports the low values and changes
  // nothing; given as yes, the loop below changes them without a question; not given, the loop
  // asks about each low value.
  if (ivDbCfgGiven && !ivDbCfg) {
    for (int i = 0; i < 3; ++i) {
      if (values[i] >= kDbCfg[i].minimum) continue;
      const std::string current = std::to_string(values[i]);
      const std::string minimum = std::to_string(kDbCfg[i].minimum);
      trace(QRX_MODELING, QRXTRC_BASIC,
            std::string("db cfg ") + kDbCfg[i].traceName + " is " + current);
      const QRXString w = QRXMsg::getFullMessage(kDbCfgLow.number, QRX_SEV_WARNING,
                                                 kDbCfg[i].name, current.c_str(),
                                                 minimum.c_str(), name.c_str());
      err() << '\n' << console(w) << '\n';
      ivWarnings = 1;
    }
    return 0;
  }
  short rc = 0;
  for (int i = 0; i < 3; ++i) {
    // Values that already reach the minimum are left alone, so a setting above it is never
    // lowered. With LOGFILSIZ at 1000 and APPLHEAPSZ at 4000, the first is raised to 2000 and the
    // second stays.
    if (values[i] >= kDbCfg[i].minimum) continue;
    const bool ask = !(ivDbCfgGiven && ivDbCfg);
    // A refusal concerns this value alone; the loop goes on to the next one.
    if (ask && !askChangeDbCfg(kDbCfg[i].name, values[i], kDbCfg[i].minimum)) continue;
    rc = updateDbCfgValue(kDbCfg[i].token, kDbCfg[i].minimum);
    if (rc < 0) continue;
    const std::string before = std::to_string(values[i]);
    const std::string after = std::to_string(kDbCfg[i].minimum);
    trace(QRX_MODELING, QRXTRC_BASIC,
          std::string("db cfg ") + kDbCfg[i].traceName + " changed from " + before + " to " + after);
    if (!ask) {
      out() << '\n'
            << console(QRXMsg::getFullMessage(kDbCfgChanged.number, QRX_SEV_INFO, kDbCfg[i].name,
                                              before.c_str(), after.c_str()))
            << '\n';
    } else {
      out() << '\n'
            << console(QRXMsg::getFullMessage(kDbCfgRaised.number, QRX_SEV_INFO, kDbCfg[i].name,
                                              after.c_str()))
            << "\n\n";
    }
  }
  return rc;
}

// The numbers are turned into named strings first because the message takes character pointers,
// which must stay valid during the call.
bool QRXDBSetup::askChangeDbCfg(const char* name, uint32_t current, uint32_t minimum) {
  const std::string c = std::to_string(current);
  const std::string m = std::to_string(minimum);
  return askYesNo(QRXMsg::getFullMessage(kAskDbCfg.number, QRX_SEV_WARNING, name, c.c_str(),
                                         m.c_str()));
}

// Writes a single value. Both widths are prepared and the token picks the one whose address is
// passed. The narrow copy keeps the low 16 bits, so a value for another token than LOGFILSIZ must
// not exceed 65535; the table's 10000 and 1000 fit.
short QRXDBSetup::updateDbCfgValue(uint16_t token, uint32_t value) {
  uint32_t wide = value;
  uint16_t narrow = static_cast<uint16_t>(value);
  sqlfupd item = {token, token == SQLF_DBTN_LOGFILSIZ ? reinterpret_cast<char*>(&wide)
                                                       : reinterpret_cast<char*>(&narrow)};
  sqlca ca = {};
  const std::string name = str(ivDbName);
  sqlfudb(name.c_str(), 1, &item, &ca);
  if (ca.sqlcode != 0) {
    return adminFailure(ca);
    return -2;
  }
  return 0;
}

// Advisory check of the instance-wide UDF memory. It returns 0 on every path, so it cannot stop a
// run; a low value leads to a warning and sets ivWarnings.
short QRXDBSetup::checkUdfMemory() {
  uint16_t value = 0;
  sqlfupd item = {SQLF_KTN_UDF_MEM_SZ, reinterpret_cast<char*>(&value)};
  sqlca ca = {};
  sqlfxsys(1, &item, &ca);
  // Codes other than 0 and 100 end the check without a message. The limit of 60000 still fits the
  // 16-bit variable, whose largest value is 65535.
  if ((ca.sqlcode != 0 && ca.sqlcode != 100) || value >= 60000) return 0;
  const std::string current = std::to_string(value);
  trace(QRX_MODELING, QRXTRC_BASIC, "dbm cfg udf_mem_sz is " + current);
  std::string text = str(QRXMsg::getFullMessage(kUdfMemory.number, QRX_SEV_WARNING, "UDF_MEM_SZ",
                                                current.c_str(), "60000"));
  text += "\n" + str(QRXMsg::getMessage(kUdfMemoryAdvice.number, kUdfMemoryAdvice.text,
                                        "240000000"));
  err() << '\n' << console(qstr(text)) << '\n';
  ivWarnings = 1;
  return 0;
}

// --- type sizes ------------------------------------------------------------------

int32_t QRXDBSetup::distinctTypeSize(const char* typeName, int& exists, short& rc) {
  const std::string name = typeName;
  // The count query tells a type that does not exist from one whose length is 0, so callers must
  // look at exists and rc before they use the size. Both query texts end inside an open quote,
  // which the name and the added quote complete.
  exists = cliQueryCount(qstr(std::string(kTypeCountQuery) + name + "'"), rc) > 0;
  if (!exists || rc < 0) return 0;
  return cliQueryCount(qstr(std::string(kDistinctLengthQuery) + name + "'"), rc);
}

// Works as distinctTypeSize does, but reads the length from the type's attribute row, since the
// size of a structured type is that of the large object it holds.
int32_t QRXDBSetup::structuredTypeSize(const char* typeName, int& exists, short& rc) {
  const std::string name = typeName;
  exists = cliQueryCount(qstr(std::string(kTypeCountQuery) + name + "'"), rc) > 0;
  if (!exists || rc < 0) return 0;
  return cliQueryCount(qstr(std::string(kAttributeLengthQuery) + name + "'"), rc);
}

namespace {

// Ties a type name to the member that holds its wanted size. The pointer to member lets
// checkTypeSizes and adoptExistingTypeSizes read and overwrite that member in a loop; structured
// selects the catalog query.
struct TypeSize {
  const char* name;
  int32_t QRXDBSetup::*requested;
  bool structured;
};

// The positions carry meaning: checkTypeSizes treats row 9 as the result type and stores sizes in
// ivExistingSizes under the row number, and adoptExistingTypeSizes lists row numbers in kOrder.
// Moving a row means changing those places too.
const TypeSize kTypeSizes[10] = {
    {"DM_CLASMODEL", &QRXDBSetup::ivClasModelSize, false},
    {"DM_CLUSTERINGMODEL", &QRXDBSetup::ivClusModelSize, false},
    {"DM_REGRESSIONMODEL", &QRXDBSetup::ivRegModelSize, false},
    {"DM_RULEMODEL", &QRXDBSetup::ivRuleModelSize, false},
    {"DM_APPLICATIONDATA", &QRXDBSetup::ivApplDataSize, false},
    {"DM_MININGDATA", &QRXDBSetup::ivMiningDataSize, true},
    {"DM_LOGICALDATASPEC", &QRXDBSetup::ivLogicalDataSpecSize, true},
    {"DM_CLUSSETTINGS", &QRXDBSetup::ivSettingsSize, true},
    {"DM_CLUSBLDTASK", &QRXDBSetup::ivTaskSize, true},
    {"DM_CLASRESULT", &QRXDBSetup::ivResultSize, false},
};

}  // namespace

// Settles each size before the scripts are filled in. A type that is absent keeps the requested
// size, and so does one that already matches. A differing type keeps its existing size with a
// warning, except that the result types are dropped where possible, so that they can be made anew.
short QRXDBSetup::checkTypeSizes() {
  short rc = 0;
  for (int i = 0; i < 10 && rc >= 0; ++i) {
    const TypeSize& t = kTypeSizes[i];
    int exists = 0;
    const int32_t size = t.structured ? structuredTypeSize(t.name, exists, rc)
                                      : distinctTypeSize(t.name, exists, rc);
    if (rc < 0) break;
    if (!exists) continue;
    ivExistingSizes[i] = size;
    int32_t& requested = this->*t.requested;
    trace(QRX_MODELING, QRXTRC_BASIC,
          std::string(t.name) + " old size: " + std::to_string(size) +
              " new size: " + std::to_string(requested));
    if (size == requested) continue;
    const bool result = i == 9;
    if (result) {
      short drop = 0;
      for (const char* statement : kDropResultTypes) {
        drop = cliExecute(QRXString(statement), 0);
        if (drop < 0) break;
      }
      if (drop >= 0) continue;  // the scripts re-create them with the new size
      // A refused drop does not end the check. The result type is then handled like the others: a
      // warning, and the existing size is kept.
      rc = 0;
    }
    ivWarnings = 1;
    const std::string existing = std::to_string(size);
    const std::string wanted = std::to_string(requested);
    err() << '\n'
          << console(QRXMsg::getFullMessage(kSizeDiffers.number, QRX_SEV_WARNING, t.name,
                                            existing.c_str(), wanted.c_str()))
          << '\n';
    // The member takes the size found, so the generated statements agree with the type in the
    // database. With 1000 in the catalog and 2000 requested, the warning names both and the
    // scripts get 1000.
    requested = size;
  }
  return rc;
}

// Takes over the sizes found in the catalog without comparing or warning; types that do not exist
// leave their members as they were. After a failed query it returns at once, with the members
// handled before it already changed.
short QRXDBSetup::adoptExistingTypeSizes() {
  static const int kOrder[10] = {0, 1, 2, 3, 4, 5, 6, 9, 7, 8};
  short rc = 0;
  for (int i : kOrder) {
    const TypeSize& t = kTypeSizes[i];
    int exists = 0;
    const int32_t size = t.structured ? structuredTypeSize(t.name, exists, rc)
                                      : distinctTypeSize(t.name, exists, rc);
    if (rc < 0) return rc;
    if (exists) this->*t.requested = size;
  }
  return rc;
}

// --- routines ----------------------------------------------------------------------

std::string qrxDbCatalogName(const std::string& name) {
  // A part counts as ordinary when it can be written without quotes: 1 to 128 characters, starting
  // with an upper-case letter or underscore, then upper-case letters, digits or underscores. Lower
  // case does not qualify, because an unquoted name is folded and would no longer match the
  // catalog.
  const auto ordinary = [](const std::string& part) {
    if (part.empty() || part.size() > 128) return false;
    if (!((part[0] >= 'A' && part[0] <= 'Z') || part[0] == '_')) return false;
    for (char c : part)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
  };
  const auto one = [&ordinary](const std::string& part) {
    if (ordinary(part)) return part;
    std::string out = "\"";
    for (char c : part) {
      // A quote inside a quoted name is written twice, so a"b becomes "a""b".
      if (c == '"') out += '"';
      out += c;
    }
    return out + "\"";
  };
  // Splits at the first dot and quotes the two parts separately: QRXMX.myFunc becomes
  // QRXMX."myFunc". Quoting the whole would make it one name that contains a dot.
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return one(name);
  return one(name.substr(0, dot)) + "." + one(name.substr(dot + 1));
}

// Reports functions that views, triggers, indexes or constraints depend on. It drops nothing; the
// queries of dropRoutines leave these functions out for the same reason.
short QRXDBSetup::dropDependingCheck() {
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  short rc = 0;
  if (!checkStatementHandle(stmt, rc)) return rc;
  trace(QRX_TARNEXCLI, QRXTRC_BASIC, kDependingQuery);
  // The buffers are one byte longer than the 300 passed to BindCol and start zeroed, so the text
  // always has an end.
  char full[301] = {0};
  char specific[301] = {0};
  SQLLEN i1 = 0;
  SQLLEN i2 = 0;
  const std::string query = sqlFor(kDependingQuery);
  rc = cliCheckError(QRXCli::ExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.c_str())), SQL_NTS),
                     SQL_HANDLE_STMT, stmt, 0, nullptr);
  if (rc >= 0)
    rc = cliCheckError(QRXCli::BindCol(stmt, 1, SQL_C_CHAR, full, 300, &i1), SQL_HANDLE_STMT,
                       stmt, 0, nullptr);
  if (rc >= 0)
    rc = cliCheckError(QRXCli::BindCol(stmt, 2, SQL_C_CHAR, specific, 300, &i2), SQL_HANDLE_STMT,
                       stmt, 0, nullptr);
  while (rc >= 0 && QRXCli::Fetch(stmt) == SQL_SUCCESS) {
    const std::string f = strip(full);
    const std::string s = strip(specific);
    trace(QRX_MODELING, QRXTRC_BASIC, f + ", " + s + " has depending objects");
    // This is the exact opposite of the condition under which runStatements calls rewriteDdl. The
    // user is warned when no ALTER will follow for these functions; otherwise the trace entry is
    // enough.
    if ((!ivScoringEnabled && !ivModelingEnabled) || ivTarnexVersion < 8.0) {
      ivWarnings = 1;
      err() << '\n'
            << console(QRXMsg::getFullMessage(kDependingObjects.number, QRX_SEV_WARNING,
                                              f.c_str(), s.c_str()))
            << '\n';
    }
  }
  return freeStatement(stmt, rc);
}

// Repeats until a pass finds no method and no function to drop. The queries skip routines that
// another routine uses, so if F calls G, the first pass drops F and a later one finds G free.
// Procedures come last and need one pass, as their query has no such filter.
short QRXDBSetup::dropRoutines() {
  short rc = 0;
  bool again = true;
  while (again && rc >= 0) {
    again = false;
    std::vector<QRXString> specific;
    std::vector<QRXString> subject;
    trace(QRX_TARNEXCLI, QRXTRC_BASIC, kMethodsQuery);
    rc = cliQueryColumns(QRXString(kMethodsQuery), specific, subject);
    for (size_t i = 0; rc >= 0 && i < specific.size(); ++i) {
      again = true;
      const std::string name = qrxDbCatalogName(str(specific[i]));
      // A method has a body and a specification within its type. The body goes first, and the
      // result of that drop is ignored, as there may be none; the ALTER TYPE that removes the
      // specification decides whether the loop goes on.
      cliExecute(qstr("DROP SPECIFIC METHOD QRXMX." + name), 0);
      rc = cliExecute(qstr("ALTER TYPE QRXMX." + qrxDbCatalogName(str(subject[i])) +
                           " DROP SPECIFIC METHOD " + name),
                      0);
    }
    if (rc < 0) break;
    std::vector<QRXString> functions;
    trace(QRX_TARNEXCLI, QRXTRC_BASIC, kFunctionsQuery);
    rc = cliQueryColumn(QRXString(kFunctionsQuery), functions);
    for (size_t i = 0; rc >= 0 && i < functions.size(); ++i) {
      again = true;
      rc = cliExecute(qstr("DROP SPECIFIC FUNCTION " + qrxDbCatalogName(str(functions[i]))), 0);
    }
  }
  if (rc < 0) return rc;
  std::vector<QRXString> procedures;
  trace(QRX_TARNEXCLI, QRXTRC_BASIC, kProceduresQuery);
  rc = cliQueryColumn(QRXString(kProceduresQuery), procedures);
  for (size_t i = 0; rc >= 0 && i < procedures.size(); ++i)
    rc = cliExecute(qstr("DROP SPECIFIC PROCEDURE " + qrxDbCatalogName(str(procedures[i]))), 0);
  return rc;
}

// --- ALTER statements from CREATE statements --------------------------------------

QRXString QRXDBSetup::stripParameterNames(const QRXString& signature) {
  // Reduces each parameter to its type, since an ALTER identifies a routine by its types.
  // "QRXMX.F(a INTEGER, b CHAR(8) FOR BIT DATA)" becomes "QRXMX.F(INTEGER, CHAR(8) FOR BIT DATA)".
  // A signature without a parameter list, or with an empty one, comes back unchanged.
  const std::string s = str(signature);
  const size_t open = s.find('(');
  // The first opening and the last closing parenthesis enclose the list, so lengths such as
  // CHAR(8) stay inside it. Callers must cut off later text that has parentheses of its own.
  const size_t close = s.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return signature;
  const std::string inner = s.substr(open + 1, close - open - 1);
  if (strip(inner).empty()) return signature;
  std::string joined;
  size_t start = 0;
  for (;;) {
    const size_t comma = inner.find(',', start);
    const std::string piece =
        strip(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    std::string kept;
    if (piece.find("FOR BIT DATA") != std::string::npos) {
      const std::vector<std::string> w = words(piece);
      // The last three words are FOR, BIT and DATA, so the type is the fourth from the end.
      kept = (w.size() >= 4 ? w[w.size() - 4] : std::string()) + " FOR BIT DATA";
    } else {
      kept = lastWord(piece);
    }
    joined += (joined.empty() && start == 0 ? "" : ", ") + kept;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return qstr(s.substr(0, open + 1) + joined + s.substr(close));
}

// Copies the fencing and thread options of the CREATE to the ALTER; an option the CREATE does not
// name is not added.
void QRXDBSetup::appendRoutineOptions(QRXString& alter, const QRXString& create) {
  const std::string c = str(create);
  std::string a = str(alter);
  // The negated form is tested first because "NOT FENCED" also contains "FENCED"; the same goes
  // for THREADSAFE below.
  if (c.find("NOT FENCED") != std::string::npos)
    a += " NOT FENCED";
  else if (c.find("FENCED") != std::string::npos)
    a += " FENCED";
  if (c.find("NOT THREADSAFE") != std::string::npos)
    a += " NOT THREADSAFE";
  else if (c.find("THREADSAFE") != std::string::npos)
    a += " THREADSAFE";
  alter = qstr(a);
}

namespace {

// From the first "EXTERNAL NAME " up to and including the quote before the
// first "' " after it (or the rest when there is none).
std::string externalNamePart(const std::string& s) {
  const size_t at = s.find("EXTERNAL NAME ");
  if (at == std::string::npos) return std::string();
  const size_t end = s.find("' ", at);
  return end == std::string::npos ? s.substr(at) : s.substr(at, end + 1 - at);
}

}  // namespace

// Recognizes four kinds of routine statement by their text and executes the matching ALTER. This
// gives a routine that was already there the external name or options the script asks for. Other
// statements, and those whose expected parts are not found, return 0 and execute nothing.
short QRXDBSetup::rewriteDdl(const QRXString& statement) {
  const std::string s = str(statement);
  const auto has = [&s](const char* t) { return s.find(t) != std::string::npos; };
  QRXString alter;
  if (has("CREATE FUNCTION") && has("EXTERNAL NAME")) {
    // The signature runs from the schema name up to RETURNS and keeps the blank before that word,
    // which then separates it from the external name appended.
    const size_t from = s.find("QRXMX");
    const size_t to = from == std::string::npos ? std::string::npos : s.find("RETURNS", from);
    if (from == std::string::npos || to == std::string::npos) return 0;
    alter = qstr("ALTER FUNCTION " + str(stripParameterNames(qstr(s.substr(from, to - from)))) +
                 externalNamePart(s));
    appendRoutineOptions(alter, statement);
  } else if (has("ADD METHOD") && has("LANGUAGE C")) {
    // Here the statement is itself an ALTER TYPE, so its head is kept and ADD becomes ALTER. It
    // takes the options but no external name; that comes with the CREATE METHOD handled below.
    const size_t to = s.find("RETURNS");
    std::string head = str(stripParameterNames(qstr(s.substr(0, to))));
    // The search resumes 7 characters on, the length of the inserted " ALTER ".
    for (size_t at = head.find(" ADD "); at != std::string::npos; at = head.find(" ADD ", at + 7))
      head.replace(at, 5, " ALTER ");
    alter = qstr(head);
    appendRoutineOptions(alter, statement);
  } else if (has("CREATE METHOD") && has("EXTERNAL NAME")) {
    // 14 is the length of "CREATE METHOD" plus the blank after it.
    const size_t from = s.find("CREATE METHOD") + 14;
    const size_t to = s.find("EXTERNAL NAME ");
    if (to == std::string::npos || from > to) return 0;
    alter = qstr("ALTER METHOD " + str(stripParameterNames(qstr(s.substr(from, to - from)))) +
                 externalNamePart(s));
  } else if (has("CREATE PROCEDURE") && has("EXTERNAL NAME")) {
    // A procedure has no RETURNS, so the last closing parenthesis marks the end of its signature.
    // One more character is taken, the blank that separates it from the external name.
    const size_t from = s.find("QRXMX");
    const size_t close = s.rfind(')');
    if (from == std::string::npos || close == std::string::npos || close < from) return 0;
    alter = qstr("ALTER PROCEDURE " +
                 str(stripParameterNames(qstr(s.substr(from, close + 2 - from)))) +
                 externalNamePart(s));
    appendRoutineOptions(alter, statement);
  } else {
    return 0;
  }
  return cliExecute(alter, 1);
}
