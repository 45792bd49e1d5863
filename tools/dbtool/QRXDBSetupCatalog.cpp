// What the tool finds before it changes anything: its own directory and
// scripts, the objects the database holds and how they were registered,
// the tables with columns of the system's types; and the check report.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "QRXDBSetup.h"
#include "QRXDBSetupTexts.h"
#include "QRXTrace.h"

using namespace qrxdb;

namespace {

// Takes stock of the installation and the database, then puts the result into words. checkDatabase
// drives the work: it settles the tool's directory, probes for product files and catalog entries,
// runs the checks the chosen mode needs and commits. Findings stay in the object's iv fields, so
// the directory must be known before the file probes, and the enabled flags before the checks that
// depend on them. A negative short means failure and stops the sequence. showCatalog lists the
// database objects in detail, while reportStatus builds the closing text from the stored fields
// without a further query.
std::string str(const QRXString& s) { return std::string(s.c_str(), s.length()); }
QRXString qstr(const std::string& s) { return QRXString(s.c_str(), static_cast<uint32_t>(s.size())); }

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

// A directory given in mvProgramDirectory wins and is used as it stands. It must end in a slash,
// because file names are appended to it directly. rc is written only on failure, so the caller
// sets it to 0 first.
QRXString QRXDBSetup::findBinDir(short& rc) {
  std::string dir = str(mvProgramDirectory);
  if (dir.empty()) {
    // The running program's own file: what the Windows path search finds
    // for the name the tool was started under.
    char path[PATH_MAX + 1] = {0};
    const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    // readlink adds no terminator, hence the spare byte beyond PATH_MAX and the explicit zero. The
    // slash is kept: /opt/x/bin/tool gives /opt/x/bin/.
    if (n > 0) {
      path[n] = '\0';
      const std::string p(path);
      const size_t slash = p.find_last_of('/');
      if (slash != std::string::npos) dir = p.substr(0, slash + 1);
    }
  }
  if (dir.empty()) {
    rc = -2;
    const std::string name = str(mvProgramName);
    exception(QRX_SEV_ERROR, QRX_MODELING, kFileMissing.number, name.c_str());
    return QRXString();
  }
  ivBinDir = qstr(dir);
  trace(QRX_MODELING, QRXTRC_BASIC, "QRXMX_BIN_DIR: " + dir);
  return ivBinDir;
}

bool QRXDBSetup::isScoringTarnexInstalled() {
  ivScoringInstalled = fileExists(str(ivBinDir) + kScoringMarker);
  trace(QRX_MODELING, QRXTRC_BASIC,
        std::string("isScoringTarnexInstalled: ") + (ivScoringInstalled ? "Y" : "N"));
  return ivScoringInstalled != 0;
}

bool QRXDBSetup::isModelingInstalled() {
  ivModelingInstalled = fileExists(str(ivBinDir) + kModelingMarker);
  trace(QRX_MODELING, QRXTRC_BASIC,
        std::string("isModelingInstalled: ") + (ivModelingInstalled ? "Y" : "N"));
  return ivModelingInstalled != 0;
}

// One marker file is enough; they are tried in turn until one is found. The paths start from
// ivBinDir, so findBinDir must have run. Only the first test changes ivScoringInstalled.
bool QRXDBSetup::isAnyScoringProductInstalled() {
  if (isScoringTarnexInstalled()) return true;
  const std::string dir = str(ivBinDir);
  if (fileExists(dir + "qrx_setup.sql")) {
    trace(QRX_MODELING, QRXTRC_BASIC,
          "isAnyScoringProductInstalled: found Scoring Oracle qrx_setup.sql");
    return true;
  }
  if (fileExists(dir + "../java/qrxscore.jar")) {
    trace(QRX_MODELING, QRXTRC_BASIC,
          "isAnyScoringProductInstalled: found Scoring Java Beans qrxscore.jar");
    return true;
  }
  return false;
}

namespace {

const char* yn(bool b) { return b ? "Y" : "N"; }

}  // namespace

// Only a count of exactly 1 means yes. cliQueryCount gives 0 on failure, so a failed probe sets
// nothing, and a flag set earlier stays set. The version lookup can still turn rc negative after
// the flag is 1, so callers test rc before they trust the result.
bool QRXDBSetup::isScoringEnabled(short& rc) {
  const int32_t count = cliQueryCount(QRXString(kProbeScoring), rc);
  trace(QRX_MODELING, QRXTRC_BASIC, std::string("isScoringEnabled: ") + yn(count == 1));
  if (rc >= 0 && count == 1) {
    ivScoringEnabled = 1;
    ivScoringVersion = cliLookupVersionSring(QRXString(kScoringKey), QRXString(kDefaultVersion), &rc);
  }
  return ivScoringEnabled != 0;
}

// Works as isScoringEnabled does, with its own probe, key and fields. cliCheckError also reads
// both enabled flags when it decides whether a tolerated error is shown as a warning.
bool QRXDBSetup::isModelingEnabled(short& rc) {
  const int32_t count = cliQueryCount(QRXString(kProbeModeling), rc);
  trace(QRX_MODELING, QRXTRC_BASIC, std::string("isModelingEnabled: ") + yn(count == 1));
  if (rc >= 0 && count == 1) {
    ivModelingEnabled = 1;
    ivModelingVersion =
        cliLookupVersionSring(QRXString(kModelingKey), QRXString(kDefaultVersion), &rc);
  }
  return ivModelingEnabled != 0;
}

// Unlike the two locator probes, this one overwrites its flag on each call. A failed count
// therefore stores 0, and only rc tells it from a true no.
bool QRXDBSetup::isFenced(short& rc) {
  const int32_t count = cliQueryCount(QRXString(kProbeFenced), rc);
  ivFenced = count == 1 ? 1 : 0;
  trace(QRX_MODELING, QRXTRC_BASIC, std::string("isFenced: ") + yn(ivFenced));
  return ivFenced != 0;
}

bool QRXDBSetup::isFencedWithLocator(short& rc) {
  const int32_t count = cliQueryCount(QRXString(kProbeFencedWithLocator), rc);
  if (count > 0) ivFencedWithLocator = 1;
  trace(QRX_MODELING, QRXTRC_BASIC, std::string("isFencedWithLocator: ") + yn(count > 0));
  return ivFencedWithLocator != 0;
}

bool QRXDBSetup::isUnfencedWithLocator(short& rc) {
  const int32_t count = cliQueryCount(QRXString(kProbeUnfencedWithLocator), rc);
  if (count == 1) ivUnfencedWithLocator = 1;
  trace(QRX_MODELING, QRXTRC_BASIC, std::string("isUnfencedWithLocator: ") + yn(count == 1));
  return ivUnfencedWithLocator != 0;
}

bool QRXDBSetup::findMiningObjectTables(short& rc) {
  // cliQueryColumn appends to its list, so without the clear a second call would name the tables
  // twice.
  ivMiningTables.clear();
  rc = cliQueryColumn(QRXString(kMiningTablesQuery), ivMiningTables);
  ivHasMiningTables = ivMiningTables.empty() ? 0 : 1;
  return ivHasMiningTables != 0;
}

// Adds an explanation to a failed catalog query and hands rc back unchanged. cliCheckError raises
// its message with the SQLSTATE as first argument and the driver's text as second, and these are
// read back here, so no other message may be raised in between.
short QRXDBSetup::explainCatalogFailure(short rc) {
  if (rc >= 0 || !QRXMsg::instanceExists()) return rc;
  const std::string state = str(QRXMsg::getLastMessageArg1());
  const std::string text = str(QRXMsg::getLastMessageArg2());
  // 42P01 is PostgreSQL's state for an undefined table and 42S02 the ODBC one. SQLite is
  // recognised by its text, where the name reads sysviews_ because qrxDbSqliteNames joins schema
  // and table. A refused privilege counts only if the text names sysviews.
  const bool missing = state == "42P01" || state == "42S02" ||
                       text.find("no such table: sysviews_") != std::string::npos;
  const bool noRight = state == "42501" && text.find("sysviews") != std::string::npos;
  if (!missing && !noRight) return rc;
  const QRXString database = getErrorMsg();
  err() << '\n' << str(database) << '\n';
  const std::string name = str(ivDbName);
  const std::string file = str(ivBinDir) + "qrxsysviews.sql";
  if (missing)
    exception(QRX_SEV_ERROR, QRX_MODELING, kCatalogMissing.number, name.c_str(), file.c_str());
  else
    exception(QRX_SEV_ERROR, QRX_MODELING, kCatalogNoRight.number, name.c_str());
  return rc;
}

// Dialects other than SQLite pass with 0 and no query. For SQLite any row is an error: the names
// are joined with commas into one message, and the -2 ends checkDatabase.
short QRXDBSetup::verifyRecordedFunctions() {
  if (mvDialect != QRXDbDialect::SQLITE) return 0;
  std::vector<QRXString> missing;
  const short rc = cliQueryColumn(QRXString(kMissingFunctionsQuery), missing);
  if (rc < 0 || missing.empty()) return rc;
  std::string list;
  for (const QRXString& name : missing) list += (list.empty() ? "" : ", ") + str(name);
  const std::string name = str(ivDbName);
  exception(QRX_SEV_ERROR, QRX_MODELING, kFunctionsMissing.number, name.c_str(), list.c_str());
  return -2;
}

// Looks only at tables in ivMiningTables whose names begin with QRXMX and returns those that hold
// rows. After a failed count the list is incomplete, so rc has to be tested before the list is
// used.
QRXString QRXDBSetup::sampleTablesWithRows(short& rc) {
  std::string list;
  for (const QRXString& table : ivMiningTables) {
    const std::string name = str(table);
    if (name.compare(0, 5, "QRXMX") != 0) continue;
    const int32_t count = cliQueryCount(qstr("select count(*) from " + qrxDbCatalogName(name)), rc);
    if (rc < 0) break;
    if (count > 0) list += (list.empty() ? "" : ", ") + name;
  }
  return qstr(list);
}

int QRXDBSetup::isMigrationOptional(const QRXString& current, const QRXString& installed) {
  static const struct {
    const char* current;
    const char* installed;
    int optional;
  } kMigrations[] = {{"8.2", "8.1.0.1", 1}, {"8.2", "8.1", 0}, {"8.1.0.1", "8.1", 0}};
  for (const auto& m : kMigrations)
    if (current == m.current && installed == m.installed) return m.optional;
  return 0;
}

short QRXDBSetup::checkDatabase(QRXDBSetupMode mode) {
  short rc = 0;
  findBinDir(rc);
  if (rc < 0) return rc;
  isScoringTarnexInstalled();
  isModelingInstalled();
  isScoringEnabled(rc);
  // This is the first query on the catalog, so a catalog that is absent or closed to this login
  // shows up here.
  if (rc < 0) return explainCatalogFailure(rc);
  isModelingEnabled(rc);
  if (rc < 0) return rc;
  const bool enabled = ivScoringEnabled || ivModelingEnabled;
  if (mode == QRX_DBSETUP_CHECK && enabled) {
    rc = verifyRecordedFunctions();
    if (rc < 0) return rc;
  }
  if (mode == QRX_DBSETUP_CHECK && ivShowDetail && enabled) {
    rc = showCatalog();
    if (rc < 0) return rc;
  }
  if ((mode == QRX_DBSETUP_ENABLE || (mode == QRX_DBSETUP_CHECK && enabled)) &&
      ivTarnexVersion < 8.0) {
    rc = checkUdfMemory();
    if (rc < 0) return rc;
  }
  if ((mode == QRX_DBSETUP_DISABLE || mode == QRX_DBSETUP_CHECK) && enabled) {
    const bool found = findMiningObjectTables(rc);
    if (rc < 0) return rc;
    // When ivTables is not set, the rows decide: if none of the counted tables holds any, the flag
    // is set without a question, else askDropSampleTables gets the names.
    if (mode == QRX_DBSETUP_DISABLE && !ivTables && found) {
      const QRXString withRows = sampleTablesWithRows(rc);
      if (rc < 0) return rc;
      if (withRows.length() == 0)
        ivTables = 1;
      else
        askDropSampleTables(withRows);
    }
    const bool fenced = isFenced(rc);
    if (rc < 0) return rc;
    if (ivScoringEnabled) {
      if (fenced)
        isFencedWithLocator(rc);
      else
        isUnfencedWithLocator(rc);
      if (rc < 0) return rc;
    }
  }
  if (mode == QRX_DBSETUP_ENABLE) {
    rc = dropDependingCheck();
    if (rc >= 0) rc = checkTypeSizes();
    if (rc < 0) return rc;
  }
  if (mode == QRX_DBSETUP_DISABLE) {
    rc = adoptExistingTypeSizes();
    if (rc < 0) return rc;
  }
  // Autocommit is off after cliConnect, so the queries above ran in a transaction. The commit ends
  // it, and its result becomes the result of the check.
  return cliCommit();
}

short QRXDBSetup::showCatalog() {
  const std::string name = str(ivDbName);
  out() << console(QRXMsg::getFullMessage(kCatalogOf.number, QRX_SEV_INFO, name.c_str())) << '\n';
  const auto section = [this](const char* header) { out() << '\n' << header << '\n'; };
  const auto single = [&](const char* header, const std::string& query) -> short {
    std::vector<QRXString> rows;
    const short rc = cliQueryColumn(qstr(query), rows);
    if (rc < 0) return rc;
    if (rows.empty()) return 0;
    section(header);
    for (const QRXString& r : rows) out() << '\t' << str(r) << '\n';
    return 0;
  };
  // The first column is the routine's name, the second a line of detail. The name is printed only
  // at a row whose detail begins with start, so that row must come first for its routine. Rows F
  // with RETURNS and F with PAR#1 give one name and two indented lines.
  const auto routines = [&](const char* header, const std::string& query,
                            const char* start) -> short {
    std::vector<QRXString> first;
    std::vector<QRXString> second;
    const short rc = cliQueryColumns(qstr(query), first, second);
    if (rc < 0) return rc;
    if (first.empty()) return 0;
    section(header);
    for (size_t i = 0; i < first.size(); ++i) {
      const std::string s = str(second[i]);
      if (s.compare(0, std::strlen(start), start) == 0) out() << '\t' << str(first[i]) << '\n';
      out() << "\t\t" << s << '\n';
    }
    return 0;
  };
  const bool tarnex = mvDialect == QRXDbDialect::TARNEX;
  const char* const head = tarnex ? kCatalogFunctionsHead : kCatalogFunctionsHeadPortable;
  const char* const tail = tarnex ? kCatalogFunctionsTail : kCatalogFunctionsTailPortable;
  short rc = single("DISTINCT TYPES:",
                    tarnex ? kCatalogDistinctTypes : kCatalogDistinctTypesPortable);
  if (rc >= 0)
    rc = single("STRUCTURED TYPES:",
                tarnex ? kCatalogStructuredTypes : kCatalogStructuredTypesPortable);
  if (rc >= 0) {
    std::vector<QRXString> tables;
    std::vector<QRXString> columns;
    rc = cliQueryColumns(QRXString(tarnex ? kCatalogTables : kCatalogTablesPortable), tables,
                         columns);
    if (rc >= 0 && !tables.empty()) {
      section("TABLES:");
      for (size_t i = 0; i < tables.size(); ++i) {
        // A new entry starts when the table name differs from the row before, so the query must
        // deliver a table's rows together. Rows (A,X), (A,Y), (B,Z) print as A ( X, Y ) and B ( Z
        // ). A bracket is closed when the next table begins, the last one after the loop.
        const bool first = i == 0 || tables[i] != tables[i - 1];
        if (first) {
          if (i > 0) out() << " ) \n";
          out() << '\t' << str(tables[i]) << " ( " << str(columns[i]);
        } else {
          out() << ", " << str(columns[i]);
        }
      }
      out() << " ) \n";
    }
  }
  if (rc >= 0) rc = single("INDICES:", kCatalogIndexes);
  if (rc >= 0)
    rc = routines("EXTERNAL FUNCTIONS:", std::string(head) + "f.method='N'" + tail, "RETURNS");
  if (rc >= 0)
    rc = routines("EXTERNAL METHODS:", std::string(head) + "f.method='Y'" + tail, "RETURNS");
  // "PAR#1" with its blank: the tenth parameter's "PAR#10" starts no
  // procedure.
  if (rc >= 0)
    rc = routines("STORED PROCEDURES:", tarnex ? kCatalogProcedures : kCatalogProceduresPortable,
                  "PAR#1 ");
  return rc;
}

QRXString QRXDBSetup::reportStatus() {
  const std::string name = str(ivDbName);
  const std::string mode = str(modeName());
  const std::string modeling = str(ivModelingVersion);
  const std::string scoring = str(ivScoringVersion);
  std::string text;
  if (ivModelingEnabled && ivScoringEnabled)
    text = str(QRXMsg::getMessage(kIsEnabledBoth.number, kIsEnabledBoth.text, name.c_str(),
                                  mode.c_str(), modeling.c_str(), scoring.c_str()));
  else if (ivScoringEnabled)
    text = str(QRXMsg::getMessage(kIsEnabledScoring.number, kIsEnabledScoring.text, name.c_str(),
                                  mode.c_str(), scoring.c_str()));
  else if (ivModelingEnabled)
    text = str(QRXMsg::getMessage(kIsEnabledModeling.number, kIsEnabledModeling.text,
                                  name.c_str(), mode.c_str(), modeling.c_str()));
  else
    text = str(QRXMsg::getMessage(kNotEnabled.number, kNotEnabled.text, name.c_str()));
  // Equal versions must be kept out here: isMigrationOptional knows no such pair and would answer
  // 0, which would report a required migration.
  if (ivScoringEnabled && scoring != kEnableVersion) {
    const Message& m = isMigrationOptional(QRXString(kEnableVersion), ivScoringVersion)
                           ? kMigrateRecommended
                           : kMigrateRequired;
    text += "\n" + str(QRXMsg::getMessage(m.number, m.text, kEnableVersion));
  }
  if (ivHasMiningTables && !ivShowDetail) {
    text += "\n\n" + str(QRXMsg::getMessage(kMiningTables.number, kMiningTables.text)) + "\n";
    for (size_t i = 0; i < ivMiningTables.size(); ++i)
      text += (i > 0 ? ", \n" : "") + str(ivMiningTables[i]);
    text += "\n";
  }
  // cliCheckError raises ivWarnings for errors it printed but let pass.
  if (ivWarnings) text += "\n" + str(QRXMsg::getMessage(kCheckWarnings.number, kCheckWarnings.text));
  return qstr(text);
}
