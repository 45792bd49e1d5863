// The tool object's life, its command lines, prompts, final texts and the
// flows of the three programs.
#include "QRXDBSetup.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <unicode/ucnv.h>

#include "QRXAdm.h"
#include "QRXDBSetupTexts.h"
#include "QRXTrace.h"

using namespace qrxdb;

namespace {

std::string str(const QRXString& s) { return std::string(s.c_str(), s.length()); }

// Works on its own copy, so the caller's text stays as it was. The cast to unsigned char is needed
// because toupper is undefined for negative char values, which bytes above 127 can be.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Both sides are folded, so a mixed-case keyword such as ClasModelSize matches in any spelling of
// case.
bool sameWord(const char* a, const char* b) { return upper(a) == upper(b); }

// Text of blanks only must return early, because find_first_not_of then gives npos, which is no
// valid start for substr. For " yes " b is 1 and e is 3, so three characters are kept.
std::string strip(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

QRXDBSetup* gNewHandlerOwner = nullptr;

// A new-handler that returned would make operator new try again, so this one ends in a throw when
// there is no message instance or newHandlerExtended comes back. runProgram catches
// QRXMemoryException around its work steps.
void toolNewHandler() {
  if (QRXMsg::instanceExists()) QRXMsg::newHandlerExtended();
  throw QRXMemoryException();
}

// A whole decimal number, optionally signed, filling the text.
bool wholeNumber(const std::string& text, long long& value) {
  // strtoll sets errno on overflow but does not clear it, hence the reset before the call. It also
  // skips leading blanks by itself, which is why spaces and tabs are searched for separately: " 5"
  // is refused, "-5" is accepted.
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0' && end != text.c_str() &&
         text.find_first_of(" \t") == std::string::npos;
}

// The password typed on the terminal without echo (standard input when it
// is no terminal); false at the end of the input.
bool readHiddenPassword(std::string& password) {
  // The echo is switched on the standard input descriptor and the line is read from std::cin, so
  // streams given by setStreams play no part here. The old settings are written back only if
  // tcgetattr filled them.
  const int fd = STDIN_FILENO;
  struct termios old;
  const bool tty = isatty(fd) && tcgetattr(fd, &old) == 0;
  if (tty) {
    struct termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // TCSAFLUSH discards input typed before the echo went off. The prompt goes to standard error,
    // so redirected standard output does not receive it.
    tcsetattr(fd, TCSAFLUSH, &quiet);
    std::cerr << "Password: " << std::flush;
  }
  // The result is kept instead of returned at once, because the terminal must get its echo back at
  // the end of the input too. The line break stands in for the Enter key that was not echoed.
  const bool ok = static_cast<bool>(std::getline(std::cin, password));
  if (tty) {
    tcsetattr(fd, TCSAFLUSH, &old);
    std::cerr << '\n';
  }
  return ok;
}

// Takes the value of user or using; a password is blanked in argv.
bool takeLogin(QRXDBSetup& t, const char* word, char* value) {
  // Any word other than user is treated as the password word, so callers must pass only user or
  // using. False comes back only when a password was to be typed and the input ended; the parsers
  // turn that into -2.
  if (sameWord(word, "user")) {
    t.ivUser = QRXString(value);
    return true;
  }
  if (std::strcmp(value, "-") == 0) {
    std::string typed;
    if (!readHiddenPassword(typed)) return false;
    t.ivPassword = QRXString(typed.c_str(), static_cast<uint32_t>(typed.size()));
    // Writing through a volatile pointer keeps the compiler from dropping the stores to a string
    // that is about to die. It must follow the assignment to ivPassword, which needs the text.
    volatile char* p = typed.empty() ? nullptr : &typed[0];
    for (size_t i = 0; p && i < typed.size(); ++i) p[i] = '\0';
    return true;
  }
  t.ivPassword = QRXString(value);
  // Overwrites the argument in place up to its terminating zero, so its length stays visible but
  // its text does not. The argument can't be read again after this.
  volatile char* p = value;
  while (*p) *p++ = ' ';
  return true;
}

}  // namespace

// The base is built first and may set rc. The tool's new-handler is installed as the first member
// is initialised, and the destructor puts the previous one back, so tool objects must be destroyed
// in the reverse order of their creation.
QRXDBSetup::QRXDBSetup(short& rc, const char* programName)
    : QRXDMBase(rc, QRX_CALL_DBTOOL, QRXString(programName ? programName : ""), QRXLocale(),
                consoleCodePage(), QRXCallId()),
      ivPrevNewHandler(std::set_new_handler(toolNewHandler)),
      ivEnvHandle(SQL_NULL_HANDLE),
      ivConnHandle(SQL_NULL_HANDLE),
      ivConnected(0),
      ivClusModelSize(10485760),
      ivClasModelSize(10485760),
      ivRegModelSize(10485760),
      ivRuleModelSize(10485760),
      ivApplDataSize(512000),
      ivMiningDataSize(153600),
      ivLogicalDataSpecSize(204800),
      ivSettingsSize(307200),
      ivTaskSize(512000),
      ivResultSize(2048),
      ivFenced(1),
      ivTables(0),
      ivTablesGiven(0),
      ivDbCfg(0),
      ivDbCfgGiven(0),
      ivUnfencedWithLocator(0),
      ivFencedWithLocator(0),
      ivShowDetail(0),
      ivScoringInstalled(0),
      ivModelingInstalled(0),
      ivScoringEnabled(0),
      ivModelingEnabled(0),
      ivTarnexVersion(0.0),
      ivHasMiningTables(0),
      ivWarnings(0),
      mvOut(&std::cout),
      mvErr(&std::cerr),
      mvIn(&std::cin),
      mvProgramName(programName ? programName : ""),
      mvDialect(QRXDbDialect::TARNEX) {
  gNewHandlerOwner = this;
  // The slot number is the only key to ivExistingSizes: ivClasModelSize is slot 0 and
  // ivClusModelSize slot 1, the reverse of their declaration order in the class.
  const int32_t defaults[10] = {ivClasModelSize, ivClusModelSize, ivRegModelSize,
                                ivRuleModelSize, ivApplDataSize, ivMiningDataSize,
                                ivLogicalDataSpecSize, ivSettingsSize, ivTaskSize,
                                ivResultSize};
  for (int i = 0; i < 10; ++i) ivExistingSizes[i] = defaults[i];
  // init runs even after a failed base constructor, but a negative rc from the base is kept so
  // that the first failure is the one reported.
  const short initRc = init();
  if (rc >= 0) rc = initRc;
}

// Also cleans up after a flow that stopped halfway, since runProgram calls cliDisconnect only when
// all earlier steps succeeded.
QRXDBSetup::~QRXDBSetup() {
  if (ivConnected) {
    ivConnected = 0;
    SQLRETURN rc = QRXCli::Disconnect(ivConnHandle);
    // Checked while the connection handle still exists, because the call-level interface reads its
    // diagnostics from that handle.
    cliCheckError(rc, SQL_HANDLE_DBC, ivConnHandle, 0, nullptr);
  }
  // The connection handle goes before the environment handle; an environment can't be freed while
  // connections are allocated in it.
  if (ivConnHandle) QRXCli::FreeHandle(SQL_HANDLE_DBC, ivConnHandle);
  if (ivEnvHandle) QRXCli::FreeHandle(SQL_HANDLE_ENV, ivEnvHandle);
  ivConnHandle = ivEnvHandle = SQL_NULL_HANDLE;
  ivExternalNames.clear();
  ivVariables.clear();
  ivMiningTables.clear();
  if (gNewHandlerOwner == this) gNewHandlerOwner = nullptr;
  std::set_new_handler(ivPrevNewHandler);
}

// A null pointer selects the matching standard stream. The streams are only pointed to, so they
// must outlive their use by the tool.
void QRXDBSetup::setStreams(std::ostream* o, std::ostream* e, std::istream* i) {
  mvOut = o ? o : &std::cout;
  mvErr = e ? e : &std::cerr;
  mvIn = i ? i : &std::cin;
}

// When the conversion to the console's code page fails, the text is returned unconverted, so a
// prompt is still shown.
std::string QRXDBSetup::console(const QRXString& text) const {
  int ok = 0;
  const QRXString converted = text.toCodepage(ok, getCodePage());
  return ok ? str(converted) : str(text);
}

void QRXDBSetup::trace(QRX_Component component, int level, const std::string& line) const {
  QRXTrace& t = QRXTrace::getInstance();
  if (t.getTraceLevel() >= level && t.isComponentActive(component))
    t.trace(line.c_str(), component, static_cast<QRXTRCLVL>(level));
}

// --- command lines ---------------------------------------------------------

int32_t QRXDBSetup::parseSizeValue(const char* text, short& rc) {
  // Sizes are bytes of a 32-bit signed length: 1 to 2,147,483,647 after
  // scaling; 0 keeps the default.
  const auto scaled = [&rc](long long n, long long factor) -> int32_t {
    // Zero passes through with rc untouched, and parseEnableArgs reads it as no size given. The
    // range is tested by division before multiplying: for megabytes the limit is 2147483647 /
    // 1048576 = 2047, so 2047 is accepted and 2048 sets rc to -2.
    if (n == 0) return 0;
    if (n < 0 || n > INT32_MAX / factor) {
      rc = -2;
      return 0;
    }
    return static_cast<int32_t>(n * factor);
  };
  const std::string t = text ? text : "";
  long long n = 0;
  // A number without a unit counts as megabytes: "10" gives 10485760.
  if (wholeNumber(t, n)) return scaled(n, 1048576);
  const std::string u = upper(t);
  const struct {
    char unit;
    long long factor;
  } units[] = {{'M', 1048576}, {'K', 1024}, {'B', 1}};
  // The number is whatever precedes the first unit letter found, and the text after that letter is
  // not looked at. "10MB" stops at M with "10" and gives 10485760; "512K" has no M, stops at K and
  // gives 524288.
  for (const auto& unit : units) {
    const size_t at = u.find(unit.unit);
    if (at != std::string::npos && wholeNumber(u.substr(0, at), n)) return scaled(n, unit.factor);
  }
  rc = -2;
  return 0;
}

short QRXDBSetup::parseEnableArgs(int argc, char** argv) {
  // 23 is the longest full command line: program and database (2), user and using with values (4),
  // one word each for mode, tables and configuration (3), and seven sizes with values (14).
  if (argc < 2 || argc > 23) return -2;
  ivDbName = QRXString(argv[1]);
  ivTablesGiven = ivDbCfgGiven = 0;
  static const char* const kWords[] = {"user",          "using",         "unfenced",
                                       "fenced",        "unfencedl",     "fencedl",
                                       "tables",        "notables",      "dbcfg",
                                       "nodbcfg",       "ClasModelSize", "ClusModelSize",
                                       "RegModelSize",  "RuleModelSize", "ApplDataSize",
                                       "StructSize",    "ResultSize"};
  // Sizes are collected here and applied after the loop, so that neither the word order nor a
  // later unfenced changes the outcome. The slots follow kWords from index 10 on, so the two lists
  // must change together.
  int32_t sizes[7] = {0, 0, 0, 0, 0, 0, 0};
  short rc = 0;
  for (int i = 2; i < argc && rc >= 0; ++i) {
    int word = -1;
    for (int w = 0; w < 17; ++w)
      if (sameWord(argv[i], kWords[w])) {
        word = w;
        break;
      }
    if (word < 0) return -2;
    // Words 0, 1 and 10 to 16 take a value; the cases below step over it with an extra ++i.
    // Inserting a word into kWords shifts these bounds and the case numbers.
    const bool needsValue = word < 2 || word >= 10;
    if (needsValue && i + 1 >= argc) return -2;
    switch (word) {
      case 0:
      case 1:
        if (!takeLogin(*this, argv[i], argv[i + 1])) return -2;
        ++i;
        break;
      case 2: ivFenced = 0; break;
      case 3: ivFenced = 1; break;
      // The mode words can be repeated and the last one decides ivFenced. An earlier locator flag
      // stays set, which does no harm to modeName because it reads only the flag of the chosen
      // mode.
      case 4: ivFenced = 0; ivUnfencedWithLocator = 1; break;
      case 5: ivFenced = 1; ivFencedWithLocator = 1; break;
      case 6: ivTables = 1; ivTablesGiven = 1; break;
      case 7: ivTables = 0; ivTablesGiven = 1; break;
      case 8: ivDbCfg = 1; ivDbCfgGiven = 1; break;
      case 9: ivDbCfg = 0; ivDbCfgGiven = 1; break;
      default:
        sizes[word - 10] = parseSizeValue(argv[i + 1], rc);
        ++i;
        break;
    }
  }
  if (rc < 0) return rc;
  // Unfenced mode raises the four model sizes to 50 MB (50 * 1048576) first, and explicit sizes
  // then override them: "unfenced RegModelSize 20M" gives 20971520 for regression and 52428800 for
  // the other three.
  if (ivFenced == 0) ivClasModelSize = ivClusModelSize = ivRegModelSize = ivRuleModelSize = 52428800;
  if (sizes[0]) ivClasModelSize = sizes[0];
  if (sizes[1]) ivClusModelSize = sizes[1];
  if (sizes[2]) ivRegModelSize = sizes[2];
  if (sizes[3]) ivRuleModelSize = sizes[3];
  if (sizes[4]) ivApplDataSize = sizes[4];
  // StructSize is a single word that sets four sizes at once.
  if (sizes[5]) ivMiningDataSize = ivLogicalDataSpecSize = ivSettingsSize = ivTaskSize = sizes[5];
  if (sizes[6]) ivResultSize = sizes[6];
  trace(QRX_MODELING, QRXTRC_BASIC, "ivFenced:" + std::to_string(ivFenced));
  trace(QRX_MODELING, QRXTRC_BASIC, "ivFencedWithLocator:" + std::to_string(ivFencedWithLocator));
  trace(QRX_MODELING, QRXTRC_BASIC,
        "ivUnfencedWithLocator:" + std::to_string(ivUnfencedWithLocator));
  trace(QRX_MODELING, QRXTRC_BASIC, "ivTables:" + std::to_string(ivTables));
  return 0;
}

short QRXDBSetup::parseDisableArgs(int argc, char** argv) {
  // Seven arguments are the program, the database, tables, and user and using with their values.
  if (argc < 2 || argc > 7) return -2;
  ivDbName = QRXString(argv[1]);
  for (int i = 2; i < argc; ++i) {
    if (sameWord(argv[i], "tables")) {
      ivTables = 1;
    } else if (sameWord(argv[i], "user") || sameWord(argv[i], "using")) {
      if (i + 1 >= argc || !takeLogin(*this, argv[i], argv[i + 1])) return -2;
      ++i;
    } else {
      return -2;
    }
  }
  return 0;
}

short QRXDBSetup::parseCheckArgs(int argc, char** argv) {
  // Leaves the same state as the word nodbcfg of the enable program; this command line has no word
  // to change it.
  ivDbCfg = 0;
  ivDbCfgGiven = 1;
  if (argc < 2 || argc > 8) return -2;
  ivDbName = QRXString(argv[1]);
  // After the database name each option is a pair, so the loop steps by two and a word left
  // without a partner is refused.
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return -2;
    if (sameWord(argv[i], "show")) {
      if (!sameWord(argv[i + 1], "detail")) return -2;
      ivShowDetail = 1;
    } else if (sameWord(argv[i], "user") || sameWord(argv[i], "using")) {
      if (!takeLogin(*this, argv[i], argv[i + 1])) return -2;
    } else {
      return -2;
    }
  }
  return 0;
}

