// QRXDBSetup: the tool object of the database enablement programs
// qrxenabledb, qrxDisableDB and qrxCheckDB (one body, three entry points).
//
// A program builds one object, parses its command line into it, connects
// through the call-level interface (QRXCli) and runs its flow: catalog
// probes, configuration through the administrative interface (sqladm.h),
// type sizes, routine drops and the set-up scripts, then one final text.
// Every step returns a status (negative: failure, reported once through
// the error object of QRXDMBase) and stops the flow at the first failure.
//
// Console output goes to the streams given by setStreams (standard output,
// error and input by default). The password is handed only to the
// call-level and administrative interfaces; it is never traced, printed or
// kept in a connection text.
//
// Thread safety: one thread (the programs are single-threaded).
#ifndef QRX_DBSETUP_H
#define QRX_DBSETUP_H

#include <cstdint>
#include <iosfwd>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "QRXCli.h"
#include "QRXDMBase.h"
#include "QRXString.h"

struct sqlca;

enum QRXDBSetupMode : int32_t {
  QRX_DBSETUP_ENABLE = 0,
  QRX_DBSETUP_DISABLE = 1,
  QRX_DBSETUP_CHECK = 2
};

// The SQL dialect of the connected database, from the product name the
// connection reports. The tool's texts are TARNEX SQL; the catalog listing
// has a form for the other two, and on an SQLite file the objects of a
// schema S are the file's objects named S_ (see qrxDbSqliteNames).
enum class QRXDbDialect { TARNEX, POSTGRES, SQLITE };

class QRXDBSetup : public QRXDMBase {
 public:
  QRXDBSetup(short& rc, const char* programName);
  ~QRXDBSetup() override;
  QRXDBSetup(const QRXDBSetup&) = delete;
  QRXDBSetup& operator=(const QRXDBSetup&) = delete;

  // Tests: where console text goes and answers come from (not owned).
  void setStreams(std::ostream* out, std::ostream* err, std::istream* in);
  // Tests: the directory taken for the running program's (with its final
  // separator); empty: the directory of /proc/self/exe.
  void setProgramDirectory(const QRXString& dir) { mvProgramDirectory = dir; }

  // --- command lines -----------------------------------------------
  // argv is not const: a password given on the command line is blanked in
  // the argument area once copied.
  short parseEnableArgs(int argc, char** argv);
  short parseDisableArgs(int argc, char** argv);
  short parseCheckArgs(int argc, char** argv);
  static int32_t parseSizeValue(const char* text, short& rc);
  bool askCreateTables();
  bool askDropSampleTables(const QRXString& tables);
  short enableDatabase();
  short disableDatabase();
  QRXString enableStatusMessage();
  QRXString disableStatusMessage();
  QRXString enableFailureMessage();
  QRXString disableFailureMessage();
  QRXString modeName() const;
  int exitCode(short status) const;

  // --- connection and statements -----------------------------------
  short cliOpen();
  short cliAllocHandles();
  short cliConnect();
  short cliDisconnect();
  short cliDisconnectOnly();
  short cliReleaseHandles();
  short cliCommit();
  short cliRollback();
  short cliExecute(const QRXString& statement, int tolerate);
  int32_t cliQueryCount(const QRXString& query, short& rc);
  short cliQueryColumn(const QRXString& query, std::vector<QRXString>& list);
  short cliQueryColumns(const QRXString& query, std::vector<QRXString>& list1,
                        std::vector<QRXString>& list2);
  // The component's version, defaultValue where the version table gives
  // none; a login that may not read the table sets *status to -2 with
  // message 8986 (when status is given).
  QRXString cliLookupVersionSring(const QRXString& key, const QRXString& defaultValue,
                                  short* status = nullptr);
  short cliCheckError(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, int tolerate,
                      const char* statement);
  static QRXString consoleCodePage();
  // The statements executed so far in this process (the progress dots).
  static int32_t statementCounter();
  static void resetStatementCounter();

  // --- configuration, sizes, routines -----------------------------
  short updateDbCfg();
  bool askChangeDbCfg(const char* name, uint32_t current, uint32_t minimum);
  short updateDbCfgValue(uint16_t token, uint32_t value);
  short adminFailure(const sqlca& ca);
  short checkUdfMemory();
  int32_t distinctTypeSize(const char* typeName, int& exists, short& rc);
  int32_t structuredTypeSize(const char* typeName, int& exists, short& rc);
  short checkTypeSizes();
  short adoptExistingTypeSizes();
  short dropDependingCheck();
  short dropRoutines();
  short rewriteDdl(const QRXString& statement);
  static QRXString stripParameterNames(const QRXString& signature);
  static void appendRoutineOptions(QRXString& alter, const QRXString& create);

