/*
 * Turns a command line into a scoring SQL script. qrxMkSQLMain sets up the error object, lets
 * qrxMkSQLParse fill one parameter record and qrxMkSQLCheck refuse combinations that do not fit
 * together, and then loads a model either from a file or from a database table. The model's type,
 * name and fields go into a ModelInfo, which writes the script. Parsing and checking throw
 * QRXCmdLineError with a message number; main reports it, prints the usage and returns an exit
 * code. Defaults are filled in at the end of parsing, so checking and tracing must come after it.
 */
#include "QRXMkSQL.h"

#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cctype>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ModelInfo.h"
#include "QRXDMError.h"
#include "QRXDResult.h"
#include "QRXHeadedModel.h"
#include "QRXModelTableStore.h"
#include "QRXMsg.h"
#include "QRXSQLScriptTexts.h"
#include "QRXTarnexDatabaseDescr.h"
#include "QRXTrace.h"

using namespace qrxsqlscript;

namespace {

// Options and coded values are compared in upper case, which lets "/m concat" match as well as "/M
// CONCAT". File names and other texts are stored from the original argument, not from this form.
QRXString upper(const char* text) {
  QRXString t(text);
  t.toUpper();
  return t;
}

// "/X" and "-X" for each form of an option.
bool isOption(const QRXString& word, std::initializer_list<const char*> forms) {
  // One leading mark is skipped and the rest must equal a form exactly. The form "-HELP" therefore
  // matches "--HELP", and a lone "-" is too short to be an option.
  if (word.length() < 2 || (word.c_str()[0] != '/' && word.c_str()[0] != '-')) return false;
  for (const char* f : forms) {
    if (std::strcmp(word.c_str() + 1, f) == 0) return true;
  }
  return false;
}

// "/X", "-X" or "--X" with letters only after the marks: an option's form
// ("/tmp/out.sql" and "-" are file names).
bool isOptionName(const QRXString& word) {
  const char* w = word.c_str();
  if (w == nullptr || (w[0] != '/' && w[0] != '-')) return false;
  size_t i = 1;
  // A second mark is skipped after "-" but not after "/". "--" alone has no letters left and is
  // refused by the next test.
  if (w[0] == '-' && w[1] == '-') i = 2;
  if (w[i] == '\0') return false;
  for (; w[i] != '\0'; ++i)
    if (!std::isalpha(static_cast<unsigned char>(w[i]))) return false;
  return true;
}

// The code of the value among the names (compared upper-cased), or 0.
int32_t codeOf(const char* value, const char* const* names, int32_t count) {
  const QRXString v = upper(value);
  // Slot 0 of each name array stands for "not set", so the search starts at 1 and a result of 0
  // can mean that no name matched.
  for (int32_t i = 1; i < count; ++i) {
    if (v == upper(names[i])) return i;
  }
  return 0;
}

// Writes a line when the trace level reaches the given one and the scoring component is being
// traced.
void traceLine(const std::string& line, QRXTRCLVL level) {
  QRXTrace& t = QRXTrace::getInstance();
  if (t.getTraceLevel() >= level && t.isComponentActive(QRX_SCORING)) t.trace(line.c_str(), QRX_SCORING, level);
}

// The codes index the name arrays directly, so the record must have been through qrxMkSQLParse.
// The password is left out on purpose of this list: everything written here ends up in the trace.
void traceParameters(const QRXMkSQLParameters& p) {
  const auto text = [](const QRXString& s) { return std::string(s.c_str(), s.length()); };
  traceLine("Command Line Parameters analyzed:", QRXTRC_BASIC);
  traceLine(std::string("SQL Dialect: ") + kDialectNames[p.dialect], QRXTRC_BASIC);
  traceLine(std::string("Method for Input Records: ") + kMethodNames[p.method], QRXTRC_BASIC);
  traceLine("Encoding: " + (p.encoding.length() == 0 ? std::string("Not specified") : text(p.encoding)),
            QRXTRC_BASIC);
  traceLine("Input File: " + text(p.inputFile), QRXTRC_BASIC);
  traceLine("Output File: " + text(p.outputFile), QRXTRC_BASIC);
  traceLine(std::string("Output method: ") + kOutputNames[p.outputKind], QRXTRC_BASIC);
  traceLine("Database name: " + text(p.databaseName), QRXTRC_BASIC);
  traceLine("Userid: " + text(p.userId), QRXTRC_BASIC);
  traceLine("Table name containing model: " + text(p.tableName), QRXTRC_BASIC);
  traceLine("Column containing model name: " + text(p.keyColumn), QRXTRC_BASIC);
  traceLine("Column containing model: " + text(p.dataColumn), QRXTRC_BASIC);
  traceLine("model name: " + text(p.modelName), QRXTRC_BASIC);
}

// Printed by printUsage when the catalog has no usage texts. The spellings must be kept in step
// with the option tables in qrxMkSQLParse.
const char* const kBuiltInUsage[] = {
    "",
    "Usage: qrxmkSQL [options] infile [outfile]",
    "       qrxmkSQL [options] [dboptions] modelname [outfile]",
    "",
    "This program parses a PMML-model and builds a template sql-script",
    "for a scoring run.",
    "",
    "Options:",
    "    /M    The method to build input records.",
    "              REC2XML, DM_applData or CONCAT for Tarnex",
    "              DM_applColumn, DM_applData or CONCAT for Oracle",
    "    /O    The method to build the SQL-script.",
    "              Table: materialize scoring result in table (Tarnex, Oracle)",
    "              View : compute scoring results dynamically (Tarnex)",
    "    /D    Target SQL dialect.",
    "          Supported are : Tarnex and ORACLE",
    "    /E    Encoding of PMML file and sql-script.",
    "          If not indicated, the encoding string in the PMML file is used.",
    "          If the file does not contain an encoding string, UTF-8 is used.",
    "          For models in the database this option is ignored.",
    "    /H    Show this help",
    "DBoptions:",
    "    /DBN[AME]\t\t  Tarnex database name",
    "    /DBU[SERID]\t\t  Userid for Tarnex database",
    "    /DBP[ASSWORD]\t  Password for Tarnex database",
    "    /DBT[ABLENAME]\t  Tablename containing model",
    "    /DBK[EYCOL]\t\t  Column containing model name",
    "    /DBD[ATACOL]\t  Column containing model",
    "",
};

// The console's code page: that of the environment's locale (LC_ALL,
// LC_CTYPE, LANG), UTF-8 when it names none.
std::string consoleCodePage() {
  std::string name = "UTF-8";
  // An empty locale name takes the settings from the environment. The result is a separate locale
  // object, so the process's own locale stays as it is.
  const locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (environment != static_cast<locale_t>(0)) {
    const char* codeset = nl_langinfo_l(CODESET, environment);
    // The text belongs to the locale object and has to be copied before freelocale.
    if (codeset != nullptr && codeset[0] != '\0') name = codeset;
    freelocale(environment);
  }
  return name;
}

// The catalog text in the console's code page, at most 4096 bytes.
std::string consoleText(const QRXString& text) {
  int ok = 0;
  const QRXString converted = text.toCodepage(ok, QRXString(consoleCodePage().c_str()));
  // When the conversion fails, the unconverted bytes are used, so that the user still sees some
  // text.
  std::string bytes = ok ? std::string(converted.c_str(), converted.length()) : std::string(text.c_str(), text.length());
  if (bytes.size() > 4096) bytes.resize(4096);
  return bytes;
}

}  // namespace