// --- prompts ---------------------------------------------------------------

bool QRXDBSetup::askYesNo(const QRXString& prompt) {
  // The accepted answers come from the message catalog, so they follow its language. Both sides
  // are stripped and folded, and only the whole word counts: any other line, an empty one
  // included, brings the prompt again.
  const std::string yes = upper(strip(str(QRXMsg::getMessage(kYes.number, kYes.text))));
  const std::string no = upper(strip(str(QRXMsg::getMessage(kNo.number, kNo.text))));
  for (;;) {
    out() << console(prompt) << '\n' << std::flush;
    std::string line;
    // Without this exit a closed input would repeat the prompt forever. The word is fetched again
    // because the message shows it in the catalog's own case.
    if (!std::getline(*mvIn, line)) {
      const std::string word = strip(str(QRXMsg::getMessage(kNo.number, kNo.text)));
      out() << console(QRXMsg::getMessage(kNoMoreInput.number, kNoMoreInput.text, word.c_str()))
            << '\n' << std::flush;
      return false;
    }
    const std::string answer = upper(strip(line));
    if (answer == yes) return true;
    if (answer == no) return false;
  }
}

bool QRXDBSetup::askCreateTables() {
  // Either tables or notables on the command line settles the question without a prompt. Otherwise
  // a yes is stored in ivTables, where the later steps can read it.
  if (ivTablesGiven) return ivTables != 0;
  if (askYesNo(QRXMsg::getMessage(kAskTables.number, kAskTables.text))) ivTables = 1;
  return ivTables != 0;
}