  // --- probes and report ------------------------------------------
  short checkDatabase(QRXDBSetupMode mode);
  QRXString findBinDir(short& rc);
  bool isScoringTarnexInstalled();
  bool isModelingInstalled();
  bool isAnyScoringProductInstalled();
  bool isScoringEnabled(short& rc);
  bool isModelingEnabled(short& rc);
  bool isFenced(short& rc);
  bool isFencedWithLocator(short& rc);
  bool isUnfencedWithLocator(short& rc);
  bool findMiningObjectTables(short& rc);
  // On an SQLite file: fails, naming them, when functions recorded in the
  // catalog are not on the connection.
  short verifyRecordedFunctions();
  // After a failed first catalog probe: when the catalog views are missing
  // or may not be read, the database's text is printed and an error says
  // which file to run or which right to grant. Returns rc.
  short explainCatalogFailure(short rc);
  QRXString sampleTablesWithRows(short& rc);
  static int isMigrationOptional(const QRXString& current, const QRXString& installed);
  short showCatalog();
  QRXString reportStatus();

  // --- set-up scripts ---------------------------------------------
  short runEnableScripts();
  short runDisableScripts();
  // Script lists in their order, each loaded when its condition holds; the
  // statements of all of them substituted and run.
  struct ScriptList {
    const char* const* files;
    bool load;
  };
  short runScriptLists(const ScriptList* lists, size_t count);
  short loadScripts(const char* const* scripts, std::vector<QRXString>& statements);
  short processDefine(const std::string& line);
  void initMacroTable();
  short substituteMacros(std::vector<QRXString>& statements);
  short runStatements(const std::vector<QRXString>& statements);
  short dropSchema();
  // The routines of schema QRXMX still there after the disable scripts,
  // with what depends on them, into mvLeftRoutines.
  short findLeftRoutines();

  // Members, in the order and with the initial values of the tool's data
  // model; public so that the programs' steps and their tests read them.
  std::new_handler ivPrevNewHandler;
  QRXString ivDbName;
  QRXString ivUser;
  QRXString ivPassword;
  SQLHANDLE ivEnvHandle;
  SQLHANDLE ivConnHandle;
  int ivConnected;
  int32_t ivClusModelSize;
  int32_t ivClasModelSize;
  int32_t ivRegModelSize;
  int32_t ivRuleModelSize;
  int32_t ivApplDataSize;
  int32_t ivMiningDataSize;
  int32_t ivLogicalDataSpecSize;
  int32_t ivSettingsSize;
  int32_t ivTaskSize;
  int32_t ivResultSize;
  int ivFenced;
  int ivTables;
  int ivTablesGiven;
  int ivDbCfg;
  int ivDbCfgGiven;
  int ivUnfencedWithLocator;
  int ivFencedWithLocator;
  int ivShowDetail;
  QRXString ivBinDir;
  int ivScoringInstalled;
  int ivModelingInstalled;
  int ivScoringEnabled;
  QRXString ivScoringVersion;
  int ivModelingEnabled;
  QRXString ivModelingVersion;
  int32_t ivExistingSizes[10];
  double ivTarnexVersion;
  int ivHasMiningTables;
  int ivWarnings;
  std::map<QRXString, QRXString> ivExternalNames;
  std::map<QRXString, QRXString> ivVariables;
  std::vector<QRXString> ivMiningTables;

 private:
  // A yes/no prompt: true for yes; the end of the input is taken as no.
  bool askYesNo(const QRXString& prompt);
  std::ostream& out() { return *mvOut; }
  std::ostream& err() { return *mvErr; }
  // The statement as the connected database takes it.
  std::string sqlFor(const std::string& text) const;
  // Text of the catalog in the console's code page.
  std::string console(const QRXString& text) const;
  void trace(QRX_Component component, int level, const std::string& line) const;
  bool checkStatementHandle(SQLHANDLE& stmt, short& rc);
  short freeStatement(SQLHANDLE stmt, short rc);

  std::ostream* mvOut;
  std::ostream* mvErr;
  std::istream* mvIn;
  QRXString mvProgramName;
  QRXString mvProgramDirectory;
  QRXDbDialect mvDialect;
  // "QRXMX.F (a view depends on it)": what a disable could not drop.
  std::vector<std::string> mvLeftRoutines;
};

// A name from the catalog as it goes into a statement: an ordinary
// upper-case identifier stays as it is, any other is delimited ("" for ");
// a qualified name is split at its first dot.
std::string qrxDbCatalogName(const std::string& name);

// The dialect of a product name as SQLGetInfo(SQL_DBMS_NAME) reports it;
// any other name is TARNEX.
QRXDbDialect qrxDbDialectOf(const std::string& productName);

// A statement for an SQLite file: every name qualified by the schema QRXMX
// or SYSVIEWS (in any case, plain or delimited) becomes the one name
// schema_object; text in literals and other qualified names (a.column)
// stay. "DROP TYPE QRXMX.T" becomes the removal of T's catalog row.
std::string qrxDbSqliteNames(const std::string& statement);

// The whole run of one program over argc and argv; the exit status.
int qrxEnableDbMain(int argc, char** argv);
int qrxDisableDbMain(int argc, char** argv);
int qrxCheckDbMain(int argc, char** argv);

#endif