// Fills p from the arguments after the program name. Each option takes the next argument as its
// value, whatever that looks like; other arguments are placed by position. Throws QRXCmdLineError
// at the first mistake, leaving p partly filled, which the caller relies on to find a password
// argument.
void qrxMkSQLParse(int argc, const char* const* argv, QRXMkSQLParameters& p) {
  // An option whose value is stored as text. The member pointer names the field to fill, missing
  // and twice are the message numbers for those mistakes, and a non-zero database means that the
  // option selects a model in a database.
  struct Text {
    std::initializer_list<const char*> forms;
    QRXString QRXMkSQLParameters::*member;
    int32_t missing;
    int32_t twice;
    int database;
  };
  const Text texts[] = {
      {{"E"}, &QRXMkSQLParameters::encoding, kMsgEncodingMissing, kMsgEncodingTwice, 0},
      {{"DBN", "DBNAME"}, &QRXMkSQLParameters::databaseName, kMsgDbNameMissing, kMsgDbNameTwice, 1},
      {{"DBU", "DBUSERID"}, &QRXMkSQLParameters::userId, kMsgDbUserMissing, kMsgDbUserTwice, 1},
      {{"DBP", "DBPASSWORD"}, &QRXMkSQLParameters::password, kMsgDbPasswordMissing, kMsgDbPasswordTwice, 1},
      {{"DBT", "DBTABLENAME"}, &QRXMkSQLParameters::tableName, kMsgDbTableMissing, kMsgDbTableTwice, 1},
      {{"DBK", "DBKEYCOL"}, &QRXMkSQLParameters::keyColumn, kMsgDbKeyMissing, kMsgDbKeyTwice, 1},
      {{"DBD", "DBDATACOL"}, &QRXMkSQLParameters::dataColumn, kMsgDbDataMissing, kMsgDbDataTwice, 1},
  };
  // An option whose value must be one of a list of names; the field receives the position in that
  // list. The count includes the unused slot 0, so a count of 4 allows the codes 1 to 3.
  struct Code {
    const char* form;
    int32_t QRXMkSQLParameters::*member;
    const char* const* names;
    int32_t count;
    int32_t missing;
    int32_t twice;
    int32_t bad;
  };
  const Code codes[] = {
      {"M", &QRXMkSQLParameters::method, kMethodNames, 5, kMsgMethodMissing, kMsgMethodTwice, kMsgMethodBad},
      {"D", &QRXMkSQLParameters::dialect, kDialectNames, 4, kMsgDialectMissing, kMsgDialectTwice, kMsgDialectBad},
      {"O", &QRXMkSQLParameters::outputKind, kOutputNames, 3, kMsgOutputMissing, kMsgOutputTwice, kMsgOutputBad},
  };
  for (int i = 0; i < argc; ++i) {
    const QRXString word = upper(argv[i]);
    const bool last = i + 1 >= argc;
    // Help ends the parsing at once: later arguments are not looked at and no defaults are filled
    // in. A mistake before it is still thrown first.
    if (isOption(word, {"H", "-HELP", "?"})) {
      p.help = 1;
      return;
    }
    bool taken = false;
    for (const Code& c : codes) {
      if (!isOption(word, {c.form})) continue;
      if (last) throw QRXCmdLineError{c.missing};
      // Zero means that the option has not been seen yet. This works because the defaults are set
      // after the loop.
      if (p.*c.member != 0) throw QRXCmdLineError{c.twice};
      // Advancing i consumes the value, so the loop does not take it for a positional argument.
      // For "/M CONCAT" at 0 and 1, i becomes 1 here and the next round starts at 2.
      const int32_t code = codeOf(argv[++i], c.names, c.count);
      if (code == 0) throw QRXCmdLineError{c.bad};
      p.*c.member = code;
      taken = true;
      break;
    }
    for (const Text& t : texts) {
      if (taken || !isOption(word, t.forms)) continue;
      if (last) throw QRXCmdLineError{t.missing};
      // Both spellings of an option fill the same field, so "/DBN a /DBNAME b" is reported as
      // given twice.
      if ((p.*t.member).length() != 0) throw QRXCmdLineError{t.twice};
      p.*t.member = QRXString(argv[++i]);
      // Remembers where the password stands, counted without the program name, so that main can
      // blank it in argv.
      if (t.member == &QRXMkSQLParameters::password) p.passwordArgument = i;
      if (t.database) p.database = 1;
      taken = true;
    }
    if (taken) continue;
    // The first positional argument is an input file unless a database option came before it, in
    // which case it is the model name. The order matters: in "/DBN db m out.sql", m is the model
    // and out.sql the output, while in "m /DBN db" m has already been taken as the input file.
    if (p.inputFile.length() == 0 && !p.database) {
      p.inputFile = QRXString(argv[i]);
    } else if (p.inputFile.length() == 0 && p.modelName.length() == 0) {
      p.modelName = QRXString(argv[i]);
    } else if (p.outputFile.length() == 0) {
      p.outputFile = QRXString(argv[i]);
    } else {
      // One argument too many: when one of them has an option's form, the
      // mistake is an option that is not known.
      const bool option = isOptionName(word) || isOptionName(upper(p.inputFile.c_str())) ||
                          isOptionName(upper(p.modelName.c_str())) || isOptionName(upper(p.outputFile.c_str()));
      // For "/X m.xml out.sql" the first two words fill the input and output names and the third
      // is too many. Because "/X" has an option's form, the unknown option is reported rather than
      // the count.
      throw QRXCmdLineError{option ? kMsgUnknownOption : kMsgTooManyArguments};
    }
  }
  // The dialect must be settled first, since the default method depends on it: "/D ORACLE m.xml"
  // gets the column method, and the other dialects get REC2XML.
  if (p.dialect == 0) p.dialect = kDialectTarnex;
  if (p.method == 0) p.method = p.dialect != kDialectOracle ? kMethodRec2Xml : kMethodApplColumn;
  if (p.outputKind == 0) p.outputKind = kOutputTable;
  if (p.keyColumn.length() == 0) p.keyColumn = QRXString(kDefaultKeyColumn);
  if (p.dataColumn.length() == 0) p.dataColumn = QRXString(kDefaultDataColumn);
}