bool QRXDBSetup::askDropSampleTables(const QRXString& tables) {
  const std::string name = str(ivDbName);
  const std::string list = str(tables);
  // A no leaves ivTables as it was, so a tables word already given on the command line still makes
  // the result true.
  if (askYesNo(QRXMsg::getMessage(kAskDropTables.number, kAskDropTables.text, name.c_str(),
                                  list.c_str())))
    ivTables = 1;
  return ivTables != 0;
}

// --- work steps ----------------------------------------------------------------

short QRXDBSetup::enableDatabase() {
  // Each step runs only if the one before it succeeded. The enabled flags, which choose the final
  // text, are set from the installed products once the scripts and the function check have passed.
  short rc = checkDatabase(QRX_DBSETUP_ENABLE);
  if (rc >= 0) rc = dropRoutines();
  if (rc >= 0) rc = runEnableScripts();
  if (rc >= 0) rc = verifyRecordedFunctions();
  if (rc >= 0) {
    if (ivModelingInstalled) ivModelingEnabled = 1;
    if (ivScoringInstalled) ivScoringEnabled = 1;
    rc = cliCommit();
  }
  // Also reached when the commit itself fails. The rollback's own status is dropped so that the
  // caller sees the first failure.
  if (rc < 0) cliRollback();
  return rc;
}