// Expects the defaults to be in place. The first broken rule is thrown, so the order of the tests
// decides which message the user sees when several are broken. Any dialect other than Oracle
// counts as Tarnex here.
void qrxMkSQLCheck(const QRXMkSQLParameters& p) {
  const bool oracle = p.dialect == kDialectOracle;
  if (p.inputFile.length() == 0 && !p.database) throw QRXCmdLineError{kMsgNoInput};
  if (oracle && p.method == kMethodRec2Xml) throw QRXCmdLineError{kMsgOracleRec2Xml};
  if (oracle && p.database) throw QRXCmdLineError{kMsgOracleDatabase};
  if (!oracle && p.method == kMethodApplColumn) throw QRXCmdLineError{kMsgTarnexApplColumn};
  // The input name is known to be non-empty at this point, so leaving out the output name does not
  // trigger this message.
  if (!p.database && p.inputFile == p.outputFile) throw QRXCmdLineError{kMsgSameFiles};
  if (p.database && p.databaseName.length() == 0) throw QRXCmdLineError{kMsgNoDatabaseName};
  if (p.database && p.tableName.length() == 0) throw QRXCmdLineError{kMsgNoTableName};
  if (p.database && p.modelName.length() == 0) throw QRXCmdLineError{kMsgNoModelName};
  if (p.outputKind == kOutputView && oracle) throw QRXCmdLineError{kMsgOracleView};
}