short QRXDBSetup::disableDatabase() {
  short rc = checkDatabase(QRX_DBSETUP_DISABLE);
  if (rc >= 0) rc = runDisableScripts();
  if (rc >= 0) rc = cliCommit();
  if (rc < 0) cliRollback();
  return rc;
}

QRXString QRXDBSetup::modeName() const {
  if (ivFenced) return ivFencedWithLocator ? "fencedl" : "fenced";
  return ivUnfencedWithLocator ? "unfencedl" : "unfenced";
}

QRXString QRXDBSetup::enableStatusMessage() {
  const std::string name = str(ivDbName);
  const std::string mode = str(modeName());
  // Both products are tested first, since each single test would also match then. The same name
  // and mode are passed whichever message is chosen.
  const Message& m = ivScoringEnabled && ivModelingEnabled ? kEnabledBoth
                     : ivScoringEnabled                    ? kEnabledScoring
                     : ivModelingEnabled                   ? kEnabledModeling
                                                           : kNotEnabled;
  std::string text = str(QRXMsg::getMessage(m.number, m.text, name.c_str(), mode.c_str()));
  if (ivWarnings) text += "\n" + str(QRXMsg::getMessage(kCheckWarnings.number, kCheckWarnings.text));
  return QRXString(text.c_str(), static_cast<uint32_t>(text.size()));
}

QRXString QRXDBSetup::disableStatusMessage() {
  const std::string name = str(ivDbName);
  std::string left;
  // Joins the names with commas, as in "QRXMX.F, QRXMX.G"; an empty result means that nothing was
  // left and selects the plain message.
  for (const std::string& routine : mvLeftRoutines) left += (left.empty() ? "" : ", ") + routine;
  // What could not be dropped is named, never reported as disabled.
  std::string text = left.empty() ? str(QRXMsg::getMessage(kDisabled.number, kDisabled.text, name.c_str()))
                                  : str(QRXMsg::getMessage(kDisabledExceptRoutines.number,
                                                           kDisabledExceptRoutines.text, name.c_str(),
                                                           left.c_str()));
  if (ivWarnings) text += "\n" + str(QRXMsg::getMessage(kCheckWarnings.number, kCheckWarnings.text));
  return QRXString(text.c_str(), static_cast<uint32_t>(text.size()));
}

QRXString QRXDBSetup::enableFailureMessage() {
  const std::string name = str(ivDbName);
  // Records a new error in the object and reads it back as text, so the caller must fetch the
  // message of the original failure first, as runProgram does.
  exception(QRX_SEV_ERROR, QRX_MODELING, kEnableFailed.number, name.c_str());
  return getErrorMsg();
}

QRXString QRXDBSetup::disableFailureMessage() {
  const std::string name = str(ivDbName);
  exception(QRX_SEV_ERROR, QRX_MODELING, kDisableFailed.number, name.c_str());
  return getErrorMsg();
}

int QRXDBSetup::exitCode(short status) const {
  // A failure outranks warnings: the negative status is returned even if ivWarnings is set.
  if (status < 0) return status;
  return ivWarnings ? 1 : 0;
}

// --- the programs --------------------------------------------------------------