// A null catalog selects the message service; passing another function replaces the source of the
// texts. The option spellings are handed over as message arguments.
void printUsage(std::ostream& out, QRXMkSQLCatalog catalog) {
  if (catalog == nullptr) catalog = &QRXMsg::getMessage;
  const QRXString options = catalog(kMsgUsageOptions, QRXString("default"), "/M", "/D", "/E", "/H", "/O", nullptr);
  const QRXString database = catalog(kMsgUsageDatabase, QRXString("default"), "/DBN[AME]", "/DBU[SERID]",
                                                "/DBP[ASSWORD]", "/DBT[ABLENAME]", "/DBK[EYCOL]", "/DBD[ATACOL]");
  // "default" is the fallback text given to the catalog, so getting it back means that the message
  // was not found. Both texts must be found; otherwise the complete built-in usage is printed, not
  // a mixture.
  const auto isDefault = [](const QRXString& t) { return std::strncmp(t.c_str(), "default", 7) == 0; };
  if (!isDefault(options) && !isDefault(database)) {
    out << "\n" << consoleText(options) << "\n" << consoleText(database);
  } else {
    for (const char* line : kBuiltInUsage) out << line << "\n";
  }
  out.flush();
}

// Talks to the controlling terminal directly, so the prompt and the password work even when
// standard input and output are redirected. Without a terminal, one line is read from the given
// stream with no prompt.
std::string qrxMkSQLReadPassword(std::istream& in) {
  std::string line;
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    std::getline(in, line);
  } else {
    struct termios old;
    const bool quiet = ::tcgetattr(tty, &old) == 0;
    if (quiet) {
      struct termios noEcho = old;
      // Only echoing is turned off, so the terminal's line editing still works. TCSAFLUSH also
      // discards anything typed before the prompt. If the settings cannot be read, they are
      // neither changed nor restored.
      noEcho.c_lflag &= static_cast<tcflag_t>(~ECHO);
      ::tcsetattr(tty, TCSAFLUSH, &noEcho);
    }
    if (::write(tty, kPasswordPrompt, std::strlen(kPasswordPrompt)) < 0) {
      // The prompt is a courtesy; the line is read all the same.
    }
    // Reading stops at the newline, at end of input or at a failed read; what has arrived by then
    // is the password.
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n') line += c;
    if (quiet) ::tcsetattr(tty, TCSAFLUSH, &old);
    // The user's own Enter was not echoed, so the cursor is moved to the next line here.
    if (::write(tty, "\n", 1) < 0) {
      // As above.
    }
    ::close(tty);
  }
  // Drops the carriage return of a line that ends in CR LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {

// Overwrites an argument in place, so that process lists show blanks.
void blankArgument(char* argument) {
  // The volatile pointer keeps the compiler from dropping writes that nothing reads later. The
  // terminator stays in place, so the length does not change.
  for (volatile char* q = argument; *q != '\0'; ++q) *q = ' ';
}

// Overwrites a text's bytes before it goes.
void wipe(std::string& text) {
  // The bytes are overwritten through a volatile pointer before clear(), which by itself would
  // only set the length to zero.
  volatile char* q = &text[0];
  for (size_t i = 0; i < text.size(); ++i) q[i] = '\0';
  text.clear();
}

}  // namespace

// Returns 0 on success or after help, 1 when the error object cannot be set up, 2 when memory runs
// out, 3 for a command line mistake and 4 for any other failure.
int qrxMkSQLMain(int argc, char** argv) {
  // The previous handler is kept and put back on both ways out of the function.
  const std::new_handler previous = std::set_new_handler(QRXMsg::newHandler);
  short status = 0;
  std::unique_ptr<QRXDMError> error;
  try {
    error.reset(new QRXDMError(status, QRX_CALL_PROGRAM, QRXString(kProgramName), QRXLocale(), QRXString(),
                               QRXCallId()));
  } catch (...) {
    // Out of memory before there is an error object.
    status = -2;
  }
  if (status < 0) {
    std::cerr << kCannotInitErrors << std::flush;
    std::set_new_handler(previous);
    return 1;
  }
  error->init();
  int exitCode = 0;
  // Declared outside the try block so that they outlive the handlers and can be released in a
  // chosen order at the end.
  std::unique_ptr<QRXTarnexDatabaseDescrCS> connection;
  std::unique_ptr<QRXHeadedModel> model;
  std::unique_ptr<ModelInfo> info;
  try {
    QRXMkSQLParameters p;
    try {
      qrxMkSQLParse(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0), p);
    } catch (...) {
      // A rejected command line may already have had its password read, so the argument is blanked
      // here too before the error goes on. The index leaves out the program name, hence the 1: in
      // "qrxmkSQL /DBP x m" the parser stores 1 and the password is argv[2].
      if (p.passwordArgument >= 0) blankArgument(argv[1 + p.passwordArgument]);
      throw;
    }
    if (p.passwordArgument >= 0) blankArgument(argv[1 + p.passwordArgument]);
    if (p.help) {
      printUsage(std::cout);
    } else {
      qrxMkSQLCheck(p);
      traceParameters(p);
      if (p.database) {
        if (p.userId.length() == 0) {
          // Without a user id the password is not used.
          connection.reset(new QRXTarnexDatabaseDescrCS(status, 0, p.databaseName.c_str()));
        } else {
          std::string password(p.password.c_str(), p.password.length());
          p.password = QRXString();
          // A special value in place of the password asks for it to be typed in, which keeps it
          // off the command line.
          if (password == kQrxMkSQLAskPassword) password = qrxMkSQLReadPassword(std::cin);
          char* scrambled = QRXUNLS::encodeNLS(password.c_str());
          wipe(password);
          connection.reset(new QRXTarnexDatabaseDescrCS(status, 0, p.databaseName.c_str(), p.userId.c_str(),
                                                        scrambled));
          // The encoded text is released here with delete[], after the constructor has used it,
          // and is overwritten first.
          if (scrambled != nullptr) {
            blankArgument(scrambled);
            delete[] scrambled;
          }
        }
        if (status < 0) {
          // The pattern for failures in this block: report through the error object first, then
          // throw QRXException merely to leave. The last handler sets exit code 4 and prints
          // nothing more.
          error->exception(QRX_SEV_ERROR, QRX_SCORING, kMsgNoConnection);
          throw QRXException();
        }
        qrxgDataMining::QRXGModelLocator locator;
        locator.setId(p.modelName);
        locator.setIdCol(p.keyColumn);
        locator.setTableName(p.tableName);
        locator.setModelCol(p.dataColumn);
        model = qrxHeadedModelFromTable(status, QRX_CALL_PROGRAM, QRXString(kProgramName), QRXLocale(),
                                        QRXString(), connection.get(), locator);
        // The reading has reported its failure.
        if (status < 0) throw QRXException();
      } else {
        model.reset(new QRXHeadedModel(status, QRX_CALL_PROGRAM, QRXString(kProgramName), QRXLocale(),
                                       QRXString(), p.inputFile, p.encoding));
        if (status < 0) {
          error->exception(QRX_SEV_ERROR, QRX_SCORING, kMsgModelNotRead, p.inputFile.c_str());
          throw QRXException();
        }
      }
      traceLine(kTraceModelBuilt, QRXTRC_BASIC);
      QRX_ResultType type = QRX_RT_NOT_SET;
      status = model->getType(type);
      traceLine("Model Type is " + std::to_string(static_cast<int32_t>(type)), QRXTRC_MOST);
      if (status < 0 || type == QRX_RT_NOT_SET) {
        error->exception(QRX_SEV_ERROR, QRX_SCORING, kMsgNoModelType);
        throw QRXException();
      }
      QRXString name = p.modelName;
      if (!p.database) {
        // A model from a file is asked for its own name, with a fixed name in its place when there
        // is none or it is empty. A model from the database keeps the name it was looked up by.
        int notAvailable = 0;
        model->getName(name, notAvailable);
        if (notAvailable || name.length() == 0) name = QRXString(kUnnamedModel);
        traceLine(std::string("Model Name is [") + name.c_str() + "]", QRXTRC_MOST);
      }
      short rc = 0;
      const std::vector<QRXDataField>& fields = model->getFields(rc);
      if (rc < 0) {
        error->exception(QRX_SEV_ERROR, QRX_SCORING, kMsgNoFields);
        throw QRXException();
      }
      // The SQLite form, named or connected, names tables and functions as
      // an enabled SQLite file does (QRXMX_CLASSIFMODELS, DM_applData).
      const bool sqlite = p.dialect == kDialectSqlite ||
                          (p.database && connection->getDbHost() == QRXDbHost::SQLITE);
      if (p.database) {
        QRXString table = p.tableName;
        // Only the table name handed to ModelInfo is changed to the SQLite form; the model has
        // already been read under the name the user gave.
        if (sqlite) table = QRXString(ModelInfo::sqliteName(std::string(table.c_str(), table.length())).c_str());
        info.reset(new ModelInfo(error.get(), name, static_cast<int32_t>(type), fields, table, p.dataColumn,
                                 p.keyColumn));
      } else {
        info.reset(new ModelInfo(error.get(), name, static_cast<int32_t>(type), fields, p.inputFile));
      }
      // Must be set before the script is written. The SQLite dialect is passed on as Tarnex below,
      // so this flag is what carries the difference.
      info->setSqliteForm(sqlite);
      traceLine(kTraceInfoBuilt, QRXTRC_BASIC);
      const int32_t dialect = p.dialect == kDialectSqlite ? kDialectTarnex : p.dialect;
      if (info->writeScoringScript(p.outputFile, dialect, p.method, p.outputKind) < 0) {
        error->exception(QRX_SEV_ERROR, QRX_SCORING, kMsgScriptFailed);
        throw QRXException();
      }
    }
  } catch (const QRXMemoryException&) {
    exitCode = 2;
  } catch (const QRXCmdLineError& e) {
    // The parser and the checks only throw a number; this is where it becomes a message, followed
    // by the usage.
    error->exception(QRX_SEV_ERROR, QRX_SCORING, e.number);
    printUsage(std::cout);
    exitCode = 3;
  } catch (...) {
    // QRXException (already reported) and any other failure.
    exitCode = 4;
  }
  // Released in reverse order of dependence: info was given the error object's pointer, and a
  // database model was read through the connection. The error object therefore goes last, before
  // the old new-handler returns.
  info.reset();
  model.reset();
  connection.reset();
  error.reset();
  std::set_new_handler(previous);
  return exitCode;
}