namespace {

enum class Program { ENABLE, DISABLE, CHECK };

// A negative exit code leaves the process as its low byte: -2 as 254, -3
// as 253.
int runProgram(Program program, int argc, char** argv) {
  short rc = 0;
  // A failed construction skips the command line and the work, but still goes through the error
  // output at the end.
  QRXDBSetup tool(rc, argc > 0 ? argv[0] : "");
  if (rc >= 0) {
    const Message& usage = program == Program::ENABLE    ? kUsageEnable
                           : program == Program::DISABLE ? kUsageDisable
                                                         : kUsageCheck;
    // Asked for, the usage is the answer: not a data source's name.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
      // Help goes to standard output with status 0, while a wrong command line prints the same
      // text to standard error and ends with 99.
      const QRXString text = QRXMsg::getMessage(usage.number, usage.text);
      std::cout << std::string(text.c_str(), text.length()) << '\n';
      return 0;
    }
    const short parsed = program == Program::ENABLE    ? tool.parseEnableArgs(argc, argv)
                         : program == Program::DISABLE ? tool.parseDisableArgs(argc, argv)
                                                       : tool.parseCheckArgs(argc, argv);
    if (parsed < 0) {
      const QRXString text = QRXMsg::getMessage(usage.number, usage.text);
      std::cerr << std::string(text.c_str(), text.length()) << '\n';
      return 99;
    }
    // Set before any work, because the enable flow changes the configuration through the
    // administrative interface before it opens its connection.
    qrxAdmSetLogin(str(tool.ivUser), str(tool.ivPassword));
    try {
      if (program == Program::ENABLE) {
        rc = tool.updateDbCfg();
        if (rc >= 0) rc = tool.cliOpen();
        // The result is not needed here: the answer stays in ivTables. It is asked before
        // enableDatabase so that no prompt for it falls between the database steps.
        if (rc >= 0) tool.askCreateTables();
        if (rc >= 0) rc = tool.enableDatabase();
        if (rc >= 0) rc = tool.cliDisconnect();
      } else if (program == Program::DISABLE) {
        rc = tool.cliOpen();
        if (rc >= 0) rc = tool.disableDatabase();
        if (rc >= 0) rc = tool.cliDisconnect();
      } else {
        rc = tool.cliOpen();
        if (rc >= 0) rc = tool.checkDatabase(QRX_DBSETUP_CHECK);
        // The configuration is looked at only if checkDatabase found modeling or scoring enabled.
        if (rc >= 0 && (tool.ivModelingEnabled || tool.ivScoringEnabled)) rc = tool.updateDbCfg();
        if (rc >= 0) rc = tool.cliDisconnect();
      }
    } catch (const QRXMemoryException&) {
      rc = -2;
      tool.exception(QRX_SEV_ERROR, QRX_MODELING, kOutOfMemory);
    }
  }
  // Clears the login after success, a failed step and out of memory alike.
  qrxAdmSetLogin(std::string(), std::string());
  const int code = tool.exitCode(rc);
  // The recorded error is printed before the enable or disable failure text, because producing
  // that text records another error. The check program prints the recorded error only.
  if (rc < 0) {
    // Empty when the failure printed its own text.
    const QRXString message = tool.getErrorMsg();
    if (message.length() > 0)
      std::cerr << '\n' << std::string(message.c_str(), message.length()) << '\n';
    if (program != Program::CHECK) {
      const QRXString failure = program == Program::ENABLE ? tool.enableFailureMessage()
                                                           : tool.disableFailureMessage();
      std::cerr << '\n' << std::string(failure.c_str(), failure.length()) << '\n';
    }
  } else {
    const QRXString text = program == Program::ENABLE    ? tool.enableStatusMessage()
                           : program == Program::DISABLE ? tool.disableStatusMessage()
                                                         : tool.reportStatus();
    std::cout << std::string(text.c_str(), text.length()) << '\n';
  }
  // The exit code was fixed above, so a disconnect error in the tool's destructor, which runs
  // after this, can't change it.
  std::cout.flush();
  return code;
}

}  // namespace

// The three entry points differ only in the flow they select. They return 0 for success or help, 1
// for success with warnings, 99 for a wrong command line, or the negative status of the failure.
int qrxEnableDbMain(int argc, char** argv) { return runProgram(Program::ENABLE, argc, argv); }
int qrxDisableDbMain(int argc, char** argv) { return runProgram(Program::DISABLE, argc, argv); }
int qrxCheckDbMain(int argc, char** argv) { return runProgram(Program::CHECK, argc, argv); }
